// Symvaro's window: dialog 102 shown as the program's content, with the
// radio group of the operator lists, the operator grid 1034 and the
// 65,500-character "Other Information" field; the message loop dispatching
// the buttons and the radio group's changes.
#include <string>
#include <vector>

#include "foundations/messages.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_resources.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "tools/space_group_explorer/symvaro.h"
#include "tools/space_group_explorer/symvaro_internal.h"

namespace symvaro {

namespace ui = platform::ui;
using CK = ui::ControlKind;

namespace {

// Text is optional and empty by default; an Integer control's value is left at the resource's own
// default until Refresh_Dialog fills it.
ui::ControlResource control(int number, CK kind, std::string caption, std::string text = {}) {
  ui::ControlResource r;
  r.number = number;
  r.kind = kind;
  r.caption = std::move(caption);
  r.text = std::move(text);
  return r;
}

// Builds a fresh description on each call, so Refresh_Dialog can overwrite the texts of its copy
// without touching the initial ones. The radio group, the operator grid and the information field
// are not listed here; create_widgets makes them.
ui::DialogResource dialog_resource() {
  ui::DialogResource d;
  d.id = kDialog;
  d.caption = "Symvaro";
  d.controls = {
      control(1038, CK::Group, "Space Group Information"),
      control(1007, CK::Label, "Space Group:"),
      control(kSymbolField, CK::Text, ""),
      control(1012, CK::Label, "(Hermman-Mauguin, Hall, IT Number)   Setting:"),
      control(kSettingField, CK::Text, "", "a,b,c ;  0,0,0"),
      control(kGeneratorField, CK::Text, ""),
      control(1010, CK::Group, "General Information"),
      control(1013, CK::Label, "Number of Sp.Group:"),
      control(kNumberField, CK::Integer, ""),
      control(1014, CK::Label, "Hermann-Mauguin:"),
      control(kHmField, CK::Text, ""),
      control(1015, CK::Label, "Hall Symbol:"),
      control(kHallField, CK::Text, ""),
      control(1035, CK::Label, "General Symbol:"),
      control(kGeneralSymbolField, CK::Text, ""),
      control(1016, CK::Label, "Crystal System:"),
      control(kCrystalSystemField, CK::Text, ""),
      control(1017, CK::Label, "Laue class:"),
      control(kLaueField, CK::Text, ""),
      control(1018, CK::Label, "Point group:"),
      control(kPointGroupField, CK::Text, ""),
      control(1019, CK::Label, "Bravais Lattice:"),
      control(kLatticeField, CK::Text, ""),
      control(1021, CK::Label, "Reduced # of S.O.:"),
      control(kReducedOpsField, CK::Integer, ""),
      control(1020, CK::Label, "General multiplicity:"),
      control(kMultiplicityField, CK::Integer, ""),
      control(1022, CK::Label, "Centrosymmetry:"),
      control(kCentreField, CK::Text, ""),
      control(1003, CK::Group, "Calculations"),
      control(1049, CK::Label, "Cell axes"),
      control(kCellAxesField, CK::Text, ""),
      control(1050, CK::Label, "Cell angles"),
      control(kCellAnglesField, CK::Text, ""),
      control(1041, CK::Label, "(x, y, z)"),
      control(kCoordinatesField, CK::Text, "", "Enter coordinates in this field"),
      control(kGoButton, CK::PushButton, "Go!"),
      control(kGeneratorButton, CK::PushButton, "SG from Generators"),
      control(kSymbolsButton, CK::PushButton, "Symbol Operators"),
      control(kWyckoffButton, CK::PushButton, "Wyckoff positions"),
      control(kExtinctionsButton, CK::PushButton, "Systematic Extinctions"),
      control(kOrbitButton, CK::PushButton, "Orbit of an Atom"),
      control(kReportButtonMetrics, CK::PushButton, "Metrics Data"),
  };
  return d;
}

// Each widget is created only if it is not found, so opening the window again neither doubles it
// nor resets the operator choice.
void create_widgets() {
  if (ui::find_widget(kOperatorChoice) == nullptr) {
    ui::WListCreate(kDialog, kOperatorChoice, ui::WidgetKind::Radio, {"Full List", "Reduced set", "No centring"});
    // The order of these captions has to match the cases 1, 2 and 3 in Shown_Operator_Count. The
    // first one, the full list, is selected at the start.
    ui::WListSelect(kOperatorChoice, 1);
  }
  if (ui::find_widget(kOperatorGrid) == nullptr) {
    ui::GridColumn column;
    column.kind = ui::CellKind::Text;
    column.caption = "Symmetry Operators";
    column.length = 40;
    ui::WGridCreate(kDialog, kOperatorGrid, {column}, 6, 192);
  }
  if (ui::find_widget(kInformationField) == nullptr) ui::WTextCreate(kDialog, kInformationField, ui::kTextCapacity);
}

void put_report(const std::vector<std::string>& lines) { ui::WTextPut(kInformationField, Join_Report(lines)); }

}  // namespace

// Does nothing while the dialog is not open, so the group functions need no check of their own.
void Put_Text(int field, std::string_view text) {
  if (ui::Dialog* d = ui::modeless_dialog(kDialog)) d->put_string(field, text);
}

void Put_Integer(int field, int value) {
  if (ui::Dialog* d = ui::modeless_dialog(kDialog)) d->put_integer(field, value);
}

// A closed dialog and a field without a string both give an empty text, which the callers handle
// like a blank field.
std::string Get_Text(int field) {
  if (ui::Dialog* d = ui::modeless_dialog(kDialog))
    if (std::optional<std::string> t = d->get_string(field)) return *t;
  return {};
}

void Refresh_Dialog() {
  // With no open dialog there are no values to carry over, and nothing is shown.
  ui::Dialog* d = ui::modeless_dialog(kDialog);
  if (d == nullptr) return;
  // The screen's controls take their values when the dialog is shown: the
  // resource gets the model's values and the dialog is shown again.
  ui::DialogResource r = dialog_resource();
  // Only text and number controls take values from the dialog; labels, groups and buttons keep
  // those of the fresh resource. Where the dialog has no value, value_or keeps the initial one.
  for (ui::ControlResource& c : r.controls) {
    if (c.kind == CK::Text) c.text = d->get_string(c.number).value_or(c.text);
    if (c.kind == CK::Integer) c.value = d->get_integer(c.number).value_or(c.value);
  }
  ui::ResourceTable table;
  table.dialogs.push_back(std::move(r));
  // The new table must be in place before the dialog is shown again, because the show call passes
  // only the dialog's number.
  ui::set_resources(std::move(table));
  ui::show_modeless_dialog(kDialog);
}

// Registers the dialog with its initial texts, which has to happen before the first time it is
// shown.
void Install_Symvaro_Resources() {
  ui::ResourceTable table;
  table.dialogs.push_back(dialog_resource());
  ui::set_resources(std::move(table));
}

// The order matters: the resources first, then the window, then the widgets, and the dialog last.
// No group is built here, so the result fields stay empty until the first button is pressed.
void Open_Symvaro_Window() {
  Install_Symvaro_Resources();
  ui::MainWindowSpec spec;
  spec.title = "Symvaro";
  spec.width = 900;
  spec.height = 700;
  ui::WindowOpen(spec);
  create_widgets();
  ui::show_modeless_dialog(kDialog);
}

// Carries out one message and tells the loop whether to go on. Only a close request returns false;
// unknown buttons and other messages are passed over with true.
bool Symvaro_Handle(const ui::Message& m) {
  if (m.type == ui::kMessagePushButton) {
    switch (m.value) {
      case kGoButton: Group_From_Symbol(); break;
      case kGeneratorButton: Group_From_Generators(); break;
      case kSymbolsButton: put_report(Operator_Symbols_Report()); break;
      case kWyckoffButton: put_report(Wyckoff_Report()); break;
      case kExtinctionsButton: put_report(Extinctions_Report()); break;
      case kOrbitButton: {
        std::vector<std::string> lines;
        // A failed reading puts nothing, so the former report stays in the field behind the error
        // message.
        if (Orbit_Report(lines)) put_report(lines);
        break;
      }
      // Unlike the other report buttons this one writes its own text, because the cell has to be
      // read and stored before there is anything to report.
      case kReportButtonMetrics: Metrics_Data(); break;
      default: break;
    }
  } else if (m.type == ui::kMessageFieldChanged && m.current == kOperatorChoice) {
    // A changed operator choice only shows the stored group again: symbol and setting are not read
    // anew. The information field goes back to the setting and centring vectors, replacing a
    // report shown there.
    Display_Group();
  } else if (m.type == ui::MessageType::CloseRequest) {
    // The dialog is closed before the window that holds it, and only if it is still open.
    if (ui::modeless_dialog(kDialog) != nullptr) ui::close_modeless_dialog(kDialog);
    ui::WindowClose();
    return false;
  }
  return true;
}

int Symvaro_Main() {
  Open_Symvaro_Window();
  // The state is static and outlives a run of this loop, so a flag left from an earlier run is
  // cleared here.
  Symvaro_State().generator_error = false;
  // The body is empty because the condition does the work: it waits for a message, handles it, and
  // ends the loop when the handler returns false.
  while (Symvaro_Handle(ui::wait_message())) {
  }
  return 0;
}

}  // namespace symvaro
