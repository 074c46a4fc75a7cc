// The job file: the writer's layout line by line, keyword reading (free
// fields after the keyword, defaults for unreadable values, flags that a
// missing keyword leaves alone), write-then-read round trips through the
// library's structure reader, and the SrTiO3 template.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "crystal/atoms.h"
#include "crystal/cell.h"
#include "platform/os/os_files.h"
#include "powder_pattern/powder_core.h"
#include "spacegroups/symmetry_build.h"
#include "structure_io/structure_io.h"
#include "testing/test_support_temp_folder.h"

namespace {

namespace pw = tavelox::powder_pattern;

// A small job: SrTiO3 with two labelled atoms, X-rays, supercell 2x2x2.
pw::Powder_Job small_job() {
  // The defaults come first and the fields below override some of them. V, W, X, the range, the
  // background and the sizes stay at their defaults, which is why they show up in the expected
  // layout of the writer test.
  pw::Powder_Job job;
  pw::Set_Default_Conditions(job);
  job.PPC.Title = "Perovskite test";
  job.PPC.Job = 0;
  job.PPC.Lambda = 1.5406f;
  job.PPC.U = 12.5f;
  tavelox::cell::Set_Unit_Cell({3.905f, 3.905f, 3.905f}, {90.0f, 90.0f, 90.0f}, job.Cell);
  tavelox::symmetry::Set_SpaceGroup("P m -3 m", job.Spg);
  tavelox::atoms::Allocate_Atom_List(2, job.Atoms);
  // Ten characters on purpose: the writer cuts labels to 8, so this one is saved as "Strontiu".
  job.Atoms.Atom[0].Lab = "Strontium1";
  job.Atoms.Atom[0].Chem_Symb = "Sr";
  job.Atoms.Atom[0].X = {0.5f, 0.5f, 0.5f};
  job.Atoms.Atom[0].Biso = 0.44f;
  job.Atoms.Atom[0].Occ = 1.0f;
  job.Atoms.Atom[1].Lab = "O1";
  job.Atoms.Atom[1].Chem_Symb = "O";
  job.Atoms.Atom[1].X = {0.5f, 0.0f, 0.0f};
  job.Atoms.Atom[1].Biso = 0.53f;
  job.Atoms.Atom[1].Occ = 3.0f;
  job.Supercell = true;
  job.N = {2, 2, 2};
  job.Box_Side = 0.25f;
  job.Reflist = true;
  return job;
}

class PowderJobFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The structure reader keeps state between calls; the reset gives each test the same start.
    tavelox::structure_io::Reset_Structure_IO();
    // One test at a time in a process: the process id names the folder, kept
    // short for the job's file name of 80 characters that holds its path.
    dir_ = std::filesystem::temp_directory_path() / tavelox::test_support::run_folder_name("powder_jobfile_");
    // A folder left by an earlier run that was broken off could hold job files that change what a
    // bare name finds.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    // The overload with an error code does not throw for a file system error, so a failed clean-up
    // does not fail a test that passed.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  std::filesystem::path dir_;
};

// The comparison is exact, blanks included, so it fixes column widths and decimals: the wavelength
// has five (1.54060), the cell lengths four, the angles two and the occupations six. Even the
// blank after "Reflist" counts. The Reflist and supercell lines stand before the atoms because the
// keyword scan stops at the first atom line.
TEST_F(PowderJobFile, WriterLayout) {
  const std::vector<std::string> lines = pw::Job_File_Lines(small_job());
  const std::vector<std::string> expected = {
      "Title  Perovskite test",
      "Cell     3.9050    3.9050    3.9050     90.00     90.00     90.00",
      "Spgr P m -3 m",
      "Jobtype   X-rays",
      "Lambda      1.54060",
      "UVWX        12.50000       -0.02000        0.12000        0.00150",
      "Pattern         1.00        0.05      140.00",
      "Backgd       20.000",
      "Size_LG    4900.00   4900.00",
      "Reflist ",
      "SupCel    2   2   2    N",
      "RandomB        0.250",
      "Atom Strontiu  Sr        0.5000        0.5000        0.5000      0.4400    1.000000",
      "Atom O1        O         0.5000        0.0000        0.0000      0.5300    3.000000",
  };
  EXPECT_EQ(lines, expected);
}

// Only the keyword scan runs here, on lines in memory. Cell, space group and atoms are therefore
// not compared; they come from the structure reader, which the tests with real files cover.
TEST_F(PowderJobFile, KeywordsWrittenAreReadBackUnchanged) {
  const pw::Powder_Job job = small_job();
  pw::Powder_Job back;
  pw::Set_Default_Conditions(back);
  pw::Apply_Job_Keywords(pw::Job_File_Lines(job), back);
  EXPECT_EQ(back.PPC.Title.trimmed(), "Perovskite test");
  EXPECT_EQ(back.PPC.Job, 0);
  EXPECT_FLOAT_EQ(back.PPC.Lambda, 1.5406f);
  EXPECT_FLOAT_EQ(back.PPC.U, 12.5f);
  EXPECT_FLOAT_EQ(back.PPC.V, -0.02f);
  EXPECT_FLOAT_EQ(back.PPC.W, 0.12f);
  EXPECT_FLOAT_EQ(back.PPC.X, 0.0015f);
  EXPECT_TRUE(back.Supercell);
  EXPECT_EQ(back.N, (std::array<int, 3>{2, 2, 2}));
  EXPECT_FLOAT_EQ(back.Box_Side, 0.25f);
  EXPECT_TRUE(back.Reflist);
  EXPECT_FALSE(back.Save_Atoms);
  // Smax is not a line of the job file; it has to be worked out from the Thmax and Lambda just
  // read. With 140 and 1.5406 this is sin(75 degrees) / 1.5406 = 0.62698.
  EXPECT_FLOAT_EQ(back.PPC.Smax, pw::Smax_For_Range(140.0f, 1.5406f));
}

// Commas separate values as blanks do, the keyword may be in small letters and blanks may precede
// it. The four values stand or fall together: in "UVWX 0.1 x 0.3 0.4" the readable 0.1 is dropped
// too and U becomes 0.02.
TEST_F(PowderJobFile, ValuesAreFreeFieldsAfterTheKeyword) {
  struct Case {
    const char* line;
    float U, V, W, X;
  };
  const Case cases[] = {
      {"UVWX 12.5 -0.3 0.4 0.001", 12.5f, -0.3f, 0.4f, 0.001f},  // a fixed column 7 would read 2.5
      {"uvwx  12.5,-0.3,0.4,0.001", 12.5f, -0.3f, 0.4f, 0.001f},
      {"  UVWX   0.1 0.2 0.3 0.4", 0.1f, 0.2f, 0.3f, 0.4f},
      {"UVWX 0.1 0.2 0.3", 0.02f, -0.02f, 0.12f, 0.0015f},  // too few: the defaults
      {"UVWX 0.1 x 0.3 0.4", 0.02f, -0.02f, 0.12f, 0.0015f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    pw::Powder_Job job;
    // 9 is neither a typed value nor a default, so a field that the reader leaves untouched shows
    // up at once.
    job.PPC.U = job.PPC.V = job.PPC.W = job.PPC.X = 9.0f;
    const std::vector<std::string> lines{c.line};
    pw::Apply_Job_Keywords(lines, job);
    EXPECT_FLOAT_EQ(job.PPC.U, c.U);
    EXPECT_FLOAT_EQ(job.PPC.V, c.V);
    EXPECT_FLOAT_EQ(job.PPC.W, c.W);
    EXPECT_FLOAT_EQ(job.PPC.X, c.X);
  }
}

// Groups fall back as a whole: "Pattern 1 2" gives the step 0.05 and not 2, and "Size_LG 10" gives
// 4900 for both sizes although the first one is readable. The default of RandomB is 0.5.
TEST_F(PowderJobFile, UnreadableValuesTakeTheirDefaults) {
  pw::Powder_Job job;
  const std::vector<std::string> lines{"Lambda  abc", "Backgd", "Pattern 1 2", "Size_LG 10", "RandomB ?"};
  pw::Apply_Job_Keywords(lines, job);
  EXPECT_FLOAT_EQ(job.PPC.Lambda, 1.56f);
  EXPECT_FLOAT_EQ(job.PPC.Bkg, 20.0f);
  EXPECT_FLOAT_EQ(job.PPC.Thmin, 1.0f);
  EXPECT_FLOAT_EQ(job.PPC.Step, 0.05f);
  EXPECT_FLOAT_EQ(job.PPC.Thmax, 140.0f);
  EXPECT_FLOAT_EQ(job.PPC.Ls, 4900.0f);
  EXPECT_FLOAT_EQ(job.PPC.Gs, 4900.0f);
  EXPECT_FLOAT_EQ(job.Box_Side, 0.5f);
}

// An unreadable SupCel line is the exception to the fallback on defaults: it changes nothing, not
// even the size before the bad one, so "3 x 2" leaves N at 1, 1, 1. The letter at the end of the
// line does not switch save-atoms off. A Reflist after the first atom line is ignored.
TEST_F(PowderJobFile, SupercellAndFlagsChangeOnlyWhenTheirKeywordsSaySo) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    bool supercell, save_atoms, reflist;
    std::array<int, 3> n;
  };
  // The job starts with the supercell off, save-atoms on and reflist off.
  const Case cases[] = {
      {"letter N keeps save-atoms", {"SupCel    2   2   2    N"}, true, true, false, {2, 2, 2}},
      {"letter Y", {"SupCel    3   1   2    Y"}, true, true, false, {3, 1, 2}},
      {"unreadable changes nothing", {"SupCel    3   x   2    Y"}, false, true, false, {1, 1, 1}},
      {"no SupCel line", {"Lambda 1.0"}, false, true, false, {1, 1, 1}},
      {"Reflist", {"REFLIST"}, false, true, true, {1, 1, 1}},
      {"scan ends at the atoms", {"Atom Sr Sr 0 0 0", "Reflist"}, false, true, false, {1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pw::Powder_Job job;
    // Starting with the flag on is what lets the letter N case prove that the flag is kept.
    job.Save_Atoms = true;
    pw::Apply_Job_Keywords(c.lines, job);
    EXPECT_EQ(job.Supercell, c.supercell);
    EXPECT_EQ(job.Save_Atoms, c.save_atoms);
    EXPECT_EQ(job.Reflist, c.reflist);
    EXPECT_EQ(job.N, c.n);
  }
}

// The first letter alone decides: n or N gives 1, anything else, or nothing at all, gives 0.
// "electrons" has an n further on and still gives 0.
TEST_F(PowderJobFile, JobTypeFromTheFirstLetter) {
  struct Case {
    const char* line;
    int job;
  };
  const Case cases[] = {
      {"Jobtype   neutrons", 1}, {"Jobtype   Neutrons", 1}, {"JOBTYPE   n", 1},
      {"jobtype   X-rays", 0},   {"Jobtype   electrons", 0}, {"Jobtype", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    pw::Powder_Job job;
    // 7 is no job type, so the test fails if the reader skips the assignment, for instance on the
    // bare keyword.
    job.PPC.Job = 7;
    const std::vector<std::string> lines{c.line};
    pw::Apply_Job_Keywords(lines, job);
    EXPECT_EQ(job.PPC.Job, c.job);
  }
}

TEST_F(PowderJobFile, TemplateReadsBackAsTheSrTiO3Job) {
  pw::Powder_Job job;
  pw::Set_Default_Conditions(job);
  const std::string file = path("SrTiO3_Template.tvl");
  std::string msg;
  ASSERT_TRUE(pw::Write_Text_File(file, pw::Job_Template_Lines(job.PPC, "SrTiO3_Template_powpat.dat"), msg)) << msg;
  // The writer must leave no temporary file beside the finished one.
  EXPECT_EQ(platform::os::list_files(dir_.string(), "SrTiO3_Template.tvl.tmp*"), std::vector<std::string>{});

  pw::Powder_Job back;
  back.Code = "SrTiO3_Template";
  // The reader takes the path from the job record itself, so File_Name has to be set before the
  // call.
  back.File_Name = file;
  ASSERT_TRUE(pw::Read_Job_File(back, msg)) << msg;
  EXPECT_EQ(back.Status, 0);
  EXPECT_EQ(back.PPC.Title.trimmed(), "Powder diffraction pattern calculation for SrTiO3");
  EXPECT_EQ(back.PPC.Job, 1);
  EXPECT_FLOAT_EQ(back.Cell.Cell_Lengths[0], 3.9f);
  EXPECT_EQ(back.Spg.HM_Symbol.trimmed(), "P m -3 m");
  ASSERT_EQ(back.Atoms.Num_Atoms, 3);
  EXPECT_EQ(back.Atoms.Atom[2].Lab.trimmed(), "O");
  EXPECT_FLOAT_EQ(back.Atoms.Atom[2].X[0], 0.5f);
  EXPECT_FLOAT_EQ(back.PPC.Lambda, 1.56f);
  EXPECT_FLOAT_EQ(back.PPC.Thmax, 140.0f);
  EXPECT_EQ(back.Data_File.trimmed(), "SrTiO3_Template_powpat.dat");
  EXPECT_NEAR(back.PPC.Smax, 0.619183f, 1e-6f);
  // Full sites in the library's convention, occupation x Mult/M with M = 48:
  // Sr (1b) and Ti (1a) 1/48, O (3d) 3/48.
  const float expected_occ[3] = {1.0f / 48.0f, 1.0f / 48.0f, 3.0f / 48.0f};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const auto& a = back.Atoms.Atom[static_cast<std::size_t>(i)];
    EXPECT_NEAR(a.Occ, expected_occ[i], 1e-7f);
    // This ties the value to the multiplicity the reader found for the site (1, 1 and 3), so a
    // wrong multiplicity is caught as well as a wrong occupation.
    EXPECT_NEAR(a.Occ, static_cast<float>(a.Mult) / 48.0f, 1e-7f);
  }
}

TEST_F(PowderJobFile, SpecialPositionOccupanciesSurviveTheRoundTrip) {
  pw::Powder_Job job = small_job();
  job.Atoms.Atom[0].Occ = 1.0f / 48.0f;
  job.Atoms.Atom[1].Occ = 1.0f / 192.0f;
  const std::string file = path("occ.tvl");
  std::string msg;
  ASSERT_TRUE(pw::Write_Text_File(file, pw::Job_File_Lines(job), msg)) << msg;
  pw::Powder_Job back;
  back.File_Name = file;
  ASSERT_TRUE(pw::Read_Job_File(back, msg)) << msg;
  ASSERT_EQ(back.Atoms.Num_Atoms, 2);
  // Relative to the value: the structure factor scales with it.
  EXPECT_NEAR(back.Atoms.Atom[0].Occ / job.Atoms.Atom[0].Occ, 1.0f, 1e-4f);
  EXPECT_NEAR(back.Atoms.Atom[1].Occ / job.Atoms.Atom[1].Occ, 1.0f, 1e-4f);
}

// The full path from job to file and back: the keyword scan supplies title, resolution and
// supercell, the structure reader supplies the cell and the atoms.
TEST_F(PowderJobFile, WrittenJobReadsBackThroughTheStructureReader) {
  const pw::Powder_Job job = small_job();
  const std::string file = path("perov.tvl");
  std::string msg;
  ASSERT_TRUE(pw::Write_Text_File(file, pw::Job_File_Lines(job), msg)) << msg;
  pw::Powder_Job back;
  pw::Set_Default_Conditions(back);
  back.File_Name = file;
  ASSERT_TRUE(pw::Read_Job_File(back, msg)) << msg;
  EXPECT_EQ(back.PPC.Title.trimmed(), "Perovskite test");
  EXPECT_FLOAT_EQ(back.PPC.U, 12.5f);
  EXPECT_TRUE(back.Supercell);
  EXPECT_EQ(back.N, (std::array<int, 3>{2, 2, 2}));
  EXPECT_TRUE(back.Reflist);
  EXPECT_FLOAT_EQ(back.Cell.Cell_Lengths[1], 3.905f);
  ASSERT_EQ(back.Atoms.Num_Atoms, 2);
  EXPECT_EQ(back.Atoms.Atom[0].Lab.trimmed(), "Strontiu") << "labels are saved cut to 8 characters";
  EXPECT_FLOAT_EQ(back.Atoms.Atom[1].Biso, 0.53f);
}

// Two different causes share one message: an extension the reader does not know, and a name
// without extension for which no job file exists.
TEST_F(PowderJobFile, UnknownExtensionOrMissingBareNameIsRefused) {
  for (const std::string& name : {path("job.xyz"), path("nothing_here")}) {
    SCOPED_TRACE(name);
    pw::Powder_Job job;
    job.File_Name = name;
    std::string msg;
    EXPECT_FALSE(pw::Read_Job_File(job, msg));
    EXPECT_EQ(msg, "Extention file unknown!");
    EXPECT_EQ(job.Status, 1);
  }
}

TEST_F(PowderJobFile, BareNameTakesTheTvlWhenNoCifExists) {
  pw::Powder_Job job;
  pw::Set_Default_Conditions(job);
  std::string msg;
  ASSERT_TRUE(pw::Write_Text_File(path("bare.tvl"), pw::Job_Template_Lines(job.PPC, "x.dat"), msg));
  job.File_Name = path("bare");
  ASSERT_TRUE(pw::Read_Job_File(job, msg)) << msg;
  // The read also completes the job's file name, so that afterwards it names the file that was
  // really read.
  EXPECT_EQ(job.File_Name.trimmed(), path("bare.tvl"));
}

// Taking the last point of the whole path would turn "in.d/bare" into a file with the extension
// "d/bare". The final case has a .tvl in the folder under another name; it must not be picked up,
// nor may the folder's ".cif" pass for an extension.
TEST_F(PowderJobFile, OnlyTheFileNameTellsItsExtension) {
  struct Case {
    const char* written;  // the job file on disk
    const char* given;    // the job's file name
    bool read;            // false: "Extention file unknown!"
  };
  // A point of a folder ("in.d", "in.cif") is no extension: a bare name in
  // it takes the .tvl beside it, as a bare name anywhere does.
  const Case cases[] = {
      {"in.d/bare.tvl", "in.d/bare", true},
      {"in.cif/bare.tvl", "in.cif/bare", true},
      {"in.d/own.tvl", "in.d/own.tvl", true},
      {"plain/bare.tvl", "plain/bare", true},
      {"in.cif/other.tvl", "in.cif/bare", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    // The writer does not create folders, as the unwritable target test shows, so the folder has
    // to exist first.
    std::filesystem::create_directories(std::filesystem::path(path(c.written)).parent_path());
    pw::Powder_Job job;
    pw::Set_Default_Conditions(job);
    std::string msg;
    ASSERT_TRUE(pw::Write_Text_File(path(c.written), pw::Job_Template_Lines(job.PPC, "x.dat"), msg));
    job.File_Name = path(c.given);
    EXPECT_EQ(pw::Read_Job_File(job, msg), c.read) << msg;
    if (c.read) {
      EXPECT_EQ(job.File_Name.trimmed(), path(c.written));
    } else {
      EXPECT_EQ(msg, "Extention file unknown!");
      EXPECT_EQ(job.Status, 1);
    }
    // The cases share folders, so each removes its file. Without this, "in.cif/bare.tvl" of the
    // second case would still be there for the last one, which expects "in.cif/bare" to be
    // refused.
    std::filesystem::remove(path(c.written));
  }
}

// The folder does not exist, so the write must fail and return false; the message has to name the
// file so that the user knows which save was lost.
TEST_F(PowderJobFile, UnwritableTargetIsReportedWithItsName) {
  const std::string file = path("no_such_dir/job.tvl");
  std::string msg;
  const std::vector<std::string> lines{"Title  x"};
  EXPECT_FALSE(pw::Write_Text_File(file, lines, msg));
  EXPECT_NE(msg.find("job.tvl"), std::string::npos) << msg;
}

}  // namespace
