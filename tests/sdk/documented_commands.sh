#!/bin/sh
# documented_commands.sh SDK WORKDIR EXAMPLE_EXPECTED x86|x64
# Runs the build commands of the SDK's doc/sdk.md as they stand there, with
# <SDK> filled in, each group in a fresh folder; runs the
# host it built under Wine and checks the log it wrote. A command that is
# not in doc/sdk.md word for word fails the test: the page and this list
# change together. A command marked with a leading ! is the test's own.
set -eu
tests=$(cd "$(dirname "$0")" && pwd)
sdk=$1
work=$2
example_expected=$3
arch=$4
doc=$sdk/doc/sdk.md
rm -rf "$work"
status=0

# run_case NAME PROGRAM LOG EXPECTED COMMAND...
run_case() {
    name=$1 program=$2 log=$3 expected=$4
    shift 4
    dir=$work/$name
    mkdir -p "$dir"
    for command in "$@"; do
        case $command in
            '!'*) command=${command#!} ;;
            *)
                if ! grep -qxF -- "    $command" "$doc"; then
                    echo "$name: doc/sdk.md does not show: $command"
                    status=1
                    return
                fi ;;
        esac
        real=$(printf '%s\n' "$command" | sed -e "s|<SDK>|$sdk|g")
        if ! (cd "$dir" && sh -c "$real") >"$dir/build.log" 2>&1; then
            echo "$name: failed: $real"
            cat "$dir/build.log"
            status=1
            return
        fi
    done
    program_dir=$(dirname "$dir/$program")
    [ -f "$program_dir/Taquil.dll" ] || cp "$sdk/bin/Taquil.dll" "$program_dir"
    rc=0
    (cd "$dir" && "$tests/run_host.sh" "./$program") || rc=$?
    if [ "$rc" -ne 0 ]; then
        echo "$name: $program exited with $rc"
        status=1
    fi
    if ! "$tests/check_log.sh" "$dir/$log" "$expected"; then
        echo "$name: unexpected log"
        status=1
    fi
}

example=$example_expected
msvc=$tests/clients/msvc_host.expected

if [ "$arch" = x64 ]; then
    run_case mingw_import_library example_host.exe logs/example.log "$example" \
        'x86_64-w64-mingw32-gcc -I<SDK>/include <SDK>/examples/example_host.c <SDK>/lib/libTaquil.dll.a -o example_host.exe'
    run_case pkg_config example_host.exe logs/example.log "$example" \
        'x86_64-w64-mingw32-gcc <SDK>/examples/example_host.c $(PKG_CONFIG_LIBDIR=<SDK>/lib/pkgconfig pkg-config --cflags --libs taquil) -o example_host.exe'
    run_case cmake_prefix_path build-example/example_host.exe logs/example.log "$example" \
        'cmake -S <SDK>/examples -B build-example -DCMAKE_TOOLCHAIN_FILE=<SDK>/examples/toolchain-mingw.cmake -DCMAKE_PREFIX_PATH=<SDK>' \
        'cmake --build build-example'
    run_case cmake_package_dir build-example/example_host.exe logs/example.log "$example" \
        'cmake -S <SDK>/examples -B build-example -DCMAKE_TOOLCHAIN_FILE=<SDK>/examples/toolchain-mingw.cmake -DTaquil_DIR=<SDK>/lib/cmake/Taquil' \
        'cmake --build build-example'
    run_case clang_mingw example_host.exe logs/example.log "$example" \
        'clang --target=x86_64-w64-mingw32 -I<SDK>/include <SDK>/examples/example_host.c <SDK>/lib/libTaquil.dll.a -L$(dirname $(x86_64-w64-mingw32-gcc -print-libgcc-file-name)) -o example_host.exe'
    run_case clang_lld_link msvc_host.exe logs/msvc.log "$msvc" \
        'clang --target=x86_64-pc-windows-msvc -I<SDK>/include -c <SDK>/examples/msvc_host.c -o msvc_host.obj' \
        'llvm-dlltool -m i386:x86-64 -d <SDK>/examples/kernel32.def -l kernel32.lib' \
        'lld-link /nodefaultlib /entry:mainCRTStartup /subsystem:console msvc_host.obj <SDK>/lib/Taquil.lib kernel32.lib /out:msvc_host.exe'
    run_case def_msvc msvc_host.exe logs/msvc.log "$msvc" \
        'llvm-dlltool -m i386:x86-64 -d <SDK>/lib/Taquil.def -D Taquil.dll -l Taquil.lib' \
        'clang --target=x86_64-pc-windows-msvc -I<SDK>/include -c <SDK>/examples/msvc_host.c -o msvc_host.obj' \
        'llvm-dlltool -m i386:x86-64 -d <SDK>/examples/kernel32.def -l kernel32.lib' \
        '!lld-link /nodefaultlib /entry:mainCRTStartup /subsystem:console msvc_host.obj Taquil.lib kernel32.lib /out:msvc_host.exe'
    exit $status
fi

run_case mingw_import_library example_host.exe logs/example.log "$example" \
    'i686-w64-mingw32-gcc -I<SDK>/include <SDK>/examples/example_host.c <SDK>/lib/libTaquil.dll.a -o example_host.exe'
run_case mingw_by_name example_host.exe logs/example.log "$example" \
    'i686-w64-mingw32-gcc -I<SDK>/include <SDK>/examples/example_host.c -L<SDK>/lib -lTaquil -o example_host.exe'
run_case mingw_static example_host.exe logs/example.log "$example" \
    'i686-w64-mingw32-gcc -static -I<SDK>/include <SDK>/examples/example_host.c -L<SDK>/lib -lTaquil -o example_host.exe'
run_case pkg_config example_host.exe logs/example.log "$example" \
    'i686-w64-mingw32-gcc <SDK>/examples/example_host.c $(PKG_CONFIG_LIBDIR=<SDK>/lib/pkgconfig pkg-config --cflags --libs taquil) -o example_host.exe'
run_case cmake_prefix_path build-example/example_host.exe logs/example.log "$example" \
    'cmake -S <SDK>/examples -B build-example -DCMAKE_TOOLCHAIN_FILE=<SDK>/examples/toolchain-mingw.cmake -DCMAKE_PREFIX_PATH=<SDK>' \
    'cmake --build build-example'
run_case cmake_package_dir build-example/example_host.exe logs/example.log "$example" \
    'cmake -S <SDK>/examples -B build-example -DCMAKE_TOOLCHAIN_FILE=<SDK>/examples/toolchain-mingw.cmake -DTaquil_DIR=<SDK>/lib/cmake/Taquil' \
    'cmake --build build-example'
run_case clang_mingw example_host.exe logs/example.log "$example" \
    'clang --target=i686-w64-mingw32 -I<SDK>/include <SDK>/examples/example_host.c <SDK>/lib/libTaquil.dll.a -L$(dirname $(i686-w64-mingw32-gcc -print-libgcc-file-name)) -o example_host.exe'
run_case clang_lld_link msvc_host.exe logs/msvc.log "$msvc" \
    'clang --target=i686-pc-windows-msvc -I<SDK>/include -c <SDK>/examples/msvc_host.c -o msvc_host.obj' \
    'llvm-dlltool -m i386 -k -d <SDK>/examples/kernel32.def -l kernel32.lib' \
    'lld-link /nodefaultlib /entry:mainCRTStartup /subsystem:console msvc_host.obj <SDK>/lib/Taquil.lib kernel32.lib /out:msvc_host.exe'
# Import libraries made again from the .def link and run like the shipped ones.
run_case def_mingw example_host.exe logs/example.log "$example" \
    'i686-w64-mingw32-dlltool -k -d <SDK>/lib/Taquil.def -D Taquil.dll -l libTaquil.dll.a' \
    '!i686-w64-mingw32-gcc -I<SDK>/include <SDK>/examples/example_host.c libTaquil.dll.a -o example_host.exe'
run_case def_msvc msvc_host.exe logs/msvc.log "$msvc" \
    'llvm-dlltool -m i386 -k -d <SDK>/lib/Taquil.def -D Taquil.dll -l Taquil.lib' \
    'clang --target=i686-pc-windows-msvc -I<SDK>/include -c <SDK>/examples/msvc_host.c -o msvc_host.obj' \
    'llvm-dlltool -m i386 -k -d <SDK>/examples/kernel32.def -l kernel32.lib' \
    '!lld-link /nodefaultlib /entry:mainCRTStartup /subsystem:console msvc_host.obj Taquil.lib kernel32.lib /out:msvc_host.exe'
exit $status
