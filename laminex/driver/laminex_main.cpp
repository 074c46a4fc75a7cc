// The stacking-fault program laminex: one job per run.
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundations/textio_units.h"
#include "laminex/driver/laminex_driver.h"

int main(int argc, char** argv) try {
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] != nullptr ? argv[i] : "");
  return laminex::Run_Laminex(args);
} catch (const std::bad_alloc&) {
  // Memory ran out, or a size past what memory holds was asked for, where
  // no part of the program could handle it.
  return tavelox::textio::out_of_memory_stop("laminex");
} catch (const std::length_error&) {
  return tavelox::textio::out_of_memory_stop("laminex");
}
