// Merging of equivalent reflections: the Fourier-file merge against cctbx's
// merge_equivalents (int_merging.tsv, scripts/reflections/int_references.py),
// the Friedel rule by the job type, the .mrg report of the merged integrated
// intensities as a golden text (checked by hand), the _merged.int file read
// back through the .int reader, and the grouping rules (one group per
// reflection, the mean sigma of the group's own members, the scale table).
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "crystal/reflections.h"
#include "foundations/textio_format.h"
#include "refine/codes/codes_areas.h"
#include "refine/reflections/tests/test_reflections_integrated_support.h"

namespace refine::reflections {
namespace {

namespace tio = tavelox::textio;
using test::Int_Test;

// Drives the merge through files on disk and then compares what it wrote with expected numbers or
// text. The Fourier tests write job.fou, run Write_Merging_Report on the open unit and read back
// the rewritten job.fou, one of them also job.mrg. The integrated tests fill reflection rows in
// shared job arrays, call Write_Merged_Intensities followed by Close_Merged_Intensities, and read
// job_1_1.mrg or job_1_1_merged.int; two feed the merged file back to Read_Integrated_Intensities.
// The unit must be closed before its file is read. The grouping and scale rules are checked
// directly on values in memory, without files.
class Merge_Test : public Int_Test {
 protected:
  // A Fourier reflection file of the lines given (h k l F sigma s), opened on unit 9.
  static void fourier_file(const std::vector<std::tuple<std::array<int, 3>, float, float, float>>& lines) {
    std::string text;
    // Two constant columns stand between l and F: a calculated value of 1.5 and a phase of 0. The
    // 1.5 is what the cctbx comparison expects to find unchanged in the rewritten file.
    for (const auto& [h, F, sig, s] : lines)
      text += tio::write("(3i4,5f14.6)", {h[0], h[1], h[2], 1.5f, 0.0f, F, sig, s}) + "\n";
    write_file("job.fou", text);
    // The unit stays open for the merge, so the caller has to close it. ASSERT_EQ leaves only this
    // helper when it fails, not the calling test.
    ASSERT_EQ(tio::open_unit(kFourierUnit, "job.fou", tio::OpenMode::Read), 0);
  }
  // The newline that ends the last record adds no empty entry, so the size of the result is the
  // number of records.
  static std::vector<std::string> lines_of(const std::string& name) {
    std::vector<std::string> v;
    std::istringstream in(read_file(name));
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
  }
  // Returns the first line that contains the key, so a key must be specific enough to pick its
  // line. No match gives an empty string, which is why a mere presence check compares with "".
  static std::string line_with(const std::vector<std::string>& lines, const std::string& key) {
    for (const auto& l : lines)
      if (l.find(key) != std::string::npos) return l;
    return {};
  }
};

TEST_F(Merge_Test, FourierFileMergeEqualsCctbx) {
  test::set_phase(1, "P 1 2/m 1", {5.0f, 6.0f, 7.0f, 90.0f, 100.0f, 90.0f});
  job::Pattern(1).Job = 1;
  std::vector<std::tuple<std::array<int, 3>, float, float, float>> in;
  // The Miller indices of the expected groups are not kept: the two programs may choose different
  // representatives of a group, while s is the same for all its members.
  std::vector<std::pair<float, double>> want;  // s, mean
  double r_int = 0.0;
  // The first column tags the row: "r_int" holds a fraction, "in" an input reflection (indices, F,
  // sigma, s), and other rows an expected mean in column 2 with its s in column 4.
  for (const auto& f : test::read_tsv("int_merging.tsv")) {
    if (f[0] == "r_int") {
      r_int = std::stod(f[1]);
      continue;
    }
    std::array<int, 3> h{};
    std::stringstream(f[1]) >> h[0] >> h[1] >> h[2];
    if (f[0] == "in")
      in.emplace_back(h, std::stof(f[2]), std::stof(f[3]), std::stof(f[4]));
    else
      want.emplace_back(std::stof(f[4]), std::stod(f[2]));
  }
  fourier_file(in);
  Write_Merging_Report(kFourierUnit, 1);
  tio::close_unit(kFourierUnit);
  // The rewritten file: one line per unique reflection (h k l <F> Fc phase).
  const auto out = lines_of("job.fou");
  ASSERT_EQ(out.size(), want.size());
  const auto& cell = codes::Phase_Areas(1).Cell;
  for (const auto& l : out) {
    SCOPED_TRACE(l);
    int h = 0, k = 0, m = 0;
    float mean = 0.0f, fc = 0.0f, ph = 0.0f;
    ASSERT_EQ(tio::read("(3i4,2f14.8,f12.4)", l, {&h, &k, &m, &mean, &fc, &ph}), 0);
    // s is recomputed from the indices read back, since the rewritten record is not read for it;
    // it is the key into the expected list.
    const float s = tavelox::reflections::SinTheta_Over_Lambda_I({h, k, m}, cell);
    int found = 0;
    for (const auto& [ws, wm] : want)
      if (std::fabs(ws - s) < 1e-5f) {
        ++found;
        EXPECT_NEAR(mean, wm, 1e-4 * wm);
      }
    // Exactly one match is required: 0 means a group with a wrong index, 2 means that two expected
    // groups lie within 1e-5 in s and cannot be told apart here.
    EXPECT_EQ(found, 1);
    EXPECT_FLOAT_EQ(fc, 1.5f);
  }
  const auto report = lines_of("job.mrg");
  ASSERT_FALSE(report.empty());
  EXPECT_EQ(report[0], " DATA REDUCTION FILE ");
  EXPECT_NE(line_with(report, "Information on Space Group:"), "");
  // The reference is a fraction and the report a percentage with two decimals, so the factor 100
  // comes before the formatting.
  EXPECT_EQ(line_with(report, " => R-internal"), " => R-internal for equivalent reflections (%): " + tio::fmt_f(100.0 * r_int, 6, 2));
  EXPECT_EQ(line_with(report, " => Number of valid"), " => Number of valid independent   reflections:      6");
  EXPECT_EQ(line_with(report, " => Number of reflections read"), " => Number of reflections read               :     11");
}

TEST_F(Merge_Test, FriedelMatesOfXraysMergeOnlyThroughARotation) {
  test::set_phase(1, "P 1 2 1", {5.0f, 6.0f, 7.0f, 90.0f, 100.0f, 90.0f});
  const auto& cell = codes::Phase_Areas(1).Cell;
  const float s = tavelox::reflections::SinTheta_Over_Lambda_I({1, 2, 3}, cell);
  for (int job_type : {0, 1}) {
    SCOPED_TRACE(job_type);
    job::Pattern(1).Job = job_type;
    // The file is written anew in each pass because the merge replaces job.fou with its result.
    fourier_file({{{1, 2, 3}, 10.0f, 1.0f, s}, {{-1, -2, -3}, 12.0f, 1.0f, s}, {{-1, 2, -3}, 11.0f, 1.0f, s}});
    Write_Merging_Report(kFourierUnit, 1);
    tio::close_unit(kFourierUnit);
    // (1 2 3) and (-1 2 -3) are related by the 2-fold axis; (-1 -2 -3) only by Friedel's law.
    EXPECT_EQ(lines_of("job.fou").size(), job_type == 0 ? 2u : 1u);
  }
}

// Four reflections of phase 1 in the integrated block: two equal in s and Ic.
class Merged_Intensities : public Merge_Test {
 protected:
  void SetUp() override {
    Merge_Test::SetUp();
    job::Phase_Pattern(1, 1).Lambda = 1.5406f;
    // Slot 1 is the scale that code 1 selects. It multiplies FF to give the calculated intensity:
    // 50 becomes 100, 30 becomes 60 and 0.004 becomes 0.008.
    job::Job().Phase_Parameters.slot(1, 1, 1).Value = 2.0f;
    Nrefl_Int(1, 1) = 4;
    struct R {
      int row;
      std::array<int, 3> h;
      float F, sig, s, FF;
    };
    // Rows are filled downwards from 200, the order in which the reader also stores them. The last
    // reflection, with F = 0.005, appears in the report but is left out of the merged file.
    for (const R& r : {R{200, {1, 1, 0}, 100.0f, 5.0f, 0.13f, 50.0f}, R{199, {-1, 1, 0}, 110.0f, 5.0f, 0.13f, 50.0f},
                       R{198, {0, 2, 0}, 80.0f, 4.0f, 0.1667f, 30.0f}, R{197, {2, 0, 0}, 0.005f, 1.0f, 0.2f, 0.004f}}) {
      const std::size_t i = ri(r.row);
      arrays().IREFS(i) = Reflection_Code(1, 1, r.h[0], r.h[1], r.h[2]);
      arrays().FOBS(i) = r.F;
      arrays().SIGM(i) = r.sig;
      REFS(r.row, 4, 1) = r.s;
      arrays().FF(i) = r.FF;
      arrays().CORR(i) = 1.0f;
      arrays().ICOD(i) = 1;
    }
  }
};

TEST_F(Merged_Intensities, ReportGolden) {
  float rf = 0.0f;
  Write_Merged_Intensities(1, 1, rf);
  Close_Merged_Intensities();
  // RF sums |obs - calc| over the merged reflections: (|105 - 100| + |80 - 60| + |0.005 - 0.008|)
  // / 185.005 = 25.003 / 185.005, or 13.5148 %.
  EXPECT_NEAR(rf, 13.5148f, 1e-3f);
  // R-internal is (5 + 5) / (100 + 110) = 4.76 %, and R-weighted is sqrt(50 / 22100), which also
  // rounds to 4.76 %. The average sigma is (5 + 4 + 1) / 3 = 3.33. Only members of groups larger
  // than one count as equivalents, hence 2.
  const std::string want = R"( DATA REDUCTION FILE 


    DETAILED TREATMENT OF REFLECTIONS
    =================================

  No    h   k   l   NEqv   Ini   Fin     <Fobs2>       Sigma       Sin(theta)/lambda
    1   1   1   0                       100.000       5.000                0.1300
    2  -1   1   0                       110.000       5.000                0.1300
   =>   1   1   0     2     1     2     105.000       5.000

    3   0   2   0                        80.000       4.000                0.1667
   =>   0   2   0     1     3     3      80.000       4.000

    4   2   0   0                         0.005       1.000                0.2000
   =>   2   0   0     1     4     4       0.005       1.000


  FINAL LIST OF UNIQUE REFLECTIONS
  ================================

   h   k   l     Fobs        SigmaFobs cod      Fcalc     Sin(Theta)/Lambda
   1   1   0     105.0000       5.0000  1100.0000  0.1300
   0   2   0      80.0000       4.0000  1 60.0000  0.1667
   2   0   0       0.0050       1.0000  1  0.0080  0.2000

 => Number of reflections read               :      4
 => Number of valid independent   reflections:      3
 => Number of equivalent          reflections:      2
 => R-internal for equivalent reflections (%):   4.76
 => R-weighted for equivalent reflections (%):   4.76
 => Average sigfob  equivalent reflections   :   3.33
 => RF-factor (obs-calc) after averaging     :  13.51
)";
  EXPECT_EQ(read_file("job_1_1.mrg"), want);
  // In "1100.0000" the code 1 (i3) and the intensity 100.0000 (f8.4) touch, because the value
  // fills its field. The columns must be read by width, not split at blanks.
  EXPECT_EQ(read_file("job_1_1_merged.int"), R"(integrated test
(3i4,2f13.4,i3,4f8.4)
!  Lambda  Itypdata  iPow 
  1.5406       0       0
   1   1   0     105.0000       5.0000  1100.0000  0.1300
   0   2   0      80.0000       4.0000  1 60.0000  0.1667
)");
}

TEST_F(Merged_Intensities, MergedFileReadsBackToTheValuesWritten) {
  float rf = 0.0f;
  Write_Merged_Intensities(1, 1, rf);
  Close_Merged_Intensities();
  std::filesystem::copy_file("job_1_1_merged.int", "job1.int");
  // The count is cleared so that the 2 found below can only come from the reader.
  Nrefl_Int(1, 1) = 0;
  Read_Integrated_Intensities(1, 1);
  ASSERT_FALSE(stopped()) << stop_text();
  ASSERT_EQ(Nrefl_Int(1, 1), 2);
  EXPECT_EQ(hkl(200), (std::array<int, 3>{1, 1, 0}));
  EXPECT_FLOAT_EQ(arrays().FOBS(ri(200)), 105.0f);
  EXPECT_FLOAT_EQ(arrays().SIGM(ri(200)), 5.0f);
  EXPECT_EQ(arrays().ICOD(ri(200)), 1);
  EXPECT_FLOAT_EQ(REFS(200, 1, 1), 100.0f);  // c1 = Ic
  EXPECT_FLOAT_EQ(REFS(200, 2, 1), 0.13f);   // c2 = s
  // The second record lands in row 199, although this reflection sat in row 198 before the two
  // equivalents became one.
  EXPECT_EQ(hkl(199), (std::array<int, 3>{0, 2, 0}));
  EXPECT_FLOAT_EQ(arrays().FOBS(ri(199)), 80.0f);
  EXPECT_FLOAT_EQ(job::Phase_Pattern(1, 1).Lambda, 1.5406f);
}

TEST_F(Merged_Intensities, SatellitesWithUbReadBack) {
  job::Phase(1).Nvk = 1;
  codes::Vector(1, 1).K[2].Value = 0.5f;
  job::Phase(1).UB_Read = true;
  job::Phase(1).UB_Matrix = {{{0.2f, 0.0f, 0.0f}, {0.0f, 0.1667f, 0.0f}, {0.0f, 0.0f, 0.1429f}}};
  arrays().IHKL(ri(198)) = 1;
  float rf = 0.0f;
  Write_Merged_Intensities(1, 1, rf);
  Close_Merged_Intensities();
  const std::string text = read_file("job_1_1_merged.int");
  EXPECT_NE(text.find("(4i4,2f13.4,i3,4f8.4)\n!  Lambda  Itypdata  iPow  polarp  polarm  UB_mat \n"), std::string::npos)
      << text;
  // The fourth integer is the satellite index 1. The last three numbers are h + k = (0 2 0) + (0 0
  // 0.5).
  EXPECT_NE(text.find("\n   0   2   0   1      80.0000       4.0000  1   60.00  0.1667    0.00    2.00    0.50\n"),
            std::string::npos)
      << text;
  std::filesystem::copy_file("job_1_1_merged.int", "job1.int");
  Nrefl_Int(1, 1) = 0;
  Read_Integrated_Intensities(1, 1);
  ASSERT_FALSE(stopped()) << stop_text();
  ASSERT_EQ(Nrefl_Int(1, 1), 2);
  EXPECT_EQ(arrays().IHKL(ri(199)), 1);
  EXPECT_FLOAT_EQ(arrays().FOBS(ri(199)), 80.0f);
  EXPECT_FLOAT_EQ(job::Phase(1).UB_Matrix[1][1], 0.1667f);
  // h3 lies beyond the declared columns: the extra text of the row.
  EXPECT_EQ(tio::trim(Extra_SX_Text(199, 1)), "0.50");
}

class Merge_Three : public Merge_Test {
 protected:
  int patterns() const override { return 3; }
};
TEST_F(Merge_Three, PhaseAndPatternNumbersAreWrittenWhole) {
  // Starts at 1 so that the 0 expected below proves the call has set it.
  float rf = 1.0f;
  // The arguments are pattern 3, then phase 12, while the file name puts the phase first. The
  // other tests use 1 for both and would not notice a swap.
  Write_Merged_Intensities(3, 12, rf);
  Close_Merged_Intensities();
  EXPECT_TRUE(exists("job_12_3_merged.int"));
  EXPECT_TRUE(exists("job_12_3.mrg"));
  // Nothing to merge: no division, every figure 0.
  EXPECT_EQ(rf, 0.0f);
  const auto report = lines_of("job_12_3.mrg");
  EXPECT_EQ(line_with(report, "Average"), " => Average sigfob  equivalent reflections   :   0.00");
  EXPECT_EQ(line_with(report, "R-weighted"), " => R-weighted for equivalent reflections (%):   0.00");
}

TEST(Merge_Rules, AReflectionJoinsOneGroupAndSigmaIsItsMembersMean) {
  // A ~ C and B ~ C by calculated intensity, but not A ~ B.
  std::vector<Merge_Entry> e(3);
  // The intensities differ by 0.00008 (A and C), 0.00007 (B and C) and 0.00015 (A and B) against a
  // limit of 0.0001. A and C share F = 10, so their spread is zero and the mean sigma decides.
  e[0].H = {1, 0, 0}, e[0].F = 10.0f, e[0].Sigma = 1.0f, e[0].S = 0.2f, e[0].Ic = 1.0f;
  e[1].H = {0, 1, 0}, e[1].F = 50.0f, e[1].Sigma = 10.0f, e[1].S = 0.2f, e[1].Ic = 1.00015f;
  e[2].H = {0, 0, 1}, e[2].F = 10.0f, e[2].Sigma = 3.0f, e[2].S = 0.2f, e[2].Ic = 1.00008f;
  const Merge_Result r =
      Merge_Equivalents(e, [](const Merge_Entry& a, const Merge_Entry& b) { return std::fabs(b.Ic - a.Ic) < 1.0e-4f; });
  ASSERT_EQ(r.Groups.size(), 2u);
  // C matches both A and B but goes to A's group, which comes first. Numbers are 1-based here, as
  // in Ini and Fin.
  EXPECT_EQ(r.Head, (std::vector<int>{1, 2, 1}));
  EXPECT_EQ(r.Groups[0].NEqv, 2);
  EXPECT_EQ(r.Groups[0].Ini, 1);
  EXPECT_EQ(r.Groups[0].Fin, 3);
  EXPECT_FLOAT_EQ(r.Groups[0].Mean, 10.0f);
  // Averaging over the whole range from Ini to Fin would take in B's 10 and give 4.67.
  EXPECT_FLOAT_EQ(r.Groups[0].Sigma, 2.0f);  // (1 + 3) / 2: B between them is not a member
  EXPECT_EQ(r.Groups[1].NEqv, 1);
  EXPECT_FLOAT_EQ(r.Groups[1].Sigma, 10.0f);
  EXPECT_EQ(r.Equivalents, 2);
  // Two members: the larger of the mean sigma and the weighted spread.
  std::vector<Merge_Entry> two(2);
  // Both weights are equal, so the mean is 15 and the weighted spread sqrt((25 + 25) / 2) = 5, far
  // above the mean sigma of 0.1.
  two[0].F = 10.0f, two[0].Sigma = 0.1f, two[0].S = 0.3f;
  two[1].F = 20.0f, two[1].Sigma = 0.1f, two[1].S = 0.3f;
  const Merge_Result t = Merge_Equivalents(two, [](const Merge_Entry&, const Merge_Entry&) { return true; });
  ASSERT_EQ(t.Groups.size(), 1u);
  EXPECT_NEAR(t.Groups[0].Sigma, 5.0f, 1e-5f);
}

TEST(Merge_Rules, ScaleOfACodeFollowsTheScaleTable) {
  // The index is the code and the entry its slot. The slots are not consecutive: code 6 jumps to
  // 12, code 7 to 20, and 35 is skipped between codes 21 and 22.
  const int want[25] = {1, 1, 2, 3, 4, 5, 12, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 36, 37, 38};
  for (int c = 0; c <= 24; ++c) EXPECT_EQ(Scale_Slot_Of_Code(c), want[c]) << c;
  // The sign of a code is ignored, so -6 gives the slot of 6; a code beyond the table falls back
  // to slot 1.
  EXPECT_EQ(Scale_Slot_Of_Code(-6), 12);
  EXPECT_EQ(Scale_Slot_Of_Code(30), 1);
}

TEST_F(Merged_Intensities, CalculatedIntensityTakesTheScaleOfItsCode) {
  arrays().ICOD(ri(198)) = 6;
  job::Job().Phase_Parameters.slot(1, 1, 12).Value = 3.0f;
  job::Job().Phase_Parameters.slot(1, 1, 6).Value = 99.0f;  // what code 6 took before
  float rf = 0.0f;
  Write_Merged_Intensities(1, 1, rf);
  Close_Merged_Intensities();
  // The intensity is 30 * 3 = 90 through slot 12; slot 6 would give 2970 and slot 1 would give 60.
  EXPECT_NE(read_file("job_1_1_merged.int").find("   0   2   0      80.0000       4.0000  6 90.0000"), std::string::npos);
}

}  // namespace
}  // namespace refine::reflections
