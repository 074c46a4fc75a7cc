// Space-group symmetry: group and star of a propagation vector. k' = k.R for
// each operator; two vectors are equivalent when they differ by a vector of the
// reciprocal lattice of the centred cell (the lattice rule of its letter).
#include "spacegroups/symmetry_kvector.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "foundations/core_ascii.h"
#include "foundations/textio_format.h"
#include "foundations/core_intrinsics.h"
#include "foundations/maths_state.h"
#include "spacegroups/symmetry_build.h"

namespace tavelox::symmetry {

namespace {

std::size_t uz(int i) noexcept { return static_cast<std::size_t>(i); }

// A blank text gives ' ', which lattice_rule refuses like any other unknown letter.
char lattice_letter(std::string_view letter) noexcept {
  const std::string_view t = textio::trim_left(letter);
  if (t.empty()) return ' ';
  const char c = t.front();
  return upper_ascii(c);
}

// The rule of a lattice letter on an integral difference m.
bool lattice_rule(const std::array<int, 3>& m, char letter) noexcept {
  // The sums are formed in long long so that three large int components cannot overflow. The
  // remainder test also holds for negative sums, since -3 % 2 is -1 and not 0.
  const auto even = [](long long v) { return v % 2 == 0; };
  const long long m1 = m[0];
  const long long m2 = m[1];
  const long long m3 = m[2];
  switch (letter) {
    case 'P': return true;
    case 'A': return even(m2 + m3);
    case 'B': return even(m1 + m3);
    case 'C': return even(m1 + m2);
    case 'I': return even(m1 + m2 + m3);
    // The condition for the centring (2/3,1/3,1/3): a difference (1,0,1) gives 0 and passes, while
    // (1,0,0) gives -1 and fails.
    case 'R': return (-m1 + m2 + m3) % 3 == 0;
    case 'F': return even(m2 + m3) && even(m1 + m3) && even(m1 + m2);
    // With an unknown or blank letter even a zero difference is refused, so a vector is then not
    // equivalent to itself.
    default: return false;
  }
}

bool integral_rule(const Vec3<float>& d, std::string_view letter) {
  // This test has to precede the rounding: nint alone would turn a difference of 0.4 into 0 and
  // accept it.
  if (!maths::Is_Integer_Vec(d)) return false;
  return lattice_rule({tavelox::nint(d[0]), tavelox::nint(d[1]), tavelox::nint(d[2])}, lattice_letter(letter));
}

bool same_within(const Vec3<float>& a, const Vec3<float>& b) noexcept {
  for (std::size_t i = 0; i < 3; ++i) {
    if (std::fabs(a[i] - b[i]) > kSymTolerance) return false;
  }
  return true;
}

}  // namespace

// The sum runs over the rows of r, so swapping the indices would apply the transposed rotation.
// With rows (0,-1,0), (1,-1,0), (0,0,1), k = (1/3,1/3,0) becomes (1/3,-2/3,0), which differs from
// k by (0,-1,0) and is equivalent to it in a P lattice.
Vec3<float> K_Times_Rotation(const Vec3<float>& k, const Mat3<int>& r) noexcept {
  Vec3<float> out{};
  for (std::size_t j = 0; j < 3; ++j) {
    float s = 0.0f;
    for (std::size_t i = 0; i < 3; ++i) s += k[i] * static_cast<float>(r[i][j]);
    out[j] = s;
  }
  return out;
}

bool K_Equiv_Lattice(const Vec3<float>& k1, const Vec3<float>& k2, std::string_view letter) {
  return integral_rule({k1[0] - k2[0], k1[1] - k2[1], k1[2] - k2[2]}, letter);
}

// Uses k - (-k) = 2k. For k = (1/2,0,0) the difference is (1,0,0), which passes for P but fails
// for C because 1 + 0 is odd.
bool Minus_K_Test(const Vec3<float>& k, std::string_view letter) {
  return integral_rule({2.0f * k[0], 2.0f * k[1], 2.0f * k[2]}, letter);
}

// Sorts each operator by its image of k: equivalent to k, it joins G_k; equivalent to a known arm,
// it joins that arm's column; otherwise it opens a new arm. Centring translations need no pass of
// their own, as they leave the rotation and so k.R unchanged. gk is cleared before spg is copied,
// so spg must not refer to gk.Parent_Group.
void Group_And_Star_Of_K(const Vec3<float>& k, const SpaceGroup_Type& spg, Propagation_Group_Type& gk) {
  gk = {};
  gk.Parent_Group = spg;
  const std::string_view letter = spg.Lattice_Type.view();
  gk.Num_Gk_Ops = 1;
  gk.Gk_Op_Numbers[0] = 1;
  // Gk_Op_Numbers is filled from both ends: members of G_k from the front, arm representatives
  // from the back. The identity represents arm 1 and takes the last element.
  gk.Gk_Op_Numbers[kMaxGkOps - 1] = 1;
  gk.Num_Arms = 1;
  gk.Star_Arms[0] = k;
  gk.Minus_K_Equivalent = true;
  int n = spg.Num_Reduced_Ops;
  const int available = static_cast<int>(spg.Ops.size());
  if (spg.Centric_Code == 1) {
    gk.Minus_K_Equivalent = K_Equiv_Lattice(k, {-k[0], -k[1], -k[2]}, letter);
  } else {
    // Index n is the first operator past the reduced set, where the inversion products begin; its
    // image of k is compared with k. If Ops ends before it, the flag keeps its initial true.
    if (n < available) gk.Minus_K_Equivalent = K_Equiv_Lattice(K_Times_Rotation(k, spg.Ops[uz(n)].Rot), k, letter);
    // Takes in the inversion products as well; the next line limits the count to the operators
    // actually stored.
    n *= 2;
  }
  n = std::min(n, available);
  if (n < 2) return;
  std::array<int, kMaxArms> fill{};  // next free row of each column
  fill[0] = 1;
  for (int l = 2; l <= n; ++l) {
    const Vec3<float> kp = K_Times_Rotation(k, spg.Ops[uz(l - 1)].Rot);
    if (K_Equiv_Lattice(kp, k, letter)) {
      if (gk.Num_Gk_Ops >= kMaxGkOps - gk.Num_Arms) continue;  // the two ends of the list would meet
      gk.Gk_Op_Numbers[uz(gk.Num_Gk_Ops)] = l;
      // Column 0 uses the position in Gk_Op_Numbers as its row, so [0][0] stays 0 for the
      // identity. Beyond kMaxArms rows the number is kept in the list only.
      if (gk.Num_Gk_Ops < kMaxArms) gk.Coset_Op_Numbers[uz(gk.Num_Gk_Ops)][0] = l;
      ++gk.Num_Gk_Ops;
      continue;
    }
    bool placed = false;
    // Starts at 1 because arm 0 is k itself, already tested above.
    for (int i = 1; i < gk.Num_Arms && !placed; ++i) {
      if (!K_Equiv_Lattice(kp, gk.Star_Arms[uz(i)], letter)) continue;
      // An operator that finds its column full is left out of the table but still counts as
      // placed, so it does not open a duplicate arm.
      if (fill[uz(i)] < kMaxArms) gk.Coset_Op_Numbers[uz(fill[uz(i)]++)][uz(i)] = l;
      placed = true;
    }
    if (placed || gk.Num_Arms >= kMaxArms) continue;
    const int o = gk.Num_Arms;
    ++gk.Num_Arms;
    // For k = (0.3,0,0) in a P lattice, a second operator -x,-y,z gives (-0.3,0,0); the difference
    // -0.6 is not integral, so o = 1 and operator 2 goes to element 190.
    gk.Gk_Op_Numbers[uz(kMaxGkOps - 1 - o)] = l;
    gk.Star_Arms[uz(o)] = kp;
    gk.Coset_Op_Numbers[0][uz(o)] = l;
    fill[uz(o)] = 1;
  }
}

bool K_Equiv_Under_Group(const Vec3<float>& k1, const Vec3<float>& k2, const Propagation_Group_Type& gk,
                         std::optional<bool> extended) {
  if (gk.Num_Gk_Ops <= 0) return false;
  // The sign-reversed comparison is limited to acentric parents; in a centric one the inversion
  // products are already among the operators tried when -k is equivalent to k.
  const bool ext = extended.value_or(false) && gk.Parent_Group.Centric_Code != 2 && gk.Minus_K_Equivalent;
  const int m = static_cast<int>(gk.Parent_Group.Ops.size());
  for (int i = 0; i < gk.Num_Gk_Ops && i < kMaxGkOps; ++i) {
    const int op = gk.Gk_Op_Numbers[uz(i)];
    // Operator numbers are 1-based, so 0 marks an unset entry; numbers beyond the stored operators
    // are skipped too.
    if (op < 1 || op > m) continue;
    const Vec3<float> h = K_Times_Rotation(k1, gk.Parent_Group.Ops[uz(op - 1)].Rot);
    if (same_within(k2, h)) return true;
    if (ext && same_within(k2, {-h[0], -h[1], -h[2]})) return true;
  }
  return false;
}

void SpaceGroup_Of_K_Group(const Propagation_Group_Type& gk, SpaceGroup_Type& spg) {
  spg = {};
  const SpaceGroup_Type& parent = gk.Parent_Group;
  std::vector<std::string> gens;
  // Every operator of G_k is a generator: members past the reduced set (the
  // inversion products, a mirror for instance) belong to G_k as much as the
  // others, and the builder discards what is redundant.
  for (int i = 1; i < std::min(gk.Num_Gk_Ops, kMaxGkOps); ++i) {
    const int q = gk.Gk_Op_Numbers[uz(i)];
    if (q < 1 || q > static_cast<int>(parent.Op_Symbols.size())) continue;
    gens.emplace_back(textio::trim(parent.Op_Symbols[uz(q - 1)].view()));
  }
  // The operators gathered in G_k carry no centring translations, so the lattice has to be added
  // as generators of its own.
  switch (parent.Lattice_Type.view().front()) {
    case 'A': gens.emplace_back("x,y+1/2,z+1/2"); break;
    case 'B': gens.emplace_back("x+1/2,y,z+1/2"); break;
    case 'C': gens.emplace_back("x+1/2,y+1/2,z"); break;
    case 'I': gens.emplace_back("x+1/2,y+1/2,z+1/2"); break;
    case 'F':
      // Two translations suffice: their sum (1,1/2,1/2) is the third F centring (0,1/2,1/2) modulo
      // 1.
      gens.emplace_back("x+1/2,y+1/2,z");
      gens.emplace_back("x+1/2,y,z+1/2");
      break;
    // Applied twice this gives (4/3,2/3,2/3), that is (1/3,2/3,2/3), so one generator yields both
    // centrings.
    case 'R': gens.emplace_back("x+2/3,y+1/3,z+1/3"); break;
    default: break;
  }
  // The trivial group still needs one text to be built from.
  if (gens.empty()) gens.emplace_back("x,y,z");
  Set_SpaceGroup(" ", spg, gens, static_cast<int>(gens.size()), "GEN");
}

void Write_K_Group_Info(const Propagation_Group_Type& gk, int unit) {
  const SpaceGroup_Type& g = gk.Parent_Group;
  // Limits the operator numbers that op_text will look up; for others it returns an empty text and
  // the report shows a blank.
  const int m = std::min(g.Multiplicity, static_cast<int>(g.Op_Symbols.size()));
  const auto op_text = [&](int q) -> std::string_view {
    if (q < 1 || q > m) return {};
    return textio::trim_right(g.Op_Symbols[uz(q - 1)].view());
  };
  const Vec3<float>& k = gk.Star_Arms[0];
  textio::write(unit, "(/,a)", {"      PROPAGATION VECTOR GROUP INFORMATION"});
  textio::write(unit, "(a,/)", {"      ===================================="});
  textio::write(unit, "(a,3f8.4,a)", {" => The input propagation vector is: K=(", k[0], k[1], k[2], " )"});
  textio::write(unit, "(a)", {gk.Minus_K_Equivalent ? " => K .. IS .. equivalent to -K "
                                                   : " => K .. IS NOT .. equivalent to -K "});
  textio::write(unit, "(a)", {" => The operators following the k-vectors constitute the co-set decomposition G[Gk]"});
  textio::write(unit, "(a)", {"    The list of equivalent k-vectors are also given on the right of operators.     "});
  textio::write(unit, "(a,i3,a,/)", {" => The star of K is formed by the following ", gk.Num_Arms, " vectors:"});
  std::size_t w = 0;
  // The widest symbol sets the column width, so that the arrows of the coset lines stand below
  // each other.
  for (int q = 1; q <= m; ++q) w = std::max(w, op_text(q).size());
  const Vec3<float> minus_k{-k[0], -k[1], -k[2]};
  const std::string_view letter = g.Lattice_Type.view();
  for (int j = 1; j <= std::min(gk.Num_Arms, kMaxArms); ++j) {
    std::string label = "k_" + textio::fmt_i(j, j < 10 ? 1 : 2);
    label.resize(4, ' ');
    // Reads the list from its back end: j = 1 is element 191, j = 2 is element 190.
    const int r = gk.Gk_Op_Numbers[uz(kMaxGkOps - j)];
    const Vec3<float>& arm = gk.Star_Arms[uz(j - 1)];
    const std::string_view lead = K_Equiv_Lattice(arm, minus_k, letter) ? "  Eqv. -K: " : "           ";
    textio::write(unit, "(/,a,a,a,3f8.4,a,i3,a,a)",
                  {lead, label, " = (", arm[0], arm[1], arm[2], " )    Op: (", r, ") ", op_text(r)});
    for (int i = 1; i < kMaxArms; ++i) {
      const int q = gk.Coset_Op_Numbers[uz(i)][uz(j - 1)];
      // Rows are filled without gaps, so the first 0 ends the column. Row 0 is already printed on
      // the arm's own line.
      if (q == 0) break;
      std::string text(op_text(q));
      text.resize(w, ' ');
      // The image is computed afresh and not taken from the arm, so it may differ from the printed
      // arm by a reciprocal-lattice vector.
      const Vec3<float> kq = (q >= 1 && q <= static_cast<int>(g.Ops.size()))
                                 ? K_Times_Rotation(k, g.Ops[uz(q - 1)].Rot)
                                 : Vec3<float>{};
      textio::write(unit, "(a,i3,a,a,a,3f8.4,a)",
                    {"                                                 Op: (", q, ") ", text, "  -> ( ", kq[0], kq[1],
                     kq[2], " )"});
    }
  }
  textio::write(unit, "(/,a,/)", {" => G_k has the following symmetry operators: "});
  for (int i = 1; i <= std::min(gk.Num_Gk_Ops, kMaxGkOps); ++i) {
    const int q = gk.Gk_Op_Numbers[uz(i - 1)];
    textio::write(unit, "(a,i3,a,i3,a,a)", {"    ", i, " SYMM(", q, ") = ", op_text(q)});
  }
  // The note is confined to acentric parents: with an inversion in the group, -k is already
  // reached from k and lies in the star.
  if (!gk.Minus_K_Equivalent && g.Centric_Code == 1) {
    textio::write(unit, "(/,a)", {" => The original space group is non-centrosymmetric and K is not equivalent to -K"});
    textio::write(unit, "(a)", {"    If the vector k=-K does not appear within the arm of the K-vector, the propagation"});
    textio::write(unit, "(a)", {"    vector k=-K should be included in applications where final vector components have "});
    textio::write(unit, "(a,/)", {"    to be real values.   "});
  }
}

}  // namespace tavelox::symmetry
