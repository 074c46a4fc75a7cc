// Digests of the cell record and of the Niggli reduction over fixed sweeps of
// cells, shared by the cell tests and by scripts/crystal/speed_identity_fixtures.cpp,
// which wrote tests/data/cell/cell_identity.tsv with the build before the
// speed work: every byte of every result (record block, reduced parameters,
// point, matrix, error flag and text) enters an FNV-1a digest per block of
// 100 cases, so a block whose digest moved holds a changed result.
#ifndef TAVELOX_CRYSTAL_TESTS_TEST_CELL_IDENTITY_H
#define TAVELOX_CRYSTAL_TESTS_TEST_CELL_IDENTITY_H

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "crystal/cell.h"

namespace tavelox::cell::identity {

inline constexpr int kCases = 10000;
inline constexpr int kBlock = 100;

// FNV-1a, 64 bits.
class Digest {
 public:
  void bytes(const void* p, std::size_t n) noexcept {
    const auto* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) {
      h_ ^= b[i];
      h_ *= 1099511628211ULL;
    }
  }
  void value(float x) noexcept { bytes(&x, sizeof x); }
  void value(int x) noexcept { bytes(&x, sizeof x); }
  void value(bool x) noexcept { value(x ? 1 : 0); }
  void text(std::string_view s) noexcept {
    value(static_cast<int>(s.size()));
    bytes(s.data(), s.size());
  }
  template <typename T, std::size_t N>
  void values(const std::array<T, N>& a) noexcept {
    for (const T& x : a) value(x);
  }
  template <typename T, std::size_t N, std::size_t M>
  void values(const std::array<std::array<T, M>, N>& a) noexcept {
    for (const auto& row : a) values(row);
  }
  std::uint64_t result() const noexcept { return h_; }

 private:
  std::uint64_t h_ = 14695981039346656037ULL;
};

// Parameters from a fixed linear congruential stream: lengths 2-30 A, angles
// 50-130 degrees; one case in eight has right angles, one in sixteen the
// hexagonal 90, 90, 120, and some triples cannot close a cell (error path).
inline std::vector<std::array<float, 6>> sweep_cells() {
  std::uint64_t state = 20260418;
  auto next = [&state]() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<float>((state >> 33) % 1000000u) / 1.0e6f;
  };
  std::vector<std::array<float, 6>> out;
  out.reserve(kCases);
  for (int i = 0; i < kCases; ++i) {
    std::array<float, 6> p{};
    for (std::size_t k = 0; k < 3; ++k) p[k] = 2.0f + 28.0f * next();
    for (std::size_t k = 3; k < 6; ++k) p[k] = 50.0f + 80.0f * next();
    if (i % 8 == 5) p[3] = p[4] = p[5] = 90.0f;
    if (i % 16 == 7) p = {p[0], p[0], p[2], 90.0f, 90.0f, 120.0f};
    out.push_back(p);
  }
  return out;
}

// Set_Unit_Cell of cases first..first+kBlock-1: the C frame, the A frame for
// one case in seven, standard deviations for one in five.
inline std::uint64_t record_digest(const std::vector<std::array<float, 6>>& cells, int first) {
  Digest d;
  std::vector<std::uint8_t> block;
  for (int i = first; i < first + kBlock; ++i) {
    const auto& p = cells[static_cast<std::size_t>(i)];
    Cell_Type c;
    const std::optional<std::string_view> frame =
        i % 7 == 3 ? std::optional<std::string_view>("A") : std::nullopt;
    if (i % 5 == 1) {
      Set_Unit_Cell({p[0], p[1], p[2]}, {p[3], p[4], p[5]}, c, frame, Vec3<float>{0.001f, 0.002f, 0.003f},
                    Vec3<float>{0.01f, 0.02f, 0.03f});
    } else {
      Set_Unit_Cell({p[0], p[1], p[2]}, {p[3], p[4], p[5]}, c, frame);
    }
    d.value(Cell_Error);
    d.text(Cell_Error_Text.trimmed());
    block.clear();
    Write_Cell_Binary(c, block);
    d.bytes(block.data(), block.size());
    d.values(c.Cell_Aux);
  }
  return d.result();
}

// The Niggli reduction with point, cell and matrix of cases first..: two in
// five as the primitive cell of a centred lattice (I, F, C, R, A in turn)
// through Niggli_Cell_Of_Record, the others from the scalars.
inline std::uint64_t niggli_digest(const std::vector<std::array<float, 6>>& cells, int first) {
  Digest d;
  std::vector<std::uint8_t> block;
  for (int i = first; i < first + kBlock; ++i) {
    const auto& p = cells[static_cast<std::size_t>(i)];
    Niggli_Point point{};
    Mat3<float> t{};
    Cell_Type out;
    if (i % 5 < 2) {
      Cell_Type centred, primitive;
      Set_Unit_Cell({p[0], p[1], p[2]}, {p[3], p[4], p[5]}, centred);
      Mat3<float> to_primitive{};
      Primitive_Cell_From_Centred(std::string_view("IFCRA").substr(static_cast<std::size_t>(i / 5 % 5), 1), centred,
                                  primitive, to_primitive);
      d.values(to_primitive);
      Niggli_Cell_Of_Record(primitive, &point, &out, &t);
    } else {
      float a = p[0], b = p[1], c = p[2], al = p[3], be = p[4], ga = p[5];
      Niggli_Cell_From_Scalars(a, b, c, al, be, ga, &point, nullptr, &t);
      d.values(std::array<float, 6>{a, b, c, al, be, ga});
    }
    d.value(Cell_Error);
    d.text(Cell_Error_Text.trimmed());
    d.values(point);
    d.values(t);
    block.clear();
    Write_Cell_Binary(out, block);
    d.bytes(block.data(), block.size());
  }
  return d.result();
}

}  // namespace tavelox::cell::identity

#endif
