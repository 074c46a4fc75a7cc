// Pairolin's input reader: the tvl file divided into pattern blocks and phase
// blocks, the keywords of each, the structure of every phase with U_ij and
// site occupancies, its cell atoms, formula, mean scattering power and number
// density, and the normalised concentrations and weights. The listing is the
// open unit Pdf_Out_Unit; console lines go to Console_Unit.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/atoms.h"
#include "crystal/cell.h"
#include "foundations/textio_format.h"
#include "foundations/textio_list_directed.h"
#include "foundations/strings_text.h"
#include "scattering/chemtables.h"
#include "spacegroups/symmetry_build.h"
#include "tools/pair_distribution/pair_distribution.h"

namespace tools::pair_distribution {

namespace {

namespace tx = tavelox::textio;
namespace sio = tavelox::structure_io;

// Counted after leading blanks are dropped. Numeric values are read from the upper-case copy cut
// at this length, so a number past it is not seen; titles and file names come from the uncut line.
constexpr std::size_t kKeywordLineLength = 140;
constexpr double kMaxCellAtoms = 4.0e6;
// The observed-file layout taken when PDFFORMAT names none: four columns
// (r, G, a dropped column, sigma) after a "#### start data" header line.
constexpr std::string_view kDefaultPdfFormat = "four_columns";

void console(std::string_view line) { tx::write_record(PDF_Job_Data.Console_Unit, line); }
void listing(std::string_view line) { tx::write_record(PDF_Job_Data.Pdf_Out_Unit, line); }

// Records the message in the library's error state and clears ok, but does not stop anything
// itself. It returns void so that a void caller can leave with "return fail(...)"; a caller that
// goes on must test ok.
void fail(bool& ok, std::string_view message) {
  tavelox::set_error(sio::FileFormats_Error, sio::FileFormats_Error_Text, message);
  ok = false;
}

// One line of a block as the keyword scan sees it.
struct Keyword_Line {
  std::string upper;    // left-adjusted, upper case, at most 140 characters
  std::string keyword;  // "" for comments and blank lines
  // Index in upper of the first blank after the keyword, or the length of upper when nothing
  // follows; values_of starts there. It stays 0 for comments and blank lines.
  std::size_t word_end = 0;
  std::string text;     // the rest of the input line after the first word, left-adjusted
  int number = 0;       // line number in the file
};

// Splits a line into its keyword and two forms of the remainder: upper-case text for numbers,
// original case for names. block_word is the marker of the block being read, so that numbered
// markers compare equal to one keyword.
Keyword_Line keyword_line(const std::string& raw, int number, std::string_view block_word) {
  Keyword_Line k;
  k.number = number;
  const std::string_view left = tx::trim_left(raw);
  const std::string cut(left.substr(0, std::min(left.size(), kKeywordLineLength)));
  k.upper = std::string(tx::trim_right(tavelox::strings::Upper_Case_Copy(cut)));
  // Leaving here keeps keyword empty, which is the sign block_lines uses to drop the line.
  if (k.upper.empty() || k.upper[0] == '!') return k;
  k.word_end = std::min(k.upper.find(' '), k.upper.size());
  k.keyword = k.upper.substr(0, k.word_end);
  // "PHASE_2 0.5" gets the keyword "PHASE_", but word_end stays 7, past the digit. The values
  // therefore begin at 0.5, and the phase number is not taken for the concentration.
  if (k.keyword.starts_with(block_word)) k.keyword = std::string(block_word);
  // The end of the word is sought again in the uncut line, because k.text must keep the user's
  // upper and lower case for file names and titles.
  const std::size_t end_raw = std::min(left.find(' '), left.size());
  k.text = std::string(tx::trim(left.substr(end_raw)));
  return k;
}

// The view points into k.upper, so it must not outlive the Keyword_Line it was taken from.
std::string_view values_of(const Keyword_Line& k) { return std::string_view(k.upper).substr(k.word_end); }

// The warning of values that cannot all be read, on the listing and the console.
void unreadable(const Keyword_Line& k, std::string_view file, std::string_view what) {
  const std::string line = " => Warning! The values of " + k.keyword + " on line " + tx::fmt_i(k.number, 0) +
                           " of file " + std::string(file) + " cannot be read: " + std::string(what);
  listing(line);
  console(line);
}

// Reads n reals after the keyword; false (values untouched) when not all can be read.
bool read_reals(const Keyword_Line& k, std::span<float* const> values) {
  // The numbers go to a scratch vector first and are copied out after the whole list has been
  // read, so a line that breaks off halfway leaves no mixture of old and new values. The vector
  // has its full size from the start because the read items keep pointers to its elements.
  std::vector<float> v(values.size(), 0.0f);
  std::vector<tx::InItem> items;
  for (float& x : v) items.emplace_back(&x);
  if (tx::read_list(values_of(k), std::span<const tx::InItem>(items)) != 0) return false;
  for (std::size_t i = 0; i < v.size(); ++i) *values[i] = v[i];
  return true;
}

// One real with its fallback and the warning when unreadable.
void real_keyword(const Keyword_Line& k, std::string_view file, float& value, float fallback) {
  // On failure the fallback replaces whatever value held before, including a value set by an
  // earlier line or by the structure's own initialiser. The run goes on; unreadable numbers are a
  // warning here, not an error.
  float* p[] = {&value};
  if (!read_reals(k, p)) {
    value = fallback;
    unreadable(k, file, "default " + (fallback == 0.0f ? std::string("0.0") : tx::fmt_f(fallback, 0, 1)) + " taken");
  }
}

// ------------------------------------------------------------ blocks

void divide_blocks(bool& ok) {
  PDF_Job_Data_Type& job = PDF_Job_Data;
  const int n = job.Input_Lines.Nlines;
  // One past the last line, in the whole table, so that the entry after the last block closes it
  // at the end of the file.
  job.Phase_Block_Lines.fill(n + 1);
  job.Pattern_Block_Lines.fill(n + 1);
  job.Phase_Block_Lines[0] = 1;
  job.Pattern_Block_Lines[0] = 1;
  job.Num_Patterns = 0;
  job.Num_Phases = 0;
  for (int i = 1; i <= n; ++i) {
    const std::string& raw = job.Input_Lines.Line[static_cast<std::size_t>(i - 1)];
    const std::string_view left = tx::trim_left(raw);
    const std::string up = tavelox::strings::Upper_Case_Copy(left.substr(0, std::min(left.size(), kKeywordLineLength)));
    if (up.starts_with("PHASE_")) {
      // The count is raised and tested before it is used as an index, so a surplus block is
      // refused before anything is written for it.
      if (++job.Num_Phases > Max_Phases) return fail(ok, " => Too many phases in this file ");
      job.Phase_Block_Lines[static_cast<std::size_t>(job.Num_Phases - 1)] = i;
    } else if (up.starts_with("PATTERN_")) {
      if (++job.Num_Patterns > Max_Patterns) return fail(ok, " => Too many patterns in this file ");
      job.Pattern_Block_Lines[static_cast<std::size_t>(job.Num_Patterns - 1)] = i;
    }
  }
  if (job.Num_Patterns == 0) job.Num_Patterns = 1;
  if (job.Num_Phases == 0) job.Num_Phases = 1;
  if (job.Phase_Block_Lines[0] > 1)
    job.Pattern_Block_Lines[static_cast<std::size_t>(job.Num_Patterns)] = job.Phase_Block_Lines[0];
}

// The lines of block k (0-based) of a table of block starts.
template <std::size_t N>
std::vector<Keyword_Line> block_lines(const std::array<int, N>& starts, int k, std::string_view block_word) {
  // The marker line itself is part of the block: its value is the pattern's weight or the phase's
  // concentration.
  std::vector<Keyword_Line> out;
  const auto& lines = PDF_Job_Data.Input_Lines.Line;
  const int first = starts[static_cast<std::size_t>(k)];
  const int last = std::min(starts[static_cast<std::size_t>(k + 1)] - 1, static_cast<int>(lines.size()));
  for (int i = first; i <= last; ++i) {
    Keyword_Line kl = keyword_line(lines[static_cast<std::size_t>(i - 1)], i, block_word);
    if (!kl.keyword.empty()) out.push_back(std::move(kl));
  }
  return out;
}

void pattern_keyword(const Keyword_Line& k, std::string_view file, PDF_Pattern& p, bool& ok) {
  // Words not known here are skipped without a message, since the block may hold lines meant for
  // other readers. When a keyword is repeated, the later line replaces the earlier values.
  const std::string& key = k.keyword;
  if (key == "PATTERN_") {
    real_keyword(k, file, p.Weight, 1.0f);
  } else if (key == "TITLE") {
    p.Title = k.text;
  } else if (key == "JOBTYPE" || key == "RADIATION") {
    // The first letter decides, in either case, so "Neutrons" and "n" mean the same. An empty
    // value becomes a blank and ends as an error, because no radiation can be assumed.
    const char c = k.text.empty() ? ' ' : k.text[0];
    if (c == 'N' || c == 'n') {
      p.Job_Type = 1;
      console(" => Neutrons Job ....");
    } else if (c == 'X' || c == 'x') {
      p.Job_Type = 0;
      console(" => X-rays Job ....");
    } else {
      fail(ok, "Don't understand the radiation type");
    }
  } else if (key == "PDFGETFILE") {
    p.Pdf_File = k.text.empty() ? std::string_view("pdf_pattern.dat") : std::string_view(k.text);
    listing(" => Observed PDF patterns are taken from '" + std::string(p.Pdf_File.trimmed()) + "' file");
  } else if (key == "PDFFORMAT") {
    p.Pdf_Format = k.text.empty() ? kDefaultPdfFormat : std::string_view(k.text);
    listing(" => PDF pattern format is '" + std::string(p.Pdf_Format.trimmed()) + "'");
  } else if (key == "PDF_RANGE") {
    // The order on the line is start, step, end. If one of the three is unreadable, all three take
    // their defaults, so the range stays consistent.
    float* v[] = {&p.Rmin, &p.Dr, &p.Rmax};
    if (!read_reals(k, v)) {
      p.Rmin = 0.1f;
      p.Dr = 0.01f;
      p.Rmax = 20.0f;
      unreadable(k, file, "defaults 0.1 0.01 20.0 taken");
    }
    console(" => PDF pattern calculated in range: " + tx::fmt_f(p.Rmin, 8, 2) + "  --> " + tx::fmt_f(p.Rmax, 8, 2) +
            " angstroms");
    // Both ends count as points, hence the added 1; the extra 0.02 covers float rounding before
    // the cut to an integer. For 0.1 0.01 20.0 the quotient is about 1990, the span about 1991.02
    // and Npts 1991; a quotient of 1989.99 still gives 1991.
    const float span = p.Dr != 0.0f ? (p.Rmax - p.Rmin) / p.Dr + 1.02f : 0.0f;
    // Converting a NaN, an infinity or a value outside the int range is undefined in C++, so such
    // a span, like a step of zero, gives no points.
    p.Npts = std::isfinite(span) && std::fabs(span) < 2.0e9f ? static_cast<int>(span) : 0;
  } else if (key == "SCALE_FACTOR") {
    real_keyword(k, file, p.Scale_Factor, 1.0f);
  } else if (key == "DAMP") {
    real_keyword(k, file, p.Damp, 0.0f);
  } else if (key == "BROAD") {
    real_keyword(k, file, p.Broad, 0.0f);
  } else if (key == "QMAX") {
    float q = 0.0f;
    float* v[] = {&q};
    if (read_reals(k, v)) {
      p.Qmax = q;
      // The value is stored in either case, but the cut is switched on just above 3.0: "QMAX 2.5"
      // leaves Qmax at 2.5 without turning the cut on.
      if (q > 3.0f) p.Qmax_Cut = true;
    } else {
      p.Qmax = 0.0f;
      unreadable(k, file, "default 0 taken");
    }
  } else if (key == "MODIF") {
    // Set before the values are read, so the keyword counts as given even when its numbers fall
    // back to the defaults.
    p.Modif_Given = true;
    float* v[] = {&p.Modif[0], &p.Modif[1], &p.Modif[2]};
    if (!read_reals(k, v)) {
      p.Modif = {0.95f, 10.0f, 0.0f};
      unreadable(k, file, "defaults 0.95 10.0 0.0 taken");
    }
  }
}

// ------------------------------------------------------------ phases

// Step 2: every atom's thermal values as U_ij.
void thermal_to_u(Atom_List_Type& atoms, const Cell_Type& cell) {
  namespace cl = tavelox::cell;
  for (Atom_Type& a : atoms.Atom) {
    if (a.ThType == "isotr") {
      // Values up to 0.001 count as missing and are raised, so that no isotropic atom goes on with
      // a zero or negative thermal value.
      if (a.Biso <= 0.001f) {
        console(" => Warning! Atom " + std::string(a.Lab.trimmed()) +
                " has a zero or negative Biso -> changed to Biso=0.1");
        a.Biso = 0.1f;
      }
      // An isotropic B is turned into betas and those into U_ij. Both steps use the cell, which
      // must be the same one for the two conversions to fit together.
      a.U = cl::Betaij_To_Uij(cl::Biso_To_Betaij(a.Biso, cell), cell);
      a.Utype = "u_ij";
    } else if (a.ThType == "aniso" && !(a.Utype == "u_ij")) {
      if (a.Utype == "beta") {
        a.U = cl::Betaij_To_Uij(a.U, cell);
        a.U_Std = cl::Betaij_To_Uij(a.U_Std, cell);
      } else if (a.Utype == "b_ij") {
        a.U = cl::Bij_To_Uij(a.U);
        a.U_Std = cl::Bij_To_Uij(a.U_Std);
      }
      // The values are U now, and say so: the updated input file and the
      // listing write them under their own keyword, not as betas.
      a.Utype = "u_ij";
    }
  }
}

// Step 3: the occupancies are those of the library's structure files, Mult/M
// for a full site (SrTiO3 in Pm-3m: Sr 1/48, Ti 1/48, O 3/48; an atom line
// without one already holds its full site). All are scaled by one factor that
// makes the first atom fill its site, so a column written to another overall
// scale gives the same structure; Generate_Cell_Atoms then gives each cell
// atom its site fraction, occupancy / (Mult/M).
bool scale_occupancies(Atom_List_Type& atoms, int multiplicity, std::string& message) {
  // The messages are the second half of a sentence; read_phase puts the phase's name in front of
  // them.
  if (atoms.Num_Atoms <= 0 || atoms.Atom.empty()) {
    message = "has no atoms";
    return false;
  }
  if (multiplicity <= 0) {
    message = "has no space group";
    return false;
  }
  const Atom_Type& first = atoms.Atom.front();
  // Written as a negated comparison so that a NaN is refused too; the finite test catches
  // infinity. The factor below divides by this value.
  if (!(first.Occ > 0.0f) || !std::isfinite(first.Occ)) {
    message = "gives its first atom " + std::string(first.Lab.trimmed()) + " the occupancy " +
              std::string(tx::trim(tx::fmt_f(first.Occ, 12, 5))) +
              ": the occupancies are scaled to make that atom fill its site";
    return false;
  }
  // Computed before the loop because first refers to an element the loop rewrites. In the SrTiO3
  // case, occupancies written as 1, 1, 3 give f = 1/48 and become 1/48, 1/48, 3/48; a column
  // already in that scale gives f = 1 and is unchanged.
  const double f = static_cast<double>(first.Mult) / multiplicity / static_cast<double>(first.Occ);
  double total = 0.0;
  for (Atom_Type& a : atoms.Atom) {
    a.Occ = static_cast<float>(a.Occ * f);
    total += a.Occ;
  }
  // The first atom is positive by now, but negative occupancies further down the list can still
  // cancel it.
  if (!(total > 0.0)) {
    message = "has a total occupancy of zero";
    return false;
  }
  return true;
}

void write_supercell_list(const Atom_List_Type& cell_atoms, const std::vector<std::string>& labels) {
  listing("");
  listing(" => List of atom positions in the generated super-cell:");
  listing("");
  listing("           Label       ScattFact          X           Y           Z         Biso         Occ         "
          "U(11)       U(22)       U(33)       U(12)       U(13)       U(23)");
  for (std::size_t j = 0; j < cell_atoms.Atom.size(); ++j) {
    const Atom_Type& a = cell_atoms.Atom[j];
    // labels runs parallel to the cell atoms by index; an atom beyond its end is printed under its
    // own label. The column grows with a label longer than 20 characters.
    const std::string label = j < labels.size() ? labels[j] : std::string(a.Lab.view());
    std::string line = "    Atom " + tx::padded(label, std::max<std::size_t>(20, label.size())) +
                       tx::padded(a.Sfac_Symb.view(), 4) + "  ";
    for (float x : a.X) line += tx::fmt_f(x, 12, 6);
    line += tx::fmt_f(a.Biso, 12, 6);
    line += tx::fmt_f(a.Occ, 12, 5);
    for (float u : a.U) line += tx::fmt_f(u, 12, 5);
    listing(line);
  }
}

// The vectors have their full length before parsing, because the parser fills existing slots. The
// sums in read_phase run over the first entries slots, while distinct is compared with the species
// in the atom list.
struct Formula_Parts {
  std::vector<std::string> symbols = std::vector<std::string>(kMaxFormulaSpecies, "  ");
  std::vector<float> counts = std::vector<float>(kMaxFormulaSpecies, 0.0f);
  int entries = 0;
  int distinct = 0;
  double total = 0.0;
};

// Symbols are compared as whole text, so two atoms count as one species when their Chem_Symb is
// identical. Lists of fewer than two atoms return 1 without a scan; read_phase has refused an
// empty list earlier.
int distinct_atom_species(const Atom_List_Type& atoms) {
  if (atoms.Atom.size() < 2) return 1;
  std::vector<std::string> seen;
  for (const Atom_Type& a : atoms.Atom) {
    const std::string s(a.Chem_Symb.view());
    if (std::find(seen.begin(), seen.end(), s) == seen.end()) seen.push_back(s);
  }
  return static_cast<int>(seen.size());
}

// X-rays (job type 0) take the atomic number, 8 for oxygen; the other type takes the neutron
// scattering length from the tables.
float scattering_power(const std::string& symbol, int job_type) {
  std::string chem(2, ' ');
  int z = 0;
  tavelox::chemtables::Chem_Symbol_From_Label(symbol, chem, &z);
  return job_type == 0 ? static_cast<float>(z) : tavelox::chemtables::Lookup_Fermi_Length(chem);
}

// Step 5: the phase keywords.
void phase_keyword(const Keyword_Line& k, std::string_view file, int i, bool& ok) {
  PDF_Job_Data_Type& job = PDF_Job_Data;
  PDF_Phase_Type& ph = job.Pdf_Phases[static_cast<std::size_t>(i)];
  const std::string& key = k.keyword;
  if (key == "PHASE_") {
    real_keyword(k, file, ph.Concentration, 1.0f);
  } else if (key == "TITLE") {
    ph.Title = k.text;
  } else if (key == "SUPCEL") {
    std::array<int, 3> s{};
    std::string answer(1, ' ');
    // The trailing word is part of the required list, so a line with three numbers alone is
    // reported and ignored, and the cell and multipliers stay as they were.
    const int st = tx::read_list(values_of(k), {&s[0], &s[1], &s[2], &answer});
    if (st != 0 || s[0] < 1 || s[1] < 1 || s[2] < 1) {
      unreadable(k, file, "three positive multipliers and a word are needed; the line is ignored");
      return;
    }
    // The phase's cell itself is enlarged here, so everything read_phase does after the keywords,
    // from the printed metrics to the volume behind the number density, refers to the super-cell.
    ph.Supercell = s;
    Cell_Type& cell = job.Phase_Cells[static_cast<std::size_t>(i)];
    const Vec3<float> lengths{cell.Cell_Lengths[0] * static_cast<float>(s[0]),
                              cell.Cell_Lengths[1] * static_cast<float>(s[1]),
                              cell.Cell_Lengths[2] * static_cast<float>(s[2])};
    // Copied by value, like the lengths, because Set_Unit_Cell writes into the same cell these
    // numbers come from.
    const Vec3<float> angles = cell.Cell_Angles;
    tavelox::cell::Set_Unit_Cell(lengths, angles, cell);
    if (!answer.empty() && (answer[0] == 'Y' || answer[0] == 'y')) {
      // The flag belongs to the job, not to the phase: it also holds for the phases read after
      // this one.
      job.Supercell_Print = true;
      console(" => The generated atoms will be written in output file");
    }
  } else if (key == "CHEM_FORM") {
    ph.Chem_Formula = k.text;
  } else if (key == "DNS") {
    // A negative density tells read_phase to work out the number density from the cell contents,
    // so unreadable input falls back to that route.
    real_keyword(k, file, ph.Density, -1.0f);
  } else if (key == "RCUT") {
    real_keyword(k, file, ph.Rcut, 0.0f);
  } else if (key == "SRATIO") {
    real_keyword(k, file, ph.Sratio, 1.0f);
  } else if (key == "DELTAS") {
    float* v[] = {&ph.Delta1, &ph.Delta2};
    if (!read_reals(k, v)) {
      ph.Delta1 = 0.0f;
      ph.Delta2 = 0.0f;
      unreadable(k, file, "defaults 0.0 0.0 taken");
    }
  } else if (key == "PAIRFILE") {
    ph.Pair_File_Given = true;
    ph.Pair_File = k.text.empty() ? std::string_view("pdf_pairs.dat") : std::string_view(k.text);
    console(" => Information on calculated pairs is in '" + std::string(ph.Pair_File.trimmed()) + "' file");
  } else if (key == "RESTR_FILE") {
    const std::size_t e = static_cast<std::size_t>(i);
    // The name is cut to 512 characters; the cut name is the one that is opened.
    job.Restr_Files[e] = k.text.substr(0, std::min<std::size_t>(k.text.size(), 512));
    if (k.text.empty()) {
      job.Restr_Given[e] = false;
      return;
    }
    job.Restr_Given[e] = true;
    console(" => Information on distance and angle restraints is in '" + job.Restr_Files[e] + "' file");
    // A file that does not exist merely switches the restraints off for this phase, whereas one
    // that exists but fails to load stops the run. The loader has set the error text by then, so
    // ok is cleared directly.
    if (tx::file_exists(job.Restr_Files[e])) {
      sio::Load_File_Lines(job.Restr_Files[e], job.Restr_Lines[e]);
      if (sio::FileFormats_Error) {
        console(std::string(sio::FileFormats_Error_Text.trimmed()));
        ok = false;
      }
    } else {
      job.Restr_Given[e] = false;
    }
  } else if (key == "DEBUG") {
    ph.Debug = true;
    ph.Debug_File = k.text;
    // The unit is assigned when a file name follows; DEBUG alone sets the flag and leaves the unit
    // untouched.
    if (!k.text.empty()) ph.Debug_Unit = 10;
  }
}

std::string phase_name(std::string_view file, int i) {
  return "Phase " + tx::fmt_i(i + 1, 0) + " of file " + std::string(file);
}

// Steps 1 to 16 for phase i (0-based).
void read_phase(std::string_view file, std::string_view mode, int i, bool& ok) {
  // The order matters throughout: the atoms are converted and scaled in the cell of the file, then
  // the keywords may enlarge that cell, then the cell atoms are generated, and last come the
  // averages and densities that need both atoms and formula.
  PDF_Job_Data_Type& job = PDF_Job_Data;
  const std::size_t e = static_cast<std::size_t>(i);
  Cell_Type& cell = job.Phase_Cells[e];
  SpaceGroup_Type& spg = job.Phase_SpaceGroups[e];
  Atom_List_Type& atoms = job.Phase_Atoms[e];
  PDF_Phase_Type& ph = job.Pdf_Phases[e];

  sio::Read_Structure_File(file, cell, spg, atoms, mode, i + 1, nullptr, &job.Input_Lines);
  if (sio::FileFormats_Error) {
    const std::string reader(sio::FileFormats_Error_Text.trimmed());
    return fail(ok, phase_name(file, i) + ": " + reader);
  }
  // The vector and its count are brought to the smaller of the two, and not below zero, so that
  // loops over the vector and loops over Num_Atoms see the same atoms.
  atoms.Atom.resize(static_cast<std::size_t>(std::max(0, std::min<int>(atoms.Num_Atoms, static_cast<int>(atoms.Atom.size())))));
  atoms.Num_Atoms = static_cast<int>(atoms.Atom.size());
  // Must come before the keywords: SUPCEL lengthens the cell axes, and betas refer to the axes
  // they were written for.
  thermal_to_u(atoms, cell);
  std::string why;
  if (!scale_occupancies(atoms, spg.Multiplicity, why)) return fail(ok, phase_name(file, i) + " " + why);
  // SUPCEL is optional, and the products below need a multiplier of 1 when it is absent.
  ph.Supercell = {1, 1, 1};

  for (const Keyword_Line& k : block_lines(job.Phase_Block_Lines, i, "PHASE_")) {
    phase_keyword(k, file, i, ok);
    if (!ok) return;
  }

  // Each pair of asymmetric atoms is a kind of its own, in tables of n by n
  // entries; the pair codes hold at most kMaxCodeKind kinds (180 atoms).
  const long long n_atoms = atoms.Num_Atoms, kinds = n_atoms * (n_atoms + 1) / 2;
  if (kinds > kMaxCodeKind)
    return fail(ok, phase_name(file, i) + ": " + tx::fmt_i(n_atoms, 0) + " atoms make " + tx::fmt_i(kinds, 0) +
                        " pair kinds (at most " + tx::fmt_i(kMaxCodeKind, 0) + ")");

  // A bound before the memory is asked for: a super-cell of a few million
  // atoms is far beyond any pair sum the program can do.
  const double bound = static_cast<double>(atoms.Num_Atoms) * spg.Multiplicity * ph.Supercell[0] *
                       ph.Supercell[1] * ph.Supercell[2];
  if (bound > kMaxCellAtoms)
    return fail(ok, phase_name(file, i) + ": the super-cell would hold more than " +
                        tx::fmt_i(static_cast<long long>(kMaxCellAtoms), 0) + " atoms");
  // Needs the coordinates still as fractions of the small cell, so it runs before the division
  // below. The labels and generators are left in job-wide storage and have to be copied before the
  // next phase is generated.
  Generate_Cell_Atoms(atoms, spg, ph, job.Cell_Atoms[e]);
  job.Cell_Atom_Labels[e] = job.Last_Cell_Labels;
  job.Cell_Atom_Generators[e] = job.Last_Cell_Generators;
  // The pair sum works in the fractions of the super-cell: the asymmetric
  // atoms follow the cell atoms, and each stands for s1 s2 s3 times its sites.
  const int ncells = ph.Supercell[0] * ph.Supercell[1] * ph.Supercell[2];
  // In a 2 2 2 super-cell x = 0.5 becomes 0.25 and a multiplicity of 3 becomes 24. Occ is not
  // touched, so the formula below still describes one small cell.
  if (ncells > 1) {
    for (Atom_Type& a : atoms.Atom) {
      for (std::size_t c = 0; c < 3; ++c) a.X[c] /= static_cast<float>(ph.Supercell[c]);
      a.Mult *= ncells;
    }
  }

  listing("");
  listing(" ==============> Phase " + tx::fmt_i(i + 1, 2) + " :");
  listing("");
  const std::string conc = " => Concentration of the phase '" + std::string(ph.Title.trimmed()) + "' is " +
                           tx::fmt_f(ph.Concentration, 5, 2);
  listing(conc);
  console(conc);
  tavelox::cell::Write_Cell_Metrics(cell, job.Pdf_Out_Unit);
  tavelox::symmetry::Write_SpaceGroup_Info(spg, job.Pdf_Out_Unit);
  sio::Write_TVL_Atoms(atoms, job.Pdf_Out_Unit);
  if (job.Supercell_Print) write_supercell_list(job.Cell_Atoms[e], job.Cell_Atom_Labels[e]);

  // A formula from CHEM_FORM takes precedence; otherwise it is built from the scaled occupancies.
  // Both go through the same parser, so the checks that follow apply to either.
  if (!ph.Chem_Formula.blank()) {
    console(" => The formula you've entered is: " + std::string(ph.Chem_Formula.trimmed()));
  } else {
    ph.Chem_Formula = Formula_From_Atoms(job.Phase_Atoms[e], spg.Multiplicity);
    console(" => The calculated formula is: " + std::string(ph.Chem_Formula.trimmed()));
  }
  Formula_Parts f;
  Parse_Chemical_Formula(ph.Chem_Formula.view(), f.symbols, f.counts, &f.entries, &f.distinct);
  if (PDF_Text_Error)
    return fail(ok, phase_name(file, i) + ": " + std::string(PDF_Text_Error_Text.trimmed()));
  for (int k = 0; k < f.entries; ++k) f.total += f.counts[static_cast<std::size_t>(k)];
  if (!(f.total > 0.0)) return fail(ok, phase_name(file, i) + ": the counts of the formula sum to zero");

  ph.Avg_Scatt.assign(static_cast<std::size_t>(job.Num_Patterns), 0.0f);
  for (int p = 0; p < job.Num_Patterns; ++p) {
    const PDF_Pattern& pat = job.Pdf_Patterns[static_cast<std::size_t>(p)];
    // Rcut at or near zero counts as not given and takes the largest Rmax of all patterns once one
    // of the three terms is in use. Rmax_All must therefore be known before any phase is read.
    if ((pat.Broad > 0.0f || ph.Delta1 > 0.0f || ph.Delta2 > 0.0f) && ph.Rcut <= 1.0e-4f) ph.Rcut = job.Rmax_All;
    // Tested here as well because a pattern without a JOBTYPE or RADIATION line never passed the
    // test in pattern_keyword.
    if (pat.Job_Type != 0 && pat.Job_Type != 1) return fail(ok, "Don't understand the radiation type");
    // The mean per atom of the formula, weighted by the counts. For SrTiO3 with X-rays it is (38 +
    // 22 + 3 * 8) / 5 = 16.8.
    double avg = 0.0;
    for (int k = 0; k < f.entries; ++k)
      avg += f.counts[static_cast<std::size_t>(k)] / f.total *
             scattering_power(f.symbols[static_cast<std::size_t>(k)], pat.Job_Type);
    ph.Avg_Scatt[static_cast<std::size_t>(p)] = static_cast<float>(avg);
  }

  // An entered formula can disagree with the atom list. Only the number of species is compared,
  // not which elements they are or how many atoms of each.
  const int species = distinct_atom_species(atoms);
  if (species != f.distinct) {
    return fail(ok, "Error: There is a discrepancy in the number of different chemical species.       I've found " +
                        tx::fmt_i(f.distinct, 2) + " in chemical formula and " + tx::fmt_i(species, 2) +
                        " on the list in the tvl file.");
  }

  if (ph.Density < 0.0f) {
    // Occupied sites per cubic angstrom (of the cell, or of the super-cell the
    // SUPCEL line has made of it): the atoms of a partly occupied site count by
    // their occupancy, as the mean scattering length does.
    double occupied = 0.0;
    for (const Atom_Type& a : job.Cell_Atoms[e].Atom) occupied += a.Occ;
    // Atoms and volume both belong to the super-cell when there is one, so the ratio does not
    // depend on the multipliers. Five full sites in 59.5 cubic angstroms give 0.084.
    const double volume = static_cast<double>(cell.Cell_Volume);
    ph.Number_Density = volume > 0.0 ? static_cast<float>(occupied / volume) : 0.0f;
  } else {
    double mean_weight = 0.0;
    for (int k = 0; k < f.entries; ++k)
      mean_weight += f.counts[static_cast<std::size_t>(k)] / f.total *
                     tavelox::chemtables::Lookup_Atomic_Weight(f.symbols[static_cast<std::size_t>(k)]);
    if (!(mean_weight > 0.0))
      return fail(ok, phase_name(file, i) + ": the formula has no atomic weight for its density");
    // Turns the mass density into atoms per cubic angstrom through the mean atomic weight: 5.12
    // and a mean weight of 36.7 give 5.12 * 6.0221 / 367 = 0.084.
    ph.Number_Density = static_cast<float>(ph.Density * 6.0221 / (mean_weight * 10.0));
  }
  const int n = atoms.Num_Atoms;
  // The limit on pair kinds above has already bounded this product. Three atoms give 6 pairs, an
  // atom's pair with its own kind included.
  ph.N_Pairs = n * (n + 1) / 2;
  if (spg.Centric_Code == 1) {
    console("");
    console("    Warning! The space group is acentric, don't forget to fix one of the coordinates");
    console("");
  }
}

}  // namespace

// Adds up the atoms of equal symbol, in order of first appearance. It expects occupancies on the
// Mult/M scale, so scale_occupancies has to run first.
std::string Formula_From_Atoms(const Atom_List_Type& atoms, int multiplicity) {
  std::vector<std::string> symbols;
  std::vector<double> totals;
  for (const Atom_Type& a : atoms.Atom) {
    const std::string s(a.Chem_Symb.view());
    const auto it = std::find(symbols.begin(), symbols.end(), s);
    // Occupancy times the group's multiplicity is the number of atoms in the cell: 3/48 * 48 = 3
    // for the oxygen, and the text becomes "Sr1.000Ti1.000O3.000".
    const double n = static_cast<double>(a.Occ) * multiplicity;
    if (it == symbols.end()) {
      symbols.push_back(s);
      totals.push_back(n);
    } else {
      totals[static_cast<std::size_t>(it - symbols.begin())] += n;
    }
  }
  std::string out;
  for (std::size_t k = 0; k < symbols.size(); ++k)
    out += std::string(tx::trim(symbols[k])) + std::string(tx::trim(tx::fmt_f(totals[k], 10, 3)));
  return out;
}

void Read_PDF_Input(std::string_view code, std::string_view mode, bool& ok) {
  ok = true;
  PDF_Job_Data_Type& job = PDF_Job_Data;
  const std::string file = std::string(tx::trim(code)) + ".tvl";
  // The error flag is shared with the library and is tested after later calls, so a message left
  // from earlier work would stop this run.
  sio::Clear_Error_FileFormats();
  job.Input_Lines = {};
  sio::Load_File_Lines(file, job.Input_Lines);
  if (sio::FileFormats_Error) {
    console(std::string(sio::FileFormats_Error_Text.trimmed()));
    ok = false;
    return;
  }
  divide_blocks(ok);
  if (!ok) return;

  listing(" => Initial information taken from '" + std::string(tx::trim(code)) + "." + Lower_Case_Unquoted(mode) +
          "' file");
  for (int u : {job.Pdf_Out_Unit, job.Console_Unit}) {
    tx::write_record(u, " => The number of patterns found in the file: " + tx::fmt_i(job.Num_Patterns, 2));
    tx::write_record(u, " => The number of phases found in the file: " + tx::fmt_i(job.Num_Phases, 2));
  }

  // Patterns are read in full before the phases, because read_phase needs their number, radiation
  // types and largest Rmax.
  job.Pdf_Patterns.assign(static_cast<std::size_t>(job.Num_Patterns), PDF_Pattern{});
  for (int p = 0; p < job.Num_Patterns; ++p) {
    for (const Keyword_Line& k : block_lines(job.Pattern_Block_Lines, p, "PATTERN_")) {
      pattern_keyword(k, file, job.Pdf_Patterns[static_cast<std::size_t>(p)], ok);
      if (!ok) return;
    }
  }
  job.Rmax_All = 0.0f;
  for (const PDF_Pattern& p : job.Pdf_Patterns) job.Rmax_All = std::max(job.Rmax_All, p.Rmax);

  const std::size_t np = static_cast<std::size_t>(job.Num_Phases);
  // All tables get their final size before the first phase is read: read_phase holds references
  // into them, which a later resize would invalidate.
  job.Phase_Cells.assign(np, Cell_Type{});
  job.Phase_SpaceGroups.assign(np, SpaceGroup_Type{});
  job.Phase_Atoms.assign(np, Atom_List_Type{});
  job.Cell_Atoms.assign(np, Atom_List_Type{});
  job.Cell_Atom_Labels.assign(np, {});
  job.Cell_Atom_Generators.assign(np, {});
  job.Pdf_Phases.assign(np, PDF_Phase_Type{});
  job.Restr_Given.fill(false);
  job.Restr_Files.fill("");
  job.Restr_Lines.assign(Max_Phases + 1, File_Lines_Type{});
  for (int i = 0; i < job.Num_Phases; ++i) {
    read_phase(file, mode, i, ok);
    if (!ok) return;
  }

  double conc = 0.0, weight = 0.0;
  for (const PDF_Phase_Type& ph : job.Pdf_Phases) conc += ph.Concentration;
  for (const PDF_Pattern& p : job.Pdf_Patterns) weight += p.Weight;
  // The negated comparison also refuses a NaN sum, which would otherwise spread to every phase in
  // the division.
  if (!(conc > 0.0)) return fail(ok, "The concentrations of the phases in file " + file + " sum to zero");
  if (!(weight > 0.0)) return fail(ok, "The weights of the patterns in file " + file + " sum to zero");
  // The sum is complete before the first division, so concentrations 3 and 1 become 0.75 and 0.25.
  // The values printed by read_phase are those from before this step.
  for (PDF_Phase_Type& ph : job.Pdf_Phases) ph.Concentration = static_cast<float>(ph.Concentration / conc);
  for (PDF_Pattern& p : job.Pdf_Patterns) p.Weight = static_cast<float>(p.Weight / weight);
}

}  // namespace tools::pair_distribution
