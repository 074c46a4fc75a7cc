// Random-deviate module: error state, uniform source and seeds, continuous
// deviates (single precision unless a routine says double; results through the
// last argument; `first` routines keep one saved set-up per method). Uniform
// source: PCG32, M. E. O'Neill, HMC-CS-2014-0905 (XSH-RR output).
#ifndef TAVELOX_FOUNDATIONS_RANDOM_CONTINUOUS_H
#define TAVELOX_FOUNDATIONS_RANDOM_CONTINUOUS_H

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "foundations/core_error_state.h"

namespace tavelox::random {

// The module's error state: set by failing routines, cleared by Clear_Error_Random.
inline thread_local bool Random_Error = false;
inline thread_local ErrorText Random_Error_Text;

inline void Clear_Error_Random() noexcept { clear_error(Random_Error, Random_Error_Text); }

// The module as at program start: error state cleared, every saved set-up of
// the deviate routines forgotten, and the uniform source unseeded (it starts
// from the clock at its next use unless a seed is put first).
void Reset_Random_State() noexcept;

// ---------------------------------------------------------------------------
// The uniform source: one generator per thread (a program of the suite runs on
// one thread, so it is the program's one generator). Without an explicit seed
// it starts from the clock at its first use.
// ---------------------------------------------------------------------------
inline constexpr int kRandomSeedSize = 2;
using RandomSeed = std::array<std::int32_t, kRandomSeedSize>;

// A value uniformly distributed on the open interval (0, 1): never 0 or 1.
float uniform_deviate() noexcept;
// Fills u with uniform deviates, one draw each.
void uniform_deviates(std::span<float> u) noexcept;
// The number of 32-bit integers in a seed.
constexpr int random_seed_size() noexcept { return kRandomSeedSize; }
// Restarts the generator from a seed; every seed is valid.
void put_random_seed(const RandomSeed& seed) noexcept;
// The seed that continues the sequence from the current point: putting it back
// later replays the draws that follow now.
RandomSeed get_random_seed() noexcept;

// Prompts on standard output, reads the seed integers in free format from the
// input unit (default 5) and echoes them on the output unit (default 6). A
// read that fails sets the error state and leaves the generator unchanged.
void Set_Random_Seeds(std::optional<int> input_unit = std::nullopt, std::optional<int> output_unit = std::nullopt);

// ---------------------------------------------------------------------------
// Continuous distributions.
// ---------------------------------------------------------------------------
void Normal_Deviate(float& x) noexcept;
// Method 2 Box-Muller, 3 ratio of uniforms; any other leaves x unchanged.
void Normal_Deviate_By_Method(int method, float& x) noexcept;
void Exponential_Deviate(float& x) noexcept;
void Gamma_Deviate(float s, bool first, float& x) noexcept;
void Gamma_Deviate_Large_Shape(float s, bool first, float& x) noexcept;
void Gamma_Deviate_Small_Shape(float s, bool first, float& x) noexcept;
void Chi_Squared_Deviate(int ndf, bool first, float& x) noexcept;
void Beta_Deviate(float aa, float bb, bool first, float& x) noexcept;
void Student_T_Deviate(int m, float& x) noexcept;
void Cauchy_Deviate(float& x) noexcept;
// Shape a > 0 (not checked), scale 1.
void Weibull_Deviate(float a, float& x) noexcept;
// Density proportional to x^(h-1) exp(-b (x + 1/x) / 2).
void Inverse_Gaussian_Deviate(float h, float b, bool first, float& x) noexcept;
// var: upper triangle by columns, (i,j) i<=j at j(j-1)/2+i (1-based); fact:
// the upper-triangular factor F (F^T F = var) by rows, (i,j) at
// (i-1)(2n-i)/2+j; both n(n+1)/2 long. fact is written when first, read
// otherwise. ier = 1 when var is not positive definite.
void Multivariate_Normal_Deviate(int n, std::span<const float> mean, std::span<const float> var,
                                 std::span<float> fact, bool first, std::span<float> x, int& ier) noexcept;
// Angle in radians on (-pi, pi) with concentration k (0 <= k < 10).
void random_von_Mises(float k, bool first, float& x) noexcept;

// ln |Gamma(x)|; 0 at x = 0 and the negative integers.
void Log_Gamma(double x, double& y) noexcept;
// Integral of exp(k cos t) from a to b (six-point Gauss-Legendre).
void Von_Mises_Integral(float a, float b, float& value, double k) noexcept;

namespace detail {
// A standard normal by the ratio-of-uniforms method with its quadratic bound
// evaluated in double (the multivariate generator's draw).
float normal_deviate_double_bound() noexcept;
// One PCG32 step on a given state and increment, for checking the generator
// against its published reference stream.
std::uint32_t pcg32_next(std::uint64_t& state, std::uint64_t increment) noexcept;
// Forgets the saved set-ups of the discrete deviates (part of Reset_Random_State).
void reset_discrete_setups() noexcept;
}  // namespace detail

}  // namespace tavelox::random

#endif
