// Reader of the text layout of the magnetic space-group database, the path
// of the installed file and the lookups.
#include "magnetic_groups.h"

#include <charconv>
#include <fstream>
#include <istream>
#include <ostream>

#include "platform/os/os.h"

namespace tools::magnetic_groups {
namespace {

// Reads the text layout through an Item_Reader, which hands out values one at a time while the
// functions above it decide where an item starts and what a value may be. A refused value throws
// Read_Error, which read_magnetic_text catches and returns as a message. Read_Magnetic_Database
// finds the file through the environment and passes the open stream on. The lookups run
// first_match over the groups already read and compare without trailing blanks, which is also what
// this trimming serves.
std::string_view trim_right(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Carries the finished message from Item_Reader::fail to the catch in read_magnetic_text.
struct Read_Error {
  std::string message;
};

// List-directed items: each item begins on a new line, its values are
// separated by blanks or commas and may run over several lines; the rest of
// the line after its last value is skipped. A text may be quoted with " or '
// (a doubled delimiter inside stands for one); an unquoted slash ends the
// item, leaving the values not read at their previous contents.
class Item_Reader {
 public:
  Item_Reader(std::istream& in, std::string_view name) : in_(in), name_(name) {}

  void set_context(std::string context) { context_ = std::move(context); }

  // Starts a new item on the next line; false at the end of the file.
  bool begin_item() {
    // A slash ends one item only, so the mark is cleared before the next line is taken.
    ended_ = false;
    if (!std::getline(in_, line_)) return false;
    ++line_number_;
    pos_ = 0;
    return true;
  }

  // The line number is that of the line read last, counted from 1, because each successful getline
  // in this class adds one.
  [[noreturn]] void fail(std::string_view what) const {
    std::string m = std::string(name_) + ", line " + std::to_string(line_number_) + ": ";
    if (!context_.empty()) m += context_ + ": ";
    m += what;
    throw Read_Error{std::move(m)};
  }

  // The next value as text; nothing when a slash ended the item.
  std::optional<std::string> next_value() {
    if (ended_) return std::nullopt;
    for (;;) {
      while (pos_ < line_.size() && (line_[pos_] == ' ' || line_[pos_] == ',' || line_[pos_] == '\t' ||
                                     line_[pos_] == '\r'))
        ++pos_;
      // A line with nothing left but separators is passed over, so an item may continue on the
      // next line, and blank lines inside it do not matter.
      if (pos_ < line_.size()) break;
      if (!std::getline(in_, line_)) fail("unexpected end of file");
      ++line_number_;
      pos_ = 0;
    }
    const char c = line_[pos_];
    // The slash is not consumed; `ended_` makes the later calls of the same item return nothing at
    // once.
    if (c == '/') {
      ended_ = true;
      return std::nullopt;
    }
    std::string value;
    if (c == '"' || c == '\'') {
      ++pos_;
      for (;;) {
        // A quoted text must close on its own line; unlike the values of an item it does not run
        // over.
        if (pos_ >= line_.size()) fail("unterminated quoted text");
        if (line_[pos_] == c) {
          // Within single quotes, 'P4''/m' gives P4'/m: the first of the two delimiters is
          // followed by another, so one is kept and both are passed.
          if (pos_ + 1 < line_.size() && line_[pos_ + 1] == c) {
            value += c;
            pos_ += 2;
            continue;
          }
          ++pos_;
          break;
        }
        value += line_[pos_++];
      }
      return value;
    }
    // An unquoted word stops before a slash, and the next call then ends the item. P6_3/mmc
    // without quotes would give P6_3 and leave the values after it unread, so symbols with a slash
    // need quotes.
    while (pos_ < line_.size() && line_[pos_] != ' ' && line_[pos_] != ',' && line_[pos_] != '\t' &&
           line_[pos_] != '\r' && line_[pos_] != '/')
      value += line_[pos_++];
    return value;
  }

  void read_int(int& target) {
    auto v = next_value();
    // Returning without a change is what keeps the previous contents after a slash; callers
    // therefore set a sensible default first.
    if (!v) return;
    const char* first = v->data();
    const char* last = first + v->size();
    // from_chars does not take a leading plus sign, so it is stepped over here.
    if (first != last && *first == '+') ++first;
    int value = 0;
    auto [ptr, ec] = std::from_chars(first, last, value);
    // The whole word must be used: "12a" stops before its end and is refused, as are an empty
    // quoted text and a number too large for int.
    if (ec != std::errc() || ptr != last || first == last) fail("\"" + *v + "\" is not an integer");
    target = value;
  }

  void read_text(std::string& target, std::size_t width) {
    auto v = next_value();
    if (!v) return;
    // Cuts to the width before trimming, so blanks that end up last after the cut are removed too.
    target = std::string(trim_right(std::string_view(*v).substr(0, std::min(width, v->size()))));
  }

  // For items that must exist; begin_item itself is used where the end of the file may be
  // legitimate.
  void need_item(std::string_view what) {
    if (!begin_item()) fail("unexpected end of file before " + std::string(what));
  }

 private:
  std::istream& in_;
  std::string_view name_;
  std::string line_;
  std::size_t pos_ = 0;
  long line_number_ = 0;
  bool ended_ = false;
  std::string context_;
};

void read_point_ops(Item_Reader& r, Point_Operator* ops, int n, const char* error) {
  for (int i = 1; i <= n; ++i) {
    r.need_item("the point operators");
    // Starts at 0, so a line whose number is left out by a slash fails the comparison instead of
    // passing with an old value.
    int number = 0;
    r.read_int(number);
    if (number != i) r.fail(error);
    Point_Operator& op = ops[i - 1];
    r.read_text(op.label, 8);
    r.read_text(op.xyz, 10);
    for (int& m : op.matrix) r.read_int(m);
  }
}

// Takes a line of its own for the count. A slash in place of the number leaves 0, and the range is
// checked before a list is sized by it.
int read_count(Item_Reader& r, std::string_view what, int maximum) {
  r.need_item(what);
  int n = 0;
  r.read_int(n);
  if (n < 0 || n > maximum)
    r.fail(std::string(what) + " " + std::to_string(n) + " outside 0.." + std::to_string(maximum));
  return n;
}

void check_denominator(Item_Reader& r, int d, std::string_view what) {
  if (d == 0) r.fail(std::string(what) + ": zero denominator");
}

// `site_count_expected` is -1 for the BNS description, which sets the count, and that count for
// the OG description, which must agree with it.
void read_description(Item_Reader& r, Group_Description& d, int point_limit, bool og, int site_count_expected) {
  const std::string pre = og ? "OG " : "";
  const int nops = read_count(r, pre + "operator count", kMaxOperators);
  // New default entries, not those of an earlier read, so a slash part-way through the list leaves
  // the remaining operators as point operator 1 with no translation, denominator 1 and time
  // inversion 1.
  d.operators.assign(static_cast<std::size_t>(nops), {});
  // All operators form one item that may run over many lines. The line is taken even when the
  // count is 0, and the same holds for the lattice translations below.
  r.need_item(pre + "operators");
  for (auto& op : d.operators) {
    r.read_int(op.point);
    for (int& t : op.translation) r.read_int(t);
    r.read_int(op.denominator);
    r.read_int(op.time_inversion);
    if (op.point < 1 || op.point > point_limit)
      r.fail(pre + "operator: point operator " + std::to_string(op.point) + " outside 1.." +
             std::to_string(point_limit));
    if (op.time_inversion != 1 && op.time_inversion != -1) r.fail(pre + "operator: time inversion not +1 or -1");
    check_denominator(r, op.denominator, pre + "operator");
  }
  const int nlat = read_count(r, pre + "lattice count", kMaxLattice);
  d.lattice.assign(static_cast<std::size_t>(nlat), {});
  r.need_item(pre + "lattice translations");
  for (auto& v : d.lattice) {
    for (int& t : v.numerators) r.read_int(t);
    r.read_int(v.denominator);
    check_denominator(r, v.denominator, pre + "lattice translation");
  }
  const int nsites = read_count(r, pre + "Wyckoff site count", kMaxWyckoffSites);
  if (site_count_expected >= 0 && nsites != site_count_expected)
    r.fail(pre + "Wyckoff site count differs from the BNS count");
  d.sites.assign(static_cast<std::size_t>(nsites), {});
  for (std::size_t k = 0; k < d.sites.size(); ++k) {
    Wyckoff_Site& s = d.sites[k];
    const std::string site = pre + "Wyckoff site " + std::to_string(k + 1);
    // The site line holds the position count, the multiplicity and the letter; each position then
    // begins a line of its own, so a site with 0 positions takes no further line.
    r.need_item(site);
    int npos = 0;
    r.read_int(npos);
    r.read_int(s.multiplicity);
    std::string letter;
    r.read_text(letter, 1);
    s.letter = letter.empty() ? ' ' : letter[0];
    if (npos < 0 || npos > kMaxPositions)
      r.fail(site + ": position count " + std::to_string(npos) + " outside 0.." + std::to_string(kMaxPositions));
    s.positions.assign(static_cast<std::size_t>(npos), {});
    for (auto& p : s.positions) {
      r.need_item(site + " positions");
      for (int& t : p.translation) r.read_int(t);
      r.read_int(p.denominator);
      for (int& m : p.xyz) r.read_int(m);
      for (int& m : p.mag) r.read_int(m);
      check_denominator(r, p.denominator, site + " position");
    }
  }
}

}  // namespace

// The point operators are filled in place and the groups are appended one by one, so a failed read
// can leave db partly filled; callers must go by `ok`.
Read_Result read_magnetic_text(std::istream& in, std::string_view name, Magnetic_Group_Database& db,
                               bool require_all) {
  Item_Reader r(in, name);
  try {
    read_point_ops(r, db.point_ops.data(), kPointOperatorCount, "Error in numbering of nonhexagonal point operators");
    read_point_ops(r, db.hex_point_ops.data(), kHexPointOperatorCount,
                   "Error in numbering of hexagonal point operators");
    db.groups.clear();
    db.groups.reserve(kGroupCount);
    for (int g = 1; g <= kGroupCount; ++g) {
      // Cleared so that a message about a missing group does not name the group before it.
      r.set_context("");
      if (!r.begin_item()) {
        // Even without `require_all` at least one group is needed: a file ending after the point
        // operators fails with "after 0 of 1651 groups".
        if (require_all || g == 1) r.fail("the file ends after " + std::to_string(g - 1) + " of 1651 groups");
        break;
      }
      r.set_context("group " + std::to_string(g));
      Magnetic_Group m;
      for (int& v : m.bns_number) r.read_int(v);
      r.read_text(m.bns_label, 12);
      r.read_text(m.bns_symbol, 14);
      for (int& v : m.og_number) r.read_int(v);
      r.read_text(m.og_label, 12);
      r.read_text(m.og_symbol, 14);
      r.need_item("magnetic type");
      r.read_int(m.magnetic_type);
      if (m.magnetic_type < 1 || m.magnetic_type > 4) r.fail("magnetic type not 1 to 4");
      if (m.magnetic_type == 4) {
        r.need_item("OG-BNS transformation");
        for (int& v : m.og_bns_matrix) r.read_int(v);
        for (int& v : m.og_bns_origin) r.read_int(v);
        r.read_int(m.og_bns_origin_denominator);
        check_denominator(r, m.og_bns_origin_denominator, "OG-BNS transformation");
      }
      // Chosen after the numbers are read, since the first OG number decides: 143 to 194 gives 24,
      // others 48.
      const int limit = m.hexagonal() ? kHexPointOperatorCount : kPointOperatorCount;
      read_description(r, m.bns, limit, false, -1);
      if (m.magnetic_type == 4)
        read_description(r, m.og, limit, true, static_cast<int>(m.bns.sites.size()));
      // Reached when the whole group has passed its checks, so `groups` holds complete groups
      // only.
      db.groups.push_back(std::move(m));
    }
  } catch (const Read_Error& e) {
    return {false, e.message};
  }
  return {true, {}};
}

std::string database_path(std::string_view zenthrop, char separator) {
  // Trimming comes first so that the last character tested is the real one: "/opt/z", "/opt/z/"
  // and "/opt/z/ " all give /opt/z/Docs/magnetic_data.txt with the separator '/'.
  std::string path(trim_right(zenthrop));
  if (path.empty() || path.back() != separator) path += separator;
  path += "Docs";
  path += separator;
  path += "magnetic_data.txt";
  return path;
}

Read_Result Read_Magnetic_Database(Magnetic_Group_Database& db, std::ostream& console) {
  const auto value = platform::os::get_env("ZENTHROP");
  // A value of blanks alone counts as undefined; it would otherwise give a path from the root.
  if (!value || trim_right(*value).empty()) {
    console << " => The ZENTHROP environment variable is not defined!\n"
            << "    This is needed for localizing the data base: magnetic_data.txt\n"
            << "    that should be within the %ZENTHROP%/Docs directory\n";
    return {false,
            "The environment variable ZENTHROP, pointing to the directory where the Zenthrop Suite is "
            "installed, needs to be defined"};
  }
  const std::string path = database_path(*value, platform::os::path_separator());
  std::ifstream in(path);
  if (!in) return {false, "     Error opening the data base: " + path};
  return read_magnetic_text(in, path, db, true);
}

std::string og_label_from_number(const std::array<int, 3>& n) {
  return std::to_string(n[0]) + "." + std::to_string(n[1]) + "." + std::to_string(n[2]);
}

std::string bns_label_from_number(const std::array<int, 2>& n) {
  return std::to_string(n[0]) + "." + std::to_string(n[1]);
}

namespace {
// Tests the groups in order and returns the index plus one, so the lowest number wins when several
// match. An empty database gives nothing.
template <class Pred>
std::optional<int> first_match(const Magnetic_Group_Database& db, Pred pred) {
  for (std::size_t i = 0; i < db.groups.size(); ++i)
    if (pred(db.groups[i])) return static_cast<int>(i + 1);
  return std::nullopt;
}
}  // namespace

// Compares the third OG number stored in the group, not the place in the list, so it also works on
// a database with fewer groups.
std::optional<int> find_by_litvin(const Magnetic_Group_Database& db, int litvin) {
  return first_match(db, [&](const Magnetic_Group& g) { return g.og_number[2] == litvin; });
}

std::optional<int> find_by_og_symbol(const Magnetic_Group_Database& db, std::string_view answer) {
  const auto a = trim_right(answer);
  return first_match(db, [&](const Magnetic_Group& g) { return trim_right(g.og_symbol) == a; });
}

// Compares with the label built from the numbers, not with the stored og_label. The answer must
// have the same digits: "55.4.444" matches 55, 4, 444, while "055.4.444" does not.
std::optional<int> find_by_og_label(const Magnetic_Group_Database& db, std::string_view answer) {
  const auto a = trim_right(answer);
  return first_match(db, [&](const Magnetic_Group& g) { return og_label_from_number(g.og_number) == a; });
}

std::optional<int> find_by_bns_symbol(const Magnetic_Group_Database& db, std::string_view answer) {
  const auto a = trim_right(answer);
  return first_match(db, [&](const Magnetic_Group& g) { return trim_right(g.bns_symbol) == a; });
}

// Built from the numbers in the same way, so the spelling of the stored bns_label does not matter.
std::optional<int> find_by_bns_label(const Magnetic_Group_Database& db, std::string_view answer) {
  const auto a = trim_right(answer);
  return first_match(db, [&](const Magnetic_Group& g) { return bns_label_from_number(g.bns_number) == a; });
}

}  // namespace tools::magnetic_groups
