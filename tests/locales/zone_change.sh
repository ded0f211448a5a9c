#!/bin/sh
# Runs the zone test's program under a made-up zone whose summer time
# (+06:30) ends at the next whole minute at least 30 s ahead (Wine may take
# some seconds to start the program on a loaded machine), when local
# time goes back to +05:30: the hour that repeats falls within the run.
#   zone_change.sh EMULATOR PROGRAM [ARGUMENTS...]
# The C library reads the rule's days in the year of each instant's UTC
# date, and the hours of the day may pass 24; so summer time starts on the
# first day of that year (day 0) and ends on the change's day (counted
# from 0) at the change's hour in summer time, and the run stays within
# one UTC year.
set -eu
change_of() { echo $(( ($1 + 30 + 59) / 60 * 60 )); }
year_of() { date -u -d "@$1" +%Y; }
now=$(date -u +%s)
change=$(change_of "$now")
if [ "$(year_of "$now")" != "$(year_of $(( change + 10 )))" ]; then
    next=$(date -u -d "$(year_of $(( change + 10 )))-01-01" +%s)
    sleep $(( next - now + 1 ))
    change=$(change_of "$(date -u +%s)")
fi
year_start=$(date -u -d "$(year_of "$change")-01-01" +%s)
day=$(( (change - year_start) / 86400 ))
summer_clock=$(( change - year_start - day * 86400 + 390 * 60 ))
export TZ="AAA-5:30BBB-6:30,0/0,$day/$(( summer_clock / 3600 )):$(printf %02d $(( summer_clock % 3600 / 60 )))"
export TAQUIL_TEST_CHANGE="$change,390,330"
echo "TZ=$TZ, the change at $(date -u -d "@$change" +%H:%M:%S) UTC"
emulator=$1
shift
exec "$emulator" "$@"
