// Multi-configuration simulated annealing: up to 30 configurations walk side
// by side at a common temperature; converged, settled, duplicate and (with
// local optimisation) locally optimised configurations are retired.
#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>

#include "foundations/messages.h"
#include "foundations/random_continuous.h"
#include "foundations/textio_format.h"
#include "optimise/anneal/anneal.h"

namespace tavelox::anneal {

namespace {

// Strength of the step adaptation: a parameter whose moves are all accepted has its step
// multiplied by 1 + 2 = 3, and one with none accepted has it divided by 3.
constexpr float kStepFactor = 2.0f;
// Above this value of dE/T the acceptance probability is taken as zero without calling exp.
constexpr float kExpLimit = 88.7228f;
constexpr int kLogValues = 31;

using Vec = std::array<float, kMaxStateParameters>;
using Table = std::array<Vec, kMaxConfigurations>;

// The work data of one call, allocated once per call.
struct Work {
  // The last accepted point of each configuration; vs.state holds the trial point, which differs
  // from it in one parameter at a time.
  Table current{};
  std::array<float, kMaxConfigurations> current_cost{};
  // Set when a configuration is retired and never cleared within the run, so its later moves,
  // statistics and reports are skipped.
  std::array<bool, kMaxConfigurations> dead{};
  // Accepted moves per parameter, which drive the step adaptation; accepted_count below is the
  // total per configuration and gives the acceptance percentage.
  std::array<std::array<int, kMaxStateParameters>, kMaxConfigurations> accepted_moves{};
  std::array<int, kMaxConfigurations> accepted_count{};
  std::array<float, kMaxConfigurations> cost_sum{};
  // The sums of x and x^2 of the counted cycles, in double: single
  // precision cancels the variance of a parameter whose spread is small
  // against its mean. After the statistics of a temperature value_sum
  // holds the means and square_sum the sigmas.
  std::array<std::array<double, kMaxStateParameters>, kMaxConfigurations> x_sum{};
  std::array<std::array<double, kMaxStateParameters>, kMaxConfigurations> x2_sum{};
  Table value_sum{};
  Table square_sum{};
  // Sum of the average costs over the three temperatures before each fourth one, where it is
  // turned into a mean and compared with the new average.
  std::array<float, kMaxConfigurations> cost_trend{};
  std::array<float, kMaxConfigurations> acceptance{};
  std::array<float, kMaxConfigurations> mean_step{};
};

void show(std::ostream& listing, std::string_view line) {
  messages::Write_Plain_Line(line);
  listing << textio::trim_right(line) << '\n';
}

std::string conf_line(int j, std::string_view tail) { return " => Configuration #" + textio::fmt_i(j, 3) + std::string(tail); }

// Validates, seeds, sets the starting points, then for each temperature moves the live
// configurations, forms their statistics, retires those that are finished and adapts the steps of
// the rest. It ends after num_temps temperatures or when no configuration is alive. local_opt adds
// a local optimisation to the retirement of settled and below-threshold configurations.
void run_multi(Cost_Ref cost_routine, SimAnn_Conditions_Type& c, MultiState_Vector_Type& vs, std::ostream& listing,
               std::string_view log_name, const New_Best_Hook& hook, bool local_opt) {
  // Must come first: it may replace settings in c and codes in vs, and the divisions below rely on
  // the counts it has checked.
  Validate_MultiState_Vector(c, vs);
  if (SAnn_Error) {
    messages::Write_Plain_Line(SAnn_Error_Text.view());
    return;
  }
  const int seed[1] = {c.seed};
  // Seeding precedes the random starting points, so a nonzero seed fixes these as well as the
  // moves.
  Set_Random_Seed(seed);
  const bool logging = !textio::is_blank(log_name);
  if (logging) detail::create_log(log_name, c.cost_function_name, vs.names, vs.npar);

  const auto np = static_cast<std::size_t>(vs.npar);
  const auto nc = static_cast<std::size_t>(vs.nconf);
  Vec range{};
  double range_sum = 0.0;
  int varied = 0;
  for (std::size_t i = 0; i < np; ++i) {
    range[i] = vs.high[i] - vs.low[i];
    range_sum += range[i];
    if (vs.code[i] != 0) ++varied;
  }
  // The mean step below which a configuration may count as settled: half the mean range for nalgor
  // 0, twice the mean range otherwise. With ranges 10 and 30 that is 10 or 40.
  const auto settled_step = static_cast<float>(range_sum / static_cast<double>(np) * (c.nalgor == 0 ? 0.5 : 2.0));
  // With nalgor 0 the steps given by the caller are replaced by the full range of each parameter.
  if (c.nalgor == 0)
    for (std::size_t j = 0; j < nc; ++j)
      for (std::size_t i = 0; i < np; ++i) vs.step[j][i] = range[i];

  // Held on the heap because its tables are sized for the largest number of configurations and
  // parameters, whatever this run uses.
  auto w = std::make_unique<Work>();
  long long evaluations = 0;

  for (std::size_t j = 0; j < nc; ++j) {
    for (std::size_t i = 0; i < np; ++i) {
      float v = vs.best_config[i];
      // A random start needs code 1 exactly; a parameter with any other code begins at its
      // best_config value, though it still moves later if the code is nonzero.
      if (c.initconfig != 1 && vs.code[i] == 1) v = vs.low[i] + random::uniform_deviate() * range[i];
      vs.state[j][i] = w->current[j][i] = v;
    }
  }
  std::size_t best_index = 0;
  for (std::size_t j = 0; j < nc; ++j) {
    w->current_cost[j] = cost_routine(w->current[j]);
    if (w->current_cost[j] < w->current_cost[best_index]) best_index = j;
  }
  float best_cost = w->current_cost[best_index];
  vs.best_config = w->current[best_index];

  const std::string_view cname = textio::trim_right(c.cost_function_name);
  const char* title = " ---- MultiConfiguration Simulated Annealing to minimize General Cost Functions ----";
  listing << '\n' << title << '\n' << "     Cost-function name:  " << cname << "\n\n";
  messages::Write_Plain_Line("");
  messages::Write_Plain_Line(title);
  messages::Write_Plain_Line("");
  for (std::size_t j = 0; j < nc; ++j)
    show(listing, " => Initial configuration cost(" + textio::fmt_i(static_cast<long long>(j) + 1, 2) +
                      "): " + textio::fmt_g(w->current_cost[j], 12, 5));
  show(listing, " => Initial Best configuration state vector: ");
  for (std::size_t i = 0; i < np; ++i)
    show(listing, textio::fmt_i(static_cast<long long>(i) + 1, 6) + vs.names[i] + textio::fmt_f(vs.best_config[i], 16, 5));

  const int N = c.nm_cycl - c.num_therm;
  // Divided once in advance because each temperature starts by multiplying: with T_ini 5 and
  // factor 0.9, T goes 5.556, then 5.0 at the first temperature and 4.5 at the second.
  float T = c.T_ini / c.anneal;
  Vec lo = vs.low, hi = vs.high;
  std::array<int, kMaxStateParameters> bc = vs.bcond;

  // A local optimisation of configuration j from start/start_cost; shared by
  // the settled and the threshold actions.
  auto optimise = [&](std::size_t j, Vec& start, float& start_cost) {
    // Changes start and start_cost in place. Local_Optimize first evaluates the cost at start, so
    // an average passed in as start_cost is replaced by the true cost of that point.
    Local_Optimize(cost_routine, vs.npar, start, start_cost, lo, hi, bc);
    vs.state[j] = start;
    vs.cost[j] = w->current_cost[j] = start_cost;
  };
  auto maybe_best = [&](std::size_t j, const Vec& v, float cost) {
    if (best_cost > cost) {
      show(listing, " => It becomes the best configuration for the moment!");
      best_cost = cost;
      vs.best_config = v;
      vs.sigma = w->square_sum[j];
      best_index = j;
      if (hook) hook(vs.best_config, best_cost);
    }
  };

  std::string line;
  for (int nt = 1; nt <= c.num_temps; ++nt) {
    // The sums are per temperature. accepted_moves is not cleared here but after the step
    // adaptation, which is its last reader.
    w->accepted_count.fill(0);
    w->cost_sum.fill(0.0f);
    for (auto& v : w->x_sum) v.fill(0.0);
    for (auto& v : w->x2_sum) v.fill(0.0);
    for (auto& v : w->value_sum) v.fill(0.0f);
    for (auto& v : w->square_sum) v.fill(0.0f);
    T *= c.anneal;
    line = "  => New Temp:" + textio::fmt_f(T, 9, 5) + "  NT: " + textio::fmt_i(nt, 5) +
           "       Number of function evaluations:" + textio::fmt_i(evaluations, 8);
    listing << '\n';
    show(listing, line);

    for (std::size_t j = 0; j < nc; ++j) {
      if (w->dead[j]) continue;
      Vec& cur = w->current[j];
      Vec& st = vs.state[j];
      for (int L = 1; L <= c.nm_cycl; ++L) {
        const bool counted = L > c.num_therm;
        for (std::size_t i = 0; i < np; ++i) {
          if (vs.code[i] == 0) continue;
          // A uniform shift of up to one step either way from the accepted value.
          float v = cur[i] + (2.0f * random::uniform_deviate() - 1.0f) * vs.step[j][i];
          if (vs.bcond[i] != 0) {
            v = detail::periodic_trial(v, vs.low[i], vs.high[i]);
          } else if (v < vs.low[i] || v > vs.high[i]) {
            // Without periodic limits, a trial that falls outside is drawn afresh over the whole
            // range; clamping would pile trials up on the limits.
            v = vs.low[i] + random::uniform_deviate() * range[i];
          }
          st[i] = v;
          const float trial_cost = cost_routine(st);
          ++evaluations;
          const float dE = trial_cost - w->current_cost[j];
          // Metropolis rule: a cost that does not rise is accepted without drawing a random
          // number. A rise is accepted with probability exp(-dE/T), so a rise equal to T passes
          // about 37 times in 100.
          bool accept = dE <= 0.0f;
          if (!accept) {
            const float a = dE / T;
            const float p = a > kExpLimit ? 0.0f : std::exp(-a);
            accept = random::uniform_deviate() < p;
          }
          if (!accept) {
            // The trial vector must match the accepted point again before the next parameter is
            // tried, or the refused value would enter its cost.
            st[i] = cur[i];
            continue;
          }
          w->current_cost[j] = trial_cost;
          cur[i] = v;
          // The best is tracked in thermalisation cycles too; only the statistics wait for the
          // counted ones.
          if (trial_cost < best_cost) {
            best_cost = trial_cost;
            vs.best_config = cur;
            best_index = j;
            if (hook) hook(vs.best_config, best_cost);
          }
          if (counted) {
            ++w->accepted_moves[j][i];
            ++w->accepted_count[j];
            w->cost_sum[j] += trial_cost;
          }
        }
        if (counted) {
          // Sampled once per counted cycle whether or not anything moved, giving N samples,
          // whereas cost_sum adds up accepted moves only.
          for (std::size_t i = 0; i < np; ++i) {
            w->x_sum[j][i] += cur[i];
            w->x2_sum[j][i] += static_cast<double>(cur[i]) * cur[i];
          }
        }
      }
    }
    for (std::size_t j = 0; j < nc; ++j) vs.cost[j] = w->current_cost[j];
    const bool fourth = nt % 4 == 0;
    if (fourth)
      for (auto& t : w->cost_trend) t /= 3.0f;

    // Statistics (13).
    for (std::size_t j = 0; j < nc; ++j) {
      if (w->dead[j]) continue;
      // Nothing was accepted: the current cost stands in for the average and the count becomes 1,
      // which avoids a division by zero.
      if (w->accepted_count[j] == 0) {
        w->accepted_count[j] = 1;
        w->cost_sum[j] = w->current_cost[j];
      }
      // Each varied parameter is tried once per counted cycle. With 5 varied, N = 20 and 40
      // accepted moves, the result is 40 percent.
      w->acceptance[j] = static_cast<float>(100.0 * w->accepted_count[j] / (static_cast<double>(varied) * N));
      w->cost_sum[j] /= static_cast<float>(w->accepted_count[j]);
      double step_sum = 0.0;
      for (std::size_t i = 0; i < np; ++i) {
        const double mean = w->x_sum[j][i] / N;
        // Rounding can make the variance of a nearly constant parameter slightly negative; fabs
        // keeps the square root defined.
        w->square_sum[j][i] = static_cast<float>(std::sqrt(std::fabs(w->x2_sum[j][i] / N - mean * mean)));
        w->value_sum[j][i] = static_cast<float>(mean);
        if (vs.code[i] != 0) step_sum += vs.step[j][i];
      }
      w->mean_step[j] = static_cast<float>(step_sum / varied);
    }

    // Report and retirement (14).
    for (std::size_t j = 0; j < nc; ++j) {
      if (w->dead[j]) continue;
      const int jn = static_cast<int>(j) + 1;
      if (j == best_index) vs.sigma = w->square_sum[j];
      line = "     Conf:" + textio::fmt_i(jn, 4) + "  (%Acc):" + textio::fmt_f(w->acceptance[j], 8, 3) + "  <Step(" +
             textio::fmt_i(jn, 2) + ")>:" + textio::fmt_f(w->mean_step[j], 8, 3) + "  <" + std::string(cname) +
             ">:" + textio::fmt_g(w->cost_sum[j], 14, 7) + "  -> Current Cost:" +
             textio::fmt_g(w->current_cost[j], 14, 7);
      show(listing, line);
      listing << "     Num-Cost-Evaluations: " << textio::fmt_i(evaluations, 10) << '\n';
      const float avg = w->cost_sum[j];
      if (c.accept >= w->acceptance[j]) {
        w->dead[j] = true;
        show(listing, conf_line(jn, " converged => dead in the algorithm!"));
      }
      // Settled means that at every fourth temperature the average cost lies within 0.2 of the
      // mean of the three before, with steps already short.
      if (fourth && std::fabs(w->cost_trend[j] - avg) < 0.2f && w->mean_step[j] < settled_step) {
        w->dead[j] = true;
        if (!local_opt) {
          show(listing, conf_line(jn, " do not change anymore => dead in the algorithm!"));
        } else {
          // Starts from the mean of the counted cycles, not from the last accepted point.
          Vec start = w->value_sum[j];
          float start_cost = avg;
          optimise(j, start, start_cost);
          w->value_sum[j] = start;  // the optimised vector stands as the mean
          show(listing, conf_line(jn, " do not change anymore => dead in the algorithm after local optimization! "
                                      "Final cost: ") +
                            textio::fmt_f(start_cost, 8, 2));
          maybe_best(j, start, start_cost);
        }
      }
      // Only later configurations are compared, so the lower number of an equal pair is kept as
      // the representative. One retired here is skipped when its own turn comes and gets no report
      // line for this temperature.
      for (std::size_t k = j + 1; k < nc; ++k) {
        if (w->dead[k]) continue;
        float d = 0.0f, s = 0.0f;
        for (std::size_t i = 0; i < np; ++i) {
          d += std::fabs(w->value_sum[j][i] - w->value_sum[k][i]);
          s += w->square_sum[j][i] + w->square_sum[k][i];
        }
        s *= 0.5f;
        // Equal means that the summed distance of the means is below half the summed sigmas, and
        // never more than 0.2: with d = 0.15 and s = 0.3 the bound is 0.2 and k is retired.
        if (d < std::min(s, 0.2f)) {
          w->dead[k] = true;
          show(listing, conf_line(static_cast<int>(k) + 1, " dead, because it is equal to Configuration #") +
                            textio::fmt_i(jn, 3));
        }
      }
      // The test of dead keeps a configuration that was retired just above from being handled a
      // second time.
      if (local_opt && c.threshold > avg && !w->dead[j]) {
        show(listing, " => Local Optimization of Configuration #" + textio::fmt_i(jn, 3) + "   Average Cost: " +
                          textio::fmt_f(avg, 8, 2));
        Vec start;
        float start_cost;
        // Starts from the accepted point if it costs less than the average, otherwise from the
        // mean vector.
        if (avg > w->current_cost[j]) {
          start = w->current[j];
          start_cost = w->current_cost[j];
        } else {
          start = w->value_sum[j];
          start_cost = avg;
        }
        optimise(j, start, start_cost);
        w->dead[j] = true;
        show(listing, conf_line(jn, " dead, because it has been locally optimized (cost < Threshold). Final cost: ") +
                          textio::fmt_f(start_cost, 8, 2));
        maybe_best(j, start, start_cost);
      }
    }

    // Annealing log (15).
    if (logging) {
      // Opened for appending and closed again at each temperature, so the lines of finished
      // temperatures are already written out if the run stops early.
      std::ofstream f(std::string(textio::trim_right(log_name)) + ".anl", std::ios::app);
      if (f) {
        f << textio::fmt_i(nt, 4) << textio::fmt_f(T, 10, 4) << textio::fmt_f(best_cost, 10, 4);
        // The temperature and best cost count as two values, so the first line has room for 29
        // parameters and the following ones for 31.
        int values = 2;
        for (std::size_t i = 0; i < np; ++i) {
          // Lines of at most 31 values; further values go on to the next line.
          if (values == kLogValues) {
            f << "\n    ";
            values = 0;
          }
          f << textio::fmt_f(vs.best_config[i], 10, 4);
          ++values;
        }
        f << '\n';
      }
    }

    // Only the first nc flags are examined; those of unused configurations stay false and would
    // prevent convergence from ever being seen.
    if (std::none_of(w->dead.begin(), w->dead.begin() + static_cast<std::ptrdiff_t>(nc), [](bool b) { return !b; })) {
      show(listing, " => Convergence reached, look the list of configurations");
      break;
    }

    // Step adaptation (17): each configuration on its own.
    if (c.nalgor == 0 || c.nalgor == 1) {
      for (std::size_t j = 0; j < nc; ++j) {
        if (w->dead[j]) continue;
        // Steps are left alone once every varied one is within accept percent of its mean: with
        // accept 1 and a mean of 50, a step up to 0.5 counts as small.
        bool small = true;
        for (std::size_t i = 0; i < np && small; ++i)
          if (vs.code[i] != 0 && vs.step[j][i] > std::fabs(c.accept * 0.01f * w->value_sum[j][i])) small = false;
        if (small) continue;
        for (std::size_t i = 0; i < np; ++i) {
          if (vs.code[i] == 0) continue;
          const float ratio = static_cast<float>(w->accepted_moves[j][i]) / static_cast<float>(N);
          float& st = vs.step[j][i];
          // Aims at an acceptance between 0.4 and 0.6, where the step stays as it is. A ratio of
          // 0.8 doubles it, since 1 + 2 * 0.2 / 0.4 = 2, and 0.2 halves it.
          if (ratio > 0.6f) {
            st *= 1.0f + kStepFactor * (ratio - 0.6f) / 0.4f;
          } else if (ratio < 0.4f) {
            st /= 1.0f + kStepFactor * (0.4f - ratio) / 0.4f;
          }
          // A step longer than the range would gain nothing, so growth stops there.
          st = std::min(st, range[i]);
        }
      }
    }
    // (18)
    for (auto& a : w->accepted_moves) a.fill(0);
    // The fourth temperature closes a group: its own average is not added, and the next three
    // start from zero.
    if (fourth) {
      w->cost_trend.fill(0.0f);
    } else {
      for (std::size_t k = 0; k < kMaxConfigurations; ++k) w->cost_trend[k] += w->cost_sum[k];
    }
  }

  // End of the run (19, 20): the last evaluation is at the best configuration.
  best_cost = cost_routine(vs.best_config);
  messages::Write_Plain_Line("");
  messages::Write_Plain_Line(" => Best configuration found by Simulated Annealing (Sigma of the last Montecarlo Cycles):");
  listing << "\n     => Best configuration found by Simulated Annealing (Sigma of the last Montecarlo Cycles):\n\n";
  if (local_opt) {
    line = " -> Best Solution Cost (before eventual local optimization) = " + textio::fmt_f(best_cost, 16, 4) +
           " :: from configuration: " + textio::fmt_i(static_cast<long long>(best_index) + 1, 2);
  } else {
    line = " -> Best Solution Cost (before eventual local optimization)= " + textio::fmt_f(best_cost, 16, 4) + " :: ";
  }
  listing << '\n';
  show(listing, line);
  show(listing, " -> Configuration parameters :");
  listing << '\n';
  for (std::size_t i = 0; i < np; ++i)
    show(listing, textio::fmt_i(static_cast<long long>(i) + 1, 6) + "  " + vs.names[i] +
                      textio::fmt_f(vs.best_config[i], 16, 5) + textio::fmt_f(vs.sigma[i], 16, 5));
}

}  // namespace

void SimAnneal_MultiConf(Cost_Ref cost_routine, SimAnn_Conditions_Type& c, MultiState_Vector_Type& vs,
                         std::ostream& listing, std::string_view log_name, const New_Best_Hook& hook) {
  run_multi(cost_routine, c, vs, listing, log_name, hook, false);
}

void SimAnneal_MultiConf_LocalOpt(Cost_Ref cost_routine, SimAnn_Conditions_Type& c, MultiState_Vector_Type& vs,
                                  std::ostream& listing, std::string_view log_name, const New_Best_Hook& hook) {
  run_multi(cost_routine, c, vs, listing, log_name, hook, true);
}

}  // namespace tavelox::anneal
