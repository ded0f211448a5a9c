#!/bin/sh
# check_doc_paths.sh SDK
# Every file or folder the SDK's documents name is in the SDK: in `code`, a
# relative path with a slash or a top-level document (README.md), taken
# from the SDK's folder; as a link target, taken from the document's own
# folder. Placeholders (<SDK>), Windows paths and the logs/ a host writes
# are examples, not files of the SDK. The same holds for the paths in the
# comments of lib/Taquil.def.
set -eu
sdk=$1
status=0

# check_paths FILE PATH...: each PATH that FILE names exists.
check_paths() {
    file=$1
    shift
    for path in "$@"; do
        if [ ! -e "$path" ]; then
            echo "$file names ${path#"$sdk/"}, which the SDK lacks"
            status=1
        fi
    done
}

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
    check_paths "$doc" $named $linked
done
# The export table's comments, too: the x64 one is made from the
# repository's, whose files the SDK does not hold.
named=$(grep '^;' "$sdk/lib/Taquil.def" | grep -oE '[A-Za-z0-9_.-]+(/[A-Za-z0-9_.-]+)+' |
        sed "s|^|$sdk/|" || true)
check_paths lib/Taquil.def $named
exit $status

