// The shared helpers of the patterns and phases dialogs.
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include "editor/dialogs/dialogs.h"
#include "editor/dialogs/dialogs_internal.h"
#include "editor/dialogs/general/general_dialogs.h"
#include "editor/dialogs/general/general_internal.h"
#include "editor/editor.h"
#include "foundations/strings_text.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "refine/job/job_data.h"
#include "refine/lists/lists_registry.h"

namespace editor::dialogs::general {

namespace ui = platform::ui;
namespace lists = refine::lists;

bool Show(int dialog, const std::function<void(ui::DialogResource&)>& edit) {
  detail::Install_Family_Resources(General_Dialog_Resources(), dialog, edit);
  return ui::show_modeless_dialog(dialog);
}

void Enable(int dialog, int control, bool enabled) {
  if (ui::find_widget(control) != nullptr) {
    ui::WFieldEnable(control, enabled);
    return;
  }
  if (ui::modeless_dialog(dialog) != nullptr) ui::modeless_field_state(dialog, control, enabled);
}

void Put_Text(int dialog, int control, std::string_view text) {
  ui::Dialog* d = ui::modeless_dialog(dialog);
  if (d == nullptr) return;
  d->put_string(control, text);
  ui::refresh_modeless_field(dialog, control);
}

std::optional<std::string> Get_Text(int dialog, int control) {
  const ui::Dialog* d = ui::modeless_dialog(dialog);
  if (d == nullptr) return std::nullopt;
  return d->get_string(control);
}

std::optional<double> Parse_Real(std::string_view text) {
  std::string s(text);
  const std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return std::nullopt;
  s = s.substr(a, s.find_last_not_of(' ') - a + 1);
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  // "nan" and "inf" are read too, but hold no value a field can take; nor
  // does a number past single precision (the job would keep an infinity).
  if (end != s.c_str() + s.size() || errno == ERANGE || !std::isfinite(v) || std::fabs(v) > FLT_MAX)
    return std::nullopt;
  return v;
}

void Browse_Into(int dialog, int field, std::string filter, std::string_view extension) {
  ui::FileSelector f;
  f.mode = ui::SelectorMode::Open;
  f.filter = std::move(filter);
  f.title = "Zenthrop Input Files";
  // A cancelled chooser leaves the name the field holds (it had emptied it).
  std::string chosen = ui::WSelectFile(f).value_or("");
  if (chosen.empty()) return;
  if (!tavelox::strings::Has_Extension(chosen)) chosen += extension;
  Put_Text(dialog, field, chosen);
}

namespace {
void clear_slot(lists::Slot_Kind kind, int slot) {
  if (slot < 0) return;
  for (const lists::Job_Item& item : lists::Job_Items())
    if (item.handling == lists::Handling::Moved && item.has(kind) &&
        lists::Slot_Extent(item, kind) > static_cast<std::size_t>(slot))
      lists::Clear_Slots(item, kind, static_cast<std::size_t>(slot), 1);
}
}  // namespace

void Clear_Pattern_Slot(int slot) {
  clear_slot(lists::Slot_Kind::Pattern, slot);
  // A cleared pattern is refined, as the reader starts every pattern: a
  // zero flag would write the new pattern excluded.
  auto& flags = refine::job::Job().Sizes.Pattern_Flag;
  if (slot >= 0 && static_cast<std::size_t>(slot) < flags.size()) flags[static_cast<std::size_t>(slot)] = 1;
}
void Clear_Phase_Slot(int slot) { clear_slot(lists::Slot_Kind::Phase, slot); }

}  // namespace editor::dialogs::general
