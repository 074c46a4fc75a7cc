// Fuzz harness of the editor's readers of users' files: the bytes as a
// Windows bitmap for the picture field, and as the settings file tesmo.set
// (written into a folder of the harness's own, named by HOME).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>

#include "editor/editor.h"
#include "platform/os/os_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string home = [] {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/fuzz_editor_XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    std::filesystem::create_directories(pattern + "/.zts");
    platform::os::set_env("HOME", pattern);
    return pattern;
  }();
  std::string error;
  const auto picture = editor::Decode_Bmp(std::span<const std::uint8_t>(data, size), &error);
  if (picture && (picture->width() < 1 || picture->height() < 1)) std::abort();
  if (!picture && error.empty()) std::abort();
  std::FILE* f = std::fopen((home + "/.zts/tesmo.set").c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  editor::Read_Editor_Settings();
  if (editor::Editor_State().User_Tools.size() > static_cast<std::size_t>(editor::kMaxUserTools)) std::abort();
  for (const editor::User_Tool& t : editor::Editor_State().User_Tools)
    if (t.Menu_Text.size() > editor::kToolMenuTextLength) std::abort();
  return 0;
}
