// The reciprocal-space volume: the rotated per-numor pixel vectors against
// the pixel conversion of the numor module, one reflection in its voxel, the
// hole filling, the size limit, the console dialogue (warnings, the end of
// input) and the layout of the Z_hkl file, with the cell checked against
// cctbx's unit cell of the metric (UB^T UB)^-1.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundations/core_intrinsics.h"
#include "rawdata/rawdata_geometry.h"
#include "reduction/retrieval/tests/retrieval_test_support.h"

namespace {

using namespace retrieval_test;
namespace rawdata = tavelox::rawdata;
using reduction::retrieval::HKL_Volume_Request;
using tavelox::Mat3;
using tavelox::Vec3;

// Expected values read from the fixture table: the orientation matrix fed to the numor module, and
// the direct and reciprocal cells that the console line and the file header are compared with.
struct Reference {
  Mat3<float> ub{};
  std::array<double, 6> direct{};
  std::array<double, 6> reciprocal{};
};

// Parsed once, on the first call. The first word of a line selects the member to fill; empty
// lines, "#" lines and unknown keys are passed over.
const Reference& reference() {
  static const Reference r = [] {
    Reference ref;
    std::istringstream in(slurp(data_path("kx_reference.tsv")));
    std::string line;
    int row = 0;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream f(line);
      std::string key;
      f >> key;
      if (key == "UB") {
        // Each UB line fills the next matrix row, so the three rows have to stand in order in the
        // table.
        for (auto& v : ref.ub[static_cast<std::size_t>(row)]) f >> v;
        ++row;
      } else if (key == "direct") {
        for (auto& v : ref.direct) f >> v;
      } else if (key == "reciprocal") {
        for (auto& v : ref.reciprocal) f >> v;
      }
    }
    return ref;
  }();
  return r;
}

// ih runs from 1 to 40 and iv from 1 to 16, which makes 640 pixels a frame.
constexpr int kNh = 40, kNv = 16;

// An omega (or phi) scan on a small cylindrical detector at 40 degrees.
rawdata::SXTAL_Numor_Type sx_numor(int number, const std::string& scan, int frames,
                                   const std::function<float(int, int)>& count) {
  rawdata::SXTAL_Numor_Type r;
  r.Numor = number;
  r.Scan_Type = scan;
  r.Angles = {10.0f, 20.0f, 5.0f, 40.0f, 0.0f};
  r.N_Frames = frames;
  // Wide limits, so that the box of a test decides what is binned; the dialogue test goes beyond
  // them with -60 to be refused.
  r.HKL_Min = {-50.0f, -50.0f, -50.0f};
  r.HKL_Max = {50.0f, 50.0f, 50.0f};
  r.Per_Frame_Values.assign(7, static_cast<std::size_t>(frames), 0.0f);
  r.Counts.assign(static_cast<std::size_t>(kNh * kNv), static_cast<std::size_t>(frames), 0.0f);
  for (int f = 0; f < frames; ++f) {
    // The only row that changes from frame to frame: 5.0, 5.5, 6.0 and so on. The other six stay
    // 0.
    r.Per_Frame_Values(3, static_cast<std::size_t>(f)) = 5.0f + 0.5f * static_cast<float>(f);
    // The count function gets the pixel and the frame counted from 0, unlike hkl_of, which counts
    // from 1.
    for (int p = 0; p < kNh * kNv; ++p) r.Counts(static_cast<std::size_t>(p), static_cast<std::size_t>(f)) = count(p, f);
  }
  return r;
}

// Sets the orientation and the detector geometry, which the numor module keeps globally and both
// the binning and hkl_of depend on, and moves into a scratch folder where the volume files are
// written.
class RetrievalVolume : public ::testing::Test {
 protected:
  void SetUp() override {
    rawdata::Set_Current_UB_Matrix(1.2f, reference().ub);
    // A fatal failure in SetUp makes googletest skip the test body, so no test runs with a matrix
    // that was refused.
    ASSERT_FALSE(rawdata::Numor_Error) << rawdata::Numor_Error_Text.trimmed();
    rawdata::Set_Detector_Geometry(760.0f, 25.0f, 15.6f, kNh, kNv, 3);
    here_ = std::make_unique<In_Folder>(scratch("volume"));
  }
  // Ends the stay in the scratch folder after each test; the pointer exists so that the object can
  // be made in SetUp and destroyed here.
  void TearDown() override { here_.reset(); }
  std::unique_ptr<In_Folder> here_;
};

// h of pixel (iv, ih) in frame f through the numor module's own conversion.
Vec3<float> hkl_of(int iv, int ih, int f, const rawdata::SXTAL_Numor_Type& r) {
  Vec3<float> s{};
  rawdata::Scattering_Vector_From_Pixel(iv, ih, f, r, s);
  // Multiplying the scattering vector by the inverse of UB gives the indices, so the result
  // follows whatever orientation was set last.
  const auto& m = rawdata::Current_Orient().UB_Inv;
  return {m[0][0] * s[0] + m[0][1] * s[1] + m[0][2] * s[2], m[1][0] * s[0] + m[1][1] * s[1] + m[1][2] * s[2],
          m[2][0] * s[0] + m[2][1] * s[1] + m[2][2] * s[2]};
}

// Bins the same numor twice, once pixel by pixel through hkl_of and once through Bin_HKL_Volume,
// and compares the volumes voxel by voxel.
TEST_F(RetrievalVolume, RotatedPixelVectorsAgreeWithThePixelConversion) {
  for (const std::string scan : {"omega", "phi", "q-scan"}) {
    SCOPED_TRACE(scan);
    // The counts differ between neighbouring pixels and frames, so a mixed-up index shows. The
    // fraction 0.75 shows whether counts are truncated before they are added: 12.75 has to enter
    // as 12.
    const auto r = sx_numor(1, scan, 4, [](int p, int f) { return static_cast<float>((p * 7 + f * 13) % 50) + 0.75f; });
    HKL_Volume_Request req;
    // The box around what the detector sees.
    Vec3<float> lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    // A first pass over all pixels finds the smallest box that holds them, so that few are lost at
    // its edges.
    for (int f = 1; f <= 4; ++f)
      for (int ih = 1; ih <= kNh; ++ih)
        for (int iv = 1; iv <= kNv; ++iv) {
          const auto z = hkl_of(iv, ih, f, r);
          for (std::size_t x = 0; x < 3; ++x) {
            lo[x] = std::min(lo[x], z[x]);
            hi[x] = std::max(hi[x], z[x]);
          }
        }
    req.U_Min = lo;
    req.U_Max = hi;
    // Three different numbers, so that exchanged axes would change the result.
    req.Divisions = {12, 10, 8};
    // The reference: every pixel converted on its own, binned by the rule.
    std::vector<double> sum(12 * 10 * 8, 0.0), n(12 * 10 * 8, 0.0);
    for (int f = 1; f <= 4; ++f)
      for (int ih = 1; ih <= kNh; ++ih)
        for (int iv = 1; iv <= kNv; ++iv) {
          const auto z = hkl_of(iv, ih, f, r);
          int idx[3];
          bool in = true;
          for (int x = 0; x < 3; ++x) {
            const float step = (hi[static_cast<std::size_t>(x)] - lo[static_cast<std::size_t>(x)]) /
                               static_cast<float>(req.Divisions[static_cast<std::size_t>(x)]);
            // Rounding centres voxel k on lo + k * step. A pixel 1.6 steps above lo goes to voxel
            // 2, while one at 0.3 steps rounds to 0 and is left out, although it lies inside the
            // box.
            idx[x] = tavelox::nint((z[static_cast<std::size_t>(x)] - lo[static_cast<std::size_t>(x)]) / step);
            in = in && idx[x] >= 1 && idx[x] <= req.Divisions[static_cast<std::size_t>(x)];
          }
          if (!in) continue;
          // The first axis runs fastest: voxel (1,2,1) is at offset 12.
          const std::size_t at = static_cast<std::size_t>(((idx[2] - 1) * 10 + idx[1] - 1) * 12 + idx[0] - 1);
          // Within a frame iv runs fastest, so the next ih is 16 pixels further on.
          const int p = (ih - 1) * kNv + iv - 1;
          sum[at] += std::trunc(r.Counts(static_cast<std::size_t>(p), static_cast<std::size_t>(f - 1)));
          n[at] += 1.0;
        }
    std::vector<float> expected(sum.size(), 0.0f);
    // A voxel holds the mean count of its pixels; one that no pixel reached stays 0 for the hole
    // filling.
    for (std::size_t i = 0; i < sum.size(); ++i)
      if (n[i] > 0) expected[i] = static_cast<float>(sum[i] / n[i]);
    // Bin_HKL_Volume returns a volume with its holes already filled, so the reference needs the
    // same step. The filling has a test of its own below.
    reduction::retrieval::Fill_HKL_Holes(expected, req.Divisions);
    std::vector<float> got;
    reduction::retrieval::Bin_HKL_Volume(std::vector<rawdata::SXTAL_Numor_Type>{r}, 1, req, got);
    ASSERT_EQ(got.size(), expected.size());
    int differing = 0;
    // The tolerance is absolute for values up to 1 and relative above.
    for (std::size_t i = 0; i < got.size(); ++i)
      if (std::abs(got[i] - expected[i]) > 1e-3f * std::max(1.0f, std::abs(expected[i]))) ++differing;
    // A pixel within rounding of a voxel boundary may fall either side.
    EXPECT_LE(differing, 2);
  }
}

TEST_F(RetrievalVolume, OneReflectionLandsInItsVoxel) {
  // Works out to pixel 264, counted from 0.
  const int bright_p = (17 - 1) * kNv + 9 - 1;  // ih 17, iv 9
  // The bright pixel in frame 1 (the count function takes 0-based frames).
  const auto r = sx_numor(1, "omega", 3, [&](int p, int f) { return p == bright_p && f == 0 ? 777.9f : 0.0f; });
  const Vec3<float> z = hkl_of(9, 17, 1, r);
  HKL_Volume_Request req;
  // Voxels far smaller than the step between pixels: the bright one is alone in its voxel.
  for (std::size_t x = 0; x < 3; ++x) {
    // The box is 0.01 wide and cut in four, so a voxel measures 0.0025. The bright pixel lies 2.2
    // steps above the lower edge, well away from the rounding limits at 1.5 and 2.5.
    req.U_Min[x] = z[x] - 0.0055f;
    req.U_Max[x] = z[x] + 0.0045f;
  }
  req.Divisions = {4, 4, 4};
  std::vector<float> v;
  reduction::retrieval::Bin_HKL_Volume(std::vector<rawdata::SXTAL_Numor_Type>{r}, 1, req, v);
  ASSERT_EQ(v.size(), 64u);
  // 0.0055 / 0.0025 rounds to voxel 2 of every axis; the count is truncated.
  const std::size_t at = (1 * 4 + 1) * 4 + 1;
  EXPECT_FLOAT_EQ(v[at], 777.0f);
  // The other voxels need not be 0: an empty inner neighbour such as (3,2,2) may receive a sixth
  // of 777, about 129.5, from the hole filling. The bright voxel must still be the largest.
  EXPECT_EQ(std::max_element(v.begin(), v.end()) - v.begin(), static_cast<long>(at));
}

TEST(RetrievalVolumeHoles, InnerHolesGetTheNeighbourMeanFacesStay) {
  const std::array<int, 3> d{4, 4, 4};
  std::vector<float> v(64, 0.0f);
  // Turns voxel numbers counted from 1 into an offset with the first axis fastest; (2,2,2) gives
  // 21.
  const auto at = [](int i1, int i2, int i3) { return static_cast<std::size_t>(((i3 - 1) * 4 + i2 - 1) * 4 + i1 - 1); };
  // Voxel (2,2,2) is a hole between filled neighbours; (3,2,2) next to it is
  // a hole too, and must see the unfilled 0 of (2,2,2).
  v[at(1, 2, 2)] = 6.0f;
  v[at(2, 1, 2)] = 12.0f;
  v[at(2, 3, 2)] = 18.0f;
  v[at(2, 2, 1)] = 24.0f;
  v[at(2, 2, 3)] = 30.0f;
  v[at(4, 2, 2)] = 60.0f;
  v[at(1, 1, 1)] = 0.0f;  // a face voxel with nothing
  reduction::retrieval::Fill_HKL_Holes(v, d);
  // The empty neighbour (3,2,2) adds nothing but still counts in the divisor: 90 / 6 = 15.
  EXPECT_FLOAT_EQ(v[at(2, 2, 2)], (6.0f + 0.0f + 12.0f + 18.0f + 24.0f + 30.0f) / 6.0f);
  // Gives 10. Had the new 15 of (2,2,2) been used, the result would be 12.5, so the filling must
  // work from the values before any hole was filled.
  EXPECT_FLOAT_EQ(v[at(3, 2, 2)], (0.0f + 60.0f) / 6.0f);
  EXPECT_FLOAT_EQ(v[at(1, 1, 1)], 0.0f);
  EXPECT_FLOAT_EQ(v[at(4, 2, 2)], 60.0f);
}

TEST(RetrievalVolumeSize, HalfAGigabyteAtMost) {
  using reduction::retrieval::HKL_Divisions_Fit;
  // At 4 bytes a voxel this is exactly 500,000,000 bytes, which is still allowed; the next line
  // adds one layer and goes over.
  EXPECT_TRUE(HKL_Divisions_Fit({500, 500, 500}));
  EXPECT_FALSE(HKL_Divisions_Fit({500, 500, 501}));
  EXPECT_FALSE(HKL_Divisions_Fit({0, 10, 10}));
  EXPECT_FALSE(HKL_Divisions_Fit({-4, 10, 10}));
  // The product, 8e27, does not fit in 64 bits, so a plain multiplication could wrap round to a
  // size that seems to fit.
  EXPECT_FALSE(HKL_Divisions_Fit({2000000000, 2000000000, 2000000000}));
  // The limit is on the total of 125 million voxels, not on a single axis.
  EXPECT_TRUE(HKL_Divisions_Fit({1, 1, 125000000}));
}

float float_at(const std::string& b, std::size_t off) {
  std::uint32_t u = 0;
  // Starts from the last of the four bytes, since the file stores the lowest first. The cast to
  // unsigned char keeps a byte above 127 from being sign-extended over the others.
  for (int k = 3; k >= 0; --k) u = (u << 8) | static_cast<unsigned char>(b[off + static_cast<std::size_t>(k)]);
  return std::bit_cast<float>(u);
}
// Reinterprets the bits that float_at read; nothing is converted, so a stored 2 comes back as 2.
std::int32_t int_at(const std::string& b, std::size_t off) { return std::bit_cast<std::int32_t>(float_at(b, off)); }

TEST_F(RetrievalVolume, DialogueWarningsAndTheFile) {
  const auto flat = [](int, int) { return 5.0f; };
  const std::vector<rawdata::SXTAL_Numor_Type> list{sx_numor(12345, "omega", 2, flat), sx_numor(12399, "omega", 2, flat)};
  // A range takes two lines, and a refused one is asked for again in full. Once it is accepted
  // only the divisions are repeated, so the last three lines answer the same question.
  const std::string answers =
      "-60 0 0\n1 1 1\n"     // out of range
      "-1 -1 -1\n1 -1 1\n"   // kmin = kmax
      "-1 -1 -1\n1 1 1\n"    // accepted
      "0 4 4\n"              // not positive
      "500 500 501\n"        // too large
      "2 3 4\n";
  Console con(answers);
  ASSERT_TRUE(reduction::retrieval::Build_HKL_Volume(list, 2));
  const std::string text = con.text();
  EXPECT_TRUE(contains(text, " => Warning! given hmin,hmax out of range!")) << text;
  EXPECT_TRUE(contains(text, " => Warning! All hmin components have to be lower than hmax components!"));
  EXPECT_TRUE(contains(text, " => Warning! The number of divisions has to be positive!"));
  EXPECT_TRUE(contains(text, " => Warning! More than 0.5 GigaBytes!, reduce the number of divisions ..."));
  EXPECT_TRUE(contains(text, "    Number of divisions :            2           3           4"));
  // The cell line against cctbx.
  const std::size_t at = text.find(" => Cell parameters: ");
  ASSERT_NE(at, std::string::npos);
  // The label is 21 characters long, and the 54 characters after it hold the six cell values.
  std::istringstream cell(text.substr(at + 21, 54));
  for (double expected : reference().direct) {
    double v = 0.0;
    cell >> v;
    // The margin is 0.002 for values up to 10 and grows in proportion above; an angle of 90 may be
    // off by 0.018.
    EXPECT_NEAR(v, expected, 2e-3 * std::max(1.0, expected / 10.0));
  }
  const std::string b = slurp("Z_hkl_012345_012399.bin");
  // The header is an 80-character title, five floats and three integers, 112 bytes in all. The 2 *
  // 3 * 4 = 24 voxels follow as 4-byte floats.
  ASSERT_EQ(b.size(), 112u + 4u * 24u);
  EXPECT_EQ(b.substr(0, 80), "Z_HKL Binary File" + std::string(63, ' '));
  // The three reciprocal lengths are stored multiplied by 100; the two values after them are
  // stored as they are.
  for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(float_at(b, 80 + 4 * k), 100.0 * reference().reciprocal[k], 1e-3);
  EXPECT_NEAR(float_at(b, 92), reference().reciprocal[3], 1e-3);
  EXPECT_NEAR(float_at(b, 96), reference().reciprocal[4], 1e-3);
  // The divisions start here, directly after the fifth float, so the sixth reciprocal value has no
  // place in the header.
  EXPECT_EQ(int_at(b, 100), 2);
  EXPECT_EQ(int_at(b, 104), 3);
  EXPECT_EQ(int_at(b, 108), 4);
  // The accepted answers stay in the global request after the call.
  EXPECT_EQ(reduction::retrieval::HKL_Request.Divisions, (std::array<int, 3>{2, 3, 4}));
}

TEST_F(RetrievalVolume, DialogueEndsAtTheEndOfInput) {
  const auto flat = [](int, int) { return 5.0f; };
  const std::vector<rawdata::SXTAL_Numor_Type> list{sx_numor(7, "omega", 2, flat)};
  struct End_Case {
    std::string name;
    std::string answers;
    std::string message;
  };
  // The input runs out at each stage of the dialogue. The last case shows that repeated refusals
  // end with the input instead of asking for ever, and unreadable divisions stop the dialogue
  // where refused ones are asked again.
  for (const End_Case& c : {End_Case{"nothing", "", " => End of input"},
                            End_Case{"empty_answer", "\n", " => End of input"},
                            End_Case{"range_then_nothing", "-1 -1 -1\n1 1 1\n", " => End of input"},
                            End_Case{"divisions_unreadable", "-1 -1 -1\n1 1 1\nmany\n", " => Error reading the number of divisions: many"},
                            End_Case{"out_of_range_until_the_end", "-60 0 0\n1 1 1\n-70 0 0\n1 1 1\n", " => End of input"}}) {
    SCOPED_TRACE(c.name);
    Console con(c.answers);
    EXPECT_FALSE(reduction::retrieval::Build_HKL_Volume(list, 1));
    EXPECT_TRUE(contains(con.text(), c.message)) << con.text();
    // A single numor appears as both first and last number in the file name, padded to six digits.
    EXPECT_FALSE(fs::exists("Z_hkl_000007_000007.bin"));
  }
}

}  // namespace

namespace {

// Does without the fixture because it needs a larger detector, so it has to set the orientation
// and the geometry itself.
TEST(RetrievalVolumeCrowded, VoxelsOfMillionsOfPixelsAreToldOf) {
  rawdata::Set_Current_UB_Matrix(1.2f, reference().ub);
  rawdata::Set_Detector_Geometry(760.0f, 2.5f, 1.56f, 640, 16, 3);
  rawdata::SXTAL_Numor_Type r;
  r.Numor = 1;
  r.Scan_Type = "omega";
  r.Angles = {10.0f, 20.0f, 5.0f, 40.0f, 0.0f};
  // The exact number is 9,216,000, which is above the 8 million at which the warning is due.
  r.N_Frames = 900;  // 900 frames of 10240 pixels: 9.2 million hits in one voxel
  r.Per_Frame_Values.assign(4, 900, 5.0f);
  r.Counts.assign(640 * 16, 900, 1.0f);
  HKL_Volume_Request req;
  // The one voxel is centred on U_Max: it takes -100 <= h < 300.
  req.U_Min = {-300.0f, -300.0f, -300.0f};
  req.U_Max = {100.0f, 100.0f, 100.0f};
  req.Divisions = {1, 1, 1};
  std::vector<float> v;
  Console con;
  reduction::retrieval::Bin_HKL_Volume(std::vector<rawdata::SXTAL_Numor_Type>{r}, 1, req, v);
  // Only the size and the warning are tested; the mean in the voxel is left open.
  ASSERT_EQ(v.size(), 1u);
  EXPECT_TRUE(contains(con.text(), " => Warning! Some voxels hold more than 8 million pixels")) << con.text();
}

}  // namespace
