// The powder entry and the KP1-KP5 readers on the synthetic numors of
// scripts/rawdata/make_numors.py: every header value the script recorded,
// the dispatch rules, the layout checks, header-only reads and the failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundations/textio_numparse.h"
#include "rawdata/tests/test_rawdata_support.h"
#include "testing/test_support_fixture_table.h"

namespace tavelox::rawdata {
namespace {

using testing::data_path;
using testing::error_text;
using testing::scratch_dir;
using testing::write_file;

// Binary mode leaves line endings untouched, so offsets found in the text match the bytes of the
// file. A file that can't be opened gives an empty string and no error.
std::string powder_file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Takes the code from the first three letters of the fixture name, so "kp1_000123" gives "KP1";
// fixtures must keep that prefix. The cast to unsigned char matters because toupper is undefined
// for negative char values.
std::string powder_instrument_of(const std::string& file) {
  std::string code = file.substr(0, 3);
  for (char& c : code) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return code;
}

// A field of the record as text (texts trimmed) or as a number.
std::string powder_field(const Powder_Numor_Type& n, const std::string& inst, const std::string& f) {
  // Nine digits bring a float back unchanged. With the stream's default of six, 1234567 would
  // print as 1.23457e+06 and miss the 1e-6 tolerance of the comparison.
  auto num = [](double v) {
    std::ostringstream s;
    s.precision(9);
    s << v;
    return s.str();
  };
  // Field names carry 1-based numbers after a prefix of length at: "Int_Params_3" has its number
  // at position 11 and reads element 2.
  auto index_after = [&f](std::size_t at) { return std::stoi(f.substr(at)); };
  if (f == "Numor") return num(n.Numor);
  if (f == "Time") return num(n.Time);
  if (f == "Monitor") return num(n.Monitor);
  if (f == "N_Data") return num(n.N_Data);
  if (f == "N_Frames") return num(n.N_Frames);
  if (f == "N_Angles") return num(n.N_Angles);
  if (f == "Wave") return num(n.Wave);
  if (f == "Temp_Sample") return num(n.Temp_Sample);
  if (f == "Temp_Setpoint") return num(n.Temp_Setpoint);
  if (f == "Scan_Step") return num(n.Scan_Step);
  if (f == "Scan_Start") return num(n.Scan_Start);
  if (f == "Instrm") return std::string(n.Instrm.trimmed());
  if (f == "Title") return std::string(n.Title.trimmed());
  if (f == "Scan_Type") return std::string(n.Scan_Type.trimmed());
  if (f.rfind("Int_Params_", 0) == 0) return num(n.Int_Params.at(static_cast<std::size_t>(index_after(11) - 1)));
  if (f.rfind("Angle_", 0) == 0) {
    // The angle rows start one row later for KP3. Angle_2 is therefore element (3, 1) for KP3 and
    // (2, 1) for the others.
    const std::size_t row = inst == "KP3" ? 3 : 2;
    return num(n.Per_Frame_Values(row, static_cast<std::size_t>(index_after(6) - 1)));
  }
  if (f.rfind("Frame_", 0) == 0) {
    // The names end in two numbers, row then column: "Frame_12_3" has its second underscore at 8
    // and reads element (11, 2).
    const std::size_t u = f.find('_', 6);
    return num(n.Per_Frame_Values(static_cast<std::size_t>(std::stoi(f.substr(6, u - 6)) - 1),
                                  static_cast<std::size_t>(std::stoi(f.substr(u + 1)) - 1)));
  }
  if (f.rfind("Counts_", 0) == 0) {
    const std::size_t u = f.find('_', 7);
    // The second number is optional and defaults to column 1: "Counts_24" reads (23, 0),
    // "Counts_5_2" reads (4, 1).
    const int k = std::stoi(f.substr(7, u == std::string::npos ? std::string::npos : u - 7));
    const int j = u == std::string::npos ? 1 : std::stoi(f.substr(u + 1));
    // Returning a text here avoids indexing an empty table, and the caller's number check then
    // fails with these words as its message.
    if (n.Counts.empty()) return "no counts";
    return num(n.Counts(static_cast<std::size_t>(k - 1), static_cast<std::size_t>(j - 1)));
  }
  return "unknown field " + f;
}

TEST(RawdataPowder, EveryHeaderValueTheFixtureScriptWrote) {
  const test_support::Fixture_Table table(data_path("expected_headers.tsv"));
  // Without this floor an empty or cut table would let the loop run zero times and the test pass
  // with nothing checked.
  ASSERT_GT(table.size(), 40u);
  for (std::size_t r = 0; r < table.size(); ++r) {
    const std::string file = table.at(r, "file");
    const std::string field = table.at(r, "field");
    if (field == "Sample_Info_Count") continue;  // the labelled-list reader's (below)
    const std::string expected = table.at(r, "value");
    SCOPED_TRACE(file + " " + field + " = " + expected);
    const std::string inst = powder_instrument_of(file);
    // A fresh record for each row, so a value left by an earlier numor can't satisfy this one.
    Powder_Numor_Type n;
    Read_Powder_Numor(data_path(file), inst, n);
    ASSERT_FALSE(Numor_Error) << error_text();
    const std::string got = powder_field(n, inst, field);
    const auto e = textio::parse_double(expected);
    // Whether a row is compared as a number depends on its expected text. Title and Instrm are
    // exempt, since a title made of digits would parse as a number and still has to match letter
    // for letter.
    if (e && field != "Title" && field != "Instrm") {
      const auto g = textio::parse_double(got);
      ASSERT_TRUE(g.has_value()) << got;
      // The tolerance is relative above 1 and absolute below it: 4064 may differ by about 0.004,
      // while 0.5 may differ by 0.000001.
      EXPECT_NEAR(*g, *e, 1e-6 * std::max(1.0, std::abs(*e)));
    } else {
      EXPECT_EQ(got, expected);
    }
  }
}

TEST(RawdataPowder, InstrumentArgumentAndPathRules) {
  Powder_Numor_Type n;
  // Blanks on either side and mixed case must not matter in the instrument name.
  for (const char* inst : {" kp1", "KP1   ", "kP1"}) {
    SCOPED_TRACE(inst);
    Read_Powder_Numor(data_path("kp1_000123"), inst, n);
    EXPECT_FALSE(Numor_Error) << error_text();
    EXPECT_EQ(n.Numor, 123);
  }
  // A longer name that merely begins with a known one is refused. The record still held 123 from
  // the loop above, so the 0 shows that a refused name clears it too.
  Read_Powder_Numor(data_path("kp1_000123"), "KP5L", n);
  EXPECT_EQ(error_text(), " Not Implemented for the Powder Instrument name: KP5L");
  EXPECT_EQ(n.Numor, 0);

  // The header-only request is passed along with a file that gets refused; the global flag must be
  // down again afterwards, or it would carry over into the next read.
  Read_Powder_Numor("C:\\data\\012345.Z", "KP5", n, true);
  EXPECT_EQ(error_text(), " Numor file is compressed. Please uncompress the numor before to use this routine");
  EXPECT_FALSE(Numor_Header_Only);
  Read_Powder_Numor("/some/where/012345.Z", "KP5", n);
  EXPECT_TRUE(Numor_Error);

  // An empty path is not an error. The call before it left Numor_Error set, so this also checks
  // that the flag is cleared on entry to a new read.
  Read_Powder_Numor("", "KP1", n);
  EXPECT_FALSE(Numor_Error);
  Read_Powder_Numor(data_path("kp1_000123"), "  ", n);
  EXPECT_FALSE(Numor_Error);
  EXPECT_EQ(n.Numor, 0);

  // ".Z" in a directory is no compressed file; a path of any length with
  // either separator reaches the reader whole.
  std::string dir = scratch_dir("paths") + "/data.Z";
  while (dir.size() < 200) dir += "/a_rather_long_directory_name";
  std::filesystem::create_directories(dir);
  // copy_file throws if the target exists, so the scratch directory must not hold a copy from an
  // earlier run.
  std::filesystem::copy_file(data_path("kp1_000123"), dir + "/000123");
  Read_Powder_Numor(dir + "/000123", "KP1", n);
  EXPECT_FALSE(Numor_Error) << error_text();
  EXPECT_EQ(n.Numor, 123);
  // Where the backslash is an ordinary file name character, as on POSIX systems, this name matches
  // no file on disk. The read succeeds there if the backslash is treated as a separator.
  std::string back = dir + "\\000123";
  Read_Powder_Numor(back, "KP1", n);
  EXPECT_FALSE(Numor_Error) << error_text();
  EXPECT_FLOAT_EQ(n.Time, 6.0f);
}

TEST(RawdataPowder, HeaderOnlyReads) {
  Powder_Numor_Type n;
  // How much a header-only read fills depends on the instrument. For KP1 the sizes are set, but
  // the tables stay empty and time and monitor stay 0.
  Read_Powder_Numor(data_path("kp1_000123"), "KP1", n, true);
  EXPECT_FALSE(Numor_Error) << error_text();
  EXPECT_FALSE(Numor_Header_Only);
  EXPECT_EQ(n.N_Data, 24);
  EXPECT_TRUE(n.Counts.empty());
  EXPECT_TRUE(n.Per_Frame_Values.empty());
  EXPECT_EQ(n.Time, 0.0f);
  EXPECT_EQ(n.Monitor, 0.0f);

  Read_Powder_Numor(data_path("kp3_004711"), "KP3", n, true);
  EXPECT_FLOAT_EQ(n.Time, 60.0f);
  EXPECT_FLOAT_EQ(n.Monitor, 1000.0f);
  EXPECT_EQ(n.Counts.rows(), 8u);

  // KP2 gets a count table of full size holding zeros, while the time and the frame values are
  // already read.
  Read_Powder_Numor(data_path("kp2_102576"), "KP2", n, true);
  ASSERT_EQ(n.Counts.rows(), 16u);
  EXPECT_EQ(n.Counts(15, 0), 0.0f);
  EXPECT_FLOAT_EQ(n.Time, 60.0f);
  EXPECT_FLOAT_EQ(n.Per_Frame_Values(3, 0), 10.0f);

  // The record still had 16 rows of counts from the read before, so the empty table also shows
  // that old counts are dropped.
  Read_Powder_Numor(data_path("kp2_090001"), "KP2", n, true);
  EXPECT_EQ(n.N_Data, 10);
  EXPECT_TRUE(n.Counts.empty());

  Read_Powder_Numor(data_path("kp4_055001"), "KP4", n, true);
  EXPECT_EQ(n.Counts.rows(), 64u);
  EXPECT_EQ(n.Counts(63, 8), 0.0f);
  EXPECT_FLOAT_EQ(n.Per_Frame_Values(0, 0), 600.0f);
  EXPECT_FLOAT_EQ(n.Temp_Sample, 295.0f);

  Read_Powder_Numor(data_path("kp5_012345"), "KP5", n, true);
  EXPECT_EQ(n.N_Data, 0);
  EXPECT_EQ(n.Scan_Step, 0.0f);
  EXPECT_FLOAT_EQ(n.Time, 300.0f);
}

TEST(RawdataPowder, LayoutAndCountFailures) {
  const std::string dir = scratch_dir("fail");
  const std::string kp1 = powder_file_text(data_path("kp1_000123"));
  // One value more in the counts block than N_Frames x (N_Data + N_Angles + 2).
  std::string plus = kp1;
  const std::size_t i2 = plus.rfind("\nIIIIIIIIII") + 1;
  const std::size_t h = plus.find('\n', i2) + 1;
  ASSERT_EQ(plus.substr(h, 8), "      87");
  // The declared count and the data grow together, so the block stays consistent in itself and
  // disagrees just with the size worked out from the header.
  plus.replace(h, 8, "      88");
  plus.insert(plus.size() - 1, "       1");
  write_file(dir + "/plus", plus);
  Powder_Numor_Type n;
  Read_Powder_Numor_KP1(dir + "/plus", n);
  EXPECT_EQ(error_text(), "Counts problems in Numor format for KP1 Instrument");
  EXPECT_EQ(n.Counts.rows(), 24u);

  struct Case {
    std::string file;
    std::string instrument;
    std::string message;
  };
  // The wording differs between readers ("correspond to" for KP3, "correspond with" for KP4), and
  // the texts are compared exactly, so unifying a message means changing its row here.
  const Case cases[] = {
      {data_path("kp1_000123"), "KP3", "This numor does not correspond to KP3 Format"},
      {data_path("kp1_000123"), "KP4", "This numor does not correspond with KP4 Format"},
      {data_path("kp3_004711"), "KP1", "This numor does not correspond with KP1 Format"},
      {data_path("kp5_bad_layout"), "KP5",
       "This numor: " + data_path("kp5_bad_layout") + " does not correspond with KP5 Format"},
      {dir + "/none", "KP1", " Problems trying to read the Numor for KP1 Instrument in file " + dir + "/none"},
      {dir + "/none", "KP5", " Problems trying to read the numor for KP5 Instrument in file " + dir + "/none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file + " " + c.instrument);
    Read_Powder_Numor(c.file, c.instrument, n);
    EXPECT_TRUE(Numor_Error);
    EXPECT_EQ(error_text(), c.message);
  }
  // KP2: the layout by block counts alone; without the second I block of
  // layout 2 no layout fits.
  const std::string kp2 = powder_file_text(data_path("kp2_102577"));
  write_file(dir + "/kp2cut", kp2.substr(0, kp2.rfind("\nIIIIIIIIII") + 1));
  Read_Powder_Numor(dir + "/kp2cut", "KP2", n);
  EXPECT_EQ(error_text(), "This numor does not correspond with KP2 Format");
  // A KP1 numor given to the KP1 reader under another instrument name in its A block.
  std::string other = kp1;
  // The replacement has the same length, which keeps the later columns of the fixed-width line in
  // place.
  other.replace(other.find("KP1 "), 4, "KP9 ");
  write_file(dir + "/other", other);
  Read_Powder_Numor_KP1(dir + "/other", n);
  EXPECT_EQ(error_text(), "This numor does not correspond with KP1 Format");
  // The header values survive the refusal, so a caller can still see which numor and instrument
  // the file named.
  EXPECT_EQ(n.Numor, 123);
  EXPECT_EQ(n.Instrm, "KP9");
}

TEST(RawdataPowder, TruncatedAndHugeNumorsFailWithTheirFile) {
  Powder_Numor_Type n;
  Read_Powder_Numor(data_path("kp1_truncated"), "KP1", n);
  EXPECT_TRUE(Numor_Error);
  EXPECT_NE(error_text().find("block I at line"), std::string::npos) << error_text();
  EXPECT_NE(error_text().find("kp1_truncated"), std::string::npos) << error_text();

  // The product, 2399999976, is beyond a signed 32-bit integer. The claim has to be checked
  // against the file size in a wider type, and no count table may be left behind.
  Read_Powder_Numor(data_path("kp1_huge_claim"), "KP1", n);
  EXPECT_TRUE(Numor_Error);
  EXPECT_NE(error_text().find("24 x 99999999 is more than file"), std::string::npos) << error_text();
  EXPECT_TRUE(n.Counts.empty());
}

TEST(RawdataPowder, KP3FrameFailureKeepsEarlierFrames) {
  std::string text = powder_file_text(data_path("kp3_004711"));
  // The third F block (frame 2) gets a sixth value.
  std::size_t f = 0;
  // Searching from f + 1 steps past the previous match; starting again at f would find the same
  // block three times.
  for (int k = 0; k < 3; ++k) f = text.find("\nFFFFFFFFFF", f + 1);
  const std::size_t h = text.find('\n', f + 1) + 1;
  ASSERT_EQ(text.substr(h, 8), "       5");
  text.replace(h, 8, "       6");
  // This is the end of the line after the count. The extra value, 16 columns wide, goes in after
  // the line that follows, so that the block really holds the six values it declares.
  const std::size_t last = text.find('\n', text.find('\n', h + 1) + 1);
  text.insert(text.find('\n', last + 1), "\n          1.0000");
  const std::string path = scratch_dir("kp3") + "/kp3";
  write_file(path, text);
  Powder_Numor_Type n;
  Read_Powder_Numor(path, "KP3", n);
  EXPECT_EQ(error_text(), "Problem reading Time, Monitor, Counts, Angles parameters in Frame: 2 Numor:004711");
  // Frame 1 was stored before frame 2 failed, and its values must remain in the record.
  EXPECT_FLOAT_EQ(n.Per_Frame_Values(0, 0), 60.0f);
  EXPECT_FLOAT_EQ(n.Counts(0, 0), 10.0f);
}

// Changes the count field of the k-th block of a kind (1-based) in a fixture.
std::string powder_with_count(const std::string& fixture, char kind, int k, const char* count) {
  std::string text = powder_file_text(data_path(fixture));
  const std::string marker = "\n" + std::string(10, kind);
  std::size_t at = 0;
  // The text must hold at least k such blocks: a failed search gives npos, and npos + 1 wraps to 0
  // and starts over from the top.
  for (int i = 0; i < k; ++i) at = text.find(marker, at + 1);
  const std::size_t h = text.find('\n', at + 1) + 1;
  // The count must be eight characters wide, or the rest of the line shifts. The values themselves
  // stay as they were.
  text.replace(h, 8, count);
  return text;
}

TEST(RawdataPowder, CountMismatchesNameTheBankOrNumor) {
  const std::string dir = scratch_dir("counts");
  struct Case {
    std::string fixture;
    char kind;
    int occurrence;
    const char* count;
    const char* instrument;
    const char* message;
  };
  const Case cases[] = {
      {"kp4_055001", 'I', 5, "      63", "KP4", "Problem reading Counts for Detector 5 for KP4 Instrument"},
      {"kp2_102576", 'I', 2, "      15", "KP2", "Problem reading Counts in Numor:102576"},
      {"kp3_004711", 'I', 3, "       7", "KP3", "Problem reading Counts in Frame: 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const std::string path = dir + "/" + c.fixture;
    write_file(path, powder_with_count(c.fixture, c.kind, c.occurrence, c.count));
    Powder_Numor_Type n;
    Read_Powder_Numor(path, c.instrument, n);
    EXPECT_TRUE(Numor_Error);
    EXPECT_EQ(error_text(), c.message);
    if (std::string(c.instrument) == "KP4") {
      EXPECT_FLOAT_EQ(n.Counts(63, 3), 4064.0f);  // banks 1 to 4 stored
      // The bank whose count is wrong must leave its column at zero.
      EXPECT_FLOAT_EQ(n.Counts(0, 4), 0.0f);
    }
  }
}

// A negative count of angles in the header's integers (the fifth) is
// refused with the file named, as too many are: the frame values then had
// no rows for the time and monitor read from them.
TEST(RawdataPowder, NegativeAngleCountsAreRefused) {
  const std::string dir = scratch_dir("angles");
  for (const char* fixture : {"kp1_000123", "kp2_102576", "kp3_004711"}) {
    SCOPED_TRACE(fixture);
    std::string text = powder_file_text(data_path(fixture));
    std::size_t at = text.find("\n" + std::string(10, 'I')) + 1;
    // Three steps lead from the marker line past the count line and one more line to the integers.
    // The fifth field of width 8 starts at column 4 x 8 = 32.
    for (int line = 0; line < 3; ++line) at = text.find('\n', at) + 1;
    ASSERT_GT(std::stoi(text.substr(at + 32, 8)), 0) << "the fixture's angle count moved";
    text.replace(at + 32, 8, "      -5");
    const std::string path = dir + "/" + fixture;
    write_file(path, text);
    const std::string instrument = powder_instrument_of(fixture);
    Powder_Numor_Type n;
    Read_Powder_Numor(path, instrument, n);
    EXPECT_TRUE(Numor_Error);
    // rfind with position 0 tests for a prefix, which leaves the line number after it free to
    // vary.
    EXPECT_EQ(error_text().rfind(instrument + " numor declares -5 angles at line ", 0), 0u) << error_text();
    EXPECT_NE(error_text().find(" of " + path), std::string::npos) << error_text();
  }
}

TEST(RawdataPowder, KP5LabelledLists) {
  Generic_Numor_Type g;
  Read_Generic_Numor_KP5(data_path("kp5_012345"), g);
  ASSERT_FALSE(Numor_Error) << error_text();
  EXPECT_EQ(g.Numor, 12345);
  EXPECT_EQ(g.Instrument, "KP5");
  EXPECT_EQ(g.Experiment_Name, "exp-0042");
  // This is the row of the expected table that the header test skips.
  EXPECT_EQ(g.Sample_Info.Count, std::stoi(testing::expected_value("kp5_012345", "Sample_Info_Count")));
  ASSERT_GE(g.Sample_Info.Count, 5);
  EXPECT_EQ(g.Sample_Info.Labels[1], "Local Contact");
  EXPECT_EQ(g.Sample_Info.Values[1], "JD");
  EXPECT_EQ(g.Sample_Info.Labels[2], "SAMPLE             ");
  EXPECT_EQ(g.Sample_Info.Values[2], "Silicon");
  EXPECT_TRUE(g.Sample_Name.blank());
  // F block 2: seven values, labels from text lines 2 and 3.
  ASSERT_EQ(g.Mono_Motors.Count, 7);
  EXPECT_EQ(g.Mono_Motors.Labels[0], "m1");
  EXPECT_EQ(g.Mono_Motors.Labels[4], "m5");
  EXPECT_EQ(g.Mono_Motors.Labels[6], "m7");
  EXPECT_FLOAT_EQ(g.Mono_Motors.Values[6], 7.0f);
  ASSERT_EQ(g.Optics_Params.Count, 10);
  EXPECT_TRUE(g.Optics_Params.Labels[0].blank());  // a single text line gives no labels
  EXPECT_EQ(g.Acq_Flags.Count, 0);
  EXPECT_TRUE(g.Acq_Flags.Values.empty());
  EXPECT_EQ(g.Counts_Info.Count, 1600);
  ASSERT_EQ(g.Counts_Info.Labels.size(), 1u);
  EXPECT_EQ(g.Counts_Info.Labels[0], " N. of Counts");
  // The last value is 20800 % 5000 = 800, which shows that the list was read to its end.
  EXPECT_EQ(g.Counts_Info.Values[1599], (1600 * 13) % 5000);

  // The same record is used again, so the count of 4 also shows that the longer list before it was
  // replaced.
  Read_Generic_Numor_KP5(data_path("kp5_short_sample"), g);
  ASSERT_FALSE(Numor_Error) << error_text();
  ASSERT_EQ(g.Sample_Info.Count, 4);
  EXPECT_EQ(g.Sample_Info.Labels[3], "Proposal Number");
  EXPECT_EQ(g.Sample_Info.Values[0], "Vanadium can, 6 mm, empty");
  // With this short list the sample name equals the first entry, whereas the longer list above
  // left it blank.
  EXPECT_EQ(g.Sample_Name, "Vanadium can, 6 mm, empty");

  // Calling the reader directly must give the same message as going through Read_Powder_Numor.
  Read_Generic_Numor_KP5(data_path("kp5_bad_layout"), g);
  EXPECT_EQ(error_text(), "This numor: " + data_path("kp5_bad_layout") + " does not correspond with KP5 Format");
}

}  // namespace
}  // namespace tavelox::rawdata
