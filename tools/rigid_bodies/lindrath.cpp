// Lindrath: molecules of a tvl file to rigid-body blocks (see rigid_bodies.h).
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundations/textio_units.h"
#include "tools/rigid_bodies/rigid_bodies.h"

int main(int argc, char** argv) try {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return tools::rigid_bodies::Run_Lindrath(args);
} catch (const std::bad_alloc&) {
  // Memory ran out, or a size past what memory holds was asked for, where
  // no part of the program could handle it.
  return tavelox::textio::out_of_memory_stop("Lindrath");
} catch (const std::length_error&) {
  return tavelox::textio::out_of_memory_stop("Lindrath");
}
