// The single-phase set of Pairolin: unit-area Gaussians, the pair
// displacement tensors GD N (U_i + U_j) N GD of the pair kinds, peaks added
// from given distances, G(r) rebuilt from the pair codes of the histogram
// (one pair per distance group) and the sine transform of a measured F(Q)
// into G(r), streamed per r point or through its matrices.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "foundations/core_intrinsics.h"
#include "foundations/maths_matrix.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "scattering/fft.h"
#include "tools/pair_distribution/pair_distribution.h"

namespace tools::pair_distribution {

namespace {

namespace tx = tavelox::textio;

constexpr double kPi = 3.14159265358979323846;

void console(std::string_view line) { tx::write_record(PDF_Job_Data.Console_Unit, line); }

// The time since start is scaled by the factor that comes back with its unit from Set_Time_Units,
// so number and unit belong together. start must come from CPU_Seconds(), taken before the work
// being timed.
void cpu_line(std::string_view text, double start, int decimals = 2) {
  float factor = 1.0f;
  std::string unit;
  const auto t = static_cast<float>(CPU_Seconds() - start);
  Set_Time_Units(t, factor, unit);
  console(std::string(text) + tx::fmt_f(t * factor, 10, decimals) + unit);
}

// The modification function 3 (sin x - x cos x) / x^3, 1 at x = 0.
float sphere_window(float x) {
  // For small x, sin x and x cos x nearly cancel and the float quotient would be mostly rounding
  // noise, or 0/0 at x = 0. The first two terms of the series, 1 - x^2/10, replace it there.
  if (std::fabs(x) < 1.0e-3f) return 1.0f - x * x / 10.0f;
  return 3.0f * (std::sin(x) - x * std::cos(x)) / (x * x * x);
}

// The width of the modification function at r (A W r0 = Modif).
float window_width(const PDF_Pattern& p, float q_last, float r) {
  // Far from Modif[2] the width is 2 pi / q_last, and at r = Modif[2] it is reduced by the
  // fraction Modif[0]. Modif[1] is the square of the full width at half height of that dip: with
  // Modif[1] = 4, the dip is at half its depth for dr = 1, as exp(-2.7725887/4) = 0.5.
  const auto f = static_cast<float>(2.0 * kPi / q_last);
  const float dr = r - p.Modif[2];
  return f * (1.0f - p.Modif[0] * std::exp(-2.7725887f * dr * dr / p.Modif[1]));
}

// The common start of both transforms: checks, message, Q column, dQ and the
// Qmax rule; false when the data cannot be transformed.
bool transform_start(const Column_Table& data, std::vector<float>& q, float& dq) {
  PDF_Pattern& p = Work_Pattern;
  console(" => Fourier transforming the data... please be patient!");
  const std::size_t nq = data.rows.size();
  if (nq < 2 || data.rows[0].size() < 2 || data.rows[1].size() < 2) {
    console(" => The data to transform need two columns (Q, F(Q)) and two rows at least");
    return false;
  }
  q.resize(nq);
  for (std::size_t i = 0; i < nq; ++i) q[i] = data.rows[i].empty() ? 0.0f : data.rows[i][0];
  // The step of the first two rows is used for the whole sum, so the Q column has to be evenly
  // spaced.
  dq = data.rows[1][0] - data.rows[0][0];
  // window_width divides by the last Q, hence the check, which matters only when a modification
  // function is given.
  if (p.Modif_Given && !(q.back() != 0.0f)) {
    console(" => The modification function needs a last Q above 0");
    return false;
  }
  // A Qmax below 0.1 counts as not set and becomes the last Q of the data. This changes
  // Work_Pattern itself, so the cut-off in Update_PDF uses the new value afterwards.
  if (p.Qmax_Cut && p.Qmax < 0.1f) p.Qmax = q.back();
  return true;
}

// A row without a second column adds nothing to the transform instead of being read past its end.
float f_of(const Column_Table& data, std::size_t i) { return data.rows[i].size() > 1 ? data.rows[i][1] : 0.0f; }

}  // namespace

// Unlike Gauss_Array_Alloc, this also records the number of points in Last_Gauss_Size.
std::vector<float> Gauss_Array(std::span<const float> x, float h) {
  std::vector<float> g;
  Gauss_Array_Alloc(x, h, g);
  Last_Gauss_Size = static_cast<int>(x.size());
  return g;
}

// h is the full width at half maximum. With h = 2 the top is 0.93943727/2 = 0.47 and the value at
// x = 1 is half of that. g is overwritten before x is read, so x must not view g.
void Gauss_Array_Alloc(std::span<const float> x, float h, std::vector<float>& g) {
  g.assign(x.size(), 0.0f);
  // A zero, negative or NaN width leaves g all zeros, at the size of x.
  if (!(h > 0.0f)) return;
  const float a = 0.93943727f / h;
  const float b = 2.7725887f / (h * h);
  for (std::size_t i = 0; i < x.size(); ++i) g[i] = a * std::exp(-b * x[i] * x[i]);
}

void Set_Pair_Displacement_Tensors(const Atom_List_Type& atoms, const Cell_Type& cell,
                                   Phase_Scattering_Type& scattering) {
  const std::size_t n = atoms.Atom.size();
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i; j < n; ++j) {
      // Only pairs with i <= j are visited, so the kind is looked up as [j][i], larger index
      // first. Kinds count from 1, and pairs without a valid kind are passed over.
      if (j >= scattering.Pair_Index.size() || i >= scattering.Pair_Index[j].size()) continue;
      const int kind = scattering.Pair_Index[j][i];
      if (kind < 1 || static_cast<std::size_t>(kind) > scattering.Pair_Work.size()) continue;
      std::array<float, 6> u{};
      for (std::size_t e = 0; e < 6; ++e) u[e] = atoms.Atom[i].U[e] + atoms.Atom[j].U[e];
      // U is stored in the order 11, 22, 33, 12, 13, 23, and Pair_Work below keeps the same order,
      // which Update_PDF relies on.
      const float um[3][3] = {{u[0], u[3], u[4]}, {u[3], u[1], u[5]}, {u[4], u[5], u[2]}};
      float b[3][3], gb[3][3], t[3][3];
      for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t c = 0; c < 3; ++c) b[r][c] = cell.Recip_Lengths[r] * um[r][c] * cell.Recip_Lengths[c];
      for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t c = 0; c < 3; ++c) {
          gb[r][c] = 0.0f;
          for (std::size_t k = 0; k < 3; ++k) gb[r][c] += cell.GD[r][k] * b[k][c];
        }
      for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t c = 0; c < 3; ++c) {
          t[r][c] = 0.0f;
          for (std::size_t k = 0; k < 3; ++k) t[r][c] += gb[r][k] * cell.GD[k][c];
        }
      // Six elements describe the product as long as GD is symmetric. When several atom pairs
      // share a kind, the last one visited sets its tensor.
      scattering.Pair_Work[static_cast<std::size_t>(kind - 1)] = {t[0][0], t[1][1], t[2][2], t[0][1], t[0][2], t[1][2]};
    }
}

// Peaks are added to what G_Calc already holds, so the caller clears it when a fresh curve is
// wanted. An entry of counts that is absent means no peaks for that group, and a group ends at the
// first element that one of the tables lacks.
void Calc_All_Gaussians(const std::vector<std::vector<float>>& distances,
                        const std::vector<std::vector<float>>& widths, std::span<const float> weights,
                        const std::vector<std::vector<int>>& multiplicities, std::span<const int> counts) {
  PDF_Pattern& p = Work_Pattern;
  const double start = CPU_Seconds();
  const int npts = std::min<int>(p.Npts, static_cast<int>(std::min(p.R_Values.size(), p.G_Calc.size())));
  if (npts < 1) return;
  const std::span<const float> r_values(p.R_Values.data(), static_cast<std::size_t>(npts));
  for (std::size_t k = 0; k < distances.size(); ++k) {
    const int count = k < counts.size() ? counts[k] : 0;
    for (int i = 0; i < count; ++i) {
      const auto e = static_cast<std::size_t>(i);
      if (e >= distances[k].size() || k >= widths.size() || e >= widths[k].size() || k >= multiplicities.size() ||
          e >= multiplicities[k].size() || k >= weights.size())
        break;
      const float a = static_cast<float>(multiplicities[k][e]) * weights[k];
      const float r = distances[k][e];
      const float h = widths[k][e];
      if (!(h > 0.0f)) {
        // No width: the whole peak at the nearest point.
        const int q = tavelox::nint((r - p.Rmin) / p.Dr + 1.0f);
        // Dividing by Dr keeps the area a on the grid: with Dr = 0.01, an area of 1 becomes a
        // single point of height 100.
        if (q >= 1 && q <= npts && p.Dr > 0.0f) p.G_Calc[static_cast<std::size_t>(q - 1)] += a / p.Dr;
        continue;
      }
      // At five widths from the centre the Gaussian has fallen to exp(-69), far below float
      // precision, so points farther out are not visited. The bisection needs R_Values in order.
      const int lo = std::max(1, tavelox::maths::Bisect_Table_N(r_values, npts, r - 5.0f * h));
      const int hi = std::min(npts, tavelox::maths::Bisect_Table_N(r_values, npts, r + 5.0f * h));
      const float amp = 0.93943727f / h;
      const float b = 2.7725887f / (h * h);
      for (int q = lo; q <= hi; ++q) {
        const float x = r_values[static_cast<std::size_t>(q - 1)] - r;
        p.G_Calc[static_cast<std::size_t>(q - 1)] += a * amp * std::exp(-b * x * x);
      }
    }
  }
  if (Work_Phase.Debug) cpu_line(" => CPU-time used to calculate all gaussians: ", start, 4);
}

// Both numbers count from 1; a 0 wraps to a huge index, which .at() rejects by throwing. The work
// records are copies, so later changes to them do not reach PDF_Job_Data from here.
void Set_Work_Records(int pattern, int phase) {
  PDF_Job_Data_Type& job = PDF_Job_Data;
  const auto p = static_cast<std::size_t>(phase - 1);
  const auto n = static_cast<std::size_t>(pattern - 1);
  Work_Pattern = job.Pdf_Patterns.at(n);
  Work_Phase = job.Pdf_Phases.at(p);
  Work_Cell = job.Phase_Cells.at(p);
  Work_Cell_Atoms = job.Cell_Atoms.at(p);
  Work_Asym_Atoms = job.Phase_Atoms.at(p);
  Work_Scattering = job.Phase_Scattering.at(n).at(p);
  // This comes last because it reads the atoms and cell copied above and fills Pair_Work in the
  // copied scattering record; copying that record afterwards would overwrite the tensors.
  Set_Pair_Displacement_Tensors(Work_Asym_Atoms, Work_Cell, Work_Scattering);
}

// Set_Work_Records has to run first. The pair codes hold only atoms, translation and multiplicity,
// so distances and widths are worked out anew from the current cell, positions and tensors.
void Update_PDF() {
  PDF_Pattern& p = Work_Pattern;
  const double start = CPU_Seconds();
  // Points skipped further down, such as those with r <= 0, keep this zero instead of a value from
  // the previous call.
  std::fill(p.G_Calc.begin(), p.G_Calc.end(), 0.0f);
  const int npts = std::min<int>(p.Npts, static_cast<int>(std::min(p.R_Values.size(), p.G_Calc.size())));
  const std::size_t n_cell = Work_Cell_Atoms.Atom.size();
  const std::size_t n_asym = Work_Asym_Atoms.Atom.size();
  const int kinds = std::min<int>(Work_Phase.N_Pairs, static_cast<int>(Pairs_PDF.Kinds.size()));
  std::vector<double> sum(static_cast<std::size_t>(std::max(npts, 0)), 0.0);
  const Mat3<float>& orth = Work_Cell.Cr_Orth_cel;
  for (int k = 1; k <= kinds; ++k) {
    const auto ke = static_cast<std::size_t>(k - 1);
    if (ke >= Work_Scattering.Pair_Weights.size() || ke >= Work_Scattering.Pair_Work.size()) break;
    const float weight = Work_Scattering.Pair_Weights[ke];
    const std::array<float, 6>& t = Work_Scattering.Pair_Work[ke];
    for (long long code : Pairs_PDF.Kinds[ke].Codes) {
      int status = 0;
      // The four parts are the cell atom, the asymmetric-unit atom, the lattice translation, each
      // counted from 1, and the multiplicity of the pair.
      const std::array<int, 4> f = Unpack_Pair_Code(code, &status);
      // A code must name atoms and a translation the work records hold.
      if (status != 0 || f[0] < 1 || static_cast<std::size_t>(f[0]) > n_cell || f[1] < 1 ||
          static_cast<std::size_t>(f[1]) > n_asym || f[2] < 1 || f[2] > Num_Translations ||
          static_cast<std::size_t>(f[2]) > Lattice_Translations.size())
        continue;
      const double a = static_cast<double>(static_cast<float>(f[3]) * weight);
      const Vec3<int>& tr = Lattice_Translations[static_cast<std::size_t>(f[2] - 1)];
      const Vec3<float>& xa = Work_Cell_Atoms.Atom[static_cast<std::size_t>(f[0] - 1)].X;
      const Vec3<float>& xb = Work_Asym_Atoms.Atom[static_cast<std::size_t>(f[1] - 1)].X;
      const double delta[3] = {tr[0] + static_cast<double>(xa[0]) - xb[0], tr[1] + static_cast<double>(xa[1]) - xb[1],
                               tr[2] + static_cast<double>(xa[2]) - xb[2]};
      double d2 = 0.0;
      for (std::size_t r = 0; r < 3; ++r) {
        const double c = orth[r][0] * delta[0] + orth[r][1] * delta[1] + orth[r][2] * delta[2];
        d2 += c * c;
      }
      const double d = std::sqrt(d2);
      // Coinciding atoms have no direction, and the divisions by d and d2 below would fail.
      if (!(d > 0.0)) continue;
      const double e1 = delta[0] / d, e2 = delta[1] / d, e3 = delta[2] / d;
      // The components are fractional but divided by the Cartesian length; the metric already
      // contained in t turns this quadratic form into the mean-square displacement along the pair.
      const double s2 = t[0] * e1 * e1 + t[1] * e2 * e2 + t[2] * e3 * e3 + 2.0 * (e1 * (t[3] * e2 + t[4] * e3) + t[5] * e2 * e3);
      // The correction narrows close pairs and broadens distant ones. With Delta1 = 0.4, the other
      // terms 0 and d = 2, wf is 0.8, so sigma^2 drops by a fifth.
      const double wf = 1.0 - Work_Phase.Delta1 / d - Work_Phase.Delta2 / d2 +
                        d2 * static_cast<double>(p.Broad) * p.Broad;
      // No defined peak for a negative sigma^2 f; a zero width goes to one point.
      if (s2 * wf < 0.0) continue;
      // 2.35482 turns sigma into the full width at half maximum; up to and including Rcut the
      // width is also multiplied by Sratio.
      const double w = std::sqrt(s2 * wf) * (d > Work_Phase.Rcut ? 2.35482 : Work_Phase.Sratio * 2.35482);
      if (!(w > 0.0)) {
        const int q = tavelox::nint(static_cast<float>((d - p.Rmin) / p.Dr + 1.0));
        if (q >= 1 && q <= npts) sum[static_cast<std::size_t>(q - 1)] += a / p.Dr;
        continue;
      }
      // 2.12 widths are about 5 sigma, where the peak is down to 4e-6 of its height. The limits
      // come from Rmin and Dr, not from a search, so R_Values must follow that even grid.
      int lo = tavelox::nint(static_cast<float>((d - 2.12 * w - p.Rmin) / p.Dr + 1.0));
      int hi = tavelox::nint(static_cast<float>((d + 2.12 * w - p.Rmin) / p.Dr + 1.0));
      if (lo <= 1) lo = 1;
      if (hi > npts) hi = npts;
      // A peak wholly outside the range gives hi < lo, hence size 0 and no pass through the loop.
      Last_Gauss_Size = std::max(hi - lo + 1, 0);
      const double height = a * 0.93943727 / w;
      const double inv_w2 = 2.7725887 / (w * w);
      for (int q = lo; q <= hi; ++q) {
        const double x = p.R_Values[static_cast<std::size_t>(q - 1)] - d;
        sum[static_cast<std::size_t>(q - 1)] += height * std::exp(-inv_w2 * x * x);
      }
    }
  }
  // The occupied sites of the cell, as the calculation counts them.
  double atoms_in_cell = 0.0;
  for (const Atom_Type& at : Work_Cell_Atoms.Atom) atoms_in_cell += at.Occ;
  for (int q = 0; q < npts && atoms_in_cell > 0.0; ++q) {
    const auto e = static_cast<std::size_t>(q);
    const double r = p.R_Values[e];
    if (!(r > 0.0)) continue;
    double g = (sum[e] / atoms_in_cell / r - 12.566370614359172 * Work_Phase.Number_Density * r) * p.Scale_Factor;
    if (p.Damp > 0.0f) g *= std::exp(-0.5 * (r * p.Damp) * (r * p.Damp));
    p.G_Calc[e] = static_cast<float>(g);
  }
  if (p.Qmax_Cut && npts >= 1) {
    // The curve is padded with npts - 1 zeros, which keeps its end from wrapping round onto its
    // start in the cyclic transform.
    const int mm = 2 * npts - 1;
    std::vector<tavelox::fft::Complex> a(static_cast<std::size_t>(mm), {0.0f, 0.0f});
    for (int q = 0; q < npts; ++q) a[static_cast<std::size_t>(q)] = {p.G_Calc[static_cast<std::size_t>(q)], 0.0f};
    const float prod = p.Qmax * p.Dr * static_cast<float>(mm);
    // Qmax in units of the transform's step 2 pi / (mm Dr). For npts = 1000, Dr = 0.02 and Qmax =
    // 25, mm is 1999 and m = ceil(159.07) = 160.
    const int m = static_cast<int>(std::ceil(static_cast<double>(prod) / (2.0 * kPi)));
    std::vector<tavelox::fft::Complex> f = tavelox::fft::FFT_1D_Complex(a);
    if (2 * npts - 2 * m + 2 > 0) {
      // Elements count from 1 here. In the example 160 to 1841 are cleared, frequencies 159 to
      // 1840; as 159 + 1840 = 1999, each cleared frequency goes with its mirror image and the
      // curve stays real. When m is so large that no element remains, nothing is cut.
      const int first = std::max(m, 1), last = std::min(2 * npts - m + 1, mm);
      for (int k = first; k <= last; ++k) f[static_cast<std::size_t>(k - 1)] = {0.0f, 0.0f};
    }
    const std::vector<tavelox::fft::Complex> back = tavelox::fft::FFT_1D_Complex(f, true);
    for (int q = 0; q < npts; ++q) p.G_Calc[static_cast<std::size_t>(q)] = back[static_cast<std::size_t>(q)].real();
  }
  cpu_line(" => CPU-time used to update PDF: ", start);
}

// Rows follow a and columns follow b; the matrix transform depends on this for its Q rows and r
// columns.
std::vector<std::vector<float>> Outer_Product(std::span<const float> a, std::span<const float> b) {
  std::vector<std::vector<float>> m(a.size(), std::vector<float>(b.size(), 0.0f));
  for (std::size_t i = 0; i < a.size(); ++i)
    for (std::size_t j = 0; j < b.size(); ++j) m[i][j] = a[i] * b[j];
  return m;
}

// Sums q dq F sin(q r) over the data for each r, with the modification function as a further
// factor if given. G_Obs must already have its size, since only existing points are filled; on
// false it is left unchanged.
bool Fourier_Transform_Data(const Column_Table& data) {
  const double start = CPU_Seconds();
  std::vector<float> q;
  float dq = 0.0f;
  if (!transform_start(data, q, dq)) return false;
  PDF_Pattern& p = Work_Pattern;
  const std::size_t nq = q.size();
  std::vector<float> d(nq);
  for (std::size_t i = 0; i < nq; ++i) d[i] = q[i] * dq * f_of(data, i);
  const std::size_t n = std::min(p.G_Obs.size(), p.R_Values.size());
  for (std::size_t k = 0; k < n; ++k) {
    const float r = p.R_Values[k];
    const float width = p.Modif_Given ? window_width(p, q.back(), r) : 0.0f;
    float s = 0.0f;
    for (std::size_t i = 0; i < nq; ++i) {
      const float m = p.Modif_Given ? sphere_window(q[i] * width) : 1.0f;
      s += d[i] * (std::sin(q[i] * r) * m);
    }
    p.G_Obs[k] = static_cast<float>(static_cast<double>(s * 2.0f) / kPi);
  }
  cpu_line(" => CPU-time used to calculate FT: ", start);
  return true;
}

// Adds the same terms as Fourier_Transform_Data in the same order, but holds a whole matrix of Q
// rows by r points, and a second one while the modification function is applied. 2000 rows and
// 3000 points make 6 million floats each.
bool Fourier_Transform_Data_Mat(const Column_Table& data) {
  const double start = CPU_Seconds();
  std::vector<float> q;
  float dq = 0.0f;
  if (!transform_start(data, q, dq)) return false;
  PDF_Pattern& p = Work_Pattern;
  const std::size_t nq = q.size();
  const std::size_t n = std::min(p.G_Obs.size(), p.R_Values.size());
  const std::vector<float> r(p.R_Values.begin(), p.R_Values.begin() + static_cast<std::ptrdiff_t>(n));
  std::vector<float> d(nq);
  for (std::size_t i = 0; i < nq; ++i) d[i] = q[i] * dq * f_of(data, i);
  std::vector<std::vector<float>> sines = Outer_Product(q, r);
  if (p.Modif_Given) {
    std::vector<float> width(n);
    for (std::size_t k = 0; k < n; ++k) width[k] = window_width(p, q.back(), r[k]);
    const std::vector<std::vector<float>> x = Outer_Product(q, width);
    // The element holds the plain product q r until it is replaced by its sine here, so each one
    // may be processed only once.
    for (std::size_t i = 0; i < nq; ++i)
      for (std::size_t k = 0; k < n; ++k) sines[i][k] = std::sin(sines[i][k]) * sphere_window(x[i][k]);
  } else {
    for (auto& row : sines)
      for (float& v : row) v = std::sin(v);
  }
  // The row D times the matrix of sines.
  std::vector<float> result(n, 0.0f);
  // With Q in the outer loop the matrix is read row by row, and result is complete only after the
  // last row; the factor 2/pi therefore waits for the loop below.
  for (std::size_t i = 0; i < nq; ++i)
    for (std::size_t k = 0; k < n; ++k) result[k] += d[i] * sines[i][k];
  for (std::size_t k = 0; k < n; ++k) p.G_Obs[k] = static_cast<float>(static_cast<double>(result[k] * 2.0f) / kPi);
  cpu_line(" => CPU-time used to calculate FT: ", start);
  return true;
}

}  // namespace tools::pair_distribution
