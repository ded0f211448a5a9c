#!/bin/sh
# check_doc_paths.sh SDK
# Every file or folder the SDK's documents name is in the SDK: in `code`, a
# relative path with a slash or a top-level document (README.md), taken
# from the SDK's folder; as a link target, taken from the document's own
# folder. Placeholders (<SDK>), Windows paths and the logs/ a host writes
# are examples, not files of the SDK.
set -eu
sdk=$1
status=0
for doc in README.md doc/sdk.md CHANGES.md; do
    if [ ! -f "$sdk/$doc" ]; then
        echo "$doc missing"
        status=1
        continue
    fi
    named=$(grep -o '`[^`]*`' "$sdk/$doc" | tr -d '`' |
            grep -E '^([A-Za-z0-9_.-]+(/[A-Za-z0-9_.-]+)+/?|[A-Z]+\.md|LICENSE)$' |
            grep -Ev '^logs/' | sed "s|^|$sdk/|" || true)
    linked=$(grep -o '\]([^)]*)' "$sdk/$doc" | sed -e 's/^](//' -e 's/)$//' | grep -v ':' |
             sed "s|^|$(dirname "$sdk/$doc")/|" || true)
    for path in $named $linked; do
        if [ ! -e "$path" ]; then
            echo "$doc names ${path#"$sdk/"}, which the SDK lacks"
            status=1
        fi
    done
done
exit $status
