// The surface view of the detector window.
#include "plot/views/detector/detector_surface.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "foundations/messages.h"
#include "platform/gfx/gfx_raster.h"
#include "platform/gl/gl_context.h"
#include "platform/gl/gl_model.h"
#include "platform/gl/gl_scene.h"
#include "platform/ui/ui_backend.h"
#include "plot/views/detector/detector_internal.h"
#include "plot/views/detector/detector_window.h"
#include "plot/views/views_state.h"

namespace plot::views::detector {

namespace ui = platform::ui;
namespace gl = platform::gl;
namespace gfx = platform::gfx;

namespace {

constexpr gfx::Colour kSurfaceColour = 16711680;  // material 1
// Width and height in pixels for a window that reports a size of zero or less.
constexpr int kDefaultSize = 280;

// The context pointer owns nothing: it refers to the provider's context or to the one held in
// offscreen, and is null between runs. The off-screen context outlives a run so that the next one
// can use it again.
struct Surface_Globals {
  Surface_View_State view;
  Surface_Context_Provider provider = nullptr;
  std::unique_ptr<gl::OffscreenContext> offscreen;
  gl::Context* context = nullptr;
  gl::Model3d object;
  Surface_Mesh mesh;
  gfx::Raster picture;
  int width = kDefaultSize, height = kDefaultSize;
};
Surface_Globals& g() {
  static Surface_Globals s;
  return s;
}

// Selects the context of the surface window; false when none can be made.
bool select_context(int window) {
  Surface_Globals& sg = g();
  ui::WindowSize sz = ui::window_size(window);
  sg.width = sz.width > 0 ? sz.width : kDefaultSize;
  sg.height = sz.height > 0 ? sz.height : kDefaultSize;
  // The provider is asked first. A null answer is no error; it leads to the off-screen context
  // below.
  sg.context = sg.provider != nullptr ? sg.provider(window, sg.width, sg.height) : nullptr;
  if (sg.context == nullptr) {
    // A new off-screen context is made only when the window's size differs from that of the kept
    // one.
    if (!sg.offscreen || sg.offscreen->width() != sg.width || sg.offscreen->height() != sg.height)
      sg.offscreen = std::make_unique<gl::OffscreenContext>(sg.width, sg.height);
    sg.context = sg.offscreen->valid() ? sg.offscreen.get() : nullptr;
  }
  return sg.context != nullptr && sg.context->make_current();
}

// Only lets go of the context and does not destroy the off-screen one. Afterwards
// Render_Surface_View draws nothing until select_context has run again.
void release_context() {
  Surface_Globals& sg = g();
  if (sg.context != nullptr) sg.context->release();
  sg.context = nullptr;
}

void back_to_pane() { ui::WindowSelect(detail::pane_handle()); }

}  // namespace

Surface_Matrix Surface_Identity() noexcept {
  Surface_Matrix m{};
  m[0] = m[5] = m[10] = m[15] = 1.0f;
  return m;
}

void Surface_Rotate(Surface_Matrix& m, float degrees, int axis) noexcept {
  const double a = degrees * 3.14159265358979323846 / 180.0;
  const float c = static_cast<float>(std::cos(a)), s = static_cast<float>(std::sin(a));
  // R is multiplied on the right, so each turn is about the axes as already turned, not the fixed
  // ones. An axis outside 1 to 3 leaves m as it was. Turning the identity by 90 degrees about axis
  // 2 gives m[8] = 1 and m[10] = 0, which puts a camera at distance 100 on (100, 0, 0).
  Surface_Matrix r = Surface_Identity();
  // Column-major: r[col * 4 + row].
  if (axis == 1) {
    r[5] = c, r[6] = s, r[9] = -s, r[10] = c;
  } else if (axis == 2) {
    r[0] = c, r[2] = -s, r[8] = s, r[10] = c;
  } else if (axis == 3) {
    r[0] = c, r[1] = s, r[4] = -s, r[5] = c;
  } else {
    return;
  }
  // The product is collected in a second matrix, because every element still needs the old values
  // of m.
  Surface_Matrix out{};
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 4; ++row) {
      float v = 0;
      for (int k = 0; k < 4; ++k) v += m[static_cast<std::size_t>(k * 4 + row)] * r[static_cast<std::size_t>(col * 4 + k)];
      out[static_cast<std::size_t>(col * 4 + row)] = v;
    }
  m = out;
}

void Build_Surface_Mesh(float x1, float x2, float y1, float y2, Surface_Mesh& mesh) {
  const Detector_Window_State& s = Detector_State();
  // The image's own extents (the map's in reciprocal space).
  const int iw = static_cast<int>(s.Pixel_X.size()), ih = static_cast<int>(s.Pixel_Y.size());
  // Guards the reads below: if the pixel grid claims more elements than the image holds, both
  // upper limits become 0 at most, the zone is reversed and no element is read.
  const bool have = static_cast<std::size_t>(iw) * static_cast<std::size_t>(ih) <= s.Detector_Image.size();
  // Limits are rounded, then clipped: 0.5 to 64.4 on a 64-column image gives columns 1 to 64 and w
  // = 63.
  mesh.ix1 = std::max(Nearest_Integer(x1), 1);
  mesh.iy1 = std::max(Nearest_Integer(y1), 1);
  mesh.ix2 = std::min({Nearest_Integer(x2), s.Detector_NX, have ? iw : 0});
  mesh.iy2 = std::min({Nearest_Integer(y2), s.Detector_NY, have ? ih : 0});
  mesh.w = mesh.ix2 - mesh.ix1;
  mesh.h = mesh.iy2 - mesh.iy1;
  // Emptied before the early returns, so a zone that fails leaves nothing of the previous surface
  // behind.
  mesh.x.clear(), mesh.y.clear(), mesh.z.clear(), mesh.facets.clear();
  // A reversed zone makes no vertex and counts as too small.
  mesh.too_small = std::abs(mesh.w) <= 2 || std::abs(mesh.h) <= 2 || mesh.w < 0 || mesh.h < 0;
  // Must come before the sizes are computed, since a negative span turned into an unsigned size
  // could ask for an enormous reserve.
  if (mesh.w < 0 || mesh.h < 0) return;
  const std::size_t n = static_cast<std::size_t>(mesh.w + 1) * static_cast<std::size_t>(mesh.h + 1);
  mesh.x.reserve(n), mesh.y.reserve(n), mesh.z.reserve(n);
  // Columns run fastest, which fixes the vertex numbers that the facets below count on.
  for (int j = mesh.iy1; j <= mesh.iy2; ++j)
    for (int i = mesh.ix1; i <= mesh.ix2; ++i) {
      mesh.x.push_back(i);
      mesh.y.push_back(j);
      // The row stride is the image's own width, not the zone's: with iw = 64, pixel (3, 2) is
      // element 1 * 64 + 2 = 66.
      mesh.z.push_back(s.Detector_Image[static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(iw) +
                                        static_cast<std::size_t>(i - 1)]);
    }
  // A small zone keeps its vertices but gets no facets. Each span must be at least 3, that is four
  // columns and four rows.
  if (mesh.too_small) return;
  mesh.facets.reserve(static_cast<std::size_t>(mesh.w) * static_cast<std::size_t>(mesh.h));
  for (int r = 1; r <= mesh.h; ++r)
    for (int c = 1; c <= mesh.w; ++c) {
      // The first corner's number, counted from 1; the four corners go round the cell's edge. With
      // w = 3, row 2 and column 1 give a = 5 and the facet 5, 6, 10, 9.
      const int a = (r - 1) * (mesh.w + 1) + c;
      mesh.facets.push_back({a, a + 1, a + mesh.w + 2, a + mesh.w + 1});
    }
}

float Surface_Zoom(float d, int button) noexcept {
  if (button == 4) return std::max(d - 5.0f, 10.0f);
  if (button == 5) return std::min(d + 5.0f, 500.0f);
  return d;
}

float Surface_Image_Maximum() noexcept {
  const std::vector<float>& im = Detector_State().Detector_Image;
  // Starts from the most negative float, so an image of negative values still gives its true
  // maximum. A NaN element is passed over, because the comparison with it is false.
  float z = -std::numeric_limits<float>::max();
  for (float v : im) z = std::max(z, v);
  return z;
}

std::array<float, 3> Surface_Camera(float d, const Surface_Matrix& m) noexcept {
  // Elements 8 to 10 are the third column. It has unit length as long as m is a pure rotation, so
  // d is the real distance from the target.
  return {d * m[8], d * m[9], d * m[10]};
}

Surface_View_State& Surface_View() { return g().view; }

void Render_Surface_View(float d, const Surface_Matrix& m) {
  Surface_Globals& sg = g();
  const Detector_Window_State& s = Detector_State();
  const std::array<float, 3> eye = Surface_Camera(d, m);
  const std::array<float, 3>& t = sg.view.Target;
  // Recorded before the context is tested, so the distance is kept even when nothing can be drawn.
  sg.view.Distance = d;
  if (sg.context == nullptr || !sg.context->make_current()) return;
  gl::Scene scene(sg.context->backend());
  scene.set_render_method(gl::RenderMethod::Flat);
  scene.set_background({1, 1, 1, 1});
  gl::Projection p;
  // The far plane moves out with the camera so that the surface is not cut off: 2000 up to a
  // distance of 500, and 4000 at a distance of 1000.
  p.far_plane = std::max(2000.0, 4.0 * std::fabs(static_cast<double>(d)));
  scene.set_projection(p);
  scene.set_viewpoint({eye[0] + t[0], eye[1] + t[1], eye[2] + t[2]}, {t[0], t[1], t[2]}, {0, 1, 0});
  gl::Light light;
  // The light sits at the camera, so the side facing the viewer is lit however the surface is
  // turned. The fourth component 1 makes it a point light.
  light.position = {eye[0] + t[0], eye[1] + t[1], eye[2] + t[2], 1};
  scene.set_light(0, light);
  scene.begin_frame(sg.width, sg.height);
  sg.object.render(scene);
  scene.end_frame();
  sg.context->swap_buffers();
  // An off-screen frame is not visible by itself, so it is copied out and put into the window. A
  // provider's context needs only the buffer swap.
  if (sg.context == sg.offscreen.get()) {
    sg.picture = sg.offscreen->front();
    if (s.Surface_Window > 0)
      ui::backend().put_picture(s.Surface_Window, 0, 0,
                                {sg.picture.width(), sg.picture.height(), sg.picture.rgba()});
  }
}

void Plot_Detector_Surface() {
  Detector_Window_State& s = Detector_State();
  Surface_Globals& sg = g();
  // The caller must have opened the window already; zero or a negative number means there is none.
  if (s.Surface_Window <= 0) return;
  const int window = s.Surface_Window;
  if (!select_context(window)) {
    detail::error_box("The surface view needs OpenGL: no drawing context could be made");
    back_to_pane();
    return;
  }
  const int extent = std::max(sg.width, 1);
  // A drag across the whole window width makes half a turn: at 360 pixels, each pixel is 0.5
  // degrees. Vertical drags use the same step.
  const float step = 180.0f / static_cast<float>(extent);
  const Plot_State& ps = Plot();
  Build_Surface_Mesh(ps.Win_Xmin, ps.Win_Xmax, ps.Win_Ymin, ps.Win_Ymax, sg.mesh);
  sg.object.start();
  // The vertices go in before the facets, which refer to them by number.
  sg.object.vertices(sg.mesh.x, sg.mesh.y, sg.mesh.z);
  if (sg.mesh.too_small) {
    tavelox::messages::Write_Info_Message("You need to increase the zone to PLOT");
    release_context();
    back_to_pane();
    return;
  }
  for (const std::array<int, 4>& f : sg.mesh.facets) sg.object.facet(f, 1);
  sg.object.material(1, kSurfaceColour);
  sg.view.Facets_Drawn = sg.object.facet_count();

  // The starting distance follows the height of the whole image, not just the zone. An empty image
  // does not get here, because its zone counts as too small.
  float d = 3.0f * Surface_Image_Maximum();
  // Each run starts unturned, with the camera on the z axis above the zone's centre.
  sg.view.Surface_Base_Matrix = Surface_Identity();
  sg.view.Surface_Rotation = Surface_Identity();
  sg.view.Target = {(ps.Win_Xmin + ps.Win_Xmax) / 2, (ps.Win_Ymin + ps.Win_Ymax) / 2, 0.0f};
  Render_Surface_View(d, sg.view.Surface_Rotation);

  bool dragging = false;
  for (;;) {
    // Blocks until a message arrives and takes those of all windows. What belongs to other windows
    // is dropped below, so the control dialog gets no answer while this loop runs.
    const ui::Message m = ui::wait_message();
    // The program's end (the main window closed) ends the view too.
    if (m.type == ui::MessageType::CloseRequest && m.window == ui::kMainWindow) break;
    if (m.window != window) continue;  // only the surface window's own messages
    switch (m.type) {
      case ui::MessageType::MouseButtonDown:
        if (m.value == 1) {
          ui::set_mouse_tracking(window, true);
          sg.view.Surface_Pointer[0] = m.x, sg.view.Surface_Pointer[1] = m.y;
          dragging = true;
        } else if (m.value == 4 || m.value == 5) {
          d = Surface_Zoom(d, m.value);
          Render_Surface_View(d, sg.view.Surface_Rotation);
        }
        break;
      case ui::MessageType::MouseButtonUp:
        if (m.value == 1) dragging = false;
        break;
      case ui::MessageType::MouseMove:
        // Without a first-button press there is no starting point to measure a turn from.
        if (!dragging) break;
        sg.view.Surface_Pointer[2] = m.x, sg.view.Surface_Pointer[3] = m.y;
        // Sideways movement turns about axis 2, up and down about axis 1. Moving 10 pixels right
        // at 0.5 degrees per pixel gives -5 degrees, so the surface appears to follow the pointer.
        Surface_Rotate(sg.view.Surface_Rotation,
                       static_cast<float>(sg.view.Surface_Pointer[0] - sg.view.Surface_Pointer[2]) * step, 2);
        Surface_Rotate(sg.view.Surface_Rotation,
                       static_cast<float>(sg.view.Surface_Pointer[3] - sg.view.Surface_Pointer[1]) * step, 1);
        // The new position becomes the last one, since the rotation already contains this
        // movement; otherwise the next move would count it twice.
        sg.view.Surface_Pointer[0] = m.x, sg.view.Surface_Pointer[1] = m.y;
        Render_Surface_View(d, sg.view.Surface_Rotation);
        break;
      case ui::MessageType::Expose:
      case ui::MessageType::Resize:
        Render_Surface_View(d, sg.view.Surface_Rotation);
        break;
      case ui::MessageType::CloseRequest:
        // The context is released while its window still exists. The number is then set to -1, so
        // that a later call returns at once instead of using a closed window.
        release_context();
        ui::backend().close_child_window(window);
        s.Surface_Window = -1;
        back_to_pane();
        return;
      default:
        break;
    }
  }
  // Reached only when the main window is closing; the breaks inside the switch do not leave the
  // loop.
  release_context();
  back_to_pane();
}

void Set_Surface_Context_Provider(Surface_Context_Provider provider) noexcept { g().provider = provider; }

// Holds off-screen frames only; drawing through a provider's context does not change it.
const gfx::Raster& Surface_Picture() { return g().picture; }

void Reset_Detector_Surface() {
  Surface_Globals& sg = g();
  // Comes before the off-screen context is destroyed, because the context pointer may refer to it.
  release_context();
  sg.offscreen.reset();
  sg.view = Surface_View_State{};
  sg.provider = nullptr;
  sg.mesh = Surface_Mesh{};
  sg.object.start();
  sg.picture = gfx::Raster{};
}

}  // namespace plot::views::detector
