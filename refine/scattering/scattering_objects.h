// Objects standing in for atoms in sums that run on other threads: the
// once-per-cycle set-up that the first form factor of a cycle would make,
// made beforehand on the job's thread, after which Object_Form_Factor and
// Sash_Form_Factor of those atoms read the job and the object tables alone
// (their derivative arrays are the caller's).
#ifndef REFINE_SCATTERING_SCATTERING_OBJECTS_H
#define REFINE_SCATTERING_SCATTERING_OBJECTS_H

namespace refine::scattering {

// The cycle's set-up of object atom g (a shape object: the tables' cycle
// mark, its slot, listing, shape table and orientation), as its first
// Object_Form_Factor in the cycle makes it. True when the atom's form
// factors then write nothing for the rest of the cycle (also for the kinds
// without a set-up); false when the set-up stopped the job.
bool Object_Form_Factor_Prepare(int g);
// Whether object atom g needs no set-up in this cycle: a kind without one,
// or a shape object already set up in it. Sets nothing up.
bool Object_Form_Factor_Ready(int g) noexcept;

// Whether Sash_Form_Factor of atom g writes nothing: its model number lies
// within the model records (else the call stops the job naming the atom).
bool Sash_Form_Factor_Ready(int g) noexcept;

}  // namespace refine::scattering

#endif
