// The display loop headless: a scripted session of commands whose
// transcript (status lines and messages) equals a golden file, and the
// rasters of chosen views equal golden pictures checked by eye: contours
// with atoms and legend on section z = 0, filled bands, the masked section
// of a hexagonal cell, and the isosurface scene. With GDENSMAP_WRITE_GOLDEN
// set the files are written instead (for a reviewed update).
#include <cstdlib>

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

}  // namespace
