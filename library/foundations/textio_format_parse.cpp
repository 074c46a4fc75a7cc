// Parsing of format texts given at run time into a Format: one compact item
// per descriptor, literals in a pool, group links and the reversion point;
// a malformed text gives an error naming its column (see textio_format.h).
#include <functional>
#include <string>
#include <unordered_map>

#include "foundations/core_ascii.h"
#include "foundations/textio_format.h"
#include "foundations/textio_format_detail.h"

namespace tavelox::textio {

using detail::kMaxWidth;

// Turns a format text into a flat vector of items by recursive descent: list walks the separators,
// item reads one descriptor, and an opening parenthesis sends item back into list one level
// deeper. All of them share the position pos and the Format f, to which items and literal text are
// only appended, so the index of an item holds for good. Format::parse strips the outer
// parentheses, runs list at depth 0 and then derives the reversion flag, while Format::cached
// keeps parsed results for each thread. The first failure leaves its message in f.error_, which
// parse takes as the sign of a bad text.
struct FormatParser {
  std::string_view text;
  std::size_t pos = 0;
  Format f;

  void skip() {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  }
  char peek() {
    skip();
    return pos < text.size() ? lower_ascii(text[pos]) : '\0';
  }
  // Keeps only the first message, so an outer level that fails later can't hide the real cause. It
  // returns false so that callers can write return fail(...).
  bool fail(std::string_view what) {
    if (f.error_.empty()) {
      f.error_ = "Format: ";
      f.error_ += what;
      f.error_ += " at column " + std::to_string(pos + 1);
    }
    return false;
  }
  // An unsigned number, -1 when none.
  int number() {
    skip();
    if (pos >= text.size() || text[pos] < '0' || text[pos] > '9') return -1;
    int v = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      // Tested before the multiplication, so v stays below ten times kMaxWidth plus ten however
      // many digits follow.
      if (v > kMaxWidth) return kMaxWidth + 1;
      v = v * 10 + (text[pos++] - '0');
      // Blanks between digits don't end a number: "f1 2.3" has the width 12.
      skip();
    }
    return v;
  }
  bool add(Format::Item it) {
    f.items_.push_back(it);
    return true;
  }

  // Reads what follows the descriptor letter, with pos just past it. A missing repeat count
  // arrives as -1 and becomes 1, and a missing width stays -1, which keeps a bare "a" apart from
  // "a0".
  bool data(Format::Op op, int repeat) {
    Format::Item it;
    it.op = op;
    it.repeat = repeat < 0 ? 1 : repeat;
    it.w = number();
    if (it.w > kMaxWidth) return fail("field width too large");
    const bool real = op == Format::Op::F || op == Format::Op::E || op == Format::Op::D ||
                      op == Format::Op::ES || op == Format::Op::EN;
    if (peek() == '.') {
      if (op == Format::Op::A || op == Format::Op::L || it.w < 0) return fail("unexpected '.'");
      ++pos;
      const int second = number();
      if (second < 0 || second > kMaxWidth) return fail("expected a number after '.'");
      if (op == Format::Op::I) it.m = second;
      else it.d = second;
      // Only E, ES, EN and G get here with an exponent width, as in "e12.4e3" with e 3. After I, F
      // or D the letter is left unread, and list then asks for a comma.
      if (peek() == 'e' && op != Format::Op::I && op != Format::Op::F && op != Format::Op::D) {
        ++pos;
        it.e = number();
        if (it.e <= 0 || it.e > 9) return fail("bad exponent width");
      }
    }
    // A bare "f" is refused here, while "f0.3" passes with w 0 and d 3.
    if (real && (it.w < 0 || it.d < 0)) {
      if (!(op == Format::Op::F || op == Format::Op::E || op == Format::Op::ES || op == Format::Op::EN) ||
          it.w != 0 || it.d < 0)
        return fail("expected w.d");
    }
    // G may stand alone or have width 0, but a positive width needs its d.
    if (op == Format::Op::G && it.w > 0 && it.d < 0) return fail("expected w.d");
    if (op == Format::Op::L && it.w == 0) return fail("L needs a width");
    f.has_data_ = true;
    return add(it);
  }

  // Starts on the opening quote and reads raw characters without skip, so blanks in the text are
  // kept. A doubled quote stands for one: 'it''s' gives it's.
  bool literal(char quote) {
    ++pos;
    std::string lit;
    while (true) {
      if (pos >= text.size()) return fail("unterminated text");
      if (text[pos] == quote) {
        if (pos + 1 < text.size() && text[pos + 1] == quote) {
          lit.push_back(quote);
          pos += 2;
          continue;
        }
        ++pos;
        break;
      }
      lit.push_back(text[pos++]);
    }
    Format::Item it;
    it.op = Format::Op::Literal;
    // The item stores an offset and a length rather than a view, because pool_ may move its
    // characters as later literals are appended.
    it.m = static_cast<std::int32_t>(f.pool_.size());
    it.w = static_cast<std::int32_t>(lit.size());
    f.pool_ += lit;
    return add(it);
  }

  // A list of items up to ')' (inside a group) or the end.
  bool list(int depth) {
    // Each open group costs one more call of list and item, so this bounds the recursion: 32
    // nested groups pass, the next one fails.
    if (depth > 32) return fail("groups nested too deep");
    bool need_item = true;
    while (true) {
      char c = peek();
      if (c == '\0') return depth == 0 ? true : fail("missing ')'");
      if (c == ')') {
        if (depth == 0) return fail("unbalanced ')'");
        // The ')' stays unread here; the group case in item steps over it.
        return true;
      }
      if (c == ',') {
        if (need_item) return fail("empty item");
        ++pos;
        need_item = true;
        continue;
      }
      // A comma may be left out before a slash, colon or quote and after a scale factor, slash,
      // colon or literal, so "1pe12.4" passes and "i3 i3" doesn't. back() is valid because
      // need_item is false only once an item has been added.
      if (!need_item && c != '/' && c != ':' && c != '\'' && c != '"' && f.items_.back().op != Format::Op::Scale &&
          f.items_.back().op != Format::Op::Slash && f.items_.back().op != Format::Op::Colon &&
          f.items_.back().op != Format::Op::Literal)
        return fail("expected ','");
      if (!item(depth)) return false;
      need_item = false;
    }
  }

  bool item(int depth) {
    using Op = Format::Op;
    char c = peek();
    bool negative = false, has_sign = false;
    if (c == '-' || c == '+') {
      negative = c == '-';
      has_sign = true;
      ++pos;
    }
    // The number is read before the descriptor is known. It serves as a repeat count, a scale
    // factor, the distance of X or the length of H text, and -1 means none was given.
    const int n = number();
    if (n > kMaxWidth) return fail("number too large");
    c = peek();
    if (has_sign && (n < 0 || c != 'p')) return fail("a sign belongs to a scale factor");
    // Zero has a meaning only for P, where 0p sets the scale to 0, and for X, where it moves
    // nothing.
    if (n == 0 && c != 'p' && c != 'x') return fail("zero repeat count");
    switch (c) {
      case '(': {
        ++pos;
        const std::size_t open = f.items_.size();
        Format::Item it;
        it.op = Op::GroupOpen;
        it.repeat = n < 0 ? 1 : n;
        add(it);
        // Each group at the top level overwrites this, so the last one stays: in "i3,(a),2(f5.1)"
        // reversion goes to the item that opens 2(f5.1), with its repeat count.
        if (depth == 0) f.reversion_ = open;
        if (!list(depth + 1)) return false;
        ++pos;  // ')'
        Format::Item close;
        close.op = Op::GroupClose;
        close.m = static_cast<std::int32_t>(open);
        add(close);
        // The two ends link to each other: the close holds the index of its open, the open the
        // index just past its close. For "2(i3),a" the open is item 0, the close is item 2 with m
        // 0, and the open gets m 3. Indexing again is needed, since the items added meanwhile may
        // have moved the vector.
        f.items_[open].m = static_cast<std::int32_t>(f.items_.size());
        return true;
      }
      case '\'':
      case '"':
        if (n >= 0) return fail("repeat count before text");
        return literal(text[pos]);
      case '/': {
        ++pos;
        Format::Item it;
        it.op = Op::Slash;
        it.repeat = n < 0 ? 1 : n;
        return add(it);
      }
      case ':':
        ++pos;
        return add(Format::Item{Op::Colon});
      case 'p': {
        if (n < 0) return fail("scale factor needs a number");
        ++pos;
        Format::Item it;
        it.op = Op::Scale;
        it.w = negative ? -n : n;
        return add(it);
      }
      case 'x': {
        ++pos;
        Format::Item it;
        it.op = Op::X;
        it.w = n < 0 ? 1 : n;
        return add(it);
      }
      case 'h': {
        if (n <= 0) return fail("H needs a count");
        ++pos;
        // The count takes characters directly after the letter, blanks and quotes included:
        // "3habc" puts abc in the pool. The check must come first, because substr would quietly
        // return a shorter text than w says.
        if (pos + static_cast<std::size_t>(n) > text.size()) return fail("H text runs past the end");
        Format::Item it;
        it.op = Op::Literal;
        it.m = static_cast<std::int32_t>(f.pool_.size());
        it.w = n;
        f.pool_.append(text.substr(pos, static_cast<std::size_t>(n)));
        pos += static_cast<std::size_t>(n);
        return add(it);
      }
      default:
        break;
    }
    // Descriptors from here on may have a second letter, so c2 looks ahead. It is stepped over
    // only where a two-letter form matches; otherwise it belongs to what follows.
    ++pos;
    const char c2 = peek();
    auto positioning = [&](Op op) {
      if (n >= 0) return fail("repeat count before T");
      Format::Item it;
      it.op = op;
      it.w = number();
      if (it.w < 0 || (op == Op::T && it.w == 0)) return fail("T needs a position");
      return add(it);
    };
    auto control = [&](Op op) {
      if (n >= 0) return fail("repeat count before a control descriptor");
      return add(Format::Item{op});
    };
    switch (c) {
      case 'i': return data(Op::I, n);
      case 'f': return data(Op::F, n);
      case 'd': return data(Op::D, n);
      case 'a': return data(Op::A, n);
      case 'l': return data(Op::L, n);
      case 'g': return data(Op::G, n);
      case 'e':
        if (c2 == 's') return ++pos, data(Op::ES, n);
        if (c2 == 'n') return ++pos, data(Op::EN, n);
        return data(Op::E, n);
      case 't':
        if (c2 == 'l') return ++pos, positioning(Op::TL);
        if (c2 == 'r') return ++pos, positioning(Op::TR);
        return positioning(Op::T);
      case 's':
        if (c2 == 'p') return ++pos, control(Op::SignPlus);
        // S and SS mean the same, so the second letter is merely consumed.
        if (c2 == 's') ++pos;
        return control(Op::SignDefault);
      case 'b':
        if (c2 == 'n') return ++pos, control(Op::BlankNull);
        if (c2 == 'z') return ++pos, control(Op::BlankZero);
        return fail("unknown edit descriptor");
      default:
        --pos;
        return fail("unknown edit descriptor");
    }
  }
};

namespace {

// Texts looked up without a copy of their own.
struct Text_Hash {
  using is_transparent = void;
  // Stored strings and looked-up views both hash as a string_view, so equal texts land in the same
  // bucket, as the transparent lookup requires.
  std::size_t operator()(std::string_view t) const noexcept { return std::hash<std::string_view>{}(t); }
};

}  // namespace

// The reference points into a table of the calling thread. It holds until a later call on that
// thread finds the table full and clears it, so callers shouldn't keep it across calls. Malformed
// texts are stored too, with their error.
const Format& Format::cached(std::string_view text) {
  thread_local std::unordered_map<std::string, Format, Text_Hash, std::equal_to<>> formats;
  if (const auto it = formats.find(text); it != formats.end()) return it->second;
  if (formats.size() >= kCachedFormats) formats.clear();
  return formats.emplace(std::string(text), parse(text)).first->second;
}

Format Format::parse(std::string_view text) {
  FormatParser p;
  // Strip one pair of outer parentheses: "(i3,f8.3)" and "i3,f8.3" are the same.
  std::string_view t = text;
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  bool outer = false;
  if (t.size() >= 2 && t.front() == '(' && t.back() == ')') {
    // Only when the first '(' closes at the very end.
    int depth = 0;
    char quote = 0;
    outer = true;
    for (std::size_t i = 0; i < t.size(); ++i) {
      const char c = t[i];
      if (quote != 0) {
        // A doubled quote closes and reopens at once, so parentheses inside quoted text aren't
        // counted.
        if (c == quote) quote = 0;
        continue;
      }
      if (c == '\'' || c == '"') quote = c;
      else if (c == '(') ++depth;
      else if (c == ')' && --depth == 0 && i + 1 != t.size()) outer = false;
      if (!outer) break;
    }
  }
  // In "(i3),(a)" the first parenthesis closes early, so nothing is stripped and both groups
  // remain. Error columns count from the start of this stripped text.
  p.text = outer ? t.substr(1, t.size() - 2) : t;
  p.list(0);
  if (!p.f.error_.empty()) {
    // A fresh Format carries the message alone, so no half-built items reach the caller.
    Format bad;
    bad.error_ = p.f.error_;
    return bad;
  }
  for (std::size_t i = p.f.reversion_; i < p.f.items_.size(); ++i) {
    const Op op = p.f.items_[i].op;
    // This relies on the order of the Op enumeration: whatever is declared up to L counts as a
    // data descriptor, so a new Op must be placed with that in mind.
    if (op <= Op::L) p.f.reversion_has_data_ = true;
  }
  // p.f is a member and not a local variable, so a plain return would copy it.
  return std::move(p.f);
}

}  // namespace tavelox::textio
