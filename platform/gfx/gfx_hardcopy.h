// Hard copy and picture export: a picture drawn on a canvas is written as
// PostScript, SVG or PNG, and nothing else (no other kind exists here; a
// kind asked for by name that is not one of the three is refused with a
// message). PostScript and SVG carry the canvas's figures as vectors in
// pixel units (one point or one SVG unit per pixel, y from the top in SVG and
// from the bottom in PostScript); text arrives as the vector font's strokes.
// Every file is written under a temporary name and renamed; a failed write
// is reported and leaves no file. Printing writes the PostScript file and
// hands it, as one argument, to an outside spooler whose command comes from
// the program's settings.
#ifndef PLATFORM_GFX_HARDCOPY_H
#define PLATFORM_GFX_HARDCOPY_H

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/gfx_canvas.h"
#include "platform/gfx/gfx_file.h"
#include "platform/gfx/gfx_raster.h"

namespace platform::gfx {

enum class PictureKind { PostScript, Svg, Png };

// "PostScript"/"PS", "SVG" and "PNG" in any case, with or without a leading
// dot; nullopt for any other name ("DXF", "CGM", "WMF", "EMF", "BMP", "PCX").
std::optional<PictureKind> picture_kind(std::string_view name) noexcept;
// The kind a file name's extension asks for (".ps", ".eps", ".svg", ".png").
std::optional<PictureKind> picture_kind_of_file(std::string_view path) noexcept;
std::string_view picture_kind_name(PictureKind kind) noexcept;
// The message for a kind that is not offered.
std::string kind_not_offered_message(std::string_view name);

// The figures a canvas drew, in order (a VectorSink that keeps them).
class VectorPicture final : public VectorSink {
 public:
  enum class Shape { Line, Rect, Polygon };
  struct Figure {
    Shape shape = Shape::Line;
    Colour colour = kBlack;
    std::size_t first = 0;  // into points()
    std::size_t count = 0;
  };
  void line(PixelPoint a, PixelPoint b, Colour colour) override;
  void fill_rect(int x0, int y0, int x1, int y1, Colour colour) override;
  void fill_polygon(std::span<const PixelPoint> points, Colour colour) override;
  void clear() noexcept;
  void reserve(std::size_t figures);

  const std::vector<Figure>& figures() const noexcept { return figures_; }
  const std::vector<PixelPoint>& points() const noexcept { return points_; }

 private:
  std::vector<Figure> figures_;
  std::vector<PixelPoint> points_;  // a rectangle keeps its two corner pixels
};

struct PageLayout {
  int width = 0;   // pixels of the picture
  int height = 0;
  // PostScript only: the picture scaled into an A4 page with 36-point
  // margins, centred (for printing); otherwise the page is the picture.
  bool fit_a4 = false;
  std::string title = "Zenthrop picture";
};

std::string postscript_of(const VectorPicture& picture, const PageLayout& page);
std::string svg_of(const VectorPicture& picture, const PageLayout& page);

// A raster as a picture: PostScript with the pixels as one colour image
// (one point a pixel), SVG with them as an embedded PNG (one unit a pixel).
std::string postscript_of_raster(const Raster& raster, const PageLayout& page);
std::string svg_of_raster(const Raster& raster, const PageLayout& page);
// Writes a raster (a rendered 3-D view, say) as kind at path.
WriteOutcome export_raster(PictureKind kind, std::string_view path, const Raster& raster);

// Draws a picture of width x height pixels on a white canvas.
using DrawPicture = std::function<void(Canvas&)>;

// The picture drawn by draw, as a raster and as recorded figures.
Raster render_picture(int width, int height, const DrawPicture& draw);
VectorPicture record_picture(int width, int height, const DrawPicture& draw);

// Writes the picture drawn by draw as kind at path.
WriteOutcome export_picture(PictureKind kind, std::string_view path, int width, int height, const DrawPicture& draw);
// The same with the kind by name; a name that is not offered writes nothing.
WriteOutcome export_picture(std::string_view kind_name, std::string_view path, int width, int height,
                            const DrawPicture& draw);

struct PrintOutcome {
  bool printed = false;
  std::string message;  // what the program shows (empty when printed)
  std::vector<std::string> command;  // what was started (empty when nothing)
};

// Prints: writes the PostScript file (A4, fitted) at ps_path and starts the
// spooler command (the settings' text, split into words as a command line
// is; the file's name is added as one more argument) through the process
// layer and waits for it. With no command set, the file is kept, nothing is
// started and the message says so and names the file.
PrintOutcome print_picture(std::string_view spooler_command, std::string_view ps_path, int width, int height,
                           const DrawPicture& draw);
// The same for PostScript text already made.
PrintOutcome print_postscript(std::string_view spooler_command, std::string_view ps_path, const std::string& postscript);

}  // namespace platform::gfx

#endif
