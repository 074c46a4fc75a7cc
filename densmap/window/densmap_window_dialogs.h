// The dialog windows of gdensmap's map display over the kit's dialogs and
// widgets: the level density dialog with its colour and line-type dialogs,
// the map limits, the layer sum, the plane through three points, the
// isosurface level and limits, the two display colour choosers, and the
// mouse (pointer read-out in the 2-D modes, turning the 3-D contour surface
// and the isosurface by dragging). Each dialog ends in the effects of
// densmap_window.h and redraws as the display does.
#ifndef DENSMAP_WINDOW_DENSMAP_WINDOW_DIALOGS_H
#define DENSMAP_WINDOW_DENSMAP_WINDOW_DIALOGS_H

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_resources.h"

namespace densmap::window {

// Dialog numbers.
inline constexpr int kLevelDialog = 114, kLevelColourDialog = 112, kLevelTypeDialog = 117, kLimitsDialog = 110,
                     kSumDialog = 108, kPlaneDialog = 101, kIsoLevelDialog = 120, kIsoLimitsDialog = 121;
// Widgets of dialog 114: the number of levels, the unit and the range grid
// (one row: Minimum, Maximum, Increment).
inline constexpr int kLevelCount = 1088, kLevelUnit = 1179, kLevelRange = 1089;
inline constexpr int kLevelColoursButton = 1243, kLevelStyleButton = 1244;
// Widgets of dialog 112 (the set, the swatches of the user set as a grid
// of coloured cells, the level whose colour button 1222 changes), 117, 108.
inline constexpr int kColourSet = 1198, kFirstSwatch = 1222, kSwatchGrid = 1199, kSwatchLevel = 1220;
inline constexpr int kStyleLevel = 1246, kStyleWidth = 1245, kStyleType = 1247, kStyleFinish = 1254;
inline constexpr int kSumRule = 1098;

// What shows the messages recorded so far at once (the program's boxes);
// a dialog that stays open after a refused entry calls it. None: the
// messages wait in the transcript for the caller.
void Set_Message_Shower(std::function<void()> shower);
void Reset_Display_Dialogs();

// The display's dialogs for the program's resource table.
std::vector<platform::ui::DialogResource> Display_Dialog_Resources();

// Command 40047: the level density dialog (modes 1-3, shown modeless with
// its own loop) or the isosurface level dialog (mode 4).
void Levels_Dialog();
void Level_Colours_Dialog();
void Level_Styles_Dialog();
// Command 40035: the map limits (modes 1-3) or the isosurface box (mode 4).
void Limits_Dialog();
// Command 40048 and 40038.
void Sum_Layers_Dialog();
void Define_Plane_Dialog();
// Commands 40002 (background) and 40003 (foreground): the kit's chooser.
void Select_Display_Colour(bool background);

// The status line of a plane section ("Plane ... X ... Y ... Z ... = 0").
std::string Plane_Status_Text();
// Pointer read-out at a pixel of the display bitmap: the coordinates and
// density text, or the section status outside the section.
std::string Pointer_Text_At(int px, int py);
// A mouse message of the display window (press, move, release).
void Display_Mouse(const platform::ui::Message& m);

}  // namespace densmap::window

#endif
