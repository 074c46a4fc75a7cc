// The viewer project file: golden files of the edge cases (one and three
// patterns, a spin-density phase, the default and a user box, connections
// with and without polyhedra, atoms of a second phase ignored) checked by
// hand, and the export branch that writes it with the CIF files.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "refine/results/results_cif.h"
#include "refine/results/tests/test_results_cif_support.h"

namespace refine::results {
namespace {

class Project_File : public job::test::Temp_Dir_Test {};

void project_job(int npatt, std::vector<std::string> remarks_phase1, std::string cell_info = "",
                 std::vector<std::string> remarks_phase2 = {}) {
  cif_test::Phase_Spec p1, p2;
  p1.name = "one";
  p1.symbol = "P 1";
  p1.cell = {5, 5, 5, 90, 90, 90};
  for (std::size_t i = 0; i < remarks_phase1.size(); ++i) {
    cif_test::Atom_Spec a;
    a.label = "A" + std::to_string(i + 1);
    a.species = "FE";
    a.remark = remarks_phase1[i];
    p1.atoms.push_back(a);
  }
  p2 = p1;
  p2.atoms.clear();
  for (const auto& r : remarks_phase2) {
    cif_test::Atom_Spec a;
    a.label = "B";
    a.species = "O";
    a.remark = r;
    p2.atoms.push_back(a);
  }
  cif_test::build_job({p1, p2}, npatt);
  auto& jb = job::Job();
  jb.Files.Control_Code = "abc";
  jb.Files.Title = "Magnetite at 300 K";
  jb.Control.Plot_Pattern = 1;
  job::Phase(1).Cell_Info = cell_info;
}

std::string expected_file(const std::string& cif, const std::string& grid, const std::string& bound,
                          const std::vector<std::string>& sbond, int polys) {
  std::string s = "#VESTA_FORMAT_VERSION 3.1.9\n \n \nCRYSTAL\nTITLE\n  Magnetite at 300 K\n \nIMPORT_STRUCTURE\n" + cif +
                  "\n \nIMPORT_DENSITY 1\n+1.000000E+000 " + grid + "\n \nBOUND\n" + bound +
                  "\n  0   0   0   0  0\nSBOND\n";
  for (const auto& l : sbond) s += l + "\n";
  s += "  0 0 0 0\n \nSTYLE\nMODEL   2  1  0\nSURFS   0  1  1\nSECTS  96  0\nPOLYS  " + std::to_string(polys) + "\n";
  return s;
}

const std::string kDefaultBound = "    -0.1      1.1      -0.1      1.1      -0.1     1.1 ";

TEST_F(Project_File, OnePatternDefaultBoxNoInstructions) {
  project_job(1, {"", ""});
  ASSERT_TRUE(Write_VESTA_File());
  EXPECT_EQ(cif_test::read_text("abc.vesta"), expected_file("abc.cif", "abc.pgrid", kDefaultBound, {}, 0));
}

TEST_F(Project_File, TitleWithoutTheCommKeyword) {
  project_job(1, {});
  job::Job().Files.Title = "COMM Magnetite at 300 K";
  ASSERT_TRUE(Write_VESTA_File());
  EXPECT_EQ(cif_test::read_text("abc.vesta"), expected_file("abc.cif", "abc.pgrid", kDefaultBound, {}, 0));
}

TEST_F(Project_File, SpinDensityPhaseImportsItsGrid) {
  project_job(1, {});
  job::Phase_Pattern(1, 1).Itypdata = 2;
  ASSERT_TRUE(Write_VESTA_File());
  EXPECT_EQ(cif_test::read_text("abc.vesta"), expected_file("abc.cif", "abc_dens.pgrid", kDefaultBound, {}, 0));
}

TEST_F(Project_File, ThreePatternsAndTheShownPattern) {
  struct Case {
    int shown;
    std::string cif, grid;
  };
  for (const Case& c : std::vector<Case>{{1, "abc_1.cif", "abc_1.pgrid"}, {12, "abc_12.cif", "abc_12.pgrid"}}) {
    SCOPED_TRACE(c.shown);
    project_job(c.shown == 12 ? 12 : 3, {});
    job::Job().Control.Plot_Pattern = c.shown;
    ASSERT_TRUE(Write_VESTA_File());
    EXPECT_EQ(cif_test::read_text("abc.vesta"), expected_file(c.cif, c.grid, kDefaultBound, {}, 0));
  }
}

// "BOX 0 1 0 1 0 1": the line starts with the blank after BOX and runs,
// untrimmed, to the comment's 80th character.
TEST_F(Project_File, UserBoxToTheEightiethCharacter) {
  const std::string comment = "cell BOX 0 1 0 1 0 1";
  project_job(1, {}, comment);
  ASSERT_TRUE(Write_VESTA_File());
  std::string bound = " 0 1 0 1 0 1" + std::string(80 - comment.size(), ' ');
  EXPECT_EQ(cif_test::read_text("abc.vesta"), expected_file("abc.cif", "abc.pgrid", bound, {}, 0));
}

// "# CONN Fe O 0.0 2.1": index 1, Fe, two blanks, O, three blanks, 0.0 2.1
// and 0 1 0 0 1 (0 1 1 0 1 once an atom of phase 1 has POLY Fe); the atoms
// of phase 2 add nothing.
TEST_F(Project_File, ConnectionsWithAndWithoutPolyhedra) {
  project_job(1, {"# CONN Fe O 0.0 2.1", ""}, "", {"CONN O O 0 3", "POLY O"});
  ASSERT_TRUE(Write_VESTA_File());
  EXPECT_EQ(cif_test::read_text("abc.vesta"),
            expected_file("abc.cif", "abc.pgrid", kDefaultBound, {"  1  Fe  O   0.0 2.1  0  1  0  0  1"}, 0));
  project_job(1, {"# CONN Fe O 0.0 2.1", "poly Fe", "conn  O Fe 1.0 2.5"});
  ASSERT_TRUE(Write_VESTA_File());
  EXPECT_EQ(cif_test::read_text("abc.vesta"),
            expected_file("abc.cif", "abc.pgrid", kDefaultBound,
                          {"  1  Fe  O   0.0 2.1  0  1  1  0  1", "  2  O   Fe   1.0 2.5  0  1  0  0  1"}, 1));
}

// The export branch: project file, report and profile CIF of one pattern;
// a crystal job writes the report alone; a job without phases the global block.
TEST_F(Project_File, ExportBranchOfTheFinalWriting) {
  project_job(1, {});
  job::Job().Files.Data_File_Names[0] = "data1";
  Write_CIF_Files_Of_Job();
  EXPECT_TRUE(tavelox::textio::file_exists("abc.vesta"));
  EXPECT_TRUE(tavelox::textio::file_exists("abc.cif"));
  EXPECT_TRUE(tavelox::textio::file_exists("data1_prof.cif"));
  std::filesystem::remove("data1_prof.cif");
  std::filesystem::remove("abc.cif");
  job::Job().Control.Cry = 1;
  Write_CIF_Files_Of_Job();
  EXPECT_TRUE(tavelox::textio::file_exists("abc.cif"));
  EXPECT_FALSE(tavelox::textio::file_exists("data1_prof.cif"));
  job::Job().Control.Cry = 0;
  job::Job().Control.Nph = 0;
  job::Job().Sizes.NPATT = 2;
  job::Job().Files.Data_File_Names[1] = "data1";
  Write_CIF_Files_Of_Job();
  EXPECT_TRUE(tavelox::textio::file_exists("abc_1.cif"));
  EXPECT_TRUE(tavelox::textio::file_exists("abc_2.cif"));
  int blocks = 0;
  for (const auto& l : cif_test::read_lines("data1_prof.cif")) blocks += l.rfind("data_", 0) == 0 ? 1 : 0;
  EXPECT_EQ(blocks, 2);
  int data = 0;
  for (const auto& l : cif_test::read_lines("abc_2.cif")) data += l.rfind("data_", 0) == 0 ? 1 : 0;
  EXPECT_EQ(data, 0);  // only " data_global", which begins with a blank
}

}  // namespace
}  // namespace refine::results
