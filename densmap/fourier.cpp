// fourier, the console density-map program: fourier [input[.inp] [listing]].
#include "densmap/densmap.h"
#include "platform/os/os_args.h"

int main(int argc, char** argv) {
  platform::os::set_arguments(argc, argv);
  return densmap::Fourier_Main();
}
