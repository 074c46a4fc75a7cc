// Words and numbers from blank-separated text: first word, word split with
// double-quoted words, GETNUM's own number grammar (digits, '.', '-', 'E'),
// numbers with standard deviations '1.234(5)', text positions and replacement.
// Failures go to Strings_Error / Strings_Error_Text; no array is written past its end.
#include "foundations/strings_words.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "foundations/core_ascii.h"
#include "foundations/textio_fixed_text.h"

namespace tavelox::strings {

namespace {

constexpr std::string_view kNotANumber = "The variable cannot be computed as a number in GETNUM ";
constexpr std::string_view kDigitLimits = "Limits of digit variable exceeded in GETNUM";
constexpr std::string_view kGetnumDimension = "Dimension of the number arrays exceeded in GETNUM";
constexpr std::string_view kStdDimension = "Dimension of the number arrays exceeded in Read_Numbers_Std";
constexpr std::string_view kPositionsDimension = "Dimension of the positions array exceeded in Find_Text_Positions";
constexpr std::string_view kPieceWarning = " => Warning! ... string too long to be fetch into the splitted_string";

// Exponents beyond this overflow (or underflow) single precision anyway; the
// cap keeps the digit loop from overflowing an int on '1E99999999999'.
constexpr int kExponentCap = 100000;


int as_int(std::size_t v) noexcept { return v > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(v); }

// 10^e in single precision for e >= 0, infinity once it no longer fits.
float power_of_ten(int e) noexcept {
  if (e > std::numeric_limits<float>::max_exponent10) return std::numeric_limits<float>::infinity();
  return static_cast<float>(std::pow(10.0, e));
}

void fail(std::string_view message) { set_error(Strings_Error, Strings_Error_Text, message); }

// One blank-free word read by GETNUM's grammar (letters taken in upper case).
// Returns the message of a failure, or "" with the real and integer forms.
std::string_view read_number_word(std::string_view word, float& value, int& int_value) noexcept {
  value = 0.0F;
  int_value = 0;
  const std::size_t n = word.size();
  std::size_t first_e = std::string_view::npos;
  for (std::size_t k = 0; k < n; ++k) {
    const char ch = upper_ascii(word[k]);
    if (is_digit_ascii(ch) || ch == '.' || ch == '-') continue;
    if (ch == 'E') {
      if (first_e == std::string_view::npos) first_e = k;
      continue;
    }
    if (ch == '+' && first_e != std::string_view::npos && k == first_e + 1) continue;
    return kNotANumber;
  }

  const bool negative = n > 0 && word[0] == '-';
  const std::size_t s = negative ? 1 : 0;  // first character after the sign
  const std::size_t l = first_e == std::string_view::npos ? n : first_e;
  const std::string_view mantissa = word.substr(0, l);

  // One decimal point at most: '1.2.3' is no number (it read as 1.23 once).
  if (mantissa.find('.') != std::string_view::npos && mantissa.find('.') != mantissa.rfind('.')) return kNotANumber;

  float sum = 0.0F;
  long long integer_form = 0;
  // The integer form of a negative number reaches -2147483648 exactly.
  const long long integer_limit = negative ? static_cast<long long>(INT_MAX) + 1 : INT_MAX;
  if (l > s) {
    const std::size_t q = std::min(mantissa.find('.'), l);  // 0-based position of the point
    // Power of ten of the first digit: the digits between the sign and the point, less one.
    long long p = static_cast<long long>(q) - static_cast<long long>(s) - 1;
    long long counter = p;
    for (std::size_t k = s; k < l; ++k) {
      const char ch = mantissa[k];
      if (is_digit_ascii(ch)) {
        const int d = ch - '0';
        // Zeros add nothing; skipping them keeps 0 * inf out of a run of leading zeros.
        if (d != 0) sum += static_cast<float>(d) * std::pow(10.0F, static_cast<float>(p));
        --p;
        if (counter >= 0) {
          // Saturates instead of overflowing on a digit string longer than an int holds.
          integer_form = integer_form > (integer_limit - d) / 10 ? integer_limit : integer_form * 10 + d;
          --counter;
        }
      } else if (ch == '-') {
        return kDigitLimits;
      }
    }
  }

  float factor = 1.0F;
  if (first_e != std::string_view::npos) {
    std::size_t k = first_e + 1;
    bool negative_exponent = false;
    if (k < n && word[k] == '-') {
      negative_exponent = true;
      ++k;
    } else if (k < n && word[k] == '+') {
      ++k;
    }
    // An exponent mark needs its digits: '12e' is no number (it read as 12 once).
    if (k >= n) return kNotANumber;
    int e = 0;
    for (; k < n; ++k) {
      const char ch = word[k];
      if (!is_digit_ascii(ch)) return kDigitLimits;  // '.', '-' or a second 'E'
      e = std::min(kExponentCap, e * 10 + (ch - '0'));
    }
    factor = negative_exponent ? 1.0F / power_of_ten(e) : power_of_ten(e);
  }

  float v = 0.0F;
  if (sum != 0.0F) v = (negative ? -sum : sum) * factor;
  // A value beyond single precision is no number the caller can use.
  if (!std::isfinite(v)) return kDigitLimits;
  value = v;
  int_value = static_cast<int>(negative ? -integer_form : integer_form);  // in range by integer_limit
  return {};
}

// Whether a blank-free text is exactly one number for GETNUM, and its value.
bool one_number(std::string_view text, float& value) noexcept {
  int int_value = 0;
  if (text.empty()) return false;
  return read_number_word(text, value, int_value).empty();
}

// Blank-separated words of a text, left to right.
class WordCursor {
 public:
  explicit WordCursor(std::string_view text) noexcept : text_(text) {}
  // The next word, or an empty view when the text is used up.
  std::string_view next() noexcept {
    const std::size_t start = text_.find_first_not_of(' ', pos_);
    if (start == std::string_view::npos) {
      pos_ = text_.size();
      return {};
    }
    const std::size_t end = std::min(text_.find(' ', start), text_.size());
    pos_ = end;
    return text_.substr(start, end - start);
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

void Cut_First_Word(std::string& line, int* rest_length, std::string* word, int* word_length) {
  if (rest_length) *rest_length = 0;
  if (word) textio::assign_padded(*word, "");
  if (word_length) *word_length = 0;

  const std::size_t n = line.size();
  const std::size_t start = line.find_first_not_of(' ');
  if (start == std::string::npos) return;
  const std::size_t end = std::min(line.find(' ', start), n);
  if (word) textio::assign_padded(*word, std::string_view(line).substr(start, end - start));
  if (word_length) *word_length = as_int(end - start);

  const std::size_t rest = line.find_first_not_of(' ', end);
  if (rest == std::string::npos) {
    std::fill(line.begin(), line.end(), ' ');
    return;
  }
  const auto kept = static_cast<std::ptrdiff_t>(n - rest);
  std::copy(line.begin() + static_cast<std::ptrdiff_t>(rest), line.end(), line.begin());
  std::fill(line.begin() + kept, line.end(), ' ');
  if (rest_length) *rest_length = as_int(textio::len_trim(line));
}

void Split_Words(std::string_view line, std::span<std::string> DIRE, int& count) {
  Clear_Error_Strings();
  count = 0;
  const std::size_t capacity = DIRE.size();
  std::size_t pos = 0;
  for (;;) {
    pos = line.find_first_not_of(' ', pos);
    if (pos == std::string_view::npos) return;
    std::string_view word;
    if (line[pos] == '"') {
      const std::size_t close = line.find('"', pos + 1);
      if (close == std::string_view::npos) {
        fail("Non balanced quotes!");
        return;
      }
      // Blanks inside the quotes belong to the word, those before the closing quote do not.
      word = textio::trim_right(line.substr(pos + 1, close - pos - 1));
      pos = close + 1;
    } else {
      const std::size_t end = std::min(line.find(' ', pos), line.size());
      word = line.substr(pos, end - pos);
      pos = end;
    }
    if (word.empty()) return;
    ++count;
    if (static_cast<std::size_t>(count) > capacity) {
      fail("Dimension of DIRE exceeded");
      return;
    }
    textio::assign_padded(DIRE[static_cast<std::size_t>(count - 1)], word);
  }
}

void GETNUM(std::string_view line, std::span<float> values, std::span<int> int_values, int& count) {
  Clear_Error_Strings();
  count = 0;
  std::fill(values.begin(), values.end(), 0.0F);
  std::fill(int_values.begin(), int_values.end(), 0);
  const std::size_t capacity = std::min(values.size(), int_values.size());

  WordCursor words(line);
  for (std::string_view word = words.next(); !word.empty(); word = words.next()) {
    float value = 0.0F;
    int int_value = 0;
    const std::string_view message = read_number_word(word, value, int_value);
    if (!message.empty()) {
      fail(message);
      return;
    }
    if (static_cast<std::size_t>(count) >= capacity) {
      fail(kGetnumDimension);
      return;
    }
    values[static_cast<std::size_t>(count)] = value;
    int_values[static_cast<std::size_t>(count)] = int_value;
    ++count;
  }
}

void Read_Numbers_Std(std::string_view line, std::span<float> values, std::span<float> std_, int& count) {
  std::fill(values.begin(), values.end(), 0.0F);
  std::fill(std_.begin(), std_.end(), 0.0F);
  count = 0;
  Clear_Error_Strings();
  if (textio::is_blank(line)) {
    fail("Blank line");
    return;
  }
  const std::size_t capacity = std::min(values.size(), std_.size());

  WordCursor words(line);
  for (std::string_view word = words.next(); !word.empty(); word = words.next()) {
    const std::size_t open = word.find('(');
    const std::size_t close = word.find(')');
    const bool has_open = open != std::string_view::npos;
    if (has_open != (close != std::string_view::npos) || (has_open && close < open)) {
      fail("Wrong format using Standard values");
      return;
    }
    const std::string_view value_text = word.substr(0, std::min(open, word.size()));
    float value = 0.0F;
    if (!one_number(value_text, value)) {
      fail("Bad format");
      return;
    }
    if (static_cast<std::size_t>(count) >= capacity) {
      fail(kStdDimension);
      return;
    }
    const auto i = static_cast<std::size_t>(count);
    values[i] = value;
    ++count;
    if (open == std::string_view::npos) continue;

    float deviation = 0.0F;
    if (!one_number(word.substr(open + 1, close - open - 1), deviation)) {
      fail("Bad format");
      return;
    }
    // The deviation counts in units of the value's last decimal: '1.234(5)' is 0.005.
    const std::size_t point = value_text.find('.');
    if (point == std::string_view::npos) {
      std_[i] = deviation;
    } else {
      const auto decimals = static_cast<float>(value_text.size() - point - 1);
      std_[i] = deviation / std::pow(10.0F, decimals);
    }
  }
}

void Find_Text_Positions(std::string_view line, std::string_view pattern, std::span<int> positions,
                         int& count) {
  count = 0;
  const std::string_view pat = textio::trim_right(pattern);
  const std::size_t m = pat.size();
  const std::size_t n = textio::len_trim(line);
  for (std::size_t i = 0; i < n; ++i) {
    if (i + m > n || line.compare(i, m, pat) != 0) continue;
    if (static_cast<std::size_t>(count) >= positions.size()) {
      fail(kPositionsDimension);
      return;
    }
    positions[static_cast<std::size_t>(count)] = as_int(i + 1);
    ++count;
  }
}

void Replace_Text(std::string& text, std::string_view old, std::string_view new_, std::string& warning) {
  textio::assign_padded(warning, "");
  const std::size_t length = text.size();
  std::string work;

  if (new_.find(old) == std::string_view::npos) {
    // One pass over the text as it was given, left to right, whose trailing
    // blanks are part of it: each occurrence is replaced once and the search
    // goes on after it, so what a join makes is not searched again. Passes
    // that searched the result again would chase the blanks each one pads
    // back (" " by "") and take time growing with the cube of the length on
    // chains such as "ab" by "ba".
    work.reserve(length);
    std::size_t from = 0;
    while (work.size() < length) {
      const std::size_t at = text.find(old, from);
      if (at == std::string::npos) {
        work.append(text, from, std::string::npos);
        break;
      }
      work.append(text, from, at - from);
      work += new_;
      from = at + old.size();
    }
    textio::assign_padded(text, work);
    return;
  }

  // new_ holds old: cut the text at the occurrences and rebuild it. Overlapping
  // occurrences are taken left to right, each starting after the one before.
  const std::string_view source = text;
  const std::size_t m = old.size();
  const std::size_t n = textio::len_trim(source);
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i < n; ++i) {
    if (i + m > n || source.compare(i, m, old) != 0) continue;
    if (!at.empty() && i < at.back() + m) continue;
    at.push_back(i);
  }
  if (at.empty()) return;

  bool cut = false;
  const auto piece = [&](std::size_t from, std::size_t to) {
    const std::string_view s = source.substr(from, to > from ? to - from : 0);
    if (s.size() > kSplittedStringLength) cut = true;
    return textio::trim_right(s.substr(0, kSplittedStringLength));
  };
  const auto keep_length = [&] {
    if (work.size() > length) work.resize(length);
  };
  for (std::size_t j = 1; j < at.size(); ++j) {
    if (at[j] - at[j - 1] > kSplittedStringLength) cut = true;
  }
  for (std::size_t j = 0; j < at.size(); ++j) {
    const std::size_t from = j == 0 ? 0 : at[j - 1] + m;
    work.resize(textio::len_trim(work));
    work += piece(from, at[j]);
    work += new_;
    keep_length();
  }
  work.resize(textio::len_trim(work));
  work += piece(at.back() + m, length);
  keep_length();
  textio::assign_padded(text, work);
  if (cut) textio::assign_padded(warning, kPieceWarning);
}

}  // namespace tavelox::strings
