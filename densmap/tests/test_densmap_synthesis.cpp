// Maps of fourier against cctbx references (Fourier maps of a centric, an
// acentric and an I-centred group, a difference map and a Patterson map) and
// against explicit sums over the P 1 sphere (the other map types and groups),
// the one-term P1 map, the mean and Parseval's identity, peaks at atoms,
// Patterson peaks by the Patterson group, and maximum-entropy files: axes
// permuted, and spread over the cell by symmetry.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "foundations/textio_format.h"
#include "test_densmap_support.h"

namespace test_densmap_synthesis {

using densmap::Density_Map_Job;
using densmap::Vec3;
using test_densmap_support::data_path;
using test_densmap_support::read_job;

struct Reference_Map {
  int nx = 0, ny = 0, nz = 0;
  float lo = 0, hi = 0;
  std::vector<std::tuple<int, int, int, double>> points;
};

Reference_Map load_reference(const std::string& name) {
  Reference_Map m;
  std::ifstream in(data_path(name + ".map.txt"));
  std::string line;
  std::getline(in, line);  // comment
  std::getline(in, line);
  std::istringstream(line) >> m.nx >> m.ny >> m.nz >> m.lo >> m.hi;
  int i = 0, j = 0, k = 0;
  double v = 0;
  while (in >> i >> j >> k >> v) m.points.emplace_back(i, j, k, v);
  return m;
}

float density_at(int i, int j, int k) {
  const auto& job = Density_Map_Job();
  const auto g = job.Map_Grid;
  return job.Density[static_cast<std::size_t>(i) +
                     static_cast<std::size_t>(g[0]) * (static_cast<std::size_t>(j) + static_cast<std::size_t>(g[1]) * static_cast<std::size_t>(k))];
}

struct Map_Case {
  const char* name;
  const char* cell;
  const char* group;
  const char* four;
};

void PrintTo(const Map_Case& c, std::ostream* os) { *os << c.name; }

class CctbxMaps : public ::testing::TestWithParam<Map_Case> {};

TEST_P(CctbxMaps, EqualTheReferenceToATenThousandthOfTheRange) {
  const Map_Case& c = GetParam();
  const Reference_Map ref = load_reference(c.name);
  ASSERT_GT(ref.points.size(), 500u);
  const std::string listing = read_job(std::string("cell ") + c.cell + "\nspgr " + c.group + "\nfour " + c.four +
                                       "\ngrid 32 32 32\nfile fou " + data_path(std::string(c.name) + ".fou") + "\n");
  ASSERT_FALSE(Density_Map_Job().Job_Error) << listing;
  densmap::Calc_Fourier_Map();
  ASSERT_FALSE(Density_Map_Job().Job_Error) << tavelox::textio::captured_text(densmap::kListingUnit);
  ASSERT_EQ(Density_Map_Job().Map_Grid, (Vec3<int>{ref.nx, ref.ny, ref.nz}));
  const double tolerance = 1e-4 * (ref.hi - ref.lo);
  double worst = 0;
  for (const auto& [i, j, k, v] : ref.points) worst = std::max(worst, std::fabs(density_at(i, j, k) - v));
  EXPECT_LE(worst, tolerance) << "largest difference over " << ref.points.size() << " points";
  EXPECT_NEAR(Density_Map_Job().Map_Max, ref.hi, 2e-2 * (ref.hi - ref.lo));
}

INSTANTIATE_TEST_SUITE_P(
    Table, CctbxMaps,
    ::testing::Values(Map_Case{"centric_p21c", "7.1 8.3 7.7 90 104.5 90", "P 1 21/c 1", "fobs"},
                      Map_Case{"acentric_p212121", "7.4 8.1 6.9 90 90 90", "P 21 21 21", "fobs"},
                      Map_Case{"icentred_i422", "7.2 7.2 8.4 90 90 90", "I 4 2 2", "fobs"},
                      Map_Case{"difference_p21c", "7.1 8.3 7.7 90 104.5 90", "P 1 21/c 1", "diff"},
                      Map_Case{"patterson_p21c", "7.1 8.3 7.7 90 104.5 90", "P 1 21/c 1", "patt fosq"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Maps against plain sums over the whole sphere of the structure's own P 1
// atoms (scripts/densmap/gen_expanded_maps.py): every map type but the cctbx
// ones, rhombohedral, hexagonal and 192-operator groups, grids that differ by
// axis, and a cubic list whose images reach twice the file's largest l.
struct Sum_Case {
  const char* name;
  const char* cell;
  const char* group;
  const char* lines;  // four, grid, form and f000 lines
};

void PrintTo(const Sum_Case& c, std::ostream* os) { *os << c.name; }

class ExplicitSumMaps : public ::testing::TestWithParam<Sum_Case> {};

TEST_P(ExplicitSumMaps, EqualTheSumAtEverySampledPoint) {
  const Sum_Case& c = GetParam();
  const Reference_Map ref = load_reference(c.name);
  ASSERT_GT(ref.points.size(), 400u);
  const std::string listing = read_job(std::string("cell ") + c.cell + "\nspgr " + c.group + "\n" + c.lines +
                                       "file fou " + data_path(std::string(c.name) + ".fou") + "\n");
  ASSERT_FALSE(Density_Map_Job().Job_Error) << listing;
  densmap::Calc_Fourier_Map();
  ASSERT_FALSE(Density_Map_Job().Job_Error) << tavelox::textio::captured_text(densmap::kListingUnit);
  ASSERT_EQ(Density_Map_Job().Map_Grid, (Vec3<int>{ref.nx, ref.ny, ref.nz}));
  double worst = 0;
  for (const auto& [i, j, k, v] : ref.points) worst = std::max(worst, std::fabs(density_at(i, j, k) - v));
  EXPECT_LE(worst, 1e-5 * (ref.hi - ref.lo)) << "largest difference over " << ref.points.size() << " points";
  EXPECT_NEAR(Density_Map_Job().Map_Max, ref.hi, 2e-2 * (ref.hi - ref.lo));
  EXPECT_NEAR(Density_Map_Job().Map_Min, ref.lo, 2e-2 * (ref.hi - ref.lo));
}

INSTANTIATE_TEST_SUITE_P(Table, ExplicitSumMaps,
                         ::testing::Values(
                             // The grid line passes the file's indices (|l| <= 3 < 8/2) but not their images (|l| = 6).
                             Sum_Case{"cubic_asu_p23", "5 5 5 90 90 90", "P 2 3", "four fobs\ngrid 16 16 8\n"},
                             Sum_Case{"rhomb_r3_fcal", "8.1 8.1 9.7 90 90 120", "R -3", "four fcal\ngrid 16 32 64\n"},
                             Sum_Case{"hex_p61_aabb", "6.3 6.3 9.1 90 90 120", "P 61",
                                      "four aabb\nform h k l a b\nf000 55 1.5\n"},
                             Sum_Case{"mono_c2c_fcsq", "9.3 6.1 7.4 90 112 90", "C 1 2/c 1", "four patt fcsq\n"},
                             Sum_Case{"cubic_fd3m_fobs", "9.1 9.1 9.1 90 90 90", "F d -3 m", "four fobs\n"}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(Synthesis, OneTermInP1IsTwoCosine) {
  const auto dir = test_densmap_support::scratch("p1");
  test_densmap_support::write_text_file(dir / "a.fou", "1 0 0 100 100 0\n");
  // V = 100 A^3.
  read_job("cell 4.6415888 4.6415888 4.6415888 90 90 90\nspgr P 1\nfour fobs\nfile fou " + (dir / "a.fou").string() + "\n");
  densmap::Calc_Fourier_Map();
  ASSERT_FALSE(Density_Map_Job().Job_Error);
  const int nx = Density_Map_Job().Map_Grid[0];
  for (int i = 0; i < nx; ++i) {
    SCOPED_TRACE(i);
    const double expected = 2.0 * std::cos(2.0 * M_PI * i / nx);
    EXPECT_NEAR(density_at(i, 3, 5), expected, 1e-4);
  }
}

TEST(Synthesis, MeanIsScaledF000AndParsevalHolds) {
  const std::string fou = data_path("acentric_p212121.fou");
  read_job("cell 7.4 8.1 6.9 90 90 90\nspgr P 21 21 21\nfour fobs\nf000 150 2\nfile fou " + fou + "\n");
  densmap::Calc_Fourier_Map();
  const auto& job = Density_Map_Job();
  ASSERT_FALSE(job.Job_Error);
  const double volume = job.Cell.Cell_Volume;
  double sum = 0, sum2 = 0;
  for (float v : job.Density) sum += v, sum2 += static_cast<double>(v) * v;
  const double n = static_cast<double>(job.Density.size());
  EXPECT_NEAR(sum / n, 2.0 * 150.0 / volume, 1e-5);
  // Sum of |F|^2 over the distinct indices of the whole sphere, from the file.
  std::set<std::tuple<int, int, int>> seen;
  double power = 0;
  for (const auto& r : job.Refl)
    for (const auto& op : job.Space_Group.Ops) {
      const Vec3<int> h = tavelox::reflections::Hkl_Times_Matrix_I(r.H, op.Rot);
      for (int s : {1, -1})
        if (seen.insert({s * h[0], s * h[1], s * h[2]}).second) power += static_cast<double>(r.Fo) * r.Fo;
    }
  const double variance = sum2 / n - (sum / n) * (sum / n);
  EXPECT_NEAR(variance, 4.0 * power / (volume * volume), 1e-4 * variance);
}

TEST(Synthesis, NoReflectionInTheWindowIsAnError) {
  const auto dir = test_densmap_support::scratch("none");
  test_densmap_support::write_text_file(dir / "a.fou", "1 0 0 10 10 0\n");
  read_job("cell 5 5 5 90 90 90\nspgr P 1\nfour fobs\nrefl sigm 50\nfile fou " + (dir / "a.fou").string() + "\n");
  Density_Map_Job().Refl[0].SFo = 1.0f;
  densmap::Calc_Fourier_Map();
  EXPECT_TRUE(Density_Map_Job().Job_Error);
  EXPECT_NE(tavelox::textio::captured_text(densmap::kListingUnit).find("No reflection lies inside"), std::string::npos);
}

TEST(Synthesis, FcMapPeaksAtTheAtoms) {
  const auto dir = test_densmap_support::scratch("peaks");
  const std::string fou = data_path("acentric_p212121.fou");
  read_job("cell 7.4 8.1 6.9 90 90 90\nspgr P 21 21 21\nfour fcal\nscan 3\nfile fou " + fou + "\n");
  auto& job = Density_Map_Job();
  job.Peaks_File = (dir / "a.pks").string();
  densmap::Calc_Fourier_Map();
  densmap::Search_And_Write_Peaks();
  ASSERT_FALSE(job.Job_Error);
  ASSERT_EQ(job.Peaks_Found, 3);
  // The cctbx model's sites. The copper peak sits on its atom; the series
  // ends at 1.6 A, so the copper's ripples shift the light atoms' peaks by
  // up to a quarter of an angstrom.
  const std::vector<Vec3<float>> atoms = {{0.11f, 0.23f, 0.31f}, {0.38f, 0.12f, 0.06f}, {0.27f, 0.44f, 0.19f}};
  const std::vector<double> limits = {0.02, 0.3, 0.3};
  for (std::size_t a = 0; a < 3; ++a) {
    SCOPED_TRACE(a);
    double best = 1e9;
    for (const auto& op : job.Space_Group.Ops) {
      Vec3<float> y{};
      for (int i = 0; i < 3; ++i)
        y[i] = static_cast<float>(op.Rot[i][0]) * atoms[a][0] + static_cast<float>(op.Rot[i][1]) * atoms[a][1] +
               static_cast<float>(op.Rot[i][2]) * atoms[a][2] + op.Trans[i];
      double d2 = 0;
      for (int i = 0; i < 3; ++i) {
        double d = job.Peaks[a][static_cast<std::size_t>(i)] - y[i];
        d -= std::round(d);
        d2 += std::pow(d * job.Cell.Cell_Lengths[i], 2);
      }
      best = std::min(best, std::sqrt(d2));
    }
    EXPECT_LT(best, limits[a]);
  }
}

// One Cu at (0.13, 0.21, 0.34) of P 1 21/c 1 (fixture made with gemmi 0.5.7
// to sin(theta)/lambda 0.4, B = 1). Its Patterson has the symmetry of
// P 1 2/m 1: the origin, the Harker line (0, 1/2 - 2y, 1/2), the Harker
// section (2x, 1/2, 1/2 + 2z) and the general vector (2x, 2y, 2z) at half
// its height. The heights at the grid points are the numpy sums of
// |F|^2 cos(2 pi h.u) / V over the whole sphere.
TEST(PattersonPeaks, SearchedWithThePattersonGroup) {
  const auto dir = test_densmap_support::scratch("patterson_peaks");
  read_job("cell 7.1 8.3 7.7 90 104.5 90\nspgr P 1 21/c 1\nfour patt fosq\ngrid 32 64 32\nscan 4\nfile fou " +
           data_path("patterson_cu_p21c.fou") + "\n");
  auto& job = Density_Map_Job();
  job.Peaks_File = (dir / "a.pks").string();
  densmap::Calc_Fourier_Map();
  densmap::Search_And_Write_Peaks();
  ASSERT_FALSE(job.Job_Error);
  ASSERT_EQ(job.Peaks_Found, 4);
  // The operators of P 1 2/m 1: x,y,z  -x,y,-z  -x,-y,-z  x,-y,z.
  const std::array<Vec3<float>, 4> signs = {{{1, 1, 1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, 1}}};
  const auto distance = [&](const std::array<float, 5>& p, const Vec3<float>& u) {
    double best = 1e9;
    for (const auto& s : signs) {
      Vec3<double> d{};
      for (int i = 0; i < 3; ++i) {
        d[i] = s[i] * p[static_cast<std::size_t>(i)] - u[i];
        d[i] -= std::round(d[i]);
      }
      double d2 = 0;
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) d2 += d[i] * job.Cell.GD[i][j] * d[j];
      best = std::min(best, std::sqrt(d2));
    }
    return best;
  };
  const std::array<Vec3<float>, 4> vectors = {
      {{0, 0, 0}, {0.26f, 0.5f, 0.18f}, {0, 0.08f, 0.5f}, {0.26f, 0.42f, 0.68f}}};
  const std::array<double, 4> heights = {2924.173, 1427.106, 1390.033, 674.455};
  for (std::size_t n = 0; n < 4; ++n) {
    SCOPED_TRACE(n);
    EXPECT_LT(distance(job.Peaks[n], vectors[n]), 0.25);
    EXPECT_NEAR(job.Peaks[n][4], heights[n], 0.05);
    for (std::size_t m = 0; m < n; ++m)
      EXPECT_GT(distance(job.Peaks[n], {job.Peaks[m][0], job.Peaks[m][1], job.Peaks[m][2]}), 0.25);
  }
  // The Harker-section peak lies on the mirror y = 1/2 of P 1 2/m 1: half of
  // the four positions of a general one, in the table and in the binary map.
  EXPECT_FLOAT_EQ(job.Peaks[1][3], 0.5f);
  const auto bytes = densmap::Density_Map_Binary_Bytes();
  std::size_t pos = bytes.size() - (4 + 4 * tavelox::atoms::kAtom_Entry_Bytes);
  tavelox::atoms::Atom_List_Type list;
  bool ok = false;
  tavelox::atoms::Read_Atom_List_Binary(list, bytes, pos, ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(list.Num_Atoms, 4);
  EXPECT_EQ(list.Atom[1].Mult, 2);
  EXPECT_EQ(list.Atom[3].Mult, 4);
}

TEST(MemDensity, HalfCellFilesFillTheCellBySymmetry) {
  const auto dir = test_densmap_support::scratch("mem");
  // A file of 4 x 4 x 8 points over x, y in [0, 0.5): rho = 1 + i + 10 j + 100 k.
  std::string text = "MEM test\n   4   4   8\n 0.000 0.500   1.000 0.000 0.000\n 0.000 0.500   0.000 1.000 0.000\n"
                     " 0.000 1.000   0.000 0.000 1.000\ncomment\n";
  std::vector<float> values;
  for (int k = 0; k < 8; ++k)
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i) values.push_back(static_cast<float>(1 + i + 10 * j + 100 * k));
  for (std::size_t p = 0; p < values.size(); p += 8) {
    std::string line;
    for (std::size_t q = p; q < std::min(values.size(), p + 8); ++q) line += tavelox::textio::fmt_e(values[q], 10, 3);
    text += line + "\n";
  }
  test_densmap_support::write_text_file(dir / "m.mem", text);
  read_job("cell 5 5 5 90 90 90\nspgr P m m m\nfour fobs mem " + (dir / "m.mem").string() + "\n");
  auto& job = Density_Map_Job();
  ASSERT_FALSE(job.Job_Error);
  densmap::Read_MEM_Density();
  ASSERT_FALSE(job.Job_Error) << tavelox::textio::captured_text(densmap::kListingUnit);
  ASSERT_EQ(job.Map_Grid, (Vec3<int>{8, 8, 8}));
  EXPECT_FLOAT_EQ(job.Map_Steps[0], 0.125f);
  EXPECT_FLOAT_EQ(job.Map_Limits[1], 1.0f);
  // The file's own points, their mirror images x -> -x and y -> -y, and the
  // row x = 1/2 that no image reaches.
  EXPECT_FLOAT_EQ(density_at(1, 2, 3), 1 + 1 + 20 + 300);
  EXPECT_FLOAT_EQ(density_at(7, 2, 3), 1 + 1 + 20 + 300);
  EXPECT_FLOAT_EQ(density_at(6, 5, 0), 1 + 2 + 30);
  EXPECT_FLOAT_EQ(density_at(4, 1, 1), 0.0f);
}

TEST(MemDensity, PermutedAxesOfDifferentSizesPlaceEveryValue) {
  const auto dir = test_densmap_support::scratch("mem_perm");
  // Sizes 4 6 8 of x, y, z; file axis 1 is z, 2 is x, 3 is y, so the file
  // runs over z fastest (8 points), then x (4), then y (6): value number
  // 1 + k + 8 i + 32 j belongs to the crystal point (i, j, k).
  std::string text =
      "MEM test\n   4   6   8\n 0.000 1.000   0.000 0.000 1.000\n 0.000 1.000   1.000 0.000 0.000\n"
      " 0.000 1.000   0.000 1.000 0.000\ncomment\n";
  for (int p = 0; p < 192; p += 8) {
    std::string line;
    for (int q = p; q < p + 8; ++q) line += tavelox::textio::fmt_e(static_cast<float>(q + 1), 10, 3);
    text += line + "\n";
  }
  test_densmap_support::write_text_file(dir / "m.mem", text);
  read_job("cell 5 6 7 90 90 90\nspgr P 1\nfour fobs mem " + (dir / "m.mem").string() + "\n");
  auto& job = Density_Map_Job();
  ASSERT_FALSE(job.Job_Error);
  densmap::Read_MEM_Density();
  ASSERT_FALSE(job.Job_Error) << tavelox::textio::captured_text(densmap::kListingUnit);
  ASSERT_EQ(job.Map_Grid, (Vec3<int>{4, 6, 8}));
  int wrong = 0;
  for (int k = 0; k < 8; ++k)
    for (int j = 0; j < 6; ++j)
      for (int i = 0; i < 4; ++i)
        if (density_at(i, j, k) != static_cast<float>(1 + k + 8 * i + 32 * j)) ++wrong;
  EXPECT_EQ(wrong, 0) << "of 192 points; e.g. (3, 5, 7) holds " << density_at(3, 5, 7);
  EXPECT_FLOAT_EQ(job.Map_Mean, 96.5f);
}

TEST(MemDensity, TruncatedFileNamesFileAndLine) {
  const auto dir = test_densmap_support::scratch("mem_short");
  test_densmap_support::write_text_file(dir / "m.mem", "MEM test\n   4   4   8\n 0.000 0.500   1.000 0.000 0.000\n");
  read_job("cell 5 5 5 90 90 90\nspgr P m m m\nfour fobs mem " + (dir / "m.mem").string() + "\n");
  densmap::Read_MEM_Density();
  EXPECT_TRUE(Density_Map_Job().Job_Error);
  const std::string listing = tavelox::textio::captured_text(densmap::kListingUnit);
  EXPECT_NE(listing.find("ends too early"), std::string::npos) << listing;
  EXPECT_NE(listing.find("m.mem, line 4"), std::string::npos) << listing;
  EXPECT_TRUE(Density_Map_Job().Density.empty());
}

TEST(MemDensity, ValueLineCutShortNamesFileAndLine) {
  const auto dir = test_densmap_support::scratch("mem_cut");
  // 2 x 2 x 4 points, two value lines; the second holds three of its eight
  // values (a blank field would read as zero).
  std::string text =
      "MEM test\n   2   2   4\n 0.000 1.000   1.000 0.000 0.000\n 0.000 1.000   0.000 1.000 0.000\n"
      " 0.000 1.000   0.000 0.000 1.000\ncomment\n";
  for (int line = 0; line < 2; ++line) {
    std::string values;
    for (int q = 0; q < (line == 0 ? 8 : 3); ++q) values += tavelox::textio::fmt_e(static_cast<float>(q + 1), 10, 3);
    text += values + "\n";
  }
  test_densmap_support::write_text_file(dir / "m.mem", text);
  read_job("cell 5 5 5 90 90 90\nspgr P 1\nfour fobs mem " + (dir / "m.mem").string() + "\n");
  ASSERT_FALSE(Density_Map_Job().Job_Error);
  densmap::Read_MEM_Density();
  EXPECT_TRUE(Density_Map_Job().Job_Error);
  const std::string listing = tavelox::textio::captured_text(densmap::kListingUnit);
  EXPECT_NE(listing.find("Wrong density value in the Maximum Entropy Density File"), std::string::npos) << listing;
  EXPECT_NE(listing.find("m.mem, line 8"), std::string::npos) << listing;
  EXPECT_TRUE(Density_Map_Job().Density.empty());
}

// A part-cell file whose second axis ends at 0: the message names that
// axis's line (4), not the last axis line read (5); with the axes permuted
// (file axis 1 along crystal z) the line follows its file axis.
TEST(MemDensity, BadAxisLimitNamesItsOwnLine) {
  const auto dir = test_densmap_support::scratch("mem_axis");
  struct Axis_Case {
    const char* name;
    const char* axes;
  };
  for (const Axis_Case& c : {Axis_Case{"in order",
                                       " 0.000 0.500   1.000 0.000 0.000\n 0.000 0.000   0.000 1.000 0.000\n"
                                       " 0.000 1.000   0.000 0.000 1.000\n"},
                             Axis_Case{"permuted",
                                       " 0.000 0.500   0.000 0.000 1.000\n 0.000 0.000   1.000 0.000 0.000\n"
                                       " 0.000 1.000   0.000 1.000 0.000\n"}}) {
    SCOPED_TRACE(c.name);
    test_densmap_support::write_text_file(dir / "m.mem", std::string("MEM test\n   2   2   2\n") + c.axes);
    read_job("cell 5 5 5 90 90 90\nspgr P 1\nfour fobs mem " + (dir / "m.mem").string() + "\n");
    ASSERT_FALSE(Density_Map_Job().Job_Error);
    densmap::Read_MEM_Density();
    EXPECT_TRUE(Density_Map_Job().Job_Error);
    const std::string listing = tavelox::textio::captured_text(densmap::kListingUnit);
    EXPECT_NE(listing.find("Wrong axis limits in the Maximum Entropy Density File"), std::string::npos) << listing;
    EXPECT_NE(listing.find("m.mem, line 4"), std::string::npos) << listing;
  }
}

}  // namespace test_densmap_synthesis

namespace test_densmap_synthesis_bounds {

using densmap::Density_Map_Job;
using test_densmap_support::read_job;

TEST(Bounds, HugeGridsAreRefusedBeforeAllocation) {
  const auto dir = test_densmap_support::scratch("huge");
  test_densmap_support::write_text_file(dir / "a.fou", "1 0 0 10 10 0\n");
  read_job("cell 5 5 5 90 90 90\nspgr P 1\nfour fobs\ngrid 3000000 4096 4096\nfile fou " + (dir / "a.fou").string() + "\n");
  densmap::Calc_Fourier_Map();
  EXPECT_TRUE(Density_Map_Job().Job_Error);
  EXPECT_NE(tavelox::textio::captured_text(densmap::kListingUnit).find("Grid dimensions out of range"), std::string::npos);
  EXPECT_TRUE(Density_Map_Job().Density.empty());
  test_densmap_support::write_text_file(dir / "m.mem", "MEM\n999999999999\n 0.000 1.000   1.000 0.000 0.000\n"
                                                      " 0.000 1.000   0.000 1.000 0.000\n 0.000 1.000   0.000 0.000 1.000\n");
  read_job("cell 5 5 5 90 90 90\nspgr P 1\nfour fobs mem " + (dir / "m.mem").string() + "\n");
  densmap::Read_MEM_Density();
  EXPECT_TRUE(Density_Map_Job().Job_Error);
  const std::string listing = tavelox::textio::captured_text(densmap::kListingUnit);
  EXPECT_NE(listing.find(" => Message Error: Wrong grid sizes in the Maximum Entropy Density File\n"), std::string::npos)
      << listing;
  EXPECT_TRUE(Density_Map_Job().Density.empty());
}

TEST(BinaryPeaks, AtomOnAPeakCarriesThePeakNumber) {
  const std::string fou = test_densmap_support::data_path("acentric_p212121.fou");
  read_job("cell 7.4 8.1 6.9 90 90 90\nspgr P 21 21 21\nfour fcal\nscan 3\natom Cu1 0.11 0.23 0.31\nfile fou " + fou + "\n");
  auto& job = Density_Map_Job();
  const auto dir = test_densmap_support::scratch("binpeaks");
  job.Peaks_File = (dir / "a.pks").string();
  densmap::Calc_Fourier_Map();
  densmap::Search_And_Write_Peaks();
  ASSERT_EQ(job.Peaks_Found, 3);
  const auto bytes = densmap::Density_Map_Binary_Bytes();
  const std::size_t density_end = bytes.size() - (4 + 3 * tavelox::atoms::kAtom_Entry_Bytes);
  std::size_t pos = density_end;
  tavelox::atoms::Atom_List_Type list;
  bool ok = false;
  tavelox::atoms::Read_Atom_List_Binary(list, bytes, pos, ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(list.Num_Atoms, 3);
  EXPECT_EQ(list.Atom[0].Lab.trimmed(), "Cu1");
  EXPECT_EQ(std::string(list.Atom[0].Chem_Symb.view()), " 1");
  EXPECT_EQ(list.Atom[1].Lab.trimmed(), "Pk_2");
  EXPECT_EQ(list.Atom[2].Lab.trimmed(), "Pk_3");
  EXPECT_EQ(list.Atom[2].Chem_Symb.trimmed(), "**");
  EXPECT_EQ(pos, bytes.size());
}

}  // namespace test_densmap_synthesis_bounds
