// The preferences dialog 115: a tabbed frame over a working copy of
// Preferences() with the pages of curve styles (116), the 2-D graph (111),
// the PRF profile (117), the 2-D contour (125), the 3-D graph (112), the 3-D
// surface (114), the Quick View colours (113) and the environment (118).
// Apply takes the pages into Preferences() and redraws; Exit drops the edits
// not applied; the two saves write Preferences() through the preferences
// writer; "Load local pref." reads the file of the current directory.
//
// All the pages' controls live in dialog 115 (their numbers do not clash);
// the menus are combo widgets owned by it, the tab control a tab widget. A
// colour swatch is a greyed text field showing the colour as "R G B".
#ifndef PLOT_SHELL_SHELL_PREFERENCES_DIALOG_H
#define PLOT_SHELL_SHELL_PREFERENCES_DIALOG_H

#include <array>
#include <vector>

#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_resources.h"
#include "plot/shell/shell_preferences.h"

namespace plot::shell {

inline constexpr int kDialogPreferences = 115;
inline constexpr int kPreferencesTabs = 1075;
// The pages in tab order.
inline constexpr std::array<int, 8> kPreferencesPages{118, 111, 112, 114, 116, 117, 113, 125};

// The working copy the dialog edits (only its fields named by the pages are
// used); refilled from Preferences() at every filling.
Preferences_Type& Edited_Preferences();

// Whether the Quick View PRF window is open (it sets this itself).
bool& Quick_View_Open();

// The whole dialog: opens it, runs its loop until Exit or a close request,
// closes it. parent 0: a child of the main window.
void Preferences_Dialog(int parent = 0);

// The steps of Preferences_Dialog, for a caller with its own loop.
bool Open_Preferences_Dialog();
// One message of the loop; false when the dialog is to close.
bool Preferences_Message(const platform::ui::Message& m);
void Close_Preferences_Dialog();

// Copies Preferences() into the working copy and fills every page.
void PutField_Preferences();
// Apply (button 1): every page into Preferences(), then the redraws.
void Apply_Preferences();
// Levels 1..N of the working palette from the fixed list of granularity N
// (4, 8, 12, 16 or 20); any other granularity sets nothing.
void Set_Palette_A(Preferences_Type& p);

// The tab shown (1-based position) and whether a tab may be chosen.
int Preferences_Tab();
bool Preferences_Tab_Enabled(int tab);

// Colour_Value (red + 256 green + 65536 blue) to and from the kit's 0xRRGGBB.
int Kit_Colour(int colour_value) noexcept;
int Colour_From_Kit(int kit_colour) noexcept;

std::vector<platform::ui::DialogResource> Preferences_Dialog_Resources();

// Program-start state of the dialog module (the tests' reset).
void Reset_Preferences_Dialog();

}  // namespace plot::shell

#endif
