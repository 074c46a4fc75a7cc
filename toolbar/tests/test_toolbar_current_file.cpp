// The current file: the command line, the selectors' choice, the status
// parts and the shortened working directory.
#include "toolbar_fixture.h"

namespace toolbar_test {
namespace {

class CurrentFile : public ToolbarTest {};

TEST_F(CurrentFile, WindowsPathArgumentGivesDirectoryCodeAndType) {
  tb::Set_System(tb::System::Windows);
  tb::Init_Current_File({"C:\\data\\LaMnO3.vmf"});
  EXPECT_EQ(tb::State().work_dir, "C:\\data\\");
  EXPECT_EQ(tb::State().code, "LaMnO3");
  EXPECT_EQ(tb::State().type, "vmf");  // the command line keeps the case
  EXPECT_EQ(tb::State().file_name, "LaMnO3.vmf");
  tb::Open_Main_Window();
  const std::vector<std::string> parts = lines_with("status bar 30201 part");
  const auto has = [&parts](const std::string& l) {
    return std::find(parts.begin(), parts.end(), l) != parts.end();
  };
  EXPECT_TRUE(has("status bar 30201 part 2 \"C:\\\\data\\\\\"")) << ::testing::PrintToString(parts);
  EXPECT_TRUE(has("status bar 30201 part 4 \"LaMnO3\""));
  EXPECT_TRUE(has("status bar 30201 part 6 \"vmf\""));
  EXPECT_TRUE(has("status bar 30201 part 1 \"Working Directory:\""));
  EXPECT_TRUE(has("status bar 30201 part 7 \"Date:\""));
}

// A name with two dots splits at its last dot, by argument and by selector.
TEST_F(CurrentFile, TwoDotsSplitAtTheLastDotEitherWay) {
  fs::create_directories(work() / "sub");
  write_file(work() / "sub" / "a.b.vmf", "x\n");
  tb::Init_Current_File({"sub/a.b.vmf"});
  const std::string by_argument_code = tb::State().code;
  const std::string by_argument_type = tb::State().type;
  EXPECT_EQ(by_argument_code, "a.b");
  EXPECT_EQ(by_argument_type, "vmf");
  EXPECT_EQ(fs::current_path(), work() / "sub");

  fs::current_path(work());
  headless_.push_file_answer((work() / "sub" / "a.b.vmf").string());
  tb::Search_Suite_File();
  EXPECT_EQ(tb::State().code, by_argument_code);
  EXPECT_EQ(tb::State().type, "VMF");  // the selector upper-cases the type
  EXPECT_EQ(tb::State().work_dir, (work() / "sub").string() + "/");
  EXPECT_EQ(fs::current_path(), work() / "sub");  // changing mode

  headless_.push_file_answer((work() / "sub" / "a.b.vmf").string());
  tb::Select_Typed_File("Input Control File|*.vmf|");
  EXPECT_EQ(tb::State().code, by_argument_code);
  EXPECT_EQ(tb::State().type, "VMF");
}

struct NameCase {
  const char* name;
  const char* file;
  bool upper;
  const char* code;
  const char* type;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name << ": " << c.file; }

class SplitNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(SplitNames, CodeAndType) {
  const NameCase c = GetParam();
  const tb::Split_Name s = tb::Split_File_Name(c.file, c.upper);
  EXPECT_EQ(s.code, c.code);
  EXPECT_EQ(s.type, c.type);
}

INSTANTIATE_TEST_SUITE_P(Names, SplitNames,
                         ::testing::Values(NameCase{"Plain", "LaMnO3.vmf", false, "LaMnO3", "vmf"},
                                           NameCase{"Upper", "LaMnO3.vmf", true, "LaMnO3", "VMF"},
                                           NameCase{"NoDot", "README", true, "README", ""},
                                           NameCase{"LongType", "run.xrdml", false, "run", "xrdml"},
                                           NameCase{"TypeCutToFive", "run.abcdefg", true, "run", "ABCDE"},
                                           NameCase{"UpperOnlyLetters", "x.t_1", true, "x", "T_1"},
                                           NameCase{"TwoDots", "a.b.vmf", false, "a.b", "vmf"}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(CurrentFile, ThreeArgumentsAreIgnored) {
  tb::Init_Current_File({"x.vmf", "y", "z"});
  EXPECT_EQ(tb::State().code, "");
  EXPECT_EQ(tb::State().type, "");
  EXPECT_EQ(tb::State().work_dir, work().string() + "/");
  tb::Init_Current_File({"x.vmf", "unused"});
  EXPECT_EQ(tb::State().code, "x");
}

TEST_F(CurrentFile, NoArgumentsTakeTheRememberedDirectory) {
  fs::create_directories(dir_ / "data");
  fs::create_directories(home() / ".zts");
  write_file(home() / ".zts" / "tzt.set", "  LastDirectory = " + (dir_ / "data").string() + "\n");
  tb::Set_System(tb::System::Linux);
  tb::Read_Toolbar_Settings();
  tb::Init_Current_File({});
  EXPECT_EQ(tb::State().work_dir, (dir_ / "data").string() + "/");
  EXPECT_EQ(tb::State().code, "");
  EXPECT_EQ(fs::current_path(), dir_ / "data");
}

TEST_F(CurrentFile, AMissingRememberedDirectoryLeavesTheStartDirectory) {
  fs::create_directories(home() / ".zts");
  write_file(home() / ".zts" / "tzt.set", "  LastDirectory = " + (dir_ / "gone").string() + "\n");
  tb::Set_System(tb::System::Linux);
  tb::Read_Toolbar_Settings();
  tb::Init_Current_File({});
  EXPECT_EQ(fs::current_path(), work());
  EXPECT_EQ(tb::State().work_dir, work().string() + "/");
}

TEST(ShownDirectory, EightyCharactersShowFivePlusDotsPlusSixtySeven) {
  std::string dir;
  for (int i = 0; dir.size() < 80; ++i) dir += static_cast<char>('a' + i % 26);
  ASSERT_EQ(dir.size(), 80u);
  const std::string shown = tb::Shown_Directory(dir);
  EXPECT_EQ(shown.size(), 75u);
  EXPECT_EQ(shown, dir.substr(0, 5) + "..." + dir.substr(13));
  const std::string d75(75, 'x');
  EXPECT_EQ(tb::Shown_Directory(d75), d75);
  EXPECT_EQ(tb::Shown_Directory(std::string(76, 'y')).size(), 75u);
}

TEST_F(CurrentFile, RemoveBlanksCodeAndTypeButKeepsTheFileName) {
  tb::Init_Current_File({"LaMnO3.vmf"});
  tb::Open_Main_Window();
  headless_.clear_transcript();
  tb::Dispatch_Command(40055);
  EXPECT_EQ(tb::State().code, "");
  EXPECT_EQ(tb::State().type, "");
  EXPECT_EQ(tb::State().file_name, "LaMnO3.vmf");
  EXPECT_EQ(lines_with("status bar 30201 part 4").back(), "status bar 30201 part 4 \"\"");
}

TEST_F(CurrentFile, SearchSavesTheSettingsChosenOrNot) {
  tb::Set_System(tb::System::Linux);
  tb::Read_Toolbar_Settings();
  fs::create_directories(dir_ / "data");
  write_file(dir_ / "data" / "Ho2O3.tvl", "t\n");
  headless_.push_file_answer((dir_ / "data" / "Ho2O3.tvl").string());
  tb::Dispatch_Command(40005);
  EXPECT_EQ(tb::State().code, "Ho2O3");
  EXPECT_EQ(tb::State().type, "TVL");
  EXPECT_NE(read_file(home() / ".zts" / "tzt.set").find("  LastDirectory = " + (dir_ / "data").string() + "\n"),
            std::string::npos);
  fs::remove(home() / ".zts" / "tzt.set");
  headless_.push_file_answer(std::nullopt);
  tb::Dispatch_Command(40005);
  EXPECT_TRUE(fs::exists(home() / ".zts" / "tzt.set"));
}

TEST_F(CurrentFile, CancelledSelectionChangesNothing) {
  tb::Init_Current_File({"LaMnO3.vmf"});
  headless_.push_file_answer(std::nullopt);
  tb::Search_Suite_File();
  EXPECT_EQ(tb::State().code, "LaMnO3");
  EXPECT_EQ(tb::State().type, "vmf");
}

}  // namespace
}  // namespace toolbar_test
