// map_tool: the density-map module's console harness (see map_tool_core.h).
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundations/textio_units.h"
#include "tools/map_tool/map_tool_core.h"

int main(int argc, char** argv) try {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return tools::map_tool::Run_Map_Tool(args);
} catch (const std::bad_alloc&) {
  // Memory ran out, or a size past what memory holds was asked for, where
  // no part of the program could handle it.
  return tavelox::textio::out_of_memory_stop("map_tool");
} catch (const std::length_error&) {
  return tavelox::textio::out_of_memory_stop("map_tool");
}
