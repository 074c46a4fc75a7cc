// The optimiser's cost functions: the discrepancy cost against the global
// instability indices GII(a) and GII(c) of the sums (Brown 1992), the like-
// charge terms at the distances where they are exactly 1, the exclusion mark,
// the occupation sum, and finite costs for neighbours that nearly coincide.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "bond_valence/bond_valence.h"
#include "crystal/geometry.h"
#include "test_bond_valence_support.h"
#include "testing/test_support_fixture_table.h"

namespace bv = tavelox::bond_valence;
namespace geo = tavelox::geometry;
using bv::testing::Slot;

namespace {

// GII(a) and GII(c) of the sums, formed from the per-atom results.
void gii_of(const bv::BV_Atom_Config_Type& conf, double& gii_a, double& gii_c) {
  double a1 = 0.0, a3 = 0.0;
  for (int k = 1; k <= conf.Natoms; ++k) {
    const bv::BV_Atom_Sums_Type r = bv::bv_atom_sums(conf, k);
    ASSERT_GT(r.N, 0);
    const auto& atom = conf.Atom[static_cast<std::size_t>(k - 1)];
    const double m = static_cast<double>(atom.Mult) * static_cast<double>(atom.Var_Free[0]);
    a1 += std::fabs(static_cast<double>(r.R1)) * m;
    a3 += static_cast<double>(r.R1) * static_cast<double>(r.R1) * m;
  }
  gii_a = 100.0 * a1 / static_cast<double>(conf.N_Atoms_UCell);
  gii_c = 100.0 * std::sqrt(a3 / static_cast<double>(conf.N_Atoms_UCell));
}

TEST(Costs, DiscrepancyEqualsTheInstabilityIndicesOfTheSums) {
  for (const char* file : {"forsterite.tvl", "sr2cuo2cl2.tvl", "corundum.tvl", "rutile.tvl"}) {
    SCOPED_TRACE(file);
    const auto s = bv::testing::read_structure(file);
    bv::BV_Atom_Config_Type conf = bv::testing::conf_of(s.atoms, s.spg.Multiplicity);
    bv::Set_BV_Table(conf);
    ASSERT_FALSE(bv::BVS_Error) << bv::BVS_Error_Text.trimmed();
    geo::List_Distances_Angles_Sigma(3.6f, 0.0f, s.cell, s.spg, s.atoms);
    double gii_a = 0.0, gii_c = 0.0;
    gii_of(conf, gii_a, gii_c);
    double cost = -1.0, rms = -1.0, repulsion = -1.0;
    bv::BVS_Discrepancy_Cost(conf, cost, &repulsion);
    bv::BVS_Discrepancy_Cost(conf, rms, nullptr, true);
    ASSERT_FALSE(bv::BVS_Error) << bv::BVS_Error_Text.trimmed();
    EXPECT_GT(gii_a, 0.1);
    EXPECT_NEAR(cost, gii_a, 1.0e-5 * gii_a);
    EXPECT_NEAR(rms, gii_c, 1.0e-5 * gii_c);
    EXPECT_GT(repulsion, 0.0);
    double coulomb_cost = -1.0, coulomb = 0.0;
    bv::BVS_Coulomb_Cost(conf, coulomb_cost, coulomb);
    EXPECT_NEAR(coulomb_cost, gii_a, 1.0e-5 * gii_a);
  }
}

// Two cations of radius 1.25 and an anion: a like-charged neighbour at
// 0.8 (r_i + r_j) = 2 A is a repulsion of exactly 1; at r_i + r_j = 2.5 A it
// is 1 + q_i q_j / d of the Coulomb sum.
TEST(Costs, LikeChargeTermsAtTheirUnitDistances) {
  bv::BV_Atom_Config_Type conf =
      bv::testing::make_conf({{"Mg1", "Mg", 2.0f}, {"Mg2", "Mg", 2.0f}, {"O1", "O", -2.0f}});
  bv::Set_BV_Table(conf);
  conf.Radius = {1.25f, 1.40f};
  bv::testing::set_neighbours({{{1, 2.0f}}, {}, {}});
  double cost = 0.0, repulsion = 0.0;
  bv::BVS_Discrepancy_Cost(conf, cost, &repulsion);
  ASSERT_FALSE(bv::BVS_Error) << bv::BVS_Error_Text.trimmed();
  EXPECT_EQ(repulsion, 1.0);
  // No unlike neighbours: every atom misses its whole charge, 100 * 6 / 3.
  EXPECT_DOUBLE_EQ(cost, 200.0);

  bv::testing::set_neighbours({{{1, 2.5f}}, {}, {}});
  double coulomb_cost = 0.0, coulomb = 0.0;
  bv::BVS_Coulomb_Cost(conf, coulomb_cost, coulomb);
  EXPECT_DOUBLE_EQ(coulomb, 1.0 + 4.0 / 2.5);
  EXPECT_DOUBLE_EQ(coulomb_cost, 200.0);
}

// Mg-O: four oxygens at d0 + B0 ln 2 carry 0.5 each; a fifth beyond the
// cut-off does not count; an oxygen of occupation 0.5 adds half.
TEST(Costs, SumsDeviationsAndOccupationSums) {
  bv::BV_Atom_Config_Type conf = bv::testing::make_conf(
      {{"Mg1", "Mg", 2.0f}, {"O1", "O", -2.0f}, {"O2", "O", -2.0f, 0.5f}, {"Mg2", "Mg", 2.0f}});
  bv::Set_BV_Table(conf);
  const auto half = static_cast<float>(1.693 + 0.37 * std::log(2.0));
  const float beyond = (conf.Radius[0] + conf.Radius[1]) * 1.2f * 1.001f;
  bv::testing::set_neighbours({
      {{1, half}, {1, half}, {1, half}, {1, half}, {1, beyond}},
      {{0, half}, {0, half}, {0, half}, {0, half}, {3, half}, {2, 2.7f}},
      {{3, half}},
      {{2, half}},
  });
  for (auto& a : conf.Atom) a.Var_Free[2] = -7.0f;
  double cost = 0.0;
  bv::BVS_Discrepancy_Cost(conf, cost);
  ASSERT_FALSE(bv::BVS_Error) << bv::BVS_Error_Text.trimmed();
  EXPECT_FLOAT_EQ(conf.Atom[0].Var_Free[2], 4.0f);
  EXPECT_FLOAT_EQ(conf.Atom[1].Var_Free[2], 5.0f);
  EXPECT_FLOAT_EQ(conf.Atom[2].Var_Free[2], 1.0f);
  EXPECT_FLOAT_EQ(conf.Atom[3].Var_Free[2], 0.5f);
  // Deviations: Mg1 0; O1 5 x 0.5 - 2 = 0.5; O2 (weight 0.5) 0.5 - 2; Mg2 0.25 - 2.
  // N_Atoms_UCell = 3.5.
  const double expected = 100.0 * (0.0 + 0.5 + 1.5 * 0.5 + 1.75) / 3.5;
  EXPECT_NEAR(cost, expected, 1.0e-5);
}

TEST(Costs, AMarkedAtomIsLeftOutOfTheDiscrepancyButStaysANeighbour) {
  bv::BV_Atom_Config_Type conf = bv::testing::make_conf({{"Mg1", "Mg", 2.0f}, {"O1", "O", -2.0f}});
  bv::Set_BV_Table(conf);
  const auto half = static_cast<float>(1.693 + 0.37 * std::log(2.0));
  bv::testing::set_neighbours({{{1, half}, {1, half}, {1, half}, {1, half}}, {{0, half}}});
  conf.Atom[1].Var_Free[4] = 1.0f;
  conf.Atom[1].Var_Free[2] = -7.0f;
  double cost = -1.0;
  bv::BVS_Discrepancy_Cost(conf, cost);
  EXPECT_NEAR(cost, 0.0, 1.0e-4);  // Mg1 alone: 4 x 0.5 = 2
  EXPECT_EQ(conf.Atom[1].Var_Free[2], -7.0f);
  double coulomb_cost = -1.0, coulomb = -1.0;
  bv::BVS_Coulomb_Cost(conf, coulomb_cost, coulomb);
  EXPECT_NEAR(coulomb_cost, 100.0 * 1.5 / 2.0, 1.0e-4);  // O1 counted: 0.5 - 2
  EXPECT_EQ(coulomb, 0.0);
  EXPECT_FLOAT_EQ(conf.Atom[1].Var_Free[2], 1.0f);
}

TEST(Costs, NeighboursThatNearlyCoincideGiveFiniteCosts) {
  for (const float d : {0.001f, 0.0f}) {
    SCOPED_TRACE(d);
    bv::BV_Atom_Config_Type conf =
        bv::testing::make_conf({{"Mg1", "Mg", 2.0f}, {"Mg2", "Mg", 2.0f}, {"O1", "O", -2.0f}});
    bv::Set_BV_Table(conf);
    conf.Radius = {1.25f, 1.40f};
    bv::testing::set_neighbours({{{1, d}, {2, d}}, {{0, d}}, {{0, d}}});
    double cost = 0.0, repulsion = 0.0, rms = 0.0, coulomb_cost = 0.0, coulomb = 0.0;
    bv::BVS_Discrepancy_Cost(conf, cost, &repulsion);
    bv::BVS_Discrepancy_Cost(conf, rms, nullptr, true);
    bv::BVS_Coulomb_Cost(conf, coulomb_cost, coulomb);
    ASSERT_FALSE(bv::BVS_Error) << bv::BVS_Error_Text.trimmed();
    for (const double v : {cost, repulsion, rms, coulomb_cost, coulomb}) EXPECT_TRUE(std::isfinite(v)) << v;
    // Mg1-Mg2 in both lists: 2 (0.8 x 2.5 / 0.001)^18 = 2 x 2000^18, far beyond a float.
    EXPECT_NEAR(repulsion / std::pow(2000.0, 18), 2.0, 2.0e-5);
    EXPECT_NEAR(coulomb / std::pow(2500.0, 18), 2.0, 2.0e-5);
  }
}

TEST(Costs, MismatchesAndMissingParametersAreReported) {
  bv::BV_Atom_Config_Type conf = bv::testing::make_conf({{"He1", "He", 2.0f}, {"O1", "O", -2.0f}});
  bv::Set_BV_Table(conf, 0);
  bv::testing::set_neighbours({{{1, 2.0f}}, {{0, 2.0f}}});
  double cost = -1.0;
  bv::BVS_Discrepancy_Cost(conf, cost);
  EXPECT_TRUE(bv::BVS_Error);
  EXPECT_EQ(bv::BVS_Error_Text.trimmed(), " Bond-Valence parameters not found for pair: HE+2-O-2");
  EXPECT_DOUBLE_EQ(cost, 100.0 * 4.0 / 2.0);  // the pair adds nothing

  bv::Clear_Error_BVS();
  bv::testing::set_neighbours({{{1, 2.0f}}});
  double coulomb = -1.0;
  bv::BVS_Coulomb_Cost(conf, cost, coulomb);
  EXPECT_EQ(bv::BVS_Error_Text.trimmed(), " BVS_Coulomb_Cost: the neighbour table holds 1 atoms, the configuration 2");
  EXPECT_EQ(cost, 0.0);
  EXPECT_EQ(coulomb, 0.0);

  bv::Clear_Error_BVS();
  bv::testing::set_neighbours({{{1, 2.0f}}, {{0, 2.0f}}});
  conf.N_Atoms_UCell = 0.0f;
  bv::BVS_Discrepancy_Cost(conf, cost);
  EXPECT_EQ(bv::BVS_Error_Text.trimmed(),
            " BVS_Discrepancy_Cost: the number of atoms in the unit cell (N_Atoms_UCell) is not above 0");
  EXPECT_EQ(cost, 0.0);
}

}  // namespace
