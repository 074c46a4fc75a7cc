#!/usr/bin/env python3
"""Runs the damaged-inputs tool's jobs on a file system that fills part way.

Each job runs whole twice in an ordinary folder (the second run finding
the first one's files); its outputs are what the first one wrote. Then
each case mounts a file system in memory (tmpfs, so the
tool runs as root), copies the job's inputs into it, fills it so that only
a given number of bytes stays free (from none to all but one byte of the
outputs), runs the job there and looks at what it left:
- no crash, signal, sanitizer report or time-out;
- every file in the folder is an input as it was, the whole run's output
  (numbers masked: dates, times and random draws), or, for a run that
  failed, a text file of its own closed whole (the listing of a job that
  stopped, which may tell why): never a file cut short by the disk, nor a
  temporary left behind;
- a run that ends with the whole run's status has written every output
  (a dialogue program may go on after saying that it could not write one).
Mode "rerun" puts the whole run's outputs beside the inputs first, as a
user's second run finds them: each file afterwards is the earlier run's,
the second whole run's (run again in the same folder) or, for a failing
run, a text file of its own closed whole.

Usage: scripts/full_disk.py <build-dir> [--job NAME]... [--jobs N] [--points N]
The build is best the sanitizer build (scripts/sanitize_build.sh), run with
UBSAN_OPTIONS=halt_on_error=1.
"""
import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import damaged_inputs as di  # noqa: E402

# Numbers and the blanks that align them: dates, times and a search's own
# random draws differ from run to run.
NUMBERS = re.compile(rb"[-+.\dEe\s]*\d[-+.\dEe\s]*")
TOLD = re.compile(r"could not|cannot|[Ee]rror")


def masked(b):
    return NUMBERS.sub(b"#", b)


def snapshot(folder):
    files = {}
    for top, _, names in os.walk(folder):
        for n in names:
            path = os.path.join(top, n)
            with open(path, "rb") as f:
                files[os.path.relpath(path, folder)] = f.read()
    return files


def whole_run(build, job, timeout):
    folder = tempfile.mkdtemp(prefix="full_disk_")
    try:
        di.prepare(job, folder)
        inputs = snapshot(folder)
        status, _ = di.run_job(build, job, folder, timeout)
        after = snapshot(folder)
        outputs = {k: v for k, v in after.items() if inputs.get(k) != v}
        di.run_job(build, job, folder, timeout)
        again = {k: v for k, v in snapshot(folder).items() if after.get(k) != v}
        return status, inputs, outputs, again
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def unmount(mount):
    for _ in range(20):
        if subprocess.run(["umount", mount], capture_output=True).returncode == 0:
            break
        time.sleep(0.5)
    else:
        subprocess.run(["umount", "-l", mount])
    shutil.rmtree(mount, ignore_errors=True)


def run_case(build, job, whole, mode, free, timeout):
    status0, inputs, outputs, again = whole
    mount = tempfile.mkdtemp(prefix="full_disk_mount_")
    subprocess.run(["mount", "-t", "tmpfs", "-o", "size=512m", "tmpfs", mount], check=True)
    try:
        folder = os.path.join(mount, "run")
        os.mkdir(folder)
        di.prepare(job, folder)
        if mode == "rerun":
            for k, v in outputs.items():
                os.makedirs(os.path.dirname(os.path.join(folder, k)), exist_ok=True)
                with open(os.path.join(folder, k), "wb") as f:
                    f.write(v)
        before = snapshot(folder)
        st = os.statvfs(mount)
        with open(os.path.join(mount, "filler"), "wb") as f:
            left = st.f_bavail * st.f_frsize - free
            while left > 0:
                n = min(left, 1 << 20)
                f.write(b"\0" * n)
                left -= n
        status, text = di.run_job(build, job, folder, timeout)
        after = snapshot(folder)
        problems, notes = [], []
        if status == "timeout" or status < 0 or status >= 128 or di.BAD_TEXT.search(text):
            problems.append("status %s" % status)
        expected = dict(outputs)
        if mode == "rerun":
            expected = {k: v for k, v in {**outputs, **again}.items()}
        for k, v in after.items():
            if k in before and v == before[k]:
                continue
            if k in expected and masked(v) in (masked(expected[k]), masked(again.get(k, expected[k]))):
                continue
            # A failing run's own text file closed whole (a disk cuts a file
            # at a block, seldom at the end of a line).
            if status != 0 and (k in expected or k.endswith((".out", ".log", ".fout", ".sum"))) \
                    and v.endswith(b"\n") and len(v) % 4096 != 0 and b"\0" not in v:
                notes.append("%s the failing run's own (%d bytes)" % (k, len(v)))
                continue
            problems.append("%s: %d bytes, %s" % (k, len(v), "not an output of the whole run" if k not in expected
                                                  else "not the whole run's (%d bytes)" % len(expected[k])))
        problems += ["%s gone" % k for k in before if k not in after]
        if mode == "fresh" and status == status0:
            missing = sorted(k for k in outputs if k not in after)
            if missing:
                problems.append("status %s as the whole run, but %s missing" % (status, ", ".join(missing)))
        if "stdin" in job and TOLD.search(text):
            notes += problems
            problems = []
        last = text.strip().split("\n")[-1].strip() if text.strip() else ""
        return "%s %s free %d status %s" % (job["name"], mode, free, status), problems, notes, last
    finally:
        unmount(mount)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("build")
    ap.add_argument("--job", action="append", help="only this job (repeatable)")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    ap.add_argument("--points", type=int, default=10, help="free sizes between none and all outputs (default 10)")
    ap.add_argument("--timeout", type=float, default=300.0)
    ap.add_argument("--verbose", action="store_true", help="a line for every case")
    a = ap.parse_args()
    if os.geteuid() != 0:
        sys.exit("full_disk: mounting a file system in memory needs root")
    build = os.path.abspath(a.build)
    jobs = [j for j in di.JOBS if not a.job or j["name"] in a.job]
    if not jobs:
        sys.exit("full_disk: no job named %s" % ", ".join(a.job))
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, a.jobs)) as pool:
        wholes = list(pool.map(lambda j: whole_run(build, j, a.timeout), jobs))
    cases = []
    for job, whole in zip(jobs, wholes):
        if whole[0] != 0:
            continue  # a job made to fail writes nothing to judge
        total = sum(len(v) for v in whole[2].values())
        frees = sorted({0, 1000, 5000, total - 1} | {total * k // a.points for k in range(1, a.points)})
        cases += [(job, whole, mode, f) for mode in ("fresh", "rerun") for f in frees if 0 <= f < total]
    bad = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, a.jobs)) as pool:
        for case, problems, notes, last in pool.map(lambda c: run_case(build, *c, a.timeout), cases):
            if problems:
                bad += 1
                print("FAILED %s: %s\n    last line: %s" % (case, "; ".join(problems), last))
            elif a.verbose:
                print("ok %s: %s%s" % (case, last, " (%s)" % ", ".join(notes) if notes else ""))
    print("full_disk: %d cases of %d jobs, %d failed" % (len(cases), len(jobs), bad))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
