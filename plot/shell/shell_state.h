// The main window's state by graph kind: the seven graph-kind switches set
// the menu items, the first and fourth tool-bar positions, the mouse-message
// filters, the cursor and the status-bar part of the kind; the menu states
// go to the kit and are kept (with the rest) so that a window-less run can
// be asked what the window shows. Also the reset of the loaded profiles and
// the recent-file items of the File menu.
#ifndef PLOT_SHELL_SHELL_STATE_H
#define PLOT_SHELL_SHELL_STATE_H

#include <array>
#include <string>
#include <string_view>

#include "foundations/textio_fixed_text.h"

namespace plot::shell {

namespace tx = tavelox::textio;

inline constexpr int kToolbarNone = 30101;
inline constexpr int kToolbarSingle = 30102;
inline constexpr int kToolbarMulti = 30103;
inline constexpr int kToolbarProfile = 30104;

struct Shell_State {
  int MoveMode = 0;
  bool Prf_Loaded = false;
  bool Mixed_Xspaces = false;
  bool Target_At_Centre = false;
  bool Clipboard_Open = false;
  float View_Rotation = 0.0f, View_Elevation = 22.0f;
  // The tool bars at the first and fourth positions (0: none).
  int Toolbar_First = 0, Toolbar_Fourth = 0;
  // Mouse messages of the main window let through.
  bool Mouse_Press = false, Mouse_Release = false, Mouse_Move = false;
  bool Arrow_Cursor = true;
  std::array<std::string, 6> Status_Parts{};  // parts 1..5
  std::array<tx::FixedText<200>, 5> Recent_Files{"-", "-", "-", "-", "-"};
  std::array<std::string, 5> Recent_Items{};  // texts of the five items
  bool Insert_Peak_Mode = false, Delete_Peak_Mode = false;
  bool Insert_Background_Mode = false, Delete_Background_Mode = false;
  bool Fit_Done = false, Fit_Peaks_Detected = false;
  bool Peaks_Detected = false;
  // The next "Enable" of profile fitting starts with empty fitting data.
  bool Fit_Range_Reset_Pending = true;
  int Fit_Cycles = 30;
  float Last_Shift_X = 0.0f, Last_Shift_Y = 0.0f;
};
Shell_State& Shell();

// The switches (each also does the views' part of the state).
void Set_Graph_None();
void Set_Graph_Single(bool keep_fit_marks = false);
void Set_Graph_Multi();
void Set_Graph_Calculation(int mode);
void Set_Graph_2DContour();
void Set_Graph_3D();
void Set_Graph_3DSurface();
// The rebuild of the 2-D graph after a command that the contour, 3-D and
// calculation graphs offer as well (a file opened, a run's result, a Quick
// View profile sent back): the rebuild knows only the 2-D kinds, so such a
// graph is left for the 2-D one first, as "Graph 2D" leaves it.
void Rebuild_In_2D();

void Reset_Loaded_Profiles();
void Reset_Profile_Fitting();
void Show_Recent_Files_Menu();

// Connects the views' switches to these (start-up and the tests' reset).
void Install_Shell_Switches();
void Reset_Shell_State();

}  // namespace plot::shell

#endif
