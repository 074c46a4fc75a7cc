// The pattern-file module: one powder diffraction pattern in a record, the
// dispatch that reads a file by format keyword, the readers of the
// constant-step, XYSigma/free-column/.gr, six fixed-layout instrument, GSAS,
// multi-bank time-of-flight, UXD, CSV, UDF, JCP, XRDML and time-variable
// files (each on a unit opened by the caller), the three writers,
// and background, peak width, averaging and noisy-point operations. Reals are
// 32-bit; arrays are 0-based here, point numbers in messages 1-based. Sigma
// holds variances while Sigma_Is_Variance is true. Error state: DiffPatt_Error
// and DiffPatt_Error_Text; a reader's message ends with the file and line.
#ifndef TAVELOX_PATTERNS_PATTERNS_H
#define TAVELOX_PATTERNS_PATTERNS_H

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/core_error_state.h"
#include "foundations/textio_fixed_text.h"

namespace tavelox::patterns {

// ---- Record and module frame

// Largest number of points a reader allocates: far above any measured powder
// pattern, and low enough that a corrupt header cannot exhaust memory.
inline constexpr int kMaxPatternPoints = 4194304;

struct Diffraction_Pattern_Type {
  textio::FixedText<180> Title;
  textio::FixedText<20> Kind;
  textio::FixedText<20> Scattering_Variable;
  textio::FixedText<30> Legend_X;
  textio::FixedText<30> Legend_Y;
  textio::FixedText<20> Instrument;
  textio::FixedText<512> File_Name;
  textio::FixedText<512> File_Path;
  float X_Min = 0.0f;
  float X_Max = 0.0f;
  float Y_Min = 0.0f;
  float Y_Max = 0.0f;
  float Spare_Value = 0.0f;
  float Monitor = 0.0f;
  float Norm_Monitor = 0.0f;
  float Count_Time = 0.0f;
  float Step = 0.0f;
  float T_Sample = 0.0f;
  float T_Setting = 0.0f;
  int Npts = 0;
  bool Constant_Step = false;
  bool Y_Set = false;
  bool Ycalc_Set = false;
  bool Bgr_Set = false;
  bool Sigma_Set = false;
  bool Sigma_Is_Variance = true;
  bool X_Allocated = false;
  bool Y_Allocated = false;
  bool Ycalc_Allocated = false;
  bool Bgr_Allocated = false;
  bool Sigma_Allocated = false;
  bool Status_Allocated = false;
  std::array<float, 5> Conversion{};
  std::vector<float> X;
  std::vector<float> Y;
  std::vector<float> Sigma;
  std::vector<int> Point_Status;
  std::vector<float> Ycalc;
  std::vector<float> Bgr;
  std::vector<int> N_Contrib;
};

inline thread_local bool DiffPatt_Error = false;
inline thread_local ErrorText DiffPatt_Error_Text;

inline void Clear_Error_DiffPatt() noexcept { clear_error(DiffPatt_Error, DiffPatt_Error_Text); }

// The module as at program start (its only state is the error state).
inline void Reset_Patterns() noexcept { Clear_Error_DiffPatt(); }

// Stores npts in Npts when given, then (re)allocates the seven point arrays
// for Npts points: Point_Status filled with 1, the others with 0, and the
// allocation flags set. Npts <= 0 sets the error and leaves the arrays.
void Allocate_Diffraction_Pattern(Diffraction_Pattern_Type& pat, std::optional<int> npts = std::nullopt);

// Frees the arrays a use does not need: "DATA", "DATAS", "RIETV", "GRAPH"
// (any letter case, trailing blanks ignored); any other word frees nothing.
void Purge_Pattern_Arrays(Diffraction_Pattern_Type& pat, std::string_view mode);

// ---- Entries by file name (they open and close the file)

// Reads one pattern file in the format named by the keyword (any case; the
// free format when absent or unknown), sets the record's texts and, when
// to_sigma is given, turns the variances into standard deviations (not after
// a failure). header is handed to the XYSigma reader.
void Read_Diffraction_Pattern(std::string_view filename, Diffraction_Pattern_Type& pat,
                              std::optional<std::string_view> mode = std::nullopt, std::string* header = nullptr,
                              std::optional<bool> to_sigma = std::nullopt);

// Reads the banks of a multi-bank file into pats; count is the capacity on
// entry and the number of banks read on return. Only the mode "ISIS" reads.
void Read_Multi_Diffraction_Patterns(std::string_view filename, std::span<Diffraction_Pattern_Type> pats,
                                     int& count, std::optional<std::string_view> mode = std::nullopt);

// ---- Readers on an open unit (the caller opens and closes it)

// One bank of a GSAS raw file: positions in centidegrees without a bank text,
// time of flight with one ("TOF" followed by the bank number).
void Read_Pattern_GSAS(int unit, Diffraction_Pattern_Type& pat,
                       std::optional<std::string_view> bank_text = std::nullopt);

// Every bank of a multi-bank time-of-flight file, one per record (count as
// for Read_Multi_Diffraction_Patterns); intensities scaled by "fac_y".
void Read_Pattern_ISIS(int unit, std::span<Diffraction_Pattern_Type> pats, int& count);

// Socabim UXD scans; the diffractometer exports of CSV, UDF, JCP and XRDML
// files; and counts with their own counting times, normalised to the mean.
void Read_Pattern_Socabim(int unit, Diffraction_Pattern_Type& pat);
void Read_Pattern_CSV(int unit, Diffraction_Pattern_Type& pat);
void Read_Pattern_UDF(int unit, Diffraction_Pattern_Type& pat);
void Read_Pattern_Time_Variable(int unit, Diffraction_Pattern_Type& pat);
void Read_Pattern_JCP(int unit, Diffraction_Pattern_Type& pat);
void Read_Pattern_XRDML(int unit, Diffraction_Pattern_Type& pat);


// Constant-step file: comment and title lines, a "first step last" (or BANK)
// line, then free-format intensities; the variances are |Y|.
void Read_Pattern_Dat(int unit, Diffraction_Pattern_Type& pat);

// XYSigma ("XYDATA" first line), free columns after text lines, or with gr a
// pair-distribution file whose data follow the last "#L r(A)" line. header,
// when given, receives the header lines, each without trailing blanks and
// ended by a NUL; a header of size() 0 takes the whole text, otherwise the
// text is blank-padded or cut to its size().
void Read_Pattern_XYSigma(int unit, Diffraction_Pattern_Type& pat, bool gr = false, std::string* header = nullptr);

// The fixed-layout instrument readers.
void Read_Pattern_KP2(int unit, Diffraction_Pattern_Type& pat);
void Read_Pattern_NQ3(int unit, Diffraction_Pattern_Type& pat);
void Read_Pattern_DMC(int unit, Diffraction_Pattern_Type& pat);
void Read_Pattern_KP1(int unit, Diffraction_Pattern_Type& pat);
void Read_Pattern_KP1_Old(int unit, Diffraction_Pattern_Type& pat);
void Read_Pattern_NLS(int unit, Diffraction_Pattern_Type& pat);

// ---- Writers (the file is written whole or not at all)

// excluded[i] true marks point i + 1 as excluded (a shorter array leaves the
// remaining points included); xmin and xmax select the range written. The
// fixed-step layouts write an excluded point as the mean of its nearest
// included neighbours; the pattern itself is never changed.
void Write_Pattern_INSTR0(std::string_view filename, const Diffraction_Pattern_Type& pat,
                          const std::vector<bool>* excluded = nullptr, std::optional<float> xmin = std::nullopt,
                          std::optional<float> xmax = std::nullopt);
void Write_Pattern_INSTR5(std::string_view filename, const Diffraction_Pattern_Type& pat,
                          const std::vector<bool>* excluded = nullptr, std::optional<float> xmin = std::nullopt,
                          std::optional<float> xmax = std::nullopt, bool with_sigma = false);
void Write_Pattern_XYSigma(std::string_view filename, const Diffraction_Pattern_Type& pat,
                           const std::vector<bool>* excluded = nullptr, std::optional<float> xmin = std::nullopt,
                           std::optional<float> xmax = std::nullopt);

// ---- Background

// Bgr by linear interpolation between the points (positions[k], values[k]),
// k < n, positions increasing; flat before the first and after the last.
void Set_Background_From_Points(Diffraction_Pattern_Type& pat, std::span<const float> values,
                                std::span<const float> positions, int n);
// Bgr = sum of c[k] * (X/p - 1)^k over k < nc (allocated here); p = 0 gives 0.
void Set_Background_Polynomial(Diffraction_Pattern_Type& pat, float p, std::span<const float> c, int nc);

// passes rounds of smoothing with a half-width of n points, never above the
// observed intensity, over [xmin, xmax]; Bgr is 0 outside the range.
void Calc_Background_Iterative(Diffraction_Pattern_Type& pat, int passes, int n,
                               std::optional<float> xmin = std::nullopt, std::optional<float> xmax = std::nullopt);

// Bgr from a file of polynomial coefficients ("POL") or (x, intensity) nodes
// ("INT"); only the first three letters of mode count, in any case.
void Read_Background_File(std::string_view filename, std::string_view mode, Diffraction_Pattern_Type& pat);

// ---- Peak width, averaging, noisy points

// Full width at half height of the peak at x (height peak, background bgr)
// from the points within rlim of it; -1 with the error set when the peak is
// outside the pattern or too close to its ends to find both crossings.
float Calc_FWHM_Peak(const Diffraction_Pattern_Type& pat, float x, float peak, float bgr,
                     std::optional<float> rlim = std::nullopt);

// newpat := the mean of the selected patterns among the first n, each
// interpolated by a spline on the finest step and scaled to the maximum ymax
// (default the largest Y_Max); variances are scaled and combined as for a mean.
void Average_Diffraction_Patterns(std::span<const Diffraction_Pattern_Type> pats, int n,
                                  const std::vector<bool>& active, Diffraction_Pattern_Type& newpat,
                                  std::optional<float> ymax = std::nullopt);

// Replaces isolated spikes by the mean of their neighbours; count receives how
// many. With report, "NoisyPoints.inf" in the working directory explains the
// test and lists them.
void Correct_Noisy_Points(Diffraction_Pattern_Type& pat, int& count, bool report = false);

}  // namespace tavelox::patterns

#endif
