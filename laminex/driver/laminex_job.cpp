// The job record of the stacking-fault program, its copy into the
// calculation data and the names of the result files.
#include <cstdio>
#include <string>
#include <utility>

#include "foundations/strings_text.h"
#include "laminex/input/laminex_input.h"
#include "platform/os/os.h"
#include "platform/os/os_files.h"

namespace laminex {

// The error flag and its text are held per thread, like the state below, so a job on one thread
// does not see the errors of another.
thread_local bool Laminex_Input_Error = false;
thread_local std::string Laminex_Input_Error_Text;

namespace {
// Borrowed, not owned: the vector must outlive the capture, which ends with
// Set_Console_Capture(nullptr) or Reset_Laminex().
thread_local std::vector<std::string>* console_capture = nullptr;
thread_local Input_State* the_state = nullptr;
thread_local Input_State* lent_state = nullptr;
}  // namespace

// A captured line is stored without a newline; one sent to stdout gets it here, so callers pass
// the bare text.
void Laminex_Console(std::string_view line) {
  if (console_capture != nullptr) {
    console_capture->emplace_back(line);
    return;
  }
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
}

void Set_Console_Capture(std::vector<std::string>* lines) { console_capture = lines; }

std::vector<std::string>* Console_Capture() { return console_capture; }

// Returns the state lent before, so that a caller can put it back afterwards and loans can nest;
// nullptr ends the loan. The pointer is not owned and must stay valid while lent.
Input_State* Lend_Laminex_State(Input_State* state) { return std::exchange(lent_state, state); }

// A lent state takes precedence; otherwise each thread has its own, built at the first call. A
// reference obtained before a loan starts or ends therefore still points to the earlier state.
Input_State& Laminex_State() {
  if (lent_state != nullptr) return *lent_state;
  static thread_local Input_State state;
  the_state = &state;
  return state;
}

// Clears whichever state Laminex_State() gives at the moment, so during a loan it is the lent one
// that is wiped, and the loan itself goes on. Console capture ends here too: a caller that wants
// it must set it after the reset.
void Reset_Laminex() {
  Laminex_State() = Input_State{};
  Laminex_Input_Error = false;
  Laminex_Input_Error_Text.clear();
  console_capture = nullptr;
}

// Gives the job's tables their full fixed sizes, so that later code can index them up to the kMax
// limits without growing them. Only the fields named here are reset; the others, such as the cell
// and wavelength, keep their values. assign may move the storage, so no pointer into these tables
// should be held across the call.
void Reset_Job_Record() {
  Faulted_Crystal_Type& j = Laminex_State().job;
  j.layers.assign(kMaxUniqueLayers, Unique_Layer{});
  j.unique_layer_of.assign(kMaxLayerTypes, 0);
  j.sequence_places.assign(kMaxSequence, 0);
  j.transitions.assign(kMaxLayerTypes * kMaxLayerTypes, Transition{});
  j.cheb_coef.assign(kMaxCheb, 0.0f);
  j.bgr_pattern_file.assign(kMaxBgrPatterns, std::string());
  j.bgr_hkl_file.assign(kMaxBgrPatterns, std::string());
  j.bgr_scale.assign(kMaxBgrPatterns, 0.0f);
  j.trim_given = j.recursive = j.explicit_ = j.lateral_width_given = j.infinite_thickness = false;
  // Only the refinement code of a slot is cleared; the rest of the slot stays.
  for (Global_Slot& s : j.slots) s.rc = Refine_Code{};
}

// Flattens the nested job record into the tables of the calculation data. Layer, atom and
// transition numbers run from 1, and Stacking_Data::at and pair turn them into table positions.
// Entries past the counts in use are not cleared, so readers must go by layer_type_count and
// layer_atom_count and not by the table sizes.
void Copy_Job_To_Calculation(const Faulted_Crystal_Type& job) {
  Stacking_Data& d = Laminex_State().data;
  const int n = job.layer_type_count;
  d.radiation_kind = job.radiation_kind;
  d.peak_shape_kind = job.peak_shape_kind;
  d.lambda = job.lambda;
  d.lambda2 = job.lambda2;
  d.ratio = job.ratio;
  d.cell_a = job.cell_a;
  d.cell_b = job.cell_b;
  d.cell_c = job.cell_c;
  d.cell_gamma = job.cell_gamma;
  d.peak_u = job.peak_u;
  d.peak_v = job.peak_v;
  d.peak_w = job.peak_w;
  d.width_a = job.width_a;
  d.width_b = job.width_b;
  d.Symmetry_Tolerance = job.sym_tolerance;
  d.Point_Group_Symbol = job.sym_text.substr(0, 12);
  // The symbol is held at exactly 12 characters: "-1" is followed by ten blanks, and a longer text
  // was cut on the line above.
  d.Point_Group_Symbol.resize(12, ' ');
  for (int i = 0; i < kMaxUniqueLayers && i < static_cast<int>(job.layers.size()); ++i)
    d.layer_symmetry[static_cast<std::size_t>(i)] = job.layers[static_cast<std::size_t>(i)].layer_symmetry;
  for (int i = 1; i <= n && i <= static_cast<int>(job.layers.size()); ++i) {
    const Unique_Layer& ul = job.layers[static_cast<std::size_t>(i - 1)];
    for (int a = 1; a <= ul.layer_atom_count; ++a) {
      const Layer_Atom& at = ul.atoms[static_cast<std::size_t>(a - 1)];
      const std::size_t k = Stacking_Data::at(i, a);
      d.atom_name[k] = at.atom_name;
      d.atom_number[k] = at.atom_number;
      for (std::size_t c = 0; c < 3; ++c) d.atom_pos[k][c] = at.atom_pos[c];
      d.atom_biso[k] = at.atom_biso;
      d.atom_occ[k] = at.atom_occ;
    }
    d.layer_atom_count[static_cast<std::size_t>(i - 1)] = ul.layer_atom_count;
    d.layer_z_high[static_cast<std::size_t>(i - 1)] = ul.layer_z_high;
    d.layer_z_low[static_cast<std::size_t>(i - 1)] = ul.layer_z_low;
  }
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      const Transition& t = job.pair(i, j);
      const std::size_t k = Stacking_Data::pair(i, j);
      d.Transition_Probability[k] = t.alpha;
      for (std::size_t c = 0; c < 3; ++c) d.Stacking_Vector[k][c] = t.stacking_vec[c];
      // The order of the six factors is 11, 22, 33, 12, 23, 31; code that reads them by index
      // depends on it.
      d.Uncertainty_Factors[k] = {t.fw_11, t.fw_22, t.fw_33, t.fw_12, t.fw_23, t.fw_31};
    }
  d.recursive = job.recursive;
  d.explicit_ = job.explicit_;
  d.lateral_width_given = job.lateral_width_given;
  d.infinite_thickness = job.infinite_thickness;
  d.trim_given = job.trim_given;
  d.unique_layer_count = job.unique_layer_count;
  d.peak_gamma = job.peak_gamma;
  d.peak_x = job.peak_x;
  d.peak_dg = job.peak_dg;
  d.peak_dl = job.peak_dl;
  d.l_cnt = job.l_cnt;
  for (std::size_t p = 0; p < job.sequence_places.size() && p < d.Layer_Sequence.size(); ++p)
    d.Layer_Sequence[p] = job.sequence_places[p];
  for (int i = 1; i <= n; ++i)
    d.unique_layer_of[static_cast<std::size_t>(i - 1)] = job.unique_layer_of[static_cast<std::size_t>(i - 1)];
  d.Point_Group_Code = job.sym_code;
  // The multipliers come from the refinement part of the current state and not from the job
  // argument, so the two must belong together when another job record is passed.
  const Refinement_State& r = Laminex_State().refinement;
  d.entry_mult.clear();
  for (int k = 0; k < job.n_refined && k < static_cast<int>(r.entries.size()); ++k)
    d.entry_mult.push_back(r.entries[static_cast<std::size_t>(k)].mult);
  d.layer_type_count = n;
  d.layer_is_new = job.layer_is_new;
  d.layer_equal_to = job.layer_equal_to;
  d.random = job.random;
  d.semirandom = job.semirandom;
  d.specific = job.specific;
  d.seq_line = job.seq_line;
  d.random_sequence = Laminex_State().random_sequence;
}

// With *replace set, "./job.flts" and ".prf" give "./job.prf", whether or not that file exists.
// Otherwise, or with a null replace, the first free number is added: "./job1.prf", then
// "./job2.prf". When all 999 names are taken the result is false and name stays empty.
bool Make_Output_Name(std::string_view code, std::string& name, std::string_view extension, bool* replace) {
  name.clear();
  std::string root(code);
  // The extension is the part after the last "." of the file's own name: a
  // "." of a directory ("./job") is kept.
  const auto slash = root.find_last_of("/\\");
  // base is where the file's own name starts. In "run.1/job" the point is at 3 and base is 6, so
  // the root is left whole.
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  if (const auto dot = root.rfind('.'); dot != std::string::npos && dot >= base) root.resize(dot);
  while (!root.empty() && root.back() == ' ') root.pop_back();
  std::string ext(extension);
  while (!ext.empty() && ext.back() == ' ') ext.pop_back();
  if (replace != nullptr && *replace) {
    name = root + ext;
    return true;
  }
  // Names are not cut: a cut name could collide with another job's files.
  for (int n = 1; n <= 999; ++n) {
    std::string candidate = root + std::to_string(n) + ext;
    if (!platform::os::file_exists(candidate)) {
      name = std::move(candidate);
      return true;
    }
  }
  return false;
}

// "job_new.flts" is first cut to "job_new" and then to "job". A name without a point gives an
// empty code.
std::string File_Code(std::string_view input_name) {
  std::string c;
  // The first "." of the file's own name: a "." of a directory is kept.
  if (const auto dot = tavelox::strings::First_Name_Point(input_name); dot != std::string_view::npos)
    c = std::string(input_name.substr(0, dot));
  // The test against c.size() lets the resize only shorten the code; a "_new" after the cut has no
  // effect.
  if (const auto nw = tavelox::strings::Find_In_File_Name(input_name, "_new");
      nw != std::string_view::npos && nw < c.size())
    c.resize(nw);
  return c;
}

// An unset or blank ZENTHROP gives the bare name, which is then looked up in the working
// directory. The separator is added only where the directory does not already end in one.
std::string Scattering_File_Name() {
  std::string dir = platform::os::get_env("ZENTHROP").value_or("");
  while (!dir.empty() && dir.back() == ' ') dir.pop_back();
  if (dir.empty()) return "data.sfc";
  const char sep = platform::os::path_separator();
  if (dir.back() == sep) return dir + "data.sfc";
  return dir + sep + "data.sfc";
}

}  // namespace laminex
