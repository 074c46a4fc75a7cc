// The graphics file (.pgf) of the plotting program, the one writer of it:
// the header of plot settings with the writer's legends and ranges, one
// block per curve with its drawing settings and x-y points, and the end
// line, streamed record by record (written under a staging name and renamed
// by the text layer); the pair file names and the texts shared by the
// anomalous-difference writers.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/textio_fixed_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "platform/os/os_clock.h"
#include "refine/analysis/analysis.h"
#include "refine/analysis/analysis_internal.h"
#include "refine/analysis/analysis_profile_common.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_front_end.h"

namespace refine::analysis {

namespace tx = tavelox::textio;

namespace detail {
namespace {

void put_two(std::string& l, int v) { tx::put_i(l, v, 2, 2); }

// Emits the records of g in order through emit(const std::string&).
template <class Emit>
void graphics_file(const Graphics_File& g, Emit&& emit) {
  std::string l;
  l.reserve(160);
  auto fixed = [&](std::string_view text) {
    l.assign(text);
    emit(l);
  };
  const platform::os::LocalTime t = platform::os::local_time();
  fixed("");
  fixed("# .PGF (Vellumar Graphics file) created by Zenthrop:");
  l = "# ";
  put_two(l, t.day);
  l += '-';
  put_two(l, t.month);
  l += '-';
  tx::put_i(l, t.year, 4);
  l += "  at ";
  put_two(l, t.hour);
  l += ':';
  put_two(l, t.minute);
  l += ':';
  put_two(l, t.second);
  emit(l);
  fixed("#");
  fixed("# X SPACE:           1  0");
  for (const auto& m : g.main_legends) {
    l = "# MAIN LEGEND TEXT:  ";
    l += m;
    emit(l);
  }
  l = "# X LEGEND TEXT   : ";
  l += g.x_legend;
  emit(l);
  fixed("# Y LEGEND TEXT   : Dif-Intensity (a.u.)");
  auto range = [&](std::string_view head, float lo, float hi) {
    l.assign(head);
    for (float v : {lo, hi, lo, hi}) tx::put_f(l, v, 14, 6);
    tx::put_i(l, 1, 4);
    tx::put_i(l, 1, 4);
    emit(l);
  };
  range("# XMIN XMAX: ", g.xmin, g.xmax);
  range("# YMIN YMAX: ", g.ymin, g.ymax);
  for (const char* text : {"# X AND Y GRADUATIONS:   6  8  5  5",
                           "# WRITE TEXT (X grad., Y grad. , Yneg. grad. , file_name):   1  1  1  1",
                           "# GRID (X and Y):            0  0",
                           "# FRAME FEATURES:           0.70    3    3    1    4    3",
                           "# DRAW ERROR BARRS       :  N",
                           "# MAIN TITLE COLOR       :  RGB(  0,  0,  0)",
                           "# X LEGEND COLOR         :  RGB(  0,  0,  0)",
                           "# Y LEGEND COLOR         :  RGB(  0,  0,  0)",
                           "# X GRADUATIONS COLOR    :  RGB(  0,  0,  0)",
                           "# Y GRADUATIONS COLOR    :  RGB(  0,  0,  0)",
                           "# BACKGROUND SCREEN COLOR:  RGB(240,202,166)",
                           "# BACKGROUND TEXT COLOR  :  RGB(255,  0,  0)",
                           "# BACKGROUND PLOT COLOR  :  RGB(255,255,255)",
                           "# PLOT FRAME COLOR       :  RGB(  0,  0,  0)"})
    fixed(text);
  // Twelve blanks, the count, ten trailing blanks.
  l = "# NUMBER OF PATTERNS:            ";
  tx::put_i(l, static_cast<long long>(g.curves.size()), 1);
  l += "          ";
  emit(l);
  int k = 0;
  for (const auto& c : g.curves) {
    ++k;
    l = "#";
    l.append(128, '-');
    emit(l);
    l = "# >>>>>>>> PATTERN #: ";
    tx::put_i(l, k, 6);
    emit(l);
    l = "#        FILE NAME  : ";
    l += c.file_name;
    emit(l);
    l = "#            TITLE  : ";
    l += c.title;
    emit(l);
    const std::size_t n = std::min(c.x.size(), c.y.size());
    l = "#  NUMBER OF POINTS : ";
    tx::put_i(l, static_cast<long long>(n), 10);
    emit(l);
    fixed("#            MARKER : 4");
    l = "#              SIZE : ";
    l += c.size;
    emit(l);
    l = "#          RGBCOLOR : ";
    l += c.colour;
    emit(l);
    l = "#             STYLE : ";
    l += c.style;
    emit(l);
    fixed("#         PEN WIDTH : 1");
    fixed("#        DATA: X Y  ");
    for (std::size_t i = 0; i < n; ++i) {
      l.clear();
      tx::put_f(l, c.x[i], 10, 6);
      tx::put_f(l, c.y[i], 14, 6);
      emit(l);
    }
  }
  fixed("# END OF FILE ");
}

}  // namespace

std::vector<std::string> Graphics_File_Lines(const Graphics_File& g) {
  std::vector<std::string> out;
  std::size_t points = 0;
  for (const auto& c : g.curves) points += std::min(c.x.size(), c.y.size());
  out.reserve(40 + 12 * g.curves.size() + points);
  graphics_file(g, [&](const std::string& l) { out.push_back(l); });
  return out;
}

bool Write_Graphics_File(const std::string& path, const Graphics_File& g) {
  Record_Writer w;
  if (w.open(path)) graphics_file(g, [&](const std::string& l) { w.put(l); });
  return w.finish();
}

bool Write_Text_File(const std::string& path, const std::vector<std::string>& lines) {
  Record_Writer w;
  if (w.open(path))
    for (const auto& l : lines) w.put(l);
  return w.finish();
}

int held_points(int n, int N) noexcept {
  const auto& a = job::Job().Arrays;
  long long cap = N;
  for (const auto* arr : {&a.TXV, &a.Y, &a.YC}) {
    if (!arr->allocated() || n < 1 || static_cast<std::size_t>(n) > arr->extent(1)) return 0;
    if (static_cast<long long>(arr->extent(0)) < cap) cap = static_cast<long long>(arr->extent(0));
  }
  return cap < 0 ? 0 : static_cast<int>(cap);
}

std::string title_without_comm() {
  std::string t(job::Job().Files.Title.trimmed());
  if (t.compare(0, 4, "COMM") == 0) t.erase(0, 4);
  return t;
}

std::string data_file_name(int n) {
  if (n < 1 || n > job::kMaxPatterns) return {};
  return std::string(job::Job().Files.Data_File_Names[static_cast<std::size_t>(n - 1)].trimmed());
}

}  // namespace detail

std::string Pair_File_Name(int n, int m, std::string_view extension) {
  std::string name(job::Job().Files.Control_Code.trimmed());
  name += "_";
  // One digit each while every pattern of the job has one digit; from ten
  // patterns on the numbers are whole and parted by "_", so that code_21
  // (pattern 21's own file) and the pair 2, 1 cannot meet.
  if (job::Job().Sizes.NPATT < 10 && n >= 0 && n <= 9 && m >= 0 && m <= 9) {
    tx::put_i(name, n, 1);
    tx::put_i(name, m, 1);
  } else {
    tx::put_i(name, n, 0);
    name += "_";
    tx::put_i(name, m, 0);
  }
  name += extension;
  return name;
}

}  // namespace refine::analysis

