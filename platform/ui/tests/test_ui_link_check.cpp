// The build keeps the toolkit out of console programs: the link report that
// CMake writes when the tree is configured lists, for every library and
// program of the tree, the toolkit libraries its link closure reaches; only
// the windowed programs, which name the backend in their own link line,
// reach any, and this test program itself has no toolkit library loaded.
#include <cctype>
#include <fstream>
#include <set>
#include <vector>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

// The windowed programs of the suite (and the backend's own library and
// test programs): the only targets that may name the backend in their link
// line. Every other library and program is a console one.
bool may_be_windowed(std::string name) {
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  static const char* const kPrograms[] = {"wzt2k", "tesmo",    "vellumar", "omnira",   "gdensmap", "zt_studio",
                                          "supercell", "quendal", "gkestrav", "gmorvane", "gsiftona", "toolbar",   "symvaro"};
  for (const char* p : kPrograms) {
    if (name == p) return true;
  }
  return name == "platform_ui_wx" || name.find("windowed") != std::string::npos ||
         name.find("_wx_") != std::string::npos || name.find("gui") != std::string::npos;
}

TEST(UiLinkCheck, ConsoleTargetsLinkNoToolkitLibrary) {
  std::ifstream in(PLATFORM_LINK_REPORT);
  ASSERT_TRUE(in.good()) << PLATFORM_LINK_REPORT;
  std::string line;
  std::set<std::string> seen;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    std::size_t at = 0;
    for (std::size_t tab; (tab = line.find('\t', at)) != std::string::npos; at = tab + 1) f.push_back(line.substr(at, tab - at));
    f.push_back(line.substr(at));
    ASSERT_EQ(f.size(), 4u) << line;
    const std::string& target = f[0];
    const std::string& role = f[2];
    const std::string& libs = f[3];
    seen.insert(target);
    EXPECT_TRUE(f[1] == "program" || f[1] == "library") << line;
    if (role == "windowed") {
      EXPECT_TRUE(may_be_windowed(target)) << target << " is no windowed program but names the toolkit";
      EXPECT_NE(libs.find("platform_ui_wx"), std::string::npos) << line;
    } else {
      EXPECT_EQ(role, "console") << line;
      EXPECT_EQ(libs, "-") << target << " is a console target and reaches the toolkit";
    }
  }
  // The report covers the whole tree: the console test programs, the
  // headless kit, and the backend (when the toolkit is there).
  for (const char* t : {"os_tests", "ui_tests", "platform_os", "platform_ui"}) EXPECT_EQ(seen.count(t), 1u) << t;
#ifdef PLATFORM_UI_WX_BUILT
  EXPECT_EQ(seen.count("ui_wx_tests"), 1u);
#endif
}

TEST(UiLinkCheck, NoToolkitLibraryIsLoadedInThisProgram) {
  std::ifstream maps("/proc/self/maps");
  ASSERT_TRUE(maps.good());
  std::string line;
  while (std::getline(maps, line)) {
    EXPECT_EQ(line.find("libwx_"), std::string::npos) << line;
    EXPECT_EQ(line.find("libgtk"), std::string::npos) << line;
  }
}

}  // namespace
