// Run defaults: every non-zero default, the zeroing of allocated dynamic
// arrays (unallocated ones skipped), and a second job in the same process
// starting clean, its cell record included.
#include <cmath>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "refine/codes/tests/test_codes_support.h"

namespace refine::codes::test {
namespace {

using job::Job;

// One table row. get is a plain function pointer made from a captureless lambda, so the field is
// read when the test calls it, after the defaults are set, and not when the table is built.
struct Default_Case {
  const char* name;
  float (*get)();
  float expected;
};
// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of its raw
// bytes.
void PrintTo(const Default_Case& c, std::ostream* os) { *os << c.name; }

// Brings integer fields to the table's one float type; the integers expected here, up to 97, are
// exact in a float.
float f(int v) { return static_cast<float>(v); }

// In these rows round brackets count from 1 and square brackets from 0, so CorrectionKind2 reads
// index [1]. Some rows come in pairs to show that a default belongs to one index only: Lambda1 is
// 1.54056 for pattern 1 and 0 for pattern 2, and the scale is 0.001 in pattern 1 and 0 in pattern
// 2. The last two rows expect 0, which tells something because spoil() leaves their fields
// non-zero.
const Default_Case kDefaults[] = {
    {"Nph", [] { return f(Job().Control.Nph); }, 1},
    {"Vmf", [] { return f(Job().Control.Vmf); }, 1},
    {"NCY", [] { return f(Job().Control.NCY); }, 1},
    {"Eps", [] { return Job().Control.Eps; }, 0.1f},
    {"R_at", [] { return Job().Control.R_at; }, 1.0f},
    {"R_an", [] { return Job().Control.R_an; }, 1.0f},
    {"R_pr", [] { return Job().Control.R_pr; }, 1.0f},
    {"R_gl", [] { return Job().Control.R_gl; }, 1.0f},
    {"PlotPattern", [] { return f(Job().Control.Plot_Pattern); }, 1},
    {"JobLastPattern", [] { return f(job::Pattern(80).Job); }, 2},
    {"Npr", [] { return f(job::Pattern(40).Npr); }, 7},
    {"Ioc", [] { return f(job::Pattern(2).Ioc); }, 1},
    {"Prf", [] { return f(job::Pattern(2).Prf); }, 1},
    {"Iabscor", [] { return f(job::Pattern(2).Iabscor); }, 2},
    {"Thmin", [] { return job::Pattern(2).Thmin; }, 1.0f},
    {"Step", [] { return job::Pattern(2).Step; }, 0.02f},
    {"Thmax", [] { return job::Pattern(2).Thmax; }, 150.0f},
    {"Bkpos", [] { return job::Pattern(3).Bkpos; }, 40.0f},
    {"Wdt", [] { return job::Pattern(3).Wdt; }, 8.0f},
    {"Cthm", [] { return job::Pattern(3).Cthm; }, 0.91f},
    {"VarianceScale", [] { return job::Pattern(3).Variance_Scale; }, 1.0f},
    {"CorrectionKind2", [] { return f(job::Pattern(5).Correction_Kinds[1]); }, 1},
    {"CorrectionTable", [] { return job::Pattern(5).Correction_Coefficients[1][149]; }, 1.0f},
    {"Lambda1", [] { return job::Pattern(1).Lambda1; }, 1.54056f},
    {"Lambda2", [] { return job::Pattern(1).Lambda2; }, 1.54439f},
    {"RatioFirst", [] { return job::Pattern(1).Ratio[0]; }, 1.0f},
    {"Ratio", [] { return job::Pattern(1).Ratio[1]; }, 0.5f},
    {"Lambda1SecondPattern", [] { return job::Pattern(2).Lambda1; }, 0.0f},
    {"RatioSecondPattern", [] { return job::Pattern(2).Ratio[1]; }, 0.0f},
    {"MaxAmplitude", [] { return job::Phase(16).Max_Amplitude; }, 2.0f},
    {"MaxDst", [] { return job::Phase(16).Max_dst; }, 2.5f},
    {"SpRefBase", [] { return f(job::Phase(7).SpRef_Base); }, 97},
    {"Jtyp", [] { return f(job::Phase_Pattern(1, 1).Jtyp); }, 2},
    {"JtypOtherPhase", [] { return f(job::Phase_Pattern(2, 1).Jtyp); }, 0},
    {"Scale", [] { return Job().Phase_Parameters.slot(1, 1, 1).Value; }, 0.001f},
    {"U", [] { return Job().Phase_Parameters.slot(1, 1, 3).Value; }, 0.004133f},
    {"V", [] { return Job().Phase_Parameters.slot(1, 1, 4).Value; }, -0.007618f},
    {"W", [] { return Job().Phase_Parameters.slot(1, 1, 5).Value; }, 0.006255f},
    {"X", [] { return Job().Phase_Parameters.slot(1, 1, 15).Value; }, 0.018961f},
    {"ScaleOtherPattern", [] { return Job().Phase_Parameters.slot(1, 2, 1).Value; }, 0.0f},
    {"Contribution", [] { return f(job::Phase_Pattern(1, 1).Contribution); }, 0},
    {"RefinedCount", [] { return f(Job().Control.Refined_Parameter_Count); }, 0},
};

// Each row becomes a test of its own, so a default is checked from a freshly spoiled job and a
// failure names its row.
class Defaults : public ::testing::TestWithParam<Default_Case> {};

// Every field is first spoiled, so a default that is not set shows.
void spoil() {
  // The spoiled values differ from those the table expects, for example 9 against 1 for Nph and 77
  // against 0 for the count; an equal value would let an unset field pass.
  Job().Control.Nph = 9;
  Job().Control.Aut = true;
  Job().Control.Refined_Parameter_Count = 77;
  Job().Control.Eps = 7.0f;
  // The loop takes in all patterns, since pattern 2 has to come back to Lambda1 0 while pattern 1
  // gets 1.54056; both start from 9 here.
  for (auto& p : Job().Patterns) {
    p.Job = -3;
    p.Lambda1 = 9.0f;
    p.Ratio = {9.0f, 9.0f};
    p.Correction_Coefficients[1][149] = 9.0f;
  }
  for (auto& p : Job().Phase_Areas.Phases) {
    p.Nat = 12;
    p.Structure_Fixed = true;
    // Spoiled with 0 because the default, 2.5, is the non-zero one.
    p.Max_dst = 0.0f;
    p.SpRef_Base = 3;
  }
  for (auto& pp : Job().Phase_Areas.Phase_Patterns) {
    pp.Contribution = 1;
    // 5 has to become 2 for phase 1 and 0 for phase 2, so the reset must tell the phases apart.
    pp.Jtyp = 5;
  }
  // The three members are value, codeword and parameter number. The scale of pattern 2 must end at
  // 0, and U of pattern 1, on the next line, at 0.004133.
  Job().Phase_Parameters.slot(1, 2, 1) = {5.0f, 11.0f, 1};
  Job().Phase_Parameters.slot(1, 1, 3) = {5.0f, 11.0f, 1};
}

TEST_P(Defaults, HoldAfterSetRunDefaults) {
  spoil();
  Set_Run_Defaults();
  EXPECT_FLOAT_EQ(GetParam().get(), GetParam().expected);
}

// The row names become part of the test names, so they must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Codes, Defaults, ::testing::ValuesIn(kDefaults),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(DefaultArrays, AllocatedAreZeroedOthersSkipped) {
  // The first three arrays get a fill unlike their cleared value (3.0, 'x' and a text), so that
  // the clearing can be seen.
  Job().Arrays.VALX.assign({501, 1, 1}, 0, 3.0f);
  Job().Arrays.Code_ph.assign({4, 80, 1}, 0, 'x');
  Job().Arrays.NAMPAR.assign({3, 1, 1}, 0, FixedText<20>("Scale_ph1"));
  Job().Arrays.WGHT.assign({2, 1, 1}, 0, job::Weight_Record{});
  Set_Run_Defaults();
  for (float v : Job().Arrays.VALX.span()) ASSERT_EQ(v, 0.0f);
  // Character arrays are cleared to blanks, not to zero bytes.
  for (char c : Job().Arrays.Code_ph.span()) ASSERT_EQ(c, ' ');
  EXPECT_TRUE(Job().Arrays.NAMPAR(2).blank());
  EXPECT_EQ(Job().Arrays.WGHT(1).Values, (std::array<float, 6>{}));
  // Clearing keeps the allocation. DERIV is not assigned here and has to stay unallocated with
  // size 0: setting the defaults must not create arrays.
  EXPECT_TRUE(Job().Arrays.VALX.allocated());
  EXPECT_FALSE(Job().Arrays.DERIV.allocated());
  EXPECT_EQ(Job().Arrays.DERIV.size(), 0u);
}

// Right after the allocation the arrays are left as the allocation filled
// them: every array then holds, bit for bit, what a full clearing gives it
// (the weights included, whose allocation value is not their cleared one).
TEST(DefaultArrays, AFreshAllocationHoldsWhatAFullClearingGives) {
  job::test::Set_Small_Sizes({.patterns = 2, .points = 30, .reflections = 9, .parameters = 5, .overlaps = 4});
  ASSERT_TRUE(job::Allocate_Dynamic_Arrays());
  Set_Run_Defaults(Fresh_Arrays::Yes);
  std::vector<std::pair<std::string, std::vector<unsigned char>>> fresh;
  job::for_each_dynamic_array(Job().Arrays, [&](std::string_view name, auto& array) {
    // The bytes are copied because the second call below writes to the same storage. Comparing
    // bytes instead of values also tells -0.0 from 0.0. sizeof does not evaluate array(0), so an
    // empty array is not indexed.
    const auto* bytes = reinterpret_cast<const unsigned char*>(array.data());
    fresh.emplace_back(std::string(name), std::vector<unsigned char>(bytes, bytes + array.size() * sizeof(array(0))));
  });
  Set_Run_Defaults(Fresh_Arrays::No);
  // k pairs the arrays by position, which relies on both passes visiting them in the same order;
  // at() throws if the second pass finds more arrays than the first.
  std::size_t k = 0;
  job::for_each_dynamic_array(Job().Arrays, [&](std::string_view name, auto& array) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(array.data());
    EXPECT_EQ(fresh.at(k).second, std::vector<unsigned char>(bytes, bytes + array.size() * sizeof(array(0)))) << name;
    ++k;
  });
  EXPECT_EQ(Job().Arrays.WGHT(1).Values, (std::array<float, 6>{}));
}

TEST(DefaultJobs, ProfileWorkValuesStartAtZero) {
  // The profile work values outlive a single job, so they are made non-zero first; otherwise the
  // zeros checked below could simply be those of the program start.
  job::Current_Profile().Phase = 3;
  job::Current_Profile().Fwhm = 0.12f;
  job::Current_Profile().Peak_Position = 41.5f;
  job::Current_Profile().Asymmetry_On = true;
  Set_Run_Defaults();
  EXPECT_EQ(job::Current_Profile().Phase, 0);
  EXPECT_EQ(job::Current_Profile().Fwhm, 0.0f);
  EXPECT_EQ(job::Current_Profile().Peak_Position, 0.0f);
  EXPECT_FALSE(job::Current_Profile().Asymmetry_On);
}

TEST(DefaultJobs, SecondJobStartsCleanWithItsOwnCell) {
  // First job: a phase with an atom, a cell record built from its first pattern.
  Set_Run_Defaults();
  job::Phase(1).Laue = 3;
  job::Phase(1).Nat = 1;
  job::Atom(1).Label = "Pb1";
  job::Atom(1).C[0] = 11.0f;
  job::Atom(1).N[0] = 1;
  Vector(1, 1).K[0] = {0.5f, 21.0f, 2};
  Phase_Areas(1).Phase_Name_Line = "PbO VARY xyz";
  job::Global_Slot(3, 7) = {1.0f, 31.0f, 3};
  Areas().Working_Cell = {4, 5, 6, 90, 90, 90};
  // Builds the cell record of phase 1 from Working_Cell and raises Cell_Filled. The ASSERT makes
  // sure there is a record to clear, or the EXPECT_FALSE further down would prove nothing.
  Cell_Constraints_By_System(1, 1);
  ASSERT_TRUE(Phase_Areas(1).Cell_Filled);
  // Second job in the same process.
  Set_Run_Defaults();
  EXPECT_EQ(job::Phase(1).Nat, 0);
  EXPECT_EQ(job::Phase(1).Laue, 0);
  EXPECT_TRUE(job::Atom(1).Label.blank());
  EXPECT_EQ(job::Atom(1).C[0], 0.0f);
  EXPECT_EQ(job::Atom(1).N[0], 0);
  EXPECT_EQ(Vector(1, 1).K[0].Code, 0.0f);
  EXPECT_TRUE(Phase_Areas(1).Phase_Name_Line.blank());
  EXPECT_EQ(job::Global_Slot(3, 7).Number, 0);
  EXPECT_EQ(Areas().Working_Cell, (std::array<float, 6>{}));
  EXPECT_FALSE(Phase_Areas(1).Cell_Filled);
  // With Laue 4 the second length follows the first, so 7, 9, 8 gives 7 and 7. Neither can come
  // from the first job's 4, 5, 6, which shows that the record was built anew.
  job::Phase(1).Laue = 4;
  Areas().Working_Cell = {7, 9, 8, 90, 90, 90};
  Cell_Constraints_By_System(1, 1);
  EXPECT_FLOAT_EQ(Phase_Areas(1).Cell.Cell_Lengths[0], 7.0f);
  EXPECT_FLOAT_EQ(Phase_Areas(1).Cell.Cell_Lengths[1], 7.0f);
}

}  // namespace
}  // namespace refine::codes::test
