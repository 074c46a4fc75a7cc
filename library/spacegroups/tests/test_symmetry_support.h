// Test support of the symmetry tests: operators with translations in 24ths,
// the full operator list of a reduced set (inversion products, centring
// translations), and the tab-separated fixtures under tests/data/symmetry.
#ifndef TAVELOX_SPACEGROUPS_TESTS_TEST_SYMMETRY_SUPPORT_H
#define TAVELOX_SPACEGROUPS_TESTS_TEST_SYMMETRY_SUPPORT_H

#include <array>
#include <compare>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/core_matrix.h"

namespace symtest {

using tavelox::Mat3;
using tavelox::Vec3;

struct Op24 {
  Mat3<int> r{};
  std::array<int, 3> t{};  // 24ths, 0..23
  friend bool operator==(const Op24&, const Op24&) = default;
  friend auto operator<=>(const Op24&, const Op24&) = default;
};

std::string show(const Op24& op);
// "r00 r01 ... r22 t0 t1 t2" (translation in 24ths).
Op24 parse_numeric(std::string_view s);
// Rounded to 24ths and brought into 0..23.
Op24 to24(const Mat3<int>& r, const Vec3<float>& t);
std::array<int, 3> vec24(const Vec3<float>& t);

// The full list, sorted, duplicates kept: reduced set, inversion products by
// the centric code (0: centre c gives (-R, 2c - t); 2: (-R, -t)), then every
// centring vector added.
std::vector<Op24> expand(std::span<const Mat3<int>> rot, std::span<const Vec3<float>> trans, int centric_code,
                         const Vec3<float>& centre, std::span<const Vec3<float>> centrings);

// Rows of tests/data/symmetry/<name>; '#' lines and the header dropped.
std::vector<std::vector<std::string>> read_fixture(const std::string& name);
std::vector<std::string> split(std::string_view s, char sep);

}  // namespace symtest

#endif
