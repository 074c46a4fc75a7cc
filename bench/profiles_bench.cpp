// Peak shapes and line broadening, per call: Profile_Function_Value for
// functions 0-13 over a sweep of offsets, and the largest bases of the
// strain (triclinic quartic, m-3 harmonics, cell variance), size (2/m
// harmonics, quadratic form) and shift (triclinic general form) models, with
// their 21 derivatives.
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "crystal/cell.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/profiles/profiles_broadening.h"
#include "refine/profiles/profiles_functions.h"
#include "scattering/peaks.h"

namespace {

using namespace refine;

constexpr int kPattern = 1;
constexpr int kPhase = 1;
constexpr int kOffsets = 256;

// Fills the shared job state that the profile functions read, for one phase and one pattern. It
// runs before every benchmark of the sweep, so changes made by one function number do not reach
// the next.
void set_up_profile() {
  tavelox::peaks::Init_Gauss_Legendre_Points();
  auto& cp = job::Current_Profile();
  cp.Phase = kPhase;
  cp.Fwhm = cp.Fwhm_Right = cp.Tof_Fwhm = 0.12f;
  cp.Side_Weight_Plus = 0.1f, cp.Side_Weight_Minus = 0.08f, cp.Side_Offset = 0.05f;
  cp.S_L = 0.02f, cp.D_L = 0.015f, cp.Asymmetry_On = true;
  cp.Peak_Position = 12.0f;
  cp.Tof_Alpha = 0.3f, cp.Tof_Beta = 0.03f, cp.Tof_Eta = 0.3f, cp.Tof_Temperature = 300.0f;
  cp.Tof_Lambda_Factor = 1.1f;
  job::Global_Slot(kPattern, 9).Value = 1.6f;
  auto& t = job::Shape_Tables(kPhase, kPattern);
  // Pearson_VII_Norm is given only the pattern number and takes the exponent M from the shared
  // tables, so 1.7 must be in place before the call. Only afterwards may the same field be reused
  // for eta.
  t.Shape_Parameter = 1.7f;
  profiles::Pearson_VII_Norm(kPattern);
  t.Shape_Parameter = 0.4f;  // eta of the pseudo-Voigt functions (function 6 sets M back)
  t.Shape_Parameter_Right = 0.6f;
  auto& tab = job::Job().Profiles.Numerical_Profile_Tables;
  // The loops below fill exactly these 3 and 121 entries, so the counts and the loop bounds must
  // change together.
  tab.N_T = 3, tab.N_X = 121;
  for (int k = 0; k < 3; ++k) tab.T[static_cast<std::size_t>(k)] = 10.0f * static_cast<float>(k + 1);
  for (int j = 0; j < 121; ++j) {
    // 121 points in steps of 0.05 run from -3 to 3, both ends included.
    const float x = -3.0f + 0.05f * static_cast<float>(j);
    tab.X[static_cast<std::size_t>(j)] = x;
    for (int k = 0; k < 3; ++k) tab.P[static_cast<std::size_t>(j)][static_cast<std::size_t>(k)] = 1.0f / (1.0f + x * x);
  }
}

void BM_Profile_Function(benchmark::State& state) {
  set_up_profile();
  const int ifun = static_cast<int>(state.range(0));
  // Function 6 needs the exponent its norm was computed with, not the eta that set_up_profile
  // leaves behind.
  if (ifun == 6) job::Shape_Tables(kPhase, kPattern).Shape_Parameter = 1.7f;
  auto& cp = job::Current_Profile();
  tavelox::peaks::Tof_Lorentzian_Flag = true;
  int i = 0;
  for (auto _ : state) {
    // Sweeps from -0.4 to 0.396875, a little over three widths of 0.12 on either side of the peak.
    // The cast keeps the division from being done in integers.
    const float delta = -0.4f + 0.8f * static_cast<float>(i) / kOffsets;
    cp.Delta = delta;
    // Must agree with Delta: 12.0 is the peak position set above, so the point lies delta away
    // from it.
    cp.Point_Position = 12.0f + delta;
    const float t = delta / cp.Fwhm;
    // The offset is passed squared and in units of the width; at -0.4 that is about 11.1.
    benchmark::DoNotOptimize(profiles::Profile_Function_Value(kPattern, ifun, t * t, 15.0f));
    i = (i + 1) % kOffsets;
  }
}
BENCHMARK(BM_Profile_Function)->DenseRange(0, 13);

// One case of the broadening benchmark. The family chooses both the function called and the job
// field that receives the model number; the cell holds three lengths, then three angles in
// degrees.
struct Model {
  const char* name;
  const char* family;
  int str, model, laue;
  std::array<float, 6> cell;
};

// The benchmark argument is an index into this table, so the DenseRange at the end must be kept in
// step with the number of rows.
const Model kModels[] = {
    {"strain quartic -1 (15)", "strain", 1, 1, 1, {5.1f, 6.3f, 7.2f, 83.0f, 101.0f, 94.0f}},
    {"strain harmonics m-3 (5)", "strain", 4, 13, 13, {6.1f, 6.1f, 6.1f, 90.0f, 90.0f, 90.0f}},
    {"strain harmonics 2/m (9)", "strain", 4, 2, 2, {5.1f, 6.3f, 7.2f, 90.0f, 104.5f, 90.0f}},
    {"strain cell variance (10)", "strain", 2, 0, 2, {5.1f, 6.3f, 7.2f, 90.0f, 104.5f, 90.0f}},
    {"strain special 11 (8)", "strain", 0, 11, 3, {5.1f, 6.3f, 7.2f, 90.0f, 90.0f, 90.0f}},
    {"size harmonics 2/m (9)", "size", 0, 15, 2, {5.1f, 6.3f, 7.2f, 90.0f, 104.5f, 90.0f}},
    {"size quadratic (6)", "size", 2, 0, 1, {5.1f, 6.3f, 7.2f, 83.0f, 101.0f, 94.0f}},
    {"shift general -1 (21)", "shift", 0, 101, 1, {5.1f, 6.3f, 7.2f, 83.0f, 101.0f, 94.0f}},
};

void BM_Broadening(benchmark::State& state) {
  const Model& md = kModels[state.range(0)];
  state.SetLabel(md.name);
  // Held as a std::string so that == compares the text and not the pointers.
  const std::string family = md.family;
  auto& ms = job::Microstructure(kPhase);
  ms.Str = md.str;
  // The microstructure record is shared between cases, so the models of the other two families are
  // set to 0 and cannot linger from an earlier run.
  ms.Strain_Model = family == "strain" ? md.model : 0;
  ms.Size_Model = family == "size" ? md.model : 0;
  ms.ModS = family == "shift" ? md.model : 0;
  ms.Phase_Cell_Table[0] = md.cell;
  job::Phase(kPhase).Laue = md.laue;
  job::Pattern(kPattern).Uni = 0;
  job::Pattern(kPattern).Lambda1 = 1.54f;
  auto& cell = codes::Phase_Areas(kPhase).Cell;
  // Has to come before GR is read below, since the coefficients are taken from the cell just set.
  tavelox::cell::Set_Unit_Cell({md.cell[0], md.cell[1], md.cell[2]}, {md.cell[3], md.cell[4], md.cell[5]}, cell);
  // Gives the parameters of slots 18 to 84 values between 0.01 and 0.07 (slot 18 gets 0.05), so no
  // term drops out because its parameter is zero.
  for (int s = 18; s <= 84; ++s)
    job::Job().Phase_Parameters.slot(kPhase, kPattern, s).Value = 0.01f * static_cast<float>(s % 7 + 1);
  const auto& g = cell.GR;
  // Off-diagonal terms are doubled and the lower half left at zero, so each mixed product such as
  // h * k is counted once with its full weight in the sum for m.
  const profiles::Metric_Coefficients v = {
      {{g[0][0], 2 * g[0][1], 2 * g[0][2]}, {0.0f, g[1][1], 2 * g[1][2]}, {0.0f, 0.0f, g[2][2]}}};
  profiles::Broadening_Derivatives d{};
  int i = 0;
  for (auto _ : state) {
    // The indices repeat after 105 reflections, starting at (1, -1, -3). h runs from 1 to 5 and is
    // never 0, so (0, 0, 0) cannot occur.
    const float h = static_cast<float>(i % 5 + 1), k = static_cast<float>(i % 3 - 1), l = static_cast<float>(i % 7 - 3);
    const float m = v[0][0] * h * h + v[1][1] * k * k + v[2][2] * l * l + v[1][2] * k * l + v[0][2] * h * l +
                    v[0][1] * h * k;
    float out = 0.0f;
    // The family matches exactly one of these three tests, so one model is evaluated per
    // iteration, together with its derivatives in d.
    if (family == "strain") profiles::STRAIN(kPattern, 1, h, k, l, kPhase, out, m, v, &d);
    if (family == "size") profiles::Size_Broadening_Refl(kPattern, 1, 1, h, k, l, kPhase, out, m, v, &d);
    if (family == "shift") profiles::Hkl_Shift_Refl(kPattern, 1, 1, h, k, l, kPhase, 0.3f, out, m, v, &d);
    benchmark::DoNotOptimize(out);
    benchmark::DoNotOptimize(d);
    ++i;
  }
}
BENCHMARK(BM_Broadening)->DenseRange(0, 7);

}  // namespace
