// The resolution file as the fitting tool reads it: edge files, and a file
// of each kind against what the refinement program's own reader gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundations/textio_units.h"
#include "plot/profile_tools/peak_fit/peak_fit_irf.h"
#include "plot/profile_tools/peak_fit/peak_fit_state.h"
#include "refine/job/tests/test_job_support.h"

namespace {

namespace pt = plot::profile_tools;
namespace rj = refine::job;

// Lets a test write one resolution file, read it with both readers and compare the fields. The
// fitting tool's state is reset before each test; the job state is reset by the tests themselves,
// once per file.
class FitResolutionFixture : public rj::test::Temp_Dir_Test {
 protected:
  void SetUp() override {
    // This override replaces the base version, so the base set-up has to be called by hand.
    rj::test::Temp_Dir_Test::SetUp();
    pt::Reset_Peak_Fit_State();
  }
  // The refinement program's reader on the same file, as pattern 1.
  void refine_read(const std::string& name, int res, int uni) {
    // Res and Uni must be set before the read; the callers use 1 and 0 for constant wavelength, 5
    // and 1 for time of flight.
    rj::Pattern(1).Res = res;
    rj::Pattern(1).Uni = uni;
    // Pattern numbers count from 1, the list of file names from 0.
    rj::Job().Files.Resolution_File_Names[0] = name;
    rj::Read_Resolution_File(1);
    // A fatal failure ends only this helper; the calling test goes on to its comparisons.
    ASSERT_FALSE(rj::Job().Front_End.Run_Error_Flag) << rj::test::run_error();
  }
};

TEST_F(FitResolutionFixture, ConstantWavelengthFileGivesWhatTheRefinementReaderGives) {
  struct Row {
    std::string name, geom;
    int code;
    bool polarisation;  // SYNC's value is the polarisation, PSD's and TRMF's the PSD value
  };
  // The keywords come in upper and lower case, and each geometry word has its own expected code.
  for (const Row& r : std::vector<Row>{{"sync", "GEOM  SYNC 0.95", 3, true},
                                       {"psd", "GEOM  psd 0.25", 4, false},
                                       {"trmf", "GEOM  TRMF 0.5", 6, false}}) {
    SCOPED_TRACE(r.name);
    // The rows share the job state, so what the previous file left there has to go first.
    rj::test::Reset_Job_State();
    write_file(r.name + ".irf", "Instrument " + r.name +
                                    "\n! comment\nJOBT  xrc\nWAVE  1.54056 1.54439 0.5\nTHRG 10.0 0.02 120.0\n" +
                                    r.geom + "\nASYM  0.021 0.012\n  0.004  -0.003  0.002  0.001  0.05  0.0\n");
    // The name is passed without its extension here, while the refinement reader below gets the
    // full file name.
    ASSERT_EQ(pt::Read_IRF_For_Fitting(r.name), 0) << pt::Peak_Fit_Error_Text();
    refine_read(r.name + ".irf", 1, 0);
    const pt::Fit_Resolution_Type& f = pt::Fit_Resolution();
    const rj::Pattern_Control& p = rj::Pattern(1);
    const rj::Resolution_Tables& t = rj::Resolution(1);
    EXPECT_EQ(f.Job_Code, 2);
    EXPECT_EQ(p.Job, 2);
    EXPECT_EQ(f.Has_Wave, 1);
    EXPECT_FLOAT_EQ(f.Wave[0], p.Lambda1);
    EXPECT_FLOAT_EQ(f.Wave[1], p.Lambda2);
    EXPECT_FLOAT_EQ(f.Wave[2], p.Ratio[1]);
    EXPECT_EQ(f.Has_Thrg, 1);
    // The range line holds start, step and end (10.0 0.02 120.0), so the two ends are entries 0
    // and 2.
    EXPECT_FLOAT_EQ(f.Range[0], p.Thmin);
    EXPECT_FLOAT_EQ(f.Range[2], p.Thmax);
    EXPECT_EQ(f.Has_Asym, 1);
    EXPECT_FLOAT_EQ(f.Asym[0], t.Table[0].S_L);
    EXPECT_FLOAT_EQ(f.Asym[1], t.Table[0].D_L);
    EXPECT_EQ(f.Has_Six_Rows, 1);
    // Compares the line of six bare values that follows ASYM as a whole row.
    EXPECT_EQ(f.Six_Value_Rows[0], t.Rows[0]);
    EXPECT_EQ(f.Geometry_Code, r.code);
    // The single value after the geometry word lands in a different pattern field for each kind:
    // 0.95 for SYNC in Rpolarz, 0.25 for PSD in PSD.
    EXPECT_FLOAT_EQ(f.Geometry_Value, r.polarisation ? p.Rpolarz : p.PSD);
  }
}

TEST_F(FitResolutionFixture, TimeOfFlightFileGivesWhatTheRefinementReaderGives) {
  struct Row {
    std::string name, d2tof;
    int count;
  };
  // The second file leaves out the third D2TOF value, so D2tof_Count has to tell the two forms
  // apart.
  for (const Row& r : std::vector<Row>{{"three", "D2TOF 6123.5 -1.25 3.5", 3}, {"two", "D2TOF 7000.25 0.5", 2}}) {
    SCOPED_TRACE(r.name);
    rj::test::Reset_Job_State();
    write_file(r.name + ".irf", "TOF bank\nJOBT TOF\nTOFRG 5000 5 20000\n" + r.d2tof +
                                    "\nTWOTH 145.0\nSIGMA 12.5 110.25 3.0\nGAMMA 0.0 0.5 0.0\n"
                                    "ALFBE 0.1 0.02 0.7 0.3\nALFBT 0.2 0.04 0.8 0.35\nEND\n");
    ASSERT_EQ(pt::Read_IRF_For_Fitting(r.name + ".irf"), 0) << pt::Peak_Fit_Error_Text();
    refine_read(r.name + ".irf", 5, 1);
    const pt::Fit_Resolution_Type& f = pt::Fit_Resolution();
    const rj::Resolution_Tables& t = rj::Resolution(1);
    EXPECT_EQ(f.Job_Code, 5);
    EXPECT_EQ(f.Has_D2tof, 1);
    EXPECT_EQ(f.D2tof_Count, r.count);
    EXPECT_FLOAT_EQ(f.D2tof[0], t.Dtt1_i);
    EXPECT_FLOAT_EQ(f.D2tof[1], t.Dtt2_i);
    // With only two values in the file there is no third one to compare.
    if (r.count == 3) {
      EXPECT_FLOAT_EQ(f.D2tof[2], t.Zero_i);
    }
    EXPECT_FLOAT_EQ(f.Twoth, t.TwoThetaBank);
    EXPECT_EQ(f.Has_Sigma, 1);
    // The file's order runs from Sig2 down to Sig0, so 12.5 belongs to Sig2_i and 3.0 to Sig0_i.
    EXPECT_FLOAT_EQ(f.Sigma[0], t.Sig2_i);
    EXPECT_FLOAT_EQ(f.Sigma[1], t.Sig1_i);
    EXPECT_FLOAT_EQ(f.Sigma[2], t.Sig0_i);
    // Only the middle GAMMA value, 0.5, differs from zero, so it is the one that can show a wrong
    // assignment.
    EXPECT_FLOAT_EQ(f.Gamma[1], t.Gamma1_i);
    EXPECT_EQ(f.Has_Alfbe, 1);
    // The line pairs alpha with beta: 0.1 and 0.02 are Alpha0 and Beta0, then 0.7 and 0.3 are
    // Alpha1 and Beta1.
    EXPECT_FLOAT_EQ(f.Alfbe[0], t.Alpha0_i);
    EXPECT_FLOAT_EQ(f.Alfbe[1], t.Beta0_i);
    EXPECT_FLOAT_EQ(f.Alfbe[2], t.Alpha1_i);
    EXPECT_FLOAT_EQ(f.Alfbe[3], t.Beta1_i);
    EXPECT_EQ(f.Has_Alfbt, 1);
    EXPECT_FLOAT_EQ(f.Alfbt[0], t.Alpha0t_i);
    EXPECT_FLOAT_EQ(f.Alfbt[3], t.Beta1t_i);
    EXPECT_EQ(f.Has_Tofrg, 1);
    EXPECT_FLOAT_EQ(f.Range[0], 5000.0f);
  }
}

TEST_F(FitResolutionFixture, EdgeFilesGiveTheirFieldsOrTheirMessage) {
  // Only a title.
  write_file("title.irf", "  Just a title ireso 6\n");
  ASSERT_EQ(pt::Read_IRF_For_Fitting("title"), 0);
  // The reference is taken once and read again after each later file, which relies on
  // Fit_Resolution() giving the same object every time.
  const pt::Fit_Resolution_Type& f = pt::Fit_Resolution();
  EXPECT_EQ(f.Title.trimmed(), "Just a title ireso 6");
  // The number is picked up from the words "ireso 6" inside the title line.
  EXPECT_EQ(f.Ireso, 6);
  EXPECT_EQ(f.Has_Wave + f.Has_Asym + f.Has_Six_Rows + f.Has_Jobt + f.Has_Geom, 0);

  write_file("mixed.irf",
             "Mixed\n# hash comment\n   ! blank-led comment\n\njobt neut\nTHRG 1 2 3\nTOFRG 4 5 6\nGEOM BRAG\n"
             "WAVE 1.54\nUNKNOWN 7\n9\n1 2 3\n4 5 6\n1 2 3 4 5 6\n7 8 9 10 11 12\n13 14 15 16 17 18\n");
  ASSERT_EQ(pt::Read_IRF_For_Fitting("mixed.irf"), 0) << pt::Peak_Fit_Error_Text();
  EXPECT_EQ(f.Job_Code, 3);
  EXPECT_EQ(f.Has_Thrg, 1);
  EXPECT_EQ(f.Has_Tofrg, 1);
  EXPECT_FLOAT_EQ(f.Range[0], 4.0f);  // the later line wins
  EXPECT_EQ(f.Geometry_Code, 1);
  EXPECT_FLOAT_EQ(f.Geometry_Value, 0.0f);
  EXPECT_EQ(f.Has_Wave, 0);  // a short line is passed over
  // The line with the single value 9 gives the table size, and the lines of three values after it
  // fill the rows.
  EXPECT_EQ(f.Table_Size, 9);
  EXPECT_FLOAT_EQ(f.Three_Value_Rows[1][2], 6.0f);
  // The file has three lines of six values but two are counted, and the second row still starts
  // with 7, so the third line does not overwrite it.
  EXPECT_EQ(f.Six_Row_Count, 2);
  EXPECT_FLOAT_EQ(f.Six_Value_Rows[1][0], 7.0f);

  struct Job {
    std::string word;
    int code;
  };
  // Case does not matter, but the word must be known: "XRAY" is no error, yet it gives code 0 and
  // leaves Has_Jobt at 0.
  for (const Job& j : std::vector<Job>{{"XR", 1}, {"xrc", 2}, {"XRAY", 0}, {"neuc", 4}, {"tofc", 6}}) {
    SCOPED_TRACE(j.word);
    write_file("job.irf", "t\nJOBT " + j.word + "\n");
    ASSERT_EQ(pt::Read_IRF_For_Fitting("job.irf"), 0);
    EXPECT_EQ(f.Job_Code, j.code);
    EXPECT_EQ(f.Has_Jobt, j.code != 0 ? 1 : 0);
  }

  struct Bad {
    std::string name, text, message;
  };
  const std::string here = platform::os::current_directory();
  for (const Bad& b : std::vector<Bad>{
           {"missing", "", "Error when openning the IRF File: missing.irf"},
           {"empty.irf", "", "Error reading IRF File: empty.irf"},
           {"bad.irf", "t\n! c\nWAVE 1.54 abc 0.5\n", "Error reading IRF File: bad.irf, line 3: unreadable value"},
           {"badgeom.irf", "t\nGEOM SYNC x\n", "Error reading IRF File: badgeom.irf, line 2"}}) {
    SCOPED_TRACE(b.name);
    if (b.name != "missing") write_file(b.name, b.text);
    EXPECT_EQ(pt::Read_IRF_For_Fitting(b.name), 1);
    // Tests for a prefix, so the reader may add more text after the expected message.
    EXPECT_EQ(pt::Peak_Fit_Error_Text().rfind(b.message, 0), 0u) << pt::Peak_Fit_Error_Text();
    // A failed read must not leave wave or geometry marked as present.
    EXPECT_EQ(f.Has_Wave + f.Has_Geom, 0);
  }
  // A folder with a dot: the name without extension still gets ".irf".
  std::filesystem::create_directories("a.b");
  write_file("a.b/inst.irf", "t\n");
  EXPECT_EQ(pt::Read_IRF_For_Fitting("a.b/inst"), 0) << pt::Peak_Fit_Error_Text();
  EXPECT_EQ(f.Title.trimmed(), "t");
}

// The dot in the folder "inst.v2" must not be taken for the start of an extension. Each file has
// its own title, so the title shows which one was opened.
TEST_F(FitResolutionFixture, NameWithoutExtensionGetsIrfWhateverItsFolders) {
  std::filesystem::create_directories("inst.v2");
  std::filesystem::create_directories("plain");
  write_file("inst.v2/d1b.irf", "dotted irf\n");
  write_file("inst.v2/d1b.res", "dotted res\n");
  write_file("plain/d1b.irf", "plain irf\n");
  struct Case {
    const char* name;
    const char* title;
  };
  // "inst.v2/d1b" has both an .irf and a .res file beside it: without an extension the .irf is
  // read, while an extension given in the name is kept.
  for (const Case& c :
       {Case{"inst.v2/d1b", "dotted irf"}, Case{"./inst.v2/d1b", "dotted irf"}, Case{"inst.v2/d1b.res", "dotted res"},
        Case{"plain/d1b", "plain irf"}, Case{"plain/d1b.irf", "plain irf"}}) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(pt::Read_IRF_For_Fitting(c.name), 0) << pt::Peak_Fit_Error_Text();
    EXPECT_EQ(pt::Fit_Resolution().Title.trimmed(), c.title);
  }
}

}  // namespace
