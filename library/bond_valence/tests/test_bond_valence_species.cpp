// Ion species table: the label list and every column rule checked on every
// row (atomic numbers and periods from the periodic table itself), the rows
// given in full, the look-up and the fill/free life cycle of all three tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bond_valence/bond_valence.h"
#include "test_bond_valence_support.h"

namespace bv = tavelox::bond_valence;
using bv::testing::charge_of;
using bv::testing::element_of;

namespace {

// Table order of the 183 labels, as the species table is documented.
const std::vector<std::string> kSpeciesLabels = {
    "H+1 ", "HX+1", "D+1 ", "LI+1", "BE+2", "B+3 ", "C+4 ", "C+2 ", "N+5 ", "N+3 ", "N-3 ", "O-2 ", "OX-2", "O+6 ",
    "F-1 ", "NA+1", "MG+2", "AL+3", "SI+4", "P+5 ", "P+3 ", "S-2 ", "S+6 ", "S+4 ", "CL+7", "CL+5", "CL+3", "CL-1",
    "AR-0", "K+1 ", "CA+2", "SC+3", "TI+4", "TI+3", "TI+2", "V+5 ", "V+4 ", "V+3 ", "V+2 ", "CR+6", "CR+4", "CR+3",
    "CR+2", "CR+5", "MN+7", "MN+6", "MN+5", "MN+4", "MN+3", "MN+2", "FE+3", "FE+2", "FE+4", "CO+3", "CO+4", "CO+2",
    "CO+1", "NI+2", "NI+4", "NI+3", "CU+2", "CU+3", "CU+1", "ZN+2", "GA+3", "GA+1", "GE+4", "GE+2", "AS+5", "AS+3",
    "SE+6", "SE+4", "SE-2", "BR+7", "BR+5", "BR-1", "KR-0", "RB+1", "SR+2", "Y+3 ", "ZR+4", "ZR+3", "ZR+2", "NB+5",
    "NB+4", "NB+3", "NB+2", "MO+6", "MO+5", "MO+4", "MO+3", "MO+2", "TC+7", "TC+4", "RU+6", "RU+5", "RU+4", "RU+3",
    "RH+4", "RH+3", "PD+2", "PD+4", "AG+1", "AG+3", "AG+2", "CD+2", "IN+3", "IN+1", "SN+4", "SN+2", "SB+5", "SB+3",
    "TE+6", "TE+4", "TE+2", "TE-2", "I+7 ", "I+5 ", "I-1 ", "XE+6", "XE+4", "XE+2", "CS+1", "BA+2", "LA+3", "CE+4",
    "CE+3", "PR+3", "ND+3", "SM+3", "EU+3", "EU+2", "GD+3", "TB+3", "TB+4", "DY+3", "HO+3", "ER+3", "TM+3", "YB+3",
    "YB+2", "LU+3", "HF+4", "TA+5", "TA+4", "TA+3", "TA+2", "W+6 ", "W+5 ", "W+4 ", "W+3 ", "W+2 ", "RE+7", "RE+6",
    "RE+5", "RE+4", "RE+3", "OS+8", "OS+7", "OS+6", "OS+5", "OS+4", "IR+5", "IR+4", "IR+3", "PT+2", "PT+5", "PT+4",
    "PT+3", "AU+3", "AU+1", "HG+2", "HG+1", "TL+3", "TL+1", "PB+4", "PB+2", "BI+5", "BI+3", "TH+4", "U+6 ", "NH+1",
    "DU-1"};

// The elements by atomic number, 1..92.
const std::vector<std::string> kElements = {
    "H",  "HE", "LI", "BE", "B",  "C",  "N",  "O",  "F",  "NE", "NA", "MG", "AL", "SI", "P",  "S",  "CL", "AR", "K",
    "CA", "SC", "TI", "V",  "CR", "MN", "FE", "CO", "NI", "CU", "ZN", "GA", "GE", "AS", "SE", "BR", "KR", "RB", "SR",
    "Y",  "ZR", "NB", "MO", "TC", "RU", "RH", "PD", "AG", "CD", "IN", "SN", "SB", "TE", "I",  "XE", "CS", "BA", "LA",
    "CE", "PR", "ND", "PM", "SM", "EU", "GD", "TB", "DY", "HO", "ER", "TM", "YB", "LU", "HF", "TA", "W",  "RE", "OS",
    "IR", "PT", "AU", "HG", "TL", "PB", "BI", "PO", "AT", "RN", "FR", "RA", "AC", "TH", "PA", "U"};

// The position in kElements counted from 1, so "FE" gives 26, or 0 for a symbol that is not an
// element, such as "NH". Symbols must be in capitals.
int atomic_number(const std::string& element) {
  const auto it = std::find(kElements.begin(), kElements.end(), element);
  return it == kElements.end() ? 0 : static_cast<int>(it - kElements.begin()) + 1;
}

// The element whose constants a row carries: the pseudo-symbols HX and D are
// hydrogen, OX is oxygen; NH and DU stand for no element.
std::string chemical_element(const std::string& symbol) {
  // Without this step HX, D and OX would get atomic number 0, as they are not in kElements, and
  // the checks of Z and period would fail for them.
  if (symbol == "HX" || symbol == "D") return "H";
  if (symbol == "OX") return "O";
  return symbol;
}

// Each limit is the atomic number of the noble gas that closes a period: 26 is above 18 and not
// above 36, so iron gives 4. A z of 0 would give 1, which is why NH and DU get their numbers
// separately.
int period(int z) {
  if (z <= 2) return 1;
  if (z <= 10) return 2;
  if (z <= 18) return 3;
  if (z <= 36) return 4;
  if (z <= 54) return 5;
  if (z <= 86) return 6;
  return 7;
}

bool in(const std::set<std::string>& s, const std::string& x) { return s.count(x) != 0; }

// Takes an index counted from 1, as Find_BV_Species returns it. For the 0 of an unknown label the
// subtraction wraps to a huge index, and at() throws instead of reading outside the table.
const bv::BV_Species_Entry_Type& row(int index) { return bv::BV_Species_Table.at(static_cast<std::size_t>(index - 1)); }

TEST(SpeciesTable, LabelsInTableOrder) {
  bv::Fill_BV_Species_Table();
  ASSERT_EQ(bv::BV_Species_Table.size(), 183u);
  ASSERT_EQ(kSpeciesLabels.size(), 183u);
  for (std::size_t i = 0; i < kSpeciesLabels.size(); ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(bv::BV_Species_Table[i].Symb.view(), kSpeciesLabels[i]);
  }
  // A label that occurs twice would leave one of its rows out of reach of a look-up that returns a
  // single index.
  std::set<std::string> unique;
  for (const auto& e : bv::BV_Species_Table) unique.insert(e.Symb.str());
  EXPECT_EQ(unique.size(), 183u);
}

// Every column rule on every row: one Z, group, class, quantum number and
// mass per symbol, the oxidation states, the periods and the ranges.
TEST(SpeciesTable, ColumnRulesHoldOnEveryRow) {
  // Groups are listed by symbol, not by charge, because all rows of a symbol must share one group.
  // A symbol in none of the sets is expected to have group 0.
  const std::set<std::string> group1 = {"H", "HX", "D", "LI", "NA", "K", "RB", "CS", "CU", "AG", "AU", "NH", "DU"};
  const std::set<std::string> group2 = {"BE", "MG", "CA", "SR", "BA", "ZN", "CD", "HG"};
  const std::set<std::string> group3 = {"B", "AL", "SC", "GA", "Y", "IN", "LU", "TL"};
  const std::set<std::string> group4 = {"C", "SI", "TI", "GE", "ZR", "SN", "HF", "PB"};
  const std::set<std::string> group5 = {"N", "P", "V", "AS", "NB", "SB", "TA", "BI"};
  const std::set<std::string> group6 = {"O", "OX", "S", "CR", "SE", "MO", "TE", "W"};
  const std::set<std::string> group7 = {"F", "CL", "MN", "BR", "TC", "I", "RE"};
  const std::set<std::string> group8 = {"AR", "KR", "XE", "FE", "CO", "NI", "RU", "RH", "PD", "OS", "IR", "PT"};
  const std::set<std::string> class0 = {"H", "HX", "D", "NH", "DU"};
  const std::set<std::string> class1 = {"LI", "BE", "B",  "C",  "N",  "O",  "OX", "F",  "NA", "MG", "AL", "SI", "P",
                                        "S",  "CL", "AR", "K",  "CA", "GA", "GE", "AS", "SE", "BR", "KR", "RB", "SR",
                                        "IN", "SN", "SB", "TE", "I",  "XE", "CS", "BA", "TL", "PB", "BI"};
  // These are the anion rows whose symbol also has cation rows, so that there is a radius to
  // compare with. F and OX have an anion row alone and are left out.
  const std::set<std::string> own_anion_radius = {"N-3 ", "O-2 ", "S-2 ", "CL-1", "SE-2", "BR-1", "TE-2", "I-1 "};

  bv::Fill_BV_Species_Table();
  ASSERT_EQ(bv::BV_Species_Table.size(), 183u);
  // Holds pointers into the species table, so the table must not be filled again or freed while
  // the map is in use.
  std::map<std::string, std::vector<const bv::BV_Species_Entry_Type*>> by_symbol;
  // The map sorts its symbols by character. This list keeps the order of their first row, which
  // the check of rising atomic numbers needs.
  std::vector<std::string> symbol_order;
  for (const auto& e : bv::BV_Species_Table) {
    const std::string sym = element_of(e.Symb.view());
    // The search has to come before the insertion below, since operator[] creates the key and the
    // symbol would then never count as new.
    if (by_symbol.find(sym) == by_symbol.end()) symbol_order.push_back(sym);
    by_symbol[sym].push_back(&e);
  }

  int last_z = 0;
  for (const auto& sym : symbol_order) {
    SCOPED_TRACE(sym);
    const auto& rows = by_symbol[sym];
    // The first row stands for its symbol: the shared columns are checked on it against the rules,
    // and further down every row of the symbol is compared with it.
    const auto& first = *rows.front();
    const std::string element = chemical_element(sym);
    const bool pseudo = sym == "NH" || sym == "DU";

    // Z is the element's atomic number; rows sorted by it (NH, DU last).
    EXPECT_EQ(first.Z, pseudo ? -1 : atomic_number(element));
    if (!pseudo) {
      // Equal numbers are allowed because H, HX and D all have 1, and O and OX both have 8.
      EXPECT_GE(first.Z, last_z);
      last_z = first.Z;
    }
    // The period of the element.
    int expected_n = pseudo ? (sym == "NH" ? 4 : 1) : period(atomic_number(element));
    EXPECT_EQ(first.Quantum_Number, expected_n);
    EXPECT_GE(first.Quantum_Number, 1);

    int expected_group = 0;
    if (in(group1, sym)) expected_group = 1;
    if (in(group2, sym)) expected_group = 2;
    if (in(group3, sym)) expected_group = 3;
    if (in(group4, sym)) expected_group = 4;
    if (in(group5, sym)) expected_group = 5;
    if (in(group6, sym)) expected_group = 6;
    if (in(group7, sym)) expected_group = 7;
    if (in(group8, sym)) expected_group = 8;
    const int z = atomic_number(element);
    // Having no group must be a known exception and not a forgotten symbol: the elements 57 to 70,
    // thorium (90) and uranium (92). Lutetium, 71, is listed in group 3 and so is not part of that
    // range.
    if (expected_group == 0) {
      EXPECT_TRUE((z >= 57 && z <= 70) || z == 90 || z == 92) << "no group for " << sym;
    }
    EXPECT_EQ(first.Group, expected_group);

    // The order of the tests matters: the listed symbols come first, then the three blocks of ten
    // atomic numbers for class 2. What is left keeps 3 and must again be 57 to 70, 90 or 92.
    // Hafnium, 72, gets class 2, lanthanum, 57, class 3.
    int expected_class = 3;
    if (in(class0, sym)) {
      expected_class = 0;
    } else if (in(class1, sym)) {
      expected_class = 1;
    } else if ((z >= 21 && z <= 30) || (z >= 39 && z <= 48) || (z >= 71 && z <= 80)) {
      expected_class = 2;
    } else {
      EXPECT_TRUE((z >= 57 && z <= 70) || z == 90 || z == 92) << "no class for " << sym;
    }
    EXPECT_EQ(first.Ion_Class, expected_class);

    // Main_Oxid_State: the first row's state, except the halogens and Xe.
    int main_state = first.Oxid_State;
    if (sym == "CL" || sym == "BR" || sym == "I") main_state = -1;
    if (sym == "XE") main_state = 0;
    EXPECT_EQ(first.Main_Oxid_State, main_state);
    // This and the next two checks go the other way, from the state to the symbols that may have
    // it. Selenium and tellurium are missing under -2 because their first rows are SE+6 and TE+6.
    if (first.Main_Oxid_State == -2) {
      EXPECT_TRUE(sym == "O" || sym == "OX" || sym == "S");
    }
    if (first.Main_Oxid_State == -1) {
      EXPECT_TRUE(sym == "F" || sym == "CL" || sym == "BR" || sym == "I" || sym == "DU");
    }
    if (first.Main_Oxid_State == 0) {
      EXPECT_TRUE(sym == "AR" || sym == "KR" || sym == "XE");
    }
    EXPECT_GE(first.Main_Oxid_State, -2);

    // A negative radius means that no cation row has been seen yet; the first one sets the value
    // the others must match exactly.
    float cation_radius = -1.0f;
    for (const auto* e : rows) {
      SCOPED_TRACE(e->Symb.str());
      EXPECT_EQ(e->Z, first.Z);
      EXPECT_EQ(e->Main_Oxid_State, first.Main_Oxid_State);
      EXPECT_EQ(e->Quantum_Number, first.Quantum_Number);
      EXPECT_EQ(e->Group, first.Group);
      EXPECT_EQ(e->Ion_Class, first.Ion_Class);
      // Compared without tolerance, since the rows of one symbol should carry the same constant.
      // HX and D are symbols of their own here and may have other masses than H.
      EXPECT_EQ(e->Mass, first.Mass);
      EXPECT_GT(e->Mass, 0.0f);
      // The charge is read from the label again, so a row whose label and oxidation state disagree
      // is caught.
      EXPECT_EQ(e->Oxid_State, charge_of(e->Symb.view()));
      // Softness: 0 for hydrogen and DU, 0.99999 for the noble gases and
      // TB+4, otherwise within the documented extremes.
      const std::string label = e->Symb.str();
      if (label == "H+1 " || label == "HX+1" || label == "D+1 " || label == "DU-1") {
        EXPECT_EQ(e->Softness, 0.0f);
      } else if (label == "AR-0" || label == "KR-0" || label == "TB+4") {
        EXPECT_FLOAT_EQ(e->Softness, 0.99999f);
      } else {
        // Both ends are reached: O+6 has 0.00333 and TA+2 has 0.32162, as checked after the loop.
        EXPECT_GE(e->Softness, 0.00333f);
        EXPECT_LE(e->Softness, 0.32162f);
      }
      // Radii: hydrogen 0.37, none for AR, KR and DU, one value for all
      // cation rows, a larger one of its own for an anion row.
      if (element == "H") {
        EXPECT_FLOAT_EQ(e->Ion_Radius, 0.37f);
      }
      if (label == "AR-0" || label == "KR-0" || label == "DU-1") {
        EXPECT_EQ(e->Ion_Radius, 0.0f);
      } else {
        EXPECT_GT(e->Ion_Radius, 0.0f);
      }
      if (e->Oxid_State > 0) {
        if (cation_radius < 0.0f) cation_radius = e->Ion_Radius;
        EXPECT_EQ(e->Ion_Radius, cation_radius);
      }
    }
    // A second pass is needed because an anion row can stand before the cation rows, as O-2 does
    // before O+6; in the first pass the cation radius would not be known yet. A symbol without
    // cation rows keeps the negative value and is skipped.
    for (const auto* e : rows)
      if (in(own_anion_radius, e->Symb.str()) && cation_radius > 0.0f) {
        EXPECT_GT(e->Ion_Radius, cation_radius);
      }
  }
  EXPECT_EQ(bv::BV_Species_Table[bv::Find_BV_Species("O+6 ") - 1].Softness, 0.00333f);
  EXPECT_EQ(bv::BV_Species_Table[bv::Find_BV_Species("TA+2") - 1].Softness, 0.32162f);
}

TEST(SpeciesTable, MainOxidationStatesNamedInTheDescription) {
  // Many labels here are not the row that sets the main state: AU+1 expects 3 because AU+3 comes
  // first, and TE+2 expects 6 because of TE+6. XE+2 and I+7 cover the exceptions to that rule.
  const std::vector<std::pair<std::string, int>> cases = {
      {"FE+3", 3}, {"CO+2", 3}, {"AU+1", 3}, {"NI+4", 2}, {"CU+1", 2}, {"PD+4", 2}, {"PT+5", 2},
      {"N-3 ", 5}, {"IR+3", 5}, {"SE-2", 6}, {"TE+2", 6}, {"RU+3", 6}, {"XE+2", 0}, {"I+7 ", -1}};
  bv::Fill_BV_Species_Table();
  for (const auto& [label, state] : cases) {
    SCOPED_TRACE(label);
    const int k = bv::Find_BV_Species(label);
    // Has to stop the case for an unknown label, since row() would throw for index 0.
    ASSERT_GT(k, 0);
    EXPECT_EQ(row(k).Main_Oxid_State, state);
  }
}

TEST(SpeciesTable, RowsGivenInFull) {
  // index counts from 1, so these rows also fix positions in the table, from H+1 at 1 to DU-1 at
  // 183.
  struct Full {
    int index;
    const char* symb;
    int z, oxid, main_oxid;
    float mass;
    int n, group, ion_class;
    float radius, softness;
  };
  const std::vector<Full> rows = {
      {1, "H+1 ", 1, 1, 1, 1.0079f, 1, 1, 0, 0.37f, 0.0f},
      {12, "O-2 ", 8, -2, -2, 15.9994f, 2, 6, 1, 1.33f, 0.14752f},
      {16, "NA+1", 11, 1, 1, 22.9898f, 3, 1, 1, 1.66f, 0.04746f},
      {29, "AR-0", 18, 0, 0, 39.948f, 3, 8, 1, 0.0f, 0.99999f},
      {51, "FE+3", 26, 3, 3, 55.845f, 4, 8, 2, 1.26f, 0.08271f},
      {133, "GD+3", 64, 3, 3, 157.25f, 6, 0, 3, 1.66f, 0.08538f},
      {182, "NH+1", -1, 1, 1, 18.04f, 4, 1, 0, 2.1f, 0.06993f},
      {183, "DU-1", -1, -1, -1, 1.0079f, 1, 1, 0, 0.0f, 0.0f},
  };
  bv::Fill_BV_Species_Table();
  for (const auto& r : rows) {
    SCOPED_TRACE(r.symb);
    const auto& e = row(r.index);
    EXPECT_EQ(e.Symb.view(), r.symb);
    EXPECT_EQ(e.Z, r.z);
    EXPECT_EQ(e.Oxid_State, r.oxid);
    EXPECT_EQ(e.Main_Oxid_State, r.main_oxid);
    EXPECT_FLOAT_EQ(e.Mass, r.mass);
    EXPECT_EQ(e.Quantum_Number, r.n);
    EXPECT_EQ(e.Group, r.group);
    EXPECT_EQ(e.Ion_Class, r.ion_class);
    EXPECT_FLOAT_EQ(e.Ion_Radius, r.radius);
    EXPECT_FLOAT_EQ(e.Softness, r.softness);
  }
}

// HX+1 and D+1 are hydrogen with another mass, OX-2 is oxide again; Li and B
// hold their period 2 like Be (the energy-landscape depths of their pairs
// need it), TB+4 is as soft as the noble gases, TB+3 is not.
TEST(SpeciesTable, PseudoSpeciesAndSingularRows) {
  bv::Fill_BV_Species_Table();
  // Compares the numeric columns except the mass, exactly; the labels differ by design. A column
  // added to the species entry has to be added here too, or a difference in it would pass.
  const auto same_but_mass = [](const bv::BV_Species_Entry_Type& a, const bv::BV_Species_Entry_Type& b) {
    return a.Z == b.Z && a.Oxid_State == b.Oxid_State && a.Main_Oxid_State == b.Main_Oxid_State &&
           a.Quantum_Number == b.Quantum_Number && a.Group == b.Group && a.Ion_Class == b.Ion_Class &&
           a.Ion_Radius == b.Ion_Radius && a.Softness == b.Softness;
  };
  const auto& h = row(bv::Find_BV_Species("H+1 "));
  const auto& hx = row(bv::Find_BV_Species("HX+1"));
  const auto& d = row(bv::Find_BV_Species("D+1 "));
  EXPECT_TRUE(same_but_mass(h, hx));
  EXPECT_TRUE(same_but_mass(h, d));
  EXPECT_FLOAT_EQ(hx.Mass, 1.008f);
  EXPECT_FLOAT_EQ(d.Mass, 2.0141f);
  const auto& o = row(bv::Find_BV_Species("O-2 "));
  const auto& ox = row(bv::Find_BV_Species("OX-2"));
  EXPECT_TRUE(same_but_mass(o, ox));
  EXPECT_EQ(o.Mass, ox.Mass);
  // The two labels must lead to separate rows; if OX-2 were just another name for O-2, the
  // comparisons above would hold trivially.
  EXPECT_NE(bv::Find_BV_Species("O-2 "), bv::Find_BV_Species("OX-2"));

  EXPECT_EQ(row(bv::Find_BV_Species("LI+1")).Quantum_Number, 2);
  EXPECT_EQ(row(bv::Find_BV_Species("B+3 ")).Quantum_Number, 2);
  EXPECT_EQ(row(bv::Find_BV_Species("BE+2")).Quantum_Number, 2);
  EXPECT_FLOAT_EQ(row(bv::Find_BV_Species("TB+4")).Softness, 0.99999f);
  EXPECT_FLOAT_EQ(row(bv::Find_BV_Species("TB+3")).Softness, 0.11187f);
}

// ------------------------------------------------------------ look-ups

struct LookupCase {
  const char* name;
  // The look-up is stored as a function and not as its result because the cases are built before
  // any test runs, when the tables have not been filled yet.
  std::function<int()> run;
  int expected;
};

// Prints the name in place of the bytes of the case, which holds a std::function and has no
// readable form of its own.
void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.name; }

class TableLookups : public ::testing::TestWithParam<LookupCase> {};

TEST_P(TableLookups, GiveTheDocumentedIndex) {
  // A case may look into any of the three tables, so all of them are filled before it runs.
  bv::Fill_BV_Species_Table();
  bv::Fill_BV_Param_Table();
  bv::Set_Soft_BV_Table();
  EXPECT_EQ(GetParam().run(), GetParam().expected);
}

// field 0 selects R0, 1 selects B0 and any other number the reference code. A label that is not
// found gives -1, which becomes -1000 when scaled and so cannot be mistaken for the 0 of an empty
// cell.
float param_cell(const char* cation, const char* anion, int field) {
  const int k = bv::bv_param_index(cation);
  const int j = bv::bv_anion_position(anion);
  if (k == 0 || j == 0) return -1.0f;
  const auto& e = bv::BV_Param_Table[static_cast<std::size_t>(k - 1)];
  const auto c = static_cast<std::size_t>(j - 1);
  return field == 0 ? e.R0[c] : field == 1 ? e.B0[c] : static_cast<float>(e.Reference[c]);
}

// Field values scaled to integers so that one table holds every look-up.
int milli(float x) { return static_cast<int>(x * 1000.0f + (x >= 0.0f ? 0.5f : -0.5f)); }

// The look-ups treat blanks differently. Find_BV_Species takes "O-2" and "FE+3" with extra blanks,
// while the classical, soft and anion look-ups need the exact four characters: "B+3" gives 0 in
// both parameter tables. Results count from 1. Scaled values are thousandths, rounded to the
// nearest: 0.37 gives 370, and reference code 5 gives 5000. Soft_BV_Radius answers 1.0, here 1000,
// for an unknown label and for AR-0, whose radius is 0.
const LookupCase kLookupCases[] = {
    {"Species_FE3", [] { return bv::Find_BV_Species("FE+3"); }, 51},
    {"Species_DU_last_index", [] { return bv::Find_BV_Species("DU-1"); }, 183},
    {"Species_O2_without_blank", [] { return bv::Find_BV_Species("O-2"); }, 12},
    {"Species_lower_case", [] { return bv::Find_BV_Species("o-2 "); }, 0},
    {"Species_sign_after_digit", [] { return bv::Find_BV_Species("O2- "); }, 0},
    {"Species_helium_absent", [] { return bv::Find_BV_Species("HE+2"); }, 0},
    {"Species_AR0", [] { return bv::Find_BV_Species("AR-0"); }, 29},
    {"Species_longer_key_blank_padded", [] { return bv::Find_BV_Species("FE+3   "); }, 51},
    {"Radius_AR0_has_none", [] { return milli(bv::Soft_BV_Radius("AR-0")); }, 1000},
    {"Radius_FE3", [] { return milli(bv::Soft_BV_Radius("FE+3")); }, 1260},
    {"Radius_unknown_label", [] { return milli(bv::Soft_BV_Radius("XX+1")); }, 1000},
    {"Param_AG1", [] { return bv::bv_param_index("AG+1"); }, 2},
    {"Param_AG9_only_as_itself", [] { return bv::bv_param_index("AG+9"); }, 5},
    {"Param_AG1_BR1_empty_R0", [] { return milli(param_cell("AG+1", "BR-1", 0)); }, 0},
    {"Param_AG1_BR1_empty_B0", [] { return milli(param_cell("AG+1", "BR-1", 1)); }, 370},
    {"Param_AG1_BR1_empty_code", [] { return milli(param_cell("AG+1", "BR-1", 2)); }, 0},
    {"Param_lower_case", [] { return bv::bv_param_index("ag+1"); }, 0},
    {"Param_trailing_blank_counts", [] { return bv::bv_param_index("B+3"); }, 0},
    {"Param_B3_with_blank", [] { return bv::bv_param_index("B+3 "); }, 18},
    {"Param_CF3_first_record", [] { return bv::bv_param_index("CF+3"); }, 38},
    {"Param_H1_O2_R0", [] { return milli(param_cell("H+1 ", "O-2 ", 0)); }, 569},
    {"Param_H1_O2_B0", [] { return milli(param_cell("H+1 ", "O-2 ", 1)); }, 940},
    {"Param_H1_O2_code", [] { return milli(param_cell("H+1 ", "O-2 ", 2)); }, 5000},
    {"Param_NH1_is_a_record", [] { return bv::bv_param_index("NH+1"); }, 129},
    {"Anion_O2", [] { return bv::bv_anion_position("O-2 "); }, 1},
    {"Anion_SE1_last", [] { return bv::bv_anion_position("SE-1"); }, 14},
    {"Anion_O2_without_blank", [] { return bv::bv_anion_position("O-2"); }, 0},
    {"Anion_carbide_absent", [] { return bv::bv_anion_position("C-4 "); }, 0},
    {"Soft_AG1_first_row", [] { return bv::soft_bv_index("AG+1"); }, 1},
    {"Soft_B3_with_blank", [] { return bv::soft_bv_index("B+3 "); }, 9},
    {"Soft_B3_without_blank", [] { return bv::soft_bv_index("B+3"); }, 0},
    {"Soft_ZR4_last_row", [] { return bv::soft_bv_index("ZR+4"); }, 168},
    {"Soft_AG9_absent", [] { return bv::soft_bv_index("AG+9"); }, 0},
};

// The names are used as they stand, without replacing characters, so a new case needs a unique
// name of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(BondValence, TableLookups, ::testing::ValuesIn(kLookupCases),
                         [](const ::testing::TestParamInfo<LookupCase>& p) { return std::string(p.param.name); });

// Presumes that no table is filled when the test starts. The radius falls back to 1.0 even for
// FE+3, which has 1.26 once the species table is there.
TEST(TableLookups, AbsentTablesFindNothing) {
  EXPECT_EQ(bv::Find_BV_Species("FE+3"), 0);
  EXPECT_EQ(bv::bv_param_index("AG+1"), 0);
  EXPECT_EQ(bv::soft_bv_index("AG+1"), 0);
  EXPECT_FLOAT_EQ(bv::Soft_BV_Radius("FE+3"), 1.0f);
}

// ------------------------------------------------------------ life cycle

struct TableOps {
  const char* name;
  // The three tables have different entry types; these functions hide that, so one test body can
  // run the same life cycle on each of them.
  std::function<void()> fill, free;
  std::function<std::size_t()> size;
  // The address of the first row, as const void* so that it can be compared whatever the entry
  // type is.
  std::function<const void*()> storage;
  // Must be called on a filled table, because it writes to a fixed row without checking the size.
  std::function<void()> spoil;     // changes one value
  std::function<bool()> pristine;  // that value is the built-in one
  std::size_t rows;
};

// The lambdas capture nothing and read the global tables when they are called, so size and address
// are current at each step. The values they test are ones also checked elsewhere: 1.26 for FE+3 in
// row 51, 0.569 as R0 in the O-2 column, and 4.438 as Nc of AG+1 with O-2.
std::vector<TableOps> table_ops() {
  return {
      {"species", bv::Fill_BV_Species_Table, bv::Free_BV_Species_Table, [] { return bv::BV_Species_Table.size(); },
       [] { return static_cast<const void*>(bv::BV_Species_Table.data()); },
       [] { bv::BV_Species_Table[50].Ion_Radius = 9.0f; }, [] { return bv::BV_Species_Table[50].Ion_Radius == 1.26f; },
       183},
      {"classical", bv::Fill_BV_Param_Table, bv::Free_BV_Param_Table, [] { return bv::BV_Param_Table.size(); },
       [] { return static_cast<const void*>(bv::BV_Param_Table.data()); }, [] { bv::BV_Param_Table[83].R0[0] = 9.0f; },
       [] { return bv::BV_Param_Table[83].R0[0] == 0.569f; }, 247},
      {"soft", bv::Set_Soft_BV_Table, bv::Free_SoftBV_Param_Table, [] { return bv::Soft_BV_Table.size(); },
       [] { return static_cast<const void*>(bv::Soft_BV_Table.data()); }, [] { bv::Soft_BV_Table[0].Nc[0] = 9.0f; },
       [] { return bv::Soft_BV_Table[0].Nc[0] == 4.438f; }, 168},
  };
}

TEST(TableLifeCycle, FillTwiceFreeWhenAbsentFillAfterFree) {
  for (const auto& t : table_ops()) {
    SCOPED_TRACE(t.name);
    t.free();  // absent: nothing happens
    EXPECT_EQ(t.size(), 0u);
    t.fill();
    ASSERT_EQ(t.size(), t.rows);
    // Taken before the value is spoiled and the table filled again, to show that the second fill
    // keeps the storage.
    const void* first = t.storage();
    t.spoil();
    // Makes sure the change has been made; otherwise the check after the refill would hold without
    // proving anything.
    EXPECT_FALSE(t.pristine());
    t.fill();  // rewrites in place and restores the value
    EXPECT_EQ(t.size(), t.rows);
    // An unchanged address means that pointers and references to rows survive a second fill. They
    // do not survive a free.
    EXPECT_EQ(t.storage(), first);
    EXPECT_TRUE(t.pristine());
    t.free();
    EXPECT_EQ(t.size(), 0u);
    t.free();
    EXPECT_EQ(t.size(), 0u);
    // After a free the address is not compared, since new storage may lie anywhere; just the size
    // and the value have to be back.
    t.fill();
    EXPECT_EQ(t.size(), t.rows);
    EXPECT_TRUE(t.pristine());
  }
}

TEST(TableLifeCycle, TablesNeverTouchTheErrorState) {
  bv::Fill_BV_Species_Table();
  bv::Fill_BV_Param_Table();
  bv::Set_Soft_BV_Table();
  // Unknown labels are reported by the returned 0 alone. A caller that wants an error has to raise
  // it itself.
  bv::Find_BV_Species("XX+1");
  bv::bv_param_index("XX+1");
  bv::Free_BV_Species_Table();
  bv::Free_BV_Param_Table();
  bv::Free_SoftBV_Param_Table();
  EXPECT_FALSE(bv::BVS_Error);
  EXPECT_TRUE(bv::BVS_Error_Text.blank());
}

TEST(TableLifeCycle, ResetFreesEveryTableAndClearsTheError) {
  bv::Fill_BV_Species_Table();
  bv::Fill_BV_Param_Table();
  bv::Set_Soft_BV_Table();
  // The error is set by hand because filling the tables raises none, so Reset_Bond_Valence would
  // otherwise have nothing to clear.
  bv::BVS_Error = true;
  bv::BVS_Error_Text = "x";
  bv::Reset_Bond_Valence();
  EXPECT_TRUE(bv::BV_Species_Table.empty());
  EXPECT_TRUE(bv::BV_Param_Table.empty());
  EXPECT_TRUE(bv::Soft_BV_Table.empty());
  EXPECT_FALSE(bv::BVS_Error);
  EXPECT_TRUE(bv::BVS_Error_Text.blank());
}

}  // namespace
