// Write_Mode_Structures: displaced positions x0 + sum A Coeff V over a
// selection of polarisation vectors (one mode, one representation, all),
// their listings, viewer files and the per-phase tvl file. The records are
// built column by column as the fixed layouts of the listing want them.
#include "refine/results/results_mode_structures.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/strings_numtext.h"
#include "foundations/strings_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/job/job_front_end.h"
#include "refine/job/job_run_files.h"
#include "refine/viewer/viewer_colours.h"

namespace refine::results {
using viewer::Atom_Display_Text;
using viewer::Atom_Instruction_Records;
namespace {

namespace tx = tavelox::textio;

using Vec3d = std::array<double, 3>;

constexpr const char* kBoxLine = "box -0.29 1.29  -0.31 1.31 -0.25 1.25";
constexpr const char* kModeHeader =
    "                         X           Y           Z           dx         dy        dz       Dist(A)";
constexpr std::size_t kPreparedLength = 80;

std::string rtrim(std::string_view s) { return std::string(tx::trim_right(s)); }

// Returns exactly n characters: longer text is cut and shorter text is filled with blanks.
std::string padded(std::string_view s, std::size_t n) {
  std::string out(s.substr(0, std::min(s.size(), n)));
  out.resize(n, ' ');
  return out;
}

// line(col:) = text, as a Fortran substring assignment (col 1-based).
void put_at(std::string& line, std::size_t col, std::string_view text) {
  // The resize cuts as well as pads. Text running past the next column is shortened by the next
  // put_at: a value placed at column 17 keeps at most 12 characters once column 29 is set. Fields
  // must therefore be placed from left to right.
  line.resize(col - 1, ' ');
  line += text;
}

std::string value_std(double value, double sd) {
  // The formatter gets a text of fixed length to fill, so 40 blanks are supplied and the unused
  // end is trimmed afterwards.
  std::string t(40, ' ');  // filled as a text of its length
  tavelox::strings::Value_Std_Text(static_cast<float>(value), static_cast<float>(sd), t);
  return rtrim(t);
}

// A file of its own on a free unit; records to a unit that did not open
// are dropped.
class Own_File {
 public:
  explicit Own_File(const std::string& name) {
    unit_ = tavelox::strings::Get_Free_Logical_Unit();
    // A failure is reported on the screen and leaves unit_ at -1, which turns every later write
    // and close into a no-op. The listing thus goes on even when a viewer file cannot be made.
    if (unit_ < 1 || tx::open_unit(unit_, name, tx::OpenMode::Write) != 0) {
      job::Write_Screen_Line(" => Error opening file: " + name);
      unit_ = -1;
    }
  }
  // The object owns its unit, so a copy would close the same unit a second time, perhaps after
  // another file had taken the number.
  Own_File(const Own_File&) = delete;
  Own_File& operator=(const Own_File&) = delete;
  ~Own_File() { close(); }
  void write(std::string_view record) const {
    if (unit_ > 0) tx::write_record(unit_, record);
  }
  void close() {
    if (unit_ > 0) job::Close_Result_Unit(unit_);
    // Resetting the number makes closing repeatable: the destructor does nothing after an explicit
    // close.
    unit_ = -1;
  }

 private:
  int unit_ = -1;
};

void out(std::string_view r) { tx::write_record(job::kListingUnit, r); }
void sum(std::string_view r) { tx::write_record(job::kSummaryUnit, r); }

struct Mode_Info {
  double amplitude = 0;  // the stored amplitude
  int number = 0;        // its parameter number (0: fixed)
  int code = 0;          // output code
  std::string name;
};

struct Phase_View {
  int phase = 0, offset = 0, nat = 0, nmodes = 0;
  std::vector<job::Vector_Mode_Record> vectors;  // those whose mode number is 1..nmodes
  std::vector<Mode_Info> modes;                  // entry m-1 for mode m
};

double valx(int k) {
  const auto& a = job::Job().Arrays.VALX;
  // Arrays not allocated or too short give 0. The index is the parameter number itself, and svalx
  // below starts at 1 because number 0 marks a fixed value with no deviation.
  return a.allocated() && k >= 0 && static_cast<std::size_t>(k) < a.size() ? static_cast<double>(a(static_cast<std::size_t>(k))) : 0.0;
}
double svalx(int k) {
  const auto& a = job::Job().Arrays.SVALX;
  return a.allocated() && k >= 1 && static_cast<std::size_t>(k) < a.size() ? static_cast<double>(a(static_cast<std::size_t>(k))) : 0.0;
}
// The refined amplitude and its deviation; the stored value and 0 when fixed.
void amplitude_value(const Mode_Info& m, double& a, double& s) {
  if (m.number >= 1) {
    a = valx(m.number);
    s = svalx(m.number);
  } else {
    a = m.amplitude;
    s = 0.0;
  }
}

Phase_View view_of(int p, int nat) {
  Phase_View v;
  v.phase = p;
  // The atoms of all phases lie in one list, so a phase begins after the atoms of those before it.
  // With 5 and 3 atoms in phases 1 and 2, phase 3 has offset 8 and its first atom is number 9.
  for (int t = 1; t < p; ++t) v.offset += std::max(job::Phase(t).Nat, 0);
  v.offset = std::clamp(v.offset, 0, job::kMaxAtoms);
  // Limited to the room left after the offset, so offset + i + 1 never passes kMaxAtoms in the
  // loops over the atoms.
  v.nat = std::clamp(nat, 0, job::kMaxAtoms - v.offset);
  const auto& pc = job::Phase(p);
  v.nmodes = std::clamp(pc.N_amp, 0, job::kMaxModeAmplitudes);
  auto& jd = job::Job();
  for (int m = 1; m <= v.nmodes; ++m) {
    // Mode amplitudes are read from the phase's slots for pattern 1, mode m at kDefaultSpRefBase +
    // m.
    const job::Parameter_Slot& s = job::Phase_Slot(p, 1, job::kDefaultSpRefBase + m);
    const auto mi = static_cast<std::size_t>(m - 1);
    v.modes.push_back({static_cast<double>(s.Value), s.Number, pc.Mode_Amplitude_Flags[mi],
                       rtrim(pc.Mode_Amplitude_Names[mi].view())});
  }
  auto& table = jd.Phase_Areas.Vector_Modes;
  // Without an allocated table, or with a phase beyond its columns, no vectors are read. The modes
  // are still listed, but then they move no atom.
  const int rows = table.allocated && p <= table.Columns ? std::clamp(pc.N_vector_modes, 0, table.Rows) : 0;
  for (int r = 1; r <= rows; ++r) {
    const job::Vector_Mode_Record& rec = table.at(r, p);
    // This filter lets later code index modes with Nm - 1, and the counted flags with Nm, without
    // checking again.
    if (rec.Nm >= 1 && rec.Nm <= v.nmodes) v.vectors.push_back(rec);
  }
  return v;
}

Vec3d reference_of(const job::Atom_Record& a) {
  return {static_cast<double>(a.P[job::atom_index::kX]), static_cast<double>(a.P[job::atom_index::kY]),
          static_cast<double>(a.P[job::atom_index::kZ])};
}

// x0 + sum A Coeff V over the selected vectors naming the atom's label.
template <class Select>
Vec3d displaced(const Phase_View& v, const job::Atom_Record& a, Select&& select) {
  Vec3d x = reference_of(a);
  for (const auto& rec : v.vectors) {
    if (rec.Atm.view() != a.Label.view() || !select(rec)) continue;
    // Uses the amplitude stored in the phase's slot, fixed or refined. An amplitude of 0.2 with
    // Coeff 0.5 and Vx = 0.1 moves x by 0.2 * 0.5 * 0.1 = 0.01 in fractional units.
    const double w = v.modes[static_cast<std::size_t>(rec.Nm - 1)].amplitude * static_cast<double>(rec.Coeff);
    x[0] += w * static_cast<double>(rec.Vx);
    x[1] += w * static_cast<double>(rec.Vy);
    x[2] += w * static_cast<double>(rec.Vz);
  }
  return x;
}

double distance(const tavelox::cell::Cell_Type& cell, const Vec3d& d) {
  double s = 0;
  // The length of a fractional vector through the metric tensor GD, which also holds for oblique
  // axes. On an orthogonal axis of 10 angstroms, 0.01 gives sqrt(0.01 * 100 * 0.01) = 0.1. The max
  // guards the root against a tiny negative sum from rounding.
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) s += d[i] * static_cast<double>(cell.GD[i][j]) * d[j];
  return std::sqrt(std::max(s, 0.0));
}

std::string deltas_text(const Vec3d& d, double dist) {
  std::string t;
  for (double v : d) tx::put_f(t, v, 10, 5);
  tx::put_f(t, dist, 12, 5);
  return t;
}

// The prepared lines of the viewer files.
struct Prepared {
  std::string spaceg, cell;
  std::vector<std::string> symm, msym;
  char lattice = 'P';
};

Prepared prepare(int p) {
  Prepared r;
  const auto& areas = codes::Phase_Areas(p);
  const auto& spg = areas.Space_Group;
  const auto& cell = areas.Cell;
  r.spaceg = padded("SPACEG " + std::string(spg.HM_Symbol.view()), kPreparedLength);
  std::string c = "CELL ";
  for (std::size_t i = 0; i < 3; ++i) tx::put_f(c, cell.Cell_Lengths[i], 11, 5);
  for (std::size_t i = 0; i < 3; ++i) tx::put_f(c, cell.Cell_Angles[i], 11, 4);
  r.cell = padded(c, kPreparedLength);
  const char l = spg.Lattice_Type.view()[0];
  r.lattice = l == ' ' ? 'P' : l;
  // Only the reduced operators are counted when Centric_Code is 1 and twice as many otherwise; the
  // count is then held to the symbols the array can store.
  const int n = spg.Centric_Code == 1 ? spg.Num_Reduced_Ops : 2 * spg.Num_Reduced_Ops;
  const int nsym = std::min(n, static_cast<int>(spg.Op_Symbols.size()));
  for (int i = 0; i < nsym; ++i) {
    const std::string symbol(spg.Op_Symbols[static_cast<std::size_t>(i)].view());
    // The two lists grow together, because arrow_block takes the SYMM record and its MSYM partner
    // with the same index.
    r.symm.push_back(padded("SYMM " + symbol, kPreparedLength));
    r.msym.push_back(padded("MSYM " + Moment_Rotation_Text(symbol) + ", 0.0", kPreparedLength));
  }
  return r;
}

// The atom line of a listing: "Atom " label " " species (columns 1-16).
std::string atom_head(const job::Atom_Record& a, std::string_view species) {
  return "Atom " + std::string(a.Label.view()) + " " + padded(species, 4);
}

// Arrow block of a viewer file: the displaced atoms with their arrows.
void arrow_block(const Own_File& f, const Prepared& pr, const Phase_View& v, const std::vector<Vec3d>& delta,
                 const std::vector<Vec3d>& arrow, double scale) {
  f.write("arrow_disp");
  f.write("{");
  f.write(std::string("LATTICE ") + pr.lattice);
  f.write("K   0.0   0.0   0.0");
  for (std::size_t i = 0; i < pr.symm.size(); ++i) {
    f.write(pr.symm[i]);
    f.write(pr.msym[i]);
  }
  for (int i = 0; i < v.nat; ++i) {
    const auto ui = static_cast<std::size_t>(i);
    const Vec3d& d = delta[ui];
    // Atoms that hardly move, by less than 1e-5 in the summed fractional components, get no arrow.
    // The remaining ones start at the reference position, which is where the caller draws the
    // atoms when it asks for arrows.
    if (std::fabs(d[0]) + std::fabs(d[1]) + std::fabs(d[2]) < 1e-5) continue;
    const auto& a = job::Atom(v.offset + i + 1);
    std::string l = "MATOM " + std::string(a.Label.view()) + " " + std::string(a.Species.view());
    const Vec3d x0 = reference_of(a);
    for (double c : x0) tx::put_f(l, c, 10, 5);
    l = rtrim(l) + "   Scale ";
    tx::put_f(l, scale, 8, 4);
    f.write(l);
    std::string s = "SKP    1   1  ";
    for (double c : arrow[ui]) tx::put_f(s, c, 10, 5);
    s += "  0.00000  0.00000  0.00000    0.00000";
    f.write(s);
  }
  f.write("}");
}

// One single-mode or representation structure: its listing, and its viewer
// file when one is open.
template <class Select>
void selection_structure(const Phase_View& v, const Prepared& pr, const Own_File* file, bool show_reference,
                         bool arrows, Select&& select) {
  const auto& cell = codes::Phase_Areas(v.phase).Cell;
  std::vector<Vec3d> delta(static_cast<std::size_t>(v.nat)), arrow(static_cast<std::size_t>(v.nat));
  // Starts below any real component, so a selection without atoms leaves it negative and the scale
  // at 0.
  double biggest = -static_cast<double>(FLT_MAX);
  for (int i = 0; i < v.nat; ++i) {
    const auto ui = static_cast<std::size_t>(i);
    const auto& a = job::Atom(v.offset + i + 1);
    const Vec3d x0 = reference_of(a);
    const Vec3d x = displaced(v, a, select);
    // With arrows the atoms are drawn at the reference and the arrows show the shift; without them
    // the displaced positions are drawn. The differences printed further on are taken from x and
    // x0 in both cases.
    const Vec3d shown = show_reference ? x0 : x;
    std::string line = atom_head(a, a.Species.view());
    put_at(line, 17, value_std(shown[0], 0.0));
    put_at(line, 29, value_std(shown[1], 0.0));
    put_at(line, 41, value_std(shown[2], 0.0));
    // The viewer file gets the line before the differences are appended, so it holds only label,
    // species and coordinates, followed by the display text from the atom's remark.
    if (file != nullptr) file->write(rtrim(line) + "  " + rtrim(Atom_Display_Text(a.Remark.view())));
    for (std::size_t c = 0; c < 3; ++c) {
      delta[ui][c] = x[c] - x0[c];
      // Ten times the shift along each axis in angstroms: 0.01 on an axis of 5 gives 0.5. The
      // largest component of all atoms sets the common scale below, here 1.2 / 0.5 = 2.4, so the
      // relative arrow lengths are kept.
      arrow[ui][c] = 10.0 * delta[ui][c] * static_cast<double>(cell.Cell_Lengths[c]);
      biggest = std::max(biggest, std::fabs(arrow[ui][c]));
    }
    put_at(line, 52, deltas_text(delta[ui], distance(cell, delta[ui])));
    out("     " + rtrim(line));
  }
  if (file == nullptr) return;
  // The instruction records follow once all atom lines are out, in a second pass, and before the
  // arrow block.
  for (int i = 0; i < v.nat; ++i)
    for (const std::string& r : Atom_Instruction_Records(job::Atom(v.offset + i + 1).Remark.view())) file->write(r);
  // With no atom moved no MATOM record is written, so no scale is needed.
  const double scale = biggest > 0.0 ? 1.2 / biggest : 0.0;
  if (arrows) arrow_block(*file, pr, v, delta, arrow, scale);
}

std::string species_name(int p, const job::Atom_Record& a) {
  const auto& pc = job::Phase(p);
  if (pc.Bvs_Request.view() == "BVS") {
    // Under a bond-valence request Spc numbers the cations first and the anions after them: with 2
    // cations, 3 means the first anion. A number outside both lists, or the absence of a request,
    // falls back to the atom's own species text.
    const int k = a.Spc;
    if (k >= 1 && k <= pc.N_cations && k <= static_cast<int>(pc.Cation_Names.size()))
      return std::string(pc.Cation_Names[static_cast<std::size_t>(k - 1)].view());
    const int j = k - pc.N_cations;
    if (k > pc.N_cations && j <= pc.N_anions && j <= static_cast<int>(pc.Anion_Names.size()))
      return std::string(pc.Anion_Names[static_cast<std::size_t>(j - 1)].view());
  }
  return std::string(a.Species.view());
}

}  // namespace

std::string Mode_Structures_Base_Name(int phase) {
  return rtrim(job::Job().Files.Control_Code.view()) + "_" + tx::fmt_i(phase, 0);
}

std::string Single_Mode_File_Name(int phase, int mode) {
  return Mode_Structures_Base_Name(phase) + "_mode_" + tx::fmt_i(mode, 0) + ".qvb";
}

std::string Representation_File_Name(int phase, const std::string& irrep) {
  // Trailing blanks go first so that they do not turn into underscores. Slashes and inner blanks
  // are then replaced, since a slash would be read as a directory: "A/B 1" becomes "A_B_1".
  std::string label = rtrim(irrep);
  for (char& c : label)
    if (c == '/' || c == '\\' || c == ' ') c = '_';
  return Mode_Structures_Base_Name(phase) + "_Irrep_" + label + ".qvb";
}

std::string Moment_Rotation_Text(const std::string& symbol) {
  // Each component keeps its terms in x, y and z with their signs ("-x+y"
  // becomes "-u+v"); the numbers of the translation go ("x+1/2", "1/2-y").
  std::string out;
  std::string component, term;
  bool first_term = true;
  auto close_term = [&] {
    std::string body;
    char sign = '+';
    for (const char c : term) {
      if (c == '+' || c == '-')
        sign = c;
      else if (c != ' ')
        body += c;
    }
    // A term without a letter belongs to the translation and is dropped. first_term is left as it
    // was, so "1/2+x" yields "u" and not "+u".
    const bool letter = body.find_first_of("xyz") != std::string::npos;
    if (letter) {
      std::string m;
      // Characters other than x, y and z are copied, so a numeric factor stays in front of its
      // letter.
      for (const char c : body) m += c == 'x' ? 'u' : c == 'y' ? 'v' : c == 'z' ? 'w' : c;
      if (sign == '-')
        component += '-';
      else if (!first_term)
        component += '+';
      component += m;
      first_term = false;
    }
    term.clear();
  };
  for (std::size_t i = 0; i <= symbol.size(); ++i) {
    // One step past the end acts as a comma and closes the last component; the separator itself is
    // added only for real commas.
    const char c = i < symbol.size() ? symbol[i] : ',';
    if (c == ',') {
      close_term();
      out += component + (i < symbol.size() ? "," : "");
      component.clear();
      first_term = true;
    } else if ((c == '+' || c == '-') && !term.empty() && term.find_first_not_of(" +-") != std::string::npos) {
      // A sign ends the current term only when that term already has content. The leading minus of
      // "-x+y" therefore stays with x, and the plus starts the next term.
      close_term();
      term += c;
    } else {
      term += c;
    }
  }
  return out;
}

namespace {

// 1. The banner of the mode structures of the phase in the listing and the summary.
void mode_banner(int phase) {
  const std::string rule = "   " + std::string(71, '=');
  std::string title = "   === FINAL ATOMS POSITIONS CALCULATED FROM SYMMETRY MODES FOR PHASE: ";
  tx::put_i(title, phase, 3);
  out("");
  out(rule);
  out(title);
  out("   ===    Preceded by the structures corresponding to single modes     ===");
  out(rule);
  out("");
  sum("");
  sum(rule);
  sum(title);
  sum(rule);
  sum("");

}

// 2. The head of the tvl file: title, cell with its deviations, space group.
void tvl_head(const Own_File& tvl, int phase) {
  const auto& areas = codes::Phase_Areas(phase);
  const auto& cell = areas.Cell;
  tvl.write("!");
  // A phase name that is empty or has trailing blanks leaves none at the end of the record.
  tvl.write("Title " + rtrim(" TVL-file generated from Zenthrop for phase: " + std::string(areas.Phase_Name_Line.view())));
  {
    std::string c = "CELL";
    for (std::size_t i = 0; i < 3; ++i) c += " " + value_std(cell.Cell_Lengths[i], cell.Cell_Lengths_Std[i]);
    for (std::size_t i = 0; i < 3; ++i) c += " " + value_std(cell.Cell_Angles[i], cell.Cell_Angles_Std[i]);
    tvl.write(c);
  }
  tvl.write("!");
  tvl.write("SpGR  " + rtrim(areas.Space_Group.HM_Symbol.view()));
  tvl.write("!");

}

// The head of a structure-viewer file of one mode or representation.
void viewer_head(const Own_File& f, const Prepared& pr, const std::string& title_line) {
  f.write(title_line);
  f.write(pr.spaceg);
  f.write(pr.cell);
  f.write(kBoxLine);
}

// 4. The structure of each single mode, with its viewer file.
void single_mode_structures(int phase, const Phase_View& v, const Prepared& pr) {
  for (int m = 1; m <= v.nmodes; ++m) {
    const Mode_Info& mi = v.modes[static_cast<std::size_t>(m - 1)];
    std::string head = "#";
    tx::put_i(head, m, 3);
    head += " with amplitude " + mi.name + " :";
    tx::put_f(head, mi.amplitude, 10, 5);
    // The code of each mode decides its output: 1 gives a file with reference atoms and arrows, 0
    // a file with the displaced atoms, and a negative code the listing alone, with a null file
    // passed on.
    const bool file = mi.code >= 0;
    std::optional<Own_File> f;
    if (file) {
      f.emplace(Single_Mode_File_Name(phase, m));
      viewer_head(*f, pr, "!Title: Structure corresponding to the single mode " + head);
    }
    out("");
    out(" => Structure corresponding to the single mode " + head);
    out(kModeHeader);
    selection_structure(v, pr, file ? &*f : nullptr, mi.code == 1, mi.code == 1,
                        [&](const job::Vector_Mode_Record& r) { return r.Nm == m; });
    out("");
  }
}

// 5. The structure of each representation, in the order of their first
// vector, with its global amplitude.
void representation_structures(int phase, const Phase_View& v, const Prepared& pr, int c1) {
  std::vector<std::string> irreps;
  for (const auto& r : v.vectors) {
    const std::string l(r.Irrep.view());
    // A linear search keeps the order of first appearance, which fixes the order of the listings
    // and files.
    if (std::find(irreps.begin(), irreps.end(), l) == irreps.end()) irreps.push_back(l);
  }
  // Each mode enters the first representation that names it.
  std::vector<bool> counted(static_cast<std::size_t>(v.nmodes) + 1, false);
  for (const std::string& rho : irreps) {
    double s2 = 0, sa2 = 0;
    for (const auto& r : v.vectors) {
      if (std::string_view(r.Irrep.view()) != rho || counted[static_cast<std::size_t>(r.Nm)]) continue;
      counted[static_cast<std::size_t>(r.Nm)] = true;
      double a = 0, sa = 0;
      amplitude_value(v.modes[static_cast<std::size_t>(r.Nm - 1)], a, sa);
      s2 += a * a;
      // Error propagation for the root of a sum of squares, with the amplitudes taken as
      // independent. Amplitudes 3 and 4, each with deviation 0.1, give amp = 5 and sig = sqrt(0.09
      // + 0.16) / 5 = 0.1.
      sa2 += (a * sa) * (a * sa);
    }
    const double amp = std::sqrt(s2);
    const double sig = amp > 1e-6 ? std::sqrt(sa2) / amp : sa2;
    Own_File f(Representation_File_Name(phase, rho));
    viewer_head(f, pr, "!Title: Structure corresponding to the single Irreducible representation:" + rtrim(rho));
    out("");
    out(" => Structure corresponding to the single Irreducible representation:" + rtrim(rho));
    out(kModeHeader);
    const std::string amp_line = "   => Global Amplitude of Representation " + padded(rho, 12) + " : " + value_std(amp, sig);
    // Code 2 shows the reference atoms with arrows and -2 the displaced atoms without them; a
    // viewer file is made for either.
    const bool arrows = c1 == 2;
    selection_structure(v, pr, &f, arrows, arrows,
                        [&](const job::Vector_Mode_Record& r) { return std::string_view(r.Irrep.view()) == rho; });
    out("");
    out(amp_line);
    sum(amp_line);
    out("");
  }
  sum(" ");
}

// 6. The headers of the final structure; 7. every atom at its final
// position, with deviations from the refined amplitudes.
void final_structure(int phase, const Phase_View& v, const Own_File& tvl) {
  const auto& cell = codes::Phase_Areas(phase).Cell;
  // 6. The final structure's headers.
  out("");
  out(" => Final Complete Structure with contribution of all modes ");
  out("                           X             Y             Z           Biso           Occ             dx        dy"
      "        dz       Dist(A)");
  sum("");
  sum("                           X             Y             Z           Biso           Occ     ");
  tvl.write("!  Atom-strings in the order: Label, Species, x, y, z, Biso, Occ [,2*Spin, charge]");

  // 7. Every atom at its final position, with deviations from the refined amplitudes.
  for (int i = 0; i < v.nat; ++i) {
    auto& a = job::Atom(v.offset + i + 1);
    const Vec3d x0 = reference_of(a);
    const Vec3d x = displaced(v, a, [](const job::Vector_Mode_Record&) { return true; });
    // Each refined mode moves the atom by Coeff V per unit of amplitude,
    // summed over its vectors: sigma_k^2 = sum over modes of (sigma_A dx_k/dA)^2.
    Vec3d var{};
    for (int m = 1; m <= v.nmodes; ++m) {
      const Mode_Info& mi = v.modes[static_cast<std::size_t>(m - 1)];
      // A fixed amplitude has no deviation, so its mode shifts the atom but adds nothing to the
      // variance.
      if (mi.number < 1) continue;
      Vec3d d{};
      for (const auto& r : v.vectors) {
        if (r.Nm != m || r.Atm.view() != a.Label.view()) continue;
        // The vectors of one mode share one amplitude, so their derivatives are added with sign
        // before squaring; different modes add as squares, without covariances. Two vectors giving
        // 0.5 and -0.2 with a deviation of 0.01 make 0.3 * 0.01 = 0.003.
        d[0] += static_cast<double>(r.Coeff) * static_cast<double>(r.Vx);
        d[1] += static_cast<double>(r.Coeff) * static_cast<double>(r.Vy);
        d[2] += static_cast<double>(r.Coeff) * static_cast<double>(r.Vz);
      }
      const double s = svalx(mi.number);
      for (std::size_t c = 0; c < 3; ++c) var[c] += (d[c] * s) * (d[c] * s);
    }
    std::string line = atom_head(a, species_name(phase, a));
    put_at(line, 19, value_std(x[0], std::sqrt(var[0])));
    put_at(line, 33, value_std(x[1], std::sqrt(var[1])));
    put_at(line, 47, value_std(x[2], std::sqrt(var[2])));
    put_at(line, 61,
           value_std(a.P[job::atom_index::kBiso],
                     a.N[job::atom_index::kBiso] >= 1 ? svalx(a.N[job::atom_index::kBiso]) : 0.0));
    put_at(line, 75,
           value_std(a.P[job::atom_index::kOcc],
                     a.N[job::atom_index::kOcc] >= 1 ? svalx(a.N[job::atom_index::kOcc]) : 0.0));
    // The tvl file and the summary take the line as far as the occupancy. The shifts are appended
    // afterwards, so they appear only in the listing.
    tvl.write(rtrim(line));
    sum("     " + rtrim(line));
    const Vec3d d = {x[0] - x0[0], x[1] - x0[1], x[2] - x0[2]};
    put_at(line, 88, deltas_text(d, distance(cell, d)));
    out("     " + rtrim(line));
    // The final position replaces the stored coordinates only after all output of the atom. The
    // single-mode and representation structures read these coordinates as their reference, so they
    // have to be written before this function runs.
    for (std::size_t c = 0; c < 3; ++c) a.P[c] = static_cast<float>(x[c]);
  }

}

// 8. The tail of the tvl file with the bond-valence instructions.
void tvl_tail(const Own_File& tvl, const job::Phase_Control& pc) {
  tvl.write("!");
  sum("");
  out("");
  tvl.write("!   KesTRAV instructions  ");
  // With Jdi equal to 4 these two instructions are left out, while the distance limits and the
  // tolerance are written regardless.
  if (pc.Jdi != 4) {
    tvl.write("DISTANCE ");
    tvl.write("RESTRAINTS ");
  }
  std::string dmax = "DMAX ";
  tx::put_f(dmax, pc.Max_dst, 8, 4);
  tx::put_f(dmax, pc.Max_ang, 8, 4);
  tvl.write(dmax);
  std::string tol = "TOL  ";
  tx::put_f(tol, pc.Tolerance, 8, 4);
  tvl.write(tol);
}

}  // namespace

void Write_Mode_Structures(int phase, int nat) {
  if (phase < 1 || phase > job::kMaxPhases) return;
  // The view copies the amplitudes, names and vectors of the phase, and all sections below work
  // from it. The atoms are not copied but looked up in the job through the offset.
  const Phase_View v = view_of(phase, nat);
  mode_banner(phase);
  Own_File tvl(Mode_Structures_Base_Name(phase) + ".tvl");
  tvl_head(tvl, phase);
  // 3. The prepared viewer lines, then the single modes or representations.
  const Prepared pr = prepare(phase);
  // The code of the first mode selects the kind of partial structures for the whole phase:
  // magnitude below 2 gives single modes, 2 gives representations, and a larger one neither. The
  // final structure follows in each case, and without modes the atoms stay at their reference
  // positions.
  const int c1 = v.nmodes > 0 ? v.modes[0].code : 0;
  if (v.nat > 0 && std::abs(c1) < 2 && v.nmodes > 0)
    single_mode_structures(phase, v, pr);
  else if (v.nat > 0 && std::abs(c1) == 2)
    representation_structures(phase, v, pr, c1);
  final_structure(phase, v, tvl);
  tvl_tail(tvl, job::Phase(phase));
  tvl.close();
}

}  // namespace refine::results
