// Fourier-transform speed beside a peer (fftwf, when the build found it), in
// one run on one thread: each case times our transform and the peer's in
// interleaved rounds and prints the medians and their ratio (ours / peer).
// Run from a Release build: build/bench/fft_bench [rounds [name]]; with a
// name, only the cases whose names contain it.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "fft_bench_peer.h"
#include "scattering/fft.h"

namespace {

using Complex = std::complex<float>;

struct Case {
  std::string name;
  std::vector<int> shape;
  bool split_radix = false;  // FFT_1D_Pow2_In_Place instead of FFT_ND_In_Place
};

// Seconds per call of run over one round of about 20 ms. Before every window
// of `window` calls, refill puts fresh data in place (untimed), so that
// unscaled transforms never reach overflow.
double seconds_per_call(const std::function<void()>& run, const std::function<void()>& refill, int calls, int window) {
  double total = 0.0;
  for (int done = 0; done < calls; done += window) {
    refill();
    const int now = std::min(window, calls - done);
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < now; ++i) run();
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  return total / calls;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  namespace tf = tavelox::fft;
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  const std::string only = argc > 2 ? argv[2] : "";
  const std::vector<Case> cases = {{"1-D 2^8", {1 << 8}},
                                   {"1-D 2^10", {1 << 10}},
                                   {"1-D 2^12", {1 << 12}},
                                   {"1-D 2^16", {1 << 16}},
                                   {"1-D 2^20", {1 << 20}},
                                   {"1-D 1000", {1000}},
                                   {"1-D 10^6", {1000000}},
                                   {"1-D 10007 (prime)", {10007}},
                                   {"3-D 64^3", {64, 64, 64}},
                                   {"3-D 96^3", {96, 96, 96}},
                                   {"3-D 100^3", {100, 100, 100}},
                                   {"3-D 128^3", {128, 128, 128}},
                                   {"split radix 2^8", {1 << 8}, true},
                                   {"split radix 2^10", {1 << 10}, true},
                                   {"split radix 2^12", {1 << 12}, true},
                                   {"split radix 2^16", {1 << 16}, true},
                                   {"split radix 2^20", {1 << 20}, true}};
  const std::string peer(tavelox::bench::peer_name());
  // Largest difference from the peer's transform allowed, relative to the
  // largest value: single precision over up to 20 passes.
  constexpr double kAgreement = 1e-5;
  double worst = 0.0;
  int disagreements = 0;
  std::printf("%-20s %14s %14s %8s\n", "operation", "ours (us)", peer.empty() ? "peer (us)" : (peer + " (us)").c_str(),
              "ratio");
  for (const Case& c : cases) {
    if (!only.empty() && c.name.find(only) == std::string::npos) continue;
    long long n = 1;
    for (int e : c.shape) n *= e;
    std::vector<Complex> input(static_cast<std::size_t>(n));
    std::mt19937 gen(1);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (Complex& z : input) z = Complex(u(gen), u(gen));
    // Growth of an unscaled transform is about sqrt(n) per call: refill
    // before 1e30 is reached.
    const int window = std::max(1, static_cast<int>(std::log(1e30) / std::log(std::sqrt(static_cast<double>(n)))));

    std::vector<Complex> data = input;
    const std::function<void()> ours = [&] {
      if (c.split_radix)
        tf::FFT_1D_Pow2_In_Place(data);
      else
        tf::FFT_ND_In_Place(data, c.shape);
    };
    const std::function<void()> ours_refill = [&] { std::copy(input.begin(), input.end(), data.begin()); };
    auto peer_transform = tavelox::bench::make_peer(c.shape);
    const std::function<void()> peer_run = [&] { peer_transform->run(); };
    const std::function<void()> peer_refill = [&] {
      std::copy(input.begin(), input.end(), peer_transform->data().begin());
    };

    // Both transforms of the same input once, untimed: ours (the mixed-radix
    // one scaled by 1/sqrt(n)) must give the peer's values.
    if (peer_transform) {
      std::copy(input.begin(), input.end(), data.begin());
      ours();
      peer_refill();
      peer_transform->run();
      const double scale = c.split_radix ? 1.0 : std::sqrt(static_cast<double>(n));
      const std::span<const Complex> theirs = peer_transform->data();
      double diff = 0.0, size = 0.0;
      for (std::size_t i = 0; i < data.size(); ++i) {
        diff = std::max(diff, static_cast<double>(
                                  std::abs(std::complex<double>(data[i]) * scale - std::complex<double>(theirs[i]))));
        size = std::max(size, static_cast<double>(std::abs(theirs[i])));
      }
      const double rel = diff / size;
      worst = std::max(worst, rel);
      if (!(rel <= kAgreement)) {
        std::fprintf(stderr, "%s: ours and %s differ by %.2e of the largest value (allowed %.0e)\n", c.name.c_str(),
                     peer.c_str(), rel, kAgreement);
        ++disagreements;
      }
    }
    // A first call builds and caches our plan, as the peer's planning did.
    ours();
    const auto t0 = std::chrono::steady_clock::now();
    ours();
    const double once = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const int calls = std::max(1, static_cast<int>(0.02 / std::max(once, 1e-9)));
    std::vector<double> t_ours, t_peer;
    for (int r = 0; r < rounds; ++r) {
      t_ours.push_back(seconds_per_call(ours, ours_refill, calls, window));
      if (peer_transform) t_peer.push_back(seconds_per_call(peer_run, peer_refill, calls, window));
    }
    const double mo = median(t_ours) * 1e6;
    if (peer_transform) {
      const double mp = median(t_peer) * 1e6;
      std::printf("%-20s %14.2f %14.2f %8.2f\n", c.name.c_str(), mo, mp, mo / mp);
    } else {
      std::printf("%-20s %14.2f %14s %8s\n", c.name.c_str(), mo, "-", "-");
    }
    std::fflush(stdout);
  }
  if (!peer.empty())
    std::printf("largest difference from %s: %.2e of the largest value (allowed %.0e)\n", peer.c_str(), worst,
                kAgreement);
  return disagreements == 0 ? 0 : 1;
}
