// The current canvas, the pictures and the window surfaces.
#include "platform/gfx/gfx_kit.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

#include "platform/gfx/gfx_hardcopy.h"
#include "platform/os/os_process.h"

namespace platform::gfx {
namespace {

// One instance serves the whole kit. The canvas and page_of hold addresses of rasters inside the
// two maps; std::map leaves its elements in place when others are added or removed, so such an
// address stays good until its own entry is erased or the map is cleared.
struct KitState {
  Canvas canvas;
  Palette palette;
  std::map<int, Raster> pictures;
  std::map<int, Raster> surfaces;  // window handle -> what is drawn into it
  // Starts at 1 because WBitmapCreate returns 0 for a refused size.
  int next_picture = 1;
  // Zero, which is neither target kind, means nothing is selected; kind and handle are set and
  // cleared together.
  int kind = 0;
  int handle = 0;
  // Hard copy.
  int device = kHardCopyPostScript;
  std::string file_name = "filename.ps";
  std::string spooler;
  bool active = false;
  // page and figures exist exactly while active is true: IGrHardCopy makes them, end_session and
  // Reset_Graphics free them.
  std::unique_ptr<Raster> page;
  std::unique_ptr<VectorPicture> figures;
  Raster* page_of = nullptr;  // the target the session stands in for
  // Copied from file_name when the session starts, so a name given during the session applies to
  // the next one.
  std::string session_file;
  HardCopyOutcome last;
};

KitState& state() {
  static KitState s;
  return s;
}

// The first use of a window creates its entry. When the window's size has changed, say from 640 x
// 480 to 800 x 600, a new raster is assigned into the same entry: the old drawing is dropped, but
// the address the canvas may hold stays the same.
Raster& surface_of(int window) {
  KitState& s = state();
  const ui::WindowSize size = ui::window_size(window);
  Raster& r = s.surfaces[window];
  if (r.width() != size.width || r.height() != size.height) r = Raster(size.width, size.height);
  return r;
}

}  // namespace

bool IGrSelect(int kind, int handle) {
  KitState& s = state();
  if (kind == kTargetWindow) {
    s.canvas.retarget(surface_of(handle));
  } else if (kind == kTargetPicture && s.pictures.count(handle) != 0) {
    // The count test has to come first, since operator[] would add an entry for an unknown handle.
    s.canvas.retarget(s.pictures[handle]);
  } else {
    // Nothing selected: drawing goes to an empty raster and is lost.
    static Raster none;
    // The raster is static because the canvas keeps pointing to it after this function returns.
    s.canvas.retarget(none);
    s.kind = 0;
    s.handle = 0;
    return false;
  }
  s.kind = kind;
  s.handle = handle;
  // During a hard-copy session drawing stays on the page; the selection is
  // where the kit returns when the session ends.
  if (s.active) {
    // The canvas was retargeted to the new selection just above, so target() must be read here,
    // before the canvas goes back to the page.
    s.page_of = s.canvas.target();
    s.canvas.retarget(*s.page);
  }
  return true;
}

Canvas& canvas() noexcept { return state().canvas; }

// Asks the canvas, not the selection, so during a hard-copy session this is the size of the page.
ui::WindowSize target_size() noexcept {
  const Raster* r = state().canvas.target();
  return r == nullptr ? ui::WindowSize{} : ui::WindowSize{r->width(), r->height()};
}

void IGrArea(float x1, float y1, float x2, float y2) { canvas().set_area({x1, y1, x2, y2}); }
bool IGrUnits(double x1, double y1, double x2, double y2) { return canvas().set_units({x1, y1, x2, y2}); }
void IGrColourN(Colour colour) { canvas().set_colour(colour); }
void IGrPlotMode(DrawMode mode) { canvas().set_mode(mode); }
void IGrFillPattern(FillStyle fill) { canvas().set_fill(fill); }
void IGrAreaClear(Colour background) { canvas().clear(background); }
void IGrMoveTo(double x, double y) { canvas().move_to(x, y); }
void IGrLineTo(double x, double y) { canvas().line_to(x, y); }
void IGrRectangle(double x1, double y1, double x2, double y2) { canvas().rectangle(x1, y1, x2, y2); }
void IGrMarker(double x, double y, Marker shape) { canvas().marker(x, y, shape); }
void IGrCharSize(float width, float height) { canvas().set_char_size(width, height); }
// Codes map by offset onto Typeface, so 101 becomes 0 and 103 becomes 2; the enum's order has to
// match the codes. The current style is passed back in because set_font takes both.
bool IGrCharFont(int code) {
  if (code < kFontCourier || code > kFontSymbol) return false;
  canvas().set_font(static_cast<Typeface>(code - kFontCourier), canvas().text_style());
  return true;
}
bool IGrCharStyle(int style) {
  if (style < 0 || style > 15) return false;
  canvas().set_font(canvas().typeface(), style);
  return true;
}
// Only the channels are checked here; the index is left to define, whose result is returned.
bool IGrPaletteRGB(int index, int red, int green, int blue) {
  auto ok = [](int v) { return v >= 0 && v <= 255; };
  if (!(ok(red) && ok(green) && ok(blue))) return false;
  return state().palette.define(index, rgb(red, green, blue));
}
bool IGrColour(int index) {
  if (index < 0 || index >= kPaletteSize) return false;
  canvas().set_colour(state().palette.entry(index));
  return true;
}
const Palette& palette() noexcept { return state().palette; }
void IGrPolygon(std::span<const double> xs, std::span<const double> ys) { canvas().polygon(xs, ys); }
void IGrCharOut(double x, double y, std::string_view text, Align align, TextDirection direction) {
  canvas().text(x, y, text, align, direction);
}

// Reads the stored surface directly instead of through surface_of, so a window resized since it
// was selected does not lose its drawing here. During a hard-copy session this still shows the
// window's own surface, not the page.
void present() {
  KitState& s = state();
  if (s.kind != kTargetWindow) return;
  const Raster& r = s.surfaces[s.handle];
  ui::backend().put_picture(s.handle, 0, 0, ui::PictureView{r.width(), r.height(), r.rgba()});
}

int WBitmapCreate(int width, int height) {
  if (width < 1 || height < 1) return 0;
  KitState& s = state();
  // Handles count up and a destroyed one is not given out again before Reset_Graphics, so an old
  // handle cannot reach a newer picture.
  const int h = s.next_picture++;
  s.pictures.emplace(h, Raster(width, height));
  return h;
}

void WBitmapDestroy(int handle) {
  KitState& s = state();
  const auto it = s.pictures.find(handle);
  if (it == s.pictures.end()) return;
  // Must come before the erase, while the address can still be compared; with page_of null,
  // end_session falls back to its empty raster.
  if (s.active && s.page_of == &it->second) s.page_of = nullptr;
  s.pictures.erase(it);
  // Kind 0 takes the nothing-selected branch of IGrSelect, which moves the canvas off the erased
  // raster.
  if (s.kind == kTargetPicture && s.handle == handle) IGrSelect(0, 0);
}

bool WBitmapPut(int picture, int window, int x, int y) {
  KitState& s = state();
  const auto it = s.pictures.find(picture);
  if (it == s.pictures.end()) return false;
  const Raster& p = it->second;
  // The window's surface takes the picture too, so drawing on the window
  // afterwards (an exclusive-or rectangle) starts from what is shown.
  surface_of(window).put(p, x, y);
  ui::backend().put_picture(window, x, y, ui::PictureView{p.width(), p.height(), p.rgba()});
  return true;
}

const Raster* picture_raster(int handle) noexcept {
  const auto it = state().pictures.find(handle);
  return it == state().pictures.end() ? nullptr : &it->second;
}

bool IGrHardCopySelect(int device) {
  switch (device) {
    case kHardCopyPostScript:
    case kHardCopySvg:
    case kHardCopyBitmap:
    case kHardCopyPrinter:
      // The device is read when a session ends, so a change in mid-session decides the format
      // written, while the file name stays as it was at the start.
      state().device = device;
      return true;
    default:
      // A number without a name of its own is reported by value: 7 gives "device 7".
      state().last = {false, kind_not_offered_message(device == kHardCopyDxf   ? "DXF"
                                                      : device == kHardCopyCgm ? "CGM"
                                                      : device == kHardCopyMetafile
                                                          ? "Windows metafile"
                                                          : "device " + std::to_string(device)),
                      {}};
      return false;
  }
}

int hard_copy_device() noexcept { return state().device; }
void IGrHardCopyFileName(std::string_view name) { state().file_name = std::string(name); }
const std::string& hard_copy_file_name() noexcept { return state().file_name; }
void set_print_spooler(std::string_view command) { state().spooler = std::string(command); }
bool hard_copy_active() noexcept { return state().active; }
const HardCopyOutcome& last_hard_copy() noexcept { return state().last; }

namespace {

// An empty string counts as blank too, because no character is found.
bool blank(std::string_view s) { return s.find_first_not_of(" \t") == std::string_view::npos; }

// Needs an active session, since page and figures are dereferenced. The canvas lets go of the sink
// and the page first, and both are freed only after the output has been made from them.
void end_session(KitState& s) {
  static Raster none;
  s.canvas.set_vector_sink(nullptr);
  s.canvas.retarget(s.page_of != nullptr ? *s.page_of : none);
  s.active = false;
  // The size comes from the page because the original target may have been destroyed during the
  // session.
  const int w = s.page->width();
  const int h = s.page->height();
  WriteOutcome out;
  switch (s.device) {
    // The vector devices write the recorded figures, while the bitmap device writes the page's
    // pixels.
    case kHardCopyPostScript: out = write_file_replacing(s.session_file, postscript_of(*s.figures, {w, h})); break;
    case kHardCopySvg: out = write_file_replacing(s.session_file, svg_of(*s.figures, {w, h})); break;
    case kHardCopyBitmap: out = export_raster(PictureKind::Png, s.session_file, *s.page); break;
    case kHardCopyPrinter: {
      // The third layout value is fit_a4: only the printer scales the picture to a sheet.
      const PrintOutcome p = print_postscript(s.spooler, s.session_file, postscript_of(*s.figures, {w, h, true}));
      out = {p.printed, p.message};
      break;
    }
    default: out = {false, kind_not_offered_message("?")};
  }
  s.last = {out.ok, out.message, s.session_file};
  s.page.reset();
  s.figures.reset();
  s.page_of = nullptr;
}

}  // namespace

// Only the exact text "S" or "s" ends a session; other non-blank text is taken as a file name.
// Starting while a session is active is refused and leaves the last outcome unchanged.
bool IGrHardCopy(std::string_view argument) {
  KitState& s = state();
  if (argument == "S" || argument == "s") {
    if (!s.active) return false;
    end_session(s);
    return s.last.ok;
  }
  if (s.active) return false;
  // The name replaces the stored one, so later sessions started with a blank argument use it
  // again.
  if (!blank(argument)) s.file_name = std::string(argument);
  if (blank(s.file_name)) {
    s.last = {false, "Incorrect Filename", {}};
    return false;
  }
  Raster* target = s.canvas.target();
  if (target == nullptr || target->width() < 1 || target->height() < 1) {
    s.last = {false, "Nothing to copy: no drawing target is selected", {}};
    return false;
  }
  // Recorded before the canvas is retargeted below, since target() would then give the page.
  s.page_of = target;
  s.page = std::make_unique<Raster>(target->width(), target->height());
  s.figures = std::make_unique<VectorPicture>();
  s.session_file = s.file_name;
  s.canvas.retarget(*s.page);
  s.canvas.set_vector_sink(s.figures.get());
  s.active = true;
  return true;
}

bool IGrHardCopyTextFile(std::string_view path) {
  KitState& s = state();
  const std::string file(path);
  // Opened only to learn whether it can be read, and closed at once; the spooler is given the
  // name, not the contents.
  std::FILE* f = blank(path) ? nullptr : std::fopen(file.c_str(), "rb");
  if (f == nullptr) {
    s.last = {false, "Cannot print " + file + ": the file cannot be read", file};
    return false;
  }
  std::fclose(f);
  std::vector<std::string> argv = os::split_command_words(s.spooler);
  if (argv.empty()) {
    s.last = {false, "No print spooler is set in the settings; " + file + " is not printed", file};
    return false;
  }
  const std::string name = argv.front();
  // Added after the split, so a name with spaces stays one argument: "lp -d office" and "my
  // notes.txt" make four arguments.
  argv.push_back(file);
  // Waiting for the exit makes the status available, so a spooler that starts but fails is
  // reported separately from one that never started.
  const os::StartResult r = os::start_program(argv, os::Wait::ForExit);
  if (!r.started) {
    s.last = {false, "The print spooler " + name + " cannot be started; " + file + " is not printed", file};
  } else if (r.exit_status != 0) {
    s.last = {false, "The print spooler " + name + " failed (exit status " + std::to_string(r.exit_status) + ")", file};
  } else {
    s.last = {true, {}, file};
  }
  return s.last.ok;
}

// Saves the pixels of whatever the canvas points to, which is the page during a session.
// PostScript and SVG made here therefore hold an image, not the figures a session records.
bool IGrSaveImage(std::string_view path) {
  KitState& s = state();
  const Raster* r = s.canvas.target();
  const std::optional<PictureKind> kind = picture_kind_of_file(path);
  if (!kind) {
    // The extension named is the file name's own: a "." in a folder's name
    // starts none (the same rule as picture_kind_of_file).
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.rfind('.');
    // For "out.d/plot" the dot at 3 lies before the slash at 5, so the message names the whole
    // path; for "out.d/plot.bmp" the last dot is at 10 and ".bmp" is named.
    const bool own = dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash);
    s.last = {false, kind_not_offered_message(own ? path.substr(dot) : path), std::string(path)};
    return false;
  }
  if (r == nullptr || r->width() < 1) {
    s.last = {false, "Nothing to save: no drawing target is selected", std::string(path)};
    return false;
  }
  const WriteOutcome w = export_raster(*kind, path, *r);
  s.last = {w.ok, w.message, std::string(path)};
  return w.ok;
}

// An active session is abandoned and its page is not written. Handles start again at 1, so one
// kept from before the reset may later name a different picture.
void Reset_Graphics() {
  KitState& s = state();
  s.pictures.clear();
  s.surfaces.clear();
  // Replacing the canvas drops its hold on the rasters just cleared and on the sink, which is
  // freed further down.
  s.canvas = Canvas();
  s.palette.restore_defaults();
  s.device = kHardCopyPostScript;
  s.file_name = "filename.ps";
  s.spooler.clear();
  s.active = false;
  s.page.reset();
  s.figures.reset();
  s.page_of = nullptr;
  s.session_file.clear();
  s.last = {};
  s.next_picture = 1;
  s.kind = 0;
  s.handle = 0;
}

}  // namespace platform::gfx
