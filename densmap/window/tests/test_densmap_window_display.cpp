// The display loop headless: a scripted session of commands whose
// transcript (status lines and messages) equals a golden file, and the
// rasters of chosen views equal golden pictures checked by eye: contours
// with atoms and legend on section z = 0, filled bands, the masked section
// of a hexagonal cell, and the isosurface scene. With GDENSMAP_WRITE_GOLDEN
// set the files are written instead (for a reviewed update).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

#include "densmap/window/densmap_window_draw.h"
#include "platform/gfx/gfx_raster.h"
#include "test_densmap_window_support.h"

namespace {

using namespace densmap::window;
using namespace densmap_window_test;
namespace gfx = platform::gfx;

bool write_golden() { return std::getenv("GDENSMAP_WRITE_GOLDEN") != nullptr; }
std::string golden_path(const std::string& name) { return std::string(TAVELOX_TEST_DATA) + "/golden/" + name; }

void check_text_golden(const std::string& name, const std::string& text) {
  if (write_golden()) {
    fs::create_directories(std::string(TAVELOX_TEST_DATA) + "/golden");
    write_text(golden_path(name), text);
    return;
  }
  EXPECT_EQ(text, read_text(golden_path(name))) << name;
}

void check_raster_golden(const std::string& name, const gfx::Raster& raster) {
  if (write_golden()) {
    fs::create_directories(std::string(TAVELOX_TEST_DATA) + "/golden");
    ASSERT_TRUE(gfx::write_png(raster, golden_path(name)));
    return;
  }
  const auto golden = gfx::read_png(golden_path(name));
  ASSERT_TRUE(golden.has_value()) << name;
  EXPECT_TRUE(*golden == raster) << name;
}

// The reference map in an orthorhombic cell with two atoms, one on z = 0.
void set_display_map(const tavelox::Vec3<float>& angles = {90, 90, 90}) {
  set_map(reference_density(), 24, 20, 16, {6, 7, 8}, angles);
  auto& m = Density_Map_Data();
  m.Map_Title = "Display test map";
  tavelox::symmetry::Set_SpaceGroup("P 1", m.Space_Group);
  tavelox::atoms::Allocate_Atom_List(2, m.Atoms);
  m.Atoms.Atom[0].Lab = "Fe1";
  m.Atoms.Atom[0].X = {0.25f, 0.5f, 0.0f};
  m.Atoms.Atom[1].Lab = "O1";
  m.Atoms.Atom[1].X = {0.6f, 0.3f, 0.0625f};
  auto& mm = Density_Map_Data();
  tavelox::maps::Calc_Rho_Statistics({std::span<const float>(mm.Density), 24, 20, 16}, mm.Map_Max, mm.Map_Min,
                                     mm.Map_Mean, mm.Map_Sigma);
  Build_Display_Grid();
  Set_Display_Size(400, 300);
}

class DisplayLoop : public Window_Folder_Test {
 protected:
  void SetUp() override {
    Window_Folder_Test::SetUp();
    Set_File_Chooser(nullptr);
    Set_Question_Answer(nullptr);
  }
};

TEST_F(DisplayLoop, ScriptedSessionMatchesItsTranscript) {
  set_display_map();
  Program_State().Job_Code = "display";
  Enter_Map_Display();
  const std::vector<int> script = {40036, 40036, 40037, 40034, 40036, 40034, 40037, 40034, 40074, 40075, 40072,
                                   40049, 40032, 40042, 40043, 40041, 40044, 40076, 40036, 40072, 40033};
  for (int c : script) {
    Program_State().Shown_Messages.push_back("> " + std::to_string(c));
    if (!Display_Command(c)) break;
  }
  std::string transcript;
  for (const auto& line : Program_State().Shown_Messages) transcript += line + "\n";
  check_text_golden("display_session.txt", transcript);
  EXPECT_TRUE(fs::exists("display.ps"));
  EXPECT_EQ(read_text("display.ps").rfind("%!PS", 0), 0u);
  EXPECT_EQ(lines_of(read_text("display.asc")).size(), 2u + 25u * 21u);
  EXPECT_FALSE(Display_Running());
}

TEST_F(DisplayLoop, LayersStayInsideTheirRange) {
  set_display_map();
  Enter_Map_Display();
  auto& d = Map_Display_State();
  Display_Command(40037);
  EXPECT_EQ(d.Layer_Z, 1);
  for (int i = 0; i < 30; ++i) Display_Command(40036);
  EXPECT_EQ(d.Layer_Z, 17);
  Display_Command(40004);  // the animation leaves the last layer
  EXPECT_EQ(d.Layer_Z, 17);
  Display_Command(40034);
  Display_Command(40004);
  EXPECT_EQ(d.Layer_X, 25);
}

TEST_F(DisplayLoop, ExportNamesUseTheJobCodeOfTheChosenName) {
  set_display_map();
  Enter_Map_Display();
  fs::create_directories("maps.v2");
  std::string proposed;
  Set_File_Chooser([&](const std::string& p, const std::string&) -> std::optional<std::string> {
    proposed = p;
    return std::string("maps.v2/run.1.ps");
  });
  Program_State().Job_Code = "run.1";
  Display_Command(40042);
  EXPECT_EQ(proposed, "run.ps");
  EXPECT_TRUE(fs::exists("maps.v2/run.ps"));
  Set_File_Chooser([](const std::string&, const std::string&) { return std::optional<std::string>(); });
  Display_Command(40043);  // Cancel writes nothing
  EXPECT_FALSE(fs::exists("maps.v2/run.asc"));
}

TEST_F(DisplayLoop, ViewsEqualTheirGoldenPictures) {
  struct Case {
    std::string name;
    tavelox::Vec3<float> angles;
    std::vector<int> commands;
  };
  const std::vector<Case> cases = {
      {"contours_atoms_legend.png", {90, 90, 90}, {40032, 40049}},
      {"filled_bands.png", {90, 90, 90}, {40074}},
      {"hexagonal_masked.png", {90, 90, 120}, {40036, 40036, 40036}},
      {"contour_surface.png", {90, 90, 90}, {40075}},
      {"isosurface.png", {90, 90, 90}, {40076}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset_Densmap_Window();
    Set_Question_Answer([](const std::string&) { return true; });
    set_display_map(c.angles);
    Enter_Map_Display();
    for (int command : c.commands) Display_Command(command);
    check_raster_golden(c.name, Screen_Bitmap());
  }
}

// Greyed commands that arrive anyway are blocked: the eleven that the
// isosurface greys (in its view) and Contour 3D while the atoms are on.
// Nothing of the display state, the picture, the messages or the folder
// changes.
TEST_F(DisplayLoop, GreyedCommandsReachedDirectlyAreBlocked) {
  struct Case {
    const char* name;
    int setup;  // command that greys the tested ones
    std::vector<int> greyed;
  };
  const std::vector<Case> cases = {
      {"isosurface", 40076, {40034, 40036, 40037, 40048, 40004, 40030, 40032, 40043, 40049, 40038, 40003}},
      {"atoms_on", 40032, {40075}},
  };
  for (const Case& c : cases) {
    for (const int command : c.greyed) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(command));
      Reset_Densmap_Window();
      fs::remove_all("blocked");
      fs::create_directories("blocked");
      const fs::path here = fs::current_path();
      fs::current_path("blocked");
      Set_Question_Answer([](const std::string&) { return false; });
      Set_File_Chooser([](const std::string& p, const std::string&) { return std::optional<std::string>(p); });
      set_display_map();
      Program_State().Job_Code = "blocked";
      Enter_Map_Display();
      Display_Command(c.setup);
      const Map_Display_State_Type before = Map_Display_State();
      const gfx::Raster picture = Screen_Bitmap();
      const std::size_t messages = Program_State().Shown_Messages.size();
      EXPECT_TRUE(Display_Command(command));
      const Map_Display_State_Type& after = Map_Display_State();
      EXPECT_EQ(after.Display_Mode, before.Display_Mode);
      EXPECT_EQ(after.View_Axis, before.View_Axis);
      EXPECT_EQ(after.Layer_Z, before.Layer_Z);
      EXPECT_EQ(after.Layer_X, before.Layer_X);
      EXPECT_EQ(after.Pointer_On, before.Pointer_On);
      EXPECT_EQ(after.Atoms_On, before.Atoms_On);
      EXPECT_EQ(after.Legends_On, before.Legends_On);
      EXPECT_EQ(after.Layer_Sum_Mode, before.Layer_Sum_Mode);
      EXPECT_EQ(after.Plane_Mode, before.Plane_Mode);
      EXPECT_EQ(after.Background_Colour, before.Background_Colour);
      EXPECT_EQ(after.Foreground_Colour, before.Foreground_Colour);
      EXPECT_EQ(after.Iso_Vertex_Count, before.Iso_Vertex_Count);
      EXPECT_TRUE(Screen_Bitmap() == picture);
      EXPECT_EQ(Program_State().Shown_Messages.size(), messages);
      EXPECT_TRUE(fs::is_empty("."));
      fs::current_path(here);
    }
  }
}

TEST_F(DisplayLoop, LineTypesViewEqualsItsGoldenPicture) {
  // Ten levels in the four line types in turn, every other one two pixels
  // wide, with the legend's key drawn in the same patterns.
  set_display_map();
  auto& d = Map_Display_State();
  d.Level_Count = 10;
  for (int i = 0; i < 10; ++i) {
    d.Level_Styles[static_cast<std::size_t>(i)].Line_Type = 1 + i % 4;
    d.Level_Styles[static_cast<std::size_t>(i)].Line_Width = 1 + i % 2;
  }
  Enter_Map_Display();
  Display_Command(40049);
  check_raster_golden("contour_line_types.png", Screen_Bitmap());
}

// Contour lines in the stored line type of their level. The map varies along
// x only, cos 2 pi (x + 1/48), so its one level (half way between min and
// max, 0) is the vertical lines x = 11/48 and 35/48. Down each line the
// drawn rows follow the pattern written here from the style dialog's names
// (pixels on, off, ... counted from row 0), and the solid line is unbroken.
struct LineTypeCase {
  const char* name;
  int line_type;
  std::vector<int> pattern;  // empty: solid
};
std::ostream& operator<<(std::ostream& os, const LineTypeCase& c) { return os << c.name; }

class ContourLineTypes : public Window_Folder_Test, public ::testing::WithParamInterface<LineTypeCase> {};

bool pattern_on(const std::vector<int>& pattern, int row) {
  if (pattern.empty()) return true;
  int period = 0;
  for (const int v : pattern) period += v;
  int r = row % period;
  for (std::size_t k = 0; k < pattern.size(); ++k) {
    if (r < pattern[k]) return k % 2 == 0;
    r -= pattern[k];
  }
  return true;
}

TEST_P(ContourLineTypes, LinesDownTheSectionFollowTheirPattern) {
  const LineTypeCase& cs = GetParam();
  constexpr int nx = 24, ny = 20, nz = 16;
  std::vector<float> rho(static_cast<std::size_t>(nx * ny * nz));
  for (std::size_t p = 0; p < rho.size(); ++p) {
    const double x = static_cast<double>(p % nx) / nx;
    rho[p] = static_cast<float>(std::cos(2.0 * M_PI * (x + 1.0 / 48.0)));
  }
  set_map(rho, nx, ny, nz, {6, 7, 8}, {90, 90, 90});
  auto& m = Density_Map_Data();
  tavelox::maps::Calc_Rho_Statistics({std::span<const float>(m.Density), nx, ny, nz}, m.Map_Max, m.Map_Min, m.Map_Mean,
                                     m.Map_Sigma);
  Set_Display_Size(400, 300);
  auto& d = Map_Display_State();
  d.Level_Count = 1;
  d.Level_Styles[0].Line_Type = cs.line_type;
  Enter_Map_Display();
  const auto& r = Screen_Bitmap();
  const auto colour = Display_Palette().entry(d.Level_Styles[0].Colour_Index);
  std::map<int, std::vector<int>> rows_of_column;
  for (int y = 0; y < r.height(); ++y)
    for (int x = 0; x < r.width(); ++x)
      if (r.at(x, y) == colour) rows_of_column[x].push_back(y);
  int lines = 0;
  for (const auto& [x, rows] : rows_of_column) {
    if (rows.size() < 20) continue;
    ++lines;
    SCOPED_TRACE("column " + std::to_string(x));
    const int top = rows.front(), bottom = rows.back();
    int expected = 0;
    for (int y = top; y <= bottom; ++y) expected += pattern_on(cs.pattern, y) ? 1 : 0;
    EXPECT_EQ(static_cast<int>(rows.size()), expected);
    for (const int y : rows) EXPECT_TRUE(pattern_on(cs.pattern, y)) << "row " << y;
    EXPECT_GT(bottom - top, 150);  // the section's height, about 0.68 of 300 rows
  }
  EXPECT_EQ(lines, 2);
}

// The centres, in plot units, of the blobs of one palette entry of at least
// 20 pixels (the atoms' discs).
std::vector<std::pair<float, float>> disc_centres(int entry) {
  const auto& r = Screen_Bitmap();
  const auto colour = Display_Palette().entry(entry);
  std::vector<char> seen(static_cast<std::size_t>(r.width() * r.height()), 0);
  std::vector<std::pair<float, float>> out;
  for (int y = 0; y < r.height(); ++y)
    for (int x = 0; x < r.width(); ++x) {
      if (seen[static_cast<std::size_t>(y * r.width() + x)] || r.at(x, y) != colour) continue;
      std::vector<std::pair<int, int>> stack{{x, y}};
      seen[static_cast<std::size_t>(y * r.width() + x)] = 1;
      double sx = 0, sy = 0;
      int count = 0;
      while (!stack.empty()) {
        const auto [px, py] = stack.back();
        stack.pop_back();
        sx += px, sy += py, ++count;
        for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
          const int qx = px + dx, qy = py + dy;
          const auto at = static_cast<std::size_t>(qy * r.width() + qx);
          if (r.contains(qx, qy) && !seen[at] && r.at(qx, qy) == colour) seen[at] = 1, stack.push_back({qx, qy});
        }
      }
      if (count < 20) continue;
      float u = 0, v = 0;
      Section_Pixel_To_Plot(static_cast<int>(sx / count + 0.5), static_cast<int>(sy / count + 0.5), u, v);
      out.emplace_back(u, v);
    }
  std::sort(out.begin(), out.end());
  return out;
}

// In plane mode the atoms are placed in the plane's own frame (Angstrom):
// three atoms of a 5 x 6 x 7 A cell define the plane, and each is drawn as
// an atom on it at its (u, v), by numpy from the plane's normal and the
// rotation that takes it to z: A1 (-1.098, -0.895), A2 (-2.057, 0.986),
// A3 (-5.316, -1.805), and no image of them lies off the plane within the
// slab of 0.1 A.
TEST_F(DisplayLoop, PlaneModePlacesAtomsInThePlaneFrame) {
  constexpr int n = 8;
  set_map(std::vector<float>(n * n * n, 0.0f), n, n, n, {5, 6, 7}, {90, 90, 90});
  auto& m = Density_Map_Data();
  tavelox::symmetry::Set_SpaceGroup("P 1", m.Space_Group);
  const std::vector<std::pair<const char*, Vec3<float>>> atoms = {
      {"A1", {0.30f, 0.40f, 0.0f}}, {"A2", {0.60f, 0.20f, 0.125f}}, {"A3", {0.45f, 0.70f, 0.55f}}};
  tavelox::atoms::Allocate_Atom_List(static_cast<int>(atoms.size()), m.Atoms);
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    m.Atoms.Atom[i].Lab = atoms[i].first;
    m.Atoms.Atom[i].X = atoms[i].second;
  }
  Set_Display_Size(900, 700);
  auto& d = Map_Display_State();
  d.Atoms_On = d.Peaks_On = true;
  Enter_Map_Display();
  ASSERT_TRUE(Apply_Plane_Points(atoms[0].second, atoms[1].second, atoms[2].second, 4.0f));
  Redraw_View();
  const auto on = disc_centres(16);
  const std::vector<std::pair<float, float>> expected = {{-5.316f, -1.805f}, {-2.057f, 0.986f}, {-1.098f, -0.895f}};
  ASSERT_EQ(on.size(), expected.size());
  for (std::size_t i = 0; i < on.size(); ++i) {
    EXPECT_NEAR(on[i].first, expected[i].first, 0.03f) << i;
    EXPECT_NEAR(on[i].second, expected[i].second, 0.03f) << i;
  }
  EXPECT_TRUE(disc_centres(192).empty());
  EXPECT_TRUE(disc_centres(128).empty());
}

// Filled contours of the same map with one level (0): the half of the
// section above it in the level's colour, the band below it left in the
// background, and the two meet at x = 11/48 and 35/48.
TEST_F(DisplayLoop, FilledBandsStartAtTheFirstLevel) {
  constexpr int nx = 24, ny = 20, nz = 16;
  std::vector<float> rho(static_cast<std::size_t>(nx * ny * nz));
  for (std::size_t p = 0; p < rho.size(); ++p)
    rho[p] = static_cast<float>(std::cos(2.0 * M_PI * (static_cast<double>(p % nx) / nx + 1.0 / 48.0)));
  set_map(rho, nx, ny, nz, {6, 7, 8}, {90, 90, 90});
  auto& m = Density_Map_Data();
  tavelox::maps::Calc_Rho_Statistics({std::span<const float>(m.Density), nx, ny, nz}, m.Map_Max, m.Map_Min, m.Map_Mean,
                                     m.Map_Sigma);
  Set_Display_Size(400, 300);
  auto& d = Map_Display_State();
  d.Level_Count = 1;
  Enter_Map_Display();
  Display_Command(40074);
  const auto& r = Screen_Bitmap();
  const auto level = Display_Palette().entry(d.Level_Styles[0].Colour_Index);
  const auto background = Display_Palette().entry(0);
  // The row through the middle of the section: level colour, background,
  // level colour, with the changes near 11/48 and 35/48 of the plot's width.
  const int y = r.height() / 2;
  int left = r.width(), right = -1;
  for (int x = 0; x < r.width(); ++x)
    if (r.at(x, y) == level) left = std::min(left, x), right = std::max(right, x);
  ASSERT_LT(left, right);
  std::vector<int> changes;
  for (int x = left + 1; x <= right; ++x)
    if ((r.at(x, y) == level) != (r.at(x - 1, y) == level)) changes.push_back(x);
  ASSERT_EQ(changes.size(), 2u);
  const double w = right - left;
  EXPECT_NEAR((changes[0] - left) / w, 11.0 / 48.0, 0.02);
  EXPECT_NEAR((changes[1] - left) / w, 35.0 / 48.0, 0.02);
  for (int x = changes[0]; x < changes[1]; ++x) EXPECT_EQ(r.at(x, y), background) << x;
}

INSTANTIATE_TEST_SUITE_P(
    Styles, ContourLineTypes,
    ::testing::Values(LineTypeCase{"Default", 0, {}}, LineTypeCase{"Solid", 1, {}}, LineTypeCase{"Dots", 2, {1, 2}},
                      LineTypeCase{"Dashes", 3, {6, 4}}, LineTypeCase{"DotDash", 4, {6, 3, 1, 3}}),
    [](const ::testing::TestParamInfo<LineTypeCase>& p) { return std::string(p.param.name); });

}  // namespace
