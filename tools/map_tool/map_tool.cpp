// map_tool: the density-map module's console harness (see map_tool_core.h).
#include <string>
#include <vector>

#include "tools/map_tool/map_tool_core.h"

int main(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return tools::map_tool::Run_Map_Tool(args);
}
