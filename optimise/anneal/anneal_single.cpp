// Single-configuration simulated annealing: Metropolis acceptance at a
// falling temperature, Corana's variable steps, per-temperature statistics,
// the end tests, the local optimisation under the threshold and the
// optional annealing log.
#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <ostream>
#include <string>

#include "foundations/messages.h"
#include "foundations/random_continuous.h"
#include "foundations/textio_format.h"
#include "optimise/anneal/anneal.h"
#include "platform/os/os_files.h"

namespace tavelox::anneal {

namespace {

// Runs one Metropolis walk over a parameter vector and reports it temperature by temperature.
// After validation and seeding, each cycle moves the varied parameters one at a time, and the cost
// routine judges each move while x and C hold the last accepted state. The best state and cost go
// into the state vector and to the hook as soon as they improve. Cycles past thermalisation feed
// the statistics, which then drive the end tests and the step changes for the next temperature.
// The optional log needs its heading written before the loop appends rows.
constexpr float kCorana = 2.0f;
constexpr float kExpLimit = 88.7228f;
constexpr int kLogParameters = 26;

using Vec = std::array<float, kMaxStateParameters>;

void both(std::ostream& listing, const std::string& line) {
  messages::Write_Plain_Line(line);
  listing << line << '\n';
}

// Both the heading and the appended rows get their file name here, so they reach the same file
// whatever trailing blanks the caller's name has.
std::string log_file_name(std::string_view base) { return std::string(textio::trim_right(base)) + ".anl"; }

}  // namespace

void detail::create_log(std::string_view base, std::string_view cost_function_name,
                        const std::array<std::string, kMaxStateParameters>& names, int npar) {
  std::string text = "! Simulated Anneling Run with cost function: ";
  text += textio::trim_right(cost_function_name);
  text += "\n! NT    Temp  <Cost-val>   %Accpt     <Step>     Cp   ";
  // The names stop at the same limit as the means in each row, so the headings and the columns
  // agree in number.
  for (int i = 0; i < std::min(npar, kLogParameters); ++i) {
    text += "  ";
    text += names[static_cast<std::size_t>(i)];
  }
  text += '\n';
  platform::os::write_file_whole(log_file_name(base), text);
}

// Results are left in vs: best_config and cost hold the best state found, step the adapted steps.
// The conditions in c are only read.
void Simanneal_Gen(Cost_Ref cost_routine, SimAnn_Conditions_Type& c, State_Vector_Type& vs, std::ostream& listing,
                   std::string_view log_name, const New_Best_Hook& hook) {
  // Validation comes before the seeding, the log and the first cost evaluation, so a rejected
  // input leaves through SAnn_Error with none of these done.
  Validate_State_Vector(c, vs);
  if (SAnn_Error) {
    messages::Write_Plain_Line(SAnn_Error_Text.view());
    return;
  }
  const int seed[1] = {c.seed};
  // Seeding has to precede the random starting values below, because they draw from the same
  // sequence as the moves.
  Set_Random_Seed(seed);
  const bool logging = !textio::is_blank(log_name);
  if (logging) detail::create_log(log_name, c.cost_function_name, vs.names, vs.npar);

  const int npar = vs.npar;
  const auto unpar = static_cast<std::size_t>(npar);
  int varied = 0;
  for (std::size_t i = 0; i < unpar; ++i)
    if (vs.code[i] != 0) ++varied;

  // With nalgor 0 the steps supplied are replaced by the full width of each range; the adaptation
  // below then shrinks them as acceptance falls.
  if (c.nalgor == 0)
    for (std::size_t i = 0; i < unpar; ++i) vs.step[i] = vs.high[i] - vs.low[i];

  if (c.initconfig == 1) {
    for (std::size_t i = 0; i < unpar; ++i) vs.state[i] = vs.best_config[i];
  } else {
    for (std::size_t i = 0; i < unpar; ++i) {
      // Only parameters with code 1 start at random between their limits; the others keep the
      // value given in best_config.
      vs.state[i] = vs.code[i] == 1 ? vs.low[i] + random::uniform_deviate() * (vs.high[i] - vs.low[i])
                                    : vs.best_config[i];
    }
  }

  // x is the accepted configuration and vs.state the trial. Between moves they are equal, and
  // during a move they differ in one component at most, which is why a rejection restores a single
  // value.
  Vec x = vs.state;
  float C = cost_routine(x);
  vs.best_config = x;
  float B = C;
  vs.cost = C;
  long long evaluations = 1;
  const std::string_view cname = textio::trim_right(c.cost_function_name);

  listing << "\n ---- Simulated Annealing to minimize General Cost Functions ----\n"
          << "     Cost-function name:  " << cname << "\n\n";
  messages::Write_Plain_Line("");
  messages::Write_Plain_Line(" ---- Simulated Annealing to minimize General Cost Functions ----");
  messages::Write_Plain_Line("");
  both(listing, " => Initial configuration cost: " + textio::fmt_g(C, 16, 6));
  both(listing, " => Initial configuration state vector: ");
  for (std::size_t i = 0; i < unpar; ++i)
    both(listing, textio::fmt_i(static_cast<long long>(i) + 1, 6) + vs.names[i] + textio::fmt_f(vs.state[i], 16, 5));

  std::array<int, kMaxStateParameters> accepted_par{};
  // The sums of x and x^2 are kept in double: a parameter whose spread is
  // small against its mean (0.783 +- 3e-4) loses its variance to
  // cancellation in sum_x2 / N - mean^2 when the sums are single precision.
  std::array<double, kMaxStateParameters> sum_x{}, sum_x2{};
  Vec mean{}, sigma{};
  // Cycles that count after thermalisation: with nm_cycl 40 and num_therm 10, N is 30. It divides
  // the parameter sums and the acceptance ratios, so it must match the counted test in the loop.
  const int N = c.nm_cycl - c.num_therm;
  const double M = static_cast<double>(varied) * N;
  // Divided once beforehand because the loop multiplies on entry, so the first temperature is
  // T_ini itself, apart from rounding.
  float T = c.T_ini / c.anneal;
  float last_dc = 0.0f;
  std::string line;

  for (int nt = 1; nt <= c.num_temps; ++nt) {
    T *= c.anneal;
    int n_acc = 0;
    double s_cost = 0.0, s_dc = 0.0, s_adc = 0.0, s_dc2 = 0.0;
    sum_x.fill(0.0);
    sum_x2.fill(0.0);

    for (int m = 1; m <= c.nm_cycl; ++m) {
      const bool counted = m > c.num_therm;
      for (std::size_t i = 0; i < unpar; ++i) {
        if (vs.code[i] == 0) continue;
        const float range = vs.high[i] - vs.low[i];
        // The move is uniform within one step either side: x 0.5, step 0.1 and a deviate of 0.75
        // give 0.55.
        float trial = x[i] + (2.0f * random::uniform_deviate() - 1.0f) * vs.step[i];
        if (vs.bcond[i] == 0) {
          // Outside hard limits the trial is redrawn over the whole range rather than clamped, so
          // rejected positions do not pile up at the edges.
          if (trial < vs.low[i] || trial > vs.high[i]) trial = vs.low[i] + range * random::uniform_deviate();
        } else {
          trial = detail::periodic_trial(trial, vs.low[i], vs.high[i]);
        }
        vs.state[i] = trial;
        const float Cp = cost_routine(vs.state);
        ++evaluations;
        const float dc = Cp - C;
        last_dc = dc;
        bool accept = dc <= 0.0f;
        if (!accept) {
          // For dc 2 at T 4, a is 0.5 and the move passes with probability about 0.61. Beyond the
          // limit p is zero, but a deviate is still drawn. A NaN cost fails both comparisons and
          // is rejected.
          const float a = dc / T;
          const float p = a > kExpLimit ? 0.0f : std::exp(-a);
          accept = random::uniform_deviate() < p;
        }
        if (!accept) {
          vs.state[i] = x[i];
          continue;
        }
        C = Cp;
        x[i] = vs.state[i];
        // This sits outside the counted test, so a best state met during thermalisation is kept
        // and reported too. x must already hold the new value when it is copied.
        if (B > Cp) {
          B = Cp;
          vs.best_config = x;
          vs.cost = Cp;
          if (hook) hook(vs.best_config, vs.cost);
        }
        if (counted) {
          ++n_acc;
          ++accepted_par[i];
          s_cost += Cp;
          s_dc += dc;
          s_adc += std::fabs(dc);
          s_dc2 += static_cast<double>(dc) * dc;
        }
      }
      // Parameter sums take the current state once per counted cycle, moved or not, whereas the
      // cost sums above take accepted moves only.
      if (counted) {
        for (std::size_t k = 0; k < unpar; ++k) {
          sum_x[k] += x[k];
          sum_x2[k] += static_cast<double>(x[k]) * x[k];
        }
      }
    }

    // Statistics of the temperature.
    if (n_acc == 0) {
      // With no counted acceptance, the current cost and the last difference stand in as a single
      // sample. This avoids dividing by zero, and Cp comes out as zero because the mean square
      // equals the squared mean.
      n_acc = 1;
      s_cost = C;
      s_dc = last_dc;
      s_adc = std::fabs(last_dc);
      s_dc2 = static_cast<double>(last_dc) * last_dc;
    }
    // M is the number of counted trials: 5 varied parameters over 30 cycles give 150, so 60
    // acceptances are 40 percent.
    const auto acc = static_cast<float>(100.0 * n_acc / M);
    const auto avg_cost = static_cast<float>(s_cost / n_acc);
    const auto avg_adc = static_cast<float>(s_adc / n_acc);
    const double mdc = s_dc / n_acc;
    const auto cp = static_cast<float>((s_dc2 / n_acc - mdc * mdc) / (static_cast<double>(T) * T));
    double step_sum = 0.0;
    for (std::size_t k = 0; k < unpar; ++k) {
      const double mean_k = sum_x[k] / N;
      mean[k] = static_cast<float>(mean_k);
      // Rounding can turn the variance of a nearly constant parameter slightly negative; the
      // absolute value keeps the root defined.
      sigma[k] = static_cast<float>(std::sqrt(std::fabs(sum_x2[k] / N - mean_k * mean_k)));
      if (vs.code[k] != 0) step_sum += vs.step[k];
    }
    const auto avg_step = static_cast<float>(step_sum / varied);

    line = " => NT:" + textio::fmt_i(nt, 4) + " Temp:" + textio::fmt_f(T, 8, 3) + " (%Acc):" + textio::fmt_f(acc, 8, 3) +
           "  <Step>:" + textio::fmt_f(avg_step, 10, 5) + "  <" + std::string(cname) + ">:" +
           textio::fmt_g(avg_cost, 14, 7);
    messages::Write_Plain_Line(line);
    listing << '\n' << line << '\n';
    listing << "    Cost-val:" << textio::fmt_g(avg_adc, 14, 7) << "     Cp:" << textio::fmt_g(cp, 14, 7)
            << "     Num-Cost-Evaluations: " << textio::fmt_i(evaluations, 10) << '\n'
            << " => Average value of parameters, sigmas and steps:\n";
    for (std::size_t k = 0; k < unpar; ++k) {
      listing << textio::fmt_i(static_cast<long long>(k) + 1, 6) << vs.names[k] << textio::fmt_f(mean[k], 16, 5)
              << textio::fmt_f(sigma[k], 16, 5) << textio::fmt_f(vs.step[k], 16, 5) << '\n';
    }
    if (logging) {
      // Reopened in append mode for each row, so earlier rows are already on disk if the run
      // stops. If it cannot be opened, the row is skipped and the annealing goes on.
      std::ofstream f(log_file_name(log_name), std::ios::app);
      if (f) {
        f << textio::fmt_i(nt, 4) << textio::fmt_f(T, 10, 4) << textio::fmt_f(avg_cost, 10, 4)
          << textio::fmt_f(acc, 10, 4) << textio::fmt_f(avg_step, 10, 4) << textio::fmt_f(cp, 10, 4);
        for (std::size_t k = 0; k < std::min<std::size_t>(unpar, kLogParameters); ++k)
          f << textio::fmt_f(mean[k], 10, 4);
        f << '\n';
      }
    }

    // End tests.
    if (c.threshold > avg_cost) {
      both(listing, " => Local Optimization of the best configuration because <Cost> = " +
                        textio::fmt_f(avg_cost, 8, 2) + " is less than threshold " + textio::fmt_f(c.threshold, 8, 2));
      Local_Optimize(cost_routine, npar, vs.best_config, B, vs.low, vs.high, vs.bcond);
      both(listing, " => Final configuration locally optimized. Final cost: " + textio::fmt_f(B, 8, 2));
      // The current state, C and the stored cost all follow the optimised configuration, and the
      // hook is told, before the loop ends without a further step change.
      vs.state = vs.best_config;
      C = B;
      vs.cost = B;
      if (hook) hook(vs.best_config, vs.cost);
      break;
    }
    if (acc <= c.accept) break;
    if (c.nalgor == 0 || c.nalgor == 1) {
      bool small = true;
      // Ends the run once no varied step exceeds accept percent of its mean: accept 5 and mean 0.8
      // give a limit of 0.04. One larger step is enough to go on.
      for (std::size_t k = 0; k < unpar && small; ++k)
        if (vs.code[k] != 0 && vs.step[k] > std::fabs(c.accept * 0.01f * mean[k])) small = false;
      if (small) break;
      for (std::size_t k = 0; k < unpar; ++k) {
        if (vs.code[k] == 0) continue;
        const float ratio = static_cast<float>(accepted_par[k]) / static_cast<float>(N);
        if (ratio > 0.6f) {
          // Between 0.4 and 0.6 the step stays as it is. A ratio of 0.8 doubles it (1 + 2 * 0.2 /
          // 0.4), and a ratio of 0.1 divides it by 2.5.
          vs.step[k] *= 1.0f + kCorana * (ratio - 0.6f) / 0.4f;
        } else if (ratio < 0.4f) {
          vs.step[k] /= 1.0f + kCorana * (0.4f - ratio) / 0.4f;
        }
        // Growth stops at the width of the range.
        vs.step[k] = std::min(vs.step[k], vs.high[k] - vs.low[k]);
      }
    }
    // The ratios compare against the N cycles of one temperature, so the counts must not carry
    // over.
    accepted_par.fill(0);
  }

  // End of the run: the last evaluation is at the best configuration.
  const float F = cost_routine(vs.best_config);
  messages::Write_Plain_Line("");
  messages::Write_Plain_Line(" => Best configuration found by Simulated Annealing (Sigma of the last Montecarlo Cycles):");
  listing << "\n     => Best configuration found by Simulated Annealing (Sigma of the last Montecarlo Cycles):\n\n";
  line = " -> Best Solution Cost (before eventual local optimization)=" + textio::fmt_f(F, 16, 4) + " ::";
  messages::Write_Plain_Line(line);
  listing << '\n' << line << '\n';
  messages::Write_Plain_Line(" -> Configuration parameters :");
  listing << " -> Configuration parameters :\n\n";
  for (std::size_t k = 0; k < unpar; ++k) {
    both(listing, textio::fmt_i(static_cast<long long>(k) + 1, 6) + "  " + vs.names[k] +
                      textio::fmt_f(vs.best_config[k], 16, 5) + textio::fmt_f(sigma[k], 16, 5));
  }
}

}  // namespace tavelox::anneal
