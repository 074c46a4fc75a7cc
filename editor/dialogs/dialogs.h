// tesmo's refinement dialogs: the refinement-code cells that every dialog
// with a parameter grid shares (compose, split, count and colour codes,
// paint a value cell with its refine box, react to a click on a box), the
// grid readers and list operations (the atom block of a phase resized in
// the one atom table, the background-point file reader, the constraint
// tree), the refinement information dialog 104 with its pattern and phase
// pages, the dispatchers of its Background and Atoms buttons, the
// background-points dialog 127 and the background-definition dialog 128.
//
// Every dialog here is shown modeless and runs its own loop on the kit's
// messages until its OK or Cancel (a close request counts as Cancel); the
// job data are written only on OK. Single-threaded: the scratch variables
// and the name lists are one instance for the program (Reset_Editor_Dialogs
// gives the state at program start, the tests' reset).
#ifndef EDITOR_DIALOGS_DIALOGS_H
#define EDITOR_DIALOGS_DIALOGS_H

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_resources.h"
#include "platform/ui/ui_widgets.h"

namespace editor::dialogs {

// ---------------------------------------------------------------------------
// Refinement-code cells
// ---------------------------------------------------------------------------
inline constexpr std::string_view kStateFixed = "fixed";
inline constexpr std::string_view kStateRefined = "refin";
inline constexpr std::string_view kStateConstrained = "refco";

// The text colours of the states in the kit's encoding (red + 256 green +
// 65536 blue): fixed black, refined blue, constrained red.
inline constexpr int kColourFixed = 0;
inline constexpr int kColourRefined = 16711680;
inline constexpr int kColourConstrained = 255;
// The state's colour in the kit's encoding; nothing for another word.
std::optional<int> State_Colour(std::string_view state) noexcept;
// A colour of the kit's encoding as the widgets take it (0xRRGGBB).
int Kit_Colour_To_Rgb(int kit_colour) noexcept;

// sign(m) * (10 n + |m|).
float Compose_Refinement_Code(int n, float m) noexcept;
// n = NINT(|code|) div 10; m = code - 10 trunc(code / 10).
void Split_Refinement_Code(float code, int& n, float& m) noexcept;
// The number of a code given as an argument: NINT(|code|) div 10.
int Argument_Code_Number(float code) noexcept;
// The number of a code met in the job: trunc(|code| / 10).
int Job_Code_Number(float code) noexcept;
// The job codes (atoms, propagation vectors, phase and global slots within
// the counts as they stand) whose number is n, by the plain scan.
int Scan_Code_Uses(int n);
// Uses of number - 1; -1 when the code's number is 0.
int Count_Other_Code_Uses(float code);
// "fixed", "refin" or "refco".
std::string Refinement_Code_State(float code);

// While one lives, the counts of uses come from a histogram of every job
// code's number built once when it was made (a dialog's fill: the job does
// not change before OK). Nested ones take the innermost.
class Code_Use_Histogram {
 public:
  Code_Use_Histogram();
  ~Code_Use_Histogram();
  Code_Use_Histogram(const Code_Use_Histogram&) = delete;
  Code_Use_Histogram& operator=(const Code_Use_Histogram&) = delete;
  int uses(int number) const noexcept;
  // True while a histogram is built (the code states then count from it).
  static bool active() noexcept;

 private:
  void add(int number);
  std::vector<int> counts_;                 // numbers below kDirectLimit
  std::unordered_map<int, int> outliers_;   // the rest (codes far beyond any parameter count)
  Code_Use_Histogram* previous_ = nullptr;
};

// The scratch variables the dialogs share with the cell operations.
struct Code_Cell_Scratch {
  float Current_Cell_Code = 0.0f;
  float Current_Cell_Value = 0.0f;
  std::string Current_Cell_State = std::string(kStateFixed);
};
Code_Cell_Scratch& Cell_Scratch() noexcept;

// code := 0 for a cleared box; 1 for a ticked one when |code| < 0.001;
// otherwise unchanged.
void Read_Refine_Box(int grid, int column, int row, float& code);
// Colours the value cell by state, writes value with format, and the box at
// column + 1 ticked unless the state is "fixed".
void Put_Code_Cell(int grid, int column, int row, float value, std::string_view state, std::string_view format);
void Put_Code_Cell_By_Code(int grid, int column, int row, float value, float code, std::string_view format);
void Put_State_Coloured_Cell(int grid, int column, int row, float value, std::string_view state,
                             std::string_view format);
// The handler of a field-changed message of a dialog with a refinement
// grid: a click on a box of a column that is a multiple of period recolours
// the value cell at its left and rewrites its value and box. True when it
// acted.
bool Refine_Box_Clicked(const platform::ui::Message& m, int period, std::string_view format);

// The symbolic names of the refined parameters of a group ("glb", "xl",
// "par", "nvk"; case and letters after the second ignored).
struct Refined_Name_List {
  int Count = 0;
  std::optional<std::vector<std::string>> Names;  // allocated: exactly Count names of 20 characters
};
struct Refined_Name_Lists_Type {
  Refined_Name_List Global, Atoms, Phases, Vectors;
};
Refined_Name_Lists_Type& Refined_Name_Lists() noexcept;
void Build_Refined_Name_List(std::string_view group);
void Free_Refined_Name_Lists();

// A grid column of a kind with its caption and real format.
platform::ui::GridColumn Grid_Column(platform::ui::CellKind kind, std::string caption = {}, std::string format = {});

// ---------------------------------------------------------------------------
// Grid readers and list operations
// ---------------------------------------------------------------------------
// The first global index - 1 of a phase's atoms (atoms of phases before it).
int First_Atom_Index(int phase) noexcept;
// Gives phase k new_count atoms in the one atom table: the atoms of the
// later phases move with their block, the atoms kept keep their data and
// new ones start blank. False, with message set and nothing changed, when
// the table (830 atoms) cannot hold them or the count is negative.
bool Resize_Phase_Atoms(int phase, int new_count, std::string& message);
// Gives phase k vectors polarisation vectors in the table of all phases,
// keeping the other phases' records. False (message set) for a count the
// table cannot take.
bool Resize_Polarisation_Vectors(int phase, int vectors, std::string& message);
// The first SASH model record - 1 of a phase: the SASH atoms of N_t 4 of the
// earlier phases.
int First_Sash_Record(int phase) noexcept;

// The atom grids of dialog 174 (1353 atoms, 1354 anisotropic and form
// factors, 1355 special form factors) and its atom-count spin 1356.
inline constexpr int kAtomGrid = 1353;
inline constexpr int kAnisoGrid = 1354;
inline constexpr int kSashGrid = 1355;
inline constexpr int kAtomCountSpin = 1356;
// Stores the grids into phase k. False when nothing could be stored (the
// table is full: message shown) or a cell was unreadable (message shown;
// what was read before stays, never the kit's undefined value).
bool Read_Atom_Grids(int phase);

// The grids of dialog 115: atoms 1028 with 1064 (as the atoms dialog's),
// polarisation vectors 1065 (count: spin 1062) and mode amplitudes 1066
// (count: spin 1061); the atom count from spin 1356. The phase's vectors
// take its own column of the table: the other phases' stay. False when a
// cell was unreadable (message shown; the rows before stay written).
inline constexpr int kSymmetryAtomGrid = 1028;
inline constexpr int kSymmetryAnisoGrid = 1064;
inline constexpr int kVectorGrid = 1065;
inline constexpr int kModeGrid = 1066;
inline constexpr int kModeCountSpin = 1061;
inline constexpr int kVectorCountSpin = 1062;
bool Read_Symmetry_Mode_Atoms(int phase);

// Reads background points of pattern p from a text file; n is the number of
// points, negative when a line held a code (splines). A file that cannot be
// opened, or that holds no point, changes nothing and returns false.
bool Read_Background_Points_File(const std::string& name, int pattern, int& n);
inline constexpr int kMaxBackgroundPoints = 277;

inline constexpr int kMaxConstraintItems = 50;
inline constexpr int kMaxConstraintGroups = 999;
struct Constraint_Group_Type {
  int Group_Number = 0;
  std::string Group_Text;  // 50 characters
  int Item_Count = 0;
  std::array<int, kMaxConstraintItems> Item_Identifiers{};
  std::array<std::string, kMaxConstraintItems> Item_Texts{};
};
// Appends an item to group g (1-based); false with a message shown for a
// 51st item or an unknown group.
bool Add_Constraint_Item(int g, std::vector<Constraint_Group_Type>& groups, std::string_view text);
void Delete_Constraint_Item(int g, int& count, int item, std::vector<Constraint_Group_Type>& groups);
void Delete_Constraint_Group(int g, int& count, std::vector<Constraint_Group_Type>& groups);

// ---------------------------------------------------------------------------
// Dialogs
// ---------------------------------------------------------------------------
inline constexpr int kRefinementDialog = 104;
inline constexpr int kBackgroundPointsDialog = 127;
inline constexpr int kBackgroundDefinitionDialog = 128;
inline constexpr std::array<int, 7> kPatternPages = {124, 125, 151, 272, 273, 274, 275};
inline constexpr std::array<int, 8> kPhasePages = {263, 262, 264, 290, 298, 306, 314, 322};
inline constexpr int kPatternTabs = 1051;
inline constexpr int kPhaseTabs = 1093;
// The widget number of control c of page dialog page (widgets are numbered
// once among all pages).
constexpr int Page_Widget(int page, int control) noexcept { return page * 10000 + control; }

// The resources of the dialogs here, added to the editor's table while one
// is open.
std::vector<platform::ui::DialogResource> Dialog_Resources();
void Install_Dialog_Resources();

void Refinement_Information_Dialog();
void Fill_Pattern_Page(int p);
void Fill_Phase_Page(int k);
// The page buttons greyed by the fills while dialog 104 is open (page
// dialog, control), and the caption of a page control set by a fill.
bool Page_Control_Enabled(int page, int control);
std::string Page_Control_Caption(int page, int control);

void Open_Background_Dialog(int pattern);
void Open_Atoms_Dialog(int phase);
void Background_Points_Dialog(int pattern, int nba);
void Background_Definition_Dialog(int pattern);

// The atoms dialogs the Atoms dispatcher opens, by |Jbt| (0 and 2 the same
// one), filled by the dialogs that bring them; nothing registered: the
// dispatcher says so.
std::map<int, std::function<void(int)>>& Atoms_Dialogs() noexcept;
// Dialogs opened from the phase pages by button (1273, 1271, 1346, 1383,
// 1396; 1271 with |Irf| 4 as 1271 + 100000), with phase and pattern, and
// from the pattern pages (1127, 1126) with the pattern (phase 0).
std::map<int, std::function<void(int, int)>>& Page_Dialogs() noexcept;
// The state of the tab pages of dialog 104 while it is open.
bool Pattern_Page_Enabled(int p) noexcept;
bool Phase_Page_Enabled(int k) noexcept;

// Sees every message a dialog's loop receives before the dialog handles it
// (with the dialog's number); empty: none. The tests look at an open
// dialog through it.
std::function<void(int, const platform::ui::Message&)>& Dialog_Message_Observer() noexcept;

// What the dispatchers opened last (dialog number; 0 nothing), for tests.
int Last_Opened_Dialog() noexcept;

// Adds the refinement dialog to the editor's button registry (button 1030).
void Register_Refinement_Dialogs();

void Reset_Editor_Dialogs();

}  // namespace editor::dialogs

#endif
