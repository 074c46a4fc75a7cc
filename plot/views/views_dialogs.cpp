// The format and hard-copy options dialogs of the main plot's output
// commands, and the two commands over them and the hard copy.
#include "plot/views/views_dialogs.h"

#include <array>

#include "foundations/messages.h"
#include "platform/gfx/gfx_kit.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_dialog.h"
#include "plot/views/views_state.h"

namespace plot::views {

namespace ui = platform::ui;
namespace gfx = platform::gfx;

namespace {

// The order is tied to the device table in Graphic_Device_Of_Choice: an entry's index plus one is
// the format choice. kFormatBitmap at index 2 gives choice 3, which is gfx::kHardCopyBitmap there.
// Reordering only one of the two tables would export a different format from the one ticked.
constexpr std::array<int, 6> kFormats{kFormatPostScript, kFormatSvg, kFormatBitmap, kFormatDxf, kFormatCgm,
                                      kFormatMetafile};

ui::ControlResource control(int number, ui::ControlKind kind, std::string caption, bool checked = false) {
  ui::ControlResource c;
  c.number = number;
  c.kind = kind;
  c.caption = std::move(caption);
  c.checked = checked;
  return c;
}

// The text is the field's initial content, separate from its caption.
ui::ControlResource text_field(int number, std::string caption, std::string text) {
  ui::ControlResource c = control(number, ui::ControlKind::Text, std::move(caption));
  c.text = std::move(text);
  return c;
}

// The print command the hard copy hands the PostScript to, as last set.
std::string& print_command() {
  // The static keeps the command between calls for as long as the program runs. It starts empty,
  // and callers read and assign it through the returned reference.
  static std::string c;
  return c;
}

void show_error(std::string_view message) { tavelox::messages::Error_Stop_Message(message); }

}  // namespace

// Only an exact "WIND" selects the print-command form; any other code gets the file form. Each
// form has just one of kOptionsCommand and kOptionsFile, so Print_Plot must be given a code of the
// same kind to find its field.
std::vector<ui::DialogResource> Views_Dialog_Resources(std::string_view os_code) {
  const bool windows = os_code == "WIND";
  ui::DialogResource format;
  format.id = kDialogGraphicFormat;
  format.caption = "Select Graphic Format File";
  format.controls = {
      control(1019, ui::ControlKind::Group, "Format to export"),
      control(kFormatPostScript, ui::ControlKind::CheckBox, "PostScript (PS)", true),
      control(kFormatSvg, ui::ControlKind::CheckBox, "Scalable Vector Graphics (SVG)"),
      control(kFormatBitmap, ui::ControlKind::CheckBox, "BMP, PCX or PNG"),
      control(kFormatDxf, ui::ControlKind::CheckBox, "Autocad (DXF)"),
      control(kFormatCgm, ui::ControlKind::CheckBox, "Computer Graphics Metafile (CGM)"),
      control(kFormatMetafile, ui::ControlKind::CheckBox,
              windows ? "Windows Metafile (XMF, EMF)" : "Windows Metafile (XMF, EMF): Windows only"),
      control(1286, ui::ControlKind::Label,
              "Pictures are written as PostScript, SVG or PNG: DXF, CGM and metafiles are not offered"),
      control(ui::kButtonOk, ui::ControlKind::PushButton, "OK"),
      control(ui::kButtonCancel, ui::ControlKind::PushButton, "Cancel"),
  };
  ui::DialogResource options;
  options.id = kDialogHardCopyOptions;
  options.caption = "Hardcopy Options";
  // Away from Windows the plot goes to a PostScript file; on Windows to the
  // printer, that is to the print command.
  if (windows) {
    // The command field can start empty because Print_Plot writes the remembered command into it
    // before showing the dialog.
    options.controls = {
        control(3, ui::ControlKind::Label, "The plot is printed through the print command"),
        control(5, ui::ControlKind::Label, "Print command (the PostScript file is given as its last argument):"),
        text_field(kOptionsCommand, "Print command", ""),
    };
  } else {
    options.controls = {
        control(3, ui::ControlKind::Label, "The plot is written as PostScript"),
        control(4, ui::ControlKind::Label, "PostScript file:"),
        text_field(kOptionsFile, "PostScript file", "filename.ps"),
    };
  }
  options.controls.push_back(control(ui::kButtonOk, ui::ControlKind::PushButton, "OK"));
  options.controls.push_back(control(ui::kButtonCancel, ui::ControlKind::PushButton, "Cancel"));
  return {format, options};
}

int Graphic_Device_Of_Choice(int choice) noexcept {
  constexpr std::array<int, 6> devices{gfx::kHardCopyPostScript, gfx::kHardCopySvg, gfx::kHardCopyBitmap,
                                       gfx::kHardCopyDxf,        gfx::kHardCopyCgm, gfx::kHardCopyMetafile};
  // The range test comes before the cast: choice 0 would otherwise turn index -1 into a huge
  // unsigned one. Choice 2 reads devices[1], the SVG device.
  return choice >= 1 && choice <= 6 ? devices[static_cast<std::size_t>(choice - 1)] : 0;
}

int Save_Plot_Graphics(std::string_view os_code) {
  if (!ui::WDialogLoad(kDialogGraphicFormat)) {
    show_error(ui::Ui_Error_Text());
    return -1;
  }
  // Cancel goes on like OK with the choice that is set.
  ui::WDialogShow();
  // Zero means no box found yet, and the loop stops at the first set one. With SVG and bitmap both
  // ticked and PostScript cleared, i = 1 gives choice 2, so SVG wins.
  int choice = 0;
  for (std::size_t i = 0; i < kFormats.size() && choice == 0; ++i) {
    const auto set = ui::WDialogGetCheckBox(kFormats[i]);
    // The optional is tested before its value, so a box that yields no state counts as not set.
    if (set && *set) choice = static_cast<int>(i) + 1;
  }
  ui::WDialogUnload();
  const int device = Graphic_Device_Of_Choice(choice);
  // With no box set, choice 0 maps to device 0 and the command ends without a message.
  if (device == 0) return -1;
  // The metafile box can still be ticked on other systems, so the choice is refused here, before a
  // file name is asked for.
  if (device == gfx::kHardCopyMetafile && os_code != "WIND") {
    show_error("Windows Metafile (XMF, EMF): Windows only");
    return -1;
  }
  ui::FileSelector selector;
  selector.mode = ui::SelectorMode::Save;
  selector.filter = device == gfx::kHardCopySvg      ? "Saving Graphics|*.svg|"
                    : device == gfx::kHardCopyBitmap ? "Saving Graphics|*.png|"
                                                     : "Saving Graphics|*.ps|";
  selector.title = "Exporting Graphics";
  selector.initial_name = "filename";
  const auto chosen = ui::WSelectFile(selector);
  // No chosen file counts as a cancel: nothing is written and no error box appears.
  if (!chosen) return -1;
  std::string message;
  // Three arguments select the overload that does the hard copy, not this function again; it
  // supplies the message shown on failure.
  if (!Save_Plot_Graphics(device, *chosen, message)) {
    show_error(message);
    return -1;
  }
  return 0;
}

int Print_Plot(std::string_view os_code) {
  // The code is checked before the dialog is loaded, so this early return has nothing to unload.
  if (os_code != "LINU" && os_code != "MACO" && os_code != "WIND") {
    show_error("Error detecting the Operating System");
    return -1;
  }
  if (!ui::WDialogLoad(kDialogHardCopyOptions)) {
    show_error(ui::Ui_Error_Text());
    return -1;
  }
  const bool windows = os_code == "WIND";
  if (windows) ui::WDialogPutString(kOptionsCommand, print_command());
  const int button = ui::WDialogShow();
  // Both fields are read while the dialog is still loaded. Away from Windows there is no command
  // field, so the remembered command is carried through and the later assignment leaves it
  // unchanged.
  const std::string file = windows ? std::string() : ui::WDialogGetString(kOptionsFile).value_or("");
  const std::string command = windows ? ui::WDialogGetString(kOptionsCommand).value_or("") : print_command();
  ui::WDialogUnload();
  // This test stands after the unload, so Cancel also releases the dialog, and before the
  // assignment, so a cancelled edit does not replace the remembered command.
  if (button != ui::kButtonOk) return -1;
  print_command() = command;
  gfx::set_print_spooler(command);
  // An empty name or one made only of spaces gives npos and is refused; a name with other
  // characters is passed on with its spaces untrimmed.
  if (!windows && file.find_first_not_of(' ') == std::string::npos) {
    show_error("Incorrect Filename");
    return -1;
  }
  std::string message;
  // On Windows the user is asked for no file, so a fixed name is passed. Otherwise the view points
  // into file, which must outlive this call.
  if (!Print_Plot(os_code, message, windows ? std::string_view("filename.ps") : std::string_view(file))) {
    show_error(message);
    return -1;
  }
  return 0;
}

}  // namespace plot::views
