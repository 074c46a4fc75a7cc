// The widgets the windowed programs share, as state models: grids, tab
// pages, spin fields, track bars, list and combo boxes, radio groups, trees,
// progress bars, picture fields, tool bars, status bars of several parts and
// multi-line text fields of large capacity. Each widget is created under a
// control number (unique among the widgets alive) in a window or dialog
// (its owner: kMainWindow or a dialog number; a tool bar's may be a child
// window's handle), keeps its whole state here, and tells the active
// backend of every change (the headless backend writes
// a transcript line, the wxWidgets backend updates its control). A change by
// the program raises no message; a change by the user (a scripted edit in
// the headless backend, a real one on screen) goes through user_edit(),
// which updates the model and queues the field-changed, tab-changed or menu
// message the program's loop then receives. Texts are single-byte
// (µ 0xB5, Å 0xC5); only the wxWidgets backend converts them to UTF-8.
#ifndef PLATFORM_UI_WIDGETS_H
#define PLATFORM_UI_WIDGETS_H

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/ui_backend.h"

namespace platform::ui {

// A grid cell packed into one integer for a message: column × 65536 + row.
constexpr int pack_cell(int row, int column) noexcept { return column * 65536 + row; }
constexpr int cell_row(int packed) noexcept { return packed % 65536; }
constexpr int cell_column(int packed) noexcept { return packed / 65536; }

// What a get of an empty or unreadable number returns; the last-error
// query then answers kErrorNoValue.
inline constexpr double kUndefinedReal = -std::numeric_limits<double>::max();
inline constexpr int kUndefinedInteger = std::numeric_limits<int>::min();

// The last-error codes of the widget calls.
inline constexpr int kErrorNone = 0;
inline constexpr int kErrorNoValue = 1;      // no valid number in the cell or field
inline constexpr int kErrorWrongKind = 2;    // a get or put of another kind than the cell's
inline constexpr int kErrorNoSuchField = 3;  // no widget of that number, or not of that kind
inline constexpr int kErrorOutOfRange = 4;   // row, column, item or value outside its range
// The last error of a widget call (kErrorNone after a call that worked);
// reading it clears it.
int WInfoError() noexcept;

inline constexpr int kDefaultColour = -1;  // colours are 0xRRGGBB; -1 keeps the kit's own
inline constexpr int kTextCapacity = 65500;

enum class WidgetKind {
  Grid, Tabs, Spin, TrackBar, List, Combo, Radio, Tree, Progress, Picture, ToolBar, StatusBar, TextField,
};
std::string_view widget_kind_name(WidgetKind kind) noexcept;

enum class CellKind { Text, Integer, Real, CheckBox, Option };
std::string_view cell_kind_name(CellKind kind) noexcept;

struct GridColumn {
  CellKind kind = CellKind::Text;
  std::string caption;
  std::string format;                // Real: the display format, "(f8.3)", "(e12.4)", "(i5)"...
  std::vector<std::string> options;  // Option: the texts of the option list
  int minimum = std::numeric_limits<int>::min();  // Integer: the valid range
  int maximum = std::numeric_limits<int>::max();
  int length = 0;  // Text: the most characters a cell takes (0: no limit)
};

struct GridCell {
  std::string text;  // Text, Integer and Real: what the cell shows
  bool checked = false;
  int option = 0;  // Option: 1-based item, 0 none
  int foreground = kDefaultColour;
  int background = kDefaultColour;
  bool read_only = false;
};

struct TreeItem {
  int id = 0;
  int parent = 0;  // 0: a top item
  std::string text;
  bool expanded = false;
};

struct ToolButton {
  int command = 0;     // the menu command a click sends; 0 with no picture: a separator
  std::string bitmap;  // PNG file of the button's picture
  std::string tip;
  bool enabled = true;  // a greyed button sends nothing
};

struct Widget {
  WidgetKind kind = WidgetKind::Grid;
  int id = 0;
  int owner = 0;
  bool enabled = true;
  // Grid
  std::vector<GridColumn> columns;
  std::vector<std::vector<GridCell>> cells;  // [row][column], rows.size() rows
  std::vector<std::string> row_labels;
  int max_rows = 0;
  int label_width = 0;
  // Tabs, List, Combo, Radio: item texts; Tabs: the pages' dialog numbers in pages.
  std::vector<std::string> items;
  std::vector<int> pages;
  // Spin, TrackBar, Progress: value within [minimum, maximum]; List, Combo,
  // Radio, Tabs: the 1-based selection (0 none); Tree: the selected id.
  int value = 0;
  int minimum = 0;
  int maximum = 100;
  // Tree (its items in the order added), and each item's place in it, kept
  // by the tree routines and rebuilt when it does not match the items.
  std::vector<TreeItem> tree;
  mutable std::map<int, std::size_t> tree_index;
  // Picture: the PNG file and its size; TextField: the text (CR LF line ends).
  std::string text;
  int width = 0;
  int height = 0;
  // ToolBar: buttons of size icon_size × icon_size (24 or 16).
  std::vector<ToolButton> buttons;
  int icon_size = 24;
  // StatusBar: the parts' widths (negative: a proportional share) and texts.
  std::vector<int> part_widths;
  std::vector<std::string> part_texts;
  int capacity = kTextCapacity;  // TextField

  int rows() const noexcept { return static_cast<int>(cells.size()); }
  const TreeItem* tree_item(int item) const noexcept;
};

// What changed, for a backend that updates a control from the model.
struct WidgetChange {
  // Enabled: the widget's state; on a tool bar with row > 0, that of the
  // row-th button.
  enum class What { Created, Removed, Cell, CellStyle, Rows, Columns, Labels, Items, Value, Range, Tree, Text, Enabled };
  What what = What::Created;
  int row = 0;  // Cell (its value), CellStyle (colours, read-only): 1-based row and column; Labels: the row
  int column = 0;
};

enum class CursorShape { Arrow, Busy, Cross, Hand, Text, SizeAll };
std::string_view cursor_shape_name(CursorShape shape) noexcept;

// The part of a backend that shows widgets and gives the kit's services
// beyond windows and dialogs. Both backends are one; set_backend() installs
// the widget side of a backend that has one.
class WidgetBackend {
 public:
  virtual ~WidgetBackend() = default;
  // w has changed as c says; line is the transcript's description of it.
  virtual void widget_changed(const Widget& w, const WidgetChange& c, std::string_view line) = 0;
  virtual void set_cursor(CursorShape shape) = 0;
  // Timer messages of the given number every milliseconds until stopped.
  virtual void start_timer(int timer, int milliseconds) = 0;
  virtual void stop_timer(int timer) = 0;
  virtual void put_clipboard_text(std::string_view text) = 0;
  virtual std::optional<std::string> clipboard_text() = 0;
  // Nothing when the user cancelled.
  virtual std::optional<std::string> select_directory(std::string_view title, std::string_view initial) = 0;
  virtual std::optional<int> select_colour(std::string_view title, int initial) = 0;
  // A modeless dialog: shown until closed; its push buttons send
  // PushButton messages (window: the dialog's number) to the main loop.
  virtual void show_modeless(const Dialog& dialog) = 0;
  virtual void close_modeless(int dialog) = 0;
  // The kept state of one control of a shown modeless dialog changed.
  virtual void modeless_field_updated(const Dialog& dialog, int control) = 0;
  // A modal loop inside a command (the text editor's) receives the
  // user's edits by next_message() like the main loop.

 protected:
  WidgetBackend() = default;
  WidgetBackend(const WidgetBackend&) = default;
  WidgetBackend& operator=(const WidgetBackend&) = default;
};

// The active widget backend: the default headless one's, or that of the
// backend set_backend() installed.
WidgetBackend& widget_backend() noexcept;
void set_widget_backend(WidgetBackend& b) noexcept;

// The widgets alive, by number; nullptr when there is none (no error set).
const Widget* find_widget(int id) noexcept;
// Every widget alive, by number.
const std::map<int, Widget>& widgets() noexcept;
// Removes a widget, or every widget of an owner.
bool remove_widget(int id);
void remove_widgets_of(int owner);
// Forgets every widget and the last error (the tests' reset).
void Reset_Widgets() noexcept;

// ---------------------------------------------------------------------------
// Grids. Rows and columns count from 1 in every call.
// ---------------------------------------------------------------------------
bool WGridCreate(int owner, int grid, std::vector<GridColumn> columns, int rows, int max_rows);
// A new row count: kept rows keep their values, new rows are empty.
bool WGridRows(int grid, int rows);
// A new column count with the kinds of the columns (a table of at least
// count kinds; real columns keep their format, new ones get "(f10.5)").
bool WGridColumns(int grid, int count, std::span<const CellKind> kinds);
bool WGridLabelRow(int grid, int row, std::string_view label);
bool WGridPutCellString(int grid, int column, int row, std::string_view text);
bool WGridPutCellInteger(int grid, int column, int row, int value);
// The value written with the format (the column's when format is empty).
bool WGridPutCellReal(int grid, int column, int row, double value, std::string_view format = {});
bool WGridPutCellCheckBox(int grid, int column, int row, bool checked);
bool WGridPutCellOption(int grid, int column, int row, int option);
std::optional<std::string> WGridGetCellString(int grid, int column, int row);
// kUndefinedInteger / kUndefinedReal (and kErrorNoValue) for an empty or
// unreadable cell, kUndefinedInteger (and kErrorOutOfRange) for an integer
// outside the column's range; nothing for a cell of another kind
// (kErrorWrongKind).
std::optional<int> WGridGetCellInteger(int grid, int column, int row);
std::optional<double> WGridGetCellReal(int grid, int column, int row);
std::optional<bool> WGridGetCellCheckBox(int grid, int column, int row);
std::optional<int> WGridGetCellOption(int grid, int column, int row);
bool WGridColourCell(int grid, int column, int row, int foreground, int background);
bool WGridStateCell(int grid, int column, int row, bool read_only);
// Empties every cell (values, colours and states stay as the columns give).
bool WGridClear(int grid);
// Removes a row; the rows below move up one.
bool WGridDeleteRow(int grid, int row);
int WGridRowCount(int grid);

// A value written with a display format "(fW.D)", "(eW.D)", "(gW.D)" or
// "(iW)": right-aligned in W characters, W stars when it does not fit;
// nothing for a format it cannot read.
std::optional<std::string> format_value(double value, std::string_view format);

// The grid records of a dialog: the text record of the dialog's number with
// the sections below, one entry a line, words split as configured commands
// are (blanks separate, double quotes group):
//   [Grids]    field columns max-rows template-dialog label-width "label" ...
//   [Checks]   field column              (a check-box column)
//   [Menus]    field column "option" ... (an option-list column)
//   [Ranges]   field column minimum maximum
//   [Lengths]  field column length
// The template dialog's controls, in order, give the columns' captions and
// kinds (text, integer; a check box gives a check-box column); a real
// column is a text control whose initial text is its format, "(f8.3)".
struct GridRecord {
  int field = 0;
  int columns = 0;
  int max_rows = 0;
  int template_dialog = 0;
  int label_width = 0;
  std::vector<std::string> labels;
  std::vector<GridColumn> column_specs;  // filled from the template and the other sections
};
// The grids of a record; a line it cannot read gives a message naming the
// line (in error) and nothing.
std::optional<std::vector<GridRecord>> read_grid_records(std::string_view text, std::string& error);
// Creates the grids of a record in owner, as many rows as initial labels.
bool create_grids_from_record(int owner, std::string_view record);

// ---------------------------------------------------------------------------
// Tab pages (child dialogs), spin fields, track bars, list and combo boxes,
// radio groups, trees, progress bars and picture fields.
// ---------------------------------------------------------------------------
// Pages are the dialog numbers of the child dialogs; captions their tab texts.
bool WTabsCreate(int owner, int tabs, std::vector<int> pages, std::vector<std::string> captions);
bool WTabsSelect(int tabs, int page);  // by 1-based position
bool WSpinCreate(int owner, int spin, int minimum, int maximum, int value);
bool WTrackBarCreate(int owner, int bar, int minimum, int maximum, int value);
bool WProgressCreate(int owner, int bar, int minimum, int maximum);
// Spin, TrackBar, Progress: a value outside the range is refused.
bool WPutValue(int id, int value);
bool WPutRange(int id, int minimum, int maximum);
// List, Combo, Radio, Tabs: the 1-based selection; Spin, TrackBar,
// Progress: the value; Tree: the selected item.
std::optional<int> WGetValue(int id);
bool WListCreate(int owner, int id, WidgetKind kind, std::vector<std::string> items);  // List, Combo, Radio
bool WListItems(int id, std::vector<std::string> items);  // the selection goes back to none
bool WListSelect(int id, int item);                         // 0: none
std::optional<std::string> WListSelectedText(int id);
bool WTreeCreate(int owner, int tree);
// An item under parent (0: at the top); its id must be new and positive.
bool WTreeAdd(int tree, int item, int parent, std::string_view text);
bool WTreeSelect(int tree, int item);
bool WTreeExpand(int tree, int item, bool expanded);
bool WTreeClear(int tree);
bool WPictureCreate(int owner, int picture);
// Shows a PNG file; a missing or unreadable file is refused, naming it.
bool WPictureLoad(int picture, std::string_view png_path);
bool WFieldEnable(int id, bool enabled);

// ---------------------------------------------------------------------------
// Tool bars, status bars and multi-line text fields
// ---------------------------------------------------------------------------
// A click on a button arrives as the MenuSelect message of its command.
bool WToolBarCreate(int tool_bar, int icon_size, std::vector<ToolButton> buttons);
// A tool bar of a child window (its handle; kMainWindow: as WToolBarCreate).
// Its clicks arrive as MenuSelect messages addressed to that window; a
// window holds one bar (a second is refused). Remove the bar before the
// window is closed. Separators stand where a button has command 0 and no
// picture.
bool WWindowToolBarCreate(int window, int tool_bar, int icon_size, std::vector<ToolButton> buttons);
// The tool bar of a window (0: none).
int window_tool_bar(int window) noexcept;
// Greys or enables every tool-bar button of a command (WMenuSetState does it
// too, for the menu's commands); false when no tool bar has one.
bool WToolButtonEnable(int command, bool enabled);
// A tool-bar button of the command, enabled or not, stands on a tool bar.
bool tool_button_exists(int command) noexcept;
// The command has a tool-bar button that is enabled.
bool tool_button_enabled(int command) noexcept;
// widths: one per part, pixels or (negative) proportional shares.
bool WStatusBarCreate(int status_bar, std::vector<int> widths);
// A status bar of a child window's own (its handle; kMainWindow: as
// WStatusBarCreate); its parts take texts by WStatusBarPutText. A window
// holds one bar (a second is refused). Remove the bar before the window is
// closed.
bool WWindowStatusBarCreate(int window, int status_bar, std::vector<int> widths);
// The status bar of a window (0: none).
int window_status_bar(int window) noexcept;
bool WStatusBarPutText(int status_bar, int part, std::string_view text);
bool WTextCreate(int owner, int field, int capacity = kTextCapacity);
// Text fields keep CR LF line ends; a text beyond the capacity is refused.
bool WTextPut(int field, std::string_view text);
bool WTextAppend(int field, std::string_view text);
std::optional<std::string> WTextGet(int field);

// ---------------------------------------------------------------------------
// User edits: what a user does to a widget, as a script or a backend
// hands it over. The model changes and the message is queued at the backend.
// ---------------------------------------------------------------------------
struct UserEdit {
  int widget = 0;
  int row = 0;  // grid cell; Tree: unused
  int column = 0;
  FieldValue value;  // text, integer or check state; Tabs, List, Combo,
                     // Radio: the 1-based item; Tree: the item; ToolBar: the command
};
// Applies e and returns the message the program gets: a field-changed
// message (previous control, current control, packed cell), a tab-changed
// message (previous page in previous, new page in value) or, for a tool
// bar, the MenuSelect message of the command. Nothing when e does not fit
// the widget (recorded as an error).
std::optional<struct Message> user_edit(const UserEdit& e);
// The control that had the user's last edit (0 none), the previous of the
// next field-changed message.
int focused_control() noexcept;

}  // namespace platform::ui

#endif
