#!/bin/sh
# lnav_json_test.sh SDK WORKDIR LNAV JQ FIXTURE
# lnav, with the SDK's format for the JSON Lines layout installed beside
# the classic one as doc/sdk.md says and queried by the command it shows,
# must read every field of every line of FIXTURE (lines in that layout:
# each level, a source name with a blank, a message with escapes and bytes
# converted to UTF-8, a cut message, offsets and Z) as the line holds it:
# the time as written to the millisecond, and whole with its offset from
# the raw line, the level as lnav names it, the message unescaped. lnav
# orders a file's records by the times as written and moves one that goes
# back, so the fixture's times as written never go back.
set -eu
sdk=$1
work=$2
lnav=$3
jq=$4
fixture=$5
rm -rf "$work"
mkdir -p "$work/home" "$work/logs"
cd "$work"
classic='lnav -i <SDK>/share/lnav/taquil.json'
install='lnav -i <SDK>/share/lnav/taquil-json.json'
query='lnav -n -c '\'';SELECT log_time, log_level, channel, source, line, pid, tid, seq, cut, log_body, json_extract(log_raw_text, "$.time") AS time FROM taquil_json_log'\'' -c '\'':write-json-to -'\'' logs/net.log'
for command in "$classic" "$install" "$query"; do
    if ! grep -qxF -- "    $command" "$sdk/doc/sdk.md"; then
        echo "doc/sdk.md does not show: $command"
        exit 1
    fi
done
cp "$fixture" logs/net.log

# lnav keeps installed formats under $HOME; in UTC it shows the times as
# written.
export HOME="$work/home" TZ=UTC PATH="$(dirname "$lnav"):$PATH"
for command in "$classic" "$install"; do
    sh -c "$(printf '%s\n' "$command" | sed -e "s|<SDK>|$sdk|g")" >/dev/null 2>&1
done
sh -c "$query" | "$jq" -S -c '.[]' >found.json

# What lnav must show, taken from the lines themselves.
"$jq" -S -c '{
    log_time: (.time | sub("(Z|[+-][0-9]{2}:[0-9]{2})$"; "") | sub("T"; " ")),
    log_level: (if .level == "warn" then "warning" else .level end),
    channel, source, line, pid, tid, seq,
    cut: (if .cut then "1" else null end),
    log_body: .msg,
    time}' logs/net.log >expected.json
status=0
if ! diff expected.json found.json; then
    echo "lnav read (>) differs from the lines (<)"
    status=1
fi
records=$(wc -l <found.json)
lines=$(wc -l <logs/net.log)
if [ "$records" -ne "$lines" ]; then
    echo "lnav found $records records in $lines lines"
    status=1
fi
exit $status
