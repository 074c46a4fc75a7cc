// The kit's 3-D object: the surface mesh and axis rod of the plotting
// program's model window built as its algorithm says, with the rod's place
// worked out by hand from the transformation steps; capacities and bad
// vertex numbers refused; a facet drawn in its material's colour.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gl/gl_backend.h"
#include "platform/gl/gl_context.h"
#include "platform/gl/gl_model.h"
#include "platform/gl/gl_scene.h"

namespace platform::gl {
namespace {

TEST(GlModel, TheSurfaceMeshHasOneFacetPerCellAndBadFacetsAreRefused) {
  const int nx = 4;
  const int ny = 3;
  std::vector<double> x, y, z;
  for (int l = 1; l <= ny; ++l) {
    for (int i = 1; i <= nx; ++i) {
      x.push_back(-0.5 + (i - 1) * 1.0 / (nx - 1));
      y.push_back(0.1 * i * l);
      z.push_back(-0.5 + (l - 1) * 1.0 / (ny - 1));
    }
  }
  Model3d m;
  m.start(3 * nx * ny, (nx - 1) * (ny - 1), 30);
  ASSERT_TRUE(m.vertices(x, y, z));
  ASSERT_TRUE(m.select_material(1));
  for (int l = 1; l < ny; ++l) {
    for (int i = 1; i < nx; ++i) {
      const int v = (l - 1) * nx + i;
      const int polygon[5] = {v, v + 1, v + nx + 1, v + nx, v};
      ASSERT_TRUE(m.facet(polygon)) << v;
    }
  }
  EXPECT_EQ(m.facet_count(), (nx - 1) * (ny - 1));
  EXPECT_EQ(m.vertex_count(), nx * ny);
  // Vertex numbers run from 1.
  EXPECT_DOUBLE_EQ(m.vertex(1).x, -0.5);
  EXPECT_DOUBLE_EQ(m.vertex(nx * ny).z, 0.5);
  // Full: one facet more fails; so do vertex 0, a vertex past the last,
  // two corners and a material beyond the 30.
  const int ok[3] = {1, 2, 5};
  EXPECT_FALSE(m.facet(ok));
  Model3d n;
  n.start(0, 0, 30);
  ASSERT_TRUE(n.vertices(x, y, z));
  const int zero[3] = {0, 1, 2};
  const int past[3] = {1, 2, nx * ny + 1};
  const int two[3] = {1, 2, 1};
  EXPECT_FALSE(n.facet(zero));
  EXPECT_FALSE(n.facet(past));
  EXPECT_FALSE(n.facet(two));
  EXPECT_FALSE(n.facet(ok, 31));
  EXPECT_FALSE(n.material(31, gfx::kRed));
  EXPECT_FALSE(n.select_material(0));
  EXPECT_EQ(n.facet_count(), 0);
  const std::vector<double> shorter = {1.0};
  EXPECT_FALSE(n.vertices(x, y, shorter));
}

// The x-axis rod: transformation cleared, rotated -90 degrees about the
// third axis, translated by (B, 0, 0.55 D); the profile runs along the
// local y axis. A point (r cos p, h, -r sin p) goes to (h, -B - r cos p,
// 0.55 D - r sin p): the rod lies along x at height -B and depth 0.55 D.
TEST(GlModel, TheAxisRodLiesWhereItsTransformationPutsIt) {
  const double B = 0.3;
  const double D = 0.8;
  const double L = 1.2;
  const std::vector<double> r = {0, 0.025, 0.025, 0.005, 0.005, 0.025, 0.025, 0.005, 0.005, 0.025,
                                 0.025, 0.005, 0.005, 0.025, 0.025, 0.005, 0.005, 0.025, 0.025, 0};
  const std::vector<double> h = {-L / 2, -L / 2, -L / 2 + 0.005, -L / 2 + 0.005, -L / 4, -L / 4, -L / 4 + 0.005,
                                 -L / 4 + 0.005, -0.0025, -0.0025, 0.0025, 0.0025, L / 4, L / 4, L / 4 - 0.005,
                                 L / 4 - 0.005, L / 2, L / 2, L / 2 - 0.005, L / 2 - 0.005};
  Model3d m;
  m.clear_transform();
  m.rotate(-90.0, 3);
  m.translate(B, 0.0, 0.55 * D);
  ASSERT_TRUE(m.revolve(r, h, 8));
  EXPECT_EQ(m.vertex_count(), 20 * 8);
  EXPECT_EQ(m.facet_count(), 19 * 8);
  for (int k = 0; k < 20; ++k) {
    for (int s = 0; s < 8; ++s) {
      const double p = 2.0 * 3.14159265358979323846 * s / 8;
      const Vec3 v = m.vertex(k * 8 + s + 1);
      EXPECT_NEAR(v.x, h[static_cast<std::size_t>(k)], 1e-12);
      EXPECT_NEAR(v.y, -B - r[static_cast<std::size_t>(k)] * std::cos(p), 1e-12);
      EXPECT_NEAR(v.z, 0.55 * D - r[static_cast<std::size_t>(k)] * std::sin(p), 1e-12);
    }
  }
  EXPECT_FALSE(m.revolve(r, h, 2));
}

TEST(GlModel, AFacetIsDrawnInItsMaterialsColourAndTextAsLines) {
  OffscreenContext ctx(40, 40);
  ASSERT_TRUE(ctx.make_current()) << ctx.error();
  Model3d m;
  const std::vector<double> x = {-1, 1, 1, -1};
  const std::vector<double> y = {-1, -1, 1, 1};
  const std::vector<double> z = {0, 0, 0, 0};
  ASSERT_TRUE(m.vertices(x, y, z));
  ASSERT_TRUE(m.material(3, gfx::rgb(200, 40, 20)));
  const int square[4] = {1, 2, 3, 4};
  ASSERT_TRUE(m.facet(square, 3));
  Scene s(ctx.backend());
  s.set_render_method(RenderMethod::SolidUnlit);
  Projection p;
  p.perspective = false;
  p.half_height = 2.0;
  p.near_plane = 1.0;
  p.far_plane = 10.0;
  s.set_projection(p);
  s.begin_frame(40, 40);
  m.render(s);
  s.end_frame();
  const gfx::Raster r = ctx.read_back();
  EXPECT_EQ(r.at(20, 20), gfx::rgb(200, 40, 20));
  EXPECT_EQ(r.at(2, 2), gfx::kWhite);

  RecordingBackend rec;
  Scene t(rec);
  Model3d labels;
  labels.select_material(6);
  labels.scale(0.05, 0.12, 0.08);
  labels.text("1.5", TextAlign::Centre);
  labels.render(t);
  bool lines = false;
  for (const std::string& c : rec.calls()) lines = lines || c.rfind("glDrawArrays LINES", 0) == 0;
  EXPECT_TRUE(lines);
}

}  // namespace
}  // namespace platform::gl
