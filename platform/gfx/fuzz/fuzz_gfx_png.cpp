// libFuzzer harness of the PNG reader: any bytes must give a raster or a
// message, never a crash or a read past the input; a raster read is written
// and read again unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/gfx/gfx_raster.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  const std::optional<platform::gfx::Raster> r = platform::gfx::decode_png(std::span(data, size), &error);
  if (!r) {
    if (error.empty()) std::abort();
    return 0;
  }
  const std::optional<platform::gfx::Raster> again = platform::gfx::decode_png(platform::gfx::encode_png(*r));
  if (!again || !(*again == *r)) std::abort();
  return 0;
}
