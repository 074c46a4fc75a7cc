// Background of a pattern and of a point: the per-cycle background of the
// models the program computes (points interpolated linearly with a flat
// extension to Thmax, polynomial with inverse powers and Debye-like terms,
// cosine and Chebyshev series, additional profiles), and the value at one
// point, which for the file background transformed by a, b, c, d is
// interpolated at the transformed abscissa each time it is asked for.
// Single precision as BK; abscissae in the pattern's unit.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundations/maths_matrix.h"
#include "foundations/maths_state.h"
#include "foundations/maths_threads.h"
#include "refine/pattern/pattern.h"
#include "refine/pattern/pattern_background.h"
#include "refine/pattern/pattern_internal.h"
#include "refine/setup/setup_run.h"

namespace refine::pattern {

using namespace detail;

namespace {

// Both limits guard the loops over 1 .. npts: a stored count above MaxPOINT is cut to it and a
// negative one gives 0. The inner max keeps the clamp's bounds in order if MaxPOINT itself is
// negative.
int point_count(int n) noexcept {
  const job::Job_Data& j = job::Job();
  return std::clamp(j.Sizes.NPTS[ix(n)], 0, std::max(j.Sizes.MaxPOINT, 0));
}

// k counts from 1, so k = 1 reads the slot kBackgroundFirst itself.
float coefficient(int n, int k) noexcept {
  return job::Global_Slot(n, (job::global_slot::kBackgroundFirst - 1) + k).Value;
}

// f(i) for points 1 .. npts over the cores, in fixed pieces; each point's
// value is its own.
template <class F>
void over_points(int npts, const F& f) {
  constexpr int kTaskPoints = 1024;
  tavelox::maths::Parallel_For(tavelox::maths::Task_Count(static_cast<std::size_t>(std::max(npts, 0)), kTaskPoints),
                               [&f, npts](int t) {
                                 // Piece 0 takes points 1 to 1024 and piece 1 starts at 1025; with
                                 // 1500 points piece 1 ends at 1500. The pieces do not overlap, so
                                 // f may write to its own point i without locking.
                                 const int i0 = 1 + t * kTaskPoints, i1 = std::min(npts, i0 + kTaskPoints - 1);
                                 for (int i = i0; i <= i1; ++i) f(i);
                               });
}

}  // namespace

namespace detail {

std::optional<Transformed_Point> Transformed_Background(int i, int n) noexcept {
  const job::Pattern_Control& pc = job::Pattern(n);
  const int npts = point_count(n);
  if (npts < 2 || i < 1 || i > npts) return std::nullopt;
  const float c = coefficient(n, 3), d = coefficient(n, 4);
  const float x = TXV(i, n);
  const float xp = (1.0f + c) * x + d;
  // These values stand for point 1 of a free-abscissa pattern, which has no spacing to measure: it
  // gives BK at point 1 and a zero slope.
  float h = 1.0f, dh = 0.0f;
  if (pc.Const_Step != 0) {
    if (pc.Step == 0.0f) return std::nullopt;
    // h is a fractional point number counted from 1: with Thmin 10, Step 0.5 and xp 11.25 it is
    // 3.5, halfway between points 3 and 4.
    h = 1.0f + (xp - pc.Thmin) / pc.Step;
    dh = 1.0f / pc.Step;
  } else if (i >= 2) {
    const float den = x - pc.Thmin;
    if (den == 0.0f) return std::nullopt;
    // The mean spacing from Thmin to this point replaces the step, so that with c = d = 0 h comes
    // back to i, apart from rounding.
    dh = static_cast<float>(i - 1) / den;
    h = 1.0f + (xp - pc.Thmin) * dh;
  }
  // Must come before the cast to int below, which is undefined for a NaN or an infinity.
  if (!std::isfinite(h)) return std::nullopt;
  // jj stays within 1 .. npts - 1 so that jj + 1 exists, but h is not clamped: outside the pattern
  // the end interval is extended as a straight line. For h = 0.5, jj is 1 and the weight -0.5.
  int jj = 1;
  if (h >= static_cast<float>(npts - 1)) jj = npts - 1;
  else if (h >= 1.0f) jj = static_cast<int>(h);
  Transformed_Point tp;
  const float b0 = BK(jj, n), b1 = BK(jj + 1, n);
  tp.Raw = b0 + (b1 - b0) * (h - static_cast<float>(jj));
  tp.Slope = (b1 - b0) * dh;
  return tp;
}

float Background_Profile_Value(int i, int u, int n) noexcept {
  const setup::Run_Setup_State& st = setup::Run_State();
  if (st.Back_Profiles.empty() || i < 1 || i > st.Back_Profile_Points || u < 1 || u > st.Back_Profile_Count ||
      n < 1 || n > st.Back_Profile_Patterns)
    return 0.0f;
  // Points run fastest, then profiles, then patterns: with 100 points and 3 profiles, consecutive
  // patterns lie 300 values apart.
  return st.Back_Profiles[ix(i) + static_cast<std::size_t>(st.Back_Profile_Points) *
                                      (ix(u) + static_cast<std::size_t>(st.Back_Profile_Count) * ix(n))];
}

int Background_Profile_Count(int n) noexcept {
  const job::Pattern_Control& pc = job::Pattern(n);
  if (pc.MORE != 2 && pc.MORE != 3) return 0;
  return std::min(std::clamp(pc.N_Back_Profiles, 0, setup::kMaxBackgroundProfiles),
                  setup::Run_State().Back_Profile_Count);
}

Background_Point_View Background_Points(int n) noexcept {
  const job::Pattern_Control& pc = job::Pattern(n);
  Background_Point_View v;
  v.Positions = pc.Bkg_Position.data();
  v.M = std::clamp(pc.Nba, 0, setup::kMaxBackgroundPoints);
  v.Thmax = pc.Thmax;
  // Needs Positions and M set above, since position(M) reads the last given point.
  v.Closing = v.M >= 1 && v.position(v.M) <= pc.Thmax;
  return v;
}

int First_Interpolated_Point(int n, float p1) noexcept {
  const job::Pattern_Control& pc = job::Pattern(n);
  const int npts = point_count(n);
  if (p1 < pc.Thmin || npts < 1) return 1;
  int c = 1;
  if (pc.Const_Step != 0 && pc.Step > 0.0f) {
    // The 1.5 is 1 for counting from 1 plus 0.5 for rounding: Thmin 10, Step 0.5 and p1 11.3 give
    // 4.1, hence point 4 at 11.5. The comparison with npts precedes the cast, so a huge value
    // never reaches it.
    const float v = (p1 - pc.Thmin) / pc.Step + 1.5f;
    c = v >= static_cast<float>(npts) ? npts : static_cast<int>(v);
  } else {
    const job::Job_Data& j = job::Job();
    c = tavelox::maths::Bisect_Table_N(
        std::span<const float>(j.Arrays.TXV.data() + static_cast<std::size_t>(j.Arrays.TXV.extent(0)) * ix(n),
                               static_cast<std::size_t>(npts)),
        npts, p1);
  }
  return std::clamp(c, 1, npts);
}

double Debye_Q(int n, float x) noexcept {
  const job::Pattern_Control& pc = job::Pattern(n);
  constexpr double pi = std::numbers::pi;
  switch (pc.Uni) {
    // x is 2theta in degrees and the divisor 360/pi turns it into theta in radians: x = 60 gives
    // sin(theta) = 0.5, so Q = 2 pi / Lambda1.
    case 0: return pc.Lambda1 != 0.0f ? 4.0 * pi * std::sin(x / 114.59156) / pc.Lambda1 : 0.0;
    case 1: return x != 0.0f ? 2.0 * pi * pc.Dtt1_Eff / x : 0.0;
    case 2: return pc.Dtt1_Eff != 0.0f ? 2.0 * pi * x / pc.Dtt1_Eff : 0.0;
    case 3: return x;
    case 4: return 2.0 * pi * x;  // S = 1/d
    default: return 0.0;
  }
}

float Polynomial_Variable(int n, float x) noexcept {
  const float bkpos = job::Pattern(n).Bkpos;
  // With Bkpos 50, x = 75 gives 0.5. The zero returned for a zero Bkpos leaves only the constant
  // term of the power series.
  return bkpos != 0.0f ? std::max(x, 0.1f) / bkpos - 1.0f : 0.0f;
}

float Chebyshev_Variable(int n, float x) noexcept {
  const job::Pattern_Control& pc = job::Pattern(n);
  const float width = pc.Thmax - pc.Thmin;
  if (width == 0.0f) return 0.0f;
  // Maps Thmin to -1 and Thmax to 1: for 10 to 110, x = 85 gives 0.5. The clamp keeps the caller's
  // acos defined when x lies outside the range or rounding oversteps it.
  return std::clamp(2.0f * (x - 0.5f * (pc.Thmin + pc.Thmax)) / width, -1.0f, 1.0f);
}

float Cosine_Factor(int n) noexcept {
  const job::Pattern_Control& pc = job::Pattern(n);
  if (pc.Uni != 1) return 1.0f;
  return pc.Thmax != 0.0f ? 180.0f / pc.Thmax : 0.0f;
}

}  // namespace detail

float Get_Point_Background(int i, int n) noexcept {
  const job::Pattern_Control& pc = job::Pattern(n);
  // The sign matters: Nba = 1 with a negative sign is the polynomial with Debye-like terms, whose
  // BK is already final.
  if (!(pc.Nba == 1 && pc.Nba_Sign > 0)) return BK(i, n);
  const auto tp = Transformed_Background(i, n);
  if (!tp) return BK(i, n);
  return coefficient(n, 1) * tp->Raw + coefficient(n, 2);
}

void Compute_Pattern_Background(int p) {
  const job::Job_Data& j = job::Job();
  const job::Pattern_Control& pc = job::Pattern(p);
  const int npts = point_count(p);
  if (npts < 1 || !j.Arrays.BK.allocated()) return;
  const bool neg = pc.Nba_Sign < 0;
  const Background_Flags flags = Pattern_Background_Flags(p);
  if (flags.Point_List) {
    const Background_Point_View v = Background_Points(p);
    const int mt = v.count();
    if (mt < 1) return;
    auto height = [&](int k) { return coefficient(p, v.item(k)); };
    const float p1 = v.position(1);
    // For p1 below Thmin c is 1 and the flat loop does not run. Otherwise point c is written
    // twice, and the interpolated value stands.
    const int c = First_Interpolated_Point(p, p1);
    for (int i = 1; i <= c && p1 >= pc.Thmin; ++i) BK(i, p) = height(1);
    int k = 2;
    // k only moves forward because the abscissae ascend, so this loop must run in order and is not
    // split over the cores.
    for (int i = c; i <= npts; ++i) {
      const float x = TXV(i, p);
      while (k <= mt && v.position(k) <= x) ++k;
      if (k > mt) {
        BK(i, p) = height(mt);  // beyond every background point: flat
        continue;
      }
      const float dx = v.position(k) - v.position(k - 1);
      // Two background points at nearly the same position would divide by almost zero; the height
      // of the earlier one is used instead.
      const float s = std::fabs(dx) > 1e-4f ? (height(k) - height(k - 1)) / dx : 0.0f;
      BK(i, p) = height(k - 1) + s * (x - v.position(k - 1));
    }
  } else if (neg && pc.Nba == 5) {
    over_points(npts, [p](int i) {
      // With t = acos(x), the Chebyshev polynomial of order m is cos(m t), so no recurrence is
      // needed.
      const float t = std::acos(Chebyshev_Variable(p, TXV(i, p)));
      float s = coefficient(p, 1);
      for (int m = 1; m <= 23; ++m) s += coefficient(p, m + 1) * std::cos(static_cast<float>(m) * t);
      BK(i, p) = s;
    });
  } else if (neg && pc.Nba == 4) {
    const float f = Cosine_Factor(p);
    over_points(npts, [p, f](int i) {
      float s = coefficient(p, 1);
      for (int m = 1; m <= 17; ++m)
        s += coefficient(p, m + 1) * tavelox::maths::Cos_Deg_sp(static_cast<float>(m) * f * TXV(i, p));
      BK(i, p) = s;
    });
  } else if (pc.Nba == 0 || (neg && (pc.Nba == 1 || pc.Nba == 3))) {
    over_points(npts, [p](int i) {
      const float X = std::max(TXV(i, p), 0.1f);
      const float t = Polynomial_Variable(p, TXV(i, p));
      float s = 0.0f, tp = 1.0f;
      // Coefficients 1 to 9 multiply powers 0 to 8; tp starts at 1 and gains its factor t after
      // each term.
      for (int m = 0; m <= 8; ++m, tp *= t) s += coefficient(p, m + 1) * tp;
      s += coefficient(p, 10) / X + coefficient(p, 11) / (X * X) + coefficient(p, 12) / (X * X * X);
      BK(i, p) = s;
    });
  } else {
    // Leaves before the profiles and the clipping, so both BK and the clipped flags keep what they
    // held.
    return;  // a background read from a file or filtered: not computed here
  }
  if (neg && pc.Nba == 1) {
    over_points(npts, [p](int i) {
      const double q = Debye_Q(p, TXV(i, p));
      if (!(q > 0.0)) return;
      double s = 0.0;
      for (int k = 1; k <= 6; ++k) {
        const double z = q * coefficient(p, 18 + k);
        // sin(z)/z tends to 1 as z goes to 0, so a zero coefficient 18 + k adds the plain
        // amplitude instead of 0/0.
        s += std::fabs(z) < 1e-6 ? coefficient(p, 12 + k) : coefficient(p, 12 + k) * std::sin(z) / z;
      }
      BK(i, p) += static_cast<float>(s);
    });
  }
  const int nprof = Background_Profile_Count(p);
  if (nprof > 0)
    over_points(npts, [p, nprof](int i) {
      for (int k = 1; k <= nprof; ++k) BK(i, p) += coefficient(p, 277 + k) * Background_Profile_Value(i, k, p);
    });
  std::vector<std::uint8_t>& clipped = State().Clipped[ix(p)];
  // Clears the flags of the previous call, also when the test below is skipped.
  clipped.assign(static_cast<std::size_t>(npts), 0);
  if (std::abs(pc.Job) <= 1) {
    const float ymax = pc.Pattern_Ymax;
    for (int i = 1; i <= npts; ++i) {
      const float v = BK(i, p);
      // Tested on the finished sum, so that a negative part can still be made up by a profile. A
      // value above the limit becomes 0, not the limit: with ymax 500, both 620 and -3 give 0 and
      // a flag. A ymax of 0 or less switches the upper test off.
      if (v < 0.0f || (ymax > 0.0f && v > ymax)) {
        BK(i, p) = 0.0f;
        clipped[ix(i)] = 1;
      }
    }
  }
}

}  // namespace refine::pattern
