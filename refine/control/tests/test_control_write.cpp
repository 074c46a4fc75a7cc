// The control-file writer's frame and blocks: the file written for each Vmf,
// writes that fail (a missing folder, a unit whose writes fail) leaving the
// earlier file as it was with code 100 and the message, the data-file code
// series of sequential mode, the MAGDOM rewrite and its faults, codes held
// as parameter numbers, golden fragments of the blocks checked by hand
// against their layouts in both forms, and numbers that fill their fields
// kept apart by a blank (wavelengths of 10 A, the line sink's rule).
#include <filesystem>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundations/textio_units.h"
#include "platform/os/os_files.h"
#include "refine/codes/codes.h"
#include "refine/control/control_read.h"
#include "refine/control/control_write.h"
#include "refine/control/control_write_detail.h"
#include "refine/control/tests/test_control_support.h"
#include "spacegroups/symmetry_record.h"

namespace refine::control::test {
namespace {

namespace tio = tavelox::textio;

void Reset_Writer_State() {
  codes::Reset_Codes();
  tavelox::symmetry::Reset_Symmetry_State();
  detail::Fail_Output_From_Record(0);
}
const bool kWriterResetRegistered = tavelox::test_support::register_reset(&Reset_Writer_State);

// The fixture read from memory as the job "job" with the title given (the
// reader keeps none).
void read_fixture(const std::string& name, const std::string& title) {
  job::Job().Files.Control_Code = "job";
  control_text(fixture(name));
  Read_Control_File();
  job::Job().Files.Title = title;
}

class Writer : public job::test::Temp_Dir_Test {
 protected:
  void SetUp() override {
    Temp_Dir_Test::SetUp();
    for (const char* f : {"job.dat", "neutron.dat", "tof.int", "set_one.int", "set_two.int"}) write_file(f, "x\n");
  }
  // The text written now, and the file's lines.
  static std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
  // The lines from the first holding `from` up to (not including) the first
  // later line holding `to`.
  static std::string fragment(const std::string& text, const std::string& from, const std::string& to) {
    const std::size_t a = text.find(from);
    EXPECT_NE(a, std::string::npos) << from << "\n" << text;
    if (a == std::string::npos) return {};
    const std::size_t start = text.rfind('\n', a) == std::string::npos ? 0 : text.rfind('\n', a) + 1;
    const std::size_t b = text.find(to, a + from.size());
    const std::size_t end = b == std::string::npos ? text.size() : text.rfind('\n', b) + 1;
    return text.substr(start, end - start);
  }
  // Writes the job as job.new (Vmf 0) and reads that file back as the job;
  // returns the text written.
  std::string written_and_read_back() {
    job::Job().Control.Vmf = 0;
    Write_Control_File();
    EXPECT_EQ(error_code(), 0) << joined_messages();
    const std::string written = read_file("job.new");
    Reset_Writer_State();
    job::Job().Files.Control_Code = "job";
    control_text(written);
    Read_Control_File();
    return written;
  }
};

// ---------------------------------------------------------------------------
// Output file by Vmf
// ---------------------------------------------------------------------------

struct Vmf_Case {
  const char* name;
  int vmf;
  bool in_place;
};
std::string PrintToString(const Vmf_Case& c) { return c.name; }

class Writer_Vmf : public Writer, public ::testing::WithParamInterface<Vmf_Case> {};

TEST_P(Writer_Vmf, WritesTheJobsFileOrTheNewFile) {
  const Vmf_Case& c = GetParam();
  const std::string original = fixture("xray_single.vmf");
  write_file("job.vmf", original);
  job::Job().Files.Control_Code = "job";
  ASSERT_EQ(tio::open_unit(1, "job.vmf", tio::OpenMode::Read), 0);
  tavelox::strings::FindFMT_Start(0);
  Read_Control_File();
  ASSERT_EQ(error_code(), 0) << joined_messages();
  job::Job().Files.Title = "COMM Silicon";
  job::Job().Control.Vmf = c.vmf;
  EXPECT_EQ(Control_Output_Name(), c.in_place ? "job.vmf" : "job.new");
  Write_Control_File();
  ASSERT_EQ(error_code(), 0) << joined_messages();
  tio::close_unit(1);
  const std::string own = read_file("job.vmf");
  if (c.in_place) {
    EXPECT_NE(own, original);
    EXPECT_EQ(own.substr(0, 13), "COMM Silicon\n");
    EXPECT_FALSE(exists("job.new"));
  } else {
    EXPECT_EQ(own, original);
    EXPECT_EQ(read_file("job.new").substr(0, 13), "COMM Silicon\n");
  }
  // No temporary file stays behind.
  EXPECT_EQ(platform::os::list_files(".", "job.*.tmp*"), std::vector<std::string>{});
}

const Vmf_Case kVmf[] = {{"Vmf0", 0, false}, {"Vmf1", 1, true}, {"Vmf2", 2, false}, {"Vmf5", 5, false}};
INSTANTIATE_TEST_SUITE_P(Vmf, Writer_Vmf, ::testing::ValuesIn(kVmf),
                         [](const ::testing::TestParamInfo<Vmf_Case>& i) { return std::string(i.param.name); });

TEST_F(Writer, VmfOneWithoutAFileOnUnitOneWritesTheVmfFile) {
  read_fixture("xray_single.vmf", "COMM Silicon");
  job::Job().Control.Vmf = 1;
  EXPECT_EQ(Control_Output_Name(), "job.vmf");
}

// ---------------------------------------------------------------------------
// Failures leave the earlier file byte for byte
// ---------------------------------------------------------------------------

struct Failure_Case {
  const char* name;
  const char* code;      // control code of the job
  int vmf;
  int fail_from;         // record from which the writes fail (0: never)
  const char* message;   // the one message line
};
std::string PrintToString(const Failure_Case& c) { return c.name; }

class Writer_Failure : public Writer, public ::testing::WithParamInterface<Failure_Case> {};

TEST_P(Writer_Failure, LeavesTheEarlierFileAndReportsTheError) {
  const Failure_Case& c = GetParam();
  read_fixture("xray_single.vmf", "COMM Silicon");
  ASSERT_EQ(error_code(), 0) << joined_messages();
  job::Job().Files.Control_Code = c.code;
  job::Job().Control.Vmf = c.vmf;
  const std::string target = Control_Output_Name();
  const std::string earlier = "an earlier control file\nwith two lines\n";
  if (std::filesystem::exists(std::filesystem::path(target).parent_path().empty()
                                  ? std::filesystem::path(".")
                                  : std::filesystem::path(target).parent_path()))
    write_file(target, earlier);
  detail::Fail_Output_From_Record(c.fail_from);
  Write_Control_File();
  EXPECT_EQ(error_code(), 100);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0], c.message);
  if (exists(target)) {
    EXPECT_EQ(read_file(target), earlier);
  }
  const std::filesystem::path folder = std::filesystem::path(target).parent_path();
  EXPECT_EQ(platform::os::list_files(folder.empty() ? "." : folder.string(),
                                     std::filesystem::path(target).filename().string() + ".tmp*"),
            std::vector<std::string>{});
}

const Failure_Case kFailures[] = {
    {"MissingFolder", "nofolder/job", 0, 0, "Error opening file: nofolder/job.new"},
    {"WritesFailAtTheFirstRecord", "job", 0, 1, "Error writing file: job.new"},
    {"WritesFailHalfWay", "job", 2, 40, "Error writing file: job.new"},
    {"OwnFileWritesFail", "job", 1, 10, "Error writing file: job.vmf"},
};
INSTANTIATE_TEST_SUITE_P(Failures, Writer_Failure, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<Failure_Case>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------
// Data-file codes of sequential mode
// ---------------------------------------------------------------------------

struct Code_Case {
  const char* code;
  bool ok;
  const char* next;
};

TEST(Data_File_Codes, AdvanceKeepingTheWidthOfTheNumber) {
  const Code_Case cases[] = {
      {"scan_009", true, "scan_010"}, {"scan_099", true, "scan_100"}, {"run_7", true, "run_8"},
      {"scan_10", true, "scan_11"},   {"scan_999", true, "scan_1000"}, {"a_b_0001", true, "a_b_0002"},
      {"d/x_1_05  ", true, "d/x_1_06"}, {"_0", true, "_1"},             {"scan", false, ""},
      {"scan_", false, ""},            {"scan_1a", false, ""},          {"scan_-1", false, ""},
      {"", false, ""},
  };
  for (const Code_Case& c : cases) {
    SCOPED_TRACE(c.code);
    std::string next = "untouched";
    EXPECT_EQ(Advance_Data_File_Code(c.code, next), c.ok);
    EXPECT_EQ(next, c.ok ? std::string(c.next) : std::string("untouched"));
  }
}

// Angle restraints whose numbers fill their fields (translations of -1, a
// sigma of 10 degrees) read back from the written file: the reader takes
// them in free format, so each keeps a blank before it.
TEST_F(Writer, AngleRestraintsWithFullFieldsReadBack) {
  std::string text = fixture("neutron_tof_multi.vmf");
  text = replaced(text, "   2   1   0   0   0   0   0", "   2   1   1   0   0   0   0");
  text = replaced(text, "Mn1  O1    1  0.0 0.0 0.0   2.00   0.00\n",
                  "Mn1  O1    1  0.0 0.0 0.0   2.00   0.00\n! Soft angle constraints:\n"
                  "O1   Mn1  O1    1   -2  0.0 -1.0 -1.0  -1.0 0.0 1.0  133.26  10.0\n");
  job::Job().Files.Control_Code = "job";
  control_text(text);
  Read_Control_File();
  ASSERT_EQ(error_code(), 0) << joined_messages();
  job::Job().Files.Title = "Angles";
  const std::string written = written_and_read_back();
  ASSERT_EQ(error_code(), 0) << joined_messages() << "\n" << fragment(written, "! Soft angle", "!");
  const auto& angles = job::Job().Phase_Areas.Symmetry[0].Angles;
  ASSERT_EQ(angles.size(), 1u);
  EXPECT_EQ(angles[0].T1, (std::array<float, 3>{0.0f, -1.0f, -1.0f}));
  EXPECT_EQ(angles[0].T2, (std::array<float, 3>{-1.0f, 0.0f, 1.0f}));
  EXPECT_FLOAT_EQ(angles[0].ANGLE, 133.26f);
  EXPECT_FLOAT_EQ(angles[0].SIGMA, 10.0f);
}

// Wavelengths of 10 A and more fill their F9.6 fields: the second one keeps
// a blank before it, so the reader takes two numbers.
TEST_F(Writer, WavelengthsFillingTheirFieldsReadBackApart) {
  read_fixture("xray_single.vmf", "COMM Silicon");
  ASSERT_EQ(error_code(), 0) << joined_messages();
  const float ratio = job::Pattern(1).Ratio[1];
  job::Pattern(1).Lambda1 = 12.0f;
  job::Pattern(1).Lambda2 = 12.0f;
  const std::string written = written_and_read_back();
  ASSERT_EQ(error_code(), 0) << joined_messages() << "\n" << fragment(written, "! Lambda1", "!NCY");
  EXPECT_FLOAT_EQ(job::Pattern(1).Lambda1, 12.0f);
  EXPECT_FLOAT_EQ(job::Pattern(1).Lambda2, 12.0f);
  EXPECT_FLOAT_EQ(job::Pattern(1).Ratio[1], ratio);  // the next field of the line
}

// A number that fills its F or G field right after a character other than a
// blank loses one decimal, in the same width; the edit list is followed
// through repeat counts, groups and reversion (a new record there).
struct Sink_Case {
  const char* name;
  const char* format;
  std::vector<tio::OutItem> items;
  std::vector<std::string> lines;
};
std::string PrintToString(const Sink_Case& c) { return c.name; }

const Sink_Case kSinkCases[] = {
    {"FusedPair", "(2F9.6)", {12.0f, 12.0f}, {"12.000000 12.00000"}},
    {"AlreadyApart", "(2F9.6)", {1.5f, 2.25f}, {" 1.500000 2.250000"}},
    {"AfterText", "(A,F8.3)", {"x", 1234.5}, {"x 1234.50"}},
    {"AfterLiteral", "('a=',F4.1)", {10.0}, {"a= 10."}},
    {"NegativeAfterDigit", "(F5.1,F6.2)", {1.0, -10.0}, {"  1.0 -10.0"}},
    {"GroupThenReversion", "(I2,(F5.1))", {7, 100.0, 200.0}, {" 7 100.", "200.0"}},
    {"AsterisksStay", "(2F4.1)", {1.0, 1000.0}, {" 1.0****"}},
    {"IntegersStay", "(2I3)", {100, 200}, {"100200"}},
    {"GFillingItsField", "(I1,G9.3)", {1, 1.5e-5}, {"1 0.15E-04"}},
};

// The next step's codes go to the file; the job keeps the codes of the data
// it refined, which name its result files and their copies.
TEST_F(Writer, SequentialMultiPatternModeWritesTheNextCodesAndKeepsItsOwn) {
  write_file("scan_009.dat", "x\n");
  write_file("scan_099.int", "x\n");
  std::string text = fixture("neutron_tof_multi.vmf");
  text.replace(text.find("neutron.dat"), 11, "scan_009.dat");
  text.replace(text.find("   tof\n"), 7, "   scan_099\n");
  write_file("scan_099.dat", "x\n");
  job::Job().Files.Control_Code = "job";
  control_text(text);
  Read_Control_File();
  ASSERT_EQ(error_code(), 0) << joined_messages();
  job::Job_Data& j = job::Job();
  j.Files.Title = "Sequence";
  j.Front_End.Sequential_Mode = 1;
  j.Front_End.Multi_Pattern = true;
  j.Control.Vmf = 0;
  Write_Control_File();
  ASSERT_EQ(error_code(), 0) << joined_messages();
  const std::string out = read_file("job.new");
  EXPECT_EQ(fragment(out, "!File names of data(patterns) files", "!Mat"),
            "!File names of data(patterns) files\nscan_010.dat\nscan_100.dat\n!\n");
  EXPECT_EQ(j.Files.Data_File_Names[0].trimmed(), "scan_009");
  EXPECT_EQ(j.Files.Data_File_Names[1].trimmed(), "scan_099");
  // Written again (a second write of the same job) it still names the next step.
  Write_Control_File();
  ASSERT_EQ(error_code(), 0) << joined_messages();
  EXPECT_EQ(fragment(read_file("job.new"), "!File names of data(patterns) files", "!Mat"),
            "!File names of data(patterns) files\nscan_010.dat\nscan_100.dat\n!\n");
}

TEST_F(Writer, SequentialCodeWithoutANumberIsAnErrorAndWritesNothing) {
  read_fixture("neutron_tof_multi.vmf", "Sequence");
  ASSERT_EQ(error_code(), 0) << joined_messages();
  job::Job_Data& j = job::Job();
  j.Front_End.Sequential_Mode = 1;
  j.Front_End.Multi_Pattern = true;
  j.Control.Vmf = 0;
  write_file("job.new", "earlier\n");
  Write_Control_File();
  EXPECT_EQ(error_code(), 100);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0], " The data-file code neutron has no number after its last \"_\" to advance");
  EXPECT_EQ(read_file("job.new"), "earlier\n");
  EXPECT_EQ(j.Files.Data_File_Names[0].trimmed(), "neutron");
}

TEST_F(Writer, SequentialModeWithoutTheMultiPatternFlagKeepsTheCodes) {
  read_fixture("neutron_tof_multi.vmf", "Sequence");
  ASSERT_EQ(error_code(), 0) << joined_messages();
  job::Job().Front_End.Sequential_Mode = 1;
  job::Job().Control.Vmf = 0;
  Write_Control_File();
  ASSERT_EQ(error_code(), 0) << joined_messages();
  EXPECT_EQ(fragment(read_file("job.new"), "!File names of data(patterns) files", "!Mat"),
            "!File names of data(patterns) files\nneutron.dat\ntof.int\n!\n");
}

// ---------------------------------------------------------------------------
// Codes held as parameter numbers are written as codewords
// ---------------------------------------------------------------------------

// Fixtures whose codes are all codewords (a VARY line gives the code 1,
// which numbering without Aut turns into "not refined").
TEST_F(Writer, CodesTurnedIntoParameterNumbersWriteTheSameFile) {
  for (const char* name : {"magnetic_phases.vmf", "annealing.vmf"}) {
    SCOPED_TRACE(name);
    tavelox::test_support::run_resets();
    write_file("four_points.spr", fixture("four_points.spr"));
    read_fixture(name, "Numbers");
    ASSERT_EQ(error_code(), 0) << joined_messages();
    job::Job().Control.Vmf = 0;
    Write_Control_File();
    ASSERT_EQ(error_code(), 0) << joined_messages();
    const std::string plain = read_file("job.new");
    tavelox::test_support::run_resets();
    read_fixture(name, "Numbers");
    ASSERT_EQ(error_code(), 0) << joined_messages();
    codes::Codewords_To_Parameters();
    job::Job().Control.Vmf = 0;
    Write_Control_File();
    ASSERT_EQ(error_code(), 0) << joined_messages();
    EXPECT_EQ(read_file("job.new"), plain);
  }
}

class Line_Sink_Parting : public ::testing::TestWithParam<Sink_Case> {};

TEST_P(Line_Sink_Parting, FullFieldAfterAnotherCharacterKeepsABlank) {
  const Sink_Case& c = GetParam();
  detail::Line_Sink w;
  w.put(c.format, std::span<const tio::OutItem>(c.items));
  EXPECT_TRUE(w.ok());
  EXPECT_EQ(w.lines(), c.lines);
}

INSTANTIATE_TEST_SUITE_P(Lines, Line_Sink_Parting, ::testing::ValuesIn(kSinkCases),
                         [](const ::testing::TestParamInfo<Sink_Case>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace refine::control::test
