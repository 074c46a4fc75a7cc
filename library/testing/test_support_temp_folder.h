// Folders of the tests under the temporary folder. A test that writes files
// keeps them in one of these, so that the temporary folder is left as the
// test found it, whether the test passes or fails.
#ifndef TAVELOX_TESTING_TEST_SUPPORT_TEMP_FOLDER_H
#define TAVELOX_TESTING_TEST_SUPPORT_TEMP_FOLDER_H

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace tavelox::test_support {

// A folder under the temporary folder, made empty at construction and removed
// with all it holds at destruction. The removal never throws: a folder that
// cannot be removed is left, it does not fail the test.
class Temp_Folder {
 public:
  explicit Temp_Folder(const std::string& name) : path_(std::filesystem::temp_directory_path() / name) {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
    std::filesystem::create_directories(path_);
  }
  ~Temp_Folder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  Temp_Folder(const Temp_Folder&) = delete;
  Temp_Folder& operator=(const Temp_Folder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The path of a file or folder in this folder.
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// A file a test leaves outside a folder of its own (one it writes in the
// temporary folder, or one the program under test keeps there), removed
// when the owner goes; a missing file is no fault.
struct Removed_File {
  std::string path;
  ~Removed_File() {
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }
};

// The name of a folder of this run of the test program: prefix and process id
// (CTest runs the cases of one program side by side, each in its own process).
inline std::string run_folder_name(const std::string& prefix) {
  return prefix + std::to_string(static_cast<long>(::getpid()));
}

// TMPDIR pointed at a folder while the owner lives, and put back as it was
// (or unset) at destruction: what a program writes to the temporary folder
// lands there, for the test to look at.
class Temp_Dir_Redirect {
 public:
  explicit Temp_Dir_Redirect(const std::filesystem::path& folder) {
    if (const char* t = std::getenv("TMPDIR")) before_ = t;
    ::setenv("TMPDIR", folder.c_str(), 1);
  }
  ~Temp_Dir_Redirect() {
    if (before_) {
      ::setenv("TMPDIR", before_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }
  Temp_Dir_Redirect(const Temp_Dir_Redirect&) = delete;
  Temp_Dir_Redirect& operator=(const Temp_Dir_Redirect&) = delete;

 private:
  std::optional<std::string> before_;
};

}  // namespace tavelox::test_support

#endif
