// A code ticked in the background-points dialog reaches the written control
// file and comes back with the reader.
#include <cmath>
#include <fstream>
#include <sstream>

#include "editor/tests/test_editor_support.h"
#include "editor/dialogs/dialogs.h"

namespace editor::dialogs::test {
namespace {

namespace job = refine::job;
namespace ui = platform::ui;

class Dialogs_Save_Test : public editor::test::Editor_Test {
 protected:
  void SetUp() override {
    Editor_Test::SetUp();
    Reset_Editor_Dialogs();
  }
  void TearDown() override {
    Reset_Editor_Dialogs();
    Editor_Test::TearDown();
  }
};

std::vector<std::string> lines_of(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

TEST_F(Dialogs_Save_Test, TickedPointCodeIsWrittenAndReadBack) {
  std::filesystem::copy_file(editor::test::fixture_path("negative_background.vmf"), "nba.vmf");
  editor::test::write_file("neutron.dat", "");
  editor::test::write_file("tof.int", "");
  open_editor();
  load("nba");
  ASSERT_FALSE(Editor_State().Load_Failed) << backend_.transcript_text();
  ASSERT_EQ(job::Pattern(2).Nba, 5);
  // Point 1 ticked, point 2 (code 21) cleared.
  backend_.push_edit({1201, 1, 3, true});
  backend_.push_edit({1201, 2, 3, false});
  backend_.push_event(ui::Message::push_button(kBackgroundPointsDialog, 1));
  Open_Background_Dialog(2);
  std::string text;
  ASSERT_TRUE(Write_Job_File("saved.vmf", text)) << text;
  const std::vector<std::string> lines = lines_of("saved.vmf");
  auto head = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.rfind("!2Theta/TOF/E(Kev)   Background  for Pattern#  2", 0) == 0;
  });
  ASSERT_NE(head, lines.end());
  ASSERT_LT(head + 2, lines.end());
  // The code column: the third number of the line.
  auto third = [](const std::string& l) {
    std::istringstream s(l);
    double a = 0, b = 0, c = -1;
    s >> a >> b >> c;
    return c;
  };
  // The save numbers the ticked point's code 1 as a parameter of its own.
  const double written = third(*(head + 1));
  EXPECT_GE(written, 10.0) << *(head + 1);
  EXPECT_DOUBLE_EQ(written - 10.0 * std::trunc(written / 10.0), 1.0) << *(head + 1);
  EXPECT_DOUBLE_EQ(third(*(head + 2)), 0.0) << *(head + 2);
  // Pattern 1's negative count stays negative.
  EXPECT_EQ(job::Pattern(1).Nba, -3);
  std::filesystem::copy_file("saved.vmf", "again.vmf");
  load("again");
  ASSERT_FALSE(Editor_State().Load_Failed) << backend_.transcript_text();
  EXPECT_FLOAT_EQ(job::Global_Slot(2, 14).Code, static_cast<float>(written));
  EXPECT_EQ(Refinement_Code_State(job::Global_Slot(2, 14).Code), "refin");
  EXPECT_FLOAT_EQ(job::Global_Slot(2, 15).Code, 0.0f);
  EXPECT_EQ(job::Pattern(1).Nba, -3);
  EXPECT_EQ(job::Pattern(2).Nba, 5);
}

}  // namespace
}  // namespace editor::dialogs::test
