// Omnira over the wxWidgets backend.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_wx_backend.h"
#include "visualiser/omnira.h"

int main(int argc, char** argv) {
  if (!platform::ui::wx::start_toolkit(argc, argv)) {
    std::fprintf(stderr, "Omnira: the window system cannot be started\n");
    return 1;
  }
  platform::ui::wx::WxBackend backend;
  platform::ui::ScopedBackend scoped(backend);
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return tavelox::visualiser::omnira::Omnira_Main(arguments);
}
