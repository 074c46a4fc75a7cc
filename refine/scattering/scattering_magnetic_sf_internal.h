// The rules the magnetic structure-factor routines share: the quantities of
// a call (vector index, half factor, phase sign, chirality sign, effective
// Cen, cell, transformed h), the per-operator work in structure-of-arrays
// form padded to the lane count, atom selection and atom factor, the metric,
// the intensity with its gradients, and the placement of derivatives.
#ifndef REFINE_SCATTERING_SCATTERING_MAGNETIC_SF_INTERNAL_H
#define REFINE_SCATTERING_SCATTERING_MAGNETIC_SF_INTERNAL_H

#include <array>
#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

#include "refine/job/job_data.h"
#include "refine/scattering/scattering_magnetic_sf.h"

namespace refine::scattering::detail {

inline constexpr int kSfLanes = 8;
using V3 = std::array<float, 3>;
using M3 = std::array<std::array<float, 3>, 3>;

// The quantities formed at the start of every call.
struct Magnetic_Call {
  int pattern = 0, reflection = 0, phase = 0, nop = 0, nat = 0, offset = 0;
  int b = 0;          // propagation-vector index
  float sc = 1.0f;    // chirality sign
  float f = 1.0f;     // half factor
  float sphi = 1.0f;  // phase sign
  int cen = 1;        // effective Cen
  bool combined = false;
  V3 h{};    // scattering vector after the transform
  V3 len{};  // a, b, c
  float ca = 0, cb = 0, cg = 0;
  float s2 = 0.0f;
  bool transform = false, mode_t = false, shift = false;
  M3 P{};  // P[k][i] = P(k+1, i+1)
  V3 t{};
  bool derivs = false;
  double constant = kMagneticConstant;
  float pif = 1.0f, paf = 1.0f;
};

// Fills the call's quantities (steps 1 to 7); nop = nsym, and the caller
// changes it where its description says.
Magnetic_Call begin_call(int pattern, int reflection, int phase, int nsym, int nat, int offset, int cen, const V3& H,
                         float s2, const Magnetic_SF_Options& o, bool allow_derivs);

// True when the combined phase's inversion carries time reversal -1.
bool inversion_time_reversed(int phase) noexcept;

// a, b, c, alpha, beta, gamma of the phase in the pattern (the phase's cell
// when the pattern's table holds none).
std::array<float, 6> pattern_cell(int phase, int pattern) noexcept;

// Per-operator work of a call: hR (3 rows), h.t, the beta index products
// and, per set of magnetic matrices used, the operator phases and the nine
// matrix entries (times P when the moments are transformed). Padded to the
// lane count with zeros.
struct Operator_Work {
  int nop = 0, npad = 0;
  std::array<std::vector<float>, 3> hr;
  std::vector<float> ht;
  std::array<std::vector<float>, 6> hh;
  std::array<std::vector<float>, job::kMaxOperatorMatrices> mph;
  std::array<std::array<std::vector<float>, 9>, job::kMaxOperatorMatrices> mat;
  std::array<bool, job::kMaxOperatorMatrices> set_filled{};
  // Per-atom scratch of the operator loop.
  std::vector<float> tc, ts, w0, w1;
};
// The operators of the call (rotations from the phase's group, matrices of
// the sets 1..MagMat from its symmetry tables when `magnetic`).
void fill_operators(Operator_Work& w, const Magnetic_Call& c, bool magnetic);

// Lane-split dot product over n (a multiple of kSfLanes) entries.
inline float dot_lanes(const float* a, const float* b, int n) noexcept {
  float acc[kSfLanes] = {};
  for (int i = 0; i < n; i += kSfLanes)
    for (int l = 0; l < kSfLanes; ++l) acc[l] += a[i + l] * b[i + l];
  return ((acc[0] + acc[4]) + (acc[1] + acc[5])) + ((acc[2] + acc[6]) + (acc[3] + acc[7]));
}

// The atom counts for the reflection (N_type, Vek and the vector index).
bool atom_selected(const job::Atom_Record& a, int phase, int b) noexcept;
// The atom's position, moved to P x + t with an origin shift.
V3 atom_position(const job::Atom_Record& a, const Magnetic_Call& c) noexcept;
// f_mag of global atom g: the user table at 2000 sqrt(s2) or the <j0> sum.
float magnetic_form_factor(int pattern, int g, float s2) noexcept;
// const x Occ x exp(-Biso s2) x f_mag in double, rounded; without Occ in p_occ.
void atom_factor(const job::Atom_Record& a, const Magnetic_Call& c, float fmag, float& p, float& p_occ) noexcept;
// True when the atom carries anisotropic betas (columns 13..18).
bool has_betas(const job::Atom_Record& a) noexcept;

// |V|^2 and h.V in the call's cell.
float metric_square(const Magnetic_Call& c, const V3& v) noexcept;
float h_dot(const Magnetic_Call& c, const V3& v) noexcept;
// The intensity of MR, MI (MI only when cen1), without the phase factor.
float perp_square(const Magnetic_Call& c, const V3& mr, const V3& mi, bool cen1) noexcept;
// The gradient of perp_square by the components of v.
V3 perp_gradient(const Magnetic_Call& c, const V3& v) noexcept;
// Mhv(1..3, reflection) = paf (MR + i MI) when allocated.
void store_mhv(const Magnetic_Call& c, const V3& mr, const V3& mi) noexcept;

// DERIV(n) += multiplier x pif x (gR.dMR + gI.dMI) for column col (1..64) of
// the atom when it carries a parameter number.
void add_derivative(const job::Atom_Record& a, int col, const Magnetic_Call& c, const V3& gR, const V3& gI,
                    const V3& dmr, const V3& dmi) noexcept;
// The multiplier of column col of the atom.
float column_multiplier(const job::Atom_Record& a, int col) noexcept;

// x - trunc(x), the fractional part with the sign of x.
inline float fractional_part(float x) noexcept { return x - std::trunc(x); }

// Cartesian vector to components along the unit cell axes of the cell.
V3 cartesian_to_axes(const M3& orth_cr, const V3& len, const V3& u) noexcept;
// The Orth_Cr_cel matrix of the cell.
M3 orth_cr_of(const std::array<float, 6>& cell) noexcept;

// Prepares the phase once per cycle: Minus_K_Equivalent of its vectors.
void prepare_vectors(int phase) noexcept;
void reset_common() noexcept;
// The calling thread's sink of derivatives and Mhv (null: DERIV and Mhv).
Magnetic_SF_Sink_Scope*& magnetic_sink() noexcept;
// The -k tests of the phase's vectors formed when a call would form them.
void prepare_vectors_for_call(int phase) noexcept;
// The per-cycle preparation of a phase on the job's thread: its moment or
// its helix form for the pattern (a phase keeps one of each kind), or the
// basis functions' phase reduction.
void prepare_moment_form(int pattern, int phase, int nat, int offset, bool helix);
// Drops both work forms of the phase, for its next call to convert them
// afresh: asked on the job's thread while Moments_Prepared is still 0, so
// that a routine of another description preparing the phase first (the
// basis functions' reduction) leaves no form of an earlier cycle behind.
void forget_moment_forms(int phase) noexcept;
void prepare_basis(int phase, int nat, int offset);
// The conical user model's once-per-cycle preparation of a phase on the
// job's thread (its axis, the reduction of refined rotating phases, the
// listing's warnings), as its first call of the cycle makes it.
void prepare_user_model(int phase, int nsym, int nat, int offset, int cen);

}  // namespace refine::scattering::detail

#endif
