// The rigid-body sum computed ahead on the worker pool: every reflection of
// the reference structures (a free atom, standard and satellite groups, a
// three-point frame, a TLS group and a Z-matrix group, with items refined
// through the set-up and the TLS tensors) summed by Nuclear_SF_Rigid_Body on
// the job's thread and by Nuclear_SF_Rigid_Body_Ahead in tasks over 1, 2, 3
// and 8 threads: I2, every derivative and the stored parts (ASFA, BSFA,
// FHASEN) bit for bit; the same with extended objects and objects expanded
// in harmonics among the free atoms and the groups' members, and with fixed
// contributions (the given stored parts added). A phase not made ready in
// the cycle computes nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "foundations/maths_threads.h"
#include "refine/reflections/tests/test_reflections_rigid_support.h"
#include "foundations/textio_units.h"
#include "refine/job/tests/test_job_support.h"
#include "refine/scattering/scattering.h"

namespace refine::reflections::test {
namespace {

constexpr std::size_t kAheadParams = 96;

// Items of every kind the set-up moves (atom, slot, number, multiplier); the
// TLS parameters as phase slots after them.
std::vector<Rigid_Item> ahead_items() {
  std::vector<Rigid_Item> items = {
      {1, 1, 1, 1.0f},   {1, 3, 2, -2.0f},  {2, 4, 3, 1.0f},   {2, 5, 4, 1.0f},   {1, 13, 5, 1.0f},
      {1, 18, 6, 0.5f},  {4, 4, 7, 1.0f},   {3, 12, 8, 1.0f},  {3, 14, 9, 1.0f},  {3, 7, 10, 1.0f},
      {3, 8, 11, 1.0f},  {3, 15, 12, 1.0f}, {4, 9, 13, 1.0f},  {4, 11, 14, -1.0f}, {7, 7, 15, 1.0f},
      {7, 14, 16, 1.0f}, {8, 9, 17, 1.0f},  {9, 11, 18, 1.0f}, {10, 9, 19, 1.0f}, {11, 10, 20, 1.0f},
      {10, 15, 21, 1.0f}, {12, 12, 22, 1.0f}, {12, 7, 23, 1.0f}, {13, 9, 24, 1.0f}, {14, 10, 25, 1.0f},
      {16, 11, 26, 1.0f},
  };
  for (int q = 0; q < 21; ++q)
    if (q != 13) items.push_back({0, kTlsSlotBase + 1 + q, 27 + q, 1.0f});
  return items;
}

// What the phase holds besides the reference atoms: extended objects (free
// ones with their own items refined, a member of a standard group and one
// of the Z-matrix group), or objects expanded in harmonics (free ones of
// both model kinds, a satellite member). (Members of groups whose centre of
// mass is asked for must be atoms with a mass.)
enum class Extra { None, Objects, Sashes };

struct Extra_Atom {
  const char* label;
  const char* keyword;
  int spc;
  std::array<float, 3> x;
  std::vector<std::pair<int, float>> values;  // item, value
  std::vector<int> refined;                   // items refined (numbered in turn)
};

const std::vector<Extra_Atom>& extra_atoms(Extra e) {
  static const std::vector<Extra_Atom> objects = {
      {"El", "ELLI", 0, {0.21f, 0.37f, 0.12f},
       {{19, 1.3f}, {20, 0.9f}, {21, 0.6f}, {22, 1.4f}, {26, 0.4f}, {27, 0.7f}, {28, -0.3f}, {29, 0.8f}, {30, 0.5f},
        {31, 0.3f}},
       {19, 20, 22, 26, 27, 29}},  // (chi turns a spheroid about its axis)
      {"Pa", "PARA", 0, {0.71f, 0.13f, 0.44f},
       {{19, 0.8f}, {20, 1.1f}, {21, 0.7f}, {22, 0.4f}, {23, 0.5f}, {24, 0.3f}, {26, 0.2f}, {27, 1.1f}, {28, 0.6f},
        {29, 0.9f}, {30, -0.4f}},
       {19, 21, 23, 26, 27, 29, 30}},
      {"Cy", "CYLI", 0, {0.05f, 0.62f, 0.81f},
       {{19, 0.4f}, {20, 1.2f}, {21, 0.9f}, {26, 0.9f}, {27, 0.3f}, {28, 0.2f}, {29, 0.7f}, {30, 0.6f}},
       {20, 21, 27, 29}},
      {"Sp", "SPHS", 0, {0.33f, 0.91f, 0.27f}, {{19, 1.7f}, {20, 0.6f}}, {19, 20}},
      {"An", "ANOM", 0, {0.57f, 0.48f, 0.66f}, {{19, 0.35f}, {20, 1.2f}}, {19, 20}},
  };
  static const std::vector<Extra_Atom> sashes = {
      {"Sh", "SASH", 1, {0.21f, 0.37f, 0.12f}, {{19, 1.3f}, {20, 0.9f}, {21, 0.7f}, {22, -0.4f}, {23, 0.3f}},
       {19, 20, 21, 22, 23}},
      {"Sk", "SASH", 2, {0.71f, 0.13f, 0.44f}, {{19, 0.9f}, {20, 1.1f}, {21, 0.5f}, {22, 0.6f}, {23, -0.2f}},
       {19, 20, 21, 23}},
  };
  static const std::vector<Extra_Atom> none;
  return e == Extra::Objects ? objects : e == Extra::Sashes ? sashes : none;
}

// The extra atoms after the reference ones, group members made objects,
// their items numbered from `first`; the numbers given out.
std::vector<int> add_extra_atoms(Extra e, Rigid_Phase& ps, std::vector<Rigid_Item>& items, int first) {
  std::vector<int> numbers;
  if (e == Extra::None) return numbers;
  tavelox::textio::open_unit_capture(7);
  auto& t = job::Species_Table(kRigidPattern);
  job::Job().Cycle.Phase_Recip_Cart_Matrix[kRigidPhase - 1] = {
      {{0.099f, 0.0f, 0.0f}, {0.012f, 0.088f, 0.0f}, {0.006f, 0.011f, 0.079f}}};
  if (e == Extra::Sashes) {
    auto& models = job::Job().Phase_Areas.Models;
    models.Sash_Count = 2;
    auto& y = models.Sash[0];
    y.Model_Type = "ylmp";
    y.H = 3;
    y.Indices[0] = {1, 1, 1}, y.Indices[1] = {3, 2, -1}, y.Indices[2] = {2, 0, 1};
    y.Matrix = {0.8f, 0.6f, 0.0f, -0.6f, 0.8f, 0.0f, 0.0f, 0.0f, 1.0f};
    auto& k = models.Sash[1];
    k.Model_Type = "klj";
    k.H = 3;
    k.Indices[0] = {4, 1, 0}, k.Indices[1] = {6, 1, 0}, k.Indices[2] = {3, 1, 0};
    k.Matrix = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, -1.0f, 0.0f};
  }
  // Group members: a standard group's atom and a Z-matrix atom (objects),
  // or a satellite (sash); their positions come from the set-up.
  auto member = [&](int g, const char* keyword, int spc, std::vector<std::pair<int, float>> values) {
    auto& a = job::Atom(g);
    a.Species = keyword;
    a.Spc = spc;
    for (const auto& [it, v] : values) a.P[static_cast<std::size_t>(it - 1)] = v;
    t.Atom_Species[static_cast<std::size_t>(g - 1)] = -1;
  };
  if (e == Extra::Objects) {
    member(6, "SPHE", 0, {{19, 1.1f}, {20, 0.7f}, {21, 1.0f}});
    member(14, "ELLI", 0, {{19, 0.9f}, {20, 0.7f}, {21, 0.5f}, {22, 0.8f}, {26, 0.3f}, {27, 0.2f}, {29, 0.6f}});
  } else {
    member(11, "SASH", 1, {{19, 1.2f}, {20, 0.8f}, {21, 0.6f}, {22, 0.3f}, {23, -0.5f}});
  }
  int number = first;
  for (const Extra_Atom& x : extra_atoms(e)) {
    const int g = ++ps.na;
    auto& a = job::Atom(g);
    a = job::Atom_Record{};
    a.Label = x.label;
    a.Species = x.keyword;
    a.Spc = x.spc;
    a.N_t = 2;
    a.P[0] = x.x[0], a.P[1] = x.x[1], a.P[2] = x.x[2], a.P[3] = 0.5f, a.P[4] = 0.8f;
    for (const auto& [it, v] : x.values) a.P[static_cast<std::size_t>(it - 1)] = v;
    t.Atom_Species[static_cast<std::size_t>(g - 1)] = -1;
    for (int it : x.refined) {
      items.push_back({g, it, number, 1.0f});
      numbers.push_back(number++);
    }
  }
  job::Phase(kRigidPhase).Nat = ps.na;
  return numbers;
}

struct Ahead_Case {
  const char* name;
  const char* structure;
  Extra extra;
  int irf;  // 3, -4: fixed contributions, the stored parts added to the sum
};
void PrintTo(const Ahead_Case& c, std::ostream* os) { *os << c.name; }

struct Sum_Result {
  float i2 = 0.0f;
  std::vector<float> deriv;
  float a = 0.0f, b = 0.0f, phase = 0.0f;
};

bool same_bits(const Sum_Result& x, const Sum_Result& y) {
  return std::memcmp(&x.i2, &y.i2, sizeof(float)) == 0 && std::memcmp(&x.a, &y.a, sizeof(float)) == 0 &&
         std::memcmp(&x.b, &y.b, sizeof(float)) == 0 && std::memcmp(&x.phase, &y.phase, sizeof(float)) == 0 &&
         x.deriv.size() == y.deriv.size() &&
         std::memcmp(x.deriv.data(), y.deriv.data(), x.deriv.size() * sizeof(float)) == 0;
}

std::array<float, 3> indices(const Rigid_Ref_Reflection& f) {
  return {static_cast<float>(f.h[0]), static_cast<float>(f.h[1]), static_cast<float>(f.h[2])};
}

// The stored parts before the sums: given ones for fixed contributions
// (read by the sums), a mark otherwise (overwritten by them).
void fill_stored_parts(bool fixed) {
  auto& arrays = job::Job().Arrays;
  auto a = arrays.ASFA.span(), b = arrays.BSFA.span();
  for (std::size_t k = 0; k < a.size(); ++k) {
    a[k] = fixed ? 2.5f - 0.37f * static_cast<float>(k) : -7.0f;
    b[k] = fixed ? -1.25f + 0.21f * static_cast<float>(k) : -7.0f;
  }
}

class Rigid_Ahead : public ::testing::TestWithParam<Ahead_Case> {
 protected:
  void SetUp() override { reset_rigid_state(); }
  void TearDown() override {
    tavelox::maths::Set_Thread_Count(0);
    job::Job().Phase_Areas.Models = job::Model_Records{};
    reset_rigid_state();
  }
};

TEST_P(Rigid_Ahead, EveryThreadCountGivesTheJobThreadsBits) {
  const Ahead_Case& c = GetParam();
  const auto& st = rigid_reference(c.structure);
  const int nrefl = static_cast<int>(st.reflections.size());
  Rigid_Phase ps = set_up_rigid(st, -1, nrefl);
  job::Job().Sizes.MaxPARAM = static_cast<int>(kAheadParams);
  auto& arrays = job::Job().Arrays;
  arrays.DERIV.assign({kAheadParams, 1, 1}, 0, 0.0f);
  std::vector<Rigid_Item> items = ahead_items();
  const std::vector<int> extra_numbers = add_extra_atoms(c.extra, ps, items, 48);
  number_rigid_items(items);
  const bool fixed = c.irf == 3 || c.irf == -4;
  job::Microstructure(kRigidPhase).Irf[kRigidPattern - 1] = c.irf;
  fill_stored_parts(fixed);
  const std::vector<float> given_a(arrays.ASFA.span().begin(), arrays.ASFA.span().end());
  const std::vector<float> given_b(arrays.BSFA.span().begin(), arrays.BSFA.span().end());

  // On the job's thread, DERIV cleared before each reflection.
  std::vector<Sum_Result> plain(static_cast<std::size_t>(nrefl));
  for (int k = 1; k <= nrefl; ++k) {
    const auto& f = st.reflections[static_cast<std::size_t>(k - 1)];
    Sum_Result& r = plain[static_cast<std::size_t>(k - 1)];
    std::fill(arrays.DERIV.span().begin(), arrays.DERIV.span().end(), 0.0f);
    Nuclear_SF_Rigid_Body(kRigidPattern, k, kRigidPhase, ps.ns, ps.na, 0, ps.cen, indices(f),
                          static_cast<float>(f.s2), r.i2);
    r.deriv.assign(arrays.DERIV.span().begin(), arrays.DERIV.span().end());
    r.a = rigid_stored_a(k), r.b = rigid_stored_b(k);
    r.phase = arrays.FHASEN(static_cast<std::size_t>(k - 1), 0);
  }
  ASSERT_FALSE(job::test::recorder().stop_requested());
  int with_derivative = 0;
  std::vector<char> reached(kAheadParams, 0);
  for (std::size_t m = 0; m < kAheadParams; ++m) {
    for (const Sum_Result& r : plain) reached[m] = reached[m] != 0 || r.deriv[m] != 0.0f ? 1 : 0;
    with_derivative += reached[m];
  }
  EXPECT_GE(with_derivative, 40) << "too few items reach the sum";
  // The objects' own items reach it too.
  for (int number : extra_numbers) EXPECT_TRUE(reached[static_cast<std::size_t>(number - 1)]) << "item " << number;
  if (fixed)
    for (int k = 1; k <= nrefl; ++k) {
      // The given parts are added, not replaced.
      EXPECT_EQ(rigid_stored_a(k), given_a[static_cast<std::size_t>(k - 1)]);
      EXPECT_EQ(rigid_stored_b(k), given_b[static_cast<std::size_t>(k - 1)]);
    }

  for (int threads : {1, 2, 3, 8}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    // A new cycle: the preparation sets the phase up again on this thread.
    ++job::Job().Cycle.Cycle_Number;
    ASSERT_TRUE(Nuclear_SF_Rigid_Body_Ahead_Ready(kRigidPattern, kRigidPhase, ps.ns, ps.na, 0));
    fill_stored_parts(fixed);
    tavelox::maths::Set_Thread_Count(threads);
    std::vector<Sum_Result> ahead(static_cast<std::size_t>(nrefl));
    std::vector<scattering::Crystal_Stored_Parts> parts(static_cast<std::size_t>(nrefl));
    std::vector<char> done(static_cast<std::size_t>(nrefl), 0);
    tavelox::maths::Parallel_For(nrefl, [&](int t) {
      const auto q = static_cast<std::size_t>(t);
      const auto& f = st.reflections[q];
      Sum_Result& r = ahead[q];
      r.deriv.assign(kAheadParams, 0.0f);
      done[q] = Nuclear_SF_Rigid_Body_Ahead(kRigidPattern, t + 1, kRigidPhase, ps.ns, ps.na, 0, ps.cen, indices(f),
                                            static_cast<float>(f.s2), r.i2, r.deriv, parts[q])
                    ? 1
                    : 0;
    });
    tavelox::maths::Set_Thread_Count(0);
    for (int k = 1; k <= nrefl; ++k) {
      SCOPED_TRACE("reflection " + std::to_string(k));
      const auto q = static_cast<std::size_t>(k - 1);
      ASSERT_TRUE(done[q]);
      // Nothing written into the job's arrays by the tasks.
      EXPECT_EQ(rigid_stored_a(k), given_a[q]);
      EXPECT_EQ(rigid_stored_b(k), given_b[q]);
      // The parts as the job's thread leaves them: written, or (fixed
      // contributions) the given ones kept.
      EXPECT_EQ(parts[q].Has_A, !fixed);
      EXPECT_EQ(parts[q].Has_B, !fixed);
      EXPECT_TRUE(parts[q].Has_Phase);
      Sum_Result& r = ahead[q];
      r.a = parts[q].Has_A ? parts[q].A : given_a[q];
      r.b = parts[q].Has_B ? parts[q].B : given_b[q];
      r.phase = parts[q].Phase;
      EXPECT_TRUE(same_bits(r, plain[q]));
    }
  }
  EXPECT_FALSE(job::test::recorder().stop_requested());
}

const Ahead_Case kAheadCases[] = {
    {"p21c_xray", "p21c_xray", Extra::None, 0},
    {"p63_xray", "p63_xray", Extra::None, 0},
    {"p63_neutron", "p63_neutron", Extra::None, 0},
    {"p21c_xray_objects", "p21c_xray", Extra::Objects, 0},
    {"p63_neutron_objects", "p63_neutron", Extra::Objects, 0},
    {"p21c_xray_sashes", "p21c_xray", Extra::Sashes, 0},
    {"p63_xray_sashes", "p63_xray", Extra::Sashes, 0},
    {"p63_xray_fixed", "p63_xray", Extra::None, 3},
    {"p21c_xray_objects_fixed_single", "p21c_xray", Extra::Objects, -4},
    {"p63_neutron_sashes_fixed", "p63_neutron", Extra::Sashes, 3},
};

INSTANTIATE_TEST_SUITE_P(Cctbx, Rigid_Ahead, ::testing::ValuesIn(kAheadCases),
                         [](const ::testing::TestParamInfo<Ahead_Case>& i) { return std::string(i.param.name); });

// Without the preparation in this cycle (or for another atom count) the
// sum on another thread computes nothing; fixed contributions go ahead.
TEST(Rigid_Ahead_Refused, UnpreparedCycleOtherCall) {
  reset_rigid_state();
  const auto& st = rigid_reference("p63_xray");
  const Rigid_Phase ps = set_up_rigid(st);
  const auto& f = st.reflections[2];
  float i2 = -1.0f;
  std::vector<float> deriv(8, 0.0f);
  scattering::Crystal_Stored_Parts parts;
  EXPECT_FALSE(Nuclear_SF_Rigid_Body_Ahead(kRigidPattern, 1, kRigidPhase, ps.ns, ps.na, 0, ps.cen, indices(f),
                                           static_cast<float>(f.s2), i2, deriv, parts));
  EXPECT_EQ(i2, 0.0f);
  ASSERT_TRUE(Nuclear_SF_Rigid_Body_Ahead_Ready(kRigidPattern, kRigidPhase, ps.ns, ps.na, 0));
  EXPECT_TRUE(Nuclear_SF_Rigid_Body_Ahead(kRigidPattern, 1, kRigidPhase, ps.ns, ps.na, 0, ps.cen, indices(f),
                                          static_cast<float>(f.s2), i2, deriv, parts));
  EXPECT_GT(i2, 0.0f);
  EXPECT_FALSE(Nuclear_SF_Rigid_Body_Ahead(kRigidPattern, 1, kRigidPhase, ps.ns, ps.na - 1, 0, ps.cen, indices(f),
                                           static_cast<float>(f.s2), i2, deriv, parts));
  ++job::Job().Cycle.Cycle_Number;
  EXPECT_FALSE(Nuclear_SF_Rigid_Body_Ahead(kRigidPattern, 1, kRigidPhase, ps.ns, ps.na, 0, ps.cen, indices(f),
                                           static_cast<float>(f.s2), i2, deriv, parts));
  job::Microstructure(kRigidPhase).Irf[0] = 3;
  EXPECT_TRUE(Nuclear_SF_Rigid_Body_Ahead_Ready(kRigidPattern, kRigidPhase, ps.ns, ps.na, 0));
  job::Microstructure(kRigidPhase).Irf[0] = 0;
  reset_rigid_state();
}

// The objects' set-up of the cycle is made by the preparation, on this
// thread, once: the form factors on the workers find the tables ready. A
// sash of an unknown model keeps the phase on the job's thread, where its
// sum stops the run; the preparation stops nothing.
TEST(Rigid_Ahead_Objects, SetUpByThePreparationAndUnknownSashRefused) {
  reset_rigid_state();
  tavelox::textio::open_unit_capture(7);
  const auto& st = rigid_reference("p21c_xray");
  Rigid_Phase ps = set_up_rigid(st);
  std::vector<Rigid_Item> items = ahead_items();
  add_extra_atoms(Extra::Objects, ps, items, 48);
  number_rigid_items(items);
  const int cycle = job::Job().Cycle.Cycle_Number;
  const int ellipsoid = 18;  // the first extra atom
  const auto& tables = scattering::Object_Tables();
  EXPECT_NE(tables.Remembered_Cycle, cycle);
  ASSERT_TRUE(Nuclear_SF_Rigid_Body_Ahead_Ready(kRigidPattern, kRigidPhase, ps.ns, ps.na, 0));
  EXPECT_EQ(tables.Remembered_Cycle, cycle);
  const int slot = tables.Slot_Of_Atom[ellipsoid - 1];
  ASSERT_GE(slot, 1);
  EXPECT_TRUE(tables.Ready[static_cast<std::size_t>(slot - 1)]);
  const int count = tables.Object_Count;
  // Asked again in the cycle: nothing set up again.
  ASSERT_TRUE(Nuclear_SF_Rigid_Body_Ahead_Ready(kRigidPattern, kRigidPhase, ps.ns, ps.na, 0));
  EXPECT_EQ(tables.Object_Count, count);

  ++job::Job().Cycle.Cycle_Number;
  auto& a = job::Atom(ellipsoid);
  a.Species = "SASH";
  a.Spc = 3;  // no model records
  EXPECT_FALSE(Nuclear_SF_Rigid_Body_Ahead_Ready(kRigidPattern, kRigidPhase, ps.ns, ps.na, 0));
  EXPECT_FALSE(job::test::recorder().stop_requested());
  float i2 = -1.0f;
  std::vector<float> deriv(kAheadParams, 0.0f);
  scattering::Crystal_Stored_Parts parts;
  const auto& f = st.reflections[1];
  EXPECT_FALSE(Nuclear_SF_Rigid_Body_Ahead(kRigidPattern, 1, kRigidPhase, ps.ns, ps.na, 0, ps.cen, indices(f),
                                           static_cast<float>(f.s2), i2, deriv, parts));
  Nuclear_SF_Rigid_Body(kRigidPattern, 1, kRigidPhase, ps.ns, ps.na, 0, ps.cen, indices(f), static_cast<float>(f.s2),
                        i2);
  EXPECT_TRUE(job::test::recorder().stop_requested());
  reset_rigid_state();
}

// A cylinder whose radius item is negative scatters as its mirror (the
// radius enters as r^2 J1(x)/x, x = Q r sin): the sum takes it without a
// failure of the Bessel functions.
TEST(Rigid_Ahead_Objects, CylinderOfNegativeRadiusAsItsMirror) {
  reset_rigid_state();
  tavelox::textio::open_unit_capture(7);
  const auto& st = rigid_reference("p63_xray");
  Rigid_Phase ps = set_up_rigid(st);
  std::vector<Rigid_Item> items;
  add_extra_atoms(Extra::Objects, ps, items, 48);
  const int cylinder = 20;  // the third extra atom
  ASSERT_EQ(job::Atom(cylinder).Species.view().substr(0, 4), "CYLI");
  for (const auto& f : st.reflections) {
    SCOPED_TRACE(std::to_string(f.h[0]) + " " + std::to_string(f.h[1]) + " " + std::to_string(f.h[2]));
    job::Atom(cylinder).P[19] = 1.2f;
    ++job::Job().Cycle.Cycle_Number;
    const float plus = rigid_float(ps, f.h, f.s2);
    job::Atom(cylinder).P[19] = -1.2f;
    ++job::Job().Cycle.Cycle_Number;
    float minus = 0.0f;
    EXPECT_NO_THROW(minus = rigid_float(ps, f.h, f.s2));
    EXPECT_EQ(minus, plus);
  }
  reset_rigid_state();
}

}  // namespace
}  // namespace refine::reflections::test
