// The program's own folders in the temporary folder, removed at its end.
#include "plot/views/views_temp_files.h"

#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <system_error>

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

 private:
  std::map<fs::path, ::pid_t> folders_;
};

Noted_Folders& noted() {
  static Noted_Folders folders;
  return folders;
}

}  // namespace

std::string Program_Temp_Folder(std::string_view name) {
  return platform::os::temporary_folder() + "/" + std::string(name) + "-" + std::to_string(::getpid());
}

bool Make_Program_Temp_Folder(const std::string& folder) {
  if (!platform::os::directory_exists(folder) && !platform::os::make_directory(folder)) return false;
  noted().note(folder);
  return true;
}

}  // namespace plot::views
