#!/bin/sh
# run_host.sh PROGRAM
# Runs a host program of the SDK's tests under Wine in the current folder,
# passing on its output and exit code. A host that ends with ExitProcess
# while a thread of its process is starting can lose Wine's own race at
# process exit: the Unix process of the Wine loader then dies of SIGSEGV or
# SIGKILL (exit 139 or 137), as a three-line program that creates a thread
# and calls ExitProcess does in one run out of four under Wine 8. A fault
# inside the process never ends that way (Wine reports it and exits with 5),
# so such a run says nothing about the host. Under load a process also ends
# now and then with exit 1 and nothing printed: the Go client, whose every
# failed check prints a line, did so in about one run in twenty with eight
# running at once, every record in its log and no check failed, with this
# release's DLL and the previous one's alike (a Go program that only exits
# never did). A host that exits 1 and prints nothing runs again too; one
# that fails its checks fails them in every run. The host runs again from
# an empty logs/ folder, up to three runs in all (on a loaded machine two in
# a row were seen).
runner=${TAQUIL_WINE_RUN:-$(dirname "$0")/../../scripts/wine-run}
export TAQUIL_WINE_RETRY=0
out=$(mktemp)
trap 'rm -f "$out"' EXIT
runs=0
while :; do
    rc=0
    "$runner" "$@" >"$out" 2>&1 || rc=$?
    cat "$out"
    runs=$((runs + 1))
    case $rc in
        137|139) [ $runs -lt 3 ] || break
            echo "Wine's loader died of signal $((rc - 128)) at process exit; running $1 again" ;;
        1) [ ! -s "$out" ] && [ $runs -lt 3 ] || break
            echo "$1 exited with 1 and printed nothing; running it again" ;;
        *) break ;;
    esac
    rm -rf logs
done
exit $rc
