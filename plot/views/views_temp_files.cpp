// The program's own folders in the temporary folder, removed at its end.
#include "plot/views/views_temp_files.h"

#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/os/os_files.h"

namespace plot::views {

namespace {

namespace fs = std::filesystem;

// The noted folders, each with the process that noted it. The owner is made
// at the first note and goes with the other statics when the program ends;
// it needs nothing of theirs, only what it keeps. A child forked from the
// program (which ends through exit too) leaves the folders of its parent.
class Noted_Folders {
 public:
  Noted_Folders() = default;
  Noted_Folders(const Noted_Folders&) = delete;
  Noted_Folders& operator=(const Noted_Folders&) = delete;
  ~Noted_Folders() {
    const ::pid_t self = ::getpid();
    std::error_code ec;
    for (const auto& [folder, owner] : folders_)
      if (owner == self) fs::remove_all(folder, ec);
  }
  void note(const std::string& folder) { folders_.emplace(fs::path(folder), ::getpid()); }
  // The folder this process made for name, made now when it has none (""
  // when it cannot be made): a child forked from the program makes its own.
  std::string made_for(std::string_view name) {
    const ::pid_t self = ::getpid();
    auto& [folder, owner] = made_[std::string(name)];
    if (owner != self || folder.empty() || !platform::os::directory_exists(folder)) {
      folder = platform::os::make_run_temporary_folder(name);
      owner = self;
      if (!folder.empty()) note(folder);
    }
    return folder;
  }

 private:
  std::map<fs::path, ::pid_t> folders_;
  std::map<std::string, std::pair<std::string, ::pid_t>> made_;
};

Noted_Folders& noted() {
  static Noted_Folders folders;
  return folders;
}

}  // namespace

std::string Program_Temp_Folder(std::string_view name) { return noted().made_for(name); }

bool Make_Program_Temp_Folder(const std::string& folder) {
  if (folder.empty()) return false;
  if (!platform::os::directory_exists(folder) && !platform::os::make_directory(folder)) return false;
  noted().note(folder);
  return true;
}

}  // namespace plot::views
