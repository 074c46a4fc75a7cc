// The agreement factors of an integrated-intensity phase in a pattern: the
// observed-calculated groups rebuilt from FF and CORR, the weights of the one
// weight routine (without Rmua and the pattern weight), the sums, RF2, RF2w,
// RF, the reduced chi-square, the fundamental/satellite split and the
// flipping-ratio factors, the screen and listing blocks and the on-line plot
// rows. One pass over the phase's rows with no allocation.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/codes/codes_walk.h"
#include "refine/integrated/integrated.h"
#include "refine/integrated/integrated_internal.h"
#include "refine/job/job_front_end.h"
#include "refine/job/job_run_files.h"
#include "refine/reflections/reflections.h"

namespace refine::integrated {

namespace {

using detail::ix;
namespace tio = tavelox::textio;

constexpr int kListing = 7;
constexpr int kSummary = 8;

// Results that outlive one SX_List object. Mode 0 leaves the largest weighted deviation here for
// the listings of mode 1, and the factors stay readable until the next run over the same phase and
// pattern.
struct List_State {
  std::array<float, static_cast<std::size_t>(job::kMaxPhases) * job::kMaxPatterns> Max_Deviation{};
  std::array<Agreement_Factors, static_cast<std::size_t>(job::kMaxPhases) * job::kMaxPatterns> Factors{};
  std::vector<unsigned char> Seen;  // distinct parameter numbers of a phase (reused)
};
List_State& state() {
  static List_State s;
  return s;
}
// Flat index with the phase running fastest: phase 2 of pattern 3 is at 1 + 2 x kMaxPhases.
// Nothing is checked here, so callers test the ranges first.
std::size_t at(int k, int p) noexcept { return ix(k) + static_cast<std::size_t>(job::kMaxPhases) * ix(p); }

// A record for a unit that is not open is dropped silently, so callers need no test of their own.
void out(int unit, const std::string& text) {
  if (tio::unit_is_open(unit)) tio::write_record(unit, text);
}

// Distinct refined parameter numbers of the phase's atoms and of its slots in the pattern.
int phase_parameter_count(int k, int p) {
  job::Job_Data& j = job::Job();
  const int maxp = std::max(j.Sizes.MaxPARAM, 0);
  std::vector<unsigned char>& seen = state().Seen;
  // One element more than the highest number, so a parameter number is its own index. The buffer
  // only grows, and the fill below clears the marks of the phase before.
  if (seen.size() < static_cast<std::size_t>(maxp) + 1) seen.resize(static_cast<std::size_t>(maxp) + 1);
  std::fill(seen.begin(), seen.end(), 0);
  int count = 0;
  // Counts a number once however many items share it: 3, 3, 7 and 0 count as two, since 0 is not a
  // refined parameter.
  auto mark = [&](int n) {
    if (n >= 1 && n <= maxp && seen[static_cast<std::size_t>(n)] == 0) {
      seen[static_cast<std::size_t>(n)] = 1;
      ++count;
    }
  };
  auto mark_item = [&mark](const codes::Refinable_Item& item) { mark(item.Stored_Number()); };
  codes::For_Each_Atom_Item(k, mark_item);
  codes::For_Each_Phase_Slot_Item(k, p, mark_item);
  return count;
}

std::string G10(float v) { return tio::fmt_g(v, 10, 3); }
std::string G11(float v) { return tio::fmt_g(v, 11, 4); }

// For flipping ratios RF2 and RF2w are printed as the R(1-Flip) factors, because the weighted sum
// W2 is then built on the observation minus 1. RF is printed for single-crystal data only.
void factor_block(int unit, int k, const Agreement_Factors& f, Data_Kind kind) {
  out(unit, " => Phase:" + tio::fmt_i(k, 3));
  if (kind == Data_Kind::Flipping) {
    out(unit, " =>    RFlip-factor      = 100 x      Sum{ |Flipobs-Flipcalc|}   /Sum{ |Flipobs|}        = " + G11(f.RFlip));
    out(unit, " =>    RFlipW-factor     = 100 x SQRT(Sum{w|Flipobs-Flipcalc|^2} /Sum{w|Flipobs|^2})     = " + G11(f.RFlipW));
    out(unit, " =>    R(1-Flip)-factor  = 100 x      Sum{ |Flipobs-Flipcalc|}   /Sum{ |1.0-Flipobs|}    = " + G11(f.RF2));
    out(unit, " =>    R(1-Flip)W-factor = 100 x SQRT(Sum{w|Flipobs-Flipcalc|^2} /Sum{w|1.0-Flipobs|^2}) = " + G11(f.RF2w));
    out(unit, " =>    Chi2(I+/I-)       =           (Sum{w|Flipobs-Flipcalc|^2})/(N-P)                  = " + G11(f.Chi2));
    return;
  }
  out(unit, " =>    RF2 -factor : " + G10(f.RF2));
  out(unit, " =>    RF2w-factor : " + G10(f.RF2w));
  if (kind == Data_Kind::Single_Crystal) out(unit, " =>    RF  -factor : " + G10(f.RF));
  out(unit, " =>    Chi2(Intens): " + G10(f.Chi2));
}

}  // namespace

double detail::Reflection_Scale(int k, int p, int code) noexcept {
  job::Job_Data& j = job::Job();
  const int ndom = std::clamp(job::Phase(k).N_Domains, 0, 24);
  // Without domains the code itself picks the scale slot.
  if (ndom == 0) return j.Phase_Parameters.slot(k, p, Scale_Slot(code)).Value;
  const int m = std::abs(code);
  if (m < 1 || m > ndom) return 0.0;
  double pm = 0.0;
  if (m < ndom) {
    // The population of domain m sits in the slot of table entry m + 1. The last domain has no
    // slot and takes the remainder: with three domains at 0.5 and 0.3 the third gets 0.2, and a
    // scale of 10 gives 2. SX_List::set_up builds its populations by the same rule, so change both
    // together.
    pm = j.Phase_Parameters.slot(k, p, Scale_Code_Table[static_cast<std::size_t>(m + 1)]).Value;
  } else {
    pm = 1.0;
    for (int q = 1; q < ndom; ++q) pm -= j.Phase_Parameters.slot(k, p, Scale_Code_Table[static_cast<std::size_t>(q + 1)]).Value;
  }
  return j.Phase_Parameters.slot(k, p, job::phase_slot::kScale1).Value * pm;
}

Data_Kind Integrated_Data_Kind(int k, int p) noexcept {
  const job::Phase_Pattern_Control& pp = job::Phase_Pattern(k, p);
  // Tested first, so a phase with |iPow| of 2 or more counts as powder whatever its Itypdata. An
  // iPow of 1 or -1 does not.
  if (std::abs(pp.iPow) >= 2) return Data_Kind::Powder;
  if (pp.Itypdata == 2) return Data_Kind::Flipping;
  return Data_Kind::Single_Crystal;
}

float Max_Weighted_Deviation(int k, int p) noexcept {
  if (k < 1 || k > job::kMaxPhases || p < 1 || p > job::kMaxPatterns) return 0.0f;
  return state().Max_Deviation[at(k, p)];
}

// Outside the ranges the reference is to a static empty record, so it stays valid. Inside them it
// is to the stored entry, which the next run for that phase and pattern changes.
const Agreement_Factors& Last_Agreement_Factors(int k, int p) noexcept {
  static const Agreement_Factors none{};
  if (k < 1 || k > job::kMaxPhases || p < 1 || p > job::kMaxPatterns) return none;
  return state().Factors[at(k, p)];
}

namespace {

// The agreement of one phase of a pattern: the steps share the rows' set-up
// and the sums over them.
class SX_List {
 public:
  // Binds references into the job data and the kept state without checking the indices;
  // SX_Reflection_List has to do that before constructing. Writing max_dev changes the entry in
  // List_State directly.
  SX_List(int pattern, int phase, int list_mode)
      : p(pattern),
        k(phase),
        mode(list_mode),
        j(job::Job()),
        a(j.Arrays),
        pc(job::Phase(phase)),
        pp(job::Phase_Pattern(phase, pattern)),
        pat(job::Pattern(pattern)),
        maxr(j.Sizes.MaxREFLX),
        cry4(j.Control.Cry == 4),
        flipping(pp.Itypdata == 2),
        frac(j.Phase_Parameters.slot(phase, pattern, kHalfLambdaSlot)),
        max_dev(state().Max_Deviation[at(phase, pattern)]) {}

  // Mode 0 is the pass of a cycle, mode 1 the final one with listings, and mode 2 computes and
  // stores the factors without reporting them.
  void Run(int plot_argument) {
    set_up();
    // Runs from the last row down. The open members of a group must be met before the row that
    // closes it, and the companion counter must advance in the same order as in the calculation.
    for (int r = last; r >= first; --r) row(r);
    if (mode == 1) close_listings();
    // Stored only after the pass, and only by mode 0, so the final listing can compare its rows
    // with the maximum of the whole phase.
    if (mode == 0) max_dev = static_cast<float>(running);
    pp.SumF2w_Obs = static_cast<float>(W2);
    pp.SumF2w_Obs_Fund = static_cast<float>(W2_f);
    pp.SumF2w_Obs_Sat = static_cast<float>(W2_s);
    if (plot && p == j.Control.Plot_Pattern) {
      j.Sizes.NPTS[ix(p)] = n_pl;
      job::Update_Online_Plot(plot_argument);
    }
    agreement_factors();
    // Comes after the rows, which have put the calculated values into FOBS, and before the mode 2
    // return, so the file is written in every mode.
    if (cry4) Write_Calculated_Intensities(k, p);
    if (mode == 2) return;
    report();
  }

 private:
  void set_up();
  double row_scale(int icod, int iww) const;
  void row(int r);
  void observed(int r, int v, double io, double sigma, double& D);
  void close_listings();
  void agreement_factors();
  void report() const;

  // Members are initialised in this order, not in that of the constructor's list: a, pp and the
  // later ones use j or the indices, so those must stay ahead.
  const int p, k, mode;
  job::Job_Data& j;
  job::Dynamic_Arrays& a;
  const job::Phase_Control& pc;
  job::Phase_Pattern_Control& pp;
  job::Pattern_Control& pat;
  const int maxr;
  const bool cry4, flipping;
  const job::Parameter_Slot& frac;
  float& max_dev;
  // Set-up: populations, rows, the companion switch.
  int ndom = 0, T = 0, first = 0, last = 0, nvk = 0;
  // Indexed from 1 up to the 24 domains. Element 0 stays zero, so a row with code 0 takes no
  // domain intensity.
  std::array<double, 25> pop{};
  bool active = false, plot = false;
  double scale1 = 0.0, running = 0.0, max_listed = 0.0;
  int max_plot = 0, n_pl = 0, companions = 0;
  // The sums.
  double AF = 0, AF2 = 0, AF_f = 0, AF2_f = 0, AF_s = 0, AF2_s = 0;
  // The suffixes f and s split each sum into fundamental rows, with vector number 0, and
  // satellites.
  double X2 = 0, X2_f = 0, X2_s = 0, W2 = 0, W2_f = 0, W2_s = 0;
  // Calculated sum of the group still open; it is carried from row to row until an observation
  // closes it.
  double G = 0.0;
  int group_first = 0;
  // The factors.
  Agreement_Factors f;
  bool zero_denominator = false, no_freedom = false;
};

void SX_List::set_up() {
  ndom = std::clamp(pc.N_Domains, 0, 24);
  if (ndom > 0) {
    double sum = 0.0;
    for (int m = 1; m < ndom; ++m) {
      pop[static_cast<std::size_t>(m)] = j.Phase_Parameters.slot(k, p, Scale_Code_Table[static_cast<std::size_t>(m + 1)]).Value;
      sum += pop[static_cast<std::size_t>(m)];
    }
    pop[static_cast<std::size_t>(ndom)] = 1.0 - sum;
  }
  const int nph = std::clamp(j.Control.Nph, 0, job::kMaxPhases);
  // Summed in a wide type and then cut to the row limit, so large counts cannot overflow T.
  long long total = 0;
  for (int q = 1; q <= nph; ++q) total += std::max(0, reflections::Nrefl_Int(q, p));
  T = static_cast<int>(std::min<long long>(total, maxr));
  const int off = reflections::Integrated_Block_Offset(k, p);
  first = off + 1, last = std::min(off + std::max(0, reflections::Nrefl_Int(k, p)), maxr);
  // A fraction being refined keeps the companions switched on even while its value is zero or
  // below the threshold.
  active = frac.Number != 0 || frac.Value > kHalfLambdaThreshold;
  scale1 = j.Phase_Parameters.slot(k, p, job::phase_slot::kScale1).Value;
  pp.SumF2w_Obs = pp.SumF2w_Obs_Fund = pp.SumF2w_Obs_Sat = 0.0f;
  // Only mode 0 starts the maximum again; the other modes keep the value it left.
  if (mode == 0) max_dev = 0.0f;
  running = max_dev;
  // The plot needs all three profile arrays, since observed writes to each of them for one point.
  plot = pat.Ls2 == 4 && pat.Ipr >= 0 && a.Y.allocated() && a.YC.allocated() && a.TXV.allocated();
  max_plot = std::min(j.Sizes.MaxPOINT, static_cast<int>(a.Y.allocated() ? a.Y.extent(0) : 0));
  // Companions of the phases before this one come first in the calculation's order.
  if (active)
    for (int q = 1; q < k; ++q) {
      // The counter has to start where the earlier phases stopped, otherwise this phase would read
      // their companion rows. Phases whose fraction is off, or whose Irf is not 4 outside Cry 4,
      // are skipped.
      const int qo = reflections::Integrated_Block_Offset(q, p);
      const int qn = std::max(0, reflections::Nrefl_Int(q, p));
      const job::Parameter_Slot& qf = j.Phase_Parameters.slot(q, p, kHalfLambdaSlot);
      if (!(qf.Number != 0 || qf.Value > kHalfLambdaThreshold)) continue;
      if (!(std::abs(job::Phase_Pattern(q, p).Irf) == 4 || cry4) ) continue;
      for (int r = qo + 1; r <= std::min(qo + qn, maxr); ++r)
        if (detail::IWW_Of(r, p) != 0) ++companions;
    }
  if (mode == 1) detail::Listings_Begin(p, k);
  max_listed = max_dev;  // mode 1: the value mode 0 found for this phase
  nvk = std::clamp(pc.Nvk, 0, codes::kMaxVectors);
}

// The scale of a row: the half-wavelength companion's, a domain's
// population, or its data set's.
double SX_List::row_scale(int icod, int iww) const {
  // A row with code 0 that exists only for its companion takes the scale named by IWW. With
  // domains, a code beyond their number gives zero.
  double s = 0.0;
  if (icod == 0 && active)
    s = j.Phase_Parameters.slot(k, p, Scale_Slot(iww)).Value;
  else if (ndom > 0)
    s = std::abs(icod) <= ndom ? scale1 * pop[static_cast<std::size_t>(std::abs(icod))] : 0.0;
  else
    s = j.Phase_Parameters.slot(k, p, Scale_Slot(icod)).Value;
  if (flipping && std::abs(pc.Jbt) == 10) s = 1.0;  // ratios take no scale
  return s;
}

// One row: its calculated intensity into the group's sum; an observation
// closes the group.
void SX_List::row(int r) {
  const std::size_t ri = reflections::Row_Index(r, p);
  const int icod = a.ICOD(ri);
  const int iww = detail::IWW_Of(r, p);
  const int v = a.IHKL.allocated() ? a.IHKL(ri) : 0;
  const double s = row_scale(icod, iww);
  double I = 0.0, l2 = 0.0;
  // A row with code 0 and no active half-wavelength part adds nothing to the group.
  if (!(icod == 0 && !active)) {
    // The calculation counts a companion for every row with IWW set (its n-th at MaxREFLX - T - n).
    if (active && iww != 0) {
      // Advances even if the position below turns out to be unusable, so that later rows keep
      // their own companions.
      ++companions;
      // Companions are stored downwards from below the top T rows. With 1000 rows and T = 300 the
      // first is at 699 and the second at 698; a position under 1 contributes nothing.
      const int c = maxr - T - companions;
      if (c >= 1) {
        const std::size_t ci = reflections::Row_Index(c, p);
        l2 = s * frac.Value * a.CORR(ci) * a.FF(ci);
      }
    }
    I = s * a.CORR(ri) * a.FF(ri) + l2;
    if (cry4) {
      // The observation becomes the calculation, as stored (Delta exactly 0).
      a.FOBS(ri) = static_cast<float>(I);
      // Read back from the single-precision array so that G receives the rounded value that is
      // also taken as the observation. A non-negative value also makes every row close its own
      // group.
      I = a.FOBS(ri);
    }
  }
  G += I;
  detail::Listing_Row row;
  if (mode == 1) {
    const auto dec = reflections::Decode_Reflection_Code(a.IREFS(ri));
    row.r = r;
    row.h = dec.H;
    row.v = v;
    row.code = icod;
    // The decoded indices are whole numbers; a valid vector number adds that vector's components
    // to give the satellite's real position.
    for (std::size_t c = 0; c < 3; ++c) {
      row.hr[c] = static_cast<float>(dec.H[c]);
      if (nvk != 0 && v >= 1 && v <= nvk) row.hr[c] += codes::Phase_Areas(k).Vectors[static_cast<std::size_t>(v)].K[c].Value;
    }
    row.I = I;
    row.l2 = l2;
    row.excluded = icod == 0 && !active;
    row.mag = row.excluded ? 0.0 : s * a.CORR(ri) * job::Reflection_Magnetic(r, p);
  }
  // A negative FOBS marks an open member only when iPow is nonzero; otherwise it is an ordinary
  // observation. With rows of -1, -1 and 250 and calculated values 80, 60 and 100, the third row
  // compares 250 with G = 240.
  const double io = a.FOBS(ri);
  if (io < 0.0 && std::abs(pp.iPow) > 0) {  // a member of an open group
    if (group_first == 0) group_first = r;
    if (mode == 1) detail::Listings_Member(p, k, row);
    return;
  }
  const double sigma = a.SIGM.allocated() ? a.SIGM(ri) : 0.0;
  double D = 0.0;
  // With Rmub = 3 and sigma = 2 an observation of 5 is below 6 and stays out of the sums. It still
  // closes its group, so its calculated part cannot leak into the next one.
  const bool accepted = io >= static_cast<double>(pp.Rmub) * sigma && icod != 0;
  if (accepted) observed(r, v, io, sigma, D);
  if (mode == 0 && std::fabs(D) > running) running = std::fabs(D);
  if (mode == 1) {
    row.excluded = !accepted;
    // Has to precede the reset below, because the listing needs the group's sum and its first row.
    detail::Listings_Closing(p, k, row, G, D, group_first, max_listed);
  }
  G = 0.0;
  group_first = 0;
}

// An accepted observation: the plot row, the sums and the weighted deviation D.
void SX_List::observed(int r, int v, double io, double sigma, double& D) {
  const double delta = io - G;
  // When the plot arrays are full, further observations are left out of the plot but still enter
  // the sums.
  if (plot && n_pl < max_plot) {
    ++n_pl;
    a.Y(ix(n_pl), ix(p)) = static_cast<float>(io);
    a.YC(ix(n_pl), ix(p)) = static_cast<float>(G);
    a.TXV(ix(n_pl), ix(p)) = reflections::REFS(r, 4, p);
  }
  // Works on amplitudes: a negative observation counts as zero and the calculated sum by its
  // absolute value. For 100 against 81, dF is 1 while dI is 19.
  const double dF = std::fabs(std::sqrt(std::max(io, 0.0)) - std::sqrt(std::fabs(G)));
  const double dI = std::fabs(delta);
  AF += dF;
  AF2 += dI;
  (v == 0 ? AF_f : AF_s) += dF;
  (v == 0 ? AF2_f : AF2_s) += dI;
  const Intensity_Weight w =
      Integrated_Intensity_Weight(p, k, io, G, sigma, reflections::REFS(r, 4, p), Weight_Use::Agreement);
  const double qv = w.Factor / w.Variance;
  // Flipping ratios are measured by their distance from 1, the value without any magnetic
  // contrast, so W2 is the denominator of R(1-Flip)W.
  const double Q = flipping ? io - 1.0 : io;
  X2 += qv * delta * delta;
  W2 += qv * Q * Q;
  (v == 0 ? X2_f : X2_s) += qv * delta * delta;
  (v == 0 ? W2_f : W2_s) += qv * Q * Q;
  // The square of D is this observation's term in X2: a difference of 6 with qv = 0.25 gives D = 3
  // and adds 9.
  D = delta * std::sqrt(qv);
}

// The end of the listings, the merging report, the merged magnetic intensities.
void SX_List::close_listings() {
  detail::Listings_End(p, k);
  // The merging report waits for the last phase, since the unit is closed right after it and could
  // take no more records.
  if (std::abs(pat.Fou) == 5 && k == j.Control.Nph && tio::unit_is_open(reflections::kFourierUnit)) {
    reflections::Write_Merging_Report(reflections::kFourierUnit, 1);
    job::Close_Result_Unit(reflections::kFourierUnit);
  }
  if ((std::abs(pc.Jbt) == 1 || std::abs(pc.Jbt) == 5) && pc.Mag_Merge) {
    float rf = 0.0f;
    reflections::Write_Merged_Intensities(p, k, rf);
  }
}

// Factors; a zero denominator gives 0 and one warning line.
void SX_List::agreement_factors() {
  // Anything but a positive denominator, NaN included, takes the zero path and raises the flag
  // that report turns into a warning. A sum of 5 over 200 gives 2.5.
  auto ratio = [&](double num, double den) {
    if (den > 0.0) return static_cast<float>(100.0 * num / den);
    zero_denominator = true;
    return 0.0f;
  };
  auto root_ratio = [&](double num, double den) {
    if (den > 0.0) return static_cast<float>(100.0 * std::sqrt(num / den));
    zero_denominator = true;
    return 0.0f;
  };
  // The observed sums come from the phase's stored totals, not from this pass; only W2 was
  // gathered by the rows.
  f.RF2 = ratio(AF2, pp.SumF2_Obs);
  f.RF = flipping ? 0.0f : ratio(AF, pp.SumF_Obs);
  f.RF2w = root_ratio(X2, W2);
  // Each refined parameter is subtracted once, even if many atoms share it. With 40 observations
  // and 45 parameters the divisor becomes 1 and a warning follows.
  int dof = pp.Nobs_Int - phase_parameter_count(k, p);
  no_freedom = dof <= 0;
  if (no_freedom) dof = 1;
  f.Chi2 = static_cast<float>(X2 / dof);
  if (flipping) {
    // These denominators are held at 1 or more, so they cannot reach the zero-denominator warning.
    f.RFlip = static_cast<float>(100.0 * AF2 / std::max(1.0, static_cast<double>(pp.SumR_Obs)));
    f.RFlipW = static_cast<float>(100.0 * std::sqrt(X2 / std::max(1.0, static_cast<double>(pp.SumRw_Obs))));
  }
  // The split is worked out only with propagation vectors, and each half only if its observed sum
  // exceeds 1; otherwise its factors keep their initial values.
  if (pc.Nvk != 0) {
    if (pp.SumF_Obs_Fund > 1.0f) {
      f.RF_Fund = ratio(AF_f, pp.SumF_Obs_Fund);
      f.RF2_Fund = ratio(AF2_f, pp.SumF2_Obs_Fund);
      f.RF2w_Fund = root_ratio(X2_f, W2_f);
    }
    if (pp.SumF_Obs_Sat > 1.0f) {
      f.RF_Sat = ratio(AF_s, pp.SumF_Obs_Sat);
      f.RF2_Sat = ratio(AF2_s, pp.SumF2_Obs_Sat);
      f.RF2w_Sat = root_ratio(X2_s, W2_s);
    }
  }
  pp.Chi2_Intens = f.Chi2;
  pp.R_Bragg = f.RF2;  // Phase_RF2: RF2, or R(1-Flip) of flipping ratios
  // Stored before any report, so mode 2 callers can also fetch them with Last_Agreement_Factors.
  state().Factors[at(k, p)] = f;
}

// Reports: the screen lines of a cycle (mode 0), the blocks of the end (mode 1).
void SX_List::report() const {
  const Data_Kind kind = Integrated_Data_Kind(k, p);
  if (no_freedom)
    job::Write_Screen_Line(" => Warning: no degrees of freedom (Nobserv - P <= 0) for phase" + tio::fmt_i(k, 3) +
                           " of pattern" + tio::fmt_i(p, 3) + ": Chi2 divided by 1");
  if (zero_denominator)
    job::Write_Screen_Line(" => Warning: a zero sum of observations for phase" + tio::fmt_i(k, 3) + " of pattern" +
                           tio::fmt_i(p, 3) + ": its agreement factors are given as 0");
  // A cycle reports to the screen and the listing unit; the summary unit receives its block only
  // from the final pass.
  if (mode == 0) {
    job::Write_Screen_Line_Value(" => Phase:", k, 0.0f, 1);
    if (kind == Data_Kind::Flipping) {
      job::Write_Screen_Line_Value(" =>    R(Flip)   -factor : ", 0, f.RFlip, 2);
      job::Write_Screen_Line_Value(" =>    R(Flip)W  -factor : ", 0, f.RFlipW, 2);
      job::Write_Screen_Line_Value(" =>    R(1-Flip) -factor : ", 0, f.RF2, 2);
      job::Write_Screen_Line_Value(" =>    R(1-Flip)W-factor : ", 0, f.RF2w, 2);
      job::Write_Screen_Line_Value(" =>    Chi2(I+/I-)       : ", 0, f.Chi2, 2);
    } else {
      job::Write_Screen_Line_Value(" =>    RF2 -factor : ", 0, f.RF2, 2);
      job::Write_Screen_Line_Value(" =>    RF2w-factor : ", 0, f.RF2w, 2);
      if (kind == Data_Kind::Single_Crystal) job::Write_Screen_Line_Value(" =>    RF  -factor : ", 0, f.RF, 2);
      job::Write_Screen_Line_Value(" =>    Chi2(Intens): ", 0, f.Chi2, 2);
    }
    factor_block(kListing, k, f, kind);
    if (kind == Data_Kind::Single_Crystal && pc.Nvk != 0) {
      job::Write_Screen_Line_Value(" => RF2-satellites : ", 0, f.RF2_Sat, 2);
      job::Write_Screen_Line_Value(" => RF -satellites : ", 0, f.RF_Sat, 2);
    }
    return;
  }
  for (int u : {kListing, kSummary}) {
    out(u, "");
    out(u, "     -----------------------------------------------------");
    out(u, "     R-Factors and Chi2 for Integrated Intensity Pattern #" + tio::fmt_i(p, 3));
    out(u, "     -----------------------------------------------------");
  }
  factor_block(kSummary, k, f, kind);
  factor_block(kListing, k, f, kind);
  if (kind == Data_Kind::Single_Crystal && pc.Nvk != 0) {
    for (int u : {kSummary, kListing}) {
      out(u, " =>    RF2 - fundamental reflections: " + G10(f.RF2_Fund));
      out(u, " =>    RF  - fundamental reflections: " + G10(f.RF_Fund));
      out(u, " =>    RF2w- fundamental reflections: " + G10(f.RF2w_Fund));
    }
    for (int u : {kSummary, kListing}) {
      out(u, " =>    RF2 - satellite   reflections: " + G10(f.RF2_Sat));
      out(u, " =>    RF  - satellite   reflections: " + G10(f.RF_Sat));
      out(u, " =>    RF2w- satellite   reflections: " + G10(f.RF2w_Sat));
    }
  }
}

}  // namespace

// Entry point for one phase of one pattern. Indices out of range or missing arrays end it quietly,
// leaving the earlier factors as they were. These tests must stay ahead of the SX_List
// constructor, which binds references by the same indices.
void SX_Reflection_List(int p, int k, int mode, int plot_argument) {
  job::Job_Data& j = job::Job();
  job::Dynamic_Arrays& a = j.Arrays;
  if (p < 1 || p > std::min(j.Sizes.NPATT, job::kMaxPatterns) || k < 1 || k > job::kMaxPhases) return;
  if (!a.IREFS.allocated() || !a.FF.allocated() || !a.CORR.allocated() || !a.FOBS.allocated()) return;
  SX_List(p, k, mode).Run(plot_argument);
}

// Clears the kept deviations and factors so that a new run does not show those of the last one.
// The Seen buffer may stay, because each count clears it first.
void Reset_Integrated_Lists() noexcept {
  detail::Reset_Listings();
  List_State& s = state();
  s.Max_Deviation.fill(0.0f);
  s.Factors.fill(Agreement_Factors{});
}
// Exists for its initialiser, which registers the reset when the program loads; the value itself
// is not read here.
[[maybe_unused]] const bool kRunResetIntegratedLists = job::Register_Run_Reset("integrated.lists", &Reset_Integrated_Lists);

}  // namespace refine::integrated
