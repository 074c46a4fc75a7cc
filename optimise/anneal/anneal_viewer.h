// The two structure files written around the annealing: the viewer file
// (qvb), rewritten at each new best configuration, and the file for the
// outside VESTA program, written once at the end of a run.
#ifndef TAVELOX_OPTIMISE_ANNEAL_VIEWER_H
#define TAVELOX_OPTIMISE_ANNEAL_VIEWER_H

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/atoms.h"
#include "crystal/cell.h"
#include "spacegroups/symmetry_record.h"

namespace tavelox::anneal {

inline constexpr int kQvbCommands = 10;
inline constexpr int kVestaCommands = 30;
inline constexpr int kViewerCommandLength = 30;

// The commands of a QVB_CMD text: pieces separated by ";", each cut to 30
// characters, at most max_commands of them (the extra pieces are dropped
// and counted in dropped). No ";" gives one (possibly blank) command.
std::vector<std::string> Split_Viewer_Commands(std::string_view text, int max_commands, int* dropped = nullptr);

// text: "CODE.qvb" followed by the commands. The configuration (the first
// Refinable_Count values) is put into the parameter vector of the
// refinement codes and transferred to the atom list (mode "V"), so that the
// file shows the configuration given. Written to a temporary name, then
// renamed; false when the file cannot be written.
bool Write_QVB(std::string_view text, std::span<const float> config, const cell::Cell_Type& cell,
               const symmetry::SpaceGroup_Type& spg, atoms::Atom_List_Type& atoms);

// CODE.vesta importing CODE_gen.cif, with the box, bond (CONN) and
// polyhedra (POLY) settings of the viewer commands. cif_name is the
// 80-character name given to the CIF file; the title line shows it from its
// fifth character on. max_entries bounds the CONN and POLY lists (the
// number of atoms).
bool Write_Vesta_File(std::string_view code, std::string_view viewer_commands, std::string_view cif_name,
                      int max_entries);

}  // namespace tavelox::anneal

#endif
