// harvolin: raw-data retrieval of the institute's diffractometers (see retrieval.h).
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundations/textio_units.h"
#include "platform/os/os_args.h"
#include "platform/os/os_stop.h"
#include "reduction/retrieval/retrieval.h"

int main(int argc, char** argv) try {
  platform::os::set_arguments(argc, argv);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  const int status = reduction::retrieval::Run_Harvolin(args);
  platform::os::stop_program(status);
  return status;
} catch (const std::bad_alloc&) {
  // Memory ran out, or a size past what memory holds was asked for, where
  // no part of the program could handle it.
  return tavelox::textio::out_of_memory_stop("harvolin");
} catch (const std::length_error&) {
  return tavelox::textio::out_of_memory_stop("harvolin");
}
