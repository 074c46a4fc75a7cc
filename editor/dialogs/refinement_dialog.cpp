// The refinement information dialog 104: the run's refinement settings, its
// pattern and phase pages with their fills, the dispatchers of the pages'
// Background and Atoms buttons, and what the dialogs here share.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <utility>

#include "editor/dialogs/dialogs.h"
#include "editor/dialogs/dialogs_internal.h"
#include "editor/editor.h"
#include "foundations/messages.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "refine/job/job_data.h"

namespace editor::dialogs {

namespace ui = platform::ui;
namespace job = refine::job;
namespace msg = tavelox::messages;

namespace {

// What the fills decide about the pages of dialog 104, kept apart from the windows because a page
// is filled before it is first shown. The fills only add entries, so a greyed control stays greyed
// until remove_page_widgets or Reset_Editor_Dialogs puts in an empty model. Page_Control_Enabled
// reads the same entries when a button is pressed.
struct Page_Model {
  std::set<std::pair<int, int>> Disabled;       // (page, control)
  // Holds just the replaced captions; a control without an entry keeps the one of its resource.
  std::map<std::pair<int, int>, std::string> Captions;
  // Element 0 stands for tab 1, here and in the phase array.
  std::array<bool, 7> Pattern_Page_Enabled{};
  std::array<bool, 8> Phase_Page_Enabled{};
};

Page_Model& pages() {
  static Page_Model m;
  return m;
}

int& last_opened() {
  static int d = 0;
  return d;
}

// Clamped to the job's limits, so that loops over patterns stay in range. The dialog has only 7
// pattern tabs, so code that needs a tab also limits the result to 7.
int npatt() { return std::clamp(job::Job().Sizes.NPATT, 0, job::kMaxPatterns); }
int nph() { return std::clamp(job::Job().Control.Nph, 0, job::kMaxPhases); }

// Greys a control in three places: the model, the page if it is open, and the widget if it exists.
// Before the first show only the model entry takes effect, and show_page applies it.
void disable(int page, int control) {
  pages().Disabled.insert({page, control});
  if (ui::modeless_dialog(page) != nullptr) ui::modeless_field_state(page, control, false);
  if (ui::find_widget(Page_Widget(page, control)) != nullptr) ui::WFieldEnable(Page_Widget(page, control), false);
}

// A page dialog is shown (modeless, beside its tab control: its push
// buttons) the first time its page is filled, with the greyed states and
// captions the fill gave, and stays shown while dialog 104 is open; its
// widgets are made after it is shown, so that they stand in it.
void show_page(int page, bool pattern_page) {
  // A page already open is left alone; the fill then only refreshes its values.
  if (ui::modeless_dialog(page) != nullptr) return;
  detail::Show_Dialog(page, [&](ui::DialogResource& r) {
    for (ui::ControlResource& c : r.controls) {
      if (pages().Disabled.count({page, c.number}) != 0) c.enabled = false;
      auto it = pages().Captions.find({page, c.number});
      if (it != pages().Captions.end()) c.caption = it->second;
    }
  });
  if (pattern_page) {
    ui::WSpinCreate(page, Page_Widget(page, 1094), 0, 1000, 0);
    ui::WListCreate(page, Page_Widget(page, 1209), ui::WidgetKind::Radio,
                    {"Least Squares", "Maximum Likelihood", "Unit Weights"});
    // These widgets were made after the resource was edited, so the recorded greying has to be
    // applied to them separately.
    for (int c : {1094, 1209})
      if (pages().Disabled.count({page, c}) != 0) ui::WFieldEnable(Page_Widget(page, c), false);
  } else {
    ui::WListCreate(page, Page_Widget(page, 1190), ui::WidgetKind::Radio, {"1", "2", "3", "4", "5", "6", "7"});
    if (pages().Disabled.count({page, 1190}) != 0) ui::WFieldEnable(Page_Widget(page, 1190), false);
  }
}

// Closes the pages and forgets their state. Used before dialog 104 is built and again after its
// loop, so that greying and captions from one opening do not reach the next.
void remove_page_widgets() {
  for (int page : kPatternPages) {
    ui::remove_widgets_of(page);
    if (ui::modeless_dialog(page) != nullptr) ui::close_modeless_dialog(page);
  }
  for (int page : kPhasePages) {
    ui::remove_widgets_of(page);
    if (ui::modeless_dialog(page) != nullptr) ui::close_modeless_dialog(page);
  }
  pages() = Page_Model{};
}

// Gives the place of a page in its list counted from 1, the same numbering as the tabs; 0 means
// that the window is not in that list.
int page_index(const auto& list, int page) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i] == page) return static_cast<int>(i) + 1;
  return 0;
}

void not_available(std::string_view what) {
  msg::Write_Info_Message("The " + std::string(what) + " is not available in this version of the editor");
}

// A missing key and an empty function are treated alike: the user gets a message and nothing
// opens. Buttons of a pattern page pass 0 as the phase.
void open_page_dialog(int key, int phase, int pattern, std::string_view what) {
  auto it = Page_Dialogs().find(key);
  if (it == Page_Dialogs().end() || !it->second) return not_available(what);
  it->second(phase, pattern);
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared helpers
// ---------------------------------------------------------------------------
int detail::Signed_Nba(int pattern) noexcept {
  const job::Pattern_Control& pc = job::Pattern(pattern);
  // The minus may stand in Nba itself or in the mark: Nba 5 with mark -1 and Nba -5 with mark 1
  // both give -5. Taking abs first keeps a minus present in both from turning positive.
  return pc.Nba_Sign < 0 ? -std::abs(pc.Nba) : pc.Nba;
}

// The editor keeps Nba signed as in the file, with the reader's sign mark
// agreeing (the save puts the reader's form back for the writer).
void detail::Set_Signed_Nba(int pattern, int nba) noexcept {
  job::Pattern_Control& pc = job::Pattern(pattern);
  pc.Nba = nba;
  // Zero gets the mark 1, like the positive numbers.
  pc.Nba_Sign = nba < 0 ? -1 : 1;
}

// Waits for messages until the handler returns Close or a close request comes, which ends the loop
// without reaching the handler. The result is the number of the closing button if it belongs to
// this dialog, otherwise Cancel. A dialog opened from a handler runs its own loop inside this one,
// and messages of other windows arrive here too, so handlers must check m.window.
int detail::Run_Dialog_Loop(int dialog, const std::function<Loop_Step(const ui::Message&)>& handle) {
  while (true) {
    const ui::Message m = ui::wait_message();
    // The observer gets each message before it is acted on, close requests included.
    if (Dialog_Message_Observer()) Dialog_Message_Observer()(dialog, m);
    if (m.type == ui::MessageType::CloseRequest) return ui::kButtonCancel;
    if (handle(m) == Loop_Step::Close)
      return m.type == ui::kMessagePushButton && m.window == dialog ? m.value : ui::kButtonCancel;
  }
}

// Builds a full resource table for each show. The edit is applied before the dialog is moved into
// the table, and the table is set before the show, so the window opens with the edited texts and
// states. An empty edit is allowed.
bool detail::Show_Dialog(int dialog, const std::function<void(ui::DialogResource&)>& edit) {
  ui::ResourceTable t = Editor_Resources();
  for (ui::DialogResource& r : Dialog_Resources()) {
    if (r.id == dialog && edit) edit(r);
    t.dialogs.push_back(std::move(r));
  }
  for (ui::DialogResource& r : t.dialogs) Place_Widgets_By_Labels(r);
  ui::set_resources(std::move(t));
  return ui::show_modeless_dialog(dialog);
}

// Can be called when the dialog is no longer open; its widgets are removed in either case.
void detail::Close_Dialog(int dialog) {
  if (ui::modeless_dialog(dialog) != nullptr) ui::close_modeless_dialog(dialog);
  ui::remove_widgets_of(dialog);
}

void detail::Open_Help_Page(std::string_view page) {
  const Editor_State_Type& s = Editor_State();
  // The two parts are joined with nothing between them, so Help_Dir has to bring its own separator
  // at the end.
  ui::open_help(s.Help_Dir + std::string(page), s.Browser_Command);
}

std::string detail::Formatted(double value, std::string_view format) {
  // If the format gives no text, the plain six-decimal form of std::to_string is used instead.
  return ui::format_value(value, format).value_or(std::to_string(value));
}

void detail::Note_Opened(int dialog) noexcept { last_opened() = dialog; }

std::function<void(int, const ui::Message&)>& Dialog_Message_Observer() noexcept {
  static std::function<void(int, const ui::Message&)> f;
  return f;
}

bool Pattern_Page_Enabled(int p) noexcept {
  // The range test comes first, so a number outside the tabs gives false instead of indexing past
  // the array.
  return p >= 1 && p <= 7 && pages().Pattern_Page_Enabled[static_cast<std::size_t>(p - 1)];
}
bool Phase_Page_Enabled(int k) noexcept {
  return k >= 1 && k <= 8 && pages().Phase_Page_Enabled[static_cast<std::size_t>(k - 1)];
}

int Last_Opened_Dialog() noexcept { return last_opened(); }

// Keyed by the absolute value of Jbt, with 2 looked up under 0, so an entry made under 2 would not
// be found.
std::map<int, std::function<void(int)>>& Atoms_Dialogs() noexcept {
  static std::map<int, std::function<void(int)>> m;
  return m;
}

// Keyed by the number of the page button and called with (phase, pattern). One extra key, 101271,
// is button 1271 when the chosen pattern's Irf is 4 or -4.
std::map<int, std::function<void(int, int)>>& Page_Dialogs() noexcept {
  static std::map<int, std::function<void(int, int)>> m;
  return m;
}

// Enabled means no more than "not recorded as greyed", so an unknown page or control also gives
// true.
bool Page_Control_Enabled(int page, int control) { return pages().Disabled.count({page, control}) == 0; }

std::string Page_Control_Caption(int page, int control) {
  // A caption set by a fill wins over the resource's own; if neither exists the result is empty.
  auto it = pages().Captions.find({page, control});
  if (it != pages().Captions.end()) return it->second;
  for (const ui::DialogResource& r : Dialog_Resources())
    if (r.id == page)
      for (const ui::ControlResource& c : r.controls)
        if (c.number == control) return c.caption;
  return {};
}

// ---------------------------------------------------------------------------
// Dispatchers
// ---------------------------------------------------------------------------
void Open_Background_Dialog(int pattern) {
  // The signed number picks the dialog: 2 and above or -5 and below open the points, so 12 and -6
  // both do; -4, -3, -1, 0 and 1 open the definition. For -2 nothing opens, which is why
  // Fill_Pattern_Page greys the button.
  const int nba = detail::Signed_Nba(pattern);
  if (nba >= 2 || nba <= -5)
    Background_Points_Dialog(pattern, nba);
  else if (nba != -2)
    Background_Definition_Dialog(pattern);
}

void Open_Atoms_Dialog(int phase) {
  const int jbt = std::abs(job::Phase(phase).Jbt);
  static const std::map<int, int> dialog_of = {{0, 174}, {2, 174}, {1, 178}, {4, 167},
                                               {5, 183}, {6, 115}, {10, 185}, {15, 189}};
  auto d = dialog_of.find(jbt);
  // A Jbt outside the table, such as 3, ends here without a message; one in the table with no
  // registered dialog is reported below.
  if (d == dialog_of.end()) return;
  // Noted before the lookup, so Last_Opened_Dialog gives this number even when no dialog is
  // registered for it.
  detail::Note_Opened(d->second);
  auto it = Atoms_Dialogs().find(jbt == 2 ? 0 : jbt);
  if (it == Atoms_Dialogs().end() || !it->second) return not_available("atoms dialog of this phase");
  it->second(phase);
}

// ---------------------------------------------------------------------------
// Pages
// ---------------------------------------------------------------------------
void Fill_Pattern_Page(int p) {
  // A job without patterns still gets its first page, with its controls greyed, and no pattern is
  // read.
  if (npatt() == 0) {
    for (int c : {1125, 1127, 1126, 1094, 1209}) disable(kPatternPages[0], c);
    show_page(kPatternPages[0], true);
    return;
  }
  if (p < 1 || p > 7) return;
  const int page = kPatternPages[static_cast<std::size_t>(p - 1)];
  ui::WTabsSelect(kPatternTabs, p);
  const job::Pattern_Control& pc = job::Pattern(p);
  if (detail::Signed_Nba(p) == -2) disable(page, 1125);
  if (job::Job().Control.Cry != 0)
    for (int c : {1125, 1127, 1126}) disable(page, c);
  // The button 1126 stays usable only when Job is 0 or 2 and Ilo is 0.
  if (pc.Job != 0 && pc.Job != 2)
    disable(page, 1126);
  else if (pc.Ilo != 0)
    disable(page, 1126);
  // Must stand between the greying and the values: the first show applies the recorded greying,
  // and the widgets filled below exist only after it.
  show_page(page, true);
  ui::WPutRange(Page_Widget(page, 1094), 0, 1000);
  ui::WPutValue(Page_Widget(page, 1094), std::clamp(pc.Ste, 0, 1000));
  // Iwg 0 to 2 become items 1 to 3. Another value selects item 0, and OK stores the choice only
  // from 1 up.
  ui::WListSelect(Page_Widget(page, 1209), pc.Iwg >= 0 && pc.Iwg <= 2 ? pc.Iwg + 1 : 0);
}

void Fill_Phase_Page(int k) {
  if (nph() == 0) {
    for (int c : {1034, 1273, 1190, 1271, 1346, 1383, 1396}) disable(kPhasePages[0], c);
    show_page(kPhasePages[0], false);
    return;
  }
  if (k < 1 || k > 8) return;
  const int page = kPhasePages[static_cast<std::size_t>(k - 1)];
  ui::WTabsSelect(kPhaseTabs, k);
  const int n = std::min(npatt(), 7);
  // The pattern buttons 1190..1196 are the items of one radio group:
  // a greyed button is recorded by its own number.
  for (int q = n + 1; q <= 7; ++q) pages().Disabled.insert({page, 1189 + q});
  for (int q = 1; q <= n; ++q)
    if (job::Phase_Pattern(k, q).Contribution == 0) pages().Disabled.insert({page, 1189 + q});
  // The search runs over all patterns of the job, also those past the seventh that have no button,
  // so first may be above 7 and is tested again before the radio group is set.
  int first = 0;
  for (int q = 1; q <= npatt() && first == 0; ++q)
    if (job::Phase_Pattern(k, q).Contribution == 1) first = q;
  if (first != 0) {
    // The first contributing pattern decides the caption and the greying of 1346 for the whole
    // page.
    if (std::abs(job::Phase_Pattern(k, first).Irf) == 4) {
      pages().Captions[{page, 1271}] = "Intensities";
      disable(page, 1346);
    }
  } else {
    // These four buttons open dialogs for a phase in a pattern, so without a contributing pattern
    // they have nothing to work on. 1034 and 1273 need only the phase.
    for (int c : {1271, 1346, 1383, 1396}) disable(page, c);
  }
  const int jbt = std::abs(job::Phase(k).Jbt);
  if (jbt == 2 || jbt == 3) disable(page, 1034);
  show_page(page, false);
  if (first >= 1 && first <= 7) ui::WListSelect(Page_Widget(page, 1190), first);
}

// ---------------------------------------------------------------------------
// Dialog 104
// ---------------------------------------------------------------------------
void Refinement_Information_Dialog() {
  job::Job_Data& j = job::Job();
  int pattern = npatt() >= 1 ? 1 : 0;
  int phase = nph() >= 1 ? 1 : 0;
  // Done before the pages are filled: Fill_Phase_Page looks for a Contribution of 1 and would
  // otherwise grey the four pattern-dependent buttons.
  if (npatt() == 1 && nph() == 1) job::Phase_Pattern(1, 1).Contribution = 1;
  // Has to come before the two loops below, because it replaces the whole model and would wipe the
  // enabled flags.
  remove_page_widgets();
  for (int i = 0; i < 7; ++i) pages().Pattern_Page_Enabled[static_cast<std::size_t>(i)] = i < npatt();
  for (int i = 0; i < 8; ++i) pages().Phase_Page_Enabled[static_cast<std::size_t>(i)] = i < nph();
  const int dum = j.Control.Dum;
  std::vector<std::string> pattern_captions, phase_captions;
  for (int p = 1; p <= 7; ++p) pattern_captions.push_back("Pattern " + std::to_string(p));
  for (int k = 1; k <= 8; ++k) phase_captions.push_back("Phase " + std::to_string(k));
  ui::WTabsCreate(kRefinementDialog, kPatternTabs, {kPatternPages.begin(), kPatternPages.end()}, pattern_captions);
  ui::WTabsCreate(kRefinementDialog, kPhaseTabs, {kPhasePages.begin(), kPhasePages.end()}, phase_captions);
  ui::WListCreate(kRefinementDialog, 1041, ui::WidgetKind::Combo,
                  {"Normal convergence test", "R-factors of all points", "R-factors of background-free points"});
  ui::WListCreate(kRefinementDialog, 1212, ui::WidgetKind::Radio,
                  {"Reorder reflections at the first cycle", "Reorder reflections at each cycle"});
  // Dum 0 to 2 are the items 1 to 3 of the list; 3 has no item and is shown by the tick box 1059,
  // which greys the list.
  if (dum >= 0 && dum <= 2) ui::WListSelect(1041, dum + 1);
  if (dum == 3) ui::WFieldEnable(1041, false);
  if (j.Control.Ias == 0 || j.Control.Ias == 1) ui::WListSelect(1212, j.Control.Ias + 1);
  // Shown once its widgets are made, so that the window takes their size.
  detail::Show_Dialog(kRefinementDialog, [&](ui::DialogResource& r) {
    for (ui::ControlResource& c : r.controls) {
      // Clamped to the control's own limits, so OK without an edit stores the limit if NCY lay
      // outside them.
      if (c.number == 1045) c.value = std::clamp(j.Control.NCY, c.minimum, c.maximum);
      if (c.number == 1049) c.text = detail::Formatted(j.Control.Eps, "(f5.2)");
      if (c.number == 1052) c.text = detail::Formatted(j.Control.R_at, "(f5.2)");
      if (c.number == 1054) c.text = detail::Formatted(j.Control.R_an, "(f5.2)");
      if (c.number == 1053) c.text = detail::Formatted(j.Control.R_pr, "(f5.2)");
      if (c.number == 1055) c.text = detail::Formatted(j.Control.R_gl, "(f5.2)");
      if (c.number == 1059) c.checked = dum == 3;
    }
  });
  // With no pattern, page 1 is filled all the same and comes up greyed; the phases below are
  // treated alike.
  if (pattern > 0) Fill_Pattern_Page(pattern);
  else Fill_Pattern_Page(1);
  if (phase > 0) Fill_Phase_Page(phase);
  else Fill_Phase_Page(1);

  // The pattern picked on the current phase page, or 0 if there is no phase or no choice.
  auto chosen_pattern = [&]() {
    if (phase < 1 || phase > 8) return 0;
    return ui::WGetValue(Page_Widget(kPhasePages[static_cast<std::size_t>(phase - 1)], 1190)).value_or(0);
  };
  auto handle = [&](const ui::Message& m) {
    if (m.type == ui::kMessageTabChanged) {
      const bool patterns = m.current == kPatternTabs;
      if (!patterns && m.current != kPhaseTabs) return detail::Loop_Step::Continue;
      const int to = m.value;
      const bool enabled = patterns ? (to >= 1 && to <= 7 && pages().Pattern_Page_Enabled[static_cast<std::size_t>(to - 1)])
                                    : (to >= 1 && to <= 8 && pages().Phase_Page_Enabled[static_cast<std::size_t>(to - 1)]);
      if (!enabled) {
        // A greyed page: the tab goes back to the page shown.
        ui::WTabsSelect(m.current, patterns ? std::max(pattern, 1) : std::max(phase, 1));
        return detail::Loop_Step::Continue;
      }
      if (patterns) {
        pattern = to;
        Fill_Pattern_Page(pattern);
      } else {
        phase = to;
        Fill_Phase_Page(phase);
      }
      return detail::Loop_Step::Continue;
    }
    // The tick box only switches the list on or off; its selection is left as it is, and which of
    // the two counts is settled on OK.
    if (m.type == ui::kMessageFieldChanged && m.window == kRefinementDialog && m.current == 1059) {
      const bool ticked = ui::modeless_dialog(kRefinementDialog)->get_check_box(1059).value_or(false);
      ui::WFieldEnable(1041, !ticked);
      return detail::Loop_Step::Continue;
    }
    if (m.type != ui::kMessagePushButton) return detail::Loop_Step::Continue;
    // Each page is a window of its own, so the window number tells whose button was pressed.
    const int pattern_page = page_index(kPatternPages, m.window);
    const int phase_page = page_index(kPhasePages, m.window);
    if (pattern_page != 0) {
      // Pages filled earlier stay open behind the current one, so a button counts only if its page
      // is the current tab and the fill has not greyed it.
      if (pattern_page != pattern || !Page_Control_Enabled(m.window, m.value)) return detail::Loop_Step::Continue;
      if (m.value == 1125) Open_Background_Dialog(pattern);
      if (m.value == 1127) open_page_dialog(1127, 0, pattern, "instrumental parameters dialog");
      if (m.value == 1126) open_page_dialog(1126, 0, pattern, "micro-absorption dialog");
      return detail::Loop_Step::Continue;
    }
    if (phase_page != 0) {
      if (phase_page != phase || !Page_Control_Enabled(m.window, m.value)) return detail::Loop_Step::Continue;
      const int q = chosen_pattern();
      if (m.value == 1034) {
        Open_Atoms_Dialog(phase);
      } else if (m.value == 1273) {
        // Vectors belong to the phase, so this opens even when q is 0; the four buttons below need
        // a pattern.
        open_page_dialog(1273, phase, q, "propagation-vectors dialog");
      } else if (q >= 1 && (m.value == 1271 || m.value == 1346 || m.value == 1383 || m.value == 1396)) {
        // Read from the job at the press for the chosen pattern. With Irf 4 or -4, button 1271
        // leads to dialog 194 and key 101271, otherwise to dialog 200 and key 1271.
        const bool intensities = m.value == 1271 && std::abs(job::Phase_Pattern(phase, q).Irf) == 4;
        detail::Note_Opened(m.value == 1271 ? (intensities ? 194 : 200)
                                            : m.value == 1346 ? 198 : m.value == 1383 ? 199 : 172);
        open_page_dialog(intensities ? 1271 + 100000 : m.value, phase, q, "dialog of this button");
      }
      return detail::Loop_Step::Continue;
    }
    if (m.window != kRefinementDialog) return detail::Loop_Step::Continue;
    if (m.value == kHelpButton) {
      detail::Open_Help_Page("dialog_refinement.htm");
      return detail::Loop_Step::Continue;
    }
    if (m.value == ui::kButtonCancel) return detail::Loop_Step::Close;
    if (m.value != ui::kButtonOk) return detail::Loop_Step::Continue;
    ui::Dialog* d = ui::modeless_dialog(kRefinementDialog);
    if (d == nullptr) return detail::Loop_Step::Close;
    // Every field is read before anything is stored: a bad number keeps the job.
    const std::optional<int> ncy = d->get_integer(1045);
    std::array<std::optional<float>, 5> reals;
    // The order is that of the stores below (Eps, R_at, R_an, R_pr, R_gl), not ascending: 1054
    // comes before 1053. Changing one list without the other would swap factors.
    const std::array<int, 5> fields = {1049, 1052, 1054, 1053, 1055};
    bool ok = ncy.has_value();
    for (std::size_t i = 0; i < fields.size(); ++i) {
      // A field that gives no text becomes "", which then fails as a missing number.
      const std::string t = d->get_string(fields[i]).value_or("");
      char* end = nullptr;
      // The end pointer shows what was read. "0.50  " passes because only blanks follow, "0.5x"
      // and an empty text fail, and "1e99" overflows to infinity and is refused by isfinite.
      const float v = std::strtof(t.c_str(), &end);
      // "nan" and "inf" are read too, but are no factor.
      if (end == t.c_str() ||
          t.find_first_not_of(" ", static_cast<std::size_t>(end - t.c_str())) != std::string::npos || !std::isfinite(v))
        ok = false;
      else
        reals[i] = v;
    }
    // One message covers all fields; the dialog stays open with what was typed.
    if (!ok) {
      msg::Error_Stop_Message("Some fields are undefined");
      return detail::Loop_Step::Continue;
    }
    // From here on ncy and the five reals are known to hold values, so they are dereferenced
    // without a test.
    j.Control.NCY = *ncy;
    j.Control.Eps = *reals[0];
    j.Control.R_at = *reals[1];
    j.Control.R_an = *reals[2];
    j.Control.R_pr = *reals[3];
    j.Control.R_gl = *reals[4];
    // Item 1 is Ias 0 and item 2 is Ias 1. With nothing selected the stored value stays, so an Ias
    // outside 0 and 1 survives.
    if (const int ias = ui::WGetValue(1212).value_or(0); ias >= 1) j.Control.Ias = ias - 1;
    // The tick wins over the greyed list and stores 3; otherwise item 2, for example, stores Dum
    // 1, and no selection leaves Dum alone.
    if (d->get_check_box(1059).value_or(false))
      j.Control.Dum = 3;
    else if (const int c = ui::WGetValue(1041).value_or(0); c >= 1)
      j.Control.Dum = c - 1;
    // Covers the patterns that have a tab, visited or not. Where a widget gives no value, Ste is
    // stored back unchanged and Iwg is not touched.
    for (int p = 1; p <= std::min(npatt(), 7); ++p) {
      const int page = kPatternPages[static_cast<std::size_t>(p - 1)];
      job::Pattern(p).Ste = ui::WGetValue(Page_Widget(page, 1094)).value_or(job::Pattern(p).Ste);
      if (const int w = ui::WGetValue(Page_Widget(page, 1209)).value_or(0); w >= 1) job::Pattern(p).Iwg = w - 1;
    }
    Mark_Job_Changed();
    return detail::Loop_Step::Close;
  };
  detail::Run_Dialog_Loop(kRefinementDialog, handle);
  // Runs after OK, Cancel and a close request alike; the page windows are separate and would stay
  // open if only dialog 104 were closed.
  remove_page_widgets();
  detail::Close_Dialog(kRefinementDialog);
}

// Ties the dialog to button 1030; it must run before that button can open it.
void Register_Refinement_Dialogs() { Button_Actions()[1030] = [] { Refinement_Information_Dialog(); }; }

// Puts the state shared by the dialogs back to its start. The registered atoms and page dialogs go
// too, so they have to be registered again before their buttons open anything.
void Reset_Editor_Dialogs() {
  pages() = Page_Model{};
  last_opened() = 0;
  Atoms_Dialogs().clear();
  Page_Dialogs().clear();
  Dialog_Message_Observer() = nullptr;
  Cell_Scratch() = Code_Cell_Scratch{};
  // The lists are freed before their holder is replaced; in the other order the call would find
  // only the new, empty one.
  Free_Refined_Name_Lists();
  Refined_Name_Lists() = Refined_Name_Lists_Type{};
}

}  // namespace editor::dialogs
