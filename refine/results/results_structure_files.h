// Structure files of a finished job for the suite's structure viewer, its
// density-map programs and outside programs: the structure-viewer records
// (qvb) of a phase with its magnetic block, the viewer files of the magnetic
// domains, the per-phase tvl file with the bond-valence report, the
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

namespace refine::results {

// ---------------------------------------------------------------------------
// Structure-viewer records.
// ---------------------------------------------------------------------------
// Layouts of Write_QVB_Files.
inline constexpr int kQvbCombined = -10;  // |Jbt| = 10: nuclear and magnetic in one file
inline constexpr int kQvbNuclear = 0;
inline constexpr int kQvbMagnetic = -1;   // a magnetic phase in a file of its own
// Any positive layout k: the magnetic block alone, appended to the open file
// of nuclear phase k (other negative values are taken the same way).

// The records of phase (1..16) whose atoms follow atom_offset in Atom_Data,
// written on the open unit. Opens and closes nothing.
void Write_QVB_Files(int phase, int atom_offset, int unit, int layout);

// The moment-operator text of an MSYM record: f R with f the time reversal,
// negated for an improper R, as "u,-v,w" (x, y, z written u, v, w; no
// translation). text receives it blank-padded to 20 characters; the result is
// its length without trailing blanks.
int Magnetic_Rotation_Text(const tavelox::Mat3<int>& rot, int time_reversal, std::string& text);

// One viewer file per magnetic domain of phase (none for a twin set):
// code + "_ph" + phase + "_dom" + domain + ".qvb", the numbers written whole.
void Write_Magnetic_Domain_Files(int phase);
std::string Magnetic_Domain_File_Name(int phase, int domain);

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
