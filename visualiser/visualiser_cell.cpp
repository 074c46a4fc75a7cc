// Determination of a unit cell from the spots of the view: the spot and
// inter-spot vectors grouped by direction (5 degrees), candidate bases from
// the mean vectors of the shortest directions, ranked by how near to
// integers their indices of all directions are (R), reduced to the Niggli
// cell and classified by its two-fold axes; and the cell of three measured
// reciprocal vectors of known indices.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>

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

// Spot and inter-spot vectors that agree within this (1/A, per component)
// are one vector of the list, with their number: well below the spacing of
// any reciprocal lattice whose cell the search takes (V <= 8000 A^3), well
// above the single-precision rounding of the spots.
constexpr double kSameVectorTol = 1.0e-4;

// One distinct vector: the first of its copies (for the angles and the
// ranking) and the sum, summed lengths and number of all its copies (for
// the means of step 4).
struct Cell_Vector {
  V3 v{};
  double length = 0.0;
  V3 sum{};
  double length_sum = 0.0;
  long long count = 0;
  long long first = 0;  // order of arrival, to rank equal lengths the same way on every library
};

struct Cell_Vector_List {
  std::vector<Cell_Vector> vec;  // distinct vectors, sorted by length
  long long total = 0;           // every vector within [0.008, L], copies included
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

// Step 2: the spot and inter-spot vectors within [0.008, L], merged into
// distinct vectors, the shortest kMaxCellVectors of them, sorted by length.
// Every spot of a lattice has a neighbour one short axis away, so the copies
// of that axis and its multiples alone outnumber the bound once a few
// thousand spots lie along a long axis (50 A): ranked as copies, they left
// one direction. The bound also holds while collecting: at twice its size
// the list is cut back to the shortest, and longer vectors are only counted.
Cell_Vector_List collect_vectors(const Spot_List& spots, double max_len) {
  std::vector<V3> pos;
  pos.reserve(static_cast<std::size_t>(spots.Num_Spots));
  for (int i = 0; i < spots.Num_Spots; ++i) {
    if (!spots.Spot_Active[static_cast<std::size_t>(i)]) continue;
    const auto& c = spots.Spot_Coords[static_cast<std::size_t>(i)];
    pos.push_back({c[0], c[1], c[2]});
  }
  // Boxes of kSameVectorTol: a box holds at most one distinct vector, and a
  // copy lies in its box or in one of the 26 around it.
  using Box = std::array<long long, 3>;
  struct Box_Hash {
    std::size_t operator()(const Box& b) const noexcept {
      return static_cast<std::size_t>(b[0] * 73856093LL ^ b[1] * 19349663LL ^ b[2] * 83492791LL);
    }
  };
  auto box_of = [](const V3& v) {
    return Box{static_cast<long long>(std::floor(v[0] / kSameVectorTol)),
               static_cast<long long>(std::floor(v[1] / kSameVectorTol)),
               static_cast<long long>(std::floor(v[2] / kSameVectorTol))};
  };
  auto shorter = [](const Cell_Vector& a, const Cell_Vector& b) {
    return a.length < b.length || (a.length == b.length && a.first < b.first);
  };
  const auto cap = static_cast<std::size_t>(kMaxCellVectors);
  Cell_Vector_List out;
  std::unordered_map<Box, std::size_t, Box_Hash> boxes;
  double stored_max = max_len;
  auto cut_to_cap = [&] {
    std::nth_element(out.vec.begin(), out.vec.begin() + static_cast<std::ptrdiff_t>(cap - 1), out.vec.end(), shorter);
    stored_max = out.vec[cap - 1].length;
    out.vec.resize(cap);
    boxes.clear();
    for (std::size_t i = 0; i < out.vec.size(); ++i) boxes.emplace(box_of(out.vec[i].v), i);
  };
  auto take = [&](const V3& v) {
    const double l = detail::norm(v);
    if (l < kMinVectorLength - 1e-7 || l > max_len) return;
    ++out.total;
    if (l > stored_max) return;
    const Box b = box_of(v);
    auto merge_into = [&](std::size_t i) {
      Cell_Vector& c = out.vec[i];
      for (std::size_t k = 0; k < 3; ++k) c.sum[k] += v[k];
      c.length_sum += l;
      ++c.count;
    };
    if (const auto it = boxes.find(b); it != boxes.end()) return merge_into(it->second);
    for (long long dx = -1; dx <= 1; ++dx)
      for (long long dy = -1; dy <= 1; ++dy)
        for (long long dz = -1; dz <= 1; ++dz) {
          const auto it = boxes.find({b[0] + dx, b[1] + dy, b[2] + dz});
          if (it == boxes.end()) continue;
          const V3& w = out.vec[it->second].v;
          if (std::fabs(w[0] - v[0]) <= kSameVectorTol && std::fabs(w[1] - v[1]) <= kSameVectorTol &&
              std::fabs(w[2] - v[2]) <= kSameVectorTol)
            return merge_into(it->second);
        }
    boxes.emplace(b, out.vec.size());
    out.vec.push_back({v, l, v, l, 1, out.total});
    if (out.vec.size() >= 2 * cap) cut_to_cap();
  };
  for (const V3& p : pos) take(p);
  for (std::size_t i = 0; i < pos.size(); ++i)
    for (std::size_t j = i + 1; j < pos.size(); ++j)
      take({pos[i][0] - pos[j][0], pos[i][1] - pos[j][1], pos[i][2] - pos[j][2]});
  if (out.vec.size() > cap) cut_to_cap();
  std::sort(out.vec.begin(), out.vec.end(), shorter);
  return out;
}

// Steps 3 and 4: the distinct directions and their mean vectors.
std::vector<V3> mean_directions(const std::vector<Cell_Vector>& vec) {
  const auto m = vec.size();
  std::vector<long long> group(m, 0);
  std::vector<std::size_t> reps;
  const double cos_par = std::cos(detail::rad(kParallelDeg));
  const double cos_anti = std::cos(detail::rad(180.0 - kParallelDeg));
  for (std::size_t i = 0; i < m; ++i) {
    if (group[i] != 0) continue;
    // The last vector opens no group, but one that stands for several
    // copies does: its earlier copies would have opened it.
    if (i + 1 == m && vec[i].count < 2) continue;
    group[i] = static_cast<long long>(i + 1);
    reps.push_back(i);
    for (std::size_t j = i + 1; j < m; ++j) {
      if (group[j] != 0) continue;
      double c = detail::dot(vec[i].v, vec[j].v) / (vec[i].length * vec[j].length);
      c = std::clamp(c, -1.0, 1.0);
      // Below 5 degrees is parallel, above 175 antiparallel (strict bounds).
      if (c > cos_par && std::acos(c) < detail::rad(kParallelDeg)) group[j] = static_cast<long long>(i + 1);
      else if (c < cos_anti && std::acos(c) > detail::rad(180.0 - kParallelDeg))
        group[j] = -static_cast<long long>(i + 1);
    }
  }
  detail::add_line(" => There are " + fmt_i(static_cast<long long>(reps.size()), 6) + " non-parallel vectors");
  std::vector<V3> sum(reps.size(), V3{0, 0, 0});
  std::vector<double> len_sum(reps.size(), 0.0);
  std::vector<long long> count(reps.size(), 0);
  std::vector<long long> slot(m + 1, -1);
  for (std::size_t k = 0; k < reps.size(); ++k) slot[reps[k] + 1] = static_cast<long long>(k);
  for (std::size_t j = 0; j < m; ++j) {
    if (group[j] == 0) continue;
    const auto p = static_cast<std::size_t>(std::llabs(group[j]));
    const auto k = static_cast<std::size_t>(slot[p]);
    if (std::fabs(vec[j].length - vec[p - 1].length) >= kMinVectorLength) continue;
    const double sign = group[j] > 0 ? 1.0 : -1.0;
    for (std::size_t c = 0; c < 3; ++c) sum[k][c] += sign * vec[j].sum[c];
    len_sum[k] += vec[j].length_sum;
    count[k] += vec[j].count;
  }
  std::vector<V3> means(reps.size());
  for (std::size_t k = 0; k < reps.size(); ++k) {
    const auto n = static_cast<double>(count[k]);
    means[k] = {sum[k][0] / n, sum[k][1] / n, sum[k][2] / n};
    detail::add_line(fmt_i(static_cast<long long>(k + 1), 6) + fmt_i(count[k], 6) + fmt_f(len_sum[k] / n, 10, 4) +
                     ": [" + fmt_f(means[k][0], 10, 4) + fmt_f(means[k][1], 10, 4) + fmt_f(means[k][2], 10, 4) +
                     "]");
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

  const Cell_Vector_List vectors = collect_vectors(spots, max_len);
  detail::add_line(" => Number of spot + inter-spot vectors: " + fmt_i(vectors.total, 6));
  const std::vector<V3> means = mean_directions(vectors.vec);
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
