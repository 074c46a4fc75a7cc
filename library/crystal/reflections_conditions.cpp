// Search of reflection conditions: which of 58 tabulated integral, zonal and
// serial conditions a group's operators produce, tested on indices -6..6 by the
// absence test; the line list is kept in memory. Error state: only for the line
// list. Reference: International Tables for Crystallography, Vol. A, 2.2.13.
#include <array>
#include <string>

#include "crystal/reflections.h"
#include "crystal/reflections_internal.h"
#include "foundations/core_intrinsics.h"
#include "foundations/strings_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"

namespace tavelox::reflections {

namespace {

using symmetry::SpaceGroup_Type;
using Text80 = textio::FixedText<80>;

// Condition number n is element n-1 here, for n from 1 to 6. integral_search pairs each number
// with its own test, so moving or inserting a text would print it against a different condition.
const std::array<Text80, kNum_Integral_Conditions> kIntegral = {
    "(h k l)    h+k=2n : xy0 centred face (C)",         "(h k l)    k+l=2n : 0yz centred face (A)",
    "(h k l)    h+l=2n : x0z centred face (B)",         "(h k l)  h+k+l=2n : body centred (I)",
    "(h k l)  h,k,l same parity: all-face centred (F)", "(h k l) -h+k+l=3n : rhombohedrally centred (R)"};

// Conditions 7 to 39, found as number - 7: twelve for the axial zones, six in four-index hexagonal
// notation, then fifteen for diagonal zones. Some texts occur twice because zonal_search tests the
// same condition again under another crystal system.
const std::array<Text80, kNum_Zonal_Conditions> kZonal = {
    "(  0  k  l)     k=2n : (100) glide plane with b/2 translation (b)",
    "(  0  k  l)     l=2n : (100) glide plane with c/2 translation (c)",
    "(  0  k  l)   k+l=2n : (100) glide plane with b/2 + c/2 translations (n)",
    "(  0  k  l)   k+l=4n : (100) glide plane with b/4 +- c/4 translations (d)",
    "(  h  0  l)     h=2n : (010) glide plane with a/2 translation (a)",
    "(  h  0  l)     l=2n : (010) glide plane with c/2 translation (c)",
    "(  h  0  l)   l+h=2n : (010) glide plane with c/2 + a/2 translations (n)",
    "(  h  0  l)   l+h=4n : (010) glide plane with c/4 +- a/4 translations (d)",
    "(  h  k  0)     h=2n : (001) glide plane with a/2 translation (a)",
    "(  h  k  0)     k=2n : (001) glide plane with b/2 translation (b)",
    "(  h  k  0)   h+k=2n : (001) glide plane with a/2 + b/2 translations (n)",
    "(  h  k  0)   h+k=4n : (001) glide plane with a/4 +- b/4 translations (d)",
    "(  h  -h   0 l) l=2n : (11-20) glide plane with c/2 translation (c)",
    "(  0   k  -k l) l=2n : (-2110) glide plane with c/2 translation (c)",
    "( -h   0   h l) l=2n : (1-210) glide plane with c/2 translation (c)",
    "(  h   h -2h l) l=2n : (1-100) glide plane with c/2 translation (c)",
    "(-2h   h   h l) l=2n : (01-10) glide plane with c/2 translation (c)",
    "(  h -2h   h l) l=2n : (-1010) glide plane with c/2 translation (c)",
    "(  h  h  l)     l=2n : (1-10) glide plane with c/2 translation (c,n)",
    "(  h  k  k)     h=2n : (01-1) glide plane with a/2 translation (a,n)",
    "(  h  k  h)     k=2n : (-101) glide plane with b/2 translation (b,n)",
    "(  h  h  l)     l=2n : (1-10) glide plane with c/2 translation (c,n)",
    "(  h  h  l)  2h+l=4n : (1-10) glide plane with a/4 +- b/4 +- c/4 translation (d)",
    "(  h -h  l)     l=2n : (110)  glide plane with c/2 translation (c,n)",
    "(  h -h  l)  2h+l=4n : (110)  glide plane with a/4 +- b/4 +- c/4 translation (d)",
    "(  h  k  k)     h=2n : (01-1) glide plane with a/2 translation (a,n)",
    "(  h  k  k)  2k+h=4n : (01-1) glide plane with +-a/4 + b/4 +- c/4 translation(d)",
    "(  h  k -k)     h=2n : (011)  glide plane with a/2 translation (a,n)",
    "(  h  k -k)  2k+h=4n : (011)  glide plane with +-a/4 + b/4 +- c/4 translation(d)",
    "(  h  k  h)     k=2n : (-101) glide plane with b/2 translation (b,n)",
    "(  h  k  h)  2h+k=4n : (-101) glide plane with +-a/4 +- b/4 + c/4 translation(d)",
    "( -h  k  h)     k=2n : (101)  glide plane with b/2 translation (b,n)",
    "( -h  k  h)  2h+k=4n : (101)  glide plane with +-a/4 +- b/4 + c/4 translation(d)"};

// Conditions 40 to 58, found as number - 40. Screw axes that empty the same row, such as 41 and
// 43, have separate entries that serial_search writes together after one test.
const std::array<Text80, kNum_Serial_Conditions> kSerial = {
    "(h 0 0)      h=2n : screw axis // [100] with  a/2 translation (21)",
    "(h 0 0)      h=2n : screw axis // [100] with 2a/4 translation (42)",
    "(h 0 0)      h=4n : screw axis // [100] with  a/4 translation (41)",
    "(h 0 0)      h=4n : screw axis // [100] with 3a/4 translation (43)",
    "(0 k 0)      k=2n : screw axis // [010] with  b/2 translation (21)",
    "(0 k 0)      k=2n : screw axis // [010] with 2b/4 translation (42)",
    "(0 k 0)      k=4n : screw axis // [010] with  b/4 translation (41)",
    "(0 k 0)      k=4n : screw axis // [010] with 3b/4 translation (43)",
    "(0 0 l)      l=2n : screw axis // [00l] with  c/2 translation (21)",
    "(0 0 l)      l=2n : screw axis // [00l] with 2c/4 translation (42)",
    "(0 0 l)      l=4n : screw axis // [00l] with  c/4 translation (41)",
    "(0 0 l)      l=4n : screw axis // [00l] with 3c/4 translation (43)",
    "(0 0 0 l)    l=2n : screw axis // [00l] axis with 3c/6 translation (63)",
    "(0 0 0 l)    l=3n : screw axis // [00l] axis with  c/3 translation (31)",
    "(0 0 0 l)    l=3n : screw axis // [00l] axis with 2c/3 translation (32)",
    "(0 0 0 l)    l=3n : screw axis // [00l] axis with 2c/6 translation (62)",
    "(0 0 0 l)    l=3n : screw axis // [00l] axis with 4c/6 translation (64)",
    "(0 0 0 l)    l=6n : screw axis // [00l] axis with  c/6 translation (61)",
    "(0 0 0 l)    l=6n : screw axis // [00l] axis with 5c/6 translation (65)"};

// Each free index runs over 13 values, so a full set has 2197 reflections, a zone 169 and a row
// 13. The range has to reach past the largest divisor tested, 6, so that every non-zero remainder
// occurs.
constexpr int kRange = 6;

// Where the free indices (a, b) of a test set go in (h, k, l).
enum class Zone { All, Okl, HOl, HkO, H_mH_l, H_H_l, M2h_H_l, H_M2h_l, H_K_K, H_K_H, H_K_mK, H_K_mH };

// A dependent index is built from a free one, so it can leave the -6..6 range: with a = 6, M2h_H_l
// gives (-12, 6, b). Zone::All has three free indices and cannot be expressed here; it would give
// 000, which is why holds treats it first.
Vec3<int> zone_index(Zone z, int a, int b) noexcept {
  switch (z) {
    case Zone::Okl: return {0, a, b};
    case Zone::HOl: return {a, 0, b};
    case Zone::HkO: return {a, b, 0};
    case Zone::H_mH_l: return {a, -a, b};
    case Zone::H_H_l: return {a, a, b};
    case Zone::M2h_H_l: return {-2 * a, a, b};
    case Zone::H_M2h_l: return {a, -2 * a, b};
    case Zone::H_K_K: return {a, b, b};
    case Zone::H_K_H: return {a, b, a};
    case Zone::H_K_mK: return {a, b, -b};
    case Zone::H_K_mH: return {a, b, -a};
    case Zone::All: break;
  }
  return {};
}

// The result of modulo is only compared with zero, so negative indices need no special case: -3 is
// odd and -4 is divisible by 4 whatever the sign of a remainder.
bool odd(int v) noexcept { return modulo(v, 2) != 0; }
bool not_div(int v, int n) noexcept { return modulo(v, n) != 0; }

// Every reflection of the test set that violates the condition is absent.
template <typename Violates>
bool holds(const SpaceGroup_Type& spg, Zone z, Violates violates) {
  // One violating reflection that is present refutes the condition, so the search stops there.
  // Reflections that obey the condition are not looked at, hence a stronger rule also confirms the
  // weaker ones: an F lattice passes tests 1, 2, 3 and 5, but fails 4 because (1,1,1) has an odd
  // sum and is present.
  if (z == Zone::All) {
    for (int h = -kRange; h <= kRange; ++h)
      for (int k = -kRange; k <= kRange; ++k)
        for (int l = -kRange; l <= kRange; ++l) {
          const Vec3<int> v{h, k, l};
          if (violates(v) && !Is_Extinct_Hkl_I(v, spg)) return false;
        }
    return true;
  }
  for (int a = -kRange; a <= kRange; ++a)
    for (int b = -kRange; b <= kRange; ++b) {
      const Vec3<int> v = zone_index(z, a, b);
      // The cheap index test comes first, so the loop over the operators in Is_Extinct_Hkl_I runs
      // only for violating reflections. 000 violates none of the conditions used here.
      if (violates(v) && !Is_Extinct_Hkl_I(v, spg)) return false;
    }
  return true;
}

// Rows (h 0 0), (0 k 0), (0 0 l): one free index.
template <typename Violates>
bool holds_row(const SpaceGroup_Type& spg, int axis, Violates violates) {
  for (int a = -kRange; a <= kRange; ++a) {
    Vec3<int> v{};
    v[static_cast<std::size_t>(axis)] = a;
    if (violates(a) && !Is_Extinct_Hkl_I(v, spg)) return false;
  }
  return true;
}

// Output sink shared by the three searches. Without a unit the searches still run every test, but
// line drops the text, so the callers need no separate silent path.
struct Writer {
  std::optional<int> unit;
  void line(std::string_view text) const {
    if (!unit) return;
    // The format is parsed on the first call only and then shared by all writers, because every
    // line of the report is a single text field.
    static const textio::Format kLine = textio::Format::parse("(a)");
    textio::write(*unit, kLine, {text});
  }
  // Always four lines, two of them blank. Three headings and 58 conditions therefore make 70
  // lines, the value of kMax_Condition_Lines; a line added here has to be added to that constant
  // too.
  void heading(std::string_view title, std::string_view dashes) const {
    line("  ");
    line(std::string(" ") + std::string(title));
    line(std::string(" ") + std::string(dashes));
    line("  ");
  }
  void condition(int number, const Text80& text) const {
    std::string s = "     #";
    textio::put_i(s, number, 2);
    s += ": ";
    s += text.view();
    line(s);
  }
};

struct Group_Traits {
  bool mono, ortho, tetra, cubic, hex_lattice, laue_6m;
};

// The braces fill Group_Traits by position, so the order must follow the members. The system names
// are compared as prefixes, which ignores trailing padding, and the prefix "6/m" takes in both 6/m
// and 6/mmm.
Group_Traits traits_of(const SpaceGroup_Type& spg) noexcept {
  const std::string_view sys = spg.CrystalSys.view();
  const auto begins = [&](std::string_view word) { return sys.substr(0, word.size()) == word; };
  return {begins("Monoclinic"), begins("Orthorhombic"),       begins("Tetragonal"),
          begins("Cubic"),      spg.Lattice_Symbol[0] == 'h', spg.Laue_Class.view().substr(0, 3) == "6/m"};
}

void integral_search(const SpaceGroup_Type& spg, const Writer& w) {
  w.heading(" >>> Integral reflections conditions for centred lattices:",
            "----------------------------------------------------------");
  bool any = false;
  // The flag any is set as soon as one condition is written; the closing "no general reflection
  // condition" line depends on it.
  const auto test = [&](int number, auto violates) {
    if (holds(spg, Zone::All, violates)) {
      w.condition(number, kIntegral[static_cast<std::size_t>(number - 1)]);
      any = true;
    }
  };
  test(1, [](const Vec3<int>& v) { return odd(v[0] + v[1]); });
  test(2, [](const Vec3<int>& v) { return odd(v[1] + v[2]); });
  test(3, [](const Vec3<int>& v) { return odd(v[0] + v[2]); });
  test(4, [](const Vec3<int>& v) { return odd(v[0] + v[1] + v[2]); });
  // Violated when the three parities are not all equal: (1,1,2) violates, (1,1,3) and (2,0,4) do
  // not.
  test(5, [](const Vec3<int>& v) { return !(odd(v[0]) == odd(v[1]) && odd(v[1]) == odd(v[2])); });
  // The signs matter, since they belong to one of the two settings of the rhombohedral centring on
  // hexagonal axes: (1,0,1) gives 0 and is allowed, (1,0,0) gives -1 and must be absent.
  test(6, [](const Vec3<int>& v) { return not_div(-v[0] + v[1] + v[2], 3); });
  if (!any) w.line("      =====>>> no general reflection condition");
}

void zonal_search(const SpaceGroup_Type& spg, const Writer& w) {
  w.heading(" >>> Zonal reflections conditions for glide planes:",
            "---------------------------------------------------");
  const Group_Traits g = traits_of(spg);
  // These flags keep a condition from being reported for a system in which its zone has no meaning
  // in the table. The d-glide tests, divisor 4, are limited to orthorhombic and cubic on the axial
  // zones, and to tetragonal and cubic or cubic alone on the diagonal ones.
  const bool motc = g.mono || g.ortho || g.tetra || g.cubic;
  const bool oc = g.ortho || g.cubic;
  const bool tc = g.tetra || g.cubic;
  bool any = false;
  const auto test = [&](int number, bool tested, Zone z, auto violates) {
    if (tested && holds(spg, z, violates)) {
      w.condition(number, kZonal[static_cast<std::size_t>(number - 7)]);
      any = true;
    }
  };
  const auto h_odd = [](const Vec3<int>& v) { return odd(v[0]); };
  const auto k_odd = [](const Vec3<int>& v) { return odd(v[1]); };
  const auto l_odd = [](const Vec3<int>& v) { return odd(v[2]); };
  test(7, motc, Zone::Okl, k_odd);
  test(8, motc, Zone::Okl, l_odd);
  test(9, motc, Zone::Okl, [](const Vec3<int>& v) { return odd(v[1] + v[2]); });
  test(10, oc, Zone::Okl, [](const Vec3<int>& v) { return not_div(v[1] + v[2], 4); });
  test(11, motc, Zone::HOl, h_odd);
  test(12, motc, Zone::HOl, l_odd);
  test(13, motc, Zone::HOl, [](const Vec3<int>& v) { return odd(v[0] + v[2]); });
  test(14, oc, Zone::HOl, [](const Vec3<int>& v) { return not_div(v[0] + v[2], 4); });
  test(15, motc, Zone::HkO, h_odd);
  test(16, motc, Zone::HkO, k_odd);
  test(17, motc, Zone::HkO, [](const Vec3<int>& v) { return odd(v[0] + v[1]); });
  test(18, oc, Zone::HkO, [](const Vec3<int>& v) { return not_div(v[0] + v[1], 4); });
  test(19, g.hex_lattice, Zone::H_mH_l, l_odd);
  test(20, g.hex_lattice, Zone::Okl, l_odd);
  test(21, g.hex_lattice, Zone::HOl, l_odd);
  test(22, g.hex_lattice, Zone::H_H_l, l_odd);
  test(23, g.hex_lattice, Zone::M2h_H_l, l_odd);
  test(24, g.hex_lattice, Zone::H_M2h_l, l_odd);
  // Tests 25 to 27 run for every crystal system. Numbers 28, 32 and 36 repeat their zones and
  // rules for the tetragonal or cubic systems, so a cubic group that satisfies one of them lists
  // both numbers.
  test(25, true, Zone::H_H_l, l_odd);
  test(26, true, Zone::H_K_K, h_odd);
  test(27, true, Zone::H_K_H, k_odd);
  test(28, tc, Zone::H_H_l, l_odd);
  test(29, tc, Zone::H_H_l, [](const Vec3<int>& v) { return not_div(2 * v[0] + v[2], 4); });
  test(30, tc, Zone::H_mH_l, l_odd);
  // The tabulated rule reads 2h+l=4n, yet 2h-l gives the same verdict: the two differ by 2l, a
  // multiple of 4 when l is even, and when l is odd both fail. For h=1, l=2 they are 4 and 0; for
  // h=1, l=0 both are 2.
  test(31, tc, Zone::H_mH_l, [](const Vec3<int>& v) { return not_div(2 * v[0] - v[2], 4); });
  test(32, g.cubic, Zone::H_K_K, h_odd);
  test(33, g.cubic, Zone::H_K_K, [](const Vec3<int>& v) { return not_div(v[0] + 2 * v[1], 4); });
  test(34, g.cubic, Zone::H_K_mK, h_odd);
  test(35, g.cubic, Zone::H_K_mK, [](const Vec3<int>& v) { return not_div(v[0] + 2 * v[1], 4); });
  test(36, g.cubic, Zone::H_K_H, k_odd);
  test(37, g.cubic, Zone::H_K_H, [](const Vec3<int>& v) { return not_div(2 * v[0] + v[1], 4); });
  test(38, g.cubic, Zone::H_K_mH, k_odd);
  // k-2h and the tabulated 2h+k differ by 4h, so they are divisible by 4 together.
  test(39, g.cubic, Zone::H_K_mH, [](const Vec3<int>& v) { return not_div(v[1] - 2 * v[0], 4); });
  if (!any) w.line("      =====>>> no zonal reflection condition");
}

void serial_search(const SpaceGroup_Type& spg, const Writer& w) {
  w.heading(" >>> Serial reflections conditions for screw axes:",
            "---------------------------------------------------");
  const Group_Traits g = traits_of(spg);
  const bool motc = g.mono || g.ortho || g.tetra || g.cubic;
  bool any = false;
  const auto write = [&](int number) {
    w.condition(number, kSerial[static_cast<std::size_t>(number - 40)]);
    any = true;
  };
  const auto odd_row = [](int a) { return odd(a); };
  const auto not4 = [](int a) { return not_div(a, 4); };
  const auto not3 = [](int a) { return not_div(a, 3); };
  const auto not6 = [](int a) { return not_div(a, 6); };
  if (motc && holds_row(spg, 0, odd_row)) write(40);
  if (g.cubic && holds_row(spg, 0, odd_row)) write(41);
  // Axes 41 and 43 shift by 1/4 and 3/4 of the cell: index 2 gives 1/2 or 3/2, index 4 gives 1 or
  // 3. Their absences agree, so the test cannot tell them apart and both lines are written. The
  // weaker h=2n lines above are then written too.
  if (g.cubic && holds_row(spg, 0, not4)) {
    write(42);
    write(43);
  }
  if (motc && holds_row(spg, 1, odd_row)) write(44);
  if (g.cubic && holds_row(spg, 1, odd_row)) write(45);
  if (g.cubic && holds_row(spg, 1, not4)) {
    write(46);
    write(47);
  }
  if ((g.mono || g.ortho || g.cubic) && holds_row(spg, 2, odd_row)) write(48);
  if ((g.tetra || g.cubic) && holds_row(spg, 2, odd_row)) write(49);
  if ((g.tetra || g.cubic) && holds_row(spg, 2, not4)) {
    write(50);
    write(51);
  }
  if (g.hex_lattice && holds_row(spg, 2, odd_row)) write(52);
  if (g.hex_lattice && holds_row(spg, 2, not3)) {
    write(53);
    write(54);
    // For Laue class 6/m or 6/mmm the l=3n rule also fits the sixfold axes 62 and 64, so these
    // join the two threefold candidates.
    if (g.laue_6m) {
      write(55);
      write(56);
    }
  }
  // When l=6n holds, every l not divisible by 2 or by 3 is absent as well, so the list already
  // contains 52 to 56 before 57 and 58 are added.
  if (g.hex_lattice && g.laue_6m && holds_row(spg, 2, not6)) {
    write(57);
    write(58);
  }
  if (!any) w.line("      =====>>> no serial reflection condition");
}

}  // namespace

// The texts are constants and need no filling; the call only raises the flag that
// Reset_Reflections lowers again.
void Init_Reflection_Condition_Texts() noexcept { Reflection_Condition_Texts_Set = true; }

const std::array<Text80, kNum_Integral_Conditions>& Integral_Condition_Texts() noexcept { return kIntegral; }
const std::array<Text80, kNum_Zonal_Conditions>& Zonal_Condition_Texts() noexcept { return kZonal; }
const std::array<Text80, kNum_Serial_Conditions>& Serial_Condition_Texts() noexcept { return kSerial; }

void Write_Integral_Conditions(const SpaceGroup_Type& spg, std::optional<int> unit) {
  integral_search(spg, Writer{unit});
}
void Write_Zonal_Conditions(const SpaceGroup_Type& spg, std::optional<int> unit) { zonal_search(spg, Writer{unit}); }
void Write_Serial_Conditions(const SpaceGroup_Type& spg, std::optional<int> unit) { serial_search(spg, Writer{unit}); }

// The order of the three searches gives the conditions in ascending number, 1 to 58.
// Find_Reflection_Conditions repeats the same order for its line list.
void Write_Reflection_Conditions(const SpaceGroup_Type& spg, int unit) {
  if (!Reflection_Condition_Texts_Set) Init_Reflection_Condition_Texts();
  const Writer w{unit};
  integral_search(spg, w);
  zonal_search(spg, w);
  serial_search(spg, w);
}

void Find_Reflection_Conditions(const SpaceGroup_Type& spg, int& count, std::span<std::string> lines) {
  count = 0;
  // The size of each string is the width the caller wants, so the strings are blanked and not
  // cleared. Elements beyond the end of the report stay blank at that width, and empty ones stay
  // empty.
  for (std::string& s : lines) s.assign(s.size(), ' ');
  if (!Reflection_Condition_Texts_Set) Init_Reflection_Condition_Texts();
  // The report is written to a unit held in memory and read back from there:
  // no file is created, so nothing can collide with a user's file or be left
  // behind.
  const int unit = strings::Get_Free_Logical_Unit();
  // On this path count stays 0 and the lines are already blank; only the error state tells the
  // caller that no report was made.
  if (unit < 0 || textio::open_unit_capture(unit) != 0) {
    set_error(Reflections_Error, Reflections_Error_Text, " Find_Reflection_Conditions: no free logical unit");
    return;
  }
  const Writer w{unit};
  integral_search(spg, w);
  zonal_search(spg, w);
  serial_search(spg, w);
  // The text is copied into a local string before the unit is closed, since the views taken in the
  // loop below point into it.
  const std::string text = textio::captured_text(unit);
  textio::close_unit(unit);
  std::size_t start = 0;
  int total = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    // Records are read back as 132 characters.
    const std::string_view record =
        textio::trim_right(std::string_view(text).substr(start, std::min<std::size_t>(end - start, 132)));
    // Lines that do not fit are still counted in total. With 40 elements and a report of 50 lines,
    // count ends at 40, total at 50, and the difference raises the error after the loop.
    if (static_cast<std::size_t>(count) < lines.size()) {
      std::string& dst = lines[static_cast<std::size_t>(count)];
      if (dst.empty())
        dst.assign(record);
      else
        textio::assign_padded(dst, record);
      ++count;
    }
    ++total;
    start = end + 1;
  }
  if (total > count)
    set_error(Reflections_Error, Reflections_Error_Text, " Find_Reflection_Conditions: the array holds ",
              static_cast<long long>(lines.size()), " lines, the report has ", total);
}

}  // namespace tavelox::reflections
