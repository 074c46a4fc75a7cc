// The build keeps the toolkit out of console programs: the link report that
// CMake writes when the tree is configured lists no wxWidgets library for
// the console test programs or for any refine/ target but the windowed
// program, and this test program itself has no toolkit library loaded.
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(UiLinkCheck, ConsoleTargetsLinkNoToolkitLibrary) {
  std::ifstream in(PLATFORM_LINK_REPORT);
  ASSERT_TRUE(in.good()) << PLATFORM_LINK_REPORT;
  std::string line;
  int checked = 0;
  bool saw_ui_tests = false;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    const std::string target = line.substr(0, tab);
    const std::string libs = line.substr(tab + 1);
    ++checked;
    saw_ui_tests = saw_ui_tests || target == "ui_tests";
    if (target == "ui_wx_tests") {
      // The control: the gui test program does link the toolkit.
      EXPECT_NE(libs.find("platform_ui_wx"), std::string::npos) << libs;
      continue;
    }
    if (target == "refine_windowed" || target.rfind("refine_windowed", 0) == 0 || target.rfind("wzt2k", 0) == 0) {
      continue;
    }
    EXPECT_EQ(libs, "-") << target << " links the toolkit";
  }
  EXPECT_TRUE(saw_ui_tests);
  EXPECT_GE(checked, 2);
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
