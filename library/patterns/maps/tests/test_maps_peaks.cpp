// Peak search: a cctbx Fourier map of known atoms in P 21/c (one peak per
// atom, as gemmi's blob search finds them), off-grid Gaussians for the
// refinement, and the symmetry, plateau, sign and capacity rules.
#include <cmath>

#include "test_maps_support.h"

namespace test_maps_peaks {

using namespace tavelox::maps;
using namespace tavelox::maps::testing;
using tavelox::Matrix;
using tavelox::Vec3;

// Gaussians of height h and width s (grid steps) at fractional positions, periodic.
struct Blob {
  Vec3<float> at;
  float height;
  float width = 1.5f;
};

Test_Map gaussians(int n, const std::vector<Blob>& blobs) {
  Test_Map m(n, n, n, 0.0f);
  for (int k = 1; k <= n; ++k)
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i) {
        double v = 0;
        for (const Blob& b : blobs) {
          double r2 = 0;
          const std::array<int, 3> idx{i, j, k};
          for (std::size_t a = 0; a < 3; ++a) {
            double d = static_cast<double>(idx[a] - 1) / n - b.at[a];
            d -= std::round(d);
            r2 += d * d * n * n;
          }
          v += b.height * std::exp(-r2 / (2.0 * b.width * b.width));
        }
        m.at(i, j, k) = static_cast<float>(v);
      }
  return m;
}

Vec3<float> column(const Matrix<float>& p, int n) {
  const auto c = static_cast<std::size_t>(n);
  return {p(0, c), p(1, c), p(2, c)};
}

TEST(MapsPeaks, FourierMapGivesOnePeakPerAtom) {
  const Test_Map m = read_map("peaks_p21c.txt", true);
  ASSERT_EQ(m.extra.size(), 6u);
  const auto cel = unit_cell(static_cast<float>(m.extra[0]), static_cast<float>(m.extra[1]),
                             static_cast<float>(m.extra[2]), static_cast<float>(m.extra[3]),
                             static_cast<float>(m.extra[4]), static_cast<float>(m.extra[5]));
  const auto spg = space_group("P 21/c");
  ASSERT_EQ(spg.Multiplicity, 4);
  const tavelox::test_support::Fixture_Table atoms(data_path("peaks_p21c_atoms.tsv"));
  const tavelox::test_support::Fixture_Table blobs(data_path("peaks_p21c_blobs.tsv"));
  int npeaks = static_cast<int>(atoms.size());
  Matrix<float> peaks(5, static_cast<std::size_t>(npeaks));
  Search_Map_Peaks(m.view(), spg, cel, npeaks, peaks, true);
  ASSERT_EQ(npeaks, static_cast<int>(atoms.size()));
  for (int p = 0; p < npeaks; ++p) {
    for (std::size_t a = 0; a < 3; ++a) {
      EXPECT_GE(peaks(a, static_cast<std::size_t>(p)), spg.Asym_Unit[a][0] - 1e-5f) << p;
      EXPECT_LE(peaks(a, static_cast<std::size_t>(p)), spg.Asym_Unit[a][1] + 1e-5f) << p;
    }
    EXPECT_EQ(peaks(4, static_cast<std::size_t>(p)), 0.0f);
    if (p > 0) {
      EXPECT_LE(peaks(3, static_cast<std::size_t>(p)), peaks(3, static_cast<std::size_t>(p - 1)) * 1.01f);
    }
  }
  // every atom, the one on the cell face included, has exactly one peak within 0.1 A
  for (std::size_t r = 0; r < atoms.size(); ++r) {
    SCOPED_TRACE(atoms.at(r, "label"));
    const Vec3<float> x{num(atoms.at(r, "x")), num(atoms.at(r, "y")), num(atoms.at(r, "z"))};
    int near = 0;
    for (int p = 0; p < npeaks; ++p) near += symmetry_distance(column(peaks, p), x, spg, cel) <= 0.1f ? 1 : 0;
    EXPECT_EQ(near, 1);
  }
  // every blob of gemmi's flood fill (it lists the face atom twice) is one of them
  for (std::size_t r = 0; r < blobs.size(); ++r) {
    const Vec3<float> x{num(blobs.at(r, "x")), num(blobs.at(r, "y")), num(blobs.at(r, "z"))};
    float best = 1e30f;
    for (int p = 0; p < npeaks; ++p) best = std::min(best, symmetry_distance(column(peaks, p), x, spg, cel));
    EXPECT_LE(best, 0.1f) << "blob " << r;
  }
}

TEST(MapsPeaks, OffGridGaussianRefinesWithinAHundredthOfAStep) {
  const auto spg = space_group("P 1");
  const auto cel = unit_cell(10, 11, 12);
  const std::vector<Vec3<float>> sites = {{0.4137f, 0.6021f, 0.2555f}, {0.5f, 0.5f, 0.5f}, {0.2071f, 0.8333f, 0.6402f}};
  for (const auto& site : sites) {
    SCOPED_TRACE(::testing::PrintToString(site));
    const Test_Map m = gaussians(24, {{site, 50.0f}});
    int npeaks = 1;
    Matrix<float> peaks(4, 1);
    Search_Map_Peaks(m.view(), spg, cel, npeaks, peaks);
    ASSERT_EQ(npeaks, 1);
    for (std::size_t a = 0; a < 3; ++a) EXPECT_NEAR(peaks(a, 0), site[a], 0.05f / 24.0f);
    // the density of the grid point it was found at
    const std::array<int, 3> g{static_cast<int>(std::lround(site[0] * 24)) + 1,
                               static_cast<int>(std::lround(site[1] * 24)) + 1,
                               static_cast<int>(std::lround(site[2] * 24)) + 1};
    EXPECT_EQ(peaks(3, 0), m.view()(g[0], g[1], g[2]));
  }
}

TEST(MapsPeaks, SymmetryAndFacesGiveOnePeak) {
  const auto cel = unit_cell(8, 9, 10);
  struct Case {
    const char* name;
    const char* group;
    std::vector<Blob> blobs;
    int expected;
  };
  const std::vector<Case> cases = {
      {"centrosymmetric pair", "P -1", {{{0.2f, 0.3f, 0.35f}, 40.0f}, {{0.8f, 0.7f, 0.65f}, 40.0f}}, 1},
      {"atom on a cell face", "P 1", {{{0.0f, 0.3f, 0.4f}, 40.0f}}, 1},
      {"atom on a cell edge", "P 1", {{{0.0f, 0.0f, 0.4f}, 40.0f}}, 1},
      {"two separate atoms", "P 1", {{{0.2f, 0.3f, 0.4f}, 40.0f}, {{0.6f, 0.3f, 0.4f}, 30.0f}}, 2},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.name);
    const auto spg = space_group(cs.group);
    const Test_Map m = gaussians(20, cs.blobs);
    int npeaks = 5;
    Matrix<float> peaks(4, 5, -1.0f);
    Search_Map_Peaks(m.view(), spg, cel, npeaks, peaks);
    EXPECT_EQ(npeaks, cs.expected);
    for (int p = npeaks; p < 5; ++p)  // the columns not found stay 0
      for (std::size_t r = 0; r < 4; ++r) EXPECT_EQ(peaks(r, static_cast<std::size_t>(p)), 0.0f);
    for (int p = 0; p < npeaks; ++p)
      for (std::size_t a = 0; a < 3; ++a) {
        EXPECT_GE(peaks(a, static_cast<std::size_t>(p)), 0.0f);
        EXPECT_LT(peaks(a, static_cast<std::size_t>(p)), 1.0f);
      }
  }
}

TEST(MapsPeaks, AddUniquePeakComparesNearestLatticeImage) {
  const auto spg = space_group("P 1");
  const auto cel = unit_cell(10, 10, 10);
  Matrix<float> peaks(4, 4);
  int n = 0;
  Add_Unique_Peak({0.0f, 0.5f, 0.5f, 9.0f}, spg, cel, n, peaks);
  ASSERT_EQ(n, 1);
  Add_Unique_Peak({0.9999f, 0.5f, 0.5f, 8.0f}, spg, cel, n, peaks);  // the same site across the face
  EXPECT_EQ(n, 1);
  Add_Unique_Peak({0.015f, 0.5f, 0.5f, 8.0f}, spg, cel, n, peaks);  // 0.15 A away
  EXPECT_EQ(n, 1);
  Add_Unique_Peak({0.03f, 0.5f, 0.5f, 7.0f}, spg, cel, n, peaks);  // 0.3 A away
  EXPECT_EQ(n, 2);
  EXPECT_EQ(peaks(3, 1), 7.0f);
  Add_Unique_Peak({0.5f, 0.5f, 0.5f, 6.0f}, spg, cel, n, peaks);
  Add_Unique_Peak({0.7f, 0.5f, 0.5f, 5.0f}, spg, cel, n, peaks);
  ASSERT_EQ(n, 4);
  Add_Unique_Peak({0.2f, 0.2f, 0.2f, 4.0f}, spg, cel, n, peaks);  // the array is full
  EXPECT_EQ(n, 4);
  // into the asymmetric unit of P 21/c, and its equivalents dropped
  const auto p21c = space_group("P 21/c");
  Matrix<float> q(4, 3);
  int m = 0;
  Add_Unique_Peak({0.7f, 0.9f, 0.2f, 1.0f}, p21c, cel, m, q);
  ASSERT_EQ(m, 1);
  for (std::size_t a = 0; a < 3; ++a) {
    EXPECT_GE(q(a, 0), p21c.Asym_Unit[a][0]);
    EXPECT_LE(q(a, 0), p21c.Asym_Unit[a][1] + 1e-5f);
  }
  Add_Unique_Peak({0.3f, 0.1f, 0.8f, 1.0f}, p21c, cel, m, q);  // the inverse
  Add_Unique_Peak({0.3f, 0.4f, 0.3f, 1.0f}, p21c, cel, m, q);  // the screw axis
  EXPECT_EQ(m, 1);
}

TEST(MapsPeaks, EveryPeakLandsInTheAsymmetricUnit) {
  // units with negative lower bounds hold points that reduce to just below 1
  const auto cel = unit_cell(7, 8, 9);
  for (const char* group : {"P m n m", "C c c b", "P 21/c", "F d -3 m", "P 63/m m c"}) {
    SCOPED_TRACE(group);
    const auto spg = space_group(group);
    ASSERT_GT(spg.Multiplicity, 0);
    for (int t = 0; t < 40; ++t) {
      const std::array<float, 4> pt{std::fmod(0.137f * static_cast<float>(t) + 0.05f, 1.0f),
                                    std::fmod(0.291f * static_cast<float>(t) + 0.11f, 1.0f),
                                    std::fmod(0.619f * static_cast<float>(t) + 0.23f, 1.0f), 1.0f};
      Matrix<float> q(4, 1);
      int n = 0;
      Add_Unique_Peak(pt, spg, cel, n, q);
      ASSERT_EQ(n, 1);
      for (std::size_t a = 0; a < 3; ++a) {
        const float v = q(a, 0);
        EXPECT_GE(v, 0.0f);
        EXPECT_LT(v, 1.0f);
        const float lo = spg.Asym_Unit[a][0] - 1e-5f, hi = spg.Asym_Unit[a][1] + 1e-5f;
        EXPECT_TRUE((v >= lo && v <= hi) || (v - 1.0f >= lo && v - 1.0f <= hi))
            << "point " << t << " axis " << a << ": " << v << " outside " << lo << ".." << hi;
      }
      // and it is an image of the point
      EXPECT_LE(symmetry_distance({q(0, 0), q(1, 0), q(2, 0)}, {pt[0], pt[1], pt[2]}, spg, cel), 1e-3f);
    }
  }
}

TEST(MapsPeaks, PlateauSignsAndEmptyMaps) {
  const auto spg = space_group("P 1");
  const auto cel = unit_cell(6, 6, 6);
  Matrix<float> peaks(4, 3);
  // two neighbours with the top value: the first in scan order only
  Test_Map plateau(8, 8, 8, 0.0f);
  plateau.at(4, 4, 4) = 10.0f;
  plateau.at(5, 4, 4) = 10.0f;
  int n = 3;
  Search_Map_Peaks(plateau.view(), spg, cel, n, peaks);
  EXPECT_EQ(n, 1);
  // a hole: none without the magnitude option, found with it, its density negative
  Test_Map hole(8, 8, 8, 0.0f);
  hole.at(3, 6, 2) = -5.0f;
  n = 3;
  Search_Map_Peaks(hole.view(), spg, cel, n, peaks);
  EXPECT_EQ(n, 0);
  n = 3;
  Search_Map_Peaks(hole.view(), spg, cel, n, peaks, true);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(peaks(3, 0), -5.0f);
  EXPECT_FLOAT_EQ(peaks(0, 0), 2.0f / 8.0f);
  EXPECT_FLOAT_EQ(peaks(1, 0), 5.0f / 8.0f);
  EXPECT_FLOAT_EQ(peaks(2, 0), 1.0f / 8.0f);
  // an all-zero map has no scale
  const Test_Map zero(8, 8, 8, 0.0f);
  n = 3;
  Search_Map_Peaks(zero.view(), spg, cel, n, peaks);
  EXPECT_EQ(n, 0);
  EXPECT_FALSE(Maps_Error);
  // more wanted than the array has columns
  const Test_Map many = gaussians(16, {{{0.1f, 0.1f, 0.1f}, 9}, {{0.4f, 0.1f, 0.1f}, 8}, {{0.7f, 0.1f, 0.1f}, 7},
                                       {{0.1f, 0.5f, 0.1f}, 6}, {{0.1f, 0.5f, 0.6f}, 5}});
  n = 10;
  Matrix<float> three(4, 3);
  Search_Map_Peaks(many.view(), spg, cel, n, three);
  EXPECT_EQ(n, 3);
  EXPECT_GT(three(3, 0), three(3, 1));  // heights in order
  EXPECT_GT(three(3, 1), three(3, 2));
  EXPECT_NEAR(three(0, 2), 0.7f, 0.01f);
}

TEST(MapsPeaks, BandsOfOnePercentComeInScanOrder) {
  // heights 1000 and 995 share the pass T = 990 and come in scan order (z,
  // then y, then x slowest-first); 900 comes in a later pass
  const auto spg = space_group("P 1");
  const auto cel = unit_cell(6, 6, 6);
  Test_Map m(12, 12, 12, 0.0f);
  m.at(3, 3, 9) = 1000.0f;  // scanned after the next one: larger z
  m.at(9, 9, 3) = 995.0f;
  m.at(6, 3, 2) = 900.0f;   // first in scan order, lower band
  int n = 3;
  Matrix<float> peaks(4, 3);
  Search_Map_Peaks(m.view(), spg, cel, n, peaks);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(peaks(3, 0), 995.0f);
  EXPECT_EQ(peaks(3, 1), 1000.0f);
  EXPECT_EQ(peaks(3, 2), 900.0f);
  // one peak wanted: the search stops at the first one kept
  n = 1;
  Search_Map_Peaks(m.view(), spg, cel, n, peaks);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(peaks(3, 0), 995.0f);
  EXPECT_EQ(peaks(3, 1), 0.0f);
}

TEST(MapsPeaks, RefinePeakPosition) {
  // flat: a singular fit gives the grid point itself
  std::vector<int> flat(5 * 5 * 5, 7);
  const Int_Map_View fv{flat, 5, 5, 5};
  const auto xf = Refine_Peak_Position(fv, 3, 2, 4);
  EXPECT_NEAR(xf[0], 2.0f / 5, 1e-6f);
  EXPECT_NEAR(xf[1], 1.0f / 5, 1e-6f);
  EXPECT_NEAR(xf[2], 3.0f / 5, 1e-6f);
  // symmetric about its point (with periodic neighbours of index 1): no offset
  std::vector<int> sym(6 * 6 * 6, 1);
  const Int_Map_View sv{sym, 6, 6, 6};
  auto set = [&](int i, int j, int k, int v) {
    sym[static_cast<std::size_t>((wrap_index(i, 6) - 1) + 6 * ((wrap_index(j, 6) - 1) + 6 * (wrap_index(k, 6) - 1)))] = v;
  };
  set(1, 1, 1, 1000);
  for (const int s : {-1, 1}) {
    set(1 + s, 1, 1, 300);
    set(1, 1 + s, 1, 300);
    set(1, 1, 1 + s, 300);
  }
  EXPECT_EQ(Refine_Peak_Position(sv, 1, 1, 1), (Vec3<float>{0.0f, 0.0f, 0.0f}));
  // a log-quadratic peak off the grid: exact offset (0.3, -0.2, 0.1) steps
  std::vector<int> q(9 * 9 * 9);
  for (int k = 1; k <= 9; ++k)
    for (int j = 1; j <= 9; ++j)
      for (int i = 1; i <= 9; ++i) {
        const double r2 = std::pow(i - 5.3, 2) + std::pow(j - 4.8, 2) + std::pow(k - 5.1, 2);
        q[static_cast<std::size_t>((i - 1) + 9 * ((j - 1) + 9 * (k - 1)))] =
            static_cast<int>(std::lround(1.0e6 * std::exp(-r2 / 4.0)));
      }
  const auto x = Refine_Peak_Position(Int_Map_View{q, 9, 9, 9}, 5, 5, 5);
  EXPECT_NEAR(x[0] * 9, 4.3f, 1e-3f);
  EXPECT_NEAR(x[1] * 9, 3.8f, 1e-3f);
  EXPECT_NEAR(x[2] * 9, 4.1f, 1e-3f);
  // a coordinate within 0.001 of 1 is stored as 0
  std::vector<int> edge(10 * 4 * 4, 1);
  const auto xe = Refine_Peak_Position(Int_Map_View{edge, 10, 4, 4}, 11, 1, 1);
  EXPECT_EQ(xe[0], 0.0f);
}

// A Gaussian with correlated axes, exp(-(x - c)^T A (x - c) / 2) in grid
// steps, has an exactly quadratic logarithm: the fit must return its centre,
// which takes the mixed terms (the offsets along y and x differ in sign from
// what the diagonal alone gives). Values 1000 times the Gaussian, rounded,
// nearest periodic image; the grid point is the map's maximum (numpy argmax).
TEST(MapsPeaks, RefinePeakPositionOfCorrelatedGaussians) {
  struct Case {
    const char* name;
    std::array<std::array<double, 3>, 3> a;
    std::array<double, 3> centre;  // grid steps from point 1
    std::array<int, 3> top;        // 1-based grid point of the maximum
  };
  const Case cases[] = {
      {"offsets 0.2, -0.6, 0.4",
       {{{0.8, 0.3, -0.2}, {0.3, 0.6, 0.25}, {-0.2, 0.25, 0.9}}},
       {6.2, 9.4, 12.4},
       {7, 11, 13}},
      {"next to the face z = 0",
       {{{0.5, -0.3, 0.0}, {-0.3, 1.2, -0.4}, {0.0, -0.4, 0.7}}},
       {14.7, 3.35, 0.45},
       {15, 4, 1}},
  };
  constexpr int n = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> q(n * n * n);
    for (int k = 0; k < n; ++k)
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
          std::array<double, 3> d{i - c.centre[0], j - c.centre[1], k - c.centre[2]};
          for (double& v : d) v -= n * std::round(v / n);
          double e = 0;
          for (std::size_t r = 0; r < 3; ++r)
            for (std::size_t s = 0; s < 3; ++s) e += d[r] * c.a[r][s] * d[s];
          q[static_cast<std::size_t>(i + n * (j + n * k))] = static_cast<int>(std::lround(1000.0 * std::exp(-0.5 * e)));
        }
    const auto x = Refine_Peak_Position(Int_Map_View{q, n, n, n}, c.top[0], c.top[1], c.top[2]);
    // 0.005 of a step: the rounding of the integer map
    for (std::size_t a = 0; a < 3; ++a) EXPECT_NEAR(x[a], c.centre[a] / n, 0.005 / n) << "axis " << a;
  }
}

}  // namespace test_maps_peaks
