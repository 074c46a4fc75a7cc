// tesmo's constraint relations dialog 129 with its parameter dialog 246:
// the parameters of the job that share a parameter number, shown as
// relations (a head and its members) on four tree pages, one per kind of
// refined parameter (pattern, atom, phase parameters and the components of
// the propagation vectors); New, Add, Modify and Delete edit the codewords
// in place, OK renumbers the job when something changed, Cancel gives the
// codewords back as they were when the dialog opened.
//
// Single-threaded; the relations live while the dialog is open (the state
// stays readable after it closed, for the tests, until the next opening or
// Reset_Constraint_Dialogs).
#ifndef EDITOR_DIALOGS_CONSTRAINTS_CONSTRAINTS_DIALOGS_H
#define EDITOR_DIALOGS_CONSTRAINTS_CONSTRAINTS_DIALOGS_H

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace editor::dialogs {

inline constexpr int kConstraintsDialog = 129;
inline constexpr int kParameterDialog = 246;
inline constexpr int kConstraintTabs = 1443;
inline constexpr int kNewRelationButton = 1449;
inline constexpr int kAddConstraintButton = 1454;
inline constexpr int kModifyConstraintButton = 1453;
inline constexpr int kDeleteConstraintButton = 1455;
inline constexpr int kParameterList = 1046;
inline constexpr int kFactorField = 1444;

// The four tab pages: page dialog, caption, tree control, kind tag of the
// name lists and of the relations.
struct Constraint_Page {
  int page = 0;
  std::string_view caption;
  int tree = 0;
  std::string_view list_tag;
  std::string_view relation_tag;
};
inline constexpr std::array<Constraint_Page, 4> kConstraintPages = {{
    {279, "Global Parameters", 1446, "glb", "gl"},
    {285, "Atomic Parameters", 1448, "xl", "xl"},
    {284, "Profile Parameters", 1447, "par", "pa"},
    {281, "Propagation Vectors", 1445, "nvk", "nv"},
}};
// The index 0..3 of a page dialog or of a kind tag (first two letters, any
// case); nothing for another one.
std::optional<int> Constraint_Page_Index(int page) noexcept;
std::optional<int> Constraint_Kind_Index(std::string_view tag) noexcept;

// A relation holds at most 50 members.
inline constexpr int kMaxRelationMembers = 50;

struct Constraint_Relation_Type {
  int Identifier = 0;      // its position in its tab, 1-based
  std::string Head_Label;  // at most 50 characters
  int Member_Count = 0;
  std::array<int, kMaxRelationMembers> Member_Identifiers{};  // tree items (Relation_Item)
  std::vector<std::string> Member_Labels;  // Member_Count of them
};

// Tree items: a head and its members get numbers of their own for any count
// of relations (relation r's head and its members 1..50 take a block of 51).
inline constexpr int kRelationItemStride = kMaxRelationMembers + 1;
constexpr int Relation_Item(int relation, int member) noexcept { return relation * kRelationItemStride + member; }
// (relation, member) of a tree item; member 0 for a head.
struct Relation_Item_Address {
  int relation = 0;
  int member = 0;
};
constexpr Relation_Item_Address Relation_Item_Of(int item) noexcept {
  if (item <= 0) return {};
  return {item / kRelationItemStride, item % kRelationItemStride};
}

struct Constraint_Tab_State {
  std::vector<Constraint_Relation_Type> Relations;  // Count in use
  int Count = 0;
};
struct Constraint_Dialog_State {
  std::array<Constraint_Tab_State, 4> Tabs;
  std::vector<int> Seen;  // by parameter number while relations are built
  bool Modified = false;
  bool Vectors_Page_Enabled = true;
};
Constraint_Dialog_State& Constraint_State() noexcept;

// The codeword services under the names the dialog uses: sign(m)(10n + |m|);
// n = NINT(|code|) div 10, m = code mod 10 with the code's sign; the number
// of other codewords of the job with the same number (-1 for number 0).
float Make_Codeword(int n, float m) noexcept;
void Split_Codeword(float code, int& n, float& m) noexcept;
int Count_Codeword_Sharers(float code);

// "Factor:" and the factor as (f12.4) after a name: from column 30 for a
// head, from column 28 for a member; with_blank puts "Factor: " (the
// labels the buttons write).
std::string Constraint_Label(std::string_view name, float factor, bool head, bool with_blank = false);
// The name of a label (the text before "Factor:", trimmed) and its factor.
std::string Constraint_Label_Name(std::string_view label);
std::optional<float> Constraint_Label_Factor(std::string_view label);

// A factor typed into field 1444: a real of magnitude below 9.5 (a larger
// one could not be told apart from the parameter number). Nothing, with
// the message to show, for anything else.
std::optional<float> Read_Constraint_Factor(std::string_view text, std::string& message);

// The codeword a parameter name resolves to (nothing when it does not), and
// the codeword set with the number and multiplier beside it.
float* Parameter_Codeword(std::string_view name);
void Set_Parameter_Codeword(std::string_view name, float code);

// The builders: the relations of a kind from the job's codewords (the seen
// array and the use counts built once for the call), and the members of
// the relation of number n.
void Build_Constraint_Relations(std::string_view tag);
void Build_Relation_Members(std::string_view tag, Constraint_Relation_Type& relation, int n);
// The four choice lists and the four pages' relations, as the dialog's
// opening builds them (the members of a number built once for all pages).
void Build_All_Constraint_Relations();

// The button handlers for a tab page (279, 285, 284, 281) of the open
// dialog; they run dialog 246 themselves where they need it.
void New_Constraint_Relation(int page);
void Add_Constraint(int page);
void Modify_Constraint(int page);
void Delete_Constraint(int page);
// Clears the tree of the page and inserts every relation of it again.
void Fill_Constraint_Tree(int page);
// The lines of a page's tree as shown: a head at the left, its members
// indented by four blanks (the tests' transcript).
std::vector<std::string> Constraint_Tree_Lines(int page);

void Constraints_Dialog();

// Adds the constraints (button 1457) and restraints (1006) dialogs to the
// editor's button registry.
void Register_Constraint_Dialogs();
void Reset_Constraint_Dialogs();

}  // namespace editor::dialogs

#endif
