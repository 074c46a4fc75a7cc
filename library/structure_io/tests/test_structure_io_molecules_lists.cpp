// Molecules as atom lists: every conversion against the conversions
// themselves, the atom fields, the crystal's list, the formulae against
// python3-periodictable's weights, and the single-atom Z-matrix geometry as
// inverses of each other.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "molecules/molecules_conversions.h"
#include "scattering/chemtables.h"
#include "structure_io/structure_io_molecules.h"
#include "structure_io/tests/test_structure_io_support.h"

namespace tavelox::structure_io {
namespace {

// A bent four-atom chain in Cartesian coordinates, in a crystal; the labels
// name other elements than the types, so the symbol must come from the type.
Molecule_Type chain_cartesian() {
  Molecule_Type m;
  Reset_Molecule(m, 4);
  m.Molecule_Name = "Chain";
  m.Coordinates_Type = "C";
  m.In_Crystal = true;
  m.XCentre = {0.25f, 0.3f, 0.4f};
  m.TypeAngles = "P";
  m.Orient = {10.0f, 20.0f, 30.0f};
  const char* labels[] = {"O1", "O2", "N3", "Fe4"};
  const char* types[] = {"C", "C", "N", "FE"};
  const Vec3<float> x[] = {{0, 0, 0}, {1.5f, 0, 0}, {2.0f, 1.4f, 0}, {3.4f, 1.6f, 0.9f}};
  for (std::size_t a = 0; a < 4; ++a) {
    m.Atom_Label[a] = labels[a];
    m.Atom_Symbol[a] = types[a];
    m.Atom_Coor[a] = x[a];
    m.Atom_Biso[a] = 1.0f + static_cast<float>(a);
    m.Atom_Occ[a] = 0.5f;
    m.Atom_Species[a] = static_cast<int>(a) + 7;
    m.Atom_Coor_Mult[a] = {static_cast<float>(a), 0, 1};
    m.Atom_Coor_Code[a] = {static_cast<int>(a), 2, 3};
    m.Atom_Biso_Mult[a] = 0.25f;
    m.Atom_Occ_Code[a] = 5;
  }
  return m;
}

Molecule_Type in_kind(char kind, const Cell_Type& cell) {
  Molecule_Type m = chain_cartesian();
  switch (kind) {
    case 'F': molecules::Cartesian_to_Fractional(m, cell); break;
    case 'S': molecules::Cartesian_to_Spherical(m); break;
    case 'Z': molecules::Cartesian_to_Zmatrix(m, &cell); break;
    default: break;
  }
  return m;
}

// The conversion applied directly, as the reference for the list.
Molecule_Type converted(Molecule_Type m, char wanted, const Cell_Type& cell) {
  using namespace molecules;
  const char have = m.Coordinates_Type[0];
  if (have == wanted) return m;
  if (wanted == 'C') {
    if (have == 'F') Fractional_to_Cartesian(m, cell);
    if (have == 'S') Spherical_to_Cartesian(m);
    if (have == 'Z') Zmatrix_to_Cartesian(m);
  } else if (wanted == 'F') {
    if (have == 'C') Cartesian_to_Fractional(m, cell);
    if (have == 'S') Spherical_to_Fractional(m, cell);
    if (have == 'Z') Zmatrix_to_Fractional(m, cell);
  } else if (wanted == 'S') {
    if (have == 'C') Cartesian_to_Spherical(m);
    if (have == 'F') Fractional_to_Spherical(m, cell);
    if (have == 'Z') Zmatrix_to_Spherical(m);
  } else if (wanted == 'Z') {
    if (have == 'C') Cartesian_to_Zmatrix(m, &cell);
    if (have == 'F') Fractional_to_Zmatrix(m, cell);
    if (have == 'S') Spherical_to_Zmatrix(m, &cell);
  }
  return m;
}

struct KindPair {
  char have;
  char wanted;
};
void PrintTo(const KindPair& c, std::ostream* os) { *os << "from '" << c.have << "' to '" << c.wanted << "'"; }

std::vector<KindPair> all_pairs() {
  std::vector<KindPair> out;
  for (char h : {'C', 'F', 'S', 'Z'})
    for (char w : {'C', 'F', 'S', 'Z', 'c', 'x'}) out.push_back({h, w});
  return out;
}

class MoleculeToAtomList : public ::testing::TestWithParam<KindPair> {};

TEST_P(MoleculeToAtomList, PositionsOfTheConversionAndAtomFields) {
  const auto [have, wanted] = GetParam();
  const Cell_Type cell = test::cell_of(7.1f, 8.2f, 9.3f, 88.0f, 97.0f, 101.0f);
  const Molecule_Type mol = in_kind(have, cell);
  ASSERT_FALSE(Molecules_Error) << Molecules_Error_Text.trimmed();
  const Molecule_Type ref = converted(mol, wanted, cell);
  ASSERT_FALSE(Molecules_Error) << Molecules_Error_Text.trimmed();
  Atom_List_Type list;
  list.Num_Atoms = 99;
  list.Atom.resize(2);
  const std::string type = std::string(" ") + wanted;
  Molecule_To_Atom_List(mol, list, type, &cell);
  ASSERT_FALSE(Molecules_Error) << Molecules_Error_Text.trimmed();
  ASSERT_EQ(list.Num_Atoms, 4);
  ASSERT_EQ(list.Atom.size(), 4u);
  for (std::size_t a = 0; a < 4; ++a) {
    SCOPED_TRACE(a);
    const Atom_Type& at = list.Atom[a];
    EXPECT_EQ(at.X, ref.Atom_Coor[a]);
    EXPECT_EQ(at.Lab, ref.Atom_Label[a]);
    EXPECT_EQ(at.Sfac_Symb, ref.Atom_Symbol[a]);
    EXPECT_EQ(at.Mult, 1);
    EXPECT_TRUE(at.Active);
    EXPECT_EQ(at.Utype, "none");
    EXPECT_EQ(at.ThType, "isotr");
    EXPECT_EQ(at.Z, ref.Atom_Species[a]);
    EXPECT_EQ(at.X_Mult, ref.Atom_Coor_Mult[a]);
    EXPECT_EQ(at.X_Code, ref.Atom_Coor_Code[a]);
    EXPECT_EQ(at.Biso, ref.Atom_Biso[a]);
    EXPECT_EQ(at.Biso_Mult, ref.Atom_Biso_Mult[a]);
    EXPECT_EQ(at.Occ, ref.Atom_Occ[a]);
    EXPECT_EQ(at.Occ_Code, ref.Atom_Occ_Code[a]);
    EXPECT_EQ(at.Wyck, ".");
    EXPECT_EQ(at.Atm_Info, "None");
  }
  // The chemical symbol is the type's, not the label's.
  const std::string chem[] = {"C", "C", "N", "Fe"};
  std::vector<std::string> got;
  for (const auto& at : list.Atom) got.emplace_back(at.Chem_Symb.trimmed());
  std::vector<std::string> want;
  for (const auto& s : ref.Atom_Symbol) want.push_back(s.trimmed() == "FE" ? "Fe" : std::string(s.trimmed()));
  EXPECT_EQ(got, want);
}

INSTANTIATE_TEST_SUITE_P(AllKinds, MoleculeToAtomList, ::testing::ValuesIn(all_pairs()),
                         [](const ::testing::TestParamInfo<KindPair>& i) {
                           return std::string("From") + i.param.have + "To" +
                                  (i.param.wanted == 'c'   ? std::string("LowerC")
                                   : i.param.wanted == 'x' ? std::string("Other")
                                                           : std::string(1, i.param.wanted));
                         });

// Cartesian positions of a listed atom computed here from its coordinates:
// fractional through the cell matrix, spherical (distance, Theta from +z,
// Phi from +x towards +y, degrees) by the textbook formula.
Vec3<double> cartesian_of(const Atom_Type& a, char kind, const Cell_Type& cell) {
  const double x = a.X[0], y = a.X[1], z = a.X[2];
  if (kind == 'F') {
    Vec3<double> out{};
    for (std::size_t r = 0; r < 3; ++r)
      out[r] = cell.Cr_Orth_cel[r][0] * x + cell.Cr_Orth_cel[r][1] * y + cell.Cr_Orth_cel[r][2] * z;
    return out;
  }
  if (kind == 'S') {
    const double deg = 3.14159265358979323846 / 180.0;
    return {x * std::sin(y * deg) * std::cos(z * deg), x * std::sin(y * deg) * std::sin(z * deg),
            x * std::cos(y * deg)};
  }
  return {x, y, z};
}

double distance(const Vec3<double>& p, const Vec3<double>& q) {
  return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) + (p[2] - q[2]) * (p[2] - q[2]));
}

// Whatever the conversion, the listed atoms keep the molecule's shape: their
// interatomic distances, computed from the list alone, are those of the
// Cartesian chain the molecule was made from (atoms matched by label, since a
// conversion through a Z-matrix may reorder them).
TEST(MoleculeToAtomListGeometry, ListsKeepTheInteratomicDistances) {
  const Cell_Type cell = test::cell_of(7.1f, 8.2f, 9.3f, 88.0f, 97.0f, 101.0f);
  const Molecule_Type chain = chain_cartesian();
  for (char have : {'C', 'F', 'S', 'Z'})
    for (char wanted : {'C', 'F', 'S'}) {
      SCOPED_TRACE(std::string("from ") + have + " to " + wanted);
      const Molecule_Type mol = in_kind(have, cell);
      Atom_List_Type list;
      Molecule_To_Atom_List(mol, list, std::string(1, wanted), &cell);
      ASSERT_FALSE(Molecules_Error) << Molecules_Error_Text.trimmed();
      ASSERT_EQ(list.Num_Atoms, 4);
      std::vector<Vec3<double>> p(4);
      for (std::size_t a = 0; a < 4; ++a) {
        std::size_t k = 0;
        while (k < 4 && !(chain.Atom_Label[k] == list.Atom[a].Lab.view())) ++k;
        ASSERT_LT(k, 4u) << list.Atom[a].Lab.trimmed();
        p[k] = cartesian_of(list.Atom[a], wanted, cell);
      }
      for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = i + 1; j < 4; ++j) {
          const auto& a = chain.Atom_Coor[i];
          const auto& b = chain.Atom_Coor[j];
          const Vec3<double> pa{a[0], a[1], a[2]}, pb{b[0], b[1], b[2]};
          EXPECT_NEAR(distance(p[i], p[j]), distance(pa, pb), 2e-4) << i << "-" << j;
        }
      if (wanted == 'F') {
        // In the crystal the first atom, at the molecule's origin, sits on the centre.
        std::size_t k = 0;
        while (!(list.Atom[k].Lab == "O1")) ++k;
        if (have != 'Z') {
          for (std::size_t r = 0; r < 3; ++r) EXPECT_NEAR(list.Atom[k].X[r], mol.XCentre[r], 1e-5f);
        }
      }
    }
}

TEST(MoleculeToAtomListFailures, CellNoAtomsAndEarlierErrors) {
  const Cell_Type cell = test::cell_of(5, 5, 5, 90, 90, 90);
  Atom_List_Type list;
  // Default kind F from Cartesian without a cell.
  Molecule_To_Atom_List(chain_cartesian(), list);
  EXPECT_TRUE(Molecules_Error);
  EXPECT_EQ(Molecules_Error_Text.trimmed(), "You need the Cell_Type on this routine");
  EXPECT_EQ(list.Num_Atoms, 0);
  EXPECT_TRUE(list.Atom.empty());
  // An error left standing makes a converting call fail, not a plain one.
  Molecule_To_Atom_List(chain_cartesian(), list, "S", &cell);
  EXPECT_EQ(list.Num_Atoms, 0);
  Molecule_To_Atom_List(chain_cartesian(), list, "C");
  EXPECT_EQ(list.Num_Atoms, 4);
  Clear_Error_Molecules();
  // No atoms: an empty list and no error.
  Molecule_Type empty;
  Reset_Molecule(empty);
  empty.Coordinates_Type = "C";
  Molecule_To_Atom_List(empty, list, "F", &cell);
  EXPECT_FALSE(Molecules_Error);
  EXPECT_EQ(list.Num_Atoms, 0);
  // A record whose arrays do not hold its atoms is refused with a message,
  // converting or not.
  for (const char* kind : {"F", "C"}) {
    SCOPED_TRACE(kind);
    Clear_Error_Molecules();
    Molecule_Type broken = chain_cartesian();
    broken.N_Atoms = 5;
    Molecule_To_Atom_List(broken, list, kind, &cell);
    EXPECT_TRUE(Molecules_Error);
    EXPECT_EQ(Molecules_Error_Text.trimmed(),
              "Error in Molecule_To_Atom_List: the atom arrays do not hold N_Atoms atoms");
    EXPECT_EQ(list.Num_Atoms, 0);
  }
  Clear_Error_Molecules();
  // A failing conversion leaves its own message and an empty list.
  Molecule_Type two = chain_cartesian();
  Reset_Molecule(two, 2);
  two.Coordinates_Type = "C";
  Molecule_To_Atom_List(two, list, "Z", &cell);
  EXPECT_TRUE(Molecules_Error);
  EXPECT_FALSE(Molecules_Error_Text.blank());
  EXPECT_EQ(list.Num_Atoms, 0);
}

TEST(MolCrystalToAtomList, FreeAtomsThenMoleculesInCrystal) {
  Molecular_Crystal_Type mc;
  Reset_Molecular_Crystal(mc, 3, 2);
  mc.Cell = test::cell_of(10, 11, 12, 90, 95, 90);
  for (std::size_t k = 0; k < 3; ++k) {
    mc.Atm[k].Lab = "Free" + std::to_string(k + 1);
    mc.Atm[k].X = {0.1f * static_cast<float>(k), 0.5f, 0.5f};
    mc.Atm[k].Mult = 4;
  }
  // Two molecules of five atoms; only the first has crystal information.
  Molecule_Type five;
  Reset_Molecule(five, 5);
  five.Coordinates_Type = "C";
  five.In_Crystal = true;
  five.XCentre = {0.5f, 0.5f, 0.5f};
  five.TypeAngles = "P";
  for (std::size_t a = 0; a < 5; ++a) {
    five.Atom_Label[a] = "C" + std::to_string(a + 1);
    five.Atom_Symbol[a] = "C";
    five.Atom_Coor[a] = {1.2f * static_cast<float>(a), 0.3f * static_cast<float>(a % 2), 0};
  }
  mc.Mol[0] = five;
  mc.Mol[1] = five;
  mc.Mol[1].In_Crystal = false;
  Atom_List_Type list;
  MolCrystal_To_Atom_List(mc, list);
  ASSERT_FALSE(Molecules_Error) << Molecules_Error_Text.trimmed();
  ASSERT_EQ(list.Num_Atoms, 8);
  for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(list.Atom[k], mc.Atm[k]);
  Molecule_Type frac = five;
  molecules::Cartesian_to_Fractional(frac, mc.Cell);
  for (std::size_t a = 0; a < 5; ++a) {
    EXPECT_EQ(list.Atom[3 + a].X, frac.Atom_Coor[a]);
    EXPECT_EQ(list.Atom[3 + a].Lab, five.Atom_Label[a]);
    EXPECT_EQ(list.Atom[3 + a].Chem_Symb, "C");
    EXPECT_EQ(list.Atom[3 + a].Mult, 1);
  }
  // The first atom sits on the centre: x = XCentre + Orth_Cr_cel . M . 0.
  EXPECT_EQ(list.Atom[3].X, five.XCentre);

  // The error state stops the list at the first molecule after which it is
  // set; the list keeps its size, with the atoms placed so far and
  // initialised records after them. An error left standing from before (the
  // routine never clears it) stops it at the first molecule, even one that
  // needs no conversion.
  mc.Mol[0] = frac;
  mc.Mol[1] = five;
  Molecules_Error = true;
  Molecules_Error_Text = "an earlier failure";
  MolCrystal_To_Atom_List(mc, list);
  EXPECT_EQ(Molecules_Error_Text.trimmed(), "an earlier failure");
  ASSERT_EQ(list.Num_Atoms, 13);
  ASSERT_EQ(list.Atom.size(), 13u);
  for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(list.Atom[k], mc.Atm[k]);
  for (std::size_t a = 3; a < 13; ++a) {
    EXPECT_TRUE(list.Atom[a].Lab.blank());
    EXPECT_EQ(list.Atom[a].X, (Vec3<float>{0, 0, 0}));
  }
}

// Atoms from a formula text ("H10C8N4O2"), in reverse order so that the
// element table, not the input, gives the order.
std::vector<std::string> symbols_of(const std::string& formula) {
  std::vector<std::string> out;
  std::size_t p = 0;
  while (p < formula.size()) {
    std::string sym(1, formula[p++]);
    if (p < formula.size() && std::islower(static_cast<unsigned char>(formula[p]))) sym += formula[p++];
    int n = 0;
    while (p < formula.size() && std::isdigit(static_cast<unsigned char>(formula[p])))
      n = 10 * n + (formula[p++] - '0');
    for (int k = 0; k < n; ++k) out.push_back(sym);
  }
  return {out.rbegin(), out.rend()};
}

struct FormulaCase {
  std::string formula;
  double weight;
};

std::vector<FormulaCase> formula_cases() {
  std::istringstream in(test::read_text(test::data_path("formula_weights.tsv")));
  std::vector<FormulaCase> out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const auto tab = line.find('\t');
    out.push_back({line.substr(0, tab), std::stod(line.substr(tab + 1))});
  }
  return out;
}

TEST(Formulae, AtomListsCrystalsAndMoleculesAgreeWithPeriodictable) {
  const auto cases = formula_cases();
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.formula);
    const auto symbols = symbols_of(c.formula);
    // The element table and periodictable follow different editions of the
    // standard atomic weights (carbon 12.012 against 12.0107, 1.1e-4 apart).
    const double tol = 1.5e-4 * c.weight;

    Atom_List_Type list;
    atoms::Allocate_Atom_List(static_cast<int>(symbols.size()), list);
    Molecule_Type mol;
    Reset_Molecule(mol, static_cast<int>(symbols.size()));
    for (std::size_t k = 0; k < symbols.size(); ++k) {
      list.Atom[k].Chem_Symb = symbols[k];
      // Molecule types carry charges and digits the symbol routine drops.
      mol.Atom_Symbol[k] = symbols[k] + (symbols[k].size() == 1 ? "1+" : "+");
    }
    std::string text;
    float w = -1.0f;
    Get_Formula_Atom_List(list, text, &w);
    EXPECT_EQ(text, c.formula);
    EXPECT_NEAR(w, c.weight, tol);
    EXPECT_TRUE(chemtables::Element_Table.empty());

    text.clear();
    Get_Formula_Molecule(mol, text, &w);
    EXPECT_EQ(text, c.formula);
    EXPECT_NEAR(w, c.weight, tol);

    // The crystal: half the atoms free, the rest in a molecule typed in upper case.
    Molecular_Crystal_Type mc;
    const std::size_t half = symbols.size() / 2;
    Reset_Molecular_Crystal(mc, static_cast<int>(half), 1);
    for (std::size_t k = 0; k < half; ++k) mc.Atm[k].Chem_Symb = symbols[k];
    Reset_Molecule(mc.Mol[0], static_cast<int>(symbols.size() - half));
    for (std::size_t k = half; k < symbols.size(); ++k) {
      std::string up = symbols[k];
      for (char& ch : up) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      mc.Mol[0].Atom_Symbol[k - half] = up;
    }
    text = std::string(40, '#');
    Get_Formula_MolCrystal(mc, text, &w);
    EXPECT_EQ(text, textio::padded(c.formula, 40));
    EXPECT_NEAR(w, c.weight, tol);
  }
}

TEST(Formulae, EmptyUnknownAndCutTexts) {
  chemtables::Fill_Element_Table();
  Atom_List_Type list;
  std::string text = "old";
  float w = 5.0f;
  Get_Formula_Atom_List(list, text, &w);
  EXPECT_EQ(text, "   ");
  EXPECT_EQ(w, 0.0f);
  atoms::Allocate_Atom_List(2, list);
  list.Atom[0].Chem_Symb = "Xx";
  list.Atom[1].Chem_Symb = "Q";
  text.clear();
  Get_Formula_Atom_List(list, text, &w);
  EXPECT_EQ(text, "");
  EXPECT_EQ(w, 0.0f);
  // Released on return, also when the caller had filled it.
  EXPECT_TRUE(chemtables::Element_Table.empty());
  list.Atom[0].Chem_Symb = "C";
  list.Atom[1].Chem_Symb = "Fe";
  text = "abc";
  Get_Formula_Atom_List(list, text);
  EXPECT_EQ(text, "C1F");
}

TEST(ZmatrixAtom, MeasureInvertsPlacement) {
  std::mt19937 gen(20260101);
  std::uniform_real_distribution<float> coord(-5.0f, 5.0f);
  std::uniform_real_distribution<float> dist(0.8f, 3.0f);
  std::uniform_real_distribution<float> angle(20.0f, 160.0f);
  std::uniform_real_distribution<float> torsion(-179.0f, 179.0f);
  for (int k = 0; k < 500; ++k) {
    SCOPED_TRACE(k);
    const Vec3<float> A{coord(gen), coord(gen), coord(gen)};
    const Vec3<float> B{A[0] + 1.5f, A[1] + coord(gen) * 0.1f, A[2] + 0.2f};
    const Vec3<float> C{B[0] + coord(gen) * 0.3f, B[1] + 1.4f, B[2] + coord(gen) * 0.3f};
    const float d = dist(gen), t = angle(gen), tau = torsion(gen);
    Vec3<float> P{};
    Zmatrix_Atom_To_Cartesian(d, t, tau, P, A, B, C);
    float d2 = 0, t2 = 0, tau2 = 0;
    Cartesian_Atom_To_Zmatrix(d2, t2, tau2, P, A, B, C);
    // Single precision: the arc-cosines near 0 and 180 lose the most (about
    // 1e-3 degrees in the torsion).
    EXPECT_NEAR(d2, d, 1e-5f);
    EXPECT_NEAR(t2, t, 1e-3f);
    EXPECT_NEAR(tau2, tau, 5e-3f);
  }
  // A torsion of -180 comes back as 180.
  const Vec3<float> A{0, 0, 0}, B{1, 0, 0}, C{1, 1, 0};
  Vec3<float> P{};
  Zmatrix_Atom_To_Cartesian(1.2f, 110.0f, -180.0f, P, A, B, C);
  float d = 0, t = 0, tau = 0;
  Cartesian_Atom_To_Zmatrix(d, t, tau, P, A, B, C);
  EXPECT_NEAR(std::abs(tau), 180.0f, 1e-2f);
  EXPECT_GT(tau, 0.0f);
}

}  // namespace
}  // namespace tavelox::structure_io
