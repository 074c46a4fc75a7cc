// Primitive settings and the moment and axis arrows, the axes list, the
// dialog's bond list, and the structure-viewer lines of atoms, bonds and
// polyhedra, with the number fields they are written in.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "viewer/scene/scene_objects.h"
#include "viewer/scene/scene_text.h"

using namespace zenthrop::viewer;
namespace gl = platform::gl;

namespace {

// The recorded lines of the last compile of one list.
std::string compiled(const std::string& text, unsigned list) {
  // The number is followed by a blank and COMPILE, so asking for list 1 does not match the opening
  // of list 12. Searching from the end skips earlier compiles of a list that was remade.
  const std::string open = "glNewList " + std::to_string(list) + " COMPILE\n";
  const std::size_t b = text.rfind(open);
  if (b == std::string::npos) return {};
  // The result starts at the glNewList line and stops before glEndList. If no end follows, the
  // count is huge and substr cuts it at the end of the text.
  return text.substr(b, text.find("glEndList\n", b) - b);
}

// x range and largest distance from the x axis of the vertices of a list.
struct Extent {
  // The range starts inside out so that the first vertex sets both ends. A list with no vertices
  // keeps xmin at 1e30 and fails the range checks instead of passing on zeros.
  double xmin = 1e30, xmax = -1e30, rmax = 0.0;
};
Extent extent_of(const std::string& list) {
  Extent e;
  std::istringstream in(list);
  std::string line;
  while (std::getline(in, line)) {
    // Normals and transformations are skipped, so the extent is in the list's own coordinates. The
    // prefix with its blank is 11 characters long, which is where the numbers start.
    if (line.rfind("glVertex3d ", 0) != 0) continue;
    std::istringstream v(line.substr(11));
    double x = 0, y = 0, z = 0;
    v >> x >> y >> z;
    e.xmin = std::min(e.xmin, x);
    e.xmax = std::max(e.xmax, x);
    e.rmax = std::max(e.rmax, std::hypot(y, z));
  }
  return e;
}

TEST(ScenePrimitiveSettings, RangesDragAndStoredQuality) {
  Scene model;
  gl::RecordingBackend rec;
  Scene_Objects o(model, rec);
  // A copy taken before the refused calls, to show afterwards that they left the settings alone.
  const Arrow_Settings start = o.Settings();
  EXPECT_FALSE(o.Set_Primitive_Quality(5));
  EXPECT_FALSE(o.Set_Primitive_Quality(61));
  EXPECT_FALSE(o.Set_Arrow_Head_Radius(6));  // below the shaft radius 0.07
  EXPECT_FALSE(o.Set_Arrow_Shaft_Radius(4));
  EXPECT_FALSE(o.Set_Arrow_Head_Length(4));
  EXPECT_FALSE(o.Set_Arrow_Head_Length(96));
  EXPECT_EQ(o.Settings().Sphere_Quality, start.Sphere_Quality);
  EXPECT_EQ(o.Settings().Head_Radius, start.Head_Radius);
  EXPECT_TRUE(rec.calls().empty());  // nothing was remade
  // The head length is given in hundredths of the arrow and the shaft gets the rest: 30 leaves 1 -
  // 0.30 = 0.7, and 40 leaves 0.6.
  ASSERT_TRUE(o.Set_Arrow_Head_Length(30));
  EXPECT_DOUBLE_EQ(o.Settings().Shaft_Fraction, 0.7);
  ASSERT_TRUE(o.Set_Arrow_Head_Length(40));
  EXPECT_DOUBLE_EQ(o.Settings().Shaft_Fraction, 0.6);
  // Radii are given in hundredths too, so 10 is stored as 0.1 and 30 as 0.3.
  ASSERT_TRUE(o.Set_Arrow_Shaft_Radius(10));
  EXPECT_DOUBLE_EQ(o.Settings().Shaft_Radius, 0.1);
  ASSERT_TRUE(o.Set_Arrow_Head_Radius(30));
  EXPECT_DOUBLE_EQ(o.Settings().Head_Radius, 0.3);
  // A drag uses the coarse primitives and returns to 20, or to the quality set.
  o.View.Area_Width = o.View.Area_Height = 100;
  o.Start_Drag(10, 10);
  EXPECT_EQ(o.Settings().Sphere_Quality, 6);
  EXPECT_EQ(o.Settings().Cylinder_Slices, 2);
  EXPECT_EQ(o.Settings().Arrow_Slices, 6);
  o.End_Drag();
  EXPECT_EQ(o.Settings().Sphere_Quality, 20);
  EXPECT_EQ(o.Settings().Arrow_Slices, 20);
  // A quality that was set must outlive the drag: afterwards the spheres, cylinders and arrows are
  // back at 12, not at the 20 they started with, while the cylinder stacks stay at 1.
  ASSERT_TRUE(o.Set_Primitive_Quality(12));
  o.Start_Drag(10, 10);
  o.End_Drag();
  EXPECT_EQ(o.Settings().Sphere_Quality, 12);
  EXPECT_EQ(o.Settings().Cylinder_Slices, 12);
  EXPECT_EQ(o.Settings().Arrow_Slices, 12);
  EXPECT_EQ(o.Settings().Cylinder_Stacks, 1);
}

TEST(ScenePrimitiveSettings, MomentArrowOffsetShowsWhenRemade) {
  Scene model;
  gl::RecordingBackend rec;
  Scene_Objects o(model, rec);
  o.Build_Moment_Arrow();
  // The arrow has length 1 and is centred on the origin. Its largest distance from the x axis,
  // 0.27, is that of the head.
  Extent e = extent_of(compiled(rec.text(), o.Arrow_List()));
  EXPECT_NEAR(e.xmin, -0.5, 1e-9);
  EXPECT_NEAR(e.xmax, 0.5, 1e-9);
  EXPECT_NEAR(e.rmax, 0.27, 1e-6);
  o.Set_Arrow_Offset(0.0);  // ARROW_DISP: not yet shown
  EXPECT_NEAR(extent_of(compiled(rec.text(), o.Arrow_List())).xmin, -0.5, 1e-9);
  o.View.Area_Width = o.View.Area_Height = 10;
  // Beginning and ending a drag remakes the primitives, and this is what carries the stored offset
  // into the list: the arrow moves from -0.5..0.5 to 0..1.
  o.Start_Drag(1, 1);
  o.End_Drag();
  e = extent_of(compiled(rec.text(), o.Arrow_List()));
  EXPECT_NEAR(e.xmin, 0.0, 1e-9);
  EXPECT_NEAR(e.xmax, 1.0, 1e-9);
  // The axis arrow keeps its fixed shape.
  o.Build_Axis_Arrow();
  // This list is compiled after the offset became 0, yet it still runs from -0.5 to 0.5, so the
  // offset does not reach it.
  e = extent_of(compiled(rec.text(), o.Axis_Arrow_List()));
  EXPECT_NEAR(e.xmin, -0.5, 1e-9);
  EXPECT_NEAR(e.xmax, 0.5, 1e-9);
  EXPECT_NEAR(e.rmax, 0.27, 1e-6);
}

TEST(SceneAxes, HexagonalLabelStaysWhileTheArrowTurns) {
  Scene model;
  // With gamma at 120 the edges are (3, 0, 0), (-1.5, 2.598076, 0) and (0, 0, 5). Their sum times
  // -0.3 is the position (-0.45, -0.779423, -1.5) expected below.
  model.Set_Scene_Cell({3, 3, 5}, {90, 90, 120});
  gl::RecordingBackend rec;
  Scene_Objects o(model, rec);
  o.Draw_Axes();
  const std::string axes = compiled(rec.text(), o.Axes_List());
  ASSERT_FALSE(axes.empty());
  // The label of b is moved straight up y by 2 although b itself lies at 120 degrees from a. The
  // turn is applied to the arrow as a separate rotation.
  EXPECT_NE(axes.find("glTranslated 0 2 0\n"), std::string::npos) << axes.substr(0, 600);
  EXPECT_NE(axes.find("glRotated 120 0 0 1\n"), std::string::npos);
  EXPECT_NE(axes.find("glScaled 2 0.7 0.7\n"), std::string::npos);
  EXPECT_EQ(std::count(axes.begin(), axes.end(), '\n') > 100, true);  // the letters' strokes
  // Drawn at the axes' position, -0.3 of each edge.
  EXPECT_NE(rec.text().find("glTranslated -0.45 -0.779423 -1.5\n"), std::string::npos);
  EXPECT_NE(rec.text().find("glCallList " + std::to_string(o.Axes_List()) + "\n"), std::string::npos);
  model.Set_Axes_Hidden(true);
  // Without this the call recorded by the first drawing would still be found.
  rec.clear_calls();
  o.Draw_Axes();
  EXPECT_EQ(rec.text().find("glCallList " + std::to_string(o.Axes_List()) + "\n"), std::string::npos);
}

TEST(SceneNumberFields, WidthsDecimalsAndOverflow) {
  EXPECT_EQ(Real_Field(0.5, 6, 3), " 0.500");
  EXPECT_EQ(Real_Field(-0.5, 6, 3), "-0.500");
  // When the field is too narrow the zero before the point is dropped first; asterisks fill it
  // only when the number still does not fit, as 12345.600 with 9 characters in a field of 6.
  EXPECT_EQ(Real_Field(0.5, 4, 3), ".500");
  EXPECT_EQ(Real_Field(-0.5, 5, 3), "-.500");
  EXPECT_EQ(Real_Field(12345.6, 6, 3), "******");
  EXPECT_EQ(Real_Field_Wide(12345.6, 6, 3), " 12345.600");
  EXPECT_EQ(Real_Field_Wide(1.25, 5, 2), " 1.25");
  EXPECT_EQ(Real_Field_Wide(12345.678, 9, 3), " 12345.678");  // fills the field: a blank before it
  EXPECT_EQ(Real_Field_Wide(-1.0, 6, 3), " -1.000");
  EXPECT_EQ(Int_Field(7, 3), "  7");
  EXPECT_EQ(Int_Field(1234, 3), "***");
  EXPECT_EQ(Int_Field_Wide(1234, 3), " 1234");
  EXPECT_EQ(Int_Field_Wide(123, 3), " 123");  // never touches the item before
}

TEST(SceneFileLines, AtomBondAndPolyLinesInTheirLayouts) {
  Scene model;
  model.Set_Scene_Cell({3.905, 3.905, 3.905}, {90, 90, 90});
  model.Set_Scene_Space_Group("P m -3 m");
  gl::RecordingBackend rec;
  Scene_Objects o(model, rec);
  o.Add_Atom("Ti1", "Ti", {0, 0, 0}, 0.5f, 0.8f, true);
  o.Add_Atom("O1", "O", {0.5, 0, 0}, 0.5f, 0.6f, false, Colour{1, 0, 0, 1});
  // The ten-character label and the radius of 1234.5 both outgrow their columns. The line then
  // gets longer, with blanks still parting the items, and no digit or letter is lost.
  o.Add_Atom("ABCDEFGHIJ", "Ba", {0.5, 0.5, 0.5}, 0.5f, 1234.5f, false);
  std::ostringstream atoms;
  o.Write_Atom_Lines(atoms);
  EXPECT_EQ(atoms.str(),
            "ATOM Ti1       Ti  0.00000  0.00000  0.00000 RADIUS 0.800 NODISPLAY\n"
            "ATOM O1        O   0.50000  0.00000  0.00000 COLOR 1.000 0.000 0.000 1.000 RADIUS 0.600          \n"
            "ATOM ABCDEFGHIJ Ba  0.50000  0.50000  0.50000 RADIUS 1234.500          \n");
  // Ti and O are 3.905 / 2 = 1.9525 apart, within 1.5 to 2.2, so both this group and the one by
  // species find bonds.
  ASSERT_TRUE(o.Add_Bond_Group("Ti1", "O1", 1.5, 2.2, 1.0f, false));
  ASSERT_TRUE(o.Add_Connection_Group("Ti", "O", 1.5, 2.2, 0.5f, true, Colour{0, 0, 1, 1}));
  std::ostringstream bonds;
  o.Write_Bond_Lines(bonds);
  EXPECT_EQ(bonds.str(),
            "BOND Ti1       O1         1.500 2.200 RADIUS 1.000          \n"
            "CONN Ti        O           1.500  2.200 RADIUS  0.500 COLOR 0.000 0.000 1.000 1.000 NODISPLAY\n");
  // The limit takes in the six O at 1.9525 around Ti and leaves out Ba at about 3.38.
  o.Max_Connection_Distance = 2.2;
  ASSERT_TRUE(o.Add_Polyhedra("Ti1", false, Colour{0.2f, 0.4f, 0.6f, 0.5f}));
  std::ostringstream poly;
  o.Write_Poly_Lines(poly);
  EXPECT_EQ(poly.str(), "POLY Ti1        COLOR 0.200 0.400 0.600 0.500          \n");
  o.Release_All_Lists();
}

TEST(SceneBondGroups, ListEntriesFieldsAndBoxRebuild) {
  Scene model;
  model.Set_Scene_Cell({3.905, 3.905, 3.905}, {90, 90, 90});
  model.Set_Scene_Space_Group("P m -3 m");
  gl::RecordingBackend rec;
  Scene_Objects o(model, rec);
  // The entry for a new bond is there even with no groups, and stays last once there are some.
  // Entries are padded to 22 characters: two labels of 10 and the dashes between them.
  EXPECT_EQ(o.Bond_List_Entries(), std::vector<std::string>{"-New bond-            "});
  // Groups count from 1, so with none stored this index is past the end and yields the defaults
  // for a new bond.
  const Bond_Group_Fields none = o.Get_Bond_Group(1);
  EXPECT_EQ(none.Label1, "???       ");
  EXPECT_EQ(none.Label2, "???       ");
  EXPECT_EQ(none.Dmin, 0.0);
  EXPECT_EQ(none.Dmax, 2.0);
  EXPECT_TRUE(none.By_Species && none.Colour_Given && !none.Hidden);
  EXPECT_EQ(none.Colour_, (Colour{1, 1, 1, 1}));
  o.Add_Atom("Ti1", "Ti", {0, 0, 0}, 0.5f, 0.8f, false);
  o.Add_Atom("O1", "O", {0.5, 0, 0}, 0.5f, 0.6f, false);
  ASSERT_TRUE(o.Add_Bond_Group("Ti1", "O1", 1.5, 2.2, 1.0f, false, Colour{0, 1, 0, 1}));
  // No atom is labelled Q1, so the group is refused.
  EXPECT_FALSE(o.Add_Bond_Group("Ti1", "Q1", 1.5, 2.2, 1.0f, false));  // entries unchanged
  EXPECT_EQ(o.Bond_List_Entries(), (std::vector<std::string>{"Ti1--O1               ", "-New bond-            "}));
  const Bond_Group_Fields f = o.Get_Bond_Group(1);
  EXPECT_EQ(f.Label1, "Ti1       ");
  EXPECT_FALSE(f.By_Species);
  EXPECT_EQ(f.Colour_, (Colour{0, 1, 0, 1}));
  // Rebuild_Bond_Lists recompiles only after a change of box.
  rec.clear_calls();
  o.Rebuild_Bond_Lists();
  EXPECT_TRUE(rec.calls().empty());
  ASSERT_TRUE(model.Set_Scene_Box(0, 1, 0, 1, 0, 1));
  o.Rebuild_Bond_Lists();
  EXPECT_NE(rec.text().find("glNewList " + std::to_string(o.Bond_Groups()[0].List)), std::string::npos);
  o.Release_All_Lists();
}

}  // namespace
