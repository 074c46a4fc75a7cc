// Limits of refined cell constants turned into limits of the reciprocal
// metric G* that the refinement varies. Slots 6..11 (a, b, c, alpha, beta,
// gamma) carry G*11, G*22, G*33, 2G*23, 2G*13 and 2G*12 (a in angstrom,
// angles in degrees, G* in 1/angstrom^2). In an oblique box the two extreme
// cells do not bound the off-diagonal components (nor, through the angles,
// the diagonal ones), so each range is searched over the whole box.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

#include "refine/codes/codes_walk.h"
#include "refine/names/names_detail.h"

namespace refine::names {

namespace {

constexpr double kDegree = 3.14159265358979323846 / 180.0;
constexpr double kSmallest = 1.0e-12;  // D = V^2 / (abc)^2 below this: no cell

using Box = std::array<std::array<double, 2>, 6>;  // (lower, upper) of a, b, c, alpha, beta, gamma

// The angular part of the six components: G*ij = f_ij(angles) / (x_i x_j),
// in the order of slots 6..11; false when the angles make no cell.
bool angular_parts(double al, double be, double ga, std::array<double, 6>& f) {
  const double ca = std::cos(al * kDegree), cb = std::cos(be * kDegree), cg = std::cos(ga * kDegree);
  const double d = 1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg;
  if (!(d > kSmallest)) return false;
  f = {(1.0 - ca * ca) / d,      (1.0 - cb * cb) / d,      (1.0 - cg * cg) / d,
       2.0 * (cb * cg - ca) / d, 2.0 * (ca * cg - cb) / d, 2.0 * (ca * cb - cg) / d};
  return true;
}

// The two lengths each component divides by (a = 0, b = 1, c = 2).
constexpr std::array<std::array<int, 2>, 6> kLengths = {{{0, 0}, {1, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}}};

// Component m at the given angles, made as small (sign -1) or as large
// (sign +1) as the lengths of the box allow; false outside the cells.
bool extreme_over_lengths(const Box& box, int m, int sign, const std::array<double, 3>& angles, double& value) {
  std::array<double, 6> f{};
  if (!angular_parts(angles[0], angles[1], angles[2], f)) return false;
  const auto i = static_cast<std::size_t>(kLengths[static_cast<std::size_t>(m)][0]);
  const auto j = static_cast<std::size_t>(kLengths[static_cast<std::size_t>(m)][1]);
  const double fm = f[static_cast<std::size_t>(m)];
  // |f| / (x_i x_j) grows as the lengths shrink.
  const bool shortest = (fm >= 0.0) == (sign > 0);
  const double xi = shortest ? box[i][0] : box[i][1];
  const double xj = shortest ? box[j][0] : box[j][1];
  value = fm / (xi * xj);
  return true;
}

// The range of component m over the box: a grid over the angles, then a
// compass search inside the box from the best grid point for each end.
bool component_range(const Box& box, int m, double& lo, double& hi) {
  constexpr int kGrid = 24;
  bool any = false;
  lo = std::numeric_limits<double>::max();
  hi = -std::numeric_limits<double>::max();
  for (int sign : {-1, +1}) {
    double best = sign < 0 ? std::numeric_limits<double>::max() : -std::numeric_limits<double>::max();
    std::array<double, 3> best_at{};
    bool found = false;
    auto better = [&](double v) { return sign < 0 ? v < best : v > best; };
    std::array<int, 3> steps{};
    for (std::size_t k = 0; k < 3; ++k) steps[k] = box[k + 3][1] > box[k + 3][0] ? kGrid : 0;
    for (int u = 0; u <= steps[0]; ++u)
      for (int v = 0; v <= steps[1]; ++v)
        for (int w = 0; w <= steps[2]; ++w) {
          const std::array<int, 3> idx = {u, v, w};
          std::array<double, 3> at{};
          for (std::size_t k = 0; k < 3; ++k) {
            const auto& r = box[k + 3];
            at[k] = steps[k] == 0 ? r[0] : r[0] + (r[1] - r[0]) * idx[k] / steps[k];
          }
          double value = 0.0;
          if (extreme_over_lengths(box, m, sign, at, value) && (!found || better(value))) {
            best = value;
            best_at = at;
            found = true;
          }
        }
    if (!found) continue;
    // Compass search: the step halves when no move along an axis improves.
    std::array<double, 3> step{};
    for (std::size_t k = 0; k < 3; ++k) step[k] = steps[k] == 0 ? 0.0 : (box[k + 3][1] - box[k + 3][0]) / kGrid;
    for (int round = 0; round < 200; ++round) {
      bool moved = false;
      for (std::size_t k = 0; k < 3; ++k) {
        if (step[k] <= 0.0) continue;
        for (double dir : {-1.0, 1.0}) {
          std::array<double, 3> at = best_at;
          at[k] = std::clamp(at[k] + dir * step[k], box[k + 3][0], box[k + 3][1]);
          double value = 0.0;
          if (extreme_over_lengths(box, m, sign, at, value) && better(value)) {
            best = value;
            best_at = at;
            moved = true;
          }
        }
      }
      if (!moved) {
        bool small = true;
        for (double& s : step) {
          s *= 0.5;
          if (s > 1.0e-9) small = false;
        }
        if (small) break;
      }
    }
    any = true;
    if (sign < 0) {
      lo = best;
    } else {
      hi = best;
    }
  }
  return any && lo <= hi;
}

// Single-precision limits that still contain the double-precision range.
float round_down(double v) {
  float f = static_cast<float>(v);
  if (static_cast<double>(f) > v) f = std::nextafter(f, -std::numeric_limits<float>::infinity());
  return f;
}
float round_up(double v) {
  float f = static_cast<float>(v);
  if (static_cast<double>(f) < v) f = std::nextafter(f, std::numeric_limits<float>::infinity());
  return f;
}

}  // namespace

bool Convert_Cell_Limits() {
  bool found = false;
  job::Job_Data& j = job::Job();
  auto& ili = j.Arrays.ILI;
  auto& lower = j.Arrays.VLIM1;
  auto& upper = j.Arrays.VLIM2;
  if (!ili.allocated() || !lower.allocated() || !upper.allocated()) return false;
  const std::size_t nre = std::min<std::size_t>(static_cast<std::size_t>(std::max(j.Control.Nre, 0)), ili.size());
  const std::size_t nlim = std::min(lower.size(), upper.size());
  // The limits as read: a number converted for one pattern or phase keeps
  // its direct-cell box for the others.
  const std::vector<float> read_lower(lower.data(), lower.data() + nlim);
  const std::vector<float> read_upper(upper.data(), upper.data() + nlim);
  // The numbers of the limit lines (inside the limit arrays), and those
  // whose limits are converted already.
  std::vector<char> limited(nlim + 1, 0), converted(nlim + 1, 0);
  for (std::size_t k = 0; k < nre; ++k) {
    const int p = ili(k);
    if (p >= 1 && static_cast<std::size_t>(p) <= nlim) limited[static_cast<std::size_t>(p)] = 1;
  }
  auto limited_number = [&](const codes::Refinable_Item& item) {
    const int p = item.Stored_Number();
    return (p >= 1 && static_cast<std::size_t>(p) <= nlim && limited[static_cast<std::size_t>(p)] != 0) ? p : 0;
  };
  // A phase's box, once it holds limits, is not overwritten by a pattern in
  // which the phase has none (its cell there may not even be set).
  std::array<bool, job::kMaxPhases> box_limited{};

  const int npatt = detail::pattern_count();
  const int nph = detail::phase_count();
  for (int i = 1; i <= npatt; ++i) {
    if (j.Sizes.Pattern_Flag[static_cast<std::size_t>(i - 1)] == 0) continue;
    for (int ph = 1; ph <= nph; ++ph) {
      const auto& cell = job::Microstructure(ph).Phase_Cell_Table[static_cast<std::size_t>(i - 1)];
      Box box{};
      for (std::size_t m = 0; m < 6; ++m) box[m] = {cell[m], cell[m]};
      // A limited cell constant spans its limits as read. A number's limits
      // are lengths or angles as the first constant carrying it is: a
      // hexagonal cell's gamma, tied to a's number for G*12 = G*11/2, keeps
      // its own value.
      bool limited_here = false;
      std::array<std::pair<int, bool>, 6> kinds{};
      std::size_t n_kinds = 0;
      codes::For_Each_Cell_Item(ph, i, [&](const codes::Refinable_Item& item) {
        const int p = limited_number(item);
        if (p == 0) return;
        const int m = item.Address.Slot - job::phase_slot::kCellFirst;
        if (m < 0 || m >= 6) return;
        const bool angle = m >= 3;
        const auto known = std::find_if(kinds.begin(), kinds.begin() + static_cast<std::ptrdiff_t>(n_kinds),
                                        [p](const std::pair<int, bool>& k) { return k.first == p; });
        if (known != kinds.begin() + static_cast<std::ptrdiff_t>(n_kinds)) {
          if (known->second != angle) return;
        } else if (n_kinds < kinds.size()) {
          kinds[n_kinds++] = {p, angle};
        }
        found = true;
        limited_here = true;
        const double a = read_lower[static_cast<std::size_t>(p - 1)];
        const double b = read_upper[static_cast<std::size_t>(p - 1)];
        box[static_cast<std::size_t>(m)] = {std::min(a, b), std::max(a, b)};
      });
      if (!found) continue;
      bool lengths_positive = true;
      for (std::size_t m = 0; m < 3; ++m) lengths_positive = lengths_positive && box[m][0] > 0.0;
      if (lengths_positive) {
        // Each number not yet converted takes the range of the first cell
        // component carrying it; with no cell in the box its limits stay.
        std::array<int, 6> tried{};
        std::size_t n_tried = 0;
        codes::For_Each_Cell_Item(ph, i, [&](const codes::Refinable_Item& item) {
          const int p = limited_number(item);
          if (p == 0 || converted[static_cast<std::size_t>(p)] != 0) return;
          if (std::find(tried.begin(), tried.begin() + static_cast<std::ptrdiff_t>(n_tried), p) !=
              tried.begin() + static_cast<std::ptrdiff_t>(n_tried))
            return;
          tried[n_tried++] = p;
          double lo = 0.0, hi = 0.0;
          if (!component_range(box, item.Address.Slot - job::phase_slot::kCellFirst, lo, hi)) return;
          lower(static_cast<std::size_t>(p - 1)) = round_down(lo);
          upper(static_cast<std::size_t>(p - 1)) = round_up(hi);
          converted[static_cast<std::size_t>(p)] = 1;
        });
      }
      auto& limited_box = box_limited[static_cast<std::size_t>(ph - 1)];
      if (limited_box && !limited_here) continue;
      limited_box = limited_box || limited_here;
      auto& table = job::Phase(ph).Cell_Limits;
      for (std::size_t m = 0; m < 6; ++m) table[m] = {static_cast<float>(box[m][0]), static_cast<float>(box[m][1])};
    }
  }
  return found;
}

}  // namespace refine::names
