#!/usr/bin/env bash
# Measures the README's performance figures: builds zebxml_bench and the 100 MiB project document, runs
# the cases of the table pinned to one core in both memory modes, keeps the JSON in docs/ and redraws
# docs/performance.svg from it. On a fresh Debian machine it first installs what is missing (as root).
#
#   ZEB_BENCH_CPU        the core to pin to (default 2)
#   ZEB_BENCH_BUILD_DIR  the build folder (default build-perf; its own, as the bench is built without tests)
#   extra arguments go to zebxml_bench, e.g. --benchmark_min_time=0.2
set -euo pipefail
cd "$(dirname "$0")/.."

source tools/ensure-packages.sh
ensure_packages "${ZEB_BUILD_PACKAGES[@]}" pkg-config binutils libbenchmark-dev libxml2-dev libpugixml-dev \
    librapidxml-dev libtinyxml2-dev python3 python3-matplotlib shared-mime-info iso-codes util-linux

build=${ZEB_BENCH_BUILD_DIR:-build-perf}
cpu=${ZEB_BENCH_CPU:-2}
cmake --preset release -B "$build" -DZEB_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target zebxml_bench zebxml_bench_corpus

# The machine, kept in the JSON's context so the chart's caption describes where it was measured.
version() {
    dpkg-query -W -f='${Version}' "$1" 2>/dev/null |
        sed -e 's/^[0-9]*://' -e 's/[+~-].*//' -e 's/\.dfsg//' || echo '?'
}
cpu_model=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1 | tr -d ',')
ram=$(awk '/^MemTotal:/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo)
cxx=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
compiler=$("$cxx" --version | head -n 1 | tr -d ',')
libraries="pugixml $(version libpugixml-dev) tinyxml2 $(version libtinyxml2-dev)"
libraries+=" libxml2 $(version libxml2-dev)"
libraries+=" rapidxml $(version librapidxml-dev) zlib $(version zlib1g-dev) ICU $(version libicu-dev)"
libraries+=" benchmark $(version libbenchmark-dev)"
context="cpu_model=$cpu_model,nproc=$(nproc),ram=$ram,compiler=$compiler,libraries=$libraries"
context+=",kernel=$(uname -r),pinned_cpu=$cpu"

# The tables' cases: parse and load of every document, the saves, the payloads and Base64, and what a
# host does through the slots beside the peers' APIs (the host-path jobs and the edit sweep).
filter='^(Parse/[^/]+/(zebxml|zebxml-set|pugixml|tinyxml2|libxml2|rapidxml)/|Load/|Save/|Payload/|BM_Base64'
filter+='|HostPaths/|BM_EditSweep)'

mkdir -p docs
for mode in reuse fresh; do
    echo "== memory mode: $mode"
    ZEBXML_BENCH_MEMORY=$mode taskset -c "$cpu" "$build/zebxml_bench" --benchmark_filter="$filter" \
        --benchmark_repetitions=3 --benchmark_display_aggregates_only=true --benchmark_context="$context" \
        --benchmark_out="docs/bench-$mode.json" --benchmark_out_format=json "$@"
done
# Debian's matplotlib is installed for Debian's interpreter, which may not be the first python3 on PATH.
python=python3
[[ -x /usr/bin/python3 ]] && python=/usr/bin/python3
"$python" tools/plot_performance.py docs/bench-reuse.json docs/bench-fresh.json -o docs/performance.svg \
    --markdown "$build/performance-table.md"
cat "$build/performance-table.md"
echo "wrote docs/bench-reuse.json docs/bench-fresh.json docs/performance.svg"
