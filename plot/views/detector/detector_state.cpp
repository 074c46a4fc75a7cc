// The detector window's module data, its table of drawing coordinate
// systems, the hooks into the shell, the dialog resources and the field
// access of dialog 165.
#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "foundations/messages.h"
#include "platform/gfx/gfx_kit.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "plot/views/detector/detector_internal.h"
#include "plot/views/detector/detector_maps.h"
#include "plot/views/detector/detector_operations.h"
#include "plot/views/detector/detector_readout.h"
#include "plot/views/detector/detector_surface.h"
#include "plot/views/detector/detector_window.h"

namespace plot::views::detector {

namespace ui = platform::ui;

// Lives outside Detector_Window_State, so assigning a fresh state does not clear it.
// Reset_Detector_State has to do that separately.
bool Detector_Data_Loaded = false;

namespace {

void default_style(Detector_Window_State& s);

// Built on the first call. The lambda applies the style once, because a plain
// Detector_Window_State has an empty title and no band colours; code that replaces the whole state
// must call default_style again.
Detector_Window_State& state_storage() {
  static Detector_Window_State s = [] {
    Detector_Window_State d;
    default_style(d);
    return d;
  }();
  return s;
}
Detector_View_Table& views_storage() {
  static Detector_View_Table t{};
  return t;
}
// Starts with all hooks null. The window's own views enter only through Set_Detector_Hooks or
// Reset_Detector_State, so a reader of the table before either call finds empty pointers.
Detector_Hooks& hooks_storage() {
  static Detector_Hooks h;
  return h;
}

// The contour preferences' default custom colours, (r, g, b) each.
constexpr int kDefaultBands[20][3] = {{0, 0, 191},    {0, 0, 251},     {23, 23, 255},  {62, 62, 255},  {31, 131, 184},
                                      {78, 176, 214}, {128, 128, 255}, {3, 222, 222},  {103, 254, 213}, {10, 245, 169},
                                      {10, 245, 128}, {16, 248, 33},   {135, 222, 18}, {199, 247, 53}, {234, 234, 0},
                                      {255, 255, 0},  {255, 62, 62},   {255, 60, 60},  {255, 0, 0},    {223, 0, 0}};

void default_style(Detector_Window_State& s) {
  s.Band_Colours.clear();
  // Packs red in the lowest byte, then green, then blue: (23, 23, 255) becomes 23 + 5888 +
  // 16711680 = 16717591. The list is cleared first, so a second call does not double the bands.
  for (const auto& c : kDefaultBands) s.Band_Colours.push_back(c[0] + 256 * c[1] + 65536 * c[2]);
  s.Contour_Title = "Plot 2D contour multi file";
}

ui::ControlResource control(int number, ui::ControlKind kind, std::string caption = {}, bool enabled = true) {
  ui::ControlResource c;
  c.number = number;
  c.kind = kind;
  c.caption = std::move(caption);
  c.enabled = enabled;
  return c;
}
// Sets the lower limit only; the upper one stays as ControlResource gives it. Callers pass INT_MIN
// for a field without a lower limit of its own.
ui::ControlResource integer_field(int number, int minimum = 0) {
  ui::ControlResource c = control(number, ui::ControlKind::Integer);
  c.minimum = minimum;
  return c;
}

}  // namespace

Detector_Window_State& Detector_State() { return state_storage(); }
Detector_View_Table& Detector_Views() { return views_storage(); }

namespace {
// A view hook left empty is the window's own view.
Detector_Hooks with_own_views(Detector_Hooks h) noexcept {
  if (h.toolbar_command == nullptr) h.toolbar_command = &Detector_Toolbar_Command;
  if (h.mouse_event == nullptr) h.mouse_event = &Detector_Mouse_Event;
  // A lambda without captures converts to the plain function pointer that the hook holds.
  if (h.attach_toolbar == nullptr) h.attach_toolbar = [] { Attach_Detector_Toolbar(); };
  if (h.plot_contour == nullptr) h.plot_contour = &Plot_Detector_Contour;
#if TAVELOX_DETECTOR_SURFACE
  if (h.plot_surface == nullptr) h.plot_surface = &Plot_Detector_Surface;
#endif
  return h;
}
}  // namespace

// Replaces the whole table. A hook set by an earlier call and left empty in this one falls back to
// the window's own view, or to null where there is none.
void Set_Detector_Hooks(const Detector_Hooks& hooks) noexcept { hooks_storage() = with_own_views(hooks); }
const Detector_Hooks& Detector_Hook_Table() noexcept { return hooks_storage(); }

void Reset_Detector_View(int n) {
  // View numbers run from 1 to 3 and map to entries 0 to 2. Any other number is ignored without a
  // message.
  if (n >= 1 && n <= 3) views_storage()[static_cast<std::size_t>(n - 1)] = Detector_View_Type{};
}
// Returns a copy, so changes reach the table only through Set_Detector_View. A number outside 1 to
// 3 yields the default record, which the caller cannot tell from a view that was just reset.
Detector_View_Type Get_Detector_View(int n) {
  return n >= 1 && n <= 3 ? views_storage()[static_cast<std::size_t>(n - 1)] : Detector_View_Type{};
}
void Set_Detector_View(int n, const Detector_View_Type& v) {
  if (n >= 1 && n <= 3) views_storage()[static_cast<std::size_t>(n - 1)] = v;
}

std::vector<ui::DialogResource> Detector_Dialog_Resources() {
  using K = ui::ControlKind;
  ui::DialogResource d;
  d.id = kDialogDetector;
  d.caption = "Graphics in 2D";
  auto& c = d.controls;
  // Labels carry numbers of their own (3000 on), so that no field's number
  // is taken; each stands before its field. The comboboxes, the spin fields
  // of the read range and the view buttons are widgets of the dialog and
  // carry their texts in their items.
  int label = 3000;
  // Numbers are handed out in order of the calls, so a label inserted in the middle shifts all
  // later ones. The 13 labels take 3000 to 3012, clear of the 3100 and 3200 numbers used in the
  // other two dialogs.
  auto add_label = [&](std::string text) { c.push_back(control(label++, K::Label, std::move(text))); };
  c.push_back(control(kLoadSettings, K::CheckBox, "Load instrument settings"));
  // The file field and its button start disabled, matching Load_Instrument_Settings, which is
  // false in a fresh state.
  c.push_back(control(kInstrumentFile, K::Text, {}, false));
  c.push_back(control(kInstrumentFileButton, K::PushButton, "...", false));
  add_label("Numor:");
  c.push_back(integer_field(kSearchNumor));
  c.push_back(control(kSearchButton, K::PushButton, "Search"));
  add_label("Data directory:");
  c.push_back(control(kDataDirectory, K::Text));
  c.push_back(control(kDataDirectoryButton, K::PushButton, "..."));
  add_label("Numor initial:");
  // Both numor limits accept -1 as their lowest value, unlike the search field above, which stops
  // at 0.
  c.push_back(integer_field(kNumorInitial, -1));
  add_label("Numor final:");
  c.push_back(integer_field(kNumorFinal, -1));
  c.push_back(control(kReadButton, K::PushButton, "Read"));
  // The lamp is a disabled text field, so the user cannot type in it; set_lamp writes its text.
  c.push_back(control(kReadLamp, K::Text, {}, false));
  add_label("Display Numor");
  // No lower limit is set in the resource, because the valid range depends on what has been read.
  // It is given later through set_range and applied by keep_in_range.
  c.push_back(integer_field(kDisplayNumor, INT_MIN));
  c.push_back(control(kFirstNumor, K::PushButton, "|<"));
  c.push_back(control(kPreviousNumor, K::PushButton, "<"));
  c.push_back(control(kNextNumor, K::PushButton, ">"));
  c.push_back(control(kLastNumor, K::PushButton, ">|"));
  add_label("Display Frames");
  c.push_back(integer_field(kDisplayFrame, INT_MIN));
  c.push_back(control(kFirstFrame, K::PushButton, "<<"));
  c.push_back(control(kPreviousFrame, K::PushButton, "<"));
  c.push_back(control(kNextFrame, K::PushButton, ">"));
  c.push_back(control(kLastFrame, K::PushButton, ">>"));
  c.push_back(control(kMaximumFrame, K::PushButton, "^"));
  add_label("Header:");
  c.push_back(control(kHeaderField, K::Text));
  add_label("Title:");
  c.push_back(control(kTitleField, K::Text));
  add_label("Reflection:");
  c.push_back(control(kReflectionField, K::Text));
  add_label("Angles:");
  c.push_back(control(kAnglesField, K::Text));
  add_label("N. Frames:");
  c.push_back(integer_field(kFramesField, INT_MIN));
  add_label("Scan Type:");
  c.push_back(control(kScanTypeField, K::Text));
  add_label("Wavelength:");
  c.push_back(control(kWavelengthField, K::Text));
  c.push_back(control(kAcceptView, K::PushButton, "Accept View"));
  c.push_back(control(kProjection, K::PushButton, "Projection"));
  c.push_back(control(kReadUB, K::PushButton, "Read UB-matrix"));
  c.push_back(control(kPreferencesButton, K::PushButton, "Preferences"));

  ui::DialogResource p;
  p.id = kDialogProgress;
  p.caption = "Reading Numors...";
  // Only the scale texts are listed. The bar, kProgressBar, is no control of this resource;
  // put_int has a branch for progress widgets.
  p.controls = {control(3100, K::Label, "0%"), control(3101, K::Label, "50%"), control(3102, K::Label, "100%")};

  ui::DialogResource u;
  u.id = kDialogUB;
  u.caption = "Reading UB-Matrix";
  u.controls = {control(3200, K::Label, "Busing-Levy UB-matrix (you may paste the matrix from an editor)"),
                control(kUBText, K::Text),
                control(3201, K::Label,
                        "The components of a*, b* and c* with respect to Cartesian axes are the columns of the matrix"),
                control(ui::kButtonOk, K::PushButton, "OK"), control(ui::kButtonCancel, K::PushButton, "Cancel")};
  return {d, p, u};
}

void Reset_Detector_State() {
  // The style must follow the assignment, since the fresh state has no bands and would wipe any
  // set before. The hooks come back filled with the window's own views, not null.
  state_storage() = Detector_Window_State{};
  default_style(state_storage());
  views_storage() = Detector_View_Table{};
  hooks_storage() = with_own_views(Detector_Hooks{});
  Detector_Data_Loaded = false;
  detail::reset_field_ranges();
  Reset_Detector_Maps();
  Reset_Detector_Readout();
  Reset_Detector_Operations();
#if TAVELOX_DETECTOR_SURFACE
  Reset_Detector_Surface();
#endif
}

namespace detail {

namespace {
// Looked up afresh on each call and null while the dialog is not open, so every user of it tests
// the pointer.
ui::Dialog* dialog165() { return ui::modeless_dialog(kDialogDetector); }
}  // namespace

// A widget with this number takes precedence over a dialog field. With neither present the value
// is dropped silently.
void put_int(int control, int value) {
  if (ui::find_widget(control) != nullptr) {
    const ui::Widget* w = ui::find_widget(control);
    if (w->kind == ui::WidgetKind::Spin || w->kind == ui::WidgetKind::Progress) {
      // Widens the range just enough to hold the value before putting it: 12 in a range of 1 to 10
      // makes it 1 to 12. The limits are not narrowed again here.
      if (value < w->minimum || value > w->maximum) ui::WPutRange(control, std::min(value, w->minimum), std::max(value, w->maximum));
      ui::WPutValue(control, value);
    } else {
      // For the other widget kinds the value is the item to select, not a number to show.
      ui::WListSelect(control, value);
    }
    return;
  }
  if (ui::Dialog* d = dialog165(); d != nullptr && d->put_integer(control, value))
    ui::refresh_modeless_field(kDialogDetector, control);
}

// Writes to dialog fields only; unlike put_int it does not look for a widget of that number.
void put_text(int control, std::string_view text) {
  if (ui::Dialog* d = dialog165(); d != nullptr && d->put_string(control, text))
    ui::refresh_modeless_field(kDialogDetector, control);
}

// An empty result means that there was nothing to read, which callers must keep apart from a field
// holding 0.
std::optional<int> get_int(int control) {
  if (ui::find_widget(control) != nullptr) return ui::WGetValue(control);
  if (ui::Dialog* d = dialog165()) return d->get_integer(control);
  return std::nullopt;
}

std::optional<std::string> get_text(int control) {
  if (ui::Dialog* d = dialog165()) return d->get_string(control);
  return std::nullopt;
}

// Same order as put_int: widget first, then dialog field, and no effect when neither exists.
void field_state(int control, bool enabled) {
  if (ui::find_widget(control) != nullptr) {
    ui::WFieldEnable(control, enabled);
    return;
  }
  if (dialog165() != nullptr) ui::modeless_field_state(kDialogDetector, control, enabled);
}

std::optional<bool> field_enabled(int control) {
  if (const ui::Widget* w = ui::find_widget(control)) return w->enabled;
  if (ui::Dialog* d = dialog165()) return d->enabled(control);
  return std::nullopt;
}

// The ranges given to integer fields of the dialog (the kit keeps a
// dialog field's range as its resource gives it, so the window keeps them).
std::map<int, std::pair<int, int>>& field_ranges() {
  static std::map<int, std::pair<int, int>> m;
  return m;
}

void set_range(int control, int minimum, int maximum) {
  if (ui::find_widget(control) != nullptr) {
    ui::WPutRange(control, minimum, maximum);
    return;
  }
  // A reversed range is ignored and the former one stays, because std::clamp in keep_in_range
  // needs the minimum not to exceed the maximum.
  if (minimum <= maximum) field_ranges()[control] = {minimum, maximum};
}

// A widget reports its own present limits, including any widening by put_int. A dialog field has a
// range only after set_range has stored one; until then the result is empty and keep_in_range
// leaves the field alone.
std::optional<std::pair<int, int>> field_range(int control) {
  if (const ui::Widget* w = ui::find_widget(control)) return std::pair<int, int>{w->minimum, w->maximum};
  const auto it = field_ranges().find(control);
  if (it == field_ranges().end()) return std::nullopt;
  return it->second;
}

void keep_in_range(int control) {
  const std::optional<int> v = get_int(control);
  const std::optional<std::pair<int, int>> r = field_range(control);
  if (!v.has_value() || !r.has_value()) return;
  const int kept = std::clamp(*v, r->first, r->second);
  // Writes back only a changed value: with a range of 1 to 20, 35 becomes 20, while 7 causes no
  // write and no refresh.
  if (kept != *v) put_int(control, kept);
}

void reset_field_ranges() { field_ranges().clear(); }

void set_lamp(int colour) {
  // The colour is stored even when dialog 165 is closed and put_text has no effect. On screen only
  // green shows a text; every other colour empties the field.
  Detector_State().Lamp_Colour = colour;
  put_text(kReadLamp, colour == kLampGreen ? "read" : "");
}

void error_box(std::string_view text) { tavelox::messages::Error_Stop_Message(text); }
void info_box(std::string_view text) { tavelox::messages::Write_Info_Message(text); }

// Entry 1 is the graphics pane, entry 0 the control dialog's number. The surface view selects this
// pane again when it ends.
int pane_handle() { return Detector_State().Detector_Panes[1]; }

}  // namespace detail

}  // namespace plot::views::detector
