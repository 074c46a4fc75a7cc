// The peak list of whole maps: a peak on a special position the grid cannot
// resolve is listed on it, with the occupancy of that site, and peaks of
// groups whose special positions fall on the grid keep their refined places.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "test_densmap_support.h"

namespace test_densmap_peaks {

using densmap::Density_Map_Job;
using test_densmap_support::data_path;
using test_densmap_support::read_job;

// Distance in Angstrom between fractional points of a hexagonal cell (a = b,
// gamma = 120), the nearest lattice translate of the difference taken.
double hexagonal_distance(double a, double c, const std::array<double, 3>& p, const std::array<double, 3>& q) {
  std::array<double, 3> d{};
  for (std::size_t i = 0; i < 3; ++i) d[i] = (p[i] - q[i]) - std::round(p[i] - q[i]);
  return std::sqrt(a * a * (d[0] * d[0] + d[1] * d[1] - d[0] * d[1]) + c * c * d[2] * d[2]);
}

// Bi2Te3 in R -3 m (hexagonal axes), a = 4.386, c = 30.497: cctbx Fc to
// d = 1 A (rhomb_r3m_fcal.fou) on the default 32 x 32 x 128 grid, whose
// points never hold 1/3 or 2/3. The occupancies are multiplicity / 36 from
// cctbx sgtbx.site_symmetry: Te1 3a (0,0,0) 3/36, Bi1 and Te2 6c (0,0,z)
// 6/36.
TEST(PeakSites, ThreeFoldAxisPeaksOfRMinus3mLieOnTheAxis) {
  const double a = 4.386, c = 30.497;
  const auto dir = test_densmap_support::scratch("peaks_r3m");
  read_job("cell 4.386 4.386 30.497 90 90 120\nspgr R -3 m\nfour fobs\nscan 3\nfile fou " +
           data_path("rhomb_r3m_fcal.fou") + "\n");
  auto& job = Density_Map_Job();
  ASSERT_FALSE(job.Job_Error);
  job.Peaks_File = (dir / "a.pks").string();
  densmap::Calc_Fourier_Map();
  densmap::Search_And_Write_Peaks();
  ASSERT_FALSE(job.Job_Error);
  ASSERT_EQ(job.Peaks_Found, 3);
  struct Site {
    const char* name;
    double z;  // the atom at (0, 0, z)
    float occupancy;
  };
  // In density order.
  const std::array<Site, 3> sites = {
      {{"Bi1 6c", 0.4001, 6.0f / 36.0f}, {"Te1 3a", 0.0, 3.0f / 36.0f}, {"Te2 6c", 0.7877, 6.0f / 36.0f}}};
  const std::array<std::array<double, 3>, 3> centring = {
      {{0, 0, 0}, {2.0 / 3, 1.0 / 3, 1.0 / 3}, {1.0 / 3, 2.0 / 3, 2.0 / 3}}};
  for (std::size_t k = 0; k < sites.size(); ++k) {
    SCOPED_TRACE(sites[k].name);
    const auto& pk = job.Peaks[k];
    const std::array<double, 3> p{pk[0], pk[1], pk[2]};
    // The images (0,0,+-z) + t of the atom; the peak's offset from the
    // nearest one, and from the nearest 3-fold axis alone.
    double to_atom = 1e9, to_axis = 1e9;
    for (const auto& t : centring) {
      for (double s : {1.0, -1.0}) {
        const std::array<double, 3> image{t[0], t[1], t[2] + s * sites[k].z};
        to_atom = std::min(to_atom, hexagonal_distance(a, c, p, image));
        to_axis = std::min(to_axis, hexagonal_distance(a, c, {p[0], p[1], 0.0}, {image[0], image[1], 0.0}));
      }
    }
    EXPECT_LT(to_atom, 0.01) << p[0] << " " << p[1] << " " << p[2];
    EXPECT_LT(to_axis, 1e-3) << p[0] << " " << p[1] << " " << p[2];
    EXPECT_NEAR(pk[3], sites[k].occupancy, 1e-5f);
  }
  // The file carries the same positions.
  const std::string text = test_densmap_support::read_text_file(dir / "a.pks");
  EXPECT_NE(text.find("\n       Pk_1    0.3333    0.6667"), std::string::npos) << text;
}

// CaTiO3 in P n m a, cctbx Fc to d = 1 A (centric_pnma_fcal.fou) on the
// default 32 x 32 x 32 grid, which holds the mirror y = 1/4 and the centres:
// Ti1 4b on a centre, Ca1 and O1 4c on the mirror (occupancy 1/2 from cctbx
// sgtbx.site_symmetry), O2 8d and the ripples general; F(000) 263.825 is the
// cctbx sum of the atoms' f(0). The positions are the ones the peak search
// listed before peaks were moved onto special positions: every one stays.
TEST(PeakSites, PeaksOfPnmaKeepTheirRefinedPositions) {
  const auto dir = test_densmap_support::scratch("peaks_pnma");
  read_job("cell 5.44 7.64 5.38 90 90 90\nspgr P n m a\nfour fobs\nf000 263.825 1.5\nscan 8\nfile fou " +
           data_path("centric_pnma_fcal.fou") + "\n");
  auto& job = Density_Map_Job();
  ASSERT_FALSE(job.Job_Error);
  job.Peaks_File = (dir / "a.pks").string();
  densmap::Calc_Fourier_Map();
  densmap::Search_And_Write_Peaks();
  ASSERT_FALSE(job.Job_Error);
  ASSERT_EQ(job.Peaks_Found, 8);
  struct Listed {
    const char* name;
    std::array<float, 4> xyz_occ;
  };
  const std::array<Listed, 8> listed = {{{"Ti1 4b", {0.5000f, 0.0000f, 0.0000f, 0.5f}},
                                         {"Ca1 4c", {0.0069f, 0.2500f, 0.9950f, 0.5f}},
                                         {"O1 4c", {0.0710f, 0.2500f, 0.4878f, 0.5f}},
                                         {"O2 8d", {0.3008f, 0.0365f, 0.7213f, 1.0f}},
                                         {"ripple 5", {0.4967f, 0.1240f, 0.0000f, 1.0f}},
                                         {"ripple 6", {0.3783f, 0.0029f, 0.1260f, 1.0f}},
                                         {"ripple 7", {0.1241f, 0.0012f, 0.3760f, 1.0f}},
                                         {"ripple 8", {0.0199f, 0.1266f, 0.0054f, 1.0f}}}};
  for (std::size_t k = 0; k < listed.size(); ++k) {
    SCOPED_TRACE(listed[k].name);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(job.Peaks[k][i], listed[k].xyz_occ[i], 5.1e-5f) << i;
    EXPECT_FLOAT_EQ(job.Peaks[k][3], listed[k].xyz_occ[3]);
  }
}

}  // namespace test_densmap_peaks
