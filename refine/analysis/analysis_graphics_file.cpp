// The graphics file (.pgf) of the plotting program: the header of plot
// settings with the writer's legends and ranges, one block per curve with its
// drawing settings and x-y points, and the end line; written whole under a
// staging name and renamed. Also the pair file names and the texts shared by
// the anomalous-difference writers. Only what those writers need is here.
#include <string>
#include <string_view>
#include <vector>

#include "foundations/textio_fixed_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "platform/os/os_clock.h"
#include "refine/analysis/analysis.h"
#include "refine/analysis/analysis_internal.h"
#include "refine/job/job_front_end.h"

namespace refine::analysis {

namespace tx = tavelox::textio;

namespace detail {
namespace {

std::string two(int v) { return tx::fmt_i(v, 2, 2); }

}  // namespace

std::vector<std::string> Graphics_File_Lines(const Graphics_File& g) {
  std::vector<std::string> out;
  std::size_t points = 0;
  for (const auto& c : g.curves) points += c.x.size();
  out.reserve(40 + 12 * g.curves.size() + points);
  const platform::os::LocalTime t = platform::os::local_time();
  out.emplace_back("");
  out.emplace_back("# .PGF (Vellumar Graphics file) created by Zenthrop:");
  out.push_back("# " + two(t.day) + "-" + two(t.month) + "-" + tx::fmt_i(t.year, 4) + "  at " + two(t.hour) + ":" +
                two(t.minute) + ":" + two(t.second));
  out.emplace_back("#");
  out.emplace_back("# X SPACE:           1  0");
  for (const auto& m : g.main_legends) out.push_back("# MAIN LEGEND TEXT:  " + m);
  out.push_back("# X LEGEND TEXT   : " + g.x_legend);
  out.emplace_back("# Y LEGEND TEXT   : Dif-Intensity (a.u.)");
  auto range = [](std::string head, float lo, float hi) {
    for (float v : {lo, hi, lo, hi}) tx::put_f(head, v, 14, 6);
    tx::put_i(head, 1, 4);
    tx::put_i(head, 1, 4);
    return head;
  };
  out.push_back(range("# XMIN XMAX: ", g.xmin, g.xmax));
  out.push_back(range("# YMIN YMAX: ", g.ymin, g.ymax));
  out.emplace_back("# X AND Y GRADUATIONS:   6  8  5  5");
  out.emplace_back("# WRITE TEXT (X grad., Y grad. , Yneg. grad. , file_name):   1  1  1  1");
  out.emplace_back("# GRID (X and Y):            0  0");
  out.emplace_back("# FRAME FEATURES:           0.70    3    3    1    4    3");
  out.emplace_back("# DRAW ERROR BARRS       :  N");
  out.emplace_back("# MAIN TITLE COLOR       :  RGB(  0,  0,  0)");
  out.emplace_back("# X LEGEND COLOR         :  RGB(  0,  0,  0)");
  out.emplace_back("# Y LEGEND COLOR         :  RGB(  0,  0,  0)");
  out.emplace_back("# X GRADUATIONS COLOR    :  RGB(  0,  0,  0)");
  out.emplace_back("# Y GRADUATIONS COLOR    :  RGB(  0,  0,  0)");
  out.emplace_back("# BACKGROUND SCREEN COLOR:  RGB(240,202,166)");
  out.emplace_back("# BACKGROUND TEXT COLOR  :  RGB(255,  0,  0)");
  out.emplace_back("# BACKGROUND PLOT COLOR  :  RGB(255,255,255)");
  out.emplace_back("# PLOT FRAME COLOR       :  RGB(  0,  0,  0)");
  // Twelve blanks, the count, ten trailing blanks.
  out.push_back("# NUMBER OF PATTERNS:            " + tx::fmt_i(static_cast<long long>(g.curves.size()), 1) +
                "          ");
  int k = 0;
  for (const auto& c : g.curves) {
    ++k;
    out.push_back("#" + std::string(128, '-'));
    out.push_back("# >>>>>>>> PATTERN #: " + tx::fmt_i(k, 6));
    out.push_back("#        FILE NAME  : " + c.file_name);
    out.push_back("#            TITLE  : " + c.title);
    const std::size_t n = c.x.size() < c.y.size() ? c.x.size() : c.y.size();
    out.push_back("#  NUMBER OF POINTS : " + tx::fmt_i(static_cast<long long>(n), 10));
    out.emplace_back("#            MARKER : 4");
    out.push_back("#              SIZE : " + c.size);
    out.push_back("#          RGBCOLOR : " + c.colour);
    out.push_back("#             STYLE : " + c.style);
    out.emplace_back("#         PEN WIDTH : 1");
    out.emplace_back("#        DATA: X Y  ");
    for (std::size_t i = 0; i < n; ++i) {
      std::string line;
      line.reserve(24);
      tx::put_f(line, c.x[i], 10, 6);
      tx::put_f(line, c.y[i], 14, 6);
      out.push_back(std::move(line));
    }
  }
  out.emplace_back("# END OF FILE ");
  return out;
}

bool Write_Text_File(const std::string& path, const std::vector<std::string>& lines) {
  int unit = 0;
  for (int u = 60; u <= tx::kMaxUnit; ++u) {
    if (!tx::unit_is_open(u)) {
      unit = u;
      break;
    }
  }
  bool ok = unit != 0 && tx::open_unit(unit, path, tx::OpenMode::Write) == 0;
  if (ok) {
    for (const auto& l : lines) {
      if (tx::write_record(unit, l) != 0) {
        ok = false;
        break;
      }
    }
    if (tx::close_unit(unit) != 0) ok = false;
  }
  if (!ok) job::Write_Screen_Line(" Error writing the file: " + path);
  return ok;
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
  if (n >= 0 && n <= 9 && m >= 0 && m <= 9) {
    name += tx::fmt_i(n, 1);
    name += tx::fmt_i(m, 1);
  } else {
    // Two places cannot hold a pattern above 9; whole numbers stay readable.
    name += tx::fmt_i(n, 0) + "-" + tx::fmt_i(m, 0);
  }
  name += extension;
  return name;
}

}  // namespace refine::analysis
