// The search settings, the error state and the two mark tables.
#include "plot/profile_tools/search/profile_search.h"

#include <algorithm>
#include <utility>

namespace plot::profile_tools {

namespace {
// Rows at or beyond a table's count are not marks. The accessors below return references, so a
// caller that changes a table must keep its count in step.
Auto_Search_Settings_Type g_settings;
bool g_error = false;
tavelox::textio::FixedText<120> g_error_text;
Background_Points_Table g_background;
int g_n_background = 0;
Found_Peaks_Table g_peaks;
int g_n_peaks = 0;
}  // namespace

Auto_Search_Settings_Type& Auto_Search_Settings() { return g_settings; }
bool& Search_Error() { return g_error; }
tavelox::textio::FixedText<120>& Search_Error_Text() { return g_error_text; }
Background_Points_Table& Background_Points() { return g_background; }
int& N_Background_Points() { return g_n_background; }
Found_Peaks_Table& Found_Peaks() { return g_peaks; }
int& N_Found_Peaks() { return g_n_peaks; }

// Remove_Alpha2_Peaks compares this with the ratio of the sines of two neighbouring half-angles.
// For type 2, 1.54439 / 1.540599 is about 1.0025. Type 1 has no second line and gets 0.
float Alpha2_Wavelength_Ratio(int peak_type) noexcept {
  switch (peak_type) {
    case 2: return 1.0025f;
    case 3: return 1.006f;
    case 4: return 1.0022f;
    default: return 0.0f;
  }
}

// Only type 1 uses pattern_lambda1, and it returns it twice, so the two lines coincide.
Doublet_Wavelengths_Type Doublet_Wavelengths(int peak_type, float pattern_lambda1) noexcept {
  switch (peak_type) {
    case 1: return {pattern_lambda1, pattern_lambda1, 1.0f};
    case 2: return {1.540599f, 1.54439f, 0.5f};
    case 3: return {0.70926f, 0.71354f, 0.5f};
    case 4: return {1.78892f, 1.79285f, 0.5f};
    default: return {1.540599f, 1.540599f, 1.0f};
  }
}

// The settings go back to their defaults too, not just the marks and the error.
void Reset_Search_State() {
  g_settings = Auto_Search_Settings_Type{};
  g_error = false;
  g_error_text.clear();
  g_background = Background_Points_Table{};
  g_n_background = 0;
  g_peaks = Found_Peaks_Table{};
  g_n_peaks = 0;
}

void Sort_Marks_By_X(std::span<float> positions, std::span<float> values, int count,
                     std::optional<std::span<float>> extra) noexcept {
  // A negative count becomes 0, and the shortest span bounds n, so no index leaves a span.
  std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 0;
  n = std::min({n, positions.size(), values.size()});
  if (extra) n = std::min(n, extra->size());
  // Writing i + 1 < n avoids the unsigned wrap that n - 1 would give at n = 0.
  for (std::size_t i = 0; i + 1 < n; ++i) {
    for (std::size_t j = i + 1; j < n; ++j) {
      // Equal positions can still change order: 2a, 2b, 1 becomes 1, 2b, 2a.
      if (positions[i] > positions[j]) {
        std::swap(positions[i], positions[j]);
        std::swap(values[i], values[j]);
        if (extra) std::swap((*extra)[i], (*extra)[j]);
      }
    }
  }
}

bool Insert_Background_Mark(float x, float y, std::string& message) {
  // A full table is left unchanged.
  if (g_n_background >= kMaxSearchMarks) {
    message = "Max num. points for background";
    return false;
  }
  const auto i = static_cast<std::size_t>(g_n_background);
  g_background.Position[i] = x;
  g_background.Intensity[i] = y;
  ++g_n_background;
  // The new mark may move from index i: 3, 5 plus 4 becomes 3, 4, 5.
  Sort_Marks_By_X(g_background.Position, g_background.Intensity, g_n_background);
  message.clear();
  return true;
}

bool Insert_Peak_Mark(float x, float y, float background, std::string& message) {
  if (g_n_peaks >= kMaxSearchMarks) {
    message = "Maximum number of peaks reached!";
    return false;
  }
  const auto i = static_cast<std::size_t>(g_n_peaks);
  g_peaks.Position[i] = x;
  g_peaks.Intensity[i] = y;
  g_peaks.Background[i] = background;
  ++g_n_peaks;
  // The backgrounds travel as the extra column; otherwise they would stay behind and belong to
  // other peaks.
  Sort_Marks_By_X(g_peaks.Position, g_peaks.Intensity, g_n_peaks, std::span<float>(g_peaks.Background));
  message.clear();
  return true;
}

}  // namespace plot::profile_tools
