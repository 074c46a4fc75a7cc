// Helpers of the magnetic database tests: fixture paths, the gzip copy of
// the whole table and the spglib references.
#ifndef TOOLS_MAGNETIC_GROUPS_TESTS_MAGNETIC_GROUPS_TEST_SUPPORT_H
#define TOOLS_MAGNETIC_GROUPS_TESTS_MAGNETIC_GROUPS_TEST_SUPPORT_H

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tools/magnetic_groups/magnetic_groups.h"

namespace magnetic_groups_test {

namespace mg = tools::magnetic_groups;


// Loads the fixtures found under TAVELOX_TEST_DATA and brings the parsed database and the spglib
// lists into forms that can be compared. small_db and full_db each parse their table on first use
// and then hand out the same constant object. table_operators and spglib_operators both build sets
// of Op_Key, so a test can compare them directly, while expect_agrees_with_spglib checks labels,
// numbers and type against one Reference_Line.
inline std::string data_path(const std::string& name) { return std::string(TAVELOX_TEST_DATA) + "/" + name; }

// A file that cannot be opened gives an empty string, not an error. Binary mode keeps the line
// ends as they are on disk.
inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Unpacks in blocks of 64 KiB. A file that cannot be opened gives an empty string, and a read
// error (-1) ends the loop like the end of the file (0), keeping what was read so far.
inline std::string read_gzip(const std::string& path) {
  std::string out;
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) return out;
  char buf[65536];
  int n = 0;
  while ((n = gzread(f, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  gzclose(f);
  return out;
}

inline const mg::Magnetic_Group_Database& small_db() {
  // A parse failure is reported only in the test that makes the first call; later tests get the
  // same database without a new message.
  static const mg::Magnetic_Group_Database db = [] {
    mg::Magnetic_Group_Database d;
    std::istringstream in(read_file(data_path("magnetic_small.txt")));
    const auto r = mg::read_magnetic_text(in, "magnetic_small.txt", d, false);
    EXPECT_TRUE(r.ok) << r.message;
    return d;
  }();
  return db;
}

inline const mg::Magnetic_Group_Database& full_db() {
  static const mg::Magnetic_Group_Database db = [] {
    mg::Magnetic_Group_Database d;
    std::istringstream in(read_gzip(data_path("magnetic_data.txt.gz")));
    const auto r = mg::read_magnetic_text(in, "magnetic_data.txt", d, true);
    EXPECT_TRUE(r.ok) << r.message;
    return d;
  }();
  return db;
}

struct Reference_Line {
  int group = 0;
  std::string bns, og;
  int litvin = 0, type = 0, same_setting = 0;
};

// Reads six blank-separated fields per entry and stops at the first that does not parse, so an
// incomplete last entry is dropped.
inline std::vector<Reference_Line> spglib_reference() {
  std::vector<Reference_Line> out;
  std::istringstream in(read_file(data_path("magnetic_spglib_reference.txt")));
  Reference_Line r;
  while (in >> r.group >> r.bns >> r.og >> r.litvin >> r.type >> r.same_setting) out.push_back(r);
  return out;
}

// Operator key: rotation row by row, translation in 24ths mod 24, time inversion.
using Op_Key = std::tuple<std::array<int, 9>, std::array<int, 3>, int>;

// The fixture groups by default; magnetic_spglib_sample_operators.txt holds
// a sample of the whole table in the same layout.
inline std::map<int, std::set<Op_Key>> spglib_operators(const std::string& name = "magnetic_spglib_operators.txt") {
  std::map<int, std::set<Op_Key>> out;
  std::istringstream in(read_file(data_path(name)));
  int g = 0, n = 0;
  while (in >> g >> n) {
    // Creates the entry even when n is 0. Each operator is 9 + 3 + 1 = 13 integers, and repeated
    // operators collapse in the set.
    auto& s = out[g];
    for (int i = 0; i < n; ++i) {
      Op_Key k;
      for (int& v : std::get<0>(k)) in >> v;
      for (int& v : std::get<1>(k)) in >> v;
      in >> std::get<2>(k);
      s.insert(k);
    }
  }
  return out;
}

// Expresses a fraction in 24ths within 0 to 23: 1/3 gives 8, and -1/4 gives -6, then 18. The
// denominator must divide 24 for the integer division to be exact.
inline int mod24(int numerator, int denominator) {
  const int v = numerator * (24 / denominator);
  return ((v % 24) + 24) % 24;
}

// The operators of a group with every listed lattice translation added, as
// keys modulo whole translations: the set spglib lists for the conventional cell.
inline std::set<Op_Key> table_operators(const mg::Magnetic_Group_Database& db, const mg::Magnetic_Group& g) {
  std::set<Op_Key> out;
  for (const auto& op : g.bns.operators) {
    // op.point counts from 1, and the table it indexes depends on the group's family.
    const auto& point = g.hexagonal() ? db.hex_point_ops[op.point - 1] : db.point_ops[op.point - 1];
    std::array<int, 9> rows{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) rows[3 * i + j] = point.matrix[i + 3 * j];
    // Keys are made only inside this loop, so the lattice list must include the zero vector for
    // the operators themselves to appear. Translations 1/2 and 1/2 add to 12 + 12 = 24, which
    // becomes 0.
    for (const auto& l : g.bns.lattice) {
      std::array<int, 3> t{};
      for (int i = 0; i < 3; ++i)
        t[i] = (mod24(op.translation[i], op.denominator) + mod24(l.numerators[i], l.denominator)) % 24;
      out.insert({rows, t, op.time_inversion});
    }
  }
  return out;
}

inline void expect_agrees_with_spglib(const mg::Magnetic_Group_Database& db, const Reference_Line& ref) {
  SCOPED_TRACE("group " + std::to_string(ref.group));
  // The fatal check leaves this function before the index below could run past the end of the
  // groups.
  ASSERT_LE(static_cast<std::size_t>(ref.group), db.groups.size());
  const auto& g = db.groups[static_cast<std::size_t>(ref.group - 1)];
  EXPECT_EQ(mg::bns_label_from_number(g.bns_number), ref.bns);
  EXPECT_EQ(g.bns_label, ref.bns);
  EXPECT_EQ(mg::og_label_from_number(g.og_number), ref.og);
  EXPECT_EQ(g.og_label, ref.og);
  EXPECT_EQ(g.og_number[2], ref.litvin);
  EXPECT_EQ(g.magnetic_type, ref.type);
  // OG operators must be present exactly for type 4 and absent for the other types.
  EXPECT_EQ(g.og.operators.empty(), ref.type != 4);
}

}  // namespace magnetic_groups_test

#endif
