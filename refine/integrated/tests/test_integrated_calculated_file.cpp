// The calculated-intensity file of a simulation run: read back through the
// .int reader to the calculated intensities, codes and q (with and without
// propagation vectors and UB matrix), rows of q outside (0, 1) left out,
// an empty phase ends after its header, each phase gets its own file, and a
// simulation with the single-crystal line's UB matrix writes that matrix.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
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

// A simulation takes its UB matrix from the control file's single-crystal
// line, not from a data file: the file carries that matrix and the line's
// polarisations, so that read back as flipping ratios each reflection gets
// the q the simulation used (v = UB h, q = 1 - v3^2/|v|^2, numpy, below)
// and the same polarisations. The generation gives every phase the matrix,
// so phase 2's file has it too.
TEST_F(File_Test, SimulationWritesTheUbMatrixOfTheSingleCrystalLine) {
  prepare();
  job::Job_Data& j = job::Job();
  j.Control.SX_Lambda = 0.84f;
  j.Control.Polarp = 0.95f;
  j.Control.Polarm = 0.9f;
  j.Control.UB_Given = true;
  j.Control.UB_Matrix = {{{0.1234f, -0.0456f, 0.0789f}, {0.0321f, 0.1765f, -0.0123f}, {-0.0567f, 0.0234f, 0.1098f}}};
  auto& pp = job::Phase_Pattern(kPhase, kPattern);
  pp.Lambda = 0.84f;
  pp.Itypdata = 2;
  pp.iPow = 0;
  ASSERT_FALSE(job::Phase(kPhase).UB_Read);
  const std::vector<Row> rows = {{{1, 1, 0}}, {{2, 0, 0}}, {{0, 2, 1}}, {{1, 1, 2}}};
  const std::array<double, 4> q = {0.9781179, 0.8349041, 0.8257668, 0.7202596};
  const std::array<float, 4> ratio = {1.2345f, 0.8765f, 2.5f, 0.4321f};
  set_rows(rows);
  auto& a = j.Arrays;
  for (int i = 0; i < 4; ++i) {
    const auto ri = reflections::Row_Index(top_row(i), kPattern);
    a.FOBS(ri) = ratio[static_cast<std::size_t>(i)];
    a.CORR(ri) = 1.0f;
    a.GAM(ri) = static_cast<float>(q[static_cast<std::size_t>(i)]);
    a.IHKL(ri) = 0;
  }
  const std::string header =
      "simulated intensities\n(3i4,2f13.4,i3,4f8.4)\n!  Lambda  Itypdata  iPow  polarp  polarm  UB_mat \n"
      "  0.8400       2       0   0.95000   0.90000    1\n"
      "   0.1234  -0.0456   0.0789\n   0.0321   0.1765  -0.0123\n  -0.0567   0.0234   0.1098\n";
  Write_Calculated_Intensities(kPhase, kPattern);
  const std::string text = read("job1.int");
  ASSERT_EQ(text.substr(0, std::min(text.size(), header.size())), header) << text;

  // Read back by a refinement job, which has no single-crystal line.
  for (int i = 0; i < 4; ++i) {
    const auto ri = reflections::Row_Index(top_row(i), kPattern);
    a.FOBS(ri) = -9.0f;
    a.GAM(ri) = -9.0f;
  }
  reflections::Nrefl_Int(kPhase, kPattern) = 0;
  j.Control.Cry = 0;
  j.Control.UB_Given = false;
  j.Control.Polarp = 0.0f;
  j.Control.Polarm = 0.0f;
  pp.Itypdata = 0;
  reflections::Read_Integrated_Intensities(kPattern, kPhase);
  ASSERT_FALSE(job::test::recorder().stop_requested()) << job::test::recorder().stop_text() << "\n" << text;
  ASSERT_EQ(reflections::Nrefl_Int(kPhase, kPattern), 4) << text;
  EXPECT_EQ(pp.Itypdata, 2);
  EXPECT_FLOAT_EQ(pp.Polarp, 0.95f);
  EXPECT_FLOAT_EQ(pp.Polarm, 0.9f);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const auto ri = reflections::Row_Index(top_row(i), kPattern);
    EXPECT_EQ(reflections::Decode_Reflection_Code(a.IREFS(ri)).H, rows[static_cast<std::size_t>(i)].h);
    EXPECT_NEAR(a.FOBS(ri), ratio[static_cast<std::size_t>(i)], 1e-4);
    EXPECT_NEAR(a.GAM(ri), q[static_cast<std::size_t>(i)], 1e-4);
  }

  // Phase 2 of the same simulation.
  j.Control.Cry = 4;
  j.Control.UB_Given = true;
  j.Control.Polarp = 0.95f;
  j.Control.Polarm = 0.9f;
  j.Control.Nph = 2;
  job::Phase_Pattern(2, kPattern).Lambda = 0.84f;
  job::Phase_Pattern(2, kPattern).Itypdata = 2;
  reflections::Nrefl_Int(2, kPattern) = 0;
  Write_Calculated_Intensities(2, kPattern);
  EXPECT_EQ(read("job2.int"), header + "!  h   k   l      Gcalc   pseudo-sig  Cod Extinction(y) q(=sin^2(gam)\n");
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
