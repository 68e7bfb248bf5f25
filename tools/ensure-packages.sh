# shellcheck shell=bash
# Sourced by the build scripts: ensure_packages NAME... installs the Debian packages that are missing
# (as root, with apt-get; the package lists are updated once first) and fails clearly otherwise.

# The scripts that source this file name these lists; shellcheck cannot see that.
# shellcheck disable=SC2034
{
    # What building the library and the tool needs.
    ZEB_BUILD_PACKAGES=(cmake ninja-build g++ zlib1g-dev libicu-dev)
    # And what a build with the tests and the benchmarks on (as CMakePresets.json's release) needs: the
    # test and benchmark frameworks, the peer parsers, pkg-config and readelf for the package test, and
    # python3 for the Base64 oracle.
    ZEB_TEST_PACKAGES=(pkg-config binutils libgtest-dev libgmock-dev libbenchmark-dev libxml2-dev
        libpugixml-dev librapidxml-dev libtinyxml2-dev python3)
}

ensure_packages() {
    local missing=() package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
    done
    ((${#missing[@]})) || return 0
    if [[ $(id -u) -ne 0 ]]; then
        echo "missing packages: ${missing[*]} (run as root to install them)" >&2
        return 1
    fi
    echo "installing: ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}
