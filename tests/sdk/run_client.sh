#!/bin/sh
# run_client.sh SDK WORKDIR EXPECTED BUILD-COMMAND...
# Builds a client in a fresh WORKDIR with BUILD-COMMAND, which writes
# client.exe there; puts the SDK's Taquil.dll beside it, runs it under Wine
# and checks its exit code and the log it wrote, logs/client.log.
set -eu
tests=$(cd "$(dirname "$0")" && pwd)
sdk=$1
work=$2
expected=$3
shift 3
rm -rf "$work"
mkdir -p "$work"
cd "$work"
"$@"
cp "$sdk/bin/Taquil.dll" .
status=0
"$tests/run_host.sh" ./client.exe || status=$?
[ "$status" -eq 0 ] || echo "client.exe exited with $status"
"$tests/check_log.sh" logs/client.log "$expected" || status=1
exit $status
