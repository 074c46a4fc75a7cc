// The listings of mode 1: M-perp against numpy, the Fourier records of a
// three-member powder group in the six forms (Fou = -3 as 3), the record of
// a closing observation at 0, the sorted phase profile file read back, and
// the bad-reflection file of a two-phase job.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/cell.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "refine/integrated/tests/test_integrated_support.h"
#include "testing/test_support_fixture_table.h"

namespace refine::integrated::test {
namespace {

namespace tio = tavelox::textio;

// Each fixture row is a label and 21 numbers: three cell lengths, three angles, h k l, then M and
// the expected result as three real/imaginary pairs each.
TEST(Perpendicular_Magnetic_Vector, EqualsNumpyInMonoclinicAndHexagonalCells) {
  const auto rows =
      tavelox::test_support::read_fixture_rows(std::string(TAVELOX_TEST_DATA) + "/perpendicular_reference.tsv");
  ASSERT_EQ(rows.size(), 4u);
  for (const auto& r : rows) {
    SCOPED_TRACE(r[0]);
    std::vector<double> v;
    for (std::size_t i = 1; i < r.size(); ++i) v.push_back(std::stod(r[i]));
    // The cell is written into the global area of phase 1, the phase passed to
    // Perpendicular_Magnetic_Vector below, so it has to be set anew before each call.
    tavelox::cell::Set_Unit_Cell({float(v[0]), float(v[1]), float(v[2])}, {float(v[3]), float(v[4]), float(v[5])},
                                 codes::Phase_Areas(1).Cell);
    const std::array<float, 3> h = {float(v[6]), float(v[7]), float(v[8])};
    std::array<std::complex<double>, 3> M{};
    for (std::size_t i = 0; i < 3; ++i) M[i] = {v[9 + 2 * i], v[10 + 2 * i]};
    const auto P = Perpendicular_Magnetic_Vector(1, h, M);
    for (std::size_t i = 0; i < 3; ++i) {
      // The tolerance is absolute because a component of the result may be 0, where a relative
      // bound would allow no error.
      EXPECT_NEAR(P[i].real(), v[15 + 2 * i], 2e-5);
      EXPECT_NEAR(P[i].imag(), v[16 + 2 * i], 2e-5);
    }
  }
}

class Listings_Test : public Integrated_Test {
 protected:
  void SetUp() override {
    // The base set-up runs first, so that it cannot undo the names and the scale set here.
    Integrated_Test::SetUp();
    // The stem of the files read back later: job.prf, job.hkl and job_bad_refl.hkl.
    job::Job().Files.Control_Code = "job";
    job::Job().Files.Title = "listing test";
    slot(1).Value = 1.3f;
  }
  // Lays out one phase with indices 1 i 1 and code 1 from rows of FF, CORR, observation and sigma.
  // With the scale of 1.3 from SetUp, the calculated intensity of a row is 1.3 * FF * CORR.
  void fill(const std::vector<std::array<float, 4>>& ff_corr_fobs_sigm, int ipow) {
    job::Phase_Pattern(kPhase, kPattern).iPow = ipow;
    std::vector<Row> rows;
    for (std::size_t i = 0; i < ff_corr_fobs_sigm.size(); ++i)
      rows.push_back({{1, int(i), 1}, 1, 0, ff_corr_fobs_sigm[i][2], ff_corr_fobs_sigm[i][3]});
    set_rows(rows);
    auto& a = job::Job().Arrays;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const auto ri = reflections::Row_Index(top_row(int(i)), kPattern);
      a.FF(ri) = ff_corr_fobs_sigm[i][0];
      a.CORR(ri) = ff_corr_fobs_sigm[i][1];
      // ASFA, BSFA and FHASEN are not derived from FF, so a record that took its value from the
      // wrong array shows up. ASFA also grows by 1 per row, which reveals swapped rows.
      a.ASFA(ri) = 1.5f + float(i);
      a.BSFA(ri) = -0.5f;
      a.FHASEN(ri) = 0.5f;
    }
  }
  // A file that cannot be opened yields an empty string, not an error, so a missing output appears
  // as a failed comparison in the caller.
  static std::string read(const std::string& name) {
    std::ifstream in(name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // A final newline does not add an empty last line, so the counts in the tests are counts of
  // written lines.
  static std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
};

TEST_F(Listings_Test, FourierRecordsOfAPowderGroupInSixForms) {
  fill({{10, 1, -1, 0}, {20, 1, -1, 0}, {30, 1, 120, 4}}, 2);
  const double sc = 1.3f;  // the scale as stored
  // The group's observed 120 is shared out in proportion to the calculated intensities, and the
  // scale is taken off: the members get squared amplitudes of 15.38, 30.77 and 46.15, which add up
  // to 120 / 1.3.
  const double G = sc * 60.0, ratio = std::sqrt(120.0 / G);
  // The sigma of an amplitude is sigma / (2 * observation) times the ratio, here 4 / 240 * 1.2403
  // = 0.0207, the same for all three members.
  const double sr = 4.0 / (2.0 * 120.0) * ratio;
  for (int fou : {1, 2, -3, 3, 4, 5, 6}) {
    SCOPED_TRACE(fou);
    job::Pattern(kPattern).Fou = fou;
    // |Fou| = 5 merges the file after the last phase: phase 1 of two here, so the records stay.
    job::Job().Control.Nph = std::abs(fou) == 5 ? 2 : 1;
    // A new capture for each form, closed again before the next, so that the record count below
    // covers one form only.
    ASSERT_EQ(tio::open_unit_capture(reflections::kFourierUnit), 0);
    SX_Reflection_List(kPattern, kPhase, 1, 1);
    std::vector<std::string> rec = lines(tio::captured_text(reflections::kFourierUnit));
    tio::close_unit(reflections::kFourierUnit);
    // Only forms 1 and 2 begin with a phase line; it is removed so that record i belongs to member
    // i in every form.
    if (std::abs(fou) < 3) {
      ASSERT_FALSE(rec.empty());
      EXPECT_EQ(rec[0].substr(0, 16), " Phase no.:   1 ");
      rec.erase(rec.begin());
    }
    ASSERT_EQ(rec.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      // Sigma is divided by the scale and kept at no less than a thousandth of the amplitude. Here
      // 0.0207 / 1.3 = 0.0159 wins for each member, as the largest amplitude, 6.79, gives a floor
      // of only 0.0068.
      const double fc = std::sqrt(10.0 * (i + 1)), fo = fc * ratio, sfo = std::max(0.001 * fo, sr / sc);
      // Form 1 writes the indices five wide, the other forms four wide.
      const std::string h = fou == 1 ? "    1" + tio::fmt_i(i, 5) + "    1" : "   1" + tio::fmt_i(i, 4) + "   1";
      // The phase is stored in radians and written in degrees: 0.5 becomes 28.6479. The float
      // arithmetic keeps the rounding of a single-precision conversion.
      const double phi = 0.5f * 57.29578f;
      std::string want;
      switch (std::abs(fou)) {
        case 1: want = h + tio::fmt_f(fc, 10, 4) + tio::fmt_f(phi, 10, 4) + tio::fmt_f(fo, 10, 4) + tio::fmt_f(sfo, 10, 4); break;
        case 2: want = h + tio::fmt_f(fo, 8, 2) + tio::fmt_f(sfo, 8, 2); break;
        // This form takes both parts from ASFA and BSFA, not from FF and the phase; the sign of
        // Fou makes no difference to the record.
        case 3:
          want = h + tio::fmt_f(1.5 + i, 10, 4) + tio::fmt_f(-0.5, 10, 4) + tio::fmt_f(fo, 10, 4) +
                 tio::fmt_f(reflections::REFS(top_row(i), 4, kPattern), 8, 5);
          break;
        case 4: want = h + tio::fmt_f(fo, 12, 4) + tio::fmt_f(fc, 12, 4) + tio::fmt_f(phi, 12, 4) + "         "; break;
        case 5:
          want = h + tio::fmt_f(fc, 14, 6) + tio::fmt_f(phi, 14, 6) + tio::fmt_f(fo, 14, 6) + tio::fmt_f(sfo, 14, 6) +
                 tio::fmt_f(reflections::REFS(top_row(i), 4, kPattern), 14, 6) + "         ";
          break;
        default:
          // The observed amplitude is split into its real and imaginary parts with the phase still
          // in radians.
          want = h + tio::fmt_f(fo * std::cos(0.5), 14, 6) + tio::fmt_f(fo * std::sin(0.5), 14, 6) + tio::fmt_f(sfo, 14, 6) +
                 "         ";
      }
      EXPECT_EQ(rec[static_cast<std::size_t>(i)], want) << i;
    }
  }
  // Fou = 2 checked by hand: F_o of the first member sqrt(10 * 120 / 78) = 3.92, sigma 4 / 240 * 1.2403 / 1.3 = 0.02.
  job::Pattern(kPattern).Fou = 2;
  ASSERT_EQ(tio::open_unit_capture(reflections::kFourierUnit), 0);
  SX_Reflection_List(kPattern, kPhase, 1, 1);
  EXPECT_EQ(lines(tio::captured_text(reflections::kFourierUnit))[1], "   1   0   1    3.92    0.02");
  tio::close_unit(reflections::kFourierUnit);
}

TEST_F(Listings_Test, ClosingObservationAtZeroGivesZeroWithTheSigmaAtZeroIntensity) {
  // A single row closing at 0 would make the usual sigma, with the observation as divisor,
  // infinite. The expected value uses sigma, scale and CORR only, so FF = 25 has no part in it.
  fill({{25, 0.8f, 0, 4}}, 0);
  job::Pattern(kPattern).Fou = 2;
  ASSERT_EQ(tio::open_unit_capture(reflections::kFourierUnit), 0);
  SX_Reflection_List(kPattern, kPhase, 1, 1);
  const auto rec = lines(tio::captured_text(reflections::kFourierUnit));
  ASSERT_EQ(rec.size(), 2u);
  // sqrt(4 / (1.3 * 0.8)) = 1.96.
  EXPECT_EQ(rec[1], "   1   0   1    0.00    1.96");
  tio::close_unit(reflections::kFourierUnit);
}

TEST_F(Listings_Test, SortedProfileFileReadsBackInAscendingSinThetaOverLambda) {
  fill({{120, 1, 150, 8}, {40, 1, 48, 4}, {310, 1, 350, 15}, {12, 1, 20, 3}}, 0);
  auto& a = job::Job().Arrays;
  const std::vector<std::array<int, 3>> hkl = {{2, 1, 0}, {1, 0, 0}, {0, 0, 2}, {1, 1, 1}};
  for (int i = 0; i < 4; ++i) {
    const int r = top_row(i);
    // fill has given the rows the indices 1 i 1. The code and column 4 of REFS are replaced
    // together, because the sort key must belong to the indices that are printed.
    a.IREFS(reflections::Row_Index(r, kPattern)) = reflections::Reflection_Code(kPhase, 1, hkl[std::size_t(i)][0], hkl[std::size_t(i)][1], hkl[std::size_t(i)][2]);
    reflections::REFS(r, 4, kPattern) = static_cast<float>(std::sqrt(s2_of(hkl[std::size_t(i)])));
  }
  job::Pattern(kPattern).Prf = 1;
  // The first four characters, COMM, are dropped in the file, so the first line keeps the two
  // blanks before the word.
  job::Job().Files.Title = "COMM  sorted";
  SX_Reflection_List(kPattern, kPhase, 1, 1);
  const std::string name = "job.prf";  // phase 1 keeps the plain name
  const auto l = lines(read(name));
  // A title line, a column header and four reflections; the file text is added to the message on
  // failure.
  ASSERT_EQ(l.size(), 6u) << read(name);
  EXPECT_EQ(l[0], "  sorted");
  EXPECT_EQ(l[1].substr(0, 13), " Sinthet/lamb");
  double last = -1.0;
  for (std::size_t i = 2; i < l.size(); ++i) {
    std::istringstream in(l[i]);
    double s, obs, calc, sig, dev;
    int h, k, ll, v;
    ASSERT_TRUE(in >> s >> obs >> calc >> sig >> dev >> h >> k >> ll >> v) << l[i];
    // Equal values are allowed, since the order of reflections with the same key is not at issue.
    EXPECT_GE(s, last);
    last = s;
    // The columns are rounded in print, hence the wide bound. The first row filled has (150 - 156)
    // / 8 = -0.75.
    EXPECT_NEAR(dev, (obs - calc) / sig, 0.01);
  }
}

TEST_F(Listings_Test, BadReflectionFileKeepsEveryPhaseUnderItsOwnHeader) {
  fill({{100, 1, 100, 1}, {100, 1, 160, 1}, {100, 1, 131, 1}}, 0);
  // Phase 2 below phase 1: two rows with deviations 20 and 1.
  job::Job().Control.Nph = 2;
  auto& a = job::Job().Arrays;
  reflections::Nrefl_Int(2, kPattern) = 2;
  const int off = reflections::Integrated_Block_Offset(2, kPattern);
  // Phase 2 has its own scale of 1, so its calculated intensity is 30, while phase 1 keeps 1.3 and
  // gives 130.
  job::Job().Phase_Parameters.slot(2, kPattern, 1).Value = 1.0f;
  job::Phase_Pattern(2, kPattern).Irf = 4;
  const float fobs2[2] = {50.0f, 31.0f};
  for (int i = 0; i < 2; ++i) {
    // The first observation goes into the highest row of the block: off + 2, then off + 1.
    const int r = off + 2 - i;
    const auto ri = reflections::Row_Index(r, kPattern);
    a.IREFS(ri) = reflections::Reflection_Code(2, 1, 0, 0, i + 1);
    a.ICOD(ri) = 1;
    // IWW is indexed directly with zero-based row and pattern, unlike the neighbouring arrays,
    // which go through Row_Index.
    a.IWW(static_cast<std::size_t>(r - 1), kPattern - 1) = 0;
    a.IHKL(ri) = 0;
    a.FF(ri) = 30.0f;
    a.CORR(ri) = 1.0f;
    a.FOBS(ri) = fobs2[i];
    a.SIGM(ri) = 1.0f;
  }
  // Mode 0 runs for both phases before mode 1, so the largest deviation of each is recorded before
  // any list is written. The limits stay separate: 0.6 * 30 = 18 for phase 1 and 0.6 * 20 = 12 for
  // phase 2.
  for (int k = 1; k <= 2; ++k) SX_Reflection_List(kPattern, k, 0, 0);
  for (int k = 1; k <= 2; ++k) SX_Reflection_List(kPattern, k, 1, 1);
  const auto l = lines(read("job_bad_refl.hkl"));
  // Phase 1: deviations -30, 30, 1 (max 30): two bad. Phase 2: 20, 1 (max 20): one bad.
  const std::vector<std::string> expected = {
      "  LIST OF REFLECTIONS WITH DELTA/SIGMA > 0.60*max(DELTA/SIGMA)",
      "  ------------------------------------------------------------",
      "  => VMF-file:job.vmf",
      "  => Phase:  1  Pattern:  2",
      "  => F2cal= scale*Corr*F2",
      "   h   k   l ivk   cod      F2obs         F2cal       Dif/sig   ",
      "   1   0   1   0     1     100.0000     130.0000      -30.0000",
      "   1   1   1   0     1     160.0000     130.0000       30.0000",
      "  => Phase:  2  Pattern:  2",
      "  => F2cal= scale*Corr*F2",
      "   h   k   l ivk   cod      F2obs         F2cal       Dif/sig   ",
      "   0   0   1   0     1      50.0000      30.0000       20.0000",
  };
  // Comparing the whole file also shows that the title lines appear once, and that phase 2 was
  // appended without replacing phase 1.
  EXPECT_EQ(l, expected);
}

}  // namespace
}  // namespace refine::integrated::test

namespace refine::integrated::test {
namespace {

// The listing lines of the other data kinds (the lines after the two header lines).
struct Kind_Case {
  const char* name;
  // These three together choose the kind of data: 1, 0, 0 for grouped intensities, 2, 0, 0 for
  // constant wavelength and 0, 2, 10 for flipping ratios.
  int ipow, itypdata, jbt;
  std::vector<std::array<float, 4>> rows;  // FF, CORR, FOBS, SIGM
  std::vector<std::string> expected;
};
void PrintTo(const Kind_Case& c, std::ostream* os) { *os << c.name; }
class Kind_Test : public Listings_Test, public ::testing::WithParamInterface<Kind_Case> {};

TEST_P(Kind_Test, ListingLines) {
  const Kind_Case& c = GetParam();
  job::Phase_Pattern(kPhase, kPattern).Itypdata = c.itypdata;
  job::Phase(kPhase).Jbt = c.jbt;
  fill(c.rows, c.ipow);
  ASSERT_EQ(tio::open_unit_capture(7), 0);
  SX_Reflection_List(kPattern, kPhase, 1, 1);
  auto l = lines(tio::captured_text(7));
  tio::close_unit(7);
  // Checked before indexing, as the two header lines come first; further lines after the expected
  // ones are allowed.
  ASSERT_GE(l.size(), 2 + c.expected.size());
  for (std::size_t i = 0; i < c.expected.size(); ++i) {
    // Up to the magnetic columns (zeros here) and the extra text.
    EXPECT_EQ(l[2 + i].substr(0, c.expected[i].size()), c.expected[i]) << i;
  }
}

// In both grouped kinds two rows give three lines, because the closing row adds one with 50
// against 1.3 * (10 + 20) = 39 and the deviation (50 - 39) / 2 = 5.5. Flipping ratios are compared
// without the scale: (1.2 - 1.1) / 0.05 = 2.
const Kind_Case kKindCases[] = {
    {"grouped_intensities",
     1, 0, 0,
     {{10, 1, -1, 1}, {20, 1, 50, 2}},
     {// member: h k l v, code I6, 13X, I_r F13.4, mag F14.4, 14X, CORR F12.5, flag, s F14.5, lambda/2 F14.5
      "   1   0   1   0     1                   13.0000        0.0000                   1.00000          ",
      // closing line 1 as a member line, line 2: 22X, Fobs, G, 14X, D
      "   1   1   1   0     1                   26.0000        0.0000                   1.00000          ",
      "                            50.0000      39.0000                      5.5000"}},
    {"constant_wavelength_powder",
     2, 0, 0,
     {{10, 1, -1, 1}, {20, 1, 50, 2}},
     {// member: h k l v, Mult I6, 13X, I_r, mag, 20X, FF F14.4, CORR F14.4, s F14.5
      "   1   0   1   0     0                   13.0000        0.0000                           10.0000        1.0000",
      "   1   1   1   0     0                   26.0000        0.0000                           20.0000        1.0000",
      "                            50.0000      39.0000                      5.5000     "}},
    {"flipping_ratios",
     0, 2, 10,
     {{1.1f, 1, 1.2f, 0.05f}},
     {// h k l v, code I6, Fobs, FF, D_f, GGI, CCI, ASFA, BSFA, CORR (8 F12.4), flag
      "   1   0   1   0     1      1.2000      1.1000      2.0000      0.0000      0.0000      1.5000     -0.5000      1.0000     "}},
};
INSTANTIATE_TEST_SUITE_P(Kinds, Kind_Test, ::testing::ValuesIn(kKindCases),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace refine::integrated::test

namespace refine::integrated::test {
namespace {

TEST_F(Listings_Test, FlippingRatioFileKeepsEveryPhase) {
  fill({{1.1f, 1, 1.2f, 0.05f}, {0.9f, 1, 0.8f, 0.05f}}, 0);
  job::Pattern(kPattern).Hkl = 2;
  job::Job().Control.Nph = 2;
  for (int k = 1; k <= 2; ++k) {
    job::Phase(k).Jbt = 10;
    job::Phase_Pattern(k, kPattern).Itypdata = 2;
    job::Phase_Pattern(k, kPattern).Irf = 4;
  }
  // Phase 2: one row below phase 1's.
  auto& a = job::Job().Arrays;
  reflections::Nrefl_Int(2, kPattern) = 1;
  // A block of one row, so its only row is the offset plus 1.
  const int r2 = reflections::Integrated_Block_Offset(2, kPattern) + 1;
  const auto ri = reflections::Row_Index(r2, kPattern);
  a.IREFS(ri) = reflections::Reflection_Code(2, 1, 0, 0, 3);
  a.ICOD(ri) = 1, a.FF(ri) = 1.3f, a.CORR(ri) = 1.0f, a.FOBS(ri) = 1.25f, a.SIGM(ri) = 0.05f;
  for (int k = 1; k <= 2; ++k) SX_Reflection_List(kPattern, k, 1, 1);
  const auto l = lines(read("job.hkl"));
  // Two heading lines per phase plus its rows: 4 for phase 1 and 3 for phase 2. A file reopened
  // from scratch for phase 2 would hold only 3.
  ASSERT_EQ(l.size(), 7u) << read("job.hkl");
  EXPECT_EQ(l[0], " => Flipping Ratios (I+/I-): phase  1 pattern  2");
  EXPECT_EQ(l[1].substr(0, 20), "   h   k   l   cod  ");
  EXPECT_EQ(l[2].substr(0, 46), "   1   0   1     1      1.2000      1.1000    ");
  EXPECT_EQ(l[4], " => Flipping Ratios (I+/I-): phase  2 pattern  2");
  EXPECT_EQ(l[6].substr(0, 46), "   0   0   3     1      1.2500      1.3000    ");
}

TEST_F(Listings_Test, SatelliteLinesAndTheFundamentalSatelliteSplitOfModeOne) {
  // With the scale of 1.3 the calculated intensities are 130 and 52; the second row is made the
  // satellite below.
  fill({{100, 1, 150, 8}, {40, 1, 48, 4}}, 0);
  job::Phase(kPhase).Nvk = 1;
  codes::Phase_Areas(kPhase).Vectors[1].K = {job::Parameter_Slot{0.5f}, {0.0f}, {0.0f}};
  auto& a = job::Job().Arrays;
  a.IHKL(reflections::Row_Index(top_row(1), kPattern)) = 1;
  auto& pp = job::Phase_Pattern(kPhase, kPattern);
  // The sums are set by hand, as fill does not form them; the total must equal fundamental plus
  // satellite, 150 + 48 = 198.
  pp.SumF2_Obs = 198, pp.SumF_Obs = std::sqrt(150.0f) + std::sqrt(48.0f);
  pp.SumF2_Obs_Fund = 150, pp.SumF_Obs_Fund = std::sqrt(150.0f);
  pp.SumF2_Obs_Sat = 48, pp.SumF_Obs_Sat = std::sqrt(48.0f);
  pp.Nobs_Int = 2;
  ASSERT_EQ(tio::open_unit_capture(8), 0);
  SX_Reflection_List(kPattern, kPhase, 1, 1);
  const auto l = lines(tio::captured_text(8));
  tio::close_unit(8);
  // Four heading lines, the first of them empty, five lines of overall factors, then three
  // fundamental and three satellite lines, so the split starts at index 9.
  ASSERT_EQ(l.size(), 4u + 5u + 6u);
  // |150 - 130| / 150 = 13.3 %, |48 - 52| / 48 = 8.33 %.
  EXPECT_EQ(l[9], " =>    RF2 - fundamental reflections:   13.3    ");
  EXPECT_EQ(l[12], " =>    RF2 - satellite   reflections:   8.33    ");
  // RF2w is the third line of the fundamental group, whereas in the overall block it directly
  // follows RF2.
  EXPECT_EQ(l[11].substr(0, 37), " =>    RF2w- fundamental reflections:");
}

}  // namespace
}  // namespace refine::integrated::test
