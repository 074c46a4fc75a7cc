// Bond-valence atom configuration: species labels and indices, occupation
// weights, the three radius modes with their fallbacks, the rejected atoms,
// sizing and release, and the valence of one bond. Radii expected from the
// element table are Shannon's ionic radii (Acta Cryst. A32, 751, 1976) and the
// covalent radii the suite's element table carries.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "bond_valence/bond_valence.h"
#include "foundations/textio_fixed_text.h"
#include "test_bond_valence_support.h"

namespace bv = tavelox::bond_valence;
namespace ta = tavelox::atoms;

namespace {

// Brace lists in the cases fill these fields by position, so the order lab, symb, charge, occ,
// mult, occ_std must stay. An atom given as {"Ca1", "CA", 2.0f} is fully occupied with
// multiplicity 1. The two pointers borrow their text, so the strings behind them must outlive the
// spec.
struct AtomSpec {
  const char* lab;
  const char* symb;
  float charge;
  float occ = 1.0f;
  int mult = 1;
  float occ_std = 0.0f;
};

// Init_Atom_Conf_List on a list of that many atoms, then the caller's copy.
bv::BV_Atom_Config_Type make_conf(const std::vector<AtomSpec>& atoms) {
  // The list carries a count and no atom data: Init_Atom_Conf_List sizes the records from
  // Num_Atoms, and the loop below supplies the contents.
  ta::Atom_List_Type list;
  list.Num_Atoms = static_cast<int>(atoms.size());
  bv::BV_Atom_Config_Type conf;
  bv::Init_Atom_Conf_List(list, conf);
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    // at() throws if the set-up made fewer records than were asked for, so a sizing error ends the
    // test instead of writing past the array.
    auto& a = conf.Atom.at(i);
    a.Lab = atoms[i].lab;
    a.Chem_Symb = atoms[i].symb;
    a.Charge = atoms[i].charge;
    a.Occ = atoms[i].occ;
    a.Occ_Std = atoms[i].occ_std;
    a.Mult = atoms[i].mult;
  }
  return conf;
}

// Labels keep their padding to four characters, so expected lists must say "O-2 " and not "O-2".
std::vector<std::string> species_of(const bv::BV_Atom_Config_Type& conf) {
  std::vector<std::string> out;
  for (const auto& s : conf.Species) out.push_back(s.str());
  return out;
}

// " The Atom " + the label as its 20-character field + the rest.
std::string atom_message(const char* lab, const std::string& rest) {
  // The padding is part of the message: "Fe1" is followed by 17 blanks before the rest, and an
  // expected text without them would not match.
  return " The Atom " + tavelox::textio::padded(lab, 20) + rest;
}

// One row of the parameter table. A row with an error text has its success fields ignored. In a
// row without one, species, n_cations and index are compared, while an empty radius or weight, or
// a negative n_ucell, switches that comparison off.
struct ConfCase {
  const char* name = "";
  std::vector<AtomSpec> atoms{};
  std::optional<int> mult_gen{};
  bool covalent = false;
  bool soft = false;
  std::string error{};                 // expected BVS_Error_Text (trimmed); empty: no error
  std::vector<std::string> species{};  // expected on success
  int n_cations = 0;
  std::vector<float> radius{};  // empty: not checked
  std::vector<int> index{};     // species index of every atom
  std::vector<float> weight{};  // Var_Free(1) of every atom; empty: not checked
  float n_ucell = -1.0f;        // negative: not checked
};

// googletest finds this overload through the argument's namespace and prints the case name in
// place of the raw bytes of the struct.
void PrintTo(const ConfCase& c, std::ostream* os) { *os << c.name; }

// The fixture is empty because the state under test is the local configuration and the library's
// global error flag and text.
class ConfigurationCases : public ::testing::TestWithParam<ConfCase> {};

// Runs one row through Species_On_Conf_List. Tol is left out here, so the value from the set-up
// stays in force; its replacement is tested further down.
TEST_P(ConfigurationCases, SpeciesRadiiWeightsAndErrors) {
  const ConfCase& c = GetParam();
  auto conf = make_conf(c.atoms);
  bv::Species_On_Conf_List(conf, c.mult_gen, std::nullopt, c.covalent, c.soft);
  if (!c.error.empty()) {
    EXPECT_TRUE(bv::BVS_Error);
    EXPECT_EQ(bv::BVS_Error_Text.trimmed(), c.error);
    // The configuration is fresh, so a refused atom must leave no species behind, not even those
    // of valid atoms listed before it. Index 0 can stand for "no species" because real indices
    // start at 1.
    EXPECT_EQ(conf.N_Species, 0);
    EXPECT_TRUE(conf.Species.empty());
    for (const auto& a : conf.Atom) EXPECT_EQ(a.Ind_Aux[0], 0);
    return;
  }
  ASSERT_FALSE(bv::BVS_Error) << bv::BVS_Error_Text.trimmed();
  EXPECT_EQ(species_of(conf), c.species);
  EXPECT_EQ(conf.N_Species, static_cast<int>(c.species.size()));
  EXPECT_EQ(conf.N_Cations, c.n_cations);
  EXPECT_EQ(conf.N_Anions, conf.N_Species - c.n_cations);
  // This must stop the test on failure, since the loop below reads conf.Radius by position. A
  // case's radius list must not be longer than its species list.
  ASSERT_EQ(conf.Radius.size(), c.species.size());
  // Radii follow species order, not atom order. In ionic mode FE+4 is expected to take 0.8, and
  // with covalent and soft both set AC+3, P-3 and C-4 are expected to take 1.0.
  for (std::size_t j = 0; j < c.radius.size(); ++j) EXPECT_FLOAT_EQ(conf.Radius[j], c.radius[j]) << c.species[j];
  ASSERT_EQ(c.index.size(), c.atoms.size());
  for (std::size_t i = 0; i < c.atoms.size(); ++i) {
    SCOPED_TRACE(c.atoms[i].lab);
    // The index counts from 1, hence the minus one when it is used on Species below.
    EXPECT_EQ(conf.Atom[i].Ind_Aux[0], c.index[i]);
    // The index names the species that the atom's symbol and charge make.
    const auto& label = conf.Species.at(static_cast<std::size_t>(c.index[i] - 1));
    // lround sends halves away from zero, as the labels do: 2.5 must give AL+3 and -2.5 must give
    // N-3. A charge of 9.4 still fits as +9, while 9.6 becomes 10 and is refused.
    EXPECT_EQ(bv::testing::charge_of(label.view()), static_cast<int>(std::lround(c.atoms[i].charge)));
    if (!c.weight.empty()) {
      // The weight is Occ * Mult_Gen / Mult, or plain Occ when no general multiplicity is given.
      // For Occ 0.25 on 4 of 8 positions it is 0.25 * 8 / 4 = 0.5.
      EXPECT_FLOAT_EQ(conf.Atom[i].Var_Free[0], c.weight[i]);
    }
  }
  if (c.n_ucell >= 0.0f) {
    // The cell content is the sum of weight times Mult, not of Occ times Mult. In
    // OccupationWithMultGen the weights 1.0 and 0.5 on multiplicity 4 give 4 + 2 = 6, where the
    // bare occupations would give 3.
    EXPECT_FLOAT_EQ(conf.N_Atoms_UCell, c.n_ucell);
  }
}

// Expected species run cations first, then anions, each group in label order and without
// duplicates. In FeCaO the atoms come as Fe, Ca, O, Fe, but CA+2 sorts before FE+3, so the indices
// are 2, 1, 3, 2. Symbols may be in either case. Multiplicities, general multiplicity and cell
// content must be above 0, and an anion without a listed ionic radius is refused in ionic mode but
// accepted in the other two.
const ConfCase kConfCases[] = {
    {.name = "FeCaO",
     .atoms = {{"Fe1", "Fe", 3.0f}, {"Ca1", "CA", 2.0f}, {"O1", "O", -2.0f}, {"Fe2", "fe", 3.0f}},
     .species = {"CA+2", "FE+3", "O-2 "},
     .n_cations = 2,
     .radius = {1.0f, 0.64f, 1.40f},
     .index = {2, 1, 3, 2}},
    {.name = "OneElementTwoCharges",
     .atoms = {{"Fe1", "FE", 2.0f}, {"Fe2", "FE", 3.0f}, {"O1", "O", -2.0f}, {"O2", "O", -2.0f}},
     .species = {"FE+2", "FE+3", "O-2 "},
     .n_cations = 2,
     .radius = {0.76f, 0.64f, 1.40f},
     .index = {1, 2, 3, 3}},
    {.name = "HalvesGoAwayFromZero",
     .atoms = {{"Al1", "AL", 2.5f}, {"N1", "N", -2.5f}},
     .species = {"AL+3", "N-3 "},
     .n_cations = 1,
     .radius = {0.535f, 1.71f},
     .index = {1, 2}},
    {.name = "ChargeRoundingToZero",
     .atoms = {{"Fe1", "FE", 0.4f}, {"O1", "O", -2.0f}},
     .error = atom_message("Fe1", "has not charge")},
    {.name = "UnitCellWithoutMultGen",
     .atoms = {{"Ca1", "CA", 2.0f, 1.0f, 4}, {"O1", "O", -2.0f, 1.0f, 8}},
     .species = {"CA+2", "O-2 "},
     .n_cations = 1,
     .index = {1, 2},
     .weight = {1.0f, 1.0f},
     .n_ucell = 12.0f},
    {.name = "OccupationWithMultGen",
     .atoms = {{"Ca1", "CA", 2.0f, 0.5f, 4}, {"O1", "O", -2.0f, 0.25f, 4}},
     .mult_gen = 8,
     .species = {"CA+2", "O-2 "},
     .n_cations = 1,
     .index = {1, 2},
     .weight = {1.0f, 0.5f},
     .n_ucell = 6.0f},
    // A partly occupied first atom scales nobody: 0.25 on 4 of 8 is half a site.
    {.name = "PartlyOccupiedFirstAtom",
     .atoms = {{"Ca1", "CA", 2.0f, 0.25f, 4}, {"O1", "O", -2.0f, 0.5f, 8}},
     .mult_gen = 8,
     .species = {"CA+2", "O-2 "},
     .n_cations = 1,
     .index = {1, 2},
     .weight = {0.5f, 0.5f},
     .n_ucell = 6.0f},
    {.name = "OxideAndSulfideRadii",
     .atoms = {{"Ca1", "CA", 2.0f}, {"O1", "O", -2.0f}, {"S1", "S", -2.0f}},
     .species = {"CA+2", "O-2 ", "S-2 "},
     .n_cations = 1,
     .radius = {1.0f, 1.40f, 1.84f},
     .index = {1, 2, 3}},
    {.name = "CationWithoutIonicRadius",
     .atoms = {{"Fe1", "FE", 4.0f}, {"O1", "O", -2.0f}},
     .species = {"FE+4", "O-2 "},
     .n_cations = 1,
     .radius = {0.8f, 1.40f},
     .index = {1, 2}},
    {.name = "CovalentRadii",
     .atoms = {{"Fe1", "FE", 3.0f}, {"O1", "O", -2.0f}, {"Cl1", "CL", -1.0f}},
     .covalent = true,
     .species = {"FE+3", "CL-1", "O-2 "},
     .n_cations = 1,
     .radius = {1.17f, 0.99f, 0.73f},
     .index = {1, 3, 2}},
    {.name = "SpeciesTableRadii",
     .atoms = {{"Fe1", "FE", 3.0f}, {"Ac1", "AC", 3.0f}, {"O1", "O", -2.0f}, {"P1", "P", -3.0f}},
     .covalent = true,
     .soft = true,
     .species = {"AC+3", "FE+3", "O-2 ", "P-3 "},
     .n_cations = 2,
     .radius = {1.0f, 1.26f, 1.33f, 1.0f},
     .index = {2, 1, 3, 4}},
    {.name = "SoftSwitchAloneKeepsIonicRadii",
     .atoms = {{"Fe1", "FE", 3.0f}, {"O1", "O", -2.0f}},
     .soft = true,
     .species = {"FE+3", "O-2 "},
     .n_cations = 1,
     .radius = {0.64f, 1.40f},
     .index = {1, 2}},
    {.name = "ChargeAboveNine",
     .atoms = {{"O1", "O", -2.0f}, {"Fe1", "FE", 9.6f}},
     .error = atom_message("Fe1", "has a charge outside -9..+9: 10")},
    {.name = "ChargeBelowMinusNine",
     .atoms = {{"Fe1", "FE", 3.0f}, {"X1", "O", -10.0f}},
     .error = atom_message("X1", "has a charge outside -9..+9: -10")},
    {.name = "ChargeNineFits",
     .atoms = {{"Fe1", "FE", 9.4f}, {"O1", "O", -2.0f}},
     .species = {"FE+9", "O-2 "},
     .n_cations = 1,
     .index = {1, 2}},
    {.name = "AnionOffTheListHasNoIonicRadius",
     .atoms = {{"Ca1", "CA", 2.0f}, {"C1", "C", -4.0f}},
     .error = " The anion C-4 of the Atom C1 is not on the internal list: it has no ionic radius"},
    {.name = "AnionOffTheListCovalent",
     .atoms = {{"Ca1", "CA", 2.0f}, {"C1", "C", -4.0f}},
     .covalent = true,
     .species = {"CA+2", "C-4 "},
     .n_cations = 1,
     .radius = {1.76f, 0.77f},
     .index = {1, 2}},
    {.name = "AnionOffTheListSpeciesTable",
     .atoms = {{"Ac1", "AC", 3.0f}, {"C1", "C", -4.0f}},
     .covalent = true,
     .soft = true,
     .species = {"AC+3", "C-4 "},
     .n_cations = 1,
     .radius = {1.0f, 1.0f},
     .index = {1, 2}},
    {.name = "MultNotAboveZero",
     .atoms = {{"Ca1", "CA", 2.0f, 1.0f, 4}, {"O1", "O", -2.0f, 1.0f, 0}},
     .mult_gen = 8,
     .error = atom_message("O1", "has a multiplicity not above 0: 0")},
    {.name = "MultGenNotAboveZero",
     .atoms = {{"Ca1", "CA", 2.0f, 1.0f, 4}},
     .mult_gen = 0,
     .error = " The general multiplicity (Mult_Gen) is not above 0: 0"},
    {.name = "NoAtomInTheCell",
     .atoms = {{"Ca1", "CA", 2.0f, 0.0f, 4}, {"O1", "O", -2.0f, 0.0f, 4}},
     .error = " The number of atoms in the unit cell (N_Atoms_UCell) is not above 0: check Occ and Mult"},
    // A symbol written right-aligned still names its species.
    {.name = "SymbolWithLeadingBlank",
     .atoms = {{"Ca1", "CA", 2.0f}, {"O1", " O", -2.0f}},
     .species = {"CA+2", "O-2 "},
     .n_cations = 1,
     .index = {1, 2}},
    {.name = "SymbolThatIsNoElement",
     .atoms = {{"Ca1", "CA", 2.0f}, {"Q1", "1Q", -2.0f}},
     .error = atom_message("Q1", "has not a chemical symbol of one or two letters: \"1Q\"")},
};

// The case name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(BondValence, ConfigurationCases, ::testing::ValuesIn(kConfCases),
                         [](const ::testing::TestParamInfo<ConfCase>& p) { return std::string(p.param.name); });

// A second run that fails must leave the species, radii and indices of the first run usable,
// although the tolerance and weights have already moved on.
TEST(Configuration, FailureKeepsThePreviousSpecies) {
  auto conf = make_conf({{"Fe1", "FE", 3.0f, 0.5f}, {"Ca1", "CA", 2.0f}, {"O1", "O", -2.0f}});
  bv::Species_On_Conf_List(conf);
  ASSERT_FALSE(bv::BVS_Error);
  const auto species = species_of(conf);
  const auto radius = conf.Radius;
  // 0.4 rounds to charge 0, which makes the second atom the refused one.
  conf.Atom[1].Charge = 0.4f;
  // The occupation changes too, so that the weight checked at the end can be told from the 0.5 of
  // the first run.
  conf.Atom[0].Occ = 0.25f;
  bv::Species_On_Conf_List(conf, std::nullopt, 12.0f);
  EXPECT_TRUE(bv::BVS_Error);
  // view() gives the whole 150-character field with its trailing blanks, while trimmed() drops
  // them but keeps the leading blank.
  EXPECT_EQ(bv::BVS_Error_Text.view(), tavelox::textio::padded(atom_message("Ca1", "has not charge"), 150));
  // 10 characters of " The Atom ", 20 of the label field and 14 of "has not charge" make 44.
  EXPECT_EQ(bv::BVS_Error_Text.trimmed().size(), 44u);
  EXPECT_EQ(species_of(conf), species);
  EXPECT_EQ(conf.Radius, radius);
  EXPECT_EQ(conf.N_Species, 3);
  // Ca keeps index 1 from the first run even though its charge is now refused.
  EXPECT_EQ(conf.Atom[1].Ind_Aux[0], 1);
  // Done before the species: the tolerance and the weights.
  EXPECT_FLOAT_EQ(conf.Tol, 12.0f);
  EXPECT_FLOAT_EQ(conf.Atom[0].Var_Free[0], 0.25f);
}

// The error flag is sticky: a successful call does its work with the flag already set and does not
// clear it. Callers that test BVS_Error must therefore call Clear_Error_BVS first, or they will
// read an older failure.
TEST(Configuration, ErrorStateIsLeftAsFound) {
  bv::BVS_Error = true;
  bv::BVS_Error_Text = "earlier";
  auto conf = make_conf({{"Ca1", "CA", 2.0f}, {"O1", "O", -2.0f}});
  bv::Species_On_Conf_List(conf);
  EXPECT_EQ(conf.N_Species, 2);
  EXPECT_TRUE(bv::BVS_Error);
  EXPECT_EQ(bv::BVS_Error_Text.trimmed(), "earlier");
  bv::Clear_Error_BVS();
  EXPECT_FALSE(bv::BVS_Error);
  EXPECT_EQ(bv::BVS_Error_Text.view(), std::string(150, ' '));
}

TEST(Configuration, SoftSwitchFillsTheSpeciesTableOnce) {
  auto conf = make_conf({{"Fe1", "FE", 3.0f}, {"O1", "O", -2.0f}});
  bv::Species_On_Conf_List(conf);
  // Without the soft switch the table is not filled. This also needs the table to be empty when
  // the test starts.
  EXPECT_TRUE(bv::BV_Species_Table.empty());
  bv::Species_On_Conf_List(conf, std::nullopt, std::nullopt, false, true);
  ASSERT_EQ(bv::BV_Species_Table.size(), 183u);
  // Soft without covalent loads the species table but still takes the ionic radius, 0.64 for FE+3.
  EXPECT_FLOAT_EQ(conf.Radius[0], 0.64f);
}

TEST(Configuration, TolAndNoAtoms) {
  auto conf = make_conf({{"Ca1", "CA", 2.0f}, {"O1", "O", -2.0f}});
  EXPECT_FLOAT_EQ(conf.Tol, 20.0f);
  bv::Species_On_Conf_List(conf, std::nullopt, 15.0f);
  EXPECT_FLOAT_EQ(conf.Tol, 15.0f);

  // Natoms 0: nothing changes, not even Tol.
  auto empty = make_conf({});
  empty.Tol = 7.0f;
  // Both switches are on, yet the species table must stay empty: the return for zero atoms comes
  // before the fill.
  bv::Species_On_Conf_List(empty, 8, 3.0f, true, true);
  EXPECT_FLOAT_EQ(empty.Tol, 7.0f);
  EXPECT_TRUE(empty.Species.empty());
  EXPECT_TRUE(bv::BV_Species_Table.empty());
  EXPECT_FALSE(bv::BVS_Error);
}

// Every atom gets its species however many there are (more than the fifty
// labels that once capped the lists).
TEST(Configuration, SixtyOneSpeciesAllIndexed) {
  const std::vector<std::string> symbols = {"FE", "CO", "NI", "MN", "CR", "V", "TI"};
  // labs and symbs own the text that the specs point to. Both get their final size before the
  // first pointer is taken, because later growth could move the strings and leave the pointers
  // dangling.
  std::vector<std::string> labs;
  std::vector<AtomSpec> atoms;
  std::vector<std::string> symbs;
  for (const auto& s : symbols) {
    for (int q = 1; q <= 9; ++q) {
      labs.push_back(s + std::to_string(q));
      symbs.push_back(s);
    }
  }
  // Seven symbols with nine charges make 63 labels; the cut to 60 ends the list at TI+6.
  labs.resize(60);
  symbs.resize(60);
  // i % 9 + 1 repeats the charge of the building loop: entry 10 is "CO2", symbol CO, charge 2.
  for (std::size_t i = 0; i < 60; ++i)
    atoms.push_back({labs[i].c_str(), symbs[i].c_str(), static_cast<float>(i % 9 + 1)});
  atoms.push_back({"O1", "O", -2.0f});
  // The same cations once more, after the first sixty.
  for (std::size_t i = 0; i < 60; i += 7)
    atoms.push_back({labs[i].c_str(), symbs[i].c_str(), static_cast<float>(i % 9 + 1)});
  auto conf = make_conf(atoms);
  bv::Species_On_Conf_List(conf);
  ASSERT_FALSE(bv::BVS_Error) << bv::BVS_Error_Text.trimmed();
  EXPECT_EQ(conf.N_Species, 61);
  EXPECT_EQ(conf.N_Cations, 60);
  EXPECT_EQ(conf.Species.back(), "O-2 ");
  // Strictly less proves both sorted order and the absence of duplicates. The bound of 60 leaves
  // out the anion, which stands last whatever its letter.
  for (std::size_t j = 1; j < 60; ++j) EXPECT_LT(conf.Species[j - 1].str(), conf.Species[j].str());
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    SCOPED_TRACE(atoms[i].lab);
    const int k = conf.Atom[i].Ind_Aux[0];
    // Both range checks must stop the test, since k - 1 is used as a subscript just below.
    ASSERT_GE(k, 1);
    ASSERT_LE(k, conf.N_Species);
    const std::string label = conf.Species[static_cast<std::size_t>(k - 1)].str();
    EXPECT_EQ(bv::testing::element_of(label), atoms[i].symb);
    EXPECT_EQ(bv::testing::charge_of(label), static_cast<int>(atoms[i].charge));
  }
}

// A second Init_Atom_Conf_List sizes Atom to the new count either way.
TEST(Configuration, InitSizesAtomToTheCount) {
  ta::Atom_List_Type two;
  two.Num_Atoms = 2;
  ta::Atom_List_Type five;
  five.Num_Atoms = 5;
  bv::BV_Atom_Config_Type conf;
  bv::Init_Atom_Conf_List(two, conf);
  EXPECT_EQ(conf.Atom.size(), 2u);
  // A charge and a tolerance away from their defaults make it visible whether the next set-up
  // really resets them.
  conf.Atom[0].Charge = 3.0f;
  conf.Tol = 5.0f;
  bv::Init_Atom_Conf_List(five, conf);
  ASSERT_EQ(conf.Atom.size(), 5u);
  EXPECT_EQ(conf.Natoms, 5);
  EXPECT_EQ(conf.Atom[0].Charge, 0.0f);  // entries reset
  EXPECT_FLOAT_EQ(conf.Tol, 20.0f);
  // The records have just been reset, and a zero charge would be refused, so they are filled
  // before the species are made.
  for (std::size_t i = 0; i < 5; ++i) {
    conf.Atom[i].Chem_Symb = i == 4 ? "O" : "CA";
    conf.Atom[i].Charge = i == 4 ? -2.0f : 2.0f;
    conf.Atom[i].Occ = 1.0f;
    conf.Atom[i].Mult = 1;
  }
  bv::Species_On_Conf_List(conf);
  EXPECT_FALSE(bv::BVS_Error);
  // The four Ca atoms share species 1, so the fifth atom has index 2.
  EXPECT_EQ(conf.Atom[4].Ind_Aux[0], 2);
  bv::Init_Atom_Conf_List(two, conf);
  EXPECT_EQ(conf.Atom.size(), 2u);
  EXPECT_EQ(conf.N_Species, 0);
}

// A negative count is treated as no atoms and raises no error, while one above kMax_Atom_List
// raises one. Either way the configuration ends up empty.
TEST(Configuration, CountsTheArrayCannotHold) {
  ta::Atom_List_Type bad;
  bad.Num_Atoms = -3;
  bv::BV_Atom_Config_Type conf;
  bv::Init_Atom_Conf_List(bad, conf);
  EXPECT_EQ(conf.Natoms, 0);
  EXPECT_TRUE(conf.Atom.empty());
  EXPECT_FALSE(bv::BVS_Error);

  bad.Num_Atoms = ta::kMax_Atom_List + 1;
  bv::Init_Atom_Conf_List(bad, conf);
  EXPECT_EQ(conf.Natoms, 0);
  EXPECT_TRUE(conf.Atom.empty());
  EXPECT_TRUE(bv::BVS_Error);
  // The flag would otherwise stay set and the check on the raised Natoms below could pass without
  // a new error.
  bv::Clear_Error_BVS();

  // Natoms raised by hand past the records: refused, not read past the array.
  auto small = make_conf({{"Ca1", "CA", 2.0f}, {"O1", "O", -2.0f}});
  small.Natoms = 4;
  bv::Species_On_Conf_List(small);
  EXPECT_TRUE(bv::BVS_Error);
  EXPECT_EQ(bv::BVS_Error_Text.trimmed(),
            " The configuration holds 2 atom records for Natoms = 4: set it up with Init_Atom_Conf_List");
  EXPECT_TRUE(small.Species.empty());
}

// Release empties the atom records and sets the counts to 0, but Species and Radius keep their
// entries. Loops over a released configuration must therefore go by N_Species and not by the
// vector sizes.
TEST(Configuration, DeallocateKeepsTolAndSpecies) {
  auto conf = make_conf({{"Ca1", "CA", 2.0f, 1.0f, 4}, {"O1", "O", -2.0f, 1.0f, 4}});
  bv::Species_On_Conf_List(conf, std::nullopt, 15.0f);
  ASSERT_FALSE(bv::BVS_Error);
  bv::Deallocate_Atom_Conf_List(conf);
  EXPECT_TRUE(conf.Atom.empty());
  EXPECT_EQ(conf.Natoms, 0);
  EXPECT_EQ(conf.N_Species, 0);
  EXPECT_EQ(conf.N_Cations, 0);
  EXPECT_EQ(conf.N_Anions, 0);
  EXPECT_FLOAT_EQ(conf.Tol, 15.0f);
  // Two fully occupied sites of multiplicity 4 give 8, and the sum survives the release.
  EXPECT_FLOAT_EQ(conf.N_Atoms_UCell, 8.0f);
  EXPECT_EQ(species_of(conf), (std::vector<std::string>{"CA+2", "O-2 "}));
  EXPECT_EQ(conf.Radius.size(), 2u);
}

// ------------------------------------------------------------ one bond

TEST(BondValence, ValenceOfOneBond) {
  // Neither result can be -1, so a value left unwritten would show.
  float s = -1.0f, sigma = -1.0f;
  // The arguments are d0, B0, the distance and its deviation. At a distance equal to d0 the
  // exponent is 0, so the valence is exactly 1 and its deviation is 0.002 / 0.37, about 0.0054.
  bv::Calc_Bond_Valence(1.759f, 0.37f, 1.759f, 0.002f, s, sigma);
  EXPECT_EQ(s, 1.0f);
  EXPECT_FLOAT_EQ(sigma, 0.002f / 0.37f);
  // One B0 * ln 2 longer: half a valence unit.
  const float d = 1.759f + 0.37f * std::log(2.0f);
  bv::Calc_Bond_Valence(1.759f, 0.37f, d, 0.01f, s, sigma);
  EXPECT_NEAR(s, 0.5f, 1e-6f);
  EXPECT_NEAR(sigma, 0.5f * 0.01f / 0.37f, 1e-7f);
  EXPECT_FALSE(bv::BVS_Error);
  // Without a softness there is no valence.
  bv::Calc_Bond_Valence(1.759f, 0.0f, 1.8f, 0.01f, s, sigma);
  // Both outputs are overwritten with 0, so the 0.5 of the previous call cannot be mistaken for a
  // result.
  EXPECT_EQ(s, 0.0f);
  EXPECT_EQ(sigma, 0.0f);
  EXPECT_TRUE(bv::BVS_Error);
  EXPECT_EQ(bv::BVS_Error_Text.trimmed(), " Calc_Bond_Valence: the softness B0 is not above 0");
}

}  // namespace
