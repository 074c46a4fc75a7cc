// Classical bond-valence parameters: the 247 labels, the cell, B0 and
// reference-code counts of the documented table, the records given in full,
// the reference list, and an independent screen of every extrapolated (code 2)
// cell against the element-parameter estimate of O'Keeffe & Brese (1991).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bond_valence/bond_valence.h"
#include "foundations/core_ascii.h"
#include "test_bond_valence_support.h"
#include "testing/test_support_fixture_table.h"

namespace bv = tavelox::bond_valence;
using bv::testing::element_of;

namespace {

// Expected labels in table order, so position i here stands for record i + 1. Each label is padded
// with blanks to four characters, and the comparison includes the padding: "B+3 " matches, "B+3"
// would not. The repeated "CF+3" at index 42 is intentional and must stay, since removing it would
// shift every later label by one record.
const std::vector<std::string> kParamLabels = {
    "AC+3", "AG+1", "AG+2", "AG+3", "AG+9", "AL+3", "AM+3", "AM+4", "AM+5", "AM+6", "AS+2", "AS+3", "AS+5", "AU+1",
    "AU+3", "AU+5", "AU+9", "B+3 ", "BA+2", "BE+2", "BI+2", "BI+3", "BI+5", "BI+9", "BK+3", "BK+4", "BR+3", "BR+5",
    "BR+7", "C+2 ", "C+4 ", "C+9 ", "CA+2", "CD+2", "CE+3", "CE+4", "CE+9", "CF+3", "CF+4", "CL+3", "CL+5", "CL+7",
    "CF+3", "CM+3", "CM+4", "CO+1", "CO+2", "CO+3", "CO+4", "CO+9", "CR+2", "CR+3", "CR+4", "CR+5", "CR+6", "CR+9",
    "CS+1", "CU+1", "CU+2", "CU+3", "DY+2", "DY+3", "DY+9", "ER+2", "ER+3", "ER+9", "ES+3", "EU+2", "EU+3", "EU+9",
    "FE+2", "FE+3", "FE+4", "FE+6", "FE+9", "GA+1", "GA+3", "GA+9", "GD+2", "GD+3", "GD+9", "GE+4", "GE+9", "H+1 ",
    "HF+3", "HF+4", "HF+9", "HG+1", "HG+2", "HG+9", "HO+3", "HO+9", "I+1 ", "I+3 ", "I+5 ", "I+7 ", "IN+1", "IN+3",
    "IN+9", "IR+4", "IR+5", "IR+9", "K+1 ", "KR+2", "LA+3", "LI+1", "LU+3", "MG+2", "MN+2", "MN+3", "MN+4", "MN+6",
    "MN+7", "MN+9", "MO+3", "MO+4", "MO+5", "MO+6", "MO+9", "N+3 ", "N+5 ", "NA+1", "NB+3", "NB+4", "NB+5", "NB+9",
    "ND+2", "ND+3", "NH+1", "NI+2", "NI+3", "NI+4", "NI+9", "NP+3", "NP+4", "NP+5", "NP+6", "NP+7", "O+2 ", "OS+4",
    "OS+5", "OS+6", "OS+8", "P+3 ", "P+4 ", "P+5 ", "P+9 ", "PA+4", "PA+5", "PB+2", "PB+4", "PB+9", "PD+2", "PD+4",
    "PD+9", "PM+3", "PO+4", "PR+3", "PT+2", "PT+3", "PT+4", "PT+9", "PU+3", "PU+4", "PU+5", "PU+6", "PU+7", "RB+1",
    "RE+1", "RE+3", "RE+4", "RE+5", "RE+6", "RE+7", "RE+9", "RH+3", "RH+4", "RH+5", "RH+9", "RU+2", "RU+3", "RU+4",
    "RU+5", "RU+6", "RU+7", "RU+9", "S+2 ", "S+4 ", "S+6 ", "S+9 ", "SB+3", "SB+5", "SB+9", "SC+3", "SE+2", "SE+4",
    "SE+6", "SE+9", "SI+4", "SM+3", "SN+2", "SN+3", "SN+4", "SN+9", "SR+2", "TA+4", "TA+5", "TA+9", "TB+3", "TC+4",
    "TC+7", "TE+4", "TE+6", "TE+9", "TH+4", "TI+2", "TI+3", "TI+4", "TI+9", "TL+1", "TL+3", "TL+9", "TM+3", "U+2 ",
    "U+3 ", "U+4 ", "U+5 ", "U+6 ", "U+9 ", "V+1 ", "V+2 ", "V+3 ", "V+4 ", "V+5 ", "V+9 ", "W+5 ", "W+6 ", "W+9 ",
    "XE+2", "XE+4", "XE+6", "XE+8", "Y+3 ", "YB+3", "ZN+2", "ZR+2", "ZR+4"};

// Looks up a record by its 1-based number, the numbering used in the comments and in the results
// of bv_param_index: record(43) reads element 42.
const bv::BV_Param_Entry_Type& record(int k) { return bv::BV_Param_Table.at(static_cast<std::size_t>(k - 1)); }

// Walks the table and the expected labels in step, collecting distinct element symbols and
// counting charge digits of 9 on the way. The order check compares neighbours, so the repeated
// label needs special treatment.
TEST(ParamTable, LabelsInTableOrder) {
  bv::Fill_BV_Param_Table();
  // Both size checks are fatal because the loop indexes the two containers with the same i; a
  // shorter table would otherwise be read past its end.
  ASSERT_EQ(bv::BV_Param_Table.size(), 247u);
  ASSERT_EQ(kParamLabels.size(), 247u);
  std::set<std::string> elements;
  int nines = 0;
  for (std::size_t i = 0; i < kParamLabels.size(); ++i) {
    SCOPED_TRACE(i + 1);
    const auto& e = bv::BV_Param_Table[i];
    EXPECT_EQ(e.Symb.view(), kParamLabels[i]);
    elements.insert(element_of(e.Symb.view()));
    // Takes the character right after the plus sign, which works for one- and two-letter symbols
    // alike: "U+9 " and "AG+9" both count.
    if (e.Symb[e.Symb.view().find('+') + 1] == '9') ++nines;
    // Ascending character order, record 43 (the second CF+3) apart.
    if (i > 0 && i != 42 && i != 43) {
      EXPECT_LT(bv::BV_Param_Table[i - 1].Symb.str(), e.Symb.str());
    }
  }
  // Closes the gap left by the skipped comparisons. Indices 42 and 43 are the two that involve the
  // repeated label, so CL+7 (index 41) is compared directly with CM+3 (index 43), which keeps the
  // rest of the table in one ascending chain.
  EXPECT_LT(bv::BV_Param_Table[41].Symb.str(), bv::BV_Param_Table[43].Symb.str());
  EXPECT_EQ(elements.size(), 92u);  // 91 elements and NH
  EXPECT_EQ(nines, 41);
}

// Counts of the whole table: filled cells per anion, B0 values, reference
// codes and the R0 range; R0 > 0 exactly where the code is.
TEST(ParamTable, CellCountsOfTheDocumentedTable) {
  // Expected number of filled cells per anion column. The 14 counts add up to 1312, as do the B0
  // and reference-code counts below, so changing one cell of the table usually means adjusting
  // several of these maps together.
  const std::map<std::string, int> per_anion = {
      {"O-2 ", 182}, {"F-1 ", 169}, {"CL-1", 143}, {"BR-1", 125}, {"I-1 ", 99}, {"S-2 ", 128}, {"SE-2", 78},
      {"TE-2", 70},  {"N-3 ", 109}, {"P-3 ", 68},  {"AS-3", 68},  {"H-1 ", 68}, {"O-1 ", 1},   {"SE-1", 4}};
  // B0 of the filled cells in thousandths of an angstrom.
  const std::map<int, int> b0_counts = {{370, 1181}, {350, 66}, {400, 56}, {300, 1}, {340, 2}, {380, 1},
                                        {420, 1},    {490, 1},  {519, 1},  {558, 1}, {940, 1}};
  // Code 2 holds the documented 795 cells and the one whose private
  // communication (code 32) no published source identifies.
  const std::map<int, int> code_counts = {{1, 131}, {2, 796}, {4, 2},  {5, 267}, {7, 1},   {9, 1},  {10, 19},
                                          {11, 2},  {12, 7},  {13, 1}, {15, 6},  {16, 68}, {17, 1}, {18, 1},
                                          {19, 3},  {20, 1},  {23, 1}, {26, 1},  {27, 2},  {34, 1}};
  bv::Fill_BV_Param_Table();
  std::map<std::string, int> anions;
  std::map<int, int> b0s, codes;
  int filled = 0;
  // The starting values lie outside the expected R0 range, so the first filled cell replaces both.
  // The strict comparisons further down keep the earliest cell in table order when two are equal.
  float r0_min = 100.0f, r0_max = 0.0f;
  std::string at_min, at_max;
  for (const auto& e : bv::BV_Param_Table) {
    SCOPED_TRACE(e.Symb.str());
    int in_record = 0;
    for (std::size_t j = 0; j < bv::kBV_Anions; ++j) {
      // Tests both directions at once: a distance without a reference fails, and so does a
      // reference without a distance.
      EXPECT_EQ(e.R0[j] > 0.0f, e.Reference[j] > 0) << bv::BV_Anion_List[j];
      EXPECT_GE(e.R0[j], 0.0f);
      EXPECT_GE(e.Reference[j], 0);
      // A code doubles as an index into the reference list, so it has to stay below the list's
      // length.
      EXPECT_LT(e.Reference[j], bv::kBV_References);
      if (e.R0[j] == 0.0f) {
        // An empty cell still carries the default B0 of 0.37 rather than zero.
        EXPECT_FLOAT_EQ(e.B0[j], 0.37f) << bv::BV_Anion_List[j];
        // Leaving here keeps empty cells out of every tally and, above all, out of the minimum,
        // which a zero R0 would otherwise win.
        continue;
      }
      ++filled;
      ++in_record;
      ++anions[std::string(bv::BV_Anion_List[j])];
      // Rounding to whole thousandths gives an exact integer key, for example 0.558 becomes 558.
      // Plain truncation could drop a unit when the float product falls just below the integer.
      ++b0s[static_cast<int>(std::lround(e.B0[j] * 1000.0f))];
      ++codes[e.Reference[j]];
      if (e.R0[j] < r0_min) {
        r0_min = e.R0[j];
        at_min = e.Symb.str() + std::string(bv::BV_Anion_List[j]);
      }
      if (e.R0[j] > r0_max) {
        r0_max = e.R0[j];
        at_max = e.Symb.str() + std::string(bv::BV_Anion_List[j]);
      }
    }
    EXPECT_GE(in_record, 1);
  }
  EXPECT_EQ(filled, 1312);
  // Map equality compares keys as well as counts, so an anion, B0 value or code that is not
  // expected fails even if the totals still agree.
  EXPECT_EQ(anions, per_anion);
  EXPECT_EQ(b0s, b0_counts);
  EXPECT_EQ(codes, code_counts);
  EXPECT_EQ(codes.count(32), 0u);
  EXPECT_FLOAT_EQ(r0_min, 0.569f);
  // The name is the padded label followed by the padded anion, hence the blank in the middle and
  // at the end.
  EXPECT_EQ(at_min, "H+1 O-2 ");
  EXPECT_FLOAT_EQ(r0_max, 3.18f);
  EXPECT_EQ(at_max, "CS+1I-1 ");
}

// Who cites what: the lanthanide/actinide reference (code 16) with its
// softer B0 values, copper for code 12, the ammonium record for code 19.
TEST(ParamTable, ReferenceCodesGoWithTheirRecords) {
  bv::Fill_BV_Param_Table();
  int b040 = 0, b035 = 0;
  for (const auto& e : bv::BV_Param_Table) {
    for (std::size_t j = 0; j < bv::kBV_Anions; ++j) {
      if (e.Reference[j] == 16) {
        if (e.B0[j] == 0.40f) ++b040;
        if (e.B0[j] == 0.35f) ++b035;
      }
      if (e.Reference[j] == 12) {
        // The check runs one way only: code 12 implies copper, while copper records are free to
        // cite other references.
        EXPECT_EQ(element_of(e.Symb.view()), "CU");
      }
      if (e.Reference[j] == 19) {
        EXPECT_EQ(e.Symb.view(), "NH+1");
      }
    }
  }
  // The two counts make 67 of the 68 cells with code 16; the remaining one has a B0 other than
  // 0.40 or 0.35.
  EXPECT_EQ(b040, 54);
  EXPECT_EQ(b035, 13);
}

// One expected filled cell. The anion must be spelled with its padding exactly as in
// BV_Anion_List, because it is matched by text to find its column.
struct Cell {
  const char* anion;
  float r0, b0;
  int code;
};

// Checks whole records, not just the listed cells: every anion column missing from a record's list
// must be empty, with R0 0, B0 0.37 and code 0. A cell added to one of these records therefore has
// to be added here too.
TEST(ParamTable, RecordsGivenInFull) {
  const std::vector<std::pair<int, std::vector<Cell>>> records = {
      {1,
       {{"O-2 ", 2.24f, 0.37f, 2}, {"F-1 ", 2.13f, 0.37f, 2}, {"CL-1", 2.63f, 0.37f, 2}, {"BR-1", 2.75f, 0.40f, 16}}},
      {2,
       {{"O-2 ", 1.842f, 0.37f, 1}, {"F-1 ", 1.80f, 0.37f, 2}, {"CL-1", 2.09f, 0.37f, 2}, {"S-2 ", 2.119f, 0.37f, 1}}},
      {5,
       {{"BR-1", 2.22f, 0.37f, 2},
        {"I-1 ", 2.38f, 0.37f, 2},
        {"SE-2", 2.26f, 0.37f, 2},
        {"TE-2", 2.51f, 0.37f, 2},
        {"N-3 ", 1.85f, 0.37f, 2},
        {"P-3 ", 2.22f, 0.37f, 2},
        {"AS-3", 2.30f, 0.37f, 2},
        {"H-1 ", 1.50f, 0.37f, 2}}},
      {43, {{"CL-1", 2.45f, 0.37f, 2}}},
      {84, {{"O-2 ", 0.569f, 0.94f, 5}, {"F-1 ", 0.70779f, 0.558f, 34}}},
      {129, {{"O-2 ", 2.226f, 0.37f, 19}, {"F-1 ", 2.129f, 0.37f, 19}, {"CL-1", 2.619f, 0.37f, 19}}},
      {244,
       {{"O-2 ", 1.965f, 0.37f, 1},
        {"F-1 ", 1.875f, 0.37f, 2},
        {"CL-1", 2.371f, 0.37f, 2},
        {"BR-1", 2.451f, 0.37f, 2},
        {"I-1 ", 2.72f, 0.37f, 2},
        {"S-2 ", 2.43f, 0.37f, 2},
        {"SE-2", 2.56f, 0.37f, 2},
        {"TE-2", 2.76f, 0.37f, 2},
        {"N-3 ", 2.12f, 0.37f, 2},
        {"P-3 ", 2.53f, 0.37f, 2},
        {"AS-3", 2.59f, 0.37f, 2},
        {"H-1 ", 1.82f, 0.37f, 2}}},
  };
  bv::Fill_BV_Param_Table();
  for (const auto& [k, cells] : records) {
    SCOPED_TRACE(k);
    const auto& e = record(k);
    for (std::size_t j = 0; j < bv::kBV_Anions; ++j) {
      SCOPED_TRACE(bv::BV_Anion_List[j]);
      // Stays null when the record lists no cell for this anion, which selects the empty-cell
      // values in the three checks below.
      const Cell* c = nullptr;
      for (const auto& cell : cells)
        if (bv::BV_Anion_List[j] == cell.anion) c = &cell;
      EXPECT_FLOAT_EQ(e.R0[j], c ? c->r0 : 0.0f);
      EXPECT_FLOAT_EQ(e.B0[j], c ? c->b0 : 0.37f);
      EXPECT_EQ(e.Reference[j], c ? c->code : 0);
    }
  }
  // Record 43 repeats record 38's label and chloride cell; the look-up stops at 38.
  EXPECT_EQ(record(43).Symb, record(38).Symb);
  EXPECT_EQ(record(43).R0[2], record(38).R0[2]);
  EXPECT_EQ(bv::bv_param_index("CF+3"), 38);
}

// ------------------------------------------------------------ references

TEST(ReferenceList, EntriesWithTheirRoles) {
  // Year of each entry as the reference list documents it (0: none).
  const std::vector<std::vector<const char*>> years = {
      {},       {"1985"}, {"1991"}, {"2001"}, {"1995"},         {},       {"1984"}, {"1997"}, {"1998"}, {"1998"},
      {"1993"}, {"1997"}, {"1999"}, {"2002"}, {"1963", "1975"}, {"1975"}, {"1978"}, {"2001"}, {"1997"}, {"2000"},
      {"1996"}, {"1999"}, {"1999"}, {"2000"}, {"1999"},         {"1999"}, {"2000"}, {"2001"}, {"2002"}, {"2002"},
      {"2004"}, {"2004"}, {},       {"2011"}, {"2013"},         {"2004"}};
  // Guards the hand-written year rows: row k belongs to reference code k, and a dropped row would
  // shift all later years onto the wrong entries.
  ASSERT_EQ(years.size(), 36u);
  ASSERT_EQ(bv::BV_Reference_List.size(), 36u);
  EXPECT_EQ(bv::BV_Reference_List[0], "Unknown");
  for (std::size_t k = 0; k < bv::BV_Reference_List.size(); ++k) {
    SCOPED_TRACE(k);
    const std::string_view text = bv::BV_Reference_List[k];
    EXPECT_FALSE(text.empty());
    EXPECT_LE(text.size(), 80u);
    EXPECT_NE(text.back(), ' ');
    // Entries with an empty year row pass through without a check, while entry 14 must contain
    // both 1963 and 1975.
    for (const char* y : years[k]) EXPECT_NE(text.find(y), std::string_view::npos) << y;
  }
  // These two entries have no year to test, so their wording is checked instead, in upper case to
  // ignore capitalisation.
  for (const std::size_t k : {5u, 32u})
    EXPECT_NE(tavelox::upper_ascii(bv::BV_Reference_List[k]).find("PRIVATE COMMUNICATION"), std::string::npos) << k;
  const std::vector<std::pair<std::size_t, std::string>> remarks = {
      {1, "(empirical)"}, {2, "(extrapolated)"}, {3, "(includes second neighbours)"}};
  for (const auto& [k, remark] : remarks) {
    const std::string_view text = bv::BV_Reference_List[k];
    // Must be fatal: the subtraction below is unsigned and would wrap around for a text shorter
    // than the remark, making substr throw.
    ASSERT_GE(text.size(), remark.size());
    EXPECT_EQ(text.substr(text.size() - remark.size()), remark) << k;
  }
}

// ----------------------------------------------- independent screen

// R0 = r_i + r_j - r_i r_j (sqrt c_i - sqrt c_j)^2 / (c_i r_i + c_j r_j),
// M. O'Keeffe & N. E. Brese, J. Am. Chem. Soc. 113, 3226 (1991). Every code-2
// cell (Brese & O'Keeffe's extrapolated table) must lie within 0.15 A of it,
// except the nine published outliers.
TEST(ParamTable, ExtrapolatedCellsAgreeWithTheElementEstimate) {
  tavelox::test_support::Fixture_Table elements(std::string(TAVELOX_TEST_DATA) +
                                                "/bond_valence_element_params_1991.tsv");
  std::map<std::string, std::pair<double, double>> rc;
  for (std::size_t i = 0; i < elements.size(); ++i)
    rc[tavelox::upper_ascii(elements.at(i, "element"))] = {elements.number(i, "r"), elements.number(i, "c")};
  // Keys are upper-cased element symbols, so a repeated element would overwrite its earlier row
  // and show up here as a smaller count.
  ASSERT_EQ(rc.size(), 75u);
  // Sb+9-H 2.77 (a misprint of 1.77), Sm+3-Cl 1.977 (2.466 in later
  // editions), and Ag+1-F, Cu+1-F, Cu+2-Cl, Pd+2-F, Tl+3-O/F/Cl.
  const std::set<std::string> outliers = {"SB+9H-1 ", "SM+3CL-1", "AG+1F-1 ", "CU+1F-1 ", "CU+2CL-1",
                                          "PD+2F-1 ", "TL+3O-2 ", "TL+3F-1 ", "TL+3CL-1"};
  bv::Fill_BV_Param_Table();
  int screened = 0;
  std::set<std::string> off;
  for (const auto& e : bv::BV_Param_Table) {
    const auto ci = rc.find(element_of(e.Symb.view()));
    for (std::size_t j = 0; j < bv::kBV_Anions; ++j) {
      if (e.Reference[j] != 2) continue;
      const auto aj = rc.find(element_of(bv::BV_Anion_List[j]));
      // Cells whose cation or anion has no element parameters cannot be estimated and are passed
      // over. The expected total of 751, out of 796 code 2 cells, keeps this skip from silently
      // growing.
      if (ci == rc.end() || aj == rc.end()) continue;
      ++screened;
      const auto [ri, c1] = ci->second;
      const auto [rj, c2] = aj->second;
      const double s = std::sqrt(c1) - std::sqrt(c2);
      // The estimate depends on the elements alone, so all charges of a cation share it. With
      // made-up values r = 1 for both and c = 4 and 1, s is 1 and the estimate is 2 - 1/5 = 1.8;
      // an R0 of 1.90 would pass and 2.00 would be recorded as off.
      const double estimate = ri + rj - ri * rj * s * s / (c1 * ri + c2 * rj);
      const std::string pair = e.Symb.str() + std::string(bv::BV_Anion_List[j]);
      if (std::fabs(e.R0[j] - estimate) > 0.15) off.insert(pair);
    }
  }
  EXPECT_EQ(screened, 751);
  // The sets must match exactly: a new deviating cell fails, and so does a listed outlier that
  // comes within the tolerance after a table change.
  EXPECT_EQ(off, outliers);
}

}  // namespace
