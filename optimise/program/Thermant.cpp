// Thermant: global optimisation of crystal structures by simulated
// annealing (see thermant.h).
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundations/textio_units.h"
#include "optimise/program/thermant.h"
#include "platform/os/os_args.h"

int main(int argc, char** argv) try {
  platform::os::set_arguments(argc, argv);
  std::vector<std::string> args(argv, argv + argc);
  return tavelox::thermant::Optimisation_Main(args);
} catch (const std::bad_alloc&) {
  // Memory ran out, or a size past what memory holds was asked for, where
  // no part of the program could handle it.
  return tavelox::textio::out_of_memory_stop("Thermant");
} catch (const std::length_error&) {
  return tavelox::textio::out_of_memory_stop("Thermant");
}
