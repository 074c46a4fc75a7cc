// The mouse tools of the main plot window: the routing of press, move and
// release messages by graph kind and mouse mode, the cursor read-out of the
// 2-D graphs with the right-button reset and the profile under the cursor,
// the rubber-band zoom, the pan of mouse mode 1, the spectral-line guide
// lines, the reflections under the cursor with the clipboard dialog, the
// sweep of an excluded region, and the arrow and pivot tools that offset and
// scale the chosen profiles. Each tool is a small state machine over the
// kit's press, move and release messages; its transient figures are drawn in
// exclusive-or over the window and erased by drawing them again.
//
// Coordinates: the kit gives pixels of the window; the tools work in
// graphics units (1200 x 800 over the picture, graph frame 180..1020 by
// 120..680, y upwards) and in plot units of the drawn graph.
#ifndef PLOT_SHELL_SHELL_MOUSE_H
#define PLOT_SHELL_SHELL_MOUSE_H

#include <array>
#include <span>
#include <string>
#include <vector>

#include "platform/ui/ui_backend.h"

namespace plot::shell {

inline constexpr int kMaxFoundReflections = 28;
inline constexpr float kLambdaTungstenLa1 = 1.4763f;

// A point in graphics units.
struct Graphics_Point {
  float x = 0.0f;
  float y = 0.0f;
};

// Which table the last reflection search looked at (the click copies the
// entries of that table, never the other's).
enum class Found_Source { None, Prf, HKLGen };

struct Mouse_State {
  // Read-out.
  bool Cursor_In_Plot = false;
  std::string Readout_X, Readout_Y, Readout_N, Pointed_Text;
  // Rubber band and spectral lines.
  int Zoom_Band_State = 0;
  Graphics_Point Zoom_Band_Start, Zoom_Band_End;
  bool Spectral_Lines_On = false;
  std::array<bool, 4> Spectral_Line_Shown{true, true, true, true};
  // Pan of mouse mode 1 (plot units).
  bool Drag_Active = false;
  Graphics_Point Drag_Point, Drag_Last;
  // Reflections under the cursor.
  int Found_Refl_Count = 0;
  std::array<int, kMaxFoundReflections> Found_Refl_List{};
  std::array<std::string, kMaxFoundReflections> Found_Refl_Text{};
  Found_Source Found_From = Found_Source::None;
  bool Show_Found_Refl = false, Clear_Found_Refl = false;
  bool PRF_Refl_Listed = false, HKL_Refl_Listed = false;
  std::array<int, kMaxFoundReflections> PRF_Refl_Last{}, HKL_Refl_Last{};
  // Region sweep (graphics x).
  int Excl_Band_State = 0;
  float Excl_Band_X1 = 0.0f, Excl_Band_X2 = 0.0f;
  // Arrow (offset) tool.
  int Offset_State = 0;
  bool Offset_Inside = false;
  Graphics_Point Offset_Start, Offset_End;
  // Pivot (scale) tools: index 0 for X (mode 5), 1 for Y (mode 4).
  struct Scale_Tool {
    int State = 0;
    bool Ref_Set = false;
    bool Inside = false;
    bool Positive = false;
    Graphics_Point Press, Pivot, End;
    float Line = 0.0f;
  };
  std::array<Scale_Tool, 2> Scale{};
  // The profiles the offset and scaling dialogs chose (index 1..nperfiles).
  std::vector<int> Selected_Profiles;
  // Sorted order of the active profile's reflections (cache of the tick
  // search), rebuilt when the profile or the drawn graph changes.
  std::vector<int> Tick_Order;
  std::vector<float> Tick_Sorted;
  const float* Tick_Source = nullptr;
  std::size_t Tick_Source_Size = 0;
  long Tick_Graph_Calls = -1;
  int Tick_Profile = 0;
  std::vector<int> Tick_Window;  // scratch of one search
};
Mouse_State& Mouse();
void Reset_Mouse_State();

// Pixel of the window to graphics units, and the conversions between
// graphics units and the plot units of the drawn graph.
Graphics_Point Pixel_To_Graphics(int px, int py);
void Graphics_To_Plot(Graphics_Point g, float& x, float& y);
Graphics_Point Plot_To_Graphics(float x, float y);

// The reflection seen at two_theta with lambda_ref, at lambda_new (degrees;
// 180 when the sine would exceed 1).
float Two_Theta_For_Lambda(float two_theta, float lambda_ref, float lambda_new);

// True when a band from x1 to x2 (plot units) is a zoom, not a click.
bool Is_Zoom_Drag(float x1, float x2);

// The profile whose curve passes nearest in y to (x, y); profile keeps its
// value when none covers x; the lowest number wins a tie.
void Search_Pointed_Pattern(float x, float y, int& profile);

// The searches of the reflections under the cursor; list has room for 28.
void Search_PRF_Refl(float x, float y, bool& show_new, bool& clear_old, int& count,
                     std::span<int, kMaxFoundReflections> list);
void Search_HKLGen_Refl(float x, float y, bool& show_new, bool& clear_old, int& count,
                        std::span<int, kMaxFoundReflections> list);
// Appends the listed reflections of the active profile (source Prf) or the
// listed marks of the HKL tool (source HKLGen) on top of the clipboard
// dialog 128, opening it when closed.
void Show_Refl_In_Clipboard(int count, std::span<const int> list, Found_Source source = Found_Source::Prf);

// The tools, routed by Route_Mouse_Message.
void MouseMovement_Graph2D(const platform::ui::Message& m);
void MouseMovement_DragPlot(const platform::ui::Message& m);
void MouseMovement_SelExclReg(const platform::ui::Message& m);
void MouseMovement_OffsetAlign(const platform::ui::Message& m, std::span<const int> selected);
void MouseMovement_ScaleX(const platform::ui::Message& m, std::span<const int> selected);
void MouseMovement_ScaleY(const platform::ui::Message& m, std::span<const int> selected);

// The root window's routing of mouse messages (types 4, 5, 6).
void Route_Mouse_Message(const platform::ui::Message& m);

}  // namespace plot::shell

#endif
