// Strings module: symbolic rows, matrices and setting transformations. Terms
// are cut at '+' and '-' outside double-quoted stretches; coefficients are
// reals or fractions read with numparse. Failures go to Strings_Error with the
// module's messages; the row and coefficient readers only set it.
#include "foundations/strings_matrices.h"

#include <algorithm>
#include <array>
#include <string>

#include "foundations/core_ascii.h"
#include "foundations/textio_fixed_text.h"
#include "foundations/textio_numparse.h"
#include "foundations/strings_text.h"

namespace tavelox::strings {

namespace {

using textio::len_trim;
using textio::trim_right;

constexpr std::string_view kIllegalSymbol = " The provided symbol is illegal: ";

std::string without_blanks(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (const char c : s)
    if (c != ' ') out += c;
  return out;
}

// Calls f(position) (0-based) for every character of the trimmed text that is
// in `set` and not inside a double-quoted stretch; an unclosed quote runs to
// the end of the text.
template <class F>
void for_each_unquoted(std::string_view text, std::string_view set, F&& f) {
  const std::size_t n = len_trim(text);
  for (std::size_t i = 0; i < n; ++i) {
    if (text[i] == '"') {
      const std::size_t close = text.substr(0, n).find('"', i + 1);
      if (close == std::string_view::npos) return;
      i = close;
      continue;
    }
    if (set.find(text[i]) != std::string_view::npos) f(i);
  }
}

}  // namespace

void Read_Coefficient(std::string_view text, float& value) noexcept {
  const std::string_view t = trim_right(text);
  if (t.empty() || t == "+") {
    value = 1.0f;
    return;
  }
  if (t == "-") {
    value = -1.0f;
    return;
  }
  const std::size_t k = t.find('/');
  if (k == std::string_view::npos) {
    if (const auto v = textio::parse_float(t)) {
      value = *v;
    } else {
      value = 0.0f;
      set_error(Strings_Error, Strings_Error_Text, kIllegalSymbol, t);
    }
    return;
  }
  const std::string_view num_text = t.substr(0, k);
  const std::string_view den_text = t.substr(k + 1);
  const auto num = textio::parse_float(num_text);
  if (!num) {
    value = 0.0f;
    set_error(Strings_Error, Strings_Error_Text, kIllegalSymbol, trim_right(num_text));
    return;
  }
  const auto den = textio::parse_float(den_text);
  if (!den) {
    value = 0.0f;
    set_error(Strings_Error, Strings_Error_Text, kIllegalSymbol, trim_right(den_text));
    return;
  }
  // A zero denominator would give an infinite coefficient that no setting has.
  if (*den == 0.0f) {
    value = 0.0f;
    set_error(Strings_Error, Strings_Error_Text, kIllegalSymbol, t);
    return;
  }
  value = *num / *den;
}

void Locate_Separators(std::string_view text, char separator, std::span<int> positions, int& count) noexcept {
  count = 0;
  bool overflow = false;
  for_each_unquoted(text, std::string_view(&separator, 1), [&](std::size_t i) {
    if (static_cast<std::size_t>(count) < positions.size()) {
      positions[static_cast<std::size_t>(count)] = static_cast<int>(i) + 1;
      ++count;
    } else {
      overflow = true;
    }
  });
  if (overflow)
    set_error(Strings_Error, Strings_Error_Text,
              "Locate_Separators: more separators than the positions array holds in: ", trim_right(text));
}

void Read_Symbolic_Row(std::string_view text, Vec3<float>& row, std::string_view symbols) noexcept {
  row = {0.0f, 0.0f, 0.0f};
  const std::string_view t = trim_right(text);
  // More than three signs is not a row of three symbols: zero, no error.
  std::array<std::size_t, 3> sign{};
  int nsign = 0;
  for_each_unquoted(t, "+-", [&](std::size_t i) {
    if (nsign < 3) sign[static_cast<std::size_t>(nsign)] = i;
    ++nsign;
  });
  if (nsign > 3) return;

  // Terms: the part before the first sign (when the text does not begin with
  // one), then one term per sign; a '-' stays with its term, a '+' goes.
  std::array<std::string_view, 4> term_text{};
  std::size_t nterm = 0;
  const auto ns = static_cast<std::size_t>(nsign);
  if (ns == 0 || sign[0] > 0) term_text[nterm++] = t.substr(0, ns == 0 ? t.size() : sign[0]);
  for (std::size_t s = 0; s < ns; ++s) {
    const std::size_t begin = t[sign[s]] == '+' ? sign[s] + 1 : sign[s];
    const std::size_t end = s + 1 < ns ? sign[s + 1] : t.size();
    term_text[nterm++] = t.substr(begin, end - begin);
  }

  std::array<bool, 3> seen{false, false, false};
  for (std::size_t n = 0; n < nterm; ++n) {
    std::string term = without_blanks(term_text[n]);
    std::size_t j = 0;
    std::size_t k = std::string::npos;
    for (; j < 3 && j < symbols.size(); ++j) {
      if (symbols[j] == ' ') continue;
      k = term.find(symbols[j]);
      if (k != std::string::npos) break;
    }
    if (k == std::string::npos) continue;  // a constant such as '1/2'
    if (seen[j]) {
      set_error(Strings_Error, Strings_Error_Text, kIllegalSymbol, t);
      return;
    }
    seen[j] = true;
    // The symbol stands for a coefficient of 1 where removing it would leave
    // a bare fraction bar: 'a/2' reads '1/2' and '-a/2' reads '-1/2'.
    const bool slash_after = k + 1 < term.size() && term[k + 1] == '/';
    const bool one = (k == 0 && (term.size() == 1 || slash_after)) || (k > 0 && term[k - 1] == '-' && slash_after);
    if (one) {
      term[k] = '1';
    } else {
      term.erase(k, 1);
    }
    Read_Coefficient(term, row[j]);
  }
}

void Read_Symbolic_Matrix(std::string_view text, Mat3<float>& matrix, std::string_view symbols) noexcept {
  Clear_Error_Strings();
  const std::size_t c1 = text.find(',');
  const std::size_t c2 = text.rfind(',');
  std::array<std::string, 3> rows;
  if (c1 == std::string_view::npos) {
    rows[2] = without_blanks(text);
  } else {
    rows[0] = without_blanks(text.substr(0, c1));
    if (c2 > c1) rows[1] = without_blanks(text.substr(c1 + 1, c2 - c1 - 1));
    rows[2] = without_blanks(text.substr(c2 + 1));
  }
  // A third comma would leave its row inside the middle expression: reject it
  // instead of reading a matrix the text does not describe.
  if (std::count(text.begin(), text.end(), ',') > 2) {
    for (auto& r : matrix) r = {0.0f, 0.0f, 0.0f};
    set_error(Strings_Error, Strings_Error_Text,
              " A matrix needs three rows separated by two commas: ", trim_right(text));
    return;
  }
  for (std::size_t i = 0; i < 3; ++i) Read_Symbolic_Row(rows[i], matrix[i], symbols);
}

bool Check_Matrix_Symbols(std::string_view text, std::string_view symbols) noexcept {
  std::size_t begin = 0;
  while (begin <= text.size()) {
    const std::size_t end = std::min(text.find(',', begin), text.size());
    const std::string_view row = text.substr(begin, end - begin);
    for (char ch : row) {
      if (is_alpha_ascii(ch) && symbols.find(ch) == std::string_view::npos) {
        set_error(Strings_Error, Strings_Error_Text, kIllegalSymbol, textio::trim(row));
        return false;
      }
    }
    if (end == text.size()) break;
    begin = end + 1;
  }
  return true;
}

void Read_Transformation_Text(std::string_view text, Mat3<float>& matrix, Vec3<float>& origin,
                              std::string_view symbol_set) noexcept {
  Clear_Error_Strings();
  // Missing characters of a short symbol set come from the default.
  constexpr std::string_view kDefault = "abc;";
  std::array<char, 4> set{};
  for (std::size_t i = 0; i < 4; ++i) set[i] = i < symbol_set.size() ? symbol_set[i] : kDefault[i];
  const std::string_view symbols(set.data(), 3);
  const char separator = set[3];

  std::string copy(text);
  if (const auto p = copy.find('('); p != std::string::npos) copy[p] = ' ';
  if (const auto p = copy.find(')'); p != std::string::npos) copy[p] = ' ';
  Lower_Case_In_Place(copy);
  copy = textio::adjustl(copy);

  const std::size_t at = copy.find(separator);
  if (at == std::string::npos) {
    set_error(Strings_Error, Strings_Error_Text, " No appropriate separator (", separator,
              ") is present in the input string:", trim_right(text));
    return;
  }
  std::string_view part1 = std::string_view(copy).substr(0, at);
  std::string_view part2 = std::string_view(copy).substr(at + 1);
  const bool first_is_matrix = part1.find(symbols[0]) != std::string_view::npos;
  const std::string_view matrix_part = first_is_matrix ? part1 : part2;
  const std::string_view origin_part = first_is_matrix ? part2 : part1;

  Read_Symbolic_Matrix(trim_right(matrix_part), matrix, symbols);
  // A letter the symbol set does not have ('q' in 'a+q') is no constant term.
  if (!Strings_Error) Check_Matrix_Symbols(matrix_part, symbols);
  if (Strings_Error) {
    const ErrorText previous = Strings_Error_Text;
    set_error(Strings_Error, Strings_Error_Text, " Bad matrix setting...: ", previous.trimmed());
  }

  std::array<std::size_t, 2> comma{};
  int ncomma = 0;
  for_each_unquoted(origin_part, ",", [&](std::size_t i) {
    if (ncomma < 2) comma[static_cast<std::size_t>(ncomma)] = i;
    ++ncomma;
  });
  if (textio::is_blank(origin_part) || ncomma != 2) {
    set_error(Strings_Error, Strings_Error_Text, " Bad origin setting...: ", trim_right(origin_part));
    return;
  }
  const std::array<std::string_view, 3> piece{origin_part.substr(0, comma[0]),
                                              origin_part.substr(comma[0] + 1, comma[1] - comma[0] - 1),
                                              origin_part.substr(comma[1] + 1)};
  for (std::size_t i = 0; i < 3; ++i) {
    // Read each piece on a clean state so that its own failure can be told
    // from an earlier one of the matrix, which must otherwise survive.
    const bool had_error = Strings_Error;
    const ErrorText had_text = Strings_Error_Text;
    Clear_Error_Strings();
    Read_Coefficient(piece[i], origin[i]);
    if (Strings_Error) {
      const ErrorText read_message = Strings_Error_Text;
      set_error(Strings_Error, Strings_Error_Text, " Bad origing setting...: ", read_message.trimmed(),
                " :: ", trim_right(origin_part));
      return;
    }
    Strings_Error = had_error;
    Strings_Error_Text = had_text;
  }
}

}  // namespace tavelox::strings
