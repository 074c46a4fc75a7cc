// Helpers shared by the console program's sources.
#ifndef REFINE_CONSOLE_CONSOLE_INTERNAL_H
#define REFINE_CONSOLE_CONSOLE_INTERNAL_H

#include <string>

namespace refine::console {

// A command line, code or name the program cannot take: the reason on the
// console (and in the log when one is open), then a stop with status 1.
void Refuse(const std::string& text);

}  // namespace refine::console

#endif
