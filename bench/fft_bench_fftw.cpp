// fftwf as the benchmark peer: an in-place complex forward transform planned
// with FFTW_MEASURE (the peer's best plan for repeated use), single thread.
#include <fftw3.h>

#include <vector>

#include "fft_bench_peer.h"

namespace tavelox::bench {
namespace {

class FftwTransform final : public PeerTransform {
 public:
  explicit FftwTransform(std::span<const int> shape) {
    long long n = 1;
    for (int e : shape) n *= e;
    size_ = static_cast<std::size_t>(n);
    buffer_ = fftwf_alloc_complex(size_);
    // fftw takes row-major extents: the last one runs fastest.
    const std::vector<int> extents(shape.rbegin(), shape.rend());
    plan_ =
        fftwf_plan_dft(static_cast<int>(extents.size()), extents.data(), buffer_, buffer_, FFTW_FORWARD, FFTW_MEASURE);
  }
  ~FftwTransform() override {
    fftwf_destroy_plan(plan_);
    fftwf_free(buffer_);
  }
  FftwTransform(const FftwTransform&) = delete;
  FftwTransform& operator=(const FftwTransform&) = delete;

  std::span<std::complex<float>> data() override { return {reinterpret_cast<std::complex<float>*>(buffer_), size_}; }
  void run() override { fftwf_execute(plan_); }

 private:
  std::size_t size_ = 0;
  fftwf_complex* buffer_ = nullptr;
  fftwf_plan plan_ = nullptr;
};

}  // namespace

std::string_view peer_name() { return "fftwf"; }

std::unique_ptr<PeerTransform> make_peer(std::span<const int> shape) { return std::make_unique<FftwTransform>(shape); }

}  // namespace tavelox::bench
