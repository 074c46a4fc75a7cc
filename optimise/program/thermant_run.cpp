// The run of Thermant, step by step: file code, banner, structure, cost
// options, restraints, refinement codes, job keywords, observations,
// annealing conditions, the annealing of one or several configurations,
// the final listing and the result files.
#include "optimise/program/thermant.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <cstdio>
#include <ctime>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "bond_valence/bond_valence.h"
#include "crystal/atoms.h"
#include "crystal/cell.h"
#include "crystal/geometry.h"
#include "crystal/reflections.h"
#include "foundations/core_version.h"
#include "foundations/strings_text.h"
#include "foundations/textio_fixed_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_list_directed.h"
#include "foundations/textio_units.h"
#include "optimise/anneal/anneal.h"
#include "optimise/anneal/anneal_viewer.h"
#include "optimise/cost/cost.h"
#include "optimise/refcodes/refcodes.h"
#include "spacegroups/symmetry_build.h"
#include "spacegroups/symmetry_record.h"
#include "structure_io/structure_io.h"

namespace tavelox::thermant {

namespace {

using structure_io::File_Lines_Type;

// The listing unit seen as a stream: complete lines become records of the
// unit, so the stream writers and the unit writers share one file in order.
class Unit_Buffer final : public std::streambuf {
 public:
  explicit Unit_Buffer(int unit) : unit_(unit) {}

 protected:
  int overflow(int c) override {
    if (c == traits_type::eof()) return 0;
    put(static_cast<char>(c));
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    for (std::streamsize i = 0; i < n; ++i) put(s[i]);
    return n;
  }

 private:
  void put(char c) {
    if (c == '\n') {
      textio::write_record(unit_, line_);
      line_.clear();
    } else {
      line_.push_back(c);
    }
  }
  int unit_;
  std::string line_;
};

void console(std::string_view text) { textio::write_record(textio::kStdOut, text); }

// The closing prompt; end of input counts as Enter.
int Finish_Run(int status) {
  console("");
  console(" => Press <Enter> to finish ...");
  std::string answer;
  textio::read_record(textio::kStdIn, answer);
  return status;
}

std::string upper_adjusted(std::string_view line) {
  return strings::Upper_Case_Copy(textio::trim_left(line));
}

// 1-based column of a text; empty beyond its end.
std::string_view from_column(std::string_view s, int column) {
  const auto k = static_cast<std::size_t>(column - 1);
  return k >= s.size() ? std::string_view{} : s.substr(k);
}

int line_count(const File_Lines_Type& f) { return std::min<int>(f.Nlines, static_cast<int>(f.Line.size())); }

// The index of the first line whose upper-case, left-adjusted copy opens
// with the keyword (-1: none), from line first on and before line last.
int find_keyword(const File_Lines_Type& f, std::string_view keyword, int first = 0, int last = -1) {
  const int n = last < 0 ? line_count(f) : std::min(last, line_count(f));
  for (int i = first; i < n; ++i) {
    if (upper_adjusted(f.Line[static_cast<std::size_t>(i)]).starts_with(keyword)) return i;
  }
  return -1;
}

bool active(int slot) { return cost::Cost_Settings.Cost_Active[static_cast<std::size_t>(slot)] != 0; }

// The first profile point in use that takes a reflection beyond the nref of
// the list (-1: none), with the line of the .spr file it stands on: the
// points follow the four heading lines, each with one contribution line per
// eight contributions under it.
int profile_point_beyond(const cost::Profile_Data_Type& pd, int nref, std::size_t& line) {
  const auto np = std::min(static_cast<std::size_t>(std::max(0, pd.Num_Profile_Points)), pd.Profile_Points.size());
  line = 5;
  for (std::size_t i = 0; i < np; ++i) {
    const auto& p = pd.Profile_Points[i];
    if (p.Num_Contrib > 0 && p.Last_Ref > nref) return static_cast<int>(i);
    line += 1 + static_cast<std::size_t>((std::max(0, p.Num_Contrib) + 7) / 8);
  }
  return -1;
}

// Everything the run holds from start to end.
struct Run_State {
  std::string code;
  std::string viewer_commands = " ";
  bool viewer_commands_given = false;
  bool local_opt_requested = false;
  bool restraint_file_given = false;
  std::string observation_file;
  std::string profile_file;
  std::string restraint_file;
  float min_d_spacing = 0.0f;
  cell::Cell_Type cell;
  symmetry::SpaceGroup_Type spg;
  atoms::Atom_List_Type atoms;
  atoms::Atom_List_Type solution;
  File_Lines_Type job_lines;
  File_Lines_Type restraint_lines;
  reflections::Reflection_List_Type reflections;
  anneal::SimAnn_Conditions_Type conditions;
  anneal::State_Vector_Type single;
  anneal::MultiState_Vector_Type multi;
  std::clock_t start_time = 0;
};

// Writes one solution file on a free unit; false (with a console line)
// when it cannot be written.
bool write_solution(const Run_State& r, const std::string& name, const std::string& title) {
  const int unit = strings::Get_Free_Logical_Unit();
  if (unit < 0 || textio::open_unit(unit, name, textio::OpenMode::Write) != 0) {
    console(" => Unable to write the file: " + name);
    return false;
  }
  structure_io::Write_TVL(unit, r.cell, r.spg, r.solution, title);
  const bool written = !structure_io::FileFormats_Error;
  if (textio::close_unit(unit) != 0 || !written) {
    console(" => Unable to write the file: " + name);
    return false;
  }
  return true;
}

std::vector<std::string> parameter_names() {
  std::vector<std::string> names;
  const std::size_t n =
      std::min(refcodes::Param_Name.size(), static_cast<std::size_t>(std::max(0, refcodes::Refinable_Count)));
  names.reserve(n);
  for (std::size_t i = 0; i < n; ++i) names.emplace_back(textio::trim(refcodes::Param_Name[i].view()));
  return names;
}

// The run itself; listing is the stream on unit 1 (open from step 3 on).
int run(Run_State& r, std::ostream& listing) {
  using namespace cost;
  auto& settings = Cost_Settings;

  // The structure and the lines of the job file.
  const std::string job_file = r.code + ".tvl";
  if (!textio::file_exists(job_file)) {
    console(" File: " + r.code + ".cif (or .tvl) does'nt exist!");
    return Finish_Run(1);
  }
  structure_io::Read_Structure_File(job_file, r.cell, r.spg, r.atoms, "TVL", std::nullopt, nullptr, &r.job_lines);
  if (structure_io::FileFormats_Error) {
    console(textio::trim_right(structure_io::FileFormats_Error_Text.view()));
    return Finish_Run(1);
  }
  const int natoms = std::min<int>(r.atoms.Num_Atoms, static_cast<int>(r.atoms.Atom.size()));

  // The structure into the listing; room for the refinable parameters.
  listing.flush();
  cell::Write_Cell_Metrics(r.cell, kListingUnit);
  symmetry::Write_SpaceGroup_Info(r.spg, kListingUnit);
  atoms::Write_Atoms_Info(r.atoms, std::nullopt, kListingUnit);
  refcodes::Allocate_Refinable_Vectors(11 * std::max(1, natoms));

  // Cost options (a job that selects no cost is refused there).
  Readn_Set_CostFunctPar(r.job_lines, r.atoms, r.spg);
  if (settings.Cost_Error) {
    console(textio::trim_right(settings.Cost_Error_Text));
    return Finish_Run(1);
  }
  Write_CostFunctPar(listing);

  // Restraints. The file name keeps the case it is written in.
  if (active(2) || active(3) || active(4)) {
    const int k = find_keyword(r.job_lines, "RESTR_FILE");
    if (k >= 0) {
      r.restraint_file = Keyword_Value(r.job_lines.Line[static_cast<std::size_t>(k)], "RESTR_FILE", 12);
      structure_io::Load_File_Lines(r.restraint_file, r.restraint_lines);
      if (structure_io::FileFormats_Error) {
        console(textio::trim_right(structure_io::FileFormats_Error_Text.view()));
        return Finish_Run(1);
      }
      r.restraint_file_given = true;
    }
    refcodes::Allocate_Restraints_Lists(r.restraint_file_given ? r.restraint_lines : r.job_lines);
  }

  // Bond-valence exclusions, one integer per atom. The cost works on
  // the bond-valence configuration's copy of the atoms, so it gets them too.
  if (active(5)) {
    const int k = find_keyword(r.job_lines, "BVS_RESTR");
    if (k >= 0 && natoms > 0) {
      std::string t = upper_adjusted(r.job_lines.Line[static_cast<std::size_t>(k)]);
      if (const std::size_t bang = t.find('!'); bang != std::string::npos) t.resize(bang);
      std::vector<int> flags(static_cast<std::size_t>(natoms), 0);
      std::vector<textio::InItem> items;
      for (auto& v : flags) items.emplace_back(&v);
      if (textio::read_list(from_column(t, 10), std::span<const textio::InItem>(items)) == 0) {
        for (int i = 0; i < natoms; ++i) {
          const auto u = static_cast<std::size_t>(i);
          r.atoms.Atom[u].Var_Free[4] = static_cast<float>(flags[u]);
          if (u < Bond_Valence_Config.Atom.size()) Bond_Valence_Config.Atom[u].Var_Free[4] = static_cast<float>(flags[u]);
        }
      }
    }
  }

  // Refinement codes. An error in them ends the run: annealing codes
  // that were not read as written would search the wrong space.
  // The message names the file and the line it stands on.
  const auto codes_failed = [&](const std::string& file) {
    std::string text(textio::trim_right(refcodes::RefCodes_Error_Text.view()));
    if (refcodes::RefCodes_Error_Line > 0)
      text += " (line " + std::to_string(refcodes::RefCodes_Error_Line) + " of " + file + ")";
    console(text);
    return Finish_Run(1);
  };
  refcodes::Init_Refinement_Codes(&r.atoms);
  refcodes::Read_RefCodes_Atoms(r.job_lines, 1, line_count(r.job_lines), r.atoms, r.spg);
  if (refcodes::RefCodes_Error) return codes_failed(job_file);
  if (r.restraint_file_given) {
    refcodes::Read_RefCodes_Atoms(r.restraint_lines, 1, line_count(r.restraint_lines), r.atoms, r.spg);
    if (refcodes::RefCodes_Error) return codes_failed(r.restraint_file);
  }

  // Anti-bump relations and refinable parameters into the listing.
  const auto& ab = Anti_Bump_Relations;
  if (ab.Num_Anti_Bump >= 1) {
    listing << "\n =>   Anti-Bump relations: " << textio::fmt_i(ab.Num_Anti_Bump, 5) << '\n'
            << " => Repulsion of the form: (dmin/d)**power \n \n"
            << "   N.A-Bump   Minimal-Distance   Power    Species1  Species2\n"
            << " ===========================================================\n";
    for (int i = 0; i < ab.Num_Anti_Bump; ++i) {
      const auto u = static_cast<std::size_t>(i);
      listing << textio::fmt_i(i + 1, 7) << std::string(8, ' ') << textio::fmt_f(ab.Anti_Bump_Dmin[u], 8, 4)
              << textio::fmt_i(ab.Anti_Bump_Power[u], 11) << std::string(9, ' ') << ab.Anti_Bump_Species1[u]
              << std::string(9, ' ') << ab.Anti_Bump_Species2[u] << '\n';
    }
  }
  refcodes::Write_Refinable_Parameters(r.atoms, r.spg, &listing);

  // Viewer commands and the local-optimisation request.
  if (const int k = find_keyword(r.job_lines, "QVB_CMD"); k >= 0) {
    r.viewer_commands = Keyword_Value(r.job_lines.Line[static_cast<std::size_t>(k)], "QVB_CMD", 9);
    if (r.viewer_commands.empty()) r.viewer_commands = " ";
    r.viewer_commands_given = true;
    // The viewer file keeps 10 commands, the VESTA file 30: say so when
    // some are left out rather than dropping them unseen.
    int dropped = 0;
    const int count =
        static_cast<int>(anneal::Split_Viewer_Commands(r.viewer_commands, anneal::kVestaCommands, &dropped).size()) +
        dropped;
    if (count > anneal::kQvbCommands) {
      console(" => Warning: QVB_CMD holds " + std::to_string(count) + " commands; the viewer file takes the first " +
              std::to_string(anneal::kQvbCommands));
    }
    if (count > anneal::kVestaCommands) {
      console(" => Warning: QVB_CMD holds " + std::to_string(count) + " commands; the VESTA file takes the first " +
              std::to_string(anneal::kVestaCommands));
    }
  }
  r.local_opt_requested = find_keyword(r.job_lines, "LOCAL_OPT") >= 0;

  // Observations. A cost that needs them and has none ends the run.
  if (active(0) || active(1) || active(7) || active(10) || active(11)) {
    const int k = find_keyword(r.job_lines, "HKL-OBS");
    if (k >= 0) r.observation_file = Keyword_Value(r.job_lines.Line[static_cast<std::size_t>(k)], "HKL-OBS", 9);
    if (k < 0 || r.observation_file.empty() || !textio::file_exists(r.observation_file)) {
      console(" => No hkl-file (or wrong name!) has been provided! ");
      if (k >= 0 && !r.observation_file.empty())
        console(" => HKL-OBS names " + r.observation_file + " (line " + std::to_string(k + 1) + " of " + job_file +
                "), which cannot be found");
      return Finish_Run(1);
    }
    Profile_Data.Max_Profile_Reflection = 0;
    for (int i = 0; i < line_count(r.job_lines); ++i) {
      const std::string t = strings::Upper_Case_Copy(r.job_lines.Line[static_cast<std::size_t>(i)]);
      if (!t.starts_with("MIN-DSPACING")) continue;
      float d = 0.0f;
      r.min_d_spacing = textio::read_list(from_column(t, 14), {&d}) == 0 ? d : 0.0f;
      break;
    }
    const bool grouped = active(7);
    if (grouped) {
      Read_Grouped_Observations(r.observation_file, r.cell, r.spg, true, Observed_Groups, r.reflections);
    } else {
      Read_Reflection_Observations(r.observation_file, r.cell, r.spg, true, r.reflections);
    }
    if (Observation_Data.Obs_Error) {
      console(" => Error reading observations");
      console(textio::trim_right(Observation_Data.Obs_Error_Text));
      return 1;  // at once, without the closing prompt
    }
    // A file without a single reflection (empty, or only blank lines) is no
    // reading error, but no cost can be formed from it.
    if (r.reflections.NRef <= 0) {
      console(" => HKL-OBS names " + r.observation_file + " (line " + std::to_string(k + 1) + " of " + job_file +
              "), which holds no reflection");
      return Finish_Run(1);
    }
    // The file's wavelength, when it gives one (a plain reflection file has
    // none, and a wavelength of 0 would void the X-ray form factors).
    if ((active(7) || active(10) || active(11)) && Observation_Data.Obs_Wavelength > 0.0f)
      settings.Wavelength = Observation_Data.Obs_Wavelength;
    listing.flush();
    Apply_Resolution_Cut(r.min_d_spacing, grouped, r.reflections, &listing);

    if (active(10) || active(11)) {
      const int end = find_keyword(r.job_lines, "PROFILE-OBS");
      const int weight_end = end < 0 ? line_count(r.job_lines) : end;
      for (int i = find_keyword(r.job_lines, "WEIGHT", 0, weight_end); i >= 0;
           i = find_keyword(r.job_lines, "WEIGHT", i + 1, weight_end)) {
        const std::string t = upper_adjusted(r.job_lines.Line[static_cast<std::size_t>(i)]);
        int mode = 0;
        if (textio::read_list(from_column(t, 7), {&mode}) != 0) mode = 0;
        Profile_Data.Profile_Weighting = true;
        Profile_Data.Variance_Mode = mode;
      }
      if (end >= 0) r.profile_file = Keyword_Value(r.job_lines.Line[static_cast<std::size_t>(end)], "PROFILE-OBS", 12);
      std::string probe = r.profile_file;
      if (!probe.empty() && !strings::Has_Extension(probe)) probe += ".spr";
      if (end < 0 || r.profile_file.empty() || !textio::file_exists(probe)) {
        console(" => No profile-file (or wrong name!) has been provided! ");
        if (end >= 0 && !r.profile_file.empty())
          console(" => PROFILE-OBS names " + probe + " (line " + std::to_string(end + 1) + " of " + job_file +
                  "), which cannot be found");
        return Finish_Run(1);
      }
      Read_Profile_Intensities(r.profile_file);
      if (Observation_Data.Obs_Error) {
        console(" => Error reading powder profile file");
        console(textio::trim_right(Observation_Data.Obs_Error_Text));
        return Finish_Run(1);
      }
      // A profile file written for a longer reflection list: its points
      // beyond this list would lose those contributions unseen.
      std::size_t point_line = 0;
      if (const int i = profile_point_beyond(Profile_Data, r.reflections.NRef, point_line); i >= 0) {
        console(" => Error reading powder profile file");
        console(" Reflection " + std::to_string(Profile_Data.Profile_Points[static_cast<std::size_t>(i)].Last_Ref) +
                " beyond the " + std::to_string(r.reflections.NRef) +
                " of the reflection list in the profile intensity file: " + probe + ", line " +
                std::to_string(point_line));
        return Finish_Run(1);
      }
    }
  }
  // The cost is tied to the structure (structure factors prepared when an
  // observation cost is active); what it divides by is checked there.
  if (!Set_Cost_Structure(r.cell, r.spg, r.atoms, r.reflections)) {
    console(textio::trim_right(settings.Cost_Error_Text));
    return Finish_Run(1);
  }
  // A cation-anion contact without bond-valence parameters (an empty cell
  // of the built-in table, d0 0, as for AG+1-BR-1) would be left out of
  // every evaluation of the bond-valence costs: the run would anneal a cost
  // blind to those bonds. The contacts of the starting structure decide.
  if (active(5) || active(6)) {
    geometry::Coordination_Within_Cutoff(settings.Max_Coordination, settings.Max_Distance, r.cell, r.spg, r.atoms);
    bond_valence::Clear_Error_BVS();
    if (!bond_valence::bv_contact_pairs_ok(Bond_Valence_Config)) {
      const std::string text(textio::trim_right(bond_valence::BVS_Error_Text.view()));
      listing << '\n' << text << '\n';
      console(text);
      return Finish_Run(1);
    }
  }

  // Annealing conditions.
  anneal::Read_SimAnn_Conditions(r.job_lines, r.conditions);
  if (anneal::SAnn_Error) {
    console(" => Error setting Simulated Annealing conditions");
    std::string text(textio::trim_right(anneal::SAnn_Error_Text.view()));
    if (anneal::SAnn_Error_Line > 0)
      text += " (line " + std::to_string(anneal::SAnn_Error_Line) + " of " + job_file + ")";
    console(text);
    return Finish_Run(1);
  }
  anneal::Write_SimAnn_Conditions(listing, r.conditions);

  // The processor time of the annealing starts here.
  r.start_time = std::clock();

  // The viewer file at each new best configuration. The writer puts the
  // configuration into the parameter vector and the atoms; both are put
  // back afterwards, so that the cost's next (incremental) evaluation
  // starts from the configuration it evaluated last.
  const std::string viewer_text =
      r.code + ".qvb  " + std::string(textio::trim_right(r.viewer_commands));
  std::vector<float> saved_values(refcodes::Param_Value.size());
  anneal::New_Best_Hook hook;
  if (r.viewer_commands_given) {
    hook = [&](std::span<const float> best, float) {
      std::copy(refcodes::Param_Value.begin(), refcodes::Param_Value.end(), saved_values.begin());
      anneal::Write_QVB(viewer_text, best, r.cell, r.spg, r.atoms);
      std::copy(saved_values.begin(), saved_values.end(), refcodes::Param_Value.begin());
      refcodes::Update_Atoms_From_Vector(r.atoms, "V");
    };
  }

  const int npar = refcodes::Refinable_Count;
  const std::vector<std::string> names = parameter_names();
  const std::span<const int> bcond(refcodes::Param_Condition.data(),
                                   std::min<std::size_t>(refcodes::Param_Condition.size(), static_cast<std::size_t>(std::max(0, npar))));
  const std::span<const std::array<float, 3>> bounds(
      refcodes::Param_Bounds.data(),
      std::min<std::size_t>(refcodes::Param_Bounds.size(), static_cast<std::size_t>(std::max(0, npar))));
  const std::span<const float> values(
      refcodes::Param_Value.data(),
      std::min<std::size_t>(refcodes::Param_Value.size(), static_cast<std::size_t>(std::max(0, npar))));
  const anneal::Cost_Ref cost_routine(&Combined_Cost);
  bool written = true;  // every result file in place

  if (r.conditions.num_conf == 1) {
    // One configuration.
    anneal::Clear_Error_SAnn();
    anneal::Set_State_Vector(npar, bcond, bounds, names, values, r.single);
    if (!anneal::SAnn_Error) anneal::Validate_State_Vector(r.conditions, r.single);
    if (anneal::SAnn_Error) {
      console(" => Error setting Simulated Annealing State Vector");
      console(textio::trim_right(anneal::SAnn_Error_Text.view()));
      return Finish_Run(1);
    }
    anneal::Write_State_Vector(listing, r.single, "INITIAL STATE");
    anneal::Simanneal_Gen(cost_routine, r.conditions, r.single, listing, {}, hook);
    if (anneal::SAnn_Error) {
      console(" => Error in Simulated Annealing");
      return Finish_Run(1);
    }
    anneal::Write_State_Vector(listing, r.single, "FINAL STATE");
    atoms::Duplicate_Atom_List(r.atoms, r.solution);
    written = write_solution(r, r.code + "_sol.tvl",
                   "  Best Configuration found by Simanneal_Gen,  cost=" + textio::fmt_f(r.single.cost, 12, 2));
  } else {
    // Several configurations.
    anneal::Clear_Error_SAnn();
    anneal::Set_MultiState_Vector(npar, r.conditions.num_conf, bcond, bounds, names, values, r.multi);
    if (!anneal::SAnn_Error) anneal::Validate_MultiState_Vector(r.conditions, r.multi);
    if (anneal::SAnn_Error) {
      console(" => Error setting Simulated Annealing State Vector");
      console(textio::trim_right(anneal::SAnn_Error_Text.view()));
      return Finish_Run(1);
    }
    anneal::Write_MultiState_Vector(listing, r.multi, "INITIAL STATE");
    if (r.local_opt_requested) {
      anneal::SimAnneal_MultiConf_LocalOpt(cost_routine, r.conditions, r.multi, listing, {}, hook);
    } else {
      anneal::SimAnneal_MultiConf(cost_routine, r.conditions, r.multi, listing, {}, hook);
    }
    if (anneal::SAnn_Error) {
      console(" => Error in Simulated Annealing");
      return Finish_Run(1);
    }
    anneal::Write_MultiState_Vector(listing, r.multi, "FINAL STATE", true);
    atoms::Duplicate_Atom_List(r.atoms, r.solution);
    // The parameter vector is put back afterwards: the final reports show
    // the working atoms as the last cost evaluation left them.
    const std::vector<float> kept(refcodes::Param_Value.begin(), refcodes::Param_Value.end());
    for (int j = 0; j < r.multi.nconf; ++j) {
      const auto& state = r.multi.state[static_cast<std::size_t>(j)];
      for (int i = 0; i < npar && static_cast<std::size_t>(i) < refcodes::Param_Value.size(); ++i)
        refcodes::Param_Value[static_cast<std::size_t>(i)] = state[static_cast<std::size_t>(i)];
      refcodes::Update_Atoms_From_Vector(r.solution, "V");
      const std::string nn = textio::fmt_i(j + 1, 2, 2);
      written = write_solution(r, r.code + "_sol" + nn + ".tvl",
                     "  Configuration #" + nn + " found by SimAnneal_MultiConf,  cost=" +
                         textio::fmt_f(r.multi.cost[static_cast<std::size_t>(j)], 12, 2)) &&
                written;
    }
    std::copy(kept.begin(), kept.end(), refcodes::Param_Value.begin());
  }

  // Final listing.
  Write_Final_Costs(listing);
  listing.flush();
  atoms::Write_Atoms_Info(r.atoms, std::nullopt, kListingUnit);
  if (active(1)) {
    // The profile cost shares the scale and, evaluated after the Fobs term,
    // leaves its own (of F squared) there: the list is scaled by its own.
    float term = 0.0f;
    F_Cost(r.reflections, term);
    Write_Reflection_List(listing, r.reflections, &settings.Radiation);
  }
  if (active(7)) Write_Observation_List(listing, Observed_Groups, r.reflections, &settings.Radiation);
  if (active(2) || active(3) || active(4)) refcodes::Write_Restraints_Costs(r.atoms, &listing);
  listing.flush();
  if (active(5) || active(6)) {
    // A contact without parameters that the search brought about leaves
    // the bond valences out of the listing and the summary file unwritten.
    bond_valence::Calc_BVS(Bond_Valence_Config, kListingUnit);
    if (bond_valence::BVS_Error) {
      const std::string text(textio::trim_right(bond_valence::BVS_Error_Text.view()));
      listing << '\n' << text << '\n';
      console(text);
      written = false;
    }
  }
  if (active(10) || active(11)) {
    // The reflection positions by reflection number: the list is sorted,
    // the file's 2theta column is in the file's order.
    std::vector<float> two_theta = Observation_Data.Reflection_Two_Theta;
    const float lambda = Observation_Data.Obs_Wavelength > 0.0f ? Observation_Data.Obs_Wavelength : settings.Wavelength;
    if (lambda > 0.0f) {
      two_theta.assign(static_cast<std::size_t>(std::max(0, r.reflections.NRef)), 0.0f);
      for (std::size_t i = 0; i < two_theta.size() && i < r.reflections.Ref.size(); ++i) {
        const double sin_theta = std::min(1.0, static_cast<double>(r.reflections.Ref[i].S) * lambda);
        two_theta[i] = static_cast<float>(2.0 * std::asin(sin_theta) * 180.0 / std::numbers::pi);
      }
    }
    if (!Write_Profile_File(r.code, r.reflections, two_theta, settings.Wavelength)) {
      console(" => Unable to write the file: " + r.code + ".prf");
      written = false;
    }
  }

  // The CIF and VESTA files.
  const std::string cif_name = textio::padded(" CIF file generated by " + program_version_text("Thermant") + " ", 80);
  structure_io::Write_Cif_Form(r.code + "_gen.cif", 2, cif_name, r.cell, r.spg, r.atoms);
  if (structure_io::FileFormats_Error) {
    console(" => Unable to write the file: " + r.code + "_gen.cif");
    written = false;
  }
  if (!anneal::Write_Vesta_File(r.code, r.viewer_commands, cif_name, std::max(1, natoms))) {
    console(" => Unable to write the file: " + r.code + ".vesta");
    written = false;
  }
  // A run whose results are not all in place is no normal end.
  if (!written) {
    console(" => The results of the run are incomplete");
    listing << "\n => The results of the run are incomplete\n";
    return Finish_Run(1);
  }

  // The end of the run. The listing is completed first: a run whose
  // listing cannot replace the old one has no normal end either.
  const double seconds = static_cast<double>(std::clock() - r.start_time) / CLOCKS_PER_SEC;
  const std::string cpu = "  CPU-Time: " + textio::fmt_f(seconds, 10, 2) + " seconds";
  listing << '\n' << cpu << '\n';
  listing.flush();
  if (textio::close_unit(kListingUnit) != 0) {
    console(" => Unable to write the file: " + r.code + ".out");
    console(" => The results of the run are incomplete");
    return Finish_Run(1);
  }
  console(" Normal End of: PROGRAM FOR OPTIMIZING X-TAL STRUCTURES ");
  console(" Results in File: " + r.code + ".out");
  console(cpu);
  console("  CPU-Time: " + textio::fmt_f(seconds / 60.0, 10, 2) + " minutes");
  return -1;  // the closing prompt follows
}

}  // namespace

std::string File_Code_From(std::string_view text) {
  std::string_view t = textio::trim(text);
  if (const std::size_t p = strings::Find_In_File_Name(t, ".tvl"); p != std::string_view::npos) t = t.substr(0, p);
  return std::string(textio::trim_right(t));
}

std::string Keyword_Value(std::string_view line, std::string_view keyword, int column) {
  const std::string_view adjusted = textio::trim_left(line);
  if (!strings::Upper_Case_Copy(adjusted).starts_with(keyword)) return {};
  std::string_view v = from_column(adjusted, column);
  if (const std::size_t bang = v.find('!'); bang != std::string_view::npos) v = v.substr(0, bang);
  return std::string(textio::trim(v));
}

std::span<const std::string> Banner_Lines() {
  static const std::vector<std::string> lines = [] {
    const std::string stars = "    " + std::string(88, '*');
    return std::vector<std::string>{
        "",
        "",
        "                                         T H E R M A N T",
        "                     ------ Global Optimization by Simulated Annealing ------",
        "                             ------  of Crystal Structures  ------",
        "                              ---- " + program_version_text("Thermant") + " ----",
        stars,
        "    * Optimizes X-tal structures against combined cost functions described in a *.TVL file *",
        stars,
        ""};
  }();
  return lines;
}

void Reset_Thermant() {
  cost::Reset_Cost();
  refcodes::Reset_RefCodes();
  anneal::Reset_Anneal_State();
  structure_io::Reset_Structure_IO();
}

int Optimisation_Main(std::span<const std::string> args) {
  // The file code.
  std::string code;
  if (args.size() > 1 && !textio::is_blank(args[1])) {
    code = File_Code_From(args[1]);
  } else {
    textio::write_text(textio::kStdOut, " => Code of the file xx.tvl (give xx): ");
    std::string answer;
    textio::read_record(textio::kStdIn, answer);
    if (textio::is_blank(answer)) return 0;
    code = File_Code_From(answer);
  }

  // Banner on the console and in the listing.
  for (const auto& l : Banner_Lines()) console(l);
  if (textio::open_unit(kListingUnit, code + ".out", textio::OpenMode::Write) != 0) {
    console(" => Unable to open the listing file: " + code + ".out");
    return Finish_Run(1);
  }
  Unit_Buffer buffer(kListingUnit);
  std::ostream listing(&buffer);
  for (const auto& l : Banner_Lines()) listing << l << '\n';

  Run_State r;
  r.code = code;
  const int status = run(r, listing);
  listing.flush();
  if (textio::unit_is_open(kListingUnit)) textio::close_unit(kListingUnit);
  return status < 0 ? Finish_Run(0) : status;
}

}  // namespace tavelox::thermant
