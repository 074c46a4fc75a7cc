// Space-group symmetry: rotation table and operator symbols. Every text is
// stored exactly as listed (fixed widths: Jones 10 or 14, element 14,
// reference 3, moment 19); the 36 matrices are read from the Jones texts.
// Error state: Symmetry_Error. Reference: International Tables for
// Crystallography, Volume A, Tables 11.2.2.1 (cubic) and 11.2.2.2 (hexagonal).
#include "spacegroups/symmetry_rotations.h"

#include <cmath>

#include "foundations/textio_fixed_text.h"
#include "foundations/small_geometry_vectors.h"
#include "spacegroups/symmetry_optext.h"

namespace tavelox::symmetry {

namespace {

// One row of the tables below, as views of string literals that live as long as the program. The
// row order is part of the contract: make_table and text_index_of find rows by position, so moving
// one changes the index of its rotation.
struct TextRow {
  std::string_view jones;
  std::string_view element;
  std::string_view ref;
  std::string_view moment;
};

// n 1-24 the proper rotations, 25-48 their products with the inversion.
constexpr std::array<TextRow, 48> kCubic = {{
    {"( x, y, z)", "  1           ", " h1", "( Mx, My, Mz)      "},
    {"(-x,-y, z)", "  2 ( 0, 0, z)", " h4", "(-Mx,-My, Mz)      "},
    {"(-x, y,-z)", "  2 ( 0, y, 0)", " h3", "(-Mx, My,-Mz)      "},
    {"( x,-y,-z)", "  2 ( x, 0, 0)", " h2", "( Mx,-My,-Mz)      "},
    {"( z, x, y)", " 3+ ( x, x, x)", " h9", "( Mz, Mx, My)      "},
    {"( z,-x,-y)", " 3+ (-x, x,-x)", "h10", "( Mz,-Mx,-My)      "},
    {"(-z,-x, y)", " 3+ ( x,-x,-x)", "h12", "(-Mz,-Mx, My)      "},
    {"(-z, x,-y)", " 3+ (-x,-x, x)", "h11", "(-Mz, Mx,-My)      "},
    {"( y, z, x)", " 3- ( x, x, x)", " h5", "( My, Mz, Mx)      "},
    {"(-y, z,-x)", " 3- ( x,-x,-x)", " h7", "(-My, Mz,-Mx)      "},
    {"( y,-z,-x)", " 3- (-x,-x, x)", " h6", "( My,-Mz,-Mx)      "},
    {"(-y,-z, x)", " 3- (-x, x,-x)", " h8", "(-My,-Mz, Mx)      "},
    {"( y, x,-z)", "  2 ( x, x, 0)", "h16", "( My, Mx,-Mz)      "},
    {"(-y,-x,-z)", "  2 ( x,-x, 0)", "h13", "(-My,-Mx,-Mz)      "},
    {"( y,-x, z)", " 4- ( 0, 0, z)", "h15", "( My,-Mx, Mz)      "},
    {"(-y, x, z)", " 4+ ( 0, 0, z)", "h14", "(-My, Mx, Mz)      "},
    {"( x, z,-y)", " 4- ( x, 0, 0)", "h20", "( Mx, Mz,-My)      "},
    {"(-x, z, y)", "  2 ( 0, y, y)", "h18", "(-Mx, Mz, My)      "},
    {"(-x,-z,-y)", "  2 ( 0, y,-y)", "h17", "(-Mx,-Mz,-My)      "},
    {"( x,-z, y)", " 4+ ( x, 0, 0)", "h19", "( Mx,-Mz, My)      "},
    {"( z, y,-x)", " 4+ ( 0, y, 0)", "h24", "( Mz, My,-Mx)      "},
    {"( z,-y, x)", "  2 ( x, 0, x)", "h23", "( Mz,-My, Mx)      "},
    {"(-z, y, x)", " 4- ( 0, y, 0)", "h22", "(-Mz, My, Mx)      "},
    {"(-z,-y,-x)", "  2 (-x, 0, x)", "h21", "(-Mz,-My,-Mx)      "},
    {"(-x,-y,-z)", " -1           ", "h25", "(-Mx,-My,-Mz)      "},
    {"( x, y,-z)", "  m ( x, y, 0)", "h28", "( Mx, My,-Mz)      "},
    {"( x,-y, z)", "  m ( x, 0, z)", "h27", "( Mx,-My, Mz)      "},
    {"(-x, y, z)", "  m ( 0, y, z)", "h26", "(-Mx, My, Mz)      "},
    {"(-z,-x,-y)", "-3+ ( x, x, x)", "h33", "(-Mz,-Mx,-My)      "},
    {"(-z, x, y)", "-3+ (-x, x,-x)", "h34", "(-Mz, Mx, My)      "},
    {"( z, x,-y)", "-3+ ( x,-x,-x)", "h36", "( Mz, Mx,-My)      "},
    {"( z,-x, y)", "-3+ (-x,-x, x)", "h35", "( Mz,-Mx, My)      "},
    {"(-y,-z,-x)", "-3- ( x, x, x)", "h29", "(-My,-Mz,-Mx)      "},
    {"( y,-z, x)", "-3- ( x,-x,-x)", "h31", "( My,-Mz, Mx)      "},
    {"(-y, z, x)", "-3- (-x,-x, x)", "h30", "(-My, Mz, Mx)      "},
    {"( y, z,-x)", "-3- (-x, x,-x)", "h32", "( My, Mz,-Mx)      "},
    {"(-y,-x, z)", "  m ( x,-x, z)", "h40", "(-My,-Mx, Mz)      "},
    {"( y, x, z)", "  m ( x, x, z)", "h37", "( My, Mx, Mz)      "},
    {"(-y, x,-z)", "-4- ( 0, 0, z)", "h39", "(-My, Mx,-Mz)      "},
    {"( y,-x,-z)", "-4+ ( 0, 0, z)", "h38", "( My,-Mx,-Mz)      "},
    {"(-x,-z, y)", "-4- ( x, 0, 0)", "h44", "(-Mx,-Mz, My)      "},
    {"( x,-z,-y)", "  m ( x, y,-y)", "h42", "( Mx,-Mz,-My)      "},
    {"( x, z, y)", "  m ( x, y, y)", "h41", "( Mx, Mz, My)      "},
    {"(-x, z,-y)", "-4+ ( x, 0, 0)", "h43", "(-Mx, Mz,-My)      "},
    {"(-z,-y, x)", "-4+ ( 0, y, 0)", "h48", "(-Mz,-My, Mx)      "},
    {"(-z, y,-x)", "  m (-x, y, x)", "h47", "(-Mz, My,-Mx)      "},
    {"( z,-y,-x)", "-4- ( 0, y, 0)", "h46", "( Mz,-My,-Mx)      "},
    {"( z, y, x)", "  m ( x, y, x)", "h45", "( Mz, My, Mx)      "},
}};

// n 1-12 the proper rotations of entries 25-36, 13-24 their products with the inversion.
constexpr std::array<TextRow, 24> kHexagonal = {{
    {"( x  ,   y, z)", "  1           ", " h1", "( Mx   ,    My, Mz)"},
    {"(  -y, x-y, z)", " 3+ ( 0, 0, z)", " h3", "(   -My, Mx-My, Mz)"},
    {"(-x+y,-x  , z)", " 3- ( 0, 0, z)", " h5", "(-Mx+My,-Mx   , Mz)"},
    {"(-x  ,  -y, z)", "  2 ( 0, 0, z)", " h4", "(-Mx   ,   -My, Mz)"},
    {"(   y,-x+y, z)", " 6- ( 0, 0, z)", " h6", "(    My,-Mx+My, Mz)"},
    {"( x-y, x  , z)", " 6+ ( 0, 0, z)", " h2", "( Mx-My, Mx   , Mz)"},
    {"(   y, x  ,-z)", "  2 ( x, x, 0)", "h11", "(    My, Mx   ,-Mz)"},
    {"( x-y,  -y,-z)", "  2 ( x, 0, 0)", " h9", "( Mx-My,   -My,-Mz)"},
    {"(-x  ,-x+y,-z)", "  2 ( 0, y, 0)", " h7", "(-Mx   ,-Mx+My,-Mz)"},
    {"(  -y,-x  ,-z)", "  2 ( x,-x, 0)", " h8", "(   -My,-Mx   ,-Mz)"},
    {"(-x+y,   y,-z)", "  2 ( x,2x, 0)", "h12", "(-Mx+My,    My,-Mz)"},
    {"( x  , x-y,-z)", "  2 (2x, x, 0)", "h10", "( Mx   , Mx-My,-Mz)"},
    {"(-x  ,  -y,-z)", " -1           ", "h13", "(-Mx   ,   -My,-Mz)"},
    {"(   y,-x+y,-z)", "-3+ ( 0, 0, z)", "h15", "(    My,-Mx+My,-Mz)"},
    {"( x-y, x  ,-z)", "-3- ( 0, 0, z)", "h17", "( Mx-My, Mx   ,-Mz)"},
    {"( x  ,   y,-z)", "  m ( x, y, 0)", "h16", "( Mx   ,    My,-Mz)"},
    {"(  -y, x-y,-z)", "-6- ( 0, 0, z)", "h18", "(   -My, Mx-My,-Mz)"},
    {"(-x+y,-x  ,-z)", "-6+ ( 0, 0, z)", "h14", "(-Mx+My,-Mx   ,-Mz)"},
    {"(  -y,-x  , z)", "  m ( x,-x, z)", "h23", "(   -My,-Mx   , Mz)"},
    {"(-x+y,   y, z)", "  m ( x,2x, z)", "h21", "(-Mx+My,    My, Mz)"},
    {"( x  , x-y, z)", "  m (2x, x, z)", "h19", "( Mx   , Mx-My, Mz)"},
    {"(   y, x  , z)", "  m ( x, x, z)", "h20", "(    My, Mx   , Mz)"},
    {"( x-y,  -y, z)", "  m ( x, 0, z)", "h24", "( Mx-My,   -My, Mz)"},
    {"(-x  ,-x+y, z)", "  m ( 0, y, z)", "h22", "(-Mx   ,-Mx+My, Mz)"},
}};

// Numbered differently from kCubic: place 2 is 2x here, while row 2 there is the twofold axis
// along z. An index from text_index_of therefore does not fit this list. Place n + 24 is the
// product of place n with the inversion, as 2x at 2 and mx at 26.
constexpr std::array<std::string_view, 48> kSeitzCubic = {
    "1",      "2x",      "2y",      "2z",      "3xyz-1",  "3xy-z",   "3-xyz",   "3x-yz",
    "3xyz",   "3x-yz-1", "3xy-z-1", "3-xyz-1", "2-xy",    "4z",      "4z-1",    "2xy",
    "2-yz",   "2yz",     "4x",      "4x-1",    "2-xz",    "4y-1",    "2xz",     "4y",
    "-1",     "mx",      "my",      "mz",      "-3xyz-1", "-3xy-z",  "-3-xyz",  "-3x-yz",
    "-3xyz",  "-3x-yz-1", "-3xy-z-1", "-3-xyz-1", "m-xy", "-4z",     "-4z-1",   "mxy",
    "m-yz",   "myz",     "-4x",     "-4x-1",   "m-xz",    "-4y-1",   "mxz",     "-4y"};

// This order differs from kHexagonal too: place 2 is 6z, where row 2 there is a threefold
// rotation. The products with the inversion stand 12 places on, as 2z at 4 and mz at 16.
constexpr std::array<std::string_view, 24> kSeitzHexagonal = {
    "1",  "6z",  "3z",  "2z", "3z-1",  "6z-1",  "2x", "21", "2xy", "22", "2y", "23",
    "-1", "-6z", "-3z", "mz", "-3z-1", "-6z-1", "mx", "m1", "mxy", "m2", "my", "m3"};

// Paired by position with kFractionTexts, so the two lists must change together. The values are
// magnitudes; Jones_Symbol_From_Index compares them with the absolute translation and writes the
// sign itself.
constexpr std::array<float, 16> kFractionValues = {0.0f,        0.5f,   1.0f / 3.0f, 2.0f / 3.0f, 0.25f,  0.75f,
                                                   1.0f / 6.0f, 5.0f / 6.0f, 0.125f, 0.375f,  0.625f, 0.875f,
                                                   1.0f,        2.0f,   3.0f,        4.0f};
// Each text is three characters wide, which keeps the translation columns of the Jones symbols
// aligned.
constexpr std::array<std::string_view, 16> kFractionTexts = {" 0 ", "1/2", "1/3", "2/3", "1/4", "3/4",
                                                             "1/6", "5/6", "1/8", "3/8", "5/8", "7/8",
                                                             "1  ", "2  ", "3  ", "4  "};

// The matrix named by a Jones text: component i is a signed sum of x, y, z.
constexpr Mat3<int> jones_matrix(std::string_view s) {
  // Brackets and blanks match no branch and are skipped. For "( x-y, x  , z)" the first row gets x
  // = 1 and y = -1, the comma moves to row 1, which gets x = 1, and the last row gets z = 1: the
  // matrix asserted for entry 30.
  Mat3<int> m{};
  std::size_t row = 0;
  int sign = 1;
  for (const char c : s) {
    if (c == ',') {
      ++row;
      sign = 1;
    } else if (c == '-') {
      sign = -1;
    } else if (c == '+') {
      sign = 1;
    } else if (c == 'x' || c == 'y' || c == 'z') {
      // The letters x, y and z are consecutive, so the difference is the column 0, 1 or 2.
      m[row][static_cast<std::size_t>(c - 'x')] = sign;
      // A minus holds for one letter only. Without this reset "-x+y" would still work through its
      // plus, but a letter that follows without a sign would inherit the minus.
      sign = 1;
    }
  }
  return m;
}

// Reads only the proper half of each text table, 24 cubic rows and 12 hexagonal ones. The products
// with the inversion need no entries, because find_rotation reports them as negative indices.
constexpr std::array<Mat3<int>, kRotationTableSize> make_table() {
  std::array<Mat3<int>, kRotationTableSize> t{};
  for (std::size_t k = 0; k < 24; ++k) t[k] = jones_matrix(kCubic[k].jones);
  for (std::size_t k = 0; k < 12; ++k) t[24 + k] = jones_matrix(kHexagonal[k].jones);
  return t;
}

// Built at compile time, so the table is ready before any dynamic initialisation, and a Jones text
// with too many commas stops the build instead of writing outside the matrix.
constexpr std::array<Mat3<int>, kRotationTableSize> kTable = make_table();

// These two checks pin the numbering as well as the parser: inserting or moving a row ahead of the
// entry breaks the build.
static_assert(kTable[15] == Mat3<int>{{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}}, "entry 16 is -y,x,z");
static_assert(kTable[29] == Mat3<int>{{{1, -1, 0}, {1, 0, 0}, {0, 0, 1}}}, "entry 30 is x-y,x,z");

// The flag is read at the time of the call, so without an explicit argument the answer can change
// once another group has been built.
bool use_hexagonal(std::optional<bool> hexagonal) noexcept { return hexagonal.value_or(Hexagonal_Setting_Flag); }

// The text row of a signed index found in the table.
const TextRow& row_of(int signed_index) noexcept {
  // The index must not be 0: text_index_of would turn it into 24 and a valid-looking row would
  // come back. The callers test for 0 first.
  const int n = detail::text_index_of(signed_index);
  const int k = signed_index < 0 ? -signed_index : signed_index;
  // The size of the index chooses the table, and n already counts within that table: 28 is row 4
  // of kHexagonal and -28 is row 16.
  if (k > 24) return kHexagonal[static_cast<std::size_t>(n - 1)];
  return kCubic[static_cast<std::size_t>(n - 1)];
}

void not_found(std::string_view ending) {
  detail::set_symmetry_error(" Try to re-write your S.O. using a rotational part", ending);
}

constexpr std::string_view kEndCubic = " identical to a S.O. of the space group P m -3 m";
constexpr std::string_view kEndHexagonal = " identical to a S.O. of the space group P 6/m m m";
constexpr std::string_view kEndBoth = " identical to a S.O. of the space group P m -3 m or P 6/m m m";

// The signed index of rot in the half of the table of the axes system, or 0
// with the error set.
int find_in_family(const Mat3<int>& rot, bool hexagonal) {
  // Some matrices stand in both halves, so the range decides which row names them. The matrix of
  // y,x,-z is entry 13 on cubic axes, with reference h16, and entry 31 on hexagonal axes, with
  // h11.
  const int k = hexagonal ? detail::find_rotation(rot, 25, 36) : detail::find_rotation(rot, 1, 24);
  if (k == 0) not_found(hexagonal ? kEndHexagonal : kEndCubic);
  return k;
}

}  // namespace

namespace detail {

int find_rotation(const Mat3<int>& rot, int first, int last) noexcept {
  // The limits are cut to the table, so a range outside it reads nothing wrong; an empty range
  // falls through both loops and gives 0.
  first = std::max(first, 1);
  last = std::min(last, kRotationTableSize);
  for (int k = first; k <= last; ++k)
    if (kTable[static_cast<std::size_t>(k - 1)] == rot) return k;
  // The entries are proper rotations, so a matrix found here has determinant -1 and cannot have
  // matched above. The mirror x,y,-z is minus entry 2 (-x,-y,z) and gives -2.
  for (int k = first; k <= last; ++k) {
    const Mat3<int>& m = kTable[static_cast<std::size_t>(k - 1)];
    bool same = true;
    for (std::size_t i = 0; i < 3 && same; ++i)
      for (std::size_t j = 0; j < 3 && same; ++j) same = -m[i][j] == rot[i][j];
    if (same) return -k;
  }
  return 0;
}

// The second half of each text table starts after 24 cubic or 12 hexagonal rows. Thus -2 becomes 2
// + 24 = 26, the row of x,y,-z, and -28 becomes 28 - 12 = 16, its hexagonal counterpart.
int text_index_of(int signed_index) noexcept {
  const int k = signed_index < 0 ? -signed_index : signed_index;
  if (k <= 24) return signed_index > 0 ? k : k + 24;
  return signed_index > 0 ? k - 24 : k - 12;
}

}  // namespace detail

const std::array<Mat3<int>, kRotationTableSize>& Rotation_Table() noexcept { return kTable; }

// Searches both halves at once, cubic entries first, so a matrix present in both takes its cubic
// text. An unknown matrix leaves the error set and a blank text.
void Moment_Text_Of_Rotation(const Mat3<int>& rot, std::string& text) {
  Clear_Error_Symmetry();
  const int k = detail::find_rotation(rot, 1, kRotationTableSize);
  if (k == 0) {
    not_found(kEndBoth);
    textio::assign_padded(text, "");
    return;
  }
  // The text of the entry found, whichever half it lies in: a hexagonal entry
  // has no cubic text.
  textio::assign_padded(text, row_of(k).moment);
}

// Only the half of the chosen axes is searched: a matrix such as x-y,x,z fails on cubic axes
// although the table holds it. The error state is cleared first, so afterwards it speaks for this
// call alone.
void Element_Symbol_Of_Rotation(const Mat3<int>& rot, std::string& text, std::optional<bool> hexagonal) {
  Clear_Error_Symmetry();
  const int k = find_in_family(rot, use_hexagonal(hexagonal));
  textio::assign_padded(text, k == 0 ? std::string_view() : row_of(k).element);
}

// The reference number depends on the axes even where the element does not: the mirror x,y,-z
// gives "  m ( x, y, 0) -> h28" on cubic axes and "  m ( x, y, 0) -> h16" on hexagonal ones.
void Element_Symbol_And_H_Number(const Mat3<int>& rot, std::string& text, std::optional<bool> hexagonal) {
  Clear_Error_Symmetry();
  const int k = find_in_family(rot, use_hexagonal(hexagonal));
  if (k == 0) {
    textio::assign_padded(text, "");
    return;
  }
  const TextRow& r = row_of(k);
  textio::assign_padded(text, std::string(r.element) + " -> " + std::string(r.ref));
}

// Uses the row number directly, improper half included, and leaves the error state alone. An index
// out of range leaves text as it was.
void Jones_Symbol_From_Index(int n, const Vec3<float>& translation, std::string& text,
                             std::optional<bool> hexagonal) {
  const bool hex = use_hexagonal(hexagonal);
  const int size = hex ? 24 : 48;
  if (n < 1 || n > size) return;  // callers pass 1-48 or 1-24; nothing to name otherwise
  const std::string_view j = hex ? kHexagonal[static_cast<std::size_t>(n - 1)].jones
                                 : kCubic[static_cast<std::size_t>(n - 1)].jones;
  // Drops the brackets of the stored text, so 8 characters remain for a cubic row and 12 for a
  // hexagonal one.
  std::string out = "{" + std::string(j.substr(1, j.size() - 2)) + "|";
  for (std::size_t i = 0; i < 3; ++i) {
    const float t = translation[i];
    for (std::size_t f = 0; f < kFractionValues.size(); ++f) {
      // The magnitude is matched and the sign written apart: -0.5 gives "-1/2" and 0 gives a blank
      // followed by " 0 ". A component near none of the listed values adds no characters.
      if (std::fabs(std::fabs(t) - kFractionValues[f]) < kSymTolerance) {
        out += t >= 0.0f ? ' ' : '-';
        out += kFractionTexts[f];
        break;
      }
    }
  }
  out += '}';
  // Overwrites in place without padding, so a longer text keeps its old characters after the
  // closing brace; a caller that reuses a buffer has to blank it first.
  if (text.size() < out.size()) text.resize(out.size(), ' ');
  text.replace(0, out.size(), out);
}

void Seitz_Symbol_From_Index(int m, int time_inversion, const Vec3<float>& translation, std::string& text,
                             std::optional<bool> hexagonal) {
  const bool hex = use_hexagonal(hexagonal);
  const int size = hex ? 24 : 48;
  // An index out of range is shown as "?" in the symbol and sets no error, unlike the searches by
  // matrix.
  const std::string_view sym = (m < 1 || m > size) ? std::string_view("?")
                               : hex ? kSeitzHexagonal[static_cast<std::size_t>(m - 1)]
                                     : kSeitzCubic[static_cast<std::size_t>(m - 1)];
  std::string t;
  for (std::size_t i = 0; i < 3; ++i) {
    if (i > 0) t += ',';
    // The plus sign is dropped, so a positive half reads 1/2, while a minus is kept.
    for (const char c : detail::fraction_wide(translation[i]))
      if (c != '+') t += c;
  }
  std::string out = "(" + std::string(sym) + "|" + t + ")";
  // Only -1 adds the prime; any other value is written as an operator without time inversion.
  if (time_inversion == -1) out += "'";
  textio::assign_padded(text, out);
}

// The moment part is written by the same routine as the position part, with a null translation,
// and its letters are renamed afterwards. Positions keep x, y, z, so the two triplets cannot be
// confused.
void Magnetic_Op_Text(const Mat3<int>& rot, const Mat3<int>& moment_rot, const Vec3<float>& translation,
                      std::string& text, bool op_layout) {
  std::string a = Symmetry_Op_Text_I(rot, translation);
  std::string b = Symmetry_Op_Text_I(moment_rot, {0.0f, 0.0f, 0.0f});
  for (char& c : b) {
    if (c == 'x') c = 'u';
    else if (c == 'y') c = 'v';
    else if (c == 'z') c = 'w';
  }
  // Puts a 0 where a component is empty. For ",,z" the front gives "0,,z" and the inner pair then
  // gives "0,0,z". With the ends filled first, a triplet has at most one double comma left, so a
  // single search is enough.
  const auto fill = [](std::string& s) {
    if (!s.empty() && s.front() == ',') s.insert(0, "0");
    if (!s.empty() && s.back() == ',') s += "0";
    if (const auto p = s.find(",,"); p != std::string::npos) s.insert(p + 1, "0");
  };
  fill(a);
  fill(b);
  std::string out;
  if (!op_layout) {
    out = "(" + a + ";" + b + ")";
  } else {
    // Expands the renamed letters into mx, my and mz, working on a copy because each letter
    // becomes two characters; signs, commas and filled zeros pass through.
    std::string c;
    for (const char ch : b) {
      if (ch == 'u') c += "mx";
      else if (ch == 'v') c += "my";
      else if (ch == 'w') c += "mz";
      else c += ch;
    }
    // A moment is an axial vector, so without time inversion its matrix is the determinant times
    // the rotation. For the mirror x,y,-z the determinant is -1 and a moment part -mx,-my,mz gives
    // +1. Any matrix that differs from this product is marked -1.
    const int d = small_geometry::Determinant_3x3_I(rot);
    bool same = true;
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) same = same && moment_rot[i][j] == d * rot[i][j];
    out = a + " " + c + " " + (same ? "+1" : "-1");
  }
  textio::assign_padded(text, out);
}

}  // namespace tavelox::symmetry
