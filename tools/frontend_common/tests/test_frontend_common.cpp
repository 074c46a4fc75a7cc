// The skeleton's program starts: the console program and the viewer get file
// names with blanks, quotes, shell characters, a leading dash and non-ASCII
// letters as one argument each, unchanged, in the input's folder; a failing
// or missing program is told; the viewer's configured command keeps a path
// with blanks whole.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundations/messages.h"
#include "platform/os/os_process.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_headless.h"
#include "testing/test_support_temp_folder.h"
#include "tools/frontend_common/frontend_common.h"

namespace frontend::testing {
namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
namespace os = platform::os;

using Argv = std::vector<std::string>;

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Codes a user may give a job; each must reach the program as it is.
const std::vector<std::string> kAwkwardCodes{"La Mn O3",
                                             "it's \"best\"",
                                             "a;b&c|d",
                                             "$HOME $(id) `x`",
                                             "-n",
                                             "--help run",
                                             "Fe\xe2\x82\x82O\xe2\x82\x83_\xc3\xbc"};

class Frontend_Starts : public ::testing::Test {
 protected:
  void SetUp() override {
    start_ = fs::current_path();
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name)
      if (c == '/') c = '_';
    folder_.emplace(tavelox::test_support::run_folder_name("frontend_") + "_" + name);
    dir_ = folder_->path();
    fs::current_path(dir_);
    os::Reset_Process_Runner();
    tavelox::messages::Reset_Messages_State();
    Reset_Frontend();
  }
  void TearDown() override {
    fs::current_path(start_);
    os::Reset_Process_Runner();
    Reset_Frontend();
    folder_.reset();
  }
  // A program that writes its folder and its arguments, one a line in
  // brackets, to out and ends with status.
  fs::path stand_in(const std::string& name, const fs::path& out, int status) const {
    const fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary)
        << "#!/bin/sh\n{ pwd -P; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > '" << out.string() << "'\nexit "
        << status << "\n";
    ::chmod(p.c_str(), 0755);
    return p;
  }
  std::vector<std::string> transcript_with(std::string_view t) const {
    std::vector<std::string> v;
    for (const std::string& l : h_.transcript())
      if (l.find(t) != std::string::npos) v.push_back(l);
    return v;
  }
  ui::HeadlessBackend h_;
  ui::ScopedBackend use_{h_};
  std::optional<tavelox::test_support::Temp_Folder> folder_;
  fs::path start_, dir_;
};

TEST_F(Frontend_Starts, TheConsoleProgramGetsTheCodeWholeInTheInputFolder) {
  const fs::path out = dir_ / "args.txt";
  Skeleton s;
  s.program = stand_in("console program", out, 0).string();
  s.running_text = "running";
  fs::create_directories(dir_ / "my data; x");
  const std::string folder = fs::canonical(dir_ / "my data; x").string();
  for (const std::string& code : kAwkwardCodes) {
    SCOPED_TRACE(code);
    fs::remove(out);
    Set_Base_Name(folder + "/" + code);
    ASSERT_TRUE(Run_Console_Program(s)) << h_.transcript_text();
    EXPECT_EQ(read_text(out), folder + "\n[" + code + "]\n");
  }
  EXPECT_TRUE(transcript_with("box").empty()) << h_.transcript_text();
}

TEST_F(Frontend_Starts, AFailingOrMissingConsoleProgramIsTold) {
  Skeleton s;
  s.program = stand_in("failing", dir_ / "args.txt", 3).string();
  Set_Base_Name((dir_ / "job").string());
  EXPECT_FALSE(Run_Console_Program(s));
  EXPECT_EQ(transcript_with("The program " + s.program + " ended with the status 3").size(), 1u)
      << h_.transcript_text();
  s.program = (dir_ / "no such program").string();
  EXPECT_FALSE(Run_Console_Program(s));
  EXPECT_EQ(transcript_with("The program " + s.program + " could not be started").size(), 1u) << h_.transcript_text();
}

// The settings file's viewer line: a path without quotes is one word even
// with blanks in it; quotes group the path and let options follow.
TEST_F(Frontend_Starts, TheViewerCommandKeepsAPathWithBlanksWhole) {
  std::ofstream(dir_ / "job_str.vesta") << "x\n";
  Set_Base_Name((dir_ / "job").string());
  const std::string file = (dir_ / "job_str.vesta").string();
  const std::vector<std::pair<std::string, Argv>> table{
      {"C:\\Program Files\\VESTA\\VESTA.exe", {"C:\\Program Files\\VESTA\\VESTA.exe", file}},
      {"  /opt/my viewer/VESTA  ", {"/opt/my viewer/VESTA", file}},
      {"/usr/bin/vesta", {"/usr/bin/vesta", file}},
      {"\"/opt/my viewer/VESTA\" -nogui", {"/opt/my viewer/VESTA", "-nogui", file}},
      {"\"C:\\Program Files\\VESTA\\VESTA.exe\"", {"C:\\Program Files\\VESTA\\VESTA.exe", file}},
  };
  for (const auto& [command, argv] : table) {
    SCOPED_TRACE(command);
    Naming().Vesta_Command = command;
    os::RecordingRunner rec;
    os::ScopedProcessRunner use(rec);
    ASSERT_TRUE(Run_Vesta());
    ASSERT_EQ(rec.started().size(), 1u);
    EXPECT_EQ(rec.started()[0].argv, argv);
    EXPECT_EQ(rec.started()[0].wait, os::Wait::Detached);
  }
  Naming().Vesta_Command = "   ";
  os::RecordingRunner rec;
  os::ScopedProcessRunner use(rec);
  EXPECT_FALSE(Run_Vesta());
  EXPECT_TRUE(rec.started().empty());
}

// The viewer started for real on a work file whose name holds shell
// characters: one argument, unchanged.
TEST_F(Frontend_Starts, TheViewerGetsTheWorkFileWhole) {
  const fs::path out = dir_ / "viewer.txt";
  Naming().Vesta_Command = stand_in("my viewer", out, 0).string();
  const std::string code = "it's \"$x\"; -n \xc3\xbc";
  std::ofstream(dir_ / (code + "_str.vesta")) << "x\n";
  Set_Base_Name((dir_ / code).string());
  ASSERT_TRUE(Run_Vesta());
  for (int i = 0; i < 1000 && os::reap_detached() > 0; ++i) ::usleep(10000);  // it has ended
  const std::string text = read_text(out);
  ASSERT_NE(text.find('\n'), std::string::npos);
  EXPECT_EQ(text.substr(text.find('\n') + 1), "[" + (dir_ / code).string() + "_str.vesta]\n");
}

}  // namespace
}  // namespace frontend::testing
