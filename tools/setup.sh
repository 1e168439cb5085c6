#!/usr/bin/env bash
# Shared by ./play and ./test: install what is missing, configure, build.
set -euo pipefail

TH_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
TH_BUILD="$TH_ROOT/build"

TH_PACKAGES=(cmake g++ ninja-build pkg-config ccache libsdl2-dev libbullet-dev libepoxy-dev libegl-dev
    libgles-dev libgl1-mesa-dri libopenal-dev libcurl4-openssl-dev nlohmann-json3-dev libstb-dev
    libimgui-dev libglm-dev libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth fonts-dejavu-core)

th_install_packages() {
    local missing=()
    for p in "${TH_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1; then sudo=(sudo); else
            echo "Missing packages and no root: install ${missing[*]}" >&2; return 1; fi
    fi
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

th_build() {
    local jobs
    jobs="$(nproc 2>/dev/null || echo 2)"
    if [ ! -f "$TH_BUILD/build.ninja" ]; then
        cmake -S "$TH_ROOT" -B "$TH_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    fi
    cmake --build "$TH_BUILD" -j "$jobs" "$@"
}
