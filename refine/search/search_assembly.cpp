// The assembly of the refinement core: each service table filled in one place.
#include "refine/search/search_assembly.h"

#include "refine/cycle/cycle_driver.h"
#include "refine/integrated/integrated.h"
#include "refine/results/results_final.h"
#include "refine/results/results_structure_files.h"
#include "refine/search/search.h"
#include "refine/search/search_anneal.h"
#include "refine/setup/setup.h"

namespace refine::search {

void Install_Refinement_Core() {
  // The set-up services: the defaults of the stages below the set-up.
  setup::Services() = setup::Setup_Services{};
  // The final writing with its structure files (both the final-writing hooks
  // and the cycle driver's calls of the writers).
  results::Install_Final_Writing_Hooks();
  results::Install_Structure_File_Writers();
  // The searches and the single-crystal simulation.
  cycle::Cycle_Services().Monte_Carlo_Search = Monte_Carlo_Search;
  Install_Annealing_Services();
  cycle::Cycle_Services().Flipping_Ratio_Data = integrated::Flipping_Ratio_Data;
}

}  // namespace refine::search
