// Rasters and the PNG writer: signature, IHDR (8-bit RGBA), one IDAT with
// every row behind filter byte 0, IEND; chunk CRCs from zlib's crc32.
#include "platform/gfx/gfx_raster.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>

namespace platform::gfx {
namespace {

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 24));
  out.push_back(static_cast<std::uint8_t>(v >> 16));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

void put_chunk(std::vector<std::uint8_t>& out, const char type[4], std::span<const std::uint8_t> data) {
  put_u32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const auto* p = out.data() + start;
  const uLong crc = ::crc32(::crc32(0L, Z_NULL, 0), p, static_cast<uInt>(out.size() - start));
  put_u32(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

Raster::Raster(int width, int height, Colour c) : width_(std::max(width, 0)), height_(std::max(height, 0)) {
  pixels_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4u);
  fill(c);
}

Colour Raster::at(int x, int y) const noexcept {
  if (!contains(x, y)) return kWhite;
  const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 4u;
  return rgb(pixels_[i], pixels_[i + 1], pixels_[i + 2]);
}

void Raster::set(int x, int y, Colour c) noexcept {
  if (!contains(x, y)) return;
  const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 4u;
  pixels_[i] = static_cast<std::uint8_t>(c & 255u);
  pixels_[i + 1] = static_cast<std::uint8_t>((c >> 8) & 255u);
  pixels_[i + 2] = static_cast<std::uint8_t>((c >> 16) & 255u);
  pixels_[i + 3] = 255;
}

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
      for (const auto& [colour, mark] : key) {
        if (colour == c) ch = mark;
      }
      out += ch;
    }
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
  rows.reserve((w * 4u + 1u) * h);
  const auto px = raster.rgba();
  for (std::size_t y = 0; y < h; ++y) {
    rows.push_back(0);  // filter type None
    rows.insert(rows.end(), px.begin() + static_cast<std::ptrdiff_t>(y * w * 4u),
                px.begin() + static_cast<std::ptrdiff_t>((y + 1) * w * 4u));
  }
  uLongf packed_size = ::compressBound(static_cast<uLong>(rows.size()));
  std::vector<std::uint8_t> packed(packed_size);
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
  if (png.empty()) return false;
  std::FILE* f = std::fopen(std::string(path).c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace platform::gfx
