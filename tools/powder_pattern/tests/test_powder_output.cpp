// Headless runs of the whole calculation on the SrTiO3 template: the pattern
// file's grid and lines, the report's sections in order, and a refused job
// that writes no file at all.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "crystal/atoms.h"
#include "crystal/cell.h"
#include "crystal/reflections.h"
#include "foundations/core_version.h"
#include "foundations/textio_units.h"
#include "platform/os/os_files.h"
#include "powder_pattern/powder_core.h"
#include "powder_pattern/powder_output.h"
#include "spacegroups/symmetry_record.h"
#include "structure_factors/sfac.h"
#include "structure_io/structure_io.h"

namespace {

namespace pw = tavelox::powder_pattern;

std::vector<std::string> read_lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> out;
  std::string l;
  while (std::getline(in, l)) out.push_back(l);
  return out;
}

std::size_t find_line(const std::vector<std::string>& lines, const std::string& text) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find(text) != std::string::npos) return i;
  }
  return lines.size();
}

class PowderOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    tavelox::structure_factors::Reset_Sfac();
    tavelox::structure_io::Reset_Structure_IO();
    tavelox::symmetry::Reset_Symmetry_State();
    tavelox::atoms::Reset_Atoms();
    tavelox::reflections::Reset_Reflections();
    tavelox::textio::Reset_Units();
    old_ = std::filesystem::current_path();
    dir_ = std::filesystem::temp_directory_path() /
           ("pwout" + std::to_string(std::hash<std::string>{}(
                          ::testing::UnitTest::GetInstance()->current_test_info()->name()) %
                      1000000007u));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
    // As the Template command leaves the job: code, data file, file name.
    pw::Set_Default_Conditions(job_);
    job_.Code = "SrTiO3_Template";
    job_.Data_File = "SrTiO3_Template_powpat.dat";
    job_.File_Name = "SrTiO3_Template.tvl";
    std::string msg;
    ASSERT_TRUE(pw::Write_Text_File("SrTiO3_Template.tvl", pw::Job_Template_Lines(job_.PPC, job_.Data_File.view()), msg));
    ASSERT_TRUE(pw::Read_Job_File(job_, msg)) << msg;
  }
  void TearDown() override {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path old_;
  std::filesystem::path dir_;
  pw::Powder_Job job_;
};

TEST_F(PowderOutput, TemplateRunWritesThePatternAndTheReport) {
  pw::Powder_Calculation calc;
  tavelox::patterns::Diffraction_Pattern_Type pat;
  std::string msg;
  ASSERT_TRUE(pw::Calculate_Powder_Pattern(job_, calc, pat, msg)) << msg;
  EXPECT_EQ(job_.Status, 0);
  EXPECT_GT(calc.Refl.NRef, 10);
  const std::vector<std::string> p = read_lines("SrTiO3_Template_powpat.dat");
  ASSERT_EQ(p.size(), 2u + 348u);
  EXPECT_EQ(p[0], "!Powder diffraction pattern calculation for SrTiO3  => lambda,Ls,Gs:  1.5600 4900.0 4900.0");
  EXPECT_EQ(p[1], "    1.0000    0.0500  140.0000");
  EXPECT_EQ(p.back().size(), 5u * 16u);
  EXPECT_EQ(platform::os::list_files(".", "SrTiO3_Template_powpat.dat.tmp*"), std::vector<std::string>{});

  const std::vector<std::string> r = read_lines("SrTiO3_Template.powder");
  ASSERT_GT(r.size(), 20u);
  EXPECT_EQ(r[0], "");
  EXPECT_EQ(r[1], "");
  EXPECT_EQ(r[2], "              ------ PROGRAM: POWDER PATTERN CALCULATION  ------");
  // The banner: the program and the suite's version, no date and no credit.
  EXPECT_EQ(r[3], "                     ---- supercell (" + std::string(tavelox::kSuiteName) + " " +
                      std::string(tavelox::kSuiteVersion) + ") ----");
  for (const std::string& line : r) {
    EXPECT_EQ(line.find("2009"), std::string::npos) << line;
    EXPECT_EQ(line.find("KMW"), std::string::npos) << line;
  }
  const std::size_t calc_line = find_line(r, " => CALCULATION OF NEUTRON POWDER DIFFRACTION PATTERN");
  ASSERT_LT(calc_line, r.size());
  EXPECT_EQ(r[calc_line + 1], " => Resolution parameters UVWX:    0.02000  -0.02000   0.12000   0.00150");
  EXPECT_EQ(r.back(), " => Maximum sin(Theta)/Lambda (for generating reflections):    0.61918");
  EXPECT_EQ(job_.PPC.Title.trimmed(), "Powder diffraction pattern calculation for SrTiO3; NEUTRONS:");
}

TEST_F(PowderOutput, SupercellReportSectionsFollowTheGroupAndPrecedeTheAtoms) {
  job_.Supercell = true;
  job_.N = {2, 2, 2};
  job_.Box_Side = 0.2f;
  job_.Reflist = true;
  job_.PPC.Smax = 0.15f;
  pw::Powder_Calculation calc;
  tavelox::patterns::Diffraction_Pattern_Type pat;
  std::string msg;
  ASSERT_TRUE(pw::Calculate_Powder_Pattern(job_, calc, pat, msg, 7u)) << msg;
  const std::vector<std::string> r = read_lines("SrTiO3_Template.powder");
  const std::size_t super = find_line(r, " -- SUPERCELL Calculations, atoms randomly generated around ideal positions");
  const std::size_t box = find_line(r, " -- Box side for atom generation in angstroms:   0.2000");
  const std::size_t size = find_line(r, "    SuperCell :   2 x   2 x   2");
  const std::size_t list = find_line(r, "    THE LIST OF RAMDOMLY GENERATED ATOMS IS GIVEN BELOW .... ");
  const std::size_t first_atom = find_line(r, "Sr_000000");
  const std::size_t last_atom = find_line(r, "O_010101");
  const std::size_t refl = find_line(r, "LIST OF REFLECTIONS AND STRUCTURE FACTORS(NEUTRONS)");
  ASSERT_LT(refl, r.size());
  EXPECT_LT(super, box);
  EXPECT_LT(box, size);
  EXPECT_LT(size, list);
  EXPECT_LT(list, first_atom);
  EXPECT_LT(first_atom, last_atom);
  EXPECT_LT(last_atom, refl);
  EXPECT_LT(find_line(r, "Occ = 1.0"), list);
}

// A cell typed into the form that is no cell gave no reflections and a flat
// pattern of the background, shown as calculated: it is refused, and the
// pattern and report of the run before stay as they were.
TEST_F(PowderOutput, ACellThatIsNoCellIsRefusedAndTheEarlierFilesKept) {
  pw::Powder_Calculation calc;
  tavelox::patterns::Diffraction_Pattern_Type pat;
  std::string msg;
  ASSERT_TRUE(pw::Calculate_Powder_Pattern(job_, calc, pat, msg)) << msg;
  const std::vector<std::string> pattern = read_lines("SrTiO3_Template_powpat.dat");
  const std::vector<std::string> report = read_lines("SrTiO3_Template.powder");
  struct Case {
    const char* name;
    tavelox::Vec3<float> lengths, angles;
  };
  const Case cases[] = {
      {"edge zero", {0.0f, 3.9f, 3.9f}, {90.0f, 90.0f, 90.0f}},
      {"edge negative", {-3.9f, 3.9f, 3.9f}, {90.0f, 90.0f, 90.0f}},
      {"angles closing no cell", {3.9f, 3.9f, 3.9f}, {150.0f, 150.0f, 150.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tavelox::cell::Set_Unit_Cell(c.lengths, c.angles, job_.Cell);
    EXPECT_FALSE(pw::Calculate_Powder_Pattern(job_, calc, pat, msg));
    EXPECT_EQ(msg, "The cell parameters do not give a unit cell: nothing calculated!");
    EXPECT_EQ(job_.Status, 1);
    EXPECT_EQ(read_lines("SrTiO3_Template_powpat.dat"), pattern);
    EXPECT_EQ(read_lines("SrTiO3_Template.powder"), report);
  }
  // An edge so long that the library refuses the reflection list: its message.
  tavelox::cell::Set_Unit_Cell({1.0e6f, 3.9f, 3.9f}, {90.0f, 90.0f, 90.0f}, job_.Cell);
  EXPECT_FALSE(pw::Calculate_Powder_Pattern(job_, calc, pat, msg));
  EXPECT_NE(msg.find("Unique_Reflection_List"), std::string::npos) << msg;
  EXPECT_EQ(read_lines("SrTiO3_Template_powpat.dat"), pattern);
}

TEST_F(PowderOutput, RefusedJobWritesNoFile) {
  struct Case {
    const char* name;
    float V, Step;
  };
  const Case cases[] = {{"negative HG^2", -5.0f, 0.05f}, {"no points", -0.02f, -0.05f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    job_.PPC.V = c.V;
    job_.PPC.Step = c.Step;
    pw::Powder_Calculation calc;
    tavelox::patterns::Diffraction_Pattern_Type pat;
    std::string msg;
    EXPECT_FALSE(pw::Calculate_Powder_Pattern(job_, calc, pat, msg));
    EXPECT_FALSE(msg.empty());
    EXPECT_EQ(job_.Status, 1);
    EXPECT_FALSE(std::filesystem::exists("SrTiO3_Template_powpat.dat"));
    EXPECT_FALSE(std::filesystem::exists("SrTiO3_Template.powder"));
  }
}

// Job file lines that give no pattern: a range that does not rise (the
// window search needs rising 2theta values; a falling one gave a flat
// pattern of the background, written and plotted as calculated) and
// supercell sizes outside 1 to 200 (an empty atom list). The job file is
// refused with its name and line, and a calculation of the job as read
// writes neither the pattern nor the report.
TEST_F(PowderOutput, JobFileLinesThatGiveNoPatternAreRefusedAndWriteNoFile) {
  struct Case {
    const char* name;
    const char* line;
    std::size_t at;  // 0-based place in the template's lines
    bool replaces;   // the line there, or a line put before it
    const char* reason;
  };
  const char* range = "the Step must be positive and Thmax above Thmin!";
  const char* sizes = "the SuperCell dimensions N1, N2, N3 must be 1 to 200!";
  // The template's Pattern line is its seventh; SupCel goes before the atoms.
  const Case cases[] = {
      {"falling 60 to 40", "Pattern 60.0 -0.02 40.0", 6, true, range},
      {"falling 150 to 5", "Pattern  150.0 -0.02 5.0", 6, true, range},
      {"zero step", "Pattern 40.0 0.0 60.0", 6, true, range},
      {"supercell size zero", "SupCel 0 2 2 Y", 10, false, sizes},
      {"supercell size negative", "SupCel -2 2 2 N", 10, false, sizes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pw::Powder_Job job;
    pw::Set_Default_Conditions(job);
    job.Code = "bad";
    job.File_Name = "bad.tvl";
    std::vector<std::string> lines = pw::Job_Template_Lines(job.PPC, "bad_powpat.dat");
    if (c.replaces) {
      lines[c.at] = c.line;
    } else {
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(c.at), c.line);
    }
    std::string msg;
    ASSERT_TRUE(pw::Write_Text_File("bad.tvl", lines, msg)) << msg;
    EXPECT_FALSE(pw::Read_Job_File(job, msg));
    EXPECT_EQ(msg, "Job file bad.tvl, line " + std::to_string(c.at + 1) + " '" + c.line + "': " + c.reason);
    EXPECT_EQ(job.Status, 1);
    pw::Powder_Calculation calc;
    tavelox::patterns::Diffraction_Pattern_Type pat;
    EXPECT_FALSE(pw::Calculate_Powder_Pattern(job, calc, pat, msg, 3u));
    EXPECT_EQ(job.Status, 1);
    EXPECT_FALSE(std::filesystem::exists("bad_powpat.dat"));
    EXPECT_FALSE(std::filesystem::exists("bad.powder"));
  }
}

}  // namespace
