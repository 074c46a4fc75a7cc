// Atom objects, the view drags and the frame: the recorded GL calls, and an
// off-screen rock-salt frame against its committed golden raster.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/gfx/gfx_raster.h"
#include "platform/gl/gl_context.h"
#include "viewer/scene/scene_objects.h"

// OSMesa keeps its framebuffers past the destruction of a context (a few
// hundred bytes a context, inside the library); the leak checker of the
// sanitizer build is told so. Our own allocations are still checked.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libOSMesa.so\n"; }

using namespace zenthrop::viewer;
namespace gl = platform::gl;
namespace gfx = platform::gfx;

namespace {

// The same vector width as the machine that made the golden, so edge pixels round alike.
const bool kVectorWidthSet = ::setenv("LP_NATIVE_VECTOR_WIDTH", "256", 0) == 0;

std::size_t count_of(const std::string& text, const std::string& line) {
  std::size_t n = 0;
  for (std::size_t at = text.find(line + "\n"); at != std::string::npos; at = text.find(line + "\n", at + 1)) ++n;
  return n;
}

// The recorded lines of one compiled list.
std::string list_text(const std::string& text, unsigned list) {
  const std::string open = "glNewList " + std::to_string(list) + " COMPILE\n";
  const std::size_t b = text.rfind(open);
  if (b == std::string::npos) return {};
  const std::size_t e = text.find("glEndList\n", b);
  return text.substr(b, e - b);
}

TEST(SceneAtomObjects, AtomAtTheOriginIsDrawnAtEightCorners) {
  Scene model;
  model.Set_Scene_Cell({4, 4, 4}, {90, 90, 90});
  gl::RecordingBackend rec;
  Scene_Objects objects(model, rec);
  objects.Add_Atom("Na1", "Na", {0, 0, 0}, 0.5f, 1.0f, false);
  ASSERT_EQ(objects.Atoms().size(), 1u);
  const std::string sphere = "glCallList " + std::to_string(objects.Sphere_List());
  EXPECT_EQ(count_of(list_text(rec.text(), objects.Atoms()[0].List), sphere), 8u);
  // The stored image is (1e-4, 1e-4, 1e-4): a box of exactly one cell keeps
  // only the corner at the origin, a box to 1.0001 all eight.
  ASSERT_TRUE(model.Set_Scene_Box(0, 1, 0, 1, 0, 1));
  rec.clear_calls();
  objects.Draw_Atoms();
  EXPECT_EQ(count_of(list_text(rec.text(), objects.Atoms()[0].List), sphere), 1u);
  ASSERT_TRUE(model.Set_Scene_Box(0, 1.0001, 0, 1.0001, 0, 1.0001));
  rec.clear_calls();
  objects.Draw_Atoms();
  EXPECT_EQ(count_of(list_text(rec.text(), objects.Atoms()[0].List), sphere), 8u);
  // In molecule mode the atom is drawn once.
  model.Molecule_Mode = true;
  rec.clear_calls();
  objects.Rebuild_Atom_Lists();
  EXPECT_EQ(count_of(list_text(rec.text(), objects.Atoms()[0].List), sphere), 1u);
}

TEST(SceneAtomObjects, HidingHydrogensAndTheGreyFallback) {
  Scene model;
  model.Set_Scene_Cell({4, 4, 4}, {90, 90, 90});
  gl::RecordingBackend rec;
  Scene_Objects objects(model, rec);
  objects.Add_Atom("C1", "C", {0.5, 0.5, 0.5}, 0.5f, 0.4f, false);
  objects.Add_Atom("H1", "H", {0.6, 0.5, 0.5}, 0.5f, 0.2f, false);
  objects.Add_Atom("Hg1", "Hg", {0.2, 0.5, 0.5}, 0.5f, 0.2f, false);
  objects.Add_Atom("D1", "D", {0.7, 0.5, 0.5}, 0.5f, 0.2f, false);
  objects.Add_Atom("X1", "Xx", {0.3, 0.3, 0.3}, 0.5f, 0.2f, false);
  ASSERT_TRUE(objects.Atom_Group_List().has_value());
  const auto& atoms = objects.Atoms();
  auto group = [&] { return list_text(rec.text(), *objects.Atom_Group_List()); };
  for (const auto& a : atoms) EXPECT_EQ(count_of(group(), "glCallList " + std::to_string(a.List)), 1u);
  objects.Set_Hydrogens_Hidden(true);
  EXPECT_EQ(count_of(group(), "glCallList " + std::to_string(atoms[1].List)), 0u);  // H
  EXPECT_EQ(count_of(group(), "glCallList " + std::to_string(atoms[3].List)), 0u);  // D
  EXPECT_EQ(count_of(group(), "glCallList " + std::to_string(atoms[2].List)), 1u);  // Hg stays
  EXPECT_EQ(count_of(group(), "glCallList " + std::to_string(atoms[0].List)), 1u);
  const std::string grey = list_text(rec.text(), atoms[4].List);
  EXPECT_NE(grey.find("glMaterialfv FRONT_AND_BACK DIFFUSE 0.5 0.5 0.5 1"), std::string::npos) << grey;
  EXPECT_TRUE(atoms[4].Atom.Colour_From_Table);
  EXPECT_EQ(objects.Find_Atoms_By_Label("H1").size(), 1u);
  EXPECT_TRUE(objects.Find_Atoms_By_Label("Q9").empty());
  EXPECT_EQ(objects.Find_Atoms_By_Symbol("H").size(), 1u);
}

TEST(SceneView, DragsZoomTranslateAndClick) {
  Scene model;
  gl::RecordingBackend rec;
  Scene_Objects objects(model, rec);
  objects.View.Area_Width = objects.View.Area_Height = 100;
  objects.Start_Drag(50, 50);
  EXPECT_EQ(objects.Sphere_Quality(), 6);
  objects.End_Drag();  // a click: no rotation
  EXPECT_EQ(objects.View.Orientation, kIdentityQuaternion);
  EXPECT_EQ(objects.Sphere_Quality(), 20);
  objects.Start_Drag(50, 50);
  objects.Step_Drag(100, 50);
  objects.End_Drag();
  const Axis_Angle aa = Quaternion_To_Axis(objects.View.Orientation);
  EXPECT_NEAR(aa.angle, 159.099, 1e-2);
  EXPECT_NEAR(aa.axis[1], 1.0, 1e-6);
  objects.View.Mouse_Mode = 2;
  objects.Start_Drag(10, 50);
  for (int i = 1; i <= 10; ++i) objects.Step_Drag(10, 50 - i);
  objects.End_Drag();
  EXPECT_NEAR(objects.View.Zoom, std::pow(0.95, 10), 1e-12);
  objects.View.Mouse_Mode = 3;
  objects.Start_Drag(10, 10);
  objects.Step_Drag(20, 15);
  objects.End_Drag();
  EXPECT_EQ(objects.View.Translation, (std::array<int, 2>{10, -5}));
}

TEST(SceneView, DrawSceneClearsTheChangeFlagsAndCentresTheViewport) {
  Scene model;
  model.Set_Scene_Cell({10, 10, 10}, {90, 90, 90});
  model.Set_Scene_Space_Group("P 1");
  ASSERT_TRUE(model.Set_Scene_Box(0, 1, 0, 1, 0, 1));
  gl::RecordingBackend rec;
  Scene_Objects objects(model, rec);
  objects.View.Area_Width = 200;
  objects.View.Area_Height = 100;
  objects.Draw_Scene();
  EXPECT_FALSE(model.Box_Changed || model.Cell_Changed || model.Symmetry_Changed);
  EXPECT_NE(rec.text().find("glViewport 0 -50 200 200"), std::string::npos) << rec.text().substr(0, 400);
}

Scene_Objects* rock_salt(Scene& model, gl::Backend& backend) {
  model.Set_Scene_Cell({5.64, 5.64, 5.64}, {90, 90, 90});
  model.Set_Scene_Space_Group("F m -3 m");
  model.Set_Axes_Hidden(true);  // the golden shows cell and atoms only
  auto* objects = new Scene_Objects(model, backend);
  objects->Init_Graphics();
  objects->View.Area_Width = objects->View.Area_Height = 128;
  objects->View.Orientation = Normalised_Quaternion(Quaternion_From_Axis(25.0, {1, 1, 0}));
  objects->View.View_Matrix = Quaternion_To_Matrix(objects->View.Orientation);
  objects->Add_Atom("Na1", "Na", {0, 0, 0}, 0.5f, 2.0f, false);
  objects->Add_Atom("Cl1", "Cl", {0.5, 0.5, 0.5}, 0.5f, 3.0f, false);
  return objects;
}

TEST(SceneFrame, RockSaltMatchesItsGoldenAndAnEmptySceneDoesNot) {
  gl::OffscreenContext ctx(128, 128);
  if (!ctx.valid()) GTEST_SKIP() << ctx.error();
  ASSERT_TRUE(ctx.make_current());
  Scene model;
  std::unique_ptr<Scene_Objects> objects(rock_salt(model, ctx.backend()));
  objects->Draw_Scene();
  const gfx::Raster frame = ctx.read_back();
  if (const char* dir = std::getenv("GL_GOLDEN_DIR")) gfx::write_png(frame, std::string(dir) + "/rock_salt.png");
  std::string error;
  const auto golden = gfx::read_png(std::string(TAVELOX_TEST_DATA) + "/rock_salt.png", &error);
  ASSERT_TRUE(golden.has_value()) << error;
  const gfx::RasterDifference d = gfx::compare_rasters(frame, *golden, 8);
  EXPECT_LE(d.differing, 50) << "largest channel difference " << d.largest;
  objects->Free_Atoms();
  objects->Draw_Scene();
  const gfx::Raster empty = ctx.read_back();
  EXPECT_GT(gfx::compare_rasters(empty, *golden, 8).differing, 2000);
  objects->Release_All_Lists();
}

// The axes at their corner: three arrows in red, green and blue with their
// letters, against a golden of their own.
TEST(SceneFrame, AxesWithLettersMatchTheirGolden) {
  gl::OffscreenContext ctx(160, 160);
  if (!ctx.valid()) GTEST_SKIP() << ctx.error();
  ASSERT_TRUE(ctx.make_current());
  Scene model;
  std::unique_ptr<Scene_Objects> objects(rock_salt(model, ctx.backend()));
  objects->View.Area_Width = objects->View.Area_Height = 160;
  model.Set_Axes_Hidden(false);
  model.Set_Scene_Cell({3, 3, 4}, {90, 90, 90});
  ASSERT_TRUE(model.Set_Scene_Box(-0.5, 0.9, -0.5, 0.9, -0.5, 0.9));
  objects->Free_Atoms();
  objects->Draw_Scene();
  const gfx::Raster frame = ctx.read_back();
  if (const char* dir = std::getenv("GL_GOLDEN_DIR")) gfx::write_png(frame, std::string(dir) + "/axes.png");
  std::string error;
  const auto golden = gfx::read_png(std::string(TAVELOX_TEST_DATA) + "/axes.png", &error);
  ASSERT_TRUE(golden.has_value()) << error;
  const gfx::RasterDifference d = gfx::compare_rasters(frame, *golden, 8);
  EXPECT_LE(d.differing, 50) << "largest channel difference " << d.largest;
  // Hidden axes leave only the cell.
  model.Set_Axes_Hidden(true);
  objects->Draw_Scene();
  EXPECT_GT(gfx::compare_rasters(ctx.read_back(), *golden, 8).differing, 200);
  objects->Release_All_Lists();
}

}  // namespace

namespace {

std::size_t count_in(const std::string& text, const std::string& line) {
  std::size_t n = 0;
  for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
  return n;
}

TEST(ScenePolyhedra, PerovskiteBSiteGivesOneOctahedron) {
  Scene model;
  model.Set_Scene_Cell({3.905, 3.905, 3.905}, {90, 90, 90});
  model.Set_Scene_Space_Group("P m -3 m");
  gl::RecordingBackend rec;
  Scene_Objects objects(model, rec);
  objects.Add_Atom("Ti1", "Ti", {0, 0, 0}, 0.5f, 1.0f, false);
  objects.Add_Atom("O1", "O", {0.5, 0, 0}, 0.5f, 1.0f, false);
  const auto ti = objects.Find_Atoms_By_Label("Ti1");
  const auto o = objects.Find_Atoms_By_Label("O1");
  const auto sets = model.Search_Bonds(ti, o, 0.0, 2.2, false);
  bool found = false;
  rec.clear_calls();
  auto records = objects.Build_Polyhedra(ti, sets, found, true, {0, 0, 0}, 1.0f);
  ASSERT_TRUE(found);
  ASSERT_EQ(records.size(), 1u);
  ASSERT_EQ(records[0].Lists.size(), 1u);
  EXPECT_EQ(records[0].Vertices[0].size(), 6u);
  const std::string list = list_text(rec.text(), records[0].Lists[0]);
  EXPECT_EQ(count_in(list, "glBegin TRIANGLES\n"), 8u);
  EXPECT_EQ(count_in(list, "glBegin LINES\n"), 12u);
  EXPECT_EQ(objects.Last_Hull().Faces().size(), 8u);
  rec.clear_calls();
  objects.Free_Polyhedra(records);
  EXPECT_NE(rec.text().find("glDeleteLists"), std::string::npos);
}

// A scene of a 10 A cube with its objects, and a central atom at two
// positions; the six ends of an octahedron 0.2 around a position.
struct Cube_Scene {
  Scene model;
  gl::RecordingBackend rec;
  std::optional<Scene_Objects> objects;
  Scene_Atom_Type centre;
  Cube_Scene() {
    model.Set_Scene_Cell({10, 10, 10}, {90, 90, 90});
    objects.emplace(model, rec);
    centre.Images = {{0.5, 0.5, 0.5}, {0.1, 0.1, 0.1}};
  }
};
constexpr std::array<Vec3, 6> kOcta{{{0.2, 0, 0}, {-0.2, 0, 0}, {0, 0.2, 0}, {0, -0.2, 0}, {0, 0, 0.2}, {0, 0, -0.2}}};

// A later position with fewer bond ends than the first gets only its own
// vertices, never columns left over from the earlier position.
TEST(ScenePolyhedra, EachPositionHasOnlyItsOwnVertices) {
  Cube_Scene scene;
  Scene_Objects& objects = *scene.objects;
  Scene_Atom_Type& centre = scene.centre;
  centre.Colour_ = {1, 0, 0, 1};
  Bond_Set_Type set;
  for (const Vec3& d : kOcta) set.Bonds.push_back({centre.Images[0], {0.5 + d[0], 0.5 + d[1], 0.5 + d[2]}});
  for (std::size_t i = 0; i < 5; ++i)
    set.Bonds.push_back({centre.Images[1], {0.1 + kOcta[i][0], 0.1 + kOcta[i][1], 0.1 + kOcta[i][2]}});
  const std::vector<Bond_Set_Type> sets{set};
  bool found = false;
  const auto records = objects.Build_Polyhedra(std::span(&centre, 1), sets, found, false, {0, 0, 0}, 1.0f,
                                               Colour{0, 0, 1, 1});
  ASSERT_TRUE(found);
  ASSERT_EQ(records[0].Vertices.size(), 2u);
  EXPECT_EQ(records[0].Vertices[0].size(), 6u);
  ASSERT_EQ(records[0].Vertices[1].size(), 5u);
  for (const Vec3& v : records[0].Vertices[1]) EXPECT_LT(Vector_Length({v[0] - 0.1, v[1] - 0.1, v[2] - 0.1}), 0.21);
  EXPECT_EQ(records[0].Colour_, (Colour{0, 0, 1, 1}));
  // found is decided over all positions: a first position with bonds and a
  // last without still counts.
  Scene_Atom_Type late = centre;
  late.Images = {{0.5, 0.5, 0.5}, {0.9, 0.9, 0.9}};
  const auto again = objects.Build_Polyhedra(std::span(&late, 1), sets, found, false, {0, 0, 0}, 1.0f);
  EXPECT_TRUE(found);
  EXPECT_TRUE(again[0].Vertices[1].empty());
  // No bond ends anywhere: nothing found, no lists kept.
  Scene_Atom_Type none = centre;
  none.Images = {{0.7, 0.7, 0.7}};
  EXPECT_TRUE(objects.Build_Polyhedra(std::span(&none, 1), sets, found, false, {0, 0, 0}, 1.0f).empty());
  EXPECT_FALSE(found);
}

// A position keeps at most kMaxPolyhedronVertices bond ends, the first ones
// in the order of the sets; a later position of the same atom with few ends
// keeps them all, and the next build starts with the flag cleared.
TEST(ScenePolyhedra, APositionKeepsAtMostTheBondEndsOfOnePolyhedron) {
  Cube_Scene scene;
  Scene_Objects& objects = *scene.objects;
  Scene_Atom_Type& centre = scene.centre;
  const std::size_t many = kMaxPolyhedronVertices + 200;
  std::vector<Bond_Set_Type> sets(2);
  // Ends on a spiral over a sphere of radius 0.2 around the first position,
  // split over two sets so that the limit falls inside the second.
  for (std::size_t i = 0; i < many; ++i) {
    const double z = -1.0 + (2.0 * static_cast<double>(i) + 1.0) / static_cast<double>(many);
    const double r = std::sqrt(1.0 - z * z), phi = 2.399963229728653 * static_cast<double>(i);
    sets[i < 600 ? 0 : 1].Bonds.push_back(
        {centre.Images[0], {0.5 + 0.2 * r * std::cos(phi), 0.5 + 0.2 * r * std::sin(phi), 0.5 + 0.2 * z}});
  }
  for (const Vec3& d : kOcta) sets[0].Bonds.push_back({centre.Images[1], {0.1 + d[0], 0.1 + d[1], 0.1 + d[2]}});
  bool found = false;
  auto records = objects.Build_Polyhedra(std::span(&centre, 1), sets, found, false, {0, 0, 0}, 1.0f);
  ASSERT_TRUE(found);
  EXPECT_TRUE(objects.Polyhedra_Clipped());
  ASSERT_EQ(records[0].Vertices.size(), 2u);
  ASSERT_EQ(records[0].Vertices[0].size(), kMaxPolyhedronVertices);
  EXPECT_EQ(records[0].Vertices[0].front(), sets[0].Bonds.front().Second);
  EXPECT_EQ(records[0].Vertices[0].back(), sets[1].Bonds[kMaxPolyhedronVertices - 601].Second);
  EXPECT_EQ(records[0].Vertices[1].size(), 6u);
  objects.Free_Polyhedra(records);
  // The octahedron alone: nothing left out.
  Scene_Atom_Type second = centre;
  second.Images = {centre.Images[1]};
  records = objects.Build_Polyhedra(std::span(&second, 1), sets, found, false, {0, 0, 0}, 1.0f);
  ASSERT_TRUE(found);
  EXPECT_FALSE(objects.Polyhedra_Clipped());
  EXPECT_EQ(records[0].Vertices[0].size(), 6u);
  objects.Free_Polyhedra(records);
}

}  // namespace

namespace {

TEST(SceneBondGroups, DrawnInsideTheBoxAndSelectedForPolyhedra) {
  Scene model;
  model.Set_Scene_Cell({3.905, 3.905, 3.905}, {90, 90, 90});
  model.Set_Scene_Space_Group("P m -3 m");
  gl::RecordingBackend rec;
  Scene_Objects objects(model, rec);
  objects.Add_Atom("Ti1", "Ti", {0, 0, 0}, 0.5f, 1.0f, false);
  objects.Add_Atom("O1", "O", {0.5, 0, 0}, 0.5f, 1.0f, false);
  EXPECT_FALSE(objects.Add_Bond_Group("Ti1", "Q1", 0.0, 2.2, 1.0f, false));  // no atom Q1: no group
  EXPECT_TRUE(objects.Bond_Groups().empty());
  ASSERT_TRUE(objects.Add_Bond_Group("Ti1", "O1", 0.0, 2.2, 1.0f, false));
  ASSERT_TRUE(model.Set_Scene_Box(0, 1, 0, 1, 0, 1));
  rec.clear_calls();
  objects.Draw_Bonds();
  // Bonds with both ends in the one-cell box: from the Ti at the origin along
  // +a, +b, +c; the ends at 1.0001 are outside, so the Ti at the far corners
  // add nothing. Two halves per bond.
  const std::string list = list_text(rec.text(), objects.Bond_Groups()[0].List);
  const std::string cylinder = "glCallList " + std::to_string(objects.Cylinder_List());
  EXPECT_EQ(count_of(list, cylinder), 6u);
  // Default box: every Ti of the eight corners with its bonds inside.
  model.Reset_Scene_Box();
  ASSERT_TRUE(model.Set_Scene_Box(-0.15, 1.15, -0.15, 1.15, -0.15, 1.15));
  rec.clear_calls();
  objects.Draw_Bonds();
  EXPECT_EQ(count_of(list_text(rec.text(), objects.Bond_Groups()[0].List), cylinder), 2u * 24u);
  EXPECT_EQ(objects.Bond_Sets_Of_Label("Ti1").size(), 1u);
  EXPECT_TRUE(objects.Bond_Sets_Of_Label("O1").empty());
  objects.Max_Connection_Distance = 0.0;  // dmin 0 is not below it
  EXPECT_TRUE(objects.Bond_Sets_Of_Label("Ti1").empty());
  objects.Set_All_Bonds_Hidden(true);
  const std::string group = list_text(rec.text(), *objects.Bond_Group_List());
  EXPECT_EQ(count_of(group, "glCallList " + std::to_string(objects.Bond_Groups()[0].List)), 0u);
}

TEST(SceneCellEdges, SingleAndMultipleCells) {
  Scene model;
  model.Set_Scene_Cell({4, 4, 4}, {90, 90, 90});
  gl::RecordingBackend rec;
  Scene_Objects objects(model, rec);
  objects.Draw_Cell();
  const std::string list = list_text(rec.text(), objects.Cell_List());
  EXPECT_EQ(count_of(list, "glBegin LINES"), 1u);
  EXPECT_EQ(count_in(list, "glVertex"), 24u);  // twelve edges
  model.Set_Cell_Multiple(true);
  rec.clear_calls();
  objects.Draw_Cell();  // default box: exactly one cell
  EXPECT_EQ(count_of(rec.text(), "glCallList " + std::to_string(objects.Cell_List())), 1u);
  ASSERT_TRUE(model.Set_Scene_Box(-1.5, 2.5, 0, 1, 0, 1));
  rec.clear_calls();
  objects.Draw_Cell();  // origins x = -1, 0, 1
  EXPECT_EQ(count_of(rec.text(), "glCallList " + std::to_string(objects.Cell_List())), 3u);
  model.Set_Cell_Hidden(true);
  rec.clear_calls();
  objects.Draw_Cell();
  EXPECT_EQ(rec.text().find("glCallList"), std::string::npos);
}

}  // namespace

namespace {

TEST(ScenePolyhedraObjects, OctahedraPlacedInTheBox) {
  Scene model;
  model.Set_Scene_Cell({3.905, 3.905, 3.905}, {90, 90, 90});
  model.Set_Scene_Space_Group("P m -3 m");
  gl::RecordingBackend rec;
  Scene_Objects objects(model, rec);
  objects.Add_Atom("Ti1", "Ti", {0.05, 0.5, 0.5}, 0.5f, 1.0f, false);
  objects.Add_Atom("O1", "O", {0.3, 0.2, 0.1}, 0.5f, 1.0f, false);
  EXPECT_FALSE(objects.Add_Polyhedra("Ti1", false));  // no bond sets yet
  EXPECT_FALSE(objects.Add_Polyhedra("Q1", false));   // no such atom
  objects.Free_Atoms();
  model.Set_Scene_Space_Group("P 1");
  objects.Add_Atom("Ti1", "Ti", {0.05, 0.5, 0.5}, 0.5f, 1.0f, false);
  objects.Add_Atom("O1", "O", {0.55, 0.5, 0.5}, 0.5f, 1.0f, false);
  objects.Add_Atom("O2", "O", {0.05, 0.0, 0.5}, 0.5f, 1.0f, false);
  objects.Add_Atom("O3", "O", {0.05, 0.5, 0.0}, 0.5f, 1.0f, false);
  ASSERT_TRUE(objects.Add_Connection_Group("Ti", "O", 0.0, 2.0, 1.0f, false));
  ASSERT_TRUE(objects.Add_Polyhedra("Ti1", false, Colour{0, 0, 1, 0.5f}));
  ASSERT_EQ(objects.Polyhedra().size(), 1u);
  const auto& node = objects.Polyhedra()[0];
  EXPECT_EQ(node.Polyhedra[0].Vertices[0].size(), 6u);  // by species: the CONN group of Ti
  // Centre at x = 0.05 in the default box: drawn at translations 0 and +1 along a.
  model.Clear_Change_Flags();
  rec.clear_calls();
  objects.Draw_Polyhedra();  // no flag set: only the group list
  EXPECT_EQ(count_of(rec.text(), "glCallList " + std::to_string(*objects.Polyhedra_Group_List())), 1u);
  const std::string list = list_text(rec.text(), node.List);
  EXPECT_TRUE(list.empty());
  model.Box_Changed = true;
  rec.clear_calls();
  objects.Draw_Polyhedra();
  EXPECT_EQ(count_of(list_text(rec.text(), node.List), "glCallList " + std::to_string(node.Polyhedra[0].Lists[0])),
            2u);
  objects.Free_All_Polyhedra();
  EXPECT_TRUE(objects.Polyhedra().empty());
}

}  // namespace

namespace {

TEST(SceneAtomObjects, ListEntriesGetAndSet) {
  Scene model;
  gl::RecordingBackend rec;
  Scene_Objects objects(model, rec);
  EXPECT_EQ(objects.Atom_List_Entries(), (std::vector<std::string>{"-New atom-   "}));
  objects.Add_Atom("Fe1", "Fe", {0.1, 0.2, 0.3}, 0.5f, 0.75f, false);
  objects.Add_Atom("O1", "O", {0.3, 0.2, 0.1}, 0.5f, 1.26f, false);
  EXPECT_EQ(objects.Atom_List_Entries(),
            (std::vector<std::string>{"Fe Fe1       ", "O O1         ", "-New atom-   "}));
  const Atom_Object_Type none = objects.Get_Atom(3);
  EXPECT_EQ(none.Atom.Label, "???       ");
  EXPECT_EQ(none.Atom.Symbol, "??");
  EXPECT_EQ(none.Atom.Multiplicity, 0);
  EXPECT_FLOAT_EQ(none.Atom.Radius, 1.0f);
  // A new label alone compiles no list.
  rec.clear_calls();
  Scene_Objects::Atom_Changes label;
  label.Label = "Fe9";
  objects.Set_Atom(1, label);
  EXPECT_EQ(objects.Get_Atom(1).Atom.Label, "Fe9       ");
  EXPECT_EQ(rec.text().find("glNewList"), std::string::npos);
  // A position is stored as given; a given colour and the table colour in one
  // call: the table wins.
  Scene_Objects::Atom_Changes move;
  move.Position = Vec3{1.25, 0.5, 0.5};
  move.Colour_ = Colour{1, 0, 0, 1};
  move.Colour_From_Table = true;
  objects.Set_Atom(1, move);
  EXPECT_EQ(objects.Get_Atom(1).Atom.Position, (Vec3{1.25, 0.5, 0.5}));
  EXPECT_EQ(objects.Get_Atom(1).Atom.Images[0], (Vec3{0.25, 0.5, 0.5}));
  EXPECT_EQ(objects.Get_Atom(1).Atom.Colour_, Element_Color("Fe"));
  EXPECT_NE(rec.text().find("glNewList " + std::to_string(objects.Atoms()[0].List)), std::string::npos);
  objects.Remove_Atom(2);
  objects.Add_Atom("N1", "N", {0.5, 0.5, 0.5}, 0.5f, 0.75f, false);
  EXPECT_EQ(objects.Get_Atom(2).Atom.Label, "N1        ");
}

}  // namespace
