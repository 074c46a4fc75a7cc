// The Calculations and Tools menus of the main window as a workbench on
// profile 1: the profile arithmetic and smoothing of the profile tools, the
// three interactive tools (profile fitting, peak detection, background
// points) with their sub-modes, prompts and cursors, the spectral-line
// menu, and the clicks that the tools then receive from the mouse routing.
//
// The point lists are the profile tools' tables (the peak marks, the
// background points, the fit range and fit peaks); each holds at most 300
// entries, and a click beyond that is refused with a message.
#ifndef PLOT_SHELL_SHELL_CALC_TOOLS_H
#define PLOT_SHELL_SHELL_CALC_TOOLS_H

#include <string>

namespace plot::shell {

inline constexpr int kMaxToolMarks = 300;

// The commands of the two menus; true when command was one of them.
bool Calculation_Command(int command);

// A click of the calculation graph kind (plot units): the tool of the
// active sub-mode, then the redraw.
void Calculation_Click(float x, float y);

// The clicks of the three tools.
void MouseClick_ProfileFitting(float x, float y, bool no_width);
void Edit_Peak_Mark(float x, float y, bool insert, bool del);
void Edit_Background_Point(float x, float y, bool insert, bool del);

// The fit kind of profile 1: "2theta" and "distance" give 1 (constant
// wavelength), "tof" 2 (time of flight), anything else 0 (compared in
// lower case without trailing blanks).
int Fit_Kind_Of_Profile_One();

}  // namespace plot::shell

#endif
