// Refinement codewords: the run defaults of the job data, the codeword
// convention (C = sign(m) * (10 n + |m|), n the parameter number, m the
// multiplier) with the decoding into numbers and multipliers, the automatic
// numbering and the closing of gaps, and the constraints that the crystal
// system and the site symmetry put on cell, position and displacement
// codewords. Failures go through the run's error state: FindFMT_Error_Code
// 100 and the lines of FindFMT_Messages. Single-threaded (module data).
#ifndef REFINE_CODES_CODES_H
#define REFINE_CODES_CODES_H

#include <array>
#include <span>

#include "crystal/cell.h"
#include "foundations/core_matrix.h"
#include "refine/codes/codes_areas.h"
#include "spacegroups/symmetry_record.h"

namespace refine::codes {

using tavelox::Mat3;
using tavelox::Vec3;

// ---------------------------------------------------------------------------
// Run defaults
// ---------------------------------------------------------------------------

// Every data area of a job in its state before a control file is read: the
// global part, then the five steps below in this order. Dynamic arrays that
// are allocated are cleared, the others skipped. The filled marks of the
// phases' cell records are cleared too, so that each job of a sequence builds
// the cell record from its own first pattern.
//
// Fresh_Arrays::Yes: the dynamic arrays hold what their allocation has just
// put in them, which is their cleared value for every array but the weights
// (WGHT); the others are then left as they are, so that the pages of arrays
// sized for the largest job are not touched before the job uses them.
enum class Fresh_Arrays : bool { No, Yes };
void Set_Run_Defaults(Fresh_Arrays fresh = Fresh_Arrays::No);
void Set_Run_Defaults_Global();
void Default_Run_Pattern_Control();
void Default_Phase_Control();
void Default_Phase_Pattern_Items();
void Default_Refinable_Values(Fresh_Arrays fresh = Fresh_Arrays::No);
void Default_Statistics_Tables();

// ---------------------------------------------------------------------------
// Codewords and parameter numbers
// ---------------------------------------------------------------------------

// Number n = trunc(|C|/10) and multiplier m = sign(C) (|C| - 10 n) of a
// codeword, in single precision. Codewords beyond the range of int give a
// number that saturates (and so fails every test against MaxPARAM).
struct Decoded_Code {
  int Number = 0;
  float Multiplier = 0.0f;
};
Decoded_Code Decode_Code(float code) noexcept;
// sign(m) * (10 n + |m|), 10 n formed as an integer.
float Encode_Code(int number, float multiplier) noexcept;

// The codeword of an item with number n and multiplier m as the job states
// it: 0 for an item without a number while automatic numbering is off, else
// Encode_Code(n, m).
float Codeword_For(int number, float multiplier) noexcept;
// A new multiplier of a decoded slot, with the codeword that states it.
void Set_Multiplier(job::Parameter_Slot& slot, float multiplier) noexcept;

// Decodes every codeword of the job into the numbers and multipliers beside
// it, fills VALX, applies the exclusions, the last-domain and helix rules,
// and numbers automatic codewords and closes the gaps when Aut is on. The
// codewords stay; those the steps change (an excluded item, a rule, a number
// given or moved, an unnumbered item while Aut is off) are written with the
// number and multiplier, so that writing the job writes them as they are.
// Decoding again gives the same numbers and multipliers.
void Codewords_To_Parameters();
// Raises Structure_Fixed of the phases whose structure is not refined.
void Flag_Fixed_Structure_Phases();
// The highest trunc(|C|/10) over every codeword of the job, undecoded.
int Highest_Codeword_Number();

// The steps of Codewords_To_Parameters offered alone. Decode_Codewords and
// Decode_Atom_Codewords return false after a number above MaxPARAM (error
// state set); Renumber_Parameters returns false when an automatic number
// would pass MaxPARAM.
bool Decode_Codewords(int& highest);
bool Decode_Atom_Codewords(int phase, int atoms, int atoms_before, int& highest, bool excluded);
bool Renumber_Parameters(int highest);

// ---------------------------------------------------------------------------
// Cell constraints
// ---------------------------------------------------------------------------

// Makes the working cell and the codewords of slots 6..11 (Cell_A..Cell_F)
// of the phase in the pattern obey the phase's Laue class. Without a counter
// it then sets the working metric from the constrained cell and fills the
// phase's cell record on the first call for the phase; with a counter it
// only adjusts cell and codewords and numbers automatic a (and, in the
// rhombohedral classes, D) codewords from it.
void Cell_Constraints_By_System(int phase, int pattern, int* counter = nullptr);

// ---------------------------------------------------------------------------
// Symmetry constraints of atom parameters
// ---------------------------------------------------------------------------

// Completes the codewords of the job once the phase blocks are read: the
// highest number, the opposite propagation vectors, the DLIM limits, and,
// with Aut on and Cry not 3, the VARY/FIX/FIX_/SAME commands and the cell
// and site constraints.
void Symmetry_Constraints_Atoms();

// The position codewords of an atom made to obey its site: coordinates the
// stabiliser fixes get codeword 0, coordinates it ties share a number with
// the multiplier of the relation (y = x, -x, 2x, x/2 ...). The relations are
// those of the fixed space of the whole stabiliser's rotations, later
// coordinates expressed through earlier ones.
void Get_atompos_ctr(const Vec3<float>& x, const tavelox::symmetry::SpaceGroup_Type& group, int& Maximum_Lcode,
                     std::array<float, 3>& codes, int n_stab, std::span<const int> stab_ops,
                     std::span<const Vec3<float>> stab_trans);

// The six betas (11, 22, 33, 12, 13, 23) and their codewords made to obey the
// site, through the pattern of the test tensor summed over the stabiliser.
void get_atombet_ctr(std::array<float, 6>& beta, const tavelox::symmetry::SpaceGroup_Type& group,
                     int& Maximum_Lcode, std::array<float, 6>& codes, int n_stab, std::span<const int> stab_ops);

// The betas equivalent to an isotropic B in the phase's cell (B/4 times the
// reciprocal metric), with the codewords that start their refinement.
void Phase_Biso_To_Betas(int phase, float b_iso, float b_code, std::array<float, 6>& beta,
                         std::array<float, 6>& beta_codes);
void Phase_Biso_To_Betas(const tavelox::cell::Cell_Type& cell, float b_iso, float b_code, std::array<float, 6>& beta,
                         std::array<float, 6>& beta_codes);

}  // namespace refine::codes

#endif
