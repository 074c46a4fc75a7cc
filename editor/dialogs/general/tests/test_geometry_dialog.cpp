// The diffraction-geometry dialog 302 driven headless: a resolution file
// read for a new job clears the instrumental parameters of its pattern only,
// a missing or malformed one gives its message and changes nothing, and the
// geometry list and resolution kinds act as they should.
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

// Runs the geometry dialog without a display: a test sets up a pattern, queues button presses,
// edits and probes in the headless backend, and then calls run, whose loop takes them in order.
// The queue has to be filled first and must end with a press that closes the dialog, or the loop
// has nothing to end it. Results are read afterwards from the job and from the backend's
// transcript. The fixture works in a directory of its own, so resolution files are given by bare
// name.
constexpr int kProbe = 8486;

class Geometry_Dialog : public Probed_Test<Dialog_Test, kProbe> {
 protected:
  void SetUp() override {
    Dialog_Test::SetUp();
    Reset_General_Dialogs();
    // The process number and the test's name make the directory differ between tests and between
    // processes running at once.
    dir_ = fs::temp_directory_path() / ("geometry_dialog_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // The old directory is remembered before the change, since TearDown has to go back to it.
    old_ = fs::current_path();
    fs::current_path(dir_);
    Make_Job(2, 2);
    // U, V, W, X, Y of every phase in both patterns.
    for (int k = 1; k <= 2; ++k)
      for (int p = 1; p <= 2; ++p)
        for (int s : {3, 4, 5, 15, 16}) job::Phase_Slot(k, p, s).Value = static_cast<float>(10 * k + p) + 0.1f * static_cast<float>(s);
  }
  // The observer goes first because it refers to this fixture and its probes. The working
  // directory is restored before dir_ is removed, so the process does not stand in a directory
  // that is being deleted.
  void TearDown() override {
    Dialog_Message_Observer() = nullptr;
    Reset_General_Dialogs();
    Dialog_Test::TearDown();
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  // Only queues the press; it takes effect when the dialog's loop reaches it.
  void press(int button) { backend_.push_event(ui::Message::push_button(kGeometryDialog, button)); }
  void run(int p) { Diffraction_Geometry_Dialog(p); }
  // The message boxes shown (not the button messages).
  bool box_shown() {
    // rfind with position 0 is a prefix test: a line counts only when "box " stands at its very
    // start.
    for (const std::string& l : backend_.transcript())
      if (l.rfind("box ", 0) == 0) return true;
    return false;
  }
  // SetUp seeds these slots with 10 * k + p + 0.1 * s: slot 3 of phase 1 holds 11.3 in pattern 1
  // and 12.3 in pattern 2. None of the seeds is 0, so a cleared slot can be told from an untouched
  // one.
  static float uvw(int k, int p, int s) { return job::Phase_Slot(k, p, s).Value; }
  fs::path dir_, old_;
};

TEST_F(Geometry_Dialog, BadResolutionFileChangesNothing) {
  struct Case {
    const char* name;
    const char* text;  // nullptr: no file
    const char* message_part;
  };
  for (const Case& c : {Case{"Missing", nullptr, "missing.irf"}, Case{"Malformed", "t\n 1 2 3 x 5 6\n", "bad.irf, line 2"}}) {
    SCOPED_TRACE(c.name);
    Editor_State().New_Job_Flag = true;
    const std::string file = c.text ? "bad.irf" : "missing.irf";
    if (c.text) std::ofstream(file) << c.text;
    job::Pattern(1).Res = 1;
    job::Job().Files.Resolution_File_Names[0] = file;
    backend_.clear_transcript();
    press(1);  // refused: the dialog stays open
    // The refused OK leaves the dialog running, so a Cancel is queued behind it to let run return.
    press(2);
    run(1);
    bool named = false;
    for (const std::string& l : boxes())
      if (l.find(c.message_part) != std::string::npos) named = true;
    EXPECT_TRUE(named) << backend_.transcript_text();
    for (int k = 1; k <= 2; ++k)
      for (int p = 1; p <= 2; ++p)
        for (int s : {3, 4, 5, 15, 16}) EXPECT_FLOAT_EQ(uvw(k, p, s), static_cast<float>(10 * k + p) + 0.1f * static_cast<float>(s));
    // A resolution file that cannot be read must not leave the job marked with a run error.
    EXPECT_FALSE(job::Job().Front_End.Run_Error_Flag);
  }
}

TEST_F(Geometry_Dialog, GoodResolutionFileClearsOnlyItsPattern) {
  Editor_State().New_Job_Flag = true;
  std::ofstream("good.irf") << "Good\n 1 2 3 4 5 6\n";
  job::Pattern(2).Res = 1;
  // File names count from 0 while patterns count from 1, so index 1 belongs to pattern 2.
  job::Job().Files.Resolution_File_Names[1] = "good.irf";
  press(1);
  run(2);
  EXPECT_FALSE(box_shown()) << backend_.transcript_text();
  for (int k = 1; k <= 2; ++k)
    for (int s : {3, 4, 5, 15, 16}) {
      EXPECT_FLOAT_EQ(uvw(k, 2, s), 0.0f) << k << " " << s;
      EXPECT_FLOAT_EQ(uvw(k, 1, s), static_cast<float>(10 * k + 1) + 0.1f * static_cast<float>(s)) << k << " " << s;
    }
}

TEST_F(Geometry_Dialog, LoadedJobNeverReadsTheFile) {
  Editor_State().New_Job_Flag = false;
  job::Pattern(1).Res = 1;
  // The file does not exist, so an attempt to read it would show a message box; its absence is the
  // proof that the name was not followed.
  job::Job().Files.Resolution_File_Names[0] = "absent.irf";
  press(1);
  run(1);
  EXPECT_FALSE(box_shown()) << backend_.transcript_text();
  EXPECT_FLOAT_EQ(uvw(1, 1, 3), 11.3f);
}

TEST_F(Geometry_Dialog, BlankNameIsRefusedAndKindNoneGreysTheName) {
  job::Pattern(1).Res = 0;
  bool name_before = true, name_after = false;
  // The fallbacks are the failing answers, true here and false in the second probe, so a control
  // that is not found cannot pass the test.
  probe([&] { name_before = ui::modeless_dialog(kGeometryDialog)->enabled(1185).value_or(true); });
  // Radio items count from 1 and Res from 0: item 2 is stored as Res 1.
  backend_.push_edit({kResolutionRadio, 0, 0, 2});
  probe([&] { name_after = ui::modeless_dialog(kGeometryDialog)->enabled(1185).value_or(false); });
  press(1);
  press(2);
  run(1);
  EXPECT_FALSE(name_before);
  EXPECT_TRUE(name_after);
  EXPECT_TRUE(transcript_has("Filename for IRF is neccessary"));
  // Stored before the refusal, as the dialog does.
  EXPECT_EQ(job::Pattern(1).Res, 1);
}

TEST_F(Geometry_Dialog, GeometryListStoresAtOnceAndFormatTenShowsItemFive) {
  // Format 10 decides the item shown, 5, whatever Ilo holds; the 7 is there to show that merely
  // opening and cancelling does not rewrite it.
  job::Pattern(1).INSTR = 10;
  job::Pattern(1).Ilo = 7;
  int shown = 0;
  probe([&] { shown = ui::WGetValue(kGeometryList).value_or(0); });
  press(2);
  run(1);
  EXPECT_EQ(shown, 5);
  EXPECT_EQ(job::Pattern(1).Ilo, 7);  // Cancel: nothing from OK
  std::string label;
  // Item 4 of the list is stored as Ilo 2, so the item number and the stored value are not the
  // same.
  backend_.push_edit({kGeometryList, 0, 0, 4});
  probe([&] { label = ui::modeless_dialog(kGeometryDialog)->get_string(1184).value_or("?"); });
  press(2);
  run(1);
  EXPECT_EQ(job::Pattern(1).Ilo, 2);  // stored at once, Cancel keeps it
  EXPECT_EQ(label, "Fraction of mosaic-crystal(transmission):");
}

TEST_F(Geometry_Dialog, TwoThetaPatternRefusesTheTimeOfFlightKinds) {
  job::Pattern(1).Res = 1;
  job::Job().Files.Resolution_File_Names[0] = "x.irf";
  // Item 7 is turned down and the radio goes back to item 2, the one that stands for the stored
  // Res 1.
  backend_.push_edit({kResolutionRadio, 0, 0, 7});
  int after = 0;
  probe([&] { after = ui::WGetValue(kResolutionRadio).value_or(0); });
  press(2);
  run(1);
  EXPECT_EQ(after, 2);
}

TEST_F(Geometry_Dialog, OkWithIloZeroSetsRpolarzToZero) {
  job::Pattern(1).Ilo = 0;
  job::Pattern(1).Rpolarz = 0.8f;
  // Cthm is set as a control value: OK with Ilo 0 clears Rpolarz and must leave this one alone.
  job::Pattern(1).Cthm = 0.5f;
  press(1);
  run(1);
  EXPECT_FLOAT_EQ(job::Pattern(1).Rpolarz, 0.0f);
  EXPECT_FLOAT_EQ(job::Pattern(1).Cthm, 0.5f);
}

}  // namespace
}  // namespace editor::dialogs::test
