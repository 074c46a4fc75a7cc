// Helpers shared by the console program's sources.
#ifndef REFINE_CONSOLE_CONSOLE_INTERNAL_H
#define REFINE_CONSOLE_CONSOLE_INTERNAL_H

#include <string>
#include <string_view>

namespace refine::console {

// A command line, code or name the program cannot take: the reason on the
// console (and in the log when one is open), then a stop with status 1.
void Refuse(const std::string& text);

// Opens the log file on kLogUnit under its own name, an earlier log of that
// name emptied first: the log is the record of the run as it goes, so it is
// written in place (after an interrupt it holds what the run did). False
// when the file cannot be written (a folder of that name, say).
bool Open_Log(const std::string& name);

// Writes out what the log holds so far (at the end of each step of a series),
// so that the log can be followed while the program runs.
void Flush_Log();

// The reason a job whose cycles ended abnormally (divergence, a singular
// matrix) gives: its final writing was skipped.
inline constexpr std::string_view kCyclesEndedAbnormallyText = "the cycles ended abnormally and no result was written";

// After a job: whether its cycles ended abnormally and the final writing was
// skipped.
bool Cycles_Ended_Abnormally();

// After a job of the job loop: when its cycles ended abnormally, the program
// stops with the reason and status 1; true then.
bool Job_Ended_Abnormally();

}  // namespace refine::console

#endif
