// The microstructure file: integral breadths of TCH pseudo-Voigt profiles
// against numerical integration (scipy, scripts/results/microstructure_
// breadths.py), the De Keijser breadth with no Lorentzian part, a whole line
// against the same script, the resolution-limited and no-size cases, the
// header and both summaries checked by hand, and the zero spread of an
// isotropic model over many reflections.
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundations/textio_units.h"
#include "refine/profiles/profiles_functions.h"
#include "refine/results/tests/test_results_files_support.h"

namespace refine::results {
namespace {

namespace tx = tavelox::textio;
using files_test::Refl;

// One pair of Gaussian and Lorentzian widths with its expected total width, mixing and integral
// breadth. At eta 1 the breadth is pi/2 times the width, so 0.15 gives 0.2356; at eta near 0 the
// factor is about 1.0645, so 0.1 gives 0.1064.
struct Breadth_Case {
  float hg, hl, h, eta, beta;
};
// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of the case
// type; without it a failure prints raw bytes.
void PrintTo(const Breadth_Case& c, std::ostream* os) { *os << "HG " << c.hg << " HL " << c.hl; }
class Breadth_Test : public ::testing::TestWithParam<Breadth_Case> {};

// scipy 1.10.1, scripts/results/microstructure_breadths.py.
TEST_P(Breadth_Test, PseudoVoigtBreadthIsTheIntegratedOne) {
  const auto& c = GetParam();
  float h = 0.0f, eta = 0.0f;
  profiles::TCH_FWHM_Eta(c.hg, c.hl, h, eta);
  EXPECT_NEAR(h, c.h, 2e-6f);
  EXPECT_NEAR(eta, c.eta, 2e-6f);
  // The breadth is taken from the width and eta just computed, not from the tabulated ones, so
  // this checks the two functions chained. The small absolute term keeps the relative tolerance
  // from becoming too tight for narrow profiles.
  EXPECT_NEAR(Pseudo_Voigt_Breadth(h, eta), c.beta, 2e-6f * c.beta + 1e-7f);
}

// The first and fifth cases are the limits: with one part zero the total width equals the other
// part. The first expects eta 1e-06, which the absolute tolerance of 2e-6 cannot tell from zero.
INSTANTIATE_TEST_SUITE_P(Profiles, Breadth_Test,
                         ::testing::Values(Breadth_Case{0.1f, 0.0f, 0.1f, 1e-06f, 0.106446736f},
                                           Breadth_Case{0.1f, 0.02f, 0.110826019f, 0.231630621f, 0.12748947f},
                                           Breadth_Case{0.08f, 0.08f, 0.130771428f, 0.682539192f, 0.178466037f},
                                           Breadth_Case{0.03f, 0.12f, 0.127395119f, 0.956240191f, 0.196031392f},
                                           Breadth_Case{0.0f, 0.15f, 0.15f, 1.0f, 0.235619449f},
                                           Breadth_Case{0.25f, 0.4f, 0.524998881f, 0.812942244f, 0.757285504f}));

TEST(De_Keijser_Test, NoLorentzianPartGivesTheGaussianBreadth) {
  for (float bg : {1.0e-3f, 0.5f, 2.0f}) EXPECT_FLOAT_EQ(De_Keijser_Breadth(bg, 0.0f), bg);
  // No Gaussian part: the Lorentzian breadth.
  EXPECT_FLOAT_EQ(De_Keijser_Breadth(0.0f, 0.25f), 0.25f);
  // The Voigt breadth lies between the larger part and their sum.
  const float b = De_Keijser_Breadth(1.0f, 1.0f);
  EXPECT_GT(b, 1.0f);
  EXPECT_LT(b, 2.0f);
}

// Both parts present: within the one per cent the De Keijser approximation
// claims of the exact Voigt breadth (scipy 1.10.1, scripts/results/
// microstructure_voigt_breadths.py), from nearly Gaussian to nearly Lorentzian.
struct Voigt_Case {
  float bg, bl;
  double beta;
};
void PrintTo(const Voigt_Case& c, std::ostream* os) { *os << "betaG " << c.bg << " betaL " << c.bl; }
class De_Keijser_Voigt_Test : public ::testing::TestWithParam<Voigt_Case> {};

// The tolerance is relative: for equal parts of 1 the result may differ from 1.7117 by about
// 0.017. The second check divides both parts by 1000 and scales the tolerance alike, so an
// absolute threshold inside the function would show up.
TEST_P(De_Keijser_Voigt_Test, WithinOnePerCentOfTheVoigtBreadth) {
  const auto& c = GetParam();
  EXPECT_NEAR(De_Keijser_Breadth(c.bg, c.bl), c.beta, 0.01 * c.beta);
  // Breadths scale: the same profile in other units.
  EXPECT_NEAR(De_Keijser_Breadth(1.0e-3f * c.bg, 1.0e-3f * c.bl), 1.0e-3 * c.beta, 1.0e-5 * c.beta);
}

// The ratio of Lorentzian to Gaussian breadth runs from 0.05 to 50 over these cases.
INSTANTIATE_TEST_SUITE_P(Profiles, De_Keijser_Voigt_Test,
                         ::testing::Values(Voigt_Case{1.0f, 0.05f, 1.0320469}, Voigt_Case{1.0f, 0.3f, 1.19848528},
                                           Voigt_Case{1.0f, 1.0f, 1.71172791}, Voigt_Case{0.4f, 1.0f, 1.18740593},
                                           Voigt_Case{0.1f, 1.0f, 1.01524931}, Voigt_Case{2.0f, 0.5f, 2.32880141},
                                           Voigt_Case{0.02f, 1.0f, 1.00062753}));

// One 2theta pattern (lambda 1.54056), phase 1 with function 7, reflection
// (1 1 1) at 40 degrees with HGo 0.12 over HGi 0.08 and HLo 0.09 over HLi 0.03.
class Microstructure_Test : public ::testing::Test {
 protected:
  // The arrays have to be allocated before the reflection and its widths are stored. Index 0 of
  // the arrays is reflection 1 of pattern 1.
  void SetUp() override {
    files_test::allocate_arrays(4, 4);
    auto& jb = job::Job();
    jb.Control.Nph = 1;
    jb.Files.Control_Code = "si";
    jb.Files.Date_Line = "Date: 27/12/2026  Time: 11:00:00.000";
    auto& p = job::Pattern(1);
    p.Uni = 0;
    p.Lambda1 = 1.54056f;
    job::Phase_Pattern(1, 1).Npr = 7;
    codes::Phase_Areas(1).Phase_Name_Line = "Silicon";
    // Bragg's law with theta 20, half of the 40 degrees, and the factor from degrees to radians.
    // It gives d = 2.2521, hence the 0.4440 printed as 1/d.
    const float d = 1.54056f / (2.0f * std::sin(20.0f * 0.017453292f));
    files_test::set_reflection(1, 1, Refl{.h = 1, .k = 1, .l = 1, .mult = 8, .H = 0.16f, .pos = 40.0f, .d = d});
    auto& a = jb.Arrays;
    a.HALFG(0) = 0.12f;
    // The instrumental Gaussian part is stored squared, 0.08 x 0.08, while the instrumental
    // Lorentzian part below is a plain width.
    a.GGI(0) = 0.0064f;
    a.HALFL(0) = 0.09f;
    a.CCI(0) = 0.03f;
    a.GAM(0) = 0.45f;
    P(3) = 0.001f;
    P(15) = 0.02f;
    P(16) = 0.05f;
    // A fatal failure here makes gtest skip the test body, so no test runs without its capture.
    ASSERT_EQ(tx::open_unit_capture(kMicUnit), 0);
  }
  // Returns a reference to the stored value of a parameter slot of pattern 1, phase 1, so the
  // tests assign model parameters through it.
  static float& P(int s) { return job::Job().Phase_Parameters.slot(1, 1, s).Value; }
  // Calls the overload that takes the sums one by one and reports through the two flags; it leaves
  // the counts Ns and Ne alone. The result is the last captured line, or an empty string if
  // nothing has been written.
  std::string line_of(Microstructure_Sums& sums, bool& no_size, bool& no_strain) {
    Write_Microstructure_Line(1, 1, 1234.5f, 1200.25f, sums.Size, sums.Strain, sums.Size2, sums.Strain2, no_size,
                              no_strain);
    const auto lines = files_test::captured_lines(kMicUnit);
    return lines.empty() ? std::string() : lines.back();
  }
};

TEST_F(Microstructure_Test, LineAgainstIntegratedBreadths) {
  Microstructure_Sums sums;
  // Both flags start at the opposite of the expected value, so the test fails if the call does not
  // set them.
  bool no_size = true, no_strain = true;
  const std::string s = line_of(sums, no_size, no_strain);
  EXPECT_FALSE(no_size);
  EXPECT_FALSE(no_strain);
  // scipy 1.10.1, scripts/results/microstructure_breadths.py ("one line").
  const double want[] = {0.444020542, 0.12,  0.08, 0.09, 0.03, 1.01358876, 1.00335749, 1.74135882, 2.12078867,
                         1123.85781,  2.44378705, 1,    1,    1,    40,         0.16,       0.45,       1234.5,
                         1200.25,     1.73087161};
  // 9F10.4, F10.2, F10.4, 3I6, 2X, 3F8.4, 2F10.2, F10.4
  const int widths[] = {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 6, 6, 6, 8, 8, 8, 10, 10, 10};
  const int decimals[] = {4, 4, 4, 4, 4, 4, 4, 4, 4, 2, 4, 0, 0, 0, 4, 4, 4, 2, 2, 4};
  // The widths add up to 184 columns. The length is asserted first because substr throws when its
  // start lies past the end of the string.
  ASSERT_EQ(s.size(), 90u + 20u + 18u + 2u + 24u + 30u);
  std::size_t at = 0;
  for (int f = 0; f < 20; ++f) {
    SCOPED_TRACE(f + 1);
    // Field 14, the angle, is the first of the three F8.4 fields; the two blanks of the 2X stand
    // before it, at column 128.
    if (f == 14) {
      EXPECT_EQ(s.substr(at, 2), "  ");
      at += 2;
    }
    // Fields are cut by width and not split at blanks, because a number that fills its field
    // leaves no blank before it.
    const std::string field = s.substr(at, static_cast<std::size_t>(widths[f]));
    at += static_cast<std::size_t>(widths[f]);
    // One unit of the last decimal, and a few for the single-precision size.
    const double unit = decimals[f] == 0 ? 0.0 : std::pow(10.0, -decimals[f]);
    // Integer fields have unit 0 and must match exactly. As a check of betaG: the square root of
    // 0.0144 - 0.0064 is 0.08944 degrees, times 1.0645 is 0.0952; in radians, times cos(theta) /
    // lambda and 1000, this is 1.0136.
    EXPECT_NEAR(std::strtod(field.c_str(), nullptr), want[f], f == 9 ? 0.05 : 1.01 * unit) << field;
  }
  EXPECT_NEAR(sums.Size, 1123.85781f, 0.05f);
  // The tolerance follows from that of the size: 2 x 1123.86 x 0.05 is about 112, rounded up to
  // 120.
  EXPECT_NEAR(sums.Size2, 1123.85781f * 1123.85781f, 120.0f);
  EXPECT_NEAR(sums.Strain, 2.44378705f, 2e-4f);
}

TEST_F(Microstructure_Test, ResolutionLimited) {
  // The observed Gaussian width is now below the instrumental 0.08. The line shows the difference
  // of squares, 0.0025 - 0.0064 = -0.0039, beside the Lorentzian difference 0.09 - 0.03 = 0.06.
  job::Job().Arrays.HALFG(0) = 0.05f;
  Microstructure_Sums sums;
  bool no_size = false, no_strain = false;
  EXPECT_EQ(line_of(sums, no_size, no_strain),
            "  0.4440  0.0500  0.0800  0.0900  0.0300 -0.0039  0.0600     1     1     1     0 <- Resolution limited");
  EXPECT_TRUE(no_size);
  EXPECT_TRUE(no_strain);
  // A limited reflection adds nothing to the sums, so it cannot pull down the averages.
  EXPECT_EQ(sums.Size, 0.0f);
  // A negative Lorentzian part alike.
  job::Job().Arrays.HALFG(0) = 0.12f;
  // Now 0.02 - 0.03 is negative while the Gaussian difference is positive again: one negative part
  // is enough. The overload taking the whole structure must then leave both counts at zero.
  job::Job().Arrays.HALFL(0) = 0.02f;
  Microstructure_Sums counted;
  Write_Microstructure_Line(1, 1, 1.0f, 1.0f, counted);
  EXPECT_EQ(counted.Ns, 0);
  EXPECT_EQ(counted.Ne, 0);
  EXPECT_NE(files_test::captured_lines(kMicUnit).back().find("<- Resolution limited"), std::string::npos);
}

TEST_F(Microstructure_Test, NoSizeParametersGive99999AndTheNoSizeSummary) {
  P(16) = 0.0f;  // Y
  Microstructure_Sums sums;
  Write_Microstructure_Line(1, 1, 1.0f, 1.0f, sums);
  const std::string s = files_test::captured_lines(kMicUnit).back();
  // The size is the tenth field, after nine fields of ten columns. The placeholder is printed but
  // not counted: Ns stays 0, while U and X still give a strain and Ne becomes 1.
  EXPECT_EQ(s.substr(90, 10), "  99999.00");
  EXPECT_EQ(sums.Ns, 0);
  EXPECT_EQ(sums.Ne, 1);
  Write_Microstructure_Summary(1, 1, sums);
  EXPECT_FALSE(tx::unit_is_open(kMicUnit));
}

TEST_F(Microstructure_Test, TimeOfFlightWritesNoLineUnlessLimited) {
  auto& p = job::Pattern(1);
  p.Uni = 1;
  auto& res = job::Resolution(1);
  res.Sig0_i = 4.0f;  // HGi = 2.35482 x 2
  job::Job().Arrays.HALFG(0) = 9.0f;  // a variance: HGo = 2.35482 x 3
  job::Job().Arrays.HALFL(0) = 1.0f;
  Microstructure_Sums sums;
  Write_Microstructure_Line(1, 1, 1.0f, 1.0f, sums);
  EXPECT_TRUE(tx::captured_text(kMicUnit).empty());
  // The reflection is counted although no line was written for it.
  EXPECT_EQ(sums.Ns, 1);  // flags clear
  // The variance 1 gives HGo 2.3548 against HGi 4.7096, and the difference of their squares is
  // -16.6355. HLi prints as 0.0000 although SetUp stored 0.03 in CCI.
  job::Job().Arrays.HALFG(0) = 1.0f;
  Write_Microstructure_Line(1, 1, 1.0f, 1.0f, sums);
  EXPECT_EQ(tx::captured_text(kMicUnit),
            "  0.4440  2.3548  4.7096  1.0000  0.0000-16.6355  1.0000     1     1     1     0 <- Resolution limited\n");
}

TEST_F(Microstructure_Test, HeaderRecords) {
  Write_Microstructure_Header(1, 1);
  const auto lines = files_test::captured_lines(kMicUnit);
  ASSERT_EQ(lines.size(), 51u);
  EXPECT_EQ(lines[0], "!  MICRO-STRUCTURAL ANALYSIS FROM ZENTHROP (still under development!)");
  EXPECT_EQ(lines[1], "!  ==================================================================");
  EXPECT_EQ(lines[2], "!  Pattern No:  1 Phase No:   1 Silicon                       ");
  // The code is padded with blanks to 512 characters, and the date line below to 70.
  EXPECT_EQ(lines[3], "!  Code of VMF-file: si" + std::string(510, ' '));
  EXPECT_EQ(lines[4], "!  Date and Time   : Date: 27/12/2026  Time: 11:00:00.000" + std::string(34, ' '));
  EXPECT_EQ(lines[6], "!  The values are given for each individual reflection in order to take into account eventual "
                      "anisotropic broadening");
  EXPECT_EQ(lines[7], "!  In some cases the comment \"<- Resolution limited\" appears, this means that the reflection "
                      "is not broadened");
  EXPECT_EQ(lines[15], "!  Strains are given in %% (x 10000) (Strain= e = 1/2 * beta * d)");
  EXPECT_EQ(lines[29], "!     betaVo, HpVo,  eta: Integral Breadth, FWHM and eta values of the total observed "
                       "pseudo-Voigt profile ");
  EXPECT_EQ(lines[50], "!    s=1/d     HGo       HGi       HLo       HLi       betaG     betaL      beta    betaVo  "
                       "App-size Max-strain    h     k     l     twtet/TOF       HpVo     eta     Icalc     Iobs   "
                       "Beta_TCH");
}

TEST_F(Microstructure_Test, HeaderOfOtherPatterns) {
  job::Pattern(1).Uni = 1;
  Write_Microstructure_Header(1, 1);
  EXPECT_EQ(tx::captured_text(kMicUnit), "!   Microstructural analysis not available at present for T.O.F.\n");
  // Opened anew so that the T.O.F. record above is not in the text checked for the next pattern
  // type, which must be empty.
  ASSERT_EQ(tx::open_unit_capture(kMicUnit), 0);
  job::Pattern(1).Uni = 2;
  Write_Microstructure_Header(1, 1);
  EXPECT_EQ(tx::captured_text(kMicUnit), "");
}

const std::string kNoSize =
    "  Average apparent size cannot be calculated (no size broadening)! \n"
    "  Possible reasons: (1) The broadening of reflections is resolution limited\n"
    "                    (2) No size parameter has been refined\n"
    "                    (3) The resolution function is not properly given\n";
const std::string kNoStrain =
    "\n"
    "  Average apparent strain cannot be calculated! \n"
    "  Possible reasons: (1) The broadening of reflections is resolution limited\n"
    "                    (2) No strain parameter has been refined\n"
    "                    (3) The resolution function is not properly given\n";
const std::string kSize = "  Average apparent size   and standard deviation (anisotropy):   1100.00 (   100.00)\n";
const std::string kStrain = "  Average maximum strain and standard deviation (anisotropy):   15.0000 (   5.0000)\n";

struct Summary_Case {
  const char* name;
  int npr;
  Microstructure_Sums sums;
  std::string text;
};
void PrintTo(const Summary_Case& c, std::ostream* os) { *os << c.name; }
// The summary closes its unit, so these cases write to a real file and read it back instead of
// using the capture.
class Microstructure_Summary_Test : public job::test::Temp_Dir_Test,
                                    public ::testing::WithParamInterface<Summary_Case> {};

// Sizes 1000 and 1200 (mean 1100, spread 100), strains 10 and 20 (15, 5).
TEST_P(Microstructure_Summary_Test, RecordsAndTheClose) {
  const auto& c = GetParam();
  job::Phase_Pattern(1, 1).Npr = c.npr;
  ASSERT_EQ(tx::open_unit(kMicUnit, "s.mic", tx::OpenMode::Write), 0);
  Write_Microstructure_Summary(1, 1, c.sums);
  // The unit must be closed in each case, also for the function other than 7, where the file stays
  // empty.
  EXPECT_FALSE(tx::unit_is_open(kMicUnit));
  EXPECT_EQ(read_file("s.mic"), c.text);
}

// Positional values: sums of size and strain, sums of their squares, then the two counts. For the
// size, 2.44e6 / 2 - 1100 x 1100 = 10000, whose root is 100; for the strain, 500 / 2 - 15 x 15 =
// 25, whose root is 5.
constexpr Microstructure_Sums kBoth{2200.0f, 30.0f, 2.44e6f, 500.0f, 2, 2};
constexpr Microstructure_Sums kNone{};
constexpr Microstructure_Sums kStrainOnly{0.0f, 30.0f, 0.0f, 500.0f, 0, 2};

INSTANTIATE_TEST_SUITE_P(Cases, Microstructure_Summary_Test,
                         ::testing::Values(Summary_Case{"both", 7, kBoth, "\n" + kSize + kStrain},
                                           Summary_Case{"neither", 7, kNone, "\n" + kNoSize + kNoStrain},
                                           Summary_Case{"no_size", 7, kStrainOnly, "\n" + kNoSize + kStrain},
                                           Summary_Case{"not_function_7", 9, kBoth, ""}),
                         [](const auto& p) { return std::string(p.param.name); });

// An isotropic model (Y, X and U only) gives every reflection the same size,
// 360 lambda / (pi^2 Y) = 1123.86 A (Scherrer), and the same strain 2.4438,
// so the spread over the directions is zero; 120 reflections, 2theta 20 to
// 139 degrees. Sums of about 1.5e8 in single precision left 1.62 A and
// 0.0028 here (1.4 to 3.7 A in refined corundum jobs).
TEST_F(Microstructure_Test, IsotropicModelHasNoSpread) {
  Microstructure_Sums sums;
  for (int k = 0; k < 120; ++k) {
    const float tt = 20.0f + static_cast<float>(k);
    const float d = 1.54056f / (2.0f * std::sin(0.5f * tt * 0.017453292f));
    // Reflection 1 is overwritten on each pass, so the 120 reflections fit in arrays allocated for
    // four, and the observed widths of SetUp serve for all of them.
    files_test::set_reflection(1, 1, Refl{.h = 1, .k = 1, .l = 1, .mult = 8, .H = 0.16f, .pos = tt, .d = d});
    Write_Microstructure_Line(1, 1, 1.0f, 1.0f, sums);
  }
  // Checked before the summary, since a reflection taken as resolution limited would drop out of
  // the averages unnoticed.
  ASSERT_EQ(sums.Ns, 120);
  ASSERT_EQ(sums.Ne, 120);
  // The summary closes its unit: into a file of its own.
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("mic_isotropic_" + std::to_string(::getpid()) + ".mic");
  // The capture from SetUp holds the unit and has to be released before the file can be opened on
  // it.
  ASSERT_EQ(tx::close_unit(kMicUnit), 0);
  ASSERT_EQ(tx::open_unit(kMicUnit, file.string(), tx::OpenMode::Write), 0);
  Write_Microstructure_Summary(1, 1, sums);
  // Read only after the summary has closed the unit, when the records are in the file.
  std::ifstream in(file);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  std::filesystem::remove(file);
  EXPECT_EQ(text,
            "\n  Average apparent size   and standard deviation (anisotropy):   1123.86 (     0.00)\n"
            "  Average maximum strain and standard deviation (anisotropy):    2.4438 (   0.0000)\n");
}

// The apparent size and maximum strain of an anisotropic model: reflection
// (1 2 3) at 40 degrees with a quadratic Lorentzian size form and a quartic
// mmm strain form shared between the Gaussian and Lorentzian parts by z.
// numpy 1.24.2, scripts/results/microstructure_anisotropic.py (a mixed case,
// and a purely Lorentzian one against the closed Scherrer and strain forms).
struct Anisotropic_Case {
  const char* name;
  float U, X, Y, z, IG;
  double size, strain;
};
void PrintTo(const Anisotropic_Case& c, std::ostream* os) { *os << c.name; }
class Microstructure_Anisotropic_Test : public Microstructure_Test,
                                        public ::testing::WithParamInterface<Anisotropic_Case> {};

TEST_P(Microstructure_Anisotropic_Test, SizeAndStrainOfTheReflection) {
  const auto& c = GetParam();
  auto& ms = job::Microstructure(1);
  ms.Str = 1;
  ms.Strain_Model = 3;
  ms.Size_Model = 30;
  const float d = 1.54056f / (2.0f * std::sin(20.0f * 0.017453292f));
  files_test::set_reflection(1, 1, Refl{.h = 1, .k = 2, .l = 3, .mult = 8, .H = 0.16f, .pos = 40.0f, .d = d});
  const float strain[6] = {0.05f, 0.03f, 0.02f, 0.04f, 0.01f, 0.06f};
  const float size[6] = {0.02f, 0.01f, 0.03f, 0.005f, 0.004f, 0.002f};
  // The six strain coefficients go to slots 18 to 23 and the six size coefficients to slots 51 to
  // 56.
  for (int k = 0; k < 6; ++k) {
    P(18 + k) = strain[k];
    P(51 + k) = size[k];
  }
  // These replace the values set by SetUp; otherwise its U, X and Y would add isotropic broadening
  // to the purely Lorentzian case. The observed and instrumental widths of SetUp stay, so the
  // reflection is not resolution limited.
  P(3) = c.U;
  P(15) = c.X;
  P(16) = c.Y;
  P(33) = c.z;
  P(34) = c.IG;
  Microstructure_Sums sums;
  bool no_size = true, no_strain = true;
  const std::string s = line_of(sums, no_size, no_strain);
  ASSERT_GE(s.size(), 110u);
  EXPECT_FALSE(no_size);
  EXPECT_FALSE(no_strain);
  // The absolute term covers the rounding of the printed field, at most 0.005 with two decimals;
  // the strain has four decimals and needs 0.00005. The sums below are not rounded and get the
  // relative tolerance alone.
  EXPECT_NEAR(std::strtod(s.substr(90, 10).c_str(), nullptr), c.size, 2e-5 * c.size + 0.006) << s;
  EXPECT_NEAR(std::strtod(s.substr(100, 10).c_str(), nullptr), c.strain, 2e-5 * c.strain + 6e-5) << s;
  EXPECT_NEAR(sums.Size, c.size, 2e-5 * c.size);
  EXPECT_NEAR(sums.Strain, c.strain, 2e-5 * c.strain);
}

// In the second case U, X, Y and IG are zero and z is 1, so size and strain come from the two
// anisotropic forms alone.
INSTANTIATE_TEST_SUITE_P(
    Models, Microstructure_Anisotropic_Test,
    ::testing::Values(Anisotropic_Case{"Mixed", 0.001f, 0.02f, 0.05f, 0.3f, 0.0009f, 323.3784, 8.07029},
                      Anisotropic_Case{"PurelyLorentzian", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 467.1901, 10.01599}),
    [](const ::testing::TestParamInfo<Anisotropic_Case>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace refine::results
