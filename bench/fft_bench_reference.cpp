// Writes the FFTW reference of the transform tests: sample values of the
// transforms of the benchmark sizes computed with FFTW in double precision
// (Debian libfftw3-dev, a benchmark-only dependency), on the inputs the test
// rebuilds exactly. Run once, by hand, from the build directory:
//   bench/fft_bench_reference library/scattering/tests/data/fft/fft_benchmark_sizes_fftw.tsv
// Input of n points: state_0 = n, state_{j+1} = a state_j + c mod 2^64 (Knuth's
// MMIX constants); point j takes re = (state >> 40) / 2^24 - 0.5 and
// im = ((state >> 16) & 0xFFFFFF) / 2^24 - 0.5 from the state after j+1 steps.
// "nd" rows: forward exp(-2 pi i jk/N) over all dimensions scaled by
// 1/sqrt(N), extents column-major (first fastest); "pow2" rows unscaled.
// Samples: indices 0, 1, N-1 and (i * 2654435761 + 12345) mod N for i < 61.
#include <fftw3.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Reference_Case {
  const char* kind;
  std::vector<int> shape;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output.tsv>\n", argv[0]);
    return 2;
  }
  const std::vector<Reference_Case> cases = {
      {"nd", {1 << 10}},      {"nd", {1 << 16}},     {"nd", {1 << 20}},         {"nd", {1000}},
      {"nd", {1000000}},      {"nd", {10007}},       {"nd", {64, 64, 64}},      {"nd", {96, 96, 96}},
      {"nd", {100, 100, 100}}, {"nd", {128, 128, 128}}, {"pow2", {1 << 20}}};
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) {
    std::fprintf(stderr, "cannot open %s\n", argv[1]);
    return 1;
  }
  std::fprintf(out, "# Transforms of the benchmark sizes, sample values, from FFTW %s (double precision).\n",
               fftw_version);
  std::fprintf(out, "# Written by bench/fft_bench_reference.cpp; inputs and conventions described there.\n");
  std::fprintf(out, "kind\tshape\tindex\tre\tim\n");
  for (const Reference_Case& c : cases) {
    long long n = 1;
    for (int e : c.shape) n *= e;
    const auto size = static_cast<std::size_t>(n);
    fftw_complex* buffer = fftw_alloc_complex(size);
    // fftw takes row-major extents: the last one runs fastest.
    const std::vector<int> extents(c.shape.rbegin(), c.shape.rend());
    fftw_plan plan =
        fftw_plan_dft(static_cast<int>(extents.size()), extents.data(), buffer, buffer, FFTW_FORWARD, FFTW_ESTIMATE);
    std::uint64_t s = static_cast<std::uint64_t>(n);
    for (std::size_t j = 0; j < size; ++j) {
      s = 6364136223846793005ULL * s + 1442695040888963407ULL;
      buffer[j][0] = static_cast<double>(s >> 40) / 16777216.0 - 0.5;
      buffer[j][1] = static_cast<double>((s >> 16) & 0xFFFFFFULL) / 16777216.0 - 0.5;
    }
    fftw_execute(plan);
    const double divisor = std::string(c.kind) == "nd" ? std::sqrt(static_cast<double>(n)) : 1.0;
    std::string label;
    for (std::size_t d = 0; d < c.shape.size(); ++d) label += (d > 0 ? "x" : "") + std::to_string(c.shape[d]);
    std::vector<long long> samples = {0, 1, n - 1};
    for (long long i = 0; i < 61; ++i) samples.push_back((i * 2654435761LL + 12345) % n);
    for (const long long k : samples) {
      const auto kk = static_cast<std::size_t>(k);
      std::fprintf(out, "%s\t%s\t%lld\t%.17g\t%.17g\n", c.kind, label.c_str(), k, buffer[kk][0] / divisor,
                   buffer[kk][1] / divisor);
    }
    fftw_destroy_plan(plan);
    fftw_free(buffer);
  }
  std::fclose(out);
  return 0;
}
