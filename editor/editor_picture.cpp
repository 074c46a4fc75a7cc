// Windows bitmap pictures for the picture field, which shows PNG files: a
// job's ".bmp" picture is decoded here (uncompressed 1, 4, 8, 24 and 32 bits
// a pixel, rows bottom-up or top-down) and shown as a PNG in the editor's
// private folder. Every size and offset is checked against the file before
// it is used.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "editor/editor_internal.h"
#include "platform/gfx/gfx_hardcopy.h"
#include "platform/gfx/gfx_raster.h"

namespace editor {

namespace gfx = platform::gfx;

namespace {

constexpr std::int64_t kMaxSide = 16384;
// This bites before kMaxSide does on both sides: 16384 x 4096 pixels just fits, 16384 x 16384 does
// not.
constexpr std::int64_t kMaxPixels = 64LL * 1024 * 1024;

// Low byte first, whatever the machine's own order: the bytes 28 00 (hex) give 40. The caller must
// have checked that at + 1 lies inside the file, or at + 3 for u32.
std::uint32_t u16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8);
}
std::uint32_t u32(std::span<const std::uint8_t> b, std::size_t at) {
  return u16(b, at) | (u16(b, at + 2) << 16);
}

bool fail(std::string* error, const std::string& text) {
  if (error != nullptr) *error = text;
  return false;
}

// The shift and width of a colour mask (BI_BITFIELDS).
struct Mask {
  std::uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
  std::uint8_t take(std::uint32_t v) const noexcept {
    // A colour without a mask reads as 0; going on would divide by a top of zero.
    if (mask == 0 || bits == 0) return 0;
    // In 64 bits: a mask may be 32 bits wide.
    const std::uint64_t x = (v & mask) >> shift;
    // The largest value the field can hold: 31 for 5 bits, 255 for 8. With 32 bits the shift by 32
    // is defined only because the operand has 64.
    const std::uint64_t top = (std::uint64_t{1} << bits) - 1u;
    // Scales to 0..255, and top / 2 makes the division round to nearest. With 5 bits, 31 gives 255
    // and 16 gives (4080 + 15) / 31 = 132; with 8 bits the value is unchanged.
    return static_cast<std::uint8_t>((x * 255u + top / 2u) / top);
  }
};
Mask mask_of(std::uint32_t m) {
  Mask k;
  k.mask = m;
  // Without this return the search below for the lowest set bit would never find one. For
  // 0x00FF0000 it finds shift 16, then counts 8 bits.
  if (m == 0) return k;
  while (((m >> k.shift) & 1u) == 0) ++k.shift;
  while (k.shift + k.bits < 32 && ((m >> (k.shift + k.bits)) & 1u) != 0) ++k.bits;
  return k;
}

}  // namespace

std::optional<gfx::Raster> Decode_Bmp(std::span<const std::uint8_t> file, std::string* error) {
  const std::size_t n = file.size();
  auto bad = [&](const std::string& text) -> std::optional<gfx::Raster> {
    fail(error, text);
    return std::nullopt;
  };
  // 26 bytes cover the offset at 10 and the header length at 14, the two fields read before the
  // next check.
  if (n < 26 || file[0] != 'B' || file[1] != 'M') return bad("not a BMP file (no \"BM\" header)");
  const std::uint32_t offset = u32(file, 10);
  const std::uint32_t header = u32(file, 14);
  // The sum is taken in 64 bits so that a huge header length cannot wrap round. Past this test the
  // file has at least 54 bytes, enough for the fixed fields up to byte 49.
  if (header < 40 || 14u + static_cast<std::uint64_t>(header) > n)
    return bad("a BMP header of " + std::to_string(header) + " bytes is not read (40 or more are)");
  const auto width = static_cast<std::int32_t>(u32(file, 18));
  const auto raw_height = static_cast<std::int32_t>(u32(file, 22));
  const std::uint32_t planes = u16(file, 26);
  const std::uint32_t bpp = u16(file, 28);
  const std::uint32_t compression = u32(file, 30);
  const std::uint32_t colours_used = u32(file, 46);
  const bool top_down = raw_height < 0;
  // A negative height marks rows stored from the top. It is widened before the sign change because
  // the smallest 32-bit value has no positive counterpart.
  const std::int64_t height = top_down ? -static_cast<std::int64_t>(raw_height) : raw_height;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || width * height > kMaxPixels)
    return bad("a BMP picture of " + std::to_string(width) + " x " + std::to_string(height) + " pixels is not shown");
  if (planes != 1) return bad("a BMP picture with " + std::to_string(planes) + " planes is not read");
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32)
    return bad("a BMP picture of " + std::to_string(bpp) + " bits a pixel is not read");
  // These masks serve 32-bit pixels stored without masks of their own; 24-bit pixels are read byte
  // by byte and do not use them.
  Mask red = mask_of(0x00FF0000u), green = mask_of(0x0000FF00u), blue = mask_of(0x000000FFu);
  if (compression == 3 && bpp == 32) {
    // The masks follow a 40-byte header, or stand inside a longer one.
    const std::size_t at = 14 + 40;
    if (at + 12 > n) return bad("the BMP colour masks are cut off");
    red = mask_of(u32(file, at));
    green = mask_of(u32(file, at + 4));
    blue = mask_of(u32(file, at + 8));
  } else if (compression != 0) {
    return bad("a compressed BMP picture (method " + std::to_string(compression) + ") is not read");
  }
  // The palette of 1, 4 and 8 bits a pixel.
  std::vector<gfx::Colour> palette;
  if (bpp <= 8) {
    // Zero colours used means the full set for the depth, so 16 entries at 4 bits a pixel.
    const std::uint64_t count = colours_used == 0 ? (1u << bpp) : colours_used;
    if (count > 256) return bad("a BMP palette of " + std::to_string(count) + " colours is not read");
    const std::uint64_t at = 14u + static_cast<std::uint64_t>(header);
    if (at + 4 * count > n) return bad("the BMP palette is cut off");
    for (std::uint64_t k = 0; k < count; ++k) {
      const std::size_t p = static_cast<std::size_t>(at + 4 * k);
      // An entry is 4 bytes in the order blue, green, red and one that is not used, hence the
      // reversed indexes.
      palette.push_back(gfx::rgb(file[p + 2], file[p + 1], file[p]));
    }
  }
  // Rows are padded to whole groups of 4 bytes. At 24 bits and width 5, (120 + 31) / 32 = 4 groups
  // give 16 bytes: 15 of pixels and 1 of padding.
  const std::uint64_t stride = ((static_cast<std::uint64_t>(bpp) * static_cast<std::uint64_t>(width) + 31u) / 32u) * 4u;
  if (static_cast<std::uint64_t>(offset) + stride * static_cast<std::uint64_t>(height) > n)
    return bad("the BMP pixels are cut off (" + std::to_string(n) + " bytes in the file)");
  gfx::Raster r(width, static_cast<int>(height));
  for (std::int64_t row = 0; row < height; ++row) {
    // The raster counts rows from the top, so in a bottom-up file of height 3 the first stored row
    // goes to y = 2.
    const std::int64_t y = top_down ? row : height - 1 - row;
    const std::size_t base = static_cast<std::size_t>(offset + stride * static_cast<std::uint64_t>(row));
    for (std::int32_t x = 0; x < width; ++x) {
      gfx::Colour c = gfx::kWhite;
      const auto ux = static_cast<std::size_t>(x);
      if (bpp == 24) {
        const std::size_t p = base + 3 * ux;
        c = gfx::rgb(file[p + 2], file[p + 1], file[p]);
      } else if (bpp == 32) {
        const std::uint32_t v = u32(file, base + 4 * ux);
        c = gfx::rgb(red.take(v), green.take(v), blue.take(v));
      } else {
        const std::size_t bit = ux * bpp;
        const std::uint32_t byte = file[base + bit / 8];
        // The leftmost pixel sits in the highest bits. At 4 bits a pixel, x = 3 starts at bit 12:
        // byte 1, shift 8 - 4 - 4 = 0, the low half.
        const auto shift = static_cast<std::uint32_t>(8u - bpp - static_cast<std::uint32_t>(bit % 8));
        const std::uint32_t index = (byte >> shift) & ((1u << bpp) - 1u);
        // The palette may be shorter than the depth allows: with 10 entries at 4 bits, index 12
        // has no colour and the whole picture is refused.
        if (index >= palette.size()) return bad("a BMP pixel names colour " + std::to_string(index) + " beyond the palette");
        c = palette[index];
      }
      r.set(x, static_cast<int>(y), c);
    }
  }
  return r;
}

std::optional<std::string> Bmp_As_Png(const std::string& bmp_path, std::string& message) {
  std::FILE* f = std::fopen(bmp_path.c_str(), "rb");
  if (f == nullptr) {
    message = "The picture " + bmp_path + " cannot be read";
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[65536];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    bytes.insert(bytes.end(), buffer, buffer + got);
    // Reading stops beyond the space of the largest accepted picture at 4 bytes a pixel plus 4096,
    // which bounds the memory a huge file can take. Decode_Bmp then judges the bytes read so far.
    if (bytes.size() > static_cast<std::size_t>(kMaxPixels) * 4 + 4096) break;
  }
  std::fclose(f);
  std::string error;
  const std::optional<gfx::Raster> r = Decode_Bmp(bytes, &error);
  if (!r) {
    message = "The picture " + bmp_path + " is not shown: " + error;
    return std::nullopt;
  }
  const std::string folder = detail::private_folder();
  if (folder.empty()) {
    message = "No temporary folder can be made to show " + bmp_path;
    return std::nullopt;
  }
  // The counter gives each picture a new name, so an earlier PNG is not overwritten; a failed
  // export uses up its number too.
  static int shown = 0;
  const std::string png = folder + "/picture_" + std::to_string(++shown) + ".png";
  const gfx::WriteOutcome w = gfx::export_raster(gfx::PictureKind::Png, png, *r);
  if (!w.ok) {
    message = "The picture " + bmp_path + " is not shown: " + w.message;
    return std::nullopt;
  }
  return png;
}

}  // namespace editor
