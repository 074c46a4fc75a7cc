// The close of one least-squares cycle: the output switches, the shifts of
// every refined item in the order of the road (per phase its atoms, then its
// magnetic and phase items; then the global items of each pattern), the
// general linear restraints, the out-of-limits report and chi2, the phase
// R-factors and the re-estimated Fourier-filtered backgrounds.
#include <cmath>
#include <string>
#include <vector>

#include "foundations/core_intrinsics.h"
#include "foundations/textio_format.h"
#include "refine/cycle/cycle.h"
#include "refine/cycle/cycle_internal.h"
#include "refine/cycle/cycle_results_detail.h"
#include "refine/job/job_front_end.h"

namespace refine::cycle {

using namespace detail;

namespace {

// Closes a cycle by running the result blocks in a fixed order and reporting what they find.
// End_Of_Cycle_Results first derives the output switches, then goes through phases, patterns and
// linear restraints, and ends with chi2, phase R-factors and filtered backgrounds. One
// out-of-limits count and one set of recorded flags pass by reference through the phase and
// pattern blocks, so these depend on the order of calls. The linear restraint listing reads values
// that Add_Linear_Restraints stored, so that routine has to run earlier in the cycle.
bool refined_pattern(int n) { return job::Job().Sizes.Pattern_Flag[static_cast<std::size_t>(n - 1)] == 1; }
bool integrated(int n) { return job::Job().Files.Int[static_cast<std::size_t>(n - 1)]; }

void linear_restraints(const Results_Switches& sw) {
  const auto& j = job::Job();
  const int nli = std::min(j.Control.NLI, job::kMaxLinearRestraints);
  const auto& a = j.Arrays;
  const auto& run = Run_Statistics();
  if (sw.out) {
    put(kOut, "(/,/,A,/)", {" ==> GENERAL LINEAR RESTRAINTS:   Val-obs  Val-calc   diff/sigm"});
    for (int k = 1; k <= nli; ++k) {
      const auto& r = j.Linear_Restraints[static_cast<std::size_t>(k - 1)];
      put(kOut, "(A,A,A,2F10.5,F12.5)", {"    Indentifier: ", r.Name.view(), "      ", r.Value, r.Calculated,
                                         safe_div(r.Value - r.Calculated, r.Sigma)});
      const int nt = std::clamp(r.N_Coef, 0, job::kMaxRestraintTerms);
      // The term count goes into the layout text itself.
      std::string layout = "(a,i2,a,  (f10.5,a,f10.5,a))";
      // Characters 8 and 9 of the layout are the two blanks before the inner group. With three
      // terms it becomes (a,i2,a, 3(f10.5,a,f10.5,a)), and each repeat consumes the four items
      // pushed per term below.
      layout.replace(8, 2, tx::fmt_i(nt, 2));
      std::vector<tx::OutItem> items{"    - Equation#", k, " -> "};
      for (int t = 0; t < nt; ++t) {
        const int p = r.Par[static_cast<std::size_t>(t)];
        // Takes the DVX entry off the current value to show the one before the shift, which is
        // what r.Calculated was formed from. The offsets differ because VALX holds parameter p one
        // element further on than the per-parameter arrays do.
        const float before = par(a.VALX, p + 1, 0.0f) - par(a.DVX, p, 0.0f);
        items.push_back(r.Coef[static_cast<std::size_t>(t)]);
        items.push_back("*");
        items.push_back(before);
        items.push_back("+");
      }
      std::string text = tx::write(tx::Format::parse(layout), std::span<const tx::OutItem>(items.data(), items.size()));
      while (!text.empty() && text.back() == ' ') text.pop_back();
      // Each term ends with a plus sign, so the last one is surplus; trailing blanks have to go
      // first for it to be the final character.
      if (!text.empty() && text.back() == '+') text.pop_back();
      text += tx::write("(2(A,F10.5))", {" = ", r.Calculated, "        Obs:", r.Value});
      while (!text.empty() && text.back() == ' ') text.pop_back();
      line(kOut, text);
    }
  }
  // The restraint sum already contains chi2 through its weights, so the printed mean is divided by
  // both the number of restraints and chi2. A sum of 12 over 3 restraints with chi2 = 2 prints 2.
  const float lr = run.Linear_Restraint_Sum, s2 = run.Cycle_Residual_Sum;
  const std::initializer_list<tx::OutItem> items = {
      " => Sum Restraints(linear):", "         Sum{W(Vobs-Vcal)**2}/", nli, " =",
      safe_div(safe_div(lr, static_cast<float>(nli)), run.Cycle_Chi2), " LR/S2 =", safe_div(lr, s2),
      "    LR= Chi2*Sum{W(Vobs-Vcal)**2} =", lr, "    S2=      Sum{w(yobs-ycal)**2} =", s2};
  const char* layout = "(/,A,/,A,I3,A,G12.3,4X,A,F12.5,/,A,G12.3,/,A,G12.3)";
  if (sw.out) put(kOut, layout, items);
  if (sw.final_call) put(kSum, layout, items);
}

}  // namespace

void End_Of_Cycle_Results(int cycle, int convergence_flag) {
  auto& j = job::Job();
  const auto& ctl = j.Control;
  const int npatt = std::clamp(j.Sizes.NPATT, 0, job::kMaxPatterns);
  const int nph = std::clamp(ctl.Nph, 0, job::kMaxPhases);
  const int nref = refined_count();
  // Step 1: labels, flags, counters and switches.
  Results_Switches sw;
  sw.cycle = cycle;
  for (int n = 1; n <= job::kMaxPatterns; ++n)
    sw.labels[static_cast<std::size_t>(n - 1)] =
        n <= npatt && refined_pattern(n) && job::Pattern(n).Iwg == 1 ? "M.L." : "L.S.";
  Recorded_Flags recorded;
  recorded.clear(nref);
  int n_out = 0;
  // The marks and n_out both start from zero in each call, so that the out-of-limits report starts
  // afresh with the cycle.
  if (ctl.Nre != 0 && nref > 0) {
    auto& iana = j.Arrays.IANA;
    for (std::size_t i = 0; i < std::min(static_cast<std::size_t>(nref), iana.size()); ++i) iana(i) = 0;
  }
  // The same condition decides in Calc_Scor whether the serial correlation is computed, so the two
  // should change together.
  sw.final_call = cycle == ctl.NCY || convergence_flag == 123;
  // With NCY = 10 and a nonzero Sho, cycle 3 writes no listing and cycle 10 does; Sho = 0 lists
  // each cycle.
  sw.out = sw.final_call || ctl.Sho == 0;
  sw.rpa = sw.final_call && ctl.Rpa > 0;
  state().Magnetic_Anisotropic_Met = false;
  // Steps 2 to 4.
  if (sw.out) put(kOut, "(' ',120('+'),/,/,A,I4)", {" => CYCLE No.: ", cycle});
  if (convergence_flag == 123) {
    job::Write_Screen_Line(" ");
    job::Write_Screen_Line_Value(" Convergence reached at this CYCLE !!!!: CYCLE No.", cycle, 0.0f, 1);
    // Needs no test of sw.out, because flag 123 makes the call final and a final call sets out.
    put(kOut, "(A,/,A)", {" =>  Convergence reached at this CYCLE !!!!", " =>  Parameter shifts set to zero"});
  }
  if (sw.final_call) {
    put(kSum, "(/,A,/)", {" ==> RESULTS OF REFINEMENT:"});
    put(kSum, "(/,A,I4,/)", {" => No. of fitted parameters: ", nref});
  }
  // Step 5.
  if (ctl.Cry == 0)
    for (int n = 1; n <= npatt; ++n)
      if (refined_pattern(n) && !integrated(n)) Pattern_Agreement_Stats(n);
  // Step 6: phases.
  int atoms_before = 0;
  for (int k = 1; k <= nph; ++k) {
    const auto& pc = job::Phase(k);
    if (!pc.Phase_Excluded) {
      Phase_Atom_Results(k, atoms_before, sw, n_out, recorded);
      const int jb = std::abs(pc.Jbt);
      // Types 10 and 15 count as magnetic only with a nonzero MagMat, while 1 and 5 do without it.
      // The sign of Jbt is removed here and handed to the hook as a separate 0 or 1.
      const bool magnetic = jb == 1 || jb == 5 || ((jb == 10 || jb == 15) && pc.MagMat != 0);
      // ---- Call point of Magnetic_Cycle_Results (the magnetic items of the phase). ----
      if (magnetic && state().Magnetic != nullptr)
        state().Magnetic(pc.Nat, k, atoms_before, n_out, pc.Jbt < 0 ? 1 : 0, sw.out, sw.final_call, recorded);
      for (int n = 1; n <= npatt; ++n)
        if (refined_pattern(n) && job::Phase_Pattern(k, n).Contribution == 1)
          Apply_Phase_Shifts(n, k, n_out, sw.out, sw.final_call, recorded);
    }
    // Outside the exclusion test on purpose of numbering: an excluded phase with 5 atoms still
    // occupies 5 places, and the next phase starts after them. Add_Phase_Restraints advances its
    // offset by the same rule.
    atoms_before += std::max(pc.Nat, 0);
  }
  // Step 7: patterns.
  for (int n = 1; n <= npatt; ++n) {
    if (!refined_pattern(n)) continue;
    // An integrated pattern has its global items handled only when Uni is 10.
    if (!integrated(n) || job::Pattern(n).Uni == 10) Global_Pattern_Results(n, sw, n_out, recorded);
  }
  // Step 8.
  if (ctl.NLI > 0) linear_restraints(sw);
  // Step 9.
  const float chi2 = Run_Statistics().Cycle_Chi2;
  if (sw.out) {
    if (ctl.Nre != 0 && n_out != 0) Write_Out_Of_Limits(sw.final_call, n_out, nref);
    put(kOut, "(/,A,G10.3)", {" => Global user-weigthed Chi2 (Bragg contrib.): ", chi2});
  }
  if (sw.final_call) put(kSum, "(/,A,G10.3)", {" => Global user-weigthed Chi2 (Bragg contrib.): ", chi2});
  job::Write_Screen_Line_Value(" => Global user-weigthed Chi2 (Bragg contrib.): ", 0, chi2, 2);
  // Step 10.
  const bool last_profile_matching = nph > 0 && (std::abs(job::Phase(nph).Jbt) == 2 || std::abs(job::Phase(nph).Jbt) == 3);
  // Skipped only when Opt is set and the last phase has a type other than 2 or 3 in absolute
  // value. Opt with a last phase of type -2 still runs it, as does any run without Opt; Opt with
  // no phases skips it.
  if (!(ctl.Opt && !last_profile_matching)) Phase_R_Factors(sw.out, cycle);
  // Step 11.
  if (ctl.Cry == 0)
    for (int n = 1; n <= npatt; ++n) {
      const auto& p = job::Pattern(n);
      if (refined_pattern(n) && !integrated(n) && p.Nba == 2 && p.Nba_Sign < 0) {
        // Formed in 64 bits so that the product cannot overflow before it is clamped to 2^30,
        // which fits an int. A window of 50 and 4000 points give 4 * 4050 = 16200.
        const long long size =
            4LL * (static_cast<long long>(tavelox::nint(p.Fourier_Window)) + j.Sizes.NPTS[static_cast<std::size_t>(n - 1)]);
        Fourier_Filter_Background(n, static_cast<int>(std::clamp<long long>(size, 0, 1LL << 30)));
      }
    }
}

}  // namespace refine::cycle
