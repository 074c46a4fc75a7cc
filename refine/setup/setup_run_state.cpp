// The pattern side's state of the run set-up (background tables, histogram,
// numerical profile, calculation modes ...) with its one reset.
#include "refine/setup/setup_run.h"

namespace refine::setup {

namespace {
Run_Setup_State& storage() {
  static Run_Setup_State* s = new Run_Setup_State();  // lives for the program
  return *s;
}
}  // namespace

Run_Setup_State& Run_State() noexcept { return storage(); }

void Reset_Run_Setup() noexcept {
  Run_Setup_State& s = storage();
  s.Background_Given.fill(false);
  s.Correction_Mode.fill(0);
  s.Numerical_Profile_Read = false;
  s.Profile = {};
  s.Extension_Position.fill(0.0f);
  s.Extension_Height.fill(0.0f);
  s.Extension_Used.fill(false);
  std::vector<float>().swap(s.Back_Profiles);
  s.Back_Profile_Points = s.Back_Profile_Count = s.Back_Profile_Patterns = 0;
  for (auto& v : s.Histogram_Wavelength) std::vector<float>().swap(v);
  for (auto& v : s.Histogram_Flux) std::vector<float>().swap(v);
  s.Temperature_File_Given = false;
  s.Temperature_File.clear();
  s.Calculation_Mode.fill(0);
  s.Anomalous_Column.fill(0);
}
[[maybe_unused]] const bool kRunResetRunSetup = job::Register_Run_Reset("setup.run", &Reset_Run_Setup);

}  // namespace refine::setup
