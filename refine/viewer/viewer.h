// The structure-viewer records of a phase (header, cell and box, the user's
// view and background instructions, the atoms with their display texts and
// BOND/CONN/POLY instructions, and the magnetic block with lattice,
// propagation vectors, spatial and moment operators and the magnetic atoms
// with the Fourier components of their moments) and the viewer files of the
// magnetic domains: the writer that the final writing and the searches share.
// Phase numbers are 1-based; positions are fractional, moments on the crystal
// axes in Bohr magnetons. The writer reads the job's data areas and never
// changes them; a domain file that cannot be opened is a message line.
#ifndef REFINE_VIEWER_VIEWER_H
#define REFINE_VIEWER_VIEWER_H

#include <string>

#include "foundations/core_matrix.h"

namespace refine::viewer {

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

}  // namespace refine::viewer

#endif
