// The final structures of a symmetry-mode phase (|Jbt| = 6): the listing
// (.out, unit 7) and summary (.sum, unit 8) sections of the structure of each
// single mode or each irreducible representation and of all modes together,
// their structure-viewer files with displacement arrows, the phase's library
// structure file (tvl) with the bond-valence instructions, and the final
// coordinates stored in Atom_Data. Positions are fractional, distances and
// arrows in angstrom. Files are written under a temporary name and renamed
// when closed; a file that cannot be opened is reported on the screen line
// and left out. No error state.
#ifndef REFINE_RESULTS_RESULTS_MODE_STRUCTURES_H
#define REFINE_RESULTS_RESULTS_MODE_STRUCTURES_H

#include <string>

namespace refine::results {

// The structures of phase (1..16) with nat atoms. Output codes of the modes
// (the phase's Mode_Amplitude_Flags): |c(1)| < 2 per-mode files (c(m) < 0
// none, 0 distorted positions, 1 reference positions with arrows), |c(1)| = 2
// per-representation files (2 with arrows, -2 distorted), above 2 neither.
// A mode whose amplitude is not refined enters its representation with its
// stored amplitude and deviation 0.
void Write_Mode_Structures(int phase, int nat);

// File names: code + "_" + phase, then ".tvl", "_mode_" + mode + ".qvb"
// (the mode number written whole), or "_Irrep_" + label + ".qvb" (a "/",
// "\" or blank of the label written as "_").
std::string Mode_Structures_Base_Name(int phase);
std::string Single_Mode_File_Name(int phase, int mode);
std::string Representation_File_Name(int phase, const std::string& irrep);

// The moment-operator text of an "MSYM" record for an operator symbol:
// only its rotational part, in u, v, w ("-x+1/2,y,-z+1/2" gives "-u,v,-w").
std::string Moment_Rotation_Text(const std::string& symbol);

}  // namespace refine::results

#endif
