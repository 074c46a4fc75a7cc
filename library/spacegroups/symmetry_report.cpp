// Space-group symmetry: the fixed-layout text report of a space-group record
// (symbols, classes, lattice, centre, asymmetric unit, centring vectors, the
// reduced or the full operator list with element symbols, special Wyckoff
// positions) on a logical unit. Leaves the error state of the readers it calls.
#include "foundations/textio_format.h"
#include "foundations/strings_numtext.h"
#include "foundations/textio_units.h"
#include "spacegroups/symmetry_build.h"

namespace tavelox::symmetry {

namespace {

using textio::fmt_f;
using textio::fmt_i;

// Writes text from column col (1-based) on, as a Fortran Tn edit does: the
// line grows with blanks, or earlier characters are overwritten.
void put_at(std::string& line, std::size_t col, std::string_view text) {
  // The column counts from 1, so a col of 0 would wrap round the unsigned p. Only text.size()
  // characters are replaced; anything further right in the line stays.
  const std::size_t p = col - 1;
  // replace throws when p lies past the end, so a short line is first filled with blanks: text for
  // column 50 needs 49 characters before it.
  if (line.size() < p) line.resize(p, ' ');
  if (line.size() < p + text.size()) line.resize(p + text.size(), ' ');
  line.replace(p, text.size(), text);
}

// Fills characters 1-50 or 51-100 of line and cuts text at 50. The writes are plain indexing, so
// the line must already hold 100 characters, as the blank lines of the callers do.
void put_half(std::string& line, bool second, std::string_view text) {
  const std::size_t start = second ? 50 : 0;
  for (std::size_t i = 0; i < 50 && i < text.size(); ++i) line[start + i] = text[i];
}

std::string vector_text(const Vec3<float>& v) {
  std::string s(60, ' ');
  strings::Fraction_Vector_Text(v, s);
  return std::string(textio::trim(s));
}

}  // namespace

// Both forms start with the header fields. The reduced form then lists the leading operators and
// returns; the full form goes on to the element symbols and the Wyckoff positions.
void Write_SpaceGroup_Info(const SpaceGroup_Type& spg, std::optional<int> unit_opt, bool full) {
  const int unit = unit_opt.value_or(textio::kStdOut);
  const auto out = [&](std::string_view line) { textio::write_record(unit, line); };
  const auto field = [&](std::string_view label, std::string_view value) {
    out(std::string(label) + std::string(textio::trim_right(value)));
  };
  out("");
  out("");
  out("        Information on Space Group: ");
  out("        --------------------------- ");
  out("");
  out(" =>   Number of Space group: " + fmt_i(spg.Group_Number, 3));
  field(" =>  Hermann-Mauguin Symbol: ", spg.HM_Symbol);
  field(" =>             Hall Symbol: ", spg.Hall_Symbol);
  // This line and the setting choice below appear only from two characters up, so an empty text
  // leaves no bare label.
  if (spg.Generalized_Hall_Symbol.len_trim() >= 2) field(" => Generalized Hall Symbol: ", spg.Generalized_Hall_Symbol);
  if (spg.Setting_Choice.len_trim() >= 2) field(" =>    Table Setting Choice: ", spg.Setting_Choice);
  field(" =>            Setting Type: ", spg.Setting_Type);
  field(" =>          Crystal System: ", spg.CrystalSys);
  field(" =>              Laue Class: ", spg.Laue_Class);
  field(" =>             Point Group: ", spg.Point_Group);
  field(" =>         Bravais Lattice: ", spg.Lattice_Type);
  field(" =>          Lattice Symbol: ", spg.Lattice_Symbol);
  out(" =>  Reduced Number of S.O.: " + fmt_i(spg.Num_Reduced_Ops, 3));
  out(" =>    General multiplicity: " + fmt_i(spg.Multiplicity, 3));
  field(" =>          Centrosymmetry: ", spg.Centrosymmetry_Text);
  out(" =>  Generators (exc. -1&L): " + fmt_i(spg.Num_Generators, 3));
  // As wide as the asymmetric unit label, so that the y and z limits stand under those of x.
  const std::string blanks29(29, ' ');
  const char* labels[3] = {" <= x <= ", " <= y <= ", " <= z <= "};
  for (std::size_t i = 0; i < 3; ++i)
    out((i == 0 ? std::string(" =>         Asymmetric unit: ") : blanks29) + fmt_f(spg.Asym_Unit[i][0], 6, 3) +
        labels[i] + fmt_f(spg.Asym_Unit[i][1], 6, 3));
  // Code 0 is a centre away from the origin, the one case in which Inversion_Centre holds a
  // position worth printing.
  if (spg.Centric_Code == 0) out(" =>               Centre at: " + vector_text(spg.Inversion_Centre));

  const bool z = spg.Lattice_Type == "Z";
  // The reduced form lists centring vectors for a Z lattice only, since that letter does not tell
  // which vectors they are.
  if (z || full) {
    out(z ? " => Non-conventional Centring vectors:" + fmt_i(spg.Num_Centring, 3)
          : " => Centring vectors:" + fmt_i(spg.Num_Centring - 1, 3));
    std::vector<std::string> lines(1, std::string(100, ' '));
    const int nc = std::min<int>(spg.Num_Centring, static_cast<int>(spg.Centring_Vectors.size()));
    // Entry 0 is skipped: it stands for the untranslated block of operators, so an F lattice with
    // four stored vectors lists three.
    for (int k = 1; k < nc; ++k) {
      const std::string e = " => Latt(" + fmt_i(k, 2) + "): " + vector_text(spg.Centring_Vectors[static_cast<std::size_t>(k)]);
      put_half(lines.back(), k % 2 == 0, e);
      // Odd k goes to the left half and even k to the right, so a full line opens the next one. An
      // even number of vectors therefore ends in a blank line.
      if (k % 2 == 0) lines.emplace_back(100, ' ');
    }
    for (const auto& l : lines) out(l);
  }

  // The loops below index Op_Symbols up to m, so a Multiplicity larger than the stored list must
  // not get through.
  const int m = std::min<int>(spg.Multiplicity, static_cast<int>(spg.Op_Symbols.size()));
  if (!full) {
    out("");
    out(" => List of S.O. without inversion and lattice centring translations");
    std::vector<std::string> lines(1, std::string(100, ' '));
    // A generated record stores its reduced operators first, ahead of the inversion and centring
    // products, so the first Num_Reduced_Ops texts are the ones wanted.
    const int nr = std::min(spg.Num_Reduced_Ops, m);
    for (int i = 1; i <= nr; ++i) {
      const std::string e = " => SYMM(" + fmt_i(i, 3) + "): " + std::string(spg.Op_Symbols[static_cast<std::size_t>(i - 1)].trimmed());
      put_half(lines.back(), i % 2 == 0, e);
      if (i % 2 == 0) {
        if (lines.size() + 1 >= 192) {
          lines.emplace_back(100, ' ');
          lines.back() = std::string(textio::trim_right(lines.back())) + "   <= Maximum number of lines exhausted!";
          break;
        }
        lines.emplace_back(100, ' ');
      }
    }
    for (const auto& l : lines) out(textio::trim_right(l));
    return;
  }

  out("");
  out(" => List of all Symmetry Operators and Symmetry Symbols");
  out("");
  for (int i = 1; i <= m; ++i) {
    const std::string_view text = spg.Op_Symbols[static_cast<std::size_t>(i - 1)].trimmed();
    // The element symbol is worked out from the printed text, read back into a matrix and a
    // translation that start from zero for each operator.
    Mat3<int> r{};
    Vec3<float> t{};
    Read_Symmetry_Op(text, 1, r, &t);
    const std::string sym = Symmetry_Element_Symbol(r, t);
    std::string line = " => SYMM(" + fmt_i(i, 3) + "): " + std::string(text);
    // The prefix takes 15 characters, which leaves 34 for the operator; a longer text is
    // overwritten from column 50 on.
    put_at(line, 50, "Symbol: " + std::string(textio::trim_right(sym)));
    out(line);
  }
  const int no = std::clamp(spg.Wyckoff.Num_Orbits, 0, kMaxWyckoffOrbits);
  if (no == 0) return;
  out("");
  out(" => Special Wyckoff Positions for " + std::string(spg.HM_Symbol.trimmed()));
  out(" ");
  out("    Multp     Site        Representative Coordinates (centring translations excluded)");
  static constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz";
  // Runs from the last stored orbit down to the first, whose letter is a.
  for (int j = no; j >= 1; --j) {
    const Wyckoff_Orbit_Type& o = spg.Wyckoff.Orbits[static_cast<std::size_t>(j - 1)];
    std::string mult = fmt_i(o.Multp, 3);
    std::string site = textio::padded(kLetters.substr(static_cast<std::size_t>(j - 1), 1), 12);
    const int np = std::clamp(o.Num_Points, 0, kMaxOrbitPoints);
    // The last row may ask for points past np. Those inside the array are empty in a built record,
    // and an index past its end gives blanks instead of a read outside it.
    const auto point = [&](int k) {
      return k < kMaxOrbitPoints ? textio::padded(o.Orbit_Points[static_cast<std::size_t>(k)], 40) : std::string(40, ' ');
    };
    // Three points go on a row, so 4 points take (4 + 2) / 3 = 2 rows. Each is 40 wide but the
    // next starts 20 columns on, so the first two show 20 characters.
    for (int g = 0; g < (np + 2) / 3; ++g) {
      std::string line = "    " + mult;
      put_at(line, 15, site);
      put_at(line, 30, point(3 * g));
      put_at(line, 50, point(3 * g + 1));
      put_at(line, 70, point(3 * g + 2));
      out(line);
      // Multiplicity and letter stand on the first row of an orbit only; blanks of the same width
      // keep later rows aligned.
      mult = "   ";
      site = std::string(12, ' ');
    }
    out(" ");
  }
}

}  // namespace tavelox::symmetry
