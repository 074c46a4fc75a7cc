// harvolin: raw-data retrieval of the institute's diffractometers (see retrieval.h).
#include <string>
#include <vector>

#include "platform/os/os_args.h"
#include "platform/os/os_stop.h"
#include "reduction/retrieval/retrieval.h"

int main(int argc, char** argv) {
  platform::os::set_arguments(argc, argv);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  const int status = reduction::retrieval::Run_Harvolin(args);
  platform::os::stop_program(status);
  return status;
}
