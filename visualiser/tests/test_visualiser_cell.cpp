// Cell determination from spots: synthetic spots of a C-centred monoclinic
// lattice (rotated, with 0.2 % noise) give the cell whose Niggli form and
// Bravais type are those of cctbx; every spot gets integral indices; planes
// of electron diffraction get consistent basis indices and zone axes; and the
// classification of three measured vectors (cells from gemmi).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numeric>

#include "crystal/cell.h"
#include "crystal/geometry.h"
#include "test_visualiser_support.h"

namespace {

using namespace tavelox::visualiser;
using tavelox::Mat3;
using tavelox::Vec3;
using V = std::array<double, 3>;

constexpr double kPi = 3.14159265358979323846;

// A small deterministic generator (the same on every standard library).
struct Lcg {
  std::uint64_t s;
  double uniform() {  // in [-1, 1)
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(s >> 11) / 4503599627370496.0 - 1.0;
  }
};

struct Reciprocal_Basis {
  V a, b, c;  // a*, b*, c* as Cartesian vectors
  V node(double h, double k, double l) const {
    return {h * a[0] + k * b[0] + l * c[0], h * a[1] + k * b[1] + l * c[1], h * a[2] + k * b[2] + l * c[2]};
  }
};

double dot(const V& x, const V& y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; }

// a*, b*, c* of the cell turned by a fixed general rotation.
Reciprocal_Basis rotated_basis(const std::array<double, 6>& p) {
  tavelox::cell::Cell_Type cell;
  tavelox::cell::Set_Unit_Cell({float(p[0]), float(p[1]), float(p[2])}, {float(p[3]), float(p[4]), float(p[5])}, cell);
  // Columns of the inverse transpose of the orthogonalisation matrix are the reciprocal vectors.
  const auto& m = cell.Orth_Cr_cel;  // fractional = m * Cartesian; its rows are a*, b*, c*
  V r[3];
  for (int i = 0; i < 3; ++i) r[i] = {m[static_cast<std::size_t>(i)][0], m[static_cast<std::size_t>(i)][1], m[static_cast<std::size_t>(i)][2]};
  const double ax = 0.4, ay = -0.7, az = 1.1;
  auto rot = [&](const V& v) {
    V x{v[0], std::cos(ax) * v[1] - std::sin(ax) * v[2], std::sin(ax) * v[1] + std::cos(ax) * v[2]};
    V y{std::cos(ay) * x[0] + std::sin(ay) * x[2], x[1], -std::sin(ay) * x[0] + std::cos(ay) * x[2]};
    return V{std::cos(az) * y[0] - std::sin(az) * y[1], std::sin(az) * y[0] + std::cos(az) * y[1], y[2]};
  };
  return {rot(r[0]), rot(r[1]), rot(r[2])};
}

// Nodes h + k even of the C-centred cell within 1/d_min, each coordinate
// with a relative noise of up to +-0.2 %.
void fill_c_spots(const Reciprocal_Basis& rb, double d_min, double noise, std::vector<V>& out) {
  Lcg g{12345};
  out.clear();
  for (int h = -20; h <= 20; ++h)
    for (int k = -20; k <= 20; ++k)
      for (int l = -20; l <= 20; ++l) {
        if ((h + k) % 2 != 0 || (h == 0 && k == 0 && l == 0)) continue;
        V v = rb.node(h, k, l);
        if (dot(v, v) > 1.0 / (d_min * d_min)) continue;
        for (double& x : v) x *= 1.0 + noise * g.uniform();
        out.push_back(v);
      }
}

// Every node of a primitive cell within 1/d_min, exact.
std::vector<V> p_spots(const Reciprocal_Basis& rb, const std::array<double, 6>& cell_p, double d_min) {
  std::vector<V> out;
  // |h| <= a / d_min for a node within 1/d_min.
  const int hm = static_cast<int>(cell_p[0] / d_min) + 1, km = static_cast<int>(cell_p[1] / d_min) + 1,
            lm = static_cast<int>(cell_p[2] / d_min) + 1;
  for (int h = -hm; h <= hm; ++h)
    for (int k = -km; k <= km; ++k)
      for (int l = -lm; l <= lm; ++l) {
        const V v = rb.node(h, k, l);
        if ((h != 0 || k != 0 || l != 0) && dot(v, v) <= 1.0 / (d_min * d_min)) out.push_back(v);
      }
  return out;
}

void install_spots(const std::vector<V>& pos) {
  auto& s = Spots();
  const auto n = pos.size();
  s.Num_Spots = static_cast<int>(n);
  s.Spot_Coords.assign(n, {});
  s.Spot_Active.assign(n, true);
  s.Spot_Hkl.assign(n, {});
  for (std::size_t i = 0; i < n; ++i)
    s.Spot_Coords[i] = {float(pos[i][0]), float(pos[i][1]), float(pos[i][2]), 100.0f, 0.0f};
}

std::array<double, 6> reference_values(const std::string& key) {
  const auto ref = visualiser_test::reference();
  const auto it = ref.find(key);
  std::array<double, 6> v{};
  if (it == ref.end()) return v;
  for (std::size_t i = 0; i < 6 && i < it->second.size(); ++i) v[i] = std::stod(it->second[i]);
  return v;
}

double metric_norm2(const tavelox::cell::Cell_Type& c, const Vec3<int>& h) {
  double s = 0;
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) s += h[i] * static_cast<double>(c.GR[i][j]) * h[j];
  return s;
}

struct Noise_Case {
  std::string name;
  double noise;
  double length_tol;
  double angle_tol;
  friend void PrintTo(const Noise_Case& c, std::ostream* os) { *os << c.name; }
};

class VisualiserCellFromSpots : public ::testing::TestWithParam<Noise_Case> {};

TEST_P(VisualiserCellFromSpots, FindsCctbxNiggliCellAndBravaisType) {
  const auto& c = GetParam();
  const auto cell_p = reference_values("mono_c_cell");
  const auto niggli = reference_values("mono_c_niggli");
  const auto ref = visualiser_test::reference();
  ASSERT_EQ(ref.find("mono_c_bravais")->second[0], "mC");
  std::vector<V> pos;
  fill_c_spots(rotated_basis(cell_p), 1.6, c.noise, pos);
  install_spots(pos);
  auto& job = Visualiser_Job();
  job.D_Min = 1.6f;
  bool found = false;
  Determine_Cell_From_Spots(found);
  ASSERT_TRUE(found) << Visualiser_Messages().Listing;
  const auto& cells = Determined_Cells();
  ASSERT_FALSE(cells.empty());
  EXPECT_LE(cells.size(), 63u);
  for (std::size_t i = 1; i < cells.size(); ++i) EXPECT_LE(cells[i - 1].R_Factor, cells[i].R_Factor);
  const auto& best = cells.front();
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(best.Niggli[static_cast<std::size_t>(i)], niggli[static_cast<std::size_t>(i)], c.length_tol) << i;
  for (int i = 3; i < 6; ++i) EXPECT_NEAR(best.Niggli[static_cast<std::size_t>(i)], niggli[static_cast<std::size_t>(i)], c.angle_tol) << i;
  // The conventional cell is the generating one, a and c in either order
  // (both settings of the unique axis b).
  const auto& cv = best.Conventional;
  EXPECT_NEAR(std::min(cv[0], cv[2]), std::min(cell_p[0], cell_p[2]), 2 * c.length_tol);
  EXPECT_NEAR(std::max(cv[0], cv[2]), std::max(cell_p[0], cell_p[2]), 2 * c.length_tol);
  EXPECT_NEAR(cv[1], cell_p[1], 2 * c.length_tol);
  EXPECT_NEAR(cv[4], cell_p[4], 2 * c.angle_tol);
  EXPECT_NEAR(cv[3], 90.0, 2 * c.angle_tol);
  EXPECT_NEAR(cv[5], 90.0, 2 * c.angle_tol);
  // Bravais type mC: a centred monoclinic cell (C or I setting).
  EXPECT_EQ(best.Cell_Type_Text.rfind("Monoclinic", 0), 0u) << best.Cell_Type_Text;
  EXPECT_NE(best.Cell_Type_Text.find("centred"), std::string::npos) << best.Cell_Type_Text;
  // The installed cell indexes every spot: indices near integers, and the
  // length of each indexed node in its metric is the spot's length.
  const auto& s = Spots();
  for (int n = 0; n < s.Num_Spots; ++n) {
    const auto& x = s.Spot_Coords[static_cast<std::size_t>(n)];
    const auto& h = s.Spot_Hkl[static_cast<std::size_t>(n)];
    for (int i = 0; i < 3; ++i) {
      double f = 0;
      for (int j = 0; j < 3; ++j) f += best.H_Matrix[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] * x[static_cast<std::size_t>(j)];
      ASSERT_NEAR(f, h[static_cast<std::size_t>(i)], 0.1) << "spot " << n;
    }
    const double l2 = double(x[0]) * x[0] + double(x[1]) * x[1] + double(x[2]) * x[2];
    ASSERT_NEAR(metric_norm2(job.Cell[0], h), l2, 0.01 * l2 + 1e-6) << "spot " << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Noise, VisualiserCellFromSpots,
                         ::testing::Values(Noise_Case{"Exact", 0.0, 0.002, 0.01},
                                           Noise_Case{"TwoPerMille", 0.002, 0.01, 0.05}),
                         [](const ::testing::TestParamInfo<Noise_Case>& i) { return i.param.name; });

TEST(VisualiserCellFromSpotsEdges, TooFewSpotsFindNothing) {
  auto& job = Visualiser_Job();
  const auto before = job.Cell[0];
  install_spots({{0.1, 0, 0}, {0.2, 0, 0}, {0, 0.15, 0}});
  bool found = true;
  Determine_Cell_From_Spots(found);
  EXPECT_FALSE(found);
  EXPECT_EQ(job.Cell[0], before);
}

// A 50 x 10 x 9 A cell to d = 2 A: some 2350 spots, each with a neighbour
// one a* (0.02 1/A) away, so that the copies of a* and its multiples alone
// outnumber the vectors the determination keeps; its cell is still found.
TEST(VisualiserCellFromSpotsEdges, LongAxisWithManySpotsFindsItsCell) {
  const std::array<double, 6> cell_p{50, 10, 9, 90, 90, 90};
  const std::vector<V> pos = p_spots(rotated_basis(cell_p), cell_p, 2.0);
  ASSERT_GT(pos.size(), 2000u);
  install_spots(pos);
  Visualiser_Job().D_Min = 2.0f;
  bool found = false;
  Determine_Cell_From_Spots(found);
  ASSERT_TRUE(found) << Visualiser_Messages().Listing;
  const auto& cv = Determined_Cells().front().Conventional;
  std::array<float, 3> lengths{cv[0], cv[1], cv[2]};
  std::sort(lengths.begin(), lengths.end());
  EXPECT_NEAR(lengths[0], 9.0, 0.01);
  EXPECT_NEAR(lengths[1], 10.0, 0.01);
  EXPECT_NEAR(lengths[2], 50.0, 0.05);
  for (int i = 3; i < 6; ++i) EXPECT_NEAR(cv[static_cast<std::size_t>(i)], 90.0, 0.05) << i;
}

// A 5 x 6 x 25 A cell to d = 1.3 A (some 1400 spots) with a noise of up to
// 0.0006 1/A on each coordinate: the copies of the short axes no longer
// coincide, some 465000 vectors are all distinct, and each direction's mean
// still comes from all its members, so that the long axis is found.
TEST(VisualiserCellFromSpotsEdges, NoisyLongAxisFindsItsCell) {
  const std::array<double, 6> cell_p{5, 6, 25, 90, 90, 90};
  std::vector<V> pos = p_spots(rotated_basis(cell_p), cell_p, 1.3);
  ASSERT_GT(pos.size(), 1300u);
  Lcg g{2468};
  for (V& v : pos)
    for (double& x : v) x += 0.0006 * g.uniform();
  install_spots(pos);
  Visualiser_Job().D_Min = 1.3f;
  bool found = false;
  Determine_Cell_From_Spots(found);
  ASSERT_TRUE(found) << Visualiser_Messages().Listing.substr(0, 400);
  const auto& cv = Determined_Cells().front().Conventional;
  std::array<float, 3> lengths{cv[0], cv[1], cv[2]};
  std::sort(lengths.begin(), lengths.end());
  EXPECT_NEAR(lengths[0], 5.0, 0.01);
  EXPECT_NEAR(lengths[1], 6.0, 0.01);
  EXPECT_NEAR(lengths[2], 25.0, 0.05);
  for (int i = 3; i < 6; ++i) EXPECT_NEAR(cv[static_cast<std::size_t>(i)], 90.0, 0.1) << i;
}

// A lattice vector exactly as long as L = 1/D_MIN (a* of a 4 x 5 x 6 A
// cell, D_MIN 4): every copy of it counts, although the spots, turned and
// kept in single precision, put some of them a little above L. The count
// is that of the index differences: |v|^2 <= 1/16 reads 225 h^2 + 144 k^2
// + 100 l^2 <= 225 in integers (times 3600), and no vector is below 0.008.
TEST(VisualiserCellFromSpotsEdges, ListingCountsEveryCopyOfAVectorAsLongAsTheLimit) {
  const std::array<double, 6> cell_p{4, 5, 6, 90, 90, 90};
  const Reciprocal_Basis rb = rotated_basis(cell_p);
  std::vector<V> pos;
  std::vector<std::array<int, 3>> hkl;
  for (int h = -2; h <= 2; ++h)
    for (int k = -2; k <= 2; ++k)
      for (int l = -3; l <= 3; ++l)
        if (h != 0 || k != 0 || l != 0) {
          pos.push_back(rb.node(h, k, l));
          hkl.push_back({h, k, l});
        }
  auto within = [](int h, int k, int l) { return 225 * h * h + 144 * k * k + 100 * l * l <= 225; };
  long long m = 0;
  for (std::size_t i = 0; i < hkl.size(); ++i) {
    m += within(hkl[i][0], hkl[i][1], hkl[i][2]);
    for (std::size_t j = i + 1; j < hkl.size(); ++j)
      m += within(hkl[i][0] - hkl[j][0], hkl[i][1] - hkl[j][1], hkl[i][2] - hkl[j][2]);
  }
  install_spots(pos);
  Visualiser_Job().D_Min = 4.0f;
  bool found = false;
  Determine_Cell_From_Spots(found);
  char line[64];
  std::snprintf(line, sizeof line, " => Number of spot + inter-spot vectors: %6lld\n", m);
  EXPECT_NE(Visualiser_Messages().Listing.find(line), std::string::npos)
      << line << Visualiser_Messages().Listing.substr(0, 400);
}

// The listing counts every spot and inter-spot vector within [0.008, L],
// copies included, also past the number of vectors kept (d = 4 A: 316
// spots, some 23000 vectors).
TEST(VisualiserCellFromSpotsEdges, ListingCountsEveryVector) {
  const std::array<double, 6> cell_p{50, 10, 9, 90, 90, 90};
  const std::vector<V> pos = p_spots(rotated_basis(cell_p), cell_p, 4.0);
  install_spots(pos);
  Visualiser_Job().D_Min = 4.0f;
  // The spots as the determination reads them, in single precision.
  const auto& coords = Spots().Spot_Coords;
  auto in_range = [](double x, double y, double z) {
    const double l = std::sqrt(x * x + y * y + z * z);
    return l >= 0.008 && l <= 0.25;
  };
  long long m = 0;
  for (std::size_t i = 0; i < coords.size(); ++i) {
    const auto& a = coords[i];
    m += in_range(a[0], a[1], a[2]);
    for (std::size_t j = i + 1; j < coords.size(); ++j) {
      const auto& b = coords[j];
      m += in_range(double(a[0]) - b[0], double(a[1]) - b[1], double(a[2]) - b[2]);
    }
  }
  ASSERT_GT(m, 3000);
  bool found = false;
  Determine_Cell_From_Spots(found);
  char line[64];
  std::snprintf(line, sizeof line, " => Number of spot + inter-spot vectors: %6lld\n", m);
  EXPECT_NE(Visualiser_Messages().Listing.find(line), std::string::npos)
      << Visualiser_Messages().Listing.substr(0, 400);
}

// The counts the listing gives for small spot sets: vectors from 0.008 on,
// and directions within 5 degrees grouped (the last vector opens none).
struct Count_Case {
  std::string name;
  std::vector<V> spots;
  std::string line;  // the listing line that must appear
  float d_min = 1.0f;
  friend void PrintTo(const Count_Case& c, std::ostream* os) { *os << c.name; }
};

V at_angle(double len, double deg) { return {len * std::cos(deg * kPi / 180), len * std::sin(deg * kPi / 180), 0.0}; }

class VisualiserCellCounts : public ::testing::TestWithParam<Count_Case> {};

TEST_P(VisualiserCellCounts, ListingCounts) {
  install_spots(GetParam().spots);
  Visualiser_Job().D_Min = GetParam().d_min;
  bool found = true;
  Determine_Cell_From_Spots(found);
  EXPECT_FALSE(found);
  EXPECT_NE(Visualiser_Messages().Listing.find(GetParam().line), std::string::npos) << Visualiser_Messages().Listing;
}

INSTANTIATE_TEST_SUITE_P(
    Small, VisualiserCellCounts,
    ::testing::Values(
        Count_Case{"LengthAtLimitTaken", {{0.008, 0, 0}}, " => Number of spot + inter-spot vectors:      1"},
        Count_Case{"LengthBelowLimitLeft", {{0.0079, 0, 0}}, " => Number of spot + inter-spot vectors:      0"},
        // A, B 0.05 long (their difference below 0.008), C far above: the
        // vectors A, B, C, A-C, B-C, of which A-C and B-C are near parallel
        // (one direction; B-C, the last, opens none).
        Count_Case{"FourPointNineDegreesOneDirection",
                   {at_angle(0.05, 0), at_angle(0.05, 4.9), {0, 0, 0.2}},
                   " => There are      3 non-parallel vectors"},
        Count_Case{"FiveDegreesTwoDirections",
                   {at_angle(0.05, 0), at_angle(0.05, 5.0), {0, 0, 0.2}},
                   " => There are      4 non-parallel vectors"},
        // Two pairs of spots 0.3 apart along z and 0.05 along x, to L = 0.301:
        // the two copies of (0, 0, -0.3) are the longest vectors, and the
        // first of them opens the second direction.
        Count_Case{"CopiesOfTheLastVectorOpenADirection",
                   {{0.1, 0, 0}, {0.1, 0, 0.3}, {0.15, 0, 0}, {0.15, 0, 0.3}},
                   " => There are      2 non-parallel vectors",
                   1.0f / 0.301f}),
    [](const ::testing::TestParamInfo<Count_Case>& i) { return i.param.name; });

// Electron-diffraction planes through the common row c* of the C-centred
// cell: the planes' basis nodes get indices whose lengths and angle in the
// found cell are the planes' own, and the zone axis is H1 x H2 reduced.
TEST(VisualiserCellFromSpotsEdges, PlanesGetBasisIndicesAndZoneAxes) {
  const auto cell_p = reference_values("mono_c_cell");
  const Reciprocal_Basis rb = rotated_basis(cell_p);
  const V u1 = rb.c;
  const double l1 = std::sqrt(dot(u1, u1));
  const V x{u1[0] / l1, u1[1] / l1, u1[2] / l1};
  const std::vector<V> seconds = {rb.node(1, 1, 0), rb.node(2, 0, 0), rb.node(0, 2, 0), rb.node(1, -1, 0),
                                  rb.node(3, 1, 0), rb.node(1, 3, 0)};
  auto perp = [&](const V& q) {
    const double t = dot(q, x);
    return V{q[0] - t * x[0], q[1] - t * x[1], q[2] - t * x[2]};
  };
  V y = perp(seconds[0]);
  const double ly = std::sqrt(dot(y, y));
  for (double& v : y) v /= ly;
  const V z{x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0]};
  // The sense of the library's rotation about x.
  const auto r90 = tavelox::geometry::Rotation_Matrix_X(90.0f, "D");
  const double sense = r90[2][1] > 0 ? 1.0 : -1.0;
  auto& set = ED_Planes();
  set.Num_Planes = static_cast<int>(seconds.size());
  for (std::size_t i = 0; i < seconds.size(); ++i) {
    const V& q = seconds[i];
    const double l2 = std::sqrt(dot(q, q));
    const V p = perp(q);
    auto& pl = set.Plane[i];
    pl.U1_Length = float(l1);
    pl.U2_Length = float(l2);
    pl.Angle = float(std::acos(dot(q, x) / l2) * 180 / kPi);
    pl.Ref_Angle = float(sense * std::atan2(dot(p, z), dot(p, y)) * 180 / kPi);
    pl.Active = true;
  }
  auto& job = Visualiser_Job();
  job.ED_Planes_Loaded = true;
  job.D_Min = 1.25f;
  job.Box_Min = {-0.8f, -0.8f, -0.8f};
  job.Box_Max = {0.8f, 0.8f, 0.8f};
  ED_Plane_Nodes(set.Plane, set.Num_Planes, job.D_Min);
  bool found = false;
  Determine_Cell_From_Spots(found);
  ASSERT_TRUE(found) << Visualiser_Messages().Listing;
  for (int p = 0; p < set.Num_Planes; ++p) {
    SCOPED_TRACE(p);
    const auto& pl = set.Plane[static_cast<std::size_t>(p)];
    EXPECT_NEAR(std::sqrt(metric_norm2(job.Cell[0], pl.H1)), pl.U1_Length, 0.002);
    EXPECT_NEAR(std::sqrt(metric_norm2(job.Cell[0], pl.H2)), pl.U2_Length, 0.002);
    const Vec3<int> cross{pl.H1[1] * pl.H2[2] - pl.H1[2] * pl.H2[1], pl.H1[2] * pl.H2[0] - pl.H1[0] * pl.H2[2],
                          pl.H1[0] * pl.H2[1] - pl.H1[1] * pl.H2[0]};
    const auto& zone = set.Zone_Axis[static_cast<std::size_t>(p)];
    // zone is cross divided by a positive common factor.
    int f = 0;
    for (int i = 0; i < 3; ++i)
      if (zone[static_cast<std::size_t>(i)] != 0) f = cross[static_cast<std::size_t>(i)] / zone[static_cast<std::size_t>(i)];
    ASSERT_GT(f, 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(cross[static_cast<std::size_t>(i)], f * zone[static_cast<std::size_t>(i)]);
    EXPECT_EQ(std::gcd(std::gcd(std::abs(zone[0]), std::abs(zone[1])), std::abs(zone[2])), 1);
    // The zone axis is perpendicular to both basis rows (u.h = 0).
    EXPECT_EQ(zone[0] * pl.H1[0] + zone[1] * pl.H1[1] + zone[2] * pl.H1[2], 0);
  }
}

TEST(VisualiserCellFromSpotsEdges, SinglePlaneFindsNoCell) {
  auto& set = ED_Planes();
  set.Num_Planes = 1;
  set.Plane[0] = {0.1f, 0.2f, 90.0f, 0.0f};
  set.Plane[0].Active = true;
  auto& job = Visualiser_Job();
  job.ED_Planes_Loaded = true;
  job.D_Min = 1.0f;
  ED_Plane_Nodes(set.Plane, 1, 1.0f);
  bool found = true;
  Determine_Cell_From_Spots(found);
  EXPECT_FALSE(found);
  EXPECT_EQ(set.Zone_Axis[0], (Vec3<int>{0, 0, 0}));
}

// Two planes of the orthorhombic lattice a* 0.2, b* 0.125, c* 0.1: the
// (u1 = c*, u2 = 2 b*) plane has basis indices (0 0 1) and (0 2 0) up to
// signs, and its zone axis is [100] once the common factor 2 is removed; a
// plane whose (0,1) node lies outside the view box keeps its indices.
TEST(VisualiserCellFromSpotsEdges, ZoneAxisLosesCommonFactor) {
  auto& set = ED_Planes();
  // In the order of the sort by |u2| (all |u1| equal).
  set.Num_Planes = 4;
  set.Plane[0] = {0.1f, 0.125f, 90.0f, 0.0f};  // c*, b*
  set.Plane[1] = {0.1f, 0.2f, 90.0f, 90.0f};   // c*, a*
  set.Plane[2] = {0.1f, 0.25f, 90.0f, 0.0f};   // c*, 2 b*
  set.Plane[3] = {0.1f, 0.9f, 90.0f, 45.0f};   // its (0,1) node outside the box
  set.Plane[3].H1 = {7, 7, 7};
  for (int i = 0; i < 4; ++i) set.Plane[static_cast<std::size_t>(i)].Active = true;
  auto& job = Visualiser_Job();
  job.ED_Planes_Loaded = true;
  job.D_Min = 1.0f;
  job.Box_Min = {-0.5f, -0.5f, -0.5f};
  job.Box_Max = {0.5f, 0.5f, 0.5f};
  ED_Plane_Nodes(set.Plane, 3, 1.0f);
  bool found = false;
  Determine_Cell_From_Spots(found);
  ASSERT_TRUE(found) << Visualiser_Messages().Listing;
  const auto& p = set.Plane[2];
  auto abs3 = [](const Vec3<int>& v) { return Vec3<int>{std::abs(v[0]), std::abs(v[1]), std::abs(v[2])}; };
  EXPECT_EQ(abs3(p.H1), (Vec3<int>{0, 0, 1}));
  EXPECT_EQ(abs3(p.H2), (Vec3<int>{0, 2, 0}));
  EXPECT_EQ(abs3(set.Zone_Axis[2]), (Vec3<int>{1, 0, 0}));
  EXPECT_EQ(set.Plane[3].H1, (Vec3<int>{7, 7, 7}));
  EXPECT_NE(Visualiser_Messages().Listing.find("  Reciprocal plane #  3  basis indices: ("), std::string::npos);
}

// Three measured vectors of a primitive cubic cell (a* = 0.2) indexed
// (1 0 0), (0 1 0), (0 0 1): a = 5, and the cubic classification.
TEST(VisualiserClassify, CubicBasis) {
  tavelox::cell::Cell_Type cell;
  Mat3<float> m{};
  bool ok = false;
  std::string text;
  Classify_Measured_Basis(0.2f, 0.2f, 0.2f, 90.0f, 90.0f, 90.0f, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, cell, m, ok, text);
  EXPECT_TRUE(ok);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(cell.Cell_Lengths[static_cast<std::size_t>(i)], 5.0f, 1e-3);
  EXPECT_EQ(text.rfind("Cubic", 0), 0u) << text;
  // Indices (2 0 0), (0 1 0), (0 0 1) of the same vectors: a = 10, b = c = 5; tetragonal.
  Classify_Measured_Basis(0.2f, 0.2f, 0.2f, 90.0f, 90.0f, 90.0f, {2, 0, 0}, {0, 1, 0}, {0, 0, 1}, cell, m, ok, text);
  EXPECT_TRUE(ok);
  EXPECT_EQ(text.rfind("Tetragonal", 0), 0u) << text;
  // A triclinic basis sets ok too.
  Classify_Measured_Basis(0.2f, 0.15f, 0.13f, 70.0f, 80.0f, 65.0f, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, cell, m, ok, text);
  EXPECT_TRUE(ok);
  EXPECT_EQ(text, "Triclinic cell (Niggli Cell)");
}

// Three measured reciprocal vectors of known cells (lengths, their angles
// in the frame with x along the first and y in the plane of the first two)
// from gemmi's UnitCell, and the Niggli cell gemmi's GruberVector reduces
// the cell to; the lattice type by the cell's symmetry.
struct Measured_Basis_Case {
  std::string name;
  std::array<float, 6> measured;  // l1 l2 l3 angle1 angle2 angle3
  std::array<tavelox::Vec3<int>, 3> h;
  std::array<float, 6> niggli;
  std::string type;  // the start of the cell-type text
  friend void PrintTo(const Measured_Basis_Case& c, std::ostream* os) { *os << c.name; }
};

class VisualiserClassifyCells : public ::testing::TestWithParam<Measured_Basis_Case> {};

TEST_P(VisualiserClassifyCells, GivesGemmiNiggliCell) {
  const auto& c = GetParam();
  tavelox::cell::Cell_Type cell;
  Mat3<float> m{};
  bool ok = false;
  std::string text;
  const auto& v = c.measured;
  Classify_Measured_Basis(v[0], v[1], v[2], v[3], v[4], v[5], c.h[0], c.h[1], c.h[2], cell, m, ok, text);
  EXPECT_TRUE(ok);
  EXPECT_EQ(text.rfind(c.type, 0), 0u) << text;
  // A conventional cell may order its axes otherwise: its lengths are compared sorted.
  std::array<float, 3> lengths{cell.Cell_Lengths[0], cell.Cell_Lengths[1], cell.Cell_Lengths[2]};
  std::sort(lengths.begin(), lengths.end());
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(lengths[i], c.niggli[i], 2e-3) << i;
  if (c.type != "Triclinic") return;
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(cell.Cell_Angles[i], c.niggli[i + 3], 2e-2) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cells, VisualiserClassifyCells,
    ::testing::Values(
        Measured_Basis_Case{"TriclinicUnitIndices",
                            {0.14418873f, 0.12762393f, 0.11344350f, 95.98481764f, 99.94493998f, 84.01518236f},
                            {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
                            {7, 8, 9, 100, 95, 95},
                            "Triclinic"},
        // The third vector below the plane of the first two (negative triple product of the indices).
        Measured_Basis_Case{"TriclinicMixedIndices",
                            {0.20227607f, 0.12762393f, 0.19253778f, 45.99038990f, 115.41973435f, 45.14923224f},
                            {{{1, 1, 0}, {0, 1, 0}, {1, 0, -1}}},
                            {7, 8, 9, 100, 95, 95},
                            "Triclinic"},
        Measured_Basis_Case{"MonoclinicB",
                            {0.10126474f, 0.18794706f, 0.12444582f, 75.5f, 50.99915447f, 80.45717810f},
                            {{{1, 0, 0}, {0, 1, 1}, {0, 0, 1}}},
                            {7.1f, 8.3f, 10.2f, 104.5f, 90, 90},
                            "Monoclinic"},
        Measured_Basis_Case{"Hexagonal",
                            {0.23094011f, 0.4f, 0.28480012f, 66.08114514f, 45.39244912f, 30.0f},
                            {{{1, 0, 0}, {1, 1, 0}, {0, 1, 2}}},
                            {5, 5, 12, 90, 90, 120},
                            "Hexagonal"}),
    [](const ::testing::TestParamInfo<Measured_Basis_Case>& i) { return i.param.name; });

}  // namespace
