// RGBA rasters of the canvas and their PNG form. A colour is the 24-bit
// number R + 256·G + 65536·B; pixels are stored as R, G, B, A bytes, rows top
// to bottom, and the canvas always writes A = 255. PNG output is 8-bit RGBA,
// deflated through zlib (PNG specification, ISO/IEC 15948:2004).
#ifndef PLATFORM_GFX_RASTER_H
#define PLATFORM_GFX_RASTER_H

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::gfx {

using Colour = std::uint32_t;

inline constexpr Colour kBlack = 0;
inline constexpr Colour kRed = 255;
inline constexpr Colour kGreen = 65280;
inline constexpr Colour kDarkGreen = 32768;
inline constexpr Colour kBlue = 16711680;
inline constexpr Colour kWhite = 16777215;

constexpr Colour rgb(int r, int g, int b) noexcept {
  return static_cast<Colour>((r & 255) + 256 * (g & 255) + 65536 * (b & 255));
}

class Raster {
 public:
  Raster() = default;
  // A raster of width x height pixels (negative sizes count as 0) in colour.
  Raster(int width, int height, Colour fill = kWhite);

  int width() const noexcept { return width_; }
  int height() const noexcept { return height_; }
  std::span<const std::uint8_t> rgba() const noexcept { return pixels_; }
  std::span<std::uint8_t> rgba() noexcept { return pixels_; }

  bool contains(int x, int y) const noexcept { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  // The colour at (x, y); kWhite outside.
  Colour at(int x, int y) const noexcept {
    if (!contains(x, y)) return kWhite;
    const std::size_t i = offset(x, y);
    return rgb(pixels_[i], pixels_[i + 1], pixels_[i + 2]);
  }
  // Inline: the canvas sets every pixel of every line through it.
  void set(int x, int y, Colour c) noexcept {
    if (!contains(x, y)) return;
    const std::size_t i = offset(x, y);
    pixels_[i] = static_cast<std::uint8_t>(c & 255u);
    pixels_[i + 1] = static_cast<std::uint8_t>((c >> 8) & 255u);
    pixels_[i + 2] = static_cast<std::uint8_t>((c >> 16) & 255u);
    pixels_[i + 3] = 255;
  }
  // Copies the pixels of the part of source that falls on this raster when
  // its top left corner stands at (x, y), row by row.
  void put(const Raster& source, int x, int y) noexcept;
  // Exclusive-or of the pixel's colour with c.
  void flip(int x, int y, Colour c) noexcept;
  void fill(Colour c) noexcept;

  // One character per pixel, rows joined by '\n': the key's character for
  // each colour it names, '?' for any other (for small golden rasters).
  std::string to_text(std::span<const std::pair<Colour, char>> key) const;

  friend bool operator==(const Raster&, const Raster&) = default;

 private:
  std::size_t offset(int x, int y) const noexcept {
    return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 4u;
  }
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> pixels_;
};

// The PNG file of a raster; empty when zlib fails.
std::vector<std::uint8_t> encode_png(const Raster& raster, int level = 6);
// Writes the PNG file under a temporary name in the same folder and renames
// it; false (and no file left) when it cannot be written.
bool write_png(const Raster& raster, std::string_view path, int level = 6);

// Reads an 8-bit, non-interlaced PNG of colour type RGB, RGBA, grey or grey
// with alpha (what this writer, ghostscript and rsvg write); alpha is dropped
// over white. nullopt with a message in error for anything else or a
// damaged file.
std::optional<Raster> decode_png(std::span<const std::uint8_t> file, std::string* error = nullptr);
std::optional<Raster> read_png(std::string_view path, std::string* error = nullptr);

// Comparison of two rasters of one size: the pixels whose red, green or blue
// differ by more than tolerance, and the largest channel difference. A
// difference in size counts every pixel of the larger.
struct RasterDifference {
  long differing = 0;
  int largest = 0;
};
RasterDifference compare_rasters(const Raster& a, const Raster& b, int tolerance) noexcept;

}  // namespace platform::gfx

#endif
