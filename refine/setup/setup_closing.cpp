// Reflections of each phase and pattern and the closing checks of the run
// set-up: the dispatch by Cry and Irf to the installed generators and
// readers, the listing of a block (headers at list positions 1, 61, 121 ...),
// the Lorentz factor times multiplicity (once per row), the hole test of the
// normal matrix in one pass over the refinable items, the zero-count repair,
// the capacity test and the flipping-ratio rescale.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "refine/codes/codes_walk.h"
#include "refine/job/job_front_end.h"
#include "refine/setup/setup.h"
#include "refine/setup/setup_detail.h"

namespace refine::setup {

using namespace detail;

namespace {

// The function-local static is built at the first call, so code that installs services during
// start-up of another source file still finds a constructed object. Every call hands back the same
// one.
Setup_Services& services_storage() {
  static Setup_Services s;
  return s;
}

// A service that is not installed: the run stops naming it.
bool missing(std::string_view routine) {
  // The result is false in each case, so a caller can write "return missing(...)" and pass the
  // failure up in one step.
  job::Stop_Warning_Message(" The routine " + str(routine) + " is not available in this program: the run cannot go on",
                            1);
  return false;
}

// The stored count is clamped before use, so loops and array indexes built on it stay within
// 0..kMaxPatterns whatever the job holds.
int npatt() { return std::clamp(job::Job().Sizes.NPATT, 0, job::kMaxPatterns); }
int nph() { return std::clamp(job::Job().Control.Nph, 0, job::kMaxPhases); }
// Gives the number of rows in REFS, or 0 while it is unallocated; the value is both the limit
// handed to the generators and readers and the cap on the rows listed.
std::size_t max_reflections() {
  const auto& refs = job::Job().Arrays.REFS;
  return refs.allocated() ? refs.extent(0) : 0;
}

}  // namespace

Setup_Services& Services() noexcept { return services_storage(); }

// Cry is tested before Irf, so with Cry 4 the reflections are generated whatever Irf says. True
// also covers a pattern whose flag is not 1, for which the Irf 0, -1, 1, 2 and 3 branches do
// nothing. False means a service is not installed or the Irf value is unknown.
bool Obtain_Phase_Reflections(int phase, int pattern) {
  job::Job_Data& j = job::Job();
  Setup_Services& s = Services();
  const int irf = job::Phase_Pattern(phase, pattern).Irf;
  const int max_refl = j.Sizes.MaxREFLX;
  const bool refined = j.Sizes.Pattern_Flag[static_cast<std::size_t>(pattern - 1)] == 1;
  if (j.Control.Cry == 4) {
    if (!s.Generate_Reflections_Dmin) return missing("Generate_Reflections_Dmin");
    // A simulation reads no data: the wavelength it generates with (the
    // single-crystal line's, else the pattern's) is the phase's data
    // wavelength, for its extinction, its anomalous terms and its file.
    job::Phase_Pattern_Control& pp = job::Phase_Pattern(phase, pattern);
    // Written as a negated comparison so that a NaN is replaced as well as zero and negative
    // values; a positive Lambda already present is kept.
    if (!(pp.Lambda > 0.0f))
      pp.Lambda = j.Control.SX_Lambda > 0.0f ? j.Control.SX_Lambda : job::Pattern(pattern).Lambda1;
    State().Phase_Wavelength[static_cast<std::size_t>(phase - 1)][static_cast<std::size_t>(pattern - 1)] = pp.Lambda;
    // Nor does it read a data kind: when the single-crystal line gives
    // flipping ratios, they are the data of the phases that have them (the
    // combined nuclear and magnetic kind); any other phase simulates its
    // intensities.
    if (job::Phase(1).itypd == 2 && std::abs(job::Phase(phase).Jbt) == 10) pp.Itypdata = 2;
    // The service receives a pointer to this local copy, which is valid during the call alone and
    // must not be kept. A null pointer tells it that no matrix was given.
    const Mat3<float> ub = j.Control.UB_Matrix;
    s.Generate_Reflections_Dmin(max_refl, phase, j.Control.UB_Given ? &ub : nullptr);
    return true;
  }
  if (irf == 0 || irf == -1) {
    if (!refined) return true;
    job::Write_Screen_Line_Value(" => Generating reflections for pattern: ", pattern, 0.0f, 1);
    job::Write_Screen_Line_Value("                          Phase number: ", phase, 0.0f, 1);
    if (!s.Generate_Phase_Reflections) return missing("Generate_Phase_Reflections");
    s.Generate_Phase_Reflections(pattern, max_refl, phase);
    return true;
  }
  // Irf -1 was taken by the branch above, so of the two signs of 1 just the positive one leads to
  // reading, while 2 and 3 are read with either sign.
  if (std::abs(irf) == 2 || std::abs(irf) == 3 || irf == 1) {
    if (!refined) return true;
    job::Write_Screen_Line_Value(" => Reading reflections for pattern: ", pattern, 0.0f, 1);
    job::Write_Screen_Line_Value("                       Phase number: ", phase, 0.0f, 1);
    if (!s.Read_Phase_Reflections) return missing("Read_Phase_Reflections");
    s.Read_Phase_Reflections(pattern, max_refl, phase);
    return true;
  }
  if (std::abs(irf) == 4) {
    // This branch does not look at the pattern flag: intensities are read even when the pattern is
    // not marked as refined.
    if (job::Pattern(pattern).Uni == 10) {
      if (!s.Read_Laue_Intensities) return missing("Read_Laue_Intensities");
      s.Read_Laue_Intensities(pattern, phase);
    } else {
      if (!s.Read_Integrated_Intensities) return missing("Read_Integrated_Intensities");
      s.Read_Integrated_Intensities(pattern, phase);
    }
    return true;
  }
  job::Stop_Warning_Message(" Illegal IRF value ", 1);
  return false;
}

// Blocks of successive phases lie end to end in one list per pattern, with rows counted from 1.
// With Nrefl of 40 and 25, phase 2 gets first 41 and last 65. A phase without reflections gets
// last = first - 1, so loops over it do not run; negative counts are taken as 0.
void Phase_Reflection_Range(int phase, int pattern, int& first, int& last) {
  int before = 0;
  for (int k = 1; k < phase; ++k) before += std::max(0, job::Phase_Pattern(k, pattern).Nrefl);
  first = before + 1;
  last = before + std::max(0, job::Phase_Pattern(phase, pattern).Nrefl);
}

// Does two jobs: it prints the block when Ls1 is 1, and in every case it then scales column 3. The
// second job means the call cannot be dropped just because no listing is wanted.
void List_Phase_Reflections(int phase, int pattern) {
  job::Job_Data& j = job::Job();
  auto& a = j.Arrays;
  int first = 0, last = 0;
  Phase_Reflection_Range(phase, pattern, first, last);
  // Rows beyond the arrays are not there to list or scale.
  last = static_cast<int>(std::min<long long>(last, static_cast<long long>(max_reflections())));
  if (last < first || !a.REFS.allocated() || a.REFS.extent(2) < static_cast<std::size_t>(pattern)) return;
  const std::size_t n = static_cast<std::size_t>(pattern - 1);
  const int npr = job::Phase_Pattern(phase, pattern).Npr;
  const bool vectors = job::Phase(phase).Nvk > 0;
  if (job::Pattern(pattern).Ls1 == 1) {
    for (int jr = first; jr <= last; ++jr) {
      const std::size_t r = static_cast<std::size_t>(jr - 1);
      // The test uses the row in the pattern's whole list, not the position within the block, so a
      // block starting at row 41 prints its first heading before row 61.
      if ((jr - 1) % 60 == 0) {
        if (npr != 7)
          out(kListingUnit, vectors ? "(1No.  Code    H   K   L  IVK    Mult      Hw      2theta/TOF       L-factor    d-spacing      TOF_alpha      TOF_Beta"
                                    : "1No.  Code    H   K   L   Mult       Hw     2theta/TOF       L-factor    d-spacing      TOF_alpha      TOF_Beta");
        else
          out(kListingUnit, vectors ? "1No.  Code    H   K   L  IVK    Mult     Hw     2theta/TOF       L-factor       HwL       HwG     ETA "
                                    : "1No.  Code    H   K   L   Mult      Hw    2theta/TOF       L-factor       HWL       HWG     ETA ");
        blank(kListingUnit);
      }
      // The word packs l, k and h in one byte each, stored as index + 128, so an index can run
      // from -128 to 127. For example 25329791 splits into 127, 128 and 130, giving l = -1, k = 0,
      // h = 2, with code 1 above them. The sign of the word is dropped first, after widening,
      // because the most negative int has no positive counterpart.
      const long long word = std::llabs(static_cast<long long>(a.IREFS(r, n)));
      const int l = static_cast<int>(word & 255) - 128;
      const int k = static_cast<int>((word >> 8) & 255) - 128;
      const int h = static_cast<int>((word >> 16) & 255) - 128;
      // Three bits are kept, so the code lies between 0 and 7.
      const int code = static_cast<int>((word >> 24) & 7);
      std::string row = " " + I(jr, 4) + I(code, 4) + "   " + I(h, 4) + I(k, 4) + I(l, 4);
      const int ivk = a.IHKL(r, n), mult = a.MLT(r, n);
      // The two layouts with IVK divide the same eleven characters differently, 6 + 5 or 5 + 6, to
      // follow their headings.
      if (!vectors)
        row += I(mult, 6);
      else if (npr != 7)
        row += I(ivk, 6) + I(mult, 5);
      else
        row += I(ivk, 5) + I(mult, 6);
      row += F(a.REFS(r, 0, n), 12, 3) + F(a.REFS(r, 1, n), 12, 3) + F(a.REFS(r, 2, n), 14, 4);
      if (npr != 7)
        row += F(a.REFS(r, 3, n), 14, 4) + F(a.REFS(r, 4, n), 14, 4) + F(a.REFS(r, 5, n), 14, 4);
      else
        row += F(a.HALFL(r, n), 8, 3) + F(a.HALFG(r, n), 8, 3) + F(a.GAM(r, n), 8, 3);
      out(kListingUnit, row);
    }
  }
  // Column 3 becomes the Lorentz factor times the multiplicity: one step, once per row.
  for (int jr = first; jr <= last; ++jr) {
    // This must follow the listing, which prints column 3 before the multiplication. The change is
    // made in place: a factor of 2.5 with multiplicity 8 becomes 20, and a second call on the same
    // rows would make it 160.
    const std::size_t r = static_cast<std::size_t>(jr - 1);
    a.REFS(r, 2, n) *= static_cast<float>(a.MLT(r, n));
  }
}

// ---------------------------------------------------------------------------
// The hole test.
// ---------------------------------------------------------------------------
namespace {

// Visits every refinable item in the order of the search: for each pattern
// its global slots then the phase slots of every phase; the atom slots phase
// by phase; the propagation vectors; the domain populations (of the phases
// with a domain set). visit(p, phase of an atom item or 0) returns true to
// stop the walk.
template <class Visit>
void walk_items(Visit&& visit) {
  // The flag is shared by all callbacks. A For_Each call that goes on after the visitor has asked
  // to stop finds it set and passes no further items, and the loops below test it before starting
  // another phase or pattern.
  bool stopped = false;
  auto item_of = [&](int atom_phase) {
    return [&stopped, &visit, atom_phase](const codes::Refinable_Item& item) {
      if (!stopped && visit(item.Stored_Number(), atom_phase)) stopped = true;
    };
  };
  const int np = npatt(), nf = nph();
  for (int n = 1; n <= np && !stopped; ++n) {
    codes::For_Each_Pattern_Slot_Item(n, item_of(0));
    for (int k = 1; k <= nf && !stopped; ++k) codes::For_Each_Phase_Slot_Item(k, n, item_of(0));
  }
  // Atom items are the ones passed on with their phase number; the others carry 0, which keeps
  // them out of the per-phase atom counts.
  for (int k = 1; k <= nf && !stopped; ++k) codes::For_Each_Atom_Item(k, item_of(k));
  for (int k = 1; k <= nf && !stopped; ++k) codes::For_Each_Vector_Item(k, item_of(0));
  for (int k = 1; k <= nf && !stopped; ++k)
    if (job::Phase(k).MagDom_Set != 0) codes::For_Each_Domain_Item(k, item_of(0));
}

}  // namespace

// One walk marks each parameter number that some item carries, and the unmarked numbers are
// returned in ascending order. As a side effect it resets and refills Refined_Atom_Parameters,
// even when there are no parameters.
std::vector<int> Find_Parameter_Holes() {
  Setup_State& st = State();
  st.Refined_Atom_Parameters.fill(0);
  const int npar = job::Job().Control.Refined_Parameter_Count;
  std::vector<int> holes;
  if (npar <= 0) return holes;
  std::vector<char> found(static_cast<std::size_t>(npar) + 1, 0);
  int left = npar;
  walk_items([&](int p, int atom_phase) {
    // Numbers outside 1..npar and repeats are passed over, so left falls once per distinct
    // parameter and reaches 0 exactly when there is no hole.
    if (p < 1 || p > npar || found[static_cast<std::size_t>(p)]) return false;
    found[static_cast<std::size_t>(p)] = 1;
    // The first item met decides the count. A parameter shared by atoms of phases 1 and 2 counts
    // for phase 1, and one already met in a pattern or phase slot counts for no phase.
    if (atom_phase > 0) ++st.Refined_Atom_Parameters[static_cast<std::size_t>(atom_phase - 1)];
    return --left == 0;
  });
  for (int p = 1; p <= npar; ++p)
    if (!found[static_cast<std::size_t>(p)]) holes.push_back(p);
  return holes;
}

// Walks the items afresh for each parameter and stops at its first match, which gives the same
// holes and the same atom counts as the single pass, at the cost of up to one full walk per
// parameter.
std::vector<int> Find_Parameter_Holes_Naive() {
  Setup_State& st = State();
  st.Refined_Atom_Parameters.fill(0);
  const int npar = job::Job().Control.Refined_Parameter_Count;
  std::vector<int> holes;
  for (int p = 1; p <= npar; ++p) {
    bool hit = false;
    walk_items([&](int q, int atom_phase) {
      if (q != p) return false;
      hit = true;
      if (atom_phase > 0) ++st.Refined_Atom_Parameters[static_cast<std::size_t>(atom_phase - 1)];
      return true;
    });
    if (!hit) holes.push_back(p);
  }
  return holes;
}

bool Hole_Test() {
  // Returning here also leaves Refined_Atom_Parameters as it was, since the search that resets it
  // is not run.
  if (std::abs(job::Job().Control.Cry) >= 2) return true;
  const std::vector<int> holes = Find_Parameter_Holes();
  // Every hole is reported before the run is stopped, so the user sees the full list at once.
  for (int p : holes) {
    job::Write_Screen_Line_Value(" => Hole in the matrix!, missing element:", p, 0.0f, 1);
    out(kListingUnit, " => Hole in the matrix!, element " + I(p, 3) + "in the Normal matrix is missing");
  }
  if (!holes.empty()) {
    job::Stop_Warning_Message(" Hole(s) in the Normal Matrix ", 1);
    return false;
  }
  return true;
}

void Zero_Count_Test() {
  job::Job_Data& j = job::Job();
  if (j.Control.Cry != 0) return;
  auto& a = j.Arrays;
  if (!a.Y.allocated() || !a.VAR.allocated() || !a.TXV.allocated()) return;
  for (int n = 1; n <= npatt(); ++n) {
    if (j.Files.Int[static_cast<std::size_t>(n - 1)]) continue;
    const std::size_t c = static_cast<std::size_t>(n - 1);
    // A pattern may have no column in one of the arrays; it is skipped as a whole.
    if (a.Y.extent(1) <= c || a.VAR.extent(1) <= c || a.TXV.extent(1) <= c) continue;
    const int npts = static_cast<int>(std::min<long long>(j.Sizes.NPTS[c], static_cast<long long>(a.Y.extent(0))));
    for (int i = 1; i <= npts; ++i) {
      const std::size_t r = static_cast<std::size_t>(i - 1);
      // Negative variances are caught too. After the repair the variance is far above the limit,
      // so running the test again leaves the point alone.
      if (a.VAR(r, c) <= 1.0e-6f) {
        out(kListingUnit, " => Zero counts at step no." + I(i, 7) + " at 2theta/TOF/E(KeV): " + F(a.TXV(r, c), 14, 4) +
                              "  Intensity fixed to 1.0 and variance to 1E6");
        a.Y(r, c) = 1.0f;
        a.VAR(r, c) = 1.0e6f;
      }
    }
  }
}

void Rescale_By_Flipping_Ratios(int pattern, const Flipping_Ratios& ratios) {
  job::Job_Data& j = job::Job();
  const int npar = j.Control.Refined_Parameter_Count;
  for (int k = 1; k <= nph(); ++k) {
    if (job::Phase_Pattern(k, pattern).Irf != 4) continue;
    const float R = ratios[static_cast<std::size_t>(k - 1)];
    // Only a change of more than 50 percent either way is applied: 1.4 is ignored, 1.6 and 0.4 are
    // used. The negated form also skips a NaN.
    if (!(std::fabs(R - 1.0f) * 100.0f > 50.0f)) continue;
    const int jbt = job::Phase(k).Jbt;
    // With number 0 the scale is not refined, so the correction goes into the atom parameters
    // instead. Without refined parameters the other branch is taken.
    if (job::Phase_Slot(k, pattern, job::phase_slot::kScale).Number == 0 && npar != 0) {
      if (R <= 0.0f) continue;
      // The square root is used because the parameters enter the intensity through its square: R =
      // 4 doubles them. The test above keeps zero and negative ratios out of the root.
      const float f = std::sqrt(R);
      const bool all = jbt == 1 || jbt == 10;
      const bool two = jbt == -1 || jbt == -10;
      if (!all && !two) continue;
      const int off = atom_offset(k);
      for (int i = 1; i <= atom_count(k); ++i) {
        job::Atom_Record& a = job::Atom(off + i);
        if (a.N_t != 1 && a.N_t != 3) continue;
        for (int s = 6; s <= 11; ++s) {
          // Slots are numbered from 1. Jbt 1 or 10 scales slots 6 to 11, while -1 or -10 scales 6
          // and 9 alone, and in both cases just those with a nonzero entry in N.
          if (two && s != 6 && s != 9) continue;
          if (a.N[static_cast<std::size_t>(s - 1)] != 0) a.P[static_cast<std::size_t>(s - 1)] *= f;
        }
      }
    } else if (std::abs(jbt) != 1) {
      // The scale factors of integrated intensities: Scale1..Scale24.
      namespace ps = job::phase_slot;
      for (int s = ps::kScale1; s <= ps::kScale24; ++s) {
        // The loop spans the whole run of slot numbers, and these ranges keep out any slot in
        // between that is not a scale factor.
        const bool scale_slot = s <= ps::kScale5 || s == ps::kScale6 || (s >= ps::kScale7 && s <= ps::kScale21) ||
                                (s >= ps::kScale22 && s <= ps::kScale24);
        if (scale_slot && job::Phase_Slot(k, pattern, s).Number != 0) job::Phase_Slot(k, pattern, s).Value *= R;
      }
    }
  }
}

bool Closing_Pass() {
  job::Job_Data& j = job::Job();
  bool flipping = false;
  for (int n = 1; n <= npatt(); ++n) {
    // Sums are kept in 64 bits so that adding the counts of many phases cannot overflow before the
    // capacity test.
    long long refl = 0, obs = 0;
    for (int k = 1; k <= nph(); ++k) {
      job::Phase_Pattern_Control& pp = job::Phase_Pattern(k, n);
      refl += std::max(0, pp.Nrefl);
      obs += std::max(0, pp.Nrefl_Int);
      // Phases with Jbt 2 or -2 are forced to Irf 2 here, and so never ask for the flipping-ratio
      // step.
      if (std::abs(job::Phase(k).Jbt) == 2) {
        if (pp.Irf != 2) pp.Irf = 2;
      } else if (pp.Irf == 4 && j.Control.Cry != 4) {
        flipping = true;
      }
    }
    // Reflections, observations and points must together stay strictly below MaxPOINT. With 10000
    // places, 300 reflections and 200 observations, 9499 points pass and 9500 stop the run.
    if (static_cast<long long>(j.Sizes.MaxPOINT) - refl - obs <= j.Sizes.NPTS[static_cast<std::size_t>(n - 1)]) {
      job::Stop_Warning_Message(" Too many reflections or too many points! ", 1);
      return false;
    }
    // The simulation runs after the capacity test has passed, and just for a single-pattern job
    // without magnetic domains. The array it fills is handed straight to the rescaling, indexed by
    // phase - 1.
    if (flipping && !j.Control.Any_Magnetic_Domains && j.Sizes.NPATT < 2 && job::Pattern(n).Uni != 10) {
      if (!Services().Simulate_Flipping_Ratios) return missing("Simulate_Flipping_Ratios");
      Flipping_Ratios r{};
      Services().Simulate_Flipping_Ratios(n, r);
      Rescale_By_Flipping_Ratios(n, r);
    }
  }
  return true;
}

}  // namespace refine::setup
