// The profile file of a refinement: observed, calculated, difference and
// background profiles, the Bragg markers of the average cell and those of
// the background patterns' reflection files; and the average cell derived
// from a cyclic list of layers and the stacking vectors.
#include <algorithm>
#include <cmath>
#include <limits>

#include "crystal/reflections.h"
#include "foundations/maths_state.h"
#include "laminex/driver/laminex_driver.h"
#include "laminex/driver/laminex_driver_internal.h"

namespace laminex {

namespace pt = tavelox::patterns;
namespace tx = tavelox::textio;
using detail::F;

// Adds the stacking vectors of n successive steps through list and turns the sum into a cell. To
// close a cycle the list needs n + 1 entries with the first repeated at the end. The metric and
// the summed vector are left in the driver state and the cell in aver_cell; if done comes back
// false, aver_cell is unchanged.
void Calc_Average_Cell(int n, std::span<const int> list, bool& done) {
  done = true;
  Driver_State& dr = Driver();
  Input_State& st = Laminex_State();
  const Stacking_Data& d = st.data;
  const double a = d.cell_a, b = d.cell_b, c = d.cell_c, g = d.cell_gamma;
  // The metric tensor of the layer cell, with gamma in radians. The c axis is perpendicular to a
  // and b, so its cross terms stay zero.
  auto& G = dr.layer_metric;
  G = {};
  G[0][0] = static_cast<float>(a * a);
  G[1][1] = static_cast<float>(b * b);
  G[2][2] = static_cast<float>(c * c);
  G[0][1] = G[1][0] = static_cast<float>(a * b * std::cos(g));
  std::array<float, 3> v{};
  const int nt = d.layer_type_count;
  // The second condition keeps k + 1 inside the list if it is shorter than n + 1.
  for (int k = 0; k < n && k + 1 < static_cast<int>(list.size()); ++k) {
    const int i = list[static_cast<std::size_t>(k)], j = list[static_cast<std::size_t>(k + 1)];
    if (i < 1 || i > nt || j < 1 || j > nt) continue;  // the reader keeps layers within the job
    const auto& R = d.Stacking_Vector[Stacking_Data::pair(i, j)];
    for (std::size_t q = 0; q < 3; ++q) v[q] = static_cast<float>(static_cast<double>(v[q]) + R[q]);
  }
  // The sum covers the whole cycle, in fractions of the layer cell, and whole lateral translations
  // are not removed: steps (1/3, 2/3, 1) and (2/3, 1/3, 1) give (1, 1, 2), which tilts the
  // resulting c axis.
  dr.average_c = v;
  Laminex_Console(F("(a,3f12.5)", {" => The average c vector is ", v[0], v[1], v[2]}));
  std::array<float, 3> Gv{};
  for (std::size_t r = 0; r < 3; ++r)
    for (std::size_t q = 0; q < 3; ++q) Gv[r] += G[r][q] * v[q];
  // The length is the root of v G v. The lower bound 0 absorbs a slightly negative rounding
  // result, and as the first argument of std::max it also replaces a NaN, which then ends in the
  // branch below.
  const float cc = std::sqrt(std::max(0.0f, v[0] * Gv[0] + v[1] * Gv[1] + v[2] * Gv[2]));
  auto& cell = st.calc.aver_cell;
  if (!(cc > 0.0f)) {
    // No stack height: the angles would be undefined.
    Laminex_Console(" => The average c vector has no length: no average cell is calculated");
    done = false;
    return;
  }
  // Gv[1] and Gv[0] are the dot products of the new c vector with b and a, so dividing by the
  // lengths gives the cosines of alpha and beta. A vector along c alone gives 0 for both, hence 90
  // degrees.
  float xa = Gv[1] / (static_cast<float>(b) * cc), xb = Gv[0] / (static_cast<float>(a) * cc);
  cell = {static_cast<float>(a),
          static_cast<float>(b),
          cc,
          tavelox::maths::ArcCos_Deg_sp(xa),
          tavelox::maths::ArcCos_Deg_sp(xb),
          static_cast<float>(g * d.to_deg)};
}

// Writes the profile to unit, which must already be open for writing. Along the way it may
// recalculate the average cell, and it replaces the Bragg lists in the driver state. It returns
// false only for a pattern that is not finite, before any record is written.
bool Write_Prf(const pt::Diffraction_Pattern_Type& pat, int unit) {
  Driver_State& dr = Driver();
  Input_State& st = Laminex_State();
  Calculation_Settings& c = st.calc;
  const Faulted_Crystal_Type& job = st.job;
  // The shortest array sets the number of points, so every index below is valid in all four.
  const int npts = std::min({pat.Npts, static_cast<int>(pat.X.size()), static_cast<int>(pat.Y.size()),
                             static_cast<int>(pat.Ycalc.size()), static_cast<int>(pat.Bgr.size())});
  float M = -std::numeric_limits<float>::max();
  for (int i = 0; i < npts; ++i)
    M = std::max({M, pat.Y[static_cast<std::size_t>(i)], pat.Ycalc[static_cast<std::size_t>(i)]});
  // NaN needs its own pass because the comparisons inside std::max are false for it and can skip
  // it. The test of M then catches an infinite maximum in the observed data.
  bool finite = true;
  for (int i = 0; i < npts; ++i) finite = finite && std::isfinite(pat.Ycalc[static_cast<std::size_t>(i)]);
  if (!finite || !std::isfinite(M)) {
    Laminex_Console(" => ERROR: the calculated pattern is not finite: no profile file is written");
    return false;
  }
  // A cell may be supplied with the job or calculated here; if the calculation fails, a supplied
  // one still counts.
  bool have_cell = c.req_avercell;
  if (c.req_calcavercell) {
    Laminex_Console(" => Calculating average cell ... ");
    std::vector<int> list = c.aver_layers;
    // Repeating the first layer closes the cycle: layers 1 2 become 1 2 1, giving the two steps 1
    // to 2 and 2 to 1.
    if (!list.empty()) list.push_back(list.front());
    bool done = true;
    Calc_Average_Cell(static_cast<int>(c.aver_layers.size()), list, done);
    if (done) {
      tavelox::cell::Set_Unit_Cell({c.aver_cell[0], c.aver_cell[1], c.aver_cell[2]},
                                   {c.aver_cell[3], c.aver_cell[4], c.aver_cell[5]}, c.aver_cell_record);
      const auto& L = c.aver_cell_record.Cell_Lengths;
      const auto& A = c.aver_cell_record.Cell_Angles;
      Laminex_Console(" => The average cell is:");
      Laminex_Console(F("(a,f12.5,a,f12.5,a,f12.5)", {"    a=    ", L[0], "    b=   ", L[1], "   c=    ", L[2]}));
      Laminex_Console(F("(a,f12.5,a,f12.5,a,f12.5)", {"    alpha=", A[0], "    beta=", A[1], "   gamma=", A[2]}));
      have_cell = true;
    } else {
      have_cell = c.req_avercell;
    }
  }
  // Emptied even when no markers are requested, so that those of an earlier call are not written
  // again.
  dr.bragg_count = 0;
  dr.bragg_hkl.clear();
  dr.bragg_two_theta.clear();
  if (have_cell && c.req_spgr) {
    Laminex_Console(" => Writting Bragg positions ... ");
    const float lambda1 = static_cast<float>(st.data.lambda);
    // The list reaches 2 degrees in two-theta beyond the pattern, and halving gives theta: an
    // upper end of 90 yields 46.
    const float theta_lim = (c.th2_max_deg + 2.0f) * 0.5f;
    const float s_max = tavelox::maths::Sin_Deg_sp(theta_lim) / lambda1;
    const int n_est = tavelox::reflections::Estimate_Num_Reflections(s_max, c.aver_cell_record.Cell_Volume,
                                                                     std::nullopt, c.aver_spg.Multiplicity);
    // The estimate can fall short of the reflections there are: a full list
    // is listed again with more room, so that no marker is lost.
    std::vector<tavelox::reflections::Hkl_Entry_Type> work(static_cast<std::size_t>(std::max(n_est, 0) + 8));
    int count = 0;
    for (;;) {
      tavelox::reflections::Unique_Hkl_List(c.aver_cell_record, c.aver_spg, true, 0.0f, s_max, "s", count, work);
      count = std::clamp(count, 0, static_cast<int>(work.size()));
      // A list that does not fill its room is complete. A full one may be cut short, so the room
      // doubles, until it exceeds 4000000 entries and the list is taken as it is.
      if (count < static_cast<int>(work.size()) || work.size() > 4000000) break;
      work.resize(2 * work.size());
    }
    dr.bragg_count = count;
    dr.bragg_hkl.resize(static_cast<std::size_t>(count));
    dr.bragg_two_theta.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      const auto& e = work[static_cast<std::size_t>(i)];
      // S is sin(theta) / lambda, the same quantity as s_max, so two-theta is twice the arcsine of
      // lambda * S, moved by the zero shift.
      dr.bragg_two_theta[static_cast<std::size_t>(i)] = static_cast<float>(
          job.zero_shift + 2.0 * tavelox::maths::ArcSin_Deg_dp(st.data.lambda * static_cast<double>(e.S)));
      dr.bragg_hkl[static_cast<std::size_t>(i)] = {e.H[0], e.H[1], e.H[2]};
    }
  }
  // phases: 1 the average cell, then each background pattern with reflections
  std::vector<int> phase_count = {dr.bragg_count}, phase_pattern = {0};
  const Background_Reflections& br = dr.bgr_refl;
  // At most 16 phases are kept, the average cell included. Patterns without a reflection file are
  // skipped, so phase_pattern records the pattern number counted from 1: with files for patterns 1
  // and 3 it holds 0, 1, 3.
  if (job.bgr_patterns)
    for (int p = 0; p < std::min(job.n_bgr_patterns, kMaxBgrPatterns) && phase_count.size() < 16; ++p) {
      const bool named = p < static_cast<int>(job.bgr_hkl_file.size()) &&
                         !detail::Trim(job.bgr_hkl_file[static_cast<std::size_t>(p)]).empty();
      if (!named) continue;
      phase_count.push_back(p < static_cast<int>(br.count.size()) ? br.count[static_cast<std::size_t>(p)] : 0);
      phase_pattern.push_back(p + 1);
    }
  // scale
  float s = 1.0f;
  while (!(M < 1.0e6f)) {
    s = 0.1f * s;
    M = M * s;
  }
  // Decimals are given up as the maximum grows so that values still fit in 8 characters: a maximum
  // of 2500 selects f8.2.
  const char* fmt = M < 100.0f      ? "(f12.4,4(a,f8.4))"
                    : M < 1000.0f   ? "(f12.4,4(a,f8.3))"
                    : M < 10000.0f  ? "(f12.4,4(a,f8.2))"
                    : M < 100000.0f ? "(f12.4,4(a,f8.1))"
                                    : "(f12.4,4(a,f8.0))";
  const tx::Format data_format = tx::Format::parse(fmt);
  const std::string tab = "\t";
  const int nphase = static_cast<int>(phase_count.size());
  const int nexcl = static_cast<int>(std::min(c.excl_low.size(), c.excl_high.size()));
  tx::write_record(unit, detail::Right_Trim(pat.Title.view()));
  tx::write_record(unit, F("(i3,i7,5f12.5,i5)", {nphase, npts, static_cast<float>(st.data.lambda),
                                                 static_cast<float>(st.data.lambda2), 0.0f, 0.0f, 0.0f, 0}));
  auto i6 = [](int v) { return F("(i6)", {v}); };
  // The counts are followed by as many zeros. Beyond 8 phases they take two records: 10 phases
  // give 8 counts and 8 zeros, then 2 and 2. The number of excluded regions always closes the last
  // record.
  if (nphase <= 8) {
    std::string line;
    for (int q = 0; q < nphase; ++q) line += i6(phase_count[static_cast<std::size_t>(q)]);
    for (int q = 0; q < nphase; ++q) line += i6(0);
    tx::write_record(unit, line + i6(nexcl));
  } else {
    std::string first, second;
    for (int q = 0; q < 8; ++q) first += i6(phase_count[static_cast<std::size_t>(q)]);
    for (int q = 0; q < 8; ++q) first += i6(0);
    for (int q = 8; q < nphase; ++q) second += i6(phase_count[static_cast<std::size_t>(q)]);
    for (int q = 8; q < nphase; ++q) second += i6(0);
    tx::write_record(unit, first);
    tx::write_record(unit, second + i6(nexcl));
  }
  for (int r = 0; r < nexcl; ++r)
    tx::write_record(
        unit, F("(2f14.5)", {c.excl_low[static_cast<std::size_t>(r)], c.excl_high[static_cast<std::size_t>(r)]}));
  tx::write_record(unit, " 2Theta" + tab + "Yobs" + tab + "Ycal" + tab + "Yobs-Ycal" + tab + "Backg" + tab + "Posr" +
                             tab + "(hkl)" + tab + "K");
  const float ymin = pat.Y_Min;
  for (int i = 0; i < npts; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    const float x = pat.X[k];
    bool excluded = false;
    for (int r = 0; r < nexcl; ++r)
      if (c.excl_low[static_cast<std::size_t>(r)] <= x && x <= c.excl_high[static_cast<std::size_t>(r)])
        excluded = true;
    // Points in an excluded region, limits included, get a zero difference, so the difference
    // curve runs flat there.
    const float diff = excluded ? 0.0f : s * (pat.Y[k] - pat.Ycalc[k]);
    // The difference is lowered by a quarter of the maximum to lie under the profiles: with M =
    // 1000 its zero line is at -250.
    tx::write_record(unit, tx::write(data_format, {x, tab, s * pat.Y[k], tab, s * pat.Ycalc[k], tab, diff - 0.25f * M,
                                                   tab, s * pat.Bgr[k] - 0.25f * s * ymin}));
  }
  // Spacing of the marker rows, a sixteenth of M cut to an integer. M = 1000 gives 62, so the
  // average cell's markers sit at 0 and those of the next phases at -62 and -124.
  const int t = static_cast<int>(0.0625f * M);
  auto marker = [&](float pos, int offset, const std::array<int, 3>& h) {
    std::string line = F("(f12.4)", {pos});
    // Four blank columns stand in for the intensities, so that the offset falls under Posr.
    for (int q = 0; q < 4; ++q) line += tab + "        ";
    line += tab + F("(i8)", {offset}) + tab + "(" + F("(3i3)", {h[0], h[1], h[2]}) + ")" + tab + F("(2i3)", {0, 1});
    tx::write_record(unit, line);
  };
  for (int i = 0; i < dr.bragg_count; ++i)
    marker(dr.bragg_two_theta[static_cast<std::size_t>(i)], 0, dr.bragg_hkl[static_cast<std::size_t>(i)]);
  for (int q = 1; q < nphase; ++q) {
    const int p = phase_pattern[static_cast<std::size_t>(q)] - 1;
    for (int j = 0; j < phase_count[static_cast<std::size_t>(q)]; ++j) {
      // The reflections of all patterns share flat arrays with br.room places per pattern: with
      // room 100, entry 5 of the pattern with p = 2 is at 205.
      const std::size_t at =
          static_cast<std::size_t>(p) * static_cast<std::size_t>(br.room) + static_cast<std::size_t>(j);
      // The zero shift is added here for the background patterns; the average cell's positions
      // already contain it.
      marker(job.zero_shift + br.position[at], -q * t, br.hkl[at]);
    }
  }
  return true;
}

}  // namespace laminex
