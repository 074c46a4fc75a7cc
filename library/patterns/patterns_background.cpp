// Backgrounds of a pattern: linear interpolation between points, a polynomial
// in X/p - 1, the iterative smoothing estimate (peaks cut away because no
// point may rise above its observed intensity), and background files of
// polynomial coefficients or interpolation nodes.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "foundations/maths_matrix.h"
#include "foundations/strings_text.h"
#include "foundations/textio_units.h"
#include "patterns/patterns_internal.h"

namespace tavelox::patterns {

namespace {

// Npts and the length of X can disagree, and the smaller one bounds the loops: Npts 100 with 80
// positions gives 80, a negative Npts gives 0.
std::size_t point_count(const Diffraction_Pattern_Type& pat) {
  return std::min(static_cast<std::size_t>(std::max(pat.Npts, 0)), pat.X.size());
}

// Linear interpolation over the nodes (pos, val), flat before the first node
// (from the nearest point) and after the last, the closing node at X_Max.
void interpolate_nodes(Diffraction_Pattern_Type& pat, std::vector<float> pos, std::vector<float> val) {
  const std::size_t npts = point_count(pat);
  if (pos.empty() || npts == 0) return;
  // Bgr only grows here; entries beyond npts in a longer array keep their old values.
  if (pat.Bgr.size() < npts) pat.Bgr.resize(npts, 0.0f);
  std::size_t i0 = 0;  // 0-based start of the interpolation
  // When the first node lies below X_Min there is nothing to fill in front, and the interpolation
  // starts at the first point.
  if (pos.front() - pat.X_Min >= 0.0f) {
    int start = 0;
    if (pat.Constant_Step && pat.Step > 0.0f) {
      // Adding 1.5 rounds to the nearest 1-based point: X_Min 10, step 0.5 and a node at 11.2 give
      // 2.4 + 1.5 = 3.9, so point 3 at 11.0. The comparison with npts comes before the cast
      // because a float too large for int has no defined conversion.
      const float q = (pos.front() - pat.X_Min) / pat.Step + 1.5f;
      start = q >= static_cast<float>(npts) ? static_cast<int>(npts) : static_cast<int>(q);
    } else {
      start = maths::Bisect_Table_N(pat.X, static_cast<int>(npts), pos.front());
    }
    // At least one point is filled, which also keeps start - 1 from wrapping when it becomes
    // unsigned.
    start = std::clamp(start, 1, static_cast<int>(npts));
    std::fill(pat.Bgr.begin(), pat.Bgr.begin() + start, val.front());
    // The last filled point is visited again by the loop, which replaces the flat value if that
    // point lies at or above the first node.
    i0 = static_cast<std::size_t>(start - 1);
  }
  // The last value is carried on to X_Max. A last node beyond X_Max needs no closing node, since
  // the points then lie before it.
  if (pos.back() - pat.X_Max <= 0.0f) {
    pos.push_back(pat.X_Max);
    val.push_back(val.back());
  }
  const std::size_t m = pos.size();
  std::size_t k0 = 1;
  for (std::size_t i = i0; i < npts; ++i) {
    const float x = pat.X[i];
    // The point where the interpolation starts may lie just below the first
    // node (the one the bisection finds, or the nearest of a constant step):
    // it stays flat, as every point before it, not extrapolated downwards.
    if (x < pos.front()) {
      pat.Bgr[i] = val.front();
      continue;
    }
    // The search finds the first node strictly above x, so pos[k - 1] is at or below it. It
    // resumes from k0 instead of the first node, which relies on X and the positions increasing.
    std::size_t k = k0;
    while (k < m && !(pos[k] > x)) ++k;
    if (k < m) {
      const float d = pos[k] - pos[k - 1];
      // Nodes closer than 1.0e-4 count as a step with slope 0, which avoids dividing by a zero
      // width, as when the last node already sits on X_Max. Otherwise nodes (10, 100) and (20,
      // 140) give slope 4, and x = 15 gets 120.
      const float slope = std::abs(d) > 1.0e-4f ? (val[k] - val[k - 1]) / d : 0.0f;
      pat.Bgr[i] = val[k - 1] + (x - pos[k - 1]) * slope;
      k0 = std::max<std::size_t>(k - 1, 1);
    } else {
      pat.Bgr[i] = val[m - 1];
    }
  }
}

bool is_background_data_line(std::string_view line) {
  const std::string_view s = textio::trim_left(line);
  return !s.empty() && s[0] != '!' && s[0] != '#';
}

}  // namespace

void Set_Background_From_Points(Diffraction_Pattern_Type& pat, std::span<const float> values,
                                std::span<const float> positions, int n) {
  // The shortest of n and the two spans decides how many nodes are used; with none, Bgr is left as
  // it was.
  const std::size_t m = std::min({static_cast<std::size_t>(std::max(n, 0)), values.size(), positions.size()});
  if (m == 0) return;
  interpolate_nodes(pat, std::vector<float>(positions.begin(), positions.begin() + static_cast<std::ptrdiff_t>(m)),
                    std::vector<float>(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(m)));
}

void Set_Background_Polynomial(Diffraction_Pattern_Type& pat, float p, std::span<const float> c, int nc) {
  const auto npts = static_cast<std::size_t>(std::max(pat.Npts, 0));
  // Bgr is zeroed before p is tested, so p = 0 leaves a zero background instead of dividing by it.
  // Points without a position in X also stay 0.
  pat.Bgr.assign(npts, 0.0f);
  const std::size_t terms = std::min(static_cast<std::size_t>(std::max(nc, 0)), c.size());
  if (p == 0.0f) return;
  for (std::size_t i = 0; i < npts && i < pat.X.size(); ++i) {
    const float t = pat.X[i] / p - 1.0f;
    float sum = 0.0f;
    float power = 1.0f;
    // The power is built up term by term: p = 50 and X = 75 give t = 0.5, and coefficients 100,
    // 20, 8 sum to 100 + 10 + 2 = 112.
    for (std::size_t k = 0; k < terms; ++k) {
      sum += c[k] * power;
      power *= t;
    }
    pat.Bgr[i] = sum;
  }
}

void Calc_Background_Iterative(Diffraction_Pattern_Type& pat, int passes, int n, std::optional<float> xmin,
                               std::optional<float> xmax) {
  Clear_Error_DiffPatt();
  const std::size_t npts = std::min(point_count(pat), pat.Y.size());
  if (npts < 1) {
    detail::fail("No Pattern points are defined");
    return;
  }
  // The average below divides by twice the half-width, so 0 is refused as soon as one pass is
  // requested. With no passes the result is just the capped intensities.
  if (passes >= 1 && n < 1) {
    detail::fail("The half-width of the smoothing window must be at least 1 point");
    return;
  }
  const int half = std::max(n, 0);
  const float a = xmin.value_or(pat.X_Min);
  const float b = xmax.value_or(pat.X_Max);
  std::size_t count = 0;
  for (std::size_t i = 0; i < npts; ++i)
    if (a <= pat.X[i] && pat.X[i] <= b) ++count;
  if (count < 1) {
    detail::fail("No background points was determined into the range");
    return;
  }
  // The range is the points counted: bracketing the limits instead would put
  // it one point low whenever a limit lies on a point.
  std::size_t j1 = 0;
  while (!(a <= pat.X[j1] && pat.X[j1] <= b)) ++j1;
  const std::size_t j2 = j1 + count - 1;
  if (j1 == j2) {
    detail::fail("Lower and Upper index for Xmin and Xmax are the same");
    return;
  }
  // j2 was derived from a count, which is right only if the points in range are contiguous;
  // unordered positions are caught here.
  for (std::size_t i = j1; i <= j2; ++i)
    if (!(a <= pat.X[i] && pat.X[i] <= b)) {
      detail::fail("Error in total numbers of points into the defined range");
      return;
    }
  const auto h = static_cast<std::size_t>(half);
  // The work array has h extra places at each end so that the window of every point exists. Point
  // j1 + k sits at e[h + k], and its window runs from e[k] to e[k + 2h].
  std::vector<float> e(count + 2 * h);
  std::fill(e.begin(), e.begin() + static_cast<std::ptrdiff_t>(h), pat.Y[j1]);
  std::copy(pat.Y.begin() + static_cast<std::ptrdiff_t>(j1), pat.Y.begin() + static_cast<std::ptrdiff_t>(j2 + 1),
            e.begin() + static_cast<std::ptrdiff_t>(h));
  std::fill(e.begin() + static_cast<std::ptrdiff_t>(h + count), e.end(), pat.Y[j2]);
  float lowest = pat.Y[j1];
  float sum = 0.0f;
  for (std::size_t i = j1; i <= j2; ++i) {
    lowest = std::min(lowest, pat.Y[i]);
    sum += pat.Y[i];
  }
  const float mean = sum / static_cast<float>(count);
  // Strong peaks are cut before the first pass: a mean of 100 and a lowest value of 80 give a
  // limit of 140. Only the copy is cut, not pat.Y.
  const float limit = mean + 2.0f * (mean - lowest);
  for (float& v : e) v = std::min(v, limit);
  std::vector<float> s(e.size());
  // Each pass reads e and writes s, so an average never mixes values of the old and the new pass.
  for (int pass = 0; pass < passes; ++pass) {
    std::fill(s.begin(), s.end(), 0.0f);
    for (std::size_t k = 0; k < count; ++k) {
      float acc = 0.0f;
      for (std::size_t d = 0; d <= 2 * h; ++d)
        if (d != h) acc += e[k + d];
      // The centre is left out of the sum, hence the divisor 2 * half. With half = 1 and
      // neighbours 10 and 14, an observed 50 becomes 12, while an observed 11 stays 11.
      s[h + k] = std::min(pat.Y[j1 + k], acc / static_cast<float>(2 * half));
    }
    // The margins must follow the new end values, or the next pass would pull the ends back
    // towards the old ones.
    std::fill(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(h), s[h]);
    std::fill(s.begin() + static_cast<std::ptrdiff_t>(h + count), s.end(), s[h + count - 1]);
    e.swap(s);
  }
  pat.Bgr.assign(std::max(static_cast<std::size_t>(pat.Npts), npts), 0.0f);
  std::copy(e.begin() + static_cast<std::ptrdiff_t>(h), e.begin() + static_cast<std::ptrdiff_t>(h + count),
            pat.Bgr.begin() + static_cast<std::ptrdiff_t>(j1));
}

void Read_Background_File(std::string_view filename, std::string_view mode, Diffraction_Pattern_Type& pat) {
  Clear_Error_DiffPatt();
  const std::string name(textio::trim_right(filename));
  if (!textio::file_exists(name)) {
    set_error(DiffPatt_Error, DiffPatt_Error_Text, " The file ", name, " doesn't exist");
    return;
  }
  const int unit = strings::Get_Free_Logical_Unit();
  if (unit < 1 || textio::open_unit(unit, name, textio::OpenMode::Read) != 0) {
    set_error(DiffPatt_Error, DiffPatt_Error_Text, " Error opening the file: ", name);
    return;
  }
  // One classifier for both passes: a line whose first non-blank character is
  // "!" or "#" is a remark, and so is what follows the two numbers of a data
  // line ("10.0  120.  ! first node").
  detail::Line_Reader r(unit);
  // The first pass only counts data lines; the second stops once that many have been read.
  std::size_t n = 0;
  while (r.next(132) == 0)
    if (is_background_data_line(r.rec)) ++n;
  r.rewind();
  // a takes the first number of each line, a coefficient for POL or a position for INT; b takes
  // the second, which only INT uses.
  std::vector<float> a;
  std::vector<float> b;
  a.reserve(n + 1);
  b.reserve(n + 1);
  while (a.size() < n && r.next(132) == 0) {
    if (!is_background_data_line(r.rec)) continue;
    detail::Free_Numbers nums(r);
    nums.start_on_current();
    float x = 0.0f;
    float v = 0.0f;
    if (nums.next_float(x, true) != 0 || nums.next_float(v, true) != 0) {
      r.fail(" Error reading background file!");
      textio::close_unit(unit);
      return;
    }
    a.push_back(x);
    b.push_back(v);
  }
  const std::string upper = strings::Upper_Case_Copy(mode.substr(0, std::min<std::size_t>(3, mode.size())));
  if (upper == "POL") {
    const auto npts = static_cast<std::size_t>(std::max(pat.Npts, 0));
    pat.Bgr.assign(npts, 0.0f);
    for (std::size_t i = 0; i < npts && i < pat.X.size(); ++i) {
      // The origin is fixed at 50 here: at X = 50 the background equals the first coefficient, at
      // X = 100 the sum of all of them.
      const float t = pat.X[i] / 50.0f - 1.0f;
      float sum = 0.0f;
      float power = 1.0f;
      for (const float coef : a) {
        sum += coef * power;
        power *= t;
      }
      pat.Bgr[i] = sum;
    }
  } else if (upper == "INT") {
    // interpolate_nodes would return silently without nodes, so a file with no data lines is
    // reported here. For POL the same file gives a zero background.
    if (a.empty()) {
      r.fail(" Error reading background file!");
      textio::close_unit(unit);
      return;
    }
    interpolate_nodes(pat, a, b);
  } else {
    // The mode is checked only after the file has been read, so an unreadable data line is
    // reported first. The pattern is unchanged on this path.
    textio::close_unit(unit);
    detail::fail(" Not a valid mode");
    return;
  }
  if (textio::close_unit(unit) != 0) detail::fail(" Problems closing data file");
}

}  // namespace tavelox::patterns
