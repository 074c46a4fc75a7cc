// zt2k, the console refinement program: the command line or a dialogue
// names the control file (and data file) of each job.
#include <new>
#include <stdexcept>

#include "foundations/textio_units.h"
#include "platform/os/os_args.h"
#include "refine/console/console.h"

int main(int argc, char** argv) try {
  platform::os::set_arguments(argc, argv);
  refine::console::Install_Console_Program();
  refine::console::Console_Main();
  // Console_Main ends the program through its stop; this return is reached
  // only if a stop handler returned.
  return refine::console::Console_State().Exit_Status;
} catch (const std::bad_alloc&) {
  // Memory ran out, or a size past what memory holds was asked for, where
  // no part of the program could handle it.
  return tavelox::textio::out_of_memory_stop("zt2k");
} catch (const std::length_error&) {
  return tavelox::textio::out_of_memory_stop("zt2k");
}
