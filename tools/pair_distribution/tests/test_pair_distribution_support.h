// Shared set-up of Pairolin's tests: the program's module and the library
// modules it uses back to their start, and a processor clock fixed at 0.
#ifndef TOOLS_PAIR_DISTRIBUTION_TESTS_TEST_PAIR_DISTRIBUTION_SUPPORT_H
#define TOOLS_PAIR_DISTRIBUTION_TESTS_TEST_PAIR_DISTRIBUTION_SUPPORT_H

#include "crystal/atoms.h"
#include "crystal/cell.h"
#include "foundations/textio_units.h"
#include "spacegroups/symmetry.h"
#include "structure_io/structure_io.h"
#include "tools/pair_distribution/pair_distribution.h"

namespace test_pair_distribution {

inline double zero_cpu() { return 0.0; }

inline void reset_job_and_library() {
  tools::pair_distribution::Reset_PDF_Job();
  tools::pair_distribution::Set_CPU_Clock(&zero_cpu);
  tavelox::textio::Reset_Units();
  tavelox::structure_io::Reset_Structure_IO();
  tavelox::symmetry::Reset_Symmetry_State();
  tavelox::cell::Reset_Cell();
  tavelox::atoms::Reset_Atoms();
}

}  // namespace test_pair_distribution

#endif
