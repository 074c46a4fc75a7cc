// Simulated annealing of starting structures over integrated intensities or
// profile points: the scattering-factor work table of a phase (its own two
// columns, f and f_mag, NATM x NREF rows from the last reflection down), the
// fast structure factors that read it (crystal and symmetry-mode phases; the
// magnetic annealing twins of the scattering module read the same table), the
// cost (R-factor in % or reduced chi-square, the chi-square weights of the
// integrated-intensity cycle, scheme 2 with the agreement factors' 0.04), the
// moves with their location map, the run with its .anl/.cfg/.snl logs and
// listings, the single-crystal simulation (Cry = 4) and the orbit listing and
// parameter bookkeeping of a phase.
// Pattern, phase, atom, reflection-row and parameter numbers are 1-based;
// s2 = (sin(theta)/lambda)^2 in 1/A^2. No error state of its own: problems
// are message lines of the run or an orderly stop through the stop box.
#ifndef REFINE_SEARCH_SEARCH_ANNEAL_H
#define REFINE_SEARCH_SEARCH_ANNEAL_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "refine/job/job_data.h"

namespace refine::search {

inline constexpr int kAnlUnit = 99;
inline constexpr int kCfgUnit = 98;
inline constexpr int kSnlUnit = 97;
inline constexpr int kLogColumns = 46;            // parameters in the .anl and .cfg lines
inline constexpr float kElectronConstant = 0.023934f;  // m e^2 / (8 pi^2 eps0 h^2) in A
inline constexpr float kMetropolisCutoff = 88.7228f;    // dE / T beyond which exp underflows in single precision

// ---------------------------------------------------------------------------
// The scattering-factor work table of one phase in one pattern: row m =
// (Last - r) Nat + j (0-based, j the atom 0..Nat-1) holds in column 0 the
// scattering factor f(s) (f' included) and in column 1 the magnetic form
// factor (0 for an atom without magnetic species). Kept apart from VAR, so
// the variances of every pattern survive an annealing run.
// ---------------------------------------------------------------------------
struct Annealing_Work_Table {
  int Pattern = 0, Phase = 0, Offset = 0, Nat = 0, First = 0, Last = 0;
  job::Dynamic_Array<float> Columns;  // (NATM x NREF) x 2
};
const Annealing_Work_Table& Work_Table() noexcept;

// Fills the table and CORR for reflections first..last of the phase (the
// phase's Nat atoms after atom_offset) with the reciprocal-metric
// coefficients A..F of `metric` (s2 = (A h^2 + B k^2 + C l^2 + D kl + E hl +
// F hk) / 4). False after an orderly stop naming NATM x NREF when the table
// cannot be held (no MaxPOINT bound: the table is its own array).
bool Form_Factor_Tables(int pattern, int phase, int atom_offset, int last, int first,
                        const std::array<float, 6>& metric);

// |F|^2 of row r from the work table (filled for the same phase and rows):
// the phase's Sym_Factor2 times A^2 + B^2 with f'' (|F(h)|^2 when |Irf| = 4
// and |iPow| < 2, otherwise the Friedel mean). ASFA/BSFA receive Sym_Factor
// times the parts, or (Irf 3 or -4) the stored parts are added.
void Nuclear_SF_Squared_SA(int pattern, int last, int r, int phase, int nsym, int nat, int atom_offset, int cen,
                           const std::array<float, 3>& h, float s2, float& result);
// The same for a symmetry-mode phase: the displaced positions (reference
// position + coefficient x vector x amplitude of every mode record of the
// atom's label) are built once per evaluation.
void Nuclear_SF_Symmetry_Modes_SA(int pattern, int last, int r, int phase, int nsym, int nat, int atom_offset,
                                  int cen, const std::array<float, 3>& h, float s2, float& result);

// Tuning of the fast sums: with Moved_Atom_Update each atom's operator sums
// per reflection are kept and only the atoms whose items changed since the
// last call are summed again (the totals equal the full sums to rounding).
struct Annealing_Options_Type {
  bool Moved_Atom_Update = true;
};
Annealing_Options_Type& Annealing_Options() noexcept;

// ---------------------------------------------------------------------------
// The cost of the configuration held in the job data over rows last down to
// first of the phase: R-factor (%) or, with the chi-square flag, the reduced
// chi-square; profile points when Ipr is -1 or -2. FF receives Q(r); with
// Nscalef the phase is rescaled. `plot` fills the pattern's plot arrays.
// A non-finite sum gives a non-finite cost (the run rejects such a move).
// ---------------------------------------------------------------------------
void Annealing_Cost(int pattern, int phase, int atom_offset, int last, int first, double observed_sum, float& cost,
                    bool plot = false);

// The places of the annealing parameters of a phase: entry i (0-based, i <
// N) the first place of parameter i, entries N.. the further places of all
// parameters in parameter order. Atom places 65 x atom + slot, phase places
// the slot 1..1800, domain places d (first population) or d + N_Domains (the
// chirality one). Count[i] negative for domain populations.
struct Location_Map {
  std::vector<int> Atoms, Phase_Slots, Domains;
  std::vector<int> Count;
};
// Builds the map of ILI(1..n) over the phase's atoms, its phase slots in the
// pattern and its domain populations (the first kind that carries a number).
void Locate_Refined_Parameters(int pattern, int phase, int atom_count, int atom_offset, int n, Location_Map& map);

// Adds `shift` at every place of annealing parameter i (0-based); overflow
// (0-based index into the map's lists) advances past the parameter's further
// places. A domain population halves the shift until the balancing one stays
// in [0, 1]; once the halved shift is 0 it stops. Returns true when the shift
// was reduced; `shift` is what was applied.
bool Apply_Configuration_Shift(int pattern, int phase, int i, int& overflow, const Location_Map& map, float& shift);

// ---------------------------------------------------------------------------
// The run (job mode |Cry| = 3) and the simulation (Cry = 4).
// ---------------------------------------------------------------------------
void Simulated_Annealing_Run(int pattern, int n);
void Simulate_SX_Intensities(int pattern);

// The cost label of the pattern and phase ("<R-factor(F2)> " and its
// siblings, 16 characters).
std::string Cost_Label(int pattern, int phase);

// A cost routine that replaces Annealing_Cost in the run (tests of the
// acceptance rule): it gets the evaluation count and the current (last
// accepted) cost; nullptr restores Annealing_Cost. Reset_Annealing clears it.
using Cost_Override = float (*)(int pattern, int phase, int evaluation, float current);
void Set_Cost_Override(Cost_Override f) noexcept;

// What the last run did, per annealed phase (tests and the lead's checks).
struct Annealing_Run_Record {
  int Phase = 0;
  int Evaluations = 0;
  int Accepted = 0;     // accepted moves after thermalisation, all temperatures
  int Sampled = 0;      // moves after thermalisation
  int Temperatures = 0;
  int Rejected_Non_Finite = 0;
  float Best_Cost = 0.0f, Final_Cost = 0.0f;
};
const std::vector<Annealing_Run_Record>& Last_Annealing_Run() noexcept;

// ---------------------------------------------------------------------------
// Orbit listing and parameter bookkeeping of one phase.
// ---------------------------------------------------------------------------
// Every atom's orbit (images in [0, 1), lattice-equivalent images once) as
// lines 3F14.8, 10X, species (4) two blanks label (6); the labels only in the
// first call of the run.
void Write_Atom_Orbits(int phase, int atom_offset, int unit);
// IANA(n) = 1 and DVX(n) = the first place's value of every number the
// phase carries.
void Snapshot_Phase_Parameters(int pattern, int phase, int atom_offset, int atom_count);
// Sets number n to value at its first place (old value to DERIV(n), the
// change to SHF(n)) and moves every further place by its multiplier x SHF(n).
void Set_Configuration_Parameter(int pattern, int phase, int atom_offset, int atom_count, int number, float value);

// The cycle driver's services Simulated_Annealing_Run and Simulate_SX_Intensities.
void Install_Annealing_Services() noexcept;

// Module state (work table, caches, override, records, label flags) back to start.
void Reset_Annealing() noexcept;

}  // namespace refine::search

#endif
