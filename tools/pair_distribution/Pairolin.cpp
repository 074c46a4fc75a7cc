// Pairolin: the pair distribution function of a crystal phase from a tvl
// file (see pair_distribution.h).
#include <string>
#include <vector>

#include "tools/pair_distribution/pair_distribution.h"

int main(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return tools::pair_distribution::Run_Pairolin(args);
}
