// The common point tail of every profile sum: the derivatives of the
// pattern's background items (those of the background Compute_Pattern_Background
// computes), YC of the point and, for a refined pattern, the weighted point
// in the normal equations (weighting schemes 0 to 3). Entries carry the
// multipliers of their items. A weight that would be infinite or not a
// number (zero variance, zero IWW, a zero denominator) is 0.
#include <algorithm>
#include <cmath>

#include "foundations/maths_state.h"
#include "refine/pattern/pattern.h"
#include "refine/pattern/pattern_background.h"
#include "refine/pattern/pattern_internal.h"

namespace refine::pattern {

using namespace detail;

namespace {

double safe_inverse(double v) { return v > 0.0 && std::isfinite(v) ? 1.0 / v : 0.0; }

}  // namespace

void Point_Background_And_Normal_Equations(int i, int n, float t, float yb, Interval_Cache& cache) {
  job::Job_Data& j = job::Job();
  job::Dynamic_Arrays& a = j.Arrays;
  const job::Pattern_Control& pc = job::Pattern(n);
  const int np = std::clamp(j.Control.Refined_Parameter_Count, 0, std::max(j.Sizes.MaxPARAM, 0));
  Point_Work* const work = Current_Point_Work();
  float* deriv = work != nullptr ? work->Deriv.data() : a.DERIV.data();
  auto add = [&](int s, float v) {
    const job::Parameter_Slot& g = job::Global_Slot(n, s);
    if (g.Number >= 1 && g.Number <= np) deriv[ix(g.Number)] += g.Multiplier * v;
  };
  const Background_Flags flags = Pattern_Background_Flags(n);
  const bool neg = pc.Nba_Sign < 0;
  const std::vector<std::uint8_t>& clipped = State().Clipped[ix(n)];
  const bool was_clipped = i >= 1 && static_cast<std::size_t>(i) <= clipped.size() && clipped[ix(i)] != 0;
  if (np > 0 && flags.Analytical && !was_clipped) {
    if (flags.Point_List) {
      const Background_Point_View v = Background_Points(n);
      const int mt = v.count();
      const float p1 = mt >= 1 ? v.position(1) : 0.0f;
      if (mt == 1 || (mt >= 1 && t < p1 && p1 >= pc.Thmin && i < First_Interpolated_Point(n, p1))) {
        add(13 + v.item(1), 1.0f);
      } else if (mt >= 2) {
        // k: the first position above t, searched forward from the last
        // interval (past every position the point has passed).
        if (i < cache.Last_Point) cache.Interval = 1;
        int k = std::clamp(cache.Interval + 1, 2, mt);
        while (k <= mt && v.position(k) <= t) ++k;
        if (k > mt) {
          add(13 + v.item(mt), 1.0f);
          cache.Interval = mt - 1;
        } else {
          const float dx = v.position(k) - v.position(k - 1);
          const float f = std::fabs(dx) > 1e-4f ? (t - v.position(k - 1)) / dx : 0.0f;
          add(13 + v.item(k - 1), 1.0f - f);
          add(13 + v.item(k), f);
          cache.Interval = k - 1;
        }
        cache.Last_Point = i;
      }
    } else {
      add(14, 1.0f);
      if (neg && pc.Nba == 4) {
        const float phi = Cosine_Factor(n);
        for (int k = 1; k <= 17; ++k) add(14 + k, tavelox::maths::Cos_Deg_sp(phi * t * static_cast<float>(k)));
      } else if (neg && pc.Nba == 5) {
        const float th = std::acos(Chebyshev_Variable(n, t));
        for (int k = 1; k <= 23; ++k) add(14 + k, std::cos(static_cast<float>(k) * th));
      } else {
        const float r = Polynomial_Variable(n, t);
        float rk = 1.0f;
        for (int k = 1; k <= 8; ++k) {
          rk *= r;
          add(14 + k, rk);
        }
        const float X = std::max(t, 0.1f);
        add(23, 1.0f / X);
        add(24, 1.0f / (X * X));
        add(25, 1.0f / (X * X * X));
        if (neg && pc.Nba == 1) {
          const double q = Debye_Q(n, t);
          if (q > 0.0) {
            for (int u = 1; u <= 6; ++u) {
              const double R = job::Global_Slot(n, (job::global_slot::kBackgroundFirst + 17) + u).Value,
                           Au = job::Global_Slot(n, (job::global_slot::kBackgroundFirst + 11) + u).Value;
              const double z = q * R;
              if (std::fabs(z) < 1e-4) {
                add(25 + u, 1.0f);
                add(31 + u, static_cast<float>(-Au * q * q * R / 3.0));
              } else {
                add(25 + u, static_cast<float>(std::sin(z) / z));
                add(31 + u, static_cast<float>(Au * (z * std::cos(z) - std::sin(z)) / (z * R)));
              }
            }
          }
        }
      }
    }
  }
  if (np > 0 && flags.Transformed_File) {
    const float ca = job::Global_Slot(n, job::global_slot::kBackgroundFirst).Value;
    if (const auto tp = Transformed_Background(i, n)) {
      add(14, tp->Raw);
      add(15, 1.0f);
      add(16, t * ca * tp->Slope);
      add(17, ca * tp->Slope);
    } else {
      add(14, a.BK(ix(i), ix(n)));
    }
  }
  const int nprof = Background_Profile_Count(n);
  for (int u = 1; u <= nprof && np > 0 && !was_clipped; ++u) add(290 + u, Background_Profile_Value(i, u, n));

  a.YC(ix(i), ix(n)) = yb;
  if (std::abs(pc.Job) >= 2) return;
  const float bg = Get_Point_Background(i, n);
  const double y = a.Y(ix(i), ix(n));
  const double yc = static_cast<double>(yb) + bg;
  const double res = y - yc;
  float& var = a.VAR(ix(i), ix(n));
  double w = 0.0;
  switch (pc.Iwg) {
    case 1: {
      const int iww = a.IWW(ix(i), ix(n));
      if (iww != 0) {
        const float fnorm = pc.Cnorm > 0.0f ? pc.Cnorm : 1.0f;
        var = static_cast<float>(std::fabs(yc / iww) * fnorm);
        w = safe_inverse(var);
      }
      break;
    }
    case 2: {
      const double s = (2.0 * yc + y) * 0.2 / 3.0;
      w = safe_inverse(s * s + var);
      break;
    }
    case 3: {
      // The WGHT record: v2..v7 are its six values.
      const auto& v = a.WGHT.allocated() && a.WGHT.size() >= static_cast<std::size_t>(n)
                          ? a.WGHT(ix(n)).Values
                          : job::Weight_Record{}.Values;
      const double r7 = v[5];
      const double s = r7 * y + (1.0 - r7) * yc;
      w = safe_inverse(v[0] * s * v[0] * s + var + v[1] * s + v[3]);
      break;
    }
    default:
      w = safe_inverse(var);
      break;
  }
  if (work != nullptr) {
    // Added afterwards in point order by the point loop.
    std::copy(deriv, deriv + np, work->Row_Out);
    work->Weight = w * pc.W_PAT;
    work->Residual = res;
    work->Recorded = true;
    return;
  }
  Add_Point_To_Normal_Equations(std::span<const float>(deriv, static_cast<std::size_t>(np)), np,
                                w * pc.W_PAT, res);
}

}  // namespace refine::pattern
