// Structure factor of a phase described by symmetry modes (Jbt +-6): every
// atom sits at its reference position (items 1-3) plus the displacements
// A(Nm) Coeff (Vx, Vy, Vz) of the polarisation vectors that name its label
// (6 characters, exact), and the refined quantities are the amplitudes A.
// Positions are fractional; amplitude k of phase p is slot 97 + k of the
// phase's parameters (pattern 1). The positions and the sparse table of
// dx/dA are formed once per phase and cycle; the structure factor itself is
// the crystal sum at those positions (no error state of its own).
#ifndef REFINE_SCATTERING_SCATTERING_MODES_H
#define REFINE_SCATTERING_SCATTERING_MODES_H

#include <array>
#include <span>
#include <vector>

#include "refine/job/job_data.h"

namespace refine::scattering {

// dx/dA of one atom by one refined amplitude: the amplitude (1-based), its
// parameter number and multiplier, and the three fractional components.
struct Mode_Position_Deriv {
  int Amplitude = 0;
  int Number = 0;
  double Multiplier = 1.0;
  std::array<double, 3> Dx{};
};

// Mode_Positions: per global atom (0-based) the current fractional position
// and its refined-amplitude derivatives (only the amplitudes that move it),
// with a ready flag per phase and the cycle it was built in.
struct Mode_Positions_Type {
  std::array<bool, job::kMaxPhases> Ready{};
  std::array<int, job::kMaxPhases> Built_Cycle{};
  std::array<int, job::kMaxPhases> Built_Offset{};
  std::array<int, job::kMaxPhases> Built_Nat{};
  std::vector<std::array<double, 3>> Position = std::vector<std::array<double, 3>>(job::kMaxAtoms);
  std::vector<std::vector<Mode_Position_Deriv>> Mode_Position_Derivs =
      std::vector<std::vector<Mode_Position_Deriv>>(job::kMaxAtoms);
};
const Mode_Positions_Type& Mode_Positions() noexcept;

// Forms the positions of the nat atoms of phase p after offset, and their
// derivatives, from the phase's polarisation vectors and amplitudes; sets
// the phase's ready flag. Polarisation records whose mode number lies
// outside 1..N_amp move nothing (the set-up's listing warns of them).
void Build_Mode_Positions(int p, int nat, int offset);

// The ready flags of every phase cleared (the cycle driver at the start of a
// cycle); a change of Cycle_Number also rebuilds.
void Clear_Mode_Ready_Flags() noexcept;
void Reset_Mode_State() noexcept;

// |F|^2 of reflection k of pattern n for the mode phase p, with the
// arguments and stores of Nuclear_SF_Crystal, at the mode positions. A
// coordinate with its own parameter number takes the crystal derivative;
// otherwise dY/dx goes to every refined amplitude that moves the atom,
// DERIV(k_u) += multiplier_u dY/dx dx/dA_u (m^2 included).
void Nuclear_SF_Symmetry_Modes(int n, int k, int p, int nsym, int nat, int offset, int cen,
                               const std::array<float, 3>& h, float s2, float& result);
// The same in double precision, the derivatives into deriv (index number - 1).
void Nuclear_SF_Symmetry_Modes_dp(int n, int k, int p, int nsym, int nat, int offset, int cen,
                                  const std::array<double, 3>& h, double s2, double& result,
                                  std::span<double> deriv);

}  // namespace refine::scattering

#endif
