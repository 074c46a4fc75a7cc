// The stacking-fault program laminex: one job per run.
#include <string>
#include <vector>

#include "laminex/driver/laminex_driver.h"

int main(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] != nullptr ? argv[i] : "");
  return laminex::Run_Laminex(args);
}
