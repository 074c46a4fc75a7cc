// Exports of a finished job to other programs: the structure-drawing file,
// the SHELX-type instruction file of phase 1, the density-map input
// template, the charge-flipping and map-analysis inputs; and the helpers the
// structure writers share.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/cell.h"
#include "foundations/strings_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/job/job_front_end.h"
#include "refine/job/job_run_files.h"
#include "refine/cycle/cycle_driver.h"
#include "refine/results/results_final.h"
#include "refine/results/results_structure_files.h"
#include "refine/results/results_structure_internal.h"
#include "refine/viewer/viewer_colours.h"
#include "spacegroups/symmetry_optext.h"
#include "spacegroups/symmetry_record.h"
#include "spacegroups/symmetry_sites.h"

namespace refine::results {
using viewer::Atom_Instruction_Records;
using viewer::Colour_Fractions_Text;
namespace structure_detail {

// There are two ways to fail: the opening itself reports an error, whose text is shown, or it
// reports success while the unit is not open, and then the file name is shown. On false the caller
// has nothing to close, although unit has been set.
bool open_run_file(int option, int pattern, int phase, int& unit) {
  auto& fe = job::Job().Front_End;
  const bool opened = job::Open_Run_File_Keeping_Error(option, pattern, phase);
  // The unit number is passed back through the shared front-end record, so it is copied out before
  // anything else can open another run file.
  unit = fe.Run_File_Unit;
  if (!opened || !tx::unit_is_open(unit)) {
    job::Stop_Warning_Message(!opened ? std::string(fe.Run_Error_Text.trimmed())
                                      : " => Error opening file: " + std::string(fe.Run_File_Name.trimmed()),
                              1);
    return false;
  }
  return true;
}

// The caller's line serves as the buffer and holds the last record afterwards; it is unchanged
// when there are no records.
void instruction_records(std::string_view trailing, std::string& line, int unit) {
  for (const std::string& r : Atom_Instruction_Records(trailing)) {
    line.assign(r);
    tx::write_record(unit, line);
  }
}

std::string colour_text(int row) { return Colour_Fractions_Text(row); }

}  // namespace structure_detail

namespace {

using namespace structure_detail;
namespace sym = tavelox::symmetry;

void put(int unit, std::string_view s) { tx::write_record(unit, s); }

// The lattice letter of a symbol: its first character other than a blank or
// a minus sign, in upper case ('P' for none).
char lattice_of(std::string_view symbol) noexcept {
  // The skipped minus sign is the one that marks a centrosymmetric Hall-type symbol: "-R 3" gives
  // R, and " fm-3m" gives F.
  for (char c : symbol)
    if (c != ' ' && c != '-') return tavelox::upper_ascii(c);
  return 'P';
}
bool standard_lattice(char l) noexcept { return std::string_view("PABCIRF").find(l) != std::string_view::npos; }

// The number of centring vectors of phase 1's lattice: those of the letter,
// or those of the group record for a symbol outside P A B C I R F.
int centring_count(int phase) {
  // Setting the centring changes a record shared in the symmetry library, which is read straight
  // afterwards. Both branches return at least 1, so that the cell totals built on this count
  // cannot be multiplied by zero.
  const auto& pc = job::Phase(phase);
  const char l = lattice_of(pc.Spg_Symbol.view());
  if (standard_lattice(l)) {
    sym::Set_Lattice_Centring(pc.Spg_Symbol.view());
    return std::max(1, sym::Current_Lattice_Centring.Num_Lattice_Vectors);
  }
  const auto& spg = codes::Phase_Areas(phase).Space_Group;
  return std::max<int>(1, static_cast<int>(spg.Centring_Vectors.size()));
}

// Appends to the line, lengths before angles, each as a fixed-point field of width w with d
// decimals.
void cell_fields(std::string& line, const tavelox::cell::Cell_Type& cell, int w, int d) {
  for (std::size_t i = 0; i < 3; ++i) tx::put_f(line, cell.Cell_Lengths[i], w, d);
  for (std::size_t i = 0; i < 3; ++i) tx::put_f(line, cell.Cell_Angles[i], w, d);
}

// The fraction of a site: Occ / (site multiplicity / general multiplicity).
float site_multiplicity(const job::Atom_Record& a, const sym::SpaceGroup_Type& spg) {
  // The value returned is the site multiplicity itself, and the callers divide it by the general
  // one. With 4 positions out of 8, an Occ of 0.5 means a full site: 0.5 / (4 / 8) = 1. Without
  // operators the site counts as 1.
  if (spg.Ops.empty()) return 1.0f;
  return static_cast<float>(
      sym::Get_Site_Multiplicity({a.P[job::atom_index::kX], a.P[job::atom_index::kY], a.P[job::atom_index::kZ]}, spg));
}

// The species of atom g in pattern n: its number in the pattern's table
// (as its absolute value) and its symbol; number 0 and the atom's own
// species when the table names none.
struct Species_Of_Atom {
  int Number = 0;
  std::string Symbol;
};
Species_Of_Atom species_of(int n, int g) {
  // g is the atom's number over all phases, counted from 1. A zero or too large species number, or
  // a blank name in the table, leads to the fallback.
  const auto& t = job::Species_Table(n);
  const int s = std::abs(t.Atom_Species[static_cast<std::size_t>(g - 1)]);
  if (s >= 1 && s <= job::kMaxSpecies && !is_blank(t.Species_Name[static_cast<std::size_t>(s - 1)].view()))
    return {s, std::string(t.Species_Name[static_cast<std::size_t>(s - 1)].view())};
  return {0, padded(job::Atom(g).Species.view(), 4)};
}

// The species of phase 1 in order of first appearance (or of species number)
// with their cell totals Cen x centring x Nsym x Occ.
struct Species_Total {
  Species_Of_Atom Species;
  float Total = 0.0f;
};
std::vector<Species_Total> species_totals(int n, bool by_number, std::vector<int>* place = nullptr) {
  const auto& pc = job::Phase(1);
  const int nat = atom_count(1, 0);
  // This is the number of general positions that one unit of Occ stands for. With Cen 2, four
  // centring vectors and Nsym 6 it is 48, so an atom with Occ 0.5 adds 24 to its species.
  const float factor = static_cast<float>(pc.Cen) * static_cast<float>(centring_count(1)) * static_cast<float>(pc.Nsym);
  std::vector<Species_Total> out;
  if (place) place->assign(static_cast<std::size_t>(nat), 0);
  for (int i = 1; i <= nat; ++i) {
    const Species_Of_Atom s = species_of(n, i);
    auto it = std::find_if(out.begin(), out.end(), [&](const Species_Total& e) {
      // Numbered species are matched by number and the others by symbol. A numbered and an
      // unnumbered species therefore stay separate entries even when their symbols agree.
      return s.Number != 0 ? e.Species.Number == s.Number : (e.Species.Number == 0 && e.Species.Symbol == s.Symbol);
    });
    if (it == out.end()) {
      out.push_back({s, 0.0f});
      // Adding an element may move the vector's storage, so the iterator is taken afresh.
      it = out.end() - 1;
    }
    it->Total += factor * job::Atom(i).P[job::atom_index::kOcc];
    // Places count from 1 in order of first appearance. The sort below does not renumber them, so
    // a caller that wants places must ask for the unsorted list, as Write_Shelx_Ins does.
    if (place) (*place)[static_cast<std::size_t>(i - 1)] = static_cast<int>(it - out.begin()) + 1;
  }
  if (by_number)
    std::stable_sort(out.begin(), out.end(), [](const Species_Total& a, const Species_Total& b) {
      // Species without a number get one past the largest and go to the end. The stable sort keeps
      // them in order of appearance.
      const int x = a.Species.Number == 0 ? job::kMaxSpecies + 1 : a.Species.Number;
      const int y = b.Species.Number == 0 ? job::kMaxSpecies + 1 : b.Species.Number;
      return x < y;
    });
  return out;
}

// Halves round away from zero: 2.5 gives 3.
int nearest(float v) noexcept { return static_cast<int>(std::lround(static_cast<double>(v))); }

}  // namespace

void Replace_Substring(std::string& text, std::string_view old, std::string_view repl) {
  // The text is treated as a field of fixed length. Its size on entry is restored after each
  // replacement, so a longer result loses its tail and a shorter one is filled with blanks. For
  // example "a,b " with "," replaced by two blanks becomes "a  b", still four characters.
  const std::size_t declared = text.size();
  const std::string_view key = trimmed(old);
  if (key.empty()) return;
  std::size_t from = 0;
  while (true) {
    // The used length changes with each replacement, so it is measured again on every pass. A
    // match that starts in the blank padding ends the loop.
    const std::size_t limit = trimmed(text).size();
    const std::size_t p = text.find(old, from);
    if (p == std::string::npos || p >= limit) break;
    text = text.substr(0, p) + std::string(repl) + text.substr(std::min(text.size(), p + key.size()));
    text.resize(declared, ' ');
    // Go on after the replacement, so that a replacement holding the text
    // replaced is not replaced again.
    from = p + repl.size();
    if (from >= declared) break;
  }
}

// ---------------------------------------------------------------------------
// Structure-drawing file.
// ---------------------------------------------------------------------------
void Write_Structure_Drawing_File(int p) {
  if (p < 1 || p > job::kMaxPhases) return;
  const auto& pc = job::Phase(p);
  // Jvi picks one of two file layouts. For any other value the function returns before opening a
  // file.
  if (pc.Jvi != 1 && pc.Jvi != 2) return;
  int unit = 0;
  if (!open_run_file(15, 0, p, unit)) return;
  const auto& areas = codes::Phase_Areas(p);
  const auto& cell = areas.Cell;
  const auto& spg = areas.Space_Group;
  const std::string_view name = areas.Phase_Name_Line.view();
  const std::string symbol = padded(pc.Spg_Symbol.view(), 20);
  const int offset = atoms_before(p);
  const int nat = atom_count(p, offset);
  // lc refers to the library's shared record and is not a copy. Another call that sets the
  // centring before the last use of lc would change the letter and code written here.
  sym::Set_Lattice_Centring(symbol);
  const auto& lc = sym::Current_Lattice_Centring;
  std::string l;
  if (pc.Jvi == 1) {
    put(unit, "TITL " + padded(name, 70));
    put(unit, "Remark: " + symbol);
    l = "CELL ";
    cell_fields(l, cell, 10, 4);
    put(unit, l);
    if (nat == 0) put(unit, "");
    for (int i = 1; i <= nat; ++i) {
      const auto& a = job::Atom(offset + i);
      l = "ATOM ";
      l += a.Label.view();
      l += ' ';
      for (int c = 0; c < 3; ++c) tx::put_f(l, a.P[static_cast<std::size_t>(c)], 10, 5);
      put(unit, l);
    }
    // The operator count is limited to the operators really stored, so the index below stays in
    // range.
    const int nsym = std::min<int>(pc.Nsym, static_cast<int>(spg.Ops.size()));
    for (int s = 1; s <= nsym; ++s) {
      const auto& op = spg.Ops[static_cast<std::size_t>(s - 1)];
      l = "SYMM ";
      for (std::size_t i = 0; i < 3; ++i) {
        // Each row of the operator is written with its translation first: x + 1/2 gives 0.500000
        // followed by 1 0 0.
        tx::put_f(l, op.Trans[i], 12, 6);
        for (std::size_t j = 0; j < 3; ++j) tx::put_i(l, op.Rot[i][j], 4);
      }
      put(unit, l);
    }
    // For a centrosymmetric group the inverted image is written shifted by one cell along each
    // axis, 1 - x in place of -x.
    if (pc.Cen == 2) put(unit, "DUPL  1-X,1-Y,1-Z");
    static constexpr std::array<std::string_view, 6> kCentring = {
        "X, 1/2+Y, 1/2+Z    ", "1/2+X, Y, 1/2+Z    ", "1/2+X, 1/2+Y, Z    ", "1/2+X, 1/2+Y, 1/2+Z",
        "1/3+X, 2/3+Y, 2/3+Z", "2/3+X, 1/3+Y, 1/3+Z"};
    if (lc.Num_Lattice_Vectors > 1) {
      const int code = lc.Lattice_Code;
      auto dupl = [&](std::size_t k) { put(unit, "DUPL " + std::string(kCentring[k])); };
      // Codes 2 to 5 have a single vector, at index code - 2, so code 5 takes entry 3, the body
      // centring. Code 6 needs both rhombohedral vectors and code 7 the three face centrings. Any
      // other code writes nothing.
      if (code >= 2 && code <= 5) dupl(static_cast<std::size_t>(code - 2));
      else if (code == 6) dupl(4), dupl(5);
      else if (code == 7) dupl(0), dupl(1), dupl(2);
    }
    put(unit, "BOX    0.05  0.05  0.05");
    put(unit, "ADD");
    put(unit, "END");
  } else {
    // A blank letter in the shared record is replaced by the one read from the symbol.
    const char letter = lc.Lattice_Letter == ' ' ? lattice_of(symbol) : lc.Lattice_Letter;
    put(unit, "TITL " + padded(name, 70) + "   " + letter);
    l = "CELL ";
    cell_fields(l, cell, 10, 4);
    put(unit, l);
    put(unit, "SPGR " + symbol);
    // Fixed drawing settings for the user to edit. In this layout the atoms follow the END record,
    // whereas the other layout closes with it.
    for (const char* f : {"FORM 4", "VIEW 1 0 0", "XYZR  -0.2 1.2 -0.2 1.2 -0.20 1.20", "OCTA 90 10 2.1 0.1",
                          "TETR 109 10 1.7 0.36", "SHAD -1 ", "BZRR 3.25 !Put here the correct information",
                          "PARA 1 1 1 1 1 1 1 3.3", "END"})
      put(unit, f);
    for (int i = 1; i <= nat; ++i) {
      const auto& a = job::Atom(offset + i);
      // Padding to four characters makes the indices 1 to 3 valid for short labels too.
      std::string lab = padded(a.Label.view(), 4);
      auto digit = [](char c) { return c >= '0' && c <= '9'; };
      std::string element, number;
      // A digit in second place means a one-letter element: "O1" splits into "O" and "1".
      // Otherwise two letters are taken, so "Fe2" gives "Fe" and "2". A label with no digit in
      // third place gets the number 1, so "Fe" gives "Fe" and " 1".
      if (digit(lab[1])) {
        element = lab.substr(0, 1), number = lab.substr(1, 3);
      } else {
        if (!digit(lab[2])) lab[2] = ' ', lab[3] = '1';
        element = lab.substr(0, 2), number = lab.substr(2, 2);
      }
      l = element + " " + number;
      for (int c = 0; c < 3; ++c) tx::put_f(l, a.P[static_cast<std::size_t>(c)], 10, 5);
      put(unit, l);
    }
  }
  job::Close_Result_Unit(unit);
}

// ---------------------------------------------------------------------------
// SHELX-type instruction file of phase 1.
// ---------------------------------------------------------------------------
void Write_Shelx_Ins(int n) {
  // The structure is that of phase 1 whatever n is; the pattern number selects the wavelength and
  // the species table.
  if (n < 1 || n > job::kMaxPatterns) return;
  auto& jd = job::Job();
  int unit = 0;
  if (!open_run_file(17, 0, 1, unit)) return;
  const auto& pc = job::Phase(1);
  const auto& areas = codes::Phase_Areas(1);
  const auto& cell = areas.Cell;
  const auto& spg = areas.Space_Group;
  const auto& pp = job::Phase_Pattern(1, n);
  put(unit, "TITL " + std::string(title_text(jd.Files.Title.view())));
  std::string l = "CELL ";
  // With |Irf| = 4 or Cry = 4 the wavelength is the one stored for this phase in this pattern;
  // otherwise it is the pattern's first wavelength.
  const float lambda = (std::abs(pp.Irf) == 4 || jd.Control.Cry == 4) ? pp.Lambda : job::Pattern(n).Lambda1;
  tx::put_f(l, lambda, 8, 4);
  cell_fields(l, cell, 10, 4);
  put(unit, l);
  l = "ZERR ";
  tx::put_i(l, 1, 4);
  // Z is written as 1 and the deviations are fixed values, 0.001 for the lengths and 0 for the
  // angles. They do not come from the refinement.
  for (float z : {0.001f, 0.001f, 0.001f, 0.0f, 0.0f, 0.0f}) tx::put_f(l, z, 10, 4);
  put(unit, l);
  const char letter = lattice_of(pc.Spg_Symbol.view());
  const std::string_view letters = "PIRFABC";
  const std::size_t li = letters.find(letter);
  const bool standard = li != std::string_view::npos;
  const int latt = (standard ? static_cast<int>(li) + 1 : 1) * (pc.Cen == 1 ? -1 : 1);
  l = "LATT ";
  tx::put_i(l, latt, 3);
  put(unit, l);
  const int nsym = std::min<int>(pc.Nsym, static_cast<int>(std::min(spg.Ops.size(), spg.Op_Symbols.size())));
  // SHELX implies the identity, so the list starts with the second operator. This relies on the
  // identity being stored first.
  for (int j = 2; j <= nsym; ++j) put(unit, "SYMM " + std::string(spg.Op_Symbols[static_cast<std::size_t>(j - 1)].view()));
  if (!standard) {
    // An explicit centring: every reduced operator with every centring vector.
    for (std::size_t c = 1; c < spg.Centring_Vectors.size(); ++c)
      for (int j = 1; j <= nsym; ++j) {
        const auto& op = spg.Ops[static_cast<std::size_t>(j - 1)];
        tavelox::Vec3<float> t{};
        for (std::size_t k = 0; k < 3; ++k) {
          float v = op.Trans[k] + spg.Centring_Vectors[c][k];
          // Brings the translation into the range from 0 up to 1: 0.75 + 0.5 gives 0.25, and -0.25
          // gives 0.75.
          v -= std::floor(v);
          // Rounding can leave a whole translation just under 1, for example 0.999995, which would
          // otherwise be written as a full cell shift.
          if (v > 0.99999f) v = 0.0f;
          t[k] = v;
        }
        put(unit, "SYMM " + sym::Symmetry_Op_Text_I(op.Rot, t));
      }
  }
  std::vector<int> place;
  // The unsorted list is needed here: the place of each atom's species must be its position among
  // the SFAC entries.
  const std::vector<Species_Total> species = species_totals(n, false, &place);
  // SFAC entries on lines of at most 80 characters (several SFAC lines
  // number their entries on), so that no species is lost.
  l = "SFAC";
  for (const auto& s : species) {
    std::string next(trimmed(l));
    next += "  ";
    next += padded(s.Species.Symbol, 4);
    // The length is tested without trailing blanks. When the new symbol does not fit, the line is
    // written without it and the symbol opens the next SFAC line.
    if (trimmed(next).size() > 80) {
      put(unit, trimmed(l));
      l = "SFAC  " + padded(s.Species.Symbol, 4);
    } else {
      l = next;
    }
  }
  put(unit, trimmed(l));
  l = "UNIT ";
  // The numbers must follow the order of the SFAC entries. They are whole numbers, so a total of
  // 23.6 is written as 24.
  for (const auto& s : species) tx::put_i(l, nearest(s.Total), 4);
  put(unit, l);
  for (const char* f : {"OMIT  ", "L.S.  3 ", "WGHT  0.000 ", "FMAP  2  -3  28  60  0 ", "GRID -2  -2  -2   2   2   2",
                        "FVAR  1.0"})
    put(unit, f);
  const int nat = atom_count(1, 0);
  const float general = static_cast<float>(std::max(1, spg.Multiplicity));
  // The first atom with a non-zero Occ is taken as fully occupying its site, and the others are
  // scaled with it. With 4 positions out of 8 and Occ 0.25 the scale is 4 / (8 x 0.25) = 2, and
  // the atom's factor becomes 0.25 x 2 = 0.5. With no occupied atom the scale stays 1.
  float scale = 1.0f;
  for (int i = 1; i <= nat; ++i) {
    const auto& a = job::Atom(i);
    if (a.P[job::atom_index::kOcc] != 0.0f) {
      scale = site_multiplicity(a, spg) / (general * a.P[job::atom_index::kOcc]);
      break;
    }
  }
  const bool iso_only = std::abs(pc.Jbt) == 4;
  for (int i = 1; i <= nat; ++i) {
    const auto& a = job::Atom(i);
    // In SHELX an added 10 holds a parameter fixed, so 10.5 means a factor of 0.5 that is not
    // refined.
    const float sof = 10.0f + a.P[job::atom_index::kOcc] * scale;
    l.assign(a.Label.view());
    l += ' ';
    tx::put_i(l, place[static_cast<std::size_t>(i - 1)], 2);
    l += ' ';
    for (int c = 0; c < 3; ++c) tx::put_f(l, a.P[static_cast<std::size_t>(c)], 12, 5);
    tx::put_f(l, sof, 12, 5);
    // An atom gets one isotropic value unless its N_t is 2; |Jbt| = 4 forces the isotropic form
    // for the whole phase.
    if (a.N_t != 2 || iso_only) {
      // The divisor is 8 pi squared, which turns B into U: B = 0.7896 gives U = 0.0100.
      tx::put_f(l, a.P[job::atom_index::kBiso] / 78.95683f, 12, 5);
      put(unit, l);
      continue;
    }
    const std::array<float, 6> beta = {a.P[job::atom_index::kBeta11], a.P[job::atom_index::kBeta22],
                                       a.P[job::atom_index::kBeta33], a.P[job::atom_index::kBeta12],
                                       a.P[job::atom_index::kBeta13], a.P[job::atom_index::kBeta23]};
    const std::array<float, 6> u = tavelox::cell::Betaij_To_Uij(beta, cell);
    tx::put_f(l, u[0], 12, 5);
    tx::put_f(l, u[1], 12, 5);
    l += " = ";
    put(unit, l);
    l.assign(10, ' ');
    // SHELX expects U11 U22 U33 U23 U13 U12, while the array runs 11, 22, 33, 12, 13, 23; hence
    // the order 2, 5, 4, 3 after the first two. The equals sign above announces this continuation
    // line, which must begin with blanks.
    for (std::size_t k : {std::size_t{2}, std::size_t{5}, std::size_t{4}, std::size_t{3}}) tx::put_f(l, u[k], 12, 5);
    put(unit, l);
  }
  put(unit, "HKLF 3");
  put(unit, "END  ");
  job::Close_Result_Unit(unit);
}

// ---------------------------------------------------------------------------
// Density-map input template.
// ---------------------------------------------------------------------------
void Write_Fourier_Template(int n) {
  if (n < 1 || n > job::kMaxPatterns) return;
  auto& jd = job::Job();
  int unit = 0;
  if (!open_run_file(17, n, 1, unit)) return;
  const auto& pc = job::Phase(1);
  const auto& areas = codes::Phase_Areas(1);
  const auto& spg = areas.Space_Group;
  const std::string code(trimmed(jd.Files.Control_Code.view()));
  put(unit, "  ! Template file to be used with the program FOURIER");
  put(unit, "  ! Title of the job");
  put(unit, "Titl  " + std::string(title_text(jd.Files.Title.view())));
  put(unit, "");
  put(unit, "  ! Cell parameters");
  std::string l = "Cell  ";
  cell_fields(l, areas.Cell, 10, 4);
  put(unit, l);
  put(unit, "");
  const int nat = atom_count(1, 0);
  if (nat > 0) {
    put(unit, "  ! Atoms in the asymmetric unit ");
    const float general = static_cast<float>(std::max(1, spg.Multiplicity));
    // Occupancies relative to a full site, with the effect of the site symmetry taken out.
    std::vector<float> o(static_cast<std::size_t>(nat));
    for (int i = 1; i <= nat; ++i) {
      const auto& a = job::Atom(i);
      o[static_cast<std::size_t>(i - 1)] = a.P[job::atom_index::kOcc] / (site_multiplicity(a, spg) / general);
    }
    // The occupancies are scaled so that the first site is full. If the second atom shares its
    // position, the two are counted together: 0.35 and 0.15 give s = 0.5 and are written as 0.7
    // and 0.3.
    float s = o[0];
    if (nat >= 2) {
      const auto& a = job::Atom(1);
      const auto& b = job::Atom(2);
      // Coordinates are compared as they stand, so positions that differ by a lattice translation
      // count as different.
      if (std::fabs(a.P[job::atom_index::kX] - b.P[job::atom_index::kX]) +
              std::fabs(a.P[job::atom_index::kY] - b.P[job::atom_index::kY]) +
              std::fabs(a.P[job::atom_index::kZ] - b.P[job::atom_index::kZ]) <
          0.001f)
        s += o[1];
    }
    // An empty first site, or a quotient that is not finite, cannot serve as divisor. Dividing by
    // 1 keeps the other values, and the listing says so.
    if (s == 0.0f || !std::isfinite(s)) {
      tx::write_record(job::kListingUnit,
                       " => Fourier template: the first site is empty; the occupancies are written as refined");
      s = 1.0f;
    }
    for (int i = 1; i <= nat; ++i) {
      const auto& a = job::Atom(i);
      l = "Atom  ";
      l += a.Label.view();
      for (int c = 0; c < 3; ++c) tx::put_f(l, a.P[static_cast<std::size_t>(c)], 10, 5);
      tx::put_f(l, o[static_cast<std::size_t>(i - 1)] / s, 10, 5);
      put(unit, l);
    }
  }
  put(unit, "");
  put(unit, "  ! Space group symbol");
  put(unit, "Spgr " + padded(pc.Spg_Symbol.view(), 20));
  put(unit, "");
  put(unit, "  ! Type of Fourier synthesis ");
  const int fou = job::Pattern(n).Fou;
  const int jbt = std::abs(pc.Jbt);
  // |Jbt| of 2 or 3 asks for a Patterson map whatever Fou is. Otherwise a negative Fou means a
  // difference map, and zero or a positive value a map of the observed structure factors.
  put(unit, jbt == 2 || jbt == 3 ? "Fourier Patt FOSQ" : fou < 0 ? "Fourier Diff " : "Fourier Fobs ");
  put(unit, "");
  put(unit, "  ! Name of the Fourier-reflection file");
  put(unit, "File  fou " + code + job::Pattern_Suffix(n) + ".fou");
  put(unit, "");
  put(unit, "  ! Format of the Fourier-reflection file");
  // A format record is written for |Fou| of 3 or 4, as its columns must match the reflection file.
  // For other values the template gives none.
  if (std::abs(fou) == 3 || std::abs(fou) == 4) {
    put(unit, std::abs(fou) == 3 ? "Form    h k l   A  B  fo " : "Form    h k l fo fc phase");
    put(unit, "");
  }
  put(unit, "  ! List distances");
  put(unit, "List   dist  0.6  2.6");
  put(unit, "");
  put(unit, "  ! Standard output binary file");
  put(unit, "File   bin");
  put(unit, "");
  put(unit, "  ! Peak search ");
  l = "Scan ";
  // The peak search asks for at least five peaks: 3 atoms give 5, 12 atoms give 12.
  tx::put_i(l, std::max(nat, 5), 3);
  put(unit, l);
  put(unit, "");
  put(unit, "  ! End of file");
  put(unit, "End ");
  job::Close_Result_Unit(unit);
}

// ---------------------------------------------------------------------------
// Charge-flipping and map-analysis inputs.
// ---------------------------------------------------------------------------
namespace {

// Both writers below take their title, cell, group, operators and composition from here, so the
// two inputs of one job describe the same crystal.
struct Flip_Texts {
  std::string title, cell, group, composition;
  std::vector<std::string> operators;
};

Flip_Texts flip_texts(int n) {
  Flip_Texts f;
  auto& jd = job::Job();
  const auto& areas = codes::Phase_Areas(1);
  const auto& spg = areas.Space_Group;
  f.title = "title " + std::string(title_text(jd.Files.Title.view()));
  f.cell = "cell ";
  cell_fields(f.cell, areas.Cell, 10, 4);
  f.group = "# Space group  " + std::string(trimmed(spg.HM_Symbol.view()));
  // The count is the full multiplicity and not Nsym, so centred and inverted operators are listed
  // too, as far as the record holds their symbols.
  const int m = std::min<int>(spg.Multiplicity, static_cast<int>(spg.Op_Symbols.size()));
  for (int j = 1; j <= m; ++j) {
    const std::string_view s = trimmed(spg.Op_Symbols[static_cast<std::size_t>(j - 1)].view());
    // Room for every comma's second blank, so that no operator is cut.
    const auto commas = static_cast<std::size_t>(std::count(s.begin(), s.end(), ','));
    // Replace_Substring keeps the field length, and each comma grows by one character. "x,y,z" has
    // two commas and needs 7 places where it had 5.
    std::string line = padded(s, std::max<std::size_t>(48, s.size() + commas));
    Replace_Substring(line, ",", "  ");
    line.resize(std::max<std::size_t>(48, trimmed(line).size()), ' ');
    f.operators.push_back(std::move(line));
  }
  std::string text;
  // Sorted by species number. No places are asked for, since the composition names its species by
  // symbol.
  for (const auto& s : species_totals(n, true)) {
    std::string name(trimmed(s.Species.Symbol));
    // Symbols are brought to the usual spelling: "FE" becomes "Fe" and "o" becomes "O".
    if (name.size() > 1) {
      name[0] = tavelox::upper_ascii(name[0]);
      for (std::size_t k = 1; k < name.size(); ++k) name[k] = tavelox::lower_ascii(name[k]);
    } else {
      for (char& c : name) c = tavelox::upper_ascii(c);
    }
    text = std::string(trimmed(text)) + "  " + name + padded(tx::fmt_i(nearest(s.Total), 0), 4);
  }
  // Without atoms the line starts with "#", so the sample composition is a comment to be edited
  // and not a statement about this crystal.
  f.composition = is_blank(text) ? "#composition C62 H46 N14 (cell content !)" : "composition " + std::string(trimmed(text));
  return f;
}

void operator_block(int unit, const Flip_Texts& f) {
  put(unit, "symmetry");
  for (const auto& o : f.operators) put(unit, o);
  put(unit, "endsymmetry");
}

}  // namespace

void Write_Superflip_Input(int n) {
  if (n < 1 || n > job::kMaxPatterns) return;
  // The texts are built before the file is opened. The views in the lists below point into f,
  // which must therefore live until the last record is written.
  const Flip_Texts f = flip_texts(n);
  int unit = 0;
  if (!open_run_file(25, 0, 1, unit)) return;
  const std::string code(trimmed(job::Job().Files.Control_Code.view()));
  for (std::string_view s : {std::string_view("# Superflip input file from Zenthrop"), std::string_view(""),
                             std::string_view(f.title), std::string_view("perform CF"), std::string_view("terminal yes"),
                             std::string_view("# keywords describing the file output"), std::string_view(""),
                             std::string_view("outputfile superflip.xplor"), std::string_view("outputformat xplor"),
                             std::string_view(""), std::string_view("# keywords describing crystallographic data"),
                             std::string_view(""), std::string_view("dimension 3"), std::string_view("realdimension 3"),
                             std::string_view("voxel  AUTO"), std::string_view(f.cell), std::string_view(""),
                             std::string_view(f.group), std::string_view("")})
    put(unit, s);
  // The operators go between the two lists, directly after the group comment and ahead of the
  // algorithm keywords.
  operator_block(unit, f);
  for (std::string_view s :
       {std::string_view(""), std::string_view("# keywords influencing the algorithm"), std::string_view(""),
        std::string_view("derivesymmetry yes"), std::string_view("searchsymmetry average"), std::string_view("delta AUTO"),
        std::string_view("weakratio   0.00"), std::string_view("biso        2.500"), std::string_view("randomseed  AUTO"),
        std::string_view("maxcycles 10000"), std::string_view("normalize no"), std::string_view(f.composition),
        std::string_view("polish yes"), std::string_view("coverage yes"),
        std::string_view("convergencemode normal       0.80"), std::string_view("expandedlog no"),
        std::string_view("bestdensities 1"), std::string_view("repeatmode  1"), std::string_view(""),
        std::string_view("# Reflection list, as intensities (F**2)"), std::string_view(""),
        std::string_view("dataformat shelx")})
    put(unit, s);
  // The reflections are not copied: the record names the .fou file of pattern n, built from the
  // same code and suffix as in Write_Fourier_Template. That file has to exist when the program is
  // run.
  put(unit, "fbegin  " + code + job::Pattern_Suffix(n) + ".fou");
  put(unit, "endf");
  job::Close_Result_Unit(unit);
}

// The density read here is superflip.xplor, the output name set in Write_Superflip_Input. The two
// names must be changed together.
void Write_EDMA_Input(int n) {
  if (n < 1 || n > job::kMaxPatterns) return;
  const Flip_Texts f = flip_texts(n);
  int unit = 0;
  if (!open_run_file(26, 0, 1, unit)) return;
  for (std::string_view s :
       {std::string_view("# EDMA input file from Zenthrop"), std::string_view(""), std::string_view(f.title),
        std::string_view("# keywords describing the file output"), std::string_view(""),
        std::string_view("inputfile superflip.xplor"), std::string_view("outputbase superflip"),
        std::string_view("export edma.ins"), std::string_view("centerofcharge yes"), std::string_view(f.composition),
        std::string_view("numberofatoms composition"), std::string_view("plimit 1.5 sigma"), std::string_view(""),
        std::string_view("# keywords describing crystallographic data"), std::string_view(f.cell),
        std::string_view(""), std::string_view(f.group), std::string_view("")})
    put(unit, s);
  operator_block(unit, f);
  job::Close_Result_Unit(unit);
}

void Install_Structure_File_Writers() noexcept {
  // The final stage and the refinement cycle each keep their own pointer to the writer, so both
  // are set. Calling this again stores the same values.
  Final_Writers().Write_QVB_Files = &Write_QVB_Files;
  cycle::Cycle_Services().Write_QVB_Files = &Write_QVB_Files;
}

}  // namespace refine::results
