#!/bin/sh
# shipping_test.sh WORKDIR HOST FOLLOW SIZE_KB WRITERS RECORDS RATE BACKUPS NAMING FAULT LAYOUT
# A real agent ships a channel's files: rsyslog's imfile (the shipper)
# follows FOLLOW, a name or glob in the channel's folder, and forwards every
# line over RELP to a second rsyslog (the collector, imrelp and omfile) on
# 127.0.0.1, which writes each message as one line. Both run in the
# foreground with configuration and state folders of their own under
# WORKDIR and are stopped by their process ids. The Windows program HOST
# (shipping_host.exe, Taquil.dll beside it) writes WRITERS x RECORDS
# numbered records into logs/ship under Wine, RATE a second (0: a burst),
# with SIZE_KB as the limit and, when not 0, BACKUPS and NAMING given to
# TAQUIL_SetFileOptions. FAULT "shipper" or "collector" kills that instance
# (SIGKILL) once a third of the records have arrived, while the host still
# writes, and starts it again a second later; "none" lets both run;
# "migrate" first ships a run of the host in the renaming scheme, followed
# as logs/ship.log, then restarts both instances, the shipper following
# FOLLOW, for a second run with NAMING, and no record may come twice.
# LAYOUT is the channel's layout, 1 (classic) or 2 (JSON Lines, run with
# FAULT none): in the JSON layout every line at the collector must be one
# JSON object with the layout's names in order, valid UTF-8, each message
# the host's converted from its code page, and the sequence numbers must
# run from 1 without a gap.
#
# At the collector every record must be there, whole. Each exactly once,
# but: after a killed shipper the records that came twice must all be of
# one file (imfile may find that file's state unreadable and read it from
# its start); after a killed collector any record may come twice (written
# there, but not yet acknowledged to the shipper). Exit 77 (skipped) when
# rsyslog or its RELP modules are not installed or rsyslog does not start,
# or when the DLL lacks TAQUIL_SetFileOptions.
set -eu
tests=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$tests/../.." && pwd)
work=$1 host=$2 follow=$3 size_kb=$4 writers=$5 records=$6 rate=$7 backups=$8 naming=$9 fault=${10} layout=${11}
runner=${TAQUIL_WINE_RUN:-$root/scripts/wine-run}
skip=77
# How long the collector may take to have every record once the host is
# done, and how long it must then stay unchanged before the count is taken.
ship_timeout=40
quiet_seconds=1

skip() {
    echo "SKIP: $*"
    exit $skip
}

# An instance that does not start: the first time rsyslog cannot run here,
# and the test is skipped; once it has run, starting it again is part of
# the test.
first_start=yes
not_started() {
    [ $first_start = yes ] && skip "$*"
    echo "$*"
    exit 1
}

# Debian puts it in /usr/sbin, which a user's PATH may lack.
rsyslogd=$(PATH=$PATH:/usr/sbin command -v rsyslogd || true)
[ -n "$rsyslogd" ] || skip "rsyslogd is not installed (scripts/install-deps.sh rsyslog installs it)"
dpkg-query -W -f='${Status}' rsyslog-relp 2>/dev/null | grep -q 'install ok installed' ||
    skip "rsyslog's RELP modules are not installed (scripts/install-deps.sh rsyslog-relp installs them)"

rm -rf "$work"
mkdir -p "$work/logs" "$work/collector/state" "$work/shipper/state"
cd "$work"
collected=$work/collected.log
following=$follow

# Fills in a configuration file of this folder: NAME=VALUE pairs for @NAME@.
configure() {
    template=$1
    shift
    script=""
    for pair in "$@"; do
        script="$script -e s|@${pair%%=*}@|${pair#*=}|g"
    done
    # shellcheck disable=SC2086
    sed $script "$tests/$template"
}

collector_pid=""
shipper_pid=""
host_pid=""
# Ends a daemon by its process id: TERM, then KILL if it has not ended
# within 10 seconds.
stop() {
    pid=$1
    [ -n "$pid" ] || return 0
    kill -TERM "$pid" 2>/dev/null || return 0
    tries=0
    while kill -0 "$pid" 2>/dev/null && [ $tries -lt 100 ]; do
        sleep 0.1
        tries=$((tries + 1))
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}
trap 'stop "$host_pid"; stop "$shipper_pid"; stop "$collector_pid"' EXIT

# Lines in a file that may not exist yet.
lines() {
    if [ -f "$1" ]; then wc -l <"$1"; else echo 0; fi
}

# Checks the configuration of instance $1 (a configuration rsyslog refuses
# is a fault of the test, not a reason to skip) and starts it in the
# foreground, in the background of this script: $! is its process id.
start_rsyslogd() {
    "$rsyslogd" -N1 -f "$1/rsyslog.conf" >"$1/check.log" 2>&1 || {
        cat "$1/check.log"
        echo "the $1's configuration is refused"
        exit 1
    }
    "$rsyslogd" -n -f "$work/$1/rsyslog.conf" -i "$work/$1/rsyslogd.pid" >>"$1/rsyslogd.log" 2>&1 &
}

# The port that process $1 listens on, once it does; nothing if it has not
# within 10 seconds.
listening_port() {
    tries=0
    while [ $tries -lt 100 ] && kill -0 "$1" 2>/dev/null; do
        found=$(ss -ltnpH | awk -v pid="pid=$1," 'index($0, pid) { n = split($4, part, ":"); print part[n]; exit }')
        if [ -n "$found" ]; then
            echo "$found"
            return 0
        fi
        sleep 0.1
        tries=$((tries + 1))
    done
}

# The collector listens on port $1; 0 lets it choose a free one, which it
# takes again when it is started again.
start_collector() {
    configure collector.conf STATE_DIR="$work/collector/state" OUTPUT="$collected" PORT="$1" \
        >collector/rsyslog.conf
    start_rsyslogd collector
    collector_pid=$!
    port=$(listening_port "$collector_pid")
    if [ -z "$port" ]; then
        cat collector/rsyslogd.log
        not_started "rsyslogd did not start as the collector (it listens on no port)"
    fi
}

# The shipper, with a probe of its own: a line appended to probe.txt comes
# out in probe.out once imfile watches its files.
start_shipper() {
    configure shipper.conf STATE_DIR="$work/shipper/state" COLLECTOR=127.0.0.1 PORT="$port" \
        FOLLOW="$work/logs/$following" >shipper/rsyslog.conf
    cat >>shipper/rsyslog.conf <<EOF
ruleset(name="probe") {
    action(type="omfile" file="$work/shipper/probe.out")
}
input(type="imfile" file="$work/shipper/probe.txt" tag="probe" ruleset="probe")
EOF
    start_rsyslogd shipper
    shipper_pid=$!
    probes=$(lines shipper/probe.out)
    tries=0
    while [ "$(lines shipper/probe.out)" -eq "$probes" ] && [ $tries -lt 100 ]; do
        kill -0 "$shipper_pid" 2>/dev/null || break
        echo probe >>shipper/probe.txt
        sleep 0.1
        tries=$((tries + 1))
    done
    if [ "$(lines shipper/probe.out)" -eq "$probes" ]; then
        cat shipper/rsyslogd.log
        not_started "rsyslogd did not start as the shipper (imfile read nothing)"
    fi
}

# Ends instance $1 at once, as a crash would, and starts it again a second
# later with the same configuration and state.
crash() {
    case $1 in
        shipper) pid=$shipper_pid ;;
        collector) pid=$collector_pid ;;
    esac
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null || true
    echo "killed the $1 with $(lines "$collected") records at the collector"
    sleep 1
    case $1 in
        shipper) start_shipper ;;
        collector) start_collector "$port" ;;
    esac
}

# The host writes with naming scheme $1; the Windows program's own runner
# passes on its exit code. A run whose Wine loader died at process exit
# (137, 139) has written its records all the same: the collector's count
# tells. It is not run again, which would write every record twice.
run_host() {
    TAQUIL_WINE_RETRY=0 "$runner" "$host" ship logs/ship "$size_kb" "$writers" "$records" "$rate" \
        "$backups" "$1" "$layout" >host.out 2>&1 &
    host_pid=$!
    case $fault in
        shipper | collector)
            while [ "$(lines "$collected")" -lt $((expected / 3)) ] && kill -0 "$host_pid" 2>/dev/null; do
                sleep 0.05
            done
            if ! kill -0 "$host_pid" 2>/dev/null; then
                echo "the host was done before a third of its records had arrived: nothing to kill it in"
                exit 1
            fi
            crash "$fault"
            ;;
    esac
    rc=0
    wait "$host_pid" || rc=$?
    host_pid=""
    cat host.out
    case $rc in
        0 | 137 | 139) ;;
        $skip) skip "Taquil.dll does not export TAQUIL_SetFileOptions" ;;
        *)
            echo "shipping_host failed with exit code $rc"
            exit 1
            ;;
    esac
}

# Every record at the collector, then no more for a while: the count is
# taken once nothing changes, so that duplicates have come too. Then both
# instances are stopped.
ship_all() {
    deadline=$(($(date +%s) + ship_timeout))
    while [ "$(lines "$collected")" -lt $expected ] && [ "$(date +%s)" -lt $deadline ]; do
        sleep 0.1
    done
    before=-1
    while [ "$(lines "$collected")" -ne "$before" ] && [ "$(date +%s)" -lt $deadline ]; do
        before=$(lines "$collected")
        sleep $quiet_seconds
    done
    stop "$shipper_pid"
    shipper_pid=""
    stop "$collector_pid"
    collector_pid=""
    echo "shipped in $(($(date +%s) - started)) s, following logs/$following; $(ls logs | wc -l) files on disk:"
    ls -l logs | tail -n +2 | awk '{ print "  " $5, $NF }' | head -n 20
    [ -f "$collected" ] || : >"$collected"
}

status=0
# Checks what the collector wrote; records may come twice as $1 says
# (check_records.awk).
check_collected() {
    if [ "$layout" = 2 ]; then
        # The end of every message, a tab and three bytes of the host's code
        # page, as the collector must have it: in UTF-8.
        code_page=$(sed -n 's/^shipping_host: code page //p' host.out)
        tail=$(printf '\t\351\374\337|' | iconv -f "CP$code_page" -t UTF-8)
        if ! iconv -f UTF-8 -t UTF-8 "$collected" >/dev/null 2>&1; then
            echo "the collector's lines are not all UTF-8"
            status=1
        fi
        jq -R -r -f "$tests/json_fields.jq" "$collected" |
            LC_ALL=C awk -v channel=ship -v writers="$writers" -v records="$records" -v tail="$tail" \
                -f "$tests/check_json_records.awk" || status=1
    else
        # The host's files first: they tell which file each record is in.
        LC_ALL=C awk -v channel=ship -v writers="$writers" -v records="$records" -v twice="$1" \
            -v collected="$collected" -f "$tests/check_records.awk" logs/* "$collected" </dev/null ||
            status=1
    fi
}

expected=$((writers * records))
started=$(date +%s)
case $fault in
    migrate)
        # The renaming scheme first, followed by name; then the shipper
        # follows FOLLOW and the host writes with NAMING. Each run's records
        # go to a collector's file of their own: a record of the first run
        # shipped again in the second shows as one that came twice.
        following=ship.log
        collected=$work/collected-renaming.log
        start_collector 0
        start_shipper
        first_start=no
        run_host 1
        ship_all
        check_collected never
        # The files the first scheme leaves behind, which the new glob
        # matches (its backups, and its current file once the direct scheme
        # has moved it aside): imfile mostly finds their saved positions
        # under those names, but not always (seen on a loaded machine), and
        # then ships such a file's lines once more. Those lines, told by
        # their whole text, may come again once; no other.
        left_behind=$work/left-behind.log
        cat logs/ship.log* >"$left_behind"
        following=$follow
        collected=$work/collected-direct.log
        start_collector "$port"
        start_shipper
        run_host "$naming"
        ship_all
        again=$(LC_ALL=C grep -cxF -f "$left_behind" "$collected" || true)
        echo "collector: $again lines again of the $(lines "$left_behind") in the files the first scheme left behind"
        if [ "$again" -gt "$(lines "$left_behind")" ]; then
            echo "lines the first scheme left behind came more than once again"
            status=1
        fi
        LC_ALL=C grep -vxF -f "$left_behind" "$collected" >"$collected.own" || true
        collected=$collected.own
        check_collected never
        ;;
    *)
        following=$follow
        start_collector 0
        start_shipper
        first_start=no
        run_host "$naming"
        ship_all
        case $fault in
            none) check_collected never ;;
            shipper) check_collected one_file ;;
            collector) check_collected any ;;
        esac
        ;;
esac
if [ $status -ne 0 ]; then
    echo "== shipper's output =="
    tail -n 20 shipper/rsyslogd.log
    echo "== collector's output =="
    tail -n 20 collector/rsyslogd.log
fi
exit $status
