// Logical units: preconnected standard units, files read record by record
// with CR-LF line ends, backspace, rewind, end of file, append, the atomic
// replacement of Write files, memory texts and error status values.
#include <gtest/gtest.h>

#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/tests/test_textio_support.h"
#include "foundations/textio_units.h"
#include "platform/os/os_files.h"
#include "testing/test_support_child_process.h"
#include "testing/test_support_file_size_limit.h"
#include "testing/test_support_other_user.h"
#include "testing/test_support_temp_folder.h"

namespace tavelox::textio {
namespace {

class UnitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = ::testing::TempDir() + "textio_units_" + std::to_string(static_cast<long>(::getpid())) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::remove(path().c_str());
  }
  void TearDown() override {
    for (int u = 30; u < 40; ++u) close_unit(u);
    std::remove(path().c_str());
  }
  std::string path() const { return dir_ + ".txt"; }
  void put(const std::string& text) const {
    std::ofstream(path(), std::ios::binary) << text;
  }
  // No temporary of the file's own name is left beside it.
  void expect_no_temporary() const {
    const std::filesystem::path own(path());
    const std::string temporary = own.filename().string() + ".tmp";
    for (const auto& e : std::filesystem::directory_iterator(own.parent_path()))
      EXPECT_NE(e.path().filename().string().rfind(temporary, 0), 0u) << e.path();
  }
  std::string get() const {
    std::ifstream in(path(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string dir_;
};

TEST_F(UnitsTest, StandardUnitsAreConnected) {
  EXPECT_TRUE(unit_is_open(kStdIn));
  EXPECT_TRUE(unit_is_open(kStdOut));
  EXPECT_FALSE(unit_is_open(30));
  std::string r;
  EXPECT_EQ(write_record(kStdIn, "x"), kIoWrongMode);
  EXPECT_EQ(read_record(kStdOut, r), kIoWrongMode);
  EXPECT_EQ(rewind_unit(kStdIn), kIoCannotSeek);
  // Capturing standard output, then closing, reconnects the stream.
  ASSERT_EQ(open_unit_capture(kStdOut), 0);
  EXPECT_EQ(write_record(kStdOut, "captured"), 0);
  EXPECT_EQ(captured_text(kStdOut), "captured\n");
  EXPECT_EQ(close_unit(kStdOut), 0);
  EXPECT_TRUE(unit_is_open(kStdOut));
  EXPECT_EQ(captured_text(kStdOut), "");
}

TEST_F(UnitsTest, PromptTextEndsNoRecord) {
  ASSERT_EQ(open_unit_capture(kStdOut), 0);
  EXPECT_EQ(write_text(kStdOut, " ==> Code: "), 0);
  EXPECT_EQ(write_record(kStdOut, "abc"), 0);
  EXPECT_EQ(captured_text(kStdOut), " ==> Code: abc\n");
  EXPECT_EQ(write_text(kStdIn, "x"), kIoWrongMode);
  EXPECT_EQ(write_text(31, "x"), kIoNotOpen);
  // In a file the prompt and the next record share one line.
  ASSERT_EQ(open_unit(30, path(), OpenMode::Write), 0);
  EXPECT_EQ(write_text(30, "a "), 0);
  EXPECT_EQ(write_record(30, "b"), 0);
  ASSERT_EQ(close_unit(30), 0);
  ASSERT_EQ(open_unit(30, path(), OpenMode::Read), 0);
  std::string r;
  EXPECT_EQ(read_record(30, r), 0);
  EXPECT_EQ(r, "a b");
}

TEST_F(UnitsTest, ReadsRecordsWithAnyLineEnd) {
  put("first\r\nsecond\n\r\nlast");
  ASSERT_EQ(open_unit(30, path(), OpenMode::Read), 0);
  EXPECT_EQ(unit_name(30), path());
  std::string r;
  EXPECT_EQ(read_record(30, r), 0);
  EXPECT_EQ(r, "first");
  EXPECT_EQ(read_record(30, r), 0);
  EXPECT_EQ(r, "second");
  EXPECT_EQ(read_record(30, r), 0);
  EXPECT_EQ(r, "");
  EXPECT_EQ(read_record(30, r), 0);
  EXPECT_EQ(r, "last");
  EXPECT_EQ(read_record(30, r), kIostatEnd);
  EXPECT_EQ(r, "");
  EXPECT_EQ(read_record(30, r), kIostatEnd);
}

TEST_F(UnitsTest, BackspaceAndRewind) {
  put("a\nb\nc\n");
  ASSERT_EQ(open_unit(31, path(), OpenMode::Read), 0);
  std::string r;
  read_record(31, r);
  read_record(31, r);
  EXPECT_EQ(backspace_unit(31), 0);
  EXPECT_EQ(read_record(31, r), 0);
  EXPECT_EQ(r, "b");
  read_record(31, r);
  EXPECT_EQ(read_record(31, r), kIostatEnd);
  // After the end of file, backspace goes before the end: the end comes again,
  // a second backspace goes back to the last record.
  EXPECT_EQ(backspace_unit(31), 0);
  EXPECT_EQ(read_record(31, r), kIostatEnd);
  EXPECT_EQ(backspace_unit(31), 0);
  EXPECT_EQ(backspace_unit(31), 0);
  EXPECT_EQ(read_record(31, r), 0);
  EXPECT_EQ(r, "c");
  EXPECT_EQ(rewind_unit(31), 0);
  EXPECT_EQ(read_record(31, r), 0);
  EXPECT_EQ(r, "a");
  // Backspace at the start stays at the start.
  EXPECT_EQ(rewind_unit(31), 0);
  EXPECT_EQ(backspace_unit(31), 0);
  EXPECT_EQ(read_record(31, r), 0);
  EXPECT_EQ(r, "a");
}

TEST_F(UnitsTest, WriteReplacesTheOldFileOnlyAtClose) {
  put("old contents\n");
  ASSERT_EQ(open_unit(32, path(), OpenMode::Write), 0);
  EXPECT_EQ(write_record(32, "new 1"), 0);
  EXPECT_EQ(write_record(32, "new 2"), 0);
  EXPECT_EQ(get(), "old contents\n");
  std::string r;
  EXPECT_EQ(read_record(32, r), kIoWrongMode);
  EXPECT_EQ(close_unit(32), 0);
  EXPECT_EQ(get(), "new 1\nnew 2\n");
  EXPECT_FALSE(unit_is_open(32));
  EXPECT_EQ(write_record(32, "x"), kIoNotOpen);
}

// A rewritten file keeps what writing it in place would have kept: its
// permissions (here closer than the process's default), a symbolic link
// still a link with its file rewritten, a pipe written as it stands; a
// file the program may not write is not replaced (its close fails) and no
// temporary is left.
TEST_F(UnitsTest, RewrittenFileKeepsWhatWritingInPlaceKeeps) {
  namespace fs = std::filesystem;
  const test_support::Temp_Folder folder(test_support::run_folder_name("textio_units_in_place_"));
  const auto rewrite = [](const std::string& name) {
    if (open_unit(32, name, OpenMode::Write) != 0) return false;
    write_record(32, "new");
    return close_unit(32) == 0;
  };
  const auto text_of = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  std::ofstream(folder.path() / "job.sum") << "old\n";
  fs::permissions(folder.path() / "job.sum", fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(rewrite(folder.file("job.sum")));
  EXPECT_EQ(text_of(folder.path() / "job.sum"), "new\n");
  EXPECT_TRUE((fs::status(folder.path() / "job.sum").permissions() & fs::perms::all) ==
              (fs::perms::owner_read | fs::perms::owner_write))
      << std::oct << static_cast<unsigned>(fs::status(folder.path() / "job.sum").permissions());
  fs::create_directory(folder.path() / "shared");
  std::ofstream(folder.path() / "shared" / "job.vmf") << "old\n";
  fs::create_symlink("shared/job.vmf", folder.path() / "job.vmf");
  ASSERT_TRUE(rewrite(folder.file("job.vmf")));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder.path() / "job.vmf")));
  EXPECT_EQ(text_of(folder.path() / "shared" / "job.vmf"), "new\n");
  // A pipe whose reader is already there: the unit's records arrive through it.
  ASSERT_EQ(::mkfifo(folder.file("pipe").c_str(), 0644), 0);
  const int reader = ::open(folder.file("pipe").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_TRUE(rewrite(folder.file("pipe")));
  char got[16] = {};
  EXPECT_EQ(::read(reader, got, sizeof got - 1), 4);
  ::close(reader);
  EXPECT_STREQ(got, "new\n");
  EXPECT_TRUE(fs::is_fifo(folder.path() / "pipe"));
  // A pipe named by the system's link of its open end, as /dev/stdout is.
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  EXPECT_TRUE(rewrite("/proc/self/fd/" + std::to_string(ends[1])));
  ::close(ends[1]);
  char through[16] = {};
  EXPECT_EQ(::read(ends[0], through, sizeof through - 1), 4);
  ::close(ends[0]);
  EXPECT_STREQ(through, "new\n");
  std::ofstream(folder.path() / "kept.txt") << "kept\n";
  fs::permissions(folder.path() / "kept.txt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  if (test_support::other_user_available()) {
    EXPECT_TRUE(test_support::run_as_other_user(folder.path(), [] {
      if (open_unit(33, "kept.txt", OpenMode::Write) != 0) return false;
      write_record(33, "new");
      return close_unit(33) == kIoCloseFailed;
    }));
  }
  EXPECT_EQ(text_of(folder.path() / "kept.txt"), "kept\n");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder.path())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"job.sum", "job.vmf", "kept.txt", "pipe", "shared"}));
}

// A file whose writing was cut short: abandoned, its old file stays and no
// temporary is left; an appended file keeps what it added; a unit reading
// or capturing is not touched.
TEST_F(UnitsTest, AbandonedWriteLeavesTheOldFileAndNoTemporary) {
  put("old contents\n");
  ASSERT_EQ(open_unit(32, path(), OpenMode::Write), 0);
  EXPECT_EQ(write_record(32, "half"), 0);
  EXPECT_EQ(abandon_unit(32), 0);
  EXPECT_FALSE(unit_is_open(32));
  EXPECT_EQ(get(), "old contents\n");
  expect_no_temporary();
  ASSERT_EQ(open_unit(35, path(), OpenMode::Append), 0);
  EXPECT_EQ(write_record(35, "added"), 0);
  EXPECT_EQ(abandon_unit(35), 0);
  EXPECT_FALSE(unit_is_open(35));
  EXPECT_EQ(get(), "old contents\nadded\n");
  ASSERT_EQ(open_unit(31, path(), OpenMode::Read), 0);
  ASSERT_EQ(open_unit_capture(36), 0);
  EXPECT_EQ(write_record(36, "kept"), 0);
  EXPECT_EQ(abandon_unit(31), 0);
  EXPECT_EQ(abandon_unit(36), 0);
  EXPECT_TRUE(unit_is_open(31));
  EXPECT_EQ(captured_text(36), "kept\n");
  EXPECT_EQ(abandon_unit(0), kIoBadUnit);
  close_unit(31);
  close_unit(36);
}

// A file the system stops taking part way: the close tells of it and the
// file of its name stays as it was, without a temporary, whether the
// refusal came at a write, only at the close's last flush (the records
// still in the unit's buffer), or at a write with room again by the close
// (a full disk that another file's removal freed: the last flush would
// succeed on a file with a piece missing); an appended file keeps what it
// took and its close tells of the refusal too.
TEST_F(UnitsTest, RefusedWriteKeepsTheOldFile) {
  const std::string record(99, 'x');
  struct Case {
    const char* name;
    int records;  // of 100 bytes with the line end
    bool room_at_close;
  };
  for (const Case c : {Case{"at a write", 2000, false}, Case{"at the close", 300, false},
                       Case{"at a write, room again at the close", 2000, true}}) {
    SCOPED_TRACE(c.name);
    put("old contents\n");
    int refused = 0;
    {
      std::optional<test_support::File_Size_Limit> limit(std::in_place, 16384);
      ASSERT_EQ(open_unit(32, path(), OpenMode::Write), 0);
      for (int k = 0; k < c.records; ++k)
        if (write_record(32, record) != 0) ++refused;
      if (c.room_at_close) limit.reset();
      EXPECT_EQ(close_unit(32), kIoWriteFailed);
    }
    if (c.records == 300) {
      EXPECT_EQ(refused, 0);
    } else {
      EXPECT_GT(refused, 0);
    }
    EXPECT_FALSE(unit_is_open(32));
    EXPECT_EQ(get(), "old contents\n");
    expect_no_temporary();
  }
  put("old contents\n");
  {
    const test_support::File_Size_Limit limit(16384);
    ASSERT_EQ(open_unit(35, path(), OpenMode::Append), 0);
    for (int k = 0; k < 2000; ++k) write_record(35, record);
    EXPECT_EQ(close_unit(35), kIoWriteFailed);
  }
  const std::string kept = get();
  EXPECT_EQ(kept.rfind("old contents\n", 0), 0u);
  EXPECT_LE(kept.size(), 16384u);
  // Once the limit is gone the unit writes as before.
  ASSERT_EQ(open_unit(32, path(), OpenMode::Write), 0);
  EXPECT_EQ(write_record(32, "new"), 0);
  EXPECT_EQ(close_unit(32), 0);
  EXPECT_EQ(get(), "new\n");
}

// A program whose memory ran out stops with every file it was writing
// dropped: the earlier file stays, no temporary is left, an appended file
// keeps what it took; the message names the program and the status is 1.
TEST_F(UnitsTest, OutOfMemoryStopDropsTheFilesBeingWritten) {
  put("old contents\n");
  ASSERT_EQ(open_unit(32, path(), OpenMode::Write), 0);
  EXPECT_EQ(write_record(32, "half"), 0);
  const std::string appended = path() + ".log";
  std::remove(appended.c_str());
  ASSERT_EQ(open_unit(35, appended, OpenMode::Append), 0);
  EXPECT_EQ(write_record(35, "added"), 0);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(out_of_memory_stop("zt2k"), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), " => Not enough memory: zt2k stops\n");
  EXPECT_FALSE(unit_is_open(32));
  EXPECT_FALSE(unit_is_open(35));
  EXPECT_EQ(get(), "old contents\n");
  expect_no_temporary();
  std::ifstream in(appended, std::ios::binary);
  std::stringstream kept;
  kept << in.rdbuf();
  EXPECT_EQ(kept.str(), "added\n");
  std::remove(appended.c_str());
}

// A program ended by one of the ending signals while it writes a file (here
// a child process of the test, which leaves no core): it ends by that signal,
// the earlier file stays and no temporary is left; a program that handles
// the signal itself keeps its own handler. A signal this test program was
// started ignoring (an interrupt, for a program started in the background
// of a shell) stays ignored, as is the program's own way: it is not tried.
TEST_F(UnitsTest, EndingSignalTakesTheTemporariesAway) {
  namespace ts = tavelox::test_support;
  for (const int signal_number : kEndingSignals) {
    SCOPED_TRACE(strsignal(signal_number));
    struct sigaction now {};
    ASSERT_EQ(::sigaction(signal_number, nullptr, &now), 0);
    if (now.sa_handler == SIG_IGN) continue;
    put("old contents\n");
    const int status = ts::Run_In_Child([&] {
      // The file named from its folder, and the folder changed while the
      // file is written: its temporary is still found.
      const std::filesystem::path own(path());
      if (::chdir(own.parent_path().c_str()) != 0) return 6;
      if (open_unit(32, own.filename().string(), OpenMode::Write) != 0) return 3;
      write_record(32, "half");
      if (::chdir("/") != 0) return 6;
      std::raise(signal_number);
      abandon_unit(32);
      return 4;
    });
    EXPECT_TRUE(ts::Ended_By_Signal(status, signal_number)) << status;
    EXPECT_EQ(get(), "old contents\n");
    expect_no_temporary();
  }
  put("old contents\n");
  const int status = ts::Run_In_Child([&] {
    static volatile std::sig_atomic_t seen = 0;
    std::signal(SIGTERM, [](int) { seen = 1; });
    if (open_unit(33, path(), OpenMode::Write) != 0) return 3;
    write_record(33, "own");
    std::raise(SIGTERM);
    return seen == 1 && close_unit(33) == 0 ? 0 : 5;
  });
  EXPECT_TRUE(ts::Exited_With(status, 0)) << status;
  EXPECT_EQ(get(), "own\n");
}

// A signal the program ignored while it opened a file (SIGXFSZ, around a
// write past a size limit) and gave back to its default since then ends it
// with the temporaries of the files opened afterwards taken away.
TEST_F(UnitsTest, SignalGivenBackToItsDefaultIsWatchedAgain) {
  namespace ts = tavelox::test_support;
  struct sigaction now {};
  ASSERT_EQ(::sigaction(SIGXFSZ, nullptr, &now), 0);
  if (now.sa_handler == SIG_IGN) GTEST_SKIP() << "SIGXFSZ ignored from the start";
  put("old contents\n");
  const int status = ts::Run_In_Child([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    if (open_unit(32, path() + ".first", OpenMode::Write) != 0) return 3;
    abandon_unit(32);
    std::signal(SIGXFSZ, SIG_DFL);
    if (open_unit(33, path(), OpenMode::Write) != 0) return 3;
    write_record(33, "half");
    std::raise(SIGXFSZ);
    return 4;
  });
  EXPECT_TRUE(ts::Ended_By_Signal(status, SIGXFSZ)) << status;
  EXPECT_EQ(get(), "old contents\n");
  expect_no_temporary();
}

// A program with a run folder (whose handler came first) and a file being
// written: a termination takes both away.
TEST_F(UnitsTest, EndingSignalTakesTheRunFoldersAwayBesideTheTemporaries) {
  put("old contents\n");
  const std::string tmpdir = dir_ + "_tmp";
  ASSERT_EQ(::mkdir(tmpdir.c_str(), 0700), 0);
  const int status = tavelox::test_support::Run_In_Child([&] {
    if (!platform::os::set_env("TMPDIR", tmpdir)) return 6;
    const std::string folder = platform::os::make_run_temporary_folder("run_tools");
    if (folder.empty()) return 3;
    std::ofstream(folder + "/button_0.png") << "picture";
    if (open_unit(32, path(), OpenMode::Write) != 0) return 3;
    write_record(32, "half");
    std::raise(SIGTERM);
    return 4;
  });
  EXPECT_TRUE(tavelox::test_support::Ended_By_Signal(status, SIGTERM)) << status;
  EXPECT_EQ(get(), "old contents\n");
  expect_no_temporary();
  EXPECT_TRUE(std::filesystem::is_empty(tmpdir));
  std::filesystem::remove_all(tmpdir);
}

TEST_F(UnitsTest, TwoUnitsWritingOneNameDoNotShareATemporary) {
  ASSERT_EQ(open_unit(33, path(), OpenMode::Write), 0);
  ASSERT_EQ(open_unit(34, path(), OpenMode::Write), 0);
  EXPECT_EQ(write_record(33, "from 33"), 0);
  EXPECT_EQ(write_record(34, "from 34"), 0);
  EXPECT_EQ(close_unit(33), 0);
  EXPECT_EQ(get(), "from 33\n");
  EXPECT_EQ(close_unit(34), 0);
  EXPECT_EQ(get(), "from 34\n");
}

// Files and links already at the names a temporary would take (another
// user's, in a folder both may write) are passed over, never emptied nor
// followed; none is left behind.
TEST_F(UnitsTest, NamesTakenBesideTheFileAreLeftAlone) {
  const std::string base = path() + ".tmp" + std::to_string(static_cast<long>(::getpid()));
  const std::string victim = dir_ + ".victim";
  std::ofstream(victim, std::ios::binary) << "victim\n";
  std::ofstream(base, std::ios::binary) << "someone's\n";
  std::filesystem::create_symlink(victim, base + "_2");
  ASSERT_EQ(open_unit(35, path(), OpenMode::Write), 0);
  EXPECT_EQ(write_record(35, "written"), 0);
  EXPECT_EQ(close_unit(35), 0);
  EXPECT_EQ(get(), "written\n");
  std::stringstream a, b;
  a << std::ifstream(victim, std::ios::binary).rdbuf();
  b << std::ifstream(base, std::ios::binary).rdbuf();
  EXPECT_EQ(a.str(), "victim\n");
  EXPECT_EQ(b.str(), "someone's\n");
  EXPECT_TRUE(std::filesystem::is_symlink(base + "_2"));
  EXPECT_FALSE(std::filesystem::exists(base + "_3"));
  for (const std::string& p : {base, base + "_2", victim}) std::remove(p.c_str());
}

TEST_F(UnitsTest, AppendAddsAtTheEnd) {
  ASSERT_EQ(open_unit(35, path(), OpenMode::Append), 0);  // a new file
  EXPECT_EQ(write_record(35, "one"), 0);
  EXPECT_EQ(close_unit(35), 0);
  ASSERT_EQ(open_unit(35, path(), OpenMode::Append), 0);
  EXPECT_EQ(write_record(35, "two"), 0);
  EXPECT_EQ(close_unit(35), 0);
  EXPECT_EQ(get(), "one\ntwo\n");
  EXPECT_TRUE(file_exists(path()));
  EXPECT_FALSE(directory_exists(path()));
}

// A read from standard input first writes out what waits in the buffers:
// standard output (here a pipe, fully buffered) and a file written in place.
TEST_F(UnitsTest, ReadFromStandardInputShowsWhatWasWritten) {
  const std::string file = path();
  const int status = test_support::Run_In_Child([&file] {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return 10;
    if (::write(in[1], "answer\n", 7) != 7) return 11;
    ::close(in[1]);
    if (::dup2(in[0], 0) < 0 || ::dup2(out[1], 1) < 0) return 12;
    std::setvbuf(stdout, nullptr, _IOFBF, 4096);
    ::fcntl(out[0], F_SETFL, O_NONBLOCK);
    if (open_unit(30, file, OpenMode::Append) != 0) return 13;
    write_record(kStdOut, " => Press <Enter> to go on");
    write_record(30, " => step 1 done");
    std::string r;
    if (read_record(kStdIn, r) != 0 || r != "answer") return 14;
    char shown[64] = {};
    const ssize_t n = ::read(out[0], shown, sizeof shown - 1);
    if (n <= 0 || std::string(shown) != " => Press <Enter> to go on\n") return 15;
    std::ifstream log(file, std::ios::binary);
    std::stringstream s;
    s << log.rdbuf();
    return s.str() == " => step 1 done\n" ? 0 : 16;
  });
  EXPECT_TRUE(test_support::Exited_With(status, 0)) << status;
}

TEST_F(UnitsTest, ErrorStatus) {
  std::string r;
  EXPECT_EQ(open_unit(0, path(), OpenMode::Read), kIoBadUnit);
  EXPECT_EQ(open_unit(kMaxUnit + 1, path(), OpenMode::Read), kIoBadUnit);
  EXPECT_EQ(read_record(-3, r), kIoBadUnit);
  EXPECT_EQ(open_unit(36, path(), OpenMode::Read), kIoOpenFailed);  // no such file
  EXPECT_FALSE(unit_is_open(36));
  EXPECT_EQ(read_record(36, r), kIoNotOpen);
  EXPECT_EQ(backspace_unit(36), kIoNotOpen);
  EXPECT_EQ(open_unit(36, ::testing::TempDir(), OpenMode::Read), kIoOpenFailed);  // a directory
  EXPECT_TRUE(directory_exists(::testing::TempDir()));
  EXPECT_EQ(open_unit(36, ::testing::TempDir() + "no/such/dir/x.txt", OpenMode::Write), kIoOpenFailed);
  EXPECT_EQ(close_unit(36), 0);  // closing a closed unit is harmless
  EXPECT_EQ(close_unit(kMaxUnit + 1), kIoBadUnit);
}

TEST_F(UnitsTest, MemoryTextsAndReopening) {
  ASSERT_EQ(open_unit_text(37, "x\ny"), 0);
  std::string r;
  EXPECT_EQ(read_record(37, r), 0);
  EXPECT_EQ(r, "x");
  EXPECT_EQ(unit_name(37), "");
  // Opening a connected unit closes it first.
  ASSERT_EQ(open_unit_text(37, "z\n"), 0);
  EXPECT_EQ(read_record(37, r), 0);
  EXPECT_EQ(r, "z");
  EXPECT_EQ(read_record(37, r), kIostatEnd);
  ASSERT_EQ(open_unit_text(38, ""), 0);
  EXPECT_EQ(read_record(38, r), kIostatEnd);
}

}  // namespace
}  // namespace tavelox::textio
