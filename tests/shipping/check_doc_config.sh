#!/bin/sh
# check_doc_config.sh DOC CONF...
# The document shows each configuration the shipping tests run, whole and
# as it stands, as a code block (indented by four blanks).
set -eu
doc=$1
shift
text=$(cat "$doc")
status=0
for conf in "$@"; do
    block=$(sed 's/^/    /' "$conf")
    case $text in
        *"$block"*) ;;
        *)
            echo "$doc does not show $(basename "$conf") as it stands:"
            printf "%s\n" "$block"
            status=1
            ;;
    esac
done
exit $status
