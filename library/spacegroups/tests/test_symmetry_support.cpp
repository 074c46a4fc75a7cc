// Test support of the symmetry tests (see the header).
#include "testing/test_support_fixture_table.h"
#include "test_symmetry_support.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace symtest {

namespace {
int mod24(int v) { return ((v % 24) + 24) % 24; }
}  // namespace

std::string show(const Op24& op) {
  std::string s;
  for (const auto& row : op.r)
    for (const int v : row) s += std::to_string(v) + " ";
  s += "| " + std::to_string(op.t[0]) + " " + std::to_string(op.t[1]) + " " + std::to_string(op.t[2]);
  return s;
}

Op24 parse_numeric(std::string_view s) {
  const auto f = split(s, ' ');
  if (f.size() != 12) throw std::runtime_error("bad operator field: " + std::string(s));
  Op24 op;
  for (int k = 0; k < 9; ++k) op.r[static_cast<std::size_t>(k / 3)][static_cast<std::size_t>(k % 3)] = std::stoi(f[static_cast<std::size_t>(k)]);
  for (std::size_t k = 0; k < 3; ++k) op.t[k] = mod24(std::stoi(f[9 + k]));
  return op;
}

std::array<int, 3> vec24(const Vec3<float>& t) {
  return {mod24(static_cast<int>(std::lround(24.0 * t[0]))), mod24(static_cast<int>(std::lround(24.0 * t[1]))),
          mod24(static_cast<int>(std::lround(24.0 * t[2])))};
}

Op24 to24(const Mat3<int>& r, const Vec3<float>& t) { return {r, vec24(t)}; }

std::vector<Op24> expand(std::span<const Mat3<int>> rot, std::span<const Vec3<float>> trans, int centric_code,
                         const Vec3<float>& centre, std::span<const Vec3<float>> centrings) {
  std::vector<Op24> block;
  for (std::size_t k = 0; k < rot.size(); ++k) block.push_back(to24(rot[k], trans[k]));
  if (centric_code == 0 || centric_code == 2) {
    const auto c = vec24(centre);
    const std::size_t n = block.size();
    for (std::size_t k = 0; k < n; ++k) {
      Op24 o = block[k];
      for (auto& row : o.r)
        for (int& v : row) v = -v;
      for (std::size_t j = 0; j < 3; ++j) o.t[j] = mod24((centric_code == 0 ? 2 * c[j] : 0) - block[k].t[j]);
      block.push_back(o);
    }
  }
  std::vector<Op24> all;
  for (const auto& L : centrings) {
    const auto l = vec24(L);
    for (Op24 o : block) {
      for (std::size_t j = 0; j < 3; ++j) o.t[j] = mod24(o.t[j] + l[j]);
      all.push_back(o);
    }
  }
  std::sort(all.begin(), all.end());
  return all;
}

std::vector<std::string> split(std::string_view text, char sep) { return tavelox::test_support::split_fields(text, sep); }

std::vector<std::vector<std::string>> read_fixture(const std::string& name) {
  return tavelox::test_support::read_fixture_rows(std::string(TAVELOX_TEST_DATA) + "/" + name);
}

}  // namespace symtest
