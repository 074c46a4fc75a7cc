// Peak_Fit_Data, its resets and the parameter vectors of the two fits.
#include "plot/profile_tools/peak_fit/peak_fit_data.h"

#include <algorithm>

namespace plot::profile_tools {

namespace {
// Keeps the program-wide fit record and turns it into the flat parameter vectors of the two fits.
// A Fill call clamps the background count, clears the codes, writes the global values, the
// background heights and the used peaks, then has the matching Set function name the same slots.
// The slot arithmetic therefore stands in both functions and has to change in both. Indices are
// 1-based here and become 0-based in put and put_name.
Peak_Fit_Data_Type g_fit;

constexpr std::array<const char*, 6> kCwGlobal = {"U-Caglioti", "V-Caglioti", "W-Caglioti",
                                                  "Z-parameter", "Eta0-PV", "X-PV"};
constexpr std::array<const char*, 4> kCwPeak = {"Bragg_Pos_", "Intensity_", "Shf_Gamma_", "Shf_EtaPV_"};
constexpr std::array<const char*, 6> kTofGlobal = {"Global-alpha", "Global-beta", "Global-Sig-2",
                                                   "Global-Sig-1", "Global-Sig-0", "Global-eta"};
constexpr std::array<const char*, 6> kTofPeak = {"TOF___Pos_", "Intensity_", "Shf_Sigma_",
                                                 "Shf_Alpha_", "Shf__Beta_", "Shf___Eta_"};

void blank_names(Fit_Parameter_Vector& v) {
  v.Name.resize(kMaxFitParameters);
  for (auto& name : v.Name) name.clear();
}

void put_name(Fit_Parameter_Vector& v, int index, std::string_view name) {
  // An index outside 1 to kMaxFitParameters is dropped silently, which also covers an Nbac that
  // the naming functions do not clamp themselves.
  if (index >= 1 && index <= kMaxFitParameters) v.Name[static_cast<std::size_t>(index - 1)] = name;
}

void put(Fit_Parameter_Vector& v, int index, float value, int flag) {
  if (index < 1 || index > kMaxFitParameters) return;
  v.Value[static_cast<std::size_t>(index - 1)] = value;
  v.Code[static_cast<std::size_t>(index - 1)] = static_cast<std::int16_t>(flag);
}

// Used peaks in table order, at most kMaxFitPeaks.
template <class F>
int for_used_peaks(F&& f) {
  int k = 0;
  const int npeak = std::clamp(g_fit.Npeak, 0, kMaxFitPeaks);
  for (int i = 0; i < npeak; ++i) {
    const Fit_Peak_Type& p = g_fit.Fit_Peaks[static_cast<std::size_t>(i)];
    // Skipped peaks leave no gap, since k counts used peaks only: with Use = 1, 0, 1 the first and
    // third entries arrive as k = 1 and 2, and 2 is returned.
    if (p.Use == 0) continue;
    ++k;
    f(k, p);
  }
  return k;
}
}  // namespace

Peak_Fit_Data_Type& Peak_Fit_Data() { return g_fit; }

void Clear_Peak_Fit_Data() { g_fit = Peak_Fit_Data_Type{}; }

// Unlike Clear_Peak_Fit_Data this leaves Nbac, the background flags, wavelengths, ratio and
// doublet settings as they were.
void Reset_Peak_Fit_Data() {
  g_fit.Fit_Cycles = 30;
  g_fit.Fit_Start = Range_Limit_Type{};
  g_fit.Fit_End = Range_Limit_Type{};
  g_fit.Npeak = 0;
  g_fit.Fit_Peaks_Ready = false;
  for (Fit_Peak_Type& p : g_fit.Fit_Peaks) {
    p = Fit_Peak_Type{};
    p.Use = 1;
    // Position, intensity and width shift get code 1; these three flags mean the same in both
    // layouts, the later ones do not.
    p.Flags = {1, 1, 1, 0, 0, 0};
  }
  g_fit.d2tof = 0.0f;
  g_fit.Global_Par.fill(0.0f);
  g_fit.Global_Flags.fill(0);
  g_fit.Asym.fill(0.0f);
  g_fit.Asym_Flags.fill(0);
}

std::string Numbered_Parameter_Name(std::string_view text, int number) {
  std::string s(text);
  s += std::to_string(number);
  return s;
}

void Set_CW_Parameter_Names(Fit_Parameter_Vector& v, int Nbac, int Nused) {
  blank_names(v);
  put_name(v, 1, "Ka2/Ka1-ratio");
  put_name(v, 2, "Asym-1(S_L)");
  put_name(v, 3, "Asym-2(D_L)");
  for (int i = 0; i < 6; ++i) put_name(v, 4 + i, kCwGlobal[static_cast<std::size_t>(i)]);
  for (int i = 1; i <= Nbac; ++i) put_name(v, 9 + i, Numbered_Parameter_Name("background_", i));
  // With Nbac = 5, peak k = 2 and q = 1 the slot is 9 + 5 + 4 + 1 + 1 = 20, named Intensity_2.
  for (int k = 1; k <= Nused; ++k)
    for (int q = 0; q < 4; ++q)
      put_name(v, 9 + Nbac + 4 * (k - 1) + q + 1, Numbered_Parameter_Name(kCwPeak[static_cast<std::size_t>(q)], k));
}

void Set_TOF_Parameter_Names(Fit_Parameter_Vector& v, int Nbac, int Nused) {
  blank_names(v);
  for (int i = 0; i < 6; ++i) put_name(v, 1 + i, kTofGlobal[static_cast<std::size_t>(i)]);
  for (int i = 1; i <= Nbac; ++i) put_name(v, 6 + i, Numbered_Parameter_Name("background_", i));
  for (int k = 1; k <= Nused; ++k)
    for (int q = 0; q < 6; ++q)
      put_name(v, 6 + Nbac + 6 * (k - 1) + q + 1, Numbered_Parameter_Name(kTofPeak[static_cast<std::size_t>(q)], k));
}

int Fill_CW_Parameters(Fit_Parameter_Vector& v, const float* background, int Nbac, int ratio_flag) {
  Nbac = std::clamp(Nbac, 0, kMaxFitBackground);
  v.All_Free = false;
  // Codes of an earlier, longer vector must not survive; old values past the returned count do
  // stay in Value.
  std::fill(v.Code.begin(), v.Code.end(), std::int16_t{0});
  put(v, 1, g_fit.Ratio, ratio_flag);
  put(v, 2, g_fit.Asym[0], g_fit.Asym_Flags[0]);
  put(v, 3, g_fit.Asym[1], g_fit.Asym_Flags[1]);
  for (int i = 0; i < 6; ++i)
    put(v, 4 + i, g_fit.Global_Par[static_cast<std::size_t>(i)], g_fit.Global_Flags[static_cast<std::size_t>(i)]);
  // A null background gives zero heights, but their flags are still copied.
  for (int i = 1; i <= Nbac; ++i)
    put(v, 9 + i, background != nullptr ? background[i - 1] : 0.0f, g_fit.Bkg_Flags[static_cast<std::size_t>(i - 1)]);
  const int used = for_used_peaks([&](int k, const Fit_Peak_Type& p) {
    const int base = 9 + Nbac + 4 * (k - 1);
    put(v, base + 1, p.Position, p.Flags[0]);
    put(v, base + 2, p.Intensity, p.Flags[1]);
    put(v, base + 3, p.Shift_Width, p.Flags[2]);
    // The eta shift takes Flags[3] here; in the time-of-flight layout that flag belongs to the
    // alpha shift and eta has Flags[5].
    put(v, base + 4, p.Shift_Eta, p.Flags[3]);
  });
  Set_CW_Parameter_Names(v, Nbac, used);
  // Five background points and two used peaks give 9 + 5 + 8 = 22.
  return 9 + Nbac + 4 * used;
}

int Fill_TOF_Parameters(Fit_Parameter_Vector& v, const float* background, int Nbac) {
  Nbac = std::clamp(Nbac, 0, kMaxFitBackground);
  v.All_Free = false;
  std::fill(v.Code.begin(), v.Code.end(), std::int16_t{0});
  for (int i = 0; i < 6; ++i)
    put(v, 1 + i, g_fit.Global_Par[static_cast<std::size_t>(i)], g_fit.Global_Flags[static_cast<std::size_t>(i)]);
  for (int i = 1; i <= Nbac; ++i)
    put(v, 6 + i, background != nullptr ? background[i - 1] : 0.0f, g_fit.Bkg_Flags[static_cast<std::size_t>(i - 1)]);
  const int used = for_used_peaks([&](int k, const Fit_Peak_Type& p) {
    const int base = 6 + Nbac + 6 * (k - 1);
    // This order has to agree with kTofPeak and with the order of Flags, because one q indexes all
    // three.
    const std::array<float, 6> values = {p.Position, p.Intensity, p.Shift_Width, p.Shift_Alpha, p.Shift_Beta, p.Shift_Eta};
    for (int q = 0; q < 6; ++q) put(v, base + q + 1, values[static_cast<std::size_t>(q)], p.Flags[static_cast<std::size_t>(q)]);
  });
  Set_TOF_Parameter_Names(v, Nbac, used);
  return 6 + Nbac + 6 * used;
}

}  // namespace plot::profile_tools
