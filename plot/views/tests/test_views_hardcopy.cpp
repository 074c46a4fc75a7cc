// The picture of a three-phase refinement profile against its golden raster,
// and its PostScript and SVG hard copies rendered by ghostscript and
// rsvg-convert against the PNG hard copy: within 3 % of unmatched pixels
// both ways (a pixel matches when a neighbour within one pixel has each
// channel within 48 of it). With VIEWS_UPDATE_GOLDEN set the golden raster is
// written instead (after a deliberate change of the picture).
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/os/os_process.h"
#include "test_views_support.h"

namespace plot::views {
namespace {

namespace fs = std::filesystem;
namespace gfx = platform::gfx;
namespace pt = plot::profile_tools;

// Twelve peaks on a flat background, the calculated curve beside them, one
// excluded region and 60 reflections in three phases.
void three_phase_profile() {
  const int s = pt::Append_Profile_Slot();
  auto& m = pt::Profile_Table().Mono(s);
  auto& p = pt::Profile_Table().Prf(s);
  const int n = 3000;
  for (int i = 0; i < n; ++i) {
    const float x = 10.0f + 0.03f * static_cast<float>(i);
    float y = 200.0f;
    for (int k = 0; k < 12; ++k) {
      const float c = 15.0f + 7.3f * static_cast<float>(k);
      y += 3000.0f / static_cast<float>(1 + k) * std::exp(-(x - c) * (x - c) / 0.05f);
    }
    m.X.push_back(x);
    m.Ycalc.push_back(y);
    m.Y.push_back(y + static_cast<float>((i % 7) * 6 - 18));
  }
  m.Npts = n;
  m.X_Min = m.X.front();
  m.X_Max = m.X.back();
  m.Y_Min = 182.0f;
  m.Y_Max = 3218.0f;
  m.Scattering_Variable = "2theta";
  m.Title = "Three phases CELL: 5.43 5.43 5.43";
  p.Kind = "PRF";
  p.Nphases = 3;
  p.Filename = "three.prf";
  for (int k = 0; k < 60; ++k) {
    p.Refl_Pos.push_back(12.0f + 1.3f * static_cast<float>(k));
    p.Refl_Phase.push_back(1 + k % 3);
    p.Refl_Code.push_back(1);
  }
  p.Nref = 60;
  p.Nexcl = 1;
  p.Excl_Min[0] = 90.0f;
  p.Excl_Max[0] = 100.0f;
  Set_Xspace("2theta");
  Plot().Show_Calc = Plot().Show_Diff = Plot().Show_Ticks = true;
  Plot_ReMake();
}

bool close(gfx::Colour a, gfx::Colour b) {
  for (int shift : {0, 8, 16}) {
    const int ca = static_cast<int>((a >> shift) & 255u), cb = static_cast<int>((b >> shift) & 255u);
    if (std::abs(ca - cb) > 48) return false;
  }
  return true;
}

// Share of the pixels of a with no close colour within one pixel in b.
double unmatched_share(const gfx::Raster& a, const gfx::Raster& b) {
  long missed = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      bool found = false;
      for (int dy = -1; dy <= 1 && !found; ++dy)
        for (int dx = -1; dx <= 1 && !found; ++dx)
          found = b.contains(x + dx, y + dy) && close(a.at(x, y), b.at(x + dx, y + dy));
      if (!found) ++missed;
    }
  }
  return static_cast<double>(missed) / static_cast<double>(std::max(1, a.width() * a.height()));
}

class PlotHardCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    // A parameterised test's name holds a "/": one folder, not two.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name)
      if (c == '/') c = '_';
    dir_ = fs::temp_directory_path() / ("views_hardcopy_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string path(const std::string& n) const { return (dir_ / n).string(); }
  fs::path dir_;
};

TEST_F(PlotHardCopy, PictureEqualsGoldenRaster) {
  three_phase_profile();
  const gfx::Raster* r = gfx::picture_raster(Plot().Plot_Bitmap);
  ASSERT_NE(r, nullptr);
  const std::string golden = std::string(TAVELOX_TEST_DATA) + "/prf_three_phases.png";
  plot::views::test::Expect_Golden_Raster(*r, golden);
}

// Every text in Helvetica, plain, draws the picture the graph drew before
// its texts took the preferences' faces (that picture kept as a fixture).
TEST_F(PlotHardCopy, HelveticaTextsDrawThePictureOfTheKitsDefaultFace) {
  Graph_Preferences& g = Graph_Prefs();
  for (Text_Setting* t : {&g.Title, &g.X_Title, &g.Y_Title, &g.Legend, &g.X_Scale, &g.Y_Scale}) {
    t->family = 2;
    t->style = 1;
  }
  three_phase_profile();
  const gfx::Raster* r = gfx::picture_raster(Plot().Plot_Bitmap);
  ASSERT_NE(r, nullptr);
  std::string error;
  const auto want = gfx::read_png(std::string(TAVELOX_TEST_DATA) + "/prf_three_phases_helvetica.png", &error);
  ASSERT_TRUE(want) << error;
  const gfx::RasterDifference d = gfx::compare_rasters(*r, *want, 0);
  EXPECT_EQ(d.differing, 0) << "largest channel difference " << d.largest;
}

struct Renderer {
  const char* name;
  int device;
  const char* extension;
  std::vector<std::string> (*command)(const std::string& in, const std::string& out);
};
void PrintTo(const Renderer& r, std::ostream* os) { *os << r.name; }

std::vector<std::string> ghostscript(const std::string& in, const std::string& out) {
  return {"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=png16m", "-r72", "-sOutputFile=" + out, in};
}
std::vector<std::string> rsvg(const std::string& in, const std::string& out) {
  return {"rsvg-convert", "-f", "png", "-o", out, in};
}

class PlotRendered : public PlotHardCopy, public ::testing::WithParamInterface<Renderer> {};

TEST_P(PlotRendered, OutsideRenderingMatchesThePng) {
  const Renderer& r = GetParam();
  three_phase_profile();
  std::string msg;
  ASSERT_TRUE(Save_Plot_Graphics(gfx::kHardCopyBitmap, path("plot.png"), msg)) << msg;
  const std::string vec = path(std::string("plot.") + r.extension);
  ASSERT_TRUE(Save_Plot_Graphics(r.device, vec, msg)) << msg;
  const auto run = platform::os::start_program(r.command(vec, path("back.png")), platform::os::Wait::ForExit);
  ASSERT_TRUE(run.started) << r.name << " is not installed (scripts/check.sh installs it)";
  ASSERT_EQ(run.exit_status, 0);
  std::string error;
  const auto want = gfx::read_png(path("plot.png"), &error);
  ASSERT_TRUE(want) << error;
  const auto got = gfx::read_png(path("back.png"), &error);
  ASSERT_TRUE(got) << error;
  ASSERT_EQ(got->width(), want->width());
  ASSERT_EQ(got->height(), want->height());
  EXPECT_LE(unmatched_share(*want, *got), 0.03);
  EXPECT_LE(unmatched_share(*got, *want), 0.03);
  // The measure sees a wrong picture: a white page fails it.
  EXPECT_GT(unmatched_share(*want, gfx::Raster(want->width(), want->height())), 0.5);
}

INSTANTIATE_TEST_SUITE_P(Renderers, PlotRendered,
                         ::testing::Values(Renderer{"ghostscript", gfx::kHardCopyPostScript, "ps", ghostscript},
                                           Renderer{"rsvg", gfx::kHardCopySvg, "svg", rsvg}),
                         [](const ::testing::TestParamInfo<Renderer>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace plot::views
