// The PNG writer: every chunk passes zlib's CRC, the inflated image rows are
// the raster's, and the decoded pixels of each scene match the checksums
// that an independent decoder (python3-pil) produced once from the files this
// writer wrote (scripts/platform/gfx_png_checksums.py). With the environment
// variable GFX_PNG_DIR set, the scenes' PNG files are written there.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gfx/gfx_canvas.h"
#include "platform/gfx/gfx_raster.h"
#include "test_gfx_support.h"

namespace platform::gfx {
namespace {

// Builds a few fixed rasters and uses them to check PNG writing and reading from several sides.
// One test walks the encoded bytes chunk by chunk and compares the inflated rows with the raster.
// Another compares a CRC of the raster's own RGBA bytes with a stored table, so the two together
// tie the file to the table. The reader tests decode what the writer made, or damaged copies of
// it, and the last tests cover raster comparison and clipped copying. A scene's name is its key in
// the table, so changing a scene's name or pixels means new table rows.
struct Scene {
  std::string name;
  Raster raster;
};

// The order counts: the damaged-file test takes the second scene by its index.
std::vector<Scene> scenes() {
  std::vector<Scene> out;
  Raster colours(64, 48);
  for (int y = 0; y < 48; ++y) {
    // Red stays at 252 or less and green at 235 or less, so only blue wraps: at x 63, y 47 it is
    // 441 + 141 = 582, which gives 70.
    for (int x = 0; x < 64; ++x) colours.set(x, y, rgb(x * 4, y * 5, (x * 7 + y * 3) % 256));
  }
  out.push_back({"colours", colours});

  Raster figures(120, 80);
  Canvas c(figures);
  c.set_units({0, 0, 10, 10});
  c.set_char_size(0.05f, 0.1f);
  c.set_colour(kRed);
  c.rectangle(0.5, 0.5, 9.5, 9.5);
  c.set_fill(FillStyle::Solid);
  c.set_colour(kBlue);
  c.rectangle(1, 1, 3, 4);
  c.set_colour(kDarkGreen);
  c.line(0, 10, 10, 0);
  c.set_colour(kBlack);
  for (int m = 0; m < 8; ++m) c.marker(1.0 + m, 6.0, static_cast<Marker>(m));
  c.text(4.0, 2.0, "Zenthrop 2k");
  // The solid fill set above still holds. The rectangle spans x 5 to 8 and y 5 to 9, so the
  // exclusive-or meets markers drawn at y 6; drawn earlier it would give other pixels.
  c.set_mode(DrawMode::Xor);
  c.set_colour(kRed);
  c.rectangle(5, 5, 8, 9);
  out.push_back({"figures", figures});

  out.push_back({"single", Raster(1, 1, rgb(1, 2, 3))});
  return out;
}

// Reads four bytes with the most significant first, as PNG stores its numbers: 00 00 00 0D gives
// 13. No bounds are checked, so the caller makes sure that at + 3 lies inside the buffer.
std::uint32_t be32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) |
         std::uint32_t{b[at + 3]};
}

std::uint32_t crc_of(const std::uint8_t* p, std::size_t n) {
  // The inner call with a null buffer yields zlib's starting value for the running CRC.
  return static_cast<std::uint32_t>(::crc32(::crc32(0L, Z_NULL, 0), p, static_cast<uInt>(n)));
}

// The CRC covers the raster's RGBA bytes, row after row, not the bytes of the PNG file.
struct Checksum {
  int width = 0;
  int height = 0;
  std::uint32_t crc = 0;
};

// Reads rows of name, width, height and hexadecimal CRC. If the file cannot be opened the map
// stays empty and the lookup in the test fails; a name given twice keeps its last row.
std::map<std::string, Checksum> committed_checksums() {
  std::map<std::string, Checksum> out;
  std::ifstream in(std::string(TAVELOX_TEST_DATA) + "/png_checksums.tsv");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name, crc;
    Checksum c;
    fields >> name >> c.width >> c.height >> crc;
    c.crc = static_cast<std::uint32_t>(std::stoul(crc, nullptr, 16));
    out[name] = c;
  }
  return out;
}

TEST(GfxPng, ChunksPassTheCrcAndInflateToTheRasterRows) {
  for (const Scene& s : scenes()) {
    SCOPED_TRACE(s.name);
    const std::vector<std::uint8_t> png = encode_png(s.raster);
    ASSERT_GT(png.size(), 8u);
    const std::vector<std::uint8_t> signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_EQ(std::vector<std::uint8_t>(png.begin(), png.begin() + 8), signature);
    std::vector<std::string> types;
    std::vector<std::uint8_t> idat;
    std::size_t at = 8;
    // A chunk takes at least 12 bytes: length, type and CRC of four each. IHDR at 8 has 13 data
    // bytes, so its CRC stands at 29 and the next chunk at 33.
    while (at + 12 <= png.size()) {
      const std::uint32_t n = be32(png, at);
      // Must come before the reads below, which trust the length n.
      ASSERT_LE(at + 12 + n, png.size());
      const std::string type(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                             png.begin() + static_cast<std::ptrdiff_t>(at + 8));
      // The CRC covers the type and the data but not the length field, hence the start at + 4 and
      // n + 4 bytes.
      EXPECT_EQ(be32(png, at + 8 + n), crc_of(png.data() + at + 4, n + 4)) << type;
      if (type == "IHDR") {
        EXPECT_EQ(be32(png, at + 8), static_cast<std::uint32_t>(s.raster.width()));
        EXPECT_EQ(be32(png, at + 12), static_cast<std::uint32_t>(s.raster.height()));
        EXPECT_EQ(png[at + 16], 8);  // bit depth
        EXPECT_EQ(png[at + 17], 6);  // RGBA
      }
      if (type == "IDAT") idat.insert(idat.end(), png.begin() + static_cast<std::ptrdiff_t>(at + 8),
                                      png.begin() + static_cast<std::ptrdiff_t>(at + 8 + n));
      types.push_back(type);
      at += 12 + n;
    }
    // Catches trailing bytes too few to make another chunk.
    EXPECT_EQ(at, png.size());
    EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
    const std::size_t w = static_cast<std::size_t>(s.raster.width());
    const std::size_t h = static_cast<std::size_t>(s.raster.height());
    // Each row is one filter byte and four bytes a pixel; the 64 by 48 scene needs 257 * 48 =
    // 12336 bytes.
    std::vector<std::uint8_t> rows((w * 4 + 1) * h);
    uLongf size = static_cast<uLongf>(rows.size());
    ASSERT_EQ(::uncompress(rows.data(), &size, idat.data(), static_cast<uLong>(idat.size())), Z_OK);
    // uncompress sets size to the bytes it really wrote, so this catches image data that ends
    // early.
    ASSERT_EQ(size, rows.size());
    for (std::size_t y = 0; y < h; ++y) {
      // Filter type 0 leaves the row's bytes as they are, which is why they can be compared
      // directly below.
      EXPECT_EQ(rows[y * (w * 4 + 1)], 0);
      const auto px = s.raster.rgba().subspan(y * w * 4, w * 4);
      EXPECT_TRUE(std::equal(px.begin(), px.end(), rows.begin() + static_cast<std::ptrdiff_t>(y * (w * 4 + 1) + 1)));
    }
  }
}

TEST(GfxPng, DecodedPixelsMatchTheIndependentDecodersChecksums) {
  const std::map<std::string, Checksum> want = committed_checksums();
  // Stands before the comparisons, because a scene without a table row ends the test at ASSERT_NE
  // and its file would not be written.
  if (const char* dir = std::getenv("GFX_PNG_DIR")) {
    for (const Scene& s : scenes()) {
      EXPECT_TRUE(write_png(s.raster, std::string(dir) + "/" + s.name + ".png"));
    }
  }
  for (const Scene& s : scenes()) {
    SCOPED_TRACE(s.name);
    const auto it = want.find(s.name);
    ASSERT_NE(it, want.end());
    EXPECT_EQ(s.raster.width(), it->second.width);
    EXPECT_EQ(s.raster.height(), it->second.height);
    EXPECT_EQ(crc_of(s.raster.rgba().data(), s.raster.rgba().size()), it->second.crc);
  }
}

TEST(GfxPng, AnEmptyRasterHasNoPngAndAnUnwritablePathFails) {
  EXPECT_TRUE(encode_png(Raster(0, 5)).empty());
  EXPECT_FALSE(write_png(Raster(0, 5), "/tmp/never-written.png"));
  EXPECT_FALSE(write_png(Raster(2, 2), "/no/such/directory/x.png"));
}

// The reader against the writer (a round trip of every scene), and its
// refusals of damaged files: no crash, a message, no raster.
TEST(GfxPngRead, EveryWrittenSceneReadsBackAsItsRaster) {
  for (const Scene& s : scenes()) {
    SCOPED_TRACE(s.name);
    std::string error;
    const std::optional<Raster> back = decode_png(encode_png(s.raster), &error);
    ASSERT_TRUE(back.has_value()) << error;
    EXPECT_TRUE(*back == s.raster);
  }
}

TEST(GfxPngRead, DamagedFilesAreRefusedWithAMessage) {
  const std::vector<std::uint8_t> good = encode_png(scenes()[1].raster);
  struct Case {
    std::string name;
    std::vector<std::uint8_t> bytes;
    std::string message;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}, "not a PNG file"});
  // The signature and IHDR take 33 bytes, so 7 remain, fewer than the smallest chunk.
  cases.push_back({"truncated", std::vector<std::uint8_t>(good.begin(), good.begin() + 40), "truncated chunk"});
  std::vector<std::uint8_t> flipped = good;
  // The middle of the file lies inside IDAT, past the 33 leading bytes and before the 12 of IEND.
  // A flip in a length field would fail in another way.
  flipped[good.size() / 2] ^= 0x40u;
  cases.push_back({"flipped_bit", flipped, "chunk CRC mismatch"});
  // IEND has no data, so the last 12 bytes are the whole chunk and the rest stays well formed.
  std::vector<std::uint8_t> no_end(good.begin(), good.end() - 12);
  cases.push_back({"no_end", no_end, "no IEND chunk"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_FALSE(decode_png(c.bytes, &error).has_value());
    EXPECT_EQ(error, c.message);
  }
}

TEST(GfxPngRead, RasterComparisonCountsPixelsBeyondTheTolerance) {
  Raster a(4, 3);
  Raster b(4, 3);
  b.set(1, 1, rgb(250, 255, 255));  // 5 off in red
  b.set(2, 2, rgb(255, 235, 255));  // 20 off in green
  EXPECT_EQ(compare_rasters(a, b, 0).differing, 2);
  // A difference equal to the tolerance is not counted.
  EXPECT_EQ(compare_rasters(a, b, 5).differing, 1);
  EXPECT_EQ(compare_rasters(a, b, 20).differing, 0);
  EXPECT_EQ(compare_rasters(a, b, 0).largest, 20);
  // Rasters of unequal size differ in every pixel of the first, 4 * 3 = 12, even at the widest
  // tolerance.
  EXPECT_EQ(compare_rasters(a, Raster(3, 3), 255).differing, 12);
}

// A raster put onto another lands pixel for pixel where its corner stands,
// clipped at every edge, as setting each pixel that falls inside does.
TEST(RasterPut, EqualsPixelByPixelAtEveryClipping) {
  Raster source(7, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) source.set(x, y, rgb(30 * x, 40 * y, 200));
  // Among these, -7, 10 and 9 put the source just outside the left, right and bottom edges, where
  // nothing may change; at 8, 6 only two columns and three rows land.
  const int places[][2] = {{0, 0}, {3, 2}, {-2, -3}, {8, 6}, {-7, 0}, {10, 1}, {0, 9}, {-3, 7}};
  for (const auto& at : places) {
    SCOPED_TRACE(::testing::Message() << "at " << at[0] << ", " << at[1]);
    Raster put(10, 9, kBlack), expected(10, 9, kBlack);
    put.put(source, at[0], at[1]);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x) expected.set(at[0] + x, at[1] + y, source.at(x, y));
    EXPECT_TRUE(put == expected);
  }
}

}  // namespace
}  // namespace platform::gfx
