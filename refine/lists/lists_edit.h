// Pattern and phase list editing on the job in memory: delete or append a
// copy of a pattern or a phase, grow or shrink the per-pattern dynamic
// arrays by one column. Numbers are 1-based as the user sees them. Every
// operation checks its number and returns a status; on a refusal or failure
// it writes one " =>" line through Write_Screen_Line and changes nothing. The
// counts N_PATT (Run_Sizes::NPATT) and Nph (Run_Control::Nph) stay the
// caller's: it raises or lowers them after a Done.
#ifndef REFINE_LISTS_LISTS_EDIT_H
#define REFINE_LISTS_LISTS_EDIT_H

#include <string>

namespace refine::lists {

enum class Edit_Status {
  Done,
  Refused,  // a number outside the job, or a capacity reached: a message, nothing changed
  Failed    // storage could not be taken: a message, nothing changed
};

// The capacities of the job object: pattern, phase and atom slots.
int Pattern_Slots() noexcept;
int Phase_Slots() noexcept;
int Atom_Slots() noexcept;

// The per-pattern dynamic arrays one column fewer (column k, 1..N_PATT, goes)
// or one more (an unwritten last column). All new arrays are taken before any
// old one is released and swapped in together, so a failure leaves the arrays
// and the memory total as they were. Y and VAR keep at least two columns.
Edit_Status Decrease_Patterns(int k);
Edit_Status Increase_Patterns();

// Pattern k moved out: every per-pattern item of the later patterns one slot
// down, the dynamic arrays one column fewer, Plot_Pattern following its pattern.
// The refined-parameter numbers that only the pattern refined close up, as
// for a phase.
Edit_Status Delete_Pattern(int k);

// Pattern i copied into slot N_PATT + 1 with every per-pattern item and
// dynamic column; the copy's refined parameters get numbers of their own
// after the job's highest (refused when they would pass MaxPARAM), which a
// refining job's count then covers; a count of 0 stays 0.
Edit_Status Copy_Pattern(int i);

// Phase k moved out: every per-phase item of the later phases one slot down,
// their atoms closing the gap (the freed last slots back to defaults), the
// model records of its atoms removed, and the soft-constraint atom numbers of
// the moved phases derived again from their labels. The refined-parameter
// numbers that only the phase refined close up, the later ones moving down
// in their order with their ties and multipliers, so that the deletion leaves
// no hole in the numbers; limits and linear restraints follow their
// parameters (those of a parameter that went go too), and a refining job's
// count loses the numbers that went.
Edit_Status Delete_Phase(int k);

// Phase s copied into slot Nph + 1, its atoms behind the job's last atom,
// constraint atom numbers naming the copy's atoms, and refined-parameter
// numbers of its own, as for a pattern copy.
Edit_Status Copy_Phase(int s);

// The soft distance and angle constraints of phase n (1..Nph) matched again
// to the phase's atom labels, as the control-file reader matches them; a
// name that matches no atom gives 0.
void Derive_Constraint_Atoms(int n);

// The highest refined-parameter number of the job as counted: patterns
// 1..N_PATT, phases 1..Nph with their atoms (what slots above the counts
// still hold of a dropped copy does not count).
int Highest_Parameter_Number();

}  // namespace refine::lists

#endif
