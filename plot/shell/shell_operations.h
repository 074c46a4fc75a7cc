// Operations of the Profiles menu on the loaded profiles: offset and
// scaling of the chosen profiles (by dialog values or by the mouse tools),
// the staggering of all profiles, the excluded-region lists, deleting and
// sorting with every per-profile flag following its record, and monitor
// normalisation. Each refuses what would divide by zero with a message.
#ifndef PLOT_SHELL_SHELL_OPERATIONS_H
#define PLOT_SHELL_SHELL_OPERATIONS_H

#include <span>
#include <string>
#include <vector>

#include "platform/ui/ui_resources.h"

namespace plot::shell {

inline constexpr int kDialogAddRegion = 121;
inline constexpr int kAddRegionFrom = 1225;
inline constexpr int kAddRegionTo = 1224;
inline constexpr int kAddRegionGrid = 1228;
inline constexpr int kAddRegionSelectAll = 1332;
inline constexpr int kAddRegionDeselectAll = 1333;

// Profile i (1-based): every x += dx, y += dy (the whole arrays), the
// limits with them, both bounds of each excluded region += dx.
void Offset_Profile(int i, float dx, float dy);
// Profile i: points 1..Npts of axis 0 (x) or 1 (y) times f, the limits of
// that axis times f (swapped when f < 0), the excluded regions too for x;
// sigma is scaled with y (by |f| for an esd, f squared for a variance).
void Scale_Profile(int i, int axis, float f);
// The linear map that keeps reference r and moves present p to n, on axis 0
// or 1 of profile i; false with a message when p equals r.
bool Scale_Profile_Linear(int i, int axis, float r, float p, float n, std::string& message);
// The staggering: profile i moves by (i - 1) times the change of the steps;
// the last steps become sx, sy. Refused (status -1) with a .prf loaded.
void Shift_Profiles(float sx, float sy, int& status, std::string& message);

// Excluded regions of profile i: a region added at the end (false when it
// already holds 100), region k (1-based) removed closing the gap, all.
bool Add_Excluded_Region(int i, float low, float high);
void Delete_Excluded_Region(int i, int k);
void Clear_Excluded_Regions(int i);
// Identifiers of the tree of the admin dialog: profile j's node and its
// region k's leaf (unique for 100 regions a profile), and back.
int Region_Tree_Node(int j) noexcept;
int Region_Tree_Leaf(int j, int k) noexcept;
void Region_Tree_Decode(int id, int& j, int& k) noexcept;
// The text of region k's leaf.
std::string Region_Tree_Text(int k, float low, float high);
// The range [min, max] added to each profile flagged 1 in checked (index
// j - 1); status 0 when added to at least one, -1 with the message
// otherwise (a profile already full is reported and skipped).
void Add_Region_To_Profiles(float x1, float x2, std::span<const int> checked, int& status, std::string& message);
// The dialog "Add exclude region" preset with the range (status and message
// as above; "Cancelled" when the user gave up).
void Insert_Excluded_Region(float x1, float x2, int& status, std::string& message);

// The admin dialog 110: every profile with its regions as a tree (field
// 1319), Delete (1322), Delete all (1323), Insert (1324), Return (1).
inline constexpr int kDialogAdminRegions = 110;
inline constexpr int kAdminRegionsTree = 1319;
void Fill_Excluded_Regions_Tree();
void Admin_Excluded_Regions();

// Dialogs 110, 121 and the clipboard dialog 128.
std::vector<platform::ui::DialogResource> Operations_Dialog_Resources();

// Deletes the profiles flagged 1 (index j - 1); the others close up and
// keep with them their shown, calculated-curve and visible flags and the
// active .prf index.
void Delete_Flagged_Profiles(std::span<const int> flags);
// Reorders by key (mode 1 ascending, 2 descending, stable), the flags and
// the .prf index following their records; keys come back in the new order.
void Sort_Profiles_With_Flags(int mode, std::span<float> keys);

// Normalises profile i to the target monitor: y and sigma scaled by
// target / monitor, the profile's monitor becomes the target. False with a
// message for a monitor or target not above 0.
bool Normalise_Profile(int i, float target, std::string& message);

}  // namespace plot::shell

#endif
