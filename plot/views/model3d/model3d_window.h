// The 3-D model window of vellumar: an 800-pixel child window with menu
// 30002 (put on the frame while it is open) and its own loop: mouse drag,
// wheel, the spin timer, render methods, scale factors, low-pass filter,
// colours, model information, saving the model file and printing.
#ifndef PLOT_VIEWS_MODEL3D_MODEL3D_WINDOW_H
#define PLOT_VIEWS_MODEL3D_MODEL3D_WINDOW_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/gfx_raster.h"
#include "platform/gl/gl_context.h"
#include "platform/gl/gl_model.h"
#include "platform/ui/ui_resources.h"

namespace plot::views::model3d {

inline constexpr int kModelMenu = 30002;
inline constexpr int kModelTimer = 30002;
inline constexpr int kCmdSaveAs = 40032, kCmdSaveW3d = 40223, kCmdPrint = 40039, kCmdExit = 40041;
inline constexpr int kCmdWireframe = 40050;  // 40050..40055: render methods 0..5
inline constexpr int kCmdLight = 40046, kCmdView = 40047, kCmdScale = 40062, kCmdLowPass = 40061;
inline constexpr int kCmdMaterialColour = 40063, kCmdEdgeColour = 40048;
inline constexpr int kCmdHigh = 40040, kCmdMedium = 40060, kCmdLow = 40071;
inline constexpr int kCmdClockwise = 40073, kCmdAntiClockwise = 40074, kCmdStop = 40059;
inline constexpr int kCmdWebSite = 40065, kCmdInfo = 40078, kCmdAbout = 40066;
inline constexpr int kDialogScale = 131, kDialogInfo = 132, kDialogLight = 130, kDialogView = 123;

platform::ui::MenuResource Model3D_Menu();
// The scale dialog (131, fields 1308..1310) and the information dialog
// (132, fields 1246, 1261, 1312, 1313), shown modally from these resources.
std::vector<platform::ui::DialogResource> Model3D_Dialogs();
// The light (130) and observer (123) dialogs, modeless with track bars
// (1258, 1259; 1265, 1262, 1263), for the program's resource table.
std::vector<platform::ui::DialogResource> Model3D_Modeless_Dialogs();
// Their nested loops until button 2 or 1257: each track-bar change moves
// the light or the observer, writes the position (F8.2) into the dialog's
// fields and renders.
void Model3D_Light_Dialog();
void Model3D_View_Dialog();
// The picture of those dialogs (1045 of the light's, 1311 of the
// observer's), 300 x 100 pixels over graphics units 0..300 x 0..100: the
// view from above (left panel: the light or observer as a disc at azimuth a
// on a circle of radius 40 about (75, 50)) and from the side (right panel:
// the disc at elevation e on a circle about (225, 50)), the model a bar in
// the material colour.
inline constexpr int kLightPicture = 1045, kViewPicture = 1311;
platform::gfx::Raster Model3D_Position_Picture(bool view);

struct Model3D_Hooks {
  // The window's on-screen GL context (nullptr: the window draws off screen).
  platform::gl::Context* (*context_for)(int window, int width, int height) = nullptr;
  void (*release_context)(int window) = nullptr;
  // Gives the main window its graph of the kind back (the graph-kind switch,
  // the recent-files menu and the redraw); false for a kind it does not know.
  bool (*restore_graph)(std::string_view kind) = nullptr;
  std::string (*web_browser)() = nullptr;  // the browser command of the preferences
  std::string (*os_code)() = nullptr;      // "LINU", "MACO" or "WIND"
  // Part 1..5 of the frame's five-part status bar (nullptr: the kit's
  // one-part status text), and the program's About dialog 103.
  void (*status_part)(int part, std::string_view text) = nullptr;
  void (*about)() = nullptr;
};
void Set_Model3D_Hooks(const Model3D_Hooks& hooks) noexcept;

// Opens the window on the contour matrix (built by the caller), runs its
// loop until Exit or a close request, and gives the main window its graph
// back. True when the loop ended on a close request of the main window
// (there or in the light or observer dialog): the caller ends the program.
bool Model3D_Main();
// One menu command; closing set after Exit.
void Model3D_Command(int command, bool& closing);
// Draws the model in the window.
void Model3D_Render();
// Saves the model to the name chosen in the file dialog.
bool Model3D_Save(std::string& message);
// "Print...(low quality)": the model as PostScript to "filename.ps" (or
// name) on LINU and MACO; another code gives a message.
bool Model3D_Print(std::string_view os_code, std::string& message, std::string_view name = "filename.ps");
// The printed page: the model rendered off screen at width x height with the
// stamp (Model3D_Stamp_Text in blue at the bottom right); nullopt with the
// reason when no off-screen context can be made.
std::optional<platform::gfx::Raster> Model3D_Print_Page(int width, int height, std::string* error = nullptr);
std::string Model3D_Stamp_Text();
// The kit object of the present model (for counts and tests).
const platform::gl::Model3d& Model3D_Object();

}  // namespace plot::views::model3d

#endif
