// Copying, deleting, listing files and making directories: the native forms
// of the shell built-ins.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/os/os_files.h"
#include "testing/test_support_file_size_limit.h"
#include "testing/test_support_other_user.h"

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

// A copy goes where writing the target in place would: through a link to
// its file (the link stays), and not over a file the program may not write.
TEST_F(OsFileOps, CopyFollowsLinksAndKeepsWhatItMayNotWrite) {
  write("job.new", "new");
  fs::create_directory(dir_ / "shared");
  write("shared/job.vmf", "old");
  fs::create_symlink("shared/job.vmf", dir_ / "job.vmf");
  ASSERT_TRUE(platform::os::copy_file(path("job.new"), path("job.vmf")));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir_ / "job.vmf")));
  EXPECT_EQ(slurp(dir_ / "shared/job.vmf"), "new");
  write("kept.vmf", "kept");
  fs::permissions(dir_ / "kept.vmf", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  if (tavelox::test_support::other_user_available()) {
    EXPECT_TRUE(tavelox::test_support::run_as_other_user(dir_, [] {
      return !platform::os::copy_file("job.new", "kept.vmf") && !platform::os::copy_file("job.new", "shared");
    }));
  }
  EXPECT_EQ(slurp(dir_ / "kept.vmf"), "kept");
  EXPECT_EQ(platform::os::list_files(dir_.string()), (std::vector<std::string>{"job.new", "job.vmf", "kept.vmf"}));
}

TEST_F(OsFileOps, CopyFailsWithoutASourceAndLeavesTheTarget) {
  write("t.txt", "keep");
  EXPECT_FALSE(platform::os::copy_file(path("missing"), path("t.txt")));
  EXPECT_FALSE(platform::os::copy_file(dir_.string(), path("t.txt")));  // a directory is no file
  EXPECT_FALSE(platform::os::copy_file(path("t.txt"), path("no/such/dir/t.txt")));
  EXPECT_EQ(slurp(dir_ / "t.txt"), "keep");
}

// A file's permissions in octal ("640"), readable when a test fails.
std::string mode_of(const fs::path& p) {
  char text[8];
  std::snprintf(text, sizeof text, "%o", static_cast<unsigned>(fs::status(p).permissions() & fs::perms::all));
  return text;
}

}  // namespace

namespace platform::os {
// Access kinds by name when a test fails.
void PrintTo(Write_Access a, std::ostream* os) {
  *os << (a == Write_Access::Replace ? "Replace" : a == Write_Access::In_Place ? "In_Place" : "Refused");
}
}  // namespace platform::os

namespace {

// A file written under a temporary name takes its name as writing it in
// place would have left it: an existing file's permissions (here closer and
// wider than the process's default), a symbolic link still a link with its
// file rewritten (also one whose file is yet to be made), a pipe taking the
// contents through it, and a folder or a missing folder left as they are,
// the written file removed.
TEST_F(OsFileOps, ReplacingKeepsWhatWritingInPlaceKeeps) {
  using platform::os::replace_file;
  using platform::os::Write_Access;
  // The files made here get the common 0644; the process's mask goes back after.
  struct Mask {
    mode_t before = ::umask(022);
    ~Mask() { ::umask(before); }
  } const mask;
  const auto replace = [this](const std::string& target, const std::string& text) {
    write("job.tmp", text);
    return replace_file(path("job.tmp"), path(target));
  };
  for (const char* mode : {"600", "664"}) {
    write("job.sum", "old");
    ::chmod(path("job.sum").c_str(), static_cast<mode_t>(std::stoi(mode, nullptr, 8)));
    ASSERT_TRUE(replace("job.sum", "new"));
    EXPECT_EQ(slurp(dir_ / "job.sum"), "new");
    EXPECT_EQ(mode_of(dir_ / "job.sum"), mode);
  }
  fs::create_directory(dir_ / "shared");
  write("shared/job.vmf", "old");
  fs::create_symlink("shared/job.vmf", dir_ / "job.vmf");
  fs::create_symlink("shared/later.out", dir_ / "later.out");
  ASSERT_TRUE(replace("job.vmf", "new"));
  ASSERT_TRUE(replace("later.out", "made"));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir_ / "job.vmf")));
  EXPECT_EQ(slurp(dir_ / "shared/job.vmf"), "new");
  EXPECT_EQ(slurp(dir_ / "shared/later.out"), "made");
  EXPECT_EQ(platform::os::write_access(path("job.vmf")), Write_Access::Replace);
  EXPECT_EQ(platform::os::write_access(path("none.out")), Write_Access::Replace);
  ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0644), 0);
  EXPECT_EQ(platform::os::write_access(path("pipe")), Write_Access::In_Place);
  EXPECT_EQ(platform::os::write_access(path("shared")), Write_Access::Refused);
  {
    // A pipe named by the system's link of its open end (as /dev/stdout
    // names standard output) takes the contents through it.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const std::string name = "/proc/self/fd/" + std::to_string(ends[1]);
    EXPECT_EQ(platform::os::write_access(name), Write_Access::In_Place);
    write("job.tmp", "through");
    EXPECT_TRUE(replace_file(path("job.tmp"), name));
    ::close(ends[1]);
    char got[16] = {};
    EXPECT_EQ(::read(ends[0], got, sizeof got - 1), 7);
    ::close(ends[0]);
    EXPECT_STREQ(got, "through");
  }
  EXPECT_FALSE(replace("shared", "x"));
  EXPECT_FALSE(replace("no/such/folder/f.out", "x"));
  {
    // A pipe whose reader is already there takes the contents through it.
    const int reader = ::open(path("pipe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_TRUE(replace("pipe", "piped"));
    char got[16] = {};
    EXPECT_EQ(::read(reader, got, sizeof got - 1), 5);
    ::close(reader);
    EXPECT_STREQ(got, "piped");
  }
  EXPECT_TRUE(fs::is_directory(dir_ / "shared"));
  EXPECT_TRUE(fs::is_fifo(dir_ / "pipe"));
  EXPECT_EQ(platform::os::list_files(dir_.string()), (std::vector<std::string>{"job.sum", "job.vmf", "later.out"}));
}

// A file the program may not write (made read-only for the test's user, or
// another user's) is not replaced, though its folder lets the program make
// and rename files: the written file goes, the file stays.
TEST_F(OsFileOps, AFileTheProgramMayNotWriteIsNotReplaced) {
  if (!tavelox::test_support::other_user_available()) GTEST_SKIP() << "no other user to run as";
  write("kept.vmf", "kept");
  fs::permissions(dir_ / "kept.vmf", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_TRUE(tavelox::test_support::run_as_other_user(dir_, [] {
    std::ofstream("job.tmp") << "new";
    return platform::os::write_access("kept.vmf") == platform::os::Write_Access::Refused &&
           !platform::os::replace_file("job.tmp", "kept.vmf") && !fs::exists("job.tmp");
  }));
  EXPECT_EQ(slurp(dir_ / "kept.vmf"), "kept");
  EXPECT_EQ(platform::os::list_files(dir_.string()), std::vector<std::string>{"kept.vmf"});
}

// A temporary beside its target is always a new file: names taken by a file
// or a link (another user's, in a folder both may write) are passed over and
// left as they are, never emptied nor followed.
TEST_F(OsFileOps, ATemporaryBesideItsTargetIsANewFileOfItsOwn) {
  const std::string target = path("result.out");
  const std::string base = target + ".tmp" + std::to_string(::getpid());
  write("victim.txt", "victim");
  std::string name;
  std::FILE* f = platform::os::create_temporary_beside(target, name);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(name, base);
  std::fputs("first", f);
  ASSERT_EQ(std::fclose(f), 0);
  EXPECT_EQ(slurp(base), "first");
  // The first name taken by the file just written, the second by a link.
  fs::create_symlink(dir_ / "victim.txt", base + "_2");
  const mode_t mask = ::umask(022);
  f = platform::os::create_temporary_beside(target, name);
  ::umask(mask);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(name, base + "_3");
  std::fputs("third", f);
  ASSERT_EQ(std::fclose(f), 0);
  EXPECT_EQ(slurp(base), "first");
  EXPECT_EQ(slurp(base + "_3"), "third");
  EXPECT_EQ(slurp(dir_ / "victim.txt"), "victim");
  EXPECT_TRUE(fs::is_symlink(base + "_2"));
  struct stat st {};
  ASSERT_EQ(::stat((base + "_3").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_FALSE(fs::exists(target));
  // No folder, no name: nothing made.
  EXPECT_EQ(platform::os::create_temporary_beside(path("missing/result.out"), name), nullptr);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_TRUE(name.empty());
  EXPECT_EQ(platform::os::create_temporary_beside("", name), nullptr);
}

// A file written whole replaces its target only when every byte went out:
// a write refused half-way (the file size limit, as a full disk would)
// leaves the older file and no temporary.
TEST_F(OsFileOps, AFileWrittenWholeReplacesItsTargetOnlyWhenComplete) {
  const std::string target = path("result.out");
  write("result.out", "older\n");
  ASSERT_TRUE(platform::os::write_file_whole(target, "newer\n"));
  EXPECT_EQ(slurp(target), "newer\n");
  ASSERT_TRUE(platform::os::write_file_whole(path("empty.out"), ""));
  EXPECT_EQ(slurp(path("empty.out")), "");
  bool written = true;
  int cause = 0;
  {
    const tavelox::test_support::File_Size_Limit small(4);
    ASSERT_TRUE(small.in_force());
    written = platform::os::write_file_whole(target, std::string(100000, 'x'));
    cause = errno;
  }
  EXPECT_FALSE(written);
  EXPECT_EQ(cause, EFBIG);
  EXPECT_EQ(slurp(target), "newer\n");
  EXPECT_EQ(platform::os::list_files(dir_.string()), (std::vector<std::string>{"empty.out", "result.out"}));
  EXPECT_FALSE(platform::os::write_file_whole(path("missing/result.out"), "x"));
  EXPECT_EQ(errno, ENOENT);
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
