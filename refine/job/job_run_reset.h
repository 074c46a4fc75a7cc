// One reset of the job between runs. Every module that keeps a value of the
// job outside Job_Data (a table built for the run, a unit left open, a flag
// set once per job) registers the routine that clears it, once, by a name
// "<module>.<what>"; Reset_Run calls every registered routine. The job
// driver (cycle::Run_Job) calls Reset_Run at the start of each job, for
// both programs and every path (one job, the dialogue's next job, the
// sequential steps; Start_Job_Run), and the refinement tests call it
// before each test.
//
// A module registers at namespace scope in the source that holds the state:
//   [[maybe_unused]] const bool kRunReset = job::Register_Run_Reset("pattern.state", &Reset_Pattern);
// What a reset leaves alone: the services and hooks a program installs, the
// front end and the names of the job's files the front end has set (see
// Reset_Job_Run). Storage rule: a value of the job is process state (the
// job object or a module's one instance), never per thread beside it;
// thread_local is for scratch buffers that no call reads before writing.
#ifndef REFINE_JOB_JOB_RUN_RESET_H
#define REFINE_JOB_JOB_RUN_RESET_H

#include <string>
#include <string_view>
#include <vector>

namespace refine::job {

using Run_Reset_Routine = void (*)();

// Adds routine under name; a second registration of the same name replaces
// the routine (so a registration may run more than once). Returns true, to
// initialise a namespace-scope constant.
bool Register_Run_Reset(std::string_view name, Run_Reset_Routine routine) noexcept;

// Calls every registered reset, in the order of their names.
void Reset_Run();

// The job driver's first step: Reset_Run, unless no job has started since
// the last Reset_Run or the start of the process (the state is then the
// fresh one already and the 28 MB of parameter slots need no second
// clearing); then the mark that a job has started.
void Start_Job_Run();

// The registered names, sorted: what Reset_Run clears in this program.
std::vector<std::string> Run_Reset_Names();
// The routine registered under name (nullptr: none).
Run_Reset_Routine Run_Reset_Of(std::string_view name) noexcept;

// The job's own part of Reset_Run: every data area back to its state at
// program start except what the front end gives the job before the driver
// runs it - the front end's state (message unit, system code, sequential
// mode and count, the windowed flags) and the control-file code with the
// first data file's name and extension. The run's error state, the
// run-file opener's state and the per-pattern naming are cleared.
void Reset_Job_Run();

}  // namespace refine::job

#endif
