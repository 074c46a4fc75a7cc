// Generated once by scripts/anneal/make_local_references.py (scipy Nelder-Mead);
// do not edit by hand.
#ifndef TAVELOX_OPTIMISE_ANNEAL_LOCAL_REFERENCES_H
#define TAVELOX_OPTIMISE_ANNEAL_LOCAL_REFERENCES_H

#include <ostream>
#include <vector>

namespace tavelox::anneal::test {

struct Simplex_Reference {
  const char* name;
  std::vector<float> start;
  std::vector<float> minimum;
  float cost;
};
inline void PrintTo(const Simplex_Reference& r, std::ostream* os) { *os << r.name; }

inline const Simplex_Reference kSimplex_References[] = {
    {"quartic_bowl", {0.9f, -0.6f, 0.7f}, {0.299999992f, 0.149999995f, 0.0999999996f}, 0.0f},
    {"correlated_bowl", {-1.5f, 1.5f}, {1.16129032f, -0.64516129f}, -0.306451613f},
    {"rosen_2d", {0.5f, 0.5f}, {1.0f, 1.0f}, 8.68859795e-23f},
};

}  // namespace tavelox::anneal::test

#endif
