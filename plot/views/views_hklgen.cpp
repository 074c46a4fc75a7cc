// The reflection-generation tool's computation.
#include "plot/views/views_hklgen.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "crystal/cell.h"
#include "crystal/reflections.h"
#include "foundations/maths_matrix.h"
#include "foundations/maths_state.h"
#include "plot/profile_tools/records/profile_tools_records.h"
#include "plot/views/views_state.h"
#include "plot/views/views_xspace.h"
#include "spacegroups/symmetry.h"

namespace plot::views {

namespace pt = plot::profile_tools;
namespace sym = tavelox::symmetry;
namespace refl = tavelox::reflections;

namespace {

HKLGen_State g_hkl;

constexpr double kFourPi = 12.566370614359172;

bool known_system(std::string_view s) {
  for (std::string_view k : {"Triclinic", "Monoclinic", "Orthorhombic", "Tetragonal", "Trigonal", "Hexagonal", "Cubic"})
    if (k == s) return true;
  return false;
}

std::string trim(std::string_view s) {
  const auto b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  return std::string(s.substr(b, s.find_last_not_of(' ') - b + 1));
}

// The group of a symbol; false when it names no known crystal system.
bool build_group(std::string_view symbol, sym::SpaceGroup_Type& spg) {
  spg = sym::SpaceGroup_Type{};
  sym::Set_SpaceGroup(symbol, spg);
  return known_system(spg.CrystalSys.trimmed());
}

// The temporary list's capacity that a window may ask for: 80 MB of entries
// and, as the unique reflections are about half the estimate or fewer, some
// two million marks at most (a cubic 5 A cell in d from 0.02 A, 1.39 million
// marks, still fits). A window reaching far beyond that (d or TOF from just
// above 0, q or s to very high values) is refused before anything is made.
constexpr int kMaxHklGen_List = 4000000;

// The d of a TOF for TOF = dtt1 d + dtt2 d^2 (dtt2 not 0): the root r1 =
// (D - dtt1) / (2 dtt2), D = sqrt(dtt1^2 + 4 dtt2 TOF), when it is positive,
// else r2 = -(dtt1 + D) / (2 dtt2); with dtt1 < 0 < dtt2 it is r1, where the
// root that goes to TOF/dtt1 as dtt2 goes to 0 is negative. Each root is
// taken in the form that avoids the cancellation of D against dtt1. NaN
// when the TOF has no real d.
double tof_window_d(float tof, float dtt1, float dtt2) {
  const double t = tof, b = dtt1, a = dtt2;
  const double root = std::sqrt(b * b + 4.0 * a * t);
  const double r1 = b >= 0.0 ? 2.0 * t / (root + b) : (root - b) / (2.0 * a);
  if (r1 > 0.0) return r1;
  return b <= 0.0 ? -2.0 * t / (root - b) : -(b + root) / (2.0 * a);
}

}  // namespace

HKLGen_State& HKLGen() { return g_hkl; }
void Reset_HKLGen() {
  g_hkl = HKLGen_State{};
  Reset_HKLGen_Tool();
}

void HKLGen_Constrain(std::array<float, 6>& c, std::string_view s) {
  if (s == "Monoclinic") {
    c[3] = c[5] = 90.0f;
  } else if (s == "Orthorhombic") {
    c[3] = c[4] = c[5] = 90.0f;
  } else if (s == "Tetragonal") {
    c[1] = c[0];
    c[3] = c[4] = c[5] = 90.0f;
  } else if (s == "Trigonal" || s == "Hexagonal") {
    c[1] = c[0];
    c[3] = c[4] = 90.0f;
    c[5] = 120.0f;
  } else if (s == "Cubic") {
    c[1] = c[2] = c[0];
    c[3] = c[4] = c[5] = 90.0f;
  }
}

bool HKLGen_Accept(std::string_view symbol_text, float value1, float value2, std::string& message) {
  const std::string x(Xspace_Vars().Xspace.trimmed());
  if (x != "2theta" && x != "TOF" && x != "d-space" && x != "q-space" && x != "s-space") {
    message = "xspace not permitted for this operation";
    return false;
  }
  if (x == "2theta" && !(value1 > 0.0f)) {
    message = "Bad wavelength";
    return false;
  }
  if (x == "TOF" && std::fabs(value2) <= 1e-20f && !(value1 > 0.0f)) {
    message = "Error: if dtt2=0 then dtt1 must be > 0";
    return false;
  }
  const std::string symbol = trim(symbol_text);
  if (symbol.empty()) {
    message = "Empty SPGR field";
    return false;
  }
  sym::SpaceGroup_Type spg;
  const bool known = build_group(symbol, spg);
  g_hkl.Crystal_System = std::string(spg.CrystalSys.trimmed());
  if (!known) {
    message = "Bad SPGR, unknow CrystalSys";
    return false;
  }
  g_hkl.Symbol = std::string(spg.HM_Symbol.trimmed());
  // The group is accepted: now the values go into the first profile.
  pt::Profile_Table_Type& t = pt::Profile_Table();
  if (t.nperfiles >= 1 && (x == "2theta" || x == "TOF")) {
    t.Mono(1).Conversion[0] = value1;
    if (x == "TOF") t.Mono(1).Conversion[1] = value2;
  }
  return true;
}

bool HKLGen_Generate(std::string& message) {
  message = " ";
  const std::string x(Xspace_Vars().Xspace.trimmed());
  pt::Profile_Table_Type& t = pt::Profile_Table();
  if (t.nperfiles < 1) {
    message = "No profile loaded";
    return false;
  }
  const auto& p = t.Mono(1);
  const float xmin = Plot().Win_Xmin, xmax = Plot().Win_Xmax;
  const float c0 = p.Conversion[0], c1 = p.Conversion[1];
  float s1 = 0.0f, s2 = 0.0f;
  if (x == "2theta") {
    s1 = tavelox::maths::Sin_Deg_sp(xmin / 2.0f) / c0;
    s2 = tavelox::maths::Sin_Deg_sp(xmax / 2.0f) / c0;
  } else if (x == "TOF" || x == "d-space" || x == "q-space" || x == "s-space") {
    // A d-space or TOF window reaching 0 or below has no bounded list there;
    // in Q or s the lower limit becomes the smallest sin(theta)/lambda below.
    const bool inverse = x == "TOF" || x == "d-space";
    if ((inverse && !(xmin > 0.0f)) || !(xmax > xmin)) {
      message = "Bad window limits";
      return false;
    }
    if (x == "TOF" && std::fabs(c1) <= 1e-20f) {
      s1 = c0 / (2.0f * xmax);
      s2 = c0 / (2.0f * xmin);
    } else if (x == "TOF") {
      s1 = static_cast<float>(0.5 / tof_window_d(xmax, c0, c1));
      s2 = static_cast<float>(0.5 / tof_window_d(xmin, c0, c1));
    } else if (x == "d-space") {
      s1 = 1.0f / (2.0f * xmax);
      s2 = 1.0f / (2.0f * xmin);
    } else if (x == "q-space") {
      s1 = static_cast<float>(static_cast<double>(xmin) / kFourPi);
      s2 = static_cast<float>(static_cast<double>(xmax) / kFourPi);
    } else {
      s1 = xmin / 2.0f;
      s2 = xmax / 2.0f;
    }
  } else {
    message = "xspace not permited";
    return false;
  }
  if (!std::isfinite(s1) || !std::isfinite(s2) || (s1 <= 0.0f && s2 <= 0.0f)) {
    message = "Bad window limits";
    return false;
  }
  if (s1 <= 0.0001f) s1 = 0.0002f;
  if (s1 * s2 < 0.0001f) {
    message = "Error liminf*limsup < 0.0001";
    return false;
  }
  std::array<float, 6> cell = g_hkl.Cell;
  HKLGen_Constrain(cell, g_hkl.Crystal_System);
  g_hkl.Cell = cell;
  for (float v : cell) {
    if (!(v > 0.0f)) {
      message = "Wrong cell parameters";
      return false;
    }
  }
  sym::SpaceGroup_Type spg;
  build_group(g_hkl.Symbol, spg);
  g_hkl.Crystal_System = std::string(spg.CrystalSys.trimmed());
  tavelox::cell::Cell_Type uc;
  tavelox::cell::Set_Unit_Cell({cell[0], cell[1], cell[2]}, {cell[3], cell[4], cell[5]}, uc);
  const int n = std::max(0, refl::Estimate_Num_Reflections(s2 + 0.2f, uc.Cell_Volume, std::nullopt, spg.Multiplicity));
  if (n > kMaxHklGen_List) {
    message = "Bad window limits: too many reflections (over " + std::to_string(kMaxHklGen_List) + " estimated)";
    return false;
  }
  std::vector<refl::Hkl_Entry_Type> list(static_cast<std::size_t>(n));
  int count = 0;
  refl::Unique_Hkl_List(uc, spg, true, s1, s2, "s", count, list);
  count = std::clamp(count, 0, n);
  std::vector<HKLGen_Refl_Type> out(static_cast<std::size_t>(count));
  const std::size_t npts = std::min(static_cast<std::size_t>(std::max(0, p.Npts)), p.X.size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    const refl::Hkl_Entry_Type& e = list[i];
    HKLGen_Refl_Type& r = out[i];
    r.H = {e.H[0], e.H[1], e.H[2]};
    r.S = e.S;
    r.Label = " " + std::to_string(e.H[0]) + " " + std::to_string(e.H[1]) + " " + std::to_string(e.H[2]);
    const float s = e.S;
    if (x == "2theta") {
      // At 2theta = 180 lambda s may round to one ulp above 1.
      r.Position = static_cast<float>(static_cast<double>(std::asin(std::min(c0 * s, 1.0f))) * 114.59155902616465);
    } else if (x == "TOF") {
      r.Position = c0 / (2.0f * s) + c1 / (4.0f * s * s);
    } else if (x == "d-space") {
      r.Position = 1.0f / (2.0f * s);
    } else if (x == "q-space") {
      r.Position = static_cast<float>(kFourPi * static_cast<double>(s));
    } else {
      r.Position = 2.0f * s;
    }
    if (npts > 0) {
      const int j = tavelox::maths::Bisect_Table_N(std::span<const float>(p.X.data(), npts), static_cast<int>(npts),
                                                   r.Position);
      const std::size_t k = static_cast<std::size_t>(std::clamp(j, 1, static_cast<int>(npts)) - 1);
      r.Height = k < p.Y.size() ? p.Y[k] : 0.0f;
    }
  }
  g_hkl.Refl = std::move(out);
  Plot().HKLGen_Refl.clear();
  for (const HKLGen_Refl_Type& r : g_hkl.Refl) Plot().HKLGen_Refl.push_back({r.Position, r.Height});
  return true;
}

}  // namespace plot::views
