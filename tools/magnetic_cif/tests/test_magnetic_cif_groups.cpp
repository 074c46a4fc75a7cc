// The magnetic module's group operations: orbits against gemmi's operators,
// the designation modes and their errors, the group and symmetry records to
// each other in the magnetic-cell and crystal-cell modes, the moment-text
// conversion, induced moments against numpy (frame-free quantities), and the
// image of a complex coefficient under a primed 4-fold against numpy
// (scripts/magnetic_cif/make_group_operations_reference.py).
#include <cmath>
#include <complex>
#include <sstream>
#include <string>
#include <vector>

#include "spacegroups/symmetry_build.h"
#include "tools/magnetic_cif/tests/test_magnetic_cif_support.h"

namespace tools::magnetic_cif::test {
namespace {

// Several record kinds share this file, told apart by their first word. The tests need the lines
// by index, because the results of a record stand on the lines after it.
std::vector<std::string> reference_lines() {
  std::istringstream in(read_file(std::filesystem::path(kData) / "group_operations_reference.txt"));
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Empty fields in the middle are kept and one after a final separator is not: "a||b" gives three
// parts, "a|" gives one.
std::vector<std::string> split(const std::string& s, char c) {
  std::vector<std::string> out;
  std::stringstream in(s);
  for (std::string p; std::getline(in, p, c);) out.push_back(p);
  return out;
}

// Builds a magnetic group record from a space group symbol, as the common starting point of the
// tests. No time inversion is introduced; a test that needs a primed operator changes the record
// afterwards.
Magnetic_Space_Group_Type group_of(const std::string& symbol) {
  tavelox::symmetry::SpaceGroup_Type spg;
  tavelox::symmetry::Set_SpaceGroup(symbol, spg);
  // An EXPECT and not an ASSERT, because ASSERT returns without a value and this function has to
  // return a group.
  EXPECT_FALSE(tavelox::symmetry::Symmetry_Error) << symbol;
  Magnetic_Space_Group_Type g;
  g.Multiplicity = spg.Multiplicity;
  // Takes the first Multiplicity operators and leaves whatever the container may hold beyond them.
  g.Sym_Op.assign(spg.Ops.begin(), spg.Ops.begin() + spg.Multiplicity);
  g.MSym_Op.assign(static_cast<std::size_t>(spg.Multiplicity), MRur_Ivaz_Odav{});
  // Moment operators without time inversion: det(R).R, Phas +1.
  for (int i = 0; i < spg.Multiplicity; ++i) {
    const Mat3<int>& r = spg.Ops[static_cast<std::size_t>(i)].Rot;
    // A moment is an axial vector, so improper operations carry an extra sign. The inversion has
    // det = -1 and gives -1 * -1 = 1, leaving the moment unchanged; the mirror diag(1,-1,1)
    // becomes diag(-1,1,-1), which keeps the component along its normal.
    const int det = r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) - r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
                    r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
    Mat3<int> m{};
    for (std::size_t a = 0; a < 3; ++a)
      for (std::size_t b = 0; b < 3; ++b) m[a][b] = det * r[a][b];
    g.Sym_Op_Text.emplace_back(spg.Op_Symbols[static_cast<std::size_t>(i)].view());
    // The text is made from the same matrix that is stored, so the two agree. Changing one later
    // means changing the other.
    g.MSym_Op_Text.emplace_back(Moment_Text(m));
    g.MSym_Op[static_cast<std::size_t>(i)].Rot = m;
    g.MSym_Op[static_cast<std::size_t>(i)].Phas = 1.0f;
  }
  return g;
}

// An "orbit" line holds symbol, point and multiplicity separated by bars, and the next n lines
// hold the points. The comparison does not depend on order: the multiplicities must agree, then
// each reference point must occur in the computed orbit up to lattice translations.
TEST(Magnetic_Groups, OrbitsAreThoseOfGemmiAndThePointersProduceThePoints) {
  const std::vector<std::string> lines = reference_lines();
  int cases = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("orbit ", 0) != 0) continue;
    const std::vector<std::string> f = split(lines[i].substr(6), '|');
    SCOPED_TRACE(lines[i]);
    std::string symbol = f[0];
    // The reference names the hexagonal setting in the symbol; here the symbol is passed without
    // the suffix.
    if (symbol == "R -3 c:H") symbol = "R -3 c";
    const Magnetic_Space_Group_Type g = group_of(symbol);
    Vec3<float> x{};
    std::istringstream(f[1]) >> x[0] >> x[1] >> x[2];
    const int n = std::stoi(f[2]);
    int mult = 0;
    std::vector<Vec3<float>> orbit;
    std::vector<int> pointer;
    Get_Magnetic_Orbit(x, g, mult, orbit, &pointer);
    // Stops the test on a wrong count, since the loops below rely on it.
    ASSERT_EQ(mult, n);
    // The orbit starts with the given point itself, produced by operator 1. The pointers thus
    // count from 1, which is why 1 is subtracted where they index Sym_Op.
    EXPECT_EQ(orbit[0], x);
    EXPECT_EQ(pointer[0], 1);
    for (int k = 0; k < n; ++k) {
      Vec3<float> want{};
      std::istringstream(lines[i + 1 + static_cast<std::size_t>(k)]) >> want[0] >> want[1] >> want[2];
      bool found = false;
      for (const Vec3<float>& p : orbit) {
        bool same = true;
        for (std::size_t c = 0; c < 3; ++c) {
          // Removes whole lattice translations from the difference, so 0.0 and 1.0 count as the
          // same coordinate.
          const float d = p[c] - want[c];
          same = same && std::fabs(d - std::round(d)) < 1e-4f;
        }
        found = found || same;
      }
      EXPECT_TRUE(found) << want[0] << " " << want[1] << " " << want[2];
    }
    for (std::size_t k = 1; k < orbit.size(); ++k) {
      const Vec3<float> y = tavelox::symmetry::Apply_Symmetry_Op(g.Sym_Op[static_cast<std::size_t>(pointer[k] - 1)], x);
      // The operator named by the pointer must give the stored point up to a whole translation.
      // Adding 10 keeps the argument positive, because fmod takes the sign of its first argument.
      for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(std::fmod(y[c] - orbit[k][c] + 10.0f, 1.0f), 0.0f, 1e-4f);
    }
    ++cases;
  }
  // The loop passes silently over a file without orbit records, so their number is checked as
  // well. It has to be changed together with the reference file.
  EXPECT_EQ(cases, 10);
}

// Covers a special position, the reduction into the cell, and images that coincide through a
// lattice vector. The pointer argument is optional and left out here.
TEST(Magnetic_Groups, OrbitEdgeCases) {
  Magnetic_Space_Group_Type g = group_of("P -1");
  int n = 0;
  std::vector<Vec3<float>> orbit;
  // The inversion maps the origin onto itself, so the second operator adds no point.
  Get_Magnetic_Orbit({0.0f, 0.0f, 0.0f}, g, n, orbit);
  EXPECT_EQ(n, 1);
  Get_Magnetic_Orbit({0.1f, 0.2f, 0.3f}, g, n, orbit);
  ASSERT_EQ(n, 2);
  // The image of x = 0.1 is -0.1 and is brought into the cell as 0.9.
  EXPECT_NEAR(orbit[1][0], 0.9f, 1e-6f);
  // An integer translation as an operator: its image differs by a lattice vector.
  Magnetic_Space_Group_Type t;
  t.Multiplicity = 2;
  t.Sym_Op.resize(2);
  t.Sym_Op[0].Rot = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  t.Sym_Op[1] = t.Sym_Op[0];
  t.Sym_Op[1].Trans = {1.0f, 0.0f, 0.0f};
  // The second operator takes x = 1 to x = 2, a whole translation away from the first point, so
  // the orbit has one member.
  Get_Magnetic_Orbit({1.0f, 0.5f, 0.5f}, t, n, orbit);
  EXPECT_EQ(n, 1);
}

TEST(Magnetic_Groups, OrbitOfAPointGivenToFourOrFiveDecimals) {
  // 1/3 2/3 1/4 in P 63/m m c is the site 2c (cctbx 2022.9 site_symmetry,
  // min_distance_sym_equiv 0.5 A in a = 5.2, c = 4.2 A: multiplicity 2),
  // the images of 0.3333 0.6667 meeting it only to about 1e-4.
  const Magnetic_Space_Group_Type g = group_of("P 63/m m c");
  ASSERT_EQ(g.Multiplicity, 24);
  // For example -y,x-y takes 0.3333, 0.6667 to 0.3333, 0.6666 after reduction, so y differs by
  // 1e-4 from the start. With five decimals the gap is 1e-5. Both must be recognised as the same
  // point; a tolerance that is too tight would give extra members.
  for (const Vec3<float> x : {Vec3<float>{0.33333f, 0.66667f, 0.25f}, Vec3<float>{0.3333f, 0.6667f, 0.25f}}) {
    SCOPED_TRACE(x[0]);
    int n = 0;
    std::vector<Vec3<float>> orbit;
    Get_Magnetic_Orbit(x, g, n, orbit);
    EXPECT_EQ(n, 2);
  }
}

// Runs each mode in mixed case with and without generators. Every case ends with an empty group;
// the cases differ in whether an error is raised and in its text, which names the mode in capitals
// even if it was given in lower case.
TEST(Magnetic_Groups, DesignationModesAndGenerators) {
  struct Case {
    const char* mode;
    bool with_generators;
    const char* message;  // "" none
  };
  const std::vector<std::string> gens = {"x,y,z,+1", "-x,-y,-z,+1"};
  const Case cases[] = {
      {"NUMBER", false, " The designation mode NUMBER needs the database of magnetic space groups"},
      {"bnss", false, " The designation mode BNSS needs the database"},
      {"BNSN", false, " The designation mode BNSN needs"},
      {"OGS", false, " The designation mode OGS needs"},
      {"ogn", false, " The designation mode OGN needs"},
      {"gen", true, ""},
      {"GEN", false, " Generators should be provided in GEN calling Set_SpaceGroup"},
      {"FIX", false, " Generators should be provided if FIX option is Used"},
      {"fix", true, ""},
      {"XYZ", false, " Problems in MSpG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // Starts from a filled record, so that the zero multiplicity and empty operator list below
    // show that the call cleared it.
    Magnetic_Space_Group_Type g = group_of("P 21/c");
    if (c.with_generators) {
      Build_Magnetic_Group("P 21'/c", c.mode, g, &gens, 2);
    } else {
      Build_Magnetic_Group("14.75", c.mode, g);
    }
    EXPECT_EQ(g.Multiplicity, 0);
    EXPECT_TRUE(g.Sym_Op.empty());
    // Failures are reported through the symmetry module's flag; the magnetic one stays down.
    EXPECT_FALSE(Magnetic_Error);
    if (*c.message == '\0') {
      EXPECT_FALSE(tavelox::symmetry::Symmetry_Error);
    } else {
      ASSERT_TRUE(tavelox::symmetry::Symmetry_Error);
      EXPECT_EQ(std::string(tavelox::symmetry::Symmetry_Error_Text.trimmed()).rfind(c.message, 0), 0u)
          << tavelox::symmetry::Symmetry_Error_Text.trimmed();
    }
  }
  // The designation is recorded even for a rejected mode: these are the arguments of the last row
  // in the table.
  EXPECT_EQ(Last_Magnetic_Designation().mode, "XYZ");
  EXPECT_EQ(Last_Magnetic_Designation().designation, "14.75");
}

// Takes one group through the refusals first, then the crystal cell, the magnetic cell and back to
// a group record. The order matters, because g gains the parent, the transformation and the cell
// flag step by step, and each call depends on what has been set so far.
TEST(Magnetic_Groups, SymmetryFromGroupInBothCellsAndBack) {
  Magnetic_Space_Group_Type g = group_of("P 21/c");
  // The 2-fold screw axis primed: its moment rotation changes sign.
  g.MSym_Op[1].Phas = -1.0f;
  // Priming needs three changes that agree: the sign in Phas, the matrix and the text. The screw
  // axis has the moment matrix diag(-1,1,-1), which becomes diag(1,-1,1), written "mx,-my,mz".
  for (auto& row : g.MSym_Op[1].Rot)
    for (int& v : row) v = -v;
  g.MSym_Op_Text[1] = Moment_Text(g.MSym_Op[1].Rot);
  g.MCif_Moment_Texts = true;
  Magnetic_Symmetry_Type s;
  // MC without the magnetic cell, CC without a parent or a transformation.
  Magnetic_Symmetry_From_Group(g, "MC", s);
  EXPECT_TRUE(Magnetic_Error);
  EXPECT_EQ(std::string(Magnetic_Error_Text.trimmed()),
            " The magnetic cell in the Magnetic_Space_Group_Type is not provided! Use mode CC!");
  g.Parent_Symbol = "P 21/c";
  const std::string no_crystal_cell =
      " This option is available only if the parent group and the transformation has ben provided! Use mode MC!";
  Magnetic_Symmetry_From_Group(g, "cc", s);
  EXPECT_TRUE(Magnetic_Error);
  EXPECT_EQ(std::string(Magnetic_Error_Text.trimmed()), no_crystal_cell);
  // The transformation is present but "q" is no axis name; it is refused with the same message as
  // a missing one.
  g.Trn_From_Parent = "a,b,q;0,0,0";
  Magnetic_Symmetry_From_Group(g, "CC", s);
  EXPECT_TRUE(Magnetic_Error);
  EXPECT_EQ(std::string(Magnetic_Error_Text.trimmed()), no_crystal_cell);
  // An unknown mode: the reset record, no error.
  Magnetic_Symmetry_From_Group(g, "XY", s);
  EXPECT_FALSE(Magnetic_Error);
  // s is expected empty, whatever the calls before it did.
  EXPECT_EQ(s.Num_Ops, 0);
  // CC with a parent and a readable transformation.
  g.Parent_Number = 14;
  g.Trn_From_Parent = "a,b,c;0,0,0";
  Magnetic_Symmetry_From_Group(g, "CC", s);
  ASSERT_FALSE(Magnetic_Error) << Magnetic_Error_Text.trimmed();
  EXPECT_EQ(s.Lattice_Letter.view(), "P");
  // The model name is a fixed-length text and ends after 31 characters, in the middle of a word.
  EXPECT_EQ(std::string(s.Model_Name.view()), "Using the crystal cell and k-ve");
  // The four operators are listed in full, the inversion images among them, and not halved by a
  // centre.
  EXPECT_EQ(s.Num_Ops, 4);
  // The moment texts: "mx,-my,mz" style becomes "u,-v,w" + blanks + ", 0.0".
  EXPECT_EQ(std::string(g.MSym_Op_Text[1].trimmed()), "mx,-my,mz");
  // Dropping the three letters m shortens "mx,-my,mz" from nine characters to six, and the three
  // blanks before the comma fill the old length.
  EXPECT_EQ(std::string(s.MSym_Op_Text[1][0].trimmed()), "u,-v,w   , 0.0");
  EXPECT_EQ(s.MSym_Op[1][0].Phas, -1.0f);
  // MC with the magnetic cell.
  g.Cell_Given = true;
  // The same call failed at the start of the test; the cell flag makes the difference.
  Magnetic_Symmetry_From_Group(g, "mc", s);
  ASSERT_FALSE(Magnetic_Error);
  EXPECT_EQ(std::string(s.Model_Name.trimmed()), "Using the magnetic cell");
  // Back into a group record: operators, magnetic parts, time inversions and texts kept.
  Magnetic_Space_Group_Type back;
  Magnetic_Group_From_Symmetry(s, back);
  ASSERT_EQ(back.Multiplicity, 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(back.Sym_Op[static_cast<std::size_t>(i)], g.Sym_Op[static_cast<std::size_t>(i)]);
    // The comparison takes in Phas too, so the primed axis must come back primed.
    EXPECT_EQ(back.MSym_Op[static_cast<std::size_t>(i)], g.MSym_Op[static_cast<std::size_t>(i)]);
    EXPECT_EQ(std::string(back.Sym_Op_Text[static_cast<std::size_t>(i)].trimmed()),
              std::string(g.Sym_Op_Text[static_cast<std::size_t>(i)].trimmed()));
  }
  Magnetic_Symmetry_Type again;
  Magnetic_Symmetry_From_Group(back, "mc", again);
  EXPECT_TRUE(Magnetic_Error);  // the record carries no magnetic cell flag
  // The flag has to be set by hand after the way back, otherwise the magnetic-cell mode refuses
  // the record.
  back.Cell_Given = true;
  Magnetic_Symmetry_From_Group(back, "mc", again);
  ASSERT_FALSE(Magnetic_Error);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(again.Sym_Op[static_cast<std::size_t>(i)], s.Sym_Op[static_cast<std::size_t>(i)]);
    EXPECT_EQ(std::string(again.MSym_Op_Text[static_cast<std::size_t>(i)][0].trimmed()),
              std::string(s.MSym_Op_Text[static_cast<std::size_t>(i)][0].trimmed()));
  }
  // A group without operators: a result without them but with the moment operators.
  Magnetic_Space_Group_Type bare = g;
  // The two operator lists are carried over independently: with the space operators gone, the four
  // moment operators must still arrive.
  bare.Sym_Op.clear();
  Magnetic_Symmetry_From_Group(bare, "mc", s);
  EXPECT_TRUE(s.Sym_Op.empty());
  EXPECT_EQ(s.MSym_Op.size(), 4u);
}

// An "induced" line holds a name, six susceptibility terms, the field direction and its strength;
// the two lines after it give the expected field and moment. The space group is P 1, so no site
// symmetry restricts the tensor, and the monoclinic cell makes the frame conversions count.
TEST(Magnetic_Groups, InducedMomentsAgreeWithNumpy) {
  tavelox::cell::Cell_Type cell;
  tavelox::cell::Set_Unit_Cell({5.2f, 6.3f, 7.4f}, {90.0f, 104.5f, 90.0f}, cell);
  tavelox::symmetry::SpaceGroup_Type p1;
  tavelox::symmetry::Set_SpaceGroup("P 1", p1);
  const std::vector<std::string> lines = reference_lines();
  int cases = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("induced ", 0) != 0) continue;
    SCOPED_TRACE(lines[i]);
    const std::vector<std::string> f = split(lines[i].substr(8), '|');
    tavelox::atoms::MAtom_List_Type atoms;
    atoms.Natoms = 1;
    atoms.Atom.resize(1);
    std::istringstream chi(f[1]);
    for (float& v : atoms.Atom[0].Chi) chi >> v;
    Vec3<float> d{};
    std::istringstream(f[2]) >> d[0] >> d[1] >> d[2];
    const float b = std::stof(f[3]);
    std::ostringstream out;
    Calc_Induced_Moments(cell, p1, b, d, atoms, &out);
    std::string key;
    Vec3<double> field{}, unit{};
    // The first word of each result line is a label, read into key and not used further.
    std::istringstream(lines[i + 1]) >> key >> field[0] >> field[1] >> field[2];
    std::istringstream(lines[i + 2]) >> key >> unit[0] >> unit[1] >> unit[2];
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_NEAR(Induced_Moments_State().field[k], field[k], 1e-5);
      EXPECT_NEAR(atoms.Atom[0].SkR[k][0], unit[k], 1e-5);
      // The induced moment is real, so the imaginary part must be exactly zero, without a
      // tolerance.
      EXPECT_EQ(atoms.Atom[0].SkI[k][0], 0.0f);
    }
    // With a chi13 term a field along z induces a moment along x. This catches a lost or misplaced
    // off-diagonal term independently of the reference numbers.
    if (f[0] == "chi13") {
      EXPECT_GT(std::fabs(atoms.Atom[0].SkR[0][0]), 1.0f);  // along x for a field along z
      EXPECT_NEAR(atoms.Atom[0].SkR[2][0], 0.0f, 1e-6f);
    }
    EXPECT_NE(out.str().find(" => Applied Magnetic Field: "), std::string::npos);
    EXPECT_NE(out.str().find("            Induced  Moment: "), std::string::npos);
    ++cases;
  }
  EXPECT_EQ(cases, 3);
}

// Both atoms receive the same tensor and the constrained one comes first. If its restrictions
// carried over to the next atom, the general site would lose its 12 and 23 terms too.
TEST(Magnetic_Groups, EveryAtomStartsFromItsOwnSusceptibilityCodes) {
  tavelox::cell::Cell_Type cell;
  tavelox::cell::Set_Unit_Cell({5.2f, 6.3f, 7.4f}, {90.0f, 104.5f, 90.0f}, cell);
  tavelox::symmetry::SpaceGroup_Type p2;
  tavelox::symmetry::Set_SpaceGroup("P 1 2 1", p2);
  tavelox::atoms::MAtom_List_Type atoms;
  atoms.Natoms = 2;
  atoms.Atom.resize(2);
  // First on the 2-fold axis (Chi12 and Chi23 must vanish), then a general site.
  atoms.Atom[0].X = {0.0f, 0.3f, 0.0f};
  atoms.Atom[1].X = {0.1f, 0.2f, 0.3f};
  for (auto& a : atoms.Atom) a.Chi = {1.0f, 1.0f, 1.0f, 0.4f, 0.2f, 0.3f};
  Calc_Induced_Moments(cell, p2, 1.0f, {0.0f, 0.0f, 1.0f}, atoms);
  EXPECT_FLOAT_EQ(atoms.Atom[0].Chi[3], 0.0f);
  EXPECT_FLOAT_EQ(atoms.Atom[0].Chi[5], 0.0f);
  EXPECT_FLOAT_EQ(atoms.Atom[1].Chi[3], 0.4f);
  EXPECT_FLOAT_EQ(atoms.Atom[1].Chi[5], 0.3f);
}

// The same operator and vector are used for each "image" record, and only the phase changes from
// one to the next.
TEST(Magnetic_Groups, ComplexImagesUnderAPrimedFourFoldAgreeWithNumpy) {
  MRur_Ivaz_Odav op;
  // The negative of the 4-fold rotation about z, so the time inversion is already in the matrix.
  // Apart from the phase it maps v to (v1, -v0, -v2), that is real parts -1.2, -0.3, -0.5.
  op.Rot = {{{0, 1, 0}, {-1, 0, 0}, {0, 0, -1}}};
  const std::array<std::complex<float>, 3> v = {std::complex<float>(0.3f, 0.4f), std::complex<float>(-1.2f, 0.1f),
                                                std::complex<float>(0.5f, -0.7f)};
  int cases = 0;
  for (const std::string& l : reference_lines()) {
    if (l.rfind("image ", 0) != 0) continue;
    SCOPED_TRACE(l);
    const std::vector<std::string> f = split(l.substr(6), '|');
    op.Phas = std::stof(f[0]);
    std::istringstream w(f[1]);
    const auto got = Apply_Magnetic_Operator_Complex(op, v);
    for (const auto& c : got) {
      double re = 0.0, im = 0.0;
      // The reference holds three pairs of real and imaginary part, read in step with the
      // components.
      w >> re >> im;
      EXPECT_NEAR(c.real(), re, 1e-6);
      EXPECT_NEAR(c.imag(), im, 1e-6);
    }
    ++cases;
  }
  EXPECT_EQ(cases, 5);
}

}  // namespace
}  // namespace tools::magnetic_cif::test
