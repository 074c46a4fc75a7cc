// map_tool on maps the tests write: the report lines, the peaks and levels of
// a monoclinic map against the atoms it was drawn from, and the messages for
// a truncated file and bad arguments.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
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

// Two atoms of P 1 21/c 1 (a 8, b 9, c 10 A, beta 100) drawn as Gaussians
// of 0.35 A at every image on a 40 x 45 x 50 grid, off the grid points:
// one peak per atom, each at a symmetry image of where it was put (the
// log-quadratic refinement is exact for a Gaussian but for the integer
// scale), and statistics and sigma levels as a double sum over the map.
TEST(MapTool, FindsTheAtomsOfAMonoclinicMapOffTheGrid) {
  const int nx = 40, ny = 45, nz = 50;
  const double beta = 100.0 * std::numbers::pi / 180.0;
  const double a = 8.0, b = 9.0, c = 10.0;
  struct Atom {
    std::array<double, 3> x;
    double height;
  };
  const Atom atoms[] = {{{0.213, 0.137, 0.311}, 10.0}, {{0.402, 0.371, 0.088}, 6.0}};
  auto images = [](const std::array<double, 3>& x) {
    return std::array<std::array<double, 3>, 4>{
        {{x[0], x[1], x[2]}, {-x[0], x[1] + 0.5, -x[2] + 0.5}, {-x[0], -x[1], -x[2]}, {x[0], -x[1] + 0.5, x[2] + 0.5}}};
  };
  // Squared length of a fractional difference taken to its nearest lattice image.
  auto dist2 = [&](std::array<double, 3> d) {
    for (double& v : d) v -= std::round(v);
    return a * a * d[0] * d[0] + b * b * d[1] * d[1] + c * c * d[2] * d[2] + 2.0 * a * c * std::cos(beta) * d[0] * d[2];
  };
  std::vector<float> v(static_cast<std::size_t>(nx * ny * nz));
  double s1 = 0.0, s2 = 0.0;
  for (int k = 0; k < nz; ++k)
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) {
        const std::array<double, 3> g{double(i) / nx, double(j) / ny, double(k) / nz};
        double rho = 0.01 * std::sin(2.0 * std::numbers::pi * g[0]);
        for (const Atom& at : atoms)
          for (const auto& y : images(at.x))
            rho += at.height * std::exp(-dist2({g[0] - y[0], g[1] - y[1], g[2] - y[2]}) / (2.0 * 0.35 * 0.35));
        const float r = static_cast<float>(rho);
        v[static_cast<std::size_t>(i + nx * (j + ny * k))] = r;
        s1 += r;
        s2 += double(r) * r;
      }
  const double mean = s1 / double(v.size());
  const double sigma = std::sqrt(s2 / double(v.size()) - mean * mean);
  const std::string map = write_raw("monoclinic.raw", v);
  const auto [status, text] = run({map, "40", "45", "50", "--group", "P 1 21/c 1", "--cell", "8", "9", "10", "90",
                                   "100", "90", "--peaks", "4", "--sigma", "1", "--sigma", "2.5"});
  ASSERT_EQ(status, 0) << text;
  std::istringstream in(text);
  std::string line;
  std::vector<std::array<double, 4>> peaks;
  std::vector<double> levels;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string word;
    fields >> word;
    if (word == "Average" || word == "Sigma") {
      std::string label;
      double value = 0.0;
      fields >> label >> value;
      EXPECT_NEAR(value, word == "Average" ? mean : sigma, 2e-5) << line;
    } else if (word == "Peak") {
      int number = 0;
      std::array<double, 4> p{};
      fields >> number >> p[0] >> p[1] >> p[2] >> p[3];
      peaks.push_back(p);
    } else if (word == "Level") {
      int number = 0;
      double level = 0.0;
      fields >> number >> level;
      levels.push_back(level);
    }
  }
  ASSERT_EQ(peaks.size(), 2u) << text;
  for (std::size_t n = 0; n < 2; ++n) {
    SCOPED_TRACE("peak " + std::to_string(n + 1));
    double nearest = 1e9;
    for (const auto& y : images(atoms[n].x))
      nearest = std::min(nearest, dist2({peaks[n][0] - y[0], peaks[n][1] - y[1], peaks[n][2] - y[2]}));
    EXPECT_LT(std::sqrt(nearest), 0.01) << "A from an image of the atom";
    // The density of its grid point: the Gaussian a fraction of a step away.
    EXPECT_GT(peaks[n][3], 0.9 * atoms[n].height);
    EXPECT_LE(peaks[n][3], atoms[n].height + 0.01);
  }
  ASSERT_EQ(levels.size(), 2u) << text;
  EXPECT_NEAR(levels[0], mean + 1.0 * sigma, 5e-5);
  EXPECT_NEAR(levels[1], mean + 2.5 * sigma, 5e-5);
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
