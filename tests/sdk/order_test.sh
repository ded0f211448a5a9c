#!/bin/sh
# order_test.sh SDK WORKDIR
# A host rotates a channel's files many times, so that backup numbers are
# reused, and then takes a fallback file. The SDK's taquil-files.sh, run as
# doc/sdk.md shows it, must list the channel's files, and only those, in the
# order they were written: their records read in that order count up.
set -eu
tests=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$tests/../.." && pwd)
sdk=$1
work=$2
rm -rf "$work"
mkdir -p "$work/logs"
cd "$work"
command='<SDK>/share/taquil-files.sh logs/net'
if ! grep -qxF -- "    $command" "$sdk/doc/sdk.md"; then
    echo "doc/sdk.md does not show: $command"
    exit 1
fi
i686-w64-mingw32-gcc -std=c99 -Wall -Werror -I"$sdk/include" "$tests/clients/rotating_host.c" \
    "$sdk/lib/libTaquil.dll.a" -o rotating_host.exe
cp "$sdk/bin/Taquil.dll" .
# Files of other channels and other tools beside them.
for other in network.log net.log.bak net.logs netx.log; do
    echo other >"logs/$other"
done
"${TAQUIL_WINE_RUN:-$root/scripts/wine-run}" ./rotating_host.exe

"$sdk/share/taquil-files.sh" logs/net >listed.txt
status=0
if grep -Ev '^logs/net(0)?\.log(_[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]+)?$' listed.txt; then
    echo "listed files that are not the channel's (above)"
    status=1
fi
for file in logs/net.log logs/net0.log; do
    if ! grep -qx "$file" listed.txt; then
        echo "$file not listed"
        status=1
    fi
done
if [ "$(tail -n 1 listed.txt)" != logs/net0.log ]; then
    echo "the file written last is not listed last"
    status=1
fi
# The records, file after file: numbers rising, the last one at the end.
xargs -d '\n' cat <listed.txt | sed -n 's/.* seq \([0-9]*\) .*/\1/p' >numbers.txt
if ! sort -n -c numbers.txt 2>/dev/null || [ "$(sort -n -u numbers.txt | wc -l)" -ne "$(wc -l <numbers.txt)" ]; then
    echo "records out of order in the files as listed"
    status=1
fi
if [ "$(tail -n 1 numbers.txt)" != 00299 ]; then
    echo "last record $(tail -n 1 numbers.txt), expected 00299"
    status=1
fi
# Name order would not do: the backup numbers were reused.
if [ "$(sort listed.txt)" = "$(cat listed.txt)" ]; then
    echo "the files' names already sort in write order; the case proves nothing"
    status=1
fi
[ "$status" -eq 0 ] || { echo "listed:"; cat listed.txt; ls -l --time-style=full-iso logs; }
exit $status
