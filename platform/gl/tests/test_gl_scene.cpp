// The 3-D layer rendered off screen by OSMesa: the committed golden rasters
// of a lit sphere, a cube of six materials, a revolved rod and a line of
// 3-D text, one golden per render method, the recorded call list of the
// cube against its golden list, display lists, buffer swaps, and the
// lighting of a flat face against the lighting equation worked by hand.
#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gfx/gfx_raster.h"
#include "platform/gl/gl_backend.h"
#include "platform/gl/gl_context.h"
#include "platform/gl/gl_export.h"
#include "platform/os/os_process.h"
#include "platform/gl/gl_scene.h"
#include "test_gl_support.h"
#include "testing/test_support_temp_folder.h"

// OSMesa keeps its framebuffers past OSMesaDestroyContext (a few hundred
// bytes a context, inside the library); the leak checker of the sanitizer
// build is told so. Our own allocations are still checked.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libOSMesa.so\n"; }

namespace platform::gl {
namespace {

using test::Build;
using test::golden;
using test::kChannelTolerance;
using test::kDifferingPixels;
using test::offer_golden;
using test::render;

struct GoldenScene {
  const char* name;
  Build build;
  friend void PrintTo(const GoldenScene& g, std::ostream* os) { *os << g.name; }
};

const std::vector<GoldenScene>& golden_scenes() {
  static const std::vector<GoldenScene> scenes = {{"sphere", test::sphere_scene},
                                                  {"cube", test::cube_scene},
                                                  {"rod", test::rod_scene},
                                                  {"text", test::text_scene}};
  return scenes;
}

void expect_matches(const gfx::Raster& got, const gfx::Raster& want, const std::string& what) {
  ASSERT_EQ(got.width(), want.width()) << what;
  ASSERT_EQ(got.height(), want.height()) << what;
  const gfx::RasterDifference d = gfx::compare_rasters(got, want, kChannelTolerance);
  EXPECT_LE(d.differing, kDifferingPixels) << what << ": " << d.differing << " pixels differ by more than "
                                           << kChannelTolerance << " (largest " << d.largest << ")";
}

class GlGoldenScene : public ::testing::TestWithParam<GoldenScene> {};

TEST_P(GlGoldenScene, RendersAsTheGoldenRaster) {
  const GoldenScene& g = GetParam();
  const gfx::Raster r = render(g.build);
  offer_golden(std::string("scene_") + g.name + ".png", r);
  expect_matches(r, golden(std::string("scene_") + g.name + ".png"), g.name);
}

INSTANTIATE_TEST_SUITE_P(Scenes, GlGoldenScene, ::testing::ValuesIn(golden_scenes()),
                         [](const ::testing::TestParamInfo<GoldenScene>& i) { return std::string(i.param.name); });

}  // namespace
void PrintTo(RenderMethod m, std::ostream* os) { *os << name_of(m); }
namespace {

class GlRenderMethod : public ::testing::TestWithParam<RenderMethod> {};

TEST_P(GlRenderMethod, EachMethodHasItsOwnGoldenRaster) {
  const RenderMethod m = GetParam();
  const gfx::Raster r = render(test::methods_scene, m);
  const std::string name = std::string("method_") + name_of(m) + ".png";
  offer_golden(name, r);
  expect_matches(r, golden(name), name);
  // And it is no other method's picture.
  for (RenderMethod other : kRenderMethods) {
    if (other == m) continue;
    const std::string other_name = std::string("method_") + name_of(other) + ".png";
    const gfx::RasterDifference d = gfx::compare_rasters(r, golden(other_name), kChannelTolerance);
    EXPECT_GT(d.differing, 2 * kDifferingPixels) << name << " looks like " << other_name;
  }
}

INSTANTIATE_TEST_SUITE_P(Methods, GlRenderMethod, ::testing::ValuesIn(kRenderMethods),
                         [](const ::testing::TestParamInfo<RenderMethod>& i) { return std::string(name_of(i.param)); });

TEST(GlScene, AnEmptySceneDiffersFromEveryGolden) {
  const gfx::Raster empty = render(test::empty_scene);
  // All background.
  EXPECT_EQ(gfx::compare_rasters(empty, gfx::Raster(test::kWidth, test::kHeight, gfx::kWhite), 0).differing, 0);
  std::vector<std::string> names;
  for (const GoldenScene& g : golden_scenes()) names.push_back(std::string("scene_") + g.name + ".png");
  for (RenderMethod m : kRenderMethods) names.push_back(std::string("method_") + name_of(m) + ".png");
  for (const std::string& n : names) {
    const gfx::RasterDifference d = gfx::compare_rasters(empty, golden(n), kChannelTolerance);
    EXPECT_GT(d.differing, 2 * kDifferingPixels) << n;
  }
}

TEST(GlScene, TheRecordedCallsOfTheCubeEqualTheGoldenList) {
  RecordingBackend rec;
  Scene s(rec);
  test::cube_scene(s);
  test::offer_golden_text("cube_calls.txt", rec.text());
  EXPECT_EQ(rec.text(), test::read_text(test::data_path("cube_calls.txt")));
}

TEST(GlScene, ARecordingBackendPassingCallsOnDrawsTheSameRaster) {
  OffscreenContext ctx(test::kWidth, test::kHeight);
  ASSERT_TRUE(ctx.make_current()) << ctx.error();
  RecordingBackend rec(&ctx.backend());
  Scene s(rec);
  test::cube_scene(s);
  EXPECT_EQ(gfx::compare_rasters(ctx.read_back(), render(test::cube_scene), 0).differing, 0);
  EXPECT_FALSE(rec.calls().empty());
}

TEST(GlScene, ADisplayListReplaysToTheSameRaster) {
  OffscreenContext ctx(test::kWidth, test::kHeight);
  ASSERT_TRUE(ctx.make_current()) << ctx.error();
  Scene s(ctx.backend());
  test::standard_view(s, {3.5, 2.8, 4.5});
  s.define_material("ruby", test::material(0.85f, 0.15f, 0.1f, 0.6f, 40.0f));
  s.define_material("steel", test::material(0.5f, 0.55f, 0.6f, 0.3f, 10.0f));
  auto model = [&s] {
    s.use_material("ruby");
    s.sphere({0, 0, 0}, 1.0);
    s.use_material("steel");
    s.arrow({0, 0, 0}, {1.8, 0.9, 0.4}, 0.12, 0.25, 0.5);
  };
  s.begin_frame(test::kWidth, test::kHeight);
  model();
  s.end_frame();
  const gfx::Raster direct = ctx.read_back();

  const unsigned list = s.start_list();
  ASSERT_NE(list, 0u);
  model();
  s.end_list();
  s.begin_frame(test::kWidth, test::kHeight);  // compiling drew nothing: this frame is empty
  s.end_frame();
  EXPECT_EQ(gfx::compare_rasters(ctx.read_back(), gfx::Raster(test::kWidth, test::kHeight), 0).differing, 0);
  s.begin_frame(test::kWidth, test::kHeight);
  s.call_list(list);
  s.end_frame();
  EXPECT_EQ(gfx::compare_rasters(ctx.read_back(), direct, 0).differing, 0);
  // Turned, the replayed model moves on screen.
  s.begin_frame(test::kWidth, test::kHeight);
  s.rotate(90.0, {0, 1, 0});
  s.call_list(list);
  s.end_frame();
  EXPECT_GT(gfx::compare_rasters(ctx.read_back(), direct, kChannelTolerance).differing, 200);
  s.delete_list(list);
}

TEST(GlContext, ABufferSwapShowsTheNewFrame) {
  OffscreenContext ctx(64, 48);
  ASSERT_TRUE(ctx.make_current()) << ctx.error();
  Scene s(ctx.backend());
  s.set_background({0, 0, 1, 1});
  s.begin_frame(64, 48);
  s.end_frame();
  ctx.swap_buffers();
  EXPECT_EQ(ctx.front().at(10, 10), gfx::kBlue);
  s.set_background({1, 0, 0, 1});
  s.begin_frame(64, 48);
  s.end_frame();
  // Drawn but not swapped: the shown frame is still the blue one.
  EXPECT_EQ(ctx.front().at(10, 10), gfx::kBlue);
  EXPECT_EQ(ctx.read_back().at(10, 10), gfx::kRed);
  ctx.swap_buffers();
  EXPECT_EQ(ctx.front().at(10, 10), gfx::kRed);
}

TEST(GlContext, TwoContextsKeepTheirOwnFramesAndTheCurrentOneIsKnown) {
  OffscreenContext a(32, 32);
  OffscreenContext b(40, 20);
  ASSERT_TRUE(a.make_current());
  EXPECT_TRUE(a.is_current());
  Scene sa(a.backend());
  sa.set_background({0, 1, 0, 1});
  sa.begin_frame(32, 32);
  sa.end_frame();
  ASSERT_TRUE(b.make_current());
  EXPECT_TRUE(b.is_current());
  EXPECT_FALSE(a.is_current());
  EXPECT_EQ(current_context(), &b);
  Scene sb(b.backend());
  sb.set_background({0, 0, 0, 1});
  sb.begin_frame(40, 20);
  sb.end_frame();
  EXPECT_EQ(b.read_back().at(5, 5), gfx::kBlack);
  ASSERT_TRUE(a.make_current());
  EXPECT_EQ(a.read_back().at(5, 5), gfx::kGreen);
  EXPECT_EQ(a.read_back().width(), 32);
  EXPECT_EQ(b.read_back().width(), 40);
}

TEST(GlContext, ImpossibleSizesAreRefused) {
  OffscreenContext zero(0, 10);
  EXPECT_FALSE(zero.valid());
  EXPECT_FALSE(zero.error().empty());
  OffscreenContext ok(8, 8);
  ASSERT_TRUE(ok.valid());
  EXPECT_FALSE(ok.resize(-1, 5));
  EXPECT_TRUE(ok.resize(16, 4));
  EXPECT_EQ(ok.read_back().width(), 16);
}

// A square facing +x, seen along -x from the eye on the x axis (orthographic),
// lit by one directional light at angle a from the square's normal within
// the x-z plane of the world. The lighting equation of OpenGL 1.x for the
// square's colour: global ambient x material ambient + light diffuse x
// material diffuse x cos a (no specular, no light ambient).
struct FlatFace {
  const char* name;
  RenderMethod method;
  double angle;  // degrees
  friend void PrintTo(const FlatFace& f, std::ostream* os) { *os << f.name; }
};

class GlFlatFaceLighting : public ::testing::TestWithParam<FlatFace> {};

TEST_P(GlFlatFaceLighting, TheColourFollowsTheLightingEquation) {
  const FlatFace& f = GetParam();
  OffscreenContext ctx(40, 40);
  ASSERT_TRUE(ctx.make_current());
  Scene s(ctx.backend());
  s.set_render_method(f.method);
  s.set_viewpoint({5, 0, 0}, {0, 0, 0}, {0, 0, 1});
  Projection p;
  p.perspective = false;
  p.half_height = 1.0;
  p.near_plane = 1.0;
  p.far_plane = 10.0;
  s.set_projection(p);
  s.set_ambient({0.2f, 0.2f, 0.2f, 1});
  const double a = f.angle * std::numbers::pi / 180.0;
  Light l;
  l.position = {static_cast<float>(std::cos(a)), 0.0f, static_cast<float>(std::sin(a)), 0.0f};
  l.specular = {0, 0, 0, 1};
  s.set_light(0, l);
  Material m;
  m.ambient = {0.5f, 0.5f, 0.5f, 1};
  m.diffuse = {0.8f, 0.4f, 0.2f, 1};
  s.begin_frame(40, 40);
  s.use_material(m);
  const float xyz[] = {0, -2, -2, 0, 2, -2, 0, 2, 2, 0, -2, -2, 0, 2, 2, 0, -2, 2};
  const float nor[] = {1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0};
  s.triangles(xyz, nor);
  s.end_frame();
  const gfx::Colour c = ctx.read_back().at(20, 20);
  const double cosine = std::max(0.0, std::cos(a));
  const double want[3] = {0.2 * 0.5 + 0.8 * cosine, 0.2 * 0.5 + 0.4 * cosine, 0.2 * 0.5 + 0.2 * cosine};
  const int got[3] = {static_cast<int>(c & 255u), static_cast<int>((c >> 8) & 255u),
                      static_cast<int>((c >> 16) & 255u)};
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], 255.0 * want[k], 2.0) << "channel " << k;
}

INSTANTIATE_TEST_SUITE_P(
    Angles, GlFlatFaceLighting,
    ::testing::Values(FlatFace{"Flat_head_on", RenderMethod::Flat, 0.0},
                      FlatFace{"Flat_at_60", RenderMethod::Flat, 60.0},
                      FlatFace{"Gouraud_at_30", RenderMethod::Gouraud, 30.0},
                      FlatFace{"Phong_at_45", RenderMethod::Phong, 45.0},
                      FlatFace{"Gouraud_from_behind", RenderMethod::Gouraud, 120.0}),
    [](const ::testing::TestParamInfo<FlatFace>& i) { return std::string(i.param.name); });

TEST(GlScene, RenderMethodsAreNumberedAsInTheMenus) {
  EXPECT_EQ(render_method(0), RenderMethod::Wireframe);
  EXPECT_EQ(render_method(1), RenderMethod::HiddenLine);
  EXPECT_EQ(render_method(2), RenderMethod::SolidUnlit);
  EXPECT_EQ(render_method(3), RenderMethod::Flat);
  EXPECT_EQ(render_method(4), RenderMethod::Gouraud);
  EXPECT_EQ(render_method(5), RenderMethod::Phong);
  EXPECT_FALSE(render_method(6).has_value());
  EXPECT_FALSE(render_method(-1).has_value());
}

TEST(GlScene, UnknownMaterialsAreRefusedAndTheCurrentOneKept) {
  RecordingBackend rec;
  Scene s(rec);
  const Material red = test::material(1, 0, 0);
  EXPECT_FALSE(s.define_material(0, red));
  EXPECT_TRUE(s.define_material(3, red));
  s.define_material("gold", test::material(0.9f, 0.7f, 0.1f));
  EXPECT_TRUE(s.use_material(3));
  EXPECT_FALSE(s.use_material(4));
  EXPECT_FALSE(s.use_material("silver"));
  EXPECT_FLOAT_EQ(s.current_material().diffuse.r, 1.0f);
  EXPECT_FLOAT_EQ(s.current_material().diffuse.g, 0.0f);
  EXPECT_TRUE(s.use_material("gold"));
  EXPECT_FLOAT_EQ(s.current_material().diffuse.g, 0.7f);
  EXPECT_FALSE(s.set_light(8, Light{}));
  EXPECT_FALSE(s.light_off(-1));
}

// A begin/end quad: the calls as recorded, and its pixels in the
// material's colour inside the square and the background outside.
TEST(GlScene, BeginEndPrimitivesAreDrawnAsGiven) {
  auto draw = [](Scene& s) {
    Projection p;
    p.perspective = false;
    p.half_height = 2.0;
    p.near_plane = 1.0;
    p.far_plane = 10.0;
    s.set_projection(p);
    s.set_render_method(RenderMethod::SolidUnlit);
    s.begin_frame(40, 40);
    s.use_material(test::material(0.0f, 0.4f, 1.0f));
    s.begin(Primitive::Quads);
    s.normal({0, 0, 1});
    for (Vec3 v : {Vec3{-1, -1, 0}, Vec3{1, -1, 0}, Vec3{1, 1, 0}, Vec3{-1, 1, 0}}) s.vertex(v);
    s.end();
    s.end_frame();
  };
  RecordingBackend rec;
  Scene r(rec);
  draw(r);
  const std::string text = rec.text();
  EXPECT_NE(text.find("glColor4f 0 0.4 1 1\nglBegin QUADS\nglNormal3d 0 0 1\nglVertex3d -1 -1 0\n"
                      "glVertex3d 1 -1 0\nglVertex3d 1 1 0\nglVertex3d -1 1 0\nglEnd\n"),
            std::string::npos)
      << text;
  OffscreenContext ctx(40, 40);
  ASSERT_TRUE(ctx.make_current());
  Scene s(ctx.backend());
  draw(s);
  const gfx::Raster img = ctx.read_back();
  EXPECT_EQ(img.at(20, 20), gfx::rgb(0, 102, 255));
  EXPECT_EQ(img.at(3, 3), gfx::kWhite);
  EXPECT_EQ(img.at(36, 20), gfx::kWhite);
}

// A mesh goes to OpenGL by its indices only when each names a vertex; a
// triangle with a bad index is left out (nothing is read past the arrays).
TEST(GlScene, AMeshWithABadIndexDrawsItsGoodTrianglesOnly) {
  Mesh m;
  m.xyz = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
  m.triangles = {0, 1, 2, 1, 3, 2};
  m.compute_normals();
  RecordingBackend rec;
  Scene s(rec);
  s.mesh(m);
  ASSERT_FALSE(rec.calls().empty());
  EXPECT_EQ(rec.calls()[0], "glDrawElements TRIANGLES 6 with normals");
  rec.clear_calls();
  m.triangles.insert(m.triangles.end(), {2, 3, 99});
  m.compute_normals();
  s.mesh(m);
  ASSERT_FALSE(rec.calls().empty());
  EXPECT_EQ(rec.calls()[0], "glDrawArrays TRIANGLES 6 with normals");
}

// The number of facets a sphere, a cylinder and a revolved profile are cut
// into follows the quality (counted from the recorded vertex arrays).
TEST(GlScene, QualitySetsTheTessellation) {
  struct Case {
    int quality;
    int sphere_triangles;    // slices x stacks, poles as single triangles
    int cylinder_triangles;  // two caps of slices each and a side of 2 x slices
  };
  const Case cases[] = {{8, 8 * 4 * 2 - 2 * 8, 4 * 8}, {24, 24 * 12 * 2 - 2 * 24, 4 * 24}, {2, 4 * 2 * 2 - 2 * 4, 4 * 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE("quality " + std::to_string(c.quality));
    RecordingBackend rec;
    Scene s(rec);
    s.set_quality(c.quality);
    s.sphere({0, 0, 0}, 1.0);
    s.cylinder({0, 0, 0}, {0, 0, 1}, 0.5);
    std::vector<int> counts;
    for (const std::string& line : rec.calls()) {
      if (line.rfind("glDrawArrays TRIANGLES ", 0) == 0) counts.push_back(std::stoi(line.substr(23)) / 3);
    }
    ASSERT_EQ(counts.size(), 2u);
    EXPECT_EQ(counts[0], c.sphere_triangles);
    EXPECT_EQ(counts[1], c.cylinder_triangles);
  }
}

// Every vertex of a sphere lies on it and its normal points out from the centre.
TEST(GlScene, SphereVerticesLieOnTheSphereWithRadialNormals) {
  RecordingBackend rec;
  Scene s(rec);
  s.set_quality(10);
  s.sphere({1, -2, 0.5}, 0.75);
  int checked = 0;
  for (const std::string& line : rec.calls()) {
    if (line.rfind("  v ", 0) != 0) continue;
    double x, y, z, nx, ny, nz;
    ASSERT_EQ(std::sscanf(line.c_str(), "  v %lf %lf %lf n %lf %lf %lf", &x, &y, &z, &nx, &ny, &nz), 6) << line;
    const double dx = x - 1, dy = y + 2, dz = z - 0.5;
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 0.75, 1e-5);
    EXPECT_NEAR(nx * 0.75, dx, 1e-5);
    EXPECT_NEAR(ny * 0.75, dy, 1e-5);
    EXPECT_NEAR(nz * 0.75, dz, 1e-5);
    ++checked;
  }
  EXPECT_GT(checked, 100);
}

// Picture export of the sphere view: as PNG, and as PostScript and SVG
// holding the rendered pixels, which ghostscript and rsvg-convert turn back
// into rasters; each matches the golden within the golden tolerance. The
// context current before the export is current after it.
struct ViewExport {
  const char* name;
  gfx::PictureKind kind;
  std::vector<std::string> (*render)(const std::string& in, const std::string& out);  // nullptr: read directly
  friend void PrintTo(const ViewExport& v, std::ostream* os) { *os << v.name; }
};

std::vector<std::string> ghostscript_png(const std::string& in, const std::string& out) {
  return {"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=png16m", "-r72", "-sOutputFile=" + out, in};
}
std::vector<std::string> rsvg_png(const std::string& in, const std::string& out) {
  return {"rsvg-convert", "-f", "png", "-o", out, in};
}

class GlViewExport : public ::testing::TestWithParam<ViewExport> {};

TEST_P(GlViewExport, TheExportedViewMatchesTheGolden) {
  const ViewExport& v = GetParam();
  // Removed with all it holds at the test's end, also after a failed assertion.
  const tavelox::test_support::Temp_Folder folder(tavelox::test_support::run_folder_name("gl_export_") + "_" + v.name);
  const std::filesystem::path& dir = folder.path();
  const std::string file = (dir / (std::string("view.") + v.name)).string();
  OffscreenContext keep(8, 8);
  ASSERT_TRUE(keep.make_current());
  const gfx::WriteOutcome w = export_view(v.kind, file, test::kWidth, test::kHeight, test::sphere_scene);
  ASSERT_TRUE(w.ok) << w.message;
  EXPECT_TRUE(keep.is_current());
  std::string png = file;
  if (v.render != nullptr) {
    png = (dir / "back.png").string();
    const os::StartResult r = os::start_program(v.render(file, png), os::Wait::ForExit);
    ASSERT_TRUE(r.started) << "the outside renderer is not installed (scripts/check.sh installs it)";
    ASSERT_EQ(r.exit_status, 0);
  }
  std::string error;
  const std::optional<gfx::Raster> got = gfx::read_png(png, &error);
  ASSERT_TRUE(got) << error;
  expect_matches(*got, golden("scene_sphere.png"), v.name);
}

INSTANTIATE_TEST_SUITE_P(Kinds, GlViewExport,
                         ::testing::Values(ViewExport{"png", gfx::PictureKind::Png, nullptr},
                                           ViewExport{"ps", gfx::PictureKind::PostScript, ghostscript_png},
                                           ViewExport{"svg", gfx::PictureKind::Svg, rsvg_png}),
                         [](const ::testing::TestParamInfo<ViewExport>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace platform::gl

namespace platform::gl {

// Blending through the backend: a half-transparent red square over a blue
// background gives the mean of the two colours; without blending it is red.
// The recording backend names the calls.
TEST(GlContext, BlendingMixesAHalfTransparentColour) {
  OffscreenContext ctx(32, 32);
  ASSERT_TRUE(ctx.make_current()) << ctx.error();
  RecordingBackend rec(&ctx.backend());
  auto square = [&](bool blend) {
    rec.viewport(0, 0, 32, 32);
    rec.clear_colour(0.0f, 0.0f, 1.0f, 1.0f);
    rec.clear(true, true);
    rec.matrix_mode(MatrixMode::Projection);
    rec.load_identity();
    rec.ortho(-1, 1, -1, 1, -1, 1);
    rec.matrix_mode(MatrixMode::ModelView);
    rec.load_identity();
    rec.draw_buffer(ColourBuffer::Back);
    rec.read_buffer(ColourBuffer::Back);
    rec.enable(Capability::Blend, blend);
    rec.enable(Capability::LineSmooth, blend);
    rec.blend_function(BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha);
    rec.colour(1.0f, 0.0f, 0.0f, 0.5f);
    rec.begin(Primitive::Quads);
    rec.vertex(-1, -1, 0);
    rec.vertex(1, -1, 0);
    rec.vertex(1, 1, 0);
    rec.vertex(-1, 1, 0);
    rec.end();
    rec.finish();
    return ctx.read_back();
  };
  const gfx::Raster mixed = square(true);
  const gfx::Raster plain = square(false);
  // Colours are R + 256 G + 65536 B.
  const auto m = static_cast<std::uint32_t>(mixed.at(16, 16)), p = static_cast<std::uint32_t>(plain.at(16, 16));
  EXPECT_NEAR(static_cast<int>(m & 0xff), 128, 2);           // red
  EXPECT_NEAR(static_cast<int>((m >> 16) & 0xff), 127, 2);   // blue
  EXPECT_EQ(p & 0xffffffu, 0x0000ffu);
  const std::string calls = rec.text();
  EXPECT_NE(calls.find("glEnable BLEND"), std::string::npos);
  EXPECT_NE(calls.find("glEnable LINE_SMOOTH"), std::string::npos);
  EXPECT_NE(calls.find("glBlendFunc SRC_ALPHA ONE_MINUS_SRC_ALPHA"), std::string::npos);
  EXPECT_NE(calls.find("glDrawBuffer BACK"), std::string::npos);
  EXPECT_NE(calls.find("glReadBuffer BACK"), std::string::npos);
}

}  // namespace platform::gl
