#include "refine/profiles/profiles_instrumental.h"

#include <algorithm>
#include <cmath>

#include "refine/job/job_data.h"
#include "refine/profiles/profiles_functions.h"

namespace refine::profiles {

namespace {

using job::Resolution_Row;
using job::Resolution_Tables;

// The row pair and fraction of the look-up at x: lo = hi when x lies outside
// the abscissae (or the table has one row), f the weight of hi. False when
// the abscissae do not ascend around x (nothing is set then).
struct Lookup {
  const Resolution_Row* lo = nullptr;
  const Resolution_Row* hi = nullptr;
  float f = 0.0f;
  float at(float Resolution_Row::*column) const noexcept { return lo->*column + (hi->*column - lo->*column) * f; }
};

bool look_up(const Resolution_Tables& t, float x, Lookup& out) noexcept {
  const int n = std::min(t.Row_Count, job::kMaxResolutionRows);
  if (n < 1) return false;
  const Resolution_Row* rows = t.Table.data();
  if (x < rows[0].X) {
    out = {&rows[0], &rows[0], 0.0f};
    return true;
  }
  if (x >= rows[n - 1].X) {
    out = {&rows[n - 1], &rows[n - 1], 0.0f};
    return true;
  }
  // The first i with x_i <= x < x_(i+1) is the first i with x < x_(i+1): every
  // earlier abscissa lies at or below x (and x_1 does, after the test above),
  // whether the table ascends or not. Four abscissae are tested per branch.
  int j = 1;
  while (j + 3 < n && !((x < rows[j].X) | (x < rows[j + 1].X) | (x < rows[j + 2].X) | (x < rows[j + 3].X))) j += 4;
  for (; j < n; ++j) {
    if (x < rows[j].X) {
      const Resolution_Row& lo = rows[j - 1];
      out = {&lo, &rows[j], (x - lo.X) / (rows[j].X - lo.X)};
      return true;
    }
  }
  return false;  // x compares false with every abscissa (NaN)
}

// The element (r, n) of a reflection array, or nothing outside its extents.
float* element(job::Dynamic_Array<float>& a, int r, int n) noexcept {
  if (r < 1 || n < 1 || static_cast<std::size_t>(r) > a.extent(0) || static_cast<std::size_t>(n) > a.extent(1))
    return nullptr;
  return &a(static_cast<std::size_t>(r - 1), static_cast<std::size_t>(n - 1));
}

}  // namespace

void Resolution_Widths_Refl(int n, int k, int r, float x, float t2, float t, float c) noexcept {
  if (n < 1 || n > job::kMaxPatterns) return;
  job::Job_Data& jd = job::Job();
  job::Dynamic_Arrays& a = jd.Arrays;
  float* ggi = element(a.GGI, r, n);
  float* cci = element(a.CCI, r, n);
  float* sl = element(a.SL_I, r, n);
  float* dl = element(a.DL_I, r, n);
  if (ggi == nullptr || cci == nullptr || sl == nullptr || dl == nullptr) return;
  const Resolution_Tables& res = jd.Resolution[static_cast<std::size_t>(n - 1)];
  const int kind = jd.Patterns[static_cast<std::size_t>(n - 1)].Res;
  const auto& row = res.Rows[k == 2 ? 1 : 0];
  const float u = row[0], v = row[1], w = row[2], px = row[3], py = row[4], pz = row[5];
  switch (kind) {
    case 1:
      *ggi = u * t2 + v * t + w;
      *cci = px * t + py / c + pz;
      break;
    case 2:
      *ggi = u * t2 + v * t + w;
      *cci = (px * x + py) * x + pz;
      break;
    case 3:
      *ggi = (u * x + v) * x + w;
      *cci = (px * x + py) * x + pz;
      break;
    case -1: {
      // A negative squared width (a poor fit outside its range) counts as 0,
      // not as the root of a negative number.
      const float h = std::sqrt(std::max(0.0f, u * t2 + v * t + w));
      float hg = 0.0f, hl = 0.0f;
      PV_Equivalent_Voigt_Widths(h, px + py * x, hg, hl);
      *ggi = hg * hg;
      *cci = hl;
      break;
    }
    case 4:
    case 8: {
      Lookup l;
      if (!look_up(res, x, l)) return;
      const float hw = l.at(&Resolution_Row::A);
      *ggi = hw * hw;
      *cci = l.at(&Resolution_Row::B);
      if (kind == 8) {
        *sl = l.at(&Resolution_Row::S_L);
        *dl = l.at(&Resolution_Row::D_L);
      }
      return;
    }
    default:
      return;
  }
  if (res.Asymmetry_Given_By_IRF) {
    *sl = res.Table[0].S_L;
    *dl = res.Table[0].D_L;
  }
}

void Resolution_Table_Interp(int n, int r, float d) noexcept {
  if (n < 1 || n > job::kMaxPatterns) return;
  job::Job_Data& jd = job::Job();
  job::Dynamic_Arrays& a = jd.Arrays;
  float* ggi = element(a.GGI, r, n);
  float* cci = element(a.CCI, r, n);
  float* alf = element(a.ALFI, r, n);
  float* bet = element(a.BETI, r, n);
  float* sl = element(a.SL_I, r, n);
  if (ggi == nullptr || cci == nullptr || alf == nullptr || bet == nullptr || sl == nullptr) return;
  const Resolution_Tables& res = jd.Resolution[static_cast<std::size_t>(n - 1)];
  Lookup l;
  if (!look_up(res, d, l)) return;
  if (res.Sig_Gam_From_List) {
    *ggi = l.at(&Resolution_Row::A);
    *cci = l.at(&Resolution_Row::B);
  }
  if (res.Alpha_Beta_From_List) {
    *alf = l.at(&Resolution_Row::Alpha);
    *bet = l.at(&Resolution_Row::Beta);
  }
  if (res.Shift_From_List) *sl = l.at(&Resolution_Row::Shift);
}

}  // namespace refine::profiles
