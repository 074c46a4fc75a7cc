// The map display of the windowed density-map program gdensmap, without its
// windows: the program-wide fields, the map record filled from a binary map
// (".bin") or a MAP-format text map, the display state, the display grid,
// the sections (grid layers, layer sums, layers of a non-rectangular cell
// resampled on a Cartesian grid, general planes) with their contour levels,
// the isosurface scene with its linked atoms and depth shading, and the run
// of the console program fourier. Fractions of the cell, angstrom, degrees.
//
// Every failing step sets Load_Error and records its message in the
// transcript (Shown_Messages), which the window form shows in its error box
// and which the tests compare with golden files.
#ifndef DENSMAP_WINDOW_DENSMAP_WINDOW_H
#define DENSMAP_WINDOW_DENSMAP_WINDOW_H

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/atoms.h"
#include "crystal/cell.h"
#include "spacegroups/symmetry.h"

namespace densmap::window {

using tavelox::Vec3;

// Capacity of the isosurface vertex table.
inline constexpr int kMaxIsoVertices = 150000;
inline constexpr int kMaxLevels = 20;
inline constexpr int kPlanePoints = 50;
// Palette entries of the display.
inline constexpr int kBackgroundEntry = 0;
inline constexpr int kForegroundEntry = 120;
inline constexpr int kFirstLevelEntry = 197;
// Depth shades of the isosurface: the 13-step grey ramp of entries 83..95.
inline constexpr int kFirstDepthShade = 83;
inline constexpr int kLastDepthShade = 95;
// Packed grey of depth shade entry 83..95 (light at the back, dark in front).
int Depth_Shade_Colour(int entry) noexcept;

struct Program_State_Type {
  bool Load_Error = false;
  bool Input_Modified = false;
  bool Input_Cancelled = false;
  bool Run_Done = false;
  int Input_Kind = 0;  // 0 .inp, 1 .bin, 2 .asc, 3 .map
  int View_Window = -1;
  bool Settings_Changed = false;
  std::string System_Code = "UNIX";
  std::string Job_Code;
  // The folder of the file in work and the listing last shown.
  std::string Working_Directory, Output_File;
  // Messages shown to the user, in order ("Error: ..." / "Info: ...").
  std::vector<std::string> Shown_Messages;
  std::string Browser, Installation_Directory;
  // The print spooler (settings' "Spooler ="): the PostScript file's name is
  // its last argument; blank: printing keeps the file and says so.
  std::string Print_Command;
  // Name of the console program started by Run_Fourier (found on PATH).
  std::string Fourier_Program = "fourier";
};

struct Density_Map_Data_Type {
  std::string Map_Title, Program_Version;
  tavelox::cell::Cell_Type Cell;
  tavelox::symmetry::SpaceGroup_Type Space_Group;
  tavelox::atoms::Atom_List_Type Atoms;
  std::string Input_File, Binary_File, Reflection_File, Atoms_File, Ascii_File;
  // The input data's space group as typed (a Hermann-Mauguin symbol, or the
  // Hall symbol of a setting whose Hermann-Mauguin text is not unique).
  std::string Spg_Symbol;
  bool Scan_Active = false, Binary_Output = false;
  int Col_H = 0, Col_K = 0, Col_L = 0, Col_Fo = 0, Col_Fc = 0, Col_Sigma = 0, Col_Phase = 0, Col_A = 0, Col_B = 0;
  int List_Mode = 0;
  float Dist_Min = 0, Dist_Max = 0, Dist_Extra = 0;
  float F000 = 0, Scale = 1;
  int Fourier_Type = 1;
  float S_Min = 0, S_Max = 0, Sigma_Cut = 0;
  int Peak_Count = 0;
  Vec3<int> Map_Grid{};
  float Map_Min = 0, Map_Max = 0;
  std::array<float, 6> Map_Limits{};  // x start, x end, y start, y end, z start, z end
  Vec3<float> Map_Steps{};
  float Map_Mean = 0, Map_Sigma = 0;
  std::vector<float> Density;       // nx*ny*nz, i fastest
  std::vector<float> Extended_Map;  // (nx+1)*(ny+1)*(nz+1), i fastest

  float density(int i, int j, int k) const noexcept {  // 1-based, inside the grid
    return Density[static_cast<std::size_t>(i - 1) +
                   static_cast<std::size_t>(Map_Grid[0]) *
                       (static_cast<std::size_t>(j - 1) + static_cast<std::size_t>(Map_Grid[1]) * (k - 1))];
  }
  float extended(int i, int j, int k) const noexcept {  // 1-based, 1..n+1
    const std::size_t ex = static_cast<std::size_t>(Map_Grid[0]) + 1, ey = static_cast<std::size_t>(Map_Grid[1]) + 1;
    return Extended_Map[static_cast<std::size_t>(i - 1) + ex * (static_cast<std::size_t>(j - 1) + ey * (k - 1))];
  }
};

struct Level_Style_Type {
  int Colour_Index = 0, Line_Type = 0, Line_Width = 1;
};

// One isosurface table entry: x, y, depth (fractions when computed, then
// angstrom about Scene_Centre) and the code of the polygon group.
struct Iso_Vertex_Type {
  float x = 0, y = 0, depth = 0, code = 0;
};

struct Map_Display_State_Type {
  int Display_Mode = 1;
  int View_Axis = 1;
  int Layer_X = 1, Layer_Y = 1, Layer_Z = 1;
  std::array<int, 3> Oblique{};
  bool Plane_Mode = false;
  float Plane_Offset = 0, Plane_Depth_Below = 0, Plane_Depth_Above = 0;
  float Plane_U_Min = 0, Plane_U_Max = 0, Plane_V_Min = 0, Plane_V_Max = 0;
  bool Layer_Sum_Mode = false;
  int Layer_Range_Count = 1;
  std::array<float, 2> Layer_Range_From{}, Layer_Range_To{};
  int Level_Count = kMaxLevels;
  bool Sigma_Levels = false, User_Level_Range = false;
  float Density_Level_Min = 0, Density_Level_Max = 0, Sigma_Level_Min = 0, Sigma_Level_Max = 0;
  int Level_Colour_Set = 1;
  std::array<Level_Style_Type, kMaxLevels> Level_Styles{};
  std::array<int, kMaxLevels> User_Red{}, User_Green{}, User_Blue{};
  int Background_Colour = 0, Foreground_Colour = 0xFFFFFF;
  std::array<std::string, kMaxLevels> Legend_Texts;
  bool Legends_On = false, Pointer_On = false, Atoms_On = false, Peaks_On = false;
  float Iso_Sigma_Level = 1.5f;
  float View_Azimuth = -90.0f, View_Elevation = 22.5f;
  float Plot_Xmin = 0, Plot_Xstep = 0, Plot_Xmax = 0, Plot_Ymin = 0, Plot_Ystep = 0, Plot_Ymax = 0;
  float Sect_Umin = 0, Sect_Vmin = 0, Sect_Wmin = 0, Sect_Umax = 0, Sect_Vmax = 0, Sect_Wmax = 0;
  float Sect_Ustep = 0, Sect_Vstep = 0, Sect_Wstep = 0;
  float Rot_Angle_1 = 0, Rot_Angle_2 = 0;
  std::array<Vec3<float>, 3> Scene_Rotation{};  // three rows
  int Iso_Vertex_Count = 0;
  std::vector<Iso_Vertex_Type> Iso_Vertices;  // kMaxIsoVertices entries once used
  bool Neighbours_Loaded = false;
  int Neighbour_Count = 0;
  bool User_Colours_Defined = false, Iso_Limits_Set = false;
  Vec3<float> Scene_Centre{};
  std::array<std::string, 3> Plane_Point_Texts;
  Vec3<float> Plane_Normal{};
  float Plane_Constant = 0;
  int Mouse_Button = 0;
  float Mouse_X = 0, Mouse_Y = 0;
  bool Sum_All = true, Sum_Positive = false, Sum_Negative = false;
};

// The section being drawn: Section(i, j), i along u (fastest), j along v.
struct Section_Data_Type {
  std::vector<float> Section;
  std::array<int, 2> Section_Size{};
  std::array<float, kMaxLevels> Level_Values{};
  std::array<std::array<float, 2>, 4> Section_Corners{};
  int Corner_Case = 0;
  float at(int i, int j) const noexcept {  // 1-based
    return Section[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(Section_Size[0]) * (j - 1)];
  }
};

// Linked atoms of the isosurface scene (".enl").
struct Neighbour_Data_Type {
  std::vector<std::array<int, 12>> Entries;  // atom, link count, up to 10 linked entries
  std::vector<Vec3<float>> Frac, Cart;
};

// The records of the running program (one set per thread).
Program_State_Type& Program_State();
Density_Map_Data_Type& Density_Map_Data();
Map_Display_State_Type& Map_Display_State();
Section_Data_Type& Section_Data();
Neighbour_Data_Type& Neighbour_Data();
// Program-start state of all records (the tests' reset).
void Reset_Densmap_Window();
void Init_Program_State();
void Reset_Display_State();

// The transcript: "Error: " + text, "Info: " + text.
void Show_Error(std::string_view text);
void Show_Info(std::string_view text);

// Settings file: $HOME/.zts/gdensmap.set (read and written at that one path).
std::string Settings_File_Path();
// Reads the settings file (nothing when it is missing) and writes it (the
// folder made when missing; temporary name, rename). The variable fills
// Installation_Directory. Write_Settings reports a failure and returns false.
void Read_Settings(std::string_view variable = "ZENTHROP");
bool Write_Settings(std::string_view variable = "ZENTHROP");

// ---------------------------------------------------------------------------
// Maps
// ---------------------------------------------------------------------------

// Binary map name of a file: its job code (shared with fourier) + ".bin".
std::string Binary_Name_Of(std::string_view file_name);

// The three readers over the bytes of a binary map, from position pos.
// Every count is bounded by the bytes left before anything is allocated.
void Read_Map_Header(std::span<const std::uint8_t> bytes, std::size_t& pos);
void Read_Map_Density(std::span<const std::uint8_t> bytes, std::size_t& pos);
void Read_Map_Peaks(std::span<const std::uint8_t> bytes, std::size_t& pos);
void Allocate_Map_Arrays();
// An ASCII section opened (kind 2): the chosen Ascii_File must be there and
// readable, else "Opening the Ascii File" naming it (Load_Error); the map
// shown is then the binary map of the same name.
void Open_Ascii_Input();
// Reads Binary_File whole (after Run_Fourier for kind 0).
void Load_Density_Map();
void Build_Display_Grid();

// MAP file Ascii_File -> binary map Binary_File.
void Convert_Map_File();
// The current section (by View_Axis) to Ascii_File.
void Write_Section_Ascii();

// Runs Fourier_Program on Input_File from an argument vector and waits; the
// run counts only when the exit status is 0, the listing ends "finished OK"
// and the binary map the job asks for (map; blank for a job that asks for
// none) is newer than the start. Without map: the job code's ".bin".
void Run_Fourier();
void Run_Fourier(const std::string& map);

// ---------------------------------------------------------------------------
// Coordinates
// ---------------------------------------------------------------------------

Vec3<float> Frac_To_Cart(const Vec3<float>& x) noexcept;
Vec3<float> Cart_To_Frac(const Vec3<float>& x) noexcept;
Vec3<float> Rotate_About_X(const Vec3<float>& v, float angle) noexcept;
Vec3<float> Rotate_About_Y(const Vec3<float>& v, float angle) noexcept;
Vec3<float> Rotate_About_Z(const Vec3<float>& v, float angle) noexcept;
Vec3<float> Rotate_Y_Then_Z(const Vec3<float>& v) noexcept;
Vec3<float> Rotate_Z_Then_Y(const Vec3<float>& v) noexcept;
float Section_Value_At(float x, float y) noexcept;

// ---------------------------------------------------------------------------
// Sections and levels
// ---------------------------------------------------------------------------

// Section limits, plot window, Section and Level_Values of the current view
// (steps 2 and 4-9 of a drawing); the drawing then hands them to the kit.
void Build_Map_Section();
void Set_Section_Limits();
void Add_Oblique_Layer(int layer, int& size_u, int& size_v);
void Plane_Section();
void Set_Contour_Levels();
// What dialogs 108 (layer sum: From, To and the rule 1 all, 2 positive,
// 3 negative) and 101 (plane through three fractional points, window
// radius in angstrom) do on OK. False, with the message shown and the
// section left as it was, for a refused entry.
bool Apply_Layer_Sum(float from, float to, int rule);
// Dialog 110 on OK: the six limits (x min, x max, y min, ...), the steps
// from them and the display grid rebuilt; the layers start again at 1.
void Apply_Map_Limits(const std::array<float, 6>& limits);
bool Apply_Plane_Points(const Vec3<float>& p1, const Vec3<float>& p2, const Vec3<float>& p3, float radius);

// ---------------------------------------------------------------------------
// Isosurface scene
// ---------------------------------------------------------------------------

int Depth_Colour_Index(float d, float d_min, float d_max) noexcept;
void Compute_Isosurface(const std::array<float, 6>* box);
// What dialogs 120 and 121 do on OK: a new level in sigma (false when it is
// within 1e-4 of the old one: nothing changes), and the box of side range
// (angstrom) about a fractional centre, returned as x1, x2, y1, y2, z1, z2.
bool Apply_Iso_Level(float sigma_level);
std::array<float, 6> Apply_Iso_Limits(const Vec3<float>& centre, float range);
void Read_Neighbour_File();
void Place_Neighbour_Atoms();
void Rotate_Scene();
// Applies one drag step (mode 4): dx, dy in graphics units, button 1 or 3.
void Drag_Scene(float dx, float dy, int button);

// One filled polygon (3 or 4 corners) or line of the scene, in draw order.
struct Scene_Polygon {
  int corners = 0;  // 3 or 4
  std::array<float, 8> xy{};
  int colour = 0;   // palette entry
};
// The polygons Draw_Isosurface_Scene paints; only stored vertices are used.
void Scene_Polygons(std::vector<Scene_Polygon>& out);

}  // namespace densmap::window

#endif
