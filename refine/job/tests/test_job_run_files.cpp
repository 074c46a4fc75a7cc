// The run-file opener over every option, in a temporary working directory:
// names, units, fallbacks, extensions and the failure texts of the opener's
// table (worked by hand from the control code "job" and data files "dataN").
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <filesystem>

#include "foundations/textio_units.h"
#include "refine/job/job_run_files.h"
#include "refine/job/tests/test_job_support.h"

namespace refine::job {
namespace {

namespace tio = tavelox::textio;
using test::run_error;

// Checks which file Open_Run_File puts on which unit, and what becomes of that file when the unit
// is closed. A table of cases drives one test that sets up the shared job data, creates the files
// a case needs, calls the opener and compares error text, unit, name and extension. The later
// tests write records and close units, because a created file gets its final name and contents at
// the close. For the listing and summary the order is open, Keep_Run_Listing, then
// Close_Run_Listing. The tests run in a temporary directory, so relative names can't meet files
// from elsewhere.
struct Open_Case {
  const char* name;
  int option;
  // Pattern number, counted from 1, or 0 where a case names no pattern. With per-pattern naming it
  // gives the suffix: 12 turns job.fou into job_12.fou.
  int d;
  // Number put into the names that carry one: 3 gives job3.hkl for option 10. Option 11 drops the
  // sign and adds no digit for 0 or -1, so pattern 2 with -3 gives job_23.prf, the suffix "_2"
  // followed by 3.
  int q;
  std::vector<std::string> present;  // files that exist before the call
  const char* opened;                // the name on the unit ("" when nothing opens)
  // Unit expected for the option, also when the open fails. The value 0 marks an illegal option
  // and skips the checks on the unit.
  int unit;
  // From here on the members have defaults, so a case can stop at the last one it changes. The
  // table fills them by position: a new member belongs at the end, or every longer case shifts.
  const char* error = "";            // the run error text ("" when none)
  bool per_pattern = false;
  const char* ext = "";              // extension of the pattern before the call
  bool int_flag = false;
  // Null means the extension isn't compared. Set it only in cases whose d is a valid pattern
  // number, because the check uses d - 1 as an index.
  const char* ext_after = nullptr;   // extension of the pattern after the call
  const char* code = "job";
};
// GoogleTest finds this by the type of its argument and prints a failed case by name and option
// instead of as raw bytes.
void PrintTo(const Open_Case& c, std::ostream* os) { *os << c.name << " (option " << c.option << ")"; }

// Cases with several files present fix the order of the search. For option 6 the order is
// job2.hkl, data1.int, hkl2.hkl, job2.int: HklIntFromData has the second and third and expects the
// second, and HklThird has the third and fourth and expects the third. For option 5 the extension
// found is stored with the pattern, so ".xy" becomes ".xrdml" when only data2.xrdml exists, and
// after a search without success ".xrdml" remains. Names under "nodir" can't be created, because
// that folder doesn't exist.
std::vector<Open_Case> open_cases() {
  return {
      {"BacForWriting", -12, 1, 1, {}, "job.bac", 12},
      {"BacPerPattern", -12, 2, 1, {}, "job_2.bac", 12, "", true},
      {"BacNeitherName", -12, 1, 1, {}, "", 12, " => Error opening a BAC-file: nodir/data1.bac", false, "", false,
       nullptr, "nodir/job"},
      {"ControlFile", 1, 0, 1, {"job.vmf"}, "job.vmf", 1},
      {"ControlFileMissing", 1, 0, 1, {}, "", 1, " => Error opening file: job.vmf Unit: 1"},
      {"NewControlFile", -1, 0, 1, {"job.new"}, "job.new", 1},
      {"StartingCreated", 1, 0, 1, {}, "starting.vmf", 1, "", false, "", false, nullptr, "starting"},
      {"StartingNewCreated", -1, 0, 1, {}, "starting.new", 1, "", false, "", false, nullptr, "starting"},
      {"Symmetry", 3, 0, 1, {}, "job.sym", 3},
      {"Parameters", 4, 0, 1, {}, "job.rpa", 2},
      {"DataDefaultDat", 5, 1, 1, {"data1.dat", "data1.csv"}, "data1.dat", 4, "", false, "", false, ".dat"},
      {"DataCsvAfterUxdAcq", 5, 1, 1, {"data1.csv", "data1.udf"}, "data1.csv", 4, "", false, "", false, ".csv"},
      {"DataOwnExtension", 5, 2, 1, {"data2.xy"}, "data2.xy", 4, "", false, ".xy", false, ".xy"},
      {"DataOwnExtensionMissing", 5, 2, 1, {"data2.xrdml"}, "data2.xrdml", 4, "", false, ".xy", false, ".xrdml"},
      {"DataNone", 5, 1, 1, {}, "", 4,
       " ==> Error opening file CODEFIL.DAT(UXD,ACQ,CSV,UDF,JCP,XRDML) with CODEFIL=data1 Unit: 4", false, "", false,
       ".xrdml"},
      {"HklFirst", 6, 1, 2, {"job2.hkl", "data1.int"}, "job2.hkl", 15},
      {"HklIntFromData", 6, 1, 2, {"data1.int", "hkl2.hkl"}, "data1.int", 15},
      {"HklOwnData", 6, 1, 2, {"data1.hkl"}, "data1.hkl", 15, "", false, ".hkl", true},
      {"HklThird", 6, 1, 2, {"hkl2.hkl", "job2.int"}, "hkl2.hkl", 15},
      {"HklFourthPerPattern", 6, 3, 2, {"job2_3.int"}, "job2_3.int", 15, "", true},
      {"HklNone", 6, 1, 2, {}, "", 15, " => Error opening a (hkl)-file: job2.hkl,hkl2.hkl,data1.int Unit:15"},
      {"Fourier", 7, 1, 1, {}, "job.fou", 9},
      {"FourierPerPattern", 7, 12, 1, {}, "job_12.fou", 9, "", true},
      {"FourierCannotCreate", 7, 1, 1, {}, "", 9, " => Error opening file: nodir/job.fou Unit: 9", false, "", false,
       nullptr, "nodir/job"},
      {"FourierPattern123", 7, 123, 1, {}, "job_123.fou", 9, "", true},
      {"HklOut", 8, 2, 1, {}, "job_2.hkl", 10, "", true},
      {"Save", 9, 0, 1, {}, "job.sav", 11},
      {"HklOfPhase", 10, 1, 3, {}, "job3.hkl", 16},
      {"ProfilePhase", 11, 2, -3, {}, "job_23.prf", 17, "", true},
      {"ProfileAll", 11, 2, 0, {}, "job_2.prf", 17, "", true},
      {"ProfileSelectorMinusOne", 11, 1, -1, {}, "job.prf", 17},
      {"BackgroundOwn", 12, 1, 1, {"job.bac", "data1.bac"}, "job.bac", 12},
      {"BackgroundOfData", 12, 1, 1, {"data1.bac"}, "data1.bac", 12},
      {"BackgroundNone", 12, 1, 1, {}, "", 12, " => Error opening a BAC-file: job.bac   - or - data1.bac"},
      {"Simulation", 14, 0, 1, {}, "job.sim", 14},
      {"Drawing", 15, 0, 2, {}, "job2.sch", 18},
      {"NewFile", 16, 0, 1, {}, "job.new", 19},
      {"Inp", 17, 1, 1, {}, "job.inp", 21},
      {"InsOfPatternZero", 17, 0, 1, {}, "job.ins", 21, "", true},
      {"Atoms", 18, 0, 3, {}, "job3.atm", 22},
      {"Sub", 19, 2, 1, {}, "job1_2.sub", 23, "", true},
      {"Shape", 20, 0, 1, {"job.shp", "global.shp"}, "job.shp", 24},
      {"ShapeGlobal", 20, 0, 1, {"global.shp"}, "global.shp", 24},
      {"ShapeNone", 20, 0, 1, {}, "", 24, " => Error opening file: global.shp Unit:24"},
      {"Correction", 21, 2, 1, {"job_2.cor", "cor_2.cor"}, "job_2.cor", 25, "", true},
      {"CorrectionGeneric", 21, 2, 1, {"cor_2.cor"}, "cor_2.cor", 25, "", true},
      {"Cltr", 22, 1, 2, {}, "job2_cltr.int", 26, "", true},
      {"CltrPerPattern", 22, 3, 2, {}, "job2_3_cltr.int", 26, "", true},
      {"Microstructure", 24, 1, 1, {}, "job1.mic", 29},
      {"Superflip", 25, 0, 1, {}, "job.spf", 31},
      {"Edma", 26, 0, 1, {}, "edma.input", 32},
      {"Illegal23", 23, 0, 1, {}, "", 0, " => Illegal option nopf:23"},
      {"Illegal0", 0, 0, 1, {}, "", 0, " => Illegal option nopf:0"},
      {"IllegalMinus5", -5, 0, 1, {}, "", 0, " => Illegal option nopf:-5"},
      {"Illegal27", 27, 0, 1, {}, "", 0, " => Illegal option nopf:27"},
  };
}

// The parameter interface is added beside the fixture, since TestWithParam would bring in a second
// ::testing::Test base.
class Open_Run_File_Test : public test::Temp_Dir_Test, public ::testing::WithParamInterface<Open_Case> {};

TEST_P(Open_Run_File_Test, OpensTheNamesOfItsOption) {
  const Open_Case& c = GetParam();
  Job_Data& job = Job();
  job.Files.Control_Code = c.code;
  for (int d = 1; d <= 3; ++d) {
    // The data files go into the absent folder together with the job, so that for BacNeitherName
    // the fallback nodir/data1.bac fails as well. The code is turned into a string to compare its
    // text and not its address.
    job.Files.Data_File_Names[static_cast<std::size_t>(d - 1)] = std::string(c.code) == "nodir/job"
                                                                     ? "nodir/data" + std::to_string(d)
                                                                     : "data" + std::to_string(d);
  }
  // Pattern numbers past the tables (the suffix "_123") name files only.
  if (c.d >= 1 && c.d <= kMaxPatterns) {
    // Both must be set before the call: the opener reads them to choose a name and may replace the
    // extension.
    job.Files.Data_File_Extensions[static_cast<std::size_t>(c.d - 1)] = c.ext;
    job.Files.Int[static_cast<std::size_t>(c.d - 1)] = c.int_flag;
  }
  job.Files.Resolution_File_Names[0] = "inst.irf";
  job.Front_End.Per_Pattern_Naming = c.per_pattern;
  // Fallbacks depend on which files exist, so these are written before the opener runs.
  for (const std::string& f : c.present) write_file(f, "one line\n");

  Open_Run_File(c.option, c.d, c.q);

  // Compared in successful cases too, where the expected text is empty, so an unexpected error
  // shows up with its message.
  EXPECT_EQ(run_error(), c.error);
  EXPECT_EQ(job.Front_End.Run_Error_Flag, std::string(c.error).size() > 0);
  if (c.unit != 0) {
    // After a failed open the unit must be closed, not left on some earlier candidate.
    EXPECT_EQ(tio::unit_is_open(c.unit), std::string(c.opened).size() > 0);
    if (*c.opened != '\0') {
      EXPECT_EQ(tio::unit_name(c.unit), c.opened);
      EXPECT_EQ(job.Front_End.Run_File_Name.trimmed(), c.opened);
    }
    // The unit is recorded even when nothing opened: ControlFileMissing still expects 1.
    EXPECT_EQ(job.Front_End.Run_File_Unit, c.unit);
  }
  if (c.ext_after != nullptr) {
    EXPECT_EQ(job.Files.Data_File_Extensions[static_cast<std::size_t>(c.d - 1)].trimmed(), c.ext_after);
  }
}

// The case name becomes part of the test name, so GoogleTest needs it to be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Options, Open_Run_File_Test, ::testing::ValuesIn(open_cases()),
                         [](const ::testing::TestParamInfo<Open_Case>& p) { return std::string(p.param.name); });

using Run_Files = test::Temp_Dir_Test;

// The job's difference file goes to the data file's name when the job's own
// cannot take it: a folder of that name is found at the open, not when the
// written file is put in place at the end of the run.
TEST_F(Run_Files, DifferenceFileTakesTheDataFilesNameWhenTheJobsIsAFolder) {
  Job().Files.Control_Code = "job";
  Job().Files.Data_File_Names[0] = "data1";
  // A folder can't be opened as a file for writing, so the first name, job.bac, fails and the
  // opener must go on to data1.bac.
  std::filesystem::create_directory("job.bac");
  Open_Run_File(-12, 1, 1);
  ASSERT_FALSE(Job().Front_End.Run_Error_Flag) << run_error();
  EXPECT_EQ(tio::unit_name(12), "data1.bac");
  tio::write_record(12, "difference");
  // Closing puts the written file in place, so it has to come before the file is read.
  tio::close_unit(12);
  EXPECT_EQ(read_file("data1.bac"), "difference\n");
}

// One request with option 2 opens two units. The names end in ".part" until the close decides
// whether they replace job.out and job.sum.
TEST_F(Run_Files, ListingAndSummaryOpenTogetherUnderStagingNames) {
  Job().Files.Control_Code = "job";
  Open_Run_File(2, 0, 1);
  EXPECT_FALSE(Job().Front_End.Run_Error_Flag);
  EXPECT_EQ(tio::unit_name(kListingUnit), "job.out.part");
  EXPECT_EQ(tio::unit_name(kSummaryUnit), "job.sum.part");
  // Of the two units, the summary's is the one left on record.
  EXPECT_EQ(Job().Front_End.Run_File_Unit, kSummaryUnit);
}

// A link planted at a staging name (another user's, in a folder both may
// write) is taken away, never followed: the file it named stays as it was.
TEST_F(Run_Files, ALinkAtAStagingNameIsNotFollowed) {
  write_file("victim.txt", "victim\n");
  // The link is made before the open and points to a file in the same directory. If the open
  // followed it, the listing would overwrite victim.txt.
  std::filesystem::create_symlink("victim.txt", "job.out.part");
  Job().Files.Control_Code = "job";
  Open_Run_File(2, 0, 1);
  ASSERT_FALSE(Job().Front_End.Run_Error_Flag) << run_error();
  tio::write_record(kListingUnit, "this job's listing");
  tio::write_record(kSummaryUnit, "this job's summary");
  Keep_Run_Listing(true);
  Close_Run_Listing();
  EXPECT_EQ(read_file("job.out"), "this job's listing\n");
  EXPECT_EQ(read_file("victim.txt"), "victim\n");
  // symlink_status looks at the entry itself, while status would follow a link and hide that
  // job.out is one.
  EXPECT_FALSE(std::filesystem::is_symlink(std::filesystem::symlink_status("job.out")));
  EXPECT_FALSE(exists("job.out.part"));
}

// The listing and summary of a job replace those of an earlier run only when
// the job kept them (it read its input); otherwise the earlier files stay
// and nothing of the job's is left beside them.
struct Listing_Case {
  const char* name;
  // Passed to Keep_Run_Listing, and so decides whether the staged files take their final names.
  bool kept;
  bool earlier;  // files of an earlier run present
};
void PrintTo(const Listing_Case& c, std::ostream* os) { *os << c.name; }

// Both tests of this suite run once for each of the four listing cases.
class Run_Listing : public test::Temp_Dir_Test, public ::testing::WithParamInterface<Listing_Case> {};

TEST_P(Run_Listing, ReplacesTheEarlierFilesOnlyWhenKept) {
  const Listing_Case& c = GetParam();
  if (c.earlier) {
    write_file("job.out", "earlier listing\n");
    write_file("job.sum", "earlier summary\n");
  }
  Job().Files.Control_Code = "job";
  Open_Run_File(2, 0, 1);
  ASSERT_FALSE(Job().Front_End.Run_Error_Flag) << run_error();
  tio::write_record(kListingUnit, "this job's listing");
  tio::write_record(kSummaryUnit, "this job's summary");
  // The choice must be made before the close, which acts on it by renaming or dropping the staged
  // files.
  Keep_Run_Listing(c.kept);
  Close_Run_Listing();
  EXPECT_FALSE(tio::unit_is_open(kListingUnit));
  EXPECT_FALSE(tio::unit_is_open(kSummaryUnit));
  // When kept, the new text is expected whether or not earlier files existed. When dropped, the
  // earlier text must be intact, or no file at all may appear if there was none.
  if (c.kept) {
    EXPECT_EQ(read_file("job.out"), "this job's listing\n");
    EXPECT_EQ(read_file("job.sum"), "this job's summary\n");
  } else if (c.earlier) {
    EXPECT_EQ(read_file("job.out"), "earlier listing\n");
    EXPECT_EQ(read_file("job.sum"), "earlier summary\n");
  } else {
    EXPECT_FALSE(exists("job.out"));
    EXPECT_FALSE(exists("job.sum"));
  }
  // The staging names must be gone in all four cases, whether their files were kept or dropped.
  EXPECT_FALSE(exists("job.out.part"));
  EXPECT_FALSE(exists("job.sum.part"));
  // A second close (the stop after the end) changes nothing.
  Close_Run_Listing();
  // The final files exist if they were kept or were there before. For DroppedAlone both are false,
  // so the second close must not create job.out.
  EXPECT_EQ(exists("job.out"), c.kept || c.earlier);
}

// The run's other files follow its listing: a job that did not read its
// input cut them short, so they go and an earlier run's stay; a job that
// did leaves them to the writers that still close them.
TEST_P(Run_Listing, FilesStillBeingWrittenGoWithADroppedListing) {
  const Listing_Case& c = GetParam();
  if (c.earlier) write_file("job.sym", "earlier symmetry\n");
  Job().Files.Control_Code = "job";
  Open_Run_File(2, 0, 1);
  Open_Run_File(3, 0, 1);
  ASSERT_FALSE(Job().Front_End.Run_Error_Flag) << run_error();
  tio::write_record(kSymmetryUnit, "half of this job's symmetry");
  Keep_Run_Listing(c.kept);
  Close_Run_Listing();
  // A dropped listing closes the symmetry unit and discards its half-written file. A kept one
  // leaves the unit open, and the test has to close it itself.
  EXPECT_EQ(tio::unit_is_open(kSymmetryUnit), c.kept);
  // Without this close job.sym would not yet hold the record that is read next.
  if (c.kept) tio::close_unit(kSymmetryUnit);
  if (c.kept)
    EXPECT_EQ(read_file("job.sym"), "half of this job's symmetry\n");
  else if (c.earlier)
    EXPECT_EQ(read_file("job.sym"), "earlier symmetry\n");
  else
    EXPECT_FALSE(exists("job.sym"));
  // Looks through the whole directory, since a leftover temporary file could have any name that
  // contains ".tmp".
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::current_path()))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

// The four combinations of kept and earlier; the flags stand in that order.
INSTANTIATE_TEST_SUITE_P(Cases, Run_Listing,
                         ::testing::Values(Listing_Case{"KeptOverEarlier", true, true},
                                           Listing_Case{"KeptAlone", true, false},
                                           Listing_Case{"DroppedBesideEarlier", false, true},
                                           Listing_Case{"DroppedAlone", false, false}),
                         [](const ::testing::TestParamInfo<Listing_Case>& i) { return std::string(i.param.name); });

// The control code "starting" may create its control file, so this makes sure that an existing one
// is opened without being emptied.
TEST_F(Run_Files, AnExistingStartingFileKeepsItsLines) {
  const std::string lines = "COMM a starting control file\n! Files => DAT-file: x\n";
  write_file("starting.vmf", lines);
  Job().Files.Control_Code = "starting";
  Open_Run_File(1, 0, 1);
  ASSERT_FALSE(Job().Front_End.Run_Error_Flag) << run_error();
  std::string record;
  ASSERT_EQ(tio::read_record(kControlUnit, record), 0);
  EXPECT_EQ(record, "COMM a starting control file");
  tio::close_unit(kControlUnit);
  // Read again after the close, which must not rewrite a file that was only read.
  EXPECT_EQ(read_file("starting.vmf"), lines);
}

TEST_F(Run_Files, AMissingStartingFileIsCreatedEmpty) {
  Job().Files.Control_Code = "starting";
  Open_Run_File(1, 0, 1);
  ASSERT_FALSE(Job().Front_End.Run_Error_Flag) << run_error();
  std::string record;
  // The new file has no records, so the first read reports the end of the file instead of an error
  // on the unit.
  EXPECT_EQ(tio::read_record(kControlUnit, record), tio::kIostatEnd);
  EXPECT_TRUE(exists("starting.vmf"));
  EXPECT_EQ(read_file("starting.vmf"), "");
}

TEST_F(Run_Files, SaveAndParameterFilesAppendToOldLines) {
  Job().Files.Control_Code = "job";
  // Option, unit and file name, in that order. The option isn't the unit number: option 9 writes
  // to unit 11 and option 4 to unit 2.
  for (const auto& [option, unit, name] : {std::tuple{9, 11, "job.sav"}, std::tuple{4, 2, "job.rpa"}}) {
    // Names the file in any failure message, as both rounds of the loop run the same checks.
    SCOPED_TRACE(name);
    write_file(name, "old line\n");
    Open_Run_File(option, 0, 1);
    ASSERT_FALSE(Job().Front_End.Run_Error_Flag) << run_error();
    tio::write_record(unit, "new line");
    tio::close_unit(unit);
    EXPECT_EQ(read_file(name), "old line\nnew line\n");
  }
}

TEST_F(Run_Files, CreatedFilesReplaceOldOnesWhenClosed) {
  Job().Files.Control_Code = "job";
  // Two lines are replaced by one, so a remainder of the old text would show in the comparison.
  write_file("job.sym", "stale\nlines\n");
  Open_Run_File(3, 0, 1);
  tio::write_record(kSymmetryUnit, "fresh");
  tio::close_unit(kSymmetryUnit);
  EXPECT_EQ(read_file("job.sym"), "fresh\n");
}

TEST_F(Run_Files, ReopeningAUnitFinishesItsFileFirst) {
  Job().Files.Control_Code = "job";
  Job().Front_End.Per_Pattern_Naming = true;
  Open_Run_File(8, 1, 1);
  tio::write_record(10, "pattern 1");
  Open_Run_File(8, 2, 1);  // the same unit, another file
  // Read without an explicit close: opening the second file on unit 10 must first have completed
  // job_1.hkl with its record.
  EXPECT_EQ(read_file("job_1.hkl"), "pattern 1\n");
  tio::write_record(10, "pattern 2");
  tio::close_unit(10);
  EXPECT_EQ(read_file("job_2.hkl"), "pattern 2\n");
}

// Option 10 chooses its name by what option 6 last found. After a fallback file was read, the
// output is hkl_out1_1.hkl; after the first name was found, it is job1_1.hkl.
TEST_F(Run_Files, HklOutNamesFollowTheLastReflectionFileRequest) {
  Job().Files.Control_Code = "job";
  Job().Files.Data_File_Names[0] = "data1";
  Job().Front_End.Per_Pattern_Naming = true;
  write_file("hkl1_1.hkl", "1 0 0\n");
  Open_Run_File(6, 1, 1);  // past its first name: job1_1.hkl and data1_1.int are missing
  ASSERT_EQ(tio::unit_name(kReflectionUnit), "hkl1_1.hkl");
  Open_Run_File(10, 1, 1);
  EXPECT_EQ(tio::unit_name(16), "hkl_out1_1.hkl");
  // Now the first name exists, so the next request stops there and no longer reaches hkl1_1.hkl,
  // which is still present.
  write_file("job1_1.hkl", "1 0 0\n");
  Open_Run_File(6, 1, 1);  // the first name: the memory is cleared
  ASSERT_EQ(tio::unit_name(kReflectionUnit), "job1_1.hkl");
  Open_Run_File(10, 1, 1);
  EXPECT_EQ(tio::unit_name(16), "job1_1.hkl");
}

TEST_F(Run_Files, OptionThousandSwitchesPerPatternNamingOnForGood) {
  Job().Files.Control_Code = "job";
  // Before the switch the suffix is empty even for a valid pattern number.
  EXPECT_EQ(Pattern_Suffix(1), "");
  Open_Run_File(kOptionPerPatternNaming, 0, 1);
  EXPECT_FALSE(Job().Front_End.Run_Error_Flag);
  EXPECT_TRUE(Job().Front_End.Per_Pattern_Naming);
  // Covers one, two and three digits, written without leading zeros. Pattern 0 has no suffix even
  // with the naming on, which is why InsOfPatternZero expects plain job.ins.
  for (const auto& [d, suffix] : {std::pair{0, ""}, std::pair{1, "_1"}, std::pair{9, "_9"}, std::pair{12, "_12"},
                                  std::pair{80, "_80"}, std::pair{123, "_123"}}) {
    EXPECT_EQ(Pattern_Suffix(d), suffix) << d;
  }
}

TEST_F(Run_Files, OpenFileErrorLayout) {
  // The message takes the file name from this shared field and the unit from the argument, so the
  // name must be stored before the call.
  Job().Front_End.Run_File_Name = "some/where/file.out";
  Open_File_Error(7);
  EXPECT_TRUE(Job().Front_End.Run_Error_Flag);
  EXPECT_EQ(run_error(), " => Error opening file: some/where/file.out Unit: 7");
}

TEST_F(Run_Files, ResolutionFileByPattern) {
  // Entry 1 belongs to pattern 2.
  Job().Files.Resolution_File_Names[1] = "second.irf";
  write_file("second.irf", "title\n");
  Open_Run_File(13, 2, 1);
  EXPECT_FALSE(Job().Front_End.Run_Error_Flag);
  EXPECT_EQ(tio::unit_name(kResolutionUnit), "second.irf");
  // The unit still holds second.irf from the call before. The failed request must close it, or a
  // reader would take the file of pattern 2 for that of pattern 1.
  Open_Run_File(13, 1, 1);  // pattern 1 names no file: the unit is left closed
  EXPECT_EQ(run_error(), "Error opening Instrumental Resolution File:");
  EXPECT_FALSE(tio::unit_is_open(kResolutionUnit));
}

}  // namespace
}  // namespace refine::job
