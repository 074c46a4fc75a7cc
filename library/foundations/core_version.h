// The suite's name and version, the one place they are kept: the programs'
// screen banners and the headers of their listings name the program and
// this version, never a date or a version of their own.
#ifndef TAVELOX_FOUNDATIONS_CORE_VERSION_H
#define TAVELOX_FOUNDATIONS_CORE_VERSION_H

#include <string>
#include <string_view>

namespace tavelox {

inline constexpr std::string_view kSuiteName = "Zenthrop";
inline constexpr std::string_view kSuiteVersion = "1.0";

// "wzt2k (Zenthrop 1.0)"; the suite alone ("Zenthrop 1.0") for a blank name.
inline std::string program_version_text(std::string_view program) {
  std::string suite = std::string(kSuiteName) + " " + std::string(kSuiteVersion);
  if (program.empty()) return suite;
  return std::string(program) + " (" + suite + ")";
}

// The starred banner line of a program, 58 characters wide like the rows of
// stars around it: "**", "PROGRAM " + program_version_text centred, "**"
// (a longer text widens the line).
inline std::string program_banner_line(std::string_view program) {
  constexpr std::size_t kInner = 58 - 4;
  std::string text = "PROGRAM " + program_version_text(program);
  if (text.size() < kInner) {
    const std::size_t before = (kInner - text.size()) / 2;
    text = std::string(before, ' ') + text + std::string(kInner - text.size() - before, ' ');
  }
  return "**" + text + "**";
}

}  // namespace tavelox

#endif
