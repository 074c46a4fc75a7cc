// Drawing and the command loop of gdensmap's map display, over the kit's
// device-independent canvas: the sections as contour lines, filled bands or
// a 3-D contour surface with axes, frame, masks, atoms and legend; the
// isosurface scene in depth shades; the display commands by number, the
// animation, the reset of the graphics parameters and the exports. The
// window form shows the raster drawn here; the tests compare it.
#ifndef DENSMAP_WINDOW_DENSMAP_WINDOW_DRAW_H
#define DENSMAP_WINDOW_DENSMAP_WINDOW_DRAW_H

#include <functional>
#include <optional>
#include <string>

#include "densmap/window/densmap_window.h"
#include "platform/gfx/gfx_canvas.h"
#include "platform/gfx/gfx_palette.h"

namespace densmap::window {

// Colour of level i (1..20) in built-in set 1 or 2, packed.
int Level_Set_Colour(int set, int level) noexcept;
// The display palette: entries 0 and 120 from the display colours, 197..216
// from the level colour set, 83..95 the grey depth ramp.
platform::gfx::Palette& Display_Palette();
void Define_Display_Palette();
// The display's palette, bitmap, chooser and question back to their start
// (part of Reset_Densmap_Window).
void Reset_Display_Module();

void Draw_Map_Section(platform::gfx::Canvas& canvas);
void Draw_Isosurface_Scene(platform::gfx::Canvas& canvas);
// Plot units (u, v) of a pixel of the display bitmap in the section last
// drawn there (modes 1 and 2); false when there is none.
bool Section_Pixel_To_Plot(int px, int py, float& u, float& v);
// The status-bar text of the view (" Layer Z:  1/ 25 ...").
std::string Show_Section_Status();

// The display's bitmap (width x height of the window).
platform::gfx::Raster& Screen_Bitmap();
void Set_Display_Size(int width, int height);
// The window the bitmap is shown in (default the main window).
void Set_Display_Window(int handle);
// Draws the current view into Screen_Bitmap (scene in mode 4), shows it in
// the main window and writes the status line.
void Redraw_View();
void Show_Screen_Bitmap();

// The save chooser of the exports: proposed name in, chosen name out
// (nullopt for Cancel). Headless default: the proposed name.
using File_Chooser = std::function<std::optional<std::string>(const std::string& proposed, const std::string& filter)>;
void Set_File_Chooser(File_Chooser chooser);
// The Yes/No question of the atoms toggle ("Do you want plot also Peaks? ").
using Question_Answer = std::function<bool(const std::string& question)>;
void Set_Question_Answer(Question_Answer answer);

// Entering and leaving the display; one command by its number. Returns false
// when the command leaves the display.
void Enter_Map_Display();
bool Display_Command(int command);
// The checks and greying of the display commands for the current mode and
// toggles (mode 4 greys eleven; Contour 3D is greyed while the pointer or
// the atoms are on, the pointer outside modes 1 and 2).
void Set_Display_Menu_States();
void Leave_Map_Display();
bool Display_Running();

}  // namespace densmap::window

#endif
