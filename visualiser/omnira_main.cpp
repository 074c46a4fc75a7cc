// Omnira over the wxWidgets backend.
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundations/textio_units.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_wx_backend.h"
#include "visualiser/omnira.h"

int main(int argc, char** argv) try {
  // The arguments are the program's (the folder of a file named): the
  // toolkit, which refuses what it does not know, gets the name only.
  char* toolkit_argv[] = {argv[0], nullptr};
  if (!platform::ui::wx::start_toolkit(1, toolkit_argv)) {
    std::fprintf(stderr, "Omnira: the window system cannot be started\n");
    return 1;
  }
  platform::ui::wx::WxBackend backend;
  platform::ui::ScopedBackend scoped(backend);
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return tavelox::visualiser::omnira::Omnira_Main(arguments);
} catch (const std::bad_alloc&) {
  // Memory ran out, or a size past what memory holds was asked for, where
  // no part of the program could handle it.
  return tavelox::textio::out_of_memory_stop("omnira");
} catch (const std::length_error&) {
  return tavelox::textio::out_of_memory_stop("omnira");
}
