// File existence, creating a missing file, the working directory and the
// environment.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/os/os.h"
#include "platform/os/os_files.h"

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

TEST(OsEnvironment, SetAndRemove) {
  ASSERT_TRUE(platform::os::set_env("OS_FILES_TEST_VARIABLE", std::string("a value")));
  EXPECT_EQ(platform::os::get_env("OS_FILES_TEST_VARIABLE"), std::optional<std::string>("a value"));
  ASSERT_TRUE(platform::os::set_env("OS_FILES_TEST_VARIABLE", std::nullopt));
  EXPECT_FALSE(platform::os::get_env("OS_FILES_TEST_VARIABLE").has_value());
  EXPECT_FALSE(platform::os::set_env("BAD=NAME", std::string("x")));
  EXPECT_FALSE(platform::os::set_env("", std::string("x")));
}

}  // namespace
