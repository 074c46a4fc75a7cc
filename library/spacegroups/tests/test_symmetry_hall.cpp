// Hall-symbol parser: every Hall symbol of the published settings and of the
// information table against the groups of python3-cctbx 2022.9, symbols
// multiplied out by hand ("P 3 2", "P 61 2 (0 0 -1)", "F 4d 2 3"), and the failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>

#include "spacegroups/spgtables.h"
#include "spacegroups/symmetry.h"
#include "test_symmetry_support.h"

namespace {

using namespace tavelox;
using namespace tavelox::symmetry;
using symtest::Op;

// The outputs start at -1, so a test can tell a value written by the parser from one left alone; a
// failed parse, for instance, must turn n into 0. The arrays hold 24 operators, the size of the
// reduced cubic sets tested below, and just the first n entries count.
struct HallResult {
  int system = -1, centric = -1, ibravl = -1, n = -1, ngen = -1;
  std::array<Mat3<int>, 24> rot{};
  std::array<Vec3<float>, 24> trans{};
  textio::FixedText<2> bravais;
  Vec3<float> centre{};
};

// The error flag, the message and the lattice centring do not travel in the result. They stay in
// Symmetry_Error, Symmetry_Error_Text and Current_Lattice_Centring, so read them before the next
// parse replaces them.
HallResult parse(std::string_view hall) {
  HallResult r;
  Operators_From_Hall_Symbol(r.system, r.centric, r.ibravl, r.n, r.rot, r.trans, r.bravais, r.centre, r.ngen, hall);
  return r;
}

// Keeps the parser's own order and leaves out centring and inversion, so the tests can check which
// operator comes first, second and so on.
std::vector<Op> reduced(const HallResult& r) {
  std::vector<Op> v;
  for (int k = 0; k < r.n; ++k) v.push_back(symtest::to24(r.rot[static_cast<std::size_t>(k)], r.trans[static_cast<std::size_t>(k)]));
  return v;
}

// Multiplies the reduced set out by the inversion and the centring vectors. The vectors come from
// the global lattice and not from r, so call this while the lattice of r's symbol is still
// current. The callers compare the result with sorted lists and so rely on it being in sorted
// order.
std::vector<Op> full(const HallResult& r) {
  const auto& L = Current_Lattice_Centring;
  return symtest::expand(std::span(r.rot.data(), static_cast<std::size_t>(r.n)),
                         std::span(r.trans.data(), static_cast<std::size_t>(r.n)), r.centric, r.centre,
                         std::span(L.Lattice_Vectors.data(), static_cast<std::size_t>(L.Num_Lattice_Vectors)));
}

// Turns text such as "x-y,x,z+1/6" into the same integer form as the parsed operators, so that
// comparisons are exact: 1/6 is 4 and 1/4 is 6 in 24ths.
Op op(std::string_view text) {
  Symmetry_Op_Type o;
  Read_Symmetry_Op(text, o);
  return symtest::to24(o.Rot, o.Trans);
}

std::vector<Op> ops(std::initializer_list<std::string_view> texts) {
  std::vector<Op> v;
  for (const auto t : texts) v.push_back(op(t));
  return v;
}

TEST(HallParser, EveryHallSymbolMatchesTheReferenceGroup) {
  const auto rows = symtest::read_fixture("hall_groups.tsv");
  // Without this count a missing or shortened fixture would let the loop pass with little or
  // nothing checked.
  ASSERT_GT(rows.size(), 530u);
  for (const auto& row : rows) {
    SCOPED_TRACE(row[0]);
    const HallResult r = parse(row[0]);
    // A failed ASSERT leaves the whole test, so the rows after the first symbol that does not
    // parse are not tried.
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text.trimmed();
    std::vector<Op> want;
    for (const auto& f : symtest::split(row[6], ';')) want.push_back(symtest::parse_numeric(f));
    // The fixture's operator order carries no meaning here; both sides are compared as sorted
    // lists.
    std::sort(want.begin(), want.end());
    const std::vector<Op> got = full(r);
    EXPECT_EQ(static_cast<int>(got.size()), std::stoi(row[1]));
    // Looking at neighbours finds duplicates only because equal operators stand side by side in a
    // sorted list.
    EXPECT_TRUE(std::adjacent_find(got.begin(), got.end()) == got.end()) << "duplicated operator";
    EXPECT_EQ(got, want);
    // The two flags together pin down the centric code: 1 is no inversion, 2 an inversion at the
    // origin, and 0 an inversion whose centre lies elsewhere.
    EXPECT_EQ(r.centric != 1, row[2] == "1");
    EXPECT_EQ(r.centric == 2, row[3] == "1");
    // Sets make the comparison independent of the order in which the centring vectors are listed.
    // Components are integers in 24ths, so 1/2 is 12.
    std::set<std::array<int, 3>> cent_ref, cent_got;
    for (const auto& v : symtest::split(row[5], ' ')) {
      const auto c = symtest::split(v, ',');
      cent_ref.insert({std::stoi(c[0]), std::stoi(c[1]), std::stoi(c[2])});
    }
    for (int k = 0; k < Current_Lattice_Centring.Num_Lattice_Vectors; ++k)
      cent_got.insert(symtest::vec24(Current_Lattice_Centring.Lattice_Vectors[static_cast<std::size_t>(k)]));
    EXPECT_EQ(cent_got, cent_ref);
    // A leading minus sign marks the inversion and is not the lattice letter: "-C 2yc" must give
    // C, as "C 2y" does.
    const char letter = textio::trim(row[0]).front() == '-' ? textio::trim(row[0])[1] : textio::trim(row[0])[0];
    // The lattice code is the letter's place in this string counted from 1, so P is 1, C is 4 and
    // F is 7. A letter that is not found would give 0, because npos becomes -1 in the cast.
    EXPECT_EQ(r.ibravl, static_cast<int>(std::string_view("PABCIRF").find(static_cast<char>(std::toupper(letter)))) + 1);
    EXPECT_EQ(r.bravais[1], static_cast<char>(std::toupper(letter)));
    EXPECT_EQ(reduced(r).front(), op("x,y,z")) << "the identity comes first";
  }
}

TEST(HallParser, EveryInformationTableEntryParses) {
  // The table has to be filled before the loop reads its Hall symbols.
  spgtables::Set_SpaceGroup_Table();
  for (const auto& e : spgtables::SpaceGroup_Info_Table) {
    SCOPED_TRACE(e.Hall.str());
    const HallResult r = parse(e.Hall.view());
    EXPECT_FALSE(Symmetry_Error) << Symmetry_Error_Text.trimmed();
    // No reference group is at hand here, so the check is limited to a clean parse and a group
    // without repeated operators.
    const std::vector<Op> got = full(r);
    EXPECT_TRUE(std::adjacent_find(got.begin(), got.end()) == got.end());
  }
}

// Unlike the fixture test, this one compares the reduced lists unsorted, so a change in the order
// of generation fails here even if the group stays the same.
TEST(HallParser, HandWorkedSymbolsGiveTheirOperatorsInOrder) {
  struct Case {
    std::string_view hall;
    int centric, ibravl, ngen;
    std::string_view bravais;
    std::vector<Op> ops;
  };
  // In "p 2ac 2ab" the fourth operator is the second applied after the third: -(x+1/2)+1/2 = -x,
  // -(-y+1/2) = y-1/2 and -z+1/2, which reduces to -x,y+1/2,-z+1/2. A bare "P" counts no
  // generator, while "P 1" counts one, though both give just the identity.
  const std::vector<Case> cases = {
      {"P 1", 1, 1, 1, "aP", ops({"x,y,z"})},
      {"-P 1", 2, 1, 1, "aP", ops({"x,y,z"})},
      {"P", 1, 1, 0, "aP", ops({"x,y,z"})},
      {"C 2y", 1, 4, 1, "mC", ops({"x,y,z", "-x,y,-z"})},
      {"-C 2yc", 2, 4, 1, "mC", ops({"x,y,z", "-x,y,-z+1/2"})},
      {"P 2 2ab", 1, 1, 2, "oP", ops({"x,y,z", "-x,-y,z", "x+1/2,-y+1/2,-z", "-x+1/2,y+1/2,-z"})},
      {"P 3 2", 1, 1, 2, "hP", ops({"x,y,z", "-y,x-y,z", "-y,-x,-z", "-x+y,-x,z", "x,x-y,-z", "-x+y,y,-z"})},
      {"p 2ac 2ab", 1, 1, 2, "oP", ops({"x,y,z", "-x+1/2,-y,z+1/2", "x+1/2,-y+1/2,-z", "-x,y+1/2,-z+1/2"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hall);
    const HallResult r = parse(c.hall);
    EXPECT_FALSE(Symmetry_Error);
    EXPECT_EQ(r.centric, c.centric);
    EXPECT_EQ(r.ibravl, c.ibravl);
    EXPECT_EQ(r.ngen, c.ngen);
    EXPECT_EQ(r.bravais.view(), c.bravais);
    EXPECT_EQ(reduced(r), c.ops);
  }
}

TEST(HallParser, ScrewAxesChangeOfBasisAndCubicSymbols) {
  HallResult r = parse("P 61 2 (0 0 -1)");
  ASSERT_EQ(r.n, 12);
  // The origin shift is counted in twelfths. Along c it leaves the sixfold screw at z+1/6, because
  // that operator keeps the sign of z.
  EXPECT_EQ(reduced(r)[1], op("x-y,x,z+1/6"));
  // The twofold axis reverses z, so the shift of -1/12 enters twice: -1/6, which is 5/6 once
  // reduced into the cell.
  EXPECT_EQ(reduced(r)[2], op("-y,-x,-z+5/6"));
  EXPECT_EQ(r.system, 6);

  r = parse("-F 4 2 3");
  // The count leaves out inversion and face centring; the full group has 24 x 2 x 4 = 192
  // operators.
  EXPECT_EQ(r.n, 24);
  EXPECT_EQ(r.centric, 2);
  EXPECT_EQ(r.system, 7);
  EXPECT_EQ(r.bravais.view(), "cF");
  r = parse("F 4d 2 3");
  ASSERT_EQ(r.n, 24);
  // The d after the 4 adds a quarter along each axis.
  EXPECT_EQ(reduced(r)[1], op("-y+1/4,x+1/4,z+1/4"));
}

TEST(HallParser, ExplicitCentreIsNeverAGenerator) {
  HallResult r = parse("P 2 2 -1n");
  EXPECT_EQ(r.centric, 0);
  EXPECT_EQ(r.n, 4);
  EXPECT_EQ(r.ngen, 2);
  // The n makes the inversion -x+1/2,-y+1/2,-z+1/2, and its fixed point is half of that
  // translation, 1/4 on each axis.
  EXPECT_FLOAT_EQ(r.centre[0], 0.25f);
  EXPECT_FLOAT_EQ(r.centre[1], 0.25f);
  EXPECT_FLOAT_EQ(r.centre[2], 0.25f);

  // An inversion at the origin written as a matrix symbol: the same group as
  // "-P 2 2", four operators in the reduced set and eight in the group, none twice.
  r = parse("P 2 2 -1");
  EXPECT_FALSE(Symmetry_Error);
  EXPECT_EQ(r.centric, 2);
  EXPECT_EQ(r.n, 4);
  std::vector<Op> got = full(r);
  const HallResult ref = parse("-P 2 2");
  EXPECT_EQ(got, full(ref));
  EXPECT_EQ(got.size(), 8u);

  // An inversion reached as a product of generators is taken out the same way.
  r = parse("P -2 -2x -2y");
  // The three mirrors, across z, x and y, multiply to -x,-y,-z. No term of the symbol names the
  // inversion, yet the result must equal the group of "-P 2 2".
  EXPECT_FALSE(Symmetry_Error);
  EXPECT_EQ(r.centric, 2);
  EXPECT_EQ(full(r), full(ref));

  // A change of basis after the centre moves the centre with the group.
  r = parse("P 2 2 -1 (1 1 1)");
  EXPECT_FALSE(Symmetry_Error) << Symmetry_Error_Text.trimmed();
  EXPECT_EQ(r.centric, 0);
  // The shift of 1 along each axis is 1/12 and carries the centre from 0 to 1/12; the inversion
  // itself becomes -x+1/6.
  EXPECT_FLOAT_EQ(r.centre[0], 1.0f / 12.0f);
}

// A centre off the origin in a centred lattice stays off it unless a centring
// vector, the whole vector, moves it back: (0 0 1/2) in a C lattice, or a
// change of basis along c, shifts the group ("C 2yc -1c" is C 1 2/m 1 with
// its origin at z = 1/4, not C 1 2/c 1). The groups of python3-cctbx 2022.9,
// space_group(symbol).all_ops() reduced into the cell.
TEST(HallParser, ACentreOffTheOriginOfACentredLatticeStaysThere) {
  struct Case {
    const char* symbol;
    std::vector<std::string_view> ops;
  };
  // In "C 1 -1c" the inversion is -z+1/2 and the C vector (1/2,1/2,0) cannot cancel it. In "B 2ab
  // 2c -1ac" the translation (1/2,0,1/2) is the B vector itself, so -x,-y,-z is in the list.
  const std::vector<Case> cases = {
      {"C 1 -1c", {"-x+1/2,-y+1/2,-z+1/2", "-x,-y,-z+1/2", "x+1/2,y+1/2,z", "x,y,z"}},
      {"A 2yab -1a", {"-x+1/2,-y+1/2,-z+1/2", "-x+1/2,-y,-z", "-x+1/2,y+1/2,-z", "-x+1/2,y,-z+1/2", "x,-y+1/2,z", "x,-y,z+1/2", "x,y+1/2,z+1/2", "x,y,z"}},
      {"-C 2y (0 0 3)", {"-x+1/2,-y+1/2,-z+1/2", "-x+1/2,y+1/2,-z+1/2", "-x,-y,-z+1/2", "-x,y,-z+1/2", "x+1/2,-y+1/2,z", "x+1/2,y+1/2,z", "x,-y,z", "x,y,z"}},
      {"-C 2y (0 0 1)", {"-x+1/2,-y+1/2,-z+1/6", "-x+1/2,y+1/2,-z+1/6", "-x,-y,-z+1/6", "-x,y,-z+1/6", "x+1/2,-y+1/2,z", "x+1/2,y+1/2,z", "x,-y,z", "x,y,z"}},
      {"C 2yc -1c", {"-x+1/2,-y+1/2,-z+1/2", "-x+1/2,y+1/2,-z+1/2", "-x,-y,-z+1/2", "-x,y,-z+1/2", "x+1/2,-y+1/2,z", "x+1/2,y+1/2,z", "x,-y,z", "x,y,z"}},
      {"B 2ab 2c -1ac", {"-x+1/2,-y+1/2,z", "-x+1/2,-y,-z+1/2", "-x+1/2,y+1/2,-z+1/2", "-x+1/2,y,z", "-x,-y+1/2,z+1/2", "-x,-y,-z", "-x,y+1/2,-z", "-x,y,z+1/2", "x+1/2,-y+1/2,z+1/2", "x+1/2,-y,-z", "x+1/2,y+1/2,-z", "x+1/2,y,z+1/2", "x,-y+1/2,z", "x,-y,-z+1/2", "x,y+1/2,-z+1/2", "x,y,z"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbol);
    const HallResult r = parse(c.symbol);
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text.trimmed();
    std::vector<Op> want;
    for (const std::string_view t : c.ops) want.push_back(op(t));
    std::sort(want.begin(), want.end());
    EXPECT_EQ(full(r), want);
  }
}

TEST(HallParser, PrimitiveLatticeKeepsPureTranslations) {
  const HallResult r = parse("P 2x 2xa");
  EXPECT_EQ(r.n, 4);
  const auto got = reduced(r);
  // Both twofold axes run along x and differ by half a cell, so their product is the translation
  // x+1/2,y,z. It must survive as the fourth operator and not be dropped as if it were centring.
  EXPECT_NE(std::find(got.begin(), got.end(), op("x+1/2,y,z")), got.end());
}

TEST(HallParser, FailuresCarryAMessage) {
  // An empty second member means that the wording is left open; some message is still required.
  // The expected texts begin with a blank, which trimmed() keeps.
  const std::vector<std::pair<std::string_view, std::string_view>> cases = {
      {"Q 2", " IBRAVL is Equal Zero"},
      {"", " IBRAVL is Equal Zero"},
      {"P 3'", ""},
      {"P 21", ""},
      {"P 5", ""},
      {"P 2 2 2 2 2", ""},
      {"P 2 2x 2 3 2", ""},
      {"P 4x1'", ""},
      {"P 2 (1 2)", ""},
      {"P 2 (1 2 3", ""},
      {"P 2q", ""},
  };
  for (const auto& [hall, message] : cases) {
    SCOPED_TRACE(hall);
    const HallResult r = parse(hall);
    EXPECT_TRUE(Symmetry_Error);
    EXPECT_FALSE(Symmetry_Error_Text.blank());
    if (!message.empty()) {
      EXPECT_EQ(Symmetry_Error_Text.trimmed(), message);
    }
    // HallResult starts n at -1, so the 0 proves that the parser wrote it on failure.
    EXPECT_EQ(r.n, 0);
  }
}

// The named routine hands over what its value-returning core returns, for
// every Hall setting and for failures alike.
TEST(HallParser, NamedRoutineAndCoreAgree) {
  std::vector<std::string> symbols = {"Q 2", "P 3'", "P 21", "-P 2 2 2 2 2", "P 2 (1 2)", "-P 1", "P"};
  for (const auto& ref : symtest::reference_groups()) symbols.push_back(ref.hall);
  for (const std::string& hall : symbols) {
    SCOPED_TRACE(hall);
    const HallResult a = parse(hall);
    // Flag and text have to be copied now, since the call to Hall_Operators below sets the same
    // globals.
    const bool err_a = Symmetry_Error;
    const ErrorText text_a = Symmetry_Error_Text;
    const Reduced_Operator_Set b = Hall_Operators(hall);
    EXPECT_EQ(Symmetry_Error, err_a);
    EXPECT_EQ(Symmetry_Error_Text, text_a);
    EXPECT_EQ(a.system, b.Crystal_System);
    EXPECT_EQ(a.centric, b.Centric_Code);
    EXPECT_EQ(a.ibravl, b.Lattice_Code);
    EXPECT_EQ(a.n, b.Num_Ops);
    EXPECT_EQ(a.ngen, b.Num_Generators);
    EXPECT_EQ(a.bravais, b.Bravais);
    EXPECT_EQ(a.centre, b.Inversion_Centre);
    // The whole arrays are compared, so the entries past the last operator have to agree too, also
    // after a failure.
    EXPECT_EQ(a.rot, b.Rot);
    EXPECT_EQ(a.trans, b.Trans);
  }
}

// Arrays shorter than the reduced set: nothing is handed over and the current
// lattice stays as it was.
TEST(HallParser, ShortArraysLeaveTheLattice) {
  Set_Lattice_Centring("I");
  // Four places are too few for the 24 operators of "-F 4 2 3".
  std::array<Mat3<int>, 4> rot{};
  std::array<Vec3<float>, 4> trans{};
  int system = -1, centric = -1, ibravl = -1, n = -1, ngen = -1;
  textio::FixedText<2> bravais;
  Vec3<float> centre{};
  Operators_From_Hall_Symbol(system, centric, ibravl, n, rot, trans, bravais, centre, ngen, "-F 4 2 3");
  EXPECT_TRUE(Symmetry_Error);
  EXPECT_EQ(Symmetry_Error_Text.trimmed(), " Operators_From_Hall_Symbol: the operator arrays are too short for -F 4 2 3");
  EXPECT_EQ(n, 0);
  EXPECT_EQ(Current_Lattice_Centring.Lattice_Letter, 'I');
}

}  // namespace
