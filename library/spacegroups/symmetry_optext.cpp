// Space-group symmetry: readers and writers of operator texts. Fractions are
// written by Fraction_Text_Wide (p/q up to 24) and read back whatever their
// denominator, so that every written operator reads as itself.
// Error state: Symmetry_Error / Symmetry_Error_Text (the two readers).
#include "spacegroups/symmetry_optext.h"

#include <cmath>
#include <cstdlib>

#include "foundations/core_ascii.h"
#include "foundations/textio_fixed_text.h"
#include "foundations/small_geometry_vectors.h"
#include "foundations/core_intrinsics.h"
#include "foundations/maths_state.h"
#include "foundations/textio_numparse.h"
#include "foundations/strings_numtext.h"

namespace tavelox::symmetry {

namespace detail {

// Converts between operator matrices and their texts in both directions, and also reads symmetry
// codes and names a lattice from its centring vectors. The readers walk the text once, character
// by character, filling one matrix row per field; they clear the shared error state first and set
// it at the first bad character. The writers build one row at a time and take their fractions from
// fraction_wide, which removes the blanks of a 25-character buffer. Callers of fraction_wide deal
// with a leading plus sign themselves, since each output form treats it differently.
std::string fraction_wide(float x) {
  std::string buf(25, ' ');
  strings::Fraction_Text_Wide(x, buf);
  std::string out;
  for (const char c : buf)
    if (c != ' ') out += c;
  return out;
}

}  // namespace detail

namespace {

using textio::assign_padded;

// Used in place of the library's isdigit, so the result depends on neither the locale nor the sign
// of char.
constexpr bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

// Column of an x, y or z letter (either case), -1 otherwise.
constexpr int xyz_column(char c) noexcept {
  // The result is the column of the rotation matrix, so callers can use any value >= 0 as an index
  // directly.
  switch (c) {
    case 'x': case 'X': return 0;
    case 'y': case 'Y': return 1;
    case 'z': case 'Z': return 2;
    default: return -1;
  }
}

// A number "ddd[.ddd][/ddd]" starting at s[i]; i moves past it. Digits beyond
// what a double holds exactly only lose precision. Returns false for a zero
// denominator. integral is true when neither "." nor "/" occurred.
bool read_number(std::string_view s, std::size_t& i, double& value, bool& integral) noexcept {
  // For "1/2" v becomes 1, the slash is found, d becomes 2 and the value is 0.5 with integral
  // false. A lone "." reads as 0.
  double v = 0.0;
  integral = true;
  while (i < s.size() && is_digit(s[i])) v = 10.0 * v + (s[i++] - '0');
  if (i < s.size() && s[i] == '.') {
    integral = false;
    ++i;
    double scale = 0.1;
    while (i < s.size() && is_digit(s[i])) {
      v += (s[i++] - '0') * scale;
      scale *= 0.1;
    }
  }
  // Blanks between a numerator and its "/" are tolerated: texts typed by hand.
  std::size_t k = i;
  while (k < s.size() && s[k] == ' ') ++k;
  // k looks ahead past blanks, and i follows only when a slash is really there. In "1 +x" i
  // therefore stays right behind the 1.
  if (k < s.size() && s[k] == '/') {
    integral = false;
    i = k + 1;
    while (i < s.size() && s[i] == ' ') ++i;
    double d = 0.0;
    bool any = false;
    while (i < s.size() && is_digit(s[i])) {
      d = 10.0 * d + (s[i++] - '0');
      any = true;
    }
    // Catches both "1/0" and a slash without digits, as in "1/x", before the division.
    if (!any || d == 0.0) return false;
    v /= d;
  }
  value = v;
  return true;
}

}  // namespace

void Read_Symmetry_Op(std::string_view text, int start, Mat3<int>& rot, Vec3<float>* trans,
                      std::optional<bool> check) {
  Clear_Error_Symmetry();
  // Both outputs are zeroed before reading starts. After an error they hold whatever was read up
  // to that point, so the error state must be checked before they are used.
  rot = {};
  if (trans != nullptr) *trans = {0.0f, 0.0f, 0.0f};
  const std::string_view s = textio::trim_right(text);
  // start counts from 1, and values below 1 mean the beginning. A start past the end of the text
  // leads to the blank-field error.
  std::size_t i = start > 1 ? static_cast<std::size_t>(start - 1) : 0;

  int fields = 0;
  Vec3<double> t{};
  while (fields < 3) {
    const int row = fields;
    int sign = 1;
    bool nonempty = false;
    bool ended_by_separator = false;
    double value = 0.0;
    while (i < s.size()) {
      const char c = s[i];
      if (c == ' ') {
        ++i;
        continue;
      }
      // The asterisk separates fields just as the comma does. Anything behind a separator that
      // closes the third field is not read.
      if (c == ',' || c == '*') {
        ++i;
        ended_by_separator = true;
        break;
      }
      nonempty = true;
      const int col = xyz_column(c);
      if (col >= 0) {
        // The letter sets the element and does not add to it, so a repeated letter replaces the
        // earlier value. The sign is then set back to plus because it holds for one term only: in
        // "-x+y" the minus reaches x alone.
        rot[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = sign;
        sign = 1;
        ++i;
      } else if (c == '+') {
        sign = 1;
        ++i;
      } else if (c == '-') {
        sign = -1;
        ++i;
      } else if (is_digit(c) || c == '.') {
        double v = 0.0;
        bool integral = true;
        if (!read_number(s, i, v, integral)) {
          detail::set_symmetry_error(" Invalid character... / in operator string");
          return;
        }
        // No translation or coefficient of an operator comes near this; a
        // longer run of digits is garbage, and would not fit a real.
        if (v > 1.0e6) {
          detail::set_symmetry_error(" Number out of range in operator string");
          return;
        }
        // The letter must follow the number directly. "2x" sets a coefficient of 2, while "2 x"
        // adds 2 to the translation and then sets a coefficient of 1.
        const int next_col = i < s.size() ? xyz_column(s[i]) : -1;
        if (next_col >= 0) {
          // A coefficient of a rotation element ("2x"): integers only, as the
          // rotation is an integer matrix.
          if (!integral || v > 1000.0) {
            const char bad = s[i];
            detail::set_symmetry_error(" Invalid character... ", std::string_view(&bad, 1), " in operator string");
            return;
          }
          // The cast is exact, since v is a whole number of at most 1000 here.
          rot[static_cast<std::size_t>(row)][static_cast<std::size_t>(next_col)] = sign * static_cast<int>(v);
          ++i;
        } else {
          // Translation parts of a field add up: "1/4+x+1/2" gives 0.75.
          value += sign * v;
        }
        sign = 1;
      } else {
        detail::set_symmetry_error(" Invalid character... ", std::string_view(&c, 1), " in operator string");
        return;
      }
    }
    if (!nonempty) {
      detail::set_symmetry_error(" Blank operator field");
      return;
    }
    t[static_cast<std::size_t>(row)] = value;
    if (trans != nullptr) (*trans)[static_cast<std::size_t>(row)] = static_cast<float>(value);
    ++fields;
    if (!ended_by_separator || i >= s.size()) {
      if (ended_by_separator && fields < 3) {
        // "x,y,": the text ends right after a separator.
        detail::set_symmetry_error(" Blank operator field");
        return;
      }
      // The text ended inside a field: the missing rows repeat the last one.
      for (int r = fields; r < 3; ++r) {
        // "x" alone fills all three rows with x. That matrix has determinant 0, so such a text
        // passes only when check is false.
        rot[static_cast<std::size_t>(r)] = rot[static_cast<std::size_t>(row)];
        if (trans != nullptr) (*trans)[static_cast<std::size_t>(r)] = static_cast<float>(value);
      }
      break;
    }
  }
  // Checks by default, unlike Read_Magnetic_Rotation. Only a zero determinant is rejected, and rot
  // and trans keep the values read.
  if (check.value_or(true) && small_geometry::Determinant_3x3_I(rot) == 0) {
    detail::set_symmetry_error(" The above operator is wrong: ", text);
  }
}

void Symmetry_Op_Text_I(const Mat3<int>& rot, const Vec3<float>& trans, std::string& text) {
  assign_padded(text, Symmetry_Op_Text_I(rot, trans));
}

std::string Symmetry_Op_Text_I(const Mat3<int>& rot, const Vec3<float>& trans) {
  static constexpr char kLetters[3] = {'x', 'y', 'z'};
  std::string out;
  // The row (1,-1,0) with translation 1/2 grows as "+x-y+1/2" and loses its first plus. Other
  // coefficients keep their number, as in "-2x". A row without coefficients and translation stays
  // empty, which Read_Symmetry_Op rejects as a blank field.
  for (std::size_t i = 0; i < 3; ++i) {
    std::string row;
    for (std::size_t j = 0; j < 3; ++j) {
      const int k = rot[i][j];
      if (k == 1) {
        row += '+';
      } else if (k == -1) {
        row += '-';
      } else if (k == 0) {
        continue;
      } else {
        if (k > 0) row += '+';
        row += std::to_string(k);
      }
      row += kLetters[j];
    }
    if (std::fabs(trans[i]) > kSymTolerance) row += detail::fraction_wide(trans[i]);
    if (!row.empty() && row[0] == '+') row.erase(0, 1);
    if (i > 0) out += ',';
    out += row;
  }
  return out;
}

void Symmetry_Op_Text_R(const Mat3<float>& mat, const Vec3<float>& trans, std::string& text) {
  assign_padded(text, Symmetry_Op_Text_R(mat, trans));
}

std::string Symmetry_Op_Text_R(const Mat3<float>& mat, const Vec3<float>& trans) {
  static constexpr char kLetters[3] = {'x', 'y', 'z'};
  std::string out;
  for (std::size_t i = 0; i < 3; ++i) {
    std::string row;
    bool first = true;
    float sum = 0.0f;
    for (std::size_t j = 0; j < 3; ++j) {
      const float a = mat[i][j];
      sum += std::fabs(a);
      // Written as a negated comparison so that a NaN coefficient is skipped along with zero.
      if (!(std::fabs(a) > 0.0f)) continue;
      std::string c = detail::fraction_wide(a);
      // A coefficient of one is shown by its sign alone, and the plus is left out at the start of
      // a row.
      if (std::fabs(std::fabs(a) - 1.0f) <= kSymTolerance) {
        c = a < 0.0f ? "-" : (first ? "" : "+");
      } else if (first && !c.empty() && c[0] == '+') {
        c.erase(0, 1);
      }
      // The letter goes into the numerator: 1/2 becomes "x/2", 2/3 becomes "2x/3", and a whole
      // number such as 2 becomes "2x".
      const std::size_t slash = c.find('/');
      if (slash == std::string::npos) {
        c += kLetters[j];
      } else if (slash > 0 && c[slash - 1] == '1' && (slash == 1 || c[slash - 2] == '+' || c[slash - 2] == '-')) {
        // Only a numerator of 1 gives way to the letter: the "1" ending 11/6
        // or -21/8 is a digit of the number ("11x/6", not "1x/6").
        c[slash - 1] = kLetters[j];
      } else {
        c.insert(slash, 1, kLetters[j]);
      }
      row += c;
      first = false;
    }
    const float t = trans[i];
    // A negligible translation is dropped only when the row already has a term. A row of zeros
    // thus still gets its translation written, here without a leading plus.
    if (!(std::fabs(t) <= kSymTolerance && !first)) {
      std::string c = detail::fraction_wide(t);
      if (sum <= 6.0e-4f && !c.empty() && c[0] == '+') c.erase(0, 1);
      row += c;
    }
    if (i > 0) out += ',';
    out += row;
  }
  return out;
}

void Read_Magnetic_Rotation(std::string_view text, Mat3<int>& rot, int& time_inversion, std::optional<bool> check) {
  Clear_Error_Symmetry();
  rot = {};
  time_inversion = 0;
  // The last comma is taken as the one before the time inversion: in "u,v,w,-1" the matrix part is
  // "u,v,w" and time_inversion is -1. The fourth field is therefore needed for w to be read as the
  // third row. Without any comma the matrix part is empty and the blank-field error is set.
  const std::size_t last_comma = text.rfind(',');
  std::size_t end = 0;  // the matrix part is text[0, end)
  if (last_comma != std::string_view::npos) {
    if (const auto v = textio::parse_int(textio::trim(text.substr(last_comma + 1)))) time_inversion = *v;
    end = last_comma;
  }
  std::size_t i = 0;
  if (text.size() >= 4) {
    std::string head;
    for (std::size_t k = 0; k < 4; ++k) head += lower_ascii(text[k]);
    // Skips the four-letter keyword and the one character behind it.
    if (head == "msym" || head == "dsym") i = 5;
  }
  const auto blank_field = [&] { detail::set_symmetry_error(" Blank operator field ", text); };
  for (int row = 0; row < 3; ++row) {
    int sign = 1;
    bool nonempty = false;
    bool separator = false;
    while (i < end) {
      const char c = lower_ascii(text[i]);
      if (c == ' ') {
        ++i;
        continue;
      }
      if (c == ',' || c == '*') {
        ++i;
        separator = true;
        break;
      }
      nonempty = true;
      const auto r = static_cast<std::size_t>(row);
      // Elements can only be 1 or -1 here, as digits are refused as invalid characters.
      if (c == 'u') {
        rot[r][0] = sign;
        sign = 1;
      } else if (c == 'v') {
        rot[r][1] = sign;
        sign = 1;
      } else if (c == 'w') {
        rot[r][2] = sign;
        sign = 1;
      } else if (c == '+') {
        sign = 1;
      } else if (c == '-') {
        sign = -1;
      } else {
        detail::set_symmetry_error(" Invalid character... ", std::string_view(&c, 1), " in Sym. Op.");
        return;
      }
      ++i;
    }
    if (!nonempty) {
      blank_field();
      return;
    }
    // A text that stops inside the first or second field repeats that row, as in Read_Symmetry_Op;
    // one that stops right after a separator is an error.
    if (row < 2 && (!separator || i >= end)) {
      if (separator) {
        blank_field();
        return;
      }
      for (int r = row + 1; r < 3; ++r) rot[static_cast<std::size_t>(r)] = rot[static_cast<std::size_t>(row)];
      break;
    }
  }
  if (check.value_or(false) && small_geometry::Determinant_3x3_I(rot) == 0) {
    detail::set_symmetry_error(" The above operator is wrong ", text);
  }
}

void Read_Symmetry_Code(std::string_view text, int& op_number, Vec3<float>& translation) {
  op_number = 1;
  translation = {0.0f, 0.0f, 0.0f};
  const std::string_view w = textio::trim(text);
  if (w.empty()) return;
  const std::size_t p = w.find('_');
  const std::size_t q = w.find('.');
  // Text before the underscore, such as an atom label, is ignored, and a code without an
  // underscore is read from its start. The comparison from <= to keeps the length from wrapping
  // around when a dot comes before the underscore.
  const std::size_t from = p == std::string_view::npos ? 0 : p + 1;
  const std::size_t to = q == std::string_view::npos ? w.size() : q;
  // A code that is not operator number and three digits is no code at all:
  // the defaults stand rather than half of it.
  const auto n = from <= to ? textio::parse_int(textio::trim(w.substr(from, to - from))) : std::nullopt;
  if (!n) return;
  Vec3<float> t{0.0f, 0.0f, 0.0f};
  if (q != std::string_view::npos) {
    const auto c = textio::parse_int(textio::trim(w.substr(q + 1)));
    if (!c || *c < 0 || *c > 999) return;
    // Splits the number into digits and takes 5 from each: 465 gives (-1,1,0). A leading zero is
    // lost in the integer but comes back through the division: "055" is 55 and gives (-5,0,0).
    t = {static_cast<float>(*c / 100 - 5), static_cast<float>((*c % 100) / 10 - 5), static_cast<float>(*c % 10 - 5)};
  }
  // Both outputs are set together, once all parts have been read. The operator number is not
  // compared with the size of any group.
  op_number = *n;
  translation = t;
}

void Basis_Change_Text(const Mat3<int>& mat, const Vec3<float>& origin, std::string& text, bool basis_first) {
  // Reuses the operator writer with a zero translation and then renames the letters, so "x-y"
  // becomes "a-b".
  std::string m = Symmetry_Op_Text_I(mat, {0.0f, 0.0f, 0.0f});
  for (char& c : m) {
    if (c == 'x') c = 'a';
    else if (c == 'y') c = 'b';
    else if (c == 'z') c = 'c';
  }
  std::string o;
  for (std::size_t i = 0; i < 3; ++i) {
    for (const char c : detail::fraction_wide(origin[i]))
      if (c != '+') o += c;
    o += i < 2 ? ',' : ';';
  }
  std::string out;
  // The origin text ends in ";", which suits the order with the origin first, as in "(1/2,1/2,1/2;
  // a,b,c)". With the basis first that character is removed and the separator is put after the
  // matrix.
  if (basis_first) {
    o.pop_back();
    out = "(" + m + "; " + o + ")";
  } else {
    out = "(" + o + " " + m + ")";
  }
  assign_padded(text, out);
}

void Translation_Text(const Vec3<float>& v, std::string& text) {
  std::string s;
  for (std::size_t i = 0; i < 3; ++i) {
    // The plus becomes a blank and is not removed, so positive and negative components keep the
    // same width.
    std::string c = detail::fraction_wide(v[i]);
    for (char& ch : c)
      if (ch == '+') ch = ' ';
    if (i > 0) s += ',';
    s += c;
  }
  assign_padded(text, "(" + std::string(textio::trim_right(s)) + ")");
}

void Lattice_Symbol_From_Centring(int n, std::span<const Vec3<float>> vectors, char& letter) {
  // Centring vectors in twelfths, which makes halves and thirds whole numbers: (2/3,1/3,1/3) is
  // (8,4,4). Rounding absorbs inexact decimals such as 0.6667. Components must already lie in the
  // cell, as -1/2 gives -6 and matches nothing.
  static constexpr std::array<std::array<int, 3>, 6> kRef = {
      {{0, 6, 6}, {6, 0, 6}, {6, 6, 0}, {6, 6, 6}, {8, 4, 4}, {4, 8, 8}}};
  static constexpr char kRefLetter[6] = {'A', 'B', 'C', 'I', 'R', 'R'};
  const std::size_t count = n <= 0 ? 0 : std::min(static_cast<std::size_t>(n), vectors.size());
  bool a = false, b = false, c = false, i_ = false, r = false;
  for (std::size_t k = 0; k < count; ++k) {
    const std::array<int, 3> v = {nint(12.0f * vectors[k][0]), nint(12.0f * vectors[k][1]),
                                  nint(12.0f * vectors[k][2])};
    for (std::size_t j = 0; j < kRef.size(); ++j) {
      if (v == kRef[j]) {
        switch (kRefLetter[j]) {
          case 'A': a = true; break;
          case 'B': b = true; break;
          case 'C': c = true; break;
          case 'I': i_ = true; break;
          default: r = true; break;
        }
        break;
      }
    }
  }
  // Two face centrings imply the third as their sum, so two are enough for F.
  if (static_cast<int>(a) + static_cast<int>(b) + static_cast<int>(c) >= 2) {
    letter = 'F';
    return;
  }
  letter = 'P';
  if (a) letter = 'A';
  if (b) letter = 'B';
  if (c) letter = 'C';
  if (i_) letter = 'I';
  if (r) letter = 'R';
}

}  // namespace tavelox::symmetry
