#!/bin/sh
# check_links.sh ROOT
# Every link of the repository's documents (README.md, CHANGES.md,
# docs/*.md) to a file of the repository names one that exists, taken from
# the document's own folder; links to web pages are not followed. The SDK
# README's opening (docs/sdk-readme.md) links within the SDK, where
# sdk.doc_paths checks it.
set -eu
root=$1
status=0
for doc in "$root/README.md" "$root/CHANGES.md" "$root"/docs/*.md; do
    [ "$doc" != "$root/docs/sdk-readme.md" ] || continue
    folder=$(dirname "$doc")
    for target in $(grep -o '\]([^)]*)' "$doc" | sed -e 's/^](//' -e 's/)$//' -e 's/#.*//' | grep -v ':' || true); do
        [ -n "$target" ] || continue
        if [ ! -e "$folder/$target" ]; then
            echo "${doc#"$root/"} links to $target, which does not exist"
            status=1
        fi
    done
done
exit $status
