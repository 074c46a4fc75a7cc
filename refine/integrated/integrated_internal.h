// Internals of the integrated-intensity stage shared by its sources.
#ifndef REFINE_INTEGRATED_INTEGRATED_INTERNAL_H
#define REFINE_INTEGRATED_INTEGRATED_INTERNAL_H

#include <array>
#include <algorithm>
#include <cstddef>

#include "refine/integrated/integrated.h"

namespace refine::integrated::detail {

inline std::size_t ix(int n) noexcept { return static_cast<std::size_t>(n - 1); }

// IWW of reflection row r of pattern p. IWW is one of the point arrays
// (MaxPOINT x NPATT), so it is indexed by its own extents, not by the
// reflection rows' stride; null (0) outside them.
inline int* IWW_At(int r, int p) noexcept {
  auto& a = job::Job().Arrays.IWW;
  if (!a.allocated() || r < 1 || p < 1 || static_cast<std::size_t>(r) > a.extent(0) ||
      static_cast<std::size_t>(p) > std::max<std::size_t>(a.extent(1), 1))
    return nullptr;
  return &a(ix(r), ix(p));
}
inline int IWW_Of(int r, int p) noexcept {
  const int* v = IWW_At(r, p);
  return v != nullptr ? *v : 0;
}
Domain_Scratch& Scratch() noexcept;

// The scale of a reflection code of phase k in pattern p (domains: Scale
// times the population of |code|; otherwise the slot of the code).
double Reflection_Scale(int k, int p, int code) noexcept;

// One reflection as the listings see it.
struct Listing_Row {
  int r = 0;
  std::array<int, 3> h{};
  std::array<float, 3> hr{};  // with the propagation vector
  int v = 0;
  int code = 0;
  double I = 0.0, mag = 0.0, l2 = 0.0;
  bool excluded = false;
};
void Listings_Begin(int p, int k);
void Listings_Member(int p, int k, const Listing_Row& row);
void Listings_Closing(int p, int k, const Listing_Row& row, double G, double D, int group_first, double max_dev);
void Listings_End(int p, int k);
void Reset_Listings() noexcept;

}  // namespace refine::integrated::detail

#endif
