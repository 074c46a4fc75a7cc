// List-directed input (a tokenizer over one or more records with null values,
// repeat counts and the slash) and output in gfortran's column layout.
// Status values as in format.h; records come from a text, a span or a unit.
#include "foundations/textio_list_directed.h"

#include <limits>
#include <variant>

#include "foundations/core_ascii.h"

namespace tavelox::textio {
namespace {

// Feeds list-directed reads record by record and, apart from that, builds list-directed output as
// a single string. The read_list overloads each fill a Records and hand it to read_from, which
// asks a Scanner for one token per item and lets assign convert it to the type of the target. The
// Scanner only views the current record and fetches the next through Records when it runs out, so
// Records must outlive it. Reading stops at the first nonzero status, and items assigned before
// that keep their new values.
struct Records {
  std::string_view first;
  std::span<const std::string> rest;
  int unit = 0;  // > 0: further records are read from the unit
  std::size_t next = 0;
  std::string storage;

  int next_record(std::string_view& rec) {
    if (unit > 0) {
      // Each read reuses storage, so a view of the previous record is dead after this call; rec is
      // pointed at the new one straight away.
      const int st = read_record(unit, storage);
      rec = storage;
      return st;
    }
    // Only the records after the first come from here. For a single text rest is empty, so running
    // out of values gives kIostatEnd at once.
    if (next >= rest.size()) return kIostatEnd;
    rec = rest[next++];
    return 0;
  }
};

enum class TokenKind { Value, Null, Slash };

class Scanner {
 public:
  explicit Scanner(Records& src) : src_(src), rec_(src.first) {}

  // The next value (text in value_, quoted or not), a null value or '/'.
  // Returns 0 or an iostat.
  int next(TokenKind& kind) {
    // Serves the rest of a repeat without touching the record: after "3*7" the first call leaves
    // repeat_left_ at 2, and the next two return the same value_ and quoted_.
    if (repeat_left_ > 0) {
      --repeat_left_;
      kind = repeat_null_ ? TokenKind::Null : TokenKind::Value;
      return 0;
    }
    while (true) {
      while (pos_ < rec_.size() && is_blank(rec_[pos_])) ++pos_;
      if (pos_ < rec_.size()) break;
      // Empty and blank records are passed over, so the values for one read may be spread over
      // many records.
      if (const int st = src_.next_record(rec_); st != 0) return st;
      pos_ = 0;
    }
    const char c = rec_[pos_];
    // The comma that ends a value was already taken by skip_separator, so one met here stands for
    // a missing value: "1,,3" gives 1, a null and 3.
    if (c == ',') {
      ++pos_;
      kind = TokenKind::Null;
      return 0;
    }
    if (c == '/') {
      // The slash isn't consumed, so any further call would report it again.
      kind = TokenKind::Slash;
      return 0;
    }
    // "r*c" or "r*": a repeat count is digits followed by '*'.
    std::size_t p = pos_;
    while (p < rec_.size() && rec_[p] >= '0' && rec_[p] <= '9') ++p;
    long long repeat = 1;
    // Digits without the star leave pos_ where it was, and the whole token is then read as a
    // value.
    if (p > pos_ && p < rec_.size() && rec_[p] == '*') {
      long long r = 0;
      // Capping at every step keeps the product within range however long the digits run; larger
      // counts become 1 << 30.
      for (std::size_t i = pos_; i < p; ++i) r = std::min<long long>(r * 10 + (rec_[i] - '0'), 1 << 30);
      if (r == 0) return kIoBadData;
      repeat = r;
      pos_ = p + 1;
      // Nothing after the star means a run of nulls: "3*,5" skips three items and then gives 5.
      if (pos_ >= rec_.size() || is_blank(rec_[pos_]) || rec_[pos_] == ',' || rec_[pos_] == '/') {
        repeat_null_ = true;
        repeat_left_ = repeat - 1;
        skip_separator();
        kind = TokenKind::Null;
        return 0;
      }
    }
    // A failure returns before the repeat fields are set, so no stale value is repeated.
    if (const int st = read_value(); st != 0) return st;
    repeat_null_ = false;
    repeat_left_ = repeat - 1;
    skip_separator();
    kind = TokenKind::Value;
    return 0;
  }

  std::string_view value() const { return value_; }
  bool quoted() const { return quoted_; }

 private:
  static bool is_blank(char c) { return c == ' ' || c == '\t'; }

  // Blanks and at most one comma after a value; a '/' stays for the next call.
  void skip_separator() {
    while (pos_ < rec_.size() && is_blank(rec_[pos_])) ++pos_;
    // Taking just one comma is what lets a second one count as a null value.
    if (pos_ < rec_.size() && rec_[pos_] == ',') ++pos_;
  }

  // Reads the token at pos_, which the caller has checked to be neither a blank nor a separator,
  // so an unquoted value has at least one character. Quotes matter only as the first character;
  // later ones in an unquoted value are ordinary text.
  int read_value() {
    value_.clear();
    quoted_ = false;
    const char q = rec_[pos_];
    if (q == '\'' || q == '"') {
      quoted_ = true;
      ++pos_;
      while (true) {
        if (pos_ >= rec_.size()) {
          // A quoted text goes on in the next record.
          if (const int st = src_.next_record(rec_); st != 0) return st == kIostatEnd ? kIoBadData : st;
          // The pieces are joined with nothing between them. Running out of records inside the
          // quotes is bad data, not a normal end.
          pos_ = 0;
          continue;
        }
        const char c = rec_[pos_++];
        if (c == q) {
          if (pos_ < rec_.size() && rec_[pos_] == q) {
            value_.push_back(q);
            ++pos_;
            continue;
          }
          break;
        }
        value_.push_back(c);
      }
      // A closing quote must be followed by a blank, a separator or the end of the record, so
      // 'ab'c is refused.
      if (pos_ < rec_.size() && !is_blank(rec_[pos_]) && rec_[pos_] != ',' && rec_[pos_] != '/') return kIoBadData;
      return 0;
    }
    while (pos_ < rec_.size() && !is_blank(rec_[pos_]) && rec_[pos_] != ',' && rec_[pos_] != '/')
      value_.push_back(rec_[pos_++]);
    return 0;
  }

  Records& src_;
  // Views the caller's text or src_.storage, and next_record replaces it in place.
  std::string_view rec_;
  std::size_t pos_ = 0;
  std::string value_;
  bool quoted_ = false;
  long long repeat_left_ = 0;
  bool repeat_null_ = false;
};

// Converts one value to the type the target points to. Numbers and logicals are stored only after
// the conversion succeeds, so a failed one leaves the old value.
int assign(const InItem& target, std::string_view v, bool quoted) {
  if (std::holds_alternative<std::string*>(target)) {
    detail::assign_text(*std::get<std::string*>(target), v);
    return 0;
  }
  if (std::holds_alternative<std::span<char>>(target)) {
    detail::assign_text(std::get<std::span<char>>(target), v);
    return 0;
  }
  // Text targets, handled above, take values with or without quotes; a number or logical in quotes
  // is bad data.
  if (quoted) return kIoBadData;
  if (std::holds_alternative<bool*>(target)) {
    std::size_t i = 0;
    // Only the first letter after an optional point decides, so "T", ".true." and "tr" all give
    // true, while a lone "." is refused.
    if (i < v.size() && v[i] == '.') ++i;
    if (i >= v.size()) return kIoBadData;
    const char c = lower_ascii(v[i]);
    if (c != 't' && c != 'f') return kIoBadData;
    *std::get<bool*>(target) = c == 't';
    return 0;
  }
  if (std::holds_alternative<int*>(target) || std::holds_alternative<long long*>(target)) {
    const bool small = std::holds_alternative<int*>(target);
    long long x = 0;
    // The limits are those of the target, and the cast to int below relies on read_integer
    // refusing values outside them.
    const int st = detail::read_integer(v, small ? std::numeric_limits<int>::min() : std::numeric_limits<long long>::min(),
                                        small ? std::numeric_limits<int>::max() : std::numeric_limits<long long>::max(), x);
    if (st != 0) return st;
    if (small) *std::get<int*>(target) = static_cast<int>(x);
    else *std::get<long long*>(target) = x;
    return 0;
  }
  // F editing reads a lone sign or point as zero, but a list value needs a
  // digit: "1.5 - 3" is bad data, as gfortran reads it, not a silent 0.
  if (v.find_first_of("0123456789") == std::string_view::npos) return kIoBadData;
  if (std::holds_alternative<double*>(target)) {
    double x = 0;
    if (const int st = detail::read_real(v, 0, 0, x); st != 0) return st;
    *std::get<double*>(target) = x;
    return 0;
  }
  // Only a float target is left here. x has that type, so this function does no narrowing from
  // double.
  float x = 0;
  if (const int st = detail::read_real(v, 0, 0, x); st != 0) return st;
  *std::get<float*>(target) = x;
  return 0;
}

// A null leaves its item as it was, and a slash ends the read with status 0 and leaves the
// remaining items alone. With four items, "1,,3/" sets the first and third only. Values beyond the
// last item are ignored.
int read_from(Records& src, std::span<const InItem> items) {
  Scanner sc(src);
  for (const InItem& item : items) {
    TokenKind kind = TokenKind::Null;
    if (const int st = sc.next(kind); st != 0) return st;
    if (kind == TokenKind::Slash) return 0;
    if (kind == TokenKind::Null) continue;
    if (const int st = assign(item, sc.value(), sc.quoted()); st != 0) return st;
  }
  return 0;
}

}  // namespace

int read_list(std::string_view record, std::span<const InItem> items) {
  Records src;
  src.first = record;
  return read_from(src, items);
}
// The span views the array behind the initializer list, which lives until the call returns.
int read_list(std::string_view record, std::initializer_list<InItem> items) {
  return read_list(record, std::span<const InItem>(items.begin(), items.size()));
}
int read_list(std::span<const std::string> records, std::span<const InItem> items) {
  // Must come before front(), which is undefined on an empty span. Without items there is nothing
  // to miss, so the status is 0.
  if (records.empty()) return items.size() == 0 ? 0 : kIostatEnd;
  Records src;
  src.first = records.front();
  src.rest = records.subspan(1);
  return read_from(src, items);
}
int read_list(std::span<const std::string> records, std::initializer_list<InItem> items) {
  return read_list(records, std::span<const InItem>(items.begin(), items.size()));
}
int read_list(int unit, std::span<const InItem> items) {
  Records src;
  src.unit = unit;
  // Refused here because next_record would take such a unit for a span source and report the end
  // of the records instead.
  if (unit <= 0) return kIoBadUnit;
  std::string_view first;
  // One record is read even when items is empty, so an empty read moves the unit on by a record.
  if (const int st = src.next_record(first); st != 0) return st;
  // first views src.storage, so src must stay in place until read_from returns.
  src.first = first;
  return read_from(src, items);
}
int read_list(int unit, std::initializer_list<InItem> items) {
  return read_list(unit, std::span<const InItem>(items.begin(), items.size()));
}

std::string write_list(std::span<const OutItem> items) {
  std::string out;
  bool prev_text = false;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const OutItem::Value& v = items[i].value;
    const bool text = std::holds_alternative<std::string_view>(v);
    // A blank starts the record and separates items, except between two texts.
    if (i == 0 || !(text && prev_text)) out.push_back(' ');
    prev_text = text;
    // With the blank before it, an int takes a field of 12 characters and a long long one of 21.
    // Adjacent texts run together: "a", "b" give a blank and then ab.
    if (std::holds_alternative<int>(v)) put_i(out, std::get<int>(v), 11);
    else if (std::holds_alternative<long long>(v)) put_i(out, std::get<long long>(v), 20);
    else if (std::holds_alternative<double>(v)) detail::put_list_real(out, std::get<double>(v), false);
    else if (std::holds_alternative<float>(v)) detail::put_list_real(out, std::get<float>(v), true);
    else if (std::holds_alternative<bool>(v)) out.push_back(std::get<bool>(v) ? 'T' : 'F');
    else out.append(std::get<std::string_view>(v));
  }
  // An empty list still gives a record of one blank, the same leading blank other records have.
  if (items.empty()) out.push_back(' ');
  return out;
}
std::string write_list(std::initializer_list<OutItem> items) {
  return write_list(std::span<const OutItem>(items.begin(), items.size()));
}
// The whole list goes out as one record however long it gets; nothing here folds it into lines.
int write_list(int unit, std::span<const OutItem> items) { return write_record(unit, write_list(items)); }
int write_list(int unit, std::initializer_list<OutItem> items) {
  return write_list(unit, std::span<const OutItem>(items.begin(), items.size()));
}

}  // namespace tavelox::textio
