// Magnetic form factors of a refinement job: the refinable <jl> sum of an
// "MPOL" atom, the radial integrals of Slater-type and hydrogen-like
// densities, the free multipole expansion "MULT" with Slater radial
// functions and the dispatcher of the aspherical models with the local axes
// of each model atom. s2 = (sin(theta)/lambda)^2 in 1/A^2, K = 4 pi sqrt(s2)
// in 1/A; exponents in inverse bohr are divided by a0 = 0.52917725 A; the
// dispatcher's results are in 10^-12 cm (factor 0.269542). Derivative arrays
// are indexed by atom column - 1 (64 columns). Invalid hydrogen-like
// functions stop the run through the front end's stop box.
// References: P. J. Brown, International Tables for Crystallography C,
// 4.4.5 (<jl> approximations); Slater radial Fourier-Bessel transforms.
#ifndef REFINE_SCATTERING_SCATTERING_MAGNETIC_H
#define REFINE_SCATTERING_SCATTERING_MAGNETIC_H

#include <array>
#include <span>

#include "refine/job/job_data.h"

namespace refine::scattering {

inline constexpr float kMagneticScatteringFactor = 0.269542f;  // 10^-12 cm per Bohr magneton
inline constexpr float kBohrRadius = 0.52917725f;              // a0 in A
inline constexpr int kFormFactorColumns = 64;                  // atom columns of the derivative arrays
inline constexpr int kMaxMultipoleAtoms = job::kMaxModelRecords;

using Local_Matrix = std::array<std::array<float, 3>, 3>;

// ---------------------------------------------------------------------------
// "MPOL": f = 0.269542 (C0 <j0> + C2 <j2> + C4 <j4> + C6 <j6>), the weights in
// atom columns 19..22, the <jl> sets (A, a, B, b, C, c, D) of species record
// `entry` (1..16) of the pattern, <jl> = s2 g_l for l > 0. d_re (when not
// empty) is cleared over its whole length and receives 0.269542 <jl> at the
// refined weights; d_im is cleared. An entry outside 1..16 gives 0.
// ---------------------------------------------------------------------------
void Magnetic_Form_Factor_Jl(int pattern, int entry, int atom, float s2, float& f_re, float& f_im,
                             std::span<float> d_re = {}, std::span<float> d_im = {}) noexcept;

// ---------------------------------------------------------------------------
// Radial integrals <j_2i>, i = 0 .. l_max/2, into jl[i] (as many as jl
// holds) with their derivatives into djl; both spans are cleared first.
// ---------------------------------------------------------------------------
// Density of the normalised Slater orbital r^n exp(-zeta r) (zeta in 1/A),
// derivatives by zeta. n outside 0..40 or zeta <= 0 leaves zeros.
void Slater_Radial_Integrals(int n, int l_max, float zeta, float k, std::span<float> jl,
                             std::span<float> djl) noexcept;
// Density of a hydrogen-like orbital n, l of effective charge Zeff,
// derivatives by Zeff. n <= l (or n above 40) and Zeff <= 0 are refused with
// the stop box (stop flag set), the outputs staying 0.
void Hydrogen_Radial_Integrals(int n, int l, int l_max, float zeff, float k, std::span<float> jl,
                               std::span<float> djl) noexcept;

// ---------------------------------------------------------------------------
// Model atoms: one record per atom with a "MULT", "DIPO", "QUAD", "HXAP" or
// "DISP" species, numbered by the atom's model record (job Orbital records,
// the atom's Spc). The rotation is kept in one orientation whatever built
// it: its rows are the local Cartesian axes, so M u gives the local
// components of a Cartesian vector u.
// ---------------------------------------------------------------------------
struct Multipole_Atom_Table_Type {
  std::array<Local_Matrix, kMaxMultipoleAtoms> Rotation = [] {
    std::array<Local_Matrix, kMaxMultipoleAtoms> r{};
    for (auto& m : r) m = Local_Matrix{{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};
    return r;
  }();
};
Multipole_Atom_Table_Type& Multipole_Atom_Table() noexcept;
// The model record (1..50) of an atom, 0 when it has none.
int Multipole_Atom_Index(int atom) noexcept;
// The six integers of the atom's record (zeros without a record).
std::array<int, 6> Multipole_Atom_Integers(int atom) noexcept;

// Rotation of record r by the angle (degrees) about the Cartesian axis n
// (normalised here): cos a I - sin a [n]x + (1 - cos a) n n^T. A zero axis
// gives the unit matrix. Returns false for r outside 1..50.
bool Set_Multipole_Axes_From_Angle(int r, float angle, const std::array<float, 3>& axis_cartesian) noexcept;
// Rotation of record r from four Cartesian atom positions: e along 1 -> 2,
// n along e x (4 - 3); local axis a (1..3) is e, axis b is n x e, the third
// n. False (and the unit matrix) when a, b are out of range or equal, or a
// vector is shorter than 1e-7.
bool Set_Multipole_Axes_From_Atoms(int r, int a, int b, const std::array<std::array<float, 3>, 4>& xyz) noexcept;

// ---------------------------------------------------------------------------
// Form factors of the models (before the factor 0.269542). v is the
// scattering vector in the atom's local axes (only its direction counts).
// The derivative arrays are either both present (64 elements) or both empty.
// ---------------------------------------------------------------------------
void Slater_Multipole_Form_Factor(int atom, float s2, const std::array<float, 3>& v, float& f_re, float& f_im,
                                  std::span<float> d_re = {}, std::span<float> d_im = {}) noexcept;

// One electron in an orbital of order l = 1 ("DIPO"), 2 ("QUAD") or 3
// ("HXAP"): columns 19 "Occ", 20 A(ll+), then coefficient and phase (degrees)
// of y(l,l,-), y(l,l-1,+), ..., y(l,0,+), last "Zeff". Radial model code
// (second integer of the record) m < 0 Slater r^-m exp(-Zeff r), 0..l the
// tabulated <jL> of the atom's magnetic species, above l hydrogen-like with
// n = m (the tabulated sets are species -Atom_Magnetic_Species of the atom
// in the pattern, made by Set_Scattering_Tables). The phases are reduced
// modulo 360 (sign kept) and written back. A norm of at most 1e-5 gives
// zeros and the error box once per atom and cycle. d_re (64) gets 19 .. the
// Zeff column added in; d_im is untouched.
void P_Orbital_Form_Factor(int pattern, int atom, float s2, const std::array<float, 3>& v, float& f_re, float& f_im,
                           std::span<float> d_re = {}, std::span<float> d_im = {}) noexcept;
void D_Orbital_Form_Factor(int pattern, int atom, float s2, const std::array<float, 3>& v, float& f_re, float& f_im,
                           std::span<float> d_re = {}, std::span<float> d_im = {}) noexcept;
void F_Orbital_Form_Factor(int pattern, int atom, float s2, const std::array<float, 3>& v, float& f_re, float& f_im,
                           std::span<float> d_re = {}, std::span<float> d_im = {}) noexcept;

// Hybrid sp orbital ("DISP"): columns 19 "Occ", 20 A(11+), 21/22 A(11-) and
// its phase, 23/24 A(10+), 25/26 A(00+), 27 Zeff(p), 28 Zeff(s); integers
// |n1| = n_p, |n2| = n_s, n3 < 0 Slater (exponents in 1/A as given), else
// hydrogen-like (the s-p overlap of principal number n_s, at least 2). The
// overlap norm is (2 zeta_s)^(n_s+1.5) (2 zeta_p)^(n_p+1.5)/sqrt((2n_s+2)!
// (2n_p+2)!). Phases reduced modulo 360 and written back; a zero norm as
// for the orbitals. d_re and d_im (both, 64) get 19..28.
void Hybrid_SP_Form_Factor(int atom, float s2, const std::array<float, 3>& v, float& f_re, float& f_im,
                           std::span<float> d_re = {}, std::span<float> d_im = {}) noexcept;

// <j0>, <j2>, <j4>, <j6> (as many as jl holds, at most four) from the seven
// coefficients of each set of species record `species` (1..16) of the
// pattern, the higher ones times s2; djl cleared. Out of range: zeros.
void Tabulated_Radial_Integrals(int pattern, int species, float s2, std::span<float> jl,
                                std::span<float> djl) noexcept;

// The angular coupling constants of the orbital models: for order l, basis
// indices k <= k' (0-based, in the column order), density harmonic (L, M)
// (M < 0 the sine function of |M|): G = int y_k y_k' y_LM dOmega for k = k',
// 2 G for k < k'.
struct Gaunt_Coefficient {
  int l = 0, k = 0, kp = 0, L = 0, M = 0;
  float c = 0.0f;
};
std::span<const Gaunt_Coefficient> Orbital_Gaunt_Table() noexcept;

// The one entry of the aspherical models: clears the derivative arrays,
// calls the model of the atom's species, clears the derivatives of every
// unrefined model column and scales everything by 0.269542. A species of no
// model leaves 0.
void Multipole_Radial_Integrals(int pattern, int atom, float s2, const std::array<float, 3>& v, float& f_re,
                                float& f_im, std::span<float> d_re = {}, std::span<float> d_im = {}) noexcept;

// ---------------------------------------------------------------------------
// Flipping ratios of polarised-neutron single-crystal data.
// ---------------------------------------------------------------------------
// The flag of the flipping-ratio file's header that the nuclear structure
// factors come with the reflections (REFS 5 and 6) instead of the atoms.
// Nothing here sets it: the reader of flipping-ratio files must assign it
// (true when the header's integer flag is not 0, false otherwise) each time
// it reads a file, after any Reset_Flipping_Ratios, which clears it.
bool& Flipping_Ratio_Nuclear_From_File() noexcept;

// R = I+/I- of reflection r of pattern n for phase p: n_sym operators,
// the atoms atom_offset + 1 .. atom_offset + n_atoms, centric 1 acentric
// (sine sums formed) or 2 (cosines only), h, s2. Stores BK (|F_M|^2 in the
// tail), GGI, CCI, ASFA, BSFA (times centric), FHASEN when Fou asks, and
// during least squares adds dR/dp times each parameter's multiplier to DERIV
// (scale, "Ext1".."Ext6", form-factor columns 19..64 of atoms with N_t >= 4).
// A scale selector outside 1..6 gives scale 0 and a box once per pattern
// and cycle; a zero I- gives R = 1, zero derivatives and a box likewise.
void Magnetic_SF_Multipoles(int pattern, int reflection, int phase, int n_sym, int n_atoms, int atom_offset,
                            int centric, const std::array<float, 3>& h, float s2, float& R);

// The extinction factors y+, y-, y0 of I+ = |F_N|^2 + q^2 (|F_M|^2 + 2D),
// I- = |F_N|^2 + q^2 (|F_M|^2 - 2D), I0 = q^2 (1 - q^2) |F_M|^2 by the
// phase's "Ext-Model" (1 isotropic, 2 and 3 the two secondary models, 4
// anisotropic), with d+, d-, d0 their derivatives by "Ext1".."Ext6" and d_F
// (dy+/dRe F_M, dy+/dIm F_M, dy-/.., dy0/..), all plain derivatives of y.
void Flipping_Ratio_Extinction(int pattern, int reflection, int phase, const std::array<float, 3>& h, float s2,
                               float fn_re, float fn_im, float fm_re, float fm_im, float& y_plus, float& y_minus,
                               float& y_zero, std::span<float> d_plus, std::span<float> d_minus,
                               std::span<float> d_zero, std::span<float> d_f) noexcept;

// Magnetic structure factor alone (atoms with object species), times the
// number of centring vectors and centric: F = (modulus, phase in [0, 2 pi)),
// the phase 0 or pi for centric != 1; AB its real and imaginary parts.
void Magnetic_SF_Multipoles_Map(int pattern, int phase, int n_sym, int n_atoms, int atom_offset, int centric,
                                const std::array<float, 3>& h, float s2, std::array<float, 2>& F,
                                std::array<float, 2>* AB = nullptr);

// The flipping-ratio state (file flag, boxes shown, work sums) back to its start.
void Reset_Flipping_Ratios() noexcept;

namespace detail {
// Every orthonormal real harmonic up to order l_max (at most 6) of the
// direction of v in one pass, y[l][6 + m] for m >= 0 (cosine type) and
// y[l][6 - m] (sine type); a vector with squared length up to 1e-5 leaves
// only y00. The same values as the library's Real_Spher_Harmonic.
inline constexpr int kBatchOrder = 6;
using Harmonic_Batch = std::array<std::array<double, 2 * kBatchOrder + 1>, kBatchOrder + 1>;
void Real_Harmonics_Batch(int l_max, const std::array<float, 3>& v, Harmonic_Batch& y) noexcept;
// The library's density factor D(l, m, +/-) (d_lm = D y_lm).
double Density_Factor(int l, int m, int parity) noexcept;

void reset_orbital_state() noexcept;
// Bumped by the reset: radial integrals kept from an earlier job (or test)
// are not reused.
int& radial_generation() noexcept;
// The zero-norm box of an orbital, once per atom and cycle.
void report_zero_norm(int atom) noexcept;
// A phase in degrees reduced modulo 360 in place (sign kept), in radians.
float reduce_phase(float& degrees) noexcept;
}  // namespace detail

// Factorial in double precision (exact to 22!); negative n gives 0.
double Factorial_dp(int n) noexcept;

// The model state (local rotations) back to unit matrices.
void Reset_Magnetic_Form_Factors() noexcept;

}  // namespace refine::scattering

#endif
