// The resolution-file reader: one fixture per kind of section (constant
// wavelength with every keyword, tables of Res 4 and 8, time of flight with
// every keyword and list), the listed cases (copied second row, two patterns
// sharing a file, GEOM, JOBT, D2TOF), and broken files ending the job with a
// run error that names the file and the line.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundations/textio_units.h"
#include "refine/job/job_resolution.h"
#include "refine/job/tests/test_job_support.h"

namespace refine::job {
namespace {

namespace tio = tavelox::textio;
using test::recorder;
using test::run_error;

// Shared base of the reader tests. A test names its files through pattern(), which also sets the
// kind and unit the reader goes by, and then calls read_ok() when the file must read or read()
// when an error is expected.
class Resolution_Test : public test::Temp_Dir_Test {
 protected:
  // Pattern n reads file `name` holding `text`, with the resolution kind and unit given.
  void pattern(int n, int res, int uni, const std::string& name, const std::string& text = "") {
    Pattern(n).Res = res;
    Pattern(n).Uni = uni;
    // Patterns are numbered from 1 and the list of file names from 0.
    Job().Files.Resolution_File_Names[static_cast<std::size_t>(n - 1)] = name;
    // An empty text writes no file. Tests use this to let a second pattern share a file already
    // written, to name a missing file, or to write the file themselves.
    if (!text.empty()) write_file(name, text);
  }
  // Leaves the run error unchecked, for tests that go on to compare its text.
  void read(int n) {
    Read_Resolution_File(n);
  }
  void read_ok(int n) {
    Read_Resolution_File(n);
    // A failed ASSERT leaves this helper and not the calling test, which goes on with its own
    // checks; the error text is therefore printed here.
    ASSERT_FALSE(Job().Front_End.Run_Error_Flag) << run_error();
  }
};

TEST_F(Resolution_Test, ConstantWavelengthWithEveryKeyword) {
  // Must be set before the read: the values of PROF are copied to the phases up to Nph.
  Job().Control.Nph = 2;
  pattern(1, 1, 0, "cw.irf",
          "Test instrument, every keyword\n"
          "! comment\n"
          "   # comment after blanks\n"
          "\n"
          "JOBT  xrc\n"
          "WAVE  1.54056 1.54439 0.5\n"
          "THRG  10.0 0.02 120.0\n"
          "S2ENRG 1.1 2.2 3.3\n"
          "TWOTH 90.0\n"
          "CTHM  0.91\n"
          "RKK   0.8\n"
          "GEOM  trmf 0.25\n"
          "PROF  5  0.1 0.2 0.3\n"
          "ASYM  0.021 0.012\n"
          "  0.004  -0.003  0.002  0.001  0.05  0.0\n"
          "  0.005  -0.004  0.003  0.002  0.06  0.01\n");
  read_ok(1);
  const Pattern_Control& p = Pattern(1);
  const Resolution_Tables& r = Resolution(1);
  // The first line is taken as the title whatever it says. Comment lines, also those with blanks
  // before the mark, and empty lines are skipped after it.
  EXPECT_EQ(r.Title.trimmed(), "Test instrument, every keyword");
  EXPECT_EQ(p.Job, 2);
  EXPECT_FLOAT_EQ(p.Lambda1, 1.54056f);
  EXPECT_FLOAT_EQ(p.Lambda2, 1.54439f);
  // The third number of WAVE goes to the second ratio, and the first ratio is set to 1 although
  // the file does not give it.
  EXPECT_FLOAT_EQ(p.Ratio[0], 1.0f);
  EXPECT_FLOAT_EQ(p.Ratio[1], 0.5f);
  EXPECT_FLOAT_EQ(p.Thmin, 10.0f);
  EXPECT_FLOAT_EQ(p.Step, 0.02f);
  EXPECT_FLOAT_EQ(p.Thmax, 120.0f);
  // S2ENRG gives the zero last; the time-of-flight keyword ZD2TOF gives it first.
  EXPECT_FLOAT_EQ(r.Dtt1_i, 1.1f);
  EXPECT_FLOAT_EQ(r.Dtt2_i, 2.2f);
  EXPECT_FLOAT_EQ(r.Zero_i, 3.3f);
  EXPECT_FLOAT_EQ(r.TwoThetaBank, 90.0f);
  EXPECT_FLOAT_EQ(p.Cthm, 0.91f);
  EXPECT_FLOAT_EQ(p.Rpolarz, 0.8f);
  // The word trmf selects geometry 4, and the number after it, 0.25, goes to PSD.
  EXPECT_EQ(p.Ilo, 4);
  EXPECT_FLOAT_EQ(p.PSD, 0.25f);
  EXPECT_EQ(p.Npr, 5);
  // PROF 5 0.1 0.2 0.3 sets the profile number of the pattern and three start values in the slots
  // of both phases.
  for (int phase = 1; phase <= 2; ++phase) {
    EXPECT_FLOAT_EQ(Job().Phase_Parameters.slot(phase, 1, phase_slot::kShape1).Value, 0.1f);
    EXPECT_FLOAT_EQ(Job().Phase_Parameters.slot(phase, 1, phase_slot::kX).Value, 0.2f);
    EXPECT_FLOAT_EQ(Job().Phase_Parameters.slot(phase, 1, phase_slot::kY).Value, 0.3f);
  }
  EXPECT_FLOAT_EQ(Job().Phase_Parameters.slot(3, 1, phase_slot::kShape1).Value, 0.0f);  // beyond Nph
  // ASYM stores its two numbers in the first table row, so the count is 1 although the file has no
  // table.
  EXPECT_EQ(r.Row_Count, 1);
  EXPECT_FLOAT_EQ(r.Table[0].S_L, 0.021f);
  EXPECT_FLOAT_EQ(r.Table[0].D_L, 0.012f);
  // Exact comparison is meant: the text must read to the same float as the literal in the source.
  EXPECT_EQ(r.Rows[0], (std::array<float, 6>{0.004f, -0.003f, 0.002f, 0.001f, 0.05f, 0.0f}));
  EXPECT_EQ(r.Rows[1], (std::array<float, 6>{0.005f, -0.004f, 0.003f, 0.002f, 0.06f, 0.01f}));
  EXPECT_TRUE(r.Lambda_Given_By_IRF && r.Range_Given_By_IRF && r.Cthm_Given_By_IRF && r.Rpolarz_Given_By_IRF &&
              r.Geometry_Given_By_IRF && r.Asymmetry_Given_By_IRF);
  EXPECT_FALSE(r.Alpha_Beta_From_List || r.Sig_Gam_From_List || r.Shift_From_List);
  // No other pattern goes on in this file, so the unit must be free again after the read.
  EXPECT_FALSE(tio::unit_is_open(kResolutionUnit));
  EXPECT_TRUE(recorder().calls().empty());
}

// With no keywords in the file, the flags that tell what it supplied stay false and the job type
// set beforehand is kept. Cthm still changes, since the reader clears it for Job 1.
TEST_F(Resolution_Test, TitleAndTwoRowsSetBothRowsAndNothingElse) {
  Pattern(1).Job = 1;
  Pattern(1).Cthm = 0.5f;
  pattern(1, 2, 0, "rows.irf", "Only rows\n 1 2 3 4 5 6\n 7 8 9 10 11 12\n");
  read_ok(1);
  const Resolution_Tables& r = Resolution(1);
  EXPECT_EQ(r.Rows[0], (std::array<float, 6>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(r.Rows[1], (std::array<float, 6>{7, 8, 9, 10, 11, 12}));
  EXPECT_FALSE(r.Lambda_Given_By_IRF || r.Range_Given_By_IRF || r.Geometry_Given_By_IRF || r.Asymmetry_Given_By_IRF);
  EXPECT_EQ(r.Row_Count, 0);
  EXPECT_EQ(Pattern(1).Job, 1);
  EXPECT_FLOAT_EQ(Pattern(1).Cthm, 0.0f);  // neutrons: no monochromator correction
}

// The four tails are no second row, one with a word among the numbers, a keyword line, and a row
// of three numbers. None is an error, whereas the same defects in the first row end the job.
TEST_F(Resolution_Test, AMissingOrUnreadableSecondRowCopiesTheFirst) {
  for (const char* tail : {"", " 9 9 abc 9 9 9\n", "WAVE 1.0 1.0 0.0\n", " 1 2 3\n"}) {
    SCOPED_TRACE(tail);
    Reset_Resolution_Reader();
    // All passes expect the same six numbers, so a row left from the pass before would hide a
    // failure; the tables are emptied first.
    Resolution(1) = Resolution_Tables{};
    pattern(1, 1, 0, "copy.irf", std::string("Title\n 1 2 3 4 5 6\n") + tail);
    read_ok(1);
    EXPECT_EQ(Resolution(1).Rows[1], (std::array<float, 6>{1, 2, 3, 4, 5, 6}));
  }
}

// The job type before the read is part of the case, because some words keep a matching type
// instead of overwriting it.
struct Word_Case {
  const char* name;
  const char* line;
  int uni;
  int job_before;
  int job_after;
};
void PrintTo(const Word_Case& c, std::ostream* os) { *os << c.name << " (" << c.line << ")"; }

// The parameter comes from WithParamInterface and not from TestWithParam, since the fixture
// already is a GoogleTest Test and a second such base would be ambiguous.
class Jobt_Test : public Resolution_Test, public ::testing::WithParamInterface<Word_Case> {};

TEST_P(Jobt_Test, SetsTheJobByTheWord) {
  const Word_Case& c = GetParam();
  Pattern(1).Job = c.job_before;
  // Unit 1 needs a time-of-flight kind, here 5. There the row of six numbers names no keyword and
  // is passed over, and the section ends with the file; for unit 0 it is the required first row.
  pattern(1, c.uni == 1 ? 5 : 1, c.uni, "jobt.irf", std::string("t\n") + c.line + "\n1 2 3 4 5 6\n");
  read_ok(1);
  EXPECT_EQ(Pattern(1).Job, c.job_after);
}

// XRAY keeps 2 but turns 1 into 0, neutrons keep 3 but turn 0 into 1, and TOF keeps -3 but turns 0
// into -1. The words xrc, neuc and tofc set 2, 3 and -3. Case does not matter, and an unknown word
// changes nothing.
INSTANTIATE_TEST_SUITE_P(Words, Jobt_Test,
                         ::testing::ValuesIn(std::vector<Word_Case>{
                             {"XrayKeepsTwo", "JOBT XRAY", 0, 2, 2},
                             {"XrayFromNeutrons", "JOBT xray", 0, 1, 0},
                             {"XrcGivesTwo", "JOBT xrc", 0, 0, 2},
                             {"NeutronsGiveOne", "JOBT neutrons", 0, 0, 1},
                             {"NeutronsKeepThree", "JOBT Neutrons", 0, 3, 3},
                             {"NeucGivesThree", "JOBT NEUC", 0, 1, 3},
                             {"UnknownWordKeeps", "JOBT electrons", 0, 1, 1},
                             {"TofGivesMinusOne", "JOBT tof", 1, 0, -1},
                             {"TofKeepsMinusThree", "JOBT TOF", 1, -3, -3},
                             {"TofcGivesMinusThree", "JOBT tofc", 1, -1, -3},
                         }),
                         [](const ::testing::TestParamInfo<Word_Case>& p) { return std::string(p.param.name); });

// The last member tells whether the file is expected to have supplied Rpolarz, which is separate
// from having supplied the geometry.
struct Geom_Case {
  const char* name;
  const char* line;
  int ilo;
  float psd;
  float rpolarz;
  bool polarisation;
};
void PrintTo(const Geom_Case& c, std::ostream* os) { *os << c.name << " (" << c.line << ")"; }

class Geom_Test : public Resolution_Test, public ::testing::WithParamInterface<Geom_Case> {};

TEST_P(Geom_Test, SetsGeometryAndItsValue) {
  const Geom_Case& c = GetParam();
  // No known word gives 9, so it marks a geometry that was left alone; 0.5 does the same for the
  // polarisation value.
  Pattern(1).Ilo = 9;
  Pattern(1).Rpolarz = 0.5f;
  pattern(1, 1, 0, "geom.irf", std::string("t\n") + c.line + "\n1 2 3 4 5 6\n");
  read_ok(1);
  EXPECT_EQ(Pattern(1).Ilo, c.ilo);
  EXPECT_FLOAT_EQ(Pattern(1).PSD, c.psd);
  EXPECT_FLOAT_EQ(Pattern(1).Rpolarz, c.rpolarz);
  EXPECT_EQ(Resolution(1).Rpolarz_Given_By_IRF, c.polarisation);
  // A geometry still at 9 must go with a flag that is false, as for the word "flat".
  EXPECT_EQ(Resolution(1).Geometry_Given_By_IRF, c.ilo != 9);
}

// The word decides where its number goes: to PSD for trmf and psd, to Rpolarz for sync, and
// nowhere for Debye-Scherrer, whose 0.3 is dropped. "GEOM sync" without a number still sets
// geometry 3 but keeps Rpolarz at 0.5 and its flag false.
INSTANTIATE_TEST_SUITE_P(Words, Geom_Test,
                         ::testing::ValuesIn(std::vector<Geom_Case>{
                             {"TrmfWithValue", "GEOM trmf 0.25", 4, 0.25f, 0.5f, false},
                             {"SyncWithValue", "GEOM SYNC 0.9", 3, 0.0f, 0.9f, true},
                             {"SyncWithoutValue", "GEOM sync", 3, 0.0f, 0.5f, false},
                             {"PsdWithValue", "GEOM psd 0.5", 1, 0.5f, 0.5f, false},
                             {"Bragg", "GEOM Bragg-Brentano", 0, 0.0f, 0.5f, false},
                             {"Debye", "GEOM DEBYE-SCHERRER 0.3", -2, 0.0f, 0.5f, false},
                             {"Trmb", "GEOM trmb", 2, 0.0f, 0.5f, false},
                             {"UnknownWord", "GEOM flat", 9, 0.0f, 0.5f, false},
                         }),
                         [](const ::testing::TestParamInfo<Geom_Case>& p) { return std::string(p.param.name); });

// The table is a run of 3 x 3 = 9 numbers, and line ends do not separate rows. The 30.0 at the end
// of the second row starts the third, which goes on after an empty line with 0.12 and 0.03,
// separated by a comma. Reading stops at the ninth number, so the words behind it do no harm.
TEST_F(Resolution_Test, TableOfThreeColumnsReadAsOneStream) {
  pattern(1, 4, 2, "t4.irf",
          "Energy table\n"
          "WAVE 1.5 1.6 0.0\n"
          "S2ENRG 0.1 0.2 0.3\n"
          "! the number of rows\n"
          "3\n"
          "10.0 0.10 0.01\n"
          "20.0 0.11 0.02   30.0\n"
          "\n"
          "0.12, 0.03  and the rest of the line\n");
  read_ok(1);
  const Resolution_Tables& r = Resolution(1);
  ASSERT_EQ(r.Row_Count, 3);
  EXPECT_FLOAT_EQ(r.Table[1].X, 20.0f);
  EXPECT_FLOAT_EQ(r.Table[1].B, 0.02f);
  EXPECT_FLOAT_EQ(r.Table[2].X, 30.0f);
  EXPECT_FLOAT_EQ(r.Table[2].A, 0.12f);
  EXPECT_FLOAT_EQ(r.Table[2].B, 0.03f);
  EXPECT_FLOAT_EQ(r.Dtt1_i, 0.1f);
  EXPECT_FLOAT_EQ(r.Zero_i, 0.3f);
  EXPECT_TRUE(r.Lambda_Given_By_IRF);
  EXPECT_FLOAT_EQ(Pattern(1).Lambda2, 1.6f);
}

// Columns four and five go to S_L and D_L, the fields that ASYM fills in a file without a table:
// the second row gives 0.05 and 0.06.
TEST_F(Resolution_Test, TableOfFiveColumns) {
  pattern(1, 8, 0, "t8.irf", "Five columns\n2\n 10 0.1 0.01 0.02 0.03\n 90 0.2 0.04 0.05 0.06\n");
  read_ok(1);
  const Resolution_Tables& r = Resolution(1);
  ASSERT_EQ(r.Row_Count, 2);
  EXPECT_FLOAT_EQ(r.Table[1].X, 90.0f);
  EXPECT_FLOAT_EQ(r.Table[1].S_L, 0.05f);
  EXPECT_FLOAT_EQ(r.Table[1].D_L, 0.06f);
  EXPECT_FLOAT_EQ(r.Table[0].D_L, 0.03f);
}

// Widths are looked up between the first two rows around a point: a table
// whose abscissae fall is read, and its first falling row is told with its
// line (equal abscissae, a step in the widths, are no fall).
TEST_F(Resolution_Test, ATableWhoseAbscissaeFallIsToldAtItsLine) {
  pattern(1, 4, 0, "fall.irf", "t\n4\n10 0.1 0\n10 0.2 0\n160 0.5 0\n80 0.3 0\n");
  read_ok(1);
  // The fall is reported but not treated as an error: all four rows are kept and the job goes on.
  EXPECT_EQ(Resolution(1).Row_Count, 4);
  const std::vector<std::string> texts = recorder().texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NE(texts[0].find("fall.irf, line 6: the abscissa 80 falls below the row before it"), std::string::npos)
      << texts[0];
}

TEST_F(Resolution_Test, TimeOfFlightWithEveryKeywordAndList) {
  // The reader echoes the look-up list to this unit, so the capture has to be open before the
  // read.
  Job().Reader.Listing_Unit = 40;
  ASSERT_EQ(tio::open_unit_capture(40), 0);
  pattern(1, 5, 1, "tof.irf",
          "Bank 2 of a time-of-flight instrument\n"
          "JOBT tofc\n"
          "NPROF 9\n"
          "ZD2TOF 1.0 2.0 3.0\n"
          "TOFRG 1000 5 20000\n"
          "D2TOT 4 5 6 7\n"
          "ZD2TOT 8 9 10 11 12\n"
          "TWOTH 145.0\n"
          "SIGMA 1 2 3\n"
          "GAMMA 4 5 6\n"
          "ALFBE 0.1 0.2 0.3 0.4\n"
          "ALFBT 0.5 0.6 0.7 0.8\n"
          "a line that names no keyword\n"
          "LIST_SIG_GAM_ALF_BET_SHIFT 2\n"
          "0.5 10 1 0.3 0.03 -1\n"
          "  1.0 40 2 0.2 0.02 0.5  \n"
          "END\n"
          "SIGMA 9 9 9\n");
  read_ok(1);
  const Pattern_Control& p = Pattern(1);
  const Resolution_Tables& r = Resolution(1);
  // The word tofc replaces the job type with -3.
  EXPECT_EQ(p.Job, -3);
  EXPECT_EQ(p.Npr, 9);
  // ZD2TOF 1.0 2.0 3.0 puts the zero first, then Dtt1 and Dtt2.
  EXPECT_FLOAT_EQ(r.Zero_i, 1.0f);
  EXPECT_FLOAT_EQ(r.Dtt1_i, 2.0f);
  EXPECT_FLOAT_EQ(r.Dtt2_i, 3.0f);
  EXPECT_FLOAT_EQ(p.Thmin, 1000.0f);
  EXPECT_FLOAT_EQ(p.Step, 5.0f);
  EXPECT_FLOAT_EQ(p.Thmax, 20000.0f);
  // TOFRG fills the range of the pattern and a second copy in the resolution tables, which holds
  // the two limits without the step.
  EXPECT_FLOAT_EQ(r.Tof_Range_Low, 1000.0f);
  EXPECT_FLOAT_EQ(r.Tof_Range_High, 20000.0f);
  EXPECT_TRUE(r.Range_Given_By_IRF);
  // Both keywords write the same fields and the later line wins: of D2TOT 4 5 6 7 nothing is left
  // here.
  EXPECT_FLOAT_EQ(r.Zerot_i, 8.0f);  // ZD2TOT after D2TOT
  EXPECT_FLOAT_EQ(r.Dtt1t_i, 9.0f);
  EXPECT_FLOAT_EQ(r.Dtt2t_i, 10.0f);
  EXPECT_FLOAT_EQ(r.xcross_i, 11.0f);
  EXPECT_FLOAT_EQ(r.wcross_i, 12.0f);
  EXPECT_FLOAT_EQ(r.TwoThetaBank, 145.0f);
  // SIGMA runs from the highest coefficient down: of 1 2 3 the first goes to Sig2 and the last to
  // Sig0. GAMMA follows the same order, so its middle number 5 is Gamma1.
  EXPECT_FLOAT_EQ(r.Sig2_i, 1.0f);  // the SIGMA line after END is not read
  EXPECT_FLOAT_EQ(r.Sig0_i, 3.0f);
  EXPECT_FLOAT_EQ(r.Gamma1_i, 5.0f);
  // ALFBE starts with Alpha0 and ends with Beta1; ALFBT fills the separate set with the t in its
  // names.
  EXPECT_FLOAT_EQ(r.Alpha0_i, 0.1f);
  EXPECT_FLOAT_EQ(r.Beta1_i, 0.4f);
  EXPECT_FLOAT_EQ(r.Alpha0t_i, 0.5f);
  EXPECT_FLOAT_EQ(r.Beta1t_i, 0.8f);
  // A list row gives d-spacing, sigma^2, gamma, alpha, beta and shift, stored as X, A, B, Alpha,
  // Beta and Shift.
  ASSERT_EQ(r.Row_Count, 2);
  EXPECT_FLOAT_EQ(r.Table[1].X, 1.0f);
  EXPECT_FLOAT_EQ(r.Table[1].A, 40.0f);
  EXPECT_FLOAT_EQ(r.Table[1].B, 2.0f);
  EXPECT_FLOAT_EQ(r.Table[1].Alpha, 0.2f);
  EXPECT_FLOAT_EQ(r.Table[1].Beta, 0.02f);
  EXPECT_FLOAT_EQ(r.Table[1].Shift, 0.5f);
  EXPECT_FLOAT_EQ(r.Table[0].Shift, -1.0f);
  EXPECT_TRUE(r.Alpha_Beta_From_List && r.Sig_Gam_From_List && r.Shift_From_List);
  // The echo repeats the keyword line, then gives the rows behind a number right-aligned in eight
  // columns and two blanks. The blanks around the second row in the file are gone.
  EXPECT_EQ(tio::captured_text(40),
            "LIST_SIG_GAM_ALF_BET_SHIFT 2\n"
            "       1  0.5 10 1 0.3 0.03 -1\n"
            "       2  1.0 40 2 0.2 0.02 0.5\n");
  tio::close_unit(40);
}

// The lists of a section share one table, and each writes its own columns. The alpha 0.4 of the
// first list gives way to 0.3 from LISTALFBET, and LISTSIGGAM, which comes last, leaves alpha,
// beta and shift alone. LISTALFBET and LIST_SHIFT read their numbers across line ends, as the
// tables do: the 1.0 ending a line opens the second row.
TEST_F(Resolution_Test, TimeOfFlightListsWithoutShiftAndAsStreams) {
  pattern(1, 7, 1, "lists.irf",
          "Lists\n"
          "LIST_SIG_GAM_ALF_BET 1\n"
          "0.7 20 3 0.4 0.05\n"
          "LISTALFBET 2\n"
          "0.5 0.3 0.03 1.0\n"
          "0.2 0.02\n"
          "LIST_SHIFT 2\n"
          "0.5 -1 1.0 0.5\n"
          "LISTSIGGAM 2\n"
          "0.5 10 1\n"
          "1.0 40 2\n");  // a section without END ends with the file
  read_ok(1);
  const Resolution_Tables& r = Resolution(1);
  // The count is 2 from the later lists and no longer 1 from the first.
  ASSERT_EQ(r.Row_Count, 2);
  EXPECT_FLOAT_EQ(r.Table[0].Alpha, 0.3f);
  EXPECT_FLOAT_EQ(r.Table[1].Beta, 0.02f);
  EXPECT_FLOAT_EQ(r.Table[0].Shift, -1.0f);
  EXPECT_FLOAT_EQ(r.Table[1].Shift, 0.5f);
  EXPECT_FLOAT_EQ(r.Table[1].A, 40.0f);
  EXPECT_FLOAT_EQ(r.Table[1].B, 2.0f);
  EXPECT_TRUE(r.Alpha_Beta_From_List && r.Sig_Gam_From_List && r.Shift_From_List);
}

// A case holds the resolution kind, a D2TOF or ZD2TOF line and the three values and profile number
// expected after the read.
struct D2tof_Case {
  const char* name;
  int res;
  const char* line;
  float dtt1, dtt2, zero;
  int npr;
};
void PrintTo(const D2tof_Case& c, std::ostream* os) { *os << c.name; }

class D2tof_Test : public Resolution_Test, public ::testing::WithParamInterface<D2tof_Case> {};

TEST_P(D2tof_Test, ValuesByKindAndCount) {
  const D2tof_Case& c = GetParam();
  Pattern(1).Npr = 9;
  // Three different negative marks show which fields a line left untouched: -3 in Zero_i means
  // that no zero was taken from the file.
  Resolution(1).Dtt1_i = -1.0f, Resolution(1).Dtt2_i = -2.0f, Resolution(1).Zero_i = -3.0f;
  pattern(1, c.res, 1, "d2tof.irf", std::string("t\n") + c.line + "\nEND\n");
  read_ok(1);
  EXPECT_FLOAT_EQ(Resolution(1).Dtt1_i, c.dtt1);
  EXPECT_FLOAT_EQ(Resolution(1).Dtt2_i, c.dtt2);
  EXPECT_FLOAT_EQ(Resolution(1).Zero_i, c.zero);
  EXPECT_EQ(Pattern(1).Npr, c.npr);
}

// For kind 5 D2TOF takes two or three numbers and a missing zero keeps its mark; one number is
// ignored. For kind 6 it sets the profile to 10 and leaves the values, and for kind 7 it does
// nothing. ZD2TOF works for kinds 5 and 6, and a missing third number makes Dtt2 0 instead of
// leaving -2.
INSTANTIATE_TEST_SUITE_P(Lines, D2tof_Test,
                         ::testing::ValuesIn(std::vector<D2tof_Case>{
                             {"ThreeValues", 5, "D2TOF 7000.5 -1.5 4.0", 7000.5f, -1.5f, 4.0f, 9},
                             {"TwoValues", 5, "D2TOF 7000.5 -1.5", 7000.5f, -1.5f, -3.0f, 9},
                             {"OneValueIgnored", 5, "D2TOF 7000.5", -1.0f, -2.0f, -3.0f, 9},
                             {"KindSixSetsProfile", 6, "D2TOF 7000.5 -1.5 4.0", -1.0f, -2.0f, -3.0f, 10},
                             {"OtherKindIgnored", 7, "D2TOF 7000.5 -1.5 4.0", -1.0f, -2.0f, -3.0f, 9},
                             {"ZeroFirstKindFive", 5, "ZD2TOF 4.0 7000.5 -1.5", 7000.5f, -1.5f, 4.0f, 9},
                             {"ZeroFirstKindSix", 6, "ZD2TOF 4.0 7000.5", 7000.5f, 0.0f, 4.0f, 9},
                         }),
                         [](const ::testing::TestParamInfo<D2tof_Case>& p) { return std::string(p.param.name); });

TEST_F(Resolution_Test, TwoPatternsShareOneFile) {
  // The reader needs the number of patterns to know that another one may go on in the same file.
  Job().Sizes.NPATT = 2;
  const std::string text =
      "Shared title\n"
      "WAVE 1.5 1.5 0.0\n"
      " 1 2 3 4 5 6\n"
      " 7 8 9 10 11 12\n"
      "WAVE 2.5 2.5 0.0\n"
      " 21 22 23 24 25 26\n"
      " 27 28 29 30 31 32\n";
  pattern(1, 1, 0, "shared.irf", text);
  // No text is passed, as a second write would replace the file that pattern 1 just got.
  pattern(2, 1, 0, "shared.irf");
  read_ok(1);
  // The unit stays open between the two reads, and its position is what leads pattern 2 to its own
  // section. The patterns must therefore be read in order.
  EXPECT_TRUE(tio::unit_is_open(kResolutionUnit));
  read_ok(2);
  EXPECT_FALSE(tio::unit_is_open(kResolutionUnit));
  EXPECT_FLOAT_EQ(Pattern(1).Lambda1, 1.5f);
  EXPECT_FLOAT_EQ(Pattern(2).Lambda1, 2.5f);
  // The second section has no title line. Reading starts at its WAVE line, and the title of the
  // first section is taken over.
  EXPECT_EQ(Resolution(2).Rows[0][0], 21.0f);
  EXPECT_EQ(Resolution(2).Rows[1][5], 32.0f);
  EXPECT_EQ(Resolution(2).Title.trimmed(), "Shared title");
  EXPECT_EQ(Resolution(1).Title.trimmed(), "Shared title");
}

TEST_F(Resolution_Test, ASharedFileIsClosedBeforeAPatternWithoutResolution) {
  // Pattern 2 reads no resolution file: pattern 3, naming the same file,
  // reads it from its start instead of going on after pattern 1's section.
  Job().Sizes.NPATT = 3;
  // The rows of nines follow the section of pattern 1. Pattern 3 would get them if the unit were
  // still open.
  pattern(1, 1, 0, "shared.irf", "Shared\n 1 2 3 4 5 6\n 1 2 3 4 5 6\n 9 9 9 9 9 9\n 9 9 9 9 9 9\n");
  pattern(2, 0, 0, "shared.irf");
  pattern(3, 1, 0, "shared.irf");
  read_ok(1);
  // Pattern 2 has Res 0, so it cannot take the file over, although its file name is the same.
  EXPECT_FALSE(tio::unit_is_open(kResolutionUnit));
  read_ok(3);
  // A first value of 1 and not 9 shows that the file was opened again from its start.
  EXPECT_EQ(Resolution(3).Rows[0][0], 1.0f);
}

// The file of pattern 1 must be closed although a further pattern follows, since both are read
// through the same unit.
TEST_F(Resolution_Test, AnotherFileForTheNextPatternClosesThisOne) {
  Job().Sizes.NPATT = 2;
  pattern(1, 1, 0, "one.irf", "One\n 1 2 3 4 5 6\n 1 2 3 4 5 6\n");
  pattern(2, 1, 0, "two.irf", "Two\n 2 2 3 4 5 6\n");
  read_ok(1);
  EXPECT_FALSE(tio::unit_is_open(kResolutionUnit));
  read_ok(2);
  EXPECT_EQ(Resolution(2).Title.trimmed(), "Two");
  // File two.irf has one row, so this 2 comes from the copy of the first row.
  EXPECT_EQ(Resolution(2).Rows[1][0], 2.0f);
}

TEST_F(Resolution_Test, FlagsAreClearedAtEachRead) {
  pattern(1, 1, 0, "flags.irf", "t\nWAVE 1 1 0\nASYM 0.1 0.1\n 1 2 3 4 5 6\n");
  read_ok(1);
  EXPECT_TRUE(Resolution(1).Lambda_Given_By_IRF);
  // The same name now holds a file without keywords. Flags left from the first read would claim a
  // wavelength and an asymmetry that it does not give.
  write_file("flags.irf", "t\n 1 2 3 4 5 6\n");
  read_ok(1);
  EXPECT_FALSE(Resolution(1).Lambda_Given_By_IRF);
  EXPECT_FALSE(Resolution(1).Asymmetry_Given_By_IRF);
}

// The texts are std::string and not const char*, because some files and messages are put together
// at run time.
struct Broken_Case {
  const char* name;
  int res;
  int uni;
  std::string text;
  std::string error;
};
void PrintTo(const Broken_Case& c, std::ostream* os) { *os << c.name; }

class Broken_File_Test : public Resolution_Test, public ::testing::WithParamInterface<Broken_Case> {};

TEST_P(Broken_File_Test, RunErrorNamesFileAndLine) {
  const Broken_Case& c = GetParam();
  // The mark 7 differs from the row counts in the broken files, so any write to the count before
  // the error shows up below.
  Resolution(1).Row_Count = 7;
  pattern(1, c.res, c.uni, "bad.irf");
  // The file is written here and not through pattern(), which skips an empty text: the case of an
  // empty file needs one that exists.
  write_file("bad.irf", c.text);
  read(1);
  EXPECT_TRUE(Job().Front_End.Run_Error_Flag);
  EXPECT_EQ(run_error(), c.error);
  EXPECT_FALSE(tio::unit_is_open(kResolutionUnit));
  EXPECT_EQ(Resolution(1).Row_Count, 7);  // no partial table passed off as read
}

// Repeats one row; used for a table of 401 rows, one more than the limit.
std::string rows(int n, const char* row) {
  std::string s;
  for (int i = 0; i < n; ++i) s += row;
  return s;
}

const char* const kPrefix = "Error reading Instrumental Resolution File: bad.irf, line ";

std::vector<Broken_Case> broken_cases() {
  auto e = [](const std::string& tail) { return kPrefix + tail; };
  return {
      {"EmptyFile", 1, 0, "",
       "Error reading Instrumental Resolution File: bad.irf, line 1 (end of file): no title line"},
      {"NoRowBeforeEnd", 1, 0, "t\nWAVE 1 1 0\n",
       e("3 (end of file): the file ends before the first row of resolution parameters")},
      {"UnreadableFirstRow", 1, 0, "t\n! c\n 1 2 3 x 5 6\n",
       e("3: six numbers U, V, W, X, Y, Z expected: \"1 2 3 x 5 6\"")},
      {"ShortFirstRow", 2, 0, "t\n 1 2 3\n", e("2: six numbers U, V, W, X, Y, Z expected: \"1 2 3\"")},
      {"TableTooLong", 4, 0, "t\n401\n" + rows(401, "1 2 3\n"), e("2: the number of rows 401 is not within 1 and 400")},
      {"TableOfZeroRows", 8, 0, "t\n0\n", e("2: the number of rows 0 is not within 1 and 400")},
      {"TableCountUnreadable", 4, 0, "t\nWAVE 1 1 0\nthree\n", e("3: the number of table rows expected: \"three\"")},
      {"TableWithoutCount", 4, 0, "t\n! only a comment\n",
       e("3 (end of file): the file ends before the number of table rows")},
      {"TableEndsEarly", 4, 0, "t\n3\n1 2 3\n4 5 6\n7 8\n",
       e("6 (end of file): the file ends inside the resolution table")},
      {"TableBadNumber", 8, 0, "t\n2\n1 2 3 4 5\n6 7 eight 9 10\n",
       e("4: unreadable number \"eight\" in the resolution table")},
      {"StreamListTooLong", 5, 1, "t\nLISTSIGGAM 500\n", e("2: the number of rows 500 is not within 1 and 400")},
      {"StreamListEndsEarly", 5, 1, "t\nLISTALFBET 2\n0.5 0.1 0.01\n",
       e("4 (end of file): the file ends inside the list of alpha and beta")},
      {"LineListOfZeroRows", 5, 1, "t\nLIST_SIG_GAM_ALF_BET 0\n", e("2: the number of rows 0 is not within 1 and 400")},
      // Keyword values that are there but do not read, and values that are not finite.
      {"KeywordValueUnreadable", 1, 0, "t\nWAVE 1.54 x 0.5\n 1 2 3 4 5 6\n",
       e("2: unreadable value in the keyword line \"WAVE 1.54 x 0.5\"")},
      {"KeywordValueNotANumber", 1, 0, "t\nJOBT xray\nWAVE nan 1.54 0.5\n 1 2 3 4 5 6\n",
       e("3: unreadable value in the keyword line \"WAVE nan 1.54 0.5\"")},
      {"TimeOfFlightKeywordUnreadable", 5, 1, "t\nSIGMA 1 x 1\nEND\n",
       e("2: unreadable value in the keyword line \"SIGMA 1 x 1\"")},
      {"TimeOfFlightKeywordInfinite", 5, 1, "t\nTOFRG 1000 inf 20000\nEND\n",
       e("2: unreadable value in the keyword line \"TOFRG 1000 inf 20000\"")},
      {"RowNotFinite", 1, 0, "t\n 1 2 nan 4 5 6\n", e("2: six numbers U, V, W, X, Y, Z expected: \"1 2 nan 4 5 6\"")},
      {"TableValueNotFinite", 8, 0, "t\n2\n1 2 3 4 5\n6 7 inf 9 10\n",
       e("4: unreadable number \"inf\" in the resolution table")},
      {"StreamListValueNotFinite", 5, 1, "t\nLISTALFBET 1\n0.5 nan 0.01\n",
       e("3: unreadable number \"nan\" in the list of alpha and beta")},
  };
}

INSTANTIATE_TEST_SUITE_P(Files, Broken_File_Test, ::testing::ValuesIn(broken_cases()),
                         [](const ::testing::TestParamInfo<Broken_Case>& p) { return std::string(p.param.name); });

// Both forms of the list stored row by row put their own text in the stop message, and the same
// text goes to the listing unit. The capture stays open over both passes and is compared once,
// after the loop.
TEST_F(Resolution_Test, UnreadableRowOfALineListStopsTheRun) {
  ASSERT_EQ(tio::open_unit_capture(kListingUnit), 0);
  for (const auto& [keyword, message] :
       {std::pair{"LIST_SIG_GAM_ALF_BET_SHIFT 3",
                  " => Error reading the LOOKUP table with items: d-spacing, sigma^2, gamma, alpha, beta & Shift"},
        std::pair{"LIST_SIG_GAM_ALF_BET 3",
                  " => Error reading the LOOKUP table with items: d-spacing, sigma^2, gamma, alpha & beta"}}) {
    SCOPED_TRACE(keyword);
    // The recorder keeps the text of the first stop, so without this reset the second pass would
    // compare the message of the first. The run error is cleared for the same reason.
    Reset_Front_End();
    Clear_Run_Error();
    pattern(1, 5, 1, "list.irf", std::string("t\n") + keyword + "\n0.5 10 1 0.3 0.03 0\n0.7 x 1 0.3 0.03 0\n1 2 3 4 5 6\n");
    read(1);
    EXPECT_TRUE(recorder().stop_requested());
    EXPECT_EQ(recorder().stop_text(), message);
    EXPECT_EQ(run_error(), "Error reading Instrumental Resolution File: list.irf, line 4: unreadable row of the look-up "
                           "list: \"0.7 x 1 0.3 0.03 0\"");
    // The flag must not be set by a list that broke off, even though its first row was good.
    EXPECT_FALSE(Resolution(1).Sig_Gam_From_List);
  }
  EXPECT_EQ(tio::captured_text(kListingUnit),
            " => Error reading the LOOKUP table with items: d-spacing, sigma^2, gamma, alpha, beta & Shift\n"
            " => Error reading the LOOKUP table with items: d-spacing, sigma^2, gamma, alpha & beta\n");
  tio::close_unit(kListingUnit);
}

// The stop of an unreadable list row ends the run before the run error
// could be shown: the screen gets the file, the line and the row first.
struct List_Row_Case {
  const char* name;
  std::string text;
  // The screen line names the file and the row, and the stop text follows it; together they are
  // everything the front end should receive.
  std::string screen;
  std::string stop;
};
void PrintTo(const List_Row_Case& c, std::ostream* os) { *os << c.name; }

const char* const kListStop = " => Error reading the LOOKUP table with items: d-spacing, sigma^2, gamma, alpha & beta";
const char* const kShiftListStop =
    " => Error reading the LOOKUP table with items: d-spacing, sigma^2, gamma, alpha, beta & Shift";
// Recorded screen lines carry the arrow, unlike the text of the run error, so the expected line
// starts with it.
const char* const kInstPrefix = " => Error reading Instrumental Resolution File: inst.irf, line ";

std::vector<List_Row_Case> list_row_cases() {
  return {
      {"TextInSecondRow",
       "TOF\nLIST_SIG_GAM_ALF_BET 3\n0.5 2 0.1 0.01 0.02\n0.8 3 x 0.02 0.01\n1.2 5 0.2 0.015 0.03\nEND\n",
       std::string(kInstPrefix) + "4: unreadable row of the look-up list: \"0.8 3 x 0.02 0.01\"", kListStop},
      {"ShortSecondRow",
       "TOF\nLIST_SIG_GAM_ALF_BET 3\n0.5 2 0.1 0.01 0.02\n0.8 3 0.1 0.02\n1.2 5 0.2 0.015 0.03\nEND\n",
       std::string(kInstPrefix) + "4: unreadable row of the look-up list: \"0.8 3 0.1 0.02\"", kListStop},
      {"ShiftFormShortSecondRow",
       "TOF\nLIST_SIG_GAM_ALF_BET_SHIFT 2\n0.5 2 0.1 0.01 0.02 0\n0.8 3 0.1 0.02 0.01\nEND\n",
       std::string(kInstPrefix) + "4: unreadable row of the look-up list: \"0.8 3 0.1 0.02 0.01\"", kShiftListStop},
      {"FileEndsInsideTheList", "TOF\nLIST_SIG_GAM_ALF_BET 3\n0.5 2 0.1 0.01 0.02\n0.8 3 0.1 0.02 0.01\n",
       std::string(kInstPrefix) + "5 (end of file): the file ends inside the look-up list", kListStop},
  };
}

class List_Row_Test : public Resolution_Test, public ::testing::WithParamInterface<List_Row_Case> {};

TEST_P(List_Row_Test, FileAndLineShownBeforeTheStop) {
  const List_Row_Case& c = GetParam();
  pattern(1, 5, 1, "inst.irf", c.text);
  read(1);
  EXPECT_TRUE(recorder().stop_requested());
  EXPECT_EQ(recorder().stop_text(), c.stop);
  // Comparing the whole list fixes both the order and the count: the line with the file and row,
  // then the stop, and nothing more.
  EXPECT_EQ(recorder().lines(), (std::vector<std::string>{c.screen, c.stop}));
}

INSTANTIATE_TEST_SUITE_P(Lists, List_Row_Test, ::testing::ValuesIn(list_row_cases()),
                         [](const ::testing::TestParamInfo<List_Row_Case>& p) { return std::string(p.param.name); });

// Every kind that the pattern's unit takes widths from reads; a kind that
// gives none for it stops the job with the file, the kind and the unit named.
struct Kind_Case {
  const char* name;
  int res;
  int uni;
  std::string error;  // empty: the section reads
};
void PrintTo(const Kind_Case& c, std::ostream* os) { *os << c.name; }

// For 2theta and energy patterns, units 0 and 2, the accepted kinds are 1, 2, 3, -1, 4 and 8. Time
// of flight takes 5, 6 and 7, and kind 1 reads there too. The refusal names kind and unit and no
// line, since the content of the file is not at fault.
std::vector<Kind_Case> kind_cases() {
  const std::string none = "Instrumental Resolution File: inst.irf: the resolution kind (Res) ";
  return {
      {"Formula1On2theta", 1, 0, ""},
      {"Formula2On2theta", 2, 0, ""},
      {"Formula3On2theta", 3, 0, ""},
      {"VoigtOn2theta", -1, 0, ""},
      {"Table3On2theta", 4, 0, ""},
      {"Table5On2theta", 8, 0, ""},
      {"Formula1OnEnergy", 1, 2, ""},
      {"Formula3OnEnergy", 3, 2, ""},
      {"VoigtOnEnergy", -1, 2, ""},
      {"Table3OnEnergy", 4, 2, ""},
      {"Table5OnEnergy", 8, 2, ""},
      {"Kind5OnTimeOfFlight", 5, 1, ""},
      {"Kind6OnTimeOfFlight", 6, 1, ""},
      {"Kind7OnTimeOfFlight", 7, 1, ""},
      {"Formula1OnTimeOfFlight", 1, 1, ""},
      {"Kind9On2theta", 9, 0,
       none + "9 gives no instrumental widths for a 2theta pattern (Res 1, 2, 3, -1, 4 or 8 do)"},
      {"KindMinus2On2theta", -2, 0,
       none + "-2 gives no instrumental widths for a 2theta pattern (Res 1, 2, 3, -1, 4 or 8 do)"},
      {"Kind5On2theta", 5, 0,
       none + "5 gives no instrumental widths for a 2theta pattern (Res 1, 2, 3, -1, 4 or 8 do)"},
      {"Kind7On2theta", 7, 0,
       none + "7 gives no instrumental widths for a 2theta pattern (Res 1, 2, 3, -1, 4 or 8 do)"},
      {"Kind6OnEnergy", 6, 2,
       none + "6 gives no instrumental widths for an energy pattern (Res 1, 2, 3, -1, 4 or 8 do)"},
  };
}

class Kind_Test : public Resolution_Test, public ::testing::WithParamInterface<Kind_Case> {};

TEST_P(Kind_Test, KindsThePatternUnitUses) {
  const Kind_Case& c = GetParam();
  // The text is matched to the kind so that a section which should read does read: six numbers for
  // the formulas, a table of one row for 4 and 8, a keyword and END for time of flight. The
  // refused kinds get the six numbers.
  std::string text = "t\n1 2 3 4 5 6\n";
  if (c.res == 4) text = "t\n1\n10 0.1 0.01\n";
  if (c.res == 8) text = "t\n1\n10 0.1 0.01 0.02 0.03\n";
  if (c.uni == 1 && c.res != 4 && c.res != 8) text = "t\nSIGMA 1 2 3\nEND\n";
  pattern(1, c.res, c.uni, "inst.irf", text);
  read(1);
  EXPECT_EQ(run_error(), c.error);
  EXPECT_EQ(Job().Front_End.Run_Error_Flag, !c.error.empty());
  EXPECT_FALSE(tio::unit_is_open(kResolutionUnit));
  // A refused kind sets the run error and leaves the decision to stop to the caller; it does not
  // stop through the front end as a broken list row does.
  EXPECT_FALSE(recorder().stop_requested());
}

INSTANTIATE_TEST_SUITE_P(Kinds, Kind_Test, ::testing::ValuesIn(kind_cases()),
                         [](const ::testing::TestParamInfo<Kind_Case>& p) { return std::string(p.param.name); });

TEST_F(Resolution_Test, TooManyPatternsAndMissingFile) {
  // The number 81 is one above the limit of 80 and must be refused before any data of that pattern
  // is needed, so none is set here.
  read(81);
  EXPECT_EQ(run_error(), "The external instrumental function can be given only for  80 patterns!");
  Clear_Run_Error();
  // Without a text no file is written, which makes the open fail. The message then has no line
  // number.
  pattern(2, 1, 0, "missing.irf");
  read(2);
  EXPECT_EQ(run_error(), "Error opening Instrumental Resolution File: missing.irf");
}

// A line with too few values is passed over: WAVE has one of three, THRG two of three and CTHM
// none. That differs from a line with all its values of which one is unreadable, which ends the
// job.
TEST_F(Resolution_Test, KeywordLinesWithoutAllTheirValuesAreIgnored) {
  Pattern(1).Lambda1 = 1.1f;
  Pattern(1).Thmin = 5.0f;
  pattern(1, 1, 0, "ignored.irf", "t\nWAVE 1.54\nTHRG 10 0.02\nCTHM\n 1 2 3 4 5 6\n");
  read_ok(1);
  EXPECT_FLOAT_EQ(Pattern(1).Lambda1, 1.1f);  // no partial assignment either
  EXPECT_FLOAT_EQ(Pattern(1).Thmin, 5.0f);
  EXPECT_FALSE(Resolution(1).Lambda_Given_By_IRF || Resolution(1).Range_Given_By_IRF ||
               Resolution(1).Cthm_Given_By_IRF);
}

// Lines are read whole: a value that runs across column 132 keeps its digits.
TEST_F(Resolution_Test, RowsPastColumn132AreReadWhole) {
  std::string row = " 1 2 3 4 5";
  // The ten characters are padded to 128, so the last number fills columns 129 to 135. Cut at
  // column 132 it would still read, as 0.12, and the loss would go unnoticed.
  row += std::string(128 - row.size(), ' ') + "0.12345";
  pattern(1, 1, 0, "wide.irf", "t\n" + row + "\n");
  read_ok(1);
  EXPECT_FLOAT_EQ(Resolution(1).Rows[0][5], 0.12345f);
  // The file has one row, so the copy made for the second must hold the full number too.
  EXPECT_FLOAT_EQ(Resolution(1).Rows[1][5], 0.12345f);
}

// The expected count depends on the separator, so the case carries both.
struct Count_Case {
  const char* text;
  char sep;
  int words;
};

// Separators in a row count as one: "a,,b" has two words. A separator at the very end adds none,
// so "a,b," has two, but a blank after the last comma is a word when the separator is a comma,
// which gives "a,b, " three.
TEST(Count_Line_Words_Test, WordsBetweenSeparators) {
  const std::vector<Count_Case> cases{
      {"", ' ', 0},          {"     ", ' ', 0},       {"one", ' ', 1},           {"  one two   three  ", ' ', 3},
      {"1.0 2.0 3.0", ' ', 3}, {"a,b,c", ',', 3},     {"a,,b", ',', 2},          {" 7000.5 -1.5", ' ', 2},
      {"a,b,", ',', 2},      {"a,b, ", ',', 3},       {"x", ',', 1},
  };
  for (const Count_Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\" sep '" + c.sep + "'");
    EXPECT_EQ(Count_Line_Words(c.text, c.sep), c.words);
    // Called without a separator the function must split at blanks, so the blank cases are counted
    // both ways.
    if (c.sep == ' ') {
      EXPECT_EQ(Count_Line_Words(c.text), c.words);
    }
  }
}

}  // namespace
}  // namespace refine::job
