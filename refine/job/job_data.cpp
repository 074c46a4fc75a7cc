/*
 * Keeps the run's error state and the magnetic reflection store, and returns the single job object
 * to its defaults at two depths. Both resets end in the same helper for the data areas and differ
 * in what they do before it: Reset_Job rebuilds the front end's state and file names from nothing,
 * while Reset_Job_Run carries part of them over to the next job. Everything works on the object
 * that Job() returns, so references to dynamic array elements do not survive either reset.
 */
#include "refine/job/job_data.h"

#include "platform/os/os.h"

namespace refine::job {

// Only records the error: control returns to the caller, which must test the flag itself. A second
// error replaces the text of the first.
void Set_Run_Error(std::string_view text) noexcept {
  Job_Data& j = Job();
  j.Front_End.Run_Error_Flag = true;
  j.Front_End.Run_Error_Text = text;
}

void Clear_Run_Error() noexcept {
  Job_Data& j = Job();
  j.Front_End.Run_Error_Flag = false;
  j.Front_End.Run_Error_Text.clear();
}

void Store_Reflection_Magnetic(int k, int n, float value) {
  Job_Data& j = Job();
  auto& store = j.Reflection_Magnetic_Store;
  const std::size_t rows = j.Sizes.MaxREFLX > 0 ? static_cast<std::size_t>(j.Sizes.MaxREFLX) : 0;
  const std::size_t cols = j.Sizes.NPATT > 0 ? static_cast<std::size_t>(j.Sizes.NPATT) : 0;
  // Tested before any sizing, so a rejected index neither allocates nor drops stored values. The
  // tests against 1 come first because a negative int cast to size_t would pass as a huge number.
  if (k < 1 || n < 1 || static_cast<std::size_t>(k) > rows || static_cast<std::size_t>(n) > cols) return;
  // A change of either size discards all earlier values. With MaxREFLX 60 and NPATT 2 the store
  // becomes 120 zeroed floats, 480 bytes, and (k, n) = (3, 2) lands at element 2 + 60 * 1 = 62.
  if (!store.allocated() || store.extent(0) != rows || store.extent(1) != cols) {
    store.release();
    store.assign({rows, cols, 1}, static_cast<std::int64_t>(rows * cols * sizeof(float)), 0.0f);
  }
  store(static_cast<std::size_t>(k - 1), static_cast<std::size_t>(n - 1)) = value;
}

float Reflection_Magnetic(int k, int n) noexcept {
  const auto& store = Job().Reflection_Magnetic_Store;
  // Bounds come from the store's own extents, not from Sizes, which may have changed since the
  // last store.
  if (!store.allocated() || k < 1 || n < 1 || static_cast<std::size_t>(k) > store.extent(0) ||
      static_cast<std::size_t>(n) > store.extent(1))
    return 0.0f;
  return store(static_cast<std::size_t>(k - 1), static_cast<std::size_t>(n - 1));
}

namespace {

// Every area but the front end's state and the file names (member by
// member: the job is too large for a temporary on the stack).
void reset_job_areas(Job_Data& j) {
  j.Sizes = Run_Sizes{};
  j.Control = Run_Control{};
  j.Reader = Control_File_Reader_State{};
  for (auto& p : j.Patterns) p = Pattern_Control{};
  for (auto& r : j.Resolution) r = Resolution_Tables{};
  j.Phase_Parameters.reset();
  j.Global_Parameters.reset();
  Reset_Phase_Data(j.Phase_Areas);
  for_each_dynamic_array(j.Arrays, [](std::string_view, auto& array) { array.release(); });
  for (auto& r : j.Linear_Restraints) r = Linear_Restraint{};
  for (auto& d : j.Magnetic_Domain_Sets) d = Magnetic_Domain_Set{};
  j.Profiles.Current_Profile_Values = Current_Profile_Values_Type{};
  for (auto& t : j.Profiles.Shape_Tables) t = Phase_Shape_Tables{};
  j.Profiles.Numerical_Profile_Tables.N_T = 0;
  j.Profiles.Numerical_Profile_Tables.N_X = 0;
  j.Profiles.Numerical_Profile_Tables.T.fill(0.0f);
  j.Profiles.Numerical_Profile_Tables.X.fill(0.0f);
  for (auto& row : j.Profiles.Numerical_Profile_Tables.P) row.fill(0.0f);
  for (auto& m : j.Profiles.Microstructure) m = Phase_Microstructure{};
  for (auto& t : j.Profiles.Species_Table) t = Species_Table_Type{};
  // Set by hand because release() does not touch this total.
  j.Allocated_Memory = 0;
  j.Cycle = Least_Squares_Cycle_State{};
  j.Reflection_Magnetic_Store.release();
}

}  // namespace

void Reset_Job() {
  Job_Data& j = Job();
  j.Front_End = Front_End_State{};
  // The fresh state has a blank code and '/', so the platform's values must be filled in after it.
  j.Front_End.OS_Code = platform::os::os_code();
  j.Front_End.Path_Separator = platform::os::path_separator();
  j.Files = Run_File_Names{};
  reset_job_areas(j);
  j.Allocation_Limit.reset();
}

void Reset_Job_Run() {
  Job_Data& j = Job();
  // What the front end gave the job stays; the rest of the names are the
  // control file's (later patterns' data files, resolution files, title).
  Run_File_Names files;
  // Collected in a local first, since the assignment below overwrites all the names.
  files.Control_Code = j.Files.Control_Code;
  files.Data_File_Names[0] = j.Files.Data_File_Names[0];
  files.Data_File_Extensions[0] = j.Files.Data_File_Extensions[0];
  j.Files = files;
  // Cleared field by field so that the directories, message unit and sequential-mode progress
  // survive into the next job.
  Front_End_State& fe = j.Front_End;
  fe.Run_Error_Flag = false;
  fe.Run_Error_Text = RunErrorText{};
  fe.Per_Pattern_Naming = false;
  fe.Run_File_Name = FixedText<512>{};
  fe.Run_File_Unit = 0;
  fe.Alternative_Hkl_Tried = false;
  // A cap a test has set on the memory stays: it is the process's, not the job's.
  reset_job_areas(j);
}

namespace {
// Never read: its initialiser registers the reset during static initialisation.
[[maybe_unused]] const bool kRunReset = Register_Run_Reset("job.areas", &Reset_Job_Run);
}  // namespace

}  // namespace refine::job
