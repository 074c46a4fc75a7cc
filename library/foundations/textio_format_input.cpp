// Formatted input: numeric fields read through std::from_chars (with
// gfortran's rules for blanks, implied decimals, scale factors and exponents
// without a letter), texts assigned by Fortran's rules, the sink that takes
// fields from one or more records, and the read entry points.
#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <string>

#include "foundations/core_ascii.h"
#include "foundations/textio_fixed_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_format_detail.h"

namespace tavelox::textio {
namespace detail {

namespace {

// Splits a real-number text into its parts; false when it is not one.
struct RealText {
  bool neg = false;
  // A view into the caller's text, not a copy, so the parts stay valid only as long as that text
  // does.
  std::string_view mant;  // digits with an optional point
  bool point = false;
  bool has_exp = false;
  long long expo = 0;
  int mant_digits = 0;
};

// Expects text whose blanks are already removed or turned into zeros, as InSink::numeric delivers
// it, because a blank anywhere makes it fail. The exponent letter may be left out when a sign
// follows the mantissa: "1.5+3" gives mant "1.5" and expo 3.
bool split_real(std::string_view s, RealText& r) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) r.neg = s[i++] == '-';
  const std::size_t m0 = i;
  while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || (s[i] == '.' && !r.point))) {
    if (s[i] == '.') r.point = true;
    else ++r.mant_digits;
    ++i;
  }
  r.mant = s.substr(m0, i - m0);
  if (i == s.size()) return true;
  // Text without digits passes only if nothing follows the sign or point, so "", "-" and "." are
  // accepted (read_real_t turns them into zero) while "-E5" is refused.
  if (r.mant_digits == 0) return false;
  char c = lower_ascii(s[i]);
  if (c == 'e' || c == 'd' || c == 'q') {
    ++i;
  } else if (c != '+' && c != '-') {
    return false;
  }
  bool eneg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) eneg = s[i++] == '-';
  if (i == s.size()) return false;
  long long e = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    // The exponent stops growing at seven digits, so a very long one cannot overflow e, but the
    // remaining characters must still be digits.
    if (e < 1000000) e = e * 10 + (s[i] - '0');
  }
  r.has_exp = true;
  r.expo = eneg ? -e : e;
  return true;
}

// Rebuilds the field as plain scientific text with one adjusted exponent and lets from_chars round
// once, rather than scaling a parsed value by powers of ten. On a nonzero status value is left
// unchanged.
template <typename T>
int read_real_t(std::string_view field, int d, int k, T& value) {
  RealText r;
  if (!split_real(field, r)) return kIoBadData;
  if (r.mant_digits == 0) {
    // A blank field, or a lone sign: zero (as gfortran reads it, unsigned).
    value = T(0);
    return 0;
  }
  long long e = r.expo;
  // Implied decimals apply only without a point, the scale factor only without an exponent. With d
  // = 2 and k = 1, "12345" gets e = -3 and reads as 12.345, "123.45" gets e = -1 and also reads as
  // 12.345, and "123.45E0" stays 123.45.
  if (!r.point) e -= d;
  if (!r.has_exp) e -= k;
  // Number text for from_chars: "-mant e<exp>".
  std::array<char, 96> small;  // filled before use
  std::string large;
  // The 24 extra characters cover the sign, a zero at either end, the 'e' and up to 20 characters
  // for a long long exponent.
  const std::size_t need = r.mant.size() + 24;
  char* buf = small.data();
  if (need > small.size()) {
    large.assign(need, '\0');
    buf = large.data();
  }
  std::size_t n = 0;
  if (r.neg) buf[n++] = '-';
  if (r.mant.front() == '.') buf[n++] = '0';
  for (char c : r.mant) buf[n++] = c;
  if (r.mant.back() == '.') buf[n++] = '0';
  // Written even when e is 0, because chars_format::scientific requires an exponent.
  buf[n++] = 'e';
  const auto ep = std::to_chars(buf + n, buf + need, e);
  n = static_cast<std::size_t>(ep.ptr - buf);
  T v{};
  const auto res = std::from_chars(buf, buf + n, v, std::chars_format::scientific);
  if (res.ec == std::errc::result_out_of_range) {
    // Out of range either way: decide by the decimal exponent of the first
    // significant digit. Tiny values become zero as Fortran reads them;
    // huge ones are an error rather than an infinity.
    const std::size_t first = r.mant.find_first_of("123456789");
    if (first == std::string_view::npos) {
      value = r.neg ? -T(0) : T(0);
      return 0;
    }
    const std::size_t dot = r.mant.find('.');
    const long long int_digits = static_cast<long long>(dot == std::string_view::npos ? r.mant.size() : dot);
    const long long mag = e + int_digits - static_cast<long long>(first) - (dot != std::string_view::npos && first > dot ? 1 : 0);
    // For "25E-400" mag is -400 + 2 - 0 = -398, so the result is a zero that keeps the field's
    // sign; for "25E400" it is 402 and the read fails.
    if (mag < 0) {
      value = r.neg ? -T(0) : T(0);
      return 0;
    }
    return kIoOverflow;
  }
  if (res.ec != std::errc() || res.ptr != buf + n) return kIoBadData;
  value = v;
  return 0;
}

}  // namespace

int read_real(std::string_view field, int d, int k, double& value) { return read_real_t(field, d, k, value); }
int read_real(std::string_view field, int d, int k, float& value) { return read_real_t(field, d, k, value); }

// Reads an optionally signed run of digits and accepts it only within lo..hi. An empty field is
// zero, and value is written only on success.
int read_integer(std::string_view s, long long lo, long long hi, long long& value) {
  std::size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  if (i == s.size()) {
    if (neg || !s.empty()) return kIoBadData;  // a lone sign
    value = 0;
    return 0;
  }
  // Accumulate negatively so that the most negative value fits.
  long long v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return kIoBadData;
    const int digit = s[i] - '0';
    // Tests before multiplying, since signed overflow is undefined. The division truncates toward
    // zero, which gives the exact limit: at v = -922337203685477580 a further 8 still fits as the
    // minimum of long long, but a 9 is refused.
    if (v < (std::numeric_limits<long long>::min() + digit) / 10) return kIoOverflow;
    v = v * 10 - digit;
  }
  if (!neg) {
    // Must come before the negation: the minimum of long long has no positive counterpart.
    if (v < -hi) return kIoOverflow;
    v = -v;
  }
  if (v < lo || v > hi) return kIoOverflow;
  value = v;
  return 0;
}

// An empty string acts as a target without a fixed length and takes the whole text; read_text
// makes the same distinction when it picks the field width.
void assign_text(std::string& target, std::string_view text) {
  if (target.empty()) target.assign(text);
  else assign_padded(target, text);
}
// The span's length is fixed: into four characters "abcdef" goes as "abcd" and "ab" as "ab" plus
// two blanks.
void assign_text(std::span<char> target, std::string_view text) {
  const std::size_t n = std::min(target.size(), text.size());
  std::copy_n(text.begin(), n, target.begin());
  std::fill(target.begin() + static_cast<std::ptrdiff_t>(n), target.end(), ' ');
}

}  // namespace detail

namespace {

// Where further records come from.
struct RecordSource {
  std::string_view first;
  std::span<const std::string> rest;  // records after the first
  int unit = 0;                       // > 0: read further records from the unit
  // Holds the record last read from the unit. InSink::rec points into it, so the source must
  // outlive the sink and each new record invalidates earlier views.
  std::string storage;
};

// The input side of run_format. scale and blank_zero carry over from record to record within one
// transfer, while pos starts again at zero. pos may lie beyond the record's end; take copes with
// that.
struct InSink {
  std::span<const InItem> items;
  RecordSource* src = nullptr;
  std::string_view rec;
  std::size_t pos = 0;
  std::size_t next = 0;  // next index into src->rest
  int scale = 0;
  bool blank_zero = false;
  std::string compact;

  int next_record() {
    pos = 0;
    if (src->unit > 0) {
      const int st = read_record(src->unit, src->storage);
      rec = src->storage;
      return st;
    }
    if (next >= src->rest.size()) return kIostatEnd;
    rec = src->rest[next++];
    return 0;
  }
  int control(const Format&, const Format::Item& it) {
    using Op = Format::Op;
    switch (it.op) {
      case Op::X:
      case Op::TR: pos += static_cast<std::size_t>(it.w); break;
      // Moving left stops at the first column, as pos is unsigned and would otherwise wrap around.
      case Op::TL: pos -= std::min(pos, static_cast<std::size_t>(it.w)); break;
      case Op::T: pos = static_cast<std::size_t>(it.w - 1); break;
      // A literal in the format skips its width in the record; the characters there are not
      // compared.
      case Op::Literal: pos += static_cast<std::size_t>(it.w); break;
      case Op::Scale: scale = it.w; break;
      case Op::BlankNull: blank_zero = false; break;
      case Op::BlankZero: blank_zero = true; break;
      default: break;
    }
    return 0;
  }
  // The next w characters; beyond the record's end they read as blanks.
  std::string_view take(std::size_t w) {
    const std::size_t start = std::min(pos, rec.size());
    const std::size_t end = std::min(pos + w, rec.size());
    // Advances by the full width even when the record is shorter, so a later TL counts from the
    // nominal column.
    pos += w;
    return rec.substr(start, end - start);
  }
  // A numeric field without its blanks (BN) or with blanks after the first
  // character as zeros (BZ); the padding past the record's end stays blank.
  std::string_view numeric(std::size_t w) {
    // For the field " 1 2 " BN gives "12" and BZ gives "1020". The result is a view of compact,
    // valid until the next call.
    const std::string_view raw = take(w);
    compact.clear();
    const std::size_t lead = raw.find_first_not_of(' ');
    for (std::size_t i = 0; i < raw.size(); ++i) {
      const char c = raw[i];
      if (c == ' ' || c == '\t') {
        if (blank_zero && lead != std::string_view::npos && i > lead) compact.push_back('0');
      } else {
        compact.push_back(c);
      }
    }
    return compact;
  }
  int data(const Format::Item& it, std::size_t index) {
    using Op = Format::Op;
    // In bounds because run_format stops once done reaches the item count that read_from passes.
    const InItem& target = items[index];
    const std::size_t w = it.w < 0 ? 0 : static_cast<std::size_t>(it.w);
    switch (it.op) {
      case Op::I:
      case Op::F:
      case Op::E:
      case Op::D:
      case Op::ES:
      case Op::EN:
      case Op::G: {
        if (w == 0) return kIoBadFormat;  // I0, F0.d, G0 are output forms
        if (std::holds_alternative<int*>(target) || std::holds_alternative<long long*>(target)) {
          if (it.op != Op::I && it.op != Op::G) return kIoTypeMismatch;
          long long v = 0;
          const bool small = std::holds_alternative<int*>(target);
          const int st = detail::read_integer(numeric(w), small ? std::numeric_limits<int>::min() : std::numeric_limits<long long>::min(),
                                              small ? std::numeric_limits<int>::max() : std::numeric_limits<long long>::max(), v);
          if (st != 0) return st;
          // The cast loses nothing, as read_integer was given the limits of int.
          if (small) *std::get<int*>(target) = static_cast<int>(v);
          else *std::get<long long*>(target) = v;
          return 0;
        }
        if (it.op == Op::I) return kIoTypeMismatch;
        const int d = it.d < 0 ? 0 : it.d;
        if (std::holds_alternative<double*>(target)) return detail::read_real(numeric(w), d, scale, *std::get<double*>(target));
        if (std::holds_alternative<float*>(target)) return detail::read_real(numeric(w), d, scale, *std::get<float*>(target));
        // Only G adapts to logical and text targets; the other numeric descriptors reject them.
        if (it.op != Op::G) return kIoTypeMismatch;
        if (std::holds_alternative<bool*>(target)) return read_logical(take(w), *std::get<bool*>(target));
        return read_text(it, target);
      }
      case Op::L:
        if (!std::holds_alternative<bool*>(target)) return kIoTypeMismatch;
        return read_logical(take(w), *std::get<bool*>(target));
      case Op::A:
        return read_text(it, target);
      default:
        return 0;
    }
  }
  // Only the first letter after leading blanks and an optional point counts, so "T", ".true." and
  // "Tx" all read as true. A blank field is an error, not false.
  static int read_logical(std::string_view field, bool& value) {
    std::size_t i = field.find_first_not_of(' ');
    if (i != std::string_view::npos && field[i] == '.') ++i;
    if (i >= field.size()) return kIoBadData;
    const char c = lower_ascii(field[i]);
    if (c != 't' && c != 'f') return kIoBadData;
    value = c == 't';
    return 0;
  }
  int read_text(const Format::Item& it, const InItem& target) {
    std::size_t len = 0;
    if (std::holds_alternative<std::string*>(target)) len = std::get<std::string*>(target)->size();
    else if (std::holds_alternative<std::span<char>>(target)) len = std::get<std::span<char>>(target).size();
    else return kIoTypeMismatch;
    std::size_t w = it.w > 0 ? static_cast<std::size_t>(it.w) : len;
    // Without a width, an empty string takes the rest of the record, or nothing if pos is already
    // past the end.
    if (it.w <= 0 && len == 0) w = rec.size() > pos ? rec.size() - pos : 0;
    std::string_view field = take(w);
    std::string padded_field;
    // Padding comes before the rightmost characters are chosen: A5 on the record "abc" into three
    // characters first makes "abc" plus two blanks, then stores "c" plus two blanks.
    if (field.size() < w) {
      padded_field.assign(field);
      padded_field.append(w - field.size(), ' ');
      field = padded_field;
    }
    // Aw with w > len keeps the rightmost len characters.
    if (len > 0 && w > len) field = field.substr(w - len);
    if (std::holds_alternative<std::string*>(target)) detail::assign_text(*std::get<std::string*>(target), field);
    else detail::assign_text(std::get<std::span<char>>(target), field);
    return 0;
  }
};

// Items are stored as they are read, so after a failure the earlier ones keep their new values.
int read_from(const Format& f, RecordSource& src, std::span<const InItem> items) {
  InSink sink;
  sink.items = items;
  sink.src = &src;
  // run_format checks this too, but here it keeps a bad format from consuming a record of the
  // unit.
  if (!f.ok()) return kIoBadFormat;
  if (src.unit > 0) {
    if (const int st = sink.next_record(); st != 0) return st;
  } else {
    sink.rec = src.first;
  }
  return detail::run_format(f, items.size(), sink);
}

}  // namespace

// There are no further records, so a slash or a reversion to the format's start ends with
// kIostatEnd.
int read(const Format& f, std::string_view record, std::span<const InItem> items) {
  RecordSource src;
  src.first = record;
  return read_from(f, src, items);
}
int read(const Format& f, std::string_view record, std::initializer_list<InItem> items) {
  return read(f, record, std::span<const InItem>(items.begin(), items.size()));
}
int read(const Format& f, std::span<const std::string> records, std::span<const InItem> items) {
  if (records.empty()) return kIostatEnd;
  RecordSource src;
  src.first = records.front();
  src.rest = records.subspan(1);
  return read_from(f, src, items);
}
int read(const Format& f, std::span<const std::string> records, std::initializer_list<InItem> items) {
  return read(f, records, std::span<const InItem>(items.begin(), items.size()));
}
int read(int unit, const Format& f, std::span<const InItem> items) {
  RecordSource src;
  src.unit = unit;
  // Needed because read_from takes a unit of zero or less to mean records in memory and would read
  // an empty record instead.
  if (unit <= 0) return kIoBadUnit;
  return read_from(f, src, items);
}
int read(int unit, const Format& f, std::initializer_list<InItem> items) {
  return read(unit, f, std::span<const InItem>(items.begin(), items.size()));
}
int read(std::string_view format_text, std::string_view record, std::initializer_list<InItem> items) {
  return read(Format::cached(format_text), record, items);
}


}  // namespace tavelox::textio
