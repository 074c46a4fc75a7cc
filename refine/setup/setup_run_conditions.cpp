// The pattern side of the conditions of the run: per-pattern job lines and
// descriptions (geometry, abscissa, preferred orientation, weights,
// background kind, profile function), global linear restraints, the .rpa
// keyword block, output options, the instrument block, cycle control, the
// background points and excluded regions, the user species, the
// calibration and background-coefficient lines and the Laue lines. L is the
// listing (unit 7), S the summary (unit 8), R the .rpa file (unit 2).
#include <cmath>
#include <cstdlib>
#include <string>

#include "foundations/textio_format.h"
#include "refine/scattering/scattering.h"
#include "refine/setup/setup_run.h"
#include "refine/setup/setup_run_detail.h"
#include "scattering/peaks_axial.h"

namespace refine::setup {

using namespace run_detail;

namespace {

namespace t = tavelox::textio;
void L(std::string_view s) { t::write_record(7, s); }
void S(std::string_view s) { t::write_record(8, s); }
// The listing and the summary get the same text, so a line meant for both needs one call.
void LS(std::string_view s) {
  L(s);
  S(s);
}
void R(std::string_view s) { t::write_record(kParameterUnit, s); }
std::string I(long long v, int w) { return t::fmt_i(v, w); }
std::string F(float v, int w, int d) { return t::fmt_f(v, w, d); }

// The title proper: after "COMM" the 146 characters that follow.
std::string title_proper() {
  std::string_view tt = job::Job().Files.Title.view();
  if (tt.starts_with("COMM")) tt.remove_prefix(4);
  return std::string(t::trim_right(tt));
}

// True for a pattern of integrated intensities, which has no background or peak shape to describe;
// the report routines use it to leave those sections out.
bool integrated(int n) { return job::Job().Files.Int[ix(n)]; }

// Writes global slots first..last, both included, as a row of values above a row of codes. The two
// rows share the field width so that each code stands below its value.
void values_and_codes(int n, int first, int last, int vw = 12, int vd = 4) {
  std::string v = "  ", c = "  ";
  for (int m = first; m <= last; ++m) {
    v += F(job::Global_Slot(n, m).Value, vw, vd);
    c += F(job::Global_Slot(n, m).Code, vw, 2);
  }
  L(v);
  L(c);
}

// Besides the listing text this prepares the quadrature points for functions 7 and 12, so it must
// be called even if the text is not wanted. Numbers without a case write nothing more than the
// line the caller has already written.
void profile_description(int n) {
  const job::Pattern_Control& p = job::Pattern(n);
  auto axial_group = [] {
    L("    This function is convoluted with asymmetry due to axial ");
    L("    divergence as formulated by: ");
    L("    the published treatment of axial divergence in powder diffraction (J. Appl. Cryst. 1994)");
    L("    and using the method of:");
    L("    the published convolution method for axial-divergence asymmetry (J. Appl. Cryst. 27, 892, 1994)");
    L("    the asymmetry code was adapted from the routine published with that method");
    L("    (the same article, J. Appl. Cryst. 27, 892, 1994)");
  };
  // Shared by functions 5 and 12, which differ here in the axial-divergence part that 12 adds.
  auto pv5 = [] {
    L(" => Pseudo-Voigt function (ETA variable)");
    L("                 X-parameter correspond to: ETA=ETA0+X*2theta");
    L("                       pV(x)= ETA*L(x)+(1-ETA)*G(x)");
  };
  switch (p.Npr) {
    case 4:
      L(" => Tripled pseudo-Voigt function (ETA unique)");
      L("      p4(x) = X*pV(x-D) + (1-X-Y)*pV(x) + Y*pV(x+D) ");
      L("          D = Shp1*tan(theta)      ");
      L("      pV(x) = ETA*L(x)+(1-ETA)*G(x)");
      break;
    case 5: pv5(); break;
    case 6:
      L(" => Normalized Pearson VII (m exponent variable)");
      L("                 X and Y parameters correspond to:");
      L("                m=m0+100*X/2theta+10000*Y/2theta**2 ");
      break;
    case 7:
      if (p.Uni != 1) {
        L(" => T-C-H Pseudo-Voigt function ");
        axial_group();
      } else {
        L(" => T-C-H Pseudo-Voigt function for Time-of-flight");
        L("    This function is supposedly appropriate for pulse-shaping TOF machines ");
      }
      // Reached for both abscissa branches of function 7, time of flight included, because it
      // stands after the if and not inside it.
      tavelox::peaks::Init_Gauss_Legendre_Points();
      break;
    // The shape file has been read by this point: Write_Pattern_Conditions does that before it
    // writes the section.
    case 8: L(" => Numerical profile provided by user in file GLOBAL.SHP"); break;
    case 9:
    case 10:
      L(" => T.O.F Profile Function #1 ");
      L("    Decay double Exponential convoluted with pseudo-Voigt:");
      L("    Omega(DT) = (1-eta)N {Exp(u).Erfc(y)+ Exp(v).Erfc(z)} +  ");
      L("                2N eta/pi{-Im[Exp(p)E1(p)]-Im[Exp(q)E1(q)]}  ");
      break;
    case 11:
      L(" => Split pseudo-Voigt function ");
      L("    For x<=0 eta and FWHM (H) are different than for x>0");
      L("     x<=0    pV(x)= {ETAl*L(x,Hl)+(1-ETAl)*G(x,Hl)}/(N/4)");
      L("     x>0     pV(x)= {ETAr*L(x,Hr)+(1-ETAr)*G(x,Hr)}/(N/4)");
      L("   L(x,H)=1/{1+4*(x/H)^2};  G(x,H)= exp{-4Ln2*(x/H)^2}");
      L("   N ={Hl*((pi-a)*ETAl+a)+Hr*((pi-a)*ETAr+a)}; a=sqrt(pi/Ln2)");
      break;
    case 12:
      pv5();
      axial_group();
      tavelox::peaks::Init_Gauss_Legendre_Points();
      break;
    case 13:
      L(" => T.O.F Profile Function #3 ");
      L("    Ikeda-Carpenter function convoluted with pseudo-Voigt:");
      L("    Omega(DT) =  (1+delta(t)*R) <*> TCH-Pseudo-Voigt  ");
      break;
    default: break;
  }
}

// Names the model that Starting_Background will choose from the same number and sign, so a change
// to either selection must be made in both. One branch also changes an output option.
void background_kind(int n) {
  job::Pattern_Control& p = job::Pattern(n);
  const bool neg = p.Nba_Sign < 0;
  const int nb = p.Nba;
  if (nb == 0) L(" => Background refined by polynomial function");
  else if (nb == 1) L(neg ? " => Background refined by Debye-like and Polynomial functions" : " => Background read from file");
  else if (!neg) L(" => Background linearly interpolated between the " + I(nb, 4) + " points given");
  else if (nb == 2) {
    L(" => Background adjusted by Fourier filtering ");
    // Fourier filtering forces the plot option to 2, so Write_Output_Options, if called
    // afterwards, announces the background file whatever the user had set.
    p.Ppl = 2;
  } else if (nb == 3) L(" => Background adjusted by 12-terms polynomial function ");
  else if (nb == 4) L(" => Background adjusted by 12/18-terms cosine Fourier series ");
  else if (nb == 5) L(" => Background adjusted by 24-terms Chebychev polynomials ");
  else L(" => Background interpolated by cubic splines between the " + I(nb, 4) + " points given");
}

void weighting(int n) {
  const job::Pattern_Control& p = job::Pattern(n);
  // The same weighting number means different schemes for a powder profile and for integrated
  // intensities, so the choice of text starts from this flag.
  const bool powder = job::Job().Control.Cry == 0 && !integrated(n);
  // The weighting coefficients are numbered from 2, so w(2) is the first stored value and w(7) the
  // sixth. When the array is not allocated or has no entry for this pattern, the result is 0 and
  // the listing still prints.
  const auto w = [&](int k) { return job::Job().Arrays.WGHT.allocated() && job::Job().Arrays.WGHT.size() >= static_cast<std::size_t>(n)
                                         ? job::Job().Arrays.WGHT(ix(n)).Values[static_cast<std::size_t>(k - 2)]
                                         : 0.0f; };
  switch (p.Iwg) {
    case 1:
      L(powder ? " => Maximum Likelihood weighting scheme ( w=1/(calculated variance) )"
               : " => Same weights for all reflections will be applied, using average variance");
      break;
    case 2:
      L(powder ? " => Unit weights will be applied"
               : " => Modified weights: w(H)=1.0/(Variance(GobsH)+0.2*(GobsH+2GcalH)/3)");
      break;
    case 3:
      // The powder form has no c and no e term, so w(4) and w(6) are left out of its line.
      if (powder) {
        L(" => SHELX-like weights: w = 1 / [ variance(yobs) + (a*P)^2 + b*P + d ]");
        L("    with P = f*max(0,yobs)+(1-f)*ycal");
        L("    User=gigen weighting coefficients:   a        b        d        f");
        L("    WGHT                            " + F(w(2), 9, 4) + F(w(3), 9, 4) + F(w(5), 9, 4) + F(w(7), 9, 4));
      } else {
        L(" => SHELX-like weights: w = q / [ variance(Fo^2) + (a*P)^2 + b*P + d + e*sin(theta)/Lambda ]");
        L("    with P = f*max(0,Fo^2)+(1-f)*Fc^2");
        L("    q=exp[c*(sin(theta)/lambda)^2] if c is positive");
        L("    q=1-exp[c*(sin(theta)/lambda)^2] if c is negative");
        L("    User=gigen weighting coefficients:   a        b        c        d        e        f");
        L("    WGHT                            " + F(w(2), 9, 4) + F(w(3), 9, 4) + F(w(4), 9, 4) + F(w(5), 9, 4) +
          F(w(6), 9, 4) + F(w(7), 9, 4));
      }
      break;
    // Numbers other than 1, 2 and 3 are described as conventional weights; none is refused here.
    default: L(" => Conventional weights: w=1.0/Variance(yobs)"); break;
  }
}

}  // namespace

void Write_Job_Lines(int n) {
  const job::Pattern_Control& p = job::Pattern(n);
  // Either the run-wide switch or the pattern's own flag selects the integrated-intensity wording
  // for X-ray and neutron jobs. The electron case further down looks at the run-wide switch alone.
  const bool intg = job::Job().Control.Cry != 0 || integrated(n);
  std::string first, second;
  switch (p.Job) {
    case 0:
      first = intg ? " => Refinement/Calculation of X-ray integrated intensity data (Laue or Monochromatic)"
                   : " => Global Refinement of X-ray powder diffraction data";
      break;
    case 1:
    case -1:
      first = intg ? " => Refinement/Calculation of Neutron integrated intensity(Laue or monochromatic) data or Flipping Ratios"
                   : " => Global Refinement of neutron powder data ";
      // The sign of the job number adds a second line: -1 marks time-of-flight neutrons.
      if (p.Job < 0) second = " => Neutron Time-Of-Flight data";
      break;
    case 4:
    case -4:
      first = job::Job().Control.Cry != 0 ? " => Refinement/Calculation of Electron Diffraction integrated intensity data"
                                          : " => Global Refinement of Electron diffraction data ";
      if (p.Job < 0) second = " => Calculation of Electron Diffraction structure factors";
      break;
    // Pattern calculations, jobs 2 and 3 in either sign, get no line here;
    // Write_Pattern_Conditions writes their own.
    default: return;
  }
  LS(first);
  if (!second.empty()) LS(second);
}

// Reads the auxiliary files, sets the flags that later sections rely on and then writes the
// conditions. False means that the run was stopped, and the caller must not go on with this
// pattern.
bool Write_Pattern_Conditions(int n) {
  job::Job_Data& j = job::Job();
  job::Pattern_Control& p = j.Patterns[ix(n)];
  // The files are read before the heading is written, so a fault in one of them stops the run
  // without a half-finished section. The shape file comes first, then the corrections.
  if (p.Npr == 8 && !Read_Numerical_Profile(n)) return false;
  if (p.Cor != 0 && !Read_Correction_File(n)) return false;
  // Write_Background_Points reads this flag to leave out the point listing, so this routine has to
  // run before it.
  Run_State().Background_Given[ix(n)] = (p.Nba == 1 && p.Nba_Sign > 0) || (p.Nba_Sign < 0 && (p.Nba == 2 || p.Nba == 3));
  // Jobs 0 and 2 count as X-ray. The geometry lines below and Write_Low_Angle_Scale depend on this
  // value.
  p.Xray_Pattern = (p.Job == 0 || p.Job == 2) ? 1 : 0;
  L("");
  S("");
  LS(" ==> CONDITIONS OF THIS RUN FOR PATTERN No.:" + I(n, 3));
  L("");
  S("");
  Write_Job_Lines(n);
  if (p.Job == 0 && p.Uni == 2) LS(" => Energy Dispersive X-ray data");
  if (p.Cor != 0) LS(" => Intensities corrections in file *.cor");
  // A run on integrated intensities ends its conditions here, before the title, geometry, weights
  // and profile lines and before the check of the job number.
  if (j.Control.Cry != 0) return true;
  if (p.Job == 2) L(" => Pattern calculation, X-ray");
  // The geometry number is described for X-ray patterns alone; a number outside the list writes no
  // line.
  if (p.Xray_Pattern == 1) {
    switch (p.Ilo) {
      case 0: LS("    Bragg-Brentano(X-rays) or Debye-Scherrer geometry(Neutrons)"); break;
      case -1: LS("    Lorentz-Polarisation not applied: profile LP-corrected"); break;
      case 1: LS("    Flat plate with PSD"); break;
      case 2: LS("    Transmission Geometry (Flat Sample)"); break;
      case -2: LS("    Debye-Scherrer Geometry (X-rays)"); break;
      case 3: LS("    Synchrotron Debye-Scherrer Geometry"); break;
      default: break;
    }
  }
  // Uni 0, the 2theta scale, has no line.
  switch (p.Uni) {
    case 1: LS(" => Abcisa variable is T.O.F. in microsecs"); break;
    case 2: LS(" => Abcisa variable is Energy in Kev"); break;
    case 3: LS(" => Abcisa variable is Q in recipr. Angstr"); break;
    case 4: LS(" => Abcisa variable is S in recipr. Angstr"); break;
    default: break;
  }
  if (std::abs(p.Job) == 3) L(" => Pattern calculation, Neutrons");
  // Job numbers from -4 to 4 pass. The stop comes after the heading has been written, so the
  // listing shows which pattern was at fault.
  if (std::abs(p.Job) > 4) return stop(" Invalid JOBTYP ");
  L(" => Title:" + title_proper());
  L(" => Number of phases: " + I(j.Control.Nph, 4));
  L(" => Number of excluded regions: " + I(p.Nex, 4));
  L(" => Number of scattering factors supplied: " + I(std::abs(p.Nsc), 4));
  switch (p.Nor) {
    case 1: L(" => March-Dollase model for preferred orientation"); break;
    case 2: L(" => Multi-axial March-Dollase model for preferred orientation"); break;
    case 3: L(" => Multi-axial March-Dollase-Wright model for preferred orientation"); break;
    default: break;
  }
  weighting(n);
  // A pattern of integrated intensities in an otherwise powder run skips these lines and so also
  // the side effects of background_kind and profile_description.
  if (!integrated(n)) {
    L(" => Asymmetry correction as in J.Appl.Cryst. 26,128(1993)");
    background_kind(n);
    LS(" => The " + I(p.Npr, 2) + "th default profile function was selected");
    profile_description(n);
  }
  return true;
}

// Modes 2 and 3 need at least one parameter to search. The count is written before the test, so a
// stop leaves it visible in the listing; other modes write nothing and return true.
bool Write_Global_Search_Count(int cry) {
  const int nre = job::Job().Control.Nre;
  if (cry == 2) {
    LS(" => Montecarlo search for a number of " + I(nre, 4) + " parameters");
    if (nre == 0) return stop("Montecarlo search for 0 parameters???");
  } else if (cry == 3) {
    LS(" => Simulated Annealing for a number of " + I(nre, 4) + " parameters");
    if (nre == 0) return stop("Simulated Annealing for 0 parameters???");
  }
  return true;
}

void Write_Linear_Restraints() {
  // The count is held within the fixed table, so a number out of range cannot run past its end; a
  // negative one counts as none.
  const int nli = std::clamp(job::Job().Control.NLI, 0, job::kMaxLinearRestraints);
  if (nli <= 0) return;
  L("");
  L(" ==>  GLOBAL LINEAR RESTRAINTS");
  L("");
  L(" =>  A set of " + I(nli, 3) + " linear restraints have been provided:");
  for (int r = 0; r < nli; ++r) {
    const job::Linear_Restraint& lr = job::Job().Linear_Restraints[static_cast<std::size_t>(r)];
    // The same limit for the terms of one restraint, whose coefficients and parameter numbers also
    // sit in fixed arrays.
    const int nt = std::clamp(lr.N_Coef, 0, job::kMaxRestraintTerms);
    L("    Restraint named: " + std::string(lr.Name.view()) + " with " + I(nt, 3) + " coefficients");
    std::string terms;
    for (int k = 0; k < nt; ++k)
      terms += F(lr.Coef[static_cast<std::size_t>(k)], 9, 4) + " * Par(" + t::fmt_i(lr.Par[static_cast<std::size_t>(k)], 3) + ") +";
    // Each term ends in " +", and the last plus becomes the arrow to the target value.
    // Coefficients 1 and -1 on parameters 3 and 5 with value 0 read: 1.0000 * Par(  3) + -1.0000 *
    // Par(  5)-> 0.0000+/- sigma. A restraint without terms has no plus and gets no arrow.
    terms = std::string(t::trim_right(terms));
    if (terms.ends_with(" +")) terms.replace(terms.size() - 2, 2, "->");
    L(terms + F(lr.Value, 10, 4) + "+/-" + F(lr.Sigma, 9, 4));
  }
}

// Writes keyword records to the .rpa file, with REM lines that name the columns of the records
// after them. The widths and the order of the fields are the layout that a reader of the file
// sees, so they must agree with their REM line.
void Write_Parameter_Summary_Block() {
  job::Job_Data& j = job::Job();
  const int np = npatt();
  R("TITL " + title_proper());
  R("FILES => VMF-file : " + std::string(j.Files.Control_Code.trimmed()));
  std::string rec = "FILES => DAT-files: ";
  for (int n = 1; n <= np; ++n) {
    rec += std::string(j.Files.Data_File_Names[ix(n)].view());
    // The data file names are broken into records of twenty: 45 patterns give 20, 20 and 5. The
    // test n < np prevents an empty record after the loop when the count is an exact multiple of
    // twenty.
    if (n % 20 == 0 && n < np) {
      R(t::trim_right(rec));
      rec.clear();
    }
  }
  R(t::trim_right(rec));
  R("DATE & TIME " + std::string(j.Files.Date_Line.view()));
  const auto& c = j.Control;
  R("REM   NPHASE    IDUM   IASG    NRELL   ICRYG ");
  R("GLB1 " + I(c.Nph, 8) + I(c.Dum, 8) + I(c.Ias, 8) + I(c.Nre, 8) + I(c.Cry, 8));
  R("REM   JOBTYP   NPROF  NBCKGD   NEXCRG   NSCAT   NORI");
  for (int n = 1; n <= np; ++n) {
    const auto& p = job::Pattern(n);
    // Number and sign of the background model are stored apart and joined again here: 5 with sign
    // -1 is written as -5.
    R("GLB1 " + I(p.Job, 8) + I(p.Npr, 8) + I(p.Nba * p.Nba_Sign, 8) + I(p.Nex, 8) + I(p.Nsc, 8) + I(p.Nor, 8));
  }
  R("REM    IWGT    ILOR   IRESO    ISTEP    IXUNIT  ICORR ");
  for (int n = 1; n <= np; ++n) {
    const auto& p = job::Pattern(n);
    R("GLB2 " + I(p.Iwg, 8) + I(p.Ilo, 8) + I(p.Res, 8) + I(p.Ste, 8) + I(p.Uni, 8) + I(p.Cor, 8));
  }
  R("REM   IOT   IPL   IPC   MAT   NXT  lst1  lst2  lst3  NLIN  PL_PRF");
  for (int n = 1; n <= np; ++n) {
    const auto& p = job::Pattern(n);
    // The matrix, new-input and restraint settings belong to the run, not to a pattern, so they
    // repeat unchanged on each pattern's record.
    R("OUT1 " + I(p.Ipr, 6) + I(p.Ppl, 6) + I(p.Ioc, 6) + I(c.Mat, 6) + I(c.Vmf, 6) + I(p.Ls1, 6) + I(p.Ls2, 6) +
      I(p.Ls3, 6) + I(c.NLI, 6) + I(p.Prf, 6));
  }
  R("REM   instr  JCIL  JSY  jlkh  jfou ISHOR ianaly");
  for (int n = 1; n <= np; ++n) {
    const auto& p = job::Pattern(n);
    R("OUT2 " + I(p.INSTR, 6) + I(c.Rpa, 6) + I(c.Sym, 6) + I(p.Hkl, 6) + I(p.Fou, 6) + I(c.Sho, 6) + I(p.Ana, 6));
  }
  // The same options follow a second time in another layout, with run-wide values in one OUT1
  // record and the pattern values split over OUT2 and OUT3. The keywords OUT1 and OUT2 therefore
  // occur with two column sets, told apart by the REM line before them.
  R("REM    MAT   NXT   NLIN  JCIL  JSY  ISHOR ");
  R("OUT1 " + I(c.Mat, 6) + I(c.Vmf, 6) + I(c.NLI, 6) + I(c.Rpa, 6) + I(c.Sym, 6) + I(c.Sho, 6));
  R("REM    IOT   IPL   IPC  LST1  LST2  LST3  ");
  for (int n = 1; n <= np; ++n) {
    const auto& p = job::Pattern(n);
    R("OUT2 " + I(p.Ipr, 6) + I(p.Ppl, 6) + I(p.Ioc, 6) + I(p.Ls1, 6) + I(p.Ls2, 6) + I(p.Ls3, 6));
  }
  R("REM  PL_PRF INSTR  JLKH JFOU  IANALY");
  for (int n = 1; n <= np; ++n) {
    const auto& p = job::Pattern(n);
    R("OUT3 " + I(p.Prf, 6) + I(p.INSTR, 6) + I(p.Hkl, 6) + I(p.Fou, 6) + I(p.Ana, 6));
  }
}

void Write_Output_Options() {
  const job::Job_Data& j = job::Job();
  // The pattern options are listed for profile runs alone; the matrix and new-input lines after
  // the loop apply to every kind of run.
  if (j.Control.Cry == 0) {
    for (int n = 1; n <= npatt(); ++n) {
      if (integrated(n)) continue;
      const auto& p = job::Pattern(n);
      if (p.Ipr != 0) L(" => Output Obs and Calc intensities on last cycle");
      // The line for option 2 also appears when background_kind has set that option for Fourier
      // filtering.
      if (p.Ppl == 1) L(" => Generate line printer plot");
      else if (p.Ppl == 2) L(" => Generate bacground file *.bac");
      else if (p.Ppl == 3) L(" => Difference curve in file *.bac ");
      if (p.Prf != 0) L(" => Generate file *.PRF for plot");
      if (p.Ioc != 0) L(" => Output Integrated Intensities");
      if (p.Ls1 != 0) L(" => Print reflection list");
    }
  }
  // A correlation matrix needs two parameters, so with none or one refined the option is passed
  // over in silence.
  if (j.Control.Mat != 0 && j.Control.Refined_Parameter_Count > 1) L(" => Output Correlation Matrix");
  if (j.Control.Vmf != 0) L(" => Generate new input file *.VMF");
}

// Describes the data format, optics and absorption of a profile pattern. It also changes a stored
// option, the merged reflection list, so it is more than a listing.
void Write_Instrument_Block(int n) {
  job::Job_Data& j = job::Job();
  job::Pattern_Control& p = j.Patterns[ix(n)];
  if (j.Control.Cry != 0 || integrated(n)) return;
  static constexpr std::array<std::string_view, 13> kFormats = {
      " => Data supplied in free format for pattern:",
      " => Data in KP1,KP3 (QIV) format for pattern:",
      " => Data in KP2(QIV) format, Step=0.2 in 2theta for pattern:",
      " => Data in KP2,KP5 format for pattern:",
      " => Data in BNBL(Synchrotron) format for pattern:",
      " => Data in GENERAL FORMAT for TWO AXIS instrument for pattern:",
      " => Data in KP1,KP3 format as prepared by KP1(KP3)SUM for pattern:",
      " => Data in KP4,KP5L format for pattern:",
      " => Data in DMC format at Wurenlingen for pattern:",
      " => UXD data from Socabim Eva-2 Software for pattern:",
      " => X-Y type of data: 2theta/TOF/E(Kev) Intens sigma for pattern:",
      " => Variable time data collection (format as LHPM) for pattern:",
      " => Data read from GSAS file for pattern:"};
  // -4 and -11 are variants that share the description of 4 and 11. Other negative numbers stay as
  // they are and reach the invalid branch.
  const int ins = p.INSTR == -4 ? 4 : p.INSTR == -11 ? 11 : p.INSTR;
  if (ins >= 0 && ins <= 12) {
    L("");
    L(std::string(kFormats[static_cast<std::size_t>(ins)]) + I(n, 3));
    S("");
    S(std::string(kFormats[static_cast<std::size_t>(ins)]) + I(n, 3));
  } else {
    // An unknown format is noted in the summary but does not stop the run here.
    S(" => Invalid instr parameter for pattern:" + I(n, 3));
  }
  // With a single phase there are no lists to merge, so the option is switched off in the job data
  // and not merely left unprinted.
  if (j.Control.Nph == 1) p.Ls3 = 0;
  else if (p.Ls3 != 0) L(" => Print merged reflection list");
  if (p.Ls2 == 1) L(" => Print corrected data");
  else if (std::abs(p.Ls2) == 4) L(" => Plot pattern at each cycle");
  if (p.Ana == 1) S(" => Analysis of refinement at the end");
  // Wavelengths, monochromator and polarisation lines belong to the 2theta scale. The other
  // abscissae, numbered above zero, get the absorption type alone.
  if (p.Uni > 0) {
    LS(" => Absorption correction type:" + I(p.Iabscor, 3));
  } else {
    LS(" => Wavelengths: " + F(p.Lambda1, 8, 5) + F(p.Lambda2, 8, 5));
    L(" => Alpha2/Alpha1 ratio: " + F(p.Ratio[1], 8, 4));
    if (p.Lambda2_UVW_Given == 1) L(" => Different U,V,W parameters for Lambda(2) will be read");
    LS(" => Cos(Monochromator angle)= " + F(p.Cthm, 8, 4));
    // Tests the number as given, so the variant -4 does not print a polarisation.
    if (p.INSTR == 4) LS(" => Polarization= " + F(p.Rpolarz, 8, 4));
    L(" => Asymmetry correction for angles lower than " + F(p.AsyLim, 8, 3) + " degrees");
    LS(" => Absorption correction (AC), muR-eff = " + F(p.Absorption[0], 8, 4) + F(p.Absorption[1], 8, 4));
    // An absorption value at or below 1e-6 counts as none, and the type of correction is then not
    // named.
    if (p.Absorption[0] > 1e-6f) {
      if (p.Iabscor == 1) LS(" => AC : Transmission geometry (STOE)");
      else if (p.Iabscor == 2) LS(" => AC : Cylinder Debye-Scherrer (Hewat formula)");
      else if (p.Iabscor == 4)
        LS(" => AC : Cylinder Debye-Scherrer (wide-range fit of the cylinder transmission factor, J. Appl. Cryst. 1998)");
    }
  }
  LS(" => Base of peaks: 2.0*HW*" + F(p.Wdt, 8, 2));
}

void Write_Cycle_Control() {
  job::Run_Control& c = job::Job().Control;
  L("");
  L(" => Number of cycles: " + I(c.NCY, 5));
  L(" => Relaxation factors ==>");
  L("    for coordinates: " + F(c.R_at, 8, 4));
  L(" => for anisotropic temperature factors: " + F(c.R_an, 8, 4));
  // Halfwidth and lattice relaxation factors have a use in profile runs only, so they are left out
  // for the others.
  if (c.Cry == 0) {
    L(" => for halfwidth/strain/size parameters: " + F(c.R_pr, 8, 4));
    L(" => for lattice constants and propagation vectors: " + F(c.R_gl, 8, 4));
  }
  // Modes 2 and 3 are the Monte Carlo and annealing searches named in Write_Global_Search_Count;
  // the convergence value is not listed for them.
  if (std::abs(c.Cry) < 2) L(" => EPS-value for convergence: " + F(c.Eps, 8, 4));
}

void Write_Low_Angle_Scale(int n) {
  const job::Pattern_Control& p = job::Pattern(n);
  if (integrated(n)) return;
  // Needs the X-ray flag that Write_Pattern_Conditions sets, so it must come after it. The scale
  // is announced for a positive limit angle and geometries 0, 3 and -1.
  if (p.Sent0 > 0.0f && (p.Ilo == 0 || p.Ilo == 3 || p.Ilo == -1) && p.Xray_Pattern == 1)
    L(" => Low angle scale factor multiplied by sin(theta)/sin(t0), where t0=" + F(p.Sent0, 8, 2));
}

// Lists the background points and excluded regions, and fixes the heights of points that lie
// inside a region. The listing comes first, so it shows the codes as given, before that change.
void Write_Background_Points(int n) {
  job::Pattern_Control& p = job::Pattern(n);
  if (job::Job().Control.Cry != 0 || integrated(n)) return;
  // Keeps the loops within the 277 positions that a pattern can hold; the tests on Nba itself
  // still use the number as given.
  const int nb = std::clamp(p.Nba, 0, kMaxBackgroundPoints);
  // Sets of six or more points are listed, for either sign; smaller numbers write no table here.
  if (p.Nba >= 6 && !Run_State().Background_Given[ix(n)]) {
    L(" => Background ==> ");
    L("    Position   Intensity");
    for (int k = 1; k <= nb; ++k)
      L(F(p.Bkg_Position[ix(k)], 12, 4) + F(Bk(n, k), 12, 4) +
        F(job::Global_Slot(n, k + (job::global_slot::kBackgroundFirst - 1)).Code, 10, 2));
    L("");
  }
  const int nex = std::clamp(p.Nex, 0, 30);
  if (nex <= 0) return;
  // Background points with codes: those interpolated between (linear or
  // spline); the coefficients of the series models are no heights at a place.
  const bool with_codes = (p.Nba >= 2 && p.Nba_Sign > 0) || (p.Nba >= 6 && p.Nba_Sign < 0);
  for (int r = 0; r < nex; ++r) {
    const float lo = p.Excl_Low[static_cast<std::size_t>(r)], hi = p.Excl_High[static_cast<std::size_t>(r)];
    if (!with_codes) continue;
    for (int k = 1; k <= nb; ++k) {
      const float x = p.Bkg_Position[ix(k)];
      // Both limits belong to the region, so a point exactly on an edge is fixed as well. Regions
      // 40..45 and 45..50 would both catch a point at 45 and write the line twice.
      if (x >= lo && x <= hi) {
        // A zero code takes the height out of the refinement: there are no observations inside the
        // region to determine it. The height itself stays and still shapes the interpolation.
        job::Global_Slot(n, k + (job::global_slot::kBackgroundFirst - 1)).Code = 0.0f;
        L(" => Background height fixed to" + F(Bk(n, k), 12, 4) + " at point (in excluded region): " + F(x, 10, 4));
      }
    }
  }
  L("");
  L(" => Excluded regions for Pattern#" + I(n, 3));
  L("    From     to");
  for (int r = 0; r < nex; ++r) L(F(p.Excl_Low[static_cast<std::size_t>(r)], 10, 4) + F(p.Excl_High[static_cast<std::size_t>(r)], 10, 4));
}

// Prepares the user's species, lists them and stores them in the pattern's species table. The
// entries are changed on the way, so the storing loop at the end must stay after the listing
// branches.
void Write_Species_Data(int n) {
  job::Pattern_Control& p = job::Pattern(n);
  if (p.Nsc == 0) return;
  // The sign of Nsc tells the form of the data, positive for coefficients and negative for
  // interpolation tables, and its size is the count, held at 16.
  const int k = std::min(std::abs(p.Nsc), 16);
  const bool neutron = std::abs(p.Job) == 1 || std::abs(p.Job) == 3;
  int kinds = 0;
  for (int s = 1; s <= k; ++s) {
    job::Scattering_Entry& e = p.Scatt[ix(s)];
    if (e.Kind == 2) {
      // The entry has to be in the species table before the look-up, which is given just its
      // number and the pattern. The nine values found are then copied back for the listing.
      scattering::Store_User_Species(n, s, e, p.Nsc);
      scattering::Lookup_Xray_Coefficients(s, n);
      // The listing shows the coefficients looked up.
      const auto& rec = job::Species_Table(n).Species_Record[ix(s)];
      std::copy(rec.begin(), rec.begin() + 9, e.Coef.begin());
    }
    // Outside neutron jobs, the capitals in the first four characters of a kind 0 name become
    // small letters, so "FE3+" turns into "fe3+". Digits and signs stay as they are.
    if (!neutron && e.Kind == 0)
      for (std::size_t c = 0; c < 4; ++c)
        if (e.Name[c] >= 'A' && e.Name[c] <= 'Z') e.Name[c] = static_cast<char>(e.Name[c] - 'A' + 'a');
    // The sum serves as a flag: a neutron pattern with an entry of non-zero kind is listed with
    // scattering factors rather than scattering lengths.
    kinds += e.Kind;
  }
  if (p.Job == 0 || p.Job == 2 || std::abs(p.Job) == 4 || kinds != 0) {
    L(" => Scattering factors ==>");
    if (p.Nsc > 0) {
      if (p.Job == 4) {
        L(" => Electron diffraction, scattering factors calculated using the Mott formula fe=(Z-fx(s))/s^2");
        L("    The coefficients below correspond to the calculation of fx(s)= Sum{a(i)exp(-b(i)*s^2)}+c  ");
        // The electron factors are formed from fx alone, so the dispersion terms are cleared. This
        // changes the entries themselves, and the zeros reach the species table in the last loop.
        for (int s = 1; s <= k; ++s) p.Scatt[ix(s)].Value1 = p.Scatt[ix(s)].Value2 = 0.0f;
      }
      for (int s = 1; s <= k; ++s) {
        const auto& e = p.Scatt[ix(s)];
        L(" -> For " + std::string(e.Name.view()) + " Dfp=" + F(e.Value1, 10, 6) + " Dfpp=" + F(e.Value2, 10, 6));
        std::string c = "    Coefficients: ";
        for (std::size_t m = 0; m < 9; ++m) c += F(e.Coef[m], 10, 5);
        L(c);
      }
    } else {
      L("");
      L("     *(Tables for Linear Interpolation)*");
      L("");
      for (int s = 1; s <= k; ++s) {
        const auto& e = p.Scatt[ix(s)];
        L(" => For " + std::string(e.Name.view()) + " Dfp=" + F(e.Value1, 10, 6) + " Dfpp=" + F(e.Value2, 10, 6));
        L(" =>  R*=1000/d       F(R*)   ");
        // The length of the table is limited to its 60 places; a negative number prints the
        // headings with no rows.
        for (int m = 0; m < std::clamp(e.Table_N, 0, 60); ++m)
          L("    " + F(e.Table_X[static_cast<std::size_t>(m)], 10, 5) + "    " + F(e.Coef[static_cast<std::size_t>(m)], 10, 5));
        L(" ");
      }
    }
  } else {
    L(" => Scattering lengths (real & imaginary parts) ==>");
    for (int s = 1; s <= k; ++s) {
      auto& e = p.Scatt[ix(s)];
      L("    For " + std::string(e.Name.view()) + F(e.Value1, 10, 5) + F(e.Value2, 10, 5));
      // A neutron species is described by its two length values, so the nine coefficients are
      // cleared before the entry is stored.
      std::fill(e.Coef.begin(), e.Coef.begin() + 9, 0.0f);
    }
  }
  // The user species are the pattern's first |Nsc| species: the atoms of
  // that name take them when the scattering tables are set up. A looked-up
  // species keeps the look-up's name and record.
  auto& table = job::Species_Table(n);
  for (int s = 1; s <= k; ++s) {
    const job::Scattering_Entry& e = p.Scatt[ix(s)];
    // Entries other than kind 2 are stored now, after their names, dispersion terms and
    // coefficients have been adjusted above. Storing them earlier would leave the old values in
    // the table.
    if (e.Kind != 2) {
      scattering::Store_User_Species(n, s, e, p.Nsc);
    } else {
      // For a looked-up species just the two dispersion terms are written again, since the
      // electron branch may have set them to zero after the first storing.
      table.Species_F_Prime[ix(s)] = e.Value1;
      table.Species_F_Double_Prime[ix(s)] = e.Value2;
    }
  }
}

void Write_Calibration_Lines(int n) {
  const job::Pattern_Control& p = job::Pattern(n);
  // MORE 3 combines the two extras: microabsorption as with 1 and the additional background
  // profiles as with 2. The geometries are those for which the low-angle scale is also listed.
  if ((p.MORE == 1 || p.MORE == 3) && (p.Ilo == 0 || p.Ilo == 3 || p.Ilo == -1)) {
    S(" => Microabsorption is refined");
    L(" => Microabsorption parameters P0,Cp,Tau: " +
      F(job::Global_Slot(n, job::global_slot::kMicroAbsorptionP0).Value, 10, 4) +
      F(job::Global_Slot(n, job::global_slot::kMicroAbsorptionP0).Code, 8, 2) +
      F(job::Global_Slot(n, job::global_slot::kMicroAbsorptionCp).Value, 10, 4) +
      F(job::Global_Slot(n, job::global_slot::kMicroAbsorptionCp).Code, 8, 2) +
      F(job::Global_Slot(n, job::global_slot::kMicroAbsorptionTau).Value, 10, 4) +
      F(job::Global_Slot(n, job::global_slot::kMicroAbsorptionTau).Code, 8, 2));
  }
  if (p.Nba == 2 && p.Nba_Sign < 0) LS(" => Window for Fourier filtering :" + F(p.Fourier_Window, 10, 2));
  const bool neg = p.Nba_Sign < 0;
  // A positive 1 means a background file and a negative 1 the Debye-like model, so the sign must
  // be looked at together with the number. The plain polynomials, 0 and -3, write no coefficients
  // here.
  if (p.Nba == 1 && !neg) {
    L(" => Background read from file and transformed according to:");
    L("    Back(2q) = a * BackRead[ (1+c)*2q+d ] + b");
    L(" => Background coefficients a,b,c,d and codes ==>");
    values_and_codes(n, 14, 17);
  } else if (p.Nba == 1 && neg) {
    L(" => Background Polynomial parameters and codes ==>");
    values_and_codes(n, 14, 19);
    L(" => Background Bc(i) parameters and codes ==>");
    // These six slots are the amplitudes that polynomial() takes as coefficients 13..18, and
    // 32..37 below are the distances, 19..24.
    values_and_codes(n, 26, 31);
    L(" => Background D(i) parameters and codes ==>");
    values_and_codes(n, 32, 37);
  } else if (p.Nba == 5 && neg) {
    L(" => Background parameters and codes for Chebychev polynomials ==>");
    // Four rows of six, slots 14..19, 20..25, 26..31 and 32..37, make the 24 coefficients that
    // chebyshev() sums.
    for (int r = 0; r < 4; ++r) values_and_codes(n, 14 + 6 * r, 19 + 6 * r);
  } else if (p.Nba == 4 && neg) {
    L(" => Background parameters and codes for cosine Fourier series ==>");
    // Three rows end at slot 31, which matches the 18 coefficients of cosine().
    for (int r = 0; r < 3; ++r) values_and_codes(n, 14 + 6 * r, 19 + 6 * r);
  }
  if (p.Uni == 2) {
    // The value printed is the effective one held by the pattern, while the code comes from the
    // global slot. The two calibration coefficients have no slots of their own and use the pair
    // kSyCos and kSySin, here as for time of flight.
    L(" =>    s=1/d to Energy(Kev) coefficient dtt1 and code: " + F(p.Dtt1_Eff, 12, 4) +
      F(job::Global_Slot(n, job::global_slot::kSyCos).Code, 8, 2));
    L(" =>    s=1/d to Energy(Kev) coefficient dtt2 and code: " + F(p.Dtt2_Eff, 12, 4) +
      F(job::Global_Slot(n, job::global_slot::kSySin).Code, 8, 2));
    L(" => X-rays Energy Dispersive 2theta detector angle: " + F(p.TwoThetaBank, 10, 4));
  } else if (p.Uni == 1) {
    L(" => D-spacing to T.O.F. coefficient dtt1 and code: " + F(p.Dtt1_Eff, 12, 4) +
      F(job::Global_Slot(n, job::global_slot::kSyCos).Code, 8, 2));
    L(" => D-spacing to T.O.F. coefficient dtt2 and code: " + F(p.Dtt2_Eff, 12, 4) +
      F(job::Global_Slot(n, job::global_slot::kSySin).Code, 8, 2));
    L(" => T.O.F. 2theta average detector angle      : " + F(p.TwoThetaBank, 10, 4));
    // Of the time-of-flight functions, number 10 has a second, thermal calibration with a
    // cross-over between the two; 9 shares its profile text but not these parameters.
    if (p.Npr == 10) {
      L(" => T.O.F. Zero for Thermal spectrum and code : " +
        F(job::Global_Slot(n, job::global_slot::kZerot).Value, 12, 4) +
        F(job::Global_Slot(n, job::global_slot::kZerot).Code, 8, 2));
      L(" => D-spacing to T.O.F. coefficient 1 and code: " + F(p.Dtt1t_Eff, 12, 4) +
        F(job::Global_Slot(n, job::global_slot::kDtt1t).Code, 8, 2));
      L(" => D-spacing to T.O.F. coefficient 2 and code: " + F(p.Dtt2t_Eff, 12, 4) +
        F(job::Global_Slot(n, job::global_slot::kDtt2t).Code, 8, 2));
      L(" => Cross-over position in s=1/d      and code: " +
        F(job::Global_Slot(n, job::global_slot::kXCross).Value, 12, 4) +
        F(job::Global_Slot(n, job::global_slot::kXCross).Code, 8, 2));
      L(" => Width of the cross-over region    and code: " +
        F(job::Global_Slot(n, job::global_slot::kWCross).Value, 12, 4) +
        F(job::Global_Slot(n, job::global_slot::kWCross).Code, 8, 2));
    }
  }
}

// Lists the Laue conditions, loads the histogram file for model 2 and sets the wavelength limits
// for a tabulated spectrum. It returns false if reading the histogram stops the run.
bool Write_Laue_Lines(int n) {
  job::Pattern_Control& p = job::Pattern(n);
  const auto& rd = job::Job().Reader;
  const int files = p.Laue_Sets;
  L(" => Number of Integrated intensity files to be read: " + I(files, 4));
  for (int f = 1; f <= files; ++f) {
    // The file names of the patterns lie in one list with a fixed number of places per pattern.
    // With 3 places, file 1 of pattern 2 is element 3. An index past the end prints an empty name.
    const std::size_t k = ix(n) * static_cast<std::size_t>(std::max(rd.Laue_Files_Per_Pattern, 0)) + ix(f);
    const std::string name = k < rd.Laue_Files.size() ? std::string(rd.Laue_Files[k].trimmed()) : std::string();
    L("      -> File #" + I(f, 4) + ":" + name);
  }
  L(" => Calculated intensities to be generated in the sinTheta/Lambda range: " + F(p.Thmin, 8, 4) +
    F(p.Thmax, 8, 4) + " reciprocal angstroms");
  L(" => The width for indexing is Delta(sinTheta/Lambda): " + F(p.Delta_SinL, 8, 5) + " reciprocal angstroms");
  switch (p.Inc_Spect) {
    case 0: L(" => Incident spectrum assumed to be constant and equal to 1.0 for all wavelegths"); break;
    case 1:
      L(" => Modelling of incident spectrum with exponential of Chebychev polynomials");
      L("           Lambda_min          Lambda_max         Lambda_norm  (in angstroms)");
      L(F(p.Lambda_min, 20, 5) + F(p.Lambda_max, 20, 5) + F(p.Lambda_norm, 20, 5));
      L(" -> Chebychev coefficients and refinement codes:  ");
      // Ten rows of six cover slots 41..100, the 60 places of this model.
      for (int r = 0; r < 10; ++r) values_and_codes(n, 41 + 6 * r, 46 + 6 * r);
      break;
    case 2: {
      // The histogram must be read before the lines below, because the number of points printed is
      // the size of the table that the reading leaves in the run state.
      if (!Read_Laue_Histogram(n)) return false;
      L(" => Modelling of incident spectrum with FIXED Histogram");
      L("    The histogram is stored in file: " + std::string(p.Histogram_File.trimmed()));
      L("    It contains " + I(static_cast<long long>(Run_State().Histogram_Wavelength[ix(n)].size()), 6) +
        " points between Lambda_min =" + F(p.Lambda_min, 10, 5) + " and lambda_max =" + F(p.Lambda_max, 10, 5) +
        " angstroms");
      break;
    }
    default: {
      // The control file's histogram lines put their wavelengths apart from
      // the background points (a Laue pattern has none: those stay zero).
      const int N = std::clamp(p.Inc_Spect, 1, static_cast<int>(p.Histogram_Wavelength.size()));
      L("=> Histogram coefficients for interpolating the incident spectrum ");
      L("    Wavelength       Flux             Code ");
      // Two limits apply: the number of wavelengths and the last global slot of a pattern, so a
      // long table is listed as far as its slots go.
      for (int jj = 1; jj <= N && 40 + jj <= job::kGlobalPatternSlots; ++jj)
        L(F(p.Histogram_Wavelength[ix(jj)], 14, 5) +
          F(job::Global_Slot(n, (job::global_slot::kLaueSpectrumFirst - 1) + jj).Value, 14, 4) +
          F(job::Global_Slot(n, (job::global_slot::kLaueSpectrumFirst - 1) + jj).Code, 10, 2));
      // The first and last wavelengths become the limits, which assumes a table in ascending
      // order, and the normalising wavelength is their midpoint: 0.8 and 1.6 give 1.2. The job
      // data are changed here, not just listed.
      p.Lambda_min = p.Histogram_Wavelength[0];
      p.Lambda_max = p.Histogram_Wavelength[ix(N)];
      p.Lambda_norm = 0.5f * (p.Lambda_min + p.Lambda_max);
      break;
    }
  }
  // The absorption block has slots of its own (the spectrum takes the global
  // slots from 41 on): 1..4 the exponential terms, then three rows of six
  // coefficients for each variable.
  auto row = [&](int first, int last) {
    // Same two-row layout as values_and_codes, but taken from the absorption slots, so the numbers
    // passed to it are not global slot numbers.
    std::string v = "  ", c = "  ";
    for (int m = first; m <= last; ++m) {
      const job::Parameter_Slot& a = codes::Laue_Absorption_Slot(n, m);
      v += F(a.Value, 12, 4);
      c += F(a.Code, 12, 2);
    }
    L(v);
    L(c);
  };
  switch (p.Abs_Model) {
    case 0: L(" => No absorption correction (Transmission factor A=1)"); break;
    case 1:
      L(" => Coefficients for modelling the absorption correction");
      L(" -> A, B, C, D coefficients (exponential) and codes");
      row(1, 4);
      L(" -> Absorption Chebychev coefficients for horizontal variable ");
      // The three rows are 5..10, 11..16 and 17..22, following the four exponential terms; the
      // vertical variable continues with 23..40.
      for (int r = 0; r < 3; ++r) row(5 + 6 * r, 10 + 6 * r);
      L(" -> Absorption Chebychev coefficients for vertical variable ");
      for (int r = 0; r < 3; ++r) row(23 + 6 * r, 28 + 6 * r);
      break;
    case 2:
      L(" =>  Absorption Coefficients for pseudo-spherical correction ");
      // The pseudo-spherical model uses slots 1..6 afresh, so their meaning depends on the model:
      // the first four are the exponential terms in model 1.
      row(1, 6);
      break;
    default: break;
  }
  switch (p.Det_Eff) {
    case 0: L(" => No Efficiency correction (just use 1/cos(Nu))"); break;
    case 1:
      L(" => Detector Efficiency correction coefficients and codes");
      if (p.Job == 0 || p.Job == 2) L(" -> The First coefficient is the synchrotron polarisation: rho ");
      // Global slots 1..12 hold the detector coefficients in a Laue pattern, listed as two rows of
      // six. For X-rays the first of them is the polarisation, as the line above tells.
      values_and_codes(n, 1, 6);
      values_and_codes(n, 7, 12);
      break;
    default: break;
  }
  return true;
}

// Picks the table column whose wavelength suits the given one. Neutron jobs return 0, and 5 means
// that the wavelength is shorter than the four tabulated ones by more than the tolerance.
int Anomalous_Column_For(int jobv, float lambda) {
  if (!(jobv == 0 || jobv == 2 || std::abs(jobv) == 4)) return 0;
  // The order must stay descending, because the loop returns at the first entry below the limit
  // and so finds the longest one that fits.
  static constexpr std::array<float, 4> kKalpha1 = {2.28962f, 1.93597f, 1.54051f, 0.70926f};
  // The margin of 0.1 lets a wavelength slightly below a tabulated one still match it. For 1.5406
  // the limit is 1.6406: 2.28962 and 1.93597 are too long, 1.54051 fits, and the result is 3. For
  // 0.5 the limit is 0.6, nothing fits and the result is 5.
  const float limit = lambda + 0.1f;
  for (std::size_t k = 0; k < kKalpha1.size(); ++k)
    if (kKalpha1[k] < limit) return static_cast<int>(k + 1);
  return 5;
}

}  // namespace refine::setup
