// Reports of the Marquardt fit: the table of one cycle and the final report
// (agreement factors with weighted denominators, lambda, then the module's
// final listing) with the optional observed/calculated file "LM_fit.xy".
#include <algorithm>
#include <cmath>
#include <string>

#include "foundations/strings_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "patterns/lsq/lsq.h"
#include "patterns/lsq/lsq_internal.h"

namespace tavelox::lsq {

// The table shows the step before it is stored: params.values supplies the Old-Value column,
// LSQ_Par_Shifts the change and LSQ_Par_Values the New-Value column. If params already held the
// new values, the two value columns would agree.
void Write_Marquardt_Cycle(int cycle, int unit, float chi2, const LSQ_Parameter_Vector_Type& params) {
  textio::write_record(unit, "");
  textio::write_record(unit, "");
  textio::write_record(unit, " => Cycle No.:" + textio::fmt_i(cycle, 5) + "  Chi2 =" + textio::fmt_f(chi2, 14, 6));
  textio::write_record(unit, "");
  textio::write_record(unit, "");
  textio::write_record(unit,
                       "              Name-Par       No.      Old-Value          Change        New-Value         Sigma "
                       "       Change/Sigma");
  textio::write_record(unit, "");
  const std::vector<Name_Text>& names = LSQ_Free_Names();
  const std::vector<float>& pv = LSQ_Par_Values();
  const std::vector<float>& ps = LSQ_Par_Shifts();
  std::size_t j = 0;
  const int n_par = std::clamp(params.n_par, 0, LSQ_Max_Params);
  for (int k = 0; k < n_par; ++k) {
    const auto uk = static_cast<std::size_t>(k);
    if (params.codes[uk] == 0) continue;
    // The index j moves only for refined parameters, while k counts the fixed ones too. With codes
    // 1, 0, 1 the second row takes names[1] but prints No. 3.
    std::string line = textio::fmt_a(" " + std::string(names[j++].trimmed()), 25);
    textio::put_i(line, k + 1, 6);
    line += ' ';
    const float sd = params.std_devs[uk];
    // A zero or vanishing deviation prints a ratio of 0, which avoids a division by zero.
    const float ratio = sd <= 1.0e-36f ? 0.0f : ps[uk] / sd;
    for (const float v : {params.values[uk], ps[uk], pv[uk], sd, ratio}) textio::put_f(line, v, 16, 6);
    textio::write_record(unit, line);
  }
}

namespace {

// Observed, calculated and sigma per point; a weight of 0 or below has no
// sigma and prints 0.
bool write_fit_file(int n_obs, std::span<const float> x, std::span<const float> y, std::span<const float> yc,
                    std::span<const float> weights) {
  const int u = strings::Get_Free_Logical_Unit();
  if (u < 0 || textio::open_unit(u, "LM_fit.xy", textio::OpenMode::Write) != 0) return false;
  bool ok = textio::write_record(u, "!        X             Y-obs          Y-calc           Sigma") == 0;
  for (int i = 0; i < n_obs && ok; ++i) {
    const auto ui = static_cast<std::size_t>(i);
    const float w = weights[ui];
    // The weight is taken as the inverse variance, so a weight of 4 gives a sigma of 0.5.
    const float sigma = w > 0.0f ? std::sqrt(1.0f / w) : 0.0f;
    std::string line;
    for (const float v : {x[ui], y[ui], yc[ui], sigma}) textio::put_f(line, v, 16, 4);
    ok = textio::write_record(u, line) == 0;
  }
  // The close stands first in the condition so that the unit is released even after a failed
  // write. A failed close also makes the result false.
  return textio::close_unit(u) == 0 && ok;
}

}  // namespace

void Write_Marquardt_Final(float chi2, float lambda, int n_obs, std::span<const float> x, std::span<const float> y,
                           std::span<const float> yc, std::span<const float> weights, int unit,
                           const LSQ_Fit_Controls_Type& controls, const LSQ_Parameter_Vector_Type& params,
                           bool write_file) {
  // The shortest of the spans bounds the sums, and a negative n_obs counts as 0. With no points
  // the sums stay 0 and the three factors print as 0.
  const auto uo = std::min({static_cast<std::size_t>(std::max(n_obs, 0)), x.size(), y.size(), yc.size(),
                            weights.size()});
  const int n = static_cast<int>(uo);
  double s_y = 0.0, s_w = 0.0, s_a = 0.0, s_wy2 = 0.0;
  for (std::size_t i = 0; i < uo; ++i) {
    const double yi = y[i];
    const double wi = weights[i];
    const double d = yi - static_cast<double>(yc[i]);
    s_y += yi;
    s_w += wi * d * d;
    s_a += std::abs(d);
    s_wy2 += wi * yi * yi;
  }
  // The weighted factors share the denominator sum(w y^2), so that
  // (Rwfact / Rex)^2 is the reduced chi-square for any weights.
  const double dof = static_cast<double>(n - controls.n_free);
  // For y = 10, 20, yc = 9, 22 and unit weights, s_a = 3 and s_y = 30 give Rfact 10. Then s_w = 5
  // and s_wy2 = 500 give Rwfact 10, and one degree of freedom gives Rex 4.47, so that (10 /
  // 4.47)^2 = 5 = s_w / dof.
  const double rfact = s_y != 0.0 ? 100.0 * s_a / s_y : 0.0;
  const double rwfact = s_wy2 > 0.0 ? 100.0 * std::sqrt(s_w / s_wy2) : 0.0;
  // Without a positive number of degrees of freedom the root has no meaning, so Rex is reported as
  // 0.
  const double rex = s_wy2 > 0.0 && dof > 0.0 ? 100.0 * std::sqrt(dof / s_wy2) : 0.0;
  textio::write_record(unit, "");
  textio::write_record(unit, "  Rfact= " + textio::fmt_f(static_cast<float>(rfact), 8, 3) + "   Rwfact= " +
                                 textio::fmt_f(static_cast<float>(rwfact), 8, 3) + "   Rex= " +
                                 textio::fmt_f(static_cast<float>(rex), 8, 3));
  textio::write_record(unit, "");
  textio::write_record(unit, "  Final value of Marquardt F-Lambda = " + textio::fmt_f(lambda, 16, 3));
  Write_LSQ_Final_Model(chi2, unit, controls, params);
  // The file comes last, so a failure to write it sets the module's error but leaves the report on
  // the unit complete.
  if (write_file && !write_fit_file(n, x, y, yc, weights)) {
    set_error(LSQ_Error, LSQ_Error_Text, " => Error writing the file LM_fit.xy in Write_Marquardt_Final");
  }
}

}  // namespace tavelox::lsq
