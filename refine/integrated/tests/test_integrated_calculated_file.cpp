// The calculated-intensity file of a simulation run: read back through the
// .int reader to the calculated intensities, codes and q (with and without
// propagation vectors and UB matrix), rows of q outside (0, 1) left out,
// an empty phase ends after its header, and each phase gets its own file.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/cell.h"
#include "refine/integrated/tests/test_integrated_support.h"

namespace refine::integrated::test {
namespace {

struct File_Case {
  const char* name;
  int nvk;
  bool ub;
};
void PrintTo(const File_Case& c, std::ostream* os) { *os << c.name; }

class File_Test : public Integrated_Test, public ::testing::WithParamInterface<File_Case> {
 protected:
  void prepare() {
    job::Job_Data& j = job::Job();
    j.Files.Control_Code = "job";
    j.Files.Title = "simulated intensities";
    j.Control.Cry = 4;
    auto& pa = codes::Phase_Areas(kPhase);
    tavelox::cell::Set_Unit_Cell({6.1f, 5.4f, 9.2f}, {90.0f, 106.0f, 90.0f}, pa.Cell);
    job::Microstructure(kPhase).Phase_Cell_Table[kPattern - 1] = {6.1f, 5.4f, 9.2f, 90.0f, 106.0f, 90.0f};
  }
  static std::string read(const std::string& name) {
    std::ifstream in(name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_P(File_Test, ReadsBackToTheCalculation) {
  const File_Case& c = GetParam();
  prepare();
  auto& pc = job::Phase(kPhase);
  auto& pp = job::Phase_Pattern(kPhase, kPattern);
  pc.Nvk = c.nvk;
  pp.Lambda = 0.8f;
  pp.iPow = 0;
  if (c.nvk > 0) codes::Phase_Areas(kPhase).Vectors[1].K = {job::Parameter_Slot{0.5f}, {0.0f}, {0.25f}};
  pc.UB_Read = c.ub;
  pc.UB_Matrix = {{{0.1f, 0.0f, 0.02f}, {0.0f, 0.2f, 0.0f}, {0.0f, 0.0f, 0.11f}}};
  const std::vector<Row> rows = {{{1, 1, 0}}, {{2, 0, 0}}, {{0, 2, 1}}, {{1, 1, 2}}};
  set_rows(rows);
  auto& a = job::Job().Arrays;
  const std::array<float, 4> q = {0.25f, 0.0f, 0.5f, 1.0f};
  for (int i = 0; i < 4; ++i) {
    const auto ri = reflections::Row_Index(top_row(i), kPattern);
    a.FOBS(ri) = 100.0f + 10.5f * float(i);
    a.CORR(ri) = 0.9f + 0.01f * float(i);
    a.GAM(ri) = q[static_cast<std::size_t>(i)];
    a.IHKL(ri) = c.nvk > 0 ? i % 2 : 0;
  }
  Write_Calculated_Intensities(kPhase, kPattern);
  const std::string name = Calculated_Intensities_File_Name(kPhase, kPattern);
  EXPECT_EQ(name, "job1.int");
  const std::string text = read(name);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.substr(0, 22), "simulated intensities\n");
  // Read back as the phase's observations.
  for (int i = 0; i < 4; ++i) a.FOBS(reflections::Row_Index(top_row(i), kPattern)) = -9.0f;
  reflections::Nrefl_Int(kPhase, kPattern) = 0;
  job::Job().Control.Cry = 0;
  reflections::Read_Integrated_Intensities(kPattern, kPhase);
  ASSERT_FALSE(job::test::recorder().stop_requested()) << job::test::recorder().stop_text() << "\n" << text;
  std::vector<int> kept;
  for (int i = 0; i < 4; ++i)
    if (c.nvk > 0 || (q[static_cast<std::size_t>(i)] > 0.0f && q[static_cast<std::size_t>(i)] < 1.0f)) kept.push_back(i);
  ASSERT_EQ(reflections::Nrefl_Int(kPhase, kPattern), static_cast<int>(kept.size())) << text;
  for (std::size_t n = 0; n < kept.size(); ++n) {
    SCOPED_TRACE(n);
    const int i = kept[n];
    const int r = top_row(static_cast<int>(n));
    const auto ri = reflections::Row_Index(r, kPattern);
    EXPECT_EQ(reflections::Decode_Reflection_Code(a.IREFS(ri)).H, rows[static_cast<std::size_t>(i)].h);
    EXPECT_FLOAT_EQ(a.FOBS(ri), 100.0f + 10.5f * float(i));
    EXPECT_FLOAT_EQ(a.SIGM(ri), 0.1f);
    EXPECT_EQ(a.ICOD(ri), 1);
    EXPECT_NEAR(reflections::REFS(r, 1, kPattern), 0.9f + 0.01f * float(i), 1e-4);
    EXPECT_NEAR(reflections::REFS(r, 2, kPattern), q[static_cast<std::size_t>(i)], 1e-4);
    if (c.nvk > 0) {
      EXPECT_EQ(a.IHKL(ri), i % 2);
    }
  }
}

const File_Case kFileCases[] = {
    {"plain", 0, false},
    {"ub_matrix", 0, true},
    {"propagation_vector", 1, false},
    {"propagation_vector_and_ub", 1, true},
};
INSTANTIATE_TEST_SUITE_P(Layouts, File_Test, ::testing::ValuesIn(kFileCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(File_Test, EmptyPhaseEndsAfterTheHeaderAndEachPhaseHasItsOwnFile) {
  prepare();
  set_rows({});
  Write_Calculated_Intensities(kPhase, kPattern);
  EXPECT_EQ(read("job1.int"), "simulated intensities\n(3i4,2f13.4,i3,4f8.4)\n!  Lambda  Itypdata  iPow \n  0.8000       0       0\n"
                              "!  h   k   l      Gcalc   pseudo-sig  Cod Extinction(y) q(=sin^2(gam)\n");
  job::Job().Control.Nph = 2;
  EXPECT_EQ(Calculated_Intensities_File_Name(2, kPattern), "job2.int");
  job::Job().Control.Nph = 1;
  job::Job().Sizes.NPATT = 1;
  EXPECT_EQ(Calculated_Intensities_File_Name(1, 1), "job.int");
}

// A refinement job switched to a simulation still names its observed data
// file, here job.int, the calculated file's own name: the data stay as they
// were and the calculation goes to job_calc.int.
TEST_F(File_Test, ObservedDataOfTheSameNameAreKept) {
  prepare();
  job::Job().Control.Nph = 1;
  job::Job().Sizes.NPATT = 1;
  job::Job().Files.Data_File_Names[0] = "job";
  job::Job().Files.Data_File_Extensions[0] = ".int";
  {
    std::ofstream out("job.int");
    out << "observed intensities\n";
  }
  set_rows({});
  Write_Calculated_Intensities(1, 1);
  EXPECT_EQ(read("job.int"), "observed intensities\n");
  EXPECT_EQ(read("job_calc.int").substr(0, 22), "simulated intensities\n");
}

}  // namespace
}  // namespace refine::integrated::test
