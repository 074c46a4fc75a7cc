// Determination of a unit cell from the spots of the view: the spot and
// inter-spot vectors grouped by direction (5 degrees), candidate bases from
// the mean vectors of the shortest directions, ranked by how near to
// integers their indices of all directions are (R), reduced to the Niggli
// cell and classified by its two-fold axes; and the cell of three measured
// reciprocal vectors of known indices.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "crystal/cell.h"
#include "foundations/core_intrinsics.h"
#include "foundations/maths_special.h"
#include "foundations/small_geometry_vectors.h"
#include "foundations/textio_format.h"
#include "rawdata/rawdata_geometry.h"
#include "visualiser/visualiser.h"
#include "visualiser/visualiser_internal.h"

namespace tavelox::visualiser {

namespace {

using detail::M3;
using detail::V3;
using textio::fmt_f;
using textio::fmt_i;

constexpr double kMinVectorLength = 0.008;
constexpr double kParallelDeg = 5.0;
constexpr double kMaxRFactor = 0.2;

// The upper bound L is a length taken from the input (1/D_MIN or a plane's
// basis length) that a lattice vector can meet exactly, as the basis vector
// of the plane that gives L does. Its copies between spots scatter about L
// with the single precision of the spots: the nodes of electron-diffraction
// planes, built in single precision, by up to 6e-6 of L (a triclinic set of
// seven planes, L = 0.299). A bound without tolerance kept some of the
// copies and dropped the others; a vector this little longer than L is at
// L within the precision of the spots.
constexpr double kMaxLengthRelTol = 1.0e-5;

// One vector of the list: its components, its length and its place in the
// order of arrival (the spots, then the pairs i < j), which ranks vectors
// of equal length.
struct Cell_Vector {
  V3 v{};
  double length = 0.0;
  long long order = 0;
};

// One direction of step 3: its first vector (the shortest of the direction)
// and the sums over its members of the vectors, taken with the sign of
// their group, and of their lengths.
struct Cell_Direction {
  V3 first{};
  double length = 0.0;
  V3 sum{};
  double length_sum = 0.0;
  long long count = 0;
};

struct Basis_Candidate {
  double volume = 0.0;
  std::array<float, 6> params{};
  M3 ub{};
  std::array<int, 3> dirs{};
};

double index_residual(const M3& h, const std::vector<V3>& means) {
  double r = 0.0;
  for (const V3& w : means) {
    const V3 x = detail::mul(h, w);
    for (double c : x) r += std::fabs(c - static_cast<double>(nint(c)));
  }
  return means.empty() ? 0.0 : r / static_cast<double>(means.size());
}

// The directions found so far, filed by the cell of their unit vector in a
// grid over the cube [-1, 1]^3 whose side exceeds the chord of 5 degrees
// (2 sin 2.5 = 0.0872): every direction within 5 degrees of a unit vector
// lies in its cell or one of the 26 around it.
class Direction_Grid {
 public:
  void add(const V3& u, std::size_t k) { cells_[index(cell_of(u[0]), cell_of(u[1]), cell_of(u[2]))].push_back(k); }
  // Calls f(k) for every direction filed near the unit vector u.
  template <class F>
  void near(const V3& u, F&& f) const {
    const int cx = cell_of(u[0]), cy = cell_of(u[1]), cz = cell_of(u[2]);
    for (int x = std::max(cx - 1, 0); x <= std::min(cx + 1, kSide - 1); ++x)
      for (int y = std::max(cy - 1, 0); y <= std::min(cy + 1, kSide - 1); ++y)
        for (int z = std::max(cz - 1, 0); z <= std::min(cz + 1, kSide - 1); ++z)
          for (std::size_t k : cells_[index(x, y, z)]) f(k);
  }

 private:
  static constexpr double kCell = 0.0875;
  static constexpr int kSide = 23;  // 2 / kCell, rounded up
  static int cell_of(double c) { return std::clamp(static_cast<int>(std::floor((c + 1.0) / kCell)), 0, kSide - 1); }
  static std::size_t index(int x, int y, int z) { return static_cast<std::size_t>((x * kSide + y) * kSide + z); }
  std::vector<std::vector<std::size_t>> cells_ = std::vector<std::vector<std::size_t>>(kSide * kSide * kSide);
};

// Steps 2 to 4 over the spot and inter-spot vectors within [0.008, L], in
// the order of the sorted list: a vector joins the first direction (the one
// of the shortest first vector) within 5 degrees of it, parallel or
// antiparallel, and counts in its sums when its length is within 0.008 of
// that first vector's; a vector of no direction opens one, except the last
// of the list. The list has N(N-1)/2 vectors for N spots, so it is never
// held whole: a first pass over the pairs counts the vectors by length, and
// each further pass takes one shell of lengths holding at most
// kMaxCellVectors of them, sorts it and files it into the directions, which
// depend only on the shorter vectors. The directions themselves are at most
// some thousands (5 degrees apart).
class Direction_Builder {
 public:
  // A bound that is no number (an unset D_MIN) takes no vector.
  Direction_Builder(const Spot_List& spots, double max_len) : max_len_(std::isnan(max_len) ? 0.0 : max_len) {
    pos_.reserve(static_cast<std::size_t>(std::max(spots.Num_Spots, 0)));
    for (int i = 0; i < spots.Num_Spots; ++i) {
      if (!spots.Spot_Active[static_cast<std::size_t>(i)]) continue;
      const auto& c = spots.Spot_Coords[static_cast<std::size_t>(i)];
      pos_.push_back({c[0], c[1], c[2]});
    }
    scale_ = static_cast<double>(kLengthBins) / (max_len_ * (1.0 + kMaxLengthRelTol));
  }

  // The number of vectors (M of the listing) and the directions.
  long long run() {
    std::vector<long long> per_bin(kLengthBins, 0);
    for_each_vector([&](const V3&, double l, long long) { ++per_bin[bin_of(l)]; });
    const long long total = std::accumulate(per_bin.begin(), per_bin.end(), 0LL);
    long long rank = 0;
    std::vector<Cell_Vector> shell;
    for (std::size_t b0 = 0; b0 < kLengthBins;) {
      std::size_t b1 = b0;
      long long n = per_bin[b0];
      while (b1 + 1 < kLengthBins && n + per_bin[b1 + 1] <= kMaxCellVectors) n += per_bin[++b1];
      if (n > 0) {
        shell.clear();
        shell.reserve(static_cast<std::size_t>(n));
        for_each_vector([&](const V3& v, double l, long long order) {
          const std::size_t b = bin_of(l);
          if (b >= b0 && b <= b1) shell.push_back({v, l, order});
        });
        std::sort(shell.begin(), shell.end(), [](const Cell_Vector& a, const Cell_Vector& b) {
          return a.length < b.length || (a.length == b.length && a.order < b.order);
        });
        for (const Cell_Vector& c : shell) file(c, ++rank == total);
      }
      b0 = b1 + 1;
    }
    return total;
  }

  const std::vector<Cell_Direction>& directions() const { return dirs_; }

 private:
  // Fine enough that one bin holds the copies of a few lattice vectors.
  static constexpr std::size_t kLengthBins = std::size_t{1} << 16;

  std::size_t bin_of(double l) const { return std::min(static_cast<std::size_t>(l * scale_), kLengthBins - 1); }

  // Calls f(v, |v|, place in the order of arrival) for every vector of the list.
  template <class F>
  void for_each_vector(F&& f) const {
    long long order = 0;
    auto take = [&](const V3& v) {
      const double l = detail::norm(v);
      if (l < kMinVectorLength - 1e-7 || l > max_len_ * (1.0 + kMaxLengthRelTol)) return;
      f(v, l, order++);
    };
    for (const V3& p : pos_) take(p);
    for (std::size_t i = 0; i < pos_.size(); ++i)
      for (std::size_t j = i + 1; j < pos_.size(); ++j)
        take({pos_[i][0] - pos_[j][0], pos_[i][1] - pos_[j][1], pos_[i][2] - pos_[j][2]});
  }

  void file(const Cell_Vector& c, bool last) {
    const V3 u{c.v[0] / c.length, c.v[1] / c.length, c.v[2] / c.length};
    const double cos_par = std::cos(detail::rad(kParallelDeg));
    const double cos_anti = std::cos(detail::rad(180.0 - kParallelDeg));
    std::size_t best = dirs_.size();
    double sign = 1.0;
    auto test = [&](std::size_t k) {
      if (k >= best) return;
      const Cell_Direction& d = dirs_[k];
      double cs = detail::dot(d.first, c.v) / (d.length * c.length);
      cs = std::clamp(cs, -1.0, 1.0);
      // Below 5 degrees is parallel, above 175 antiparallel (strict bounds).
      if (cs > cos_par && std::acos(cs) < detail::rad(kParallelDeg)) {
        best = k;
        sign = 1.0;
      } else if (cs < cos_anti && std::acos(cs) > detail::rad(180.0 - kParallelDeg)) {
        best = k;
        sign = -1.0;
      }
    };
    grid_.near(u, test);
    grid_.near({-u[0], -u[1], -u[2]}, test);
    if (best == dirs_.size()) {
      if (last) return;
      grid_.add(u, dirs_.size());
      dirs_.push_back({c.v, c.length, c.v, c.length, 1});
      return;
    }
    Cell_Direction& d = dirs_[best];
    // Multiples of the first vector share its direction but not its mean.
    if (std::fabs(c.length - d.length) >= kMinVectorLength) return;
    for (std::size_t k = 0; k < 3; ++k) d.sum[k] += sign * c.v[k];
    d.length_sum += c.length;
    ++d.count;
  }

  std::vector<V3> pos_;
  double max_len_ = 0.0;
  double scale_ = 0.0;
  std::vector<Cell_Direction> dirs_;
  Direction_Grid grid_;
};

// Steps 3 and 4 as the listing gives them, and the mean vectors.
std::vector<V3> mean_directions(const std::vector<Cell_Direction>& dirs) {
  detail::add_line(" => There are " + fmt_i(static_cast<long long>(dirs.size()), 6) + " non-parallel vectors");
  std::vector<V3> means(dirs.size());
  for (std::size_t k = 0; k < dirs.size(); ++k) {
    const Cell_Direction& d = dirs[k];
    const auto n = static_cast<double>(d.count);
    means[k] = {d.sum[0] / n, d.sum[1] / n, d.sum[2] / n};
    detail::add_line(fmt_i(static_cast<long long>(k + 1), 6) + fmt_i(d.count, 6) + fmt_f(d.length_sum / n, 10, 4) +
                     ": [" + fmt_f(means[k][0], 10, 4) + fmt_f(means[k][1], 10, 4) + fmt_f(means[k][2], 10, 4) + "]");
  }
  return means;
}

// Step 5: candidate bases from the shortest directions.
std::vector<Basis_Candidate> basis_candidates(const std::vector<V3>& w) {
  std::vector<Basis_Candidate> out;
  const int nnp = static_cast<int>(w.size());
  for (int i = 0; i < 4 && i < nnp; ++i)
    for (int j = i + 1; j <= i + 5 && j < nnp; ++j)
      for (int k = j + 1; k < nnp; ++k) {
        if (static_cast<int>(out.size()) >= kMaxBasisCandidates) return out;
        const auto ui = static_cast<std::size_t>(i), uj = static_cast<std::size_t>(j),
                   uk = static_cast<std::size_t>(k);
        const M3 ub = detail::columns(w[ui], w[uj], w[uk]);
        const double d = detail::det(ub);
        if (d == 0.0) continue;
        const double v = 1.0 / std::fabs(d);
        if (v > 8000.0 || v < 40.0) continue;
        bool seen = false;
        for (const auto& c : out) seen = seen || 100.0 * std::fabs(v - c.volume) / c.volume < 5.0;
        if (seen) continue;
        if (index_residual(detail::inverse(ub), w) > kMaxRFactor) continue;
        Basis_Candidate c;
        c.volume = v;
        c.ub = ub;
        rawdata::Cell_From_UB(detail::to_f(ub), std::nullopt, &c.params);
        c.dirs = {i + 1, j + 1, k + 1};
        out.push_back(c);
      }
  return out;
}

M3 to_d_int(const Mat3<int>& m) {
  M3 r{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) r[i][j] = m[i][j];
  return r;
}

// Niggli cell and classification; the combined transformation (rows: new
// direct basis in terms of the candidate's) in m.
void reduce_and_classify(const std::array<float, 6>& params, float axis_tol, float length_tol,
                         cell::Cell_Type& conventional, std::array<float, 6>& niggli, M3& m, bool& ok,
                         std::string& text) {
  std::array<float, 6> p = params;
  cell::Cell_Type ncell{};
  Mat3<float> trans{};
  cell::Niggli_Reduce_Cell_Constants(p, nullptr, &ncell, &trans);
  for (std::size_t i = 0; i < 3; ++i) {
    niggli[i] = ncell.Cell_Lengths[i];
    niggli[i + 3] = ncell.Cell_Angles[i];
  }
  cell::Lattice_Twofold_List_Type axes{};
  cell::Search_Twofold_Axes(ncell, axis_tol, axes);
  if (axes.count <= 0) {
    text = "Triclinic cell (Niggli Cell)";
    ok = true;
    conventional = ncell;
    m = detail::to_d(trans);
    return;
  }
  Mat3<int> t{};
  text.clear();
  ok = false;
  cell::Conventional_Cell_From_Twofold(axes, conventional, t, text, ok, length_tol);
  m = detail::mul(to_d_int(t), detail::to_d(trans));
}

}  // namespace

void Determine_Cell_From_Spots(bool& found) {
  found = false;
  auto& job = Visualiser_Job();
  auto& spots = Spots();
  auto& set = ED_Planes();
  double max_len = 1.0 / static_cast<double>(job.D_Min);
  if (job.ED_Planes_Loaded && set.Num_Planes > 0)
    max_len = set.Plane[static_cast<std::size_t>(std::min(set.Num_Planes, 10) - 1)].U2_Length;

  Direction_Builder builder(spots, max_len);
  const long long total = builder.run();
  detail::add_line(" => Number of spot + inter-spot vectors: " + fmt_i(total, 6));
  const std::vector<V3> means = mean_directions(builder.directions());
  const std::vector<Basis_Candidate> cand = basis_candidates(means);
  detail::add_line(" => A total of " + fmt_i(static_cast<long long>(cand.size()), 4) + " different cells has been found");

  std::vector<Determined_Cell_Type> kept;
  for (const auto& c : cand) {
    cell::Cell_Type conv{};
    std::array<float, 6> niggli{};
    M3 m{};
    bool ok = false;
    std::string text;
    reduce_and_classify(c.params, 5.0f, 0.4f, conv, niggli, m, ok, text);
    std::string line = "Niggli Cell: ";
    for (float x : niggli) line += fmt_f(x, 10, 4);
    detail::add_line(line);
    if (!ok) continue;
    const M3 h = detail::mul(m, detail::inverse(c.ub));
    const double r = index_residual(h, means);
    if (r > kMaxRFactor) continue;
    Determined_Cell_Type d;
    for (std::size_t i = 0; i < 3; ++i) {
      d.Conventional[i] = conv.Cell_Lengths[i];
      d.Conventional[i + 3] = conv.Cell_Angles[i];
    }
    d.Niggli = niggli;
    d.R_Factor = static_cast<float>(r);
    d.H_Matrix = detail::to_f(h);
    d.Cell_Type_Text = std::string(textio::trim_right(text));
    kept.push_back(d);
  }
  if (kept.empty()) return;
  std::stable_sort(kept.begin(), kept.end(),
                   [](const Determined_Cell_Type& a, const Determined_Cell_Type& b) { return a.R_Factor < b.R_Factor; });
  detail::add_line(" => Printing the list of distinct cells");
  for (std::size_t r = 0; r < kept.size(); ++r) {
    const auto& d = kept[r];
    std::string line = " -> Cell #" + fmt_i(static_cast<long long>(r + 1), 4) + ": ";
    for (int i = 0; i < 3; ++i) line += fmt_f(d.Conventional[static_cast<std::size_t>(i)], 8, 3);
    for (int i = 3; i < 6; ++i) line += fmt_f(d.Conventional[static_cast<std::size_t>(i)], 8, 2);
    line += "  RFactor: " + fmt_f(d.R_Factor, 8, 4) + "  Cell-Type: " + d.Cell_Type_Text;
    detail::add_line(line);
  }
  const auto& best = kept.front();
  cell::Set_Unit_Cell({best.Conventional[0], best.Conventional[1], best.Conventional[2]},
                      {best.Conventional[3], best.Conventional[4], best.Conventional[5]}, job.Cell[0]);
  const M3 h = detail::to_d(best.H_Matrix);
  for (int n = 0; n < spots.Num_Spots; ++n) {
    const auto& c = spots.Spot_Coords[static_cast<std::size_t>(n)];
    const V3 x = detail::mul(h, V3{c[0], c[1], c[2]});
    spots.Spot_Hkl[static_cast<std::size_t>(n)] = {nint(x[0]), nint(x[1]), nint(x[2])};
  }
  if (job.ED_Planes_Loaded) {
    for (int p = 0; p < set.Num_Planes; ++p) {
      auto& plane = set.Plane[static_cast<std::size_t>(p)];
      if (plane.Spot_U1 <= 0 || plane.Spot_U2 <= 0 || plane.Spot_U1 > spots.Num_Spots ||
          plane.Spot_U2 > spots.Num_Spots || !spots.Spot_Active[static_cast<std::size_t>(plane.Spot_U2 - 1)])
        continue;
      plane.H1 = spots.Spot_Hkl[static_cast<std::size_t>(plane.Spot_U1 - 1)];
      plane.H2 = spots.Spot_Hkl[static_cast<std::size_t>(plane.Spot_U2 - 1)];
      const Vec3<int> z = small_geometry::Vector_Product_I(plane.H1, plane.H2);
      Vec3<int> reduced{};
      maths::Reduce_Common_Factor(z, reduced);
      set.Zone_Axis[static_cast<std::size_t>(p)] = reduced;
      std::string line = "  Reciprocal plane #" + fmt_i(p + 1, 3) + "  basis indices: (";
      for (int v : plane.H1) line += fmt_i(v, 5);
      line += ")  (";
      for (int v : plane.H2) line += fmt_i(v, 5);
      line += ")    uvw =[";
      for (int v : reduced) line += fmt_i(v, 5);
      line += "]";
      detail::add_line(line);
    }
  }
  Determined_Cells() = std::move(kept);
  found = true;
}

void Classify_Measured_Basis(float l1, float l2, float l3, float angle1, float angle2, float angle3,
                             const Vec3<int>& h1, const Vec3<int>& h2, const Vec3<int>& h3, cell::Cell_Type& cell,
                             Mat3<float>& matrix, bool& ok, std::string& text) {
  ok = false;
  const double c1 = std::cos(detail::rad(angle1)), c2 = std::cos(detail::rad(angle2));
  const V3 e1{l1, 0.0, 0.0};
  const V3 e2{l2 * std::cos(detail::rad(angle3)), l2 * std::sin(detail::rad(angle3)), 0.0};
  const V3 e3{l3 * c1, l3 * c2, l3 * std::sqrt(std::max(0.0, 1.0 - c1 * c1 - c2 * c2))};
  const M3 hm = detail::columns({static_cast<double>(h1[0]), static_cast<double>(h1[1]), static_cast<double>(h1[2])},
                                {static_cast<double>(h2[0]), static_cast<double>(h2[1]), static_cast<double>(h2[2])},
                                {static_cast<double>(h3[0]), static_cast<double>(h3[1]), static_cast<double>(h3[2])});
  if (detail::det(hm) == 0.0) {
    text = "Coplanar indices: no cell";
    return;
  }
  const M3 ub = detail::mul(detail::columns(e1, e2, e3), detail::inverse(hm));
  std::array<float, 6> params{};
  rawdata::Cell_From_UB(detail::to_f(ub), std::nullopt, &params);
  std::array<float, 6> niggli{};
  M3 m{};
  reduce_and_classify(params, 3.0f, 0.3f, cell, niggli, m, ok, text);
  matrix = detail::to_f(m);
}

}  // namespace tavelox::visualiser
