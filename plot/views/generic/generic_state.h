// The generic-graphics window's state and its two file readers: the generic
// data file (.gdf, keyword lines and curve blocks "{/" ... "/}") and the file
// of sequential-refinement results (.seq, one "new_ref" block per
// refinement, from which the user picks an x quantity and up to 40 y ones),
// and the four kinds of graph drawn from the state: x-y, histogram, polar
// and pie. A reader that fails leaves the curves already loaded unchanged.
#ifndef PLOT_VIEWS_GENERIC_GENERIC_STATE_H
#define PLOT_VIEWS_GENERIC_GENERIC_STATE_H

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plot::views::generic {

inline constexpr int kMaxCurves = 40;
inline constexpr std::size_t kLineLength = 132;
// The most characters of a quantity's name a sequential file gives.
inline constexpr int kSeqNameLength = 50;

struct Seq_Block {
  int first = 0, last = 0;  // line numbers from 1
};
// Five flags per quantity: x chosen, y chosen, error bar, marker, legend.
struct Seq_Flags {
  int x = 0, y = 0, errbar = 0, marker = 0, legend = 0;
};

struct Generic_Graphics_State {
  int window = 0;
  std::string Plot_Type = "polyl";  // polyl, scatt, histo, polar, piech
  std::array<bool, kMaxCurves> Show_Legend{}, Show_Errbar{}, Show_Marker{}, Scatter_Only{};
  std::array<std::string, kMaxCurves> Legend_Text{};
  int N_Plots = 0;
  std::array<int, kMaxCurves> N_Points{};
  std::string Plot_Title, Legend_X, Legend_Y;
  std::string Data_File_Name;
  // Point i (from 0) of curve j (from 0) at [j * Rows + i].
  int Rows = 0;
  std::vector<float> Curve_X, Curve_Y, Curve_Sigma;
  std::vector<std::string> File_Lines;  // each cut to 132 characters, trailing blanks removed
  std::vector<Seq_Block> Seq_Blocks;
  std::vector<std::string> Seq_Names;
  std::vector<Seq_Flags> Seq_Selection;
  int Seq_Nphase = 0;

  float x(int i, int j) const noexcept { return Curve_X[static_cast<std::size_t>(j * Rows + i)]; }
  float y(int i, int j) const noexcept { return Curve_Y[static_cast<std::size_t>(j * Rows + i)]; }
  float sigma(int i, int j) const noexcept { return Curve_Sigma[static_cast<std::size_t>(j * Rows + i)]; }
};
Generic_Graphics_State& Generic_State();

// The state as after opening the window: kind "polyl", no flags, no curves,
// blank titles and file name.
void Reset_Generic_Graphics();

// Readers of a file (0 read, 1 failed with the reason in message, which
// names the file and, where one is at fault, the line).
int Read_Generic_Data_File(std::string_view file_name, std::string& message);
// The same on lines already in memory (the file name only for messages).
int Read_Generic_Data_Lines(std::span<const std::string> lines, std::string_view file_name, std::string& message);

// The selection of the .seq quantities: called with the state holding the
// names and their flags (Seq_Names, Seq_Selection, Plot_Type and the three
// titles); it lets the user change them and returns false on Cancel. The
// window installs the dialog; without one the selection stands as it is.
using Seq_Selection_Dialog = bool (*)(Generic_Graphics_State& state);
void Set_Seq_Selection_Dialog(Seq_Selection_Dialog dialog) noexcept;
// Ticks or clears the y box of quantity k (from 0) as the dialog does: a
// 41st is refused (false, message "Maximum number of curves attained!").
bool Seq_Set_Y(Generic_Graphics_State& state, int k, bool on, std::string& message);
// Makes quantity k the only x quantity (on) or leaves none (off).
void Seq_Set_X(Generic_Graphics_State& state, int k, bool on);

// first_load false: the lines, blocks, names and selections of the last
// reading are used again (the window's Reload).
int Read_Sequential_File(std::string_view file_name, bool first_load, std::string& message);
int Read_Sequential_Lines(std::span<const std::string> lines, bool first_load, std::string_view file_name,
                          std::string& message);

// The lower-cased four characters from the last "." of the name's own part
// (".gdf", ".seq"; blank without one: a "." in a folder name does not count).
std::string Generic_File_Extension(std::string_view name);

// The four graphs into the current drawing target (cleared first), and the
// dispatch by Plot_Type (another kind draws nothing and returns false).
struct Generic_Limits {
  double x0 = 0, x1 = 1, y0 = 0, y1 = 1;
};
// The data ranges the x-y graph and the histogram take (the histogram from
// the smaller of 0 and its lowest value).
Generic_Limits Generic_XY_Limits();
Generic_Limits Generic_Histogram_Limits();
void Draw_Generic_XY();
void Draw_Generic_Histogram();
void Draw_Generic_Polar();
void Draw_Generic_Pie();
bool Draw_Generic_Graph();
// The window's title screen: program name, "Generic Graphics Mode", version.
void Draw_Generic_Title_Screen();

}  // namespace plot::views::generic

#endif
