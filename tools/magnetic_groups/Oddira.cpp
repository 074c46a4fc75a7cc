// Oddira: information on the 1651 magnetic space-group types from the
// database of the installation (ZENTHROP/Docs/magnetic_data.txt).
#include <unistd.h>

#include <iostream>

#include "tools/magnetic_groups/magnetic_groups_report.h"

int main() {
  tools::magnetic_groups::Driver_Options options;
  options.clear_screen = isatty(STDOUT_FILENO) != 0;
  return tools::magnetic_groups::oddira_main(std::cin, std::cout, options);
}
