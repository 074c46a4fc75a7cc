// The rigid-body sum computed ahead on the worker pool: every reflection of
// the reference structures (a free atom, standard and satellite groups, a
// three-point frame, a TLS group and a Z-matrix group, with items refined
// through the set-up and the TLS tensors) summed by Nuclear_SF_Rigid_Body on
// the job's thread and by Nuclear_SF_Rigid_Body_Ahead in tasks over 1, 2, 3
// and 8 threads: I2, every derivative and the stored parts (ASFA, BSFA,
// FHASEN) bit for bit. A phase not made ready in the cycle computes nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundations/maths_threads.h"
#include "refine/reflections/tests/test_reflections_rigid_support.h"
#include "refine/scattering/scattering.h"

namespace refine::reflections::test {
namespace {

constexpr std::size_t kAheadParams = 64;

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

class Rigid_Ahead : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { reset_rigid_state(); }
  void TearDown() override {
    tavelox::maths::Set_Thread_Count(0);
    reset_rigid_state();
  }
};

TEST_P(Rigid_Ahead, EveryThreadCountGivesTheJobThreadsBits) {
  const auto& st = rigid_reference(GetParam());
  const int nrefl = static_cast<int>(st.reflections.size());
  const Rigid_Phase ps = set_up_rigid(st, -1, nrefl);
  job::Job().Sizes.MaxPARAM = static_cast<int>(kAheadParams);
  auto& arrays = job::Job().Arrays;
  arrays.DERIV.assign({kAheadParams, 1, 1}, 0, 0.0f);
  number_rigid_items(ahead_items());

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
  int with_derivative = 0;
  for (std::size_t m = 0; m < kAheadParams; ++m) {
    bool any = false;
    for (const Sum_Result& r : plain) any = any || r.deriv[m] != 0.0f;
    with_derivative += any ? 1 : 0;
  }
  EXPECT_GE(with_derivative, 40) << "too few items reach the sum";

  for (int threads : {1, 2, 3, 8}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    // A new cycle: the preparation sets the phase up again on this thread.
    ++job::Job().Cycle.Cycle_Number;
    ASSERT_TRUE(Nuclear_SF_Rigid_Body_Ahead_Ready(kRigidPattern, kRigidPhase, ps.ns, ps.na, 0));
    std::fill(arrays.ASFA.span().begin(), arrays.ASFA.span().end(), -7.0f);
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
      r.a = parts[q].A, r.b = parts[q].B, r.phase = parts[q].Phase;
    });
    tavelox::maths::Set_Thread_Count(0);
    for (int k = 1; k <= nrefl; ++k) {
      SCOPED_TRACE("reflection " + std::to_string(k));
      const auto q = static_cast<std::size_t>(k - 1);
      ASSERT_TRUE(done[q]);
      EXPECT_TRUE(parts[q].Has_A && parts[q].Has_B && parts[q].Has_Phase);
      EXPECT_TRUE(same_bits(ahead[q], plain[q]));
      // Nothing written into the job's arrays by the tasks.
      EXPECT_EQ(rigid_stored_a(k), -7.0f);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cctbx, Rigid_Ahead, ::testing::Values("p21c_xray", "p63_xray", "p63_neutron"),
                         [](const ::testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

// Without the preparation in this cycle (or for another atom count) the
// sum on another thread computes nothing; fixed contributions, which add
// the stored parts, stay on the job's thread.
TEST(Rigid_Ahead_Refused, UnpreparedCycleOtherCallAndFixedContributions) {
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
  EXPECT_FALSE(Nuclear_SF_Rigid_Body_Ahead_Ready(kRigidPattern, kRigidPhase, ps.ns, ps.na, 0));
  job::Microstructure(kRigidPhase).Irf[0] = 0;
  reset_rigid_state();
}

}  // namespace
}  // namespace refine::reflections::test
