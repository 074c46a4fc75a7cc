// Test support of the Laue code: its reset, and a fixture with one Laue
// pattern (Uni 10, lambda 1..3 A) of phase 1 (P 21 21 21, 5 6 7) whose Laue
// reflection files are written into the test's folder.
#ifndef REFINE_REFLECTIONS_TESTS_TEST_REFLECTIONS_LAUE_SUPPORT_H
#define REFINE_REFLECTIONS_TESTS_TEST_REFLECTIONS_LAUE_SUPPORT_H

#include <string>

#include "refine/reflections/reflections.h"
#include "refine/reflections/tests/test_reflections_integrated_support.h"
#include "testing/test_support_resets.h"

namespace refine::reflections::test {

inline void Reset_Laue_State() { Reset_Laue(); }
inline const bool kLaueResetRegistered = tavelox::test_support::register_reset(&Reset_Laue_State);

class Laue_Test : public Int_Test {
 protected:
  void SetUp() override {
    Int_Test::SetUp();
    job::Job_Data& j = job::Job();
    job::Pattern_Control& pc = job::Pattern(1);
    pc.Uni = 10;
    pc.Laue_Sets = 1;
    pc.Lambda_min = 1.0f;
    pc.Lambda_max = 3.0f;
    pc.Lambda_norm = 2.0f;
    pc.Delta_SinL = 0.01f;
    pc.SinL_Min = 0.05f;
    pc.SinL_Max = 0.45f;
    pc.W_PAT = 1.0f;
    j.Reader.Laue_Files_Per_Pattern = 2;
    j.Reader.Laue_Files.assign(2 * job::kMaxPatterns, {});
    j.Reader.Laue_Files[0] = "set1.dat";
    j.Reader.Laue_Files[1] = "set2.dat";
    job::Phase_Pattern(1, 1).Contribution = 1;
    job::Phase_Pattern(1, 1).Rmua = 1.0f;
  }
  // Writes the first Laue file: a title and the given lines.
  static void laue_file(const std::string& lines, const std::string& name = "set1.dat") {
    write_file(name, "Laue test data\n" + lines);
  }
  // One reflection line: h k l F2 sigma x d x nu lambda x x.
  static std::string line(int h, int k, int l, float f2, float sig, float d, float nu, float lam) {
    return " " + std::to_string(h) + " " + std::to_string(k) + " " + std::to_string(l) + " " + std::to_string(f2) + " " +
           std::to_string(sig) + " 0 " + std::to_string(d) + " 0 " + std::to_string(nu) + " " + std::to_string(lam) +
           " 0 0\n";
  }
};

}  // namespace refine::reflections::test

#endif
