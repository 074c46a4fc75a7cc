// Mordanic's magnetic-structure module: the text report of a Shubnikov group,
// in the layout of the space-group report with the Shubnikov symbol first.
// Texts are written whole: an operator text that reaches the symbol column
// pushes "Symbol: " one blank past its end, and a centring entry longer than
// its half line lengthens the line.
#include <string>
#include <vector>

#include "foundations/strings_numtext.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "spacegroups/symmetry.h"
#include "tools/magnetic_cif/magnetic_cif.h"

namespace tools::magnetic_cif {

namespace {

using tavelox::textio::fmt_f;
using tavelox::textio::fmt_i;

std::string vector_text(const Vec3<float>& v) {
  std::string s(60, ' ');
  tavelox::strings::Fraction_Vector_Text(v, s);
  return std::string(tavelox::textio::trim(s));
}

// text padded with blanks to column col - 1, so that what follows starts in
// column col; a text already reaching it gets one blank instead.
void tab_to(std::string& text, std::size_t col) {
  if (text.size() < col - 1)
    text.resize(col - 1, ' ');
  else
    text.push_back(' ');
}

}  // namespace

void Write_Shubnikov_Group_Info(const Shubnikov_Group_Type& g, std::optional<int> unit_opt) {
  const int unit = unit_opt.value_or(tavelox::textio::kStdOut);
  const auto out = [&](std::string_view line) { tavelox::textio::write_record(unit, line); };
  const auto& spg = g.Space_Group;
  const auto text_line = [&](std::string_view label, std::string_view value) {
    out(std::string(label) + std::string(value));
  };
  const auto int_line = [&](std::string_view label, int value) { out(std::string(label) + fmt_i(value, 3)); };

  out("");
  out("");
  out("        Information on Space Group: ");
  out("        --------------------------- ");
  out("");
  text_line(" =>       Shubnikov Symbol: ", g.Shubnikov_Symbol.view());
  int_line(" =>  Number of Space group: ", spg.Group_Number);
  text_line(" => Hermann-Mauguin Symbol: ", spg.HM_Symbol.view());
  text_line(" =>            Hall Symbol: ", spg.Hall_Symbol.view());
  text_line(" =>   Table Setting Choice: ", spg.Setting_Choice.view());
  text_line(" =>           Setting Type: ", spg.Setting_Type.view());
  text_line(" =>         Crystal System: ", spg.CrystalSys.view());
  text_line(" =>             Laue Class: ", spg.Laue_Class.view());
  text_line(" =>            Point Group: ", spg.Point_Group.view());
  text_line(" =>        Bravais Lattice: ", spg.Lattice_Type.view());
  text_line(" =>         Lattice Symbol: ", spg.Lattice_Symbol.view());
  int_line(" => Reduced Number of S.O.: ", spg.Num_Reduced_Ops);
  int_line(" =>   General multiplicity: ", spg.Multiplicity);
  text_line(" =>         Centrosymmetry: ", spg.Centrosymmetry_Text.view());
  int_line(" => Generators (exc. -1&L): ", spg.Num_Generators);
  const char* labels[3] = {" <= x <= ", " <= y <= ", " <= z <= "};
  for (std::size_t i = 0; i < 3; ++i)
    out((i == 0 ? std::string(" =>        Asymmetric unit: ") : std::string(28, ' ')) +
        fmt_f(spg.Asym_Unit[i][0], 6, 3) + labels[i] + fmt_f(spg.Asym_Unit[i][1], 6, 3));
  if (spg.Centric_Code == 0) out(" =>              Centre at: " + vector_text(spg.Inversion_Centre));

  if (spg.Lattice_Type == "Z")
    int_line(" => Non-conventional Centring vectors:", spg.Num_Centring);
  else
    int_line(" => Centring vectors:", spg.Num_Centring - 1);
  // Two entries per line of 100 columns, each in its half.
  std::vector<std::string> lines(1, std::string());
  const int nc = std::min<int>(spg.Num_Centring, static_cast<int>(spg.Centring_Vectors.size()));
  for (int j = 2; j <= nc; ++j) {
    const std::string e =
        " => Latt(" + fmt_i(j - 1, 2) + "): " + vector_text(spg.Centring_Vectors[static_cast<std::size_t>(j - 1)]);
    std::string& line = lines.back();
    if ((j - 1) % 2 == 1) {
      line = e;
    } else {
      tab_to(line, 51);
      line += e;
      lines.emplace_back();
    }
  }
  for (auto& l : lines) {
    if (l.size() < 100) l.resize(100, ' ');
    out(l);
  }

  out("");
  out(" => List of all Symmetry Operators and Symmetry Symbols");
  out("");
  const int m = std::min<int>(spg.Multiplicity, static_cast<int>(spg.Op_Symbols.size()));
  std::string symbol;
  for (int j = 1; j <= m; ++j) {
    const std::string_view text = spg.Op_Symbols[static_cast<std::size_t>(j - 1)].trimmed();
    symbol.assign(100, ' ');
    tavelox::symmetry::Element_Symbol_From_Text(text, symbol);
    std::string line = " => SYMM(" + fmt_i(j, 3) + "): " + std::string(text);
    tab_to(line, 50);
    line += "Symbol: " + std::string(tavelox::textio::trim(symbol));
    out(line);
  }
}

}  // namespace tools::magnetic_cif
