// Head of the pattern's global-parameter section with the point capacity
// check, the phase header, the per-pattern job, model, domain, profile-
// function and preferred-orientation lines of a phase, its counts and the
// heading of its symmetry in the .sym file.
#include <cmath>
#include <cstdlib>
#include <string>

#include "refine/job/job_front_end.h"
#include "refine/setup/setup.h"
#include "refine/setup/setup_detail.h"
#include "scattering/peaks_axial.h"
#include "spacegroups/symmetry_build.h"

namespace refine::setup {

using namespace detail;

namespace {

// L and S shorten the listing and summary units for the whole file. Text sent to S tends to carry
// the phase number, because the summary has no phase banner of its own here.
constexpr int L = kListingUnit;
constexpr int S = kSummaryUnit;

// The listing text goes out unchanged and the phase number is appended to the summary text alone,
// so the summary argument has to end where a number can follow, as in "for phase:".
void both(std::string_view full, std::string_view summary, int phase) {
  out(L, full);
  out(S, str(summary) + I(phase, 2));
}

}  // namespace

// Besides listing, this can change the pattern: a refined wavelength is copied into Lambda1 and
// Lambda2. The early returns cut the section by data type: Uni 10 gets just the banner, Uni 1 and
// 2 stop before the displacement lines.
void Write_Pattern_Global_Head(int n) {
  job::Pattern_Control& p = job::Pattern(n);
  out(L, " =>--------------------------->");
  out(L, " =>------->  PATTERN number:" + I(n, 3));
  out(L, " =>--------------------------->");
  if (p.Uni == 10) return;
  out(L, " => Global parameters and codes ==>");
  out(L, " => Zero-point: " + F(job::Global_Slot(n, job::global_slot::kZero).Value, 10, 4) +
             F(job::Global_Slot(n, job::global_slot::kZero).Code, 10, 2));
  const job::Parameter_Slot& w = job::Global_Slot(n, job::global_slot::kLambda);
  // All three tests must hold before the wavelengths are touched. A code of 21.00 with value 1.54
  // and Uni 0 passes; a code of 0 or a value left at 0 keeps the wavelengths that the pattern
  // already has.
  if (w.Code > 0.5f && w.Value > 0.01f && p.Uni == 0) {
    // Both wavelengths take the one refined value, so two different input wavelengths become equal
    // from here on.
    p.Lambda1 = w.Value;
    p.Lambda2 = w.Value;
    out(S, " => Wavelength is refined");
    out(L, " => Refined Wavelength: " + F(w.Value, 10, 5) + F(w.Code, 10, 2));
  }
  if (p.Nba == 0) {
    out(L, " => Background parameters and codes ==>");
    out(L, " => Origin of polynomial at 2theta/TOF/E(KeV): " + F(p.Bkpos, 10, 3));
    out(L, "  ");
    std::string v, c;
    // The upper bound is inclusive, which gives six coefficients. Values and codes use the same
    // width of 12, so each code stands under its value.
    for (int s = job::global_slot::kBackgroundFirst; s <= job::global_slot::kBackgroundFirst + 5; ++s) {
      v += F(job::Global_Slot(n, s).Value, 12, 4);
      c += F(job::Global_Slot(n, s).Code, 12, 2);
    }
    out(L, v);
    out(L, c);
  }
  if (p.Uni == 1 || p.Uni == 2) return;  // the calibration lines belong to the time-of-flight and energy section
  // The same two global slots serve both geometries; the test below changes their labels and not
  // their contents.
  const job::Parameter_Slot& g2 = job::Global_Slot(n, job::global_slot::kSyCos);
  const job::Parameter_Slot& g3 = job::Global_Slot(n, job::global_slot::kSySin);
  // Debye-Scherrer geometry: neutron constant-wavelength data, or Ilo 3 or -2.
  const bool debye_scherrer = p.Job == 1 || p.Job == 3 || p.Ilo == 3 || p.Ilo == -2;
  if (debye_scherrer) {
    out(L, " => Perpendicular Displacement parameter and code: " + F(g2.Value, 10, 4) + F(g2.Code, 10, 2));
    out(L, " => Parallel      Displacement parameter and code: " + F(g3.Value, 10, 4) + F(g3.Code, 10, 2));
  } else {
    out(L, " => Displacement peak-shift parameter and code: " + F(g2.Value, 10, 4) + F(g2.Code, 10, 2));
    out(L, " => Transparency peak-shift parameter and code: " + F(g3.Value, 10, 4) + F(g3.Code, 10, 2));
  }
}

// A count equal to the capacity passes: with MaxPOINT 1000, 1000 points return true and 1001
// return false. On overflow the message is issued first and the false result then tells the
// caller.
bool Check_Point_Capacity(int n) {
  const job::Job_Data& j = job::Job();
  // Patterns count from 1 and the array from 0, so n must be at least 1; n = 0 would wrap to a
  // huge index in the cast.
  const int npts = j.Sizes.NPTS[static_cast<std::size_t>(n - 1)];
  if (npts <= j.Sizes.MaxPOINT) return true;
  out(L, " => Program can handle only" + I(j.Sizes.MaxPOINT, 8) + " points" + I(npts, 8) + " points were input");
  job::Write_Screen_Line(" Too many data points NPTS>MaxPOINT!");
  job::Stop_Warning_Message(" Too many data points ", 1);
  return false;
}

void Write_Phase_Header(int k) {
  const job::Phase_Control& pc = job::Phase(k);
  const std::string rule = " " + std::string(80, '-');
  out(L, rule);
  out(L, " => Phase  No." + I(k, 3) + "      " + str(trim(codes::Phase_Areas(k).Phase_Name_Line.view())));
  out(L, rule);
  // With More at 0 the header ends after the banner, even if Jvi asks for an output file.
  if (pc.More == 0) return;
  std::string buffer;
  // The values 1 and 2 are matched with their sign, while 11 and 12 count with either sign. So Jvi
  // -11 announces the clusters, but Jvi -1 leaves the buffer empty and prints nothing.
  if (pc.Jvi == 1)
    buffer = " => Schakal File (*.sch) is output for phase:";
  else if (pc.Jvi == 2)
    buffer = " => STRUPLO File (*.sch) is output for phase:";
  else if (std::abs(pc.Jvi) == 11 || std::abs(pc.Jvi) == 12)
    buffer = " => Clusters of overlapped reflections is output for phase:";
  if (buffer.empty()) return;
  out(L, buffer + I(k, 2));
  out(S, buffer + I(k, 2));
}

// Returns false in one case, profile matching with variable scale whose Irf is not 2; the lines
// before that test are written by then. On the way it can also clear the Str of the phase, switch
// off the convergence check and prepare the integration points of the peak shape.
bool Write_Phase_Pattern_Lines(int k, int n) {
  job::Job_Data& j = job::Job();
  job::Phase_Control& pc = job::Phase(k);
  job::Phase_Pattern_Control& pp = job::Phase_Pattern(k, n);
  const job::Pattern_Control& pat = job::Pattern(n);
  const bool intensities = j.Files.Int[static_cast<std::size_t>(n - 1)];
  out(L, " =>-------> Pattern#" + I(n, 3));
  out(S, " =>-------> Pattern#" + I(n, 3));
  if (pp.Jtyp != pat.Job) {
    out(L, " => Different job for phase: " + I(k, 2));
    out(S, " => Different job for phase: " + I(k, 2));
    std::string_view kind;
    if (pp.Jtyp == 0) kind = "    X-ray diffraction data";
    else if (pp.Jtyp == 1) kind = "    Neutron diffraction data";
    else if (pp.Jtyp == -1) kind = "    Neutron T.O.F. diffraction data";
    else if (pp.Jtyp == 4) kind = "    Electron diffraction data";
    // A type outside the four listed, such as 3, leaves the text empty, so just the "Different
    // job" line appears. The comma keeps both writes under the one condition.
    if (!kind.empty()) out(L, kind), out(S, kind);
  }
  if (std::abs(pp.Irf) == 4) {
    // The microstructure record belongs to the phase and not to the pattern, so one pattern with
    // integrated intensities clears Str for the others as well. With Str at 0,
    // Write_Profile_Codewords skips its generalized strain and size lists.
    job::Microstructure(k).Str = 0;
    const std::string t = str(trim(" => Integrated intensities or Flipping Ratios as observations for phase: ")) + I(k, 2);
    out(L, t);
    out(S, t);
    if (pp.Irf == -4) {
      out(L, "    Partial Structure Factors, Fp=A+iB, read from file");
      out(S, "    Partial Structure Factors, Fp=A+iB, read from file");
    }
  }
  // Jbt 0 is handled here because the chain of structural models further down has no branch for
  // it.
  if (pc.Jbt == 0) {
    out(L, " => Crystal Structure Refinement");
    out(S, " => Crystal Structure Refinement for phase:" + I(k, 2));
  }
  if (pc.Layer_Axis >= 1 && pc.Layer_Axis <= 3) {
    // The axis counts from 1 and the table from 0, so axis 3 picks the last text; the range test
    // above keeps the index inside the three entries.
    static constexpr std::array<std::string_view, 3> kLayer = {
        " => Layered structure along a: x-coordinates in Angstroms trasformed to fractional ",
        " => Layered structure along b: y-coordinates in Angstroms trasformed to fractional ",
        " => Layered structure along c: z-coordinates in Angstroms trasformed to fractional "};
    const std::string_view t = kLayer[static_cast<std::size_t>(pc.Layer_Axis - 1)];
    out(L, t);
    out(S, str(t) + "for phase:" + I(k, 2));
  }
  const int ajbt = std::abs(pc.Jbt);
  // Shared by the models 10 and 15, where a negative Jbt selects the spherical wording. Jbt -15
  // thus prints the modulated line and then the spherical text.
  auto crystal_magnetic = [&](bool spherical) {
    const std::string_view t = spherical ? " => Crystal+Magnetic(Spherical) Structure or Magnetic Form-Factor Refinement"
                                         : " => Crystal+Magnetic Structure or Magnetic Form-Factor Refinement";
    out(L, t);
    out(S, str(t) + " for phase:" + I(k, 2));
  };
  // Models 4, 6, 10 and 15 are matched by magnitude, but 1 and -1 by sign since each has its own
  // text. A model without a branch, such as 2 or 3, falls through silently and is reported with
  // the profile lines.
  if (ajbt == 4) {
    out(L, " => Structural model: Rigid-Body refinement");
    Write_Rigid_Body_Banner(k);
    out(S, " => Rigid-Body refinement for phase:" + I(k, 2));
  } else if (ajbt == 6) {
    out(L, " => Structural model: Structure refinement in terms of amplitudes of symmetry modes");
    out(S, " => Structure refinement in terms of amplitudes of symmetry modes for phase:" + I(k, 2));
  } else if (pc.Jbt == 1) {
    both(" => Magnetic Structure Refinement", " => Magnetic Structure Refinement for phase:", k);
  } else if (pc.Jbt == -1) {
    out(L, " => Magnetic Structure Refinement (Spherical)");
    out(S, " => Magnetic Structure Refinement (Spherical) for phase:" + I(k, 2));
  } else if (ajbt == 10) {
    crystal_magnetic(pc.Jbt < 0);
  } else if (ajbt == 15) {
    out(L, " => Modulated structure description");
    crystal_magnetic(pc.Jbt < 0);
  }
  if (pc.Hel == 1) {
    out(L, " => Fourier coefficients: S=1/2 (m1 u+ i m2 v), with u.v=0");
    out(L, "    ( -> M3(imag) or Phi(imag) is calculated to satisfy u.v=0 )");
    out(S, " => Fourier coefficients: S=1/2 (m1 u+ i m2 v), with u.v=0" + I(k, 2));
  } else if (pc.Hel == 2) {
    out(L, " => Multi Helical structure described in real space");
    out(L, "    Parameters/atom: Mr, Mi, Chi, Phi, Theta, Phase (Chi & Phase should not be refined simultaneously)");
    out(L, "    Fourier coefficients: Sk=1/2 (Mr u + i Mi v) exp{-2pii Phase}");
    out(L, "    The angles Chi,Phi,Theta correspond to the orientation of the orthonormal frame (u,v,w)");
    out(L, "    The moment amplitudes Mr and Mi should be equal for a circular enveloppe helix");
    out(S, " => Multi Helical structure described in real space: Mr, Mi, Chi, Phi, Theta, Phase " + I(k, 2));
  }
  if (ajbt == 5) {
    out(L, " => Magnetic model provided by user");
    out(S, " => Magnetic model provided by user for phase:" + I(k, 2));
    // The conical comments stand in for the helical descriptions, so they are left out when Hel is
    // 1 or 2 and one of those has been printed above.
    if (pc.Hel != 1 && pc.Hel != 2) Write_Conical_Comments(k);
  }
  if (pc.Ter != 0) out(L, " => Time reversal operations used to describe magnetic symmetry");
  // Magnetic domains of the phase.
  const int set = pc.MagDom_Set;
  // Sets count from 1. A phase with set 0, or with a number past the table, gets no domain lines
  // and no header of domain contributions.
  if (set >= 1 && set <= job::kMaxDomainSets) {
    const job::Magnetic_Domain_Set& d = j.Magnetic_Domain_Sets[static_cast<std::size_t>(set - 1)];
    const std::string domains = " => Magnetic Domains read for phase:" + I(k, 2);
    out(L, domains);
    out(S, domains);
    if (d.Chir) out(L, "    Chirality domains are included for this phase");
    // The clamp keeps the loop inside the arrays of the set: a negative N_Dom lists nothing and
    // one that is too large stops at the last stored domain.
    for (int dd = 1; dd <= std::clamp(d.N_Dom, 0, job::kMaxDomainsPerSet); ++dd) {
      const std::size_t i = static_cast<std::size_t>(dd - 1);
      // With chirality each domain holds two populations and two codes; without it the first of
      // each pair is the whole population.
      if (d.Chir)
        out(L, "      Matrix of Magnetic Domain #:" + I(dd, 2) + " -> Populations: " + F(d.Pop[i][0], 12, 4) +
                   F(d.Pop[i][1], 12, 4) + "  Codes:" + F(d.Pop_Code[i][0], 12, 4) + F(d.Pop_Code[i][1], 12, 4));
      else
        out(L, "      Matrix of Magnetic Domain #:" + I(dd, 2) + " -> Population: " + F(d.Pop[i][0], 12, 4) + "  Code:" +
                   F(d.Pop_Code[i][0], 12, 4));
      for (std::size_t r = 0; r < 3; ++r)
        out(L, std::string(20, ' ') + I(d.Dom_Rot[i][r][0], 4) + I(d.Dom_Rot[i][r][1], 4) + I(d.Dom_Rot[i][r][2], 4));
    }
    if (pat.Hkl == 10) Write_Domain_Contributions_Header(k, n);
  }
  // For a pattern of integrated intensities everything in this block is skipped, including the
  // check of Jbt against Irf, so such a pattern returns true.
  if (!intensities) {
    if (ajbt == 2) {
      out(L, " => Profile Matching (fixed scale)");
      out(S, " => Profile Matching (fixed scale) for phase:" + I(k, 2));
      // The flag sits in the shared setup state and not in the phase, so a single phase with fixed
      // scale switches the check off for the whole job as far as this section goes.
      State().Convergence_Check = false;
      // The sign of Jbt tells how input intensities are read: 2 means integrated intensities and
      // -2 means F(H)^2. The pair 3 and -3 follows the same rule.
      out(L, pc.Jbt == 2 ? " => Input data if irf=2: Integrated Intensities" : " => Input data if irf=2: F(H)^2");
    } else if (ajbt == 3) {
      out(L, " => Profile Matching (variable scale)");
      out(S, " => Profile Matching (variable scale) for phase:" + I(k, 2));
      out(L, pc.Jbt == 3 ? " => Input data if irf=2: Integrated Intensities" : " => Input data if irf=2: F(H)^2");
      // The error goes to the screen and stops this phase. Jbt 3 with Irf 1 ends here with false,
      // before the profile function and the preferred orientation are listed.
      if (pp.Irf != 2) {
        job::Write_Screen_Line_Value("  Illegal JBT and IRF for phase:", k, 0.0f, 1);
        job::Write_Screen_Line("  If ABS(JBT)=3 then IRF must be = 2");
        job::Stop_Warning_Message(" Illegal JBT and IRF ", 1);
        return false;
      }
    }
    if (pp.Irf == 3) out(L, " => Reflection list & partial structure factors read from file");
    // Reported just when the phase departs from the function of the pattern, and not for
    // integrated intensities, which have no peak shape to choose.
    if (pp.Npr != pat.Npr && std::abs(pp.Irf) != 4 && j.Control.Cry != 4) {
      const std::string t = " => The " + I(pp.Npr, 2) + "th profile function was selected for phase no. " + I(k, 2);
      out(L, t);
      out(S, t);
      if (pp.Npr == 7 || pp.Npr == 12) tavelox::peaks::Init_Gauss_Legendre_Points();
    }
    out(L, " => Preferred orientation vector: " + F(pp.Pr1, 8, 4) + F(pp.Pr2, 8, 4) + F(pp.Pr3, 8, 4));
  }
  return true;
}

void Write_Phase_Counts(int k) {
  const job::Phase_Control& pc = job::Phase(k);
  out(L, " =>-------> Data for PHASE:" + I(k, 3));
  // Purely magnetic phases, |Jbt| 1 or 5, show moment constraints as the third count where the
  // others show angle constraints. Models 10 and 15 take the second form although they have a
  // magnetic part.
  if (std::abs(pc.Jbt) == 1 || std::abs(pc.Jbt) == 5) {
    out(L, " => Number of atoms: " + I(pc.Nat, 4));
    out(L, " => Number   of   distance    constraints: " + I(pc.Dis, 4));
    out(L, " => Number of magnetic moment constraints: " + I(pc.Mom, 4));
  } else {
    out(L, " => Number of atoms: " + I(pc.Nat, 4));
    out(L, " => Number of distance  constraints: " + I(pc.Dis, 4));
    out(L, " => Number of angle     constraints: " + I(pc.Ang, 4));
  }
}

void Write_Phase_Symmetry_Heading(int k) {
  const int U = kSymmetryUnit;
  blank(U);
  out(U, "            --------------------------------");
  out(U, "            SYMMETRY INFORMATION ON PHASE:" + I(k, 2));
  out(U, "            --------------------------------");
  blank(U);
  // A false result ends the section after the first heading, so neither the space-group report nor
  // the site-symmetry heading is written.
  if (!Write_Phase_Symmetry_Info(k, U)) return;
  tavelox::symmetry::Write_SpaceGroup_Info(codes::Phase_Areas(k).Space_Group, U, true);
  blank(U);
  out(U, "       -------------------------------------------------");
  out(U, "       INFORMATION ON SITE SYMMETRY OF ATOMS IN PHASE:" + I(k, 2));
  out(U, "       -------------------------------------------------");
  // The section closes on a heading and a blank line; the site symmetry of the atoms has to be
  // written to the same unit next, or the heading stands over nothing.
  blank(U);
}

}  // namespace refine::setup
