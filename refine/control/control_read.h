// The control-file reader: the whole job from the title line to the on-line
// plot line, in either layout (one pattern, or an NPATT header and per-pattern
// lines), into the job's data areas, the codeword areas and the phases' space
// groups. Lines come from unit 1 through FindFMT; every fault ends the read
// with FindFMT_Error_Code non-zero (FindFMT's own code, -1 for an end of file
// in a line read by hand, -2 for the three faults so marked, 100 for the
// reader's own) and its message lines with the line number.
#ifndef REFINE_CONTROL_CONTROL_READ_H
#define REFINE_CONTROL_CONTROL_READ_H

#include <optional>
#include <string_view>

namespace refine::control {

// The whole control file, open on unit 1 at its first line. plot_request 1
// asks for the on-line plot (the windowed program's normal run).
void Read_Control_File(std::optional<int> plot_request = std::nullopt);

// The optional VARY line, then the optional FIX line of pattern p (1..80),
// kept whole in the reader's state.
void Read_Refinement_Codes(int p);

// The block of a Laue or single-crystal pattern p (Uni 10): sets, reflection
// files, refinement-code lines, spectrum, absorption and efficiency lines.
void Read_Laue_Pattern_Files(int p);

// Everything after the global lines: refined-parameter count, pattern blocks,
// the phases, limits, search-method lines and linear restraints.
void Read_Control_File_Body();

// Phase header: name, COMMANDS block, control lines, bond-valence lines and
// the space-group line, then the symmetry block. nat_out gets Nat.
void Read_Phase_Header(int phase, int& nat_out);

// The symmetry block after the space-group line (max_matrices: 8).
void Read_Phase_Symmetry(int phase, std::string_view symbol, int max_matrices);

// Profile and phase-parameter lines of every pattern the phase contributes
// to, then the propagation vectors and chirality lines.
void Read_Phase_Profile_Lines(int phase);

// Soft distance, angle and moment constraints of the phase.
void Read_Soft_Constraints(int phase);

}  // namespace refine::control

#endif
