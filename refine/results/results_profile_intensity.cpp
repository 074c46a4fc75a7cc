// The profile-intensity file (.spr): for the points where the reflections of
// a profile-matching phase peak, the observed data and each contributing
// reflection's profile value times its intensity factors, so that a later
// structure solution fits the pattern without forming peaks again. The
// layout is the one the control-file reader takes back. Working tables are
// sized once per call; nothing is allocated per point.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundations/maths_matrix.h"
#include "foundations/strings_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_front_end.h"
#include "refine/job/job_run_files.h"
#include "refine/pattern/pattern.h"
#include "refine/reflections/reflections.h"
#include "refine/results/results_files.h"
#include "refine/results/results_final_internal.h"

namespace refine::results {

using namespace detail;

namespace {

namespace t = tavelox::textio;

// A blank name for the pattern falls back on the control code. The extension is added only where
// there is none, so "run1" becomes "run1.spr".
std::string spr_name(int n) {
  const auto& jb = job::Job();
  std::string name(jb.Sizes.Spr_File_Name[static_cast<std::size_t>(n - 1)].trimmed());
  while (!name.empty() && name.front() == ' ') name.erase(0, 1);
  if (name.empty()) name = std::string(jb.Files.Control_Code.trimmed());
  if (!tavelox::strings::Has_Extension(name)) name += ".spr";
  return name;
}

}  // namespace

// Reflections are numbered and their peak points listed first; the numbering is then inverted, and
// each point written gets the contributions of the reflections in its KR range. npts is cut to the
// pattern's own count. False is returned only when the file cannot be created.
bool Write_Profile_Intensity_File(int n, int npts) {
  auto& jb = job::Job();
  const auto& a = jb.Arrays;
  const auto& pc = job::Pattern(n);
  const std::string name = spr_name(n);
  const int unit = tavelox::strings::Get_Free_Logical_Unit();
  if (unit <= 0 || t::open_unit(unit, name, t::OpenMode::Write) != 0) {
    job::Write_Screen_Line(" => The profile intensity file " + name + " could not be created");
    return false;
  }
  npts = std::clamp(npts, 0, point_count(n));
  const int N = reflection_count(n);
  const int B = std::max(1, jb.Sizes.MaxREFLX);

  // Effective numbers of the kind-1 reflections of each profile-matching phase.
  std::vector<int> eff(static_cast<std::size_t>(N) + 1, 0);
  std::vector<int> points;
  points.reserve(static_cast<std::size_t>(npts));
  int cphase = 0;
  std::span<const float> txv;
  if (npts > 0) txv = std::span<const float>(&col(a.TXV, 1, n), static_cast<std::size_t>(npts));
  // The numbering starts again at 1 in each phase with Jbt 2, and cphase keeps the last of them,
  // while points collects the peaks of them all.
  for (int e = 1; e <= phase_total(); ++e) {
    if (job::Phase(e).Jbt != 2) continue;
    cphase = e;
    int counter = 0;
    for (int j = 1; j <= N; ++j) {
      const auto dec = reflections::Decode_Reflection_Code(col(a.IREFS, j, n));
      if (dec.Phase != e || dec.Wave != 1) continue;
      // The number is given before the range and exclusion tests, so a reflection whose own peak
      // is not listed still has one when it contributes to another point.
      eff[static_cast<std::size_t>(j)] = ++counter;
      const float p = Reflection_Peak_Centre(j, n);
      if (!(p <= pc.Thmax) || npts < 1) continue;
      bool excluded = false;
      for (int x = 0; x < std::clamp(pc.Nex, 0, 30); ++x)
        excluded |= p >= pc.Excl_Low[static_cast<std::size_t>(x)] && p <= pc.Excl_High[static_cast<std::size_t>(x)];
      if (excluded) continue;
      int ip = 0;
      if (pc.Const_Step == 1 && pc.Step != 0.0f) {
        // This picks the nearest point: Thmin 10, step 0.1 and a peak at 10.27 give 2.7 + 1.5 =
        // 4.2, so point 4 at 10.3. The clamp keeps the conversion to int from overflowing.
        const double q = static_cast<double>((p - pc.Thmin) / pc.Step) + 1.5;
        ip = static_cast<int>(std::clamp(q, -1.0e9, 1.0e9));
      } else {
        ip = tavelox::maths::Bisect_Table_N(txv, npts, p);
      }
      if (ip < 1 || ip > npts) continue;
      bool seen = false;
      // Neighbouring peaks can share a point. The search from the end stops at the first smaller
      // index, which is enough as long as the list rises.
      for (auto it = points.rbegin(); it != points.rend(); ++it) {
        if (*it == ip) {
          seen = true;
          break;
        }
        if (*it < ip) break;
      }
      if (!seen) points.push_back(ip);
    }
  }
  // List positions of the contribution phase's effective numbers.
  std::vector<int> place(static_cast<std::size_t>(N) + 1, 0);
  // Effective numbers repeat from phase to phase, so the phase test keeps a reflection of another
  // phase from taking the same place.
  for (int j = 1; j <= N; ++j) {
    const int k = eff[static_cast<std::size_t>(j)];
    if (k > 0 && reflections::Decode_Reflection_Code(col(a.IREFS, j, n)).Phase == cphase)
      place[static_cast<std::size_t>(k)] = j;
  }
  const auto kr_range = [&](int i, int& first, int& last) {
    // KR packs both ends of the range as first + B x last: with B = 1000, 15012 gives 12 and 15.
    const int kr = col(a.KR, i, n);
    first = kr % B;
    last = (kr / B) % B;
    last = std::min(last, N);
  };

  // Header: the last listed point is not written.
  const int npoi = points.size() >= 2 ? static_cast<int>(points.size()) - 1 : 0;
  int neff = 0;
  if (npoi > 0) {
    int first = 0, last = 0;
    kr_range(points[static_cast<std::size_t>(npoi - 1)], first, last);
    // The search runs back from the end of the last written point's range, past its start if need
    // be. A reflection of cphase without a number leaves neff at 0, so the search goes on.
    for (int j = last; j >= 1 && neff == 0; --j)
      if (reflections::Decode_Reflection_Code(col(a.IREFS, j, n)).Phase == cphase) neff = eff[static_cast<std::size_t>(j)];
  }
  line(unit, "! Npoi  Neff x-unit");
  put(unit, "(3I6)", {npoi, neff, pc.Uni});
  // Other abscissa units get the two header records and no points.
  if (pc.Uni != 0 && pc.Uni != 1) {
    job::Close_Result_Unit(unit);
    return true;
  }
  const std::string head =
      "!    N   (i)  NRef1  NRef2   yobs(i)   sigma2(i)     ycal(i)    backg(i)      ";
  line(unit, head + (pc.Uni == 0 ? "2theta     2theta1     2theta2" : "   TOF        TOF1        TOF2"));
  line(unit, "!            jLPC_x_Omega(i)(Nref1:Nref2)   ->       Blocks of eight contributions");

  const int maxov = std::max(1, jb.Sizes.MaxOVERL);
  std::vector<float> contrib(static_cast<std::size_t>(maxov));
  // Without a profile-matching phase cphase is 0 and has no slot to read; the point list is then
  // empty too.
  const float scale = cphase > 0 ? job::Phase_Slot(cphase, n, job::phase_slot::kScale).Value : 0.0f;
  const bool one_phase = jb.Control.Nph == 1;
  std::string rec;
  rec.reserve(24 + 8 * 12);
  for (int N_ = 1; N_ <= npoi; ++N_) {
    const int i = points[static_cast<std::size_t>(N_ - 1)];
    const float b = pattern::Get_Point_Background(i, n);
    const float net = std::max(0.0f, col(a.Y, i, n) - b);
    int first = 0, last = 0;
    kr_range(i, first, last);
    int nref1 = 0, m = 0;
    double S = 0.0;
    for (int j = std::max(first, 1); first > 0 && j <= last; ++j) {
      const auto dec = reflections::Decode_Reflection_Code(col(a.IREFS, j, n));
      if (dec.Phase != cphase || (pc.Uni == 0 && dec.Wave != 1)) continue;
      if (m == 0) nref1 = eff[static_cast<std::size_t>(j)];
      float c = 0.0f;
      if (pc.Uni == 0)
        Reflection_Contribution_CW(i, j, n, c);
      else
        Reflection_Contribution_TOF(i, j, n, c);
      // Contributions past maxov are not stored but still count in S; m is later cut to the stored
      // number, so the blocks written never read past the table.
      if (m < maxov) contrib[static_cast<std::size_t>(m)] = c;
      ++m;
      S += static_cast<double>(c) * scale * col(a.FF, j, n);
    }
    m = std::min(m, maxov);
    const int nref2 = nref1 + m - 1;
    // A point without contributions has nref1 = 0 and nref2 = -1; both lie outside 1 to N, so
    // their positions are written as 0.
    const auto position = [&](int k) {
      const int j = k >= 1 && k <= N ? place[static_cast<std::size_t>(k)] : 0;
      return j > 0 ? a.REFS(static_cast<std::size_t>(j - 1), 1, static_cast<std::size_t>(n - 1)) : 0.0f;
    };
    const float sum = static_cast<float>(S);
    const bool tof_net = pc.Uni == 1 && one_phase;
    const float c1 = tof_net ? net : sum;
    const float c3 = tof_net ? col(a.YC, i, n) : net;
    rec.clear();
    for (int v : {N_, i, nref1, nref2}) t::put_i(rec, v, 6);
    for (float v : {c1, col(a.VAR, i, n), c3, b, col(a.TXV, i, n), position(nref1), position(nref2)})
      t::put_f(rec, v, 12, 3);
    line(unit, rec);
    for (int k = 0; k < m; k += 8) {
      // The 24 blanks match the four integers of width 6 above, so contributions line up under the
      // real columns. Ten contributions take two records, of 8 and 2.
      rec.assign(24, ' ');
      for (int q = k; q < std::min(m, k + 8); ++q) t::put_f(rec, contrib[static_cast<std::size_t>(q)], 12, 4);
      line(unit, rec);
    }
  }
  job::Close_Result_Unit(unit);
  return true;
}

}  // namespace refine::results
