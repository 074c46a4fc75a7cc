// The profile-parameter section: a golden constant-wavelength section, the
// silent fixes, the shift, size and strain models of the documented edge cases,
// the single-crystal scale and domain lines, the metric report once per
// phase, propagation vectors with -K, constraint operator lines, plot limits
// and the anomalous-dispersion column.
#include <array>
#include <cmath>
#include <string>

#include "refine/job/job_front_end.h"
#include "refine/scattering/scattering_magnetic.h"
#include "refine/setup/tests/test_setup_support.h"

namespace refine::setup::test {
namespace {

using job::Job;

// Returns a reference into the job for phase 1 and pattern 1, so an assignment through it changes
// what the next section() call lists, and a read after that call sees any correction the call
// made. The braces fill value and code first.
job::Parameter_Slot& P(int s) { return Job().Phase_Parameters.slot(1, 1, s); }

// Starts each test from a cubic phase that contributes to the one pattern, with the size, strain
// and metric blocks silenced. The framework runs SetUp once per test, so tests that loop over
// cases reset the state and call SetUp again themselves; otherwise settings of one case would leak
// into the next.
class Profile_Section : public ::testing::Test {
 protected:
  void SetUp() override {
    make_phase(1, "P m -3 m", {4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f});
    Job().Sizes.NPATT = 1;
    job::Phase_Pattern(1, 1).Contribution = 1;
    job::Phase_Pattern(1, 1).Npr = 5;
    job::Microstructure(1).Str = 2;  // no size or strain lines unless a case asks
    State().First_Pattern_Done[0] = true;  // no metric report unless a case asks
  }
  // Opens a fresh capture on each call, so the returned text holds one section and nothing from
  // earlier calls. Changes the writer makes to the job outlast the call, and several tests run it
  // just for those.
  static std::string section() {
    Captured c(kListingUnit);
    Write_Profile_Parameters(1, 1);
    return c.text();
  }
};

TEST_F(Profile_Section, ConstantWavelengthSectionAsListed) {
  // Value and code differ so that the two halves of the listing can be told apart: 0.0123 appears
  // as 0.123000E-01 in the value half, 11 as 11.000 under the codewords.
  P(1) = {0.0123f, 11.0f, 1};
  P(17).Value = 0.5f;
  P(2).Value = 0.25f;
  P(3).Value = 0.01f;
  P(4).Value = -0.02f;
  P(5).Value = 0.03f;
  // A preferred orientation of exactly 1 stays 1.0000 here because its code is 0; the correction
  // tested in SilentFixes needs a refined code.
  P(12).Value = 1.0f;
  // Compared whole, including the blank after m-3m on the last line. An editor that strips
  // trailing blanks would break this test.
  EXPECT_EQ(section(), R"(
 =>-------> PROFILE PARAMETERS FOR PATTERN:  1

 => Overall scale factor:   0.123000E-01
 => ETA (p-Voigt) OR M (Pearson VII):   0.5000
 => Overall temperature factor:      0.25000
 => Halfwidth U,V,W:      0.01000    -0.02000     0.03000
 => X and Y parameters:       0.0000      0.0000
 => Direct cell parameters:    4.0000   4.0000   4.0000  90.0000  90.0000  90.0000
 => Preferred orientation parameters:   1.0000  0.0000
 => Asymmetry parameters     :      0.00000     0.00000     0.00000     0.00000
 => Strain parameters        :      0.00000     0.00000     0.00000
 => Size   parameters        :      0.00000     0.00000

 ==> CODEWORDS FOR PROFILE PARAMETERS of PATTERN#  1

 => Overall scale factor:   11.000
 => ETA (p-Voigt) OR M (Pearson VII):    0.000
 => Overall temperature factor:    0.000
 => Halfwidth U,V,W:    0.000   0.000   0.000
 => X and Y parameters:    0.000   0.000
 => Direct cell parameters:    0.000   0.000   0.000   0.000   0.000   0.000
 => Preferred orientation parameters:    0.000   0.000
 => Asymmetry parameters     :    0.000   0.000   0.000   0.000
 => Strain parameters        :    0.000   0.000   0.000
 => Size   parameters        :    0.000   0.000
 => Generalized Size parameters and codes
      0.000000      0.000000      0.000000      0.000000      0.000000      0.000000
      0.000000      0.000000      0.000000      0.000000      0.000000      0.000000

 => Cell constraints according to Laue symmetry: m-3m 
)");
  // The section also stores the cell volume as a side effect: 4 x 4 x 4 = 64.
  EXPECT_FLOAT_EQ(State().Phase_Volume[0][0], 64.0f);
}

TEST_F(Profile_Section, SilentFixes) {
  struct Case {
    std::string name;
    int jbt, nor, npr;
    float pref, pref_code, x, y;
    float scale_code_after, pref_after, x_after, y_after;
    int screen_lines;
  };
  // Preferred orientation moves from 1.000005 to 0.999 only in the row with Nor 1 and code 21; a
  // code of 0.1, or Nor 0, leaves it. A negative X becomes 0.001 for function 7 with two messages
  // but stays negative for function 5. Jbt -2 clears the scale code with one message.
  const Case cases[] = {
      {"PrefExactlyOneRefined", 0, 1, 5, 1.000005f, 21.0f, 0, 0, 0.0f, 0.999f, 0, 0, 0},
      {"PrefOneCodeSmall", 0, 1, 5, 1.000005f, 0.1f, 0, 0, 0.0f, 1.000005f, 0, 0, 0},
      {"PrefOneOtherModel", 0, 0, 5, 1.0f, 21.0f, 0, 0, 0.0f, 1.0f, 0, 0, 0},
      {"NegativeXOnly", 0, 0, 7, 0.0f, 0.0f, -0.2f, 0.1f, 0.0f, 0.0f, 0.001f, 0.1f, 2},
      {"NegativeXYOtherFunction", 0, 0, 5, 0.0f, 0.0f, -0.2f, -0.1f, 0.0f, 0.0f, -0.2f, -0.1f, 0},
      {"ProfileMatchingScaleFixed", -2, 0, 5, 0.0f, 0.0f, 0, 0, 0.0f, 0.0f, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset_Setup_Test_State();
    SetUp();
    job::Phase(1).Jbt = c.jbt;
    job::Pattern(1).Nor = c.nor;
    job::Phase_Pattern(1, 1).Npr = c.npr;
    // Only the profile-matching row starts with a refined scale; its code must fall from 11 to 0,
    // while the other rows start and end at 0.
    P(1).Code = c.jbt == -2 ? 11.0f : 0.0f;
    P(12) = {c.pref, c.pref_code, 0};
    P(15).Value = c.x;
    P(16).Value = c.y;
    // Cleared after the set-up, so the count below covers just the messages of the section call.
    job::test::recorder().clear();
    // The text is dropped; the call is made for the corrections it leaves in the slots.
    section();
    EXPECT_FLOAT_EQ(P(1).Code, c.scale_code_after);
    // The comparison allows four float steps. 1.000005 lies about 42 steps above 1, so a value
    // silently rounded to 1 would be caught.
    EXPECT_FLOAT_EQ(P(12).Value, c.pref_after);
    EXPECT_FLOAT_EQ(P(15).Value, c.x_after);
    EXPECT_FLOAT_EQ(P(16).Value, c.y_after);
    EXPECT_EQ(job::test::recorder().texts().size(), static_cast<std::size_t>(c.screen_lines));
  }
}

TEST_F(Profile_Section, ShiftModels) {
  struct Case {
    int mods;
    std::vector<std::string> present, absent;
    int zero_count;
  };
  const std::string sorry = " ==> Sorry, no shift model available! ";
  // The apology shows the model number right-justified in three columns, hence the differing
  // blanks before -1, 3 and -12. Models -4, -12 and -102 list conditions; -1, 3 and 105 do not.
  // Model -12 gets both the apology and its conditions.
  const Case cases[] = {
      {-1, {sorry + " -1", " => Shift-cos(1) or Shift-sin(-1) axis:   0.0000  0.0000  1.0000"},
       {" => Shift conditions and shift parameters"}, 0},
      {3, {sorry + "  3", " => Shift parameters:    0.10000   0.20000   0.30000"},
       {" => Shift-cos(1)", " => Shift conditions"}, 0},
      {-4, {" => Shift conditions and shift parameters",
            "     0H +   0K +   0L =   2n +/-   1 ;    Shift-param:     0.00000  Code:      0.000",
            "     1H +   0K +   1L =   2n +/-   1 ;    Shift-param:     0.00000  Code:      0.000"},
       {" => Shift-cos(1)"}, 1},
      {105, {"     Shift = SUM(H+K+L=2){ D2_HKL h^H k^K l^L } + SUM(H+K+L=4){ D4_HKL h^H k^K l^L}"},
       {" => Shift conditions", sorry}, 0},
      {-102, {"     and quartic, D4_HKL, forms. A maximum of 21 (6+15) parameters are refinable ",
              " => Shift conditions and shift parameters"}, {}, 1},
      {-12, {sorry + "-12", " => Shift conditions and shift parameters"}, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mods);
    Reset_Setup_Test_State();
    SetUp();
    auto& ms = job::Microstructure(1);
    ms.ModS = c.mods;
    ms.Shift_Direction.V = {0.0f, 0.0f, 1.0f};
    // The first condition has h, k and l all zero and the other nine do not. Models that list
    // conditions must therefore count exactly one zero condition, and models that list none must
    // leave the count at 0.
    ms.Shift_Condition_List[0].N = {0, 0, 0, 2, 1};
    for (std::size_t i = 1; i < 10; ++i) ms.Shift_Condition_List[i].N = {1, 0, 1, 2, 1};
    // Three different values show that the slots are listed in the order 38, 39, 40; the case with
    // model 3 is the one that looks for them.
    P(38).Value = 0.1f;
    P(39).Value = 0.2f;
    P(40).Value = 0.3f;
    const std::string text = section();
    // The number goes through the formatter with width 2, so the test makes no assumption of its
    // own about how 105 or -102 looks in so narrow a field.
    EXPECT_NE(text.find(" => The " + tavelox::textio::fmt_i(c.mods, 2) + "th model for hkl-dependent Shift is used"),
              std::string::npos);
    for (const auto& p : c.present) EXPECT_NE(text.find(p), std::string::npos) << p << "\n" << text;
    for (const auto& a : c.absent) EXPECT_EQ(text.find(a), std::string::npos) << a;
    EXPECT_EQ(State().Zero_Shift_Conditions[0], c.zero_count);
    // Condition lines: |ModS| of them, at most the ten a phase holds.
    std::size_t lines = 0;
    for (std::size_t p = text.find("Shift-param:"); p != std::string::npos; p = text.find("Shift-param:", p + 1)) ++lines;
    // Model -4 gives 4 lines, -12 and -102 give 10, and -1 and the positive models give 0. The
    // cast is reached only for -2 and below, where the negated number is positive.
    EXPECT_EQ(lines, c.mods <= -2 ? std::min<std::size_t>(static_cast<std::size_t>(-c.mods), 10u) : 0u);
  }
}

TEST_F(Profile_Section, SizeAndStrainModels) {
  struct Case {
    int str, size, strain;
    std::vector<std::string> present, absent;
  };
  // Str decides which blocks appear: 0 lists size and strain, 1 drops the strain line although a
  // strain model is set, and 2 drops both. Models 23 and 12 get their number line but no
  // explanatory text.
  const Case cases[] = {
      {0, 23, 12, {" => The 23th model for size is used", " => The 12th model for strain is used"},
       {" => Orth. strain", " =>  Broadening"}},
      {1, -5, 3, {"     The presence of this type of broadening is typical of antiphase domains ",
                  " => Size-Broadening hkl-conditions and corresponding size parameter (p=1000/D): "},
       {"th model for strain"}},
      {0, -17, 7, {" => Coefficients of Cubic Harmonics for anisotropic size ", "    broadening for a cubic lattice",
                   " => Microstrain axis: ", " => Uniaxial strain along a direction [S1,S2,S3] "},
       {}},
      {2, 1, 1, {}, {"th model for size", "th model for strain"}},
      {0, 0, 12, {" => The 12th model for strain is used"}, {" => Orth. strain"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " " + std::to_string(c.strain));
    Reset_Setup_Test_State();
    SetUp();
    auto& ms = job::Microstructure(1);
    // Replaces the 2 from SetUp, which would keep both blocks out of the listing.
    ms.Str = c.str;
    ms.Size_Model = c.size;
    ms.Strain_Model = c.strain;
    const std::string text = section();
    for (const auto& p : c.present) EXPECT_NE(text.find(p), std::string::npos) << p << "\n" << text;
    for (const auto& a : c.absent) EXPECT_EQ(text.find(a), std::string::npos) << a;
  }
}

// Each axis of the multi-axial model keeps four rows (h, k, l, squared
// reciprocal length): the listing shows every axis's own direction, and at
// most the five axes there are rows for.
TEST_F(Profile_Section, MultiAxialOrientationListsEachAxisDirection) {
  job::Pattern(1).Nor = 3;
  auto& pp = job::Phase_Pattern(1, 1);
  pp.naxes = 2;
  pp.N_Int_steps = 20;
  // A flat array with four numbers per axis. For a = 4 the squared reciprocal length is 1/16 =
  // 0.0625 for 0 0 1 and 2/16 = 0.125 for 1 1 0. A reader stepping by three would show the second
  // axis as 0.06 1.00 1.00.
  pp.PO_Axes = {0.0f, 0.0f, 1.0f, 0.0625f, 1.0f, 1.0f, 0.0f, 0.125f};
  P(job::phase_slot::kPrefRatio1) = {0.8f, 31.0f, 0};
  P(job::phase_slot::kPrefFraction1) = {0.6f, 41.0f, 0};
  // Ratio and fraction slots advance by two per axis, so the second axis sits at offset 2 from the
  // first in both series.
  P(job::phase_slot::kPrefRatio1 + 2) = {1.2f, 0.0f, 0};
  P(job::phase_slot::kPrefFraction1 + 2) = {0.4f, 0.0f, 0};
  const std::string text = section();
  EXPECT_NE(text.find(" =>  March-Dollase multi-axial model for preferred orientation (naxes, NOrstp)\n"
                      "     2    20\n"
                      "!    Pref-hkl           MD-r   Code(MD-r)    Fraction  Code(Fract.)\n"
                      "  0.00  0.00  1.00      0.8000   31.000      0.6000   41.000\n"
                      "  1.00  1.00  0.00      1.2000    0.000      0.4000    0.000\n"),
            std::string::npos)
      << text;
  // Nine axes are more than the array has rows for; the listing must stop after five instead of
  // reading on.
  pp.naxes = 9;
  const std::string clamped = section();
  const std::size_t head = clamped.find("!    Pref-hkl");
  ASSERT_NE(head, std::string::npos);
  std::size_t lines = 0;
  // Starts at the newline that ends the column heading and counts the following lines for as long
  // as they begin with two blanks, as axis lines do. The first line of another shape ends the
  // count.
  for (std::size_t at = clamped.find('\n', head);
       at != std::string::npos && at + 1 < clamped.size() && clamped.compare(at + 1, 2, "  ") == 0;
       at = clamped.find('\n', at + 1))
    ++lines;
  EXPECT_EQ(lines, 5u) << clamped;
}

// The form factors of shape objects and harmonic models take the direction
// of h from the phase's reciprocal Cartesian matrix: set up with the cell,
// it gives the reciprocal vector of length 1/d (the monoclinic closed form)
// whose product with a position's Cartesian vector is h.x.
TEST_F(Profile_Section, ReciprocalCartesianMatrixOfThePhaseIsSetUp) {
  // Three unequal lengths and an oblique angle, because a cubic cell would hide swapped axes or a
  // transposed matrix.
  const float a = 5.1f, b = 6.2f, c = 7.3f, beta = 103.5f;
  make_phase(1, "P 1 21/c 1", {a, b, c, 90.0f, beta, 90.0f});
  // Called for the matrix it sets up. SetUp has marked the first pattern as done, so the matrix
  // must be filled even when no metric report is due.
  section();
  const auto& m = Job().Cycle.Phase_Recip_Cart_Matrix[0];
  const auto& o = codes::Phase_Areas(1).Cell.Cr_Orth_cel;
  const double sb = std::sin(beta * M_PI / 180.0), cb = std::cos(beta * M_PI / 180.0);
  const std::array<double, 3> x{0.1, 0.2, 0.3};
  using V = std::array<double, 3>;
  // The cross term in cos(beta) vanishes unless h and l are both nonzero, so the single-index
  // vectors check the diagonal terms and the last two check the mixed one.
  for (const V h : {V{1, 0, 0}, V{0, 1, 0}, V{0, 0, 1}, V{1, 2, -3}, V{-2, 1, 4}}) {
    SCOPED_TRACE(std::to_string(h[0]) + " " + std::to_string(h[1]) + " " + std::to_string(h[2]));
    std::array<double, 3> u{}, X{};
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) {
        // Both products sum over the second index: u is h in reciprocal Cartesian axes, X is the
        // position in direct ones.
        u[i] += m[i][j] * h[j];
        X[i] += o[i][j] * x[j];
      }
    // For 1 0 0 this reduces to 1 / (a² sin² beta), about 1 / (26.01 x 0.9455) = 0.0407.
    const double inv_d2 = (h[0] * h[0] / (a * a) + h[1] * h[1] * sb * sb / (b * b) + h[2] * h[2] / (c * c) -
                           2.0 * h[0] * h[2] * cb / (a * c)) /
                          (sb * sb);
    // The tolerance scales with the expected value, since the squared lengths differ widely
    // between the vectors.
    EXPECT_NEAR(u[0] * u[0] + u[1] * u[1] + u[2] * u[2], inv_d2, 1e-5 * inv_d2);
    // The product must not depend on the Cartesian frame: for 1 2 -3 it is 0.1 + 0.4 - 0.9 = -0.4.
    // This ties the reciprocal matrix to the direct one, which the length check alone cannot do.
    EXPECT_NEAR(u[0] * X[0] + u[1] * X[1] + u[2] * X[2], h[0] * x[0] + h[1] * x[1] + h[2] * x[2], 1e-5);
  }
}

TEST(Model_Texts, SizeMinusFiveIsSevenLinesAndABlank) {
  Captured c(kListingUnit);
  Write_Size_Model_Lines(-5);
  EXPECT_EQ(c.lines().size(), 8u);
  EXPECT_EQ(c.lines().back(), "");
  // A second capture, so that the lines of model -5 stay out of the comparison. Size models 0 and
  // 23 and strain model 12 have no explanation and must write nothing, not even a blank line.
  Captured d(kListingUnit);
  Write_Size_Model_Lines(0);
  Write_Size_Model_Lines(23);
  Write_Strain_Model_Lines(12);
  EXPECT_EQ(d.text(), "");
}

TEST_F(Profile_Section, SingleCrystalScalesAndDomainFractions) {
  struct Case {
    int domains, scales;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  // One fraction fewer than there are domains is listed: 7 domains fill the first row with six
  // codes and leave the second empty, and 1 domain leaves its single row empty. Six scale factors
  // fit one row; a seventh opens the row 7:12 but not 13:18.
  const Case cases[] = {
      {1, 0, {" => Scale factor :    0.000", " => Domain Fractions ( 1: 5): \n"}, {"( 7:12)"}},
      {7, 0, {" => Domain Fractions ( 1: 6):    0.000   0.000   0.000   0.000   0.000   0.000\n",
              "                     ( 7:12): \n"}, {"(13:18)"}},
      {0, 6, {" => Scale factors ( 1: 6) :"}, {" => Scale factors ( 7:12) :"}},
      {0, 7, {" => Scale factors ( 7:12) :"}, {" => Scale factors (13:18) :"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.domains) + " " + std::to_string(c.scales));
    Reset_Setup_Test_State();
    SetUp();
    job::Phase_Pattern(1, 1).Irf = 4;
    job::Phase(1).N_Domains = c.domains;
    job::Phase_Pattern(1, 1).Num_ScaleFact = c.scales;
    const std::string text = section();
    EXPECT_NE(text.find(" =>-------> SCALE FACTORS, EXTINCTION AND CELL PARAMETERS FOR PATTERN:  1"), std::string::npos);
    for (const auto& p : c.present) EXPECT_NE(text.find(p), std::string::npos) << p << "\n" << text;
    for (const auto& a : c.absent) EXPECT_EQ(text.find(a), std::string::npos) << a;
  }
  SetUp();
  // The sign matters here: Irf 4 gets the heading for scale factors and extinction, Irf -4 the
  // ordinary profile heading.
  job::Phase_Pattern(1, 1).Irf = -4;
  EXPECT_NE(section().find(" =>-------> PROFILE PARAMETERS FOR PATTERN:  1"), std::string::npos);
}

TEST_F(Profile_Section, MetricReportAndFramesOnceLaueLineEveryPattern) {
  // Lowered so that the metric report is due, and not raised again by the test: the single report
  // counted below depends on the calls themselves.
  State().First_Pattern_Done[0] = false;
  Job().Sizes.NPATT = 3;
  std::string text;
  for (int n = 1; n <= 3; ++n) {
    // SetUp makes the phase contribute to pattern 1 only, so patterns 2 and 3 are switched on
    // here.
    job::Phase_Pattern(1, n).Contribution = 1;
    Captured c(kListingUnit);
    Write_Profile_Parameters(1, n);
    text += c.text();
  }
  std::size_t laue = 0, metrics = 0;
  // Restarting one character after each hit counts the occurrences in the joined text of the three
  // patterns.
  for (std::size_t p = text.find("Cell constraints according to Laue symmetry"); p != std::string::npos;
       p = text.find("Cell constraints according to Laue symmetry", p + 1))
    ++laue;
  for (std::size_t p = text.find("Metric information"); p != std::string::npos; p = text.find("Metric information", p + 1))
    ++metrics;
  EXPECT_EQ(laue, 3u);
  EXPECT_EQ(metrics, 1u) << text;
}

// The local frame of a multipolar atom reaches the structure factors as a
// matrix M that turns a Cartesian direction u into local components M u:
// a frame turned by 90 degrees about c has x' along b, so M a = (0, -1, 0)
// and M b = (1, 0, 0); a frame from atoms with local axis 3 along A1 -> A2
// (along a) has M a = (0, 0, 1).
TEST_F(Profile_Section, LocalFramesReachTheStructureFactorsAsLocalComponents) {
  scattering::Reset_Magnetic_Form_Factors();
  // Lowered so that this call counts as the first listing of the phase, the one in which the local
  // frames are set up.
  State().First_Pattern_Done[0] = false;
  // Spc is one-based and the orbital models zero-based: Cu1 uses models[0], the turn about an
  // axis, and Cu2 uses models[1], the frame given by atoms.
  add_atom(1, "Cu1", "MULT", 0.0f, 0.0f, 0.0f, 1.0f).Spc = 1;
  add_atom(1, "Cu2", "DIPO", 0.5f, 0.5f, 0.5f, 1.0f).Spc = 2;
  // Each pair differs in one coordinate only, so A1 to A2 runs along a and B1 to B2 along b.
  add_atom(1, "A1", "C", 0.0f, 0.0f, 0.0f, 1.0f);
  add_atom(1, "A2", "C", 0.5f, 0.0f, 0.0f, 1.0f);
  add_atom(1, "B1", "C", 0.0f, 0.0f, 0.0f, 1.0f);
  add_atom(1, "B2", "C", 0.0f, 0.5f, 0.0f, 1.0f);
  auto& models = Job().Phase_Areas.Models.Orbital;
  models[0].Angle = 90.0f;
  models[0].Axis = {0.0f, 0.0f, 1.0f};
  models[1].Explicit_Frame = true;
  models[1].Frame_Text = "3 1 A1 A2 B1 B2";
  const std::string text = section();
  EXPECT_NE(text.find(" => Rotation matrix to local cartesian axis for atom: Cu2"), std::string::npos) << text;
  // Multiplies rows by the vector, so a unit vector picks out one column. The transposed matrix
  // would turn a into (0, 1, 0) instead of (0, -1, 0), which the sign check below catches.
  const auto times = [](const scattering::Local_Matrix& m, std::array<float, 3> u) {
    std::array<float, 3> v{};
    for (std::size_t i = 0; i < 3; ++i) v[i] = m[i][0] * u[0] + m[i][1] * u[1] + m[i][2] * u[2];
    return v;
  };
  const auto& table = scattering::Multipole_Atom_Table().Rotation;
  const std::array<std::array<float, 3>, 3> want{{{0.0f, -1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};
  const auto a = times(table[0], {1.0f, 0.0f, 0.0f}), b = times(table[0], {0.0f, 1.0f, 0.0f});
  const auto e = times(table[1], {1.0f, 0.0f, 0.0f});
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(a[i], want[0][i], 1e-6f) << i;
    EXPECT_NEAR(b[i], want[1][i], 1e-6f) << i;
    EXPECT_NEAR(e[i], want[2][i], 1e-6f) << i;
  }
}

TEST(Propagation_Vectors, AugmentedListMarksTheVectorEquivalentToItsMinus) {
  make_phase(1, "P 1", {4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f});
  job::Phase(1).Nvk = 4;
  job::Phase(1).Nvk_Negative = 'Y';
  // Vectors 3 and 4 are the negatives of 1 and 2. 0.5 and -0.5 differ by a whole reciprocal
  // lattice step and so are equivalent; 0.1 and -0.1 differ by 0.2 and are not.
  const std::array<std::array<float, 3>, 4> k = {{{0.1f, 0, 0}, {0.5f, 0, 0}, {-0.1f, 0, 0}, {-0.5f, 0, 0}}};
  for (int v = 1; v <= 4; ++v)
    for (std::size_t c = 0; c < 3; ++c) codes::Vector(1, v).K[c].Value = k[static_cast<std::size_t>(v - 1)][c];
  Captured out(kListingUnit);
  Write_Propagation_Vectors(1);
  EXPECT_EQ(out.text(), R"(
 => The list of [K] vectors has been augmented with [-K]


 => Number of propagation vectors [K]+[-K] =   4 -> The effective number may be lower if some Ks are equivalent to -K
 => Vector [K]:   1  0.1000  0.0000  0.0000
          Code:   1    0.00    0.00    0.00
 => Vector [K]:   2  0.5000  0.0000  0.0000
          Code:   2    0.00    0.00    0.00
 => Vector [K]:   3 -0.1000  0.0000  0.0000
          Code:   3    0.00    0.00    0.00
 => Vector [K]:   4 -0.5000  0.0000  0.0000 -> Not used (eq. to a previous k-vector)
          Code:   4    0.00    0.00    0.00
)");
  // The phase index is zero-based but the vector index is the vector's own number: entry 4 belongs
  // to vector 4, the one listed as not used.
  EXPECT_TRUE(State().Vector_Used[0][2]);
  EXPECT_FALSE(State().Vector_Used[0][4]);
}

TEST(Soft_Constraints, OperatorLinesOfTheCodes) {
  make_phase(1, "P 1", {4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f});
  // Must equal the number of restraints pushed below.
  job::Phase(1).Dis = 4;
  auto& d = Job().Phase_Areas.Symmetry[0].Distances;
  // The listed numbers are 27 = 24 + 3 for -3, 6 = 30 - 24 for 30, and 18 = 6 + 12 for -30. A
  // negative code also negates the operator: 30 gives x-y, x, z and -30 gives -x+y, -x, -z. Code 0
  // names no operator and is listed as unknown.
  for (int code : {-3, 30, -30, 0}) {
    job::Distance_Restraint r;
    r.At1 = "Fe1";
    r.At2 = "O2";
    r.ITnum = code;
    r.T = {0.5f, 0.0f, 0.0f};
    r.DIST = 2.0f;
    r.SIGMA = 0.01f;
    d.push_back(r);
  }
  Captured out(kListingUnit);
  Captured sum(kSummaryUnit);
  Write_Soft_Constraints(1);
  const std::string text = out.text();
  EXPECT_NE(text.find("    Distance between Fe1  and O2   is   2.00000 with standard error:   0.01000"), std::string::npos);
  EXPECT_NE(text.find("     (27)     ( x,-y, z) + {  0.5000  0.0000  0.0000}"), std::string::npos) << text;
  EXPECT_NE(text.find("     ( 6) ( x-y, x  , z) + {"), std::string::npos);
  EXPECT_NE(text.find("     (18) (-x+y,-x  ,-z) + {"), std::string::npos);
  EXPECT_NE(text.find("     ( 0)      <unknown> + {"), std::string::npos);
  // The summary does not repeat the operators but points the reader to the listing.
  EXPECT_NE(sum.text().find("    (See output file *.OUT for symmetry details)"), std::string::npos);
}

TEST(Plot_Limits, ExcludedRegionsAndTheGivenRange) {
  struct Case {
    float thmin, thmax;
    std::vector<std::array<float, 2>> excluded;
    float a, b, a_after, b_after;
  };
  // A range of 0 to 0 counts as not given and falls back to the pattern limits, less any excluded
  // region that covers an end: 2 becomes 5 under 0 to 5, and 120 becomes 110 under 110 to 180. A
  // given range is kept when inside the limits and clipped to them otherwise.
  const Case cases[] = {
      {2.0f, 120.0f, {{0.0f, 5.0f}}, 0.0f, 0.0f, 5.0f, 120.0f},
      {2.0f, 120.0f, {}, 0.0f, 0.0f, 2.0f, 120.0f},
      {2.0f, 120.0f, {{0.0f, 5.0f}, {110.0f, 180.0f}}, 0.0f, 0.0f, 5.0f, 110.0f},
      {2.0f, 120.0f, {}, 20.0f, 60.0f, 20.0f, 60.0f},
      {2.0f, 120.0f, {}, 1.0f, 200.0f, 2.0f, 120.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + " " + std::to_string(c.b) + " " + std::to_string(c.excluded.size()));
    job::Pattern_Control& p = job::Pattern(1);
    // Clears the whole control, because the call below writes its result into the same plot fields
    // it reads; limits left from the previous case would look like a given range.
    p = {};
    p.Thmin = c.thmin;
    p.Thmax = c.thmax;
    p.Nex = static_cast<int>(c.excluded.size());
    for (std::size_t i = 0; i < c.excluded.size(); ++i) {
      p.Excl_Low[i] = c.excluded[i][0];
      p.Excl_High[i] = c.excluded[i][1];
    }
    p.Plot_Xmin = c.a;
    p.Plot_Xmax = c.b;
    Set_Plot_Limits(1);
    EXPECT_FLOAT_EQ(p.Plot_Xmin, c.a_after);
    EXPECT_FLOAT_EQ(p.Plot_Xmax, c.b_after);
  }
}

TEST(Anomalous_Column, IntegratedIntensityPhaseByItsWavelength) {
  job::Phase_Pattern(1, 1).Irf = 4;
  // The column falls as the wavelength grows, from 5 at 0.4 to 1 at 2.5.
  const std::array<std::pair<float, int>, 4> cases = {{{0.4f, 5}, {1.5406f, 3}, {2.5f, 1}, {0.62f, 4}}};
  for (const auto& [lambda, column] : cases) {
    State().Phase_Wavelength[0][0] = lambda;
    EXPECT_EQ(Phase_Anomalous_Column(1, 1), column) << lambda;
  }
  job::Phase_Pattern(1, 1).Irf = 0;
  // The phase wavelength is still 0.62, which would give column 4, so a result of 3 proves that
  // the pattern's column is used once Irf is 0.
  State().Anomalous_Column[0] = 3;
  EXPECT_EQ(Phase_Anomalous_Column(1, 1), 3);
}

TEST(Initial_Form_Factors, AMultipolarAtomWithoutItsFormFactorStopsNamingIt) {
  make_phase(1, "P 1", {4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f});
  add_atom(1, "Cu1", "MPOL", 0.0f, 0.0f, 0.0f, 1.0f);
  // With the hook empty the call must return false, and the stop text must name both the atom and
  // the routine it needs.
  Services().Multipole_Form_Factor_Value = nullptr;
  EXPECT_FALSE(Write_Initial_Form_Factors(1, 1));
  EXPECT_NE(job::test::recorder().stop_text().find("Cu1"), std::string::npos);
  EXPECT_NE(job::test::recorder().stop_text().find("Magnetic_Form_Factor_Jl"), std::string::npos);
  // Depends on the last argument alone, so the listed numbers reveal which arguments were passed.
  Services().Multipole_Form_Factor_Value = [](int, int, int, float s2) { return 1.0f - s2; };
  Captured c(kListingUnit);
  EXPECT_TRUE(Write_Initial_Form_Factors(1, 1));
  const auto lines = c.lines();
  // Asserted, not merely expected, because the next check indexes into the lines.
  ASSERT_EQ(lines.size(), 14u);
  // The row equals 1 - s² for s = 0.01 to 0.10 in steps of 0.01, for example 1 - 0.0004 = 0.99960,
  // so the hook receives the squared value.
  EXPECT_EQ(lines[4], "     0.99990     0.99960     0.99910     0.99840     0.99750     0.99640     0.99510     0.99360     0.99190     0.99000");
}

}  // namespace
}  // namespace refine::setup::test

namespace refine::setup::test {
namespace {

TEST(Phase_Stretch_End, CodewordsTranslatedAgainAndLauePatternsNeedTheirSetUp) {
  job::Job().Sizes.NPATT = 1;
  EXPECT_TRUE(Finish_Phase_Stretch());
  EXPECT_TRUE(job::test::recorder().texts().empty());
  Services().Laue_Wavelength_Setup = nullptr;  // a program without the Laue code
  // Only one pattern is in use, yet a Uni of 10 in slot 2 must already demand the Laue set-up.
  job::Pattern(2).Uni = 10;  // any of the 80 slots counts
  EXPECT_FALSE(Finish_Phase_Stretch());
  EXPECT_NE(job::test::recorder().stop_text().find("Laue_Wavelength_Setup"), std::string::npos);
  int calls = 0;
  Services().Laue_Wavelength_Setup = [&] { ++calls; };
  // Drops the stop recorded by the failed call before the successful one runs.
  job::test::recorder().clear();
  EXPECT_TRUE(Finish_Phase_Stretch());
  EXPECT_EQ(calls, 1);
}

TEST(Phase_Scattering, HalfwidthCopiesAndTheWorkTensor) {
  make_phase(1, "P 1", {4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f}, 3);
  job::Phase_Pattern(1, 1).Npr = 7;
  // Each slot holds its own number, so an expected value below names the slot it was copied from.
  for (int s = 3; s <= 16; ++s) job::Job().Phase_Parameters.slot(1, 1, s).Value = static_cast<float>(s);
  for (int s = 43; s <= 45; ++s) job::Job().Phase_Parameters.slot(1, 1, s).Value = static_cast<float>(s);
  Prepare_Phase_Scattering(1, 1);
  const Halfwidth_Copy& h = State().Halfwidths[0];
  EXPECT_EQ(h.UVW1, (std::array<float, 3>{3, 4, 5}));
  // Without separate halfwidths for the second wavelength, its set is a copy of the first.
  EXPECT_EQ(h.UVW2, h.UVW1);
  EXPECT_FLOAT_EQ(h.X, 15.0f);
  EXPECT_FLOAT_EQ(h.Y, 16.0f);
  const Mat3<float>& t = State().Work_Tensor;
  // Slots 6 and 8 land on the diagonal at [0][0] and [2][2]; slots 9, 10 and 11 go to [1][2],
  // [0][2] and [0][1], in that order.
  EXPECT_FLOAT_EQ(t[0][0], 6.0f);
  EXPECT_FLOAT_EQ(t[2][2], 8.0f);
  EXPECT_FLOAT_EQ(t[1][2], 9.0f);
  EXPECT_FLOAT_EQ(t[0][2], 10.0f);
  EXPECT_FLOAT_EQ(t[0][1], 11.0f);
  EXPECT_FLOAT_EQ(t[1][0], 0.0f);  // upper triangle only
  // With the flag set, a second run must replace the copied set by slots 43 to 45.
  job::Pattern(1).Lambda2_UVW_Given = 1;
  Prepare_Phase_Scattering(1, 1);
  EXPECT_EQ(State().Halfwidths[0].UVW2, (std::array<float, 3>{43, 44, 45}));
}

}  // namespace
}  // namespace refine::setup::test
