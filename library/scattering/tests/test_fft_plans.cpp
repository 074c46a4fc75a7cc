// The planned, vectorised paths of the transforms: the benchmark sizes against
// sample values from two independent implementations (numpy and FFTW, both in
// double precision, committed), the two kernel builds against each other bit
// for bit, the split-radix block order against the published stage order bit
// for bit, prime factors inside longer lines and several dimensions, and
// plans shared between threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <thread>

#include "scattering/fft.h"
#include "scattering/fft_kernels.h"
#include "scattering/fft_plan.h"
#include "test_fft_support.h"
#include "testing/test_support_fixture_table.h"

namespace tf = tavelox::fft;
namespace td = tavelox::fft::detail;
using namespace tavelox::fft::test;

namespace {

bool same_bits(const std::vector<CF>& a, const std::vector<CF>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(CF)) == 0;
}

// ------------------------------------------------- benchmark sizes vs numpy

struct ReferenceCase {
  std::string kind;   // "nd" (FFT_ND_In_Place) or "pow2" (FFT_1D_Pow2_In_Place)
  std::string label;  // extents joined by "x"
  std::vector<int> shape;
  std::vector<std::pair<long long, CD>> samples;
};
void PrintTo(const ReferenceCase& c, std::ostream* os) { *os << c.kind << " " << c.label; }

// Sample values from numpy (fft_benchmark_sizes.tsv) or from FFTW in double
// precision (fft_benchmark_sizes_fftw.tsv, bench/fft_bench_reference.cpp).
std::vector<ReferenceCase> reference_cases(const std::string& file = "fft_benchmark_sizes.tsv") {
  const auto rows = tavelox::test_support::read_fixture_rows(std::string(TAVELOX_TEST_DATA) + "/" + file);
  std::vector<ReferenceCase> cases;
  for (const auto& r : rows) {
    if (cases.empty() || cases.back().kind != r[0] || cases.back().label != r[1]) {
      ReferenceCase c{r[0], r[1], {}, {}};
      for (const auto& e : tavelox::test_support::split_fields(r[1], 'x')) c.shape.push_back(std::stoi(e));
      cases.push_back(std::move(c));
    }
    cases.back().samples.emplace_back(std::stoll(r[2]), CD(std::stod(r[3]), std::stod(r[4])));
  }
  return cases;
}

class BenchmarkSizes : public testing::TestWithParam<ReferenceCase> {};

TEST_P(BenchmarkSizes, MatchReferenceSamples) {
  const ReferenceCase& c = GetParam();
  long long n = 1;
  for (int e : c.shape) n *= e;
  auto data = lcg_input(static_cast<std::size_t>(n));
  double scale = 1.0;  // of the result against the scaled transform
  if (c.kind == "nd") {
    int status = -1;
    tf::FFT_ND_In_Place(data, c.shape, std::nullopt, false, &status);
    ASSERT_EQ(status, 0);
  } else {
    int error = -1;
    tf::FFT_1D_Pow2_In_Place(data, {}, &error);
    ASSERT_EQ(error, 0);
    scale = std::sqrt(static_cast<double>(n));
  }
  // The inputs have an rms of 0.41 per point; the scaled transform keeps it.
  const double tol = 0.41 * scale * 1.2e-7 * (4.0 + std::log2(static_cast<double>(n)));
  ASSERT_EQ(c.samples.size(), 64u);
  for (const auto& [k, want] : c.samples) {
    SCOPED_TRACE(k);
    EXPECT_LT(std::abs(CD(data[static_cast<std::size_t>(k)]) - want), tol);
  }
}

INSTANTIATE_TEST_SUITE_P(Fft, BenchmarkSizes, testing::ValuesIn(reference_cases()),
                         [](const testing::TestParamInfo<ReferenceCase>& param_info) {
                           return param_info.param.kind + "_" + param_info.param.label;
                         });

// The same samples as FFTW computes them.
INSTANTIATE_TEST_SUITE_P(Fftw, BenchmarkSizes, testing::ValuesIn(reference_cases("fft_benchmark_sizes_fftw.tsv")),
                         [](const testing::TestParamInfo<ReferenceCase>& param_info) {
                           return param_info.param.kind + "_" + param_info.param.label;
                         });

// ------------------------------------------------ kernels, bit for bit

TEST(Kernels, BothInstructionSetsGiveTheSameBits) {
  if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no AVX2 on this processor";
  const td::Kernels sse2 = td::kernels_sse2();
  const td::Kernels avx2 = td::kernels_avx2();
  // Radices with and without rotation factors, scaled and not, runs that are
  // not a multiple of either vector width, and the general kernel.
  struct StageCase {
    int radix;
    long long m, run, count;
    float scale;
    bool lane;
  };
  for (const StageCase& s :
       {StageCase{2, 7, 13, 2, 1.0f, false}, StageCase{3, 5, 16, 1, 0.5f, false}, StageCase{4, 9, 11, 3, 1.0f, false},
        StageCase{5, 1, 21, 2, 0.25f, false}, StageCase{7, 3, 9, 1, 1.0f, false}, StageCase{11, 2, 6, 2, 0.75f, false},
        StageCase{2, 37, 1, 1, 1.0f, true}, StageCase{3, 21, 1, 1, 0.5f, true}, StageCase{4, 64, 1, 1, 1.0f, true},
        StageCase{5, 19, 1, 1, 1.0f, true}}) {
    SCOPED_TRACE("radix " + std::to_string(s.radix) + " m " + std::to_string(s.m) + (s.lane ? " lanes" : ""));
    td::StageCall c;
    c.radix = s.radix;
    c.m = s.m;
    c.scale = s.scale;
    c.sign = s.radix % 2 == 0 ? 1.0f : -1.0f;
    if (s.lane) {
      c.in_t = s.m;
    } else {
      c.run = s.run;
      c.count = s.count;
      c.in_t = s.run * s.count * s.m;
      c.in_p = s.run * s.count;
      c.in_k = s.run;
      c.out_u = s.run * s.count;
      c.out_p = s.run * s.count * s.radix;
      c.out_k = s.run;
    }
    const std::size_t size = static_cast<std::size_t>(s.radix * s.m * s.run * s.count);
    const auto in = random_complex(size, 3);
    const auto tw = random_complex(static_cast<std::size_t>(s.m * (s.radix - 1)), 4);
    const auto roots = random_complex(static_cast<std::size_t>(s.radix), 5);
    c.in = reinterpret_cast<const float*>(in.data());
    c.twiddles = reinterpret_cast<const float*>(tw.data());
    c.twiddles_imag = reinterpret_cast<const float*>(tw.data());
    c.roots = reinterpret_cast<const float*>(roots.data());
    std::vector<CF> out1(size), out2(size);
    c.out = reinterpret_cast<float*>(out1.data());
    (s.lane ? sse2.lane_stage : sse2.stage)(c);
    c.out = reinterpret_cast<float*>(out2.data());
    (s.lane ? avx2.lane_stage : avx2.stage)(c);
    EXPECT_TRUE(same_bits(out1, out2));
    EXPECT_NE(out1, std::vector<CF>(size));
  }
  for (long long q : {1LL, 5LL, 8LL, 19LL}) {
    SCOPED_TRACE("split radix q " + std::to_string(q));
    const auto data = random_complex(static_cast<std::size_t>(4 * q), 6);
    const auto f = random_complex(static_cast<std::size_t>(2 * q), 7);
    std::vector<float> re1(static_cast<std::size_t>(4 * q)), im1(re1.size());
    for (std::size_t i = 0; i < re1.size(); ++i) {
      re1[i] = data[i].real();
      im1[i] = data[i].imag();
    }
    std::vector<float> re2 = re1, im2 = im1;
    const float* fp = reinterpret_cast<const float*>(f.data());
    sse2.split_radix_block({re1.data(), im1.data(), q, fp, fp + q, fp + 2 * q, fp + 3 * q});
    avx2.split_radix_block({re2.data(), im2.data(), q, fp, fp + q, fp + 2 * q, fp + 3 * q});
    EXPECT_EQ(std::memcmp(re1.data(), re2.data(), re1.size() * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(im1.data(), im2.data(), im1.size() * sizeof(float)), 0);
  }
}

// ------------------------------------- split radix: the published order

// The published algorithm as written: stage by stage, the rotation factors
// evaluated inside the loops, the swap loop of the bit reversal.
std::vector<CF> published_split_radix(std::vector<CF> x, bool inverse) {
  const int n = static_cast<int>(x.size());
  int levels = 0;
  while ((1 << levels) < n) ++levels;
  std::vector<float> re(x.size()), im(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    re[i] = x[i].real();
    im[i] = inverse ? -x[i].imag() : x[i].imag();
  }
  constexpr float kTwoPi = 6.2831855f;
  int h = 2 * n;
  for (int stage = 1; stage <= levels - 1; ++stage) {
    h /= 2;
    const int q = h / 4;
    const float e = kTwoPi / static_cast<float>(h);
    for (int j = 1; j <= q; ++j) {
      const float a = static_cast<float>(j - 1) * e;
      const float cc1 = std::cos(a), ss1 = std::sin(a), cc3 = std::cos(3.0f * a), ss3 = std::sin(3.0f * a);
      int is = j, id = 2 * h;
      do {
        for (int i0 = is; i0 <= n - 1; i0 += id) {
          const auto k0 = static_cast<std::size_t>(i0 - 1), k1 = k0 + static_cast<std::size_t>(q),
                     k2 = k1 + static_cast<std::size_t>(q), k3 = k2 + static_cast<std::size_t>(q);
          float r1 = re[k0] - re[k2];
          re[k0] += re[k2];
          float r2 = re[k1] - re[k3];
          re[k1] += re[k3];
          const float s1 = im[k0] - im[k2];
          im[k0] += im[k2];
          float s2 = im[k1] - im[k3];
          im[k1] += im[k3];
          const float s3 = r1 - s2;
          r1 = r1 + s2;
          s2 = r2 - s1;
          r2 = r2 + s1;
          re[k2] = r1 * cc1 - s2 * ss1;
          im[k2] = -s2 * cc1 - r1 * ss1;
          re[k3] = s3 * cc3 + r2 * ss3;
          im[k3] = r2 * cc3 - s3 * ss3;
        }
        is = 2 * id - h + j;
        id = 4 * id;
      } while (is < n);
    }
  }
  int is = 1, id = 4;
  do {
    for (int i0 = is; i0 <= n; i0 += id) {
      const auto k0 = static_cast<std::size_t>(i0 - 1), k1 = k0 + 1;
      const float r1 = re[k0];
      re[k0] = r1 + re[k1];
      re[k1] = r1 - re[k1];
      const float s1 = im[k0];
      im[k0] = s1 + im[k1];
      im[k1] = s1 - im[k1];
    }
    is = 2 * id - 1;
    id = 4 * id;
  } while (is < n);
  int j = 1;
  for (int i = 1; i <= n - 1; ++i) {
    if (i < j) {
      std::swap(re[static_cast<std::size_t>(i - 1)], re[static_cast<std::size_t>(j - 1)]);
      std::swap(im[static_cast<std::size_t>(i - 1)], im[static_cast<std::size_t>(j - 1)]);
    }
    int k = n / 2;
    while (k < j) {
      j -= k;
      k /= 2;
    }
    j += k;
  }
  const float fn = static_cast<float>(n);
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = inverse ? CF(re[i] / fn, im[i] / -fn) : CF(re[i], im[i]);
  return x;
}

TEST(SplitRadix, BlockOrderGivesThePublishedBits) {
  for (int levels = 1; levels <= 16; ++levels) {
    const auto x = random_complex(std::size_t{1} << levels, static_cast<unsigned>(levels));
    for (bool inverse : {false, true}) {
      SCOPED_TRACE(std::to_string(levels) + (inverse ? " inverse" : " forward"));
      EXPECT_TRUE(same_bits(tf::FFT_1D_Pow2(x, inverse ? "INV" : ""), published_split_radix(x, inverse)));
    }
  }
}

// The whole transform through each kernel build with a plan for its lanes
// (the processor's own build is the one the public routine uses): the
// published bits at every length up to 2^14, forward and inverse, in place
// and into another array.
TEST(SplitRadix, BothBuildsGiveThePublishedBits) {
  std::vector<td::Kernels> builds = {td::kernels_sse2()};
  if (__builtin_cpu_supports("avx2")) builds.push_back(td::kernels_avx2());
  for (const td::Kernels& k : builds)
    for (int levels = 1; levels <= 14; ++levels) {
      const auto plan = td::make_split_radix_plan(levels, k.split_radix_lanes);
      const auto x = random_complex(std::size_t{1} << levels, static_cast<unsigned>(levels + 40));
      for (bool inverse : {false, true}) {
        SCOPED_TRACE(std::to_string(k.split_radix_lanes) + " lanes, " + std::to_string(levels) + " levels" +
                     (inverse ? " inverse" : ""));
        const auto want = published_split_radix(x, inverse);
        std::vector<CF> out(x.size(), CF(-7.0f, 7.0f));
        td::split_radix_transform(*plan, k, x.data(), out.data(), inverse);
        EXPECT_TRUE(same_bits(out, want));
        std::vector<CF> in_place = x;
        td::split_radix_transform(*plan, k, in_place.data(), in_place.data(), inverse);
        EXPECT_TRUE(same_bits(in_place, want));
      }
    }
}

// Whole leaf sub-transforms of eight lines of 64 points, side by side in the
// lanes of each kernel build: at the top stage each line, put in bit-reversed
// order, is its published transform; at every stage both builds give the
// same bits, also with a line repeated to fill the lanes.
TEST(SplitRadix, LeafLanesGiveThePublishedBits) {
  constexpr int kLevels = 6;
  constexpr long long kN = 1LL << kLevels;
  const auto plan = td::split_radix_plan(kLevels);
  const auto input = random_complex(static_cast<std::size_t>(8 * kN), 77u);
  const auto run = [&](const td::Kernels& k, int stage, bool repeat) {
    std::vector<float> re(input.size()), im(input.size());
    for (std::size_t i = 0; i < input.size(); ++i) {
      re[i] = input[i].real();
      im[i] = input[i].imag();
    }
    std::vector<float> lane_re(static_cast<std::size_t>(kN * td::kMaxSplitRadixLanes));
    std::vector<float> lane_im(lane_re.size());
    // Lanes take consecutive lines, or (repeat) one line fills every lane.
    const int step = repeat ? 1 : k.split_radix_lanes;
    for (int first = 0; first < 8; first += step) {
      std::array<long long, td::kMaxSplitRadixLanes> offsets{};
      for (int l = 0; l < k.split_radix_lanes; ++l)
        offsets[static_cast<std::size_t>(l)] = (first + (repeat ? 0 : l)) * kN;
      td::SplitRadixLeafCall c{re.data(),      im.data(),     offsets.data(), kN >> stage, stage, plan->factors.data(),
                               lane_re.data(), lane_im.data()};
      k.split_radix_leaves(c);
    }
    std::vector<CF> out(input.size());
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = CF(re[i], im[i]);
    return out;
  };
  const td::Kernels sse2 = td::kernels_sse2();
  const auto top = run(sse2, 0, false);
  EXPECT_TRUE(same_bits(run(sse2, 0, true), top));
  for (int line = 0; line < 8; ++line) {
    SCOPED_TRACE("line " + std::to_string(line));
    const std::vector<CF> x(input.begin() + line * kN, input.begin() + (line + 1) * kN);
    const auto want = published_split_radix(x, false);
    std::vector<CF> got(static_cast<std::size_t>(kN));
    for (long long k = 0; k < kN; ++k) {
      long long r = 0;
      for (int b = 0; b < kLevels; ++b)
        if ((k >> b) & 1) r |= 1LL << (kLevels - 1 - b);
      got[static_cast<std::size_t>(k)] = top[static_cast<std::size_t>(line * kN + r)];
    }
    EXPECT_TRUE(same_bits(got, want));
  }
  if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no AVX2 on this processor";
  const td::Kernels avx2 = td::kernels_avx2();
  for (int stage = 0; stage < kLevels; ++stage)
    for (bool repeat : {false, true}) {
      SCOPED_TRACE("stage " + std::to_string(stage) + (repeat ? " repeated" : ""));
      EXPECT_TRUE(same_bits(run(sse2, stage, repeat), run(avx2, stage, repeat)));
    }
}

// Leaves that write the transform's output themselves: for both builds, at
// every leaf length, forward and inverse, with distinct and repeated lanes,
// each point lands at its bit-reversed place with the values the leaf gives
// in place (divided by n and -n for the inverse), nothing else is written,
// and the work arrays keep their values.
TEST(SplitRadix, LeavesWriteTheirOutputPlaces) {
  constexpr int kLevels = 10;
  constexpr long long kN = 1LL << kLevels;
  const auto plan = td::split_radix_plan(kLevels);
  const auto input = random_complex(static_cast<std::size_t>(kN), 91u);
  const auto reverse = [](long long i, int bits) {
    long long r = 0;
    for (int b = 0; b < bits; ++b)
      if ((i >> b) & 1) r |= 1LL << (bits - 1 - b);
    return r;
  };
  std::vector<td::Kernels> builds = {td::kernels_sse2()};
  if (__builtin_cpu_supports("avx2")) builds.push_back(td::kernels_avx2());
  for (const td::Kernels& k : builds)
    for (int stage = 3; stage < kLevels; ++stage)
      for (bool inverse : {false, true})
        for (bool repeat : {false, true}) {
          const long long h = kN >> stage;
          int bits = 0;
          while ((1LL << bits) < h) ++bits;
          SCOPED_TRACE(std::to_string(k.split_radix_lanes) + " lanes, h " + std::to_string(h) +
                       (inverse ? " inverse" : "") + (repeat ? " repeated" : ""));
          std::vector<float> re(input.size()), im(input.size());
          for (std::size_t i = 0; i < input.size(); ++i) {
            re[i] = input[i].real();
            im[i] = input[i].imag();
          }
          // Blocks spread over the array, every other one of this length.
          std::array<long long, td::kMaxSplitRadixLanes> offsets{}, outputs{};
          for (int l = 0; l < k.split_radix_lanes; ++l) {
            const long long o = (repeat ? 3 : 2 * l + 1) % (kN / h) * h;
            offsets[static_cast<std::size_t>(l)] = o;
            outputs[static_cast<std::size_t>(l)] = reverse(o, kLevels);
          }
          std::vector<float> lane_re(static_cast<std::size_t>(h * td::kMaxSplitRadixLanes)), lane_im(lane_re.size());
          td::SplitRadixLeafCall c{re.data(),      im.data(),     offsets.data(), h, stage, plan->factors.data(),
                                   lane_re.data(), lane_im.data()};
          std::vector<float> in_place_re = re, in_place_im = im;
          c.re = in_place_re.data();
          c.im = in_place_im.data();
          k.split_radix_leaves(c);
          const float fn = static_cast<float>(kN);
          const float sentinel = -12345.0f;
          std::vector<CF> out(static_cast<std::size_t>(kN), CF(sentinel, sentinel));
          c.re = re.data();
          c.im = im.data();
          c.out = reinterpret_cast<float*>(out.data());
          c.out_offsets = outputs.data();
          c.out_step = kN / h;
          c.out_re = inverse ? 1.0f / fn : 1.0f;
          c.out_im = inverse ? -1.0f / fn : 1.0f;
          k.split_radix_leaves(c);
          std::vector<bool> written(out.size(), false);
          for (int l = 0; l < k.split_radix_lanes; ++l)
            for (long long e = 0; e < h; ++e) {
              const long long from = offsets[static_cast<std::size_t>(l)] + e;
              const auto to = static_cast<std::size_t>(outputs[static_cast<std::size_t>(l)] + reverse(e, bits) * (kN / h));
              const auto uf = static_cast<std::size_t>(from);
              const CF want = inverse ? CF(in_place_re[uf] / fn, in_place_im[uf] / -fn) : CF(in_place_re[uf], in_place_im[uf]);
              ASSERT_EQ(std::memcmp(&out[to], &want, sizeof want), 0) << "lane " << l << " point " << e;
              written[to] = true;
            }
          for (std::size_t i = 0; i < out.size(); ++i) {
            if (!written[i]) {
              ASSERT_EQ(out[i], CF(sentinel, sentinel)) << i;
            }
          }
          for (std::size_t i = 0; i < input.size(); ++i) {
            ASSERT_EQ(re[i], input[i].real());
            ASSERT_EQ(im[i], input[i].imag());
          }
        }
}

// The closing bit-reversal permutation of both kernel builds against a plain
// walk over the reversed indices, forward and inverse (divided by n and -n),
// and the opening split into real and imaginary parts.
TEST(SplitRadix, OutputPermutationOfBothBuilds) {
  std::vector<td::Kernels> builds = {td::kernels_sse2()};
  if (__builtin_cpu_supports("avx2")) builds.push_back(td::kernels_avx2());
  for (const td::Kernels& k : builds) {
    const int lane_bits = k.split_radix_lanes == 8 ? 3 : 2;
    for (int levels = 2 * lane_bits; levels <= 12; ++levels) {
      const long long n = 1LL << levels;
      const auto x = random_complex(static_cast<std::size_t>(n), static_cast<unsigned>(levels + 100));
      std::vector<float> re(x.size()), im(x.size());
      for (std::size_t i = 0; i < x.size(); ++i) {
        re[i] = x[i].real();
        im[i] = x[i].imag();
      }
      for (bool inverse : {false, true}) {
        SCOPED_TRACE(std::to_string(k.split_radix_lanes) + " lanes, " + std::to_string(levels) + " levels" +
                     (inverse ? " inverse" : ""));
        const float fn = static_cast<float>(n);
        std::vector<CF> want(x.size()), got(x.size());
        for (long long i = 0; i < n; ++i) {
          long long r = 0;
          for (int b = 0; b < levels; ++b)
            if ((i >> b) & 1) r |= 1LL << (levels - 1 - b);
          const auto ur = static_cast<std::size_t>(r);
          want[static_cast<std::size_t>(i)] = inverse ? CF(re[ur] / fn, im[ur] / -fn) : CF(re[ur], im[ur]);
        }
        td::SplitRadixOutputCall c{re.data(), im.data(), reinterpret_cast<float*>(got.data()), levels, inverse, fn};
        k.split_radix_output(c);
        EXPECT_TRUE(same_bits(got, want));
        // The input split of the same values (and of a length that is no
        // multiple of the lanes) back into parts.
        for (const long long len : {n, n - 3}) {
          std::vector<float> in_re(static_cast<std::size_t>(len)), in_im(static_cast<std::size_t>(len));
          k.split_radix_input(reinterpret_cast<const float*>(x.data()), in_re.data(), in_im.data(), len, inverse);
          for (long long i = 0; i < len; ++i) {
            const auto u = static_cast<std::size_t>(i);
            EXPECT_EQ(in_re[u], x[u].real());
            EXPECT_EQ(in_im[u], inverse ? -x[u].imag() : x[u].imag());
          }
        }
      }
    }
  }
}

// The input read together with the first block's butterflies: the same bits
// as the input split followed by the block, for both builds, forward and
// inverse, and quarters that are no multiple of the lanes (with factors of
// a plan's first stage, or made up for the odd quarters).
TEST(SplitRadix, FirstBlockWithTheInputAsBothSteps) {
  std::vector<td::Kernels> builds = {td::kernels_sse2()};
  if (__builtin_cpu_supports("avx2")) builds.push_back(td::kernels_avx2());
  for (const td::Kernels& k : builds)
    for (const long long q : {1LL, 13LL, 32LL, 64LL, 100LL, 256LL})
      for (bool inverse : {false, true}) {
        SCOPED_TRACE(std::to_string(k.split_radix_lanes) + " lanes, q " + std::to_string(q) +
                     (inverse ? " inverse" : ""));
        const auto n = static_cast<std::size_t>(4 * q);
        const auto x = random_complex(n, static_cast<unsigned>(q + 7));
        const auto f = random_complex(2 * static_cast<std::size_t>(q), static_cast<unsigned>(q + 8));
        std::vector<float> cc1(static_cast<std::size_t>(q)), ss1(cc1.size()), cc3(cc1.size()), ss3(cc1.size());
        for (std::size_t j = 0; j < cc1.size(); ++j) {
          cc1[j] = f[j].real();
          ss1[j] = f[j].imag();
          cc3[j] = f[j + cc1.size()].real();
          ss3[j] = f[j + cc1.size()].imag();
        }
        std::vector<float> re1(n), im1(n), re2(n), im2(n);
        const float* in = reinterpret_cast<const float*>(x.data());
        k.split_radix_input(in, re1.data(), im1.data(), static_cast<long long>(n), inverse);
        k.split_radix_block(td::SplitRadixCall{re1.data(), im1.data(), q, cc1.data(), ss1.data(), cc3.data(), ss3.data()});
        k.split_radix_first_block(in, re2.data(), im2.data(), q,
                                  td::SplitRadixFactors{cc1.data(), ss1.data(), cc3.data(), ss3.data()}, inverse);
        EXPECT_EQ(std::memcmp(re1.data(), re2.data(), n * sizeof(float)), 0);
        EXPECT_EQ(std::memcmp(im1.data(), im2.data(), n * sizeof(float)), 0);
      }
}

// -------------------------------- prime factors inside lines and dimensions

// Direct transform of every axis of a column-major array, in turn.
std::vector<CD> direct_all_axes(const std::vector<CF>& x, const std::vector<int>& shape, int sign) {
  std::vector<CD> cur(x.begin(), x.end());
  long long stride = 1;
  for (int n : shape) {
    const long long span = stride * n;
    std::vector<CD> next(cur.size());
    for (long long base = 0; base < static_cast<long long>(cur.size()); base += span)
      for (long long inner = 0; inner < stride; ++inner)
        for (int k = 0; k < n; ++k) {
          CD sum = 0.0;
          for (int j = 0; j < n; ++j) {
            const double a =
                sign * 2.0 * std::numbers::pi * static_cast<double>((static_cast<long long>(j) * k) % n) / n;
            sum += cur[static_cast<std::size_t>(base + inner + j * stride)] * CD(std::cos(a), std::sin(a));
          }
          next[static_cast<std::size_t>(base + inner + k * stride)] = sum / std::sqrt(static_cast<double>(n));
        }
    cur = std::move(next);
    stride = span;
  }
  return cur;
}

TEST(ChirpSteps, PrimeFactorsInLinesAndDimensions) {
  // 67 and 71 are above the largest general radix: they run as chirp steps,
  // first, last or in the middle of a factor list, over one line or batches.
  for (const std::vector<int>& shape : std::vector<std::vector<int>>{
           {134}, {4 * 71}, {2 * 67 * 3}, {67, 4}, {5, 67, 3}, {3, 2, 71}, {16, 67}, {1, 67, 1}}) {
    std::string label;
    for (int e : shape) label += std::to_string(e) + " ";
    long long n = 1;
    for (int e : shape) n *= e;
    const auto x = random_complex(static_cast<std::size_t>(n), static_cast<unsigned>(n));
    for (bool inverse : {false, true}) {
      SCOPED_TRACE(label + (inverse ? "inverse" : "forward"));
      const auto want = direct_all_axes(x, shape, inverse ? 1 : -1);
      int status = -1;
      const auto got = tf::FFT_Complex(x, shape, std::nullopt, inverse, &status);
      EXPECT_EQ(status, 0);
      EXPECT_LT(relative_error(got, want), 2e-6);
    }
  }
}

// ------------------------------------------------------- dimension lists

TEST(MixedRadixDims, OnlyTheFirstRankEntriesOfDimsCount) {
  // Rank 2 with Dims (2, 1, 2): the third entry is ignored, so the result is
  // the full two-dimensional transform (a longer list used to transform along
  // dimension 2 a second time); an ignored entry is not checked either.
  const std::vector<int> shape = {4, 6};
  const auto x = random_complex(24, 12);
  const auto want = tf::FFT_Complex(x, shape);
  for (const std::array<int, 3>& dims : {std::array<int, 3>{2, 1, 2}, std::array<int, 3>{1, 2, 9}}) {
    SCOPED_TRACE(dims[2]);
    int status = -1;
    const auto got = tf::FFT_Complex(x, shape, std::span<const int>(dims), false, &status);
    EXPECT_EQ(status, 0);
    double e = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) e = std::max(e, static_cast<double>(std::abs(got[i] - want[i])));
    EXPECT_LT(e, 1e-6);
  }
}

// -------------------------------------------------------------- threads

TEST(Plans, ThreadsShareTheCacheAndGetTheSameBits) {
  const std::vector<std::vector<int>> shapes = {{1000}, {10007}, {1 << 17}, {48, 60}, {100, 3, 7}, {4096}};
  std::vector<std::vector<CF>> inputs, wanted;
  for (const auto& s : shapes) {
    long long n = 1;
    for (int e : s) n *= e;
    inputs.push_back(random_complex(static_cast<std::size_t>(n), static_cast<unsigned>(n)));
    wanted.push_back(tf::FFT_Complex(inputs.back(), s));
  }
  std::array<int, 4> failures{};
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < failures.size(); ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 6; ++round) {
        if (t == 0 && round % 2 == 1) td::clear_plan_cache();  // plans in use stay alive
        for (std::size_t i = 0; i < shapes.size(); ++i) {
          const std::size_t c = (i + t) % shapes.size();
          if (!same_bits(tf::FFT_Complex(inputs[c], shapes[c]), wanted[c])) ++failures[t];
        }
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures, (std::array<int, 4>{}));
}

TEST(Plans, RepeatedCallsReuseBuffersWithoutChangingResults) {
  const auto a = random_complex(10007, 1);
  const auto b = random_complex(1 << 18, 2);
  const auto first = tf::FFT_1D_Complex(a);
  const auto big = tf::FFT_1D_Complex(b);  // grows the work buffers
  EXPECT_TRUE(same_bits(tf::FFT_1D_Complex(a), first));
  EXPECT_TRUE(same_bits(tf::FFT_1D_Complex(b), big));
  const auto back = tf::FFT_1D_Complex(big, true);
  double e = 0.0;
  for (std::size_t i = 0; i < b.size(); ++i) e = std::max(e, static_cast<double>(std::abs(back[i] - b[i])));
  EXPECT_LT(e, 2e-6);
}

}  // namespace
