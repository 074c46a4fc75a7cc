// The whole-file single-crystal readers (KX2, KX3, KA2) and their entry:
// header and frame values against those the fixture script wrote, the q-scan
// rule, the instrument choice, and the refusals of faulty numors.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "rawdata/rawdata_sxtal.h"
#include "rawdata/tests/test_rawdata_sxtal_support.h"

namespace tavelox::rawdata {
namespace {

using testing::data_path;
using testing::error_text;
using testing::expected_int;
using testing::expected_real;
using testing::sx_expected;

// Reads fixture numors through Read_SXTAL_Numor and checks the resulting record, or the error it
// sets, against recorded values. The first suite compares header fields and then frame columns,
// and later tests cover the scan type, reuse of a record and refused files. Success and failure
// are seen through the module's shared error state, so a check of Numor_Error comes before the
// record's contents are relied on. The last test skips the entry routine and gives edited text
// straight to the KX2 reader.
struct Whole_Case {
  const char* file;
  const char* instrument;
  bool header_only;
};

void PrintTo(const Whole_Case& c, std::ostream* os) {
  *os << c.file << " as " << c.instrument << (c.header_only ? " (header)" : " (frames)");
}

class SxtalWholeFileReaders : public ::testing::TestWithParam<Whole_Case> {};

TEST_P(SxtalWholeFileReaders, GiveTheValuesTheScriptWrote) {
  const Whole_Case& c = GetParam();
  const std::string f = c.file;
  SXTAL_Numor_Type numor;
  Read_SXTAL_Numor(data_path(f), c.instrument, numor, c.header_only);
  ASSERT_FALSE(Numor_Error) << error_text();
  // This flag is shared module state. It must be false even after a header-only read, or the next
  // read could take it over.
  EXPECT_FALSE(Numor_Header_Only);
  EXPECT_EQ(numor.Numor, expected_int(f, "Numor"));
  EXPECT_EQ(numor.Instrm.trimmed(), sx_expected(f, "Instrm"));
  EXPECT_EQ(numor.Header.trimmed(), sx_expected(f, "Header"));
  EXPECT_EQ(numor.Title.trimmed(), sx_expected(f, "Title"));
  // The expected type depends on the mode, because the q-scan rule takes effect when frames are
  // read.
  EXPECT_EQ(numor.Scan_Type.trimmed(), sx_expected(f, c.header_only ? "Scan_Type_Header" : "Scan_Type"));
  EXPECT_EQ(numor.N_Angles, expected_int(f, "N_Angles"));
  EXPECT_EQ(numor.N_Frames, expected_int(f, "N_Frames"));
  EXPECT_EQ(numor.N_Data, expected_int(f, "N_Data"));
  // The recorded names count from one: Int_Params_7 is index 6, and UB_2_3 is [1][2].
  EXPECT_EQ(numor.Int_Params[6], expected_int(f, "Int_Params_7"));
  EXPECT_EQ(numor.Int_Params[7], 0);
  // Reals are compared for exact equality, so the expected value has to convert to the very same
  // float.
  EXPECT_EQ(numor.Wave, expected_real(f, "Wave"));
  EXPECT_EQ(numor.UB[1][2], expected_real(f, "UB_2_3"));
  EXPECT_EQ(numor.Angles[0], expected_real(f, "Angles_1"));
  EXPECT_EQ(numor.Scan_Step, expected_real(f, "Scan_Step"));
  EXPECT_EQ(numor.Temp_Sample, expected_real(f, "Temp_Sample"));
  EXPECT_EQ(numor.Coupling_Factor, expected_real(f, "Coupling_Factor"));
  EXPECT_EQ(numor.Extra_Real, expected_real(f, "Extra_Real"));
  EXPECT_EQ(numor.HKL_Max[2], expected_real(f, "HKL_Max_3"));
  EXPECT_TRUE(numor.Filename.blank());
  // A header-only read must leave both arrays unsized, and there are no frame columns to compare
  // after that.
  if (c.header_only) {
    EXPECT_TRUE(numor.Counts.empty());
    EXPECT_TRUE(numor.Per_Frame_Values.empty());
    return;
  }
  // The sizes are asserted first because the loop below indexes columns up to N_Frames.
  ASSERT_EQ(numor.Counts.rows(), static_cast<std::size_t>(numor.N_Data));
  ASSERT_EQ(numor.Counts.cols(), static_cast<std::size_t>(numor.N_Frames));
  // Each frame has three values besides its angles, so four angles make seven rows.
  ASSERT_EQ(numor.Per_Frame_Values.rows(), static_cast<std::size_t>(numor.N_Angles + 3));
  // Frames count from one in the recorded names and from zero in the arrays, hence k and k - 1.
  for (int k = 1; k <= numor.N_Frames; ++k) testing::expect_frame_column(numor, static_cast<std::size_t>(k - 1), f, k);
}

// "kx2" and " ka2" are there to show that letter case and a leading blank in the instrument name
// don't matter.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, SxtalWholeFileReaders,
    ::testing::Values(Whole_Case{"kx2_005001", "KX2", false}, Whole_Case{"kx2_005001", "KX2", true},
                      Whole_Case{"kx2_005002", "KX2", false}, Whole_Case{"kx2_005002", "KX2", true},
                      Whole_Case{"kx2_005003", "kx2", false}, Whole_Case{"kx3_006001", "KX3", false},
                      Whole_Case{"kx3_006001", "KX3", true}, Whole_Case{"ka2_007001", " ka2", false},
                      Whole_Case{"ka2_007001", "KA2", true}),
    [](const ::testing::TestParamInfo<Whole_Case>& i) {
      // File and mode together must be unique, so a file can be listed once per mode. A second
      // spelling of its instrument would clash.
      return std::string(i.param.file) + (i.param.header_only ? "_Header" : "_Frames");
    });

TEST(SxtalScanType, SevenValueFramesMakeAQScanFiveAndFourDoNot) {
  struct Row {
    const char* file;
    const char* instrument;
    const char* file_scan;  // what A block 2 says
    const char* after;      // after the frames
  };
  // Only kx2_005001 changes its type, from omega to q-scan. The KA2 numor already names q-scan in
  // its header, so it can't show the rule at work.
  for (const Row& r : {Row{"kx2_005001", "KX2", "omega", "q-scan"}, Row{"kx2_005002", "KX2", "omega", "omega"},
                       Row{"kx2_005003", "KX2", "omega", "omega"}, Row{"kx3_006001", "KX3", "phi", "phi"},
                       Row{"ka2_007001", "KA2", "q-scan", "q-scan"}}) {
    SCOPED_TRACE(r.file);
    SXTAL_Numor_Type numor;
    Read_SXTAL_Numor(data_path(r.file), r.instrument, numor, true);
    EXPECT_EQ(numor.Scan_Type.trimmed(), r.file_scan);
    Read_SXTAL_Numor(data_path(r.file), r.instrument, numor);
    ASSERT_FALSE(Numor_Error) << error_text();
    EXPECT_EQ(numor.Scan_Type.trimmed(), r.after);
  }
}

TEST(SxtalEntry, HeaderOnlyThenFullReadsTheFramesIntoTheSameRecord) {
  SXTAL_Numor_Type numor;
  Read_SXTAL_Numor(data_path("kx2_005002"), "KX2", numor, true);
  ASSERT_FALSE(Numor_Error) << error_text();
  EXPECT_TRUE(numor.Counts.empty());
  // Leaving out the last argument reads the frames as well. The arrays left empty by the first
  // call must be sized now.
  Read_SXTAL_Numor(data_path("kx2_005002"), "KX2", numor);
  ASSERT_FALSE(Numor_Error) << error_text();
  testing::expect_frame_column(numor, 2, "kx2_005002", 3);
}

TEST(SxtalEntry, ARecordKeepsNothingOfTheNumorReadBefore) {
  SXTAL_Numor_Type numor;
  Read_SXTAL_Numor(data_path("kx2_005001"), "KX2", numor);
  ASSERT_FALSE(Numor_Error) << error_text();
  // The second read takes the header only. It wouldn't fill the arrays itself, so counts left from
  // the first numor would show.
  Read_SXTAL_Numor(data_path("kx3_006001"), "KX3", numor, true);
  ASSERT_FALSE(Numor_Error) << error_text();
  EXPECT_EQ(numor.Numor, 6001);
  EXPECT_TRUE(numor.Counts.empty());
  EXPECT_TRUE(numor.Per_Frame_Values.empty());
}

// The file is a complete path, already passed through data_path, because several messages are
// expected to quote it.
struct Refusal_Case {
  const char* name;
  std::string file;
  const char* instrument;
  std::string message;  // the whole text, or its start when prefix
  bool prefix;
};

void PrintTo(const Refusal_Case& c, std::ostream* os) { *os << c.name << ": " << c.file << " as " << c.instrument; }

class SxtalRefusals : public ::testing::TestWithParam<Refusal_Case> {};

TEST_P(SxtalRefusals, SetTheErrorWithItsMessage) {
  const Refusal_Case& c = GetParam();
  SXTAL_Numor_Type numor;
  Read_SXTAL_Numor(c.file, c.instrument, numor);
  ASSERT_TRUE(Numor_Error);
  // substr shortens to what is there, so a message shorter than the prefix fails the comparison
  // and doesn't throw.
  if (c.prefix)
    EXPECT_EQ(error_text().substr(0, c.message.size()), c.message) << error_text();
  else
    EXPECT_EQ(error_text(), c.message);
  EXPECT_FALSE(Numor_Header_Only);
}

// Defined before the cases that use it, since objects at namespace scope in one file are
// initialised in order of definition.
const std::string kMissing = data_path("sx_no_such_numor");

// The compressed case names a path in a folder that isn't there: getting its message, and not the
// one for a missing file, shows that the name is checked first. "KX2new" shows that a name merely
// starting with a known instrument is refused. The oversized claim compares just the start of its
// message, and the file name in the rest is checked in the next test.
INSTANTIATE_TEST_SUITE_P(
    Faults, SxtalRefusals,
    ::testing::Values(
        Refusal_Case{"LongerNameMatchesNoReader", data_path("kx2_005001"), "KX2new",
                     " Not Implemented for the SXTAL Instrument name: KX2new", false},
        Refusal_Case{"PowderInstrument", data_path("kx2_005001"), "KP2",
                     " Not Implemented for the SXTAL Instrument name: KP2", false},
        Refusal_Case{"CompressedBeforeAnyFileAccess", data_path("no/such/000123.Z"), "KX2",
                     " Numor file is compressed. Please uncompress the numor before to use this routine", false},
        Refusal_Case{"MissingKX2", kMissing, "KX2",
                     " Problems trying to read the Numor for KX2 Instrument in file " + kMissing, false},
        Refusal_Case{"MissingKA2", kMissing, "KA2",
                     " Problems trying to read the Numor for KA2 Instrument in file " + kMissing, false},
        Refusal_Case{"KX3NumorAsKX2", data_path("kx3_006001"), "KX2",
                     "This numor does not correspond with KX2 Format", false},
        Refusal_Case{"KX2NumorAsKA2", data_path("kx2_005001"), "KA2",
                     "This numor does not correspond with KA2 Format", false},
        Refusal_Case{"PointDetectorKX3", data_path("kx3_006002"), "KX3",
                     "This numor was made using Point detector in the KX3 Instrument", false},
        Refusal_Case{"KA2FrameWithAnAngleTooMany", data_path("ka2_007002"), "KA2",
                     "Problem reading Time, Monitor, Counts, Angles parameters in the Frame: 1, Numor:007002", false},
        Refusal_Case{"KX2FrameShortOfPixels", data_path("kx2_005005"), "KX2", "Problem reading Counts in the Frame: 2",
                     false},
        Refusal_Case{"HeaderClaimsMorePixelsThanTheFileHolds", data_path("kx2_005004"), "KX2", "KX2 counts of 1000 x 99999999",
                     true}),
    [](const ::testing::TestParamInfo<Refusal_Case>& i) { return std::string(i.param.name); });

TEST(SxtalRefusalsDetail, HugeClaimNamesTheFileAndAllocatesNothing) {
  SXTAL_Numor_Type numor;
  // The header claims 1000 x 99999999 counts, about 400 GB as floats, so the claim must be refused
  // before the array is sized.
  Read_SXTAL_Numor(data_path("kx2_005004"), "KX2", numor);
  ASSERT_TRUE(Numor_Error);
  EXPECT_NE(error_text().find("kx2_005004"), std::string::npos) << error_text();
  EXPECT_TRUE(numor.Counts.empty());
}

TEST(SxtalRefusalsDetail, FramesBeforeTheFaultStayFilled) {
  SXTAL_Numor_Type numor;
  Read_SXTAL_Numor(data_path("kx2_005005"), "KX2", numor);
  ASSERT_TRUE(Numor_Error);
  // Both columns exist although the second frame failed, so the array is sized for all frames
  // before their counts are read. Frame 1 keeps its data and frame 2 its initial zeros.
  ASSERT_EQ(numor.Counts.cols(), 2u);
  EXPECT_EQ(numor.Counts(0, 0), 1.0f);
  EXPECT_EQ(numor.Counts(0, 1), 0.0f);
  EXPECT_EQ(numor.Per_Frame_Values(1, 1), 2.0f);  // frame 2's values were read before its counts
}

TEST(SxtalEntry, OnlyTheFileNameTellsACompressedNumor) {
  struct Case {
    const char* file;  // under a fresh folder, a copy of kx2_005001
    bool compressed;
  };
  // ".Z" in a folder's name ("data.Z", "run.Zr") is no compressed file.
  const Case cases[] = {
      {"data.Z/005001", false},
      {"run.Zr/005001", false},
      {"plain/005001", false},
      {"data.Z/005001.Z", true},
      {"plain/005001.Z", true},
  };
  // If an ASSERT below returns early, the folder is still removed with the run's folder at the end
  // of the program.
  const std::string dir = testing::scratch_dir("compressed");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::filesystem::path path = std::filesystem::path(dir) / c.file;
    // Two cases share data.Z and two share plain. A folder that already exists is no error here.
    std::filesystem::create_directories(path.parent_path());
    std::filesystem::copy_file(data_path("kx2_005001"), path, std::filesystem::copy_options::overwrite_existing);
    SXTAL_Numor_Type numor;
    Read_SXTAL_Numor(path.string(), "KX2", numor);
    if (c.compressed) {
      ASSERT_TRUE(Numor_Error);
      EXPECT_EQ(error_text(), " Numor file is compressed. Please uncompress the numor before to use this routine");
      // Zero is the default, so the file was refused before its header reached the record.
      EXPECT_EQ(numor.Numor, 0);
    } else {
      ASSERT_FALSE(Numor_Error) << error_text();
      EXPECT_EQ(numor.Numor, expected_int("kx2_005001", "Numor"));
    }
    // Clears the expected error, so the next case starts with a clean state.
    Clear_Error_Numor();
  }
  std::filesystem::remove_all(dir);
}

TEST(SxtalEntry, BlankFileOrInstrumentReturnsWithoutError) {
  SXTAL_Numor_Type numor;
  Read_SXTAL_Numor("   ", "KX2", numor);
  EXPECT_FALSE(Numor_Error);
  Read_SXTAL_Numor(data_path("kx2_005001"), "  ", numor);
  EXPECT_FALSE(Numor_Error);
  // Neither call has touched the record: its number is still the default.
  EXPECT_EQ(numor.Numor, 0);
}

// A KX2 frame whose F block is missing (here the last frame's: blocks are
// found by occurrence) keeps a zero column and is no error.
TEST(SxtalWholeFileInMemory, MissingFrameValuesKeepAZeroColumn) {
  Numor_Lines file;
  ASSERT_TRUE(Read_Numor_Lines(data_path("kx2_005002"), file));
  std::string text;
  int f_blocks = 0;
  bool skipping = false;
  // Lines are numbered from one here, so the bound is inclusive.
  for (int i = 1; i <= file.size(); ++i) {
    const std::string_view l = file.line(i);
    // The comparison is done before the assignment, so skipping is true just for the fourth F
    // block. One F block comes before those of the frames, which makes the fourth that of frame 3.
    // Dropping an earlier one would move later blocks up by a frame, and the gap would still end
    // up at the last.
    if (l.substr(0, 10) == "FFFFFFFFFF") skipping = ++f_blocks == 4;  // frame 3's F block
    else if (l.substr(0, 10) == "IIIIIIIIII") skipping = false;
    if (!skipping) text += std::string(l) + "\n";
  }
  SXTAL_Numor_Type numor;
  Read_SXTAL_Numor_KX2(testing::lines_of(text), numor);
  ASSERT_FALSE(Numor_Error) << error_text();
  // Index 2 is frame 3, whose values were cut out.
  for (std::size_t r = 0; r < numor.Per_Frame_Values.rows(); ++r) EXPECT_EQ(numor.Per_Frame_Values(r, 2), 0.0f);
  // The counts of the same frame are still read: row 11, column 2 is the recorded Counts_12_3.
  EXPECT_EQ(numor.Counts(11, 2), expected_real("kx2_005002", "Counts_12_3"));
  // Frame 2 comes before the cut and must be unaffected by it.
  testing::expect_frame_column(numor, 1, "kx2_005002", 2);
}

}  // namespace
}  // namespace tavelox::rawdata
