// The transform kernels for SSE2, the baseline of every x86-64 processor.
#include "scattering/fft_kernels_impl.h"

namespace tavelox::fft::detail {

Kernels kernels_sse2() { return make_kernels<4>(); }

}  // namespace tavelox::fft::detail
