// The resolution report in the run listing: golden texts checked by hand
// against the report's layouts, and the coefficients that look-up lists clear.
#include <string>

#include <gtest/gtest.h>

#include "foundations/textio_units.h"
#include "refine/job/job_resolution.h"
#include "refine/job/tests/test_job_support.h"

namespace refine::job {
namespace {

namespace tio = tavelox::textio;

// Compares the text that Write_Resolution_Report sends to the listing unit with expected reports,
// in full or by passage. The unit is opened as a capture before a test and closed after it. In
// between, setup fills the shared pattern, file name and resolution tables that the writer reads,
// the test adds the fields its kind of report prints, and report is called once. The
// time-of-flight tests with look-up lists also read the coefficients after that call, because
// writing the report changes them.
class Report_Test : public ::testing::Test {
 protected:
  // The capture must be open before the report is written. ASSERT rather than EXPECT makes a
  // failed open fatal, and GoogleTest then skips the test body.
  void SetUp() override { ASSERT_EQ(tio::open_unit_capture(kListingUnit), 0); }
  void TearDown() override { tio::close_unit(kListingUnit); }
  // Returns what the unit has captured once the report is written, so line breaks and blanks at
  // line ends count in the comparisons.
  static std::string report(int n) {
    Write_Resolution_Report(n);
    return tio::captured_text(kListingUnit);
  }
  // Pattern numbers start at 1. The reference returned is to the tables the writer will read, so
  // fields that a test sets through it afterwards reach the report.
  static Resolution_Tables& setup(int n, int res, int npr, int uni, const char* file, const char* title) {
    Pattern(n).Res = res;
    Pattern(n).Npr = npr;
    Pattern(n).Uni = uni;
    // The file names sit in an array counted from 0, so pattern 2 uses entry 1.
    Job().Files.Resolution_File_Names[static_cast<std::size_t>(n - 1)] = file;
    Resolution_Tables& r = Resolution(n);
    r.Title = title;
    // Six numbers a row, in the order U, V, W, X, Y, Z. The second row ends in 0.01, not zero, so
    // a layout that drops the sixth number can be told from one that prints it.
    r.Rows[0] = {0.004f, -0.003f, 0.002f, 0.001f, 0.05f, 0.0f};
    r.Rows[1] = {0.005f, -0.004f, 0.003f, 0.002f, 0.06f, 0.01f};
    return r;
  }
  // Gives the coefficients nonzero values, so that clearing them shows, and makes them differ
  // within each printed group, so that two swapped columns show.
  static void tof_coefficients(Resolution_Tables& r) {
    r.Dtt1_i = 7000.5f, r.Dtt2_i = -1.5f, r.TwoThetaBank = 145.0f, r.Zero_i = 4.0f;
    r.Sig2_i = 1.0f, r.Sig1_i = 2.0f, r.Sig0_i = 3.0f;
    r.Gamma2_i = 4.0f, r.Gamma1_i = 5.0f, r.Gamma0_i = 6.0f;
    r.Alpha0_i = 0.1f, r.Beta0_i = 0.2f, r.Alpha1_i = 0.3f, r.Beta1_i = 0.4f;
    r.Row_Count = 2;
    // Entries 0 to 2 are d-spacing, sigma and gamma, and the last three are alpha, beta and shift.
    // The two zeros between them appear in neither time-of-flight list: with every list on, this
    // row prints as 0.5, 10, 1, 0.3, 0.03, -1.
    r.Table[0] = {0.5f, 10.0f, 1.0f, 0.0f, 0.0f, 0.3f, 0.03f, -1.0f};
    r.Table[1] = {1.0f, 40.0f, 2.0f, 0.0f, 0.0f, 0.2f, 0.02f, 0.5f};
  }
};

TEST_F(Report_Test, ConstantWavelengthRows) {
  setup(1, 1, 5, 0, "cw.irf", "Test instrument");
  EXPECT_EQ(report(1), R"( => Instrumental Resolution read from file: cw.irf
 => Title of data: Test instrument

 => The resolution function is IRESOL:   1 for profile function #   5
    Input resolution parameters:

     U-inst     V-inst     W-inst     X-inst     Y-inst     Z-inst
    0.00400   -0.00300    0.00200    0.00100    0.05000    0.00000
    0.00500   -0.00400    0.00300    0.00200    0.06000    0.01000

)");
}

// For kind -1 the fourth number stands under Eta-inst and the fifth under X-inst, and the sixth is
// left out: the 0.01 of the second row is absent. The heading line ends in blanks that belong to
// the layout, so an editor that trims line ends would break this test.
TEST_F(Report_Test, EtaInstrumentalRowsOfFiveNumbers) {
  setup(2, -1, 7, 0, "eta.irf", "Eta");
  EXPECT_EQ(report(2), R"( => Instrumental Resolution read from file: eta.irf
 => Title of data: Eta

 => The resolution function is IRESOL:  -1 for profile function #   7
    Input resolution parameters:

   U-inst    V-inst     W-inst     Eta-inst    X-inst   
    0.00400   -0.00300    0.00200    0.00100    0.05000
    0.00500   -0.00400    0.00300    0.00200    0.06000

)");
}

// With unit kind 2, the fields Zero_i, Dtt1_i and Dtt2_i print as Zero-inst, StE1-inst and
// StE2-inst. Kind 4 then lists Table, not the U, V, W rows that setup also filled.
TEST_F(Report_Test, EnergyTableWritesTheEnergyLinesFirst) {
  Resolution_Tables& r = setup(1, 4, 7, 2, "t4.irf", "Energy table");
  r.Dtt1_i = 0.1f, r.Dtt2_i = 0.2f, r.Zero_i = 0.3f;
  r.Row_Count = 2;
  r.Table[0] = {10.0f, 0.1f, 0.01f};
  r.Table[1] = {125.5f, 0.25f, 0.125f};
  EXPECT_EQ(report(1), R"( => Instrumental Resolution read from file: t4.irf
 => Title of data: Energy table

 => The resolution function is IRESOL:   4 for profile function #   7
    Input resolution parameters:
 =>    Zero-inst:    0.30000 |
 =>    StE1-inst:    0.10000  > En(k)= Zero-inst + StE1-inst * S + StE2-inst * S^2
 =>    StE2-inst:    0.20000 |

   2-Theta/Energy    Gaussian-HW   Lorentzian-HW

     10.0000        0.100000       0.010000
    125.5000        0.250000       0.125000
 
)");
}

// Kind 8 adds two columns to the three of kind 4, taken from entries 3 and 4 of the row. Row_Count
// is 1, so one row is printed, and unit kind 0 brings no energy lines.
TEST_F(Report_Test, FiveColumnTable) {
  Resolution_Tables& r = setup(1, 8, 7, 0, "t8.irf", "Five");
  r.Row_Count = 1;
  r.Table[0] = {10.0f, 0.1f, 0.01f, 0.02f, 0.03f};
  EXPECT_EQ(report(1), R"( => Instrumental Resolution read from file: t8.irf
 => Title of data: Five

 => The resolution function is IRESOL:   8 for profile function #   7
    Input resolution parameters:

   2-Theta/Energy    Gaussian-HW   Lorentzian-HW      S_L(ins)    D_L(ins)

     10.0000        0.100000      0.010000      0.020000      0.030000
 
)");
}

// Kind 1 in energy mode prints the usual six-number rows after the energy lines. The wording is
// not that of kind 4: here it is "En =" and "StE1_inst", there "En(k)=" and "StE1-inst", so the
// two expected texts can't be shared.
TEST_F(Report_Test, EnergyRowsWithStrainLine) {
  Resolution_Tables& r = setup(1, 1, 7, 2, "en.irf", "Energy");
  r.Dtt1_i = 0.1f, r.Dtt2_i = 0.2f, r.Zero_i = 0.3f;
  EXPECT_EQ(report(1), R"( => Instrumental Resolution read from file: en.irf
 => Title of data: Energy

 => The resolution function is IRESOL:   1 for profile function #   7
    Input resolution parameters:
 => The resolution function is for Energy Dispersive mode
 =>    Zero-inst:    0.30000 |
 =>    StE1-inst:    0.10000  > En = Zero-inst + StE1_inst * S + StE2_inst * S^2
 =>    StE2-inst:    0.20000 |
    The U,V,W parameters correspond to HG^2 = U * En^2 + V * En + W
    The X,Y,Z parameters correspond to HL = X * En + Y  (Z is not used)
    Strains affect U and Sizes affect W in energy space

     U-inst     V-inst     W-inst     X-inst     Y-inst     Z-inst
    0.00400   -0.00300    0.00200    0.00100    0.05000    0.00000
    0.00500   -0.00400    0.00300    0.00200    0.06000    0.01000

)");
}

// The coefficients are printed before they are cleared: the text shows Sig2_i as 1.00000, while
// the field reads 0 after the call. The range line appears because Range_Given_By_IRF is set.
TEST_F(Report_Test, TimeOfFlightWithSigmaGammaListClearsTheirCoefficients) {
  Resolution_Tables& r = setup(1, 5, 9, 1, "tof.irf", "Bank 2");
  tof_coefficients(r);
  r.Sig_Gam_From_List = true;
  r.Range_Given_By_IRF = true;
  r.Tof_Range_Low = 1000.0f, r.Tof_Range_High = 20000.0f;
  EXPECT_EQ(report(1), R"( => Instrumental Resolution read from file: tof.irf
 => Title of data: Bank 2

 => The resolution function is IRESOL:   5 for profile function #   9
    Input resolution parameters:

        Dtt1_i       Dtt2_i     TwoThetaBank      Zero_i
    7000.50000      -1.50000     145.00000       4.00000

        Sig2_i        Sig1_i        Sig0_i
       1.00000       2.00000       3.00000

      Gamma2_i      Gamma1_i      Gamma0_i
       4.00000       5.00000       6.00000

      Variation of Sigma and Gamma FWHM parameters with d-spacing:
          d-spacing          Sigma            Gamma
            0.50000       10.000000        1.000000
            1.00000       40.000000        2.000000
 
  The instrumental coefficients: sig_i and gamma_i have been put to zero! 
  The calculation of the instrumental Sigma and Gamma are done by interpolating the above  values for each reflection

  => Time of flight limited to the range: [     1000.00 ,     20000.00] microseconds
)");
  // These checks must follow the call to report, since writing the report is what clears the
  // fields.
  EXPECT_EQ(r.Sig2_i, 0.0f);
  EXPECT_EQ(r.Sig1_i, 0.0f);
  EXPECT_EQ(r.Sig0_i, 0.0f);
  EXPECT_EQ(r.Gamma2_i, 0.0f);
  EXPECT_EQ(r.Gamma1_i, 0.0f);
  EXPECT_EQ(r.Gamma0_i, 0.0f);
  EXPECT_EQ(r.Alpha0_i, 0.1f);  // the alpha/beta coefficients stay
}

TEST_F(Report_Test, TimeOfFlightWithBothListsClearsEveryCoefficient) {
  Resolution_Tables& r = setup(1, 5, 9, 1, "tof.irf", "Bank 2");
  tof_coefficients(r);
  r.Sig_Gam_From_List = r.Alpha_Beta_From_List = r.Shift_From_List = true;
  // The text is kept because it is searched twice. A second report would start from coefficients
  // that the first has already set to zero.
  const std::string text = report(1);
  // The passage starts with a line break, so the heading of the list must begin a line of its own.
  EXPECT_NE(text.find(R"(
      Variation of sigma, gamma, alpha, beta and shift parameters with d-spacing:
          d-spacing           Sigma          Gamma           Alpha           Beta       Shift(us)
            0.50000       10.000000        1.000000        0.300000        0.030000       -1.000000
            1.00000       40.000000        2.000000        0.200000        0.020000        0.500000
 
  The instrumental coefficients: sig_i,gamma_i, alpha_i and beta_i have been put to zero! 
  The calculation of the instrumental parameters are done by interpolating the above  values for each reflection
)"),
            std::string::npos)
      << text;
  // With the alpha and beta list on as well, the four alpha and beta coefficients are cleared
  // along with the six of sigma and gamma.
  for (const float v : {r.Sig2_i, r.Sig1_i, r.Sig0_i, r.Gamma2_i, r.Gamma1_i, r.Gamma0_i, r.Alpha0_i, r.Beta0_i,
                        r.Alpha1_i, r.Beta1_i})
    EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(text.find("Time of flight limited"), std::string::npos);  // no range given
}

// With no list flag set by the test, the alpha and beta coefficients are printed and keep their
// values. The passage begins with the gamma numbers, which ties the alpha and beta block to the
// place right after them.
TEST_F(Report_Test, TimeOfFlightWithoutListsShowsAlphaBeta) {
  Resolution_Tables& r = setup(1, 5, 13, 1, "tof.irf", "Bank 2");
  tof_coefficients(r);
  const std::string text = report(1);
  EXPECT_NE(text.find(R"(       4.00000       5.00000       6.00000

      Alpha0_i       Beta0_i       Alpha1_i      Kappa_i

      Alpha0_i       Beta0_i       Alpha1_i      Beta1_i
       0.10000       0.20000       0.30000       0.40000

)"),
            std::string::npos)
      << text;
  EXPECT_EQ(r.Alpha0_i, 0.1f);
}

// Kind 6 prints Dtt1_i and TwoThetaBank alone in its first block, although Dtt2_i and Zero_i are
// set too. The fields with a "t" in their names have blocks of their own, and two blank lines part
// the last one from the alpha and beta block.
TEST_F(Report_Test, TimeOfFlightKindSix) {
  Resolution_Tables& r = setup(1, 6, 10, 1, "tof6.irf", "Epithermal");
  tof_coefficients(r);
  r.Dtt1t_i = 1.0f, r.Dtt2t_i = 2.0f, r.xcross_i = 0.5f, r.wcross_i = 0.25f;
  r.Alpha0t_i = 0.5f, r.Beta0t_i = 0.6f, r.Alpha1t_i = 0.7f, r.Beta1t_i = 0.8f;
  EXPECT_EQ(report(1), R"( => Instrumental Resolution read from file: tof6.irf
 => Title of data: Epithermal

 => The resolution function is IRESOL:   6 for profile function #  10
    Input resolution parameters:

        Dtt1_i  TwoThetaBank
    7000.50000     145.00000

       Dtt1t_i       Dtt2t_i      xcross_i      wcross_i
       1.00000       2.00000       0.50000       0.25000

        Sig2_i        Sig1_i        Sig0_i
       1.00000       2.00000       3.00000

      Gamma2_i      Gamma1_i      Gamma0_i
       4.00000       5.00000       6.00000

      Alpha0_i       Beta0_i       Alpha1_i      Beta1_i
       0.10000       0.20000       0.30000       0.40000


     Alpha0t_i      Beta0t_i     Alpha1t_i      Beta1t_i
       0.50000       0.60000       0.70000       0.80000

)");
}

}  // namespace
}  // namespace refine::job
