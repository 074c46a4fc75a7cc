// Operations on the profile table: smoothing kind rules, difference, sum and
// average with propagated variances, multiplying/shifting/normalising, and
// the efficiency file with its correction. Expected values are the worked
// examples of the commands and plain arithmetic identities.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/textio_format.h"
#include "profile_tools/operations/profile_operations.h"
#include "profile_tools/operations/profile_operations_kernels.h"
#include "test_profile_operations_support.h"

namespace plot::profile_tools {
namespace {

using test::add_slot;
using test::filled;
using test::ramp;

// Limits expected of a profile without points: the minimum stands at the largest float and the
// maximum at its negative.
constexpr float kHuge = std::numeric_limits<float>::max();

// A scratch folder per test, removed afterwards.
class ScratchDir : public ::testing::Test {
 protected:
  // The process id keeps two runs at the same time apart, and the test name separates the tests of
  // one run. Anything left under the same name by an earlier process is removed before the folder
  // is created, so checks that a file does not exist start from an empty folder.
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("profile_ops_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  // A file that cannot be opened gives "", just as an empty one does. Where that difference
  // matters, the test also checks the return value of the write or whether the file exists.
  static std::string slurp(const std::string& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // The stream is a temporary, so it is closed and flushed at the end of the statement and the
  // text is on disk before the operation under test opens the file.
  void write(const std::string& name, const std::string& text) const { std::ofstream(path(name)) << text; }
  std::filesystem::path dir_;
};

// ---- Arithmetic: one table of cases

struct ArithCase {
  // Becomes part of the googletest name through arith_name, so it must be unique in the table and
  // hold just letters, digits and underscores.
  const char* name;
  // Builds the slots and runs the operation; returns the message ("" on success).
  std::string (*run)();
  // This field also chooses the path of the test: an empty vector means the run must be refused,
  // and then file holds the expected message instead of a file name.
  std::vector<float> y;    // expected Y of the new slot (empty: refused)
  std::vector<float> var;  // expected variances
  const char* kind;
  const char* file;
};

// Slot 1 is subtracted from itself. The values cancel, but the variances still add as if the two
// were independent: 1+1, 2+2, 3+3 gives 2, 4, 6.
std::string run_a_minus_a() {
  add_slot("DATA", "a.dat", {1, 2, 3}, {5, 7, 9}, {1, 2, 3});
  int status = 1;
  std::string msg;
  Difference_Of_Profiles(1, 1, status, msg);
  return status == 0 ? "" : msg;
}
// The first slot given is the one subtracted from: 5-4, 7-8, 9-9 gives 1, -1, 0, so swapped
// arguments would show in the signs. The variances add to 1+2, 1+3, 1+4.
std::string run_smoothed_minus_raw() {
  add_slot("SMOO", "s.dat", {1, 2, 3}, {5, 7, 9}, {1, 1, 1});
  add_slot("DATA", "r.dat", {1, 2, 3}, {4, 8, 9}, {2, 3, 4});
  int status = 1;
  std::string msg;
  Difference_Of_Profiles(1, 2, status, msg);
  return status == 0 ? "" : msg;
}
// Variances on one side are not enough: slot 2 has them, slot 1 does not, and the new profile must
// have none rather than a copy of slot 2's.
std::string run_diff_without_sigma() {
  add_slot("DATA", "a.dat", {1, 2}, {5, 7});
  add_slot("DATA", "b.dat", {1, 2}, {1, 1}, {1, 1});
  int status = 1;
  std::string msg;
  Difference_Of_Profiles(1, 2, status, msg);
  return status == 0 ? "" : msg;
}
// The third position differs by one float step, the smallest difference possible, so a comparison
// with any tolerance would wrongly accept the pair.
std::string run_diff_other_x() {
  add_slot("DATA", "a.dat", {1, 2, 3}, {5, 7, 9});
  add_slot("DATA", "b.dat", {1, 2, std::nextafter(3.0f, 4.0f)}, {5, 7, 9});
  int status = 1;
  std::string msg;
  Difference_Of_Profiles(1, 2, status, msg);
  return msg;
}
// NaN is not equal to itself, so even a profile minus itself is refused once a position is NaN. A
// shortcut for equal slot numbers would break this.
std::string run_diff_nan_x() {
  add_slot("DATA", "a.dat", {1, std::nanf("")}, {5, 7});
  int status = 1;
  std::string msg;
  Difference_Of_Profiles(1, 1, status, msg);
  return msg;
}
// The shared positions agree, so the refusal must come from the point count, with its own message
// rather than the one about X arrays.
std::string run_diff_other_size() {
  add_slot("DATA", "a.dat", {1, 2, 3}, {5, 7, 9});
  add_slot("DATA", "b.dat", {1, 2}, {5, 7});
  int status = 1;
  std::string msg;
  Difference_Of_Profiles(1, 2, status, msg);
  return msg;
}
// Points and positions are the same in both slots; the kind of the second one is the sole reason
// for the refusal.
std::string run_diff_prf_b() {
  add_slot("DATA", "a.dat", {1, 2}, {5, 7});
  add_slot("PRF", "b.prf", {1, 2}, {5, 7});
  int status = 1;
  std::string msg;
  Difference_Of_Profiles(1, 2, status, msg);
  return msg;
}
// Operation 0 is the sum: 1+2+3 = 6 at both points, with variances 1+2+3 = 6 and 1+2+4 = 7. The
// mixed kinds show that RAW and AVER profiles may be summed with DATA.
std::string run_sum_123() {
  add_slot("DATA", "one", {1, 2}, filled(2, 1), {1, 1});
  add_slot("RAW", "two", {1, 2}, filled(2, 2), {2, 2});
  add_slot("AVER", "three", {1, 2}, filled(2, 3), {3, 4});
  bool error = true;
  std::string msg;
  const std::vector<int> sel = {1, 2, 3};
  Sum_Average_Of_Profiles(0, sel, error, msg);
  return error ? msg : "";
}
// Operation 1 is the average of the same numbers: values are divided by 3, variances by 3 squared,
// which gives 2 with 6/9 and 7/9.
std::string run_average_123() {
  add_slot("DATA", "one", {1, 2}, filled(2, 1), {1, 1});
  add_slot("SUMM", "two", {1, 2}, filled(2, 2), {2, 2});
  add_slot("DATA", "three", {1, 2}, filled(2, 3), {3, 4});
  bool error = true;
  std::string msg;
  const std::vector<int> sel = {1, 2, 3};
  Sum_Average_Of_Profiles(1, sel, error, msg);
  return error ? msg : "";
}
// One of three profiles has no variances: propagating the other two would
// give (100 + 9) / 9 for the average, too small; the reference's stay.
std::string run_average_one_without_sigma() {
  add_slot("DATA", "one", {1, 2}, filled(2, 1), {100, 100});
  add_slot("DATA", "two", {1, 2}, filled(2, 2), {9, 9});
  add_slot("DATA", "three", {1, 2}, filled(2, 3));
  bool error = true;
  std::string msg;
  const std::vector<int> sel = {1, 2, 3};
  Sum_Average_Of_Profiles(1, sel, error, msg);
  return error ? msg : "";
}
// The gap is in the middle, so a check of just the first or last profile would miss it. The result
// keeps the first profile's 4 and 5, not the partial sums 4+3 = 7 and 5+4 = 9.
std::string run_sum_middle_without_sigma() {
  add_slot("DATA", "one", {1, 2}, filled(2, 1), {4, 5});
  add_slot("DATA", "two", {1, 2}, filled(2, 2));
  add_slot("DATA", "three", {1, 2}, filled(2, 3), {3, 4});
  bool error = true;
  std::string msg;
  const std::vector<int> sel = {1, 2, 3};
  Sum_Average_Of_Profiles(0, sel, error, msg);
  return error ? msg : "";
}
// Averaging two equal profiles leaves the values alone and halves the variance: (2+2) / 2 squared
// = 1.
std::string run_average_identical() {
  add_slot("DATA", "a", {1, 2, 3}, {4, 9, 1}, {2, 2, 2});
  add_slot("DATA", "a2", {1, 2, 3}, {4, 9, 1}, {2, 2, 2});
  bool error = true;
  std::string msg;
  const std::vector<int> sel = {1, 2};
  Sum_Average_Of_Profiles(1, sel, error, msg);
  return error ? msg : "";
}
// Slot 1 has three points but is not selected, so its length must not count. The reference is the
// first entry of the selection, slot 2, and the sums are 1+3 = 4 and 2+4 = 6.
std::string run_sum_reference_later_slot() {
  add_slot("DATA", "long", {1, 2, 3}, {9, 9, 9});
  add_slot("DATA", "b", {1, 2}, {1, 2});
  add_slot("DATA", "c", {1, 2}, {3, 4});
  bool error = true;
  std::string msg;
  const std::vector<int> sel = {2, 3};
  Sum_Average_Of_Profiles(0, sel, error, msg);
  return error ? msg : "";
}
// The literal rounds to the float right after 2, so positions are compared exactly here too.
std::string run_sum_other_positions() {
  add_slot("DATA", "a", {1, 2}, {1, 2});
  add_slot("DATA", "b", {1, 2.0000002f}, {1, 2});
  bool error = false;
  std::string msg;
  const std::vector<int> sel = {1, 2};
  Sum_Average_Of_Profiles(0, sel, error, msg);
  return msg;
}
// A different number of points is reported with the message about the X step size; the message
// about positions belongs to profiles of equal length.
std::string run_sum_other_count() {
  add_slot("DATA", "a", {1, 2}, {1, 2});
  add_slot("DATA", "b", {1, 2, 3}, {1, 2, 3});
  bool error = false;
  std::string msg;
  const std::vector<int> sel = {1, 2};
  Sum_Average_Of_Profiles(0, sel, error, msg);
  return msg;
}
std::string run_sum_one() {
  add_slot("DATA", "a", {1, 2}, {1, 2});
  bool error = false;
  std::string msg;
  const std::vector<int> sel = {1};
  Sum_Average_Of_Profiles(0, sel, error, msg);
  return msg;
}
// An empty selection has its own message, distinct from the one for a single profile.
std::string run_sum_none() {
  add_slot("DATA", "a", {1, 2}, {1, 2});
  bool error = false;
  std::string msg;
  Sum_Average_Of_Profiles(0, {}, error, msg);
  return msg;
}

std::string arith_name(const ::testing::TestParamInfo<ArithCase>& info) { return info.param.name; }
// Found by googletest through the namespace of the type, so it must stay in the same namespace as
// ArithCase. Failures then show the case name instead of raw bytes.
void PrintTo(const ArithCase& c, std::ostream* os) { *os << c.name; }

class ArithmeticCases : public ::testing::TestWithParam<ArithCase> {};

// The registered resets leave an empty table before each case, so the slots a run adds start at 1
// and match the numbers it passes on. The run must come first, as it creates the profile that is
// then read from the last slot.
TEST_P(ArithmeticCases, NewProfileValuesVariancesAndRefusals) {
  const ArithCase& c = GetParam();
  const std::string msg = c.run();
  Profile_Table_Type& t = Profile_Table();
  if (c.y.empty()) {
    EXPECT_EQ(msg, c.file);
    return;
  }
  ASSERT_EQ(msg, "");
  const Diffraction_Pattern_Type& r = t.Mono(t.nperfiles);
  ASSERT_EQ(r.Y.size(), c.y.size());
  for (std::size_t i = 0; i < c.y.size(); ++i) EXPECT_FLOAT_EQ(r.Y[i], c.y[i]) << "point " << i;
  EXPECT_EQ(r.Sigma.size(), c.var.size());
  // Bounded by both sizes: after a size mismatch, which does not stop the test, the loop must not
  // read past the shorter vector.
  for (std::size_t i = 0; i < c.var.size() && i < r.Sigma.size(); ++i) EXPECT_FLOAT_EQ(r.Sigma[i], c.var[i]) << i;
  // The limits must come from the new values, not be carried over from a source: for 1, -1, 0 they
  // are -1 and 1.
  EXPECT_FLOAT_EQ(r.Y_Min, *std::min_element(c.y.begin(), c.y.end()));
  EXPECT_FLOAT_EQ(r.Y_Max, *std::max_element(c.y.begin(), c.y.end()));
  EXPECT_EQ(t.Prf(t.nperfiles).Kind, c.kind);
  // The comparison above accepts the short text; view() gives the whole stored field, which must
  // be blank-padded to ten characters: "DIFF" and six blanks.
  EXPECT_EQ(t.Prf(t.nperfiles).Kind.view(), std::string(c.kind) + std::string(10 - std::string(c.kind).size(), ' '));
  EXPECT_EQ(t.Prf(t.nperfiles).Filename, c.file);
}

// Columns follow ArithCase. Refused rows leave the values, variances and kind empty and put the
// message in the last column. Messages are compared exactly, so the blank that ends the one about
// different positions counts.
const ArithCase kArithCases[] = {
    {"AminusA", run_a_minus_a, {0, 0, 0}, {2, 4, 6}, "DIFF", "<difference>"},
    {"SmoothedMinusRaw", run_smoothed_minus_raw, {1, -1, 0}, {3, 4, 5}, "DIFF", "<difference>"},
    {"DifferenceWithoutSigmaStaysWithout", run_diff_without_sigma, {4, 6}, {}, "DIFF", "<difference>"},
    {"DifferenceOtherX", run_diff_other_x, {}, {}, "", "X arrays of each profiles are diferents"},
    {"DifferenceNanX", run_diff_nan_x, {}, {}, "", "X arrays of each profiles are diferents"},
    {"DifferenceOtherSize", run_diff_other_size, {}, {}, "", "Size of selected profiles must be the same"},
    {"DifferencePrfB", run_diff_prf_b, {}, {}, "", "Difference operation in PRF file is not permitted"},
    {"SumOneTwoThree", run_sum_123, {6, 6}, {6, 7}, "SUMM", "<summation>"},
    {"AverageOneTwoThree", run_average_123, {2, 2}, {6.0f / 9, 7.0f / 9}, "AVER", "<Average>"},
    {"AverageOneWithoutSigmaKeepsReference", run_average_one_without_sigma, {2, 2}, {100, 100}, "AVER", "<Average>"},
    {"SumMiddleWithoutSigmaKeepsReference", run_sum_middle_without_sigma, {6, 6}, {4, 5}, "SUMM", "<summation>"},
    {"AverageOfTwoIdentical", run_average_identical, {4, 9, 1}, {1, 1, 1}, "AVER", "<Average>"},
    {"SumReferenceIsFirstTicked", run_sum_reference_later_slot, {4, 6}, {}, "SUMM", "<summation>"},
    {"SumOtherPositions", run_sum_other_positions, {}, {}, "",
     "ERROR: The points of selected profiles are at different positions "},
    {"SumOtherCount", run_sum_other_count, {}, {}, "", "ERROR: The X step size of selected profiles are not equal"},
    {"SumOnlyOne", run_sum_one, {}, {}, "", "ERROR: Only one profile selected to make sum/average"},
    {"SumNone", run_sum_none, {}, {}, "", "ERROR: No profile selected to make sum/average"},
};
INSTANTIATE_TEST_SUITE_P(ProfileOperations, ArithmeticCases, ::testing::ValuesIn(kArithCases), arith_name);

TEST(ProfileOperationsDifference, TitleEntriesAndRefusalLeaveTableAlone) {
  add_slot("DATA", "alpha.dat", {1, 2}, {3, 4});
  // Fills slots 2 to 12, so that the list is tried with numbers of one and two digits and with a
  // name too long for an entry.
  for (int i = 2; i <= 12; ++i) add_slot("DATA", i == 12 ? "abcdefghijklmnopqrstuvwxyz" : "x", {1, 2}, {1, 1});
  // The number is right-aligned in five columns, then come a point, a blank and at most 13
  // characters of the name, 20 in total. A short name is not padded.
  EXPECT_EQ(Difference_List_Entry(12), "   12. abcdefghijklm");
  EXPECT_EQ(Difference_List_Entry(7), "    7. x");
  int status = 0;
  std::string msg;
  Difference_Of_Profiles(1, 1, status, msg);
  ASSERT_EQ(status, 0);
  Profile_Table_Type& t = Profile_Table();
  // Twelve slots were filled, so the difference is appended as slot 13.
  EXPECT_EQ(t.nperfiles, 13);
  EXPECT_EQ(Profile_Table().Mono(13).Title.trimmed(), "Difference of profiles: alpha.dat - alpha.dat");
  EXPECT_EQ(Profile_Table().Mono(13).Y_Min, 0.0f);
  EXPECT_EQ(Profile_Table().Mono(13).Y_Max, 0.0f);
  // The copy is deep: changing the new slot leaves slot 1.
  Profile_Table().Mono(13).X[0] = 99.0f;
  EXPECT_EQ(Profile_Table().Mono(1).X[0], 1.0f);
  // Two profiles without points give the empty limits.
  add_slot("DATA", "e1", {}, {});
  Difference_Of_Profiles(14, 14, status, msg);
  ASSERT_EQ(status, 0);
  // The limits are inverted, minimum above maximum, so a reader of an empty profile must not treat
  // them as a range.
  EXPECT_EQ(Profile_Table().Mono(15).Y_Min, kHuge);
  EXPECT_EQ(Profile_Table().Mono(15).Y_Max, -kHuge);
}

// With Sigma holding standard deviations the squares are added and the root is taken: 3 and 4 give
// sqrt(9+16) = 5. Adding them as if they were variances would give 7.
TEST(ProfileOperationsDifference, StandardDeviationsCombineAsVariances) {
  add_slot("DATA", "a", {1}, {5}, {3});
  add_slot("DATA", "b", {1}, {1}, {4});
  Profile_Table().Mono(1).Sigma_Is_Variance = false;
  Profile_Table().Mono(2).Sigma_Is_Variance = false;
  int status = 1;
  std::string msg;
  Difference_Of_Profiles(1, 2, status, msg);
  ASSERT_EQ(status, 0);
  EXPECT_FLOAT_EQ(Profile_Table().Mono(3).Sigma[0], 5.0f);
}

// A full table refuses every new profile and changes nothing.
TEST(ProfileOperationsTable, FullTableRefusesNewProfiles) {
  add_slot("DATA", "a", {1, 2, 3, 4, 5, 6}, {1, 5, 2, 8, 3, 4});
  add_slot("DATA", "b", {1, 2, 3, 4, 5, 6}, {1, 1, 1, 1, 1, 1});
  Profile_Table_Type& t = Profile_Table();
  // Only the counter is moved to the limit; the slots in between stay empty. That makes the last
  // check meaningful: slot kMaxProfiles would hold points if an operation had written there in
  // spite of the refusal.
  t.nperfiles = kMaxProfiles;
  const std::vector<float> before = t.Mono(1).Y;
  int status = 0;
  std::string msg;
  Difference_Of_Profiles(1, 2, status, msg);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(msg, kTableFullMessage);
  bool error = false;
  const std::vector<int> sel = {1, 2};
  Sum_Average_Of_Profiles(0, sel, error, msg);
  EXPECT_TRUE(error);
  EXPECT_EQ(msg, kTableFullMessage);
  // Both methods must refuse when asked for a new profile. The file path cannot be written, so an
  // attempt at the file would show up as a different message.
  for (Smoothing_Method m : {Smoothing_Method::Polynomial, Smoothing_Method::Fourier}) {
    Smoothing_Request rq;
    rq.method = m;
    rq.new_profile = true;
    const Operation_Result r = Smooth_Profiles(rq, "/nonexistent/never.eff");
    EXPECT_TRUE(r.error);
    EXPECT_EQ(r.message, kTableFullMessage);
  }
  EXPECT_EQ(t.nperfiles, kMaxProfiles);
  EXPECT_EQ(t.Mono(1).Y, before);
  EXPECT_TRUE(t.Mono(kMaxProfiles).Y.empty());
}

// ---- Smoothing kind rules

struct KindRule {
  // The first profile's kind, and for each method whether smoothing must accept it. The test
  // expects Smoothing_Accepts and Smooth_Profiles to agree on this.
  const char* kind;
  bool polynomial;
  bool fourier;
};
void PrintTo(const KindRule& k, std::ostream* os) { *os << k.kind; }

class SmoothingKinds : public ::testing::TestWithParam<KindRule> {};

TEST_P(SmoothingKinds, AcceptOrRefuseTheFirstProfile) {
  const KindRule& k = GetParam();
  for (Smoothing_Method m : {Smoothing_Method::Polynomial, Smoothing_Method::Fourier}) {
    SCOPED_TRACE(m == Smoothing_Method::Polynomial ? "polynomial" : "fourier");
    // The registered reset runs once per test, but this loop needs a fresh table for each method:
    // otherwise the second pass would add slot 2 and look at a slot 1 that is already smoothed.
    Reset_Profile_Table();
    // The spike of 30 makes smoothing visible. Slot 1 must differ from these values exactly when
    // the kind is accepted, so a refusal that still changed the data would fail.
    const std::vector<float> y = {1, 2, 30, 4, 5, 6, 7};
    add_slot(k.kind, "p.dat", ramp(7, 1, 1), y);
    const bool accepted = m == Smoothing_Method::Polynomial ? k.polynomial : k.fourier;
    EXPECT_EQ(Smoothing_Accepts(m, Profile_Table().Prf(1)), accepted);
    Smoothing_Request rq;
    rq.method = m;
    const Operation_Result r = Smooth_Profiles(rq);
    EXPECT_EQ(r.error, !accepted);
    EXPECT_EQ(r.message, accepted ? "" : "Operation not permitted over this profile type");
    EXPECT_EQ(Profile_Table().Mono(1).Y != y, accepted);
  }
}

// Fourier smoothing takes DATA and SMOO; polynomial smoothing also takes sums, averages,
// differences and RAW. PRF and MONO are refused by both.
const KindRule kKindRules[] = {
    {"DATA", true, true},  {"SMOO", true, true},  {"SUMM", true, false}, {"AVER", true, false},
    {"DIFF", true, false}, {"RAW", true, false},  {"PRF", false, false}, {"MONO", false, false},
};
INSTANTIATE_TEST_SUITE_P(ProfileOperations, SmoothingKinds, ::testing::ValuesIn(kKindRules),
                         [](const ::testing::TestParamInfo<KindRule>& i) { return std::string(i.param.kind); });

TEST(ProfileOperationsSmoothing, AllProfilesSkipRefusedKindsWithTheirMessage) {
  add_slot("DATA", "one.dat", ramp(8, 1, 1), {1, 2, 9, 4, 5, 1, 7, 8});
  add_slot("PRF", "two.prf  ", ramp(8, 1, 1), {1, 2, 9, 4, 5, 1, 7, 8});
  add_slot("SMOO", "three", ramp(8, 1, 1), {1, 2, 9, 4, 5, 1, 7, 8});
  Smoothing_Request rq;
  rq.method = Smoothing_Method::Fourier;
  // Choice 2 runs over the whole table. A refused kind is then skipped with a note and the result
  // is no error, unlike the single-profile case, where it is an error.
  rq.choice = 2;
  const Operation_Result r = Smooth_Profiles(rq);
  EXPECT_FALSE(r.error);
  ASSERT_EQ(r.notes.size(), 1u);
  // The trailing blanks of the stored file name are cut, and a carriage return separates the name
  // from the rest of the note.
  EXPECT_EQ(r.notes[0], "Profile two.prf\ris not of DATA type. It will be ignored");
  const std::vector<float> raw = {1, 2, 9, 4, 5, 1, 7, 8};
  EXPECT_NE(Profile_Table().Mono(1).Y, raw);
  EXPECT_EQ(Profile_Table().Mono(2).Y, raw);
  EXPECT_NE(Profile_Table().Mono(3).Y, raw);
  rq.method = Smoothing_Method::Polynomial;
  // The wording of the note depends on the method. at() throws if no note came back, so a missing
  // note fails the test instead of reading outside the vector.
  EXPECT_EQ(Smooth_Profiles(rq).notes.at(0), "Profile two.prf\ris of PRF type. It will be ignored");
}

TEST(ProfileOperationsSmoothing, NewProfileIsAFullCopyWithSmoothedValuesAndNewLimits) {
  const std::vector<float> y = {1, 2, 90, 4, 5, 6, 7};
  add_slot("DATA", "raw.dat", ramp(7, 10, 0.5f), y, filled(7, 2));
  Smoothing_Request rq;
  rq.number = 20;
  rq.new_profile = true;
  const Operation_Result r = Smooth_Profiles(rq);
  ASSERT_FALSE(r.error) << r.message;
  EXPECT_EQ(r.new_slot, 2);
  Profile_Table_Type& t = Profile_Table();
  // With new_profile set, the source slot must keep its raw counts.
  EXPECT_EQ(t.Mono(1).Y, y);
  std::vector<float> expect = y;
  // The expected values come from the kernel applied to a copy of the raw counts, and are compared
  // exactly, so the operation must add no rounding of its own.
  Smooth_5Point(expect);
  EXPECT_EQ(t.Mono(2).Y, expect);
  EXPECT_EQ(t.Mono(2).X, t.Mono(1).X);
  EXPECT_EQ(t.Mono(2).Sigma, t.Mono(1).Sigma);
  EXPECT_EQ(t.Prf(2).Kind, "SMOO");
  EXPECT_EQ(t.Prf(2).Filename, "<smoothing>");
  // The title carries the whole 250-character file name, cut to 180.
  EXPECT_EQ(t.Mono(2).Title.view(),
            ("Smoothing Fourier of raw.dat" + std::string(180, ' ')).substr(0, 180));
  EXPECT_FLOAT_EQ(t.Mono(2).Y_Max, *std::max_element(expect.begin(), expect.end()));
  // Then normalising uses the new maximum, not the raw one.
  EXPECT_FLOAT_EQ(Normalising_Multiplier(2, 1000.0f), 1000.0f / t.Mono(2).Y_Max);
  // 90 is the raw spike. If the copied Y limits were kept after smoothing, the multiplier would
  // still be 1000/90.
  EXPECT_NE(Normalising_Multiplier(2, 1000.0f), 1000.0f / 90.0f);
}

TEST(ProfileOperationsSmoothing, WrongNumbersRefusedAndShortProfilesKept) {
  add_slot("DATA", "a", {1, 2, 3, 4}, {1, 9, 1, 9});
  // Values just outside the ranges: polynomial smoothing refuses 0 and 21, Fourier smoothing 0 and
  // 251.
  for (auto [m, n] : {std::pair{Smoothing_Method::Polynomial, 0}, {Smoothing_Method::Polynomial, 21},
                      {Smoothing_Method::Fourier, 0}, {Smoothing_Method::Fourier, 251}}) {
    Smoothing_Request rq;
    rq.method = m;
    rq.number = n;
    const Operation_Result r = Smooth_Profiles(rq);
    EXPECT_TRUE(r.error);
    EXPECT_EQ(r.message, "Incorrect value of parameter ");
  }
  Smoothing_Request rq;
  // The default request is valid, but four points are too few to smooth, so the call succeeds and
  // leaves the counts as they were. The check below also covers the four refused requests before
  // it.
  EXPECT_FALSE(Smooth_Profiles(rq).error);
  EXPECT_EQ(Profile_Table().Mono(1).Y, (std::vector<float>{1, 9, 1, 9}));
}

// ---- Efficiency file

class EfficiencyFile : public ScratchDir {};

TEST_F(EfficiencyFile, FourierEfficienciesAreRawOverSmoothedAndOnlyWithNewProfile) {
  add_slot("DATA", "raw", ramp(6, 1, 1), {10, 0, 30, -40, 50, 60});
  Smoothing_Request rq;
  rq.method = Smoothing_Method::Fourier;
  rq.number = 1;
  rq.efficiency_file = true;
  const std::string eff = path("vellumar-2006.eff");
  ASSERT_FALSE(Smooth_Profiles(rq, eff).error);  // in place: no file
  EXPECT_FALSE(std::filesystem::exists(eff));
  // The in-place run has replaced the raw counts of slot 1, so the table is rebuilt before the run
  // that writes the file.
  Reset_Profile_Table();
  add_slot("DATA", "raw", ramp(6, 1, 1), {10, 0, 30, -40, 50, 60});
  rq.new_profile = true;
  ASSERT_FALSE(Smooth_Profiles(rq, eff).error);
  Profile_Table_Type& t = Profile_Table();
  std::string expect;
  for (int i = 0; i < 6; ++i) {
    const float s = t.Mono(2).Y[static_cast<std::size_t>(i)];
    // The ratio is raw over smoothed where the smoothed value is positive, otherwise 1. A raw zero
    // or negative count is not replaced: over a positive smoothed value it gives a ratio of 0 or
    // below.
    const float r = s > 0 ? t.Mono(1).Y[static_cast<std::size_t>(i)] / s : 1.0f;
    expect += Efficiency_File_Line(i + 1, 0.0f, r) + "\n";
  }
  EXPECT_EQ(slurp(eff), expect);
  // The lines above are built with the same function as the file, so the layout is pinned here by
  // a literal: index in 5 columns, then two numbers in 14 columns with 5 decimals.
  EXPECT_EQ(Efficiency_File_Line(3, 0.0f, 1.0f), "    3       0.00000       1.00000");
}

// Patterns of 100000 points and more: every record keeps its index and
// reads back, the last ones as the first.
TEST_F(EfficiencyFile, IndicesPastFiveDigitsReadBack) {
  std::string text;
  // 99999 is the last index that fits five columns. Beyond it the field must widen, as a
  // fixed-width field filled with asterisks could not be read back.
  for (const int i : {1, 99999, 100000, 123456}) text += Efficiency_File_Line(i, 0.25f, 2.0f) + "\n";
  EXPECT_EQ(text.find('*'), std::string::npos) << text;
  std::vector<float> shift(123456, 0.0f), eff(123456, 1.0f);
  Read_Efficiency_Text(text, shift, eff);
  // Offsets count from zero, so index 123456 of the text lands in element 123455, the last one of
  // the vectors.
  for (const std::size_t i : {std::size_t{0}, std::size_t{99998}, std::size_t{99999}, std::size_t{123455}}) {
    EXPECT_EQ(shift[i], 0.25f) << i;
    EXPECT_EQ(eff[i], 2.0f) << i;
  }
  // Index 100001 is not in the text, so its element keeps the starting value 1.
  EXPECT_EQ(eff[100000], 1.0f);
}

TEST_F(EfficiencyFile, SmoothedValuesOfZeroGiveTheRatioOne) {
  add_slot("DATA", "zero", ramp(6, 1, 1), filled(6, 0.0f));
  Smoothing_Request rq;
  rq.method = Smoothing_Method::Fourier;
  rq.new_profile = true;
  rq.efficiency_file = true;
  ASSERT_FALSE(Smooth_Profiles(rq, path("z.eff")).error);
  std::string expect;
  // Written out as literals, so this checks the bytes of the file independently of
  // Efficiency_File_Line.
  for (int i = 1; i <= 6; ++i) expect += tavelox::textio::fmt_i(i, 5) + "       0.00000       1.00000\n";
  EXPECT_EQ(slurp(path("z.eff")), expect);
}

TEST_F(EfficiencyFile, UnwritableFileIsReportedAndLeavesNothing) {
  add_slot("DATA", "raw", ramp(6, 1, 1), {10, 20, 30, 40, 50, 60});
  Smoothing_Request rq;
  rq.method = Smoothing_Method::Fourier;
  rq.new_profile = true;
  rq.efficiency_file = true;
  // The parent folder does not exist and must not be created by the write, as the check for an
  // empty folder at the end shows.
  const std::string bad = path("missing_folder/vellumar-2006.eff");
  const Operation_Result r = Smooth_Profiles(rq, bad);
  EXPECT_TRUE(r.error);
  EXPECT_EQ(r.message, "ERROR writing the file " + bad);
  EXPECT_EQ(Profile_Table().nperfiles, 2);  // the smoothing itself is done
  EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

TEST_F(EfficiencyFile, ReaderEdgeCases) {
  // Commas or blanks, lines out of order, a record over two lines, floors.
  write("e.eff",
        "    3       0.25000      -1.00000\n"
        "1,0.5,2\n"
        "  2 0.0\n"
        "  0.00005 trailing words\n"
        "  4 0 0.0001 extra\n"
        "  9 7 7\n"
        "  5 0 0\n");
  add_slot("DATA", "a", ramp(6, 10, 1), filled(6, 100), filled(6, 16));
  add_slot("DATA", "b", ramp(3, 20, 1), filled(3, 50));
  bool error = true;
  std::string msg;
  Efficiency_Correction_From_File(path("e.eff"), error, msg);
  ASSERT_FALSE(error) << msg;
  const Diffraction_Pattern_Type& a = Profile_Table().Mono(1);
  // Shifts are added to the positions: 10+0.5 and 12+0.25. The shift of record 3 applies even
  // though its efficiency is not usable.
  const std::vector<float> x = {10.5f, 11, 12.25f, 13, 14, 15};
  // Counts are divided by the efficiency: 100/2 = 50, and 100/0.0001 = 1000000. The efficiencies
  // -1, 0.00005 and 0 are too small and count as 1, which leaves 100. Point 6 has no record and
  // stays unchanged, and record 9 lies beyond both profiles.
  const std::vector<float> y = {50, 100, 100, 1000000, 100, 100};
  for (std::size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(a.X[i], x[i]);
    EXPECT_NEAR(a.Y[i], y[i], 1e-2f * y[i]);
  }
  EXPECT_FLOAT_EQ(a.Sigma[0], 4.0f);  // 16 / 2^2
  EXPECT_FLOAT_EQ(a.Sigma[1], 16.0f);
  EXPECT_NEAR(a.Y_Max, 1000000.0f, 100.0f);
  EXPECT_FLOAT_EQ(a.X_Min, 10.5f);
  const Diffraction_Pattern_Type& b = Profile_Table().Mono(2);
  // The same file corrects each profile by point index, not by position. This one has three
  // points, so records 4 and 5 do not touch it.
  EXPECT_EQ(b.X, (std::vector<float>{20.5f, 21, 22.25f}));
  EXPECT_EQ(b.Y, (std::vector<float>{25, 50, 50}));
  EXPECT_TRUE(b.Sigma.empty());
}

TEST_F(EfficiencyFile, OpeningFailuresZeroPointsAndNoProfile) {
  bool error = true;
  std::string msg;
  Efficiency_Correction_From_File(path("none.eff"), error, msg);  // no profile: nothing to do
  EXPECT_TRUE(error);
  add_slot("DATA", "a", {}, {});
  Efficiency_Correction_From_File(path("none.eff"), error, msg);
  EXPECT_TRUE(error);
  // The file does not exist either, so this message shows that the points are checked before the
  // file is opened.
  EXPECT_EQ(msg, "ERROR zero points in profiles!");
  add_slot("DATA", "b", {1}, {2});
  // Slot 1 is still empty, but now that slot 2 has a point the call gets as far as opening the
  // file.
  Efficiency_Correction_From_File(path("none.eff"), error, msg);
  EXPECT_TRUE(error);
  EXPECT_EQ(msg, "ERROR opening the file " + path("none.eff"));
  // A folder chosen in place of the file: the same message, nothing applied.
  std::filesystem::create_directories(path("folder.eff"));
  // Set to false so that the error seen afterwards must come from this call and not from the one
  // before.
  error = false;
  // On Linux a stream can open a folder and fail only at the first read, so a successful open
  // alone does not prove that there is a file to read.
  Efficiency_Correction_From_File(path("folder.eff"), error, msg);
  EXPECT_TRUE(error);
  EXPECT_EQ(msg, "ERROR opening the file " + path("folder.eff"));
  EXPECT_EQ(Profile_Table().Mono(2).Y, (std::vector<float>{2}));
}

TEST_F(EfficiencyFile, WriteReadRoundTripOfTheWrittenLayout) {
  const std::vector<float> shift = {0.5f, -1.25f, 0.0f, 123456.78f, 1e12f};
  // 0.00001 must come back as written, not as 1: small efficiencies are replaced when the
  // correction is applied, not while reading. Values such as 1e12 and 3e10 do not fit 14 columns
  // with 5 decimals, so wider fields must still be readable.
  const std::vector<float> eff = {2.0f, 0.5f, 1.0f, 0.00001f, 3e10f};
  std::string msg;
  ASSERT_TRUE(Write_Efficiency_File(path("r.eff"), shift, eff, msg)) << msg;
  const std::string text = slurp(path("r.eff"));
  EXPECT_EQ(text.substr(0, 34), "    1       0.50000       2.00000\n");
  std::vector<float> s(5, 0.0f), e(5, 1.0f);
  ASSERT_TRUE(Read_Efficiency_File(path("r.eff"), s, e));
  for (std::size_t i = 0; i < 5; ++i) {
    // The tolerance is absolute, 1e-5, up to a size of 1, which matches the five decimals written,
    // and relative above that, where float precision is the limit.
    EXPECT_NEAR(s[i], shift[i], 1e-5 * std::max(1.0f, std::fabs(shift[i])));
    EXPECT_NEAR(e[i], eff[i], 1e-5 * std::max(1.0f, std::fabs(eff[i])));
  }
  // A short file: later indices keep their starting values.
  std::vector<float> s7(7, 0.0f), e7(7, 1.0f);
  ASSERT_TRUE(Read_Efficiency_File(path("r.eff"), s7, e7));
  EXPECT_EQ(s7[6], 0.0f);
  EXPECT_EQ(e7[6], 1.0f);
}

// ---- Multiply / shift / normalise

class MultiplyShift : public ScratchDir {};

TEST_F(MultiplyShift, WorkedExampleAccumulatesAndSaves) {
  add_slot("DATA", "p", {10, 11}, {100, 50}, {9, 4});
  add_slot("DATA", "q", {1, 2}, {1, 2});
  // Each row holds the tick, the shift and the multiplier of the slot at the same position. The
  // second row is not ticked, so its two sevens must have no effect.
  const std::vector<Multiply_Shift_Row> rows = {{true, 0.5f, 2.0f}, {false, 7.0f, 7.0f}};
  bool error = true;
  std::string msg;
  Apply_Multiply_Shift(rows, error, msg);
  ASSERT_FALSE(error);
  const Diffraction_Pattern_Type& p = Profile_Table().Mono(1);
  EXPECT_EQ(p.X, (std::vector<float>{10.5f, 11.5f}));
  EXPECT_EQ(p.Y, (std::vector<float>{200, 100}));
  // The values are variances, so they scale with the square of the multiplier: 9 and 4 times 2
  // squared give 36 and 16.
  EXPECT_EQ(p.Sigma, (std::vector<float>{36, 16}));
  EXPECT_EQ(p.Y_Min, 100.0f);
  EXPECT_EQ(p.Y_Max, 200.0f);
  // The limits move with the points, so the exports' grid and window do.
  EXPECT_EQ(p.X_Min, 10.5f);
  EXPECT_EQ(p.X_Max, 11.5f);
  EXPECT_EQ(Profile_Table().Mono(2).Y, (std::vector<float>{1, 2}));
  ASSERT_TRUE(Save_Shifts_Mult(path("vellumar-2006.eff"), msg));
  // The file stores efficiencies, by which a correction divides, so the multiplier 2 is saved as
  // 1/2 = 0.5. The unticked profile gets the neutral record, shift 0 and efficiency 1.
  EXPECT_EQ(slurp(path("vellumar-2006.eff")),
            "    1       0.50000       0.50000\n"
            "    2       0.00000       1.00000\n");
  Apply_Multiply_Shift(rows, error, msg);
  // Shifts add up and multipliers multiply over repeated calls: 0.5+0.5 = 1 and 2*2 = 4. The
  // arrays count from zero, so slot 1 is element 0.
  EXPECT_EQ(Cumulative_X_Shift()[0], 1.0f);
  EXPECT_EQ(Cumulative_Y_Multiplier()[0], 4.0f);
  EXPECT_EQ(Cumulative_Y_Multiplier()[1], 1.0f);
}

TEST_F(MultiplyShift, NoTickedRowNormalisingAndEmptySave) {
  std::string msg;
  // With no profile in the table the save still succeeds and writes an empty file; the return
  // value tells this apart from a file that was never made.
  ASSERT_TRUE(Save_Shifts_Mult(path("empty.eff"), msg));
  EXPECT_EQ(slurp(path("empty.eff")), "");
  add_slot("DATA", "p", {1, 2, 3}, {250, 10, 0});
  add_slot("DATA", "z", {1, 2}, {0, 0});
  bool error = false;
  // Default rows are not ticked, so two of them count as no selection.
  const std::vector<Multiply_Shift_Row> none(2);
  Apply_Multiply_Shift(none, error, msg);
  EXPECT_TRUE(error);
  EXPECT_EQ(msg, "ERROR: No profile selected to multiply");
  // The multiplier brings the largest count to the target: 1000/250 = 4. A largest count of 0 has
  // no such factor, and the next line expects 1 instead of a division by zero.
  EXPECT_EQ(Normalising_Multiplier(1, 1000.0f), 4.0f);
  EXPECT_EQ(Normalising_Multiplier(2, 1000.0f), 1.0f);
  // The current maximum counts, not a stale stored one.
  Profile_Table().Mono(1).Y_Max = 1.0f;
  // Trusting the stored Y_Max of 1 would give 1000 here.
  EXPECT_EQ(Normalising_Multiplier(1, 1000.0f), 4.0f);
  // A negative multiplier turns the counts over: the limits are still the
  // smallest and largest of them.
  const std::vector<Multiply_Shift_Row> neg = {{true, 0.0f, -1.0f}};
  // One row for two profiles: the list may be shorter than the table.
  Apply_Multiply_Shift(neg, error, msg);
  // The counts 250, 10, 0 become -250, -10 and negative zero, which compares equal to 0. Merely
  // multiplying the old limits would leave the minimum above the maximum.
  EXPECT_EQ(Profile_Table().Mono(1).Y_Min, -250.0f);
  EXPECT_EQ(Profile_Table().Mono(1).Y_Max, 0.0f);
}

}  // namespace
}  // namespace plot::profile_tools
