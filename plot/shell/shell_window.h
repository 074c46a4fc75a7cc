// The plotting program's main window over the active kit: the title of the
// program's identity, menu 30001 when the program's resources hold it, the
// five-part status bar, tool bar 30101 in the first position, and the plot
// beneath a thin message pane (the kit shows pictures in the child window
// of a split, so the plot is that child; the pane carries what the drawing
// has to say, such as a graph kind this program cannot draw). The plot
// state draws into the child; the title screen is the first picture.
#ifndef PLOT_SHELL_SHELL_WINDOW_H
#define PLOT_SHELL_SHELL_WINDOW_H

#include <string>

namespace plot::shell {

inline constexpr int kMainMenu = 30001;

struct Plot_Window {
  int main = -1;     // the main window (0 once open)
  int pane = 0;      // the message pane
  int picture = 0;   // the plot's child window
  std::string error; // why the window is not complete (empty: it is)
};

// "Vellumar-2006 Version: 0.50-2012": name, version and the year suffix.
std::string Main_Window_Title();

// Opens the window with a client area of width x height pixels (a value
// below 1: the preferences' size), the status bar and tool bar of kind
// "none", connects the plot state to the child and shows the title screen.
Plot_Window Open_Plot_Window(int width = 0, int height = 0);

// Puts the drawing's messages (Plot().Messages) into the pane and empties
// them; nothing when there are none.
void Show_Plot_Messages(const Plot_Window& w);

}  // namespace plot::shell

#endif
