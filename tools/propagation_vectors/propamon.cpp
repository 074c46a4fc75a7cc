// propamon: the propagation-vector search (see propagation_vectors.h).
#include <string>
#include <vector>

#include "tools/propagation_vectors/propagation_vectors.h"

// Hands the arguments after the program name to Run_Propamon, whose return value becomes the exit
// status.
int main(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return tools::propagation_vectors::Run_Propamon(args);
}
