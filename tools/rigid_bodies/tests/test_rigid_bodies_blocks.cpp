// Lindrath in process: the name rules, the four descriptions of placed
// molecules against cctbx's orthogonalisation (scripts/rigid_bodies/
// make_descriptions.py), and the columns of the rigid-body blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/cell.h"
#include "crystal/geometry.h"
#include "foundations/textio_units.h"
#include "molecules/molecules.h"
#include "testing/test_support_resets.h"
#include "tools/rigid_bodies/rigid_bodies.h"

namespace test_rigid_bodies_blocks {

namespace rb = tools::rigid_bodies;
namespace tx = tavelox::textio;
using tavelox::Vec3;

// These four constants exist for their initialisers, which register the resets before main runs.
// The units, the molecule errors, the cell and the geometry errors are state shared by the whole
// program, so one test could otherwise affect the next.
const bool kUnitsReset = tavelox::test_support::register_reset(&tx::Reset_Units);
const bool kMoleculesReset = tavelox::test_support::register_reset(&tavelox::molecule_record::Clear_Error_Molecules);
const bool kCellReset = tavelox::test_support::register_reset(&tavelox::cell::Reset_Cell);
const bool kGeometryReset = tavelox::test_support::register_reset(&tavelox::geometry::Reset_Geometry);

const std::string kData = TAVELOX_TEST_DATA;

// Runs get_file_names on a table of argument lists. The case without arguments is not in it,
// because that one asks for the names on the console.
TEST(RigidBodiesNames, FollowTheNameRules) {
  struct Case {
    std::vector<std::string> args;
    std::string input, output;
    bool error;
  };
  const std::vector<Case> cases = {
      {{"mol"}, "mol.tvl", "mol.tvmf", false},
      {{"mol.txt", "out"}, "mol.txt", "out.tvmf", false},
      {{"run.a.b"}, "run.a.b", "run.tvmf", false},
      {{"mol", "x.y.z"}, "mol.tvl", "x.tvmf", false},
      {{"../data/mol", "./out.a.b"}, "../data/mol.tvl", "./out.tvmf", false},
      {{"a", "b", "c"}, "", "", true},
      {{"  "}, "", "", true},
  };
  for (const Case& c : cases) {
    // The trace reads args[0], so each case needs at least one argument.
    SCOPED_TRACE(c.args[0] + " (" + std::to_string(c.args.size()) + " arguments)");
    rb::Lindrath_Run run;
    rb::get_file_names(c.args, run);
    EXPECT_EQ(run.Name_Error, c.error);
    // A refused list has no names to compare; the empty strings in those rows are only
    // placeholders.
    if (c.error) continue;
    EXPECT_EQ(run.Input_Name, c.input);
    EXPECT_EQ(run.Output_Name, c.output);
  }
}

double dist(const Vec3<float>& a, const Vec3<float>& b) {
  double s = 0;
  for (int i = 0; i < 3; ++i) s += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
  return std::sqrt(s);
}

// Keying by label lets two descriptions be compared atom by atom even when a Z-matrix lists them
// in another order. Labels must differ within a molecule: a repeated one would keep only its last
// atom.
std::map<std::string, Vec3<float>> by_label(const tavelox::molecule_record::Molecule_Type& m) {
  std::map<std::string, Vec3<float>> out;
  for (int i = 0; i < m.N_Atoms; ++i) out[std::string(m.Atom_Label[static_cast<std::size_t>(i)].trimmed())] = m.Atom_Coor[static_cast<std::size_t>(i)];
  return out;
}

// Every pairwise distance of a set of atoms, keyed by the two labels.
std::map<std::string, double> distances(const std::map<std::string, Vec3<float>>& atoms) {
  std::map<std::string, double> d;
  // The test a < b drops the zero distance of an atom to itself and keeps each pair once, under a
  // key that does not depend on the order of the atoms. Three atoms A, B and C give A-B, A-C and
  // B-C.
  for (const auto& [a, xa] : atoms)
    for (const auto& [b, xb] : atoms)
      if (a < b) d[a + "-" + b] = dist(xa, xb);
  return d;
}

// Reference Cartesian coordinates (cctbx) per molecule and atom.
std::map<std::string, std::map<std::string, Vec3<float>>> reference() {
  std::map<std::string, std::map<std::string, Vec3<float>>> out;
  std::ifstream in(kData + "/descriptions_cartesian.tsv");
  // Blank lines and lines starting with # are skipped. If the file cannot be opened the map comes
  // back empty, and the size check at the start of the test stops there.
  for (std::string l; std::getline(in, l);) {
    if (l.empty() || l[0] == '#') continue;
    std::istringstream s(l);
    std::string mol, atom;
    Vec3<float> x{};
    s >> mol >> atom >> x[0] >> x[1] >> x[2];
    out[mol][atom] = x;
  }
  return out;
}

// Converts each molecule of the data file on its own and checks the results from several sides:
// fractional against the input, Cartesian and spherical against the reference positions, and the
// Z-matrix through distances and angles, which do not depend on where the molecule lies.
TEST(RigidBodiesDescriptions, AgreeWithEachOtherAndWithTheReference) {
  const auto ref = reference();
  ASSERT_EQ(ref.size(), 3u);
  rb::Lindrath_Run all;
  ASSERT_EQ(tx::open_unit(rb::kInputUnit, kData + "/descriptions.tvl", tx::OpenMode::Read), 0);
  EXPECT_EQ(rb::read_molecule(all), "");
  ASSERT_EQ(all.Molecules.size(), 3u);
  ASSERT_TRUE(all.Cell_Given);
  for (std::size_t m = 0; m < all.Molecules.size(); ++m) {
    const std::string name(all.Molecules[m].Molecule_Name.trimmed());
    SCOPED_TRACE(name);
    ASSERT_TRUE(all.Frame_Given[m]);
    // The conversion writes the centre, angles and matrix of the frame into the molecule it is
    // given. Working on a copy leaves all as read, to serve as the input in the comparisons below.
    // A run of one molecule also makes its number 1 in the messages searched for.
    rb::Lindrath_Run one = all;
    one.Molecules = {all.Molecules[m]};
    // The list sets the first flag and leaves the other nine false.
    one.Frame_Given = {true};
    one.Frame_Points[0] = all.Frame_Points[m];
    rb::Molecule_Forms f;
    // Both units are captured because the conversion writes its reports to unit 22 and its error
    // lines to the console as well.
    tx::open_unit_capture(rb::kOutputUnit);
    tx::open_unit_capture(tx::kStdOut);
    rb::convert_molecules(one, f);
    const std::string file = tx::captured_text(rb::kOutputUnit);
    const std::string console = tx::captured_text(tx::kStdOut);
    tx::close_unit(tx::kStdOut);
    tx::close_unit(rb::kOutputUnit);
    EXPECT_EQ(file.find("NaN"), std::string::npos);

    // The fractional description is the input, the Cartesian one cctbx's.
    const auto frac = by_label(f.mol_frac);
    const auto input = by_label(all.Molecules[m]);
    // The loop runs over the input's labels and at() throws for one that is absent, so an atom
    // lost in the conversion fails the test.
    for (const auto& [lab, x] : input)
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(frac.at(lab)[k], x[k], 1e-5) << lab;
    const auto cart = by_label(f.mol_cart);
    for (const auto& [lab, x] : ref.at(name))
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(cart.at(lab)[k], x[k], 2e-4) << lab << " component " << k;

    // Spherical back to Cartesian by the definition gives the same atoms.
    std::map<std::string, Vec3<float>> from_spher;
    const double rad = 3.14159265358979 / 180;
    // The three numbers are the distance, the angle from z and the angle about z, both in degrees:
    // (2, 90, 0) gives the point (2, 0, 0).
    for (const auto& [lab, s] : by_label(f.mol_spher))
      from_spher[lab] = {float(s[0] * std::sin(s[1] * rad) * std::cos(s[2] * rad)),
                         float(s[0] * std::sin(s[1] * rad) * std::sin(s[2] * rad)), float(s[0] * std::cos(s[1] * rad))};
    for (const auto& [lab, x] : ref.at(name))
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(from_spher.at(lab)[k], x[k], 2e-4) << lab;

    // Distances stay the same under any rotation or shift, so these serve for atoms in any frame.
    const auto dref = distances(ref.at(name));
    if (name == "Pair") {
      // Two atoms give no Z-matrix: the message, then the output header and
      // the spherical and Cartesian blocks, with no Z-matrix report or block.
      const std::size_t error = file.find("   Error in Fractional_to_Zmatrix: Intermediate procedure fail (II)!");
      EXPECT_NE(error, std::string::npos);
      EXPECT_NE(console.find(" => ERROR for Molecule # 1"), std::string::npos);
      const std::size_t output = file.find(" => OUTPUT MOLECULE # 1");
      EXPECT_GT(output, error);
      // npos is the largest size_t, so a missing header would pass the comparison above; this
      // check rules that out.
      EXPECT_NE(output, std::string::npos);
      EXPECT_GT(file.find(" => Spherical internal coordinates r,the,phi"), output);
      EXPECT_NE(file.find(" => Cartesian internal coordinates xc,yc,zc"), std::string::npos);
      EXPECT_EQ(file.find("Z-matrix type"), std::string::npos);
      EXPECT_EQ(file.find("Z-MATRIX"), std::string::npos);
      // An empty record written as a report would show itself by a count of zero atoms.
      EXPECT_EQ(file.find("Number of atoms:   0"), std::string::npos);
      continue;
    }
    EXPECT_NE(file.find(" => Z-matrix type: distance - bond angle - torsion angle"), std::string::npos);
    // The Z-matrix: each distance and bond angle against cctbx's atoms, and
    // its atoms rebuilt in space keep every pairwise distance.
    const auto& z = f.mol_zmat;
    // Connectivity numbers atoms from 1, so n - 1 is the index of the label.
    const auto label = [&z](int n) { return std::string(z.Atom_Label[static_cast<std::size_t>(n - 1)].trimmed()); };
    // Atom 1 has no earlier atom to refer to. Atom 2 has a distance only, and the bond angle
    // starts with atom 3.
    for (int i = 2; i <= z.N_Atoms; ++i) {
      // c[0] is the atom the distance is measured to and the vertex of the bond angle; c[1] is the
      // far end of that angle.
      const auto& c = z.Conn[static_cast<std::size_t>(i - 1)];
      const auto& zi = z.Atom_Coor[static_cast<std::size_t>(i - 1)];
      const auto& r = ref.at(name);
      EXPECT_NEAR(zi[0], dist(r.at(label(i)), r.at(label(c[0]))), 2e-4) << label(i);
      if (i >= 3) {
        // The three sides of the triangle formed by atom i, c[0] and c[1]; d lies opposite the
        // bond angle.
        const double a = dist(r.at(label(i)), r.at(label(c[0]))), b = dist(r.at(label(c[0])), r.at(label(c[1]))),
                     d = dist(r.at(label(i)), r.at(label(c[1])));
        // The law of cosines gives the angle at c[0]: sides a = b = 1 and d = 1.41421 give
        // acos(0), 90 degrees. Dividing by rad turns radians into degrees, hence the wider
        // tolerance than for a distance.
        EXPECT_NEAR(zi[1], std::acos((a * a + b * b - d * d) / (2 * a * b)) / rad, 2e-2) << label(i);
      }
    }
    // The error flag is shared, so it is cleared first; the check after the conversion then speaks
    // of this conversion alone.
    tavelox::molecules::Clear_Error_Molecules();
    tavelox::molecule_record::Molecule_Type rebuilt;
    tavelox::molecules::Zmatrix_to_Cartesian(z, rebuilt);
    ASSERT_FALSE(tavelox::molecules::Molecules_Error);
    // The rebuilt atoms need not lie in the frame of the reference, so only their distances are
    // compared, not their positions.
    for (const auto& [pair, d] : distances(by_label(rebuilt))) EXPECT_NEAR(d, dref.at(pair), 5e-4) << pair;
    for (const auto& [pair, d] : distances(cart)) EXPECT_NEAR(d, dref.at(pair), 2e-4) << pair;
  }
}

// One rigid-body block read back from the file by its columns.
struct ReadBlock {
  std::string title;
  double phi = 0, theta = 0, chi = 0;
  Vec3<double> x0{};
  std::vector<Vec3<double>> frac, coor;  // per atom: x, y, z and the block's three coordinates
};

// from counts from 0. A field of asterisks makes stod throw, so a value too wide for its field
// fails the test instead of being read as some number.
double column(const std::string& l, std::size_t from, std::size_t width) { return std::stod(l.substr(from, width)); }

// Finds each block by its title and reads the atoms after it by fixed columns, so it follows the
// layout of rigid_body_block_lines and has to change with it.
std::vector<ReadBlock> read_blocks(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  std::vector<ReadBlock> out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& t = lines[i];
    // rfind with position 0 only matches at the start of the line.
    if (t.rfind(" => Spherical internal", 0) != 0 && t.rfind(" => Cartesian internal", 0) != 0 &&
        t.rfind(" => Z-matrix type", 0) != 0)
      continue;
    ReadBlock b;
    b.title = t;
    // The title is line i, the empty line i + 1 and the two comment lines i + 2 and i + 3, so atom
    // 1 starts at i + 4.
    std::size_t j = i + 4;  // the empty line and the two comment lines
    // Each atom takes four lines: values, their codes, internal coordinates, their codes. The
    // block ends at an empty line, at the next " =>" title, or when fewer than four lines are
    // left.
    for (; j + 3 < lines.size() && !lines[j].empty() && lines[j].rfind(" =>", 0) != 0; j += 4) {
      const std::string &l1 = lines[j], &l3 = lines[j + 2];
      // Only atom 1 carries the angles and the centre; frac is still empty at that point because
      // it is filled below.
      if (b.frac.empty()) {
        // THETA stands before PHI in the line, the reverse of their order in Orient.
        b.theta = column(l1, 65, 9);
        b.phi = column(l1, 74, 9);
        for (std::size_t k = 0; k < 3; ++k) b.x0[k] = column(l3, 29 + 9 * k, 9);
        b.chi = column(l3, 56, 9);
      }
      b.frac.push_back({column(l1, 11, 9), column(l1, 20, 9), column(l1, 29, 9)});
      b.coor.push_back({column(l3, 2, 9), column(l3, 11, 9), column(l3, 20, 9)});
    }
    out.push_back(b);
    // The ++i of the loop then lands on line j, where this block ended, so a title there is not
    // missed.
    i = j - 1;
  }
  return out;
}

TEST(RigidBodiesDescriptions, MoleculesWithoutZmatrixKeepTheirSphericalAndCartesianBlocks) {
  // One atom and two atoms have no Z-matrix: each molecule still gets its
  // output header and its spherical and Cartesian blocks, whose numbers put
  // every atom back where the input has it.
  rb::Lindrath_Run run;
  ASSERT_EQ(tx::open_unit(rb::kInputUnit, kData + "/no_zmatrix.tvl", tx::OpenMode::Read), 0);
  EXPECT_EQ(rb::read_molecule(run), "");
  tx::close_unit(rb::kInputUnit);
  ASSERT_EQ(run.Molecules.size(), 2u);
  rb::Molecule_Forms f;
  tx::open_unit_capture(rb::kOutputUnit);
  tx::open_unit_capture(tx::kStdOut);
  rb::convert_molecules(run, f);
  const std::string file = tx::captured_text(rb::kOutputUnit);
  const std::string console = tx::captured_text(tx::kStdOut);
  tx::close_unit(tx::kStdOut);
  tx::close_unit(rb::kOutputUnit);
  EXPECT_EQ(file.find(" => Z-matrix type"), std::string::npos);
  EXPECT_EQ(file.find("Number of atoms:   0"), std::string::npos);

  // The cell 5 6 7 90 100 90 with x along a: Cr_Orth has the columns
  // (a, 0, 0), (0, b, 0), (c cos(beta), 0, c sin(beta)); this is its inverse.
  const double rad = 3.14159265358979 / 180, a = 5, b = 6, c = 7, beta = 100 * rad;
  const double orth_cr[3][3] = {
      {1 / a, 0, -std::cos(beta) / (a * std::sin(beta))}, {0, 1 / b, 0}, {0, 0, 1 / (c * std::sin(beta))}};
  // The fractional positions the data file holds: one atom in the first molecule and two in the
  // second.
  const std::vector<std::vector<Vec3<double>>> input = {{{0.1, 0.2, 0.3}}, {{0.1, 0.1, 0.1}, {0.3, 0.1, 0.1}}};
  // Cutting the output at the second molecule's title keeps the searches for one molecule from
  // finding the text of the other.
  const std::size_t second = file.find(" => INPUT MOLECULE # 2");
  ASSERT_NE(second, std::string::npos);
  const std::string parts[] = {file.substr(0, second), file.substr(second)};
  for (std::size_t m = 0; m < 2; ++m) {
    SCOPED_TRACE("molecule " + std::to_string(m + 1));
    const std::string n = std::to_string(m + 1);
    const std::string& part = parts[m];
    const std::size_t error = part.find(" => ERROR for Molecule # " + n + "\n   Error in Fractional_to_Zmatrix");
    EXPECT_NE(error, std::string::npos);
    EXPECT_NE(console.find(" => ERROR for Molecule # " + n), std::string::npos);
    const std::size_t output = part.find(" => OUTPUT MOLECULE # " + n);
    ASSERT_NE(output, std::string::npos);
    EXPECT_GT(output, error);
    // Reading starts at the output header. Exactly two blocks are expected, spherical first and
    // then Cartesian, since only the Z-matrix failed.
    const std::vector<ReadBlock> blocks = read_blocks(part.substr(output));
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].title, " => Spherical internal coordinates r,the,phi");
    EXPECT_EQ(blocks[1].title, " => Cartesian internal coordinates xc,yc,zc");
    for (std::size_t k = 0; k < 2; ++k) {
      const ReadBlock& bl = blocks[k];
      SCOPED_TRACE(bl.title);
      ASSERT_EQ(bl.frac.size(), input[m].size());
      // x = X0 + Orth_Cr Rz(PHI) Ry(THETA) Rz(CHI) xc
      const auto rz = [](double t, Vec3<double> v) {
        return Vec3<double>{std::cos(t) * v[0] - std::sin(t) * v[1], std::sin(t) * v[0] + std::cos(t) * v[1], v[2]};
      };
      // Rotation about y by t radians: a quarter turn takes (0, 0, 1) to (1, 0, 0).
      const auto ry = [](double t, Vec3<double> v) {
        return Vec3<double>{std::cos(t) * v[0] + std::sin(t) * v[2], v[1], -std::sin(t) * v[0] + std::cos(t) * v[2]};
      };
      for (std::size_t i = 0; i < bl.frac.size(); ++i) {
        SCOPED_TRACE("atom " + std::to_string(i + 1));
        Vec3<double> xc = bl.coor[i];
        // Block 0 holds distance and angles and is first turned into xc, yc, zc; block 1 holds
        // these already.
        if (k == 0)
          xc = {xc[0] * std::sin(xc[1] * rad) * std::cos(xc[2] * rad),
                xc[0] * std::sin(xc[1] * rad) * std::sin(xc[2] * rad), xc[0] * std::cos(xc[1] * rad)};
        // The order matters: CHI turns first, about the molecule's own z, then THETA, then PHI.
        const Vec3<double> r = rz(bl.phi * rad, ry(bl.theta * rad, rz(bl.chi * rad, xc)));
        for (std::size_t q = 0; q < 3; ++q) {
          double x = bl.x0[q];
          for (std::size_t s = 0; s < 3; ++s) x += orth_cr[q][s] * r[s];
          // The rebuilt position gathers the rounding of the printed centre, angles (three
          // decimals) and coordinates, so it gets a wider tolerance than the fractional value,
          // which is read straight from its own field.
          EXPECT_NEAR(x, input[m][i][q], 1e-4);
          EXPECT_NEAR(bl.frac[i][q], input[m][i][q], 1e-5);
        }
      }
    }
  }
}

// A molecule whose values show up mistakes in the layout: a label longer than four characters, a
// distance too wide for its field, a negative angle, and centre and angles that all differ, so
// that swapped fields would be seen.
tavelox::molecule_record::Molecule_Type block_molecule() {
  tavelox::molecule_record::Molecule_Type m;
  tavelox::molecule_record::Reset_Molecule(m, 3);
  m.Molecule_Name = "Test";
  const char* labels[] = {"Carbon1", "O2", "N3"};
  const char* types[] = {"C", "O", "N"};
  for (std::size_t i = 0; i < 3; ++i) {
    m.Atom_Label[i] = labels[i];
    m.Atom_Symbol[i] = types[i];
    m.Atom_Biso[i] = 1.5f;
    m.Atom_Occ[i] = 1.0f;
  }
  // 1234.5 with five decimals is "1234.50000", ten characters for a field of nine, so it must
  // print as asterisks.
  m.Atom_Coor = {{1234.5f, 2.0f, 3.0f}, {1.25f, 109.5f, -60.0f}, {0.5f, 0.25f, 0.125f}};
  m.Conn = {{0, 0, 0}, {1, 0, 0}, {1, 2, 3}};
  m.XCentre = {0.1f, 0.2f, 0.3f};
  m.Orient = {10.0f, 20.0f, 30.0f};
  return m;
}

TEST(RigidBodiesBlocks, KeepTheColumnsOfTheControlFile) {
  const auto form = block_molecule();
  // Other positions than in form show which source each line uses: an atom's first line takes its
  // coordinates from frac, the third from form.
  auto frac = form;
  frac.Atom_Coor = {{0.1f, 0.2f, 0.3f}, {0.15f, 0.25f, 0.35f}, {-0.05f, 0.5f, 1.0f}};
  const std::vector<std::string> z = rb::rigid_body_block_lines(form, frac, 3);
  // Checked by hand against the layout: name cut to four, type in 6-9,
  // 9-column fields, connectivity in columns 65-76, 1234.5 as asterisks.
  const std::vector<std::string> expected = {
      "!Atom Typ       x        y        z         B      Occ       P6     THETA     PHI  Spc",
      "!   dist   Bond-ang  Torsion-ang  X0       Y0       Z0      CHI    Connectiv DEG  KIND",
      "Carb C       0.10000  0.20000  0.30000  1.50000  1.00000  4.00000   20.000   10.000  0",
      "                0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00",
      "  *********    2.000    3.000  0.10000  0.20000  0.30000   30.000    0.000     1     3",
      "       0.00     0.00     0.00     0.00     0.00     0.00     0.00",
      "O2   O       0.15000  0.25000  0.35000  1.50000  1.00000           1   0   0         0",
      "                0.00     0.00     0.00     0.00     0.00",
      "    1.25000  109.500  -60.000",
      "       0.00     0.00     0.00",
      "N3   N      -0.05000  0.50000  1.00000  1.50000  1.00000           1   2   3         0",
      "                0.00     0.00     0.00     0.00     0.00",
      "    0.50000    0.250    0.125",
      "       0.00     0.00     0.00",
  };
  EXPECT_EQ(z, expected);
  // The lines laid out to the full 86 columns: the two comment lines, atom 1's value and
  // coordinate lines (2 and 4), and the value lines of atoms 2 and 3 (6 and 10).
  for (std::size_t i : {0u, 1u, 2u, 4u, 6u, 10u}) EXPECT_EQ(z[i].size(), 86u) << z[i];
  // Three fields of four characters; index 64 is column 65.
  EXPECT_EQ(z[10].substr(64, 12), "   1   2   3");

  // Against the Z-matrix block, kind 0 changes the second comment line, prints P6 as 1 instead of
  // 4, puts fixed zeros in place of the connectivity and ends atom 1's coordinate line with its
  // own kind.
  const std::vector<std::string> s = rb::rigid_body_block_lines(form, frac, 0);
  EXPECT_EQ(s[1], "!  r/xc/rho the/yc/phi phi/zc/z   X0       Y0       Z0      CHI    P16:SAT   DEG  KIND");
  EXPECT_EQ(s[2], "Carb C       0.10000  0.20000  0.30000  1.50000  1.00000  1.00000   20.000   10.000  0");
  EXPECT_EQ(s[4], "  *********    2.000    3.000  0.10000  0.20000  0.30000   30.000    0.000     1     0");
  EXPECT_EQ(s[6], "O2   O       0.15000  0.25000  0.35000  1.50000  1.00000                     0 0 0   0");
  // The last six columns hold the kind, here 1 for Cartesian.
  EXPECT_EQ(rb::rigid_body_block_lines(form, frac, 1)[4].substr(80), "     1");

  // One atom: the two comment lines and atom 1's four lines only.
  auto single = form;
  tavelox::molecule_record::Reset_Molecule(single, 1);
  single.Atom_Label[0] = "X";
  EXPECT_EQ(rb::rigid_body_block_lines(single, single, 0).size(), 6u);
}

// The codes are those of the conversions. Code 1, the fractional form, has no block of its own, so
// all three are still written, as with code 0.
TEST(RigidBodiesBlocks, FailedFormsLeaveTheirBlockOut) {
  rb::Molecule_Forms f;
  f.mol_frac = f.mol_cart = f.mol_spher = f.mol_zmat = block_molecule();
  // write_rigid_bodies does not use its cell, so a default one will do.
  const tavelox::cell::Cell_Type cell;
  struct Case {
    int code;
    bool spherical, cartesian, zmatrix;
  };
  for (const Case c : {Case{0, true, true, true}, Case{1, true, true, true}, Case{2, false, true, true},
                       Case{3, true, false, true}, Case{4, true, true, false}}) {
    SCOPED_TRACE(c.code);
    tx::open_unit_capture(rb::kOutputUnit);
    rb::write_rigid_bodies(f, c.code, cell);
    const std::string t = tx::captured_text(rb::kOutputUnit);
    tx::close_unit(rb::kOutputUnit);
    // The search takes in the line end before the title and the empty line after it, so the
    // spacing is checked along with the title.
    EXPECT_EQ(t.find("\n => Spherical internal coordinates r,the,phi\n\n") != std::string::npos, c.spherical);
    EXPECT_EQ(t.find("\n => Cartesian internal coordinates xc,yc,zc\n\n") != std::string::npos, c.cartesian);
    EXPECT_EQ(t.find("\n => Z-matrix type: distance - bond angle - torsion angle\n\n") != std::string::npos,
              c.zmatrix);
  }
}

}  // namespace test_rigid_bodies_blocks

namespace test_rigid_bodies_blocks {

TEST(RigidBodiesDescriptions, AFrameGivesItsOwnMatrixWhateverTheAngleConvention) {
  // A molecule read with Euler angles keeps the frame's matrix itself and
  // takes the frame's polar angles, so its atoms land where the frame puts them.
  rb::Lindrath_Run run;
  tavelox::cell::Set_Unit_Cell({8.0f, 9.0f, 10.0f}, {90.0f, 100.0f, 90.0f}, run.Cell, "A");
  run.Cell_Given = true;
  tavelox::molecule_record::Molecule_Type m;
  tavelox::molecule_record::Reset_Molecule(m, 3);
  m.Molecule_Name = "Euler";
  m.Coordinates_Type = "C";
  // The type and angles set here must not survive: the conversion replaces them with "P" and the
  // frame's angles.
  m.TypeAngles = "E";
  m.Orient = {10.0f, 20.0f, 30.0f};
  const char* labels[] = {"A", "B", "C"};
  for (std::size_t i = 0; i < 3; ++i) m.Atom_Label[i] = labels[i];
  m.Atom_Coor = {{0, 0, 0}, {1.5f, 0, 0}, {0, 1.2f, 0.3f}};
  run.Molecules = {m};
  run.Frame_Given[0] = true;
  // P1 - P3 is (0, 0, 0.3), which lies along c, and P2 - P3 is (0.3, 0.1, 0). They are not
  // parallel, so the frame can be built.
  run.Frame_Points[0] = {Vec3<float>{0.1f, 0.2f, 0.6f}, Vec3<float>{0.4f, 0.3f, 0.3f}, Vec3<float>{0.1f, 0.2f, 0.3f}};
  rb::Molecule_Forms f;
  tx::open_unit_capture(rb::kOutputUnit);
  tx::open_unit_capture(tx::kStdOut);
  rb::convert_molecules(run, f);
  tx::close_unit(tx::kStdOut);
  tx::close_unit(rb::kOutputUnit);
  // The conversion changes the molecule inside run; m is a separate copy and still holds the
  // coordinates as given, which the loop below starts from.
  const auto& placed = run.Molecules[0];
  EXPECT_EQ(placed.Euler_Matrix, f.frame_matrix);
  EXPECT_EQ(placed.TypeAngles, "P");
  EXPECT_TRUE(placed.In_Crystal);
  // x = P3 + Orth_Cr_cel (F p) for every atom.
  const auto& c = run.Cell.Orth_Cr_cel;
  // Atom A sits at the origin of the molecule, so it must land on P3 itself, (0.1, 0.2, 0.3); B
  // and C also test the matrix.
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(labels[i]);
    Vec3<double> cart{}, x{};
    // Row r of the frame matrix times the atom gives the Cartesian component r in the crystal,
    // which the next loop turns into fractions of the cell.
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 3; ++k) cart[r] += double(f.frame_matrix[r][k]) * m.Atom_Coor[i][k];
    for (int r = 0; r < 3; ++r) {
      x[r] = run.Frame_Points[0][2][r];
      for (int k = 0; k < 3; ++k) x[r] += double(c[r][k]) * cart[k];
      EXPECT_NEAR(f.mol_frac.Atom_Coor[i][r], x[r], 1e-5);
    }
  }
}

}  // namespace test_rigid_bodies_blocks
