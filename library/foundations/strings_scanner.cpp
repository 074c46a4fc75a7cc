// Free-format line scanner: builds the fixed-column format text of a line of
// blank-separated fields. Positions are 1-based as the cursor c counts consumed
// characters; the outcome goes to FindFMT_Error_Code and FindFMT_Messages.
// The scan allocates nothing; only the error paths build message texts.
#include "foundations/strings_scanner.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>

#include "foundations/core_ascii.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"

namespace tavelox::strings {

namespace {

enum class FieldKind { Integer, Real, Text };

struct FieldType {
  FieldKind kind = FieldKind::Integer;
  int max_width = 0;  // text fields only
};

// Codes of the scanner's own errors (the entries of FindFMT_Error_Texts).
constexpr int kOk = 0;
constexpr int kEndOfFile = -1;
constexpr int kBlankFieldTypes = 1;
constexpr int kIntegerFoundReal = 3;
constexpr int kBeggedCharacter = 4;
constexpr int kBadIntegerStart = 5;
constexpr int kBadFieldLetter = 6;
constexpr int kBadNumericCharacter = 7;
constexpr int kEmptyField = 8;
constexpr int kFormatTooLong = 9;
constexpr int kMissingSeparator = 10;
constexpr int kIncompleteExponent = 11;
constexpr int kIncompleteNumber = 12;

constexpr std::string_view kEndOfFileLine = " => Non FATAL End of file !,  logical unit: ";
constexpr std::string_view kCheckLine = " => Please check your input file at line: ";

constexpr bool is_sign(char ch) noexcept { return ch == '+' || ch == '-'; }
constexpr bool is_exponent_letter(char ch) noexcept { return ch == 'E' || ch == 'e' || ch == 'D' || ch == 'd'; }

// Decodes one letter of the field-type text (either case).
constexpr bool decode_field(char letter, FieldType& field) noexcept {
  letter = upper_ascii(letter);
  if (letter == 'I') {
    field = {FieldKind::Integer, 0};
  } else if (letter == 'F') {
    field = {FieldKind::Real, 0};
  } else if (letter >= '1' && letter <= '9') {
    field = {FieldKind::Text, letter - '0'};
  } else if (letter >= 'A' && letter <= 'E') {
    field = {FieldKind::Text, 10 + (letter - 'A')};
  } else {
    return false;
  }
  return true;
}

int saturating_add(int a, long long b) noexcept {
  const long long s = static_cast<long long>(a) + b;
  return static_cast<int>(std::clamp<long long>(s, INT_MIN, INT_MAX));
}

int as_int(std::size_t v) noexcept { return v > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(v); }

// Writes descriptors into the caller's format text from its second character
// on; a character beyond the text's end is refused (code 9).
class FormatWriter {
 public:
  explicit FormatWriter(std::string& out) noexcept : out_(out) {}

  bool put(char ch) noexcept {
    if (pos_ >= out_.size()) return false;
    out_[pos_++] = ch;
    return true;
  }
  bool put(std::string_view s) noexcept {
    for (const char ch : s) {
      if (!put(ch)) return false;
    }
    return true;
  }
  // Decimal without leading zeros; a blank run of 100 or more before a text
  // field simply takes three digits.
  bool put_number(std::size_t v) noexcept {
    char digits[24];
    const auto res = std::to_chars(digits, digits + sizeof digits, static_cast<unsigned long long>(v));
    return put(std::string_view(digits, static_cast<std::size_t>(res.ptr - digits)));
  }
  // One descriptor and its trailing comma.
  bool numeric(FieldKind kind, std::size_t width) noexcept {
    if (kind == FieldKind::Integer) return put('i') && put_number(width) && put(',');
    return put('f') && put_number(width) && put(".0,");
  }
  bool text(std::size_t blanks, std::size_t width) noexcept {
    if (blanks > 0 && !(put("tr") && put_number(blanks) && put(','))) return false;
    return put('a') && put_number(width) && put(',');
  }
  // The last comma becomes the closing parenthesis.
  void close() noexcept {
    if (pos_ >= 2) out_[pos_ - 1] = ')';
  }

 private:
  std::string& out_;
  std::size_t pos_ = 1;
};

// The scan of one line: the cursor c counts the characters consumed, so the
// character taken last is line[c - 1].
struct LineScan {
  std::string& line;
  std::size_t n_l;
  std::size_t c = 0;

  // An integer or real field; on success width holds the characters consumed.
  int numeric(bool real, std::size_t& width) noexcept {
    const std::size_t c0 = c;
    std::size_t w = 0;
    bool sign = false;
    char ch = ' ';
    // Leading blanks and the sign.
    for (;;) {
      ++c;
      if (c > n_l) {
        c = n_l + 1;
        // A sign with nothing after it is as incomplete as a sign before a blank.
        if (sign) return kIncompleteNumber;
        width = w;
        return w == 0 ? kEmptyField : kOk;
      }
      ++w;
      ch = line[c - 1];
      if (ch == '\t') {
        if (sign) return kIncompleteNumber;
        if (c == 1) {
          // A tab in column 1 leaves the field empty.
          --c;
          --w;
          width = w;
          return w == 0 ? kEmptyField : kOk;
        }
        // A tab between fields, also after blanks ("1 <tab>2"), is a blank: the
        // caller reads the changed line, and the field keeps its blanks.
        line[c - 1] = ' ';
        continue;
      }
      if (is_sign(ch)) {
        if (sign) return kBeggedCharacter;
        sign = true;
        continue;
      }
      if (ch == ' ') {
        if (sign) return kIncompleteNumber;
        continue;
      }
      break;
    }
    // The first significant character. Right after the previous field (no blank
    // or sign in between) the separator is missing, whatever that field's width.
    if (c0 >= 1 && w == 1) return kMissingSeparator;
    bool point = false;
    if (ch == '.') {
      if (!real) return kIntegerFoundReal;
      point = true;
    } else if (is_exponent_letter(ch)) {
      return real ? kIncompleteExponent : kBadIntegerStart;
    } else if (!is_digit_ascii(ch)) {
      return kBadNumericCharacter;
    }
    // The body, each character judged against the one before it.
    char prev = ch;
    for (;;) {
      ++c;
      if (c > n_l) {
        c = n_l + 1;
        if (is_sign(prev)) return kIncompleteNumber;  // "1.5e-" at the end of the line
        break;
      }
      ch = line[c - 1];
      ++w;
      if (ch == '.') {
        if (point) return kBeggedCharacter;
        if (!real) return kIntegerFoundReal;
        point = true;
      } else if (ch == ' ' || ch == '\t') {
        if (is_sign(prev)) return kIncompleteNumber;
        --c;
        --w;
        break;
      } else if (is_sign(ch)) {
        if (is_sign(prev)) return kBeggedCharacter;
        if (!(real && is_exponent_letter(prev))) {
          // The sign begins the next field ("15-3").
          --c;
          --w;
          break;
        }
      } else if (is_exponent_letter(ch)) {
        if (is_sign(prev)) return kIncompleteExponent;
        if (ch == prev) return kBeggedCharacter;
      } else if (!is_digit_ascii(ch)) {
        return kBadNumericCharacter;
      }
      prev = ch;
    }
    width = w;
    return kOk;
  }

  // A text field of at most max_width characters: blanks is the count written
  // in 'trB' (0: none), width the T of 'aT'.
  int text(std::size_t max_width, std::size_t& blanks, std::size_t& width) noexcept {
    blanks = 0;
    width = max_width;
    if (c >= n_l) return kOk;  // wholly beyond the line
    if (c >= 1) {
      ++c;
      const char ch = line[c - 1];
      if (ch != ' ' && ch != '\t') return kMissingSeparator;
      blanks = 1;
    }
    // Blanks only: a tab here is the start of the text.
    while (c < n_l && line[c] == ' ') {
      ++c;
      ++blanks;
    }
    if (c >= n_l) return kOk;
    std::size_t t = 0;
    while (t < max_width && c < n_l && line[c] != ' ' && line[c] != '\t') {
      ++c;
      ++t;
    }
    if (t == 0) return kEmptyField;
    width = t;
    return kOk;
  }
};

// Sets the code, writes the report and appends the check line.
void fail(int code, std::string_view line, std::size_t position) {
  FindFMT_Error_Code = code;
  FindFMT_Error_Report(line, as_int(position));
  std::string check(kCheckLine);
  check += textio::fmt_i(FindFMT_Line_Count, 6);
  check += " !";
  append_findfmt_message(check);
}

}  // namespace

void append_findfmt_message(std::string_view text) {
  auto& m = FindFMT_Messages;
  m.count = std::clamp(m.count, 0, kFindFMTMessageLines);
  if (m.count < kFindFMTMessageLines) ++m.count;
  m.line[static_cast<std::size_t>(m.count - 1)] = text;
}

void FindFMT_Start(int start) {
  FindFMT_Line_Count = start;
  FindFMT_Messages = {};
}

void FindFMT_Add_Lines(int n) { FindFMT_Line_Count = saturating_add(FindFMT_Line_Count, n); }

void FindFMT_Error_Report(std::string_view line, int position) {
  const int code = FindFMT_Error_Code;
  if (code == kOk || code == kEndOfFile) return;
  auto& m = FindFMT_Messages;
  for (auto& l : m.line) l.clear();

  std::string text = " ";
  if (code < kEndOfFile) {
    text += FindFMT_Error_Texts[-2];
    // The status of the file layer, recovered from the code -100 - s.
    text += textio::fmt_i(-100LL - code, 4);
  } else if (code <= FindFMT_Error_Text_Table::kLast) {
    text += FindFMT_Error_Texts[code];
  } else {
    text = " FMT decode error number:";
    text += textio::fmt_i(code, 2);
  }
  m.line[0] = text;
  m.count = 1;

  std::size_t n = textio::len_trim(line);
  if (n == 0) n = 1;
  const std::string_view shown = line.substr(0, std::min(n, line.size()));
  const std::size_t p = position > 0 ? static_cast<std::size_t>(position) : 0;
  if (n <= kFindFMTMessageLength - 3) {
    // Character k of the line stands in column k + 2, between quotes.
    text = " '";
    text += shown;
    text.append(n - shown.size(), ' ');
    text += '\'';
    m.line[1] = text;
    m.count = 2;
    if (p >= 1) {
      // The caret stands under the failing character, also for the first one.
      text = p == 1 ? std::string("  ^----") : " " + std::string(std::min(p, kFindFMTMessageLength), '-') + "^";
      m.line[2] = text;
      m.count = 3;
    }
  } else {
    // Too long for quotes: character k in column k + 1, cut to the record width.
    text = " ";
    text += shown.substr(0, kFindFMTMessageLength - 1);
    m.line[1] = text;
    m.count = 2;
    if (p >= 1) {
      text = " " + std::string(std::min(p - 1, kFindFMTMessageLength), '-') + "^";
      m.line[2] = text;
      m.count = 3;
    }
  }
}

void FindFMT(int unit, std::string& line, std::string_view field_types, std::string& format_text,
             std::optional<int> echo_unit) {
  textio::assign_padded(format_text, "()");
  FindFMT_Error_Code = kOk;
  FindFMT_Line_Count = saturating_add(FindFMT_Line_Count, 1);

  const std::size_t n_f = textio::len_trim(field_types);
  if (n_f == 0) {
    fail(kBlankFieldTypes, line, 0);
    return;
  }

  if (unit >= 1) {
    // One buffer per thread, so that reading a control file line by line does
    // not allocate once the longest line has been seen.
    thread_local std::string record;
    for (;;) {
      const int status = textio::read_record(unit, record);
      if (status == textio::kIostatEnd) {
        FindFMT_Error_Code = kEndOfFile;
        append_findfmt_message(std::string(kEndOfFileLine) + textio::fmt_i(unit, 4));
        return;
      }
      if (status != 0) {
        // What a failed read left is not the line: show a blank one.
        textio::assign_padded(line, "");
        fail(saturating_add(-100, -static_cast<long long>(status)), line, 0);
        return;
      }
      textio::assign_padded(line, record);
      if (echo_unit && *echo_unit >= 1) textio::write_record(*echo_unit, textio::trim_right(line));
      const bool comment = !line.empty() && (line[0] == '!' || line[0] == '#');
      if (!comment && !textio::is_blank(line)) break;
      FindFMT_Line_Count = saturating_add(FindFMT_Line_Count, 1);
    }
  }

  LineScan scan{line, textio::len_trim(line)};
  FormatWriter out(format_text);
  std::size_t i = 0;
  for (; i < n_f; ++i) {
    FieldType field;
    if (!decode_field(field_types[i], field)) {
      fail(kBadFieldLetter, line, scan.c);
      return;
    }
    bool fits = true;
    if (field.kind == FieldKind::Text) {
      std::size_t blanks = 0;
      std::size_t width = 0;
      const int code = scan.text(static_cast<std::size_t>(field.max_width), blanks, width);
      if (code != kOk) {
        fail(code, line, scan.c);
        return;
      }
      fits = out.text(blanks, width);
    } else {
      std::size_t width = 0;
      const int code = scan.numeric(field.kind == FieldKind::Real, width);
      if (code == kEmptyField) {
        // Nothing at all in the field (a blank line held in memory): the caller
        // sees the code alone, without message lines.
        FindFMT_Error_Code = kEmptyField;
        return;
      }
      if (code != kOk) {
        fail(code, line, scan.c);
        return;
      }
      fits = out.numeric(field.kind, width);
    }
    if (!fits) {
      fail(kFormatTooLong, line, scan.c);
      return;
    }
    if (scan.c >= scan.n_l) {
      ++i;
      break;
    }
  }
  // The line was used up: the remaining fields are read from beyond its end.
  for (; i < n_f; ++i) {
    FieldType field;
    if (!decode_field(field_types[i], field)) {
      fail(kBadFieldLetter, line, scan.c);
      return;
    }
    const bool fits = field.kind == FieldKind::Text ? out.text(1, static_cast<std::size_t>(field.max_width))
                                                   : out.numeric(field.kind, 1);
    if (!fits) {
      fail(kFormatTooLong, line, scan.c);
      return;
    }
  }
  out.close();
}

}  // namespace tavelox::strings
