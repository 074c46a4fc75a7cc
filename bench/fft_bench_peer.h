// The peer of the Fourier-transform benchmark: fftwf when the build found it
// (fft_bench_fftw.cpp), none otherwise (fft_bench_no_peer.cpp).
#ifndef TAVELOX_BENCH_FFT_BENCH_PEER_H
#define TAVELOX_BENCH_FFT_BENCH_PEER_H

#include <complex>
#include <memory>
#include <span>
#include <string_view>

namespace tavelox::bench {

// An in-place forward transform of one buffer, planned once.
class PeerTransform {
 public:
  virtual ~PeerTransform() = default;
  virtual std::span<std::complex<float>> data() = 0;
  virtual void run() = 0;
};

// The peer's name, empty when there is none.
std::string_view peer_name();

// A forward transform of a column-major array of the given extents (first
// index fastest); null when there is no peer.
std::unique_ptr<PeerTransform> make_peer(std::span<const int> shape);

}  // namespace tavelox::bench

#endif
