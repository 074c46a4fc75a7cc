// Internals of the pattern module: the per-slot terms that the reflection
// stage prepares for the point stage, the slot storage of the derivative
// entries, the double accumulators of the normal equations and the small
// accessors of the job's arrays.
#ifndef REFINE_PATTERN_PATTERN_INTERNAL_H
#define REFINE_PATTERN_PATTERN_INTERNAL_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/pattern/pattern.h"

namespace refine::pattern::detail {

inline std::size_t ix(int i) noexcept { return static_cast<std::size_t>(i - 1); }

// What the point stage needs of a reflection, formed once per cycle.
struct Slot_Terms {
  bool Active = false;   // the reflection contributes (phase in the pattern, sin^2 theta <= 1)
  int Phase = 0;
  int Function = 0;      // Npr of the phase in the pattern
  float Position = 0.0f; // P_k, corrected
  float Fwhm = 0.0f;     // H_k (REFS(k, 1))
  float Fwhm_Right = 0.0f;
  float Gauss = 0.0f, Lorentz = 0.0f;  // HG, HL (function 7)
  float Eta = 0.0f, Eta_Right = 0.0f;  // shape parameter(s)
  float Amplitude = 0.0f;  // REFS(k, 3) * FF * CORR (the phase scale apart)
  float Refs3 = 0.0f;      // REFS(k, 3): the entries carry FF * CORR themselves
  float Scale = 0.0f;
  float Asym_A = 0.0f, Asym_B = 0.0f;  // coefficients of F_a, F_b (0 when the switch is off)
  bool Asymmetry_On = false;
  float Side_Offset = 0.0f, Side_Plus = 0.0f, Side_Minus = 0.0f;
  float S_L = 0.0f, D_L = 0.0f;
  float Lor_Str = 0.0f;
  job::Pearson_VII_Constants_Type Pearson;
};

struct Module_State {
  std::array<Pattern_Statistics_Type, job::kMaxPatterns> Statistics{};
  std::array<Interval_Cache, job::kMaxPatterns> Caches{};
  std::array<Column_Table, job::kMaxPatterns> Tables{};
  // The pattern whose column layout the slot storage holds.
  int Store_Pattern = 0;
  int Store_Columns = 0;
  std::vector<float> Own_Store;  // used when DERSTO is too small for the columns
  std::vector<Slot_Terms> Slots;
  // Points whose computed background was clipped to 0 in this cycle (their
  // background has no derivative by the coefficients), per pattern.
  std::array<std::vector<std::uint8_t>, job::kMaxPatterns> Clipped{};
  // Point-stage work: per-column sums and per-kind factors.
  std::vector<float> Column_Sums;
  // Normal equations in double.
  int Normal_NP = 0;
  std::vector<double> Matrix;   // NP x NP, (row, column) at row * NP + column, row <= column used
  std::vector<double> Vector;
  std::vector<double> Rows;     // kGatherRows rows, parameter-major: (param, row) at param * kGatherRows + row
  int Rows_Held = 0;
};
Module_State& State() noexcept;

// The slot storage of the current pattern (MaxOVERL rows of Store_Columns).
float* Slot_Row(int slot) noexcept;
// Slot index 0..MaxOVERL-1 of reflection k (the slot (k mod MaxOVERL) + 1).
inline int Slot_Of(int k) noexcept { return k % job::Job().Sizes.MaxOVERL; }

// Phase and global slot values and their codeword state.
inline job::Parameter_Slot& PS(int p, int n, int s) noexcept { return job::Job().Phase_Parameters.slot(p, n, s); }
inline float PV(int p, int n, int s) noexcept { return PS(p, n, s).Value; }
inline job::Parameter_Slot& GS(int n, int s) noexcept { return codes::Global_Slot(n, s); }

// Per-reflection arrays.
inline std::size_t RI(int k, int n) noexcept {
  return static_cast<std::size_t>(k - 1) + static_cast<std::size_t>(job::Job().Sizes.MaxREFLX) * ix(n);
}
inline float& REFS(int k, int item, int n) noexcept {
  return job::Job().Arrays.REFS(ix(k), ix(item), ix(n));
}
inline float& TXV(int i, int n) noexcept { return job::Job().Arrays.TXV(ix(i), ix(n)); }
inline float& BK(int i, int n) noexcept { return job::Job().Arrays.BK(ix(i), ix(n)); }

// Adds one weighted derivative row (w >= 0) and the residual to the normal equations.
void Add_Point_To_Normal_Equations(std::span<const float> d, int np, double w, double residual);
// The gathered rows into the upper triangle of the double matrix.
void Rank_Update();

}  // namespace refine::pattern::detail

#endif
