// siftona: single-crystal data reduction (see reduce.h).
#include <string>
#include <vector>

#include "reduction/reduce/reduce.h"

int main(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return reduction::reduce::Run_Siftona(args);
}
