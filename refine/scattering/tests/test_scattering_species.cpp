// Species tables: X-ray (ionic names, anomalous column), electron, neutron,
// magnetic (<j0> rows 58, 59, 97, 98) and object atoms in two phases and two
// patterns give the species numbers of the rules and the listing lines
// (golden texts checked by hand against the layouts); the stops by table;
// user tables interpolated.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundations/textio_units.h"
#include "refine/job/job_data.h"
#include "refine/job/tests/test_job_support.h"
#include "refine/scattering/scattering.h"
#include "scattering/chemtables.h"
#include "testing/test_support_resets.h"

namespace refine::scattering {
namespace {

namespace ct = tavelox::chemtables;
namespace tio = tavelox::textio;

const bool kResets = tavelox::test_support::register_reset([] {
  Reset_Scattering_State();
  ct::Reset_Chemtables_State();
  tio::close_unit(7);
});

struct Atom_Spec {
  const char* species;
  const char* label;
  int n_t = 0;
};

// Phase p gets the atoms after those of the earlier phases.
void set_phase(int p, int jbt, const std::vector<Atom_Spec>& atoms) {
  job::Phase(p).Jbt = jbt;
  job::Phase(p).Nat = static_cast<int>(atoms.size());
  int first = 1;
  for (int q = 1; q < p; ++q) first += job::Phase(q).Nat;
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    auto& a = job::Atom(first + static_cast<int>(i));
    a.Species = atoms[i].species;
    a.Label = atoms[i].label;
    a.N_t = atoms[i].n_t;
  }
}

std::vector<std::string> listing_lines() {
  std::vector<std::string> out;
  const std::string text = tio::captured_text(7);
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

int species_of(int pattern, int atom) { return job::Species_Table(pattern).Atom_Species[static_cast<std::size_t>(atom - 1)]; }
int magnetic_species_of(int pattern, int atom) {
  return job::Species_Table(pattern).Atom_Magnetic_Species[static_cast<std::size_t>(atom - 1)];
}

class Species_Test : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(tio::open_unit_capture(7), 0); }
};

// The zero scatterer keeps no charge for the electron (Mott-Bethe) factor,
// which would otherwise see a bare nucleus where the table has nothing.
TEST_F(Species_Test, ZeroScattererHasNoChargeForElectrons) {
  set_phase(1, 0, {{"ze", "Z1"}, {"Fe+3", "Fe1"}});
  job::Phase_Pattern(1, 1).Jtyp = 0;
  Set_Scattering_Tables(1, 1, 2, 0, 3, 0);
  EXPECT_FALSE(job::test::recorder().stop_requested());
  const auto& t = job::Species_Table(1);
  ASSERT_EQ(t.Species_Name[0], "ze");
  EXPECT_EQ(t.Species_Record[0][10], 0.0f);
  EXPECT_EQ(t.Species_Record[1][10], 26.0f);
}

TEST_F(Species_Test, XrayAtomsOfTwoPhasesShareSpeciesAndObjectsGetTheirChemicalSpecies) {
  set_phase(1, 0, {{"Fe+3", "Fe1"}, {"O", "O1"}, {"fe+3", "Fe2"}, {"Si", "Si1"}});
  set_phase(2, 0, {{"O", "O3"}, {"SPHS", "Fe9"}, {"ELLI", "O2"}, {"PARA", "Si7"}});
  job::Phase_Pattern(1, 1).Jtyp = 0;
  job::Phase_Pattern(2, 1).Jtyp = 0;
  Set_Scattering_Tables(1, 1, 4, 0, 3, 0);
  Set_Scattering_Tables(1, 2, 4, 0, 3, 0);
  EXPECT_FALSE(job::test::recorder().stop_requested());
  const auto& t = job::Species_Table(1);
  EXPECT_EQ(t.Species_Count, 4);
  const int expected[8] = {1, 2, 1, 3, 2, -4, job::kObjectWithoutSpecies, -3};
  for (int a = 1; a <= 8; ++a) EXPECT_EQ(species_of(1, a), expected[a - 1]) << a;
  EXPECT_EQ(t.Species_Name[0], "fe+3");
  EXPECT_EQ(t.Species_Name[3], "fe");
  // Cu K-alpha1 column of iron.
  EXPECT_FLOAT_EQ(t.Species_F_Prime[0], -1.179f);
  EXPECT_FLOAT_EQ(t.Species_F_Double_Prime[0], 3.204f);
  EXPECT_FLOAT_EQ(t.Species_Record[0][10], 26.0f);
  EXPECT_NEAR(t.Species_Record[0][9],
              t.Species_Record[0][0] + t.Species_Record[0][2] + t.Species_Record[0][4] + t.Species_Record[0][6] +
                  t.Species_Record[0][8],
              1e-5f);
  EXPECT_EQ(job::Microstructure(2).Object_Atom_Count, 3);
  // Golden listing, checked by hand: (1X, A, 1X, 13F9.4) per new species,
  // (1X, A, 1X, A) for an object keyword, (1X, A, 1X, 11F9.4) for its species.
  const std::string expected_listing = R"( => Scattering coefficients from internal table


 => X-ray scattering coeff. (A1, B1, A2,...C, f(0), Z, Dfp,Dfpp)

 FE+3   11.1764   4.6147   7.3863   0.3005   3.3948  11.6729   0.0724  38.5566   0.9707  23.0006  26.0000  -1.1790   3.2040
 O       3.0485  13.2771   2.2868   5.7011   1.5463   0.3239   0.8670  32.9089   0.2508   7.9994   8.0000   0.0470   0.0320
 SI      6.2915   2.4386   3.0353  32.3337   1.9891   0.6785   1.5410  81.6937   1.1407  13.9976  14.0000   0.2440   0.3300
 => Scattering coefficients from internal table


 => X-ray scattering coeff. (A1, B1, A2,...C, f(0), Z, Dfp,Dfpp)

 SPHS   Form-factor of an user-supplied object
 => X-ray chemical Species form-factor associated to the object:
 FE     11.7695   4.7611   7.3573   0.3072   3.5222  15.3535   2.3045  76.8805   1.0369  25.9904  26.0000
 ELLI   Form-factor of an user-supplied object
 => WARNING! No X-ray chemical species for the object of atom: O2
 PARA   Form-factor of an user-supplied object
 => X-ray chemical Species form-factor associated to the object:
 SI      6.2915   2.4386   3.0353  32.3337   1.9891   0.6785   1.5410  81.6937   1.1407  13.9976  14.0000
)";
  EXPECT_EQ(tio::captured_text(7), expected_listing);
}

TEST_F(Species_Test, ElectronSpeciesCarryNoAnomalousTerms) {
  set_phase(1, 0, {{"Fe+3", "Fe1"}, {"O", "O1"}});
  job::Phase_Pattern(1, 2).Jtyp = 4;
  // Two user-supplied form factors come first in this pattern.
  Set_Scattering_Tables(2, 1, 2, 2, 3, 4);
  const auto& t = job::Species_Table(2);
  EXPECT_EQ(t.Species_Count, 4);
  EXPECT_EQ(species_of(2, 1), 3);
  EXPECT_EQ(species_of(2, 2), 4);
  EXPECT_EQ(t.Species_F_Prime[2], 0.0f);
  EXPECT_EQ(t.Species_F_Double_Prime[2], 0.0f);
  const auto lines = listing_lines();
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[5], "    These coefficients are used together with the Mott-Bethe formula { fe(s) = 0.023934 * (Z-fx(s))/s^2 } ");
  EXPECT_EQ(lines[9], " FE+3   11.1764   4.6147   7.3863   0.3005   3.3948  11.6729   0.0724  38.5566   0.9707  23.0006  26.0000   0.0000   0.0000");
}

// "PARA" begins with the symbol of protactinium, but it is the keyword of
// a parallelepiped object: under neutrons it takes the object's chemical
// species from its label (Fe) as every other keyword, not Pa's length.
TEST_F(Species_Test, NeutronParallelepipedIsAnObjectNotProtactinium) {
  set_phase(1, 0, {{"O", "O1"}, {"PARA", "Fe1"}, {"PA", "Pa1"}});
  job::Phase_Pattern(1, 1).Jtyp = 1;
  Set_Scattering_Tables(1, 1, 3, 0, 3, 1);
  EXPECT_FALSE(job::test::recorder().stop_requested());
  EXPECT_EQ(species_of(1, 1), 1);
  EXPECT_EQ(species_of(1, 2), -2);
  EXPECT_EQ(species_of(1, 3), 3);
  EXPECT_EQ(job::Microstructure(1).Object_Atom_Count, 1);
  const std::string text = tio::captured_text(7);
  EXPECT_NE(text.find(" Fe1      PARA   Form-factor of an user-supplied object"), std::string::npos) << text;
  EXPECT_NE(text.find(" => Fermi length of the Chemical Species of the object: FE      0.9450"), std::string::npos)
      << text;
  // Pa's own length (9.1 fm) stays the protactinium atom's.
  EXPECT_NE(text.find(" PA     0.9100"), std::string::npos) << text;
}

TEST_F(Species_Test, NeutronLengthsObjectsAndMagneticIons) {
  // Pattern 1: a nuclear phase and a purely magnetic one.
  set_phase(1, 0, {{"FE3+", "Fe1"}, {"FE", "Fe2"}, {"SPHS", "Fe1a"}, {"CYLI", "O1"}, {"O", "O2"}});
  set_phase(2, 1, {{"MPD1", "Pd1"}, {"MCE2", "Ce1"}, {"MPOL", "Pr3x"}, {"MPR3", "Pr1"}, {"MPOL", "O1"},
                   {"MO1", "Ox1"}, {"MPD1", "Pd2"}, {"DIPO", "Ni1"}});
  job::Phase_Pattern(1, 1).Jtyp = 1;
  job::Phase_Pattern(2, 1).Jtyp = 1;
  Set_Scattering_Tables(1, 1, 5, 0, 3, 1);
  Set_Scattering_Tables(1, 2, 8, 0, 3, 1);
  EXPECT_FALSE(job::test::recorder().stop_requested());
  const auto& t = job::Species_Table(1);
  const int nuclear[5] = {1, 2, -2, -3, 3};
  for (int a = 1; a <= 5; ++a) EXPECT_EQ(species_of(1, a), nuclear[a - 1]) << a;
  EXPECT_EQ(t.Species_Name[0], "FE3+");
  EXPECT_FLOAT_EQ(t.Species_F_Prime[0], 0.945f);
  EXPECT_FLOAT_EQ(t.Species_F_Prime[2], 0.5803f);
  // The DIPO atom has no model record: radial model code 0, the tabulated
  // <jl> of the ion of its label (MNI1, row 35).
  const int magnetic[8] = {4, 5, -6, 6, -7, 7, 4, -8};
  for (int a = 6; a <= 13; ++a) EXPECT_EQ(magnetic_species_of(1, a), magnetic[a - 6]) << a;
  const int rows[5] = {58, 59, 97, 98, 35};
  for (int s = 4; s <= 8; ++s) EXPECT_EQ(t.Magnetic_Ion_Index[static_cast<std::size_t>(s - 1)], rows[s - 4]) << s;
  EXPECT_EQ(t.Species_Count, 8);
  EXPECT_EQ(job::Microstructure(1).Object_Atom_Count, 2);
  EXPECT_EQ(job::Microstructure(2).Object_Atom_Count, 3);
  // Golden listing, checked by hand: (1X, A, 1X, F8.4) per length,
  // (1X, A, 3X, A, 1X, A) for an object, (1X, A, 1X, 7F9.4) per ion and
  // (1X, A, 1X, A, 7F9.4) per radial integral of an MPOL or tabulated DIPO
  // ion (<j6> from row 59 on, no <j2>, <j4> from row 98 on).
  const std::string expected_listing = R"( => Scattering coefficients from internal table

 => Scattering lengths:

 FE3+   0.9450
 FE     0.9450
 Fe1a     SPHS   Form-factor of an user-supplied object
 => Fermi length of the Chemical Species of the object: FE      0.9450
 O1       CYLI   Form-factor of an user-supplied object
 => Fermi length of the Chemical Species of the object: O       0.5803
 => Scattering coefficients from internal table


 => Magnetic form-factor coeff. (A,a,B,b,C,c,D)

 MPD1    0.5033  24.5037   1.9982   6.9082  -1.5240   5.5133   0.0213
 MCE2    0.2953  17.6846   0.2923   6.7329   0.4313   5.3827  -0.0194
 Pr3x     MPOL   Magnetic Form-factor of an user-supplied object
 <j0>:  MPR3   0.0504  24.9989   0.2572  12.0377   0.7142   5.0039  -0.0219
 <j2>:  MPR3   0.8734  18.9876   1.5594   6.0872   0.8142   2.4150   0.0111
 <j4>:  MPR3  -0.3970  10.9919   0.0818   5.9897   0.3656   1.5021   0.0110
 <j6>:  MPR3  -0.0224   7.9931  -0.1202   3.9406   0.1299   0.8938   0.0051
 O1       MPOL   Magnetic Form-factor of an user-supplied object
 <j0>:  MO1    0.1153  85.1973   0.5562  25.2522   0.3325   6.3621  -0.0046
 Ni1      DIPO   Magnetic Form-factor of an user-supplied object
 <j0>:  MNI1   0.0705  35.8561   0.3984  13.8042   0.5427   4.3965  -0.0118
 <j2>:  MNI1   2.1040  14.8660   1.4302   5.0710   0.4031   1.7780   0.0034
 <j4>:  MNI1  -0.3836  13.4250   0.3116   4.4620   0.2471   1.3090   0.0079
)";
  EXPECT_EQ(tio::captured_text(7), expected_listing);
  // The record of the MPOL ion of row 97: <j0>, <j2>, <j4>, <j6> in items 1-28.
  EXPECT_FLOAT_EQ(t.Species_Record[5][7], ct::Magnetic_J2_Table[96].Coeff[0]);
  EXPECT_FLOAT_EQ(t.Species_Record[5][21], ct::Magnetic_J6_Table[38].Coeff[0]);
  EXPECT_EQ(t.Species_Record[6][7], 0.0f);
  EXPECT_EQ(t.Species_Record[6][21], 0.0f);
}

TEST_F(Species_Test, MagneticIonIndexIsKeptPerPatternAndTheSameSpeciesGetsOneEntryPerPattern) {
  set_phase(1, 1, {{"MCE2", "Ce1"}});
  set_phase(2, 1, {{"MPD1", "Pd1"}});
  job::Phase_Pattern(1, 1).Jtyp = 1;
  job::Phase_Pattern(2, 2).Jtyp = 1;
  // Phase 1 in pattern 1, phase 2 in pattern 2: species 1 of each pattern.
  Set_Scattering_Tables(1, 1, 1, 0, 3, 1);
  Set_Scattering_Tables(2, 1, 0, 0, 3, 1);
  Set_Scattering_Tables(2, 2, 1, 0, 3, 1);
  EXPECT_EQ(magnetic_species_of(1, 1), 1);
  EXPECT_EQ(magnetic_species_of(2, 2), 1);
  EXPECT_EQ(job::Species_Table(1).Magnetic_Ion_Index[0], 59);
  EXPECT_EQ(job::Species_Table(2).Magnetic_Ion_Index[0], 58);
}

struct Stop_Case {
  const char* name;
  int jbt;
  int jtyp;
  const char* species;
  const char* stop;
  const char* screen;
};
void PrintTo(const Stop_Case& c, std::ostream* os) { *os << c.name; }

class Species_Stop_Test : public ::testing::TestWithParam<Stop_Case> {};

TEST_P(Species_Stop_Test, NameFoundNowhereStops) {
  const Stop_Case& c = GetParam();
  ASSERT_EQ(tio::open_unit_capture(7), 0);
  const char* known = c.jbt == 1 ? "MCE2" : "O";
  set_phase(1, c.jbt, {{known, "O1"}, {c.species, "X1"}, {known, "O2"}});
  Set_Scattering_Tables(1, 1, 3, 0, 3, c.jtyp);
  EXPECT_TRUE(job::test::recorder().stop_requested());
  EXPECT_EQ(job::test::recorder().stop_text(), c.stop);
  const auto texts = job::test::recorder().texts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back(), c.screen);
  // No species for the failing atom, nothing made after it.
  EXPECT_EQ(species_of(1, 2), 0);
  EXPECT_EQ(species_of(1, 3), 0);
  EXPECT_EQ(magnetic_species_of(1, 2), 0);
  EXPECT_EQ(magnetic_species_of(1, 3), 0);
}

const Stop_Case kStops[] = {
    {"neutron_digit", 0, 1, "O2-", " Some scattering length NOT FOUND", " => Scattering length NOT FOUND for *O2-  *"},
    {"neutron_unknown", 0, 3, "QQ", " Some scattering length NOT FOUND", " => Scattering length NOT FOUND for *QQ   *"},
    {"xray_charge_after", 0, 0, "Fe3+", " Some scattering coefficients NOT FOUND",
     " => Scattering coefficients NOT FOUND for * fe3+ *"},
    {"xray_magnetic_keyword", 0, 2, "MPOL", " Some scattering coefficients NOT FOUND",
     " => Scattering coefficients NOT FOUND for * mpol *"},
    {"magnetic_ion", 1, 1, "MXYZ", " Some scattering coefficients NOT FOUND",
     " => Scattering coefficients NOT FOUND for * MXYZ *"},
};

INSTANTIATE_TEST_SUITE_P(Names, Species_Stop_Test, ::testing::ValuesIn(kStops),
                         [](const ::testing::TestParamInfo<Stop_Case>& p) { return std::string(p.param.name); });

TEST_F(Species_Test, SeventeenthSpeciesStopsAndNothingIsWrittenPastSixteen) {
  const char* names[17] = {"h", "li", "be", "b", "c", "n", "o", "f", "na", "mg", "al", "si", "p", "s", "cl", "k", "ca"};
  std::vector<Atom_Spec> atoms;
  for (const char* n : names) atoms.push_back({n, "A1"});
  set_phase(1, 0, atoms);
  Set_Scattering_Tables(1, 1, 17, 0, 3, 0);
  EXPECT_TRUE(job::test::recorder().stop_requested());
  EXPECT_EQ(job::test::recorder().stop_text(), " Too many chemical species");
  const auto texts = job::test::recorder().texts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.front(), std::string(" => Maximum number of chemical species: 16") + std::string(38, ' '));
  EXPECT_EQ(texts.front().size(), 80u);
  EXPECT_EQ(species_of(1, 16), 16);
  EXPECT_EQ(species_of(1, 17), 0);
  EXPECT_LE(job::Species_Table(1).Species_Count, job::kMaxSpecies);
}

TEST(Lookup_Xray_Coefficients_Test, RecordAndLowerCasedNameOrStop) {
  auto& t = job::Species_Table(1);
  t.Species_Name[1] = "SI+4";
  t.Species_F_Prime[1] = 0.5f;
  Lookup_Xray_Coefficients(2, 1);
  EXPECT_FALSE(job::test::recorder().stop_requested());
  EXPECT_EQ(t.Species_Name[1], "si+4");
  const auto& e = ct::Xray_FF_Table[static_cast<std::size_t>(ct::Xray_FF_Index("si+4") - 1)];
  EXPECT_EQ(t.Species_Record[1][0], e.a[0]);
  EXPECT_EQ(t.Species_Record[1][7], e.b[3]);
  EXPECT_EQ(t.Species_Record[1][10], 14.0f);
  EXPECT_EQ(t.Species_F_Prime[1], 0.5f);  // no anomalous terms set
  t.Species_Name[2] = "Xx";
  Lookup_Xray_Coefficients(3, 1);
  EXPECT_EQ(job::test::recorder().stop_text(), " Some scattering coefficients NOT FOUND");
  EXPECT_EQ(job::test::recorder().texts().back(), " => Scattering coefficients NOT FOUND for * Xx   *");
}

TEST(Interpolate_Species_Table_Test, LinearBetweenPointsHeldAtTheEnds) {
  auto& t = job::Species_Table(4);
  t.Species_Table_Points[2] = 4;
  const float xs[4] = {0.0f, 0.5f, 1.0f, 2.0f}, ys[4] = {8.0f, 6.0f, 3.0f, 1.0f};
  for (int i = 0; i < 4; ++i) {
    t.Species_Abscissa[2][static_cast<std::size_t>(i)] = xs[i];
    t.Species_Record[2][static_cast<std::size_t>(i)] = ys[i];
  }
  const float cases[][2] = {{-1.0f, 8.0f}, {0.0f, 8.0f}, {0.25f, 7.0f}, {0.5f, 6.0f}, {1.5f, 2.0f}, {2.0f, 1.0f}, {9.0f, 1.0f}};
  for (const auto& c : cases) {
    float y = -5.0f;
    Interpolate_Species_Table(4, c[0], 3, y);
    EXPECT_FLOAT_EQ(y, c[1]) << c[0];
  }
  // One point: its value everywhere. No point, or a species past 16: y is
  // left as it is.
  t.Species_Table_Points[2] = 1;
  float y = -5.0f;
  Interpolate_Species_Table(4, 0.7f, 3, y);
  EXPECT_EQ(y, 8.0f);
  t.Species_Table_Points[2] = 0;
  y = -5.0f;
  Interpolate_Species_Table(4, 0.7f, 3, y);
  EXPECT_EQ(y, -5.0f);
  Interpolate_Species_Table(4, 1.2f, 17, y);
  EXPECT_EQ(y, -5.0f);
  // More points than a record holds are read as 60.
  t.Species_Table_Points[2] = 1000;
  for (int i = 0; i < 60; ++i) {
    t.Species_Abscissa[2][static_cast<std::size_t>(i)] = static_cast<float>(i);
    t.Species_Record[2][static_cast<std::size_t>(i)] = static_cast<float>(2 * i);
  }
  Interpolate_Species_Table(4, 100.0f, 3, y);
  EXPECT_EQ(y, 118.0f);
}

}  // namespace
}  // namespace refine::scattering
