// The console program's state, its job driver, the installation of the
// services of the core's upper stages (shared with the windowed program) and
// of the console front end.
#include "refine/console/console.h"
#include "refine/cycle/cycle_driver.h"
#include "refine/integrated/integrated.h"
#include "refine/job/job_front_end.h"
#include "refine/results/results_final.h"
#include "refine/results/results_structure_files.h"
#include "refine/search/search.h"
#include "refine/search/search_anneal.h"

namespace refine::console {

Console_State_Type& Console_State() noexcept {
  static Console_State_Type s;
  return s;
}

Job_Driver& Console_Job_Driver() noexcept {
  static Job_Driver d = [](int job_flag) { cycle::Run_Job(job_flag); };
  return d;
}

void Install_Core_Services() {
  results::Install_Final_Writing_Hooks();
  results::Install_Structure_File_Writers();
  cycle::Cycle_Services().Monte_Carlo_Search = search::Monte_Carlo_Search;
  search::Install_Annealing_Services();
  cycle::Cycle_Services().Flipping_Ratio_Data = integrated::Flipping_Ratio_Data;
}

void Install_Console_Program() {
  job::set_front_end(console_front_end());
  Install_Core_Services();
}

void Reset_Console() {
  Console_State() = Console_State_Type{};
  Console_Job_Driver() = [](int job_flag) { cycle::Run_Job(job_flag); };
  job::Reset_Front_End();
}

}  // namespace refine::console
