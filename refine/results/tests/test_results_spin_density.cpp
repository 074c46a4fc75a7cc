// The spin-density map: the grid sizes of the edge cases, the map of four
// reflections of P 21/c at sample points against a direct sum over the
// symmetry-expanded reflections (scripts/results/cif_spin_density_reference.py,
// numpy), the .pgrid header written for a job, and the refusals (an axis
// above 2^20, storage that cannot be had) that write nothing.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "refine/results/results_cif.h"
#include "refine/results/tests/test_results_cif_support.h"

namespace refine::results {
namespace {

TEST(Spin_Density_Grid, AxisSizesOfTheEdgeCases) {
  struct Case {
    float length, spacing;
    int max_index, expected;
  };
  const std::vector<Case> cases = {
      {10.0f, 0.2f, 0, 64},  {10.0f, 0.2f, 40, 128}, {3.0f, 0.2f, 0, 16},     {1.6f, 0.2f, 0, 8},
      {0.5f, 0.2f, 0, 8},    {12.8f, 0.2f, 0, 64},   {12.9f, 0.2f, 0, 128},   {10.0f, 0.2f, 24, 64},
      {300000.0f, 0.2f, 0, 1500000},  // beyond 2^20: left unchanged, refused by the writer
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + " / " + std::to_string(c.max_index));
    EXPECT_EQ(Spin_Density_Axis(c.length, c.spacing, c.max_index), c.expected);
  }
  EXPECT_FLOAT_EQ(Spin_Density_Spacing({10, 12, 9}, {0, 0, 0}), 0.2f);
  EXPECT_FLOAT_EQ(Spin_Density_Spacing({10, 12, 9}, {40, 60, 30}), 0.2f);
  EXPECT_FLOAT_EQ(Spin_Density_Spacing({10, 12, 9}, {50, 40, 36}), 0.2f);
  EXPECT_FLOAT_EQ(Spin_Density_Spacing({10, 12, 9}, {20, 40, 0}), 0.3f);
}

TEST(Spin_Density_Grid, MapEqualsTheDirectSumOverEquivalents) {
  tavelox::symmetry::SpaceGroup_Type spg;
  tavelox::symmetry::Set_SpaceGroup("P 21/c", spg);
  // The overwriting order of the reference follows the record's operators.
  ASSERT_EQ(spg.Multiplicity, 4);
  const std::vector<std::string> ops = {"x,y,z", "-x,y+1/2,-z+1/2", "-x,-y,-z", "x,-y+1/2,z+1/2"};
  for (std::size_t i = 0; i < ops.size(); ++i) EXPECT_EQ(std::string(tavelox::textio::trim(spg.Op_Symbols[i].view())), ops[i]);
  const std::vector<Spin_Density_Reflection> refl = {
      {{1, 0, 0}, {2.0f, 0.5f}}, {{0, 1, 1}, {-1.25f, 0.75f}}, {{1, 2, -1}, {0.6f, -1.1f}}, {{2, 0, 1}, {1.5f, 0.0f}}};
  std::vector<float> map;
  std::string message;
  ASSERT_TRUE(Spin_Density_Fill(spg, 197.335450f, refl, {8, 8, 8}, map, message)) << message;
  ASSERT_EQ(map.size(), 512u);
  struct Point {
    int i, j, k;
    double rho;
  };
  const std::vector<Point> reference = {
      {0, 0, 0, -2.027005281e-02}, {1, 2, 3, 6.171306053e-02},  {7, 5, 4, -2.651621982e-02},
      {3, 3, 3, -2.656715090e-02}, {4, 0, 6, -4.256711090e-02},
  };
  for (const auto& p : reference) {
    SCOPED_TRACE(std::to_string(p.i) + "," + std::to_string(p.j) + "," + std::to_string(p.k));
    EXPECT_NEAR(map[static_cast<std::size_t>(p.i + 8 * (p.j + 8 * p.k))], p.rho, 2e-7);
  }
}

// A centred group without a centre of symmetry: the C-centring operators
// and the glide give every reflection its images, the Friedel mates the
// rest. Reference: the direct sum over the 20 distinct reflections made by
// gemmi's four operators of C 1 c 1 (F(hR) = F(h) exp(-2 pi i h.t)) and
// their mates, rho(x) = (1/V) sum F exp(-2 pi i h.x), V = 500.
TEST(Spin_Density_Grid, CentredAcentricMapEqualsTheDirectSum) {
  tavelox::symmetry::SpaceGroup_Type spg;
  tavelox::symmetry::Set_SpaceGroup("C 1 c 1", spg);
  ASSERT_EQ(spg.Multiplicity, 4);
  const std::vector<Spin_Density_Reflection> refl = {{{1, 1, 0}, {2.0f, 0.5f}},
                                                     {{2, 2, 1}, {-1.25f, 0.75f}},
                                                     {{1, 3, -2}, {0.6f, -1.1f}},
                                                     {{3, 1, 2}, {1.5f, 0.0f}},
                                                     {{0, 2, 1}, {0.3f, 0.9f}}};
  std::vector<float> map;
  std::string message;
  ASSERT_TRUE(Spin_Density_Fill(spg, 500.0f, refl, {8, 8, 8}, map, message)) << message;
  ASSERT_EQ(map.size(), 512u);
  struct Point {
    int i, j, k;
    double rho;
  };
  const std::vector<Point> reference = {
      {0, 0, 0, 3.28e-02},      {7, 5, 4, 9.6e-03},   {3, 3, 3, -2.5254834e-03}, {4, 0, 6, 8.0e-04},
      {2, 7, 1, 1.5839192e-02}, {5, 1, 2, -2.24e-02}, {6, 3, 7, -1.1879394e-02}, {1, 2, 3, 0.0},
  };
  for (const auto& p : reference) {
    SCOPED_TRACE(std::to_string(p.i) + "," + std::to_string(p.j) + "," + std::to_string(p.k));
    EXPECT_NEAR(map[static_cast<std::size_t>(p.i + 8 * (p.j + 8 * p.k))], p.rho, 2e-7);
  }
}

TEST(Spin_Density_Grid, RefusedSizesAndStorage) {
  tavelox::symmetry::SpaceGroup_Type spg;
  tavelox::symmetry::Set_SpaceGroup("P 1", spg);
  std::vector<float> map;
  std::string message;
  for (const std::array<int, 3>& n : std::vector<std::array<int, 3>>{{1 << 21, 8, 8}, {12, 8, 8}, {4, 8, 8}}) {
    EXPECT_FALSE(Spin_Density_Fill(spg, 10.0f, {}, n, map, message));
    EXPECT_NE(message.find("power of two"), std::string::npos);
    EXPECT_TRUE(map.empty());
  }
  job::Reset_Job();
  job::Job().Allocation_Limit = 1000;
  EXPECT_FALSE(Spin_Density_Fill(spg, 10.0f, {}, {64, 64, 64}, map, message));
  EXPECT_EQ(message, " => Error Allocating memory for RHO array");
  job::Job().Allocation_Limit = 64 * 64 * 64 * 4 + 16;
  EXPECT_FALSE(Spin_Density_Fill(spg, 10.0f, {}, {64, 64, 64}, map, message));
  EXPECT_EQ(message, " => Error Allocating memory for Re[RHO]");
  EXPECT_TRUE(map.empty());
}

class Spin_Density_File : public job::test::Temp_Dir_Test {};

void density_job(float a) {
  cif_test::Phase_Spec p;
  p.name = "multipoles";
  p.symbol = "P 1";
  p.cell = {a, a, a, 90, 90, 90};
  cif_test::build_job({p});
  job::Job().Files.Control_Code = "spin";
}

// The .pgrid layout of the grid files: 16 bytes (3 and zeros), the title in 80
// characters ending with a new line, 1 (".pgrid"), 0, 1, 3, the sizes, the
// point count, the cell, then the values.
TEST_F(Spin_Density_File, GridStreamHeader) {
  density_job(10.0f);
  ASSERT_TRUE(Write_Spin_Density_Map(1, 1, 0, 0));
  const std::string bytes = cif_test::read_text("spin_dens.pgrid");
  ASSERT_EQ(bytes.size(), 152u + 64u * 64u * 64u * 4u);
  auto i32 = [&](std::size_t at) {
    std::int32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  auto f32 = [&](std::size_t at) {
    float v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  EXPECT_EQ(i32(0), 3);
  EXPECT_EQ(i32(4) | i32(8) | i32(12), 0);
  EXPECT_EQ(bytes.substr(16, 34), "Spin Density Generated by Zenthrop");
  EXPECT_EQ(bytes[16 + 79], '\n');
  EXPECT_EQ(i32(96), 1);
  EXPECT_EQ(i32(100), 0);
  EXPECT_EQ(i32(104), 1);
  EXPECT_EQ(i32(108), 3);
  EXPECT_EQ(i32(112), 64);
  EXPECT_EQ(i32(116), 64);
  EXPECT_EQ(i32(120), 64);
  EXPECT_EQ(i32(124), 64 * 64 * 64);
  EXPECT_FLOAT_EQ(f32(128), 10.0f);
  EXPECT_FLOAT_EQ(f32(148), 90.0f);
}

TEST_F(Spin_Density_File, AxisBeyondTheTransformWritesNothing) {
  density_job(300000.0f);
  job::test::recorder().clear();
  EXPECT_FALSE(Write_Spin_Density_Map(1, 1, 0, 0));
  EXPECT_FALSE(tavelox::textio::file_exists("spin_dens.pgrid"));
  ASSERT_FALSE(job::test::recorder().lines().empty());
  EXPECT_NE(job::test::recorder().lines().back().find("refused"), std::string::npos);
}

TEST_F(Spin_Density_File, FailedAllocationWritesNothing) {
  density_job(10.0f);
  job::Job().Allocation_Limit = 4096;
  job::test::recorder().clear();
  EXPECT_FALSE(Write_Spin_Density_Map(1, 1, 0, 0));
  EXPECT_FALSE(tavelox::textio::file_exists("spin_dens.pgrid"));
  ASSERT_FALSE(job::test::recorder().lines().empty());
  EXPECT_EQ(job::test::recorder().lines().back(), " => Error Allocating memory for RHO array");
}

}  // namespace
}  // namespace refine::results
