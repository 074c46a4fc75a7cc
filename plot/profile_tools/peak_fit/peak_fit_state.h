// The least-squares state of the profile-fitting tool kept for the whole
// program run: the parameter vector the set-ups fill and the fits refine,
// the fit conditions, and the tool's error state (a flag and the message a
// caller shows). Reset_Peak_Fit_State gives the start-up values.
#ifndef PLOT_PROFILE_TOOLS_PEAK_FIT_PEAK_FIT_STATE_H
#define PLOT_PROFILE_TOOLS_PEAK_FIT_PEAK_FIT_STATE_H

#include <string>
#include <string_view>

#include "patterns/lsq/lsq.h"
#include "plot/profile_tools/peak_fit/peak_fit_data.h"

namespace plot::profile_tools {

tavelox::lsq::LSQ_Parameter_Vector_Type& Peak_Fit_State();
// Start-up: Corr 50, Constr false, the rest 0.
tavelox::lsq::LSQ_Fit_Controls_Type& Peak_Fit_Conditions();

bool& Peak_Fit_Error();
std::string& Peak_Fit_Error_Text();
void Set_Peak_Fit_Error(std::string_view text);
void Clear_Peak_Fit_Error();

// The vector, the conditions and the error as at program start.
void Reset_Peak_Fit_State();

// Values, codes and names of the set-ups' vector into the fit state, n_par
// = np, flag mode.
void Copy_Parameter_Vector(const Fit_Parameter_Vector& from, int np, tavelox::lsq::LSQ_Parameter_Vector_Type& to);

}  // namespace plot::profile_tools

#endif
