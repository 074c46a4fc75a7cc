// gkestrav over the wxWidgets backend: the first argument names the input file.
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundations/textio_units.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_wx_backend.h"
#include "tools/bond_valence_frontend/gkestrav.h"

int main(int argc, char** argv) try {
  char* toolkit_argv[] = {argv[0], nullptr};
  if (!platform::ui::wx::start_toolkit(1, toolkit_argv)) {
    std::fputs("gkestrav: the window toolkit cannot start (no display?)\n", stderr);
    return 1;
  }
  platform::ui::wx::WxBackend backend;
  platform::ui::ScopedBackend use(backend);
  gkestrav::Reset_Gkestrav();
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return gkestrav::Gkestrav_Main(arguments);
} catch (const std::bad_alloc&) {
  // Memory ran out, or a size past what memory holds was asked for, where
  // no part of the program could handle it.
  return tavelox::textio::out_of_memory_stop("gkestrav");
} catch (const std::length_error&) {
  return tavelox::textio::out_of_memory_stop("gkestrav");
}
