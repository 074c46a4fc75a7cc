// The peak and background-point files of the calculation tools: the peak
// list in a plain layout or as the input of the propagation-vector program
// or of the three outside indexing programs (each with its dialog of
// parameters: 164, 150, 167, 168), and the background points (".bgr").
// Every header names profile 1. Files are written under a temporary name
// and renamed, after the overwrite question when one exists.
#ifndef PLOT_SHELL_SHELL_PEAK_FILES_H
#define PLOT_SHELL_SHELL_PEAK_FILES_H

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/ui_resources.h"

namespace plot::shell {

inline constexpr int kDialogDicvol = 150;
inline constexpr int kDialogPropamon = 164;
inline constexpr int kDialogIto = 167;
inline constexpr int kDialogTreor = 168;

// The wavelengths of the indexing inputs by the peak type of the search
// (1 single peaks, 2 Cu, 3 Mo, 4 Co doublets): the "! WAVE:" line's two
// wavelengths and ratio, and the dialogs' wavelength (K-alpha1 for every
// anode, from the shared tube-line table; profile 1's first wavelength for
// single peaks).
struct Indexing_Wavelengths {
  float lambda1 = 0.0f, lambda2 = 0.0f, ratio = 1.0f, dialog = 0.0f;
};
Indexing_Wavelengths Indexing_Wavelength_Table(int peak_type, float profile_lambda);

// "dd/mm/yyyy at hh:mm:ss " in the program's (I2,A,I2,A,I4,A,3(I2,A)) form,
// from the platform clock.
std::string Peak_File_Date_Text();

// keyword: "FreeFormat", "DicvolFormat", "ItoFormat", "propamonFormat" or
// "TreorFormat". error false with message = the written file's name on
// success; file_name receives it too.
void Save_Peaks_File(std::string_view keyword, bool& error, std::string& message, std::string* file_name = nullptr);
void Save_Background_Points(bool& error, std::string& message);

// The "Save peaks" and "Save background" items of the root window (40010,
// 40098, 40160, 40177, 40191, 40002): the file, then for the program
// formats the question and the run. True when command was one of them.
bool Peak_File_Command(int command);

std::vector<platform::ui::DialogResource> Peak_File_Dialog_Resources();

}  // namespace plot::shell

#endif
