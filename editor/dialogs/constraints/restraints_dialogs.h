// tesmo's restraints dialog 139: limits of refined parameters, linear
// restraints between parameters and, for phase 1, distance, angle and
// magnetic-moment restraints, on five tab pages with a grid each. OK reads
// every page first and stores only when all of them could be read; a page
// that fails keeps the dialog open (message shown) and the job unchanged.
#ifndef EDITOR_DIALOGS_CONSTRAINTS_RESTRAINTS_DIALOGS_H
#define EDITOR_DIALOGS_CONSTRAINTS_RESTRAINTS_DIALOGS_H

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "refine/job/job_data.h"

namespace editor::dialogs {

inline constexpr int kRestraintsDialog = 139;
inline constexpr int kRestraintTabs = 1508;
// Pages, their count spins and grids.
inline constexpr int kRangePage = 294, kLinearPage = 296, kDistancePage = 297, kAnglePage = 311, kMomentPage = 312;
inline constexpr int kRangeCount = 1214, kLinearCount = 1371, kDistanceCount = 1256, kAngleCount = 1257,
                     kMomentCount = 1258;
inline constexpr int kRangeGrid = 1215, kLinearGrid = 1427, kDistanceGrid = 1320, kAngleGrid = 1319,
                     kMomentGrid = 1261;
// The phase of the per-phase pages and its name on each of them.
inline constexpr int kRestraintPhase = 1507, kRestraintPhaseName = 1254, kAnglePhaseName = 21254,
                     kMomentPhaseName = 31254;
inline constexpr int kMaxRangeRelations = 100;
inline constexpr int kMaxPhaseRestraints = 500;

// The 39 entries of the operator menu of the rotation columns.
const std::vector<std::string>& Operator_Menu();
// The menu entry of an operator number (|o| 1..24: |o| + 2; 25..36:
// |o| + 3); the blank entry 1 for any other.
int Operator_Entry(int op) noexcept;
// The operator of an entry with its "C" box; nothing for the blank entry
// and the two headers.
std::optional<int> Operator_Of_Entry(int entry, bool inversion) noexcept;
// A translation cell: blank gives (0, 0, 0); otherwise three reals one
// after the other; nothing when three cannot be read.
std::optional<std::array<float, 3>> Read_Translation(std::string_view text);
std::string Translation_Text(const std::array<float, 3>& t, bool angle_row);

// The variable list: a blank entry, then the refined parameters of the four
// kinds; the entry (1-based) whose name is the given one (whole names: a
// name does not match a longer one it begins), 1 when none.
std::vector<std::string> Restraint_Variable_List();
int Variable_Entry(const std::vector<std::string>& list, std::string_view name);

// What OK reads from the pages, before anything is stored.
struct Range_Relation {
  int Number = 0;
  float Low = 0.0f, High = 0.0f, Step = 0.0f;
  int Boundary = 0;
};
struct Restraint_Pages {
  int Phase = 1;  // whose distance, angle and moment restraints these are
  std::vector<Range_Relation> Ranges;
  std::vector<refine::job::Linear_Restraint> Linear;
  std::vector<refine::job::Distance_Restraint> Distances;
  std::vector<refine::job::Angle_Restraint> Angles;
  std::vector<refine::job::Moment_Restraint> Moments;
};

// "F": the grids of the open dialog from the job; "S" reads every page into
// pages (false and the message to show when one fails: nothing stored);
// Store_Restraint_Pages writes what was read into the job.
void Fill_Restraint_Pages();
// The per-phase pages of phase k (its restraints as edited so far).
void Fill_Phase_Restraint_Pages(int k);
bool Read_Restraint_Pages(Restraint_Pages& pages, std::string& message);
void Store_Restraint_Pages(const Restraint_Pages& pages);
// The reaction to a changed count spin ("M").
void Restraint_Count_Changed(int spin);
// The phase field changed: the shown phase's pages are read and kept for
// OK (false and the message, the field back, when they do not read), then
// the pages show the chosen phase.
bool Restraint_Phase_Changed(std::string& message);
bool Restraint_Page_Enabled(int page) noexcept;

void Restraints_Dialog();

}  // namespace editor::dialogs

#endif
