// The console program's state, its job driver, and its installation: the
// core's one assembly and the console front end.
#include "refine/console/console.h"
#include "refine/cycle/cycle_driver.h"
#include "refine/job/job_front_end.h"
#include "refine/search/search_assembly.h"

namespace refine::console {

Console_State_Type& Console_State() noexcept {
  static Console_State_Type s;
  return s;
}

Job_Driver& Console_Job_Driver() noexcept {
  static Job_Driver d = [](int job_flag) { cycle::Run_Job(job_flag); };
  return d;
}

void Install_Console_Program() {
  search::Install_Refinement_Core();
  job::set_front_end(console_front_end());
}

void Reset_Console() {
  Console_State() = Console_State_Type{};
  Console_Job_Driver() = [](int job_flag) { cycle::Run_Job(job_flag); };
  job::Reset_Front_End();
}

}  // namespace refine::console
