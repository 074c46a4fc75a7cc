// The LMA refinement: recomputation switches, the model function handed to
// the least-squares engine, the calculated pattern with its background and
// agreement factors, the resampling with aberrations, the final shifts and
// the driver's steps around the fit (reports, profile file, updated input).
#include <algorithm>
#include <cmath>
#include <sstream>

#include "foundations/maths_spline.h"
#include "foundations/maths_state.h"
#include "laminex/driver/laminex_driver.h"
#include "laminex/driver/laminex_driver_internal.h"
#include "patterns/lsq/lsq.h"

namespace laminex {

namespace pt = tavelox::patterns;
namespace tx = tavelox::textio;
using detail::F;

namespace {

// Couples the least-squares engine to the stacking calculation. Run_LMA passes LMA_Model_Function
// to the engine; it turns the engine's parameter vector into entry values, has
// Calculate_Model_Pattern fill the shared Broadened_Spectrum, and has Assemble_Calculated_Pattern
// turn that spectrum into weighted residuals. Calculate_Model_Pattern repeats the set-up stages
// selected by the sw_ switches, so Set_Recompute_Switches has to run before the fit. Driver_State
// keeps the last parameter vector, the evaluation count and the best chi2 between calls, and a
// count of zero forces the full set-up. After the fit, Apply_Final_Shifts must bring the entries
// to the fitted values before the last pattern and the files are made.
bool begins(std::string_view name, std::string_view prefix) { return name.substr(0, prefix.size()) == prefix; }

// Both limits belong to the region: with 10 to 12 excluded, x = 10 and x = 12 are left out too.
// Limits are paired by index, and a low limit without its high one is ignored.
bool in_excluded(float x) {
  const Calculation_Settings& c = Laminex_State().calc;
  const std::size_t n = std::min(c.excl_low.size(), c.excl_high.size());
  for (std::size_t r = 0; r < n; ++r)
    if (c.excl_low[r] <= x && x <= c.excl_high[r]) return true;
  return false;
}

// Lets code that can only write to a unit number reach the console: its output is captured and
// then replayed line by line through Laminex_Console.
template <class Writer>
void console_from_unit(Writer&& writer) {
  constexpr int kCapture = 27;
  tx::open_unit_capture(kCapture);
  writer(kCapture);
  const std::string text = tx::captured_text(kCapture);
  tx::close_unit(kCapture);
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) Laminex_Console(line);
}

}  // namespace

// The choice rests on the first characters of the entry names, with case significant, and one name
// can raise several switches: "alpha" raises both the transition and the probability switch. With
// no entries everything stays 0, and Calculate_Model_Pattern then runs the set-up stages in its
// first evaluation only.
void Set_Recompute_Switches() {
  Driver_State& dr = Driver();
  const Refinement_State& r = Laminex_State().refinement;
  dr.sw_transition = dr.sw_cell = dr.sw_probability = dr.sw_layers = dr.sw_biso = dr.sw_occ = dr.sw_width =
      dr.sw_uncertainty = 0;
  int structure = 0;
  for (const Refined_Entry& e : r.entries) {
    const std::string_view n = e.name;
    // The single letter "t" matches any name that starts with a lower-case t, so a new parameter
    // name beginning that way would also trigger the transition stage.
    if (begins(n, "t") || begins(n, "alpha")) dr.sw_transition = 1;
    if (begins(n, "cell")) dr.sw_cell = 1;
    if (begins(n, "alpha")) dr.sw_probability = 1;
    if (begins(n, "num")) dr.sw_layers = 1;
    if (begins(n, "Biso")) dr.sw_biso = 1;
    // Occupancies, uncertainty factors and the lateral widths change the
    // spectrum as well; the set-up reads the last two.
    if (begins(n, "Occ")) dr.sw_occ = 1;
    if (begins(n, "FW_")) dr.sw_uncertainty = 1;
    if (begins(n, "diameter")) dr.sw_width = 1;
    // Names beginning with "pos" count as structural here although they raise no sw_ switch of
    // their own.
    if (begins(n, "t") || begins(n, "alpha") || begins(n, "num") || begins(n, "Biso") || begins(n, "pos") ||
        begins(n, "cell") || begins(n, "Occ") || begins(n, "FW_") || begins(n, "diameter"))
      structure = 1;
  }
  Stacking_State().structure_refined = structure;
}

// Replaces the spectrum in place: on entry Y[i] belongs to point i of the calculated grid, on
// return Y[j] belongs to observed point j. It must therefore run once per calculated spectrum; a
// second call would read observed points as grid points. With fewer than two grid points or no
// observed point the spectrum is left as it was.
void Resample_With_Aberrations() {
  Driver_State& dr = Driver();
  const Input_State& st = Laminex_State();
  const Calculation_Settings& c = st.calc;
  std::vector<double>& Y = Stacking_State().Broadened_Spectrum;
  const int nc = Spectrum_Points();
  const int np = dr.pattern.Npts;
  if (nc < 2 || np < 1) return;
  dr.spline_x.resize(static_cast<std::size_t>(nc));
  dr.spline_y.resize(static_cast<std::size_t>(nc));
  dr.spline_y2.resize(static_cast<std::size_t>(nc));
  for (int i = 0; i < nc; ++i) {
    // Each angle comes from its index instead of a running sum, so rounding does not build up
    // along the grid: start 5, step 0.02 and i = 100 give 7.
    dr.spline_x[static_cast<std::size_t>(i)] = c.th2_min_deg + static_cast<float>(i) * c.step_deg;
    // The spline works from this copy, which is what allows Y to be overwritten in the loop below.
    dr.spline_y[static_cast<std::size_t>(i)] = static_cast<float>(Y[static_cast<std::size_t>(i)]);
  }
  tavelox::maths::Spline_Curvatures(dr.spline_x, dr.spline_y, nc, 1.0e35f, 1.0e35f, dr.spline_y2);
  const int n = std::min(np, kMaxSpectrum);
  for (int j = 0; j < n; ++j) {
    const float x = dr.pattern.X[static_cast<std::size_t>(j)];
    // The observed angle is taken back to the undisplaced scale of the calculation. With x = 60,
    // zero shift 0.02 and both sample coefficients 0.01, the terms are 0.02, 0.01 cos 30 = 0.00866
    // and 0.01 sin 60 = 0.00866, so the spectrum is read at 59.96268.
    const float xc = x - st.job.zero_shift - st.job.sycos * tavelox::maths::Cos_Deg_sp(0.5f * x) -
                     st.job.sysin * tavelox::maths::Sin_Deg_sp(x);
    float v = 0.0f;
    tavelox::maths::Spline_Value(dr.spline_x, dr.spline_y, dr.spline_y2, nc, xc, v);
    Y[static_cast<std::size_t>(j)] = v;
  }
}

// Expects one value per refined entry, in entry order. The stages run in a fixed order and the
// first failure skips the rest and returns false. On success the result is left in
// Broadened_Spectrum, on the observed points if the aberrations are on.
bool Calculate_Model_Pattern(const std::vector<float>& values) {
  Driver_State& dr = Driver();
  Input_State& st = Laminex_State();
  Stacking_Calc& sc = Stacking_State();
  // Counts every call, derivative steps included, while evaluation_count rises only for the
  // engine's calls with iflag 1.
  ++dr.model_evaluations;
  Apply_Refined_Values(values);
  // The record's copy of the atoms is in fractions; the calculation works in
  // units of 2 pi.
  Scale_Atom_Positions();
  // Stays true until LMA_Model_Function has finished its first call with iflag 1, so stages whose
  // switch is off still run once at the starting values.
  const bool first = dr.evaluation_count == 0;
  bool ok = true;
  if (dr.sw_probability == 1 || first) ok = GET_G();
  // Only a random explicit sequence is drawn again, and only when the probabilities or the layer
  // number can have changed. It follows GET_G, whose failure would stop it.
  if (ok && st.random_sequence && (dr.sw_probability == 1 || dr.sw_layers == 1 || first)) ok = GETLAY();
  if (ok && (dr.sw_cell == 1 || first)) {
    Reciprocal_Metric();
    // The transition scale is set in the first evaluation only; later cell changes renew just the
    // reciprocal metric.
    if (first) Set_Transition_Scale();
  }
  if (ok && (dr.sw_transition == 1 || dr.sw_cell == 1 || dr.sw_probability == 1 || dr.sw_layers == 1 ||
             dr.sw_biso == 1 || dr.sw_uncertainty == 1 || dr.sw_width == 1 || first))
    OPTIMZ(ok);
  if (!ok) return false;
  sc.evaluation_count = dr.evaluation_count;
  if (st.calc.exp_streak)
    Calculate_Streak(ok);
  else
    GOSPEC(ok);
  if (!ok) return false;
  if (st.calc.aberrations) Resample_With_Aberrations();
  return true;
}

// Needs Broadened_Spectrum to hold one value per observed point already, and fvec to be zeroed by
// the caller. Fills Ycalc with scaled intensity plus background, and fvec with (observed -
// calculated) / sqrt(variance).
void Assemble_Calculated_Pattern(pt::Diffraction_Pattern_Type& pat, std::span<float> fvec, float& chi2,
                                 float& r_factor) {
  Driver_State& dr = Driver();
  const Input_State& st = Laminex_State();
  const Faulted_Crystal_Type& job = st.job;
  const std::vector<double>& Y = Stacking_State().Broadened_Spectrum;
  // The smallest of the three lengths bounds the loops, so neither the pattern nor the residual
  // vector is overrun.
  const int np = std::min({pat.Npts, static_cast<int>(fvec.size()), kMaxSpectrum});
  const float s = job.scale_factor;
  pat.Ycalc.resize(static_cast<std::size_t>(std::max(pat.Npts, 0)), 0.0f);
  // resize only appends zeros, so a background already stored in Bgr is kept from one evaluation
  // to the next.
  pat.Bgr.resize(static_cast<std::size_t>(std::max(pat.Npts, 0)), 0.0f);
  if (st.calc.exp_streak) {
    dr.spline_y.resize(static_cast<std::size_t>(np));
    // A streak is compared on the logarithmic scale, so here the scale factor multiplies the
    // logarithm and not the intensity.
    Streak_Logarithms(std::span<const double>(Y.data(), static_cast<std::size_t>(np)), dr.spline_y);
    for (int i = 0; i < np; ++i) pat.Ycalc[static_cast<std::size_t>(i)] = dr.spline_y[static_cast<std::size_t>(i)] * s;
  } else {
    for (int i = 0; i < np; ++i)
      pat.Ycalc[static_cast<std::size_t>(i)] =
          s * static_cast<float>(Y[static_cast<std::size_t>(i)]) + pat.Bgr[static_cast<std::size_t>(i)];
  }
  if (job.bgr_cheb) {
    dr.cheb_work.resize(static_cast<std::size_t>(np));
    Chebyshev_Background(dr.cheb_work);
    for (int i = 0; i < np; ++i) pat.Ycalc[static_cast<std::size_t>(i)] += dr.cheb_work[static_cast<std::size_t>(i)];
  }
  const int nb = std::min(job.n_bgr_patterns, kMaxBgrPatterns);
  // The table holds the patterns one after another, Npts values each: with 1000 points, point 5 of
  // pattern k = 2 is element 2005. If the table is too short for all nb patterns, none is added.
  if (nb > 0 && dr.Background_Pattern_Table.size() >= static_cast<std::size_t>(nb) * static_cast<std::size_t>(pat.Npts))
    for (int k = 0; k < nb; ++k) {
      const float sk = job.bgr_scale[static_cast<std::size_t>(k)];
      const float* col =
          dr.Background_Pattern_Table.data() + static_cast<std::size_t>(k) * static_cast<std::size_t>(pat.Npts);
      for (int i = 0; i < np; ++i) pat.Ycalc[static_cast<std::size_t>(i)] += sk * col[i];
    }
  double sum_obs = 0.0, sum_diff = 0.0, sum_r2 = 0.0;
  for (int i = 0; i < np; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    // The residual of an excluded point is not written, so it keeps the zero set by the caller and
    // does not pull on the fit.
    if (in_excluded(pat.X[k])) continue;
    float var = k < pat.Sigma.size() ? pat.Sigma[k] : 0.0f;
    // Written as a negation so that a NaN variance is caught together with zero and negative ones.
    if (!(var > 0.0f)) {
      // A point without a variance would give an infinite residual: it is
      // weighted as a variance of 1.
      if (!dr.zero_variance_warned) {
        Laminex_Console(" => WARNING: observed points of zero variance are weighted as variance 1 (first at 2theta =" +
                        F("(f10.4)", {pat.X[k]}) + ")");
        dr.zero_variance_warned = true;
      }
      var = 1.0f;
    }
    const float diff = pat.Y[k] - pat.Ycalc[k];
    // Sigma holds variances, hence the root: observed 120, calculated 100 and variance 100 give a
    // residual of 2, which adds 4 to the chi2 sum.
    const float r = diff / std::sqrt(var);
    fvec[k] = r;
    sum_obs += pat.Y[k];
    sum_diff += std::fabs(diff);
    sum_r2 += static_cast<double>(r) * r;
  }
  const int nfree = Laminex_State().refinement.n_params;
  // In percent: absolute differences of 10 on an observed sum of 200 give 5. An observed sum of
  // zero gives 0 instead of a division by zero.
  r_factor = sum_obs != 0.0 ? static_cast<float>(100.0 * sum_diff / sum_obs) : 0.0f;
  // The divisor is held at 1 or more, so as many parameters as points, or more, cannot make it
  // zero or negative.
  chi2 = static_cast<float>(sum_r2 / std::max(1, pat.Npts - nfree));
}

// With iflag 1 the point x becomes the new base: last_values, param_value and the entries all move
// to it. With iflag 2 only the residuals are computed and the base stays, so each derivative step
// is measured from the same point. With iflag 0 the state is only reported. Setting iflag to -1
// asks the engine to stop.
void LMA_Model_Function(int m, int n, std::span<const float> x, std::span<float> fvec, int& iflag) {
  Driver_State& dr = Driver();
  Input_State& st = Laminex_State();
  Refinement_State& r = st.refinement;
  const int ne = static_cast<int>(r.entries.size());
  const int np = std::min(n, static_cast<int>(x.size()));
  // resize keeps the values Run_LMA stored at the start; clearing them here would turn the first
  // call's shifts into the full parameter values.
  dr.last_values.resize(static_cast<std::size_t>(std::max(r.n_params, np)), 0.0f);
  dr.shifts.assign(dr.last_values.size(), 0.0f);
  for (int p = 0; p < np; ++p)
    dr.shifts[static_cast<std::size_t>(p)] =
        x[static_cast<std::size_t>(p)] - dr.last_values[static_cast<std::size_t>(p)];
  // Parameter numbers start at 1. Number 0, or one beyond the vector, gives a zero shift, so such
  // an entry keeps its value.
  auto shift_of = [&](int p) { return p >= 1 && p <= np ? dr.shifts[static_cast<std::size_t>(p - 1)] : 0.0f; };
  if (iflag == 1 || iflag == 2) {
    std::fill(fvec.begin(), fvec.begin() + std::min<std::ptrdiff_t>(m, static_cast<std::ptrdiff_t>(fvec.size())), 0.0f);
    dr.trial_values.resize(static_cast<std::size_t>(ne));
    for (int k = 0; k < ne; ++k) {
      const Refined_Entry& e = r.entries[static_cast<std::size_t>(k)];
      // An entry follows its parameter through its multiplier: value 0.30, multiplier 0.5 and
      // shift 0.04 give 0.32. Entries sharing a parameter number move together.
      dr.trial_values[static_cast<std::size_t>(k)] = e.value + e.mult * shift_of(e.param);
    }
  }
  // The base may move only after the shifts have been taken from it; done earlier, every shift
  // would be zero.
  if (iflag == 1) {
    for (int p = 0; p < np; ++p) {
      dr.last_values[static_cast<std::size_t>(p)] = x[static_cast<std::size_t>(p)];
      if (static_cast<std::size_t>(p) < r.param_value.size())
        r.param_value[static_cast<std::size_t>(p)] = x[static_cast<std::size_t>(p)];
    }
  }
  if (iflag == 1 || iflag == 2) {
    // The entries keep the values of the last accepted or trial point: the
    // model takes the trial values only for this evaluation.
    std::vector<float> before(static_cast<std::size_t>(ne));
    for (int k = 0; k < ne; ++k) before[static_cast<std::size_t>(k)] = r.entries[static_cast<std::size_t>(k)].value;
    const bool ok = Calculate_Model_Pattern(dr.trial_values);
    // Without this a derivative step would remain in the entries and the next one would start from
    // a displaced base. The listing below also needs the old values for its Old_Value column.
    for (int k = 0; k < ne; ++k) r.entries[static_cast<std::size_t>(k)].value = before[static_cast<std::size_t>(k)];
    if (iflag == 1) {
      const Stacking_Calc& sc = Stacking_State();
      // Layers are numbered from 1 but stored from 0. The check is limited to iflag 1, so
      // derivative steps do not repeat the warning.
      for (int i = 1; i <= st.data.layer_type_count; ++i)
        if (sc.Layer_Existence[static_cast<std::size_t>(i - 1)] < 1.0e-6)
          Laminex_Console(" => WARNING: Layer " + F("(i2)", {i}) + " does not occur in any significant quantity.");
    }
    if (ok) {
      Assemble_Calculated_Pattern(dr.pattern, fvec, dr.chi2, dr.r_factor);
    } else {
      Laminex_Console(" => Error calculating spectrum, please check the input parameters");
    }
    // A pattern that is not finite at the starting values (a coefficient of
    // Inf, a scale that overflows) gives no direction to go: the engine
    // would spend its whole budget of evaluations on residuals that are
    // not numbers. The fit is not started.
    if (ok && iflag == 1 && dr.evaluation_count == 0) {
      // Only the first m residuals belong to the fit, and the clamp keeps the view inside fvec.
      const auto used = fvec.first(static_cast<std::size_t>(std::clamp(m, 0, static_cast<int>(fvec.size()))));
      if (!std::all_of(used.begin(), used.end(), [](float v) { return std::isfinite(v); })) {
        Laminex_Console(
            " => ERROR: the calculated pattern at the starting values is not finite: the fit is not started");
        ++dr.evaluation_count;
        iflag = -1;
        return;
      }
    }
    if (iflag == 1) {
      ++dr.evaluation_count;
      // The table appears only when chi2 falls below the best so far, so the number printed as
      // "Iteration" counts improvements, not evaluations.
      if (dr.chi2 < dr.best_chi2) {
        ++dr.improvement_count;
        dr.best_chi2 = dr.chi2;
        const std::string rule = " " + std::string(96, '-');
        detail::Put(kListingUnit, rule);
        detail::Put(
            kListingUnit,
            "              Parameter Name           New_Value     Old_Value    Multiplier         Shift ParNum");
        detail::Put(kListingUnit, rule);
        for (int k = 0; k < ne; ++k) {
          const Refined_Entry& e = r.entries[static_cast<std::size_t>(k)];
          std::string name = e.name;
          // Pads or cuts the name to 20 characters so that the columns line up.
          name.resize(20, ' ');
          const std::string line =
              F("(a,i3,a,a,4f14.5,i5)", {" State(", k + 1, "):  ", name, dr.trial_values[static_cast<std::size_t>(k)],
                                         e.value, e.mult, shift_of(e.param), e.param});
          detail::Put(kListingUnit, line);
          if (st.calc.lsq.print_interval < 0) Laminex_Console(line);
        }
        const std::string it = F("(a,i4,a,f12.5,a,f12.5)", {" => Iteration ", dr.improvement_count,
                                                            "   R-Factor = ", dr.r_factor, "   Chi2 = ", dr.chi2});
        Laminex_Console(it);
        detail::Put(kListingUnit, it);
      }
      // Done even if chi2 did not improve, because last_values has already moved to x. Both must
      // stand at the same point, or the next shifts would be added to the wrong values.
      for (int k = 0; k < ne; ++k)
        r.entries[static_cast<std::size_t>(k)].value = dr.trial_values[static_cast<std::size_t>(k)];
    }
  } else if (iflag == 0) {
    Laminex_Console(F("(a,i4,a,f14.4)", {" => Iteration ", dr.improvement_count, "   Chi2 = ", dr.chi2}));
    for (int k = 0; k < ne; ++k) {
      std::string name = r.entries[static_cast<std::size_t>(k)].name;
      name.resize(20, ' ');
      const float v = k < static_cast<int>(dr.trial_values.size()) ? dr.trial_values[static_cast<std::size_t>(k)]
                                                                   : r.entries[static_cast<std::size_t>(k)].value;
      Laminex_Console(F("(a,a,f14.5)", {"  ->  ", name, v}));
    }
  }
}

// The entries stand at the engine's last iflag 1 point, which need not be its final one. The
// remaining step is the final value minus param_value: 1.25 - 1.20 = 0.05, which with multiplier 2
// takes an entry from 2.40 to 2.50.
void Apply_Final_Shifts() {
  Driver_State& dr = Driver();
  Input_State& st = Laminex_State();
  Refinement_State& r = st.refinement;
  const int N =
      std::min({r.n_params, static_cast<int>(r.param_value.size()), static_cast<int>(st.lsq_state.values.size())});
  dr.final_shifts.assign(static_cast<std::size_t>(std::max(N, 0)), 0.0f);
  for (int p = 0; p < N; ++p)
    dr.final_shifts[static_cast<std::size_t>(p)] =
        st.lsq_state.values[static_cast<std::size_t>(p)] - r.param_value[static_cast<std::size_t>(p)];
  std::vector<float> values(r.entries.size());
  for (std::size_t k = 0; k < r.entries.size(); ++k) {
    Refined_Entry& e = r.entries[k];
    const float sh = e.param >= 1 && e.param <= N ? dr.final_shifts[static_cast<std::size_t>(e.param - 1)] : 0.0f;
    e.value += e.mult * sh;
    values[k] = e.value;
  }
  // Comes after the shifts have been used, since it removes the difference they were taken from.
  for (int p = 0; p < N; ++p)
    r.param_value[static_cast<std::size_t>(p)] = st.lsq_state.values[static_cast<std::size_t>(p)];
  Apply_Refined_Values(values);
  Scale_Atom_Positions();
}

// Without an observed pattern it returns true, and run_job then marks the run as not normal.
// Otherwise true means that the final model was calculated and both the profile and the updated
// input were written.
bool Run_LMA() {
  Driver_State& dr = Driver();
  Input_State& st = Laminex_State();
  Refinement_State& r = st.refinement;
  Laminex_Console(" => Start LMA refinement");
  // Gives the first model call its base, so that starting from these same values produces zero
  // shifts.
  dr.last_values.assign(static_cast<std::size_t>(std::max(r.n_params, 0)), 0.0f);
  for (int p = 0; p < r.n_params && p < static_cast<int>(r.param_value.size()); ++p)
    dr.last_values[static_cast<std::size_t>(p)] = r.param_value[static_cast<std::size_t>(p)];
  const int m = dr.pattern_read ? dr.pattern.Npts : 0;
  float chi2 = 0.0f;
  std::string message;
  tavelox::lsq::LM_Der_Numeric([](int mm, int nn, std::span<const float> x, std::span<float> fvec,
                                  int& iflag) { LMA_Model_Function(mm, nn, x, fvec, iflag); },
                               m, st.calc.lsq, st.lsq_state, chi2, message);
  console_from_unit([&](int u) { tavelox::lsq::Write_LSQ_Final_Model(chi2, u, st.calc.lsq, st.lsq_state); });
  tavelox::lsq::Write_LSQ_Final_Model(chi2, kListingUnit, st.calc.lsq, st.lsq_state);
  if (!detail::Trim(message).empty()) Laminex_Console(" => " + detail::Trim(message));
  if (m < 1) return true;  // no observed pattern: nothing to compare or write
  // Fewer observations than free parameters: the engine refused the fit and
  // fitted nothing, so nothing is written as fitted and the run does not end
  // normally.
  if (m < st.calc.lsq.n_free) return false;
  Apply_Final_Shifts();
  // The profile file shows the final model: the pattern is computed once
  // more at the fitted values.
  std::vector<float> fvec(static_cast<std::size_t>(m), 0.0f);
  // Apply_Final_Shifts has already put the fitted values into the entries, so they are passed on
  // unchanged.
  std::vector<float> values;
  for (const Refined_Entry& e : r.entries) values.push_back(e.value);
  // A model that cannot be calculated has not been fitted, whatever the
  // engine reports: its files are written, but the run does not end normally.
  const bool computed = Calculate_Model_Pattern(values);
  if (computed) {
    Assemble_Calculated_Pattern(dr.pattern, fvec, dr.chi2, dr.r_factor);
    const std::string line =
        F("(a,f12.5,a,f12.5)", {" => Final model:  R-Factor = ", dr.r_factor, "   Chi2 = ", dr.chi2});
    Laminex_Console(line);
    detail::Put(kListingUnit, line);
  } else {
    Laminex_Console(" => Error calculating spectrum, please check the input parameters");
  }
  const std::string prf = Result_Name(".prf");
  if (tx::open_unit(kPrfUnit, prf, tx::OpenMode::Write) != 0) {
    Laminex_Console(" => ERROR: the file " + prf + " cannot be written");
    return false;
  }
  // A profile that could not be written leaves the file of its name as it
  // was (a former run's), not an empty or partial one.
  const bool pok = Write_Prf(dr.pattern, kPrfUnit);
  if (!pok) tx::abandon_unit(kPrfUnit);
  // After a failed write the unit has been abandoned, and the short circuit keeps it from being
  // closed as well.
  if (!pok || tx::close_unit(kPrfUnit) != 0) {
    Laminex_Console(" => ERROR: the profile file " + prf + " could not be completed");
    return false;
  }
  // The write stands first so that the updated input is produced even when the final model failed;
  // the other order would skip it.
  return Write_Updated_Input_File(st.job, dr.file_code + "_new.flts") && computed;
}

}  // namespace laminex
