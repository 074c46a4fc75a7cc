// The set-up of powder rows, through the reflection-file reader: positions
// for 2theta, time of flight (with the epithermal/thermal cross-over), Q and
// S; the widths of profile 7; special reflections; the layer multiplier and
// layer term (none for rows whose indices across the axis are 0); and CORR
// at set-up equal to that of the first cycle (g = sin^2 theta).
#include <cmath>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "crystal/cell.h"
#include "foundations/maths_state.h"
#include "refine/reflections/reflections.h"
#include "refine/reflections/tests/test_reflections_support.h"
#include "spacegroups/symmetry_build.h"

namespace refine::reflections {
namespace {

// Writes a small reflection file into a temporary folder, reads it for phase 1 of pattern 1 and
// compares the table rows with values worked out by hand. The fixture sets a constant-wavelength
// pattern and a cubic cell; a test then changes pattern, phase or cell and calls read()
// afterwards, since the rows are worked out from the state at that moment. That state lives in the
// global job and codes data, not in the fixture. Where several reflections are read, their rows
// are mostly looked up by indices instead of relying on file order.
constexpr float kPi = 3.14159265f;

class Setup_Test : public job::test::Temp_Dir_Test {
 protected:
  void SetUp() override {
    Temp_Dir_Test::SetUp();
    test::allocate_table(50, 1, 100);
    job::Job().Control.Nph = 1;
    job::Pattern_Control& pc = job::Pattern(1);
    pc.Uni = 0;
    pc.Job = 1;
    pc.Lambda1 = 1.5406f;
    pc.Thmin = 5.0f;
    pc.Thmax = 170.0f;
    pc.Step = 0.05f;
    pc.Wdt = 4.0f;
    pc.Npr = 5;
    job::Phase_Pattern(1, 1).Npr = 5;
    job::Phase_Pattern(1, 1).Irf = 1;
    job::Job().Phase_Parameters.slot(1, 1, 1).Value = 1.0f;
    // Wavelength and cell edge are equal, so (1 0 0) has sin(theta) = lambda / (2 d) = 0.5 and
    // falls at 2theta = 60, inside the window of 5 to 170.
    cell({1.5406f, 1.5406f, 1.5406f, 90.0f, 90.0f, 90.0f});
  }
  // The cell is held twice, in the microstructure table and in the codes areas. Both have to
  // change together, so tests go through this helper instead of setting one of them.
  static void cell(const std::array<float, 6>& c, const char* group = "P 1") {
    job::Microstructure(1).Phase_Cell_Table[0] = c;
    auto& pa = codes::Phase_Areas(1);
    tavelox::cell::Set_Unit_Cell({c[0], c[1], c[2]}, {c[3], c[4], c[5]}, pa.Cell);
    tavelox::symmetry::Set_SpaceGroup(group, pa.Space_Group);
  }
  // The ASSERT leaves only this helper, not the calling test, which therefore runs on after a
  // failed read. The limit of 50 is the row count given to allocate_table.
  void read(const std::string& records) {
    write_file("s.hkl", "title\nheader\n" + records);
    job::Phase_Pattern(1, 1).File_HKL = "s.hkl";
    Read_Phase_Reflections(1, 50, 1);
    ASSERT_FALSE(job::test::recorder().stop_requested()) << job::test::recorder().stop_text();
  }
  // The row of reflection h (0 when absent).
  static int row_of(std::array<int, 3> h) {
    // Rows count from 1, which leaves 0 free to mean absent. The first match is returned.
    for (int r = 1; r <= Nrefl(1, 1); ++r)
      if (Decode_Reflection_Code(job::Job().Arrays.IREFS(Row_Index(r, 1))).H == h) return r;
    return 0;
  }
  static float& phase_item(int s) { return job::Job().Phase_Parameters.slot(1, 1, s).Value; }
};

TEST_F(Setup_Test, TwoThetaOfSixtyDegrees) {
  read(" 1 0 0 6\n");
  ASSERT_EQ(Nrefl(1, 1), 1);
  EXPECT_NEAR(REFS(1, 2, 1), 60.0f, 1e-4f);
  // Item 4 of a constant-wavelength row is sin^2(theta), here 0.5 squared. The time-of-flight, Q
  // and S tests expect d in the same item.
  EXPECT_NEAR(REFS(1, 4, 1), 0.25f, 1e-6f);
}

TEST_F(Setup_Test, ProfileSevenWidthFromWAlone) {
  job::Pattern(1).Npr = 7;
  job::Phase_Pattern(1, 1).Npr = 7;
  // With W as the one width term set, the Gaussian width is sqrt(0.01) = 0.1, the Lorentzian one 0
  // and the total equals the Gaussian. GAM is expected at 1e-6, not at exactly 0.
  phase_item(5) = 0.01f;
  read(" 1 0 0 6\n");
  auto& a = job::Job().Arrays;
  EXPECT_NEAR(a.HALFG(Row_Index(1, 1)), 0.1f, 1e-6f);
  EXPECT_FLOAT_EQ(a.HALFL(Row_Index(1, 1)), 0.0f);
  EXPECT_NEAR(REFS(1, 1, 1), 0.1f, 1e-6f);
  EXPECT_NEAR(a.GAM(Row_Index(1, 1)), 1e-6f, 1e-7f);
}

struct Tof_Case {
  std::string name;
  int npr;
  float xcross;
  double expected;  // position of d = 2
};
// GoogleTest finds this by argument-dependent lookup and prints the case name in a failure instead
// of the raw bytes of the struct.
void PrintTo(const Tof_Case& c, std::ostream* os) { *os << c.name; }

class Tof_Test : public Setup_Test, public ::testing::WithParamInterface<Tof_Case> {};

TEST_P(Tof_Test, PositionOfDTwo) {
  const Tof_Case& c = GetParam();
  job::Pattern_Control& pc = job::Pattern(1);
  pc.Uni = 1;
  pc.Npr = c.npr;
  // The window has to hold all three expected positions, 17968 to 20005.
  pc.Thmin = 3000.0f;
  pc.Thmax = 60000.0f;
  // At d = 2 the plain case is 10000 * 2 = 20000, with Zero left out; the epithermal case adds
  // Zero = 5; the thermal case is 9000 * 2 - 7 - 50 / 2 = 17968. The constants differ so that a
  // mix-up of the two sides shows.
  pc.Dtt1_Eff = 10000.0f;
  pc.Dtt1t_Eff = 9000.0f;
  pc.Dtt2t_Eff = 50.0f;
  job::Global_Slot(1, 1).Value = 5.0f;   // Zero
  job::Global_Slot(1, 4).Value = -7.0f;  // Zerot
  // For profile 10, 1/d = 0.5 lies 5.5 away from either cross-over tried. Times the width of 10
  // that is 55, so the blend has settled on one side and the expected values need no mixing term.
  job::Global_Slot(1, 7).Value = c.xcross;
  job::Global_Slot(1, 8).Value = 10.0f;  // Width
  cell({2.0f, 2.0f, 2.0f, 90.0f, 90.0f, 90.0f});
  read(" 1 0 0 6\n");
  ASSERT_EQ(Nrefl(1, 1), 1);
  // Near 20000 neighbouring floats are about 0.002 apart, so a much tighter tolerance could not be
  // met.
  EXPECT_NEAR(REFS(1, 2, 1), c.expected, 1e-2);
  EXPECT_FLOAT_EQ(REFS(1, 4, 1), 2.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Positions, Tof_Test,
    ::testing::Values(Tof_Case{"plain", 9, 0.0f, 20000.0},
                      // 1/d = 0.5: far below it the epithermal side (Dtt1, Zero).
                      Tof_Case{"epithermal", 10, -5.0f, 20000.0 + 5.0},
                      Tof_Case{"thermal", 10, 6.0f, 18000.0 - 7.0 - 25.0}),
    [](const auto& tp) { return tp.param.name; });

TEST_F(Setup_Test, QAndSPositions) {
  cell({3.0f, 3.0f, 3.0f, 90.0f, 90.0f, 90.0f});
  job::Pattern_Control& pc = job::Pattern(1);
  pc.Ilo = -1;
  pc.Thmin = 0.1f;
  // Uni 3 places the row at 2 pi / d = 2.094 and Uni 4 at 1 / d = 0.333; both lie between Thmin
  // 0.1 and Thmax 10.
  for (int uni : {3, 4}) {
    SCOPED_TRACE(uni);
    pc.Uni = uni;
    pc.Thmax = 10.0f;
    read(" 1 0 0 6\n");
    ASSERT_EQ(Nrefl(1, 1), 1);
    EXPECT_NEAR(REFS(1, 2, 1), uni == 3 ? 2.0f * kPi / 3.0f : 1.0f / 3.0f, 1e-5f);
    EXPECT_FLOAT_EQ(REFS(1, 4, 1), 3.0f);
    // Empties the block so that the second pass again ends with exactly one row.
    Nrefl(1, 1) = 0;
  }
}

TEST_F(Setup_Test, SpecialReflectionMatchesItsIndicesAndVector) {
  auto& t = job::Job().Phase_Areas.Special_Reflection_Indices;
  t.Reflections = 2;
  t.Phases = 1;
  t.Patterns = 1;
  t.Entries.assign(2, {});
  t.allocated = true;
  // The entries stand in the opposite order to the file, so matching by position would fail. The
  // expected ICOD follows the entry number in steps of five: entry 1 gives 1, entry 2 gives 6, and
  // a row without an entry has 0.
  t.at(1, 1, 1) = {2, 0, 0, 0};
  t.at(2, 1, 1) = {1, 1, 0, 0};
  job::Phase_Pattern(1, 1).Nsp_Ref = 2;
  job::Phase(1).SpRef_Base = 0;
  cell({4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f});
  read(" 1 0 0 6\n 1 1 0 12\n 2 0 0 6\n");
  auto& a = job::Job().Arrays;
  const std::size_t r110 = Row_Index(row_of({1, 1, 0}), 1), r100 = Row_Index(row_of({1, 0, 0}), 1),
                    r200 = Row_Index(row_of({2, 0, 0}), 1);
  EXPECT_EQ(a.SPEC_REF(r110), -1);
  EXPECT_EQ(a.ICOD(r110), 6);
  EXPECT_EQ(a.SPEC_REF(r200), -1);
  EXPECT_EQ(a.ICOD(r200), 1);
  EXPECT_EQ(a.SPEC_REF(r100), 0);
  EXPECT_EQ(a.ICOD(r100), 0);
}

TEST_F(Setup_Test, LayerCMultiplierAndLayerTerm) {
  cell({3.0f, 3.0f, 8.0f, 90.0f, 90.0f, 90.0f});
  job::Phase(1).Layer_Axis = 3;
  // With order 2 along axis 3, (0 0 4) is doubled because 4 is a multiple of 2, and (0 0 3) is
  // not. (1 0 2) has an even l too, but stays single because its h is not 0.
  job::Phase(1).Layer_Order = 2;
  // (1 0 2) first, so that a stale layer term would reach (0 0 4).
  read(" 1 0 2 4\n 0 0 4 2\n 0 0 3 2\n");
  const int r102 = row_of({1, 0, 2}), r004 = row_of({0, 0, 4}), r003 = row_of({0, 0, 3});
  ASSERT_TRUE(r102 && r004 && r003);
  // Works the factor out anew from the row's own angle, so that comparing item 3 with it leaves
  // the layer multiplier alone. The multiplicities in the file do not enter.
  auto f_of = [](int r) {
    const float th = 0.5f * REFS(r, 2, 1);
    float f = 0.0f;
    Lorentz_Absorption_Factor(1, 1, 0.0f, tavelox::maths::Sin_Deg_sp(th), tavelox::maths::Cos_Deg_sp(th),
                              REFS(r, 2, 1), f, 1);
    return f;
  };
  EXPECT_NEAR(REFS(r004, 3, 1), 2.0f * f_of(r004), 1e-5f * f_of(r004));
  EXPECT_NEAR(REFS(r003, 3, 1), f_of(r003), 1e-5f * f_of(r003));
  EXPECT_NEAR(REFS(r102, 3, 1), f_of(r102), 1e-5f * f_of(r102));
  // With no other width term REFS item 1 is L' = L 114.59156 lambda / cos(theta), L = 2 c*^2/(2s).
  const float s = 0.5f * std::sqrt(1.0f / 9.0f + 4.0f / 64.0f);
  // In numbers, s = 0.5 * sqrt(0.1111 + 0.0625) = 0.2083, so L = 0.03125 / 0.4167 = 0.075.
  const float L = 2.0f * (1.0f / 64.0f) / (2.0f * s);
  const float costh = tavelox::maths::Cos_Deg_sp(0.5f * REFS(r102, 2, 1));
  EXPECT_NEAR(REFS(r102, 1, 1), L * 114.59156f * 1.5406f / costh, 1e-5f);
  // Rows along the axis have no layer term.
  EXPECT_FLOAT_EQ(REFS(r004, 1, 1), 0.0f);
  EXPECT_FLOAT_EQ(REFS(r003, 1, 1), 0.0f);
}

TEST_F(Setup_Test, CorrectionAtSetUpEqualsTheFirstCycle) {
  job::Pattern_Control& pc = job::Pattern(1);
  pc.Job = 0;
  pc.Ilo = 0;
  pc.MORE = 1;
  pc.Nor = 1;
  job::Phase(1).Jbt = 2;
  job::Global_Slot(1, 10).Value = 0.05f;
  job::Global_Slot(1, 11).Value = 0.4f;
  job::Global_Slot(1, 12).Value = 0.3f;
  phase_item(12) = 0.8f;
  phase_item(2) = 0.5f;
  auto& pp = job::Phase_Pattern(1, 1);
  // The axis is (0 0 1) and the fourth value its squared reciprocal length, 1/9 for an edge of 3.
  // It has to agree with the cell set on the next line.
  pp.PO_Axes = {0.0f, 0.0f, 1.0f, 1.0f / (3.0f * 3.0f)};
  cell({3.0f, 3.0f, 3.0f, 90.0f, 90.0f, 90.0f});
  read(" 1 0 1 4\n 1 1 2 8\n");
  ASSERT_EQ(Nrefl(1, 1), 2);
  for (int r = 1; r <= 2; ++r) {
    SCOPED_TRACE(r);
    const auto d = Decode_Reflection_Code(job::Job().Arrays.IREFS(Row_Index(r, 1)));
    const std::array<float, 3> h{static_cast<float>(d.H[0]), static_cast<float>(d.H[1]), static_cast<float>(d.H[2])};
    const auto M = Phase_Form_Matrix(1);
    // q is 1/d^2 and q / 4 is (sin(theta) / lambda)^2; for (1 0 1) they are 2/9 and 1/18.
    const float q = (h[0] * h[0] + h[1] * h[1] + h[2] * h[2]) / 9.0f;
    const float set_up = job::Job().Arrays.CORR(Row_Index(r, 1));
    float I = 1.0f;
    // The profile routines pass g = sin^2(theta) of the row.
    Pref_Orientation_CW(1, 1, r, 1, q, q / 4.0f, h, M, REFS(r, 4, 1), I, false);
    EXPECT_FLOAT_EQ(set_up, I);
    // Without this check the test would also pass with no correction at work, both sides then
    // being 1.
    EXPECT_NE(I, 1.0f);
  }
}

}  // namespace
}  // namespace refine::reflections
