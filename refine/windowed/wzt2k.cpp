// wzt2k, the windowed refinement program: the main window with its menu,
// text pane and on-line plot over the wxWidgets backend; the command line
// names a control file (and data file) or a sequence.
#include <cstdio>
#include <new>
#include <stdexcept>

#include "foundations/textio_units.h"
#include "platform/os/os_args.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_wx_backend.h"
#include "refine/windowed/windowed.h"

int main(int argc, char** argv) try {
  platform::os::set_arguments(argc, argv);
  // The toolkit sees the program name only: the arguments are the job's.
  char* toolkit_argv[] = {argv[0], nullptr};
  if (!platform::ui::wx::start_toolkit(1, toolkit_argv)) {
    std::fputs("wzt2k: the window toolkit cannot start (no display?)\n", stderr);
    return 1;
  }
  platform::ui::wx::WxBackend backend;
  platform::ui::ScopedBackend use(backend);
  refine::windowed::Install_Windowed_Program();
  refine::windowed::Main_Program();
  return refine::windowed::Windowed_State().Exit_Status;
} catch (const std::bad_alloc&) {
  // Memory ran out, or a size past what memory holds was asked for, where
  // no part of the program could handle it.
  return tavelox::textio::out_of_memory_stop("wzt2k");
} catch (const std::length_error&) {
  return tavelox::textio::out_of_memory_stop("wzt2k");
}
