// vellumar, the plotting program: the main window over the wxWidgets kit;
// the command line names a profile or pattern file and the window's size.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/os/os_args.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_wx_backend.h"
#include "plot/shell/shell_program.h"

int main(int argc, char** argv) {
  platform::os::set_arguments(argc, argv);
  // The toolkit sees the program name only: the arguments are the program's.
  char* toolkit_argv[] = {argv[0], nullptr};
  if (!platform::ui::wx::start_toolkit(1, toolkit_argv)) {
    std::fputs("vellumar: the window toolkit cannot start (no display?)\n", stderr);
    return 1;
  }
  platform::ui::wx::WxBackend backend;
  platform::ui::ScopedBackend use(backend);
  const std::vector<std::string> args(argv + 1, argv + argc);
  return plot::shell::Plotting_Main(args);
}
