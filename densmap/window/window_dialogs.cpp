// The dialog windows and the mouse of gdensmap's map display.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "densmap/densmap.h"
#include "densmap/window/densmap_window_dialogs.h"
#include "densmap/window/densmap_window_draw.h"
#include "densmap/window/densmap_window_sections.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"

namespace densmap::window {

namespace ui = platform::ui;

namespace {

// The builder behind label, field and button. It leaves the other members at their defaults, among
// them beside, which Display_Dialog_Resources sets afterwards.
ui::ControlResource control(int number, ui::ControlKind kind, std::string caption, std::string text = {}) {
  ui::ControlResource c;
  c.number = number;
  c.kind = kind;
  c.caption = std::move(caption);
  c.text = std::move(text);
  return c;
}
ui::ControlResource label(int number, std::string caption) { return control(number, ui::ControlKind::Label, std::move(caption)); }
ui::ControlResource field(int number, std::string caption, std::string text = {}) {
  return control(number, ui::ControlKind::Text, std::move(caption), std::move(text));
}
ui::ControlResource button(int number, std::string caption) {
  return control(number, ui::ControlKind::PushButton, std::move(caption));
}

// A real as the kit writes it with format ("(f8.3)"), blanks trimmed.
std::string real_text(double value, const char* format) {
  // If the kit cannot write the value in this format, std::to_string steps in with six decimals.
  // Zero with "(f6.4)" reads "0.0000".
  const auto t = ui::format_value(value, format);
  return t ? densmap::detail::trim(*t) : std::to_string(value);
}

// A real typed into a field: the whole text a number, nothing otherwise.
std::optional<float> read_real(std::string_view text) {
  const std::string t = densmap::detail::trim(text);
  if (t.empty()) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  // The end pointer must reach the terminator, so "1.5x" is refused as a whole and not read as
  // 1.5. The finite test also turns away "nan", "inf" and overflowing text such as "1e999".
  if (end == t.c_str() || *end != '\0' || !std::isfinite(v)) return std::nullopt;
  return static_cast<float>(v);
}
// A missing text and a text that is not a number both come back empty, so callers answer them with
// the same message.
std::optional<float> dialog_real(int control) {
  const auto t = ui::WDialogGetString(control);
  return t ? read_real(*t) : std::nullopt;
}

// The numbers of a text (blanks or commas between them); nothing when a
// word is not a number.
std::optional<std::vector<float>> numbers_of(std::string_view text) {
  // "0.5, 0 1" becomes "0.5  0 1" and yields three numbers, since runs of blanks are skipped. An
  // empty or blank text yields an empty list and not a failure, a difference Define_Plane_Dialog
  // relies on.
  std::string t(text);
  std::replace(t.begin(), t.end(), ',', ' ');
  std::vector<float> out;
  std::size_t i = 0;
  while (i < t.size()) {
    while (i < t.size() && t[i] == ' ') ++i;
    if (i >= t.size()) break;
    const std::size_t j = t.find(' ', i);
    const auto v = read_real(t.substr(i, j == std::string::npos ? std::string::npos : j - i));
    if (!v) return std::nullopt;
    out.push_back(*v);
    i = j == std::string::npos ? t.size() : j;
  }
  return out;
}

ui::GridColumn column_of(ui::CellKind kind, std::string caption, std::string format = {}) {
  ui::GridColumn c;
  c.kind = kind;
  c.caption = std::move(caption);
  c.format = std::move(format);
  return c;
}

// The kit's colours have red in the high byte, the display state has it in the low one. 0xFF8000
// becomes 255 + 256 * 128 + 0 = 33023.
int pack(int rgb_kit) {  // 0xRRGGBB -> red + 256 green + 65536 blue
  return ((rgb_kit >> 16) & 255) + 256 * ((rgb_kit >> 8) & 255) + 65536 * (rgb_kit & 255);
}
// The inverse of pack: 33023 gives 0xFF8000 again. Green is the middle byte in both forms, so it
// is masked without a shift.
int unpack(int packed) {  // red + 256 green + 65536 blue -> 0xRRGGBB
  return ((packed & 255) << 16) | (packed & 0xFF00) | ((packed >> 16) & 255);
}

// Level dialog: the pairs offered and the unit they are shown in.
struct Level_Offer {
  // The sigma pair changes its unit on the way: Levels_Dialog fills it in density units and then
  // divides it by the map's sigma for display.
  float density_min = 0, density_max = 0, sigma_min = 0, sigma_max = 0;
};

void put_level_pair(const Level_Offer& o, bool sigma) {
  const Map_Display_State_Type& d = Map_Display_State();
  const float lo = sigma ? o.sigma_min : o.density_min, hi = sigma ? o.sigma_max : o.density_max;
  // The increment follows the count held in the state, not what the spin field shows at the
  // moment. The lower bound of 1 avoids a division by zero; a range from 0 to 2 with 10 levels
  // shows 0.2.
  const int n = std::max(1, d.Level_Count);
  ui::WGridPutCellReal(kLevelRange, 1, 1, lo, "(f12.4)");
  ui::WGridPutCellReal(kLevelRange, 2, 1, hi, "(f12.4)");
  ui::WGridPutCellReal(kLevelRange, 3, 1, std::fabs(hi - lo) / static_cast<float>(n), "(f12.4)");
}

// Levels count from 1, so level 0 would wrap to a huge index. Set 3 is built from the user's three
// arrays in the layout of pack; other sets are left to Level_Set_Colour.
int colour_of_set(int set, int level) {
  const Map_Display_State_Type& d = Map_Display_State();
  const auto k = static_cast<std::size_t>(level - 1);
  return set == 3 ? d.User_Red[k] + 256 * d.User_Green[k] + 65536 * d.User_Blue[k] : Level_Set_Colour(set, level);
}

// Returning a reference lets the setter and the reset replace the function in place. Being
// thread_local, a function set on one thread is not seen by another.
std::function<void()>& shower() {
  thread_local std::function<void()> f;
  return f;
}

// A refused entry: the message shown while the dialog stays.
void refuse(std::string_view text) {
  // The error is handed over before the shower runs, so the shower finds it already there. The
  // test matters because calling an empty std::function throws.
  Show_Error(text);
  if (shower()) shower()();
}

}  // namespace

void Set_Message_Shower(std::function<void()> f) { shower() = std::move(f); }
void Reset_Display_Dialogs() { shower() = nullptr; }

// The beside links below address controls by their position in the list. Putting a control in
// front of a linked one shifts the index and ties the widget to the wrong heading.
std::vector<ui::DialogResource> Display_Dialog_Resources() {
  std::vector<ui::DialogResource> out;
  out.push_back({kLevelDialog, "Level Density",
                 {label(1087, "Number of levels:"), control(1181, ui::ControlKind::Group, "Range"),
                  button(ui::kButtonOk, "OK"), button(ui::kButtonCancel, "Cancel"),
                  button(kLevelColoursButton, "Colours"), button(kLevelStyleButton, "Style")}});
  // The spin field of the count beside its label; under "Range" the unit's
  // radio group, the grid of the range right after it.
  out.back().controls[0].beside = kLevelCount;
  out.back().controls[1].beside = kLevelUnit;
  out.push_back({kLevelColourDialog, "Levels Colours",
                 {label(1219, "Level of the user set:"), button(kFirstSwatch, "Colour..."), button(ui::kButtonOk, "OK"),
                  button(ui::kButtonCancel, "Cancel")}});
  out.back().controls[0].beside = kSwatchLevel;
  out.push_back({kLevelTypeDialog, "Levels Type",
                 {control(1251, ui::ControlKind::Group, "Level"), control(1252, ui::ControlKind::Group, "Width"),
                  button(ui::kButtonOk, "OK"), button(kStyleFinish, "Finish"), button(ui::kButtonCancel, "Cancel")}});
  // Each spin field under its heading (both headings came first, then both fields).
  out.back().controls[0].beside = kStyleLevel;
  out.back().controls[1].beside = kStyleWidth;
  // Numbers 1071 to 1073 are the minima and 1074 to 1076 the maxima. put_limits and Limits_Dialog
  // reorder them to the layout of Map_Limits, so a renumbering must reach both.
  out.push_back({kLimitsDialog, "Limits of Fourier Map",
                 {label(1077, "Minimum:"), field(1071, "X"), field(1072, "Y"), field(1073, "Z"), label(1078, "Maximum:"),
                  field(1074, "X"), field(1075, "Y"), field(1076, "Z"), button(ui::kButtonOk, "OK"),
                  button(ui::kButtonCancel, "Cancel")}});
  out.push_back({kSumDialog, "Adding Layers",
                 {control(1116, ui::ControlKind::Group, "Active View Direction"), field(1115, "From:"),
                  field(1173, "To:"), button(ui::kButtonOk, "OK"), button(ui::kButtonCancel, "Cancel")}});
  // The point fields need consecutive numbers, because Define_Plane_Dialog reaches them as 1095 +
  // i. The radius has its starting text here and the dialog function does not write one.
  out.push_back({kPlaneDialog, "Plane defined by 3 points",
                 {field(1095, "P1"), field(1096, "P2"), field(1097, "P3"), field(1059, "Visualization radius:", "5.00"),
                  button(ui::kButtonOk, "OK"), button(ui::kButtonCancel, "Cancel")}});
  out.push_back({kIsoLevelDialog, "IsoSurface Level",
                 {field(1256, "Sigma Level:"), button(ui::kButtonOk, "OK"), button(ui::kButtonCancel, "Cancel")}});
  // The range caption holds a single byte above ASCII. Its hex escape ends at the closing bracket;
  // a hex digit right after it would be taken into the escape.
  out.push_back({kIsoLimitsDialog, "IsoSurface Limits",
                 {control(1264, ui::ControlKind::Group, "Central Point"), field(1261, "x/a", "0.0000"),
                  field(1262, "y/b", "0.0000"), field(1263, "z/c", "0.0000"), field(1260, "Range (\xC5)", "3.00"),
                  button(ui::kButtonOk, "OK"), button(ui::kButtonCancel, "Cancel")}});
  return out;
}

// ---------------------------------------------------------------------------
// Levels, colours and line types
// ---------------------------------------------------------------------------

namespace {

// Asks for the level until OK comes with a number or another button ends the dialog. The state is
// not written here: Apply_Iso_Level gets the value and its result decides whether the view is
// redrawn.
void iso_level_dialog() {
  Map_Display_State_Type& d = Map_Display_State();
  if (!ui::WDialogLoad(kIsoLevelDialog)) return;
  ui::WDialogPutString(1256, real_text(d.Iso_Sigma_Level, "(f4.1)"));
  for (;;) {
    if (ui::WDialogShow() != ui::kButtonOk) {
      ui::WDialogUnload();
      return;
    }
    const auto v = dialog_real(1256);
    if (!v) {
      refuse("Sigma Level: is not a number");
      continue;
    }
    ui::WDialogUnload();
    if (Apply_Iso_Level(*v)) Redraw_View();
    return;
  }
}

}  // namespace

void Levels_Dialog() {
  Map_Display_State_Type& d = Map_Display_State();
  const Density_Map_Data_Type& m = Density_Map_Data();
  // Mode 4 shows an isosurface, which has one level and no range, so it gets its own dialog.
  if (d.Display_Mode == 4) {
    iso_level_dialog();
    return;
  }
  // Kept for Cancel and for closing the window, since the state is changed while the dialog is
  // still open.
  const int kept_count = d.Level_Count;
  const bool kept_sigma = d.Sigma_Levels, kept_user = d.User_Level_Range;
  Level_Offer o;
  if (d.User_Level_Range) {
    o = {d.Density_Level_Min, d.Density_Level_Max, d.Sigma_Level_Min, d.Sigma_Level_Max};
  } else {
    // The extremes start reversed, so the first map value replaces both.
    float lo = 3.4028235e38f, hi = -3.4028235e38f;
    for (float v : m.Extended_Map) lo = std::min(lo, v), hi = std::max(hi, v);
    o = {lo, hi, lo, hi};
  }
  // Copied before the division below, so the kept sigma pair is in density units. That is also the
  // unit OK stores it in: with a sigma of 0.5, a stored 1.5 is shown as 3.0 and goes back as 1.5.
  const Level_Offer kept = o;
  // A map without spread shows and takes its sigma pair in density units.
  const float sigma = m.Map_Sigma != 0.0f ? m.Map_Sigma : 1.0f;
  o.sigma_min /= sigma, o.sigma_max /= sigma;
  d.Sigma_Level_Min = o.sigma_min, d.Sigma_Level_Max = o.sigma_max;
  d.Density_Level_Min = o.density_min, d.Density_Level_Max = o.density_max;

  // The widgets first: the dialog shows those of its number.
  ui::WSpinCreate(kLevelDialog, kLevelCount, 1, kMaxLevels, std::clamp(d.Level_Count, 1, kMaxLevels));
  ui::WListCreate(kLevelDialog, kLevelUnit, ui::WidgetKind::Radio, {"Density Values", "Sigma Values"});
  ui::WGridCreate(kLevelDialog, kLevelRange,
                  {column_of(ui::CellKind::Real, "Minimum:", "(f12.4)"), column_of(ui::CellKind::Real, "Maximum:", "(f12.4)"),
                   column_of(ui::CellKind::Real, "Increment:", "(f12.4)")},
                  1, 1);
  ui::WGridStateCell(kLevelRange, 3, 1, true);  // shown only
  // List entries count from 1: entry 1 is density, entry 2 sigma. The tests for 2 further down
  // depend on this order.
  ui::WListSelect(kLevelUnit, d.Sigma_Levels ? 2 : 1);
  put_level_pair(o, d.Sigma_Levels);
  // The widgets were created ahead of the dialog, so they must be removed by hand when it does not
  // open.
  if (!ui::show_modeless_dialog(kLevelDialog)) {
    ui::remove_widgets_of(kLevelDialog);
    return;
  }
  // Line styles can be edited just in display mode 1; in the others the button is switched off.
  if (d.Display_Mode != 1) ui::modeless_field_state(kLevelDialog, kLevelStyleButton, false);
  bool done = false;
  while (!done) {
    const ui::Message msg = ui::wait_message();
    if (msg.type == ui::kMessageFieldChanged && msg.current == kLevelUnit) {
      const auto unit = ui::WGetValue(kLevelUnit);
      // A change of unit starts the fields afresh: the count returns to the one in the state and
      // the range to the offered pair, so numbers typed under the other unit are dropped.
      ui::WPutValue(kLevelCount, std::clamp(d.Level_Count, 1, kMaxLevels));
      put_level_pair(o, unit && *unit == 2);
    } else if (msg.type == ui::kMessagePushButton && msg.window == kLevelDialog) {
      // The two inner dialogs store their own results at once. Cancel in this dialog does not take
      // those back, as it restores the count, the ranges and the two flags alone.
      if (msg.value == kLevelColoursButton) {
        Level_Colours_Dialog();
      } else if (msg.value == kLevelStyleButton) {
        Level_Styles_Dialog();
      } else if (msg.value == ui::kButtonOk) {
        const auto n = ui::WGetValue(kLevelCount);
        const auto unit = ui::WGetValue(kLevelUnit);
        const auto lo = ui::WGridGetCellReal(kLevelRange, 1, 1), hi = ui::WGridGetCellReal(kLevelRange, 2, 1);
        // A cell can fail to answer or hold the kit's undefined value; both are refused. Nothing
        // has been stored at this point, so the loop can simply go on with the dialog open.
        if (!lo || !hi || *lo == ui::kUndefinedReal || *hi == ui::kUndefinedReal) {
          refuse("The minimum and the maximum of the levels must be numbers");
          continue;
        }
        if (n) d.Level_Count = std::clamp(*n, 1, kMaxLevels);
        if (unit && *unit == 2) {
          // The grid shows multiples of sigma while the state keeps density units: 3.0 typed with
          // a sigma of 0.5 is stored as 1.5.
          d.Sigma_Level_Min = static_cast<float>(*lo) * sigma;
          d.Sigma_Level_Max = static_cast<float>(*hi) * sigma;
          d.Sigma_Levels = true;
        } else {
          d.Density_Level_Min = static_cast<float>(*lo);
          d.Density_Level_Max = static_cast<float>(*hi);
          d.Sigma_Levels = false;
        }
        // From now on the dialog offers the stored pairs instead of searching the map for its
        // extremes.
        d.User_Level_Range = true;
        done = true;
      } else if (msg.value == ui::kButtonCancel) {
        d.Level_Count = kept_count;
        d.Density_Level_Min = kept.density_min, d.Density_Level_Max = kept.density_max;
        d.Sigma_Level_Min = kept.sigma_min, d.Sigma_Level_Max = kept.sigma_max;
        d.Sigma_Levels = kept_sigma, d.User_Level_Range = kept_user;
        done = true;
      }
    } else if (msg.type == ui::MessageType::CloseRequest && msg.window == kLevelDialog) {
      // Closing the window counts as Cancel, so this must restore the same values as the branch
      // above.
      d.Level_Count = kept_count;
      d.Density_Level_Min = kept.density_min, d.Density_Level_Max = kept.density_max;
      d.Sigma_Level_Min = kept.sigma_min, d.Sigma_Level_Max = kept.sigma_max;
      d.Sigma_Levels = kept_sigma, d.User_Level_Range = kept_user;
      done = true;
    } else if (msg.type == ui::MessageType::None) {
      done = true;  // the message source ended
    }
  }
  ui::remove_widgets_of(kLevelDialog);
  ui::close_modeless_dialog(kLevelDialog);
  // Reached by Cancel too, so that changes made in the colour or style dialog show up.
  Redraw_View();
}

void Level_Colours_Dialog() {
  Map_Display_State_Type& d = Map_Display_State();
  if (!ui::WDialogLoad(kLevelColourDialog)) return;
  // Edits go to this packed copy and reach the state on OK, so Cancel needs no undoing.
  std::array<int, kMaxLevels> work{};
  for (int k = 1; k <= kMaxLevels; ++k) work[static_cast<std::size_t>(k - 1)] = colour_of_set(3, k);
  ui::WListCreate(kLevelColourDialog, kColourSet, ui::WidgetKind::Radio, {"Use Set #1", "Use Set #2", "Use Set User"});
  // The position in the list is the set number itself, with the user set as 3.
  ui::WListSelect(kColourSet, std::clamp(d.Level_Colour_Set, 1, 3));
  ui::WSpinCreate(kLevelColourDialog, kSwatchLevel, 1, kMaxLevels, 1);
  // The swatches of the user set: one cell per level in its colour.
  ui::WGridCreate(kLevelColourDialog, kSwatchGrid, {column_of(ui::CellKind::Text, "Colour")}, kMaxLevels, kMaxLevels);
  for (int k = 1; k <= kMaxLevels; ++k) {
    ui::WGridLabelRow(kSwatchGrid, k, std::to_string(k));
    ui::WGridStateCell(kSwatchGrid, 1, k, true);
    // Until the user has defined colours the swatches stay in the default colour, although work
    // already holds values.
    if (d.User_Colours_Defined)
      ui::WGridColourCell(kSwatchGrid, 1, k, ui::kDefaultColour, unpack(work[static_cast<std::size_t>(k - 1)]));
  }
  const int before = d.Level_Colour_Set;
  bool edited = false, ok = false;
  for (;;) {
    const int pressed = ui::WDialogShow();
    if (pressed == kFirstSwatch) {
      const auto set = ui::WGetValue(kColourSet);
      // The choice is read from the list and not from the state, so selecting the user set takes
      // effect for the swatches before OK.
      if (!set || *set != 3) continue;  // the swatches answer only for the user set
      const int k = std::clamp(ui::WGetValue(kSwatchLevel).value_or(1), 1, kMaxLevels);
      // The kit's colour picker speaks 0xRRGGBB and work is packed, hence unpack going in and pack
      // coming back.
      const auto chosen = ui::WSelectColour("Level " + std::to_string(k), unpack(work[static_cast<std::size_t>(k - 1)]));
      if (chosen) {
        work[static_cast<std::size_t>(k - 1)] = pack(*chosen);
        ui::WGridColourCell(kSwatchGrid, 1, k, ui::kDefaultColour, *chosen);
        edited = true;
      }
      continue;
    }
    ok = pressed == ui::kButtonOk;
    break;
  }
  int chosen_set = d.Level_Colour_Set;
  if (ok) {
    // The set has to be read before the widgets are removed. A missing or out-of-range answer
    // keeps the set in force.
    const auto set = ui::WGetValue(kColourSet);
    chosen_set = set && *set >= 1 && *set <= 3 ? *set : d.Level_Colour_Set;
  }
  ui::remove_widgets_of(kLevelColourDialog);
  ui::WDialogUnload();
  if (!ok) return;
  d.Level_Colour_Set = chosen_set;
  // The user colours are stored when the user set was newly chosen or a swatch was edited. Edits
  // followed by OK on set 1 or 2 are dropped.
  if (chosen_set == 3 && (chosen_set != before || edited)) {
    for (std::size_t k = 0; k < work.size(); ++k) {
      // The reverse of the packing: 33023 splits into red 255, green 128 and blue 0.
      d.User_Red[k] = work[k] & 255, d.User_Green[k] = (work[k] >> 8) & 255, d.User_Blue[k] = (work[k] >> 16) & 255;
    }
    d.User_Colours_Defined = true;
    Program_State().Settings_Changed = true;
  }
  Define_Display_Palette();
}

void Level_Styles_Dialog() {
  Map_Display_State_Type& d = Map_Display_State();
  // Zero can stand for "not given" because widths and types both count from 1.
  std::array<std::array<int, 2>, kMaxLevels> entries{};  // width, type; 0 not given
  if (!ui::WDialogLoad(kLevelTypeDialog)) return;
  ui::WSpinCreate(kLevelTypeDialog, kStyleLevel, 1, kMaxLevels, 1);
  ui::WSpinCreate(kLevelTypeDialog, kStyleWidth, 1, 5, 1);
  ui::WListCreate(kLevelTypeDialog, kStyleType, ui::WidgetKind::Radio, {"Solid", "Dots", "Dashes", "Dot/Dash"});
  ui::WListSelect(kStyleType, 1);
  for (;;) {
    const int pressed = ui::WDialogShow();
    if (pressed == ui::kButtonOk || pressed == kStyleFinish) {
      // OK takes the fields and keeps the dialog open for another level; Finish takes them and
      // closes. Another button closes without taking the fields, yet levels already taken with OK
      // are still applied below.
      const int level = ui::WGetValue(kStyleLevel).value_or(1), width = ui::WGetValue(kStyleWidth).value_or(1);
      const int type = ui::WGetValue(kStyleType).value_or(1);
      // Giving the same level twice keeps the last entry.
      if (level >= 1 && level <= kMaxLevels) entries[static_cast<std::size_t>(level - 1)] = {width, type};
      if (pressed == ui::kButtonOk) continue;
    }
    break;
  }
  ui::remove_widgets_of(kLevelTypeDialog);
  ui::WDialogUnload();
  for (std::size_t k = 0; k < entries.size(); ++k) {
    Level_Style_Type& st = d.Level_Styles[k];
    // Comparing with the present style first means that re-entering the same width does not mark
    // the settings as changed.
    if (entries[k][0] >= 1 && entries[k][0] != st.Line_Width) {
      st.Line_Width = entries[k][0];
      Program_State().Settings_Changed = true;
    }
    if (entries[k][1] >= 1 && entries[k][1] != st.Line_Type) {
      st.Line_Type = entries[k][1];
      Program_State().Settings_Changed = true;
    }
  }
}

// ---------------------------------------------------------------------------
// Limits, sums and planes
// ---------------------------------------------------------------------------

namespace {

void put_limits() {
  const Density_Map_Data_Type& m = Density_Map_Data();
  // Map_Limits runs minimum, maximum for each axis in turn, while the dialog numbers its minima
  // first; index 1, the x maximum, therefore goes to field 1074.
  const int ids[6] = {1071, 1074, 1072, 1075, 1073, 1076};  // x min, x max, y min, ...
  for (std::size_t i = 0; i < 6; ++i) ui::WDialogPutString(ids[i], real_text(m.Map_Limits[i], "(f8.3)"));
}

// The fields open with the texts of the resource, not with the limits in use. All four must be
// numbers before anything is applied.
void iso_limits_dialog() {
  if (!ui::WDialogLoad(kIsoLimitsDialog)) return;
  for (;;) {
    if (ui::WDialogShow() != ui::kButtonOk) {
      ui::WDialogUnload();
      return;
    }
    const auto x = dialog_real(1261), y = dialog_real(1262), z = dialog_real(1263), r = dialog_real(1260);
    if (!x || !y || !z || !r) {
      refuse("The central point and the range must be numbers");
      continue;
    }
    ui::WDialogUnload();
    Apply_Iso_Limits({*x, *y, *z}, *r);
    Redraw_View();
    return;
  }
}

}  // namespace

void Limits_Dialog() {
  Map_Display_State_Type& d = Map_Display_State();
  Density_Map_Data_Type& m = Density_Map_Data();
  if (d.Display_Mode == 4) {
    iso_limits_dialog();
    return;
  }
  // This happens before the dialog opens, so a cancelled dialog also leaves the first layer of
  // each axis and no layer sum. The redraw at the end then shows that state.
  d.Layer_X = d.Layer_Y = d.Layer_Z = 1;
  d.Layer_Sum_Mode = false;
  d.Layer_Range_Count = 1;
  if (!ui::WDialogLoad(kLimitsDialog)) return;
  put_limits();
  for (;;) {
    if (ui::WDialogShow() != ui::kButtonOk) break;
    const int ids[6] = {1071, 1074, 1072, 1075, 1073, 1076};
    // Reading into a copy keeps the map's limits whole when one field is bad.
    std::array<float, 6> limits = m.Map_Limits;
    bool read = true;
    for (std::size_t i = 0; i < 6; ++i) {
      const auto v = dialog_real(ids[i]);
      if (v) limits[i] = *v;
      else read = false;
    }
    if (!read) {
      refuse("The limits of the map must be numbers");
      // After a refusal the stored limits replace all six texts, the valid ones among them
      // included.
      put_limits();
      continue;
    }
    Apply_Map_Limits(limits);
    break;
  }
  ui::WDialogUnload();
  Redraw_View();
}

void Sum_Layers_Dialog() {
  Map_Display_State_Type& d = Map_Display_State();
  d.Layer_Range_From = {0, 0}, d.Layer_Range_To = {0, 0};
  if (!ui::WDialogLoad(kSumDialog)) return;
  ui::WDialogPutString(1115, real_text(0.0, "(f6.4)"));
  ui::WDialogPutString(1173, real_text(1.0, "(f6.4)"));
  ui::WListCreate(kSumDialog, kSumRule, ui::WidgetKind::Radio, {"Sum All", "Sum Positive", "Sum Negative"});
  ui::WListSelect(kSumRule, 1);
  // Both stay empty unless a valid pair was entered, which is how the code after the loop
  // recognises a cancelled dialog.
  std::optional<float> from, to;
  int rule = 1;
  for (;;) {
    if (ui::WDialogShow() != ui::kButtonOk) break;
    from = dialog_real(1115), to = dialog_real(1173);
    rule = ui::WGetValue(kSumRule).value_or(1);
    // Both ends are allowed: -1.0 and 1.999 pass, 2.0 does not.
    const auto inside = [](std::optional<float> v) { return v && *v >= -1.0f && *v <= 1.999f; };
    if (inside(from) && inside(to)) break;
    refuse("From: and To: must be numbers from -1.0 to 1.999");
    // Without this, a Cancel after a refused entry would leave the refused numbers in place and
    // they would be applied.
    from.reset(), to.reset();
  }
  ui::remove_widgets_of(kSumDialog);
  ui::WDialogUnload();
  // Cancel switches an earlier layer sum off and does not redraw here.
  if (!from || !to) {
    d.Layer_Range_Count = 1;
    d.Layer_Sum_Mode = false;
    return;
  }
  d.Plane_Depth_Below = *from, d.Plane_Depth_Above = *to;
  d.Layer_Sum_Mode = true;
  if (Apply_Layer_Sum(*from, *to, rule)) Redraw_View();
}

void Define_Plane_Dialog() {
  Map_Display_State_Type& d = Map_Display_State();
  // Saved because the angles are zeroed while the plane is being defined; a cancelled or refused
  // plane gets them back below.
  const float angle_1 = d.Rot_Angle_1, angle_2 = d.Rot_Angle_2;
  d.Rot_Angle_1 = d.Rot_Angle_2 = 0;
  if (!ui::WDialogLoad(kPlaneDialog)) return;
  for (int i = 0; i < 3; ++i)
    ui::WDialogPutString(1095 + i, densmap::detail::trim(d.Plane_Point_Texts[static_cast<std::size_t>(i)]));
  std::array<Vec3<float>, 3> p{};
  float radius = 5.0f;
  bool ok = false;
  for (;;) {
    if (ui::WDialogShow() != ui::kButtonOk) break;
    bool read = true;
    for (int i = 0; i < 3; ++i) {
      // Set on each pass, so a point from a refused attempt does not linger. A text with other
      // than three numbers, such as "0.5 0.5" or an empty one, leaves the point at the origin; a
      // word that is not a number refuses the entry.
      p[static_cast<std::size_t>(i)] = {0, 0, 0};
      const auto text = ui::WDialogGetString(1095 + i);
      const auto nums = text ? numbers_of(*text) : std::nullopt;
      if (!nums) read = false;
      else if (nums->size() == 3) p[static_cast<std::size_t>(i)] = {(*nums)[0], (*nums)[1], (*nums)[2]};
    }
    const auto r = dialog_real(1059);
    if (!r) read = false;
    if (read) {
      radius = *r;
      ok = true;
      break;
    }
    refuse("The points and the radius must be numbers");
  }
  ui::WDialogUnload();
  // A refused plane leaves the section in force as it was.
  if (!ok || !Apply_Plane_Points(p[0], p[1], p[2], radius)) {
    d.Rot_Angle_1 = angle_1, d.Rot_Angle_2 = angle_2;
    return;
  }
  Redraw_View();
}

void Select_Display_Colour(bool background) {
  Map_Display_State_Type& d = Map_Display_State();
  // A reference into the state, so the assignment below stores the packed colour directly.
  int& colour = background ? d.Background_Colour : d.Foreground_Colour;
  const auto chosen = ui::WSelectColour(background ? "Background colours" : "Foreground Colours", unpack(colour));
  if (chosen) {
    colour = pack(*chosen);
    // The palette is defined again before the redraw so that the view is drawn with the new
    // colour.
    Define_Display_Palette();
    Program_State().Settings_Changed = true;
    Redraw_View();
  } else if (Program_State().Settings_Changed) {
    Redraw_View();
  }
}

// ---------------------------------------------------------------------------
// Status line of a plane, pointer and drag
// ---------------------------------------------------------------------------

std::string Plane_Status_Text() {
  const Map_Display_State_Type& d = Map_Display_State();
  char buf[32];
  auto f = [&](const char* format, float v) {
    std::snprintf(buf, sizeof buf, format, static_cast<double>(v));
    return std::string(buf);
  };
  // Each piece starts two positions after the last non-blank character.
  std::string s = "Plane " + f("%10.3f", d.Plane_Normal[0]);
  // Strips trailing blanks from the line but keeps the piece's own leading padding, so numbers
  // stay right-aligned in their width.
  auto add = [&s](const std::string& piece) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    s += ' ';
    s += piece;
  };
  add("X");
  // A coefficient of zero or more gets a written plus, as "%10.3f" prints none; a negative one
  // brings its own minus sign.
  add(d.Plane_Normal[1] >= 0 ? "+ " + f("%10.3f", d.Plane_Normal[1]) : f("%10.3f", d.Plane_Normal[1]));
  add("Y");
  add(d.Plane_Normal[2] >= 0 ? "+ " + f("%10.3f", d.Plane_Normal[2]) : f("%10.3f", d.Plane_Normal[2]));
  add("Z");
  add(d.Plane_Constant >= 0 ? "+ " + f("%12.3f", d.Plane_Constant) : f("%12.3f", d.Plane_Constant));
  add(" = 0");
  return s;
}

// Turns a window pixel into fractional coordinates and the density there. A pixel that cannot be
// converted or lies outside the section gives the usual section status instead.
std::string Pointer_Text_At(int px, int py) {
  const Map_Display_State_Type& d = Map_Display_State();
  const Density_Map_Data_Type& m = Density_Map_Data();
  float u = 0, v = 0;
  if (!Section_Pixel_To_Plot(px, py, u, v)) return Show_Section_Status();
  Vec3<float> xyz{};
  if (d.Plane_Mode) {
    if (u < d.Plane_U_Min || u > d.Plane_U_Max || v < d.Plane_V_Min || v > d.Plane_V_Max) return Show_Section_Status();
    // The point is (u, v) in the plane with the plane's offset as third coordinate. It is turned
    // back to Cartesian axes first and then converted to cell fractions.
    xyz = Cart_To_Frac(Rotate_Y_Then_Z({u, v, d.Plane_Offset}));
  } else {
    const int axis = d.View_Axis;
    // View axis 1 looks along z, 2 along x and 3 along y; w is the index of that cell axis and
    // selects its step and lower limit further down.
    const int w = axis == 2 ? 0 : axis == 3 ? 1 : 2;  // cell axis of the view
    const int layer = axis == 2 ? d.Layer_X : axis == 3 ? d.Layer_Y : d.Layer_Z;
    float h = u, k = v;
    if (d.Oblique[static_cast<std::size_t>(axis - 1)] == 1) {
      // The point (u, v) of the layer's own plane, in the frame of the section.
      const int fu = axis == 2 ? 1 : axis == 3 ? 2 : 0, fv = axis == 2 ? 2 : axis == 3 ? 0 : 1;
      // fu and fv pick the two fractions that span the view: x and y for axis 1, y and z for axis
      // 2, z and x for axis 3. The limits test and the assembly of xyz expect this order.
      const Vec3<float> fr = Cart_To_Frac(Layer_Plane_Point(Layer_Plane(layer), u, v));
      h = fr[fu], k = fr[fv];
    }
    if (h < d.Sect_Umin || h > d.Sect_Umax || k < d.Sect_Vmin || k > d.Sect_Vmax) return Show_Section_Status();
    // Layers count from 1, and layer 1 lies on the lower limit. With a step of 0.05 and a lower
    // limit of 0.1, layer 3 is at 2 * 0.05 + 0.1 = 0.2.
    const float lc = static_cast<float>(layer - 1) * m.Map_Steps[w] + m.Map_Limits[static_cast<std::size_t>(2 * w)];
    // The axes follow in a cycle, so for axis 3 h is z and k is x, which is why k comes first
    // there.
    xyz = axis == 1 ? Vec3<float>{h, k, lc} : axis == 2 ? Vec3<float>{lc, h, k} : Vec3<float>{k, lc, h};
  }
  // The value is looked up by plot coordinates u and v, not by the fractions h and k.
  const float density = Section_Value_At(u, v);
  char buf[96];
  std::snprintf(buf, sizeof buf, "X:%7.3f   Y:%7.3f   Z:%7.3f   Density:%9.3f", static_cast<double>(xyz[0]),
                static_cast<double>(xyz[1]), static_cast<double>(xyz[2]), static_cast<double>(density));
  return buf;
}

// Presses and releases just record the button and position; moves do the work, by display mode: a
// read-out up to 2, a turning view in 3, a dragged scene beyond.
void Display_Mouse(const ui::Message& msg) {
  Map_Display_State_Type& d = Map_Display_State();
  const auto x = static_cast<float>(msg.x), y = static_cast<float>(msg.y);
  switch (msg.type) {
    case ui::MessageType::MouseButtonDown:
      // The position is stored with the press so that the first move of a drag is measured from
      // there.
      d.Mouse_Button = msg.value, d.Mouse_X = x, d.Mouse_Y = y;
      return;
    case ui::MessageType::MouseButtonUp:
      d.Mouse_Button = 0;
      return;
    case ui::MessageType::MouseMove:
      break;
    default:
      return;
  }
  // Pixels grow downwards; graphics units upwards.
  const float dx = x - d.Mouse_X, dy = d.Mouse_Y - y;
  // Updated before the mode tests and their early returns, so the next move is measured from this
  // one in whatever mode it arrives.
  d.Mouse_X = x, d.Mouse_Y = y;
  if (d.Display_Mode <= 2) {
    if (!d.Pointer_On) return;
    // Straight to the status line: a read-out per mouse move is not kept.
    ui::set_status_text(Pointer_Text_At(msg.x, msg.y));
    return;
  }
  if (d.Display_Mode == 3) {
    if (d.Mouse_Button != 1 || (dx == 0 && dy == 0)) return;
    // The direction of the move counts, not its length: one degree per mouse message. The
    // remainder keeps the angle under a full turn, so 359 goes to 0.
    d.View_Azimuth = std::fmod(d.View_Azimuth + (dx > 0 ? 1.0f : -1.0f), 360.0f);
    d.View_Elevation = dy > 0 ? std::min(d.View_Elevation + 0.75f, 45.0f) : std::max(d.View_Elevation - 0.75f, 0.0f);
    Redraw_View();
    return;
  }
  if (d.Mouse_Button != 1 && d.Mouse_Button != 3) return;
  if (dx == 0 && dy == 0) return;
  // The scene turns by 45 degrees for a drag across the whole window.
  const int width = std::max(1, Screen_Bitmap().width()), height = std::max(1, Screen_Bitmap().height());
  // Pixels become graphics units by the ratio of plot range to bitmap size: 40 pixels of 800 over
  // a range of 2 give 0.1. The lower bound of 1 on the sizes avoids dividing by zero for an empty
  // bitmap.
  Drag_Scene(dx * (d.Plot_Xmax - d.Plot_Xmin) / static_cast<float>(width),
             dy * (d.Plot_Ymax - d.Plot_Ymin) / static_cast<float>(height), d.Mouse_Button);
  Redraw_View();
}

}  // namespace densmap::window
