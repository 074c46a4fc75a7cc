// The program's own files in the temporary folder (the pictures of the
// tool-bar buttons, which the kit loads when it makes a bar; the pictures
// and PostScript files of its views): each kind in a folder of the run, so
// that two runs never share or remove each other's files, and no other user
// of a shared temporary folder can have prepared it; the folder stays while
// the program runs, so a bar made again finds its pictures, and goes with
// everything in it at the program's end.
#ifndef PLOT_VIEWS_VIEWS_TEMP_FILES_H
#define PLOT_VIEWS_VIEWS_TEMP_FILES_H

#include <string>
#include <string_view>

namespace plot::views {

// The folder of the run for files of that name under the temporary folder,
// made at the first call for the name (and again when it has gone): name,
// "_", the process number and six characters of its own, open to the
// program's user alone (e.g. /tmp/vellumar-tools_4711_Qx3b9Z), noted as
// Make_Program_Temp_Folder notes it. "" when it cannot be made.
std::string Program_Temp_Folder(std::string_view name);

// Makes folder (one of Program_Temp_Folder) when missing and takes note of
// it: the folder and all in it are removed when the program ends (main
// returns or exit is called). False when it cannot be made (or is "").
bool Make_Program_Temp_Folder(const std::string& folder);

}  // namespace plot::views

#endif  // PLOT_VIEWS_VIEWS_TEMP_FILES_H
