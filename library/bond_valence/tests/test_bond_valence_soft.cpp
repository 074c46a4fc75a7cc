// Soft bond-valence parameters: the 168 cations in order, the column
// coverage, empty cells empty in every field, and the cells given in full
// for six cations (all their other cells empty).
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "bond_valence/bond_valence.h"
#include "test_bond_valence_support.h"

namespace bv = tavelox::bond_valence;

namespace {

// The labels are in character order, so "B+3 " comes before "BA+2", unlike the species table,
// which goes by atomic number. Labels fill four characters, and the trailing blank of a one-letter
// symbol is part of the comparison.
const std::vector<std::string> kSoftLabels = {
    "AG+1", "AG+2", "AG+3", "AL+3", "AS+3", "AS+5", "AU+1", "AU+3", "B+3 ", "BA+2", "BE+2", "BI+3", "BI+5", "BR+7",
    "C+2 ", "C+4 ", "CA+2", "CD+2", "CE+3", "CE+4", "CL+3", "CL+5", "CL+7", "CO+1", "CO+2", "CO+3", "CO+4", "CR+2",
    "CR+3", "CR+4", "CR+5", "CR+6", "CS+1", "CU+1", "CU+2", "CU+3", "D+1 ", "DY+3", "ER+3", "EU+2", "EU+3", "FE+2",
    "FE+3", "FE+4", "GA+1", "GA+3", "GD+3", "GE+2", "GE+4", "H+1 ", "HF+4", "HG+1", "HG+2", "HO+3", "HX+1", "I+5 ",
    "I+7 ", "IN+1", "IN+3", "IR+3", "IR+4", "IR+5", "K+1 ", "LA+3", "LI+1", "LU+3", "MG+2", "MN+2", "MN+3", "MN+4",
    "MN+5", "MN+6", "MN+7", "MO+2", "MO+3", "MO+4", "MO+5", "MO+6", "N+3 ", "N+5 ", "NA+1", "NB+2", "NB+3", "NB+4",
    "NB+5", "ND+3", "NH+1", "NI+2", "NI+3", "NI+4", "OS+4", "OS+5", "OS+6", "OS+7", "OS+8", "P+3 ", "P+5 ", "PB+2",
    "PB+4", "PD+2", "PD+4", "PR+3", "PT+2", "PT+3", "PT+4", "PT+5", "RB+1", "RE+3", "RE+4", "RE+5", "RE+6", "RE+7",
    "RH+3", "RH+4", "RU+3", "RU+4", "RU+5", "RU+6", "S+4 ", "S+6 ", "SB+3", "SB+5", "SC+3", "SE+4", "SE+6", "SI+4",
    "SM+3", "SN+2", "SN+4", "SR+2", "TA+2", "TA+3", "TA+4", "TA+5", "TB+3", "TB+4", "TC+4", "TC+7", "TE+2", "TE+4",
    "TE+6", "TH+4", "TI+2", "TI+3", "TI+4", "TL+1", "TL+3", "TM+3", "U+6 ", "V+2 ", "V+3 ", "V+4 ", "V+5 ", "W+2 ",
    "W+3 ", "W+4 ", "W+5 ", "W+6 ", "XE+2", "XE+4", "XE+6", "Y+3 ", "YB+2", "YB+3", "ZN+2", "ZR+2", "ZR+3", "ZR+4"};

TEST(SoftTable, CationsInTableOrder) {
  bv::Set_Soft_BV_Table();
  // Both sizes are asserted because the loop runs over the label list and uses the same index in
  // the table.
  ASSERT_EQ(bv::Soft_BV_Table.size(), 168u);
  ASSERT_EQ(kSoftLabels.size(), 168u);
  for (std::size_t i = 0; i < kSoftLabels.size(); ++i) {
    // The trace shows the row number counted from 1, the same number soft_bv_index returns.
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(bv::Soft_BV_Table[i].Symb.view(), kSoftLabels[i]);
  }
  EXPECT_EQ(bv::Soft_BV_Table[8].Symb.view(), "B+3 ");
  // HX+1 and D+1 have rows and oxide parameters of their own beside H+1.
  const auto& h = bv::Soft_BV_Table[static_cast<std::size_t>(bv::soft_bv_index("H+1 ") - 1)];
  const auto& hx = bv::Soft_BV_Table[static_cast<std::size_t>(bv::soft_bv_index("HX+1") - 1)];
  const auto& d = bv::Soft_BV_Table[static_cast<std::size_t>(bv::soft_bv_index("D+1 ") - 1)];
  EXPECT_NE(hx.R0[0], h.R0[0]);
  EXPECT_NE(d.R0[0], h.R0[0]);
  EXPECT_GT(hx.R0[0], 0.0f);
  EXPECT_GT(d.R0[0], 0.0f);
}

// Coverage and the shape of every cell: an empty R0 empties its column, a
// filled one has a softness, a cut-off and one of the three references.
TEST(SoftTable, CoverageAndEmptyCells) {
  // Rows per column O-2 .. N-3 of the source files (the documented 148 oxides;
  // the others at least 21 each).
  const std::vector<int> filled_per_column = {148, 104, 94, 55, 49, 89, 56, 45, 36};
  bv::Set_Soft_BV_Table();
  // One counter for each anion column, including those past the nine with an expected count, so
  // that these can be shown to stay empty.
  std::vector<int> filled(bv::kBV_Anions, 0);
  std::set<int> codes;
  for (const auto& e : bv::Soft_BV_Table) {
    SCOPED_TRACE(e.Symb.str());
    for (std::size_t j = 0; j < bv::kBV_Anions; ++j) {
      SCOPED_TRACE(bv::BV_Anion_List[j]);
      // An R0 of exactly 0 marks an empty cell; the value is stored and not computed, so the exact
      // comparison is right. Here B0 is 0 as well, whereas an empty classical cell holds B0 0.37.
      if (e.R0[j] == 0.0f) {
        EXPECT_EQ(e.B0[j], 0.0f);
        EXPECT_EQ(e.Nc[j], 0.0f);
        EXPECT_EQ(e.Rcut[j], 0.0f);
        EXPECT_EQ(e.Reference[j], 0);
        continue;
      }
      ++filled[j];
      // Codes are collected from filled cells only. The comparison at the end then fails for a
      // stray code, for a filled cell with code 0, and also if one of the three references is
      // never used.
      codes.insert(e.Reference[j]);
      EXPECT_GT(e.R0[j], 0.5f);
      EXPECT_LT(e.R0[j], 3.5f);
      EXPECT_GT(e.B0[j], 0.0f);
      // Nc may be 0 in a filled cell: AG+1 with SE-2 has R0 2.17409 and Nc 0. Nc can therefore not
      // be used to tell whether a cell is empty.
      EXPECT_GE(e.Nc[j], 0.0f);
      // The cut-off has to lie beyond R0, as for H+1 with O-2, where it is 4.0 against 0.87045.
      EXPECT_GT(e.Rcut[j], e.R0[j]);
    }
  }
  for (std::size_t j = 0; j < filled_per_column.size(); ++j) {
    EXPECT_EQ(filled[j], filled_per_column[j]) << bv::BV_Anion_List[j];
    EXPECT_GE(filled[j], 21) << bv::BV_Anion_List[j];
  }
  // From the tenth anion on, the soft table has no values at all, so a pair with such an anion can
  // get none from it.
  for (std::size_t j = 9; j < bv::kBV_Anions; ++j) EXPECT_EQ(filled[j], 0) << bv::BV_Anion_List[j];
  EXPECT_EQ(codes, (std::set<int>{33, 34, 35}));
}

// One filled cell, with its column given by the anion label. The order of the members is that of
// the positional initializers below, so swapping two of the floats would go unnoticed by the
// compiler.
struct SoftCell {
  const char* cation;
  const char* anion;
  float r0, b, nc, rcut;
  int code;
};

// Every filled cell of AG+1, AL+3, FE+3, H+1, SI+4 and ZR+4.
const SoftCell kGivenCells[] = {
    {"AG+1", "O-2 ", 1.78239f, 0.394f, 4.438f, 5.0f, 33}, {"AG+1", "F-1 ", 1.58298f, 0.498f, 9.0f, 5.0f, 34},
    {"AG+1", "CL-1", 1.98819f, 0.429f, 5.667f, 5.0f, 34}, {"AG+1", "BR-1", 2.03699f, 0.47f, 5.0f, 5.5f, 34},
    {"AG+1", "I-1 ", 2.08036f, 0.53f, 4.692f, 6.0f, 34},  {"AG+1", "S-2 ", 2.11006f, 0.365f, 3.308f, 5.0f, 34},
    {"AG+1", "SE-2", 2.17409f, 0.385f, 0.0f, 5.0f, 34},   {"AG+1", "TE-2", 2.34487f, 0.42f, 0.0f, 5.0f, 34},
    {"AL+3", "O-2 ", 1.59901f, 0.424f, 5.327f, 5.0f, 33}, {"AL+3", "F-1 ", 1.4197f, 0.519f, 0.0f, 5.5f, 34},
    {"AL+3", "CL-1", 1.89795f, 0.646f, 0.0f, 6.5f, 34},   {"AL+3", "BR-1", 2.04045f, 0.687f, 0.0f, 7.0f, 34},
    {"AL+3", "I-1 ", 2.24648f, 0.747f, 0.0f, 7.0f, 34},   {"AL+3", "S-2 ", 2.05965f, 0.55f, 4.077f, 6.0f, 34},
    {"AL+3", "SE-2", 2.17392f, 0.582f, 0.0f, 6.5f, 34},   {"AL+3", "TE-2", 2.38658f, 0.632f, 0.0f, 7.0f, 34},
    {"AL+3", "N-3 ", 1.69564f, 0.502f, 0.0f, 6.0f, 34},   {"FE+3", "O-2 ", 1.7084f, 0.42f, 5.733f, 5.0f, 33},
    {"FE+3", "F-1 ", 1.63674f, 0.411f, 5.992f, 5.0f, 34}, {"FE+3", "CL-1", 1.98266f, 0.538f, 5.429f, 6.0f, 34},
    {"FE+3", "BR-1", 2.13627f, 0.578f, 4.0f, 6.5f, 34},   {"FE+3", "I-1 ", 2.37658f, 0.523f, 4.0f, 6.0f, 34},
    {"H+1 ", "O-2 ", 0.87045f, 0.457f, 1.923f, 4.0f, 33}, {"H+1 ", "F-1 ", 0.70779f, 0.558f, 2.0f, 4.5f, 35},
    {"H+1 ", "CL-1", 1.0104f, 0.685f, 6.333f, 5.5f, 34},  {"H+1 ", "BR-1", 1.2f, 0.725f, 0.0f, 6.0f, 34},
    {"H+1 ", "I-1 ", 1.29f, 0.786f, 0.0f, 6.5f, 34},      {"H+1 ", "S-2 ", 1.19164f, 0.591f, 1.0f, 5.5f, 35},
    {"H+1 ", "SE-2", 1.2975f, 0.625f, 0.0f, 6.0f, 34},    {"H+1 ", "TE-2", 1.4039f, 0.678f, 0.0f, 6.5f, 34},
    {"H+1 ", "N-3 ", 0.91281f, 0.54f, 0.0f, 5.0f, 34},    {"SI+4", "O-2 ", 1.60817f, 0.432f, 4.1f, 5.0f, 34},
    {"SI+4", "F-1 ", 1.45654f, 0.529f, 0.0f, 5.5f, 34},   {"SI+4", "S-2 ", 2.09975f, 0.56f, 4.0f, 6.5f, 34},
    {"SI+4", "SE-2", 2.23551f, 0.529f, 0.0f, 5.5f, 34},   {"SI+4", "N-3 ", 1.69319f, 0.511f, 0.0f, 6.0f, 34},
    {"ZR+4", "O-2 ", 1.84505f, 0.49f, 6.765f, 5.5f, 33},  {"ZR+4", "F-1 ", 1.83174f, 0.388f, 7.146f, 5.5f, 34},
    {"ZR+4", "CL-1", 2.18437f, 0.608f, 6.0f, 6.5f, 34},   {"ZR+4", "BR-1", 2.32815f, 0.648f, 6.0f, 7.0f, 34},
    {"ZR+4", "S-2 ", 2.26265f, 0.626f, 6.333f, 7.0f, 34},
};

TEST(SoftTable, CellsGivenInFull) {
  // Guards the list itself: 8 cells for AG+1, 9 for AL+3, 5 for FE+3, 9 for H+1 and 5 each for
  // SI+4 and ZR+4.
  ASSERT_EQ(std::size(kGivenCells), 41u);
  bv::Set_Soft_BV_Table();
  std::map<std::string, std::map<int, const SoftCell*>> given;
  // The inner key is the anion position counted from 1. A label without its blank, such as "O-2",
  // would get key 0, which the loop below never asks for, and its column would then be expected
  // empty. The pointers stay valid because kGivenCells is static.
  for (const auto& c : kGivenCells) given[c.cation][bv::bv_anion_position(c.anion)] = &c;
  for (const auto& [cation, cells] : given) {
    SCOPED_TRACE(cation);
    const int k = bv::soft_bv_index(cation);
    ASSERT_GT(k, 0);
    const auto& e = bv::Soft_BV_Table[static_cast<std::size_t>(k - 1)];
    for (std::size_t j = 0; j < bv::kBV_Anions; ++j) {
      SCOPED_TRACE(bv::BV_Anion_List[j]);
      // The map counts columns from 1 and the table from 0, so j + 1 is looked up. A column that
      // was not given yields a null pointer, and every field is then expected to be 0: AG+1 has no
      // N-3 entry, so a value there would fail the test.
      const auto it = cells.find(static_cast<int>(j) + 1);
      const SoftCell* c = it == cells.end() ? nullptr : it->second;
      EXPECT_FLOAT_EQ(e.R0[j], c ? c->r0 : 0.0f);
      EXPECT_FLOAT_EQ(e.B0[j], c ? c->b : 0.0f);
      EXPECT_FLOAT_EQ(e.Nc[j], c ? c->nc : 0.0f);
      EXPECT_FLOAT_EQ(e.Rcut[j], c ? c->rcut : 0.0f);
      EXPECT_EQ(e.Reference[j], c ? c->code : 0);
    }
  }
}

}  // namespace
