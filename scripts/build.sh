#!/usr/bin/env bash
# Builds a configured folder: scripts/build.sh <build-dir> [cmake --build args...]
# The test programs are listed right after their link (the test discovery).
# Under load the file system can still report a just-written program as busy
# ("Text file busy") for a moment; such a build is run once more, which
# relinks nothing and lists the program again. Every other failure stands.
set -uo pipefail
build="${1:?usage: scripts/build.sh <build-dir> [cmake --build args...]}"
shift
log="$(mktemp "${TMPDIR:-/tmp}/build_log.XXXXXX")"
trap 'rm -f "$log"' EXIT
cmake --build "$build" "$@" 2>&1 | tee "$log"
rc=${PIPESTATUS[0]}
if ((rc != 0)) && grep -q "Text file busy" "$log"; then
  echo "build: a program was busy when it was run right after its link; building once more"
  cmake --build "$build" "$@"
  rc=$?
fi
exit $rc
