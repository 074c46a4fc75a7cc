// The structure factors the point loop over the cores takes computed ahead
// on the worker pool, for each kind of sum that goes there: the crystal sum
// on the general route, the fast route's own crystal sum, the symmetry-mode
// sum, and the magnetic parts of a moment phase (Jbt 1, also with two
// chirality domains, whose population is refined) and of a combined
// nuclear and magnetic phase (Jbt 10, main reflections with both parts),
// the conical user model (Jbt 5: two atoms, a main reflection and
// satellites, every column refined, one item shared by both atoms), a
// combined phase with helical satellites and moments on its main
// reflections (its list holding main reflections alone, one satellite
// among them, or satellites and main reflections in turn, so that the two
// forms of the phase alternate within and across the tasks), and the
// rigid-body sum (Jbt 4: a free atom and a group, items moving the group
// through its set-up).
// With 1, 2, 3 and 8 threads, YC, the normal matrix and vector, FF, the
// stored parts (ASFA, BSFA, FHASEN), Mhv and (magnetic phases) the run
// listing are those of the plain point loop, where every sum runs on the
// job's thread, bit for bit; the entries left behind show that the
// reflections did go ahead, with the kind expected. The magnetic phases are
// prepared afresh for the point loop, so that the loop's own once-per-cycle
// preparation (on the job's thread, before the sums go out) is what the
// sums read.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundations/textio_units.h"
#include "refine/pattern/tests/test_pattern_support.h"
#include "refine/reflections/reflections_rigid.h"
#include "refine/scattering/scattering.h"
#include "refine/scattering/scattering_magnetic_sf.h"
#include "refine/scattering/tests/test_scattering_magnetic_sf_support.h"

namespace refine::pattern::test {
namespace {

namespace ps = refine::job::phase_slot;
using scattering::Ahead_Kind;

// The point stages under names of their own: Calc_Pattern_Points runs them
// in its plain loop, every structure factor on the job's thread.
void plain_general(int i, int n, float x) { Profile_Sum_CW(i, n, x); }
void plain_fast(int i, int n, float x) { Profile_Sum_CW_Opt(i, n, x); }

enum class Kind_Fixture {
  Crystal,
  Crystal_Fast,
  Modes,
  Moments,
  Chirality,
  Combined,
  User,
  Helix_Mains,
  Helix_Both,
  Helix_Alternating,
  Rigid
};

struct Ahead_Case {
  const char* name;
  Kind_Fixture fixture;
  Ahead_Kind kind;  // of the nuclear part of the first reflection
  bool magnetic;
};
void PrintTo(const Ahead_Case& c, std::ostream* os) { *os << c.name; }

const Ahead_Case kAheadCases[] = {
    {"crystal_general_route", Kind_Fixture::Crystal, Ahead_Kind::Crystal, false},
    {"crystal_fast_route", Kind_Fixture::Crystal_Fast, Ahead_Kind::Crystal_Fast, false},
    {"symmetry_modes", Kind_Fixture::Modes, Ahead_Kind::Symmetry_Modes, false},
    {"magnetic_moments_jbt_1", Kind_Fixture::Moments, Ahead_Kind::None, true},
    {"magnetic_two_chirality_domains", Kind_Fixture::Chirality, Ahead_Kind::None, true},
    {"nuclear_and_magnetic_jbt_10", Kind_Fixture::Combined, Ahead_Kind::Crystal, true},
    {"user_model_jbt_5", Kind_Fixture::User, Ahead_Kind::None, true},
    {"helix_and_moments_main_reflections", Kind_Fixture::Helix_Mains, Ahead_Kind::Crystal, true},
    {"helix_and_moments_with_a_satellite", Kind_Fixture::Helix_Both, Ahead_Kind::Crystal, true},
    {"helix_and_moments_alternating", Kind_Fixture::Helix_Alternating, Ahead_Kind::Crystal, true},
    {"rigid_body_group_jbt_4", Kind_Fixture::Rigid, Ahead_Kind::None, false},
};

// Two modes over both oxygen atoms, non-zero amplitudes.
void mode_table() {
  struct Row {
    int nm;
    const char* atm;
    float coeff, vx, vy, vz;
  };
  const Row rows[] = {{1, "O1", 1.0f, 0.02f, -0.01f, 0.03f},
                      {1, "O2", 0.5f, -0.015f, 0.02f, 0.01f},
                      {2, "O2", 0.7071f, 0.01f, 0.01f, -0.02f}};
  auto& table = job::Job().Phase_Areas.Vector_Modes;
  table.create(3, 1);
  job::Phase(1).N_vector_modes = 3;
  job::Phase(1).N_amp = 2;
  for (int j = 0; j < 3; ++j) {
    auto& r = table.at(j + 1, 1);
    r.Nm = rows[j].nm;
    r.Atm = rows[j].atm;
    r.Irrep = "GM1+";
    r.Coeff = rows[j].coeff, r.Vx = rows[j].vx, r.Vy = rows[j].vy, r.Vz = rows[j].vz;
  }
  phase_slot(job::kDefaultSpRefBase + 1).Value = 0.4f;
  phase_slot(job::kDefaultSpRefBase + 2).Value = -0.3f;
}

// The small job's arrays for a magnetic phase, and a neutron pattern.
void magnetic_arrays() {
  auto& j = job::Job();
  const std::size_t maxr = static_cast<std::size_t>(j.Sizes.MaxREFLX);
  j.Arrays.Mhv.assign({3, maxr, 1}, 0, job::Complex_SP{});
  j.Arrays.IHKL.assign({maxr, 1, 1}, 0, 0);
  j.Arrays.DERIV.assign({static_cast<std::size_t>(j.Sizes.MaxPARAM), 1, 1}, 0, 0.0f);
  j.Arrays.VAR.assign({static_cast<std::size_t>(j.Sizes.MaxPOINT), 1, 1}, 0, 100.0f);
  j.Cycle.Derivative_Switch = true;
  j.Cycle.No_Refined_Atoms_Flag[0] = false;
  job::Pattern(1).Job = 1;
}

// One Fe atom in P 1 with a moment (k = 0), on the small job's arrays.
void magnetic_phase(int jbt) {
  scattering::test::Mag_Case c;
  c.name = "ferro";
  c.routine = "moments";
  c.jbt = jbt, c.isy = 1, c.cen = 1, c.magmat = 1;
  c.cell = {5.8f, 6.1f, 6.5f, 90.0f, 90.0f, 90.0f};
  scattering::test::Mag_Op op;
  op.R = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  op.code = 1;
  c.ops.push_back(op);
  scattering::test::Mag_Atom at;
  at.label = "Fe1";
  at.x = {0.1f, 0.2f, 0.3f};
  at.biso = 0.3f;
  at.m = {2.0f, 1.5f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f};
  c.atoms.push_back(at);
  scattering::test::build_magnetic_phase(c);
  magnetic_arrays();
}

// Copies of (1 1 2) after the job's three reflections (with vector index
// b), so that the window's reflections go out in several tasks.
void more_reflections(Small_Job& job, int count, int b) {
  for (int i = 0; i < count; ++i) {
    job.add_reflection(1, {1, 1, 2}, 60.0f);
    job::Job().Arrays.IHKL(static_cast<std::size_t>(job.nrefl - 1), 0) = b;
  }
  reflections::Nrefl(1, 1) = job.nrefl;
}

// The combined phase of magnetic_phase(10) described by helices (Hel 2) on
// its satellites, the moments (magnetic matrices, no vectors) on its main
// reflections; with a satellite, the third reflection is (1 1 2) + k.
void helix_and_moments_phase(bool satellite) {
  magnetic_phase(10);
  job::Phase(1).Hel = 2;
  codes::Vector(1, 1).K[2].Value = 0.1f;
  if (satellite) job::Job().Arrays.IHKL(2, 0) = 1;
}

// Two Ho atoms on cones about the axis (Phi 30, Theta 50) of the first, with
// k = (0 0 0.23): the reflections (2 0 0) main, (1 1 2) + k a satellite. The
// first atom's rotating phase 1.15 is reduced by the preparation; the phase
// is centric (Cen 2), which the model ignores with a warning to the listing.
void user_phase() {
  scattering::test::Mag_Case c;
  c.name = "cone";
  c.routine = "user";
  c.jbt = 5, c.cen = 2, c.nvk = 1;
  c.cell = {5.8f, 6.1f, 6.5f, 90.0f, 90.0f, 90.0f};
  c.vecs = {{0.0f, 0.0f, 0.23f}};
  scattering::test::Mag_Atom a1{
      "Ho1", {0.1f, 0.2f, 0.3f}, 0.3f, 1.0f, {3.0f, 35.0f, 1.15f, 30.0f, 50.0f, 0, 0}, {}, 0, 0, 1};
  scattering::test::Mag_Atom a2{
      "Ho2", {0.6f, 0.7f, 0.8f}, 0.5f, 0.9f, {2.0f, 45.0f, -0.35f, 77.0f, 33.0f, 0, 0}, {}, 0, 0, 1};
  c.atoms = {a1, a2};
  scattering::test::build_magnetic_phase(c);
  magnetic_arrays();
  job::Job().Arrays.IHKL(2, 0) = 1;
}

// A free oxygen atom ("Ox", no digit: no group) and a standard group RB of
// three oxygen atoms in P 1: the first atom carries the kind (1), the
// group's angles, origin and chi, every atom its spherical coordinates.
void rigid_phase() {
  Oxygen_Phase(4);
  job::Phase(1).Nat = 4;
  struct Row {
    const char* label;
    float b, occ;
    std::array<float, 3> spherical;
  };
  const Row rows[] = {{"RB1", 0.6f, 1.0f, {0.35f, 0.8f, 0.4f}},
                      {"RB2", 0.7f, 1.0f, {1.42f, 1.2f, 2.1f}},
                      {"RB3", 0.8f, 0.9f, {1.31f, 2.2f, -0.7f}}};
  job::Atom(1).Label = "Ox";
  for (int a = 2; a <= 4; ++a) {
    const Row& r = rows[a - 2];
    job::Species_Table(1).Atom_Species[static_cast<std::size_t>(a - 1)] = 1;
    job::Atom_Record& at = job::Atom(a);
    at = job::Atom_Record{};
    at.Label = r.label;
    at.Species = "O";
    at.P[3] = r.b, at.P[4] = r.occ;
    for (std::size_t j = 0; j < 3; ++j) at.P[8 + j] = r.spherical[j];
  }
  job::Atom_Record& first = job::Atom(2);
  first.P[5] = 1.0f;                                             // kind
  first.P[6] = 0.61f, first.P[7] = 1.13f;                        // theta, phi
  first.P[11] = 0.6f, first.P[12] = 0.15f, first.P[13] = 0.75f;  // origin
  first.P[14] = 0.27f;                                           // chi
  auto& a = job::Job().Arrays;
  const auto maxr = static_cast<std::size_t>(job::Job().Sizes.MaxREFLX);
  for (auto* arr : {&a.ASFA, &a.BSFA, &a.FHASEN})
    if (!arr->allocated()) arr->assign({maxr, 1, 1}, 0, 0.0f);
  job::Pattern(1).Fou = 1;  // FHASEN kept
}

// Numbers the items of the fixture: the scale, W and the a* item, then
// structure items (coordinates and B of the atoms, the mode amplitudes,
// the moment components).
void number_items(Kind_Fixture f) {
  int m = 0;
  auto give = [&m](job::Parameter_Slot& s, float multiplier) {
    s.Number = ++m;
    s.Multiplier = multiplier;
  };
  give(phase_slot(ps::kScale), 1.0f);
  give(phase_slot(ps::kW), 1.0f);
  give(phase_slot(ps::kCellA), 1.0f);
  auto atom_item = [&m](int a, int item, float multiplier) {
    job::Atom(a).N[static_cast<std::size_t>(item - 1)] = ++m;
    job::Atom(a).M[static_cast<std::size_t>(item - 1)] = multiplier;
  };
  switch (f) {
    case Kind_Fixture::Crystal:
    case Kind_Fixture::Crystal_Fast:
      atom_item(1, 1, 1.0f);
      atom_item(2, 3, -1.0f);
      atom_item(1, 4, 1.0f);
      atom_item(2, 5, 1.0f);
      break;
    case Kind_Fixture::Modes:
      give(phase_slot(job::kDefaultSpRefBase + 1), 1.0f);
      give(phase_slot(job::kDefaultSpRefBase + 2), -1.0f);
      break;
    case Kind_Fixture::Moments:
    case Kind_Fixture::Chirality:
    case Kind_Fixture::Combined:
    case Kind_Fixture::Helix_Mains:
    case Kind_Fixture::Helix_Both:
    case Kind_Fixture::Helix_Alternating:
      for (int col : {6, 7, 8}) {
        scattering::test::refine_column(1, col, ++m, col == 7 ? -1.0f : 1.0f);
      }
      atom_item(1, 1, 1.0f);
      if (f == Kind_Fixture::Chirality) {
        // The population of the opposite chirality refined too.
        codes::Domain_Population& pop = codes::Phase_Areas(1).Domains.Pop[0][1];
        pop.Number = static_cast<float>(++m);
        pop.Multiplier = 1.0f;
      }
      break;
    case Kind_Fixture::User: {
      // Every column of the first atom (the axis angles are its own), the
      // second atom's z, occupancy and Mom, its Mom sharing the first's item.
      for (int col = 1; col <= 10; ++col) atom_item(1, col, col % 2 == 0 ? -1.0f : 1.0f);
      atom_item(2, 3, 1.0f);
      atom_item(2, 5, 1.0f);
      scattering::test::refine_column(2, 6, job::Atom(1).N[5], 0.5f);
      break;
    }
    case Kind_Fixture::Rigid:
      atom_item(1, 1, 1.0f);    // x of the free atom
      atom_item(1, 5, 1.0f);    // its occupancy
      atom_item(2, 7, 1.0f);    // theta of the group
      atom_item(2, 12, 1.0f);   // the group's origin x
      atom_item(2, 15, -1.0f);  // chi
      atom_item(3, 9, 1.0f);    // r of the second atom
      atom_item(4, 4, 1.0f);    // B of the third
      break;
  }
  job::Job().Control.Refined_Parameter_Count = m;
}

// What one point loop leaves, beside YC and the normal equations.
struct Loop_Outputs {
  Point_Loop_Result loop;
  std::vector<float> ff, asfa, bsfa, fhasen, mhv;
  std::string listing;  // unit 7
};

// The whole array as floats (a complex entry as two).
template <class T>
std::vector<float> floats_of(const job::Dynamic_Array<T>& a) {
  std::vector<float> v;
  if (!a.allocated()) return v;
  v.resize(a.size() * (sizeof(T) / sizeof(float)));
  std::memcpy(v.data(), a.data(), a.size() * sizeof(T));
  return v;
}

bool same_bits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// Run_Point_Loop_With_Threads with FF, the stored parts and Mhv cleared
// between the driver's cycle and the pattern's point loop, so that what the
// loop's reflection stage writes shows; the magnetic phases' preparation
// cleared too (mag), for the loop to make it again.
Point_Loop_Result point_loop_from_cleared(Small_Job& job, Reflection_Stage rs, Point_Stage pt, int threads, bool mag) {
  Point_Loop_Result r;
  std::vector<double> y;
  tavelox::maths::Set_Thread_Count(1);
  EXPECT_TRUE(job.cycle_route(rs, pt, y)) << job::recording_front_end().stop_text();
  auto& a = job::Job().Arrays;
  for (int i = 0; i < job.npts; ++i) a.YC(static_cast<std::size_t>(i), 0) = -1.0f;
  for (auto* arr : {&a.FF, &a.ASFA, &a.BSFA, &a.FHASEN})
    if (arr->allocated()) std::fill(arr->span().begin(), arr->span().end(), -7.0f);
  if (a.Mhv.allocated()) std::fill(a.Mhv.span().begin(), a.Mhv.span().end(), job::Complex_SP{-7.0f, -7.0f});
  if (mag) scattering::Clear_Moments_Prepared();
  tavelox::maths::Set_Thread_Count(threads);
  Pattern_Statistics(1) = {};
  Clear_Normal_Equations();
  bool ng = false, nl = false;
  Calc_Pattern_Points(1, rs, pt, ng, nl);
  detail::Rank_Update();
  tavelox::maths::Set_Thread_Count(0);
  for (int i = 0; i < job.npts; ++i) r.yc.push_back(a.YC(static_cast<std::size_t>(i), 0));
  r.matrix = detail::State().Matrix;
  r.vector = detail::State().Vector;
  return r;
}

class Ahead_Kinds_Point_Loop : public ::testing::TestWithParam<Ahead_Case> {
 protected:
  void SetUp() override {
    Reset_Pattern_State();
    reflections::Reset_Rigid_Body_State();
    // The rigid-body set-up writes no orientation file into the test's folder.
    reflections::Rigid_Group_Data().Orientation_Written = true;
  }
  void TearDown() override {
    tavelox::textio::close_unit(7);
    tavelox::maths::Set_Thread_Count(0);
    Reset_Pattern_State();
    reflections::Reset_Rigid_Body_State();
  }
};

TEST_P(Ahead_Kinds_Point_Loop, EveryThreadCountGivesThePlainLoopsBits) {
  const Ahead_Case& c = GetParam();
  const bool fast = c.fixture == Kind_Fixture::Crystal_Fast;
  const bool user = c.fixture == Kind_Fixture::User;
  const bool helix = c.fixture == Kind_Fixture::Helix_Mains || c.fixture == Kind_Fixture::Helix_Both ||
                     c.fixture == Kind_Fixture::Helix_Alternating;
  const bool mag = c.fixture == Kind_Fixture::Moments || c.fixture == Kind_Fixture::Chirality ||
                   c.fixture == Kind_Fixture::Combined || user || helix;
  Small_Job job;
  if (user || helix) job.max_overlap = 24;
  job.build(fast ? 5 : 7, false);
  switch (c.fixture) {
    case Kind_Fixture::Crystal:
    case Kind_Fixture::Crystal_Fast: Oxygen_Phase(0); break;
    case Kind_Fixture::Modes:
      Oxygen_Phase(6);
      mode_table();
      break;
    case Kind_Fixture::Moments: magnetic_phase(1); break;
    case Kind_Fixture::Chirality:
      magnetic_phase(1);
      codes::Phase_Areas(1).Domains.Chirality = true;
      codes::Phase_Areas(1).Domains.Pop[0][1].Value = 0.3f;
      break;
    case Kind_Fixture::Combined: magnetic_phase(10); break;
    case Kind_Fixture::User:
      user_phase();
      more_reflections(job, 13, 1);
      break;
    case Kind_Fixture::Helix_Mains:
    case Kind_Fixture::Helix_Both:
      helix_and_moments_phase(c.fixture == Kind_Fixture::Helix_Both);
      more_reflections(job, 13, 0);
      break;
    case Kind_Fixture::Helix_Alternating:
      // Satellites at the odd-numbered reflections from the third on: each
      // task's reflections take the helix and the moment form in turn.
      helix_and_moments_phase(true);
      more_reflections(job, 13, 0);
      for (int k = 5; k <= job.nrefl; k += 2) job::Job().Arrays.IHKL(static_cast<std::size_t>(k - 1), 0) = 1;
      break;
    case Kind_Fixture::Rigid: rigid_phase(); break;
  }
  number_items(c.fixture);
  ASSERT_TRUE(fast ? Check_Phase_Kinds_CW_Opt(1) : Check_Phase_Kinds_CW(1)) << job::recording_front_end().stop_text();
  const Reflection_Stage rs = fast ? &Reflection_Terms_CW_Opt : &Reflection_Terms_CW;
  const Point_Stage threaded = fast ? &Profile_Sum_CW_Opt : &Profile_Sum_CW;
  const Point_Stage plain = fast ? &plain_fast : &plain_general;
  auto run = [&](Point_Stage pt, int threads) {
    if (mag) scattering::Clear_Moments_Prepared();
    Loop_Outputs o;
    tavelox::textio::open_unit_capture(7);
    o.loop = point_loop_from_cleared(job, rs, pt, threads, mag);
    o.listing = tavelox::textio::captured_text(7);
    tavelox::textio::close_unit(7);
    const auto& a = job::Job().Arrays;
    o.ff = floats_of(a.FF);
    o.asfa = floats_of(a.ASFA);
    o.bsfa = floats_of(a.BSFA);
    o.fhasen = floats_of(a.FHASEN);
    o.mhv = floats_of(a.Mhv);
    return o;
  };
  const Loop_Outputs ref = run(plain, 1);
  ASSERT_GT(job.nrefl, 0);
  // The user model's warning, once for the driver's cycle and once for the
  // point loop (each after the preparation was cleared).
  if (user) {
    EXPECT_EQ(ref.listing, " Warning! ICENT should be equal to 1\n Warning! ICENT should be equal to 1\n");
  }
  const int np = job::Job().Control.Refined_Parameter_Count;
  // (The chirality population has no derivative here: at k = 0 both
  // chiralities give the same intensity; the derivatives of the other items
  // are still mixed from both.)
  const int with_derivative = c.fixture == Kind_Fixture::Chirality ? np - 1 : np;
  for (int m = 0; m < with_derivative; ++m)
    EXPECT_GT(ref.loop.matrix[static_cast<std::size_t>(m) * static_cast<std::size_t>(np + 1)], 0.0)
        << "no derivative for parameter " << m + 1;
  for (int threads : {1, 2, 3, 8}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    const Loop_Outputs r = run(threaded, threads);
    // The reflections went ahead: the first entry of the last window holds
    // the kind of the phase (taken, so no longer ready).
    const auto& ahead = detail::State().Ahead;
    ASSERT_FALSE(ahead.empty());
    EXPECT_EQ(static_cast<int>(ahead.front().Kind), static_cast<int>(c.kind));
    EXPECT_EQ(ahead.front().Magnetic, c.magnetic);
    EXPECT_EQ(ahead.front().Rigid, c.fixture == Kind_Fixture::Rigid);
    EXPECT_FALSE(ahead.front().Ready);
    if (helix) {
      // Every reflection went ahead with its magnetic part, the satellites
      // (helices, Jbt 10) without a nuclear part.
      const int first = detail::State().Ahead_First;
      ASSERT_EQ(first, 1);
      ASSERT_GE(ahead.size(), static_cast<std::size_t>(job.nrefl));
      for (int k = 1; k <= job.nrefl; ++k) {
        SCOPED_TRACE("reflection " + std::to_string(k));
        const bool satellite = job::Job().Arrays.IHKL(static_cast<std::size_t>(k - 1), 0) != 0;
        const auto& e = ahead[static_cast<std::size_t>(k - 1)];
        EXPECT_TRUE(e.Magnetic);
        EXPECT_EQ(static_cast<int>(e.Kind), static_cast<int>(satellite ? Ahead_Kind::None : Ahead_Kind::Crystal));
      }
    }
    EXPECT_TRUE(same_bits(r.loop.yc, ref.loop.yc)) << "YC differs";
    EXPECT_EQ(r.loop.matrix, ref.loop.matrix) << "the matrix differs";
    EXPECT_EQ(r.loop.vector, ref.loop.vector) << "the vector differs";
    EXPECT_TRUE(same_bits(r.ff, ref.ff)) << "FF differs";
    EXPECT_TRUE(same_bits(r.asfa, ref.asfa)) << "ASFA differs";
    EXPECT_TRUE(same_bits(r.bsfa, ref.bsfa)) << "BSFA differs";
    EXPECT_TRUE(same_bits(r.fhasen, ref.fhasen)) << "FHASEN differs";
    EXPECT_TRUE(same_bits(r.mhv, ref.mhv)) << "Mhv differs";
    // (The rigid-body set-up writes its heading once per run.)
    if (mag) {
      EXPECT_EQ(r.listing, ref.listing) << "the listing differs";
    }
  }
  // (The user model stores no magnetic vector.)
  if (mag && !user) {
    bool any = false;
    for (float v : ref.mhv) any = any || v != 0.0f;
    EXPECT_TRUE(any) << "no magnetic vector stored";
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, Ahead_Kinds_Point_Loop, ::testing::ValuesIn(kAheadCases),
                         [](const ::testing::TestParamInfo<Ahead_Case>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace refine::pattern::test
