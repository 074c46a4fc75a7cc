// supercell, the powder-pattern calculator: the window over the wxWidgets
// backend. One optional argument: a job file (.tvl or .cif) to open.
#include <cstdio>
#include <new>
#include <stdexcept>

#include "foundations/textio_units.h"
#include "platform/os/os_args.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_wx_backend.h"
#include "powder_pattern/powder_window.h"

int main(int argc, char** argv) try {
  platform::os::set_arguments(argc, argv);
  char* toolkit_argv[] = {argv[0], nullptr};
  if (!platform::ui::wx::start_toolkit(1, toolkit_argv)) {
    std::fputs("supercell: the window toolkit cannot start (no display?)\n", stderr);
    return 1;
  }
  platform::ui::wx::WxBackend backend;
  platform::ui::ScopedBackend use(backend);
  return tavelox::powder_pattern::window::Main_Program(argc > 1 ? argv[1] : "");
} catch (const std::bad_alloc&) {
  // Memory ran out, or a size past what memory holds was asked for, where
  // no part of the program could handle it.
  return tavelox::textio::out_of_memory_stop("supercell");
} catch (const std::length_error&) {
  return tavelox::textio::out_of_memory_stop("supercell");
}
