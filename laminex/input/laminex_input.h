// The job side of the stacking-fault program: the job record and its copy
// into the calculation data, the input-file frame and section readers, the
// refinement codes, the output names, the updated input file and the overlap
// check. Angles: the record keeps gamma in radians, global slot 14 degrees.
// Errors: Laminex_Input_Error / _Text (120 characters); console lines go
// through Laminex_Console so tests can capture them.
#ifndef LAMINEX_INPUT_H
#define LAMINEX_INPUT_H

#include <array>
#include <cstdio>
#include <span>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/cell.h"
#include "patterns/lsq/lsq.h"
#include "spacegroups/symmetry_record.h"

namespace laminex {

inline constexpr int kMaxLayerTypes = 20;
inline constexpr int kMaxUniqueLayers = 20;
inline constexpr int kMaxLayerAtoms = 200;
inline constexpr int kMaxAtomTypes = 20;
inline constexpr int kMaxSequence = 5000;
inline constexpr int kMaxBgrPatterns = 15;
inline constexpr int kMaxCheb = 24;
inline constexpr int kMaxRefined = 300;
inline constexpr int kMaxGlobalSlots = 17 + kMaxCheb + kMaxBgrPatterns;
inline constexpr int kMaxQvbCommands = 40;
inline constexpr int kMaxAverLayers = 32;
inline constexpr int kLineLength = 132;

// Console lines of the program; with a capture installed they are kept
// instead of written (tests, and the worker threads of the powder spectrum,
// whose lines the calling thread writes in order). Per thread.
void Laminex_Console(std::string_view line);
void Set_Console_Capture(std::vector<std::string>* lines);
std::vector<std::string>* Console_Capture();

// One refinement code: before decoding the code of the file, after it the
// multiplier; param is the parameter number (0 = not refined).
struct Refine_Code {
  float code = 0.0f;
  std::int16_t param = 0;
};

struct Global_Slot {
  float value = 0.0f;
  Refine_Code rc;
};

struct Layer_Atom {
  std::string atom_name = "    ";  // 4 characters
  int atom_number = 0;
  std::array<float, 3> atom_pos{};
  float atom_biso = 0.0f;
  float atom_occ = 0.0f;
  std::array<Refine_Code, 5> codes{};  // x, y, z, Biso, Occ
};

struct Unique_Layer {
  int layer_symmetry = 0;
  int layer_atom_count = 0;
  float layer_z_high = 0.0f;
  float layer_z_low = 0.0f;
  std::vector<Layer_Atom> atoms;  // layer_atom_count entries
};

// Transition from layer type i to the following j.
struct Transition {
  float alpha = 0.0f;
  std::array<float, 3> stacking_vec{};
  float fw_11 = 0.0f, fw_22 = 0.0f, fw_33 = 0.0f, fw_12 = 0.0f, fw_23 = 0.0f, fw_31 = 0.0f;
  // alpha, tx, ty, tz, FW_11, FW_22, FW_33, FW_12, FW_31, FW_23
  std::array<Refine_Code, 10> codes{};
};

struct Refined_Entry {
  float value = 0.0f;
  int param = 0;
  float mult = 0.0f;
  std::string name;  // up to 20 characters
};

struct Refinement_State {
  int n_params = 0;
  int n_entries = 0;
  std::vector<Refined_Entry> entries;
  std::vector<float> param_value;  // index p-1
};

struct Faulted_Crystal_Type {
  int radiation_kind = 0;
  float lambda = 0.0f, lambda2 = 0.0f, ratio = 0.0f;
  int peak_shape_kind = 0;
  float cell_a = 0.0f, cell_b = 0.0f, cell_c = 0.0f, cell_gamma = 0.0f;
  float width_a = 0.0f, width_b = 0.0f;
  float zero_shift = 0.0f, sycos = 0.0f, sysin = 0.0f;
  float peak_u = 0.0f, peak_v = 0.0f, peak_w = 0.0f;
  float peak_gamma = 0.0f, peak_x = 0.0f, peak_dg = 0.0f, peak_dl = 0.0f;
  float sym_tolerance = 0.0f;
  float bckg_level = 100.0f;
  std::string sym_text;
  float scale_factor = 0.0f;
  int layer_type_count = 0;
  float l_cnt = 0.0f;
  int sym_code = 0;
  int unique_layer_count = 0;
  int n_refined = 0;
  int max_layer_atoms = 0;
  int n_seq_lines = 0;
  int n_bgr_patterns = 0;
  int n_cheb = 0;
  bool recursive = false, explicit_ = false, lateral_width_given = false, infinite_thickness = false,
       trim_given = false;
  bool bgr_patterns = false, bgr_file = false, bgr_cheb = false;
  std::vector<Unique_Layer> layers;          // kMaxUniqueLayers
  std::vector<int> unique_layer_of;          // per layer type, 1-based values
  std::vector<int> sequence_places;          // kMaxSequence
  std::vector<Transition> transitions;       // kMaxLayerTypes^2, (i-1)*20 + (j-1)
  std::vector<float> cheb_coef;              // kMaxCheb
  std::vector<std::string> bgr_pattern_file, bgr_hkl_file;
  std::vector<float> bgr_scale;
  std::string title;
  std::vector<bool> layer_is_new;            // per LAYER line
  std::vector<int> layer_equal_to;
  bool random = false, semirandom = false, specific = false;
  std::array<int, 4> seq_line{};
  std::array<Global_Slot, kMaxGlobalSlots> slots{};  // slot s at index s-1
  int n_global_slots = 17;

  Transition& pair(int i, int j) { return transitions[static_cast<std::size_t>((i - 1) * kMaxLayerTypes + (j - 1))]; }
  const Transition& pair(int i, int j) const {
    return transitions[static_cast<std::size_t>((i - 1) * kMaxLayerTypes + (j - 1))];
  }
};

// Settings of the CALCULATION and EXPERIMENTAL sections and the module data
// of STRUCTURAL that the calculation and the writers read.
struct Calculation_Settings {
  bool replace_files = false, unbroadened = false, exp_streak = false;
  int run_mode = 0;   // 0 simulation, 3 local optimiser, 4 LMA
  int calc_kind = 0;  // 1 streak, 3 powder, 4 SADP
  int adapt_quad = 0, h_streak = 0, k_streak = 0, l0_streak = 0, l1_streak = 0;
  double dl_streak = 0.0;
  int n_points = 0;
  double th2_min = 0.0, th2_max = 0.0, d_theta = 0.0;
  float th2_min_deg = 0.0f, th2_max_deg = 0.0f, step_deg = 0.0f;
  int i_plane = 0, loglin = 0;
  double l_upper = 0.0, brightness = 0.0;
  tavelox::lsq::LSQ_Fit_Controls_Type lsq;
  std::string opt_method;
  int opt_mxfun = 0, opt_iout = 0;
  float opt_eps = 0.0f, opt_acc = 0.0f;
  // EXPERIMENTAL
  std::string obs_file, obs_format, bgr_file_name;
  std::vector<float> excl_low, excl_high;
  // STRUCTURAL module data
  bool aberrations = false;
  bool req_calcavercell = false, req_avercell = false, req_spgr = false, req_qvb = false;
  std::vector<int> aver_layers;            // n entries (entry n+1 implied)
  std::array<float, 6> aver_cell{};
  tavelox::cell::Cell_Type aver_cell_record;
  std::string spgr_symbol;
  tavelox::symmetry::SpaceGroup_Type aver_spg;
  std::vector<std::string> qvb_commands;
};

// The calculation data: what the stacking calculation reads.
struct Stacking_Data {
  double pi = 3.141592653589793, two_pi = 6.283185307179586, to_rad = 0.017453292519943295,
         to_deg = 57.29577951308232;
  int radiation_kind = 0, peak_shape_kind = 0;
  double lambda = 0, lambda2 = 0, ratio = 0;
  double peak_u = 0, peak_v = 0, peak_w = 0;
  float peak_gamma = 0, peak_x = 0, peak_dg = 0, peak_dl = 0;
  bool trim_given = false;
  double cell_a = 0, cell_b = 0, cell_c = 0, cell_gamma = 0;
  bool lateral_width_given = false;
  double width_a = 0, width_b = 0;
  int Point_Group_Code = 0;
  std::string Point_Group_Symbol;
  double Symmetry_Tolerance = 0;
  int layer_type_count = 0, unique_layer_count = 0;
  std::array<int, kMaxUniqueLayers> layer_symmetry{};
  std::array<int, kMaxUniqueLayers> layer_atom_count{};
  std::array<double, kMaxUniqueLayers> layer_z_high{}, layer_z_low{};
  std::array<int, kMaxLayerTypes> unique_layer_of{};
  // per atom (j, i) at i*kMaxLayerAtoms + j, 0-based
  std::vector<std::string> atom_name = std::vector<std::string>(kMaxUniqueLayers * kMaxLayerAtoms, "    ");
  std::vector<int> atom_number = std::vector<int>(kMaxUniqueLayers * kMaxLayerAtoms, 0);
  std::vector<std::array<double, 3>> atom_pos = std::vector<std::array<double, 3>>(kMaxUniqueLayers * kMaxLayerAtoms);
  std::vector<double> atom_biso = std::vector<double>(kMaxUniqueLayers * kMaxLayerAtoms, 0.0);
  std::vector<double> atom_occ = std::vector<double>(kMaxUniqueLayers * kMaxLayerAtoms, 0.0);
  std::vector<int> atom_type_index = std::vector<int>(kMaxUniqueLayers * kMaxLayerAtoms, 0);
  bool recursive = false, explicit_ = false, infinite_thickness = false, random = false, semirandom = false,
       specific = false, random_sequence = false;
  float l_cnt = 0;
  std::vector<int> Layer_Sequence = std::vector<int>(kMaxSequence, 0);
  std::array<int, 4> seq_line{};
  std::vector<bool> layer_is_new;
  std::vector<int> layer_equal_to;
  // per pair (i, j) at (i-1)*kMaxLayerTypes + (j-1)
  std::vector<double> Transition_Probability = std::vector<double>(kMaxLayerTypes * kMaxLayerTypes, 0.0);
  std::vector<std::array<double, 3>> Stacking_Vector =
      std::vector<std::array<double, 3>>(kMaxLayerTypes * kMaxLayerTypes);
  // C11, C22, C33, C12, C23, C13
  std::vector<std::array<double, 6>> Uncertainty_Factors =
      std::vector<std::array<double, 6>>(kMaxLayerTypes * kMaxLayerTypes);
  std::vector<float> entry_mult;
  // scattering data (Read_Scattering_Factors)
  int n_atom_types = 0;
  std::array<std::string, kMaxAtomTypes> atom_types{};
  std::array<std::array<double, 9>, kMaxAtomTypes> xray_coef{};
  std::array<double, kMaxAtomTypes> neutron_length{};
  std::array<int, kMaxAtomTypes> atomic_number{};
  std::string sfc_file_name = "data.sfc";

  static std::size_t at(int layer, int atom) {  // 1-based unique layer and atom
    return static_cast<std::size_t>((layer - 1) * kMaxLayerAtoms + (atom - 1));
  }
  static std::size_t pair(int i, int j) { return static_cast<std::size_t>((i - 1) * kMaxLayerTypes + (j - 1)); }
};

// The program's one job.
struct Input_State {
  Faulted_Crystal_Type job;
  Refinement_State refinement;
  Calculation_Settings calc;
  tavelox::lsq::LSQ_Parameter_Vector_Type lsq_state;
  Stacking_Data data;
  std::vector<std::string> lines;  // the line store, 132 characters each
  std::array<int, 8> headers{};
  int n_layer_lines = 0;
  bool random_sequence = false;
};

// The job of the calling thread; a worker thread that computes part of a
// job for another thread is lent that thread's job (Lend_Laminex_State,
// which gives back the loan it replaces; nullptr for none).
Input_State& Laminex_State();
Input_State* Lend_Laminex_State(Input_State* state);
void Reset_Laminex();  // the whole job, error state and console capture

extern thread_local bool Laminex_Input_Error;
extern thread_local std::string Laminex_Input_Error_Text;

// ---- driver
void Reset_Job_Record();
void Copy_Job_To_Calculation(const Faulted_Crystal_Type& job);
// code: a name whose part before its last "." is the root. Returns false
// (and an empty name) when every number 1..999 is taken.
bool Make_Output_Name(std::string_view code, std::string& name, std::string_view extension, bool* replace = nullptr);
std::string File_Code(std::string_view input_name);
std::string Scattering_File_Name();  // from ZENTHROP

// ---- input
int Text_Length(std::string_view text);
// The driver's report of a faulty input file: " => ERROR in " file ": " text.
std::string Input_Error_Report(std::string_view file_name);
bool Read_Input_File(std::string_view file_name);
void Find_Sections();
bool Read_Instrumental_Section();
bool Read_Structural_Section();
bool Read_Layer_Section();
bool Read_Stacking_Section();
bool Read_Transitions_Section();
bool Read_Calculation_Section();
bool Read_Experimental_Section();
// Real or n/d; false with message on failure (value unchanged).
bool Read_Real_Or_Fraction(std::string_view word, float& value, std::string& message);

// ---- codes
int Decode_Refinement_Codes();
int Number_Bare_Codes(int n0);
void Build_Refined_Entries(int n);
void Apply_Refined_Values(const std::vector<float>& values);
void Encode_Refinement_Codes();
// Every code of the job in decoding order (global slots, atoms, transitions).
std::vector<Refine_Code*> All_Codes(Faulted_Crystal_Type& job);

// ---- scattering data
bool Read_Scattering_Factors();
void ATOMS();

// ---- output
std::string Updated_Input_Text(Faulted_Crystal_Type& job);
bool Write_Updated_Input_File(Faulted_Crystal_Type& job, const std::string& file_name);
double Fractional_Part(double v);
// The input listing; existence holds the existence probability of each
// layer type (the stacking calculation's).
std::string DUMP_Text(std::string_view file_name, std::span<const double> existence);
bool DUMP(std::string_view file_name, std::span<const double> existence, std::FILE* listing);
void Check_Atom_Overlap();

}  // namespace laminex

#endif
