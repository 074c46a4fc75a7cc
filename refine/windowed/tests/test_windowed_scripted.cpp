// A scripted headless run of the whole program on a shipped example with
// the real job driver: start with the control and data files, Run, a zoom
// drag, a reset with the third button, a resize, Edit and Exit. The
// transcript is compared with a golden one (pictures named by size only,
// since their bytes are the drawing's); the plot picture is written as PNG
// and sampled for the colours of each element; the zoom's limits are the
// plot units at the corners of the drag.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "platform/gfx/gfx_raster.h"
#include "refine/cycle/cycle.h"
#include "refine/windowed/tests/test_windowed_support.h"

namespace refine::windowed::testing {
namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
namespace gfx = platform::gfx;

const fs::path kExample = fs::path(TAVELOX_EXAMPLES_DIR) / "xray_hexagonal";

// The transcript as the golden file holds it: picture checksums masked and
// a run of equal picture lines (one per cycle) kept once, and of the text
// pane only the lines of the shell and the job's frame (the banner, the
// reading line, the dates, the clock and the normal end); the refinement's
// own lines and digits are the core's tests' business.
std::vector<std::string> masked(const std::vector<std::string>& t, const std::string& dir) {
  static const std::regex crc(" crc [0-9a-f]{8}");
  static const std::regex digits("[0-9]");
  std::vector<std::string> out;
  for (std::string l : t) {
    for (std::size_t at; (at = l.find(dir)) != std::string::npos;) l.replace(at, dir.size(), "<dir>");
    if (l.rfind("text ", 0) == 0) {
      const bool frame = l.find("**") != std::string::npos || l.find("M U L T I") != std::string::npos ||
                         l.find("Rietveld, Profile") != std::string::npos || l.find("Refinement of") != std::string::npos ||
                         l.find("Multi_Pattern") != std::string::npos || l.find("START Date") != std::string::npos ||
                         l.find("END   Date") != std::string::npos || l.find("CPU Time") != std::string::npos ||
                         l.find(" minutes") != std::string::npos ||
                         l.find("Reading control file") != std::string::npos ||
                         l.find("Normal end, final") != std::string::npos;
      if (!frame) continue;
    }
    l = std::regex_replace(l, crc, " crc <picture>");
    if (!out.empty() && out.back() == l && l.rfind("picture ", 0) == 0) continue;
    out.push_back(l);
  }
  return out;
}

// The example with one excluded region (40 to 45 degrees), so that the plot
// shows one.
void copy_example_with_excluded_region() {
  for (const char* f : {"xray_hexagonal.vmf", "xray_hexagonal.dat"}) fs::copy_file(kExample / f, f);
  std::ifstream in("xray_hexagonal.vmf", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  const std::string job_line = "   0   5   0   0   0   0   0   0   0   0   0   0   0   0  !-> Patt#: 1";
  const std::string range_line = "    15.0000   0.020000   140.0000   0.000   0.000\n";
  ASSERT_NE(text.find(job_line), std::string::npos);
  ASSERT_NE(text.find(range_line), std::string::npos);
  text.replace(text.find(job_line), job_line.size(),
               "   0   5   0   1   0   0   0   0   0   0   0   0   0   0  !-> Patt#: 1");
  text.insert(text.find(range_line) + range_line.size(), "       40.00       45.00\n");
  std::ofstream("xray_hexagonal.vmf", std::ios::binary) << text;
}

// What the folder held when the program stopped: the stop ends the program
// there, so nothing left for the job driver to do afterwards reaches the
// user.
struct At_Stop {
  std::vector<std::string> Names;
  std::string Listing, Summary;
};
At_Stop g_at_stop;
void snapshot_stop(int status) {
  record_stop(status);
  g_at_stop = {};
  for (const auto& e : fs::directory_iterator(fs::current_path()))
    g_at_stop.Names.push_back(e.path().filename().string());
  auto read = [](const char* name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  g_at_stop.Listing = read("xray_hexagonal.out");
  g_at_stop.Summary = read("xray_hexagonal.sum");
}

// The example with its preferred orientation (both values zero) refined as
// a sixteenth parameter: the job reads its input, then stops when it orders
// the points' reflections.
void copy_example_refining_a_zero_orientation() {
  for (const char* f : {"xray_hexagonal.vmf", "xray_hexagonal.dat"}) fs::copy_file(kExample / f, f);
  std::ifstream in("xray_hexagonal.vmf", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  const std::string count = "      15    !Number of refined parameters";
  const std::string orientation =
      "!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4\n"
      "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000\n"
      "     0.00";
  ASSERT_NE(text.find(count), std::string::npos);
  ASSERT_NE(text.find(orientation), std::string::npos);
  text.replace(text.find(count), count.size(), "      16    !Number of refined parameters");
  text.replace(text.find(orientation) + orientation.size() - 9, 9, "   161.00");
  std::ofstream("xray_hexagonal.vmf", std::ios::binary) << text;
}

// A job that stops once it has read its input leaves its listing, ending
// with the reason, and its summary in place of an earlier run's, and no
// staged file beside them, by the time the program ends at the stop.
TEST_F(Windowed_Test, StopSettlesTheListingAndSummaryBeforeTheProgramEnds) {
  Install_Windowed_Program();
  copy_example_refining_a_zero_orientation();
  const std::string earlier_listing = "An earlier run's listing\n", earlier_summary = "An earlier run's summary\n";
  std::ofstream("xray_hexagonal.out", std::ios::binary) << earlier_listing;
  std::ofstream("xray_hexagonal.sum", std::ios::binary) << earlier_summary;
  platform::os::set_stop_handler(snapshot_stop);
  arguments({"xray_hexagonal.vmf", "xray_hexagonal.dat"});
  Main_Program();
  tavelox::textio::Reset_Units();
  EXPECT_EQ(g_stops, 1) << backend_.transcript_text();
  EXPECT_EQ(g_status, 1);
  EXPECT_FALSE(g_at_stop.Names.empty());
  for (const std::string& name : g_at_stop.Names) {
    EXPECT_EQ(name.find(".part"), std::string::npos) << name;
    EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
  }
  const std::vector<std::string> l = lines(g_at_stop.Listing);
  ASSERT_FALSE(l.empty());
  EXPECT_EQ(l.back(), " => Preferred orientation usage invalid !!");
  EXPECT_NE(g_at_stop.Summary, earlier_summary);
  EXPECT_FALSE(g_at_stop.Summary.empty());
}

class Scripted_Run : public Windowed_Test {
 protected:
  void SetUp() override {
    Windowed_Test::SetUp();
    Install_Windowed_Program();
    Windowed_Clock() = [] { return g_clock; };
    copy_example_with_excluded_region();
    backend_.set_screen_size(1000, 800);
    arguments({"xray_hexagonal.vmf", "xray_hexagonal.dat"});
    // The limits and the plot's frame as the first run leaves them, seen
    // when the loop starts.
    Message_Loop_Entry_Hook() = [this] {
      const Windowed_State_Type& s = Windowed_State();
      limits_ = {s.Plot_Xmin, s.Plot_Xmax, s.Plot_Ymin, s.Plot_Ymax, s.Plot_Offset};
      if (const gfx::Raster* r = gfx::picture_raster(s.Plot_Bitmap)) frame_ = find_plot_frame(*r);
    };
  }
  std::array<float, 5> limits_{};
  Plot_Frame frame_;
};

TEST_F(Scripted_Run, StartRunZoomResetResizeEditExit) {
  // The plot window is the right 55 % of the 700 x 560 window: 385 x 560.
  backend_.push_events({ui::Message::menu(kCommandRun), ui::Message::press(2, 1, 100, 100),
                        ui::Message::move(2, 200, 200), ui::Message::release(2, 1, 300, 250)});
  backend_.push_events({ui::Message::press(2, 3, 10, 10), ui::Message::resize(ui::kMainWindow, 800, 600),
                        ui::Message::expose(2), ui::Message::menu(kCommandEdit), ui::Message::menu(kCommandExit)});
  Main_Program();
  ASSERT_EQ(g_stops, 0) << backend_.transcript_text();
  EXPECT_TRUE(Windowed_State().Program_Ended);
  // The directory file: the working directory and the code.
  EXPECT_EQ(file(".zenthrop_dir"), dir() + "/\nxray_hexagonal\n");
  std::string got;
  for (const std::string& l : masked(backend_.transcript(), dir())) got += l + "\n";
  std::vector<std::string> directory_file;
  for (const std::string& l : lines(file(".zenthrop_dir"))) directory_file.push_back("directory file: " + l);
  for (const std::string& l : masked(directory_file, dir())) got += l + "\n";
  if (const char* to = std::getenv("WINDOWED_WRITE_TRANSCRIPT")) std::ofstream(to, std::ios::binary) << got;
  EXPECT_EQ(got, file(std::string(TAVELOX_TEST_DATA) + "/scripted_run.txt"));
  // The reset with the third button brought the limits of the run back.
  const Windowed_State_Type& s = Windowed_State();
  EXPECT_EQ(s.Plot_Xmin, limits_[0]);
  EXPECT_EQ(s.Plot_Xmax, limits_[1]);
  EXPECT_EQ(s.Plot_Ymax, limits_[3]);
}

TEST_F(Scripted_Run, PictureShowsEveryElementInItsColour) {
  Main_Program();  // the script is empty: the job runs, then the window closes
  ASSERT_EQ(g_stops, 0) << backend_.transcript_text();
  const Windowed_State_Type& s = Windowed_State();
  const gfx::Raster* r = gfx::picture_raster(s.Plot_Bitmap);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->width(), 385);
  ASSERT_EQ(r->height(), 560);
  ASSERT_TRUE(gfx::write_png(*r, "plot.png"));
  EXPECT_GT(fs::file_size("plot.png"), 1000u);
  // Pixel columns and rows of plot units, as the frame of the plotting area
  // maps them (corner pixels on the units' corners).
  const Plot_Frame f = find_plot_frame(*r);
  ASSERT_TRUE(f.found());
  const double left = f.left, right = f.right, top = f.top, bottom = f.bottom;
  const double ylo = static_cast<double>(s.Plot_Ymin) - 3.0 * s.Plot_Offset, yhi = static_cast<double>(s.Plot_Ymax) + s.Plot_Offset;
  auto column_of = [&](double x) { return left + (x - s.Plot_Xmin) / (s.Plot_Xmax - s.Plot_Xmin) * (right - left); };
  auto row_of = [&](double y) { return bottom - (y - ylo) / (yhi - ylo) * (bottom - top); };
  auto count = [&](gfx::Colour c, int x0, int x1, int y0, int y1) {
    int n = 0;
    for (int y = std::max(y0, 0); y <= std::min(y1, r->height() - 1); ++y)
      for (int x = std::max(x0, 0); x <= std::min(x1, r->width() - 1); ++x) n += r->at(x, y) == c ? 1 : 0;
    return n;
  };
  const int l = static_cast<int>(std::ceil(left)) + 1, rr = static_cast<int>(std::floor(right)) - 1;
  // Observed markers (red) and the calculated curve (black) above the
  // pattern's base; the difference curve (blue) around its base line.
  const int base = static_cast<int>(std::lround(row_of(s.Plot_Ymin)));
  EXPECT_GT(count(gfx::kRed, l, rr, static_cast<int>(top), base), 50);
  EXPECT_GT(count(gfx::kBlack, l, rr, static_cast<int>(top) + 2, base - 2), 50);
  const double D = static_cast<double>(s.Plot_Ymin) - 2.0 * s.Plot_Offset;
  const int drow = static_cast<int>(std::lround(row_of(D)));
  EXPECT_GT(count(gfx::kBlue, l, rr, drow - 15, drow + 15), 100);
  // Tick marks (dark green) between Ymin - G and Ymin - 3G (one phase: G = offset/4).
  const double G = s.Plot_Offset / 4.0;
  EXPECT_GT(count(gfx::kDarkGreen, l, rr, static_cast<int>(row_of(s.Plot_Ymin - G)) - 1,
                  static_cast<int>(row_of(s.Plot_Ymin - 3 * G)) + 1),
            20);
  // The excluded region 40..45 is white from top to bottom of the frame,
  // with nothing of the curves or ticks left inside it.
  const int e0 = static_cast<int>(std::ceil(column_of(40.0))) + 1, e1 = static_cast<int>(std::floor(column_of(45.0))) - 1;
  ASSERT_GT(e1, e0);
  const int inner_top = static_cast<int>(top) + 2, inner_bottom = static_cast<int>(bottom) - 2;
  EXPECT_EQ(count(gfx::kWhite, e0, e1, inner_top, inner_bottom), (e1 - e0 + 1) * (inner_bottom - inner_top + 1));
  // Beside the region, inside the frame, there is drawing.
  EXPECT_LT(count(gfx::kWhite, l, e0 - 2, inner_top, inner_bottom), (e0 - 2 - l + 1) * (inner_bottom - inner_top + 1));
  // The status line names the cycle, the chi2 and the data file.
  EXPECT_EQ(s.Plot_Status_Text.rfind("Cycle:", 0), 0u) << s.Plot_Status_Text;
  EXPECT_NE(s.Plot_Status_Text.find("     Chi2:"), std::string::npos);
  EXPECT_NE(s.Plot_Status_Text.find("xray_hexagonal.dat"), std::string::npos) << s.Plot_Status_Text;
}

TEST_F(Scripted_Run, ZoomTakesTheDragCornersInPlotUnits) {
  backend_.push_events({ui::Message::press(2, 1, 100, 100), ui::Message::move(2, 150, 180),
                        ui::Message::release(2, 1, 300, 250)});
  Main_Program();
  ASSERT_EQ(g_stops, 0);
  // Pixel (px, py) of the 385 x 560 window in the units of the run's
  // limits, through the frame the picture showed; the frame's lines sit on
  // whole pixels, so the corners agree within a pixel.
  ASSERT_TRUE(frame_.found());
  const double left = frame_.left, right = frame_.right, top = frame_.top, bottom = frame_.bottom;
  const double x1 = limits_[0], x2 = limits_[1];
  const double y1 = static_cast<double>(limits_[2]) - 3.0 * limits_[4], y2 = static_cast<double>(limits_[3]) + limits_[4];
  auto ux = [&](double px) { return x1 + (px - left) / (right - left) * (x2 - x1); };
  auto uy = [&](double py) { return y1 + (bottom - py) / (bottom - top) * (y2 - y1); };
  const double pixel_x = (x2 - x1) / (right - left), pixel_y = (y2 - y1) / (bottom - top);
  const Windowed_State_Type& s = Windowed_State();
  EXPECT_NEAR(s.Plot_Xmin, ux(100), pixel_x);
  EXPECT_NEAR(s.Plot_Xmax, ux(300), pixel_x);
  EXPECT_NEAR(s.Plot_Ymin, uy(250), pixel_y);
  EXPECT_NEAR(s.Plot_Ymax, uy(100), pixel_y);
  EXPECT_NEAR(s.Plot_Offset, 0.08 * (uy(100) - uy(250)), 0.2 * pixel_y);
  // The rectangle was erased: the window shows the redrawn picture alone.
  const ui::HeadlessWindow* w = backend_.window(2);
  const gfx::Raster* r = gfx::picture_raster(s.Plot_Bitmap);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(std::equal(w->rgba.begin(), w->rgba.end(), r->rgba().begin()));
}

TEST_F(Scripted_Run, ReleaseAtThePressKeepsTheLimits) {
  backend_.push_events({ui::Message::press(2, 1, 100, 100), ui::Message::release(2, 1, 100, 100)});
  Main_Program();
  const Windowed_State_Type& s = Windowed_State();
  EXPECT_EQ(s.Plot_Xmin, limits_[0]);
  EXPECT_EQ(s.Plot_Xmax, limits_[1]);
  EXPECT_EQ(s.Plot_Ymin, limits_[2]);
  EXPECT_EQ(s.Plot_Ymax, limits_[3]);
}

}  // namespace
}  // namespace refine::windowed::testing
