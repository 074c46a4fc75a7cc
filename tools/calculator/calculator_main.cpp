// The calculator's main program: the banner, the principal menu of five
// topics (each a sub-menu plugged into its slot) and the closing pause.
#include "foundations/core_version.h"
#include "foundations/messages.h"
#include "tools/calculator/calculator.h"
#include "tools/calculator/calculator_geometry.h"
#include "tools/calculator/calculator_structure.h"

namespace tavelox::calculator {

std::array<Topic_Entry, kMainTopics> Main_Menu_Topics() {
  // Slots 2 to 5 receive their menus as those topics are built.
  return {{{" [1] Space Groups", &Space_Group_Menu},
           {" [2] Reflections", &Reflections_Menu},
           {" [3] Atomistics Calculations", &Atomistics_Menu},
           {" [4] Chemical Information", &Chemical_Information_Menu},
           {" [5] Geometry calculations", &Geometry_Menu}}};
}

namespace {

void banner() {
  const std::string stars(58, '*');
  Put_Line(" ");
  Put_Line(stars);
  Put_Line(program_banner_line("cristarno"));
  Put_Line(stars);
}

void main_menu_lines(bool clear) {
  if (clear) Clear_Screen();
  Put_Line(" ");
  Put_Line("     GENERAL CRYSTALLOGRAPHY CALCULATOR ");
  Put_Line(" ");
  Put_Line("     Principal Menu ");
  Put_Line(" ======================");
  Put_Line(" ");
  Put_Line(" ");
  Put_Line(" [0] Exit");
  Put_Line(" ");
  for (const Topic_Entry& t : Main_Menu_Topics()) Put_Line(t.Line);
  Put_Line(" ");
  Put_Prompt(" OPTION: ");
}

}  // namespace

int Calculator_Main() {
  banner();
  // The first menu does not clear the console, so that the banner stays in view.
  bool first = true;
  const auto topics = Main_Menu_Topics();
  while (true) {
    main_menu_lines(!first);
    first = false;
    const int choice = Read_Menu_Answer(kMainTopics);
    if (choice == -2 || choice == 0) break;
    if (choice < 1) continue;
    const Topic_Entry& t = topics[static_cast<std::size_t>(choice - 1)];
    if (t.Menu != nullptr) t.Menu();
  }
  messages::Wait_Enter_Message(" => Press <enter> to close the program ...");
  Clear_Screen();
  return 0;
}

}  // namespace tavelox::calculator
