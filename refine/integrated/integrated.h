// Integrated intensities in the least-squares cycle: the scale factor of a
// reflection code, the one weight of an integrated-intensity observation
// (the cycle, the annealing and the listings all take it from here), the
// structure factor of a reflection by the kind of its phase (magnetic and
// chirality domains on top of the magnetic routines, the _mdom.hkl records),
// the calculated intensities with their normal-equation contributions, and
// the simulated flipping ratios. Pattern, phase, row and parameter numbers
// are 1-based; s2 = (sin(theta)/lambda)^2. Rows of phase k of pattern p are
// max(0, MaxREFLX - S(k)) + 1 .. + N(k,p), processed from the highest down;
// half-wavelength companions sit below all of them (the n-th at MaxREFLX -
// T - n). Stops go through the front end's stop box naming the pattern.
#ifndef REFINE_INTEGRATED_INTEGRATED_H
#define REFINE_INTEGRATED_INTEGRATED_H

#include <array>
#include <complex>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "refine/job/job_data.h"

namespace refine::integrated {

inline constexpr int kDomainUnit = 30;       // the _mdom.hkl file opened by the run set-up
inline constexpr int kDomainValuesPerLine = 48;
inline constexpr int kHalfLambdaSlot = 35;   // the half-wavelength fraction
inline constexpr int kChiralitySlot = 39;    // the chirality fraction
inline constexpr float kHalfLambdaThreshold = 1.0e-4f;
inline constexpr double kVarianceFloor = 1.0e-10;

// The phase-parameter slot of the scale factor that reflection code 0..24
// selects (codes 0 and 1 both take slot 1; slot 35 is the half-wavelength
// fraction, so it is skipped).
inline constexpr std::array<int, 25> Scale_Code_Table = {1,  1,  2,  3,  4,  5,  12, 20, 21, 22, 23, 24, 25,
                                                         26, 27, 28, 29, 30, 31, 32, 33, 34, 36, 37, 38};
// Slot of |code|; a code outside 0..24 takes slot 1 (as the merging does).
int Scale_Slot(int code) noexcept;

// ---------------------------------------------------------------------------
// The weight of one observation of phase k in pattern p: by the pattern's
// Iwg (1 the phase's mean sigma^2; 2 sigma^2 + 0.01 ((2 Ic + Io)/3)^2 in the
// normal equations, 0.04 in the agreement factors; 3 the WGHT record a..f
// with x = sin(theta)/lambda; otherwise sigma^2), times the phase's previous
// reduced chi-square when Rmuc > 0.9 and that chi-square exceeds 0.1,
// floored at 1e-10; Weight = q Rmua W_PAT / V.
// ---------------------------------------------------------------------------
struct Intensity_Weight {
  double Variance = 1.0;  // V after the rescale and the floor
  double Factor = 1.0;    // q
  double Weight = 0.0;
};
enum class Weight_Use { Normal_Equations, Agreement };
Intensity_Weight Integrated_Intensity_Weight(int pattern, int phase, double io, double ic, double sigma, double stl,
                                             Weight_Use use = Weight_Use::Normal_Equations) noexcept;

// ---------------------------------------------------------------------------
// Structure factor of reflection `reflection` of phase `phase` in `pattern`:
// F^2 (or the flipping ratio of flipping-ratio data) by the phase's Jbt (0
// crystal, 4 rigid body, +-6 modes, +-5 user model, +-1 magnetic, +-10
// nuclear and magnetic or flipping ratios, +-15 modulated). The result is 0
// on entry; a kind not listed leaves it 0 and stores nothing. The magnetic
// part of the magnetic kinds goes to the job's Reflection_Magnetic_Store;
// domain-population and chirality derivatives are added to DERIV. With a
// magnetic-domain record, the pattern's Hkl = 10, `cycle` = 1 and the domain
// file open, one record (indices 3F7.2, then M and the per-domain values
// F10.4, 48 a line) is written on it.
// ---------------------------------------------------------------------------
void Structure_Factor_Dispatch(int pattern, int reflection, int phase, int nsym, int nat, int atom_offset, int cen,
                               const std::array<int, 3>& ih, const std::array<float, 3>& h, float s2, float& result,
                               int cycle = 0);

// The per-domain values of the last dispatch (F^2 of each domain, first and
// opposite chirality) and the domain count it used (0 outside domain mode).
struct Domain_Scratch {
  int N = 0;
  bool Chirality = false;
  char Mode = 'N';
  float Magnetic = 0.0f;
  std::array<std::array<float, 2>, job::kMaxDomainsPerSet> F2{};
};
const Domain_Scratch& Last_Domain_Values() noexcept;

// Whether the dispatch evaluates phases of this Jbt.
bool Dispatch_Supports(int jbt) noexcept;

// Before the first cycle: every integrated-intensity phase of the pattern
// (|Irf| = 4, or every phase when Cry = 4) must be of a kind the dispatch
// evaluates. False after a stop naming the phase and the pattern.
bool Check_Integrated_Phase_Kinds(int pattern);

// ---------------------------------------------------------------------------
// The calculation of a cycle: FF and CORR of every reflection of the
// pattern's integrated-intensity phases and of their companions, and each
// observation's w G G^T and w Delta G added to the upper triangle of RJAC
// (row <= column) and to VX (npar entries; the cycle clears both first).
// The domain form takes the scale of a reflection from Scale times the
// population of its domain |ICOD|. `cycle` is the cycle driver's counter
// (the domain file is written in cycle 1). A pattern whose rows cannot hold
// the companions stops the run before anything is written.
// ---------------------------------------------------------------------------
void Integrated_Intensities_Calc(int pattern, int npar, int cycle = 0);
void Integrated_Intensities_Calc_Domains(int pattern, int npar, int cycle = 0);

// The same evaluation without normal equations: ratios[k-1] = sum of the
// observed values / sum of the calculated ones of phase k (0 when the latter
// is not positive; skipped phases untouched). With Cry = 4 the observations
// of flipping-ratio phases become the calculated ratios. Companions are
// computed and stored but do not enter the sums.
void Simulate_Flipping_Ratios(int pattern, std::array<float, job::kMaxPhases>& ratios, int cycle = 0);

// True when the integrated data of the pattern are flipping ratios: phase
// 1's data kind is 2, from the control file's single-crystal line (itypd,
// a simulation job) or from the header of its .int file in the pattern
// (Itypdata). A simulation job then simulates flipping ratios instead of
// single-crystal intensities.
bool Flipping_Ratio_Data(int pattern) noexcept;

// The rows T + n that the pattern's reflections (T) and companions (n) use;
// the n-th companion lands on row MaxREFLX - T - n, so T + n must stay below
// MaxREFLX (the calculation stops the run otherwise, naming the rows needed).
int Companion_Rows_Needed(int pattern) noexcept;

// ---------------------------------------------------------------------------
// The normal equations of one calculation, gathered in double: each
// observation's sqrt(w) G is one row of a block; a full block (and the last,
// at Finish) is one rank-k update of the upper triangle, row by row with the
// block's rows four at a time (vectorised along the columns). Finish adds the
// matrix (row <= column) and the vector into RJAC and VX.
// ---------------------------------------------------------------------------
class Normal_Accumulator {
 public:
  static constexpr int kBlockRows = 64;
  void Begin(int npar);
  int Size() const noexcept { return n_; }
  // w G G^T and w delta G; a weight that is not positive and finite adds nothing.
  void Add(std::span<const double> g, double weight, double delta) noexcept;
  // Into rjac (column-major, leading dimension ld, (i, j) at i + ld j, i <= j)
  // and vx (n entries); nothing when they are too small.
  void Finish(std::span<float> rjac, std::size_t ld, std::span<float> vx) noexcept;
  double Matrix(int i, int j) const noexcept;  // 1-based, after Finish or Flush_Block
  void Flush_Block() noexcept;

 private:
  int n_ = 0;
  int held_ = 0;
  std::vector<double> rows_;    // (row, parameter) at row * n + parameter
  std::vector<double> matrix_;  // (i, j) at i * n + j, i <= j
  std::vector<double> vector_;
};

// ---------------------------------------------------------------------------
// Agreement factors of a phase's integrated intensities in a pattern. Mode 2
// (after the calculation) stores the results only; mode 0 (end of a cycle)
// also gives the screen lines and the factor block on the listing and keeps
// the largest weighted deviation of (phase, pattern); mode 1 (final writing)
// writes the factor blocks on the listing and the summary. Stored: the
// phase's Chi2_Intens (Intensity_Chi2), R_Bragg (Phase_RF2: RF2, or R(1-Flip)
// of flipping ratios) and the three weighted sums SumF2w_Obs*. With Cry = 4
// the observations become the calculation. Ls2 = 4 and Ipr >= 0 put the
// accepted observations into Y, YC and TXV (at most MaxPOINT) for the plot.
// The weights are the weight routine's q / V (no Rmua, no pattern weight).
// Zero sums give factors of 0, Nobserv - P <= 0 divides by 1; each writes one
// warning line (modes 0 and 1).
// ---------------------------------------------------------------------------
enum class Data_Kind { Single_Crystal, Powder, Flipping };
Data_Kind Integrated_Data_Kind(int phase, int pattern) noexcept;
struct Agreement_Factors {
  float RF2 = 0.0f, RF2w = 0.0f, RF = 0.0f, Chi2 = 0.0f;
  float RFlip = 0.0f, RFlipW = 0.0f;
  float RF_Fund = 0.0f, RF2_Fund = 0.0f, RF2w_Fund = 0.0f;
  float RF_Sat = 0.0f, RF2_Sat = 0.0f, RF2w_Sat = 0.0f;
};
void SX_Reflection_List(int pattern, int phase, int mode, int plot_argument);
// The factors of the last evaluation and the largest |Delta/sigma| of the
// last mode-0 evaluation of (phase, pattern).
const Agreement_Factors& Last_Agreement_Factors(int phase, int pattern) noexcept;
float Max_Weighted_Deviation(int phase, int pattern) noexcept;
void Reset_Integrated_Lists() noexcept;

// The listings of mode 1 (after the last cycle): the lines of the run
// listing by data kind, the phase profile file (Prf != 0, sorted by
// sin(theta)/lambda), the bad-reflection file code_bad_refl.hkl and the
// flipping-ratio file (Hkl = 2), both created by the first phase of the run
// and extended by every later one under its own header, and the Fourier
// records (|Fou| 1 to 6) on the open Fourier file. A closing observation at
// or below 0 gives F_o = 0 with sigma sqrt(SIGM / (scale CORR)).
inline constexpr int kBadReflectionUnit = 45;

// M perpendicular to the scattering vector hr (indices with the vector) in
// the metric of the phase's cell, M given along the unit cell axes.
std::array<std::complex<double>, 3> Perpendicular_Magnetic_Vector(int phase, const std::array<float, 3>& hr,
                                                                  const std::array<std::complex<double>, 3>& M);

// ---------------------------------------------------------------------------
// The calculated intensities of a simulation run (FOBS holds the calculation)
// as an .int file of the phase's own rows, in the layout the .int reader
// takes (the propagation-vector records within their format line; without
// vectors only rows of 0 < q < 1). One file per phase and pattern (see the
// name); a file that cannot be written is reported on a screen line.
// SX_Reflection_List calls it at its end while Cry = 4.
// ---------------------------------------------------------------------------
inline constexpr int kCalculatedUnit = 44;
std::string Calculated_Intensities_File_Name(int phase, int pattern);
void Write_Calculated_Intensities(int phase, int pattern);

// Module state (domain scratch, work vectors, factors) back to its start.
void Reset_Integrated() noexcept;

}  // namespace refine::integrated

#endif
