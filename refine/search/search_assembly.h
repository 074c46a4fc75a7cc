// The one assembly of the refinement core. Install_Refinement_Core fills
// every service table of the core that the stages above the cycle provide:
// the cycle services (final writing, structure-viewer records, Monte Carlo
// search, simulated annealing, single-crystal simulation, the test that tells
// flipping-ratio data from intensities), the set-up services (their defaults:
// reflection generators and readers, flipping-ratio simulation, form factors)
// and the final-writing hooks (viewer records, reflection lists of the
// integrated-intensity phases, thermal ellipsoids). The console and windowed
// programs call it and then add only their front end. It sits here, on the
// core's top stage, because it is the one stage that reaches every service.
#ifndef REFINE_SEARCH_SEARCH_ASSEMBLY_H
#define REFINE_SEARCH_SEARCH_ASSEMBLY_H

#include <string>
#include <vector>

namespace refine::search {

// Fills the cycle services, the set-up services and the final-writing hooks.
// Calling it again installs the same services again.
void Install_Refinement_Core();

// The members of the three tables that are empty now, by table and member
// ("Cycle_Services.Write_QVB_Files", "Cycle_Services.Routes[TOF].Sum",
// "Setup_Services.Read_Laue_Intensities", "Final_Writers.SX_Reflection_List"),
// in the order of the tables; none after Install_Refinement_Core.
std::vector<std::string> Missing_Core_Services();

}  // namespace refine::search

#endif
