// gdensmap, the windowed density-map program, over the wxWidgets backend.
// One optional argument: an input file (.inp), a binary map (.bin), an ASCII
// map (.asc) or a MAP file (.map).
#include <cstdio>
#include <new>
#include <stdexcept>

#include "densmap/program/gdensmap_program.h"
#include "densmap/window/densmap_window.h"
#include "foundations/textio_units.h"
#include "platform/os/os_args.h"
#include "platform/os/os_process.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_wx_backend.h"

int main(int argc, char** argv) try {
  platform::os::set_arguments(argc, argv);
  char* toolkit_argv[] = {argv[0], nullptr};
  if (!platform::ui::wx::start_toolkit(1, toolkit_argv)) {
    std::fputs("gdensmap: the window toolkit cannot start (no display?)\n", stderr);
    return 1;
  }
  platform::ui::wx::WxBackend backend;
  platform::ui::ScopedBackend use(backend);
  platform::os::SpawnRunner spawn;
  platform::os::ScopedProcessRunner use_spawn(spawn);
  // The records at their start (the level colours among them), then the
  // settings file over them.
  densmap::window::Reset_Densmap_Window();
  densmap::window::Read_Settings("ZENTHROP");
  return densmap::program::Gdensmap_Main(argc > 1 ? argv[1] : "");
} catch (const std::bad_alloc&) {
  // Memory ran out, or a size past what memory holds was asked for, where
  // no part of the program could handle it.
  return tavelox::textio::out_of_memory_stop("gdensmap");
} catch (const std::length_error&) {
  return tavelox::textio::out_of_memory_stop("gdensmap");
}
