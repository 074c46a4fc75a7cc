// The settings file: a fixture with comments, indented lines, a key in lower
// case, tools with and without "Text=" and an eleventh tool read as the
// reading rules say; write then read is a fixed point; without a file the
// Unix default names zt2k.
#include <filesystem>
#include <string>
#include <vector>

#include "editor/tests/test_editor_support.h"

namespace editor::test {
namespace {

// Tests of the settings file against the editor state: a file is placed in the test's folder, read
// into Editor_State, and in most tests written back and compared. Editor_Test points HOME and
// ZENTHROP at that folder, so the user's own settings are not touched.
class Editor_Settings_Test : public Editor_Test {
 protected:
  // Puts the fixture where Settings_Path looks. copy_file throws when the target exists, so call
  // it once in a test.
  void install(const std::string& fixture) {
    std::filesystem::create_directories(".zts");
    std::filesystem::copy_file(fixture_path(fixture), ".zts/tesmo.set");
  }
};

TEST_F(Editor_Settings_Test, FixtureReadsKeysToolsAndStopsAtTheEleventhTool) {
  install("settings_fixture.set");
  Read_Editor_Settings();
  const Editor_State_Type& s = Editor_State();
  EXPECT_EQ(Settings_Path(), dir() + "/.zts/tesmo.set");
  EXPECT_EQ(s.Os_Code, "UNIX");
  EXPECT_EQ(s.Editor_Command, "gedit --new-window");  // the lower-case key and the line after the tenth tool are ignored
  EXPECT_EQ(s.Refinement_Command, "/opt/zenthrop/bin/zt2k");  // the later line wins
  EXPECT_EQ(s.Browser_Command, "firefox");                     // indented with a tab
  // The path is longer than eighty characters and must come back uncut.
  EXPECT_EQ(s.Last_Directory,
            "/data/runs/a directory name that is much longer than the eighty characters of old/and/deeper/still");
  EXPECT_EQ(s.Install_Dir, dir());
  EXPECT_EQ(s.Help_Dir, dir() + "/tesmo_htman/");
  // A tool without "Text=" takes its command as menu text. A given text is cut to 20 characters,
  // so the third one ends in "longer t". The leading zero of each entry is not compared below.
  const std::vector<User_Tool> expected = {
      {0, "Structure viewer", "vesta"},
      {0, "xterm -e top", "xterm -e top"},
      {0, "A menu text longer t", "gnuplot plot.gp"},
      {0, "tool4", "tool4"},
      {0, "tool5", "tool5"},
      {0, "tool6", "tool6"},
      {0, "tool7", "tool7"},
      {0, "tool8", "tool8"},
      {0, "tool9", "tool9"},
      {0, "Tenth", "tool10"},
  };
  // An assert, because the loop indexes the tools by the expected count.
  ASSERT_EQ(s.User_Tools.size(), expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k) {
    SCOPED_TRACE("tool " + std::to_string(k + 1));
    EXPECT_EQ(s.User_Tools[k].Menu_Text, expected[k].Menu_Text);
    EXPECT_EQ(s.User_Tools[k].Command_Line, expected[k].Command_Line);
  }
}

// The first write may normalise the fixture, so the text is compared from that write on: read,
// write again, and the file must be the same to the byte.
TEST_F(Editor_Settings_Test, WriteThenReadIsAFixedPoint) {
  install("settings_fixture.set");
  Read_Editor_Settings();
  ASSERT_TRUE(Write_Editor_Settings());
  const std::string first = read_file(".zts/tesmo.set");
  // A copy, not a reference: the next read changes the state behind Editor_State(), and a
  // reference would compare it with itself.
  const Editor_State_Type before = Editor_State();
  Read_Editor_Settings();
  const Editor_State_Type& after = Editor_State();
  EXPECT_EQ(after.Editor_Command, before.Editor_Command);
  EXPECT_EQ(after.Refinement_Command, before.Refinement_Command);
  EXPECT_EQ(after.Browser_Command, before.Browser_Command);
  EXPECT_EQ(after.Last_Directory, dir());  // the writer records the working directory
  EXPECT_EQ(after.User_Tools, before.User_Tools);
  ASSERT_TRUE(Write_Editor_Settings());
  EXPECT_EQ(read_file(".zts/tesmo.set"), first);
  // The tool lines carry both parts, so the menu texts survive.
  const std::vector<std::string> lines = split_lines(first);
  // This tool had no text of its own; the writer spells out the one the reader gave it. The text
  // cut to 20 characters is likewise written as cut.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "  Tools Defined = xterm -e top Text= xterm -e top"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "  Tools Defined = gnuplot plot.gp Text= A menu text longer t"),
            lines.end());
}

// With no folder present the read fills in the program and the write has to create ".zts" itself.
// Separator lines hold one blank, empty editor and browser keys are still written, and no spooler
// line appears while none is set.
TEST_F(Editor_Settings_Test, WithoutAFileUnixWritesZt2kAndTheBrowserBlock) {
  ASSERT_FALSE(std::filesystem::exists(".zts"));
  Read_Editor_Settings();
  EXPECT_EQ(Editor_State().Refinement_Command, "zt2k");
  ASSERT_TRUE(Write_Editor_Settings());
  const std::string expected =
      "! External ASCII Editor for Tesmo\n"
      "  Editor = \n"
      " \n"
      "! Executable Zenthrop program\n"
      "  Zenthrop = zt2k\n"
      " \n"
      "! Browser for Linux version\n"
      "  Browser = \n"
      " \n"
      "! Last Directory Worked\n"
      "  LastDirectory = " + dir() + "\n"
      " \n"
      "! External Programs\n"
      " \n";
  EXPECT_EQ(read_file(".zts/tesmo.set"), expected);
}

// Unlike a missing file, a file without the key leaves the command empty after the read; the
// default comes in at the write.
TEST_F(Editor_Settings_Test, AFileWithoutTheProgramKeyGetsTheUnixDefaultAtTheWrite) {
  std::filesystem::create_directories(".zts");
  write_file(".zts/tesmo.set", "  Editor = vi\n");
  Read_Editor_Settings();
  EXPECT_EQ(Editor_State().Refinement_Command, "");
  ASSERT_TRUE(Write_Editor_Settings());
  const std::vector<std::string> lines = split_lines(read_file(".zts/tesmo.set"));
  // Each block is a comment, a key and a separator, so the first two keys stand at indexes 1 and
  // 4; the assert guards the higher one.
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[1], "  Editor = vi");
  EXPECT_EQ(lines[4], "  Zenthrop = zt2k");
}

TEST_F(Editor_Settings_Test, TheSpoolerKeyIsReadAndWrittenBack) {
  std::filesystem::create_directories(".zts");
  write_file(".zts/tesmo.set", "  Spooler = lpr -P office\n  Zenthrop = zt2k\n");
  Read_Editor_Settings();
  EXPECT_EQ(Editor_State().Print_Command, "lpr -P office");
  ASSERT_TRUE(Write_Editor_Settings());
  // Emptied so that the value checked next can come from the written file alone.
  Editor_State().Print_Command.clear();
  Read_Editor_Settings();
  EXPECT_EQ(Editor_State().Print_Command, "lpr -P office");
}

}  // namespace
}  // namespace editor::test
