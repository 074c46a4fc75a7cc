// The run set-up's module state: what the report sections work out and
// later stretches read (site multiplicities, occupancy factors, vector
// flags, halfwidth copies, local frames), with its one reset.
#include "refine/setup/setup.h"

namespace refine::setup {

namespace {
// One object for the program; reset member by member, never through a
// temporary of the whole record.
Setup_State& state_storage() {
  static Setup_State s;
  return s;
}
}  // namespace

Setup_State& State() noexcept { return state_storage(); }

void Reset_Setup() noexcept {
  Setup_State& s = state_storage();
  s.Site_Multiplicity.fill(0);
  s.Normalised_Occupation.fill(0.0f);
  s.Chemical_Occupancy.fill(0.0f);
  s.Covalent_Radius.fill(0.0f);
  s.Occupancy_Factor.fill(0.0f);
  s.Content_Mass.fill(0.0f);
  s.Density.fill(0.0f);
  for (auto& v : s.Vector_Used) v.fill(false);
  for (auto& v : s.Vector_Minus_K) v.fill(false);
  s.Zero_Shift_Conditions.fill(0);
  s.Refined_Atom_Parameters.fill(0);
  s.Cr_Orth_Copy.fill({});
  s.First_Pattern_Done.fill(false);
  s.Local_Frame_Matrix.fill({});
  s.Halfwidths.fill({});
  s.Work_Tensor = {};
  for (auto& v : s.Phase_Volume) v.fill(0.0f);
  for (auto& v : s.Phase_Wavelength) v.fill(0.0f);
  s.Anomalous_Column.fill(0);
  s.Convergence_Check = true;
  s.Domain_File_Created = false;
}
[[maybe_unused]] const bool kRunResetSetup = job::Register_Run_Reset("setup.state", &Reset_Setup);

}  // namespace refine::setup
