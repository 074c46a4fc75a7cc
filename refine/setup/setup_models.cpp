// Fixed texts of the run listing: the descriptions of the size, strain and
// hkl-dependent shift models, the rigid-body banner and the comments on
// conical magnetic structures. A model without a description writes nothing
// (the shift model writes its "no model" line).
#include <cstdlib>
#include <initializer_list>
#include <string_view>

#include "refine/setup/setup.h"
#include "refine/setup/setup_detail.h"

namespace refine::setup {

using namespace detail;

namespace {

// Unit shared by the writers below, so their records land in the listing in the order of the
// calls.
constexpr int L = kListingUnit;

// Writes one record per text, in the order given. An empty-looking line inside a block therefore
// needs its own entry in the list.
void lines(std::initializer_list<std::string_view> texts) {
  for (std::string_view t : texts) out(L, t);
}

}  // namespace

// Prints the description of size model m and changes no state; the broadening itself is not
// computed here. Each listed case returns at once, so the range test after the switch is reached
// by unlisted numbers. Values such as 0 or 23 match neither and write nothing. Unlike the strain
// and shift writers, the listed cases add no blank record after their text.
void Write_Size_Model_Lines(int m) {
  switch (m) {
    case 1:
      // The cosine makes the anisotropic part largest when [hkl] is parallel to [uvw]: Phi = 0
      // gives Y + e, and Phi = 90 degrees leaves Y alone.
      return lines({" => Platelet-like size effect: Lorentzian FWHM",
                    "    modeled as HL*cos(theta)=Y + e cos(Phi), Y is the isotropic part",
                    "    e is the anisotropic component and Phi=[hkl]^[uvw]"});
    case -1:
      // With the sine the roles are exchanged: Phi = 0 leaves Y, and a reflection perpendicular to
      // [uvw] gets the full Y + e.
      return lines({" => Needle-like size effect: Lorentzian FWHM",
                    "    modeled as HL*cos(theta)=Y + e sin(Phi), Y is the isotropic part",
                    "    e is the anisotropic component AND phi=[hkl]^[uvw]"});
    // Models 2 to 7 name a reflection class by its zero indices: 00L takes in (004) but not (104),
    // and HK0 takes in (210) but not (211).
    case 2: return lines({" => Only 00L reflections are broadened by size"});
    case 3: return lines({" => Only 0K0 reflections are broadened by size"});
    case 4: return lines({" => Only H00 reflections are broadened by size"});
    case 5: return lines({" => Only HK0 reflections are broadened by size"});
    case 6: return lines({" => Only H0L reflections are broadened by size"});
    case 7: return lines({" => Only 0KL reflections are broadened by size"});
    case 8: return lines({" => Only satellites are broadened by size effects"});
    // The letters n and m are independent integers, so (1 3 l) qualifies as well as (1 1 l); h and
    // k just have to be odd.
    case 9: return lines({" => Only h=2n+1,k=2m+1 are broadened by size effects"});
    // The sum of the two indices must be even: (103) with 1 + 3 = 4 qualifies, (102) with 1 + 2 =
    // 3 does not.
    case 10: return lines({" => Only (H0L) wiht H+L=2n are broadened by size effects"});
    case 11: return lines({" => Only (HKL) with H<>K are broadened by size effects"});
    case 12: return lines({" => Only (HKL) with h=2n+1 are broadened by size effects"});
    case 13: return lines({" => Only (HKL) with h=2n, k=2n+1 are broadened by size effects"});
    case 14: return lines({" => Only (HKL) with h=2n+1 or k=2m+1 and l=2n+1 are broadened by size effects"});
    case -14:
      // Here the condition names the sharp reflections, not the broadened ones: (111) and (200)
      // have indices of one parity and stay sharp, while (100) and (110) are mixed and broaden. It
      // is a model of its own and not the reverse of model 14.
      return lines({" => Only (HKL) of the same parity are free from broadening effects (Cu3Au-Antiphase Domains) "});
    case 15:
      // Models 15 to 22 are chosen by Laue class, and the text lists the harmonics that the class
      // allows. Those lists hold even orders alone, because a width that is equal for hkl and
      // -h-k-l has no odd part. The order of the names matters to a user who matches them with the
      // refined coefficients.
      return lines({" => Lorentzian broadening for Monoclinic with b-axis up to",
                    "    4th-order (Laue class: 2/m, only lorentzian comp.)",
                    "    Ylm's: Y00,Y22+,Y22-,Y20,Y44+,Y44-,Y42+,Y42-,Y40",
                    "    Ref: M. Jarvinen, J. Appl. Cryst. 26, 525-531 (1993)"});
    case 16:
      // Compared with model 20, the higher symmetry -3 m keeps Y43- but not Y43+, while the
      // expansion goes on to order 6 instead of 4.
      return lines({" => Trigonal Anisotropic Broadening using Spherical Harmonics up",
                    "    to 6-th order (Laue class: -3 m, hexagonal setting, only lorentzian comp.) ",
                    "    Ylm's up to 6th order:  Y00,Y20,Y40,Y43-,Y60,Y63-,Y66+ ",
                    "    Ref: M. Jarvinen, J. Appl. Cryst. 26, 525-531 (1993)"});
    case 17:
      // Five cubic harmonics are listed; in class m -3 m the K62 term vanishes and four remain.
      return lines({" => Cubic Anisotropic Broadening using Cubic Harmonics up",
                    "    to 8-th order (only lorentzian comp.) ",
                    "    Klm's up to 8th order:  K00, K41, K61, K62, K81 ",
                    "    K62 =0 for Laue class m -3 m (SPG:207-230)      ",
                    "    No restrictions for Laue class m -3  (SPG:195-206)",
                    "    Ref: M. Jarvinen, J. Appl. Cryst. 26, 525-531 (1993)"});
    case 18:
      return lines({" => Orthorhombic Anisotropic Broadening using Spherical Harmonics up",
                    "    to 4-th order (Laue class: mmm, SPG:16-74, only lorentzian comp.)",
                    "    Ylm's up to 4th order: Y00,Y20,Y22+,Y40,Y42+,Y44+ ",
                    "    Ref: M. Jarvinen, J. Appl. Cryst. 26, 525-531 (1993)"});
    case 19:
      // Six terms are listed; in class 6/mmm the Y66- term vanishes and five remain.
      return lines({" => Hexagonal Anisotropic Broadening using Spherical Harmonics up",
                    "    to 6-th order (only lorentzian comp.) ",
                    "    Ylm's up to 6th order:  Y00, Y20, Y40, Y60, Y66+, Y66- ",
                    "    Y66- =0 for Laue class 6/mmm (SPG:177-194)      ",
                    "    No restrictions for Laue class 6/m  (SPG:168-176)",
                    "    Ref: M. Jarvinen, J. Appl. Cryst. 26, 525-531 (1993)"});
    case 20:
      return lines({" => Trigonal Anisotropic Broadening using Spherical Harmonics up to 4-th order",
                    "    (Laue class -3, SPG: 143-148, hexagonal setting, only lorentzian comp.) ",
                    "    Ylm's up to 4th order:  Y00, Y20, Y40, Y43-, Y43+  ",
                    "    Ref: M. Jarvinen, J. Appl. Cryst. 26, 525-531 (1993)"});
    case 21:
      return lines({" => Tetragonal Anisotropic Broadening using Spherical Harmonics up",
                    "    to 6-th order (only lorentzian comp.) ",
                    "    Ylm's up to 6th order:  Y00, Y20, Y40, Y44+, Y44-, Y60, Y64+, Y64-",
                    "    Y44-=0 & Y64=0 for Laue class 4/mmm (SPG:89-142)      ",
                    "    No restrictions for Laue class 4/m  (SPG:75-88)",
                    "    Ref: M. Jarvinen, J. Appl. Cryst. 26, 525-531 (1993)"});
    case 22:
      return lines({" => Triclinic Anisotropic Broadening using Spherical Harmonics up",
                    "    to 2-th order (only lorentzian comp.) ",
                    "    Ylm s up to 2th order:  Y00, Y20, Y21+, Y21-, Y22+, Y22- ",
                    "    Ref: M. Jarvinen, J. Appl. Cryst. 26, 525-531 (1993)"});
    // Leaves the switch without returning, so that the negative models can reach the range test
    // below.
    default: break;
  }
  // Models -9 to -2 share one text, which announces reflection conditions that this function does
  // not print; they have to follow in the listing. For example, -H+K+L = 3n+1 holds for (004), as
  // 4 = 3 * 1 + 1, but not for (003). The model -1 has returned earlier and lies outside the
  // range.
  if (m >= -9 && m <= -2) {
    lines({" =>  Broadening of Bragg reflections according to the expressions: ",
           "     HL(size) =  SZ * (0.360/pi^2)*Lambda/CosTheta   (TwoTheta space)",
           "     HL(size) =  SZ * (2.0/pi) d^5* Dtt1 *1.E-03     (T.O.F.   space)",
           "     HL(size) =  SZ * 0.5* Dtt1/d        *1.E-03     (Energy   space)",
           "     SZ is the refined parameter for reflections with hkl satisfying the ",
           "     conditions given below, of the form: n1.H+n2.K+n3.L = n4. n + n5",
           "     The presence of this type of broadening is typical of antiphase domains "});
    blank(L);
  }
}

// Cases end with break, not return, so that they share the closing blank record. A new case needs
// its own break, or the text of the next model would be printed too.
void Write_Strain_Model_Lines(int m) {
  switch (m) {
    case 1:
      // The difference H*H-K*K makes the width zero for reflections with H = K, such as (110),
      // whereas (200) gets the factor 4.
      lines({" => Orth. strain in a tetragonal lattice ", "    Gaussian FWHM=2.0*P*e*ABS(H*H-K*K)/(a*a)/SQ",
             "               P = 180/pi*sqrt(8 Ln2) 1.E-03 tan(theta)"});
      break;
    case 2:
      lines({" => Strain along a-axis ", "    Gaussian FWHM=2.0*P*e*H*H/(a*a)/SQ",
             "         P = 180/pi*sqrt(8 Ln2) 1.E-03 tan(theta)"});
      break;
    case 3:
      // The width follows (H+K) squared, so (110) is broadened and (1-10) is not.
      lines({" => Strain along [110] in a monoclinic P112/m lattice ",
             "    Gaussian FWHM=P*e*{(H+K)/(a*cos(gam/2))}^2/(2.SQ)",
             "               P = 180/pi*sqrt(8 Ln2) 1.E-03 tan(theta)"});
      break;
    case 4:
      // The two directions add as squares of widths. D2 contains (H-K), so for (110) it is zero
      // and D1 alone remains; for (1-10) it is the other way round.
      lines({" => Strain along [1,1,0] and [1,-1,0] in a P112/m lattice ", "    Gaussian FWHM^2= D1^2 + D2^2,  where:",
             "      D1=P*e1*{(H+K)/(a*cos(gam/2))}^2/(2.SQ)", "      D2=P*e2*{(H-K)/(b*sin(gam/2))}^2/(2.SQ)",
             "      P = 180/pi*sqrt(8 Ln2) 1.E-03 tan(theta)"});
      break;
    case 5:
      // The correlation term can cancel the others: with corr(ab) = -1 the braces become the
      // square of sx*(h/a)**2 - sy*(k/b)**2, which is zero where the two strains balance.
      lines({" => Strain along a and/or b in an orthorrombic lattice ",
             "    Gaussian FWHM^2= 4.P^2.{sx**2.(h/a)**4 + sy**2.(k/b)**4 +",
             "       +2.corr(ab).sx.sy.(h/a)**2.(k/b)**2}/SQ.SQ ,  where:",
             "    the refined parameters are: sx,sy and corr(ab)", "    P = 180/pi*sqrt(8 Ln2) 1.E-03 tan(theta)"});
      break;
    case 6:
      lines({" => Strain along a, b and c in an orthorrombic lattice ",
             "    with corr(a,b) = corr(a,c) = -1 and corr(b,c)=0",
             "    Gaussian FWHM^2= 4.P^2.{sx**2.(h/a)**4 + sy**2.(k/b)**4 +", "       +sz**2.(l/c)**4}/SQ.SQ ,  where:",
             "    the refined parameters are: sx,sy and sz", "    P = 180/pi*sqrt(8 Ln2) 1.E-03 tan(theta)"});
      break;
    case 7:
      // Broadening is greatest for [hkl] along the given direction and falls to zero at right
      // angles to it.
      lines({" => Uniaxial strain along a direction [S1,S2,S3] ", "    Gaussian FWHM= P.E.cos(Phi)",
             "    where E is the refined parameter and Phi=[hkl]^[S1,S2,S3]",
             "    P = 180/pi*sqrt(8 Ln2) 1.E-03 tan(theta)"});
      break;
    case 8:
      // Here m^2 stands for h^2+k^2+hk and not for the model number. For (112) it is 3 and l^2 is
      // 4, so Var(SQ) = 9 Saa^2 + 16 Scc^2 + 24 Saa Scc Cac.
      lines({" => Strain adapted for hexagonal lattices   ", "    3 strain parameters corresponding to: ",
             "    Saa=Sigma(A), Scc=Sigma(C) and Cac=Correl(A,C)", "  ->    SQ = A (h^2+k^2+hk) + C l^2 = A m^2 + C l^2",
             "  -> Var(SQ)= Saa^2 m^4 + Scc^2 l^4 + 2 Saa Scc Cac m^2 l^2 ",
             " FW^2= Var(SQ)(P/SQ)^2 {P=180/pi*sqrt(8Ln2) 1.E-03 tan(theta)}"});
      break;
    case 9:
      lines({" => Strain adapted for compounds LaNi5-like. Formula by:  ",
             "    Ref: the anisotropic strain of hydrided LaNi5 (J. Alloys Compd., 1996)",
             "    Four param.: Gaussian FWHM=Sqrt(Sumj[S(j)]) tan(theta)",
             "    -> S(1) =                                   x   Par(1)",
             "    -> S(2) =  l^4             /(h^2+k^2+l^2)   x   Par(2)",
             "    -> S(3) = (h^2 k^2+k^2 l^2)/(h^2+k^2+l^2)   x   Par(3)",
             "    -> S(4) =  h^2 k^2         /(h^2+k^2+l^2)   x   Par(4)"});
      break;
    case 10:
      // Three sigmas and three correlations make the six parameters. For (h00) the variance
      // reduces to Saa^2 h^4 and SQ to A h^2, so FW = P Saa / A, the same multiple of P for each
      // order h.
      lines({" => Strain adapted for Orthogonal lattices   ", "    6 strain parameters corresponding to :",
             "    Saa=Sigma(A), Sbb, Scc, Cab, Cac and Cbc=Correl(B,C) ", "  ->     SQ = A h^2+ B k^2 + C l^2 ",
             "  -> Var(SQ)= Saa^2 h^4 + Sbb^2 k^4 + Scc^2 l^4 + ", "              2 Saa Sbb Cab h^2 k^2 +",
             "              2 Saa Scc Cac h^2 l^2 +", "              2 Sbb Scc Cbc k^2 l^2 ",
             " FW^2= Var(SQ)(P/SQ)^2 {P=180/pi*sqrt(8Ln2) 1.E-03 tan(theta)}"});
      break;
    case 11:
      // The monoclinic cross term D hk brings in Sdd and one correlation, Ccd, which makes four
      // sigmas and four correlations. Both additions vanish when h or k is zero, and the formula
      // is then that of model 10.
      lines({" => Strain in Monoclinic lattices (001-> 2-fold axis)", "    8 strain parameters corresponding to :",
             "    Saa=Sigma(A), Sbb, Scc, Sdd, Cab, Cac, Cbc, Ccd=Corr(C,D)",
             "  ->     SQ = A h^2+ B k^2 + C l^2  + D hk ",
             "  -> Var(SQ)= Saa^2 h^4 + Sbb^2 k^4 + Scc^2 l^4 + (Sdd hk)^2+", "              2 Saa Sbb Cab h^2 k^2 +",
             "              2 Saa Scc Cac h^2 l^2 +", "              2 Sbb Scc Cbc k^2 l^2 ",
             "              2 Scc Sdd Ccd h k l^2 ", " FW^2= Var(SQ)(P/SQ)^2 {P=180/pi*sqrt(8Ln2) 1.E-03 tan(theta)}"});
      break;
    default:
      // Returning here skips the blank record, so an unlisted model leaves no trace in the
      // listing.
      return;
  }
  blank(L);
}

// The ranges tested do not overlap, so the order of the branches does not affect the choice. Every
// described model ends with a blank record; a number outside the ranges gets the one-line message
// and returns before it.
void Write_Shift_Model_Lines(int m) {
  if (m == 1) {
    lines({" => Uniaxial shifts along a direction [S1,S2,S3] ", "     Shift of Bragg reflections of the form: ",
           "             Shv = Shift1 * cos(Phi)    (Ishif= 1)", "          or Shv = Shift1 * sin(Phi)    (Ishif=-1)",
           "     Where Phi is the angle: between [hkl] and [S1,S2,S3]"});
  } else if (m == 2) {
    // The coefficient for each reflection comes from the user, so Shift1 acts as a common scale:
    // coefficients 1 and 2 give shifts in the ratio 1 to 2 at equal theta.
    lines({" =>  Shift of Bragg reflections of the form (Ishif= 2): ",
           "        Shv = coeff(hkl) * Shift1 * tan(theta)  ",
           "     Where coeff(hkl) is a user-given coefficient for each", "     reflection read in VEVAVUn.hkl"});
  } else if (m >= -10 && m <= -2) {
    // One Shift(i) belongs to each condition, and the conditions are not printed here. The
    // time-of-flight formula has the opposite sign because a smaller d means a larger angle and a
    // higher energy but a shorter flight time. The range reaches -10, one model further than the
    // size text.
    lines({" =>  Shifts of Bragg reflections according to the expressions: ",
           "        Shv =  Shift(i) * 2.0*d^2*tan(theta)*1.E-02   (TwoTheta space)",
           "        Shv = -Shift(i) * d^3* Dtt1         *1.E-02   (T.O.F.   space)",
           "        Shv =  Shift(i) * 0.5* Dtt1/d       *1.E-02   (Energy   space)",
           "     Shift(i) is the refined parameter for reflections with hkl satisfying the ",
           "     conditions given below, of the form: n1.H+n2.K+n3.L = n4. n + n5",
           "     The presence of this type of shifts is typical of stacking and twin faults "});
  } else if ((m >= 101 && m <= 114) || m == -102) {
    // A single Shift is built for each reflection from the two sums. There are 6 ways to have
    // H+K+L = 2 and 15 to have 4, hence 21 coefficients. With D2_200 = 1 and the rest zero,
    // reflection (300) gets Shift = 9.
    lines({" =>  Shifts of Bragg reflections according to the expressions: ",
           "        Shv =  Shift * 2.0*d^2*tan(theta)*1.E-02   (TwoTheta space)",
           "        Shv = -Shift * d^3* Dtt1         *1.E-02   (T.O.F.   space)",
           "        Shv =  Shift * 0.5* Dtt1/d       *1.E-02   (Energy   space)",
           "     Shift is calculated according to a general expression of the form:",
           "     Shift = SUM(H+K+L=2){ D2_HKL h^H k^K l^L } + SUM(H+K+L=4){ D4_HKL h^H k^K l^L}",
           "     The refined parameters are the coefficients of the quadratic, D2_HKL,",
           "     and quartic, D4_HKL, forms. A maximum of 21 (6+15) parameters are refinable "});
  } else {
    out(L, " ==> Sorry, no shift model available! " + I(m, 3));
    return;
  }
  blank(L);
}

// No condition is tested, so the banner appears at each call and the caller has to decide whether
// the phase needs it. The phase number is the one variable item.
void Write_Rigid_Body_Banner(int phase) {
  blank(L);
  blank(L);
  out(L, " ==>  Rigid Body constraints for phase " + I(phase, 2));
  out(L, "==>   General Rigid-Body-constraints/TLS Subroutine for Rietveld Refinements   <==");
  out(L, "     Rigid-body and TLS routines by the authors of this suite and their institutes");
  out(L, "                 See Zenthrop Manual for more informations");
  out(L, "                 =========================================");
  blank(L);
}

// Explains to the user how the atom parameters are read for a conical structure. P6 to P8 are
// given per atom, while P9 and P10 are taken from the first atom because the cone axis is common
// to the phase. A half-angle of 90 degrees puts the moments in the plane normal to the axis, a
// flat helix; 0 degrees aligns them with it.
void Write_Conical_Comments(int phase) {
  out(L, " ==> Comments on Magnetic Refinement of phase:" + I(phase, 3));
  lines({"    Magnetic structure factor calculated for a conical", "    structure following the reference:", " ",
         "  -> the magnetic structure factor of conical (helimagnetic) structures, Acta Cryst. (1967)", " ",
         "  -> P6 is the magnetic moment of the atom (in Bohr magnetons)",
         "  -> P7 is the half-angle cone of the atom (degrees)", "  -> P8 is the magnetic phase of the atom ",
         "  -> P9    of the first atom correspond to Phi", "  -> P10   of the first atom correspond to Theta",
         "  (Phi,Theta) are the spherical angles(degrees) of the cone axis", " ",
         "   It is recommended to generate the reflections using L-1 as ",
         "   Space group symbol and use for conical structures the value",
         "   IRF=0 (Generates satellites+ fundamentals). For a pure helix",
         "   IFR=-1 (only satellites are generated)", "   L=P,A,B,C,F,I,R is the lattice type -> Primitive or Centered)",
         "   "});
  blank(L);
}

}  // namespace refine::setup
