// Shared by the detector window's files: the fields of dialog 165 as the
// window shows it (modeless, with its widgets), read and written by number.
#ifndef PLOT_VIEWS_DETECTOR_DETECTOR_INTERNAL_H
#define PLOT_VIEWS_DETECTOR_DETECTOR_INTERNAL_H

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace plot::views::detector::detail {

// A control of dialog 165 or one of its widgets; nothing happens (and
// nothing comes back) while the dialog is not shown.
void put_int(int control, int value);
void put_text(int control, std::string_view text);
std::optional<int> get_int(int control);
std::optional<std::string> get_text(int control);
void field_state(int control, bool enabled);
std::optional<bool> field_enabled(int control);
// The range of a spin widget or of an integer field of the dialog; the
// kit keeps no range of its own for a dialog field, so the window keeps it
// and keep_in_range puts a value the user entered outside it back to the
// nearer end (nothing without a range).
void set_range(int control, int minimum, int maximum);
std::optional<std::pair<int, int>> field_range(int control);
void keep_in_range(int control);
void reset_field_ranges();
void set_lamp(int colour);

// A message box of the window: an error ("Error Message") or an information.
void error_box(std::string_view text);
void info_box(std::string_view text);

// The image of the pane size and the picture handle, as the drawing uses.
int pane_handle();

}  // namespace plot::views::detector::detail

#endif
