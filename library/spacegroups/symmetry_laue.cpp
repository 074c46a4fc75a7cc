// Space-group symmetry: Laue class and point group of a group's operators (in
// the orientation of the setting: mm2/m2m/2mm, -42m/-4m2, 321/312, -62m/-6m2),
// the symbol lists and their indices, and the comparison of two groups by
// their operator texts. Error state: Symmetry_Error / Symmetry_Error_Text.
// Reference: International Tables for Crystallography, Volume A, Table 10.1.2.
#include <numeric>

#include "spacegroups/symmetry_build.h"
#include "spacegroups/symmetry_build_detail.h"

namespace tavelox::symmetry {

namespace {

// Works out a group's point group and Laue class by counting, and keeps the two symbol lists
// behind every index or text lookup. Get_Laue_PointGroup collects the distinct rotations, closes
// them under multiplication, tallies them by kind and picks the symbols from group order, tallies
// and axis directions. List positions are the public indices, counted from 1, so the order of both
// tables must stay as it is. The last two entries of each table are second spellings that the
// index functions fold onto the main ones. Equal_Space_Groups stands apart and looks only at
// operator texts.
constexpr std::array<std::string_view, 16> kLaue = {"-1",   "2/m",  "mmm",   "4/m", "4/mmm", "-3 R", "-3m R", "-3",
                                                    "-3m1", "-31m", "6/m",   "6/mmm", "m-3", "m-3m", "m3",    "m3m"};
constexpr std::array<std::string_view, 41> kPointGroups = {
    "1",   "-1",  "2",    "m",     "2/m", "222", "mm2", "m2m", "2mm",  "mmm",  "4",    "-4",   "4/m", "422",
    "4mm", "-42m", "-4m2", "4/mmm", "3",   "-3",  "32",  "3m",  "-3m",  "312",  "31m",  "-31m", "6",   "-6",
    "6/m", "622", "6mm",  "-62m",  "-6m2", "6/mmm", "23", "m-3", "432", "-43m", "m-3m", "m3",   "m3m"};

using detail::I3;

// Direction of the axis of a proper rotation of order k: a column of
// I + R + ... + R^(k-1), divided by its gcd, first non-zero component positive.
I3 axis_of(const Mat3<int>& r, int k) {
  // For R of order k the sum S satisfies R S = S, so each non-zero column lies on the axis. A
  // twofold rotation diag(-1,-1,1) gives diag(0,0,2): two columns are zero and the third, divided
  // by 2, is (0,0,1). The fixed sign lets axes be compared with ==.
  Mat3<int> sum = kIdentityRotation;
  Mat3<int> p = kIdentityRotation;
  for (int j = 1; j < k; ++j) {
    p = detail::mat_mul(p, r);
    for (std::size_t a = 0; a < 3; ++a)
      for (std::size_t b = 0; b < 3; ++b) sum[a][b] += p[a][b];
  }
  for (std::size_t c = 0; c < 3; ++c) {
    I3 v{sum[0][c], sum[1][c], sum[2][c]};
    if (v == I3{0, 0, 0}) continue;
    const int g = std::gcd(std::gcd(std::abs(v[0]), std::abs(v[1])), std::abs(v[2]));
    for (int& x : v) x /= g;
    for (int x : v) {
      if (x == 0) continue;
      if (x < 0)
        for (int& y : v) y = -y;
      break;
    }
    return v;
  }
  return {0, 0, 0};
}

// The sign rule of axis_of turns (-1,-1,0) into (1,1,0), so these three vectors cover the whole
// set of secondary directions in hexagonal axes.
bool is_secondary_hex(const I3& v) { return v == I3{1, 0, 0} || v == I3{0, 1, 0} || v == I3{1, 1, 0}; }

bool single_axis(const I3& v) { return (v[0] != 0) + (v[1] != 0) + (v[2] != 0) == 1; }

// Returns the position counted from 1, or 0 when nothing matches. Only five characters after the
// leading blanks take part, the length of the longest entries such as "4/mmm"; a longer entry in
// either table could never match.
int find_text(std::string_view symbol, std::span<const std::string_view> list) {
  const std::string_view s = textio::trim_left(symbol);
  const std::string_view five = s.substr(0, std::min<std::size_t>(5, s.size()));
  for (std::size_t i = 0; i < list.size(); ++i)
    if (textio::equal_padded(textio::trim_right(five), list[i])) return static_cast<int>(i) + 1;
  return 0;
}

}  // namespace

// Folds "m3" (15) onto "m-3" (13) and "m3m" (16) onto "m-3m" (14), so Laue_Class_Text(15) followed
// by this function gives 13.
int Laue_Class_Index(std::string_view symbol) {
  const int n = find_text(symbol, kLaue);
  return n == 15 ? 13 : n == 16 ? 14 : n;
}

int Point_Group_Index(std::string_view symbol) {
  const int n = find_text(symbol, kPointGroups);
  return n == 40 ? 36 : n == 41 ? 39 : n;
}

// An index outside 1 to 16 sets the error state and leaves text as the caller passed it.
void Laue_Class_Text(int index, std::string& text) {
  Clear_Error_Symmetry();
  if (index < 1 || index > 16) {
    detail::set_symmetry_error(" Laue Number Incorrect");
    return;
  }
  text = std::string(kLaue[static_cast<std::size_t>(index - 1)]);
}

void Point_Group_Text(int index, std::string& text) {
  Clear_Error_Symmetry();
  if (index < 1 || index > 41) {
    detail::set_symmetry_error(" Point Group Number Incorrect");
    return;
  }
  text = std::string(kPointGroups[static_cast<std::size_t>(index - 1)]);
}

// Out of range gives an empty view and does not touch the error state. A view returned for a valid
// index points at a literal and stays valid for the whole run.
std::string_view detail::laue_class_view(int index) noexcept {
  return index < 1 || index > 16 ? std::string_view() : kLaue[static_cast<std::size_t>(index - 1)];
}

std::string_view detail::point_group_view(int index) noexcept {
  return index < 1 || index > 41 ? std::string_view() : kPointGroups[static_cast<std::size_t>(index - 1)];
}

void Get_Laue_PointGroup(const SpaceGroup_Type& spg, std::string& laue, std::string& point_group) {
  laue = " ";
  point_group = " ";
  Clear_Error_Symmetry();
  const int m = std::min<int>(spg.Multiplicity, static_cast<int>(spg.Ops.size()));
  if (spg.Num_Reduced_Ops <= 0 || m <= 0) {
    detail::set_symmetry_error(" No symmetry operators are given");
    return;
  }
  // The point group: distinct rotations of all operators (a fixed list may hold
  // centring and inversion products as well), with the inversion of a centric
  // record, closed under products.
  std::array<Mat3<int>, 48> pg;
  int np = 0;
  // False means that a 49th distinct rotation turned up; a rotation already present counts as
  // success. The caller then returns with both texts still a single blank.
  const auto add = [&](const Mat3<int>& r) {
    for (int k = 0; k < np; ++k)
      if (pg[static_cast<std::size_t>(k)] == r) return true;
    if (np >= 48) return false;
    pg[static_cast<std::size_t>(np++)] = r;
    return true;
  };
  add(kIdentityRotation);
  for (int i = 0; i < m; ++i) {
    const Mat3<int>& r = spg.Ops[static_cast<std::size_t>(i)].Rot;
    if (Rotation_Order_Type(r) == 0) {
      detail::set_symmetry_error(" Rotation Not Determined");
      return;
    }
    if (!add(r)) return;
  }
  if (spg.Centric_Code != 1) add(kInversionRotation);
  // np grows while the loops run, so products found here are multiplied in turn. Each element gets
  // multiplied by all the starting ones, which is enough to close the set.
  for (int i = 0; i < np; ++i)
    for (int j = 0; j < np; ++j)
      if (!add(detail::mat_mul(pg[static_cast<std::size_t>(i)], pg[static_cast<std::size_t>(j)]))) return;

  int k[13] = {};  // index kind + 6
  for (int i = 0; i < np; ++i) ++k[Rotation_Order_Type(pg[static_cast<std::size_t>(i)]) + 6];
  const auto cnt = [&](int kind) { return k[kind + 6]; };
  const bool centric = cnt(-1) > 0;
  const int n3 = cnt(3) + cnt(-3);
  const int n4 = cnt(4) + cnt(-4);
  const int n6 = cnt(6) + cnt(-6);
  const int n2 = cnt(2) + cnt(-2);
  // Axes of the proper twofold rotations and of the mirrors' normals.
  std::array<I3, 48> two{}, mir{};
  int n_two = 0, n_mir = 0;
  I3 principal{0, 0, 0};
  for (int i = 0; i < np; ++i) {
    const Mat3<int>& r = pg[static_cast<std::size_t>(i)];
    const int t = Rotation_Order_Type(r);
    if (t == 2) two[static_cast<std::size_t>(n_two++)] = axis_of(r, 2);
    if (t == -2) mir[static_cast<std::size_t>(n_mir++)] = axis_of(negated(r), 2);
    // The negative of a rotoinversion is the proper rotation about the same axis, which is what
    // axis_of needs. The last axis found wins, which matters only in the trigonal and tetragonal
    // branches, where all such axes coincide.
    if (std::abs(t) >= 3) principal = axis_of(t > 0 ? r : negated(r), std::abs(t));
  }
  const auto any_two = [&](auto pred) {
    for (int i = 0; i < n_two; ++i)
      if (pred(two[static_cast<std::size_t>(i)])) return true;
    return false;
  };
  const auto any_mir = [&](auto pred) {
    for (int i = 0; i < n_mir; ++i)
      if (pred(mir[static_cast<std::size_t>(i)])) return true;
    return false;
  };
  std::string_view L, P;
  // Four threefold axes with two rotations each give 8, which only cubic groups reach; 6/mmm has
  // 4, counting 3 and -3 together. This test must come before those for n4 and n3.
  if (n3 >= 8) {
    if (np == 12) P = "23", L = "m-3";
    else if (np == 24 && centric) P = "m-3", L = "m-3";
    else if (np == 24) P = cnt(4) > 0 ? "432" : "-43m", L = "m-3m";
    else P = "m-3m", L = "m-3m";
  } else if (n6 > 0) {
    // With 12 elements, 622 has seven twofold rotations, six across the axis and the square of...
    // cube of the sixfold one, while 6mm has only the latter.
    if (np == 6) P = cnt(6) > 0 ? "6" : "-6", L = "6/m";
    else if (np == 12 && centric) P = "6/m", L = "6/m";
    else if (np == 12 && cnt(-6) > 0) P = any_two(is_secondary_hex) ? "-62m" : "-6m2", L = "6/mmm";
    else if (np == 12) P = cnt(2) == 7 ? "622" : "6mm", L = "6/mmm";
    else P = "6/mmm", L = "6/mmm";
  } else if (n3 > 0) {
    // The threefold axis lies along [001] in hexagonal axes; another direction is taken as
    // rhombohedral axes and gets the R symbols.
    const bool hex = principal == I3{0, 0, 1};
    if (np == 3 || (np == 6 && centric)) {
      P = np == 3 ? "3" : "-3";
      L = hex ? "-3" : "-3 R";
    } else {
      // Twofold axes along [100] give "32" with "-3m1"; along [1-10] they give "312" with "-31m".
      // Without twofold axes the mirror normals decide in the same way.
      const bool secondary = cnt(2) > 0 ? any_two(is_secondary_hex) : any_mir(is_secondary_hex);
      if (np == 6 && cnt(2) == 3) P = hex && !secondary ? "312" : "32";
      else if (np == 6) P = hex && !secondary ? "31m" : "3m";
      else P = hex && !secondary ? "-31m" : "-3m";
      L = !hex ? "-3m R" : secondary ? "-3m1" : "-31m";
    }
  } else if (n4 > 0) {
    if (np == 4) P = cnt(4) > 0 ? "4" : "-4", L = "4/m";
    else if (np == 8 && centric) P = "4/m", L = "4/m";
    else if (np == 8 && cnt(-4) > 0)
      P = any_two([&](const I3& v) { return single_axis(v) && v != principal; }) ? "-42m" : "-4m2", L = "4/mmm";
    else if (np == 8) P = cnt(2) == 5 ? "422" : "4mm", L = "4/mmm";
    else P = "4/mmm", L = "4/mmm";
  } else if (n2 >= 3) {
    // mm2 has one twofold rotation and two mirrors, so n2 is 3 as for 222, and the direction of
    // the single axis picks the setting. The group 2/m reaches only 2 and falls to the next
    // branch.
    if (centric) P = "mmm";
    else if (cnt(2) == 3) P = "222";
    else if (n_two == 1 && two[0] == I3{1, 0, 0}) P = "2mm";
    else if (n_two == 1 && two[0] == I3{0, 1, 0}) P = "m2m";
    else P = "mm2";
    L = "mmm";
  } else if (n2 >= 1) {
    P = centric ? "2/m" : cnt(2) > 0 ? "2" : "m";
    L = "2/m";
  } else {
    P = centric ? "-1" : "1";
    L = "-1";
  }
  laue = std::string(L);
  point_group = std::string(P);
}

// Order does not matter, but spelling and setting do, since texts are compared. Looking up a in b
// alone proves equal sets as long as the texts of a are distinct. Two groups of multiplicity 0 are
// not equal.
bool Equal_Space_Groups(const SpaceGroup_Type& a, const SpaceGroup_Type& b) {
  if (a.Multiplicity == 0 || a.Multiplicity != b.Multiplicity) return false;
  const std::size_t n = static_cast<std::size_t>(a.Multiplicity);
  if (a.Op_Symbols.size() < n || b.Op_Symbols.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    bool found = false;
    for (std::size_t j = 0; j < n && !found; ++j) found = a.Op_Symbols[i] == b.Op_Symbols[j];
    if (!found) return false;
  }
  return true;
}

}  // namespace tavelox::symmetry
