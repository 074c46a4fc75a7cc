// Test support of the 3-D layer: the scenes the golden rasters show, drawn
// through any backend, the off-screen render of a scene, and the golden
// files. With GL_GOLDEN_DIR set, the tests write the rasters and call lists
// they compare into that folder (how the committed goldens were made once;
// each was then looked at before it was committed).
#ifndef PLATFORM_GL_TESTS_TEST_GL_SUPPORT_H
#define PLATFORM_GL_TESTS_TEST_GL_SUPPORT_H

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/gfx/gfx_raster.h"
#include "platform/gl/gl_context.h"
#include "platform/gl/gl_scene.h"

namespace platform::gl::test {

// Golden comparison: a pixel differs when a channel differs by more than
// kChannelTolerance; at most kDifferingPixels such pixels are allowed
// (rasterisers of other builds round edge pixels differently).
inline constexpr int kChannelTolerance = 8;
inline constexpr long kDifferingPixels = 60;  // of 160 x 120 = 19200 (0.3 %)
inline constexpr int kWidth = 160;
inline constexpr int kHeight = 120;

// The software rasteriser's vector width as on the machine that made the
// goldens (where a processor has narrower vectors the rasteriser emulates
// them), so edge pixels round alike; a width set outside is kept.
inline const bool kVectorWidthSet = ::setenv("LP_NATIVE_VECTOR_WIDTH", "256", 0) == 0;

using Build = std::function<void(Scene&)>;

inline Material material(float r, float g, float b, float specular = 0.0f, float shininess = 0.0f) {
  Material m;
  m.ambient = {r * 0.3f, g * 0.3f, b * 0.3f, 1};
  m.diffuse = {r, g, b, 1};
  m.specular = {specular, specular, specular, 1};
  m.shininess = shininess;
  return m;
}

// The common set-up: white background, one light from the upper left front.
inline void standard_view(Scene& s, Vec3 eye) {
  s.set_background({1, 1, 1, 1});
  s.set_viewpoint(eye, {0, 0, 0}, {0, 1, 0});
  Projection p;
  p.field_of_view = 30.0;
  p.near_plane = 1.0;
  p.far_plane = 50.0;
  s.set_projection(p);
  Light l;
  l.position = {-1.0f, 1.5f, 2.0f, 0.0f};
  s.set_light(0, l);
}

inline void sphere_scene(Scene& s) {
  standard_view(s, {0, 0, 6});
  s.define_material("ruby", material(0.85f, 0.15f, 0.1f, 0.6f, 40.0f));
  s.begin_frame(kWidth, kHeight);
  s.use_material("ruby");
  s.sphere({0, 0, 0}, 1.2);
  s.end_frame();
}

// A cube, each face in its own numbered material.
inline void cube_scene(Scene& s) {
  standard_view(s, {3.5, 2.8, 4.5});
  Light l;  // from the upper right front, so the three faces seen are lit unequally
  l.position = {0.8f, 1.6f, 1.1f, 0.0f};
  s.set_light(0, l);
  const float colours[6][3] = {{0.9f, 0.1f, 0.1f}, {0.1f, 0.8f, 0.1f}, {0.1f, 0.2f, 0.9f},
                               {0.9f, 0.9f, 0.1f}, {0.1f, 0.8f, 0.8f}, {0.8f, 0.1f, 0.8f}};
  for (int i = 0; i < 6; ++i) s.define_material(i + 1, material(colours[i][0], colours[i][1], colours[i][2]));
  s.begin_frame(kWidth, kHeight);
  const float h = 1.0f;
  // Faces -z, +z, -y, +y, -x, +x as two triangles each, outward normals.
  const float faces[6][4][3] = {{{-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {h, -h, -h}},
                                {{-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}},
                                {{-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}},
                                {{-h, h, -h}, {-h, h, h}, {h, h, h}, {h, h, -h}},
                                {{-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h}},
                                {{h, -h, -h}, {h, h, -h}, {h, h, h}, {h, -h, h}}};
  const float normals[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
  for (int f = 0; f < 6; ++f) {
    s.use_material(f + 1);
    const int order[6] = {0, 1, 2, 0, 2, 3};
    float xyz[18];
    float nor[18];
    for (int k = 0; k < 6; ++k) {
      for (int c = 0; c < 3; ++c) {
        xyz[3 * k + c] = faces[f][order[k]][c];
        nor[3 * k + c] = normals[f][c];
      }
    }
    s.triangles(xyz, nor);
  }
  s.end_frame();
}

// A rod: a revolved profile with a bevelled top, tilted towards the viewer.
inline void rod_scene(Scene& s) {
  standard_view(s, {0, 0, 6});
  s.define_material(7, material(0.2f, 0.5f, 0.9f, 0.5f, 30.0f));
  s.begin_frame(kWidth, kHeight);
  s.use_material(7);
  s.push();
  s.rotate(-60.0, {1, 0, 0});
  s.rotate(25.0, {0, 1, 0});
  s.translate({0, 0, -1.3});
  const ProfilePoint profile[] = {{0, 0}, {0.35, 0}, {0.35, 2.2}, {0.2, 2.6}, {0, 2.6}};
  s.revolve(profile);
  s.pop();
  s.end_frame();
}

inline void text_scene(Scene& s) {
  standard_view(s, {0, 0, 6});
  s.begin_frame(kWidth, kHeight);
  s.set_line_colour({0, 0, 0.6f, 1});
  s.push();
  s.rotate(-25.0, {0, 1, 0});
  s.text({-1.45, -0.15, 0}, 0.32, "Zenthrop 3-D");
  s.pop();
  s.end_frame();
}

inline void empty_scene(Scene& s) {
  standard_view(s, {0, 0, 6});
  s.begin_frame(kWidth, kHeight);
  s.end_frame();
}

// The sphere at a coarse quality with a cylinder through it: facets, edges
// and hidden lines show which render method drew it.
inline void methods_scene(Scene& s) {
  standard_view(s, {0, 1.5, 6});
  s.define_material("ruby", material(0.85f, 0.15f, 0.1f, 0.7f, 30.0f));
  s.define_material("steel", material(0.5f, 0.55f, 0.6f, 0.3f, 10.0f));
  s.set_quality(12);
  s.begin_frame(kWidth, kHeight);
  s.use_material("ruby");
  s.sphere({-0.4, 0, 0}, 1.0);
  s.use_material("steel");
  s.cylinder({-0.2, -0.3, 0.2}, {2.0, 0.4, 0.6}, 0.3);
  s.end_frame();
}

// Renders a scene off screen (a fresh context each time).
inline gfx::Raster render(const Build& build, RenderMethod method = RenderMethod::Gouraud,
                          int width = kWidth, int height = kHeight) {
  OffscreenContext ctx(width, height);
  EXPECT_TRUE(ctx.valid()) << ctx.error();
  EXPECT_TRUE(ctx.make_current()) << ctx.error();
  Scene s(ctx.backend());
  s.set_render_method(method);
  build(s);
  return ctx.read_back();
}

// Writes the raster under GL_GOLDEN_DIR when that is set.
inline void offer_golden(const std::string& name, const gfx::Raster& r) {
  if (const char* dir = std::getenv("GL_GOLDEN_DIR")) gfx::write_png(r, std::string(dir) + "/" + name);
}

inline void offer_golden_text(const std::string& name, const std::string& text) {
  if (const char* dir = std::getenv("GL_GOLDEN_DIR")) std::ofstream(std::string(dir) + "/" + name) << text;
}

#ifdef TAVELOX_TEST_DATA
inline std::string data_path(const std::string& name) { return std::string(TAVELOX_TEST_DATA) + "/" + name; }

inline gfx::Raster golden(const std::string& name) {
  std::string error;
  std::optional<gfx::Raster> r = gfx::read_png(data_path(name), &error);
  EXPECT_TRUE(r.has_value()) << error;
  return r ? *r : gfx::Raster();
}
#endif

inline std::string read_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace platform::gl::test

#endif
