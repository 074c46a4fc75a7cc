// The Quick View PRF window's model: the scan of a folder for profile files
// (".prf" then ".xrf", at most 2000, with progress dialog 120), the list of
// the files the profile reader accepts with their temperature texts, the
// file on display with its full-view and zoom limits, previous and next
// with the enabled states of their tool-bar commands, the status-bar texts,
// and the hand-over of the file on display to the main window as its PRF
// profile (with the question before a loaded PRF profile is overwritten).
#ifndef PLOT_SHELL_SHELL_QUICK_VIEW_H
#define PLOT_SHELL_SHELL_QUICK_VIEW_H

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_resources.h"
#include "plot/profile_tools/records/profile_tools_records.h"

namespace plot::shell {

inline constexpr int kQvChooseDirectory = 40127, kQvPrevious = 40103, kQvNext = 40131;
inline constexpr int kQvToMain = 40126, kQvClose = 40114;
inline constexpr int kDialogQvProgress = 120, kQvProgressBar = 1221;
inline constexpr int kQvToolBar = 30105;
// The window's own status bar: file and temperature, position, X=, Y=.
inline constexpr int kQvStatusBar = 30106;
inline constexpr int kQvMaxFiles = 2000;

struct Qv_Limits {
  float x_low = 0, x_high = 0, y_low = 0, y_high = 0;
  friend bool operator==(const Qv_Limits&, const Qv_Limits&) = default;
};

struct Quick_View_State {
  std::string Directory;
  std::vector<std::string> Files;         // accepted names, in scan order
  std::vector<std::string> Temperatures;  // one 40-character text a file
  int Current = 0;                        // 1-based; 0 none shown
  profile_tools::Diffraction_Pattern_Type Mono;
  profile_tools::PRF_Profile_Type Prf;
  Qv_Limits Full, Zoom, Plotted;
  // The enabled states of the window's tool-bar commands.
  bool Previous_Enabled = false, Next_Enabled = false, To_Main_Enabled = false;
  std::array<std::string, 4> Status{};  // the four status-bar parts, as on the bar
  int Bitmap = 0;                         // the picture of the last drawing (0 none)
  int Window = 0;                         // the child window while open (0 closed)
  bool Band = false;                      // a zoom band is being dragged
  float Band_X0 = 0, Band_Y0 = 0;         // its anchor in plot units
  // The kit's font code and style value the last drawing's texts asked for
  // (Qv_Font_Code, Qv_Style_Code of the title and scale preferences).
  int Title_Font = 101, Scale_Font = 101, Scale_Style = 0;
  int Count() const noexcept { return static_cast<int>(Files.size()); }
};
Quick_View_State& Quick_View();

// "   Temperature: " T " K -- " T - 273.16 " C", numbers (f8.2).
std::string Qv_Temperature_Text(float kelvin);
// Three digits with leading zeros.
std::string Qv_Position_Text(int n);

// The preferences' font choice 1..4 as the kit's font code 101..104, and
// the style choice 1..9 as the kit's style value (0, 1, 2, 4, 8, 3, 7, 6,
// 5); a choice outside the range is taken as the nearer end.
int Qv_Font_Code(int choice);
int Qv_Style_Code(int choice);
// The axis labels of the small plot by the pattern's scattering variable
// ("2theta", "TOF" or "mono", in any case; blank for anything else).
struct Qv_Axis_Labels {
  std::string x, y;
  friend bool operator==(const Qv_Axis_Labels&, const Qv_Axis_Labels&) = default;
};
Qv_Axis_Labels Qv_Labels(std::string_view scattering_variable);
// The scale of one axis over lo..hi: a round step (1, 2 or 5 times a power
// of ten) for about six intervals, and the ticks lo..hi at its multiples
// with their numbers (as many decimals as the step needs). Empty for an
// empty or non-finite range.
struct Qv_Tick {
  double value;
  std::string text;
  friend bool operator==(const Qv_Tick&, const Qv_Tick&) = default;
};
std::vector<Qv_Tick> Qv_Scale(double lo, double hi);

// Scans a folder (the folder chooser's answer) as the directory command
// does; false when the folder was refused or nothing was accepted.
bool Qv_Scan_Directory(std::string_view directory);
// The directory command: the chooser, then the scan.
void Qv_Choose_Directory();
// Next (+1) or previous (-1); nothing outside the list.
void Qv_Step(int direction);
// "Set PRF file to Main Window".
void Qv_Set_To_Main();
// Right click: back to the full view; a band from (x0, y0) to (x1, y1) in
// plot units: the zoom, unless narrower than 0.02 in x.
void Qv_Full_View();
void Qv_Zoom(float x0, float y0, float x1, float y1);

// Draws the file on display within the limits into Bitmap (width x height
// pixels) and remembers them as the plotted limits: the background, the
// plot area in the foreground colour, the excluded regions, the observed,
// calculated and difference curves, the reflection marks, the frame and
// the title, the scale ticks and numbers of both axes and the axis labels.
// Nothing without a file on display.
void Plot_QVPRF(const Qv_Limits& limits, int width = 400, int height = 300);

// The start picture: "Select the directory to view" on the background.
void Show_QVPRF_Empty();
// Opens the child window "Quick View PRF Window" with its start picture;
// the program's loop hands the window's messages to ihand_winqvprf and the
// root window hands it the window's commands (40127, 40103, 40131, 40126,
// 40114) while it is open.
void Open_Win_QVPRF();
void ihand_winqvprf(const platform::ui::Message& m);
// A command of the window; false when m is not one of them.
bool Quick_View_Command(int command);
void Close_Win_QVPRF();

// The widths of the window's status bar parts (pixels; -1 the rest).
std::span<const int> Qv_Status_Widths() noexcept;

// The window's tool bar 30105 in its order, 0 for a separator, with the
// tool tips; the pictures are 16 x 16 PNG files drawn once per run into the
// temporary folder (empty when one cannot be written).
struct Qv_Tool_Button {
  int command;
  const char* tip;
};
std::span<const Qv_Tool_Button> Qv_Toolbar_Buttons() noexcept;
std::string Qv_Toolbar_Picture(int command);

std::vector<platform::ui::DialogResource> Quick_View_Dialog_Resources();
void Reset_Quick_View();

}  // namespace plot::shell

#endif
