#!/usr/bin/env bash
# Cross-builds zebxml.dll, tzlog.dll and the host-level tests for Windows x86-64 with mingw-w64 (the
# "windows" preset) and runs the tests under wine in a fresh prefix. On a fresh Debian machine it first
# installs what is missing (as root, with apt-get). Extra arguments go to the configure step.
# The build directory is the preset's, build-windows, or $ZEB_BUILD_DIR.
set -euo pipefail
cd "$(dirname "$0")/.."

source tools/ensure-packages.sh
ensure_packages cmake ninja-build g++-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest wine wine64

# ZEB_JOBS bounds the parallel jobs (default: nproc).
jobs=${ZEB_JOBS:-$(nproc)}
if [[ -n ${ZEB_BUILD_DIR:-} ]]; then
    folder=(-B "$ZEB_BUILD_DIR") build=("$ZEB_BUILD_DIR") tests=(--test-dir "$ZEB_BUILD_DIR")
else
    folder=() build=(--preset windows) tests=(--preset windows)
fi

# A fresh prefix, no display, no wine chatter. One wineserver for the whole run, its helper processes
# started up front with their stdio detached: they would otherwise hold the pipes of the first test.
export WINEPREFIX
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/zebxml-wine.XXXXXX")
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
stop_wine() {
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX"
}
trap stop_wine EXIT
wineserver -p >/dev/null 2>&1 </dev/null
wineboot -i >/dev/null 2>&1 </dev/null

cmake --preset windows "${folder[@]}" "$@" >/dev/null
cmake --build "${build[@]}" -j "$jobs"
ctest "${tests[@]}" --output-on-failure -j "$jobs"
