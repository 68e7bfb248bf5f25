#!/usr/bin/env bash
# Installs the built tree into a temporary prefix, moves that prefix, and builds and runs the example host
# against it twice: as a CMake project through find_package(ZEBXml), and with g++ and pkg-config.
# Usage: InstalledPackageTest.sh BUILD_DIR EXAMPLE_DIR CXX VERSION [SANITIZE]
set -euo pipefail
build=$1 example=$2 cxx=$3 version=$4 sanitize=${5:-}

scratch=$(realpath "$(mktemp -d "${TMPDIR:-/tmp}/zebxml-package.XXXXXX")")
trap 'rm -rf "$scratch"' EXIT
fail() {
    echo "packaging: $*" >&2
    exit 1
}

# A sanitized library needs its runtime loaded first, so the example is built with the same flags.
flags=()
[[ -z $sanitize ]] || flags=(-fsanitize="$sanitize")

cmake --install "$build" --prefix "$scratch/staged" >/dev/null
# Moved after installing, so a package file that names the install prefix itself fails below.
mv "$scratch/staged" "$scratch/prefix"
prefix=$scratch/prefix
# The library lands in lib/ or lib/<multiarch>/, as GNUInstallDirs decides.
pcfile=$(find "$prefix" -name zebxml.pc -print -quit)
[[ -n $pcfile ]] || fail "no zebxml.pc installed"
libdir=$(dirname "$(dirname "$pcfile")")

expected=$'title: Host example\nclip start: 42'
# Runs the example with the loader's trace, and checks its output and where the libraries came from.
run_example() {
    local exe=$1 output
    output=$(LD_DEBUG=libs "$exe" 2>"$scratch/loader.txt") || fail "$exe failed: $output"
    [[ $output == "$expected" ]] || fail "$exe printed '$output', expected '$expected'"
    for lib in libzebxml.so libtzlog.so; do
        grep -q "calling init: $libdir/$lib\$" "$scratch/loader.txt" ||
            fail "$exe did not load $lib from $libdir: $(grep "calling init: .*$lib" "$scratch/loader.txt")"
    done
}

generator="Unix Makefiles"
command -v ninja >/dev/null && generator=Ninja
cmake -S "$example" -B "$scratch/cmake-build" -G "$generator" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="${flags[*]}" -DCMAKE_PREFIX_PATH="$prefix" \
    >"$scratch/configure.txt" 2>&1 || fail "configuring the example: $(cat "$scratch/configure.txt")"
cmake --build "$scratch/cmake-build" >"$scratch/build.txt" 2>&1 ||
    fail "building the example: $(cat "$scratch/build.txt")"
# Found through the build RPATH CMake gives it, with no search path of ours.
(unset LD_LIBRARY_PATH; run_example "$scratch/cmake-build/zebxml_host_example")

# The version file: this version is accepted, the next major version is not.
mkdir "$scratch/probe"
major=${version%%.*}
cat >"$scratch/probe/CMakeLists.txt" <<PROBE
cmake_minimum_required(VERSION 3.16)
project(probe LANGUAGES NONE)
find_package(ZEBXml $((major + 1)) QUIET)
if(ZEBXml_FOUND)
  message(FATAL_ERROR "version $((major + 1)) accepted")
endif()
find_package(ZEBXml $version EXACT REQUIRED)
PROBE
cmake -S "$scratch/probe" -B "$scratch/probe/build" -DCMAKE_PREFIX_PATH="$prefix" >"$scratch/probe.txt" 2>&1 ||
    fail "version check: $(cat "$scratch/probe.txt")"

export PKG_CONFIG_PATH=$libdir/pkgconfig
[[ $(pkg-config --modversion zebxml) == "$version" ]] || fail "pkg-config version $(pkg-config --modversion zebxml)"
# shellcheck disable=SC2046
"$cxx" -std=c++17 "${flags[@]}" "$example/example.cpp" -o "$scratch/pc-example" $(pkg-config --cflags --libs zebxml) \
    2>"$scratch/pc-build.txt" || fail "building with pkg-config: $(cat "$scratch/pc-build.txt")"
LD_LIBRARY_PATH=$libdir run_example "$scratch/pc-example"

# A host that dlopens the library by its path, with no search path: tzlog must come from beside it.
cat >"$scratch/dlopen.cpp" <<'DLOPEN'
#include <dlfcn.h>
#include <cstdio>
int main(int, char** argv) {
    void* library = dlopen(argv[1], RTLD_NOW);
    if (library && dlsym(library, "CreateZEBXml")) return 0;
    std::puts(library ? "no CreateZEBXml" : dlerror());
    return 1;
}
DLOPEN
"$cxx" "${flags[@]}" "$scratch/dlopen.cpp" -o "$scratch/dlopen" -ldl
output=$(unset LD_LIBRARY_PATH; "$scratch/dlopen" "$libdir/libzebxml.so") || fail "dlopen: $output"

# The tool, when installed, runs from the moved prefix on its own RPATH.
if [[ -x $prefix/bin/zebxml ]]; then
    (unset LD_LIBRARY_PATH; echo '<a/>' | "$prefix/bin/zebxml" check - >/dev/null) ||
        fail "the installed zebxml tool does not run"
fi
echo "packaging: installed package builds and runs the example, by CMake and by pkg-config"
