// Windows bitmaps for the picture field: the fixtures ImageMagick wrote from
// a known pattern (scripts/editor/make_bmp_fixtures.sh) decode to it, in
// 24 bits and with a palette, bottom-up and top-down; cut and malformed
// files are refused with a reason; a job with only a BMP shows it, and a
// bad one is reported once.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/tests/test_editor_support.h"
#include "platform/gfx/gfx_raster.h"

namespace editor::test {
namespace {

namespace fs = std::filesystem;
namespace gfx = platform::gfx;
namespace ui = platform::ui;

std::vector<std::uint8_t> bytes_of(const std::string& path) {
  const std::string s = read_file(path);
  return {s.begin(), s.end()};
}

// The pattern the generator script gives: red 40 x, green 60 y, blue 200.
void expect_pattern(const gfx::Raster& r) {
  ASSERT_EQ(r.width(), 5);
  ASSERT_EQ(r.height(), 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      SCOPED_TRACE("pixel " + std::to_string(x) + "," + std::to_string(y));
      EXPECT_EQ(r.at(x, y), gfx::rgb(static_cast<std::uint8_t>(40 * x), static_cast<std::uint8_t>(60 * y), 200));
    }
}

class Editor_Bmp_Test : public ::testing::TestWithParam<const char*> {};

TEST_P(Editor_Bmp_Test, FixtureDecodesToTheGeneratedPattern) {
  std::string error;
  const std::optional<gfx::Raster> r = Decode_Bmp(bytes_of(fixture_path(GetParam())), &error);
  ASSERT_TRUE(r.has_value()) << error;
  expect_pattern(*r);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Editor_Bmp_Test, ::testing::Values("pattern24.bmp", "pattern_palette.bmp"),
                         [](const auto& p) {
                           std::string n = p.param;
                           return n.substr(0, n.find('.'));
                         });

TEST(Editor_Bmp_Decoding, TopDownRowsGiveTheSamePicture) {
  std::vector<std::uint8_t> b = bytes_of(fixture_path("pattern24.bmp"));
  // Height -3 and the three rows of 16 bytes in the other order.
  const std::uint32_t offset = b[10] | (b[11] << 8);
  b[22] = 0xFD, b[23] = 0xFF, b[24] = 0xFF, b[25] = 0xFF;
  std::vector<std::uint8_t> rows(b.begin() + offset, b.begin() + offset + 48);
  for (int k = 0; k < 3; ++k)
    std::copy(rows.begin() + 16 * (2 - k), rows.begin() + 16 * (3 - k), b.begin() + offset + 16 * k);
  const std::optional<gfx::Raster> r = Decode_Bmp(b);
  ASSERT_TRUE(r.has_value());
  expect_pattern(*r);
}

TEST(Editor_Bmp_Decoding, CutAndMalformedFilesAreRefusedWithAReason) {
  const std::vector<std::uint8_t> good = bytes_of(fixture_path("pattern24.bmp"));
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* reason;
  };
  std::vector<Case> cases;
  cases.push_back({"Empty", {}, "not a BMP file"});
  cases.push_back({"CutPixels", std::vector<std::uint8_t>(good.begin(), good.end() - 1), "pixels are cut off"});
  cases.push_back({"CutHeader", std::vector<std::uint8_t>(good.begin(), good.begin() + 30), "header"});
  std::vector<std::uint8_t> huge = good;
  huge[18] = 0xFF, huge[19] = 0xFF, huge[20] = 0xFF, huge[21] = 0x7F;
  cases.push_back({"HugeWidth", huge, "is not shown"});
  std::vector<std::uint8_t> packed = good;
  packed[30] = 1;
  cases.push_back({"Compressed", packed, "compressed"});
  std::vector<std::uint8_t> palette = bytes_of(fixture_path("pattern_palette.bmp"));
  palette[46] = 2;  // two colours used, the pixels name more
  cases.push_back({"IndexBeyondPalette", palette, "beyond the palette"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_FALSE(Decode_Bmp(c.bytes, &error).has_value());
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

// 32 bits a pixel with colour masks (BI_BITFIELDS): a red mask of all 32
// bits and a green one of 28, whose values scaled to 0-255 outgrow 32 bits.
TEST(Editor_Bmp_Decoding, WideColourMasksScaleToTheirShare) {
  std::vector<std::uint8_t> b(78, 0);
  auto put32 = [&b](std::size_t at, std::uint32_t v) {
    for (std::size_t k = 0; k < 4; ++k) b[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
  };
  b[0] = 'B', b[1] = 'M';
  put32(2, 78);
  put32(10, 66);  // the pixels after the header and the three masks
  put32(14, 40);
  put32(18, 3);
  put32(22, 1);
  b[26] = 1;   // planes
  b[28] = 32;  // bits a pixel
  put32(30, 3);
  put32(54, 0xFFFFFFFFu);
  put32(58, 0x0FFFFFFFu);
  put32(62, 0x000000FFu);
  put32(66, 0xFFFFFFFFu);
  put32(70, 0x80000000u);
  put32(74, 0x08000000u);
  std::string error;
  const std::optional<gfx::Raster> r = Decode_Bmp(b, &error);
  ASSERT_TRUE(r.has_value()) << error;
  // round(x 255 / (2^bits - 1)): 2^31 of 2^32 - 1 is 128, 2^27 of it 8, and
  // 2^27 of 2^28 - 1 is 128.
  EXPECT_EQ(r->at(0, 0), gfx::rgb(255, 255, 255));
  EXPECT_EQ(r->at(1, 0), gfx::rgb(128, 0, 0));
  EXPECT_EQ(r->at(2, 0), gfx::rgb(8, 128, 0));
}

class Editor_Picture_Test : public Editor_Test {};

TEST_F(Editor_Picture_Test, AJobWithOnlyABmpShowsItAndABadOneIsReportedOnce) {
  copy_example("xray_hexagonal");
  fs::copy_file(fixture_path("pattern24.bmp"), "xray_hexagonal.bmp");
  open_editor();
  load("xray_hexagonal");
  const ui::Widget* field = ui::find_widget(kPictureField);
  ASSERT_NE(field, nullptr);
  ASSERT_NE(field->text.find("/picture_"), std::string::npos) << field->text;
  const std::optional<gfx::Raster> shown = gfx::read_png(field->text);
  ASSERT_TRUE(shown.has_value());
  expect_pattern(*shown);
  write_file("xray_hexagonal.bmp", "BM cut");
  backend_.clear_transcript();
  Show_Job_Picture();
  Show_Job_Picture();
  const std::vector<std::string> boxes = transcript_with("box ");
  ASSERT_EQ(boxes.size(), 1u) << backend_.transcript_text();
  EXPECT_NE(boxes[0].find("The picture xray_hexagonal.bmp is not shown"), std::string::npos) << boxes[0];
}

}  // namespace
}  // namespace editor::test
