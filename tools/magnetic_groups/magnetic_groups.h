// Oddira's magnetic space-group database: the 72 point operators and the
// 1651 magnetic space-group types with their BNS and OG numbers, labels and
// symbols, operators, lattice translations and Wyckoff positions (for type 4
// also the OG description and the OG-BNS transformation); the reader of the
// text file magnetic_data.txt, the binary copy magnetic_data.bin and the
// lookups of the driver.
//
// The tables are held compactly: each operator refers to one of the point
// operators by its number, and the lists are sized to their counts. Every
// count is bounded (96 operators, 6 lattice translations, 27 Wyckoff sites,
// 96 positions per site); a file that exceeds one is refused with a message
// naming the file, the line (text) or the byte offset (binary), the group and
// the item.
#ifndef TOOLS_MAGNETIC_GROUPS_MAGNETIC_GROUPS_H
#define TOOLS_MAGNETIC_GROUPS_MAGNETIC_GROUPS_H

#include <array>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tools::magnetic_groups {

inline constexpr int kGroupCount = 1651;
inline constexpr int kPointOperatorCount = 48;
inline constexpr int kHexPointOperatorCount = 24;
inline constexpr int kMaxOperators = 96;
inline constexpr int kMaxLattice = 6;
inline constexpr int kMaxWyckoffSites = 27;
inline constexpr int kMaxPositions = 96;

// A 3x3 integer matrix stored column by column: element (i, j), 0-based, is
// m[i + 3 * j], as in the files.
using Matrix_Columns = std::array<int, 9>;

struct Point_Operator {
  std::string label;  // 8 characters at most
  std::string xyz;    // 10 characters at most
  Matrix_Columns matrix{};
  bool operator==(const Point_Operator&) const = default;
};

struct Magnetic_Operator {
  int point = 1;  // number in the point-operator table (hexagonal for families 143..194)
  std::array<int, 3> translation{};
  int denominator = 1;
  int time_inversion = 1;
  bool operator==(const Magnetic_Operator&) const = default;
};

struct Lattice_Vector {
  std::array<int, 3> numerators{};
  int denominator = 1;
  bool operator==(const Lattice_Vector&) const = default;
};

struct Wyckoff_Position {
  std::array<int, 3> translation{};
  int denominator = 1;
  Matrix_Columns xyz{};
  Matrix_Columns mag{};
  bool operator==(const Wyckoff_Position&) const = default;
};

struct Wyckoff_Site {
  int multiplicity = 0;
  char letter = ' ';
  std::vector<Wyckoff_Position> positions;
  bool operator==(const Wyckoff_Site&) const = default;
};

// One description of a group (BNS, or OG for type 4).
struct Group_Description {
  std::vector<Magnetic_Operator> operators;
  std::vector<Lattice_Vector> lattice;
  std::vector<Wyckoff_Site> sites;
  bool operator==(const Group_Description&) const = default;
};

struct Magnetic_Group {
  std::array<int, 2> bns_number{};
  std::string bns_label;   // 12 characters at most
  std::string bns_symbol;  // 14 characters at most
  std::array<int, 3> og_number{};
  std::string og_label;
  std::string og_symbol;
  int magnetic_type = 1;
  // Type 4 only: the OG-BNS transformation.
  Matrix_Columns og_bns_matrix{1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::array<int, 3> og_bns_origin{};
  int og_bns_origin_denominator = 1;
  Group_Description bns;
  Group_Description og;  // empty for types 1 to 3
  bool hexagonal() const noexcept { return og_number[0] >= 143 && og_number[0] <= 194; }
  bool operator==(const Magnetic_Group&) const = default;
};

struct Magnetic_Group_Database {
  std::array<Point_Operator, kPointOperatorCount> point_ops;
  std::array<Point_Operator, kHexPointOperatorCount> hex_point_ops;
  std::vector<Magnetic_Group> groups;  // group g (1-based) is groups[g - 1]
  bool operator==(const Magnetic_Group_Database&) const = default;
};

struct Read_Result {
  bool ok = false;
  std::string message;  // empty on success
};

// Reads the text layout from a stream; `name` names the file in messages.
// With `require_all` the file must hold all 1651 groups; without it a file
// may end after any complete group (the small fixtures do).
Read_Result read_magnetic_text(std::istream& in, std::string_view name, Magnetic_Group_Database& db,
                               bool require_all = true);

// The path of the text file: $ZENTHROP + separator + "Docs" + separator +
// "magnetic_data.txt", with a trailing separator of the value not doubled.
std::string database_path(std::string_view zenthrop, char separator);

// Finds and reads magnetic_data.txt through ZENTHROP. The console lines of
// an undefined variable go to `console`.
Read_Result Read_Magnetic_Database(Magnetic_Group_Database& db, std::ostream& console);

// The binary copy: 4-byte little-endian integers and fixed-width texts in
// the order of the text file, beginning with the number 1 of the first point
// operator. The writer writes a temporary file and renames it.
Read_Result write_magnetic_binary(const Magnetic_Group_Database& db, const std::string& path);
Read_Result read_magnetic_binary(const std::string& path, Magnetic_Group_Database& db);
Read_Result read_magnetic_binary_bytes(std::string_view bytes, std::string_view name, Magnetic_Group_Database& db,
                                       bool require_all = true);
inline Read_Result Write_Magnetic_Database_Binary(const Magnetic_Group_Database& db) {
  return write_magnetic_binary(db, "magnetic_data.bin");
}
inline Read_Result Read_Magnetic_Database_Binary(Magnetic_Group_Database& db) {
  return read_magnetic_binary("magnetic_data.bin", db);
}

// Labels built from the numbers ("55.4.444", "45.237").
std::string og_label_from_number(const std::array<int, 3>& n);
std::string bns_label_from_number(const std::array<int, 2>& n);

// Lookups over the whole table; the 1-based group number of the first match
// in database order. Answers are compared exactly without trailing blanks.
std::optional<int> find_by_litvin(const Magnetic_Group_Database& db, int litvin);
std::optional<int> find_by_og_symbol(const Magnetic_Group_Database& db, std::string_view answer);
std::optional<int> find_by_og_label(const Magnetic_Group_Database& db, std::string_view answer);
std::optional<int> find_by_bns_symbol(const Magnetic_Group_Database& db, std::string_view answer);
std::optional<int> find_by_bns_label(const Magnetic_Group_Database& db, std::string_view answer);

}  // namespace tools::magnetic_groups

#endif
