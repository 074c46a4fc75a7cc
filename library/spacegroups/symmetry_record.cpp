// Space-group symmetry: the current lattice centring (Set_Lattice_Centring).
// Error state: Symmetry_Error / Symmetry_Error_Text.
#include "spacegroups/symmetry_record.h"

#include <algorithm>

#include "foundations/core_ascii.h"

namespace tavelox::symmetry {

namespace {


// The first character that is neither blank nor '-'; the previous letter otherwise.
char lattice_letter_of(std::string_view symbol) noexcept {
  for (const char c : symbol)
    if (c != ' ' && c != '-') return c;
  return Current_Lattice_Centring.Lattice_Letter;
}

// Shared body; extra is null when the caller gave no vectors.
void set_centring(std::string_view symbol, const int* num_extra, std::span<const Vec3<float>> extra) {
  Clear_Error_Symmetry();
  Lattice_Centring_Type& L = Current_Lattice_Centring;
  const char letter = lattice_letter_of(symbol);
  L.Num_Lattice_Vectors = 1;
  L.Lattice_Vectors[0] = {0.0f, 0.0f, 0.0f};
  constexpr float h = 0.5f;
  constexpr float t1 = 1.0f / 3.0f;
  constexpr float t2 = 2.0f / 3.0f;
  const auto put = [&L](std::initializer_list<Vec3<float>> v, int code) {
    int k = 1;
    for (const auto& x : v) L.Lattice_Vectors[static_cast<std::size_t>(k++)] = x;
    L.Num_Lattice_Vectors = k;
    L.Lattice_Code = code;
  };
  switch (upper_ascii(letter)) {
    case 'P': put({}, 1); break;
    case 'A': put({{0, h, h}}, 2); break;
    case 'B': put({{h, 0, h}}, 3); break;
    case 'C': put({{h, h, 0}}, 4); break;
    case 'I': put({{h, h, h}}, 5); break;
    case 'R': put({{t2, t1, t1}, {t1, t2, t2}}, 6); break;
    case 'F': put({{h, h, 0}, {h, 0, h}, {0, h, h}}, 7); break;
    case 'Z':
    case 'X': {
      if (num_extra == nullptr) {
        L.Lattice_Letter = letter;
        detail::set_symmetry_error("Unconventional Lattice Symbol Z needs centring vectors");
        return;
      }
      const int n = *num_extra;
      // The store holds 191 vectors besides the null one; a count the caller's
      // list cannot back is refused rather than read past it.
      if (n < 0 || n >= kMaxLatticeVectors || static_cast<std::size_t>(n) > extra.size()) {
        L.Lattice_Letter = letter;
        detail::set_symmetry_error("Unconventional Lattice Symbol Z: wrong number of centring vectors");
        return;
      }
      for (int k = 0; k < n; ++k)
        L.Lattice_Vectors[static_cast<std::size_t>(k + 1)] = extra[static_cast<std::size_t>(k)];
      L.Num_Lattice_Vectors = n + 1;
      L.Lattice_Code = 8;
      L.Lattice_Letter = 'Z';
      return;
    }
    default:
      L.Lattice_Letter = letter;
      detail::set_symmetry_error("Wrong Lattice Symbol ", std::string_view(&letter, 1));
      return;
  }
  L.Lattice_Letter = upper_ascii(letter);
}

}  // namespace

void Set_Lattice_Centring(std::string_view symbol) { set_centring(symbol, nullptr, {}); }

void Set_Lattice_Centring(std::string_view symbol, int num_extra, std::span<const Vec3<float>> extra_vectors) {
  set_centring(symbol, &num_extra, extra_vectors);
}

}  // namespace tavelox::symmetry
