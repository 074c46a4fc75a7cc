// Test support: reading the committed reference groups and writing exact
// operator keys and texts without the code under test.
#include "test_symmetry_build_support.h"

#include <algorithm>
#include <fstream>
#include <numeric>
#include <sstream>

#include "foundations/core_intrinsics.h"

namespace tavelox::symmetry::testing {

// Splits at each tab and keeps empty fields, so "a", tab, tab, "b" gives three fields and columns
// keep their index. A header line is returned as row 0, and a file that cannot be opened gives no
// rows.
std::vector<std::vector<std::string>> Read_Tsv(const std::string& relative) {
  std::ifstream in(std::string(TAVELOX_TEST_DATA) + "/" + relative);
  std::vector<std::vector<std::string>> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    std::size_t p = 0;
    while (true) {
      const std::size_t q = line.find('\t', p);
      f.push_back(line.substr(p, q == std::string::npos ? std::string::npos : q - p));
      if (q == std::string::npos) break;
      p = q + 1;
    }
    rows.push_back(std::move(f));
  }
  return rows;
}

// The table is read on the first call and kept until the program ends, so references and pointers
// into it stay valid.
const std::vector<RefGroup>& Reference_Groups() {
  static const std::vector<RefGroup> groups = [] {
    std::vector<RefGroup> out;
    const auto rows = Read_Tsv("build/groups.tsv");
    // Row 0 is the header. Columns are taken by position, and the row must have all ten.
    for (std::size_t i = 1; i < rows.size(); ++i) {
      const auto& f = rows[i];
      RefGroup g;
      g.hall = f[0];
      g.number = std::stoi(f[1]);
      g.order = std::stoi(f[2]);
      g.system = f[3];
      g.laue = f[4];
      g.pg = f[5];
      g.bravais = f[6];
      g.centric = std::stoi(f[7]);
      g.entry = std::stoi(f[8]);
      // Operators are separated by semicolons, and each is twelve integers separated by blanks, in
      // the order of OpKey.
      std::stringstream ops(f[9]);
      std::string op;
      while (std::getline(ops, op, ';')) {
        std::stringstream v(op);
        OpKey k{};
        for (int& x : k) v >> x;
        g.ops.push_back(k);
      }
      // Keys_Of sorts as well, so comparing two vectors compares the operator sets.
      std::sort(g.ops.begin(), g.ops.end());
      out.push_back(std::move(g));
    }
    return out;
  }();
  return groups;
}

// Matches the whole symbol exactly, blanks and case included, and returns null when there is none.
const RefGroup* Find_Reference(std::string_view hall) {
  for (const auto& g : Reference_Groups())
    if (g.hall == hall) return &g;
  return nullptr;
}

OpKey Key_Of(const Symmetry_Op_Type& op) {
  OpKey k{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) k[3 * i + j] = op.Rot[i][j];
  // Rounding to 24ths removes float error: 0.3333 gives 8. The modulo folds whole cells away, so
  // -1/4 gives -6 and then 18, the same key as 3/4.
  for (std::size_t i = 0; i < 3; ++i) k[9 + i] = modulo(nint(24.0f * op.Trans[i]), 24);
  return k;
}

std::vector<OpKey> Keys_Of(const SpaceGroup_Type& spg) {
  std::vector<OpKey> keys;
  // The size check is needed because Multiplicity can be larger than the array.
  for (int i = 0; i < spg.Multiplicity && static_cast<std::size_t>(i) < spg.Ops.size(); ++i)
    keys.push_back(Key_Of(spg.Ops[static_cast<std::size_t>(i)]));
  std::sort(keys.begin(), keys.end());
  return keys;
}

bool No_Duplicates(const SpaceGroup_Type& spg) {
  const auto k = Keys_Of(spg);
  // The keys are sorted, so equal ones stand side by side.
  return std::adjacent_find(k.begin(), k.end()) == k.end();
}

std::string Text_Of(const OpKey& k) {
  std::string out;
  for (int i = 0; i < 3; ++i) {
    std::string f;
    for (int j = 0; j < 3; ++j) {
      const int c = k[static_cast<std::size_t>(3 * i + j)];
      if (c == 0) continue;
      // A plus sign is written only after an earlier term, so the row -1, 1, 0 gives "-x+y" and 1,
      // 0, 0 gives "x".
      if (c < 0) f += '-';
      else if (!f.empty()) f += '+';
      if (std::abs(c) != 1) f += std::to_string(std::abs(c));
      f += "xyz"[j];
    }
    const int t = k[static_cast<std::size_t>(9 + i)];
    if (t != 0) {
      // The fraction is reduced by the common divisor: 18 has divisor 6 with 24 and gives "+3/4".
      const int g = std::gcd(t, 24);
      f += "+" + std::to_string(t / g) + "/" + std::to_string(24 / g);
    }
    if (i > 0) out += ',';
    out += f;
  }
  return out;
}

}  // namespace tavelox::symmetry::testing
