// Form 102 of gsiftona: its controls and widgets, the settings shown in it,
// its reactions to the user's changes, and the checked taking of it.
#include <string>

#include "foundations/messages.h"
#include "foundations/strings_words.h"
#include "foundations/textio_format.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_resources.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "reduction/front_end/gsiftona.h"
#include "reduction/front_end/gsiftona_internal.h"

namespace gsiftona {

namespace {

namespace ui = platform::ui;
namespace tx = tavelox::textio;
namespace msg = tavelox::messages;
using CK = ui::ControlKind;

// Moves gsiftona's settings between Settings().Form and the controls of form 102.
// Open_Reduction_Form makes the widgets and shows the form, Show_Reduction_Form writes the
// settings into it, Form_Field_Changed and Choose_Reflection_File react while the user edits, and
// Take_Reduction_Form reads the form back, stopping at the first failed check. Plain controls go
// through put and get, which do nothing or give an empty value while the form is not open; the
// lists, the spin field and the grid are widgets with calls of their own. Optional values travel
// with a Given flag.
ui::ControlResource control(int number, CK kind, std::string caption, std::string text = {}) {
  ui::ControlResource r;
  r.number = number;
  r.kind = kind;
  r.caption = std::move(caption);
  r.text = std::move(text);
  return r;
}

std::string trim(std::string_view v) {
  // Blanks go from both ends, tabs and carriage returns from the end only: "  5 5 \r" has b = 2
  // and e = 4, so three characters are kept.
  const std::size_t b = v.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  const std::size_t e = v.find_last_not_of(" \r\t");
  return std::string(v.substr(b, e - b + 1));
}
std::string cut(std::string s, std::size_t n) {
  // The limit counts bytes, and the excess is dropped without a message: six letters cut to 4 keep
  // the first four.
  if (s.size() > n) s.resize(n);
  return s;
}

ui::Dialog* form() { return ui::modeless_dialog(kForm); }

// The text is stored in the dialog before the refresh of the shown field; the other order would
// refresh with the old text.
void put(int field, std::string_view text) {
  if (ui::Dialog* d = form()) {
    d->put_string(field, text);
    ui::refresh_modeless_field(kForm, field);
  }
}
std::string get(int field) {
  if (ui::Dialog* d = form())
    if (std::optional<std::string> t = d->get_string(field)) return *t;
  return {};
}
void put_check(int field, bool on) {
  if (ui::Dialog* d = form()) {
    d->put_check_box(field, on);
    ui::refresh_modeless_field(kForm, field);
  }
}
bool get_check(int field) { return form() != nullptr && form()->get_check_box(field).value_or(false); }

// The numbers of a field's text (blank-separated, as GETNUM reads them).
int numbers(const std::string& text, std::vector<float>& values) {
  // Both arrays have 30 places, so values receives at most 30 numbers, and none for a negative
  // count. The count itself is returned unclamped, so a caller that compares it with the exact
  // number it needs also refuses a text with too many.
  std::array<float, 30> v{};
  std::array<int, 30> iv{};
  int count = 0;
  tavelox::strings::GETNUM(text, v, iv, count);
  values.assign(v.begin(), v.begin() + std::max(0, std::min(count, 30)));
  return count;
}

std::string matrix_text(const Mat3<float>& m, int w, int d) {
  std::string s;
  // The rows follow one another (m11 m12 m13 m21 and so on), the order matrix_of reads back. With
  // w = 10 and d = 4 the number 1 takes six characters after four blanks; trim drops the blanks of
  // the first number.
  for (const auto& r : m)
    for (float x : r) s += tx::fmt_f(x, w, d);
  return trim(s);
}

// A grid row: the domain's matrix, or its axis and angle.
std::string domain_text(const Form_Settings& f, std::size_t d) {
  if (!f.Twin_Rotation[d]) return matrix_text(f.Twin_Matrix[d], 10, 4);
  const Vec3<float>& a = f.Twin_Axis[d];
  return trim(tx::fmt_f(a[0], 10, 4) + tx::fmt_f(a[1], 10, 4) + tx::fmt_f(a[2], 10, 4) +
              tx::fmt_f(f.Twin_Angle[d], 10, 4));
}

// The matrix is written only when exactly nine numbers are read, so a refused text leaves it as it
// was. The index splits by rows: i = 5 goes to m[1][2].
bool matrix_of(const std::string& text, Mat3<float>& m) {
  std::vector<float> v;
  if (numbers(text, v) != 9) return false;
  for (std::size_t i = 0; i < 9; ++i) m[i / 3][i % 3] = v[i];
  return true;
}

// One real of a field; nothing for a blank field or one that holds no number.
std::optional<float> real_of(const std::string& text) {
  std::vector<float> v;
  // Two or more numbers also give nothing, so "1.5 2" counts as not given rather than as 1.5.
  if (trim(text).empty() || numbers(text, v) != 1) return std::nullopt;
  return v[0];
}

// A twin label or text control has to stand in one of these two lists: Form_Resource uses them to
// start it disabled, and enable_twin_fields to switch it with the Twin box. The type, the count
// and the grid are widgets and are switched separately.
const int kTwinLabels[] = {1026, 1033, 1029, 1031, 1035, 1040, 1041};
const int kTwinTexts[] = {kTwinName, kTwinMac, kTwinSpg, kTwinUB, kTwinT};

void enable_twin_fields(bool on) {
  for (int c : kTwinLabels) ui::modeless_field_state(kForm, c, on);
  for (int c : kTwinTexts) ui::modeless_field_state(kForm, c, on);
  ui::WFieldEnable(kTwinType, on);
  ui::WFieldEnable(kTwinCount, on);
  // This ignores the number of domains; lay_out_grid, called afterwards, switches the grid off
  // again when there are none.
  ui::WFieldEnable(kTwinGrid, on);
}

// Rows 1..n labelled and editable, rows n+1..3 blank and read-only, the grid
// max(n, 3) rows long; the cells of rows up to n keep their text.
void lay_out_grid(int n) {
  ui::WGridRows(kTwinGrid, std::max(n, 3));
  for (int j = 1; j <= std::max(n, 3); ++j) {
    if (j <= n) {
      ui::WGridLabelRow(kTwinGrid, j, "Domain " + std::to_string(j));
      ui::WGridStateCell(kTwinGrid, 1, j, false);
    } else {
      ui::WGridLabelRow(kTwinGrid, j, "");
      // When the count falls from 3 to 1, rows 2 and 3 still hold their old matrices. Clearing
      // them keeps a later rise of the count from bringing those back.
      ui::WGridPutCellString(kTwinGrid, 1, j, "");
      ui::WGridStateCell(kTwinGrid, 1, j, true);
    }
  }
  // The box is read from the form, so it must have its new state before this function is called.
  ui::WFieldEnable(kTwinGrid, n > 0 && get_check(kTwinCheck));
}

// Shows the message, leaves the mark in the settings and returns false, so that a check can end
// the taking with a single return. Take_Reduction_Form sets the mark back to 0 when it starts.
bool fail(const std::string& message, int mark = 1) {
  msg::Error_Stop_Message(message);
  Settings().Error_Mark = mark;
  return false;
}

}  // namespace

// The position of an entry is its HKL_T number, from 0 to 9, so a new format goes at the end and
// the order must stay. The vector is built at the first call and lives until the program ends,
// which keeps the returned reference valid.
const std::vector<std::string>& Format_Items() {
  static const std::vector<std::string> items = {
      "h, k, l, F^2, sigma(F^2) (Shelx Format, HKL_T=0) ",
      "h, k, l, Int, Sigma (Free Format, HKL_T=1) ",
      "Numor, h, k, l, Int, Sigma, Gamma, Nu, Phi (C5 - KX6,Two lines/reflection, HKL_T=2) ",
      "h, k, l, Int, Sigma, Code, 2Theta, Omega, Chi, Phi (Zenthrop,HKL_T=3) ",
      "Numor, h, k, l, Int, Sigma, Theta, Omega, Chi, Phi (VELD5 - hkl Integers, HKL_T=4) ",
      "Numor, h, k, l, Int, Sigma, Theta, Omega, Chi, Phi (VELD5 - hkl reals, HKL_T=5) ",
      "Numor, h, k, l, Int, Sigma, Theta, Omega, Chi, Phi (VELD5 - NQ5, HKL_T=6) ",
      "h, k, l, F^2, Sigma(F^2), Code,  Lambda, 2Theta, Absorpt, Tbar (SXD-ISIS, HKL_T=7) ",
      "Flipping Ratios - KX1 (HKL_T=8) ",
      "Numor,h,k,l,F2,SF2,Gamma,Omega,Chi,Phi (Tresk, HKL_T=9) "};
  return items;
}

// Only describes the form. The loop at the end sets, by control number, what the control helper
// leaves at its default.
ui::DialogResource Form_Resource() {
  ui::DialogResource d;
  d.id = kForm;
  d.caption = "Siftona";
  d.controls = {
      control(1003, CK::Group, "CodeFile"), control(kCodeField, CK::Text, ""),
      control(kPowderCheck, CK::CheckBox, "Create Output File for Powder Pattern Simulation in Zenthrop"),
      control(1001, CK::Group, "General Information"),
      control(1005, CK::Label, "Title:"), control(kTitleField, CK::Text, ""),
      control(1007, CK::Label, "Cell Parameters:"), control(kCellField, CK::Text, ""),
      control(1009, CK::Label, "Space Group:"), control(kSpgrField, CK::Text, ""),
      control(1015, CK::Label, "Wavelength:"), control(kWaveField, CK::Text, ""),
      control(1010, CK::Group, "Reflections Information"),
      control(1013, CK::Label, "File:"), control(kFileField, CK::Text, ""),
      control(kBrowseButton, CK::PushButton, "Browse..."),
      control(1023, CK::Label, "Format:"),
      control(1018, CK::Label, "Transf. Matrix:"), control(kTransField, CK::Text, ""),
      control(kFriedelCheck, CK::CheckBox, "Friedel Law is satisfied"),
      control(1044, CK::Label, "Scale Factor:"), control(kScaleField, CK::Text, ""),
      control(1046, CK::Group, "Magnetic Information"),
      control(1020, CK::Label, "K-vector:"), control(kKField, CK::Text, ""),
      control(kDomainCheck, CK::CheckBox, "Average K-domains"),
      control(1048, CK::Group, "TWIN Information"),
      control(kTwinCheck, CK::CheckBox, "Twin"),
      control(1026, CK::Label, "Name:"), control(kTwinName, CK::Text, ""),
      control(1033, CK::Label, "Diffractometer:"), control(kTwinMac, CK::Text, ""),
      control(1029, CK::Label, "Type:"),
      control(1031, CK::Label, "Space Group:"), control(kTwinSpg, CK::Text, ""),
      control(1035, CK::Label, "N. Domains:"),
      control(1040, CK::Label, "UB-Matrix:"), control(kTwinUB, CK::Text, ""),
      control(1041, CK::Label, "UB-Matrix Transformation:"), control(kTwinT, CK::Text, ""),
  };
  for (ui::ControlResource& c : d.controls) {
    // Friedel starts ticked on the bare form; Show_Reduction_Form later puts the settings' value
    // over it.
    if (c.number == kFriedelCheck) c.checked = true;
    // The format and twin-type lists and the domain count stand beside their labels.
    if (c.number == 1023) c.beside = kFormatList;
    if (c.number == 1029) c.beside = kTwinType;
    if (c.number == 1035) c.beside = kTwinCount;
    // The Twin box starts clear, so its labels and texts start disabled; Open_Reduction_Form gives
    // the three twin widgets the same state.
    for (int t : kTwinLabels)
      if (c.number == t) c.enabled = false;
    for (int t : kTwinTexts)
      if (c.number == t) c.enabled = false;
  }
  return d;
}

// May be called again: the format list stands for all four widgets, which are created together, so
// a later call goes straight to showing the form.
void Open_Reduction_Form() {
  // The widgets first: the form takes in those of its number when shown.
  if (ui::find_widget(kFormatList) == nullptr) {
    ui::WListCreate(kForm, kFormatList, ui::WidgetKind::Combo, Format_Items());
    ui::WListSelect(kFormatList, 1);
    ui::WListCreate(kForm, kTwinType, ui::WidgetKind::Combo, {"Type 1", "Type 2", "Type 3", "Type 4"});
    ui::WListSelect(kTwinType, 1);
    ui::WSpinCreate(kForm, kTwinCount, 0, kMaxDomains, 0);
    ui::GridColumn c;
    c.kind = ui::CellKind::Text;
    c.caption = "Matrix (m11 m12 m13 m21 m22 m23 m31 m32 m33), or for Type 4 axis and angle (u v w ang)";
    c.length = 132;
    ui::WGridCreate(kForm, kTwinGrid, {c}, 3, kMaxDomains);
    // There are no domains yet, so the three starting rows stay read-only until lay_out_grid opens
    // them.
    for (int j = 1; j <= 3; ++j) ui::WGridStateCell(kTwinGrid, 1, j, true);
    ui::WFieldEnable(kTwinType, false);
    ui::WFieldEnable(kTwinCount, false);
    ui::WFieldEnable(kTwinGrid, false);
  }
  ui::show_modeless_dialog(kForm);
}

// Copies from the settings to the form; K_Valid is the one setting it changes. The Twin box is put
// before lay_out_grid runs, because that function reads the box to decide whether the grid is
// active.
void Show_Reduction_Form() {
  const Front_End_Settings& s = Settings();
  const Form_Settings& f = s.Form;
  put(kCodeField, s.Code);
  put_check(kPowderCheck, f.Powder);
  put(kTitleField, f.Title);
  if (f.Cell_Given) {
    std::string c;
    // Lengths get six decimals and angles four: 90 shows as 90.0000. Take_Reduction_Form reads
    // this text back, so these are also the decimals that return to the settings.
    for (std::size_t i = 0; i < 3; ++i) c += tx::fmt_f(f.Cell[i], 12, 6);
    c += "  ";
    for (std::size_t i = 3; i < 6; ++i) c += tx::fmt_f(f.Cell[i], 12, 4);
    put(kCellField, trim(c));
  } else {
    put(kCellField, "");
  }
  put(kSpgrField, f.Spgr);
  // A wavelength or scale the file does not give shows an empty field.
  put(kWaveField, f.Lambda_Given ? trim(tx::fmt_f(f.Lambda, 12, 5)) : std::string());
  put(kFileField, f.Input_File);
  // HKL_T counts from 0 and the list from 1: type 1 selects the second entry.
  ui::WListSelect(kFormatList, f.Hkl_Type + 1);
  put(kTransField, f.Trans_Given ? matrix_text(f.Trans, 12, 4) : std::string());
  put_check(kFriedelCheck, f.Friedel);
  put(kScaleField, f.Scale_Given ? trim(ui::format_value(f.Scale, "(g12.4)").value_or("")) : std::string());
  put(kKField, f.K_Given ? trim(tx::fmt_f(f.K[0], 10, 4) + tx::fmt_f(f.K[1], 10, 4) + tx::fmt_f(f.K[2], 10, 4))
                         : std::string());
  if (!f.Domain) {
    put_check(kDomainCheck, false);
  } else if (f.K_Given) {
    put_check(kDomainCheck, true);
  }
  Settings().K_Valid = f.K_Given;
  put_check(kTwinCheck, f.Twin);
  // Every twin field shows the settings, blank where they give nothing, so
  // no text of an earlier file stays behind.
  put(kTwinName, f.Twin ? f.Twin_Name : std::string());
  put(kTwinMac, f.Twin ? f.Twin_Diffractometer : std::string());
  // Without a twin, or with a type below 1, the first entry is chosen, since the list has no entry
  // 0.
  ui::WListSelect(kTwinType, f.Twin && f.Twin_Type >= 1 ? f.Twin_Type : 1);
  put(kTwinSpg, f.Twin && f.Twin_Spg_Given ? f.Twin_Spg : std::string());
  put(kTwinUB, f.Twin && f.Twin_UB_Given ? matrix_text(f.Twin_UB, 10, 4) : std::string());
  put(kTwinT, f.Twin && f.Twin_T_Given ? matrix_text(f.Twin_T, 10, 4) : std::string());
  const int n = f.Twin ? f.Twin_Domains : 0;
  ui::WPutValue(kTwinCount, n);
  // lay_out_grid leaves the cells of rows 1 to n alone, so old texts have to go here, before the
  // new ones are filled in.
  ui::WGridClear(kTwinGrid);
  // The rows exist before they are filled.
  ui::WGridRows(kTwinGrid, std::max(n, 3));
  for (int j = 1; j <= n; ++j) ui::WGridPutCellString(kTwinGrid, 1, j, domain_text(f, static_cast<std::size_t>(j - 1)));
  enable_twin_fields(f.Twin);
  lay_out_grid(n);
}

// Whichever control changed, K_Valid is worked out anew from the K-vector text, and Save and Run
// become available. The branches below serve the three controls that govern others.
void Form_Field_Changed(const ui::Message& m) {
  Front_End_Settings& s = Settings();
  std::vector<float> v;
  s.K_Valid = numbers(get(kKField), v) == 3;
  ui::WMenuSetState(kSave, ui::MenuState::Enabled, true);
  ui::WMenuSetState(kRun, ui::MenuState::Enabled, true);
  if (m.current == kDomainCheck) {
    // A tick without three K numbers is taken back at once: "0.5 0" gives a count of 2, so the box
    // is cleared.
    if (get_check(kDomainCheck) && !s.K_Valid) put_check(kDomainCheck, false);
  } else if (m.current == kTwinCheck) {
    const bool on = get_check(kTwinCheck);
    enable_twin_fields(on);
    // Only a tick needs the layout. For a cleared box enable_twin_fields has already switched the
    // grid off, and nothing here touches its texts.
    if (on) lay_out_grid(ui::WGetValue(kTwinCount).value_or(0));
  } else if (m.current == kTwinCount) {
    const int n = ui::WGetValue(kTwinCount).value_or(0);
    lay_out_grid(n);
    s.Form.Twin_Domains = n;
  }
}

// Puts the chosen path into the field alone; the settings receive it when Take_Reduction_Form
// reads the form. A cancelled selector changes nothing, not even the menu.
void Choose_Reflection_File() {
  ui::FileSelector sel;
  sel.mode = ui::SelectorMode::Open;
  sel.filter = "Reflection Files (*.hkl) |*.hkl|*.int|";
  sel.title = "Select Reflections Files";
  sel.flags = ui::kSelectorMustExist;
  const std::optional<std::string> chosen = ui::WSelectFile(sel);
  if (!chosen) return;
  put(kFileField, *chosen);
  ui::WMenuSetState(kSave, ui::MenuState::Enabled, true);
  ui::WMenuSetState(kRun, ui::MenuState::Enabled, true);
}

// Returns true only when every check it reaches has passed. Values go into the settings as they
// are read, so after a refusal the fields before the failing one are already taken, while the form
// keeps its texts as typed.
bool Take_Reduction_Form() {
  Front_End_Settings& s = Settings();
  Form_Settings& f = s.Form;
  s.Error_Mark = 0;
  std::vector<float> v;
  s.Code = cut(trim(get(kCodeField)), 40);
  f.Title = cut(trim(get(kTitleField)), 80);
  f.Powder = get_check(kPowderCheck);
  // The cell may not be left blank, unlike the transformation matrix or the K-vector: an empty
  // field and "5 5 5 90 90" are both refused.
  if (numbers(get(kCellField), v) != 6) {
    f.Cell_Given = false;
    return fail("Bad Cell Parameters were introduced!");
  }
  for (std::size_t i = 0; i < 6; ++i) f.Cell[i] = v[i];
  f.Cell_Given = true;
  f.Spgr = cut(trim(get(kSpgrField)), 60);
  const std::optional<float> lambda = real_of(get(kWaveField));
  f.Lambda_Given = lambda.has_value();
  f.Lambda = lambda.value_or(0.0f);
  f.Input_File = cut(trim(get(kFileField)), 256);
  // Undoes the shift made for showing: entry 2 gives type 1. No value, or one below 1, counts as
  // the first entry and gives type 0.
  f.Hkl_Type = std::max(1, ui::WGetValue(kFormatList).value_or(1)) - 1;
  const std::string trans = trim(get(kTransField));
  // The flag falls before the text is read, so a refused matrix ends as not given.
  f.Trans_Given = false;
  if (!trans.empty()) {
    if (!matrix_of(trans, f.Trans)) return fail("Incorrect Transformation Matrix!");
    f.Trans_Given = true;
  }
  f.Friedel = get_check(kFriedelCheck);
  const std::optional<float> scale = real_of(get(kScaleField));
  f.Scale_Given = scale.has_value();
  f.Scale = scale.value_or(0.0f);
  const std::string k = trim(get(kKField));
  f.K_Given = false;
  if (!k.empty()) {
    if (numbers(k, v) != 3) return fail("Incorrect Propagation Vector!");
    f.K = {v[0], v[1], v[2]};
    f.K_Given = true;
    f.Domain = get_check(kDomainCheck);
  }
  if (!get_check(kTwinCheck)) {
    // With the box clear the other twin fields are not read, so wrong text in them causes no
    // refusal.
    f.Twin = false;
    return true;
  }
  f.Twin_Name = cut(trim(get(kTwinName)), 80);
  f.Twin_Diffractometer = cut(trim(get(kTwinMac)), 20);
  f.Twin_Spg = cut(trim(get(kTwinSpg)), 40);
  f.Twin_Spg_Given = !f.Twin_Spg.empty();
  f.Twin_Type = std::max(1, ui::WGetValue(kTwinType).value_or(1));
  // The clamp bounds j, and with it the index d into the arrays that hold one element per domain.
  const int n = std::clamp(ui::WGetValue(kTwinCount).value_or(0), 0, kMaxDomains);
  f.Twin_Domains = n;
  for (int j = 1; j <= n; ++j) {
    const std::string row = trim(ui::WGridGetCellString(kTwinGrid, 1, j).value_or(""));
    // A blank row would be saved as a zero matrix that counts as a domain.
    if (row.empty())
      return fail("The matrix of Domain " + std::to_string(j) +
                  " is blank: give its nine numbers or lower N. Domains!");
    const std::size_t d = static_cast<std::size_t>(j - 1);
    std::vector<float> w;
    // Type 4 accepts two kinds of row, told apart by their count: "1 1 0 180" is the axis 1 1 0
    // with the angle 180, while nine numbers are a matrix. For the other types four numbers fail
    // below. Whenever the flag is true, w holds the four numbers.
    f.Twin_Rotation[d] = f.Twin_Type == 4 && numbers(row, w) == 4;
    if (f.Twin_Rotation[d]) {
      // Zeroing the description that is not used keeps a row changed from a matrix to an axis from
      // leaving its old matrix in the settings.
      f.Twin_Matrix[d] = {};
      f.Twin_Axis[d] = {w[0], w[1], w[2]};
      f.Twin_Angle[d] = w[3];
    } else if (matrix_of(row, f.Twin_Matrix[d])) {
      f.Twin_Axis[d] = {};
      f.Twin_Angle[d] = 0.0f;
    } else {
      return fail("Bad TWIN Matrix parameters! (Domain " + std::to_string(j) + ": nine numbers" +
                  (f.Twin_Type == 4 ? ", or an axis and an angle" : "") + ")");
    }
  }
  const std::string ub = trim(get(kTwinUB));
  f.Twin_UB = {};
  f.Twin_UB_Given = false;
  if (!ub.empty()) {
    if (!matrix_of(ub, f.Twin_UB)) return fail("Bad UB Matrix parameters!");
    f.Twin_UB_Given = true;
  }
  const std::string t = trim(get(kTwinT));
  f.Twin_T = {};
  f.Twin_T_Given = false;
  if (!t.empty()) {
    // The message keeps the program and the edits, as every other check.
    if (!matrix_of(t, f.Twin_T)) return fail("Bad UB-Tranf Vector parameters!");
    f.Twin_T_Given = true;
  }
  // Set last, so that Twin is switched on only after the domains and both optional matrices have
  // passed.
  f.Twin = true;
  return true;
}

}  // namespace gsiftona
