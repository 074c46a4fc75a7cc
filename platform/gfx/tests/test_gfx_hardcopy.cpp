// Hard copy and export: the canvas test picture written as PostScript, SVG
// and PNG; ghostscript renders the PostScript and rsvg-convert the SVG, and
// both rasters must match the PNG within the tolerance below. Kinds other
// than the three are refused and write nothing; failed writes (a folder
// that cannot be written, a file size limit hit half-way) are reported and
// leave no file, and an older file of that name is kept. Printing hands the
// PostScript file to the configured spooler as one argument. With
// GFX_HARDCOPY_DIR set, the outside renderings are kept there and the
// shares of unmatched ink printed.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gfx/gfx_canvas.h"
#include "platform/gfx/gfx_hardcopy.h"
#include "platform/gfx/gfx_raster.h"
#include "platform/os/os_process.h"
#include "test_gfx_support.h"
#include "testing/test_support_file_size_limit.h"
#include "testing/test_support_other_user.h"

namespace platform::gfx {
namespace {

namespace fs = std::filesystem;

// The canvas test picture: frame, filled box, diagonal, the eight markers,
// text and an exclusive-or rectangle, over units 0..10.
void test_picture(Canvas& c) {
  c.set_units({0, 0, 10, 10});
  c.set_char_size(0.05f, 0.1f);
  c.set_marker_size(7);
  c.set_colour(kRed);
  c.rectangle(0.5, 0.5, 9.5, 9.5);
  c.set_fill(FillStyle::Solid);
  c.set_colour(kBlue);
  c.rectangle(1, 1, 3, 4);
  c.set_colour(kDarkGreen);
  c.line(0, 10, 10, 0);
  const double xs[] = {6.0, 9.0, 8.0, 6.5};
  const double ys[] = {1.0, 1.5, 4.0, 3.0};
  c.set_colour(rgb(255, 160, 0));
  c.polygon(xs, ys);
  c.set_fill(FillStyle::Outline);
  c.set_colour(kBlack);
  for (int m = 0; m < 8; ++m) c.marker(1.0 + m, 6.0, static_cast<Marker>(m));
  c.text(4.0, 2.0, "Zenthrop 2k");
  c.set_mode(DrawMode::Xor);
  c.set_colour(kRed);
  c.rectangle(5, 5, 8, 9);
  c.set_mode(DrawMode::Normal);
}

constexpr int kW = 240;
constexpr int kH = 160;

class HardCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    // A parameterised test's name holds a '/': without it the folder is one
    // folder, not one inside another that the tear-down would leave behind.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');
    dir_ = fs::temp_directory_path() / ("gfx_hardcopy_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(dir_, fs::perms::owner_all, ec);
    fs::remove_all(dir_, ec);
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  std::vector<std::string> files() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename().string());
    return out;
  }
  fs::path dir_;
};

// A pixel of a is matched when b has the same colour (each channel within
// 48, for the outside renderers' antialiased edges) at it or at one of its
// eight neighbours. Returns the share of a's non-white pixels unmatched.
double unmatched_share(const Raster& a, const Raster& b) {
  long ink = 0;
  long missed = 0;
  auto close = [](Colour p, Colour q) {
    for (unsigned s : {0u, 8u, 16u}) {
      const int d = static_cast<int>((p >> s) & 255u) - static_cast<int>((q >> s) & 255u);
      if (d > 48 || d < -48) return false;
    }
    return true;
  };
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const Colour c = a.at(x, y);
      if (c == kWhite) continue;
      ++ink;
      bool found = false;
      for (int dy = -1; dy <= 1 && !found; ++dy) {
        for (int dx = -1; dx <= 1 && !found; ++dx) found = b.contains(x + dx, y + dy) && close(c, b.at(x + dx, y + dy));
      }
      if (!found) ++missed;
    }
  }
  return ink == 0 ? 1.0 : static_cast<double>(missed) / static_cast<double>(ink);
}

// Outside renderings within this share of unmatched ink (both ways).
constexpr double kUnmatchedShare = 0.03;

struct OutsideRenderer {
  const char* name;
  PictureKind kind;
  const char* extension;
  std::vector<std::string> (*command)(const std::string& in, const std::string& out);
  friend void PrintTo(const OutsideRenderer& r, std::ostream* os) { *os << r.name; }
};

std::vector<std::string> ghostscript(const std::string& in, const std::string& out) {
  return {"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=png16m", "-r72", "-sOutputFile=" + out, in};
}

std::vector<std::string> rsvg(const std::string& in, const std::string& out) {
  return {"rsvg-convert", "-f", "png", "-o", out, in};
}

class HardCopyRendered : public HardCopy, public ::testing::WithParamInterface<OutsideRenderer> {};

TEST_P(HardCopyRendered, TheOutsideRenderingMatchesThePng) {
  const OutsideRenderer& r = GetParam();
  const std::string png = path("picture.png");
  const std::string vec = path(std::string("picture.") + r.extension);
  const std::string back = path("rendered.png");
  ASSERT_TRUE(export_picture(PictureKind::Png, png, kW, kH, test_picture).ok);
  const WriteOutcome w = export_picture(r.kind, vec, kW, kH, test_picture);
  ASSERT_TRUE(w.ok) << w.message;
  const os::StartResult run = os::start_program(r.command(vec, back), os::Wait::ForExit);
  ASSERT_TRUE(run.started) << r.name << " is not installed (scripts/check.sh installs it)";
  ASSERT_EQ(run.exit_status, 0);
  std::string error;
  const std::optional<Raster> want = read_png(png, &error);
  ASSERT_TRUE(want) << error;
  const std::optional<Raster> got = read_png(back, &error);
  ASSERT_TRUE(got) << error;
  ASSERT_EQ(got->width(), kW);
  ASSERT_EQ(got->height(), kH);
  if (const char* keep = std::getenv("GFX_HARDCOPY_DIR")) {
    fs::copy_file(back, std::string(keep) + "/" + r.name + ".png", fs::copy_options::overwrite_existing);
    fs::copy_file(png, std::string(keep) + "/canvas.png", fs::copy_options::overwrite_existing);
  }
  if (std::getenv("GFX_HARDCOPY_DIR") != nullptr) {
    std::printf("%s: unmatched %.4f and %.4f\n", r.name, unmatched_share(*want, *got), unmatched_share(*got, *want));
  }
  EXPECT_LE(unmatched_share(*want, *got), kUnmatchedShare) << "ink of the PNG missing from the " << r.name << " raster";
  EXPECT_LE(unmatched_share(*got, *want), kUnmatchedShare) << "ink of the " << r.name << " raster not in the PNG";
  // The metric sees a wrong picture: an empty page fails it.
  EXPECT_GT(unmatched_share(*want, Raster(kW, kH)), 0.9);
}

INSTANTIATE_TEST_SUITE_P(Renderers, HardCopyRendered,
                         ::testing::Values(OutsideRenderer{"ghostscript", PictureKind::PostScript, "ps", ghostscript},
                                           OutsideRenderer{"rsvg", PictureKind::Svg, "svg", rsvg}),
                         [](const ::testing::TestParamInfo<OutsideRenderer>& i) { return std::string(i.param.name); });

TEST_F(HardCopy, ThePngFileIsTheCanvasRaster) {
  ASSERT_TRUE(export_picture("png", path("p.png"), kW, kH, test_picture).ok);
  const std::optional<Raster> back = read_png(path("p.png"));
  ASSERT_TRUE(back);
  Raster want(kW, kH);
  Canvas c(want);
  test_picture(c);
  EXPECT_TRUE(*back == want);
  EXPECT_EQ(files(), std::vector<std::string>{"p.png"});  // no temporary left
}

TEST_F(HardCopy, OtherKindsAreNotOfferedAndWriteNothing) {
  for (const char* kind : {"DXF", "CGM", "WMF", "EMF", "BMP", "PCX", "dxf", "", "PNGX"}) {
    SCOPED_TRACE(kind);
    EXPECT_FALSE(picture_kind(kind).has_value());
    const WriteOutcome w = export_picture(kind, path("p.out"), kW, kH, test_picture);
    EXPECT_FALSE(w.ok);
    EXPECT_NE(w.message.find("PostScript, SVG or PNG only"), std::string::npos) << w.message;
  }
  EXPECT_TRUE(files().empty());
  struct Named {
    const char* name;
    PictureKind kind;
  };
  for (const Named& n : {Named{"PostScript", PictureKind::PostScript}, Named{"ps", PictureKind::PostScript},
                         Named{".svg", PictureKind::Svg}, Named{"PNG", PictureKind::Png}}) {
    EXPECT_EQ(picture_kind(n.name), n.kind) << n.name;
  }
  EXPECT_EQ(picture_kind_of_file("dir.v2/plot.EPS"), PictureKind::PostScript);
  EXPECT_EQ(picture_kind_of_file("a/plot.svg"), PictureKind::Svg);
  EXPECT_FALSE(picture_kind_of_file("a.png/plot").has_value());
  EXPECT_FALSE(picture_kind_of_file("plot.bmp").has_value());
}

TEST_F(HardCopy, AFolderThatCannotBeWrittenReportsTheFailureAndLeavesNoFile) {
  struct Case {
    std::string name;
    std::string target;
  };
  const fs::path locked = dir_ / "locked";
  fs::create_directories(locked);
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  const std::vector<Case> cases = {{"missing_folder", path("no/such/folder/p.ps")}, {"proc", "/proc/zenthrop_p.ps"}};
  for (const Case& c : cases) {
    for (PictureKind kind : {PictureKind::PostScript, PictureKind::Svg, PictureKind::Png}) {
      SCOPED_TRACE(c.name + " " + std::string(picture_kind_name(kind)));
      const WriteOutcome w = export_picture(kind, c.target, kW, kH, test_picture);
      EXPECT_FALSE(w.ok);
      EXPECT_NE(w.message.find(c.target), std::string::npos) << w.message;
      EXPECT_FALSE(fs::exists(c.target));
    }
  }
  // A folder the program may not write, by a user it stops (not the superuser).
  if (tavelox::test_support::other_user_available()) {
    EXPECT_TRUE(tavelox::test_support::run_as_other_user(dir_, [] {
      for (PictureKind kind : {PictureKind::PostScript, PictureKind::Svg, PictureKind::Png}) {
        const WriteOutcome w = export_picture(kind, "locked/p.ps", kW, kH, test_picture);
        if (w.ok || w.message.find("locked/p.ps") == std::string::npos) return false;
      }
      return true;
    }));
  }
  EXPECT_TRUE(fs::is_empty(locked));
}

// A write that fails half-way (the file size limit, as a full disk would):
// before, the kit left the partial file at the final name; now the older
// file stays and nothing else is left.
TEST_F(HardCopy, AWriteFailingHalfWayKeepsTheOlderFile) {
  const std::string target = path("p.ps");
  std::ofstream(target) << "older picture\n";
  WriteOutcome w;
  {
    const tavelox::test_support::File_Size_Limit small(4096);
    ASSERT_TRUE(small.in_force());
    // Enough figures for a file far above the limit.
    w = export_picture(PictureKind::PostScript, target, kW, kH, [](Canvas& c) {
      c.set_units({0, 0, 100, 100});
      for (int i = 0; i < 2000; ++i) c.line(i % 100, 0, 100 - i % 100, 100);
    });
  }
  EXPECT_FALSE(w.ok);
  EXPECT_NE(w.message.find(target), std::string::npos) << w.message;
  std::ifstream in(target);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "older picture");
  EXPECT_EQ(files(), std::vector<std::string>{"p.ps"});
}

TEST_F(HardCopy, ThePostScriptAndSvgTextsHaveTheirFigures) {
  // One red line, one blue box, one green triangle on a 10 x 8 picture in
  // pixel units: their exact forms in each language.
  auto draw = [](Canvas& c) {
    test::pixel_units(c, *c.target());
    c.set_colour(kRed);
    c.line(1, 2, 6, 2);
    c.set_fill(FillStyle::Solid);
    c.set_colour(kBlue);
    c.rectangle(2, 4, 3, 6);
    c.set_colour(kGreen);
    const double xs[] = {5, 9, 9};
    const double ys[] = {7, 7, 3};
    c.polygon(xs, ys);
  };
  const VectorPicture v = record_picture(10, 8, draw);
  ASSERT_EQ(v.figures().size(), 3u);
  const std::string ps = postscript_of(v, {10, 8});
  // y turns upwards: pixel row 2 has its centre at 8 - 2 - 0.5 = 5.5.
  EXPECT_NE(ps.find("1 0 0 C\n6.5 5.5 1.5 5.5 L\n"), std::string::npos) << ps;
  EXPECT_NE(ps.find("0 0 1 C\n2 1 2 3 R\n"), std::string::npos) << ps;
  EXPECT_NE(ps.find("0 1 0 C\n5.5 0.5 moveto\n9.5 0.5 lineto\n9.5 4.5 lineto\nclosepath eofill\n"),
            std::string::npos) << ps;
  EXPECT_NE(ps.find("<< /PageSize [10 8] >> setpagedevice"), std::string::npos);
  EXPECT_EQ(ps.rfind("%!PS-Adobe-3.0\n", 0), 0u);
  const std::string svg = svg_of(v, {10, 8});
  EXPECT_NE(svg.find("stroke=\"#ff0000\" d=\"M1.5 2.5L6.5 2.5\""), std::string::npos) << svg;
  EXPECT_NE(svg.find("<rect x=\"2\" y=\"4\" width=\"2\" height=\"3\" fill=\"#0000ff\"/>"), std::string::npos) << svg;
  EXPECT_NE(svg.find("fill=\"#00ff00\" d=\"M5.5 7.5 L9.5 7.5 L9.5 3.5Z\""), std::string::npos) << svg;
  // Fitted to A4 for printing: the picture is scaled into the margins.
  const std::string a4 = postscript_of(v, {10, 8, true});
  EXPECT_NE(a4.find("%%BoundingBox: 0 0 595 842"), std::string::npos);
  EXPECT_NE(a4.find("52.3 dup scale"), std::string::npos) << a4;  // (595 - 72) / 10
}

TEST_F(HardCopy, PrintingHandsThePostScriptFileToTheSpoolerAsOneArgument) {
  os::RecordingRunner runner;
  os::ScopedProcessRunner use(runner);
  fs::create_directories(dir_ / "my pictures");
  const std::string ps = (dir_ / "my pictures" / "plot 1.ps").string();
  const PrintOutcome p = print_picture("lpr -P \"Office Laser\"", ps, kW, kH, test_picture);
  EXPECT_TRUE(p.printed) << p.message;
  ASSERT_EQ(runner.started().size(), 1u);
  const std::vector<std::string> want = {"lpr", "-P", "Office Laser", ps};
  EXPECT_EQ(runner.started()[0].argv, want);
  EXPECT_EQ(runner.started()[0].wait, os::Wait::ForExit);
  std::ifstream in(ps);
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first, "%!PS-Adobe-3.0");

  // A spooler that fails is reported by name.
  runner.push_exit_status(2);
  const PrintOutcome failed = print_picture("lp", ps, kW, kH, test_picture);
  EXPECT_FALSE(failed.printed);
  EXPECT_NE(failed.message.find("The print spooler lp failed (exit status 2)"), std::string::npos) << failed.message;
}

TEST_F(HardCopy, WithNoSpoolerTheMessageNamesTheFileAndNothingStarts) {
  os::RecordingRunner runner;
  os::ScopedProcessRunner use(runner);
  for (const char* none : {"", "   ", "\t"}) {
    SCOPED_TRACE(std::string("[") + none + "]");
    const std::string ps = path("plot.ps");
    const PrintOutcome p = print_picture(none, ps, kW, kH, test_picture);
    EXPECT_FALSE(p.printed);
    EXPECT_EQ(p.message, "No print spooler is set in the settings; the picture is kept as PostScript in " + ps);
    EXPECT_TRUE(fs::exists(ps));
  }
  EXPECT_TRUE(runner.started().empty());
}

TEST_F(HardCopy, ASpoolerThatIsNotInstalledIsNamed) {
  const std::string ps = path("plot.ps");
  const PrintOutcome p = print_picture("zenthrop-no-such-spooler --now", ps, kW, kH, test_picture);
  EXPECT_FALSE(p.printed);
  EXPECT_NE(p.message.find("The print spooler zenthrop-no-such-spooler cannot be started"), std::string::npos)
      << p.message;
}

}  // namespace
}  // namespace platform::gfx
