// Per-phase lines after the profile parameters: the propagation vectors with
// their -K flags, the soft distance, angle and moment constraints with the
// symbols of their operators; and, per pattern, the halfwidth copies, the
// work tensor, the plot limits, the anomalous-dispersion column and the
// initial magnetic form factors of multipolar atoms.
#include <cmath>
#include <cstdlib>
#include <string>

#include "foundations/strings_scanner.h"
#include "refine/codes/codes.h"
#include "refine/job/job_front_end.h"
#include "refine/names/names.h"
#include "refine/scattering/scattering.h"
#include "refine/setup/setup.h"
#include "refine/setup/setup_detail.h"
#include "spacegroups/symmetry_kvector.h"

namespace refine::setup {

using namespace detail;

namespace {

constexpr int L = kListingUnit;
constexpr int S = kSummaryUnit;

// The symbol is padded on the left to 14 characters, the hexagonal length, so a cubic symbol of 10
// gets four blanks in front. An unknown code prints number 0.
std::string operator_line(int code, const std::array<float, 3>& t) {
  int it = 0;
  const std::string symbol = Constraint_Operator_Symbol(code, it);
  std::string padded = symbol.size() < 14 ? std::string(14 - symbol.size(), ' ') + symbol : symbol;
  return "     (" + I(it, 2) + ") " + padded + " + {" + F(t[0], 8, 4) + F(t[1], 8, 4) + F(t[2], 8, 4) + "}";
}

// The first j of the reference wavelengths (single precision) below lambda + 0.1.
int wavelength_column(float lambda, std::initializer_list<float> refs, int none) {
  // The references must be in descending order, because the first one below lambda + 0.1 wins. For
  // 1.5406 the limit is 1.6406: 2.28962 and 1.93597 are too long and 1.54051 fits, so the result
  // is 3. When no reference fits, the caller's value for none comes back.
  int j = 1;
  for (float r : refs) {
    if (r < lambda + 0.1f) return j;
    ++j;
  }
  return none;
}

}  // namespace

// Works out the flags for the whole list first and prints afterwards, since a line needs the final
// state of its vector. The flags stay in the shared set-up state under the vector's number from 1,
// and element 0 is not touched. A phase without vectors leaves its flags as they were.
void Write_Propagation_Vectors(int k) {
  job::Phase_Control& pc = job::Phase(k);
  Setup_State& st = State();
  const int nk = pc.Nvk;
  if (nk == 0) return;
  // The flag arrays and the loops are bound by nv, while the printed totals show the requested nk.
  // A negative count gives nv = 0 and empty loops.
  const int nv = std::clamp(nk, 0, kMaxVectorsOfPhase);
  if (nk > kMaxVectorsOfPhase)
    out(L, " => WARNING! Only the first" + I(kMaxVectorsOfPhase, 3) + " propagation vectors of phase" + I(k, 3) +
               " are kept");
  auto& used = st.Vector_Used[static_cast<std::size_t>(k - 1)];
  auto& minus = st.Vector_Minus_K[static_cast<std::size_t>(k - 1)];
  const std::string letter = codes::Phase_Areas(k).Space_Group.Lattice_Type.str();
  for (int j = 1; j <= nv; ++j) {
    // Every kept vector starts as used, and the block below takes back the superfluous ones. Both
    // flags are written in the same pass, so a second call for the phase starts fresh for these
    // vectors.
    used[static_cast<std::size_t>(j)] = true;
    const auto& kv = codes::Vector(k, j).K;
    minus[static_cast<std::size_t>(j)] =
        tavelox::symmetry::Minus_K_Test({kv[0].Value, kv[1].Value, kv[2].Value}, letter.empty() ? "P" : letter);
  }
  // With 'Y' the second half of the list holds the negatives of the first. The split uses nk and
  // not the clamped nv, because cutting the list must not move its middle: for nk = 4 the
  // negatives are numbers 3 and 4. Dropping vectors from that half alone keeps the original k in
  // use.
  if (pc.Nvk_Negative == 'Y')
    for (int j = nk / 2 + 1; j <= nv; ++j)
      if (minus[static_cast<std::size_t>(j)]) used[static_cast<std::size_t>(j)] = false;
  blank(L);
  if (pc.Nvk_Negative == 'N') {
    out(L, " => Number of propagation vectors [K] = " + I(nk, 3));
  } else {
    // (/,a,/) then (/,a,i3,a): the count and its caveat share one record.
    out(L, " => The list of [K] vectors has been augmented with [-K]");
    blank(L);
    blank(L);
    out(L, " => Number of propagation vectors [K]+[-K] = " + I(nk, 3) +
               " -> The effective number may be lower if some Ks are equivalent to -K");
  }
  for (int j = 1; j <= nv; ++j) {
    const auto& kv = codes::Vector(k, j).K;
    std::string line = " => Vector [K]: " + I(j, 3) + F(kv[0].Value, 8, 4) + F(kv[1].Value, 8, 4) + F(kv[2].Value, 8, 4);
    // The vector is marked but not removed, so the numbers in the listing still agree with those
    // that atoms refer to.
    if (!used[static_cast<std::size_t>(j)]) line += " -> Not used (eq. to a previous k-vector)";
    out(L, line);
    out(L, "          Code: " + I(j, 3) + F(kv[0].Code, 8, 2) + F(kv[1].Code, 8, 2) + F(kv[2].Code, 8, 2));
  }
}

// The headings depend on the requested counts and the rows on the records that exist. The listing
// gets every distance and angle with its symmetry operators, while the summary gets the bare line
// and a pointer to the listing.
void Write_Soft_Constraints(int k) {
  const job::Phase_Control& pc = job::Phase(k);
  const job::Phase_Symmetry_Data& sd = job::Job().Phase_Areas.Symmetry[static_cast<std::size_t>(k - 1)];
  const std::string header = "    ITnum  Rotation part       Associated Translation";
  // Takes the smaller of the count and the stored records, so a count that is larger than the list
  // cannot index past its end. Angles and moments are treated the same way.
  const int ndis = std::min<int>(pc.Dis, static_cast<int>(sd.Distances.size()));
  if (pc.Dis != 0) {
    blank(L);
    out(L, " => Constraints on distances for phase" + I(k, 3));
    blank(L);
    out(S, " => Constraints on distances for phase" + I(k, 3));
    for (int i = 0; i < ndis; ++i) {
      const job::Distance_Restraint& d = sd.Distances[static_cast<std::size_t>(i)];
      const std::string line = "    Distance between " + d.At1.str() + " and " + d.At2.str() + " is " +
                               F(d.DIST, 9, 5) + " with standard error: " + F(d.SIGMA, 9, 5);
      out(L, line);
      out(L, " -> The following operation will be applied to the second atom:");
      out(L, header);
      out(L, operator_line(d.ITnum, d.T));
      out(S, line);
    }
    out(S, "    (See output file *.OUT for symmetry details)");
  }
  const int nang = std::min<int>(pc.Ang, static_cast<int>(sd.Angles.size()));
  if (pc.Ang != 0) {
    blank(L);
    out(L, " => Constraints on angles for phase" + I(k, 3));
    blank(L);
    out(S, " => Constraints on angles for phase" + I(k, 3));
    for (int i = 0; i < nang; ++i) {
      const job::Angle_Restraint& a = sd.Angles[static_cast<std::size_t>(i)];
      const std::string line = "    Angle between atoms " + a.At1.str() + ", " + a.At2.str() + " and " + a.At3.str() +
                               " is " + F(a.ANGLE, 9, 5) + " with standard error: " + F(a.SIGMA, 9, 5);
      out(L, line);
      out(L, " -> The following operation will be applied to the second and third atoms:");
      out(L, header);
      out(L, operator_line(a.ITnum, a.T1));
      // An angle has two operators, one for the second and one for the third atom, each with its
      // own translation. The first atom stays where it is.
      out(L, operator_line(a.ITnum2, a.T2));
      out(S, line);
    }
    out(S, "    (See output file *.OUT for symmetry details)");
  }
  const int nmom = std::min<int>(pc.Mom, static_cast<int>(sd.Moments.size()));
  if (pc.Mom != 0) {
    // Moment constraints have no operator lines, so the same text goes to both units.
    for (int u : {L, S}) {
      blank(u);
      out(u, " => Constraints on magnetic moments for phase" + I(k, 3));
      blank(u);
    }
    for (int i = 0; i < nmom; ++i) {
      const job::Moment_Restraint& m = sd.Moments[static_cast<std::size_t>(i)];
      const std::string line = "    Moment of " + m.Species.str() + " is " + F(m.Value, 8, 3) +
                               " with standard error: " + F(m.Sigma, 8, 5);
      for (int u : {L, S}) {
        out(u, line);
        blank(u);
      }
    }
  }
}

// The halfwidth copy is kept per pattern and the work tensor just once. Each call overwrites what
// the previous phase left there, so a reader has to use them before the next phase is prepared.
void Copy_Phase_Halfwidths(int k, int n) {
  Setup_State& st = State();
  Halfwidth_Copy& h = st.Halfwidths[static_cast<std::size_t>(n - 1)];
  h.UVW1 = {job::Phase_Slot(k, n, job::phase_slot::kU).Value, job::Phase_Slot(k, n, job::phase_slot::kV).Value,
            job::Phase_Slot(k, n, job::phase_slot::kW).Value};
  // Without its own values for the second wavelength, UVW2 repeats UVW1. Readers can then use UVW2
  // without looking at the flag, but UVW1 has to be filled first.
  h.UVW2 = job::Pattern(n).Lambda2_UVW_Given == 1
               ? std::array<float, 3>{job::Phase_Slot(k, n, job::phase_slot::kULambda2).Value,
                                      job::Phase_Slot(k, n, job::phase_slot::kVLambda2).Value,
                                      job::Phase_Slot(k, n, job::phase_slot::kWLambda2).Value}
               : h.UVW1;
  // For other values of Npr the members X and Y are not written and still hold what an earlier
  // phase or the reset left.
  if (job::Phase_Pattern(k, n).Npr == 7) {
    h.X = job::Phase_Slot(k, n, job::phase_slot::kX).Value;
    h.Y = job::Phase_Slot(k, n, job::phase_slot::kY).Value;
  }
  Mat3<float>& t = st.Work_Tensor;
  // The six parameters that follow W (slots 6..11, the reciprocal metric).
  t[0][0] = job::Phase_Slot(k, n, job::phase_slot::kCellA).Value;
  t[1][1] = job::Phase_Slot(k, n, job::phase_slot::kCellB).Value;
  t[2][2] = job::Phase_Slot(k, n, job::phase_slot::kCellC).Value;
  // The off-diagonal terms come in the order 23, 13, 12, so kCellD belongs to [1][2] and kCellF to
  // [0][1]. The lower triangle is not filled here.
  t[1][2] = job::Phase_Slot(k, n, job::phase_slot::kCellD).Value;
  t[0][2] = job::Phase_Slot(k, n, job::phase_slot::kCellE).Value;
  t[0][1] = job::Phase_Slot(k, n, job::phase_slot::kCellF).Value;
}

// Fits the plot window of a pattern to the measured range, less an excluded region at either end.
// The result replaces Plot_Xmin and Plot_Xmax in the pattern's own record, so a second call starts
// from the adjusted window.
void Set_Plot_Limits(int n) {
  job::Pattern_Control& p = job::Pattern(n);
  float start = p.Thmin, end = p.Thmax;
  const int nex = std::clamp(p.Nex, 0, static_cast<int>(p.Excl_Low.size()));
  if (nex > 0) {
    // An excluded region that covers the first point moves the start to its upper edge: with Thmin
    // = 10 and a first region from 0 to 12 the plot starts at 12. The first and the last region
    // alone are examined, so the regions are expected in ascending order.
    if (p.Excl_High[0] > p.Thmin && p.Thmin >= p.Excl_Low[0]) start = p.Excl_High[0];
    const std::size_t e = static_cast<std::size_t>(nex - 1);
    // The mirror case at the far end: with Thmax = 120 and a last region from 110 to 180 the plot
    // ends at 110.
    if (p.Thmax > p.Excl_Low[e] && p.Excl_High[e] >= p.Thmax) end = p.Excl_Low[e];
  }
  float& A = p.Plot_Xmin;
  float& B = p.Plot_Xmax;
  // A window narrower than one percent of Thmax counts as not given, which covers two zeros and
  // reversed limits. With Thmax = 120, anything below 1.2 is replaced by the whole range.
  if (0.01f * p.Thmax > B - A) {
    A = start;
    B = end;
  }
  // A wider window is clipped to the range. A limit of zero or less is taken as not given and gets
  // the range's own end.
  if (A <= 0.0f || A < start) A = start;
  if (B <= 0.0f || B > end) B = end;
}

// Starts from the pattern's column and replaces it for phases with |Irf| = 4 and |Jtyp| of 0, 2 or
// 4, using the wavelength stored for that phase. The five references give columns 1 to 5; a
// wavelength too short for all of them gives 6.
int Phase_Anomalous_Column(int k, int n) {
  const job::Phase_Pattern_Control& pp = job::Phase_Pattern(k, n);
  const int jt = std::abs(pp.Jtyp);
  int column = State().Anomalous_Column[static_cast<std::size_t>(n - 1)];
  if ((jt == 0 || jt == 2 || jt == 4) && std::abs(pp.Irf) == 4)
    column = wavelength_column(State().Phase_Wavelength[static_cast<std::size_t>(k - 1)][static_cast<std::size_t>(n - 1)],
                               {2.28962f, 1.93597f, 1.54051f, 0.70926f, 0.55636f}, 6);
  // Brings the 6 for "no reference fits" back to 5, so such wavelengths share the last column. A
  // larger column from the pattern is capped as well.
  return std::min(column, 5);
}

// The halfwidths and plot limits are set for every phase, before the test that may return. Phases
// with |Jbt| = 3, and those with |Jbt| = 2 and no atoms, stop there and get no scattering tables.
void Prepare_Phase_Scattering(int k, int n) {
  const job::Phase_Control& pc = job::Phase(k);
  Copy_Phase_Halfwidths(k, n);
  Set_Plot_Limits(n);
  const int column = Phase_Anomalous_Column(k, n);
  if (std::abs(pc.Jbt) == 3 || (std::abs(pc.Jbt) == 2 && pc.Nat == 0)) return;
  scattering::Set_Scattering_Tables(n, k, pc.Nat, std::abs(job::Pattern(n).Nsc), column,
                                    std::abs(job::Phase_Pattern(k, n).Jtyp));
}

// Closes the phase part of the set-up and returns false at the first step that fails. The order
// matters: the code words are turned into parameters before their count is checked, and fixed
// phases are flagged after that check.
bool Finish_Phase_Stretch() {
  bool laue = false;
  for (int n = 1; n <= job::kMaxPatterns; ++n) laue = laue || job::Pattern(n).Uni == 10;
  if (laue) {
    // The service is optional and is asked for only when some pattern has Uni equal to 10. The
    // test must come before the call, since the program may not provide it.
    if (!Services().Laue_Wavelength_Setup) {
      job::Stop_Warning_Message(" The routine Laue_Wavelength_Setup is not available in this program: the run cannot go on", 1);
      return false;
    }
    Services().Laue_Wavelength_Setup();
  }
  codes::Codewords_To_Parameters();
  // The conversion above returns nothing that is tested here; its outcome is read from the
  // scanner's shared error code, so no other use of the scanner should come between the two.
  if (tavelox::strings::FindFMT_Error_Code > 0) {
    job::Write_Screen_Line(" => W A R N I N G : error after modifying codes! ");
    return false;
  }
  if (!names::Check_Codes_Within_Count()) return false;
  codes::Flag_Fixed_Structure_Phases();
  return true;
}

// Prints a table of 100 values for each atom of the phase with one of the six listed species. It
// returns false at the first atom whose service is absent, by which time the tables of the atoms
// before it are already written.
bool Write_Initial_Form_Factors(int k, int n) {
  const Setup_Services& s = Services();
  const int off = atom_offset(k);
  for (int i = 1; i <= atom_count(k); ++i) {
    // i counts within the phase, while g is the atom's number over all phases. The atom record,
    // the species table and the services are all addressed with g.
    const int g = off + i;
    const job::Atom_Record& a = job::Atom(g);
    const bool mpol = a.Species == "MPOL";
    if (!(mpol || a.Species == "MULT" || a.Species == "DIPO" || a.Species == "QUAD" || a.Species == "HXAP" ||
          a.Species == "DISP"))
      continue;
    // The check is made per atom and for the service that this atom needs, so a phase without MPOL
    // atoms runs without the multipole service.
    if ((mpol && !s.Multipole_Form_Factor_Value) || (!mpol && !s.Atom_Form_Factor_Value)) {
      job::Stop_Warning_Message(" The form factor of atom " + str(a.Label.trimmed()) + " (" + str(a.Species.trimmed()) +
                                    ") needs " +
                                    (mpol ? "Magnetic_Form_Factor_Jl" : "Multipole_Radial_Integrals") +
                                    ", which is not available in this program",
                                1);
      return false;
    }
    blank(L);
    out(L, " => Initial magnetic form-factor for atom: " + a.Label.str() + "  " + a.Species.str());
    out(L, "    100 values starting at sinTheta/Lambda=0.01 and ending at sinTheta/Lambda=1.00 (step=0.01): ");
    blank(L);
    std::string line;
    // The loop counts integers and derives sl from q, so rounding errors do not pile up over the
    // steps. The services receive the square of sl: q = 50 gives 0.5 and passes 0.25.
    for (int q = 1; q <= 100; ++q) {
      const float sl = 0.01f * static_cast<float>(q);
      // The multipole index of an MPOL atom in this pattern is kept (negative)
      // with its magnetic species.
      const int multipole = job::Species_Table(n).Atom_Magnetic_Species[static_cast<std::size_t>(g - 1)];
      const float f = mpol ? s.Multipole_Form_Factor_Value(n, multipole, g, sl * sl) : s.Atom_Form_Factor_Value(n, g, sl * sl);
      line += F(f, 12, 5);
      // Ten values go on a line. Since 100 is a multiple of 10, the last line is written inside
      // the loop and nothing is left over.
      if (q % 10 == 0) {
        out(L, line);
        line.clear();
      }
    }
  }
  return true;
}

}  // namespace refine::setup
