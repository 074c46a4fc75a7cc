// The diffraction-geometry dialog 302 of a pattern: its geometry, its
// instrumental resolution function and file, and its corrections. The two
// pages stand as two groups of the one dialog; radio groups and lists are
// widgets. A change of the geometry list is stored at once; the rest on OK.
// For a new job OK reads the resolution file; a file that cannot be read
// gives its message and changes nothing.
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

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
#include "refine/job/job_resolution.h"

namespace editor::dialogs {

namespace ui = platform::ui;
namespace job = refine::job;
namespace msg = tavelox::messages;

namespace {

constexpr int kD = kGeometryDialog;
constexpr int kIrfName = 1185, kBrowse = 1105;
constexpr int kSent0 = 1183, kCthm = 1096, kRpolarz = 1095, kMur = 1036, kAsyLim = 1037, kRpolarzLabel = 1184;
// This table and the three below turn a widget item into the stored code: item n is index n - 1,
// and index_of goes the other way. The order must match the item texts given to WListCreate.
// Geometry item 3, no Lorentz polarization, stores -1 and item 4, transmission, stores 2.
constexpr std::array<int, 5> kIloOfItem = {0, 1, -1, 2, 3};
// The order departs from the codes after item 5: item 6 stores -1, and the two time-of-flight
// items 7 and 8 store 5 and 6.
constexpr std::array<int, 8> kResOfItem = {0, 1, 2, 3, 4, -1, 5, 6};
constexpr std::array<int, 3> kCorOfItem = {0, 1, 2};
constexpr std::array<int, 4> kNorOfItem = {0, 1, 2, 3};
constexpr const char* kPolarisation = "Polarisation factor (Synchroton):";

// Returns the 1-based item that holds v, or 0 when the table lacks it. Callers must handle the 0,
// as it is no valid item: for kIloOfItem, v = -1 gives 3 and v = 7 gives 0.
int index_of(const auto& table, int v) {
  for (std::size_t i = 0; i < table.size(); ++i)
    if (table[i] == v) return static_cast<int>(i) + 1;
  return 0;
}

// The items of the phase parameters of a pattern that a resolution file
// replaces: U, V, W, X, Y, the size terms and the rest of the instrumental
// profile (1-based positions).
bool cleared_position(int s) {
  // Both ends of each range count. Position 5 is cleared and 6 is kept; 22 positions are cleared
  // in all.
  return (s >= 3 && s <= 5) || (s >= 14 && s <= 16) || (s >= 33 && s <= 37) || (s >= 43 && s <= 49) ||
         (s >= 60 && s <= 63);
}

// What Read_Resolution_File may write for a pattern, kept to be put back
// when it fails.
struct Resolution_Snapshot {
  // Copies the data by value. p is 1-based and indexes Resolution as p - 1, so it must be checked
  // beforehand, as Load_Pattern_Resolution does.
  explicit Resolution_Snapshot(int p)
      : pattern(p), control(job::Pattern(p)), tables(job::Job().Resolution[static_cast<std::size_t>(p - 1)]),
        reader(job::Job().Reader) {
    // Covers the full phase capacity and not just the phases in use. The slots go into one flat
    // list, phase by phase: slot s of phase k lies at (k - 1) * kPhaseSlots + (s - 1).
    for (int k = 1; k <= job::kMaxPhases; ++k) {
      phase_patterns.push_back(job::Phase_Pattern(k, p));
      for (int s = 1; s <= job::kPhaseSlots; ++s) slots.push_back(job::Phase_Slot(k, p, s));
    }
  }
  // Walks phases and slots in the same nesting as the constructor, because the running index i has
  // nothing else to match a saved slot to its place. Change one loop only together with the other.
  void restore() const {
    job::Pattern(pattern) = control;
    job::Job().Resolution[static_cast<std::size_t>(pattern - 1)] = tables;
    job::Job().Reader = reader;
    std::size_t i = 0;
    for (int k = 1; k <= job::kMaxPhases; ++k) {
      job::Phase_Pattern(k, pattern) = phase_patterns[static_cast<std::size_t>(k - 1)];
      for (int s = 1; s <= job::kPhaseSlots; ++s) job::Phase_Slot(k, pattern, s) = slots[i++];
    }
  }
  int pattern;
  job::Pattern_Control control;
  job::Resolution_Tables tables;
  job::Control_File_Reader_State reader;
  std::vector<job::Phase_Pattern_Control> phase_patterns;
  std::vector<job::Parameter_Slot> slots;
};

}  // namespace

// Returns false in two ways: for p out of range, with message untouched, and for a failed read,
// with message set and the job data put back. p may go up to the capacity kMaxPatterns, not just
// to the patterns in use.
bool Load_Pattern_Resolution(int p, std::string& message) {
  if (p < 1 || p > job::kMaxPatterns) return false;
  const auto before = std::make_unique<Resolution_Snapshot>(p);
  // The outcome is judged by the run error flag alone, so an error left from earlier work has to
  // be removed first or it would count as a failure of this read.
  job::Clear_Run_Error();
  job::Read_Resolution_File(p);
  job::Reset_Resolution_Reader();
  if (job::Job().Front_End.Run_Error_Flag) {
    // The text is copied out before the error is cleared.
    message = std::string(job::Job().Front_End.Run_Error_Text.trimmed());
    job::Clear_Run_Error();
    before->restore();
    return false;
  }
  // Reached only after a successful read. The widths now come from the file, so the values it
  // replaces go to zero in all phases of this pattern; the other members of those slots stay.
  for (int k = 1; k <= job::kMaxPhases; ++k)
    for (int s = 1; s <= job::kPhaseSlots; ++s)
      if (cleared_position(s)) job::Phase_Slot(k, p, s).Value = 0.0f;
  return true;
}

void Diffraction_Geometry_Dialog(int& p) {
  detail::Note_Opened(kD);
  if (p < 1 || p > job::Job().Sizes.NPATT) return;
  job::Job_Data& j = job::Job();
  // A reference into the live job: what the handler writes through pc is in the job at once, and
  // Cancel does not take it back.
  job::Pattern_Control& pc = job::Pattern(p);
  const int cry = j.Control.Cry;
  // Decides which controls apply. Sent0 is for 2theta patterns only; the time-of-flight absorption
  // list and resolution items 7 and 8 are for the others.
  const bool two_theta = pc.Uni == 0;
  ui::WListCreate(kD, kGeometryList, ui::WidgetKind::List,
                  {"Bragg-Brentano or Debye-Scherrer  Geometry", "Flat Plate PSD Geometry",
                   "Lorent Polarization NOT perfomed", "Transmission Geometry (flat sample in transmission)",
                   "Special Polarization Correction (Synchrotron)"});
  ui::WListCreate(kD, kResolutionRadio, ui::WidgetKind::Radio,
                  {"None", "Res 1: U, V, W, X, Y table", "Res 2: table of 2theta, H", "Res 3: table of 2theta, HG, HL",
                   "Res 4: table of 2theta, HG, HL, asymmetry", "Res -1: U, V, W, X, Y of the file",
                   "T.O.F. p-Voigt * B-to-b exponentials (or * Ikeda-Carpenter)",
                   "T.O.F. p-Voigt * B-to-b exponentials, TOF versus d-spacing"});
  ui::WListCreate(kD, kCorrectionRadio, ui::WidgetKind::Radio, {"None", "Linear Interpolation", "Empirical Function"});
  ui::WListCreate(kD, kOrientationRadio, ui::WidgetKind::Radio,
                  {"Rietveld-Toraya (Exponential Function)", "Modified March's Function",
                   "March-Dollase Multiaxial Function", "March-Dollase Numeric Multiaxial Function"});
  ui::WListCreate(kD, kTofAbsorptionList, ui::WidgetKind::List,
                  {"None", "Flat plate perpendicular to the incident beam", "Cylindrical sample (first model)",
                   "Exponential correction", "Cylindrical sample (second model)"});
  // Shown once its widgets stand, so that the dialog takes their size.
  general::Show(kD, [&](ui::DialogResource& r) {
    r.caption = "Pattern Diffraction Geometry Information: Pattern " +
                std::string(1, static_cast<char>('0' + std::clamp(p, 0, 9)));
  });
  auto enable = [&](int control, bool on) { general::Enable(kD, control, on); };
  auto put = [&](int control, double v, std::string_view format) {
    general::Put_Text(kD, control, detail::Formatted(v, format));
  };

  if (pc.INSTR == 10) ui::WListSelect(kGeometryList, 5);
  if (const int item = index_of(kIloOfItem, pc.Ilo)) ui::WListSelect(kGeometryList, item);
  // The resolution kinds; items greyed within the group are refused.
  std::set<int> greyed;
  // res_item remembers the last accepted kind, so that a refused click can be undone. A stored
  // code outside the table counts as item 1, "None".
  int res_item = index_of(kResOfItem, pc.Res);
  ui::WListSelect(kResolutionRadio, res_item != 0 ? res_item : 1);
  if (res_item == 0) res_item = 1;
  if (pc.Res == 0) {
    enable(kIrfName, false);
    enable(kBrowse, false);
  } else if (index_of(kResOfItem, pc.Res) != 0) {
    general::Put_Text(kD, kIrfName, j.Files.Resolution_File_Names[static_cast<std::size_t>(p - 1)].trimmed());
  }
  // For time-of-flight, profile 9 refuses item 8 and profile 10 refuses item 7; a 2theta pattern
  // refuses both.
  if (!two_theta) {
    if (pc.Npr == 9) greyed.insert(8);
    if (pc.Npr == 10) greyed.insert(7);
  } else {
    greyed.insert(7);
    greyed.insert(8);
  }
  // A code missing from its table shows as the first item. OK stores what is shown, so such a code
  // becomes 0.
  ui::WListSelect(kCorrectionRadio, std::max(index_of(kCorOfItem, pc.Cor), 1));
  ui::WListSelect(kOrientationRadio, std::max(index_of(kNorOfItem, pc.Nor), 1));
  if (two_theta)
    put(kSent0, pc.Sent0, "(f8.3)");
  else
    enable(kSent0, false);
  // Zero is written first and replaced only for Ilo 2 and 3. With another geometry at opening the
  // field stays greyed at zero, and OK then stores zero.
  put(kRpolarz, 0.0, "(f9.4)");
  if (cry == 0) {
    if (pc.Ilo == 2) {
      put(kRpolarz, pc.Rpolarz, "(f9.4)");
    } else if (pc.Ilo == 3) {
      general::Put_Text(kD, kRpolarzLabel, kPolarisation);
      put(kRpolarz, pc.Rpolarz, "(g14.6)");
    } else {
      enable(kRpolarz, false);
    }
    put(kCthm, pc.Cthm, "(f8.4)");
    put(kMur, pc.Absorption[0], "(f8.4)");
    put(kAsyLim, pc.AsyLim, "(f8.2)");
  } else {
    for (int c : {kRpolarz, kCthm, kMur, kAsyLim}) enable(c, false);
  }
  if (!two_theta) {
    if (pc.Iabscor >= 0 && pc.Iabscor <= 3) ui::WListSelect(kTofAbsorptionList, pc.Iabscor + 1);
  } else {
    enable(kTofAbsorptionList, false);
  }

  // Reads a field and limits it to lo and hi; blank or malformed text gives fallback. With limits
  // 0 and 360, "400" becomes 360.
  auto real = [&](int control, double lo, double hi, float fallback) {
    const std::optional<double> v = general::Parse_Real(general::Get_Text(kD, control).value_or(""));
    return v ? static_cast<float>(std::clamp(*v, lo, hi)) : fallback;
  };
  bool changed = false;

  auto handle = [&](const ui::Message& m) {
    if (m.type == ui::kMessageFieldChanged && m.window == kD) {
      if (m.current == kResolutionRadio) {
        const int item = ui::WGetValue(kResolutionRadio).value_or(1);
        // The group has no greyed items of its own, so a refused choice is answered by selecting
        // the last accepted item again.
        if (greyed.count(item) != 0) {
          ui::WListSelect(kResolutionRadio, res_item);
        } else {
          res_item = item;
          enable(kIrfName, item != 1);
          enable(kBrowse, item != 1);
        }
      } else if (m.current == kGeometryList && cry == 0) {
        const int item = ui::WGetValue(kGeometryList).value_or(0);
        if (item >= 1 && item <= 5) {
          general::Put_Text(kD, kRpolarzLabel, item == 5 ? kPolarisation : "Fraction of mosaic-crystal(transmission):");
          pc.Ilo = kIloOfItem[static_cast<std::size_t>(item - 1)];
          changed = true;
        }
      }
      return detail::Loop_Step::Continue;
    }
    if (m.type != ui::kMessagePushButton || m.window != kD) return detail::Loop_Step::Continue;
    switch (m.value) {
      case kBrowse: general::Browse_Into(kD, kIrfName, "Instrumental Resolution File|*.irf|", ".irf"); break;
      case kHelpButton: detail::Open_Help_Page("dialog_patgeometry.htm"); break;
      case ui::kButtonCancel: return detail::Loop_Step::Close;
      case ui::kButtonOk: {
        const std::size_t i = static_cast<std::size_t>(p - 1);
        const int gi = ui::WGetValue(kGeometryList).value_or(0);
        const int ri = ui::WGetValue(kResolutionRadio).value_or(0);
        const std::string name = general::Get_Text(kD, kIrfName).value_or("").substr(0, 512);
        // Taken before the first write of this OK, since they are needed if the file cannot be
        // read.
        const int old_ilo = pc.Ilo, old_res = pc.Res;
        const std::string old_name = j.Files.Resolution_File_Names[i].str();
        if (gi >= 1 && gi <= 5) pc.Ilo = kIloOfItem[static_cast<std::size_t>(gi - 1)];
        if (ri >= 1 && ri <= 8) pc.Res = kResOfItem[static_cast<std::size_t>(ri - 1)];
        changed = true;
        // Item 1 is "None": it needs no file, and the stored name stays as it is.
        if (ri > 1) {
          j.Files.Resolution_File_Names[i] = name;
          if (name.find_first_not_of(' ') == std::string::npos) {
            msg::Error_Stop_Message("Filename for IRF is neccessary");
            return detail::Loop_Step::Continue;
          }
          if (Editor_State().New_Job_Flag) {
            std::string message;
            if (!Load_Pattern_Resolution(p, message)) {
              // Nothing of this OK stays: the user may correct the name.
              pc.Ilo = old_ilo;
              pc.Res = old_res;
              j.Files.Resolution_File_Names[i] = old_name;
              msg::Error_Stop_Message(message);
              return detail::Loop_Step::Continue;
            }
          }
        }
        // The remaining values are stored after the read: a failed file leaves them untouched, and
        // after a good one the dialog's entries have the last word.
        const int ci = ui::WGetValue(kCorrectionRadio).value_or(0);
        if (ci >= 1 && ci <= 3) pc.Cor = kCorOfItem[static_cast<std::size_t>(ci - 1)];
        const int ni = ui::WGetValue(kOrientationRadio).value_or(0);
        if (ni >= 1 && ni <= 4) pc.Nor = kNorOfItem[static_cast<std::size_t>(ni - 1)];
        if (two_theta) pc.Sent0 = real(kSent0, 0.0, 360.0, pc.Sent0);
        if (cry == 0) {
          // Falls back to zero and not to the stored value, unlike the three fields below:
          // clearing this field clears the value.
          pc.Rpolarz = real(kRpolarz, -1.0e16, 1.0e16, 0.0f);
          pc.Cthm = real(kCthm, -1.0e16, 1.0e16, pc.Cthm);
          pc.Absorption[0] = real(kMur, -1.0e16, 1.0e16, pc.Absorption[0]);
          pc.AsyLim = real(kAsyLim, 0.0, 360.0, pc.AsyLim);
        }
        if (!two_theta) {
          const int ai = ui::WGetValue(kTofAbsorptionList).value_or(0);
          if (ai >= 1 && ai <= 4) pc.Iabscor = ai - 1;
        }
        return detail::Loop_Step::Close;
      }
      default: break;
    }
    return detail::Loop_Step::Continue;
  };
  detail::Run_Dialog_Loop(kD, handle);
  detail::Close_Dialog(kD);
  // Also reached after Cancel, because a geometry picked from the list has already been stored by
  // then.
  if (changed) Mark_Job_Changed();
}

}  // namespace editor::dialogs
