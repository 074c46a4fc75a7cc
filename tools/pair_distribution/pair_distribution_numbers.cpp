// Number conversions of Pairolin's text module: numbers from text with a
// status (0 read, 3 an exponent letter without a final digit, 15 beyond the
// type, -1 no value, 1 not a number; a failed read leaves 0), numbers into
// text by an edit descriptor, trailing zeros, "name = value" lines, the next
// data line of a unit, and the fields of the 64-bit pair codes.
#include <cmath>
#include <string>

#include "foundations/core_ascii.h"
#include "foundations/core_intrinsics.h"
#include "foundations/textio_fixed_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_list_directed.h"
#include "foundations/textio_units.h"
#include "tools/pair_distribution/pair_distribution.h"

namespace tools::pair_distribution {

namespace {

namespace tx = tavelox::textio;

constexpr int kStatusExponent = 3;
constexpr int kStatusRange = 15;
constexpr int kStatusNoValue = -1;
constexpr int kStatusNotANumber = 1;

// One value in free format from the start of the text, as a double.
int read_double(std::string_view text, double& value) {
  value = 0.0;
  const std::string_view t = tx::trim_right(text);
  const std::size_t e = t.find_first_of("eE");
  // An e anywhere in the text counts as an exponent letter, so "1.5e" gives 3, and so does a word
  // such as "none". The call to back() is valid because the letter found proves that the text is
  // not empty.
  if (e != std::string_view::npos && !tavelox::is_digit_ascii(t.back())) return kStatusExponent;
  if (tx::trim(t).empty()) return kStatusNoValue;
  double v = 0.0;
  const int st = tx::read_list(t, {&v});
  // A negative status from the list reader means that it ran out of input before a value, which
  // counts as no value and not as a bad number.
  if (st != 0) return st < 0 ? kStatusNoValue : kStatusNotANumber;
  // Infinities and NaN stop here, so the range tests of the callers deal with finite values only.
  if (!std::isfinite(v)) return kStatusNotANumber;
  value = v;
  return 0;
}

// The descriptor comes without brackets, as in "f8.3". The result is left-adjusted and padded to
// the longer of the incoming text and the raw output, so no digit is cut: 1.5 becomes "1.500" in a
// text of 32, while a text of 4 grows to 8. An empty text is given 32 characters.
template <class T>
void value_to_text(T value, std::string& text, std::string_view descriptor) {
  const std::string format = "(" + std::string(tx::trim(descriptor)) + ")";
  std::string out = tx::write(format, {value});
  if (text.empty()) text.assign(32, ' ');
  text = tx::padded(tx::trim_left(out), std::max(text.size(), out.size()));
}

template <class T>
void name_value(int unit, std::string_view name, T value, std::string_view descriptor, bool real) {
  std::string v(32, ' ');
  value_to_text(value, v, descriptor);
  v = std::string(tx::trim(v));
  // Only reals are trimmed: an integer has no decimal point to stop at, and 100 would come out as
  // 1. The trimmed text keeps its padded length, hence the second trim in the output line.
  if (real) Trim_Trailing_Zeros(v);
  tx::write_record(unit, " " + std::string(tx::trim(name)) + " = " + std::string(tx::trim(v)));
}

}  // namespace

void Text_To_Real_dp(std::string_view text, double& value, int& status) { status = read_double(text, value); }

void Text_To_Real_sp(std::string_view text, float& value, int& status) {
  double v = 0.0;
  value = 0.0f;
  status = read_double(text, v);
  if (status != 0) return;
  // The limit is the largest float. The test is made in double, because converting a value outside
  // the range of float is undefined.
  if (std::fabs(v) > 3.4028234663852886e38) {
    status = kStatusRange;
    return;
  }
  value = static_cast<float>(v);
}

void Text_To_Integer_i8(std::string_view text, long long& value, int& status) {
  double v = 0.0;
  value = 0;
  status = read_double(text, v);
  if (status != 0) return;
  // The limit is 2 to the power 63, one more than the largest long long, so equality is refused
  // too. The number passes through a double, so integers beyond 2 to the power 53 may lose their
  // last digits.
  if (std::fabs(v) >= 9.223372036854776e18) {
    status = kStatusRange;
    return;
  }
  // Halves go away from zero: "2.5" gives 3 and "-2.5" gives -3.
  value = static_cast<long long>(std::round(v));
}

void Text_To_Integer_i4(std::string_view text, int& value, int& status) {
  double v = 0.0;
  value = 0;
  status = read_double(text, v);
  if (status != 0) return;
  // Tested before rounding, so "2147483647.4" is out of range. The test is symmetric and refuses
  // -2147483648 as well.
  if (std::fabs(v) > 2147483647.0) {
    status = kStatusRange;
    return;
  }
  value = static_cast<int>(std::round(v));
}

void Value_To_Text_dp(double value, std::string& text, std::string_view descriptor) {
  value_to_text(value, text, descriptor);
}
void Value_To_Text_sp(float value, std::string& text, std::string_view descriptor) {
  value_to_text(value, text, descriptor);
}
void Value_To_Text_i8(long long value, std::string& text, std::string_view descriptor) {
  value_to_text(value, text, descriptor);
}
void Value_To_Text_i4(int value, std::string& text, std::string_view descriptor) {
  value_to_text(value, text, descriptor);
}

// The exponent is set aside, the mantissa loses its final zeros, and the two are joined again:
// "1.2500E+03" becomes "1.25E+03". The number must contain a decimal point, because zeros of a
// plain integer would be taken off as well.
void Trim_Trailing_Zeros(std::string& number) {
  const std::size_t length = number.size();
  std::string t(tx::trim(number));
  std::string exponent;
  if (const std::size_t e = t.find_first_of("eE"); e != std::string::npos) {
    exponent = t.substr(e, 10);
    t.resize(e);
  }
  // A text of zeros alone, such as "0", is left as it is; otherwise nothing would remain of it.
  if (t.find_first_not_of("0") != std::string::npos) {
    std::size_t end = t.size();
    while (end > 0 && t[end - 1] == '0') --end;
    t.resize(end);
    // One zero is put back after a bare point, so "3.000" becomes "3.0" and "0.000" becomes "0.0".
    if (!t.empty() && t.back() == '.') t += '0';
  }
  t += std::string(tx::trim(exponent));
  // The incoming length is kept by padding, except that "3." must grow by one character to hold
  // "3.0".
  number = tx::padded(t, std::max(length, t.size()));
}

void Write_Name_Value_dp(int unit, std::string_view name, double value, std::string_view descriptor) {
  name_value(unit, name, value, descriptor, true);
}
void Write_Name_Value_sp(int unit, std::string_view name, float value, std::string_view descriptor) {
  name_value(unit, name, value, descriptor, true);
}
void Write_Name_Value_i8(int unit, std::string_view name, long long value, std::string_view descriptor) {
  name_value(unit, name, value, descriptor, false);
}
void Write_Name_Value_i4(int unit, std::string_view name, int value, std::string_view descriptor) {
  name_value(unit, name, value, descriptor, false);
}

void Read_Next_Data_Line(int unit, std::string& line, int& status) {
  for (;;) {
    status = tx::read_record(unit, line);
    if (status != 0) return;
    line = std::string(tx::trim_left(line));
    if (line.starts_with('!')) continue;
    if (const std::size_t bang = line.find('!'); bang != std::string::npos) line.resize(bang);
    if (!tx::trim(line).empty()) return;
  }
}

// The fields lie from the lowest bit up in 10, 10, 20 and 14 bits, 54 in all. For example 5244931
// = 3 + 2 * 1024 + 5 * 1048576 gives {3, 2, 5, 0}. A refused code returns four zeros, as code 0
// does, so only the status tells them apart.
std::array<int, 4> Unpack_Pair_Code(long long code, int* status) {
  if (status != nullptr) *status = 0;
  // Bits 54 to 63 are never set by the packer: such a word is no pair code.
  if (code < 0 || (static_cast<unsigned long long>(code) >> 54) != 0) {
    if (status != nullptr) *status = kStatusRange;
    return {0, 0, 0, 0};
  }
  const auto u = static_cast<unsigned long long>(code);
  return {static_cast<int>(u & 1023u), static_cast<int>((u >> 10) & 1023u), static_cast<int>((u >> 20) & 0xFFFFFu),
          static_cast<int>((u >> 40) & 0x3FFFu)};
}

// The result has one entry per code in the same order. A bad code leaves zeros in its place and
// does not stop the others; the status reports the first failure.
std::vector<std::array<int, 4>> Unpack_Pair_Codes(std::span<const long long> codes, int* status) {
  std::vector<std::array<int, 4>> out(codes.size());
  if (status != nullptr) *status = 0;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    int st = 0;
    out[i] = Unpack_Pair_Code(codes[i], &st);
    if (st != 0 && status != nullptr && *status == 0) *status = st;
  }
  return out;
}

}  // namespace tools::pair_distribution
