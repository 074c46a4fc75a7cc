"""Plain reader of the column profile files the Quick View benchmark writes
(numbers only): the reference time for vellumar's folder scan.

Usage: vellumar_preferences_peer.py FOLDER OUT  (writes "milliseconds files points" to OUT)
"""
import os
import sys
import time


def read(path):
    with open(path) as f:
        f.readline()                       # title
        head = f.readline().split()
        npts = int(head[1])
        counts = f.readline().split()
        nref = int(counts[0])
        f.readline()                       # column heads
        x, y, yc, bk = [], [], [], []
        for _ in range(npts):
            w = f.readline().split("\t")
            x.append(float(w[0]))
            y.append(float(w[1]))
            yc.append(float(w[2]))
            bk.append(float(w[4]))
        pos = []
        for _ in range(nref):
            pos.append(float(f.readline().split("\t")[0]))
    return len(x)


def main():
    folder, out = sys.argv[1], sys.argv[2]
    names = sorted(n for n in os.listdir(folder) if n.endswith(".prf"))
    t = time.perf_counter()
    points = sum(read(os.path.join(folder, n)) for n in names)
    ms = (time.perf_counter() - t) * 1000.0
    with open(out, "w") as f:
        f.write("%f %d %d\n" % (ms, len(names), points))


if __name__ == "__main__":
    main()
