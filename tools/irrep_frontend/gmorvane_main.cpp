// gmorvane over the wxWidgets backend: the first argument names the .smb file.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_wx_backend.h"
#include "tools/irrep_frontend/gmorvane.h"

// Starts the window toolkit first, giving up with status 1 if that fails, then installs the
// backend for the rest of main, resets the program state and hands the arguments to Gmorvane_Main,
// whose result is the exit status.
int main(int argc, char** argv) {
  char* toolkit_argv[] = {argv[0], nullptr};
  if (!platform::ui::wx::start_toolkit(1, toolkit_argv)) {
    std::fputs("gmorvane: the window toolkit cannot start (no display?)\n", stderr);
    return 1;
  }
  platform::ui::wx::WxBackend backend;
  platform::ui::ScopedBackend use(backend);
  gmorvane::Reset_Gmorvane();
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return gmorvane::Gmorvane_Main(arguments);
}
