// Print and export of the view shown: PostScript rendered by ghostscript and
// SVG rendered by rsvg-convert match the drawing window within a stated
// tolerance; PNG equals it; the 3-D view exports the 3-D picture; a blank
// name is refused and the metafile is not offered.
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>

#include "platform/gfx/gfx_raster.h"
#include "test_omnira_support.h"

namespace omnira_test {
namespace {

// Runs a program from its argument vector; its exit status (-1 when it
// could not start).
int run_program(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool have(const char* program) {
  return run_program({"sh", "-c", std::string("command -v ") + program + " >/dev/null"}) == 0;
}

struct Difference {
  double mean = 0.0;        // mean absolute channel difference, 0..255
  double bad_share = 0.0;   // share of pixels with a channel off by more than 96
};

Difference compare(const gfx::Raster& a, const ui::HeadlessWindow& w) {
  Difference d;
  const std::size_t n = static_cast<std::size_t>(w.size.width) * static_cast<std::size_t>(w.size.height);
  double sum = 0.0;
  std::size_t bad = 0;
  for (std::size_t p = 0; p < n; ++p) {
    int worst = 0;
    for (std::size_t c = 0; c < 3; ++c) {
      const int v = std::abs(static_cast<int>(a.rgba()[4 * p + c]) - static_cast<int>(w.rgba[4 * p + c]));
      sum += v;
      worst = std::max(worst, v);
    }
    if (worst > 96) ++bad;
  }
  d.mean = sum / (3.0 * static_cast<double>(n));
  d.bad_share = static_cast<double>(bad) / static_cast<double>(n);
  return d;
}

class Omnira_Export : public Omnira_Test {
 protected:
  void SetUp() override {
    Omnira_Test::SetUp();
    start();
    open("fcubic.tvl");
    om::Menu_Command(om::kShowAbsences);
  }
  std::string export_as(int command, const std::string& answer) {
    h_.push_file_answer(answer);
    om::Menu_Command(command);
    return om::State().Last_Export;
  }
};

TEST_F(Omnira_Export, PostScriptRendersLikeTheWindow) {
  if (!have("gs")) GTEST_SKIP() << "ghostscript is not installed";
  const std::string ps = export_as(om::kExportPs, (dir_ / "plot").string());
  ASSERT_EQ(ps, (dir_ / "plot.ps").string());
  EXPECT_EQ(read_text(ps).substr(0, 4), "%!PS");
  const ui::WindowSize w = drawing()->size;
  ASSERT_EQ(run_program({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=png16m", "-r72",
                         "-g" + std::to_string(w.width) + "x" + std::to_string(w.height),
                         "-sOutputFile=" + (dir_ / "ps.png").string(), ps}),
            0);
  const auto r = gfx::read_png((dir_ / "ps.png").string());
  ASSERT_TRUE(r.has_value());
  ASSERT_EQ(r->width(), w.width);
  ASSERT_EQ(r->height(), w.height);
  // Tolerance: lines may land one pixel aside; at most 1 % of the pixels
  // differ strongly and the mean channel difference stays below 2.
  const Difference d = compare(*r, *drawing());
  RecordProperty("mean", std::to_string(d.mean));
  RecordProperty("bad_share", std::to_string(d.bad_share));
  EXPECT_LT(d.bad_share, 0.01);
  EXPECT_LT(d.mean, 2.0);
}

TEST_F(Omnira_Export, SvgRendersLikeTheWindow) {
  if (!have("rsvg-convert")) GTEST_SKIP() << "rsvg-convert is not installed";
  const std::string svg = export_as(om::detail::kExportSvg, (dir_ / "plot.svg").string());
  ASSERT_EQ(svg, (dir_ / "plot.svg").string());
  ASSERT_EQ(run_program({"rsvg-convert", "-b", "white", "-o", (dir_ / "svg.png").string(), svg}), 0);
  const auto r = gfx::read_png((dir_ / "svg.png").string());
  ASSERT_TRUE(r.has_value());
  ASSERT_EQ(r->width(), drawing()->size.width);
  ASSERT_EQ(r->height(), drawing()->size.height);
  // rsvg smooths the edges: the same tolerance as for PostScript.
  const Difference d = compare(*r, *drawing());
  RecordProperty("mean", std::to_string(d.mean));
  RecordProperty("bad_share", std::to_string(d.bad_share));
  EXPECT_LT(d.bad_share, 0.01);
  EXPECT_LT(d.mean, 2.0);
}

TEST_F(Omnira_Export, PngOfTheThreeDViewIsItsPicture) {
  om::Menu_Command(om::kView3D);
  const std::string png = export_as(om::detail::kExportPng, (dir_ / "space.png").string());
  ASSERT_FALSE(png.empty());
  const auto r = gfx::read_png(png);
  const gfx::Raster* shown = gfx::picture_raster(om::State().Plot_Bitmap);
  ASSERT_TRUE(r.has_value());
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(std::equal(r->rgba().begin(), r->rgba().end(), shown->rgba().begin(), shown->rgba().end()));
}

TEST_F(Omnira_Export, BlankNameIsRefused) {
  write_text(dir_ / ".ps", "old file");
  h_.push_box_answer(1);
  EXPECT_EQ(export_as(om::kExportPs, ""), "");
  h_.push_box_answer(1);
  EXPECT_EQ(export_as(om::kExportPs, (dir_ / ".ps").string()), "");
  EXPECT_EQ(read_text(dir_ / ".ps"), "old file");
  EXPECT_EQ(transcript_with("No file name given").size(), 2u);
  // A cancelled selector writes nothing either.
  h_.push_file_answer(std::nullopt);
  om::Menu_Command(om::kExportPs);
  EXPECT_EQ(om::State().Last_Export, "");
}

// The selector's preset is the input file without its own extension: a
// point in a folder's name is kept.
TEST_F(Omnira_Export, PresetNameKeepsADottedFolder) {
  struct Case {
    const char* input;  // under the test folder
    const char* preset;
  };
  for (const Case& c : {Case{"runs.v2/fcubic", "runs.v2/fcubic.ps"}, Case{"runs.v2/fcubic.tvl", "runs.v2/fcubic.ps"},
                        Case{"plain/fcubic.tvl", "plain/fcubic.ps"}}) {
    SCOPED_TRACE(c.input);
    const fs::path input = dir_ / c.input;
    fs::create_directories(input.parent_path());
    fs::copy_file(data_dir() / "fcubic.tvl", input, fs::copy_options::overwrite_existing);
    fs::copy_file(data_dir() / "fcubic.hkl", input.parent_path() / "fcubic.hkl", fs::copy_options::overwrite_existing);
    om::Open_Input_File(input.string());
    h_.clear_transcript();
    h_.push_file_answer(std::nullopt);
    om::Menu_Command(om::kExportPs);
    EXPECT_EQ(transcript_with("initial \"" + (dir_ / c.preset).string() + "\"").size(), 1u) << h_.transcript_text();
  }
}

TEST_F(Omnira_Export, MetafileIsNotOffered) {
  h_.push_box_answer(1);
  om::Menu_Command(om::kExportEmf);
  EXPECT_EQ(transcript_with("box \"Export Plot\" icon information buttons 0: \"The Windows metafile is not offered").size(), 1u);
  EXPECT_TRUE(transcript_with("selector").size() == 1u);  // only Open's
}

TEST_F(Omnira_Export, PrintWithoutSpoolerSaysWhereTheFileIs) {
  h_.push_box_answer(1);
  om::Menu_Command(om::kPrint);
  const auto boxes = transcript_with("box \"Print\"");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("omnira_print.ps"), std::string::npos);
}

}  // namespace
}  // namespace omnira_test
