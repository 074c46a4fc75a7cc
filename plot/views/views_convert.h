// The x-space converters of one loaded profile, in place: the abscissa of
// every point, the reflection positions and the excluded-region limits go
// from one x-space to another; points stay increasing (a decreasing map
// reverses them, with y and, when allocated, sigma), regions keep low <=
// high (a decreasing map swaps the limits), and the x and y limits are
// recomputed. d in angstrom, 2theta in degrees, TOF in microseconds; the
// wavelength of a 2theta profile is Conversion[0], a TOF profile holds dtt1
// and dtt2 in Conversion[0] and Conversion[1]. TOF to d solves dtt2 d^2 +
// dtt1 d = TOF in its cancellation-free form for every dtt2 != 0 (linear
// only for dtt2 = 0), so TOF -> d -> TOF returns the values.
#ifndef PLOT_VIEWS_VIEWS_CONVERT_H
#define PLOT_VIEWS_VIEWS_CONVERT_H

#include "plot/profile_tools/records/profile_tools_records.h"

namespace plot::views {

using Pattern = tavelox::patterns::Diffraction_Pattern_Type;
using Prf_Record = plot::profile_tools::PRF_Profile_Type;

void Dspace_To_Sspace(Pattern& p, Prf_Record& r);
void Sspace_To_Dspace(Pattern& p, Prf_Record& r);
void Dspace_To_Qspace(Pattern& p, Prf_Record& r);
void Qspace_To_Dspace(Pattern& p, Prf_Record& r);
void TwoTheta_To_Dspace(Pattern& p, Prf_Record& r);
void Dspace_To_TwoTheta(Pattern& p, Prf_Record& r);
void TOF_To_Dspace(Pattern& p, Prf_Record& r);
void Dspace_To_TOF(Pattern& p, Prf_Record& r);
void Sspace_To_Qspace(Pattern& p, Prf_Record& r);
void Qspace_To_Sspace(Pattern& p, Prf_Record& r);

// Reverses the first Npts points (x, y, and sigma when allocated).
void Reverse_Profile_Points(Pattern& p);

// The single values (exposed for tests and the marks of the HKL tool).
float Tof_To_D(float tof, float dtt1, float dtt2) noexcept;
float D_To_Tof(float d, float dtt1, float dtt2) noexcept;
float TwoTheta_To_D(float two_theta, float lambda) noexcept;
float D_To_TwoTheta(float d, float lambda) noexcept;

}  // namespace plot::views

#endif
