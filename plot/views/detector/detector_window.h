// The 2-D detector window of vellumar: the child window "Graphics in 2D"
// with its control dialog 165 and a graphics pane, its own message loop, the
// image of one frame drawn as a filled colour map, the omega-scan and
// cross-section curves, the instrument choice and the data directory, the
// numor search, the reading of a numor range with all its frames, browsing
// numors and frames, the frame of the largest count, the header texts, the
// progress dialog 166 and the UB matrix typed in dialog 181.
//
// The kit splits only the main window, so the detector window is a child
// window that is itself the graphics pane, and dialog 165 is shown modeless
// beside it as the control pane: its push buttons and field changes reach
// the window's loop as messages of window 165.
//
// Arrays of this module are 1-based where the window's fields show numbers
// (numors, frames, pixels); the image is kept row by row, column index
// fastest: Detector_Image[(j - 1) * Detector_NX + (i - 1)] is pixel (i, j).
#ifndef PLOT_VIEWS_DETECTOR_DETECTOR_WINDOW_H
#define PLOT_VIEWS_DETECTOR_DETECTOR_WINDOW_H

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/core_matrix.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_resources.h"
#include "rawdata/rawdata.h"

namespace plot::views::detector {

namespace rd = tavelox::rawdata;

// ---- Dialogs and controls
inline constexpr int kDialogDetector = 165;
inline constexpr int kDialogProgress = 166;
inline constexpr int kDialogUB = 181;

inline constexpr int kInstrumentCombo = 1577;
inline constexpr int kLoadSettings = 1656;
inline constexpr int kInstrumentFile = 1657;
inline constexpr int kInstrumentFileButton = 1658;
inline constexpr int kSearchNumor = 1620;
inline constexpr int kYearCombo = 1626;
inline constexpr int kCycleCombo = 1627;
inline constexpr int kSearchButton = 1628;
inline constexpr int kDataDirectory = 1579;
inline constexpr int kDataDirectoryButton = 1578;
inline constexpr int kNumorInitial = 1580;
inline constexpr int kNumorFinal = 1581;
inline constexpr int kReadFrom = 1582;
inline constexpr int kReadTo = 1583;
inline constexpr int kReadButton = 1584;
inline constexpr int kReadLamp = 1592;
inline constexpr int kDisplayNumor = 1585;
inline constexpr int kFirstNumor = 2023, kPreviousNumor = 2017, kNextNumor = 2019, kLastNumor = 2021;
inline constexpr int kDisplayFrame = 1586;
inline constexpr int kFirstFrame = 2022, kPreviousFrame = 2016, kNextFrame = 2018, kLastFrame = 2020;
inline constexpr int kMaximumFrame = 2024;
inline constexpr int kHeaderField = 1587, kTitleField = 1588, kReflectionField = 1641, kAnglesField = 1589;
inline constexpr int kFramesField = 1596, kScanTypeField = 1590, kWavelengthField = 1591;
inline constexpr int kSpaceCombo = 1648;
inline constexpr int kViewRadio = 1649;  // one radio group "H-View", "K-View", "L-View" (1649..1651)
inline constexpr int kViewK = 1650, kViewL = 1651;
inline constexpr int kAcceptView = 1652, kProjection = 1653, kReadUB = 1654;
inline constexpr int kPreferencesButton = 1597;
inline constexpr int kProgressBar = 1595;
inline constexpr int kUBText = 1655;

// The 18 numor and frame controls, in the order they are greyed and enabled.
inline constexpr std::array<int, 18> kNumorControls{2023, 2017, 2019, 2021, 1585, 2022, 2016, 2018, 2020,
                                                    2024, 1586, 1587, 1588, 1641, 1589, 1596, 1591, 1590};

// Colours of the read lamp (label 1592).
inline constexpr int kLampRed = 255;
inline constexpr int kLampGreen = 0x00FF00;

inline constexpr int kPathPoints = 50;

// ---- The drawing coordinate systems of the window
struct Detector_View_Type {
  float Area_X1 = 0, Area_X2 = 1, Area_Y1 = 0, Area_Y2 = 1;          // graphics area
  float Units_X1 = 0, Units_X2 = 1, Units_Y1 = 0, Units_Y2 = 1;      // graphics units
  float Spare_Low = 0, Spare_High = 1;                               // never used by a drawing
  float Frame_X1 = 0, Frame_X2 = 1, Frame_Y1 = 0, Frame_Y2 = 1;      // plot-frame fractions
  float Plot_X1 = 0, Plot_X2 = 1, Plot_Y1 = 0, Plot_Y2 = 1;          // presentation-graphics area
  float Z_Low = 0, Z_High = 1;                                        // colour scale
  friend bool operator==(const Detector_View_Type&, const Detector_View_Type&) = default;
};
// Records 1 the image, 2 the omega-scan curve, 3 the cross-section curve.
using Detector_View_Table = std::array<Detector_View_Type, 3>;

struct Path_Point {
  float x = 0, y = 0;
};

struct Detector_Window_State {
  // Windows: the child window (also the graphics pane) and the two panes
  // (1 the control dialog's number, 2 the graphics pane).
  int Detector_Child_Window = 0;
  std::array<int, 2> Detector_Panes{};
  int Curve_Window = -1;
  int Surface_Window = -1;
  // Display state.
  int Display_Kind = 0;
  int Intensity_Scale = 0;
  int Aux_Plot = 0;
  int Select_Mode = 0;
  bool Image_Shown = false;
  bool Reciprocal_Space = false;
  bool Projection_Mode = false;
  bool View_Along_H = false, View_Along_K = false, View_Along_L = true;
  bool Load_Instrument_Settings = false;
  bool Numors_Loaded = false;
  bool Instrument_Known = false;
  tavelox::Mat3<float> User_UB{};
  bool User_UB_Set = false;
  int Max_Pixel = 0, Max_Frame = 0;
  int Lamp_Colour = kLampRed;
  // Instrument and image.
  tavelox::textio::FixedText<12> Detector_Instrument;
  int Detector_NX = 0, Detector_NY = 0;
  int Pixels_Per_Frame = 0;
  float Image_Xmin = 1, Image_Xmax = 1, Image_Ymin = 1, Image_Ymax = 1;
  std::vector<float> Detector_Image;  // Detector_NX x Detector_NY, column index fastest
  std::vector<float> Pixel_X, Pixel_Y;
  std::vector<float> Axis_H, Axis_K, Axis_L;
  int Cut_Count_H = 0, Cut_Count_K = 0, Cut_Count_L = 0;
  // Averaged intensities on the reciprocal-space grid, h fastest, then k, then l.
  std::vector<float> HKL_Grid;
  std::vector<float> Curve_Work;
  std::array<Path_Point, kPathPoints> Curve_Path{};
  std::array<float, kPathPoints> Cross_Section_Values{};
  std::array<std::string, 100> Year_List;
  // Data directory and numors.
  int Listed_File_Count = 0;
  std::vector<std::string> Listed_Names;
  std::vector<int> Listed_Numbers;
  int First_Read_Numor = 0, Last_Read_Numor = 0;
  int Numors_Read = 0;
  // The records of the range read; for KP3 each is the frame record of the
  // powder record of the same index in Powder_Numors (which keeps no counts).
  std::vector<rd::SXTAL_Numor_Type> SXTAL_Numors;
  std::vector<rd::Powder_Numor_Type> Powder_Numors;
  int Current_Numor = 0;
  int Current_Numor_Index = 0;
  int Current_Frame = 0;
  int Frames_Shown = 0;
  std::string Instrument_File_Name;
  std::string Found_Path;
  // The plot frame's fractions while the window draws (left, right, bottom, top).
  float Frame_Left = 0.15f, Frame_Right = 0.85f, Frame_Bottom = 0.15f, Frame_Top = 0.85f;
  // The image's drawing style: title, colours of the bands and of the frame.
  std::string Contour_Title;
  int Background_Colour = 0xFFFFFF;
  int Foreground_Colour = 0xFFFFFF;
  std::vector<int> Band_Colours;  // as many bands as entries; the defaults of the contour preferences
  // Texts of the title screen (the program's configuration).
  std::string Program_Title = "Vellumar-2006";
  std::string Program_Version = "Version: 0.50";
  std::string Program_Date = "June 2013";
  // Work space of the drawing (kept, so a redraw allocates nothing new).
  std::vector<double> Section_Work;
};
Detector_Window_State& Detector_State();
Detector_View_Table& Detector_Views();
// Set by a successful numor read; the plotting shell reads it.
extern bool Detector_Data_Loaded;

// What the window calls of the plotting shell and of the parts that join it
// later (tool bar, mouse, contour drawing, surface); each may be left empty.
struct Detector_Hooks {
  void (*show_recent_files_menu)() = nullptr;  // rewrites the File menu's recent files
  void (*set_graph_none)() = nullptr;          // the main window's empty state
  void (*preferences_dialog)() = nullptr;      // the tabbed preferences dialog
  void (*toolbar_command)(const platform::ui::Message&) = nullptr;
  void (*mouse_event)(const platform::ui::Message&) = nullptr;
  void (*attach_toolbar)() = nullptr;          // the detector tool bar on the graphics pane
  void (*plot_contour)() = nullptr;            // draws the image of Current_Frame (else the frame itself)
  void (*plot_surface)() = nullptr;
};
void Set_Detector_Hooks(const Detector_Hooks& hooks) noexcept;
const Detector_Hooks& Detector_Hook_Table() noexcept;

// Dialogs 165, 166 and 181, for the program's resource table.
std::vector<platform::ui::DialogResource> Detector_Dialog_Resources();

// ---- The window (opening, loop, leaving)
void Detector_Window_Main();
// Its two halves: the opening (windows, dialog, title screen) and the
// leaving (windows closed, the main window's empty state and title screen).
void Detector_Window_Open();
void Detector_Window_Leave();
// One message of the window's loop; false when it closes the window.
bool Detector_Dispatch(const platform::ui::Message& m);
void Detector_Title_Screen();
void Detector_Expose(const platform::ui::Message& m);
void Detector_Resize(const platform::ui::Message& m);

// ---- The view table
void Reset_Detector_View(int n);
Detector_View_Type Get_Detector_View(int n);
void Set_Detector_View(int n, const Detector_View_Type& v);
bool Point_In_Image_Area(float x, float y);

// ---- Image and curves
// The nearest integer, halves away from zero.
int Nearest_Integer(double x) noexcept;
void Draw_Detector_Image(float x1, float x2, float y1, float y2);
void Compute_Detector_Curve();
void Plot_Detector_Curve();
// Frame f (1-based) of the current numor into Detector_Image, with the pixel
// grid 1..n of detector space.
void Set_Pixel_Grid();
bool Load_Frame_Image(int frame);

// ---- Instrument, directory and field changes
struct Instrument_Choice {
  std::string_view item;
  std::string_view name;
  int nx = 0, ny = 0;
  bool known = false;
};
const std::array<Instrument_Choice, 8>& Instrument_Table() noexcept;
void Detector_Field_Changed(const platform::ui::Message& m);
void Scan_Data_Directory(bool keep);
// The integer a whole file name reads as; -1 when it is not one.
int Numor_Of_Name(std::string_view name) noexcept;

// ---- Push buttons, numors and frames
void Numor_Dialog_Command(int button);
void Read_Numor_Range();
void Set_Numor_Fields_State(bool enabled);
int Find_Loaded_Numor(int numor);
// The frame and pixel (1-based) of the first largest count of a record,
// frames outer and pixels inner; frame 1, pixel 1 for an empty record.
struct Count_Maximum {
  int frame = 1;
  int pixel = 1;
  double value = 0;
};
Count_Maximum Find_Count_Maximum(const rd::SXTAL_Numor_Type& numor) noexcept;
// Per pixel the sum of all frames of a record, in 64-bit reals (sums resized
// to the record's pixel count).
void Sum_Numor_Frames(const rd::SXTAL_Numor_Type& numor, std::vector<double>& sums);
void Maximum_Search();
// The section (1-based, along the view axis) of the largest cell of HKL_Grid
// (l outermost, then k, h innermost; the first largest wins); 1 for none.
int Grid_Maximum_Section();
void Show_Frame_Info();
void Show_Numor_Info();
void Refresh_Detector_Views();
void Read_UB_Matrix_Dialog();
// The texts of the information fields of a record at a frame.
std::string Angles_Text(const rd::SXTAL_Numor_Type& numor, int frame);
std::string Reflection_Text(const rd::SXTAL_Numor_Type& numor);
// The three rows of a UB matrix as dialog 181 shows them.
std::string UB_Text(const tavelox::Mat3<float>& ub, std::string_view separator);
// Reads a pasted UB matrix; false with the box's message when a row is
// unreadable or the matrix singular (|det| < 1e-5).
bool Parse_UB_Text(std::string_view text, tavelox::Mat3<float>& ub, std::string& message);

// ---- Numors of the powder instrument KP3
// A KP3 numor is read with the powder reader and shown as the frames of a
// frame record: its counts (cell, frame) are the pixels of each frame,
// cell (j - 1) * Detector_NX + i being pixel (i, j). Such a record carries
// "KP3" as its instrument and no UB matrix, so it is shown in detector
// space only (no Miller indices, no reciprocal-space maps).
bool Is_Powder_Instrument(std::string_view name) noexcept;
bool Is_Powder_Record(const rd::SXTAL_Numor_Type& record);
// The powder record as a frame record: header, title, scan type, angles,
// wavelength, sizes and per-frame values copied, the counts handed over
// (the powder record keeps none). file becomes the record's file name.
void Powder_Numor_As_Frames(rd::Powder_Numor_Type& powder, std::string_view file, rd::SXTAL_Numor_Type& frames);
// One numor file of a range into its frame record: for instrument KP3 with
// the powder reader (into *powder when given) and refused unless it holds
// at least one frame of nx x ny cells; for the others with the
// single-crystal reader, refused unless its frames hold nx x ny pixels.
// False with the message to show (the reader's, or one naming the
// instrument and the file); the numor module's error state is left as the
// reader left it.
bool Read_Range_Numor(const std::string& file, std::string_view instrument, int nx, int ny,
                      rd::SXTAL_Numor_Type& frames, rd::Powder_Numor_Type* powder, std::string& message);

// Everything back to program start (the tests' reset).
void Reset_Detector_State();

}  // namespace plot::views::detector

#endif
