// Omnira over the wxWidgets backend.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_wx_backend.h"
#include "visualiser/omnira.h"

int main(int argc, char** argv) {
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
}
