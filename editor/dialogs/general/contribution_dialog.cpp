// The pattern-contribution dialog 168 of a phase: pattern by pattern,
// whether the phase contributes and how (kind, peak shape, reflection
// list, Brindley coefficient and the integrated-intensity factors). One
// set of controls serves the seven pattern tabs: a tab change stores the
// page left and fills the page entered; OK stores the page shown. More(k)
// is 1 when any page stored with its contribution ticked ticks 1568.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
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
#include "refine/job/job_data.h"

namespace editor::dialogs {

namespace ui = platform::ui;
namespace job = refine::job;
namespace msg = tavelox::messages;

namespace {

// Lets the user set, pattern by pattern, how one phase takes part in the refinement. The same
// controls are reused for each tab: fill copies a page from the job to the screen, store copies it
// back, and settle_more then derives the phase-wide flag More from the pages stored so far. A tab
// change runs store, settle_more and fill in that order, since fill reads the flag that
// settle_more has just set. Pages left by a tab change are already in the job, so Cancel drops
// only the edits of the page on screen.
constexpr int kD = kContributionDialog;
constexpr int kContributes = 1300, kSpecial = 1568;
constexpr int kBrind = 1309, kRmua = 1313, kRmub = 1314, kRmuc = 1315, kText1 = 1317, kText2 = 1318;
// These three tables turn a list position into the job's code, with index = position - 1; index_of
// searches them the other way. Their order has to match the captions given to WListCreate. For
// example, entry 5 of the shape list is Npr 8.
constexpr std::array<int, 6> kJtypOfItem = {0, 1, -1, 2, 3, -3};
constexpr std::array<int, 13> kNprOfEntry = {1, 0, 2, 3, 8, 6, 5, 12, 11, 7, 4, 9, 10};
constexpr std::array<int, 6> kIrfOfEntry = {0, -1, 1, 2, 3, 4};
constexpr std::string_view kF = "(f7.3)";

// Returns a position counted from 1, as the widgets count, and 0 for a value that is not in the
// table.
int index_of(const auto& table, int v) {
  for (std::size_t i = 0; i < table.size(); ++i)
    if (table[i] == v) return static_cast<int>(i) + 1;
  return 0;
}

}  // namespace

// -4 is not in the table but shares entry 6 with 4. The way back has one value per entry, so store
// writes 4 for entry 6.
int Reflection_List_Entry(int irf) noexcept { return irf == -4 ? 6 : index_of(kIrfOfEntry, irf); }

void Pattern_Contribution_Dialog(int k) {
  detail::Note_Opened(kD);
  if (k < 1 || k > job::Job().Control.Nph) return;
  // The tab strip has seven pages, so patterns beyond the seventh are not reached here.
  const int npatt = std::min(job::Job().Sizes.NPATT, 7);
  job::Phase_Control& ph = job::Phase(k);
  char title[80];
  std::snprintf(title, sizeof title, "Pattern Contribution Information for Phase %3d", k);
  std::vector<int> pages;
  std::vector<std::string> captions;
  for (int q = 1; q <= 7; ++q) {
    // Page numbers run from 216 for pattern 1 to 222 for pattern 7.
    pages.push_back(215 + q);
    captions.push_back("Pattern " + std::to_string(q));
  }
  ui::WTabsCreate(kD, kContributionTabs, pages, captions);
  ui::WListCreate(kD, kPatternKindRadio, ui::WidgetKind::Radio,
                  {"X-Ray", "Neutron (Constant Wavelength)", "Neutron (T.O.F)", "Pattern Calculation (X-Ray)",
                   "Pattern Calculation (Neutron - Constant Wavelength)", "Pattern Calculation (Neutron - T.O.F.)"});
  std::vector<std::string> shapes = Peak_Shape_Texts();
  shapes[11] = "T.O.F. p-Voigt * B-t-B exponentials";
  shapes[13] = "T.O.F. Ikeda-Carpenter * p-Voigt";
  ui::WListCreate(kD, kPhaseShapeCombo, ui::WidgetKind::Combo, shapes);
  ui::WListCreate(kD, kPhaseShapeFileRadio, ui::WidgetKind::Radio, {"Codefil.shp", "Global.shp"});
  ui::WListCreate(kD, kReflectionListCombo, ui::WidgetKind::Combo,
                  {"Automatically generated from the Space Group symbol",
                   "Satellite reflections are generated automatically from Space group symbol",
                   "H,K,L,Mult (read from VEVAVUn.HKL)", "H,K,L,Mult,Intensity (read from VEVAVUn.HKL)",
                   "H,K,L,Mult, Freal, Fimag (read from VEVAVUn.HKL)", "Integrated Intensities"});
  // Shown once its widgets stand, so that the dialog takes their size.
  general::Show(kD, [&](ui::DialogResource& r) { r.caption = title; });
  // Looked up after Show, since box and set_box work on the dialog that is up.
  ui::Dialog* d = ui::modeless_dialog(kD);
  auto enable = [&](int c, bool on) { general::Enable(kD, c, on); };
  auto box = [&](int c) { return d->get_check_box(c).value_or(false); };
  auto set_box = [&](int c, bool on) {
    d->put_check_box(c, on);
    ui::refresh_modeless_field(kD, c);
  };
  auto put = [&](int c, float v) { general::Put_Text(kD, c, detail::Formatted(v, kF)); };
  // Decides which texts stand on labels 1317 and 1318 when the list is not entry 6. Nothing in
  // this dialog edits Jvi or Jbt, so one reading is enough.
  const bool cluster = ph.Jvi == 11 && std::abs(ph.Jbt) == 2;
  auto cluster_texts = [&] {
    general::Put_Text(kD, kText1, " Reflections on same cluster: Condition I");
    general::Put_Text(kD, kText2, " Reflections on same cluster: Condition II");
  };
  // The 1568 state of each page as last shown or stored, and the pages
  // stored with their contribution ticked.
  std::array<bool, 7> special{}, counted{};
  std::array<bool, 7> stored_any{};

  // Leaves early in two cases: for a page that does not contribute, whose other controls are
  // disabled and keep the content of the page before, and for a phase with More at 0, whose
  // coefficients are disabled.
  auto fill = [&](int p) {
    const job::Phase_Pattern_Control& pp = job::Phase_Pattern(k, p);
    const bool on = pp.Contribution != 0;
    set_box(kContributes, on);
    for (int c : {kPatternKindRadio, kPhaseShapeCombo, kPhaseShapeFileRadio, kReflectionListCombo, kBrind, kRmua,
                  kRmub, kRmuc})
      enable(c, on);
    set_box(kSpecial, special[static_cast<std::size_t>(p - 1)]);
    if (!on) return;
    ui::WListSelect(kPatternKindRadio, index_of(kJtypOfItem, pp.Jtyp));
    enable(kPhaseShapeFileRadio, pp.Npr == 8);
    ui::WListSelect(kPhaseShapeCombo, index_of(kNprOfEntry, pp.Npr));
    ui::WListSelect(kReflectionListCombo, Reflection_List_Entry(pp.Irf));
    if (ph.More == 0) {
      set_box(kSpecial, false);
      for (int c : {kBrind, kRmua, kRmub, kRmuc}) enable(c, false);
      return;
    }
    // More belongs to the phase, so a contributing page shows the box ticked whenever the flag is
    // set, whatever special holds for that page. If page 1 was stored ticked, page 2 opens ticked
    // too.
    set_box(kSpecial, true);
    put(kBrind, pp.Brind);
    if (pp.Irf == 4) {
      put(kRmua, pp.Rmua);
    } else {
      enable(kRmua, false);
      if (cluster) cluster_texts();
    }
    put(kRmub, pp.Rmub);
    put(kRmuc, pp.Rmuc);
  };
  auto real = [&](int c, float fallback) {
    const std::optional<double> v = general::Parse_Real(general::Get_Text(kD, c).value_or(""));
    return v ? static_cast<float>(*v) : fallback;
  };
  // Writes only what the page lets the user set. Without contribution just the flag becomes 0 and
  // the other settings stay for a later return; with 1568 unticked the coefficients stay. A list
  // with nothing selected gives 0 and keeps the old code.
  auto store = [&](int p) {
    job::Phase_Pattern_Control& pp = job::Phase_Pattern(k, p);
    const std::size_t i = static_cast<std::size_t>(p - 1);
    special[i] = box(kSpecial);
    stored_any[i] = true;
    if (!box(kContributes)) {
      pp.Contribution = 0;
      counted[i] = false;
      return;
    }
    pp.Contribution = 1;
    counted[i] = true;
    const int kind = ui::WGetValue(kPatternKindRadio).value_or(0);
    if (kind >= 1 && kind <= 6) pp.Jtyp = kJtypOfItem[static_cast<std::size_t>(kind - 1)];
    const int shape = ui::WGetValue(kPhaseShapeCombo).value_or(0);
    if (shape >= 1 && shape <= 13) pp.Npr = kNprOfEntry[static_cast<std::size_t>(shape - 1)];
    const int list = ui::WGetValue(kReflectionListCombo).value_or(0);
    if (list >= 1 && list <= 6) pp.Irf = kIrfOfEntry[static_cast<std::size_t>(list - 1)];
    if (!special[i]) return;
    pp.Brind = real(kBrind, pp.Brind);
    // Tests the Irf assigned just above, so choosing entry 6 and typing the factor on the same
    // visit stores both.
    if (pp.Irf == 4) pp.Rmua = real(kRmua, pp.Rmua);
    pp.Rmub = real(kRmub, pp.Rmub);
    pp.Rmuc = real(kRmuc, pp.Rmuc);
  };
  // Only pages that were stored and contribute have a say. With page 1 ticked and page 2 not, More
  // becomes 1; when no such page exists, More keeps its value.
  auto settle_more = [&] {
    bool any_stored = false, any = false;
    for (int q = 0; q < 7; ++q) {
      if (!stored_any[static_cast<std::size_t>(q)] || !counted[static_cast<std::size_t>(q)]) continue;
      any_stored = true;
      any = any || special[static_cast<std::size_t>(q)];
    }
    if (any_stored) ph.More = any ? 1 : 0;
  };

  // Every page starts from the phase's flag, as the job has no such state per pattern.
  special.fill(ph.More != 0);
  int current = 1;
  // Opens on the first pattern the phase contributes to, or on pattern 1 if there is none.
  for (int q = 1; q <= npatt; ++q)
    if (job::Phase_Pattern(k, q).Contribution != 0) {
      current = q;
      break;
    }
  if (npatt >= 1) {
    ui::WTabsSelect(kContributionTabs, current);
    fill(current);
  }

  auto handle = [&](const ui::Message& m) {
    if (m.type == ui::kMessageTabChanged && m.current == kContributionTabs) {
      const int to = m.value;
      // The strip also offers tabs without a pattern. Choosing one puts the selection back and
      // stores nothing.
      if (to < 1 || to > npatt) {
        ui::WTabsSelect(kContributionTabs, current);
        return detail::Loop_Step::Continue;
      }
      store(current);
      settle_more();
      current = to;
      fill(current);
      return detail::Loop_Step::Continue;
    }
    if (m.type == ui::kMessageFieldChanged && m.window == kD) {
      if (m.current == kContributes) {
        const bool on = box(kContributes);
        for (int c : {kPatternKindRadio, kPhaseShapeCombo, kPhaseShapeFileRadio, kReflectionListCombo, kBrind, kRmua,
                      kRmub, kRmuc})
          enable(c, on);
        // The loop above has enabled the shape-file radio along with the rest; it applies only to
        // entry 5 (Npr 8), so it is set again here.
        if (on) enable(kPhaseShapeFileRadio, ui::WGetValue(kPhaseShapeCombo).value_or(0) == 5);
      } else if (m.current == kPhaseShapeCombo) {
        enable(kPhaseShapeFileRadio, ui::WGetValue(kPhaseShapeCombo).value_or(0) == 5);
      } else if (m.current == kReflectionListCombo) {
        const bool six = ui::WGetValue(kReflectionListCombo).value_or(0) == 6;
        enable(kRmua, six);
        // Entry 6 gives both labels another meaning; a cluster phase gets its own texts back when
        // the entry is left.
        if (six) {
          general::Put_Text(kD, kText1, "Factor for excluding reflections [ < Factor * Sigma(I)]: ");
          general::Put_Text(kD, kText2, "Weights are divide by reduced Chi**2 of precedent cycle: ");
        } else if (cluster) {
          cluster_texts();
        }
      } else if (m.current == kSpecial) {
        if (box(kSpecial)) {
          for (int c : {kBrind, kRmub, kRmuc}) enable(c, true);
          enable(kRmua, ui::WGetValue(kReflectionListCombo).value_or(0) == 6);
        } else {
          msg::Write_Info_Message("Disabling this option could be affect other options. See the manual");
          // The fields are only disabled and keep their text. Their values in the job also stay,
          // because store skips them while the box is unticked.
          for (int c : {kBrind, kRmua, kRmub, kRmuc}) enable(c, false);
        }
      }
      return detail::Loop_Step::Continue;
    }
    if (m.type != ui::kMessagePushButton || m.window != kD) return detail::Loop_Step::Continue;
    switch (m.value) {
      case kHelpButton: detail::Open_Help_Page("dialog_phapatcontrib.htm"); break;
      case ui::kButtonCancel: return detail::Loop_Step::Close;
      case ui::kButtonOk:
        // The page on screen has not been stored by a tab change yet. With no pattern at all there
        // is no page to store.
        if (npatt >= 1) store(current);
        settle_more();
        Mark_Job_Changed();
        return detail::Loop_Step::Close;
      default: break;
    }
    return detail::Loop_Step::Continue;
  };
  detail::Run_Dialog_Loop(kD, handle);
  detail::Close_Dialog(kD);
}

}  // namespace editor::dialogs
