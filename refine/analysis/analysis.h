// End-of-run analysis of a pattern and the files drawn from it: the Fourier
// low-pass filter of a profile with its two in-place power-of-two transforms,
// the analysis of the refinement in the summary, and the anomalous-difference
// patterns of a resonant and a non-resonant pattern (graphics and profile
// files). Pattern and phase numbers are 1-based; arrays are 0-based spans.
// No error state of its own: a capacity fault stops the run through the
// front end's stop box; a pair that cannot be drawn writes one screen line.
// Transforms: the Danielson-Lanczos radix-2 scheme (W. H. Press et al.,
// Numerical Recipes, 2nd ed., ch. 12), forward with exp(+2 pi i jk/N).
#ifndef REFINE_ANALYSIS_ANALYSIS_H
#define REFINE_ANALYSIS_ANALYSIS_H

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "refine/analysis/analysis_profile_files.h"

namespace refine::analysis {

// ---------------------------------------------------------------------------
// Fourier filtering.
// ---------------------------------------------------------------------------
// In-place complex transform of nn complex points held as interleaved
// (re, im) pairs in data[0 .. 2nn-1]; isign +1 forward, -1 inverse (not
// normalised). nn must be a power of two and data must hold 2nn values;
// otherwise nothing is touched and false is returned.
bool Complex_FFT_Pow2(std::span<float> data, int nn, int isign) noexcept;

// In-place transform of n real values (n a power of two, at least 2):
// isign +1 forward to the half-complex layout (data[0] the zero-frequency
// term, data[1] the Nyquist term, data[2k], data[2k+1] the real and imaginary
// parts of frequency k); any other isign the inverse, which returns n/2 times
// the input of the forward transform. False (nothing touched) for a bad n.
bool Real_FFT_Pow2(std::span<float> data, int n, int isign) noexcept;

// The padded length of the filter: the smallest power of two L >= 2 with
// L >= trunc(n + 2w); 0 when that passes 2^30.
long long Fourier_Filter_Padded_Length(int n, float w) noexcept;

// Smooths y[0 .. n-1] in place by the parabolic window 1 - (k w / L)^2, cut
// to zero beyond its first zero; y[n .. L-1] are cleared first. capacity is
// the number of values y may hold (the span's size caps it). A capacity
// below L stops the run ("=> Too many points for Fourier filtering!") with y
// untouched, and false is returned. The fourth argument is not used.
bool Filter_Pattern_FFT(std::span<float> y, int n, float w, int unused, int capacity);

// ---------------------------------------------------------------------------
// Analysis of the refinement.
// ---------------------------------------------------------------------------
// lo <= x <= hi, both ends included.
bool Is_In_Window(float x, float lo, float hi) noexcept;

// What the final writing passes per phase (entries 0..15 for phases 1..16).
using Phase_Table = std::array<float, 16>;

// The agreement figures of a pattern that the cycle leaves for the analysis.
struct Pattern_Statistics_Type {
  float Rp = 0.0f, cRp = 0.0f;         // %
  float Chi2 = 0.0f;                   // reduced chi-square of the last cycle
  float Sum_Yobs = 0.0f;               // sum of Yobs over the points used
  float Sum_Yobs_Net = 0.0f;           // sum of (Yobs - background) over them
  float SCOR_Berar = 0.0f;             // correlated-residuals factor
  int N_B = 0;                         // points outside excluded regions with a reflection
  float Degrees_Of_Freedom = 0.0f;     // N - P + C of the expected R-factor
};
// Per pattern 1..80.
Pattern_Statistics_Type& Pattern_Statistics(int n) noexcept;

// The analysis-only items of a pattern that the job areas do not hold yet.
struct Analysis_Pattern_Items {
  bool All_Points = false;  // points without Bragg contribution count too (from the background model)
};
Analysis_Pattern_Items& Analysis_Items(int n) noexcept;

// The job's seed of the analysis and of the simulated noise (0: the clock).
int& Seed_Random() noexcept;

// Writes the analysis of pattern n to the summary (unit 8) and, with Rpa > 0,
// the short records to the parameter-results file (unit 2). A holds on entry
// the observed integrated intensity of each phase and on return its weight
// (phases with Irf 4 keep theirs). The simulated noise is seeded from
// Seed_Random (0: the clock). Degenerate data (no counted reflection, a zero
// total, non-positive positions or variances) print 0 in the fields they feed.
void Write_Refinement_Analysis(int n, int Nph, int NP, const Phase_Table& S_int, const Phase_Table& RB,
                               const Phase_Table& RF, Phase_Table& A);

// ---------------------------------------------------------------------------
// Anomalous differences.
// ---------------------------------------------------------------------------
// Linear resampling of (x[0..N-1], y) onto the M grid points x0 + j*step,
// ascending x; y holds at least max(N, M) values and returns the resampled
// ordinates in y[0..M-1] with the rest cleared. A grid point past the last
// abscissa takes the last ordinate, one before the first the first ordinate.
void Resample_On_Grid(int N, std::span<const float> x, std::span<float> y, float x0, float step, int M);

// The background at point i (1-based) of pattern n.
float Background_At_Point(int i, int n) noexcept;

// The graphics file of the observed and calculated differences of the
// resonant pattern n against the reference m (code_nm.pgf). A pair that
// cannot be drawn writes no file and one screen line; false then.
bool Write_Anomalous_Difference_Pgf(int n, int m, int N_n, int N_m);

// The calculated profile of pattern n with the structure-factor terms of
// pattern m, accumulated into y[0..N-1] (y is cleared over its whole size).
void Simulate_Nonresonant_Pattern(int n, int m, std::span<float> y);

// The simulated anomalous-difference files of pattern n against m
// (code_nm.prf in the block layout and code_nm.pgf). False, with one screen
// line and no file, when the net observed maximum is 0 or below.
bool Write_Anomalous_Simulated_Difference(int n, int m, int N);

// The pair's file name: code + "_" + n + m + extension (numbers above 9 are
// written whole, joined by "-": code_12-3.pgf).
std::string Pair_File_Name(int n, int m, std::string_view extension);

// Everything this module keeps (statistics, items) back to zero.
void Reset_Analysis() noexcept;

}  // namespace refine::analysis

#endif
