// The close of a least-squares cycle: every refined item takes its shift
// (with box limits, physical bounds and damping by halving), the standard
// deviations and the cell come from the inverted normal matrix, and the
// cycle's results are listed to the run listing (unit 7), the summary
// (unit 8) and the short results file (unit 2) through the library's
// formatted-text layer. Also the agreement statistics of a pattern, the
// Bragg and structure-factor R-factors of each phase by Rietveld partition
// (H. M. Rietveld, J. Appl. Cryst. 2 (1969) 65) and the Fourier-filtered
// background. Pattern, phase, atom, slot and parameter numbers are 1-based.
// No error state of its own: nothing here fails except the stops that the
// profile functions and the Fourier filter make through the front end.
#ifndef REFINE_CYCLE_CYCLE_H
#define REFINE_CYCLE_CYCLE_H

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "refine/job/job_data.h"

namespace refine::cycle {

inline constexpr int kPhaseSlots = job::kPhaseSlots;  // 1800
inline constexpr int kMaxVectorsListed = 24;          // propagation vectors with shift work lists
inline constexpr float kListedSigmaCap = 0.999999f;   // an atom sigma of 1 or more as listed

using Matrix6 = std::array<std::array<float, 6>, 6>;
using Cell6 = std::array<float, 6>;

// ---------------------------------------------------------------------------
// Statistics of the cycle. The cycle driver and the agreement sums fill the
// counts, sums and profile R-factors; Pattern_Agreement_Stats and
// Write_Reliability_Factors the rest; Phase_R_Factors Bragg_R_Factor.
// ---------------------------------------------------------------------------
struct Agreement_Block {
  float SumYdif = 0.0f, SumYobs = 0.0f, SumYcal = 0.0f, SumwYobsSQ = 0.0f, Residual = 0.0f;
  float SumYnet = 0.0f, SumwYnetSQ = 0.0f;
  float Deviance = 0.0f, Deviance_Offset = 0.0f;
  float Rp = 0.0f, Rwp = 0.0f, Rp_Conv = 0.0f, Rwp_Conv = 0.0f, DW_Stat = 0.0f;
  // Written by Pattern_Agreement_Stats and Write_Reliability_Factors.
  float N_Minus_P = 0.0f, Rexp = 0.0f, Dev_Star = 0.0f, DW_Exp = 0.0f, Chi2 = 0.0f, GoF_Sigma = 0.0f;
  float Rexp_Conv = 0.0f;
};

struct Pattern_Statistics_Type {
  int Points_Refined = 0;           // points the cycle counted
  int Points_With_Reflections = 0;  // points with Bragg intensity
  Agreement_Block All;              // every non-excluded point
  Agreement_Block Bragg;            // points with Bragg contributions
  std::array<float, job::kMaxPhases> Bragg_R_Factor{};
  std::array<float, job::kMaxPhases> RF_Factor{};
};
// Pattern n = 1..80.
Pattern_Statistics_Type& Pattern_Statistics(int n) noexcept;

// The wall times of the last cycle's steps, in milliseconds, for the
// benchmarks and for whoever profiles a run: the patterns' set-up (each
// point's reflections and the background), the point loop (reflections,
// points and the normal equations), the last additions to the normal
// equations with the agreement sums (and the integrated intensities' sets,
// where the job has them), the restraints and the solve, and the cycle's
// results.
struct Cycle_Step_Times {
  double Setup = 0.0, Points = 0.0, Flush = 0.0, Solve = 0.0, Results = 0.0;
};

struct Run_Statistics_Type {
  Cycle_Step_Times Steps;
  float Cycle_Chi2 = 0.0f;
  float Initial_Chi2 = 0.0f;
  float Condition_Number = 0.0f;
  float Cycle_Residual_Sum = 0.0f;    // S2 = sum w (yobs - ycal)^2 of the cycle
  float Linear_Restraint_Sum = 0.0f;  // LR of the general linear restraints
};
Run_Statistics_Type& Run_Statistics() noexcept;

// The restraint step's results per phase: per kind (0 distances, 1 angles,
// 2 moments) the count that entered the sums, the mean of W(obs - calc)^2
// and the root-mean-square deviation; the calculated value of each distance
// and angle restraint of the phase, in the order of its restraint list.
struct Restraint_Kind_Statistics {
  int N = 0;
  float Mean = 0.0f;
  float Rms = 0.0f;
};
struct Phase_Restraint_Statistics_Type {
  std::array<Restraint_Kind_Statistics, 3> Kind{};
  std::vector<float> Distance_Calc;
  std::vector<float> Angle_Calc;
};
Phase_Restraint_Statistics_Type& Phase_Restraint_Statistics(int phase) noexcept;

// ---------------------------------------------------------------------------
// Recording of refined parameters: one flag per refined-parameter number,
// sized by the number of refined parameters of the run (never a fixed 1800).
// ---------------------------------------------------------------------------
class Recorded_Flags {
 public:
  void clear(int n_refined) { flags_.assign(static_cast<std::size_t>(n_refined > 0 ? n_refined : 0), 0); }
  bool recorded(int p) const noexcept {
    return p >= 1 && static_cast<std::size_t>(p) <= flags_.size() && flags_[static_cast<std::size_t>(p - 1)] != 0;
  }
  // Raises the flag of p; false when p lies outside the table.
  bool mark(int p) noexcept {
    if (p < 1 || static_cast<std::size_t>(p) > flags_.size()) return false;
    flags_[static_cast<std::size_t>(p - 1)] = 1;
    return true;
  }
  std::size_t size() const noexcept { return flags_.size(); }

 private:
  std::vector<unsigned char> flags_;
};

// ---------------------------------------------------------------------------
// Shifts with limits.
// ---------------------------------------------------------------------------
// Moves value by shift, or to the box limit of parameter p. SHF(p) keeps the
// parameter's shift per unit multiplier (shift/m at the first item of p in
// the cycle, (limit - old value)/m when stopped), so that every later item
// sharing p moves by its own multiplier times it. A stop counts in count and
// enters JPOUT(count) as -p (lower) or p (upper). A number outside the
// arrays, or without limits, just adds the shift.
void Apply_Shift_With_Limits(float& value, float shift, float multiplier, int p, int& count) noexcept;

// " => WARNING!! the following parameters have gone out of limits!" and one
// line per stopped parameter to the listing (and the summary at the final call).
void Write_Out_Of_Limits(bool final_call, int count, int n_refined);

// The shift and standard deviation an item received.
struct Item_Update {
  float Shift = 0.0f;
  float Sigma = 0.0f;
};

// The one rule by which a refined item takes its shift: p = 0 leaves it;
// otherwise sigma = |m sqrt|RJAC(p,p)||, shift = R m VX(p), the value moves
// (through the box limits when Nre is not 0), and the first item of p with
// m > 0 records VALX, SVALX and DVX of p.
Item_Update Update_Refined_Item(float& value, int p, float m, float R, int& out_count, Recorded_Flags& recorded);

// An atom sigma as the listings print it (1 or more: 0.999999).
inline float Listed_Sigma(float s) noexcept { return s >= 1.0f ? kListedSigmaCap : s; }

// ---------------------------------------------------------------------------
// Cell constants and their standard deviations.
// ---------------------------------------------------------------------------
// The direct cell of the phase's metric coefficients A..F (slots 6..11) in
// pattern n; the diagonal of W the six standard deviations, the off-diagonal
// elements the covariances of the coefficients (from RJAC and the multipliers).
void Cell_Param_Covariance(int n, Matrix6& W, Cell6& cell, int phase);
// The same conversion for a covariance block given in W and coefficients in
// cell, every variance multiplied by s; results in the same places.
void Cell_Param_Covariance_Given(Matrix6& W, Cell6& cell, float s);
// sqrt(s max(0, g' W g)) for a linear function of the coefficients.
float Linear_Function_Sigma(const Matrix6& W, const Cell6& g, float s) noexcept;
// The variance of the cell volume of the phase's coefficients in pattern n,
// propagated through their full covariance block (0 when none is refined).
float Cell_Volume_Variance(int n, int phase);

// ---------------------------------------------------------------------------
// Agreement statistics.
// ---------------------------------------------------------------------------
using Method_Labels = std::array<std::string, job::kMaxPatterns>;  // "L.S." or "M.L."
// Also publishes the figures to the analysis (Publish_Analysis_Statistics).
void Pattern_Agreement_Stats(int n);
// The analysis' statistics of pattern n (analysis::Pattern_Statistics and
// its all-points flag) from this cycle's record: Rp, cRp, chi2 and the two
// sums of the points the analysis counts, Berar's Scor, N_B and N - P.
void Publish_Analysis_Statistics(int n);
void Write_Reliability_Factors(int n, bool to_out, bool to_sum, int cycle, const Method_Labels& labels);

// ---------------------------------------------------------------------------
// Phase shifts (all phase-parameter slots, propagation vectors and the cell
// of a phase in a pattern) with their listing.
// ---------------------------------------------------------------------------
void Apply_Phase_Shifts(int pattern, int phase, int& n_out, bool list_out, bool list_sum, Recorded_Flags& recorded);

// The work lists of the last Apply_Phase_Shifts call.
struct Phase_Shift_Work {
  std::array<float, kPhaseSlots> Slot_Sigma{};
  std::array<float, kPhaseSlots> Slot_Shift{};
  std::array<std::array<float, 3>, kMaxVectorsListed> K_Sigma{};
  std::array<std::array<float, 3>, kMaxVectorsListed> K_Shift{};
  Cell6 Cell{};
  Cell6 Cell_Sigma{};
  // Multi-axial March-Dollase copies per axis: r, sigma(r), fraction, sigma(fraction).
  std::array<std::array<float, 4>, 5> MD_Copies{};
  // The last domain fraction and its sigma, as the scale block works them out.
  float Last_Domain_Fraction = 0.0f, Last_Domain_Sigma = 0.0f;
};
const Phase_Shift_Work& Last_Phase_Shift_Work() noexcept;

// Volume, its variance and the variance of the scale factor per phase and pattern.
using Volume_Data = std::array<float, 3>;
Volume_Data& Phase_Volume_Data(int phase, int pattern) noexcept;

// ---------------------------------------------------------------------------
// Phase R-factors, Fourier-filtered background, the end of a cycle.
// ---------------------------------------------------------------------------
// The background of point i of pattern n as the profile sums see it. Until
// the pattern route installs its own, the stored background BK(i, n).
using Point_Background_Function = float (*)(int i, int n);
void Set_Point_Background(Point_Background_Function f) noexcept;
float Point_Background(int i, int n);

// The agreement factors of a phase's integrated intensities (pattern, phase,
// mode 0, cycle), which Phase_R_Factors hands such a phase; none until the
// integrated-intensity lists are installed (the phase is then skipped).
using SX_Reflection_List_Function = void (*)(int pattern, int phase, int mode, int cycle);
void Set_SX_Reflection_List(SX_Reflection_List_Function f) noexcept;
void Phase_R_Factors(bool to_out, int cycle);
// For the tests: true runs every reflection of Phase_R_Factors in order on
// the job's own peak state (the same bits either way); false returns to the
// cores.
void Use_Plain_R_Factor_Loop(bool on) noexcept;
// The magnetic items of a magnetic phase, called by End_Of_Cycle_Results
// after the phase's atom results with (atoms of the phase, phase, atoms of
// the phases before it, the out-of-limits count, 1 when Jbt < 0 else 0, the
// cycle-listing switch, the final-call switch, the recorded flags). None
// until the magnetic results are installed.
using Magnetic_Cycle_Results_Function = void (*)(int nat, int phase, int atoms_before, int& n_out, int spherical,
                                                 bool list_out, bool final_call, Recorded_Flags& recorded);
void Set_Magnetic_Cycle_Results(Magnetic_Cycle_Results_Function f) noexcept;
// The eigen-analysis of an atom's displacement tensor, written to the listing
// after its betas in the summary (phase, the six betas times 10000); none
// until the final writing installs it.
using Thermal_Ellipsoids_Function = void (*)(int phase, const std::array<float, 6>& betas_e4);
void Set_Thermal_Ellipsoids(Thermal_Ellipsoids_Function f) noexcept;
void Fourier_Filter_Background(int pattern, int work_size);
void End_Of_Cycle_Results(int cycle, int convergence_flag);

// Everything this module keeps back to its state at program start.
void Reset_Cycle();
// This module's part of the run reset (job::Reset_Run): the statistics, the
// shift work, the volumes and the cycle driver's state of the last job; the
// installed hooks and services stay.
void Reset_Cycle_Run();

}  // namespace refine::cycle

#endif
