// Symvaro's five reports: operator symbols, special Wyckoff positions,
// systematic extinctions, the orbit of a point and the cell metrics. Each
// is a list of lines; the buttons join them with CR LF into field 1036.
#include <array>
#include <iostream>
#include <string>
#include <vector>

#include "crystal/reflections.h"
#include "foundations/maths_state.h"
#include "foundations/messages.h"
#include "foundations/textio_format.h"
#include "foundations/textio_list_directed.h"
#include "spacegroups/symmetry_build.h"
#include "spacegroups/symmetry_elements.h"
#include "spacegroups/symmetry_sites.h"
#include "tools/space_group_explorer/symvaro.h"
#include "tools/space_group_explorer/symvaro_internal.h"

namespace symvaro {

namespace sym = tavelox::symmetry;
namespace textio = tavelox::textio;

namespace {

// Writes text from column (1-based) on, over what stood there.
void put_at(std::string& line, std::size_t column, std::string_view text) {
  // Columns count from 1, so column must not be 0: the subtraction is unsigned and would wrap
  // round.
  const std::size_t at = column - 1;
  // Filled with blanks up to the end of the new text, so that a short line can be written to at a
  // far column. "SymmOp   1:" has 11 characters; writing at column 14 leaves two blanks between.
  if (line.size() < at + text.size()) line.resize(at + text.size(), ' ');
  line.replace(at, text.size(), text);
}

// Drops trailing blanks only. A line of blanks has no last character to find and becomes empty.
std::string cut(std::string line) {
  const std::size_t e = line.find_last_not_of(' ');
  line.resize(e == std::string::npos ? 0 : e + 1);
  return line;
}

// Sets the exact width: short texts are filled with blanks and longer ones are cut.
std::string padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// Three numbers in fields of 12 with d decimals, so two matrices set side by side keep their
// columns.
std::string row3(const Mat3<float>& m, std::size_t r, int d) {
  std::string s;
  for (std::size_t c = 0; c < 3; ++c) s += textio::fmt_f(m[r][c], 12, d);
  return s;
}

}  // namespace

// Cuts each line and puts CR LF between lines, not after the last. An empty list gives an empty
// text.
std::string Join_Report(const std::vector<std::string>& lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    out += cut(lines[i]);
    if (i + 1 < lines.size()) out += "\r\n";
  }
  // Trailing blanks and empty lines go; the first line keeps its indent.
  while (!out.empty() && (out.back() == ' ' || out.back() == '\r' || out.back() == '\n')) out.pop_back();
  return out;
}

std::vector<std::string> Operator_Symbols_Report() {
  const sym::SpaceGroup_Type& g = Symvaro_State().group;
  // The same count as the grid uses, so this report lists the operators that the radio choice
  // shows there.
  const int n = std::min<int>(Shown_Operator_Count(), static_cast<int>(g.Op_Symbols.size()));
  std::vector<std::string> lines;
  for (int i = 1; i <= n; ++i) {
    const std::string op = detail::trim(g.Op_Symbols[static_cast<std::size_t>(i - 1)].view());
    bool valid = false;
    std::string symbol(80, ' ');
    // valid decides whether the element's symbol is looked up; otherwise the text left by this
    // check is what gets printed.
    sym::Check_Generator_Symbol(op, valid, &symbol);
    // The check leaves its short rough name in the text, and the element's
    // symbol is written into a text of the length it finds: a fresh work
    // text of 80 characters keeps the symbol whole.
    if (valid) {
      symbol.assign(80, ' ');
      sym::Element_Symbol_From_Text(op, symbol);
    }
    // Cleared for each operator, so that an error raised while naming one does not remain for
    // later callers.
    sym::Symmetry_Error = false;
    std::string line = "SymmOp" + textio::fmt_i(i, 4) + ":";
    put_at(line, 14, op);
    // The operator has columns 14 to 44, 31 characters; the symbol written at 45 goes over
    // anything longer.
    put_at(line, 45, "Symbol: " + detail::trim(symbol));
    std::cout << cut(line) << '\n';
    lines.push_back(cut(line));
  }
  return lines;
}

std::vector<std::string> Wyckoff_Report() {
  const sym::SpaceGroup_Type& g = Symvaro_State().group;
  std::vector<std::string> lines;
  // Without orbits not even the headings are made, and the empty list becomes an empty report.
  if (g.Wyckoff.Num_Orbits <= 0) return lines;
  static constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz";
  lines.push_back("Special Wyckoff Positions for " + detail::trim(g.HM_Symbol.view()));
  lines.push_back("    Multp    Site           Representative Coordinates (centring translations excluded)");
  // Runs backwards because the orbits are stored from letter a upwards: the report begins with the
  // highest letter and ends with a.
  for (int k = g.Wyckoff.Num_Orbits; k >= 1; --k) {
    const sym::Wyckoff_Orbit_Type& o = g.Wyckoff.Orbits[static_cast<std::size_t>(k - 1)];
    std::string mult = textio::fmt_i(o.Multp, 3);
    std::string site = padded(std::string(1, kLetters[static_cast<std::size_t>(k - 1) % kLetters.size()]), 12);
    std::cout << "  Wyck: " << mult << '\n';
    // Three representatives to a line, so five of them make lines starting at 0 and 3. The maximum
    // with 1 gives an orbit without representatives its line with multiplicity and letter.
    for (int first = 0; first < std::max(o.Num_Points, 1); first += 3) {
      std::string line = "    " + mult;
      put_at(line, 15, site);
      // The texts start at columns 30, 50 and 70. Each is padded to 40, so the next one overwrites
      // its second half, and only the last on a line has room beyond 20 characters.
      for (int j = 0; j < 3 && first + j < o.Num_Points; ++j)
        put_at(line, 30 + 20 * static_cast<std::size_t>(j),
               padded(o.Orbit_Points[static_cast<std::size_t>(first + j)], 40));
      lines.push_back(cut(line));
      // Drops the indent of four for the console. The minimum keeps substr from throwing on a line
      // shorter than that.
      std::cout << "  " << cut(line).substr(std::min<std::size_t>(4, cut(line).size())) << '\n';
      // Continuation lines carry blanks of the same width in place of the multiplicity and the
      // letter, so the coordinates stay aligned.
      mult = "   ";
      site = std::string(12, ' ');
    }
  }
  return lines;
}

std::vector<std::string> Extinctions_Report() {
  int count = 0;
  // The texts are sized beforehand, 100 lines of 132 blanks, for the search to fill in; count
  // tells how many to read.
  std::vector<std::string> conditions(100, std::string(132, ' '));
  tavelox::reflections::Find_Reflection_Conditions(Symvaro_State().group, count, conditions);
  std::vector<std::string> lines;
  // The second bound keeps the loop within those 100 texts whatever count comes back.
  for (int i = 0; i < count && i < 100; ++i) lines.push_back(detail::trim(conditions[static_cast<std::size_t>(i)]));
  return lines;
}

// Returns false after a message when the coordinates cannot be read. The list is then empty, and
// the caller is meant to leave the former report on screen.
bool Orbit_Report(std::vector<std::string>& lines) {
  lines.clear();
  const std::string text = Get_Text(kCoordinatesField).substr(0, 90);
  Vec3<float> x{};
  if (detail::trim(text).empty() || textio::read_list(text, {&x[0], &x[1], &x[2]}) != 0) {
    tavelox::messages::Error_Stop_Message("The coordinates in (x,y,z)-field are not correct!");
    return false;
  }
  // 192 is the largest multiplicity among the space groups in their conventional cells: 48
  // operators times 4 centring vectors, as in F m -3 m. Only the first n entries are used.
  std::array<Vec3<float>, 192> orbit{};
  int n = 0;
  {
    // Typed to four decimals (0.3333), a special position meets its images
    // only to some 1e-4: compared at the site tolerance.
    const tavelox::maths::Tolerance_Scope site_tolerance(sym::kSiteTolerance);
    sym::Orbit_Of_Point(x, Symvaro_State().group, n, orbit);
  }
  lines.push_back("  Equivalent positions of the atom provided in Orbit of an Atom");
  lines.push_back("  =============================================================");
  lines.push_back("");
  for (int i = 0; i < n; ++i) {
    const Vec3<float>& p = orbit[static_cast<std::size_t>(i)];
    // Points are numbered from 1, with each coordinate to six decimals in a field of 10.
    const std::string line = textio::fmt_i(i + 1, 3) + ": " + textio::fmt_f(p[0], 10, 6) + textio::fmt_f(p[1], 10, 6) +
                             textio::fmt_f(p[2], 10, 6);
    std::cout << line << '\n';
    lines.push_back(line);
  }
  return true;
}

// Formats the stored cell and computes nothing, so Metrics_Data must have set the cell first, with
// any transformation already applied.
std::vector<std::string> Metrics_Report() {
  const tavelox::cell::Cell_Type& c = Symvaro_State().cell;
  auto f = [](float v, int d) { return textio::fmt_f(v, 12, d); };
  std::vector<std::string> l;
  l.push_back(" => Direct cell parameters:");
  l.push_back("         a = " + f(c.Cell_Lengths[0], 4) + "      b = " + f(c.Cell_Lengths[1], 4) + "      c = " +
              f(c.Cell_Lengths[2], 4));
  l.push_back("     alpha = " + f(c.Cell_Angles[0], 3) + "   beta = " + f(c.Cell_Angles[1], 3) + "  gamma = " +
              f(c.Cell_Angles[2], 3));
  l.push_back("                        Direct Cell Volume = " + f(c.Cell_Volume, 4));
  l.push_back("");
  l.push_back(" => Reciprocal cell parameters:");
  l.push_back("         a*= " + f(c.Recip_Lengths[0], 6) + "      b*= " + f(c.Recip_Lengths[1], 6) + "      c*= " +
              f(c.Recip_Lengths[2], 6));
  l.push_back("     alpha*= " + f(c.Recip_Angles[0], 3) + "   beta*= " + f(c.Recip_Angles[1], 3) + "  gamma*= " +
              f(c.Recip_Angles[2], 3));
  // Reciprocal quantities get more decimals because they are small for usual cells: 1/1000 prints
  // as 0.00100000.
  l.push_back("                    Reciprocal Cell Volume = " + f(c.Recip_Volume, 8));
  l.push_back("");
  l.push_back(" => Direct and Reciprocal Metric Tensors:");
  l.push_back("                   GD                                       GR");
  // One row of each tensor per line, the direct one to four decimals and the reciprocal one to
  // six.
  for (std::size_t r = 0; r < 3; ++r) l.push_back(row3(c.GD, r, 4) + "      " + row3(c.GR, r, 6));
  l.push_back("");
  // The frame code "A" selects the text with x along a; any other code is reported as the frame
  // with z along c.
  l.push_back(c.Cart_Frame.view() == "A" ? " =>  Cartesian frame: x // a; y is in the ab-plane; z is x ^ y"
                                         : " =>  Cartesian frame: z // c; y is in the bc-plane; x is y ^ z");
  l.push_back("     Crystal_to_Orthonormal_Matrix              Orthonormal_to_Crystal Matrix");
  l.push_back("              Cr_Orth_cel                               Orth_Cr_cel");
  for (std::size_t r = 0; r < 3; ++r) l.push_back(row3(c.Cr_Orth_cel, r, 4) + "      " + row3(c.Orth_Cr_cel, r, 6));
  l.push_back("");
  l.push_back("     Busing-Levy B-matrix: Hc=B.H            Inverse of the Busing-Levy B-matrix");
  l.push_back("                BL_M                                      BL_Minv");
  // The decimals are the other way round from the tables above, as here the reciprocal-space
  // matrix stands on the left and its inverse on the right.
  for (std::size_t r = 0; r < 3; ++r) l.push_back(row3(c.BL_M, r, 6) + "      " + row3(c.BL_Minv, r, 4));
  return l;
}

}  // namespace symvaro
