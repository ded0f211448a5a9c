#!/bin/sh
# check_log.sh LOG EXPECTED
# LOG must hold one line for each line of EXPECTED, in the same order: a
# record's time stamp, then text matching that line of EXPECTED as a whole
# (an extended regular expression; \1 may refer back within the line).
set -eu
log=$1
expected=$2
stamp='\[[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}:[0-9]{3} '
if [ ! -f "$log" ]; then
    echo "no log file $log"
    exit 1
fi
status=0
n=0
while IFS= read -r pattern; do
    n=$((n + 1))
    line=$(sed -n "${n}p" "$log")
    if ! printf '%s\n' "$line" | grep -Eqx -- "$stamp$pattern"; then
        echo "line $n: $line"
        echo "  expected: $pattern"
        status=1
    fi
done <"$expected"
lines=$(wc -l <"$log")
if [ "$lines" -ne "$n" ]; then
    echo "$log has $lines lines, expected $n:"
    cat "$log"
    status=1
fi
exit $status
