// fourier, the console density-map program: fourier [input[.inp] [listing]].
#include <new>
#include <stdexcept>

#include "densmap/densmap.h"
#include "foundations/textio_units.h"
#include "platform/os/os_args.h"

int main(int argc, char** argv) try {
  platform::os::set_arguments(argc, argv);
  return densmap::Fourier_Main();
} catch (const std::bad_alloc&) {
  // Memory ran out, or a size past what memory holds was asked for, where
  // no part of the program could handle it.
  return tavelox::textio::out_of_memory_stop("fourier");
} catch (const std::length_error&) {
  return tavelox::textio::out_of_memory_stop("fourier");
}
