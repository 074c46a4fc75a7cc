// The peak kernels of tavelox::peaks: time-of-flight kernels (peaks_tof.h) and
// constant-wavelength pseudo-Voigt peaks with axial-divergence asymmetry
// (peaks_axial.h), with the reset of the state the module keeps between calls.
#ifndef TAVELOX_SCATTERING_PEAKS_H
#define TAVELOX_SCATTERING_PEAKS_H

#include "scattering/peaks_axial.h"
#include "scattering/peaks_tof.h"

namespace tavelox::peaks {

// Empties the Gauss-Legendre module arrays, forgets the last axial set-up of
// this thread and clears Tof_Lorentzian_Flag.
inline void Reset_Peaks_State() noexcept {
  Reset_Axial_Asymmetry_State();
  Reset_Tof_State();
}

}  // namespace tavelox::peaks

#endif
