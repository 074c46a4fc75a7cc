// A session as a user runs it, message by message through the program's
// handler (what the user types goes into the dialog's fields first): its
// headless transcript and the field texts equal the golden copy, checked by
// hand against the program's description.
#include <string>

#include "tools/space_group_explorer/tests/test_symvaro_support.h"

namespace symvaro::testing {
namespace {

namespace ui = platform::ui;

TEST_F(Symvaro_Test, AScriptedSessionGivesTheGoldenTranscript) {
  std::string fields;
  auto press = [&](int button) {
    ASSERT_TRUE(Symvaro_Handle(ui::Message::push_button(kDialog, button)));
    fields += "== after button " + std::to_string(button) + "\n" + information() + "\n";
  };
  type(kSymbolField, "P 21/c");
  press(kGoButton);
  EXPECT_EQ(integer(kNumberField), 14);
  EXPECT_EQ(field(kSettingField), "a,b,c ;  0,0,0");
  type(kSettingField, "");
  press(kGoButton);
  EXPECT_EQ(field(kSettingField), "a,b,c;0,0,0");
  for (int row = 1; row <= 6; ++row)
    EXPECT_EQ(ui::WGridGetCellString(kOperatorGrid, 1, row).value_or("?").empty(), row > 4) << row;
  ui::WListSelect(kOperatorChoice, 3);
  ASSERT_TRUE(Symvaro_Handle(ui::Message{ui::kMessageFieldChanged, kDialog, kOperatorChoice, 0, 0, 0, 0,
                                         kOperatorChoice, kOperatorChoice, 0}));
  press(kSymbolsButton);
  press(kWyckoffButton);
  press(kExtinctionsButton);
  type(kSymbolField, "P -1");
  press(kGoButton);
  type(kCoordinatesField, "0.1 0.2 0.3");
  press(kOrbitButton);
  type(kCellAxesField, "10 10 10");
  type(kCellAnglesField, "90 90 90");
  press(kReportButtonMetrics);
  type(kGeneratorField, "-x,y+1/2,-q;-x,-y,-z");
  press(kGeneratorButton);
  type(kGeneratorField, "-x,y+1/2,-z+1/2;-x,-y,-z");
  press(kGeneratorButton);
  EXPECT_EQ(integer(kNumberField), 14);
  EXPECT_FALSE(Symvaro_Handle(ui::Message::close()));
  const std::string text = h_.transcript_text() + "==== fields\n" + fields;
  EXPECT_EQ(text, read_text(data_dir() / "session_transcript.txt"));
}

}  // namespace
}  // namespace symvaro::testing
