// Test support of the detector window: one reset of the window's module, the
// numor module and the kit beneath them, and writers of small synthetic
// KX2 numors (32 x 32 pixels) with a known UB matrix and a known frame of
// largest count and of KP3 powder numors (whole 3200 x 128 frames), laid
// out as the raw-data store holds them.
#ifndef PLOT_VIEWS_DETECTOR_TESTS_TEST_DETECTOR_SUPPORT_H
#define PLOT_VIEWS_DETECTOR_TESTS_TEST_DETECTOR_SUPPORT_H

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundations/messages.h"
#include "platform/gfx/gfx_kit.h"
#include "platform/os/os_clock.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_headless.h"
#include "platform/ui/ui_resources.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "plot/views/detector/detector_window.h"
#include "plot/views/views_state.h"
#include "rawdata/rawdata.h"
#include "rawdata/rawdata_geometry.h"
#include "rawdata/rawdata_sxtal.h"
#include "testing/test_support_resets.h"

namespace plot::views::detector::test {

namespace fs = std::filesystem;
namespace ui = platform::ui;

inline void Reset_Detector_Tests() {
  platform::gfx::Reset_Graphics();
  ui::Reset_Backend();
  ui::set_backend(ui::backend());  // message boxes into the headless transcript too
  ui::Reset_Dialogs();
  ui::Reset_Widgets();
  ui::Reset_Services();
  ui::Reset_Resources();
  tavelox::rawdata::Reset_Rawdata();
  Plot() = Plot_State{};
  Reset_Plot_State();
  Reset_Detector_State();
  platform::os::set_fixed_local_time(platform::os::LocalTime{2026, 12, 28, 7, 0, 0, 0});
  ui::set_resources({{}, Detector_Dialog_Resources()});
}
inline const bool kDetectorResetRegistered = tavelox::test_support::register_reset(&Reset_Detector_Tests);

inline ui::HeadlessBackend& headless() { return dynamic_cast<ui::HeadlessBackend&>(ui::backend()); }

inline std::string data_path(const std::string& name) { return std::string(TAVELOX_TEST_DATA) + "/" + name; }

// A fresh folder of the test under the temporary folder, removed at the end.
class Temp_Folder {
 public:
  explicit Temp_Folder(const std::string& tag)
      : path_(fs::temp_directory_path() / ("detector_" + tag + "_" + std::to_string(::getpid()))) {
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~Temp_Folder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  Temp_Folder(const Temp_Folder&) = delete;
  Temp_Folder& operator=(const Temp_Folder&) = delete;
  const fs::path& path() const noexcept { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

// The synthetic numors: 32 x 32 pixels, counts (p mod 7) + f + 1 of pixel p
// (1-based) in frame f, but one pixel of one frame holds 500 + numor.
inline constexpr int kPixels = 32 * 32;
struct Synthetic_Numor {
  int numor = 12345;
  int frames = 4;
  int peak_frame = 2;
  int peak_pixel = 100;  // 1-based pixel index (j - 1) * 32 + i
  std::string scan = "omega";
  bool all_equal = false;  // every count 7
  int short_frame = 0;     // this frame lacks its last pixels (a damaged file)
  int pixels = kPixels;    // counts of each frame (another detector's size)
};

// The image cell (0-based, row by row, nh to a row) that shows count q
// (0-based) of a frame of nh horizontal by nv vertical pixels: the frame is
// stored vertical index fastest, q = ih * nv + iv, and the image shows the
// horizontal index along x, the vertical one along y.
inline std::size_t image_cell_of_count(std::size_t q, int nh, int nv) {
  return (q % static_cast<std::size_t>(nv)) * static_cast<std::size_t>(nh) + q / static_cast<std::size_t>(nv);
}

// Counts for which image cell c (0-based) of frame f (1-based) shows
// (c mod 7) + f.
inline void fill_image_pattern(rd::SXTAL_Numor_Type& n, int nh, int nv) {
  for (std::size_t q = 0; q < static_cast<std::size_t>(nh) * static_cast<std::size_t>(nv); ++q)
    for (std::size_t f = 0; f < n.Counts.cols(); ++f)
      n.Counts(q, f) = static_cast<float>(image_cell_of_count(q, nh, nv) % 7 + f + 1);
}

inline int synthetic_count(const Synthetic_Numor& n, int f, int p) {
  if (n.all_equal) return 7;
  if (f == n.peak_frame && p == n.peak_pixel) return 500 + n.numor;
  return (p % 7) + f + 1;
}

// The UB matrix of every synthetic numor, row by row, and its wavelength.
inline constexpr float kUB[3][3] = {{0.0123457f, -0.0456789f, 0.0012345f},
                                    {0.0234567f, 0.0087654f, -0.0345678f},
                                    {0.0011111f, 0.0222222f, 0.0333333f}};
inline constexpr float kWave = 1.1745f;

inline std::string block_header(std::initializer_list<long> fields) {
  std::string s;
  int k = 0;
  char buf[16];
  for (long v : fields) {
    std::snprintf(buf, sizeof buf, "%8ld", v);
    s += buf;
    ++k;
  }
  for (; k < 10; ++k) s += "       0";
  return s;
}
inline std::string padded(std::string s) {
  s.resize(80, ' ');
  return s;
}

inline void write_numor(const std::string& path, const Synthetic_Numor& n) {
  std::vector<std::string> L;
  auto marker = [&](char c) { L.push_back(std::string(80, c)); };
  auto ints = [&](const std::vector<long>& v) {
    marker('I');
    L.push_back(block_header({static_cast<long>(v.size()), 1}));
    L.push_back(padded("integer values"));
    for (std::size_t i = 0; i < v.size(); i += 10) {
      std::string line;
      char buf[16];
      for (std::size_t k = i; k < std::min(v.size(), i + 10); ++k) {
        std::snprintf(buf, sizeof buf, "%8ld", v[k]);
        line += buf;
      }
      L.push_back(line);
    }
  };
  auto reals = [&](const std::vector<double>& v, const char* fmt) {
    marker('F');
    L.push_back(block_header({static_cast<long>(v.size()), 1}));
    L.push_back(padded("real values"));
    for (std::size_t i = 0; i < v.size(); i += 5) {
      std::string line;
      char buf[32];
      for (std::size_t k = i; k < std::min(v.size(), i + 5); ++k) {
        std::snprintf(buf, sizeof buf, fmt, v[k]);
        line += buf;
      }
      L.push_back(line);
    }
  };
  marker('R');
  L.push_back(block_header({n.numor, 1, 7}));
  L.push_back(padded("run"));
  marker('A');
  L.push_back(block_header({80, 0}));
  L.push_back(padded("KX2 exp-0042  27-Dec-26 10:00:00"));
  marker('A');
  L.push_back(block_header({80, 0}));
  std::string title = "Synthetic numor " + std::to_string(n.numor);
  title.resize(72, ' ');
  std::string scan = n.scan;
  scan.resize(8, ' ');
  L.push_back(title + scan);
  std::vector<long> iv(31, 0);
  iv[1] = 2;  // area detector
  iv[3] = 3;
  iv[4] = 2;  // angles moving per frame
  iv[6] = n.frames;
  iv[8] = 1;
  iv[23] = n.pixels;
  ints(iv);
  std::vector<double> rv(50, 0.0);
  rv[0] = 3.4, rv[1] = -1.0, rv[2] = 2.2;                          // hkl
  rv[3] = 12.5, rv[4] = -45.25, rv[5] = 30.125, rv[6] = 60.5;     // angles
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) rv[static_cast<std::size_t>(8 + 3 * i + j)] = kUB[i][j];
  rv[17] = kWave;
  rv[21] = 1.0, rv[22] = -2.0, rv[23] = 0.5;                      // hkl at the end of a q-scan
  reals(rv, "%16.7f");
  for (int f = 1; f <= n.frames; ++f) {
    long total = 0;
    std::vector<long> counts;
    const int np = f == n.short_frame ? n.pixels - 10 : n.pixels;
    for (int p = 1; p <= np; ++p) {
      counts.push_back(synthetic_count(n, f, p));
      total += counts.back();
    }
    reals({1000.0 * f, 5000.0 + 10 * f, static_cast<double>(total), 30125.0 + 100.0 * f, 60500.0}, "%16.4f");
    ints(counts);
  }
  std::ofstream out(path, std::ios::binary);
  for (const std::string& l : L) out << l << '\n';
}

// The total counts of frame f of a synthetic numor.
inline double synthetic_total(const Synthetic_Numor& n, int f) {
  double t = 0;
  for (int p = 1; p <= kPixels; ++p) t += synthetic_count(n, f, p);
  return t;
}

// Synthetic numors of the powder instrument KP3 (the detector of 3200 x 128
// pixels, one count per cell and frame): counts (p mod 11) + 2 f of cell p
// (1-based) in frame f, but one cell of one frame holds 2000 + numor mod 1000.
// Each frame's angles are 15 + 0.05 (f - 1) and 45 degrees, the wavelength
// 0.84, the scan type "omega".
inline constexpr int kKP3Cells = 3200 * 128;
struct Synthetic_KP3 {
  int numor = 4711;
  int frames = 2;
  int peak_frame = 2;
  int peak_cell = 76 * 3200 + 2017;  // pixel (2017, 77)
  int cells = kKP3Cells;             // cells per frame the numor declares and holds
  int short_frame = 0;               // this frame lacks its last 10 cells (a damaged file)
};

inline int kp3_count(const Synthetic_KP3& n, int f, int p) {
  if (f == n.peak_frame && p == n.peak_cell) return 2000 + n.numor % 1000;
  return (p % 11) + 2 * f;
}

inline void write_kp3_numor(const std::string& path, const Synthetic_KP3& n) {
  std::string out;
  out.reserve(static_cast<std::size_t>(n.cells) * static_cast<std::size_t>(std::max(n.frames, 1)) * 9 + 4096);
  auto line = [&](const std::string& l) {
    out += l;
    out += '\n';
  };
  auto marker = [&](char c) { line(std::string(80, c)); };
  auto ints = [&](int count, auto value) {
    marker('I');
    line(block_header({count, 1}));
    line(padded("integer values"));
    char buf[16];
    for (int i = 0; i < count; ++i) {
      std::snprintf(buf, sizeof buf, "%8ld", static_cast<long>(value(i)));
      out += buf;
      if (i % 10 == 9 || i == count - 1) out += '\n';
    }
  };
  auto reals = [&](const std::vector<double>& v) {
    marker('F');
    line(block_header({static_cast<long>(v.size()), 1}));
    line(padded("real values"));
    char buf[32];
    for (std::size_t i = 0; i < v.size(); ++i) {
      std::snprintf(buf, sizeof buf, "%16.4f", v[i]);
      out += buf;
      if (i % 5 == 4 || i + 1 == v.size()) out += '\n';
    }
  };
  marker('R');
  line(block_header({n.numor, 1, 7}));
  line(padded("run"));
  marker('A');
  line(block_header({80, 0}));
  line(padded("KP3 exp-0042  27-Dec-26 10:00:00"));
  marker('A');
  line(block_header({80, 0}));
  std::string title = "Powder frames " + std::to_string(n.numor);
  title.resize(72, ' ');
  line(title + "omega   ");
  std::vector<double> rv(50, 0.0);
  rv[17] = 0.84;                                  // wavelength
  rv[35] = 10.0, rv[36] = 0.05, rv[37] = 3.0;     // scan start, step, width
  rv[45] = 2.0;                                   // temperature set point
  reals(rv);
  std::vector<long> iv(31, 0);
  iv[3] = 2;  // principal angle
  iv[4] = 2;  // angles per frame
  iv[6] = n.frames;
  iv[8] = 1;
  iv[23] = n.cells;
  ints(31, [&](int i) { return iv[static_cast<std::size_t>(i)]; });
  for (int f = 1; f <= n.frames; ++f) {
    const int held = f == n.short_frame ? n.cells - 10 : n.cells;
    double total = 0;
    for (int p = 1; p <= held; ++p) total += kp3_count(n, f, p);
    reals({60000.0, 1000.0 + f, total, 15000.0 + 50.0 * (f - 1), 45000.0});
    ints(held, [&](int i) { return kp3_count(n, f, i + 1); });
  }
  std::ofstream file(path, std::ios::binary);
  file << out;
}

// Shows dialog 165 with its widgets as the window's opening does, without
// the loop (the data tests drive the commands directly).
inline void open_window_parts() { Detector_Window_Open(); }

}  // namespace plot::views::detector::test

#endif
