// map_tool on maps the tests write: the report lines, and the messages for a
// truncated file and bad arguments.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundations/core_bytes.h"
#include "foundations/textio_units.h"
#include "testing/test_support_resets.h"
#include "testing/test_support_temp_folder.h"
#include "tools/map_tool/map_tool_core.h"

namespace test_map_tool {

const bool kUnitsResetRegistered = tavelox::test_support::register_reset(&tavelox::textio::Reset_Units);

std::string write_raw(const std::string& name, const std::vector<float>& values, std::size_t cut = 0) {
  std::vector<std::uint8_t> bytes;
  tavelox::Byte_Writer w(bytes);
  for (const float v : values) w.f32(v);
  bytes.resize(bytes.size() - cut);
  // In a folder of the run, removed with all it holds when the program ends.
  static const tavelox::test_support::Temp_Folder run(tavelox::test_support::run_folder_name("map_tool_tests_"));
  const std::string path = run.file(name);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

// The tool's status and everything it wrote.
std::pair<int, std::string> run(const std::vector<std::string>& args) {
  tavelox::textio::open_unit_capture(tavelox::textio::kStdOut);
  const int status = tools::map_tool::Run_Map_Tool(args);
  return {status, tavelox::textio::captured_text(tavelox::textio::kStdOut)};
}

TEST(MapTool, ReportsStatisticsPeaksAndVertexCounts) {
  // 1..8 on a 2x2x2 grid: mean 4.5, sigma sqrt(5.25)
  const std::string small = write_raw("small.raw", {1, 2, 3, 4, 5, 6, 7, 8});
  const auto [status, text] = run({small, "2", "2", "2"});
  EXPECT_EQ(status, 0);
  EXPECT_EQ(text, " Map: " + small + "  grid 2 x 2 x 2\n"
                  " Density Max:        8.00000\n"
                  " Density Min:        1.00000\n"
                  " Average Den:        4.50000\n"
                  "   Sigma Den:        2.29129\n");
  // one point above the rest of a 10^3 map: one peak, eight triangles per level
  std::vector<float> v(1000, 0.0f);
  v[4 + 10 * (5 + 10 * 3)] = 5.0f;  // grid point (5, 6, 4)
  const std::string blob = write_raw("blob.raw", v);
  const auto [s2, t2] = run({blob, "10", "10", "10", "--peaks", "3", "--group", "P -1", "--level", "1", "--level",
                             "2.5", "--triangles"});
  EXPECT_EQ(s2, 0);
  EXPECT_NE(t2.find(" Peaks found: 1 of 3 in P -1\n"), std::string::npos) << t2;
  EXPECT_NE(t2.find(" Peak     1   0.40000   0.50000   0.30000       5.00000\n"), std::string::npos) << t2;
  EXPECT_NE(t2.find(" Level   1       1.00000  vertices: 24\n"), std::string::npos) << t2;
  EXPECT_NE(t2.find(" Level   2       2.50000  vertices: 24\n"), std::string::npos) << t2;
}

TEST(MapTool, RejectsBadFilesAndArguments) {
  const std::string shortfile = write_raw("short.raw", {1, 2, 3, 4, 5, 6, 7, 8}, 3);
  // a folder given as the map opens as a stream but does not read
  const std::string folder = std::filesystem::path(shortfile).parent_path().string();
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{shortfile, "2", "2", "2"}, " => map " + shortfile + " holds 29 bytes, not the 32 of 8 32-bit reals\n"},
      {{"/nonexistent/map.raw", "2", "2", "2"}, " => map /nonexistent/map.raw cannot be opened\n"},
      {{folder, "2", "2", "2"}, " => map " + folder + " cannot be read\n"},
      {{shortfile, "2", "0", "2"}, " => grid size 0 is not an integer in 1..4096\n"},
      {{shortfile, "2", "2", "2", "--peaks", "x"}, " => --peaks needs a count in 1..100000\n"},
      {{shortfile, "2", "2", "2", "--cell", "1", "2"}, " => --cell needs six numbers\n"},
      {{shortfile, "2", "2", "2", "--frobnicate"}, " => unknown argument --frobnicate\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const auto [status, text] = run(c.args);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(text, c.message);
  }
}

}  // namespace test_map_tool
