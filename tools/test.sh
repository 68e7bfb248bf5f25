#!/usr/bin/env bash
# Builds everything and runs every test. On a fresh Debian machine it first installs what is missing
# (as root, with apt-get); when everything is there it only builds and tests.
set -euo pipefail
cd "$(dirname "$0")/.."

source tools/ensure-packages.sh
ensure_packages cmake ninja-build g++ pkg-config binutils libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev \
    libicu-dev libxml2-dev libpugixml-dev librapidxml-dev libtinyxml2-dev python3

build=${ZEB_BUILD_DIR:-build}
jobs=$(nproc)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs"
