// Shared by the density-map tests: the module reset before every case, the
// map files of the test data ("nx ny nz", optional extra numbers, the values
// with the first index fastest), the tab-separated reference tables and
// small helpers that build maps and groups by hand.
#ifndef TAVELOX_PATTERNS_MAPS_TESTS_SUPPORT_H
#define TAVELOX_PATTERNS_MAPS_TESTS_SUPPORT_H

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/cell.h"
#include "crystal/geometry.h"
#include "patterns/maps/maps.h"
#include "spacegroups/symmetry_build.h"
#include "spacegroups/symmetry_record.h"
#include "testing/test_support_fixture_table.h"
#include "testing/test_support_resets.h"

namespace tavelox::maps::testing {

inline const bool kResetRegistered = tavelox::test_support::register_reset(&Reset_Maps);
inline const bool kCellResetRegistered = tavelox::test_support::register_reset(&cell::Reset_Cell);
inline const bool kSymmetryResetRegistered = tavelox::test_support::register_reset(&symmetry::Reset_Symmetry_State);

inline std::string data_path(std::string_view file) { return std::string(TAVELOX_TEST_DATA) + "/" + std::string(file); }

// A map owned by the test, with its view.
struct Test_Map {
  std::vector<float> values;
  int nx = 0, ny = 0, nz = 0;
  std::vector<double> extra;  // the levels or the cell of the file

  Test_Map() = default;
  Test_Map(int x, int y, int z, float v = 0.0f)
      : values(static_cast<std::size_t>(x) * static_cast<std::size_t>(y) * static_cast<std::size_t>(z), v),
        nx(x), ny(y), nz(z) {}
  Map_View view() const { return {values, nx, ny, nz}; }
  float& at(int i, int j, int k) {
    return values[static_cast<std::size_t>(i - 1) +
                  static_cast<std::size_t>(nx) * (static_cast<std::size_t>(j - 1) +
                                                  static_cast<std::size_t>(ny) * static_cast<std::size_t>(k - 1))];
  }
};

// The non-comment lines of a data file.
inline std::vector<std::string> data_lines(std::string_view file) {
  std::ifstream in(data_path(file));
  if (!in) throw std::runtime_error("missing fixture " + data_path(file));
  std::vector<std::string> out;
  std::string line;
  while (std::getline(in, line))
    if (!line.empty() && line[0] != '#') out.push_back(line);
  return out;
}

inline std::vector<double> numbers_of(const std::string& line) {
  std::istringstream s(line);
  std::vector<double> v;
  double x = 0.0;
  while (s >> x) v.push_back(x);
  return v;
}

// A map file; extra_line true when a line of further numbers follows the extents.
inline Test_Map read_map(std::string_view file, bool extra_line = false) {
  const auto lines = data_lines(file);
  const auto dims = numbers_of(lines.at(0));
  Test_Map m(static_cast<int>(dims.at(0)), static_cast<int>(dims.at(1)), static_cast<int>(dims.at(2)));
  std::size_t first = 1;
  if (extra_line) m.extra = numbers_of(lines.at(first++));
  std::size_t n = 0;
  for (std::size_t l = first; l < lines.size(); ++l)
    for (const double v : numbers_of(lines[l])) m.values.at(n++) = static_cast<float>(v);
  if (n != m.values.size()) throw std::runtime_error("short map " + data_path(file));
  return m;
}

inline float num(const std::string& s) { return std::stof(s); }

inline symmetry::SpaceGroup_Type space_group(std::string_view symbol) {
  symmetry::SpaceGroup_Type g;
  symmetry::Set_SpaceGroup(symbol, g);
  return g;
}

inline cell::Cell_Type unit_cell(float a, float b, float c, float alpha = 90.0f, float beta = 90.0f,
                                 float gamma = 90.0f) {
  cell::Cell_Type cel;
  cell::Set_Unit_Cell({a, b, c}, {alpha, beta, gamma}, cel);
  return cel;
}

// Distance from x to the nearest lattice image of any symmetry equivalent of y.
inline float symmetry_distance(const Vec3<float>& x, const Vec3<float>& y, const symmetry::SpaceGroup_Type& g,
                               const cell::Cell_Type& cel) {
  float best = 1e30f;
  for (int op = 0; op < g.Multiplicity; ++op) {
    const auto& o = g.Ops[static_cast<std::size_t>(op)];
    Vec3<float> img{};
    for (int r = 0; r < 3; ++r) {
      float s = o.Trans[static_cast<std::size_t>(r)];
      for (int c = 0; c < 3; ++c)
        s += static_cast<float>(o.Rot[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]) *
             y[static_cast<std::size_t>(c)];
      float d = s - x[static_cast<std::size_t>(r)];
      d -= std::round(d);
      img[static_cast<std::size_t>(r)] = x[static_cast<std::size_t>(r)] + d;
    }
    best = std::min(best, geometry::Distance_Fractional(x, img, cel));
  }
  return best;
}

}  // namespace tavelox::maps::testing

#endif
