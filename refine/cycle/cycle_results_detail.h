// The switches of one End_Of_Cycle_Results call and the blocks it runs for
// each phase and pattern.
#ifndef REFINE_CYCLE_CYCLE_RESULTS_DETAIL_H
#define REFINE_CYCLE_CYCLE_RESULTS_DETAIL_H

#include "refine/cycle/cycle.h"

namespace refine::cycle::detail {

struct Results_Switches {
  int cycle = 0;
  bool final_call = false;  // the summary is written
  bool out = false;         // the cycle listing is written
  bool rpa = false;         // the short results file is written
  Method_Labels labels;
};

// The phase header, atoms, displacement groups, betas or rigid-body
// description, form-factor items and restraints of phase k: the part of the phase
// step before its magnetic and phase items.
void Phase_Atom_Results(int k, int atoms_before, const Results_Switches& sw, int& n_out, Recorded_Flags& recorded);
// The global parameters of pattern n with its reliability factors.
void Global_Pattern_Results(int n, const Results_Switches& sw, int& n_out, Recorded_Flags& recorded);

}  // namespace refine::cycle::detail

#endif
