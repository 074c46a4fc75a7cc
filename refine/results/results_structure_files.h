// Structure files of a finished job for the suite's structure viewer, its
// density-map programs and outside programs: the structure-viewer records
// (qvb) of a phase with its magnetic block and the viewer files of the
// magnetic domains (the viewer stage's writer, named here), the per-phase tvl file with the bond-valence report, the
// structure-drawing file (.sch), the SHELX-type instruction file (.ins), the
// density-map input template (.inp), the charge-flipping and map-analysis
// inputs (.spf, "edma.input") and the atoms file (.atm). Phase and pattern
// numbers are 1-based; positions are fractional, moments on the crystal axes
// in Bohr magnetons. The writers read the job's data areas and never change
// them. A file that cannot be opened stops the job through the front end (the
// run-file opener's message); no error state of their own.
#ifndef REFINE_RESULTS_RESULTS_STRUCTURE_FILES_H
#define REFINE_RESULTS_RESULTS_STRUCTURE_FILES_H

#include <string>
#include <string_view>

#include "foundations/core_matrix.h"
#include "refine/viewer/viewer.h"

namespace refine::results {

// ---------------------------------------------------------------------------
// Structure-viewer records: the viewer stage's writer (refine/viewer/viewer.h).
// ---------------------------------------------------------------------------
using viewer::kQvbCombined;
using viewer::kQvbMagnetic;
using viewer::kQvbNuclear;
using viewer::Magnetic_Domain_File_Name;
using viewer::Magnetic_Rotation_Text;
using viewer::Write_Magnetic_Domain_Files;
using viewer::Write_QVB_Files;

// ---------------------------------------------------------------------------
// Bond valence (Jdi 3 or 4).
// ---------------------------------------------------------------------------
// The phase's tvl file (not for |Jbt| = 6, whose file the mode structures
// wrote), read back, and the report code_phase.dis with distances and angles
// (restraints file TVLX_Restraints_phase.tvmf for Jdi 3, geometry CIF
// code_phase_dis.cif for Rpa -1) and the bond-valence sums of a "BVS" phase.
void Write_Bond_Valence_Report(int phase);
std::string Bond_Valence_Base_Name(int phase);

// ---------------------------------------------------------------------------
// Exports.
// ---------------------------------------------------------------------------
// The structure-drawing file code + phase + ".sch" (Jvi 1 or 2).
void Write_Structure_Drawing_File(int phase);
// The SHELX-type instruction file code.ins of phase 1 for pattern n (|Fou| 2).
void Write_Shelx_Ins(int n);
// The density-map input template code[_n].inp of phase 1 for pattern n.
void Write_Fourier_Template(int n);
// The charge-flipping input code.spf and the map-analysis input "edma.input".
void Write_Superflip_Input(int n);
void Write_EDMA_Input(int n);
// The atoms file code + phase + ".atm": the atoms of phase (after
// atoms_before in Atom_Data) spread over the cell, with moments for a
// magnetic phase.
void Write_Atoms_File(int phase, int atoms_before);

// text with each occurrence of old (as passed; its length without trailing
// blanks is replaced) inside the text's non-blank length replaced by repl,
// kept to the text's length. The scan goes on after the replacement.
void Replace_Substring(std::string& text, std::string_view old, std::string_view repl);

// ---------------------------------------------------------------------------
// Connection.
// ---------------------------------------------------------------------------
// Installs Write_QVB_Files into the final writing's and the cycle driver's
// hooks.
void Install_Structure_File_Writers() noexcept;

}  // namespace refine::results

#endif
