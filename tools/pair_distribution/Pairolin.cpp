// Pairolin: the pair distribution function of a crystal phase from a tvl
// file (see pair_distribution.h).
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundations/textio_units.h"
#include "tools/pair_distribution/pair_distribution.h"

int main(int argc, char** argv) try {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return tools::pair_distribution::Run_Pairolin(args);
} catch (const std::bad_alloc&) {
  // Memory ran out, or a size past what memory holds was asked for, where
  // no part of the program could handle it.
  return tavelox::textio::out_of_memory_stop("Pairolin");
} catch (const std::length_error&) {
  return tavelox::textio::out_of_memory_stop("Pairolin");
}
