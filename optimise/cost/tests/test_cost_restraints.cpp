// Restraint terms: distances, angles and torsions with symmetry codes against
// gemmi, the per-atom forms summed against the full ones, the wrapped angle
// difference and the refusal of a sigma of 0.
#include <cmath>
#include <string>
#include <vector>

#include "optimise/cost/tests/test_cost_support.h"

namespace tavelox::cost::test {
namespace {

// A dash in the reference table marks an atom taken without a symmetry code.
std::string code(const std::string& field) { return field == "-" ? std::string() : field; }

// Fills the restraint lists from the reference table and keeps the gemmi values in three vectors
// beside them. Entry k of a vector belongs to restraint k of its list, so both must be appended
// together.
struct CostRestraintsGemmi : ::testing::Test {
  Structure s;
  std::vector<double> distances, angles, torsions;

  void SetUp() override {
    s = read_structure("restraints.tvl");
    // The table refers to atoms by number, from 1 to 5.
    ASSERT_EQ(s.atoms.Num_Atoms, 5);
    // The symmetry codes of the fixture name the operators in this order.
    const char* ops[] = {"x,y,z", "-x,y+1/2,-z+1/2", "-x,-y,-z", "x,-y+1/2,z+1/2"};
    ASSERT_EQ(s.spg.Op_Symbols.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) ASSERT_EQ(s.spg.Op_Symbols[k].trimmed(), ops[k]);
    for (const auto& r : rows_of("restraints_reference.tsv")) {
      // A row holds its kind, the atom numbers, one symmetry code fewer than atoms, and the gemmi
      // value last. That puts the value in column 4 for a distance, 6 for an angle and 8 for a
      // torsion.
      if (r[0] == "D") {
        refcodes::Distance_Restraint_Type d;
        d.Atoms = {std::stoi(r[1]), std::stoi(r[2])};
        d.Sym_Code = code(r[3]);
        // The target is set off from the gemmi value by a known amount, so each distance should
        // cost (0.05 / 0.02)^2 = 6.25.
        d.Dobs = static_cast<float>(std::stod(r[4]) + 0.05);
        d.Sigma = 0.02f;
        refcodes::Distance_Restraints.push_back(d);
        distances.push_back(std::stod(r[4]));
      } else if (r[0] == "A") {
        refcodes::Angle_Restraint_Type a;
        a.Atoms = {std::stoi(r[1]), std::stoi(r[2]), std::stoi(r[3])};
        a.Sym_Codes[0] = code(r[4]);
        a.Sym_Codes[1] = code(r[5]);
        // An offset of -1.5 at a sigma of 0.5 makes 9 for each angle.
        a.Angobs = static_cast<float>(std::stod(r[6]) - 1.5);
        a.Sigma = 0.5f;
        refcodes::Angle_Restraints.push_back(a);
        angles.push_back(std::stod(r[6]));
      } else {
        refcodes::Torsion_Restraint_Type t;
        t.Atoms = {std::stoi(r[1]), std::stoi(r[2]), std::stoi(r[3]), std::stoi(r[4])};
        for (std::size_t k = 0; k < 3; ++k) t.Sym_Codes[k] = code(r[5 + k]);
        // An offset of 2 at a sigma of 1 makes 4 for each torsion.
        t.Angobs = static_cast<float>(std::stod(r[8]) + 2.0);
        t.Sigma = 1.0f;
        refcodes::Torsion_Restraints.push_back(t);
        torsions.push_back(std::stod(r[8]));
      }
    }
    // The terms are called directly, without Set_Cost_Structure, so the structure has to be put in
    // place here. It is held by address, and s must therefore outlive the calls. Restraints use no
    // reflections, hence the null pointer.
    Cost_Structure = {&s.cell, &s.spg, &s.atoms, nullptr};
  }
};

TEST_F(CostRestraintsGemmi, CalculatedValuesEqualGemmi) {
  float d = 0.0f, a = 0.0f, t = 0.0f;
  // The terms have to be evaluated first, since they write the calculated values that are compared
  // below.
  Distance_Restraints_Cost(d);
  Angle_Restraints_Cost(a);
  Torsion_Restraints_Cost(t);
  for (std::size_t k = 0; k < distances.size(); ++k) {
    EXPECT_NEAR(refcodes::Distance_Restraints[k].Dcalc, distances[k], 2e-4) << "distance " << k + 1;
  }
  for (std::size_t k = 0; k < angles.size(); ++k) {
    EXPECT_NEAR(refcodes::Angle_Restraints[k].Angcalc, angles[k], 2e-3) << "angle " << k + 1;
  }
  for (std::size_t k = 0; k < torsions.size(); ++k) {
    EXPECT_NEAR(refcodes::Torsion_Restraints[k].Angcalc, torsions[k], 2e-3) << "torsion " << k + 1;  // sign included
  }
  // Each term from the gemmi values: offsets 0.05/0.02, 1.5/0.5 and 2/1.
  EXPECT_NEAR(d, static_cast<double>(distances.size()) * 6.25, 2e-2 * static_cast<double>(distances.size()));
  // The tolerance grows with the number of restraints, as each one adds its own rounding error.
  EXPECT_NEAR(a, static_cast<double>(angles.size()) * 9.0, 2e-2 * static_cast<double>(angles.size()));
  EXPECT_NEAR(t, static_cast<double>(torsions.size()) * 4.0, 2e-2 * static_cast<double>(torsions.size()));
}

// Per atom: after a move of one atom the incremental form gives the full
// term; the atom's own restraints only are recomputed, the others keep their
// stored values; an atom in no restraint changes nothing.
TEST_F(CostRestraintsGemmi, PerAtomFormsAgreeWithFullForms) {
  using Term = void (*)(float&);
  using Atom_Term = void (*)(int, float&);
  // The two tables are in the same order, so one index picks the matching pair.
  const Term full[] = {Distance_Restraints_Cost, Angle_Restraints_Cost, Torsion_Restraints_Cost};
  const Atom_Term one[] = {Distance_Restraints_Cost_Atom, Angle_Restraints_Cost_Atom, Torsion_Restraints_Cost_Atom};
  for (int kind = 0; kind < 3; ++kind) {
    float before = 0.0f;
    // The full form runs first to store a calculated value for every restraint; the per-atom form
    // reuses those it does not recompute.
    full[kind](before);
    for (int atom = 1; atom <= 5; ++atom) {
      SCOPED_TRACE(testing::Message() << "kind " << kind << " atom " << atom);
      // Atom numbers start at 1 and the vector at 0. The moves add up from one atom to the next
      // and are not undone.
      s.atoms.Atom[static_cast<std::size_t>(atom - 1)].X[1] += 0.013f;
      float inc = 0.0f, ref = 0.0f;
      // The per-atom form must run before the full one, which recomputes everything and would hide
      // a restraint that was missed.
      one[kind](atom, inc);
      full[kind](ref);
      EXPECT_NEAR(inc, ref, 1e-5 * std::max(1.0f, ref));
    }
    float same = 0.0f, again = 0.0f;
    full[kind](same);
    one[kind](99, again);  // no restraint names atom 99
    // Nothing is recomputed, so the same stored values are summed and the results must be
    // identical.
    EXPECT_EQ(same, again);
  }
}

TEST(CostAngleDifference, WrapsIntoHalfOpenInterval) {
  struct Case {
    float obs, calc, expected;
  };
  // The interval is open at -180 and closed at 180: 0 - 180 gives -180, which is returned as 180.
  // In the other cases a full turn is added or taken off when needed, as in 179 + 179 = 358, which
  // becomes -2, and -90 - 170 = -260, which becomes 100.
  for (const Case& c : {Case{179.0f, -179.0f, -2.0f}, Case{-179.0f, 179.0f, 2.0f}, Case{10.0f, 5.0f, 5.0f},
                        Case{180.0f, 0.0f, 180.0f}, Case{0.0f, 180.0f, 180.0f}, Case{-90.0f, 170.0f, 100.0f},
                        Case{359.0f, 0.0f, -1.0f}}) {
    SCOPED_TRACE(testing::Message() << c.obs << " - " << c.calc);
    EXPECT_NEAR(Angle_Difference(c.obs, c.calc), c.expected, 1e-4);
  }
}

// 179 observed against a calculated -179: (2/sigma)^2, not (358/sigma)^2.
TEST(CostTorsionRestraint, AcrossTheBranchCutCountsTwoDegrees) {
  Structure s = read_structure("restraints.tvl");
  Cost_Structure = {&s.cell, &s.spg, &s.atoms, nullptr};
  refcodes::Torsion_Restraint_Type t;
  t.Atoms = {1, 2, 3, 4};
  t.Sigma = 2.0f;
  refcodes::Torsion_Restraints.push_back(t);
  float term = 0.0f;
  // This first evaluation only serves to obtain the calculated torsion, from which the observed
  // one is then built.
  Torsion_Restraints_Cost(term);
  const float calc = refcodes::Torsion_Restraints[0].Angcalc;
  refcodes::Torsion_Restraints[0].Angobs = calc + 358.0f;  // the same plane, one turn less two degrees
  Torsion_Restraints_Cost(term);
  // The difference of 358 wraps to -2, and (-2 / 2)^2 = 1. Without wrapping, the term would be
  // 179^2 = 32041.
  EXPECT_NEAR(term, 1.0f, 1e-3);
}

TEST(CostRestraintSetUp, SigmaOfZeroIsRefused) {
  Structure s = read_structure("restraints.tvl");
  Readn_Set_CostFunctPar(make_lines({"opti dis-restr 1 ang-restr 1"}), s.atoms, s.spg);
  ASSERT_FALSE(Cost_Settings.Cost_Error);
  refcodes::Distance_Restraint_Type d;
  d.Atoms = {1, 2};
  d.Sigma = 0.1f;
  // Two restraints are entered so that the message can be seen to number the faulty one, not just
  // the first.
  refcodes::Distance_Restraints = {d, d};
  refcodes::Angle_Restraint_Type a;
  a.Atoms = {1, 2, 3};
  a.Sigma = 0.0f;
  refcodes::Angle_Restraints = {a};
  reflections::Reflection_List_Type reflex;
  EXPECT_FALSE(Set_Cost_Structure(s.cell, s.spg, s.atoms, reflex));
  EXPECT_EQ(Cost_Settings.Cost_Error_Text, " => Angle restraint 1 has a sigma of 0: it cannot weight its term");
  // The angle is put right before a distance is spoiled, so each refusal has a single cause.
  refcodes::Angle_Restraints[0].Sigma = 1.0f;
  refcodes::Distance_Restraints[1].Sigma = 0.0f;
  EXPECT_FALSE(Set_Cost_Structure(s.cell, s.spg, s.atoms, reflex));
  EXPECT_EQ(Cost_Settings.Cost_Error_Text, " => Distance restraint 2 has a sigma of 0: it cannot weight its term");
  refcodes::Distance_Restraints[1].Sigma = 0.1f;
  // With every sigma above 0 the same set-up passes, even with an empty reflection list.
  EXPECT_TRUE(Set_Cost_Structure(s.cell, s.spg, s.atoms, reflex));
}

}  // namespace
}  // namespace tavelox::cost::test
