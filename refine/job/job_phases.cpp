/*
 * Resets a job's phase data in place: records are overwritten one by one with default ones, the
 * mode and special-reflection tables give back their memory, and the basis-function vectors are
 * emptied but may keep their capacity.
 */
#include "refine/job/job_phases.h"

namespace refine::job {

void Reset_Phase_Data(Phase_Data& d) {
  for (auto& p : d.Phases) p = Phase_Control{};
  for (auto& pp : d.Phase_Patterns) pp = Phase_Pattern_Control{};
  for (auto& a : d.Atom_Data) a = Atom_Record{};
  d.Vector_Modes.release();
  d.Models.Sash_Count = 0;
  d.Models.Orbital_Count = 0;
  for (auto& r : d.Models.Sash) r = Sash_Model_Record{};
  for (auto& r : d.Models.Orbital) r = Orbital_Model_Record{};
  d.Special_Reflection_Indices.release();
  d.Profile_Intensity = Profile_Intensity_Data{};
  d.Symmetry_Modes_Used = false;
  for (auto& s : d.Symmetry) s = Phase_Symmetry_Data{};
  d.Bas_Real.clear();
  d.Bas_Imag.clear();
}

}  // namespace refine::job
