// Resource tables of the windowed programs: menus (command numbers, texts,
// status-line texts, check marks, enabled states) and dialogs (controls by
// number with their kind, caption and initial value). Each program installs
// its own table once at start; windows and dialogs are then loaded by
// resource number. Also the module's error state, set by any call of the
// layer that names an unknown resource, control or command.
#ifndef PLATFORM_UI_RESOURCES_H
#define PLATFORM_UI_RESOURCES_H

#include <climits>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ui {

// A menu entry: a command (number > 0) or, with items, a popup holding them.
// A popup may have a number too: its states are then set by that number (a
// greyed popup greys everything in it), and it is never a command itself.
// An entry with no number, no text and no items is a separator line.
struct MenuItem {
  int command = 0;
  std::string text;
  std::string status;  // shown in the status bar while the entry is highlighted
  bool checked = false;
  bool enabled = true;
  std::vector<MenuItem> items;

  bool separator() const noexcept { return command == 0 && text.empty() && items.empty(); }
};

struct MenuResource {
  int id = 0;
  std::vector<MenuItem> items;
};

enum class ControlKind { Label, Group, Text, Integer, CheckBox, PushButton };
std::string_view control_kind_name(ControlKind kind) noexcept;

struct ControlResource {
  int number = 0;
  ControlKind kind = ControlKind::Label;
  std::string caption;  // label, group title, check-box or button text
  std::string text;     // Text: initial contents
  int value = 0;        // Integer: initial value
  int minimum = INT_MIN;
  int maximum = INT_MAX;
  bool checked = false;  // CheckBox: initial state
  bool enabled = true;   // false: shown greyed, the user cannot change or press it
  // Label or group: the number of a widget the program makes for the
  // dialog (a list, a spin field, a radio group) that stands beside the
  // label or under its heading, as a field does; 0: none. A windowed
  // backend places it so; the others ignore it.
  int beside = 0;
};

// Where a control or widget stands on a dialog shown as the page of a tab
// control: a cell of the page's grid, rows and columns from 0, spanning
// columns to the right. The number is that of a control of the dialog
// holding the tab control, or of a widget made on the page.
struct Placement {
  int number = 0;
  int row = 0;
  int column = 0;
  int span = 1;
};

struct DialogResource {
  int id = 0;
  std::string caption;
  std::vector<ControlResource> controls;
  // As a page: the cells of the controls and widgets laid out on it (a
  // windowed backend lays them out so; the others ignore it).
  std::vector<Placement> places = {};
};

struct ResourceTable {
  std::vector<MenuResource> menus;
  std::vector<DialogResource> dialogs;
};

// Installs the program's table (copied); replaces the one before.
void set_resources(ResourceTable table);
// nullptr (and the error state set, naming routine) for an unknown number.
const MenuResource* find_menu(int id, std::string_view routine);
const DialogResource* find_dialog(int id, std::string_view routine);
// The cell of a number on a page; nullptr (no error set) when the page's
// resource places no such number or there is no such page.
const Placement* find_placement(int page, int number) noexcept;
// The entry of a command in a menu, nullptr when the menu has none.
const MenuItem* find_command(const MenuResource& menu, int command) noexcept;
MenuItem* find_command(MenuResource& menu, int command) noexcept;
// The entry of a number, a command or a numbered popup; nullptr when none.
const MenuItem* find_entry(const MenuResource& menu, int number) noexcept;
MenuItem* find_entry(MenuResource& menu, int number) noexcept;
// The command is in the menu, enabled, and so is every popup holding it.
bool command_enabled(const MenuResource& menu, int command) noexcept;

// The module's error state (one per thread): the last failure's text, at
// most 150 characters, beginning with the routine's name.
bool Ui_Error_Flag() noexcept;
const std::string& Ui_Error_Text() noexcept;
void Clear_Ui_Error() noexcept;
void set_ui_error(std::string_view text);

// Forgets the table and clears the error state (the tests' reset).
void Reset_Resources();

}  // namespace platform::ui

#endif
