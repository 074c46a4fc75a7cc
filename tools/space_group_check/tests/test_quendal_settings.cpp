// The keyword input file: every keyword, the centring letter's rules, the
// crystal-system letter (upper-cased, refused with its alert), repeated and
// unknown lines, values that do not read (named with file, line and
// keyword), and the missing file.
#include <string>

#include "tools/space_group_check/tests/test_quendal_support.h"

namespace quendal::testing {
namespace {

// The settings behind Selection_Settings() are shared state: the test names the file there,
// Read_Input_File() parses it, and the results are read from the same object. The lines also cover
// a lower-case keyword and lower-case letters, blanks around the title, and commas beside blanks
// in CELL. The last check needs an empty transcript, so the unknown COMMENT line must pass without
// any message.
TEST_F(Quendal_Test, EveryKeywordOfTheInputFileReachesItsSetting) {
  write_text("job.tvl",
             "TITL  Strontium titanate  \n"
             "file  data/sto.hkl\n"
             "SYST c\n"
             "CENT n\n"
             "THRE 5.5\n"
             "NSIG 2.5\n"
             "HKL_ 1\n"
             "LAMB 1.5406\n"
             "CELL 3.905, 3.905 3.905 90 90 90\n"
             "POWD\n"
             "ANGM 60\n"
             "DFWH 2.0\n"
             "WAVE 1.2\n"
             "COMMENT lines of other keywords are ignored\n");
  Selection_Settings().input_file = "job.tvl";
  Read_Input_File();
  const Selection_Settings_Type& s = Selection_Settings();
  EXPECT_EQ(s.error_flag, 0);
  EXPECT_EQ(s.title, "Strontium titanate");
  EXPECT_EQ(s.reflection_file, "sto.hkl");  // the part after the last separator
  EXPECT_EQ(s.crystal_system, 'C');
  EXPECT_EQ(s.centred_letter, 'N');
  EXPECT_FALSE(s.check_centred);
  EXPECT_FLOAT_EQ(s.threshold_percent, 5.5f);
  EXPECT_FLOAT_EQ(s.n_sigma, 2.5f);
  EXPECT_EQ(s.format_code, 1);
  EXPECT_FLOAT_EQ(s.wavelength, 1.2f);  // the later of LAMB and WAVE
  EXPECT_FLOAT_EQ(s.cell_lengths[1], 3.905f);
  EXPECT_FLOAT_EQ(s.cell_angles[2], 90.0f);
  EXPECT_TRUE(s.powder);
  EXPECT_FLOAT_EQ(s.max_angle, 60.0f);
  EXPECT_FLOAT_EQ(s.n_fwhm, 2.0f);
  EXPECT_TRUE(h_.transcript().empty()) << h_.transcript_text();
}

struct Letter_Case {
  const char* name;
  const char* lines;
  char system;
  char centred;
  bool check_centred;
  int error_flag;
  const char* box;  // a message box that must appear ("" none)
};

// GoogleTest prints a failing parameter through this operator, so a report shows the row's name
// instead of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const Letter_Case& c) { return os << c.name; }

class Quendal_Letters : public Quendal_Test, public ::testing::WithParamInterface<Letter_Case> {};

TEST_P(Quendal_Letters, GiveTheirSettingsAndMessages) {
  const Letter_Case& c = GetParam();
  write_text("job.tvl", c.lines);
  Selection_Settings().crystal_system = 'O';  // the value before the file
  Selection_Settings().input_file = "job.tvl";
  Read_Input_File();
  const Selection_Settings_Type& s = Selection_Settings();
  EXPECT_EQ(s.crystal_system, c.system);
  EXPECT_EQ(s.centred_letter, c.centred);
  EXPECT_EQ(s.check_centred, c.check_centred);
  EXPECT_EQ(s.error_flag, c.error_flag);
  // A row with a text expects it in exactly one transcript line. A row with "" demands a wholly
  // empty transcript, so an unexpected message fails it too.
  if (*c.box != '\0') {
    EXPECT_EQ(transcript_with(c.box).size(), 1u) << h_.transcript_text();
  } else {
    EXPECT_TRUE(h_.transcript().empty()) << h_.transcript_text();
  }
}

// Because the test presets 'O', SystIllegalKeepsPrevious shows that a refused letter leaves the
// old value and raises no error flag. Rows without a CENT line still end with 'Y', but
// SystBlankEnds expects 'y': a blank system ends the reading before that letter is upper-cased.
const Letter_Case kLetters[] = {
    {"CentN", "SYST M\nCENT N\n", 'M', 'N', false, 0, ""},
    {"CentLowerY", "SYST M\nCENT y\n", 'M', 'Y', true, 0, ""},
    {"CentUpperY", "SYST M\nCENT Y\n", 'M', 'Y', true, 0, ""},
    {"CentOther", "SYST M\nCENT q\n", 'M', 'Y', true, 0, ""},
    {"CentBlank", "SYST M\nCENT\n", 'M', 'Y', true, 0, ""},
    {"SystLowerC", "syst c\n", 'C', 'Y', true, 0, ""},
    {"SystRepeated", "SYST T\nSYST h\n", 'H', 'Y', true, 0, ""},
    {"SystIllegalKeepsPrevious", "SYST A\n", 'O', 'Y', true, 0, "Illegal crystal system: A"},
    {"SystBlankEnds", "SYST\n", ' ', 'y', true, 1, "Crystallographic system was undefined!"},
};
// The row names become test name suffixes, which must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, Quendal_Letters, ::testing::ValuesIn(kLetters),
                         [](const ::testing::TestParamInfo<Letter_Case>& i) { return std::string(i.param.name); });

TEST_F(Quendal_Test, AValueThatDoesNotReadIsNamedAndTheOldValueKept) {
  write_text("job.tvl", "THRE 4\nTHRE four\nCELL 1 2 3 90 90\nANGM 1e400\n");
  Selection_Settings().input_file = "job.tvl";
  Read_Input_File();
  const Selection_Settings_Type& s = Selection_Settings();
  EXPECT_EQ(s.error_flag, 0);
  EXPECT_FLOAT_EQ(s.threshold_percent, 4.0f);
  EXPECT_FLOAT_EQ(s.cell_lengths[0], 0.0f);
  EXPECT_FLOAT_EQ(s.max_angle, 40.0f);
  EXPECT_EQ(transcript_with("The value of THRE in line 2 of job.tvl cannot be read").size(), 1u) << h_.transcript_text();
  EXPECT_EQ(transcript_with("The value of CELL in line 3 of job.tvl").size(), 1u);
  EXPECT_EQ(transcript_with("The value of ANGM in line 4 of job.tvl").size(), 1u);
}

TEST_F(Quendal_Test, AMissingInputFileEndsWithItsMessage) {
  Selection_Settings().input_file = "absent.tvl";
  Read_Input_File();
  EXPECT_EQ(Selection_Settings().error_flag, 1);
  EXPECT_EQ(transcript_with("Error opening the file: absent.tvl").size(), 1u);
  // A blank name reads nothing.
  Reset_Quendal();
  // The transcript belongs to the fixture's backend, so the message of the first read must be
  // cleared before the check for silence.
  h_.clear_transcript();
  Read_Input_File();
  EXPECT_EQ(Selection_Settings().error_flag, 0);
  EXPECT_TRUE(h_.transcript().empty());
}

}  // namespace
}  // namespace quendal::testing
