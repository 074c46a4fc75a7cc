// Times the largest fills of the windowed programs on the wxWidgets backend
// under an X server (scripts/platform/time_ui_fills.sh runs it under Xvfb):
// a grid of 830 rows x 28 columns filled cell by cell, and a 65,500-
// character text field appended line by line, each until its control shows
// it (the loop served once after the fill). Prints one line per fill with
// the best of the runs in milliseconds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_widgets.h"
#include "platform/ui/ui_wx_backend.h"

namespace {

using namespace platform::ui;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("GSETTINGS_BACKEND", "memory", 1);
  ::setenv("NO_AT_BRIDGE", "1", 1);
  if (!wx::start_toolkit(1, argv)) {  // the run count is ours, not the toolkit's
    std::fprintf(stderr, "ui_wx_fill_timing: the toolkit cannot start (no X display?)\n");
    return 1;
  }
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  double best_grid = 1e30;
  double best_text = 1e30;
  std::vector<GridColumn> cols(28);
  for (std::size_t i = 0; i < cols.size(); ++i) {
    cols[i].kind = i % 2 == 0 ? CellKind::Real : CellKind::CheckBox;
    cols[i].caption = "P" + std::to_string(i / 2 + 1);
    cols[i].format = "(f10.5)";
  }
  const std::string line = std::string(48, 'x') + "\r\n";
  for (int run = 0; run < runs; ++run) {
    wx::WxBackend b;
    ScopedBackend use(b);
    WindowOpen({"Fill timing", 900, 700, 0, 0});
    b.pump(200);
    Reset_Widgets();
    WGridCreate(141, 1411, cols, 0, 830);
    b.pump(100);
    auto t0 = Clock::now();
    WGridRows(1411, 830);
    for (int r = 1; r <= 830; ++r) {
      for (int c = 1; c <= 28; c += 2) {
        WGridPutCellReal(1411, c, r, 0.001 * r + c);
        WGridPutCellCheckBox(1411, c + 1, r, (r + c) % 3 == 0);
      }
    }
    b.pump(0);
    best_grid = std::min(best_grid, ms_since(t0));
    if (b.control_text(1411, 830, 27) != *WGridGetCellString(1411, 27, 830)) {
      std::fprintf(stderr, "ui_wx_fill_timing: the grid control does not show the last cell\n");
      return 2;
    }
    remove_widget(1411);

    WTextCreate(0, 5000);
    b.pump(100);
    t0 = Clock::now();
    for (int i = 0; i < 1310; ++i) WTextAppend(5000, line);
    b.pump(0);
    best_text = std::min(best_text, ms_since(t0));
    if (b.control_text(5000).size() != 65500u) {
      std::fprintf(stderr, "ui_wx_fill_timing: the text control does not hold the 65,500 characters\n");
      return 2;
    }
    remove_widget(5000);
    Reset_Widgets();
  }
  std::printf("wx grid 830 x 28 cell by cell: %.1f ms (best of %d)\n", best_grid, runs);
  std::printf("wx text field 65,500 characters line by line: %.1f ms (best of %d)\n", best_text, runs);
  return 0;
}
