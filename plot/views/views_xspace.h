// The present x-space of the plotting program: its name, the two axis titles
// of the main graph, and the states of the "&X space" menu items that
// Set_Xspace leaves. The menu states are kept here as well as sent to the
// kit, so that a window-less run can be asked what the menu shows.
#ifndef PLOT_VIEWS_VIEWS_XSPACE_H
#define PLOT_VIEWS_VIEWS_XSPACE_H

#include <map>
#include <optional>
#include <string_view>

#include "foundations/textio_fixed_text.h"

namespace plot::views {

namespace tx = tavelox::textio;

// Command numbers of the main menu items whose states the views set.
inline constexpr int kCmd2Theta = 40042;
inline constexpr int kCmdTof = 40043;
inline constexpr int kCmdDspace = 40017;
inline constexpr int kCmdQspace = 40089;
inline constexpr int kCmdSspace = 40081;
inline constexpr int kCmdChangeWavelength = 40087;
inline constexpr int kCmdChangeDtt = 40088;
inline constexpr int kCmdOpenPrf = 40016;
inline constexpr int kCmdCalc40024 = 40024;
inline constexpr int kCmdFitEnable = 40095;
inline constexpr int kCmdFitDisabled = 40099;
inline constexpr int kCmdHklGen = 40154;
inline constexpr int kCmdCalc40215 = 40215;

// The micro and angstrom signs of the kit's single-byte texts.
inline constexpr char kMicroSign = '\xB5';
inline constexpr char kAngstromSign = '\xC5';

struct Xspace_State {
  tx::FixedText<20> Xspace{"----"};
  tx::FixedText<30> Xaxis_Title;
  tx::FixedText<30> Yaxis_Title;
};
Xspace_State& Xspace_Vars();

// What the views last set of a menu item; an item never set is absent.
struct Menu_Item_State {
  std::optional<bool> checked;
  std::optional<bool> enabled;
};
const std::map<int, Menu_Item_State>& Menu_States();
// Sets a state here and through the kit (which ignores unknown commands).
void Set_Menu_Check(int command, bool on);
void Set_Menu_Enabled(int command, bool on);

// Enters an x-space: the name (cut to 20), the default titles of a known
// name (x_title, when given, replaces the x title), and the menu states.
// file_kind counts only by its presence. An unknown name is stored and
// leaves the titles alone.
void Set_Xspace(std::string_view name, std::optional<std::string_view> file_kind = std::nullopt,
                std::optional<std::string_view> x_title = std::nullopt);

// "----", blank titles, no menu states recorded.
void Reset_Xspace();

}  // namespace plot::views

#endif
