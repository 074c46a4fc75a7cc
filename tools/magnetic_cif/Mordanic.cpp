// Mordanic: magnetic CIF files into control-file templates.
#include <iostream>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundations/textio_units.h"
#include "tools/magnetic_cif/magnetic_cif.h"

int main(int argc, char** argv) try {
  std::vector<std::string> args(argv, argv + argc);
  const int status = tools::magnetic_cif::Run_Mordanic(args, std::cout);
  std::cout.flush();
  return status;
} catch (const std::bad_alloc&) {
  // Memory ran out, or a size past what memory holds was asked for, where
  // no part of the program could handle it.
  return tavelox::textio::out_of_memory_stop("Mordanic");
} catch (const std::length_error&) {
  return tavelox::textio::out_of_memory_stop("Mordanic");
}
