#!/bin/sh
# first_host.sh SDK WORKDIR x86|x64
# Builds the first host of the SDK's README.md as it stands there: its C
# source, and the build command for the SDK's architecture with <SDK>
# filled in. Runs it under Wine with the SDK's DLL beside it and checks
# that its log holds the one line the README shows, with any time stamp
# and thread id.
set -eu
tests=$(cd "$(dirname "$0")" && pwd)
sdk=$1
work=$2
arch=$3
readme=$sdk/README.md
rm -rf "$work"
mkdir -p "$work"

# The section's text, from its heading to the next one.
section=$work/section.md
sed -n '/^## A first host$/,/^## /p' "$readme" >"$section"
if [ ! -s "$section" ]; then
    echo "README.md has no section \"A first host\""
    exit 1
fi

# Its first C block is the host; its first block without a language is the
# line the host writes.
# block LANGUAGE: the lines of the section's first fenced block of LANGUAGE
# ("" for none).
block() {
    awk -v language="$1" '
        /^```/ {
            if (inside) { if (wanted) exit; inside = 0; next }
            inside = 1; wanted = (substr($0, 4) == language); next
        }
        inside && wanted' "$section"
}
block c >"$work/host.c"
shown=$(block "")
if [ ! -s "$work/host.c" ] || [ -z "$shown" ]; then
    echo "README.md's first host lacks its source or its line"
    exit 1
fi

if [ "$arch" = x64 ]; then
    command='x86_64-w64-mingw32-gcc -I<SDK>/include host.c <SDK>/lib/libTaquil.dll.a -o host.exe'
else
    command='i686-w64-mingw32-gcc -I<SDK>/include host.c <SDK>/lib/libTaquil.dll.a -o host.exe'
fi
if ! grep -qxF -- "    $command" "$section"; then
    echo "README.md's first host does not show: $command"
    exit 1
fi
real=$(printf '%s\n' "$command" | sed -e "s|<SDK>|$sdk|g")
if ! (cd "$work" && sh -c "$real") >"$work/build.log" 2>&1; then
    echo "failed: $real"
    cat "$work/build.log"
    exit 1
fi
cp "$sdk/bin/Taquil.dll" "$work"

rc=0
(cd "$work" && "$tests/run_host.sh" ./host.exe) || rc=$?
if [ "$rc" -ne 0 ]; then
    echo "host.exe exited with $rc"
    exit 1
fi

# The log holds that one line, with the stamp and thread id of its own run.
stamp='^\[[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}:[0-9]{3} '
rest=$(printf '%s\n' "$shown" | sed -E "s/$stamp//")
if [ "$rest" = "$shown" ]; then
    echo "README.md's line has no time stamp: $shown"
    exit 1
fi
printf '%s\n' "$rest" | sed -e 's/[].[\\*^$()+?{}|]/\\&/g' -e 's/tid:[0-9][0-9]*,/tid:[0-9]+,/' \
    >"$work/expected"
"$tests/check_log.sh" "$work/logs/app.log" "$work/expected"
