// The resolution-file dialog 305 over the wxWidgets backend under a real X
// server (CTest label gui, run under xvfb-run; without a display the test
// skips): dialog 305 opens with its three pages, Load fills the
// constant-wavelength page from a file, Save writes that file again, and
// Exit closes it; the template 213 shows an imported phase and cancels.
// With EDITOR_CONVERSIONS_CAPTURE (EDITOR_CONVERSIONS_TEMPLATE_CAPTURE)
// set, a capture of the screen is written there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "editor/conversions/conversions.h"
#include "editor/conversions/tests/test_conversions_support.h"
#include "editor/tests/test_editor_gui_support.h"
#include "platform/os/os_process.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_wx_backend.h"
#include "refine/job/job_data.h"

namespace editor::conversions::test {
namespace {

namespace ui = platform::ui;
namespace os = platform::os;

// False means that there is no display; each test calls this first and skips before it creates a
// backend or a window.
bool toolkit() { return editor::test::Start_Gui_Toolkit("editor_conversions_gui_tests"); }

// Built on the plain editor fixture, since the tests bring their own wxWidgets backend and drive
// it by timers instead of a queued script.
class Conversions_Gui_Test : public editor::test::Editor_Test {};

// Resolution_File_Editor() returns only when the dialog closes, so all steps are scheduled before
// it and run from its event loop. Load comes after 1000 ms, the reading and Save 800 ms later, and
// Exit another 500 ms later, at least 2300 ms in all.
TEST_F(Conversions_Gui_Test, ResolutionDialogOpensLoadsSavesAndExits) {
  if (!toolkit()) GTEST_SKIP() << "no X display (run under xvfb-run)";
  Resolution_Values v;
  v.Title = "Screen test";
  v.Ireso = 1;
  v.Wave = v.Thrg = v.Uvw = v.Geom = true;
  v.Wavelengths = {1.5406f, 1.5444f, 0.5f};
  v.Range = {10.0f, 0.05f, 120.0f};
  v.Geometry_Entry = 3;
  v.Geometry_Value = 0.8f;
  v.Uvw_Rows = 2;
  v.Uvw_Values = {{{0.1f, -0.2f, 0.3f, 0.0f, 0.05f, 0.0f}, {0.2f, -0.3f, 0.4f, 0.0f, 0.06f, 0.0f}}};
  std::string message;
  ASSERT_TRUE(Write_Resolution_File("screen.irf", v, message)) << message;
  ui::wx::WxBackend b;
  // Declared after the backend, and so destroyed before it: the backend is still alive when its
  // use ends.
  ui::ScopedBackend use(b);
  os::SpawnRunner spawn;
  os::ScopedProcessRunner use_spawn(spawn);
  Read_Editor_Settings();
  Open_Main_Window();
  bool shown = false, typed = false, loaded_wave = false, copy_typed = false;
  std::string title;
  b.run_after(1000, [&] {
    // Asks for the dialog and for a control inside it, so an empty frame does not count as shown.
    shown = ui::modeless_dialog(kResolutionDialog) != nullptr && b.control_in_dialog(1131, kResolutionDialog);
    typed = b.type_into_modeless_field(kResolutionDialog, 1460, "screen", true);
    b.press_modeless_button(kResolutionDialog, 1459);
    b.run_after(800, [&] {
      title = b.control_text(1463);
      // Falls back to the dialog's stored value when the control on the screen gives no text.
      if (title.empty() && ui::modeless_dialog(kResolutionDialog) != nullptr)
        title = ui::modeless_dialog(kResolutionDialog)->get_string(1463).value_or("");
      // A missing page gives false rather than a null pointer, so the test fails at its check and
      // still reaches Exit.
      loaded_wave = ui::modeless_dialog(kConstantWavelengthPage) != nullptr &&
                    ui::modeless_dialog(kConstantWavelengthPage)->get_check_box(1466).value_or(false);
      // Waits for the capture program to end, so the picture shows the loaded file before the next
      // lines type a new name.
      if (const char* shot = std::getenv("EDITOR_CONVERSIONS_CAPTURE"))
        os::start_program({"import", "-window", "root", shot}, os::Wait::ForExit);
      copy_typed = b.type_into_modeless_field(kResolutionDialog, 1460, "copy", true);
      b.press_modeless_button(kResolutionDialog, 1458);
      // Exit gets a timer of its own, nested in the previous step, so that it cannot overtake
      // Save.
      b.run_after(500, [&] { b.press_modeless_button(kResolutionDialog, 1486); });
    });
  });
  Resolution_File_Editor();
  // The main dialog goes before the window that holds it.
  if (ui::modeless_dialog(kMainDialog) != nullptr) ui::close_modeless_dialog(kMainDialog);
  ui::WindowClose();
  EXPECT_TRUE(shown);
  EXPECT_TRUE(typed);
  EXPECT_TRUE(copy_typed);
  EXPECT_TRUE(loaded_wave);
  EXPECT_EQ(title.substr(0, 11), "Screen test");
  EXPECT_EQ(editor::test::read_file("copy.irf"), editor::test::read_file("screen.irf"));
  EXPECT_EQ(ui::modeless_dialog(kResolutionDialog), nullptr);
  // The message, and with it front(), is evaluated only when the list has an entry.
  EXPECT_TRUE(b.errors().empty()) << b.errors().front();
}

// The import fills the job before the dialog opens, and the argument "cif" tells the template that
// it follows an import. One callback reads the pages and then presses Cancel, which ends the
// blocking call.
TEST_F(Conversions_Gui_Test, TemplateShowsTheImportedPhaseAndCancels) {
  if (!toolkit()) GTEST_SKIP() << "no X display (run under xvfb-run)";
  ui::wx::WxBackend b;
  ui::ScopedBackend use(b);
  os::SpawnRunner spawn;
  os::ScopedProcessRunner use_spawn(spawn);
  Read_Editor_Settings();
  Open_Main_Window();
  ASSERT_TRUE(Import_Cif_File(editor::test::fixture_path("charged_types.cif")));
  bool shown = false;
  std::string symbol, first_atom;
  b.run_after(1000, [&] {
    shown = ui::modeless_dialog(kTemplateDialog) != nullptr && b.control_in_dialog(1388, kTemplateDialog);
    // The cell page is a dialog of its own and is tested for null first; an absent page leaves an
    // empty text that fails the check below.
    symbol = ui::modeless_dialog(kCellPage) != nullptr ? ui::modeless_dialog(kCellPage)->get_string(1373).value_or("") : "";
    // Row and column count from 1 here, unlike the zero-based cells of a widget.
    first_atom = b.control_text(1374, 1, 1);
    if (const char* shot = std::getenv("EDITOR_CONVERSIONS_TEMPLATE_CAPTURE"))
      os::start_program({"import", "-window", "root", shot}, os::Wait::ForExit);
    b.press_modeless_button(kTemplateDialog, ui::kButtonCancel);
  });
  Simple_Calculation_Template("cif");
  if (ui::modeless_dialog(kMainDialog) != nullptr) ui::close_modeless_dialog(kMainDialog);
  ui::WindowClose();
  EXPECT_TRUE(shown);
  EXPECT_EQ(symbol.substr(0, 6), "R -3 c");
  EXPECT_EQ(first_atom.substr(0, 3), "Fe1");
  EXPECT_EQ(ui::modeless_dialog(kTemplateDialog), nullptr);
  // The job is read after the windows are gone: the two atoms come from the import and not from
  // the view.
  EXPECT_EQ(refine::job::Phase(1).Nat, 2) << "Cancel keeps the imported job";
  EXPECT_TRUE(b.errors().empty()) << b.errors().front();
}

}  // namespace
}  // namespace editor::conversions::test
