// Symvaro over the wxWidgets backend.
#include <cstdio>
#include <new>
#include <stdexcept>

#include "foundations/textio_units.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_wx_backend.h"
#include "tools/space_group_explorer/symvaro.h"

int main(int argc, char** argv) try {
  (void)argc;
  char* toolkit_argv[] = {argv[0], nullptr};
  if (!platform::ui::wx::start_toolkit(1, toolkit_argv)) {
    std::fputs("Symvaro: the window toolkit cannot start (no display?)\n", stderr);
    return 1;
  }
  platform::ui::wx::WxBackend backend;
  platform::ui::ScopedBackend use(backend);
  symvaro::Reset_Symvaro();
  return symvaro::Symvaro_Main();
} catch (const std::bad_alloc&) {
  // Memory ran out, or a size past what memory holds was asked for, where
  // no part of the program could handle it.
  return tavelox::textio::out_of_memory_stop("Symvaro");
} catch (const std::length_error&) {
  return tavelox::textio::out_of_memory_stop("Symvaro");
}
