// tesmo's atoms dialogs, opened by the Atoms button of a phase page of the
// refinement information dialog through the Atoms dispatcher: the atoms
// dialog 174 of the ordinary crystal phases (|Jbt| 0 and 2) with its atoms,
// anisotropic / form-factor and special-form-factor grids, and the
// symmetry-mode atoms dialog 115 (|Jbt| 6) and the magnetic-phase atoms
// dialog 178 (|Jbt| 1), the conical-moment atoms dialog 183 (|Jbt| 5) and
// the magnetic atoms dialogs 185 and 189 (|Jbt| 10 and 15).
//
// The dialog is shown modeless and runs its own loop on the kit's messages
// until OK or Cancel; the job changes only on OK, through the grid readers
// (the phase's atom block resized in the one atom table, never in place).
#ifndef EDITOR_DIALOGS_ATOMS_ATOMS_DIALOGS_H
#define EDITOR_DIALOGS_ATOMS_ATOMS_DIALOGS_H

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/ui_resources.h"

namespace editor::dialogs {

inline constexpr int kAtomsDialog = 174;
inline constexpr int kSymmetryModeDialog = 115;
inline constexpr int kMagneticPhaseDialog = 178;
// The grids of dialog 178: atoms, moments, betas or basis coefficients.
inline constexpr int kMagneticListGrid = 1357;
inline constexpr int kMagneticMomentGrid = 1358;
inline constexpr int kMagneticOtherGrid = 1272;
inline constexpr int kMagneticAtomsDialog = 185;
// The grids of dialog 185: atoms, moments, betas or form factors.
inline constexpr int kMagneticAtomsGrid = 1362;
inline constexpr int kMagneticAtomsMomentGrid = 1363;
inline constexpr int kMagneticAtomsAnisoGrid = 1364;
inline constexpr int kMagneticDepParDialog = 189;
// The grids of dialog 189: atoms, moments, betas and the DepPar groups.
inline constexpr int kDepParAtomsGrid = 1365;
inline constexpr int kDepParMomentGrid = 1366;
inline constexpr int kDepParAnisoGrid = 1367;
inline constexpr int kDepParGroupGrid = 1368;
inline constexpr int kConicalMomentDialog = 183;
// The grids of dialog 183: atoms, and the moment with its cone axis.
inline constexpr int kConicalListGrid = 1360;
inline constexpr int kConicalMomentGrid = 1440;

inline constexpr int kRigidBodyDialog = 167;
// The controls of dialog 167: free atoms (spin 1411, grid 1361), rigid
// blocks (spin 1409, grid 1407), the blocks' atoms (grid 1408) and the
// Z-matrix layout box 1311.
inline constexpr int kFreeAtomSpin = 1411;
inline constexpr int kFreeAtomGrid = 1361;
inline constexpr int kBlockSpin = 1409;
inline constexpr int kBlockGrid = 1407;
inline constexpr int kBlockAtomGrid = 1408;
inline constexpr int kZMatrixBox = 1311;

// The atoms dialog of a phase; further arguments of a caller are not taken.
void Atoms_Dialog(int phase);
// Puts the phase's atoms into the three grids (made if need be); first is
// the number of atoms of the phases before it. a, f, g: the atoms with
// N_t 2, with N_t 4, and those of N_t 4 whose species is "SASH".
void Fill_Atoms_Dialog(int phase, int first, int& a, int& f, int& g);

// The symmetry-mode atoms dialog 115 (|Jbt| 6): the atoms grids 1028 and
// 1064, the polarisation vectors of the phase (grid 1065) and its mode
// amplitudes (grid 1066). OK sets Furth to the mode count and the phase's
// further-parameter base to Furth + 97; the other phases' vectors stay.
void Symmetry_Mode_Atoms_Dialog(int phase);
void Fill_Symmetry_Mode_Atoms_Dialog(int phase, int first, int& a, int& f);

// The magnetic-phase atoms dialog 178 (|Jbt| 1): for Isy -2 the basis
// coefficients C1 to C9 (slots 6 to 11 and 13 to 15) and the magnetic phase
// (slot 12) in grid 1272; otherwise the moment components and the magnetic
// phase in grid 1358 and the betas B11 to B33 in grid 1272.
void Magnetic_Phase_Atoms_Dialog(int phase);

// The conical-moment atoms dialog 183 (|Jbt| 5): slots 1 to 5 in grid
// 1360, the moment, cone angle, phase and cone axis (slots 6 to 10) in
// grid 1440. An OK with unreadable cells stores what it could read and
// stays open after its message.
void Conical_Moment_Atoms_Dialog(int phase);

// The magnetic atoms dialog 185 (|Jbt| 10): the Fourier components and
// magnetic phase (slots 6 to 12) of the atoms of type 1 or 3, the betas of
// types 2 and 3 and the form factors of type 4.
void Magnetic_Atoms_Dialog(int phase);
// The DepPar atoms dialog 189 (|Jbt| 15): as dialog 185 without form
// factors, with the atoms' DepPar groups (group g of an atom in slots
// 18 + 7(g - 1) + 1 to + 7, with Dep and Dvek); Nki bounded by what an atom
// holds (6 groups).
void Magnetic_DepPar_Atoms_Dialog(int phase);

// The rigid-body atoms dialog 167 (|Jbt| 4): free atoms, rigid blocks and
// the blocks' atoms; OK rebuilds the phase's atom list (free atoms, then
// each block's atoms labelled by the block's name and their number).
void Rigid_Body_Atoms_Dialog(int phase);
// The stem of a label (trimmed, without its trailing digits) and the
// number those digits make (0 when there are none or no stem before them).
void Split_Rigid_Label(std::string_view label, std::string& stem, int& number);

// The resources of the atoms dialogs.
std::vector<platform::ui::DialogResource> Atoms_Dialog_Resources();

// Adds the atoms dialogs to the Atoms dispatcher's registry.
void Register_Atoms_Dialogs();

}  // namespace editor::dialogs

#endif
