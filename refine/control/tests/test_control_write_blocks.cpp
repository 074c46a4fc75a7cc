// Golden fragments of the control-file writer's blocks, in both forms,
// checked by hand against their edit lists once: job lines, instrument and
// Laue lines, ranges, background points, scattering factors, zero shifts and
// background coefficients, phase heads with their R_Bragg lines, symmetry
// lines, profile and single-crystal blocks, propagation vectors and soft
// constraints, limits, search settings, restraints and the plot line; the
// MAGDOM rewrite and its two faults.
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "refine/codes/codes.h"
#include "refine/control/control_read.h"
#include "refine/control/control_write.h"
#include "refine/control/tests/test_control_support.h"
#include "spacegroups/symmetry_record.h"

namespace refine::control::test {
namespace {

// Reads small control files into the global job state, has the writer print that state as job.new,
// and compares lines cut from the result with text held in tables. A test goes through read(), may
// then change the state in memory, and ends with write() and fragment(). Reader, writer and tests
// share the job, codes and symmetry objects, so the last two are cleared by the function below,
// which is registered as a reset. Changes have to come after read(), which fills the same objects,
// and before write(). The MAGDOM tests take the same path but also look at what the writer leaves
// in memory and on disk.
void Reset_Block_Writer_State() {
  codes::Reset_Codes();
  tavelox::symmetry::Reset_Symmetry_State();
}
// The initialiser is there for its side effect: it registers the reset during static
// initialisation, before a test starts. The value itself is not read here.
const bool kBlockWriterResetRegistered = tavelox::test_support::register_reset(&Reset_Block_Writer_State);

// Common base of the test classes below. It puts the data files in place and wraps reader and
// writer so that a test deals only with text and with the global state.
class Written : public job::test::Temp_Dir_Test {
 protected:
  void SetUp() override {
    // The base class comes first because the files written next belong in the directory it
    // prepares.
    Temp_Dir_Test::SetUp();
    // One line "x" is enough content: the expected fragments show the names of data files, as in
    // the list of Laue intensity files, and nothing from inside them.
    for (const char* f : {"job.dat", "neutron.dat", "tof.int", "set_one.int", "set_two.int"}) write_file(f, "x\n");
    // Unlike the files above, this one gets real contents from a fixture. The annealing job refers
    // to it as four_points.
    write_file("four_points.spr", fixture("four_points.spr"));
  }
  // The fixture read as the job "job" with the title (the reader keeps none).
  void read(const std::string& name, const std::string& title) {
    // The code name has to be set before the reading and decides the name of the output: "job"
    // leads to job.new, which write() reads back, and to "DAT-file: job" in the heading.
    job::Job().Files.Control_Code = "job";
    control_text(fixture(name));
    Read_Control_File();
    // An ASSERT in a helper leaves only the helper, so after a failed read the calling test still
    // goes on. The joined messages then give the first cause, and later mismatches follow from it.
    ASSERT_EQ(error_code(), 0) << joined_messages();
    // The title does more than fill the first line: a title beginning with exactly "COMM" selects
    // the single-pattern form, others the multi-pattern one. The same fixture can therefore be
    // checked in both forms.
    job::Job().Files.Title = title;
    // Fixed after the reading, so the Vmf column of the output flags shows 0 whatever the fixture
    // holds.
    job::Job().Control.Vmf = 0;
  }
  // Writes the current state and returns the whole new file. It may be called after further
  // changes to the state, since nothing is kept between calls here.
  std::string write() {
    Write_Control_File();
    // EXPECT is needed here because the fatal ASSERT macros work only in functions returning void.
    // After an error the file is still read and returned, so the comparison that follows fails
    // too.
    EXPECT_EQ(error_code(), 0) << joined_messages();
    return read_file("job.new");
  }
};

// The lines from the first line holding `from` to the line before the first
// later line holding `to` (to the end when `to` is empty).
std::string fragment(const std::string& text, const std::string& from, const std::string& to) {
  const std::size_t a = text.find(from);
  // A missing mark comes back as readable text instead of an empty string. It equals no expected
  // fragment, so the comparison fails and its report names the mark that was not found.
  if (a == std::string::npos) return "<no line holds " + from + ">";
  // Steps back from the match to the start of its line. On the first line without a newline before
  // it, rfind gives npos, and npos + 1 wraps to 0, the start of the text. A match at 0 is treated
  // apart because a - 1 would wrap to the largest value and rfind would then search from the end.
  const std::size_t start = a == 0 ? 0 : text.rfind('\n', a - 1) + 1;
  if (to.empty()) return text.substr(start);
  // The search starts behind the `from` text so that `to` cannot match inside it. "!-----", for
  // instance, would otherwise be found within a `from` such as "!-------> Profile Parameters for
  // Pattern #  1".
  const std::size_t b = text.find(to, a + from.size());
  if (b == std::string::npos) return "<no line after it holds " + to + ">";
  // Goes back from `to` to the start of its line, so the fragment ends with the newline of the
  // line before. This is why the expected texts end in a newline.
  const std::size_t end = text.rfind('\n', b) + 1;
  return text.substr(start, end - start);
}

// One row of the golden table: which fixture to read, under which title, which lines to cut out
// and what they must be.
struct Fragment_Case {
  const char* name;
  const char* fixture;
  // Chooses the form of the output as well as its first line, so it has to fit the layout in
  // `expected`.
  const char* title;
  // May be any part of the first wanted line, since fragment() widens it to the whole line. The
  // first occurrence in the file counts, so the text must not turn up earlier.
  const char* from;
  // Marks the first line that is no longer wanted. An empty string takes the rest of the file, as
  // the rows that end with the plot line do.
  const char* to;
  const char* expected;
};
// Gives a case as its short name where it has to be shown as text, in place of a struct made of
// pointers.
std::string PrintToString(const Fragment_Case& c) { return c.name; }

// The comparison is exact to the character, so blanks at line ends count. The heading's 12.35 is
// followed by four of them, and an editor that strips trailing blanks would break the case. Raw
// literals keep the columns aligned as in the file. Several rows cut different parts from the same
// fixture, and ShortFormHead and LongFormForComm read the same one with titles that differ only in
// case. Those rows show which lines belong to the form and which to the data.
const Fragment_Case kFragments[] = {
    // Single-pattern form for a title beginning "COMM": the files line, the
    // 19I4 job line and the 17I4 output flags; G14.4 of 12.345 has two
    // decimals and four blanks.
    {"ShortFormHead", "xray_single.vmf", "COMM Silicon", "COMM", "! Lambda1",
     R"(COMM Silicon
! Current global Chi2 (Bragg contrib.) =      12.35    
! Files => DAT-file: job,  VMF-file: job
!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut
   0   5   1   0   1   0   0   0   0   0   0   0   0   0   0   0   0   0   0
!
!Ipr Ppl Ioc Mat Vmf Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana
   0   0   1   0   0   0   4   0   0   1   0   0   0   0   0   0   0
!
)"},
    // "Comm" is not "COMM": the multi-pattern form with the NPATT line.
    {"LongFormForComm", "xray_single.vmf", "Comm Silicon", "Comm", "!Mat",
     R"(Comm Silicon
! Current global Chi2 (Bragg contrib.) =      12.35    
NPATT      1       1 <- Flags for patterns (1:refined, 0: excluded)
W_PAT   1.000
!Nph Dum Ias Nre Cry Opt Aut
   1   0   0   0   0   0   0
!Job Npr Nba Nex Nsc Nor Iwg Ilo Res Ste Uni Cor Anm Int
   0   5   0   1   0   0   0   0   0   0   0   0   0   0  !-> Patt#: 1
!
!File names of data(patterns) files
job
!
)"},
    // The ratio and muR get back the signs the file gave them.
    {"ConstantWavelengthLine", "xray_single.vmf", "COMM Silicon", "! Lambda1", "!NCY",
     R"(! Lambda1  Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz  2nd-muR -> Patt# 1
 1.540560 1.544390 -0.50000   60.000  3.0000  0.7998 -0.3000   30.00    0.0000  0.3000
!
VARY ratio backgd zero
FIX dtt1t
!
)"},
    {"ShortCycleLineAndExcludedRegion", "xray_single.vmf", "COMM Silicon", "!NCY", "!-----",
     R"(!NCY  Eps  R_at  R_an  R_pr  R_gl     Thmin       Step       Thmax    PSD    Sent0
 10  0.01  1.00  1.00  1.00  1.00     10.0000   0.020000   130.0000   0.000   0.000
!
! Excluded regions (LowT  HighT) for Pattern#  1
        0.00       10.00
! 
!
       3    !Number of refined parameters
!
!  Zero    Code    SyCos    Code   SySin    Code  Lambda     Code MORE ->Patt# 1
  0.01000   21.0  0.00000    0.0  0.00000    0.0 0.000000    0.00   0
!   Background coefficients/codes  for Pattern#  1  (Polynomial of 6th degree)
     100.000       1.000       0.000       0.000       0.000       0.000
       31.00        0.00        0.00        0.00        0.00        0.00
)"},
    // Nba -3 is written with its sign on the job line; WGHT after the "!".
    {"MultiPatternJobLines", "neutron_tof_multi.vmf", "Two patterns", "NPATT", "!File names",
     R"(NPATT      2       1 1 <- Flags for patterns (1:refined, 0: excluded)
W_PAT   0.667 0.333
!Nph Dum Ias Nre Cry Opt Aut
   1   0   0   1   0   0   0
!Job Npr Nba Nex Nsc Nor Iwg Ilo Res Ste Uni Cor Anm Int
   1   7  -3   0  -1   0   3   0   0   0   0   0   0   0  !-> Patt#: 1
  -1  10   5   0   0   0   0   0   0   0   1   0   0   0  !-> Patt#: 2
!
WGHT    0.1000   0.2000   0.3000   0.4000   0.5000   0.6000  refine
)"},
    // Time of flight: F12.3, F8.2, I6 and its command lines without a "!" after them.
    {"TimeOfFlightInstrumentLine", "neutron_tof_multi.vmf", "Two patterns", "!  Bkpos", "!NCY",
     R"(!  Bkpos        Wdt    Iabscor for Pattern#  2
   10000.000   10.00     0
!
VARY dtt1t Zt
FIX zero
)"},
    {"RangesPointsAndScatteringTable", "neutron_tof_multi.vmf", "Two patterns", "!NCY", "!  Zero",
     R"(!NCY  Eps  R_at  R_an  R_pr  R_gl
  5  0.10  1.00  1.00  1.00  1.00
!     Thmin       Step       Thmax    PSD    Sent0  -> Patt#: 1
     5.0000   0.050000   150.0000   0.000   0.000
!    TOF-min      <Step>       TOF-max  -> Patt#: 2
   1000.0000      5.0000  20000.0000
!
!2Theta/TOF/E(Kev)   Background  for Pattern#  2
      1000.0000        10.0000          0.00
      5000.0000        11.0000         21.00
     10000.0000        12.0000          0.00
     15000.0000        13.0000          0.00
     20000.0000        14.0000          0.00
! 
! Additional scattering factors for Pattern#  1
Vnn    -0.03800    0.00000   1
   0.000      1.00000
   0.500      0.80000
   1.000      0.60000
  -100.0
!
       5    !Number of refined parameters
!
)"},
    // Slot 9 of the time-of-flight pattern is the bank angle in degrees.
    {"ZeroShiftsAndBackground", "neutron_tof_multi.vmf", "Two patterns", "!  Zero    Code    SyCos", "!-----",
     R"(!  Zero    Code    SyCos    Code   SySin    Code  Lambda     Code MORE ->Patt# 1
  0.00000    0.0  0.10000    1.0  0.00000    0.0 0.000000    0.00   0
!   Background coefficients/codes  for Pattern#  1  (Polynomial of 9th degree + terms 1/T, 1/T^2, and 1/T^3)
      10.000       1.000       2.000       3.000       4.000       5.000
        0.00        0.00       41.00        1.00        0.00        0.00
       6.000       7.000       8.000       9.000      10.000      11.000
        0.00        0.00        0.00        0.00        0.00        0.00
!
!    Zero    Code      Dtt1    Code      Dtt2    Code   2ThetaBank  -> Patt# 2
    -3.000    0.00  6000.000    0.00    -2.000    0.00   150.000   0
!   Zerot/Code    Dtt1t/Code    Dtt2t/Code    x-cross/Code   Width/Code
        1.0000        2.0000        3.0000        4.0000        5.0000
          1.00          1.00          0.00          0.00          0.00
)"},
    {"MultiPatternPhaseHead", "neutron_tof_multi.vmf", "Two patterns", "!-----", "P 4/m m m",
     R"(!-------------------------------------------------------------------------------
!  Data for PHASE number:   1  ==> Current R_Bragg for Pattern#  1:     0.00
!  Data for PHASE number:   1  ==> Current R_Bragg for Pattern#  2:     0.00
!-------------------------------------------------------------------------------
Tetragonal oxide
!
!Nat Dis Ang Jbt Isy Str Furth        ATZ     Nvk More
   2   1   0   0   0   0   0          0.0000   0   0
!Contributions (0/1) of this phase to the  2 patterns
 1 1
!Irf Npr Jtyp  Nsp_Ref Ph_Shift for Pattern#  1
   0   7    1      1      0
! Pr1    Pr2    Pr3   Brind.   Rmua   Rmub   Rmuc     for Pattern#  1
  0.000  0.000  1.000  1.000  0.000  0.000  0.000
!Irf Npr Jtyp  Nsp_Ref Ph_Shift for Pattern#  2
   0  10   -1      0      0
! Pr1    Pr2    Pr3   Brind.   Rmua   Rmub   Rmuc     for Pattern#  2
  1.000  1.000  0.000  0.500  0.000  0.000  0.000
!
)"},
    // Npr 7: the eight-column Pref/Asy line; G13.5 of 0.01 in exponent form.
    {"ConstantWavelengthProfileAndSpecialReflection", "neutron_tof_multi.vmf", "Two patterns",
     "!-------> Profile Parameters for Pattern #  1", "!-------> Profile Parameters for Pattern #  2",
     R"(!-------> Profile Parameters for Pattern #  1
!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model
  2.0000       0.00000   0.00000   0.00000   0.00000   0.00000       0
    11.00000     0.000     0.000     0.000     0.000     0.000
!       U         V          W           X          Y        GauSiz   LorSiz Size-Model
   0.100000  -0.100000   0.100000   0.000000   0.020000   0.000000   0.000000    0
      0.000      0.000      0.000      0.000      0.000      0.000      0.000
!     a          b         c        alpha      beta       gamma      #Cell Info
   3.900000   3.900000   5.100000  90.000000  90.000000  90.000000   
   61.00000   61.00000   71.00000    0.00000    0.00000    0.00000
!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4      S_L      D_L
  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.10000  0.20000
     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00
! Special reflections: 
!  h   k   l  nvk       D-HG^2  Cod_D-HG^2      D-HL      Cod_D-HL      Shift    Cod_Shift    Del_U/sig1      Code     Del_Y/gam2     Code
   1   0   0    0  0.10000E-01       0.000     0.02000       0.000     0.03000       0.000     0.04000       0.000     0.05000       0.000
)"},
    // Time of flight, Npr 10: Sig, Gam, alph0..beta1 and alph0t..beta1t;
    // Job -1 writes the absorption line.
    {"TimeOfFlightProfile", "neutron_tof_multi.vmf", "Two patterns", "!-------> Profile Parameters for Pattern #  2",
     "! Soft distance",
     R"(!-------> Profile Parameters for Pattern #  2
!  Scale       Extinc      Bov     Str1     Str2     Str3    Strain-Model
  3.0000       0.0000   0.0000   0.0000   0.0000   0.0000       0
    21.00000     0.00     0.00     0.00     0.00     0.00
!     Sig-2      Sig-1      Sig-0        Xt         Yt         Z1      Z0      Size-Model
      0.000      0.000     10.000      0.000      0.000      0.000      0.000   0
       0.00       0.00       0.00       0.00       0.00       0.00       0.00
!    Gam-2     Gam-1     Gam-0     LStr       LSiz  
     1.000     2.000     3.000     4.000     5.000
      0.00      0.00      0.00      0.00      0.00
!     a          b         c        alpha      beta       gamma      #Cell Info
   3.900000   3.900000   5.100000  90.000000  90.000000  90.000000   
    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000
!      Pref1      Pref2        alph0       beta0       alph1       beta1
    0.000000    0.000000    0.030000    0.040000    0.050000    0.060000
        0.00        0.00        0.00        0.00        0.00        0.00
!     alph0t      beta0t      alph1t      beta1t
    0.110000    0.120000    0.130000    0.140000
        0.00        0.00        0.00        0.00
!Absorption correction parameters
   0.21000    0.00   0.22000    0.00            ABS: ABSCOR1  ABSCOR2
)"},
    {"ConstraintsLimitsRestraintsAndPlot", "neutron_tof_multi.vmf", "Two patterns", "! Soft distance", "",
     R"(! Soft distance constraints:
Mn1  O1     1    0.00000    0.00000    0.00000    2.00000    0.00001
! Limits for selected parameters :
   5      0.0000      1.0000      0.0000   0  Scale               
!  Set of  1 linear restraints:
!  Identifier, number of coeff., value, sigma / List of coeff & Parameters 
Rest1     2        1.000000        0.010000          -> Current calculated value:         0.000000
  1.0000  3  -1.0000  4
!  2Th1/TOF1    2Th2/TOF2  Pattern to plot
      10.000      80.000       2
)"},
    // Uni 10: the Laue heading, 4I10 and 3F17.5, five blanks before each
    // file, the FIX line followed by "!", three histogram points, the
    // exponential absorption and the efficiency (Job 1: no rho line).
    {"LaueBlock", "laue_sets.vmf", "COMM Laue", "!   Information about Laue", "!NCY",
     R"(!   Information about Laue patterns
! Laue_Sets   Inc_Spect. Abs_Model  Det_Eff  SinTheta/L(min)   SinTheta/L(max)    Delta(SinT/Lamb)
         2         3         1         1          0.05000          0.80000          0.01000
!   List of Intensity files:
     set_one.int
     set_two.int
!
VARY eff_12 flux_20 abs_3 multiphase
FIX flux_30 abs_12
!
!
! Histogram coefficients for interpolating the incident spectrum 
!    Wavelength         Flux             Code
        0.80000        1.00000           1.00
        1.20000        2.00000          71.00
        2.60000        3.00000           1.00
!
! Coefficients for modelling the absorption correction
! A, B, C, D coefficients (exponential) and codes
     0.10000     0.20000     0.30000     0.40000
        0.00       81.00        0.00        0.00
! Absorption Chebychev coefficients for horizontal variable 
! Codes are hidden, for refining use: VARY abs_n (max: VARY abs_12)
     1.00000     2.00000     3.00000     4.00000     5.00000     6.00000
     7.00000     8.00000     9.00000    10.00000    11.00000    12.00000
! Absorption Chebychev coefficients for vertical variable 
    13.00000    14.00000    15.00000    16.00000    17.00000    18.00000
    19.00000    20.00000    21.00000    22.00000    23.00000    24.00000
!
!
! Detector Efficiency correction coefficients ... (codes hidden, use VARY eff_n)
     0.90000     0.10000     0.20000     0.30000     0.40000     0.50000
     0.60000     0.70000     0.80000     0.90000     1.00000     1.10000
)"},
    // Single-crystal pair: scale factors with 6G12.4, extinction with 7G11.4
    // and I4, the cell, then the x-Lambda/2 line.
    {"SingleCrystalBlock", "laue_sets.vmf", "COMM Laue", "!-------> Scale", "!  2Th1",
     R"(!-------> Scale, Extinction and  Cell Parameters for Pattern #  1
!  Scale Factors 
!   Sc1        Sc2         Sc3         Sc4         Sc5         Sc6
   1.000       2.000       3.000       4.000       5.000       6.000    
       11.00        0.00        0.00        0.00        0.00        0.00
!  Extinction Parameters 
! Ext1       Ext2       Ext3       Ext4       Ext5       Ext6       Ext7   Ext-Model
 0.1000     0.2000     0.3000     0.4000     0.5000     0.6000     0.7000       1
      21.00       0.00       0.00       0.00       0.00       0.00       0.00
!     a          b         c        alpha      beta       gamma      #Cell Info
   4.000000   4.000000   4.000000  90.000000  90.000000  90.000000   
    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000
! x-Lambda/2  +          Not yet used parameters
     0.25000     0.00000     0.00000     0.00000     0.00000
       41.00        0.00        0.00        0.00        0.00
)"},
    // The profile-point file name in its 512 characters is checked apart.
    {"AnnealingLimitsAndSettings", "annealing.vmf", "COMM Annealing", "! Limits", "",
     R"(! Limits for selected parameters (+ steps & BoundCond for SA):
   5      0.0000      1.0000      0.1000   1  X_Si                
  12      0.0000      1.0000     -0.2000   0  Y_Si                
   7      0.0000      1.0000      0.1000   1  Z_Si                
!  T_ini    Anneal   Accept  NumTemps NumThCyc InitConf
  5.00000   0.9000 -0.10000       90        5        0
! NCyclM   Nsolu Num_Ref Nscalef  NAlgor
      60       1     250       1       0
! ISwap     Var-Real/Imag
       0       3
!  2Th1/TOF1    2Th2/TOF2  Pattern to plot
       5.000     120.000       1
)"},
    // The magnetic symbol variant and the time-reversal line (Cen 2: Nsym + 1 values).
    {"MagneticSymbolAndTimeReversal", "magnetic_phases.vmf", "COMM Magnetic", "Magnetic symbol phase", "!------->",
     R"(Magnetic symbol phase
!
!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More
   0   0   0 0.0 0.0 1.0  10   0   0   0   0          0.000   0   5   0
!
P -1                 Magnetic symmetry below
! Time Reversal Operations on Crystal Space Group
  1 -1
)"},
    // Nvk read as -1 (doubled to 2 by the set-up) is written -1; Isy 2 writes
    // the stored Shubnikov lines between "!" lines.
    {"ShubnikovOperators", "magnetic_phases.vmf", "Magnetic", "Shubnikov phase", "!------->",
     R"(Shubnikov phase
!
!Nat Dis Mom Jbt Isy Str Furth        ATZ     Nvk More
   0   0   0   1   2   0   0          0.0000  -1   0
!Contributions (0/1) of this phase to the  1 patterns
 1
!Irf Npr Jtyp  Nsp_Ref Ph_Shift for Pattern#  1
  -1   5    1      0      0
! Pr1    Pr2    Pr3   Brind.   Rmua   Rmub   Rmuc     for Pattern#  1
  0.000  0.000  1.000  1.000  0.000  0.000  0.000
!
P 2                      <--Space group symbol for hkl generation
!Nsym Cen Laue MagMat
   2   1   2   1
!
SHUB x,y,z,+1
SHUB -x,y,-z -u,v,-w
!
)"},
    {"VectorsAndChiralFraction", "magnetic_phases.vmf", "Magnetic", "! Propagation vectors", "!-----",
     R"(! Propagation vectors: 
   0.0000000   0.0000000   0.3333330          Propagation Vector  1
    0.000000    0.000000    0.000000
! Chiral fraction + code
       0.30000      51.00000
)"},
    {"BasisFunctionsAndMomentConstraint", "magnetic_phases.vmf", "Magnetic", "P 1 ", "!------->",
     R"(P 1                      <--Space group symbol for hkl generation
! Nsym   Cen  Laue Ireps N_Bas
     1     1     1    -1     2
! Real(0)-Imaginary(1) indicator for Ci
  0  1
!
SYMM x,y,z
BASR  1 0 0  0 1 0
BASI  0 0 0  1 1 1
!
)"},
};

// Written is already a test class, so only the parameter interface is added. Deriving from
// TestWithParam would bring in a second Test base.
class Golden_Fragments : public Written, public ::testing::WithParamInterface<Fragment_Case> {};

TEST_P(Golden_Fragments, MatchTheLayouts) {
  const Fragment_Case& c = GetParam();
  read(c.fixture, c.title);
  const std::string text = write();
  // The whole output is attached to a failure, because a wrong or missing mark can only be
  // understood by looking at the lines around it.
  EXPECT_EQ(fragment(text, c.from, c.to), c.expected) << text;
}

// The case name becomes the last part of the test name, as in
// Blocks/Golden_Fragments.MatchTheLayouts/LaueBlock. GoogleTest accepts only letters, digits and
// underscores there and wants the names to be unique, which a new row has to respect.
INSTANTIATE_TEST_SUITE_P(Blocks, Golden_Fragments, ::testing::ValuesIn(kFragments),
                         [](const ::testing::TestParamInfo<Fragment_Case>& i) { return std::string(i.param.name); });

// Checked outside the table because the name is padded with blanks to 512 characters, which would
// be unreadable in a literal of whole lines.
TEST_F(Written, ProfilePointFileNameKeepsItsFullLength) {
  read("annealing.vmf", "COMM Annealing");
  const std::string text = write();
  // The heading is taken with its newline, so the position just behind it is the first character
  // of the name line.
  const std::string head = "!  File name (or filecode) of the *.spr file containing profile points information\n";
  const std::size_t k = text.find(head);
  ASSERT_NE(k, std::string::npos) << text;
  // The length is the position of the next newline minus the start of the line, which leaves the
  // newline itself out of the 512.
  const std::string name_line = text.substr(k + head.size(), text.find('\n', k + head.size()) - k - head.size());
  EXPECT_EQ(name_line.size(), 512u);
  // Twelve characters are the eleven of "four_points" and one blank. The blank shows that the name
  // ends there and carries no ".spr".
  EXPECT_EQ(name_line.substr(0, 12), "four_points ");
}

// Domain fractions of a single-crystal pair: the last one is written as
// what the others leave, its code is not written (1X, G12.4, nF12.6 and
// 1X, 6F12.2; past six domains the rows of five and then six or seven).
TEST_F(Written, DomainFractionsThreeAndEight) {
  read("laue_sets.vmf", "COMM Laue");
  // With More and a domain count set, the scale block takes its "Scale Factor + Domain Fractions"
  // form instead of the six scale factors of the plain single-crystal case.
  job::Phase(1).More = 1;
  job::Phase(1).N_Domains = 3;
  // A reference into the global job, used again after the resets further down. That relies on
  // Job() still handing out the same object then.
  auto& t = job::Job().Phase_Parameters;
  // Last indices 2, 3 and 4 hold the fractions printed as Dom1, Dom2 and Dom3.
  t.slot(1, 1, 2).Value = 0.5f;
  t.slot(1, 1, 3).Value = 0.3f;
  // This value must not show up. The writer prints the remainder instead: 1 - 0.5 - 0.3 = 0.2,
  // hence 0.200000 under Dom3.
  t.slot(1, 1, 4).Value = 0.1f;
  t.slot(1, 1, 2).Code = 21.0f;
  // The code of the last fraction is set on purpose to show that it is dropped. The code line ends
  // after 11.00 for the scale, 21.00 for Dom1 and 0.00 for Dom2, with no 41.00.
  t.slot(1, 1, 4).Code = 41.0f;
  EXPECT_EQ(fragment(write(), "!  Scale Factor", "!  Extinction"), R"(!  Scale Factor + Domain Fractions 
!    Scale           Dom1        Dom2        Dom3
    1.000        0.500000    0.300000    0.200000
        11.00       21.00        0.00
)");
  // The second half starts from cleared state, as a new test would, so that the three fractions
  // and their codes do not carry over into the case with eight.
  tavelox::test_support::run_resets();
  // SetUp() does not run again within a test, so the two intensity files the Laue job lists are
  // put in place here.
  for (const char* f : {"set_one.int", "set_two.int"}) write_file(f, "x\n");
  read("laue_sets.vmf", "COMM Laue");
  job::Phase(1).More = 1;
  job::Phase(1).N_Domains = 8;
  // The fractions do not lie in one run of slots: the first four are at 2 to 5, the fifth at 12
  // and the last three at 20 to 22. Entry d of this array is the slot of domain d + 1.
  const int slots[8] = {2, 3, 4, 5, 12, 20, 21, 22};
  // The eighth fraction gets 0.1 as well, yet 0.300000 is expected for it, because the other seven
  // leave 1 - 0.7 = 0.3.
  for (int d = 0; d < 8; ++d) t.slot(1, 1, slots[d]).Value = 0.1f;
  // Slot 20 is the sixth domain, so 71.00 has to open the second code line. That line has two
  // codes for three fractions, since the last code is left out here too.
  t.slot(1, 1, 20).Code = 71.0f;
  EXPECT_EQ(fragment(write(), "!  Scale Factor", "!  Extinction"), R"(!  Scale Factor + Domain Fractions 
!    Scale           Dom1        Dom2        Dom3        Dom4        Dom5
    1.000        0.100000    0.100000    0.100000    0.100000    0.100000
        11.00        0.00        0.00        0.00        0.00        0.00
!       Dom 6       Dom 7       Dom 8
     0.100000    0.100000    0.300000
        71.00        0.00
)");
}

// Edge cases of the writer, each set up on a fixture and its fragment checked
// by hand against the layout.
struct Edge_Case {
  const char* name;
  const char* fixture;
  const char* title;
  // Runs between read() and write() and works on the global state alone. A plain function pointer
  // is enough because the lambdas in the table capture nothing.
  void (*change)();
  const char* from;
  const char* to;
  const char* expected;
};
std::string PrintToString(const Edge_Case& c) { return c.name; }

// These rows set states directly in memory, past the reader, so one fixture can serve for many
// cases. The title "e" gives the multi-pattern form and "COMM e" the single-pattern form. Expected
// texts are joined from ordinary literals, so line breaks are written out as \n and the blanks at
// line ends stay visible.
const Edge_Case kEdges[] = {
    // Rpa -3 is written -2.
    {"RpaMinusThree", "neutron_tof_multi.vmf", "e", [] { job::Job().Control.Rpa = -3; }, "!Mat Vmf", "!Ipr",
     "!Mat Vmf NLI Rpa Sym Sho\n   0   0   1  -2   0   0\n"},
    // Aut with a phase of Jbt 2 that has Irf 0: Aut written 0, the count 0.
    {"AutRuleForJbtTwo", "neutron_tof_multi.vmf", "e", [] {
       job::Job().Control.Aut = true;
       job::Phase(1).Jbt = 2;
     }, "!Nph Dum", "!Job", "!Nph Dum Ias Nre Cry Opt Aut\n   1   0   0   1   0   0   0\n"},
    {"AutWithoutTheRule", "neutron_tof_multi.vmf", "e", [] {
       job::Job().Control.Aut = true;
       // Only the sign of Jbt differs from the case before. With -2 the rule does not apply, and
       // the last column keeps its 1.
       job::Phase(1).Jbt = -2;
     }, "!Nph Dum", "!Job", "!Nph Dum Ias Nre Cry Opt Aut\n   1   0   0   1   0   0   1\n"},
    // Nvk 4 stored with the minus-k flag, the opposites added: written -2.
    {"NvkHalvedForMinusK", "neutron_tof_multi.vmf", "e", [] {
       job::Phase(1).Nvk = 4;
       job::Phase(1).Nvk_Negative = 'Y';
       // The count already includes the opposites, so 4 stored vectors stand for 4 / 2 = 2 in the
       // file. The minus sign there carries the flag, giving -2.
       job::Phase(1).Minus_K_Added = true;
     }, "!Nat Dis", "!Contributions",
     "!Nat Dis Ang Jbt Isy Str Furth        ATZ     Nvk More\n   2   1   0   0   0   0   0          0.0000  -2   0\n"},
    // Before the opposites are added the list holds only the +k vectors: one
    // vector is written -1 (not 0) and its line follows.
    {"NvkWholeBeforeMinusKAdded", "neutron_tof_multi.vmf", "e", [] {
       job::Phase(1).Nvk = 1;
       job::Phase(1).Nvk_Negative = 'Y';
       // With the flag off the count must not be halved: 1 / 2 in whole numbers is 0, and the
       // vector would be lost from the file.
       job::Phase(1).Minus_K_Added = false;
       codes::Vector(1, 1).K[2].Value = 0.5f;
     }, "!Nat Dis", "!Contributions",
     "!Nat Dis Ang Jbt Isy Str Furth        ATZ     Nvk More\n   2   1   0   0   0   0   0          0.0000  -1   0\n"},
    {"VectorLinesBeforeMinusKAdded", "neutron_tof_multi.vmf", "e", [] {
       job::Phase(1).Nvk = 1;
       job::Phase(1).Nvk_Negative = 'Y';
       job::Phase(1).Minus_K_Added = false;
       // The third component, printed as 0.5000000 in the third column. The case before cuts out
       // the count and this one the vector, so together they show that the -1 and its single line
       // agree.
       codes::Vector(1, 1).K[2].Value = 0.5f;
     }, "! Propagation vectors", "! Soft distance",
     "! Propagation vectors: \n   0.0000000   0.0000000   0.5000000          Propagation Vector  1\n"
     "    0.000000    0.000000    0.000000\n"},
    // Ipr -2 in the long form: the name line of 512 characters follows.
    {"ProfilePointFileLongForm", "neutron_tof_multi.vmf", "e", [] {
       job::Pattern(2).Ipr = -2;
       // Patterns are counted from 1 but this array from 0, so entry 1 is the name for Pattern(2).
       job::Job().Sizes.Spr_File_Name[1] = "points";
     }, "  -2   0   1   0   4   0   3", "! Lambda1",
     "  -2   0   1   0   4   0   3   0   0   0   0  !-> Patt#: 2\n"
     "!  File name of the *.spr file containing profile points information\n"
     // The name in its 512 characters.
     "points"
     "                                                                                                    "
     "                                                                                                    "
     "                                                                                                    "
     "                                                                                                    "
     "                                                                                                    "
     "      "
     "\n!\n"},
    // A Hall symbol and a lattice of extra centring translations.
    {"HallSymbol", "xray_single.vmf", "COMM e", [] {
       // Kind 1 makes the writer put HALL before the symbol, and the line carries no "Space group
       // symbol" remark behind it.
       job::Phase(1).Symbol_Kind = 1;
       job::Phase(1).Spg_Symbol = "-F 4 2 3";
     }, "HALL", "!Atom", "HALL -F 4 2 3            \n"},
    {"CentringTranslations", "magnetic_phases.vmf", "e", [] {
       job::Phase_Control& p = job::Phase(2);
       p.Spg_Symbol = "X 1";
       // The count includes entry 0, which is not listed. A count of 2 therefore gives a single
       // line, taken from entry 1.
       p.N_Centring = 2;
       // The fourth number is the sign that goes with the translation. It is written as the whole
       // number -1 after the three components, which marks an anti-translation.
       p.Centring_Vectors[1] = {0.5f, 0.5f, 0.0f, -1.0f};
     }, "X 1", "!Nsym",
     // The literal keeps its closing blank.
     "X 1                      <--Lattice symbol and number of lattice (anti)centring translations \n"
     "! List of lattice centring translations or anti-translations\n"
     "   0.50000   0.50000   0.00000  -1\n"
     "!\n"},
    // Time of flight with a resolution file of kind 6: the shifted
    // instrument lines around the zero-shift line.
    {"TimeOfFlightShiftedInstrument", "neutron_tof_multi.vmf", "e", [] {
       // Res belongs to the pattern, while the instrument values it calls for are kept in the
       // table Resolution(2).
       job::Pattern(2).Res = 6;
       job::Job().Files.Resolution_File_Names[1] = "bank.irf";
       job::Resolution_Tables& r = job::Resolution(2);
       // The extra line shows instrument value plus the shift in the file: 1 - 3 = -2 for Zero,
       // 100 + 6000 = 6100 for Dtt1 and 0.5 - 2 = -1.5 for Dtt2. The bank angle is shown as it is,
       // 150.
       r.Zero_i = 1.0f, r.Dtt1_i = 100.0f, r.Dtt2_i = 0.5f, r.TwoThetaBank = 150.0f;
       // The same sums with the shifts 1 to 5 of the second line: 2 + 1 = 3, 3 + 2 = 5, 4 + 3 = 7,
       // 5 + 4 = 9 and 6 + 5 = 11. The sums stand on "!" lines, and the line with the codes below
       // keeps the bare shifts.
       r.Zerot_i = 2.0f, r.Dtt1t_i = 3.0f, r.Dtt2t_i = 4.0f, r.xcross_i = 5.0f, r.wcross_i = 6.0f;
     }, "!    Zero_i+SHF", "!-----",
     "!    Zero_i+SHF    Dtt1_i+SHF    Dtt2_i+SHF    TwoThetaBank (Only shifts are refined)\n"
     "!      -2.00000    6100.00000      -1.50000     150.00000\n"
     "!    Zero    Code      Dtt1    Code      Dtt2    Code   2ThetaBank  -> Patt# 2\n"
     "    -3.000    0.00  6000.000    0.00    -2.000    0.00   150.000   0\n"
     "! Zerot_i+SHF    Dtt1t_i+SHF    Dtt2t_i+SHF   xcross_i+SHF   wcross_i+SHF\n"
     "!       3.00000       5.00000       7.00000       9.00000      11.00000\n"
     "!   Zerot/Code    Dtt1t/Code    Dtt2t/Code    x-cross/Code   Width/Code\n"
     "        1.0000        2.0000        3.0000        4.0000        5.0000\n"
     "          1.00          1.00          0.00          0.00          0.00\n"},
    {"TimeOfFlightInstrumentalWidths", "neutron_tof_multi.vmf", "e", [] {
       // Kind 1 adds its sums to the width and alpha/beta lines, whereas kind 6 above is checked
       // at the zero-shift lines.
       job::Pattern(2).Res = 1;
       job::Resolution_Tables& r = job::Resolution(2);
       // The shifts in the fixture are 0, 0 and 10, so the sums are 1, 2 and 3 + 10 = 13.
       r.Sig2_i = 1.0f, r.Sig1_i = 2.0f, r.Sig0_i = 3.0f;
       // Added to the shifts 1, 2 and 3 these give 1.5, 2.25 and 3.125. The fractions are exact in
       // binary, so rounding plays no part.
       r.Gamma2_i = 0.5f, r.Gamma1_i = 0.25f, r.Gamma0_i = 0.125f;
       // With the shifts 0.03 to 0.06 the sums are 0.13, 0.24, 0.35 and 0.46, in the printed order
       // alpha0, beta0, alpha1, beta1.
       r.Alpha0_i = 0.1f, r.Beta0_i = 0.2f, r.Alpha1_i = 0.3f, r.Beta1_i = 0.4f;
     }, "!     Sig-2      Sig-1", "!     alph0t",
     "!     Sig-2      Sig-1      Sig-0        Xt         Yt         Z1      Z0      Size-Model\n"
     "!     1.000      2.000     13.000 <- Instr. par. + shifts. Only shifts are refined\n"
     "      0.000      0.000     10.000      0.000      0.000      0.000      0.000   0\n"
     "       0.00       0.00       0.00       0.00       0.00       0.00       0.00\n"
     "!    Gam-2     Gam-1     Gam-0     LStr       LSiz  \n"
     "!    1.500     2.250     3.125 <- Instr. par. + shifts. Only shifts are refined\n"
     "     1.000     2.000     3.000     4.000     5.000\n"
     "      0.00      0.00      0.00      0.00      0.00\n"
     "!     a          b         c        alpha      beta       gamma      #Cell Info\n"
     "   3.900000   3.900000   5.100000  90.000000  90.000000  90.000000   \n"
     "    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000\n"
     "!      Pref1      Pref2        alph0       beta0       alph1       beta1\n"
     "!  Instr. par. + shifts:    0.130000    0.240000    0.350000    0.460000 <- Only shifts are refined\n"
     "    0.000000    0.000000    0.030000    0.040000    0.050000    0.060000\n"
     "        0.00        0.00        0.00        0.00        0.00        0.00\n"},
    // A limited cell parameter takes the phase's cell limits.
    {"CellLimits", "neutron_tof_multi.vmf", "e", [] {
       job::Phase(1).Cell_Limits[0] = {3.8f, 4.0f};
       // Giving this cell slot the number 5 links it to the limited parameter 5. Its row then
       // shows 3.8 and 4.0 in place of the 0 and 1 of the golden case, while the name stays Scale.
       job::Job().Phase_Parameters.slot(1, 1, 6).Number = 5;
     }, "! Limits", "!  Set of",
     "! Limits for selected parameters :\n   5      3.8000      4.0000      0.0000   0  Scale               \n"},
    // The reader takes the switch integers from one line (the documented 2I8
    // would give it only the first two).
    {"RealImagSwitch", "annealing.vmf", "COMM e", [] {
       job::Phase(1).Isy = -2;
       // The number has to match the count of switch values set next. It is printed under
       // Var-Real/Imag, and the five values follow in fields of eight characters.
       job::Job().Control.Var_RealImag = 5;
       job::Job().Control.RealImag_Switch = {1, 2, 3, 4, 5};
     }, "! ISwap", "!  2Th1",
     "! ISwap     Var-Real/Imag\n       0       5\n! Coefficients for Real/Imag switch\n"
     "       1       2       3       4       5\n"},
    {"SingleCrystalSettings", "laue_sets.vmf", "COMM e", [] {
       job::Run_Control& c = job::Job().Control;
       c.Cry = 4;
       c.SX_Lambda = 0.8f;
       // Only Polarp is set. Polarm keeps what the reading left and is expected as 0.00000, so a
       // mix-up of the two columns would show.
       c.Polarp = 0.1f;
       // The flag is printed as the 1 under UB_mat and is followed by the three matrix rows.
       c.UB_Given = true;
       // Three different diagonal values make a wrong order of the rows visible.
       c.UB_Matrix = {{{0.1f, 0.0f, 0.0f}, {0.0f, 0.2f, 0.0f}, {0.0f, 0.0f, 0.3f}}};
       // itypd comes from the phase, while the other values on its line are set in the run
       // control.
       job::Phase(1).itypd = 2;
     }, "! Parameters for Single", "!  2Th1",
     "! Parameters for Single X-tal calculations\n"
     "! Lambda   itypd    ipow    Polarp    Polarm  UB_mat\n"
     "  0.8000       2       0   0.10000   0.00000    1\n"
     "! UB_matrix\n"
     "    0.100000    0.000000    0.000000\n"
     "    0.000000    0.200000    0.000000\n"
     "    0.000000    0.000000    0.300000\n"},
};

// Separate from Golden_Fragments because its parameter type differs: these cases also carry a
// change to apply.
class Edge_Fragments : public Written, public ::testing::WithParamInterface<Edge_Case> {};

TEST_P(Edge_Fragments, MatchTheLayouts) {
  const Edge_Case& c = GetParam();
  read(c.fixture, c.title);
  // Has to stand after read(), which would otherwise overwrite the change, and before write(),
  // which prints it.
  c.change();
  const std::string text = write();
  EXPECT_EQ(fragment(text, c.from, c.to), c.expected) << text;
}

// Here too the name field ends up in the test name, so it must be unique within kEdges and free of
// blanks.
INSTANTIATE_TEST_SUITE_P(Edges, Edge_Fragments, ::testing::ValuesIn(kEdges),
                         [](const ::testing::TestParamInfo<Edge_Case>& i) { return std::string(i.param.name); });

// The restraint line carries the value the cycle last computed.
TEST_F(Written, RestraintLineCarriesTheCalculatedValue) {
  read("neutron_tof_multi.vmf", "Two patterns");
  // Entry 0 is the restraint Rest1. Without this line the value is printed as 0.000000, as the
  // golden case shows.
  job::Job().Linear_Restraints[0].Calculated = 0.987654f;
  const std::string text = write();
  // The newline at both ends of the searched text ties it to a whole line, so extra characters
  // before or after it would fail.
  EXPECT_NE(text.find("\nRest1     2        1.000000        0.010000          -> Current calculated value:"
                      "         0.987654\n"),
            std::string::npos)
      << text;
}

// A value too wide for its field comes out as asterisks.
TEST_F(Written, ValueTooWideForItsFieldIsWrittenAsAsterisks) {
  read("xray_single.vmf", "COMM Silicon");
  // 12345.00000 needs 11 characters where the field has 9, so nine asterisks are written. The code
  // 21.0 and the next value must keep their columns, because the overflow may not shift the rest
  // of the line.
  job::Global_Slot(1, 1).Value = 12345.0f;  // Zero in F9.5
  const std::string text = write();
  EXPECT_NE(text.find("\n*********   21.0  0.00000"), std::string::npos) << text;
}

// ---------------------------------------------------------------------------
// MAGDOM lines
// ---------------------------------------------------------------------------

class Magdom : public Written {
 protected:
  // Phase 1 of the silicon job with the command lines and a domain record.
  void set_commands(std::initializer_list<std::string> lines, int domains, bool two, bool twin) {
    // Reads afresh, so the commands and domains set below replace what the fixture brought.
    read("xray_single.vmf", "COMM Silicon");
    codes::Phase_Codes_Areas& ca = codes::Phase_Areas(1);
    // Counting from 0 again overwrites stored lines from the start. Older lines beyond the new
    // count stay in the array but no longer belong to the list.
    ca.Command_Line_Count = 0;
    for (const std::string& l : lines) ca.Phase_Command_Lines[static_cast<std::size_t>(ca.Command_Line_Count++)] = l;
    // The phase names its domain set by a number counted from 1, so set 1 is entry 0 of the array
    // on the next line. Twin there decides whether the word TWIN is added to the lines.
    job::Phase(1).MagDom_Set = 1;
    job::Job().Magnetic_Domain_Sets[0].Twin = twin;
    auto& d = ca.Domains;
    d.N_Domains = domains;
    // Decides whether one or two populations per domain are written. The second one is filled in
    // below in either case, so its absence from the output is checked as well.
    d.Chirality = two;
    for (int k = 0; k < domains; ++k) {
      auto& p = d.Pop[static_cast<std::size_t>(k)];
      // Values and codes differ per domain so that swapped lines show: k = 0 gives 0.5 with code
      // 11, k = 1 gives 0.6 with code 21.
      p[0] = {0.1f * static_cast<float>(k + 5), 10.0f * static_cast<float>(k + 1) + 1.0f, 0.0f};
      p[1] = {0.05f, 31.0f, 0.0f};
    }
  }
};

TEST_F(Magdom, PopulationsReplaceTheTextAfterTheColon) {
  // The lines cover four situations: old text behind the colon that must go, another command in
  // between, the keyword in small letters, and a MAGDOM line without a colon. Only the first and
  // third take a domain, so two domains are enough and the last line is kept as it is.
  set_commands({"MAGDOM x,y,z : 0.9 0.0 old text", "CONTENT Si 8", "magdom -x,-y,-z, 1.0 :", "MAGDOM no colon"}, 2,
               false, true);
  const std::string text = write();
  // F10.5, F8.2, 4X and the flag word; the last population's code is 0.
  EXPECT_EQ(fragment(text, "COMMANDS", "!Nat"), R"(COMMANDS
MAGDOM x,y,z :   0.50000   11.00    TWIN
CONTENT Si 8
magdom -x,-y,-z, 1.0 :   0.60000    0.00    TWIN
MAGDOM no colon
END COMMANDS
)");
  // The writer changes the state and not only the file: the last population's code was 21 and is 0
  // in memory after the write.
  EXPECT_FLOAT_EQ(codes::Phase_Areas(1).Domains.Pop[1][0].Code, 0.0f);
  // The rewritten command line is stored too, so later users of the list see the new populations.
  // The trimming takes off the blanks around the stored text before the comparison.
  EXPECT_EQ(codes::Phase_Areas(1).Phase_Command_Lines[0].trimmed(), "MAGDOM x,y,z :   0.50000   11.00    TWIN");
}

TEST_F(Magdom, TwoPopulationsPerDomain) {
  // With two populations the values come first and the codes after them: 0.5 and 0.05, then 11 and
  // the code that was 31 and is now 0. Twin is off, so nothing follows the codes.
  set_commands({"MAGDOM x,y,z,1.0 :"}, 1, true, false);
  const std::string text = write();
  // 2F10.5, 2F8.2: the second population's code is the last one, set to 0.
  EXPECT_EQ(fragment(text, "COMMANDS", "!Nat"),
            "COMMANDS\nMAGDOM x,y,z,1.0 :   0.50000   0.05000   11.00    0.00\nEND COMMANDS\n");
}

// One input that must be refused, with the exact message expected for it.
struct Magdom_Fault {
  const char* name;
  // A std::string and not a pointer, because one of the lines is put together when the table is
  // built.
  std::string line;
  int domains;
  const char* message;
};
std::string PrintToString(const Magdom_Fault& c) { return c.name; }

class Magdom_Faults : public Magdom, public ::testing::WithParamInterface<Magdom_Fault> {};

TEST_P(Magdom_Faults, AreErrorsThatLeaveTheEarlierFile) {
  const Magdom_Fault& c = GetParam();
  // The second line is well formed, so the fault comes from c.line or from the count. With two
  // domains both lines have one to take, and with one domain the second line is one too many.
  set_commands({c.line, "MAGDOM y,x,z : 0.5 0.0"}, c.domains, false, false);
  // Stands for the result of an earlier run. It has to survive, so the writer must find the fault
  // before it replaces the file.
  write_file("job.new", "earlier\n");
  // Called directly because write() expects an error code of 0.
  Write_Control_File();
  EXPECT_EQ(error_code(), 100);
  // An ASSERT, since the next line reads entry 0 and must not be reached with an empty list. The
  // exact count also shows that the fault is reported once.
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0], c.message);
  EXPECT_EQ(read_file("job.new"), "earlier\n");
}

// Must stay above the instantiation: the strings are built at start-up in the order of the file,
// and ValuesIn copies the rows. In the first row 12 characters and 107 blanks put the colon in
// column 120, and 10 + 8 more would reach column 138.
const Magdom_Fault kMagdomFaults[] = {
    // 18 characters of populations after a colon in column 120 pass column 132.
    {"NoRoomAfterTheColon", "MAGDOM x,y,z" + std::string(107, ' ') + ":", 2,
     " The MAGDOM line  1 of phase  1 has no room after its colon for the domain populations"},
    {"MoreLinesThanDomains", "MAGDOM x,y,z : 0.5 0.0", 1,
     " The phase  1 has more MAGDOM lines than magnetic domains (1): the populations cannot be written"},
};
INSTANTIATE_TEST_SUITE_P(Faults, Magdom_Faults, ::testing::ValuesIn(kMagdomFaults),
                         [](const ::testing::TestParamInfo<Magdom_Fault>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace refine::control::test
