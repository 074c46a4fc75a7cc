// The multi-pattern graphs in the main window (3-D lines, 3-D surface, the
// 2-D contour map), the 3-D model window and the generic-graphics window as
// the root window starts them: the preferences copied into the graphs'
// settings, the Plot-menu commands, the generic window's menu item and tool
// button, their resources, and the hooks through which the two windows hand
// the main window back. Also the mouse on the contour map (read-out, row
// zoom, right-click reset) and on the 3-D graphs (turning).
#ifndef PLOT_SHELL_SHELL_MULTI_H
#define PLOT_SHELL_SHELL_MULTI_H

#include <string>
#include <vector>

#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_resources.h"
#include "plot/shell/shell_mouse.h"

namespace platform::gl {
class Context;
}

namespace plot::shell {

inline constexpr int kCmdGraph3D = 40028;
inline constexpr int kCmdGraph2DContour = 40031;
inline constexpr int kCmdGraph3DSurface = 40125;
inline constexpr int kCmdModel3D = 40022;
inline constexpr int kCmdGenericGraphics = 40179;
inline constexpr int kCmdSequentialResults = 40155;

// Copies the preferences' titles, colours, contour settings, text settings
// and curve line colours into the graphs' settings.
void Apply_Multi_Preferences();
// After a contour map: the corrected level count and granularity back into
// the preferences.
void Take_Back_Contour_Corrections();

// One of the commands above; false for any other command.
bool Multi_Graph_Command(int command);

// The dialogs of the model window (131, 132, 130, 123) and the selection
// dialog 175 of the generic window, for the program's resource table.
std::vector<platform::ui::DialogResource> Multi_Dialog_Resources();
// Menus 30002 (model) and 30003 (generic), loaded while their window is open.
std::vector<platform::ui::MenuResource> Multi_Menu_Resources();

// Hands the graphs to the redraw and the hooks to the two windows (start-up
// and the tests' reset).
void Install_Multi_Pattern_Hooks();

// The on-screen GL context of the model window (the program over a window
// kit sets it before starting; without one the model draws off screen).
using Model_Canvas_For = platform::gl::Context* (*)(int window, int width, int height);
using Model_Canvas_Release = void (*)(int window);
void Set_Model_Canvas(Model_Canvas_For context_for, Model_Canvas_Release release) noexcept;

// ---- The mouse on the contour map and the 3-D graphs

struct Multi_Mouse_State {
  int Contour_Band_State = 0;  // 0 idle, 1 left button held
  Graphics_Point Contour_Band_Start, Contour_Band_End;
  std::string Readout_X, Readout_Pattern, Error_Message;
  bool Turn_Active = false;
  Graphics_Point Turn_Last;
};
Multi_Mouse_State& Multi_Mouse();

// Graphics units to the contour map's plot units (x, row or temperature).
void Contour_Graphics_To_Plot(Graphics_Point g, float& x, float& y);

void MouseMovement_graph2dcontour(const platform::ui::Message& m);
void MouseMovement_Graph3D(const platform::ui::Message& m);

// Program-start state of the module (the tests' reset).
void Reset_Multi_State();

}  // namespace plot::shell

#endif
