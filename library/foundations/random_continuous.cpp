// Continuous deviates. Normal: Kinderman-Monahan ratio of uniforms with Leva's
// bounds; gamma: Best's XG and switching methods; beta: Cheng; t: Kinderman,
// Monahan & Ramage; inverse Gaussian: Dagpunar's ratio of uniforms; von Mises:
// Dagpunar's comparison of random numbers. Errors: Random_Error(_Text).
#include "foundations/random_continuous.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <string>

#include "foundations/textio_format.h"
#include "foundations/core_intrinsics.h"
#include "foundations/textio_list_directed.h"
#include "foundations/textio_units.h"

namespace tavelox::random {

namespace {

// Lower limit for divisors and shape parameters in the set-ups and rejection loops below; smaller
// positive floats are subnormal and lose digits.
constexpr float kTiny = std::numeric_limits<float>::min();  // 1.1754944e-38
constexpr float kHuge = std::numeric_limits<float>::max();  // 3.4028235e38
constexpr float kPi = 3.1415927f;

// ---------------------------------------------------------------------------
// PCG32: 64-bit state, one fixed stream. The seed integers pass through an
// invertible mixer, so that neighbouring seeds give unrelated streams while
// get_random_seed can still hand back the exact current state.
// ---------------------------------------------------------------------------
constexpr std::uint64_t kPcgMultiplier = 6364136223846793005ULL;
// Has to stay odd: with an even increment the generator would lose its full period of 2^64.
constexpr std::uint64_t kPcgIncrement = 1442695040888963407ULL;
constexpr std::uint64_t kMix1 = 0xff51afd7ed558ccdULL;
constexpr std::uint64_t kMix2 = 0xc4ceb9fe1a85ec53ULL;

// Inverse modulo 2^64, which exists only for odd m. For m = 3 the first step gives 3 * (2 - 9) =
// -21, and 3 * -21 = -63, which is 1 modulo 64: 3 correct bits have become 6. Five steps pass 64
// bits, so six are enough.
constexpr std::uint64_t inverse_odd(std::uint64_t m) {
  std::uint64_t inv = m;  // correct to 3 bits; each Newton step doubles that
  for (int i = 0; i < 6; ++i) inv *= 2 - m * inv;
  return inv;
}
constexpr std::uint64_t kMix1Inv = inverse_odd(kMix1);
constexpr std::uint64_t kMix2Inv = inverse_odd(kMix2);
// An even mixing constant has no inverse, so changing one to an even value stops the build here.
static_assert(kMix1 * kMix1Inv == 1 && kMix2 * kMix2Inv == 1);

// A shift of 33 or more makes k ^= k >> s its own inverse.
constexpr std::uint64_t mix(std::uint64_t k) {
  k ^= k >> 33;
  k *= kMix1;
  k ^= k >> 33;
  k *= kMix2;
  k ^= k >> 33;
  return k;
}
// Undoes mix step by step in reverse order, hence kMix2Inv before kMix1Inv. Any change to mix
// needs its mirror here, or get_random_seed returns integers that do not restore the stream.
constexpr std::uint64_t unmix(std::uint64_t k) {
  k ^= k >> 33;
  k *= kMix2Inv;
  k ^= k >> 33;
  k *= kMix1Inv;
  k ^= k >> 33;
  return k;
}
static_assert(unmix(mix(0x0123456789abcdefULL)) == 0x0123456789abcdefULL);

// The state holds the mixed seed, not the seed integers. The separate flag is needed because zero
// is a valid state and cannot mean "not seeded".
struct Uniform {
  std::uint64_t state = 0;
  bool seeded = false;
};
// One generator per thread: seeding or resetting in one thread leaves the others as they were, and
// each unseeded thread takes its own seed from the clocks.
thread_local Uniform g_uniform;

// seed[0] forms the high half and seed[1] the low half. The step through uint32_t prevents sign
// extension: {1, -1} gives 0x00000001ffffffff, whereas a directly widened -1 would overwrite the
// high half with ones.
std::uint64_t seed_word(const RandomSeed& seed) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(seed[0])) << 32) |
         static_cast<std::uint64_t>(static_cast<std::uint32_t>(seed[1]));
}

// Seeds from the clocks only when no seed was put before, so put_random_seed ahead of the first
// draw makes a run repeatable. The mixer spreads tick counts that lie close together.
void ensure_seeded() noexcept {
  if (g_uniform.seeded) return;
  const auto ticks = std::chrono::system_clock::now().time_since_epoch().count() ^
                     std::chrono::steady_clock::now().time_since_epoch().count();
  g_uniform.state = mix(static_cast<std::uint64_t>(ticks));
  g_uniform.seeded = true;
}

inline float U() noexcept { return uniform_deviate(); }

// ---------------------------------------------------------------------------
// Saved set-ups, one per method. `ready` guards against a first call with
// first = false, whose zero constants would make some loops endless.
// ---------------------------------------------------------------------------
struct GammaLargeSetup {
  bool ready = false;
  float b = 0, h = 0;
};
struct GammaSmallSetup {
  bool ready = false;
  float a = 0, p = 0, c = 0, uf = 0, vr = 0, d = 0;
};
struct BetaSetup {
  bool ready = false;
  bool swap = false;
  float d = 0, f = 0, uf = 0, h = 0, c = 0;
};
// Has no ready flag: m = 0 is never a valid number of degrees of freedom, so the first valid call
// finds a mismatch and builds the constants.
struct StudentSetup {
  int m = 0;
  float s = 0, c = 0, a = 0, f = 0, g = 0;
};
struct InvGaussSetup {
  bool ready = false;
  float a = 0, r = 0, c = 0, f = 0;
};
// theta[0] stays 0 as the lower end of the first interval, which is why 20 intervals need 21
// places.
struct VonMisesSetup {
  bool ready = false;
  int nk = 0;
  std::array<float, 21> theta{};
  std::array<float, 21> p{};  // p[1..20]
};

// The set-ups are per thread too, so a thread cannot rely on a first = true call made in another
// one.
thread_local GammaLargeSetup g_gamma_large;
thread_local GammaSmallSetup g_gamma_small;
thread_local BetaSetup g_beta;
thread_local StudentSetup g_student;
thread_local InvGaussSetup g_inv_gauss;
thread_local VonMisesSetup g_von_mises;

void fail(std::string_view message) noexcept { set_error(Random_Error, Random_Error_Text, message); }

// The argument is never 0, so the result is finite: the smallest uniform, 2^-24, gives the largest
// deviate, about 16.64.
float exponential() noexcept { return -std::log(U()); }

// For s > 1. With first = false the shape is not looked at and the saved b and h decide the
// distribution, so first must be true whenever s changes.
void gamma_large(float s, bool first, float& x) noexcept {
  if (first || !g_gamma_large.ready) {
    g_gamma_large.b = s - 1.0f;
    g_gamma_large.h = std::sqrt(3.0f * s - 0.75f);
    g_gamma_large.ready = true;
  }
  const float b = g_gamma_large.b;
  const float h = g_gamma_large.h;
  for (;;) {
    const float u = U();
    const float w = u - u * u;
    // w is a divisor under the root in the next step and must be positive.
    if (w <= 0.0f) continue;
    const float y = (u - 0.5f) * h / std::sqrt(w);
    const float xx = b + y;
    if (xx <= 0.0f) continue;
    const float v = U();
    const float z = 64.0f * w * w * w * v * v;
    // Cheapest test first: the middle comparison accepts most candidates without a logarithm, and
    // the last one is the exact test. The z <= 0 case comes first to keep log(z) from seeing zero
    // after underflow.
    if (z <= 0.0f || xx - 2.0f * y * y > xx * z || std::log(z) < 2.0f * (b * std::log(xx / b) - y)) {
      x = xx;
      return;
    }
  }
}

// Returns false when the shape is too small for the set-up (error set).
bool gamma_small(float s, bool first, float& x) noexcept {
  // The range check runs before a field is stored, so a refused shape leaves the earlier set-up
  // intact. For s = 0.5 the constants are a = 0.5 and p = 0.5 / (0.5 + 0.5 * exp(-0.5)), about
  // 0.622.
  if (first || !g_gamma_small.ready) {
    const float a = 1.0f - s;
    const float p = a / (a + s * std::exp(-a));
    if (s < kTiny) {
      fail("Shape Parameter Value Too Small");
      return false;
    }
    g_gamma_small.a = a;
    g_gamma_small.p = p;
    g_gamma_small.c = 1.0f / s;
    g_gamma_small.uf = p * std::pow(kTiny / a, s);
    g_gamma_small.vr = 1.0f - kTiny;
    g_gamma_small.d = a * std::log(a);
    g_gamma_small.ready = true;
  }
  const GammaSmallSetup& g = g_gamma_small;
  for (;;) {
    float r = U();
    if (r >= g.vr) continue;
    float xx = 0.0f;
    float w = 0.0f;
    // p splits the draws: above it the candidate comes from an exponential tail starting at a,
    // below it from a power law on (0, a). At or under uf the power would fall below kTiny, so
    // zero is returned directly.
    if (r > g.p) {
      xx = g.a - std::log((1.0f - r) / (1.0f - g.p));
      w = g.a * std::log(xx) - g.d;
    } else if (r > g.uf) {
      xx = g.a * std::pow(r / g.p, g.c);
      w = xx;
    } else {
      x = 0.0f;
      return true;
    }
    r = U();
    // Accepts when w < -log(r). Since 1 - r never exceeds -log(r), the first test accepts without
    // a logarithm; r * (w + 1) >= 1 already implies rejection, so the logarithm is taken only in
    // between.
    if (w < 1.0f - r || r <= 0.0f || (r * (w + 1.0f) < 1.0f && w < -std::log(r))) {
      x = xx;
      return true;
    }
  }
}

// Chooses the method by shape: above 1, below 1, or exactly 1, where the gamma is an exponential.
// The negated comparison also refuses NaN. On false the error is set and x is untouched.
bool gamma_any(float s, bool first, float& x) noexcept {
  if (!(s > 0.0f)) {
    fail("Shape Parameter Value Must Be Positive");
    return false;
  }
  if (s > 1.0f) {
    gamma_large(s, first, x);
    return true;
  }
  if (s < 1.0f) return gamma_small(s, first, x);
  x = exponential();
  return true;
}

// Leva's ratio-of-uniforms normal; Real is the precision of the bound.
template <typename Real>
float leva_normal() noexcept {
  // The deviate is v / u. The quadratic q encloses the acceptance region between two curves: below
  // 0.27597 the point is surely inside, above 0.27846 surely outside, and only the thin strip
  // between needs the logarithm. Rounding of q can move a point across a bound, so the float and
  // double forms may use up different numbers of draws from the same seed.
  for (;;) {
    const float u = U();
    const float v = 1.7156f * (U() - 0.5f);
    const Real x = Real(u) - Real(0.449871);
    const Real y = std::fabs(Real(v)) + Real(0.386595);
    const Real q = x * x + y * (Real(0.19600) * y - Real(0.25472) * x);
    if (q < Real(0.27597)) return v / u;
    if (q > Real(0.27846)) continue;
    if (v * v < -4.0f * std::log(u) * u * u) return v / u;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Uniform source.
// ---------------------------------------------------------------------------
namespace detail {

// The output is built from the state before the step. The top five bits give the rotation, and the
// mask with 31 matters when rot is 0: a shift by 32 would be undefined, while a shift by 0 leaves
// the value as it is.
std::uint32_t pcg32_next(std::uint64_t& state, std::uint64_t increment) noexcept {
  const std::uint64_t old = state;
  state = old * kPcgMultiplier + increment;
  const auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
  const auto rot = static_cast<std::uint32_t>(old >> 59u);
  return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

float normal_deviate_double_bound() noexcept { return leva_normal<double>(); }

}  // namespace detail

// Callers rely on 0 and 1 being impossible: log(U()) and log(1 - U()) stay finite without a check.
float uniform_deviate() noexcept {
  ensure_seeded();
  // 23 random bits k give (2k + 1) / 2^24: exact in single precision and
  // strictly inside (0, 1), the largest value being 1 - 2^-24.
  const std::uint32_t k = detail::pcg32_next(g_uniform.state, kPcgIncrement) >> 9;
  return static_cast<float>(2 * k + 1) * 0x1p-24f;
}

// Takes the same draws in the same order as single calls, so both styles can be mixed without
// changing the sequence.
void uniform_deviates(std::span<float> u) noexcept {
  for (float& v : u) v = uniform_deviate();
}

// Returns this thread to its initial condition. The seed is dropped as well, so the next draw
// seeds from the clocks; for a repeatable sequence put_random_seed must follow.
void Reset_Random_State() noexcept {
  Clear_Error_Random();
  g_uniform = {};
  g_gamma_large = {};
  g_gamma_small = {};
  g_beta = {};
  g_student = {};
  g_inv_gauss = {};
  g_von_mises = {};
  detail::reset_discrete_setups();
}

// Only the generator changes. The saved set-ups hold constants and no random numbers, so they may
// stay.
void put_random_seed(const RandomSeed& seed) noexcept {
  g_uniform.state = mix(seed_word(seed));
  g_uniform.seeded = true;
}

// Gives the current position, not the seed once put. Straight after putting {5, 6} it returns {5,
// 6}; after draws it returns other integers which, put back, continue the sequence from that
// point.
RandomSeed get_random_seed() noexcept {
  ensure_seeded();
  const std::uint64_t w = unmix(g_uniform.state);
  return {static_cast<std::int32_t>(static_cast<std::uint32_t>(w >> 32)),
          static_cast<std::int32_t>(static_cast<std::uint32_t>(w & 0xffffffffULL))};
}

void Set_Random_Seeds(std::optional<int> input_unit, std::optional<int> output_unit) {
  Clear_Error_Random();
  const int in = input_unit.value_or(textio::kStdIn);
  const int out = output_unit.value_or(textio::kStdOut);
  const int k = random_seed_size();
  // The prompt goes to standard output even when other units are given; only the echo of the seeds
  // follows output_unit.
  textio::write_record(textio::kStdOut,
                       " Enter " + textio::fmt_i(k, 2) + " integers for random no. seeds: ");
  RandomSeed seed{};
  const int status = textio::read_list(in, {&seed[0], &seed[1]});
  if (status != 0) {
    // Returning here leaves the generator as it was, since put_random_seed is reached only after a
    // complete read.
    fail(status == textio::kIostatEnd
             ? "Set_Random_Seeds: the input ended before the seed integers were read"
             : "Set_Random_Seeds: the seeds must be integers of at most 32 bits");
    return;
  }
  // Seven integers per line, the first line after the label.
  std::string line = " Random no. seeds: ";
  // A full line is written just before value 8, 15 and so on. The write after the loop puts out
  // what remains.
  for (int i = 0; i < k; ++i) {
    if (i > 0 && i % 7 == 0) {
      textio::write_record(out, line);
      line.clear();
    }
    line += textio::fmt_i(seed[static_cast<std::size_t>(i)], 10);
  }
  textio::write_record(out, line);
  put_random_seed(seed);
}

// ---------------------------------------------------------------------------
// Continuous distributions.
// ---------------------------------------------------------------------------
void Normal_Deviate(float& x) noexcept { x = leva_normal<float>(); }

// Method 2 uses exactly two uniforms and drops the sine partner of the pair; method 3 is a ratio
// of uniforms without quick bounds, so its number of draws varies. 0.8577639 is sqrt(2 / e), the
// half-width of the box enclosing the acceptance region.
void Normal_Deviate_By_Method(int method, float& x) noexcept {
  if (method == 2) {
    const float u1 = U();
    const float u2 = U();
    x = std::sqrt(-2.0f * std::log(u1)) * std::cos(6.2831855f * u2);
  } else if (method == 3) {
    for (;;) {
      const float u1 = U();
      const float u2 = U();
      const float v = (2.0f * u2 - 1.0f) * 0.8577639f;
      if (-std::log(u1) >= 0.25f * v * v / (u1 * u1)) {
        x = v / u1;
        return;
      }
    }
  }
}

void Exponential_Deviate(float& x) noexcept { x = exponential(); }

// Shares its saved constants with the two shape-specific forms and with Chi_Squared_Deviate. After
// Chi_Squared_Deviate(6, true, x) the set-up stands at shape 3, and Gamma_Deviate(5, false, x)
// would draw from shape 3, so switching between them needs first = true.
void Gamma_Deviate(float s, bool first, float& x) noexcept {
  Clear_Error_Random();
  gamma_any(s, first, x);
}

void Gamma_Deviate_Large_Shape(float s, bool first, float& x) noexcept {
  Clear_Error_Random();
  if (!(s > 1.0f)) {
    fail("Impermissible Shape Parameter Value");
    return;
  }
  gamma_large(s, first, x);
}

void Gamma_Deviate_Small_Shape(float s, bool first, float& x) noexcept {
  Clear_Error_Random();
  if (!(s > 0.0f && s < 1.0f)) {
    fail("Shape Parameter Value Outside Permitted Range");
    return;
  }
  gamma_small(s, first, x);
}

// Twice a gamma deviate of shape ndf / 2: ndf = 1 uses the small-shape method, 2 the exponential,
// 3 and more the large-shape one. A non-positive ndf is refused by the shape check in gamma_any
// and x keeps its value.
void Chi_Squared_Deviate(int ndf, bool first, float& x) noexcept {
  Clear_Error_Random();
  float g = 0.0f;
  if (gamma_any(0.5f * static_cast<float>(ndf), first, g)) x = 2.0f * g;
}

void Beta_Deviate(float aa, float bb, bool first, float& x) noexcept {
  Clear_Error_Random();
  if (!(aa > 0.0f && bb > 0.0f)) {
    fail("Impermissible Shape Parameter Value(s)");
    return;
  }
  BetaSetup& g = g_beta;
  if (first || !g.ready) {
    // The method works with the larger parameter as A, and swap records that the result must be
    // mirrored. For aa = 2, bb = 3: A = 3, B = 2, d = 1.5, f = 5, h = sqrt(7 / 3), about 1.528,
    // and the answer is 1 - result.
    const float A = std::max(aa, bb);
    const float B = std::min(aa, bb);
    g.swap = aa < bb;
    g.d = A / B;
    g.f = A + B;
    if (B > 1.0f) {
      g.h = std::sqrt((2.0f * A * B - g.f) / (g.f - 2.0f));
      g.uf = 1.0f;
    } else {
      g.h = B;
      // For a small B the exponential further down could overflow when r is close to 1. uf marks
      // where that begins; draws from there on give the limit value 1.
      g.uf = 1.0f / (1.0f + std::pow(A / (kHuge * B), B));
    }
    g.c = A + g.h;
    g.ready = true;
  }
  float result = 0.0f;
  for (;;) {
    const float r = U();
    const float v = U();
    if (r < kTiny) continue;
    const float s = r * r * v;
    if (s <= 0.0f) continue;
    if (r < g.uf) {
      const float xx = std::log(r / (1.0f - r)) / g.h;
      const float y = g.d * std::exp(xx);
      const float z = g.c * xx + g.f * std::log((1.0f + g.d) / (1.0f + y)) - 1.3862944f;
      // log(s) is at most s - 1, so s - 1 <= z accepts at once. Otherwise a quick rejection comes
      // before the exact test with the logarithm. 1.3862944 is log(4).
      if (s - 1.0f > z) {
        if (s - s * z > 1.0f) continue;
        if (std::log(s) > z) continue;
      }
      result = y / (1.0f + y);
    } else {
      if (4.0f * s > std::pow(1.0f + 1.0f / g.d, g.f)) continue;
      result = 1.0f;
    }
    break;
  }
  // swap comes from the saved set-up, so with first = false the order of aa and bb in this call
  // has no influence.
  x = g.swap ? 1.0f - result : result;
}

void Student_T_Deviate(int m, float& x) noexcept {
  Clear_Error_Random();
  if (m < 1) {
    fail("Impermissible Degrees Of Freedom");
    return;
  }
  StudentSetup& g = g_student;
  // The constants follow m by themselves, so this method needs no first argument. For m = 3: c =
  // -1, a = 5.333, f = 3 and g = 0.5 * sqrt(3), about 0.866.
  if (m != g.m) {
    g.m = m;
    g.s = static_cast<float>(m);
    g.c = -0.25f * (g.s + 1.0f);
    g.a = 4.0f / std::pow(1.0f + 1.0f / g.s, g.c);
    g.f = 16.0f / g.a;
    // One degree of freedom has its own value because s - 1 would be a zero divisor.
    g.g = m >= 2 ? std::pow((g.s + 1.0f) / (g.s - 1.0f), g.c) * std::sqrt(2.0f * g.s / (g.s - 1.0f)) : 1.0f;
  }
  for (;;) {
    const float r = U();
    if (r <= 0.0f) continue;
    const float xx = (2.0f * U() - 1.0f) * g.g / r;
    const float v = xx * xx;
    // Small v is accepted without the power function; only candidates beyond this bound go on to
    // the tests inside.
    if (v > 5.0f - g.a * r) {
      // The quick rejection bound holds only from three degrees of freedom
      // on; below, it would throw away draws near zero that belong to the
      // distribution (the t with 1 or 2 degrees would come out too heavy-tailed).
      if (m >= 3 && r * (v + 3.0f) > g.f) continue;
      if (r > std::pow(1.0f + v / g.s, g.c)) continue;
    }
    x = xx;
    return;
  }
}

// The ratio of the coordinates of a point uniform in the unit disc. Points in the corners of the
// square must be dropped, or directions near the diagonals would come up too often; the limit on q
// keeps the division from overflowing.
void Cauchy_Deviate(float& x) noexcept {
  for (;;) {
    const float p = 2.0f * (U() - 0.5f);
    const float q = 2.0f * (U() - 0.5f);
    if (std::fabs(q) >= kTiny && p * p + q * q < 1.0f) {
      x = p / q;
      return;
    }
  }
}

// A power of an exponential deviate with unit scale: with a = 2 a deviate of 4 gives 2. The caller
// supplies a positive a.
void Weibull_Deviate(float a, float& x) noexcept { x = std::pow(-std::log(U()), 1.0f / a); }

void Inverse_Gaussian_Deviate(float h, float b, bool first, float& x) noexcept {
  Clear_Error_Random();
  if (!(h >= 0.0f && b > 0.0f)) {
    fail("Impermissible Distribution Parameter Values");
    return;
  }
  InvGaussSetup& g = g_inv_gauss;
  if (first || !g.ready) {
    // Cleared before the checks, so after a refused pair even a call with first = false builds the
    // set-up again instead of using older constants.
    g.ready = false;
    if (h > 4.6116857e18f * b) {
      fail("The Ratio H:B Is Too Small");
      return;
    }
    const float m = (std::sqrt((h + 1.0f) * (h + 1.0f) + b * b) - (h + 1.0f)) / b;
    if (m < kTiny) {
      fail("The Value Of B Is Too Small");
      return;
    }
    // ym is where the function in the acceptance test peaks. With h = 1 it is 1 for any b.
    const float ym = ((h - 1.0f) + std::sqrt((h - 1.0f) * (h - 1.0f) + b * b)) / b;
    const float r = 0.5f * (h - 1.0f);
    const float c = -0.25f * b;
    const float a =
        std::pow(m * ym, -h / 2.0f) * std::exp(-c * (1.0f / ym + ym - m - 1.0f / m)) * std::sqrt(ym / m);
    // Written as a negation so that a NaN from the power or the exponential is refused along with
    // values that are too small.
    if (!(a >= kTiny)) {
      fail("The Value Of H Is Too Large");
      return;
    }
    g.a = a;
    g.r = r;
    g.c = c;
    // Shifts the logarithm so that its peak, at ym, is 0, which matches u lying below 1. For h =
    // 1, b = 2: c = -0.5, r = 0, f = 1, and at xx = 1 the sum is -1 + 1 = 0.
    g.f = -r * std::log(ym) - c * (1.0f / ym + ym);
    g.ready = true;
  }
  for (;;) {
    const float u = U();
    if (u <= 0.0f) continue;
    const float xx = g.a * U() / u;
    if (xx <= 0.0f) continue;
    if (std::log(u) < g.c * (1.0f / xx + xx) + g.f + g.r * std::log(xx)) {
      x = xx;
      return;
    }
  }
}

// Factors var into the triangular fact and returns mean plus that factor applied to independent
// normals. The caller owns fact: with first = false it must still hold the factor from an earlier
// successful call, and var is not read. After a size error ier is not set, so the module error has
// to be checked as well.
void Multivariate_Normal_Deviate(int n, std::span<const float> mean, std::span<const float> var,
                                 std::span<float> fact, bool first, std::span<float> x, int& ier) noexcept {
  Clear_Error_Random();
  if (n < 1) {
    fail("Size Of Vector Is Non Positive");
    return;
  }
  const auto un = static_cast<std::size_t>(n);
  const std::size_t packed = un * (un + 1) / 2;
  if (mean.size() < un || x.size() < un || fact.size() < packed || (first && var.size() < packed)) {
    fail("Multivariate_Normal_Deviate: an array is shorter than the vector size needs");
    return;
  }
  // 1-based packed positions, as the callers' arrays are laid out.
  auto V = [&](std::size_t i, std::size_t j) { return var[j * (j - 1) / 2 + i - 1]; };
  // var is packed by columns of the upper triangle, fact by rows. For n = 3 element (1, 3) is at
  // index 3 in var but at index 2 in fact. V must be called with i <= j.
  auto F = [&](std::size_t i, std::size_t j) -> float& { return fact[(i - 1) * (2 * un - i) / 2 + j - 1]; };
  // Cholesky factorisation. For n = 2 and var = {4, 2, 5}: F(1,1) = 2, F(1,2) = 2 / 2 = 1, F(2,2)
  // = sqrt(5 - 1) = 2.
  if (first) {
    if (V(1, 1) < 0.0f) {
      ier = 1;
      return;
    }
    ier = 0;
    F(1, 1) = std::sqrt(V(1, 1));
    for (std::size_t j = 2; j <= un; ++j) F(1, j) = F(1, 1) != 0.0f ? V(1, j) / F(1, 1) : 0.0f;
    for (std::size_t i = 2; i <= un; ++i) {
      float v = V(i, i);
      for (std::size_t m = 1; m < i; ++m) v -= F(m, i) * F(m, i);
      // A negative remainder means that var is not a covariance matrix. fact is then partly
      // overwritten and must not be used with first = false; x is still untouched.
      if (v < 0.0f) {
        ier = 1;
        return;
      }
      F(i, i) = std::sqrt(v);
      for (std::size_t j = i + 1; j <= un; ++j) {
        float t = V(i, j);
        for (std::size_t m = 1; m < i; ++m) t -= F(m, i) * F(m, j);
        // A zero pivot (a semi-definite matrix) leaves its row empty instead
        // of dividing by zero.
        F(i, j) = F(i, i) != 0.0f ? t / F(i, i) : 0.0f;
      }
    }
  } else {
    ier = 0;
  }
  // x starts as the mean and each normal z is added along one row of the factor. With the factor
  // {2, 1, 2} this gives x1 = mean1 + 2 * z1 and x2 = mean2 + z1 + 2 * z2.
  std::copy_n(mean.begin(), un, x.begin());
  for (std::size_t j = 1; j <= un; ++j) {
    const float z = detail::normal_deviate_double_bound();
    for (std::size_t i = j; i <= un; ++i) x[i - 1] += F(j, i) * z;
  }
}

// Splits (0, pi) into intervals, picks one by its probability, then draws an angle inside it by
// rejection and gives it a random sign. With first = false the table belongs to the earlier k, so
// k must be the same as in that call.
void random_von_Mises(float k, bool first, float& x) noexcept {
  Clear_Error_Random();
  VonMisesSetup& g = g_von_mises;
  if (first || !g.ready) {
    g.ready = false;
    if (!(k >= 0.0f)) {
      fail("Error in argument k for random_von_Mises");
      return;
    }
    // One interval per unit of k * (1 - cos), whose range is 2k. k = 9.9 gives 20 intervals; k =
    // 10 would need 21, more than the table holds, and is refused.
    const int nk = int_trunc(2.0f * k + 1.0f);
    if (nk > 20) {
      fail("Error in argument k for random_von_Mises");
      return;
    }
    g.nk = nk;
    g.theta.fill(0.0f);
    g.p.fill(0.0f);
    if (k > 0.5f) {
      float sum = 0.0f;
      for (int j = 1; j <= nk; ++j) {
        const auto uj = static_cast<std::size_t>(j);
        // Each boundary adds 1 to k * (1 - cos). For k = 1.2 there are three intervals with ends
        // near 1.403 and 2.301 and at pi.
        g.theta[uj] = j < nk ? std::acos(1.0f - static_cast<float>(j) / k) : kPi;
        Von_Mises_Integral(g.theta[uj - 1], g.theta[uj], g.p[uj], k);
        sum += g.p[uj];
      }
      // The integrals lack the normalising constant of the distribution; dividing by their sum
      // turns them into probabilities.
      for (int j = 1; j <= nk; ++j) g.p[static_cast<std::size_t>(j)] /= sum;
    } else {
      // One interval covers (0, pi).
      g.nk = 1;
      // With k at most 0.5, k * (1 - cos) stays within 1 over the whole range, so no split is
      // needed.
      g.p[1] = 1.0f;
      g.theta[1] = kPi;
    }
    g.ready = true;
  }
  // One uniform picks the interval, and what is left of it serves as the position inside. With p =
  // 0.5, 0.3, 0.2 and r = 0.6, r falls to 0.1 and then -0.2: the second interval is taken and the
  // position is 0.2 / 0.3, about 0.667.
  float r = U();
  int j = 1;
  for (; j <= g.nk; ++j) {
    r -= g.p[static_cast<std::size_t>(j)];
    if (r < 0.0f) break;
  }
  if (j > g.nk) {
    // Only rounding leaves r unspent: it then belongs to the last interval.
    j = g.nk;
    r = 0.0f;
  } else {
    r = -r / g.p[static_cast<std::size_t>(j)];
  }
  r = std::clamp(r, 0.0f, 1.0f);
  const float lo = g.theta[static_cast<std::size_t>(j - 1)];
  const float hi = g.theta[static_cast<std::size_t>(j)];
  for (;;) {
    const float th = lo + r * (hi - lo);
    const float lambda = k - static_cast<float>(j - 1) - k * std::cos(th);
    // lambda lies in [0, 1]; at 1 itself (th = pi by rounding) no draw could
    // ever exceed it.
    float rlast = std::min(lambda, 0.99999994f);
    int n = 1;
    float u = U();
    // Counts how long the uniforms keep falling, starting from lambda. The count is odd with
    // probability exp(-lambda), which gives the exact rejection test without an exponential.
    while (u <= rlast) {
      ++n;
      rlast = u;
      u = U();
    }
    if (n % 2 == 1) {
      // Given u > rlast, the rescaled value is again uniform on (0, 1), so the sign costs no
      // further draw.
      x = (u - rlast) / (1.0f - rlast) - 0.5f >= 0.0f ? th : -th;
      return;
    }
    // A rejection draws a new angle in the same interval. Choosing the interval again would
    // distort the probabilities, which already account for the rejections.
    r = U();
  }
}

void Log_Gamma(double x, double& y) noexcept {
  // At zero and the negative integers gamma has poles; y is set to 0 there and no error is raised.
  if (x <= 0.0 && std::fabs(x - std::trunc(x)) <= 2.2250738585072014e-308) {
    y = 0.0;
    return;
  }
  const bool reflect = x < 0.0;
  double a = reflect ? 1.0 - x : x;
  double p = 1.0;
  // The series below is accurate only for large arguments, so a is raised past 10 and the factors
  // are divided out at the end. For x = 5, p = 5 * 6 * 7 * 8 * 9 * 10 = 151200 and a = 11; log(10!
  // / 151200) = log(24), as expected.
  while (a <= 10.0) {
    p *= a;
    a += 1.0;
  }
  a -= 0.5;
  const double t = 1.0 / (a * a);
  constexpr double a1 = -0.04166666666554424;
  constexpr double a2 = 0.002430554511376954;
  constexpr double a3 = -0.0007685928044064347;
  constexpr double a4 = 0.0005660478426014386;
  double result =
      0.9189385332046727 + a * (std::log(a) - 1.0 + (((a4 * t + a3) * t + a2) * t + a1) * t) - std::log(p);
  if (reflect) {
    constexpr double pi = 3.141592653589793;
    // Gamma is negative on (-1, 0), (-3, -2), ...: the logarithm is of its
    // magnitude, so the sine enters by its absolute value.
    result = std::log(pi / std::fabs(std::sin(pi * x))) - result;
  }
  y = result;
}

// Six-point Gauss-Legendre rule for exp(k * cos(t)) from a to b, with the nodes in mirrored pairs
// about the midpoint. The three weights sum to 1, so k = 0 gives b - a, and equal limits give 0.
// The sum is kept in double and rounded only once, at the end.
void Von_Mises_Integral(float a, float b, float& value, double k) noexcept {
  constexpr double xs[3] = {0.238619186083197, 0.661209386466265, 0.932469514203152};
  constexpr double ws[3] = {0.467913934572691, 0.360761573048139, 0.17132449237917};
  const double m = (static_cast<double>(a) + b) / 2.0;
  const double h = (static_cast<double>(b) - a) / 2.0;
  double sum = 0.0;
  for (int i = 0; i < 3; ++i) {
    sum += ws[i] * (std::exp(k * std::cos(m + xs[i] * h)) + std::exp(k * std::cos(m - xs[i] * h)));
  }
  value = static_cast<float>(h * sum);
}

}  // namespace tavelox::random
