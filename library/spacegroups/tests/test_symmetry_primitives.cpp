// Operator primitives: products and their identities over every operator of
// every setting, equality, rotation kinds, crystal systems, lattice tests and
// the lattice and centre read off an operator list.
#include <gtest/gtest.h>

#include <thread>

#include "foundations/maths_state.h"
#include "spacegroups/symmetry.h"
#include "test_symmetry_support.h"

namespace {

using namespace tavelox;
using namespace tavelox::symmetry;

// Gives back whatever Read_Symmetry_Op leaves in o, without looking at the error flag, so the
// texts passed in must be readable ones.
Symmetry_Op_Type op(std::string_view text) {
  Symmetry_Op_Type o;
  Read_Symmetry_Op(text, o);
  return o;
}

TEST(OperatorPrimitives, ProductsAndEquality) {
  const Symmetry_Op_Type a = op("x+1/2,y,z");
  Symmetry_Op_Type c;
  // The two halves add up to a translation of 1. The default call brings it back to 0, which makes
  // the product equal to the identity; the call with false keeps the 1.
  Compose_Symmetry_Ops(c, a, a);
  EXPECT_TRUE(Equal_Symmetry_Ops(c, op("x,y,z")));
  Compose_Symmetry_Ops(c, a, a, false);
  EXPECT_EQ(c.Trans, (Vec3<float>{1, 0, 0}));
  EXPECT_FALSE(Equal_Symmetry_Ops(c, op("x,y,z")));
  // The translations differ by (1, 0, 0), which is a whole cell, so the two operators are one and
  // the same modulo a P lattice.
  EXPECT_TRUE(Equal_Ops_Mod_Lattice(c, op("x,y,z"), "P"));
  // B is applied first.
  const Symmetry_Op_Type p = op("-y,x,z+1/4") * op("x+1/2,y,z");
  // The shift is made first and then turned: x+1/2 lands in the second coordinate. In the other
  // order it would stay in the first, as -y+1/2.
  EXPECT_TRUE(Equal_Symmetry_Ops(p, op("-y,x+1/2,z+1/4")));
  // The sum is left as 0.3f + 0.25f so that the expected value carries the same float rounding as
  // the computed one, since the comparison is exact.
  EXPECT_EQ(Apply_Symmetry_Op(op("-y,x,z+1/4"), {0.1f, 0.2f, 0.3f}), (Vec3<float>{-0.2f, 0.1f, 0.3f + 0.25f}));
  const std::vector<Symmetry_Op_Type> list = {op("x,y,z"), op("-x,-y,z")};
  // True means absent. A shift of 0.0001 is within the tolerance, so the operator counts as found.
  // The middle argument is how many entries are searched: with 1 only the identity is seen, with 0
  // none, and the listed operator is reported absent.
  EXPECT_FALSE(Op_Not_In_List(op("-x,-y,z+0.0001"), 2, list));
  EXPECT_TRUE(Op_Not_In_List(op("-x,-y,z"), 1, list));
  EXPECT_TRUE(Op_Not_In_List(op("-x,-y,z"), 0, list));
  // The difference is (1/2, 1/2, 0), which is the C vector but not the A vector (0, 1/2, 1/2).
  EXPECT_TRUE(Equal_Ops_Mod_Lattice(op("-x+1/2,-y+1/2,z"), op("-x,-y,z"), "C"));
  EXPECT_FALSE(Equal_Ops_Mod_Lattice(op("-x+1/2,-y+1/2,z"), op("-x,-y,z"), "A"));
}

// Every operator of every setting: its kind and the identities of the
// product (an operator to its order is a lattice translation).
TEST(OperatorPrimitives, RotationKindsOfEveryOperator) {
  // Column 0 holds the operator as twelve integers and column 1 the kind expected for its
  // rotation.
  for (const auto& row : symtest::read_fixture("elements.tsv")) {
    const symtest::Op o = symtest::parse_numeric(row[0]);
    const int type = std::stoi(row[1]);
    EXPECT_EQ(Rotation_Order_Type(o.r), type) << row[0];
    const Symmetry_Op_Type g{o.r, symtest::trans_of(o)};
    // The order is the size of the kind except for odd inversion axes: -1 needs 2 steps and -3
    // needs 6, because its cube is the inversion and not the identity.
    const int order = type == -3 ? 6 : type == -1 ? 2 : std::abs(type);
    Symmetry_Op_Type p = g;
    // p starts as g itself, so order - 1 products give g to the power of its order.
    for (int k = 1; k < order; ++k) p = p * g;
    EXPECT_EQ(p.Rot, (Mat3<int>{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}})) << row[0];
    // With the rotation part gone, what is left must be a whole cell or a centring vector. For
    // example x+1/4,y+1/4,-z applied twice leaves (1/2, 1/2, 0), which is one of the F vectors.
    EXPECT_TRUE(maths::Is_Integer_Vec(std::span<const float>(p.Trans)) ||
                Test_Lattice_Translation(p.Trans, "F") || Test_Lattice_Translation(p.Trans, "I") ||
                Test_Lattice_Translation(p.Trans, "R"))
        << row[0];
  }
  // Kind 0 means no crystallographic rotation. The first matrix has determinant 2. The second has
  // determinant 1 and trace 3 just like the identity, so those two numbers alone cannot tell that
  // it is a shear.
  EXPECT_EQ(Rotation_Order_Type({{{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}}), 0);
  EXPECT_EQ(Rotation_Order_Type({{{1, 1, 0}, {0, 1, 0}, {0, 0, 1}}}), 0);
}

// The kinds are kept per thread as they are first asked for: the fixture's
// kinds come out alike when first worked out and when kept (two passes in a
// new thread), and in a thread whose table was filled first by 700 other
// matrices (the shears x + ay + bz, y + cz, z and their negatives), past
// which they are worked out anew each time.
TEST(OperatorPrimitives, RotationKindsAlikeWhenKeptAndWhenTheTableIsFull) {
  const auto rows = symtest::read_fixture("elements.tsv");
  // Each call starts a thread of its own, so the table kept per thread is empty at the start and
  // neither run can profit from the other.
  const auto check = [&rows](bool fill_first) {
    std::thread worker([&] {
      if (fill_first)
        for (int a = -3; a <= 3; ++a)
          for (int b = -3; b <= 3; ++b)
            for (int c = -3; c <= 3; ++c)
              for (const int sign : {1, -1}) {
                // Seven values each for a, b and c and two signs give 686 different matrices, all
                // upper triangular with determinant 1 or -1.
                const Mat3<int> m = {{{sign, sign * a, sign * b}, {0, sign, sign * c}, {0, 0, sign}}};
                const int kind = Rotation_Order_Type(m);
                // With a, b and c all zero the matrix is the identity or the inversion, which do
                // have a kind. The rest never return to the identity however often they are
                // applied, so their kind is 0.
                if (a != 0 || b != 0 || c != 0) {
                  EXPECT_EQ(kind, 0) << a << b << c << sign;
                }
              }
      for (int pass = 0; pass < 2; ++pass)
        for (const auto& row : rows)
          EXPECT_EQ(Rotation_Order_Type(symtest::parse_numeric(row[0]).r), std::stoi(row[1])) << row[0] << " pass " << pass;
    });
    // The worker holds references to fill_first and rows, so it must end before the lambda
    // returns. A std::thread destroyed while still joinable would also end the program.
    worker.join();
  };
  check(false);
  check(true);
}

TEST(OperatorPrimitives, CrystalSystems) {
  int sys = -1;
  char fam = '?';
  const std::vector<Mat3<int>> id = {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}};
  Crystal_System_Of_Ops(1, id, sys, fam);
  EXPECT_EQ(sys, 1);
  EXPECT_EQ(fam, 'a');
  const std::vector<std::string> texts = {"x,y,z", "-x,-y,z"};
  Crystal_System_Of_Texts(2, texts, sys, fam);
  EXPECT_EQ(sys, 2);
  EXPECT_EQ(fam, 'm');
  // The value 99 is a marker: the check after the failing call shows that sys is left alone when a
  // matrix has no kind.
  sys = 99;
  const std::vector<Mat3<int>> bad = {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {{{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}}};
  Crystal_System_Of_Ops(2, bad, sys, fam);
  EXPECT_TRUE(Symmetry_Error);
  EXPECT_EQ(Symmetry_Error_Text.trimmed(), " Axes rotation wrong");
  EXPECT_EQ(sys, 99);
  // The error flag is module state and outlives the call that set it, so it is cleared before
  // going on.
  Clear_Error_Symmetry();
  // The reduced sets of the Hall parser: the cubic ones are "c" and so on.
  for (const auto& [hall, s, f] : std::vector<std::tuple<std::string_view, int, char>>{
           {"P 2 2 3", 7, 'c'}, {"-F 4 2 3", 7, 'c'}, {"P 6 2", 6, 'h'}, {"R 3", 5, 'h'}, {"I 4", 4, 't'},
           {"P 2 2", 3, 'o'}, {"C 2y", 2, 'm'}, {"-P 1", 1, 'a'}}) {
    // There is room for 24 operators, the size of the largest proper rotation group. n tells how
    // many the parser filled, and the same n limits what Crystal_System_Of_Ops reads.
    std::array<Mat3<int>, 24> rot{};
    std::array<Vec3<float>, 24> tr{};
    textio::FixedText<2> brav;
    Vec3<float> c{};
    int cs = 0, cc = 0, ib = 0, n = 0, ng = 0;
    Operators_From_Hall_Symbol(cs, cc, ib, n, rot, tr, brav, c, ng, hall);
    Crystal_System_Of_Ops(n, rot, sys, fam);
    // The family letter alone does not settle the system: R 3 and P 6 2 both give 'h', but systems
    // 5 and 6.
    EXPECT_EQ(sys, s) << hall;
    EXPECT_EQ(fam, f) << hall;
  }
}

TEST(OperatorPrimitives, LatticeTranslations) {
  // The C vector also belongs to F, which holds all three face vectors. In the table below case
  // and a trailing blank do not matter, but a symbol of two letters is refused.
  const Vec3<float> c = {0.5f, 0.5f, 0};
  for (const auto& [letter, want] : std::vector<std::pair<std::string_view, bool>>{
           {"C", true}, {"c", true}, {"F", true}, {"P", false}, {"A", false}, {"B", false}, {"I", false},
           {"R", false}, {"C ", true}, {"CC", false}}) {
    EXPECT_EQ(Test_Lattice_Translation(c, letter), want) << letter;
  }
  // A whole-number translation passes whatever the letter, even one such as Q that names no
  // lattice.
  for (const std::string_view letter : {"P", "A", "B", "C", "I", "R", "F", "Z", "Q"})
    EXPECT_TRUE(Test_Lattice_Translation({1, -2, 0}, letter)) << letter;
  // Whole cells are dropped before comparing: (5/3, 1/3, -2/3) becomes (2/3, 1/3, 1/3), an R
  // vector. In the next check (1/3, 1/3, 2/3) is neither that vector nor (1/3, 2/3, 2/3).
  EXPECT_TRUE(Test_Lattice_Translation({2.0f / 3.0f + 1.0f, 1.0f / 3.0f, 1.0f / 3.0f - 1.0f}, "R"));
  EXPECT_FALSE(Test_Lattice_Translation({1.0f / 3.0f, 1.0f / 3.0f, 2.0f / 3.0f}, "R"));

  const std::vector<Vec3<float>> z = {{0.5f, 0.5f, 0.5f}};
  // Z has no vectors of its own; they come from the current centring set here. Unlike "c" for C, a
  // lower-case "z" is not taken for it.
  Set_Lattice_Centring("Z", 1, z);
  EXPECT_TRUE(Test_Lattice_Translation({0.5f, 0.5f, 0.5f}, "Z"));
  EXPECT_FALSE(Test_Lattice_Translation({0.5f, 0.5f, 0.5f}, "z"));
  // The vectors of the group at hand, whatever group was built last.
  Set_Lattice_Centring("P");
  EXPECT_FALSE(Test_Lattice_Translation({0.5f, 0.5f, 0.5f}, "Z"));
  // Vectors handed in are used instead of the current centring, which holds no extra vector after
  // "P".
  EXPECT_TRUE(Test_Lattice_Translation({0.5f, 0.5f, 0.5f}, "Z", z));
  SpaceGroup_Type g;
  // The overload for a group looks at the group's own vectors. (1/2, -1/2, 3/2) differs from the
  // second of them by whole cells only.
  g.Centring_Vectors = {{0, 0, 0}, {0.5f, 0.5f, 0.5f}};
  EXPECT_TRUE(Test_Lattice_Translation({0.5f, -0.5f, 1.5f}, g));
  EXPECT_FALSE(Test_Lattice_Translation({0.5f, 0, 0}, g));
}

TEST(OperatorPrimitives, LatticeFromCentringVectors) {
  const float t = 1.0f / 3.0f, u = 2.0f / 3.0f;
  const std::vector<std::pair<std::vector<Vec3<float>>, char>> cases = {
      {{}, 'P'},
      {{{0, 0.5f, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0.5f, 0}}, 'F'},
      {{{u, t, t}, {t, u, u}}, 'R'},
      {{{0.5f, 0, 0}, {0.5f, 0, 0}, {0.5f, 0, 0}, {0.5f, 0, 0}}, 'Z'},
      {{{0, 0, 0}}, 'Z'},
      {{{0, -0.5f, 0.5f}}, 'Z'},
      {{{0, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}}, 'I'},
  };
  for (const auto& [v, letter] : cases) {
    char got = '?';
    Lattice_Type_From_Centring(static_cast<int>(v.size()), v, got);
    EXPECT_EQ(got, letter);
  }
}

TEST(OperatorPrimitives, LatticeAndCentreFromOperators) {
  // The group has its inversion at the origin and, through the C centring, again with translation
  // (1/2, 1/2, 0). The function has to tell lattice and centre from this plain list.
  const std::vector<Symmetry_Op_Type> ops = {op("x,y,z"), op("-x,-y,-z"), op("x+1/2,y+1/2,z"),
                                             op("-x+1/2,-y+1/2,-z")};
  std::vector<Mat3<int>> rot;
  std::vector<Vec3<float>> tr;
  for (const auto& o : ops) {
    rot.push_back(o.Rot);
    tr.push_back(o.Trans);
  }
  int sys = 0, cc = 0, code = 0;
  textio::FixedText<2> sym;
  Vec3<float> centre{};
  char letter = '?';
  Lattice_And_Centre_From_Ops(sys, cc, code, 4, rot, tr, sym, centre, letter);
  EXPECT_FALSE(Symmetry_Error);
  EXPECT_EQ(letter, 'C');
  EXPECT_EQ(code, 4);
  // Code 0 stands for a centre away from the origin. It lies at half the translation of the fourth
  // operator, (1/2, 1/2, 0) / 2 = (1/4, 1/4, 0), although the second operator inverts through the
  // origin.
  EXPECT_EQ(cc, 0);
  EXPECT_EQ(centre, (Vec3<float>{0.25f, 0.25f, 0}));
  EXPECT_EQ(sym.view(), "aC");
  // The call also changes the module's current centring, so later code that relies on it sees C.
  EXPECT_EQ(Current_Lattice_Centring.Lattice_Code, 4);

  // A count of 2 leaves only the identity and the inversion at the origin, hence centre code 2.
  // The letter given by the caller is handed back, while the lattice code stays 0 and the symbol's
  // second place blank, as the list itself shows no centring.
  Lattice_And_Centre_From_Ops(sys, cc, code, 2, rot, tr, sym, centre, letter, 'I');
  EXPECT_EQ(letter, 'I');
  EXPECT_EQ(code, 0);
  EXPECT_EQ(cc, 2);
  EXPECT_EQ(sym.view(), "a ");
}

TEST(OperatorPrimitives, CharacterTests) {
  EXPECT_TRUE(Is_Axis_Digit("6"));
  EXPECT_FALSE(Is_Axis_Digit("0"));
  EXPECT_FALSE(Is_Axis_Digit("12"));
  EXPECT_TRUE(Is_Digit("0"));
  EXPECT_FALSE(Is_Digit(" "));
  // An empty text passes as a digit while a blank does not, so a caller that must refuse empty
  // input has to check for it first.
  EXPECT_TRUE(Is_Digit(""));
  EXPECT_TRUE(Is_Plane_Letter("N"));
  // Plane letters are taken in upper case only, whereas the x, y, z test takes either case and
  // ignores a trailing blank.
  EXPECT_FALSE(Is_Plane_Letter("n"));
  EXPECT_FALSE(Is_Plane_Letter("P"));
  EXPECT_TRUE(Is_Xyz_Letter("Z"));
  EXPECT_TRUE(Is_Xyz_Letter("y "));
  EXPECT_FALSE(Is_Xyz_Letter("u"));
  // The second matrix is the threefold rotation -y,x-y,z, whose row with two entries occurs only
  // on hexagonal axes. With a count of 1 it is not looked at and the answer is false.
  const std::vector<Mat3<int>> hex = {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}}};
  EXPECT_TRUE(Is_Hexagonal_Basis(2, hex));
  EXPECT_FALSE(Is_Hexagonal_Basis(1, hex));
}

}  // namespace
