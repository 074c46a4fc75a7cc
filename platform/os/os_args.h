// The program's command-line arguments, kept once by main() so that any
// routine can ask for their number and for the n-th one, as the kit's
// command-line queries did. Argument 0 is the program's own name.
#ifndef PLATFORM_OS_ARGS_H
#define PLATFORM_OS_ARGS_H

#include <span>
#include <string>
#include <vector>

namespace platform::os {

// Keeps argv[0..argc) (main's arguments); a null entry ends the list early.
void set_arguments(int argc, const char* const* argv);
void set_arguments(std::span<const std::string> args);

// The number of arguments after the program name (0 when none were kept).
int argument_count() noexcept;
// Argument n (0 = the program name); "" beyond the last one.
std::string argument(int n);
const std::vector<std::string>& arguments() noexcept;

// Forgets the kept arguments (the tests' reset).
void Reset_Arguments() noexcept;

}  // namespace platform::os

#endif
