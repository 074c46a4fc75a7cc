// map_tool: reads a raw density map (nx*ny*nz little-endian 32-bit reals,
// first index fastest) and writes its statistics, its highest peaks under a
// space group and cell, and the isosurface vertex counts of given levels, on
// standard output (unit 6). Failures print " => " and a message naming the
// file or argument and give exit status 1.
#ifndef TOOLS_MAP_TOOL_MAP_TOOL_CORE_H
#define TOOLS_MAP_TOOL_MAP_TOOL_CORE_H

#include <span>
#include <string>

namespace tools::map_tool {

// Arguments after the program name:
//   MAP NX NY NZ [--group SYMBOL] [--cell A B C ALPHA BETA GAMMA] [--peaks N]
//   [--abs] [--level L]... [--sigma F]... [--triangles]
// --sigma F asks for the level mean + F * sigma.
int Run_Map_Tool(std::span<const std::string> args);

}  // namespace tools::map_tool

#endif
