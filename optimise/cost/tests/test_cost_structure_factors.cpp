// The structure-factor slots of the combined cost against cctbx direct sums
// (|Fc|^2 of a neutron and an X-ray structure of 10 atoms in groups of 48
// operators) and numpy's costs from those |F|; the incremental way against the
// full one over random single moves and restores.
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "optimise/cost/tests/test_cost_support.h"
#include "testing/test_support_temp_folder.h"

namespace tavelox::cost::test {
namespace {

// Checks the costs that Combined_Cost builds from the global Cost_Settings, Observation_Data and
// refcodes state. The first suite reads a structure, the cost options and the observations, calls
// Set_Cost_Structure and compares Fc, multiplicity and cost with a reference table. The second
// drives F2_Cost and F_Cost directly and has the set-up refuse observations that sum to zero. The
// third changes one parameter at a time and evaluates twice, so the incremental result meets the
// full one. Settings must be read before the observations and the set-up, and the set-up must
// succeed before a cost is evaluated.
struct Sf_Case {
  const char* name;
  const char* kind;
  int slot;
  const char* obs_file;
  const char* opti;
};

// GoogleTest finds this overload through the namespace of the argument and prints the case name in
// failures; without it the parameter would be shown as raw bytes.
void PrintTo(const Sf_Case& c, std::ostream* os) { *os << c.name; }

// The slot must be the one that the opti keyword switches on, because the test reads Cost_Value at
// that index. Slot 7 also selects the reader of grouped observations. A new kind needs its
// structure file and its rows in the reference table.
const Sf_Case kSf_Cases[] = {
    {"neutron_F2", "neutron", 0, "sf_neutron_f2.hkl", "opti f2obs-f2cal 1.0"},
    {"neutron_F", "neutron", 1, "sf_neutron_f.hkl", "opti fobs-fcal 1.0"},
    {"neutron_groups", "neutron", 7, "sf_neutron_groups.hkl", "opti fofc-powder 1.0"},
    {"xray_F2", "xray", 0, "sf_xray_f2.hkl", "opti f2obs-f2cal 1.0"},
    {"xray_F", "xray", 1, "sf_xray_f.hkl", "opti fobs-fcal 1.0"},
    {"xray_groups", "xray", 7, "sf_xray_groups.hkl", "opti fofc-powder 1.0"},
};

struct Sf_Reference {
  std::map<std::array<int, 3>, std::pair<double, int>> f2;  // |F|^2 and multiplicity
  // Keyed by the slot number of the cost, the same number as Sf_Case::slot.
  std::map<int, double> cost;
};

// The table mixes two row forms. "F2 xray 1 1 1 v m" stores f2[{1,1,1}] = {v, m}, while any other
// first field is a cost row with the slot in column 2 and the cost in column 3. A field that is no
// number makes stoi or stod throw, which fails the test.
Sf_Reference reference(const std::string& kind) {
  Sf_Reference r;
  for (const auto& row : rows_of("sf_reference.tsv")) {
    if (row[1] != kind) continue;
    if (row[0] == "F2") {
      r.f2[{std::stoi(row[2]), std::stoi(row[3]), std::stoi(row[4])}] = {std::stod(row[5]), std::stoi(row[6])};
    } else {
      r.cost[std::stoi(row[2])] = std::stod(row[3]);
    }
  }
  return r;
}

class CostStructureFactors : public ::testing::TestWithParam<Sf_Case> {};

TEST_P(CostStructureFactors, MatchCctbxAndNumpy) {
  const Sf_Case& c = GetParam();
  Structure s = read_structure(std::string("sf_") + c.kind + ".tvl");
  // The reference values hold for 10 atoms and 48 operators, so another structure stops here
  // rather than as a long list of wrong intensities.
  ASSERT_EQ(s.atoms.Num_Atoms, 10);
  ASSERT_EQ(s.spg.Multiplicity, 48);
  const bool xray = std::string(c.kind) == "xray";
  const auto lines = make_lines({c.opti, xray ? "radi x-rays" : "radi neutrons", "wave 1.54059"});
  Readn_Set_CostFunctPar(lines, s.atoms, s.spg);
  ASSERT_FALSE(Cost_Settings.Cost_Error) << Cost_Settings.Cost_Error_Text;
  EXPECT_EQ(Cost_Settings.Radiation, xray ? "XRA" : "NUC");
  reflections::Reflection_List_Type reflex;
  // The grouped reader also fills the global Observed_Groups beside the reflection list; the other
  // slots need the list alone.
  if (c.slot == 7) {
    Read_Grouped_Observations(data_path(c.obs_file), s.cell, s.spg, true, Observed_Groups, reflex);
  } else {
    Read_Reflection_Observations(data_path(c.obs_file), s.cell, s.spg, true, reflex);
  }
  ASSERT_FALSE(Observation_Data.Obs_Error) << Observation_Data.Obs_Error_Text;
  const Sf_Reference ref = reference(c.kind);
  // Equal counts, together with the look-up of each reflection below, show a reflection that the
  // reader left out as well as one it added.
  ASSERT_EQ(reflex.NRef, static_cast<int>(ref.f2.size()));
  ASSERT_TRUE(Set_Cost_Structure(s.cell, s.spg, s.atoms, reflex)) << Cost_Settings.Cost_Error_Text;
  // No refinement codes are read in this test, so the parameter vector is empty. The start value
  // of -1 differs from a cost of zero, so a call that leaves it untouched cannot pass for one.
  float cost = -1.0f;
  Combined_Cost({}, cost);
  // Sums in single precision: 1e-4 relative, with a floor of 1e-3 of the mean
  // intensity for the reflections that nearly cancel.
  double mean = 0.0;
  for (const auto& [h, v] : ref.f2) mean += v.first / static_cast<double>(ref.f2.size());
  for (const auto& r : reflex.Ref) {
    const auto it = ref.f2.find({r.H[0], r.H[1], r.H[2]});
    ASSERT_NE(it, ref.f2.end()) << r.H[0] << " " << r.H[1] << " " << r.H[2];
    SCOPED_TRACE(testing::Message() << "hkl " << r.H[0] << " " << r.H[1] << " " << r.H[2]);
    // The product is taken in double, so the comparison adds no second single-precision rounding
    // to that of Fc.
    const double f2 = static_cast<double>(r.Fc) * r.Fc;
    // With a mean of 1000 the floor is 1: a reflection of 0.2 is allowed 1e-4 instead of 2e-5, and
    // one of 5000 is allowed 0.5.
    EXPECT_NEAR(f2, it->second.first, 1e-4 * std::max(it->second.first, 1e-3 * mean));
    EXPECT_EQ(r.Mult, it->second.second);
  }
  const double expected = ref.cost.at(c.slot);
  EXPECT_LT(relative_difference(Cost_Settings.Cost_Value[static_cast<std::size_t>(c.slot)], expected), 1e-4)
      << Cost_Settings.Cost_Value[static_cast<std::size_t>(c.slot)] << " vs " << expected;
  // One active slot of weight 1: the total is the term.
  EXPECT_FLOAT_EQ(cost, Cost_Settings.Cost_Value[static_cast<std::size_t>(c.slot)]);
}

INSTANTIATE_TEST_SUITE_P(Cctbx, CostStructureFactors, ::testing::ValuesIn(kSf_Cases),
                         [](const auto& p) { return std::string(p.param.name); });

// All calculated structure factors zero: the scale is 1 and C0 = 100 sum|Fo| / Sum_Observed.
TEST(CostStructureFactorScale, ZeroStructureFactorsGiveScaleOne) {
  reflections::Reflection_List_Type reflex;
  reflex.NRef = 3;
  reflex.Ref.resize(3);
  // The negative value tells a sum of |Fo| from a plain sum: 5 + 2 + 3 = 10 gives a term of 100,
  // whereas 5 - 2 + 3 = 6 would give 60.
  const float fo[] = {5.0f, -2.0f, 3.0f};
  for (int i = 0; i < 3; ++i) reflex.Ref[static_cast<std::size_t>(i)].Fo = fo[i];
  // No reader runs here, so the divisor of the cost is set by hand to the sum of the absolute
  // values.
  Observation_Data.Sum_Observed = 10.0f;
  float term = 0.0f;
  F2_Cost(reflex, term);
  EXPECT_FLOAT_EQ(Scale_Factor, 1.0f);
  EXPECT_FLOAT_EQ(term, 100.0f);
  // F2_Cost has just left the scale at 1. The 7 makes sure that the 1 checked next was set by
  // F_Cost.
  Scale_Factor = 7.0f;
  F_Cost(reflex, term);
  EXPECT_FLOAT_EQ(Scale_Factor, 1.0f);
  EXPECT_FLOAT_EQ(term, 100.0f);
}

// Observations that sum to zero are refused at set-up instead of divided by.
TEST(CostStructureFactorScale, ZeroObservedSumIsRefusedAtSetUp) {
  Structure s = read_structure("sf_neutron.tvl");
  Readn_Set_CostFunctPar(make_lines({"opti fobs-fcal"}), s.atoms, s.spg);
  ASSERT_FALSE(Cost_Settings.Cost_Error);
  const std::string file = "zero_obs.hkl";
  const test_support::Removed_File written{file};
  write_file(file, "   1   0   0   0.0  1.0\n   1   1   0   0.0  1.0\n");
  reflections::Reflection_List_Type reflex;
  Read_Reflection_Observations(file, s.cell, s.spg, true, reflex);
  // Both reflections are kept although their observations are 0, so the refusal below comes from
  // their sum and not from an empty list.
  ASSERT_EQ(reflex.NRef, 2);
  EXPECT_FALSE(Set_Cost_Structure(s.cell, s.spg, s.atoms, reflex));
  EXPECT_TRUE(Cost_Settings.Cost_Error);
  EXPECT_NE(Cost_Settings.Cost_Error_Text.find("sum of the observations is 0"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Incremental against full
// ---------------------------------------------------------------------------

struct Property_Case {
  const char* name;
  const char* structure;
  // An empty name means that no observations are read and the reflection list stays empty.
  const char* obs_file;
  std::vector<const char*> options;
  bool restraints;
  int aniso_atom = 0;  // 1-based; 0: every atom isotropic
};

void PrintTo(const Property_Case& c, std::ostream* os) { *os << c.name; }

// Writes the refinement codes as text and has them read as a job's would be. The three numbers
// after the label are lower bound, upper bound and step, which the test finds again in
// Param_Bounds. The function returns void because ASSERT_FALSE needs it, and a failure there
// leaves this helper but not the calling test.
void add_codes(Structure& s, bool thermal) {
  std::vector<std::string> text;
  for (int j = 0; j < s.atoms.Num_Atoms; ++j) {
    const std::string lab(s.atoms.Atom[static_cast<std::size_t>(j)].Lab.trimmed());
    text.push_back("VARY xyz " + lab + " -1.0 2.0 0.01");
    if (thermal) {
      text.push_back("VARY biso " + lab + " 0.05 5.0 0.1");
      text.push_back("VARY occ " + lab + " 0.05 2.0 0.02");
    }
  }
  structure_io::File_Lines_Type lines;
  for (const auto& t : text) lines.Line.push_back(textio::padded(t, structure_io::kFileLineLength));
  lines.Nlines = static_cast<int>(lines.Line.size());
  refcodes::Allocate_Refinable_Vectors(11 * s.atoms.Num_Atoms);
  refcodes::Init_Refinement_Codes(&s.atoms);
  refcodes::Read_RefCodes_Atoms(lines, 1, lines.Nlines, s.atoms, s.spg);
  ASSERT_FALSE(refcodes::RefCodes_Error) << refcodes::RefCodes_Error_Text.trimmed();
}

// Puts restraints straight into the global lists. For 10 atoms the loops give 9 distances, 4
// angles (from atoms 1, 3, 5 and 7) and 3 torsions (from 1, 4 and 7). Even k and the angles carry
// symmetry codes, so contacts to symmetry images are covered too.
void add_restraints(int n_atoms) {
  for (int k = 1; k < n_atoms; ++k) {
    refcodes::Distance_Restraint_Type d;
    d.Dobs = 2.0f;
    d.Sigma = 0.1f;
    d.Atoms = {k, k + 1};
    d.Sym_Code = k % 2 == 0 ? "_2.555" : "";
    refcodes::Distance_Restraints.push_back(d);
  }
  for (int k = 1; k + 2 <= n_atoms; k += 2) {
    refcodes::Angle_Restraint_Type a;
    a.Angobs = 109.5f;
    a.Sigma = 2.0f;
    a.Atoms = {k, k + 1, k + 2};
    a.Sym_Codes[1] = "_3.655";
    refcodes::Angle_Restraints.push_back(a);
  }
  for (int k = 1; k + 3 <= n_atoms; k += 3) {
    refcodes::Torsion_Restraint_Type t;
    t.Angobs = 60.0f;
    t.Sigma = 5.0f;
    t.Atoms = {k, k + 1, k + 2, k + 3};
    refcodes::Torsion_Restraints.push_back(t);
  }
  // The counts are stored apart from the vectors, and push_back does not change them; they are set
  // after the last push.
  refcodes::Distance_Restraint_Count = static_cast<int>(refcodes::Distance_Restraints.size());
  refcodes::Angle_Restraint_Count = static_cast<int>(refcodes::Angle_Restraints.size());
  refcodes::Torsion_Restraint_Count = static_cast<int>(refcodes::Torsion_Restraints.size());
}

class CostIncremental : public ::testing::TestWithParam<Property_Case> {};

// 10^4 random moves of one parameter (x, y, z, Biso or occupancy); half of
// them first restore the previous move, as a rejected annealing step does.
// After each incremental evaluation the same configuration evaluated again
// (no change: the full way) gives the same cost.
TEST_P(CostIncremental, EqualsFullCostOverRandomMoves) {
  const Property_Case& c = GetParam();
  Structure s = read_structure(c.structure);
  if (c.aniso_atom > 0) {
    // Its phase terms go through the module's own update (Modify_SF_Tables).
    auto& a = s.atoms.Atom[static_cast<std::size_t>(c.aniso_atom - 1)];
    a.ThType = "aniso";
    a.Utype = "beta";
    a.U = {0.004f, 0.003f, 0.005f, 0.0008f, -0.0005f, 0.0003f};
  }
  structure_io::File_Lines_Type lines;
  for (const char* o : c.options) lines.Line.push_back(textio::padded(o, structure_io::kFileLineLength));
  lines.Nlines = static_cast<int>(lines.Line.size());
  Readn_Set_CostFunctPar(lines, s.atoms, s.spg);
  ASSERT_FALSE(Cost_Settings.Cost_Error) << Cost_Settings.Cost_Error_Text;
  add_codes(s, true);
  if (c.restraints) add_restraints(s.atoms.Num_Atoms);
  reflections::Reflection_List_Type reflex;
  if (c.obs_file[0] != '\0') {
    Read_Reflection_Observations(data_path(c.obs_file), s.cell, s.spg, true, reflex);
    ASSERT_GT(reflex.NRef, 0);
  }
  ASSERT_TRUE(Set_Cost_Structure(s.cell, s.spg, s.atoms, reflex)) << Cost_Settings.Cost_Error_Text;
  const int n = refcodes::Refinable_Count;
  // Five parameters per atom were asked for and up to 20 may be missing: 10 atoms must leave at
  // least 30.
  ASSERT_GE(n, 5 * s.atoms.Num_Atoms - 20);
  // The stored vectors may be longer than the number of parameters in use, so the first n values
  // are copied.
  std::vector<float> v(refcodes::Param_Value.begin(), refcodes::Param_Value.begin() + n);
  float cost = 0.0f;
  Combined_Cost(v, cost);
  // The fixed seed repeats the same moves in each run, so the move number in a failure message can
  // be found again.
  std::mt19937 rng(131);
  std::uniform_int_distribution<int> pick(0, n - 1);
  std::uniform_real_distribution<float> step(-1.0f, 1.0f);
  std::bernoulli_distribution restore(0.5);
  int last = -1;
  float last_value = 0.0f;
  // Read after the first evaluation, so the difference at the end counts the calls of the loop
  // alone.
  long long incremental_before = Cost_Counters.Incremental;
  int worst = -1;
  double worst_diff = 0.0;
  for (int move = 0; move < 10000; ++move) {
    // After a restore the next evaluation can see two changed parameters, the one put back and the
    // one moved now.
    if (last >= 0 && restore(rng)) v[static_cast<std::size_t>(last)] = last_value;
    const int i = pick(rng);
    const auto u = static_cast<std::size_t>(i);
    last = i;
    // Saved after a possible restore, so undoing the move brings back the exact float instead of a
    // value recomputed by subtraction.
    last_value = v[u];
    const float span = refcodes::Param_Bounds[u][2];
    // Moves of every size, down to below the 1e-5 of a "change".
    const float size = move % 7 == 0 ? 1.0e-6f : span;
    // The clamp keeps the value inside its bounds. With a coordinate step of 0.01, 0.500 moves to
    // between 0.490 and 0.510.
    v[u] = std::clamp(v[u] + size * step(rng), refcodes::Param_Bounds[u][0], refcodes::Param_Bounds[u][1]);
    float inc = 0.0f, full = 0.0f;
    Combined_Cost(v, inc);
    Combined_Cost(v, full);
    const double d = relative_difference(inc, full);
    if (d > worst_diff) {
      worst_diff = d;
      worst = move;
    }
  }
  EXPECT_LT(worst_diff, 1e-6) << "worst at move " << worst;
  // Every move went the incremental way (the second call of each pair is full).
  EXPECT_GE(Cost_Counters.Incremental - incremental_before, 9000);
}

const Property_Case kProperty_Cases[] = {
    {"neutron_structure_factors_and_restraints", "sf_neutron.tvl", "sf_neutron_f2.hkl",
     {"opti f2obs-f2cal 1.0 fobs-fcal 1.0 dis-restr 0.5 ang-restr 0.5 tor-restr 0.5"}, true},
    {"xray_structure_factors", "sf_xray.tvl", "sf_xray_f.hkl",
     {"radi xray", "wave 1.54059", "opti fobs-fcal 1.0 f2obs-f2cal 0.3"}, false},
    {"bond_valence_coordination_anti_bump", "forsterite.tvl", "",
     {"coordination 6 6 4 4 4 4", "damin Si O 1.8 6", "damin O O 2.6 8",
      "opti bond-valence 1.0 bvs_coulomb 0.5 0.5 coordination 1.0 anti_bump 1.0"},
     false},
    {"coordination_alone", "forsterite.tvl", "", {"coordination 6 6 4 4 4 4", "opti coordination 1.0"}, false},
    {"xray_with_an_anisotropic_atom", "sf_xray.tvl", "sf_xray_f2.hkl",
     {"radi xray", "wave 1.54059", "opti f2obs-f2cal 1.0"}, false, 4},
};

INSTANTIATE_TEST_SUITE_P(Moves, CostIncremental, ::testing::ValuesIn(kProperty_Cases),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace tavelox::cost::test
