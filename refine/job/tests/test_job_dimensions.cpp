// The dimensions file and the dynamic arrays: values and warnings of the
// file's edge cases, extents and byte counts of the 53 arrays (worked by hand
// from the array table), failures reported with the bytes held before them.
#include <array>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "platform/os/os.h"
#include "refine/job/job_dimensions.h"
#include "refine/job/tests/test_job_support.h"

namespace refine::job {
namespace {

using test::recorder;

// The environment variable ZENTHROP can lead Read_Dimensions_File to a second directory, so a
// value set on the developer's machine could change what these tests read. The fixture unsets it
// for each test and puts it back afterwards.
class Dimensions_Test : public test::Temp_Dir_Test {
 protected:
  void SetUp() override {
    test::Temp_Dir_Test::SetUp();
    // Taken before the variable is removed. An empty optional records that it was not set, and
    // handing that back to set_env in TearDown leaves it unset again.
    saved_ = platform::os::get_env("ZENTHROP");
    platform::os::set_env("ZENTHROP", std::nullopt);
  }
  void TearDown() override {
    platform::os::set_env("ZENTHROP", saved_);
    test::Temp_Dir_Test::TearDown();
  }
  // Packs the four sizes in the order in which the file's lines are read, so that one comparison
  // covers them all and a failure prints all four.
  static std::array<int, 4> dimensions() {
    const Run_Sizes& s = Job().Sizes;
    return {s.MaxPOINT, s.MaxREFLX, s.MaxPARAM, s.MaxOVERL};
  }
  std::optional<std::string> saved_;
};

// Texts are compared exactly, blanks included: MaxPOINT is followed by one blank before "in", the
// other three names by two. The second line repeats the standard value, so a changed default must
// be changed here as well.
const char* const kPointWarning[] = {"=>       WARNING: error reading MaxPOINT in file zenthrop.dim",
                                     "                  Standard value MaxPOINT = 70000 adopted"};
const char* const kReflWarning[] = {"=>       WARNING: error reading MaxREFLX  in file zenthrop.dim",
                                    "                  Standard value MaxREFLX = 20000 adopted"};
const char* const kParamWarning[] = {"=>       WARNING: error reading MaxPARAM  in file zenthrop.dim",
                                     "                  Standard value MaxPARAM = 500 adopted"};
const char* const kOverlWarning[] = {"=>       WARNING: error reading MaxOVERL  in file zenthrop.dim",
                                     "                  Standard value MaxOVERL = 2024 adopted"};

// One file content with the sizes and message texts expected from it. The name becomes the test's
// suffix, so googletest needs it unique and made of letters, digits or underscores.
struct Dim_Case {
  const char* name;
  std::string file;
  std::array<int, 4> values;
  std::vector<std::string> lines;
};
// googletest finds this through the argument's namespace and prints the case name and file text
// instead of raw bytes, so it must stay in the same namespace as Dim_Case.
void PrintTo(const Dim_Case& c, std::ostream* os) { *os << c.name << " (" << c.file << ")"; }

// Joins whole warnings in the order given. Each argument must point to at least two strings, as
// nothing here checks the length. Cases with a reason line between the two strings spell out their
// lists instead.
std::vector<std::string> warnings(std::initializer_list<const char* const*> which) {
  std::vector<std::string> out;
  for (const char* const* w : which) {
    out.emplace_back(w[0]);
    out.emplace_back(w[1]);
  }
  return out;
}

// The fifth line, shorten, must be passed over: the case expects four sizes and no warning.
// MaxOVERL is 2000 here while the standard value is 2024, so the result shows that the line was
// really read.
const char* const kToolBarFile =
    "MaxPOINT  = 50000     ! Maximum number of data points per pattern\n"
    "MaxREFLX  = 20000     ! Maximum number of reflections\n"
    "MaxPARAM  =   300     ! Maximum number of free parameters\n"
    "MaxOVERL  =  2000     ! Maximum number of reflections contributing to a point\n"
    "shorten   =  0.7      ! Control the size of the window corresponding to the wzt2k program\n";

// Lines count by position and the value is the text between "=" and "!". With no "=", the text
// starts at the line's beginning, so "MaxREFLX 20" is no integer and 20000 is adopted. A bad line
// costs only its own size; the lines after it are still read. In BangBeyondColumn80 the "!" stands
// in column 87 and is not seen, so 12 is refused. For the reflections, 46340 is the largest
// integer whose square fits a 32-bit int (2147395600); 46341 squared is 2147488281, past
// 2147483647.
std::vector<Dim_Case> dim_cases() {
  return {
      {"ToolBarFile", kToolBarFile, {50000, 20000, 300, 2000}, {}},
      {"KeysAreNotCompared", "MaxREFLX = 40000 ! reflections\nb = 2 !\nc = 3 !\nd = 4 !\n", {40000, 2, 3, 4}, {}},
      {"NoBangGivesWarning", "MaxPOINT = 100000\nb = 2 !\nc = 3 !\nd = 4 !\n", {70000, 2, 3, 4},
       warnings({kPointWarning})},
      {"TwoLines", "a = 1000 !\nb = 2000 !\n", {1000, 2000, 500, 2024}, warnings({kParamWarning, kOverlWarning})},
      {"NoEqualsReadsTheKey", "a = 1 !\nMaxREFLX 20 ! x\nc = 3 !\nd = 4 !\n", {1, 20000, 3, 4},
       warnings({kReflWarning})},
      {"NotAnInteger", "a = 1.5 !\nb = abc !\nc =  !\nd = 4 !  \n", {70000, 20000, 500, 4},
       warnings({kPointWarning, kReflWarning, kParamWarning})},
      {"ZeroAndNegativeRefusedWithTheirLines", "a = 0 !\nb = -5 !\nc = 0 !\nd = 7!\n", {70000, 20000, 500, 7},
       {kPointWarning[0], "                  Value 0 at line 1 is below 1", kPointWarning[1], kReflWarning[0],
        "                  Value -5 at line 2 is below 1", kReflWarning[1], kParamWarning[0],
        "                  Value 0 at line 3 is below 1", kParamWarning[1]}},
      {"NegativeCountOfPointsRefused", "MaxPOINT = -5 !\nMaxREFLX = 1 !\nMaxPARAM = 1 !\nMaxOVERL = 1 !\n",
       {70000, 1, 1, 1}, {kPointWarning[0], "                  Value -5 at line 1 is below 1", kPointWarning[1]}},
      {"ReflectionsWhoseCodesPassIntRefused", "a = 1 !\nb = 46341 !\nc = 3 !\nd = 4 !\n", {1, 20000, 3, 4},
       {kReflWarning[0], "                  Value 46341 at line 2 is above 46340", kReflWarning[1]}},
      {"LargestReflectionCountTaken", "a = 1 !\nb = 46340 !\nc = 99999999 !\nd = 4 !\n", {1, 46340, 99999999, 4}, {}},
      {"BangBeyondColumn80", "a = 12" + std::string(80, ' ') + "!\nb = 2 !\nc = 3 !\nd = 4 !\n",
       {70000, 2, 3, 4}, warnings({kPointWarning})},
      {"EmptyFile", "", {70000, 20000, 500, 2024}, warnings({kPointWarning, kReflWarning, kParamWarning, kOverlWarning})},
      {"BangBeforeEquals", "a ! = 5\nb = 2 !\nc = 3 !\nd = 4 ! \r\n", {70000, 2, 3, 4}, warnings({kPointWarning})},
  };
}

class Dimensions_File_Test : public Dimensions_Test, public ::testing::WithParamInterface<Dim_Case> {};

// The file is written to the temporary working directory, where Read_Dimensions_File looks first.
// The texts are compared as a whole list, so an extra message fails a case just as a missing one
// does.
TEST_P(Dimensions_File_Test, ValuesAndWarnings) {
  write_file("zenthrop.dim", GetParam().file);
  Read_Dimensions_File();
  EXPECT_EQ(dimensions(), GetParam().values);
  EXPECT_EQ(recorder().texts(), GetParam().lines);
  // The unit has to be closed on every path, including the cases where lines were refused or the
  // file ended early.
  EXPECT_FALSE(tavelox::textio::unit_is_open(kDimensionsUnit));
}

// ValuesIn copies the cases, so the temporary vector returned by dim_cases may go away after this
// call.
INSTANTIATE_TEST_SUITE_P(Files, Dimensions_File_Test, ::testing::ValuesIn(dim_cases()),
                         [](const ::testing::TestParamInfo<Dim_Case>& p) { return std::string(p.param.name); });

TEST_F(Dimensions_Test, NoFileAnywhereGivesStandardValuesSilently) {
  // A value that is neither standard nor read from a file: finding 70000 afterwards proves that
  // the standard value was assigned, not merely left in place.
  Job().Sizes.MaxPOINT = 1;
  Read_Dimensions_File();
  EXPECT_EQ(dimensions(), (std::array<int, 4>{70000, 20000, 500, 2024}));
  // A missing file is silent, whereas the EmptyFile case gives all four warnings.
  EXPECT_TRUE(recorder().calls().empty());
}

TEST_F(Dimensions_Test, SuiteDirectoryFromTheEnvironment) {
  std::filesystem::create_directories("suite");
  write_file("suite/zenthrop.dim", "a = 11 !\nb = 12 !\nc = 13 !\nd = 14 !\n");
  // Both spellings must find the same file, with or without a separator at the end of the
  // directory.
  for (const char* dir : {"suite", "suite/"}) {
    SCOPED_TRACE(dir);
    platform::os::set_env("ZENTHROP", (dir_ / dir).string());
    // Clears the sizes of the previous pass, which would otherwise satisfy the check even if the
    // second spelling found nothing.
    Job().Sizes = Run_Sizes{};
    Read_Dimensions_File();
    EXPECT_EQ(dimensions(), (std::array<int, 4>{11, 12, 13, 14}));
  }
  // A system code that names no separator joins the directory and the name directly.
  Job().Front_End.OS_Code = "ABCD";
  // Without a trailing separator, direct joining gives a path ending in "suitezenthrop.dim", which
  // does not exist. The standard values then replace the 11 to 14 left by the loop.
  platform::os::set_env("ZENTHROP", (dir_ / "suite").string());
  Read_Dimensions_File();
  EXPECT_EQ(dimensions(), (std::array<int, 4>{70000, 20000, 500, 2024}));
  // The working directory's file comes first.
  Job().Front_End.OS_Code = "LINU";
  // ZENTHROP still names the suite directory, so both files can now be found; 21 to 24 instead of
  // 11 to 14 shows which one wins.
  write_file("zenthrop.dim", "a = 21 !\nb = 22 !\nc = 23 !\nd = 24 !\n");
  Read_Dimensions_File();
  EXPECT_EQ(dimensions(), (std::array<int, 4>{21, 22, 23, 24}));
  EXPECT_TRUE(recorder().calls().empty());
}

// A front end that gives no system code (the console program keeps its own
// tag) still has the directory and the name joined by the platform's
// separator.
TEST_F(Dimensions_Test, SuiteDirectoryWithoutSystemCodeFromTheFrontEnd) {
  std::filesystem::create_directories("suite");
  write_file("suite/zenthrop.dim", "a = 31 !\nb = 32 !\nc = 33 !\nd = 34 !\n");
  for (const char* dir : {"suite", "suite/"}) {
    SCOPED_TRACE(dir);
    // An empty code must not behave like the unknown code "ABCD", which joins without a separator:
    // here the spelling "suite" has to work too.
    Job().Front_End.OS_Code = "";
    platform::os::set_env("ZENTHROP", (dir_ / dir).string());
    Job().Sizes = Run_Sizes{};
    Read_Dimensions_File();
    EXPECT_EQ(dimensions(), (std::array<int, 4>{31, 32, 33, 34}));
  }
  EXPECT_TRUE(recorder().calls().empty());
}

// ---------------------------------------------------------------------------
// Arrays. Dimensions MaxPOINT 10, MaxREFLX 7, MaxPARAM 3, MaxOVERL 4, NPATT 1;
// bytes per array in table order, from the element sizes and extents of the
// array table (TXV with its one extra point, VAR with two columns).
// ---------------------------------------------------------------------------
struct Array_Bytes {
  const char* name;
  std::int64_t bytes;
};

// The order matters as well as the bytes: the failure test adds up the entries before an array to
// get the memory held when that array fails. Examples: RJAC is 3 x 3 elements of 4 bytes, 36; TXV
// is 11 x 4, 44; VAR is 10 x 2 x 4, 80.
const std::vector<Array_Bytes> kSmallJob{
    {"NAMPAR", 60}, {"ILI", 12}, {"NUMPAR", 12}, {"JPOUT", 12}, {"IANA", 12}, {"SHF", 12}, {"VLIM1", 12},
    {"VLIM2", 12}, {"VL_Ch", 12}, {"DERIV", 12}, {"VX", 12}, {"DVX", 12}, {"VALX", 16}, {"SVALX", 16},
    {"RJAC", 36}, {"TANN", 16}, {"TANN2", 16}, {"HSS", 16}, {"DERSTO", 48}, {"SOLUC", 120}, {"SPEC_REF", 28},
    {"IREFS", 28}, {"extraSXinfo", 420}, {"WGHT", 28}, {"MLT", 28}, {"ICOD", 28}, {"IHKL", 28}, {"Code_ph", 560},
    {"FF", 28}, {"FHASEN", 28}, {"HALFL", 28}, {"HALFG", 28}, {"GAM", 28}, {"GGI", 28}, {"CCI", 28}, {"ALFI", 28},
    {"BETI", 28}, {"SL_I", 28}, {"DL_I", 28}, {"ASFA", 28}, {"BSFA", 28}, {"FOBS", 28}, {"SIGM", 28}, {"CORR", 28},
    {"REFS", 168}, {"Mhv", 168}, {"TXV", 44}, {"Y", 40}, {"VAR", 80}, {"YC", 40}, {"BK", 40}, {"KR", 40}, {"IWW", 40},
};

// The bytes in kSmallJob hold only for the default of one pattern; tests that pass another count
// must not compare with that table.
void set_small_job(int npatt = 1) { test::Set_Small_Sizes({.patterns = npatt}); }

TEST(Dynamic_Arrays_Test, ExtentsFollowTheTable) {
  set_small_job();
  ASSERT_TRUE(Allocate_Dynamic_Arrays());
  const Dynamic_Arrays& a = Job().Arrays;
  EXPECT_EQ(Job().Allocated_Memory, 2732);
  EXPECT_EQ(a.NAMPAR.size(), 3u);
  EXPECT_EQ(a.VALX.size(), 4u);  // 0 to MaxPARAM
  EXPECT_EQ(a.RJAC.extent(0), 3u);
  EXPECT_EQ(a.RJAC.extent(1), 3u);
  EXPECT_EQ(a.DERSTO.extent(0), 4u);
  EXPECT_EQ(a.DERSTO.extent(1), 3u);
  EXPECT_EQ(a.SOLUC.extent(1), 10u);
  EXPECT_EQ(a.Code_ph.extent(1), 80u);  // 80 patterns whatever NPATT
  EXPECT_EQ(a.REFS.extent(1), 6u);
  EXPECT_EQ(a.REFS.extent(2), 1u);
  EXPECT_EQ(a.Mhv.extent(0), 3u);
  EXPECT_EQ(a.TXV.extent(0), 11u);  // one point beyond MaxPOINT
  EXPECT_EQ(a.Y.extent(0), 10u);
  EXPECT_EQ(a.VAR.extent(1), 2u);  // two columns for one pattern
  EXPECT_EQ(a.Y.extent(1), 1u);
  EXPECT_EQ(a.GGI.extent(1), 1u);
  ASSERT_EQ(a.WGHT.size(), 1u);
  EXPECT_FALSE(a.WGHT(0).Refine);
  EXPECT_EQ(a.WGHT(0).Values, (std::array<float, 6>{0.2f, 0.0f, 0.0f, 0.0f, 0.0f, 0.3333333f}));
  // Adds the table up independently, so a mistyped entry shows here and not only as a puzzling
  // failure in the test that relies on running sums.
  std::int64_t sum = 0;
  for (const Array_Bytes& b : kSmallJob) sum += b.bytes;
  EXPECT_EQ(sum, 2732);
}

TEST(Dynamic_Arrays_Test, PatternColumnsFollowNpatt) {
  set_small_job(3);
  ASSERT_TRUE(Allocate_Dynamic_Arrays());
  const Dynamic_Arrays& a = Job().Arrays;
  // Three columns for three patterns, not four: the two columns seen with one pattern are a
  // minimum, not one column added to NPATT.
  EXPECT_EQ(a.VAR.extent(1), 3u);
  EXPECT_EQ(a.TXV.extent(1), 3u);
  EXPECT_EQ(a.REFS.extent(2), 3u);
  EXPECT_EQ(a.WGHT.size(), 3u);
  EXPECT_EQ(a.Code_ph.extent(1), 80u);
}

// A negative extent counts as zero, and an array without elements is still allocated. Code that
// asks allocated() therefore learns nothing about the size. VALX and SVALX run from 0 to MaxPARAM
// and so keep one element when MaxPARAM is 0.
TEST(Dynamic_Arrays_Test, ZeroAndNegativeExtentsGiveEmptyArrays) {
  set_small_job();
  Job().Sizes.MaxPARAM = 0;
  Job().Sizes.MaxOVERL = -4;
  ASSERT_TRUE(Allocate_Dynamic_Arrays());
  const Dynamic_Arrays& a = Job().Arrays;
  EXPECT_TRUE(a.NAMPAR.allocated());
  EXPECT_EQ(a.NAMPAR.size(), 0u);
  EXPECT_EQ(a.RJAC.size(), 0u);
  EXPECT_EQ(a.VALX.size(), 1u);  // the single element 0
  EXPECT_EQ(a.SVALX.size(), 1u);
  EXPECT_EQ(a.TANN.size(), 0u);
  EXPECT_TRUE(a.TANN.allocated());
}

// Makes each array in turn the first that does not fit. For ILI, 60 bytes of NAMPAR are already
// held, so the limit is 1000 + 60 + 12 - 1 = 1071 while 1072 are needed; the message must report
// 1060, the total without the failed array.
TEST(Dynamic_Arrays_Test, AFailureReportsTheBytesHeldBeforeItAndStops) {
  std::int64_t before = 0;
  for (const Array_Bytes& b : kSmallJob) {
    SCOPED_TRACE(b.name);
    // Each pass needs a fresh job and an empty recorder, because the texts are compared with
    // exactly one failure's three lines.
    Reset_Job();
    Reset_Front_End();
    set_small_job();
    Job().Allocated_Memory = 1000;  // held by another allocation site
    Job().Allocation_Limit = 1000 + before + b.bytes - 1;
    EXPECT_FALSE(Allocate_Dynamic_Arrays());
    const std::vector<std::string> expected{
        " => Error allocating " + std::string(b.name),
        "    Already allocated memory: " + tavelox::textio::fmt_i(1000 + before, 10) + " bytes",
        "    Deallocation of memory and stop proceeds"};
    EXPECT_EQ(recorder().texts(), expected);
    EXPECT_TRUE(recorder().stop_requested());
    EXPECT_EQ(recorder().calls().back().kind, Front_End_Call_Kind::Program_Stop);
    EXPECT_EQ(Job().Allocated_Memory, 1000);  // everything of the arrays released
    // NAMPAR and IWW are the first and last entries of the table, so the release is checked at
    // both ends.
    EXPECT_FALSE(Job().Arrays.NAMPAR.allocated());
    EXPECT_FALSE(Job().Arrays.IWW.allocated());
    before += b.bytes;
  }
}

// The second call stops at the first array of the table because the earlier call still holds it.
// The failure path then releases the arrays of the earlier call too, which brings the count from
// 2732 down to 0.
TEST(Dynamic_Arrays_Test, AnArrayStillAllocatedIsAFailure) {
  set_small_job();
  ASSERT_TRUE(Allocate_Dynamic_Arrays());
  EXPECT_FALSE(Allocate_Dynamic_Arrays());
  ASSERT_EQ(recorder().texts().size(), 3u);
  EXPECT_EQ(recorder().texts()[0], " => Error allocating NAMPAR");
  EXPECT_EQ(recorder().texts()[1], "    Already allocated memory:       2732 bytes");
  // As message lines: the first keeps its own prefix, the others get one.
  EXPECT_EQ(recorder().lines()[0], " => Error allocating NAMPAR");
  EXPECT_EQ(recorder().lines()[2], " =>    Deallocation of memory and stop proceeds");
  EXPECT_EQ(Job().Allocated_Memory, 0);
}

TEST(Dynamic_Arrays_Test, MoreThanTwoGigabytesAreCounted) {
  // The count is 64 bits wide: a total past 2^31 is neither negative nor wrapped.
  set_small_job();
  // The operand is widened before the shift, since 3 << 30 is 3221225472 and does not fit a 32-bit
  // int. Deallocation must return to this figure, taking off only the arrays' own 2732 bytes.
  Job().Allocated_Memory = std::int64_t{3} << 30;
  ASSERT_TRUE(Allocate_Dynamic_Arrays());
  EXPECT_EQ(Job().Allocated_Memory, (std::int64_t{3} << 30) + 2732);
  Deallocate_Dynamic_Arrays();
  EXPECT_EQ(Job().Allocated_Memory, std::int64_t{3} << 30);
}

TEST(Dynamic_Arrays_Test, SimulatedAnnealingReshapesY) {
  set_small_job(3);
  ASSERT_TRUE(Allocate_Dynamic_Arrays());
  const std::int64_t total = Job().Allocated_Memory;
  ASSERT_TRUE(Allocate_Y_SimAnneal());
  EXPECT_EQ(Job().Arrays.Y.extent(0), 10u);
  EXPECT_EQ(Job().Arrays.Y.extent(1), 2u);
  // Y shrinks from 10 x 3 to 10 x 2 elements of 4 bytes, so 120 bytes leave the count and 80 enter
  // it.
  EXPECT_EQ(Job().Allocated_Memory, total - 120 + 80);
  // Repeating the reshape needs the same total again, which is now one byte over the limit.
  Job().Allocation_Limit = Job().Allocated_Memory - 1;
  EXPECT_FALSE(Allocate_Y_SimAnneal());
  EXPECT_EQ(recorder().texts().at(0), " => Error allocating Y_SimAnneal");
  EXPECT_TRUE(recorder().stop_requested());
}

// An array's storage as values: the fill of assign (zeroed memory for a
// zero value, the value itself otherwise), copies that own their elements,
// moves that leave the source released, and an assign that cannot be held
// (extents past any size) leaving the old contents.
TEST(Dynamic_Arrays_Test, StorageBehavesAsAValue) {
  struct Fill_Case {
    const char* name;
    float value;
  };
  for (const Fill_Case& c : {Fill_Case{"zero", 0.0f}, Fill_Case{"negative zero", -0.0f}, Fill_Case{"three", 3.0f}}) {
    SCOPED_TRACE(c.name);
    Dynamic_Array<float> a;
    a.assign({5, 3, 2}, 120, 9.0f);  // the old contents, replaced whole
    a.assign({70000, 3, 1}, 840000, c.value);
    ASSERT_EQ(a.size(), 210000u);
    EXPECT_EQ(a.bytes(), 840000);
    // Negative zero compares equal to zero, so the value check below cannot tell them apart. Only
    // the sign bit shows whether -0.0f was wrongly filled as zeroed memory.
    for (const float v : a.span()) ASSERT_EQ(std::signbit(v), std::signbit(c.value)) << v;
    for (const float v : a.span()) ASSERT_EQ(v, c.value);
  }
  Dynamic_Array<Weight_Record> w;
  w.assign({2, 1, 1}, 2 * sizeof(Weight_Record), Weight_Record{});
  EXPECT_EQ(w(1).Values, (std::array<float, 6>{0.2f, 0.0f, 0.0f, 0.0f, 0.0f, 0.3333333f}));

  Dynamic_Array<int> a;
  a.assign({4, 2, 1}, 32, 0);
  a(1, 1) = 7;
  Dynamic_Array<int> copy = a;
  a(1, 1) = 8;
  EXPECT_EQ(copy(1, 1), 7);
  EXPECT_EQ(copy.extent(0), 4u);
  EXPECT_EQ(copy.bytes(), 32);
  copy = a;
  // The single index 5 reaches the element written as (1, 1): indices start at 0 and the first one
  // runs fastest, so with a first extent of 4 the position is 1 + 1 x 4 = 5.
  EXPECT_EQ(copy(5), 8);
  Dynamic_Array<int> moved = std::move(a);
  EXPECT_EQ(moved(5), 8);
  EXPECT_TRUE(moved.allocated());
  EXPECT_FALSE(a.allocated());  // NOLINT(bugprone-use-after-move): a moved-from array is released
  EXPECT_EQ(a.size(), 0u);
  // The product of the extents is 2^80, which wraps to 0 in a 64-bit size. The overflow has to be
  // noticed before multiplying, or the request would pass as an empty array.
  const std::size_t huge = std::size_t{1} << 40;
  EXPECT_THROW(moved.assign({huge, huge, 1}, 0, 0), std::length_error);
  EXPECT_EQ(moved(5), 8);
  EXPECT_EQ(moved.size(), 8u);
  Dynamic_Array<int> empty;
  // Having no elements is not the same as being released: the array stays allocated, and a copy
  // keeps that state together with its extents.
  empty.assign({0, 3, 1}, 0, 5);
  EXPECT_TRUE(empty.allocated());
  EXPECT_EQ(empty.span().size(), 0u);
  Dynamic_Array<int> empty_copy = empty;
  EXPECT_TRUE(empty_copy.allocated());
  EXPECT_EQ(empty_copy.extent(1), 3u);
}

TEST(Dynamic_Arrays_Test, DeallocationTwiceWritesNothing) {
  set_small_job();
  ASSERT_TRUE(Allocate_Dynamic_Arrays());
  Deallocate_Dynamic_Arrays();
  EXPECT_EQ(Job().Allocated_Memory, 0);
  EXPECT_FALSE(Job().Arrays.WGHT.allocated());
  // With nothing left to release, the second call must neither push the count below zero nor send
  // anything to the front end.
  Deallocate_Dynamic_Arrays();
  EXPECT_EQ(Job().Allocated_Memory, 0);
  EXPECT_TRUE(recorder().calls().empty());
  // A new job allocates again with its own sizes.
  set_small_job(2);
  ASSERT_TRUE(Allocate_Dynamic_Arrays());
  EXPECT_EQ(Job().Arrays.GGI.extent(1), 2u);
}

}  // namespace
}  // namespace refine::job
