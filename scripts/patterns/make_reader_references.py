#!/usr/bin/python3
"""Fixtures of the diffractometer-export readers and xylib's reading of them.

Run once from the project root: /usr/bin/python3 scripts/patterns/make_reader_references.py
It writes UXD, UDF, XRDML and CSV fixtures into library/patterns/tests/data/patterns/
and, beside each, NAME.xyconv.txt: the columns xyconv (libxy-bin) reads from it as
its own format (uxd, philips_udf, xrdml; text for CSV). For XRDML, whose scans
xylib gives as separate blocks, NAME.sum.txt holds the counts summed over the
blocks. The xyconv version is recorded in readers_versions.txt.
"""
import math
import os
import subprocess

OUT = os.path.join("library", "patterns", "tests", "data", "patterns")


def write(name, text):
    with open(os.path.join(OUT, name), "w", encoding="ascii", newline="\n") as f:
        f.write(text)


def xyconv(fmt, name):
    out = os.path.join(OUT, name + ".xyconv.txt")
    subprocess.run(["xyconv", "-s", "-t", fmt, os.path.join(OUT, name), out], check=True)
    return out


def counts(n, base=150.0, seed=0):
    out = []
    for i in range(n):
        t = i / n
        v = base + 30.0 * math.cos(5.0 * t + seed)
        for c, h, w in zip((0.25, 0.6), (2500.0, 1200.0), (0.01, 0.006)):
            v += h * math.exp(-0.5 * ((t - c) / w) ** 2)
        out.append(int(round(v)))
    return out


def uxd():
    y = counts(203)
    head = ["; Socabim scan export", "_FILEVERSION=1", "_WL1=1.540600", "_WL2=1.544390",
            "_WLRATIO=0.500000", "", "; (Data for Range number 1)", "_DRIVE='COUPLED'", "_STEPTIME=2.0",
            "_STEPSIZE=0.02", "_STEPMODE='C'", "_STEPCOUNT=203", "_START=10.000", "_2THETA=10.000", "_COUNTS"]
    body = [" ".join("%d" % v for v in y[i:i + 8]) for i in range(0, len(y), 8)]
    write("uxd_counts.uxd", "\n".join(head + body) + "\n")
    xyconv("uxd", "uxd_counts.uxd")
    y = counts(150, 80.0, 1.0)
    head = ["; Socabim scan in counts per second", "_WL1=1.540600", "_DRIVE='COUPLED'", "_STEPTIME=4.0",
            "_STEPSIZE=0.05", "_START=20.000", "_2THETACPS"]
    body = ["%.3f\t%.2f" % (20.0 + 0.05 * i, v / 4.0) for i, v in enumerate(y)]
    write("uxd_2theta_cps.uxd", "\n".join(head + body) + "\n")
    xyconv("uxd", "uxd_2theta_cps.uxd")


def udf():
    y = counts(150, 300.0, 2.0)
    head = ["SampleIdent,Export fixture ,/", "Title1,Philips UDF fixture ,/",
            "LabdaAlpha1,           1.54060 ,/", "LabdaAlpha2,           1.54439 ,/",
            "RatioAlpha21,0.50000 ,/", "DataAngleRange,   5.0000,  34.8000,/",
            "ScanStepSize,    0.200,/", "ScanType,CONTINUOUS,/", "RawScan"]
    body = []
    for i in range(0, len(y), 8):
        part = y[i:i + 8]
        last = i + 8 >= len(y)
        body.append(",".join("%8d" % v for v in part) + ("/" if last else ","))
    write("scan.udf", "\n".join(head + body) + "\n")
    xyconv("philips_udf", "scan.udf")


def xrdml():
    n = 400
    scans = [counts(n, 100.0, 0.0), counts(n, 90.0, 0.5)]
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<xrdMeasurements xmlns="http://www.xrdml.com/XRDMeasurement/1.0">',
             '  <xrdMeasurement measurementType="Scan" status="Completed">',
             '    <usedWavelength intended="K-Alpha 1">',
             '      <kAlpha1 unit="Angstrom">1.5405980</kAlpha1>',
             '      <kAlpha2 unit="Angstrom">1.5444260</kAlpha2>',
             '      <kBeta unit="Angstrom">1.3922500</kBeta>',
             '      <ratioKAlpha2KAlpha1>0.5000</ratioKAlpha2KAlpha1>',
             '    </usedWavelength>']
    for k, y in enumerate(scans):
        lines += ['    <scan appendNumber="%d" mode="Continuous" scanAxis="Gonio" status="Completed">' % k,
                  '      <dataPoints>',
                  '        <positions axis="2Theta" unit="deg">',
                  '          <startPosition>10.00</startPosition>',
                  '          <endPosition>89.80</endPosition>',
                  '        </positions>',
                  '        <positions axis="Omega" unit="deg">',
                  '          <startPosition>5.00</startPosition>',
                  '          <endPosition>44.90</endPosition>',
                  '        </positions>',
                  '        <commonCountingTime unit="seconds">1.00</commonCountingTime>',
                  '        <intensities unit="counts">' + " ".join("%d" % v for v in y) + '</intensities>',
                  '      </dataPoints>',
                  '    </scan>']
    lines += ['  </xrdMeasurement>', '</xrdMeasurements>']
    write("two_scans.xrdml", "\n".join(lines) + "\n")
    out = xyconv("xrdml", "two_scans.xrdml")
    # xyconv writes the blocks one after another: sum them point by point.
    rows = []
    with open(out) as f:
        for line in f:
            w = line.split()
            if not w or line.startswith("#"):
                continue
            rows.append((float(w[0]), float(w[1])))
    assert len(rows) == 2 * n, len(rows)
    with open(os.path.join(OUT, "two_scans.xrdml.sum.txt"), "w") as f:
        f.write("# x and the counts of both blocks of xyconv's reading, summed\n")
        for i in range(n):
            assert abs(rows[i][0] - rows[n + i][0]) < 1e-9
            f.write("%.9g %.9g\n" % (rows[i][0], rows[i][1] + rows[n + i][1]))


def csv():
    n = 120
    y = counts(n, 60.0, 1.5)
    head = ["[Measurement conditions]", "Title 1,CSV fixture", "K-Alpha1 wavelength,1.540598",
            "K-Alpha2 wavelength,1.544426", "Ratio K-Alpha2/K-Alpha1,0.5",
            "Data angle range,15.0000,38.8000", "Scan step size,0.02", "No. of points,%d" % n,
            "[Scan points]", "Angle,Intensity"]
    body = ["%.4f,%d" % (15.0 + 0.2 * i, v) for i, v in enumerate(y)]
    write("scan.csv", "\n".join(head + body) + "\n")
    xyconv("text", "scan.csv")


def main():
    os.makedirs(OUT, exist_ok=True)
    uxd()
    udf()
    xrdml()
    csv()
    version = subprocess.run(["xyconv", "-v"], capture_output=True, text=True).stdout.split()
    write("readers_versions.txt", "xyconv %s\n" % (version[-1] if version else "unknown"))


if __name__ == "__main__":
    main()
