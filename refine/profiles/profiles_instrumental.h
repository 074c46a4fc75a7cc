// Instrumental profile terms of a reflection from its pattern's resolution
// file: the Gaussian term GGI (a squared width), the Lorentzian term CCI and,
// by kind, the asymmetry values SL_I, DL_I or the time-of-flight rise ALFI,
// decay BETI and shift (in SL_I), stored in the job's dynamic arrays at the
// reflection and pattern. Tables are scanned linearly (at most 400 rows);
// nothing is allocated. Pattern n, wavelength k and reflection r are 1-based.
#ifndef REFINE_PROFILES_PROFILES_INSTRUMENTAL_H
#define REFINE_PROFILES_PROFILES_INSTRUMENTAL_H

namespace refine::profiles {

// x the position (2theta in degrees, or the energy), t2 = tan^2(theta),
// t = tan(theta), c = cos(theta) for wavelength k (energy: E^2, E, 1).
void Resolution_Widths_Refl(int n, int k, int r, float x, float t2, float t, float c) noexcept;

// Time of flight: the values of the look-up lists at the d-spacing d.
void Resolution_Table_Interp(int n, int r, float d) noexcept;

}  // namespace refine::profiles

#endif
