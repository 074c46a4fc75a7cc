// Copying, deleting, listing files and making directories: the native forms
// of the shell built-ins.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/os/os_files.h"

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class OsFileOps : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("os_file_ops_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  fs::path dir_;
};

TEST_F(OsFileOps, CopyReplacesTheTargetWithTheSourceBytes) {
  std::string big(200000, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 % 251);
  write("a.vmf", big);
  write("b.vmf", "old and longer old and longer old and longer");
  ::chmod(path("a.vmf").c_str(), 0640);
  ASSERT_TRUE(platform::os::copy_file(path("a.vmf"), path("b.vmf")));
  EXPECT_EQ(slurp(dir_ / "b.vmf"), big);
  EXPECT_EQ(fs::status(dir_ / "b.vmf").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(platform::os::copy_file(path("a.vmf"), path("a.vmf")));  // onto itself
  EXPECT_EQ(slurp(dir_ / "a.vmf"), big);
  // No temporary file is left beside the target.
  EXPECT_EQ(platform::os::list_files(dir_.string()), (std::vector<std::string>{"a.vmf", "b.vmf"}));
}

TEST_F(OsFileOps, CopyFailsWithoutASourceAndLeavesTheTarget) {
  write("t.txt", "keep");
  EXPECT_FALSE(platform::os::copy_file(path("missing"), path("t.txt")));
  EXPECT_FALSE(platform::os::copy_file(dir_.string(), path("t.txt")));  // a directory is no file
  EXPECT_FALSE(platform::os::copy_file(path("t.txt"), path("no/such/dir/t.txt")));
  EXPECT_EQ(slurp(dir_ / "t.txt"), "keep");
}

TEST_F(OsFileOps, DeleteRemovesFilesOnly) {
  write("x.out", "1");
  fs::create_directory(dir_ / "sub");
  EXPECT_TRUE(platform::os::delete_file(path("x.out")));
  EXPECT_FALSE(fs::exists(dir_ / "x.out"));
  EXPECT_FALSE(platform::os::delete_file(path("x.out")));
  EXPECT_FALSE(platform::os::delete_file(path("sub")));
  EXPECT_TRUE(fs::is_directory(dir_ / "sub"));
}

TEST_F(OsFileOps, MakeDirectoryMakesTheParentsToo) {
  EXPECT_TRUE(platform::os::make_directory(path("a/b/c/")));
  EXPECT_TRUE(fs::is_directory(dir_ / "a" / "b" / "c"));
  EXPECT_TRUE(platform::os::make_directory(path("a/b")));  // already there
  write("f", "");
  EXPECT_FALSE(platform::os::make_directory(path("f/g")));
}

TEST_F(OsFileOps, ListingsFilterSortAndSeparateFilesFromDirectories) {
  for (const char* n : {"run2.xy", "run10.xy", "run1.xy", "job.vmf", "job.VMF", "job.new", "readme"}) write(n, "");
  fs::create_directory(dir_ / "dir.xy");
  struct Case {
    const char* pattern;
    std::vector<std::string> want;
  };
  const std::vector<Case> cases = {
      {"*", {"job.VMF", "job.new", "job.vmf", "readme", "run1.xy", "run10.xy", "run2.xy"}},
      {"*.xy", {"run1.xy", "run10.xy", "run2.xy"}},
      {"run?.xy", {"run1.xy", "run2.xy"}},
      {"*.vmf;*.new", {"job.new", "job.vmf"}},
      {"*.vmf; *.xy", {"job.vmf", "run1.xy", "run10.xy", "run2.xy"}},
      {"job.vmf", {"job.vmf"}},
      {"*e*", {"job.new", "readme"}},
      {"*.dat", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(platform::os::list_files(dir_.string(), c.pattern), c.want);
  }
  EXPECT_EQ(platform::os::list_directories(dir_.string()), std::vector<std::string>{"dir.xy"});
  EXPECT_TRUE(platform::os::list_files(path("missing")).empty());
}

TEST(OsNameMatches, Wildcards) {
  struct Case {
    const char* name;
    const char* pattern;
    bool want;
  };
  const Case cases[] = {
      {"abc", "a*c", true},   {"ac", "a*c", true},     {"ab", "a*c", false},   {"aXbYc", "a*b*c", true},
      {"abcbc", "*bc", true}, {"abc", "???", true},    {"ab", "???", false},   {"", "*", true},
      {"x", "", true},        {"aaa", "a*a*a*", true}, {"aa", "a*a*a", false}, {"a.b", "*.*", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " ~ " + c.pattern);
    EXPECT_EQ(platform::os::name_matches(c.name, c.pattern), c.want);
  }
}

}  // namespace
