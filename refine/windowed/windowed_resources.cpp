// The program's resource table: the main menu 30001 with its status texts
// and the sequential options dialog 101.
#include <climits>

#include "platform/ui/ui_dialog.h"
#include "refine/windowed/windowed.h"

namespace refine::windowed {

namespace ui = platform::ui;

// Describes the menu and the options dialog as plain data and hands the finished table back by
// value; nothing is put on the screen here. The menu is one nested literal, while the dialog grows
// control by control through a small local helper, in the order of the calls. Entries and controls
// that need no identity of their own, such as the Mode submenu, the group titles and the labels,
// carry the number 0.
ui::ResourceTable Windowed_Resources() {
  ui::ResourceTable t;
  ui::MenuResource menu;
  menu.id = kMainMenu;
  menu.items = {
      {kCommandLoad, "Load", "Load VMF File", false, true, {}},
      {kCommandEdit, "Edit VMF", "", false, true, {}},
      {0, "Mode", "", false, true,
       {{kCommandSequential, "Sequential", "", false, true, {}},
        {kCommandNormal, "Normal", "Normal Operation", true, true, {}}}},
      {kCommandRun, "Run", "Execute Zenthrop Program", false, true, {}},
      {kCommandExit, "Exit", "Quit of the Program", false, true, {}},
  };
  t.menus.push_back(std::move(menu));

  ui::DialogResource d;
  d.id = kSequentialDialog;
  d.caption = "Zenthrop Sequential Options";
  // Sets only number, kind and caption; whatever else a control needs, such as the limits of an
  // integer field, must be set on the returned copy before it is appended.
  auto control = [](int number, ui::ControlKind kind, std::string caption) {
    ui::ControlResource c;
    c.number = number;
    c.kind = kind;
    c.caption = std::move(caption);
    return c;
  };
  d.controls.push_back(control(0, ui::ControlKind::Group, "Starting VMF File"));
  d.controls.push_back(control(kFieldControlCode, ui::ControlKind::Text, ""));
  d.controls.push_back(control(kButtonBrowse, ui::ControlKind::PushButton, "Browse"));
  d.controls.push_back(control(0, ui::ControlKind::Group, "Data File Code"));
  d.controls.push_back(control(kFieldDataCode, ui::ControlKind::Text, ""));
  d.controls.push_back(control(0, ui::ControlKind::Label, "Extension:"));
  d.controls.push_back(control(kFieldExtension, ui::ControlKind::Text, ""));
  // Each pass appends a label and then its integer field, so First and Last share the same range,
  // 0 to INT_MAX, and both start at 0.
  for (auto [number, caption] : {std::pair{kFieldFirst, "First:"}, std::pair{kFieldLast, "Last:"}}) {
    d.controls.push_back(control(0, ui::ControlKind::Label, caption));
    ui::ControlResource c = control(number, ui::ControlKind::Integer, "");
    c.minimum = 0;
    c.maximum = INT_MAX;
    c.value = 0;
    d.controls.push_back(c);
  }
  d.controls.push_back(control(0, ui::ControlKind::Group, "Options"));
  const char* boxes[5] = {"Save PRF files", "Save HKL files of each phase", "Save MIC/STR/SIZ files of each phase",
                          "Save DIS files of each phase", "Save CALC files"};
  // Captions and box numbers are paired by position: a change of order in kSaveOptionBoxes needs
  // the same change in boxes, and a sixth number would read past the five captions.
  for (std::size_t i = 0; i < kSaveOptionBoxes.size(); ++i)
    d.controls.push_back(control(kSaveOptionBoxes[i], ui::ControlKind::CheckBox, boxes[i]));
  d.controls.push_back(control(ui::kButtonOk, ui::ControlKind::PushButton, "OK"));
  d.controls.push_back(control(ui::kButtonCancel, ui::ControlKind::PushButton, "Cancel"));
  t.dialogs.push_back(std::move(d));
  return t;
}

}  // namespace refine::windowed
