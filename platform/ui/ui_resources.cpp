// The installed resource table and the module's error state.
#include "platform/ui/ui_resources.h"

#include <algorithm>

namespace platform::ui {
namespace {

// Keeps the process's one table of menus and dialogs and looks entries up in it by number, beside
// an error state held separately for each thread. set_resources fills the table and the find
// functions hand out pointers into it. find_menu and find_dialog report a miss through
// set_ui_error, while the other lookups just return nullptr. Menu searches recurse, since popups
// nest.
constexpr std::size_t kErrorTextLength = 150;

ResourceTable& table() {
  static ResourceTable t;
  return t;
}

struct ErrorState {
  bool flag = false;
  std::string text;
};

ErrorState& error_state() noexcept {
  thread_local ErrorState e;
  return e;
}

// The search goes depth first. An entry that has a submenu is passed over even when its number
// matches, so a popup is not returned as a command.
template <class Item>
Item* find_in(std::vector<Item>& items, int command) noexcept {
  for (Item& i : items) {
    if (i.command == command && i.items.empty()) return &i;
    if (Item* inner = find_in(i.items, command)) return inner;
  }
  return nullptr;
}

// Unlike find_in this also matches a popup, and tests it before its contents, so a popup wins over
// an entry inside it with the same number.
template <class Item>
Item* find_any(std::vector<Item>& items, int number) noexcept {
  for (Item& i : items) {
    if (i.command == number) return &i;
    if (Item* inner = find_any(i.items, number)) return inner;
  }
  return nullptr;
}

// 1: found and reachable; 0: found under (or as) a disabled entry; -1: absent.
int reach(const std::vector<MenuItem>& items, int command) noexcept {
  for (const MenuItem& i : items) {
    if (i.items.empty()) {
      if (i.command == command) return i.enabled ? 1 : 0;
      continue;
    }
    const int inner = reach(i.items, command);
    // A greyed popup turns a 1 from inside into 0: enabled command 5 in a disabled popup gives 0.
    // An inner -1 lets the search go on to the next entry.
    if (inner >= 0) return i.enabled ? inner : 0;
  }
  return -1;
}

}  // namespace

std::string_view control_kind_name(ControlKind kind) noexcept {
  switch (kind) {
    case ControlKind::Label: return "label";
    case ControlKind::Group: return "group";
    case ControlKind::Text: return "text field";
    case ControlKind::Integer: return "integer field";
    case ControlKind::CheckBox: return "check box";
    case ControlKind::PushButton: return "push button";
  }
  return "control";
}

// Pointers the find functions returned from the former table must not be used after this.
void set_resources(ResourceTable t) { table() = std::move(t); }

const MenuResource* find_menu(int id, std::string_view routine) {
  const auto& menus = table().menus;
  const auto it = std::find_if(menus.begin(), menus.end(), [id](const MenuResource& m) { return m.id == id; });
  if (it != menus.end()) return &*it;
  set_ui_error(std::string(routine) + ": no menu " + std::to_string(id) + " in the resource table");
  return nullptr;
}

const DialogResource* find_dialog(int id, std::string_view routine) {
  const auto& dialogs = table().dialogs;
  const auto it = std::find_if(dialogs.begin(), dialogs.end(), [id](const DialogResource& d) { return d.id == id; });
  if (it != dialogs.end()) return &*it;
  set_ui_error(std::string(routine) + ": no dialog " + std::to_string(id) + " in the resource table");
  return nullptr;
}

const Placement* find_placement(int page, int number) noexcept {
  for (const DialogResource& d : table().dialogs) {
    if (d.id != page) continue;
    for (const Placement& p : d.places)
      if (p.number == number) return &p;
    return nullptr;
  }
  return nullptr;
}

const MenuItem* find_command(const MenuResource& menu, int command) noexcept {
  // The cast lets one template serve both overloads; find_in writes nothing and the result goes
  // back to const.
  return find_in(const_cast<std::vector<MenuItem>&>(menu.items), command);
}

MenuItem* find_command(MenuResource& menu, int command) noexcept { return find_in(menu.items, command); }

const MenuItem* find_entry(const MenuResource& menu, int number) noexcept {
  // Zero is the number of separators and unnumbered popups, so a search for it would match the
  // first of them.
  if (number == 0) return nullptr;
  return find_any(const_cast<std::vector<MenuItem>&>(menu.items), number);
}

MenuItem* find_entry(MenuResource& menu, int number) noexcept {
  return number == 0 ? nullptr : find_any(menu.items, number);
}

bool command_enabled(const MenuResource& menu, int command) noexcept { return reach(menu.items, command) == 1; }

bool Ui_Error_Flag() noexcept { return error_state().flag; }
const std::string& Ui_Error_Text() noexcept { return error_state().text; }

void Clear_Ui_Error() noexcept {
  error_state().flag = false;
  error_state().text.clear();
}

void set_ui_error(std::string_view text) {
  error_state().flag = true;
  error_state().text.assign(text.substr(0, kErrorTextLength));
}

void Reset_Resources() {
  table() = {};
  Clear_Ui_Error();
}

}  // namespace platform::ui
