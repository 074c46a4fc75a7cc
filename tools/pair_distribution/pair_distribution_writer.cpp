// The updated input file of Pairolin: the pattern blocks with the current
// pattern values, the phase blocks with each structure (in its own cell, with
// the occupancies of the library's structure files that the reader takes,
// Mult/M for a full site) and the phase values, and a fit
// block with every other input line. Reals are written with the digits that
// read back to the same value; keywords the reader takes from a block are
// written in that block, so the file reads back to the same job.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "crystal/cell.h"
#include "foundations/textio_fixed_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "foundations/strings_numtext.h"
#include "foundations/strings_text.h"
#include "tools/pair_distribution/pair_distribution.h"

namespace tools::pair_distribution {

namespace {

namespace tx = tavelox::textio;

constexpr std::size_t kViewLength = 132;

void out(std::string_view line) { tx::write_record(New_Input_Unit, tx::trim_right(line)); }

// The shortest text that reads back to the same single-precision value.
std::string real_text(float v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  std::string t(buf, r.ptr);
  if (t.find_first_of(".e") == std::string::npos) t += ".0";
  return t;
}

std::string two_digits(int k) { return tx::fmt_i(k, 2, 2); }

struct Line_View {
  std::string view;     // left-adjusted, upper case, 132 characters at most
  std::string keyword;  // the view before its first blank
  bool skip = false;    // comment or blank
};

Line_View view_of(const std::string& raw) {
  Line_View v;
  std::string left(tx::trim_left(raw));
  if (left.size() > kViewLength) left.resize(kViewLength);
  v.view = tavelox::strings::Upper_Case_Copy(left);
  const std::string_view t = tx::trim_right(v.view);
  v.skip = t.empty() || t.front() == '!';
  const std::size_t blank = t.find(' ');
  v.keyword = blank == std::string_view::npos ? std::string(t) : std::string(t.substr(0, blank));
  return v;
}

// A GVARY or GFIX line without the names of the other block; empty when only
// the keyword is left.
std::string cleaned(const Line_View& v, std::initializer_list<std::string_view> names) {
  std::string t = Lower_Case_Unquoted(tx::trim_right(v.view));
  for (std::string_view n : names) {
    const std::size_t p = t.find(n);
    if (p != std::string::npos) t.erase(p, n.size());
  }
  const std::string_view left = tx::trim(t);
  if (left.size() == 4 || left.size() == 5) return {};
  std::string c(t);
  Collapse_Blanks(c);
  return std::string(tx::trim_right(c));
}

std::string verbatim(const std::string& raw) { return std::string(tx::trim_right(raw)); }

// The line of an atom as Write_TVL gives it, with the occupancy written with
// the digits that read back to the same value. Write_TVL writes five decimals,
// too few for occupancies of Mult/M: 1/48 becomes 0.02083 and SrTiO3 in Pm-3m
// (1/48, 1/48, 3/48, scaled on reading to make Sr fill its site) would read back
// with O 1.00016 times full. An occupancy with a deviation keeps its value(esd)
// text, whose digits the deviation sets.
std::string exact_occupancy(const std::string& line, const Atom_Type& a) {
  if (std::fabs(a.Occ_Std) >= 1.0e-7f && std::isfinite(a.Occ_Std)) return line;
  // The coordinates, Biso and Occ fields of the atom line, 14 columns each.
  const auto field = [](float v, float s) {
    std::string t(30, ' ');
    tavelox::strings::Value_Std_Text(v, s, t);
    return tx::padded(t, 14);
  };
  std::string fields;
  for (std::size_t c = 0; c < 3; ++c) fields += field(a.X[c], a.X_Std[c]);
  fields += field(a.Biso, a.Biso_Std);
  const std::string occ = field(a.Occ, a.Occ_Std);
  const std::size_t at = line.find(fields + occ);
  if (at == std::string::npos) return line;
  // A value that is not negative starts with a blank, as Write_TVL's do.
  std::string exact = (occ.front() == '-' ? "" : " ") + real_text(a.Occ);
  exact = exact.size() < occ.size() ? tx::padded(exact, occ.size()) : exact + ' ';
  return line.substr(0, at + fields.size()) + exact + line.substr(at + fields.size() + occ.size());
}

// The phase's structure as the input file gives it: the small cell, fractions
// of the small cell and the occupancies as the reader keeps them.
void write_structure(std::size_t e) {
  const PDF_Job_Data_Type& job = PDF_Job_Data;
  const PDF_Phase_Type& ph = job.Pdf_Phases[e];
  Cell_Type cell = job.Phase_Cells[e];
  Atom_List_Type atoms = job.Phase_Atoms[e];
  const SpaceGroup_Type& spg = job.Phase_SpaceGroups[e];
  const int ncells = std::max(1, ph.Supercell[0]) * std::max(1, ph.Supercell[1]) * std::max(1, ph.Supercell[2]);
  if (ncells > 1) {
    const Vec3<float> lengths{cell.Cell_Lengths[0] / static_cast<float>(ph.Supercell[0]),
                              cell.Cell_Lengths[1] / static_cast<float>(ph.Supercell[1]),
                              cell.Cell_Lengths[2] / static_cast<float>(ph.Supercell[2])};
    tavelox::cell::Set_Unit_Cell(lengths, cell.Cell_Angles, cell);
  }
  // The occupancies stay as the reader keeps them, in the convention it takes
  // (Mult/M for a full site): turned into site fractions they would read back
  // wrong wherever the multiplicities differ.
  for (Atom_Type& a : atoms.Atom) {
    for (std::size_t c = 0; c < 3; ++c) a.X[c] *= static_cast<float>(std::max(1, ph.Supercell[c]));
    a.Mult /= ncells;
    // The structure reader keeps the blank after an atom line's "#": without
    // it the file reads back to the same line.
    a.Atm_Info = tx::trim_left(a.Atm_Info.view());
  }
  // Written to memory first, so that each atom line gets its exact occupancy.
  const int unit = tavelox::strings::Get_Free_Logical_Unit();
  if (unit < 0 || tx::open_unit_capture(unit) != 0) {
    tavelox::structure_io::Write_TVL(New_Input_Unit, cell, spg, atoms, ph.Title.trimmed());
    return;
  }
  tavelox::structure_io::Write_TVL(unit, cell, spg, atoms, ph.Title.trimmed());
  const std::string text = tx::captured_text(unit);
  tx::close_unit(unit);
  std::size_t next_atom = 0, start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.starts_with("Atom ") && next_atom < atoms.Atom.size())
      line = exact_occupancy(line, atoms.Atom[next_atom++]);
    tx::write_record(New_Input_Unit, line);
  }
}

}  // namespace

void Write_Updated_Input() {
  const PDF_Job_Data_Type& job = PDF_Job_Data;
  const auto& lines = job.Input_Lines.Line;
  const int n = std::min<int>(job.Input_Lines.Nlines, static_cast<int>(lines.size()));
  std::vector<Line_View> views(static_cast<std::size_t>(std::max(n, 0)));
  for (int i = 0; i < n; ++i) views[static_cast<std::size_t>(i)] = view_of(lines[static_cast<std::size_t>(i)]);

  out("");
  out("! Patterns and general info block");
  out("");
  for (int k = 1; k <= job.Num_Patterns && static_cast<std::size_t>(k) <= job.Pdf_Patterns.size(); ++k) {
    const PDF_Pattern& p = job.Pdf_Patterns[static_cast<std::size_t>(k - 1)];
    out("PATTERN_" + two_digits(k) + "  " + real_text(p.Weight));
    const int first = job.Pattern_Block_Lines[static_cast<std::size_t>(k - 1)];
    const int last = std::min(job.Pattern_Block_Lines[static_cast<std::size_t>(k)] - 1, n);
    for (int i = first; i <= last; ++i) {
      const Line_View& v = views[static_cast<std::size_t>(i - 1)];
      if (v.skip) continue;
      const std::string& key = v.keyword;
      if (key == "TITLE") {
        out(key + "  " + std::string(p.Title.trimmed()));
      } else if (key == "SCALE_FACTOR") {
        out(key + "  " + real_text(p.Scale_Factor));
      } else if (key == "DAMP") {
        out(key + "  " + real_text(p.Damp));
      } else if (key == "BROAD") {
        out(key + "  " + real_text(p.Broad));
      } else if (key == "QMAX") {
        out(key + "  " + real_text(p.Qmax));
      } else if (key == "PDF_RANGE") {
        out(key + "  " + real_text(p.Rmin) + " " + real_text(p.Dr) + " " + real_text(p.Rmax));
      } else if (key == "MODIF") {
        out(key + "  " + real_text(p.Modif[0]) + " " + real_text(p.Modif[1]) + " " + real_text(p.Modif[2]));
      } else if (key == "JOBTYPE" || key == "RADIATION" || key == "PDFGETFILE" || key == "PDFFORMAT") {
        out(verbatim(lines[static_cast<std::size_t>(i - 1)]));
      } else if (key == "GVARY" || key == "GFIX") {
        const std::string c = cleaned(v, {"xfract", "delta1", "delta2", "cell"});
        if (!c.empty()) out(c);
      }
    }
    out("");
    out("");
  }

  out("! Phases info block");
  out("");
  for (int k = 1; k <= job.Num_Phases && static_cast<std::size_t>(k) <= job.Pdf_Phases.size(); ++k) {
    const auto e = static_cast<std::size_t>(k - 1);
    const PDF_Phase_Type& ph = job.Pdf_Phases[e];
    out("PHASE_" + two_digits(k) + "  " + real_text(ph.Concentration));
    write_structure(e);
    const int first = job.Phase_Block_Lines[e];
    const int last = std::min(job.Phase_Block_Lines[e + 1], n);
    for (int i = first; i <= last; ++i) {
      const Line_View& v = views[static_cast<std::size_t>(i - 1)];
      if (v.skip || v.view.starts_with("PHASE_") || v.view.starts_with("PATTERN_")) continue;
      const std::string& key = v.keyword;
      if (key == "ATOM" || key == "SPGR" || key == "CELL" || key == "BETA" || key == "U_IJ" || key == "TITLE") continue;
      if (key == "DELTAS") {
        out(key + "  " + real_text(ph.Delta1) + " " + real_text(ph.Delta2));
      } else if (key == "CHEM_FORM") {
        out(key + "  " + std::string(ph.Chem_Formula.trimmed()));
      } else if (key == "DNS") {
        out(key + "  " + real_text(ph.Density));
      } else if (key == "SUPCEL" || key == "PAIRFILE" || key == "SRATIO" || key == "RCUT" || key == "RESTR_FILE" ||
                 key == "DEBUG" || key == "VARY" || key == "FIX" || key == "EQUAL") {
        out(verbatim(lines[static_cast<std::size_t>(i - 1)]));
      } else if (key == "GVARY" || key == "GFIX") {
        const std::string c = cleaned(v, {"scalef", "qdamp", "qbroad"});
        if (!c.empty()) out(c);
      }
    }
    out("");
    out("");
  }

  out("! Fit info block");
  out("");
  static const std::vector<std::string> kHandled = {
      "TITLE", "ATOM",  "SPGR",      "CELL",       "SUPCEL",    "CHEM_FORM", "DNS",    "RCUT",  "SRATIO",
      "DELTAS", "PAIRFILE", "SCALE_FACTOR", "DAMP", "BROAD", "QMAX",  "PDF_RANGE", "JOBTYPE", "PDFGETFILE",
      "RESTR_FILE", "PDFFORMAT", "GVARY", "VARY", "GFIX", "FIX", "EQUAL", "RADIATION", "MODIF", "DEBUG", "BETA", "U_IJ"};
  for (int i = 1; i <= n; ++i) {
    const Line_View& v = views[static_cast<std::size_t>(i - 1)];
    if (v.skip || v.view.starts_with("PHASE_") || v.view.starts_with("PATTERN_")) continue;
    if (std::find(kHandled.begin(), kHandled.end(), v.keyword) != kHandled.end()) continue;
    out(verbatim(lines[static_cast<std::size_t>(i - 1)]));
  }
}

bool Write_Updated_Input_File(std::string_view name) {
  if (tx::open_unit(New_Input_Unit, tx::trim(name), tx::OpenMode::Write) != 0) return false;
  Write_Updated_Input();
  return tx::close_unit(New_Input_Unit) == 0;
}

}  // namespace tools::pair_distribution
