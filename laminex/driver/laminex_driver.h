// The run of the stacking-fault program: banner, input name, the job, the
// run modes (powder or streak simulation, selected-area image, LMA
// refinement), the observed pattern with its background and background
// patterns, the refinement's model function, the profile file and the
// stacked-crystal files (.qvb, _flts.cif, _flts.vesta). One run at a time;
// Reset_Driver() returns every module of the program to its start state.
// Files are written under a temporary name and renamed when complete.
#ifndef LAMINEX_DRIVER_H
#define LAMINEX_DRIVER_H

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/cell.h"
#include "laminex/stacking/laminex_stacking.h"
#include "patterns/patterns.h"

namespace laminex {

// Units of the result files (tavelox::textio units).
inline constexpr int kListingUnit = 21;
inline constexpr int kDatUnit = 22;
inline constexpr int kPrfUnit = 23;
inline constexpr int kQvbUnit = 24;
inline constexpr int kVestaUnit = 25;

struct Background_Reflections {
  int room = 0;                         // reflections per pattern
  std::vector<int> count;               // per pattern
  std::vector<std::array<int, 3>> hkl;  // (j, k) at k*room + j, 0-based
  std::vector<float> position;          // 2theta, degrees
};

struct Driver_State {
  std::string input_name, file_code, output_name, outcode, sfc_name;
  bool success = true, abnormal = false;
  double start_time = 0.0;
  std::vector<float> Simulated_Pattern;
  tavelox::patterns::Diffraction_Pattern_Type pattern;
  bool pattern_read = false;
  // Background_Pattern_Table: point i of pattern k at k*npts + i (0-based).
  std::vector<float> Background_Pattern_Table;
  Background_Reflections bgr_refl;
  // refinement work data (parameter p at p-1, entry k at k-1)
  std::vector<float> last_values, shifts, trial_values, final_shifts;
  int evaluation_count = 0, improvement_count = -1;
  float best_chi2 = 1.0e35f, chi2 = 0.0f, r_factor = 0.0f;
  int sw_transition = 0, sw_cell = 0, sw_probability = 0, sw_layers = 0, sw_biso = 0, sw_occ = 0, sw_width = 0,
      sw_uncertainty = 0;
  bool zero_variance_warned = false;
  long long model_evaluations = 0;
  std::vector<float> cheb_work, spline_x, spline_y, spline_y2;
  // stacked crystal
  std::vector<int> viewer_sequence;
  std::array<float, 3> stack_offset{0.0f, 0.0f, 0.25f};
  std::array<double, 6> p1_cell{};
  // average cell of the profile file
  std::array<float, 3> average_c{};
  std::array<std::array<float, 3>, 3> layer_metric{};
  int bragg_count = 0;
  std::vector<std::array<int, 3>> bragg_hkl;
  std::vector<float> bragg_two_theta;
};

Driver_State& Driver();
// Every module of the program at its start state: job, calculation, units,
// random source, pattern and least-squares modules.
void Reset_Driver();

// ---- the run
void Write_Banner(int unit);
// " => Press <Enter> to finish ..." and one line of standard input (the end
// of the input counts as Enter).
void Finish_Run();
// The file code: the name without its last extension (directory kept); a
// name ending in "_new.flts" loses the "_new" as well.
std::string Driver_File_Code(std::string_view input_name);
// The whole run; args[0] is the program, args[1] the input file when given.
// Returns the exit status: 0 for a normal end, 1 otherwise.
int Run_Laminex(const std::vector<std::string>& args);
// Copies an updated input file "C_new.flts" over "C.flts" (temporary name
// and rename, lines unchanged); nothing for any other name.
bool Copy_Updated_Input(const std::string& input_name, const std::string& code);
// The simulated powder pattern and streak: Simulated_Pattern and the .dat
// file (closed when written).
bool Write_Powder_Dat(const std::string& name);
bool Write_Streak_Dat(const std::string& name);
// ln(y) + 20 with y <= 0 taken as the smallest positive value of spectrum.
void Streak_Logarithms(std::span<const double> spectrum, std::span<float> out);

// ---- observed data
void Read_Observed_Data();
bool Read_Background_Patterns();
void Chebyshev_Background(std::span<float> out);

// ---- refinement
void Set_Recompute_Switches();
void LMA_Model_Function(int m, int n, std::span<const float> x, std::span<float> fvec, int& iflag);
bool Calculate_Model_Pattern(const std::vector<float>& values);
void Resample_With_Aberrations();
void Assemble_Calculated_Pattern(tavelox::patterns::Diffraction_Pattern_Type& pat, std::span<float> fvec, float& chi2,
                                 float& r_factor);
void Apply_Final_Shifts();
bool Run_LMA();

// ---- profile file
void Calc_Average_Cell(int n, std::span<const int> list, bool& done);
bool Write_Prf(const tavelox::patterns::Diffraction_Pattern_Type& pat, int unit);

// ---- stacked crystal
bool Write_Stacked_Crystal(int unit);
bool Write_Vesta_File(int n_atoms);
std::string Result_Name(std::string_view extension);  // O + extension, or numbered with the switch on

}  // namespace laminex

#endif
