// Crystal phases whose structure factors once stayed on the job's thread,
// now computed ahead on the worker pool by the point loop over the cores:
// electron data, and atoms replaced by objects (an ellipsoid, a cylinder, a
// box, a spherical shell, a density in spherical harmonics, and several of
// them in one phase, with electron data too). With 1, 2, 3 and 8 threads,
// YC, the normal matrix and vector, FF, the stored parts (ASFA, BSFA,
// FHASEN) and the run listing (the objects' "Form factor option" lines of
// the loop's own cycle among them) are those of the plain point loop, where
// every sum runs on the job's thread, bit for bit; the entries left behind
// show that the reflections did go ahead. Beside it: what the ready
// question accepts and refuses, and the electron factor of an ion at
// s = 0, whose listing line a sum on another thread leaves to the job's
// thread.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "foundations/textio_units.h"
#include "refine/job/job_front_end.h"
#include "refine/pattern/tests/test_pattern_support.h"
#include "refine/scattering/scattering.h"
#include "refine/scattering/scattering_objects.h"

namespace refine::pattern::test {
namespace {

using scattering::Ahead_Kind;

// The point stage under a name of its own: Calc_Pattern_Points runs it in
// its plain loop, every structure factor on the job's thread.
void plain_crystal_points(int i, int n, float x) { Profile_Sum_CW(i, n, x); }

// One object standing in for atom g of the phase: its keyword, its items
// (number, value) and the items refined.
struct Object_Spec {
  int atom;
  const char* keyword;
  std::vector<std::pair<int, float>> items;
  std::vector<int> refined;
};

struct Crystal_Case {
  const char* name;
  bool electron;
  int atoms;  // of the phase (the first two are oxygen atoms, the others objects or oxygen)
  std::vector<Object_Spec> objects;
  int shape_objects;  // whose cycle set-up writes "Form factor option"
  int jbt = 0;        // 10: a combined phase, whose nuclear sums wait for the objects' set-up
};
void PrintTo(const Crystal_Case& c, std::ostream* os) { *os << c.name; }

const Object_Spec kEllipsoid{2,
                             "ELLI",
                             {{19, 1.2f}, {20, 0.8f}, {21, 0.5f}, {22, 1.3f}, {26, 0.4f}, {27, 0.7f}, {28, 0.2f},
                              {29, 0.6f}, {30, 0.3f}, {31, 0.1f}},
                             {19, 22, 26, 27, 29}};
const Object_Spec kCylinder{2,
                            "CYLI",
                            {{19, 0.6f}, {20, 1.4f}, {21, 0.9f}, {26, 0.3f}, {27, 1.1f}, {28, -0.4f}, {29, 0.5f},
                             {30, 0.2f}},
                            {20, 21, 27, 29}};
const Object_Spec kBox{2,
                       "PARA",
                       {{19, 0.7f}, {20, 0.5f}, {21, 0.9f}, {22, 0.3f}, {23, 0.4f}, {24, 0.2f}, {26, 0.5f},
                        {27, 0.9f}, {28, 0.1f}, {29, 0.4f}, {30, 0.2f}},
                       {19, 23, 26, 29}};
const Object_Spec kShell{2, "SPHS", {{19, 0.9f}, {20, 2.0f}}, {19, 20}};
const Object_Spec kSash{2, "SASH", {{19, 1.4f}, {20, 0.9f}, {21, 0.7f}, {22, -0.4f}, {23, 0.3f}}, {19, 20, 21, 23}};

const Crystal_Case kCrystalCases[] = {
    {"electron_point_atoms", true, 2, {}, 0},
    {"ellipsoid", false, 2, {kEllipsoid}, 1},
    {"cylinder", false, 2, {kCylinder}, 1},
    {"box", false, 2, {kBox}, 1},
    {"spherical_shell", false, 2, {kShell}, 0},
    {"sash_harmonics", false, 2, {kSash}, 0},
    {"electron_and_ellipsoid", true, 2, {kEllipsoid}, 1},
    {"two_shapes_and_a_sash",
     false,
     5,
     {Object_Spec{3, kCylinder.keyword, kCylinder.items, kCylinder.refined},
      Object_Spec{4, kSash.keyword, kSash.items, kSash.refined}, kEllipsoid},
     2},
    {"combined_phase_ellipsoid", false, 2, {kEllipsoid}, 1, 10},
};

// A sash model of three real harmonics, turned about z.
void sash_model() {
  auto& models = job::Job().Phase_Areas.Models;
  models.Sash_Count = 1;
  auto& model = models.Sash[0];
  model.Model_Type = "ylmp";
  model.H = 3;
  model.Indices[0] = {1, 1, 1};
  model.Indices[1] = {3, 2, -1};
  model.Indices[2] = {2, 0, 1};
  model.Matrix = {0.8f, 0.6f, 0, -0.6f, 0.8f, 0, 0, 0, 1};
}

// The two oxygen atoms of Oxygen_Phase in P 21 21 21 (four operators, so
// that every object is seen along several directions), more oxygen atoms
// up to c.atoms, then the objects (species row 1, the oxygen); electron
// data when asked. The first atom's x and B are refined too.
void crystal_phase(const Crystal_Case& c) {
  Oxygen_Phase(0, "P 21 21 21");
  job::Phase(1).Nat = c.atoms;
  for (int g = 3; g <= c.atoms; ++g) {
    job::Species_Table(1).Atom_Species[static_cast<std::size_t>(g - 1)] = 1;
    job::Atom_Record& at = job::Atom(g);
    at = job::Atom_Record{};
    at.Label = "O" + std::to_string(g);
    at.Species = "O";
    at.P[0] = 0.05f * static_cast<float>(g), at.P[1] = 0.4f, at.P[2] = 0.9f - 0.1f * static_cast<float>(g);
    at.P[3] = 0.4f, at.P[4] = 1.0f;
  }
  // The reciprocal cell in Cartesian axes, by which the objects see h'.
  job::Job().Cycle.Phase_Recip_Cart_Matrix[0] = {
      {{1.0f / 5.8f, 0.0f, 0.0f}, {0.004f, 1.0f / 6.1f, 0.0f}, {-0.003f, 0.005f, 1.0f / 6.5f}}};
  sash_model();
  for (const Object_Spec& o : c.objects) {
    job::Atom_Record& a = job::Atom(o.atom);
    a.Label = std::string(o.keyword).substr(0, 2) + std::to_string(o.atom);
    a.Species = o.keyword;
    a.N_t = 2;  // the object's own items are refined
    a.Spc = 1;  // the sash model
    for (const auto& [item, v] : o.items) a.P[static_cast<std::size_t>(item - 1)] = v;
    job::Species_Table(1).Atom_Species[static_cast<std::size_t>(o.atom - 1)] = -1;
  }
  if (c.electron) job::Phase_Pattern(1, 1).Jtyp = 4;
  auto& a = job::Job().Arrays;
  const auto maxr = static_cast<std::size_t>(job::Job().Sizes.MaxREFLX);
  for (auto* arr : {&a.ASFA, &a.BSFA, &a.FHASEN})
    if (!arr->allocated()) arr->assign({maxr, 1, 1}, 0, 0.0f);
  job::Pattern(1).Fou = 1;  // FHASEN kept
}

// Numbers the scale, W, the a* item, x and B of the first atom and the
// refined items of every object.
void number_crystal_items(const Crystal_Case& c) {
  namespace ps = refine::job::phase_slot;
  int m = 0;
  for (int s : {ps::kScale, ps::kW, ps::kCellA}) {
    phase_slot(s).Number = ++m;
    phase_slot(s).Multiplier = 1.0f;
  }
  auto atom_item = [&m](int g, int item, float multiplier) {
    job::Atom(g).N[static_cast<std::size_t>(item - 1)] = ++m;
    job::Atom(g).M[static_cast<std::size_t>(item - 1)] = multiplier;
  };
  atom_item(1, 1, 1.0f);
  atom_item(1, 4, 1.0f);
  for (const Object_Spec& o : c.objects)
    for (int item : o.refined) atom_item(o.atom, item, item % 2 == 0 ? -1.0f : 1.0f);
  job::Job().Control.Refined_Parameter_Count = m;
}

// Copies of (1 1 2) after the job's three reflections, so that the
// window's reflections go out in several tasks.
void more_crystal_reflections(Small_Job& job, int count) {
  for (int i = 0; i < count; ++i) job.add_reflection(1, {1, 1, 2}, 60.0f);
  reflections::Nrefl(1, 1) = job.nrefl;
}

struct Crystal_Outputs {
  Point_Loop_Result loop;
  std::vector<float> ff, asfa, bsfa, fhasen;
  std::string listing;  // unit 7
};

std::vector<float> floats_in(const job::Dynamic_Array<float>& a) {
  if (!a.allocated()) return {};
  return std::vector<float>(a.data(), a.data() + a.size());
}

bool same_float_bits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The driver's cycle (for the positions and the ordering), then, in a
// cycle of its own (so that the objects are set up again within it), the
// pattern's point loop (loops times) with the given number of threads, FF
// and the stored parts cleared before it; the listing of both.
Crystal_Outputs crystal_point_loop(Small_Job& job, Point_Stage pt, int threads, int loops = 1) {
  Crystal_Outputs o;
  tavelox::textio::open_unit_capture(7);
  std::vector<double> y;
  tavelox::maths::Set_Thread_Count(1);
  EXPECT_TRUE(job.cycle_route(&Reflection_Terms_CW, pt, y)) << job::recording_front_end().stop_text();
  auto& a = job::Job().Arrays;
  for (int i = 0; i < job.npts; ++i) a.YC(static_cast<std::size_t>(i), 0) = -1.0f;
  for (auto* arr : {&a.FF, &a.ASFA, &a.BSFA, &a.FHASEN})
    if (arr->allocated()) std::fill(arr->span().begin(), arr->span().end(), -7.0f);
  ++job::Job().Cycle.Cycle_Number;
  tavelox::maths::Set_Thread_Count(threads);
  for (int loop = 0; loop < loops; ++loop) {
    Pattern_Statistics(1) = {};
    Clear_Normal_Equations();
    bool ng = false, nl = false;
    Calc_Pattern_Points(1, &Reflection_Terms_CW, pt, ng, nl);
    detail::Rank_Update();
  }
  tavelox::maths::Set_Thread_Count(0);
  for (int i = 0; i < job.npts; ++i) o.loop.yc.push_back(a.YC(static_cast<std::size_t>(i), 0));
  o.loop.matrix = detail::State().Matrix;
  o.loop.vector = detail::State().Vector;
  o.listing = tavelox::textio::captured_text(7);
  tavelox::textio::close_unit(7);
  o.ff = floats_in(a.FF);
  o.asfa = floats_in(a.ASFA);
  o.bsfa = floats_in(a.BSFA);
  o.fhasen = floats_in(a.FHASEN);
  return o;
}

class Ahead_Crystal_Point_Loop : public ::testing::TestWithParam<Crystal_Case> {
 protected:
  void SetUp() override { Reset_Pattern_State(); }
  void TearDown() override {
    tavelox::textio::close_unit(7);
    tavelox::maths::Set_Thread_Count(0);
    Reset_Pattern_State();
  }
};

TEST_P(Ahead_Crystal_Point_Loop, EveryThreadCountGivesThePlainLoopsBits) {
  const Crystal_Case& c = GetParam();
  Small_Job job;
  job.max_overlap = 24;
  job.build(7, false);
  crystal_phase(c);
  job::Phase(1).Jbt = c.jbt;
  more_crystal_reflections(job, 13);
  number_crystal_items(c);
  ASSERT_TRUE(Check_Phase_Kinds_CW(1)) << job::recording_front_end().stop_text();
  // A combined phase's objects are set up on the job's thread by its first
  // main reflection of the cycle; its sums go ahead after that: a second
  // point loop in the same cycle.
  const int loops = c.jbt == 10 ? 2 : 1;
  const Crystal_Outputs ref = crystal_point_loop(job, &plain_crystal_points, 1, loops);
  ASSERT_FALSE(job::recording_front_end().stop_requested()) << job::recording_front_end().stop_text();
  // Each shape object's set-up, once in the driver's cycle and once in the loop's.
  EXPECT_EQ(count_of(ref.listing, "Form factor option"), static_cast<std::size_t>(2 * c.shape_objects))
      << ref.listing;
  const int np = job::Job().Control.Refined_Parameter_Count;
  for (int m = 0; m < np; ++m)
    EXPECT_GT(ref.loop.matrix[static_cast<std::size_t>(m) * static_cast<std::size_t>(np + 1)], 0.0)
        << "no derivative for parameter " << m + 1;
  for (int threads : {1, 2, 3, 8}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    const Crystal_Outputs r = crystal_point_loop(job, &Profile_Sum_CW, threads, loops);
    // The reflections went ahead as crystal sums, and every one was taken.
    const auto& ahead = detail::State().Ahead;
    ASSERT_FALSE(ahead.empty());
    EXPECT_EQ(static_cast<int>(ahead.front().Kind), static_cast<int>(Ahead_Kind::Crystal));
    for (const auto& e : ahead) EXPECT_FALSE(e.Ready);
    EXPECT_TRUE(same_float_bits(r.loop.yc, ref.loop.yc)) << "YC differs";
    EXPECT_EQ(r.loop.matrix, ref.loop.matrix) << "the matrix differs";
    EXPECT_EQ(r.loop.vector, ref.loop.vector) << "the vector differs";
    EXPECT_TRUE(same_float_bits(r.ff, ref.ff)) << "FF differs";
    EXPECT_TRUE(same_float_bits(r.asfa, ref.asfa)) << "ASFA differs";
    EXPECT_TRUE(same_float_bits(r.bsfa, ref.bsfa)) << "BSFA differs";
    EXPECT_TRUE(same_float_bits(r.fhasen, ref.fhasen)) << "FHASEN differs";
    EXPECT_EQ(r.listing, ref.listing) << "the listing differs";
  }
}

INSTANTIATE_TEST_SUITE_P(Crystal, Ahead_Crystal_Point_Loop, ::testing::ValuesIn(kCrystalCases),
                         [](const ::testing::TestParamInfo<Crystal_Case>& i) { return std::string(i.param.name); });

// The ready question on its own (as the point loop asks it: the kind of
// the phase's sum, for |Jbt| 10 the crystal sum's own question): the kind,
// whether the job was stopped (an unknown sash model stops it while the
// atoms are gathered, as the first sum would), and how many "Form factor
// option" set-ups it wrote.
struct Ready_Case {
  const char* name;
  Crystal_Case phase;
  int jbt;
  int sash_model;             // of the sash atoms
  int object_in, object_fin;  // the operator range of the objects
  Ahead_Kind kind;
  bool stops;
  int setups;
  bool set_up_before = false;  // the objects set up in the cycle before the question
};
void PrintTo(const Ready_Case& c, std::ostream* os) { *os << c.name; }

const Ready_Case kReadyCases[] = {
    {"electron_point_atoms_go", {"", true, 2, {}, 0}, 0, 1, 0, 0, Ahead_Kind::Crystal, false, 0},
    {"ellipsoid_set_up_by_the_question", {"", false, 2, {kEllipsoid}, 1}, 0, 1, 0, 0, Ahead_Kind::Crystal, false, 1},
    {"two_shapes_set_up_in_atom_order",
     {"", false, 3, {Object_Spec{3, "PARA", kBox.items, kBox.refined}, kCylinder}, 2},
     0, 1, 0, 0, Ahead_Kind::Crystal, false, 2},
    {"shape_without_operators_not_set_up", {"", false, 2, {kEllipsoid}, 1}, 0, 1, 5, 4, Ahead_Kind::Crystal, false, 0},
    {"known_sash_model_goes", {"", false, 2, {kSash}, 0}, 0, 1, 0, 0, Ahead_Kind::Crystal, false, 0},
    {"unknown_sash_model_stays", {"", false, 2, {kSash}, 0}, 0, 7, 0, 0, Ahead_Kind::None, true, 0},
    {"combined_phase_shape_stays", {"", false, 2, {kEllipsoid}, 1}, 10, 1, 0, 0, Ahead_Kind::None, false, 0},
    {"combined_phase_sash_goes", {"", false, 2, {kSash}, 0}, 10, 1, 0, 0, Ahead_Kind::Crystal, false, 0},
    {"combined_phase_shape_set_up_goes", {"", false, 2, {kEllipsoid}, 1}, 10, 1, 0, 0, Ahead_Kind::Crystal, false, 0,
     true},
    {"symmetry_modes_shape_goes", {"", false, 2, {kEllipsoid}, 1}, 6, 1, 0, 0, Ahead_Kind::Symmetry_Modes, false, 1},
    {"electron_symmetry_modes_go", {"", true, 2, {}, 0}, 6, 1, 0, 0, Ahead_Kind::Symmetry_Modes, false, 0},
};

class Ahead_Crystal_Ready : public ::testing::TestWithParam<Ready_Case> {
 protected:
  void SetUp() override { Reset_Pattern_State(); }
  void TearDown() override {
    tavelox::textio::close_unit(7);
    Reset_Pattern_State();
  }
};

TEST_P(Ahead_Crystal_Ready, AcceptsWhatRunsOnAnyThreadAndPreparesIt) {
  const Ready_Case& c = GetParam();
  Small_Job job;
  job.build(7, false);
  crystal_phase(c.phase);
  number_crystal_items(c.phase);
  job::Phase(1).Jbt = c.jbt;
  for (const Object_Spec& o : c.phase.objects) {
    job::Atom(o.atom).Spc = c.sash_model;
    job::Atom(o.atom).In = c.object_in;
    job::Atom(o.atom).Fin = c.object_fin;
  }
  ++job::Job().Cycle.Cycle_Number;
  ASSERT_EQ(tavelox::textio::open_unit_capture(7), 0);
  if (c.set_up_before) {
    for (const Object_Spec& o : c.phase.objects) ASSERT_TRUE(scattering::Object_Form_Factor_Prepare(o.atom));
  }
  const std::string before = tavelox::textio::captured_text(7);
  const job::Phase_Control& ph = job::Phase(1);
  auto ask = [&] {
    if (std::abs(c.jbt) == 10)
      return scattering::Nuclear_SF_Crystal_Ahead_Ready(1, 1, ph.Nsym, ph.Nat, 0) ? Ahead_Kind::Crystal
                                                                                  : Ahead_Kind::None;
    return scattering::Structure_Factor_Ahead_Kind(1, 1, ph.Nsym, ph.Nat, 0, false);
  };
  EXPECT_EQ(static_cast<int>(ask()), static_cast<int>(c.kind));
  const std::string listing = tavelox::textio::captured_text(7);
  EXPECT_EQ(job::recording_front_end().stop_requested(), c.stops) << job::recording_front_end().stop_text();
  EXPECT_EQ(count_of(listing, "Form factor option") - count_of(before, "Form factor option"),
            static_cast<std::size_t>(c.setups))
      << listing;
  // Asked again in the same cycle, the question writes nothing more.
  EXPECT_EQ(static_cast<int>(ask()), static_cast<int>(c.kind));
  EXPECT_EQ(tavelox::textio::captured_text(7), listing);
}

INSTANTIATE_TEST_SUITE_P(Crystal, Ahead_Crystal_Ready, ::testing::ValuesIn(kReadyCases),
                         [](const ::testing::TestParamInfo<Ready_Case>& i) { return std::string(i.param.name); });

// An ion's electron factor at s = 0 has no value: on the job's thread the
// sum writes its line at once; on another thread it leaves F^2 0, no
// derivative and no stored part, and the line to Store_Crystal_Parts, which
// writes it on the job's thread with the same text.
TEST(Ahead_Crystal_Electron_At_Zero, TheLineWaitsForTheJobsThread) {
  Reset_Pattern_State();
  Small_Job job;
  job.build(7, false);
  const Crystal_Case electron{"", true, 2, {}, 0};
  crystal_phase(electron);
  number_crystal_items(electron);
  ++job::Job().Cycle.Cycle_Number;
  const int k = 3;
  const std::string line = " => Electron structure factor not calculated at s = 0, reflection:      3\n";
  auto& a = job::Job().Arrays;
  a.ASFA(static_cast<std::size_t>(k - 1), 0) = -7.0f;
  const job::Phase_Control& ph = job::Phase(1);
  const std::array<float, 3> origin{0.0f, 0.0f, 0.0f};

  ASSERT_EQ(tavelox::textio::open_unit_capture(7), 0);
  float f2 = -1.0f;
  scattering::Nuclear_SF_Crystal(1, k, 1, ph.Nsym, ph.Nat, 0, ph.Cen, origin, 0.0f, f2);
  EXPECT_EQ(f2, 0.0f);
  EXPECT_EQ(tavelox::textio::captured_text(7), line);
  tavelox::textio::close_unit(7);

  ASSERT_EQ(tavelox::textio::open_unit_capture(7), 0);
  ASSERT_TRUE(scattering::Nuclear_SF_Crystal_Ahead_Ready(1, 1, ph.Nsym, ph.Nat, 0));
  std::vector<float> deriv(a.DERIV.size(), 0.0f);
  scattering::Crystal_Stored_Parts parts;
  f2 = -1.0f;
  std::thread worker([&] {
    scattering::Structure_Factor_Ahead(Ahead_Kind::Crystal, 1, k, 1, ph.Nsym, ph.Nat, 0, ph.Cen, origin, 0.0f, f2,
                                       deriv, parts);
  });
  worker.join();
  EXPECT_EQ(f2, 0.0f);
  EXPECT_EQ(tavelox::textio::captured_text(7), "");
  EXPECT_TRUE(parts.Electron_At_Zero);
  EXPECT_FALSE(parts.Has_A || parts.Has_B || parts.Has_Phase);
  for (float d : deriv) EXPECT_EQ(d, 0.0f);
  scattering::Store_Crystal_Parts(1, k, parts);
  EXPECT_EQ(tavelox::textio::captured_text(7), line);
  EXPECT_EQ(a.ASFA(static_cast<std::size_t>(k - 1), 0), -7.0f);
  tavelox::textio::close_unit(7);
  Reset_Pattern_State();
}

}  // namespace
}  // namespace refine::pattern::test
