// The fit state of the profile-fitting tool.
#include "plot/profile_tools/peak_fit/peak_fit_state.h"

#include <algorithm>

namespace plot::profile_tools {

namespace {
// Holds one parameter vector, one set of fit conditions and one error state for the whole process,
// and hands them out by reference, so callers change them in place. The error flag and its text
// are set and cleared together here. A reset puts back the start-up values.
tavelox::lsq::LSQ_Parameter_Vector_Type g_state;
tavelox::lsq::LSQ_Fit_Controls_Type g_conditions = [] {
  tavelox::lsq::LSQ_Fit_Controls_Type c;
  c.corr_threshold = 50;
  return c;
}();
bool g_error = false;
std::string g_error_text;
}  // namespace

tavelox::lsq::LSQ_Parameter_Vector_Type& Peak_Fit_State() { return g_state; }
tavelox::lsq::LSQ_Fit_Controls_Type& Peak_Fit_Conditions() { return g_conditions; }
bool& Peak_Fit_Error() { return g_error; }
std::string& Peak_Fit_Error_Text() { return g_error_text; }

void Set_Peak_Fit_Error(std::string_view text) {
  g_error = true;
  g_error_text = std::string(text);
}

void Clear_Peak_Fit_Error() {
  g_error = false;
  g_error_text.clear();
}

void Reset_Peak_Fit_State() {
  g_state = {};
  g_conditions = {};
  // Assigning {} also discards the 50 given at start-up, so it is set again.
  g_conditions.corr_threshold = 50;
  Clear_Peak_Fit_Error();
}

void Copy_Parameter_Vector(const Fit_Parameter_Vector& from, int np, tavelox::lsq::LSQ_Parameter_Vector_Type& to) {
  // A negative np becomes 0; one above either limit becomes the smaller limit.
  np = std::clamp(np, 0, std::min(kMaxFitParameters, tavelox::lsq::LSQ_Max_Params));
  to.n_par = np;
  to.compact_codes = false;
  for (int i = 0; i < tavelox::lsq::LSQ_Max_Params; ++i) {
    const auto u = static_cast<std::size_t>(i);
    // With np 3, slots from index 3 up are blanked, so nothing remains from a longer earlier
    // vector.
    const bool in = i < np && u < from.Value.size();
    to.values[u] = in ? from.Value[u] : 0.0f;
    to.codes[u] = in ? from.Code[u] : std::int16_t{0};
    to.names[u] = in ? tavelox::lsq::Name_Text(from.Name[u].view()) : tavelox::lsq::Name_Text();
    to.std_devs[u] = 0.0f;
    to.derivs[u] = 0.0f;
  }
}

}  // namespace plot::profile_tools
