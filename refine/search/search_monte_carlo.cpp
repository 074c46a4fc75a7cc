// Monte Carlo and grid search of starting configurations: per phase with
// |Irf| = 4, Nconfg trials drawn between the limits and scored by RF2 =
// 100 sum |Fobs - Y| / W_obs over the last Num_Ref reflections of the phase
// (Y the calculated intensities grouped onto each observation), the Nsolu best
// kept and listed, the best applied and scored over every reflection.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/integrated/integrated.h"
#include "refine/job/job_front_end.h"
#include "refine/reflections/reflections.h"
#include "refine/reflections/reflections_integrated.h"
#include "refine/reflections/reflections_rigid.h"
#include "refine/scattering/scattering.h"
#include "refine/scattering/scattering_magnetic_sf.h"
#include "refine/search/search.h"
#include "refine/search/search_internal.h"

namespace refine::search {

namespace tio = tavelox::textio;
using detail::ix;

namespace {

// Both units are optional outputs: write_unit tests each one before writing, so a run without them
// still puts its messages on the screen.
constexpr int kListingUnit = 7;
constexpr int kSummaryUnit = 8;

// The phase slot of the scale factor that reflection code |c| selects.
int scale_slot(int code) noexcept { return integrated::Scale_Slot(code); }

// A line for a unit that is not open is dropped without a message, so callers need no test of
// their own.
void write_unit(int unit, const std::string& line) {
  if (tio::unit_is_open(unit)) tio::write_record(unit, line);
}
void write_listing(const std::string& line) {
  write_unit(kListingUnit, line);
  write_unit(kSummaryUnit, line);
}

// The atoms of the phases stand one after another in the job, so the sum of the earlier counts is
// the offset of this phase. With counts 3 and 5, phase 3 gets 8 and its first atom is number 9. A
// negative count adds nothing.
int atoms_before(int phase) noexcept {
  int n = 0;
  for (int k = 1; k < phase; ++k) n += std::max(0, job::Phase(k).Nat);
  return n;
}

// Tested before the first trial. A kind that structure_factor has no case for falls to its default
// and gives 0 for every row, which would make the scores meaningless. A kind added here needs a
// case there too.
bool kind_supported(int jbt) noexcept {
  switch (std::abs(jbt)) {
    case 0: case 1: case 4: case 5: case 10: return true;
    default: return false;
  }
}

// The magnetic value M of the phase kinds +-1 and +-10 with a vector.
float magnetic_value(int p, int r, int k, int nsym, int nat, int off, int cen, const std::array<float, 3>& h,
                     float s2) {
  const job::Phase_Control& pc = job::Phase(k);
  float m = 0.0f;
  // The order of the tests decides: a phase with Hel = 2 takes the helical form whatever Isy says,
  // and the chirality mixture is reached only when neither of the first two tests holds.
  if (pc.Hel == 2) {
    scattering::Magnetic_SF_Helical(p, r, k, nsym, nat, off, cen, h, s2, m);
  } else if (pc.Isy == -2) {
    scattering::Magnetic_SF_Basis(p, r, k, nsym, nat, off, cen, h, s2, m);
  } else if (pc.K_Not_Minus_K) {
    // The slot value w is the weight of the second chirality. Both are computed in full for the
    // same row and mixed linearly: with w = 0.25, m1 = 100 and m2 = 60 the result is 75 + 15 = 90.
    const float w = job::Phase_Slot(k, p, job::phase_slot::kChiralFraction).Value;
    float m1 = 0.0f, m2 = 0.0f;
    scattering::Magnetic_SF_Moments(p, r, k, nsym, nat, off, cen, h, s2, m1);
    scattering::Magnetic_SF_Options o;
    o.Chirality_Flag = true;
    scattering::Magnetic_SF_Moments(p, r, k, nsym, nat, off, cen, h, s2, m2, o);
    m = (1.0f - w) * m1 + w * m2;
  } else {
    scattering::Magnetic_SF_Moments(p, r, k, nsym, nat, off, cen, h, s2, m);
  }
  return m;
}

// I_F of row r by the phase kind; magnetic parts to the magnetic store.
float structure_factor(int p, int r, int k, int nat, int off, const std::array<int, 3>& ih, int kv,
                       const std::array<float, 3>& h, float s2) {
  const job::Phase_Control& pc = job::Phase(k);
  const int nsym = pc.Nsym, cen = pc.Cen;
  float f = 0.0f;
  switch (pc.Jbt) {
    case 0: scattering::Nuclear_SF_Crystal(p, r, k, nsym, nat, off, cen, h, s2, f); break;
    case 4: reflections::Nuclear_SF_Rigid_Body(p, r, k, nsym, nat, off, cen, h, s2, f); break;
    case 1: case -1:
      f = magnetic_value(p, r, k, nsym, nat, off, cen, h, s2);
      job::Store_Reflection_Magnetic(r, p, f);
      break;
    case 5: case -5:
      scattering::Magnetic_SF_User(p, r, k, nsym, nat, off, cen, ih, h, s2, f);
      job::Store_Reflection_Magnetic(r, p, f);
      break;
    case 10: case -10:
      // A row with a vector has only a magnetic part here. A row without one has the nuclear part,
      // and the magnetic part is added when the phase has magnetic matrices, a nonzero Isy and Nvk
      // = 0.
      if (kv != 0) {
        f = magnetic_value(p, r, k, nsym, nat, off, cen, h, s2);
        job::Store_Reflection_Magnetic(r, p, f);
      } else {
        scattering::Nuclear_SF_Crystal(p, r, k, nsym, nat, off, cen, h, s2, f);
        float m = 0.0f;
        if (pc.MagMat >= 1 && pc.Isy != 0 && pc.Nvk == 0) {
          if (pc.Isy == -2)
            scattering::Magnetic_SF_Basis(p, r, k, nsym, nat, off, cen, h, s2, m);
          else
            scattering::Magnetic_SF_Moments(p, r, k, nsym, nat, off, cen, h, s2, m);
        }
        // m is passed on even when it stayed 0, so the row does not keep the magnetic value of an
        // earlier trial. The store gets the magnetic part alone, while f returns the sum of both.
        job::Store_Reflection_Magnetic(r, p, m);
        f += m;
      }
      break;
    default: break;
  }
  return f;
}

// Returns a reference to the one static pointer, so that Set_Trial_Log can assign through it and
// the search can read it. Null, the starting value, means no log. The vector belongs to the caller
// and must outlive the search, or be unset first with null.
std::vector<float>*& trial_log() noexcept {
  static std::vector<float>* log = nullptr;
  return log;
}

std::string banner_text() {
  return job::Job().Control.Cry == -2 ? " **** GRID SEARCH FOR STARTING CONFIGURATION ****"
                                      : " **** MONTECARLO SEARCH FOR STARTING CONFIGURATION ****";
}

// Lists the filled columns in their stored order, which is best first. The costs shown are those
// of the scoring range, as the search calls this before the phase is scored over every reflection.
void list_solutions(int phase, int nref) {
  const int filled = Filled_Solutions();
  job::Write_Screen_Line(" ");
  job::Write_Screen_Line_Value("     => BEST STARTING CONFIGURATIONS FOR PHASE:", phase, 0.0f, 1);
  write_listing(" ");
  write_listing("     => BEST STARTING CONFIGURATIONS FOR PHASE:" + tio::fmt_i(phase, 3));
  write_listing(" ");
  const std::string refs = " -> Configuration parameters (" + tio::fmt_i(nref, 6) + " reflections):";
  job::Write_Screen_Line(refs);
  write_unit(kListingUnit, refs);
  write_unit(kListingUnit, " ");
  write_unit(kSummaryUnit, refs);
  write_unit(kSummaryUnit, " ");
  for (int s = 1; s <= filled; ++s) {
    const std::string head = " Sol#:" + tio::fmt_i(s, 2) + " RF2=" +
                             tio::fmt_f(Solutions().Best_Solution_Costs[ix(s)], 8, 3) + " :: ";
    job::Write_Screen_Line(" ");
    job::Write_Screen_Line(head);
    write_unit(kListingUnit, " ");
    write_unit(kListingUnit, head);
    write_unit(kSummaryUnit, " ");
    write_unit(kSummaryUnit, head);
    for (const std::string& line : detail::parameter_table(s, "  ")) {
      job::Write_Screen_Line(line);
      write_listing(line);
    }
  }
}

}  // namespace

// Gives the denominator of RF2. An empty range (first > last) returns 0, which the search takes as
// a reason to skip the phase.
double detail::observed_sum(int p, int k, int first, int last) {
  const auto& a = job::Job().Arrays;
  const float rmub = job::Phase_Pattern(k, p).Rmub;
  double w = 0.0;
  for (int r = first; r <= last; ++r) {
    const std::size_t ri = reflections::Row_Index(r, p);
    const float fo = a.FOBS(ri);
    // With Rmub = 2 and a sigma of 3 the threshold is 6: an observation of 5 is left out and one
    // of 7 is added. The second test keeps negative values out when the threshold itself is
    // negative.
    if (fo >= rmub * a.SIGM(ri) && fo > 0.0f) w += fo;
  }
  return w;
}

void Set_Trial_Log(std::vector<float>* log) noexcept { trial_log() = log; }

// Works in two passes over the same rows. The first stores FF for each row and sums the calculated
// total, from which the ratio follows; the second needs that ratio to compare with the
// observations. The ratio is only returned: the scale slots stay as they are until the caller
// changes them.
float Score_Configuration(int pattern, int phase, int first, int last, double w_obs, float& ratio) {
  auto& j = job::Job();
  auto& a = j.Arrays;
  const int p = pattern, k = phase;
  const job::Phase_Pattern_Control& pp = job::Phase_Pattern(k, p);
  const int off = atoms_before(k), nat = std::max(0, job::Phase(k).Nat);
  std::array<float, 6> m{};
  for (int s = 0; s < 6; ++s)
    m[static_cast<std::size_t>(s)] = job::Phase_Slot(k, p, job::phase_slot::kCellFirst + s).Value;
  // Without the IHKL array every row counts as having no vector, and the array is then not read.
  const bool ihkl = a.IHKL.allocated();
  // Moments are converted once per evaluation of a configuration.
  scattering::Clear_Moments_Prepared();
  double tcalc = 0.0;
  for (int r = last; r >= first; --r) {
    const std::size_t ri = reflections::Row_Index(r, p);
    // Rows with code 0 are left out here and again in the second pass. The two tests must agree,
    // since FF of a skipped row is not computed for this configuration.
    if (a.ICOD(ri) == 0) continue;
    const reflections::Decoded_Reflection dec = reflections::Decode_Reflection_Code(a.IREFS(ri));
    const int kv = ihkl ? a.IHKL(ri) : 0;
    std::array<float, 3> h = {static_cast<float>(dec.H[0]), static_cast<float>(dec.H[1]),
                              static_cast<float>(dec.H[2])};
    // The row holds the integer indices and the vector is added to them: (1, 0, 0) with a vector
    // (0.5, 0, 0) gives h = (1.5, 0, 0). The integers in dec.H stay unshifted and are passed on
    // beside h.
    if (kv != 0 && kv <= codes::kMaxVectors) {
      const auto& v = codes::Vector(k, kv).K;
      for (std::size_t i = 0; i < 3; ++i) h[i] += v[i].Value;
    }
    // A quarter of the quadratic form of the six cell slots. With m[0] = m[1] = 0.04, m[5] = 0 and
    // h = (1, 1, 0) it is 0.25 * 0.08 = 0.02. Note the order of the mixed terms: slot 3 goes with
    // h[1]h[2], slot 4 with h[0]h[2], slot 5 with h[0]h[1].
    const float s2 = 0.25f * (m[0] * h[0] * h[0] + m[1] * h[1] * h[1] + m[2] * h[2] * h[2] + m[3] * h[1] * h[2] +
                              m[4] * h[0] * h[2] + m[5] * h[0] * h[1]);
    a.FF(ri) = structure_factor(p, r, k, nat, off, dec.H, kv, h, s2);
    // With Jtyp = -1 the wavelength differs from row to row and comes from the reflection table;
    // otherwise the pattern's single value serves all rows.
    const float lambda = pp.Jtyp == -1 ? reflections::REFS(r, 5, p) : pp.Lambda;
    // Keep this between the store of FF(ri) and the use of CORR(ri) in the sum below.
    reflections::Extinction_Correction(p, r, k, h, s2, lambda);
    const float scale = job::Phase_Slot(k, p, scale_slot(a.ICOD(ri))).Value;
    tcalc += static_cast<double>(scale) * a.FF(ri) * a.CORR(ri);
  }
  ratio = 1.0f;
  // An observed sum of 500 against a calculated one of 250 gives a ratio of 2. With Nscalef = 0
  // the scales are held and the ratio stays 1; it also stays 1 when nothing was calculated, which
  // avoids a division by zero.
  if (j.Control.Nscalef != 0 && tcalc != 0.0) ratio = static_cast<float>(w_obs / tcalc);
  const float rmub = pp.Rmub;
  double y = 0.0, d = 0.0;
  // The descending order matters: an observation stands on the lowest row of its group, so the
  // calculated parts of the rows above it must be gathered before it is reached.
  for (int r = last; r >= first; --r) {
    const std::size_t ri = reflections::Row_Index(r, p);
    if (a.ICOD(ri) == 0) continue;
    const float scale = job::Phase_Slot(k, p, scale_slot(a.ICOD(ri))).Value;
    y += static_cast<double>(ratio) * scale * a.CORR(ri) * a.FF(ri);
    // A row below the threshold leaves its part in y for the next observation. If row 5 adds 10
    // without an accepted observation and row 4 adds 20 with FOBS = 35, then y is 30, d grows by 5
    // and y starts again from 0.
    if (a.FOBS(ri) >= rmub * a.SIGM(ri)) {
      d += std::fabs(static_cast<double>(a.FOBS(ri)) - y);
      y = 0.0;
    }
  }
  // The 0 for an empty observed sum only avoids the division. As a score it would beat every real
  // one, which is why the search leaves such a phase before its first trial.
  return w_obs > 0.0 ? static_cast<float>(100.0 * d / w_obs) : 0.0f;
}

// For each phase in turn it draws, scores and ranks the trials, applies the best, scores it again
// over all rows and carries the ratio into the scales. The solution files are written once, after
// the last phase.
void Monte_Carlo_Search(int pattern) {
  auto& j = job::Job();
  const int p = pattern;
  if (p < 1 || p > std::min(j.Sizes.NPATT, job::kMaxPatterns) || !j.Arrays.ICOD.allocated() ||
      !j.Arrays.IANA.allocated()) {
    job::Write_Screen_Line_Value(" => Monte Carlo search: no reflections of pattern ", p, 0.0f, 1);
    return;
  }
  // Seeded once, ahead of the phase loop, so a phase's draws depend on the phases searched before
  // it as well as on the seed.
  const std::int32_t seed = j.Control.Seed_Random;
  job::Init_Random_Seed(std::span<const std::int32_t>(&seed, 1));
  const bool derivative_switch = j.Cycle.Derivative_Switch;
  // Turned off for all the scoring and put back at the end. Skipped phases use continue, so they
  // too reach the line that restores it; a return added inside the loop would leave it off.
  j.Cycle.Derivative_Switch = false;
  const int nsolu = std::clamp(j.Control.Nsolu, 0, kSolutionsKept);
  const std::string banner = banner_text();
  for (int k = 1; k <= std::clamp(j.Control.Nph, 0, job::kMaxPhases); ++k) {
    const int off = atoms_before(k), nat = std::max(0, job::Phase(k).Nat);
    const int n = reflections::Nrefl_Int(k, p);
    const int first = reflections::Integrated_Block_Offset(k, p) + 1;
    const int last = n + first - 1;
    if (std::abs(job::Phase_Pattern(k, p).Irf) != 4) continue;
    // The scoring count of this phase; the user's Num_Ref stays in the job.
    int nref = j.Control.Num_Ref;
    // A count that is zero, negative or larger than the block means all n rows. An empty block
    // gives nref = 0, and the zero observed sum further down then skips the phase.
    if (nref <= 0 || nref > n) {
      nref = n;
      job::Write_Screen_Line_Value(" -> Reflections used in the search of this phase (Num_Ref replaced): ", nref, 0.0f,
                                   1);
    }
    if (!kind_supported(job::Phase(k).Jbt)) {
      job::Write_Screen_Line_Value(" -> Phase kind (Jbt) without a search structure factor, phase skipped: ",
                                   job::Phase(k).Jbt, 0.0f, 1);
      continue;
    }
    // The scoring rows are the end of the block: with first = 101, n = 200 and nref = 50, last is
    // 300 and start is 251.
    const int start = std::max(first, last - nref + 1);
    const double w_range = detail::observed_sum(p, k, start, last);
    if (w_range <= 0.0) {
      job::Write_Screen_Line_Value(" -> No observed intensity in the scoring range, search skipped for phase: ", k,
                                   0.0f, 1);
      continue;
    }
    // Costs of different phases cannot be ranked together, so each phase starts with an empty
    // store.
    Clear_Solution_Store();
    int accepted = 0;
    float ratio = 1.0f;
    for (int c = 1; c <= j.Control.Nconfg; ++c) {
      ++j.Cycle.Cycle_Number;
      Apply_Random_Configuration(p, k, off, nat);
      const float rf2 = Score_Configuration(p, k, start, last, w_range, ratio);
      if (trial_log() != nullptr) trial_log()->push_back(rf2);
      int pos = 0;
      // Finds the first column with a worse cost: with 5, 8 and 12 stored, a trial of 7 goes to
      // column 2. An equal cost does not displace a stored one, and a NaN score is never kept
      // because the comparison is false. With nsolu = 0 no trial is kept.
      for (int s = 1; s <= nsolu; ++s)
        if (Solutions().Best_Solution_Costs[ix(s)] > rf2) {
          pos = s;
          break;
        }
      if (pos == 0) continue;
      // Repeats the banner before the 1st, 5th, 9th and so on of the kept trials, not of all
      // trials.
      if (accepted % 4 == 0) {
        job::Write_Screen_Line(" ");
        job::Write_Screen_Line(banner);
        job::Write_Screen_Line(" ");
      }
      ++accepted;
      job::Write_Screen_Line(" ");
      job::Write_Screen_Line(" => RF2-Factor for the best" + tio::fmt_i(pos, 2) + "th solution: " +
                             tio::fmt_f(rf2, 8, 3));
      Store_Solution(p, pos, c, k, off, nat, rf2, 1);
    }
    // The final pass.
    ++j.Cycle.Cycle_Number;
    if (Filled_Solutions() == 0)
      job::Write_Screen_Line(" -> No configuration was kept: the phase keeps its starting values");
    else
      Apply_Best_Solution(p, k, off, nat);
    // The denominator must cover the same rows as the final pass, so w_range cannot be used here.
    // The stored sum is taken when it is positive, otherwise the sum is formed over the whole
    // block.
    double w_all = job::Phase_Pattern(k, p).SumF2_Obs;
    if (w_all <= 0.0) w_all = detail::observed_sum(p, k, first, last);
    list_solutions(k, nref);
    const float rf2 = Score_Configuration(p, k, first, last, w_all, ratio);
    job::Write_Screen_Line(" ");
    job::Write_Screen_Line(" => RF2-Factor for the best solution (all reflections): " + tio::fmt_f(rf2, 8, 3));
    job::Write_Screen_Line(" ");
    // The ratio is the one the final pass has just set, not that of the last trial. All six scale
    // slots take the same factor, so their proportions hold: with a ratio of 2, scales 1.5 and 3
    // become 3 and 6.
    if (j.Control.Nscalef != 0)
      for (int s : {job::phase_slot::kScale1, job::phase_slot::kScale2, job::phase_slot::kScale3,
                    job::phase_slot::kScale4, job::phase_slot::kScale5, job::phase_slot::kScale6})
        job::Phase_Slot(k, p, s).Value *= ratio;
  }
  j.Cycle.Derivative_Switch = derivative_switch;
  // This also changes the atoms: each filled solution is put into them before its file is written,
  // ending with the lowest filled column.
  Write_Solution_Phase_Blocks(p);
}

}  // namespace refine::search
