#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, address and undefined-behaviour sanitizers) in their own
# build directory and runs each for a bounded time on a copy of its seed corpus, from a scratch
# directory, so the repository is not changed. Usage: tools/fuzz.sh [seconds per target, default 60]
# [more libFuzzer options, e.g. -jobs=4 -workers=4]. ZEB_FUZZ_TARGETS names the targets to run (all by
# default); ZEB_FUZZ_SECONDS_<target> (e.g. ZEB_FUZZ_SECONDS_FuzzParseEdit=240) gives one target a time of
# its own. Exits non-zero on any finding; the reproducers stay in the artifact directory it prints.
set -euo pipefail
cd "$(dirname "$0")/.."

source tools/ensure-packages.sh
# The build's packages too: the configure step finds ICU, and the table generator links it.
ensure_packages "${ZEB_BUILD_PACKAGES[@]}" clang libclang-rt-14-dev

seconds=${1:-60}
shift || true
build=$(realpath -m "${ZEB_FUZZ_BUILD_DIR:-build-fuzz}")

# The fuzz preset: clang, the fuzz targets only.
cmake --preset fuzz -B "$build" >/dev/null
targets=${ZEB_FUZZ_TARGETS:-FuzzParseEdit FuzzConvertDetect FuzzBase64 FuzzBlobFile}
# shellcheck disable=SC2086
cmake --build "$build" --target $targets

scratch=$(mktemp -d "${TMPDIR:-/tmp}/zebxml-fuzz.XXXXXX")
artifacts=$(mktemp -d "${TMPDIR:-/tmp}/zebxml-fuzz-artifacts.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

for target in $targets; do
    # The parser's seeds are fuzz/corpus; every other target's are fuzz/corpus-<target>.
    seeds=fuzz/corpus
    [[ $target == FuzzParseEdit ]] || seeds=fuzz/corpus-$target
    mkdir "$scratch/$target"
    cp "$seeds"/* "$scratch/$target"/
    budget=ZEB_FUZZ_SECONDS_$target
    budget=${!budget:-$seconds}
    status=0
    (cd "$scratch" && "$build/$target" "$target" -max_total_time="$budget" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$artifacts/" -print_final_stats=1 "$@") || status=$?
    if ((status != 0)) || [[ -n $(ls -A "$artifacts") ]]; then
        # With -jobs the workers' output is in their logs; keep those next to the reproducers.
        cp "$scratch"/fuzz-*.log "$artifacts"/ 2>/dev/null || true
        echo "fuzz: $target: finding(s) in $artifacts" >&2
        exit $((status != 0 ? status : 1))
    fi
    echo "fuzz: $target: no findings in ${budget}s"
done
rmdir "$artifacts"
