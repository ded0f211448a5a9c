#!/bin/sh
# run_host.sh PROGRAM
# Runs a host program of the SDK's tests under Wine in the current folder,
# passing on its exit code. A host that ends with ExitProcess while a thread
# of its process is starting can lose Wine's own race at process exit: the
# Unix process of the Wine loader then dies of SIGSEGV or SIGKILL (exit 139
# or 137), as a three-line program that creates a thread and calls
# ExitProcess does in one run out of four under Wine 8. A fault inside the
# process never ends that way (Wine reports it and exits with 5), so such a
# run says nothing about the host: the host runs again, from an empty logs/
# folder, up to three runs in all (on a loaded machine two in a row were seen).
runner=${TAQUIL_WINE_RUN:-$(dirname "$0")/../../scripts/wine-run}
export TAQUIL_WINE_RETRY=0
runs=0
while :; do
    rc=0
    "$runner" "$@" || rc=$?
    runs=$((runs + 1))
    case $rc in
        137|139) [ $runs -lt 3 ] || break ;;
        *) break ;;
    esac
    echo "Wine's loader died of signal $((rc - 128)) at process exit; running $1 again"
    rm -rf logs
done
exit $rc
