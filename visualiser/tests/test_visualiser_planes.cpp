// The electron-diffraction planes file: the three forms of a plane line,
// the running reference angle, the camera scale, the sort (labels moving
// with their planes), the end of the block and the keyword messages.
#include <cmath>

#include "test_visualiser_support.h"

namespace {

using namespace tavelox::visualiser;

// Cuts at each newline. A final newline adds no empty last line, so "a\nb\n" gives two lines,
// while a blank line inside the text stays as an empty string and empty text gives no lines.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t p = 0;
  while (p < text.size()) {
    const auto e = text.find('\n', p);
    out.push_back(text.substr(p, e == std::string::npos ? std::string::npos : e - p));
    if (e == std::string::npos) break;
    p = e + 1;
  }
  return out;
}

// Each call fills a fresh set, so planes, labels and keyword values of one text cannot leak into
// the next.
ED_Plane_Set read(const std::string& text) {
  ED_Plane_Set set;
  Read_ED_Planes(split_lines(text), set);
  return set;
}

// One plane line and the values it must be stored with, after any centring has been converted. The
// name becomes part of the test name, so it must be unique and hold only letters, digits and
// underscores.
struct Plane_Line_Case {
  std::string name;
  std::string line;
  float u1, u2, angle, ref;
  friend void PrintTo(const Plane_Line_Case& c, std::ostream* os) { *os << c.name; }
};

class VisualiserPlaneLine : public ::testing::TestWithParam<Plane_Line_Case> {};

TEST_P(VisualiserPlaneLine, StoresLengthsAngleAndReference) {
  const auto& c = GetParam();
  const ED_Plane_Set set = read("reciprocal_bases\n" + c.line + "\n");
  ASSERT_EQ(set.Num_Planes, 1);
  const auto& p = set.Plane[0];
  EXPECT_NEAR(p.U1_Length, c.u1, 1e-5);
  EXPECT_NEAR(p.U2_Length, c.u2, 1e-5);
  // Wider than the other tolerances, which leaves room for an angle computed by arctangent.
  EXPECT_NEAR(p.Angle, c.angle, 0.005);
  EXPECT_NEAR(p.Ref_Angle, c.ref, 1e-5);
  // Holds for the C and L lines too: their axes are converted to a primitive pair and the letter
  // is not kept.
  EXPECT_EQ(p.Centring, 'P');
  EXPECT_TRUE(p.Active);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, VisualiserPlaneLine,
    ::testing::Values(Plane_Line_Case{"Primitive", "0.3 0.4 75 20 P", 0.3f, 0.4f, 75.0f, 20.0f},
                      Plane_Line_Case{"NoLetter", "0.3 0.4 75 20", 0.3f, 0.4f, 75.0f, 20.0f},
                      // A centred plane by its half-axes v = 3, w = 4: 2v, sqrt(v^2 + w^2), atan(w/v).
                      Plane_Line_Case{"CentredThreeFour", "3 4 90 15 C", 6.0f, 5.0f, 53.1301f, 15.0f},
                      Plane_Line_Case{"LowerCaseCentred", "3 4 90 15 c", 6.0f, 5.0f, 53.1301f, 15.0f},
                      Plane_Line_Case{"DoubledFirstAxis", "0.1 0.3 80 5 L", 0.2f, 0.3f, 80.0f, 5.0f},
                      // Three numbers and a letter read as three numbers: the first plane's reference is 0.
                      Plane_Line_Case{"LetterWithoutReference", "3 4 90 C", 3.0f, 4.0f, 90.0f, 0.0f},
                      Plane_Line_Case{"ThreeNumbers", "0.5 0.6 70", 0.5f, 0.6f, 70.0f, 0.0f}),
    [](const ::testing::TestParamInfo<Plane_Line_Case>& i) { return i.param.name; });

TEST(VisualiserPlanes, RunningReferenceAngle) {
  const ED_Plane_Set a = read("reciprocal_bases\n0.1 0.2 80 30\n0.2 0.3 80 40\n0.3 0.4 80\n");
  ASSERT_EQ(a.Num_Planes, 3);
  // The third line gives no reference, so it takes the one before it plus 10: 40 + 10 = 50.
  EXPECT_FLOAT_EQ(a.Plane[2].Ref_Angle, 50.0f);
  const ED_Plane_Set b = read("reciprocal_bases\n0.1 0.2 80\n0.2 0.3 80\n");
  EXPECT_FLOAT_EQ(b.Plane[0].Ref_Angle, 0.0f);
  EXPECT_FLOAT_EQ(b.Plane[1].Ref_Angle, 10.0f);
}

TEST(VisualiserPlanes, CameraConstantScalesBeforeSort) {
  const ED_Plane_Set set = read("CAMERA_CONSTANT 2.0\nreciprocal_bases\n0.3 0.5 80 0\n0.2 0.4 80 10\n");
  ASSERT_EQ(set.Num_Planes, 2);
  EXPECT_FLOAT_EQ(set.Camera_Constant, 2.0f);
  // The second input line comes first after the sort: 0.2 * 2 = 0.4 and 0.4 * 2 = 0.8, ahead of
  // 0.3 * 2 = 0.6.
  EXPECT_FLOAT_EQ(set.Plane[0].U1_Length, 0.4f);
  EXPECT_FLOAT_EQ(set.Plane[0].U2_Length, 0.8f);
  EXPECT_FLOAT_EQ(set.Plane[1].U1_Length, 0.6f);
}

// Sorted by |u1|; the leading run of equal |u1| (within 1e-5) by |u2|; later
// equal lengths keep their order; labels and planes stay together.
TEST(VisualiserPlanes, SortKeepsLabelsWithPlanes) {
  const ED_Plane_Set set = read(
      "reciprocal_bases\n"
      "0.5 0.9 80 0 ! fifth\n"
      "0.200005 0.7 80 10 ! lead long\n"
      "0.2 0.3 80 20 ! lead short\n"
      "0.5 0.1 80 30 ! sixth\n"
      "0.3 0.4 80 40\n");
  ASSERT_EQ(set.Num_Planes, 5);
  // The reference angles differ on each input line, so they identify the plane that each label
  // must follow. A line without a comment gets a label with its input position, 5, not its sorted
  // position, 3. The two planes of 0.5 stay in input order although their second lengths are 0.9
  // and 0.1.
  const std::vector<std::pair<float, std::string>> expected = {{20.0f, "lead short"},
                                                               {10.0f, "lead long"},
                                                               {40.0f, " Input plane number:   5"},
                                                               {0.0f, "fifth"},
                                                               {30.0f, "sixth"}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(set.Plane[i].Ref_Angle, expected[i].first);
    EXPECT_EQ(set.Label[i], expected[i].second);
  }
}

TEST(VisualiserPlanes, BlockEndsAtCommentAndAtForty) {
  const ED_Plane_Set a = read("reciprocal_bases\n0.1 0.2 80 0\n! note\n0.3 0.4 80 0\n");
  // A line that starts with the comment mark closes the block, so the plane after it is not
  // stored; a comment behind the numbers of a plane line only labels that plane.
  EXPECT_EQ(a.Num_Planes, 1);
  std::string many = "reciprocal_bases\n";
  for (int i = 0; i < 45; ++i) many += std::to_string(0.1 + 0.01 * i) + " 0.5 80 0\n";
  many += "camera_constant 1.5\n";
  const ED_Plane_Set b = read(many);
  EXPECT_EQ(b.Num_Planes, 40);
  EXPECT_FLOAT_EQ(b.Camera_Constant, 1.5f);  // lines after the 40th are keyword lines
}

TEST(VisualiserPlanes, UnreadableKeywordValueFallsBack) {
  const ED_Plane_Set set = read("angular_tolerance abc\nmax_unindexed 3\n");
  EXPECT_FLOAT_EQ(set.Angular_Tolerance, 3.0f);
  EXPECT_EQ(set.Max_Unindexed, 3);
  // The whole listing is compared: the bad value adds one line that quotes its input, and the
  // valid keyword after it is still read and adds nothing.
  EXPECT_EQ(Visualiser_Messages().Listing, " => Error reading angular_tolerance, line-> angular_tolerance abc\n");
}

}  // namespace
