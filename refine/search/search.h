// Monte Carlo and grid search of starting configurations over integrated
// intensities, the solution store shared with the annealing run (the kept
// costs in ascending order beside SOLUC), the solution files (the phase
// blocks of a control file holding each kept solution: code + ".so" + digit)
// and the structure frames of the searches (the current structure as a
// viewer file, the magnetic frames of the multi-frame file). Pattern, phase,
// atom and parameter numbers are 1-based; files are written under a
// temporary name and renamed; no error state of its own: problems are message
// lines of the run.
#ifndef REFINE_SEARCH_SEARCH_H
#define REFINE_SEARCH_SEARCH_H

#include <array>
#include <string>
#include <vector>

#include "refine/job/job_data.h"
// The simulated annealing (Cry 3), its cost and the single-crystal simulation (Cry 4).
#include "refine/search/search_anneal.h"

namespace refine::search {

inline constexpr int kSolutionsKept = job::kSolutionsKept;  // NSOL
inline constexpr float kUnfilledCost = 9.9999e24f;
inline constexpr int kSolutionUnit = 50;
inline constexpr int kViewerUnit = 30;
inline constexpr int kFrameUnit = 97;

// ---------------------------------------------------------------------------
// The solution store: Best_Solution_Costs(s), s = 1..10, ascending, and
// whether column s of SOLUC holds a stored configuration (a column that no
// trial filled is never applied nor listed).
// ---------------------------------------------------------------------------
struct Solution_Store {
  std::array<float, kSolutionsKept> Best_Solution_Costs{};
  std::array<bool, kSolutionsKept> Filled{};
};
Solution_Store& Solutions() noexcept;
// Costs 1..Nsolu back to 9.9999e24, every column marked empty.
void Clear_Solution_Store() noexcept;
// The number of filled columns 1..n (they fill from the front).
int Filled_Solutions() noexcept;

// Inserts the current configuration of the phase's selected items at
// `position` (1..Nsolu), moving the later entries one place down; lists the
// parameter table (and, for a configuration other than 1, its number) when
// `list` is non-zero.
void Store_Solution(int pattern, int position, int configuration, int phase, int atom_offset, int atom_count,
                    float cost, int list);
// The phase's selected items take solution 1 (items bound to one number move
// by their multipliers). Nothing changes when column 1 was never filled.
void Apply_Best_Solution(int pattern, int phase, int atom_offset, int atom_count);
// The phase's selected atom and phase items take VLIM1 + (VLIM2 - VLIM1) u,
// u uniform in [0, 1), drawn in walk order (atoms, then phase slots).
void Apply_Random_Configuration(int pattern, int phase, int atom_offset, int atom_count);

// The job mode |Cry| = 2 (Cry -2: grid search banner): per phase of the
// pattern with |Irf| = 4, Nconfg trials scored by RF2 over the last Num_Ref
// reflections, the Nsolu best kept, listed, the best applied and scored over
// all reflections, scales rescaled when Nscalef is set; then the solution
// files. The signature the job driver's hook takes.
void Monte_Carlo_Search(int pattern);

// While set, every trial's RF2 is appended in trial order (the phases one
// after another); nullptr: none. Reset_Search clears it.
void Set_Trial_Log(std::vector<float>* log) noexcept;

// RF2 (%) of the current configuration of phase `phase` over rows first..last
// of the pattern, with the observed sum w_obs; ratio gets W_obs / T_calc when
// Nscalef is set (1 otherwise, and 1 when T_calc is 0). Fills FF and CORR and
// the magnetic store.
float Score_Configuration(int pattern, int phase, int first, int last, double w_obs, float& ratio);

// The solution files of the kept solutions (min(Nsolu, 9) down to 1, the
// columns filled by a configuration only), each
// holding the phase blocks of every phase; the atoms end at solution 1. A file
// that cannot be opened is reported and the others are written.
void Write_Solution_Phase_Blocks(int pattern);
// The file name of solution n.
std::string Solution_File_Name(int n);

// The current structure of the phase as a structure-viewer file on `unit`
// (opened and closed by the caller).
void Write_Current_Structure_View(int phase, int unit = kViewerUnit);
// One frame of a magnetic phase on `unit`: its symmetry header at the first
// frame of the phase in this multi-frame file (a unit now open on another
// file than the header's, or Start_Magnetic_Frames, starts afresh), then
// every distinct image of its magnetic atoms with their Fourier components.
void Write_Magnetic_Frame(int phase, int atom_offset, int unit = kFrameUnit);
// A new multi-frame file starts: every phase writes its header again.
void Start_Magnetic_Frames() noexcept;

// Module state (solution store, frame headers and operator lists) back to start.
void Reset_Search() noexcept;

}  // namespace refine::search

#endif
