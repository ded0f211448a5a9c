#!/bin/sh
# taquil-files.sh PATH
# Lists the log files of the Taquil channel whose path (the path given to
# TAQUIL_SetPrintOptions, without ".log") is PATH, oldest first, one a
# line: the current file PATH.log, its backups PATH.log_<date>_<n>, the
# fallback files PATHN.log another writer made it take, and their backups.
#
# The names are the same in either layout of the lines (classic or JSON
# Lines). The order is the files' last-write times. Names do not give it in
# the renaming scheme: backup numbers are reused once the count is kept; and
# the times in the lines tie within a millisecond across files, the JSON
# layout's sequence numbers start again at each load of the library.
#
#   share/taquil-files.sh /mnt/c/logs/app/net | xargs -d '\n' cat > net-all.log
set -eu
if [ $# -ne 1 ]; then
    echo "usage: $0 PATH   (the channel's path, e.g. C:/logs/app/net as /mnt/c/logs/app/net)" >&2
    exit 2
fi
path=$1
dir=$(dirname -- "$path")
stem=$(basename -- "$path")
# Letter case counts, as it does for the library: NET.LOG_... is not net's.
found=$(
    for file in "$dir/$stem"*; do
        [ -f "$file" ] || continue
        rest=${file#"$dir/$stem"}
        if printf '%s\n' "$rest" | grep -Eqx -- '(-?[0-9]+)?\.log(_.*)?'; then
            printf '%s\n' "$file"
        fi
    done
)
[ -n "$found" ] || exit 0
# ls sorts by modification time to the full precision the file system keeps.
printf '%s\n' "$found" | xargs -d '\n' ls -1 -d -t -r --
