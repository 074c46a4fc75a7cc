// The magnetic results of a least-squares cycle: the shifts of the magnetic
// domain populations (kept normalised) and of the magnetic items 6.. of each
// atom of a magnetic phase, with the reductions of angles and phases, the
// completion of items that a constraint of the description fixes, moment
// magnitudes and components with their standard deviations from the
// covariance block, and the listings to the run listing (unit 7), the
// summary (unit 8) and the short results file (unit 2).
#ifndef REFINE_CYCLE_CYCLE_MAGNETIC_H
#define REFINE_CYCLE_CYCLE_MAGNETIC_H

#include "refine/cycle/cycle.h"

namespace refine::cycle {

// The routine End_Of_Cycle_Results calls for every magnetic phase after its
// atom results (install it with Set_Magnetic_Cycle_Results): nat atoms of
// the phase after atoms_before, n_out the out-of-limits count, spherical 1
// when Jbt < 0, list_out the cycle listing, final_call the summary (and the
// short results file when Rpa > 0), recorded the parameters recorded so far.
void Magnetic_Cycle_Results(int nat, int phase, int atoms_before, int& n_out, int spherical, bool list_out,
                            bool final_call, Recorded_Flags& recorded);

}  // namespace refine::cycle

#endif
