#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks (when run as root), configures,
# builds and runs every test. Usage: bash scripts/check.sh [build-dir] [extra cmake args...]
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir="${1:-build}"
shift || true

packages=(cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev ccache python3 libfftw3-dev pkg-config gemmi-dev
          libwxgtk3.2-dev xvfb xauth imagemagick libopenblas-dev libxy-dev libcminpack-dev mold p7zip-full
          libosmesa6-dev ghostscript librsvg2-bin faketime python3-gemmi python3-pycifrw python3-pymatgen ncompress
          libobjcryst-dev xdotool)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq "${missing[@]}"
  else
    echo "Missing packages: ${missing[*]}" >&2
    echo "Install them with: sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
fi

jobs="$(nproc)"
cmake -S . -B "$build_dir" -G Ninja "$@"
bash scripts/build.sh "$build_dir" -j "$jobs"
ctest --test-dir "$build_dir" -j "$jobs" --output-on-failure
