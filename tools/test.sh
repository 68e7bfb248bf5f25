#!/usr/bin/env bash
# Builds everything and runs every test. On a fresh Debian machine it first installs what is missing
# (as root, with apt-get); when everything is there it only builds and tests.
set -euo pipefail
cd "$(dirname "$0")/.."

source tools/ensure-packages.sh
ensure_packages "${ZEB_BUILD_PACKAGES[@]}" "${ZEB_TEST_PACKAGES[@]}"

# The build is a preset of CMakePresets.json (ZEB_PRESET, default release) in the preset's folder, or in
# $ZEB_BUILD_DIR; arguments go to the configure step. ZEB_JOBS bounds the parallel jobs (default: nproc).
preset=${ZEB_PRESET:-release}
jobs=${ZEB_JOBS:-$(nproc)}
if [[ -n ${ZEB_BUILD_DIR:-} ]]; then
    folder=(-B "$ZEB_BUILD_DIR") build=("$ZEB_BUILD_DIR") tests=(--test-dir "$ZEB_BUILD_DIR")
else
    # The preset's own folder, and its test preset (with the environment it sets, such as the sanitizers').
    folder=() build=(--preset "$preset") tests=(--preset "$preset")
fi
cmake --preset "$preset" "${folder[@]}" "$@" >/dev/null
cmake --build "${build[@]}" -j "$jobs"
ctest "${tests[@]}" --output-on-failure -j "$jobs"
