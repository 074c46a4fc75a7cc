// The detector window itself: opening the child window "Graphics in 2D"
// with dialog 165 beside it, the title screen of its graphics pane, its own
// message loop (expose, resize and close of its windows; push buttons and
// field changes of the dialog; tool-bar commands and mouse messages to the
// parts that handle them), and the leaving, after which the main window is
// back in its empty state.
#include <string>

#include "foundations/messages.h"
#include "platform/gfx/gfx_kit.h"
#include "platform/os/os_clock.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "plot/views/detector/detector_internal.h"
#include "plot/views/detector/detector_window.h"
#include "plot/views/views_state.h"

namespace plot::views::detector {

namespace gfx = platform::gfx;
namespace ui = platform::ui;
using ui::MessageType;

namespace {

// The fields greyed at every opening (the combobox of instruments, the check
// box, "Preferences" and the fields 1580 and 1581 stay as the dialog has them).
constexpr int kGreyedAtOpening[] = {1620, 1626, 1627, 1628, 1579, 1578, 1582, 1583, 1584, 1648, 1649, 1652, 1653, 1654};

void create_widgets() {
  Detector_Window_State& s = Detector_State();
  std::vector<std::string> instruments;
  for (const Instrument_Choice& c : Instrument_Table()) instruments.emplace_back(c.item);
  ui::WListCreate(kDialogDetector, kInstrumentCombo, ui::WidgetKind::Combo, instruments);
  ui::WListSelect(kInstrumentCombo, 1);
  // Years from 1973 to this year, after "----".
  s.Year_List.fill(std::string());
  s.Year_List[0] = "----";
  const int now = platform::os::local_time().year;
  std::vector<std::string> years{"----"};
  // Stops at the current year or when Year_List is full, whichever comes first. 1973 sits at index
  // 1, so 2000 is at index 28; in the combobox, which counts from 1, it is entry 29.
  for (int y = 1973, k = 1; y <= now && k < static_cast<int>(s.Year_List.size()); ++y, ++k) {
    s.Year_List[static_cast<std::size_t>(k)] = ui::format_value(y, "(i4)").value_or(std::string());
    years.push_back(s.Year_List[static_cast<std::size_t>(k)]);
  }
  ui::WListCreate(kDialogDetector, kYearCombo, ui::WidgetKind::Combo, years);
  ui::WListSelect(kYearCombo, 1);
  ui::WListCreate(kDialogDetector, kCycleCombo, ui::WidgetKind::Combo, {"1", "2", "3", "4", "5", "6", "7", "---"});
  // Entry 8 is "---", so no cycle is chosen at first, just as entry 1 of the years is "----".
  ui::WListSelect(kCycleCombo, 8);
  ui::WSpinCreate(kDialogDetector, kReadFrom, 0, 2147483647, 0);
  ui::WSpinCreate(kDialogDetector, kReadTo, 0, 2147483647, 0);
  ui::WListCreate(kDialogDetector, kSpaceCombo, ui::WidgetKind::Combo, {"Detector Space", "Reciprocal Space"});
  ui::WListSelect(kSpaceCombo, 1);
  ui::WListCreate(kDialogDetector, kViewRadio, ui::WidgetKind::Radio, {"H-View", "K-View", "L-View"});
  ui::WListSelect(kViewRadio, 3);
}

}  // namespace

// Undoes Detector_Window_Open: the extra windows go first, then the widgets, their dialog and the
// child window, and the main window is selected before its title screen is drawn.
void Detector_Window_Leave() {
  Detector_Window_State& s = Detector_State();
  auto& mb = ui::backend();
  if (s.Curve_Window > 0) mb.close_child_window(s.Curve_Window);
  if (s.Surface_Window > 0) mb.close_child_window(s.Surface_Window);
  // -1 marks a window that is not open; the tests for a handle above 0 elsewhere rely on it.
  s.Curve_Window = -1;
  s.Surface_Window = -1;
  tavelox::messages::Write_Info_Message(" Leaving 2D mode");
  // Done while the child window still exists, since its handle is needed for the call.
  ui::set_mouse_tracking(s.Detector_Child_Window, false);
  ui::remove_widgets_of(kDialogDetector);
  ui::close_modeless_dialog(kDialogDetector);
  mb.close_child_window(s.Detector_Child_Window);
  ui::WindowSelect(ui::kMainWindow);
  const Detector_Hooks& h = Detector_Hook_Table();
  // The hooks are optional, and an empty one is passed over.
  if (h.show_recent_files_menu != nullptr) h.show_recent_files_menu();
  if (h.set_graph_none != nullptr) h.set_graph_none();
  // Drawing an image changes the frame margins, so they are put back to 0.15 and 0.85 for the next
  // opening.
  s.Frame_Left = 0.15f;
  s.Frame_Right = 0.85f;
  s.Frame_Bottom = 0.15f;
  s.Frame_Top = 0.85f;
  Plot_Title_Screen();
  Plot_Repaint();
}

namespace {

// Draws the image again with the limits kept in a view record. With frame_too the recorded margins
// are restored as well; of these, bottom and top take effect, because Draw_Detector_Image derives
// left and right from the bottom.
void redraw_image_from(int record, bool frame_too) {
  Detector_Window_State& s = Detector_State();
  const Detector_View_Type v = Get_Detector_View(record);
  if (frame_too) {
    s.Frame_Left = v.Frame_X1;
    s.Frame_Right = v.Frame_X2;
    s.Frame_Bottom = v.Frame_Y1;
    s.Frame_Top = v.Frame_Y2;
  }
  Draw_Detector_Image(v.Plot_X1, v.Plot_X2, v.Plot_Y1, v.Plot_Y2);
}

// Picks what belongs on the pane: the title screen until an image is shown, then the image or the
// omega scan by Display_Kind. Other kinds leave the pane as it is.
void redraw_pane(bool frame_too) {
  Detector_Window_State& s = Detector_State();
  if (!s.Image_Shown) {
    Detector_Title_Screen();
  } else if (s.Display_Kind == 0) {
    redraw_image_from(1, frame_too);
  } else if (s.Display_Kind == 1) {
    // Computed again before drawing, so that the curve follows the present numor and intensity
    // scale.
    Compute_Detector_Curve();
    Plot_Detector_Curve();
    s.Image_Shown = true;
  }
}

}  // namespace

// Draws straight to the window and keeps no bitmap, so an expose before the first image has to
// call it again.
void Detector_Title_Screen() {
  Detector_Window_State& s = Detector_State();
  const int pane = detail::pane_handle();
  ui::WindowSelect(pane);
  gfx::IGrSelect(gfx::kTargetWindow, pane);
  gfx::Canvas& c = gfx::canvas();
  const double w = Graph_Frame::Width, h = Graph_Frame::Height;
  c.set_area({0.0f, 0.0f, 1.0f, 1.0f});
  c.set_units({0.0, 0.0, w, h});
  c.clear(gfx::rgb(192, 192, 192));
  c.set_colour(gfx::kBlue);
  c.set_char_size(0.05f, 0.07f);
  c.text(0.5 * w, 0.6 * h, s.Program_Title, gfx::Align::Centre);
  c.set_char_size(0.02f, 0.04f);
  c.text(0.5 * w, 0.5 * h, "2D/3D Image Visualisation of 2D-detectors", gfx::Align::Centre);
  c.set_char_size(0.015f, 0.03f);
  c.text(0.5 * w, 0.2 * h, s.Program_Version + "  " + s.Program_Date, gfx::Align::Centre);
  gfx::present();
}

void Detector_Expose(const ui::Message& m) {
  Detector_Window_State& s = Detector_State();
  // The curve and surface windows are not redrawn on an expose; only the detector's own child
  // window is.
  if (m.window == s.Curve_Window || m.window == s.Surface_Window) return;
  if (m.window != s.Detector_Child_Window) return;
  redraw_pane(true);
}

void Detector_Resize(const ui::Message& m) {
  Detector_Window_State& s = Detector_State();
  if (m.window == s.Detector_Child_Window) {
    // A resize keeps the margins now in use, whereas an expose takes them back from the view
    // record.
    redraw_pane(false);
  } else if (m.window == s.Curve_Window && s.Curve_Window > 0) {
    const int kind = s.Display_Kind;
    // Both curve functions choose their work by Display_Kind, and the curve window is a target
    // only for kind 0. The kind is therefore set to 0 for the two calls and restored after them;
    // otherwise an omega scan would be drawn on the pane.
    s.Display_Kind = 0;
    ui::WindowSelect(s.Curve_Window);
    Compute_Detector_Curve();
    Plot_Detector_Curve();
    s.Display_Kind = kind;
    s.Image_Shown = true;
    // The curve was drawn to its own window, so the pane is selected again before the image is
    // redrawn on it.
    ui::WindowSelect(detail::pane_handle());
    redraw_image_from(1, true);
  }
}

// Hands one message to the part that handles it. The result says whether the loop goes on: false
// comes only from a close request for the detector window or the main window.
bool Detector_Dispatch(const ui::Message& m) {
  Detector_Window_State& s = Detector_State();
  const Detector_Hooks& h = Detector_Hook_Table();
  if (m.type == ui::kMessagePushButton) {
    if (m.window == kDialogDetector) Numor_Dialog_Command(m.value);
    return true;
  }
  if (m.type == ui::kMessageFieldChanged) {
    // The kit's message names the changed field in current (previous is the
    // field edited before it), so the field that changed is current.
    if (m.window == kDialogDetector && m.current != 0) Detector_Field_Changed(m);
    return true;
  }
  switch (m.type) {
    case MessageType::MenuSelect:
      // Without a hook the command is dropped and the loop continues.
      if (h.toolbar_command != nullptr) h.toolbar_command(m);
      return true;
    case MessageType::MouseButtonDown:
    case MessageType::MouseButtonUp:
    case MessageType::MouseMove:
      if (h.mouse_event != nullptr) h.mouse_event(m);
      return true;
    case MessageType::Expose:
      Detector_Expose(m);
      return true;
    case MessageType::Resize:
      Detector_Resize(m);
      return true;
    case MessageType::CloseRequest:
      // The main window's close (the end of a script, or the program asked
      // to end) leaves the detector window too, so the program can go on.
      if (m.window == s.Detector_Child_Window || m.window == ui::kMainWindow) return false;
      // The handle is also tested to be above 0, so that the -1 of a closed window cannot match.
      // Setting it back to -1 after closing keeps Detector_Window_Leave from closing the window a
      // second time.
      if (m.window == s.Curve_Window && s.Curve_Window > 0) {
        ui::backend().close_child_window(s.Curve_Window);
        s.Curve_Window = -1;
        ui::WindowSelect(detail::pane_handle());
      } else if (m.window == s.Surface_Window && s.Surface_Window > 0) {
        ui::backend().close_child_window(s.Surface_Window);
        s.Surface_Window = -1;
        ui::WindowSelect(detail::pane_handle());
      }
      return true;
    default:
      return true;
  }
}

// The order matters: the dialog must be on screen before its widgets are made, and the field
// states are set last because they have no effect while the dialog is not shown.
void Detector_Window_Open() {
  Detector_Window_State& s = Detector_State();
  s.Detector_Child_Window = ui::backend().open_child_window("Graphics in 2D", 1000);
  ui::show_modeless_dialog(kDialogDetector);
  create_widgets();
  s.Detector_Panes = {kDialogDetector, s.Detector_Child_Window};
  for (int f : kGreyedAtOpening) detail::field_state(f, false);
  for (int f : kNumorControls) detail::field_state(f, false);
  detail::set_lamp(kLampRed);
  Reset_Detector_View(1);
  Detector_View_Type v;
  // The same units that Draw_Detector_Image records, so view 1 already has them before the first
  // image.
  v.Units_X2 = static_cast<float>(Graph_Frame::Width);
  v.Units_Y2 = static_cast<float>(Graph_Frame::Height);
  Set_Detector_View(1, v);
  // With no image shown, an expose or a resize draws the title screen and does not try to read an
  // image.
  s.Image_Shown = false;
  s.Display_Kind = 0;
  s.Aux_Plot = 0;
  s.Intensity_Scale = 0;
  s.Select_Mode = 0;
  s.Surface_Window = -1;
  s.Curve_Window = -1;
  Detector_Title_Screen();
  ui::set_mouse_tracking(s.Detector_Child_Window, true);
}

void Detector_Window_Main() {
  Detector_Window_Open();
  // The body is empty because waiting and handling both happen in the condition; the first false
  // result ends the loop, and the window is then taken down.
  while (Detector_Dispatch(ui::wait_message())) {
  }
  Detector_Window_Leave();
}

}  // namespace plot::views::detector
