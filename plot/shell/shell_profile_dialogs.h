// The dialogs of the Profiles and Options menus over the operations of
// shell_operations.h: choosing profiles for an offset or a scaling (by
// values, or handed to the mouse), staggering, deleting, sorting, monitor
// normalisation, focus limits, the shown profiles and the player that steps
// through them on timer messages. Each runs its own message loop on a
// modeless dialog and returns a status (0 done, -1 failure or "Cancelled")
// with a message.
#ifndef PLOT_SHELL_SHELL_PROFILE_DIALOGS_H
#define PLOT_SHELL_SHELL_PROFILE_DIALOGS_H

#include <array>
#include <string>
#include <vector>

#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_resources.h"
#include "plot/views/views_state.h"

namespace plot::shell {

inline constexpr int kDialogOffset = 105, kDialogScaleX = 154, kDialogScaleY = 152;
inline constexpr int kDialogShift = 143, kDialogDelete = 138, kDialogSort = 142;
inline constexpr int kDialogNormalise = 146, kDialogFocus = 193, kDialogShow = 119, kDialogPlayer = 147;
inline constexpr int kPlayerTimer = 1;

// The three choosing dialogs: 0 offset, 1 scaling X, 2 scaling Y. selected
// gets one entry a profile (1 chosen); manual true when the mouse finishes.
void Selection_Dialog(int which, bool& manual, std::vector<int>& selected, int& status, std::string& message);
void Shift_Profiles_Dialog(int& status, std::string& message);
void Delete_Profiles_Dialog();
void Sort_Profiles_Dialog();
void Normalize_Monitor_Dialog(int& status, std::string& message);
void Focus_Dialog(int& status, std::string& message);
void ShowProfile_Config();

// The player's state machine (dialog 147 drives it).
struct Player_State {
  bool open = false;
  int position = 1;
  int interval = 1000;
  bool playing = false, auto_repeat = true, reverse = false, keep = false;
  std::vector<bool> saved_shown;
  std::array<views::Curve_Style, views::kStyleRows> saved_styles{};
};
Player_State& Player();
// Saves the flags and styles and shows profile 1 alone.
void Player_Open();
// One message of the dialog or its timer; false when the player ends.
bool Player_Message(const platform::ui::Message& m);
// Stops the timer and puts the flags and styles back.
void Player_Close();
void Play_Profiles_Dialog();

std::vector<platform::ui::DialogResource> Profile_Dialog_Resources();

}  // namespace plot::shell

#endif
