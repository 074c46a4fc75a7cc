// The program's own files in the temporary folder (the pictures of the
// tool-bar buttons, which the kit loads when it makes a bar): each kind in
// a folder of the run, so that two runs never share or remove each other's
// files; the folder stays while the program runs, so a bar made again finds
// its pictures, and goes with everything in it at the program's end.
#ifndef PLOT_VIEWS_VIEWS_TEMP_FILES_H
#define PLOT_VIEWS_VIEWS_TEMP_FILES_H

#include <string>
#include <string_view>

namespace plot::views {

// The folder of the run for files of that name under the temporary folder:
// name, "-" and the process number (e.g. /tmp/vellumar-tools-4711).
std::string Program_Temp_Folder(std::string_view name);

// Makes folder (one of Program_Temp_Folder) when missing and takes note of
// it: the folder and all in it are removed when the program ends (main
// returns or exit is called). False when it cannot be made.
bool Make_Program_Temp_Folder(const std::string& folder);

}  // namespace plot::views

#endif  // PLOT_VIEWS_VIEWS_TEMP_FILES_H
