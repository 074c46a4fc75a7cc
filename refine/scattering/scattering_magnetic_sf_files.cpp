// The listing of the crystallographic moment components of a polar phase
// (run listing, unit 7), and the magnetic files of a phase in a pattern: the
// ".mstf" file of structure-factor and interaction vectors and the ".hkl"
// list of merged reflections with RF2. Layouts in the formatted-text layer;
// files are written under a temporary name and renamed when closed.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_front_end.h"
#include "refine/job/job_run_files.h"
#include "refine/scattering/scattering_internal.h"
#include "refine/scattering/scattering_magnetic_sf.h"
#include "refine/scattering/scattering_magnetic_sf_internal.h"

namespace refine::scattering {
namespace {

namespace tio = tavelox::textio;
using detail::V3;

// Converts a 1-based number to a 0-based index. Zero or less wraps to a huge value, so the lower
// bound must be tested on the int before this is called, as entry and refs do.
std::size_t ix(int n) noexcept { return static_cast<std::size_t>(n - 1); }

// Returns the lowest closed unit apart from the two standard ones, or -1 when all are open. The
// unit is not reserved: it stays free until the caller opens it.
int free_unit() noexcept {
  for (int u = 1; u <= tio::kMaxUnit; ++u)
    if (u != tio::kStdIn && u != tio::kStdOut && !tio::unit_is_open(u)) return u;
  return -1;
}

struct Reflection_Code {
  int phase = 0, h = 0, k = 0, l = 0;
};
// Undoes a packing of phase * 2^27 plus h, k and l, each raised by 128, in three bytes. For
// example 276922493 is phase 2 with bytes 129, 128 and 125, so the indices are 1 0 -3. Each index
// can span -128 to 127.
Reflection_Code unpack(int v) noexcept {
  Reflection_Code r;
  r.phase = v / (1 << 27);
  // Phases above 8 are stored as negative codes: a quotient of -1 means phase 9 and -7 means phase
  // 15. The index bytes are therefore taken from the absolute value.
  if (r.phase < 0) r.phase = 8 - r.phase;
  const int a = std::abs(v);
  r.h = ((a >> 16) & 255) - 128;
  r.k = ((a >> 8) & 255) - 128;
  r.l = (a & 255) - 128;
  return r;
}

// Bounds-checked read with 1-based reflection i and pattern n. An unallocated table or a number
// outside it gives none, zero by default. A zero IREFS code unpacks to phase 0, which matches no
// valid phase, so the loops pass over such reflections.
template <class T>
T entry(const job::Dynamic_Array<T>& a, int i, int n, T none = T{}) noexcept {
  if (!a.allocated() || i < 1 || n < 1 || ix(i) >= a.extent(0) || ix(n) >= a.extent(1)) return none;
  return a(ix(i), ix(n));
}
// The same guarded read for the three-dimensional table. The lower bound of item is not tested;
// callers here pass 2 for the position and 4 for the d-spacing.
float refs(int i, int item, int n) noexcept {
  const auto& a = job::Job().Arrays.REFS;
  if (!a.allocated() || i < 1 || ix(i) >= a.extent(0) || ix(item) >= a.extent(1) || n < 1 || ix(n) >= a.extent(2))
    return 0.0f;
  return a(ix(i), ix(item), ix(n));
}

// Vector number 0 stands for a main reflection and yields a zero vector, so callers can add the
// result to h, k, l without a separate case.
V3 vector_k(int ph, int nk) noexcept {
  if (nk < 1 || nk > codes::kMaxVectors) return {};
  const auto& k = codes::Vector(ph, nk).K;
  return {k[0].Value, k[1].Value, k[2].Value};
}

}  // namespace

void Write_Moment_Components(int Pattern, int Phase, int Atom_Offset) {
  if (Phase < 1 || Phase > job::kMaxPhases) return;
  static const tio::Format kTitle = tio::Format::parse("(/,a,/)");
  static const tio::Format kHead = tio::Format::parse("(a,/)");
  static const tio::Format kLine = tio::Format::parse("(t6,a,7f10.4)");
  tio::write(7, kTitle, {" => Crystallographic components of Fourier Coefficients of Magnetic Moments"});
  tio::write(7, kHead, {"    Atom        Rx        Ry        Rz        Ix        Iy        Iz    Phase(mod 2pi)"});
  const auto cell = detail::pattern_cell(Phase, Pattern);
  const detail::M3 o = detail::orth_cr_of(cell);
  const V3 len{cell[0], cell[1], cell[2]};
  // Keeps the atom numbers visited below within 1 to kMaxAtoms. A phase with no atoms, or a
  // negative count, leaves the loop empty.
  const int first = std::clamp(Atom_Offset, 0, job::kMaxAtoms);
  const int last = std::min(first + std::max(job::Phase(Phase).Nat, 0), job::kMaxAtoms);
  // Reads modulus, phi and theta (degrees) from three consecutive parameters starting at c0 and
  // turns them into components along the cell axes. Modulus 2 with phi 0 and theta 90 is the
  // Cartesian vector (2, 0, 0) before the axis conversion.
  auto part = [&](const job::Atom_Record& a, std::size_t c0) {
    const float m = a.P[c0];
    const float sp = static_cast<float>(std::sin(a.P[c0 + 1] * kDegree)),
                cp = static_cast<float>(std::cos(a.P[c0 + 1] * kDegree));
    const float st = static_cast<float>(std::sin(a.P[c0 + 2] * kDegree)),
                ct = static_cast<float>(std::cos(a.P[c0 + 2] * kDegree));
    return detail::cartesian_to_axes(o, len, {m * st * cp, m * st * sp, m * ct});
  };
  // Rounding residues of the trigonometry (cos 90 degrees) listed as 0, not -0.0000.
  auto clean = [](V3 v) {
    // The threshold is relative to the largest component, so small moments keep their digits. For
    // a zero vector the threshold is 0 and the <= test still replaces a negative zero.
    const float m = std::max({std::fabs(v[0]), std::fabs(v[1]), std::fabs(v[2])});
    for (float& x : v)
      if (std::fabs(x) <= 1e-6f * m) x = 0.0f;
    return v;
  };
  for (int g = first + 1; g <= last; ++g) {
    const auto& a = job::Atom(g);
    // Parameters 5 to 7 hold the real part and 8 to 10 the imaginary part, the layout convert_atom
    // reads for polar moments.
    const V3 r = clean(part(a, 5)), i = clean(part(a, 8));
    tio::write(7, kLine, {a.Label.view(), r[0], r[1], r[2], i[0], i[1], i[2], a.P[job::atom_index::kMagneticPhase]});
  }
}

namespace {

constexpr std::string_view kMstfTitle = "   Magnetic structure factor and Magnetic Interaction vector from Zenthrop  ";
constexpr std::string_view kMstfNote =
    "   They are calculated per a volume corresponding to the conventional crystallographic cell";

// Works in two passes over the reflections of the phase: the first recomputes their structure
// factors to refill Mhv, the second writes one row each from that table. If the file can't be
// opened, it returns before touching any job data.
void write_mstf(int n, int nref, int ph) {
  auto& job_data = job::Job();
  std::string code(job_data.Files.Control_Code.view());
  code.resize(tio::len_trim(code));
  // The run code as it stands (a directory may hold blanks) and the phase number.
  const std::string name = code + "_ph" + std::to_string(ph) + ".mstf";
  const int unit = free_unit();
  if (unit < 0 || tio::open_unit(unit, name, tio::OpenMode::Write) != 0) {
    job::Write_Screen_Line(" => Error opening file: " + name + " (magnetic structure factors not written)");
    return;
  }
  // Mhv of this pattern's reflections of the phase, whatever pattern the
  // final calculations computed last.
  auto& cycle = job_data.Cycle;
  // The switch is shared job state, turned off only for the recomputation and put back after the
  // loop. An early return added in between would leave it off for later work.
  const bool saved_switch = cycle.Derivative_Switch;
  cycle.Derivative_Switch = false;
  const int nvk = job::Phase(ph).Nvk;
  for (int i = 1; i <= nref; ++i) {
    const Reflection_Code rc = unpack(entry(job_data.Arrays.IREFS, i, n));
    if (rc.phase != ph) continue;
    const int nk = nvk != 0 ? entry(job_data.Arrays.IHKL, i, n) : 0;
    const V3 k = vector_k(ph, nk);
    const V3 H{static_cast<float>(rc.h) + k[0], static_cast<float>(rc.k) + k[1], static_cast<float>(rc.l) + k[2]};
    const float d = refs(i, 4, n);
    // The spacing divides below, and refs also answers 0 for an entry outside its table.
    if (d <= 0.0f) continue;
    float intensity = 0.0f;
    Magnetic_SF_Options o;
    o.Kvec_Index = nk;
    // The fifth argument is 1/(4 d^2), for example 0.0625 for d = 2. The returned intensity is
    // dropped; the call is made for what it leaves in Mhv.
    Magnetic_SF_Of_Phase(n, i, ph, H, 0.25f / (d * d), intensity, o);
  }
  cycle.Derivative_Switch = saved_switch;
  static const tio::Format kA = tio::Format::parse("(a)");
  static const tio::Format kAslash = tio::Format::parse("(a,/)");
  static const tio::Format kLine = tio::Format::parse("(4i4,2x,3f9.4,6f12.5,2x,6f12.5,2x,f12.5)");
  tio::write(unit, kA, {kMstfTitle});
  tio::write(unit, kAslash, {kMstfNote});
  tio::write(unit, kA,
             {"                                                  Real-Magnetic Structure Factor      Imag-Magnetic "
              "Structure Factor       Real-Magnetic Interaction Vector    Imag-Magnetic Interaction Vector"});
  tio::write(unit, kA,
             {"   h   k   l   n      Qx       Qy       Qz        MRx         MRy         MRz         MIx         "
              "MIy         MIz           MpRx        MpRy        MpRz        MpIx        MpIy        MpIz        "
              "d-spacing"});
  const auto& cell = codes::Phase_Areas(ph).Cell;
  const V3 a{cell.Cell_Lengths[0], cell.Cell_Lengths[1], cell.Cell_Lengths[2]};
  const auto& mhv = job_data.Arrays.Mhv;
  for (int i = 1; i <= nref; ++i) {
    const Reflection_Code rc = unpack(entry(job_data.Arrays.IREFS, i, n));
    if (rc.phase != ph) continue;
    const int nk = nvk != 0 ? entry(job_data.Arrays.IHKL, i, n) : 0;
    const V3 k = vector_k(ph, nk);
    const V3 Q{static_cast<float>(rc.h) + k[0], static_cast<float>(rc.k) + k[1], static_cast<float>(rc.l) + k[2]};
    const float d = refs(i, 4, n);
    // Q has reciprocal length 1/d, so d * Q is the unit vector along Q in reciprocal components.
    // Multiplying by GR then gives its components on the direct axes.
    const V3 v{d * Q[0], d * Q[1], d * Q[2]};
    V3 g{};
    for (std::size_t r = 0; r < 3; ++r) g[r] = cell.GR[r][0] * v[0] + cell.GR[r][1] * v[1] + cell.GR[r][2] * v[2];
    V3 mr{}, mi{};
    if (mhv.allocated() && mhv.extent(0) >= 3 && ix(i) < mhv.extent(1))
      for (std::size_t j = 0; j < 3; ++j) mr[j] = mhv(j, ix(i)).Re, mi[j] = mhv(j, ix(i)).Im;
    // Removes the part of m parallel to Q: s is the projection of m on the unit vector, and a[j] *
    // g[j] is that vector along unit-length cell axes. In an orthogonal cell with a = 4 and Q =
    // (1, 0, 0), v[0] is 4 and a * g is 1, so m = (2, 0, 3) gives s = 2 and leaves (0, 0, 3).
    auto perp = [&](const V3& m) {
      float s = 0.0f;
      for (std::size_t l = 0; l < 3; ++l) s += m[l] / a[l] * v[l];
      V3 p{};
      for (std::size_t j = 0; j < 3; ++j) p[j] = m[j] - a[j] * g[j] * s;
      return p;
    };
    const V3 pr = perp(mr), pi = perp(mi);
    tio::write(unit, kLine, {rc.h,  rc.k,  rc.l,  nk,    Q[0],  Q[1],  Q[2],  mr[0], mr[1], mr[2],
                             mi[0], mi[1], mi[2], pr[0], pr[1], pr[2], pi[0], pi[1], pi[2], d});
  }
  job::Close_Result_Unit(unit);
}

// Keeps the 1-based reflection number with the values, because sorting breaks the link between
// list position and table row.
struct Listed {
  int index = 0;
  float pos = 0.0f, fc = 0.0f, fo = 0.0f;
};

}  // namespace

void Write_Magnetic_SF_File(int n, int nref, int ph) {
  if (n < 1 || n > job::kMaxPatterns || ph < 1 || ph > job::kMaxPhases) return;
  auto& job_data = job::Job();
  const auto& pc = job::Phase(ph);
  nref = std::max(nref, 0);
  // The file name carries the phase number but not the pattern, so files for several patterns
  // would share one name.
  if (pc.Save_Mag_Strf && n == 1) write_mstf(n, nref, ph);

  if (!job::Open_Run_File_Keeping_Error(10, n, ph)) {
    job::Stop_Warning_Message(job_data.Front_End.Run_Error_Text.trimmed(), 1);
    return;
  }
  const int unit = 16;
  const auto& arrays = job_data.Arrays;
  // The listed entries, their position groups ordered by decreasing F2(calc).
  std::vector<Listed> list;
  for (int i = 1; i <= nref; ++i) {
    if (unpack(entry(arrays.IREFS, i, n)).phase != ph) continue;
    const float fc = entry(arrays.FF, i, n);
    // Also drops reflections without a table entry. Since every kept value is at least 0.001, the
    // sum f1 + f2 used as a divisor in the merging below can't be zero.
    if (fc < 0.001f) continue;
    list.push_back({i, refs(i, 2, n), fc, entry(arrays.BSFA, i, n)});
  }
  // Groups are measured from their first entry, not from neighbour to neighbour: positions
  // 10.0000, 10.0008 and 10.0016 give a group of two and a new one. Sorting inside a group brings
  // nearly equal F2 values next to each other, which the merging needs because it compares only
  // adjacent entries.
  for (std::size_t g0 = 0; g0 < list.size();) {
    std::size_t g1 = g0 + 1;
    while (g1 < list.size() && std::fabs(list[g1].pos - list[g0].pos) <= 0.001f) ++g1;
    for (std::size_t p = g0; p + 1 < g1; ++p)
      for (std::size_t q = p + 1; q < g1; ++q)
        if (list[q].fc > list[p].fc) std::swap(list[p], list[q]);
    g0 = g1;
  }
  struct Line {
    int index = 0, mult = 0;
    float fc = 0, fo = 0;
    bool excluded = false;
  };
  std::vector<Line> lines;
  const auto& pat = job::Pattern(n);
  const float zero = job::Global_Slot(n, job::global_slot::kZero).Value;
  int count = 0;
  float sc = 0.0f, so = 0.0f;
  // Adds up a run of adjacent entries and emits one line when the run ends. The last entry always
  // closes its run, so no sum is left over.
  for (std::size_t t = 0; t < list.size(); ++t) {
    ++count;
    sc += list[t].fc, so += list[t].fo;
    bool close = t + 1 == list.size();
    if (!close) {
      const float f1 = list[t].fc, f2 = list[t + 1].fc;
      // Intensities count as equal when they differ by less than 0.1 percent of their mean: 100
      // and 100.05 merge, 100 and 100.2 do not.
      close = list[t + 1].pos >= list[t].pos + 0.001f || std::fabs(f1 - f2) * 200.0f / (f1 + f2) >= 0.1f;
    }
    if (!close) continue;
    const int i = list[t].index;
    // The line takes its indices, spacing and multiplicity from the last entry of the run. Three
    // merged entries whose last has multiplicity 4 are listed with 12, beside the summed F2
    // values.
    Line l{i, count * entry(arrays.MLT, i, n), sc, so, false};
    const float x = list[t].pos + zero;
    // The zero shift is added before comparing with the pattern limits. A position exactly on a
    // limit or on the edge of an excluded region counts as excluded.
    l.excluded = x >= pat.Thmax || x <= pat.Thmin;
    for (int r = 0; r < std::min(pat.Nex, 30) && !l.excluded; ++r)
      l.excluded = x >= pat.Excl_Low[static_cast<std::size_t>(r)] && x <= pat.Excl_High[static_cast<std::size_t>(r)];
    lines.push_back(l);
    count = 0, sc = so = 0.0f;
  }
  // Excluded lines stay in the listing but enter neither sum. Observed 100 and 50 against
  // calculated 90 and 55 give 15 / 150, or 10 percent. With nothing to sum the divisor becomes 1
  // and RF2 is 0 instead of undefined.
  double num = 0.0, den = 0.0;
  for (const Line& l : lines)
    if (!l.excluded) num += std::fabs(l.fc - l.fo), den += l.fo;
  if (den < 1e-20) den = 1.0;
  const float rf2 = static_cast<float>(100.0 * num / den);
  static const tio::Format kFirst = tio::Format::parse("(a,i3,1x,a30)");
  static const tio::Format kSecond = tio::Format::parse("(2i8,f8.2,a,f6.2)");
  static const tio::Format kA = tio::Format::parse("(a)");
  static const tio::Format kNvk = tio::Format::parse("(a,i3,/,a)");
  static const tio::Format kVec = tio::Format::parse("(i3,2x,3f10.5)");
  static const tio::Format kPlain = tio::Format::parse("(3i4,i5,2f14.3,f12.5,3x,a)");
  static const tio::Format kSat = tio::Format::parse("(4i4,i5,2f14.3,2x,3f8.4,f12.5,3x,a)");
  tio::write(unit, kFirst, {"! Phase No: ", ph, codes::Phase_Areas(ph).Phase_Name_Line.view()});
  // The line count written first includes the excluded lines.
  tio::write(unit, kSecond,
             {static_cast<int>(lines.size()), pat.Numor, pat.TSAMP, " RF2 = Sum{|F2obs-F2cal|}/Sum{F2obs} = ", rf2});
  if (pc.Nvk != 0) {
    tio::write(unit, kNvk, {" Number of propagation vectors:", pc.Nvk, "          Kx        Ky        Kz "});
    for (int j = 1; j <= pc.Nvk; ++j) {
      const V3 k = vector_k(ph, j);
      tio::write(unit, kVec, {j, k[0], k[1], k[2]});
    }
    tio::write(unit, kA, {"   h   k   l   n  Mult      F2(obs)       F2(calc)      Qx     Qy      Qz     d-spacing"});
  } else {
    tio::write(unit, kA, {"   h   k   k  Mult       F2(obs)      F2(calc)     d-spacing"});
  }
  for (const Line& l : lines) {
    const Reflection_Code rc = unpack(entry(arrays.IREFS, l.index, n));
    const float d = refs(l.index, 4, n);
    const std::string_view mark = l.excluded ? "Excluded from RF2" : "                 ";
    if (pc.Nvk == 0) {
      tio::write(unit, kPlain, {rc.h, rc.k, rc.l, l.mult, l.fo, l.fc, d, mark});
    } else {
      // Main reflections of a phase with propagation vectors are listed with n = 0 and Q equal to
      // h, k, l.
      const int nk = entry(arrays.IHKL, l.index, n);
      const V3 k = vector_k(ph, nk);
      tio::write(unit, kSat,
                 {rc.h, rc.k, rc.l, nk, l.mult, l.fo, l.fc, static_cast<float>(rc.h) + k[0],
                  static_cast<float>(rc.k) + k[1], static_cast<float>(rc.l) + k[2], d, mark});
    }
  }
  job::Close_Result_Unit(unit);
}

}  // namespace refine::scattering
