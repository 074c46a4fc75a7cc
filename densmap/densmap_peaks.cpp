// The highest peaks of the map, each with the occupancy factor of its site,
// and their table (the ".pks" file and the listing's peak section).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "densmap/densmap.h"
#include "foundations/core_matrix.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "patterns/maps/maps.h"

namespace densmap {

namespace detail {

// A Patterson map (types 4 and 5) has the symmetry of the Patterson group:
// the rotations of the crystal's group without their translations, the
// inversion and the lattice centring; every other map keeps the group read.
// In P 1 21/c 1 the Cu-Cu vectors (2x, 1/2, 1/2+2z) and (-2x, 1/2, 1/2-2z) are
// one peak of P 1 2/m 1, not two.
tavelox::symmetry::SpaceGroup_Type Peak_Search_Group(const Density_Map_Job_Type& job) {
  namespace sy = tavelox::symmetry;
  const sy::SpaceGroup_Type& spg = job.Space_Group;
  if (job.Fourier_Type != 4 && job.Fourier_Type != 5) return spg;
  const int n_ops = std::min(std::max(spg.Multiplicity, 0), static_cast<int>(spg.Ops.size()));
  if (n_ops == 0) return spg;
  const Vec3<float> origin{};
  std::vector<std::string> gens{"-x,-y,-z"};
  for (int i = 0; i < n_ops; ++i)
    gens.push_back(sy::Symmetry_Op_Text_I(spg.Ops[static_cast<std::size_t>(i)].Rot, origin));
  const auto& identity = spg.Ops.front().Rot;
  const int n_centring = std::min(std::max(spg.Num_Centring, 0), static_cast<int>(spg.Centring_Vectors.size()));
  for (int i = 1; i < n_centring; ++i)
    gens.push_back(sy::Symmetry_Op_Text_I(identity, spg.Centring_Vectors[static_cast<std::size_t>(i)]));
  // The build names the group and leaves its lattice as the current one: the
  // job's group stays the program's.
  const sy::Lattice_Centring_Type lattice = sy::Current_Lattice_Centring;
  const bool hexagonal = sy::Hexagonal_Setting_Flag;
  sy::SpaceGroup_Type patterson;
  sy::Set_SpaceGroup(" ", patterson, gens, static_cast<int>(gens.size()), "GEN");
  const bool failed = sy::Symmetry_Error || patterson.Multiplicity <= 0;
  sy::Clear_Error_Symmetry();
  sy::Current_Lattice_Centring = lattice;
  sy::Hexagonal_Setting_Flag = hexagonal;
  return failed ? spg : patterson;
}

namespace {

// The map's grid cannot tell a peak from its symmetry images closer than half
// its largest step: such a peak sits on the special position they share, and
// the refined maximum (off it by a fraction of a step, as a grid of 2^n
// points never holds 1/3) is moved there. Each image of the group's
// operators and centring vectors is taken as the lattice translate nearest
// the peak; those within the distance are averaged with it, and the set is
// formed again from the average until it no longer grows. A general position
// keeps its coordinates.
Vec3<float> Special_Position_Of_Peak(const Vec3<float>& x, const tavelox::symmetry::SpaceGroup_Type& group,
                                     const tavelox::cell::Cell_Type& cell, const Vec3<int>& grid) {
  const int n_ops = std::clamp(group.Multiplicity, 0, static_cast<int>(group.Ops.size()));
  const int n_centring =
      std::clamp(group.Num_Centring, 1, std::max(1, static_cast<int>(group.Centring_Vectors.size())));
  double step = 0.0;
  for (std::size_t i = 0; i < 3; ++i) {
    if (grid[i] > 0) step = std::max(step, static_cast<double>(cell.Cell_Lengths[i]) / grid[i]);
  }
  const double tolerance = 0.5 * step;
  if (n_ops == 0 || !(tolerance > 0.0)) return x;
  const auto distance_sq = [&](const Vec3<double>& d) {
    double s = 0.0;
    for (std::size_t i = 0; i < 3; ++i) {
      for (std::size_t j = 0; j < 3; ++j) s += d[i] * static_cast<double>(cell.GD[i][j]) * d[j];
    }
    return s;
  };
  Vec3<double> centre{x[0], x[1], x[2]};
  int members = 1;
  for (int pass = 0; pass < 4; ++pass) {
    Vec3<double> sum{};
    int count = 0;
    for (int k = 0; k < n_ops; ++k) {
      const auto& op = group.Ops[static_cast<std::size_t>(k)];
      for (int c = 0; c < n_centring; ++c) {
        const Vec3<float> t = c == 0 ? Vec3<float>{} : group.Centring_Vectors[static_cast<std::size_t>(c)];
        Vec3<double> image{};
        Vec3<double> d{};
        for (std::size_t i = 0; i < 3; ++i) {
          double v = static_cast<double>(op.Trans[i]) + t[i];
          for (std::size_t j = 0; j < 3; ++j) v += op.Rot[i][j] * centre[j];
          image[i] = v - std::round(v - centre[i]);
          d[i] = image[i] - centre[i];
        }
        if (distance_sq(d) >= tolerance * tolerance) continue;
        for (std::size_t i = 0; i < 3; ++i) sum[i] += image[i];
        ++count;
      }
    }
    if (count <= 1) break;  // the identity alone: nothing to merge
    const bool closed = pass > 0 && count == members;
    members = count;
    for (std::size_t i = 0; i < 3; ++i) centre[i] = sum[i] / count;
    if (closed) break;
  }
  if (members <= 1) return x;
  Vec3<float> out{};
  for (std::size_t i = 0; i < 3; ++i) {
    // Kept in the cell the refined peak was listed in, with no "-0.0000".
    double v = centre[i];
    if (x[i] >= 0.0f && x[i] < 1.0f) {
      v -= std::floor(v);
      if (v > 1.0 - 5.0e-6) v = 0.0;
    }
    if (std::abs(v) < 5.0e-6) v = 0.0;
    out[i] = static_cast<float>(v);
  }
  return out;
}

}  // namespace

}  // namespace detail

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
  const tavelox::symmetry::SpaceGroup_Type group = detail::Peak_Search_Group(job);
  tavelox::maps::Search_Map_Peaks(view, group, job.Cell, count, found, true);
  if (tavelox::maps::Maps_Error) return detail::job_error(tavelox::maps::Maps_Error_Text.trimmed());
  count = std::clamp(count, 0, wanted);
  job.Peak_Count = count;
  job.Peaks_Found = count;
  for (int i = 0; i < count; ++i) {
    const auto c = static_cast<std::size_t>(i);
    const Vec3<float> x =
        detail::Special_Position_Of_Peak({found(0, c), found(1, c), found(2, c)}, group, job.Cell, job.Map_Grid);
    job.Peaks.push_back({x[0], x[1], x[2], tavelox::symmetry::Get_Site_Occupancy_Factor(x, group), found(3, c)});
  }
  const std::string name = detail::trim(job.Peaks_File);
  if (name.empty() || tavelox::textio::open_unit(kPeaksUnit, name, tavelox::textio::OpenMode::Write) != 0)
    return detail::job_error("Opening the Peaks Information File: " + name);
  Write_Peak_Table(kPeaksUnit);
  if (tavelox::textio::close_unit(kPeaksUnit) != 0) detail::job_error("Writing the Peaks Information File: " + name);
}

}  // namespace densmap
