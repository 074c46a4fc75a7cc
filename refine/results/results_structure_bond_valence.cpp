// The per-phase tvl file of a finished phase, read back with the library's
// structure-file reader, and the bond-valence report (.dis): cell, group and
// atom reports, distances and angles with their deviations, the restraints
// file and geometry CIF, and the bond-valence sums (I. D. Brown and
// D. Altermatt, Acta Cryst. B41 (1985) 244) of a "BVS" phase.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "bond_valence/bond_valence.h"
#include "crystal/atoms.h"
#include "crystal/cell.h"
#include "crystal/geometry.h"
#include "foundations/maths_state.h"
#include "foundations/strings_numtext.h"
#include "foundations/strings_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/job/job_front_end.h"
#include "refine/job/job_run_files.h"
#include "refine/results/results_mode_structures.h"
#include "refine/results/results_structure_files.h"
#include "refine/results/results_structure_internal.h"
#include "spacegroups/symmetry_build.h"
#include "structure_io/structure_io.h"

namespace refine::results {
namespace {

using namespace structure_detail;
namespace bv = tavelox::bond_valence;
namespace sio = tavelox::structure_io;

// Messages sent here land in the job's listing. The report function uses it for failures met
// before the .dis file is open; later ones go to the report itself.
void out(std::string_view s) { tx::write_record(job::kListingUnit, s); }

std::string value_std(float value, float sd) {
  std::string t(40, ' ');
  tavelox::strings::Value_Std_Text(value, sd, t);
  return std::string(trimmed(t));
}

// A missing array or an index outside 1 to size() - 1 gives 0, which the caller passes on as a
// zero deviation. k is used unshifted, so element 0 is never read.
float svalx(int k) {
  const auto& a = job::Job().Arrays.SVALX;
  return a.allocated() && k >= 1 && static_cast<std::size_t>(k) < a.size() ? a(static_cast<std::size_t>(k)) : 0.0f;
}

// line(col:) = text, col 1-based.
void put_at(std::string& line, std::size_t col, std::string_view text) {
  // The resize pads a short line and cuts a long one. Placing a text at column 33 first brings the
  // line to 32 characters, so a text put at column 19 keeps at most 14 of its own.
  line.resize(col - 1, ' ');
  line += text;
}

// The species written for an atom: from the cation or anion list of a
// "BVS" phase, else the atom's own.
std::string species_of(int p, const job::Atom_Record& a) {
  const auto& pc = job::Phase(p);
  // Spc counts through the cations first and then on through the anions. With N_cations = 2, Spc 2
  // is the second cation and Spc 3 gives j = 1, the first anion. A number outside both lists falls
  // through to the atom's own species.
  if (pc.Bvs_Request.view() == "BVS") {
    const int k = a.Spc;
    if (k >= 1 && k <= pc.N_cations && k <= static_cast<int>(pc.Cation_Names.size()))
      return std::string(pc.Cation_Names[static_cast<std::size_t>(k - 1)].view());
    const int j = k - pc.N_cations;
    if (k > pc.N_cations && j >= 1 && j <= pc.N_anions && j <= static_cast<int>(pc.Anion_Names.size()))
      return std::string(pc.Anion_Names[static_cast<std::size_t>(j - 1)].view());
  }
  return std::string(a.Species.view());
}

// The tvl file of phase p; false when its group is unknown (the file then
// says so and there is no report).
bool write_tvl(int p, const std::string& name) {
  const auto& pc = job::Phase(p);
  const auto& areas = codes::Phase_Areas(p);
  const auto& cell = areas.Cell;
  // A file that cannot be opened also gives false. The object is local, so its lifetime ends
  // before the caller reads the file back by name.
  const Open_File f(name);
  if (!f.ok()) return false;
  const int u = f.unit();
  auto w = [&](std::string_view s) { tx::write_record(u, s); };
  w("!");
  w("Title " + std::string(trimmed(" TVL-file generated from Zenthrop for phase: " + std::string(areas.Phase_Name_Line.view()))));
  w("!");
  std::string c = "Cell  ";
  for (std::size_t i = 0; i < 3; ++i) c += " " + value_std(cell.Cell_Lengths[i], cell.Cell_Lengths_Std[i]);
  for (std::size_t i = 0; i < 3; ++i) c += " " + value_std(cell.Cell_Angles[i], cell.Cell_Angles_Std[i]);
  w(c);
  w("!");
  const std::string_view hm = trimmed(areas.Space_Group.HM_Symbol.view());
  // The word is looked for anywhere in the symbol, in lower case. The title and cell are already
  // written by then, so the file stays behind with its explanation while false stops the report.
  if (hm.find("unknown") != std::string_view::npos) {
    w(" Space group unknown! Calculation impossible!");
    w(" In a future release the user-given symmetry operators will be used");
    return false;
  }
  w("SpGR  " + std::string(hm));
  w("!");
  // Atoms of all phases share one numbering: atom i of this phase is offset + i.
  const int offset = atoms_before(p);
  const int nat = atom_count(p, offset);
  if (nat > 0) {
    w("!  Atom-strings in the order: Label, Species, x, y, z, Biso, Occ [,2*Spin, charge]");
    for (int i = 1; i <= nat; ++i) {
      const auto& a = job::Atom(offset + i);
      std::string l = "Atom " + std::string(a.Label.view()) + " " + padded(species_of(p, a), 4);
      // The five parameters start 14 columns apart. N[k] is the index of the parameter's deviation
      // in SVALX, and 0 marks a parameter without one.
      const std::size_t cols[5] = {19, 33, 47, 61, 75};
      for (std::size_t k = 0; k < 5; ++k) {
        const int number = a.N[k];
        put_at(l, cols[k], value_std(a.P[k], number != 0 ? svalx(number) : 0.0f));
      }
      w(trimmed(l));
    }
    w("!");
  }
  w("!   KesTRAV instructions ");
  // Jdi = 4 leaves out the two instructions, but the DMAX and TOL records below are written in
  // either case.
  if (pc.Jdi != 4) {
    w("DISTANCE ");
    w("RESTRAINTS ");
  }
  std::string d = "DMAX ";
  tx::put_f(d, pc.Max_dst, 8, 4);
  tx::put_f(d, pc.Max_ang, 8, 4);
  w(d);
  std::string t = "TOL  ";
  tx::put_f(t, pc.Tolerance, 8, 4);
  w(t);
  return true;
}

// The tolerance restored on every return.
struct Tolerance_Guard {
  Tolerance_Guard() noexcept { tavelox::maths::Set_Tolerance(0.001f); }
  ~Tolerance_Guard() { tavelox::maths::Reset_Tolerance(); }
  // A copy would reset the library's tolerance at its own end, while the first guard was still in
  // use.
  Tolerance_Guard(const Tolerance_Guard&) = delete;
  Tolerance_Guard& operator=(const Tolerance_Guard&) = delete;
};

}  // namespace

std::string Bond_Valence_Base_Name(int phase) { return Mode_Structures_Base_Name(phase); }

// The report is computed from the tvl text and not from the refinement arrays, so cell, group and
// atoms carry the rounding of that file. The distance limits, the tolerance for the species and
// the choice of outputs still come from the phase record.
void Write_Bond_Valence_Report(int p) {
  if (p < 1 || p > job::kMaxPhases) return;
  const auto& pc = job::Phase(p);
  // Declared ahead of the first step that can fail, so that every return below passes through its
  // destructor.
  const Tolerance_Guard tolerance;
  const std::string base = Bond_Valence_Base_Name(p);
  const std::string tvl = base + ".tvl";
  // With |Jbt| = 6 no tvl file is written here, and the reader below takes the file already
  // standing under that name.
  if (std::abs(pc.Jbt) != 6 && !write_tvl(p, tvl)) return;

  // Read the file back.
  tavelox::cell::Cell_Type cell;
  tavelox::symmetry::SpaceGroup_Type spg;
  tavelox::atoms::Atom_List_Type atoms;
  sio::File_Lines_Type lines;
  sio::Read_Structure_File(tvl, cell, spg, atoms, std::string_view("TVL"), std::nullopt, nullptr, &lines);
  // The library reports through a flag and a text. The .dis file is not open yet, so the message
  // goes to the screen and the listing.
  if (sio::FileFormats_Error) {
    const std::string msg(trimmed(sio::FileFormats_Error_Text.view()));
    job::Write_Screen_Line(msg);
    out("");
    out(" => " + msg);
    out(" => PROGRAM KESTRAV finished in error!");
    out("");
    return;
  }

  // Opened after the tvl has been read without error, so a failed read does not touch a report of
  // the same name.
  const Open_File dis(base + ".dis");
  if (!dis.ok()) {
    out(" => Error opening the file: " + base + ".dis," +
        " probably there are two instances of the program running simultaneuously");
    out(" => No calculation of distances/angles/BVS have been performed ");
    return;
  }
  const int u = dis.unit();
  const bool with_cif = job::Job().Control.Rpa == -1;
  std::optional<Open_File> cif;
  if (with_cif) {
    cif.emplace(base + "_dis.cif");
    // The geometry loops need a data block to be read as CIF.
    if (cif->ok()) {
      std::string block = "data_" + base;
      // A data block name may not hold blanks: a base "my run" gives "data_my_run".
      std::replace(block.begin(), block.end(), ' ', '_');
      tx::write_record(cif->unit(), block);
    }
  }
  auto w = [&](std::string_view s) { tx::write_record(u, s); };

  // The report's head and the file as read.
  w("");
  w("");
  w("                      ==============================");
  w("                      ====== PROGRAM KESTRAV ======");
  w("                      ==============================");
  w("    ***********************************************************************");
  w("    * Distances, angles and Bond-Valence Sums from  *.tvl or *.cif files  *");
  w("    ***********************************************************************");
  w("");
  w("            (KMW - QIV, version: February 2010, bound to Zenthrop )");
  w("");
  w("");
  w(" => Content of the Zenthrop generated TVL file: ");
  w("");
  // The smaller of the stated and the stored number of lines bounds the echo, so the index stays
  // inside the list.
  const int nl = std::min<int>(lines.Nlines, static_cast<int>(lines.Line.size()));
  for (int i = 0; i < nl; ++i) w("         " + std::string(trimmed(lines.Line[static_cast<std::size_t>(i)])));
  w("");
  std::string parval = " => PARVAL (Numfile/Temperature): ";
  tx::put_i(parval, job::Job().Front_End.Processed_File_Count + 1, 9);
  tx::put_f(parval, job::Pattern(1).TSAMP, 10, 3);
  w(parval);
  w("");
  tavelox::cell::Write_Cell_Metrics(cell, u);
  tavelox::symmetry::Write_SpaceGroup_Info(spg, u, true);
  tavelox::atoms::Write_Atoms_Info(atoms, std::nullopt, u);

  // Bond-valence set-up of a "BVS" phase.
  const bool bvs = pc.Bvs_Request.view() == "BVS";
  bv::BV_Atom_Config_Type conf;
  if (bvs) {
    // The error flag belongs to the library and outlives a call, so it is cleared first. Each
    // later step runs only while it is down, and the atoms must be copied into the configuration
    // before its species are worked out.
    bv::Clear_Error_BVS();
    bv::Init_Atom_Conf_List(atoms, conf);
    const std::size_t n = std::min(conf.Atom.size(), atoms.Atom.size());
    for (std::size_t i = 0; i < n; ++i) conf.Atom[i] = atoms.Atom[i];
    if (!bv::BVS_Error) bv::Species_On_Conf_List(conf, spg.Multiplicity, pc.Tolerance);
    if (!bv::BVS_Error) bv::Set_BV_Table(conf);
    if (bv::BVS_Error) {
      w(trimmed(bv::BVS_Error_Text.view()));
      w("");
      w(" => PROGRAM KESTRAV finished in error!");
      // The configuration is released on this early return as well as at the end. No distances are
      // listed in this case.
      bv::Deallocate_Atom_Conf_List(conf);
      return;
    }
  }

  // Distances and angles (the coordination table the sums need).
  namespace geo = tavelox::geometry;
  // Jdi = 3 asks for the full listing with restraints and, if open, the geometry CIF. Other values
  // run the same calculation without passing any output unit.
  if (pc.Jdi == 3) {
    const std::string restraints = "TVLX_Restraints_" + tx::fmt_i(p, 0) + ".tvmf";
    // This reserves a unit number; the file name goes along with it to the listing routine, as
    // nothing is opened here.
    const int ru = tavelox::strings::Get_Free_Logical_Unit();
    std::optional<int> cu;
    if (cif && cif->ok()) cu = cif->unit();
    geo::List_Distances_Angles_Sigma(pc.Max_dst, pc.Max_ang, cell, spg, atoms, u, ru, cu, restraints);
  } else {
    geo::List_Distances_Angles_Sigma(pc.Max_dst, pc.Max_ang, cell, spg, atoms);
  }
  // A geometry error is reported but does not return, so a "BVS" phase still goes on to its sums.
  if (geo::Geometry_Error) {
    const std::string msg(trimmed(geo::Geometry_Error_Text.view()));
    w("");
    w(msg);
    job::Write_Screen_Line(msg);
  }

  if (bvs) {
    // This comes after the distance calculation, whose coordination table it relies on. An error
    // is added to the report, and the configuration is released either way.
    bv::Calc_BVS(conf, u, std::nullopt, {}, std::string_view(base));
    if (bv::BVS_Error) {
      w("");
      w(trimmed(bv::BVS_Error_Text.view()));
    }
    bv::Deallocate_Atom_Conf_List(conf);
  }
}

}  // namespace refine::results
