// Dialogs as state models: fields got and put by control number, refusals
// of unknown controls and of fields of the wrong kind, and the modal show
// answered by the headless script.
#include <algorithm>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_headless.h"
#include "test_ui_support.h"

namespace platform::ui {
namespace {

class UiDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    set_resources(test::refinement_resources());
    ASSERT_TRUE(WDialogLoad(101));
  }
  HeadlessBackend h_;
  ScopedBackend use_{h_};
};

TEST_F(UiDialog, FieldsStartFromTheResourceAndKeepWhatIsPut) {
  EXPECT_EQ(WDialogGetString(1007), "");
  EXPECT_EQ(WDialogGetInteger(1014), 0);
  EXPECT_EQ(WDialogGetCheckBox(1017), false);
  EXPECT_TRUE(WDialogPutString(1007, "my job"));
  EXPECT_TRUE(WDialogPutInteger(1015, 2147483647));
  EXPECT_TRUE(WDialogPutCheckBox(1018, true));
  EXPECT_EQ(WDialogGetString(1007), "my job");
  EXPECT_EQ(WDialogGetInteger(1015), 2147483647);
  EXPECT_EQ(WDialogGetCheckBox(1018), true);
  EXPECT_EQ(WDialogGetCheckBox(1017), false);
  EXPECT_FALSE(Ui_Error_Flag());
  // A new load starts from the resource again.
  ASSERT_TRUE(WDialogLoad(101));
  EXPECT_EQ(WDialogGetString(1007), "");
}

// Each call names a control the dialog lacks or a field of another kind.
struct Misuse {
  const char* name;
  bool (*call)();
  const char* error;
};
void PrintTo(const Misuse& c, std::ostream* os) { *os << c.name; }

const Misuse kMisuses[] = {
    {"UnknownText", [] { return WDialogGetString(1099).has_value(); }, "WDialogGetString: dialog 101 has no control 1099"},
    {"UnknownInteger", [] { return WDialogPutInteger(5, 1); }, "WDialogPutInteger: dialog 101 has no control 5"},
    {"IntegerOfText", [] { return WDialogGetInteger(1007).has_value(); },
     "WDialogGetInteger: control 1007 of dialog 101 is a text field, not a integer field"},
    {"TextOfInteger", [] { return WDialogPutString(1014, "3"); },
     "WDialogPutString: control 1014 of dialog 101 is a integer field, not a text field"},
    {"CheckBoxOfButton", [] { return WDialogGetCheckBox(1002).has_value(); },
     "WDialogGetCheckBox: control 1002 of dialog 101 is a push button, not a check box"},
    {"TextOfGroup", [] { return WDialogGetString(1006).has_value(); },
     "WDialogGetString: control 1006 of dialog 101 is a group, not a text field"},
    {"BelowRange", [] { return WDialogPutInteger(1014, -1); },
     "WDialogPutInteger: -1 is outside 0 to 2147483647 of control 1014 of dialog 101"},
};

class UiDialogMisuse : public UiDialog, public ::testing::WithParamInterface<Misuse> {};

TEST_P(UiDialogMisuse, FailsWithTheErrorStateAndATranscriptLine) {
  EXPECT_FALSE(GetParam().call());
  EXPECT_TRUE(Ui_Error_Flag());
  EXPECT_EQ(Ui_Error_Text(), GetParam().error);
  EXPECT_EQ(h_.transcript().back(), std::string("error: ") + GetParam().error);
  // The fields are untouched.
  EXPECT_EQ(WDialogGetInteger(1014), 0);
  EXPECT_EQ(WDialogGetString(1007), "");
}

INSTANTIATE_TEST_SUITE_P(Calls, UiDialogMisuse, ::testing::ValuesIn(kMisuses),
                         [](const ::testing::TestParamInfo<Misuse>& i) { return std::string(i.param.name); });

TEST_F(UiDialog, TheScriptTypesIntoTheFieldsAndPressesAButton) {
  h_.push_dialog_answer({101, {{1007, std::string("run")}, {1014, 3}, {1017, true}}, 1002});
  h_.push_dialog_answer({101, {{1015, 1}}, kButtonOk});
  EXPECT_EQ(WDialogShow(), 1002);  // Browse: the program handles it and shows the dialog again
  EXPECT_EQ(WDialogShow(), kButtonOk);
  EXPECT_EQ(WDialogGetString(1007), "run");
  EXPECT_EQ(WDialogGetInteger(1014), 3);
  EXPECT_EQ(WDialogGetInteger(1015), 1);
  EXPECT_EQ(WDialogGetCheckBox(1017), true);
  const std::vector<std::string> want = {
      R"(dialog 101 "Zenthrop Sequential Options")",
      R"(  1007 text "")",
      R"(  1009 text "")",
      R"(  1011 text "")",
      R"(  1014 integer 0)",
      R"(  1015 integer 0)",
      R"(  1017 check box off)",
      R"(  1018 check box off)",
      R"(  put 1007 "run")",
      R"(  put 1014 3)",
      R"(  put 1017 on)",
      R"(  -> button 1002)",
  };
  ASSERT_GE(h_.transcript().size(), want.size());
  EXPECT_EQ(std::vector<std::string>(h_.transcript().begin(), h_.transcript().begin() + 12), want);
  EXPECT_EQ(h_.transcript().back(), "  -> button 1");
}

TEST_F(UiDialog, ScriptMistakesCancelAndAreRecorded) {
  h_.push_dialog_answer({102, {}, kButtonOk});                 // another dialog
  h_.push_dialog_answer({101, {{1014, std::string("x")}}, 1});  // a text into an integer field
  h_.push_dialog_answer({101, {}, 1017});                      // a check box is no button
  EXPECT_EQ(WDialogShow(), kButtonCancel);
  EXPECT_EQ(h_.transcript().back(), "error: the script answers dialog 102 but dialog 101 is shown");
  EXPECT_EQ(WDialogShow(), kButtonOk);
  EXPECT_EQ(WDialogGetInteger(1014), 0);
  EXPECT_EQ(WDialogShow(), kButtonCancel);
  EXPECT_EQ(h_.transcript().back(), "error: the script presses 1017, which is no push button of dialog 101");
  EXPECT_EQ(WDialogShow(), kButtonCancel);  // no answer left
  EXPECT_EQ(h_.transcript().back(), "  no answer in the script -> button 2");
}

// A greyed control shows as such; the user (the script) can neither type
// into it nor press it, and the program still can put into it.
TEST_F(UiDialog, GreyedControlsTakeNoScriptedChangeOrPress) {
  ASSERT_TRUE(WDialogFieldState(1014, false));
  ASSERT_TRUE(WDialogFieldState(1002, false));
  EXPECT_FALSE(WDialogFieldState(4242, false));
  EXPECT_EQ(h_.transcript().back(), "error: WDialogFieldState: dialog 101 has no control 4242");
  EXPECT_TRUE(WDialogPutInteger(1014, 7));
  h_.push_dialog_answer({101, {{1014, 3}, {1015, 2}}, kButtonOk});
  h_.push_dialog_answer({101, {}, 1002});
  EXPECT_EQ(WDialogShow(), kButtonOk);
  EXPECT_EQ(WDialogGetInteger(1014), 7);
  EXPECT_EQ(WDialogGetInteger(1015), 2);
  const auto& t = h_.transcript();
  EXPECT_NE(std::find(t.begin(), t.end(), "  1014 integer 7 (greyed)"), t.end());
  EXPECT_NE(std::find(t.begin(), t.end(), "error: the script changes 1014 of dialog 101, which is greyed"), t.end());
  EXPECT_EQ(WDialogShow(), kButtonCancel);
  EXPECT_EQ(t.back(), "error: the script presses 1002 of dialog 101, which is greyed");
  ASSERT_TRUE(WDialogFieldState(1014, true));
  EXPECT_EQ(current_dialog()->enabled(1014), std::optional<bool>(true));
}

// A range given at run time: values outside it are refused, the value held
// moves to the nearer end, a range upside down or on a text field fails.
TEST_F(UiDialog, RangeOfAnIntegerFieldChangesAtRunTime) {
  ASSERT_TRUE(WDialogPutInteger(1014, 40));
  ASSERT_TRUE(WDialogRangeInteger(1014, 1, 12));
  EXPECT_EQ(WDialogGetInteger(1014), 12);
  EXPECT_FALSE(WDialogPutInteger(1014, 13));
  EXPECT_EQ(h_.transcript().back(), "error: WDialogPutInteger: 13 is outside 1 to 12 of control 1014 of dialog 101");
  EXPECT_TRUE(WDialogPutInteger(1014, 1));
  EXPECT_FALSE(WDialogPutInteger(1014, 0));
  EXPECT_FALSE(WDialogRangeInteger(1014, 5, 4));
  EXPECT_EQ(WDialogGetInteger(1014), 1);
  EXPECT_FALSE(WDialogRangeInteger(1007, 0, 4));
  ASSERT_TRUE(WDialogRangeInteger(1014, -3, -2));
  EXPECT_EQ(WDialogGetInteger(1014), -2);
  // A new load starts from the resource's range again.
  ASSERT_TRUE(WDialogLoad(101));
  EXPECT_TRUE(WDialogPutInteger(1014, 40));
}

TEST(UiDialogLoad, UnknownDialogsAndUnloadedCallsFail) {
  set_resources(test::refinement_resources());
  HeadlessBackend h;
  ScopedBackend use(h);
  EXPECT_FALSE(WDialogLoad(999));
  EXPECT_EQ(Ui_Error_Text(), "WDialogLoad: no dialog 999 in the resource table");
  EXPECT_EQ(current_dialog(), nullptr);
  EXPECT_EQ(WDialogShow(), 0);
  EXPECT_FALSE(WDialogPutCheckBox(1017, true));
  EXPECT_EQ(Ui_Error_Text(), "WDialogPutCheckBox: no dialog is loaded");
  ASSERT_TRUE(WDialogLoad(101));
  WDialogUnload();
  EXPECT_EQ(WDialogGetString(1007), std::nullopt);
}

}  // namespace
}  // namespace platform::ui
