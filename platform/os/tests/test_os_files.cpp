// File existence, creating a missing file, the working directory and the
// environment.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <csignal>
#include <cstring>

#include <cstdint>
#include <optional>

#include <gtest/gtest.h>

#include "platform/os/os.h"
#include "platform/os/os_files.h"
#include "testing/test_support_child_process.h"

namespace {

namespace fs = std::filesystem;

class OsFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("os_files_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string path(const char* name) const { return (dir_ / name).string(); }
  // The run folders (named "run_...") still in the test's folder.
  int run_folders_left() const {
    int n = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(dir_))
      n += e.path().filename().string().rfind("run_", 0) == 0;
    return n;
  }
  fs::path dir_;
};

TEST_F(OsFiles, ExistenceTellsFilesFromDirectories) {
  { std::ofstream(path("a.txt")) << "x\n"; }
  EXPECT_TRUE(platform::os::file_exists(path("a.txt")));
  EXPECT_FALSE(platform::os::file_exists(dir_.string()));
  EXPECT_TRUE(platform::os::directory_exists(dir_.string()));
  EXPECT_FALSE(platform::os::file_exists(path("missing")));
  EXPECT_FALSE(platform::os::file_exists(""));
}

TEST_F(OsFiles, CreatingAMissingFileNeverEmptiesAnExistingOne) {
  EXPECT_TRUE(platform::os::create_file_if_missing(path("new.vmf")));
  EXPECT_TRUE(platform::os::file_exists(path("new.vmf")));
  EXPECT_EQ(fs::file_size(path("new.vmf")), 0u);
  { std::ofstream(path("old.vmf")) << "line 1\nline 2\n"; }
  EXPECT_TRUE(platform::os::create_file_if_missing(path("old.vmf")));
  EXPECT_EQ(fs::file_size(path("old.vmf")), 14u);
  // A directory of that name is no file, and nothing is created in a missing folder.
  EXPECT_FALSE(platform::os::create_file_if_missing(dir_.string()));
  EXPECT_FALSE(platform::os::create_file_if_missing(path("no/such/file")));
}

TEST_F(OsFiles, WorkingDirectoryChangesAndReturns) {
  const std::string before = platform::os::current_directory();
  ASSERT_FALSE(before.empty());
  ASSERT_TRUE(platform::os::change_directory(dir_.string()));
  EXPECT_EQ(fs::path(platform::os::current_directory()), fs::canonical(dir_));
  EXPECT_TRUE(platform::os::change_directory(before));
  EXPECT_FALSE(platform::os::change_directory(path("missing")));
  EXPECT_EQ(platform::os::current_directory(), before);
}

// The fixture holds 32 bytes ("Zenthrop fixture" CR LF, "line two " with the
// single bytes 0xB5 and 0xC5 between blanks, CR LF), as `wc -c` counts them.
// Its time is set here to 1,000,000,000 s (2001-09-09 01:46:40 UTC) and
// to 0, the start of the count.
TEST_F(OsFiles, SizeAndModificationTime) {
  const std::string fixture = std::string(OS_TEST_DATA) + "/size_fixture.txt";
  EXPECT_EQ(platform::os::file_size(fixture), std::optional<std::uint64_t>(32u));
  fs::copy_file(fixture, path("copy.txt"));
  for (const std::int64_t t : {std::int64_t{1000000000}, std::int64_t{0}, std::int64_t{4102444800}}) {
    SCOPED_TRACE(t);
    const struct timespec times[2] = {{static_cast<time_t>(t), 0}, {static_cast<time_t>(t), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path("copy.txt").c_str(), times, 0), 0);
    EXPECT_EQ(platform::os::file_time(path("copy.txt")), std::optional<std::int64_t>(t));
  }
  EXPECT_EQ(platform::os::file_size(path("copy.txt")), std::optional<std::uint64_t>(32u));
  { std::ofstream(path("empty.txt")); }
  EXPECT_EQ(platform::os::file_size(path("empty.txt")), std::optional<std::uint64_t>(0u));
  // A directory has a time but no file size; a missing name has neither.
  EXPECT_FALSE(platform::os::file_size(dir_.string()).has_value());
  EXPECT_TRUE(platform::os::file_time(dir_.string()).has_value());
  EXPECT_FALSE(platform::os::file_size(path("missing")).has_value());
  EXPECT_FALSE(platform::os::file_time(path("missing")).has_value());
  EXPECT_FALSE(platform::os::file_time("").has_value());
}

TEST_F(OsFiles, TheTemporaryFolderFollowsTmpdir) {
  const std::optional<std::string> saved = platform::os::get_env("TMPDIR");
  struct Case {
    std::optional<std::string> tmpdir;
    std::string want;
  };
  const Case cases[] = {{dir_.string(), dir_.string()},
                        {dir_.string() + "//", dir_.string()},
                        {path("missing"), "/tmp"},
                        {std::string(""), "/tmp"},
                        {std::nullopt, "/tmp"},
                        {std::string("/"), "/"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tmpdir.value_or("(unset)"));
    ASSERT_TRUE(platform::os::set_env("TMPDIR", c.tmpdir));
    EXPECT_EQ(platform::os::temporary_folder(), c.want);
  }
  platform::os::set_env("TMPDIR", saved);
}

// A run's folder is made new under the temporary folder, open to the user
// alone, another one at each call; "" when it cannot be made.
TEST_F(OsFiles, ARunFolderIsANewFolderOfTheRunsOwn) {
  const std::optional<std::string> saved = platform::os::get_env("TMPDIR");
  ASSERT_TRUE(platform::os::set_env("TMPDIR", dir_.string()));
  const std::string first = platform::os::make_run_temporary_folder("tools");
  const std::string second = platform::os::make_run_temporary_folder("tools");
  const std::string missing = platform::os::make_run_temporary_folder("missing/tools");
  platform::os::set_env("TMPDIR", saved);
  const std::string prefix = dir_.string() + "/tools_" + std::to_string(::getpid()) + "_";
  for (const std::string& made : {first, second}) {
    SCOPED_TRACE(made);
    ASSERT_EQ(made.size(), prefix.size() + 6);
    EXPECT_EQ(made.substr(0, prefix.size()), prefix);
    struct stat st {};
    ASSERT_EQ(::lstat(made.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(fs::is_empty(made));
  }
  EXPECT_NE(first, second);
  EXPECT_EQ(missing, "");
}

// A program ended by one of the ending signals it leaves at its default
// (here a child process of the test, which leaves no core) ends by that
// signal with its run folders taken away, the files and the empty folder
// in them too; one that handles the signal itself keeps its handler and its
// folders. A signal this test program was started ignoring is not tried.
TEST_F(OsFiles, EndingSignalTakesTheRunFoldersAway) {
  namespace ts = tavelox::test_support;
  for (const int signal_number : platform::os::kEndingSignals) {
    SCOPED_TRACE(strsignal(signal_number));
    struct sigaction now {};
    ASSERT_EQ(::sigaction(signal_number, nullptr, &now), 0);
    if (now.sa_handler == SIG_IGN) continue;
    const int status = ts::Run_In_Child([&] {
      if (!platform::os::set_env("TMPDIR", dir_.string())) return 6;
      for (const char* name : {"run_tools", "run_print"}) {
        const std::string folder = platform::os::make_run_temporary_folder(name);
        if (folder.empty()) return 3;
        std::ofstream(folder + "/button_0.png") << "picture";
        if (::mkdir((folder + "/pages").c_str(), 0700) != 0) return 5;
      }
      std::raise(signal_number);
      return 4;
    });
    EXPECT_TRUE(ts::Ended_By_Signal(status, signal_number)) << status;
    EXPECT_EQ(run_folders_left(), 0);
  }
  const int status = ts::Run_In_Child([&] {
    static volatile std::sig_atomic_t seen = 0;
    std::signal(SIGTERM, [](int) { seen = 1; });
    if (!platform::os::set_env("TMPDIR", dir_.string())) return 6;
    if (platform::os::make_run_temporary_folder("run_own").empty()) return 3;
    std::raise(SIGTERM);
    return seen == 1 ? 0 : 5;
  });
  EXPECT_TRUE(ts::Exited_With(status, 0)) << status;
  EXPECT_EQ(run_folders_left(), 1);
}

// A signal the program ignored while it made its first run folder and gave
// back to its default since then ends it with the folders taken away.
TEST_F(OsFiles, SignalGivenBackToItsDefaultIsWatchedAgain) {
  namespace ts = tavelox::test_support;
  struct sigaction now {};
  ASSERT_EQ(::sigaction(SIGXFSZ, nullptr, &now), 0);
  if (now.sa_handler == SIG_IGN) GTEST_SKIP() << "SIGXFSZ ignored from the start";
  const int status = ts::Run_In_Child([&] {
    if (!platform::os::set_env("TMPDIR", dir_.string())) return 6;
    std::signal(SIGXFSZ, SIG_IGN);
    if (platform::os::make_run_temporary_folder("run_first").empty()) return 3;
    std::signal(SIGXFSZ, SIG_DFL);
    if (platform::os::make_run_temporary_folder("run_second").empty()) return 3;
    std::raise(SIGXFSZ);
    return 4;
  });
  EXPECT_TRUE(ts::Ended_By_Signal(status, SIGXFSZ)) << status;
  EXPECT_EQ(run_folders_left(), 0);
}

TEST(OsEnvironment, SetAndRemove) {
  ASSERT_TRUE(platform::os::set_env("OS_FILES_TEST_VARIABLE", std::string("a value")));
  EXPECT_EQ(platform::os::get_env("OS_FILES_TEST_VARIABLE"), std::optional<std::string>("a value"));
  ASSERT_TRUE(platform::os::set_env("OS_FILES_TEST_VARIABLE", std::nullopt));
  EXPECT_FALSE(platform::os::get_env("OS_FILES_TEST_VARIABLE").has_value());
  EXPECT_FALSE(platform::os::set_env("BAD=NAME", std::string("x")));
  EXPECT_FALSE(platform::os::set_env("", std::string("x")));
}

}  // namespace
