// The kit's drawing routines over one current canvas: a drawing target is
// selected (a window, or an off-screen picture), and the area, units,
// colour, mode, fill and character size set before are kept across targets.
// A window target draws into a surface of the window's size that is shown
// by present(); pictures are created, drawn, put into a window and destroyed
// by handle (positive; 0 is never a picture).
#ifndef PLATFORM_GFX_KIT_H
#define PLATFORM_GFX_KIT_H

#include <string>
#include <string_view>

#include "platform/gfx/gfx_canvas.h"
#include "platform/gfx/gfx_palette.h"
#include "platform/gfx/gfx_raster.h"
#include "platform/ui/ui_backend.h"

namespace platform::gfx {

inline constexpr int kTargetWindow = 1;
inline constexpr int kTargetPicture = 2;

// Selects the drawing target; false (and nothing selected) for an unknown
// picture or a kind other than the two.
bool IGrSelect(int kind, int handle);
// The current canvas (drawing on it with no target selected does nothing).
Canvas& canvas() noexcept;
// Size in pixels of the selected target ({0, 0} when none).
ui::WindowSize target_size() noexcept;

void IGrArea(float x1, float y1, float x2, float y2);
bool IGrUnits(double x1, double y1, double x2, double y2);
void IGrColourN(Colour colour);
void IGrPlotMode(DrawMode mode);
void IGrFillPattern(FillStyle fill);
void IGrAreaClear(Colour background = kWhite);
void IGrMoveTo(double x, double y);
void IGrLineTo(double x, double y);
void IGrRectangle(double x1, double y1, double x2, double y2);
void IGrMarker(double x, double y, Marker shape);
void IGrCharSize(float width, float height);
// The kit's font codes: 101 Courier, 102 Helvetica/Arial, 103 Times Roman,
// 104 Symbol (the faces of Canvas::set_font); false, font kept, for
// another code. The style keeps its bits.
inline constexpr int kFontCourier = 101, kFontHelvetica = 102, kFontTimes = 103, kFontSymbol = 104;
bool IGrCharFont(int code);
// Style bits 1 bold, 2 italic, 4 underline, 8 opaque; false, style kept,
// outside 0..15.
bool IGrCharStyle(int style);
// The kit's palette: IGrPaletteRGB redefines an entry (false outside
// 0..255 or for a channel outside 0..255), IGrColour selects the colour of
// an entry (false, colour kept, outside 0..255).
bool IGrPaletteRGB(int index, int red, int green, int blue);
bool IGrColour(int index);
const Palette& palette() noexcept;
void IGrPolygon(std::span<const double> xs, std::span<const double> ys);
void IGrCharOut(double x, double y, std::string_view text, Align align = Align::Left,
                TextDirection direction = TextDirection::Horizontal);

// Shows the selected window target's surface in its window.
void present();

// Creates a white picture; its handle, 0 for a size below 1 x 1.
int WBitmapCreate(int width, int height);
// Destroys a picture (a handle never created is ignored); a selected
// picture stops being the target.
void WBitmapDestroy(int handle);
// Copies a picture into a window at (x, y) and keeps it as the window's
// surface there; false for an unknown picture.
bool WBitmapPut(int picture, int window, int x = 0, int y = 0);
// The raster of a picture, nullptr for an unknown handle.
const Raster* picture_raster(int handle) noexcept;

// Hard copy through the kit: a device is chosen, the file name given, then
// IGrHardCopy with a blank argument (or the file name) starts a session in
// which the kit's drawing goes to a white page of the current target's size
// (the window or picture itself is left alone), and IGrHardCopy("S") ends
// it and writes the page: PostScript, SVG or PNG to the file, or, for the
// printer, PostScript handed to the print spooler (its command set by
// set_print_spooler from the program's settings). The devices DXF, CGM and
// Windows metafile are not offered: choosing one fails and leaves the
// device as it was. The outcome of the last session is kept.
inline constexpr int kHardCopyPostScript = 2;
inline constexpr int kHardCopySvg = 3;
inline constexpr int kHardCopyBitmap = 6;  // PNG only here (no BMP or PCX)
inline constexpr int kHardCopyDxf = 8;
inline constexpr int kHardCopyCgm = 9;
inline constexpr int kHardCopyPrinter = 10;
inline constexpr int kHardCopyMetafile = 11;

bool IGrHardCopySelect(int device);
int hard_copy_device() noexcept;
// The file the next session writes (option 1 of the kit's hard-copy
// options); a blank name is kept as blank, and the session then fails.
void IGrHardCopyFileName(std::string_view name);
const std::string& hard_copy_file_name() noexcept;
void set_print_spooler(std::string_view command);
// Starts (blank or a file name) or ends ("S") the session; false when the
// session cannot start or, at its end, when nothing could be written.
bool IGrHardCopy(std::string_view argument);
bool hard_copy_active() noexcept;
struct HardCopyOutcome {
  bool ok = false;
  std::string message;
  std::string file;
};
const HardCopyOutcome& last_hard_copy() noexcept;

// Prints a text file as plain text: the file's name goes to the print
// spooler as one argument. False, with a message naming the file or the
// spooler, when the file cannot be read, no spooler is set or it fails.
bool IGrHardCopyTextFile(std::string_view path);

// Saves the current target's picture by the file's extension (".png",
// ".ps", ".eps", ".svg"); other kinds (".bmp" among them) are refused with
// a message. The outcome goes to last_hard_copy().
bool IGrSaveImage(std::string_view path);

// Destroys every picture and surface and restores the default settings and
// the default palette
// (the tests' reset).
void Reset_Graphics();

}  // namespace platform::gfx

#endif
