// Oddira: information on the 1651 magnetic space-group types from the
// database of the installation (ZENTHROP/Docs/magnetic_data.txt).
#include <unistd.h>

#include <iostream>
#include <new>
#include <stdexcept>

#include "foundations/textio_units.h"
#include "tools/magnetic_groups/magnetic_groups_report.h"

int main() try {
  tools::magnetic_groups::Driver_Options options;
  options.clear_screen = isatty(STDOUT_FILENO) != 0;
  return tools::magnetic_groups::oddira_main(std::cin, std::cout, options);
} catch (const std::bad_alloc&) {
  // Memory ran out, or a size past what memory holds was asked for, where
  // no part of the program could handle it.
  return tavelox::textio::out_of_memory_stop("Oddira");
} catch (const std::length_error&) {
  return tavelox::textio::out_of_memory_stop("Oddira");
}
