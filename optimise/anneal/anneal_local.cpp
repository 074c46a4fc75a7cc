// Random-direction local optimisation: steps along random unit directions,
// doubled while they improve, halved when directions keep failing, within a
// budget of 10000 cost evaluations.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "foundations/random_continuous.h"
#include "optimise/anneal/anneal.h"

namespace tavelox::anneal {

namespace {
constexpr float kFirstStep = 0.001f;
constexpr int kDirections = 100;
constexpr float kStopLimit = 1.0e-5f;
constexpr int kBudget = 10000;
constexpr int kFailsBeforeShortening = 2;
}  // namespace

int Local_Optimize(Cost_Ref cost_routine, int n, std::span<float> x, float& cost, std::span<const float> low,
                   std::span<const float> high, std::span<const int> bcond) {
  cost = cost_routine(x);
  if (n <= 0) return 0;
  const auto un = static_cast<std::size_t>(n);
  std::vector<float> trial(x.begin(), x.end());
  std::vector<float> table(un * kDirections);
  std::vector<float> d(un);
  float s = kFirstStep;
  float g = 1.0f;
  int fails = 0;
  int e = 0;

  auto evaluate = [&]() {
    for (std::size_t k = 0; k < un; ++k) trial[k] = x[k] + s * d[k];
    Apply_Boundary_Conditions(n, trial, low, high, bcond);
    ++e;
    return cost_routine(trial);
  };

  for (;;) {
    // Parameter by parameter, one number for each direction.
    for (std::size_t k = 0; k < un; ++k)
      for (std::size_t j = 0; j < kDirections; ++j) table[j * un + k] = random::uniform_deviate();
    for (std::size_t j = 0; j < kDirections; ++j) {
      double sum = 0.0;
      for (std::size_t k = 0; k < un; ++k) {
        d[k] = table[j * un + k] - 0.5f;
        sum += static_cast<double>(d[k]) * d[k];
      }
      if (sum == 0.0) continue;
      const auto norm = static_cast<float>(std::sqrt(sum));
      for (std::size_t k = 0; k < un; ++k) d[k] /= norm;

      float tc = evaluate();
      if (!(tc < cost)) {
        if (e > kBudget) return e;
        s = -s;
        tc = evaluate();
        if (!(tc < cost)) {
          if (e > kBudget) return e;
          if (++fails >= kFailsBeforeShortening) {
            s = s / 2.0f;
            if (g < kStopLimit || std::fabs(s) < kStopLimit) return e;
            fails = 0;
          }
          continue;
        }
      }
      // Improvement: go on along d with doubled steps while it pays. The
      // budget holds here too, so that a cost that never stops falling
      // cannot keep the search going for ever.
      do {
        std::copy(trial.begin(), trial.begin() + static_cast<std::ptrdiff_t>(un), x.begin());
        g = tc == 0.0f ? std::numeric_limits<float>::infinity() : (cost - tc) / std::fabs(tc);
        cost = tc;
        if (e > kBudget) return e;
        s = 2.0f * s;
        tc = evaluate();
      } while (tc < cost);
      if (e > kBudget) return e;
      s = std::fabs(s) / 2.0f;
    }
  }
}

}  // namespace tavelox::anneal
