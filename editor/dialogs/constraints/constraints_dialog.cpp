// The constraint relations dialog 129 and the parameter dialog 246.
#include <algorithm>
#include <optional>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <unordered_map>
#include <utility>

#include "editor/dialogs/constraints/constraints_dialogs.h"
#include "editor/dialogs/constraints/output_dialogs.h"
#include "editor/dialogs/constraints/restraints_dialogs.h"
#include "editor/dialogs/dialogs.h"
#include "editor/dialogs/dialogs_internal.h"
#include "editor/editor.h"
#include "foundations/messages.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "refine/codes/codes.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/names/names.h"

namespace editor::dialogs {

namespace ui = platform::ui;
namespace job = refine::job;
namespace codes = refine::codes;
namespace names = refine::names;
namespace msg = tavelox::messages;
using CK = ui::ControlKind;

namespace {

// Shows the job's constraints as relations, each a head parameter with the members that share its
// code number, and lets the user create, extend, change and delete them. Opening saves the
// codewords, renumbers them, builds the relations of the four pages and fills one tree per page.
// The buttons work on the current page and, when they change a codeword, write it straight into
// the job, so OK only has to make the codewords consistent again while any other way out restores
// the saved ones. Tree items, relation identifiers and positions in a tab's table must stay in
// step, because a selected item is traced back to its relation by its id.
constexpr int kAtomCodes = 64;
constexpr std::string_view kFactorTag = "Factor:";

// The counts are clamped on each read, so a loop bound by them stays within the job's tables even
// if the stored value is out of range.
int npatt() { return std::clamp(job::Job().Sizes.NPATT, 0, job::kMaxPatterns); }
int nph() { return std::clamp(job::Job().Control.Nph, 0, job::kMaxPhases); }
int nvk(int k) { return std::clamp(job::Phase(k).Nvk, 0, codes::kMaxVectors); }
int refined_count() { return job::Job().Control.Refined_Parameter_Count; }

std::string trimmed(std::string_view s) {
  const std::size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  const std::size_t e = s.find_last_not_of(' ');
  return std::string(s.substr(b, e - b + 1));
}

std::string pad(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

std::string f12_4(float v) { return detail::Formatted(static_cast<double>(v), "(f12.4)"); }

// NAMPAR(n), 20 characters (blanks when the array does not hold it).
std::string nampar(int n) {
  // The array is 0-based while parameter numbers start at 1, so number 1 is entry 0.
  const auto& a = job::Job().Arrays.NAMPAR;
  if (n < 1 || static_cast<std::size_t>(n) > a.size()) return std::string(20, ' ');
  return pad(std::string(a(static_cast<std::size_t>(n - 1)).view()), 20);
}

// The kind is a page's index in kConstraintPages: 0 patterns, 1 atoms, 2 phases, 3 vectors.
// choice_list uses the same order, so the three must be changed together. The builder returns one
// buffer that the next call overwrites, so a name to be kept has to be copied.
template <class F>
void for_each_kind_code(int kind, F&& f) {
  std::string name(20, ' ');
  switch (kind) {
    case 0:
      for (int p = 1; p <= npatt(); ++p)
        for (int i = 1; i <= job::kGlobalPatternSlots; ++i)
          f(job::Global_Slot(p, i).Code, [&]() -> std::string& {
            names::Pattern_Parameter_Names(i, p, name);
            return name;
          });
      break;
    case 1: {
      // Atoms are numbered on through the phases, so a is not reset for each k; starting at
      // another phase would give the wrong atoms.
      int a = 0;
      for (int k = 1; k <= nph(); ++k)
        for (int r = 0; r < std::max(job::Phase(k).Nat, 0) && a < job::kMaxAtoms; ++r) {
          ++a;
          for (int s = 1; s <= kAtomCodes; ++s)
            f(job::Atom(a).C[static_cast<std::size_t>(s - 1)], [&]() -> std::string& {
              names::Atom_Parameter_Names(a, s, k, name);
              return name;
            });
        }
      break;
    }
    case 2:
      for (int p = 1; p <= npatt(); ++p)
        for (int k = 1; k <= nph(); ++k)
          for (int i = 1; i <= job::kPhaseSlots; ++i)
            f(job::Phase_Slot(k, p, i).Code, [&]() -> std::string& {
              names::Phase_Parameter_Names(k, i, p, name);
              return name;
            });
      break;
    case 3:
      for (int k = 1; k <= nph(); ++k)
        for (int v = 1; v <= nvk(k); ++v)
          for (int c = 1; c <= 3; ++c)
            f(codes::Vector(k, v).K[static_cast<std::size_t>(c - 1)].Code, [&]() -> std::string& {
              names::Propagation_Vector_Parameter_Names(k, v, c, name);
              return name;
            });
      break;
    default: break;
  }
}

// The codewords the dialog edits, as they were when it opened: Cancel puts
// them back, with the numbers, multipliers and counts the opening derived.
struct Code_Snapshot {
  job::Run_Control Control;
  std::array<job::Phase_Control, job::kMaxPhases> Phases{};
  std::vector<job::Atom_Record> Atoms;
  std::vector<job::Parameter_Slot> Phase_Slots;
  std::vector<job::Parameter_Slot> Global_Slots;
  std::array<std::array<codes::Propagation_Vector, codes::kMaxVectors + 1>, job::kMaxPhases> Vectors{};

  // Phases, vectors and atoms are saved whole, the slots only for the patterns and phases in use.
  // The slots go into flat lists without indices, so restore must run through exactly the same
  // loops to put each one back in its place.
  void take() {
    Control = job::Job().Control;
    for (int k = 1; k <= job::kMaxPhases; ++k) {
      Phases[static_cast<std::size_t>(k - 1)] = job::Phase(k);
      Vectors[static_cast<std::size_t>(k - 1)] = codes::Phase_Areas(k).Vectors;
    }
    Atoms.assign(job::Job().Phase_Areas.Atom_Data.begin(), job::Job().Phase_Areas.Atom_Data.end());
    // Cleared first because the snapshot object is reused; slots left from an earlier opening
    // would shift all the later ones.
    Phase_Slots.clear();
    Global_Slots.clear();
    for (int p = 1; p <= npatt(); ++p) {
      for (int k = 1; k <= nph(); ++k)
        for (int i = 1; i <= job::kPhaseSlots; ++i) Phase_Slots.push_back(job::Phase_Slot(k, p, i));
      for (int i = 1; i <= job::kGlobalPatternSlots; ++i) Global_Slots.push_back(job::Global_Slot(p, i));
    }
  }
  void restore() const {
    // Control goes back first, because nph() reads its phase count for the slot loops below. NPATT
    // is not saved: it must be the same as when take ran.
    job::Job().Control = Control;
    for (int k = 1; k <= job::kMaxPhases; ++k) {
      job::Phase(k) = Phases[static_cast<std::size_t>(k - 1)];
      codes::Phase_Areas(k).Vectors = Vectors[static_cast<std::size_t>(k - 1)];
    }
    std::copy(Atoms.begin(), Atoms.end(), job::Job().Phase_Areas.Atom_Data.begin());
    // ps and gs run on across the patterns and match the order of the push_back calls in take.
    std::size_t ps = 0, gs = 0;
    for (int p = 1; p <= npatt(); ++p) {
      for (int k = 1; k <= nph(); ++k)
        for (int i = 1; i <= job::kPhaseSlots; ++i) job::Phase_Slot(k, p, i) = Phase_Slots[ps++];
      for (int i = 1; i <= job::kGlobalPatternSlots; ++i) job::Global_Slot(p, i) = Global_Slots[gs++];
    }
  }
};

// The codewords made consistent: the symmetry constraints, the numbering
// and the codewords rebuilt. The editor holds the vectors of a +-k phase
// as the control file gives them (Nvk = |Nvk|, 'Y'); the opposite vectors
// the constraints append are not part of the job the editor writes, so
// each such phase gets its vectors and their count back before the
// numbering.
void make_codewords_consistent() {
  // Counts, flags and vectors are copied before Symmetry_Constraints_Atoms runs, since it may
  // change all three. Afterwards the old values could no longer be told from the new.
  std::array<int, job::kMaxPhases> counts{};
  std::array<bool, job::kMaxPhases> added{};
  std::vector<std::array<codes::Propagation_Vector, codes::kMaxVectors + 1>> vectors(job::kMaxPhases);
  for (int k = 1; k <= job::kMaxPhases; ++k) {
    counts[static_cast<std::size_t>(k - 1)] = job::Phase(k).Nvk;
    added[static_cast<std::size_t>(k - 1)] = job::Phase(k).Minus_K_Added;
    vectors[static_cast<std::size_t>(k - 1)] = codes::Phase_Areas(k).Vectors;
  }
  codes::Symmetry_Constraints_Atoms();
  for (int k = 1; k <= job::kMaxPhases; ++k) {
    job::Phase_Control& pc = job::Phase(k);
    // Phases without the 'Y' keep whatever the constraints left in their vectors.
    if (pc.Nvk_Negative != 'Y') continue;
    const std::size_t i = static_cast<std::size_t>(k - 1);
    const int kept = std::clamp(counts[i], 0, codes::kMaxVectors);
    // Only the vectors the job held: the appended opposites go again.
    for (int v = kept + 1; v <= codes::kMaxVectors; ++v) codes::Vector(k, v) = vectors[i][static_cast<std::size_t>(v)];
    pc.Nvk = counts[i];
    pc.Minus_K_Added = added[i];
  }
  // Must come after the vectors are put back, or the codes of the appended opposites would take
  // part in the numbering.
  codes::Codewords_To_Parameters();
}

// One snapshot serves the dialog: filled at opening, read by restore, and replaced by an empty one
// at closing so that the copies of the atoms and slots do not stay in memory.
Code_Snapshot& opening_codes() {
  static Code_Snapshot s;
  return s;
}

// Gives -1 for an unknown tag, which Build_Constraint_Relations takes as a reason to do nothing.
int lower_kind(std::string_view tag) { return Constraint_Kind_Index(tag).value_or(-1); }

// ---------------------------------------------------------------------------
// The parameter dialog 246.
// ---------------------------------------------------------------------------
using detail::control;

// The tabs, the trees and the parameter list are not among these controls. Constraints_Dialog and
// parameter_dialog create them after showing the dialogs, as their contents depend on the job.
std::vector<ui::DialogResource> constraint_resources() {
  std::vector<ui::DialogResource> out;
  ui::DialogResource d;
  d.id = kConstraintsDialog;
  d.caption = "Constraints Definitions";
  d.controls = {control(1007, CK::Label, "Refine Parameters"),
                control(ui::kButtonOk, CK::PushButton, "OK"),
                control(ui::kButtonCancel, CK::PushButton, "Cancel"),
                control(kNewRelationButton, CK::PushButton, "New Constraint Relation"),
                control(kAddConstraintButton, CK::PushButton, "Add Constraint"),
                control(kDeleteConstraintButton, CK::PushButton, "Delete Constraint"),
                control(kModifyConstraintButton, CK::PushButton, "Modify Constraint"),
                control(kHelpButton, CK::PushButton, "Help")};
  out.push_back(d);
  for (const Constraint_Page& p : kConstraintPages) {
    ui::DialogResource page;
    page.id = p.page;
    page.caption = std::string(p.caption);
    out.push_back(page);
  }
  ui::DialogResource q;
  q.id = kParameterDialog;
  q.caption = "Parameters Information";
  q.controls = {control(1007, CK::Label, "List Parameters on actual VMF File"),
                control(1010, CK::Label, "Factor:"),
                control(kFactorField, CK::Text, "", "0.0000"),
                control(ui::kButtonOk, CK::PushButton, "OK"),
                control(ui::kButtonCancel, CK::PushButton, "Cancel")};
  out.push_back(q);
  return out;
}

void install_resources() { detail::Install_Family_Resources(constraint_resources()); }

// The kind must be 0 to 3; it is not checked here. The reference points into Refined_Name_Lists
// and is good only until the lists are built again or freed.
const std::vector<std::string>& choice_list(int kind) {
  static const std::vector<std::string> none;
  Refined_Name_Lists_Type& l = Refined_Name_Lists();
  const std::array<Refined_Name_List*, 4> lists = {&l.Global, &l.Atoms, &l.Phases, &l.Vectors};
  const Refined_Name_List* r = lists[static_cast<std::size_t>(kind)];
  return r->Names ? *r->Names : none;
}

// The multiplier of the codeword a name resolves to; 1.0 when it does not.
float factor_of(std::string_view name) {
  float factor = 1.0f;
  if (const float* c = Parameter_Codeword(name)) {
    int n = 0;
    Split_Codeword(*c, n, factor);
  }
  return factor;
}

// Does nothing while dialog 246 is closed. The refresh is needed as well as put_string, which
// changes the dialog's stored text.
void put_factor(float f) {
  if (ui::Dialog* d = ui::modeless_dialog(kParameterDialog)) {
    d->put_string(kFactorField, detail::Formatted(static_cast<double>(f), "(f12.4)"));
    ui::refresh_modeless_field(kParameterDialog, kFactorField);
  }
}

struct Parameter_Answer {
  std::string name;  // trimmed
  float factor = 0.0f;
};

// Dialog 246 over the choice list of a kind: the entry first selected (1
// based), whether the list can change, the factor shown first (nothing: the
// selected parameter's multiplier). Nothing on Cancel.
std::optional<Parameter_Answer> parameter_dialog(int kind, int selected, bool list_enabled,
                                                 std::optional<float> factor) {
  const std::vector<std::string>& list = choice_list(kind);
  std::vector<std::string> items;
  items.reserve(list.size());
  for (const std::string& s : list) items.push_back(trimmed(s));
  ui::show_modeless_dialog(kParameterDialog);
  ui::WListCreate(kParameterDialog, kParameterList, ui::WidgetKind::Combo, items);
  if (!items.empty()) ui::WListSelect(kParameterList, std::clamp(selected, 1, static_cast<int>(items.size())));
  if (!list_enabled) ui::WFieldEnable(kParameterList, false);
  // The list's value is 1-based, and anything outside it gives an empty name, which OK refuses
  // further down.
  auto selected_name = [&]() -> std::string {
    const int s = ui::WGetValue(kParameterList).value_or(0);
    if (s < 1 || s > static_cast<int>(items.size())) return {};
    return items[static_cast<std::size_t>(s - 1)];
  };
  put_factor(factor ? *factor : factor_of(selected_name()));
  std::optional<Parameter_Answer> answer;
  auto handle = [&](const ui::Message& m) {
    // Both value and current must name the list. A field change in which they differ leaves the
    // factor alone, so one the user has typed is not replaced.
    if (m.type == ui::kMessageFieldChanged && m.window == kParameterDialog && m.value == kParameterList &&
        m.current == kParameterList) {
      put_factor(factor_of(selected_name()));
      return detail::Loop_Step::Continue;
    }
    if (m.type != ui::kMessagePushButton || m.window != kParameterDialog) return detail::Loop_Step::Continue;
    if (m.value == ui::kButtonCancel) return detail::Loop_Step::Close;
    if (m.value != ui::kButtonOk) return detail::Loop_Step::Continue;
    const ui::Dialog* d = ui::modeless_dialog(kParameterDialog);
    std::string message;
    const std::optional<float> f = Read_Constraint_Factor(d != nullptr ? d->get_string(kFactorField).value_or("") : "", message);
    if (!f) {
      msg::Error_Stop_Message(message);
      return detail::Loop_Step::Continue;
    }
    const std::string name = selected_name();
    if (name.empty()) {
      msg::Error_Stop_Message("No parameter is selected");
      return detail::Loop_Step::Continue;
    }
    // The only place where answer is filled, so every other way out of the loop returns nothing.
    answer = Parameter_Answer{name, *f};
    return detail::Loop_Step::Close;
  };
  detail::Run_Dialog_Loop(kParameterDialog, handle);
  detail::Close_Dialog(kParameterDialog);
  return answer;
}

// Null for a page that is not one of the four. After a result that is not null, the callers may
// dereference Constraint_Page_Index(page) without a test.
Constraint_Tab_State* tab_of(int page) {
  const std::optional<int> i = Constraint_Page_Index(page);
  return i ? &Constraint_State().Tabs[static_cast<std::size_t>(*i)] : nullptr;
}

int tree_of(int page) {
  const std::optional<int> i = Constraint_Page_Index(page);
  return i ? kConstraintPages[static_cast<std::size_t>(*i)].tree : 0;
}

// Gives relations and members the ids of their present positions after a deletion: once relation 2
// is gone, the old 3 becomes 2 and its items change with it. The entries past Member_Count are set
// to 0. The tree still has the old ids until it is filled again.
void renumber(Constraint_Tab_State& tab) {
  for (int r = 1; r <= tab.Count; ++r) {
    Constraint_Relation_Type& rel = tab.Relations[static_cast<std::size_t>(r - 1)];
    rel.Identifier = r;
    for (int k = 1; k <= kMaxRelationMembers; ++k)
      rel.Member_Identifiers[static_cast<std::size_t>(k - 1)] = k <= rel.Member_Count ? Relation_Item(r, k) : 0;
  }
}

// The relation count per tab is bounded by the refined parameters; a table
// sized for none still takes one relation from New.
std::size_t relation_capacity() { return static_cast<std::size_t>(std::max(refined_count(), 1)); }

}  // namespace

// ---------------------------------------------------------------------------
// Services
// ---------------------------------------------------------------------------
std::optional<int> Constraint_Page_Index(int page) noexcept {
  for (std::size_t i = 0; i < kConstraintPages.size(); ++i)
    if (kConstraintPages[i].page == page) return static_cast<int>(i);
  return std::nullopt;
}

// Compares the first two letters of the tag, in lower case, with the pages' relation tags. The
// result is the kind used by for_each_kind_code and choice_list.
std::optional<int> Constraint_Kind_Index(std::string_view tag) noexcept {
  std::string two;
  for (char c : tag.substr(0, 2)) two += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (std::size_t i = 0; i < kConstraintPages.size(); ++i)
    if (kConstraintPages[i].relation_tag == two) return static_cast<int>(i);
  return std::nullopt;
}

// One state for the whole program, so only one constraints dialog can be at work at a time.
Constraint_Dialog_State& Constraint_State() noexcept {
  static Constraint_Dialog_State s;
  return s;
}

float Make_Codeword(int n, float m) noexcept { return Compose_Refinement_Code(n, m); }
void Split_Codeword(float code, int& n, float& m) noexcept { Split_Refinement_Code(code, n, m); }
int Count_Codeword_Sharers(float code) { return Count_Other_Code_Uses(code); }

// The name is cut or filled to 29 characters for a head and 27 for a member, then come the tag and
// a factor 12 wide. The longest head has 29 + 8 + 12 = 49 characters, which is why cutting it to
// 50 loses nothing. Constraint_Label_Name and Constraint_Label_Factor read these labels back, so
// the tag's spelling must agree with kFactorTag.
std::string Constraint_Label(std::string_view name, float factor, bool head, bool with_blank) {
  std::string label = pad(trimmed(name), head ? 29 : 27);
  label += with_blank ? "Factor: " : "Factor:";
  label += f12_4(factor);
  return std::string(trimmed(label).empty() ? "" : label.substr(0, label.find_last_not_of(' ') + 1));
}

// A label without the tag is taken as a name in full, since substr then runs to the end.
std::string Constraint_Label_Name(std::string_view label) {
  const std::size_t at = label.find(kFactorTag);
  return trimmed(label.substr(0, at));
}

std::optional<float> Constraint_Label_Factor(std::string_view label) {
  // kFactorTag has no blank after the colon, so it matches both forms of the label.
  const std::size_t at = label.find(kFactorTag);
  if (at == std::string_view::npos) return std::nullopt;
  const std::string rest = trimmed(label.substr(at + kFactorTag.size()));
  char* end = nullptr;
  // Text after the number is ignored here, unlike in Read_Constraint_Factor, which accepts nothing
  // but the number.
  const float v = std::strtof(rest.c_str(), &end);
  if (end == rest.c_str()) return std::nullopt;
  return v;
}

std::optional<float> Read_Constraint_Factor(std::string_view text, std::string& message) {
  const std::string t = trimmed(text);
  char* end = nullptr;
  const float v = std::strtof(t.c_str(), &end);
  // The test for empty text is needed on its own: strtof reads nothing from it and stops at its
  // end, which would pass the second test as a factor of 0. isfinite refuses the words strtof
  // accepts for infinity and NaN.
  if (t.empty() || end != t.c_str() + t.size() || !std::isfinite(v)) {
    message = "Factor: a real number is expected";
    return std::nullopt;
  }
  // The factor shares the codeword with ten times the number, and reading it back rounds first.
  // With number 3, a factor of 9.4 gives 39.4 and still reads as 3, but 9.5 gives 39.5, which
  // rounds to 40 and reads as 4.
  if (std::fabs(v) >= 9.5f) {
    message = "Factor: its magnitude must be below 9.5";
    return std::nullopt;
  }
  return v;
}

// The pointer leads into the job itself, so a write through it would change the code but not the
// number and multiplier kept beside it; Set_Parameter_Codeword writes all three. Null means that
// the name did not parse or that its atom code or vector component is out of range, and callers
// must test for it.
float* Parameter_Codeword(std::string_view name) {
  names::Parameter_Name_Record r;
  int status = 0;
  names::Parse_Parameter_Name(name, r, status);
  if (status != 0) return nullptr;
  switch (r.Kind) {
    case names::kPatternParameter: return &job::Global_Slot(r.Pattern, r.Slot).Code;
    case names::kAtomParameter:
      if (r.Slot < 1 || r.Slot > kAtomCodes) return nullptr;
      return &job::Atom(r.Atom).C[static_cast<std::size_t>(r.Slot - 1)];
    case names::kPhaseParameter: return &job::Phase_Slot(r.Phase, r.Pattern, r.Slot).Code;
    case names::kPropagationVector:
      if (r.Slot < 1 || r.Slot > 3) return nullptr;
      return &codes::Vector(r.Phase, r.Vector).K[static_cast<std::size_t>(r.Slot - 1)].Code;
    default: return nullptr;
  }
}

// Code, number and multiplier are written together, so what the job stores for a parameter stays
// in agreement. A name that does not parse changes nothing and gives no message.
void Set_Parameter_Codeword(std::string_view name, float code) {
  names::Parameter_Name_Record r;
  int status = 0;
  names::Parse_Parameter_Name(name, r, status);
  if (status != 0) return;
  const codes::Decoded_Code d = codes::Decode_Code(code);
  auto set_slot = [&](job::Parameter_Slot& s) {
    s.Code = code;
    s.Number = d.Number;
    s.Multiplier = d.Multiplier;
  };
  switch (r.Kind) {
    case names::kPatternParameter: set_slot(job::Global_Slot(r.Pattern, r.Slot)); break;
    case names::kAtomParameter:
      if (r.Slot >= 1 && r.Slot <= kAtomCodes) {
        job::Atom_Record& a = job::Atom(r.Atom);
        const std::size_t s = static_cast<std::size_t>(r.Slot - 1);
        a.C[s] = code;
        a.N[s] = d.Number;
        a.M[s] = d.Multiplier;
      }
      break;
    case names::kPhaseParameter: set_slot(job::Phase_Slot(r.Phase, r.Pattern, r.Slot)); break;
    case names::kPropagationVector:
      if (r.Slot >= 1 && r.Slot <= 3) set_slot(codes::Vector(r.Phase, r.Vector).K[static_cast<std::size_t>(r.Slot - 1)]);
      break;
    default: break;
  }
}

namespace {

// Visits the codes in the members' order: for each pattern the phase
// parameters and then the pattern's own; then for each phase its atoms'
// parameters and its vector components. f(code, name_builder) with the
// builder filling name.
template <class F>
void for_each_member_code(std::string& name, F&& f) {
  for (int p = 1; p <= npatt(); ++p) {
    for (int k = 1; k <= nph(); ++k)
      for (int i = 1; i <= job::kPhaseSlots; ++i)
        f(job::Phase_Slot(k, p, i).Code, [&] { names::Phase_Parameter_Names(k, i, p, name); });
    for (int i = 1; i <= job::kGlobalPatternSlots; ++i)
      f(job::Global_Slot(p, i).Code, [&] { names::Pattern_Parameter_Names(i, p, name); });
  }
  int a = 0;
  for (int k = 1; k <= nph(); ++k) {
    for (int r = 0; r < std::max(job::Phase(k).Nat, 0) && a < job::kMaxAtoms; ++r) {
      ++a;
      for (int s = 1; s <= kAtomCodes; ++s)
        f(job::Atom(a).C[static_cast<std::size_t>(s - 1)], [&] { names::Atom_Parameter_Names(a, s, k, name); });
    }
    for (int v = 1; v <= nvk(k); ++v)
      for (int c = 1; c <= 3; ++c)
        f(codes::Vector(k, v).K[static_cast<std::size_t>(c - 1)].Code,
          [&] { names::Propagation_Vector_Parameter_Names(k, v, c, name); });
  }
}

// While the dialog opens, the members of a number are the same on every
// page (the member scan does not depend on the kind): those built for one
// page are copied for the next.
struct Member_Cache {
  std::unordered_map<int, std::vector<std::string>> labels;
};
// Set only while Build_All_Constraint_Relations runs and null otherwise, as it points at a local
// object there.
Member_Cache* member_cache = nullptr;

// A member found for a relation whose head is NAMPAR(n).
void add_member(Constraint_Relation_Type& relation, const std::string& head, const std::string& name, float code) {
  // The head bears the same number as its members and turns up in the same scan, so it is left out
  // by its name. The comparison needs head already trimmed, while name comes padded.
  if (relation.Member_Count >= kMaxRelationMembers || trimmed(name) == head) return;
  int nn = 0;
  float m = 0.0f;
  Split_Codeword(code, nn, m);
  relation.Member_Labels.push_back(Constraint_Label(name, m, false));
  ++relation.Member_Count;
  // Relation_Item takes the relation's Identifier, so that must be set before the first member is
  // added.
  relation.Member_Identifiers[static_cast<std::size_t>(relation.Member_Count - 1)] =
      Relation_Item(relation.Identifier, relation.Member_Count);
}

}  // namespace

// Scans the whole job for one number. Build_Constraint_Relations does the same for all its heads
// in a single pass, with the same tests, so a change to the rule for members belongs in both.
void Build_Relation_Members(std::string_view tag, Constraint_Relation_Type& relation, int n) {
  (void)tag;
  const std::string head = trimmed(nampar(n));
  relation.Member_Count = 0;
  relation.Member_Identifiers.fill(0);
  relation.Member_Labels.clear();
  std::string name(20, ' ');
  for_each_member_code(name, [&](float code, auto&& build) {
    // The number is compared before the name is built, so names are made only for the few codes
    // that match.
    if (Job_Code_Number(code) != n || relation.Member_Count >= kMaxRelationMembers) return;
    build();
    add_member(relation, head, name, code);
  });
}

void Build_Constraint_Relations(std::string_view tag) {
  const int kind = lower_kind(tag);
  if (kind < 0) return;
  Constraint_Dialog_State& st = Constraint_State();
  Constraint_Tab_State& tab = st.Tabs[static_cast<std::size_t>(kind)];
  // Indexed by code number, hence one entry more than the refined count: with a count of 5 the
  // numbers 1 to 5 are marked here and a number 7 goes into seen_far.
  st.Seen.assign(static_cast<std::size_t>(std::max(refined_count(), 0)) + 1, 0);
  std::vector<int> seen_far;  // numbers beyond the refined count
  // Every number counted once for the build (once for all pages when the
  // caller holds a count already).
  std::optional<Code_Use_Histogram> uses;
  // The histogram lives in the optional until the function returns. Without it, each code visited
  // below would cost a scan of the whole job.
  if (!Code_Use_Histogram::active()) uses.emplace();
  tab.Relations.clear();
  tab.Count = 0;
  std::vector<int> heads;
  for_each_kind_code(kind, [&](float code, auto&&) {
    const int s = Count_Codeword_Sharers(code);
    // Below 1 the number is zero or belongs to one parameter alone, so there is no relation. A
    // number with more than kMaxRelationMembers other uses gets none either.
    if (s < 1 || s > kMaxRelationMembers) return;
    int n = 0;
    float m = 0.0f;
    Split_Codeword(code, n, m);
    if (n < 1) return;
    // Only the first code of a number met on this page makes a relation; later ones are its
    // members and are found in the pass below.
    if (static_cast<std::size_t>(n) < st.Seen.size()) {
      if (st.Seen[static_cast<std::size_t>(n)] != 0) return;
      st.Seen[static_cast<std::size_t>(n)] = 1;
    } else {
      if (std::find(seen_far.begin(), seen_far.end(), n) != seen_far.end()) return;
      seen_far.push_back(n);
    }
    Constraint_Relation_Type rel;
    rel.Identifier = tab.Count + 1;
    rel.Head_Label = Constraint_Label(nampar(n), m, true).substr(0, 50);
    tab.Relations.push_back(std::move(rel));
    // heads runs parallel to tab.Relations, entry i holding the code number of relation i. The
    // steps below rely on this.
    heads.push_back(n);
    ++tab.Count;
  });
  // The members of every relation in one pass over the codes: the relation
  // of each head number found through a table by number. Numbers whose
  // members an earlier page of the same opening built take a copy.
  if (member_cache != nullptr) {
    // Filled only to learn whether any relation still needs the scan; if none does, the function
    // ends here.
    std::vector<int> missing;
    for (std::size_t i = 0; i < heads.size(); ++i) {
      const auto it = member_cache->labels.find(heads[i]);
      if (it == member_cache->labels.end()) {
        missing.push_back(static_cast<int>(i));
        continue;
      }
      Constraint_Relation_Type& rel = tab.Relations[i];
      rel.Member_Labels = it->second;
      rel.Member_Count = static_cast<int>(rel.Member_Labels.size());
      // The labels can be copied but the item ids cannot: the same number may be relation 2 on one
      // page and 5 on another.
      for (int k = 1; k <= rel.Member_Count; ++k)
        rel.Member_Identifiers[static_cast<std::size_t>(k - 1)] = Relation_Item(rel.Identifier, k);
      // Zero is free as a mark, since numbers below 1 were refused above. It keeps the relation
      // out of the scan, which would otherwise add its members a second time.
      heads[i] = 0;  // done
    }
    if (missing.empty()) return;
  }
  if (heads.empty()) return;
  // Numbers within the seen array's range are looked up directly, the rest
  // (beyond the refined count) through a map.
  std::vector<int> direct(st.Seen.size(), -1);
  std::unordered_map<int, int> relation_of;
  std::vector<std::string> head_names;
  head_names.reserve(heads.size());
  for (std::size_t i = 0; i < heads.size(); ++i) {
    if (heads[i] == 0) {
      // An empty name holds the place of a finished relation, so head_names keeps the same indices
      // as tab.Relations.
      head_names.emplace_back();
      continue;
    }
    if (static_cast<std::size_t>(heads[i]) < direct.size())
      direct[static_cast<std::size_t>(heads[i])] = static_cast<int>(i);
    else
      relation_of.emplace(heads[i], static_cast<int>(i));
    head_names.push_back(trimmed(nampar(heads[i])));
  }
  std::string name(20, ' ');
  for_each_member_code(name, [&](float code, auto&& build) {
    const int n = Job_Code_Number(code);
    if (n < 1) return;
    int index = -1;
    if (static_cast<std::size_t>(n) < direct.size()) {
      // Numbers that are no head on this page, or whose relation is finished, have -1 here and are
      // passed over.
      index = direct[static_cast<std::size_t>(n)];
    } else if (const auto it = relation_of.find(n); it != relation_of.end()) {
      index = it->second;
    }
    if (index < 0) return;
    Constraint_Relation_Type& rel = tab.Relations[static_cast<std::size_t>(index)];
    if (rel.Member_Count >= kMaxRelationMembers) return;
    build();
    add_member(rel, head_names[static_cast<std::size_t>(index)], name, code);
  });
  if (member_cache != nullptr)
    for (std::size_t i = 0; i < heads.size(); ++i)
      if (heads[i] != 0) member_cache->labels.emplace(heads[i], tab.Relations[i].Member_Labels);
}

// Names, counts and members all come from the codes as they stand now, so this must run after the
// codewords are made consistent and nothing may change a code before it ends.
void Build_All_Constraint_Relations() {
  for (const Constraint_Page& p : kConstraintPages) Build_Refined_Name_List(p.list_tag);
  Member_Cache cache;
  member_cache = &cache;
  // Not used by name: while it lives, Build_Constraint_Relations finds a histogram active and
  // makes none of its own.
  const Code_Use_Histogram uses;  // one count of the numbers for the four pages
  for (const Constraint_Page& p : kConstraintPages) Build_Constraint_Relations(p.list_tag);
  // Cleared before cache goes out of scope, so that a later build of a single page does not follow
  // a dangling pointer.
  member_cache = nullptr;
}

// ---------------------------------------------------------------------------
// Trees
// ---------------------------------------------------------------------------
void Fill_Constraint_Tree(int page) {
  const int tree = tree_of(page);
  Constraint_Tab_State* tab = tab_of(page);
  if (tree == 0 || tab == nullptr || ui::find_widget(tree) == nullptr) return;
  ui::WTreeClear(tree);
  for (int r = 1; r <= tab->Count; ++r) {
    const Constraint_Relation_Type& rel = tab->Relations[static_cast<std::size_t>(r - 1)];
    // A head's id is Relation_Item(r, 0) with parent 0, and members name that id as their parent.
    // Relation_Item_Of turns such an id back into relation and member.
    ui::WTreeAdd(tree, Relation_Item(r, 0), 0, rel.Head_Label);
    for (int k = 1; k <= rel.Member_Count; ++k)
      ui::WTreeAdd(tree, Relation_Item(r, k), Relation_Item(r, 0), rel.Member_Labels[static_cast<std::size_t>(k - 1)]);
  }
}

// Reads the text from the widget rather than from the tables, so it gives what the tree shows. It
// knows two levels only: heads, and their members behind four blanks.
std::vector<std::string> Constraint_Tree_Lines(int page) {
  std::vector<std::string> out;
  const ui::Widget* w = ui::find_widget(tree_of(page));
  if (w == nullptr) return out;
  for (const ui::TreeItem& t : w->tree) {
    if (t.parent != 0) continue;
    out.push_back(t.text);
    for (const ui::TreeItem& c : w->tree)
      if (c.parent == t.id) out.push_back("    " + c.text);
  }
  return out;
}

// ---------------------------------------------------------------------------
// Buttons
// ---------------------------------------------------------------------------
void New_Constraint_Relation(int page) {
  Constraint_Tab_State* tab = tab_of(page);
  if (tab == nullptr) return;
  if (static_cast<std::size_t>(tab->Count) >= relation_capacity()) {
    msg::Error_Stop_Message("Exceed limits on List Constraints");
    return;
  }
  const int kind = *Constraint_Page_Index(page);
  const std::optional<Parameter_Answer> a = parameter_dialog(kind, 1, true, std::nullopt);
  if (!a) return;
  Constraint_Relation_Type rel;
  rel.Identifier = tab->Count + 1;
  rel.Head_Label = Constraint_Label(a->name, a->factor, true, true).substr(0, 50);
  tab->Relations.push_back(std::move(rel));
  ++tab->Count;
  const int tree = tree_of(page);
  // The count has already gone up, so this id equals the new relation's Identifier. The label is
  // taken from the table because rel has been moved from.
  if (ui::find_widget(tree) != nullptr) ui::WTreeAdd(tree, Relation_Item(tab->Count, 0), 0, tab->Relations.back().Head_Label);
  Constraint_State().Modified = true;
}

void Add_Constraint(int page) {
  Constraint_Tab_State* tab = tab_of(page);
  if (tab == nullptr) return;
  const int tree = tree_of(page);
  // A selected member leads to its relation just as the head does, so the user need not select the
  // head to add to it.
  const int relation = Relation_Item_Of(ui::WGetValue(tree).value_or(0)).relation;
  if (relation < 1 || relation > tab->Count) {
    msg::Error_Stop_Message("Not found the Parent");
    return;
  }
  Constraint_Relation_Type& rel = tab->Relations[static_cast<std::size_t>(relation - 1)];
  if (rel.Member_Count >= kMaxRelationMembers) {
    msg::Error_Stop_Message("A relation holds at most 50 constraints");
    return;
  }
  int h = 0;
  float hm = 0.0f;
  // Takes the head's number only; its multiplier is read into hm and not used. With a head code of
  // 121, h is 12.
  if (const float* c = Parameter_Codeword(Constraint_Label_Name(rel.Head_Label))) Split_Codeword(*c, h, hm);
  const int kind = *Constraint_Page_Index(page);
  const std::optional<Parameter_Answer> a = parameter_dialog(kind, 1, true, std::nullopt);
  if (!a) return;
  // The count goes up first, so k is the 1-based place of the new member and its arrays are filled
  // at k - 1.
  const int k = ++rel.Member_Count;
  rel.Member_Identifiers[static_cast<std::size_t>(k - 1)] = Relation_Item(relation, k);
  rel.Member_Labels.resize(static_cast<std::size_t>(k));
  rel.Member_Labels[static_cast<std::size_t>(k - 1)] = Constraint_Label(a->name, a->factor, false, true);
  if (ui::find_widget(tree) != nullptr)
    ui::WTreeAdd(tree, Relation_Item(relation, k), Relation_Item(relation, 0), rel.Member_Labels[static_cast<std::size_t>(k - 1)]);
  // The member joins the relation by taking the head's number with its own factor: h = 12 and a
  // factor of -0.5 write -120.5 into the job. This happens at once, and Cancel undoes it through
  // the snapshot.
  Set_Parameter_Codeword(a->name, Make_Codeword(h, a->factor));
  Constraint_State().Modified = true;
}

void Modify_Constraint(int page) {
  Constraint_Tab_State* tab = tab_of(page);
  if (tab == nullptr) return;
  const int tree = tree_of(page);
  const ui::Widget* w = ui::find_widget(tree);
  const int item = ui::WGetValue(tree).value_or(0);
  const ui::TreeItem* t = w != nullptr ? w->tree_item(item) : nullptr;
  if (t == nullptr) return;
  // The label is copied because dialog 246 runs before it is used again, and the tree is cleared
  // further down.
  const std::string label = t->text;
  const Relation_Item_Address at = Relation_Item_Of(item);
  float factor = Constraint_Label_Factor(label).value_or(1.0f);
  const std::string name = Constraint_Label_Name(label);
  int n = 0;
  // The codeword's own multiplier replaces the one read from the label, whose text has only four
  // decimals. The label's value serves only when the name does not resolve.
  if (const float* c = Parameter_Codeword(name)) Split_Codeword(*c, n, factor);
  const int kind = *Constraint_Page_Index(page);
  const std::vector<std::string>& list = choice_list(kind);
  int selected = 1;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (trimmed(list[i]) == name) {
      selected = static_cast<int>(i) + 1;
      break;
    }
  // The list is locked, so only the factor can change. The label and the codeword below therefore
  // use name and not the answer's name, which matters when name is not in the list and the first
  // entry is shown instead.
  const std::optional<Parameter_Answer> a = parameter_dialog(kind, selected, false, factor);
  if (!a) return;
  const std::string text = Constraint_Label(name, a->factor, at.member == 0, true);
  // The tree has no text change of its own: it is put again with the new
  // text in place, expanded states and selection kept.
  if (const ui::Widget* again = ui::find_widget(tree); again != nullptr && again->tree_item(item) != nullptr) {
    // A copy, not a reference: WTreeClear empties the list this is taken from. The widget is
    // looked up again because w was found before the dialog ran.
    const std::vector<ui::TreeItem> items = again->tree;
    ui::WTreeClear(tree);
    for (const ui::TreeItem& x : items) ui::WTreeAdd(tree, x.id, x.parent, x.id == item ? text : x.text);
    // A separate pass, so that an item is expanded only after its children have been added.
    for (const ui::TreeItem& x : items)
      if (x.expanded) ui::WTreeExpand(tree, x.id, true);
    ui::WTreeSelect(tree, item);
  }
  // The number stays the same, so the parameter keeps its place in the relation and only its
  // multiplier changes.
  Set_Parameter_Codeword(name, Make_Codeword(n, a->factor));
  Constraint_State().Modified = true;
}

void Delete_Constraint(int page) {
  Constraint_Tab_State* tab = tab_of(page);
  if (tab == nullptr) return;
  const int tree = tree_of(page);
  const ui::Widget* w = ui::find_widget(tree);
  const int item = ui::WGetValue(tree).value_or(0);
  const ui::TreeItem* t = w != nullptr ? w->tree_item(item) : nullptr;
  const Relation_Item_Address at = Relation_Item_Of(item);
  // t is tested first, so w is known to be non-null when the head is looked up below.
  if (t == nullptr || at.relation < 1 || at.relation > tab->Count) {
    msg::Error_Stop_Message("Not found the Parent");
    return;
  }
  const ui::TreeItem* head = w->tree_item(Relation_Item(at.relation, 0));
  // Read before the tree is filled again, since that discards the expanded state along with the
  // items.
  const bool expanded = head != nullptr && head->expanded;
  // 1 leaves the parameter refined on its own, with no number to share. The name comes from t, so
  // this must stand before the tree is filled again. Only the selected item's codeword is written,
  // also when its whole relation goes.
  Set_Parameter_Codeword(Constraint_Label_Name(t->text), 1.0f);
  Constraint_Relation_Type& rel = tab->Relations[static_cast<std::size_t>(at.relation - 1)];
  // A relation must keep at least one member. Deleting the head or the last member removes the
  // whole relation; with two members, deleting one leaves the other.
  const bool member_kept = at.member != 0 && rel.Member_Count >= 2;
  if (!member_kept) {
    tab->Relations.erase(tab->Relations.begin() + (at.relation - 1));
    --tab->Count;
  } else {
    if (static_cast<std::size_t>(at.member) <= rel.Member_Labels.size())
      rel.Member_Labels.erase(rel.Member_Labels.begin() + (at.member - 1));
    // The last id is cleared and not the deleted one, because the ids depend on position alone and
    // the members after the deleted one move up.
    rel.Member_Identifiers[static_cast<std::size_t>(rel.Member_Count - 1)] = 0;
    --rel.Member_Count;
  }
  // The table must be renumbered before the tree is filled, so that both agree on the ids of the
  // relations that moved up.
  renumber(*tab);
  Fill_Constraint_Tree(page);
  if (member_kept) ui::WTreeExpand(tree, Relation_Item(at.relation, 0), expanded);
  Constraint_State().Modified = true;
}

// ---------------------------------------------------------------------------
// The dialog
// ---------------------------------------------------------------------------
void Constraints_Dialog() {
  detail::Note_Opened(kConstraintsDialog);
  Constraint_Dialog_State& st = Constraint_State();
  st = Constraint_Dialog_State{};
  // Taken before the codewords are made consistent, so that Cancel also undoes the renumbering
  // done at opening.
  opening_codes().take();
  make_codewords_consistent();
  // Comes after the renumbering because nampar looks up names by code number, and before the
  // relations, whose head labels need them.
  names::Build_Parameter_Names(refined_count());
  if (refined_count() < 1) {
    msg::Error_Stop_Message("Nor refinable parameters were found!");
    return;
  }
  for (Constraint_Tab_State& t : st.Tabs) t.Relations.reserve(std::min<std::size_t>(relation_capacity(), 1024));
  Build_All_Constraint_Relations();
  bool vectors = false;
  // One phase with a vector is enough to enable the vectors page.
  for (int k = 1; k <= nph(); ++k) vectors = vectors || nvk(k) > 0;
  st.Vectors_Page_Enabled = vectors;

  install_resources();
  ui::show_modeless_dialog(kConstraintsDialog);
  std::vector<int> pages;
  std::vector<std::string> captions;
  for (const Constraint_Page& p : kConstraintPages) {
    pages.push_back(p.page);
    captions.emplace_back(p.caption);
  }
  ui::WTabsCreate(kConstraintsDialog, kConstraintTabs, pages, captions);
  ui::WTabsSelect(kConstraintTabs, 1);
  for (const Constraint_Page& p : kConstraintPages) {
    ui::show_modeless_dialog(p.page);
    ui::WTreeCreate(p.page, p.tree);
    // Page 281 is shown without vectors too, but its tree is disabled and left empty.
    if (p.page == 281 && !vectors) {
      ui::WFieldEnable(p.tree, false);
      continue;
    }
    Fill_Constraint_Tree(p.page);
  }

  // Gives 0 when no tab is selected or the vectors page is disabled. The button cases test for it,
  // so their buttons then do nothing.
  auto current_page = [&]() -> int {
    const int s = ui::WGetValue(kConstraintTabs).value_or(0);
    if (s < 1 || s > 4) return 0;
    const int page = kConstraintPages[static_cast<std::size_t>(s - 1)].page;
    return page == 281 && !st.Vectors_Page_Enabled ? 0 : page;
  };
  bool ok = false;
  auto handle = [&](const ui::Message& m) {
    if (m.type != ui::kMessagePushButton || m.window != kConstraintsDialog) return detail::Loop_Step::Continue;
    switch (m.value) {
      // ok is set here only, so any other end of the loop counts as Cancel and restores the codes.
      case ui::kButtonOk: ok = true; return detail::Loop_Step::Close;
      case ui::kButtonCancel: return detail::Loop_Step::Close;
      case kHelpButton: detail::Open_Help_Page("dialog_constraints.htm"); break;
      case kNewRelationButton:
        if (const int p = current_page()) New_Constraint_Relation(p);
        break;
      case kAddConstraintButton:
        if (const int p = current_page()) Add_Constraint(p);
        break;
      case kModifyConstraintButton:
        if (const int p = current_page()) Modify_Constraint(p);
        break;
      case kDeleteConstraintButton:
        if (const int p = current_page()) Delete_Constraint(p);
        break;
      default: break;
    }
    return detail::Loop_Step::Continue;
  };
  detail::Run_Dialog_Loop(kConstraintsDialog, handle);
  if (ok) {
    // Without changes, OK keeps the codewords as the opening made them consistent and does not
    // mark the job as changed. With changes, they are made consistent again, as the buttons only
    // wrote single codes.
    if (st.Modified) {
      make_codewords_consistent();
      Mark_Job_Changed();
    }
  } else {
    opening_codes().restore();
  }
  // Must follow the restore above, which needs the snapshot.
  opening_codes() = Code_Snapshot{};
  for (const Constraint_Page& p : kConstraintPages) detail::Close_Dialog(p.page);
  detail::Close_Dialog(kConstraintsDialog);
  st.Seen.clear();
  // The names are freed last, when no dialog that offers them is open any more. The next opening
  // builds them again.
  Free_Refined_Name_Lists();
}

// Ties the buttons' ids to the dialogs they open. Calling it again only stores the same actions
// once more, so repeated registration does no harm.
void Register_Constraint_Dialogs() {
  Button_Actions()[1457] = [] { Constraints_Dialog(); };
  Button_Actions()[1006] = [] { Restraints_Dialog(); };
  Button_Actions()[1008] = [] { Output_Dialog(); };
}

// Forgets the relations and the saved codewords without restoring them; the job keeps the codes it
// has at that moment.
void Reset_Constraint_Dialogs() {
  Constraint_State() = Constraint_Dialog_State{};
  opening_codes() = Code_Snapshot{};
}

}  // namespace editor::dialogs
