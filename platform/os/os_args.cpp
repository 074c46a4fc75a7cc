// The kept command-line arguments of the program.
#include "platform/os/os_args.h"

namespace platform::os {
namespace {

// A single function-local list holds the arguments: the setters replace it whole and the queries
// read it without a lock, so a reference from arguments() shows later changes too.
std::vector<std::string>& kept() noexcept {
  static std::vector<std::string> args;
  return args;
}

}  // namespace

void set_arguments(int argc, const char* const* argv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc && argv != nullptr && argv[i] != nullptr; ++i) args.emplace_back(argv[i]);
  kept() = std::move(args);
}

void set_arguments(std::span<const std::string> args) { kept().assign(args.begin(), args.end()); }

// The program name is left out: three kept entries give 2.
int argument_count() noexcept { return kept().empty() ? 0 : static_cast<int>(kept().size()) - 1; }

std::string argument(int n) {
  if (n < 0 || static_cast<std::size_t>(n) >= kept().size()) return {};
  return kept()[static_cast<std::size_t>(n)];
}

const std::vector<std::string>& arguments() noexcept { return kept(); }

void Reset_Arguments() noexcept { kept().clear(); }

}  // namespace platform::os
