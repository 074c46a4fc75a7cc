// Profile-parameter section of a phase in a pattern: the header, the cell
// volume, the silent fixes (fixed scale of profile matching, a refined
// preferred orientation of exactly 1, negative X and Y of function 7), the
// constant-wavelength, time-of-flight and single-crystal blocks, the
// codeword report, the size, strain and hkl-dependent shift models with
// their descriptions, the Laue-class line and, for the first pattern of the
// phase, the metric report and the local frames of multipolar atoms.
#include <cmath>
#include <cstdlib>
#include <string>

#include "crystal/cell.h"
#include "refine/data/data_corrections.h"
#include "refine/job/job_front_end.h"
#include "refine/scattering/scattering_magnetic.h"
#include "refine/setup/setup.h"
#include "refine/setup/setup_detail.h"
#include "scattering/peaks_axial.h"
#include "spacegroups/symmetry_build.h"

namespace refine::setup {

using namespace detail;

namespace {

constexpr int L = kListingUnit;

// The values (or codes) of the slots, each by the descriptor Fw.d.
std::string values(int k, int n, std::initializer_list<int> slots, int w, int d, bool codes = false) {
  std::string s;
  // Each number takes w characters, so a line of values and a line of codes called with the same
  // slots and width stand in matching columns.
  for (int sl : slots) s += F(codes ? job::Phase_Slot(k, n, sl).Code : job::Phase_Slot(k, n, sl).Value, w, d);
  return s;
}

// Returns a reference to the row of the pattern, with n counted from 1. The row holds three
// lengths and then three angles in degrees, as the volume calculation relies on.
const std::array<float, 6>& cell_of(int k, int n) {
  return job::Microstructure(k).Phase_Cell_Table[static_cast<std::size_t>(n - 1)];
}
std::string cell_text(int k, int n, int w, int d) {
  std::string s;
  for (float v : cell_of(k, n)) s += F(v, w, d);
  return s;
}

// The 24 scale-factor slots of a single-crystal phase: 1-5, 12, 20-34, 36-38.
constexpr std::array<int, 24> kScaleSlots = {1,  2,  3,  4,  5,  12, 20, 21, 22, 23, 24, 25,
                                             26, 27, 28, 29, 30, 31, 32, 33, 34, 36, 37, 38};

// An atom with one of these five species labels gets a local frame in Write_Profile_Parameters. A
// new multipolar label has to be added here, or its atoms are passed over there.
bool multipolar(const job::Atom_Record& a) {
  return a.Species == "MULT" || a.Species == "DIPO" || a.Species == "QUAD" || a.Species == "HXAP" ||
         a.Species == "DISP";
}

// The domain-fraction lines of a phase with nd scales (fraction f in scale
// slot f + 1), six to a line up to 24 domains; text(from, to) gives a run.
template <class Text>
void domain_fraction_lines(int nd, Text text) {
  // Fraction f lives in scale f + 1, so the run is shifted by one before the callback sees it.
  // With 4 domains the run 1 to 3 becomes scales 2 to 4; with 1 domain the run 1 to 0 is empty and
  // gives an empty string.
  auto fractions = [&](int from, int to) { return from <= to ? text(from + 1, to + 1) : std::string(); };
  // A phase with nd domains has nd - 1 fractions, as the first scale is the overall one. More than
  // 24 domains print nothing, which keeps the callbacks from indexing past the 24 scale slots.
  if (nd <= 6) {
    out(L, " => Domain Fractions ( 1: 5): " + fractions(1, nd - 1));
  } else if (nd <= 24) {
    out(L, " => Domain Fractions ( 1: 6): " + fractions(1, 6));
    // With 8 domains the line above shows fractions 1 to 6 from scales 2 to 7, and this one shows
    // fraction 7 from scale 8. The minimum stops the run at the last fraction when the line is not
    // full.
    out(L, "                     ( 7:12): " + fractions(7, std::min(12, nd - 1)));
    if (nd >= 13) out(L, "                     (13:18): " + fractions(13, std::min(18, nd - 1)));
    if (nd >= 19) out(L, "                     (19:24): " + fractions(19, nd - 1));
  }
}

// Without domains the scales are listed as independent factors; with domains the first is the
// overall scale and the rest are fractions of it. The cell comes from the table of the pattern.
void single_crystal_scales(int k, int n) {
  const int nd = job::Phase(k).N_Domains;
  const int ns = job::Phase_Pattern(k, n).Num_ScaleFact;
  // The bounds are positions in kScaleSlots counted from 1, not slot numbers: position 6 reads
  // slot 12 and position 22 reads slot 36. Reading slots directly would pick up cell and
  // extinction parameters.
  auto group = [&](int from, int to, int w, int d, bool e) {
    std::string s;
    for (int i = from; i <= to; ++i) {
      const float v = job::Phase_Slot(k, n, kScaleSlots[static_cast<std::size_t>(i - 1)]).Value;
      s += e ? E(v, w, d) : F(v, w, d);
    }
    return s;
  };
  if (nd == 0) {
    blank(L);
    out(L, " => Scale factors ( 1: 6) : " + group(1, 6, 14, 6, true));
    // Groups are printed whole. With 8 scale factors the second line still shows positions 7 to
    // 12, so its last four numbers lie beyond the count in use.
    if (ns > 6) blank(L), out(L, " => Scale factors ( 7:12) :" + group(7, 12, 14, 6, true));
    if (ns > 12) blank(L), out(L, " => Scale factors (13:18) :" + group(13, 18, 14, 6, true));
    if (ns > 18) blank(L), out(L, " => Scale factors (19:24) :" + group(19, 24, 14, 6, true));
  } else {
    blank(L);
    out(L, " ==> Scale and Domain Fractions:");
    blank(L);
    out(L, " => Scale factor : " + F(job::Phase_Slot(k, n, job::phase_slot::kScale).Value, 8, 3));
    blank(L);
    domain_fraction_lines(nd, [&](int first, int last) { return group(first, last, 8, 3, false); });
  }
  blank(L);
  // Slots 13 to 19 mean extinction for integrated intensities, whereas general_block shows the
  // same slots as orientation, asymmetry, shape, X, Y and strain. What a slot means therefore
  // depends on the kind of data.
  out(L, " => Extinction  parameters: " + values(k, n, {13, 14, 15, 16, 17, 18, 19}, 14, 4));
  out(L, " => Direct cell parameters: " + cell_text(k, n, 14, 4));
  out(L, " => Lambda/2    parameters: " + F(job::Phase_Slot(k, n, job::phase_slot::kAsym2).Value, 14, 4));
  blank(L);
}

// Lists the values for Uni 1. Write_Profile_Codewords repeats the slots with their codes in its
// own branch, so a slot moved in one place has to move in the other.
void time_of_flight_block(int k, int n) {
  blank(L);
  out(L, " => Overall scale factor: " + E(job::Phase_Slot(k, n, job::phase_slot::kScale).Value, 14, 6));
  out(L, " => T.O.F. Extinction parameter: " + F(job::Phase_Slot(k, n, job::phase_slot::kShape1).Value, 8, 4));
  out(L, " => Overall temperature factor: " + F(job::Phase_Slot(k, n, job::phase_slot::kBover).Value, 12, 5));
  out(L, " => T.O.F. Gaussian variances Sig-2, Sig-1, Sig-0: " + values(k, n, {3, 4, 5}, 12, 5));
  out(L, " => T.O.F. <Unused> Xt,Yt parameters: " + values(k, n, {15, 16}, 12, 4));
  out(L, " => T.O.F. Gaussian and <unused> Size parameters Z1,Z0  : " + values(k, n, {34, 51}, 12, 5));
  out(L, " => T.O.F. Lorentzian FWHM Gam-2, Gam-1, Gam-0: " + values(k, n, {46, 47, 48}, 12, 5));
  out(L, " => T.O.F. Lorentzian strain and size parameters (LStr,LSiz): " + values(k, n, {49, 50}, 12, 5));
  out(L, " => Direct cell parameters: " + cell_text(k, n, 9, 4));
  out(L, " => Preferred orientation parameters: " + values(k, n, {12, 13}, 8, 4));
  // The four numbers of this line are not neighbours: the first is in slot 14 and the others in 35
  // to 37.
  out(L, " => T.O.F. Peak shape parameter alpha0,beta0,alpha1,beta1/kappa: " + values(k, n, {14, 35, 36, 37}, 12, 5));
  out(L, " => Strain parameters s2,s1,s0: " + values(k, n, {18, 19, 20}, 12, 5));
  if (job::Phase_Pattern(k, n).Npr == 10)
    out(L, " => Thermal alpha0t,beta0t,alpha1t,beta1t (epithermal-thermal cross-over formulation): " +
               values(k, n, {60, 61, 62, 63}, 10, 4));
  blank(L);
}

// Serves the patterns that are neither integrated nor Uni 1. Several slots are those of
// time_of_flight_block under other names, for example 14 and 35 to 37, which are asymmetry here
// and peak shape there.
void general_block(int k, int n) {
  blank(L);
  out(L, " => Overall scale factor: " + E(job::Phase_Slot(k, n, job::phase_slot::kScale).Value, 14, 6));
  out(L, " => ETA (p-Voigt) OR M (Pearson VII): " + F(job::Phase_Slot(k, n, job::phase_slot::kShape1).Value, 8, 4));
  out(L, " => Overall temperature factor: " + F(job::Phase_Slot(k, n, job::phase_slot::kBover).Value, 12, 5));
  out(L, " => Halfwidth U,V,W: " + values(k, n, {3, 4, 5}, 12, 5));
  out(L, " => X and Y parameters: " + values(k, n, {job::phase_slot::kX, job::phase_slot::kY}, 12, 4));
  out(L, " => Direct cell parameters: " + cell_text(k, n, 9, 4));
  out(L, " => Preferred orientation parameters: " + values(k, n, {12, 13}, 8, 4));
  out(L, " => Asymmetry parameters     : " + values(k, n, {14, 35, 36, 37}, 12, 5));
  out(L, " => Strain parameters        : " + values(k, n, {18, 19, 20}, 12, 5));
  out(L, " => Size   parameters        : " + values(k, n, {34, 51}, 12, 5));
}

// This lists the extra shape parameters and also corrects the slots of X and Y, so it is more than
// output. It runs after the main block, which has by then listed the values as they were read.
void further_shape_lines(int k, int n) {
  const int npr = job::Phase_Pattern(k, n).Npr;
  const job::Pattern_Control& pat = job::Pattern(n);
  if (npr == 11) {
    out(L, " => Split pV right halfwidth parameters Ur,Vr,Wr: " + values(k, n, {46, 47, 48}, 10, 5));
    out(L, " => Split pV right EtaR0 and Xr parameters: " + values(k, n, {49, 50}, 10, 5));
    out(L, " => Left and right Par (FWHM ~ Par/tanT):" + values(k, n, {41, 42}, 10, 5));
  } else if (npr == 4) {
    out(L, " => Further shape parameters :" + values(k, n, {41, 42}, 10, 5));
  } else if (npr == 12 || (npr == 7 && pat.Uni == 0)) {
    // Function 12 gets these lines with any Uni, function 7 just with Uni 0.
    out(L, " => Further shape parameters (S_L and D_L):" + values(k, n, {41, 42}, 10, 5));
    out(L, "    S_L is source width/detector distance");
    out(L, "    D_L is detector width/detector distance");
  }
  if (npr == 7 &&
      (job::Phase_Slot(k, n, job::phase_slot::kX).Value < 0.0f || job::Phase_Slot(k, n, job::phase_slot::kY).Value < 0.0f)) {
    job::Write_Screen_Line(" Input X and/or Y parameters negative!");
    job::Write_Screen_Line("                (value fixed at 0.001)");
    // Each of the two is tested on its own: X = -0.2 and Y = 0.05 end as 0.001 and 0.05. A value
    // of exactly 0 is kept, and the codes are not changed.
    for (int s : {job::phase_slot::kX, job::phase_slot::kY})
      if (job::Phase_Slot(k, n, s).Value < 0.0f) job::Phase_Slot(k, n, s).Value = 0.001f;
  }
  if (pat.Nor == 2 || pat.Nor == 3) {
    const job::Phase_Pattern_Control& pp = job::Phase_Pattern(k, n);
    // Four rows per axis: h, k, l and the squared reciprocal length.
    const int naxes = std::clamp(pp.naxes, 0, static_cast<int>(pp.PO_Axes.size() / 4));
    out(L, " =>  March-Dollase multi-axial model for preferred orientation (naxes, NOrstp)");
    out(L, I(pp.naxes, 6) + I(pp.N_Int_steps, 6));
    out(L, "!    Pref-hkl           MD-r   Code(MD-r)    Fraction  Code(Fract.)");
    for (int i = 1; i <= naxes; ++i) {
      const std::size_t b = static_cast<std::size_t>(4 * (i - 1));
      // The first three numbers of a row are printed and the fourth, the squared length, is left
      // out. Ratio and fraction slots advance by two per axis, so axis 2 reads kPrefRatio1 + 2 and
      // kPrefFraction1 + 2.
      out(L, F(pp.PO_Axes[b], 6, 2) + F(pp.PO_Axes[b + 1], 6, 2) + F(pp.PO_Axes[b + 2], 6, 2) +
                 F(job::Phase_Slot(k, n, job::phase_slot::kPrefRatio1 + 2 * (i - 1)).Value, 12, 4) +
                 F(job::Phase_Slot(k, n, job::phase_slot::kPrefRatio1 + 2 * (i - 1)).Code, 9, 3) +
                 F(job::Phase_Slot(k, n, job::phase_slot::kPrefFraction1 + 2 * (i - 1)).Value, 12, 4) +
                 F(job::Phase_Slot(k, n, job::phase_slot::kPrefFraction1 + 2 * (i - 1)).Code, 9, 3));
    }
  }
}

// Names of the harmonic size coefficients by |model| 15..22: lattice line,
// name lines and their number of slots.
struct Harmonic_Table {
  std::string_view lattice;
  std::array<std::string_view, 2> names;
  // A count gives the number of coefficients under its name line and has to agree with the names
  // there; 0 marks a second line that is not used.
  std::array<int, 2> counts;
};
// The rows stand in the order of the model number, so |m| 15 is the first row and -17 gives the
// third, the cubic one. Numbers outside 15 to 22 return a null pointer, which the caller uses as
// its test.
const Harmonic_Table* harmonic_table(int m) {
  static const std::array<Harmonic_Table, 8> t = {{
      {"    broadening for a monoclinic lattice (b-unique)",
       {"    Y00        Y22+        Y22-       Y20         Y44+      Y44-", "    Y42+       Y42-        Y40"},
       {6, 3}},
      {"    broadening for a trigonal lattice (hexagonal setting)",
       {"    Y00        Y20         Y40        Y43-        Y60       Y63       Y66+", ""},
       {7, 0}},
      {"    broadening for a cubic lattice", {"    K00        K41         K61        K62         K81 ", ""}, {5, 0}},
      {"    broadening for an orthorhombic lattice ",
       {"    Y00        Y20         Y22+       Y40         Y42+      Y44+", ""},
       {6, 0}},
      {"    broadening for a hexagonal lattice ",
       {"    Y00        Y20         Y40        Y60         Y66+      Y66-", ""},
       {6, 0}},
      {"    broadening for a trigonal lattice (hexagonal setting)",
       {"    Y00        Y20         Y40        Y43+        Y43- ", ""},
       {5, 0}},
      {"    broadening for a tetragonal lattice ",
       {"    Y00        Y20         Y40        Y44+        Y44-      Y60", "    Y64+       Y64-"},
       {6, 2}},
      {"    broadening for a triclinic lattice ",
       {"    Y00        Y20         Y21+       Y21-        Y22+      Y22-", ""},
       {6, 0}},
  }};
  const int a = std::abs(m);
  return a >= 15 && a <= 22 ? &t[static_cast<std::size_t>(a - 15)] : nullptr;
}

// Size models are described for Str up to 1 and strain models for Str 0 alone. With larger Str the
// generalized parameters take over, and Write_Profile_Codewords lists those.
void size_and_strain_lines(int k, int n) {
  const job::Phase_Microstructure& ms = job::Microstructure(k);
  const int m = ms.Size_Model;
  if (ms.Str <= 1 && m != 0) {
    out(L, " => The " + I(m, 2) + "th model for size is used");
    blank(L);
    Write_Size_Model_Lines(m);
    if (std::abs(m) == 1) {
      const auto& v = ms.Size_Direction.V;
      out(L, " => Platelet(1) or Needle(-1) axis: " + F(v[0], 8, 4) + F(v[1], 8, 4) + F(v[2], 8, 4));
      blank(L);
    } else if (m >= -9 && m <= -2) {
      out(L, " => Size-Broadening hkl-conditions and corresponding size parameter (p=1000/D): ");
      // A negative model number is also the number of conditions: -3 lists three of them. The
      // second bound keeps the loop within the stored conditions, and condition i takes its
      // parameter from slot kSize1 - 1 + i.
      for (int i = 1; i <= -m && i <= job::kMaxSizeConditions; ++i) {
        const job::Size_Condition& c = ms.Size_Condition_List[static_cast<std::size_t>(i - 1)];
        out(L, "   " + F(c.Values[0], 6, 2) + " H + " + F(c.Values[1], 6, 2) + " K + " + F(c.Values[2], 6, 2) +
                   " L = " + F(c.Values[3], 6, 2) + " n +/- " + F(c.Values[4], 6, 2) + " ; " +
                   "   Size-param:" + F(job::Phase_Slot(k, n, (job::phase_slot::kSize1 - 1) + i).Value, 12, 5) +
                   "  Code: " + F(job::Phase_Slot(k, n, (job::phase_slot::kSize1 - 1) + i).Code, 10, 3) +
                   "  Additional condition:" + I(c.Signs[0], 3) + I(c.Signs[1], 3) + I(c.Signs[2], 3));
      }
    } else if (const Harmonic_Table* h = harmonic_table(m)) {
      out(L, std::abs(m) == 17 ? " => Coefficients of Cubic Harmonics for anisotropic size "
                               : " => Coefficients of Spherical Harmonics for anisotropic size ");
      out(L, h->lattice);
      // The slot counter is declared outside the group loop so that it runs on from one name line
      // to the next. Model 15 reads 51 to 56 for its first six names and 57 to 59 for the other
      // three.
      int s = 51;
      for (std::size_t g = 0; g < 2; ++g) {
        // Without this skip a lattice with a single name line would print three empty lines.
        if (h->counts[g] == 0) continue;
        out(L, h->names[g]);
        std::string v, c;
        for (int i = 0; i < h->counts[g]; ++i, ++s) {
          v += F(job::Phase_Slot(k, n, s).Value, 11, 6);
          c += F(job::Phase_Slot(k, n, s).Code, 11, 4);
        }
        out(L, v);
        out(L, c);
      }
    }
  }
  // Reached with Str at exactly 0. For model 7 the axis stored with the phase is shown as well,
  // since the model text alone does not give the direction.
  if (ms.Str == 0 && ms.Strain_Model != 0) {
    out(L, " => The " + I(ms.Strain_Model, 2) + "th model for strain is used");
    blank(L);
    Write_Strain_Model_Lines(ms.Strain_Model);
    if (ms.Strain_Model == 7) {
      const auto& v = ms.Strain_Direction.V;
      out(L, " => Microstrain axis: " + F(v[0], 8, 4) + F(v[1], 8, 4) + F(v[2], 8, 4));
      blank(L);
    }
  }
}

}  // namespace

// The order matters: the volume and the automatic changes of scale and orientation come first, so
// that the value blocks and the codeword report show what the job will use. The frames and
// matrices for later calculations are stored at the end.
void Write_Profile_Parameters(int k, int n) {
  job::Job_Data& j = job::Job();
  job::Phase_Control& pc = job::Phase(k);
  job::Phase_Pattern_Control& pp = job::Phase_Pattern(k, n);
  const job::Pattern_Control& pat = job::Pattern(n);
  Setup_State& st = State();
  const bool integrated = std::abs(pp.Irf) == 4 || j.Control.Cry == 4;
  blank(L);
  if (pp.Irf == 4 || j.Control.Cry == 4)
    out(L, " =>-------> SCALE FACTORS, EXTINCTION AND CELL PARAMETERS FOR PATTERN:" + I(n, 3));
  else
    out(L, " =>-------> PROFILE PARAMETERS FOR PATTERN:" + I(n, 3));

  // Cell volume of the phase in this pattern.
  {
    const auto& c = cell_of(k, n);
    constexpr double kDeg = 3.14159265358979323846 / 180.0;
    const double ca = std::cos(c[3] * kDeg), cb = std::cos(c[4] * kDeg), cg = std::cos(c[5] * kDeg);
    // The volume is abc times the root of q. Angles of 90, 90 and 120 give a cosine of -0.5 and q
    // = 0.75, so a = b = 3 and c = 5 yield 45 x 0.866 = 38.97.
    const double q = 1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg;
    // Angles that cannot form a cell make q negative; the maximum turns that into volume 0 where
    // the square root would give NaN. The work is in double precision and is rounded to float just
    // for storage.
    st.Phase_Volume[static_cast<std::size_t>(k - 1)][static_cast<std::size_t>(n - 1)] =
        static_cast<float>(static_cast<double>(c[0]) * c[1] * c[2] * std::sqrt(std::max(q, 0.0)));
  }
  if ((pp.Npr == 4 || pp.Npr > 7) && pat.Uni == 1 && (pat.Iabscor == 2 || pat.Iabscor == 4))
    data::Cylinder_Absorption_Coeffs(0.5f * job::Global_Slot(n, job::global_slot::kLambda).Value);
  // With |Jbt| 2 the scale must not vary, so a nonzero code is cleared and the change is reported
  // on the screen. It happens before the codewords are written, which then show 0 for it.
  if (std::abs(pc.Jbt) == 2 && std::fabs(job::Phase_Slot(k, n, job::phase_slot::kScale).Code) >= 1.0e-7f) {
    job::Write_Screen_Line_Value(" Scale factor fixed for phase:", k, 0.0f, 1);
    job::Phase_Slot(k, n, job::phase_slot::kScale).Code = 0.0f;
  }
  if (integrated) {
    single_crystal_scales(k, n);
  } else {
    // Applies to a ratio within 0.00001 of 1 whose code is at least 0.2 in magnitude. The value
    // becomes 0.999 before the blocks below run, so the listing shows the shifted number and not
    // the input.
    if (pat.Nor == 1 && std::fabs(job::Phase_Slot(k, n, job::phase_slot::kPref1).Code) >= 0.2f &&
        std::fabs(job::Phase_Slot(k, n, job::phase_slot::kPref1).Value - 1.0f) < 1.0e-5f)
      job::Phase_Slot(k, n, job::phase_slot::kPref1).Value = 0.999f;
    if (pat.Uni == 1) {
      time_of_flight_block(k, n);
    } else {
      general_block(k, n);
    }
    if (pat.Lambda2_UVW_Given == 1) out(L, " => U2,V2,W2 for lambda(2) :" + values(k, n, {43, 44, 45}, 10, 5));
    further_shape_lines(k, n);
    // Done here for the function of the phase whether or not it differs from that of the pattern;
    // Write_Phase_Pattern_Lines makes the same call just when they differ.
    if (pp.Npr == 7 || pp.Npr == 12) tavelox::peaks::Init_Gauss_Legendre_Points();
  }
  // Must come after further_shape_lines and the fixes above, because it reads the slots as they
  // stand and can itself limit mode amplitudes.
  Write_Profile_Codewords(k, n);
  size_and_strain_lines(k, n);
  if (job::Microstructure(k).ModS != 0) Write_Shift_Block(k, n);
  blank(L);
  out(L, " => Cell constraints according to Laue symmetry: " + codes::Phase_Areas(k).Space_Group.Laue_Class.str());

  // The metric report and the frames depend on the phase and not on the pattern, so the flag
  // limits them to the first call for each phase. Later patterns skip straight to the matrices
  // below.
  if (!st.First_Pattern_Done[static_cast<std::size_t>(k - 1)]) {
    const tavelox::cell::Cell_Type& cell = codes::Phase_Areas(k).Cell;
    tavelox::cell::Write_Cell_Metrics(cell, L);
    // The atoms of a phase form one run in the common atom list; i counts from 1 within the phase
    // and off + i is the number in the whole list.
    const int off = atom_offset(k);
    for (int i = 1; i <= atom_count(k); ++i) {
      const job::Atom_Record& a = job::Atom(off + i);
      if (!multipolar(a)) continue;
      const int rec = a.Spc;
      // An atom whose Spc points to no valid record is reported and skipped, so neither matrix
      // table is written for it and no index goes out of range.
      if (rec < 1 || rec > kMaxLocalFrames) {
        out(L, " => WARNING! Atom " + str(a.Label.trimmed()) + " has no local-frame record: the unit matrix is used");
        continue;
      }
      const job::Orbital_Model_Record& r = j.Phase_Areas.Models.Orbital[static_cast<std::size_t>(rec - 1)];
      // R refers straight into the setup state, so either way of building the frame fills the
      // stored matrix without a copy.
      Mat3<float>& R = st.Local_Frame_Matrix[static_cast<std::size_t>(rec - 1)];
      // The frame comes either from the atoms named in the text or from an axis and an angle. The
      // angle is passed negated, which for a rotation gives the transpose of the matrix for the
      // positive angle.
      if (r.Explicit_Frame)
        Local_Axes_From_Atoms(off, k, r.Frame_Text.view(), R);
      else
        R = tavelox::cell::Rotation_About_Axis(r.Axis, -r.Angle, cell);
      // The structure-factor sums take the local components of a scattering
      // vector u as M u: the angle-and-axis matrix holds the local axes as
      // rows, the matrix from four atoms as columns (and is stored turned).
      scattering::Local_Matrix& M = scattering::Multipole_Atom_Table().Rotation[static_cast<std::size_t>(rec - 1)];
      for (std::size_t r2 = 0; r2 < 3; ++r2)
        for (std::size_t c = 0; c < 3; ++c) M[r2][c] = r.Explicit_Frame ? R[c][r2] : R[r2][c];
      blank(L);
      out(L, " => Rotation matrix to local cartesian axis for atom: " + a.Label.str() + "  " + a.Species.str());
      // Three elements per line in storage order (by columns).
      for (std::size_t c = 0; c < 3; ++c) out(L, F(R[0][c], 12, 4) + F(R[1][c], 12, 4) + F(R[2][c], 12, 4));
    }
    // Set after the whole loop, so the frames of all the phase's multipolar atoms have been
    // handled before later patterns begin to skip them.
    st.First_Pattern_Done[static_cast<std::size_t>(k - 1)] = true;
  }
  const tavelox::cell::Cell_Type& cell = codes::Phase_Areas(k).Cell;
  // This stands outside the first-pattern test and is repeated for each pattern of the phase. The
  // cell is taken from the phase, not from the per-pattern table that gave the volume.
  st.Cr_Orth_Copy[static_cast<std::size_t>(k - 1)] = cell.Cr_Orth_cel;
  Mat3<float> t{};
  // The indices are swapped on purpose: t is the transpose, so t[0][2] takes Orth_Cr_cel[2][0].
  // For a cell with right angles and a diagonal matrix the two agree, so a mistake here shows up
  // just in oblique cells.
  for (std::size_t r = 0; r < 3; ++r)
    for (std::size_t c = 0; c < 3; ++c) t[r][c] = cell.Orth_Cr_cel[c][r];
  job::Job().Cycle.Phase_Recip_Cart_Matrix[static_cast<std::size_t>(k - 1)] = t;
}

// The counterpart of the value blocks, with codes in place of values, followed by the generalized
// strain and size lists. It also writes back mode amplitudes that exceed their limit, so leaving
// out the call changes the refinement as well as the listing.
void Write_Profile_Codewords(int k, int n) {
  job::Job_Data& j = job::Job();
  job::Phase_Control& pc = job::Phase(k);
  const job::Phase_Pattern_Control& pp = job::Phase_Pattern(k, n);
  const job::Pattern_Control& pat = job::Pattern(n);
  const job::Phase_Microstructure& ms = job::Microstructure(k);
  // A phase that does not contribute to the pattern returns before anything else, which also skips
  // the limiting of its mode amplitudes for this pattern.
  if (pp.Contribution == 0) return;
  auto cw = [&](std::initializer_list<int> s) { return values(k, n, s, 8, 3, true); };
  if (std::abs(pp.Irf) == 4 || j.Control.Cry == 4) {
    const int nd = pc.N_Domains;
    // Like group in single_crystal_scales, this takes positions in kScaleSlots and not slot
    // numbers. The same function serves the plain groups and, through domain_fraction_lines, the
    // shifted domain runs.
    auto scales = [&](int from, int to) {
      std::string s;
      for (int i = from; i <= to; ++i)
        s += F(job::Phase_Slot(k, n, kScaleSlots[static_cast<std::size_t>(i - 1)]).Code, 8, 3);
      return s;
    };
    blank(L);
    if (nd == 0) {
      const int ns = pp.Num_ScaleFact;
      out(L, " ==> CODEWORDS FOR Scale and Extinction PARAMETERS for Pattern " + I(n, 3));
      out(L, " => Scale factors ( 1: 6): " + scales(1, 6));
      if (ns > 6) out(L, " => Scale factors ( 7:12): " + scales(7, 12));
      if (ns > 12) out(L, " => Scale factors (13:18): " + scales(13, 18));
      if (ns > 18) out(L, " => Scale factors (19:24): " + scales(19, 24));
    } else {
      out(L, " ==> CODEWORDS FOR Scale, Domain Fractons and Extinction PARAMETERS:");
      out(L, " => Scale factor : " + F(job::Phase_Slot(k, n, job::phase_slot::kScale).Code, 8, 3));
      domain_fraction_lines(nd, scales);
    }
    blank(L);
    out(L, " => Extinction parameters: " + cw({13, 14, 15, 16, 17, 18, 19}));
    blank(L);
  } else {
    blank(L);
    out(L, " ==> CODEWORDS FOR PROFILE PARAMETERS of PATTERN#" + I(n, 3));
    blank(L);
    // The slots are given here as plain numbers where the value blocks use names for some of them,
    // so a change in the numbering of the slots has to reach these lists too.
    if (pat.Uni != 1) {
      out(L, " => Overall scale factor: " + cw({1}));
      out(L, " => ETA (p-Voigt) OR M (Pearson VII): " + cw({17}));
      out(L, " => Overall temperature factor: " + cw({2}));
      out(L, " => Halfwidth U,V,W: " + cw({3, 4, 5}));
      out(L, " => X and Y parameters: " + cw({15, 16}));
      out(L, " => Direct cell parameters: " + cw({6, 7, 8, 9, 10, 11}));
      out(L, " => Preferred orientation parameters: " + cw({12, 13}));
      out(L, " => Asymmetry parameters     : " + cw({14, 35, 36, 37}));
      // With Str other than 0 the three columns print as 0.000 whatever the slots hold, because
      // slots from 18 on then belong to the generalized strain list further down. The width of 8
      // keeps the columns in place.
      out(L, " => Strain parameters        : " + (ms.Str != 0 ? F(0.0f, 8, 3) + F(0.0f, 8, 3) + F(0.0f, 8, 3)
                                                             : cw({18, 19, 20})));
      out(L, " => Size   parameters        : " + cw({34, 51}));
    } else {
      out(L, " => Codeword - Overall scale factor: " + cw({1}));
      out(L, " => Codeword  - T.O.F. Extinction parameter: " + cw({17}));
      out(L, " => Codeword  - Overall temperature factor: " + cw({2}));
      out(L, " => Codewords - T.O.F. Gaussian variances Sig-2, Sig-1, Sig-0: " + cw({3, 4, 5}));
      out(L, " => Codewords - T.O.F. <Unused> Xt,Yt parameters: " + cw({15, 16}));
      out(L, " => Codewords - T.O.F. Gaussian and <unused> Size parameters Z1,Z0  : " + cw({34, 51}));
      out(L, " => Codewords - T.O.F. Lorentzian FWHM Gam-2, Gam-1, Gam-0: " + cw({46, 47, 48}));
      out(L, " => Codewords - T.O.F. Lorentzian strain and size parameters (LStr,LSiz): " + cw({49, 50}));
      out(L, " => Codewords - Direct cell parameters: " + cw({6, 7, 8, 9, 10, 11}));
      out(L, " => Codewords - Preferred orientation parameters: " + cw({12, 13}));
      out(L, " => Codewords - T.O.F. Peak shape parameter alpha0,beta0,alpha1,beta1/kappa: " + cw({14, 35, 36, 37}));
      out(L, " => Codewords - Strain parameters s2,s1,s0: " + cw({18, 19, 20}));
      blank(L);
      if (pp.Npr == 10)
        out(L, " => Codewords - Thermal alpha0t,beta0t,alpha1t,beta1t (epithermal-thermal cross-over formulation): " +
                   cw({60, 61, 62, 63}));
    }
    if (pat.Lambda2_UVW_Given == 1) out(L, " => CU2,CV2,CW2 for lambda(2) :" + cw({43, 44, 45}));
    if (pp.Npr == 11) {
      out(L, " => Split pV right halfwidth parameters CUr,CVr,CWr: " + cw({46, 47, 48}));
      out(L, " => Split pV right CEtaR0 and CXr parameters: " + cw({49, 50}));
      out(L, " => Left and right CPar (FWHM~Par/TanT):" + cw({41, 42}));
    } else if (pp.Npr == 4) {
      out(L, " => Further shape parameters :" + cw({41, 42}));
    }
  }
  // Models above 8 use five further slots, printed as a line of values and then a line of codes in
  // the same columns.
  if (ms.Strain_Model > 8) {
    out(L, " => Additional strain parameters and codes: ");
    out(L, values(k, n, {21, 22, 23, 24, 25}, 14, 6));
    out(L, values(k, n, {21, 22, 23, 24, 25}, 14, 6, true));
  }
  // The clamp bounds the loops over the extra parameters: a negative Furth becomes 0 and skips the
  // whole part, and a large one is cut to the slots that remain.
  const int furth = std::clamp(pc.Furth, 0, job::kPhaseSlots - 97);
  if (furth != 0) {
    if (std::abs(pc.Jbt) == 4) {
      blank(L), blank(L);
      out(L, " => TLS parameters : ");
      blank(L), blank(L);
      // Name i belongs to slot kPhaseSySin + i, with i from 1, so the name array and the run of
      // slots must keep the same order.
      for (int i = 1; i <= furth; ++i)
        out(L, "  " + pc.Mode_Amplitude_Names[static_cast<std::size_t>(i - 1)].str() +
                   F(job::Phase_Slot(k, n, job::phase_slot::kPhaseSySin + i).Value, 12, 4) +
                   F(job::Phase_Slot(k, n, job::phase_slot::kPhaseSySin + i).Code, 12, 4));
    } else if (std::abs(pc.Jbt) == 6) {
      if (pc.Max_Amplitude_Given) {
        const float A = pc.Max_Amplitude;
        out(L, " => Amplitudes of symmetry modes limited to interval: (" + F(-A, 8, 4) + F(A, 8, 4) + " )");
        for (int i = 1; i <= furth; ++i) {
          // The reference makes the limit act on the stored parameter. With A = 0.5, an amplitude
          // of 0.8 becomes 0.5 and -0.7 becomes -0.5, while 0.3 is kept. The interval needs an A
          // that is not negative.
          float& v = job::Phase_Slot(k, n, job::phase_slot::kPhaseSySin + i).Value;
          v = std::min(A, std::max(-A, v));
        }
      } else {
        out(L, " => Amplitudes of symmetry modes not constrained ");
      }
    }
  }
  // Str 1 lists the generalized strain alone, Str 2 the size alone in the branch at the end, and
  // Str 3 both. Str 0 lists neither, its models being described by size_and_strain_lines.
  if (ms.Str != 0 && ms.Str != 2) {
    const int m = ms.Strain_Model;
    // Prints a label, the values and the codes of count neighbouring slots. The names in the label
    // carry no link to the slots, so their order has to be that of the slots.
    auto two_lines = [&](std::string_view label, int first, int count) {
      out(L, label);
      std::string v, c;
      for (int s = first; s < first + count; ++s) {
        v += F(job::Phase_Slot(k, n, s).Value, 14, 6);
        c += F(job::Phase_Slot(k, n, s).Code, 14, 6);
      }
      out(L, v);
      out(L, c);
    };
    blank(L), blank(L);
    // Without a strain model there are no names to print, so ten slots, 18 to 27, appear in two
    // groups of five under empty labels.
    if (m == 0) {
      out(L, " => Generalized Strain parameters and codes");
      blank(L), blank(L);
      two_lines("", 18, 5);
      two_lines("", 23, 5);
    } else {
      std::string laue;
      // The sign is dropped for the name of the Laue class, so 2 and -2 share a heading although
      // their coefficient names below differ.
      tavelox::symmetry::Laue_Class_Text(std::abs(m), laue);
      out(L, " => Generalized S_HKL Strain parameters and codes for Laue Class " + laue);
      // The number of independent coefficients falls as symmetry rises: model 3 reads six slots,
      // 18 to 23, and 13 or 14 just two, 18 and 19. The first slot is 18 in each case.
      switch (m) {
        // The one negative model with its own list. It holds nine coefficients like model 2, in
        // slots 18 to 26, but with S_112, S_310 and S_130 where model 2 has S_121, S_301 and
        // S_103.
        case -2:
          two_lines("        S_400         S_040         S_004         S_220         S_202", 18, 5);
          two_lines("        S_022         S_112         S_310         S_130", 23, 4);
          break;
        case 1:
          two_lines("    S_400         S_040         S_004         S_220         S_202", 18, 5);
          two_lines("    S_022         S_211         S_121         S_112         S_301", 23, 5);
          two_lines("    S_301         S_130         S_103         S_013         S_031", 28, 5);
          break;
        case 2:
          two_lines("    S_400         S_040         S_004         S_220         S_202", 18, 5);
          two_lines("        S_022         S_121         S_301         S_103", 23, 4);
          break;
        case 3:
          two_lines("       S_400        S_040        S_004        S_220        S_202        S_022", 18, 6);
          break;
        case 4:
        case 5:
          two_lines("        S_400         S_004         S_220         S_202", 18, 4);
          break;
        case 6:
        case 7:
          two_lines("        S_400         S_004         S_112         S_211", 18, 4);
          break;
        case 8:
        case 9:
        case 10:
        case 11:
        case 12:
          two_lines("        S_400         S_004         S_112", 18, 3);
          break;
        case 13:
        case 14:
          two_lines("        S_400         S_220", 18, 2);
          break;
        // A model without a list here, such as -3 or 15, leaves the heading standing with no
        // coefficients under it.
        default:
          break;
      }
    }
    // Str 3 reaches this after its strain lists and adds the six size slots from 51 on; Str 1 ends
    // without them.
    if (ms.Str >= 2) two_lines(" => Generalized Size parameters and codes", 51, 6);
  } else if (ms.Str == 2) {
    std::string v, c;
    for (int s = job::phase_slot::kSize1; s <= job::phase_slot::kSize6; ++s)
      v += F(job::Phase_Slot(k, n, s).Value, 14, 6), c += F(job::Phase_Slot(k, n, s).Code, 14, 6);
    out(L, " => Generalized Size parameters and codes");
    out(L, v);
    out(L, c);
  }
  // Needs both a strain model and a profile function numbered 7 or higher; it does not depend on
  // Str, so it can follow any of the lists above.
  if (ms.Strain_Model != 0 && pp.Npr >= 7)
    out(L, " =>  Lorentzian strain coeff.+ code " +
               F(job::Phase_Slot(k, n, job::phase_slot::kLorentzStrain).Value, 14, 6) +
               F(job::Phase_Slot(k, n, job::phase_slot::kLorentzStrain).Code, 14, 6));
}

// Lists the general shift parameters for each nonzero model, then an axis for 1 and -1 or a list
// of conditions for -2 and below. It also leaves in the setup state how many of those conditions
// have zero indices.
void Write_Shift_Block(int k, int n) {
  const job::Phase_Microstructure& ms = job::Microstructure(k);
  const int m = ms.ModS;
  if (m == 0) return;
  blank(L);
  out(L, " => The " + I(m, 2) + "th model for hkl-dependent Shift is used");
  blank(L);
  Write_Shift_Model_Lines(m);
  blank(L);
  out(L, " => Shift parameters: " + values(k, n, {38, 39, 40}, 10, 5));
  out(L, "              Codes : " + values(k, n, {38, 39, 40}, 10, 5, true));
  blank(L);
  // Both signs use the same stored direction; the sign tells whether the cosine or the sine form
  // is meant, as the label says.
  if (std::abs(m) == 1) {
    const auto& v = ms.Shift_Direction.V;
    out(L, " => Shift-cos(1) or Shift-sin(-1) axis: " + F(v[0], 8, 4) + F(v[1], 8, 4) + F(v[2], 8, 4));
    blank(L);
  }
  if (m <= -2) {
    out(L, " => Shift conditions and shift parameters");
    int& zero = State().Zero_Shift_Conditions[static_cast<std::size_t>(k - 1)];
    // The counter is restarted because this runs once per pattern; otherwise a phase with two
    // patterns would count its conditions twice.
    zero = 0;
    // A phase holds ten conditions: a model below -10 lists the ten stored.
    for (int c = 1; c <= -m && c <= job::kMaxShiftConditions; ++c) {
      const auto& q = ms.Shift_Condition_List[static_cast<std::size_t>(c - 1)].N;
      // Counts conditions whose h, k and l coefficients are all zero. Of the conditions 0 0 0, 1 0
      // 0 and 0 0 0, the result is 2; the remaining two numbers of a condition are not looked at.
      if (q[0] == 0 && q[1] == 0 && q[2] == 0) ++zero;
      // Condition c takes its value and code from slot kShiftModel1 - 1 + c, so the first
      // condition uses kShiftModel1 itself.
      out(L, "   " + I(q[0], 3) + "H + " + I(q[1], 3) + "K + " + I(q[2], 3) + "L = " + I(q[3], 3) + "n +/- " +
                 I(q[4], 3) + " ; " +
                 "   Shift-param:" + F(job::Phase_Slot(k, n, (job::phase_slot::kShiftModel1 - 1) + c).Value, 12, 5) +
                 "  Code: " + F(job::Phase_Slot(k, n, (job::phase_slot::kShiftModel1 - 1) + c).Code, 10, 3));
    }
  }
}

}  // namespace refine::setup
