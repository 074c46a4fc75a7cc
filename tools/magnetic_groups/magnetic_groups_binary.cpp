// The binary copy magnetic_data.bin: a stream of 4-byte little-endian
// integers and fixed-width blank-padded texts in the order of the text file.
// The reader refuses a short file and every count above its bound.
#include <fstream>
#include <ios>
#include <iterator>
#include <sstream>

#include "magnetic_groups.h"
#include "platform/os/os_files.h"

namespace tools::magnetic_groups {
namespace {

// Turns a database into one string of bytes and back again. The put functions append fields to a
// Byte_Writer and the get functions take them from a Byte_Reader; the bytes carry no field names,
// so both sides agree by order and width alone, and a field added to one must be added at the same
// place in the other. A value that is refused throws Binary_Error from wherever it is met, and
// read_magnetic_binary_bytes turns that into a Read_Result.
class Byte_Writer {
 public:
  // The cast to unsigned gives negative values a defined bit pattern, and shifting makes the bytes
  // independent of the machine's own order: 258 becomes 02 01 00 00 and -1 becomes ff ff ff ff.
  void put_int(int v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int s = 0; s < 32; s += 8) out_.push_back(static_cast<char>((u >> s) & 0xffu));
  }
  // A text longer than width is cut, a shorter one filled with blanks, so the fields after it keep
  // their offsets.
  void put_text(const std::string& t, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) out_.push_back(i < t.size() ? t[i] : ' ');
  }
  const std::string& bytes() const { return out_; }

 private:
  std::string out_;
};

// Carries the finished message from Byte_Reader::fail to the one catch in
// read_magnetic_binary_bytes.
struct Binary_Error {
  std::string message;
};

// Holds views of the bytes and the name, so both must outlive the reader.
class Byte_Reader {
 public:
  Byte_Reader(std::string_view bytes, std::string_view name) : b_(bytes), name_(name) {}
  void set_context(std::string c) { context_ = std::move(c); }
  // The offset is that of the next unread byte. A short file is reported at the start of the value
  // that did not fit, a refused integer 4 bytes past its start, because get_int has already moved
  // on.
  [[noreturn]] void fail(std::string_view what) const {
    std::string m = std::string(name_) + ", byte " + std::to_string(pos_) + ": ";
    if (!context_.empty()) m += context_ + ": ";
    throw Binary_Error{m + std::string(what)};
  }
  bool at_end() const { return pos_ >= b_.size(); }
  int get_int() {
    // The unsigned subtraction cannot wrap, since pos_ moves forward only after such a check and
    // so stays within the size.
    if (b_.size() - pos_ < 4) fail("the file is short");
    std::uint32_t u = 0;
    // Without the step through unsigned char, a byte of 0x80 or more could be sign-extended and
    // set the higher bits of u.
    for (int s = 0; s < 4; ++s) u |= static_cast<std::uint32_t>(static_cast<unsigned char>(b_[pos_ + s])) << (8 * s);
    pos_ += 4;
    return static_cast<int>(u);
  }
  std::string get_text(std::size_t width) {
    if (b_.size() - pos_ < width) fail("the file is short");
    std::string_view t = b_.substr(pos_, width);
    pos_ += width;
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    return std::string(t);
  }
  // Checks the count before the caller sizes a list by it, so a damaged count cannot ask for a
  // huge allocation.
  int get_count(std::string_view what, int maximum) {
    const int n = get_int();
    if (n < 0 || n > maximum)
      fail(std::string(what) + " " + std::to_string(n) + " outside 0.." + std::to_string(maximum));
    return n;
  }

 private:
  std::string_view b_;
  std::string_view name_;
  std::size_t pos_ = 0;
  std::string context_;
};

// One entry takes 4 + 8 + 10 + 36 = 58 bytes, so the tables of 48 and 24 entries fill 4176 bytes
// and the first group begins at that offset.
void put_point_ops(Byte_Writer& w, const Point_Operator* ops, int n) {
  for (int i = 0; i < n; ++i) {
    w.put_int(i + 1);
    w.put_text(ops[i].label, 8);
    w.put_text(ops[i].xyz, 10);
    for (int m : ops[i].matrix) w.put_int(m);
  }
}

void put_description(Byte_Writer& w, const Group_Description& d) {
  w.put_int(static_cast<int>(d.operators.size()));
  for (const auto& op : d.operators) {
    w.put_int(op.point);
    for (int t : op.translation) w.put_int(t);
    w.put_int(op.denominator);
    w.put_int(op.time_inversion);
  }
  w.put_int(static_cast<int>(d.lattice.size()));
  for (const auto& v : d.lattice) {
    for (int t : v.numerators) w.put_int(t);
    w.put_int(v.denominator);
  }
  w.put_int(static_cast<int>(d.sites.size()));
  for (const auto& s : d.sites) {
    // The position count comes from the list itself; the multiplicity is stored beside it as a
    // separate value.
    w.put_int(static_cast<int>(s.positions.size()));
    w.put_int(s.multiplicity);
    w.put_text(std::string(1, s.letter), 1);
    for (const auto& p : s.positions) {
      for (int t : p.translation) w.put_int(t);
      w.put_int(p.denominator);
      for (int m : p.xyz) w.put_int(m);
      for (int m : p.mag) w.put_int(m);
    }
  }
}

void get_point_ops(Byte_Reader& r, Point_Operator* ops, int n, const char* error) {
  for (int i = 0; i < n; ++i) {
    // The stored number must equal the place in the table, which also reveals bytes that are
    // shifted or of another layout.
    if (r.get_int() != i + 1) r.fail(error);
    ops[i].label = r.get_text(8);
    ops[i].xyz = r.get_text(10);
    for (int& m : ops[i].matrix) m = r.get_int();
  }
}

// Mirrors put_description. `pre` is put before the item names in messages, and `point_limit` is
// the size of the point-operator table that applies to the group.
void get_description(Byte_Reader& r, Group_Description& d, int point_limit, const std::string& pre) {
  d.operators.assign(static_cast<std::size_t>(r.get_count(pre + "operator count", kMaxOperators)), {});
  for (auto& op : d.operators) {
    op.point = r.get_int();
    if (op.point < 1 || op.point > point_limit) r.fail(pre + "operator: point operator outside the table");
    for (int& t : op.translation) t = r.get_int();
    op.denominator = r.get_int();
    op.time_inversion = r.get_int();
    if (op.denominator == 0) r.fail(pre + "operator: zero denominator");
  }
  d.lattice.assign(static_cast<std::size_t>(r.get_count(pre + "lattice count", kMaxLattice)), {});
  for (auto& v : d.lattice) {
    for (int& t : v.numerators) t = r.get_int();
    v.denominator = r.get_int();
    if (v.denominator == 0) r.fail(pre + "lattice translation: zero denominator");
  }
  d.sites.assign(static_cast<std::size_t>(r.get_count(pre + "Wyckoff site count", kMaxWyckoffSites)), {});
  for (std::size_t k = 0; k < d.sites.size(); ++k) {
    auto& s = d.sites[k];
    const std::string site = pre + "Wyckoff site " + std::to_string(k + 1);
    s.positions.assign(static_cast<std::size_t>(r.get_count(site + ": position count", kMaxPositions)), {});
    s.multiplicity = r.get_int();
    const std::string letter = r.get_text(1);
    // A blank letter is written as one blank, which get_text strips to an empty text; this
    // restores the blank.
    s.letter = letter.empty() ? ' ' : letter[0];
    for (auto& p : s.positions) {
      for (int& t : p.translation) t = r.get_int();
      p.denominator = r.get_int();
      for (int& m : p.xyz) m = r.get_int();
      for (int& m : p.mag) m = r.get_int();
      if (p.denominator == 0) r.fail(site + " position: zero denominator");
    }
  }
}

}  // namespace

Read_Result write_magnetic_binary(const Magnetic_Group_Database& db, const std::string& path) {
  Byte_Writer w;
  put_point_ops(w, db.point_ops.data(), kPointOperatorCount);
  put_point_ops(w, db.hex_point_ops.data(), kHexPointOperatorCount);
  for (const auto& g : db.groups) {
    for (int v : g.bns_number) w.put_int(v);
    w.put_text(g.bns_label, 12);
    w.put_text(g.bns_symbol, 14);
    for (int v : g.og_number) w.put_int(v);
    w.put_text(g.og_label, 12);
    w.put_text(g.og_symbol, 14);
    w.put_int(g.magnetic_type);
    // The transformation and the OG description are written for type 4 alone; the reader decides
    // by the same test on the type it has just read.
    if (g.magnetic_type == 4) {
      for (int v : g.og_bns_matrix) w.put_int(v);
      for (int v : g.og_bns_origin) w.put_int(v);
      w.put_int(g.og_bns_origin_denominator);
    }
    put_description(w, g.bns);
    if (g.magnetic_type == 4) put_description(w, g.og);
  }
  if (!platform::os::write_file_whole(path, w.bytes())) return {false, "Error writing the binary data base: " + path};
  return {true, {}};
}

// Fills db in place: after a failure it can hold the groups read so far, or new point operators
// beside old groups, so callers must go by `ok`.
Read_Result read_magnetic_binary_bytes(std::string_view bytes, std::string_view name, Magnetic_Group_Database& db,
                                       bool require_all) {
  Byte_Reader r(bytes, name);
  try {
    get_point_ops(r, db.point_ops.data(), kPointOperatorCount, "Error in numbering of nonhexagonal point operators");
    get_point_ops(r, db.hex_point_ops.data(), kHexPointOperatorCount,
                  "Error in numbering of hexagonal point operators");
    db.groups.clear();
    db.groups.reserve(kGroupCount);
    for (int g = 1; g <= kGroupCount; ++g) {
      r.set_context("");
      // The end is accepted here, between two groups; an end inside a group fails in get_int or
      // get_text.
      if (r.at_end()) {
        if (require_all || g == 1) r.fail("the file ends after " + std::to_string(g - 1) + " of 1651 groups");
        break;
      }
      r.set_context("group " + std::to_string(g));
      Magnetic_Group m;
      for (int& v : m.bns_number) v = r.get_int();
      m.bns_label = r.get_text(12);
      m.bns_symbol = r.get_text(14);
      for (int& v : m.og_number) v = r.get_int();
      m.og_label = r.get_text(12);
      m.og_symbol = r.get_text(14);
      m.magnetic_type = r.get_int();
      if (m.magnetic_type < 1 || m.magnetic_type > 4) r.fail("magnetic type not 1 to 4");
      if (m.magnetic_type == 4) {
        for (int& v : m.og_bns_matrix) v = r.get_int();
        for (int& v : m.og_bns_origin) v = r.get_int();
        m.og_bns_origin_denominator = r.get_int();
        if (m.og_bns_origin_denominator == 0) r.fail("OG-BNS transformation: zero denominator");
      }
      // Needs og_number, read above: family 166 gives a limit of 24, family 62 one of 48.
      const int limit = m.hexagonal() ? kHexPointOperatorCount : kPointOperatorCount;
      get_description(r, m.bns, limit, "");
      if (m.magnetic_type == 4) {
        get_description(r, m.og, limit, "OG ");
        if (m.og.sites.size() != m.bns.sites.size()) r.fail("OG Wyckoff site count differs from the BNS count");
      }
      db.groups.push_back(std::move(m));
    }
    // Reached after 1651 groups or after the early end; in the second case nothing is left and the
    // test passes.
    if (!r.at_end()) r.fail("data after the last group");
  } catch (const Binary_Error& e) {
    return {false, e.message};
  }
  return {true, {}};
}

Read_Result read_magnetic_binary(const std::string& path, Magnetic_Group_Database& db) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {false, "     Error opening the data base: " + path};
  std::string bytes;
  try {
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {
    // A folder opens but its first read fails, and the stream buffer throws.
    return {false, "     Error reading the data base: " + path};
  }
  return read_magnetic_binary_bytes(bytes, path, db, true);
}

}  // namespace tools::magnetic_groups
