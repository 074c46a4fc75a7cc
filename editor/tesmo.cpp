// tesmo, the control-file editor, over the wxWidgets backend: the command
// line names one control file.
#include <cstdio>
#include <new>
#include <stdexcept>

#include "editor/conversions/conversions.h"
#include "editor/dialogs/atoms/atoms_dialogs.h"
#include "editor/dialogs/constraints/constraints_dialogs.h"
#include "editor/dialogs/dialogs.h"
#include "editor/dialogs/general/general_dialogs.h"
#include "editor/dialogs/parameters/parameter_dialogs.h"
#include "editor/editor.h"
#include "foundations/textio_units.h"
#include "platform/os/os_args.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_wx_backend.h"

int main(int argc, char** argv) try {
  platform::os::set_arguments(argc, argv);
  // The toolkit sees the program name only: the argument is the job's.
  char* toolkit_argv[] = {argv[0], nullptr};
  if (!platform::ui::wx::start_toolkit(1, toolkit_argv)) {
    std::fputs("tesmo: the window toolkit cannot start (no display?)\n", stderr);
    return 1;
  }
  int status = 0;
  {
    platform::ui::wx::WxBackend backend;
    platform::ui::ScopedBackend use(backend);
    editor::dialogs::Register_Refinement_Dialogs();
    editor::dialogs::Register_Atoms_Dialogs();
    editor::dialogs::Register_General_Dialogs();
    editor::dialogs::Register_Constraint_Dialogs();
    editor::dialogs::Register_Parameter_Dialogs();
    editor::conversions::Register_Conversions();
    editor::Editor_Main();
    status = editor::Editor_State().Exit_Status;
  }
  editor::Reset_Editor();
  return status;
} catch (const std::bad_alloc&) {
  // Memory ran out, or a size past what memory holds was asked for, where
  // no part of the program could handle it.
  return tavelox::textio::out_of_memory_stop("tesmo");
} catch (const std::length_error&) {
  return tavelox::textio::out_of_memory_stop("tesmo");
}
