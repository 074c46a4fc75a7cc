// Detector calibrations of the powder instruments (KP1, KP3, KP4, KP5) and the
// merge of a list of powder numors into one 2-theta pattern: KP2/KP5 cell by
// cell, the KP4 banks and the KP1 detectors as spline curves onto a regular
// grid (mean of the covering curves, Sigma holds its variance). Angles in
// degrees; cell, detector and bank numbers in messages count from 1, arrays
// from 0. Error state: Numor_Error / Numor_Error_Text of the numor module.
#ifndef TAVELOX_RAWDATA_RAWDATA_MERGE_H
#define TAVELOX_RAWDATA_RAWDATA_MERGE_H

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "foundations/core_matrix.h"
#include "patterns/patterns.h"
#include "rawdata/rawdata.h"

namespace tavelox::rawdata {

// ---- Calibrations

// One instrument's calibration, owned by the caller. Efficiency and Active are
// (cell, detector); for KP5 Efficiency holds the inverse of the value read
// (cells read with a value <= 0 keep it as read and are inactive).
struct Calibration_Type {
  FixedText<12> Name;
  int Num_Det = 0;
  int Num_Cells = 0;
  std::vector<float> Det_Position;      // Num_Det
  Matrix<float> Efficiency;             // Num_Cells x Num_Det
  Matrix<std::uint8_t> Active;          // Num_Cells x Num_Det, 1 = cell in use
};

// Largest calibration file read (far above any instrument's files) and the
// most KP5 cells accepted from a file's first line.
inline constexpr std::int64_t kMaxCalibrationFileBytes = std::int64_t{1} << 26;  // 64 MiB
inline constexpr int kMaxCalibrationCells = 1 << 20;
// A calibration line is seen as its first 512 characters.
inline constexpr std::size_t kCalibrationLineLength = 512;

// False while a reader works, true after one finished without error.
inline thread_local bool Calibration_Read = false;
// The cells of the last KP5 calibration read in order of increasing position
// (0-based cell indices); the KP2/KP5 conversion reads it.
inline thread_local std::vector<int> Calib_Sort_Index;

// Calibration_Read false and Calib_Sort_Index empty, as at program start.
void Reset_Rawdata_Merge();

// Reads the calibration file of the instrument ("KP1", "KP3", "KP4", "KP5";
// any letter case, trailing blanks ignored) into cal. On an error cal is empty
// (KP3, KP4, unknown instrument) or as far as it was filled (KP1, KP5): callers
// do not use it while Numor_Error is set.
void Read_Calibration_File(std::string_view file_name, std::string_view instrument, Calibration_Type& cal);
void Read_Calibration_KP1(std::string_view file_name, Calibration_Type& cal);
void Read_Calibration_KP3(std::string_view file_name, Calibration_Type& cal);
void Read_Calibration_KP4(std::string_view file_name, Calibration_Type& cal);
void Read_Calibration_KP5(std::string_view file_name, Calibration_Type& cal);

// ---- Numors to a pattern

// The optional parts of a merge, each taking part only when set. Norm_Value:
// v > 0 the monitor to normalise to, v < 0 (KP2/KP5 only) the counting time
// |v|; 0 is refused. Det_Bank: KP4 only, the one bank (1-9) that contributes.
// Cal: the detector calibration (not owned). Use_Positions / Use_Permutation:
// KP2/KP5 with Cal only, abscissae from the calibration's cell positions or
// counts in its cell order; Use_Positions wins when both are set.
struct Numor_Merge_Options {
  std::optional<float> Norm_Value;
  std::optional<int> Det_Bank;
  const Calibration_Type* Cal = nullptr;
  bool Use_Positions = false;
  bool Use_Permutation = false;
};

// The active numors among the first n of the list into one pattern, by the
// method of the first active numor's instrument (KP1, KP2/KP5, KP4; KP3 and
// other instruments give a pattern without points and the title line only).
// The pattern's fields: Kind "neutrons_cw", Scattering_Variable "2theta",
// Conversion[0] the wavelength, N_Contrib the number of curves that gave each
// point, Sigma the variances (Sigma_Is_Variance true). On any failure
// Numor_Error is set and the pattern is empty.
void Add_Numors_To_Pattern(std::span<const Powder_Numor_Type> numors, int n, const std::vector<bool>& active,
                           patterns::Diffraction_Pattern_Type& pattern, const Numor_Merge_Options& options = {});

// KP2/KP5: the first frames of the active numors added cell by cell (divided
// by the efficiencies of options.Cal when given) into sum, with the header of
// the first active numor and the summed monitor and time.
void Add_Numors_KP2_KP5(std::span<const Powder_Numor_Type> numors, int n, const std::vector<bool>& active,
                        Powder_Numor_Type& sum, const Numor_Merge_Options& options = {});

// One numor's first frame as a pattern (Norm_Value, Cal and the two switches
// of options are used; Det_Bank is not).
void Numor_To_Pattern(const Powder_Numor_Type& numor, patterns::Diffraction_Pattern_Type& pattern,
                      const Numor_Merge_Options& options = {});

// KP4: the nine banks of 64 cells of every active numor onto the 0.125 degree
// grid. Each numor is normalised to the monitor M (Norm_Value, else the first
// active numor's Monitor) and, with Cal, divided by |efficiency|.
void Add_Numors_KP4(std::span<const Powder_Numor_Type> numors, int n, const std::vector<bool>& active,
                    patterns::Diffraction_Pattern_Type& pattern, const Numor_Merge_Options& options = {});

// KP1: each detector of each active numor a curve over the numor's steps, onto
// a grid of the first active numor's step. Every step is normalised to the
// monitor M (Norm_Value, else the first active numor's step-1 monitor) and,
// with Cal, divided by the detector's efficiency.
void Add_Numors_KP1(std::span<const Powder_Numor_Type> numors, int n, const std::vector<bool>& active,
                    patterns::Diffraction_Pattern_Type& pattern, const Numor_Merge_Options& options = {});

// ---- Geometry constants of the merges

inline constexpr int kKP4Banks = 9;
inline constexpr int kKP4Cells = 64;
inline constexpr float kKP4BankSpacing = 15.0f;
inline constexpr float kKP4CellStep = 0.125f;
inline constexpr float kKP4GridStep = 0.125f;
inline constexpr float kKP1DetectorSpacing = 6.0f;

}  // namespace tavelox::rawdata

#endif
