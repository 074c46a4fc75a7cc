#!/usr/bin/python3
"""Writes the synthetic numors of the raw-data tests and the header values
the tests expect of them, into library/rawdata/tests/data/rawdata/.

The numors follow the block layout of the institute's raw-data files (marker
lines of ten equal capitals, a header line of ten 8-column integers, text
lines, then A-block data lines of 80 characters, F values 5 to a line in 16
columns, I values 10 to a line in 8 columns, J values 8 to a line in 10
columns) and each instrument's block counts. A ".Z" copy is written in the
compress(1) LZW format by the encoder below and checked by decoding it with
gzip (Debian gzip, which reads that format).

The single-crystal numors (KX2 with 7-, 5- and 4-value frames, KX3, KA2, KX5
read frame by frame, and faulty ones) come with their values in
sx_expected_values.tsv, the images of one KX5 frame on the test detector
(numpy reshapes and flips, python3-numpy) in sx_frame_images.tsv, and golden
printouts sx_print_*.txt whose number fields are checked once more by a small
program built with gfortran (Debian gfortran):
    /usr/bin/python3 scripts/rawdata/make_numors.py
"""
import math
import os
import shutil
import struct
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


def f_block(values, texts=("real values",), fmt="%16.4f"):
    out = [marker("F"), header(len(values), len(texts))] + text_lines(texts)
    for i in range(0, len(values), 5):
        out.append("".join(fmt % v for v in values[i:i + 5]))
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


# ---- Single-crystal numors (KX2, KX3, KA2 whole files; KX5 frame by frame),
# the frame images they give on the test detector (numpy reshapes and flips)
# and the golden printouts (number fields checked with gfortran).

def f32(x):
    """x rounded to a 32-bit real, as the readers store it."""
    return struct.unpack("f", struct.pack("f", x))[0]


def milli32(x):
    """A value of thousandths times the 32-bit factor 0.001, in 32-bit arithmetic."""
    return f32(f32(x) * f32(0.001))


SX_PIXELS_H, SX_PIXELS_V = 4, 3  # the test detector (sx_detector.ins)
SX_ALPHAS = [[1.0, 0.5, 2.0, 0.8], [1.25, 1.0, 0.4, 2.5], [0.625, 1.6, 1.0, 0.2]]  # row j: alphas of h = 1..4


def sx_ints(n_angles, n_frames, n_data, area=2, principal=3, calc=1):
    return values_at(31, {2: area, 4: principal, 5: n_angles, 7: n_frames, 9: calc, 24: n_data,
                          25: 101, 26: 102, 27: 103, 28: 104, 29: 105, 30: 106, 31: 107})


def sx_reals(seed):
    ub = [0.0123457, -0.0456789, 0.0012345, 0.0234567, 0.0087654, -0.0345678, 0.0011111, 0.0222222, 0.0333333]
    assigned = {1: 1.0, 2: -2.0, 3: 0.5, 4: 12.5 + seed, 5: -45.25, 6: 30.125, 7: 60.5, 8: 0.75, 18: 1.1745 + seed / 10,
                22: 3.0, 23: -1.0, 24: 2.5, 25: 0.05, 26: -0.1, 27: 0.025, 30: 77.5, 36: 10.5, 37: 0.075,
                38: 6.0, 39: 50000.0, 43: 1.5, 46: 2.0, 47: 2.125, 48: 2.3125, 49: -0.625, 50: 1.75}
    for k, v in enumerate(ub):
        assigned[9 + k] = v
    return values_at(50, assigned)


def sx_title(title, scan):
    return title.ljust(72) + scan.ljust(8)


def sx_frame(numor, f, n_values, n_data):
    """F values of frame f (time and angles in thousandths) and its pixel counts."""
    fv = [1000.0 * (f + 1), 5000.0 + 10 * f, 200.0 + f] + [12345.0 + 1000 * a + 25 * f for a in range(n_values - 3)]
    counts = [(numor % 97) * 10 + 100 * f + (k * k) % 37 for k in range(1, n_data + 1)]
    return fv, counts


sx_expected = []


def sx_value(name, field, value):
    sx_expected.append((name, field, value))


def sx_expect(name, numor, inst, title, scan, n_angles, n_frames, n_data, reals, frames, scan_after):
    expect = sx_value
    expect(name, "Numor", numor)
    expect(name, "Instrm", inst)
    expect(name, "Header", "exp-0042     27-Dec-26 10:00:00")
    expect(name, "Title", title[:32].rstrip())
    expect(name, "Scan_Type", scan_after)
    # a header-only read sees the file's scan type (a blank one made "q-scan" but by KX5)
    expect(name, "Scan_Type_Header", scan if scan.strip() or inst == "KX5" else "q-scan")
    expect(name, "N_Angles", n_angles)
    expect(name, "N_Frames", n_frames)
    expect(name, "N_Data", n_data)
    expect(name, "Wave", repr(f32(reals[17])))
    expect(name, "UB_2_3", repr(f32(reals[3 * 2 + 3 + 5 - 1])))
    expect(name, "Angles_1", repr(f32(reals[3])))
    expect(name, "Scan_Step", repr(f32(reals[36])))
    expect(name, "Temp_Sample", repr(f32(reals[47])))
    expect(name, "Coupling_Factor", repr(f32(reals[42])))
    expect(name, "Extra_Real", repr(f32(reals[29])))
    expect(name, "HKL_Max_3", repr(f32(reals[23])))
    expect(name, "Int_Params_7", 107)
    for f, (fv, counts) in enumerate(frames, start=1):
        for r, v in enumerate(fv, start=1):
            expect(name, "Frame_%d_%d" % (r, f), repr(f32(v) if r in (2, 3) else milli32(v)))
        for k, c in enumerate(counts, start=1):
            expect(name, "Counts_%d_%d" % (k, f), c)


def sx_whole(name, numor, inst, n_angles, n_values, scan, n_frames=3, area=2, extra=None):
    n_data = SX_PIXELS_H * SX_PIXELS_V
    reals = sx_reals(numor % 10)
    title = "%s frames of %d values" % (inst, n_values)
    lines = (r_block(numor) + a_block(instrument_text(inst)) + a_block(sx_title(title, scan))
             + i_block(sx_ints(n_angles, n_frames, n_data, area)) + f_block(reals, fmt="%16.7f"))
    frames = [sx_frame(numor, f, n_values, n_data) for f in range(1, n_frames + 1)]
    for fv, counts in frames:
        lines += f_block(fv) + i_block(counts)
    write(name, lines)
    return reals, frames, title, n_data


def sx_kx5_lines(numor, n_frames, n_data, n_angles, counts_of, scan=""):
    reals = sx_reals(numor % 10)
    lines = (r_block(numor) + a_block(instrument_text("KX5")) + a_block(sx_title("KX5 frames", scan))
             + i_block(sx_ints(n_angles, n_frames, n_data)) + f_block(reals, fmt="%16.7f"))
    frames = []
    for f in range(1, n_frames + 1):
        fv = [1000.0 * f, 7000.0 + f, 300.0 + f] + [20000.0 + 500 * a + 10 * f for a in range(n_angles)]
        counts = counts_of(f)
        frames.append((fv, counts))
        lines += s_block(("frame %d" % f,)) + f_block(fv) + i_block(counts)
    return lines, reals, frames


def kx5_counts_a(f):
    return [1000 * f + k * k for k in range(1, SX_PIXELS_H * SX_PIXELS_V + 1)]


def kx5_counts_b(f):
    return [5000 + 100 * f + k for k in range(1, SX_PIXELS_H * SX_PIXELS_V + 1)]


def sx_numors():
    out = {}
    # KX2: seven values a frame (a q-scan whatever the file says), five values
    # (the file's scan type stays) and four values with a single angle.
    out["kx2_005001"] = sx_whole("kx2_005001", 5001, "KX2", 4, 7, "omega")
    out["kx2_005002"] = sx_whole("kx2_005002", 5002, "KX2", 2, 5, "omega")
    out["kx2_005003"] = sx_whole("kx2_005003", 5003, "KX2", 1, 4, "omega", n_frames=2)
    out["kx3_006001"] = sx_whole("kx3_006001", 6001, "KX3", 2, 5, "phi", n_frames=2)
    out["ka2_007001"] = sx_whole("ka2_007001", 7001, "KA2", 3, 6, "", n_frames=2)
    for name, numor, inst, n_angles, scan, after in (
            ("kx2_005001", 5001, "KX2", 4, "omega", "q-scan"), ("kx2_005002", 5002, "KX2", 2, "omega", "omega"),
            ("kx2_005003", 5003, "KX2", 1, "omega", "omega"), ("kx3_006001", 6001, "KX3", 2, "phi", "phi"),
            ("ka2_007001", 7001, "KA2", 3, "", "q-scan")):
        reals, frames, title, n_data = out[name]
        sx_expect(name, numor, inst, title, scan, n_angles, len(frames), n_data, reals, frames, after)
    # Faults: a point-detector KX3 numor, a KA2 frame with an angle too many,
    # a KX2 header claiming 10^11 pixels, a KX2 frame short of pixels.
    sx_whole("kx3_006002", 6002, "KX3", 2, 5, "phi", n_frames=1, area=1)
    lines = sx_whole("ka2_007002", 7002, "KA2", 3, 6, "", n_frames=1)
    reals = sx_reals(2)
    ka2 = (r_block(7002) + a_block(instrument_text("KA2")) + a_block(sx_title("extra angle", ""))
           + i_block(sx_ints(3, 1, 12)) + f_block(reals, fmt="%16.7f") + f_block([1.0] * 7) + i_block([1] * 12))
    write("ka2_007002", ka2)
    huge = (r_block(5004) + a_block(instrument_text("KX2")) + a_block(sx_title("huge claim", "omega"))
            + i_block(sx_ints(2, 99999999, 1000)) + f_block(reals, fmt="%16.7f") + f_block([1.0] * 5)
            + i_block([1] * 12))
    write("kx2_005004", huge)
    short = (r_block(5005) + a_block(instrument_text("KX2")) + a_block(sx_title("short frame", "omega"))
             + i_block(sx_ints(2, 2, 12)) + f_block(reals, fmt="%16.7f") + f_block([1.0] * 5) + i_block([1] * 12)
             + f_block([2.0] * 5) + i_block([2] * 11))
    write("kx2_005005", short)

    # KX5: two numors for the open-stream registry, and one that ends inside
    # its third frame although its header claims four.
    lines, reals, frames = sx_kx5_lines(8001, 4, SX_PIXELS_H * SX_PIXELS_V, 2, kx5_counts_a)
    write("kx5_008001", lines)
    sx_expect("kx5_008001", 8001, "KX5", "KX5 frames", "", 2, 4, 12, reals, frames, "")
    out["kx5_008001"] = (reals, frames, "KX5 frames", 12)
    lines, reals, frames = sx_kx5_lines(8002, 3, SX_PIXELS_H * SX_PIXELS_V, 2, kx5_counts_b)
    write("kx5_008002", lines)
    sx_expect("kx5_008002", 8002, "KX5", "KX5 frames", "", 2, 3, 12, reals, frames, "")
    lines, reals, frames = sx_kx5_lines(8003, 4, SX_PIXELS_H * SX_PIXELS_V, 2, kx5_counts_a)
    per_frame = (len(lines) - lines.index("S" * 80)) // 4
    write("kx5_008003", lines[:lines.index("S" * 80) + 2 * per_frame + per_frame // 2])
    return out


def sx_images(frame_counts):
    """Expected images of one frame in the four orientations, with and
    without the efficiencies: numpy's reshape and flips of the same counts."""
    import numpy as np
    c = np.array(frame_counts, dtype=np.float32)
    nh, nv = SX_PIXELS_H, SX_PIXELS_V
    mode1 = c.reshape(nv, nh).T            # image[h, v]: horizontal pixel fastest
    mode3 = c.reshape(nh, nv)[::-1, :]     # vertical fastest, horizontal reversed
    mode4 = mode1[::-1, ::-1]              # mode 1 turned by 180 degrees
    alphas = np.array(SX_ALPHAS, dtype=np.float32).T  # [h, v]
    rows = []
    for mode, img in ((1, mode1), (2, mode1), (3, mode3), (4, mode4)):
        for eff, m in ((0, img), (1, (img / alphas).astype(np.float32))):
            for h in range(nh):
                for v in range(nv):
                    rows.append("%d\t%d\t%d\t%d\t%r" % (mode, eff, h + 1, v + 1, float(m[h, v])))
    with open(os.path.join(OUT, "sx_frame_images.tsv"), "w", newline="\n") as f:
        f.write("# Frame 3 of kx5_008001 laid out on the 4 x 3 detector of sx_detector.ins:\n")
        f.write("# numpy %s reshape/flip, and divided by the efficiencies (eff 1).\n" % np.__version__)
        f.write("mode\teff\th\tv\tvalue\n")
        f.write("\n".join(rows) + "\n")


def sx_instrument():
    lines = ["info   Test detector of the single-crystal numor tests", "NAME   SxTest", "GEOM   2  Eulerian cradle",
             "DIST_UNITS  mm", "ANGL_UNITS  deg", "DET_TYPE Flat_rect ipsd 3", "DIST_DET  500.0",
             "DIM_XY  80.0 60.0 %d %d" % (SX_PIXELS_H, SX_PIXELS_V), "WAVE 1.2", "DET_ALPHAS"]
    lines += [" " + " ".join("%g" % a for a in row) for row in SX_ALPHAS]
    write("sx_detector.ins", lines)


# Fortran edit descriptors, written here and checked field by field against
# gfortran (a value too wide for its field gives asterisks).

def fort_i(v, w, m=None):
    s = ("%0*d" % (m, abs(v)) if m else "%d" % abs(v))
    s = ("-" if v < 0 else "") + s
    return s.rjust(w) if len(s) <= w else "*" * w


def fort_f(v, w, d):
    s = "%.*f" % (d, v) + ("." if d == 0 else "")
    if len(s) > w and s.startswith("0."):
        s = s[1:]
    if len(s) > w and s.startswith("-0."):
        s = "-" + s[2:]
    return s.rjust(w) if len(s) <= w else "*" * w


def fort_g(v, w, d):
    a = abs(v)
    if a == 0.0:
        return ("0." + "0" * (d - 1)).rjust(w - 4) + "    "
    # the exponent after rounding to d significant digits
    e = int(("%.*e" % (d - 1, a)).split("e")[1])
    k = e + 1
    if 0.1 - 0.5 * 10 ** (-d - 1) <= a < 10 ** d - 0.5:
        if 0 <= k <= d:
            return fort_f(v, w - 4, d - k) + "    "
    m, ex = ("%.*e" % (d - 1, a)).split("e")
    digits = m.replace(".", "")
    ex = int(ex) + 1
    s = ("-" if v < 0 else "") + "0." + digits + "E" + ("+" if ex >= 0 else "-") + "%02d" % abs(ex)
    return s.rjust(w) if len(s) <= w else "*" * w


FORTRAN_CHECKS = []  # (descriptor, value, our text)


def fi(v, w, m=None):
    s = fort_i(v, w, m)
    FORTRAN_CHECKS.append(("I%d.%d" % (w, m) if m else "I%d" % w, "i", v, s))
    return s


def ff(v, w, d):
    v = f32(v)
    s = fort_f(v, w, d)
    FORTRAN_CHECKS.append(("F%d.%d" % (w, d), "r", v, s))
    return s


def fg(v, w, d):
    v = f32(v)
    s = fort_g(v, w, d)
    FORTRAN_CHECKS.append(("G%d.%d" % (w, d), "r", v, s))
    return s


def check_with_gfortran():
    """Formats every number field once more with gfortran and compares."""
    if shutil.which("gfortran") is None:
        sys.exit("gfortran is needed to check the golden printouts")
    work = os.path.join("/tmp", "make_numors_fortran_%d" % os.getpid())
    os.makedirs(work, exist_ok=True)
    src = os.path.join(work, "fields.f90")
    with open(src, "w") as f:
        f.write("program fields\n  implicit none\n  integer :: i, n\n  real(4) :: r\n  integer(8) :: k\n")
        f.write("  character(len=8) :: fmt\n  character(len=1) :: kind\n")
        f.write("  read(*,*) n\n  do i = 1, n\n    read(*,*) kind, fmt\n")
        f.write("    if (kind == 'i') then\n      read(*,*) k\n      write(*,'(' // trim(fmt) // ')') int(k, 4)\n")
        f.write("    else\n      read(*,*) r\n      write(*,'(' // trim(fmt) // ')') r\n    end if\n  end do\nend program\n")
    exe = os.path.join(work, "fields")
    subprocess.run(["gfortran", "-o", exe, src], check=True)
    text = ["%d" % len(FORTRAN_CHECKS)]
    for desc, kind, v, _ in FORTRAN_CHECKS:
        text.append("%s %s" % (kind, desc))
        text.append("%d" % v if kind == "i" else "%.9e" % v)
    out = subprocess.run([exe], input="\n".join(text) + "\n", stdout=subprocess.PIPE, text=True, check=True).stdout
    got = out.split("\n")
    for (desc, kind, v, ours), theirs in zip(FORTRAN_CHECKS, got):
        assert ours == theirs, "%s of %r: %r here, %r by gfortran" % (desc, v, ours, theirs)
    shutil.rmtree(work)
    return subprocess.run(["gfortran", "--version"], stdout=subprocess.PIPE, text=True).stdout.split("\n")[0]


RULE = " " + "-" * 75


def head(rec, title, trimmed):
    def t(x, n):
        return x.rstrip() if trimmed else x.ljust(n)[:n]
    return [RULE, title + fi(rec["Numor"], 6) + " of instrument " + rec["Instrm"].rstrip(), RULE, " ",
            "         HEADER: " + t(rec["Header"], 32), "          TITLE: " + t(rec["Title"], 32),
            "      INTRUMENT: " + t(rec["Instrm"], 12), "      SCAN_TYPE: " + t(rec["Scan_Type"], 8)]


def temps(rec):
    return ["    Temp-SETPNT: " + ff(rec["Temp_Setpoint"], 14, 3) + " Kelvin",
            "    Temp-REGUL.: " + ff(rec["Temp_Regul"], 14, 3) + " Kelvin",
            "    Temp-SAMPLE: " + ff(rec["Temp_Sample"], 14, 3) + " Kelvin"]


def nint(x):
    return int(math.floor(abs(x) + 0.5)) * (1 if x >= 0 else -1)


# The powder record of the printout tests (the test builds the same record).
POWDER_PRINT = {"Numor": 1234567, "Instrm": "KP2", "Header": "exp-0042   27-Dec-26", "Title": "Powder print test",
                "Scan_Type": "2theta", "Angles": [1.5, -2.25, 30.125, 60.0, 0.0], "Scan_Start": 10.0,
                "Scan_Step": 0.05, "Scan_Width": 3.0, "Monitor": 123456.789, "Time": 60.5, "Temp_Setpoint": 1.5,
                "Temp_Regul": 2.25, "Temp_Sample": 300.0, "Voltmeter": -0.125, "Mag_Field": 1.0e12,
                "N_Data": 25, "N_Frames": 2, "N_Angles": 3, "Calc_Angle_Type": 1, "Principal_Angle": 2}


def powder_counts(k, f):
    """Count of cell k, frame f (0-based): halves, negatives among them."""
    return (k + 1) * (f + 1) * 1.5 - (20.5 if k == 3 else 0.0)


def powder_printouts():
    rec = POWDER_PRINT
    hdr = head(rec, " ---  Header Information about the NUMOR: ", True)
    hdr += ["     SCAN_START: " + ff(rec["Scan_Start"], 14, 3), "     SCAN_STEP : " + ff(rec["Scan_Step"], 14, 3),
            "      MONITOR: " + ff(rec["Monitor"], 14, 3), "    TIME(seg): " + ff(rec["Time"], 14, 3)]
    hdr += temps(rec) + [" Magnetic Field: " + ff(rec["Mag_Field"], 14, 3), " "]
    info = head(rec, " ---  Information about the NUMOR: ", False)
    for label, v in zip(("      ANGLE_PHI: ", "      ANGLE_CHI: ", "    ANGLE_OMEGA: ", "    ANGLE_GAMMA: ",
                         "      ANGLE_PSI: "), rec["Angles"]):
        info.append(label + ff(v, 14, 3))
    info += ["     SCAN_START: " + ff(rec["Scan_Start"], 14, 3), "     SCAN_STEP : " + ff(rec["Scan_Step"], 14, 3),
             "     SCAN_WIDTH: " + ff(rec["Scan_Width"], 14, 3), "      MONITOR: " + ff(rec["Monitor"], 14, 3),
             "    TIME(min): " + ff(rec["Time"], 14, 3)]
    info += temps(rec) + ["      VOLTMETER: " + ff(rec["Voltmeter"], 14, 3),
                          " Magnetic Field: " + ff(rec["Mag_Field"], 14, 3), " "]
    info += counts_summary(rec) + [" ", "  Profile with all counts in detector: "]
    for f in range(rec["N_Frames"]):
        c = [nint(f32(powder_counts(k, f))) for k in range(rec["N_Data"])]
        for i in range(0, len(c), 10):
            info.append("".join(fi(x, 8) for x in c[i:i + 10]))
    return hdr, info


def counts_summary(rec):
    return ["  Calc. angl. type: " + fi(rec["Calc_Angle_Type"], 6), "  Principal  angle: " + fi(rec["Principal_Angle"], 6),
            "  Number of frames: " + fi(rec["N_Frames"], 6), "  Number of angles: " + fi(rec["N_Angles"], 6),
            "  Number of pixels: " + fi(rec["N_Data"], 6)]


def sxtal_record(name, numor, inst, n_angles, scan_after, data):
    reals, frames, title, n_data = data
    r = [f32(x) for x in reals]
    return {"Numor": numor, "Instrm": inst, "Header": "exp-0042     27-Dec-26 10:00:00", "Title": title[:32],
            "Scan_Type": scan_after, "HKL_Min": r[0:3], "Angles": r[3:8], "UB": [r[8:11], r[11:14], r[14:17]],
            "HKL_Max": r[21:24], "Delta_HKL": r[24:27], "Scan_Start": r[35], "Scan_Step": r[36], "Scan_Width": r[37],
            "Preset": r[38], "Coupling_Factor": r[42], "Temp_Setpoint": r[45], "Temp_Regul": r[46],
            "Temp_Sample": r[47], "Voltmeter": r[48], "Mag_Field": r[49], "N_Data": n_data, "N_Frames": len(frames),
            "N_Angles": n_angles, "Calc_Angle_Type": 1, "Principal_Angle": 3, "frames": frames}


def sxtal_scan(rec):
    unit = " r.l.u." if rec["Scan_Type"].rstrip() == "phi" else " deg "
    return ["     SCAN_START: " + ff(rec["Scan_Start"], 14, 3) + unit,
            "     SCAN_STEP : " + ff(rec["Scan_Step"], 14, 3) + unit,
            "     SCAN_WIDTH: " + ff(rec["Scan_Width"], 14, 3) + unit]


def orientation(rec):
    out = [" ", "       ORIENTATION MATRIX  UB", " --------------------------------------", " "]
    out += ["  " + "".join(ff(x, 12, 7) for x in row) for row in rec["UB"]]
    return out + [" "]


def f8x3(v):
    return "".join(ff(x, 8, 3) for x in v)


def sxtal_printouts(rec):
    hdr = head(rec, " ---  Information about the NUMOR: ", True)
    hdr += ["      HKL(Min.): " + f8x3(rec["HKL_Min"]), "      HKL(Max.): " + f8x3(rec["HKL_Max"])]
    hdr += sxtal_scan(rec) + temps(rec) + ["      VOLTMETER: " + ff(rec["Voltmeter"], 14, 3),
                                           " Magnetic Field: " + ff(rec["Mag_Field"], 14, 3)]
    hdr += orientation(rec)
    info = head(rec, " ---  Information about the NUMOR: ", False)
    info += ["  COUPLING_FACT: " + ff(rec["Coupling_Factor"], 8, 3), "      HKL(Min.): " + f8x3(rec["HKL_Min"]),
             "      HKL(Max.): " + f8x3(rec["HKL_Max"]), "      DELTA-hkl: " + f8x3(rec["Delta_HKL"])]
    for label, v in zip(("      ANGLE_PHI: ", "      ANGLE_CHI: ", "    ANGLE_OMEGA: ", "    ANGLE_GAMMA: ",
                         "      ANGLE_PSI: "), rec["Angles"]):
        info.append(label + ff(v, 14, 3) + " deg ")
    info += sxtal_scan(rec) + ["         PRESET: " + ff(rec["Preset"], 14, 3)] + temps(rec)
    info += ["      VOLTMETER: " + ff(rec["Voltmeter"], 14, 3), " Magnetic Field: " + ff(rec["Mag_Field"], 14, 3)]
    info += orientation(rec) + counts_summary(rec) + [" ", "  Profile with all counts in detector: "]
    rows = rec["N_Angles"] + 3
    for fv, counts in rec["frames"]:
        col = [f32(v) if r in (1, 2) else milli32(v) for r, v in enumerate(fv)][:rows]
        line = "".join(ff(col[r], 12, 2) for r in (0, 1, 3, 4) if r < len(col))
        line += fi(nint(col[2]), 8) + fi(sum(counts), 8)
        info.append(line)
    return hdr, info


GENERIC_PRINT = {
    "Numor": 4242, "Date": "27-Dec-26 11:00", "Experiment_Name": "exp-0042",
    "Sample_Info": [("Sample", "Silicon powder"), ("Container", "vanadium 8 mm")],
    "Optics_Params": [("Wavelength", 1.594), ("", 9.0), ("Flux", 2.5e9)],
    "Mono_Motors": [("Theta mono", -33.125)], "Diffr_Motors": [("2theta", 0.0001234)],
    "Detector_Params": [("High voltage", 1850.0)], "Acq_Params": [("Preset", 123456789.0), ("Step", 0.05)],
    "Sample_Status": [("Temperature", 1.5e-3)], "Acq_Flags": [("Mode", 3), ("", 1), ("Huge", 12345678)],
    "Counts_Info": [("Counts", 1600), ("Monitor", 250000), ("Time", 300), ("Extra", 1)],
}


def generic_printout(inst):
    g = GENERIC_PRINT
    out = ["#### Numor Information ####", "Numor: " + fi(g["Numor"], 6, 6),
           ("Instrument: " + inst).ljust(49) + "Date: " + g["Date"], "Experimental Name: " + g["Experiment_Name"],
           " ", "#---- Sample Information ----#"]
    out += ["%s: %s" % (l, v) for l, v in g["Sample_Info"]] + [" "]

    def section(heading, entries, fmt):
        return [heading] + [l + ": " + fmt(v) for l, v in entries if l.strip()] + [" "]
    if inst == "KP5":
        for heading, key in (("#---- Diffractometer Optics and Reactor Parameters ----#", "Optics_Params"),
                             ("#---- Monochromator Motor Parameters ----#", "Mono_Motors"),
                             ("#---- Diffractometer Motor Parameters ----#", "Diffr_Motors"),
                             ("#---- Detector and DAS Parameters ----#", "Detector_Params"),
                             ("#---- Data Acquisition Parameters ----#", "Acq_Params"),
                             ("#---- Sample Status ----#", "Sample_Status")):
            out += section(heading, g[key], lambda v: fg(v, 15, 8))
        out += ["#---- Counts Information ----#", g["Counts_Info"][0][0] + ": " + fi(len(g["Counts_Info"]), 8), " "]
    elif inst == "KP2":
        out += section("#---- Data Acquisition Flags ----#", g["Acq_Flags"], lambda v: fi(v, 6))
        out += section("#---- Data Acquisition Parameters ----#", g["Acq_Params"], lambda v: fg(v, 15, 4))
        out += ["#---- Counts Information ----#"]
        out += [l + ": " + fg(float(v), 15, 4) for l, v in g["Counts_Info"][:3]] + [" "]
    return out


def sxtal():
    sx_instrument()
    data = sx_numors()
    sx_images(data["kx5_008001"][1][2][1])
    golden = {}
    golden["sx_print_powder_header.txt"], golden["sx_print_powder_info.txt"] = powder_printouts()
    for name, numor, inst, n_angles, scan in (("kx3_006001", 6001, "KX3", 2, "phi"),
                                              ("kx2_005001", 5001, "KX2", 4, "q-scan"),
                                              ("kx2_005003", 5003, "KX2", 1, "omega")):
        rec = sxtal_record(name, numor, inst, n_angles, scan, data[name])
        golden["sx_print_%s_header.txt" % name], golden["sx_print_%s_info.txt" % name] = sxtal_printouts(rec)
    for inst in ("KP5", "KP2", "KP1"):
        golden["sx_print_generic_%s.txt" % inst.lower()] = generic_printout(inst)
    version = check_with_gfortran()
    for name, lines in golden.items():
        write(name, lines)
    with open(os.path.join(OUT, "sx_expected_values.tsv"), "w", newline="\n") as f:
        f.write("# Values written into the single-crystal numors by scripts/rawdata/make_numors.py\n")
        f.write("# (reals as the 32-bit values the readers store; Frame_r_f row r of frame f).\n")
        f.write("file\tfield\tvalue\n")
        for name, field, value in sx_expected:
            f.write("%s\t%s\t%s\n" % (name, field, value))
    with open(os.path.join(OUT, "sx_print_checked.txt"), "w", newline="\n") as f:
        f.write("The number fields of the sx_print_*.txt files (%d fields) agree with %s.\n"
                % (len(FORTRAN_CHECKS), version))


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

    sxtal()

    with open(os.path.join(OUT, "expected_headers.tsv"), "w", newline="\n") as f:
        f.write("# Header values written into the synthetic numors by scripts/rawdata/make_numors.py\n")
        f.write("# (Python %s, standard library only).\n" % sys.version.split()[0])
        f.write("file\tfield\tvalue\n")
        for name, field, value in expected:
            f.write("%s\t%s\t%s\n" % (name, field, value))


if __name__ == "__main__":
    main()
