// The small-job builder of the refinement tests.
#include "refine/testing/testing_job.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace refine::testkit {

Test_Job& Test_Job::phases(int n) noexcept {
  // The setters only store bounded values and return the object for chaining; the job itself
  // changes in build().
  phases_ = std::clamp(n, 0, job::kMaxPhases);
  return *this;
}

Test_Job& Test_Job::patterns(int n) noexcept {
  patterns_ = std::clamp(n, 0, job::kMaxPatterns);
  return *this;
}

Test_Job& Test_Job::atoms(int per_phase) noexcept {
  atoms_ = std::max(0, per_phase);
  return *this;
}

Test_Job& Test_Job::atoms_of_phases(std::vector<int> counts) {
  // The counts are kept as given, since their limits depend on the running total that build()
  // forms.
  atom_counts_ = std::move(counts);
  return *this;
}

Test_Job& Test_Job::max_param(int n) noexcept {
  max_param_ = std::max(0, n);
  return *this;
}

job::Job_Data& Test_Job::build() const {
  job::Job_Data& j = job::Job();
  j.Control.Nph = phases_;
  j.Sizes.NPATT = patterns_;
  j.Sizes.MaxPARAM = max_param_;
  int total = 0;
  for (int p = 1; p <= phases_; ++p) {
    const auto k = static_cast<std::size_t>(p - 1);
    const int nat = k < atom_counts_.size() ? std::max(0, atom_counts_[k]) : atoms_;
    // Each phase gets at most the atoms still left of kMaxAtoms, so the total never exceeds the
    // job's table, and phases after the limit is reached get none.
    job::Phase(p).Nat = std::min(nat, job::kMaxAtoms - total);
    total += job::Phase(p).Nat;
    for (int n = 1; n <= patterns_; ++n) job::Phase_Pattern(p, n).Contribution = 1;
  }
  // With 0 the arrays are not touched and keep what the job held before.
  if (max_param_ > 0) {
    const auto n = static_cast<std::size_t>(max_param_);
    j.Arrays.VALX.assign({n + 1, 1, 1}, 0, 0.0f);
    j.Arrays.NAMPAR.assign({n, 1, 1}, 0, job::FixedText<20>{});
    j.Arrays.VLIM1.assign({n, 1, 1}, 0, 0.0f);
    j.Arrays.VLIM2.assign({n, 1, 1}, 0, 0.0f);
    j.Arrays.ILI.assign({n, 1, 1}, 0, 0);
    j.Arrays.DVX.assign({n, 1, 1}, 0, 0.0f);
    j.Arrays.JPOUT.assign({n, 1, 1}, 0, 0);
  }
  return j;
}

int Test_Job::atom_number(int phase, int a) noexcept {
  int before = 0;
  // With three atoms per phase, atom 1 of phase 2 is 3 + 1 = 4. The counts are read from the job,
  // so build() has to come first.
  for (int p = 1; p < phase && p <= job::kMaxPhases; ++p) before += job::Phase(p).Nat;
  return before + a;
}

}  // namespace refine::testkit
