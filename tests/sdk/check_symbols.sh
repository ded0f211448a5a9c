#!/bin/sh
# check_symbols.sh SDK OBJDUMP OBJCOPY
# The SDK's Taquil.dll carries no debug sections, and its .gnu_debuglink
# names bin/Taquil.dll.debug with that file's CRC-32; the debug file holds
# the debug information, the library's own functions among it.
set -eu
sdk=$1
objdump=$2
objcopy=$3
dll=$sdk/bin/Taquil.dll
debug=$sdk/bin/Taquil.dll.debug
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

sections=$("$objdump" -h "$dll" | awk '$1 ~ /^[0-9]+$/ { print $2 }')
if printf '%s\n' "$sections" | grep -E '^\.(debug|zdebug)'; then
    echo "Taquil.dll has debug sections (above)"
    status=1
fi
if ! printf '%s\n' "$sections" | grep -qx .gnu_debuglink; then
    echo "Taquil.dll has no .gnu_debuglink section"
    exit 1
fi

# .gnu_debuglink: the file name, NUL, padding to 4 bytes, the CRC-32 (little
# endian) of the debug file.
"$objcopy" --dump-section .gnu_debuglink="$work/link" "$dll" "$work/copy.dll"
name=$(tr '\0' '\n' <"$work/link" | head -n 1)
if [ "$name" != Taquil.dll.debug ]; then
    echo "the debug link names '$name', expected Taquil.dll.debug"
    status=1
fi
size=$(wc -c <"$work/link")
linked_crc=$(tail -c 4 "$work/link" | od -An -tx4 | tr -d ' \n')
# gzip's trailer holds the CRC-32 of its input in the same byte order.
gzip -c "$debug" >"$work/debug.gz"
file_crc=$(tail -c 8 "$work/debug.gz" | head -c 4 | od -An -tx4 | tr -d ' \n')
if [ "$linked_crc" != "$file_crc" ]; then
    echo "the debug link's CRC $linked_crc ($size bytes) is not Taquil.dll.debug's, $file_crc"
    status=1
fi

if ! "$objdump" -h "$debug" | grep -q ' \.debug_info '; then
    echo "Taquil.dll.debug holds no .debug_info"
    status=1
fi
if ! "$objdump" --dwarf=info "$debug" 2>/dev/null | grep -q 'record_writer.cpp'; then
    echo "Taquil.dll.debug does not describe the library's own sources"
    status=1
fi
exit $status
