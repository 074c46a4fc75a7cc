// FIX / VARY / EQUAL of magnetic atoms and domains: the reader's cases as one
// table, the store after removals made by either kind, and the spherical
// write-back against a numpy conversion.
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "foundations/small_geometry_vectors.h"
#include "optimise/refcodes/refcodes_internal.h"
#include "optimise/refcodes/tests/test_refcodes_support.h"

namespace tavelox::refcodes::test {
namespace {

// Fe1 and Fe2 (component 1), Fe12345 (a label of seven characters), two
// domains with chirality partners dom1 / dom1c and dom2 / dom2c.
struct Magnetic_Fixture {
  atoms::MAtom_List_Type m;
  magnetic::Magnetic_Domain_Type d;
  Magnetic_Fixture() {
    m.Natoms = 3;
    m.Atom.resize(3);
    const char* labels[] = {"Fe1", "Fe2", "Fe12345"};
    // The value gives away its origin: the real part is 1 + atom index + 0.1 x axis, so Ry of Fe2
    // is 2.1. The spherical values 10, 11, 12 do not correspond to it, so a stored value also
    // tells which form was copied.
    for (std::size_t i = 0; i < 3; ++i) {
      auto& a = m.Atom[i];
      a.Lab = labels[i];
      a.N_Fourier = 1;
      for (std::size_t k = 0; k < 3; ++k) {
        a.SkR[k][0] = 1.0f + static_cast<float>(i) + 0.1f * static_cast<float>(k);
        a.SkI[k][0] = -0.5f - 0.1f * static_cast<float>(k);
        a.SkR_Spher[k][0] = 10.0f + static_cast<float>(k);
      }
      a.Mphas[0] = 0.25f;
    }
    d.Num_Domains = 2;
    d.Chirality = true;
    // The first index is the chirality and the second the domain, for the labels and the
    // populations alike: dom2c is [1][1] with population 0.2.
    d.Lab[0][0] = "dom1";
    d.Lab[1][0] = "dom1c";
    d.Lab[0][1] = "dom2";
    d.Lab[1][1] = "dom2c";
    d.Pop[0] = {0.4f, 0.6f};
    d.Pop[1] = {0.1f, 0.2f};
    Allocate_Refinable_Vectors(8);
  }
  // May be called several times on one fixture: codes and store carry on from the previous call,
  // while the choice between atoms and domains for EQUAL starts afresh with each call.
  void read(std::initializer_list<std::string_view> lines) {
    const auto f = make_lines(lines);
    Read_RefCodes_MagAtoms(f, 1, f.Nlines, m, &d);
  }
};

// Every non-zero code of the records is at most the count, every parameter is
// used and named, and the vectors hold Max_Refinable entries.
template <typename... R>
::testing::AssertionResult invariant_of(R&... records) {
  // A negative count would turn into a huge size in the cast, so it is raised to 0 first; the
  // codes are then reported as out of range.
  std::vector<int> used(static_cast<std::size_t>(std::max(Refinable_Count, 0)), 0);
  bool bad = false;
  int bad_code = 0;
  // The range is tested before the code is used as an index. The visitor cannot stop the walk, so
  // it notes the bad code and the failure is returned afterwards.
  auto visit = [&](int& c, float&) {
    if (c < 0 || c > Refinable_Count) {
      bad = true;
      bad_code = c;
    } else if (c > 0) {
      ++used[static_cast<std::size_t>(c - 1)];
    }
  };
  (detail::for_each_code(records, visit), ...);
  if (bad) return ::testing::AssertionFailure() << "code " << bad_code << " beyond the count " << Refinable_Count;
  for (std::size_t v : {Param_Value.size(), Param_Std.size(), Param_Shift.size(), Param_Name.size(),
                        Param_Bounds.size(), Param_Condition.size(), Param_Owner.size()})
    if (v != static_cast<std::size_t>(Max_Refinable)) return ::testing::AssertionFailure() << "vector of " << v;
  for (std::size_t k = 0; k < used.size(); ++k) {
    // Several slots may share one parameter, so a use count above 1 is valid; only 0 means a
    // parameter that no slot refers to.
    if (used[k] == 0) return ::testing::AssertionFailure() << "parameter " << k + 1 << " unused";
    if (Param_Name[k].blank()) return ::testing::AssertionFailure() << "parameter " << k + 1 << " unnamed";
  }
  return ::testing::AssertionSuccess();
}

// Lists the names in parameter order up to the count; places beyond it are spare.
std::vector<std::string> store_names() {
  std::vector<std::string> v;
  for (int k = 0; k < Refinable_Count; ++k) v.emplace_back(Param_Name[static_cast<std::size_t>(k)].trimmed());
  return v;
}

// One row of the reader's table. The names are those left in the store after the last line, also
// in rows that expect an error, since an error does not undo the parameters made by other lines.
struct Mag_Case {
  const char* name;
  std::vector<std::string_view> lines;
  std::string error;  // "" when none
  std::vector<std::string> names;
  int constraints = 0;
  std::function<void(const Magnetic_Fixture&)> check = nullptr;
};

// GoogleTest uses this to print a failing row by name instead of as raw bytes.
std::ostream& operator<<(std::ostream& os, const Mag_Case& c) { return os << c.name; }

// Takes the parameter number as the tests write it, from 1, and turns it into the index from 0.
// The trace names the parameter, since several calls may share one check.
void bounds_are(int n, float low, float high, float step, int cond, int owner) {
  SCOPED_TRACE(::testing::Message() << "parameter " << n);
  const auto k = static_cast<std::size_t>(n - 1);
  EXPECT_FLOAT_EQ(Param_Bounds[k][0], low);
  EXPECT_FLOAT_EQ(Param_Bounds[k][1], high);
  EXPECT_FLOAT_EQ(Param_Bounds[k][2], step);
  EXPECT_EQ(Param_Condition[k], cond);
  EXPECT_EQ(Param_Owner[k], owner);
}

// Must stand before the table that copies it, because objects at namespace scope in one source
// file are initialised in the order of their definitions.
const std::vector<std::string> kRI2 = {"Rx_Fe1", "Ry_Fe1", "Rz_Fe1", "Ix_Fe2", "Iy_Fe2", "Iz_Fe2"};

// Each row starts from a new fixture, so codes count from 1 in the first line of the row. The
// constraint number is the total of ties made, and a later FIX of a tied parameter does not lower
// it.
const Mag_Case kMagCases[] = {
    {"RxyzAloneEveryAtom", {"VARY rxyz"}, "",
     {"Rx_Fe1", "Ry_Fe1", "Rz_Fe1", "Rx_Fe2", "Ry_Fe2", "Rz_Fe2", "Rx_Fe12345", "Ry_Fe12345", "Rz_Fe12345"}, 0,
     [](const Magnetic_Fixture&) {
       bounds_are(1, 0, 0, 0, 0, 1);
       // Three slots per atom put parameter 4 at Rx of Fe2, hence owner 2.
       bounds_are(4, 0, 0, 0, 0, 2);
       EXPECT_FLOAT_EQ(Param_Value[4], 2.1f);  // Ry of Fe2, crystallographic
     }},
    {"OneSlotWithBounds", {"VARY Rx_Fe1 -5 5 0.1 1"}, "", {"Rx_Fe1"}, 0,
     [](const Magnetic_Fixture&) { bounds_are(1, -5, 5, 0.1f, 1, 1); }},
    {"NumbersOnlyForEveryAtom", {"VARY rxyz 0 5"}, "",
     {"Rx_Fe1", "Ry_Fe1", "Rz_Fe1", "Rx_Fe2", "Ry_Fe2", "Rz_Fe2", "Rx_Fe12345", "Ry_Fe12345", "Rz_Fe12345"}, 0,
     [](const Magnetic_Fixture&) { bounds_are(9, 0, 5, 0, 0, 3); }},
    {"FiveNumbers", {"VARY rxyz 1 2 3 4 5"}, "Only numbers in 1 2 3 4 5", {}},
    {"OneNumberSetsBothBounds", {"VARY Ix_Fe2 0.7"}, "", {"Ix_Fe2"}, 0,
     [](const Magnetic_Fixture&) { bounds_are(1, 0.7f, 0.7f, 0, 0, 2); }},
    {"NoKeyNoCodeName", {"VARY Fe1"}, "Option not defined", {}},
    {"LabelOfSevenCharacters", {"VARY Rx_Fe12345"}, " Atom label not found for Rx_Fe12345", {}},
    {"UnknownCodeName", {"VARY Fe_1"}, "Code-name not found for Fe_1", {}},
    {"SphericalNameSharesTheSlot", {"VARY Rx_Fe1", "VARY Rm_Fe1"}, "", {"Rx_Fe1"}},
    {"SphericalNameCopiesTheSphericalValue", {"VARY Rphi_Fe2"}, "", {"Rphi_Fe2"}, 0,
     [](const Magnetic_Fixture& f) {
       // Rphi uses the second slot, the same as Ry, but takes its value from the spherical form:
       // 11 and not 2.1.
       EXPECT_FLOAT_EQ(Param_Value[0], 11.0f);
       EXPECT_EQ(f.m.Atom[1].SkR_Code[1][0], 1);
     }},
    {"TwoKeysTwoPieces", {"VARY rxyz Fe1 ixyz Fe2"}, "", kRI2},
    {"KeysAnyCase", {"vary RXYZ fe1 IxYz FE2"}, "", kRI2},
    {"MxyzSixSlots", {"VARY mxyz Fe2"}, "", {"Rx_Fe2", "Ry_Fe2", "Rz_Fe2", "Ix_Fe2", "Iy_Fe2", "Iz_Fe2"}},
    {"PhaseAndCoefficient", {"VARY MagPh_Fe1 C9_Fe2"}, "", {"MagPh_Fe1", "C9_Fe2"}},
    {"CoefficientTenCannotVary", {"VARY C10_Fe1"}, "Option Not defined by this type of variables", {}},
    {"CoefficientTenCannotBeFixed", {"VARY C1_Fe1", "FIX C10_Fe1"}, "Option not defined for this type of variable",
     {"C1_Fe1"}},
    {"FixOfATiedSlotClearsEverySharer",
     {"VARY Rx_Fe1 Ry_Fe1 Rx_Fe2 Rz_Fe2", "EQUAL Ry_Fe1 Rx_Fe2", "FIX Ry_Fe1"}, "", {"Rx_Fe1", "Rz_Fe2"}, 1,
     [](const Magnetic_Fixture& f) {
       // Ry_Fe1 has code 2 and Rx_Fe2 code 3 until the tie, which removes 3 and brings Rz_Fe2 from
       // 4 to 3. The FIX then removes 2, so Rx_Fe2 is cleared too and Rz_Fe2 ends at 2.
       EXPECT_EQ(f.m.Atom[1].SkR_Code[0][0], 0);
       EXPECT_EQ(f.m.Atom[1].SkR_Mult[0][0], 0.0f);
       EXPECT_EQ(f.m.Atom[1].SkR_Code[2][0], 2);
     }},
    {"PopulationWithFixedBounds", {"VARY magd dom1 0.2 0.8"}, "", {"dom1"}, 0,
     [](const Magnetic_Fixture&) { bounds_are(1, 0, 1, 0.01f, 1, 0); }},
    {"PopulationsOfBothChiralities", {"VARY magd dom2 dom1c dom1"}, "", {"dom1", "dom1c", "dom2"}},
    {"FixMagdAloneChangesNothing", {"VARY magd dom1", "FIX magd"}, "", {"dom1"}},
    {"DomainEqualAfterMagd", {"VARY magd dom1 dom2", "EQUAL dom1 dom2 0.5"}, "", {"dom1"}, 1,
     [](const Magnetic_Fixture& f) {
       // The tie removes the parameter of dom2 and leaves its slot pointing to that of dom1, so
       // one name stays in the store for two refined populations.
       EXPECT_EQ(f.d.Pop_Code[0][1], 1);
       EXPECT_FLOAT_EQ(f.d.Pop_Mult[0][1], 0.5f);
     }},
    {"LastKeyDecidesTheEqualKind", {"VARY magd dom1 dom2", "VARY rxyz Fe1", "EQUAL dom1 dom2 0.5"},
     "The name dom1 does not fit any known code-name of Tavelox", {"dom1", "dom2", "Rx_Fe1", "Ry_Fe1", "Rz_Fe1"}},
    {"EqualWithAndWithoutFactor", {"VARY Rx_Fe1 Rx_Fe2 Ry_Fe2", "EQUAL Rx_Fe1 Rx_Fe2 0.5 Ry_Fe2"}, "", {"Rx_Fe1"}, 2,
     [](const Magnetic_Fixture& f) {
       EXPECT_EQ(f.m.Atom[1].SkR_Code[0][0], 1);
       EXPECT_FLOAT_EQ(f.m.Atom[1].SkR_Mult[0][0], 0.5f);
       EXPECT_EQ(f.m.Atom[1].SkR_Code[1][0], 1);
       // A term without a factor gets 1; the 0.5 of the term before it is not carried over.
       EXPECT_FLOAT_EQ(f.m.Atom[1].SkR_Mult[1][0], 1.0f);
     }},
    {"EqualOfCoefficientTwelve", {"VARY Rx_Fe1", "EQUAL C12_Fe1 C1_Fe2"},
     "Incompatible Code-name for parameter name: C12_Fe1", {"Rx_Fe1"}},
    {"LaterTermBelowTheFather", {"VARY Rx_Fe2 Rx_Fe1", "EQUAL Rx_Fe1 Rx_Fe2"}, "", {"Rx_Fe1"}, 1,
     [](const Magnetic_Fixture& f) {
       // Father and term must both end at 1, whichever number the father held before the term's
       // own parameter was removed.
       EXPECT_EQ(f.m.Atom[0].SkR_Code[0][0], 1);
       EXPECT_EQ(f.m.Atom[1].SkR_Code[0][0], 1);
     }},
    {"TermAlreadyTiedKeepsTheFather", {"VARY Rx_Fe1 Rx_Fe2", "EQUAL Rx_Fe1 Rx_Fe2", "EQUAL Rx_Fe1 Rx_Fe2 2.0"}, "",
     {"Rx_Fe1"}, 1,
     [](const Magnetic_Fixture& f) {
       // On the second EQUAL the term has no parameter of its own left. Deleting its code would
       // delete the father's, so only the multiplier changes and the constraint count stays at 1.
       EXPECT_EQ(f.m.Atom[0].SkR_Code[0][0], 1);
       EXPECT_EQ(f.m.Atom[1].SkR_Code[0][0], 1);
       EXPECT_FLOAT_EQ(f.m.Atom[1].SkR_Mult[0][0], 2.0f);
     }},
    {"FatherNamedAsItsOwnTerm", {"VARY Rx_Fe1", "EQUAL Rx_Fe1 Rm_Fe1"}, "", {"Rx_Fe1"}, 0,
     [](const Magnetic_Fixture& f) { EXPECT_FLOAT_EQ(f.m.Atom[0].SkR_Mult[0][0], 1.0f); }},
    {"FirstErrorIsNotMaskedByALaterVary", {"EQUAL Rx_Fe1 Rx_Fe2", "VARY Rx_Fe1"},
     "No refinable parameter was selected for Rx_Fe1", {"Rx_Fe1"}},
    {"CommentsAndUnknownLines", {"! VARY rxyz", "VARIABLE Rx_Fe1", "VARY Ry_Fe1 ! Rz_Fe1", "Hello"}, "", {"Ry_Fe1"}},
};

class RefCodesMagneticCases : public ::testing::TestWithParam<Mag_Case> {};

TEST_P(RefCodesMagneticCases, Reading) {
  const Mag_Case& c = GetParam();
  Magnetic_Fixture f;
  // The lines are added by hand here, each padded to the fixed line length, and Nlines is set to
  // match because it is the end of the range given to the reader.
  const auto lines = make_lines({});
  auto file = lines;
  for (auto l : c.lines) file.Line.push_back(textio::padded(l, structure_io::kFileLineLength));
  file.Nlines = static_cast<int>(file.Line.size());
  Read_RefCodes_MagAtoms(file, 1, file.Nlines, f.m, &f.d);
  // Flag and text are checked together: a row with an empty error text requires that the flag is
  // down.
  EXPECT_EQ(RefCodes_Error, !c.error.empty());
  EXPECT_EQ(std::string(RefCodes_Error_Text.trimmed()), c.error);
  // Checked for failing rows too. After "VARY Rx_Fe1" and an EQUAL with a bad father, Rx_Fe1 must
  // still be refined.
  EXPECT_EQ(store_names(), c.names);
  EXPECT_EQ(Constraint_Count, c.constraints);
  EXPECT_TRUE(invariant_of(f.m, f.d));
  if (c.check) c.check(f);
}

// The row name becomes part of the test name, so it has to be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Table, RefCodesMagneticCases, ::testing::ValuesIn(kMagCases),
                         [](const auto& tpi) { return std::string(tpi.param.name); });

TEST(RefCodesMagnetic, SplitterCutsBeforeTheFirstOfEachKey) {
  struct Split_Case {
    std::string_view text;
    std::vector<std::string> pieces;
  };
  const Split_Case cases[] = {
      {"Rx_Fe1 0 1", {"Rx_Fe1 0 1"}},
      {"rxyz Fe1 ixyz Fe2", {"rxyz Fe1", "ixyz Fe2"}},
      {"Rx_Fe1 mxyz Fe2", {"Rx_Fe1", "mxyz Fe2"}},
      // A word holding "_" is no key, nor is a key inside a word.
      {"rxyz_1 Frxyz ixyz", {"rxyz_1 Frxyz", "ixyz"}},
      // All four keys: what stands before them is kept as a piece.
      {"Ry_Fe1 magd dom1 mxyz Fe1 ixyz Fe2 rxyz Fe1", {"Ry_Fe1", "magd dom1", "mxyz Fe1", "ixyz Fe2", "rxyz Fe1"}},
      {"", {""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Starts at a value the splitter cannot return, so a count left unset is noticed. Empty text
    // still gives one piece, an empty one, and a count of 1.
    int n = -1;
    std::vector<std::string> pieces;
    Split_MagCode_Operations(c.text, n, pieces);
    EXPECT_EQ(pieces, c.pieces);
    EXPECT_EQ(n, static_cast<int>(c.pieces.size()));
  }
}

// Removals made by either kind renumber the other's higher codes, and the
// store's vectors (deviations and shifts too) move with the numbers.
TEST(RefCodesMagnetic, RemovalsKeepAtomsAndDomainsInStep) {
  Magnetic_Fixture f;
  // Gives atoms codes on both sides of the domains: Fe1 has 1 to 3, the domains 4 and 5, and Fe2 6
  // to 8.
  f.read({"VARY rxyz Fe1", "VARY magd dom1 dom2", "VARY rxyz Fe2"});
  ASSERT_FALSE(RefCodes_Error) << RefCodes_Error_Text.trimmed();
  ASSERT_EQ(Refinable_Count, 8);
  // Keyed by name, since the names stay with their parameters while the numbers change.
  std::map<std::string, std::pair<float, float>> marks;
  for (int k = 0; k < Refinable_Count; ++k) {
    const auto uk = static_cast<std::size_t>(k);
    Param_Std[uk] = 0.01f * static_cast<float>(k + 1);
    Param_Shift[uk] = -0.1f * static_cast<float>(k + 1);
    marks[std::string(Param_Name[uk].trimmed())] = {Param_Std[uk], Param_Shift[uk]};
  }
  // An atom removal below the domains, then a domain removal below atoms.
  f.read({"FIX Ry_Fe1", "FIX magd dom1"});
  ASSERT_FALSE(RefCodes_Error) << RefCodes_Error_Text.trimmed();
  EXPECT_EQ(store_names(), (std::vector<std::string>{"Rx_Fe1", "Rz_Fe1", "dom2", "Rx_Fe2", "Ry_Fe2", "Rz_Fe2"}));
  EXPECT_TRUE(invariant_of(f.m, f.d));
  // Removing Ry_Fe1, number 2, brings dom1 to 3 and dom2 to 4; removing dom1 then brings dom2 to 3
  // and Rx_Fe2 to 4.
  EXPECT_EQ(f.d.Pop_Code[0][1], 3);
  EXPECT_EQ(f.m.Atom[1].SkR_Code[0][0], 4);
  for (int k = 0; k < Refinable_Count; ++k) {
    const auto uk = static_cast<std::size_t>(k);
    const auto& mk = marks.at(std::string(Param_Name[uk].trimmed()));
    EXPECT_EQ(Param_Std[uk], mk.first) << Param_Name[uk].trimmed();
    EXPECT_EQ(Param_Shift[uk], mk.second) << Param_Name[uk].trimmed();
  }
  // The same removals called directly, with both records attached.
  Attach_Codes(f.m);
  // Both records have to be attached before the direct calls, since a removal made through one
  // must also lower the higher codes held in the other.
  Attach_Codes(f.d);
  // Domain 2 with chirality 1 is dom2 at code 3. Its removal lowers Fe2 to 3..5, and the FIX of
  // Fe1 after it removes 1 and 2, which leaves Fe2 at 1..3.
  Set_Code_MagDomains(4, "fix", 2, 1, 0, 0, 0, 0, f.d);
  Set_Code_MagAtoms(1, "fix", 1, 0, 0, 0, 0, 0, f.m);
  EXPECT_EQ(store_names(), (std::vector<std::string>{"Rx_Fe2", "Ry_Fe2", "Rz_Fe2"}));
  EXPECT_TRUE(invariant_of(f.m, f.d));
  // The records are locals of this test, so they are detached before they go out of scope.
  Detach_All_Codes();
}

// A later EQUAL term is tied in its father's component, which may lie beyond
// the term atom's own count of components: removals renumber it all the same.
TEST(RefCodesMagnetic, TermInTheFathersComponentIsRenumbered) {
  Magnetic_Fixture f;
  // With two components on Fe1, the plain name Rx_Fe1 refers to the second one, index 1 in the
  // checks below.
  f.m.Atom[0].N_Fourier = 2;
  f.read({"VARY Rz_Fe2", "VARY Rx_Fe1", "EQUAL Rx_Fe1 Ry_Fe2 0.5", "FIX Rz_Fe2"});
  ASSERT_FALSE(RefCodes_Error) << RefCodes_Error_Text.trimmed();
  EXPECT_EQ(store_names(), std::vector<std::string>{"Rx_Fe1"});
  EXPECT_EQ(f.m.Atom[0].SkR_Code[0][1], 1);
  // Fe2 has one component, yet its tied slot is at index 1. The FIX of Rz_Fe2 lowers the father
  // from 2 to 1, and a renumbering that stopped at Fe2's own count would leave a 2 here, beyond
  // the store.
  EXPECT_EQ(f.m.Atom[1].SkR_Code[1][1], 1);
  EXPECT_FLOAT_EQ(f.m.Atom[1].SkR_Mult[1][1], 0.5f);
  EXPECT_TRUE(invariant_of(f.m, f.d));
}

TEST(RefCodesMagnetic, SphericalFrameWriteBackMatchesNumpy) {
  std::ifstream in(std::string(TAVELOX_TEST_DATA) + "/refcodes_spherical_moments.tsv");
  ASSERT_TRUE(in.good());
  std::string row;
  int rows = 0;
  while (std::getline(in, row)) {
    if (row.empty() || row[0] == '#') continue;
    std::istringstream is(row);
    double m = 0, phi = 0, theta = 0;
    Vec3<double> ref{};
    is >> m >> phi >> theta >> ref[0] >> ref[1] >> ref[2];
    SCOPED_TRACE(row);
    ++rows;
    // Clears the parameters of the previous row, so the three names below are again numbers 1 to
    // 3.
    Reset_RefCodes();
    Magnetic_Fixture f;
    f.read({"VARY Rm_Fe2 Rphi_Fe2 Rth_Fe2"});
    ASSERT_FALSE(RefCodes_Error) << RefCodes_Error_Text.trimmed();
    ASSERT_EQ(store_names(), (std::vector<std::string>{"Rm_Fe2", "Rphi_Fe2", "Rth_Fe2"}));
    // The parameters are in slot order, modulus, phi, theta, which is also the order of the
    // columns in the data file.
    Param_Value[0] = static_cast<float>(m);
    Param_Value[1] = static_cast<float>(phi);
    Param_Value[2] = static_cast<float>(theta);
    magnetic::Magnetic_Symmetry_Type sym;
    sym.Coeff_Frame = "Spherical_Frame";
    const auto crystal_before = f.m.Atom[1].SkR;
    // With "v" the parameter values are copied to the records; the frame named in sym decides that
    // they go to the spherical form.
    Update_MagAtoms_From_Vector(f.m, "v", sym, &f.d);
    ASSERT_FALSE(RefCodes_Error);
    const auto& a = f.m.Atom[1];
    Vec3<double> xyz{};
    // The conversion takes theta before phi, while the slots hold phi at 1 and theta at 2, hence
    // the indices 0, 2, 1.
    small_geometry::Spherical_To_XYZ_dp(a.SkR_Spher[0][0], a.SkR_Spher[2][0], a.SkR_Spher[1][0], xyz, "D");
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(xyz[k], ref[k], 1e-5) << "component " << k;
    EXPECT_EQ(a.SkR, crystal_before);  // the crystallographic form is not written
  }
  // Without this a file that holds nothing but comments would pass with no comparison made.
  EXPECT_GE(rows, 3);
}

// The report and the write-back on codes made by the reader. Checked by hand
// against the column layout of the parameter table.
TEST(RefCodesMagnetic, ReportAndWriteBackOfReadCodes) {
  Magnetic_Fixture f;
  // The two VARY lines take effect although the EQUAL fails, so the calls below go on from four
  // parameters: Rx, Ry, Rz of Fe1 and dom2c.
  f.read({"VARY rxyz Fe1 -2 2 0.1", "VARY magd dom2c", "EQUAL Rx_Fe1 Ry_Fe2 -1"});
  ASSERT_TRUE(RefCodes_Error);  // the EQUAL after a MAGD piece relates domains
  EXPECT_EQ(RefCodes_Error_Text.trimmed(), "The name Rx_Fe1 does not fit any known code-name of Tavelox");
  // This reading contains no MAGD piece, so EQUAL relates atoms again. Rx_Fe1 is already refined
  // and keeps its bounds of -2 and 2, as the table shows.
  f.read({"VARY Rx_Fe1", "EQUAL Rx_Fe1 Ry_Fe2 -1"});
  ASSERT_FALSE(RefCodes_Error) << RefCodes_Error_Text.trimmed();
  std::ostringstream os;
  Write_Refinable_MagAtoms(f.m, &f.d, magnetic::Magnetic_Symmetry_Type{}, &os);
  const std::string head =
      " \n => Refinable Parameters:     4\n \n"
      "    Name      N.Param   Code-Name       Value        L.Bound       U.Bound         Step    Condition   "
      "Multiplier    N.Atom\n " +
      std::string(123, '=') + "\n";
  // There is one row per refined slot, not per parameter, so four parameters give five rows. The
  // row of Ry_Fe2 shows the number, value, bounds and owner of Rx_Fe1, with its own multiplier -1;
  // a domain has 0 in the atom column.
  const std::string rows =
      "    Rx_Fe1       1        Rx_Fe1        1.0000       -2.0000        2.0000        0.1000         0         1.000        1\n"
      "    Ry_Fe1       2        Ry_Fe1        1.1000       -2.0000        2.0000        0.1000         0         1.000        1\n"
      "    Rz_Fe1       3        Rz_Fe1        1.2000       -2.0000        2.0000        0.1000         0         1.000        1\n"
      "    Ry_Fe2       1        Rx_Fe1        1.0000       -2.0000        2.0000        0.1000         0        -1.000        1\n"
      "    dom2c        4        dom2c         0.2000        0.0000        1.0000        0.0100         1         1.000        0\n";
  EXPECT_EQ(os.str(), head + rows);
  Param_Value[0] = 0.5f;
  Param_Value[1] = 0.6f;
  Param_Value[2] = 0.7f;
  Param_Value[3] = 0.9f;
  Update_MagAtoms_From_Vector(f.m, "v", magnetic::Magnetic_Symmetry_Type{}, &f.d);
  ASSERT_FALSE(RefCodes_Error);
  EXPECT_FLOAT_EQ(f.m.Atom[0].SkR[0][0], 0.5f);
  EXPECT_FLOAT_EQ(f.m.Atom[0].SkR[1][0], 0.6f);
  EXPECT_FLOAT_EQ(f.m.Atom[0].SkR[2][0], 0.7f);
  // A tied slot receives multiplier times parameter value: -1 x 0.5.
  EXPECT_FLOAT_EQ(f.m.Atom[1].SkR[1][0], -0.5f);
  EXPECT_FLOAT_EQ(f.d.Pop[1][1], 0.9f);
  EXPECT_FLOAT_EQ(f.m.Atom[1].SkR[0][0], 2.0f);  // not refined: unchanged
}

}  // namespace
}  // namespace tavelox::refcodes::test
