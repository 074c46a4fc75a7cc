// The detector window's mouse and tool bar: the status-bar read-out of the
// position, intensity and Miller indices under the cursor, the rubber band
// and line drags (zoom, cross section, the region of the surface view), the
// second-button click that shows the whole image or closes a side window,
// and the commands of tool bar 30107.
#ifndef PLOT_VIEWS_DETECTOR_DETECTOR_READOUT_H
#define PLOT_VIEWS_DETECTOR_DETECTOR_READOUT_H

#include <array>
#include <string>

#include "platform/ui/ui_backend.h"

namespace plot::views::detector {

inline constexpr int kDetectorToolbar = 30107;
// The main frame's status bar, which the detector window writes while open.
inline constexpr int kDetectorStatusBar = 30100;

inline constexpr int kToolContour = 40189, kToolOmega = 40190, kToolCrossSection = 40181, kToolSurface = 40182;
inline constexpr int kToolLinear = 40183, kToolRoot = 40184, kToolLog = 40185;
inline constexpr int kToolRectangle = 40186, kToolLine = 40187;

// The tool bar's commands in button order with their tips.
struct Detector_Tool {
  int command;
  const char* tip;
};
inline constexpr std::array<Detector_Tool, 9> kDetectorTools{{{40189, "Contour Plot"},
                                                             {40190, "Omega Scan"},
                                                             {40181, "Cross Section Plot"},
                                                             {40182, "3D Plot"},
                                                             {40183, "Linear intensity scale"},
                                                             {40184, "Root square intensity scale"},
                                                             {40185, "Logarithimic intensity scale"},
                                                             {40186, "rectangle select"},
                                                             {40187, "line select"}}};

// Puts tool bar 30107 on the frame (its pictures drawn once into the
// temporary folder); false with the kit's message when it cannot.
bool Attach_Detector_Toolbar();
void Detector_Toolbar_Command(const platform::ui::Message& m);
void Detector_Mouse_Event(const platform::ui::Message& m);

// A position of the graphics pane (pixels, y down) in the units of the
// drawing shown (the image's, or the omega-scan curve's).
std::array<float, 2> Pane_To_Plot(int px, int py);
// The four read-out texts for a cursor at (x, y) in plot units (parts 1..4;
// part 1 unchanged when the Miller indices are not known).
void Cursor_Readout(float x, float y);
// The zoom window (Win_Xmin.. of the plot state) of a drag from (x0, y0) to
// (x, y) in plot units: x within the drawn limits, y within the whole image;
// a click (|x - x0| <= 0.02) keeps the drawn limits.
void Zoom_Window_From_Drag(float x0, float y0, float x, float y);
// A part (1..4) of the status bar as last written.
std::string Status_Part(int part);
// The drag under way (0 none, 1 the first button is held).
int Drag_State() noexcept;

void Reset_Detector_Readout();

}  // namespace plot::views::detector

#endif
