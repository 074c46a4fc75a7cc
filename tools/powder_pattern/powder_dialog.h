// The main dialog of `supercell` as values: reading it into the job with the
// program's validation messages, and starting the plotting program on the
// pattern file. The window layer copies the kit's fields into
// Main_Dialog_Fields (texts as typed) and shows the message in an error box.
#ifndef TAVELOX_TOOLS_POWDER_PATTERN_POWDER_DIALOG_H
#define TAVELOX_TOOLS_POWDER_PATTERN_POWDER_DIALOG_H

#include <array>
#include <string>
#include <vector>

#include "powder_pattern/powder_core.h"

namespace tavelox::powder_pattern {

struct Main_Dialog_Fields {
  std::string title;                     // 1002
  std::string symbol;                    // 1013
  std::array<std::string, 6> cell;       // 1004: a, b, c, alpha, beta, gamma
  bool supercell = false;                // 1037
  std::string box_side;                  // 1031
  std::array<std::string, 3> n_cells;    // 1028
  int num_atoms = 0;                     // 1033
  std::vector<std::array<std::string, 7>> atoms;  // 1034: Label, Chem, x, y, z, Biso, Occ
  std::string lambda;                    // 1017
  int radiation = 1;                     // 1014 (1, X-rays) or 1015 (2, neutrons)
  std::array<std::string, 4> uvwx;       // 1018
  std::array<std::string, 3> range;      // 1019: T_min, Step, T_max
  std::string bkg;                       // 1023
  std::string ls, gs;                    // 1038, 1039
  std::string work_dir;                  // 1042
  std::string data_file;                 // 1045
  bool save_atoms = false;               // 1036
  bool reflist = false;                  // 1046
};

// Takes the dialog into the job, group by group; the first group that
// cannot be read gives its message, status 1, and ends the reading (the
// groups before it stay). An empty numeric field cannot be read.
bool Read_Main_Dialog(const Main_Dialog_Fields& f, Powder_Job& job, std::string& message);

// Starts the plotting program detached as the argument vector
// ["vellumar", data file]; false with a message when it cannot be started.
bool Start_Plotter(std::string_view data_file, std::string& message);

}  // namespace tavelox::powder_pattern

#endif  // TAVELOX_TOOLS_POWDER_PATTERN_POWDER_DIALOG_H
