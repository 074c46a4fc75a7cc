// The data-file and peak-shape dialog 300 driven headless: the anode shown
// for a wavelength, an anode chosen, the data-file name split, the shape
// file found beside the control file, and what OK and Cancel store.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>

#include "editor/dialogs/general/general_dialogs.h"
#include "editor/dialogs/general/tests/test_general_support.h"
#include "editor/dialogs/tests/test_dialogs_support.h"

namespace editor::dialogs::test {
namespace {

namespace job = refine::job;
namespace ui = platform::ui;
namespace fs = std::filesystem;

// Runs the dialog on pattern 1 with queued events and compares both the text shown during the run
// and the job afterwards. Each test gets its own temporary directory, and the control file code
// points into it, so the files a test creates there are the neighbours the dialog can find.
// Pushes, edits and probes must be queued before run(), which handles them in order until OK or
// Cancel closes the dialog. The last test instead reaches the dialog through the patterns dialog.
constexpr int kProbe = 8485;

class Data_File_Dialog : public Probed_Test<Dialog_Test, kProbe> {
 protected:
  void SetUp() override {
    Dialog_Test::SetUp();
    Reset_General_Dialogs();
    // Process id and test name keep runs at the same time apart; remove_all then drops what an
    // earlier process with the same id may have left.
    dir_ = fs::temp_directory_path() / ("data_file_dialog_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // The code has no extension, so job.dat, job.csv and job.shp in this directory count as files
    // beside the control file.
    Editor_State().Control_File_Code = (dir_ / "job").string();
    Make_Job(1, 1);
    job::Job().Reader.Single_Pattern_Layout = false;
  }
  void TearDown() override {
    Dialog_Message_Observer() = nullptr;
    Reset_General_Dialogs();
    Dialog_Test::TearDown();
    fs::remove_all(dir_);
  }
  // The file stays empty: the tests depend on its name and presence, not on its content.
  void touch(const std::string& name) { std::ofstream(dir_ / name) << ""; }
  void press(int button) { backend_.push_event(ui::Message::push_button(kDataFileDialog, button)); }
  // Call it only from a probe while the dialog is open, since the dialog pointer is used directly.
  // A control without text gives "?", which no test expects.
  static std::string text(int control) { return ui::modeless_dialog(kDataFileDialog)->get_string(control).value_or("?"); }
  void run() {
    int p = 1;
    Profile_Data_Dialog(p);
  }
  fs::path dir_;
};

TEST_F(Data_File_Dialog, WavelengthShowsItsAnode) {
  struct Case {
    double lambda1;
    int item;
    const char* text;
  };
  // The second case, 1.54068, lies 0.00009 off the Cu line and still counts as Cu, while 1.5
  // matches no anode and falls to item 1. Some tolerance is needed anyway, because the job holds
  // the wavelength as a float.
  for (const Case& c : {Case{1.54059, 4, "Cu"}, Case{1.54059 + 0.00009, 4, "Cu"}, Case{1.5, 1, "User Defined"},
                        Case{1.65805, 8, "Ni"}, Case{0.70932, 5, "Mo"}}) {
    SCOPED_TRACE(c.lambda1);
    EXPECT_EQ(Anode_Item(c.lambda1), c.item);
    job::Pattern(1).Lambda1 = static_cast<float>(c.lambda1);
    std::string shown;
    probe([&] { shown = ui::WListSelectedText(kAnodeList).value_or("?"); });
    press(2);
    run();
    EXPECT_EQ(shown, c.text);
  }
}

// The stored ratio -0.25 is shown as 0.2500, without its sign. Choosing Mo changes the fields to
// 0.70932, 0.7136 and 0.5, but Cancel must leave the job's ratio at -0.25, sign included.
TEST_F(Data_File_Dialog, ChosenAnodeFillsTheFieldsAndOnlyOkStoresThem) {
  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    // Set again in each pass, so neither pass depends on what the other stored.
    job::Pattern(1).Lambda1 = 1.5f;
    job::Pattern(1).Lambda2 = 1.6f;
    job::Pattern(1).Ratio[1] = -0.25f;
    std::string l1, l2, ratio, ratio_before, l1_back;
    probe([&] { ratio_before = text(1161); });
    backend_.push_edit({kAnodeList, 0, 0, 5});  // Mo
    probe([&] {
      l1 = text(1159);
      l2 = text(1160);
      ratio = text(1161);
    });
    if (!ok) {
      // Item 1 can bring 1.500000 back because the choice of Mo has not touched the job yet.
      backend_.push_edit({kAnodeList, 0, 0, 1});  // back to the stored ones
      probe([&] { l1_back = text(1159); });
    }
    press(ok ? 1 : 2);
    run();
    EXPECT_EQ(ratio_before, "  0.2500");
    EXPECT_EQ(l1, " 0.709320");
    EXPECT_EQ(l2, " 0.713600");
    EXPECT_EQ(ratio, "  0.5000");
    if (ok) {
      EXPECT_FLOAT_EQ(job::Pattern(1).Lambda1, 0.70932f);
      EXPECT_FLOAT_EQ(job::Pattern(1).Lambda2, 0.7136f);
      EXPECT_FLOAT_EQ(job::Pattern(1).Ratio[1], 0.5f);
    } else {
      EXPECT_EQ(l1_back, " 1.500000");
      EXPECT_FLOAT_EQ(job::Pattern(1).Lambda1, 1.5f);
      EXPECT_FLOAT_EQ(job::Pattern(1).Ratio[1], -0.25f);
    }
  }
}

TEST_F(Data_File_Dialog, DataFileNameSplitsAtTheLastDot) {
  struct Case {
    const char* typed;
    const char* code;
    const char* extension;
  };
  // Only a dot after the last slash starts an extension. Without one the old extension stays, also
  // for an empty name, which is itself stored. A long extension is cut to six characters with its
  // dot: .xrdmlong becomes .xrdml.
  for (const Case& c :
       {Case{"/data/run.1/sample.v2.dat", "/data/run.1/sample.v2", ".dat"}, Case{"plain", "plain", ".old"},
        Case{"", "", ".old"}, Case{"/home/j.doe/run", "/home/j.doe/run", ".old"}, Case{"../run", "../run", ".old"},
        Case{"x.xrdmlong", "x", ".xrdml"}}) {
    SCOPED_TRACE(c.typed);
    // Both values are markers: "before" would reveal a typed name that was not stored, and ".old"
    // shows that the extension was left alone.
    job::Job().Files.Data_File_Names[0] = "before";
    job::Job().Files.Data_File_Extensions[0] = ".old";
    // The change is made inside a probe because the field exists only while the dialog is open.
    probe([&] { ui::modeless_user_change(kDataFileDialog, 1099, std::string(c.typed)); });
    press(1);
    run();
    EXPECT_EQ(job::Job().Files.Data_File_Names[0].trimmed(), c.code);
    EXPECT_EQ(job::Job().Files.Data_File_Extensions[0].trimmed(), c.extension);
  }
}

// Browse adds the extension of the control file's data file to a chosen
// name without one, a point of a folder notwithstanding; OK stores the parts.
TEST_F(Data_File_Dialog, BrowseAddsTheExtensionToABareNameInADottedFolder) {
  // Its extension .dat is the one Browse adds; the job's own ".old" must not appear in any result.
  touch("job.dat");
  struct Case {
    const char* chosen;
    const char* shown;
    const char* code;
    const char* extension;
  };
  for (const Case& c :
       {Case{"/home/j.doe/run", "/home/j.doe/run.dat", "/home/j.doe/run", ".dat"},
        Case{"/home/j.doe/run.xrdml", "/home/j.doe/run.xrdml", "/home/j.doe/run", ".xrdml"},
        Case{"../run", "../run.dat", "../run", ".dat"}, Case{"/data/run", "/data/run.dat", "/data/run", ".dat"}}) {
    SCOPED_TRACE(c.chosen);
    job::Job().Files.Data_File_Extensions[0] = ".old";
    std::string shown;
    // This is the path the file chooser returns when button 1105 asks for one.
    backend_.push_file_answer(std::string(c.chosen));
    press(1105);
    // Read between Browse and OK, so it holds the joined name; OK then splits /data/run.dat into
    // /data/run and .dat.
    probe([&] { shown = text(1099); });
    press(1);
    run();
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(job::Job().Files.Data_File_Names[0].trimmed(), c.code);
    EXPECT_EQ(job::Job().Files.Data_File_Extensions[0].trimmed(), c.extension);
  }
}

// With the single-pattern layout, job.csv beside the control file is offered with its full path as
// soon as the dialog opens.
TEST_F(Data_File_Dialog, SinglePatternLayoutShowsTheNeighbourFile) {
  job::Job().Reader.Single_Pattern_Layout = true;
  touch("job.csv");
  std::string shown;
  probe([&] { shown = text(1099); });
  press(2);
  run();
  EXPECT_EQ(shown, (dir_ / "job.csv").string());
}

TEST_F(Data_File_Dialog, NumericalProfilePicksTheShapeFileWhenPresent) {
  job::Pattern(1).Npr = 8;
  // The pass without the file has to come first, since job.shp stays in the directory until
  // TearDown. Npr 8 is entry 5 of the shape list in both passes; only the radio moves, from 2 to
  // 1.
  for (const bool present : {false, true}) {
    SCOPED_TRACE(present);
    if (present) touch("job.shp");
    int chosen = -1, shape = -1;
    probe([&] {
      chosen = ui::WGetValue(kShapeFileRadio).value_or(-1);
      shape = ui::WGetValue(kPeakShapeList).value_or(-1);
    });
    press(1);
    run();
    EXPECT_EQ(shape, 5);
    EXPECT_EQ(chosen, present ? 1 : 2);
    EXPECT_EQ(job::Pattern(1).Npr, 8);
  }
}

// Each item starts at a value other than the one expected, so an item OK failed to store is
// noticed. Wdt is never edited: it goes from 8 to 0 because Cry is 1.
TEST_F(Data_File_Dialog, OkStoresTheChoicesAndCryZeroesWdt) {
  job::Job().Control.Cry = 1;
  job::Pattern(1).Wdt = 8.0f;
  job::Pattern(1).INSTR = 10;
  job::Pattern(1).Job = 1;
  job::Pattern(1).Npr = 7;
  backend_.push_edit({kFormatRadio, 0, 0, 9});    // Ins 12
  backend_.push_edit({kJobRadio, 0, 0, 3});       // Job -1
  // List positions are not Npr values: entry 7 stands for Npr 5, while entry 5 stands for Npr 8.
  backend_.push_edit({kPeakShapeList, 0, 0, 7});  // Npr 5
  probe([] { ui::modeless_user_change(kDataFileDialog, 1165, std::string("5.5")); });
  press(1);
  run();
  EXPECT_EQ(job::Pattern(1).INSTR, 12);
  EXPECT_EQ(job::Pattern(1).Job, -1);
  EXPECT_EQ(job::Pattern(1).Npr, 5);
  EXPECT_FLOAT_EQ(job::Pattern(1).Thmin, 5.5f);
  EXPECT_FLOAT_EQ(job::Pattern(1).Wdt, 0.0f);
}

TEST_F(Data_File_Dialog, PatternsButtonOpensItForTheCurrentPattern) {
  Make_Job(2, 1);
  job::Pattern(2).Npr = 6;
  // Button 1140 has to come before 1022, because the data-file dialog opens for the pattern
  // current at that moment.
  backend_.push_event(ui::Message::push_button(kPatternsDialog, 1140));
  backend_.push_event(ui::Message::push_button(kPatternsDialog, 1022));
  std::string title;
  probe([&] {
    if (ui::modeless_dialog(kDataFileDialog) != nullptr) title = ui::modeless_dialog(kDataFileDialog)->caption();
  });
  press(1);  // OK of 300, untouched
  backend_.push_event(ui::Message::push_button(kPatternsDialog, 2));
  Patterns_Information_Dialog();
  EXPECT_EQ(title, "Profile Data Information: Pattern 2");
  EXPECT_EQ(job::Pattern(2).Npr, 6);
}

}  // namespace
}  // namespace editor::dialogs::test
