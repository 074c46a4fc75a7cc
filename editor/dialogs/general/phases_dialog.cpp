// The phases information dialog 101: one phase of the job at a time, its
// name, calculation kind and weight coefficient, the moves between phases,
// Add and Delete, and the buttons of the phase's symmetry and pattern
// contribution dialogs.
#include <algorithm>
#include <cmath>
#include <string>

#include "editor/dialogs/dialogs.h"
#include "editor/dialogs/dialogs_internal.h"
#include "editor/dialogs/general/general_dialogs.h"
#include "editor/dialogs/general/general_internal.h"
#include "editor/editor.h"
#include "foundations/messages.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/lists/lists_edit.h"

namespace editor::dialogs {

namespace ui = platform::ui;
namespace job = refine::job;
namespace codes = refine::codes;
namespace lists = refine::lists;
namespace msg = tavelox::messages;

namespace {

constexpr int kName = 1239;
constexpr int kCoefficient = 1268;
constexpr int kContribution = 1283;
constexpr int kSymmetry = 1232;
constexpr int kFirst = 1136, kPrevious = 1137, kAdd = 1138, kDelete = 1139, kNext = 1140, kLast = 1141;
constexpr std::string_view kCoefficientFormat = "(f8.2)";

// Static, set anew at each opening and kept after closing. Kept is either 0 or the count plus one:
// deleting phase 3 of 3 leaves the count at 2 and Kept at 3, and a further Add or Delete takes
// that phase back or drops it first.
struct Phases_State {
  int Current = 0;
  // The slot of a last phase deleted while the dialog is open (Add brings
  // it back with its items and atoms); 0: none.
  int Kept = 0;
  // The text shown in 1268 for the phase shown, and whether the user chose
  // a radio button since: an untouched coefficient keeps the phase's ATZ.
  std::string Shown_Coefficient;
  bool Weight_Touched = false;
  bool Changed = false;
};
Phases_State& state() {
  static Phases_State s;
  return s;
}

int& nph() { return job::Job().Control.Nph; }
void enable(int control, bool on) { general::Enable(kPhasesDialog, control, on); }

std::string phase_name(int k) { return std::string(codes::Phase_Areas(k).Phase_Name_Line.trimmed()); }

}  // namespace

// Keyed by push button number. The map is built on the first call and returned by reference, so
// that entries can be replaced; open_phase_dialog answers a missing or empty entry with a message.
std::map<int, std::function<void(int, int)>>& Phase_Dialogs() noexcept {
  static std::map<int, std::function<void(int, int)>> m = {
      {1283, [](int k, int) { Pattern_Contribution_Dialog(k); }},
      {1232, [](int k, int jbt) { Phase_Symmetry_Dialog(k, jbt); }}};
  return m;
}

std::string Phase_Dialog_Title(int k) {
  return k >= 1 ? "Phase Information: Phase " + std::to_string(k) : std::string("Phases Information");
}

// Keeps its last value after the dialog closes, until the next opening or Reset_General_Dialogs; 0
// when no phase is shown.
int Current_Dialog_Phase() noexcept { return state().Current; }

void Phases_Information_Dialog() {
  detail::Note_Opened(kPhasesDialog);
  Phases_State& st = state();
  st = Phases_State{};
  // A reference into the state, so that Current_Dialog_Phase follows each move, also while a
  // further dialog is open.
  int& k = st.Current;
  k = nph() >= 1 ? 1 : 0;
  ui::WListCreate(kPhasesDialog, kCalculationCombo, ui::WidgetKind::Combo, Calculation_Texts());
  ui::WListCreate(kPhasesDialog, kWeightRadio, ui::WidgetKind::Radio,
                  {"Calculated automatically", "Provided by user"});
  // Shown once its widgets stand, so that the dialog takes their size.
  general::Show(kPhasesDialog, [&](ui::DialogResource& r) { r.caption = Phase_Dialog_Title(k); });

  auto put_coefficient = [&](double v) {
    st.Shown_Coefficient = detail::Formatted(v, kCoefficientFormat);
    general::Put_Text(kPhasesDialog, kCoefficient, st.Shown_Coefficient);
  };
  // The coefficient follows the radio buttons as they stand.
  auto show_coefficient = [&] {
    // On the first button the field shows 0.00 and is locked, but ATZ itself is not touched here;
    // store decides what becomes of it. With no selection to read, the weight counts as provided
    // by the user.
    if (ui::WGetValue(kWeightRadio).value_or(2) == 1) {
      put_coefficient(0.0);
      enable(kCoefficient, false);
    } else {
      enable(kCoefficient, true);
      put_coefficient(k >= 1 ? job::Phase(k).ATZ : 0.0);
    }
  };
  auto show_phase = [&] {
    general::Put_Text(kPhasesDialog, kPhaseTitleLabel, Phase_Dialog_Title(k));
    if (k >= 1) {
      general::Put_Text(kPhasesDialog, kName, phase_name(k));
      ui::WListSelect(kCalculationCombo, Calculation_Entry(job::Phase(k).Jbt));
    }
    // The radio buttons are not set again for the phase now shown, so they may still stand as they
    // did for another phase. Clearing the flag keeps that leftover choice from overwriting this
    // phase's ATZ in store.
    st.Weight_Touched = false;
    show_coefficient();
  };
  auto phase_controls = [&](bool on) {
    for (int b : {kContribution, kSymmetry, kName, kCalculationCombo}) enable(b, on);
  };

  const int npatt = job::Job().Sizes.NPATT;
  if (k >= 1) {
    general::Put_Text(kPhasesDialog, kPhaseTitleLabel, Phase_Dialog_Title(k));
    general::Put_Text(kPhasesDialog, kName, phase_name(1));
    ui::WListSelect(kCalculationCombo, Calculation_Entry(job::Phase(1).Jbt));
    for (int b : {kFirst, kPrevious}) enable(b, false);
    if (nph() == 1)
      for (int b : {kNext, kLast}) enable(b, false);
    // An ATZ within 0.001 of zero counts as calculated automatically: 0.0005 selects the first
    // button, 0.5 the second. This comes before show_coefficient, which reads the buttons.
    ui::WListSelect(kWeightRadio, std::fabs(job::Phase(1).ATZ) <= 0.001f ? 1 : 2);
  } else {
    for (int b : {kFirst, kPrevious, kDelete, kNext, kLast}) enable(b, false);
    phase_controls(false);
    ui::WListSelect(kWeightRadio, 2);
  }
  show_coefficient();
  if (k == 0) put_coefficient(0.0);
  if (npatt == 0) enable(kContribution, false);
  // Set on opening, so it stands after Cancel as well, and once more in store, because Add and
  // Delete can bring the count back to one.
  if (nph() == 1 && npatt == 1) job::Phase_Pattern(1, 1).Contribution = 1;

  // A kept last phase goes for good (its atoms with it) before the list
  // changes otherwise.
  auto drop_kept = [&] {
    if (st.Kept == 0) return;
    const int n = nph();
    // The count is raised so that the kept phase is the last of the list while Delete_Phase runs,
    // then put back. With Kept at 3 and a count of 2: count 3, delete phase 3, clear slot index 2,
    // count 2 again.
    nph() = st.Kept;
    lists::Delete_Phase(st.Kept);
    general::Clear_Phase_Slot(st.Kept - 1);
    nph() = n;
    st.Kept = 0;
  };

  auto add = [&] {
    const int n = nph();
    if (n >= kEditorMaxPhases) return;
    // With two phases left and Kept at 3, raising the count to 3 is enough to bring the phase
    // back. Otherwise slot index n is cleared, so that the new phase does not start with old
    // contents.
    if (st.Kept == n + 1)
      st.Kept = 0;  // back with its items
    else
      general::Clear_Phase_Slot(n);
    nph() = n + 1;
    k = nph();
    st.Changed = true;
    enable(kDelete, true);
    for (int b : {kFirst, kPrevious}) enable(b, k > 1);
    for (int b : {kNext, kLast}) enable(b, false);
    if (nph() == 1) phase_controls(true);
    // phase_controls(true) may just have enabled the contribution button too, so without a pattern
    // it is locked again here.
    if (npatt == 0) enable(kContribution, false);
    show_phase();
    ui::WListSelect(kCalculationCombo, 1);
  };

  auto remove = [&] {
    const int n = nph();
    if (n < 1 || k < 1) return;
    // A phase below the last is removed at once and cannot come back; the last one is only hidden
    // by the lower count, its slot left as it is for Add. The kept phase is dropped first in both
    // cases, since there is room to remember only one.
    if (k != n) {
      drop_kept();
      if (lists::Delete_Phase(k) != lists::Edit_Status::Done) return;
      // The slot freed at the end still holds the phase moved down.
      general::Clear_Phase_Slot(n - 1);
    } else {
      drop_kept();
      st.Kept = n;
    }
    nph() = n - 1;
    // The last remaining phase is shown, whichever was deleted, so k is 1 below only when a single
    // phase is left.
    k = nph();
    st.Changed = true;
    if (k == 0) {
      for (int b : {kFirst, kPrevious, kDelete, kNext, kLast}) enable(b, false);
      phase_controls(false);
    } else if (k == 1) {
      for (int b : {kFirst, kPrevious, kNext, kLast}) enable(b, false);
      enable(kDelete, true);
    } else {
      for (int b : {kFirst, kPrevious, kDelete}) enable(b, true);
      for (int b : {kNext, kLast}) enable(b, false);
    }
    show_phase();
  };

  auto open_phase_dialog = [&](int button) {
    auto it = Phase_Dialogs().find(button);
    if (it == Phase_Dialogs().end() || !it->second) {
      msg::Write_Info_Message("This dialog is not available in this version of the editor");
      return;
    }
    if (k < 1) return;
    // The further dialog gets the kind as the combo stands now, which may differ from the stored
    // Jbt: that one is written only by store.
    const int chosen = ui::WGetValue(kCalculationCombo).value_or(0);
    it->second(k, Calculation_Jbt(chosen, job::Phase(k).Jbt));
  };

  // Writes the fields of the phase shown, on OK only. ATZ is written only if a radio button was
  // used or the text differs from what was put there: 12.346 is shown as 12.35, and an untouched
  // field must not round the stored value to that.
  auto store = [&] {
    if (k < 1) return;
    codes::Phase_Areas(k).Phase_Name_Line = general::Get_Text(kPhasesDialog, kName).value_or(phase_name(k));
    job::Phase(k).Jbt = Calculation_Jbt(ui::WGetValue(kCalculationCombo).value_or(0), job::Phase(k).Jbt);
    const std::string typed = general::Get_Text(kPhasesDialog, kCoefficient).value_or(st.Shown_Coefficient);
    if (ui::WGetValue(kWeightRadio).value_or(2) == 1) {
      if (st.Weight_Touched) job::Phase(k).ATZ = 0.0f;
    } else if (st.Weight_Touched || typed != st.Shown_Coefficient) {
      // Text that is not a number leaves ATZ as it was; a negative number is stored as 0 and one
      // above 1.0e16 as that limit.
      if (const std::optional<double> v = general::Parse_Real(typed))
        job::Phase(k).ATZ = static_cast<float>(std::clamp(*v, 0.0, 1.0e16));
    }
    if (nph() == 1 && npatt == 1) job::Phase_Pattern(1, 1).Contribution = 1;
    st.Changed = true;
  };

  auto handle = [&](const ui::Message& m) {
    if (m.type == ui::kMessageFieldChanged && m.window == kPhasesDialog) {
      if (m.current == kWeightRadio) {
        st.Weight_Touched = true;
        show_coefficient();
      }
      return detail::Loop_Step::Continue;
    }
    if (m.type != ui::kMessagePushButton || m.window != kPhasesDialog) return detail::Loop_Step::Continue;
    switch (m.value) {
      case kFirst:
        k = std::min(1, nph());
        for (int b : {kDelete, kNext, kLast}) enable(b, true);
        for (int b : {kFirst, kPrevious}) enable(b, false);
        show_phase();
        break;
      case kPrevious:
        // Stops at phase 1, or at 0 for an empty list: from 2 of 3 the step gives 1, which locks
        // First and Previous.
        k = std::max(k - 1, std::min(1, nph()));
        for (int b : {kDelete, kNext, kLast}) enable(b, true);
        for (int b : {kFirst, kPrevious}) enable(b, k > 1);
        show_phase();
        break;
      case kNext:
        k = std::min(k + 1, nph());
        for (int b : {kFirst, kPrevious, kDelete}) enable(b, true);
        for (int b : {kNext, kLast}) enable(b, k < nph());
        show_phase();
        break;
      case kLast:
        k = nph();
        for (int b : {kFirst, kPrevious, kDelete}) enable(b, true);
        for (int b : {kNext, kLast}) enable(b, false);
        show_phase();
        break;
      case kAdd: add(); break;
      case kDelete: remove(); break;
      case kSymmetry:
      case kContribution: open_phase_dialog(m.value); break;
      case kHelpButton: detail::Open_Help_Page("dialog_phases.htm"); break;
      case ui::kButtonCancel: return detail::Loop_Step::Close;
      case ui::kButtonOk: store(); return detail::Loop_Step::Close;
      default: break;
    }
    return detail::Loop_Step::Continue;
  };
  detail::Run_Dialog_Loop(kPhasesDialog, handle);
  detail::Close_Dialog(kPhasesDialog);
  // Add and Delete change the job at once, so Cancel does not undo them and the job is marked all
  // the same.
  if (st.Changed) Mark_Job_Changed();
}

// Assigns by key, so calling it again gives the same result and replaces whatever stood under
// these numbers. Entries under other numbers are left alone.
void Register_General_Dialogs() {
  Phase_Dialogs()[1283] = [](int k, int) { Pattern_Contribution_Dialog(k); };
  Phase_Dialogs()[1232] = [](int k, int jbt) { Phase_Symmetry_Dialog(k, jbt); };
  Pattern_Dialogs()[1022] = [](int& p) { Profile_Data_Dialog(p); };
  Pattern_Dialogs()[1039] = [](int& p) { Diffraction_Geometry_Dialog(p); };
  Pattern_Dialogs()[1133] = [](int& p) { Background_Type_Dialog(p); };
  Pattern_Dialogs()[1134] = [](int& p) { Excluded_Regions_Dialog(p); };
  Pattern_Dialogs()[1129] = [](int& p) { Scattering_Sets_Dialog(p); };
  Button_Actions()[1002] = [] { General_Information_Dialog(); };
  Button_Actions()[1004] = [] { Patterns_Information_Dialog(); };
  Button_Actions()[1005] = [] { Phases_Information_Dialog(); };
}

// Brings both button maps and both dialog states back to their starting point. Clearing drops
// entries under other numbers too, which Register_General_Dialogs would leave; Button_Actions is
// not touched.
void Reset_General_Dialogs() {
  Pattern_Dialogs().clear();
  Pattern_Dialogs()[1022] = [](int& p) { Profile_Data_Dialog(p); };
  Pattern_Dialogs()[1039] = [](int& p) { Diffraction_Geometry_Dialog(p); };
  Pattern_Dialogs()[1133] = [](int& p) { Background_Type_Dialog(p); };
  Pattern_Dialogs()[1134] = [](int& p) { Excluded_Regions_Dialog(p); };
  Pattern_Dialogs()[1129] = [](int& p) { Scattering_Sets_Dialog(p); };
  Phase_Dialogs().clear();
  Phase_Dialogs()[1283] = [](int k, int) { Pattern_Contribution_Dialog(k); };
  Phase_Dialogs()[1232] = [](int k, int jbt) { Phase_Symmetry_Dialog(k, jbt); };
  state() = Phases_State{};
  general::Reset_Patterns_State();
}

}  // namespace editor::dialogs
