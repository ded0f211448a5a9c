#!/bin/sh
# lnav_test.sh SDK WORKDIR LNAV
# A host writes records through the SDK's DLL under Wine; lnav, with the
# SDK's format installed as doc/sdk.md says, must read every line of them
# with its time to the millisecond, level, channel, source file, line and
# thread id, the same as the line shows: the channel is one word, the source
# name may hold blanks, and the header ends at the first ":<line>] ".
set -eu
tests=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$tests/../.." && pwd)
sdk=$1
work=$2
lnav=$3
rm -rf "$work"
mkdir -p "$work/home"
cd "$work"
command='lnav -i <SDK>/share/lnav/taquil.json'
if ! grep -qxF -- "    $command" "$sdk/doc/sdk.md"; then
    echo "doc/sdk.md does not show: $command"
    exit 1
fi
i686-w64-mingw32-gcc -std=c99 -Wall -Werror -I"$sdk/include" "$tests/clients/lnav_host.c" \
    "$sdk/lib/libTaquil.dll.a" -o lnav_host.exe
cp "$sdk/bin/Taquil.dll" .
"${TAQUIL_WINE_RUN:-$root/scripts/wine-run}" ./lnav_host.exe

# lnav keeps installed formats under $HOME.
export HOME="$work/home"
"$lnav" -i "$sdk/share/lnav/taquil.json" >/dev/null 2>&1
"$lnav" -n -c ';SELECT log_time, log_level, channel, source_file, line, tid, log_body FROM taquil_log' \
    -c ':write-csv-to -' logs/lnav.log logs/lnav-unnamed.log >lnav.csv

# What lnav must show, taken from the lines themselves, in time order.
cat logs/lnav.log logs/lnav-unnamed.log |
    sed -E 's/^\[([0-9-]{10})T([0-9:]{8}):([0-9]{3}) (fatal|error|warn |info |trace|debug) ([^ ]*) (.*):([0-9]+)\] tid:([0-9]+), (.*)$/\1 \2.\3,\4,\5,\6,\7,\8,\9/' |
    sed -e 's/,warn ,/,warning,/' -e 's/,info ,/,info,/' | sort >expected.csv
tail -n +2 lnav.csv | sort >found.csv
status=0
if ! diff expected.csv found.csv; then
    echo "lnav read (>) differs from the lines (<)"
    status=1
fi
# The same rule, spelled out for the records it is about.
for row in ',info,net,my file.c,8,' ',info,net,colon.c,9,'; do
    if ! grep -qF -- "$row" found.csv; then
        echo "lnav read no record with $row"
        status=1
    fi
done
records=$(wc -l <found.csv)
if [ "$records" -ne 10 ]; then
    echo "lnav found $records records, expected 10:"
    cat lnav.csv
    status=1
fi
exit $status
