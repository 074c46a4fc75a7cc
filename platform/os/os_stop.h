// The orderly stop of a program: standard streams flushed, then a normal
// exit through std::exit so that static tables (the logical-unit table among
// them) close and finish their files. Tests replace the handler to observe a
// stop without ending the process.
#ifndef PLATFORM_OS_STOP_H
#define PLATFORM_OS_STOP_H

namespace platform::os {

// Receives the exit status of a requested stop. The default handler flushes
// and exits; a replacement may return, and stop_program then returns too.
using StopHandler = void (*)(int status);

// Ends the program with status (0 = a normal stop) through the stop handler.
// With the default handler this call does not return.
void stop_program(int status = 0);

// Installs h (nullptr: the default handler); returns the handler it replaced.
StopHandler set_stop_handler(StopHandler h) noexcept;

// The default handler: flush every stdio stream, std::exit(status).
[[noreturn]] void exit_program(int status);

}  // namespace platform::os

#endif
