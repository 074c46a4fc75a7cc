#!/usr/bin/env bash
# Configures (and with --build, builds) the sanitizer folder: clang with
# AddressSanitizer and UndefinedBehaviorSanitizer and the libFuzzer coverage
# instrumentation, line tables only, at -O1. One folder serves both the tests
# under the sanitizers (scripts/ci_sanitize.sh) and the fuzz harnesses
# (scripts/fuzz.sh), so the library is compiled once for both.
# Usage: scripts/sanitize_build.sh <build-dir> [--build [targets...]]
# Installs clang when it is missing and this runs as root.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:?usage: scripts/sanitize_build.sh <build-dir> [--build [targets...]]}"
shift

if ! command -v clang++ >/dev/null 2>&1; then
  if [ "$(id -u)" = "0" ] && command -v apt-get >/dev/null 2>&1; then
    echo "Installing: clang"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq && apt-get install -y -qq clang >/dev/null || { echo "sanitize: clang could not be installed"; exit 2; }
  else
    echo "sanitize: clang++ is missing (install clang, or run as root)"; exit 2
  fi
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  "-DCMAKE_CXX_FLAGS=-O1 -fsanitize=fuzzer-no-link" -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
  -DTAVELOX_SANITIZE=ON -DTAVELOX_FUZZ=ON -DTAVELOX_BENCH=OFF >/dev/null

if [ "${1:-}" = "--build" ]; then
  shift
  bash "$root/scripts/build.sh" "$build" -j "${TAVELOX_JOBS:-$(nproc)}" ${1:+--target "$@"}
fi
