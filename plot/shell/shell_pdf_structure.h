// The structure file of the pair-distribution program: dialog 184 with its
// cell, space-group and atoms panels, the imports from CIF, tvl, control
// and SHELX files through the library's structure readers, the settings of
// the distance range and the Q corrections, and the writer of the tvl file
// the program reads (a pattern block, one phase block with the structure,
// the sharpening coefficients). The panels are checked before anything is
// written: the six cell numbers, the space group and the atom lines; the
// file replaces an existing one only after the overwrite question, through
// a temporary name.
#ifndef PLOT_SHELL_SHELL_PDF_STRUCTURE_H
#define PLOT_SHELL_SHELL_PDF_STRUCTURE_H

#include <string>
#include <string_view>
#include <vector>

#include "crystal/atoms.h"
#include "crystal/cell.h"
#include "platform/ui/ui_resources.h"
#include "spacegroups/symmetry_record.h"

namespace plot::shell {

inline constexpr int kDialogPdfStructure = 184;

// What stays between uses of the dialog in one run of the program.
struct PDF_Structure_State {
  std::string Cell_Text, Spg_Text, Atoms_Text;
  float Rmin = 0.5f, Rmax = 20.0f, Step = 0.01f;
  float Qmax = 30.0f, Qdamp = 0.012f, Qbroad = 0.02f;
  float Linear = 0.1f, Quadratic = 0.2f;
  std::string Output_Name = "PDF_TVL_File.tvl";
  int Radiation = 1;  // 1 neutrons, 2 X-rays
  std::string Imported_File;
  tavelox::cell::Cell_Type Cell;
  tavelox::symmetry::SpaceGroup_Type Spg;
  tavelox::atoms::Atom_List_Type Atoms;
};
PDF_Structure_State& PDF_Structure();
void Reset_PDF_Structure();

// The non-blank lines of a text split at its line feeds (a carriage return
// before one dropped, each line cut to 132 characters); the text after the
// last line feed is a line too.
std::vector<std::string> Split_Text_Lines(std::string_view text);

// The three panel texts from the structure records (atom lines end in CR LF).
void Show_Structure_Panels(std::string& cell, std::string& group, std::string& atoms);

// The structure records from the panel texts; false with the reason when the
// cell does not hold six usable numbers, the group cannot be built or an
// atom line cannot be read.
bool Parse_Structure_Panels(std::string_view cell, std::string_view group, std::string_view atoms,
                            std::string& message);

// The text of the file for the records and settings of the state.
std::string PDF_Structure_File_Text(bool imported);

// Dialog 184: output the written file's name and whether "Run Pairolin"
// asked for the run (false after Cancel or "Save TVL").
void Prepare_PDF_Structure_File(std::string& output_name, bool& run);

std::vector<platform::ui::DialogResource> PDF_Structure_Dialog_Resources();

}  // namespace plot::shell

#endif
