// The KX5 reader: frames read one by one from a numor kept open between
// calls, the header read once per file (seen through the registry's
// counters), several files open at once within a limit, and the refusals of
// bad frame lists and of files shorter than their headers claim.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "rawdata/rawdata_sxtal.h"
#include "rawdata/tests/test_rawdata_sxtal_support.h"
#include "testing/test_support_other_user.h"

namespace tavelox::rawdata {
namespace {

using testing::data_path;
using testing::error_text;
using testing::expect_frame_column;
using testing::expected_int;

// Most tests compare the registry's counters as absolute numbers, such as Opens equal to 1, so
// each one starts and ends with a reset. A stream left by an earlier test would otherwise be
// counted in the next.
class KX5Reader : public ::testing::Test {
 protected:
  void SetUp() override { Reset_KX5_Streams(); }
  void TearDown() override { Reset_KX5_Streams(); }

  // A copy of a fixture under a new name in a scratch folder.
  std::string copy_of(const std::string& fixture, const std::string& name) {
    // The folder is made at the first copy and kept for the rest of the test, so several copies
    // lie side by side. gtest builds a new fixture object for each test, so dir_ starts empty
    // there.
    if (dir_.empty()) dir_ = testing::scratch_dir("kx5");
    const std::string path = dir_ + "/" + name;
    // Overwriting is needed by the test that changes a file on disk, which copies a second fixture
    // onto a name already in use; copy_file would otherwise fail on the existing target.
    std::filesystem::copy_file(data_path(fixture), path, std::filesystem::copy_options::overwrite_existing);
    return path;
  }
  std::string dir_;
};

// A list is passed even when it is empty, which differs from giving none: an empty list is
// refused, while a call without one reads every frame. The nullopt leaves the header-only choice
// unset. The span looks into the by-value vector, so it is valid for the length of this call.
void read(const std::string& file, SXTAL_Numor_Type& numor, std::vector<int> frames) {
  Read_SXTAL_Numor(file, "KX5", numor, std::nullopt, std::span<const int>(frames));
}

// The lines of a numor file, and a numor written from lines into a scratch
// folder (its path).
std::vector<std::string> numor_lines(const std::string& path) {
  Numor_Lines lines;
  // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so cannot
  // stand in a function that returns one.
  EXPECT_TRUE(Read_Numor_Lines(path, lines)) << path;
  std::vector<std::string> l;
  // Numor_Lines counts from 1 and the vector from 0, so line n of the file is l[n - 1]; the tests
  // that edit lines subtract 1 for this.
  for (int i = 1; i <= lines.size(); ++i) l.emplace_back(lines.line(i));
  return l;
}

std::string written_numor(const std::vector<std::string>& l, const std::string& folder, const std::string& name) {
  std::string text;
  for (const auto& s : l) text += s + "\n";
  const std::string file = testing::scratch_dir(folder) + "/" + name;
  testing::write_file(file, text);
  return file;
}

// A frame named twice is read twice and gets a column for each mention: column k belongs to entry
// k of the list, neither sorted nor merged.
TEST_F(KX5Reader, FramesThreeOneThreeComeBackInThatOrder) {
  SXTAL_Numor_Type numor;
  read(data_path("kx5_008001"), numor, {3, 1, 3});
  ASSERT_FALSE(Numor_Error) << error_text();
  EXPECT_EQ(numor.Selected_Frames, (std::vector<int>{3, 1, 3}));
  // Counts has one row per pixel and one column per requested frame, here 12 by 3;
  // Per_Frame_Values has the same columns with 5 values in each.
  ASSERT_EQ(numor.Counts.cols(), 3u);
  ASSERT_EQ(numor.Counts.rows(), 12u);
  ASSERT_EQ(numor.Per_Frame_Values.rows(), 5u);
  expect_frame_column(numor, 0, "kx5_008001", 3);
  expect_frame_column(numor, 1, "kx5_008001", 1);
  expect_frame_column(numor, 2, "kx5_008001", 3);
  EXPECT_EQ(numor.Numor, 8001);
  EXPECT_EQ(numor.N_Frames, 4);
  EXPECT_EQ(numor.Header_Lines, 29);  // R 3, A 3 + 3, I 7, F 13 lines before the first frame
  EXPECT_EQ(numor.Lines_Per_Frame, 12);
  EXPECT_EQ(numor.Filename.trimmed(), data_path("kx5_008001"));
  EXPECT_TRUE(numor.Scan_Type.blank());
  EXPECT_EQ(KX5_Streams().Frame_Reads, 3);
}

TEST_F(KX5Reader, EveryFrameWhenNoListIsGiven) {
  SXTAL_Numor_Type numor;
  Read_SXTAL_Numor(data_path("kx5_008001"), "KX5", numor);
  ASSERT_FALSE(Numor_Error) << error_text();
  EXPECT_EQ(numor.Selected_Frames, (std::vector<int>{1, 2, 3, 4}));
  for (int f = 1; f <= 4; ++f) expect_frame_column(numor, static_cast<std::size_t>(f - 1), "kx5_008001", f);
}

TEST_F(KX5Reader, ASecondCallOnTheSameFileReadsOnlyTheFrames) {
  SXTAL_Numor_Type numor;
  read(data_path("kx5_008001"), numor, {1});
  ASSERT_FALSE(Numor_Error) << error_text();
  EXPECT_EQ(KX5_Streams().Header_Reads, 1);
  EXPECT_EQ(KX5_Streams().Opens, 1);
  read(data_path("kx5_008001"), numor, {2});
  ASSERT_FALSE(Numor_Error) << error_text();
  // Both counters stay at 1 although the call was for another frame: the stream and the header
  // from the first call are used again, and just the frame count goes up.
  EXPECT_EQ(KX5_Streams().Header_Reads, 1);
  EXPECT_EQ(KX5_Streams().Opens, 1);
  EXPECT_EQ(KX5_Streams().Frame_Reads, 2);
  // The matrix is sized anew for the new list, so frame 2 replaces frame 1 in column 0 instead of
  // being added after it.
  ASSERT_EQ(numor.Counts.cols(), 1u);
  expect_frame_column(numor, 0, "kx5_008001", 2);
}

TEST_F(KX5Reader, HeaderOnlyLeavesTheFileOpenAndTheFramesUnread) {
  SXTAL_Numor_Type numor;
  Read_SXTAL_Numor(data_path("kx5_008002"), "KX5", numor, true);
  ASSERT_FALSE(Numor_Error) << error_text();
  // The header-only request holds for its own call. The flag is down afterwards, and the plain
  // read further on does fetch its frame.
  EXPECT_FALSE(Numor_Header_Only);
  EXPECT_EQ(numor.N_Frames, expected_int("kx5_008002", "N_Frames"));
  EXPECT_TRUE(numor.Counts.empty());
  EXPECT_TRUE(numor.Per_Frame_Values.empty());
  EXPECT_TRUE(KX5_Stream_Is_Open(data_path("kx5_008002")));
  EXPECT_EQ(KX5_Streams().Frame_Reads, 0);
  read(data_path("kx5_008002"), numor, {3});
  ASSERT_FALSE(Numor_Error) << error_text();
  // Still one header read: the frame is found with the header that the header-only call had read.
  EXPECT_EQ(KX5_Streams().Header_Reads, 1);
  expect_frame_column(numor, 0, "kx5_008002", 3);
}

TEST_F(KX5Reader, TwoFilesOpenAtOnceReadCorrectlyInTurn) {
  SXTAL_Numor_Type a, b;
  read(data_path("kx5_008001"), a, {4});
  read(data_path("kx5_008002"), b, {2});
  ASSERT_FALSE(Numor_Error) << error_text();
  read(data_path("kx5_008001"), a, {1, 4});
  ASSERT_FALSE(Numor_Error) << error_text();
  EXPECT_EQ(KX5_Open_Streams(), 2);
  // Three calls but two header reads, one per file: going back to the first file finds its stream
  // still open. The columns of b are checked after a was read again, so a mix-up between the two
  // streams would show.
  EXPECT_EQ(KX5_Streams().Header_Reads, 2);
  expect_frame_column(b, 0, "kx5_008002", 2);
  expect_frame_column(a, 0, "kx5_008001", 1);
  expect_frame_column(a, 1, "kx5_008001", 4);
  // One record moving to the other file reads that file's header.
  read(data_path("kx5_008002"), a, {1});
  ASSERT_FALSE(Numor_Error) << error_text();
  // The stream of this file was already open with its header read, yet the record still described
  // 8001, so its header fields must be replaced as well as its frames.
  EXPECT_EQ(a.Numor, 8002);
  expect_frame_column(a, 0, "kx5_008002", 1);
}

// The stream to close is chosen by last use, not by when it was opened. With a limit of 2, reading
// one, two, one, three closes two; reading two again then closes one, because three was used
// later.
TEST_F(KX5Reader, OpeningMoreFilesThanTheLimitClosesTheOldest) {
  Set_KX5_Stream_Limit(2);
  // The first and third copies have the same content under different paths and still count as
  // separate streams.
  const std::array<std::string, 3> files{copy_of("kx5_008001", "one"), copy_of("kx5_008002", "two"),
                                         copy_of("kx5_008001", "three")};
  std::array<SXTAL_Numor_Type, 3> numors;
  read(files[0], numors[0], {2});
  read(files[1], numors[1], {2});
  read(files[0], numors[0], {3});  // the first is now the most recently used
  read(files[2], numors[2], {1});
  ASSERT_FALSE(Numor_Error) << error_text();
  EXPECT_EQ(KX5_Open_Streams(), 2);
  EXPECT_EQ(KX5_Streams().Closes, 1);
  EXPECT_TRUE(KX5_Stream_Is_Open(files[0]));
  EXPECT_FALSE(KX5_Stream_Is_Open(files[1]));
  EXPECT_TRUE(KX5_Stream_Is_Open(files[2]));
  // The closed one opens again (closing the oldest) and still reads right.
  read(files[1], numors[1], {3, 1});
  ASSERT_FALSE(Numor_Error) << error_text();
  expect_frame_column(numors[1], 0, "kx5_008002", 3);
  expect_frame_column(numors[1], 1, "kx5_008002", 1);
  EXPECT_FALSE(KX5_Stream_Is_Open(files[0]));
  // Records keep the frames they were given after their stream has been closed.
  expect_frame_column(numors[0], 0, "kx5_008001", 3);
  expect_frame_column(numors[2], 0, "kx5_008001", 1);
  EXPECT_EQ(KX5_Open_Streams(), 2);
}

TEST_F(KX5Reader, LoweringTheLimitClosesStreamsAtOnce) {
  SXTAL_Numor_Type a, b;
  read(data_path("kx5_008001"), a, {1});
  read(data_path("kx5_008002"), b, {1});
  // A limit below 1 is raised to 1, and the surplus stream is closed by this call instead of at
  // the next read. The file read last is the one that stays open.
  Set_KX5_Stream_Limit(0);  // taken as 1
  EXPECT_EQ(KX5_Stream_Limit(), 1);
  EXPECT_EQ(KX5_Open_Streams(), 1);
  EXPECT_TRUE(KX5_Stream_Is_Open(data_path("kx5_008002")));
}

TEST_F(KX5Reader, AFileChangedOnDiskIsIndexedAndReadAgain) {
  const std::string file = copy_of("kx5_008001", "changing");
  SXTAL_Numor_Type numor;
  read(file, numor, {1});
  ASSERT_FALSE(Numor_Error) << error_text();
  copy_of("kx5_008002", "changing");
  // The path is the same and its stream was open, so a reader that trusted the kept header would
  // go on with numor 8001 and its 4 frames. The new content has 3 frames and other counts, which
  // the checks below tell apart.
  read(file, numor, {2});
  ASSERT_FALSE(Numor_Error) << error_text();
  EXPECT_EQ(numor.Numor, 8002);
  EXPECT_EQ(numor.N_Frames, 3);
  expect_frame_column(numor, 0, "kx5_008002", 2);
}

// An empty selected list means that the whole request must be refused; otherwise it holds the
// frames that remain, in the order asked for.
struct Bad_List {
  const char* name;
  std::vector<int> frames;
  std::vector<int> selected;  // what is read when the list keeps valid frames
};

// gtest finds this overload by argument-dependent lookup and prints the case name instead of the
// raw bytes of the struct.
void PrintTo(const Bad_List& c, std::ostream* os) { *os << c.name; }

// TEST_P takes its parameter from TestWithParam, so these cases need a fixture of their own; it
// begins with the same reset as KX5Reader.
class KX5FrameLists : public ::testing::TestWithParam<Bad_List> {
 protected:
  void SetUp() override { Reset_KX5_Streams(); }
};

TEST_P(KX5FrameLists, KeepOnlyFramesOfTheNumor) {
  const Bad_List& c = GetParam();
  SXTAL_Numor_Type numor;
  read(data_path("kx5_008001"), numor, c.frames);
  if (c.selected.empty()) {
    ASSERT_TRUE(Numor_Error);
    EXPECT_EQ(error_text(), " Invalid frames selection.");
    EXPECT_TRUE(numor.Counts.empty());
    return;
  }
  ASSERT_FALSE(Numor_Error) << error_text();
  EXPECT_EQ(numor.Selected_Frames, c.selected);
  // Columns follow the kept frames, not the places in the request: {9, 2, 0, 2, 4} leaves {2, 2,
  // 4}, so column 0 is frame 2 and column 2 is frame 4.
  for (std::size_t k = 0; k < c.selected.size(); ++k) expect_frame_column(numor, k, "kx5_008001", c.selected[k]);
}

// The numor has 4 frames, so 0 and 5 are the values just outside the valid range on either side.
INSTANTIATE_TEST_SUITE_P(Lists, KX5FrameLists,
                         ::testing::Values(Bad_List{"ZeroAndPastTheLast", {0, 5}, {}},
                                           Bad_List{"Negative", {-3}, {}}, Bad_List{"Empty", {}, {}},
                                           Bad_List{"ValidAmongInvalid", {9, 2, 0, 2, 4}, {2, 2, 4}}),
                         [](const ::testing::TestParamInfo<Bad_List>& i) { return std::string(i.param.name); });

// The shortage is met when a missing frame is asked for, not when the file is opened: frames 2 and
// 1 read without error from the same file that fails on frame 3.
TEST_F(KX5Reader, AFileShorterThanItsFrameCountNamesFileAndFrame) {
  SXTAL_Numor_Type numor;
  read(data_path("kx5_008003"), numor, {2, 1});
  ASSERT_FALSE(Numor_Error) << error_text();
  expect_frame_column(numor, 0, "kx5_008001", 2);  // the same frames as kx5_008001
  read(data_path("kx5_008003"), numor, {1, 3, 2});
  ASSERT_TRUE(Numor_Error);
  EXPECT_NE(error_text().find("Frame 3"), std::string::npos) << error_text();
  EXPECT_NE(error_text().find("kx5_008003"), std::string::npos) << error_text();
  expect_frame_column(numor, 0, "kx5_008001", 1);
  // Reading stops at the first frame that fails. Frame 2 is in the file, but it comes after frame
  // 3 in the list, so its column keeps the zeros it was sized with, while frame 1 before it was
  // filled.
  for (std::size_t p = 0; p < numor.Counts.rows(); ++p) EXPECT_EQ(numor.Counts(p, 2), 0.0f);
  // Every frame: the two whole ones, then the refusal of the third.
  Read_SXTAL_Numor(data_path("kx5_008003"), "KX5", numor);
  ASSERT_TRUE(Numor_Error);
  EXPECT_NE(error_text().find("Frame 3"), std::string::npos) << error_text();
  expect_frame_column(numor, 1, "kx5_008001", 2);
}

TEST_F(KX5Reader, RefusesFilesThatAreNotKX5Numors) {
  struct Row {
    std::string file;
    std::string message;
  };
  const std::string missing = data_path("sx_no_such_kx5");
  // The assignment inside the expression also sets dir_, which the frameless file and the last row
  // of the table use later.
  const std::string headless = dir_.empty() ? (dir_ = testing::scratch_dir("kx5")) + "/headless" : dir_ + "/headless";
  // A line of 80 S characters opens a frame. As the first line it leaves no room for a header; as
  // the last line, in the next file, it has a header before it but no frame after it.
  testing::write_file(headless, std::string(80, 'S') + "\nframe\n");
  const std::string frameless = dir_ + "/frameless";
  testing::write_file(frameless, "header line\nanother\n" + std::string(80, 'S') + "\n");
  for (const Row& r : {Row{missing, " The file " + missing + " does not exist."},
                       Row{headless, " " + headless + " has no header."},
                       Row{frameless, " " + frameless + " has no frame."},
                       Row{data_path("kx2_005001"), " " + data_path("kx2_005001") + " has no frame."},
                       Row{dir_, " The file " + dir_ + " does not exist."}}) {
    SCOPED_TRACE(r.file);
    SXTAL_Numor_Type numor;
    Read_SXTAL_Numor(r.file, "KX5", numor);
    ASSERT_TRUE(Numor_Error);
    EXPECT_EQ(error_text(), r.message);
    // A refused file must not stay in the registry, where it would take up a place under the
    // stream limit.
    EXPECT_FALSE(KX5_Stream_Is_Open(r.file));
  }
}

TEST_F(KX5Reader, AHeaderOfAnotherInstrumentIsRefusedAndReadAgainLater) {
  // kx5_008001 with the instrument of A block 1 changed.
  Numor_Lines lines;
  ASSERT_TRUE(Read_Numor_Lines(data_path("kx5_008001"), lines));
  std::string text;
  for (int i = 1; i <= lines.size(); ++i) {
    std::string l(lines.line(i));
    // rfind with position 0 tests whether the line begins with the text, so the same words further
    // along a line are left alone.
    if (l.rfind("KX5 exp", 0) == 0) l.replace(0, 3, "KX2");
    text += l + "\n";
  }
  const std::string file = testing::scratch_dir("kx5_other") + "/000001";
  testing::write_file(file, text);
  SXTAL_Numor_Type numor;
  read(file, numor, {1});
  ASSERT_TRUE(Numor_Error);
  EXPECT_EQ(error_text(), "This numor does not match with KX5 Format");
  // The blank name shows that the record was not marked as holding this file.
  EXPECT_TRUE(numor.Filename.blank());
  read(file, numor, {1});
  EXPECT_TRUE(Numor_Error);
  // The second attempt reads the header again: one that was refused is not kept as if it had been
  // read.
  EXPECT_EQ(KX5_Streams().Header_Reads, 2);
}

// Read by a user who may not read the file (the superuser reads every
// file), named from its folder.
TEST_F(KX5Reader, AnUnreadableFileIsReportedNotRead) {
  if (!tavelox::test_support::other_user_available()) GTEST_SKIP() << "no other user to read as";
  const std::string file = copy_of("kx5_008001", "unreadable");
  std::filesystem::permissions(file, std::filesystem::perms::none);
  // The callback opens the bare name, so it has to run with the file's folder as its working
  // directory. Its findings come back as a single bool, which is checked here.
  EXPECT_TRUE(tavelox::test_support::run_as_other_user(std::filesystem::path(file).parent_path(), [] {
    SXTAL_Numor_Type numor;
    read("unreadable", numor, {1});
    return Numor_Error && error_text() == " The file unreadable could not be opened for reading." &&
           KX5_Open_Streams() == 0;
  }));
  // Gives the owner access again, so the scratch copy can be opened or overwritten later.
  std::filesystem::permissions(file, std::filesystem::perms::owner_all);
}

TEST_F(KX5Reader, AFrameWithWrongCountsNamesTheFrame) {
  // Frame 2 of kx5_008001 with one value less in its F block and frame 3
  // with its pixel count changed.
  std::vector<std::string> l = numor_lines(data_path("kx5_008001"));
  const int frame1 = 30, per_frame = 12;  // first frame line (1-based), frame length
  // frame 2's F header: 4 values instead of 5 (line 2 of the F block)
  std::string& f2 = l[static_cast<std::size_t>(frame1 - 1 + per_frame + 3 + 1)];
  ASSERT_EQ(f2.substr(0, 8), "       5");
  f2.replace(0, 8, "       4");
  std::string& i3 = l[static_cast<std::size_t>(frame1 - 1 + 2 * per_frame + 7 + 1)];
  ASSERT_EQ(i3.substr(0, 8), "      12");
  i3.replace(0, 8, "      11");
  const std::string file = written_numor(l, "kx5_bad_frames", "000002");
  SXTAL_Numor_Type numor;
  read(file, numor, {2});
  ASSERT_TRUE(Numor_Error);
  EXPECT_EQ(error_text(), "Problem reading Time, Monitor, Counts, Angles parameters in the Frame: 2, Numor:008001");
  // Frame 1 is read and kept before the list reaches the damaged frame 3; frame 2, also damaged,
  // is not asked for and does no harm.
  read(file, numor, {1, 3});
  ASSERT_TRUE(Numor_Error);
  EXPECT_EQ(error_text(), "Problem reading Counts in the Frame: 3");
  expect_frame_column(numor, 0, "kx5_008001", 1);
}

TEST_F(KX5Reader, LinesEndingInCarriageReturnsReadTheSame) {
  Numor_Lines lines;
  ASSERT_TRUE(Read_Numor_Lines(data_path("kx5_008001"), lines));
  std::string text;
  // Each line is one byte longer than with a bare newline, so frame positions must allow for the
  // extra byte. Asking for frame 4 before frame 2 makes the reader move back as well as forward.
  for (int i = 1; i <= lines.size(); ++i) text += std::string(lines.line(i)) + "\r\n";
  const std::string file = testing::scratch_dir("kx5_crlf") + "/008001";
  testing::write_file(file, text);
  SXTAL_Numor_Type numor;
  read(file, numor, {4, 2});
  ASSERT_FALSE(Numor_Error) << error_text();
  EXPECT_EQ(numor.Lines_Per_Frame, 12);
  expect_frame_column(numor, 0, "kx5_008001", 4);
  expect_frame_column(numor, 1, "kx5_008001", 2);
}

// kx5_008001 with the value at (line, field) of its first I block's values
// replaced: line 1 holds N(1..10), line 3 N(21..30).
std::string kx5_with_header_value(int value_line, int field, int value, const std::string& name) {
  Numor_Lines lines;
  EXPECT_TRUE(Read_Numor_Lines(data_path("kx5_008001"), lines));
  std::string text;
  int i_marker = 0;
  for (int i = 1; i <= lines.size(); ++i) {
    std::string l(lines.line(i));
    if (i_marker == 0 && l.rfind("IIIIIIIIII", 0) == 0) i_marker = i;
    if (i_marker > 0 && i == i_marker + 2 + value_line) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "%8d", value);
      l.replace(static_cast<std::size_t>((field - 1) * 8), 8, buf);
    }
    text += l + "\n";
  }
  const std::string file = testing::scratch_dir("kx5_claims") + "/" + name;
  testing::write_file(file, text);
  return file;
}

TEST_F(KX5Reader, HeaderCountsBeyondWhatTheFramesHoldAreRefusedBeforeAllocation) {
  struct Row {
    const char* what;
    int line, field, value;
    const char* message_part;
  };
  for (const Row& r : {Row{"pixels", 3, 4, 99999999, "declares 99999999 pixels"},
                       Row{"angles", 1, 5, 5000, "and 5000 angles"},
                       Row{"negative pixels", 3, 4, -7, "Problem reading Counts in the Frame: 1"}}) {
    SCOPED_TRACE(r.what);
    const std::string file = kx5_with_header_value(r.line, r.field, r.value, r.what);
    SXTAL_Numor_Type numor;
    read(file, numor, {1, 2});
    ASSERT_TRUE(Numor_Error);
    EXPECT_NE(error_text().find(r.message_part), std::string::npos) << error_text();
    // 24 is 12 pixels times the 2 frames asked for, the size the real file needs. A matrix sized
    // from the claimed pixel count would be far above it.
    EXPECT_LE(numor.Counts.rows() * numor.Counts.cols(), 24u);
  }
}

TEST_F(KX5Reader, ANumorOfNoPixelsReadsTheFrameValuesOfEveryFrame) {
  // kx5_008001 with no pixels declared in its header nor in any frame's I
  // block: the counts matrix is empty, frames past the first included.
  std::vector<std::string> l = numor_lines(kx5_with_header_value(3, 4, 0, "no_pixels"));
  const int frame1 = 30, per_frame = 12;  // first frame line (1-based), frame length
  // The header and every frame must agree on zero pixels, since a frame whose count differs from
  // the header's is refused. The old count lines stay in place, so each frame is still 12 lines
  // long.
  for (int f = 0; f < 4; ++f) {
    std::string& h = l[static_cast<std::size_t>(frame1 - 1 + f * per_frame + 7 + 1)];
    ASSERT_EQ(h.substr(0, 8), "      12") << "frame " << f + 1;
    h.replace(0, 8, "       0");
  }
  const std::string file = written_numor(l, "kx5_no_pixels", "008001");
  SXTAL_Numor_Type numor;
  read(file, numor, {3, 1, 4});
  ASSERT_FALSE(Numor_Error) << error_text();
  EXPECT_EQ(numor.Counts.rows(), 0u);
  SXTAL_Numor_Type whole;
  // The unchanged fixture, read with the same list, supplies the expected frame values.
  read(data_path("kx5_008001"), whole, {3, 1, 4});
  ASSERT_FALSE(Numor_Error) << error_text();
  ASSERT_EQ(numor.Per_Frame_Values.rows(), whole.Per_Frame_Values.rows());
  ASSERT_EQ(numor.Per_Frame_Values.cols(), 3u);
  for (std::size_t k = 0; k < 3; ++k)
    for (std::size_t v = 0; v < whole.Per_Frame_Values.rows(); ++v)
      EXPECT_EQ(numor.Per_Frame_Values(v, k), whole.Per_Frame_Values(v, k)) << "value " << v << ", frame " << k;
}

TEST_F(KX5Reader, AFrameCountPastTheFileReadsTheFramesThereAreThenStops) {
  const std::string file = kx5_with_header_value(1, 7, 2000000000, "frames");
  SXTAL_Numor_Type numor;
  Read_SXTAL_Numor(file, "KX5", numor);
  ASSERT_TRUE(Numor_Error);
  EXPECT_NE(error_text().find(" Frame 5 of " + file), std::string::npos) << error_text();
  // Four frames that exist and the fifth that failed: the matrix does not take its width from the
  // claimed frame count.
  EXPECT_EQ(numor.Counts.cols(), 5u);
  expect_frame_column(numor, 3, "kx5_008001", 4);
}

}  // namespace
}  // namespace tavelox::rawdata
