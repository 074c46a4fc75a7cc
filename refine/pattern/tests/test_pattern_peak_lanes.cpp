// The general route's pseudo-Voigt peaks in lanes: for a ring of slots
// holding pseudo-Voigt peaks of every kind the point stage meets (with and
// without asymmetry, a clipped asymmetry factor, a forced Gaussian width, no
// width, a negative scale, a Gaussian that underflows to zero with eta 0 so
// that the mix itself is zero, peaks beyond the window) among slots of
// other functions and inactive ones, every run of slots from every start
// (wrapping round the ring) at points across the peaks, with and without
// derivatives, gives in each instruction set the processor has (AVX-512,
// AVX2, the baseline) what the one-peak form of the route (CW_Peak_At with
// the peak state of the job) gives each peak, bit for bit: whether it
// reaches the point, its value and its batch terms.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "refine/pattern/pattern.h"
#include "refine/pattern/pattern_internal.h"
#include "refine/pattern/pattern_normal.h"
#include "refine/pattern/tests/test_pattern_support.h"

namespace {

namespace pat = refine::pattern;
namespace det = refine::pattern::detail;

struct Kernel_Case {
  const char* name;
  det::Block_Kernel kernel;
};
void PrintTo(const Kernel_Case& c, std::ostream* os) { *os << c.name; }

// A pseudo-Voigt peak at position p of width h.
det::Slot_Terms pv_slot(float p, float h, float eta) {
  det::Slot_Terms s;
  s.Active = true;
  s.Phase = 1;
  s.Function = 5;
  s.Position = p;
  s.Fwhm = h;
  s.Eta = eta;
  s.Amplitude = 1234.5f;
  s.Refs3 = 2.75f;
  s.Scale = 0.0123f;
  s.Lor_Str = 0.31f;
  return s;
}

std::vector<det::Slot_Terms> ring_of_slots() {
  std::vector<det::Slot_Terms> r;
  for (int q = 0; q < 7; ++q) r.push_back(pv_slot(30.0f + 0.05f * static_cast<float>(q), 0.08f + 0.01f * static_cast<float>(q), 0.1f * static_cast<float>(q)));
  det::Slot_Terms s = pv_slot(30.1f, 0.09f, 0.45f);
  s.Asymmetry_On = true;
  s.Asym_A = 0.12f, s.Asym_B = -0.03f;
  r.push_back(s);
  s.Asym_A = 40.0f, s.Asym_B = 25.0f;  // a factor that falls to zero or below: clipped
  r.push_back(s);
  s = pv_slot(30.2f, 0.1f, 0.6f);
  s.Gauss_Forced = true;
  r.push_back(s);
  r.push_back(pv_slot(30.15f, 0.0f, 0.5f));   // no width
  r.push_back(pv_slot(30.15f, -0.1f, 0.5f));  // a negative width
  s = pv_slot(30.05f, 0.07f, 0.3f);
  s.Scale = -0.5f;  // the zero terms with their sign
  r.push_back(s);
  // Far in their tails at 30 the Gaussians are exactly 0: with eta 0 the mix is 0 too.
  r.push_back(pv_slot(29.972f, 0.004f, 0.0f));
  r.push_back(pv_slot(29.972f, 0.004f, 0.5f));
  r.push_back(pv_slot(36.0f, 0.05f, 0.5f));   // beyond the window
  s = pv_slot(30.1f, 0.08f, 0.5f);
  s.Function = 7;  // another function: not a lane
  r.push_back(s);
  s = pv_slot(30.1f, 0.08f, 0.5f);
  s.Active = false;
  r.push_back(s);
  for (int q = 0; q < 6; ++q) {
    s = pv_slot(29.9f + 0.07f * static_cast<float>(q), 0.06f + 0.02f * static_cast<float>(q), 0.15f * static_cast<float>(q));
    s.Asymmetry_On = q % 2 == 0;
    s.Asym_A = 0.2f, s.Asym_B = 0.05f;
    r.push_back(s);
  }
  return r;
}

std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

class Peak_Lanes_Forms : public ::testing::TestWithParam<Kernel_Case> {
 protected:
  void SetUp() override { pat::test::Reset_Pattern_State(); }
  void TearDown() override { pat::test::Reset_Pattern_State(); }
};

TEST_P(Peak_Lanes_Forms, EveryLaneGivesTheOnePeakFormsBits) {
  const std::vector<det::Slot_Terms> ring = ring_of_slots();
  const int overlap = static_cast<int>(ring.size());
  det::Module_State& st = det::State();
  st.Slots = ring;
  det::Peak_Lanes lanes;
  lanes.Resize(overlap);
  for (int s = 0; s < overlap; ++s) lanes.Set(s, ring[static_cast<std::size_t>(s)]);
  const float wdt2 = 64.0f;
  int reached = 0, beyond = 0, with_terms = 0;
  for (const bool want : {false, true}) {
    for (const float x : {29.6f, 30.0f, 30.013f, 30.1f, 30.17f, 30.4f, 31.5f}) {
      for (int start = 0; start < overlap; ++start) {
        for (const int count : {1, 5, 9, det::kPeakLanes}) {
          SCOPED_TRACE("x " + std::to_string(x) + " start " + std::to_string(start) + " count " +
                       std::to_string(count) + (want ? " with derivatives" : " without"));
          det::Peak_Lane_Values v;
          det::Pseudo_Voigt_Lanes(lanes, start, count, x, wdt2, want, v, GetParam().kernel);
          for (int j = 0; j < count; ++j) {
            const int slot = (start + j) % overlap;
            const det::Slot_Terms& sl = ring[static_cast<std::size_t>(slot)];
            const bool lane = sl.Active && sl.Function == 5;
            ASSERT_EQ((v.Lanes >> j & 1u) != 0, lane) << "slot " << slot;
            if (!lane) continue;
            float y = 0.0f, peak = 0.0f;
            std::array<float, pat::kKindCount> phi{};
            const int result = det::CW_Peak_At(1, slot, x, want, wdt2, y, phi, peak);
            const bool reach = (v.Reach >> j & 1u) != 0;
            ASSERT_EQ(reach, result >= 1) << "slot " << slot;
            if (!reach) {
              ++beyond;
              continue;
            }
            ++reached;
            EXPECT_EQ(bits(0.0f + v.Add[j]), bits(y)) << "slot " << slot;
            if (!want) continue;
            ASSERT_EQ(result, 2) << "slot " << slot;
            float expected[pat::kKindCount], got[pat::kKindCount];
            det::Slot_Terms_Of(peak, sl.Scale, phi, expected);
            det::Lane_Terms(v, j, got);
            for (int kd = 0; kd < pat::kKindCount; ++kd) {
              EXPECT_EQ(bits(got[kd]), bits(expected[kd])) << "slot " << slot << " kind " << kd;
            }
            ++with_terms;
          }
        }
      }
    }
  }
  EXPECT_GT(reached, 0);
  EXPECT_GT(beyond, 0);
  EXPECT_GT(with_terms, 0);
}

INSTANTIATE_TEST_SUITE_P(Forms, Peak_Lanes_Forms,
                         ::testing::Values(Kernel_Case{"best", det::Block_Kernel::Best},
                                           Kernel_Case{"avx512", det::Block_Kernel::Avx512},
                                           Kernel_Case{"avx2", det::Block_Kernel::Avx2},
                                           Kernel_Case{"baseline", det::Block_Kernel::Sse2}),
                         [](const ::testing::TestParamInfo<Kernel_Case>& i) { return std::string(i.param.name); });

}  // namespace
