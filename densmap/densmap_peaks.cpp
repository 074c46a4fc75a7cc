// The highest peaks of the map, each with the occupancy factor of its site,
// and their table (the ".pks" file and the listing's peak section).
#include <string>

#include "densmap/densmap.h"
#include "foundations/core_matrix.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "patterns/maps/maps.h"

namespace densmap {

void Write_Peak_Table(std::optional<int> unit) {
  namespace tx = tavelox::textio;
  const Density_Map_Job_Type& job = Density_Map_Job();
  const int u = unit.value_or(tx::kStdOut);
  tx::write_record(u, "       Number of Peaks = " + tx::fmt_i(job.Peaks_Found, 5));
  tx::write_record(u, " ");
  std::string heads;
  detail::put_at(heads, 8, "Peak");
  detail::put_at(heads, 16, "x/a");
  detail::put_at(heads, 26, "y/b");
  detail::put_at(heads, 36, "z/c");
  detail::put_at(heads, 45, "Occ");
  detail::put_at(heads, 54, "Density");
  tx::write_record(u, heads);
  tx::write_record(u, " ");
  const int n = std::min(job.Peaks_Found, static_cast<int>(job.Peaks.size()));
  for (int i = 0; i < n; ++i) {
    const auto& p = job.Peaks[static_cast<std::size_t>(i)];
    std::string label = "Pk_" + std::to_string(i + 1);
    std::string line = tx::fmt_a(label.size() < 11 ? std::string(11 - label.size(), ' ') + label : label.substr(0, 11));
    for (float v : p) line += tx::fmt_f(v, 10, 4);
    tx::write_record(u, line);
  }
}

void Search_And_Write_Peaks() {
  Density_Map_Job_Type& job = Density_Map_Job();
  job.Job_Error = false;
  job.Peaks.clear();
  job.Peaks_Found = 0;
  // A negative count is refused as a zero one: nothing to search.
  if (job.Peak_Count <= 0) return detail::job_error("Number of peaks to found is zero");
  const int wanted = std::min(job.Peak_Count, 100000);
  tavelox::Matrix<float> found(5, static_cast<std::size_t>(wanted));
  int count = wanted;
  const tavelox::maps::Map_View view{job.Density, job.Map_Grid[0], job.Map_Grid[1], job.Map_Grid[2]};
  tavelox::maps::Search_Map_Peaks(view, job.Space_Group, job.Cell, count, found, true);
  if (tavelox::maps::Maps_Error) return detail::job_error(tavelox::maps::Maps_Error_Text.trimmed());
  count = std::clamp(count, 0, wanted);
  job.Peak_Count = count;
  job.Peaks_Found = count;
  for (int i = 0; i < count; ++i) {
    const auto c = static_cast<std::size_t>(i);
    const Vec3<float> x{found(0, c), found(1, c), found(2, c)};
    job.Peaks.push_back({x[0], x[1], x[2], tavelox::symmetry::Get_Site_Occupancy_Factor(x, job.Space_Group), found(3, c)});
  }
  const std::string name = detail::trim(job.Peaks_File);
  if (name.empty() || tavelox::textio::open_unit(kPeaksUnit, name, tavelox::textio::OpenMode::Write) != 0)
    return detail::job_error("Opening the Peaks Information File: " + name);
  Write_Peak_Table(kPeaksUnit);
  if (tavelox::textio::close_unit(kPeaksUnit) != 0) detail::job_error("Writing the Peaks Information File: " + name);
}

}  // namespace densmap
