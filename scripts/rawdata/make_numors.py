#!/usr/bin/python3
"""Writes the synthetic numors of the raw-data tests and the header values
the tests expect of them, into library/rawdata/tests/data/rawdata/.

The numors follow the block layout of the institute's raw-data files (marker
lines of ten equal capitals, a header line of ten 8-column integers, text
lines, then A-block data lines of 80 characters, F values 5 to a line in 16
columns, I values 10 to a line in 8 columns, J values 8 to a line in 10
columns) and each instrument's block counts. A ".Z" copy is written in the
compress(1) LZW format by the encoder below and checked by decoding it with
gzip (Debian gzip, which reads that format). Standard library only:
    /usr/bin/python3 scripts/rawdata/make_numors.py
"""
import os
import shutil
import subprocess
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
OUT = os.path.join(ROOT, "library", "rawdata", "tests", "data", "rawdata")


def header(*fields):
    f = list(fields) + [0] * (10 - len(fields))
    return "".join("%8d" % v for v in f)


def marker(kind):
    return kind * 80


def text_lines(lines):
    return [("%-80s" % s)[:80] for s in lines]


def r_block(numor, texts=("run",)):
    return [marker("R"), header(numor, len(texts), 7)] + text_lines(texts)


def a_block(data, texts=()):
    out = [marker("A"), header(len(data), len(texts))] + text_lines(texts)
    for i in range(0, len(data), 80):
        out.append(data[i:i + 80].ljust(80))
    return out


def s_block(texts=("scan",)):
    return [marker("S"), header(1, 2, 3, 4, len(texts), 6)] + text_lines(texts)


def f_block(values, texts=("real values",)):
    out = [marker("F"), header(len(values), len(texts))] + text_lines(texts)
    for i in range(0, len(values), 5):
        out.append("".join("%16.4f" % v for v in values[i:i + 5]))
    return out


def i_block(values, texts=("integer values",)):
    out = [marker("I"), header(len(values), len(texts))] + text_lines(texts)
    for i in range(0, len(values), 10):
        out.append("".join("%8d" % v for v in values[i:i + 10]))
    return out


def j_block(values, texts=("counts",)):
    out = [marker("J"), header(len(values), len(texts))] + text_lines(texts)
    for i in range(0, len(values), 8):
        out.append("".join("%10d" % v for v in values[i:i + 8]))
    return out


def values_at(n, assigned, fill=0.0):
    """n values, value k (1-based) from assigned where given."""
    v = [fill] * n
    for k, x in assigned.items():
        v[k - 1] = x
    return v


def write(name, lines):
    with open(os.path.join(OUT, name), "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


expected = []


def expect(name, field, value):
    expected.append((name, field, value))


def instrument_text(inst):
    # characters 1-4 instrument, 5-14 experiment, 15-32 date
    return (inst.ljust(4) + "exp-0042".ljust(10) + "27-Dec-26 10:00:00").ljust(80)


def kp1():
    steps = [(1000, 10, 20000), (2000, 20, 20100), (3000, 30, 20200)]
    n_data, n_angles = 24, 3
    ints = values_at(31, {4: 1, 5: n_angles, 7: len(steps), 24: n_data})
    reals = values_at(50, {18: 2.52, 46: 300.0, 47: 301.0, 48: 302.5, 49: 1.25, 50: 0.5})
    counts = []
    for j, (t, m, a) in enumerate(steps):
        rec = [j + 1, m, t, a, 0] + [100 * (j + 1) + k for k in range(1, n_data + 1)]
        assert len(rec) == n_data + n_angles + 2
        counts += rec
    lines = (r_block(123) + a_block(instrument_text("KP1")) + a_block("Synthetic KP1 scan of silicon".ljust(80))
             + s_block() + f_block(reals) + i_block(ints) + i_block(counts))
    write("kp1_000123", lines)
    for f, v in (("Numor", 123), ("Time", 6.0), ("Monitor", 20.0), ("N_Data", 24), ("N_Frames", 3),
                 ("N_Angles", 3), ("Wave", 2.52), ("Temp_Sample", 302.5), ("Instrm", "KP1"),
                 ("Title", "Synthetic KP1 scan of silicon"), ("Counts_2_3", 302.0), ("Angle_3", 20.2)):
        expect("kp1_000123", f, v)
    return lines


def kp2():
    # layout 1: F 2, I 2; numor below the step change
    ints = values_at(31, {4: 1, 5: 2, 9: 3, 24: 16, 25: 11, 31: 17})
    reals = values_at(50, {7: 10.0, 18: 1.594, 46: 4.0, 47: 4.5, 48: 5.0})
    frame = [60000.0, 1500.0, 12345.0, 10000.0, 20000.0, 0.0]
    counts = [k * 3 for k in range(1, 17)]
    write("kp2_102576", r_block(102576) + a_block(instrument_text("KP2")) + a_block("KP2 layout one".ljust(80))
          + s_block() + f_block(reals) + f_block(frame) + i_block(ints) + i_block(counts))
    for f, v in (("Numor", 102576), ("Scan_Step", 0.2), ("N_Data", 16), ("Time", 60.0), ("Monitor", 1500.0),
                 ("Scan_Start", 10.0), ("Wave", 1.594), ("Int_Params_7", 17)):
        expect("kp2_102576", f, v)
    # layout 2: F 1, I 2; 1603 values, N_Data 1600
    reals2 = values_at(50, {18: 1.2, 46: 10.0, 47: 11.0, 48: 12.0})
    cells = [250000, 30500, 4250] + [(k * 7) % 1000 for k in range(1, 1601)]
    write("kp2_102577", r_block(102577) + a_block(instrument_text("KP2")) + a_block("KP2 layout two".ljust(80))
          + s_block() + f_block(reals2) + i_block(values_at(10, {8: 5})) + i_block(cells))
    for f, v in (("Numor", 102577), ("Scan_Step", 0.1), ("N_Data", 1600), ("Monitor", 250000.0), ("Time", 30.5),
                 ("Scan_Start", 4.25), ("Int_Params_1", 5), ("Counts_1600", float((1600 * 7) % 1000))):
        expect("kp2_102577", f, v)
    # layout 3: F 2, I 1
    reals3 = values_at(20, {1: 5000.0, 2: 120.0, 3: 8.5, 15: 1.5, 16: 1.6, 17: 1.7, 18: 2.4})
    write("kp2_090001", r_block(90001) + a_block(instrument_text("KP2")) + a_block("KP2 layout three".ljust(80))
          + s_block() + f_block(reals3) + f_block([1.5 * k for k in range(1, 11)]) + i_block(values_at(10, {8: 9})))
    for f, v in (("Numor", 90001), ("Scan_Step", 0.2), ("N_Data", 10), ("Monitor", 5000.0), ("Time", 120.0),
                 ("Wave", 2.4), ("Counts_10", 15.0)):
        expect("kp2_090001", f, v)


def kp3():
    n_angles, n_data = 2, 8
    ints = values_at(31, {4: 2, 5: n_angles, 7: 2, 9: 1, 24: n_data})
    reals = values_at(50, {18: 0.84, 36: 10.0, 37: 0.05, 38: 3.0, 46: 2.0})
    title = "KP3 frames of a test crystal".ljust(72) + "omega".ljust(8)
    lines = r_block(4711) + a_block(instrument_text("KP3")) + a_block(title) + s_block() + f_block(reals) + i_block(ints)
    for t, m, a in ((60000.0, 1000.0, 15000.0), (30000.0, 3000.0, 15050.0)):
        lines += f_block([t, m, 777.0, a, 45000.0])
        lines += i_block([int(m // 100) + k for k in range(n_data)])
    write("kp3_004711", lines)
    for f, v in (("Numor", 4711), ("Time", 90.0), ("Monitor", 2000.0), ("N_Frames", 2), ("Scan_Type", "omega"),
                 ("Scan_Step", 0.05), ("Angle_2", 15.05), ("Counts_8_2", 37.0)):
        expect("kp3_004711", f, v)


def kp4():
    f1 = values_at(40, {1: 90000.0, 2: 600.0, 5: 1.911, 11: 7.0, 12: 5.5, 31: 31.0, 36: 36.0, 37: 37.0})
    f2 = [295.0, 296.0, 297.0]
    lines = (r_block(55001) + a_block(instrument_text("kp4")) + a_block("Title: Sample X Subtitle: run 2".ljust(80))
             + s_block() + f_block(f1) + f_block(f2))
    for b in range(1, 10):
        lines += i_block([1000 * b + k for k in range(1, 65)])
    write("kp4_055001", lines)
    for f, v in (("Numor", 55001), ("Instrm", "KP4"), ("Title", " Sample X"), ("Scan_Type", "2Theta"),
                 ("Monitor", 90000.0), ("Time", 600.0), ("Wave", 1.911), ("Scan_Start", 5.5),
                 ("Temp_Sample", 295.0), ("Temp_Setpoint", 297.0), ("Counts_64_9", 9064.0), ("Frame_9_1", 36.0)):
        expect("kp4_055001", f, v)


def kp5_sample_text():
    entries = ["Title :Calibration", "Local Contact:JD", "SAMPLE             :Silicon",
               "Experimentalist:A. Smith", "Proposal Number:5-21-1000", "Environment:cryostat",
               "Container:vanadium 8 mm", "Wavelength:1.5940"]
    k = 1
    while len("\t".join(entries)) < 230:
        entries.append("Note%d:ok" % k)
        k += 1
    # a last entry that ends the text at exactly 250 characters
    rest = 250 - len("\t".join(entries)) - 1 - len("End:")
    entries.append("End:" + "x" * rest)
    text = "\t".join(entries)
    assert len(text) == 250 and text.index("Experimentalist") + len("Experimentalist") <= 80
    return text, len(entries)


def kp5(numor, cells, name, sample_text):
    f1 = values_at(10, {4: 2.41})
    f2 = [float(k) for k in range(1, 8)]
    f5 = values_at(60, {51: 1.0e6, 52: 300.0})
    f6 = values_at(10, {2: 1.5, 3: 1.6, 4: 1.7, 5: 4.0})
    labels2 = ["mono angles", "%-16s%-16s%-16s%-16s%-16s" % ("m1", "m2", "m3", "m4", "m5"),
               "%-16s%-16s%-16s%-16s%-16s" % ("m6", "m7", "m8", "m9", "m10")]
    j = [(k * 13) % 5000 for k in range(1, cells + 1)]
    lines = (r_block(numor) + a_block(instrument_text("KP5")) + a_block(sample_text) + s_block() + f_block(f1)
             + f_block(f2, labels2) + f_block([0.5] * 3) + f_block([0.25] * 4) + f_block(f5) + f_block(f6)
             + j_block(j))
    write(name, lines)
    return lines


def lzw_compress(data, maxbits=16):
    """compress(1) format: 9-bit codes growing to maxbits, block mode, each
    width change padded to a whole group of eight codes."""
    out = bytearray([0x1F, 0x9D, 0x80 | maxbits])
    acc = 0
    nacc = 0
    n_bits = 9
    maxcode = (1 << n_bits) - 1
    maxmaxcode = 1 << maxbits
    free_ent = 257
    count = 0
    table = {bytes([i]): i for i in range(256)}

    def put(code, width):
        nonlocal acc, nacc
        acc |= code << nacc
        nacc += width
        while nacc >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nacc -= 8

    def emit(code):
        nonlocal n_bits, maxcode, count
        put(code, n_bits)
        count += 1
        if free_ent > maxcode:
            while count % 8:
                put(0, n_bits)
                count += 1
            count = 0
            n_bits += 1
            maxcode = maxmaxcode if n_bits == maxbits else (1 << n_bits) - 1

    w = b""
    for b in data:
        wc = w + bytes([b])
        if wc in table:
            w = wc
            continue
        emit(table[w])
        if free_ent < maxmaxcode:
            table[wc] = free_ent
            free_ent += 1
        w = bytes([b])
    if w:
        emit(table[w])
    if nacc:
        out.append(acc & 0xFF)
    return bytes(out)


def write_compressed(src, dst):
    with open(src, "rb") as f:
        data = f.read()
    packed = lzw_compress(data)
    with open(dst, "wb") as f:
        f.write(packed)
    check = subprocess.run(["gzip", "-dc"], input=packed, stdout=subprocess.PIPE, check=True).stdout
    assert check == data, "LZW copy does not decode to the numor"


def main():
    os.makedirs(OUT, exist_ok=True)
    kp1_lines = kp1()
    kp2()
    kp3()
    kp4()
    sample, entries = kp5_sample_text()
    kp5(12345, 1600, "kp5_012345", sample)
    expect("kp5_012345", "Numor", 12345)
    expect("kp5_012345", "N_Data", 1600)
    expect("kp5_012345", "Scan_Step", 0.1)
    expect("kp5_012345", "Wave", 2.41)
    expect("kp5_012345", "Monitor", 1.0e6)
    expect("kp5_012345", "Time", 300.0)
    expect("kp5_012345", "Temp_Sample", 1.7)
    expect("kp5_012345", "Scan_Start", 4.0)
    expect("kp5_012345", "Title", "Silicon--Calibration")
    expect("kp5_012345", "Sample_Info_Count", entries)
    expect("kp5_012345", "Counts_1600", float((1600 * 13) % 5000))
    # five F blocks: not a KP5 layout
    lines = kp5(12346, 16, "kp5_bad_layout", "short sample name")
    cut = [i for i, l in enumerate(lines) if l.startswith("F" * 10)][5]
    end = [i for i, l in enumerate(lines) if l.startswith("J" * 10)][0]
    write("kp5_bad_layout", lines[:cut] + lines[end:])
    # a second A block of 60 characters
    kp5(12347, 16, "kp5_short_sample", "Vanadium can, 6 mm, empty".ljust(60))
    # the KP1 numor cut in the middle of its counts block
    write("kp1_truncated", kp1_lines[:-2])
    # a file claiming 10^9 points
    claim = list(kp1_lines)
    i1 = [i for i, l in enumerate(claim) if l.startswith("I" * 10)][0]
    ints = [int(claim[i1 + 3][k:k + 8]) for k in range(0, 80, 8)]
    ints[6] = 99999999  # frames: 24 x 99999999 counts, above 10^9
    claim[i1 + 3] = "".join("%8d" % v for v in ints)
    write("kp1_huge_claim", claim)

    # The store: two cycles (247 with a compressed KP5 numor, 237 with a KP1
    # numor), the fixed "data" directory and a KX2 numor of cycle 235.
    store = os.path.join(OUT, "store")
    if os.path.isdir(store):
        shutil.rmtree(store)
    for d in ("247/kp5/kp5_1", "237/kp1", "235/kx2/kx2_0", "data/kp1", "data-1"):
        os.makedirs(os.path.join(store, d), exist_ok=True)
    write_compressed(os.path.join(OUT, "kp5_012345"), os.path.join(store, "247/kp5/kp5_1/012345.Z"))
    shutil.copyfile(os.path.join(OUT, "kp1_000123"), os.path.join(store, "237/kp1/000123"))
    shutil.copyfile(os.path.join(OUT, "kp1_000123"), os.path.join(store, "data/kp1/000777"))
    shutil.copyfile(os.path.join(OUT, "kp1_000123"), os.path.join(store, "235/kx2/kx2_0/004521"))
    with open(os.path.join(store, "data-1", "README"), "w") as f:
        f.write("fixed directory of the synthetic store\n")

    with open(os.path.join(OUT, "expected_headers.tsv"), "w", newline="\n") as f:
        f.write("# Header values written into the synthetic numors by scripts/rawdata/make_numors.py\n")
        f.write("# (Python %s, standard library only).\n" % sys.version.split()[0])
        f.write("file\tfield\tvalue\n")
        for name, field, value in expected:
            f.write("%s\t%s\t%s\n" % (name, field, value))


if __name__ == "__main__":
    main()
