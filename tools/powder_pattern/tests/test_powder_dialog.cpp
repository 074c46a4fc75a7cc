// Reading the main dialog: the validation messages in the order of the
// groups (each stops the reading, the groups before it stay), Smax and the
// data file name derived from the fields, the supercell group read only
// when switched on; and the plotter started from an argument vector.
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "crystal/atoms.h"
#include "platform/os/os_process.h"
#include "powder_pattern/powder_dialog.h"
#include "spacegroups/symmetry_record.h"

namespace {

namespace pw = tavelox::powder_pattern;

// The dialog as the template job fills it.
pw::Main_Dialog_Fields template_fields() {
  // Radiation 2 is the second item of the radio group and becomes Job 1, neutrons. An atom row
  // holds label, chemical symbol, x, y, z, Biso and occupation, all as typed text. The empty data
  // file name makes the reader derive one from the job's code.
  pw::Main_Dialog_Fields f;
  f.title = "Powder diffraction pattern calculation for SrTiO3";
  f.symbol = "P m -3 m";
  f.cell = {"3.9", "3.9", "3.9", "90", "90", "90"};
  f.num_atoms = 3;
  f.atoms = {{"Sr", "Sr", "0.5", "0.5", "0.5", "0.44", "1.0"},
             {"Ti", "Ti", "0", "0", "0", "0.34", "1.0"},
             {"O", "O", "0.5", "0", "0", "0.53", "3.0"}};
  f.lambda = "1.56";
  f.radiation = 2;
  f.uvwx = {"0.02", "-0.02", "0.12", "0.0015"};
  f.range = {"1.0", "0.05", "140.0"};
  f.bkg = "20";
  f.ls = "4900";
  f.gs = "4900";
  f.data_file = "";
  return f;
}

// The supercell switched on with a box side and the three sizes as typed.
void supercell_of(pw::Main_Dialog_Fields& f, const std::array<std::string, 3>& n) {
  // The box side is read before the three sizes, so it gets a valid value here; otherwise its own
  // message would hide the one about the sizes.
  f.supercell = true;
  f.box_side = "0.1";
  f.n_cells = n;
}

class PowderDialog : public ::testing::Test {
 protected:
  // Symmetry, atoms and the process runner are program-wide state, so they are reset before each
  // test. The code "abc" is what an empty data file field turns into "abc_powpat.dat".
  void SetUp() override {
    tavelox::symmetry::Reset_Symmetry_State();
    tavelox::atoms::Reset_Atoms();
    platform::os::Reset_Process_Runner();
    old_ = std::filesystem::current_path();
    job_.Code = "abc";
  }
  void TearDown() override {
    // The working directory belongs to the whole process, so it is put back for the tests that
    // follow.
    std::filesystem::current_path(old_);
    // The runners that tests install are locals of the test body, which has ended by now; the
    // reset keeps a later test from starting a process through one of them.
    platform::os::Reset_Process_Runner();
  }
  std::filesystem::path old_;
  pw::Powder_Job job_;
};

TEST_F(PowderDialog, TemplateFieldsGiveTheNeutronJob) {
  std::string msg;
  ASSERT_TRUE(pw::Read_Main_Dialog(template_fields(), job_, msg)) << msg;
  EXPECT_EQ(job_.Status, 0);
  EXPECT_EQ(job_.PPC.Job, 1);
  EXPECT_EQ(job_.Spg.HM_Symbol.trimmed(), "P m -3 m");
  ASSERT_EQ(job_.Atoms.Num_Atoms, 3);
  EXPECT_EQ(job_.Atoms.Atom[2].Sfac_Symb.trimmed(), "O");
  // The typed occupation arrives unscaled: 3.0 stays 3.0 for the oxygen row.
  EXPECT_FLOAT_EQ(job_.Atoms.Atom[2].Occ, 3.0f);
  EXPECT_NEAR(job_.PPC.Smax, 0.619183f, 1e-6f);
  EXPECT_EQ(job_.Data_File.trimmed(), "abc_powpat.dat");
  EXPECT_FALSE(job_.Supercell);
}

// Each case spoils the template fields in one group, except "no atoms", which spoils two to prove
// the order. The comparison is on the whole message text, so a change of wording in the reader
// must be made here too.
TEST_F(PowderDialog, ValidationMessagesInTheOrderOfTheGroups) {
  struct Case {
    const char* name;
    void (*spoil)(pw::Main_Dialog_Fields&);
    const char* message;
  };
  const Case cases[] = {
      {"cell", [](pw::Main_Dialog_Fields& f) { f.cell[4] = "abc"; }, "Problems reading cell parameters!"},
      {"box side",
       [](pw::Main_Dialog_Fields& f) {
         f.supercell = true;
         f.box_side = "";
         // The sizes are valid, so the empty box side is the sole cause of the refusal.
         f.n_cells = {"2", "2", "2"};
       },
       "Problem reading Random distortion parameter!"},
      {"supercell size",
       [](pw::Main_Dialog_Fields& f) {
         f.supercell = true;
         f.box_side = "0.1";
         f.n_cells = {"2", "x", "2"};
       },
       "Problem reading the SuperCell dimensions!"},
      // The grid's columns N1, N2, N3 take 1 to 200: a typed value outside
      // them is no valid size (the kit's own reading refuses it).
      {"supercell size zero",
       [](pw::Main_Dialog_Fields& f) {
         // The three cases from here put the bad size in the first, second and third place in
         // turn, so a check that covers just one of the sizes is caught.
         supercell_of(f, {"0", "2", "2"});
       },
       "Problem reading the SuperCell dimensions!"},
      {"supercell size negative",
       [](pw::Main_Dialog_Fields& f) {
         supercell_of(f, {"2", "-3", "2"});
       },
       "Problem reading the SuperCell dimensions!"},
      {"supercell size over 200",
       [](pw::Main_Dialog_Fields& f) {
         supercell_of(f, {"2", "2", "201"});
       },
       "Problem reading the SuperCell dimensions!"},
      {"supercell size huge",
       [](pw::Main_Dialog_Fields& f) {
         // The product would be 10 to the 15th cells, far past a 32-bit integer; the sizes have to
         // be refused one by one before anything multiplies them.
         supercell_of(f, {"100000", "100000", "100000"});
       },
       "Problem reading the SuperCell dimensions!"},
      {"no atoms",
       [](pw::Main_Dialog_Fields& f) {
         f.num_atoms = 0;
         // The wavelength is bad as well, yet the message must be the one about atoms: the reading
         // stops there and never gets to this field.
         f.lambda = "bad";
       },
       "No atoms was defined!"},
      {"atom row", [](pw::Main_Dialog_Fields& f) { f.atoms[1][4] = ""; }, "Problem reading atoms parameters!"},
      {"wavelength", [](pw::Main_Dialog_Fields& f) { f.lambda = "1,56x"; }, "Problem reading wavelength value!"},
      {"resolution", [](pw::Main_Dialog_Fields& f) { f.uvwx[3] = "?"; }, "Problem reading UVW, X parameters!"},
      {"range", [](pw::Main_Dialog_Fields& f) { f.range[1] = ""; }, "Problem reading Thmin, Step, Thmax parameters!"},
      // A range that does not rise, or leaves the grid's 0 to 3.4028E+38,
      // gives no pattern (a falling one gave a flat one, plotted as calculated).
      {"range falling 60 to 40",
       [](pw::Main_Dialog_Fields& f) {
         // Both the order of the ends and the sign of the step are wrong here, although the
         // quotient (40 - 60) / -0.02 = 1000 looks like a usable number of points. A check of that
         // quotient alone would let the range through.
         f.range = {"60", "-0.02", "40"};
       },
       "Problem reading Thmin, Step, Thmax parameters!"},
      {"range falling 150 to 5",
       [](pw::Main_Dialog_Fields& f) {
         f.range = {"150", "-0.02", "5"};
       },
       "Problem reading Thmin, Step, Thmax parameters!"},
      {"range zero step",
       [](pw::Main_Dialog_Fields& f) {
         // The ends rise properly, so the step alone is at fault: with 0 the angle would never
         // move from 40 towards 60.
         f.range = {"40", "0", "60"};
       },
       "Problem reading Thmin, Step, Thmax parameters!"},
      {"range below zero",
       [](pw::Main_Dialog_Fields& f) {
         f.range = {"-10", "0.05", "60"};
       },
       "Problem reading Thmin, Step, Thmax parameters!"},
      {"background", [](pw::Main_Dialog_Fields& f) { f.bkg = "-"; }, "Problem reading Background level!"},
      {"sizes", [](pw::Main_Dialog_Fields& f) { f.gs = "big"; }, "Problem reading Lorentzian/Gaussian size parameter!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pw::Main_Dialog_Fields f = template_fields();
    c.spoil(f);
    pw::Powder_Job job;
    // A marker that differs from the template's 1.56: if it is still there after the call, the
    // wavelength group was not reached.
    job.PPC.Lambda = 7.0f;
    std::string msg;
    EXPECT_FALSE(pw::Read_Main_Dialog(f, job, msg));
    EXPECT_EQ(msg, c.message);
    EXPECT_EQ(job.Status, 1);
    // The title group comes first and is kept; with no atoms the wavelength
    // is not reached.
    EXPECT_EQ(job.PPC.Title.trimmed(), "Powder diffraction pattern calculation for SrTiO3");
    if (std::string(c.name) == "no atoms") {
      EXPECT_FLOAT_EQ(job.PPC.Lambda, 7.0f);
    }
  }
}

// With the margin of 10 degrees, 175 gives a half angle of 92.5 degrees, past the peak of the
// sine, so Smax is held at 1 / 1.56 = 0.641. The dialog accepts upper angles above 180, as the
// case 200 shows.
TEST_F(PowderDialog, SmaxReachesBackScatteringFromThmax175) {
  for (const char* thmax : {"175", "179.9", "200"}) {
    SCOPED_TRACE(thmax);
    pw::Main_Dialog_Fields f = template_fields();
    f.range[2] = thmax;
    std::string msg;
    ASSERT_TRUE(pw::Read_Main_Dialog(f, job_, msg)) << msg;
    EXPECT_FLOAT_EQ(job_.PPC.Smax, 1.0f / 1.56f);
  }
}

TEST_F(PowderDialog, DataFileNamesFromTheField) {
  struct Case {
    const char* typed;
    const char* expected;
  };
  const Case cases[] = {{"run1", "run1.dat"}, {"run1.dat.old", "run1.dat.old"}, {"", "abc_powpat.dat"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    pw::Main_Dialog_Fields f = template_fields();
    f.data_file = c.typed;
    std::string msg;
    ASSERT_TRUE(pw::Read_Main_Dialog(f, job_, msg)) << msg;
    EXPECT_EQ(job_.Data_File.trimmed(), c.expected);
  }
}

// The first reading runs with the supercell off and the second with it on, both into the same job,
// so values kept from before can be told from values newly read.
TEST_F(PowderDialog, SupercellGroupIsReadOnlyWhenSwitchedOn) {
  job_.Save_Atoms = true;
  job_.Box_Side = 0.7f;
  pw::Main_Dialog_Fields f = template_fields();
  // This text is no number: if the group were read despite the switch, the call would fail with
  // the box side message.
  f.box_side = "not read";
  f.save_atoms = false;
  std::string msg;
  ASSERT_TRUE(pw::Read_Main_Dialog(f, job_, msg)) << msg;
  EXPECT_FALSE(job_.Supercell);
  EXPECT_FLOAT_EQ(job_.Box_Side, 0.7f);
  EXPECT_TRUE(job_.Save_Atoms) << "the save-atoms flag keeps its value while the supercell is off";

  f.supercell = true;
  f.box_side = "0.25";
  f.n_cells = {"3", "2", "1"};
  ASSERT_TRUE(pw::Read_Main_Dialog(f, job_, msg)) << msg;
  EXPECT_TRUE(job_.Supercell);
  EXPECT_EQ(job_.N, (std::array<int, 3>{3, 2, 1}));
  // The ends of the grid's range are sizes.
  f.n_cells = {"1", "200", "1"};
  ASSERT_TRUE(pw::Read_Main_Dialog(f, job_, msg)) << msg;
  EXPECT_EQ(job_.N, (std::array<int, 3>{1, 200, 1}));
  // The fields have held false for this flag from the start; it reaches the job once the supercell
  // is switched on.
  EXPECT_FALSE(job_.Save_Atoms);
}

// The recording runner notes the start request instead of launching a program, so the test needs
// no plotter installed. Detached means that the calculator does not wait for the plotter to end.
TEST_F(PowderDialog, PlotterStartsDetachedFromAnArgumentVector) {
  platform::os::RecordingRunner rec;
  platform::os::set_process_runner(rec);
  std::string msg;
  ASSERT_TRUE(pw::Start_Plotter("SrTiO3_Template_powpat.dat", msg)) << msg;
  ASSERT_EQ(rec.started().size(), 1u);
  EXPECT_EQ(rec.started()[0].argv, (std::vector<std::string>{"vellumar", "SrTiO3_Template_powpat.dat"}));
  EXPECT_EQ(rec.started()[0].wait, platform::os::Wait::Detached);
  // A name with blanks and shell characters stays one argument.
  ASSERT_TRUE(pw::Start_Plotter("my run; rm -rf x.dat", msg));
  // The recorder keeps earlier starts, so the second call is entry 1. No shell splits the name at
  // the blank or the semicolon.
  EXPECT_EQ(rec.started()[1].argv, (std::vector<std::string>{"vellumar", "my run; rm -rf x.dat"}));
}

// Stands in for a system without the plotter: each start is answered with a failure and ENOENT,
// the code for a file that does not exist.
class MissingProgramRunner final : public platform::os::ProcessRunner {
 public:
  platform::os::StartResult run(std::span<const std::string>, platform::os::Wait) override {
    return {false, -1, ENOENT};
  }
};

TEST_F(PowderDialog, MissingPlotterGivesAClearMessage) {
  MissingProgramRunner missing;
  platform::os::set_process_runner(missing);
  std::string msg;
  EXPECT_FALSE(pw::Start_Plotter("a_powpat.dat", msg));
  // The message has to name both the program and the data file, so that the user can open the
  // pattern by hand.
  EXPECT_NE(msg.find("vellumar could not be started"), std::string::npos) << msg;
  EXPECT_NE(msg.find("a_powpat.dat"), std::string::npos) << msg;
}

}  // namespace
