// Detector frame images: the four orientations against numpy's reshapes and
// flips of the same frame (written by the fixture script), the layouts of a
// 3 x 2 detector given as examples, the efficiency correction, and the
// refusal of frames that do not fit the detector.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rawdata/rawdata_geometry.h"
#include "rawdata/rawdata_sxtal.h"
#include "rawdata/tests/test_rawdata_sxtal_support.h"
#include "testing/test_support_fixture_table.h"

namespace tavelox::rawdata {
namespace {

using testing::data_path;
using testing::error_text;

// An ASSERT leaves just this helper, not the test that called it; the caller goes on after a
// failed load.
void load_instrument(const std::string& path) {
  Read_Current_Instrm(path);
  ASSERT_FALSE(Numor_Error) << error_text();
}

// A 3 x 2 detector (efficiencies 1 .. 6 by rows) and a record of one frame 1..6.
void small_detector(SXTAL_Numor_Type& numor) {
  const std::string file = testing::scratch_dir("frames") + "/small.ins";
  testing::write_file(file,
                      "NAME Small\nGEOM 2 Eulerian cradle\nANGL_UNITS deg\nDIM_XY 30 20 3 2\nWAVE 1.0\n"
                      "DET_ALPHAS\n 1 2 4\n 0.5 0.25 8\n");
  // Loading replaces the module's current instrument, which Get_Frame_Image takes the detector
  // from.
  load_instrument(file);
  numor.N_Data = 6;
  // Counts has one row per pixel and one column per frame. Each count is its pixel's number, so an
  // image value tells which pixel landed there.
  numor.Counts.assign(6, 1);
  for (std::size_t k = 0; k < 6; ++k) numor.Counts(k, 0) = static_cast<float>(k + 1);
}

struct Layout_Case {
  int mode;
  std::vector<std::vector<float>> rows;  // rows[v][h]: Image(h, v)
};

// googletest finds this overload by the argument's type and prints the case with it when a test
// fails.
void PrintTo(const Layout_Case& c, std::ostream* os) { *os << "mode " << c.mode; }

class FrameLayouts : public ::testing::TestWithParam<Layout_Case> {};

TEST_P(FrameLayouts, OfASixPixelFrame) {
  SXTAL_Numor_Type numor;
  small_detector(numor);
  Matrix<float> image;
  // The image starts empty, so the call has to give it the detector's 3 x 2 size.
  Get_Frame_Image(1, GetParam().mode, numor, image);
  ASSERT_FALSE(Numor_Error) << error_text();
  ASSERT_EQ(image.rows(), 3u);
  ASSERT_EQ(image.cols(), 2u);
  // The expected table is indexed row first and the image column first, hence the swapped indices.
  for (std::size_t v = 0; v < 2; ++v)
    for (std::size_t h = 0; h < 3; ++h) EXPECT_EQ(image(h, v), GetParam().rows[v][h]) << "h " << h + 1 << " v " << v + 1;
}

// Modes 1 and 2 agree on this frame. Mode 4 is mode 1 reversed along both axes, so pixel 1 moves
// from Image(1, 1) to Image(3, 2).
INSTANTIATE_TEST_SUITE_P(Modes, FrameLayouts,
                         ::testing::Values(Layout_Case{1, {{1, 2, 3}, {4, 5, 6}}}, Layout_Case{2, {{1, 2, 3}, {4, 5, 6}}},
                                           // Image(3, .) = (1 2), Image(2, .) = (3 4), Image(1, .) = (5 6)
                                           Layout_Case{3, {{5, 3, 1}, {6, 4, 2}}},
                                           Layout_Case{4, {{6, 5, 4}, {3, 2, 1}}}),
                         [](const ::testing::TestParamInfo<Layout_Case>& i) {
                           // Suffixes must be unique within the suite and may hold letters, digits
                           // and underscores but no blanks.
                           return "Mode" + std::to_string(i.param.mode);
                         });

struct Image_Case {
  int mode;
  bool efficiency;
};

void PrintTo(const Image_Case& c, std::ostream* os) {
  *os << "mode " << c.mode << (c.efficiency ? " with efficiencies" : "");
}

class FrameImagesOfKX5 : public ::testing::TestWithParam<Image_Case> {};

TEST_P(FrameImagesOfKX5, EqualTheReshapedFrame) {
  load_instrument(data_path("sx_detector.ins"));
  SXTAL_Numor_Type numor;
  // Frame 3 is the one frame read from the file, so the record holds it as its first frame and the
  // image call asks for frame 1.
  const std::vector<int> frames{3};
  Read_SXTAL_Numor(data_path("kx5_008001"), "KX5", numor, std::nullopt, std::span<const int>(frames));
  ASSERT_FALSE(Numor_Error) << error_text();
  Matrix<float> image(7, 7, -1.0f);  // larger than the detector: only 4 x 3 is written
  Get_Frame_Image(1, GetParam().mode, numor, image, GetParam().efficiency);
  ASSERT_FALSE(Numor_Error) << error_text();
  const test_support::Fixture_Table table(data_path("sx_frame_images.tsv"));
  int seen = 0;
  for (std::size_t r = 0; r < table.size(); ++r) {
    // The table holds all modes with and without efficiencies; rows of other cases are skipped.
    if (std::stoi(table.at(r, "mode")) != GetParam().mode || (table.at(r, "eff") == "1") != GetParam().efficiency)
      continue;
    // The table counts h and v from 1, the matrix from 0.
    const auto h = static_cast<std::size_t>(std::stoi(table.at(r, "h")) - 1);
    const auto v = static_cast<std::size_t>(std::stoi(table.at(r, "v")) - 1);
    EXPECT_FLOAT_EQ(image(h, v), static_cast<float>(textio::parse_double(table.at(r, "value")).value())) << "h " << h + 1 << " v " << v + 1;
    ++seen;
  }
  // All 4 x 3 pixels must have been compared; without this count a table with no matching rows
  // would pass.
  EXPECT_EQ(seen, 12);
  // The first elements past the detector keep the -1 they were filled with.
  EXPECT_EQ(image(4, 3), -1.0f);
  EXPECT_EQ(image(0, 6), -1.0f);
}

INSTANTIATE_TEST_SUITE_P(Modes, FrameImagesOfKX5,
                         ::testing::Values(Image_Case{1, false}, Image_Case{2, false}, Image_Case{3, false},
                                           Image_Case{4, false}, Image_Case{1, true}, Image_Case{2, true},
                                           Image_Case{3, true}, Image_Case{4, true}),
                         [](const ::testing::TestParamInfo<Image_Case>& i) {
                           return "Mode" + std::to_string(i.param.mode) + (i.param.efficiency ? "_Efficiency" : "");
                         });

TEST(FrameImageModes, OtherModesCopyNothingButTheCorrectionStillApplies) {
  SXTAL_Numor_Type numor;
  small_detector(numor);
  // With a uniform 8 in the image, what comes out of the correction shows the divisor of each
  // pixel.
  Matrix<float> image(3, 2, 8.0f);
  Get_Frame_Image(1, 5, numor, image);
  ASSERT_FALSE(Numor_Error) << error_text();
  EXPECT_EQ(image, Matrix<float>(3, 2, 8.0f));
  // Mode 0 copies no counts, so the correction divides what the image already holds: 8 / 0.25 = 32
  // and 8 / 8 = 1.
  Get_Frame_Image(1, 0, numor, image, true);
  ASSERT_FALSE(Numor_Error) << error_text();
  // efficiencies by rows (1 2 4) and (0.5 0.25 8)
  EXPECT_EQ(image(0, 0), 8.0f);
  EXPECT_EQ(image(1, 0), 4.0f);
  EXPECT_EQ(image(2, 0), 2.0f);
  EXPECT_EQ(image(0, 1), 16.0f);
  EXPECT_EQ(image(1, 1), 32.0f);
  EXPECT_EQ(image(2, 1), 1.0f);
  // Mode 1 without correction overwrites the divided values: pixel 6 comes back as 6, not 6 / 8.
  Get_Frame_Image(1, 1, numor, image, false);
  EXPECT_EQ(image(2, 1), 6.0f);
}

TEST(FrameImageRefusals, FramesThatDoNotFitTheDetectorLeaveTheImage) {
  SXTAL_Numor_Type numor;
  small_detector(numor);
  // Read after the small detector is loaded: 12 pixels a frame against the 3 x 2 = 6 of the
  // current instrument.
  SXTAL_Numor_Type kx2;
  Read_SXTAL_Numor(data_path("kx2_005001"), "KX2", kx2);  // 12 pixels a frame
  ASSERT_FALSE(Numor_Error) << error_text();
  struct Row {
    const char* what;
    const SXTAL_Numor_Type* numor;
    int frame;
    std::string message;
  };
  // Frames count from 1, so 0 and 2 lie on either side of the one frame held. The small record was
  // given no numor, hence 000000 in the messages.
  for (const Row& r : {Row{"pixels", &kx2, 1, " Frame 1 of numor 005001 holds 12 pixels, the detector 3 x 2"},
                       Row{"frame 0", &numor, 0, " Frame 0 is not held by numor 000000 (1 frames)"},
                       Row{"frame 2", &numor, 2, " Frame 2 is not held by numor 000000 (1 frames)"}}) {
    SCOPED_TRACE(r.what);
    Matrix<float> image(3, 2, 7.0f);
    for (int mode = 1; mode <= 4; ++mode) {
      // Efficiencies are asked for as well: a refused frame must skip the correction too, which
      // would otherwise divide the 7s.
      Get_Frame_Image(r.frame, mode, *r.numor, image, true);
      ASSERT_TRUE(Numor_Error);
      EXPECT_EQ(error_text(), r.message);
      EXPECT_EQ(image, Matrix<float>(3, 2, 7.0f));
    }
  }
}

TEST(FrameImageModes, PixelsBeyondTheEfficiencyMapAreNotCorrected) {
  SXTAL_Numor_Type numor;
  small_detector(numor);
  // One column and one row more than the 3 x 2 map: (3, 0) lies outside it in h and (0, 2) in v.
  Matrix<float> image(4, 3, 1.0f);
  Get_Frame_Image(1, 7, numor, image, true);
  ASSERT_FALSE(Numor_Error) << error_text();
  EXPECT_EQ(image(1, 1), 4.0f);  // 1 / 0.25
  EXPECT_EQ(image(3, 0), 1.0f);
  EXPECT_EQ(image(0, 2), 1.0f);
}

TEST(FrameImageRefusals, NoDetectorNoImage) {
  SXTAL_Numor_Type numor;
  // The record itself holds a frame of 6 counts; what is lacking is an instrument, as none is
  // loaded here.
  numor.Counts.assign(6, 1, 1.0f);
  Matrix<float> image;
  Get_Frame_Image(1, 1, numor, image);
  ASSERT_TRUE(Numor_Error);
  EXPECT_TRUE(image.empty());
}

}  // namespace
}  // namespace tavelox::rawdata
