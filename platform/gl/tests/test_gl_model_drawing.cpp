// The drawing the kit's 3-D object keeps between frames: every render method
// draws the same pixels from the kept, indexed drawing as from the
// triangles handed over one by one (a bumpy grid of two materials under
// one light); a second frame uses the kept drawing (no new normals, the
// indices handed to OpenGL as they are); the wireframes draw each edge
// once; and every change of the object
// (vertices, facets, a solid of revolution, text) shows in the next frame.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gfx/gfx_file.h"

#include "platform/gl/gl_backend.h"
#include "platform/gl/gl_context.h"
#include "platform/gl/gl_model.h"
#include "platform/gl/gl_scene.h"

namespace platform::gl {
namespace {

constexpr int kSide = 80;
constexpr int kNx = 12, kNy = 9;

// A bumpy grid, its left half in material 1, its right half in 2.
void bumpy_grid(Model3d& m) {
  m.start();
  std::vector<double> x, y, z;
  for (int l = 0; l < kNy; ++l) {
    for (int i = 0; i < kNx; ++i) {
      x.push_back(-1.0 + 2.0 * i / (kNx - 1));
      z.push_back(-1.0 + 2.0 * l / (kNy - 1));
      y.push_back(0.3 * std::sin(1.3 * i) * std::cos(0.9 * l));
    }
  }
  ASSERT_TRUE(m.vertices(x, y, z));
  ASSERT_TRUE(m.material(1, gfx::rgb(200, 60, 40)));
  ASSERT_TRUE(m.material(2, gfx::rgb(40, 160, 220)));
  for (int l = 1; l < kNy; ++l) {
    for (int i = 1; i < kNx; ++i) {
      const int v = (l - 1) * kNx + i;
      // Turned so that the normals face up, to the light and the eye.
      const int quad[4] = {v, v + kNx, v + kNx + 1, v + 1};
      ASSERT_TRUE(m.facet(quad, i < kNx / 2 ? 1 : 2));
    }
  }
}

Vec3 unit_of(Vec3 v) {
  const double n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return n > 0.0 ? Vec3{v.x / n, v.y / n, v.z / n} : v;
}

void view(Scene& s, RenderMethod method) {
  s.set_render_method(method);
  s.set_background({1, 1, 1, 1});
  s.set_viewpoint({0.5, 2.2, 2.6}, {0, 0, 0}, {0, 1, 0});
  Light l;
  l.position = {-1.0f, 2.0f, 1.5f, 0.0f};
  s.set_light(0, l);
}

// The triangles of the object one by one, as the object drew them before it
// kept its drawing: every facet a fan, vertex normals the sums of Newell's
// facet normals, the Flat method with the facet's own normal.
void one_by_one(const Model3d& m, Scene& s, RenderMethod method) {
  std::vector<Vec3> vn(static_cast<std::size_t>(m.vertex_count()) + 1, Vec3{0, 0, 0});
  std::vector<Vec3> fn;
  std::vector<std::vector<int>> facets;
  for (int l = 1; l < kNy; ++l) {
    for (int i = 1; i < kNx; ++i) {
      const int v = (l - 1) * kNx + i;
      facets.push_back({v, v + kNx, v + kNx + 1, v + 1});
    }
  }
  for (const std::vector<int>& f : facets) {
    Vec3 n{0, 0, 0};
    for (std::size_t k = 0; k < f.size(); ++k) {
      const Vec3 a = m.vertex(f[k]), b = m.vertex(f[(k + 1) % f.size()]);
      n.x += (a.y - b.y) * (a.z + b.z);
      n.y += (a.z - b.z) * (a.x + b.x);
      n.z += (a.x - b.x) * (a.y + b.y);
    }
    fn.push_back(unit_of(n));
    for (int v : f) {
      Vec3& s_v = vn[static_cast<std::size_t>(v)];
      s_v = {s_v.x + n.x, s_v.y + n.y, s_v.z + n.z};
    }
  }
  for (int material = 1; material <= 2; ++material) {
    Material mat;
    const gfx::Colour c = material == 1 ? gfx::rgb(200, 60, 40) : gfx::rgb(40, 160, 220);
    mat.diffuse = {static_cast<float>(c & 255u) / 255.0f, static_cast<float>((c >> 8) & 255u) / 255.0f,
                   static_cast<float>((c >> 16) & 255u) / 255.0f, 1};
    mat.ambient = {mat.diffuse.r * 0.3f, mat.diffuse.g * 0.3f, mat.diffuse.b * 0.3f, 1};
    s.use_material(mat);
    std::vector<float> xyz, nor;
    for (std::size_t f = 0; f < facets.size(); ++f) {
      const int i = static_cast<int>(f % static_cast<std::size_t>(kNx - 1)) + 1;
      if ((i < kNx / 2 ? 1 : 2) != material) continue;
      for (int corner : {0, 1, 2, 0, 2, 3}) {
        const int v = facets[f][static_cast<std::size_t>(corner)];
        const Vec3 p = m.vertex(v);
        const Vec3 n = method == RenderMethod::Flat ? fn[f] : unit_of(vn[static_cast<std::size_t>(v)]);
        xyz.insert(xyz.end(), {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)});
        nor.insert(nor.end(), {static_cast<float>(n.x), static_cast<float>(n.y), static_cast<float>(n.z)});
      }
    }
    s.triangles(xyz, nor);
  }
}

gfx::Raster frame(OffscreenContext& ctx, RenderMethod method, const std::function<void(Scene&)>& draw) {
  EXPECT_TRUE(ctx.make_current()) << ctx.error();
  Scene s(ctx.backend());
  view(s, method);
  s.begin_frame(kSide, kSide);
  draw(s);
  s.end_frame();
  return ctx.read_back();
}

struct Method_Case {
  const char* name;
  RenderMethod method;
};
void PrintTo(const Method_Case& c, std::ostream* os) { *os << c.name; }

class GlModelKeptDrawing : public ::testing::TestWithParam<Method_Case> {};

TEST_P(GlModelKeptDrawing, DrawsWhatTheTrianglesOneByOneDraw) {
  OffscreenContext ctx(kSide, kSide);
  ASSERT_TRUE(ctx.valid()) << ctx.error();
  Model3d m;
  bumpy_grid(m);
  const RenderMethod method = GetParam().method;
  const gfx::Raster want = frame(ctx, method, [&](Scene& s) { one_by_one(m, s, method); });
  const gfx::Raster first = frame(ctx, method, [&](Scene& s) { m.render(s); });
  const gfx::Raster second = frame(ctx, method, [&](Scene& s) { m.render(s); });
  if (const char* dir = std::getenv("GL_GOLDEN_DIR")) gfx::write_png(first, std::string(dir) + "/kept_" + GetParam().name + ".png");
  // The same triangles in the same order: the rasteriser gives the same
  // pixels but for the rounding of a few edge pixels.
  const gfx::RasterDifference d = gfx::compare_rasters(first, want, 2);
  EXPECT_LE(d.differing, 8) << d.differing << " pixels differ (largest " << d.largest << ")";
  EXPECT_EQ(gfx::compare_rasters(second, first, 0).differing, 0);
  // Both materials are on the picture.
  long red = 0, blue = 0;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const gfx::Colour c = first.at(x, y);
      const int r = static_cast<int>(c & 255u), b = static_cast<int>((c >> 16) & 255u);
      if (c == gfx::kWhite) continue;
      if (r > b + 10) ++red;
      if (b > r + 10) ++blue;
    }
  EXPECT_GT(red, 20) << red << " red, " << blue << " blue";
  EXPECT_GT(blue, 20) << red << " red, " << blue << " blue";
}

INSTANTIATE_TEST_SUITE_P(Methods, GlModelKeptDrawing,
                         ::testing::Values(Method_Case{"Wireframe", RenderMethod::Wireframe},
                                           Method_Case{"HiddenLine", RenderMethod::HiddenLine},
                                           Method_Case{"SolidUnlit", RenderMethod::SolidUnlit},
                                           Method_Case{"Flat", RenderMethod::Flat},
                                           Method_Case{"Gouraud", RenderMethod::Gouraud},
                                           Method_Case{"Phong", RenderMethod::Phong}),
                         [](const ::testing::TestParamInfo<Method_Case>& i) { return std::string(i.param.name); });

TEST(GlModelKeptDrawingCalls, SecondFrameHandsTheKeptIndicesToOpenGl) {
  Model3d m;
  bumpy_grid(m);
  RecordingBackend rec;
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    rec.clear_calls();
    Scene s(rec);
    view(s, RenderMethod::Gouraud);
    s.begin_frame(kSide, kSide);
    m.render(s);
    s.end_frame();
    int indexed = 0, arrays = 0;
    for (const std::string& c : rec.calls()) {
      if (c.rfind("glDrawElements TRIANGLES", 0) == 0) ++indexed;
      if (c.rfind("glDrawArrays TRIANGLES", 0) == 0) ++arrays;
    }
    EXPECT_EQ(indexed, 2);  // one a material
    EXPECT_EQ(arrays, 0);
  }
}

// The wireframe methods draw each edge of a material's triangles once: the
// 12 x 9 grid's left part (5 x 8 facets) has 5 x 9 edges along x, 6 x 8
// along z and 40 diagonals; the right part (6 x 8) 6 x 9, 7 x 8 and 48; the
// column between them belongs to both.
TEST(GlModelKeptDrawingCalls, WireframesDrawEachEdgeOnce) {
  Model3d m;
  bumpy_grid(m);
  for (RenderMethod method : {RenderMethod::Wireframe, RenderMethod::HiddenLine}) {
    RecordingBackend rec;
    Scene s(rec);
    view(s, method);
    s.begin_frame(kSide, kSide);
    m.render(s);
    s.end_frame();
    std::vector<std::string> lines;
    for (const std::string& c : rec.calls())
      if (c.rfind("glDrawElements LINES", 0) == 0) lines.push_back(c);
    ASSERT_EQ(lines.size(), 2u) << rec.text();
    EXPECT_EQ(lines[0], "glDrawElements LINES " + std::to_string(2 * (45 + 48 + 40)));
    EXPECT_EQ(lines[1], "glDrawElements LINES " + std::to_string(2 * (54 + 56 + 48)));
    // No pair twice.
    std::vector<std::pair<unsigned, unsigned>> seen;
    const std::vector<std::string>& calls = rec.calls();
    for (std::size_t k = 0; k < calls.size(); ++k) {
      if (calls[k].rfind("glDrawElements LINES", 0) != 0) continue;
      seen.clear();
      for (std::size_t j = k + 1; j + 1 < calls.size() && calls[j].rfind("  ", 0) == 0; j += 2) {
        const unsigned a = static_cast<unsigned>(std::stoul(calls[j].substr(2)));
        const unsigned b = static_cast<unsigned>(std::stoul(calls[j + 1].substr(2)));
        seen.emplace_back(std::min(a, b), std::max(a, b));
      }
      std::sort(seen.begin(), seen.end());
      EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
    }
  }
}

// Each change of the object between two frames shows in the second.
struct Change_Case {
  const char* name;
  void (*change)(Model3d&);
};
void PrintTo(const Change_Case& c, std::ostream* os) { *os << c.name; }

class GlModelChangeShows : public ::testing::TestWithParam<Change_Case> {};

TEST_P(GlModelChangeShows, NextFrameShowsTheChange) {
  OffscreenContext ctx(kSide, kSide);
  ASSERT_TRUE(ctx.valid()) << ctx.error();
  Model3d m;
  bumpy_grid(m);
  const gfx::Raster before = frame(ctx, RenderMethod::SolidUnlit, [&](Scene& s) { m.render(s); });
  GetParam().change(m);
  const gfx::Raster after = frame(ctx, RenderMethod::SolidUnlit, [&](Scene& s) { m.render(s); });
  // What a fresh object with the same content draws.
  EXPECT_GT(gfx::compare_rasters(after, before, 8).differing, 20);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, GlModelChangeShows,
    ::testing::Values(
        Change_Case{"Facet",
                    [](Model3d& m) {
                      const double x[3] = {-1.0, 1.0, 0.0}, y[3] = {0.8, 0.8, 1.2}, z[3] = {0.5, 0.5, 0.5};
                      ASSERT_TRUE(m.vertices(x, y, z));
                      const int n = m.vertex_count();
                      const int corners[3] = {n - 2, n - 1, n};
                      ASSERT_TRUE(m.material(3, gfx::rgb(0, 200, 0)));
                      ASSERT_TRUE(m.facet(corners, 3));
                    }},
        Change_Case{"Revolve",
                    [](Model3d& m) {
                      const double r[3] = {0.0, 0.3, 0.0}, h[3] = {0.0, 0.6, 1.2};
                      ASSERT_TRUE(m.material(4, gfx::rgb(0, 0, 0)));
                      ASSERT_TRUE(m.select_material(4));
                      m.translate(0.0, 0.3, 0.0);
                      ASSERT_TRUE(m.revolve(r, h, 16));
                    }},
        Change_Case{"Text",
                    [](Model3d& m) {
                      ASSERT_TRUE(m.material(5, gfx::rgb(0, 0, 0)));
                      ASSERT_TRUE(m.select_material(5));
                      m.translate(-0.9, 0.6, 0.0);
                      m.scale(0.2, 0.3, 0.2);
                      m.text("88");
                    }},
        Change_Case{"Restart", [](Model3d& m) { m.start(); }}),
    [](const ::testing::TestParamInfo<Change_Case>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace platform::gl
