// Whole phase sections of the run listing for five kinds of phase (crystal,
// magnetic with chiral domains, rigid groups, symmetry modes, profile
// matching), each read from its control file and run through the phase
// stretch in report order; the goldens were checked line by line against the
// layouts. Then the edge cases not tabulated elsewhere.
#include <algorithm>

#include "refine/control/control_read.h"
#include "refine/control/tests/test_control_support.h"
#include "refine/setup/tests/test_setup_support.h"

namespace refine::setup::test {
namespace {

using job::Job;

// The control file read as the run does, before its set-up.
void read_job(const std::string& name) {
  // The job name is set before the text is stored and read, in the same order as for the layered
  // job of the content tests.
  Job().Files.Control_Code = "golden";
  control::test::control_text(fixture(name));
  control::Read_Control_File();
  // ASSERT_EQ can stand here because the function returns void. On failure it ends this helper and
  // prints the joined messages of the reader; the calling test carries on.
  ASSERT_EQ(tavelox::strings::FindFMT_Error_Code, 0) << control::test::joined_messages();
}

// The listing stretch of phase k in the order of the run set-up: header,
// per-pattern lines, counts, symmetry, atoms, content, profile parameters,
// propagation vectors and soft constraints.
std::string phase_section(int k) {
  // The capture is opened before the first writer and lives to the end of the function, so the
  // returned text is one unbroken sequence. The order of the calls below is the order of the
  // sections in the goldens, and moving one call changes all five.
  Captured l(kListingUnit);
  Write_Phase_Header(k);
  for (int n = 1; n <= Job().Sizes.NPATT; ++n)
    if (job::Phase_Pattern(k, n).Contribution == 1) {
      // The function returns a string, so the fatal ASSERT macros, which return without a value,
      // cannot be used here. A failing writer is recorded and the rest of the section is still
      // produced.
      EXPECT_TRUE(Write_Phase_Pattern_Lines(k, n));
    }
  Write_Phase_Counts(k);
  EXPECT_TRUE(Write_Phase_Symmetry_Info(k, kListingUnit));
  // The library's report of the group follows the phase's own symmetry lines.
  tavelox::symmetry::Write_SpaceGroup_Info(codes::Phase_Areas(k).Space_Group, kListingUnit);
  // The atom table comes before the content because both writers also change the atoms: the table
  // leaves rigid-group angles in radians, and the content turns layer coordinates into fractions.
  Write_Atom_Table(k);
  // Called for every kind of phase. The writer itself decides whether there is anything to list:
  // the golden of the magnetic phase and that of the phase without atoms hold no content section.
  Write_Phase_Content(k);
  // Patterns are numbered from 1, and a pattern to which the phase does not contribute gets no
  // profile section, just as it got no pattern lines above.
  for (int n = 1; n <= Job().Sizes.NPATT; ++n)
    if (job::Phase_Pattern(k, n).Contribution == 1) Write_Profile_Parameters(k, n);
  // This and the next call print nothing for a phase without vectors or constraints. Of the five
  // goldens only the magnetic one ends with a vector block; the others end with the metric tables.
  Write_Propagation_Vectors(k);
  Write_Soft_Constraints(k);
  return l.text();
}

class Golden_Phase_Sections : public job::test::Temp_Dir_Test {};

// A centric orthorhombic phase with two atoms on sites of multiplicity 1 in a group of 8
// operators. Ti has 0.125 = 1/8 and sets the factor to 1; O has 0.25, twice its m/M, so it is
// listed as 2.0000 O and 200.000 per cent. The mass is 47.867 + 2 x 15.9994 = 79.866, and over a
// volume of 3 x 4 x 5 = 60 the density is 2.210.
TEST_F(Golden_Phase_Sections, Crystal) {
  read_job("golden_crystal.vmf");
  // The section is produced once and kept. The writers also alter the job, for example angles and
  // codes, so a second call need not give the same text.
  const std::string text = phase_section(1);
  // The whole text is compared character by character, with blanks at line ends and signs of
  // zeros. Entries such as -0.000000 in the inverse matrices belong to it, so a rearranged formula
  // that only flips the sign of a zero will fail here.
  EXPECT_EQ(text, R"G( --------------------------------------------------------------------------------
 => Phase  No.  1      Rutile-like test phase
 --------------------------------------------------------------------------------
 =>-------> Pattern#  1
 => Crystal Structure Refinement
 => Preferred orientation vector:   0.0000  0.0000  1.0000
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
                 Codes:       0.00      0.00      0.00     31.00      0.00
 O1     O                  0.50000   0.00000   0.00000   0.60000   0.25000    0    0    0    1
                 Codes:      41.00      0.00      0.00      0.00      0.00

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
 => The density (volumic mass) of the compound is:      2.210 g/cm3

 =>-------> PROFILE PARAMETERS FOR PATTERN:  1

 => Overall scale factor:   0.250000E-02
 => ETA (p-Voigt) OR M (Pearson VII):   0.4000
 => Overall temperature factor:      0.10000
 => Halfwidth U,V,W:      0.01000    -0.01000     0.01000
 => X and Y parameters:       0.0000      0.0500
 => Direct cell parameters:    3.0000   4.0000   5.0000  90.0000  90.0000  90.0000
 => Preferred orientation parameters:   0.0000  0.0000
 => Asymmetry parameters     :      0.00000     0.00000     0.00000     0.00000
 => Strain parameters        :      0.00000     0.00000     0.00000
 => Size   parameters        :      0.00000     0.00000
 => U2,V2,W2 for lambda(2) :   0.02000  -0.02000   0.03000

 ==> CODEWORDS FOR PROFILE PARAMETERS of PATTERN#  1

 => Overall scale factor:   11.000
 => ETA (p-Voigt) OR M (Pearson VII):   21.000
 => Overall temperature factor:    0.000
 => Halfwidth U,V,W:    0.000   0.000   0.000
 => X and Y parameters:    0.000   0.000
 => Direct cell parameters:   51.000  61.000  71.000   0.000   0.000   0.000
 => Preferred orientation parameters:    0.000   0.000
 => Asymmetry parameters     :    0.000   0.000   0.000   0.000
 => Strain parameters        :    0.000   0.000   0.000
 => Size   parameters        :    0.000   0.000
 => CU2,CV2,CW2 for lambda(2) :   0.000   0.000  61.000

 => Cell constraints according to Laue symmetry: mmm  

        Metric information:
        -------------------

 => Direct cell parameters:

         a =       3.0000      b =       4.0000      c =       5.0000
     alpha =       90.000   beta =       90.000  gamma =       90.000
                        Direct Cell Volume =      60.0000

 => Reciprocal cell parameters:

         a*=     0.333333      b*=     0.250000      c*=     0.200000
     alpha*=       90.000   beta*=       90.000  gamma*=       90.000
                    Reciprocal Cell Volume =   0.01666667

 => Direct and Reciprocal Metric Tensors:

                   GD                                       GR
      9.0000      0.0000      0.0000          0.111111    0.000000    0.000000
      0.0000     16.0000      0.0000          0.000000    0.062500    0.000000
      0.0000      0.0000     25.0000          0.000000    0.000000    0.040000

 =>  Cartesian frame: x // a; y is in the ab-plane; z is x ^ y   

     Crystal_to_Orthonormal_Matrix              Orthonormal_to_Crystal Matrix
              Cr_Orth_cel                               Orth_Cr_cel  
      3.0000      0.0000      0.0000          0.333333   -0.000000   -0.000000
      0.0000      4.0000      0.0000          0.000000    0.250000   -0.000000
      0.0000      0.0000      5.0000          0.000000    0.000000    0.200000

     Busing-Levy B-matrix: Hc=B.H            Inverse of the Busing-Levy B-matrix
                BL_M                                      BL_Minv  
    0.333333    0.000000    0.000000            3.0000     -0.0000     -0.0000
    0.000000    0.250000   -0.000000           -0.0000      4.0000      0.0000
    0.000000    0.000000    0.200000            0.0000      0.0000      5.0000
)G");
}
// A magnetic phase in P 1 with two domains, each with a pair of populations because chirality
// domains are on (0.6 and 0.4, then 0.3 and 0.7). It has its own atom table with real and
// imaginary moment components, a count of moment constraints in place of angle constraints, and no
// chemical content.
TEST_F(Golden_Phase_Sections, Magnetic) {
  read_job("golden_magnetic.vmf");
  const std::string text = phase_section(1);
  // The cell has beta = 100, which exercises the oblique terms of the metric tables: the volume is
  // 5 x 6 x 7 x sin 100 = 206.8096, the tensor element between a and c is 5 x 7 x cos 100 =
  // -6.0777, and a* is 1/(5 sin 100) = 0.203085. The other four goldens have right angles only and
  // would not show an error in these terms.
  EXPECT_EQ(text, R"G( --------------------------------------------------------------------------------
 => Phase  No.  1      Magnetic test phase
 --------------------------------------------------------------------------------
 =>-------> Pattern#  1
 => Magnetic Structure Refinement
 => Magnetic Domains read for phase: 1
    Chirality domains are included for this phase
      Matrix of Magnetic Domain #: 1 -> Populations:       0.6000      0.4000  Codes:     11.0000     21.0000
                       1   0   0
                       0   1   0
                       0   0   1
      Matrix of Magnetic Domain #: 2 -> Populations:       0.3000      0.7000  Codes:      0.0000      0.0000
                      -1   0   0
                       0  -1   0
                       0   0   1
 => Preferred orientation vector:   0.0000  0.0000  1.0000
 =>-------> Data for PHASE:  1
 => Number of atoms:    1
 => Number   of   distance    constraints:    0
 => Number of magnetic moment constraints:    0

 => Symmetry information on space group: P 1                 
 -> The multiplicity of the general position is:   1
 -> The space group is Acentric                 
 -> Lattice type  P: { 000 }                                       
 -> Reduced set of symmetry operators:

  No.  IT   Symmetry symbol    Rotation part     Associated Translation
   1: ( 1)   1            --> ( x, y, z) + {  0.0000  0.0000  0.0000}


        Information on Space Group: 
        --------------------------- 

 =>   Number of Space group:   1
 =>  Hermann-Mauguin Symbol: P 1
 =>             Hall Symbol: P 1
 =>            Setting Type: IT (Generated from Hermann-Mauguin symbol)
 =>          Crystal System: Triclinic
 =>              Laue Class: -1
 =>             Point Group: 1
 =>         Bravais Lattice: P
 =>          Lattice Symbol: aP
 =>  Reduced Number of S.O.:   1
 =>    General multiplicity:   1
 =>          Centrosymmetry: Acentric
 =>  Generators (exc. -1&L):   0
 =>         Asymmetric unit:  0.000 <= x <=  1.000
                              0.000 <= y <=  1.000
                              0.000 <= z <=  1.000

 => List of S.O. without inversion and lattice centring translations
 => SYMM(  1): x,y,z

 => Initial parameters ==>
 Atom    Ntyp   R-Mag          x         y         z         B      occ.      Mxr       Myr       Mzr
                             Mxi       Myi       Mzi       b11       b22      b33    Magnetic Phase
 Mn1    MMN2      1   1    0.12500   0.25000   0.37500   0.40000   1.00000   1.00000   2.00000   3.00000
                 Codes:       0.00      0.00      0.00      0.00      0.00     11.00      0.00      0.00
                  Imm->    0.00000   0.00000   0.00000   0.00000   0.00000   0.00000   0.25000
                 Codes:    0.00000   0.00000   0.00000   0.00000   0.00000   0.00000   0.00000

 =>-------> PROFILE PARAMETERS FOR PATTERN:  1

 => Overall scale factor:   0.100000E+01
 => ETA (p-Voigt) OR M (Pearson VII):   0.0000
 => Overall temperature factor:      0.00000
 => Halfwidth U,V,W:      0.01000    -0.01000     0.01000
 => X and Y parameters:       0.0000      0.0000
 => Direct cell parameters:    5.0000   6.0000   7.0000  90.0000 100.0000  90.0000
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

 => Cell constraints according to Laue symmetry: -1   

        Metric information:
        -------------------

 => Direct cell parameters:

         a =       5.0000      b =       6.0000      c =       7.0000
     alpha =       90.000   beta =      100.000  gamma =       90.000
                        Direct Cell Volume =     206.8096

 => Reciprocal cell parameters:

         a*=     0.203085      b*=     0.166667      c*=     0.145061
     alpha*=       90.000   beta*=       80.000  gamma*=       90.000
                    Reciprocal Cell Volume =   0.00483536

 => Direct and Reciprocal Metric Tensors:

                   GD                                       GR
     25.0000      0.0000     -6.0777          0.041244    0.000000    0.005116
      0.0000     36.0000      0.0000          0.000000    0.027778    0.000000
     -6.0777      0.0000     49.0000          0.005116    0.000000    0.021043

 =>  Cartesian frame: x // a; y is in the ab-plane; z is x ^ y   

     Crystal_to_Orthonormal_Matrix              Orthonormal_to_Crystal Matrix
              Cr_Orth_cel                               Orth_Cr_cel  
      5.0000      0.0000     -1.2155          0.200000   -0.000000    0.035265
      0.0000      6.0000      0.0000          0.000000    0.166667   -0.000000
      0.0000      0.0000      6.8937          0.000000    0.000000    0.145061

     Busing-Levy B-matrix: Hc=B.H            Inverse of the Busing-Levy B-matrix
                BL_M                                      BL_Minv  
    0.203085    0.000000    0.025190            4.9240     -0.0000     -0.8682
    0.000000    0.166667   -0.000000           -0.0000      6.0000      0.0000
    0.000000    0.000000    0.142857            0.0000      0.0000      7.0000

 => Number of propagation vectors [K] =   1
 => Vector [K]:   1  0.5000  0.0000  0.0000
          Code:   1    0.00    0.00    0.00
)G");
}
// A phase with one rigid-group atom, whose table lists sixteen parameters over two rows and
// explains them first. The angles must appear in degrees, as read (30.000, 45.000, 109.500,
// 120.000, 60.000), although the same writer leaves them in radians in memory; listing them after
// the conversion would change these rows.
TEST_F(Golden_Phase_Sections, Rigid) {
  read_job("golden_rigid.vmf");
  const std::string text = phase_section(1);
  // The content still follows from the atom's own occupancy: one carbon of mass 12.011 in a cell
  // of 4 x 5 x 6 = 120 gives a density of 0.166. The code 81.00 stands under P7, so it also shows
  // that the code row is aligned with the value row.
  EXPECT_EQ(text, R"G( --------------------------------------------------------------------------------
 => Phase  No.  1      Rigid test phase
 --------------------------------------------------------------------------------
 =>-------> Pattern#  1
 => Structural model: Rigid-Body refinement


 ==>  Rigid Body constraints for phase  1
==>   General Rigid-Body-constraints/TLS Subroutine for Rietveld Refinements   <==
     Rigid-body and TLS routines by the authors of this suite and their institutes
                 See Zenthrop Manual for more informations
                 =========================================

 => Preferred orientation vector:   0.0000  0.0000  1.0000
 =>-------> Data for PHASE:  1
 => Number of atoms:    1
 => Number of distance  constraints:    0
 => Number of angle     constraints:    0

 => Symmetry information on space group: P 1                 
 -> The multiplicity of the general position is:   1
 -> The space group is Acentric                 
 -> Lattice type  P: { 000 }                                       
 -> Reduced set of symmetry operators:

  No.  IT   Symmetry symbol    Rotation part     Associated Translation
   1: ( 1)   1            --> ( x, y, z) + {  0.0000  0.0000  0.0000}


        Information on Space Group: 
        --------------------------- 

 =>   Number of Space group:   1
 =>  Hermann-Mauguin Symbol: P 1
 =>             Hall Symbol: P 1
 =>            Setting Type: IT (Generated from Hermann-Mauguin symbol)
 =>          Crystal System: Triclinic
 =>              Laue Class: -1
 =>             Point Group: 1
 =>         Bravais Lattice: P
 =>          Lattice Symbol: aP
 =>  Reduced Number of S.O.:   1
 =>    General multiplicity:   1
 =>          Centrosymmetry: Acentric
 =>  Generators (exc. -1&L):   0
 =>         Asymmetric unit:  0.000 <= x <=  1.000
                              0.000 <= y <=  1.000
                              0.000 <= z <=  1.000

 => List of S.O. without inversion and lattice centring translations
 => SYMM(  1): x,y,z

 => Initial parameters ==>

 => The meaning of the following list of 15 (Pi,i=1,15) atomic parameters
    is:=> x,y,z,Biso,occ, P6:indicator for RGB, Theta_RGB, Phi_RGB
    (r/xc/rho),(theta/yc/phi),(phi/zc/zeta), Xo_RGB,Yo_RGB,Zo_RGB, Chi_RGB, P16:indicator   OR
     dist,       Bond-Angle,  Torsion-angle, Xo_RGB,Yo_RGB,Zo_RGB, Chi_RGB, CONNECTIVITY

 Atom    Ntyp                  P1        P2        P3        P4        P5        P6        P7        P8     Spc   Mult 
                               P9       P10       P11       P12       P13       P14       P15       P16

 C1     C                  0.10000   0.20000   0.30000   0.50000   1.00000   0.00000    30.000    45.000    0    1
                 Codes:       0.00      0.00      0.00      0.00      0.00      0.00     81.00      0.00
                  P9-->    1.50000   109.500   120.000   0.50000   0.00000   0.00000    60.000     0.000
                 Codes:       0.00      0.00      0.00      0.00      0.00      0.00      0.00

 => IT IS ASSUMED THAT THE FIRST GIVEN SITE IS FULLY OCCUPIED 
    OR THE FIRST AND SECOND ATOMS ARE IN THE SAME SITE WITH TOTAL FULL OCCUPATION
  (If this is not the case, change the order of atoms to obtain correct values for the content of the unit cell)
    The given occupation factors have been obtained mutiplying m/M by     1.0000
      -> Atom: C   ,  Chemical element: C   Atomic Mass:    12.0110
 => The suggested value of ATZ is        12.011
    This value will be used for quantitative analysis and ouput to the VMF/NEW file
 => The chemical content of the unit cell is: 

        1.0000 C      
 => The normalized site occupation numbers in % are: 

      100.000 C1       
 => The density (volumic mass) of the compound is:      0.166 g/cm3

 =>-------> PROFILE PARAMETERS FOR PATTERN:  1

 => Overall scale factor:   0.250000E-02
 => ETA (p-Voigt) OR M (Pearson VII):   0.4000
 => Overall temperature factor:      0.10000
 => Halfwidth U,V,W:      0.01000    -0.01000     0.01000
 => X and Y parameters:       0.0000      0.0500
 => Direct cell parameters:    4.0000   5.0000   6.0000  90.0000  90.0000  90.0000
 => Preferred orientation parameters:   0.0000  0.0000
 => Asymmetry parameters     :      0.00000     0.00000     0.00000     0.00000
 => Strain parameters        :      0.00000     0.00000     0.00000
 => Size   parameters        :      0.00000     0.00000
 => U2,V2,W2 for lambda(2) :   0.02000  -0.02000   0.03000

 ==> CODEWORDS FOR PROFILE PARAMETERS of PATTERN#  1

 => Overall scale factor:   11.000
 => ETA (p-Voigt) OR M (Pearson VII):   21.000
 => Overall temperature factor:    0.000
 => Halfwidth U,V,W:    0.000   0.000   0.000
 => X and Y parameters:    0.000   0.000
 => Direct cell parameters:    0.000   0.000   0.000   0.000   0.000   0.000
 => Preferred orientation parameters:    0.000   0.000
 => Asymmetry parameters     :    0.000   0.000   0.000   0.000
 => Strain parameters        :    0.000   0.000   0.000
 => Size   parameters        :    0.000   0.000
 => CU2,CV2,CW2 for lambda(2) :   0.000   0.000  61.000

 => Cell constraints according to Laue symmetry: -1   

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

 =>  Cartesian frame: x // a; y is in the ab-plane; z is x ^ y   

     Crystal_to_Orthonormal_Matrix              Orthonormal_to_Crystal Matrix
              Cr_Orth_cel                               Orth_Cr_cel  
      4.0000      0.0000      0.0000          0.250000   -0.000000   -0.000000
      0.0000      5.0000      0.0000          0.000000    0.200000   -0.000000
      0.0000      0.0000      6.0000          0.000000    0.000000    0.166667

     Busing-Levy B-matrix: Hc=B.H            Inverse of the Busing-Levy B-matrix
                BL_M                                      BL_Minv  
    0.250000    0.000000    0.000000            4.0000     -0.0000     -0.0000
    0.000000    0.200000   -0.000000           -0.0000      5.0000      0.0000
    0.000000    0.000000    0.166667            0.0000      0.0000      6.0000
)G");
}
// A phase described by symmetry modes. After the ordinary atom table come the polarisation
// vectors, one row for each mode and atom, and then the amplitudes with their codes. The profile
// section adds a line of its own, stating that the amplitudes are not constrained.
TEST_F(Golden_Phase_Sections, Modes) {
  read_job("golden_modes.vmf");
  const std::string text = phase_section(1);
  // Here the line with the initial parameters follows the symmetry operators directly, while the
  // crystal, magnetic and rigid goldens have an empty line between them. The difference is part of
  // the expected layout and must not be evened out.
  EXPECT_EQ(text, R"G( --------------------------------------------------------------------------------
 => Phase  No.  1      Mode test phase                FIX xyz
 --------------------------------------------------------------------------------
 =>-------> Pattern#  1
 => Structural model: Structure refinement in terms of amplitudes of symmetry modes
 => Preferred orientation vector:   0.0000  0.0000  1.0000
 =>-------> Data for PHASE:  1
 => Number of atoms:    1
 => Number of distance  constraints:    0
 => Number of angle     constraints:    0

 => Symmetry information on space group: P 1                 
 -> The multiplicity of the general position is:   1
 -> The space group is Acentric                 
 -> Lattice type  P: { 000 }                                       
 -> Reduced set of symmetry operators:

  No.  IT   Symmetry symbol    Rotation part     Associated Translation
   1: ( 1)   1            --> ( x, y, z) + {  0.0000  0.0000  0.0000}


        Information on Space Group: 
        --------------------------- 

 =>   Number of Space group:   1
 =>  Hermann-Mauguin Symbol: P 1
 =>             Hall Symbol: P 1
 =>            Setting Type: IT (Generated from Hermann-Mauguin symbol)
 =>          Crystal System: Triclinic
 =>              Laue Class: -1
 =>             Point Group: 1
 =>         Bravais Lattice: P
 =>          Lattice Symbol: aP
 =>  Reduced Number of S.O.:   1
 =>    General multiplicity:   1
 =>          Centrosymmetry: Acentric
 =>  Generators (exc. -1&L):   0
 =>         Asymmetric unit:  0.000 <= x <=  1.000
                              0.000 <= y <=  1.000
                              0.000 <= z <=  1.000

 => List of S.O. without inversion and lattice centring translations
 => SYMM(  1): x,y,z
 => Initial parameters ==>
 Atom    Ntyp                  X         Y         Z         B         occ.         in  fin  Spc  Mult
                             B11       B22       B33       B12       B13       B23
 Ti1    TI                 0.00000   0.00000   0.00000   0.50000   1.00000    0    0    0    1
                 Codes:       0.00      0.00      0.00      0.00      0.00

 ==>  Polarisation Vectors of Symmetry Modes for each atom 
      Number of vector modes:    1

 NumMode    Atom_Label    Mode_label              Vx        Vy        Vz       Coeff
       1        Ti1           GM4-            0.000000  0.000000  1.000000    0.500000

 ==>   Amplitudes of Symmetry Modes  
       Number of independent modes:    1

   Amplitude_Name         Amplitude_value      Refinement_code     
      A1                     0.125000             91.0000

 => IT IS ASSUMED THAT THE FIRST GIVEN SITE IS FULLY OCCUPIED 
    OR THE FIRST AND SECOND ATOMS ARE IN THE SAME SITE WITH TOTAL FULL OCCUPATION
  (If this is not the case, change the order of atoms to obtain correct values for the content of the unit cell)
    The given occupation factors have been obtained mutiplying m/M by     1.0000
      -> Atom: TI  ,  Chemical element: TI  Atomic Mass:    47.8670
 => The suggested value of ATZ is        47.867
    This value will be used for quantitative analysis and ouput to the VMF/NEW file
 => The chemical content of the unit cell is: 

        1.0000 TI     
 => The normalized site occupation numbers in % are: 

      100.000 Ti1      
 => The density (volumic mass) of the compound is:      1.242 g/cm3

 =>-------> PROFILE PARAMETERS FOR PATTERN:  1

 => Overall scale factor:   0.250000E-02
 => ETA (p-Voigt) OR M (Pearson VII):   0.4000
 => Overall temperature factor:      0.10000
 => Halfwidth U,V,W:      0.01000    -0.01000     0.01000
 => X and Y parameters:       0.0000      0.0500
 => Direct cell parameters:    4.0000   4.0000   4.0000  90.0000  90.0000  90.0000
 => Preferred orientation parameters:   0.0000  0.0000
 => Asymmetry parameters     :      0.00000     0.00000     0.00000     0.00000
 => Strain parameters        :      0.00000     0.00000     0.00000
 => Size   parameters        :      0.00000     0.00000
 => U2,V2,W2 for lambda(2) :   0.02000  -0.02000   0.03000

 ==> CODEWORDS FOR PROFILE PARAMETERS of PATTERN#  1

 => Overall scale factor:   11.000
 => ETA (p-Voigt) OR M (Pearson VII):   21.000
 => Overall temperature factor:    0.000
 => Halfwidth U,V,W:    0.000   0.000   0.000
 => X and Y parameters:    0.000   0.000
 => Direct cell parameters:    0.000   0.000   0.000   0.000   0.000   0.000
 => Preferred orientation parameters:    0.000   0.000
 => Asymmetry parameters     :    0.000   0.000   0.000   0.000
 => Strain parameters        :    0.000   0.000   0.000
 => Size   parameters        :    0.000   0.000
 => CU2,CV2,CW2 for lambda(2) :   0.000   0.000  61.000
 => Amplitudes of symmetry modes not constrained 

 => Cell constraints according to Laue symmetry: -1   

        Metric information:
        -------------------

 => Direct cell parameters:

         a =       4.0000      b =       4.0000      c =       4.0000
     alpha =       90.000   beta =       90.000  gamma =       90.000
                        Direct Cell Volume =      64.0000

 => Reciprocal cell parameters:

         a*=     0.250000      b*=     0.250000      c*=     0.250000
     alpha*=       90.000   beta*=       90.000  gamma*=       90.000
                    Reciprocal Cell Volume =   0.01562500

 => Direct and Reciprocal Metric Tensors:

                   GD                                       GR
     16.0000      0.0000      0.0000          0.062500    0.000000    0.000000
      0.0000     16.0000      0.0000          0.000000    0.062500    0.000000
      0.0000      0.0000     16.0000          0.000000    0.000000    0.062500

 =>  Cartesian frame: x // a; y is in the ab-plane; z is x ^ y   

     Crystal_to_Orthonormal_Matrix              Orthonormal_to_Crystal Matrix
              Cr_Orth_cel                               Orth_Cr_cel  
      4.0000      0.0000      0.0000          0.250000   -0.000000   -0.000000
      0.0000      4.0000      0.0000          0.000000    0.250000   -0.000000
      0.0000      0.0000      4.0000          0.000000    0.000000    0.250000

     Busing-Levy B-matrix: Hc=B.H            Inverse of the Busing-Levy B-matrix
                BL_M                                      BL_Minv  
    0.250000    0.000000    0.000000            4.0000     -0.0000     -0.0000
    0.000000    0.250000   -0.000000           -0.0000      4.0000      0.0000
    0.000000    0.000000    0.250000            0.0000      0.0000      4.0000
)G");
}
// Profile matching has no atoms, so neither an atom table nor a content section may appear between
// the symmetry report and the profile parameters. The 7th profile function adds its selection line
// near the top and the S_L and D_L lines after the U2,V2,W2 values.
TEST_F(Golden_Phase_Sections, Profile) {
  read_job("golden_profile.vmf");
  const std::string text = phase_section(1);
  // The code of the overall scale factor is expected as 0.000 because the code is cleared before
  // the codewords are listed. The other codes, such as 21.000 and 51.000, are left alone.
  EXPECT_EQ(text, R"G( --------------------------------------------------------------------------------
 => Phase  No.  1      Le Bail test phase
 --------------------------------------------------------------------------------
 =>-------> Pattern#  1
 => Profile Matching (fixed scale)
 => Input data if irf=2: F(H)^2
 => The  7th profile function was selected for phase no.  1
 => Preferred orientation vector:   0.0000  0.0000  1.0000
 =>-------> Data for PHASE:  1
 => Number of atoms:    0
 => Number of distance  constraints:    0
 => Number of angle     constraints:    0

 => Symmetry information on space group: P -1                
 -> The multiplicity of the general position is:   2
 -> The space group is Centric (-1 at origin)   
 -> Lattice type  P: { 000 }                                       
 -> Reduced set of symmetry operators:

  No.  IT   Symmetry symbol    Rotation part     Associated Translation
   1: ( 1)   1            --> ( x, y, z) + {  0.0000  0.0000  0.0000}


        Information on Space Group: 
        --------------------------- 

 =>   Number of Space group:   2
 =>  Hermann-Mauguin Symbol: P -1
 =>             Hall Symbol: -P 1
 =>            Setting Type: IT (Generated from Hermann-Mauguin symbol)
 =>          Crystal System: Triclinic
 =>              Laue Class: -1
 =>             Point Group: -1
 =>         Bravais Lattice: P
 =>          Lattice Symbol: aP
 =>  Reduced Number of S.O.:   1
 =>    General multiplicity:   2
 =>          Centrosymmetry: Centric (-1 at origin)
 =>  Generators (exc. -1&L):   0
 =>         Asymmetric unit:  0.000 <= x <=  0.500
                              0.000 <= y <=  1.000
                              0.000 <= z <=  1.000

 => List of S.O. without inversion and lattice centring translations
 => SYMM(  1): x,y,z

 =>-------> PROFILE PARAMETERS FOR PATTERN:  1

 => Overall scale factor:   0.250000E-02
 => ETA (p-Voigt) OR M (Pearson VII):   0.0000
 => Overall temperature factor:      0.10000
 => Halfwidth U,V,W:      0.01000    -0.01000     0.01000
 => X and Y parameters:       0.0000      0.0500
 => Direct cell parameters:    4.0000   4.0000   4.0000  90.0000  90.0000  90.0000
 => Preferred orientation parameters:   0.0000  0.0000
 => Asymmetry parameters     :      0.00000     0.00000     0.00000     0.00000
 => Strain parameters        :      0.00000     0.00000     0.00000
 => Size   parameters        :      0.00000     0.00000
 => U2,V2,W2 for lambda(2) :   0.02000  -0.02000   0.03000
 => Further shape parameters (S_L and D_L):   0.00000   0.00000
    S_L is source width/detector distance
    D_L is detector width/detector distance

 ==> CODEWORDS FOR PROFILE PARAMETERS of PATTERN#  1

 => Overall scale factor:    0.000
 => ETA (p-Voigt) OR M (Pearson VII):   21.000
 => Overall temperature factor:    0.000
 => Halfwidth U,V,W:    0.000   0.000   0.000
 => X and Y parameters:    0.000   0.000
 => Direct cell parameters:   51.000   0.000   0.000   0.000   0.000   0.000
 => Preferred orientation parameters:    0.000   0.000
 => Asymmetry parameters     :    0.000   0.000   0.000   0.000
 => Strain parameters        :    0.000   0.000   0.000
 => Size   parameters        :    0.000   0.000
 => CU2,CV2,CW2 for lambda(2) :   0.000   0.000  61.000

 => Cell constraints according to Laue symmetry: -1   

        Metric information:
        -------------------

 => Direct cell parameters:

         a =       4.0000      b =       4.0000      c =       4.0000
     alpha =       90.000   beta =       90.000  gamma =       90.000
                        Direct Cell Volume =      64.0000

 => Reciprocal cell parameters:

         a*=     0.250000      b*=     0.250000      c*=     0.250000
     alpha*=       90.000   beta*=       90.000  gamma*=       90.000
                    Reciprocal Cell Volume =   0.01562500

 => Direct and Reciprocal Metric Tensors:

                   GD                                       GR
     16.0000      0.0000      0.0000          0.062500    0.000000    0.000000
      0.0000     16.0000      0.0000          0.000000    0.062500    0.000000
      0.0000      0.0000     16.0000          0.000000    0.000000    0.062500

 =>  Cartesian frame: x // a; y is in the ab-plane; z is x ^ y   

     Crystal_to_Orthonormal_Matrix              Orthonormal_to_Crystal Matrix
              Cr_Orth_cel                               Orth_Cr_cel  
      4.0000      0.0000      0.0000          0.250000   -0.000000   -0.000000
      0.0000      4.0000      0.0000          0.000000    0.250000   -0.000000
      0.0000      0.0000      4.0000          0.000000    0.000000    0.250000

     Busing-Levy B-matrix: Hc=B.H            Inverse of the Busing-Levy B-matrix
                BL_M                                      BL_Minv  
    0.250000    0.000000    0.000000            4.0000     -0.0000     -0.0000
    0.000000    0.250000   -0.000000           -0.0000      4.0000      0.0000
    0.000000    0.000000    0.250000            0.0000      0.0000      4.0000
)G");
  // The fixed scale loses its code, announced on the screen; no convergence checks.
  EXPECT_FLOAT_EQ(Job().Phase_Parameters.slot(1, 1, 1).Code, 0.0f);
  // The message is looked up by its beginning anywhere among the recorded screen texts, so its
  // place in the sequence and the wording after the colon are not fixed by this test.
  const auto& screen = job::test::recorder().texts();
  EXPECT_NE(std::find_if(screen.begin(), screen.end(),
                         [](const std::string& t) { return t.starts_with(" Scale factor fixed for phase:"); }),
            screen.end());
  EXPECT_FALSE(State().Convergence_Check);
}

// ---------------------------------------------------------------------------
// Edge cases not tabulated with their sections.
// ---------------------------------------------------------------------------

// Use flags of propagation vectors: only the appended -K half of an augmented
// list is cleared, and equivalence to -K follows the lattice of the group.
TEST(Vector_Use, NotUsedOnlyInTheAppendedHalfByTheLattice) {
  // One list of vectors with the expected flag for each. The flag 'Y' says that the second half of
  // the list is the appended -K half; with 'N' the list is taken as given.
  struct Case {
    std::string name, group;
    char flag;
    std::vector<std::array<float, 3>> k;
    std::vector<bool> used;
  };
  const Case cases[] = {
      {"PlainListKeepsEveryVector", "P 1", 'N', {{0.5f, 0, 0}, {0.1f, 0, 0}}, {true, true}},
      {"AppendedMinusHalfOfTwo", "P 1", 'Y', {{0.5f, 0, 0}, {-0.5f, 0, 0}}, {true, false}},
      {"FirstHalfNeverCleared", "P 1", 'Y', {{0.5f, 0, 0}, {0.1f, 0, 0}, {-0.5f, 0, 0}, {-0.1f, 0, 0}},
       {true, true, false, true}},
      {"BodyCentredLatticeKeepsTheCorner", "I m m m", 'Y', {{0.5f, 0.5f, 0.5f}, {-0.5f, -0.5f, -0.5f}}, {true, true}},
      {"PrimitiveLatticeClearsTheCorner", "P m m m", 'Y', {{0.5f, 0.5f, 0.5f}, {-0.5f, -0.5f, -0.5f}}, {true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case reuses phase 1 with a list of another length, so vectors and flags of the case
    // before must not remain.
    Reset_Setup_Test_State();
    make_phase(1, c.group, {4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f});
    job::Phase(1).Nvk = static_cast<int>(c.k.size());
    job::Phase(1).Nvk_Negative = c.flag;
    // codes::Vector counts phases and vectors from 1, hence v + 1 for the loop index v.
    for (std::size_t v = 0; v < c.k.size(); ++v)
      for (std::size_t i = 0; i < 3; ++i) codes::Vector(1, static_cast<int>(v + 1)).K[i].Value = c.k[v][i];
    Captured out(kListingUnit);
    Write_Propagation_Vectors(1);
    std::size_t marked = 0;
    for (std::size_t v = 0; v < c.k.size(); ++v) {
      // The two indices differ in base: the phase is counted from 0 and the vector from 1.
      EXPECT_EQ(State().Vector_Used[0][v + 1], c.used[v]) << v + 1;
      if (!c.used[v]) ++marked;
    }
    std::size_t lines = 0;
    const std::string text = out.text();
    // Counts the marked lines. The newline in the search text makes sure that the mark ends its
    // line, and starting again at q + 1 moves past the match just found.
    for (std::size_t q = text.find(" -> Not used (eq. to a previous k-vector)\n"); q != std::string::npos;
         q = text.find(" -> Not used (eq. to a previous k-vector)\n", q + 1))
      ++lines;
    // Ties the listing to the state: there must be exactly as many marks as cleared flags, so a
    // vector cannot be dropped silently or marked while it is still in use.
    EXPECT_EQ(lines, marked) << text;
  }
  // After the table, a fresh phase with no vector at all: the writer must leave the listing empty,
  // without even a heading. The reset is needed because the last case leaves two vectors on phase
  // 1.
  Reset_Setup_Test_State();
  make_phase(1, "P 1", {4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f});
  Captured none(kListingUnit);
  Write_Propagation_Vectors(1);
  EXPECT_EQ(none.text(), "");
}

// Angle constraints: each of the two atoms has its own operator code, by the
// rule of the distance constraints (-3 cubic entry 27, 30 hexagonal entry 6,
// -30 hexagonal entry 18), and a code without a symbol is marked.
TEST(Soft_Constraints, AngleOperatorLinesOfEachAtom) {
  // s2 is the operator code of the second atom and s3 that of the third. The two strings are the
  // complete lines expected for them, translation included.
  struct Case {
    int s2, s3;
    std::string second, third;
  };
  // The codes map to table entries as follows: -3 gives 24 + 3 = 27 and -24 gives 24 + 24 = 48 in
  // the cubic table; 30 gives 30 - 24 = 6 and -30 gives 6 + 12 = 18 in the hexagonal one. Each row
  // pairs different codes, so swapping the atoms or using one code for both would show. Code 0
  // belongs to no operator and is listed as unknown.
  const Case cases[] = {
      {-3, 30, "     (27)     ( x,-y, z) + {  0.5000  0.0000  0.0000}",
       "     ( 6) ( x-y, x  , z) + {  0.0000  0.0000  0.2500}"},
      {-30, 1, "     (18) (-x+y,-x  ,-z) + {  0.5000  0.0000  0.0000}",
       "     ( 1)     ( x, y, z) + {  0.0000  0.0000  0.2500}"},
      {0, -24, "     ( 0)      <unknown> + {  0.5000  0.0000  0.0000}",
       "     (48)     ( z, y, x) + {  0.0000  0.0000  0.2500}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.s2) + " " + std::to_string(c.s3));
    Reset_Setup_Test_State();
    make_phase(1, "P 1", {4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f});
    // The count of the phase has to match the entries added to Angles below, here one. The
    // restraint goes to Symmetry[0], the areas of phase 1, as that array counts from 0.
    job::Phase(1).Ang = 1;
    job::Angle_Restraint a;
    a.At1 = "O1";
    a.At2 = "Si1";
    a.At3 = "O2";
    a.ITnum = c.s2;
    a.ITnum2 = c.s3;
    // The translations differ in axis and in size, so a listing that gave both atoms the same one,
    // or exchanged them, would fail.
    a.T1 = {0.5f, 0.0f, 0.0f};
    a.T2 = {0.0f, 0.0f, 0.25f};
    a.ANGLE = 109.5f;
    a.SIGMA = 0.5f;
    Job().Phase_Areas.Symmetry[0].Angles.push_back(a);
    Captured out(kListingUnit);
    // Both units are captured during the same call, because the writer sends a full version to the
    // listing and a shorter one to the summary.
    Captured sum(kSummaryUnit);
    Write_Soft_Constraints(1);
    // The listing opens with an empty line, has another after the heading and ends with one
    // operator line for each of the two atoms.
    EXPECT_EQ(out.text(), "\n => Constraints on angles for phase  1\n\n"
                          "    Angle between atoms O1  , Si1  and O2   is 109.50000 with standard error:   0.50000\n"
                          " -> The following operation will be applied to the second and third atoms:\n"
                          "    ITnum  Rotation part       Associated Translation\n" +
                              c.second + "\n" + c.third + "\n");
    // The summary has no empty lines and no operators; it refers to the output file for them
    // instead.
    EXPECT_EQ(sum.text(), " => Constraints on angles for phase  1\n"
                          "    Angle between atoms O1  , Si1  and O2   is 109.50000 with standard error:   0.50000\n"
                          "    (See output file *.OUT for symmetry details)\n");
  }
}

// Plot limits: an excluded region moves an end only when it holds it.
TEST(Plot_Limits, RegionsThatDoNotHoldTheEnds) {
  // The ends a and b are the plot range before the call, a_after and b_after the range expected
  // after it. The excluded regions are pairs of low and high limits.
  struct Case {
    std::string name;
    std::vector<std::array<float, 2>> excluded;
    float a, b, a_after, b_after;
  };
  // The pattern runs from 2 to 120. A range given as 0, 0 means none, so the pattern limits are
  // the starting point. The region 100 to 130 holds 120 and pulls the end back to 100, while 100
  // to 110 does not and leaves it. In the clamped case 3 lies in 0 to 5 and moves up to 5, and 115
  // lies in 110 to 180 and moves down to 110. Negative ends are treated as not given.
  const Case cases[] = {
      {"FirstRegionAboveThmin", {{5.0f, 10.0f}}, 0.0f, 0.0f, 2.0f, 120.0f},
      {"LastRegionBelowThmax", {{0.0f, 1.0f}, {100.0f, 110.0f}}, 0.0f, 0.0f, 2.0f, 120.0f},
      {"LastRegionHoldsThmax", {{100.0f, 130.0f}}, 0.0f, 0.0f, 2.0f, 100.0f},
      {"GivenRangeInsideIsKept", {{0.0f, 5.0f}}, 10.0f, 50.0f, 10.0f, 50.0f},
      {"GivenRangeClampedToTheRegions", {{0.0f, 5.0f}, {110.0f, 180.0f}}, 3.0f, 115.0f, 5.0f, 110.0f},
      {"NegativeEndsTakeTheRegions", {{0.0f, 5.0f}}, -20.0f, -10.0f, 5.0f, 120.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    job::Pattern_Control& p = job::Pattern(1);
    // Assigning an empty value puts every field of the pattern back to its default. This loop does
    // not use the common reset, so limits and regions of the case before are removed here.
    p = {};
    p.Thmin = 2.0f;
    p.Thmax = 120.0f;
    // Nex tells how many entries of the two arrays count, so it must agree with the number filled
    // in the loop below.
    p.Nex = static_cast<int>(c.excluded.size());
    for (std::size_t i = 0; i < c.excluded.size(); ++i) {
      p.Excl_Low[i] = c.excluded[i][0];
      p.Excl_High[i] = c.excluded[i][1];
    }
    p.Plot_Xmin = c.a;
    p.Plot_Xmax = c.b;
    // The limits are changed in place: the fields that held the given range hold the final one
    // after the call, which is why p is read again below.
    Set_Plot_Limits(1);
    EXPECT_FLOAT_EQ(p.Plot_Xmin, c.a_after);
    EXPECT_FLOAT_EQ(p.Plot_Xmax, c.b_after);
  }
}

// Access to one parameter of phase 1 in pattern 1. It returns a reference, so the tests use it
// both to set values and codes and to read what the writer left. The tests below use slot 1 for
// the scale, 12 for preferred orientation, and 15 and 16 for X and Y.
job::Parameter_Slot& slot_of(int s) { return Job().Phase_Parameters.slot(1, 1, s); }

// One pattern and a phase that contributes to it, for the profile section.
void profile_phase(int jbt) {
  // Sets a common starting point. Tests that need another profile function or pattern type
  // overwrite the fields after this call; values set before it could be replaced.
  make_phase(1, "P m -3 m", {4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f}, jbt);
  Job().Sizes.NPATT = 1;
  // Marks the phase as contributing to the pattern, the same flag that decides in phase_section
  // whether a profile section is written.
  job::Phase_Pattern(1, 1).Contribution = 1;
  job::Phase_Pattern(1, 1).Npr = 5;
  job::Microstructure(1).Str = 2;
  State().First_Pattern_Done[0] = true;
}

// Runs the profile writer and returns its listing. The call has effects beyond the text, since the
// writer also repairs values and codes in the parameter slots; one test below uses it just for
// that.
std::string profile_section() {
  Captured c(kListingUnit);
  Write_Profile_Parameters(1, 1);
  return c.text();
}

// Silent fixes not covered with the constant-wavelength cases: a
// time-of-flight pattern, both halfwidth terms negative, the thresholds.
TEST(Profile_Fixes, TimeOfFlightBothNegativeAndTheThresholds) {
  // Input and expected outcome of one repair. The first four numbers select phase kind, pattern
  // type, orientation model and profile function; the next five are the values before the call and
  // the four with _after those expected from it.
  struct Case {
    std::string name;
    int jbt, uni, nor, npr;
    float scale_code, pref, pref_code, x, y;
    float scale_code_after, pref_after, x_after, y_after;
    // The number of screen messages expected in total. It separates announced repairs from silent
    // ones: replacing a negative X is announced, moving the orientation parameter off 1 is not.
    std::size_t screen_lines;
  };
  // A negative X or Y becomes 0.001, and 0 is left alone because it is not negative. An
  // orientation parameter of 1 that is being refined moves to 0.999 when Nor is 1: the codes -21
  // and 0.2 both count as refined, so the size of the code matters and not its sign. The value
  // 1.00002 is no longer taken as 1. With jbt 2 a scale code of -11 is cleared with one message,
  // 5.0e-8 is too small to count as a code, and with jbt 3 the code 11 is kept.
  const Case cases[] = {
      {"TimeOfFlightStillRepairsX", 0, 1, 0, 7, 0.0f, 0.0f, 0.0f, -0.2f, 0.1f, 0.0f, 0.0f, 0.001f, 0.1f, 2},
      {"BothNegative", 0, 0, 0, 7, 0.0f, 0.0f, 0.0f, -0.2f, -0.3f, 0.0f, 0.0f, 0.001f, 0.001f, 2},
      {"ZeroIsNotNegative", 0, 0, 0, 7, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0},
      {"PrefNegativeCodeRefines", 0, 0, 1, 5, 0.0f, 1.0f, -21.0f, 0, 0, 0.0f, 0.999f, 0, 0, 0},
      {"PrefCodeAtItsThreshold", 0, 0, 1, 5, 0.0f, 1.0f, 0.2f, 0, 0, 0.0f, 0.999f, 0, 0, 0},
      {"PrefNotAtOne", 0, 0, 1, 5, 0.0f, 1.00002f, 21.0f, 0, 0, 0.0f, 1.00002f, 0, 0, 0},
      {"PrefOtherModelOnTimeOfFlight", 0, 1, 0, 5, 0.0f, 1.0f, 21.0f, 0, 0, 0.0f, 1.0f, 0, 0, 0},
      {"ScaleCodeBelowThreshold", 2, 0, 0, 5, 5.0e-8f, 0.0f, 0.0f, 0, 0, 5.0e-8f, 0.0f, 0, 0, 0},
      {"ScaleCodeNegative", 2, 0, 0, 5, -11.0f, 0.0f, 0.0f, 0, 0, 0.0f, 0.0f, 0, 0, 1},
      {"VariableScaleKeepsItsCode", 3, 0, 0, 5, 11.0f, 0.0f, 0.0f, 0, 0, 11.0f, 0.0f, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The number of screen texts checked at the end of the loop is a total, so messages of earlier
    // cases must be gone before this one starts.
    Reset_Setup_Test_State();
    profile_phase(c.jbt);
    // These fields are set after profile_phase, which gives Npr a default of 5; in the opposite
    // order the 7 of the first three cases would be lost.
    job::Pattern(1).Uni = c.uni;
    job::Pattern(1).Nor = c.nor;
    job::Phase_Pattern(1, 1).Npr = c.npr;
    slot_of(1).Code = c.scale_code;
    // The braces give the value first and the code second.
    slot_of(12) = {c.pref, c.pref_code, 0};
    slot_of(15).Value = c.x;
    slot_of(16).Value = c.y;
    // The listing is not needed here. The call is made for the repairs that the writer does on the
    // slots.
    profile_section();
    EXPECT_FLOAT_EQ(slot_of(1).Code, c.scale_code_after);
    EXPECT_FLOAT_EQ(slot_of(12).Value, c.pref_after);
    EXPECT_FLOAT_EQ(slot_of(15).Value, c.x_after);
    EXPECT_FLOAT_EQ(slot_of(16).Value, c.y_after);
    // Checks that nothing was announced beyond what the case expects, which also covers the silent
    // repairs with a count of 0.
    EXPECT_EQ(job::test::recorder().texts().size(), c.screen_lines);
  }
}

// Shift models not covered with the others: the two described models, the
// longest condition table and no model.
TEST(Shift_Block, DescribedModelsTheLongestTableAndNone) {
  // mods is the model number. The other fields say what its block must show: the first line after
  // the heading, whether the axis line appears, how many condition lines follow and which count of
  // zero conditions is stored.
  struct Case {
    int mods;
    std::string first_description;
    bool axis;
    std::size_t conditions;
    int zero_count;
  };
  // Models 1 and 2 have a description but no condition table. A negative model is a table with as
  // many rows as its size: -10 lists ten conditions and -2 lists two.
  const Case cases[] = {
      {1, " => Uniaxial shifts along a direction [S1,S2,S3] ", true, 0, 0},
      {2, " =>  Shift of Bragg reflections of the form (Ishif= 2): ", false, 0, 0},
      {-10, " =>  Shifts of Bragg reflections according to the expressions: ", false, 10, 2},
      {-2, " =>  Shifts of Bragg reflections according to the expressions: ", false, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mods);
    Reset_Setup_Test_State();
    profile_phase(0);
    auto& ms = job::Microstructure(1);
    ms.ModS = c.mods;
    // The same direction is set for every model, so the axis line can be missing only because the
    // model does not use it.
    ms.Shift_Direction.V = {1.0f, 1.0f, 0.0f};
    // All ten rows are filled whatever the model. With -2 this shows that rows beyond the second
    // are neither listed nor counted.
    for (std::size_t i = 0; i < 10; ++i) ms.Shift_Condition_List[i].N = {1, 1, 0, 2, 0};
    // This row and the tenth begin with three zeros and are the ones to be counted as zero
    // conditions. The table of ten reaches both and stores 2; the table of two reaches just this
    // one and stores 1.
    ms.Shift_Condition_List[1].N = {0, 0, 0, 1, 0};
    ms.Shift_Condition_List[9].N = {0, 0, 0, 3, 1};
    State().Zero_Shift_Conditions[0] = 7;  // reset by the condition table only
    const std::string text = profile_section();
    const std::string head = "\n => The " + tavelox::textio::fmt_i(c.mods, 2) + "th model for hkl-dependent Shift is used\n\n";
    const std::size_t h = text.find(head);
    // The position of the heading is used for the comparison that follows, so the test stops here
    // if the heading is not found.
    ASSERT_NE(h, std::string::npos) << text;
    // The description must start right after the heading and fill its line: the length is one more
    // than the description to take in the newline.
    EXPECT_EQ(text.compare(h + head.size(), c.first_description.size() + 1, c.first_description + "\n"), 0) << text;
    // Compares presence with the expected flag, so the line is required for model 1 and forbidden
    // for the other three.
    EXPECT_EQ(text.find(" => Shift-cos(1) or Shift-sin(-1) axis:   1.0000  1.0000  0.0000\n") != std::string::npos, c.axis);
    std::size_t lines = 0;
    for (std::size_t q = text.find("   Shift-param:"); q != std::string::npos; q = text.find("   Shift-param:", q + 1)) ++lines;
    EXPECT_EQ(lines, c.conditions);
    // The 7 set before the call must still be there for models 1 and 2, which have no table. The
    // two tables must replace it, so a count added on top of the old value would fail.
    EXPECT_EQ(State().Zero_Shift_Conditions[0], c.conditions > 0 ? c.zero_count : 7);
  }
  // With the model left at its value after a reset, no shift block may be written at all.
  Reset_Setup_Test_State();
  profile_phase(0);
  EXPECT_EQ(profile_section().find("hkl-dependent Shift"), std::string::npos);
}

// Integrated intensities as observations: the phase number on both listings.
TEST(Phase_Lines, IntegratedIntensityLinesCarryThePhase) {
  // Both signs mean integrated intensities. The negative one also announces partial structure
  // factors, in one more line.
  for (int irf : {4, -4}) {
    SCOPED_TRACE(irf);
    Reset_Setup_Test_State();
    make_phase(1, "P 1", {4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f});
    // The lines are requested for the second of two phases, so a writer that printed or changed
    // phase 1 instead would be noticed.
    make_phase(2, "P 1", {4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f});
    job::Phase_Pattern(2, 1).Irf = irf;
    // Str starts at 1 so that the check at the end of the loop can see the writer set it to 0 for
    // this kind of data.
    job::Microstructure(2).Str = 1;
    Captured l(kListingUnit);
    Captured s(kSummaryUnit);
    ASSERT_TRUE(Write_Phase_Pattern_Lines(2, 1));
    const std::string line = " => Integrated intensities or Flipping Ratios as observations for phase: 2\n";
    // For 4 this is empty. In the listing the next line is then expected at once, so the partial
    // line must be absent there, not merely optional.
    const std::string partial = irf == -4 ? "    Partial Structure Factors, Fp=A+iB, read from file\n" : "";
    // A result of 0 means that the listing begins with this text, so nothing may come before the
    // pattern line or between the lines joined here.
    EXPECT_EQ(l.text().find(" =>-------> Pattern#  1\n" + line + partial + " => Crystal Structure Refinement\n"), 0u)
        << l.text();
    // In the summary the lines may stand anywhere, as other text can surround them.
    EXPECT_NE(s.text().find(line + partial), std::string::npos) << s.text();
    EXPECT_EQ(job::Microstructure(2).Str, 0);
  }
}

}  // namespace
}  // namespace refine::setup::test
