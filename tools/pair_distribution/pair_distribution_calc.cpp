// Pairolin's calculation: G(r) of one phase summed in real space over the
// pairs (asymmetric atom i, cell atom j, lattice translation k), each a
// Gaussian of unit area with FWHM 2.35482 sigma, normalised per atom with the
// density line -4 pi rho0 r, damped, scaled and optionally cut at Qmax; then
// the sorted pairs, their 64-bit codes and the histogram of distances per
// pair kind. Distances in angstrom; U in angstrom^2 on the reciprocal axes.
#include <algorithm>
#include <array>
#include <cmath>
#include <ctime>
#include <numeric>
#include <span>
#include <string>
#include <vector>

#include "foundations/core_intrinsics.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "platform/os/os_stop.h"
#include "scattering/chemtables.h"
#include "scattering/fft.h"
#include "tools/pair_distribution/pair_distribution.h"

namespace tools::pair_distribution {

namespace {

namespace tx = tavelox::textio;
namespace sio = tavelox::structure_io;

CPU_Clock g_clock = nullptr;

double process_cpu_seconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

void console(std::string_view line) { tx::write_record(PDF_Job_Data.Console_Unit, line); }

void refuse(bool& ok, const std::string& message) {
  tavelox::set_error(sio::FileFormats_Error, sio::FileFormats_Error_Text, message);
  ok = false;
}

// Indices 0..n-1 ordered by value, equal values in index order.
std::vector<int> stable_order(const std::vector<float>& values) {
  std::vector<int> order(values.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return values[static_cast<std::size_t>(a)] < values[static_cast<std::size_t>(b)];
  });
  return order;
}

Vec3<double> times(const Mat3<double>& m, const Vec3<double>& v) {
  Vec3<double> c{};
  for (std::size_t r = 0; r < 3; ++r) c[r] = m[r][0] * v[0] + m[r][1] * v[1] + m[r][2] * v[2];
  return c;
}

double norm2(const Vec3<double>& v) { return v[0] * v[0] + v[1] * v[1] + v[2] * v[2]; }

// The frame of the pair sum: the phase's cell, which the reader has made the
// super-cell when one is asked for (the atoms' fractions are its own).
struct Frame {
  Mat3<double> orth{};  // fractions to Cartesian
  Vec3<double> lengths{};
  Vec3<double> recip{};  // reciprocal lengths: |t . a*| <= |t| |a*| bounds each index
};

// The sorted lattice translations of the super-cell, for pairs up to r_hi;
// false, with none kept, when they are more than the pair codes hold. Each
// translation owns the parallelepiped of the cell at it (reach is its longest
// diagonal), so the shell holds at least the cells of the ball of radius
// t_hi - reach less those of radius t_lo + reach: a tiny cell is refused
// before its translations are counted one by one.
bool build_translations(const Frame& f, double volume, double r_lo, double r_hi, double reach,
                        std::vector<double>& lengths) {
  const double t_lo = std::max(r_lo - reach, 0.1);
  const double t_hi = r_hi + reach;
  Lattice_Translations.clear();
  lengths.clear();
  Num_Translations = 0;
  const auto ball = [](double r) { return r > 0.0 ? 4.0 / 3.0 * 3.14159265358979323846 * r * r * r : 0.0; };
  if (!(volume > 0.0) || (ball(t_hi - reach) - ball(t_lo + reach)) / volume > kMaxCodeTranslations) return false;
  std::array<int, 3> n{};
  for (std::size_t a = 0; a < 3; ++a) {
    // Along one axis alone the shell holds twice (t_hi - t_lo) / length.
    if (!((t_hi - t_lo) / f.lengths[a] <= kMaxCodeTranslations) || !(t_hi / f.lengths[a] < 1.0e8) ||
        !(t_hi * f.recip[a] < 1.0e8))
      return false;
    // An acute cell puts translations of length t_hi beyond t_hi / a cells.
    n[a] = std::max(tavelox::nint(static_cast<float>(t_hi / f.lengths[a])) + 2,
                    static_cast<int>(std::floor(t_hi * f.recip[a])) + 1);
  }
  const int na = n[0], nb = n[1], nc = n[2];
  std::vector<Vec3<int>> found{{0, 0, 0}};
  std::vector<float> len2{0.0f};
  // Each row (i1, i2) only over the i3 whose translations can reach the
  // ball of radius t_hi (|P + i3 c| <= t_hi, a cell more on each side): the
  // same translations in the same order as the whole box gives, but a long
  // cell's box (a of 1e6 A and b, c of a few) no longer takes hours.
  const Vec3<double> cv = times(f.orth, {0.0, 0.0, 1.0});
  const double cc = norm2(cv), t2 = t_hi * t_hi;
  for (int i1 = -na; i1 <= na; ++i1)
    for (int i2 = -nb; i2 <= nb; ++i2) {
      const Vec3<double> p = times(f.orth, {double(i1), double(i2), 0.0});
      const double pc = p[0] * cv[0] + p[1] * cv[1] + p[2] * cv[2], pp = norm2(p);
      const double disc = pc * pc - cc * (pp - t2);
      if (cc > 0.0 && disc < -1.0e-9 * (pc * pc + cc * (pp + t2))) continue;
      int from = -nc, to = nc;
      if (cc > 0.0) {
        const double root = std::sqrt(std::max(disc, 0.0));
        from = static_cast<int>(std::max(static_cast<double>(-nc), std::floor((-pc - root) / cc) - 1.0));
        to = static_cast<int>(std::min(static_cast<double>(nc), std::ceil((-pc + root) / cc) + 1.0));
      }
      for (int i3 = from; i3 <= to; ++i3) {
        const double l2 = norm2(times(f.orth, {double(i1), double(i2), double(i3)}));
        if (l2 < t_lo * t_lo || l2 > t2) continue;
        if (found.size() > static_cast<std::size_t>(kMaxCodeTranslations)) return false;
        found.push_back({i1, i2, i3});
        len2.push_back(static_cast<float>(l2));
      }
    }
  const std::vector<int> order = stable_order(len2);
  Lattice_Translations.assign(order.size(), {});
  lengths.assign(order.size(), 0.0);
  for (std::size_t e = 0; e < order.size(); ++e) {
    const Vec3<int>& t = found[static_cast<std::size_t>(order[e])];
    Lattice_Translations[e] = t;
    lengths[e] = std::sqrt(norm2(times(f.orth, {double(t[0]), double(t[1]), double(t[2])})));
  }
  Num_Translations = static_cast<int>(order.size());
  return true;
}

// Step 8: the components of G beyond Qmax cleared through a transform of
// 2 Npts - 1 points (both directions scaled by 1/sqrt(M)).
void cut_at_qmax(PDF_Pattern& record) {
  const int npts = record.Npts;
  const int mm = 2 * npts - 1;
  if (mm < 1) return;
  std::vector<tavelox::fft::Complex> a(static_cast<std::size_t>(mm), {0.0f, 0.0f});
  for (int q = 0; q < npts && q < static_cast<int>(record.G_Calc.size()); ++q)
    a[static_cast<std::size_t>(q)] = {record.G_Calc[static_cast<std::size_t>(q)], 0.0f};
  const float prod = record.Qmax * record.Dr * static_cast<float>(mm);
  // A Qmax beyond the grid's highest frequency clears nothing.
  const double mq = std::ceil(static_cast<double>(prod) / (2.0 * 3.14159265358979323846));
  const int m = mq < static_cast<double>(mm) + 1.0 ? static_cast<int>(mq) : mm + 1;
  std::vector<tavelox::fft::Complex> f = tavelox::fft::FFT_1D_Complex(a);
  if (2 * npts - 2 * m + 2 > 0) {
    const int first = std::max(m, 1), last = std::min(2 * npts - m + 1, mm);
    for (int k = first; k <= last; ++k) f[static_cast<std::size_t>(k - 1)] = {0.0f, 0.0f};
  }
  const std::vector<tavelox::fft::Complex> back = tavelox::fft::FFT_1D_Complex(f, true);
  for (std::size_t q = 0; q < record.G_Calc.size() && q < back.size(); ++q) record.G_Calc[q] = back[q].real();
}

void cpu_line(std::string_view text, double start) {
  float factor = 1.0f;
  std::string unit;
  const auto t = static_cast<float>(CPU_Seconds() - start);
  Set_Time_Units(t, factor, unit);
  console(std::string(text) + tx::fmt_f(t * factor, 10, 2) + unit);
}

}  // namespace

void Set_CPU_Clock(CPU_Clock clock) noexcept { g_clock = clock; }

double CPU_Seconds() { return g_clock != nullptr ? g_clock() : process_cpu_seconds(); }

void Set_Time_Units(float time, float& factor, std::string& unit) {
  const int n = tavelox::nint(time);
  if (n < 60) {
    factor = 1.0f;
    unit = " seconds";
  } else if (n > 3600) {
    factor = 1.0f / 3600.0f;
    unit = " hours  ";
  } else {
    factor = 1.0f / 60.0f;
    unit = " minutes";
  }
}

float Scattering_Weight(int kind, std::string_view label) {
  std::string symbol(2, ' ');
  int z = 0;
  tavelox::chemtables::Chem_Symbol_From_Label(label, symbol, &z);
  if (kind == 0) return static_cast<float>(z);
  if (kind == 1) return tavelox::chemtables::Lookup_Fermi_Length(symbol);
  console("");
  console(" Don't understand the radiation type");
  console("");
  console(" => Press <enter> to finish ");
  std::string answer;
  tx::read_record(tx::kStdIn, answer);
  platform::os::stop_program(1);
  return 0.0f;
}

void Pack_Pair_Codes(std::span<long long> codes, std::span<const int> a, std::span<const int> b,
                     std::span<const int> c, std::span<const int> d) {
  const std::size_t n = std::min({codes.size(), a.size(), b.size(), c.size(), d.size()});
  for (std::size_t e = 0; e < n; ++e) {
    const auto lo = [](int v, int bits) { return static_cast<long long>(static_cast<unsigned>(v) & ((1u << bits) - 1u)); };
    codes[e] = lo(a[e], 10) | (lo(b[e], 10) << 10) | (lo(c[e], 20) << 20) | (lo(d[e], 14) << 40);
  }
}

void PDF_Pair_List::reserve(std::size_t n) {
  for (auto* v : {&Kind, &Mult, &Asym, &Cell, &Translation}) v->reserve(n);
  Distance.reserve(n);
  Fwhm.reserve(n);
}

void PDF_Pair_List::add(int kind, float distance, int mult, int asym, int cell, float fwhm, int translation) {
  Kind.push_back(kind);
  Distance.push_back(distance);
  Mult.push_back(mult);
  Asym.push_back(asym);
  Cell.push_back(cell);
  Fwhm.push_back(fwhm);
  Translation.push_back(translation);
}

void Build_Pairs_Histogram(const PDF_Pair_List& pairs, int n_kinds, float dr, bool pair_file_given, bool& ok) {
  ok = true;
  const std::vector<int> order = stable_order(pairs.Distance);
  const std::size_t n = order.size();
  std::vector<int> a(n), b(n), c(n), d(n);
  for (std::size_t e = 0; e < n; ++e) {
    const auto s = static_cast<std::size_t>(order[e]);
    a[e] = pairs.Cell[s];
    b[e] = pairs.Asym[s];
    c[e] = pairs.Translation[s];
    d[e] = pairs.Kind[s];
  }
  Pairs_PDF.Pair_Codes.assign(n, 0);
  Pack_Pair_Codes(Pairs_PDF.Pair_Codes, a, b, c, d);
  if (!pair_file_given) return;

  Pairs_PDF.N_Kinds = n_kinds;
  Pairs_PDF.Kinds.assign(static_cast<std::size_t>(std::max(0, n_kinds)), Pair_Kind_Type{});
  const int tol = tavelox::nint(5000.0f * dr);
  // The pairs of each kind in the order of distance, gathered in one pass
  // (a counting sort by kind, stable): each kind then reads its own pairs
  // alone, not the whole list again.
  const std::size_t kinds = static_cast<std::size_t>(std::max(0, n_kinds));
  std::vector<std::size_t> start(kinds + 1, 0);
  for (std::size_t e = 0; e < n; ++e) {
    const int k = pairs.Kind[static_cast<std::size_t>(order[e])];
    if (k >= 1 && k <= n_kinds) ++start[static_cast<std::size_t>(k)];
  }
  for (std::size_t k = 1; k <= kinds; ++k) start[k] += start[k - 1];
  std::vector<std::size_t> by_kind(start[kinds]);
  {
    std::vector<std::size_t> next(start.begin(), start.end() - 1);
    for (std::size_t e = 0; e < n; ++e) {
      const auto s = static_cast<std::size_t>(order[e]);
      const int k = pairs.Kind[s];
      if (k >= 1 && k <= n_kinds) by_kind[next[static_cast<std::size_t>(k - 1)]++] = s;
    }
  }
  std::vector<int> ids;
  for (int kind = 1; kind <= n_kinds; ++kind) {
    Pair_Kind_Type& rec = Pairs_PDF.Kinds[static_cast<std::size_t>(kind - 1)];
    rec.Kind = kind;
    const std::size_t from = start[static_cast<std::size_t>(kind - 1)];
    const std::span<const std::size_t> members(by_kind.data() + from, start[static_cast<std::size_t>(kind)] - from);
    ids.clear();
    for (const std::size_t s : members) ids.push_back(tavelox::nint(10000.0f * pairs.Distance[s]));
    for (std::size_t g = 0; g < members.size();) {
      const std::size_t first = g;
      int sum = 0;
      while (g < members.size() && std::abs(ids[first] - ids[g]) < tol) sum += pairs.Mult[members[g++]];
      if (g == first) sum += pairs.Mult[members[g++]];  // a tolerance of 0 still takes the first pair
      if (sum > kMaxCodeKind) {
        refuse(ok, "The pairs at " + std::string(tx::trim(tx::fmt_f(ids[first] / 10000.0, 12, 4))) + " A of kind " +
                       std::to_string(kind) + " sum to a multiplicity of " + std::to_string(sum) +
                       ", beyond the " + std::to_string(kMaxCodeKind) + " a pair code holds");
        return;
      }
      const std::size_t s = members[first];
      rec.Rij.push_back(static_cast<float>(ids[first]) / 10000.0f);
      rec.Mult_Sum.push_back(sum);
      rec.Fwhm.push_back(pairs.Fwhm[s]);
      const int ja = pairs.Cell[s], ib = pairs.Asym[s], kc = pairs.Translation[s];
      long long code = 0;
      Pack_Pair_Codes(std::span<long long>(&code, 1), std::span<const int>(&ja, 1), std::span<const int>(&ib, 1),
                      std::span<const int>(&kc, 1), std::span<const int>(&sum, 1));
      rec.Codes.push_back(code);
    }
    rec.Num_Dist = static_cast<int>(rec.Rij.size());
  }
}

int Set_PDF_Range(PDF_Pattern& pattern) {
  if (pattern.Rmax < 1.01f) pattern.Rmax = 20.0f;
  pattern.Rmin = std::max(pattern.Rmin, 0.1f);
  if (pattern.Dr < 0.005f) pattern.Dr = 0.01f;
  // A range of more points than an int counts has no point to calculate.
  const float span = (pattern.Rmax - pattern.Rmin) / pattern.Dr;
  if (!(span < 1.0e9f)) return 0;
  const int n = tavelox::nint(span) + 1;
  if (n < 1) return n;
  Allocate_PDF_Pattern(pattern, n);
  for (int i = 0; i < n; ++i)
    pattern.R_Values[static_cast<std::size_t>(i)] = pattern.Rmin + static_cast<float>(i) * pattern.Dr;
  return n;
}

void Compute_Phase_PDF(int pattern, int phase, PDF_Pattern& record, bool& ok) {
  ok = true;
  const double start = CPU_Seconds();
  PDF_Job_Data_Type& job = PDF_Job_Data;
  const auto p = static_cast<std::size_t>(phase - 1);
  const auto pat = static_cast<std::size_t>(pattern - 1);
  if (phase < 1 || p >= job.Pdf_Phases.size() || p >= job.Phase_Atoms.size() || p >= job.Cell_Atoms.size() ||
      pattern < 1 || pat >= job.Phase_Scattering.size() || p >= job.Phase_Scattering[pat].size())
    return refuse(ok, "Phase " + std::to_string(phase) + " of pattern " + std::to_string(pattern) +
                          " has not been read and set up");
  const Cell_Type& cell = job.Phase_Cells[p];
  const int m_group = job.Phase_SpaceGroups[p].Multiplicity;
  Atom_List_Type& asym = job.Phase_Atoms[p];
  const Atom_List_Type& cells = job.Cell_Atoms[p];
  PDF_Phase_Type& ph = job.Pdf_Phases[p];
  const Phase_Scattering_Type& sc = job.Phase_Scattering[pat][p];
  const int n_asym = static_cast<int>(asym.Atom.size());
  const int n_cell = static_cast<int>(cells.Atom.size());
  if (n_asym < 1 || n_cell < 1 || m_group < 1)
    return refuse(ok, "Phase " + std::to_string(phase) + " has no atoms or no space group: no PDF to calculate");
  // Pair codes keep 10 bits of each atom number: larger lists would alias.
  if (n_asym > kMaxCodeAtoms || n_cell > kMaxCodeAtoms)
    return refuse(ok, "Phase " + std::to_string(phase) + " has " + std::to_string(n_asym) + " asymmetric and " +
                          std::to_string(n_cell) + " cell atoms: pair codes hold at most " +
                          std::to_string(kMaxCodeAtoms) + " of each");
  if (ph.N_Pairs > kMaxCodeKind)
    return refuse(ok, "Phase " + std::to_string(phase) + " has " + std::to_string(ph.N_Pairs) +
                          " pair kinds: pair codes hold at most " + std::to_string(kMaxCodeKind));
  // The generator (asymmetric atom) of every cell atom, from the reader's list
  // or else from the label.
  std::vector<int> generator(static_cast<std::size_t>(n_cell), -1);
  for (int j = 0; j < n_cell; ++j) {
    const auto e = static_cast<std::size_t>(j);
    int g = p < job.Cell_Atom_Generators.size() && e < job.Cell_Atom_Generators[p].size()
                ? job.Cell_Atom_Generators[p][e]
                : -1;
    if (g < 0 || g >= n_asym) g = Generator_Of_Cell_Atom(cells.Atom[e].Lab.view(), asym);
    if (g < 0 || g >= n_asym || static_cast<std::size_t>(g) >= sc.Pair_Index.size())
      return refuse(ok, "Cell atom " + std::string(cells.Atom[e].Lab.trimmed()) + " of phase " +
                            std::to_string(phase) + " comes from no atom of the asymmetric unit");
    generator[e] = g;
  }

  const int npts = static_cast<int>(record.G_Calc.size());
  std::fill(record.G_Calc.begin(), record.G_Calc.end(), 0.0f);
  std::vector<float> damping(static_cast<std::size_t>(npts), 1.0f);
  if (record.Damp > 0.0f)
    for (int q = 0; q < npts; ++q) {
      const float x = record.Damp * record.R_Values[static_cast<std::size_t>(q)];
      damping[static_cast<std::size_t>(q)] = std::exp(-0.5f * x * x);
    }
  const double r_lo = std::max(static_cast<double>(record.Rmin) - 0.5, 0.1);
  const double r_hi = static_cast<double>(record.Rmax) + 0.5;

  Frame f;
  for (std::size_t r = 0; r < 3; ++r)
    for (std::size_t c = 0; c < 3; ++c) f.orth[r][c] = static_cast<double>(cell.Cr_Orth_cel[r][c]);
  for (std::size_t c = 0; c < 3; ++c) f.lengths[c] = static_cast<double>(cell.Cell_Lengths[c]);
  for (std::size_t c = 0; c < 3; ++c) f.recip[c] = static_cast<double>(cell.Recip_Lengths[c]);
  const int ncells = std::max(1, ph.Supercell[0]) * std::max(1, ph.Supercell[1]) * std::max(1, ph.Supercell[2]);
  // GD N (.) N GD: U_ij on the reciprocal axes are the same numbers for a cell
  // and its super-cell, so the super-cell's tensors give the width along a
  // super-cell Delta.
  Mat3<double> gd{}, nn{};
  for (std::size_t r = 0; r < 3; ++r) {
    for (std::size_t c = 0; c < 3; ++c) gd[r][c] = cell.GD[r][c];
    nn[r][r] = cell.Recip_Lengths[r];
  }
  Mat3<double> left{};  // GD N
  for (std::size_t r = 0; r < 3; ++r)
    for (std::size_t c = 0; c < 3; ++c) left[r][c] = gd[r][c] * nn[c][c];

  // The longest pair vector within one cell bounds how far a translation
  // can stand from the pairs it forms.
  double reach = 0.0;
  for (const Vec3<double>& v : {Vec3<double>{1, 1, 1}, Vec3<double>{-1, 1, 1}, Vec3<double>{1, -1, 1},
                                Vec3<double>{1, 1, -1}})
    reach = std::max(reach, std::sqrt(norm2(times(f.orth, v))));
  std::vector<double> t_length;
  if (!build_translations(f, static_cast<double>(cell.Cell_Volume), r_lo, r_hi, reach, t_length))
    return refuse(ok, "Phase " + std::to_string(phase) + " needs more than " + std::to_string(kMaxCodeTranslations) +
                          " lattice translations: pair codes hold at most " + std::to_string(kMaxCodeTranslations));

  std::vector<double> sum(static_cast<std::size_t>(npts), 0.0);
  PDF_Pair_List pairs;
  pairs.reserve(static_cast<std::size_t>(n_cell) * 64);
  const double dr = record.Dr;
  const double rmin = record.Rmin;
  const double broad2 = static_cast<double>(record.Broad) * record.Broad;
  for (int i = 0; i < n_asym; ++i) {
    Atom_Type& ai = asym.Atom[static_cast<std::size_t>(i)];
    // The reader counts an asymmetric atom's sites over the super-cell; its
    // share of the general position is that of the small cell.
    const float m_i = static_cast<float>(ai.Mult) / static_cast<float>(ncells) / static_cast<float>(m_group);
    ai.Occ_Mult = m_i;
    const float c_i = m_i > 0.0f ? ai.Occ / m_i : 0.0f;
    for (int j = 0; j < n_cell; ++j) {
      const Atom_Type& aj = cells.Atom[static_cast<std::size_t>(j)];
      const int kind = sc.Pair_Index[static_cast<std::size_t>(generator[static_cast<std::size_t>(j)])]
                                    [static_cast<std::size_t>(i)];
      if (kind < 1 || static_cast<std::size_t>(kind) > sc.Pair_Weights.size()) continue;
      const double amp = static_cast<double>(static_cast<float>(ai.Mult) * c_i *
                                             sc.Pair_Weights[static_cast<std::size_t>(kind - 1)] * aj.Occ);
      const bool iso = ai.ThType == "isotr" && aj.ThType == "isotr";
      const double iso_s2 = (static_cast<double>(ai.Biso) + aj.Biso) * 0.012665148;
      Mat3<double> rt{};  // GD N U N GD
      if (!iso) {
        std::array<double, 6> u{};
        for (std::size_t e = 0; e < 6; ++e) u[e] = static_cast<double>(ai.U[e]) + aj.U[e];
        const Mat3<double> um{{{u[0], u[3], u[4]}, {u[3], u[1], u[5]}, {u[4], u[5], u[2]}}};
        Mat3<double> t1{};
        for (std::size_t r = 0; r < 3; ++r)
          for (std::size_t c = 0; c < 3; ++c)
            for (std::size_t k = 0; k < 3; ++k) t1[r][c] += left[r][k] * um[k][c];
        for (std::size_t r = 0; r < 3; ++r)
          for (std::size_t c = 0; c < 3; ++c)
            for (std::size_t k = 0; k < 3; ++k) rt[r][c] += t1[r][k] * left[c][k];
      }
      const Vec3<double> dx{static_cast<double>(aj.X[0]) - ai.X[0], static_cast<double>(aj.X[1]) - ai.X[1],
                            static_cast<double>(aj.X[2]) - ai.X[2]};
      const double within = std::sqrt(norm2(times(f.orth, dx)));
      for (int k = 0; k < Num_Translations; ++k) {
        // Sorted by length: no later translation can come back into the window.
        if (t_length[static_cast<std::size_t>(k)] - within > r_hi) break;
        const Vec3<int>& t = Lattice_Translations[static_cast<std::size_t>(k)];
        const Vec3<double> delta{t[0] + dx[0], t[1] + dx[1], t[2] + dx[2]};
        const Vec3<double> cc = times(f.orth, delta);
        const double d2 = norm2(cc);
        if (d2 < r_lo * r_lo || d2 > r_hi * r_hi) continue;
        const double d = std::sqrt(d2);
        double s2 = iso_s2;
        if (!iso) {
          const Vec3<double> e{delta[0] / d, delta[1] / d, delta[2] / d};
          s2 = 0.0;
          for (std::size_t r = 0; r < 3; ++r)
            for (std::size_t c = 0; c < 3; ++c) s2 += e[r] * rt[r][c] * e[c];
        }
        if (s2 < 0.0) continue;
        const double wf = 1.0 + d2 * broad2 - ph.Delta1 / d - ph.Delta2 / d2;
        if (wf < 0.0) continue;
        double w = std::sqrt(s2 * wf) * 2.35482;
        if (d < ph.Rcut) w *= ph.Sratio;
        if (w > 0.0) {
          int lo = tavelox::nint(static_cast<float>((d - 2.12 * w - rmin) / dr + 1.0));
          int hi = tavelox::nint(static_cast<float>((d + 2.12 * w - rmin) / dr + 1.0));
          if (lo < 2) lo = 1;
          if (hi > npts) hi = npts;
          const double height = amp * 0.93943727 / w;
          const double inv_w2 = 2.7725887 / (w * w);
          for (int q = lo; q <= hi; ++q) {
            const double x = record.R_Values[static_cast<std::size_t>(q - 1)] - d;
            sum[static_cast<std::size_t>(q - 1)] += height * std::exp(-inv_w2 * x * x);
          }
        } else {
          // No width at all: the whole peak at the nearest point.
          const int q = tavelox::nint(static_cast<float>((d - rmin) / dr + 1.0));
          if (q >= 1 && q <= npts) sum[static_cast<std::size_t>(q - 1)] += amp / dr;
        }
        pairs.add(kind, static_cast<float>(d), ai.Mult, i + 1, j + 1, static_cast<float>(w), k + 1);
      }
    }
  }

  // The atoms per cell that the normalisation counts are the occupied sites,
  // as the mean scattering length is occupancy-weighted.
  double atoms_in_cell = 0.0;
  for (const Atom_Type& a : cells.Atom) atoms_in_cell += a.Occ;
  const double rho0 = ph.Number_Density;
  const double conc_scale = static_cast<double>(ph.Concentration * record.Scale_Factor);
  for (int q = 0; q < npts; ++q) {
    const auto e = static_cast<std::size_t>(q);
    const double r = record.R_Values[e];
    if (!(r > 0.0)) continue;
    const double g = (sum[e] / atoms_in_cell / r - 12.566370614359172 * rho0 * r) * damping[e] * conc_scale;
    record.G_Calc[e] = static_cast<float>(g);
  }
  if (record.Qmax_Cut) cut_at_qmax(record);
  cpu_line(" => CPU-time used to calculate PDF: ", start);

  const double hist_start = CPU_Seconds();
  Build_Pairs_Histogram(pairs, ph.N_Pairs, record.Dr, ph.Pair_File_Given, ok);
  if (ok && ph.Pair_File_Given) cpu_line(" => CPU-time used to construct Pairs_PDF histogram: ", hist_start);
}

}  // namespace tools::pair_distribution
