// The resources of the refinement dialogs: dialog 104 with its pattern and
// phase pages, dialogs 127 and 128. Grids, tabs, spins and radio groups are
// widgets the dialogs create when they open.
#include <algorithm>
#include <utility>

#include "editor/dialogs/dialogs.h"
#include "editor/dialogs/dialogs_internal.h"
#include "editor/editor.h"
#include "platform/ui/ui_widgets.h"

namespace editor::dialogs {

namespace ui = platform::ui;
using CK = ui::ControlKind;

namespace detail {

ui::ControlResource control(int number, CK kind, std::string caption, std::string text) {
  ui::ControlResource c;
  c.number = number;
  c.kind = kind;
  c.caption = std::move(caption);
  c.text = std::move(text);
  return c;
}

ui::DialogResource dialog(int id, std::string caption, std::vector<ui::ControlResource> controls) {
  ui::DialogResource d;
  d.id = id;
  d.caption = std::move(caption);
  d.controls = std::move(controls);
  return d;
}

// A label or heading numbered 20000 above a widget the program makes for
// its dialog names that widget: the widget stands beside or under it, not
// after the dialog's other fields.
void Place_Widgets_By_Labels(ui::DialogResource& d) {
  // A label 21051 names widget 1051. Labels whose beside is already set keep it, and numbers up to
  // 20000 name no widget.
  for (ui::ControlResource& c : d.controls) {
    if ((c.kind != CK::Label && c.kind != CK::Group) || c.beside != 0 || c.number <= 20000) continue;
    const int widget = c.number - 20000;
    // A field of the dialog itself stands after its label already.
    if (std::any_of(d.controls.begin(), d.controls.end(), [&](const ui::ControlResource& f) {
          // Labels and groups do not count as the field, since they are captions themselves. Label
          // 21045 in front of field 1045 is thus left in its place in the list.
          return f.number == widget && f.kind != CK::Label && f.kind != CK::Group;
        }))
      continue;
    // Widgets are made when their dialog opens, so not finding one is no reason to skip the label;
    // only a widget known to belong to another dialog is.
    const ui::Widget* w = ui::find_widget(widget);
    if (w != nullptr && w->owner != d.id) continue;  // another dialog's widget
    c.beside = widget;
  }
}

}  // namespace detail

namespace {

using detail::control;
using detail::dialog;

ui::ControlResource integer(int number, std::string caption, int minimum, int maximum) {
  ui::ControlResource c = control(number, CK::Integer, std::move(caption));
  c.minimum = minimum;
  c.maximum = maximum;
  return c;
}

// A field with its caption as a label in front (the label numbered 20000
// above the field).
std::vector<ui::ControlResource> labelled(ui::ControlResource field) {
  // The caption is copied into the label before the next line moves the field away. Field 1045
  // gets label 21045, the numbering that Place_Widgets_By_Labels relies on to recognise the pair.
  ui::ControlResource label = control(20000 + field.number, CK::Label, field.caption);
  return {label, std::move(field)};
}

// Flattens the groups in the order given, so a label stays directly in front of its field. The
// parts are taken by value and their controls moved out.
std::vector<ui::ControlResource> joined(std::vector<std::vector<ui::ControlResource>> parts) {
  std::vector<ui::ControlResource> out;
  for (auto& p : parts)
    for (auto& c : p) out.push_back(std::move(c));
  return out;
}

std::vector<ui::ControlResource> with_buttons(std::vector<ui::ControlResource> c) {
  c.push_back(control(1, CK::PushButton, "OK"));
  c.push_back(control(2, CK::PushButton, "Cancel"));
  c.push_back(control(kHelpButton, CK::PushButton, "Help"));
  return c;
}

}  // namespace

// Builds a new list at each call, which lets the caller move the entries out. Pages are listed
// without OK and Cancel, since they sit inside dialog 104, which has the buttons.
std::vector<ui::DialogResource> Dialog_Resources() {
  std::vector<ui::DialogResource> d;
  d.push_back(dialog(kRefinementDialog, "Refinement Information",
                     with_buttons(joined({labelled(integer(1045, "Number of Cycles:", 0, 10000)),
                                          labelled(control(1049, CK::Text, "Convergence (Eps):")),
                                          labelled(control(1052, CK::Text, "Atomic relaxation:")),
                                          labelled(control(1054, CK::Text, "Anisotropic relaxation:")),
                                          labelled(control(1053, CK::Text, "Profile relaxation:")),
                                          labelled(control(1055, CK::Text, "Global relaxation:")),
                                          {control(1059, CK::CheckBox, "Stop when convergence is reached")}}))));
  // The pages repeat the same control numbers; Page_Widget tells them apart, so control 1125 on
  // page 124 becomes 1241125.
  for (int page : kPatternPages)
    d.push_back(dialog(page, "Pattern",
                       {control(1125, CK::PushButton, "Background"), control(1127, CK::PushButton, "Instrumental"),
                        control(1126, CK::PushButton, "Micro-Absorption")}));
  for (int page : kPhasePages)
    d.push_back(dialog(page, "Phase",
                       {control(1034, CK::PushButton, "Atoms"), control(1273, CK::PushButton, "Prop. Vectors"),
                        control(1271, CK::PushButton, "Profile"), control(1346, CK::PushButton, "Micro-Structure"),
                        control(1383, CK::PushButton, "HKL Shifts"),
                        control(1396, CK::PushButton, "Further Parameters")}));
  // Buttons 1342 and 1343 appear in the next dialog too, so their numbers mean something only
  // together with the dialog's number.
  d.push_back(dialog(kBackgroundPointsDialog, "Background Points",
                     with_buttons({control(1015, CK::Group, "Interpolation Method"),
                                   control(1017, CK::Group, "Information"),
                                   control(1342, CK::PushButton, "Refine All"),
                                   control(1343, CK::PushButton, "Fix All"),
                                   control(1506, CK::PushButton, "Import from Background File")})));
  d.push_back(dialog(kBackgroundDefinitionDialog, "Background Definition Parameters",
                     with_buttons({control(1202, CK::Group, "Debye Polynomial"),
                                   control(1203, CK::Group, "Background Polynomial"),
                                   control(1342, CK::PushButton, "Refine All"),
                                   control(1343, CK::PushButton, "Fix All")})));
  return d;
}

// Installs the editor's own resources and the refinement dialogs, with no further family.
void Install_Dialog_Resources() { detail::Install_Family_Resources({}); }

void detail::Install_Family_Resources(std::vector<ui::DialogResource> family, int dialog,
                                      const std::function<void(ui::DialogResource&)>& edit) {
  // Starts from the editor's table at each call, so installing again replaces the family installed
  // before and does not add to it.
  ui::ResourceTable t = Editor_Resources();
  for (ui::DialogResource& r : Dialog_Resources()) t.dialogs.push_back(std::move(r));
  for (ui::DialogResource& r : family) {
    // The edit touches the one family dialog with the given number, and runs before the placement
    // below so that labels it adds are placed as well.
    if (r.id == dialog && edit) edit(r);
    t.dialogs.push_back(std::move(r));
  }
  // Waits until the table is complete and covers the editor's own dialogs too. Placement looks at
  // the widgets existing at this moment, so the result can depend on when the table is installed.
  for (ui::DialogResource& r : t.dialogs) Place_Widgets_By_Labels(r);
  ui::set_resources(std::move(t));
}

}  // namespace editor::dialogs
