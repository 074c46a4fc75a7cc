// The dialogs of the main plot's output commands: dialog 122 "Select Graphic
// Format File" of "Save Graphic into file..." and the hard-copy options
// dialog of "Print..." (away from Windows the file the PostScript goes to,
// on Windows the command that prints it). Both are resources the program installs with its own;
// the kit shows them (a script answers them in the headless form). The
// kit's dialog resources have no radio buttons: the six formats are check
// boxes of which the first set one counts, as the group's set button did.
#ifndef PLOT_VIEWS_VIEWS_DIALOGS_H
#define PLOT_VIEWS_VIEWS_DIALOGS_H

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/ui_resources.h"

namespace plot::views {

inline constexpr int kDialogGraphicFormat = 122;
inline constexpr int kFormatPostScript = 1020;
inline constexpr int kFormatSvg = 1021;
inline constexpr int kFormatBitmap = 1022;
inline constexpr int kFormatDxf = 1023;
inline constexpr int kFormatCgm = 1024;
inline constexpr int kFormatMetafile = 1285;
// The kit's own hard-copy options dialog and its fields.
inline constexpr int kDialogHardCopyOptions = 32110;
inline constexpr int kOptionsFile = 1301;
inline constexpr int kOptionsCommand = 1302;

// The two dialogs for a system code: away from "WIND" the metafile choice
// says that it is for Windows only (the kit's resources cannot grey it) and
// the options ask for the file; on "WIND" they ask for the print command.
std::vector<platform::ui::DialogResource> Views_Dialog_Resources(std::string_view os_code);

// The device of a format choice 1..6 (PostScript 2, SVG 3, BMP/PCX/PNG 6,
// DXF 8, CGM 9, Windows metafile 11); 0 for another value.
int Graphic_Device_Of_Choice(int choice) noexcept;

// "Save Graphic into file...": the format dialog, the save selector, the
// hard copy. 0 when a file was written, -1 when nothing was (cancelled, or
// the failure shown in the error box).
int Save_Plot_Graphics(std::string_view os_code);
// "Print...": the hard-copy options dialog ("LINU", "MACO": the PostScript
// file, "WIND": the print command), then the hard copy. 0 when printed or
// written, -1 otherwise (the failure shown in the error box).
int Print_Plot(std::string_view os_code);

}  // namespace plot::views

#endif
