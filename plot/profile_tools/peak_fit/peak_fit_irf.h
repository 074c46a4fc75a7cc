// The instrumental resolution file (.irf) as the profile-fitting tool reads
// it: the keywords and number rows its set-ups take fixed instrumental
// values from, into Fit_Resolution. Keyword lines are read as the refinement
// program's own reader reads them (GEOM with BRAG, DEBY, PSD, TRMB, SYNC,
// TRMF and the values of SYNC, PSD and TRMF; D2TOF with one to three
// values). Failures set Peak_Fit_Error with a message naming the file (and
// the line, for a keyword line whose values do not read).
#ifndef PLOT_PROFILE_TOOLS_PEAK_FIT_PEAK_FIT_IRF_H
#define PLOT_PROFILE_TOOLS_PEAK_FIT_PEAK_FIT_IRF_H

#include <array>
#include <string>
#include <string_view>

#include "foundations/textio_fixed_text.h"

namespace plot::profile_tools {

inline constexpr int kIrfUnit = 23;
inline constexpr int kIrfThreeValueRows = 60;

struct Fit_Resolution_Type {
  int Has_Jobt = 0, Has_Prof = 0, Has_Geom = 0, Has_Thrg = 0, Has_Six_Rows = 0, Has_Wave = 0, Has_Cthm = 0,
      Has_Rkk = 0, Has_Asym = 0, Has_Tofrg = 0, Has_Sigma = 0, Has_D2tot = 0, Has_Alfbe = 0, Has_Alfbt = 0,
      Has_Twoth = 0, Has_D2tof = 0, Has_Gamma = 0;
  tavelox::textio::FixedText<150> Title;
  int Ireso = 0;
  int Job_Code = 0;          // 1 XR, 2 XRC, 3 NEUT, 4 NEUC, 5 TOF, 6 TOFC
  int Profile_Function = 0;
  int Geometry_Code = 0;     // 1 BRAG, 2 DEBY, 3 SYNC, 4 PSD, 5 TRMB, 6 TRMF
  int Table_Size = 0;
  int Six_Row_Count = 0;
  float Geometry_Value = 0.0f;
  float Cthm = 0.0f, Rkk = 0.0f, Twoth = 0.0f;
  std::array<float, 2> Asym{};
  // D2TOF: dtt1, dtt2, zero, as many as the line gives (D2tof_Count).
  std::array<float, 3> D2tof{};
  int D2tof_Count = 0;
  std::array<float, 3> Prof_Values{}, Range{}, Wave{}, Sigma{}, Gamma{};
  std::array<float, 4> D2tot{}, Alfbe{}, Alfbt{};
  std::array<std::array<float, 6>, 2> Six_Value_Rows{};
  std::array<std::array<float, 3>, kIrfThreeValueRows> Three_Value_Rows{};
};
Fit_Resolution_Type& Fit_Resolution();

// Reads the file (the name, or the name + ".irf" when its file name holds no
// ".") into Fit_Resolution, reset first. Returns 0 when read, 1 on failure
// (the record reset again, the message in Peak_Fit_Error_Text).
int Read_IRF_For_Fitting(std::string_view file_name);

}  // namespace plot::profile_tools

#endif
