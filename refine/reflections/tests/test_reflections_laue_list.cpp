// The Laue listing of a phase: its headers and row layouts, the agreement
// factors recomputed from the listed rows, the Fourier reflection lines, the
// correction list, the on-line plot bound and the undefined factors.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "refine/reflections/tests/test_reflections_laue_support.h"

namespace refine::reflections::test {
namespace {

namespace tio = tavelox::textio;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream ss(text);
  for (std::string l; std::getline(ss, l);) out.push_back(l);
  return out;
}

float dspacing(int h, int k, int l) {
  return 1.0f / std::sqrt(static_cast<float>(h * h) / 25.0f + static_cast<float>(k * k) / 36.0f +
                          static_cast<float>(l * l) / 49.0f);
}

class Laue_Listing : public Laue_Test {
 protected:
  void SetUp() override {
    Laue_Test::SetUp();
    job::Job_Data& j = job::Job();
    set_phase(1, "P 1", {5.0f, 6.0f, 7.0f, 90.0f, 90.0f, 90.0f});
    job::Phase(1).Nat = 1;
    job::Phase(1).Nsym = 1;
    job::Species_Table(1).Species_Record[0][8] = 2.0f;
    job::Species_Table(1).Atom_Species[0] = 1;
    job::Atom(1).P = {};
    job::Atom(1).P[4] = 1.0f;
    job::Atom(1).N[0] = 1;  // one refined atom parameter
    j.Control.Cry = 1;
    j.Control.Refined_Parameter_Count = 1;
    j.Phase_Parameters.slot(1, 1, 1).Value = 2.0f;
    auto L = [](int h, int k, int l, float f2, float s, float lam) { return line(h, k, l, f2, s, dspacing(h, k, l), 0.0f, lam); };
    laue_file(L(1, 0, 0, -1.0f, 1.0f, 2.0f) + L(2, 0, 0, 30.0f, 2.0f, 1.0f) + L(0, 1, 1, 40.0f, 3.0f, 1.5f) +
              L(1, 1, 1, 1.0f, 5.0f, 2.5f) + L(2, 1, 1, 60.0f, 3.0f, 2.2f));
    listing_of([] { Read_Laue_Intensities(1, 1); });
    listing_of([] { Laue_Wavelength_Setup(); });
    Laue_Intensities_Calc(1, 1);
  }
};

TEST_F(Laue_Listing, RowsFactorsFourierLinesAndCorrectionList) {
  job::Pattern(1).Fou = 2;
  Laue_Reflection_List(1, 1, 2, 0);
  tio::open_unit_capture(8);
  tio::open_unit_capture(9);
  const std::string out = listing_of([] { Laue_Reflection_List(1, 1, 1, 0); });
  const std::string sum = tio::captured_text(8), fou = tio::captured_text(9);
  tio::close_unit(8);
  tio::close_unit(9);
  const auto L = lines_of(out);
  ASSERT_GE(L.size(), 8u) << out;
  // A Laue row keeps no text of its own: the member rows end in blanks, and
  // neither the listing nor anything else holds a NUL.
  EXPECT_EQ(out.find('\0'), std::string::npos);
  EXPECT_EQ(L[0], " => Ical= scale*Corr*F2=scale*Lp*Flux*Abs*Eff*Ext*F2");
  EXPECT_EQ(L[1], "   h   k   l ivk   cod      Iobs         Ical       Ical(mag)     Dif/sig  Flux.Ext.Abs.Eff    "
                  "Sinthet/lamb     Lambda ");
  auto& a = arrays();
  // The member row (1 0 0): no Iobs, 13 blanks in its place; flag blank.
  const std::string& m = L[2];
  ASSERT_GE(m.size(), 22u + 13u + 13u);
  EXPECT_EQ(m.substr(0, 22), "   1   0   0   0     1");
  EXPECT_EQ(m.substr(22, 13), std::string(13, ' '));
  const float ical_member = 2.0f * a.FF(ri(200)) * a.CORR(ri(200));
  EXPECT_EQ(m.substr(35, 13), tio::fmt_f(ical_member, 13, 4));
  // Observation rows: Iobs, Ical, Imag, Dif/sig, CORR, flag, s, lambda.
  double chi = 0.0, sdI = 0.0;
  int observed = 0;
  for (int row = 199, k = 3; row >= 196; --row, ++k) {
    const std::string& l = L[static_cast<std::size_t>(k)];
    SCOPED_TRACE(l);
    ASSERT_EQ(l.size(), 22u + 13 + 13 + 14 + 14 + 12 + 5 + 14 + 14);
    const double r = std::stod(l.substr(62, 14));
    const std::string flag = l.substr(88, 5);
    EXPECT_EQ(l.substr(22, 13), tio::fmt_f(a.FOBS(ri(row)), 13, 4));
    if (flag == "     ") {
      ++observed;
      chi += r * r;
      sdI += std::fabs(r) * a.SIGM(ri(row));
    } else {
      EXPECT_EQ(flag, " Excl");
      EXPECT_EQ(r, 0.0);
    }
  }
  EXPECT_EQ(observed, 3);
  const auto& pp = job::Phase_Pattern(1, 1);
  EXPECT_NEAR(pp.Chi2_Intens, chi / (pp.Nobs_Int - 1), 1e-3 * chi);
  EXPECT_NEAR(pp.R_Bragg, 100.0 * sdI / pp.SumF2_Obs, 1e-3);
  EXPECT_NE(out.find(" =>    Chi2(Intens): " + tio::fmt_g(pp.Chi2_Intens, 10, 3)), std::string::npos) << out;
  EXPECT_NE(out.find("     R-Factors and Chi2 for Integrated Intensity Pattern #  1"), std::string::npos);
  EXPECT_NE(sum.find(" => Phase:  1\n =>    RF2 -factor : " + tio::fmt_g(pp.R_Bragg, 10, 3)), std::string::npos) << sum;
  // Fourier lines: every row with ICOD != 0, observed or not; the group's Fo in proportion to sqrt(FF).
  const auto F = lines_of(fou);
  ASSERT_EQ(F.size(), 2u + 5u) << fou;
  EXPECT_EQ(F[0], " Phase no.:   1");
  const double fo1 = std::stod(F[2].substr(12, 8)), fo2 = std::stod(F[3].substr(12, 8));
  EXPECT_NEAR(fo1 / fo2, std::sqrt(a.FF(ri(200)) / a.FF(ri(199))), 2e-2 * fo1 / fo2);
  EXPECT_EQ(F[2].substr(0, 12), "   1   0   0");
  // The correction list in ascending wavelength.
  const auto C = lines_of(read_file("correction_file.inf"));
  ASSERT_EQ(C.size(), 6u);
  EXPECT_EQ(C[0], "   h   k   l      Lambda        Flux   Absorption   Efficiency   Extinction");
  EXPECT_EQ(C[1].substr(12, 12), "     1.00000");
  EXPECT_EQ(C[5].substr(12, 12), "     2.50000");
  EXPECT_TRUE(exists("job_bad_refl.hkl"));
}

TEST_F(Laue_Listing, ZeroSumsAndTooFewObservationsAreUndefinedNotNaN) {
  auto& pp = job::Phase_Pattern(1, 1);
  pp.SumF2_Obs = 0.0f;
  pp.SumF_Obs = 0.0f;
  pp.Nobs_Int = 1;  // no more than the one refined atom parameter
  tio::open_unit_capture(8);
  listing_of([] { Laue_Reflection_List(1, 1, 1, 0); });
  const std::string sum = tio::captured_text(8);
  tio::close_unit(8);
  EXPECT_NE(sum.find(" =>    RF2 -factor :  undefined"), std::string::npos) << sum;
  EXPECT_NE(sum.find(" =>    RF  -factor :  undefined"), std::string::npos) << sum;
  EXPECT_NE(sum.find(" =>    Chi2(Intens):  undefined"), std::string::npos) << sum;
  EXPECT_EQ(sum.find("NaN"), std::string::npos);
  EXPECT_EQ(pp.Chi2_Intens, 0.0f);
}

TEST_F(Laue_Listing, OnlinePlotGetsAtMostMaxPointPoints) {
  job::Pattern(1).Ls2 = 4;
  job::Job().Sizes.MaxPOINT = 2;
  Laue_Reflection_List(1, 1, 2, 7);
  EXPECT_EQ(job::Job().Sizes.NPTS[0], 2);
  bool plotted = false;
  for (const auto& c : job::test::recorder().calls())
    plotted = plotted || (c.kind == job::Front_End_Call_Kind::Online_Plot && c.iv == 7);
  EXPECT_TRUE(plotted);
}

}  // namespace
}  // namespace refine::reflections::test

namespace refine::reflections::test {
namespace {

// The five layouts of the Fourier reflection file: widths, indices and the
// calculated amplitude sqrt(FF) where the layout carries it.
struct Fou_Case {
  int fou;
  std::size_t width;    // characters of a line
  std::size_t fc_at;    // column of Fc (npos: not written)
  std::size_t fc_width;
  int index_width;
};
void PrintTo(const Fou_Case& c, std::ostream* os) { *os << "Fou " << c.fou; }

class Laue_Fourier_Layouts : public Laue_Listing, public ::testing::WithParamInterface<Fou_Case> {};

TEST_P(Laue_Fourier_Layouts, LinesOfEveryContributingRow) {
  const Fou_Case& c = GetParam();
  job::Pattern(1).Fou = c.fou;
  tio::open_unit_capture(9);
  listing_of([] { Laue_Reflection_List(1, 1, 1, 0); });
  const auto F = lines_of(tio::captured_text(9));
  tio::close_unit(9);
  const std::size_t head = c.fou <= 2 ? 2 : 0;
  ASSERT_EQ(F.size(), head + 5u);
  auto& a = arrays();
  for (int row = 200, k = 0; row >= 196; --row, ++k) {
    const std::string& l = F[head + static_cast<std::size_t>(k)];
    SCOPED_TRACE(l);
    EXPECT_EQ(l.size(), c.width);
    const auto H = Decode_Reflection_Code(a.IREFS(ri(row))).H;
    const int w = c.index_width;
    std::string idx;
    for (int h : H) idx += tio::fmt_i(h, w);
    EXPECT_EQ(l.substr(0, static_cast<std::size_t>(3 * w)), idx);
    if (c.fc_at != std::string::npos) {
      EXPECT_NEAR(std::stod(l.substr(c.fc_at, c.fc_width)), std::sqrt(a.FF(ri(row))), 1e-3);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, Laue_Fourier_Layouts,
                         ::testing::Values(Fou_Case{1, 55, 15, 10, 5}, Fou_Case{2, 28, std::string::npos, 0, 4},
                                           Fou_Case{3, 50, std::string::npos, 0, 4}, Fou_Case{4, 48, 24, 12, 4},
                                           Fou_Case{5, 82, 12, 14, 4}));

}  // namespace
}  // namespace refine::reflections::test

namespace refine::reflections::test {
namespace {

TEST_F(Laue_Listing, ModifiedWeightsAreThoseTheRefinementMinimises) {
  job::Pattern(1).Iwg = 2;
  const auto L = lines_of(listing_of([] { Laue_Reflection_List(1, 1, 1, 0); }));
  ASSERT_GE(L.size(), 4u);
  auto& a = arrays();
  // Row 199 closes the group of rows 200 and 199 (scale 2).
  const double G = 2.0 * (a.FF(ri(200)) * a.CORR(ri(200)) + a.FF(ri(199)) * a.CORR(ri(199)));
  const double Y = a.FOBS(ri(199)), s = a.SIGM(ri(199)), P = (2.0 * G + Y) / 3.0;
  const double r = (Y - G) / std::sqrt(s * s + 0.01 * P * P);
  EXPECT_NEAR(std::stod(L[3].substr(62, 14)), r, 1e-4 + 1e-4 * std::fabs(r)) << L[3];
}

}  // namespace
}  // namespace refine::reflections::test
