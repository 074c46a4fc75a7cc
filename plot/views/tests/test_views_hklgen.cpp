// The reflection-generation tool: the marks of P m -3 m, a = 5 at 1.5406 A
// (2theta of 100, 110, 111, 200), the unique reflections, absences and d of
// six groups against cctbx's miller sets (committed table), the marks of
// sixteen centred, trigonal, glide and screw groups in every x-space against
// gemmi's brute-force lists (committed table), the count estimate never
// below cctbx's count, the refusals of the window (a list past its bound
// among them) and of the set-up, the widest d window under that bound, a
// mark at 2theta = 180, TOF with dtt1 < 0 < dtt2, and the values stored
// only after the group is accepted.
#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "crystal/cell.h"
#include "crystal/reflections.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_headless.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "plot/profile_tools/records/profile_tools_records.h"
#include "plot/views/views_hklgen.h"
#include "plot/views/views_state.h"
#include "plot/views/views_xspace.h"
#include "spacegroups/symmetry.h"

namespace plot::views {
namespace {

namespace pt = plot::profile_tools;
namespace ui = platform::ui;

class ViewsHklGen : public ::testing::Test {
 protected:
  void SetUp() override {
    pt::Reset_Profile_Table();
    Reset_Plot_State();
    Reset_Xspace();
    Reset_HKLGen();
  }
  // Profile 1 in the x-space, its window xmin..xmax.
  void profile(std::string_view xspace, float xmin, float xmax, float c0, float c1 = 0.0f) {
    const int s = pt::Append_Profile_Slot();
    auto& m = pt::Profile_Table().Mono(s);
    for (int i = 0; i <= 1000; ++i) {
      m.X.push_back(xmin + (xmax - xmin) * static_cast<float>(i) / 1000.0f);
      m.Y.push_back(100.0f + static_cast<float>(i));
    }
    m.Npts = 1001;
    m.Conversion[0] = c0;
    m.Conversion[1] = c1;
    Xspace_Vars().Xspace = xspace;
    Plot().Win_Xmin = xmin;
    Plot().Win_Xmax = xmax;
  }
  ui::HeadlessBackend kit_;
  ui::ScopedBackend scope_{kit_};
};

TEST_F(ViewsHklGen, CubicMarksAtTheirTwoTheta) {
  profile("2theta", 10.0f, 80.0f, 1.5406f);
  std::string message;
  ASSERT_TRUE(HKLGen_Accept("P m -3 m", 1.5406f, 0.0f, message)) << message;
  EXPECT_EQ(HKLGen().Crystal_System, "Cubic");
  HKLGen().Cell = {5, 0, 0, 0, 0, 0};  // only a is free
  ASSERT_TRUE(HKLGen_Generate(message)) << message;
  const auto& r = HKLGen().Refl;
  ASSERT_GE(r.size(), 4u);
  // Bragg's law for d = 5, 3.5355, 2.8868, 2.5.
  const double want[] = {17.7246, 25.1684, 30.9526, 35.8919};
  const char* labels[] = {" 1 0 0", " 1 1 0", " 1 1 1", " 2 0 0"};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(r[i].Position, want[i], 5e-4) << i;
    std::string l(r[i].Label.trimmed());
    // The representative the generator picks may differ in sign or order.
    std::string sorted = l;
    std::sort(sorted.begin(), sorted.end());
    std::string w = labels[i];
    std::sort(w.begin(), w.end());
    EXPECT_EQ(sorted, w) << l;
    // The height is profile 1's y where the mark falls.
    EXPECT_GT(r[i].Height, 100.0f);
  }
  ASSERT_EQ(Plot().HKLGen_Refl.size(), r.size());
  EXPECT_EQ(Plot().HKLGen_Refl[0].Position, r[0].Position);
  EXPECT_EQ(HKLGen().Cell, (std::array<float, 6>{5, 5, 5, 90, 90, 90}));
}

// A window of s from 0 to 1 (sin(theta)/lambda up to 0.5, d down to 1 A)
// keeps its marks: the 26 reflection classes of a 5 A cubic P cell to d = 1
// (counted by gemmi), the first 1 0 0 at s = 0.2.
TEST_F(ViewsHklGen, SspaceWindowFromZeroKeepsItsMarks) {
  profile("s-space", 0.0f, 1.0f, 1.5406f);
  std::string message;
  ASSERT_TRUE(HKLGen_Accept("P m -3 m", 1.5406f, 0.0f, message)) << message;
  HKLGen().Cell = {5, 0, 0, 0, 0, 0};
  ASSERT_TRUE(HKLGen_Generate(message)) << message;
  ASSERT_EQ(HKLGen().Refl.size(), 26u);
  EXPECT_NEAR(HKLGen().Refl[0].Position, 0.2f, 1e-5f);
}

struct Ref_Row {
  std::array<int, 3> h;
  double d;
};

std::map<std::string, std::pair<std::array<float, 6>, std::vector<Ref_Row>>> cctbx_sets() {
  std::map<std::string, std::pair<std::array<float, 6>, std::vector<Ref_Row>>> out;
  std::ifstream in(std::string(TAVELOX_TEST_DATA) + "/hklgen_references.tsv");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    std::string group, cell, hkl, d;
    std::getline(s, group, '\t');
    std::getline(s, cell, '\t');
    std::getline(s, hkl, '\t');
    std::getline(s, d, '\t');
    auto& entry = out[group];
    std::istringstream c(cell);
    for (float& v : entry.first) c >> v;
    Ref_Row r;
    std::istringstream h(hkl);
    h >> r.h[0] >> r.h[1] >> r.h[2];
    r.d = std::stod(d);
    entry.second.push_back(r);
  }
  return out;
}

// The largest of the equivalents and their Friedel mates.
std::array<int, 3> representative(const std::array<int, 3>& h, const tavelox::symmetry::SpaceGroup_Type& spg) {
  int n = 0;
  tavelox::reflections::Hkl_Equiv_List_I_Type list{};
  tavelox::reflections::Hkl_Equiv_List_I({h[0], h[1], h[2]}, spg, true, n, list);
  std::array<int, 3> best = h;
  for (int i = 0; i < n; ++i) {
    for (int sign : {1, -1}) {
      const std::array<int, 3> e{sign * list[static_cast<std::size_t>(i)][0], sign * list[static_cast<std::size_t>(i)][1],
                                 sign * list[static_cast<std::size_t>(i)][2]};
      best = std::max(best, e);
    }
  }
  return best;
}

TEST_F(ViewsHklGen, SixGroupsMatchTheMillerSetsOfCctbx) {
  const auto sets = cctbx_sets();
  ASSERT_EQ(sets.size(), 6u);
  for (const auto& [group, entry] : sets) {
    SCOPED_TRACE(group);
    SetUp();
    profile("d-space", 1.15f, 9.7f, 0.0f);
    std::string message;
    ASSERT_TRUE(HKLGen_Accept(group, 0.0f, 0.0f, message)) << message;
    HKLGen().Cell = entry.first;
    ASSERT_TRUE(HKLGen_Generate(message)) << message;
    tavelox::symmetry::SpaceGroup_Type spg;
    tavelox::symmetry::Set_SpaceGroup(group, spg);
    std::map<std::array<int, 3>, double> ours, theirs;
    for (const HKLGen_Refl_Type& r : HKLGen().Refl) ours[representative(r.H, spg)] = r.Position;
    for (const Ref_Row& r : entry.second) theirs[r.h] = r.d;
    EXPECT_EQ(ours.size(), HKLGen().Refl.size()) << "one reflection per class";
    ASSERT_EQ(ours.size(), theirs.size());
    for (const auto& [h, d] : theirs) {
      const auto it = ours.find(h);
      ASSERT_NE(it, ours.end()) << h[0] << " " << h[1] << " " << h[2];
      EXPECT_NEAR(it->second, d, 2e-5 * d) << h[0] << " " << h[1] << " " << h[2];
    }
    // The positions increase in sin(theta)/lambda: d decreasing.
    for (std::size_t i = 1; i < HKLGen().Refl.size(); ++i) EXPECT_GE(HKLGen().Refl[i - 1].Position, HKLGen().Refl[i].Position);
    // The capacity estimate holds every reflection cctbx lists.
    tavelox::cell::Cell_Type uc;
    tavelox::cell::Set_Unit_Cell({entry.first[0], entry.first[1], entry.first[2]},
                                 {entry.first[3], entry.first[4], entry.first[5]}, uc);
    const float s2 = 1.0f / (2.0f * 1.15f);
    EXPECT_GE(tavelox::reflections::Estimate_Num_Reflections(s2 + 0.2f, uc.Cell_Volume, std::nullopt, spg.Multiplicity),
              static_cast<int>(theirs.size()));
  }
}

struct Window_Case {
  const char* name;
  const char* xspace;
  float xmin, xmax, c0, c1;
  const char* message;
};
void PrintTo(const Window_Case& c, std::ostream* os) { *os << c.name; }

class ViewsHklGenWindow : public ViewsHklGen, public ::testing::WithParamInterface<Window_Case> {};

TEST_P(ViewsHklGenWindow, RefusedWindowKeepsTheMarks) {
  const Window_Case& c = GetParam();
  profile(c.xspace, c.xmin, c.xmax, c.c0, c.c1);
  HKLGen().Symbol = "P m -3 m";
  HKLGen().Crystal_System = "Cubic";
  HKLGen().Refl.push_back({});
  Plot().HKLGen_Refl.push_back({});
  std::string message;
  EXPECT_FALSE(HKLGen_Generate(message));
  EXPECT_EQ(message, c.message);
  EXPECT_EQ(HKLGen().Refl.size(), 1u);
  EXPECT_EQ(Plot().HKLGen_Refl.size(), 1u);
}

// The estimate of the temporary list passes its bound of 4 000 000 entries:
// for a 5 A cell of P m -3 m (V = 125, 48 operators) it is 2 (4 pi / 3) V
// 8.4 (s2 + 0.2)^3 / 48, s2 = 1/(2 dmin) in d, xmax/2 in s, xmax/(4 pi) in
// Q and dtt1/(2 xmin) in TOF with dtt2 = 0.
constexpr const char* kTooMany = "Bad window limits: too many reflections (over 4000000 estimated)";

INSTANTIATE_TEST_SUITE_P(
    Cases, ViewsHklGenWindow,
    // In Q and s a window from 0 or below starts at sin(theta)/lambda 0.0002:
    // 0.0002 x 6 / (4 pi) and 0.0002 x 0.25 fall below 0.0001.
    ::testing::Values(Window_Case{"QspaceFromZero", "q-space", 0.0f, 6.0f, 0, 0, "Error liminf*limsup < 0.0001"},
                      Window_Case{"DspaceFromZero", "d-space", 0.0f, 6.0f, 0, 0, "Bad window limits"},
                      Window_Case{"SspaceNegative", "s-space", -0.1f, 0.5f, 0, 0, "Error liminf*limsup < 0.0001"},
                      Window_Case{"TofFromZero", "TOF", 0.0f, 20000.0f, 10000.0f, 10.0f, "Bad window limits"},
                      Window_Case{"SmallProduct", "q-space", 0.001f, 0.5f, 0, 0, "Error liminf*limsup < 0.0001"},
                      Window_Case{"OtherSpace", "Energy", 1.0f, 5.0f, 0, 0, "xspace not permited"},
                      // Their estimates (numpy, in single precision as the
                      // estimate takes them): 89 478 485 (the count's int
                      // limit), 4 013 344, 5 700 705, 4 011 088, 89 478 485.
                      Window_Case{"DspaceFromAThousandth", "d-space", 0.001f, 6.0f, 0, 0, kTooMany},
                      Window_Case{"DspaceJustPastTheBound", "d-space", 0.018f, 6.0f, 0, 0, kTooMany},
                      Window_Case{"SspaceToSixtyTwoAndAHalf", "s-space", 0.1f, 62.5f, 0, 0, kTooMany},
                      Window_Case{"QspaceToThreeHundredFifty", "q-space", 1.0f, 349.0f, 0, 0, kTooMany},
                      Window_Case{"TofFromOne", "TOF", 1.0f, 20000.0f, 6000.0f, 0.0f, kTooMany}),
    [](const ::testing::TestParamInfo<Window_Case>& i) { return std::string(i.param.name); });

TEST_F(ViewsHklGen, ValuesStoredOnlyAfterTheGroupIsAccepted) {
  profile("2theta", 10.0f, 80.0f, 1.5406f);
  std::string message;
  EXPECT_FALSE(HKLGen_Accept("Q x 9", 1.2f, 0.0f, message));
  EXPECT_EQ(message, "Bad SPGR, unknow CrystalSys");
  EXPECT_EQ(pt::Profile_Table().Mono(1).Conversion[0], 1.5406f);
  EXPECT_EQ(HKLGen().Symbol, "P b m n");
  EXPECT_FALSE(HKLGen_Accept("P m -3 m", 0.0f, 0.0f, message));
  EXPECT_EQ(message, "Bad wavelength");
  EXPECT_FALSE(HKLGen_Accept("   ", 1.2f, 0.0f, message));
  EXPECT_EQ(message, "Empty SPGR field");
  EXPECT_TRUE(HKLGen_Accept("P b m n", 1.2f, 0.0f, message));
  EXPECT_EQ(HKLGen().Crystal_System, "Orthorhombic");
  EXPECT_EQ(pt::Profile_Table().Mono(1).Conversion[0], 1.2f);
}

TEST_F(ViewsHklGen, TofMarksMatchConvertedData) {
  // With dtt2 != 0 the marks sit where the data converted to d put them.
  profile("TOF", 8000.0f, 60000.0f, 10000.0f, 10.0f);
  std::string message;
  ASSERT_TRUE(HKLGen_Accept("P m -3 m", 10000.0f, 10.0f, message)) << message;
  HKLGen().Cell = {5, 5, 5, 90, 90, 90};
  ASSERT_TRUE(HKLGen_Generate(message)) << message;
  ASSERT_FALSE(HKLGen().Refl.empty());
  for (const HKLGen_Refl_Type& r : HKLGen().Refl) {
    const double d = 1.0 / (2.0 * r.S);
    EXPECT_NEAR(r.Position, 10000.0 * d + 10.0 * d * d, 1e-5 * r.Position);
  }
}

// The widest d window under the list's bound still gives every mark: the
// classes h >= k >= l >= 0 of P m -3 m, a = 5, with h^2 + k^2 + l^2 <=
// (5 / 0.02)^2, counted by numpy (1 393 290).
TEST_F(ViewsHklGen, DspaceFromTwoHundredthsStillGivesEveryMark) {
  profile("d-space", 0.02f, 6.0f, 0.0f);
  std::string message;
  ASSERT_TRUE(HKLGen_Accept("P m -3 m", 0.0f, 0.0f, message)) << message;
  HKLGen().Cell = {5, 5, 5, 90, 90, 90};
  ASSERT_TRUE(HKLGen_Generate(message)) << message;
  ASSERT_EQ(HKLGen().Refl.size(), 1393290u);
  EXPECT_NEAR(HKLGen().Refl.front().Position, 5.0f, 1e-5f);
  EXPECT_NEAR(HKLGen().Refl.back().Position, 0.02f, 1e-7f);
}

// A mark at 2theta = 180: lambda = 2 d(2 1 0) = 2 x 5 / sqrt(5) for a 5 A
// cube, where lambda s rounds to one ulp above 1 in single precision.
TEST_F(ViewsHklGen, MarkAtBackscatteringIsAtOneHundredEighty) {
  profile("2theta", 10.0f, 180.0f, 4.472136f);
  std::string message;
  ASSERT_TRUE(HKLGen_Accept("P m -3 m", 4.472136f, 0.0f, message)) << message;
  HKLGen().Cell = {5, 5, 5, 90, 90, 90};
  ASSERT_TRUE(HKLGen_Generate(message)) << message;
  ASSERT_FALSE(HKLGen().Refl.empty());
  const HKLGen_Refl_Type& last = HKLGen().Refl.back();
  std::array<int, 3> h = last.H;
  for (int& v : h) v = std::abs(v);
  std::sort(h.begin(), h.end());
  EXPECT_EQ(h, (std::array<int, 3>{0, 1, 2}));
  EXPECT_NEAR(last.Position, 180.0f, 1e-4f);
  for (const HKLGen_Refl_Type& r : HKLGen().Refl) EXPECT_TRUE(std::isfinite(r.Position)) << r.Label.trimmed();
}

// dtt1 < 0 < dtt2: the window's d are the positive roots of TOF = dtt1 d +
// dtt2 d^2 (1000 -> 16.180, 20000 -> 50), so a 40 A cube of P m -3 m shows
// d = 40 / sqrt(N), N = 1 ... 6, at -100 d + 10 d^2 (1 0 0 at 12000).
TEST_F(ViewsHklGen, TofWithNegativeDtt1UsesThePositiveRoot) {
  profile("TOF", 1000.0f, 20000.0f, -100.0f, 10.0f);
  std::string message;
  ASSERT_TRUE(HKLGen_Accept("P m -3 m", -100.0f, 10.0f, message)) << message;
  HKLGen().Cell = {40, 40, 40, 90, 90, 90};
  ASSERT_TRUE(HKLGen_Generate(message)) << message;
  const auto& r = HKLGen().Refl;
  ASSERT_EQ(r.size(), 6u);
  std::array<int, 3> h = r[0].H;
  for (int& v : h) v = std::abs(v);
  std::sort(h.begin(), h.end());
  EXPECT_EQ(h, (std::array<int, 3>{0, 0, 1}));
  EXPECT_NEAR(r[0].Position, 12000.0f, 0.01f);
  for (std::size_t i = 0; i < r.size(); ++i) {
    const double d = 40.0 / std::sqrt(static_cast<double>(i + 1));
    EXPECT_NEAR(r[i].Position, -100.0 * d + 10.0 * d * d, 1e-5 * r[i].Position) << i;
  }
}

// One window of the x-space table: the group, cell and plot window, and the
// marks gemmi's brute-force list puts in it (representative, position).
struct Xspace_Case {
  std::string group, xspace;
  std::array<float, 6> cell{};
  float xmin = 0, xmax = 0, c0 = 0, c1 = 0;
  std::map<std::array<int, 3>, double> marks;
};

std::map<std::string, Xspace_Case> gemmi_xspace_cases() {
  std::map<std::string, Xspace_Case> out;
  std::ifstream in(std::string(TAVELOX_TEST_DATA) + "/hklgen_xspace_references.tsv");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    std::string kind, name;
    std::getline(s, kind, '\t');
    std::getline(s, name, '\t');
    Xspace_Case& c = out[name];
    if (kind == "case") {
      std::string cell, window;
      std::getline(s, c.group, '\t');
      std::getline(s, cell, '\t');
      std::getline(s, c.xspace, '\t');
      std::getline(s, window, '\t');
      std::istringstream cs(cell), ws(window);
      for (float& v : c.cell) cs >> v;
      ws >> c.xmin >> c.xmax >> c.c0 >> c.c1;
    } else {
      std::string hkl, position;
      std::getline(s, hkl, '\t');
      std::getline(s, position, '\t');
      std::array<int, 3> h{};
      std::istringstream hs(hkl);
      hs >> h[0] >> h[1] >> h[2];
      c.marks[h] = std::stod(position);
    }
  }
  return out;
}

// Centred (R on hexagonal axes, C, I, F), trigonal P -3 1 m against
// P -3 m 1, glide and screw absences, in every x-space of the tool (TOF with
// both signs of dtt2): the same reflections as gemmi's and their positions.
TEST_F(ViewsHklGen, MarksOfCentredAndScrewGroupsInEveryXspaceMatchGemmi) {
  const auto cases = gemmi_xspace_cases();
  ASSERT_EQ(cases.size(), 16u);
  for (const auto& [name, c] : cases) {
    SCOPED_TRACE(name + " " + c.group + " in " + c.xspace);
    SetUp();
    profile(c.xspace, c.xmin, c.xmax, c.c0, c.c1);
    std::string message;
    ASSERT_TRUE(HKLGen_Accept(c.group, c.c0, c.c1, message)) << message;
    HKLGen().Cell = c.cell;
    ASSERT_TRUE(HKLGen_Generate(message)) << message;
    EXPECT_EQ(HKLGen().Cell, c.cell) << "the cell already obeys its crystal system";
    tavelox::symmetry::SpaceGroup_Type spg;
    tavelox::symmetry::Set_SpaceGroup(c.group, spg);
    std::map<std::array<int, 3>, double> ours;
    for (const HKLGen_Refl_Type& r : HKLGen().Refl) ours[representative(r.H, spg)] = r.Position;
    EXPECT_EQ(ours.size(), HKLGen().Refl.size()) << "one mark per class";
    EXPECT_EQ(ours.size(), c.marks.size());
    for (const auto& [h, want] : c.marks) {
      const auto it = ours.find(h);
      if (it == ours.end()) {
        ADD_FAILURE() << "missing " << h[0] << " " << h[1] << " " << h[2];
        continue;
      }
      EXPECT_NEAR(it->second, want, 2e-6 * want) << h[0] << " " << h[1] << " " << h[2];
    }
    for (const auto& [h, position] : ours)
      if (c.marks.count(h) == 0) ADD_FAILURE() << "extra " << h[0] << " " << h[1] << " " << h[2] << " at " << position;
  }
}

}  // namespace
}  // namespace plot::views

namespace plot::views {
namespace {

// The tool dialog 156 and the set-up 157 with their kit state: the controls
// of other x-spaces greyed in the set-up, the buttons and "Fine" boxes of
// each tool state, the steps a "Fine" box gives.
class ViewsHklTool : public ViewsHklGen {
 protected:
  void SetUp() override {
    ViewsHklGen::SetUp();
    ui::Reset_Dialogs();
    Reset_HKLGen_Tool();
    ui::ResourceTable table;
    table.dialogs = HKLGen_Dialog_Resources();
    ui::set_resources(table);
  }
  void TearDown() override {
    ui::Reset_Dialogs();
    ui::Reset_Services();
    ui::Reset_Widgets();
    ui::Reset_Resources();
    Reset_HKLGen_Tool();
  }
  // "HKL Gen" with the set-up answered OK on symbol.
  void open(const std::string& symbol) {
    kit_.push_dialog_answer({kDialogHklSetup, {{kHklSymbolField, symbol}}, ui::kButtonOk});
    HKLGen_Command();
    ASSERT_TRUE(HKLGen_Tool_State().Active);
  }
  static bool enabled(int control) {
    const ui::Dialog* d = ui::modeless_dialog(kDialogHklTool);
    return d != nullptr && d->enabled(control).value_or(false);
  }
  // The user clicks a "Fine" box; false when the kit refuses the click.
  static bool click_fine(std::size_t p, bool on) {
    const std::optional<ui::Message> m = ui::modeless_user_change(kDialogHklTool, kHklFineBoxes[p], on);
    if (!m) return false;
    HKLGen_Dialog(*m);
    return true;
  }
  static std::string text(int field) { return ui::WTextGet(field).value_or("?"); }
  bool greyed_in_setup(int control) const {
    const std::string key = "  " + std::to_string(control) + " ";
    for (const std::string& l : kit_.transcript())
      if (l.rfind(key, 0) == 0) return l.find("(greyed)") != std::string::npos;
    ADD_FAILURE() << "control " << control << " not in the transcript";
    return false;
  }
};

struct Setup_Case {
  const char* name;
  const char* xspace;
  bool wavelength, tof;  // 1020/1421 and 1021/1422/1435 changeable
};
void PrintTo(const Setup_Case& c, std::ostream* os) { *os << c.name; }

class ViewsHklSetupStates : public ViewsHklTool, public ::testing::WithParamInterface<Setup_Case> {};

TEST_P(ViewsHklSetupStates, OnlyThePresentXSpacesControlsCanChange) {
  const Setup_Case& c = GetParam();
  profile(c.xspace, 1.0f, 3.0f, 1.5406f);
  open("P m -3 m");
  EXPECT_EQ(greyed_in_setup(kHkl2Theta), !c.wavelength);
  EXPECT_EQ(greyed_in_setup(kHklWavelength), !c.wavelength);
  EXPECT_EQ(greyed_in_setup(kHklTof), !c.tof);
  EXPECT_EQ(greyed_in_setup(kHklDtt1), !c.tof);
  EXPECT_EQ(greyed_in_setup(kHklDtt2), !c.tof);
}

INSTANTIATE_TEST_SUITE_P(Each, ViewsHklSetupStates,
                         ::testing::Values(Setup_Case{"TwoTheta", "2theta", true, false},
                                           Setup_Case{"Tof", "TOF", false, true},
                                           Setup_Case{"DSpace", "d-space", false, false},
                                           Setup_Case{"QSpace", "q-space", false, false}),
                         [](const ::testing::TestParamInfo<Setup_Case>& i) { return std::string(i.param.name); });

TEST_F(ViewsHklTool, ButtonsAndFineBoxesFollowTheToolState) {
  profile("2theta", 10.0f, 80.0f, 1.5406f);
  open("P 1");
  // Idle: Start and Change, no Stop; every "Fine" box read-only and clear.
  EXPECT_TRUE(enabled(kHklStart));
  EXPECT_TRUE(enabled(kHklChange));
  EXPECT_FALSE(enabled(kHklStop));
  for (std::size_t p = 0; p < 6; ++p) {
    EXPECT_FALSE(enabled(kHklFineBoxes[p]));
    EXPECT_EQ(text(kHklLeftLabels[p]), "-50%");
    EXPECT_EQ(text(kHklRightLabels[p]), "+50%");
  }
  EXPECT_FALSE(click_fine(5, true));
  HKLGen_Dialog(ui::Message::push_button(kDialogHklTool, kHklStart));
  ASSERT_TRUE(HKLGen_Tool_State().Running);
  EXPECT_FALSE(enabled(kHklStart));
  EXPECT_FALSE(enabled(kHklChange));
  EXPECT_TRUE(enabled(kHklStop));
  for (int b : kHklFineBoxes) EXPECT_TRUE(enabled(b));  // triclinic: all free
  HKLGen_Dialog(ui::Message::push_button(kDialogHklTool, kHklStop));
  EXPECT_TRUE(enabled(kHklStart));
  EXPECT_FALSE(enabled(kHklStop));
  EXPECT_FALSE(enabled(kHklFineBoxes[0]));
}

TEST_F(ViewsHklTool, FineBoxOfGammaSetsItsStepAlone) {
  profile("2theta", 10.0f, 80.0f, 1.5406f);
  open("P 1");
  HKLGen_Dialog(ui::Message::push_button(kDialogHklTool, kHklStart));
  const float gamma = HKLGen().Cell[5];
  ASSERT_TRUE(click_fine(5, true));
  EXPECT_EQ(HKLGen_Tool_State().Step_Scale[5], 2000.0f);
  EXPECT_EQ(HKLGen_Tool_State().Step_Scale[4], 200.0f);
  EXPECT_EQ(text(1517), "-5%");
  EXPECT_EQ(text(1519), "+5%");
  EXPECT_EQ(text(1518), "-50%");
  // The slider's end is then +2 % of gamma (40 / 2000).
  ASSERT_TRUE(ui::WPutValue(kHklSliders[5], 40));
  ui::Message moved;
  moved.type = ui::kMessageFieldChanged;
  moved.window = kDialogHklTool;
  moved.current = moved.value = kHklSliders[5];
  HKLGen_Dialog(moved);
  EXPECT_FLOAT_EQ(HKLGen().Cell[5], gamma * 1.02f);
  // A length's fine step is 1 %; unticking gives the coarse step back and
  // takes the present value as the new base, the slider at 0.
  ASSERT_TRUE(click_fine(0, true));
  EXPECT_EQ(HKLGen_Tool_State().Step_Scale[0], 10000.0f);
  EXPECT_EQ(text(1513), "-1%");
  ASSERT_TRUE(click_fine(5, false));
  EXPECT_EQ(HKLGen_Tool_State().Step_Scale[5], 200.0f);
  EXPECT_EQ(text(1519), "+50%");
  EXPECT_FLOAT_EQ(HKLGen_Tool_State().Base_Cell[5], gamma * 1.02f);
  EXPECT_EQ(ui::WGetValue(kHklSliders[5]).value_or(-1), 0);
}

TEST_F(ViewsHklTool, ReopeningResetsTheSteps) {
  profile("2theta", 10.0f, 80.0f, 1.5406f);
  open("P 1");
  HKLGen_Dialog(ui::Message::push_button(kDialogHklTool, kHklStart));
  ASSERT_TRUE(click_fine(3, true));
  HKLGen_Dialog(ui::Message::push_button(kDialogHklTool, ui::kButtonCancel));
  EXPECT_FALSE(HKLGen_Tool_State().Active);
  open("P 1");
  EXPECT_EQ(HKLGen_Tool_State().Step_Scale[3], 200.0f);
  EXPECT_EQ(text(1515), "-50%");
  const ui::Dialog* d = ui::modeless_dialog(kDialogHklTool);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->get_check_box(kHklFineBoxes[3]), std::optional<bool>(false));
}

}  // namespace
}  // namespace plot::views
