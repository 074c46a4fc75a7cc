// Internals of the molecule conversions: the conversion frame (checks, work
// copy, delivery), the single-step bodies that the chained conversions call on
// their work copies, and small single-precision vector helpers whose sums run
// left to right, as the conversions' order of operations needs.
#ifndef TAVELOX_MOLECULES_INTERNAL_H
#define TAVELOX_MOLECULES_INTERNAL_H

#include <cmath>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

#include "molecules/molecules_conversions.h"

namespace tavelox::molecules::detail {

// Lengths (angstrom) and normals (angstrom squared) below this are taken as
// coincident atoms or atoms in a line: no frame can be built from them.
inline constexpr float kDegenerate = 1.0e-5f;

template <typename... Parts>
void fail(const Parts&... parts) {
  if constexpr (sizeof...(Parts) == 1) {
    set_error(Molecules_Error, Molecules_Error_Text, std::string_view(parts...));
  } else {
    set_error(Molecules_Error, Molecules_Error_Text, parts...);
  }
}

inline bool has_letter(const Molecule_Type& m, char letter) noexcept { return m.Coordinates_Type[0] == letter; }
inline void set_letter(Molecule_Type& m, char letter) noexcept { m.Coordinates_Type[0] = letter; }

// The frame's checks in their order: letter, atom count, arrays of N_Atoms.
bool frame_checks(const Molecule_Type& in, char letter, std::string_view wrong_type, std::string_view no_atoms,
                  std::string_view routine);
// A cell matrix that was never built is all zero.
bool matrix_is_zero(const Mat3<float>& m) noexcept;

// Runs body(input, work) and, when it succeeds, delivers the work record in
// place or into the result record (emptied first; the not-dimensioned check
// of the frame precedes the copy).
template <typename Body>
void convert_in_place(Molecule_Type& mol, Body&& body) {
  Molecule_Type w;
  if (body(std::as_const(mol), w)) mol = std::move(w);
}
template <typename Body>
void convert_into(const Molecule_Type& mol, Molecule_Type& out, std::string_view not_dimensioned, Body&& body) {
  if (&mol == &out) {
    convert_in_place(out, body);
    return;
  }
  out = {};
  Molecule_Type w;
  if (!body(mol, w)) return;
  if (w.N_Atoms <= 0) {
    fail(not_dimensioned);
    return;
  }
  out = std::move(w);
}

// Single-step bodies: true with w the converted copy of in, false with the
// error state set.
bool spherical_to_cartesian(const Molecule_Type& in, Molecule_Type& w);
bool cartesian_to_spherical(const Molecule_Type& in, Molecule_Type& w);
bool zmatrix_to_cartesian(const Molecule_Type& in, Molecule_Type& w);
bool fractional_to_cartesian(const Molecule_Type& in, const cell::Cell_Type& cell, Molecule_Type& w);
bool cartesian_to_fractional(const Molecule_Type& in, const cell::Cell_Type& cell, Molecule_Type& w);
bool cartesian_to_zmatrix(const Molecule_Type& in, Molecule_Type& w, const cell::Cell_Type* cell,
                          std::optional<float> dmin, std::optional<float> dmax);
bool fix_orient(const Molecule_Type& in, Molecule_Type& w, int no, int nx, int nxy, Mat3<float>* matrix);

// Vectors.
inline Vec3<float> sub(const Vec3<float>& a, const Vec3<float>& b) noexcept {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
inline float dot(const Vec3<float>& a, const Vec3<float>& b) noexcept { return (a[0] * b[0] + a[1] * b[1]) + a[2] * b[2]; }
inline float norm(const Vec3<float>& a) noexcept { return std::sqrt(dot(a, a)); }
inline Vec3<float> divided(const Vec3<float>& a, float s) noexcept { return {a[0] / s, a[1] / s, a[2] / s}; }
// A v, and A^T v.
inline Vec3<float> mul(const Mat3<float>& m, const Vec3<float>& v) noexcept {
  Vec3<float> r{};
  for (std::size_t i = 0; i < 3; ++i) r[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
  return r;
}
inline Vec3<float> mul_transposed(const Mat3<float>& m, const Vec3<float>& v) noexcept {
  Vec3<float> r{};
  for (std::size_t j = 0; j < 3; ++j) r[j] = m[0][j] * v[0] + m[1][j] * v[1] + m[2][j] * v[2];
  return r;
}

inline std::size_t idx(int atom_number) noexcept { return static_cast<std::size_t>(atom_number - 1); }

}  // namespace tavelox::molecules::detail

#endif
