// Building the intensity matrix from the profile table.
#include <algorithm>
#include <cstddef>

#include "plot/profile_tools/records/profile_tools_records.h"
#include "plot/views/contour/contour_data.h"
#include "plot/views/views_xspace.h"

namespace plot::views::contour {

namespace pt = plot::profile_tools;

Contour_Data_Type& Contour_Data() {
  static Contour_Data_Type data;
  return data;
}

namespace {

bool xspace_allowed(std::string_view name) {
  for (std::string_view s : {"2theta", "TOF", "mono", "Distance", "Lambda"})
    if (name == s) return true;
  return false;
}

// Points of a profile that can be read: Npts cut to the arrays that hold them.
std::size_t usable(const tavelox::patterns::Diffraction_Pattern_Type& m) {
  return std::min({static_cast<std::size_t>(std::max(m.Npts, 0)), m.X.size(), m.Y.size()});
}

// Strictly rising or strictly falling over all of them (fewer than three
// count as ordered, as do two distinct ones).
bool temperatures_ordered(pt::Profile_Table_Type& t, int n) {
  if (n < 2) return true;
  const float t1 = t.Mono(1).T_Sample, t2 = t.Mono(2).T_Sample;
  if (!(t1 != t2)) return false;  // equal or NaN
  const bool rising = t2 > t1;
  for (int j = 2; j <= n; ++j) {
    const float a = t.Mono(j - 1).T_Sample, b = t.Mono(j).T_Sample;
    if (rising ? !(b > a) : !(b < a)) return false;
  }
  return true;
}

}  // namespace

void Build_Contour_Data(float x_from, float x_to, int first, int last, bool& failed, std::string& message) {
  failed = true;
  message.clear();
  pt::Profile_Table_Type& t = pt::Profile_Table();
  const int n = std::clamp(t.nperfiles, 0, static_cast<int>(t.Mono_Slots.size()));
  if (!xspace_allowed(Xspace_Vars().Xspace.trimmed())) {
    message = "Graphic type not permitted in present xspace";
    return;
  }
  // The profiles must share their points: the same number of them and the
  // same x values over the points in use.
  for (int j = 1; j < n; ++j)
    if (usable(t.Mono(j)) != usable(t.Mono(j + 1))) {
      message = "X Size mismatch data";
      return;
    }
  for (int j = 1; j < n; ++j) {
    const auto& a = t.Mono(j).X;
    const auto& b = t.Mono(j + 1).X;
    const std::size_t np = usable(t.Mono(j));
    for (std::size_t i = 0; i < np; ++i)
      if (!(a[i] == b[i])) {
        message = "X-values of different patterns are not equal ";
        return;
      }
  }
  int i1 = 0, i2 = 0;
  if (n >= 1) {
    const auto& m = t.Mono(1);
    const int np = static_cast<int>(usable(m));
    if (np > 0) {
      i1 = np;
      for (int i = 1; i <= np; ++i)
        if (m.X[static_cast<std::size_t>(i - 1)] > x_from) {
          i1 = i;
          break;
        }
      i2 = 1;
      for (int i = np; i >= 1; --i)
        if (m.X[static_cast<std::size_t>(i - 1)] < x_to) {
          i2 = i;
          break;
        }
    }
  }
  const int nx = i2 - i1 + 1;
  const int ny = last - first + 1;
  if (ny < 4) {
    message = "Data points along Y < 4";
    return;
  }
  if (nx < 10) {
    message = "Data points along X < 10";
    return;
  }
  // Kept profiles must exist (a range beyond the table is refused as too few).
  if (first < 1 || last > n) {
    message = "Data points along Y < 4";
    return;
  }
  Contour_Data_Type& d = Contour_Data();
  d.Contour_X.assign(static_cast<std::size_t>(nx), 0.0f);
  d.Contour_Y.assign(static_cast<std::size_t>(ny), 0.0f);
  d.Contour_Z.assign(static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny), 0.0f);
  const auto& x1 = t.Mono(1).X;
  std::copy_n(x1.begin() + (i1 - 1), nx, d.Contour_X.begin());
  const bool ordered = temperatures_ordered(t, n);
  for (int l = 1; l <= ny; ++l) {
    const int p = first + l - 1;
    d.Contour_Y[static_cast<std::size_t>(l - 1)] = ordered ? t.Mono(p).T_Sample : static_cast<float>(p);
    const auto& y = t.Mono(p).Y;
    std::copy_n(y.begin() + (i1 - 1), nx, d.Contour_Z.begin() + static_cast<std::ptrdiff_t>(l - 1) * nx);
  }
  d.Contour_Y_Title = ordered ? "Temperature" : "Pattern";
  d.Built = true;
  failed = false;
}

void Reset_Contour_Data() {
  Contour_Data() = Contour_Data_Type{};
  Multi_Prefs() = Multi_Graph_Preferences{};
}

}  // namespace plot::views::contour
