// A small job for tests, built in the program's one job object: the numbers
// of phases and patterns, every phase contributing to every pattern, the
// atoms of each phase numbered phase by phase (the job's one atom
// numbering), and the per-parameter arrays (values, names, limits, shifts)
// allocated for MaxPARAM parameters. Build it on a fresh job (the tests'
// run reset gives one before each test):
//   const auto& j = refine::testkit::Test_Job().phases(2).patterns(1).atoms(3).build();
//   job::Atom(Test_Job::atom_number(2, 1))  // the first atom of phase 2
#ifndef REFINE_TESTING_TESTING_JOB_H
#define REFINE_TESTING_TESTING_JOB_H

#include <vector>

#include "refine/job/job_data.h"

namespace refine::testkit {

class Test_Job {
 public:
  // 0..16 phases (default 1).
  Test_Job& phases(int n) noexcept;
  // 0..80 patterns (default 1).
  Test_Job& patterns(int n) noexcept;
  // The same number of atoms in every phase (default 0).
  Test_Job& atoms(int per_phase) noexcept;
  // The atoms of phase 1, 2, ... in turn (the phases not named keep atoms()).
  Test_Job& atoms_of_phases(std::vector<int> counts);
  // MaxPARAM (default 500); 0 leaves the per-parameter arrays unallocated.
  Test_Job& max_param(int n) noexcept;

  // Writes the job: Nph, NPATT, MaxPARAM, each phase's Nat, Contribution 1
  // for each phase and pattern, and VALX (MaxPARAM + 1), NAMPAR, VLIM1,
  // VLIM2, ILI, DVX and JPOUT (MaxPARAM) filled with zeros or blanks.
  job::Job_Data& build() const;

  // The job's number of atom a (1-based) of phase p as the last build set
  // the atoms out (the atoms of the phases before p come first).
  static int atom_number(int phase, int a) noexcept;

 private:
  int phases_ = 1;
  int patterns_ = 1;
  int atoms_ = 0;
  std::vector<int> atom_counts_;
  int max_param_ = 500;
};

}  // namespace refine::testkit

#endif
