// Operations of the Profiles menu on the loaded profiles (see
// shell_operations.h).
#include "plot/shell/shell_operations.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <climits>
#include <cstdlib>
#include <numeric>

#include "foundations/messages.h"
#include "foundations/textio_format.h"
#include "platform/gfx/gfx_kit.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_message_box.h"
#include "platform/ui/ui_resources.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "plot/profile_tools/records/profile_tools_records.h"
#include "plot/shell/shell_files.h"
#include "plot/shell/shell_program.h"
#include "plot/shell/shell_state.h"
#include "plot/views/views_state.h"

namespace plot::shell {

namespace pt = plot::profile_tools;
namespace ui = platform::ui;
namespace tx = tavelox::textio;
using tavelox::messages::Error_Stop_Message;

namespace {

// Slots count from 1, so 0 is out of range, and with no profile loaded every index fails the test.
bool valid(int i) { return i >= 1 && i <= pt::Profile_Table().nperfiles; }

// The limits of one axis from its values (empty: the largest float as the
// minimum and its negative as the maximum).
void limits_of(const std::vector<float>& v, std::size_t n, float& lo, float& hi) {
  lo = std::numeric_limits<float>::max();
  hi = -std::numeric_limits<float>::max();
  // A NaN loses both comparisons, so it leaves the limits as they are. Asking for more values than
  // the vector holds is cut to its size.
  for (std::size_t k = 0; k < std::min(n, v.size()); ++k) {
    lo = std::min(lo, v[k]);
    hi = std::max(hi, v[k]);
  }
}

// Takes the errors along when Y is multiplied by f. A variance grows by f squared and an esd by
// the size of f, so neither turns negative: with f = -2 a variance of 9 becomes 36 and an esd of 3
// becomes 6.
void scale_sigma(tavelox::patterns::Diffraction_Pattern_Type& p, std::size_t n, float f) {
  if (!p.Sigma_Allocated && p.Sigma.empty()) return;
  const float s = p.Sigma_Is_Variance ? f * f : std::fabs(f);
  for (std::size_t k = 0; k < std::min(n, p.Sigma.size()); ++k) p.Sigma[k] *= s;
}

// The per-index flags that belong to a profile record.
struct Index_Flags {
  // These defaults are also what follow() writes into the slots left over after a deletion, so the
  // next record there starts visible and without its calculated curve.
  bool visible = true, show_calc = false, shown = true, calc_shown = false, rietveld = false;
};

// Collects the flags of one slot from two kinds of arrays: Profile_Visible, Profile_Show_Calc and
// Rietveld_Profile start at index 0 for slot 1, while Profile_Shown and Calc_Shown are indexed by
// the slot itself. The slot must be at least 1, as s - 1 is unsigned and would wrap.
Index_Flags flags_of(int slot) {
  const std::size_t s = static_cast<std::size_t>(slot);
  views::Plot_State& ps = views::Plot();
  return {pt::Profile_Visible()[s - 1], pt::Profile_Show_Calc()[s - 1], ps.Profile_Shown[s], ps.Calc_Shown[s],
          Files().Rietveld_Profile[s - 1]};
}

// Counterpart of flags_of(): both must use the same index base for each array, or a flag would
// drift to the neighbouring profile on each move.
void put_flags(int slot, const Index_Flags& f) {
  const std::size_t s = static_cast<std::size_t>(slot);
  views::Plot_State& ps = views::Plot();
  pt::Profile_Visible()[s - 1] = f.visible;
  pt::Profile_Show_Calc()[s - 1] = f.show_calc;
  ps.Profile_Shown[s] = f.shown;
  ps.Calc_Shown[s] = f.calc_shown;
  Files().Rietveld_Profile[s - 1] = f.rietveld;
}

// After records moved: slot j now holds the record that was at from[j - 1].
void follow(const std::vector<int>& from, int old_count) {
  // All flags are copied before any is written, because source and target slots overlap. With from
  // = {3, 1, 2}, slot 1 is overwritten first, yet slot 2 still needs its old flags. Element 0
  // stays unused so that slot numbers index directly.
  std::vector<Index_Flags> old(static_cast<std::size_t>(old_count) + 1);
  for (int j = 1; j <= old_count; ++j) old[static_cast<std::size_t>(j)] = flags_of(j);
  views::Plot_State& ps = views::Plot();
  pt::Profile_Table_Type& t = pt::Profile_Table();
  const int active = ps.ProfilePRFactive;
  // Remains 0 when the active record is not among the survivors.
  int new_active = 0;
  for (std::size_t j = 1; j <= from.size(); ++j) {
    // Each entry of from must lie in 1 .. old_count, since it indexes the copy without a check.
    put_flags(static_cast<int>(j), old[static_cast<std::size_t>(from[j - 1])]);
    if (from[j - 1] == active) new_active = static_cast<int>(j);
  }
  // After a deletion the tail slots hold no record any more, so they must not keep the flags of
  // the one that moved down.
  for (int j = static_cast<int>(from.size()) + 1; j <= old_count; ++j) put_flags(j, Index_Flags{});
  // The active slot is held in two places, which are kept equal here. With from = {1, 3}, an
  // active slot 3 becomes 2; an active slot 2 is gone, gives 0, and the two marks of a loaded PRF
  // are dropped with it. Without an active slot nothing is touched.
  if (active >= 1) {
    ps.ProfilePRFactive = new_active;
    t.ProfilePRFactive = new_active;
    if (new_active == 0) {
      ps.PRF_Present = false;
      Shell().Prf_Loaded = false;
    }
  }
}

}  // namespace

// Moves the points, the stored limits and the excluded regions together, so that the regions keep
// covering the same points. The limits need no new search, as every value moves by the same
// amount, and Sigma stays because an offset does not change an error.
void Offset_Profile(int i, float dx, float dy) {
  if (!valid(i)) return;
  auto& p = pt::Profile_Table().Mono(i);
  auto& prf = pt::Profile_Table().Prf(i);
  for (float& x : p.X) x += dx;
  for (float& y : p.Y) y += dy;
  p.X_Min += dx;
  p.X_Max += dx;
  p.Y_Min += dy;
  p.Y_Max += dy;
  // The clamp keeps a negative or too large region count from running outside the fixed arrays;
  // the other loops over regions do the same.
  for (int k = 0; k < std::clamp(prf.Nexcl, 0, pt::kMaxExcludedRegions); ++k) {
    prf.Excl_Min[static_cast<std::size_t>(k)] += dx;
    prf.Excl_Max[static_cast<std::size_t>(k)] += dx;
  }
}

// Axis 0 is X, any other value is Y. The factor goes to the first Npts points at most, cut to the
// size of the vector, and to the limits, which are scaled and not searched again.
void Scale_Profile(int i, int axis, float f) {
  if (!valid(i)) return;
  auto& p = pt::Profile_Table().Mono(i);
  auto& prf = pt::Profile_Table().Prf(i);
  const std::size_t n = static_cast<std::size_t>(std::max(p.Npts, 0));
  if (axis == 0) {
    for (std::size_t k = 0; k < std::min(n, p.X.size()); ++k) p.X[k] *= f;
    p.X_Min *= f;
    p.X_Max *= f;
    // A negative factor reverses the order: limits 10 and 50 times -1 give -10 and -50, which are
    // swapped to -50 and -10.
    if (p.X_Min > p.X_Max) std::swap(p.X_Min, p.X_Max);
    for (int k = 0; k < std::clamp(prf.Nexcl, 0, pt::kMaxExcludedRegions); ++k) {
      float& lo = prf.Excl_Min[static_cast<std::size_t>(k)];
      float& hi = prf.Excl_Max[static_cast<std::size_t>(k)];
      lo *= f;
      hi *= f;
      // Same reversal as for the limits, region by region.
      if (lo > hi) std::swap(lo, hi);
    }
  } else {
    for (std::size_t k = 0; k < std::min(n, p.Y.size()); ++k) p.Y[k] *= f;
    scale_sigma(p, n, f);
    p.Y_Min *= f;
    p.Y_Max *= f;
    if (p.Y_Min > p.Y_Max) std::swap(p.Y_Min, p.Y_Max);
  }
}

// Maps the axis on a straight line that leaves the reference r in place and carries the present
// value p to the new value n. For r = 10, p = 20, n = 40 the slope is 30 / 10 = 3 and the offset
// 10 * (20 - 40) / 10 = -20: 10 stays 10, 20 becomes 40 and 15 becomes 25.
bool Scale_Profile_Linear(int i, int axis, float r, float p, float n, std::string& message) {
  message.clear();
  // Must come before the slope is taken, as p - r is its divisor.
  if (p == r) {
    message = std::string("The present ") + (axis == 0 ? "X" : "Y") +
              " value equals the reference: no scaling can be taken from them.";
    return false;
  }
  // A slope of 0 would put every value on r, and the data could not be recovered from that.
  if (n == r) {
    message = std::string("The new ") + (axis == 0 ? "X" : "Y") +
              " value equals the reference: the factor would be 0, no scaling is done.";
    return false;
  }
  // The two value checks come first, so bad values are reported even for a slot that is not
  // loaded. With good values such a slot gives true and nothing is changed.
  if (!valid(i)) return true;
  const double t = (static_cast<double>(n) - r) / (static_cast<double>(p) - r);
  const double o = static_cast<double>(r) * (static_cast<double>(p) - n) / (static_cast<double>(p) - r);
  // Slope and offset are kept in double and each value is rounded to float just once, at the end.
  auto map = [&](float& v) { v = static_cast<float>(v * t + o); };
  auto& d = pt::Profile_Table().Mono(i);
  auto& prf = pt::Profile_Table().Prf(i);
  const std::size_t np = static_cast<std::size_t>(std::max(d.Npts, 0));
  if (axis == 0) {
    for (std::size_t k = 0; k < std::min(np, d.X.size()); ++k) map(d.X[k]);
    map(d.X_Min);
    map(d.X_Max);
    // A negative slope turns a region's bounds round: they are put back in
    // order, as every reader of the regions takes low <= x <= high.
    for (int k = 0; k < std::clamp(prf.Nexcl, 0, pt::kMaxExcludedRegions); ++k) {
      float& lo = prf.Excl_Min[static_cast<std::size_t>(k)];
      float& hi = prf.Excl_Max[static_cast<std::size_t>(k)];
      map(lo);
      map(hi);
      if (lo > hi) std::swap(lo, hi);
    }
  } else {
    for (std::size_t k = 0; k < std::min(np, d.Y.size()); ++k) map(d.Y[k]);
    // The esd follows the slope of the map.
    scale_sigma(d, np, static_cast<float>(t));
    map(d.Y_Min);
    map(d.Y_Max);
  }
  return true;
}

// Staggers the loaded profiles: profile i is displaced by (i - 1) steps, so the first one stays
// put. The steps given are totals, not increments. With a last X step of 5 and a new one of 8,
// profile 3 moves by 2 * (8 - 5) = 6, from 10 to 16 in all.
void Shift_Profiles(float sx, float sy, int& status, std::string& message) {
  Shell_State& s = Shell();
  message.clear();
  // Refused before any profile is touched, so the remembered steps still describe the data.
  if (s.Prf_Loaded) {
    status = -1;
    message = "Profile PRF in memory. Operation not permitted";
    return;
  }
  pt::Profile_Table_Type& t = pt::Profile_Table();
  for (int i = 1; i <= t.nperfiles; ++i) {
    const float dx = static_cast<float>(i - 1) * (sx - s.Last_Shift_X);
    const float dy = static_cast<float>(i - 1) * (sy - s.Last_Shift_Y);
    auto& p = t.Mono(i);
    auto& prf = t.Prf(i);
    for (float& x : p.X) x += dx;
    for (std::size_t k = 0; k < std::min(p.X.size(), p.Y.size()); ++k) p.Y[k] += dy;
    for (int k = 0; k < std::clamp(prf.Nexcl, 0, pt::kMaxExcludedRegions); ++k) {
      prf.Excl_Min[static_cast<std::size_t>(k)] += dx;
      prf.Excl_Max[static_cast<std::size_t>(k)] += dx;
    }
    // The limits are searched again from the moved points; for Y the search stops at the number of
    // X values, like the shift above.
    limits_of(p.X, p.X.size(), p.X_Min, p.X_Max);
    limits_of(p.Y, p.X.size(), p.Y_Min, p.Y_Max);
  }
  // The steps just applied are the base of the next call. If they were not stored, the next shift
  // would be added on top of this one in full.
  s.Last_Shift_X = sx;
  s.Last_Shift_Y = sy;
  status = 0;
}

// Appends a region, accepting its bounds in either order. Regions are neither sorted nor merged,
// so overlapping ones stay separate entries. False means that the slot is not loaded or its list
// is full.
bool Add_Excluded_Region(int i, float low, float high) {
  if (!valid(i)) return false;
  auto& prf = pt::Profile_Table().Prf(i);
  if (prf.Nexcl >= pt::kMaxExcludedRegions) return false;
  // A negative count is taken as an empty list before it serves as an index.
  prf.Nexcl = std::max(prf.Nexcl, 0);
  prf.Excl_Min[static_cast<std::size_t>(prf.Nexcl)] = std::min(low, high);
  prf.Excl_Max[static_cast<std::size_t>(prf.Nexcl)] = std::max(low, high);
  ++prf.Nexcl;
  return true;
}

// k counts from 1. The later regions move down one place to keep the list without gaps: deleting
// region 2 of 3 puts region 3 in place 2, clears place 3 and leaves a count of 2. Region numbers
// above k are therefore out of date afterwards.
void Delete_Excluded_Region(int i, int k) {
  if (!valid(i)) return;
  auto& prf = pt::Profile_Table().Prf(i);
  const int n = std::clamp(prf.Nexcl, 0, pt::kMaxExcludedRegions);
  if (k < 1 || k > n) return;
  for (int j = k; j < n; ++j) {
    prf.Excl_Min[static_cast<std::size_t>(j - 1)] = prf.Excl_Min[static_cast<std::size_t>(j)];
    prf.Excl_Max[static_cast<std::size_t>(j - 1)] = prf.Excl_Max[static_cast<std::size_t>(j)];
  }
  prf.Excl_Min[static_cast<std::size_t>(n - 1)] = prf.Excl_Max[static_cast<std::size_t>(n - 1)] = 0.0f;
  prf.Nexcl = n - 1;
}

void Clear_Excluded_Regions(int i) {
  if (!valid(i)) return;
  auto& prf = pt::Profile_Table().Prf(i);
  prf.Nexcl = 0;
  prf.Excl_Min.fill(0.0f);
  prf.Excl_Max.fill(0.0f);
}

// 1000 identifiers a profile: node 1000 j, leaves 1000 j + 1 .. 1000 j + 100.
int Region_Tree_Node(int j) noexcept { return 1000 * j; }
int Region_Tree_Leaf(int j, int k) noexcept { return 1000 * j + k; }
// 2003 gives profile 2, region 3; 2000 gives k = 0, the profile's own node; 0 gives j = 0, which
// is no profile.
void Region_Tree_Decode(int id, int& j, int& k) noexcept {
  j = id / 1000;
  k = id % 1000;
}

std::string Region_Tree_Text(int k, float low, float high) {
  // The blank after ")" is dropped as the trailing-blank join drops it.
  return "(" + tx::fmt_i(k, 3) + ")" + tx::fmt_f(low, 12, 4) + " /" + tx::fmt_f(high, 12, 4);
}

// Gives one region to each profile whose entry in checked is 1, entry 0 standing for profile 1.
// Entries beyond the loaded profiles, and profiles beyond the entries, are passed over.
void Add_Region_To_Profiles(float x1, float x2, std::span<const int> checked, int& status, std::string& message) {
  status = -1;
  message.clear();
  const float low = std::min(x1, x2), high = std::max(x1, x2);
  // The bounds are already ordered, so this turns away a region of zero width.
  if (low >= high) {
    message = "ERROR: minimal X value >= maximal X value";
    return;
  }
  pt::Profile_Table_Type& t = pt::Profile_Table();
  bool any = false;
  for (int j = 1; j <= t.nperfiles && static_cast<std::size_t>(j) <= checked.size(); ++j)
    any = any || checked[static_cast<std::size_t>(j - 1)] == 1;
  // Both refusals happen before the first profile is changed, so status -1 means that nothing was
  // added.
  if (!any) {
    message = "ERROR: No profile selected to add excluded region";
    return;
  }
  for (int j = 1; j <= t.nperfiles && static_cast<std::size_t>(j) <= checked.size(); ++j) {
    if (checked[static_cast<std::size_t>(j - 1)] != 1) continue;
    // A full list is reported by its own message and does not turn the status into an error.
    if (!Add_Excluded_Region(j, low, high)) Error_Stop_Message("Profile No " + tx::fmt_i(j, 5) + " has too many Excluded Regions");
  }
  status = 0;
}

// Runs the dialog with its own message loop and returns when it is closed. Status stays -1 unless
// Add_Region_To_Profiles() sets it to 0, and the message tells why. Admin_Excluded_Regions()
// compares that message with the exact text "Cancelled", so the wording must agree in both places.
void Insert_Excluded_Region(float x1, float x2, int& status, std::string& message) {
  status = -1;
  message.clear();
  pt::Profile_Table_Type& t = pt::Profile_Table();
  const int n = std::max(0, t.nperfiles);
  if (!ui::show_modeless_dialog(kDialogAddRegion)) {
    message = "Unable to open the dialog \"Add exclude region\"";
    return;
  }
  std::vector<ui::GridColumn> columns(3);
  columns[0] = {ui::CellKind::Text, "Filename", {}, {}, INT_MIN, INT_MAX, 250};
  columns[1] = {ui::CellKind::Text, "Kind", {}, {}, INT_MIN, INT_MAX, 10};
  columns[2] = {ui::CellKind::CheckBox, "Select", {}, {}, INT_MIN, INT_MAX, 0};
  ui::WGridCreate(kDialogAddRegion, kAddRegionGrid, columns, n, std::max(100, n));
  for (int i = 1; i <= n; ++i) {
    ui::WGridLabelRow(kAddRegionGrid, i, tx::fmt_i(i, 4));
    ui::WGridPutCellString(kAddRegionGrid, 1, i, t.Prf(i).Filename.trimmed());
    ui::WGridPutCellString(kAddRegionGrid, 2, i, t.Prf(i).Kind.trimmed());
    ui::WGridStateCell(kAddRegionGrid, 1, i, true);
    ui::WGridStateCell(kAddRegionGrid, 2, i, true);
    ui::WGridPutCellCheckBox(kAddRegionGrid, 3, i, false);
  }
  ui::WTextCreate(kDialogAddRegion, kAddRegionFrom, 20);
  // OK reads the bounds back from these fields, so even an untouched value enters the region with
  // two decimals: 12.346 as 12.35.
  ui::WTextPut(kAddRegionFrom, tx::fmt_f(std::min(x1, x2), 10, 2));
  ui::WTextCreate(kDialogAddRegion, kAddRegionTo, 20);
  ui::WTextPut(kAddRegionTo, tx::fmt_f(std::max(x1, x2), 10, 2));
  // Reads the number at the start of a field. Missing text or text without a leading number sets
  // ok to false, so that an empty field is not mistaken for 0; characters after the number are
  // ignored, so "12 deg" reads as 12.
  auto field = [](int id, bool& ok) {
    const std::optional<std::string> text = ui::WTextGet(id);
    ok = false;
    if (!text) return 0.0f;
    char* end = nullptr;
    const float v = std::strtof(text->c_str(), &end);
    ok = end != text->c_str();
    return v;
  };
  for (;;) {
    const ui::Message m = ui::wait_message();
    if (m.type == ui::MessageType::CloseRequest && m.window == kDialogAddRegion) {
      message = "Cancelled";
      break;
    }
    // This loop takes the messages while the dialog is open, so the plot has to be repainted from
    // here whichever window was exposed.
    if (m.type == ui::MessageType::Expose) {
      views::Plot_Repaint();
      continue;
    }
    if (m.type != ui::kMessagePushButton || m.window != kDialogAddRegion) continue;
    if (m.value == kAddRegionSelectAll || m.value == kAddRegionDeselectAll) {
      for (int i = 1; i <= n; ++i) ui::WGridPutCellCheckBox(kAddRegionGrid, 3, i, m.value == kAddRegionSelectAll);
    } else if (m.value == ui::kButtonCancel) {
      message = "Cancelled";
      break;
    } else if (m.value == ui::kButtonOk) {
      bool ok_low = false, ok_high = false;
      const float low = field(kAddRegionFrom, ok_low);
      const float high = field(kAddRegionTo, ok_high);
      // Here the order of the fields counts: "from" 30 and "to" 20 is refused, although
      // Add_Region_To_Profiles() would reorder them. The dialog ends with the error instead of
      // staying open for a correction.
      if (!ok_low || !ok_high || low >= high) {
        message = "ERROR: minimal X value >= maximal X value";
        break;
      }
      std::vector<int> checked(static_cast<std::size_t>(n), 0);
      for (int i = 1; i <= n; ++i) checked[static_cast<std::size_t>(i - 1)] = ui::WGridGetCellCheckBox(kAddRegionGrid, 3, i).value_or(false) ? 1 : 0;
      Add_Region_To_Profiles(low, high, checked, status, message);
      break;
    }
  }
  // Every way out of the loop leads here, so the grid and the fields are gone before a later call
  // creates them again under the same identifiers.
  ui::remove_widgets_of(kDialogAddRegion);
  ui::close_modeless_dialog(kDialogAddRegion);
}

// Rebuilds the whole tree from the table. The leaf identifiers hold region positions, which change
// with a deletion, so single leaves are not patched. The tree widget itself is created on the
// first call and then reused while the dialog lives.
void Fill_Excluded_Regions_Tree() {
  pt::Profile_Table_Type& t = pt::Profile_Table();
  if (ui::find_widget(kAdminRegionsTree) == nullptr) ui::WTreeCreate(kDialogAdminRegions, kAdminRegionsTree);
  ui::WTreeClear(kAdminRegionsTree);
  for (int j = 1; j <= t.nperfiles; ++j) {
    const pt::PRF_Profile_Type& prf = t.Prf(j);
    ui::WTreeAdd(kAdminRegionsTree, Region_Tree_Node(j), 0, prf.Filename.trimmed());
    const int n = std::clamp(prf.Nexcl, 0, pt::kMaxExcludedRegions);
    if (n < 1) {
      // A leaf of its own past the hundred regions, so that it cannot be
      // taken for a region to delete.
      ui::WTreeAdd(kAdminRegionsTree, Region_Tree_Leaf(j, 999), Region_Tree_Node(j), "No excluded regions");
    }
    for (int k = 1; k <= n; ++k)
      ui::WTreeAdd(kAdminRegionsTree, Region_Tree_Leaf(j, k), Region_Tree_Node(j),
                   Region_Tree_Text(k, prf.Excl_Min[static_cast<std::size_t>(k - 1)],
                                    prf.Excl_Max[static_cast<std::size_t>(k - 1)]));
    ui::WTreeExpand(kAdminRegionsTree, Region_Tree_Node(j), true);
  }
}

// Message loop of the administration dialog, left by its close request or the Return button. Each
// command changes the table first; the tree and the plot are then refreshed in one place at the
// end of the loop.
void Admin_Excluded_Regions() {
  pt::Profile_Table_Type& t = pt::Profile_Table();
  if (!ui::show_modeless_dialog(kDialogAdminRegions)) return;
  Fill_Excluded_Regions_Tree();
  auto confirmed = [](const std::string& question) {
    return ui::WMessageBox(ui::kButtonsOkCancel, ui::kIconQuestion, 0, question, "Confirmation....") == ui::kAnswerYes;
  };
  for (;;) {
    const ui::Message m = ui::wait_message();
    // Repaints for any window and goes on to the checks below, which then skip the message.
    if (m.type == ui::MessageType::Expose) views::Plot_Repaint();
    if (m.window != kDialogAdminRegions) continue;
    if (m.type == ui::MessageType::CloseRequest || (m.type == ui::kMessagePushButton && m.value == ui::kButtonOk)) break;
    if (m.type != ui::kMessagePushButton) continue;
    bool changed = false;
    // 1322, 1323 and 1324 are the Delete, Delete all and Insert buttons defined in
    // Operations_Dialog_Resources(); the numbers have to match there.
    if (m.value == 1322) {
      const int a = ui::WGetValue(kAdminRegionsTree).value_or(0);
      int j = 0, k = 0;
      Region_Tree_Decode(a, j, k);
      // Without a selection the identifier is 0 and j = 0 fails. The "No excluded regions" leaf,
      // such as 2999 for profile 2, fails on the region count, so Delete does nothing on it.
      if (j < 1 || j > t.nperfiles || t.Prf(j).Nexcl < 1 || k > t.Prf(j).Nexcl) continue;
      const std::string name(t.Prf(j).Filename.trimmed());
      // The profile's own node is selected, which stands for all its regions.
      if (k == 0) {
        if (confirmed("Do you want to delete ALL excluded regions\rof profile: " + name + " ?")) {
          Clear_Excluded_Regions(j);
          changed = true;
        }
      } else if (confirmed("Do you want to delete the excluded region\rNo " + tx::fmt_i(k, 3) + " of profile: " + name + " ?")) {
        Delete_Excluded_Region(j, k);
        changed = true;
      }
    } else if (m.value == 1323) {
      if (confirmed("Do you want to delete ALL excluded regions\rof ALL profiles?")) {
        for (int j = 1; j <= t.nperfiles; ++j) Clear_Excluded_Regions(j);
        changed = true;
      }
    } else if (m.value == 1324) {
      int status = -1;
      std::string message;
      // Both fields start at 0.00, so OK without an entry is refused as a region of zero width.
      // The call returns after its dialog has closed, and this loop waits until then.
      Insert_Excluded_Region(0.0f, 0.0f, status, message);
      if (status == 0) {
        changed = true;
      } else if (message != "Cancelled") {
        Error_Stop_Message(message);
      }
    }
    // The rebuild must follow at once: after a deletion the old leaves would point to other
    // regions or to none.
    if (changed) {
      Fill_Excluded_Regions_Tree();
      views::Plot_Redraw();
    }
  }
  ui::remove_widgets_of(kDialogAdminRegions);
  ui::close_modeless_dialog(kDialogAdminRegions);
}

// Describes the three dialogs by their fixed controls. The grid, the two bound fields and the
// region tree are not listed, as the dialog functions create them when they open.
std::vector<platform::ui::DialogResource> Operations_Dialog_Resources() {
  auto control = [](int number, ui::ControlKind kind, std::string caption) {
    ui::ControlResource c;
    c.number = number;
    c.kind = kind;
    c.caption = std::move(caption);
    return c;
  };
  ui::DialogResource add{kDialogAddRegion, "Add exclude region", {}};
  // The two labels must remain the first entries, as their neighbouring fields are attached below
  // by position.
  add.controls = {control(1226, ui::ControlKind::Label, "from"), control(1227, ui::ControlKind::Label, "to"),
                  control(kAddRegionSelectAll, ui::ControlKind::PushButton, "Selec all"),
                  control(kAddRegionDeselectAll, ui::ControlKind::PushButton, "Deselect all"),
                  control(ui::kButtonOk, ui::ControlKind::PushButton, "OK"),
                  control(ui::kButtonCancel, ui::ControlKind::PushButton, "Cancel")};
  // The region's two fields beside their labels (not after the grid).
  add.controls[0].beside = kAddRegionFrom;
  add.controls[1].beside = kAddRegionTo;
  ui::DialogResource clip{kClipboardDialog, "Clipboard", {}};
  clip.controls = {control(kClipboardText, ui::ControlKind::Text, ""),
                   control(kClipboardClear, ui::ControlKind::PushButton, "Clear"),
                   control(kClipboardClose, ui::ControlKind::PushButton, "Close")};
  ui::DialogResource admin{kDialogAdminRegions, "Admin. Excluded Regions", {}};
  admin.controls = {control(1322, ui::ControlKind::PushButton, "Delete"),
                    control(1323, ui::ControlKind::PushButton, "Delete all"),
                    control(1324, ui::ControlKind::PushButton, "Insert"),
                    control(ui::kButtonOk, ui::ControlKind::PushButton, "Return")};
  return {add, clip, admin};
}

// Splits the slots into those flagged with 1 and those that stay; profiles beyond the end of flags
// stay. For four profiles and flags 0, 1, 0, 0 this gives gone = {2} and from = {1, 3, 4}, so slot
// 2 then takes over the flags of old slot 3 and slot 4 goes back to the defaults.
void Delete_Flagged_Profiles(std::span<const int> flags) {
  pt::Profile_Table_Type& t = pt::Profile_Table();
  const int n = t.nperfiles;
  std::vector<int> gone, from;
  for (int j = 1; j <= n; ++j) {
    const bool g = static_cast<std::size_t>(j) <= flags.size() && flags[static_cast<std::size_t>(j - 1)] == 1;
    (g ? gone : from).push_back(j);
  }
  if (gone.empty()) return;
  // With no survivor the loaded state is reset as a whole and the graph is set to none, so there
  // are no flags to carry over.
  if (from.empty()) {
    Reset_Loaded_Profiles();
    Set_Graph_None();
    return;
  }
  pt::Delete_Profiles(gone);
  // The old count n was taken before the deletion; follow() needs it to reach the slots that have
  // become empty.
  follow(from, n);
}

// Mode 1 sorts by rising keys, mode 2 by falling keys; another mode or fewer than two profiles
// changes nothing. The exchanges are first played through on slot numbers to learn where each
// record goes, and follow() then moves the flags the same way.
void Sort_Profiles_With_Flags(int mode, std::span<float> keys) {
  pt::Profile_Table_Type& t = pt::Profile_Table();
  const int n = std::min<int>(t.nperfiles, static_cast<int>(keys.size()));
  if ((mode != 1 && mode != 2) || n < 2) return;
  // The same neighbour exchanges as the table's sort, on the slot numbers.
  std::vector<float> k(keys.begin(), keys.begin() + n);
  std::vector<int> from(static_cast<std::size_t>(n));
  std::iota(from.begin(), from.end(), 1);
  for (int pass = 0; pass < n; ++pass) {
    bool moved = false;
    for (std::size_t j = 0; j + 1 < static_cast<std::size_t>(n); ++j) {
      // Strict comparisons leave equal keys in their order. This has to agree with the table's
      // sort, or flags would land on the wrong profile. Keys 3, 1, 2 in mode 1 end as from = {2,
      // 3, 1}: slot 1 gets the record of old slot 2.
      if (mode == 1 ? k[j] > k[j + 1] : k[j + 1] > k[j]) {
        std::swap(k[j], k[j + 1]);
        std::swap(from[j], from[j + 1]);
        moved = true;
      }
    }
    if (!moved) break;
  }
  // The trial exchanges worked on a copy, so keys is still in its first order when the table sorts
  // by it.
  pt::Sort_Profiles(mode, keys);
  follow(from, n);
}

// Scales Y to the monitor count target. From a monitor of 2000 to 1000 the factor is 0.5: a Y of
// 80 becomes 40, and a variance of 80 becomes 20. A slot that is not loaded gives false with an
// empty message.
bool Normalise_Profile(int i, float target, std::string& message) {
  message.clear();
  if (!valid(i)) return false;
  auto& p = pt::Profile_Table().Mono(i);
  // Written as negated comparisons so that a NaN is turned away along with zero and negative
  // values.
  if (!(p.Monitor > 0.0f) || !(target > 0.0f)) {
    message = "Normalization impossible: some profile has no valid monitor";
    return false;
  }
  const float f = target / p.Monitor;
  const std::size_t n = p.X.size();
  for (std::size_t k = 0; k < std::min(n, p.Y.size()); ++k) p.Y[k] *= f;
  scale_sigma(p, n, f);
  limits_of(p.Y, n, p.Y_Min, p.Y_Max);
  // The profile now counts as measured to the target, so a second call with the same target has a
  // factor of 1.
  p.Monitor = target;
  return true;
}

}  // namespace plot::shell
