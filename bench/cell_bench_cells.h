// Random cell parameters shared by the cell benchmarks: a fixed linear
// congruential stream, lengths 3-12 A, angles 60-120 degrees, kept when
// Set_Unit_Cell accepts them.
#ifndef TAVELOX_BENCH_CELL_BENCH_CELLS_H
#define TAVELOX_BENCH_CELL_BENCH_CELLS_H

#include <array>
#include <cstdint>
#include <vector>

#include "crystal/cell.h"

namespace tavelox::bench {

inline std::vector<std::array<float, 6>> random_cells(int n) {
  std::uint64_t state = 20260117;
  auto next = [&state]() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<float>((state >> 33) % 1000000u) / 1.0e6f;
  };
  std::vector<std::array<float, 6>> out;
  while (static_cast<int>(out.size()) < n) {
    std::array<float, 6> p{};
    for (std::size_t k = 0; k < 3; ++k) p[k] = 3.0f + 9.0f * next();
    for (std::size_t k = 3; k < 6; ++k) p[k] = 60.0f + 60.0f * next();
    if (p[5] + 1.0f > p[3] + p[4] || p[4] + 1.0f > p[3] + p[5] || p[3] + 1.0f > p[4] + p[5]) continue;
    cell::Cell_Type c;
    cell::Set_Unit_Cell({p[0], p[1], p[2]}, {p[3], p[4], p[5]}, c);
    if (!cell::Cell_Error) out.push_back(p);
  }
  return out;
}

}  // namespace tavelox::bench

#endif
