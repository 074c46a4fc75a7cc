#include "refine/job/job_data.h"

#include "platform/os/os.h"

namespace refine::job {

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
  if (k < 1 || n < 1 || static_cast<std::size_t>(k) > rows || static_cast<std::size_t>(n) > cols) return;
  if (!store.allocated() || store.extent(0) != rows || store.extent(1) != cols) {
    store.release();
    store.assign({rows, cols, 1}, static_cast<std::int64_t>(rows * cols * sizeof(float)), 0.0f);
  }
  store(static_cast<std::size_t>(k - 1), static_cast<std::size_t>(n - 1)) = value;
}

float Reflection_Magnetic(int k, int n) noexcept {
  const auto& store = Job().Reflection_Magnetic_Store;
  if (!store.allocated() || k < 1 || n < 1 || static_cast<std::size_t>(k) > store.extent(0) ||
      static_cast<std::size_t>(n) > store.extent(1))
    return 0.0f;
  return store(static_cast<std::size_t>(k - 1), static_cast<std::size_t>(n - 1));
}

void Reset_Job() {
  Job_Data& j = Job();
  // Member by member: the job is too large for a temporary on the stack.
  j.Front_End = Front_End_State{};
  j.Front_End.OS_Code = platform::os::os_code();
  j.Front_End.Path_Separator = platform::os::path_separator();
  j.Files = Run_File_Names{};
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
  j.Allocated_Memory = 0;
  j.Allocation_Limit.reset();
  j.Cycle = Least_Squares_Cycle_State{};
  j.Reflection_Magnetic_Store.release();
}

}  // namespace refine::job
