// The patterns information dialog 107: one pattern of the job at a time,
// its weight, the moves between patterns, Add and Delete, and the buttons
// of the pattern's further dialogs.
#include <algorithm>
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
#include "refine/job/job_data.h"
#include "refine/lists/lists_edit.h"

namespace editor::dialogs {

namespace ui = platform::ui;
namespace job = refine::job;
namespace lists = refine::lists;
namespace msg = tavelox::messages;

namespace {

constexpr int kWeight = 1132;
constexpr int kLabel = 1035;
constexpr int kFirst = 1136, kPrevious = 1137, kAdd = 1138, kDelete = 1139, kNext = 1140, kLast = 1141;
constexpr int kPatternButtons[] = {1022, 1133, 1134, 1039, 1129};

struct Patterns_State {
  int Current = 0;
  // The slot (1-based) of a last pattern deleted while the dialog is open:
  // Add brings it back with its items. 0: none; every other slot above the
  // count holds the run's defaults.
  int Kept = 0;
  bool Changed = false;  // Add, Delete or a stored weight changed the job
};
Patterns_State& state() {
  static Patterns_State s;
  return s;
}

int& npatt() { return job::Job().Sizes.NPATT; }

void enable(int control, bool on) { general::Enable(kPatternsDialog, control, on); }

}  // namespace

void general::Reset_Patterns_State() { state() = Patterns_State{}; }

std::map<int, std::function<void(int&)>>& Pattern_Dialogs() noexcept {
  static std::map<int, std::function<void(int&)>> m = {{1022, [](int& p) { Profile_Data_Dialog(p); }},
                                                        {1039, [](int& p) { Diffraction_Geometry_Dialog(p); }},
                                                        {1133, [](int& p) { Background_Type_Dialog(p); }},
                                                        {1134, [](int& p) { Excluded_Regions_Dialog(p); }},
                                                        {1129, [](int& p) { Scattering_Sets_Dialog(p); }}};
  return m;
}

std::string Pattern_Label(int c, int n) {
  auto one = [](int v) { return std::string(1, static_cast<char>('0' + std::clamp(v, 0, 9))); };
  return "Pattern: " + one(c) + "/" + one(n);
}

int Current_Dialog_Pattern() noexcept { return state().Current; }

void Patterns_Information_Dialog() {
  detail::Note_Opened(kPatternsDialog);
  Patterns_State& st = state();
  st = Patterns_State{};
  int& c = st.Current;
  c = npatt() >= 1 ? 1 : 0;
  general::Show(kPatternsDialog);

  auto label = [&] { general::Put_Text(kPatternsDialog, kLabel, Pattern_Label(c, npatt())); };
  auto store_weight = [&] {
    if (c < 1) return;
    const std::optional<std::string> t = general::Get_Text(kPatternsDialog, kWeight);
    if (!t) return;
    // The field keeps the weight within 0 to 1.
    if (const std::optional<double> w = general::Parse_Real(*t)) {
      const float v = static_cast<float>(std::clamp(*w, 0.0, 1.0));
      if (v != job::Pattern(c).W_PAT) st.Changed = true;
      job::Pattern(c).W_PAT = v;
    }
  };
  auto show_weight = [&] {
    if (c >= 1) general::Put_Text(kPatternsDialog, kWeight, detail::Formatted(job::Pattern(c).W_PAT, "(f6.4)"));
  };
  auto pattern_buttons = [&](bool on) {
    for (int b : kPatternButtons) enable(b, on);
    // Adding the first pattern enables the background button whatever Cry.
    enable(kWeight, on);
  };

  label();
  if (npatt() == 1) {
    if (job::Job().Reader.Single_Pattern_Layout)
      enable(kWeight, false);
    else
      show_weight();
    for (int b : {kFirst, kPrevious, kNext, kLast}) enable(b, false);
  } else if (npatt() >= 2) {
    show_weight();
    for (int b : {kFirst, kPrevious}) enable(b, false);
  } else {
    for (int b : {kFirst, kPrevious, kDelete, kNext, kLast}) enable(b, false);
    pattern_buttons(false);
  }
  if (job::Job().Control.Cry != 0) enable(1133, false);

  auto add = [&] {
    store_weight();
    const int n = npatt();
    if (n >= kEditorMaxPatterns) return;  // the count stays; the weights too
    if (st.Kept != n + 1) general::Clear_Pattern_Slot(n);
    st.Kept = 0;
    // One column more in the per-pattern arrays for the new pattern.
    if (lists::Increase_Patterns() != lists::Edit_Status::Done) return;
    npatt() = n + 1;
    st.Changed = true;
    c = npatt();
    label();
    enable(kWeight, true);
    job::Pattern(c).W_PAT = 1.0f;
    show_weight();
    enable(kFirst, npatt() != 1);
    enable(kPrevious, npatt() != 1);
    enable(kDelete, true);
    enable(kNext, false);
    enable(kLast, false);
    if (npatt() == 1) pattern_buttons(true);
  };

  auto remove = [&] {
    store_weight();
    const int n = npatt();
    if (n < 1 || c < 1) return;
    if (c != n) {
      // A kept pattern above goes for good: the slots above the count hold
      // the defaults again.
      if (st.Kept != 0) general::Clear_Pattern_Slot(st.Kept - 1);
      st.Kept = 0;
      if (lists::Delete_Pattern(c) != lists::Edit_Status::Done) return;
      // The slot freed at the end still holds the pattern moved down.
      general::Clear_Pattern_Slot(n - 1);
      npatt() = n - 1;
    } else {
      if (st.Kept != 0) general::Clear_Pattern_Slot(st.Kept - 1);
      st.Kept = n;
      // The arrays follow the count (they keep two columns at least).
      if (n >= 2) lists::Decrease_Patterns(n);
      npatt() = n - 1;
      c = npatt();
    }
    st.Changed = true;
    label();
    if (c != 0) show_weight();
    const int m = npatt();
    if (c == 0) {
      for (int b : {kFirst, kPrevious, kDelete, kNext, kLast}) enable(b, false);
    } else if (c == 1 && m == 1) {
      for (int b : {kFirst, kPrevious, kNext, kLast}) enable(b, false);
      enable(kDelete, true);
    } else if (c == 1) {
      // the buttons keep their states
    } else if (c == m) {
      for (int b : {kFirst, kPrevious, kDelete}) enable(b, true);
      for (int b : {kNext, kLast}) enable(b, false);
    } else {
      for (int b : {kFirst, kPrevious, kDelete, kNext, kLast}) enable(b, true);
    }
    if (m == 0) pattern_buttons(false);
  };

  auto open_pattern_dialog = [&](int button) {
    auto it = Pattern_Dialogs().find(button);
    if (it == Pattern_Dialogs().end() || !it->second) {
      msg::Write_Info_Message("This dialog is not available in this version of the editor");
      return;
    }
    if (c < 1) return;
    it->second(c);
  };

  auto handle = [&](const ui::Message& m) {
    if (m.type != ui::kMessagePushButton || m.window != kPatternsDialog) return detail::Loop_Step::Continue;
    switch (m.value) {
      case kFirst:
        store_weight();
        c = std::min(1, npatt());
        label();
        show_weight();
        for (int b : {kFirst, kPrevious}) enable(b, false);
        for (int b : {kDelete, kNext, kLast}) enable(b, true);
        break;
      case kPrevious:
        store_weight();
        c = std::max(c - 1, std::min(1, npatt()));
        label();
        show_weight();
        for (int b : {kFirst, kPrevious}) enable(b, c > 1);
        for (int b : {kDelete, kNext, kLast}) enable(b, true);
        break;
      case kNext:
        store_weight();
        c = std::min(c + 1, npatt());
        label();
        show_weight();
        for (int b : {kNext, kLast}) enable(b, c < npatt());
        for (int b : {kFirst, kPrevious, kDelete}) enable(b, true);
        break;
      case kLast:
        store_weight();
        c = npatt();
        label();
        show_weight();
        for (int b : {kFirst, kPrevious, kDelete}) enable(b, true);
        for (int b : {kNext, kLast}) enable(b, false);
        break;
      case kAdd: add(); break;
      case kDelete: remove(); break;
      case 1022:
      case 1133:
      case 1134:
      case 1039:
      case 1129: open_pattern_dialog(m.value); break;
      case kHelpButton: detail::Open_Help_Page("dialog_patterns.htm"); break;
      case ui::kButtonCancel: return detail::Loop_Step::Close;
      case ui::kButtonOk:
        store_weight();
        if (npatt() != 1) job::Job().Reader.Single_Pattern_Layout = false;
        st.Changed = true;
        return detail::Loop_Step::Close;
      default: break;
    }
    return detail::Loop_Step::Continue;
  };
  detail::Run_Dialog_Loop(kPatternsDialog, handle);
  detail::Close_Dialog(kPatternsDialog);
  // What Add and Delete did stays, on Cancel too.
  if (st.Changed) Mark_Job_Changed();
}

}  // namespace editor::dialogs
