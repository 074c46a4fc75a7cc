// Pairolin's own text routines: blanks and controls, quoted case folding,
// substrings, words cut at delimiter sets with backslash escapes, matching
// brackets and chemical formulas with nested groups. Texts are fixed-length
// buffers (std::string of the caller's length, blank-padded).
#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "foundations/textio_format.h"
#include "foundations/textio_numparse.h"
#include "scattering/chemtables.h"
#include "tools/pair_distribution/pair_distribution.h"

namespace tools::pair_distribution {

namespace {

namespace tx = tavelox::textio;

// Stores s into text, blank-padded or cut to text's length.
void store(std::string& text, std::string_view s) {
  // The copy is made first, so that s may be a view into text itself. The length of text is the
  // room the caller gives and does not change.
  const std::string copy(s);
  tx::assign_padded(text, copy);
}

// Keeps the characters for which keep() is true, left-adjusted.
template <typename Keep>
void filter_text(std::string& text, Keep keep) {
  const std::string src = tx::adjustl(text);
  std::string out;
  // The character is passed as unsigned, so codes above 127 compare as large values and not as
  // negative ones.
  for (char c : src.substr(0, tx::len_trim(src)))
    if (keep(static_cast<unsigned char>(c))) out += c;
  store(text, tx::trim_left(out));
}

// Trailing blanks are dropped. Only the mark that opened a quotation closes it, so an apostrophe
// inside double quotes is plain text. A quotation left open protects the rest of the line: "Don't
// STOP" in lower case is "don't STOP".
std::string fold_unquoted(std::string_view text, bool upper) {
  std::string out(text.substr(0, tx::len_trim(text)));
  char quote = 0;
  for (char& c : out) {
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (upper && c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    } else if (!upper && c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return out;
}

bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }

// The element table knows the symbol (first letter upper, second lower or none).
bool known_element(const std::string& symbol) {
  if (symbol.empty() || !is_upper(symbol[0])) return false;
  if (symbol.size() > 1 && symbol[1] != ' ' && !is_lower(symbol[1])) return false;
  std::string up = symbol;
  // Padded to two characters to match the table, where the symbols stand in capitals: "Fe" is
  // looked up as "FE" and "O" as "O ".
  up.resize(2, ' ');
  up[1] = static_cast<char>(std::toupper(static_cast<unsigned char>(up[1])));
  namespace ct = tavelox::chemtables;
  // The table is shared and filled at the first need, so callers need not prepare it.
  if (ct::Element_Table.empty()) ct::Fill_Element_Table();
  return std::any_of(ct::Element_Table.begin(), ct::Element_Table.end(),
                     [&](const ct::Element_Entry_Type& e) { return e.Symbol == up; });
}

struct Formula_Entry {
  std::string symbol;  // 2 characters
  // Starts as the number behind the symbol and is then multiplied by the factor of each bracket
  // around it.
  double count = 1.0;
};

// Recursive descent over one formula: element (count)?, or an opening
// bracket, a group, its partner and an optional multiplier.
class Formula_Parser {
 public:
  // Only a view of the text is held, so the text must outlive the parser. The position is not
  // reset, so each parser serves for one formula.
  explicit Formula_Parser(std::string_view text) : s_(text) {}

  bool parse(std::vector<Formula_Entry>& out) {
    if (!group(out, '\0')) return false;
    if (pos_ < s_.size()) return fail("Unbalanced bracket in formula: ");
    return true;
  }
  const std::string& message() const { return message_; }

 private:
  // Returns false so that a failing step can record its reason and leave in one statement. The
  // whole formula is quoted, not the place of the error.
  bool fail(std::string_view what) {
    message_ = std::string(what) + std::string(tx::trim(s_));
    return false;
  }
  void skip_blanks() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_;
  }
  // A count: digits and points; none gives 1.
  bool number(double& value) {
    // Blanks before a count are allowed, so "Fe 2 O 3" is read as "Fe2O3".
    skip_blanks();
    const std::size_t start = pos_;
    while (pos_ < s_.size() && (Is_Digit(s_[pos_]) || s_[pos_] == '.')) ++pos_;
    if (pos_ == start) {
      value = 1.0;
      return true;
    }
    // The run of digits and points is taken whole, so the number parser judges "1.2.3" as one text
    // and does not read 1.2 from it.
    const auto v = tx::parse_double(s_.substr(start, pos_ - start));
    if (!v) return fail("Count that is no number in formula: ");
    value = *v;
    return true;
  }
  static char partner(char open) { return open == '(' ? ')' : open == '[' ? ']' : '}'; }

  // Appends to out until the given closing bracket, and leaves the position on that bracket for
  // the caller to step over. A close of '\0' stands for the outermost level, which ends with the
  // text and accepts no closing bracket.
  bool group(std::vector<Formula_Entry>& out, char close) {
    for (;;) {
      skip_blanks();
      if (pos_ >= s_.size()) {
        if (close != '\0') return fail("Unbalanced bracket in formula: ");
        return true;
      }
      const char c = s_[pos_];
      if (c == ')' || c == ']' || c == '}') {
        if (c != close) return fail("Unbalanced bracket in formula: ");
        return true;
      }
      if (c == '(' || c == '[' || c == '{') {
        ++pos_;
        // Marks where the entries of the bracket begin, so that its multiplier reaches only these.
        // In "Ca(OH)2" first is 1, and the factor 2 changes O and H but not Ca. Inner brackets
        // have already applied theirs, so nested factors multiply.
        const std::size_t first = out.size();
        if (!group(out, partner(c))) return false;
        ++pos_;  // the partner
        double m = 1.0;
        if (!number(m)) return false;
        for (std::size_t k = first; k < out.size(); ++k) out[k].count *= m;
        continue;
      }
      if (!is_upper(c)) return fail("Unknown element symbol in formula: ");
      std::string symbol(1, c);
      ++pos_;
      // A lower-case letter is taken as part of the symbol without a second try: "Co" is one
      // element, "CO" is two, and an unknown pair is an error even if its first letter is an
      // element.
      if (pos_ < s_.size() && is_lower(s_[pos_])) symbol += s_[pos_++];
      symbol.resize(2, ' ');
      if (!known_element(symbol)) return fail("Unknown element symbol in formula: ");
      Formula_Entry e{symbol, 1.0};
      if (!number(e.count)) return false;
      out.push_back(e);
    }
  }

  std::string_view s_;
  std::size_t pos_ = 0;
  std::string message_;
};

}  // namespace

// Tabs count as blanks. Other control characters vanish without ending a run, so blanks on both
// sides of one still become a single blank. The text keeps its length.
void Collapse_Blanks(std::string& text) {
  const std::string src = tx::adjustl(text);
  std::string out;
  bool in_run = false;
  for (char ch : src.substr(0, tx::len_trim(src))) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == ' ' || c == '\t') {
      if (!in_run) out += ' ';
      in_run = true;
    } else if (c < 32) {
      // dropped, the run goes on
    } else {
      out += ch;
      in_run = false;
    }
  }
  store(text, tx::trim_left(out));
}

void Remove_Blanks_And_Controls(std::string& text) {
  filter_text(text, [](unsigned char c) { return c > 32; });
}

void Keep_Letters_Only(std::string& text) {
  filter_text(text, [](unsigned char c) { return Is_Letter(static_cast<char>(c)); });
}

// A backslash is dropped and the character after it kept, even if that is a backslash too. One at
// the very end has nothing to protect and is dropped.
void Remove_Escapes(std::string& text) {
  const std::string src = tx::adjustl(text);
  const std::size_t n = tx::len_trim(src);
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    if (src[i] == '\\' && i + 1 < n) {
      out += src[++i];
    } else if (src[i] != '\\') {
      out += src[i];
    }
  }
  store(text, tx::trim_left(out));
}

std::string Lower_Case_Unquoted(std::string_view text) { return fold_unquoted(text, false); }
std::string Upper_Case_Unquoted(std::string_view text) { return fold_unquoted(text, true); }

// Takes out the first match only. The search uses the pattern with its trailing blanks, but these
// stay in the text: "ab " taken from "xab y" leaves "x y".
void Remove_Substring(std::string& text, std::string_view pattern) {
  const std::size_t remove = tx::len_trim(pattern);
  if (pattern.empty() || remove == 0) return;  // nothing to take out (and no endless repeat)
  const std::size_t p = text.find(pattern);
  if (p == std::string::npos) return;
  const std::string rest = text.substr(0, p) + text.substr(std::min(text.size(), p + remove));
  store(text, rest);
}

void Remove_All_Substrings(std::string& text, std::string_view pattern) {
  // Without this test a blank pattern would be found again and again, because Remove_Substring
  // leaves the text unchanged for it. Matches formed by joining the remains are removed too:
  // "aabb" without "ab" ends up blank.
  if (tx::len_trim(pattern) == 0) return;
  while (text.find(pattern) != std::string::npos) Remove_Substring(text, pattern);
}

// A positive n moves the text to the right, a negative one to the left, and what passes the end is
// lost: "abcdef" becomes "  abcd" for 2 and "cdef  " for -2.
void Shift_Text(std::string& text, int n) {
  const std::size_t len = text.size();
  // Widened before the sign changes, because the smallest int has no positive counterpart in int.
  const std::size_t m = static_cast<std::size_t>(n < 0 ? -static_cast<long long>(n) : n);
  if (n == 0) return;
  if (m >= len) {
    text.assign(len, ' ');
  } else if (n > 0) {
    text = std::string(m, ' ') + text.substr(0, len - m);
  } else {
    text = text.substr(m) + std::string(m, ' ');
  }
}

// position counts from 1. The text keeps its length, so its end is pushed out: "XY" put into
// "abcdef" at 3 gives "abXYcd". Trailing blanks of the insertion are not inserted.
void Insert_Text(std::string& text, std::string_view insertion, int position) {
  if (position < 1 || static_cast<std::size_t>(position) > text.size()) return;  // outside the text
  const std::size_t p = static_cast<std::size_t>(position - 1);
  std::string tail = text.substr(p);
  const std::size_t k = tx::len_trim(insertion);
  Shift_Text(tail, static_cast<int>(std::min(k, tail.size())));
  for (std::size_t i = 0; i < k && i < tail.size(); ++i) tail[i] = insertion[i];
  text.replace(p, tail.size(), tail);
}

bool Is_Letter(char c) noexcept { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool Is_Digit(char c) noexcept { return c >= '0' && c <= '9'; }

// Moves the text before the first delimiter into word and leaves the rest, without that delimiter,
// on the line. word is filled to its own length and cuts a longer token. On a blank line word is
// left untouched, so the caller must test the line first.
void Cut_First_Token(std::string& line, std::string_view delimiters, std::string& word, char* delimiter_met) {
  if (delimiter_met != nullptr) *delimiter_met = ' ';
  std::string work = tx::adjustl(line);
  Collapse_Blanks(work);
  if (tx::is_blank(work)) {
    line = work;
    return;
  }
  const std::size_t n = tx::len_trim(work);
  std::string w;
  std::size_t next = n;  // start of what stays on the line
  bool escaped = false;
  for (std::size_t i = 0; i < n; ++i) {
    const char c = work[i];
    if (escaped) {
      w += c;
      escaped = false;
    } else if (c == '\\') {
      // The backslash stays in the word; it only keeps the next character from acting as a
      // delimiter. Remove_Escapes takes it off afterwards.
      w += c;
      escaped = true;
    } else if (delimiters.find(c) != std::string_view::npos) {
      char met = c;
      next = i + 1;
      // A blank in front of another delimiter belongs to it: with blank and comma as the set, "a ,
      // b" is cut once, reports the comma and leaves "b". Two commas in a row do give an empty
      // word.
      if (c == ' ' && i + 1 < n && delimiters.find(work[i + 1]) != std::string_view::npos) {
        met = work[i + 1];
        next = i + 2;
      }
      if (delimiter_met != nullptr) *delimiter_met = met;
      break;
    } else {
      w += c;
    }
  }
  store(word, w);
  store(line, next >= n ? std::string_view() : tx::trim_left(std::string_view(work).substr(next, n - next)));
}

// count can exceed the number of words given: further words are counted but not stored, so the
// caller must compare the two before using count as an index limit.
void Split_Delimited_Words(std::string_view line, std::string_view delimiters, std::span<std::string> words,
                           int& count) {
  std::string copy(line.substr(0, tx::len_trim(line)));
  Collapse_Blanks(copy);
  // Blanked without a change of length, because the length of each string sets the room for its
  // word.
  for (std::string& w : words) w.assign(w.size(), ' ');
  count = 0;
  while (!tx::is_blank(copy)) {
    ++count;
    copy = tx::adjustl(copy);
    Collapse_Blanks(copy);
    // Longer than the remaining line, so no word is cut here; a cut can happen only when it is
    // stored for the caller.
    std::string word(copy.size() + 1, ' ');
    Cut_First_Token(copy, delimiters, word);
    Remove_Escapes(word);
    if (static_cast<std::size_t>(count) <= words.size()) store(words[static_cast<std::size_t>(count - 1)], word);
  }
}

// Positions count from 1. In "(a(b)c)" position 1 gives 7, 3 gives 5 and 7 gives 1. Without a
// result matching keeps its former value and only a message tells of it, so callers should set it
// beforehand.
void Find_Matching_Delimiter(std::string_view text, int position, int& matching, int console_unit) {
  const int n = static_cast<int>(tx::len_trim(text));
  // A position outside the text is treated as a blank and ends in the message for an invalid
  // delimiter.
  const char c = position >= 1 && position <= static_cast<int>(text.size()) ? text[static_cast<std::size_t>(position - 1)] : ' ';
  char partner = 0;
  int step = 1;
  switch (c) {
    case '(': partner = ')'; break;
    case '[': partner = ']'; break;
    case '{': partner = '}'; break;
    case '<': partner = '>'; break;
    case ')': partner = '('; step = -1; break;
    case ']': partner = '['; step = -1; break;
    case '}': partner = '{'; step = -1; break;
    case '>': partner = '<'; step = -1; break;
    default:
      tx::write_record(console_unit, std::string(1, c) + " is not a valid delimiter");
      return;
  }
  // Starts at 1 for the delimiter itself, and the search begins beside it. Only its own kind is
  // counted; other brackets in between are ignored.
  int depth = 1;
  for (int i = position + step; i >= 1 && i <= n; i += step) {
    const char x = text[static_cast<std::size_t>(i - 1)];
    if (x == c) ++depth;
    if (x == partner) --depth;
    if (depth == 0) {
      matching = i;
      return;
    }
  }
  tx::write_record(console_unit, std::string(1, c) + " has no matching delimiter");
}

// Simple splitter without brackets or a check against the element table: "Fe2O3" gives "Fe" with 2
// and "O " with 3. formula returns what was not read, which is blank unless the arrays were full.
void Parse_Formula_Elements(std::string& formula, std::span<std::string> symbols, std::span<float> counts,
                            int& entries) {
  const std::size_t cap = std::min(symbols.size(), counts.size());
  std::string rest(tx::trim(formula));
  std::vector<std::string> count_texts;
  entries = 0;
  while (!tx::is_blank(rest)) {
    rest = std::string(tx::trim_left(rest));
    const char c1 = rest[0];
    const char c2 = rest.size() > 1 ? rest[1] : ' ';
    if (Is_Digit(c1) || c1 == '.') {
      std::size_t k = 0;
      while (k < rest.size() && (Is_Digit(rest[k]) || rest[k] == '.')) ++k;
      // A number ahead of the first symbol is passed over, so "2H2O" gives H 2 and O 1.
      if (entries > 0) count_texts[static_cast<std::size_t>(entries - 1)] = rest.substr(0, k);
      rest = rest.substr(k);
      continue;
    }
    // Tested after the branch for digits, so the count of the last symbol that fits is still read.
    if (static_cast<std::size_t>(entries) >= cap) break;
    const std::size_t len = is_lower(c2) ? 2 : 1;
    std::string sym = rest.substr(0, len);
    sym.resize(2, ' ');
    symbols[static_cast<std::size_t>(entries)] = sym;
    count_texts.push_back("1");
    ++entries;
    rest = rest.substr(len);
  }
  // There is one text per entry, so k stays within both arrays. A text that is no number, such as
  // "1.2.3", gives a count of 0.
  for (std::size_t k = 0; k < count_texts.size(); ++k)
    counts[k] = tx::parse_float(count_texts[k]).value_or(0.0f);
  store(formula, rest);
}

// Failure is reported only through PDF_Text_Error and its text, which the caller must test. The
// output arrays and both counters then keep their old contents, because nothing is written before
// the checks have passed.
void Parse_Chemical_Formula(std::string_view formula, std::span<std::string> symbols, std::span<float> counts,
                            int* entries, int* distinct) {
  Clear_Error_PDF_Text();
  std::vector<Formula_Entry> parsed;
  Formula_Parser parser(tx::trim_right(formula));
  if (!parser.parse(parsed)) {
    tavelox::set_error(PDF_Text_Error, PDF_Text_Error_Text, parser.message());
    return;
  }
  const std::size_t cap = std::min(symbols.size(), counts.size());
  if (parsed.size() > cap) {
    tavelox::set_error(PDF_Text_Error, PDF_Text_Error_Text, " Formula is too long! Limited to ",
                       tx::fmt_i(static_cast<long long>(cap), 3), " elements");
    return;
  }
  // Repeated elements keep separate entries and are merged only for distinct: "CH3OH" gives the
  // four entries C 1, H 3, O 1, H 1 and three distinct elements.
  std::vector<std::string> seen;
  for (std::size_t k = 0; k < parsed.size(); ++k) {
    symbols[k] = parsed[k].symbol;
    counts[k] = static_cast<float>(parsed[k].count);
    if (std::find(seen.begin(), seen.end(), parsed[k].symbol) == seen.end()) seen.push_back(parsed[k].symbol);
  }
  if (entries != nullptr) *entries = static_cast<int>(parsed.size());
  if (distinct != nullptr) *distinct = static_cast<int>(seen.size());
}

}  // namespace tools::pair_distribution
