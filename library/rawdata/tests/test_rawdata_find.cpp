// Finding numors in the synthetic store (cycles 247, 237 and 235, "data" and
// "data-1"), the cycle walk under a fixed clock, unpacking through the
// process runner (a recording fake that plays the archiver, the real gzip,
// and 7z where installed) and the frame-line count.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/os/os_clock.h"
#include "platform/os/os.h"
#include "platform/os/os_files.h"
#include "platform/os/os_process.h"
#include "rawdata/tests/test_rawdata_support.h"

namespace tavelox::rawdata {
namespace {

using testing::data_path;
using testing::error_text;
using testing::scratch_dir;

// Fixes the module's local time for one scope. The constructor keeps what set_fixed_local_time
// returned and the destructor hands it back, so a later test does not inherit the year, even when
// an ASSERT leaves the body early.
class Find_Clock_Guard {
 public:
  explicit Find_Clock_Guard(int year) {
    platform::os::LocalTime t;
    t.year = year;
    t.month = 6;
    previous_ = platform::os::set_fixed_local_time(t);
  }
  ~Find_Clock_Guard() { platform::os::set_fixed_local_time(previous_); }
  // A copy would restore the previous time a second time, at the end of its own scope.
  Find_Clock_Guard(const Find_Clock_Guard&) = delete;
  Find_Clock_Guard& operator=(const Find_Clock_Guard&) = delete;

 private:
  std::optional<platform::os::LocalTime> previous_;
};

// Records every start like the platform's recording runner and, standing in
// for the archiver, writes the given bytes on the output it is handed.
class Find_Archiver_Fake final : public platform::os::ProcessRunner {
 public:
  // One exit status is queued, for the single archiver start the tests expect of a fake.
  Find_Archiver_Fake(std::string output, int status) : output_(std::move(output)) {
    recorder_.push_exit_status(status);
  }
  platform::os::StartResult run(std::span<const std::string> argv, platform::os::Wait wait) override {
    return recorder_.run(argv, wait);
  }
  // The start is recorded first, then the bytes are written whatever the queued status is, so a
  // case can pair partial output with a failing exit.
  platform::os::StartResult run_with_output(std::span<const std::string> argv, int out_fd) override {
    const auto r = recorder_.run_with_output(argv, out_fd);
    std::size_t done = 0;
    // write may take fewer bytes than it was offered, so the rest is offered again from done. An
    // error or a zero return ends the loop with the output cut short.
    while (done < output_.size()) {
      const ssize_t w = ::write(out_fd, output_.data() + done, output_.size() - done);
      if (w <= 0) break;
      done += static_cast<std::size_t>(w);
    }
    return r;
  }
  const std::vector<platform::os::StartedProgram>& started() const { return recorder_.started(); }

 private:
  platform::os::RecordingRunner recorder_;
  std::string output_;
};

// Reads in binary so that unpacked copies can be compared byte for byte. A file that cannot be
// opened gives an empty string, the same as an empty file.
std::string find_file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The length test must come first: with a tail longer than s the unsigned subtraction would wrap.
bool find_ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The store and a fresh temporary directory as the module's directories.
std::string find_use_store() {
  Set_Data_Directory(data_path("store"));
  const std::string tmp = scratch_dir("unpack");
  // The module takes its temporary directory from TMPDIR at the moment of the call below, so the
  // variable is changed just around that call and then put back for the rest of the process.
  const auto old = platform::os::get_env("TMPDIR");
  platform::os::set_env("TMPDIR", tmp);
  Set_Default_Temp_Directory();
  platform::os::set_env("TMPDIR", old);
  return tmp;
}

// Tries each non-empty PATH entry for an executable of that name. An unset PATH counts as empty
// and gives false.
bool find_program_on_path(const std::string& name) {
  const auto path = platform::os::get_env("PATH").value_or("");
  std::stringstream s(path);
  std::string dir;
  while (std::getline(s, dir, ':'))
    if (!dir.empty() && ::access((dir + "/" + name).c_str(), X_OK) == 0) return true;
  return false;
}

TEST(RawdataFind, StoreNames) {
  Set_Data_Directory(data_path("store"));
  // Store paths are built with backslashes; the opened path, checked in the next test, has forward
  // slashes.
  const std::string base = data_path("store") + "\\";
  EXPECT_EQ(Numor_Text(4521), "004521");
  EXPECT_EQ(Cycle_Text(2023, 5), "235");
  // Two-digit and four-digit years give the same cycle text: 2023 or 23 with cycle 5 becomes 235.
  EXPECT_EQ(Cycle_Text(23, 5), "235");
  // The subdirectory carries the ten-thousands digit of the numor: 004521 goes to kx2_0 and 123456
  // to kp5_2.
  EXPECT_EQ(Numor_Store_Path(4521, "KX2", "235"), base + "235\\kx2\\kx2_0\\004521");
  // The leading blank of the instrument name is dropped and the name is put in lower case.
  EXPECT_EQ(Numor_Store_Path(123456, " KP5", "235"), base + "235\\kp5\\kp5_2\\123456");
  // Under "data" there is no subdirectory by ten-thousands digit.
  EXPECT_EQ(Numor_Store_Path(123, "KP1", "data"), base + "data\\kp1\\000123");
}

TEST(RawdataFind, CycleGivenThenFixedDirectoriesThenTheWalk) {
  find_use_store();
  // Nothing here is compressed, so this runner should see no start; the last line of the test
  // checks that.
  platform::os::RecordingRunner runner;
  platform::os::ScopedProcessRunner scoped(runner);
  Find_Clock_Guard clock(2024);
  std::string path;
  std::string full;
  Find_Numor_File(4521, "KX2", path, 23, 5, &full);
  EXPECT_TRUE(find_ends_with(full, "235\\kx2\\kx2_0\\004521")) << full;
  EXPECT_TRUE(find_ends_with(path, "235/kx2/kx2_0/004521")) << path;
  EXPECT_TRUE(platform::os::file_exists(path));

  // With no cycle given the fixed directory answers, before any cycle is walked.
  Find_Numor_File(777, "KP1", path, std::nullopt, std::nullopt, &full);
  EXPECT_TRUE(find_ends_with(full, "data\\kp1\\000777")) << full;

  // The walk goes back from the clock's 2024 until it meets the numor in 237, and the cycle it
  // stopped at is left in the module state.
  Find_Numor_File(123, "KP1", path, std::nullopt, std::nullopt, &full);
  EXPECT_TRUE(find_ends_with(full, "237\\kp1\\000123")) << full;
  EXPECT_EQ(Numor_State().Cycle_Year, 23);
  EXPECT_EQ(Numor_State().Cycle_Number, 7);
  Powder_Numor_Type n;
  Read_Powder_Numor(path, "KP1", n);
  EXPECT_FLOAT_EQ(n.Monitor, 20.0f);

  // A numor that is nowhere blanks both paths from the previous search, sets the error and leaves
  // the walk at year 72.
  Find_Numor_File(999, "KP1", path, std::nullopt, std::nullopt, &full);
  EXPECT_EQ(path, "");
  EXPECT_EQ(full, "");
  EXPECT_TRUE(Numor_Error);
  EXPECT_EQ(Numor_State().Cycle_Year, 72);
  EXPECT_TRUE(runner.started().empty());
}

TEST(RawdataFind, NoTemporaryDirectoryGivesBlankPath) {
  Set_Data_Directory(data_path("store"));
  // The starting text shows that the path is overwritten, not merely left alone. The numor and
  // cycle are the ones found in the test above.
  std::string path = "x";
  Find_Numor_File(4521, "KX2", path, 23, 5);
  EXPECT_EQ(path, "");
}

TEST(RawdataFind, StepReactorCycleFromTheInjectedYear) {
  Find_Clock_Guard clock(2024);
  std::string text;
  // True restarts the walk at the last cycle of the clock's year; the text is padded with blanks
  // to five characters.
  Step_Reactor_Cycle(text, true);
  EXPECT_EQ(text, "247  ");
  // Cycles run down from 7 to 1 and then on to cycle 7 of the year before, so 241 is followed by
  // 237.
  const char* next[] = {"246", "245", "244", "243", "242", "241", "237", "236"};
  for (const char* c : next) {
    Step_Reactor_Cycle(text);
    EXPECT_EQ(textio::trim_right(text), c);
  }
  // An explicit false is not the same as leaving the argument out: the text stays at 236 instead
  // of stepping to 235.
  Step_Reactor_Cycle(text, false);
  EXPECT_EQ(textio::trim_right(text), "236");
}

TEST(RawdataFind, CompressedNumorUnpackedThroughTheArchiverAndRemoved) {
  const std::string tmp = find_use_store();
  Find_Archiver_Fake fake(find_file_text(data_path("kp5_012345")), 0);
  platform::os::ScopedProcessRunner scoped(fake);
  Find_Clock_Guard clock(2024);
  std::string path;
  std::string full;
  Find_Numor_File(12345, "KP5", path, std::nullopt, std::nullopt, &full);
  ASSERT_FALSE(Numor_Error) << error_text();
  ASSERT_EQ(fake.started().size(), 1u);
  const std::string compressed = data_path("store") + "/247/kp5/kp5_1/012345.Z";
  // The configured words come first and the file name last, as separate arguments.
  EXPECT_EQ(fake.started()[0].argv, (std::vector<std::string>{"7z", "e", "-y", "-so", compressed}));
  EXPECT_EQ(fake.started()[0].wait, platform::os::Wait::ForExit);
  EXPECT_TRUE(find_ends_with(full, "247\\kp5\\kp5_1\\012345.Z")) << full;
  // rfind from position 0 is a prefix test: what follows instrument and numor in the temporary
  // name is left open.
  EXPECT_EQ(path.rfind(tmp + "/kp5_012345_", 0), 0u) << path;
  Powder_Numor_Type n;
  Read_Powder_Numor(path, "KP5", n);
  ASSERT_FALSE(Numor_Error) << error_text();
  EXPECT_EQ(n.N_Data, 1600);
  // The unpacked copy is owned by the module and goes when it is discarded.
  Discard_Unpacked_Numor();
  EXPECT_FALSE(platform::os::file_exists(path));
}

TEST(RawdataFind, FailingArchiverGivesErrorAndNoFile) {
  const std::string tmp = find_use_store();
  Find_Clock_Guard clock(2024);
  struct Case {
    std::string output;
    int status;
    const char* message;
  };
  // Two separate failures: a bad exit status although bytes arrived, and a clean exit that
  // delivered nothing.
  const Case cases[] = {{"partial", 2, " Unpacking failed (exit status 2) for "},
                        {"", 0, " Unpacking gave no data for "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    Find_Archiver_Fake fake(c.output, c.status);
    platform::os::ScopedProcessRunner scoped(fake);
    std::string path = "stale";
    Find_Numor_File(12345, "KP5", path);
    EXPECT_EQ(path, "");
    EXPECT_TRUE(Numor_Error);
    EXPECT_EQ(error_text().rfind(c.message, 0), 0u) << error_text();
    // Neither failure may leave a partial copy in the temporary directory.
    EXPECT_TRUE(platform::os::list_files(tmp).empty());
  }
  // The scoped fakes are gone by now, so this start goes to the real runner and fails there.
  Set_Unpack_Command("no-such-archiver-here -d");
  std::string path;
  Find_Numor_File(12345, "KP5", path);
  EXPECT_EQ(path, "");
  EXPECT_NE(error_text().find("could not be started"), std::string::npos) << error_text();
}

TEST(RawdataFind, RealGzipAsConfiguredArchiver) {
  find_use_store();
  Find_Clock_Guard clock(2024);
  // Runs of blanks separate the words and make no empty arguments.
  Set_Unpack_Command("  gzip   -d  -c ");
  EXPECT_EQ(Unpack_Command_Words(), (std::vector<std::string>{"gzip", "-d", "-c"}));
  std::string path;
  Find_Numor_File(12345, "KP5", path);
  ASSERT_FALSE(Numor_Error) << error_text();
  Powder_Numor_Type n;
  Read_Powder_Numor(path, "KP5", n);
  EXPECT_EQ(n.N_Data, 1600);
  // The whole file is compared, since a truncated copy could still read with the right N_Data.
  EXPECT_EQ(find_file_text(path), find_file_text(data_path("kp5_012345")));
  // The copy goes with the next search, or with the module reset.
  Reset_Rawdata();
  EXPECT_FALSE(platform::os::file_exists(path));
}

TEST(RawdataFind, RealSevenZipWithTheDefaultCommand) {
  if (!find_program_on_path("7z")) GTEST_SKIP() << "7z (p7zip-full) is not installed";
  find_use_store();
  Find_Clock_Guard clock(2024);
  std::string path;
  // No command is set here, so the module's default one runs for real.
  Find_Numor_File(12345, "KP5", path);
  ASSERT_FALSE(Numor_Error) << error_text();
  EXPECT_EQ(find_file_text(path), find_file_text(data_path("kp5_012345")));
  Discard_Unpacked_Numor();
  EXPECT_FALSE(platform::os::file_exists(path));
}

TEST(RawdataFind, FrameLineCount) {
  const std::string dir = scratch_dir("frames");
  std::string text;
  for (int i = 0; i < 35; ++i) text += "header line\n";
  // The separator line counts as part of the frame: 1 + 41 = 42 lines, after 35 header lines.
  for (int f = 0; f < 3; ++f) {
    text += "SSSSSSSSSS\n";
    for (int i = 0; i < 41; ++i) text += "frame line\n";
  }
  testing::write_file(dir + "/frames", text);
  // One file starts with the separator, so no header comes before it; the other ends with it, so
  // no frame follows.
  testing::write_file(dir + "/noheader", "SSSSSSSSSS\nx\n");
  testing::write_file(dir + "/noframe", "head\nSSSSSSSSSS\n");
  int h = 0;
  int f = 0;
  Count_Numor_Frame_Lines(dir + "/frames", h, f);
  EXPECT_FALSE(Numor_Error) << error_text();
  EXPECT_EQ(h, 35);
  EXPECT_EQ(f, 42);
  Count_Numor_Frame_Lines(dir + "/noheader", h, f);
  EXPECT_EQ(error_text(), " " + dir + "/noheader has no header.");
  Count_Numor_Frame_Lines(dir + "/noframe", h, f);
  EXPECT_EQ(error_text(), " " + dir + "/noframe has no frame.");
  Count_Numor_Frame_Lines(dir + "/absent", h, f);
  EXPECT_EQ(error_text(), " The file " + dir + "/absent does not exist.");
}

}  // namespace
}  // namespace tavelox::rawdata
