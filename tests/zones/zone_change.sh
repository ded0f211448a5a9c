#!/bin/sh
# Runs the zone test's program under a made-up zone whose offset changes
# at the next whole minute at least 15 s ahead: summer time (+06:30) ends
# there and local time goes back to +05:30, so that the hour that repeats
# falls within the run; in the first two hours of a year, when that rule
# would end summer time before it starts, summer time starts there instead.
#   zone_change.sh EMULATOR PROGRAM [ARGUMENTS...]
set -eu
now=$(date -u +%s)
change=$(( (now + 15) / 60 * 60 + 60 ))

# A rule's day of the year without 29 February (J1 to J365) and its time
# of day, at the change seen from an offset of $2 minutes.
rule_time() {
    at=$(( $1 + $2 * 60 ))
    year=$(date -u -d "@$at" +%Y)
    day=$(( $(date -u -d "@$at" +%j | sed 's/^0*//') ))
    if [ "$(date -u -d "$year-03-01" +%j)" = 061 ] && [ "$day" -ge 60 ]; then day=$(( day - 1 )); fi
    echo "J$day/$(date -u -d "@$at" +%H:%M)"
}

summer_end=$(rule_time "$change" 390)
case $summer_end in
J1/0[01]:*)
    export TZ="AAA-5:30BBB-6:30,$(rule_time "$change" 330),J365/23:59"
    export TAQUIL_TEST_CHANGE="$change,330,390" ;;
*)
    export TZ="AAA-5:30BBB-6:30,J1/0,$summer_end"
    export TAQUIL_TEST_CHANGE="$change,390,330" ;;
esac
emulator=$1
shift
echo "TZ=$TZ, the change at $(date -u -d "@$change" +%H:%M:%S) UTC"
exec "$emulator" "$@"
