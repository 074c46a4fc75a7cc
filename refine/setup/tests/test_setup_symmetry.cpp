// The phase symmetry report: the 72 rotation-part symbols against cctbx
// (matrix, rotation type and axis), the library's own texts, the table entry
// of the operator codes of soft constraints, and golden symmetry sections of
// a nuclear phase on hexagonal axes, a magnetic phase given by basis vectors
// and a phase whose symbol names no group.
#include <cmath>
#include <sstream>

#include "refine/setup/tests/test_setup_support.h"
#include "spacegroups/symmetry_rotations.h"

namespace refine::setup::test {
namespace {

namespace sym = tavelox::symmetry;

// Coefficients of the letters x, y, z in one coordinate of a location text ("2x", "-x", "0").
Vec3<int> letter_coefficients(std::string c) {
  // Slots 0, 1 and 2 belong to x, y and z. A coordinate without a letter, such as "0", leaves all
  // three at zero.
  Vec3<int> v{};
  int sign = 1, factor = 1;
  for (char ch : c) {
    // Sign and factor wait for the letter that follows them: "2x" gives (2, 0, 0) and "x-y" gives
    // (1, -1, 0). A '+' matches no branch and needs none.
    if (ch == '-') sign = -1;
    else if (ch >= '1' && ch <= '9') factor = ch - '0';
    else if (ch >= 'x' && ch <= 'z') {
      v[static_cast<std::size_t>(ch - 'x')] = sign * factor;
      // Both go back to 1 after each letter. Without this "-x+y" would give y the sign of x, (-1,
      // -1, 0) instead of (-1, 1, 0).
      sign = 1, factor = 1;
    }
  }
  return v;
}

// Each data row holds the family, the entry number, nine matrix elements row by row, the rotation
// type and the three axis components. The matrix is compared directly, while type and axis are
// recovered from the element text, so the printed symbol is tested as well as the numbers.
TEST(Rotation_Symbols, AgreeWithCctbxInMatrixTypeAndAxis) {
  std::istringstream in(fixture("rotation_references.tsv"));
  int rows = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream f(line);
    std::string family;
    int n = 0, type = 0;
    Mat3<int> m{};
    Vec3<int> ev{};
    f >> family >> n;
    for (auto& r : m)
      for (int& v : r) f >> v;
    f >> type >> ev[0] >> ev[1] >> ev[2];
    SCOPED_TRACE(family + " entry " + std::to_string(n));
    // A family word other than "cubic" is looked up as hexagonal.
    const Rotation_Symbols* e = Symbol_Entry(family == "cubic" ? Symbol_Family::Cubic : Symbol_Family::Hexagonal, n);
    // The entry is dereferenced from here on, so a missing one ends the whole test and not just
    // this row.
    ASSERT_NE(e, nullptr);
    ++rows;
    EXPECT_EQ(e->matrix, m);
    // Type from the element symbol: "  2", " 3+", "-4-", "  m", " -1".
    std::string t(e->element.substr(0, 3));
    // The symbol is right-aligned in three characters, so leading blanks go first: "  2" becomes
    // "2".
    t.erase(0, t.find_first_not_of(' '));
    // A trailing sign gives the sense of turn, which the reference type does not carry: "3+"
    // becomes "3" and "-4-" becomes "-4". Only the last character is dropped, so the minus of a
    // rotoinversion stays.
    if (t.size() > 1 && (t.back() == '+' || t.back() == '-')) t.pop_back();
    // A mirror is a twofold rotation times the inversion, hence type -2. It has to be caught
    // before std::stoi, which throws on "m".
    const int our_type = t == "m" ? -2 : std::stoi(t);
    EXPECT_EQ(our_type, type) << e->element;
    // The identity and the inversion (types 1 and -1) have no axis, and their location is blank.
    if (std::abs(type) < 2) continue;
    // The location "( x, x, 0)": one free letter for an axis, two for a mirror plane.
    std::string loc(e->element.substr(5, 8));
    // The text is split at its commas with blanks dropped: "  2 ( 0, 0, z)" gives the parts "0",
    // "0" and "z".
    std::array<std::string, 3> part;
    std::size_t c = 0;
    for (char ch : loc) {
      if (ch == ',') ++c;
      else if (ch != ' ' && c < 3) part[c] += ch;
    }
    // Row i holds coordinate i and column l the letter l. A column is therefore the direction
    // traced when that letter varies alone: "( x, x, 0)" has the x column (1, 1, 0) and two zero
    // columns, which are left out of dirs.
    Mat3<int> coef{};
    for (std::size_t i = 0; i < 3; ++i) coef[i] = letter_coefficients(part[i]);
    std::vector<Vec3<int>> dirs;
    for (std::size_t l = 0; l < 3; ++l) {
      Vec3<int> d{coef[0][l], coef[1][l], coef[2][l]};
      if (d != Vec3<int>{}) dirs.push_back(d);
    }
    // A mirror leaves two independent directions unmoved. Checking M d = d for both is enough for
    // the whole plane, since the matrix is linear.
    if (type == -2) {
      ASSERT_EQ(dirs.size(), 2u);
      for (const auto& d : dirs)
        for (std::size_t i = 0; i < 3; ++i)
          EXPECT_EQ(m[i][0] * d[0] + m[i][1] * d[1] + m[i][2] * d[2], d[i]) << "the plane is fixed";
      const Vec3<int>& a = dirs[0];
      const Vec3<int>& b = dirs[1];
      // This is the triple product of the reference axis with the two plane directions, zero only
      // when the three are coplanar. For "( x, y, x)" the directions are (1, 0, 1) and (0, 1, 0),
      // and an axis (-1, 0, 1) gives 2. A plain dot product would not do as a test of
      // perpendicularity, because hexagonal axes are not orthogonal.
      const int det = ev[0] * (a[1] * b[2] - a[2] * b[1]) - ev[1] * (a[0] * b[2] - a[2] * b[0]) +
                      ev[2] * (a[0] * b[1] - a[1] * b[0]);
      EXPECT_NE(det, 0) << "cctbx's axis leaves the plane";
    } else {
      ASSERT_EQ(dirs.size(), 1u);
      const Vec3<int>& d = dirs[0];
      // The three components of the cross product vanish when the directions are parallel. Length
      // and sign stay free, so (0, 0, 1) and (0, 0, -1) both agree with "( 0, 0, z)".
      EXPECT_EQ(d[1] * ev[2] - d[2] * ev[1], 0);
      EXPECT_EQ(d[2] * ev[0] - d[0] * ev[2], 0);
      EXPECT_EQ(d[0] * ev[1] - d[1] * ev[0], 0);
    }
  }
  // The 48 cubic and 24 hexagonal entries. The count also catches a data file that has lost rows,
  // which the loop alone would pass over.
  EXPECT_EQ(rows, 72);
}

TEST(Rotation_Symbols, TextsOfTheTablesAndOfTheLibrary) {
  const auto* c1 = Symbol_Entry(Symbol_Family::Cubic, 1);
  const auto* c25 = Symbol_Entry(Symbol_Family::Cubic, 25);
  const auto* c48 = Symbol_Entry(Symbol_Family::Cubic, 48);
  const auto* h1 = Symbol_Entry(Symbol_Family::Hexagonal, 1);
  const auto* h13 = Symbol_Entry(Symbol_Family::Hexagonal, 13);
  const auto* h24 = Symbol_Entry(Symbol_Family::Hexagonal, 24);
  EXPECT_EQ(c1->rotation, "( x, y, z)");
  EXPECT_EQ(c25->rotation, "(-x,-y,-z)");
  EXPECT_EQ(c48->rotation, "( z, y, x)");
  EXPECT_EQ(h1->rotation, "( x  ,   y, z)");
  EXPECT_EQ(h13->rotation, "(-x  ,  -y,-z)");
  EXPECT_EQ(Symbol_Entry(Symbol_Family::Hexagonal, 2)->rotation, "(  -y, x-y, z)");
  EXPECT_EQ(Symbol_Entry(Symbol_Family::Cubic, 2)->element, "  2 ( 0, 0, z)");
  EXPECT_EQ(Symbol_Entry(Symbol_Family::Cubic, 25)->element, " -1           ");
  EXPECT_EQ(c48->element, "  m ( x, y, x)");
  EXPECT_EQ(Symbol_Entry(Symbol_Family::Hexagonal, 2)->element, " 3+ ( 0, 0, z)");
  EXPECT_EQ(h24->element, "  m ( 0, y, z)");
  EXPECT_EQ(c1->moment, "( Mx, My, Mz)      ");
  EXPECT_EQ(c1->displacement, "( Dx, Dy, Dz)      ");
  EXPECT_EQ(h1->displacement, "( Dx   ,    Dy, Dz)");
  EXPECT_EQ(Symbol_Entry(Symbol_Family::Hexagonal, 3)->moment, "(-Mx+My,-Mx   , Mz)");
  // Entries count from 1, to 48 for cubic and 24 for hexagonal; a number outside that range gives
  // a null pointer.
  EXPECT_EQ(Symbol_Entry(Symbol_Family::Cubic, 0), nullptr);
  EXPECT_EQ(Symbol_Entry(Symbol_Family::Hexagonal, 25), nullptr);
  // Every text against the library's Jones symbols and cubic moments.
  for (int fam = 0; fam < 2; ++fam) {
    const bool hex = fam == 1;
    for (int n = 1; n <= (hex ? 24 : 48); ++n) {
      SCOPED_TRACE((hex ? "hexagonal " : "cubic ") + std::to_string(n));
      const auto* e = Symbol_Entry(hex ? Symbol_Family::Hexagonal : Symbol_Family::Cubic, n);
      std::string jones;
      sym::Jones_Symbol_From_Index(n, {0.0f, 0.0f, 0.0f}, jones, hex);
      // The two texts are framed differently: the Jones symbol loses its first character and
      // everything from the bar on, the table's text its parentheses. The blanks inside must
      // agree.
      EXPECT_EQ(jones.substr(1, jones.find('|') - 1), std::string(e->rotation.substr(1, e->rotation.size() - 2)));
      if (!hex) {
        // The table's moment texts are 19 characters wide, 13 of text and 6 blanks for the
        // identity, and the comparison includes the trailing blanks.
        std::string moment(19, ' ');
        sym::Moment_Text_Of_Rotation(e->matrix, moment);
        EXPECT_EQ(moment, e->moment);
      }
      // The moment and displacement columns may differ only in their letter, for improper
      // operations too.
      std::string d(e->moment);
      for (char& ch : d)
        if (ch == 'M') ch = 'D';
      EXPECT_EQ(d, e->displacement);
    }
  }
}

struct Code_Case {
  int code;
  int it_num;
  std::string_view symbol;
};

TEST(Rotation_Symbols, OperatorCodesOfSoftConstraints) {
  // Codes 1 to 24 are cubic and 25 to 36 hexagonal, and a negative code adds the inversion, half a
  // table further on. So -3 gives 3 + 24 = 27, 30 gives 30 - 24 = 6, and -30 gives 6 + 12 = 18.
  // Zero and codes beyond these ranges give number 0 and the unknown symbol.
  const Code_Case cases[] = {
      {1, 1, "( x, y, z)"},      {-3, 27, "( x,-y, z)"},     {24, 24, "(-z,-y,-x)"},
      {-24, 48, "( z, y, x)"},   {30, 6, "( x-y, x  , z)"},  {-30, 18, "(-x+y,-x  ,-z)"},
      {25, 1, "( x  ,   y, z)"}, {-36, 24, "(-x  ,-x+y, z)"}, {0, 0, kUnknownSymbol},
      {37, 0, kUnknownSymbol},   {-37, 0, kUnknownSymbol},   {49, 0, kUnknownSymbol},
      {-48, 0, kUnknownSymbol},
  };
  for (const Code_Case& c : cases) {
    SCOPED_TRACE(c.code);
    // Starting from -1 shows whether the number was written at all, as 0 is a valid answer here.
    int it = -1;
    EXPECT_EQ(Constraint_Operator_Symbol(c.code, it), c.symbol);
    EXPECT_EQ(it, c.it_num);
  }
  // The report's rule by the axes system: a code of the other family has no entry.
  EXPECT_EQ(Symbol_Index(30, false), 0);
  EXPECT_EQ(Symbol_Index(3, true), 0);
  EXPECT_EQ(Symbol_Index(-30, true), 18);
  EXPECT_EQ(Symbol_Index(-3, false), 27);
}

TEST(Phase_Symmetry_Info, NuclearPhaseOnHexagonalAxes) {
  make_phase(1, "P -3", {5.0f, 5.0f, 7.0f, 90.0f, 90.0f, 120.0f});
  Captured c(kListingUnit);
  ASSERT_TRUE(Write_Phase_Symmetry_Info(1, kListingUnit));
  // The raw string opens with a line break, so the listing must start with an empty line. Trailing
  // blanks count too, and an editor that strips them breaks the comparison. The multiplicity 6 is
  // the 3 listed operators times 2 for the centre.
  EXPECT_EQ(c.text(), R"(
 => Symmetry information on space group: P -3                
 -> The multiplicity of the general position is:   6
 -> The space group is Centric (-1 at origin)   
 -> Lattice type  P: { 000 }                                       
 -> Reduced set of symmetry operators:

  No.  IT   Symmetry symbol    Rotation part     Associated Translation
   1: ( 1)   1            --> ( x  ,   y, z) + {  0.0000  0.0000  0.0000}
   2: ( 2)  3+ ( 0, 0, z) --> (  -y, x-y, z) + {  0.0000  0.0000  0.0000}
   3: ( 3)  3- ( 0, 0, z) --> (-x+y,-x  , z) + {  0.0000  0.0000  0.0000}
)");
  // make_phase sets neither Laue nor Cen, so these values come from the report itself.
  EXPECT_EQ(job::Phase(1).Laue, 8);
  EXPECT_EQ(job::Phase(1).Cen, 2);
  EXPECT_TRUE(sym::Hexagonal_Setting_Flag);
}

TEST(Phase_Symmetry_Info, MagneticPhaseByBasisVectorsWithImaginaryParts) {
  job::Phase_Control& pc = job::Phase(1);
  job::Job().Control.Nph = 1;
  pc.Jbt = 1;
  pc.Isy = -2;
  pc.Laue = 3;
  pc.Cen = 1;
  pc.MagMat = -1;
  // Seven functions are one more than a listing line holds, so the expected text shows the
  // continuation line.
  pc.N_Bas = 7;
  pc.Nsym = 1;
  for (int b = 0; b < 7; ++b) pc.Ci_Real_Imag[static_cast<std::size_t>(b)] = b % 2;
  auto& sd = job::Job().Phase_Areas.Symmetry[0];
  // Nsym is 1, so Ops[0] is the only operator and the entry after it carries the sign of the
  // centre.
  sd.Ops.resize(2);
  sd.Ops[0].Rot_Index = 2;
  sd.Ops[0].Trans = {0.5f, 0.0f, 0.25f};
  sd.Ops[1].Time_Rev = -1;  // the magnetic centrosymmetry indicator
  auto& areas = job::Job().Phase_Areas;
  areas.Bas_Real.assign(12 * 9 * job::kMaxOperators, {0, 0, 0});
  areas.Bas_Imag.assign(12 * 9 * job::kMaxOperators, {0, 0, 0});
  for (int b = 0; b < 7; ++b) {
    areas.Bas_Real[static_cast<std::size_t>(b)] = {1.0f, 0.0f, static_cast<float>(b)};
    areas.Bas_Imag[static_cast<std::size_t>(b)] = {0.0f, -0.5f, 0.0f};
  }
  Captured c(kListingUnit);
  ASSERT_TRUE(Write_Phase_Symmetry_Info(1, kListingUnit));
  EXPECT_EQ(c.text(), R"(
 => Symmetry operators read from file

  => NUMSPG:  3 NMAGR: -1

 -> The multiplicity of the general position is:   1
 -> The structure is treated as non-centrosymmetric

  No.  IT   Symmetry symbol    Rotation part     Associated Translation
   1: ( 2)   2 ( 0, 0, z) --> (-x,-y, z) + {  0.5000  0.0000  0.2500}
   Basis Vectors (Real) : (  1.0000  0.0000  0.0000) (  1.0000  0.0000  1.0000) (  1.0000  0.0000  2.0000) (  1.0000  0.0000  3.0000) (  1.0000  0.0000  4.0000) (  1.0000  0.0000  5.0000) 
                          (  1.0000  0.0000  6.0000) 
   Basis Vectors (Imag) : (  0.0000 -0.5000  0.0000) (  0.0000 -0.5000  0.0000) (  0.0000 -0.5000  0.0000) (  0.0000 -0.5000  0.0000) (  0.0000 -0.5000  0.0000) (  0.0000 -0.5000  0.0000) 
                          (  0.0000 -0.5000  0.0000) 

 => Real(0)-Imaginary(1) indicators of basis functions coefficients
      C1:0,  C2:1,  C3:0,  C4:1,  C5:0,  C6:1,  C7:0,

 => The magnetic structure is non-centrosymmetric

)");
}

TEST(Phase_Symmetry_Info, SymbolThatNamesNoGroupStopsTheJob) {
  // The symbol is set directly because make_phase asserts a positive multiplicity, which this one
  // cannot give.
  job::Phase(1).Spg_Symbol = "Q 9 9";
  job::Job().Control.Nph = 1;
  Captured c(kListingUnit);
  EXPECT_FALSE(Write_Phase_Symmetry_Info(1, kListingUnit));
  EXPECT_TRUE(job::test::recorder().stop_requested());
  EXPECT_EQ(job::test::recorder().stop_text(), " Space Group Symbol Q 9 9 is illegal: reflections cannot be generated!");
}

}  // namespace
}  // namespace refine::setup::test
