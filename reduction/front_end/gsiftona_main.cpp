// gsiftona over the wxWidgets backend: the first argument names a control file.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_wx_backend.h"
#include "reduction/front_end/gsiftona.h"

// Starts the toolkit with the program name alone, then puts the wxWidgets backend in use before
// resetting gsiftona and passing the user's arguments to Gsiftona_Main, whose result is the exit
// status; a failed start returns 1.
int main(int argc, char** argv) {
  char* toolkit_argv[] = {argv[0], nullptr};
  if (!platform::ui::wx::start_toolkit(1, toolkit_argv)) {
    std::fputs("gsiftona: the window toolkit cannot start (no display?)\n", stderr);
    return 1;
  }
  platform::ui::wx::WxBackend backend;
  platform::ui::ScopedBackend use(backend);
  gsiftona::Reset_Gsiftona();
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return gsiftona::Gsiftona_Main(arguments);
}
