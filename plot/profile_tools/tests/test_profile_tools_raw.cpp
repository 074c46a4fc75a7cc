// The raw-data reader of the second institute's diffractometers: one profile
// per detector appended to the table, corrected by each detector's offset
// and (when chosen) efficiency, the header messages, the wavelength after
// its own key (else after line 2's first colon), empty profiles of a bare
// header, the full table and the damaged step lines that stop the reading.
#include <limits>
#include <string>

#include "profile_tools/tests/test_profile_tools_support.h"

namespace plot::profile_tools {
namespace {

// nper goes in as the number of slots taken and comes back as the new total, so a test can see
// both what was added and that a failure added nothing.
struct Raw_Result {
  bool error = true;
  std::string message;
  int nper = 0;
};

// The count is set in the result and in the shared table alike, so that the two agree when the
// reader starts. Slots counted by already are only declared as taken; nothing is loaded into them.
Raw_Result read_raw(const std::string& path, int n, int already = 0) {
  Raw_Result r;
  r.nper = already;
  Profile_Table().nperfiles = already;
  Read_NBZ_Raw_Data(path, n, r.nper, r.error, r.message);
  return r;
}

// Twelve header lines; wave and effs and shifts fill lines 2, 4 and 5.
std::string header(std::string_view wave, std::string_view effs, std::string_view shifts) {
  return "heading\n" + std::string(wave) + "\nfree\n" + std::string(effs) + "\n" + std::string(shifts) +
         "\nalpha\nmonitor\nomega\ntemp\nowner\nfree\ndescriptors\n";
}

class RawData : public test::Temp_Folder_Test {};

TEST_F(RawData, DetectorsBecomeProfilesCorrectedByOffsetAndEfficiency) {
  // The efficiencies are divided out while the file is read, so the switch has to be set before
  // the call.
  Correct_Raw_Efficiency() = true;
  const Raw_Result r = read_raw(test::kData + "/raw_three.nq1", 3);
  ASSERT_FALSE(r.error) << r.message;
  ASSERT_EQ(r.nper, 3);
  Profile_Table_Type& t = Profile_Table();
  // Detector 2: offset 0.5, efficiency 2; the step (10.0, 100) is (9.5, 50).
  const Diffraction_Pattern_Type& d2 = t.Mono(2);
  ASSERT_EQ(d2.Npts, 3);
  EXPECT_FLOAT_EQ(d2.X[0], 9.5f);
  EXPECT_FLOAT_EQ(d2.Y[0], 50.0f);
  EXPECT_FLOAT_EQ(d2.Y[1], 40.0f);
  // Detector 3: efficiency 0 counts as 1, offset -0.25; its last count is
  // missing from the line and reads 0.
  const Diffraction_Pattern_Type& d3 = t.Mono(3);
  // The offset is subtracted, so a negative one moves the points up: with -0.25 the first angle,
  // 10.0, becomes the 10.25 checked as X_Min below.
  EXPECT_FLOAT_EQ(d3.X[2], 10.45f);
  EXPECT_FLOAT_EQ(d3.Y[0], 30.0f);
  EXPECT_FLOAT_EQ(d3.Y[2], 0.0f);
  EXPECT_FLOAT_EQ(d3.Y_Max, 40.0f);
  EXPECT_FLOAT_EQ(d3.X_Min, 10.25f);
  // The date's colons stand before the wavelength's key.
  EXPECT_FLOAT_EQ(t.Mono(1).Conversion[0], 2.52f);
  EXPECT_FLOAT_EQ(t.Mono(1).Conversion[1], 2.52f);
  EXPECT_EQ(t.Mono(1).Title.trimmed(), "Detector No.      1 of raw_three.nq1");
  EXPECT_EQ(t.Mono(1).Scattering_Variable, "2theta");
  EXPECT_TRUE(t.Mono(1).Sigma.empty());
  EXPECT_TRUE(Kind_Is(t.Prf(3), "RAW"));
  EXPECT_EQ(t.Prf(3).Filename, "raw_three.nq1");
  EXPECT_EQ(t.Prf(3).Directory, test::kData);
}

TEST_F(RawData, EfficiencyRules) {
  struct Case {
    const char* name;
    const char* effs;
    bool correct;
    float y1, y2;  // counts 100 and 60 divided by the efficiencies
  };
  // With efficiencies 2 and 4 the counts become 100 / 2 = 50 and 60 / 4 = 15. A line that does not
  // give a number for each detector is dropped as a whole, so the 2 that was read is not used
  // either. A negative value affects only its own detector: 100 / 1 and 60 / 4.
  const Case cases[] = {
      {"both_applied", "2 4", true, 50.0f, 15.0f},
      {"fewer_than_n_numbers", "2", true, 100.0f, 60.0f},
      {"text_before_numbers", "eff: 2 4", true, 100.0f, 60.0f},
      {"negative_counts_as_one", "-2 4", true, 100.0f, 15.0f},
      {"not_corrected", "2 4", false, 100.0f, 60.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The table is shared by the whole program and outlives a case, so each case starts with an
    // empty one.
    Reset_Profile_Table();
    Correct_Raw_Efficiency() = c.correct;
    const Raw_Result r = read_raw(write("e.nq1", header("lambda : 1.5", c.effs, "0 0") + "20.0 100 60\n"), 2);
    ASSERT_FALSE(r.error) << r.message;
    EXPECT_FLOAT_EQ(Profile_Table().Mono(1).Y[0], c.y1);
    EXPECT_FLOAT_EQ(Profile_Table().Mono(2).Y[0], c.y2);
  }
}

TEST_F(RawData, Line2NeverRefusesTheFile) {
  // Whatever line 2 says, the file loads; only its wavelength differs.
  struct Case {
    const char* name;
    const char* wave;
    float wavelength;
  };
  // The key includes the blank before its colon. In the first case the fallback would give 7, the
  // number behind "Date:". In the last the key is there without a number, and the result is 0: the
  // reader does not go back to the first colon then.
  const Case cases[] = {
      {"key_after_a_date", "Date: 07:03 lambda : 2.52", 2.52f},  // the key, not the first colon
      {"colon_without_the_blank", "lambda: 2.52", 2.52f},        // no key: after the first colon
      {"other_word_and_colon", "Wavelength: 1.54", 1.54f},
      {"no_wavelength_key", "Wavelength 2.52 A", 0.0f},  // neither key nor colon
      {"key_without_number", "Date: 07:03 lambda : n/a", 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset_Profile_Table();
    const Raw_Result r = read_raw(write("w.nq1", header(c.wave, "1 1", "0 0") + "1.0 2 3\n"), 2);
    ASSERT_FALSE(r.error) << r.message;
    EXPECT_EQ(r.nper, 2);
    for (int s = 1; s <= 2; ++s) {
      EXPECT_EQ(Profile_Table().Mono(s).Npts, 1);
      EXPECT_FLOAT_EQ(Profile_Table().Mono(s).Conversion[0], c.wavelength);
      EXPECT_FLOAT_EQ(Profile_Table().Mono(s).Conversion[1], c.wavelength);
    }
    EXPECT_FLOAT_EQ(Profile_Table().Mono(2).Y[0], 3.0f);
  }
}

TEST_F(RawData, BareHeaderGivesEmptyProfiles) {
  const Raw_Result r = read_raw(write("bare.nq4", header("Wavelength lambda : 2.52", "1 1", "0 0")), 2);
  ASSERT_FALSE(r.error) << r.message;
  // Without points nothing narrows the limits from their starting values, so the minimum stays
  // above the maximum. Code that uses the range has to look at Npts first.
  constexpr float kHuge = std::numeric_limits<float>::max();
  for (int s = 1; s <= 2; ++s) {
    const Diffraction_Pattern_Type& m = Profile_Table().Mono(s);
    EXPECT_EQ(m.Npts, 0);
    EXPECT_TRUE(m.X.empty());
    EXPECT_EQ(m.X_Min, kHuge);
    EXPECT_EQ(m.Y_Min, kHuge);
    EXPECT_EQ(m.X_Max, -kHuge);
    EXPECT_EQ(m.Y_Max, -kHuge);
  }
  EXPECT_EQ(Profile_Table().Prf(1).Directory, dir_.string());
}

TEST_F(RawData, AppendsAfterLoadedSlotsAndNumbersTheDetectors) {
  const std::string p = write("twenty.nq1o", header("lambda : 1.2", "", "") + "5.0" + std::string(20 * 4, ' ') + "\n");
  const Raw_Result r = read_raw(p, 20, 3);
  ASSERT_FALSE(r.error) << r.message;
  // Three slots taken and twenty detectors make 23, so detector 1 is in slot 4. Titles number the
  // detectors and not the slots.
  EXPECT_EQ(r.nper, 23);
  EXPECT_EQ(Profile_Table().Mono(4).Title.trimmed(), "Detector No.      1 of twenty.nq1o");
  EXPECT_EQ(Profile_Table().Mono(23).Title.trimmed(), "Detector No.     20 of twenty.nq1o");
  // Slot 3 was only declared as taken; its blank title shows that the reader did not write before
  // the first free slot.
  EXPECT_TRUE(Profile_Table().Mono(3).Title.blank());
}

TEST_F(RawData, NameWithoutFolderKeepsItWholeWithABlankDirectory) {
  write("here.nq1", header("lambda : 1.2", "1", "0") + "5.0 1\n");
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir_);
  const Raw_Result r = read_raw("here.nq1", 1);
  // The working folder belongs to the whole process. It is put back before the first ASSERT, which
  // would leave the test at once and keep later tests in this temporary folder.
  std::filesystem::current_path(cwd);
  ASSERT_FALSE(r.error) << r.message;
  EXPECT_EQ(Profile_Table().Prf(1).Filename, "here.nq1");
  EXPECT_EQ(Profile_Table().Prf(1).Directory.view().substr(0, 2), "  ");
}

TEST_F(RawData, CountsPastCharacter575AreNotSeen) {
  std::string step = "7.0 10";
  // Padding to 574 characters places the two digits at 575 and 576, on both sides of the limit, so
  // detector 2 reads 9 and not 99.
  step.resize(574, ' ');
  step += "99";  // characters 575 and 576: only the 9 at 575 counts
  const Raw_Result r = read_raw(write("long.nq1", header("lambda : 1", "1 1", "0 0") + step + "\n"), 2);
  ASSERT_FALSE(r.error) << r.message;
  EXPECT_FLOAT_EQ(Profile_Table().Mono(1).Y[0], 10.0f);
  EXPECT_FLOAT_EQ(Profile_Table().Mono(2).Y[0], 9.0f);
}

TEST_F(RawData, AFullTableTakesNothing) {
  // Two slots are left for three detectors. The file is refused as a whole instead of filling the
  // two, and the first free slot, kMaxProfiles - 1, stays blank.
  const Raw_Result r = read_raw(test::kData + "/raw_three.nq1", 3, kMaxProfiles - 2);
  EXPECT_TRUE(r.error);
  EXPECT_EQ(r.message, "The maximum number of profiles has been attained!");
  EXPECT_EQ(r.nper, kMaxProfiles - 2);
  EXPECT_TRUE(Profile_Table().Mono(kMaxProfiles - 1).Title.blank());
}

TEST_F(RawData, DetectorCountOutsideTheTableIsRefused) {
  for (int n : {0, -1, kMaxProfiles + 1}) {
    SCOPED_TRACE(n);
    const Raw_Result r = read_raw(test::kData + "/raw_three.nq1", n);
    EXPECT_TRUE(r.error);
    // The limit is written out in the message, so this text has to change together with
    // kMaxProfiles.
    EXPECT_EQ(r.message, "ERROR: number of detectors outside 1..2000 for " + test::kData + "/raw_three.nq1");
    EXPECT_EQ(r.nper, 0);
  }
}

// A step line whose numbers do not read stops the reading with its line
// and file named (line 14: a good step 13 stands before it); no slot is
// added. Short steps still read, their missing counts 0 (see above).
struct Raw_Step_Case {
  const char* name;
  const char* step;
  // This is the part of the message between the line number and the file name; the test adds the
  // rest.
  const char* what;
};
void PrintTo(const Raw_Step_Case& c, std::ostream* os) { *os << c.name; }

class RawDamagedSteps : public test::Temp_Folder_Test, public ::testing::WithParamInterface<Raw_Step_Case> {};

TEST_P(RawDamagedSteps, StopWithTheLineAndFileNamed) {
  const Raw_Step_Case& c = GetParam();
  // The good step matters for the checks below: one point of each detector has been read when the
  // damage is met, and still neither the count nor the first slot may change.
  const std::string p = write("bad.nq1", header("lambda : 1.5", "1 1 1", "0 0 0") + "9.9 1 2 3\n" + c.step + "\n");
  const Raw_Result r = read_raw(p, 3);
  EXPECT_TRUE(r.error);
  EXPECT_EQ(r.message, "ERROR: Reading line #14: " + std::string(c.what) + " (file " + p + ")");
  EXPECT_EQ(r.nper, 0);
  EXPECT_TRUE(Profile_Table().Mono(1).Title.blank());
}

// A count is judged as a whole word, so "2O0" is refused and not read as 2. Commas separate like
// blanks, which leaves no angle in a line of both. 1e39 is a valid number but lies beyond the
// largest float, about 3.4e38.
const Raw_Step_Case kRawDamagedSteps[] = {
    {"letter_o_in_a_count", "10.0 100 2O0 300", "the count of detector 2 \"2O0\" is not a number"},
    {"words_only", "abc def", "the angle \"abc\" is not a number"},
    {"separators_only", " , ,", "no angle"},
    {"count_beyond_single_precision", "10.0 1e39", "the count of detector 1 \"1e39\" is not a number"},
};
INSTANTIATE_TEST_SUITE_P(Cases, RawDamagedSteps, ::testing::ValuesIn(kRawDamagedSteps),
                         [](const auto& p) { return std::string(p.param.name); });

struct Raw_Message_Case {
  const char* name;
  int lines;         // the file is the first `lines` lines of a good header
  const char* wave;  // line 2
  const char* message;
};
void PrintTo(const Raw_Message_Case& c, std::ostream* os) { *os << c.name; }

class RawMessages : public test::Temp_Folder_Test, public ::testing::WithParamInterface<Raw_Message_Case> {};

TEST_P(RawMessages, FailsWithTheMessageAndAddsNoSlot) {
  const Raw_Message_Case& c = GetParam();
  std::string p = path("m.nq1");
  if (c.lines >= 0) {
    const std::string full = header(c.wave, "1 1", "0 0") + "1.0 2 3\n";
    std::string text;
    std::size_t at = 0;
    // Each round copies one line with its newline, so 2 gives "heading" and the wavelength line
    // and nothing after them.
    for (int i = 0; i < c.lines; ++i) {
      const std::size_t e = full.find('\n', at);
      text += full.substr(at, e - at + 1);
      at = e + 1;
    }
    p = write("m.nq1", text);
  }
  const Raw_Result r = read_raw(p, 2);
  EXPECT_TRUE(r.error);
  std::string expected = c.message;
  if (const std::size_t f = expected.find("%F"); f != std::string::npos) expected.replace(f, 2, p);
  EXPECT_EQ(r.message, expected);
  EXPECT_EQ(r.nper, 0);
  EXPECT_TRUE(Profile_Table().Mono(1).Title.blank());
}

const Raw_Message_Case kRawMessages[] = {
    {"no_file", -1, "", "ERROR 00: File not found"},
    {"empty", 0, "lambda : 1", "ERROR: Reading line #1"},
    {"only_heading", 1, "lambda : 1", "ERROR: Reading line #2: wavelength"},
    {"ends_after_line_2", 2, "lambda : 1", "ERROR: Reading line #4:"},
    {"ends_after_line_4", 4, "lambda : 1", "ERROR: Reading line #5: detectors shift"},
    {"ends_after_line_5", 5, "lambda : 1", "ERROR: Reading line #6: alpha1 divergency"},
    {"ends_after_line_6", 6, "lambda : 1", "ERROR: Reading line #7: monitor value"},
    {"ends_after_line_7", 7, "lambda : 1", "ERROR: Reading line #8: omega"},
    {"ends_after_line_8", 8, "lambda : 1", "ERROR: Reading line #9: sample temperature"},
    {"ends_after_line_9", 9, "lambda : 1", "ERROR: Reading line #10: sample owner"},
    {"ends_after_line_10", 10, "lambda : 1", "ERROR: Reading line #12: descriptors"},
    {"ends_after_line_11", 11, "lambda : 1", "ERROR: Reading line #12: descriptors"},
};
INSTANTIATE_TEST_SUITE_P(Cases, RawMessages, ::testing::ValuesIn(kRawMessages),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace plot::profile_tools
