#!/bin/sh
# Installs what building and testing Taquil needs on Debian 12, and nothing
# that is there already: the mingw-w64 cross compilers for 32-bit and x64,
# Wine with its 32-bit and 64-bit parts, CMake, Ninja, GoogleTest's sources,
# and clang, lld and llvm for the SDK's MSVC import library and its
# second-toolchain tests. Packages named
# on the command line are added to the list. Run as root or with sudo.
set -eu

packages="g++-mingw-w64-i686 g++-mingw-w64-x86-64-posix wine wine32:i386 wine64 cmake ninja-build googletest clang lld llvm $*"
missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
fi
echo "Installing:$missing"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $missing >/dev/null
