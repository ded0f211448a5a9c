#!/bin/sh
# Runs the midnight test's program under a made-up zone whose local
# midnight is the next whole minute at least 20 s ahead (Wine may take
# some seconds to start the program on a loaded machine; it keeps a zone's
# offset in whole minutes), and names that instant, in Unix seconds, in
# TAQUIL_TEST_MIDNIGHT.
#   midnight.sh EMULATOR PROGRAM [ARGUMENTS...]
set -eu
now=$(date -u +%s)
midnight=$(( (now + 20 + 59) / 60 * 60 ))
# The offset that makes that instant 00:00 local time, within half a day;
# POSIX writes it the other way round ("MID-5:30" is UTC+05:30).
offset=$(( (86400 - midnight % 86400) % 86400 ))
[ $offset -le 43200 ] || offset=$(( offset - 86400 ))
west=$(( -offset / 60 ))
sign=""
if [ $west -lt 0 ]; then sign="-"; west=$(( -west )); fi
export TZ="MID$sign$(( west / 60 )):$(printf %02d $(( west % 60 )))"
export TAQUIL_TEST_MIDNIGHT=$midnight
echo "TZ=$TZ, local midnight at $(date -u -d "@$midnight" +%H:%M:%S) UTC"
emulator=$1
shift
exec "$emulator" "$@"
