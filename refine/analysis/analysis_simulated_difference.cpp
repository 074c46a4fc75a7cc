// Simulated anomalous-difference files of a resonant pattern: its net
// observed and calculated curves, the same pattern simulated with the
// reference's structure-factor terms, counting noise drawn on that
// simulation (seeded from the run's seed, 0 the clock), all normalised to an
// observed maximum of 100; written as a block-layout profile file and a
// four-curve graphics file, the profile file first.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "foundations/random_discrete.h"
#include "foundations/textio_format.h"
#include "refine/analysis/analysis.h"
#include "refine/analysis/analysis_internal.h"
#include "refine/job/job_front_end.h"

namespace refine::analysis {

namespace tx = tavelox::textio;
using detail::point;

bool Write_Anomalous_Simulated_Difference(int n, int m, int N) {
  auto refuse = [&](const std::string& why) {
    job::Write_Screen_Line(" Simulated anomalous difference of patterns " + tx::fmt_i(n, 0) + " and " +
                           tx::fmt_i(m, 0) + " not written: " + why);
    return false;
  };
  if (n < 1 || n > job::kMaxPatterns || m < 1 || m > job::kMaxPatterns) return refuse("no such pattern");
  N = std::min(N, detail::held_points(n, N));
  if (N < 1) return refuse("no points");
  const auto& a = job::Job().Arrays;
  const auto size = static_cast<std::size_t>(N);
  std::vector<float> o(size), c(size), s(size), r(size), x(size), dobs(size), dcal(size);
  float top = 0.0f;
  for (int i = 1; i <= N; ++i) {
    const auto k = static_cast<std::size_t>(i - 1);
    o[k] = point(a.Y, i, n) - Background_At_Point(i, n);
    x[k] = point(a.TXV, i, n);
    if (i == 1 || o[k] > top) top = o[k];
  }
  // A net maximum of 0 or below leaves the normalisation undefined.
  if (!(top > 0.0f)) return refuse("net observed maximum is not positive");
  const float f = 100.0f / top;
  for (int i = 1; i <= N; ++i) {
    const auto k = static_cast<std::size_t>(i - 1);
    o[k] *= f;
    c[k] = f * point(a.YC, i, n);
  }
  Simulate_Nonresonant_Pattern(n, m, s);

  const std::array<std::int32_t, 2> seed{Seed_Random(), 0};
  job::Init_Random_Seed(seed);
  for (int i = 1; i <= N; ++i) {
    const auto k = static_cast<std::size_t>(i - 1);
    const float b = Background_At_Point(i, n);
    int counts = 0;
    tavelox::random::Poisson_Deviate(s[k] + b, counts);
    r[k] = static_cast<float>(counts) - b;
  }
  float lowest = 0.0f;
  for (std::size_t k = 0; k < size; ++k) {
    s[k] *= f;
    r[k] *= f;
    dobs[k] = o[k] - r[k];
    dcal[k] = c[k] - s[k];
    if (k == 0 || dobs[k] < lowest) lowest = dobs[k];
  }
  const float g = 1.2f * lowest;
  std::vector<float> shifted(size);
  // The range covers the four curves drawn.
  float ymin = o[0], ymax = o[0];
  for (std::size_t k = 0; k < size; ++k) {
    shifted[k] = dcal[k] + g;
    for (float v : {o[k], c[k], s[k], shifted[k]}) {
      ymin = std::min(ymin, v);
      ymax = std::max(ymax, v);
    }
  }

  const std::string title(job::Job().Files.Title.trimmed());
  const std::string plain = detail::title_without_comm();
  detail::Block_Profile bp;
  bp.first_line = "Anomalous-Difference patterns for : " + plain;
  bp.n = n;
  bp.observed = dobs;
  bp.calculated = dcal;
  if (!detail::Write_Text_File(Pair_File_Name(n, m, ".prf"), detail::Block_Layout_Lines(bp))) return false;

  const job::Pattern_Control& pc = job::Pattern(n);
  const std::string names = detail::data_file_name(n) + " minus " + detail::data_file_name(m);
  detail::Graphics_File gf;
  gf.main_legends = {title, "Anomalous dispersion patterns for : " + plain};
  gf.x_legend = "2Theta (degrees)";
  gf.xmin = pc.Thmin;
  gf.xmax = pc.Thmax;
  gf.ymin = ymin;
  gf.ymax = ymax;
  gf.curves = {
      {" Observed: " + names, " Yobs(res) ", "1.5", "RGB(  0,  0,255)", "0", x, o},
      {" Observed: " + names, " Ycal(res) ", "0.0", "RGB(  0,  0,255)", "1", x, c},
      {" Observed: " + names, " Ycal(non-res) ", "0.0", "RGB(  255,  0,0)", "1", x, s},
      {" Calculated: " + names, "  Ycal(res)-Ycal(non-res)", "0.0", "RGB(  0,  0,  0) ", "1", x, shifted},
  };
  return detail::Write_Text_File(Pair_File_Name(n, m, ".pgf"), detail::Graphics_File_Lines(gf));
}

}  // namespace refine::analysis
