// The records of gdensmap's map display, their resets, the transcript of
// the messages shown, the settings path and the coordinate helpers.
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "densmap/window/densmap_window.h"
#include "densmap/window/densmap_window_draw.h"

namespace densmap::window {

namespace {
// Keeps the window's five state records in one object per thread and hands them out by reference,
// so callers on a thread share the same data. The resets differ in reach: one renews the program
// record, one sets named display fields, and the full one replaces all five records. The
// coordinate helpers read the cell matrices and rotation angles from these records at each call,
// so the records must be filled first.
struct Records {
  Program_State_Type program;
  Density_Map_Data_Type map;
  Map_Display_State_Type display;
  Section_Data_Type section;
  Neighbour_Data_Type neighbours;
};
Records& records() {
  thread_local Records r;
  return r;
}
// Turns rounding residue within 1e-4 into exactly 0: -0.00005 becomes 0, 0.0002 stays.
float zero_small(float v) noexcept { return std::fabs(v) <= 1e-4f ? 0.0f : v; }
constexpr float kDeg = std::numbers::pi_v<float> / 180.0f;
}  // namespace

Program_State_Type& Program_State() { return records().program; }
Density_Map_Data_Type& Density_Map_Data() { return records().map; }
Map_Display_State_Type& Map_Display_State() { return records().display; }
Section_Data_Type& Section_Data() { return records().section; }
Neighbour_Data_Type& Neighbour_Data() { return records().neighbours; }

int Depth_Shade_Colour(int entry) noexcept {
  if (entry < kFirstDepthShade || entry > kLastDepthShade) return 0;
  // 13 greys from 40 (entry 83, nearest) to 232 (entry 95, farthest) in steps of 16.
  const int g = 40 + 16 * (entry - kFirstDepthShade);
  // The same grey goes into all three bytes: entry 84 has g = 56 and gives 3684408.
  return g + 256 * g + 65536 * g;
}

void Init_Program_State() {
  Program_State_Type& p = Program_State();
  // Must be a copy, since the next statement overwrites the record; the message transcript is lost
  // with it.
  const std::string program = p.Fourier_Program;
  p = Program_State_Type{};
  p.Fourier_Program = program;
}

// Fields not named here, such as the level styles, the scene rotation and the rotation angles,
// keep their values.
void Reset_Display_State() {
  Map_Display_State_Type& d = Map_Display_State();
  d.Display_Mode = 1;
  d.Layer_Sum_Mode = d.Legends_On = d.Pointer_On = d.Atoms_On = d.Peaks_On = d.Plane_Mode = false;
  d.Sigma_Levels = d.User_Level_Range = d.User_Colours_Defined = d.Neighbours_Loaded = d.Iso_Limits_Set = false;
  for (auto& t : d.Plane_Point_Texts) t.clear();
  d.Layer_Range_Count = 1;
  d.View_Axis = 1;
  d.Layer_X = d.Layer_Y = d.Layer_Z = 1;
  d.Oblique = {0, 0, 0};
  d.Level_Count = kMaxLevels;
  d.Iso_Sigma_Level = 1.5f;
  d.View_Azimuth = -90.0f;
  d.View_Elevation = 22.5f;
}

void Reset_Densmap_Window() {
  // Comes first because the lines below write into the fresh records. Unlike Init_Program_State,
  // this does not carry Fourier_Program over.
  records() = Records{};
  Reset_Display_Module();
  Map_Display_State_Type& d = Map_Display_State();
  for (int i = 0; i < kMaxLevels; ++i) d.Level_Styles[static_cast<std::size_t>(i)].Colour_Index = kFirstLevelEntry + i;
  d.Scene_Rotation = {Vec3<float>{1, 0, 0}, Vec3<float>{0, 1, 0}, Vec3<float>{0, 0, 1}};
}

void Show_Error(std::string_view text) { Program_State().Shown_Messages.push_back("Error: " + std::string(text)); }
void Show_Info(std::string_view text) { Program_State().Shown_Messages.push_back("Info: " + std::string(text)); }

std::string Settings_File_Path() {
  const char* home = std::getenv("HOME");
  std::string dir = home != nullptr ? std::string(home) : std::string(".");
  // Drops one trailing slash so the join does not double it; a HOME of "/" gives
  // "/.zts/gdensmap.set".
  if (!dir.empty() && dir.back() == '/') dir.pop_back();
  return dir + "/.zts/gdensmap.set";
}

Vec3<float> Frac_To_Cart(const Vec3<float>& x) noexcept {
  const auto& m = Density_Map_Data().Cell.Cr_Orth_cel;
  Vec3<float> r{};
  for (int i = 0; i < 3; ++i) r[i] = zero_small(m[i][0] * x[0] + m[i][1] * x[1] + m[i][2] * x[2]);
  return r;
}

// The cut to zero applies to fractions here: on an axis of length 50 it swallows shifts up to
// 0.005.
Vec3<float> Cart_To_Frac(const Vec3<float>& x) noexcept {
  const auto& m = Density_Map_Data().Cell.Orth_Cr_cel;
  Vec3<float> r{};
  for (int i = 0; i < 3; ++i) r[i] = zero_small(m[i][0] * x[0] + m[i][1] * x[1] + m[i][2] * x[2]);
  return r;
}

// Angles are in degrees; +90 takes (0,1,0) to (0,0,-1).
Vec3<float> Rotate_About_X(const Vec3<float>& v, float angle) noexcept {
  const float c = std::cos(angle * kDeg), s = std::sin(angle * kDeg);
  return {v[0], c * v[1] + s * v[2], -s * v[1] + c * v[2]};
}
// +90 takes (1,0,0) to (0,0,1).
Vec3<float> Rotate_About_Y(const Vec3<float>& v, float angle) noexcept {
  const float c = std::cos(angle * kDeg), s = std::sin(angle * kDeg);
  return {c * v[0] - s * v[2], v[1], s * v[0] + c * v[2]};
}
// +90 takes (1,0,0) to (0,-1,0).
Vec3<float> Rotate_About_Z(const Vec3<float>& v, float angle) noexcept {
  const float c = std::cos(angle * kDeg), s = std::sin(angle * kDeg);
  return {c * v[0] + s * v[1], -s * v[0] + c * v[1], v[2]};
}
// About y by +angle 1, then about z by +angle 2: the about-by-minus routines with negated angles.
Vec3<float> Rotate_Y_Then_Z(const Vec3<float>& v) noexcept {
  const Map_Display_State_Type& d = Map_Display_State();
  return Rotate_About_Z(Rotate_About_Y(v, -d.Rot_Angle_1), -d.Rot_Angle_2);
}
// Inverse of Rotate_Y_Then_Z: it undoes the z turn first, then the y turn. Swapping the calls
// would break the round trip.
Vec3<float> Rotate_Z_Then_Y(const Vec3<float>& v) noexcept {
  const Map_Display_State_Type& d = Map_Display_State();
  return Rotate_About_Y(Rotate_About_Z(v, d.Rot_Angle_2), d.Rot_Angle_1);
}

}  // namespace densmap::window
