// Rasters and the PNG writer: signature, IHDR (8-bit RGBA), one IDAT with
// every row behind filter byte 0, IEND; chunk CRCs from zlib's crc32.
#include "platform/gfx/gfx_raster.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/gfx/gfx_file.h"

namespace platform::gfx {
namespace {

// Holds the pixel operations of Raster, the PNG encoder and decoder, and a comparison of two
// rasters. Encoding lays the rows out behind filter bytes, deflates them and wraps the result in
// chunks through put_chunk, which relies on put_u32 for PNG's big-endian numbers. Decoding runs
// the other way: it checks and collects the chunks, inflates them, undoes the row filters and
// blends alpha over white into a new Raster. The file functions are thin layers over these two,
// and failures come back as empty results, false or nullopt.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 24));
  out.push_back(static_cast<std::uint8_t>(v >> 16));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

void put_chunk(std::vector<std::uint8_t>& out, const char type[4], std::span<const std::uint8_t> data) {
  put_u32(out, static_cast<std::uint32_t>(data.size()));
  // Taken after the length is written, because the CRC covers the chunk's type and data but not
  // its length.
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  // Fetched only after both inserts, since growing the vector may move its storage.
  const auto* p = out.data() + start;
  const uLong crc = ::crc32(::crc32(0L, Z_NULL, 0), p, static_cast<uInt>(out.size() - start));
  put_u32(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

// Sizes are clamped before the multiplication, so a negative one gives an empty buffer instead of
// a huge unsigned count.
Raster::Raster(int width, int height, Colour c) : width_(std::max(width, 0)), height_(std::max(height, 0)) {
  pixels_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4u);
  fill(c);
}

void Raster::put(const Raster& source, int x, int y) noexcept {
  // c0..c1 and r0..r1 are the source columns and rows that land on this raster, ends excluded.
  // With x = -3, a source 10 wide and a target 5 wide, c0 = 3 and c1 = min(10, 8) = 8, so source
  // columns 3..7 go to columns 0..4.
  const int c0 = std::max(0, -x), c1 = std::min(source.width_, width_ - x);
  const int r0 = std::max(0, -y), r1 = std::min(source.height_, height_ - y);
  if (c0 >= c1 || r0 >= r1) return;
  const std::size_t bytes = static_cast<std::size_t>(c1 - c0) * 4u;
  for (int r = r0; r < r1; ++r)
    std::memcpy(pixels_.data() + offset(x + c0, y + r), source.pixels_.data() + source.offset(c0, r), bytes);
}

// Flipping twice with the same c restores the colour, as the exclusive-or cancels itself. Alpha is
// set to 255, not flipped, so the pixel stays opaque.
void Raster::flip(int x, int y, Colour c) noexcept {
  if (!contains(x, y)) return;
  const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 4u;
  pixels_[i] = static_cast<std::uint8_t>(pixels_[i] ^ (c & 255u));
  pixels_[i + 1] = static_cast<std::uint8_t>(pixels_[i + 1] ^ ((c >> 8) & 255u));
  pixels_[i + 2] = static_cast<std::uint8_t>(pixels_[i + 2] ^ ((c >> 16) & 255u));
  pixels_[i + 3] = 255;
}

void Raster::fill(Colour c) noexcept {
  const std::uint8_t px[4] = {static_cast<std::uint8_t>(c & 255u), static_cast<std::uint8_t>((c >> 8) & 255u),
                              static_cast<std::uint8_t>((c >> 16) & 255u), 255};
  for (std::size_t i = 0; i < pixels_.size(); i += 4) std::copy(px, px + 4, pixels_.begin() + static_cast<std::ptrdiff_t>(i));
}

std::string Raster::to_text(std::span<const std::pair<Colour, char>> key) const {
  std::string out;
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      const Colour c = at(x, y);
      char ch = '?';
      // The search runs through the whole key, so the last entry wins when a colour is listed
      // twice.
      for (const auto& [colour, mark] : key) {
        if (colour == c) ch = mark;
      }
      out += ch;
    }
    // The last row gets its newline too, so a raster of height 2 gives two newlines.
    out += '\n';
  }
  return out;
}

std::vector<std::uint8_t> encode_png(const Raster& raster, int level) {
  // PNG has no empty image.
  if (raster.width() < 1 || raster.height() < 1) return {};
  const std::size_t w = static_cast<std::size_t>(raster.width());
  const std::size_t h = static_cast<std::size_t>(raster.height());
  std::vector<std::uint8_t> rows;
  // Each row takes one filter byte plus four bytes a pixel: 3 x 2 pixels need (12 + 1) * 2 = 26
  // bytes.
  rows.reserve((w * 4u + 1u) * h);
  const auto px = raster.rgba();
  for (std::size_t y = 0; y < h; ++y) {
    rows.push_back(0);  // filter type None
    rows.insert(rows.end(), px.begin() + static_cast<std::ptrdiff_t>(y * w * 4u),
                px.begin() + static_cast<std::ptrdiff_t>((y + 1) * w * 4u));
  }
  // compressBound gives the worst-case size. compress2 then overwrites packed_size with the bytes
  // really used, and packed is cut to that below.
  uLongf packed_size = ::compressBound(static_cast<uLong>(rows.size()));
  std::vector<std::uint8_t> packed(packed_size);
  // The clamp turns zlib's "default" level -1 into 0, which stores the data uncompressed.
  if (::compress2(packed.data(), &packed_size, rows.data(), static_cast<uLong>(rows.size()),
                  std::clamp(level, 0, 9)) != Z_OK) {
    return {};
  }
  packed.resize(packed_size);

  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> ihdr;
  put_u32(ihdr, static_cast<std::uint32_t>(w));
  put_u32(ihdr, static_cast<std::uint32_t>(h));
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // depth 8, RGBA, deflate, adaptive filters, no interlace
  put_chunk(out, "IHDR", ihdr);
  put_chunk(out, "IDAT", packed);
  put_chunk(out, "IEND", {});
  return out;
}

bool write_png(const Raster& raster, std::string_view path, int level) {
  const std::vector<std::uint8_t> png = encode_png(raster, level);
  // Empty bytes stand for a raster without pixels as well as for a zlib failure; in both cases no
  // file is touched.
  if (png.empty()) return false;
  return write_file_replacing(path, png).ok;
}

std::optional<Raster> decode_png(std::span<const std::uint8_t> file, std::string* error) {
  auto fail = [error](const char* why) -> std::optional<Raster> {
    if (error != nullptr) *error = why;
    return std::nullopt;
  };
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (file.size() < 8 || !std::equal(kSignature, kSignature + 8, file.begin())) return fail("not a PNG file");
  // Reads a big-endian number without a bounds check; callers must first make sure that four bytes
  // follow.
  auto u32 = [&file](std::size_t at) {
    return (std::uint32_t{file[at]} << 24) | (std::uint32_t{file[at + 1]} << 16) | (std::uint32_t{file[at + 2]} << 8) |
           std::uint32_t{file[at + 3]};
  };
  std::uint32_t w = 0;
  std::uint32_t h = 0;
  int type = -1;
  std::vector<std::uint8_t> packed;
  bool ended = false;
  for (std::size_t at = 8; at < file.size() && !ended;) {
    // A chunk needs at least 12 bytes: length, type and CRC of four each. Checking this first
    // keeps the subtraction in the next length test from wrapping below zero.
    if (file.size() - at < 12) return fail("truncated chunk");
    const std::uint32_t len = u32(at);
    if (len > file.size() - at - 12) return fail("truncated chunk");
    const std::uint8_t* type_name = file.data() + at + 4;
    const std::uint8_t* data = type_name + 4;
    const uLong crc = ::crc32(::crc32(0L, Z_NULL, 0), type_name, static_cast<uInt>(len + 4));
    if (static_cast<std::uint32_t>(crc) != u32(at + 8 + len)) return fail("chunk CRC mismatch");
    const std::string_view name(reinterpret_cast<const char*>(type_name), 4);
    if (name == "IHDR") {
      if (len != 13) return fail("bad IHDR");
      w = u32(at + 8);
      h = u32(at + 12);
      if (data[8] != 8) return fail("only 8-bit PNG files are read");
      type = data[9];
      if (type != 0 && type != 2 && type != 4 && type != 6) return fail("palette PNG files are not read");
      if (data[12] != 0) return fail("interlaced PNG files are not read");
      // The upper limit also lets both sizes fit the int parameters of Raster.
      if (w == 0 || h == 0 || w > 32768 || h > 32768) return fail("bad PNG size");
    } else if (name == "IDAT") {
      // The image data may be split over several IDAT chunks; their contents form one zlib stream
      // and must be joined in file order before inflating.
      packed.insert(packed.end(), data, data + len);
    } else if (name == "IEND") {
      ended = true;
    }
    // Chunks of other types are passed over here, though their CRC has already been checked.
    at += 12 + len;
  }
  if (type < 0) return fail("no IHDR chunk");
  if (!ended) return fail("no IEND chunk");
  const std::size_t channels = type == 0 ? 1u : type == 2 ? 3u : type == 4 ? 2u : 4u;
  const std::size_t stride = static_cast<std::size_t>(w) * channels;
  // Deflate packs at most about 1032 to 1: fewer bytes than that cannot
  // hold the image (and a forged size asks for no huge buffer).
  if ((stride + 1) * h / 1032u > packed.size() + 64u) return fail("damaged image data");
  std::vector<std::uint8_t> rows((stride + 1) * h);
  uLongf size = static_cast<uLongf>(rows.size());
  // The stream must inflate to exactly the expected size; a shorter result would leave rows at the
  // end unfilled.
  if (::uncompress(rows.data(), &size, packed.data(), static_cast<uLong>(packed.size())) != Z_OK ||
      size != rows.size()) {
    return fail("damaged image data");
  }
  Raster out(static_cast<int>(w), static_cast<int>(h));
  // The filters treat the row above the first one as zeros.
  std::vector<std::uint8_t> prev(stride, 0);
  for (std::size_t y = 0; y < h; ++y) {
    std::uint8_t* row = rows.data() + y * (stride + 1);
    const int filter = row[0];
    std::uint8_t* cur = row + 1;
    // Filters are undone in place from left to right, because a must already be the restored byte
    // of the pixel to the left. Neighbours lie channels bytes apart, so red is predicted from red.
    for (std::size_t i = 0; i < stride; ++i) {
      const int a = i >= channels ? cur[i - channels] : 0;
      const int b = prev[i];
      const int c = i >= channels ? prev[i - channels] : 0;
      int add = 0;
      switch (filter) {
        case 0: break;
        case 1: add = a; break;
        case 2: add = b; break;
        case 3: add = (a + b) / 2; break;
        case 4: {
          // The Paeth predictor picks the neighbour nearest to a + b - c, with ties going to a,
          // then b. For a = 10, b = 20, c = 15, p is 15 and the distances are 5, 5 and 0, so c is
          // added.
          const int p = a + b - c;
          const int pa = std::abs(p - a);
          const int pb = std::abs(p - b);
          const int pc = std::abs(p - c);
          add = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
          break;
        }
        default: return fail("bad row filter");
      }
      // The cast keeps the sum modulo 256, as PNG filters require: 250 + 10 becomes 4.
      cur[i] = static_cast<std::uint8_t>(cur[i] + add);
    }
    for (std::size_t x = 0; x < w; ++x) {
      const std::uint8_t* p = cur + x * channels;
      // Grey files have a single colour byte, so all three channels start from it and only RGB and
      // RGBA replace green and blue.
      int r = p[0];
      int g = p[0];
      int bl = p[0];
      int alpha = 255;
      if (channels >= 3) {
        g = p[1];
        bl = p[2];
      }
      if (channels == 2) alpha = p[1];
      if (channels == 4) alpha = p[3];
      // Adding 127 rounds to the nearest value. Alpha 255 returns v unchanged and alpha 0 gives
      // 255; black at alpha 128 gives (32385 + 127) / 255 = 127.
      auto over_white = [alpha](int v) { return (v * alpha + 255 * (255 - alpha) + 127) / 255; };
      out.set(static_cast<int>(x), static_cast<int>(y), rgb(over_white(r), over_white(g), over_white(bl)));
    }
    // The next row's filters need the restored bytes of this one, before any blending over white.
    std::copy(cur, cur + stride, prev.begin());
  }
  return out;
}

std::optional<Raster> read_png(std::string_view path, std::string* error) {
  std::FILE* f = std::fopen(std::string(path).c_str(), "rb");
  if (f == nullptr) {
    if (error != nullptr) *error = "cannot open " + std::string(path);
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes;
  std::uint8_t buf[65536];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.insert(bytes.end(), buf, buf + n);
  std::fclose(f);
  std::string why;
  // The message goes to a local string first, so the path can be put in front and error may stay
  // null.
  std::optional<Raster> r = decode_png(bytes, &why);
  if (!r && error != nullptr) *error = std::string(path) + ": " + why;
  return r;
}

RasterDifference compare_rasters(const Raster& a, const Raster& b, int tolerance) noexcept {
  RasterDifference d;
  if (a.width() != b.width() || a.height() != b.height()) {
    // A 2 x 3 raster against a 4 x 1 one counts max(6, 4) = 6 pixels, whatever the tolerance.
    d.differing = std::max(static_cast<long>(a.width()) * a.height(), static_cast<long>(b.width()) * b.height());
    d.largest = 255;
    return d;
  }
  const auto pa = a.rgba();
  const auto pb = b.rgba();
  for (std::size_t i = 0; i < pa.size(); i += 4) {
    int worst = 0;
    // Only red, green and blue are compared; a difference in alpha goes unnoticed here, unlike
    // with operator==.
    for (std::size_t k = 0; k < 3; ++k) worst = std::max(worst, std::abs(int{pa[i + k]} - int{pb[i + k]}));
    // The largest difference is recorded even when it lies within the tolerance, so it can be
    // above 0 while differing is 0.
    d.largest = std::max(d.largest, worst);
    if (worst > tolerance) ++d.differing;
  }
  return d;
}

}  // namespace platform::gfx
