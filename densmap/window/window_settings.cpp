// The settings file of gdensmap ($HOME/.zts/gdensmap.set): the display
// colours, the level colour set with each level's line type and width (and
// the user colours of set 3), and the browser. Read and written at the one
// path; written under a temporary name and renamed.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "densmap/densmap.h"
#include "densmap/window/densmap_window.h"
#include "densmap/window/densmap_window_draw.h"
#include "platform/os/os_files.h"

namespace densmap::window {

namespace {

std::string left(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  std::string out(s.substr(i));
  while (!out.empty() && (out.back() == '\r' || out.back() == ' ')) out.pop_back();
  return out;
}

// The integers of a line (words that do not read as integers are left out).
std::vector<long long> integers(const std::string& line) {
  std::vector<long long> out;
  std::istringstream in(line);
  std::string word;
  while (in >> word) {
    char* end = nullptr;
    const long long v = std::strtoll(word.c_str(), &end, 10);
    if (end != word.c_str() && *end == '\0') out.push_back(v);
  }
  return out;
}

std::string field(long long v, int width) {
  std::string s = std::to_string(v);
  return s.size() >= static_cast<std::size_t>(width) ? s : std::string(static_cast<std::size_t>(width) - s.size(), ' ') + s;
}

}  // namespace

void Read_Settings(std::string_view variable) {
  Program_State_Type& p = Program_State();
  Map_Display_State_Type& d = Map_Display_State();
  const char* dir = std::getenv(std::string(variable).c_str());
  p.Installation_Directory = dir != nullptr ? densmap::detail::trim(dir) : std::string();
  // The palette takes what was read, however far the file went (set 1 and
  // the display colours without a file).
  struct Palette_On_Return {
    ~Palette_On_Return() { Define_Display_Palette(); }
  } palette_on_return;
  std::ifstream in(Settings_File_Path());
  if (!in) return;
  std::string line;
  auto next_data = [&](std::string& out) {
    while (std::getline(in, line)) {
      out = left(line);
      if (!out.empty() && out[0] != '!') return true;
    }
    return false;
  };
  std::string t;
  if (next_data(t)) {
    const auto v = integers(t);
    if (v.size() >= 2) d.Background_Colour = static_cast<int>(v[0] & 0xFFFFFF), d.Foreground_Colour = static_cast<int>(v[1] & 0xFFFFFF);
  } else {
    return;
  }
  if (!next_data(t)) return;
  if (const auto v = integers(t); v.size() == 1) d.Level_Colour_Set = static_cast<int>(v[0]);
  if (d.Level_Colour_Set == 1 || d.Level_Colour_Set == 2 || d.Level_Colour_Set == 3) {
    for (int i = 0; i < kMaxLevels && std::getline(in, line); ++i) {
      const auto v = integers(left(line));
      auto& st = d.Level_Styles[static_cast<std::size_t>(i)];
      std::size_t k = 0;
      if (d.Level_Colour_Set == 3 && !v.empty()) {
        const long long c = v[k++];
        d.User_Red[static_cast<std::size_t>(i)] = static_cast<int>(c & 255);
        d.User_Green[static_cast<std::size_t>(i)] = static_cast<int>((c >> 8) & 255);
        d.User_Blue[static_cast<std::size_t>(i)] = static_cast<int>((c >> 16) & 255);
      }
      if (v.size() >= k + 2) st.Line_Type = static_cast<int>(v[k]), st.Line_Width = static_cast<int>(v[k + 1]);
    }
  }
  while (next_data(t)) {
    if (t.compare(0, 4, "Brow") == 0) {
      const std::size_t eq = t.find('=');
      p.Browser = eq == std::string::npos ? std::string() : densmap::detail::trim(t.substr(eq + 1));
      break;
    }
  }
  // The print spooler follows (files of older versions end before it).
  while (next_data(t)) {
    if (t.compare(0, 4, "Spoo") == 0) {
      const std::size_t eq = t.find('=');
      p.Print_Command = eq == std::string::npos ? std::string() : densmap::detail::trim(t.substr(eq + 1));
      break;
    }
  }
}

bool Write_Settings(std::string_view variable) {
  (void)variable;  // the path does not depend on it on this system
  const Program_State_Type& p = Program_State();
  const Map_Display_State_Type& d = Map_Display_State();
  const std::string path = Settings_File_Path();
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  std::string text = "!---- Background /Foreground ----!\n";
  text += field(d.Background_Colour, 20) + field(d.Foreground_Colour, 20) + "\n";
  text += "!---- Levels ----!\n" + field(d.Level_Colour_Set, 3) + "\n";
  for (int i = 0; i < kMaxLevels; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const auto& st = d.Level_Styles[k];
    if (d.Level_Colour_Set == 1 || d.Level_Colour_Set == 2) {
      text += field(st.Line_Type, 5) + field(st.Line_Width, 5) + "\n";
    } else if (d.Level_Colour_Set == 3) {
      text += field(d.User_Red[k] + 256 * d.User_Green[k] + 65536 * d.User_Blue[k], 15) + field(st.Line_Type, 5) +
              field(st.Line_Width, 5) + "\n";
    }
  }
  text += "!---- Browser for Linux version ----!\n  Browser = " + p.Browser + "\n \n";
  text += "!---- Print spooler ----!\n  Spooler = " + p.Print_Command + "\n";
  if (!platform::os::write_file_whole(path, text)) {
    Show_Error("Writing the settings file: " + path);
    return false;
  }
  return true;
}

}  // namespace densmap::window
