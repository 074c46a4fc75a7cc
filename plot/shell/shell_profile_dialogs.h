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
// The same dialogs one message at a time (how the user's typing reaches
// them between messages): Begin shows and fills the dialog (false, with the
// reason in the run, when it does not open), Message handles one message
// and is false once the dialog is done, End_Profile_Dialog closes it. A
// typed value that is not a finite number refuses the change with "Some
// values were undefined"; nothing is changed then.
struct Dialog_Run {
  int status = -1;
  std::string message;
  bool manual = true;         // the choosing dialogs: the mouse finishes
  std::vector<int> selected;  // the choosing dialogs: 1 a chosen profile
};
bool Selection_Begin(int which, Dialog_Run& r);
bool Selection_Message(int which, const platform::ui::Message& m, Dialog_Run& r);
bool Shift_Begin(Dialog_Run& r);
bool Shift_Message(const platform::ui::Message& m, Dialog_Run& r);
bool Normalise_Begin(Dialog_Run& r);
bool Normalise_Message(const platform::ui::Message& m, Dialog_Run& r);
bool Focus_Begin(Dialog_Run& r);
bool Focus_Message(const platform::ui::Message& m, Dialog_Run& r);
void End_Profile_Dialog(int id);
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
