// Thermant: global optimisation of crystal structures by simulated
// annealing (see thermant.h).
#include <string>
#include <vector>

#include "optimise/program/thermant.h"
#include "platform/os/os_args.h"

int main(int argc, char** argv) {
  platform::os::set_arguments(argc, argv);
  std::vector<std::string> args(argv, argv + argc);
  return tavelox::thermant::Optimisation_Main(args);
}
