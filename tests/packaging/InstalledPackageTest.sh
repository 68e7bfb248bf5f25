#!/usr/bin/env bash
# Installs the built tree into a temporary prefix, moves that prefix, checks the libraries' names and
# links, and builds and runs the example host against it twice: as a CMake project through
# find_package(ZEBXml), and with g++ and pkg-config (run with and without a way to the library folder).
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

# The shared libraries: a real file named for the full version, the soname link a host records and the
# loader asks for, and the unversioned link the linker and dlopen by path use. tzlog has an ABI number
# of its own and no version beyond it.
major=${version%%.*}
minor=${version#*.}
minor=${minor%%.*}
full=$major.$minor.0
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+ ]] && full=${BASH_REMATCH[0]}
soname=libzebxml.so.0
check_library() {
    local dev=$1 soname=$2 real=$3
    [[ -f $libdir/$real && ! -L $libdir/$real ]] || fail "$real is not a file in $libdir: $(ls -l "$libdir")"
    [[ $(readlink "$libdir/$dev") == "$soname" ]] || fail "$dev links to '$(readlink "$libdir/$dev")', not $soname"
    if [[ $soname != "$real" ]]; then
        [[ $(readlink "$libdir/$soname") == "$real" ]] ||
            fail "$soname links to '$(readlink "$libdir/$soname")', not $real"
    fi
    local recorded
    recorded=$(readelf -d "$libdir/$real" | sed -n 's/.*(SONAME).*\[\(.*\)\]$/\1/p')
    [[ $recorded == "$soname" ]] || fail "$real has the soname '$recorded', expected $soname"
}
check_library libzebxml.so "$soname" "libzebxml.so.$full"
check_library libtzlog.so libtzlog.so.0 libtzlog.so.0
readelf -d "$libdir/libzebxml.so.$full" | grep -q 'NEEDED.*\[libtzlog\.so\.0\]' ||
    fail "libzebxml does not ask for libtzlog.so.0: $(readelf -d "$libdir/libzebxml.so.$full" | grep NEEDED)"

expected=$'title: Host example\nclip start: 42'
# Runs the example with the loader's trace, and checks its output, that it asks for the library by its
# soname and where the libraries came from (the folder may be reached through another spelling of it).
run_example() {
    local exe=$1 output lib loaded
    readelf -d "$exe" | grep -q "NEEDED.*\[$soname\]" || fail "$exe does not ask for $soname"
    output=$(LD_DEBUG=libs "$exe" 2>"$scratch/loader.txt") || fail "$exe failed: $output"
    [[ $output == "$expected" ]] || fail "$exe printed '$output', expected '$expected'"
    for lib in "$soname" libtzlog.so.0; do
        loaded=$(sed -n "s/.*calling init: \(.*\/$lib\)\$/\1/p" "$scratch/loader.txt")
        [[ -n $loaded && $(realpath "$loaded") == $(realpath "$libdir/$lib") ]] ||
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
# The .pc gives the compiler and the linker what they need, and the loader nothing: a host built with it
# finds the library at run time only when told the folder, in the host (an RPATH) or in its environment.
pc_build() {
    local out=$1
    shift
    # shellcheck disable=SC2046
    "$cxx" -std=c++17 "${flags[@]}" "$example/example.cpp" -o "$out" $(pkg-config --cflags --libs zebxml) "$@" \
        2>"$scratch/pc-build.txt" || fail "building with pkg-config: $(cat "$scratch/pc-build.txt")"
}
pc_build "$scratch/pc-example"
if /sbin/ldconfig -p 2>/dev/null | grep -q "^[[:space:]]*$soname "; then
    # A copy installed into the system's folders would be found; that says nothing of this one.
    echo "packaging: $soname is in the loader's cache: not checking that a host fails without a path"
else
    output=$(unset LD_LIBRARY_PATH; "$scratch/pc-example" 2>&1) &&
        fail "the pkg-config host ran with no way to its library: $output"
    [[ $output == *"error while loading shared libraries: $soname: cannot open shared object file"* ]] ||
        fail "the pkg-config host with no way to its library did not fail in the loader: $output"
fi
LD_LIBRARY_PATH=$libdir run_example "$scratch/pc-example"
pc_build "$scratch/pc-rpath-example" -Wl,-rpath,"$(pkg-config --variable=libdir zebxml)"
(unset LD_LIBRARY_PATH; run_example "$scratch/pc-rpath-example")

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
