// Indexing of crystal edges and faces from measured angles: the short
// primitive vectors of one lattice plane in a Cartesian frame of that plane,
// the pairs whose angles match, the trapezoid search with its agreement
// factor R (per cent), the zone planes with special angles, and closed
// polygons of edges. A trapezoid's pair of edges is recorded under the first
// observed angle it fits only, so a figure whose third angle repeats the first
// or second (a rectangle, a parallelogram) finds no solution.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "foundations/core_intrinsics.h"
#include "foundations/maths_matrix.h"
#include "foundations/maths_special.h"
#include "foundations/maths_state.h"
#include "foundations/small_geometry_vectors.h"
#include "foundations/textio_fixed_text.h"
#include "foundations/textio_format.h"
#include "tools/calculator/calculator.h"
#include "tools/calculator/calculator_geometry.h"
#include "tools/calculator/calculator_geometry_internal.h"

namespace tavelox::calculator {

using namespace geometry_detail;

namespace {

// Index triples offered to Plane_Cartesian_Frame as a third vector outside the plane, tried in
// this order. The triple product of a1, a2 and each of the first three is one component of a1 x
// a2, so for independent integer vectors one of those three already gives a non-zero value: for
// (1,0,0) and (0,1,0) it is (0,0,1), with 1.
constexpr std::array<Vec3<float>, 16> kOut_Of_Plane_Probes{{{1, 0, 0},
                                                          {0, 1, 0},
                                                          {0, 0, 1},
                                                          {1, 1, 0},
                                                          {1, 0, 1},
                                                          {0, 1, 1},
                                                          {-1, 1, 0},
                                                          {-1, 0, 1},
                                                          {0, -1, 1},
                                                          {1, 1, 1},
                                                          {-1, 1, 1},
                                                          {1, -1, 1},
                                                          {1, 1, -1},
                                                          {-1, -1, 1},
                                                          {-1, 1, -1},
                                                          {1, -1, -1}}};

Vec3<float> to_f(const Vec3<int>& v) {
  return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
}

// Rounding can carry the cosine of two parallel vectors just past 1 or -1, where the arc cosine
// has no value. A NaN fails both comparisons and passes through unchanged.
float clamp1(float c) { return c > 1.0f ? 1.0f : (c < -1.0f ? -1.0f : c); }

}  // namespace

// Unsigned angle between two vectors, 0 to 180 degrees. lx and ly have to be the non-zero lengths
// of x and y, since they are not recomputed here: (1,0,0) and (1,1,0) with 1 and 1.4142 give a
// cosine of 0.7071, hence 45 degrees.
float Angle_Of_Cartesian_Vectors(const Vec3<float>& x, float lx, const Vec3<float>& y, float ly) noexcept {
  const float d = x[0] * y[0] + x[1] * y[1] + x[2] * y[2];
  return maths::ArcCos_Deg_sp(clamp1(d / lx / ly));
}

// Returns the matrix m that takes index components to Cartesian ones, with a1 along x and a2 in
// the xy plane at positive y. It solves m A = C, where A has the columns a1, a2 and a probe v, and
// C the columns c1, c2 and c3 built below. A vector i a1 + j a2 therefore lands at i c1 + j c2,
// with z zero apart from rounding, whichever probe was taken; line_direction relies on this. a1
// and a2 must be independent, or sg is zero and cn divides by it.
Mat3<float> Plane_Cartesian_Frame(const Vec3<float>& a1, const Vec3<float>& a2, const cell::Cell_Type& cell,
                                  bool direct) noexcept {
  const Mat3<float>& g = direct ? cell.GD : cell.GR;
  const float r1 = maths::Metric_Norm_R(a1, g), r2 = maths::Metric_Norm_R(a2, g);
  const float cg = maths::Metric_Scalar_R(a1, a2, g) / (r1 * r2);
  // The min keeps the square root real when rounding makes cg slightly larger than 1 in size.
  const float sg = std::sqrt(1.0f - std::min(1.0f, cg * cg));
  Vec3<float> v = kOut_Of_Plane_Probes[15];
  float t = small_geometry::Triple_Product_sp(a1, a2, v);
  // With whole-number a1 and a2, as Plane_Lattice_Vectors passes them, the triple product is a
  // whole number too, so 0.1 separates zero from 1 and leaves room for rounding. If no probe
  // passes, v and t keep the values of the last one, set above.
  for (const Vec3<float>& probe : kOut_Of_Plane_Probes) {
    const float tp = small_geometry::Triple_Product_sp(a1, a2, probe);
    if (tp > 0.1f || tp < -0.1f) {
      v = probe;
      t = tp;
      break;
    }
  }
  // Reversing v changes the sign of its triple product, so a1, a2, v become right-handed, in
  // agreement with the positive z component given to c3.
  if (t < -0.1f) {
    for (float& x : v) x = -x;
    t = -t;
  }
  const float rv = maths::Metric_Norm_R(v, g);
  const float cb = maths::Metric_Scalar_R(a1, v, g) / (r1 * rv);
  // The root of the metric's determinant is the cell volume, and |t| times it the volume of the
  // block on a1, a2 and v. Dividing by the base area r1 r2 sg gives the height of v above the
  // plane, and dividing by rv the cosine between v and the normal. In a cubic cell of edge 2 with
  // a1, a2, v along the axes: 8 / (2 * 2 * 1 * 2) = 1.
  const float vol = std::sqrt(small_geometry::Determinant_3x3_R(g));
  const float cn = std::fabs(t) * vol / (r1 * r2 * sg * rv);
  Mat3<float> c{}, a{};
  const Vec3<float> c1{r1, 0.0f, 0.0f}, c2{r2 * cg, r2 * sg, 0.0f},
      c3{rv * cb, rv * std::sqrt(std::max(0.0f, 1.0f - cb * cb - cn * cn)), rv * cn};
  // The vectors fill columns, so each row collects one component of all three.
  for (std::size_t i = 0; i < 3; ++i) {
    c[i] = {c1[i], c2[i], c3[i]};
    a[i] = {a1[i], a2[i], v[i]};
  }
  const Mat3<float> ai = small_geometry::Inverse_3x3_sp(a);
  Mat3<float> m{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) m[i][j] = c[i][0] * ai[0][j] + c[i][1] * ai[1][j] + c[i][2] * ai[2][j];
  return m;
}

// Rebuilds list with the primitive vectors i a1 + j a2 no longer than the limit, each with its
// indices, plane-frame Cartesian components and length under the same list number. Opposite
// vectors both appear, because i and j run symmetrically about zero. The list is emptied first, so
// an early return leaves Count at 0. The work grows with the box of i and j, which is why the
// screens ask Plane_Candidate_Count beforehand.
void Plane_Lattice_Vectors(const Vec3<int>& a1, const Vec3<int>& a2, float limit, const cell::Cell_Type& cell,
                           Plane_Vector_List_Type& list, bool direct) {
  list = Plane_Vector_List_Type{};
  const Mat3<float> m = Plane_Cartesian_Frame(to_f(a1), to_f(a2), cell, direct);
  const Mat3<float>& g = direct ? cell.GD : cell.GR;
  // For the reciprocal lattice the limit is a smallest d-spacing, and a vector's length is 1/d: a
  // limit of 2 Angstrom keeps vectors up to 0.5 per Angstrom.
  const float big = direct ? limit : 1.0f / limit;
  const float r1 = maths::Metric_Norm_I(a1, g), r2 = maths::Metric_Norm_I(a2, g);
  // Written as !(r > 0) so that a NaN norm is refused along with zero. The finite test catches a
  // reciprocal limit of 0 before the quotient is turned into an int.
  if (!(r1 > 0.0f) || !(r2 > 0.0f) || !std::isfinite(big)) return;
  // One step is added beyond the rounded quotient, and the length test below removes what is too
  // long. With big = 10 and r1 = 3 the quotient rounds to 3, so i runs from -4 to 4.
  const int n1 = nint(big / r1) + 1, n2 = nint(big / r2) + 1;
  for (int i = -n1; i <= n1; ++i)
    for (int j = -n2; j <= n2; ++j) {
      if (i == 0 && j == 0) continue;
      const Vec3<int> t{i * a1[0] + j * a2[0], i * a1[1] + j * a2[1], i * a1[2] + j * a2[2]};
      // A multiple of a shorter vector has the same direction and would only repeat its angles
      // with the others.
      if (!maths::Is_Coprime_Vec(t)) continue;
      if (maths::Metric_Norm_I(t, g) > big) continue;
      const Vec3<float> tf = to_f(t);
      Vec3<float> c{};
      for (std::size_t r = 0; r < 3; ++r) c[r] = m[r][0] * tf[0] + m[r][1] * tf[1] + m[r][2] * tf[2];
      list.Indices.push_back(t);
      list.Cartesian.push_back(c);
      // The length comes from the stored Cartesian components, not from the metric, so pair_angle
      // divides by the lengths of exactly the vectors it multiplies.
      list.Lengths.push_back(std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]));
    }
  list.Count = static_cast<int>(list.Indices.size());
}

// Repeats the bounds of Plane_Lattice_Vectors in double and multiplies the two ranges, so a huge
// quotient cannot overflow an int before it is refused. With big = 10, r1 = 3 and r2 = 5 the
// ranges are -4..4 and -3..3, which makes 9 * 7 = 63 pairs, (0, 0) included. Keep the two
// functions in step, or the limit no longer describes the real loop.
double Plane_Candidate_Count(const Vec3<int>& a1, const Vec3<int>& a2, float limit, const cell::Cell_Type& cell,
                             bool direct) noexcept {
  const Mat3<float>& g = direct ? cell.GD : cell.GR;
  const double big = direct ? static_cast<double>(limit) : 1.0 / static_cast<double>(limit);
  const double r1 = maths::Metric_Norm_I(a1, g), r2 = maths::Metric_Norm_I(a2, g);
  // An infinite count exceeds kMaxPlaneCandidates, so a zero or NaN norm or an unusable limit is
  // turned down by the same comparison as an oversized box.
  if (!(r1 > 0.0) || !(r2 > 0.0) || !std::isfinite(big) || big < 0.0) return HUGE_VAL;
  const double n1 = std::round(big / r1) + 1.0, n2 = std::round(big / r2) + 1.0;
  return (2.0 * n1 + 1.0) * (2.0 * n2 + 1.0);
}

std::vector<std::pair<int, int>> Plane_Vector_Pairs(int count) {
  std::vector<std::pair<int, int>> out;
  // Testing i + 1 rather than count - 1 gives an empty table for 0 or 1 vectors. Four vectors give
  // 6 pairs, (0,1), (0,2), (0,3), (1,2), (1,3), (2,3).
  for (int i = 0; i + 1 < count; ++i)
    for (int j = i + 1; j < count; ++j) out.emplace_back(i, j);
  return out;
}

float Tolerance_From_Answer(const std::optional<float>& answer) noexcept {
  if (!answer) return 1.0f;
  // The order of the arguments matters for a NaN: std::max returns its first argument when the
  // comparison is false, so the result is 1. An answer of 0.5 gives 1, and 2.5 stays 2.5.
  return std::max(1.0f, *answer);
}

namespace {

// i and j must be valid list numbers, as nothing checks them here. Replacing one vector by its
// opposite turns the angle into 180 minus itself, so the sign chosen for an edge matters to the
// trapezoid search.
float pair_angle(const Plane_Vector_List_Type& list, int i, int j) {
  const auto ui = static_cast<std::size_t>(i), uj = static_cast<std::size_t>(j);
  return Angle_Of_Cartesian_Vectors(list.Cartesian[ui], list.Lengths[ui], list.Cartesian[uj], list.Lengths[uj]);
}

std::string uvw3(const Plane_Vector_List_Type& list, int k) { return Vec_I(list.Indices[static_cast<std::size_t>(k)], 3); }

// Direction of the line of list vector k in the plane's frame, in degrees.
double line_direction(const Plane_Vector_List_Type& list, int k) {
  // The z component is left out because list vectors lie in the xy plane of their frame.
  const Vec3<float>& c = list.Cartesian[static_cast<std::size_t>(k)];
  return std::atan2(static_cast<double>(c[1]), static_cast<double>(c[0])) * 180.0 / std::numbers::pi;
}

// Distance of an angle in degrees from the nearest multiple of 180.
double off_line(double x) {
  // Folds both the sign and whole half turns away, leaving 0 to 90: 179 gives 1, 361 gives 1 and
  // -120 gives 60.
  const double r = std::fmod(std::fabs(x), 180.0);
  return std::min(r, 180.0 - r);
}

// Comparing for equal or opposite indices is enough because the list holds primitive vectors only;
// two of them on one line cannot differ by any other factor.
bool same_line(const Plane_Vector_List_Type& list, int i, int j) {
  const Vec3<int>& a = list.Indices[static_cast<std::size_t>(i)];
  const Vec3<int>& b = list.Indices[static_cast<std::size_t>(j)];
  return a == b || (a[0] == -b[0] && a[1] == -b[1] && a[2] == -b[2]);
}

// The angles between vectors say nothing of the sense in which the figure
// turns, and either sign of each edge is listed: four edges whose angles all
// fit can still lie on lines that no quadrilateral follows (on (001) of a
// hexagonal cell, a+b, b, a and b for 60, 120, 60, 120). Going round a simple
// figure every corner turns the same way, so the line of edge k + 1 is the
// line of edge k turned by obs k, all in one sense, modulo 180 degrees; the
// edges can then be cut to lengths that close the figure. Two adjacent edges
// on one line (plus-minus equal vectors) make no corner; opposite ones may, as
// the parallel sides of a trapezoid.
bool edges_close_figure(const Plane_Vector_List_Type& list, const std::array<int, 4>& round,
                        const std::array<float, 4>& obs, float tol) {
  // Differences of line directions round the figure, the last one leading from edge 4 back to edge
  // 1. Lines at 0, 60, 120 and 60 degrees with observed angles 60, 60, 120, 120 give turns of 60,
  // 60, -60 and -60. The sense -1 leaves 0, 0, -180 and -180, all on the line, so the figure is
  // accepted; its second and fourth edges are parallel.
  std::array<double, 4> turn{};
  for (std::size_t k = 0; k < 4; ++k) {
    const int a = round[k], b = round[(k + 1) % 4];
    if (same_line(list, a, b)) return false;
    turn[k] = line_direction(list, b) - line_direction(list, a);
  }
  // Both senses are tried as a whole. Letting each corner choose its own sign would admit figures
  // that turn left at one corner and right at the next.
  for (const double sense : {1.0, -1.0}) {
    bool all = true;
    for (std::size_t k = 0; k < 4 && all; ++k) all = off_line(turn[k] + sense * obs[k]) < tol;
    if (all) return true;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Trapezoids
// ---------------------------------------------------------------------------

Trapezoid_Result Trapezoid_Search(const Plane_Vector_List_Type& list, const std::array<float, 4>& obs, float tol,
                                  std::vector<std::string>* block_lines) {
  // Works in two passes: first it tabulates the pairs that fit an observed angle, then it joins
  // each record of angle 1 with each of angle 3. Those two records name all four edges, and angles
  // 2 and 4 are checked across them. A caller has to test Too_Many first, because a stopped search
  // leaves a partial table and no solutions.
  Trapezoid_Result r;
  for (const auto& [i, j] : Plane_Vector_Pairs(list.Count)) {
    const float th = pair_angle(list, i, j);
    for (int k = 0; k < 4; ++k)
      if (std::fabs(th - obs[static_cast<std::size_t>(k)]) < tol) {
        r.Pairs.push_back({i, j, th, k + 1});
        break;
      }
    // Checked after each pair so that memory stays bounded while the table grows; records of all
    // four observed angles count towards the limit.
    if (r.Pairs.size() > kMaxEdgeRecords) {
      r.Too_Many = true;
      return r;
    }
  }
  // The records of obs1 and of obs3, in table order: the search pairs only
  // these, and a table of every pair under obs1 would otherwise be walked
  // once per record.
  std::vector<std::size_t> first, third;
  for (std::size_t p = 0; p < r.Pairs.size(); ++p) {
    if (r.Pairs[p].Observed == 1) first.push_back(p);
    if (r.Pairs[p].Observed == 3) third.push_back(p);
  }
  // The product is formed in double and so cannot wrap round. Two tables of 30000 records (9.0e8)
  // pass, two of 40000 (1.6e9) are refused.
  if (static_cast<double>(first.size()) * static_cast<double>(third.size()) > kMaxEdgeCombinations) {
    r.Too_Many = true;
    return r;
  }
  for (const std::size_t s : first) {
    const Edge_Pair& S = r.Pairs[s];
    const int e1 = S.First, e2 = S.Second;
    const float a12 = pair_angle(list, e1, e2);
    for (const std::size_t v : third) {
      const Edge_Pair& V = r.Pairs[v];
      const int e3 = V.First, e4 = V.Second;
      const float a13 = pair_angle(list, e1, e3), a23 = pair_angle(list, e2, e3);
      // The flags tell how e3 meets the first pair: at e1 or at e2, and under observed angle 2 or
      // 4. Whichever case holds, the remaining edge of the first pair must meet e4 under the other
      // angle. The first flag set decides the case, so two records yield at most one solution.
      const bool f1 = std::fabs(a13 - obs[1]) < tol, f2 = std::fabs(a13 - obs[3]) < tol;
      const bool f3 = std::fabs(a23 - obs[1]) < tol, f4 = std::fabs(a23 - obs[3]) < tol;
      if (!(f1 || f2 || f3 || f4)) continue;
      const float a34 = pair_angle(list, e3, e4);
      float c = 0.0f, d = 0.0f;
      // c and row2 belong to observed angle 2, d and row4 to observed angle 4, whichever edges
      // supply them.
      std::array<int, 2> row2{}, row4{};
      std::array<int, 4> round{};  // the edges in their order round the figure
      bool ok = false;
      // e1 and e3 meet under angle 2, so e4 and e2 have to close the figure under angle 4. The
      // round is e2, e1, e3, e4, which puts angle 1 between its first two edges, as
      // edges_close_figure expects. The other cases order their edges by the same rule.
      if (f1) {
        c = a13;
        d = pair_angle(list, e4, e2);
        ok = std::fabs(d - obs[3]) < tol;
        row2 = {e1, e3};
        row4 = {e2, e4};
        round = {e2, e1, e3, e4};
      } else if (f2) {
        c = pair_angle(list, e4, e2);
        d = a13;
        ok = std::fabs(c - obs[1]) < tol;
        row2 = {e2, e4};
        row4 = {e1, e3};
        round = {e1, e2, e4, e3};
      } else if (f3) {
        c = a23;
        d = pair_angle(list, e4, e1);
        ok = std::fabs(d - obs[3]) < tol;
        row2 = {e2, e3};
        row4 = {e1, e4};
        round = {e1, e2, e3, e4};
      } else {
        c = pair_angle(list, e4, e1);
        d = a23;
        ok = std::fabs(c - obs[1]) < tol;
        row2 = {e1, e4};
        row4 = {e2, e3};
        round = {e2, e1, e4, e3};
      }
      // ok covers the one angle not yet tested; the other three fitted when the records were made
      // or when the flag was set.
      if (!ok || !edges_close_figure(list, round, obs, tol)) continue;
      ++r.Solutions;
      // The deviations are summed and taken as a percentage of 360, the sum of the four angles.
      // Deviations of 0.5, 0.3, 0.2 and 0.8 add up to 1.8 and give R = 0.5.
      const float R = 100.0f *
                      (std::fabs(a12 - obs[0]) + std::fabs(a34 - obs[2]) + std::fabs(c - obs[1]) +
                       std::fabs(d - obs[3])) /
                      360.0f;
      // A solution has to be better by more than 0.001 to replace the best, so rounding noise
      // between equally good figures does not shift the choice and the first one found stays. The
      // count of equivalents restarts because it refers to the previous best.
      if (R < r.Best_R - 0.001f) {
        r.Best = r.Solutions;
        r.Best_R = R;
        r.Rows = {{{e1, e2}, row2, {e3, e4}, row4}};
        r.Calculated = {a12, c, a34, d};
        r.Equivalent = 0;
        // Text is added only when the best improves, so the blocks show a series of ever smaller R
        // that ends with the final best.
        if (block_lines != nullptr) {
          block_lines->push_back(" ");
          block_lines->push_back("   Sol# " + textio::fmt_i(r.Solutions, 5) + "    " + uvw3(list, e1) + " --- " +
                                 uvw3(list, e2) + textio::fmt_f(a12, 10, 3) + "   R-factor(%)=" +
                                 textio::fmt_f(R, 7, 3));
          for (std::size_t q = 1; q < 4; ++q)
            block_lines->push_back("        " + std::string(9, ' ') + uvw3(list, r.Rows[q][0]) + " --- " +
                                   uvw3(list, r.Rows[q][1]) + textio::fmt_f(r.Calculated[q], 10, 3));
        }
      } else if (std::fabs(R - r.Best_R) < 0.001f) {
        ++r.Equivalent;
      }
    }
  }
  return r;
}

namespace {

// The shared start of a cycle: title, cell check, indices. nullopt: leave.
enum class Step { Leave, Next, Go };

// Leave means no line was given, Next that the error has been shown and the screen should start
// its cycle again, Go that h is filled. The caller must act on all three before it uses h.
Step ask_indices(const char* prompt, Vec3<int>& h) {
  Put_Prompt(prompt);
  const auto line = Read_Line_80();
  if (!line) return Step::Leave;
  if (!Integers_From(*line, h)) {
    Put_Line(" -> Error in the indices ... retry!");
    Pause();
    return Step::Next;
  }
  return Step::Go;
}

Step ask_positive(const char* prompt, const char* error, float& x) {
  Put_Prompt(prompt);
  const auto line = Read_Line_80();
  if (!line) return Step::Leave;
  // The negated comparison refuses a NaN as well as zero and negative values. x may already have
  // been overwritten when Next is returned.
  if (!Reals_From(*line, &x, 1) || !(x > 0.0f)) {
    Put_Line(error);
    Pause();
    return Step::Next;
  }
  return Step::Go;
}

// The refusal of a plane's list as too long (false, for the screen to ask again).
bool refuse_plane_list(bool direct) {
  Put_Line(direct ? " -> Too many plane vectors within this distance ... retry!"
                  : " -> Too many planes for this d-spacing ... retry!");
  Pause();
  return false;
}

// A limit that would list too many plane vectors is refused before the list.
bool plane_box_fits(const cell::Lattice_Plane_Type& plane, float limit, bool direct) {
  // The refusal stands to the right of ||, so its message and pause occur only when the count is
  // over the limit, and its false becomes the result.
  return Plane_Candidate_Count(plane.v1, plane.v2, limit, Geometry().Current_Cell, direct) <= kMaxPlaneCandidates ||
         refuse_plane_list(direct);
}

// A list too long for the screens that examine every pair of its vectors.
bool plane_pairs_fit(const Plane_Vector_List_Type& list, bool direct) {
  return list.Count <= kMaxPairedVectors || refuse_plane_list(direct);
}

constexpr const char* kTooManyEdgePairs = " -> Too many pairs of edges within this tolerance ... retry!";

// A search that matched too many pairs of edges.
bool edge_pairs_fit(bool too_many) {
  if (!too_many) return true;
  Put_Line(kTooManyEdgePairs);
  Pause();
  return false;
}

std::string edge_prompt(int a, int b) {
  return " => Enter the angle between edge: " + textio::fmt_i(a, 2) + " and edge " + textio::fmt_i(b, 2) + ": ";
}

}  // namespace

// Each pass of the loop is one complete problem: an input error or a refusal returns to the title,
// while an empty answer to the indices or the distance leaves the screen. The size checks stand
// directly before the work they limit: the candidate box before the list is built, and the list
// length before its pairs are formed.
void Trapezoid_Edges_Screen() {
  while (true) {
    const std::array<std::string_view, 1> t{"          Indexing edges of trapezoids"};
    Title_Block("        GENERAL CRYSTALLOGRAPHY CALCULATOR ", t, 1, 47);
    if (!Require_Cell()) return;
    Vec3<int> h{};
    Step st = ask_indices(" => Enter the (hkl) indices of plane (<cr> for exit): ", h);
    if (st == Step::Leave) return;
    if (st == Step::Next) continue;
    std::array<float, 4> obs{};
    bool angles_ok = true;
    for (int k = 1; k <= 3; ++k) {
      Put_Prompt(edge_prompt(k, k + 1));
      const auto a = Console_Real();
      if (!a) {
        angles_ok = false;
        break;
      }
      obs[static_cast<std::size_t>(k - 1)] = *a;
    }
    if (!angles_ok) {
      Put_Line(" -> Error in the angles ... retry!");
      Pause();
      continue;
    }
    // The angles of a quadrilateral add up to 360, so the angle between edge 4 and edge 1 is not
    // asked: 60, 120 and 70 leave 110.
    obs[3] = 360.0f - obs[0] - obs[1] - obs[2];
    float nmax = 0.0f;
    st = ask_positive(" => Enter the maximun distance in angstrom for n_uvw (<cr> for exit): ",
                      " -> Error in n_max ... retry!", nmax);
    if (st == Step::Leave) return;
    if (st == Step::Next) continue;
    const float tol = Ask_Tolerance();
    cell::Lattice_Plane_Type plane;
    bool found = false;
    cell::Plane_Basis_From_Hkl(nmax, h, Geometry().Current_Cell, plane, found, true);
    if (!found) {
      Put_Line(" => Problem in getting the basis in the direct plane perpendicular to [" + Vec_I(h, 3) + "]*");
      continue;
    }
    Put_Line(" ");
    Put_Line("    Basis vector-a1: [" + Vec_I(plane.v1, 4) + " ]");
    Put_Line("    Basis vector-a2: [" + Vec_I(plane.v2, 4) + " ]");
    if (!plane_box_fits(plane, nmax, true)) continue;
    Plane_Vector_List_Type list;
    Plane_Lattice_Vectors(plane.v1, plane.v2, nmax, Geometry().Current_Cell, list, true);
    if (!plane_pairs_fit(list, true)) continue;
    std::vector<std::string> blocks;
    const Trapezoid_Result r = Trapezoid_Search(list, obs, tol, &blocks);
    // The blocks are printed only after this test, so a search that was stopped shows none of its
    // lines.
    if (!edge_pairs_fit(r.Too_Many)) continue;
    if (r.Pairs.empty() || r.Solutions == 0) {
      Put_Line(" => NO solution! ... increase tolerance?");
      Pause();
      continue;
    }
    for (const std::string& l : blocks) Put_Line(l);
    Put_Line(" ");
    Put_Line(" -> The best solution is that of number: " + textio::fmt_i(r.Best, 3) + " of R-Factor(%)=" +
             textio::fmt_f(r.Best_R, 7, 3));
    Put_Line("    and " + textio::fmt_i(r.Equivalent, 2) + " additional equivalent solutions");
    Put_Line(" ");
    Put_Line("           u  v  w  ---  u  v  w   Angle(Obs)  Angle(Cal)    Obs-Cal");
    Put_Line(" ");
    for (std::size_t q = 0; q < 4; ++q)
      Put_Line("   " + std::string(6, ' ') + uvw3(list, r.Rows[q][0]) + " --- " + uvw3(list, r.Rows[q][1]) +
               textio::fmt_f(obs[q], 12, 3) + textio::fmt_f(r.Calculated[q], 12, 3) +
               textio::fmt_f(obs[q] - r.Calculated[q], 12, 3));
    Put_Line(" ");
    Pause();
  }
}

// ---------------------------------------------------------------------------
// Zone planes and special angles
// ---------------------------------------------------------------------------

void Zone_Planes_Angles_Screen() {
  // Here the direction is the zone axis and the list holds reciprocal vectors, the normals of the
  // zone's planes with d-spacing of at least dmin. That is why false is passed as the direct flag
  // to each of the lattice functions below.
  while (true) {
    const std::array<std::string_view, 1> t{"      Zone axis: list of zone planes and angles, special angles"};
    Title_Block("                   GENERAL CRYSTALLOGRAPHY CALCULATOR ", t, 1, 68);
    if (!Require_Cell()) return;
    Vec3<int> z{};
    Step st = ask_indices(" => Enter the [uvw] indices of direction (<cr> for exit): ", z);
    if (st == Step::Leave) return;
    if (st == Step::Next) continue;
    Put_Prompt(" => Enter the number of special inter-face angles to match (<cr> for exit): ");
    const auto n_special = Console_Integer();
    if (!n_special) {
      Put_Line(" -> Error in n_angles ... retry!");
      Pause();
      continue;
    }
    std::vector<float> special;
    float tol = 1.0f;
    // With a count of zero no tolerance is asked and the comparison table is left out; the table
    // of all pairs is still printed.
    if (*n_special > 0) {
      bool ok = true;
      for (int l = 1; l <= *n_special; ++l) {
        Put_Prompt(" => Enter the special angle : " + textio::fmt_i(l, 2) + ": ");
        const auto a = Console_Real();
        if (!a) {
          ok = false;
          break;
        }
        special.push_back(*a);
      }
      if (!ok) {
        Put_Line(" -> Error in the special angles ... retry!");
        Pause();
        continue;
      }
      tol = Ask_Tolerance();
    }
    float dmin = 0.0f;
    st = ask_positive(" => Enter the minimum d-spacing of planes (<cr> for exit): ", " -> Error in dmin ... retry!",
                      dmin);
    if (st == Step::Leave) return;
    if (st == Step::Next) continue;
    cell::Lattice_Plane_Type plane;
    bool found = false;
    cell::Plane_Basis_From_Hkl(dmin, z, Geometry().Current_Cell, plane, found, false);
    if (!found) {
      Put_Line(" => Problem in getting the basis in the reciprocal plane perpendicular to [" + Vec_I(z, 3) + "]");
      continue;
    }
    if (!plane_box_fits(plane, dmin, false)) continue;
    Plane_Vector_List_Type list;
    Plane_Lattice_Vectors(plane.v1, plane.v2, dmin, Geometry().Current_Cell, list, false);
    if (!plane_pairs_fit(list, false)) continue;
    Put_Line("    Face indices    Face indices     Normal Angle     Face Angle");
    Put_Line("    ============    ============     ============     ==========");
    // i and j are list numbers, f the face angle and s the position in special, so an observed
    // value can be printed beside its match.
    struct Match {
      int i, j;
      float f;
      int s;
    };
    std::vector<Match> matches;  // grows with the matches
    for (const auto& [i, j] : Plane_Vector_Pairs(list.Count)) {
      // Faces enclose the supplement of the angle between their normals: normals at 60 degrees
      // mean a face angle of 120. The special angles are compared with f, not with u.
      const float u = pair_angle(list, i, j), f = 180.0f - u;
      Put_Line("    " + Vec_I(list.Indices[static_cast<std::size_t>(i)], 4) + "    " +
               Vec_I(list.Indices[static_cast<std::size_t>(j)], 4) + "      " + textio::fmt_f(u, 10, 4) + "      " +
               textio::fmt_f(f, 10, 4));
      // No break here: a pair that fits two special angles is entered under both, unlike in the
      // trapezoid table.
      for (std::size_t s = 0; s < special.size(); ++s)
        if (std::fabs(f - special[s]) < tol) matches.push_back({i, j, f, static_cast<int>(s)});
      // Ends the table of pairs early; the rows printed so far remain, and the message below
      // replaces the comparison table.
      if (matches.size() > kMaxEdgeRecords) break;
    }
    if (matches.size() > kMaxEdgeRecords) {
      Put_Line(kTooManyEdgePairs);
    } else if (!special.empty()) {
      Put_Line(" ");
      Put_Line("    Special angles to compare with calculations");
      Put_Line("    ============    ============     ==============     ================");
      Put_Line("    Face indices    Face indices     Observed Angle     Calculated Angle");
      Put_Line("    ============    ============     ==============     ================");
      for (const Match& m : matches)
        Put_Line("    " + Vec_I(list.Indices[static_cast<std::size_t>(m.i)], 4) + "    " +
                 Vec_I(list.Indices[static_cast<std::size_t>(m.j)], 4) + "       " +
                 textio::fmt_f(special[static_cast<std::size_t>(m.s)], 10, 4) + "       " +
                 textio::fmt_f(m.f, 10, 4));
    }
    Put_Line(" ");
    Pause();
  }
}

// ---------------------------------------------------------------------------
// Polygons
// ---------------------------------------------------------------------------

namespace {

// Accepts the angle or its supplement, so the sign of either edge does not matter. With a target
// of 120 and a tolerance of 1, a pair at 60.3 fits through 119.7.
bool angle_fits(float th, float target, float tol) {
  return std::fabs(th - target) < tol || std::fabs(180.0f - th - target) < tol;
}

// Depth-first search with backtracking for one starting record and one direction. chain holds
// record numbers and visited the edges they join, first edge and open end included, so visited is
// one longer than chain. The references must outlive the object, and solutions are written
// straight into result.
struct Chain_Search {
  const Plane_Vector_List_Type& list;
  const std::vector<float>& obs;
  float tol;
  Polygon_Result& result;
  std::vector<int> chain;
  std::vector<int> visited;  // list vectors already on the chain
  int first_edge = -1;
  long long steps = 0;

  // Extends the chain from its open end; the records that match the next
  // observed angle and start at that end, in record order.
  void extend(int end) {
    // steps counts the calls made for one start. Past the limit further calls return at once,
    // solutions already found are kept, and Too_Many is not set.
    if (result.Solutions.size() >= kMaxPolygonSolutions || ++steps > 2000000) return;
    const std::size_t n = obs.size();
    // A chain of m records has used the first m angles, so the next one has the 0-based number m.
    const float target = obs[chain.size() % n];
    for (std::size_t k = 0; k < result.Pairs.size(); ++k) {
      const Edge_Pair& K = result.Pairs[k];
      int other = -1;
      if (K.First == end) other = K.Second;
      else if (K.Second == end) other = K.First;
      else continue;
      // The angle is compared again instead of using K.Observed, which names only the first angle
      // the pair fits. With four observed angles of 90 every record carries number 1, yet it may
      // serve at any corner.
      if (!angle_fits(K.Angle, target, tol)) continue;
      if (std::find(chain.begin(), chain.end(), static_cast<int>(k)) != chain.end()) continue;
      // This branch must come before the visited test below, since the closing record leads back
      // to the first edge, which is already on that list. For n = 4 the records join edges 1-2,
      // 2-3, 3-4 and 4-1.
      if (chain.size() + 1 == n) {
        // The closing record joins the chain's end with its first edge.
        if (other != first_edge) continue;
        chain.push_back(static_cast<int>(k));
        result.Solutions.push_back(chain);
        chain.pop_back();
        if (result.Solutions.size() >= kMaxPolygonSolutions) return;
        continue;
      }
      if (std::find(visited.begin(), visited.end(), other) != visited.end()) continue;
      // Both lists grow before the call and shrink after it, so the next record in the loop starts
      // from the same state.
      chain.push_back(static_cast<int>(k));
      visited.push_back(other);
      extend(other);
      visited.pop_back();
      chain.pop_back();
    }
  }
};

}  // namespace

Polygon_Result Polygon_Search(const Plane_Vector_List_Type& list, const std::vector<float>& obs, float tol) {
  Polygon_Result r;
  const int n = static_cast<int>(obs.size());
  for (const auto& [i, j] : Plane_Vector_Pairs(list.Count)) {
    const float th = pair_angle(list, i, j);
    for (int a = 0; a < n; ++a)
      if (angle_fits(th, obs[static_cast<std::size_t>(a)], tol)) {
        r.Pairs.push_back({i, j, th, a + 1});
        break;
      }
    if (r.Pairs.size() > kMaxEdgeRecords) {
      r.Too_Many = true;
      return r;
    }
  }
  // Fewer than three angles cannot close a polygon; the table of pairs is still returned for
  // printing.
  if (n < 3) return r;
  // Each record starts a chain with its edges in both orders: edge 1 is the
  // first edge, edge 2 the open end (the first and second records share it).
  for (std::size_t s = 0; s < r.Pairs.size() && r.Solutions.size() < kMaxPolygonSolutions; ++s) {
    const Edge_Pair& S = r.Pairs[s];
    if (!angle_fits(S.Angle, obs[0], tol)) continue;
    // Both directions are needed because the second angle may lie at either edge of the starting
    // record. When observed angles repeat, one polygon can be reached from several starts and
    // directions, and each such chain counts towards kMaxPolygonSolutions.
    for (int order = 0; order < 2; ++order) {
      Chain_Search c{list, obs, tol, r, {static_cast<int>(s)}, {}, order == 0 ? S.First : S.Second, 0};
      const int end = order == 0 ? S.Second : S.First;
      // The open end is entered together with the first edge, so neither can be taken again as an
      // intermediate edge.
      c.visited = {c.first_edge, end};
      c.extend(end);
    }
  }
  return r;
}

void Polygon_Edges_Screen() {
  while (true) {
    const std::array<std::string_view, 1> t{"      Zone axis: list of zone planes and angles"};
    Title_Block("        GENERAL CRYSTALLOGRAPHY CALCULATOR ", t, 1, 53);
    if (!Require_Cell()) return;
    Vec3<int> h{};
    Step st = ask_indices(" => Enter the indices of plane (<cr> for exit): ", h);
    if (st == Step::Leave) return;
    if (st == Step::Next) continue;
    Put_Prompt(" => Enter the number of edges (<cr> for exit): ");
    const auto n = Console_Integer();
    // The upper bound also limits how deeply Chain_Search::extend can recurse, since each level
    // adds one record.
    if (!n || *n > 1000) {
      Put_Line(" -> Error in nedges ... retry!");
      Pause();
      continue;
    }
    std::vector<float> obs;
    bool ok = true;
    for (int a = 1; a <= *n; ++a) {
      // The last angle lies between edge n and edge 1; unlike on the trapezoid screen it is asked
      // for, not derived from the others.
      Put_Prompt(edge_prompt(a, a == *n ? 1 : a + 1));
      const auto x = Console_Real();
      if (!x) {
        ok = false;
        break;
      }
      obs.push_back(*x);
    }
    if (!ok) {
      Put_Line(" -> Error in the angles ... retry!");
      Pause();
      continue;
    }
    float nmax = 0.0f;
    st = ask_positive(" => Enter the maximun distance in angstrom for n_uvw (<cr> for exit): ",
                      " -> Error in n_max ... retry!", nmax);
    if (st == Step::Leave) return;
    if (st == Step::Next) continue;
    const float tol = Ask_Tolerance();
    cell::Lattice_Plane_Type plane;
    bool found = false;
    cell::Plane_Basis_From_Hkl(nmax, h, Geometry().Current_Cell, plane, found, true);
    Put_Line("  a1: " + Vec_I(plane.v1, 4));
    Put_Line("  a2: " + Vec_I(plane.v2, 4));
    if (!found) {
      Put_Line(" => Problem in getting the basis in the direct plane perpendicular to [" + Vec_I(h, 3) + "]*");
      continue;
    }
    if (!plane_box_fits(plane, nmax, true)) continue;
    Plane_Vector_List_Type list;
    Plane_Lattice_Vectors(plane.v1, plane.v2, nmax, Geometry().Current_Cell, list, true);
    if (!plane_pairs_fit(list, true)) continue;
    const Polygon_Result r = Polygon_Search(list, obs, tol);
    if (!edge_pairs_fit(r.Too_Many)) continue;
    Put_Line("    Edge indices    Edge indices     Normal Angle    Compl. Angle");
    Put_Line("    ============    ============     ============     ===========");
    // The number after # is the record number plus one, the same numbering the solution lines
    // below use, so a solution can be looked up in this table.
    for (std::size_t k = 0; k < r.Pairs.size(); ++k) {
      const Edge_Pair& p = r.Pairs[k];
      Put_Line("    " + Vec_I(list.Indices[static_cast<std::size_t>(p.First)], 4) + "    " +
               Vec_I(list.Indices[static_cast<std::size_t>(p.Second)], 4) + "      " + textio::fmt_f(p.Angle, 10, 4) +
               "      " + textio::fmt_f(180.0f - p.Angle, 10, 4) + "  #" +
               textio::fmt_i(static_cast<long long>(k + 1), 5));
    }
    Put_Line(" ");
    Put_Line("    List of solutions:");
    for (std::size_t m = 0; m < r.Solutions.size(); ++m) {
      std::string line = "    Solutions #" + textio::fmt_i(static_cast<long long>(m + 1), 5) + ":";
      for (std::size_t q = 0; q < r.Solutions[m].size(); ++q) {
        // Starts a new line after forty record numbers. The q > 0 test is needed because 0 is a
        // multiple of 40 as well and would break the line before its first number.
        if (q > 0 && q % 40 == 0) {
          Put_Line(line);
          line = std::string(20, ' ');
        }
        line += textio::fmt_i(r.Solutions[m][q] + 1, 5);
      }
      Put_Line(line);
      for (const int e : r.Solutions[m]) {
        const Edge_Pair& p = r.Pairs[static_cast<std::size_t>(e)];
        Put_Line(std::string(16, ' ') + uvw3(list, p.First) + " --- " + uvw3(list, p.Second) +
                 textio::fmt_f(p.Angle, 10, 3));
      }
    }
    Put_Line(" ");
    Put_Line("    Edge indices      n_uvw(Angstroms)");
    for (int k = 0; k < list.Count; ++k)
      Put_Line("    " + Vec_I(list.Indices[static_cast<std::size_t>(k)], 4) + "    " +
               textio::fmt_f(list.Lengths[static_cast<std::size_t>(k)], 10, 3));
    Put_Line(" ");
    Pause();
  }
}

}  // namespace tavelox::calculator
