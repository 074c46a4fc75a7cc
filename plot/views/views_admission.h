// The common abscissa of the loaded profiles: the admission of a newly read
// profile into the present x-space (the first profile fixes it; a later one
// is admitted, converted into a present d-, q- or s-space, or refused with
// a two-line reason), with the wavelength and dtt prompts (dialogs 124 and
// 134), and the conversion of every loaded profile into another x-space.
// A conversion into 2theta or TOF needs the quantity that variable is
// measured with: every profile must have been read in that variable (its
// own wavelength, or dtt1 and dtt2); otherwise nothing is converted and the
// message names the profiles. Before a conversion out of 2theta or TOF
// every wavelength or dtt1 must be above 0.
#ifndef PLOT_VIEWS_VIEWS_ADMISSION_H
#define PLOT_VIEWS_VIEWS_ADMISSION_H

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/ui_resources.h"
#include "plot/views/views_convert.h"

namespace plot::views {

inline constexpr int kDialogSetLambda = 124;
inline constexpr int kDialogSetDtt = 134;
inline constexpr int kFieldLambda = 1314;
inline constexpr int kFieldFilename = 1315;
inline constexpr int kFieldDtt1 = 1316;
inline constexpr int kFieldDtt2 = 1317;

// Dialogs 124 "Set lambda to..." and 134 "Set dtt1/dtt2 to...".
std::vector<platform::ui::DialogResource> Admission_Dialog_Resources();

// Refused (error true) with the reason in message unless Conversion[0] > 0.
void Check_Profile_Wavelength(const Pattern& p, std::string_view name, bool& error, std::string& message);
void Check_Profile_Dtt(const Pattern& p, std::string_view name, bool& error, std::string& message);

// The admission of the newest profile: error false when admitted; message
// "noerror" when admitted unconverted, the reason when refused, left as it
// was when admitted through a conversion.
void Check_Profile_Xspace(Pattern& p, Prf_Record& r, bool& error, std::string& message);

// The conversion of profiles 1..nperfiles into target ("2theta", "TOF",
// "d-space", "q-space", "s-space"); error false when converted.
void Convert_Xspace(std::string_view target, bool& error, std::string& message);

// The grid dialogs 129 "Convert Xspace" (file, wavelength 1 and 2 of every
// profile, "Set all" from field 1327) and 135 "Convert Xspace from TOF"
// (file, dtt1, dtt2; "Set all" from fields 1306 and 1307). They run their
// own loop: "Set all" fills every row, OK stores the rows into the
// profiles, Cancel (or a close request) stores nothing.
inline constexpr int kDialogWavelengthGrid = 129;
inline constexpr int kDialogDttGrid = 135;
inline constexpr int kWavelengthGrid = 1305;
inline constexpr int kDttGrid = 1318;
inline constexpr int kSetAllWavelength = 1327;
inline constexpr int kSetAllDtt1 = 1306;
inline constexpr int kSetAllDtt2 = 1307;
inline constexpr int kSetAllButton = 1328;
std::vector<platform::ui::DialogResource> Grid_Dialog_Resources();
// "Change wavelength" and "Change ddt1/dtt2": cancelled true after Cancel.
void Edit_Wavelengths_Grid(bool& cancelled);
void Edit_Dtt_Grid(bool& cancelled);

// The checks before a conversion out of 2theta or TOF: nothing shown when
// every wavelength (dtt1) is above 0; otherwise the grid, and failed after
// Cancel or with values still 0 or less (the files named in message).
void Check_Conversion_Wavelengths(bool& failed, std::string& message);
void Check_Conversion_Dtt(bool& failed, std::string& message);

}  // namespace plot::views

#endif
