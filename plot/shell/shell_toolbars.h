// The main window's tool bars and status bar as kit widgets. The window has
// one row of tool buttons: the bar of the first position followed by the
// bar of the fourth; the row is the widget numbered after the first bar
// (30101, 30102 or 30103) and is made again when either position changes.
// Button pictures are 16 x 16 PNG files drawn once per run into a folder of
// the temporary directory; a button's tool tip is the string-table text of
// its command. The status bar is widget 30100 with five parts.
#ifndef PLOT_SHELL_SHELL_TOOLBARS_H
#define PLOT_SHELL_SHELL_TOOLBARS_H

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plot::shell {

inline constexpr int kMainStatusBar = 30100;
inline constexpr int kStatusParts = 5;

// The commands of tool bar 30101..30104 in order, 0 for a separator; empty
// for another number.
std::span<const int> Toolbar_Commands(int tool_bar) noexcept;
// The tool tip of a button's command ("" for the buttons without one).
std::string_view Toolbar_Tip(int command) noexcept;
// The PNG file of a button's picture (drawn when missing); empty when it
// cannot be written.
std::string Toolbar_Picture(int command);

// Puts the bars of the two positions (0: none) into the window: the row
// widget is removed and made again only when they change. False, with the
// kit's error text in message, when the row cannot be made.
bool Show_Toolbars(int first, int fourth, std::string& message);
// The bars of the two positions as the row widget holds them ({0, 0} with
// no row): the first from the widget's number, the fourth when the row
// ends with the buttons of 30104.
struct Toolbar_Positions {
  int first = 0;
  int fourth = 0;
};
Toolbar_Positions Shown_Toolbars();

// The status bar of five parts (made on first use); part 1..5.
bool Put_Status_Text(int part, std::string_view text);
// The text of a part as the widget holds it ("" without the bar).
std::string Status_Text(int part);

}  // namespace plot::shell

#endif
