// Laue patterns (Uni 10): the Laue reflection files of a pattern, the
// reflections generated over the wavelength band with the assignment of each
// observation to one of them and the observed-wavelength histogram, the
// correction of an observation (geometric factor, Shelx-like extinction,
// incident spectrum by Chebyshev series or histograms, detector efficiency)
// with logarithmic derivatives, the calculated intensities added straight
// into the cycle's normal equations (RJAC upper triangle, VX), and the
// agreement factors and listings of a phase. Wavelengths in angstrom, s =
// sin(theta)/lambda; pattern, phase and row numbers 1-based. Faults of the
// input stop the run through the stop box naming the file and line.
// Chebyshev polynomials T_j(x) = cos(j arccos x) (Abramowitz and Stegun 22.3.15).
#ifndef REFINE_REFLECTIONS_REFLECTIONS_LAUE_H
#define REFINE_REFLECTIONS_REFLECTIONS_LAUE_H

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace refine::reflections {

inline constexpr int kLaueMaxChebyshev = 60;   // flux coefficients of the Chebyshev spectrum
inline constexpr int kLaueEfficiencyTerms = 12; // detector-efficiency coefficients
inline constexpr int kLaueFluxSlot = 41;        // first global slot of the spectrum
inline constexpr int kLaueBadUnit = 77;         // the bad-reflection list
inline constexpr int kLaueProfileUnit = 17;     // the phase's profile file
inline constexpr int kLaueHistogramBins = 100;

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------

// Reads the Laue reflection files of pattern n into phase p's block (the
// first call for a pattern reads them; later phases get no rows), with the
// forbidden and out-of-range marks, the observation sums and the report.
void Read_Laue_Intensities(int n, int p);
// The pattern's files have been read in this job (cleared by the wavelength
// set-up, which follows every reader of a job, so that a later job reads anew).
bool Laue_Files_Read(int n) noexcept;

// ---------------------------------------------------------------------------
// Generated reflections and the assignment of observations
// ---------------------------------------------------------------------------

// Tables of the reflections generated for the Laue phases over the union of
// the Laue ranges; kept from job to job, grown (never written past) when a
// later job needs more. Column j (1..Laue_Phase_Count) is the j-th flagged phase.
struct Laue_Tables_Type {
  std::array<int, 16> Laue_Phase_Flag{};
  std::array<int, 16> Laue_Ref_Count{};
  int Laue_Phase_Count = 0;
  int Rows = 0, Columns = 0;  // capacity of the tables
  std::vector<std::array<int, 3>> Laue_Hkl;
  std::vector<float> Laue_S;
  std::vector<std::uint8_t> Laue_Ref_Flag;  // measured
  std::vector<int> Laue_Ref_Link;           // propagation-vector number (0: none)
  std::vector<float> Laue_Ref_Work;         // F^2 of the last intensity calculation
  std::size_t at(int i, int j) const noexcept {
    return static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(Rows) * static_cast<std::size_t>(j - 1);
  }
};
Laue_Tables_Type& Laue_Tables() noexcept;

// Generates the reflections of every phase that contributes to a Laue
// pattern and builds the histogram of every pattern (run set-up, once per job).
void Laue_Wavelength_Setup();
// Ties every observed fundamental reflection of pattern n to its generated
// reflection, writes "exp_wavelength_histogram.dat" and resets the correction lists.
void Laue_Wavelength_Histogram(int n);

// The generated reflection an observation row measures (0: none). Held in a
// table of the Laue module sized by the larger of MaxPOINT and MaxREFLX (the
// point array KR may be shorter than the reflection column).
int Laue_Observation_Link(int row, int n) noexcept;
void Set_Laue_Observation_Link(int row, int n, int g);

// One entry per processed observation of the last Laue phase calculated.
struct Laue_Correction_Lists_Type {
  int Count = 0;
  std::vector<float> Wavelength, Flux, Absorption, Efficiency, Extinction;
  std::vector<std::array<int, 3>> Hkl;
  void ensure(std::size_t n);
};
Laue_Correction_Lists_Type& Laue_Correction_Lists() noexcept;

// The fixed histogram of the incident spectrum (Inc_Spect 2) of pattern n,
// given by the set-up's reader of the W_HISTOGRAM file.
void Set_Laue_Fixed_Histogram(int n, std::span<const float> wavelength, std::span<const float> flux);

// ---------------------------------------------------------------------------
// Corrections
// ---------------------------------------------------------------------------

// CORR(i, n) = L y Phi(lambda) E of observation i of phase ph, and the
// logarithmic derivatives of the refined correction parameters in DERIV;
// entry c (1-based) of the correction lists.
void Laue_Corrections(int n, int i, int ph, const std::array<float, 3>& H, float s, float lambda, float F2, int c);

// The incident spectrum and the difference sum alone (x from lambda over the
// pattern's range, x0 from Lambda_norm); dy optional (empty: not wanted).
void Incident_Spectrum_Chebyshev(int n, float lambda, int N, std::span<const float> c, float& y,
                                 std::span<float> dy = {});
void Chebyshev_Difference_Sum(int n, float lambda, int N, std::span<const float> c, float& y,
                              std::span<float> dy = {});
// Interpolation in the refinable histogram (N = Inc_Spect points); i1, i2
// the parameter numbers of the two flux values with their weights.
void Incident_Spectrum_Interpolate(int n, float lambda, float& y, int& i1, float& w1, int& i2, float& w2, bool& ok);

// ---------------------------------------------------------------------------
// Intensities and the normal equations
// ---------------------------------------------------------------------------

// Called by the cycle for each refined pattern with Uni 10, with the number
// of refined parameters: FF, CORR of every row and the groups' contributions
// added to the job's RJAC (row <= column) and VX. The first when no phase
// has N_Domains != 0, the second otherwise.
void Laue_Intensities_Calc(int n, int npar);
void Laue_Intensities_Calc_Domains(int n, int npar);
// F^2 of one reflection by the phase's Jbt with its derivatives added to DERIV.
void Laue_Reflection_Intensity(int n, int b, int ph, int nsym, int nat, int offset, int cen,
                               const std::array<int, 3>& hkl, const std::array<float, 3>& H, float s2, float& F2,
                               int kv);
// Observed over calculated intensity per processed phase (ratio[p - 1]).
void Laue_Scale_Estimate(int n, std::span<float> ratio);

// The scale-factor slot of data set s (1..24) of the Laue rows.
int Laue_Scale_Index_Table(int s) noexcept;

// The blocked symmetric rank-k update: rows u_r (length np, weight folded
// in) gathered into blocks, added to C (np x np, upper triangle, row-major
// C[i*np + j], i <= j; entries below the diagonal are not kept). Exposed for
// the benchmark and the checks.
class Normal_Block {
 public:
  static constexpr int kBlock = 64;
  void start(int np);
  // u: np values (sqrt(w) A); also adds w*delta*A to the vector.
  void add(std::span<const double> A, double w, double delta);
  void flush();
  const std::vector<double>& matrix() const noexcept { return c_; }
  const std::vector<double>& vector() const noexcept { return v_; }
  int size() const noexcept { return np_; }

 private:
  int np_ = 0, held_ = 0;
  std::vector<double> rows_;  // kBlock x np, row r at r*np
  std::vector<double> c_, v_;
};

// ---------------------------------------------------------------------------
// Agreement factors and listings
// ---------------------------------------------------------------------------

// mode 2 (every cycle): the agreement sums and factors; mode 1 (final): also
// the listing, _bad_refl.hkl, the profile file, the .fou lines, the R-factor
// block, "correction_file.inf" and the merging. plot goes to Update_Online_Plot.
void Laue_Reflection_List(int n, int p, int mode, int plot);
// The run-wide largest |Dif/sig| of the last cycle call.
float& Laue_Max_Dif_Sigma() noexcept;
// The RF (per cent) of the last call of phase p in pattern n.
float Laue_RF_Factor(int p, int n) noexcept;

// Module state (read-once flags, tables, lists, histograms) back to its start.
void Reset_Laue() noexcept;

}  // namespace refine::reflections

#endif
