// Energy-landscape parameters: the built-in table of cation-oxide Morse
// parameters (Adams & Prasada Rao 2011, values of the committed
// library/bond_valence/data/bvel_params.tsv read off by hand), its fill and
// free, and the selection of the pair tables from that table, from the soft
// parameters (whose derivation must give back the 2011 table) and from pair
// lines, with its messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "bond_valence/bond_valence.h"
#include "test_bond_valence_support.h"

namespace bv = tavelox::bond_valence;

namespace {

// A configuration holding only the species lists, which is all the selection reads.
bv::BV_Atom_Config_Type species_conf(const std::vector<std::string>& cations, const std::vector<std::string>& anions) {
  bv::BV_Atom_Config_Type conf;
  for (const auto& c : cations) conf.Species.emplace_back(c);
  for (const auto& a : anions) conf.Species.emplace_back(a);
  conf.Radius.assign(conf.Species.size(), 1.0f);
  conf.N_Cations = static_cast<int>(cations.size());
  conf.N_Anions = static_cast<int>(anions.size());
  conf.N_Species = conf.N_Cations + conf.N_Anions;
  return conf;
}

struct Row {
  int row;
  const char* species;
  float nc, r0, rcut, d0, rmin, alpha;
};

// The rows printed in full in the 2011 table.
const std::vector<Row> kTellingRows = {
    {1, "H+1  ", 1.923f, 0.87045f, 4.0f, 1.8858f, 1.12768f, 2.188184f},
    {2, "LI+1 ", 5.021f, 1.17096f, 5.5f, 0.98816f, 1.94001f, 1.937984f},
    {9, "NH4+1", 3.467f, 2.0338f, 6.0f, 0.40537f, 2.45364f, 2.262443f},
    {40, "FE+3 ", 5.733f, 1.7084f, 5.0f, 1.66681f, 1.86647f, 2.380952f},
    {70, "RE+3 ", 6.0f, 2.2071f, 6.0f, 0.81067f, 2.33218f, 2.493766f},
    {113, "LA+3 ", 9.83f, 2.06392f, 5.5f, 1.18587f, 2.46989f, 2.217295f},
    {132, "W+6  ", 5.688f, 1.90641f, 5.0f, 1.84267f, 1.77713f, 2.493766f},
};

TEST(BvelParamTable, TellingRowsAndWholeTableRules) {
  bv::Fill_BVEL_Param_Table();
  const auto& t = bv::BVEL_Param_Table;
  ASSERT_EQ(t.size(), 132u);
  for (const Row& r : kTellingRows) {
    SCOPED_TRACE(r.species);
    const auto& e = t[static_cast<std::size_t>(r.row - 1)];
    EXPECT_EQ(e.Species.view(), std::string_view(r.species));
    EXPECT_EQ(e.Nc, r.nc);
    EXPECT_EQ(e.R0, r.r0);
    EXPECT_EQ(e.Rcut, r.rcut);
    EXPECT_EQ(e.D0, r.d0);
    EXPECT_EQ(e.Rmin, r.rmin);
    EXPECT_EQ(e.Alpha, r.alpha);
    EXPECT_EQ(e.Reference, 33);
  }
  // The table's own summary: Rcut histogram, whole-number Nc, ranges, all
  // references 33, labels unique.
  std::map<float, int> rcut;
  int whole_nc = 0;
  float nc_lo = 1e9f, nc_hi = 0.0f, d0_lo = 1e9f, d0_hi = 0.0f, a_lo = 1e9f, a_hi = 0.0f;
  std::set<std::string> labels;
  for (const auto& e : t) {
    ++rcut[e.Rcut];
    if (e.Nc == std::round(e.Nc)) ++whole_nc;
    nc_lo = std::min(nc_lo, e.Nc);
    nc_hi = std::max(nc_hi, e.Nc);
    d0_lo = std::min(d0_lo, e.D0);
    d0_hi = std::max(d0_hi, e.D0);
    a_lo = std::min(a_lo, e.Alpha);
    a_hi = std::max(a_hi, e.Alpha);
    EXPECT_EQ(e.Reference, 33) << e.Species.view();
    EXPECT_GT(e.R0, 0.0f);
    EXPECT_GT(e.Rmin, 0.0f);
    labels.insert(std::string(e.Species.view()));
  }
  EXPECT_EQ(labels.size(), 132u);
  EXPECT_EQ(rcut, (std::map<float, int>{{4.0f, 1}, {4.5f, 2}, {5.0f, 29}, {5.5f, 75}, {6.0f, 21}, {6.5f, 4}}));
  EXPECT_EQ(whole_nc, 55);
  EXPECT_EQ(nc_lo, 1.0f);
  EXPECT_EQ(nc_hi, 11.79f);
  EXPECT_EQ(d0_lo, 0.23307f);
  EXPECT_EQ(d0_hi, 6.27677f);
  EXPECT_EQ(a_lo, 1.74216f);
  EXPECT_EQ(a_hi, 2.95858f);
}

TEST(BvelParamTable, FillFreeAndLookUps) {
  bv::Free_BVEL_Param_Table();  // free when absent: nothing happens
  EXPECT_TRUE(bv::BVEL_Param_Table.empty());
  EXPECT_EQ(bv::bvel_param_index("LI+1"), 0);  // absent table finds nothing
  bv::Fill_BVEL_Param_Table();
  const float* storage = &bv::BVEL_Param_Table[0].Nc;
  bv::BVEL_Param_Table[1].D0 = -1.0f;
  bv::Fill_BVEL_Param_Table();  // a second fill rewrites in place
  EXPECT_EQ(&bv::BVEL_Param_Table[0].Nc, storage);
  EXPECT_EQ(bv::BVEL_Param_Table[1].D0, 0.98816f);
  bv::Free_BVEL_Param_Table();
  EXPECT_TRUE(bv::BVEL_Param_Table.empty());
  bv::Fill_BVEL_Param_Table();
  ASSERT_EQ(bv::BVEL_Param_Table.size(), 132u);
  EXPECT_EQ(bv::BVEL_Param_Table[131].Species.view(), "W+6  ");

  const std::vector<std::pair<std::string, int>> keys = {{"LI+1", 2},
                                                         {"FE+3", 40},
                                                         {"W+6 ", 132},
                                                         {"H+1 ", 1},
                                                         {"li+1", 0},
                                                         {"RE+4", 0},
                                                         {"FE+6", 0},
                                                         // The species table's ammonium label reaches the "NH4+1" row.
                                                         {"NH+1", 9},
                                                         {"NH4+", 0},
                                                         {"W+6", 0}};
  for (const auto& [key, row] : keys) EXPECT_EQ(bv::bvel_param_index(key), row) << key;
}

// ------------------------------------------------------------- selection

struct Expect {
  const char* a;
  const char* b;
  float nc, r0, rcut, d0, rmin, alpha;
  int ref;
};

struct BvelCase {
  const char* name = "";
  std::vector<std::string> cations{};
  std::vector<std::string> anions{};
  std::optional<int> n_lines{};
  std::vector<std::string> lines{};
  bool soft = false;
  std::string error{};  // empty: none
  std::vector<Expect> pairs{};
};

void PrintTo(const BvelCase& c, std::ostream* os) { *os << c.name; }

int index_of(const bv::BV_Atom_Config_Type& conf, std::string_view label) {
  for (std::size_t j = 0; j < conf.Species.size(); ++j)
    if (conf.Species[j] == label) return static_cast<int>(j);
  return -1;
}

class BvelSelection : public ::testing::TestWithParam<BvelCase> {};

TEST_P(BvelSelection, PairTablesAndMessages) {
  const BvelCase& c = GetParam();
  const bv::BV_Atom_Config_Type conf = species_conf(c.cations, c.anions);
  bv::Set_BVEL_Table(conf, c.n_lines, c.lines, c.soft);
  if (!c.error.empty()) {
    EXPECT_TRUE(bv::BVS_Error);
    EXPECT_EQ(bv::BVS_Error_Text.trimmed(), c.error);
  } else {
    ASSERT_FALSE(bv::BVS_Error) << bv::BVS_Error_Text.trimmed();
  }
  const auto& t = bv::BVEL_Pair_Tables;
  const auto n = static_cast<std::size_t>(conf.N_Species);
  ASSERT_EQ(t.D0.rows(), n);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) {
      EXPECT_EQ(t.D0(i, j), t.D0(j, i));
      EXPECT_EQ(t.Rmin(i, j), t.Rmin(j, i));
      EXPECT_EQ(t.Ref_Index(i, j), t.Ref_Index(j, i));
    }
  for (const Expect& e : c.pairs) {
    SCOPED_TRACE(std::string(e.a) + " " + e.b);
    const int i = index_of(conf, e.a);
    const int j = index_of(conf, e.b);
    ASSERT_GE(i, 0);
    ASSERT_GE(j, 0);
    const auto si = static_cast<std::size_t>(i), sj = static_cast<std::size_t>(j);
    EXPECT_NEAR(t.Nc(si, sj), e.nc, 1e-6f);
    EXPECT_NEAR(t.R0(si, sj), e.r0, 1e-6f);
    EXPECT_NEAR(t.Rcut(si, sj), e.rcut, 1e-6f);
    EXPECT_NEAR(t.D0(si, sj), e.d0, 2e-4f);
    EXPECT_NEAR(t.Rmin(si, sj), e.rmin, 2e-4f);
    EXPECT_NEAR(t.Alpha(si, sj), e.alpha, 1e-5f);
    EXPECT_EQ(t.Ref_Index(si, sj), e.ref);
  }
}

// Rows 2 and 11 of the 2011 table, and the numbers of the pair lines below.
const Expect kLiO{"LI+1", "O-2 ", 5.021f, 1.17096f, 5.5f, 0.98816f, 1.94001f, 1.937984f, 33};
const Expect kMgO{"MG+2", "O-2 ", 5.897f, 1.48398f, 5.5f, 1.57554f, 1.95627f, 1.953125f, 33};
// The soft route: Nc, R0 and the cut-off of the soft cells (softbv_params.tsv:
// Li-O 1.17096, b 0.516, CN 5.021, cut-off 6; Mg-O 1.48398, 0.512, 5.897, 5.5),
// and the derived Morse parameters of the 2011 rows.
const Expect kLiOSoft{"LI+1", "O-2 ", 5.021f, 1.17096f, 6.0f, 0.98816f, 1.94001f, 1.0f / 0.516f, 33};
const Expect kMgOSoft{"MG+2", "O-2 ", 5.897f, 1.48398f, 5.5f, 1.57554f, 1.95627f, 1.0f / 0.512f, 33};
const Expect kLiOLine{"LI+1", "O-2 ", 4.0f, 1.2f, 6.0f, 1.5f, 2.0f, 2.5f, 0};
const Expect kMgOLine{"MG+2", "O-2 ", 6.0f, 1.5f, 6.5f, 1.25f, 2.1f, 1.75f, 0};

const std::vector<BvelCase> kBvelCases = {
    {.name = "TableCopiesOxideRows", .cations = {"LI+1", "MG+2"}, .anions = {"O-2 "}, .pairs = {kLiO, kMgO}},
    {.name = "TableRefusesFluorideAtFirstFoundCation",
     .cations = {"LI+1", "MG+2"},
     .anions = {"F-1 ", "O-2 "},
     .error = " Anion not found on the internal list: F-1"},
    {.name = "TableCationMissingWithoutLines",
     .cations = {"FE+6"},
     .anions = {"O-2 "},
     .error = " Cation not found on the internal list: FE+6"},
    {.name = "TableCationMissingWithNoLinesGiven",
     .cations = {"FE+6", "LI+1"},
     .anions = {"O-2 "},
     .n_lines = 0,
     .pairs = {kLiO, {"FE+6", "O-2 ", 0, 0, 0, 0, 0, 0, 0}}},
    // No cation found in the table: the anions are never looked at.
    {.name = "TableNoCationFoundAnionsNotLooked",
     .cations = {"FE+6"},
     .anions = {"F-1 "},
     .n_lines = 0,
     .pairs = {{"FE+6", "F-1 ", 0, 0, 0, 0, 0, 0, 0}}},
    {.name = "NoSpecies", .error = " The number of different species is zero, tables cannot be set"},
    {.name = "NoAnionsGivesZeroTables", .cations = {"LI+1"}, .pairs = {}},
    // Soft route: the derivation reproduces the 2011 rows of Li and Mg.
    {.name = "SoftReproducesOxideRows",
     .cations = {"LI+1", "MG+2"},
     .anions = {"O-2 "},
     .soft = true,
     .pairs = {kLiOSoft, kMgOSoft}},
    {.name = "SoftAg2WithChlorideHasNoParameters",
     .cations = {"AG+2"},
     .anions = {"CL-1"},
     .soft = true,
     .error = " Bond-Valence parameters not found for pair: AG+2-CL-1"},
    {.name = "SoftPhosphideHasNoSpeciesRecord",
     .cations = {"LI+1"},
     .anions = {"O-2 ", "P-3 "},
     .soft = true,
     .error = " Anion not found on the internal list: P-3"},
    // Pair lines: 8 words, in either order and any case; they win over the
    // table for the first and for the last cation alike.
    {.name = "LinesBeatTableFirstAndLastCation",
     .cations = {"LI+1", "MG+2"},
     .anions = {"O-2 "},
     .n_lines = 2,
     .lines = {"o-2 li+1 4 1.2 6 1.5 2.0 2.5", "MG+2 O-2 6 1.5 6.5 1.25 2.1 1.75"},
     .pairs = {kLiOLine, kMgOLine}},
    {.name = "LinesBeatSoftSource",
     .cations = {"LI+1", "MG+2"},
     .anions = {"O-2 "},
     .n_lines = 1,
     .lines = {"MG+2 O-2 6 1.5 6.5 1.25 2.1 1.75"},
     .soft = true,
     .pairs = {kLiOSoft, kMgOLine}},
    {.name = "LineSetsCationMissingFromTable",
     .cations = {"FE+6"},
     .anions = {"O-2 "},
     .n_lines = 1,
     .lines = {"FE+6 O-2 4 1.8 5 2.0 1.7 2.2"},
     .pairs = {{"FE+6", "O-2 ", 4, 1.8f, 5, 2.0f, 1.7f, 2.2f, 0}}},
    {.name = "SevenWords",
     .cations = {"LI+1"},
     .anions = {"O-2 "},
     .n_lines = 1,
     .lines = {"LI+1 O-2 4 1.2 6 1.5 2.0"},
     .error = "Cation-Anion {Nc,R0,D0,Rmin,alpha} parameters must be provided"},
    {.name = "NineWordsNinthIgnored",
     .cations = {"LI+1"},
     .anions = {"O-2 "},
     .n_lines = 1,
     .lines = {"LI+1 O-2 4 1.2 6 1.5 2.0 2.5 junk"},
     .pairs = {kLiOLine}},
    {.name = "ElevenWordsFirstEightUsed",
     .cations = {"LI+1"},
     .anions = {"O-2 "},
     .n_lines = 1,
     .lines = {"LI+1 O-2 4 1.2 6 1.5 2.0 2.5 7 8 9"},
     .pairs = {kLiOLine}},
    {.name = "BlankLineSkipped",
     .cations = {"LI+1"},
     .anions = {"O-2 "},
     .n_lines = 2,
     .lines = {"   ", "LI+1 O-2 4 1.2 6 1.5 2.0 2.5"},
     .pairs = {kLiOLine}},
    {.name = "NumberThatDoesNotRead",
     .cations = {"LI+1"},
     .anions = {"O-2 "},
     .n_lines = 1,
     .lines = {"LI+1 O-2 4 1.7x 6 1.5 2.0 2.5"},
     .error = " Set_BVEL_Pair_Params: word 4 \"1.7x\" of pair line 1 is not a number: LI+1 O-2 4 1.7x 6 1.5 2.0 2.5"},
    {.name = "UnknownSpeciesInLine",
     .cations = {"LI+1"},
     .anions = {"O-2 "},
     .n_lines = 1,
     .lines = {"NA+1 O-2 4 1.2 6 1.5 2.0 2.5"},
     .error = "The given Cation or Anion cannot be found in the atom list"},
    {.name = "TwoAnionsInLine",
     .cations = {"LI+1"},
     .anions = {"O-2 ", "S-2 "},
     .n_lines = 1,
     .lines = {"O-2 S-2 4 1.2 6 1.5 2.0 2.5"},
     .soft = true,
     .error = "One of the given cations is not found in the atom list"},
    {.name = "FewerLinesThanCounted",
     .cations = {"LI+1"},
     .anions = {"O-2 "},
     .n_lines = 2,
     .lines = {"LI+1 O-2 4 1.2 6 1.5 2.0 2.5"},
     .error = " Set_BVEL_Pair_Params: N_Pair_Lines is 2 but 1 pair lines are given"},
};

INSTANTIATE_TEST_SUITE_P(Cases, BvelSelection, ::testing::ValuesIn(kBvelCases),
                         [](const auto& tp) { return std::string(tp.param.name); });

// The soft derivation (Rmin from R0, b and the softness difference, D0 by
// the ion class with the anion's valence as its magnitude) gives back the
// 2011 table for every cation that has a soft oxide cell: all rows but the
// ammonium row (whose published depth takes another quantum number for
// NH4+) and RE+3 (no soft oxide cell), within 2e-4 in Rmin and D0. (Nc is
// not compared: the 2011 row of CU+2 carries 5.087 where the soft cell has
// 2.56.)
TEST(BvelSelectionSweep, SoftRouteReproducesTheOxideTable) {
  bv::Fill_BVEL_Param_Table();
  const std::vector<bv::BVEL_Param_Entry_Type> table = bv::BVEL_Param_Table;
  std::vector<std::string> cations;
  for (const auto& e : table) {
    const std::string label(e.Species.trimmed());
    if (label == "NH4+1" || label == "RE+3") continue;
    cations.push_back(label);
  }
  std::sort(cations.begin(), cations.end());
  ASSERT_EQ(cations.size(), 130u);
  const bv::BV_Atom_Config_Type conf = species_conf(cations, {"O-2 "});
  bv::Set_BVEL_Table(conf, std::nullopt, {}, true);
  ASSERT_FALSE(bv::BVS_Error) << bv::BVS_Error_Text.trimmed();
  const auto ox = static_cast<std::size_t>(conf.N_Species - 1);
  int matched = 0;
  for (const auto& e : table) {
    const int c = index_of(conf, e.Species.trimmed());
    if (c < 0) continue;
    SCOPED_TRACE(std::string(e.Species.view()));
    const auto sc = static_cast<std::size_t>(c);
    EXPECT_NEAR(bv::BVEL_Pair_Tables.Rmin(sc, ox), e.Rmin, 2e-4f);
    EXPECT_NEAR(bv::BVEL_Pair_Tables.D0(sc, ox), e.D0, 2e-4f);
    EXPECT_NEAR(bv::BVEL_Pair_Tables.Alpha(sc, ox), e.Alpha, 2e-3f);
    ++matched;
  }
  EXPECT_EQ(matched, 130);
  // A normal end releases the source tables.
  EXPECT_TRUE(bv::Soft_BV_Table.empty());
  EXPECT_TRUE(bv::BV_Species_Table.empty());
}

// AG+1 has no soft coordination number with SE-2: 6 is taken and used in Rmin.
TEST(BvelSelectionSoft, MissingCoordinationNumberIsSix) {
  const bv::BV_Atom_Config_Type conf = species_conf({"AG+1"}, {"SE-2"});
  bv::Set_BVEL_Table(conf, std::nullopt, {}, true);
  ASSERT_FALSE(bv::BVS_Error) << bv::BVS_Error_Text.trimmed();
  EXPECT_EQ(bv::BVEL_Pair_Tables.Nc(0, 1), 6.0f);
  // Rmin = (0.9185 + 0.2285 |sA - sX|) R0 - b ln(1/6) from the committed soft
  // cell and softness values.
  bv::Fill_BV_Species_Table();
  bv::Set_Soft_BV_Table();
  const auto& soft = bv::Soft_BV_Table[static_cast<std::size_t>(bv::soft_bv_index("AG+1") - 1)];
  const float sa = bv::BV_Species_Table[static_cast<std::size_t>(bv::Find_BV_Species("AG+1") - 1)].Softness;
  const float sx = bv::BV_Species_Table[static_cast<std::size_t>(bv::Find_BV_Species("SE-2") - 1)].Softness;
  const float r0 = soft.R0[6], b = soft.B0[6];
  EXPECT_EQ(soft.Nc[6], 0.0f);
  EXPECT_NEAR(bv::BVEL_Pair_Tables.Rmin(0, 1), (0.9185f + 0.2285f * std::abs(sa - sx)) * r0 - b * std::log(1.0f / 6.0f),
              1e-5f);
  EXPECT_NEAR(bv::BVEL_Pair_Tables.Alpha(0, 1), 1.0f / b, 1e-6f);
}

// The classical pair tables keep their own references when the energy
// landscape is set up afterwards (and the other way round).
TEST(BvelSelectionState, ClassicalReferencesStayIntact) {
  const bv::BV_Atom_Config_Type conf = species_conf({"LI+1", "MG+2"}, {"O-2 "});
  bv::Set_BV_Table(conf);
  ASSERT_FALSE(bv::BVS_Error) << bv::BVS_Error_Text.trimmed();
  const auto before = bv::BV_Pair_Tables.Ref_Index;
  const auto d0_before = bv::BV_Pair_Tables.BV_d0;
  ASSERT_NE(before(0, 2), 0);
  bv::Set_BVEL_Table(conf);
  ASSERT_FALSE(bv::BVS_Error) << bv::BVS_Error_Text.trimmed();
  EXPECT_EQ(bv::BVEL_Pair_Tables.Ref_Index(0, 2), 33);
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) {
      EXPECT_EQ(bv::BV_Pair_Tables.Ref_Index(i, j), before(i, j));
      EXPECT_EQ(bv::BV_Pair_Tables.BV_d0(i, j), d0_before(i, j));
    }
  bv::Set_BV_Table(conf);
  EXPECT_EQ(bv::BVEL_Pair_Tables.Ref_Index(0, 2), 33);
}

// A failure keeps the pairs filled before it and leaves the source table
// allocated; a second configuration recreates the matrices at its size.
TEST(BvelSelectionState, FailureKeepsEarlierPairsAndTablesResize) {
  bv::BV_Atom_Config_Type conf = species_conf({"LI+1", "MG+2", "ZZ+1"}, {"O-2 "});
  bv::Set_BVEL_Table(conf);
  EXPECT_TRUE(bv::BVS_Error);
  EXPECT_EQ(bv::BVS_Error_Text.trimmed(), " Cation not found on the internal list: ZZ+1");
  EXPECT_EQ(bv::BVEL_Pair_Tables.D0(0, 3), 0.98816f);
  EXPECT_EQ(bv::BVEL_Pair_Tables.D0(1, 3), 1.57554f);
  EXPECT_FALSE(bv::BVEL_Param_Table.empty());
  bv::Clear_Error_BVS();
  conf = species_conf({"LI+1"}, {"O-2 "});
  bv::Set_BVEL_Table(conf);
  ASSERT_FALSE(bv::BVS_Error);
  EXPECT_EQ(bv::BVEL_Pair_Tables.N_Species, 2);
  EXPECT_EQ(bv::BVEL_Pair_Tables.D0.rows(), 2u);
  EXPECT_TRUE(bv::BVEL_Param_Table.empty());
  // N_Species 0 leaves the tables of the last set-up as they were.
  bv::Set_BVEL_Table(species_conf({}, {}));
  EXPECT_TRUE(bv::BVS_Error);
  EXPECT_EQ(bv::BVEL_Pair_Tables.D0.rows(), 2u);
}

}  // namespace
