// Refinement-code cells: codes composed and split, their uses counted over
// the job, their state words, value cells painted by state, box clicks and
// the lists of refined parameters' names.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <utility>

#include "editor/dialogs/dialogs.h"
#include "platform/ui/ui_widgets.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/names/names.h"

namespace editor::dialogs {

namespace ui = platform::ui;
namespace job = refine::job;

namespace {

// Tells from a refinement codeword whether its parameter is fixed, refined or constrained, and
// shows the answer in grid cells. A codeword is ten times a parameter number plus a multiplier,
// the multiplier's sign going on the whole; a number used at least twice marks a constraint. Uses
// are counted by scanning the job, or looked up in a Code_Use_Histogram while one is alive, which
// does not follow later changes of the codes. Box clicks pass code, value and state through one
// shared scratch.
constexpr int kDirectLimit = 1 << 20;
constexpr int kAtomCodes = 64;
// The innermost living histogram, or null. The pointer does not own it: constructor and destructor
// set and restore it.
Code_Use_Histogram* active_histogram = nullptr;

// Visits every code of the job that the counts cover, in the scan's order.
template <class F>
void for_each_job_code(F&& f) {
  job::Job_Data& j = job::Job();
  const int nph = std::clamp(j.Control.Nph, 0, job::kMaxPhases);
  const int npatt = std::clamp(j.Sizes.NPATT, 0, job::kMaxPatterns);
  // Atoms are numbered on through the phases: with Nat 3 and 2, the second phase holds atoms 4 and
  // 5. The bound on atom ends the walk when the phase counts add up to more than kMaxAtoms.
  int atom = 0;
  for (int k = 1; k <= nph; ++k) {
    const int nat = std::max(job::Phase(k).Nat, 0);
    for (int r = 0; r < nat && atom < job::kMaxAtoms; ++r) {
      ++atom;
      const job::Atom_Record& a = job::Atom(atom);
      for (int s = 0; s < kAtomCodes; ++s) f(a.C[static_cast<std::size_t>(s)]);
    }
    const int nvk = std::clamp(job::Phase(k).Nvk, 0, refine::codes::kMaxVectors);
    for (int v = 1; v <= nvk; ++v)
      for (const job::Parameter_Slot& s : refine::codes::Vector(k, v).K) f(s.Code);
  }
  for (int p = 1; p <= npatt; ++p) {
    for (int k = 1; k <= nph; ++k)
      for (int s = 1; s <= job::kPhaseSlots; ++s) f(job::Phase_Slot(k, p, s).Code);
    for (int s = 1; s <= job::kGlobalPatternSlots; ++s) f(job::Global_Slot(p, s).Code);
  }
}

int saturate(double v) noexcept {
  // The comparison is negated so that NaN takes this branch too; converting NaN or a value beyond
  // the range of int would be undefined.
  if (!(v < static_cast<double>(std::numeric_limits<int>::max()))) return std::numeric_limits<int>::max();
  return static_cast<int>(v);
}

std::string lower_two(std::string_view group) {
  std::string g;
  for (char c : group.substr(0, 2)) g += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return g;
}

std::string pad20(std::string s) {
  // resize cuts a longer name as well as filling a shorter one, so a listed name is exactly 20
  // characters.
  s.resize(20, ' ');
  return s;
}

}  // namespace

ui::GridColumn Grid_Column(ui::CellKind kind, std::string caption, std::string format) {
  ui::GridColumn c;
  c.kind = kind;
  c.caption = std::move(caption);
  c.format = std::move(format);
  return c;
}

// A word that is none of the three states gives nothing, and Put_State_Coloured_Cell then leaves
// the cell's colour alone.
std::optional<int> State_Colour(std::string_view state) noexcept {
  if (state == kStateConstrained) return kColourConstrained;
  if (state == kStateRefined) return kColourRefined;
  if (state == kStateFixed) return kColourFixed;
  return std::nullopt;
}

// The kit colour has red in its lowest byte, the result has blue there: 0x102030 becomes 0x302010.
// A negative kit colour means the default.
int Kit_Colour_To_Rgb(int kit_colour) noexcept {
  if (kit_colour < 0) return ui::kDefaultColour;
  const int r = kit_colour & 0xFF;
  const int g = (kit_colour >> 8) & 0xFF;
  const int b = (kit_colour >> 16) & 0xFF;
  return (r << 16) | (g << 8) | b;
}

// The sign of m goes on the whole sum: 12 and -0.5 give -120.5, which Split_Refinement_Code turns
// back into 12 and -0.5.
float Compose_Refinement_Code(int n, float m) noexcept {
  const float sign = m < 0.0f ? -1.0f : 1.0f;
  return sign * static_cast<float>(10.0 * static_cast<double>(n) + std::fabs(static_cast<double>(m)));
}

// Rounds to a whole number first and then drops the last digit: 120.5 gives 121 and so 12, but
// 129.5 gives 130 and so 13. A multiplier of 9.5 or more therefore carries into the next number.
int Argument_Code_Number(float code) noexcept {
  const double a = std::fabs(static_cast<double>(code));
  // Catches NaN and values too large for lround where long has 32 bits.
  if (!(a < 2.0e9)) return std::numeric_limits<int>::max() / 10;
  return static_cast<int>(std::lround(a) / 10);
}

// Cuts off without rounding first, unlike Argument_Code_Number: 129.7 gives 12 here and 13 there,
// while 120.5 gives 12 in both. The scans and the histogram count by this number.
int Job_Code_Number(float code) noexcept { return saturate(static_cast<double>(std::fabs(code) / 10.0f)); }

void Split_Refinement_Code(float code, int& n, float& m) noexcept {
  n = Argument_Code_Number(code);
  // trunc goes towards zero, so the rest keeps the code's sign: -120.5 gives -12 and a multiplier
  // of -0.5.
  m = code - 10.0f * std::trunc(code / 10.0f);
}

int Scan_Code_Uses(int n) {
  int count = 0;
  // Codes such as 0 and 1 have the number 0, which stands for no shared parameter and is not
  // counted.
  if (n == 0) return 0;
  for_each_job_code([&](float c) {
    if (Job_Code_Number(c) == n) ++count;
  });
  return count;
}

Code_Use_Histogram::Code_Use_Histogram() : previous_(active_histogram) {
  int highest = 0;
  // The first pass finds the size of the direct table, the second counts. The cap keeps one huge
  // code from asking for a huge table: numbers from kDirectLimit up are counted in outliers_.
  for_each_job_code([&](float c) { highest = std::max(highest, std::min(Job_Code_Number(c), kDirectLimit - 1)); });
  counts_.assign(static_cast<std::size_t>(highest) + 1, 0);
  for_each_job_code([&](float c) { add(Job_Code_Number(c)); });
  // Set last, when the counts are complete. Histograms may nest, but must be destroyed in the
  // reverse order of their making for previous_ to be right.
  active_histogram = this;
}

Code_Use_Histogram::~Code_Use_Histogram() { active_histogram = previous_; }

bool Code_Use_Histogram::active() noexcept { return active_histogram != nullptr; }

void Code_Use_Histogram::add(int number) {
  if (number <= 0) return;
  if (number < kDirectLimit)
    ++counts_[static_cast<std::size_t>(number)];
  else
    ++outliers_[number];
}

int Code_Use_Histogram::uses(int number) const noexcept {
  if (number <= 0) return 0;
  if (number < kDirectLimit)
    return static_cast<std::size_t>(number) < counts_.size() ? counts_[static_cast<std::size_t>(number)] : 0;
  auto it = outliers_.find(number);
  return it == outliers_.end() ? 0 : it->second;
}

namespace {
// Without a living histogram each call walks the whole job, so a loop over many codes should hold
// one.
int uses_of(int n) { return active_histogram != nullptr ? active_histogram->uses(n) : Scan_Code_Uses(n); }
}  // namespace

// With 120.5 and 121 the only codes of number 12 in the job, either gives 1. The result is -1 for
// number 0 and also for a number the job does not use.
int Count_Other_Code_Uses(float code) {
  const int n = Argument_Code_Number(code);
  if (n == 0) return -1;
  return uses_of(n) - 1;
}

std::string Refinement_Code_State(float code) {
  const float a = std::fabs(code);
  if (a <= 0.001f) return std::string(kStateFixed);
  if (std::fabs(1.0f - a) <= 0.001f) return std::string(kStateRefined);
  const int n = Argument_Code_Number(code);
  // A code such as 5 has no number to share, so it is refined without a count.
  if (n == 0) return std::string(kStateRefined);
  return std::string(uses_of(n) >= 2 ? kStateConstrained : kStateRefined);
}

Code_Cell_Scratch& Cell_Scratch() noexcept {
  static Code_Cell_Scratch s;
  return s;
}

// A ticked box keeps a code that is not zero, so its number and multiplier survive; only a fixed
// one becomes 1. A box whose state cannot be read counts as unticked.
void Read_Refine_Box(int grid, int column, int row, float& code) {
  const bool ticked = ui::WGridGetCellCheckBox(grid, column, row).value_or(false);
  if (!ticked)
    code = 0.0f;
  else if (std::fabs(code) < 0.001f)
    code = 1.0f;
}

void Put_State_Coloured_Cell(int grid, int column, int row, float value, std::string_view state,
                             std::string_view format) {
  if (std::optional<int> c = State_Colour(state))
    ui::WGridColourCell(grid, column, row, Kit_Colour_To_Rgb(*c), ui::kDefaultColour);
  ui::WGridPutCellReal(grid, column, row, value, format);
}

void Put_Code_Cell(int grid, int column, int row, float value, std::string_view state, std::string_view format) {
  Put_State_Coloured_Cell(grid, column, row, value, state, format);
  ui::WGridPutCellCheckBox(grid, column + 1, row, state != kStateFixed);
}

// Judges by the code alone and counts no uses, so a shared code of 121 is painted as refined, not
// as constrained.
void Put_Code_Cell_By_Code(int grid, int column, int row, float value, float code, std::string_view format) {
  Put_Code_Cell(grid, column, row, value, std::fabs(code) < 0.001f ? kStateFixed : kStateRefined, format);
}

bool Refine_Box_Clicked(const ui::Message& m, int period, std::string_view format) {
  if (m.type != ui::kMessageFieldChanged || period <= 0) return false;
  const ui::Widget* w = ui::find_widget(m.current);
  if (w == nullptr || w->kind != ui::WidgetKind::Grid) return false;
  const int column = ui::cell_column(m.cell);
  const int row = ui::cell_row(m.cell);
  // Boxes stand in the columns divisible by period, each with its value one column to the left:
  // period 2 has boxes in 2, 4, 6 and values in 1, 3, 5.
  if (column <= 1 || column % period != 0) return false;
  Code_Cell_Scratch& s = Cell_Scratch();
  // The code already in the scratch is the starting point, since a ticked box keeps it when it is
  // not zero.
  Read_Refine_Box(m.current, column, row, s.Current_Cell_Code);
  ui::WInfoError();
  const std::optional<double> v = ui::WGridGetCellReal(m.current, column - 1, row);
  if (ui::WInfoError() != ui::kErrorNone || !v) return false;
  s.Current_Cell_Value = static_cast<float>(*v);
  s.Current_Cell_State = Refinement_Code_State(s.Current_Cell_Code);
  Put_Code_Cell(m.current, column - 1, row, s.Current_Cell_Value, s.Current_Cell_State, format);
  return true;
}

Refined_Name_Lists_Type& Refined_Name_Lists() noexcept {
  static Refined_Name_Lists_Type l;
  return l;
}

void Build_Refined_Name_List(std::string_view group) {
  const std::string g = lower_two(group);
  job::Job_Data& j = job::Job();
  const int nph = std::clamp(j.Control.Nph, 0, job::kMaxPhases);
  const int npatt = std::clamp(j.Sizes.NPATT, 0, job::kMaxPatterns);
  Refined_Name_List* list = nullptr;
  // A walk hands f each code with a builder of its name, so names are made only where wanted. The
  // builder refers to the loop variables and must be called before f returns.
  std::function<void(const std::function<void(float, const std::function<std::string()>&)>&)> walk;
  auto name_of = [](auto builder) {
    std::string n(20, ' ');
    builder(n);
    return n;
  };
  if (g == "gl") {
    list = &Refined_Name_Lists().Global;
    walk = [&](const auto& f) {
      for (int p = 1; p <= npatt; ++p)
        for (int i = 1; i <= job::kGlobalPatternSlots; ++i)
          f(job::Global_Slot(p, i).Code,
            [&] { return name_of([&](std::string& n) { refine::names::Pattern_Parameter_Names(i, p, n); }); });
    };
  } else if (g == "xl") {
    list = &Refined_Name_Lists().Atoms;
    walk = [&](const auto& f) {
      int a = 0;
      for (int k = 1; k <= nph; ++k)
        for (int r = 0; r < std::max(job::Phase(k).Nat, 0) && a < job::kMaxAtoms; ++r) {
          ++a;
          for (int s = 1; s <= kAtomCodes; ++s)
            f(job::Atom(a).C[static_cast<std::size_t>(s - 1)],
              [&] { return name_of([&](std::string& n) { refine::names::Atom_Parameter_Names(a, s, k, n); }); });
        }
    };
  } else if (g == "pa") {
    list = &Refined_Name_Lists().Phases;
    walk = [&](const auto& f) {
      for (int p = 1; p <= npatt; ++p)
        for (int k = 1; k <= nph; ++k)
          for (int i = 1; i <= job::kPhaseSlots; ++i)
            f(job::Phase_Slot(k, p, i).Code,
              [&] { return name_of([&](std::string& n) { refine::names::Phase_Parameter_Names(k, i, p, n); }); });
    };
  } else if (g == "nv") {
    list = &Refined_Name_Lists().Vectors;
    walk = [&](const auto& f) {
      for (int k = 1; k <= nph; ++k)
        for (int v = 1; v <= std::clamp(job::Phase(k).Nvk, 0, refine::codes::kMaxVectors); ++v)
          for (int c = 1; c <= 3; ++c)
            f(refine::codes::Vector(k, v).K[static_cast<std::size_t>(c - 1)].Code, [&] {
              return name_of([&](std::string& n) { refine::names::Propagation_Vector_Parameter_Names(k, v, c, n); });
            });
    };
  } else {
    return;
  }
  // The walk runs twice, first to count and then to collect the names in the same order. Codes of
  // number 0, such as 0 and 1, are left out.
  int count = 0;
  walk([&](float code, const std::function<std::string()>&) {
    if (Argument_Code_Number(code) != 0) ++count;
  });
  list->Count = count;
  if (count == 0) return;
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(count));
  walk([&](float code, const std::function<std::string()>& name) {
    if (Argument_Code_Number(code) != 0) names.push_back(pad20(name()));
  });
  list->Names = std::move(names);
}

void Free_Refined_Name_Lists() {
  Refined_Name_Lists_Type& l = Refined_Name_Lists();
  // Only the names go; Count keeps its value.
  for (Refined_Name_List* r : {&l.Global, &l.Atoms, &l.Phases, &l.Vectors}) r->Names.reset();
}

}  // namespace editor::dialogs
