// The graphics file (.pgf) of the plotting program: the header of plot
// settings with the writer's legends and ranges, one block per curve with its
// drawing settings and x-y points, and the end line; written whole under a
// staging name and renamed; the block layout of the profile file as the
// simulated differences fill it; the pair file names and the texts shared by
// the anomalous-difference writers. Only what those writers need is here.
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
#include "refine/codes/codes_areas.h"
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

namespace refine::analysis::detail {
namespace {

// A block of values, `per` a line; an empty list gives one empty line.
template <class F>
void put_block(std::vector<std::string>& out, std::size_t count, std::size_t per, F&& put) {
  if (count == 0) {
    out.emplace_back("");
    return;
  }
  std::string line;
  for (std::size_t i = 0; i < count; ++i) {
    put(line, i);
    if ((i + 1) % per == 0 || i + 1 == count) {
      out.push_back(std::move(line));
      line.clear();
    }
  }
}

}  // namespace

std::vector<std::string> Block_Layout_Lines(const Block_Profile& b) {
  namespace tx = tavelox::textio;
  auto& j = job::Job();
  const int n = b.n;
  const job::Pattern_Control& pc = job::Pattern(n);
  const auto& a = j.Arrays;
  std::vector<std::string> out;
  out.push_back(b.first_line);
  out.push_back("3111   1.0000" + tx::fmt_f(codes::Global_Slot(n, 1).Value, 9, 4));
  out.push_back(tx::fmt_f(pc.Thmax, 8, 3) + tx::fmt_f(pc.Thmin, 8, 3) + tx::fmt_f(pc.Step, 8, 5) + tx::fmt_i(8, 8) +
                tx::fmt_i(pc.Uni, 8));
  const int nph = std::clamp(j.Control.Nph, 0, job::kMaxPhases);
  const std::size_t npts = std::min(b.observed.size(), b.calculated.size());
  std::string line = tx::fmt_i(nph, 3) + tx::fmt_i(static_cast<long long>(npts), 7);
  for (float v : {pc.Lambda1, pc.Lambda2, codes::Global_Slot(n, 1).Value, codes::Global_Slot(n, 2).Value,
                  codes::Global_Slot(n, 3).Value})
    tx::put_f(line, v, 10, 5);
  out.push_back(line);
  // Phase counts: reflections of the phases in use, and propagation vectors.
  std::array<int, job::kMaxPhases> nref{}, nvk{};
  long long nrefl = 0;
  int nvktot = 0;
  for (int ph = 1; ph <= nph; ++ph) {
    const auto k = static_cast<std::size_t>(ph - 1);
    nref[k] = job::Phase(ph).Phase_Excluded ? 0 : std::max(0, job::Phase_Pattern(ph, n).Nrefl);
    nvk[k] = std::clamp(job::Phase(ph).Nvk, 0, codes::kMaxVectors);
    nrefl += nref[k];
    nvktot += nvk[k];
  }
  const auto cols = static_cast<std::size_t>(n);
  const bool lists = a.IREFS.allocated() && a.REFS.allocated() && a.IREFS.extent(1) >= cols &&
                     a.REFS.extent(1) >= 2 && a.REFS.extent(2) >= cols;
  nrefl = lists ? std::min({nrefl, static_cast<long long>(a.IREFS.extent(0)), static_cast<long long>(a.REFS.extent(0))})
                : 0;
  for (int from = 1; from <= std::max(nph, 1); from += 8) {
    const int to = std::min(nph, from + 7);
    std::string l;
    for (int ph = from; ph <= to; ++ph) tx::put_i(l, nref[static_cast<std::size_t>(ph - 1)], 5);
    for (int ph = from; ph <= to; ++ph) tx::put_i(l, nvk[static_cast<std::size_t>(ph - 1)], 5);
    out.push_back(l);
    if (nph == 0) break;
  }
  auto intensities = [&](std::span<const float> v) {
    put_block(out, npts, 8, [&](std::string& l, std::size_t i) {
      tx::put_f(l, v[i], 7, 3);
      l += ' ';
    });
  };
  intensities(b.observed);
  intensities(b.calculated);
  const auto col = static_cast<std::size_t>(n - 1);
  const auto nr = static_cast<std::size_t>(nrefl);
  put_block(out, nr, 8, [&](std::string& l, std::size_t i) { tx::put_i(l, a.IREFS(i, col), 10); });
  put_block(out, nr, 10, [&](std::string& l, std::size_t i) { tx::put_f(l, a.REFS(i, 1, col), 8, 3); });
  const int nex = std::clamp(pc.Nex, 0, 30);
  out.push_back(tx::fmt_i(nex, 8));
  for (int e = 0; e < nex; ++e)
    out.push_back(tx::fmt_f(pc.Excl_Low[static_cast<std::size_t>(e)], 8, 2) +
                  tx::fmt_f(pc.Excl_High[static_cast<std::size_t>(e)], 8, 2));
  if (nvktot > 0) {
    for (int ph = 1; ph <= nph; ++ph) {
      for (int v = 1; v <= nvk[static_cast<std::size_t>(ph - 1)]; ++v) {
        std::string l;
        for (const auto& c : codes::Vector(ph, v).K) tx::put_f(l, c.Value, 10, 5);
        out.push_back(l);
      }
    }
    const bool ihkl = a.IHKL.allocated() && a.IHKL.extent(0) >= nr && a.IHKL.extent(1) > col;
    put_block(out, nr, 24, [&](std::string& l, std::size_t i) { tx::put_i(l, ihkl ? a.IHKL(i, col) : 0, 3); });
  }
  return out;
}

}  // namespace refine::analysis::detail
