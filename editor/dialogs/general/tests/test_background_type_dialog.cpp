// The background-type dialog 118 and the excluded-regions dialog 119
// driven headless: the Nba stored for each kind shown and chosen, the
// Fourier window, and the refusal of undefined region cells.
#include <functional>
#include <string>

#include "editor/dialogs/general/general_dialogs.h"
#include "editor/dialogs/general/general_internal.h"
#include "editor/dialogs/general/tests/test_general_support.h"
#include "editor/dialogs/tests/test_dialogs_support.h"

namespace editor::dialogs::test {
namespace {

namespace job = refine::job;
namespace ui = platform::ui;

constexpr int kProbe = 8487;

class Background_Type : public Probed_Test<Dialog_Test, kProbe> {
 protected:
  void SetUp() override {
    // The base is set up first and torn down last, so the dialog state reset here always has a
    // working base around it.
    Dialog_Test::SetUp();
    Reset_General_Dialogs();
    Make_Job(1, 1);
  }
  void TearDown() override {
    // The observer is global state; clearing it keeps one test's observer from being called during
    // the next.
    Dialog_Message_Observer() = nullptr;
    Reset_General_Dialogs();
    Dialog_Test::TearDown();
  }
  void set_nba(int nba) {
    // Value and sign are set together as the dialog stores them: a negative Nba has sign -1, while
    // 0 and positive values have 1.
    job::Pattern(1).Nba = nba;
    job::Pattern(1).Nba_Sign = nba < 0 ? -1 : 1;
  }
};

struct Kind_Case {
  const char* name;
  // Nba before the dialog opens. Together with shown it checks how a stored number is turned into
  // a radio item.
  int nba_before;
  int radio;  // 0: none chosen
  int shown;  // the radio item shown on opening
  // Nba expected after OK. With no radio chosen it equals nba_before.
  int stored;
};
// Gives the case's name in failure messages, where GoogleTest would otherwise print the bytes of
// the struct.
void PrintTo(const Kind_Case& c, std::ostream* os) { *os << c.name; }

class Background_Kind_Table : public Background_Type, public ::testing::WithParamInterface<Kind_Case> {};

TEST_P(Background_Kind_Table, StoresTheKindOfTheRadio) {
  const Kind_Case& c = GetParam();
  set_nba(c.nba_before);
  // No radio item has the value -1, so the test fails if the probe does not run.
  int shown = -1;
  // Everything is queued before the dialog is called, since the call returns only when its loop
  // ends. This probe stands before the edit and so sees the radio as it opened.
  probe([&] { shown = ui::WGetValue(kBackgroundKindRadio).value_or(0); });
  if (c.radio != 0) backend_.push_edit({kBackgroundKindRadio, 0, 0, c.radio});
  // Button 1 is OK and 2 is Cancel throughout these tests.
  backend_.push_event(ui::Message::push_button(kBackgroundTypeDialog, 1));
  int p = 1;
  Background_Type_Dialog(p);
  EXPECT_EQ(shown, c.shown);
  EXPECT_EQ(job::Pattern(1).Nba, c.stored);
  EXPECT_EQ(job::Pattern(1).Nba_Sign, c.stored < 0 ? -1 : 1);
}

// A kept kind must keep its number, so splines with -7 stay -7. A kind newly chosen gets a
// starting number: Nba -4 opens on item 4, and choosing item 8 stores -10.
INSTANTIATE_TEST_SUITE_P(Kinds, Background_Kind_Table,
                         ::testing::Values(Kind_Case{"LinearKept", 5, 0, 7, 5},
                                           Kind_Case{"PolynomialToLinear", 0, 7, 1, 10},
                                           Kind_Case{"SplinesKept", -7, 0, 8, -7},
                                           Kind_Case{"CosineToSplines", -4, 8, 4, -10},
                                           Kind_Case{"PolynomialToSplines", 0, 8, 1, -10},
                                           Kind_Case{"PolynomialToFourierFiltering", 0, 5, 1, -2},
                                           Kind_Case{"PolynomialToFile", 0, 6, 1, 1},
                                           Kind_Case{"DebyeKept", -1, 0, 3, -1}),
                         [](const ::testing::TestParamInfo<Kind_Case>& i) { return std::string(i.param.name); });

TEST_F(Background_Type, FourierFilteringEnablesAndStoresTheWindow) {
  set_nba(0);
  job::Pattern(1).Fourier_Window = 3.0f;
  // Each flag starts at the opposite of what is expected, and the value_or defaults do the same,
  // so a probe that does not run or a missing field fails the test.
  bool before = true, after = false, file_after = true;
  probe([&] { before = ui::modeless_dialog(kBackgroundTypeDialog)->enabled(1112).value_or(true); });
  backend_.push_edit({kBackgroundKindRadio, 0, 0, 5});
  // Runs after the radio edit, when the window field should be open for typing. The typed 40.5
  // must then replace the 3.0 set above.
  probe([&] {
    after = ui::modeless_dialog(kBackgroundTypeDialog)->enabled(1112).value_or(false);
    file_after = ui::modeless_dialog(kBackgroundTypeDialog)->enabled(1178).value_or(true);
    ui::modeless_user_change(kBackgroundTypeDialog, 1112, std::string("40.5"));
  });
  backend_.push_event(ui::Message::push_button(kBackgroundTypeDialog, 1));
  int p = 1;
  Background_Type_Dialog(p);
  EXPECT_FALSE(before);
  EXPECT_TRUE(after);
  EXPECT_FALSE(file_after);
  EXPECT_EQ(job::Pattern(1).Nba, -2);
  EXPECT_FLOAT_EQ(job::Pattern(1).Fourier_Window, 40.5f);
}

// Browse puts the chosen name in the file field (with the extension when it
// has none); a cancelled chooser leaves the name typed there.
TEST_F(Background_Type, BrowseFillsTheFileFieldAndCancelKeepsIt) {
  // With Nba 1 the background comes from a file, as the PolynomialToFile case above stores it.
  set_nba(1);
  std::string after_cancel, after_choice;
  probe([] { ui::modeless_user_change(kBackgroundTypeDialog, 1178, std::string("mine.bac")); });
  // An empty answer is a cancelled chooser. Each answer is queued before the press of the browse
  // button that uses it up.
  backend_.push_file_answer(std::nullopt);
  backend_.push_event(ui::Message::push_button(kBackgroundTypeDialog, 1105));
  probe([&] { after_cancel = general::Get_Text(kBackgroundTypeDialog, 1178).value_or("?"); });
  backend_.push_file_answer(std::string("/data/run7"));
  backend_.push_event(ui::Message::push_button(kBackgroundTypeDialog, 1105));
  probe([&] { after_choice = general::Get_Text(kBackgroundTypeDialog, 1178).value_or("?"); });
  backend_.push_event(ui::Message::push_button(kBackgroundTypeDialog, 2));
  int p = 1;
  Background_Type_Dialog(p);
  EXPECT_EQ(after_cancel, "mine.bac");
  EXPECT_EQ(after_choice, "/data/run7.bac");
}

// A point in a folder's name is no extension: the bare name gets ".bac".
TEST_F(Background_Type, BrowseAddsTheExtensionToABareNameInADottedFolder) {
  set_nba(1);
  struct Case {
    const char* chosen;
    const char* shown;
  };
  // In "../run7" the only points belong to the folder part, so a search for the last point of the
  // whole path would wrongly find an extension. The ".b1" case shows that an extension already
  // there is kept.
  for (const Case& c : {Case{"/home/j.doe/run7", "/home/j.doe/run7.bac"}, Case{"../run7", "../run7.bac"},
                        Case{"/home/j.doe/run7.b1", "/home/j.doe/run7.b1"}, Case{"/data/run7", "/data/run7.bac"}}) {
    // Names the chosen path in a failure, since all cases share the same expectation line.
    SCOPED_TRACE(c.chosen);
    std::string shown;
    backend_.push_file_answer(std::string(c.chosen));
    backend_.push_event(ui::Message::push_button(kBackgroundTypeDialog, 1105));
    probe([&] { shown = general::Get_Text(kBackgroundTypeDialog, 1178).value_or("?"); });
    // Cancel ends each pass, so every case opens the dialog anew with the same job.
    backend_.push_event(ui::Message::push_button(kBackgroundTypeDialog, 2));
    int p = 1;
    Background_Type_Dialog(p);
    EXPECT_EQ(shown, c.shown);
  }
}

TEST_F(Background_Type, CancelKeepsEverything) {
  set_nba(-3);
  job::Pattern(1).Bkpos = 12.0f;
  // Two changes of different kinds, a radio choice and a typed number, so that Cancel is tested
  // against both.
  backend_.push_edit({kBackgroundKindRadio, 0, 0, 7});
  probe([] { ui::modeless_user_change(kBackgroundTypeDialog, 1180, std::string("99")); });
  backend_.push_event(ui::Message::push_button(kBackgroundTypeDialog, 2));
  int p = 1;
  Background_Type_Dialog(p);
  EXPECT_EQ(job::Pattern(1).Nba, -3);
  EXPECT_FLOAT_EQ(job::Pattern(1).Bkpos, 12.0f);
}

TEST_F(Background_Type, EmptyRegionRowKeepsTheDialogOpen) {
  job::Pattern(1).Nex = 2;
  job::Pattern(1).Excl_Low = {0.0f, 100.0f};
  job::Pattern(1).Excl_High = {5.0f, 120.0f};
  // Raises the count from 2 to 3 and types nothing in the new row, so its limits are undefined
  // when OK is pressed.
  backend_.push_edit({kRegionCountSpin, 0, 0, 3});
  backend_.push_event(ui::Message::push_button(kExcludedRegionsDialog, 1));  // refused
  std::string label3;
  bool open_after_refusal = false;
  probe([&] {
    open_after_refusal = ui::modeless_dialog(kExcludedRegionsDialog) != nullptr;
    // The size is tested first, so a grid with too few labels fails the comparison below and does
    // not read past the end.
    label3 = ui::find_widget(1182)->row_labels.size() >= 3 ? ui::find_widget(1182)->row_labels[2] : "?";
  });
  // The refused OK leaves the loop running, so a Cancel is needed to end it.
  backend_.push_event(ui::Message::push_button(kExcludedRegionsDialog, 2));
  int p = 1;
  Excluded_Regions_Dialog(p);
  EXPECT_TRUE(transcript_has("Cells are undefined. Please check it!"));
  EXPECT_TRUE(open_after_refusal);
  EXPECT_EQ(label3, "Region 3");
  EXPECT_EQ(job::Pattern(1).Nex, 3);  // stored before the refusal
  // The limits of the regions that were filled in are untouched by the refusal.
  EXPECT_FLOAT_EQ(job::Pattern(1).Excl_High[1], 120.0f);
}

TEST_F(Background_Type, RegionsEditedAndZeroCountKeepsTheLimits) {
  job::Pattern(1).Nex = 1;
  job::Pattern(1).Excl_Low[0] = 1.0f;
  job::Pattern(1).Excl_High[0] = 2.0f;
  backend_.push_edit({kRegionCountSpin, 0, 0, 2});
  // The two numbers after the field are the region and the limit: 2, 1 is the low limit of region
  // 2 and 2, 2 its high limit, found again at index 1 of the job's arrays.
  backend_.push_edit({1182, 2, 1, std::string("30.0")});
  backend_.push_edit({1182, 2, 2, std::string("35.0")});
  backend_.push_event(ui::Message::push_button(kExcludedRegionsDialog, 1));
  int p = 1;
  Excluded_Regions_Dialog(p);
  EXPECT_EQ(job::Pattern(1).Nex, 2);
  EXPECT_FLOAT_EQ(job::Pattern(1).Excl_Low[1], 30.0f);
  EXPECT_FLOAT_EQ(job::Pattern(1).Excl_High[1], 35.0f);
  // Opens the dialog a second time on the job just stored. A count of 0 switches the regions off,
  // but the limits stay in the arrays.
  backend_.push_edit({kRegionCountSpin, 0, 0, 0});
  backend_.push_event(ui::Message::push_button(kExcludedRegionsDialog, 1));
  Excluded_Regions_Dialog(p);
  EXPECT_EQ(job::Pattern(1).Nex, 0);
  EXPECT_FLOAT_EQ(job::Pattern(1).Excl_Low[1], 30.0f);
}

}  // namespace
}  // namespace editor::dialogs::test
