// The listing of a phase's parameters in a pattern after its shifts: the
// further parameters, the pattern header, the profile or scale blocks, the
// propagation vectors and the cell, the size, strain and shift models, the
// multi-axial preferred orientation and the special reflections, to the run
// listing, the summary and the short results file by the call's switches.
#ifndef REFINE_CYCLE_CYCLE_PHASE_LISTING_H
#define REFINE_CYCLE_CYCLE_PHASE_LISTING_H

namespace refine::cycle::detail {

struct Listing_Switches {
  int k = 1;          // phase
  int n = 1;          // pattern
  bool out = false;   // run listing (.out)
  bool sum = false;   // summary (.sum)
  bool rpa = false;   // short results (.rpa): with the summary and Rpa > 0
};

void List_Further_Parameters(const Listing_Switches& sw);
void List_Pattern_Header(const Listing_Switches& sw);
// Everything after the header; runs the March-Dollase consistency among the blocks.
void List_Phase_Parameters(const Listing_Switches& sw);
void March_Dollase_Consistency(int k, int n);

}  // namespace refine::cycle::detail

#endif
