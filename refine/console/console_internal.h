// Helpers shared by the console program's sources.
#ifndef REFINE_CONSOLE_CONSOLE_INTERNAL_H
#define REFINE_CONSOLE_CONSOLE_INTERNAL_H

#include <string>

namespace refine::console {

// A command line, code or name the program cannot take: the reason on the
// console (and in the log when one is open), then a stop with status 1.
void Refuse(const std::string& text);

// After a job: when its cycles ended abnormally (divergence, a singular
// matrix) and the final writing was skipped, the program stops with the
// reason and status 1; true then.
bool Job_Ended_Abnormally();

}  // namespace refine::console

#endif
