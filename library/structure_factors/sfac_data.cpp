// Module data of the structure-factor module, its reset, the radiation codes
// and the choice of the anomalous-dispersion column by wavelength.
#include <cmath>
#include <string>

#include "foundations/strings_text.h"
#include "structure_factors/sfac_internal.h"

namespace tavelox::structure_factors {

namespace {
// One instance serves the whole program, while the error flag and text are per thread, so a set-up
// run on any thread replaces the tables that others read.
Sfac_Module_Data g_sfac_data;
}  // namespace

Sfac_Module_Data& Sfac_Data() noexcept { return g_sfac_data; }

void Reset_Sfac() noexcept {
  Clear_Error_Sfac();
  // A fresh record brings the extents back to -1, which no atom or operator count can equal, so
  // the list kernel refuses to run until the tables are prepared again.
  g_sfac_data = Sfac_Module_Data{};
}

int Anomalous_Column(float lambda) noexcept { return detail::anomalous_column_index(lambda) + 1; }

namespace detail {

int anomalous_column_index(float lambda) noexcept {
  float best = 1000.0f;
  int column = -1;
  for (std::size_t i = 0; i < kKalpha1_Wavelengths.size(); ++i) {
    const float d = std::fabs(lambda - kKalpha1_Wavelengths[i]);
    // Strict comparison keeps the earlier line on a tie. For 1.5418 the Cu line is 0.00121 away,
    // giving index 2 and thus column 3 from Anomalous_Column.
    if (d < best) {
      best = d;
      column = static_cast<int>(i);
    }
  }
  return column;
}

Radiation setup_radiation(std::optional<std::string_view> mode, bool accept_neu) {
  if (!mode) return Radiation::Xray;
  const std::string code = strings::Upper_Case_Copy(textio::padded(*mode, 3));
  if (code == "XRA") return Radiation::Xray;
  if (code == "ELE") return Radiation::Electron;
  if (code == "NUC" || (accept_neu && code == "NEU")) return Radiation::Neutron;
  return Radiation::Other;
}

Radiation sum_radiation(std::optional<std::string_view> rad) {
  // An empty code counts as absent, which also keeps the index 0 below in range.
  if (!rad || rad->empty()) return Radiation::Xray;
  switch ((*rad)[0]) {
    case 'X':
    case 'x': return Radiation::Xray;
    case 'E':
    case 'e': return Radiation::Electron;
    case 'N':
    case 'n': return Radiation::Neutron;
    default: return Radiation::Other;
  }
}

}  // namespace detail
}  // namespace tavelox::structure_factors
