// No benchmark peer (fftwf was not found): only our own times are printed.
#include "fft_bench_peer.h"

namespace tavelox::bench {

std::string_view peer_name() { return {}; }

std::unique_ptr<PeerTransform> make_peer(std::span<const int>) { return nullptr; }

}  // namespace tavelox::bench
