// Shared pieces of the annealing tests: the module's reset, job lines from a
// list of texts, and a listing sink.
#ifndef TAVELOX_OPTIMISE_ANNEAL_TEST_SUPPORT_H
#define TAVELOX_OPTIMISE_ANNEAL_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "foundations/random_continuous.h"
#include "optimise/anneal/anneal.h"
#include "testing/test_support_resets.h"

namespace tavelox::anneal::test {

inline void Reset_Anneal_Tests() {
  Reset_Anneal_State();
  random::Reset_Random_State();
}
inline const bool kAnnealResetRegistered = test_support::register_reset(&Reset_Anneal_Tests);

inline structure_io::File_Lines_Type job_lines(const std::vector<std::string>& texts) {
  structure_io::File_Lines_Type f;
  for (const auto& t : texts) f.Line.push_back(textio::padded(t, 256));
  f.Nlines = static_cast<int>(f.Line.size());
  return f;
}

// A state vector of n parameters with the given limits, all varied.
inline State_Vector_Type box_vector(int n, float low, float high, int bcond = 0, float start = 0.0f) {
  std::vector<int> bc(static_cast<std::size_t>(n), bcond);
  std::vector<std::array<float, 3>> bounds(static_cast<std::size_t>(n), {low, high, (high - low) / 10.0f});
  std::vector<std::string> names;
  for (int i = 0; i < n; ++i) names.push_back("x" + std::to_string(i + 1));
  std::vector<float> values(static_cast<std::size_t>(n), start);
  State_Vector_Type vs;
  Set_State_Vector(n, bc, bounds, names, values, vs);
  return vs;
}

}  // namespace tavelox::anneal::test

#endif
