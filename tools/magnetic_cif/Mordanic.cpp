// Mordanic: magnetic CIF files into control-file templates.
#include <iostream>
#include <string>
#include <vector>

#include "tools/magnetic_cif/magnetic_cif.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  const int status = tools::magnetic_cif::Run_Mordanic(args, std::cout);
  std::cout.flush();
  return status;
}
