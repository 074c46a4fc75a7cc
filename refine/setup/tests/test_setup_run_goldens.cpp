// Goldens of the run set-up checked by hand against the layouts: the
// conditions of a neutron constant-wavelength pattern, a whole run listing
// with one crystal phase over a small XY file, and the stops of the phase
// stretch, the normal-matrix test and the capacity test driven through
// Run_Setup_Report, each with its text.
#include <cmath>
#include <functional>
#include <ostream>

#include <gtest/gtest.h>

#include "refine/job/job_dimensions.h"
#include "refine/reflections/reflections.h"
#include "refine/setup/tests/test_setup_run_support.h"

namespace refine::setup::test {
namespace {

using job::test::Temp_Dir_Test;

// Binary mode keeps each newline as the single character given, on every platform. The stream
// closes on return, so the file is complete before the set-up opens it.
void write_text(const std::string& name, const std::string& text) {
  std::ofstream out(name, std::ios::binary);
  out << text;
}

// A neutron constant-wavelength pattern: no geometry line, whatever Ilo
// holds; splines between the background points; the monochromator line
// without polarisation and a cylinder absorption correction.
void neutron_constant_wavelength() {
  job::Job_Data& j = job::Job();
  // Two phases are needed for the last check of the test, that Ls3 survives the call.
  j.Control.Nph = 2;
  j.Files.Title = "Neutron constant-wavelength test";
  job::Pattern_Control& p = job::Pattern(1);
  p.Job = 1;
  p.Npr = 6;
  p.Nba = 6;
  // The sign turns the six background points from linear interpolation or a polynomial into the
  // cubic-spline wording expected in the listing.
  p.Nba_Sign = -1;
  p.Nex = 1;
  p.Nsc = 2;
  p.Nor = 2;
  p.Iwg = 2;
  p.Ilo = 0;
  p.Uni = 0;
  p.INSTR = 5;
  p.Ls2 = 1;
  p.Ls3 = 1;
  // Shows up in the summary alone, as the line about the analysis at the end; the expected listing
  // has no such line.
  p.Ana = 1;
  p.Lambda1 = 1.594f;
  // Equal wavelengths with a zero ratio describe a single wavelength, yet both values and the
  // ratio are still printed in the listing.
  p.Lambda2 = 1.594f;
  p.Ratio = {0.0f, 0.0f};
  p.Cthm = 0.5f;
  // Set to a value other than zero on purpose: the expected texts contain no polarisation line, so
  // a neutron pattern must ignore it.
  p.Rpolarz = 0.2f;
  p.AsyLim = 25.0f;
  p.Absorption = {0.35f, 0.0f};
  p.Iabscor = 2;
  p.Wdt = 10.0f;
}

TEST(Run_Golden_Conditions, NeutronConstantWavelength) {
  neutron_constant_wavelength();
  Captured sum(8);
  Captured out(7);
  // The order of these two calls is the order of the text: the conditions come first, the
  // instrument block is appended to the same captures. Both captures must exist before the first
  // call.
  ASSERT_TRUE(Write_Pattern_Conditions(1));
  Write_Instrument_Block(1);
  // The comparison is exact, including the blank after "powder data" and the empty first line,
  // which comes from the newline right after the opening of the raw string. Editors that strip
  // trailing blanks would break it.
  EXPECT_EQ(out.text(), R"G(
 ==> CONDITIONS OF THIS RUN FOR PATTERN No.:  1

 => Global Refinement of neutron powder data 
 => Title:Neutron constant-wavelength test
 => Number of phases:    2
 => Number of excluded regions:    1
 => Number of scattering factors supplied:    2
 => Multi-axial March-Dollase model for preferred orientation
 => Unit weights will be applied
 => Asymmetry correction as in J.Appl.Cryst. 26,128(1993)
 => Background interpolated by cubic splines between the    6 points given
 => The  6th default profile function was selected
 => Normalized Pearson VII (m exponent variable)
                 X and Y parameters correspond to:
                m=m0+100*X/2theta+10000*Y/2theta**2 

 => Data in GENERAL FORMAT for TWO AXIS instrument for pattern:  1
 => Print merged reflection list
 => Print corrected data
 => Wavelengths:  1.59400 1.59400
 => Alpha2/Alpha1 ratio:   0.0000
 => Cos(Monochromator angle)=   0.5000
 => Asymmetry correction for angles lower than   25.000 degrees
 => Absorption correction (AC), muR-eff =   0.3500  0.0000
 => AC : Cylinder Debye-Scherrer (Hewat formula)
 => Base of peaks: 2.0*HW*   10.00
)G");
  // The summary: header, job line, profile line, data format, the analysis
  // line (summary only), wavelengths, monochromator, absorption, base.
  EXPECT_EQ(sum.text(), R"G(
 ==> CONDITIONS OF THIS RUN FOR PATTERN No.:  1

 => Global Refinement of neutron powder data 
 => The  6th default profile function was selected

 => Data in GENERAL FORMAT for TWO AXIS instrument for pattern:  1
 => Analysis of refinement at the end
 => Wavelengths:  1.59400 1.59400
 => Cos(Monochromator angle)=   0.5000
 => Absorption correction (AC), muR-eff =   0.3500  0.0000
 => AC : Cylinder Debye-Scherrer (Hewat formula)
 => Base of peaks: 2.0*HW*   10.00
)G");
  // Two phases: Ls3 is kept.
  EXPECT_EQ(job::Pattern(1).Ls3, 1);
}

// One X-ray pattern read from the fixture's XY file (11 points, 20 to 30
// degrees) and one orthorhombic phase with two atoms whose reflections are
// generated.
class Run_Golden : public Temp_Dir_Test {
 protected:
  void SetUp() override {
    Temp_Dir_Test::SetUp();
    job::Job_Data& j = job::Job();
    j.Files.Control_Code = "job";
    j.Files.Title = "one phase";
    // Name and extension together must give run_golden.dat, the name under which the fixture is
    // copied two lines below.
    j.Files.Data_File_Names[0] = "run_golden";
    j.Files.Data_File_Extensions[0] = ".dat";
    write_text("run_golden.dat", fixture("run_golden_xy.dat"));
    j.Control.NCY = 5;
    // Roomy capacities for 11 points and 5 reflections. They must be set before the allocation;
    // tests that lower MaxPOINT later change the number the set-up checks, not the arrays.
    j.Sizes.MaxPOINT = 200;
    j.Sizes.MaxREFLX = 100;
    j.Sizes.MaxPARAM = 10;
    j.Sizes.MaxOVERL = 100;
    ASSERT_TRUE(job::Allocate_Dynamic_Arrays());
    job::Pattern_Control& p = job::Pattern(1);
    p.Job = 0;
    p.Npr = 5;
    // Zero selects the polynomial background. Its origin is Bkpos, 25 degrees, and its first
    // coefficient, set to 50 below, is the one seen in the listing.
    p.Nba = 0;
    p.INSTR = 10;
    p.Bkpos = 25.0f;
    p.Lambda1 = 1.5406f;
    p.Lambda2 = 1.5406f;
    p.Wdt = 4.0f;
    set_bk_coefficient(1, 1, 50.0f);
    make_phase(1, "P m m m", {4.0f, 5.0f, 6.0f, 90.0f, 90.0f, 90.0f});
    // A site of multiplicity 1 in a group of order 8 is full at 1/8 = 0.125, so Ti fills its site.
    // O has 0.25 on an equally special site, twice the full value, which is why the listing
    // reports 200 % and a cell content of 1 Ti and 2 O.
    add_atom(1, "Ti1", "TI", 0.0f, 0.0f, 0.0f, 0.125f, 0.3f);
    add_atom(1, "O1", "O", 0.5f, 0.0f, 0.0f, 0.25f, 0.6f);
    codes::Phase_Areas(1).Phase_Name_Line = "Orthorhombic test phase";
    job::Phase_Pattern(1, 1).Contribution = 1;
    // The phase carries its own profile number, set here to the same 5 as the pattern's.
    job::Phase_Pattern(1, 1).Npr = 5;
  }
  // Runs the complete set-up with both output units captured and returns the listing. The captures
  // end with this function, so the summary is copied to the member first. A stop is not reported
  // here; callers have to ask stopped().
  std::string run() {
    Captured sum(8);
    Captured out(7);
    Run_Setup_Report();
    summary_ = sum.text();
    return out.text();
  }
  // Filled by run(); empty until then.
  std::string summary_;
};

// The whole listing and summary of the run: conditions, options, cycles,
// the pattern's global parameters and observed data, then the phase
// stretch, the names, the end of the preliminary calculations and, with
// no refined parameter and no zero count, the closing checks passing
// silently before the optimisation line.
TEST_F(Run_Golden, OneCrystalPhaseListing) {
  const std::string out = run();
  // A stop would cut the listing short, so it is ruled out first and its text shown, instead of a
  // long mismatch in the comparison below.
  ASSERT_FALSE(stopped()) << stop_text();
  EXPECT_EQ(job::Job().Control.NCY, 5);  // a refinement keeps its cycles
  EXPECT_EQ(job::Job().Sizes.NPTS[0], 11);
  // The range 20 to 30 degrees at 1.5406 corresponds to 1/d from 0.2254 to 0.3360. In the 4 × 5 ×
  // 6 cell the indices 100, 011, 101, 110 and 002 fall inside; 010 at 0.2 is too low and 111 at
  // 0.361 too high.
  EXPECT_EQ(job::Phase_Pattern(1, 1).Nrefl, 5);
  EXPECT_FLOAT_EQ(bk(1), 50.0f);
  EXPECT_EQ(Run_State().Anomalous_Column[0], 3);
  EXPECT_EQ(job::recording_front_end().texts().back(), " => End of preliminary calculations !");
  // An exact comparison of the whole listing, so a changed blank or a moved line anywhere in the
  // set-up fails it. Some figures can be checked by hand: ATZ is 47.8670 + 2 × 15.9994 = 79.866,
  // and that mass in a cell volume of 120 gives the density of 1.105 g/cm3.
  EXPECT_EQ(out, R"G( => DAT file code: run_golden.dat -> Relative contribution:    1.0000

 ==> CONDITIONS OF THIS RUN FOR PATTERN No.:  1

 => Global Refinement of X-ray powder diffraction data
    Bragg-Brentano(X-rays) or Debye-Scherrer geometry(Neutrons)
 => Title:one phase
 => Number of phases:    1
 => Number of excluded regions:    0
 => Number of scattering factors supplied:    0
 => Conventional weights: w=1.0/Variance(yobs)
 => Asymmetry correction as in J.Appl.Cryst. 26,128(1993)
 => Background refined by polynomial function
 => The  5th default profile function was selected
 => Pseudo-Voigt function (ETA variable)
                 X-parameter correspond to: ETA=ETA0+X*2theta
                       pV(x)= ETA*L(x)+(1-ETA)*G(x)

 ==> INPUT/OUTPUT OPTIONS:


 => X-Y type of data: 2theta/TOF/E(Kev) Intens sigma for pattern:  1
 => Wavelengths:  1.54060 1.54060
 => Alpha2/Alpha1 ratio:   0.0000
 => Cos(Monochromator angle)=   0.0000
 => Asymmetry correction for angles lower than    0.000 degrees
 => Absorption correction (AC), muR-eff =   0.0000  0.0000
 => Base of peaks: 2.0*HW*    4.00

 => Number of cycles:     5
 => Relaxation factors ==>
    for coordinates:   0.0000
 => for anisotropic temperature factors:   0.0000
 => for halfwidth/strain/size parameters:   0.0000
 => for lattice constants and propagation vectors:   0.0000
 => EPS-value for convergence:   0.0000
 => Number of Least-Squares parameters varied:     0
 =>--------------------------->
 =>------->  PATTERN number:  1
 =>--------------------------->
 => Global parameters and codes ==>
 => Zero-point:     0.0000      0.00
 => Background parameters and codes ==>
 => Origin of polynomial at 2theta/TOF/E(KeV):     25.000
  
     50.0000      0.0000      0.0000      0.0000      0.0000      0.0000
        0.00        0.00        0.00        0.00        0.00        0.00
 => Displacement peak-shift parameter and code:     0.0000      0.00
 => Transparency peak-shift parameter and code:     0.0000      0.00

 => Reading Intensity data  =>>

 -> No recognizable heading in input data file X,Y,sigma
    First 6 lines are considered as COMMENTS (except for TSAMP keyword)
 -> COMMENT: t
 -> COMMENT: t
 -> COMMENT: t
 -> COMMENT: t
 -> COMMENT: t
 -> COMMENT: t
 ==> Angular range, step and number of points:
     2Thmin:    20.0000  2Thmax:    30.0000  Step:    1.00000  No. of points:      11
 --------------------------------------------------------------------------------
 => Phase  No.  1      Orthorhombic test phase
 --------------------------------------------------------------------------------
 =>-------> Pattern#  1
 => Crystal Structure Refinement
 => Preferred orientation vector:   0.0000  0.0000  0.0000
 =>-------> Data for PHASE:  1
 => Number of atoms:    2
 => Number of distance  constraints:    0
 => Number of angle     constraints:    0

 => Symmetry information on space group: P m m m             
 -> The multiplicity of the general position is:   8
 -> The space group is Centric (-1 at origin)   
 -> Lattice type  P: { 000 }                                       
 -> Reduced set of symmetry operators:

  No.  IT   Symmetry symbol    Rotation part     Associated Translation
   1: ( 1)   1            --> ( x, y, z) + {  0.0000  0.0000  0.0000}
   2: ( 4)   2 ( x, 0, 0) --> ( x,-y,-z) + {  0.0000  0.0000  0.0000}
   3: ( 3)   2 ( 0, y, 0) --> (-x, y,-z) + {  0.0000  0.0000  0.0000}
   4: ( 2)   2 ( 0, 0, z) --> (-x,-y, z) + {  0.0000  0.0000  0.0000}


        Information on Space Group: 
        --------------------------- 

 =>   Number of Space group:  47
 =>  Hermann-Mauguin Symbol: P m m m
 =>             Hall Symbol: -P 2 2
 =>            Setting Type: IT (Generated from Hermann-Mauguin symbol)
 =>          Crystal System: Orthorhombic
 =>              Laue Class: mmm
 =>             Point Group: mmm
 =>         Bravais Lattice: P
 =>          Lattice Symbol: oP
 =>  Reduced Number of S.O.:   4
 =>    General multiplicity:   8
 =>          Centrosymmetry: Centric (-1 at origin)
 =>  Generators (exc. -1&L):   2
 =>         Asymmetric unit:  0.000 <= x <=  0.500
                              0.000 <= y <=  0.500
                              0.000 <= z <=  0.500

 => List of S.O. without inversion and lattice centring translations
 => SYMM(  1): x,y,z                               => SYMM(  2): x,-y,-z
 => SYMM(  3): -x,y,-z                             => SYMM(  4): -x,-y,z

 => Initial parameters ==>
 Atom    Ntyp                  X         Y         Z         B         occ.         in  fin  Spc  Mult
                             B11       B22       B33       B12       B13       B23
 Ti1    TI                 0.00000   0.00000   0.00000   0.30000   0.12500    0    0    0    1
                 Codes:       0.00      0.00      0.00      0.00      0.00
 O1     O                  0.50000   0.00000   0.00000   0.60000   0.25000    0    0    0    1
                 Codes:       0.00      0.00      0.00      0.00      0.00

 => IT IS ASSUMED THAT THE FIRST GIVEN SITE IS FULLY OCCUPIED 
    OR THE FIRST AND SECOND ATOMS ARE IN THE SAME SITE WITH TOTAL FULL OCCUPATION
  (If this is not the case, change the order of atoms to obtain correct values for the content of the unit cell)
    The given occupation factors have been obtained mutiplying m/M by     1.0000
      -> Atom: TI  ,  Chemical element: TI  Atomic Mass:    47.8670
      -> Atom: O   ,  Chemical element: O   Atomic Mass:    15.9994
 => The suggested value of ATZ is        79.866
    This value will be used for quantitative analysis and ouput to the VMF/NEW file
 => The chemical content of the unit cell is: 

        1.0000 TI   +    2.0000 O      
 => The normalized site occupation numbers in % are: 

      100.000 Ti1    :       200.000 O1       
 => The density (volumic mass) of the compound is:      1.105 g/cm3

 =>-------> PROFILE PARAMETERS FOR PATTERN:  1

 => Overall scale factor:   0.000000E+00
 => ETA (p-Voigt) OR M (Pearson VII):   0.0000
 => Overall temperature factor:      0.00000
 => Halfwidth U,V,W:      0.00000     0.00000     0.00000
 => X and Y parameters:       0.0000      0.0000
 => Direct cell parameters:    4.0000   5.0000   6.0000  90.0000  90.0000  90.0000
 => Preferred orientation parameters:   0.0000  0.0000
 => Asymmetry parameters     :      0.00000     0.00000     0.00000     0.00000
 => Strain parameters        :      0.00000     0.00000     0.00000
 => Size   parameters        :      0.00000     0.00000

 ==> CODEWORDS FOR PROFILE PARAMETERS of PATTERN#  1

 => Overall scale factor:    0.000
 => ETA (p-Voigt) OR M (Pearson VII):    0.000
 => Overall temperature factor:    0.000
 => Halfwidth U,V,W:    0.000   0.000   0.000
 => X and Y parameters:    0.000   0.000
 => Direct cell parameters:    0.000   0.000   0.000   0.000   0.000   0.000
 => Preferred orientation parameters:    0.000   0.000
 => Asymmetry parameters     :    0.000   0.000   0.000   0.000
 => Strain parameters        :    0.000   0.000   0.000
 => Size   parameters        :    0.000   0.000

 => Cell constraints according to Laue symmetry: mmm  

        Metric information:
        -------------------

 => Direct cell parameters:

         a =       4.0000      b =       5.0000      c =       6.0000
     alpha =       90.000   beta =       90.000  gamma =       90.000
                        Direct Cell Volume =     120.0000

 => Reciprocal cell parameters:

         a*=     0.250000      b*=     0.200000      c*=     0.166667
     alpha*=       90.000   beta*=       90.000  gamma*=       90.000
                    Reciprocal Cell Volume =   0.00833333

 => Direct and Reciprocal Metric Tensors:

                   GD                                       GR
     16.0000      0.0000      0.0000          0.062500    0.000000    0.000000
      0.0000     25.0000      0.0000          0.000000    0.040000    0.000000
      0.0000      0.0000     36.0000          0.000000    0.000000    0.027778

 =>  Cartesian frame: z // c; y is in the bc-plane; x is y ^ z   

     Crystal_to_Orthonormal_Matrix              Orthonormal_to_Crystal Matrix
              Cr_Orth_cel                               Orth_Cr_cel  
      4.0000      0.0000      0.0000          0.250000    0.000000    0.000000
      0.0000      5.0000      0.0000         -0.000000    0.200000    0.000000
      0.0000      0.0000      6.0000         -0.000000   -0.000000    0.166667

     Busing-Levy B-matrix: Hc=B.H            Inverse of the Busing-Levy B-matrix
                BL_M                                      BL_Minv  
    0.250000   -0.000000   -0.000000            4.0000      0.0000      0.0000
    0.000000    0.200000   -0.000000            0.0000      5.0000      0.0000
    0.000000    0.000000    0.166667            0.0000      0.0000      6.0000

 => Laue symmetry mmm   will be used to generate HKL for pattern#   1
 => Reflections generated between S(1/d)min:  0.2254 A-1 and S(1/d)max:  0.3360 A-1
 =>                                    dmax:  4.4360 A   and      dmin:  2.9762 A
 => The number of reflections generated is:      5
 => The max. scatt. variable (gen.ref.) is:        30.0000
 => Scattering coefficients from internal table


 => X-ray scattering coeff. (A1, B1, A2,...C, f(0), Z, Dfp,Dfpp)

 TI      9.7595   7.8508   7.3558   0.5000   1.6991  35.6338   1.9021 116.1050   1.2807  21.9972  22.0000   0.1890   1.8070
 O       3.0485  13.2771   2.2868   5.7011   1.5463   0.3239   0.8670  32.9089   0.2508   7.9994   8.0000   0.0470   0.0320
  

 => No optimization for routine tasks
)G");
  // The summary has its own order: the title comes before the conditions instead of among them,
  // and the parameter, symmetry and cell tables are left out. The density line names the phase,
  // which the listing does not do.
  EXPECT_EQ(summary_, R"G( => DAT file code: run_golden.dat -> Relative contribution:    1.0000
 => Title:one phase

 ==> CONDITIONS OF THIS RUN FOR PATTERN No.:  1

 => Global Refinement of X-ray powder diffraction data
    Bragg-Brentano(X-rays) or Debye-Scherrer geometry(Neutrons)
 => The  5th default profile function was selected

 => X-Y type of data: 2theta/TOF/E(Kev) Intens sigma for pattern:  1
 => Wavelengths:  1.54060 1.54060
 => Cos(Monochromator angle)=   0.0000
 => Absorption correction (AC), muR-eff =   0.0000  0.0000
 => Base of peaks: 2.0*HW*    4.00
 ==> Angular range, step and number of points:
     2Thmin:    20.0000  2Thmax:    30.0000  Step:    1.00000  No. of points:      11
 =>-------> Pattern#  1
 => Crystal Structure Refinement for phase: 1
 => The density (volumic mass) of phase  1 is:      1.105 g/cm3
)G");
}

// Sym = 1 in a finished refinement set-up: the title, then the phase's
// symmetry heading; step 25 closes the file.
TEST_F(Run_Golden, SymmetryListingOfTheRun) {
  job::Job().Control.Sym = 1;
  run();
  ASSERT_FALSE(stopped()) << stop_text();
  // The file takes its name from the control code. Just the head is compared, so the symmetry
  // operators below it may change their layout without failing this test.
  EXPECT_TRUE(read_file("job.sym").starts_with(R"G(
one phase

            --------------------------------
            SYMMETRY INFORMATION ON PHASE: 1
            --------------------------------

)G")) << read_file("job.sym");
}

// One point of room left after the reflections passes the capacity test.
TEST_F(Run_Golden, CapacityWithOnePointToSpare) {
  // The limit is strict: 17 - 5 = 12 is greater than 11 and passes, whereas the stop case further
  // down uses 16, where 11 is not greater than 11.
  job::Job().Sizes.MaxPOINT = 17;  // 17 - 5 reflections > 11 points
  run();
  EXPECT_FALSE(stopped()) << stop_text();
}

// A profile-matching phase given atoms starts from its atoms' squared
// structure factors, with their own scattering: on a neutron pattern Ti
// (b = -0.3438, occupancy 0.125, B 0.3) at the origin and O (b = 0.5803,
// 0.25, B 0.6) at (1/2, 0, 0) of P m m m give F = 4 (0.125 b_Ti T_Ti +
// (-1)^h 0.25 b_O T_O) over the four operators of the centric group's
// reduced set (published lengths, in 1e-12 cm), not the sums of atoms that
// scatter with 1.
TEST_F(Run_Golden, ProfileMatchingWithAtomsStartsFromTheirStructureFactors) {
  job::Phase(1).Jbt = 2;
  // Changes the pattern to neutrons for this phase, so the scattering lengths in the formula below
  // apply and not the X-ray factors of the other tests.
  job::Phase_Pattern(1, 1).Jtyp = 1;
  run();
  ASSERT_FALSE(stopped()) << stop_text();
  const int nref = reflections::Nrefl(1, 1);
  // Guards the loop: without reflections it would compare nothing and the test would pass.
  ASSERT_GT(nref, 3);
  const auto& a = job::Job().Arrays;
  for (int row = 1; row <= nref; ++row) {
    // Rows count from 1 within the pattern, so they must go through Row_Index before they can
    // address the shared arrays.
    const std::size_t ri = reflections::Row_Index(row, 1);
    const auto code = reflections::Decode_Reflection_Code(a.IREFS(ri));
    const double h = code.H[0], k = code.H[1], l = code.H[2];
    // This is (sin theta / lambda) squared, or 1 / (4 d^2), with the cell edges 4, 5 and 6
    // squared. For 1 0 0 it is 1/16/4 = 0.015625.
    const double s2 = (h * h / 16.0 + k * k / 25.0 + l * l / 36.0) / 4.0;
    // O at x = 1/2 contributes with the sign of (-1)^h; comparing the remainder with 0 also works
    // for a negative h. For 1 0 0 both terms are negative, F = 4 (-0.0428 - 0.1437) = -0.746 and
    // F^2 = 0.556. For 0 1 1 they oppose each other, F = 4 (-0.0428 + 0.1436) = 0.403 and F^2 =
    // 0.163.
    const double f = 4.0 * (0.125 * -0.3438 * std::exp(-0.3 * s2) +
                            (code.H[0] % 2 == 0 ? 1.0 : -1.0) * 0.25 * 0.5803 * std::exp(-0.6 * s2));
    // The small absolute part keeps the tolerance usable where the two atoms nearly cancel and a
    // purely relative one would shrink towards zero.
    EXPECT_NEAR(a.FF(ri), f * f, 1e-4 * f * f + 1e-6) << h << " " << k << " " << l;
  }
}

// Stops of the phase stretch and of the closing checks, each through the
// whole set-up, with the stop's text and the listing's last line.
struct Late_Stop_Case {
  const char* name;
  // Changes the valid job of the fixture just enough to cause one stop. It runs after SetUp, so
  // the arrays, the phase and its atoms already exist.
  std::function<void()> breakit;
  const char* text;
  // The last line of the listing without its newline but with its blanks. It shows how far the
  // set-up got before it stopped; for the capacity case it is a line of two blanks.
  const char* last_line;
};
// Prints name and stop text, since the std::function member has nothing readable to show.
void PrintTo(const Late_Stop_Case& c, std::ostream* os) { *os << c.name << " (" << c.text << ")"; }
// Derives from the golden fixture, so each case starts from the same job that passes in
// OneCrystalPhaseListing, and a stop can be put down to its breakit.
class Run_Golden_Stop : public Run_Golden, public ::testing::WithParamInterface<Late_Stop_Case> {};
TEST_P(Run_Golden_Stop, StopsWithItsText) {
  GetParam().breakit();
  Run_State().Calculation_Mode[0] = 15;  // left by an earlier job
  const std::string out = run();
  ASSERT_TRUE(stopped());
  // The full text is compared here, including the leading blank that some of the stops have.
  EXPECT_EQ(stop_text(), GetParam().text);
  // The 15 set above must be back at 0 even though the run ended early, so that the stopped job
  // does not hand the mode on.
  EXPECT_EQ(Run_State().Calculation_Mode[0], 0);
  // The optimisation line is the last one of a successful listing; its absence shows that the
  // set-up did not carry on after the stop.
  EXPECT_EQ(out.find("optimization"), std::string::npos);
  // Without at least two characters, size() - 2 in the next line would wrap round to a huge
  // position.
  ASSERT_GE(out.size(), 2u);
  // The search starts just before the final newline, so it finds the one that ends the line above.
  // For "a\nb\n" it starts at index 2 and finds index 1, which leaves "b\n"; with a single line it
  // finds nothing and the text is taken from 0.
  const std::size_t from = out.rfind('\n', out.size() - 2);
  EXPECT_EQ(out.substr(from == std::string::npos ? 0 : from + 1), std::string(GetParam().last_line) + "\n") << out;
}

// The first two cases share their stop text and differ in the sign of Jbt: 3 asks for integrated
// intensities, -3 for F(H)^2. The last line is what tells them apart.
INSTANTIATE_TEST_SUITE_P(
    RunCases, Run_Golden_Stop,
    ::testing::Values(
        // Step 16: variable-scale profile matching needs its intensities read.
        Late_Stop_Case{"VariableScaleWithoutIrfTwo", [] { job::Phase(1).Jbt = 3; }, " Illegal JBT and IRF",
                       " => Input data if irf=2: Integrated Intensities"},
        Late_Stop_Case{"VariableScaleFromStructureFactors", [] { job::Phase(1).Jbt = -3; }, " Illegal JBT and IRF",
                       " => Input data if irf=2: F(H)^2"},
        // Step 23: parameter 2 is carried by no item.
        Late_Stop_Case{"HoleInTheNormalMatrix",
                       [] {
                         job::Job().Sizes.Pattern_Flag[0] = 1;
                         job::Job().Control.Aut = false;
                         // Two parameters are announced, but the code 11.0 below ties its item to
                         // parameter 1. Element 1 of the matrix is thus filled and element 2 is
                         // the one reported missing.
                         job::Job().Control.Refined_Parameter_Count = 2;
                         job::Global_Slot(1, 1).Code = 11.0f;
                       },
                       " Hole(s) in the Normal Matrix",
                       " => Hole in the matrix!, element   2in the Normal matrix is missing"},
        // Step 16: a magnetic atom that names a matrix set the phase lacks.
        Late_Stop_Case{"MagneticAtomOutsideItsSets",
                       [] {
                         job::Phase(1).Jbt = 10;
                         // The phase has one matrix set, so 1 is the highest Mag an atom may name.
                         // The second atom, O1, asks for 3; its code line is already listed when
                         // the stop comes.
                         job::Phase(1).MagMat = 1;
                         job::Atom(2).N_t = 1;
                         job::Atom(2).Mag = 3;
                       },
                       " Magnetic atom O1 of phase 1: Mag = 3 is outside 1..1",
                       "                 Codes:       0.00      0.00      0.00      0.00      0.00      0.00      0.00"},
        // Step 16: a modulated phase whose vectors need a supercell past
        // 100000 cells stops before its reflections (each component takes
        // the smallest denominator within 0.001: 1/97 is taken as 1/89).
        Late_Stop_Case{"ModulatedSupercellTooLarge",
                       [] {
                         job::Phase_Control& pc = job::Phase(1);
                         pc.Jbt = 15;
                         pc.Nvk = 3;
                         pc.Nvk_Negative = 'N';
                         // Each vector has its component along a different axis, so the three
                         // denominators multiply. Within 0.001, 1/97 becomes 1/89, 1/89 becomes
                         // 1/82 and 1/83 becomes 1/77, and 89 × 82 × 77 = 561946 cells, well past
                         // the limit of 100000.
                         codes::Vector(1, 1).K[0].Value = 1.0f / 97.0f;
                         codes::Vector(1, 2).K[1].Value = 1.0f / 89.0f;
                         codes::Vector(1, 3).K[2].Value = 1.0f / 83.0f;
                       },
                       " => Modulated phase  1: the supercell 89 x 82 x 77 is larger than 100000 cells",
                       "          Code:   3    0.00    0.00    0.00"},
        // Step 24: 16 - 5 reflections leaves no more than the 11 points.
        Late_Stop_Case{"TooManyReflectionsOrPoints", [] { job::Job().Sizes.MaxPOINT = 16; },
                       " Too many reflections or too many points!", "  "}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace refine::setup::test
