// Structure factor of a displacively modulated phase (Jbt +-15) in the
// commensurate supercell of its propagation vectors. Wave j of an atom
// (items 19+7j .. 25+7j: cosine amplitudes C_a, C_b, C_c and sine amplitudes
// S_a, S_b, S_c in angstrom, phase phi_j in cycles; Dvek(j) its vector,
// Dep(j) its deformation matrix and phase per operator) displaces the atom
// in cell n by u = (C cos theta + S sin theta)/(a, b, c), theta = 2 pi (k.n +
// phi0 + phi_j), turned by the operator's deformation matrix (a signed entry
// of the library's Rotation_Table; none: the operator's own rotation). The
// sum over atoms, operators and cells is normalised by 1/(Na Nb Nc z) and
// carries no centring multiplier. A vector that fits no commensurate
// supercell stops the job through the front end's stop box.
#ifndef REFINE_SCATTERING_SCATTERING_MODULATED_H
#define REFINE_SCATTERING_SCATTERING_MODULATED_H

#include <array>
#include <span>

namespace refine::scattering {

inline constexpr int kMaxModulationWaves = 6;
inline constexpr int kMaxFractionNumerator = 500;     // o of the fractions o/t tried
inline constexpr int kMaxFractionDenominator = 1000;  // t of the fractions o/t tried
inline constexpr float kFractionTolerance = 0.001f;
// The largest supercell summed (cells Na Nb Nc); a larger one stops the job.
inline constexpr long long kMaxSupercellCells = 100000;

// Supercell_Size: Na, Nb, Nc of the last supercell formed.
const std::array<int, 3>& Supercell_Size() noexcept;

// The vector and axis (1-based) of the first component for which no
// fraction o/t lies within 0.001; both 0 when every component has one.
struct Supercell_Failure {
  int Vector = 0;
  int Component = 0;
  float Value = 0.0f;
  bool Too_Large = false;  // the vectors fit, but the supercell passes kMaxSupercellCells
};

// N = per axis the least common multiple over the first nk propagation
// vectors of phase p of the denominators of their components: 1 for an
// integer component (Is_Integer_R), else the t of the first o/t (o = 1..500
// outer, t = 2..1000 inner) within 0.001 of |k|. False (N holds 1 for the
// axis) when a component has no such fraction, failure naming it; false
// too, with Too_Large, when Na Nb Nc would pass kMaxSupercellCells.
bool Supercell_Multipliers(int p, int nk, std::array<int, 3>& N, Supercell_Failure* failure = nullptr);

// The vectors used by phase p: Nvk, halved when the vectors were completed
// with their opposites, and 1 when there are none.
int Modulation_Vector_Count(int p) noexcept;

// The run set-up's check before the first cycle: the supercell of phase p,
// or the stop of the job with " => Modulated phase  p: component kx of
// propagation vector  v (value) is no fraction o/t within 0.001", or
// " => Modulated phase  p: the supercell  Na x  Nb x  Nc is larger than
// 100000 cells" (false).
bool Check_Modulated_Supercell(int p);

// Displacement (fractional) of global atom g of phase p in cell n under
// operator s (1-based) from the waves of its current items, for pattern n_pat
// (whose cell lengths scale the amplitudes): sum over waves of M_s u_j(n).
std::array<double, 3> Modulation_Displacement(int n_pat, int p, int g, int s, const std::array<int, 3>& cell);

// |F|^2 of reflection k of pattern n for the modulated phase p: nsym reduced
// operators (In and Fin not used), nat atoms after offset, cen 1 acentric or
// 2 centric (the inversion images of the supercell summed explicitly), h
// the full scattering vector, s2. Writes ASFA = A, BSFA = B (unless Irf is 3
// or -4, whose stored parts are added), FHASEN when Fou asks, and adds every
// refined atom item's multiplier times dY/dp to DERIV (x, y, z, Biso, Occ,
// the wave amplitudes and phases; the betas and object items for N_t 2 or 3).
void Nuclear_SF_Modulated(int n, int k, int p, int nsym, int nat, int offset, int cen,
                          const std::array<float, 3>& h, float s2, float& result);
// The same in double precision, the derivatives into deriv (index number - 1).
void Nuclear_SF_Modulated_dp(int n, int k, int p, int nsym, int nat, int offset, int cen,
                             const std::array<double, 3>& h, double s2, double& result, std::span<double> deriv);

// The per-phase ready flags of the wave tables cleared (the cycle driver at
// the start of every cycle; a change of Cycle_Number also rebuilds).
void Clear_Modulated_Ready_Flags() noexcept;
void Reset_Modulated_State() noexcept;

}  // namespace refine::scattering

#endif
