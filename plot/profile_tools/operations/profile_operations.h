// Operations on the loaded profiles of the plotting program, without a GUI:
// smoothing (polynomial and Fourier), difference, sum and average, the
// efficiency file and its correction, and multiplying/shifting/normalising.
// Slots are 1-based as the user sees them. Variances (Sigma) are propagated
// where present (in the record's own form: variances or standard deviations;
// a sum or average only when every profile has them) and the y limits of every changed profile are recomputed. The accumulated
// shifts and multipliers are program-wide state with one reset.
#ifndef PLOT_PROFILE_TOOLS_OPERATIONS_PROFILE_OPERATIONS_H
#define PLOT_PROFILE_TOOLS_OPERATIONS_PROFILE_OPERATIONS_H

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "profile_tools/records/profile_tools_records.h"

namespace plot::profile_tools {

// Name the writers give the efficiency file, in the current directory.
inline constexpr std::string_view kEfficiencyFileName = "vellumar-2006.eff";
inline constexpr std::string_view kTableFullMessage = "The maximum number of profiles has been attained!";

// Outcome of an operation: error with its message (for the error box unless
// it is "Cancelled"), further messages to show one by one, and the slot made.
struct Operation_Result {
  bool error = false;
  std::string message;
  std::vector<std::string> notes;
  int new_slot = 0;
};

// Sets Ymin/Ymax to the extremes of Y(1..count); with no point the largest
// float and its negative.
void Set_Y_Limits(Diffraction_Pattern_Type& rec, std::size_t count);

// ---- Smoothing

enum class Smoothing_Method { Polynomial, Fourier };

// Polynomial filtering refuses "PRF" and "MONO"; Fourier filtering accepts
// only "DATA" and "SMOO".
bool Smoothing_Accepts(Smoothing_Method method, const PRF_Profile_Type& prf) noexcept;

// What dialog 140 gives: the number of field 1282, the radio choice (1 first
// profile, 2 all profiles), box 1330 (new profile) and box 1647 (efficiency
// file, Fourier filtering only).
struct Smoothing_Request {
  Smoothing_Method method = Smoothing_Method::Polynomial;
  int number = 5;
  int choice = 1;
  bool new_profile = false;
  bool efficiency_file = false;
};

// Smooths as asked. Refusals change nothing; with the table full a new
// profile is refused with kTableFullMessage. The efficiency file goes to
// eff_path (written whole under a temporary name, then renamed); a failure
// to write it is an error after the smoothing, with no file left behind.
Operation_Result Smooth_Profiles(const Smoothing_Request& request, std::string_view eff_path = kEfficiencyFileName);

// ---- Difference, sum and average

// Entry of slot i in the lists of dialog 139: slot in 5 characters (left
// blanks kept), ". ", trimmed file name, cut to 20 characters.
std::string Difference_List_Entry(int slot);

// New slot = A - B (slots 1-based). status -1 on failure, 0 on success.
void Difference_Of_Profiles(int A, int B, int& status, std::string& message);

// mode 0 sum, other average, of the ticked slots (increasing order).
void Sum_Average_Of_Profiles(int mode, std::span<const int> selected, bool& error, std::string& message);

// Whether a row of dialog 141 can be ticked ("PRF" and "MONO" cannot).
bool Sum_Average_Tickable(const PRF_Profile_Type& prf) noexcept;

// ---- Efficiency file

// One line: index in I5, shift and efficiency in F14.5 (a value too wide for
// F14.5 is written in E14.5, which the reader takes alike).
std::string Efficiency_File_Line(int index, float shift, float efficiency);

// Writes lines 1..shift.size() (shift and efficiency of equal length) to
// path through a temporary file and a rename. False with the message on
// failure (no file left behind).
bool Write_Efficiency_File(std::string_view path, std::span<const float> shift, std::span<const float> efficiency,
                           std::string& message);

// Reads at most shift.size() records (index, shift, efficiency; blanks or
// commas; a record may run over several lines, the rest of its last line is
// ignored) into shift(k), efficiency(k). Reading stops at the first record
// that cannot be read in full; a record whose index lies outside 1..P is
// skipped. False when the file cannot be opened (a folder among them).
bool Read_Efficiency_File(std::string_view path, std::span<float> shift, std::span<float> efficiency);
// The same on the file's text.
void Read_Efficiency_Text(std::string_view text, std::span<float> shift, std::span<float> efficiency);

// Largest Npts over the loaded profiles.
int Largest_Profile_Npts();

// The command after the file selector: P, the lists, the read, the floor of
// 0.0001 on efficiencies, and the correction of point i of every profile by
// line i (X + shift, Y / eff, variance / eff^2, limits recomputed).
void Efficiency_Correction_From_File(std::string_view path, bool& error, std::string& message);

// Steps before the selector: false (with error and message) when profiles
// are loaded and all have 0 points.
bool Efficiency_Correction_Precheck(bool& error, std::string& message);

// ---- Multiply / shift / normalise

std::array<float, kMaxProfiles>& Cumulative_X_Shift();
std::array<float, kMaxProfiles>& Cumulative_Y_Multiplier();
// Accumulated shifts 0, multipliers 1.
void Reset_Profile_Operations();

// A row of dialog 159.
struct Multiply_Shift_Row {
  bool ticked = false;
  float shift = 0.0f;
  float multiplier = 1.0f;
};

// Applies the ticked rows (row r is slot r + 1). No ticked row: error with
// "ERROR: No profile selected to multiply" and nothing changes.
void Apply_Multiply_Shift(std::span<const Multiply_Shift_Row> rows, bool& error, std::string& message);

// Multiplier that brings the current largest Y of slot to V; 1 when that
// maximum is 0 or the profile has no point.
float Normalising_Multiplier(int slot, float V);

// Writes the accumulated values of slots 1..nperfiles (efficiency 1/mult,
// 0 for a zero multiplier, which the reader takes as 1).
bool Save_Shifts_Mult(std::string_view path, std::string& message);

}  // namespace plot::profile_tools

#endif
