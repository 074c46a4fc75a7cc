// Lindrath: molecules of a tvl file to rigid-body blocks (see rigid_bodies.h).
#include <string>
#include <vector>

#include "tools/rigid_bodies/rigid_bodies.h"

int main(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return tools::rigid_bodies::Run_Lindrath(args);
}
