// The full description of one magnetic group and the two summary writers.
#include "tools/magnetic_groups/magnetic_groups_report.h"

#include <cmath>
#include <cstdio>
#include <ostream>
#include <sstream>

#include "foundations/small_geometry_eigen3.h"
#include "platform/os/os_files.h"
#include "spacegroups/symmetry_optext.h"
#include "spacegroups/symmetry_record.h"
#include "spacegroups/symmetry_rotations.h"

namespace tools::magnetic_groups {
namespace {

using tavelox::Mat3;
using tavelox::Vec3;

// Turns one entry of the magnetic group database into text for people or records for programs. The
// small helpers at the top make fixed-width fields and symbol texts. write_magnetic_data uses
// them, with Packed_Lines keeping track of whether a console line is still open, for the full
// description in the standard or a changed setting. Write_Group_Summary and
// Write_Group_Summary_Binary walk the same data in the same order as plain lines or length-framed
// records, and write_summary_file puts either one on disk. Groups are numbered from 1, and an
// out-of-range number produces no output from the three writers.
std::string trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Makes a text exactly w characters long, cut or filled on the right: "P1" with w = 4 becomes "P1"
// and two blanks. Trailing blanks added here are what trim takes off again.
std::string pad(std::string s, std::size_t w) {
  if (s.size() > w) s.resize(w);
  s.resize(w, ' ');
  return s;
}

// Right-aligned in w columns; a longer text keeps its first w characters.
std::string right(const std::string& s, std::size_t w) {
  if (s.size() >= w) return s.substr(0, w);
  return std::string(w - s.size(), ' ') + s;
}

// Right-aligns v in w columns and fills the field with asterisks when it does not fit, since a cut
// number would read as a different one: 7 in 3 columns is "  7", 1234 is "***". The columns after
// it stay in place either way.
std::string int_field(long v, int w) {
  std::string s = std::to_string(v);
  if (static_cast<int>(s.size()) > w) return std::string(static_cast<std::size_t>(w), '*');
  return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
}

// Fixed-point counterpart of int_field with d decimals. For w = 8 and d = 4, 0.5 gives "  0.5000",
// and -1000.5 needs ten characters, so it gives eight asterisks.
std::string real_field(double v, int w, int d) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%*.*f", w, d, v);
  std::string s = buf;
  if (static_cast<int>(s.size()) > w) return std::string(static_cast<std::size_t>(w), '*');
  return s;
}

// Rounds to the nearest whole number, halves away from zero. A plain cast would cut 2.9999998 down
// to 2.
int nint(double x) { return static_cast<int>(std::lround(x)); }

// The stored matrices run down the columns, so entry (i, j) is element i + 3j: m[3] goes to row 0,
// column 1. The rest of the report code indexes by [row][column].
Mat3<int> from_columns(const Matrix_Columns& m) {
  Mat3<int> r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = m[static_cast<std::size_t>(i + 3 * j)];
  return r;
}

// Turns whole-number numerators over a common denominator into fractions. The casts come before
// the division because 1 / 2 in integers would be 0 instead of 0.5; d must not be zero.
template <class T>
Vec3<float> divided(const std::array<int, 3>& n, T d) {
  return {static_cast<float>(n[0]) / static_cast<float>(d), static_cast<float>(n[1]) / static_cast<float>(d),
          static_cast<float>(n[2]) / static_cast<float>(d)};
}

// With full set, the label is filled to 12 columns so that the symbols line up in the report
// heading; the summaries take the label as it is. The symbol loses its trailing blanks in both
// cases.
std::string bns_text(const Magnetic_Group& g, bool full) {
  const std::string label = full ? pad(g.bns_label, 12) : g.bns_label;
  return "BNS:" + label + " " + trim(g.bns_symbol);
}
std::string og_text(const Magnetic_Group& g, bool full) {
  const std::string label = full ? pad(g.og_label, 12) : g.og_label;
  return " OG:" + label + " " + trim(g.og_symbol);
}

// The symbol comes back through the blank-filled t, whose unused tail is trimmed. Which rotation
// table the index op.point refers to depends on Hexagonal_Setting_Flag, so that flag must already
// match the group when this runs.
std::string seitz(const Magnetic_Operator& op) {
  std::string t(30, ' ');
  tavelox::symmetry::Seitz_Symbol_From_Index(op.point, op.time_inversion, divided(op.translation, op.denominator), t);
  return trim(t);
}

std::string translation_text(const Vec3<float>& v) {
  std::string t(30, ' ');
  tavelox::symmetry::Translation_Text(v, t);
  return trim(t);
}

std::string basis_text(const Mat3<int>& m, const Vec3<float>& o, std::size_t width = 30) {
  std::string t(width, ' ');
  tavelox::symmetry::Basis_Change_Text(m, o, t, true);
  return trim(t);
}

// The OG-BNS transformation: the stored matrix holds the new basis vectors
// as its columns.
std::string og_bns_text(const Magnetic_Group& g, std::size_t width = 30) {
  // Row i of the result is the i-th stored column, that is, the i-th new basis vector. This is the
  // transpose of what from_columns would give, and basis_text gets basis vectors as rows here as
  // it does for a Setting_Change.
  Mat3<int> rows{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) rows[i][j] = g.og_bns_matrix[j + 3 * i];
  return basis_text(rows, divided(g.og_bns_origin, g.og_bns_origin_denominator), width);
}

// r is the part acting on the position, s the part acting on the moment and t the translation.
// moment_notation is passed on to choose the notation; the summaries pass false.
std::string op_text(const Mat3<int>& r, const Mat3<int>& s, const Vec3<float>& t, bool moment_notation) {
  std::string text(35, ' ');
  tavelox::symmetry::Magnetic_Op_Text(r, s, t, text, moment_notation);
  return trim(text);
}

// Writes items packed n to a line: after every n-th "  " ends the line.
class Packed_Lines {
 public:
  explicit Packed_Lines(std::ostream& out) : out_(out) {}
  // Adds to the current line without ending it. The caller counts the items and calls end_line
  // after the last one that fits.
  void item(const std::string& s) {
    out_ << s;
    open_ = true;
  }
  // Writes its line end even when no line is open, and so also serves to produce a spacer line of
  // two blanks. Use close where a newline is wanted only after unfinished items.
  void end_line() {
    out_ << "  \n";
    open_ = false;
  }
  // Ends an open line with a bare newline and does nothing otherwise, so calling it twice is
  // harmless.
  void close() {
    if (open_) out_ << '\n';
    open_ = false;
  }
  bool open() const { return open_; }

 private:
  std::ostream& out_;
  bool open_ = false;
};

void heading(std::ostream& out, const char* rule, const char* title) {
  out << "\n" << rule << "\n" << title << "\n" << rule << "\n\n";
}

// Prints the count and then the numbered symbols, four to a line. Each item takes 4 + 3 + 2 + 25 =
// 34 columns, so a full line has 136 before its ending.
void write_operators(Packed_Lines& lines, std::ostream& out, const char* title,
                     const std::vector<Magnetic_Operator>& ops) {
  // The title goes straight to out, past the line tracking, so an open line has to be ended first
  // or the title would be glued to it.
  lines.close();
  out << title << int_field(static_cast<long>(ops.size()), 3) << "\n";
  for (std::size_t j = 0; j < ops.size(); ++j) {
    lines.item("   #" + int_field(static_cast<long>(j + 1), 3) + ": " + right(seitz(ops[j]), 25));
    if ((j + 1) % 4 == 0) lines.end_line();
  }
  // Runs whatever the count: with 6 operators it ends the line holding the last two, with 8 it
  // adds a line of two blanks.
  lines.end_line();
}

// The debug layout puts each vector on its own line with its decimal components; the console
// layout packs four to a line. A last console line with fewer than four is left open, and the
// caller's next end_line finishes it.
void write_lattice(Packed_Lines& lines, std::ostream& out, bool channel, const char* title,
                   const std::vector<Lattice_Vector>& lattice) {
  lines.close();
  out << title << int_field(static_cast<long>(lattice.size()), 3) << "\n";
  for (std::size_t j = 0; j < lattice.size(); ++j) {
    const auto v = divided(lattice[j].numerators, lattice[j].denominator);
    const std::string head = "   #" + int_field(static_cast<long>(j + 1), 3) + ": " + right(translation_text(v), 20);
    if (channel) {
      out << head << "    " << real_field(v[0], 8, 4) << real_field(v[1], 8, 4) << real_field(v[2], 8, 4) << "\n";
    } else {
      lines.item(head);
      if ((j + 1) % 4 == 0) lines.end_line();
    }
  }
}

// A change of setting in the form transform_position needs. P has the new basis vectors as
// columns, Pinv is its inverse and p the origin shift. direct selects the way the change is
// applied, and reduce asks for translations brought into [0, 1). The default is inactive, which
// leaves positions as stored.
struct Position_Transform {
  bool active = false;
  bool direct = true;
  bool reduce = false;
  Mat3<double> P{}, Pinv{};
  Vec3<double> p{};
};

Mat3<double> mul(const Mat3<double>& a, const Mat3<double>& b) {
  Mat3<double> r{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j)
      for (std::size_t k = 0; k < 3; ++k) r[i][j] += a[i][k] * b[k][j];
  return r;
}

Vec3<double> mul(const Mat3<double>& a, const Vec3<double>& v) {
  Vec3<double> r{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t k = 0; k < 3; ++k) r[i] += a[i][k] * v[k];
  return r;
}

template <class T>
Mat3<double> to_double(const Mat3<T>& m) {
  Mat3<double> r{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) r[i][j] = static_cast<double>(m[i][j]);
  return r;
}

// The inverse is computed in single precision, so products that should be whole numbers may be
// slightly off; rounding restores integer matrix entries.
Mat3<int> rounded(const Mat3<double>& m) {
  Mat3<int> r{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) r[i][j] = nint(m[i][j]);
  return r;
}

// Rewrites one position in place for the new setting. The direct way gives rotation Pinv R P and
// translation Pinv (t + R p - p); the other way gives P R Pinv and P t + p - R' p, with R' the new
// rotation. S changes like R but takes no part in the translation.
void transform_position(const Position_Transform& tr, Mat3<int>& R, Mat3<int>& S, Vec3<float>& t) {
  if (!tr.active) return;
  // Copies of the old values are needed because R and S are overwritten below while the direct
  // branch still needs the old rotation for the origin term.
  const Mat3<double> Rd = to_double(R), Sd = to_double(S);
  Vec3<double> td{t[0], t[1], t[2]};
  Vec3<double> out{};
  if (tr.direct) {
    R = rounded(mul(mul(tr.Pinv, Rd), tr.P));
    S = rounded(mul(mul(tr.Pinv, Sd), tr.P));
    const auto Rp = mul(Rd, tr.p);
    Vec3<double> u{};
    // With P the identity, R = -1 and p = (1/4, 0, 0), a zero translation becomes -1/4 - 1/4 =
    // -1/2 along x, which the reduction turns into 1/2.
    for (std::size_t i = 0; i < 3; ++i) u[i] = td[i] + Rp[i] - tr.p[i];
    out = mul(tr.Pinv, u);
  } else {
    R = rounded(mul(mul(tr.P, Rd), tr.Pinv));
    S = rounded(mul(mul(tr.P, Sd), tr.Pinv));
    const auto Pt = mul(tr.P, td);
    // R already holds the transformed rotation at this point, and the formula needs that one, not
    // Rd. Moving this line above the assignment to R would give wrong translations whenever p is
    // not zero.
    const auto Rp = mul(to_double(R), tr.p);
    for (std::size_t i = 0; i < 3; ++i) out[i] = Pt[i] + tr.p[i] - Rp[i];
  }
  // The origin shift arrives in single precision (1/3 as 0.33333334), so a
  // translation that is exactly a whole number can come out as 0.99999997,
  // which the float would show as 1: within kWholeTolerance of a whole
  // number the component is that number before it is brought into [0, 1).
  constexpr double kWholeTolerance = 1e-5;
  for (std::size_t i = 0; i < 3; ++i) {
    double v = out[i];
    if (tr.reduce) {
      // Snapping must come before the floor: 0.99999997 has floor 0 and would stay, while the
      // snapped 1 becomes 0. Negative values wrap upward, so -0.25 gives -0.25 + 1 = 0.75.
      if (std::abs(v - std::round(v)) < kWholeTolerance) v = std::round(v);
      v -= std::floor(v);
    }
    t[i] = static_cast<float>(v);
  }
}

// Lists the sites with their positions, each first passed through tr. The console layout fits
// three positions of 4 + 3 + 2 + 35 = 44 columns to a line; the debug layout gives each position a
// line with both matrices and the translation.
void write_wyckoff(Packed_Lines& lines, std::ostream& out, bool channel, const char* title,
                   const std::vector<Wyckoff_Site>& sites, const Position_Transform& tr, bool moment_notation) {
  // A "  " line ends a line left open by the items before it.
  lines.end_line();
  out << title << int_field(static_cast<long>(sites.size()), 3) << "\n";
  for (std::size_t k = 0; k < sites.size(); ++k) {
    // Ends the line left open by the previous site when its position count is not a multiple of 3.
    // Otherwise it leaves a spacer line before the site heading.
    lines.end_line();
    const auto& s = sites[k];
    out << "   Wyckoff site #" << int_field(static_cast<long>(k + 1), 3) << ": "
        << int_field(static_cast<long>(s.positions.size()), 4) << int_field(s.multiplicity, 4) << s.letter << "\n";
    for (std::size_t m = 0; m < s.positions.size(); ++m) {
      const auto& pos = s.positions[m];
      Mat3<int> R = from_columns(pos.xyz), S = from_columns(pos.mag);
      Vec3<float> t = divided(pos.translation, pos.denominator);
      transform_position(tr, R, S, t);
      const std::string head = "   #" + int_field(static_cast<long>(m + 1), 3) + ": " +
                               right(op_text(R, S, t, moment_notation), 35);
      if (channel) {
        out << head << "   Cryst:";
        // The column index is the outer loop, so the nine numbers appear column by column, the
        // same order from_columns reads them in.
        for (std::size_t j = 0; j < 3; ++j)
          for (std::size_t i = 0; i < 3; ++i) out << int_field(R[i][j], 3);
        out << "  Mag:";
        for (std::size_t j = 0; j < 3; ++j)
          for (std::size_t i = 0; i < 3; ++i) out << int_field(S[i][j], 3);
        out << "  Tr:" << real_field(t[0], 8, 4) << real_field(t[1], 8, 4) << real_field(t[2], 8, 4) << "\n";
      } else {
        lines.item(head);
        if ((m + 1) % 3 == 0) lines.end_line();
      }
    }
  }
}

}  // namespace

// Checks g, prepares the change of setting if there is one, writes the heading and then one of
// three layouts: standard, BNS in a new setting, or OG in a new setting. The new-setting layouts
// list only Wyckoff positions, without operators or lattice vectors.
void write_magnetic_data(const Magnetic_Group_Database& db, int g, Report_Target target, std::ostream& console,
                         bool moment_notation, const std::optional<Setting_Change>& setting) {
  if (g < 1 || g > static_cast<int>(db.groups.size())) return;
  const auto& grp = db.groups[static_cast<std::size_t>(g - 1)];
  std::ostream& out = target.out;
  const bool channel = target.debug_channel;
  Position_Transform tr;
  std::string label = "BNS";
  std::string setting_text;
  if (setting) {
    Mat3<float> P{}, Pinv{};
    // The setting has its basis vectors as rows and the transformation wants them as columns,
    // hence the swapped indices.
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) P[i][j] = setting->matrix[j][i];
    int ier = 0;
    tavelox::small_geometry::Inverse_3x3_Checked(P, Pinv, ier);
    // Nothing has gone to the report yet, so a matrix that cannot be inverted leaves the target
    // untouched and only the console gets a line.
    if (ier != 0) {
      console << " => Inversion Matrix Failed in: write_magnetic_data!\n";
      return;
    }
    tr.active = true;
    tr.direct = setting->direct;
    tr.P = to_double(P);
    tr.Pinv = to_double(Pinv);
    tr.p = {setting->origin[0], setting->origin[1], setting->origin[2]};
    // Only type 4 has separate BNS and OG descriptions. For the other types the requested label is
    // ignored and stays "BNS", so asking for "OG" still lists grp.bns.sites.
    if (grp.magnetic_type == 4) label = setting->label;
    // Only BNS translations are brought into [0, 1); OG ones are shown as the transformation gives
    // them.
    tr.reduce = label == "BNS";
    Mat3<int> shown{};
    Vec3<float> shift{};
    if (setting->direct) {
      shown = rounded(to_double(setting->matrix));
      shift = setting->origin;
    } else {
      Mat3<float> Minv{};
      tavelox::small_geometry::Inverse_3x3_Checked(setting->matrix, Minv, ier);
      shown = rounded(to_double(Minv));
      // The inverse of x = P x' + p is x' = Pinv x - Pinv p, so the shift shown for the opposite
      // direction is -Pinv p. With P = 2 on the diagonal and p = (1/2, 0, 0) it is (-1/4, 0, 0).
      const auto q = mul(tr.Pinv, tr.p);
      shift = {static_cast<float>(-q[0]), static_cast<float>(-q[1]), static_cast<float>(-q[2])};
    }
    setting_text = basis_text(shown, shift);
  }
  out << " \n\n";
  out << " Group Ordering Number (BNS): " << int_field(g, 4) << "\n";
  out << "         Magnetic Group type: " << int_field(grp.magnetic_type, 4) << "\n";
  out << "      Magnetic Group Symbols: " << pad(bns_text(grp, true), 34) << pad(og_text(grp, true), 34) << "\n";
  Packed_Lines lines(out);
  const bool type4 = grp.magnetic_type == 4;
  if (!setting) {
    if (!type4) {
      heading(out, "   ------------------------- ", "   Common BNS-OG Description ");
      write_operators(lines, out, "   Number of operators: ", grp.bns.operators);
      write_lattice(lines, out, channel, "  Number of lattice translations: ", grp.bns.lattice);
      // Without a setting tr is still inactive, so the positions are printed as stored.
      write_wyckoff(lines, out, channel, "  Number of Wyckoff positions: ", grp.bns.sites, tr, moment_notation);
    } else {
      out << "       OG-BNS transformation: " << og_bns_text(grp) << "\n";
      heading(out, "   ----------------------------------- ", "   Belov-Neronova-Smirnova Description ");
      write_operators(lines, out, "   Number of BNS operators: ", grp.bns.operators);
      write_lattice(lines, out, channel, "  Number of BNS lattice translations: ", grp.bns.lattice);
      write_wyckoff(lines, out, channel, "  Number of BNS Wyckoff positions: ", grp.bns.sites, tr, moment_notation);
      // Finishes the last row of positions before the next heading, which writes to out directly.
      lines.end_line();
      heading(out, "   ------------------------------- ", "   Opechowski-Guccione Description ");
      write_operators(lines, out, "   Number of OG operators: ", grp.og.operators);
      write_lattice(lines, out, channel, "  Number of OG lattice translations: ", grp.og.lattice);
      // The OG lattice list may have left its last line open, and no Wyckoff list follows here to
      // end it.
      lines.end_line();
    }
  } else if (label == "BNS") {
    if (!type4)
      heading(out, "   ----------------------------------------------------------- ",
              "   Common BNS/OG Description in non-standard setting ");
    else
      heading(out, "   ----------------------------------------------------------- ",
              "   Belov-Neronova-Smirnova Description in non-standard setting ");
    out << "   The operators are transformed from the standard setting to: " << setting_text << "\n";
    write_wyckoff(lines, out, channel, type4 ? "  Number of BNS Wyckoff positions: " : "  Number of Wyckoff positions: ",
                  grp.bns.sites, tr, moment_notation);
    if (type4) {
      lines.end_line();
    }
  } else {
    heading(out, "   --------------------------------------------------------- ",
            "   Opechowski-Guccione Description in a non-standard setting ");
    out << "   The operators are transformed from the standard setting to: " << setting_text << "\n";
    write_wyckoff(lines, out, channel, "  Number of OG Wyckoff positions: ", grp.og.sites, tr, moment_notation);
    lines.end_line();
  }
  // Last safeguard against an unfinished line; it adds nothing when the branches above have
  // already ended theirs.
  lines.close();
}

namespace {

// Writes the three lists, each preceded by its count so that a reader knows how many lines follow.
// The titles are parameters because type 4 groups go through here twice, for BNS and for OG.
// Positions are always in the standard setting.
void summary_description(std::ostream& out, const Magnetic_Group_Database&, const Group_Description& d,
                         const char* ops_title, const char* lat_title, const char* wy_title) {
  out << ops_title << int_field(static_cast<long>(d.operators.size()), 4) << "\n";
  for (const auto& op : d.operators) out << seitz(op) << "\n";
  out << lat_title << int_field(static_cast<long>(d.lattice.size()), 4) << "\n";
  for (const auto& v : d.lattice) out << translation_text(divided(v.numerators, v.denominator)) << "\n";
  out << wy_title << int_field(static_cast<long>(d.sites.size()), 4) << "\n";
  for (std::size_t k = 0; k < d.sites.size(); ++k) {
    const auto& s = d.sites[k];
    out << "Wyckoff site #" << int_field(static_cast<long>(k + 1), 3) << ": "
        << int_field(static_cast<long>(s.positions.size()), 4) << int_field(s.multiplicity, 4) << s.letter << "\n";
    for (const auto& p : s.positions)
      out << op_text(from_columns(p.xyz), from_columns(p.mag), divided(p.translation, p.denominator), false) << "\n";
  }
}

// Frames each record with its byte count on both sides, so a reader can step forward or backward.
// The count leaves out the two length fields: a 30-byte text takes 38 bytes in the stream.
class Record_Writer {
 public:
  explicit Record_Writer(std::ostream& out) : out_(out) {}
  void record(const std::string& bytes) {
    put_length(bytes.size());
    out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    put_length(bytes.size());
  }
  // Packs integers lowest byte first, independent of the machine's byte order: 258 becomes the
  // bytes 2, 1, 0, 0. The conversion to unsigned makes the shifts well defined for negative values
  // too.
  static std::string ints(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) {
      const auto u = static_cast<std::uint32_t>(v);
      for (int k = 0; k < 32; k += 8) s.push_back(static_cast<char>((u >> k) & 0xffu));
    }
    return s;
  }

 private:
  void put_length(std::size_t n) { out_ << ints({static_cast<int>(n)}); }
  std::ostream& out_;
};

// Must keep the same order as summary_description. Symbols and translations are filled to 30 bytes
// and positions to 35, so records of one kind have one length.
void summary_records(Record_Writer& w, const Group_Description& d) {
  w.record(Record_Writer::ints({static_cast<int>(d.operators.size())}));
  for (const auto& op : d.operators) w.record(pad(seitz(op), 30));
  w.record(Record_Writer::ints({static_cast<int>(d.lattice.size())}));
  for (const auto& v : d.lattice) w.record(pad(translation_text(divided(v.numerators, v.denominator)), 30));
  w.record(Record_Writer::ints({static_cast<int>(d.sites.size())}));
  for (const auto& s : d.sites) {
    // Two integers and the site letter make a 9-byte record. The first integer tells how many
    // position records follow.
    w.record(Record_Writer::ints({static_cast<int>(s.positions.size()), s.multiplicity}) + std::string(1, s.letter));
    for (const auto& p : s.positions)
      w.record(pad(op_text(from_columns(p.xyz), from_columns(p.mag), divided(p.translation, p.denominator), false), 35));
  }
}

// The rotation table of a group's Seitz symbols, for the length of a
// writer: the hexagonal one for the hexagonal and trigonal families (OG
// 143 to 194), the cubic one for the others.
class Rotation_Table_Of {
 public:
  // Keeps the current flag before changing it, so that the destructor can put back the caller's
  // choice on each way out of the writer. Both ends of the range count as hexagonal: 143 and 194
  // set the flag, 142 and 195 clear it.
  explicit Rotation_Table_Of(const Magnetic_Group& g) : saved_(tavelox::symmetry::Hexagonal_Setting_Flag) {
    tavelox::symmetry::Hexagonal_Setting_Flag = g.og_number[0] >= 143 && g.og_number[0] <= 194;
  }
  ~Rotation_Table_Of() { tavelox::symmetry::Hexagonal_Setting_Flag = saved_; }
  // A copy would restore the flag a second time, at the end of its own life, so copying is ruled
  // out.
  Rotation_Table_Of(const Rotation_Table_Of&) = delete;
  Rotation_Table_Of& operator=(const Rotation_Table_Of&) = delete;

 private:
  bool saved_;
};

}  // namespace

void Write_Group_Summary(const Magnetic_Group_Database& db, int g, std::ostream& out) {
  if (g < 1 || g > static_cast<int>(db.groups.size())) return;
  const auto& grp = db.groups[static_cast<std::size_t>(g - 1)];
  // The object needs a name: an unnamed temporary would be destroyed at the end of this statement
  // and the flag restored before any symbol is written.
  const Rotation_Table_Of table(grp);
  out << "Group Number:" << int_field(g, 5) << " " << bns_text(grp, false) << " " << og_text(grp, false) << "\n";
  out << "Group Type:" << int_field(grp.magnetic_type, 5) << "\n";
  // Types other than 4 have neither this line nor the OG lists, so a reader must look at the group
  // type first.
  if (grp.magnetic_type == 4) out << og_bns_text(grp) << "\n";
  summary_description(out, db, grp.bns, "# Operators:", "# Lattice vectors:", "# Wyckoff sites:");
  if (grp.magnetic_type == 4)
    summary_description(out, db, grp.og, "# Operators (OG) :", "# Lattice vectors (OG):", "# Wyckoff sites (OG):");
}

void Write_Group_Summary_Binary(const Magnetic_Group_Database& db, int g, std::ostream& out) {
  if (g < 1 || g > static_cast<int>(db.groups.size())) return;
  const auto& grp = db.groups[static_cast<std::size_t>(g - 1)];
  const Rotation_Table_Of table(grp);
  Record_Writer w(out);
  w.record(Record_Writer::ints({g}));
  w.record(Record_Writer::ints({grp.magnetic_type}));
  w.record(pad(bns_text(grp, false), 34));
  w.record(pad(og_text(grp, false), 34));
  // Unlike the symbol records this text is not filled up, so its length varies and has to be taken
  // from the frame.
  if (grp.magnetic_type == 4) w.record(og_bns_text(grp));
  summary_records(w, grp.bns);
  if (grp.magnetic_type == 4) summary_records(w, grp.og);
}

bool write_summary_file(const Magnetic_Group_Database& db, int g, const std::string& path, bool binary,
                        std::string& message) {
  // The whole summary is built in memory before the file is touched. A g outside the database
  // gives an empty text, which is still written. message is set only on failure.
  std::ostringstream text;
  if (binary)
    Write_Group_Summary_Binary(db, g, text);
  else
    Write_Group_Summary(db, g, text);
  if (!platform::os::write_file_whole(path, text.str())) {
    message = "Error writing the file: " + path;
    return false;
  }
  return true;
}

}  // namespace tools::magnetic_groups
