// PostScript and SVG writers over recorded figures, the export entry points
// and printing through an outside spooler.
#include "platform/gfx/gfx_hardcopy.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "platform/os/os_process.h"

namespace platform::gfx {
namespace {

// Turns a drawing or a finished raster into a PostScript, SVG or PNG file, or into a PostScript
// page for a print command. A drawing callback runs on a Canvas over a new raster: for PNG the
// pixels are kept, while for the two vector formats the Canvas reports its figures to a
// VectorPicture. The vector writers walk those figures in drawing order, since later ones cover
// earlier ones. Finished rasters are embedded as images instead. The writers only build strings;
// write_file_replacing puts them on disk, and its failures come back as messages.
std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Appends a number in its shortest exact form (pixel coordinates are whole
// or half numbers, so this is short).
void put_number(std::string& out, double v) {
  // to_chars writes a decimal point whatever the locale, as both formats need. The shortest form
  // of a double takes at most 24 characters, so buf is large enough and r.ec needs no test.
  char buf[32];
  if (v == 0.0) v = 0.0;  // no "-0"
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void put_int(std::string& out, long v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// A colour channel 0..255 as a PostScript fraction with four decimals.
void put_fraction(std::string& out, unsigned v) {
  if (v == 0) {
    out += '0';
    return;
  }
  if (v >= 255) {
    out += '1';
    return;
  }
  // Counts in halves of the fourth decimal, so adding 1 before halving rounds: 128 gives 10039,
  // then 5020, written 0.5020. As v is at most 254 here, scaled is at most 9961 and its leading
  // digit stays one character.
  const unsigned scaled = (v * 20000u / 255u + 1u) / 2u;  // rounded to 4 decimals
  const char digits[7] = {'0', '.', static_cast<char>('0' + scaled / 1000), static_cast<char>('0' + scaled / 100 % 10),
                          static_cast<char>('0' + scaled / 10 % 10), static_cast<char>('0' + scaled % 10), 0};
  out += digits;
}

// The lowest byte of a Colour is red and is written first: 0x0000ff becomes #ff0000.
void put_hex_colour(std::string& out, Colour c) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '#';
  for (unsigned shift : {0u, 8u, 16u}) {
    const unsigned v = (c >> shift) & 255u;
    out += kHex[v >> 4];
    out += kHex[v & 15u];
  }
}

// Control characters become blanks, so a line break in a title cannot end the %%Title comment and
// leave the rest to be run as PostScript. The cast keeps bytes from 128 up from counting as
// negative where char is signed; they pass unchanged.
std::string escape_ps(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += static_cast<unsigned char>(c) >= 32 ? c : ' ';
  }
  return out;
}

// Quotes are not replaced, so the result suits element text such as the title, not an attribute
// value.
std::string escape_xml(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      default:
        // Single-byte text: Latin-1 characters become character references.
        if (static_cast<unsigned char>(c) >= 128) {
          // The SVG header declares UTF-8, in which a lone byte such as 0xB5 would be malformed;
          // it is written as the reference to character 181.
          out += "&#" + std::to_string(static_cast<unsigned char>(c)) + ";";
        } else {
          out += static_cast<unsigned char>(c) >= 32 ? c : ' ';
        }
    }
  }
  return out;
}

}  // namespace

// One leading dot and the letter case are ignored, so ".Svg" and "SVG" give the same kind. The
// limit of 10 is the length of POSTSCRIPT, the longest name accepted.
std::optional<PictureKind> picture_kind(std::string_view name) noexcept {
  if (!name.empty() && name.front() == '.') name.remove_prefix(1);
  if (name.size() > 10) return std::nullopt;
  const std::string u = upper(name);
  if (u == "PS" || u == "POSTSCRIPT" || u == "EPS") return PictureKind::PostScript;
  if (u == "SVG") return PictureKind::Svg;
  if (u == "PNG") return PictureKind::Png;
  return std::nullopt;
}

std::optional<PictureKind> picture_kind_of_file(std::string_view path) noexcept {
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.find_last_of("/\\");
  // A dot before the last separator belongs to a folder: in "plots.ps/run" the dot at 5 lies
  // before the slash at 8, so the file has no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return std::nullopt;
  const std::string_view ext = path.substr(dot + 1);
  // picture_kind accepts the long word as the name of a format. As an extension it is refused
  // here: "a.postscript" gives no kind, "a.ps" does.
  if (upper(ext) == "POSTSCRIPT") return std::nullopt;
  return picture_kind(ext);
}

std::string_view picture_kind_name(PictureKind kind) noexcept {
  switch (kind) {
    case PictureKind::PostScript: return "PostScript";
    case PictureKind::Svg: return "SVG";
    case PictureKind::Png: return "PNG";
  }
  return "";
}

std::string kind_not_offered_message(std::string_view name) {
  return "Pictures are written as PostScript, SVG or PNG only; \"" + std::string(name) + "\" is not offered";
}

// The points of all figures lie in one array, and a figure holds its first index and count.
// points_.size() must therefore be read before the points are appended.
void VectorPicture::line(PixelPoint a, PixelPoint b, Colour colour) {
  figures_.push_back({Shape::Line, colour, points_.size(), 2});
  points_.push_back(a);
  points_.push_back(b);
}

// Keeps the two inclusive corner pixels; the writers add 1 to their differences to get width and
// height.
void VectorPicture::fill_rect(int x0, int y0, int x1, int y1, Colour colour) {
  figures_.push_back({Shape::Rect, colour, points_.size(), 2});
  points_.push_back({static_cast<double>(x0), static_cast<double>(y0)});
  points_.push_back({static_cast<double>(x1), static_cast<double>(y1)});
}

void VectorPicture::fill_polygon(std::span<const PixelPoint> points, Colour colour) {
  // Fewer than three corners enclose no surface, so nothing is recorded.
  if (points.size() < 3) return;
  figures_.push_back({Shape::Polygon, colour, points_.size(), points.size()});
  points_.insert(points_.end(), points.begin(), points.end());
}

// Both arrays are emptied together, because the figures index into the points.
void VectorPicture::clear() noexcept {
  figures_.clear();
  points_.clear();
}

void VectorPicture::reserve(std::size_t figures) {
  figures_.reserve(figures);
  // Two points per figure is exact for lines and rectangles; longer polygons make the array grow.
  points_.reserve(2 * figures);
}

std::string postscript_of(const VectorPicture& picture, const PageLayout& page) {
  // Sizes below 1 are raised to 1, which keeps the divisions by w and h defined. Unless fitted,
  // the page measures one point per pixel.
  const int w = std::max(page.width, 1);
  const int h = std::max(page.height, 1);
  std::string out;
  out.reserve(64 + picture.figures().size() * 28);
  int page_w = w;
  int page_h = h;
  double scale = 1.0;
  double off_x = 0.0;
  double off_y = 0.0;
  if (page.fit_a4) {
    page_w = 595;
    page_h = 842;
    // Leaves at least 36 points free on every side and keeps the proportions. For 800 by 600
    // pixels the scale is min(523/800, 770/600) = 0.65375, and the offsets are 36 and 224.875,
    // which centres the picture. A small picture is enlarged the same way.
    scale = std::min((page_w - 72.0) / w, (page_h - 72.0) / h);
    off_x = (page_w - scale * w) / 2.0;
    off_y = (page_h - scale * h) / 2.0;
  }
  out += "%!PS-Adobe-3.0\n%%Creator: Zenthrop\n%%Title: ";
  out += escape_ps(page.title);
  out += "\n%%BoundingBox: 0 0 ";
  put_int(out, page_w);
  out += ' ';
  put_int(out, page_h);
  // The one-letter procedures keep the line of each figure short. rectfill and setpagedevice are
  // Level 2 operators, so the interpreter must support that level.
  out += "\n%%Pages: 1\n%%EndComments\n%%BeginProlog\n"
         "/L { moveto lineto stroke } bind def\n"
         "/R { rectfill } bind def\n"
         "/C { setrgbcolor } bind def\n"
         "%%EndProlog\n%%BeginSetup\n<< /PageSize [";
  put_int(out, page_w);
  out += ' ';
  put_int(out, page_h);
  out += "] >> setpagedevice\n%%EndSetup\n%%Page: 1 1\ngsave\n";
  // The translation comes before the scaling, so the offsets count in page points and are not
  // scaled themselves.
  if (page.fit_a4) {
    put_number(out, off_x);
    out += ' ';
    put_number(out, off_y);
    out += " translate ";
    put_number(out, scale);
    out += " dup scale\n";
  }
  // Pixel (x, y), y from the top, has its centre at (x + 0.5, h - y - 0.5).
  out += "1 setlinewidth 2 setlinecap 0 setlinejoin\n";
  const double hh = static_cast<double>(h);
  bool have_colour = false;
  Colour current = 0;
  const auto& pts = picture.points();
  for (const VectorPicture::Figure& f : picture.figures()) {
    // The colour is written only when it changes. have_colour makes the first figure state its
    // colour even if that is 0, the starting value of current.
    if (!have_colour || f.colour != current) {
      put_fraction(out, f.colour & 255u);
      out += ' ';
      put_fraction(out, (f.colour >> 8) & 255u);
      out += ' ';
      put_fraction(out, (f.colour >> 16) & 255u);
      out += " C\n";
      current = f.colour;
      have_colour = true;
    }
    const PixelPoint* p = pts.data() + f.first;
    switch (f.shape) {
      case VectorPicture::Shape::Line:
        // L takes its operands from the top of the stack, moveto the last pair and lineto the
        // first. The end point is therefore written first, and the stroke runs from p[0] to p[1].
        put_number(out, p[1].x + 0.5);
        out += ' ';
        put_number(out, hh - p[1].y - 0.5);
        out += ' ';
        put_number(out, p[0].x + 0.5);
        out += ' ';
        put_number(out, hh - p[0].y - 0.5);
        out += " L\n";
        break;
      case VectorPicture::Shape::Rect:
        // rectfill wants the lower left corner, which lies on the bottom edge of the last row.
        // With h = 100, rows 10..19 give y = 100 - 19 - 1 = 80 and height 10.
        put_number(out, p[0].x);
        out += ' ';
        put_number(out, hh - p[1].y - 1.0);
        out += ' ';
        put_number(out, p[1].x - p[0].x + 1.0);
        out += ' ';
        put_number(out, p[1].y - p[0].y + 1.0);
        out += " R\n";
        break;
      case VectorPicture::Shape::Polygon:
        for (std::size_t i = 0; i < f.count; ++i) {
          put_number(out, p[i].x + 0.5);
          out += ' ';
          put_number(out, hh - p[i].y - 0.5);
          out += i == 0 ? " moveto\n" : " lineto\n";
        }
        // eofill applies the even-odd rule, as the canvas does for filled polygons; plain fill
        // would differ where an outline crosses itself.
        out += "closepath eofill\n";
        break;
    }
  }
  out += "grestore\nshowpage\n%%Trailer\n%%EOF\n";
  return out;
}

// Writes the picture at its pixel size; page.fit_a4 has no effect here. SVG's y runs downwards
// like the pixel rows, so no coordinate is turned over.
std::string svg_of(const VectorPicture& picture, const PageLayout& page) {
  const int w = std::max(page.width, 1);
  const int h = std::max(page.height, 1);
  std::string out;
  out.reserve(256 + picture.figures().size() * 24);
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"";
  put_int(out, w);
  out += "\" height=\"";
  put_int(out, h);
  out += "\" viewBox=\"0 0 ";
  put_int(out, w);
  out += ' ';
  put_int(out, h);
  out += "\" shape-rendering=\"crispEdges\">\n<title>";
  out += escape_xml(page.title);
  // Paints white paper beneath the figures, because exclusive-or figures arrive in the colour they
  // give over white.
  out += "</title>\n<rect x=\"0\" y=\"0\" width=\"";
  put_int(out, w);
  out += "\" height=\"";
  put_int(out, h);
  out += "\" fill=\"#ffffff\"/>\n";
  // Runs of lines of one colour share one path; a pixel's centre is at
  // (x + 0.5, y + 0.5).
  const auto& pts = picture.points();
  const auto& figs = picture.figures();
  // The loop header has no step: a run of lines moves i to its end, the other shapes advance it by
  // one.
  for (std::size_t i = 0; i < figs.size();) {
    const VectorPicture::Figure& f = figs[i];
    const PixelPoint* p = pts.data() + f.first;
    if (f.shape == VectorPicture::Shape::Line) {
      out += "<path fill=\"none\" stroke-width=\"1\" stroke-linecap=\"square\" stroke=\"";
      put_hex_colour(out, f.colour);
      out += "\" d=\"";
      std::size_t j = i;
      // Only neighbouring lines are joined, so a rectangle or polygon between them keeps its place
      // in the drawing order. The condition holds at j == i, so i moves on by at least one.
      for (; j < figs.size() && figs[j].shape == VectorPicture::Shape::Line && figs[j].colour == f.colour; ++j) {
        const PixelPoint* q = pts.data() + figs[j].first;
        out += j == i ? "M" : " M";
        put_number(out, q[0].x + 0.5);
        out += ' ';
        put_number(out, q[0].y + 0.5);
        out += 'L';
        put_number(out, q[1].x + 0.5);
        out += ' ';
        put_number(out, q[1].y + 0.5);
      }
      out += "\"/>\n";
      i = j;
      continue;
    }
    if (f.shape == VectorPicture::Shape::Rect) {
      out += "<rect x=\"";
      // A rectangle starts at the pixel's edge, not its centre, so no 0.5 is added: columns 3..3
      // give x = 3 and width 1.
      put_number(out, p[0].x);
      out += "\" y=\"";
      put_number(out, p[0].y);
      out += "\" width=\"";
      put_number(out, p[1].x - p[0].x + 1.0);
      out += "\" height=\"";
      put_number(out, p[1].y - p[0].y + 1.0);
      out += "\" fill=\"";
      put_hex_colour(out, f.colour);
      out += "\"/>\n";
    } else {
      out += "<path fill-rule=\"evenodd\" fill=\"";
      put_hex_colour(out, f.colour);
      out += "\" d=\"";
      for (std::size_t k = 0; k < f.count; ++k) {
        out += k == 0 ? "M" : " L";
        put_number(out, p[k].x + 0.5);
        out += ' ';
        put_number(out, p[k].y + 0.5);
      }
      out += "Z\"/>\n";
    }
    ++i;
  }
  out += "</svg>\n";
  return out;
}

namespace {

// The page header of the image form, with the fitted page's scaling.
std::string postscript_header(const PageLayout& page, int w, int h) {
  // The result ends inside an open gsave, which the caller must close with grestore. w and h must
  // be at least 1, as the fitted scale divides by them.
  std::string out;
  int page_w = w;
  int page_h = h;
  if (page.fit_a4) {
    page_w = 595;
    page_h = 842;
  }
  out += "%!PS-Adobe-3.0\n%%Creator: Zenthrop\n%%Title: ";
  out += escape_ps(page.title);
  out += "\n%%BoundingBox: 0 0 ";
  put_int(out, page_w);
  out += ' ';
  put_int(out, page_h);
  out += "\n%%Pages: 1\n%%EndComments\n%%BeginSetup\n<< /PageSize [";
  put_int(out, page_w);
  out += ' ';
  put_int(out, page_h);
  out += "] >> setpagedevice\n%%EndSetup\n%%Page: 1 1\ngsave\n";
  if (page.fit_a4) {
    const double scale = std::min((page_w - 72.0) / w, (page_h - 72.0) / h);
    put_number(out, (page_w - scale * w) / 2.0);
    out += ' ';
    put_number(out, (page_h - scale * h) / 2.0);
    out += " translate ";
    put_number(out, scale);
    out += " dup scale\n";
  }
  return out;
}

// Each three bytes become four digits of 6 bits, and a remainder is padded with "=". Empty input
// appends nothing.
void put_base64(std::string& out, std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::size_t i = 0;
  // Written as i + 2 < size because size - 2 would wrap around for fewer than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = (unsigned{bytes[i]} << 16) | (unsigned{bytes[i + 1]} << 8) | bytes[i + 2];
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 63u];
    out += kDigits[(v >> 6) & 63u];
    out += kDigits[v & 63u];
  }
  // One byte is left over: 0x4D alone gives the digits 19 and 16, so "TQ==".
  if (i + 1 == bytes.size()) {
    const unsigned v = unsigned{bytes[i]} << 16;
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 63u];
    out += "==";
  } else if (i + 2 == bytes.size()) {
    const unsigned v = (unsigned{bytes[i]} << 16) | (unsigned{bytes[i + 1]} << 8);
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 63u];
    out += kDigits[(v >> 6) & 63u];
    out += '=';
  }
}

}  // namespace

// The image's size comes from the raster; page supplies only the title and the choice of fitting.
std::string postscript_of_raster(const Raster& raster, const PageLayout& page) {
  const int w = std::max(raster.width(), 1);
  const int h = std::max(raster.height(), 1);
  std::string out = postscript_header(page, w, h);
  out.reserve(out.size() + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 6 + 256);
  // An image fills the unit square, so this scale stretches the square to w by h pixels. The
  // matrix [w 0 0 -h 0 h] turns the rows over, since the data starts with the top row while
  // PostScript's y runs upwards.
  put_int(out, w);
  out += ' ';
  put_int(out, h);
  out += " scale\n";
  put_int(out, w);
  out += ' ';
  put_int(out, h);
  out += " 8 [";
  put_int(out, w);
  out += " 0 0 -";
  put_int(out, h);
  out += " 0 ";
  put_int(out, h);
  out += "]\ncurrentfile /ASCIIHexDecode filter false 3 colorimage\n";
  static constexpr char kHex[] = "0123456789abcdef";
  const auto px = raster.rgba();
  int column = 0;
  for (std::size_t i = 0; i < px.size(); i += 4) {
    // Writes red, green and blue and leaves out the fourth byte, as colorimage is told to expect
    // three components.
    for (std::size_t k = 0; k < 3; ++k) {
      out += kHex[px[i + k] >> 4];
      out += kHex[px[i + k] & 15u];
    }
    // 12 pixels of 6 digits make lines of 72 characters; the hex filter skips the line breaks.
    if (++column == 12) {
      out += '\n';
      column = 0;
    }
  }
  // The ">" ends the hex data, so that the interpreter resumes reading at grestore.
  out += ">\ngrestore\nshowpage\n%%Trailer\n%%EOF\n";
  return out;
}

// Embeds the raster as a PNG inside the SVG text, so the file needs no second file beside it. Of
// page only the title is used.
std::string svg_of_raster(const Raster& raster, const PageLayout& page) {
  const int w = std::max(raster.width(), 1);
  const int h = std::max(raster.height(), 1);
  std::string out;
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
         "xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"1.1\" width=\"";
  put_int(out, w);
  out += "\" height=\"";
  put_int(out, h);
  out += "\" viewBox=\"0 0 ";
  put_int(out, w);
  out += ' ';
  put_int(out, h);
  out += "\">\n<title>";
  out += escape_xml(page.title);
  out += "</title>\n<image x=\"0\" y=\"0\" width=\"";
  put_int(out, w);
  out += "\" height=\"";
  put_int(out, h);
  out += "\" image-rendering=\"pixelated\" xlink:href=\"data:image/png;base64,";
  put_base64(out, encode_png(raster));
  out += "\"/>\n</svg>\n";
  return out;
}

WriteOutcome export_raster(PictureKind kind, std::string_view path, const Raster& raster) {
  // Refused here because the writers would raise a zero size to 1 and describe a pixel that has no
  // data.
  if (raster.width() < 1 || raster.height() < 1) {
    return {false, "Cannot write file " + std::string(path) + ": the picture is empty"};
  }
  switch (kind) {
    case PictureKind::Png: {
      const std::vector<std::uint8_t> png = encode_png(raster);
      if (png.empty()) return {false, "Cannot write file " + std::string(path) + ": the image cannot be compressed"};
      return write_file_replacing(path, png);
    }
    case PictureKind::PostScript:
      return write_file_replacing(path, postscript_of_raster(raster, {raster.width(), raster.height()}));
    case PictureKind::Svg:
      return write_file_replacing(path, svg_of_raster(raster, {raster.width(), raster.height()}));
  }
  // Reached only if kind holds a value that is none of the enumerators.
  return {false, kind_not_offered_message("?")};
}

// An empty draw is skipped, leaving the raster as it was constructed.
Raster render_picture(int width, int height, const DrawPicture& draw) {
  Raster r(width, height);
  Canvas c(r);
  if (draw) draw(c);
  return r;
}

// Runs the same callback as render_picture but keeps figures instead of pixels. The raster still
// serves as the canvas's target, though with rasterising off none of its pixels are touched.
VectorPicture record_picture(int width, int height, const DrawPicture& draw) {
  Raster r(width, height);
  Canvas c(r);
  VectorPicture v;
  c.set_vector_sink(&v);
  c.set_rasterise(false);
  if (draw) draw(c);
  // The canvas holds a plain pointer to v, so it is detached before v is handed to the caller.
  c.set_vector_sink(nullptr);
  return v;
}

// The callback runs once per call, on a canvas of the same size for every kind, so coordinates
// mean the same in each format.
WriteOutcome export_picture(PictureKind kind, std::string_view path, int width, int height, const DrawPicture& draw) {
  if (width < 1 || height < 1) return {false, "Cannot write file " + std::string(path) + ": the picture is empty"};
  switch (kind) {
    case PictureKind::Png: {
      const std::vector<std::uint8_t> png = encode_png(render_picture(width, height, draw));
      if (png.empty()) return {false, "Cannot write file " + std::string(path) + ": the image cannot be compressed"};
      return write_file_replacing(path, png);
    }
    case PictureKind::PostScript:
      return write_file_replacing(path, postscript_of(record_picture(width, height, draw), {width, height}));
    case PictureKind::Svg:
      return write_file_replacing(path, svg_of(record_picture(width, height, draw), {width, height}));
  }
  return {false, kind_not_offered_message("?")};
}

WriteOutcome export_picture(std::string_view kind_name, std::string_view path, int width, int height,
                            const DrawPicture& draw) {
  const std::optional<PictureKind> kind = picture_kind(kind_name);
  // Refused before draw runs or a file is touched, with the caller's own word in the message.
  if (!kind) return {false, kind_not_offered_message(kind_name)};
  return export_picture(*kind, path, width, height, draw);
}

PrintOutcome print_picture(std::string_view spooler_command, std::string_view ps_path, int width, int height,
                           const DrawPicture& draw) {
  if (width < 1 || height < 1) {
    PrintOutcome out;
    out.message = "Nothing to print: the picture is empty";
    return out;
  }
  // The true asks for the page fitted to A4; exported files keep one point per pixel instead.
  PageLayout page{width, height, true};
  return print_postscript(spooler_command, ps_path, postscript_of(record_picture(width, height, draw), page));
}

// The file is written before the spooler is considered, so with no spooler set, or one that fails,
// the picture still exists at ps_path and the message says where. printed is set only after the
// program has started and exited with status 0.
PrintOutcome print_postscript(std::string_view spooler_command, std::string_view ps_path, const std::string& postscript) {
  PrintOutcome out;
  const std::vector<std::string> words = os::split_command_words(spooler_command);
  const WriteOutcome written = write_file_replacing(ps_path, postscript);
  if (!written.ok) {
    out.message = written.message;
    return out;
  }
  if (words.empty()) {
    out.message = "No print spooler is set in the settings; the picture is kept as PostScript in " + std::string(ps_path);
    return out;
  }
  out.command = words;
  // The file's path becomes the last argument, added after splitting so that blanks in it do not
  // break it apart. words stays unchanged, and its first entry names the program in the messages.
  out.command.emplace_back(ps_path);
  // Waits for the program to end, because its exit status decides between success and failure
  // below.
  const os::StartResult r = os::start_program(out.command, os::Wait::ForExit);
  if (!r.started) {
    out.message = "The print spooler " + words.front() + " cannot be started; the picture is kept in " +
                  std::string(ps_path);
  } else if (r.exit_status != 0) {
    out.message = "The print spooler " + words.front() + " failed (exit status " + std::to_string(r.exit_status) +
                  "); the picture is kept in " + std::string(ps_path);
  } else {
    out.printed = true;
  }
  return out;
}

}  // namespace platform::gfx
