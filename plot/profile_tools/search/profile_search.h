// The automatic search of the plotting program: the two tables of marked
// abscissae (background points and found peaks, 300 each, in increasing
// position), the search settings kept for the whole run, the search's error
// state and result record, and the searches themselves: the resampled,
// differentiated profile of a pattern with its flat background points
// ("background.xy"), the peaks and shoulders of its derivative placed
// against the background line, the filter above background and the removal
// of K-alpha-2 companions ("peak.aps"), and the separate zone search that
// appends to the peak table. No GUI: the dialogs are in profile_search_commands.h.
// Positions are 1-based in the tables' counts, arrays 0-based.
#ifndef PLOT_PROFILE_TOOLS_SEARCH_PROFILE_SEARCH_H
#define PLOT_PROFILE_TOOLS_SEARCH_PROFILE_SEARCH_H

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/textio_fixed_text.h"
#include "patterns/patterns.h"

namespace plot::profile_tools {

inline constexpr int kMaxSearchMarks = 300;

// The settings of the dialogs "Peaks detection condition" and "Background
// detect condition"; start-up values below.
struct Auto_Search_Settings_Type {
  float peak_threshold = 0.02f;
  float shoulder_threshold = 2.0f;
  float bkg_threshold = 0.05f;
  int Iterations = 3;
  int Peak_Type = 1;  // 1 single, 2 Cu, 3 Mo, 4 Co K-alpha doublets
};
Auto_Search_Settings_Type& Auto_Search_Settings();

// K-alpha-2/K-alpha-1 wavelength ratio of a peak type (0 for types other
// than 2..4; type 1 skips the doublet step).
float Alpha2_Wavelength_Ratio(int peak_type) noexcept;

// Wavelengths and intensity ratio that the peak dialog gives the fit data
// for a peak type (type 1: the pattern's first wavelength twice, ratio 1).
struct Doublet_Wavelengths_Type {
  float Lambda1 = 0.0f, Lambda2 = 0.0f, Ratio = 0.0f;
};
Doublet_Wavelengths_Type Doublet_Wavelengths(int peak_type, float pattern_lambda1) noexcept;

// Error state of the search (cleared when a search starts).
bool& Search_Error();
tavelox::textio::FixedText<120>& Search_Error_Text();

// What a search gives its caller; Background only in the peak modes.
struct Search_Result_Type {
  int Count = 0;
  std::vector<float> Position, Intensity, Background;
  void clear() noexcept {
    Count = 0;
    Position.clear();
    Intensity.clear();
    Background.clear();
  }
};

// The mark tables, column by column so that Sort_Marks_By_X takes columns.
struct Background_Points_Table {
  std::array<float, kMaxSearchMarks> Position{}, Intensity{};
};
struct Found_Peaks_Table {
  std::array<float, kMaxSearchMarks> Position{}, Intensity{}, Background{};
};
Background_Points_Table& Background_Points();
int& N_Background_Points();
Found_Peaks_Table& Found_Peaks();
int& N_Found_Peaks();

// Settings at their start-up values, both tables empty, error cleared.
void Reset_Search_State();

// Exchange sort of entries 1..count by positions (strictly greater moves),
// values and extra moving with their keys.
void Sort_Marks_By_X(std::span<float> positions, std::span<float> values, int count,
                     std::optional<std::span<float>> extra = std::nullopt) noexcept;

// Marks of the mouse tools: the point is appended and the table sorted; a
// full table refuses it, with "Max num. points for background" or
// "Maximum number of peaks reached!" in message, and false.
bool Insert_Background_Mark(float x, float y, std::string& message);
bool Insert_Peak_Mark(float x, float y, float background, std::string& message);

// The whole search on pattern over [xmin, xmax]; mode "background",
// "satellites" or anything else (peaks on the observed profile). On failure
// Search_Error is set and result stays empty. Writes "background.xy" or
// "peak.aps" into the current directory (through a temporary name).
void Detect_Peaks_And_Background(const tavelox::patterns::Diffraction_Pattern_Type& pattern, float xmin, float xmax,
                                 std::string_view mode, Search_Result_Type& result);

// The cubic spline through (xr, yr) with secant end slopes sampled at half
// the mean step: 2n-1 points, the last one the last knot (n >= 2).
void Resample_Profile(std::span<const float> xr, std::span<const float> yr, std::vector<float>& xs,
                      std::vector<float>& ys);

// Peaks and shoulders of the smoothed derivative d (count L) of the curve
// (xs, ys) with smoothed curvatures c2, against background positions bpos;
// positions and intensities in x order. Returns the number found.
int Find_Derivative_Peaks(std::span<const float> xs, std::span<const float> ys, std::span<const float> d,
                          std::span<const float> c2, int L, std::span<const float> bpos,
                          std::vector<float>& positions, std::vector<float>& intensities);

// The K-alpha-2 step alone on a list in x order (in place): type 1 keeps all.
void Remove_Alpha2_Peaks(int peak_type, std::vector<float>& positions, std::vector<float>& intensities,
                         std::vector<float>& backgrounds);

// Peaks of the first profile between xmin and xmax appended to Found_Peaks:
// status 0 when the search ran to its end, -1 with the reason in message.
void Find_Peaks_In_Zone(const tavelox::patterns::Diffraction_Pattern_Type& profile, float xmin, float xmax,
                        int& status, std::string& message);

// The five-point derivative of the zone search at k (0-based) of s.
inline float Zone_Derivative(std::span<const float> s, std::size_t k) noexcept {
  return (8.0f * (s[k + 1] - s[k - 1]) + (s[k - 2] - s[k + 2])) / 12.0f;
}
// The counting test of the zone search on five smoothed values.
bool Zone_Counts_Test(float s_m2, float s_m1, float s0, float s_p1, float s_p2) noexcept;

}  // namespace plot::profile_tools

#endif
