// The orderly-stop helper: one place where a program ends on request.
#include "platform/os/os_stop.h"

#include <cstdio>
#include <cstdlib>

namespace platform::os {
namespace {

StopHandler& handler() noexcept {
  static StopHandler h = nullptr;
  return h;
}

}  // namespace

void exit_program(int status) {
  std::fflush(nullptr);
  // std::exit, not _exit: destructors of static objects run, so open units
  // are closed and files written under temporary names reach their own names.
  std::exit(status);
}

void stop_program(int status) {
  const StopHandler h = handler();
  if (h == nullptr) exit_program(status);
  h(status);
}

StopHandler set_stop_handler(StopHandler h) noexcept {
  const StopHandler previous = handler();
  handler() = h;
  return previous;
}

}  // namespace platform::os
