// Space-group symmetry: the group of a propagation vector k (G_k: operators
// with k.R equivalent to k modulo the reciprocal lattice), the star of k and
// the coset decomposition, equivalence tests of propagation vectors and the
// report. k in reciprocal-lattice units; operator numbers 1-based. No error state.
#ifndef TAVELOX_SPACEGROUPS_SYMMETRY_KVECTOR_H
#define TAVELOX_SPACEGROUPS_SYMMETRY_KVECTOR_H

#include <array>
#include <optional>
#include <string_view>

#include "foundations/core_matrix.h"
#include "spacegroups/symmetry_record.h"

namespace tavelox::symmetry {

inline constexpr int kMaxGkOps = 192;
inline constexpr int kMaxArms = 48;

struct Propagation_Group_Type {
  SpaceGroup_Type Parent_Group;
  int Num_Gk_Ops = 0;
  bool Minus_K_Equivalent = false;
  // Elements 0..Num_Gk_Ops-1: operators of G_k, ascending, the identity first;
  // element 192 - j (1-based 193 - j): the coset representative of arm j.
  std::array<int, kMaxGkOps> Gk_Op_Numbers{};
  // [row][arm]: operators carrying k onto the arm; row 0 the representative
  // (left 0 for arm 1), the further members from row 1 on.
  std::array<std::array<int, kMaxArms>, kMaxArms> Coset_Op_Numbers{};
  int Num_Arms = 0;
  std::array<Vec3<float>, kMaxArms> Star_Arms{};
};

// k . R, the row vector k times the rotation.
Vec3<float> K_Times_Rotation(const Vec3<float>& k, const Mat3<int>& r) noexcept;

void Group_And_Star_Of_K(const Vec3<float>& k, const SpaceGroup_Type& spg, Propagation_Group_Type& gk);
// k1 - k2 integral and allowed by the lattice letter (first non-blank character, either case).
bool K_Equiv_Lattice(const Vec3<float>& k1, const Vec3<float>& k2, std::string_view letter);
// k equivalent to -k for the lattice letter.
bool Minus_K_Test(const Vec3<float>& k, std::string_view letter);
// k2 = k1.R for an operator of G_k (within 2e-4, not modulo the lattice);
// extended also accepts -k1.R when -k is equivalent to k in an acentric setting.
bool K_Equiv_Under_Group(const Vec3<float>& k1, const Vec3<float>& k2, const Propagation_Group_Type& gk,
                         std::optional<bool> extended = std::nullopt);
// G_k as a space group, built from the triplets of its operators and the
// centring generators of the parent's lattice (upper-case letters only).
void SpaceGroup_Of_K_Group(const Propagation_Group_Type& gk, SpaceGroup_Type& spg);
void Write_K_Group_Info(const Propagation_Group_Type& gk, int unit = 6);

}  // namespace tavelox::symmetry

#endif
