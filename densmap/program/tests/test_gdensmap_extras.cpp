// The smaller services of gdensmap's main window over the headless kit:
// Print File through the spooler of the settings (a spooler that succeeds,
// one that fails, none), the text as PostScript pages, the about box, the
// title screen, the remembered working folder and the spooler line of the
// settings file.
#include <unistd.h>

#include <regex>

#include "densmap/window/densmap_window_draw.h"
#include "platform/os/os_files.h"
#include "test_gdensmap_support.h"

namespace {

using namespace gdensmap_test;
using ui::Message;

class GdensmapExtras : public Gdensmap_Test {
 protected:
  void SetUp() override {
    Gdensmap_Test::SetUp();
    b_.reset();
    use_ = std::make_unique<ui::ScopedBackend>(b_);
  }
  void TearDown() override {
    use_.reset();
    Gdensmap_Test::TearDown();
  }
  std::string shown() const { return joined(w::Program_State().Shown_Messages); }
  ui::HeadlessBackend b_;
  std::unique_ptr<ui::ScopedBackend> use_;
};

struct Print_Case {
  const char* name;
  const char* spooler;
  bool printed;
  const char* message;  // part of what is shown
};

// The print folders of this run in the temporary folder (the prefix, the
// process number and six characters of their own), taken away at the end.
struct Print_Folders {
  std::vector<std::string> list() const {
    std::vector<std::string> out;
    const std::string tmp = platform::os::temporary_folder();
    for (const std::string& d :
         platform::os::list_directories(tmp, "gdensmap_print_" + std::to_string(::getpid()) + "_??????"))
      out.push_back(tmp + "/" + d);
    return out;
  }
  ~Print_Folders() {
    std::error_code ec;
    for (const std::string& d : list()) fs::remove_all(d, ec);
  }
};

// The spooler gets the PostScript file as its last argument: "test -s"
// succeeds on a file that is not empty, "false" fails, none keeps the file.
// The file is written in a folder of the run made for it (no name foreseen
// in the shared temporary folder, where a link planted at the name a print
// once had is left alone); a file not printed stays there, named in the
// message.
TEST_F(GdensmapExtras, PrintFileGoesToTheSpooler) {
  const Print_Folders folders;
  const std::string foreseen =
      platform::os::temporary_folder() + "/gdensmap_print_" + std::to_string(::getpid()) + "_abc.ps";
  const tavelox::test_support::Removed_File remove_link{foreseen};
  write_file(dir_ / "victim.txt", "kept\n");
  fs::create_symlink(dir_ / "victim.txt", foreseen);
  write_file(dir_ / "abc.inp", "title Some (title) \\ here\nend\n");
  const Print_Case cases[] = {
      {"Spooler", "test -s", true, "Printed: "},
      {"FailingSpooler", "false", false, "false"},
      {"NoSpooler", "", false, ".ps"},
  };
  platform::os::SpawnRunner spawn;
  platform::os::ScopedProcessRunner use_spawn(spawn);
  prog::Open_Main_Window();
  for (const Print_Case& c : cases) {
    SCOPED_TRACE(c.name);
    w::Program_State().Shown_Messages.clear();
    w::Program_State().Print_Command = c.spooler;
    b_.push_file_answer((dir_ / "abc.inp").string());
    prog::Main_Command(prog::kCommandPrint);
    EXPECT_NE(b_.transcript_text().find("selector open \"Print Fourier Files\" filter \"Fourier files|*.inp;*.out;*.fout|\""),
              std::string::npos)
        << b_.transcript_text();
    EXPECT_NE(shown().find(c.message), std::string::npos) << shown();
    EXPECT_EQ(shown().find("Info: Printed") != std::string::npos, c.printed) << shown();
    const std::vector<std::string> made = folders.list();
    ASSERT_EQ(made.size(), c.printed ? 0u : 1u);
    if (!c.printed) {
      const std::string kept = made[0] + "/abc.ps";
      EXPECT_NE(shown().find(kept), std::string::npos) << shown();
      EXPECT_TRUE(fs::exists(kept));
      std::error_code ec;
      fs::remove_all(made[0], ec);
    }
  }
  EXPECT_TRUE(fs::is_symlink(foreseen));
  std::ifstream victim(dir_ / "victim.txt");
  std::string text;
  std::getline(victim, text);
  EXPECT_EQ(text, "kept");
  // Cancel prints nothing.
  w::Program_State().Shown_Messages.clear();
  b_.push_file_answer(std::nullopt);
  prog::Main_Command(prog::kCommandPrint);
  EXPECT_TRUE(w::Program_State().Shown_Messages.empty());
}

// Lines become pages of 64 with the PostScript specials escaped.
TEST_F(GdensmapExtras, TextPostScriptPagesAndEscapes) {
  std::vector<std::string> lines(130, "line");
  lines[0] = "a (b) c\\d\te";
  const std::string ps = prog::Text_PostScript(lines, "file.inp");
  EXPECT_EQ(ps.rfind("%!PS-Adobe-3.0\n", 0), 0u);
  EXPECT_NE(ps.find("%%Pages: 3\n"), std::string::npos);
  EXPECT_NE(ps.find("(a \\(b\\) c\\\\d       e) show"), std::string::npos) << ps.substr(0, 400);
  std::size_t shows = 0;
  for (std::size_t at = ps.find(" show\n"); at != std::string::npos; at = ps.find(" show\n", at + 1)) ++shows;
  EXPECT_EQ(shows, 130u);
  std::size_t pages = 0;
  for (std::size_t at = ps.find("showpage"); at != std::string::npos; at = ps.find("showpage", at + 1)) ++pages;
  EXPECT_EQ(pages, 3u);
}

// The about box names the program and the suite's version; the title
// screen fills the picture window.
TEST_F(GdensmapExtras, AboutBoxAndTitleScreen) {
  prog::Open_Main_Window();
  prog::Main_Command(prog::kCommandAbout);
  const std::string t = b_.transcript_text();
  EXPECT_NE(t.find("dialog 113 \"Gdensmap Program\""), std::string::npos) << t;
  const ui::DialogResource* about = ui::find_dialog(prog::kAboutDialog, "test");
  ASSERT_NE(about, nullptr);
  std::string texts;
  for (const ui::ControlResource& c : about->controls) texts += c.caption + "\n";
  EXPECT_NE(texts.find("Gdensmap Program\n"), std::string::npos) << texts;
  EXPECT_NE(texts.find("Version Zenthrop 1.0\n"), std::string::npos) << texts;
  EXPECT_EQ(texts.find("2007"), std::string::npos);
  platform::gfx::Raster r(300, 200);
  prog::Draw_Title_Screen(r);
  int blue = 0;
  for (int y = 0; y < r.height(); ++y)
    for (int x = 0; x < r.width(); ++x) blue += r.at(x, y) == platform::gfx::kBlue ? 1 : 0;
  EXPECT_GT(blue, 50);
  EXPECT_EQ(r.at(0, 0), platform::gfx::kWhite);
}

// The folder at exit is the folder of the next start without a file; the
// tool bar's "LastD" line comes first.
TEST_F(GdensmapExtras, WorkingFolderIsRememberedAcrossRuns) {
  fs::create_directories(dir_ / "work" / "maps");
  fs::current_path(dir_ / "work" / "maps");
  b_.push_event(Message::menu(prog::kCommandExit));
  prog::Gdensmap_Main("");
  EXPECT_EQ(read_file(dir_ / ".gdensmap_dir"), (dir_ / "work" / "maps").string() + "\n");
  fs::current_path(dir_);
  prog::Reset_Gdensmap();
  b_.reset();
  b_.push_event(Message::menu(prog::kCommandExit));
  prog::Gdensmap_Main("");
  EXPECT_EQ(fs::current_path(), dir_ / "work" / "maps");
  // The tool bar's setting wins.
  fs::create_directories(dir_ / ".zts");
  write_file(dir_ / ".zts" / "tzt.set", "Other = x\nLastDirectory = " + (dir_ / "work").string() + "\n");
  fs::current_path(dir_);
  EXPECT_TRUE(prog::Working_Directory_File('r'));
  EXPECT_EQ(fs::current_path(), dir_ / "work");
  fs::current_path(dir_);
}

// The spooler line of the settings file reads back; a file of an older
// version without it leaves the spooler blank.
TEST_F(GdensmapExtras, SettingsKeepTheSpooler) {
  w::Program_State().Print_Command = "lpr -P office";
  ASSERT_TRUE(w::Write_Settings("GDENSMAP"));
  EXPECT_NE(read_file(w::Settings_File_Path()).find("  Spooler = lpr -P office\n"), std::string::npos);
  w::Program_State().Print_Command.clear();
  w::Read_Settings();
  EXPECT_EQ(w::Program_State().Print_Command, "lpr -P office");
  std::string old = read_file(w::Settings_File_Path());
  old = old.substr(0, old.find("!---- Print spooler"));
  write_file(w::Settings_File_Path(), old);
  w::Program_State().Print_Command = "x";
  w::Read_Settings();
  EXPECT_EQ(w::Program_State().Print_Command, "x");  // nothing read: the value stays
}

// The spooler read from the settings belongs to the session: opening a file,
// good or not, keeps it for printing and for the settings written at the end.
TEST_F(GdensmapExtras, OpeningAFileKeepsTheSpooler) {
  write_file(dir_ / "abc.inp", "title Spooled\nend\n");
  write_file(dir_ / "bad.inp", "title Bad\ncell 7.1 x 7.7 90 90 90\nend\n");
  w::Program_State().Print_Command = "lpr -P office";
  prog::Open_Main_Window();
  for (const char* name : {"abc.inp", "bad.inp"}) {
    SCOPED_TRACE(name);
    b_.push_file_answer((dir_ / name).string());
    prog::Main_Command(prog::kCommandOpen);
    EXPECT_EQ(w::Program_State().Print_Command, "lpr -P office");
  }
  w::Map_Display_State().Background_Colour = 0x102030;
  w::Program_State().Settings_Changed = true;
  b_.push_box_answer(ui::kAnswerYes);
  prog::Main_Command(prog::kCommandExit);
  EXPECT_NE(read_file(w::Settings_File_Path()).find("  Spooler = lpr -P office\n"), std::string::npos)
      << read_file(w::Settings_File_Path());
}

}  // namespace

namespace {

// The display's menu and tool bar follow the mode and the toggles: the
// isosurface greys eleven commands and gives them back, the pointer greys
// Contour 3D, the mode buttons are checked one at a time.
TEST_F(GdensmapExtras, DisplayMenuFollowsModeAndToggles) {
  write_file(dir_ / "c.map",
             "MAP file of the tests\nSmall MAP title\nTitle Small MAP title\nCell 6.0 7.0 8.0 90.0 90.0 90.0\n"
             "Spgr P 1\nAtom O1 O 0.10 0.20 0.30 0.5 1.0\nGRID 4 3 2 0 0 0 4 3 2\nDENSITY_MAP\n"
             "1 2 3 4 5 6 7 8 9 10 11 12\n13 14 15 16 17 18 19 20 21 22 23 24\n");
  b_.push_event(Message::menu(40076));
  b_.push_event(Message::menu(40074));
  b_.push_event(Message::menu(40030));
  b_.push_event(Message::menu(40033));
  b_.push_event(Message::menu(prog::kCommandExit));
  prog::Gdensmap_Main("c.map");
  const std::string t = b_.transcript_text();
  const std::size_t iso = t.find("message menu 40076");
  const std::size_t fill = t.find("message menu 40074");
  const std::size_t pointer = t.find("message menu 40030");
  ASSERT_NE(iso, std::string::npos) << t;
  ASSERT_NE(fill, std::string::npos);
  ASSERT_NE(pointer, std::string::npos);
  for (const char* off : {"menu 40034 enabled off", "menu 40038 enabled off", "menu 40003 enabled off",
                          "menu 40030 enabled off", "menu 40076 checked on"}) {
    SCOPED_TRACE(off);
    const std::size_t at = t.find(off, iso);
    EXPECT_LT(at, fill) << t.substr(iso, 2000);
  }
  for (const char* on : {"menu 40034 enabled on", "menu 40074 checked on", "menu 40076 checked off"}) {
    SCOPED_TRACE(on);
    const std::size_t at = t.find(on, fill);
    EXPECT_LT(at, pointer);
  }
  EXPECT_NE(t.find("menu 40075 enabled off", pointer), std::string::npos);
  EXPECT_NE(t.find("menu 40030 checked on", pointer), std::string::npos);
  EXPECT_NE(t.find("tracking", pointer), std::string::npos) << "the mouse moves reach the read-out";
}

}  // namespace

namespace {

// Help shows the installation's fourier.html; without an installation
// folder nothing happens.
TEST_F(GdensmapExtras, HelpNeedsTheInstallationFolder) {
  prog::Open_Main_Window();
  b_.clear_transcript();
  w::Program_State().Installation_Directory.clear();
  prog::Main_Command(prog::kCommandHelp);
  EXPECT_EQ(b_.transcript_text().find("fourier.html"), std::string::npos) << b_.transcript_text();
  w::Program_State().Installation_Directory = "/opt/zenthrop";
  prog::Main_Command(prog::kCommandHelp);
  EXPECT_NE(b_.transcript_text().find("/opt/zenthrop/Html/fourier.html"), std::string::npos) << b_.transcript_text();
}

}  // namespace

namespace {

// The status bar's date: day and month in two columns, the year in four.
TEST_F(GdensmapExtras, StatusBarDateIsWrittenInTwoColumnFields) {
  struct Case {
    prog::Calendar_Date date;
    const char* text;
  };
  for (const Case& c : {Case{{7, 3, 2026}, "Date:  7- 3-2026"}, Case{{28, 12, 2026}, "Date: 28-12-2026"},
                        Case{{1, 10, 999}, "Date:  1-10- 999"}}) {
    SCOPED_TRACE(c.text);
    prog::Set_Date_Source([d = c.date] { return d; });
    EXPECT_EQ(prog::Status_Date_Text(), c.text);
  }
  // Without a source: today's date from the system, in the same layout.
  prog::Set_Date_Source(nullptr);
  const std::string today = prog::Status_Date_Text();
  EXPECT_TRUE(std::regex_match(today, std::regex("Date: [ 123][0-9]-[ 1][0-9]-[0-9]{4}"))) << today;
  // The main window puts it in part 3 of its status bar, after the widths.
  prog::Set_Date_Source([] { return prog::Calendar_Date{31, 1, 2027}; });
  b_.push_event(Message::menu(prog::kCommandExit));
  prog::Gdensmap_Main("");
  const std::string t = b_.transcript_text();
  const auto widths = t.find("status bar 30200 3 parts: -50 -30 -20\n");
  const auto date = t.find("status bar 30200 part 3 \"Date: 31- 1-2027\"");
  ASSERT_NE(widths, std::string::npos) << t;
  ASSERT_NE(date, std::string::npos) << t;
  EXPECT_LT(widths, date);
}

}  // namespace
