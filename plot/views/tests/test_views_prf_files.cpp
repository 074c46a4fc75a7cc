// Profile files as the refinement program writes them (block layout and the
// two column layouts) for 1, 3, 5 and 9 phases, read by the plotting
// program's reader and drawn: the observed, calculated and difference curves
// and one row of Bragg ticks per phase, each at its reflections.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundations/textio_units.h"
#include "plot/profile_tools/readers/profile_tools_readers.h"
#include "refine/analysis/analysis_profile_files.h"
#include "refine/analysis/tests/test_analysis_profile_support.h"
#include "test_views_support.h"

namespace plot::views {
namespace {

namespace gfx = platform::gfx;
namespace pt = plot::profile_tools;
namespace ra = refine::analysis;
namespace rt = refine::analysis::test;
namespace tx = tavelox::textio;

// One parameter set of the suite. The label becomes part of the test's name, so it must be unique
// and hold only characters that googletest accepts there.
struct Prf_Case {
  const char* label;
  int layout;  // the refinement program's Prf: 1 block, 3 and -3 columns
  int phases;
};
void PrintTo(const Prf_Case& c, std::ostream* os) { *os << c.label; }

// Crosses the three layouts with the four phase counts, giving twelve cases.
std::vector<Prf_Case> prf_cases() {
  std::vector<Prf_Case> v;
  // Rows follow the order of layouts and columns that of phases, so a change to either array needs
  // the same change here, or labels name the wrong case.
  static const char* names[3][4] = {{"Block1", "Block3", "Block5", "Block9"},
                                    {"Columns1", "Columns3", "Columns5", "Columns9"},
                                    {"ColumnsNeg1", "ColumnsNeg3", "ColumnsNeg5", "ColumnsNeg9"}};
  const int layouts[3] = {1, 3, -3};
  const int phases[4] = {1, 3, 5, 9};
  for (int l = 0; l < 3; ++l)
    for (int p = 0; p < 4; ++p) v.push_back({names[l][p], layouts[l], phases[p]});
  return v;
}

class PrfFileDrawn : public rt::Analysis_File_Test, public ::testing::WithParamInterface<Prf_Case> {};

// Position of reflection j of phase p: each phase its own stretch of x.
float refl_pos(int p, int j) { return 12.0f + 1.5f * static_cast<float>(p - 1) + 0.5f * static_cast<float>(j); }

// Takes one made-up pattern through a whole round trip: job arrays, written file, profile table,
// picture. The checks look only at pixels and plot state, so a mistake in the writer, the reader
// or the drawing shows up here.
TEST_P(PrfFileDrawn, CurvesAndOneTickRowPerPhase) {
  const Prf_Case& c = GetParam();
  test::Reset_Views_State();
  const int npts = 400;
  rt::prepare_job({1, npts, 64, c.phases});
  auto& pc = refine::job::Pattern(1);
  pc.Prf = c.layout;
  pc.Uni = 0;
  pc.Lambda1 = 1.54056f;
  pc.Lambda2 = 1.54056f;
  pc.Thmin = 10.0f;
  pc.Step = 0.05f;
  // The last of the 400 points lies at 10 + 0.05 x 399 = 29.95, beyond the furthest reflection,
  // phase 9's second at 24.5.
  pc.Thmax = 10.0f + 0.05f * static_cast<float>(npts - 1);
  std::vector<float> x, y, yc, bk;
  for (int i = 0; i < npts; ++i) {
    x.push_back(10.0f + 0.05f * static_cast<float>(i));
    // Single-point peaks at i = 20, 60, 100 and so on. Elsewhere observed minus calculated stays
    // between 2 and 6, against 100 at a peak.
    y.push_back(i % 40 == 20 ? 1600.0f : 200.0f + static_cast<float>(i % 5));
    yc.push_back(i % 40 == 20 ? 1500.0f : 198.0f);
    bk.push_back(150.0f);
  }
  rt::set_points(1, x, y, yc, bk);
  std::vector<rt::Test_Reflection> r;
  for (int p = 1; p <= c.phases; ++p)
    for (int j = 0; j < 2; ++j) r.push_back({1, j, 0, 1, p, refl_pos(p, j), 2.0f, 0});
  // REFS is filled in the order of r, phase by phase, with a zero-based reflection index.
  for (std::size_t j = 0; j < r.size(); ++j) refine::job::Job().Arrays.REFS(j, 2, 0) = r[j].two_theta;
  rt::set_reflections(1, r);
  ASSERT_EQ(tx::open_unit(refine::job::kProfileUnit, "w.prf", tx::OpenMode::Write), 0);
  if (c.layout == 1) {
    ra::Write_Prf_File(1, 0, static_cast<int>(r.size()), 0.0f, 1600.0f);
  } else {
    ra::Write_Profile_Columns(1, static_cast<int>(r.size()), 0, 150.0f, 1600.0f);
  }
  // Closed before the reader opens the same file, so that everything written is there to be read.
  tx::close_unit(refine::job::kProfileUnit);

  const int s = pt::Append_Profile_Slot();
  // Starts true, so a reader that never sets it fails the test.
  bool error = true;
  std::string message;
  pt::Read_PRF_File((dir_ / "w.prf").string(), pt::Profile_Table().Mono(s), pt::Profile_Table().Prf(s), error, message);
  ASSERT_FALSE(error) << message;
  ASSERT_TRUE(pt::Kind_Is(pt::Profile_Table().Prf(s), "PRF"));
  ASSERT_GE(pt::Profile_Table().Prf(s).Nphases, c.phases);
  Plot().Show_Calc = Plot().Show_Diff = Plot().Show_Ticks = true;
  Graph_Prefs().Profile_Style[0].marker_type = 1;  // the observed line alone
  Plot_ReMake();
  const Plot_State& ps = Plot();
  EXPECT_EQ(ps.PRF_Nphases, pt::Profile_Table().Prf(s).Nphases);
  EXPECT_TRUE(ps.Messages.empty());
  const gfx::Raster& pic = *gfx::picture_raster(ps.Plot_Bitmap);
  // True when the curve's exact colour lies within one pixel of data point (px, py). The probe
  // raster is never drawn on: it only lends its size to a canvas that turns data units into
  // pixels. The area fractions and the drawn limits must equal those of the picture, or the search
  // looks in the wrong place.
  auto has = [&](double px, double py, int colour) {
    gfx::Raster probe(ps.Pixel_Width, ps.Pixel_Height);
    gfx::Canvas cv(probe);
    cv.set_area({0.15f, 0.15f, 0.85f, 0.85f});
    cv.set_units({ps.Drawn_Xmin, ps.Drawn_Ymin, ps.Drawn_Xmax, ps.Drawn_Ymax});
    const gfx::PixelPoint q = cv.to_pixel(px, py);
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (pic.at(static_cast<int>(std::lround(q.x)) + dx, static_cast<int>(std::lround(q.y)) + dy) ==
            static_cast<gfx::Colour>(colour))
          return true;
    return false;
  };
  const auto& gp = Graph_Prefs();
  // The peak at point 20 (x = 11): observed to 1600, calculated to 1500,
  // the difference 100 above the base.
  EXPECT_TRUE(has(11.0, 1590.0, gp.Profile_Style[0].line_colour));
  EXPECT_TRUE(has(11.0, 1490.0, gp.Calc.line_colour));
  // At the peak the difference is 1600 - 1500 = 100, so one unit below its tip is still on the
  // line.
  EXPECT_TRUE(has(11.0, ps.PRF_Base + 99.0, gp.Diff.line_colour));
  for (int p = 1; p <= c.phases; ++p) {
    SCOPED_TRACE("phase " + std::to_string(p));
    // Middle height of the phase's tick row. The limits are offsets from PRF_Base, indexed by
    // phase number from 1.
    const double mid = ps.PRF_Base + 0.5 * (ps.Tick_High[static_cast<std::size_t>(p)] + ps.Tick_Low[static_cast<std::size_t>(p)]);
    EXPECT_TRUE(has(refl_pos(p, 0), mid, gp.Tick_Colour));
    EXPECT_TRUE(has(refl_pos(p, 1), mid, gp.Tick_Colour));
    // Not in the row of another phase.
    const int q = p == 1 ? 2 : 1;
    // Phase 1 is tried against row 2 and the others against row 1; with a single phase there is no
    // other row. Phases start 1.5 apart and span 0.5, so no two share a position and a tick found
    // here would be in the wrong row.
    if (q <= c.phases) {
      const double other = ps.PRF_Base + 0.5 * (ps.Tick_High[static_cast<std::size_t>(q)] +
                                                ps.Tick_Low[static_cast<std::size_t>(q)]);
      EXPECT_FALSE(has(refl_pos(p, 0), other, gp.Tick_Colour));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, PrfFileDrawn, ::testing::ValuesIn(prf_cases()),
                         [](const ::testing::TestParamInfo<Prf_Case>& i) { return std::string(i.param.label); });

}  // namespace
}  // namespace plot::views
