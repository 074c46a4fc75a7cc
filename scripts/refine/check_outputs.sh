#!/usr/bin/env bash
# The refinement program's outputs held byte for byte: every shipped example
# (each control file of examples/*/) and the whole-job fixtures listed below
# run through <build-dir>/refine/console/zt2k, each in a temporary folder of
# its own, and every file the run writes (listing .out, summary .sum, profile
# .prf, new control file .new, the structure-viewer and other structure
# files, reflection lists) together with the console text and the exit status
# is compared with its golden copy under scripts/refine/golden/<job>/.
#
# The runs see a frozen clock (libfaketime, TZ=UTC), so that the draws seeded
# from the clock (the summary's simulated statistics, the searches) repeat;
# dates, times of day and CPU times are masked in every text file all the
# same, and nothing else is.
#
# Usage: scripts/refine/check_outputs.sh [--update] <build-dir>
#   Exit 0 when every output matches, 1 with a unified diff excerpt of each
#   difference otherwise. --update rewrites the golden copies (only when a
#   result is meant to change; say so in the commit).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
golden_root="$root/scripts/refine/golden"

update=0
if [ "${1:-}" = "--update" ]; then
  update=1
  shift
fi
if [ $# -ne 1 ]; then
  echo "Usage: $0 [--update] <build-dir>" >&2
  exit 2
fi
build_dir="$(cd "$1" && pwd)"
zt2k="$build_dir/refine/console/zt2k"
if [ ! -x "$zt2k" ]; then
  echo "$0: no program $zt2k (build the target zt2k first)" >&2
  exit 2
fi

# The frozen clock (Debian's libfaketime), installed when missing and root.
faketime_lib=""
find_faketime() {
  local d
  for d in /usr/lib/x86_64-linux-gnu/faketime /usr/lib/aarch64-linux-gnu/faketime /usr/lib/faketime; do
    if [ -e "$d/libfaketime.so.1" ]; then
      faketime_lib="$d/libfaketime.so.1"
      return 0
    fi
  done
  return 1
}
if ! find_faketime; then
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: faketime"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq faketime >/dev/null
  fi
  if ! find_faketime; then
    echo "$0: libfaketime is missing (install it with: sudo apt-get install faketime)" >&2
    exit 2
  fi
fi

# ---------------------------------------------------------------------------
# The jobs: "name|code|inputs" with inputs relative to the top of the tree,
# blank-separated, each "path" or "path=name in the folder". The shipped
# examples join first, one job per control file.
# ---------------------------------------------------------------------------
jobs=()
for dir in "$root"/examples/*/; do
  example="$(basename "$dir")"
  inputs=""
  for f in "$dir"*; do
    [ -f "$f" ] && inputs+=" examples/$example/$(basename "$f")"
  done
  for vmf in "$dir"*.vmf; do
    [ -f "$vmf" ] || continue  # an example of another program
    code="$(basename "$vmf" .vmf)"
    jobs+=("example_${example}_${code}|$code|$inputs")
  done
done

console_data=refine/console/tests/data/console
control_data=refine/control/tests/data/control
jobs+=(
  # The one-run examples started at their true values.
  "true_start_xray_hexagonal|examples_xray_hexagonal_true_start|$console_data/examples_xray_hexagonal_true_start.vmf examples/xray_hexagonal/xray_hexagonal.dat"
  "true_start_neutron_orthorhombic|examples_neutron_orthorhombic_true_start|$console_data/examples_neutron_orthorhombic_true_start.vmf examples/neutron_orthorhombic/neutron_orthorhombic.dat"
  "true_start_two_phases|examples_two_phases_true_start|$console_data/examples_two_phases_true_start.vmf examples/two_phases/two_phases.dat"
  "true_start_far_start|examples_far_start_true_start|$console_data/examples_far_start_true_start.vmf examples/far_start/far_start.dat"
  # A start whose first cycle overflows: the divergence stop (status 1).
  "impossible_start|impossible|$console_data/examples_impossible_start.vmf=impossible.vmf examples/xray_hexagonal/xray_hexagonal.dat"
  # A single-crystal simulation of flipping ratios.
  "flipping_simulation|flipping_simulation|$console_data/flipping_simulation.vmf $console_data/flipping_simulation.int"
  # Three magnetic phases (propagation vectors, a magnetic group, spherical
  # moments) computed over a flat pattern of counts in the free format the
  # job reads (scripts/refine/make_magnetic_phases_data.py).
  "magnetic_phases|magnetic_phases|$control_data/magnetic_phases.vmf scripts/refine/magnetic_phases.dat"
  # The corundum example with its viewer file rewritten after every cycle (Ls2 5).
  "viewer_cycles|viewer_cycles|refine/windowed/tests/data/windowed/viewer_cycles.vmf examples/xray_hexagonal/xray_hexagonal.dat"
)

# Dates, times of day and CPU times masked in a text file (in place).
mask() {
  sed -E -i \
    -e 's#[0-9]{2}/[0-9]{2}/[0-9]{4}#dd/mm/yyyy#g' \
    -e 's#[0-9]{4}-[0-9]{2}-[0-9]{2}([T ][0-9]{2}:[0-9]{2})#yyyy-mm-dd\1#g' \
    -e 's#[0-9]{2}:[0-9]{2}:[0-9]{2}(\.[0-9]+)?#hh:mm:ss#g' \
    -e 's#(CPU Time: +)[0-9.]+( seconds)#\1t.ttt\2#g' \
    -e 's#^( =>)?( +)[0-9.]+( minutes) *$#\1\2t.ttt\3#' \
    "$1"
}

work="$(mktemp -d "${TMPDIR:-/tmp}/check_outputs.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# run_job <name> <code> <inputs>: the job's outputs, masked, in $work/<name>.out.d
run_job() {
  local name="$1" code="$2" inputs="$3" dir="$work/$name" out="$work/$name.out.d"
  mkdir -p "$dir" "$out"
  local spec src dst
  for spec in $inputs; do
    src="${spec%%=*}"
    dst="$(basename "$src")"
    [ "$spec" != "$src" ] && dst="${spec#*=}"
    cp "$root/$src" "$dir/$dst"
  done
  (cd "$dir" && find . -type f -printf '%P\n' | sort >"$work/$name.inputs")
  local status=0
  (cd "$dir" && env TZ=UTC LD_PRELOAD="$faketime_lib" FAKETIME="2000-01-01 00:00:00" \
    FAKETIME_DONT_FAKE_MONOTONIC=1 "$zt2k" "$code" </dev/null >"$out/console.txt" 2>&1) || status=$?
  echo "$status" >"$out/status"
  local f
  while IFS= read -r f; do
    if grep -qxF "$f" "$work/$name.inputs" && cmp -s "$dir/$f" "$(input_path "$inputs" "$f")"; then
      continue  # an input left as it was
    fi
    mkdir -p "$out/$(dirname "$f")"
    cp "$dir/$f" "$out/$f"
  done < <(cd "$dir" && find . -type f -printf '%P\n' | sort)
  while IFS= read -r f; do
    if grep -Iq . "$out/$f" 2>/dev/null || [ ! -s "$out/$f" ]; then mask "$out/$f"; fi
  done < <(cd "$out" && find . -type f -printf '%P\n' | sort)
}

# input_path <inputs> <name in the folder>: the source of that input.
input_path() {
  local spec src dst
  for spec in $1; do
    src="${spec%%=*}"
    dst="$(basename "$src")"
    [ "$spec" != "$src" ] && dst="${spec#*=}"
    if [ "$dst" = "$2" ]; then
      echo "$root/$src"
      return
    fi
  done
  echo /dev/null
}

failed=0
names=()
for j in "${jobs[@]}"; do
  IFS='|' read -r name code inputs <<<"$j"
  names+=("$name")
  run_job "$name" "$code" "$inputs"
  out="$work/$name.out.d"
  gold="$golden_root/$name"
  if ((update)); then
    rm -rf "$gold"
    mkdir -p "$gold"
    cp -r "$out/." "$gold/"
    echo "updated  $name ($(find "$gold" -type f | wc -l) files)"
    continue
  fi
  if [ ! -d "$gold" ]; then
    echo "FAIL     $name: no golden copies in ${gold#"$root"/} (run with --update)"
    failed=1
    continue
  fi
  job_failed=0
  while IFS= read -r f; do
    if [ ! -e "$out/$f" ]; then
      echo "FAIL     $name: $f was not written"
      job_failed=1
    elif ! cmp -s "$gold/$f" "$out/$f"; then
      echo "FAIL     $name: $f differs"
      diff -u --label "golden/$name/$f" --label "now/$name/$f" "$gold/$f" "$out/$f" | head -n 40 || true
      job_failed=1
    fi
  done < <(cd "$gold" && find . -type f -printf '%P\n' | sort)
  while IFS= read -r f; do
    if [ ! -e "$gold/$f" ]; then
      echo "FAIL     $name: $f is new (no golden copy)"
      job_failed=1
    fi
  done < <(cd "$out" && find . -type f -printf '%P\n' | sort)
  if ((job_failed)); then
    failed=1
  else
    echo "ok       $name ($(find "$out" -type f | wc -l) files, status $(cat "$out/status"))"
  fi
done

if ((update)); then
  # Golden folders of jobs no longer listed go.
  for gold in "$golden_root"/*/; do
    [ -d "$gold" ] || continue
    g="$(basename "$gold")"
    printf '%s\n' "${names[@]}" | grep -qxF "$g" || { rm -rf "$gold"; echo "removed  $g"; }
  done
  exit 0
fi
if ((failed)); then
  echo "check_outputs: outputs differ from scripts/refine/golden"
  exit 1
fi
echo "check_outputs: ${#names[@]} jobs, every output as its golden copy"
