// The output commands through their dialogs, answered by the headless kit:
// "Save Graphic into file..." with each format choice (written files begin
// with their kind's signature bytes and carry the blue program signature;
// the kinds that are not offered, a cleared choice and a cancelled selector
// write nothing), and "Print..." with the hard-copy options dialog.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/os/os_files.h"
#include "platform/ui/ui_headless.h"
#include "plot/views/views_dialogs.h"
#include "test_views_support.h"

namespace plot::views {
namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
namespace gfx = platform::gfx;

class OutputDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    test::Reset_Views_State();  // the default kit again: this test's goes in after
    ui::set_backend(kit_);
    // A parameterised test's name holds a "/": one folder, not two.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name)
      if (c == '/') c = '_';
    dir_ = fs::temp_directory_path() / ("views_dialogs_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    ui::ResourceTable table;
    table.dialogs = Views_Dialog_Resources("LINU");
    ui::set_resources(table);
    test::add_profile(300, 10.0f, 0.1f, [](int i) { return 100.0f + static_cast<float>(i % 40); });
    Plot_ReMake();
  }
  void TearDown() override {
    ui::Reset_Backend();
    ui::Reset_Resources();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::size_t files() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{})); }
  ui::HeadlessBackend kit_;
  fs::path dir_;
};

struct FormatCase {
  const char* name;
  int box;         // the check box set (0: none)
  int button;      // the button that closes the dialog
  const char* file;
  const char* head;     // the file's first bytes; nullptr: no file
  const char* message;  // part of the error box; nullptr: none
};
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class SaveFormats : public OutputDialogs, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(SaveFormats, ChoiceDeviceAndFile) {
  const FormatCase& c = GetParam();
  ui::DialogAnswer a;
  a.dialog = kDialogGraphicFormat;
  a.puts.emplace_back(kFormatPostScript, false);  // the first choice starts set
  if (c.box != 0) a.puts.emplace_back(c.box, true);
  a.button = c.button;
  kit_.push_dialog_answer(a);
  const fs::path out = dir_ / c.file;
  kit_.push_file_answer(out.string());
  const int status = Save_Plot_Graphics("LINU");
  const std::string t = kit_.transcript_text();
  if (c.head == nullptr) {
    EXPECT_EQ(status, -1);
    EXPECT_EQ(files(), 0u);
  } else {
    EXPECT_EQ(status, 0) << t;
    const std::string body = read(out);
    EXPECT_EQ(body.rfind(c.head, 0), 0u) << body.substr(0, 20);
    EXPECT_NE(t.find("selector save \"Exporting Graphics\""), std::string::npos) << t;
    EXPECT_NE(t.find("initial \"filename\""), std::string::npos) << t;
    if (std::string(c.file).ends_with(".svg")) {
      EXPECT_NE(body.find("#0000ff"), std::string::npos);
    }
    if (std::string(c.file).ends_with(".ps")) {
      EXPECT_NE(body.find("0 0 1 C"), std::string::npos);
    }
  }
  if (c.message == nullptr) {
    EXPECT_EQ(t.find("box \"Error Message\""), std::string::npos) << t;
  } else {
    EXPECT_NE(t.find(c.message), std::string::npos) << t;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Devices, SaveFormats,
    ::testing::Values(FormatCase{"PostScript", kFormatPostScript, ui::kButtonOk, "p.ps", "%!PS", nullptr},
                      FormatCase{"Svg", kFormatSvg, ui::kButtonOk, "p.svg", "<", nullptr},
                      FormatCase{"Png", kFormatBitmap, ui::kButtonOk, "p.png", "\x89PNG", nullptr},
                      FormatCase{"CancelGoesOnLikeOk", kFormatSvg, ui::kButtonCancel, "p.svg", "<", nullptr},
                      FormatCase{"Dxf", kFormatDxf, ui::kButtonOk, "p.dxf", nullptr, "not offered"},
                      FormatCase{"Cgm", kFormatCgm, ui::kButtonOk, "p.cgm", nullptr, "not offered"},
                      FormatCase{"MetafileAwayFromWindows", kFormatMetafile, ui::kButtonOk, "p.emf", nullptr,
                                 "Windows only"},
                      FormatCase{"NoChoice", 0, ui::kButtonOk, "p.ps", nullptr, nullptr}),
    [](const ::testing::TestParamInfo<FormatCase>& i) { return std::string(i.param.name); });

TEST_F(OutputDialogs, SaveDevicesAndCancelledSelector) {
  EXPECT_EQ(Graphic_Device_Of_Choice(1), 2);
  EXPECT_EQ(Graphic_Device_Of_Choice(2), 3);
  EXPECT_EQ(Graphic_Device_Of_Choice(3), 6);
  EXPECT_EQ(Graphic_Device_Of_Choice(4), 8);
  EXPECT_EQ(Graphic_Device_Of_Choice(5), 9);
  EXPECT_EQ(Graphic_Device_Of_Choice(6), 11);
  EXPECT_EQ(Graphic_Device_Of_Choice(7), 0);
  kit_.push_dialog_answer({kDialogGraphicFormat, {}, ui::kButtonOk});
  kit_.push_file_answer(std::nullopt);
  EXPECT_EQ(Save_Plot_Graphics("LINU"), -1);
  EXPECT_EQ(files(), 0u);
  EXPECT_EQ(kit_.transcript_text().find("box \""), std::string::npos) << kit_.transcript_text();
  // On Windows the metafile choice carries its own caption and is passed on.
  const auto res = Views_Dialog_Resources("WIND");
  EXPECT_EQ(res[0].controls[6].caption, "Windows Metafile (XMF, EMF)");
  EXPECT_EQ(Views_Dialog_Resources("LINU")[0].controls[6].caption, "Windows Metafile (XMF, EMF): Windows only");
}

TEST_F(OutputDialogs, PrintThroughTheOptionsDialog) {
  const fs::path out = dir_ / "printed.ps";
  kit_.push_dialog_answer({kDialogHardCopyOptions, {{kOptionsFile, out.string()}}, ui::kButtonOk});
  EXPECT_EQ(Print_Plot("LINU"), 0) << kit_.transcript_text();
  EXPECT_EQ(read(out).rfind("%!PS", 0), 0u);
  // A blank name: "Incorrect Filename", no file.
  kit_.clear_transcript();
  kit_.push_dialog_answer({kDialogHardCopyOptions, {{kOptionsFile, std::string("   ")}}, ui::kButtonOk});
  EXPECT_EQ(Print_Plot("MACO"), -1);
  EXPECT_NE(kit_.transcript_text().find("\"Incorrect Filename\""), std::string::npos) << kit_.transcript_text();
  // Cancel: nothing, no message.
  kit_.clear_transcript();
  kit_.push_dialog_answer({kDialogHardCopyOptions, {{kOptionsFile, (dir_ / "no.ps").string()}}, ui::kButtonCancel});
  EXPECT_EQ(Print_Plot("LINU"), -1);
  EXPECT_FALSE(fs::exists(dir_ / "no.ps"));
  EXPECT_EQ(kit_.transcript_text().find("box \""), std::string::npos);
  // An unknown system: the message, no dialog.
  kit_.clear_transcript();
  EXPECT_EQ(Print_Plot("UNKN"), -1);
  EXPECT_NE(kit_.transcript_text().find("Error detecting the Operating System"), std::string::npos);
  EXPECT_EQ(kit_.transcript_text().find("dialog"), std::string::npos);
  // Windows: the print command of the dialog prints; a command that cannot
  // start is reported, never success.
  kit_.clear_transcript();
  ui::ResourceTable windows;
  windows.dialogs = Views_Dialog_Resources("WIND");
  ui::set_resources(windows);
  kit_.push_dialog_answer(
      {kDialogHardCopyOptions, {{kOptionsCommand, std::string("/nonexistent/spooler -P x")}}, ui::kButtonOk});
  const std::string here = platform::os::current_directory();
  ASSERT_TRUE(platform::os::change_directory(dir_.string()));
  const int status = Print_Plot("WIND");
  ASSERT_TRUE(platform::os::change_directory(here));
  EXPECT_EQ(status, -1);
  EXPECT_NE(kit_.transcript_text().find("box \"Error Message\""), std::string::npos) << kit_.transcript_text();
  EXPECT_EQ(kit_.transcript_text().find("error:"), std::string::npos) << kit_.transcript_text();
}

}  // namespace
}  // namespace plot::views
