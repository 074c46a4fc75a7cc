// Cell limits turned into reciprocal-metric limits: the cubic example, the
// boxes of a monoclinic and a triclinic phase against the reciprocal metric
// of 1000 random cells inside each box (cctbx), the slot-to-component order
// (alpha to 2G*23, gamma to 2G*12), a number shared by patterns or phases
// converted once, the cases where nothing is converted, and the limits as
// read given back from the cell boxes after the conversion.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "refine/control/control_atoms.h"
#include "refine/names/tests/test_names_support.h"
#include "testing/test_support_fixture_table.h"

namespace refine::names::test {
namespace {

using job::Job;

// Phase ph in pattern q with cell c; slot l (6..11) refined as parameter n.
void set_cell(int ph, int q, const std::array<float, 6>& c) {
  job::Microstructure(ph).Phase_Cell_Table[static_cast<std::size_t>(q - 1)] = c;
}
void refine_slot(int ph, int q, int l, int n) { Job().Phase_Parameters.slot(ph, q, l).Number = n; }
// Limit line i (1-based) on parameter n.
void limit(int i, int n, float lo, float hi) {
  auto& a = Job().Arrays;
  a.ILI(static_cast<std::size_t>(i - 1)) = n;
  a.VLIM1(static_cast<std::size_t>(n - 1)) = lo;
  a.VLIM2(static_cast<std::size_t>(n - 1)) = hi;
  Job().Control.Nre = std::max(Job().Control.Nre, i);
}
std::array<float, 2> limits(int n) {
  const auto& a = Job().Arrays;
  return {a.VLIM1(static_cast<std::size_t>(n - 1)), a.VLIM2(static_cast<std::size_t>(n - 1))};
}

constexpr std::array<float, 6> kCubic = {10.1f, 10.1f, 10.1f, 90.0f, 90.0f, 90.0f};

// A cubic phase whose a, b and c carry parameter n, limited to 10.0..10.2.
void cubic_phase(int ph, int q, int n) {
  set_cell(ph, q, kCubic);
  for (int l = 6; l <= 8; ++l) refine_slot(ph, q, l, n);
}

TEST(CellLimits, CubicLengthGivesReciprocalSquares) {
  small_job(1, 1);
  cubic_phase(1, 1, 3);
  limit(1, 3, 10.0f, 10.2f);
  EXPECT_TRUE(Convert_Cell_Limits());
  // The upper limit of a gives the lower limit of G*11.
  EXPECT_FLOAT_EQ(limits(3)[0], static_cast<float>(1.0 / (10.2 * 10.2)));
  EXPECT_FLOAT_EQ(limits(3)[1], static_cast<float>(1.0 / (10.0 * 10.0)));
  const auto& box = job::Phase(1).Cell_Limits;
  EXPECT_FLOAT_EQ(box[0][0], 10.0f);
  EXPECT_FLOAT_EQ(box[2][1], 10.2f);
  EXPECT_FLOAT_EQ(box[3][0], 90.0f);  // alpha not limited: its own value twice
  EXPECT_FLOAT_EQ(box[3][1], 90.0f);
}

TEST(CellLimits, SharedNumberIsConvertedOnce) {
  // a of phase 1 refined as one number in patterns 1 and 2, and a of phase 2
  // in pattern 1 with the same number: the limits are converted from the
  // angstrom box once, never from the already converted metric limits.
  small_job(2, 2);
  cubic_phase(1, 1, 3);
  cubic_phase(1, 2, 3);
  cubic_phase(2, 1, 3);
  limit(1, 3, 10.0f, 10.2f);
  EXPECT_TRUE(Convert_Cell_Limits());
  EXPECT_FLOAT_EQ(limits(3)[0], static_cast<float>(1.0 / (10.2 * 10.2)));
  EXPECT_FLOAT_EQ(limits(3)[1], static_cast<float>(1.0 / (10.0 * 10.0)));
  // Every box is the direct-cell box of the limits as read, and pattern 2,
  // to which phase 2 does not contribute (no cell there), does not
  // overwrite phase 2's box.
  EXPECT_FLOAT_EQ(job::Phase(1).Cell_Limits[0][1], 10.2f);
  EXPECT_FLOAT_EQ(job::Phase(2).Cell_Limits[0][0], 10.0f);
  EXPECT_FLOAT_EQ(job::Phase(2).Cell_Limits[0][1], 10.2f);
}

TEST(CellLimits, NoLimitOnACellSlotChangesNothing) {
  small_job(1, 1);
  cubic_phase(1, 1, 3);
  limit(1, 4, 0.0f, 1.0f);
  EXPECT_FALSE(Convert_Cell_Limits());
  EXPECT_FLOAT_EQ(limits(4)[0], 0.0f);
  EXPECT_FLOAT_EQ(limits(4)[1], 1.0f);
  EXPECT_FLOAT_EQ(job::Phase(1).Cell_Limits[0][1], 0.0f);  // no box written
}

TEST(CellLimits, PatternOutsideTheRefinementIsPassedOver) {
  small_job(1, 2);
  cubic_phase(1, 2, 3);
  limit(1, 3, 10.0f, 10.2f);
  Job().Sizes.Pattern_Flag[1] = 0;
  EXPECT_FALSE(Convert_Cell_Limits());
  EXPECT_FLOAT_EQ(limits(3)[0], 10.0f);
}

TEST(CellLimits, PhaseWithoutLimitsBeforeAndAfterAConvertedOne) {
  // Phase 1 has no cell limit (passed over), phase 2 is converted, phase 3
  // comes after it with none: its box holds its own cell twice.
  small_job(3, 1);
  set_cell(1, 1, {4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f});
  cubic_phase(2, 1, 5);
  set_cell(3, 1, {3.0f, 4.0f, 5.0f, 90.0f, 95.0f, 90.0f});
  refine_slot(3, 1, 6, 6);
  limit(1, 5, 10.0f, 10.2f);
  EXPECT_TRUE(Convert_Cell_Limits());
  EXPECT_FLOAT_EQ(limits(5)[0], static_cast<float>(1.0 / (10.2 * 10.2)));
  EXPECT_FLOAT_EQ(job::Phase(1).Cell_Limits[0][0], 0.0f);
  const auto& box3 = job::Phase(3).Cell_Limits;
  const std::array<float, 6> own = {3.0f, 4.0f, 5.0f, 90.0f, 95.0f, 90.0f};
  for (std::size_t m = 0; m < 6; ++m) {
    EXPECT_FLOAT_EQ(box3[m][0], own[m]);
    EXPECT_FLOAT_EQ(box3[m][1], own[m]);
  }
}

// The boxes of scripts/names/make_cell_limit_fixture.py.
struct Box_Case {
  const char* name;
  std::array<std::array<float, 2>, 6> box;
  std::array<bool, 6> refined;
};

const std::array<Box_Case, 2> kBoxes = {{
    {"monoclinic",
     {{{5.0f, 5.2f}, {7.0f, 7.1f}, {9.0f, 9.3f}, {90.0f, 90.0f}, {100.0f, 106.0f}, {90.0f, 90.0f}}},
     {true, true, true, false, true, false}},
    {"triclinic",
     {{{5.0f, 5.3f}, {6.0f, 6.2f}, {7.0f, 7.4f}, {80.0f, 88.0f}, {95.0f, 104.0f}, {100.0f, 110.0f}}},
     {true, true, true, true, true, true}},
}};

// The fixture column of the component each cell slot (6..11) carries.
constexpr std::array<std::string_view, 6> kComponent = {"g11", "g22", "g33", "g23", "g13", "g12"};
constexpr std::array<double, 6> kFactor = {1.0, 1.0, 1.0, 2.0, 2.0, 2.0};

TEST(CellLimits, BoxesContainTheMetricOfRandomCellsInside) {
  const tavelox::test_support::Fixture_Table cells(std::string(TAVELOX_TEST_DATA) + "/names_cell_box_cells.tsv");
  ASSERT_GT(cells.size(), 1999u);
  for (const Box_Case& b : kBoxes) {
    SCOPED_TRACE(b.name);
    tavelox::test_support::run_resets();
    small_job(1, 1);
    std::array<float, 6> centre{};
    for (std::size_t m = 0; m < 6; ++m) centre[m] = 0.5f * (b.box[m][0] + b.box[m][1]);
    set_cell(1, 1, centre);
    int line = 0;
    for (int l = 6; l <= 11; ++l) {
      const auto m = static_cast<std::size_t>(l - 6);
      if (!b.refined[m]) continue;
      refine_slot(1, 1, l, l);  // parameter number = slot
      limit(++line, l, b.box[m][0], b.box[m][1]);
    }
    ASSERT_TRUE(Convert_Cell_Limits());
    // Per refined slot: the range of the sample, which the limits must
    // contain and should not pass by much.
    for (int l = 6; l <= 11; ++l) {
      const auto m = static_cast<std::size_t>(l - 6);
      if (!b.refined[m]) continue;
      SCOPED_TRACE(kComponent[m]);
      double lo = std::numeric_limits<double>::max(), hi = -lo;
      int n = 0;
      for (std::size_t r = 0; r < cells.size(); ++r) {
        if (cells.at(r, "box") != b.name) continue;
        const double g = kFactor[m] * cells.number(r, kComponent[m]);
        lo = std::min(lo, g);
        hi = std::max(hi, g);
        ++n;
        EXPECT_LE(static_cast<double>(limits(l)[0]), g) << "cell " << r;
        EXPECT_GE(static_cast<double>(limits(l)[1]), g) << "cell " << r;
      }
      EXPECT_EQ(n, 1000);
      const double width = hi - lo;
      EXPECT_LT(lo - static_cast<double>(limits(l)[0]), 0.5 * width);
      EXPECT_LT(static_cast<double>(limits(l)[1]) - hi, 0.5 * width);
    }
  }
}

// The lowest and highest value of each component over the whole box of the
// four crystal systems below, by bounded minimisation over the six cell
// constants (scripts/names/make_cell_limit_ranges.py;
// python3-cctbx 2022.9+ds2+~3.11.2+ds1-6+b1, python3-scipy 1.10.1-2).
struct Range_Case {
  const char* box;
  int slot;
  double lo, hi;
};
constexpr Range_Case kRanges[] = {
    {"monoclinic", 6, 3.813207396e-02, 4.328891665e-02},      {"monoclinic", 7, 1.983733440e-02, 2.040816327e-02},
    {"monoclinic", 8, 1.192150725e-02, 1.336077674e-02},      {"monoclinic", 10, 7.404760608e-03, 1.325782502e-02},
    {"triclinic", 6, 3.683393729e-02, 4.818903439e-02},       {"triclinic", 7, 2.682339406e-02, 3.221829100e-02},
    {"triclinic", 8, 1.840182684e-02, 2.209617328e-02},       {"triclinic", 9, -8.052757481e-03, 2.747980083e-03},
    {"triclinic", 10, 1.654740347e-03, 1.585185328e-02},      {"triclinic", 11, 8.944516027e-03, 2.682394210e-02},
    {"hexagonal", 6, 1.224364896e-01, 1.302083295e-01},       {"hexagonal", 7, 1.224364896e-01, 1.302083295e-01},
    {"hexagonal", 8, 3.559985504e-02, 3.844675269e-02},       {"hexagonal", 11, 1.224364896e-01, 1.302083295e-01},
    {"rhombohedral", 6, 5.306371693e-02, 5.974241258e-02},    {"rhombohedral", 7, 5.306371693e-02, 5.974241258e-02},
    {"rhombohedral", 8, 5.306371693e-02, 5.974241258e-02},    {"rhombohedral", 9, -4.543908918e-02, -3.531341899e-02},
    {"rhombohedral", 10, -4.543908918e-02, -3.531341899e-02}, {"rhombohedral", 11, -4.543908918e-02, -3.531341899e-02},
};

TEST(CellLimits, BoxRangesAreTheExtremesOverTheBox) {
  struct System {
    const char* name;
    std::array<std::array<float, 2>, 6> box;
  };
  const System systems[] = {
      {kBoxes[0].name, kBoxes[0].box},
      {kBoxes[1].name, kBoxes[1].box},
      {"hexagonal", {{{3.2f, 3.3f}, {3.2f, 3.3f}, {5.1f, 5.3f}, {90.0f, 90.0f}, {90.0f, 90.0f}, {120.0f, 120.0f}}}},
      {"rhombohedral", {{{5.4f, 5.5f}, {5.4f, 5.5f}, {5.4f, 5.5f}, {55.0f, 57.0f}, {55.0f, 57.0f}, {55.0f, 57.0f}}}},
  };
  for (const System& sys : systems) {
    tavelox::test_support::run_resets();
    small_job(1, 1);
    std::array<float, 6> centre{};
    for (std::size_t m = 0; m < 6; ++m) centre[m] = 0.5f * (sys.box[m][0] + sys.box[m][1]);
    set_cell(1, 1, centre);
    int line = 0;
    for (const Range_Case& r : kRanges) {
      if (std::string_view(r.box) != sys.name) continue;
      const auto m = static_cast<std::size_t>(r.slot - 6);
      refine_slot(1, 1, r.slot, r.slot);  // parameter number = slot
      limit(++line, r.slot, sys.box[m][0], sys.box[m][1]);
    }
    ASSERT_TRUE(Convert_Cell_Limits()) << sys.name;
    for (const Range_Case& r : kRanges) {
      if (std::string_view(r.box) != sys.name) continue;
      SCOPED_TRACE(std::string(r.box) + " slot " + std::to_string(r.slot));
      // Single precision, rounded outwards.
      const double tolerance = 2.0e-7 * std::max(std::fabs(r.lo), std::fabs(r.hi));
      EXPECT_NEAR(limits(r.slot)[0], r.lo, tolerance);
      EXPECT_NEAR(limits(r.slot)[1], r.hi, tolerance);
    }
  }
}

TEST(CellLimits, ObliqueBoxIsWiderThanItsTwoExtremeCells) {
  // In the triclinic box 2G*12 (gamma's component) is not bounded by the
  // cells of the lower and upper corners: the search finds the range the
  // whole box spans. The two corner values, from the same fixture's cctbx
  // formulae, lie inside, with room on at least one side.
  small_job(1, 1);
  const Box_Case& b = kBoxes[1];
  std::array<float, 6> centre{};
  for (std::size_t m = 0; m < 6; ++m) centre[m] = 0.5f * (b.box[m][0] + b.box[m][1]);
  set_cell(1, 1, centre);
  for (int l = 6; l <= 11; ++l) {
    refine_slot(1, 1, l, l);
    limit(l - 5, l, b.box[static_cast<std::size_t>(l - 6)][0], b.box[static_cast<std::size_t>(l - 6)][1]);
  }
  ASSERT_TRUE(Convert_Cell_Limits());
  // Reciprocal metric of a cell from the textbook expressions.
  auto g12 = [](const std::array<double, 6>& c) {
    const double d2r = 3.14159265358979323846 / 180.0;
    const double ca = std::cos(c[3] * d2r), cb = std::cos(c[4] * d2r), cg = std::cos(c[5] * d2r);
    const double d = 1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg;
    return 2.0 * (ca * cb - cg) / (c[0] * c[1] * d);
  };
  std::array<double, 6> low{}, high{};
  for (std::size_t m = 0; m < 6; ++m) {
    low[m] = b.box[m][0];
    high[m] = b.box[m][1];
  }
  const double corner_lo = std::min(g12(low), g12(high));
  const double corner_hi = std::max(g12(low), g12(high));
  EXPECT_LT(static_cast<double>(limits(11)[0]), corner_lo);
  EXPECT_GT(static_cast<double>(limits(11)[1]), corner_hi);
  // Gamma's limits are those of 2G*12: positive for gamma above 90 degrees.
  EXPECT_GT(limits(11)[0], 0.0f);
}

// Constants tied to one number as the Laue class ties them: a hexagonal
// cell's a, b and gamma carry a's number (G*12 = G*11/2), a rhombohedral
// cell's angles one number and its lengths another. A number's limits are
// those of the first constant carrying it; a tied gamma keeps its 120
// degrees. G*11 of the hexagonal box is 4/(3a^2); the rhombohedral ranges
// are those of the separate numbers above.
TEST(CellLimits, TiedConstantsTakeLimitsOfTheirOwnKind) {
  {
    SCOPED_TRACE("hexagonal");
    tavelox::test_support::run_resets();
    small_job(1, 1);
    set_cell(1, 1, {4.76f, 4.76f, 13.0f, 90.0f, 90.0f, 120.0f});
    for (int l : {6, 7, 11}) refine_slot(1, 1, l, 14);
    refine_slot(1, 1, 8, 15);
    limit(1, 14, 4.75f, 4.77f);
    ASSERT_TRUE(Convert_Cell_Limits());
    EXPECT_NEAR(limits(14)[0], 4.0 / (3.0 * 4.77 * 4.77), 1.0e-7);
    EXPECT_NEAR(limits(14)[1], 4.0 / (3.0 * 4.75 * 4.75), 1.0e-7);
    const auto& box = job::Phase(1).Cell_Limits;
    EXPECT_FLOAT_EQ(box[1][0], 4.75f);
    EXPECT_FLOAT_EQ(box[5][0], 120.0f);
    EXPECT_FLOAT_EQ(box[5][1], 120.0f);
  }
  {
    SCOPED_TRACE("rhombohedral");
    tavelox::test_support::run_resets();
    small_job(1, 1);
    set_cell(1, 1, {5.45f, 5.45f, 5.45f, 56.0f, 56.0f, 56.0f});
    for (int l : {6, 7, 8}) refine_slot(1, 1, l, 6);
    for (int l : {9, 10, 11}) refine_slot(1, 1, l, 9);
    limit(1, 6, 5.4f, 5.5f);
    limit(2, 9, 55.0f, 57.0f);
    ASSERT_TRUE(Convert_Cell_Limits());
    for (const Range_Case& r : kRanges) {
      if (std::string_view(r.box) != "rhombohedral" || (r.slot != 6 && r.slot != 9)) continue;
      const double tolerance = 2.0e-7 * std::max(std::fabs(r.lo), std::fabs(r.hi));
      EXPECT_NEAR(limits(r.slot)[0], r.lo, tolerance) << "slot " << r.slot;
      EXPECT_NEAR(limits(r.slot)[1], r.hi, tolerance) << "slot " << r.slot;
    }
    const auto& box = job::Phase(1).Cell_Limits;
    for (std::size_t m = 3; m < 6; ++m) {
      EXPECT_FLOAT_EQ(box[m][0], 55.0f) << m;
      EXPECT_FLOAT_EQ(box[m][1], 57.0f) << m;
    }
  }
}

// Constants tied as the Laue class ties them, converted and then given back
// from the cell boxes (as the new control file is written): every limited
// number gets the limits as read, a's number those of a (not the 120 degrees
// of the gamma tied to it), an angles' number those of the angles.
struct Tied_Case {
  const char* name;
  std::array<float, 6> cell;
  std::array<int, 6> numbers;  // of a, b, c, alpha, beta, gamma (0: fixed)
  struct Limit {
    int number;
    float lo, hi;
  };
  std::array<Limit, 2> limits;
};

const Tied_Case kTiedCases[] = {
    {"hexagonal", {3.25f, 3.25f, 5.2f, 90.0f, 90.0f, 120.0f}, {6, 6, 8, 0, 0, 6}, {{{6, 3.2f, 3.3f}, {8, 5.1f, 5.3f}}}},
    {"trigonal_hexagonal_axes",
     {4.76f, 4.76f, 12.99f, 90.0f, 90.0f, 120.0f},
     {14, 14, 15, 0, 0, 14},
     {{{14, 4.7f, 4.8f}, {15, 12.9f, 13.1f}}}},
    {"rhombohedral",
     {5.45f, 5.45f, 5.45f, 56.0f, 56.0f, 56.0f},
     {6, 6, 6, 9, 9, 9},
     {{{6, 5.4f, 5.5f}, {9, 55.0f, 57.0f}}}},
};

TEST(CellLimits, TiedConstantsGiveBackTheLimitsAsRead) {
  for (const Tied_Case& c : kTiedCases) {
    SCOPED_TRACE(c.name);
    tavelox::test_support::run_resets();
    small_job(1, 1);
    set_cell(1, 1, c.cell);
    for (std::size_t m = 0; m < 6; ++m)
      if (c.numbers[m] != 0) refine_slot(1, 1, static_cast<int>(m) + 6, c.numbers[m]);
    int line = 0;
    for (const auto& l : c.limits) limit(++line, l.number, l.lo, l.hi);
    ASSERT_TRUE(Convert_Cell_Limits());
    for (const auto& l : c.limits) EXPECT_NE(limits(l.number)[0], l.lo) << "number " << l.number << " not converted";
    control::Restore_Cell_Limits();
    for (const auto& l : c.limits) {
      EXPECT_FLOAT_EQ(limits(l.number)[0], l.lo) << "number " << l.number;
      EXPECT_FLOAT_EQ(limits(l.number)[1], l.hi) << "number " << l.number;
    }
  }
}

}  // namespace
}  // namespace refine::names::test
