// The project file of the outside 3-D viewer (code.vesta): it imports the
// CIF structure report and a density grid and carries phase 1's display
// instructions (the box behind "BOX" in the cell-line comment, "CONN" and
// "POLY" behind the atom lines). Also the export branch of the final writing
// that writes it together with the CIF files, in the order the viewer needs.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "refine/job/job_data.h"
#include "refine/job/job_run_files.h"
#include "refine/results/results_cif.h"
#include "refine/results/results_cif_internal.h"

namespace refine::results {

using namespace cif_detail;

namespace {

namespace t = tavelox::textio;

// Builds the viewer's project as plain text records on one unit and then drives the CIF writers of
// the job. Write_VESTA_File only records the names of the structure and density files, so the
// names it builds from the control code must follow the rule Write_CIF_Files_Of_Job uses: the bare
// code for one pattern, the code with a pattern number for several. Atom remarks are scanned first
// and written afterwards, because a bond line depends on the POLY remarks of the whole phase.
std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}
std::string left(std::string_view s) {
  const auto b = s.find_first_not_of(' ');
  return b == std::string_view::npos ? std::string() : std::string(s.substr(b));
}
// Without a blank the whole text is the word, and a leading blank gives an empty word, so callers
// strip the text with left first.
std::string first_word(std::string_view s) {
  const auto e = s.find(' ');
  return std::string(s.substr(0, e));
}
// The pattern number as a file-name part: one digit to 9, two from 10.
std::string pattern_part(int p) { return std::to_string(std::max(p, 0)); }

// Either entry being 2 is enough; the density name then carries no pattern number, however many
// patterns there are.
bool spin_density_phase_1() noexcept {
  return job::Phase_Pattern(1, 1).Itypdata == 2 || job::Phase(1).itypd == 2;
}

}  // namespace

bool Write_VESTA_File() {
  const auto& jb = job::Job();
  const std::string code = trim(jb.Files.Control_Code.view());
  const int unit = open_result_file(code + ".vesta");
  if (unit == 0) return false;
  auto o = [unit](std::string_view s) { t::write_record(unit, s); };
  const bool one = jb.Sizes.NPATT <= 1;
  const int shown = jb.Control.Plot_Pattern >= 1 ? jb.Control.Plot_Pattern : 1;
  o("#VESTA_FORMAT_VERSION 3.1.9");
  o(" ");
  o(" ");
  o("CRYSTAL");
  o("TITLE");
  // A title beginning with the keyword COMM is exported without it.
  std::string title(jb.Files.Title.view());
  if (upper(title.substr(0, 4)) == "COMM") title = title.substr(4);
  o("  " + trim(title));
  o(" ");
  o("IMPORT_STRUCTURE");
  o(one ? code + ".cif" : code + "_" + pattern_part(shown) + ".cif");
  o(" ");
  o("IMPORT_DENSITY 1");
  std::string grid;
  if (spin_density_phase_1())
    grid = code + "_dens.pgrid";
  else
    grid = one ? code + ".pgrid" : code + "_" + pattern_part(shown) + ".pgrid";
  o("+1.000000E+000 " + grid);
  o(" ");
  o("BOUND");
  const auto& p1 = job::Phase(1);
  const std::string comment = pad(p1.Cell_Info.view(), 80);
  // The search runs on an upper-case copy and the cut on the original, which works because upper
  // keeps the length. For "box 0 1 0 1 0 1" the text after the third letter is written as it
  // stands.
  const auto box = upper(comment).find("BOX");
  o(box != std::string::npos ? comment.substr(box + 3) : "    -0.1      1.1      -0.1      1.1      -0.1     1.1 ");
  o("  0   0   0   0  0");
  o("SBOND");
  const int off = 0;
  const int nat = std::clamp(p1.Nat, 0, job::kMaxAtoms);
  std::vector<std::string> conn;
  // One entry per atom, blank for an atom without POLY.
  std::vector<std::string> poly(static_cast<std::size_t>(nat), "  ");
  int poly_flag = 0;
  for (int i = 1; i <= nat; ++i) {
    const std::string T = pad(job::Atom(off + i).Remark.view(), 80);
    if (trim(T).empty()) continue;
    const std::string U = upper(T);
    // "CONN Fe O 0.0 2.5" is cut into "Fe", "O " and the rest, and is stored as "Fe  O   0.0 2.5".
    // The pieces come from T, not U, so that symbols keep their case.
    if (const auto p = U.find("CONN"); p != std::string::npos) {
      const std::string rest0 = left(T.substr(p + 4));
      std::string sp1 = pad(first_word(rest0), 2);
      const std::string rest = left(rest0.substr(std::min(rest0.size(), first_word(rest0).size())));
      const auto blank = rest.find(' ');
      const std::string sp2 = blank == std::string::npos ? rest : rest.substr(0, blank + 1);
      const std::string tail = blank == std::string::npos ? std::string() : rest.substr(blank + 1);
      conn.push_back(sp1 + "  " + sp2 + "  " + tail);
    }
    if (const auto p = U.find("POLY"); p != std::string::npos) {
      poly[static_cast<std::size_t>(i - 1)] = pad(left(T.substr(p + 4)), 2);
      poly_flag = 1;
    }
  }
  for (std::size_t k = 0; k < conn.size(); ++k) {
    const std::string w = trim(first_word(conn[k]));
    // A blank first symbol is ruled out first, since it would otherwise equal the blank entry of
    // an atom without POLY and switch polyhedra on. The comparison is case-sensitive and takes the
    // whole text after POLY, whichever atom carries it.
    const bool P = !w.empty() && std::any_of(poly.begin(), poly.end(), [&](const std::string& s) { return trim(s) == w; });
    std::string line = t::fmt_i(static_cast<long long>(k + 1), 3) + "  " + trim(conn[k]);
    for (int v : {0, 1, P ? 1 : 0, 0, 1}) line += t::fmt_i(v, 3);
    o(line);
  }
  o("  0 0 0 0");
  o(" ");
  o("STYLE");
  o("MODEL   2  1  0");
  o("SURFS   0  1  1");
  o("SECTS  96  0");
  o("POLYS  " + std::to_string(poly_flag));
  return job::Close_Result_Unit(unit);
}

void Write_CIF_Files_Of_Job() {
  const auto& jb = job::Job();
  const std::string code = trim(jb.Files.Control_Code.view());
  const int nph = std::clamp(jb.Control.Nph, 0, job::kMaxPhases);
  // At least one pattern is assumed, so a count of 0 takes the single-pattern names here as it
  // does in Write_VESTA_File.
  const int npatt = std::clamp(jb.Sizes.NPATT, 1, job::kMaxPatterns);
  // A pattern without a data file name falls back on the control code.
  auto data_code = [&](int p) {
    std::string d = trim(jb.Files.Data_File_Names[static_cast<std::size_t>(p - 1)].view());
    return d.empty() ? code : d;
  };
  Write_VESTA_File();
  if (jb.Control.Cry != 0) {
    Write_Cif_Structure_Report(code + ".cif", nph, 1);
    return;
  }
  if (npatt == 1) {
    Write_Cif_Structure_Report(code + ".cif", nph, 1);
    if (!jb.Files.Int[0]) Write_Powder_Profile_CIF(data_code(1) + "_prof.cif", 1);
    return;
  }
  for (int p = 1; p <= npatt; ++p) {
    if (!jb.Files.Int[static_cast<std::size_t>(p - 1)]) Write_Powder_Profile_CIF(data_code(p) + "_prof.cif", p);
    Write_Cif_Structure_Report(code + "_" + pattern_part(p) + ".cif", nph, p);
  }
}

void Reset_Cif_Writers() noexcept { profile_files().clear(); }

}  // namespace refine::results
