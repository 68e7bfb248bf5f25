#!/usr/bin/env bash
# The main job: builds the zebxml tool and runs its demo on the sample bundled in it. On a fresh Debian
# machine it first installs what is missing (as root, with apt-get); once built it only runs.
# Arguments go to `zebxml demo` (a folder for the files; default: a new temporary one).
set -euo pipefail
cd "$(dirname "$0")/.."

source tools/ensure-packages.sh
# The packages of tools/test.sh as well: build/ is configured with its preset, so that the tests, run
# next, find a build tree with every option on (a cached ZEB_BUILD_TESTS=OFF would hide them).
ensure_packages "${ZEB_BUILD_PACKAGES[@]}" "${ZEB_TEST_PACKAGES[@]}"

build=${ZEB_BUILD_DIR:-build}
jobs=${ZEB_JOBS:-$(nproc)}
if [[ ! -f "$build/CMakeCache.txt" ]]; then
    cmake --preset release -B "$build" >/dev/null
fi
cmake --build "$build" -j "$jobs" --target zebxml_cli >/dev/null
exec "$build/zebxml" demo "$@"
