// The single-precision exponential of many values at once, each value with
// the bits the C library's expf gives it.
//
// The library's expf of this platform reduces x to k/32 + r in double
// (k = round(32 x / ln 2), the rounding by adding 1.5 * 2^52), takes 2^(k/32)
// from a table of 32 doubles with k's upper bits added to the exponent, and
// e^r from a cubic in r; every step is one double operation, fused where the
// processor has fused multiply-adds. The vector forms below do the same
// operations lane by lane in the same order, so that a lane's result is the
// library's. Where the processor has no vector fused multiply-add, or where
// a check at first use finds a single value that differs from the library's
// (a C library with another method), every value is the library's own call.
// Lanes outside [-103.97, 88.72] (underflow, overflow, infinities, NaN) are
// the library's own call too.
#ifndef TAVELOX_FOUNDATIONS_MATHS_EXP_H
#define TAVELOX_FOUNDATIONS_MATHS_EXP_H

namespace tavelox::maths {

// y[i] = std::exp(x[i]) for i < n, bit for bit; y may be x itself.
void Exp_Floats(const float* x, float* y, int n) noexcept;

// Whether Exp_Floats runs in vectors on this machine (the processor has
// them and the first-use check found every value the library's).
bool Exp_Floats_In_Vectors() noexcept;

// The forms themselves, for the tests: 3 AVX-512, 2 AVX2 with fused
// multiply-adds, 0 the library's call value by value; a form the processor
// lacks runs as 0.
void Exp_Floats_With(int form, const float* x, float* y, int n) noexcept;

}  // namespace tavelox::maths

#endif  // TAVELOX_FOUNDATIONS_MATHS_EXP_H
