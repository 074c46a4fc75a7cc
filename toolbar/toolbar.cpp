// toolbar, the suite's launcher, over the wxWidgets backend. Arguments: a
// file name (with or without directory) and an unused second one.
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundations/textio_units.h"
#include "platform/os/os_args.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_wx_backend.h"
#include "toolbar/toolbar.h"

int main(int argc, char** argv) try {
  platform::os::set_arguments(argc, argv);
  char* toolkit_argv[] = {argv[0], nullptr};
  if (!platform::ui::wx::start_toolkit(1, toolkit_argv)) {
    std::fputs("toolbar: the window toolkit cannot start (no display?)\n", stderr);
    return 1;
  }
  platform::ui::wx::WxBackend backend;
  platform::ui::ScopedBackend use(backend);
  tavelox::toolbar::Reset_Toolbar();
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return tavelox::toolbar::Toolbar_Main(args);
} catch (const std::bad_alloc&) {
  // Memory ran out, or a size past what memory holds was asked for, where
  // no part of the program could handle it.
  return tavelox::textio::out_of_memory_stop("toolbar");
} catch (const std::length_error&) {
  return tavelox::textio::out_of_memory_stop("toolbar");
}
