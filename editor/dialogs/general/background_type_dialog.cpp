// The background-type dialog 118 and the excluded-regions dialog 119 of a
// pattern. The background kinds are one radio widget; the number of regions
// a spin and their limits a grid. The job is written on OK only (a refused
// OK of dialog 119 has stored the count, and the low limits when the high
// column failed).
#include <algorithm>
#include <array>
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
#include "refine/job/job_data.h"

namespace editor::dialogs {

namespace ui = platform::ui;
namespace job = refine::job;
namespace msg = tavelox::messages;

namespace {

// Edits two parts of a pattern's job record: the background model and the list of excluded ranges.
// Each dialog function leaves at once when the pattern number is outside 1..NPATT, builds its
// widgets, shows and fills the dialog, then passes a message handler to Run_Dialog_Loop, which
// runs until the handler returns Close. The background kind travels through a pair of mappings,
// item_of_nba on the way to the screen and nba_of_item on the way back, and these have to agree
// with the order of the radio captions. Mark_Job_Changed follows the writes to the job.
constexpr int kOrigin = 1180, kWindow = 1112, kBackgroundFile = 1178, kBrowse = 1105;
constexpr int kRegionsGrid = 1182;
constexpr int kMaxRegions = 25;

// Items of the radio group in the order of the group: 1171, 1176, 1177,
// 1181, 1174, 1172, 1173, 1175.
int item_of_nba(int nba) {
  // Six kinds are single values, while the last two items each stand for a whole range in which
  // nba carries a number besides the kind. So 24 gives item 7 and -12 gives item 8.
  switch (nba) {
    case 0: return 1;
    case -3: return 2;
    case -1: return 3;
    case -4: return 4;
    case -2: return 5;
    case 1: return 6;
    default: break;
  }
  if (nba >= 2) return 7;
  if (nba <= -5) return 8;
  return 0;
}

// Inverse of item_of_nba, with nba as the value held before the choice. It is needed because items
// 7 and 8 cannot tell which number of their range was meant.
int nba_of_item(int item, int nba) {
  // Indexed by item - 1, so the order has to follow the radio group: item 2 gives -3, which
  // item_of_nba turns back into 2.
  static constexpr std::array<int, 6> fixed = {0, -3, -1, -4, -2, 1};
  if (item >= 1 && item <= 6) return fixed[static_cast<std::size_t>(item - 1)];
  // A number already in the item's range survives a plain OK: with nba 24, item 7 returns 24.
  // Coming from another kind it starts at 10, or at -10 for item 8, so 24 with item 8 gives -10.
  if (item == 7) return nba >= 2 ? nba : 10;
  if (item == 8) return nba <= -5 ? nba : -10;
  // Item 0, no radio selected, leaves the kind as it was.
  return nba;
}

}  // namespace

// Makes the mapping of the anonymous namespace callable from outside without opening a dialog.
int Background_Kind_Stored(int nba_before, int item) noexcept { return nba_of_item(item, nba_before); }

void Background_Type_Dialog(int& p) {
  detail::Note_Opened(kBackgroundTypeDialog);
  if (p < 1 || p > job::Job().Sizes.NPATT) return;
  constexpr int kD = kBackgroundTypeDialog;
  job::Pattern_Control& pc = job::Pattern(p);
  // Read once on opening and kept for the OK branch, where nba_of_item needs the value from before
  // the choice.
  const int nba = detail::Signed_Nba(p);
  ui::WListCreate(kD, kBackgroundKindRadio, ui::WidgetKind::Radio,
                  {" 6-Coefficients polynomial function", "12-Coefficients polynomial function",
                   "Debye-like (12-coeff.)+ polynomial functions (6-coeff)", "12-Coefficients Fourier-cosine series",
                   "Fourier Filtering", "Background File transformed by 4-coefficients expression",
                   "Linear Interpolation between a set background points with refinable heights",
                   "Interpolation by cubic splines"});
  // Shown once its widgets stand, so that the dialog takes their size.
  general::Show(kD);
  auto enable = [&](int c, bool on) { general::Enable(kD, c, on); };
  // Item 5 (nba -2) is the only kind that uses the window field, and item 6 (nba 1) the only one
  // that uses the file field and its browse button. This runs on filling and again on each change
  // of the radio.
  auto modes = [&](int item) {
    enable(kWindow, item == 5);
    enable(kBackgroundFile, item == 6);
    enable(kBrowse, item == 6);
  };
  general::Put_Text(kD, kOrigin, detail::Formatted(pc.Bkpos, "(f10.3)"));
  const int item = item_of_nba(nba);
  ui::WListSelect(kBackgroundKindRadio, item);
  modes(item);
  if (nba == -2) general::Put_Text(kD, kWindow, detail::Formatted(pc.Fourier_Window, "(f10.2)"));

  auto handle = [&](const ui::Message& m) {
    if (m.type == ui::kMessageFieldChanged && m.window == kD) {
      if (m.current == kBackgroundKindRadio) modes(ui::WGetValue(kBackgroundKindRadio).value_or(0));
      return detail::Loop_Step::Continue;
    }
    if (m.type != ui::kMessagePushButton || m.window != kD) return detail::Loop_Step::Continue;
    switch (m.value) {
      case kBrowse: general::Browse_Into(kD, kBackgroundFile, "Name of Background Data File|*.bac|", ".bac"); break;
      case kHelpButton: detail::Open_Help_Page("dialog_patbackground.htm"); break;
      case ui::kButtonCancel: return detail::Loop_Step::Close;
      case ui::kButtonOk: {
        // Text that does not parse leaves Bkpos at its stored value; it does not become zero.
        if (const std::optional<double> v = general::Parse_Real(general::Get_Text(kD, kOrigin).value_or("")))
          pc.Bkpos = static_cast<float>(*v);
        const int chosen = ui::WGetValue(kBackgroundKindRadio).value_or(0);
        detail::Set_Signed_Nba(p, nba_of_item(chosen, nba));
        // The window is read only for the kind that enables its field. A number is held to
        // 0..100000, so -5 is stored as 0.
        if (chosen == 5)
          if (const std::optional<double> w = general::Parse_Real(general::Get_Text(kD, kWindow).value_or("")))
            pc.Fourier_Window = static_cast<float>(std::clamp(*w, 0.0, 100000.0));
        Mark_Job_Changed();
        return detail::Loop_Step::Close;
      }
      default: break;
    }
    return detail::Loop_Step::Continue;
  };
  detail::Run_Dialog_Loop(kD, handle);
  detail::Close_Dialog(kD);
}

void Excluded_Regions_Dialog(int& p) {
  detail::Note_Opened(kExcludedRegionsDialog);
  if (p < 1 || p > job::Job().Sizes.NPATT) return;
  constexpr int kD = kExcludedRegionsDialog;
  job::Pattern_Control& pc = job::Pattern(p);
  // The stored count is clamped before it sizes the spin and the grid and bounds the reads of
  // Excl_Low and Excl_High below.
  const int nex = std::clamp(pc.Nex, 0, kMaxRegions);
  ui::WSpinCreate(kD, kRegionCountSpin, 0, kMaxRegions, nex);
  ui::WGridCreate(kD, kRegionsGrid,
                  {Grid_Column(ui::CellKind::Real, "Low bound", "(f12.2)"),
                   Grid_Column(ui::CellKind::Real, "High bound", "(f12.2)")},
                  nex, kMaxRegions);
  // Shown once its widgets stand, so that the dialog takes their size.
  general::Show(kD, [&](ui::DialogResource& r) {
    r.caption = "Exclude Regions: Pattern " + std::string(1, static_cast<char>('0' + std::clamp(p, 0, 9)));
  });
  // Labels the rows the grid has at the moment, so it has to run again after each WGridRows.
  auto label_rows = [&] {
    for (int i = 1; i <= ui::WGridRowCount(kRegionsGrid); ++i)
      ui::WGridLabelRow(kRegionsGrid, i, "Region " + std::to_string(i));
  };
  if (nex != 0) {
    label_rows();
    for (int i = 1; i <= nex; ++i) {
      ui::WGridPutCellReal(kRegionsGrid, 1, i, pc.Excl_Low[static_cast<std::size_t>(i - 1)], "(f12.2)");
      ui::WGridPutCellReal(kRegionsGrid, 2, i, pc.Excl_High[static_cast<std::size_t>(i - 1)], "(f12.2)");
    }
  } else {
    ui::WFieldEnable(kRegionsGrid, false);
  }
  bool changed = false;
  auto handle = [&](const ui::Message& m) {
    if (m.type == ui::kMessageFieldChanged && m.window == kD) {
      if (m.current == kRegionCountSpin) {
        const int n = std::clamp(ui::WGetValue(kRegionCountSpin).value_or(0), 0, kMaxRegions);
        // A count of 0 only disables the grid; its rows stay as they were, because WGridRows is
        // called for 1 and up.
        ui::WFieldEnable(kRegionsGrid, n != 0);
        if (n != 0) {
          ui::WGridRows(kRegionsGrid, n);
          label_rows();
        }
      }
      return detail::Loop_Step::Continue;
    }
    if (m.type != ui::kMessagePushButton || m.window != kD) return detail::Loop_Step::Continue;
    switch (m.value) {
      case kHelpButton: detail::Open_Help_Page("dialog_patexcludereg.htm"); break;
      case ui::kButtonCancel: return detail::Loop_Step::Close;
      case ui::kButtonOk: {
        const int n = std::clamp(ui::WGetValue(kRegionCountSpin).value_or(0), 0, kMaxRegions);
        pc.Nex = n;
        // Set as soon as the count is written, before the cells are checked. If the check refuses
        // the OK and the user then cancels, the job is still marked as changed after the loop.
        changed = true;
        if (n <= 0) return detail::Loop_Step::Close;
        for (int column = 1; column <= 2; ++column) {
          // A column is gathered here first and copied only when its n cells have all been read,
          // so a bad cell never leaves a column half replaced. With n = 3 and the high bound of
          // region 2 empty, the three low bounds are stored and the high bounds keep their old
          // values.
          std::array<float, kMaxRegions> read{};
          for (int i = 1; i <= n; ++i) {
            // The result is dropped on purpose: it takes away an error left by an earlier call, so
            // that the test below judges this cell alone.
            ui::WInfoError();
            const std::optional<double> v =
                i <= ui::WGridRowCount(kRegionsGrid) ? ui::WGridGetCellReal(kRegionsGrid, column, i) : std::nullopt;
            if (ui::WInfoError() != ui::kErrorNone || !v || *v == ui::kUndefinedReal) {
              msg::Error_Stop_Message("Cells are undefined. Please check it!");
              return detail::Loop_Step::Continue;
            }
            read[static_cast<std::size_t>(i - 1)] = static_cast<float>(*v);
          }
          auto& limits = column == 1 ? pc.Excl_Low : pc.Excl_High;
          // Copies n entries; limits beyond the count keep their old values and are out of use
          // through Nex.
          std::copy_n(read.begin(), n, limits.begin());
        }
        return detail::Loop_Step::Close;
      }
      default: break;
    }
    return detail::Loop_Step::Continue;
  };
  detail::Run_Dialog_Loop(kD, handle);
  detail::Close_Dialog(kD);
  if (changed) Mark_Job_Changed();
}

}  // namespace editor::dialogs
