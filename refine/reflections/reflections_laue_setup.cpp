// The reflections a Laue phase can produce over the band of wavelengths of
// its patterns (unique reflections between the common s limits, sorted by
// s), and per pattern the assignment of each observed fundamental reflection
// to the generated reflection it measures (symmetry equivalents, Friedel
// mates included, within +-Delta(SinT/Lamb) in s) with the histogram of the
// observed wavelengths written to "exp_wavelength_histogram.dat".
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "crystal/reflections.h"
#include "foundations/maths_matrix.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/reflections/reflections.h"
#include "refine/reflections/reflections_internal.h"
#include "refine/reflections/reflections_laue.h"
#include "refine/reflections/reflections_laue_detail.h"

namespace refine::reflections {

namespace tio = tavelox::textio;

namespace {

// Builds one shared set of tables of the reflections that Laue phases can produce, then matches
// the observations of a pattern against them. Laue_Wavelength_Setup has to come first: it flags
// the phases, fixes a common s range, sizes and fills the tables, and then runs
// Laue_Wavelength_Histogram on each pattern. That step resets the correction lists, counts the
// observed wavelengths and links each accepted observation to a table row, or to 0 when none
// matches. A flagged phase owns one column of the tables, numbered in phase order, and laue_column
// must count in the same way as the filling loop.
int nph() { return std::clamp(job::Job().Control.Nph, 0, job::kMaxPhases); }
int npatt() { return std::clamp(job::Job().Sizes.NPATT, 0, job::kMaxPatterns); }

// The s range of a Laue pattern: its Laue line's limits, or the pattern's
// range when the Laue line gives none.
std::pair<float, float> s_range(int q) {
  const job::Pattern_Control& pc = job::Pattern(q);
  if (pc.SinL_Max > 0.0f) return {pc.SinL_Min, pc.SinL_Max};
  return {pc.Thmin, pc.Thmax};
}

int free_unit() {
  // Units 60 to 98 are tried in turn; -1 tells the caller that all of them are taken.
  for (int u = 60; u < 99; ++u)
    if (!tio::unit_is_open(u)) return u;
  return -1;
}

}  // namespace

namespace detail {

// The column of phase p in the generated-reflection tables (0: not a Laue phase).
int laue_column(int p) noexcept {
  const Laue_Tables_Type& t = Laue_Tables();
  // The range test stands first because the flag is indexed with p - 1. Columns count flagged
  // phases only: with flags 1, 0, 1 phase 3 has column 2, while phase 2 gets 0.
  if (p < 1 || p > job::kMaxPhases || t.Laue_Phase_Flag[static_cast<std::size_t>(p - 1)] == 0) return 0;
  int k = 0;
  for (int q = 1; q <= p; ++q) k += t.Laue_Phase_Flag[static_cast<std::size_t>(q - 1)] != 0 ? 1 : 0;
  return k <= t.Columns ? k : 0;
}

}  // namespace detail

void Laue_Wavelength_Setup() {
  Laue_Tables_Type& t = Laue_Tables();
  // 1.
  t.Laue_Phase_Flag.fill(0);
  t.Laue_Ref_Count.fill(0);
  // 2-3.
  float v_max = -std::numeric_limits<float>::max();
  int m_min = std::numeric_limits<int>::max();
  for (int p = 1; p <= nph(); ++p) {
    // The largest volume and the smallest multiplicity over all phases go into a single estimate,
    // so one row count serves every column.
    v_max = std::max(v_max, codes::Phase_Areas(p).Cell.Cell_Volume);
    m_min = std::min(m_min, std::max(codes::Phase_Areas(p).Space_Group.Multiplicity, 1));
  }
  if (m_min == std::numeric_limits<int>::max()) m_min = 1;
  // The range starts inverted, so the first Laue pattern sets both ends. Without one, s_max stays
  // below s_min and the estimate further down remains 0.
  float s_min = 50.0f, s_max = 0.0f;
  for (int p = 1; p <= nph(); ++p)
    for (int q = 1; q <= npatt(); ++q) {
      if (job::Phase_Pattern(p, q).Contribution != 1 || job::Pattern(q).Uni != 10) continue;
      t.Laue_Phase_Flag[static_cast<std::size_t>(p - 1)] = 1;
      const auto [lo, hi] = s_range(q);
      s_min = std::min(s_min, lo);
      s_max = std::max(s_max, hi);
    }
  // 4-5. The tables keep their size from job to job and grow when a job needs more.
  int P = 0;
  for (int f : t.Laue_Phase_Flag) P += f != 0 ? 1 : 0;
  t.Laue_Phase_Count = P;
  int n_est = 0;
  if (P > 0 && v_max > 0.0f && s_max > s_min)
    n_est = std::max(0, tavelox::reflections::Estimate_Num_Reflections(s_max, v_max, s_min, m_min));
  // Growing either dimension changes the layout, so all five arrays are reassigned and cleared
  // together. When nothing grows, rows of an earlier job remain in place, and readers must stop at
  // Laue_Ref_Count.
  if (n_est > t.Rows || P > t.Columns) {
    t.Rows = std::max(t.Rows, n_est);
    t.Columns = std::max(t.Columns, P);
    const std::size_t size = static_cast<std::size_t>(t.Rows) * static_cast<std::size_t>(t.Columns);
    t.Laue_Hkl.assign(size, {0, 0, 0});
    t.Laue_S.assign(size, 0.0f);
    t.Laue_Ref_Flag.assign(size, 0);
    t.Laue_Ref_Link.assign(size, 0);
    t.Laue_Ref_Work.assign(size, 0.0f);
  }
  // 6.
  std::vector<tavelox::reflections::Hkl_Entry_Type> list(static_cast<std::size_t>(n_est));
  int j = 0;
  for (int p = 1; p <= nph(); ++p) {
    if (t.Laue_Phase_Flag[static_cast<std::size_t>(p - 1)] == 0) continue;
    // Only flagged phases advance j, which makes it equal to laue_column(p).
    ++j;
    int count = 0;
    if (n_est > 0)
      tavelox::reflections::Unique_Hkl_List(codes::Phase_Areas(p).Cell, codes::Phase_Areas(p).Space_Group, true, s_min,
                                            s_max, "S", count, list);
    count = std::clamp(count, 0, std::min(n_est, t.Rows));
    // A full list is the only sign that the estimate may have cut reflections off, so an exact fit
    // raises the warning too.
    if (count == n_est && n_est > 0)
      detail::listing(" => WARNING: the Laue reflections of phase " + std::to_string(p) + " fill their list of " +
                      std::to_string(n_est) + ": reflections beyond it are not generated");
    t.Laue_Ref_Count[static_cast<std::size_t>(p - 1)] = count;
    for (int i = 1; i <= count; ++i) {
      const auto& e = list[static_cast<std::size_t>(i - 1)];
      t.Laue_Hkl[t.at(i, j)] = {e.H[0], e.H[1], e.H[2]};
      t.Laue_S[t.at(i, j)] = e.S;
      t.Laue_Ref_Link[t.at(i, j)] = 0;
      t.Laue_Ref_Flag[t.at(i, j)] = 0;
    }
  }
  // 8.
  for (int q = 1; q <= npatt(); ++q) Laue_Wavelength_Histogram(q);
  // Every reader of this job has run: the next job of the program reads its files anew.
  detail::laue_state().Read_Once.fill(false);
}

// Needs the tables of Laue_Wavelength_Setup. The correction lists are reset and the file is
// written even when no observation qualifies; the counts are then all zero.
void Laue_Wavelength_Histogram(int n) {
  if (n < 1 || n > job::kMaxPatterns) return;
  job::Job_Data& jd = job::Job();
  auto& a = jd.Arrays;
  const job::Pattern_Control& pc = job::Pattern(n);
  Laue_Tables_Type& t = Laue_Tables();
  detail::Laue_State& st = detail::laue_state();
  // 1.
  std::array<float, kLaueHistogramBins> bins{};
  std::array<int, kLaueHistogramBins> counts{};
  // Dividing by 99 puts entry 0 on Lambda_min and entry 99 on Lambda_max. A band from 0.80 to 2.78
  // gives steps of 0.02, and entry 50 lies at 1.80.
  const float delta = (pc.Lambda_max - pc.Lambda_min) / 99.0f;
  for (int i = 0; i < kLaueHistogramBins; ++i) bins[static_cast<std::size_t>(i)] = pc.Lambda_min + static_cast<float>(i) * delta;
  // The lists hold every observation of the pattern (all its phases).
  int total = 0;
  for (int q = 1; q <= job::kMaxPhases; ++q) total += std::max(0, Nrefl_Int(q, n));
  Laue_Correction_Lists_Type& L = st.Lists;
  L.ensure(static_cast<std::size_t>(total));
  L.Count = std::max(0, Nrefl_Int(1, n));
  // The four factors start at 1, which leaves a product unchanged until a correction is stored.
  std::fill(L.Flux.begin(), L.Flux.end(), 1.0f);
  std::fill(L.Absorption.begin(), L.Absorption.end(), 1.0f);
  std::fill(L.Efficiency.begin(), L.Efficiency.end(), 1.0f);
  std::fill(L.Extinction.begin(), L.Extinction.end(), 1.0f);
  std::fill(L.Hkl.begin(), L.Hkl.end(), std::array<int, 3>{0, 0, 0});
  st.Lists_Created = true;
  const bool table = a.IREFS.allocated() && a.IREFS.extent(1) >= static_cast<std::size_t>(n);
  // Without the phase codes each row counts as phase 1, so only that phase can accept
  // observations.
  const bool codes_held = a.Code_ph.allocated() && a.Code_ph.extent(1) >= static_cast<std::size_t>(n);
  // 3.
  for (int j = 1; j <= nph() && table; ++j) {
    const int M = t.Laue_Ref_Count[static_cast<std::size_t>(j - 1)];
    // Skipping M == 0 also protects the address of the first row taken for the span and the
    // percentage, which divides by M.
    if (!(std::abs(job::Phase_Pattern(j, n).Irf) == 4 || jd.Control.Cry == 4) || M == 0) continue;
    const int k = detail::laue_column(j);
    if (k == 0) continue;
    int U = 0, A = 0;
    const int b = Integrated_Block_Offset(j, n);
    const auto& group = codes::Phase_Areas(j).Space_Group;
    // The bisection reads the M values of column k directly, so at() must keep the rows of a
    // column contiguous and the s values ascending.
    const std::span<const float> s_list(&t.Laue_S[t.at(1, k)], static_cast<std::size_t>(M));
    const float dl = pc.Delta_SinL;
    for (int row = b + std::max(0, Nrefl_Int(j, n)); row > b; --row) {
      const std::size_t ri = Row_Index(row, n);
      const int code = codes_held ? static_cast<int>(a.Code_ph(static_cast<std::size_t>(row - 1), static_cast<std::size_t>(n - 1))) : 1;
      // Rows with a nonzero IHKL are not fundamental reflections and are left out of both the
      // histogram and the assignment.
      if (a.IHKL(ri) != 0 || code != j) continue;
      const Decoded_Reflection dr = Decode_Reflection_Code(a.IREFS(ri));
      const int bin = tavelox::maths::Bisect_Table_N(bins, kLaueHistogramBins, REFS(row, 5, n));
      // The clamp puts a wavelength whose index falls outside the table into the first or last bin
      // instead of dropping it.
      ++counts[static_cast<std::size_t>(std::clamp(bin, 1, kLaueHistogramBins) - 1)];
      const float s = REFS(row, 4, n);
      // Both ends of the window are held inside the list. If the upper index comes out as 0, the
      // loop does not run and the observation stays unassigned.
      const int i1 = std::max(tavelox::maths::Bisect_Table_N(s_list, M, s - dl), 1);
      const int i2 = std::min(tavelox::maths::Bisect_Table_N(s_list, M, s + dl), M);
      int found = 0;
      for (int m = i1; m <= i2; ++m) {
        const auto& g = t.Laue_Hkl[t.at(m, k)];
        // The first equivalent in ascending s wins, even if a later one in the window lies closer
        // to the observed s.
        if (tavelox::reflections::Equivalent_Hkl_I({g[0], g[1], g[2]}, dr.H, group, true)) {
          found = m;
          break;
        }
      }
      // The link is stored for a failed search too, with 0 as its value.
      Set_Laue_Observation_Link(row, n, found);
      if (found != 0) {
        t.Laue_Ref_Flag[t.at(found, k)] = 1;
        ++A;
      } else {
        ++U;
      }
    }
    // 3.4
    tio::write_record(tio::kStdOut, " => Unasigned    reflections: " + tio::fmt_i(U, 5));
    tio::write_record(tio::kStdOut, " => Asigned      reflections: " + tio::fmt_i(A, 5));
    tio::write_record(tio::kStdOut, " => Non measured reflections: " + tio::fmt_i(M - A, 5));
    tio::write_record(tio::kStdOut, " => Non measured reflections% " +
                                        tio::fmt_f(100.0f * static_cast<float>(M - A) / static_cast<float>(M), 8, 3));
  }
  // 4.
  const int u = free_unit();
  // The test of u comes first, so open_unit is never called with -1.
  if (u < 0 || tio::open_unit(u, "exp_wavelength_histogram.dat", tio::OpenMode::Write) != 0) {
    detail::listing(" => The file exp_wavelength_histogram.dat cannot be created");
    return;
  }
  tio::write_record(u, tio::fmt_f(pc.Lambda_min, 12, 5) + tio::fmt_f(delta, 12, 5) + tio::fmt_f(pc.Lambda_max, 12, 5) +
                           "  !  Histogram of observed wavelengths");
  for (int r = 0; r < 10; ++r) {
    std::string line;
    for (int c = 0; c < 10; ++c) tio::put_i(line, counts[static_cast<std::size_t>(10 * r + c)], 8);
    tio::write_record(u, line);
  }
  tio::close_unit(u);
}

}  // namespace refine::reflections
