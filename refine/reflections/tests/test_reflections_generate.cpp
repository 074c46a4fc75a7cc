// Generation of a phase's powder reflections: the lists of six groups
// against cctbx (same classes, multiplicities, 2theta within 1e-4 degrees),
// doublet rows, satellites against a numpy enumeration, phase blocks, the
// DLIM and LAYER_A examples, the report lines of Q patterns, the stops of a
// symbol that builds no group and of a full table.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "crystal/cell.h"
#include "crystal/reflections.h"
#include "foundations/maths_state.h"
#include "foundations/textio_units.h"
#include "refine/reflections/reflections.h"
#include "refine/scattering/scattering.h"
#include "refine/reflections/tests/test_reflections_support.h"
#include "spacegroups/symmetry_build.h"
#include "testing/test_support_fixture_table.h"

namespace refine::reflections {
namespace {

using tavelox::test_support::Fixture_Table;
using test::kData;
using Hkl = std::array<int, 3>;

// What a test has to choose about a phase; the rest of the job comes from set_job. The phase
// number counts from 1.
struct Phase_Spec {
  std::string symbol;
  std::array<float, 6> cell{};
  int phase = 1;
};

// A 2theta pattern 1 at 1.5406 A and the phase's cell and group.
void set_job(const Phase_Spec& ph, float thmax, int rows = 3000) {
  // The table is allocated only when there is none, so a second call for another phase keeps it,
  // and its rows argument then has no effect. A test that wants a small table must ask for it in
  // its first call.
  if (!job::Job().Arrays.IREFS.allocated()) test::allocate_table(rows, 1, 50);
  // The phase count only grows, so phases may be set up in either order.
  job::Job().Control.Nph = std::max(job::Job().Control.Nph, ph.phase);
  job::Pattern_Control& pc = job::Pattern(1);
  pc.Uni = 0;
  pc.Job = 1;
  pc.Lambda1 = 1.5406f;
  // A zero second wavelength means a single line; the doublet test sets its own value after this
  // call.
  pc.Lambda2 = 0.0f;
  pc.Thmin = 1.0f;
  pc.Thmax = thmax;
  pc.Step = 0.05f;
  pc.Wdt = 4.0f;
  pc.Npr = 5;
  job::Phase_Pattern(ph.phase, 1).Npr = 5;
  job::Phase_Pattern(ph.phase, 1).Contribution = 1;
  job::Microstructure(ph.phase).Phase_Cell_Table[0] = ph.cell;
  auto& pa = codes::Phase_Areas(ph.phase);
  tavelox::cell::Set_Unit_Cell({ph.cell[0], ph.cell[1], ph.cell[2]}, {ph.cell[3], ph.cell[4], ph.cell[5]}, pa.Cell);
  tavelox::symmetry::Set_SpaceGroup(ph.symbol, pa.Space_Group);
  // A failed assertion here leaves only this helper. The symbol is printed to show which phase
  // could not be built.
  ASSERT_NE(pa.Space_Group.Group_Number, 0) << ph.symbol;
  job::Job().Phase_Parameters.slot(ph.phase, 1, 1).Value = 1.0f;
}

// One table row in readable form. kv is the number of the propagation vector, counted from 1, and
// 0 marks a fundamental reflection; x is the position.
struct Row {
  Decoded_Reflection code;
  int mult = 0, kv = 0;
  float x = 0.0f;
};
// Reads the block of phase p in pattern n. The offset counts the rows before the block, so its
// first row is offset + 1, and a phase without reflections gives an empty list.
std::vector<Row> rows_of(int p, int n = 1) {
  std::vector<Row> out;
  const int o = Phase_Block_Offset(p, n);
  auto& a = job::Job().Arrays;
  for (int r = o + 1; r <= o + Nrefl(p, n); ++r) {
    const std::size_t i = Row_Index(r, n);
    out.push_back({Decode_Reflection_Code(a.IREFS(i)), a.MLT(i), a.IHKL(i), REFS(r, 2, n)});
  }
  return out;
}

// The largest member of h's class under the group's rotations and -1.
Hkl class_key(const Hkl& h, const tavelox::symmetry::SpaceGroup_Type& g) {
  Hkl best{-1000, -1000, -1000};
  for (const auto& op : g.Ops) {
    Hkl k{};
    // The indices are multiplied as a row vector from the left, h' = h R, which is how reflections
    // transform under a rotation that acts on coordinates as a column.
    for (std::size_t c = 0; c < 3; ++c) k[c] = h[0] * op.Rot[0][c] + h[1] * op.Rot[1][c] + h[2] * op.Rot[2][c];
    const Hkl m{-k[0], -k[1], -k[2]};
    best = std::max({best, k, m});
  }
  return best;
}

// The fixture holds one line per class, and its lines are first sorted into cases. Each case is
// then generated from a fresh state and compared class by class.
TEST(GeneratePhaseReflections, ListsEqualCctbxForSixGroups) {
  const Fixture_Table t(kData + "/generated_lists.tsv");
  std::map<std::string, std::map<Hkl, std::pair<int, double>>> expected;
  std::map<std::string, Phase_Spec> specs;
  std::map<std::string, double> dmin;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const std::string c = t.at(i, "case");
    auto f = [&](const char* col) { return static_cast<float>(t.number(i, col)); };
    specs[c] = {t.at(i, "symbol"), {f("a"), f("b"), f("c"), f("alpha"), f("beta"), f("gamma")}};
    dmin[c] = t.number(i, "d_min");
    // The key columns must follow the same rule as class_key, the largest member under the group
    // and -1, or no class would be found.
    const Hkl key{static_cast<int>(t.number(i, "key_h")), static_cast<int>(t.number(i, "key_k")),
                  static_cast<int>(t.number(i, "key_l"))};
    expected[c][key] = {static_cast<int>(t.number(i, "mult")), t.number(i, "two_theta")};
  }
  // Guards against a truncated fixture, with which the loop below would check fewer groups and
  // still pass.
  ASSERT_EQ(expected.size(), 6u);
  for (const auto& [name, want] : expected) {
    SCOPED_TRACE(name);
    // The cases share global job and reflection state, so it is cleared each time; otherwise rows
    // of the last group would stay in the table.
    test::Reset_Reflection_State();
    job::test::Reset_Job_State();
    // Bragg's law turns the smallest spacing of the fixture into the upper 2theta limit. For d =
    // 1.5406 the sine is 0.5 and the limit 60 degrees.
    const float thmax = static_cast<float>(2.0 * std::asin(1.5406 / (2.0 * dmin[name])) * 180.0 / 3.141592653589793);
    set_job(specs[name], thmax);
    Generate_Phase_Reflections(1, 3000, 1);
    const auto rows = rows_of(1);
    std::map<Hkl, std::pair<int, double>> got;
    for (const Row& r : rows) {
      EXPECT_EQ(r.code.Phase, 1);
      EXPECT_EQ(r.code.Wave, 1);
      // Emplace refuses a key that is already there, so a class listed by two of its members fails
      // here instead of hiding behind the map.
      EXPECT_TRUE(got.emplace(class_key(r.code.H, codes::Phase_Areas(1).Space_Group), std::pair{r.mult, r.x}).second)
          << "a class twice";
    }
    // Equal sizes together with every wanted key being found make the two sets equal; without this
    // check extra reflections would go unnoticed.
    ASSERT_EQ(got.size(), want.size());
    for (const auto& [key, v] : want) {
      SCOPED_TRACE(testing::Message() << key[0] << " " << key[1] << " " << key[2]);
      auto it = got.find(key);
      ASSERT_NE(it, got.end());
      EXPECT_EQ(it->second.first, v.first);
      EXPECT_NEAR(it->second.second, v.second, 1e-4);
    }
    // The block is in ascending order of position.
    for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_LE(rows[i - 1].x, rows[i].x);
  }
}

const Phase_Spec kSilicon{"F d -3 m :1", {5.431f, 5.431f, 5.431f, 90.0f, 90.0f, 90.0f}};

// Runs the same phase twice, with one wavelength and with two, and expects exactly twice the rows.
TEST(GeneratePhaseReflections, DoubletGivesTwoRowsPerReflection) {
  set_job(kSilicon, 120.0f);
  Generate_Phase_Reflections(1, 3000, 1);
  const std::size_t single = rows_of(1).size();
  // The first run is wiped before the second, so the count of the second run does not include it.
  job::test::Reset_Job_State();
  test::Reset_Reflection_State();
  set_job(kSilicon, 120.0f);
  // A quarter of a percent longer than the first line, enough to move each second row to a visibly
  // higher angle.
  job::Pattern(1).Lambda2 = 1.5406f * 1.0025f;
  Generate_Phase_Reflections(1, 3000, 1);
  const auto rows = rows_of(1);
  ASSERT_EQ(rows.size(), 2 * single);
  std::map<Hkl, std::vector<Row>> by_h;
  for (const Row& r : rows) by_h[r.code.H].push_back(r);
  for (const auto& [h, two] : by_h) {
    ASSERT_EQ(two.size(), 2u);
    EXPECT_NE(two[0].code.Wave, two[1].code.Wave);
    // The block is sorted by position over both wavelengths, so the partners need not be
    // neighbours; they are told apart by the wavelength number in their code.
    const Row& r1 = two[0].code.Wave == 1 ? two[0] : two[1];
    const Row& r2 = two[0].code.Wave == 1 ? two[1] : two[0];
    EXPECT_GT(r2.x, r1.x);
  }
}

TEST(GeneratePhaseReflections, SecondPhaseFollowsTheFirst) {
  set_job(kSilicon, 100.0f);
  // The second call changes the pattern limits to the same values and leaves the first phase's
  // cell and group alone, since these are kept per phase.
  set_job({"P 1 21/c 1", {5.5f, 7.2f, 9.1f, 90.0f, 104.5f, 90.0f}, 2}, 100.0f);
  Generate_Phase_Reflections(1, 3000, 1);
  const int n1 = Nrefl(1, 1);
  // Phase 2 is generated after phase 1 because its block begins where the rows of phase 1 end.
  Generate_Phase_Reflections(1, 3000, 2);
  EXPECT_GT(Nrefl(2, 1), 0);
  EXPECT_EQ(Phase_Block_Offset(2, 1), n1);
  for (const Row& r : rows_of(2)) EXPECT_EQ(r.code.Phase, 2);
  for (const Row& r : rows_of(1)) EXPECT_EQ(r.code.Phase, 1);
}

// In P 1 each vector is equivalent only to its inverse, so the list can be compared with a plain
// enumeration of vectors, without any class reduction.
TEST(GeneratePhaseReflections, SatellitesEqualANumpyEnumeration) {
  const Phase_Spec tri{"P 1", {4.1f, 5.3f, 6.2f, 88.0f, 95.0f, 101.0f}};
  set_job(tri, 60.0f, 6000);
  job::Pattern(1).Thmin = 8.0f;
  job::Phase(1).Nvk = 2;
  const std::array<std::array<float, 3>, 2> kv{{{0.5f, 0.0f, 0.0f}, {0.0f, 0.31f, 0.12f}}};
  for (int m = 1; m <= 2; ++m)
    for (int c = 0; c < 3; ++c) codes::Vector(1, m).K[static_cast<std::size_t>(c)].Value = kv[static_cast<std::size_t>(m - 1)][static_cast<std::size_t>(c)];
  Generate_Phase_Reflections(1, 6000, 1);
  const Fixture_Table t(kData + "/satellites.tsv");
  std::set<std::array<long, 3>> want, got;
  // Makes a vector and its inverse equal and replaces floats by integers in units of 1e-4, so that
  // set comparison is exact: (-0.5, 0, 0) and (0.5, 0, 0) both give (5000, 0, 0).
  auto key = [](std::array<double, 3> v) {
    std::array<double, 3> w{-v[0], -v[1], -v[2]};
    const auto m = std::max(v, w);
    return std::array<long, 3>{std::lround(m[0] * 1e4), std::lround(m[1] * 1e4), std::lround(m[2] * 1e4)};
  };
  for (std::size_t i = 0; i < t.size(); ++i) want.insert(key({t.number(i, "x"), t.number(i, "y"), t.number(i, "z")}));
  int origin = 0;
  for (const Row& r : rows_of(1)) {
    std::array<double, 3> S{static_cast<double>(r.code.H[0]), static_cast<double>(r.code.H[1]),
                            static_cast<double>(r.code.H[2])};
    // The row stores integer indices and a vector number; the real scattering vector is their sum.
    // Number 2 takes the second element of kv, hence the -1.
    if (r.kv > 0)
      for (std::size_t c = 0; c < 3; ++c) S[c] += kv[static_cast<std::size_t>(r.kv - 1)][c];
    // A row with indices 000 is a satellite of the origin, not a reflection to drop. Its
    // multiplicity of 2 counts the vector and its inverse, and there must be one such row for each
    // of the two vectors.
    if (r.code.H == Hkl{0, 0, 0}) {
      ++origin;
      EXPECT_EQ(r.mult, 2);
    }
    EXPECT_TRUE(got.insert(key(S)).second) << "a vector twice";
  }
  EXPECT_EQ(origin, 2);
  EXPECT_EQ(got, want);
}

TEST(GeneratePhaseReflections, EffectiveMomentMultipliesByTheVectorCount) {
  const Phase_Spec tri{"P 1", {4.1f, 5.3f, 6.2f, 88.0f, 95.0f, 101.0f}};
  set_job(tri, 40.0f, 6000);
  job::Phase(1).Nvk = 2;
  // With this flag the satellite of the origin counts once: its multiplicity is 1 here, against 2
  // in the enumeration test.
  job::Phase(1).Nvk_Negative = 'Y';
  // Item 3 of a row is then the Lorentz and absorption factor times the number of vectors, here 2.
  job::Phase(1).Eff_Moment = true;
  codes::Vector(1, 1).K[0].Value = 0.5f;
  codes::Vector(1, 2).K[1].Value = 0.31f;
  Generate_Phase_Reflections(1, 6000, 1);
  ASSERT_GT(Nrefl(1, 1), 0);
  int origin = 0;
  for (int r = 1; r <= Nrefl(1, 1); ++r) {
    const std::size_t i = Row_Index(r, 1);
    const auto d = Decode_Reflection_Code(job::Job().Arrays.IREFS(i));
    if (d.H == Hkl{0, 0, 0}) {
      ++origin;
      EXPECT_EQ(job::Job().Arrays.MLT(i), 1);
    }
    // Item 2 is 2theta, while the factor needs the sine and cosine of theta.
    const float th = 0.5f * REFS(r, 2, 1);
    float f = 0.0f;
    Lorentz_Absorption_Factor(1, 1, 0.0f, tavelox::maths::Sin_Deg_sp(th), tavelox::maths::Cos_Deg_sp(th),
                              REFS(r, 2, 1), f, 1);
    // The plain factor is computed again with the generator's own function, so the check isolates
    // the multiplier. The tolerance scales with f, which varies strongly with angle.
    EXPECT_NEAR(REFS(r, 3, 1), 2.0f * f, 1e-5f * f);
  }
  EXPECT_EQ(origin, 2);
}

TEST(GeneratePhaseReflections, DlimNarrowsTheWindowTo61_80) {
  // The listing unit must be captured before the generation, or its report lines would not be in
  // the text read afterwards.
  ASSERT_EQ(tavelox::textio::open_unit_capture(kListingUnit), 0);
  set_job(kSilicon, 120.0f);
  // From d = 1.5 follows sin(theta) = 1.5406/3 = 0.5135, so the limit drops from 120 to 61.80
  // degrees.
  job::Phase_Pattern(1, 1).DLIM = 1.5f;
  Generate_Phase_Reflections(1, 3000, 1);
  const std::string text = tavelox::textio::captured_text(kListingUnit);
  EXPECT_NE(text.find(" => Generation of reflections limited by user to d > dmin:       1.500000 Angstroms\n"
                      "                                         2Theta(max) =      61.7989"),
            std::string::npos)
      << text;
  for (const Row& r : rows_of(1)) EXPECT_LE(r.x, 61.8f);
  // The count is printed right-justified in eight columns, so the expected text is padded with 8
  // minus the number of its digits.
  EXPECT_NE(text.find(" => The effective number of generated reflections is: " +
                      std::string(8 - std::to_string(Nrefl(1, 1)).size(), ' ') + std::to_string(Nrefl(1, 1))),
            std::string::npos);
}

// Along the layer axis only indices that are multiples of the order remain, so (1 0 0), (2 0 0)
// and (4 0 0) vanish. Reflections off the axis, such as (1 1 0), are not touched.
TEST(GeneratePhaseReflections, LayerAKeepsMultiplesOfTheOrderOnTheAxis) {
  set_job({"P 1", {9.0f, 4.0f, 4.5f, 90.0f, 90.0f, 90.0f}}, 70.0f);
  job::Phase(1).Layer_Axis = 1;
  job::Phase(1).Layer_Order = 3;
  Generate_Phase_Reflections(1, 3000, 1);
  std::map<Hkl, int> seen;
  for (const Row& r : rows_of(1)) {
    Hkl h = r.code.H;
    // In P 1 the generator may keep either member of a Friedel pair. Turning the lexicographically
    // negative one round makes (-3 0 0) count as (3 0 0).
    if (h < Hkl{0, 0, 0}) h = {-h[0], -h[1], -h[2]};
    seen[h] = 1;
  }
  EXPECT_TRUE(seen.count({3, 0, 0}));
  EXPECT_TRUE(seen.count({6, 0, 0}));
  EXPECT_FALSE(seen.count({1, 0, 0}));
  EXPECT_FALSE(seen.count({2, 0, 0}));
  EXPECT_FALSE(seen.count({4, 0, 0}));
  EXPECT_TRUE(seen.count({1, 1, 0}));
  // The row of (3 0 0) carries the factor 3 beside its Lorentz factor.
  for (int r = 1; r <= Nrefl(1, 1); ++r) {
    const Decoded_Reflection d = Decode_Reflection_Code(job::Job().Arrays.IREFS(Row_Index(r, 1)));
    // The absolute value is taken because the stored row may be either (3 0 0) or (-3 0 0).
    if (std::abs(d.H[0]) == 3 && d.H[1] == 0 && d.H[2] == 0) {
      const float th = 0.5f * REFS(r, 2, 1);
      float f = 0.0f;
      Lorentz_Absorption_Factor(1, 1, 0.0f, tavelox::maths::Sin_Deg_sp(th), tavelox::maths::Cos_Deg_sp(th),
                                REFS(r, 2, 1), f, 1);
      EXPECT_NEAR(REFS(r, 3, 1), 3.0f * f, 1e-4f * f);
    }
  }
}

TEST(GeneratePhaseReflections, QPatternReportsDLimitsFromTheSLimits) {
  ASSERT_EQ(tavelox::textio::open_unit_capture(kListingUnit), 0);
  set_job(kSilicon, 8.0f);
  // Switches the pattern to Q, so the limits 1 and 8 are no longer angles. They become s = Q/(4
  // pi) and then d = 0.5/s, which gives 6.2832 and 0.7854 Angstroms in the listing.
  job::Pattern(1).Uni = 3;
  job::Pattern(1).Ilo = -1;
  job::Pattern(1).Thmin = 1.0f;
  Generate_Phase_Reflections(1, 3000, 1);
  const std::string text = tavelox::textio::captured_text(kListingUnit);
  const double smin = 1.0 / (4 * 3.141592653589793), smax = 8.0 / (4 * 3.141592653589793);
  char want[200];
  std::snprintf(want, sizeof want, " =>                                    dmax:%8.4f A   and      dmin:%8.4f A",
                0.5 / smin, 0.5 / smax);
  EXPECT_NE(text.find(want), std::string::npos) << text;
  EXPECT_GT(Nrefl(1, 1), 0);
  // The small allowance covers single-precision rounding of a reflection that lies right at the
  // limit.
  for (const Row& r : rows_of(1)) EXPECT_LE(r.x, 8.0f + 1e-4f);
}

TEST(GeneratePhaseReflections, ProfileMatchingWithAtomsStartsFromTheStructureFactor) {
  // Phase 1 holds atom 1 (f = 1), phase 2 atom 2 (f = 7): the start FF of
  // phase 2 is the structure factor of its own atom.
  set_job(kSilicon, 90.0f);
  const Phase_Spec nacl{"F m -3 m", {5.64f, 5.64f, 5.64f, 90.0f, 90.0f, 90.0f}, 2};
  set_job(nacl, 90.0f);
  auto& t = job::Species_Table(1);
  for (int a = 1; a <= 2; ++a) {
    // The two scattering lengths differ by a factor of seven, so using the wrong phase's atom
    // cannot give a result that looks right.
    t.Species_Record[static_cast<std::size_t>(a - 1)][8] = a == 1 ? 1.0f : 7.0f;
    t.Atom_Species[static_cast<std::size_t>(a - 1)] = a;
    job::Atom(a).P[4] = 1.0f;  // occupancy
  }
  for (int p = 1; p <= 2; ++p) {
    const auto& g = codes::Phase_Areas(p).Space_Group;
    // One atom per phase makes the atom of phase 2 the second in the job's list, which the
    // generator must reach by passing over the atoms of phase 1.
    job::Phase(p).Nat = 1;
    job::Phase(p).Nsym = g.Num_Reduced_Ops;
    job::Phase(p).Cen = g.Centric_Code == 2 ? 2 : 1;
  }
  job::Phase(2).Jbt = 2;
  ++job::Job().Cycle.Cycle_Number;
  Generate_Phase_Reflections(1, 3000, 2);
  ASSERT_GT(Nrefl(2, 1), 0);
  const auto& cell = codes::Phase_Areas(2).Cell;
  // The rows count from 1 without an offset, because phase 1 was never generated and holds no rows
  // before this block.
  for (int r = 1; r <= Nrefl(2, 1); ++r) {
    SCOPED_TRACE(r);
    const auto d = Decode_Reflection_Code(job::Job().Arrays.IREFS(Row_Index(r, 1)));
    const std::array<float, 3> h{static_cast<float>(d.H[0]), static_cast<float>(d.H[1]), static_cast<float>(d.H[2])};
    const float s = tavelox::reflections::SinTheta_Over_Lambda_R(h, cell);
    float own = 0.0f, other = 0.0f;
    // The two calls differ in one argument, the number of atoms passed over: 1 reaches the atom of
    // phase 2, 0 the atom of phase 1.
    scattering::Nuclear_SF_Crystal(1, r, 2, job::Phase(2).Nsym, 1, 1, job::Phase(2).Cen, h, s * s, own);
    scattering::Nuclear_SF_Crystal(1, r, 2, job::Phase(2).Nsym, 1, 0, job::Phase(2).Cen, h, s * s, other);
    EXPECT_FLOAT_EQ(job::Job().Arrays.FF(Row_Index(r, 1)), own);
    EXPECT_GT(own, 0.0f);
    // Intensity goes with the square of the scattering length, so the ratio is (7/1)^2 = 49. It
    // shows that the comparison with own really tells the two atoms apart.
    EXPECT_NEAR(own / other, 49.0f, 1e-3f);
  }
}

// Position is 10000 times d, so the window 5000 to 20000 covers spacings of 0.5 to 2 Angstroms. In
// a 4 Angstrom cell (1 0 0) would lie at 40000, beyond the end. It is dropped for a plain phase,
// but rows beyond the end remain once the phase has a propagation vector.
TEST(GeneratePhaseReflections, TimeOfFlightWindowDropsLongDSpacingsUnlessSatellites) {
  for (bool with_k : {false, true}) {
    SCOPED_TRACE(with_k);
    test::Reset_Reflection_State();
    job::test::Reset_Job_State();
    set_job({"P m -3 m", {4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f}}, 20000.0f);
    job::Pattern_Control& pc = job::Pattern(1);
    pc.Uni = 1;
    pc.Thmin = 5000.0f;
    pc.Dtt1_Eff = 10000.0f;
    if (with_k) {
      job::Phase(1).Nvk = 1;
      codes::Vector(1, 1).K[2].Value = 0.5f;
    }
    Generate_Phase_Reflections(1, 3000, 1);
    ASSERT_GT(Nrefl(1, 1), 0);
    bool beyond = false;
    for (int r = 1; r <= Nrefl(1, 1); ++r) {
      beyond |= REFS(r, 2, 1) > 20000.0f;
      if (!with_k) {
        EXPECT_LE(REFS(r, 2, 1), 20000.0f);
      }
      // On a time-of-flight pattern item 4 holds the spacing d itself, so multiplying by the
      // conversion constant must give back the position.
      EXPECT_NEAR(REFS(r, 4, 1) * 10000.0f, REFS(r, 2, 1), 1e-2f);
    }
    // Demands both outcomes: nothing beyond the end without a vector, and at least one row beyond
    // it with one.
    EXPECT_EQ(beyond, with_k);
  }
}

// A phase with one reflection that only a glide plane or screw axis forbids, and one that the
// lattice centring forbids.
struct Lattice_Case {
  Phase_Spec phase;
  Hkl absent_by_glide_or_screw;  // allowed by the lattice alone
  Hkl absent_by_lattice;
};

TEST(GeneratePhaseReflections, MagneticPhaseKeepsOnlyLatticeConditions) {
  const Lattice_Case cases[] = {
      {kSilicon, {2, 0, 0}, {1, 0, 0}},
      {{"I 41/a m d :2", {3.785f, 3.785f, 9.514f, 90.0f, 90.0f, 90.0f}}, {0, 0, 2}, {0, 0, 1}},
      {{"P 1 21/c 1", {5.5f, 7.2f, 9.1f, 90.0f, 104.5f, 90.0f}}, {0, 1, 0}, {99, 99, 99}},
      {{"R -3 c :H", {4.759f, 4.759f, 12.99f, 90.0f, 90.0f, 120.0f}}, {0, 0, 3}, {0, 0, 1}},
  };
  for (const Lattice_Case& c : cases) {
    SCOPED_TRACE(c.phase.symbol);
    test::Reset_Reflection_State();
    job::test::Reset_Job_State();
    ASSERT_EQ(tavelox::textio::open_unit_capture(kListingUnit), 0);
    set_job(c.phase, 100.0f);
    job::Phase(1).Jbt = 10;
    // With this label the generator leaves out the conditions of glide planes and screw axes,
    // since magnetic scattering can appear at positions they forbid for nuclei.
    job::Phase(1).Mag_Label = 1;
    Generate_Phase_Reflections(1, 3000, 1);
    EXPECT_NE(tavelox::textio::captured_text(kListingUnit)
                  .find(" => Only Lattice reflection conditions are considered (magnetic phase)"),
              std::string::npos)
        << job::test::recorder().stop_text();
    const auto& g = codes::Phase_Areas(1).Space_Group;
    std::set<Hkl> seen;
    // Both sides go through class_key, since the generator may keep a different member of the
    // class than the one written in the table.
    for (const Row& r : rows_of(1)) seen.insert(class_key(r.code.H, g));
    EXPECT_TRUE(seen.count(class_key(c.absent_by_glide_or_screw, g)));
    EXPECT_FALSE(seen.count(class_key(c.absent_by_lattice, g)));
  }
}

TEST(GeneratePhaseReflections, IllegalSymbolStopsWithItsText) {
  set_job(kSilicon, 100.0f);
  // Makes the generator build the group from the phase's symbol. The valid silicon group left by
  // set_job therefore does not save the run.
  job::Phase(1).Isy = 1;
  job::Phase(1).Spg_Symbol = "Q 7 x";
  Generate_Phase_Reflections(1, 3000, 1);
  EXPECT_EQ(job::test::recorder().stop_text(), " Space Group Symbol Q 7 x is illegal: reflections cannot be generated!");
  // The stop comes before any row is stored; the recorder notes its text and lets the test go on.
  EXPECT_EQ(Nrefl(1, 1), 0);
}

TEST(GeneratePhaseReflections, TriclinicSymbolBecomesCentric) {
  set_job({"P 1", {5.1f, 6.2f, 7.3f, 81.0f, 97.0f, 103.0f}}, 60.0f);
  job::Phase(1).Isy = 1;
  job::Phase(1).Jbt = 1;
  job::Phase(1).Spg_Symbol = "P 1";
  Generate_Phase_Reflections(1, 3000, 1);
  // The symbol itself is rewritten in the phase, so code that reads it after the generation sees
  // the centric group.
  EXPECT_EQ(std::string(job::Phase(1).Spg_Symbol.trimmed()), "P -1");
  EXPECT_GT(Nrefl(1, 1), 0);
}

TEST(GeneratePhaseReflections, FullTableStops) {
  // Twelve rows are too few for silicon up to 150 degrees. The generator must notice this before
  // it writes past the table, and the row count must not exceed the table size.
  set_job(kSilicon, 150.0f, 12);
  Generate_Phase_Reflections(1, 12, 1);
  EXPECT_EQ(job::test::recorder().stop_text(), " Too many reflections");
  EXPECT_LE(Nrefl(1, 1), 12);
}

}  // namespace
}  // namespace refine::reflections
