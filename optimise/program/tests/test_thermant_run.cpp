// Runs of the program Thermant as a user starts it: the job keywords and
// their values, every way a run ends on an error (message, non-zero status,
// no "Normal End"), repeatability of a fixed seed, several configurations,
// the prompt form, the resolution cut, the restraint file name, the viewer
// and VESTA files, and the listing blocks against texts checked by hand.
#include <cmath>
#include <functional>
#include <map>
#include <regex>
#include <set>

#include "foundations/core_version.h"
#include "optimise/program/thermant.h"
#include "optimise/program/tests/thermant_test_support.h"

namespace {

using namespace thermant_test;
using tavelox::thermant::File_Code_From;
using tavelox::thermant::Keyword_Value;

// A small job: three carbon atoms, distance restraints, six parameters.
std::vector<std::string> small_job() {
  return {"Title three carbon atoms held by distance restraints",
          "Cell 8.0 8.0 8.0 90 90 90",
          "Spgr P 1",
          "Atom C1 C 0.1000 0.1000 0.1000 0.5 1.0",
          "Atom C2 C 0.3000 0.1000 0.1000 0.5 1.0",
          "Atom C3 C 0.3000 0.3000 0.1000 0.5 1.0",
          "OPTI dis-restr 1.0",
          "DFIX 1.5 0.01 C1 C2",
          "DFIX 1.5 0.01 C2 C3",
          "DFIX 2.4 0.01 C1 C3",
          "VARY xyz C2 0.0 0.5 0.05 0",
          "VARY xyz C3 0.0 0.5 0.05 0",
          "SIM_ANN",
          "COSTNAM restraint cost",
          "TEMPARM 2.0 0.8 8",
          "ALGOR_T 0 1 20 2 0.01",
          "SEEDVAL 123"};
}

// The last line gets its line end as well, so text can be appended to the result without joining
// two lines.
std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

// Replaces the first line that opens with key (appends when none does);
// an empty replacement removes the line.
void set_line(std::vector<std::string>& job, std::string_view key, const std::string& replacement) {
  for (auto it = job.begin(); it != job.end(); ++it) {
    // The comparison is a plain prefix test that respects case and leading blanks. "VARY" takes
    // the first of several VARY lines, while "VARY xyz C3" picks out the one for C3.
    if (std::string_view(*it).starts_with(key)) {
      if (replacement.empty()) {
        job.erase(it);
      } else {
        *it = replacement;
      }
      // Returning at once matters after the erase, which leaves the iterator invalid, and it
      // limits the change to one line.
      return;
    }
  }
  if (!replacement.empty()) job.push_back(replacement);
}

// The tests edit these copies, so the example files stay as they are. Overwriting lets a test run
// again in a folder that still holds files from an earlier run.
void copy_recovery(const fs::path& dir) {
  for (const char* f : {"recovery.tvl", "recovery.int", "recovery.spr"})
    fs::copy_file(example_path(f), dir / f, fs::copy_options::overwrite_existing);
}

// ---------------------------------------------------------------------------
// Values of the keyword lines and the file code
// ---------------------------------------------------------------------------

struct Value_Case {
  const char* name;
  const char* line;
  const char* keyword;
  // Counted from 1 on the line without its leading blanks. In "RESTR_FILE My_Restraints.Txt" the
  // value starts at column 12; for PROFILE-OBS, which has 11 letters, column 12 is the blank
  // before the value, and the expected result has no such blank.
  int column;
  const char* expected;
};
void PrintTo(const Value_Case& c, std::ostream* os) { *os << c.name; }

// The cases fix that a keyword is recognised in either case while its value keeps the case it was
// written in, that "!" ends the value with or without a blank before it, and that a line with
// another keyword gives an empty text.
const Value_Case kValue_Cases[] = {
    {"RestraintFileKeepsItsCase", "RESTR_FILE My_Restraints.Txt", "RESTR_FILE", 12, "My_Restraints.Txt"},
    {"RestraintFileLowerCaseKeyword", "  restr_file Data/Restr.dat ! comment", "RESTR_FILE", 12, "Data/Restr.dat"},
    {"ViewerCommandsCutAtBang", "QVB_CMD conn Si O 0 2.0; poly Si ! not a command", "QVB_CMD", 9,
     "conn Si O 0 2.0; poly Si"},
    {"ViewerCommandsEmpty", "QVB_CMD", "QVB_CMD", 9, ""},
    {"ObservationFileLeftAdjusted", "   hkl-obs    Obs_File.int  ! the Fobs", "HKL-OBS", 9, "Obs_File.int"},
    {"ProfileFile", "PROFILE-OBS prof.spr!x", "PROFILE-OBS", 12, "prof.spr"},
    {"OtherKeywordGivesNothing", "HKL-OBSX", "QVB_CMD", 9, ""},
};

class ThermantKeywordValue : public ::testing::TestWithParam<Value_Case> {};

TEST_P(ThermantKeywordValue, TakenAsTheRunUsesIt) {
  const auto& c = GetParam();
  EXPECT_EQ(Keyword_Value(c.line, c.keyword, c.column), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Lines, ThermantKeywordValue, ::testing::ValuesIn(kValue_Cases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(ThermantFileCode, LowerCaseExtensionCutUpperCaseKept) {
  // The cut falls at ".tvl" in the file name even when more text follows, so "dir/x.tvl.bak"
  // becomes "dir/x". The same letters in a folder name do not count: "runs.tvl_old/job" stays
  // whole. Outer blanks are dropped.
  const std::pair<const char*, const char*> cases[] = {{"job.tvl", "job"},
                                                       {"job", "job"},
                                                       {"job.TVL", "job.TVL"},
                                                       {"dir/x.tvl.bak", "dir/x"},
                                                       {"  job  ", "job"},
                                                       {"runs.tvl_old/job", "runs.tvl_old/job"},
                                                       {"runs.tvl_old/job.tvl", "runs.tvl_old/job"}};
  for (const auto& [in, out] : cases) {
    SCOPED_TRACE(in);
    EXPECT_EQ(File_Code_From(in), out);
  }
}

TEST(ThermantBanner, NamesTheProgramAndTheSuiteVersionWithoutADate) {
  const auto lines = tavelox::thermant::Banner_Lines();
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[5], "                              ---- " + tavelox::program_version_text("Thermant") + " ----");
  EXPECT_NE(lines[5].find(tavelox::kSuiteVersion), std::string::npos);
  // A year such as 2015 would contain "20". The check covers the program line too, so the version
  // text itself must not contain these two digits.
  for (const auto& l : lines) EXPECT_EQ(l.find("20"), std::string::npos) << l;
}

// ---------------------------------------------------------------------------
// Runs that end on an error
// ---------------------------------------------------------------------------

struct Error_Case {
  // Also the name of the test and of its folder, so it must be unique and made of characters
  // allowed in both.
  const char* name;
  std::vector<std::pair<std::string, std::string>> edits;  // key, replacement
  // Looked for as a part of the console text. Line breaks inside it count, so a message of two
  // lines must appear with both lines together.
  const char* message;
  bool prompt = true;  // the closing prompt is shown
  std::vector<std::pair<std::string, std::string>> files = {};  // name, content
};
void PrintTo(const Error_Case& c, std::ostream* os) { *os << c.name; }

// The profile cases supply this small list so that the run gets past the observations and ends at
// the profile file. Its length of two is part of the message of the case in which a profile point
// asks for reflection 3.
const std::pair<std::string, std::string> kObservations = {"obs.hkl", "1 0 0 10.0 0.1\n0 1 0 5.0 0.1\n"};
// Two points, each with two contributions (24 skipped columns, then fields
// of 12): the second reaches reflection 3.
const std::pair<std::string, std::string> kProfileBeyond = {"beyond.spr", R"(profile beyond the list
 2 5 2THETA
 N i NRef1 NRef2 yobs variance ycal backg x
 ---
 1 1 1 2 10.0 1.0 0.0 1.0 10.00
                              0.5000      0.5000
 2 2 2 3 10.0 1.0 0.0 1.0 10.05
                              0.5000      0.5000
)"};

// Builds a job whose size is set by the number of atoms. They sit on a diagonal at x = y = 0.03 i,
// so 27 atoms reach 0.81 and stay inside the cell. The VARY line names no atom and frees the
// coordinates of each one, which makes 3n parameters: 81 for n = 27.
std::vector<std::string> many_atoms(int n) {
  std::vector<std::string> job = {"Title many atoms", "Cell 20 20 20 90 90 90", "Spgr P 1"};
  for (int i = 1; i <= n; ++i) {
    const double v = 0.03 * i;
    job.push_back("Atom C" + std::to_string(i) + " C " + std::to_string(v) + " " + std::to_string(v) + " 0.1 0.5 1.0");
  }
  job.push_back("OPTI dis-restr 1.0");
  job.push_back("DFIX 1.5 0.01 C1 C2");
  job.push_back("VARY xyz 0.0 1.0 0.05 1");
  // These four lines must stay the last ones, because a caller inserts further VARY lines at end()
  // - 4, just before SIM_ANN.
  for (const char* l : {"SIM_ANN", "TEMPARM 2.0 0.8 2", "ALGOR_T 0 1 5 1 0.01", "SEEDVAL 7"}) job.push_back(l);
  return job;
}

// In the ALGOR_T cases the second number is the count of configurations, the third the cycles per
// temperature and the fourth the thermalisation cycles: "0 31 20 2" asks for 31 configurations,
// and "0 1 20 20" leaves no cycle after thermalisation. Each entry breaks one thing, so that the
// run reaches the check whose message is expected.
const Error_Case kError_Cases[] = {
    {"NoCostSelected", {{"OPTI", ""}}, " Fatal Error: no cost function selected!"},
    // Errors of the refinement codes name the file and the line.
    {"RefinementCodeError",
     {{"VARY xyz C3", "VARY xyz C9 0.0 0.5 0.05 0"}},
     " Atom label not found for C9 0.0 0.5 0.05 0 (line 12 of job.tvl)"},
    {"RestraintFileCodeError",
     {{"RESTR_FILE", "RESTR_FILE restr.txt"}},
     " not found in the asymmetric unit (line 2 of restr.txt)",
     true,
     {{"restr.txt", "DFIX 1.5 0.01 C1 C2\nDFIX 1.5 0.01 C1 Q7\n"}}},
    {"NoObservationLine", {{"OPTI", "OPTI fobs-fcal 1.0"}}, " => No hkl-file (or wrong name!) has been provided! "},
    {"ObservationFileMissing",
     {{"OPTI", "OPTI fobs-fcal 1.0"}, {"HKL-OBS", "HKL-OBS missing.hkl"}},
     " => No hkl-file (or wrong name!) has been provided! \n"
     " => HKL-OBS names missing.hkl (line 18 of job.tvl), which cannot be found"},
    {"TemperatureLineUnreadable",
     {{"TEMPARM", "TEMPARM 2.0 0.8"}},
     "(Error in line: TemParM T_ini anneal num_temps num_therm) (line 15 of job.tvl)"},
    {"RestraintFileMissing", {{"RESTR_FILE", "RESTR_FILE Missing_Restraints.txt"}}, "Missing_Restraints.txt"},
    {"NoConditions", {{"SIM_ANN", ""}}, " => No Simulated Annealing conditions in input file"},
    {"ThresholdUnreadable", {{"THRESHO", "THRESHOLD twelve"}}, "Error in line 18"},
    {"ThirtyOneConfigurations", {{"ALGOR_T", "ALGOR_T 0 31 20 2 0.01"}}, " => Wrong number of configurations!"},
    {"ThermalisationNotBelowCycles", {{"ALGOR_T", "ALGOR_T 0 1 20 20 0.01"}}, " Too many thermalization cycles"},
    {"NoParameter", {{"VARY xyz C2", ""}, {"VARY xyz C3", ""}}, " Zero parameters for the vector state"},
    {"OneMonteCarloCycle", {{"ALGOR_T", "ALGOR_T 0 1 1 0 0.01"}}, " Too small value for the number of MCcycles/Temp"},
    {"StructureUnreadable", {{"Cell", "Cell 8.0 abc 8.0 90 90 90"}}, " Bad Cell Parameters... (line 2) [job.tvl]"},
    {"NoProfileFile",
     {{"OPTI", "OPTI powder_profile 1.0"}, {"HKL-OBS", "HKL-OBS obs.hkl"}},
     " => No profile-file (or wrong name!) has been provided! ",
     true,
     {kObservations}},
    {"ProfileFileMissing",
     {{"OPTI", "OPTI powder_profile 1.0"}, {"HKL-OBS", "HKL-OBS obs.hkl"}, {"PROFILE-OBS", "PROFILE-OBS absent"}},
     " => No profile-file (or wrong name!) has been provided! \n"
     " => PROFILE-OBS names absent.spr (line 19 of job.tvl), which cannot be found",
     true,
     {kObservations}},
    // obs.hkl holds two reflections; the second point takes reflections 2 and 3.
    {"ProfileBeyondTheReflectionList",
     {{"OPTI", "OPTI powder_profile 1.0"}, {"HKL-OBS", "HKL-OBS obs.hkl"}, {"PROFILE-OBS", "PROFILE-OBS beyond.spr"}},
     " => Error reading powder profile file\n"
     " Reflection 3 beyond the 2 of the reflection list in the profile intensity file: beyond.spr, line 7",
     true,
     {kObservations, kProfileBeyond}},
    {"ObservationFileEmpty",
     {{"OPTI", "OPTI fobs-fcal 1.0"}, {"HKL-OBS", "HKL-OBS empty.hkl"}},
     " => HKL-OBS names empty.hkl (line 18 of job.tvl), which holds no reflection",
     true,
     {{"empty.hkl", ""}}},
    {"ObservationFileOfBlankLines",
     {{"OPTI", "OPTI fobs-fcal 1.0"}, {"HKL-OBS", "HKL-OBS blank.hkl"}},
     " => HKL-OBS names blank.hkl (line 18 of job.tvl), which holds no reflection",
     true,
     {{"blank.hkl", "\n   \n"}}},
    {"ProfileUnreadable",
     {{"OPTI", "OPTI powder_profile 1.0"}, {"HKL-OBS", "HKL-OBS obs.hkl"}, {"PROFILE-OBS", "PROFILE-OBS bad.spr"}},
     " => Error reading powder profile file\n Unreadable header of the profile intensity file: bad.spr, line 2",
     true,
     {kObservations, {"bad.spr", "x\nnot numbers\n"}}},
    // A point of a folder is no extension: the bare name there takes ".spr"
    // and reaches the reader, as a bare name anywhere does.
    {"ProfileBareNameInADottedFolder",
     {{"OPTI", "OPTI powder_profile 1.0"}, {"HKL-OBS", "HKL-OBS obs.hkl"}, {"PROFILE-OBS", "PROFILE-OBS in.d/bad"}},
     " => Error reading powder profile file\n Unreadable header of the profile intensity file: in.d/bad.spr, line 2",
     true,
     {kObservations, {"in.d/bad.spr", "x\nnot numbers\n"}}},
    {"ProfileBareNameInAPlainFolder",
     {{"OPTI", "OPTI powder_profile 1.0"}, {"HKL-OBS", "HKL-OBS obs.hkl"}, {"PROFILE-OBS", "PROFILE-OBS plain/bad"}},
     " => Error reading powder profile file\n Unreadable header of the profile intensity file: plain/bad.spr, line 2",
     true,
     {kObservations, {"plain/bad.spr", "x\nnot numbers\n"}}},
    {"ObservationsUnreadable",
     {{"OPTI", "OPTI fofc-powder 1.0"}, {"HKL-OBS", "HKL-OBS bad.int"}},
     " => Error reading observations\n  Unreadable or missing wavelength in file bad.int, line 3",
     false,
     {{"bad.int", "title\nformat\nnot-a-number\n"}}},
};

class ThermantRunError : public ::testing::TestWithParam<Error_Case> {};

TEST_P(ThermantRunError, EndsWithItsMessageAndAFailureStatus) {
  const auto& c = GetParam();
  const fs::path dir = test_folder(c.name);
  std::vector<std::string> job = small_job();
  for (const auto& [key, replacement] : c.edits) set_line(job, key, replacement);
  write_text(dir / "job.tvl", joined(job));
  for (const auto& [name, content] : c.files) {
    // A name may hold a folder, as in "in.d/bad.spr". For a plain name the parent is the test
    // folder itself, which exists already, and the call does nothing.
    fs::create_directories((dir / name).parent_path());
    write_text(dir / name, content);
  }
  // The code is given without its extension, and the single line end answers the closing prompt.
  const Run_Result r = run_thermant(dir, {"job"}, "\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.console.find(c.message), std::string::npos) << r.console;
  EXPECT_EQ(r.console.find("Normal End"), std::string::npos) << r.console;
  // Both directions are checked: the prompt must appear when the case expects it and must be
  // absent when it does not.
  EXPECT_EQ(r.console.find(" => Press <Enter> to finish ...") != std::string::npos, c.prompt);
  // A failed run must not leave a solution or a CIF file that could be taken for a result.
  EXPECT_FALSE(fs::exists(dir / "job_sol.tvl"));
  EXPECT_FALSE(fs::exists(dir / "job_gen.cif"));
  // The listing holds at least the banner and is in place (not under a
  // temporary name).
  EXPECT_TRUE(fs::exists(dir / "job.out"));
}

INSTANTIATE_TEST_SUITE_P(Jobs, ThermantRunError, ::testing::ValuesIn(kError_Cases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(ThermantRunErrors, MissingJobFile) {
  const fs::path dir = test_folder();
  const Run_Result r = run_thermant(dir, {"absent.tvl"}, "\n");
  EXPECT_EQ(r.status, 1);
  // The argument was "absent.tvl", but the message names "absent.cif (or .tvl)": the extension has
  // been cut and the run has looked for both forms. The spelling of the message is matched as the
  // program prints it.
  EXPECT_NE(r.console.find(" File: absent.cif (or .tvl) does'nt exist!"), std::string::npos) << r.console;
  EXPECT_EQ(r.console.find("Normal End"), std::string::npos);
}

TEST(ThermantRunErrors, EightyOneParametersRefusedEightyAccepted) {
  const fs::path dir = test_folder();
  write_text(dir / "big.tvl", joined(many_atoms(27)));  // 81 coordinates
  // With no input at all, the run meets the end of input where it would wait for a key, and must
  // still finish.
  Run_Result r = run_thermant(dir, {"big"}, "");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.console.find(" => Error setting Simulated Annealing State Vector"), std::string::npos) << r.console;
  EXPECT_NE(r.console.find(" => Too many parameters! Simulated Anneling module limited to   80 parameters"),
            std::string::npos)
      << r.console;
  // 26 atoms and two more coordinates: 80 parameters run.
  std::vector<std::string> job = many_atoms(27);
  // 26 atoms with three coordinates give 78 parameters, and X and Y of C27 bring them to 80, the
  // largest number accepted. This line replaces the one that freed the coordinates of the whole
  // structure.
  set_line(job, "VARY", "VARY xyz C1 C2 C3 C4 C5 C6 C7 C8 C9 C10 C11 C12 C13 C14 C15 C16 C17 C18 C19 C20 C21 C22 C23 "
                        "C24 C25 C26 0.0 1.0 0.05 1");
  job.insert(job.end() - 4, "VARY X_C27 0.0 1.0 0.05 1");
  // The position is worked out again because the insertion before may have moved the vector's
  // storage. SIM_ANN and the three lines after it are still the last four, so this line also lands
  // ahead of them.
  job.insert(job.end() - 4, "VARY Y_C27 0.0 1.0 0.05 1");
  write_text(dir / "big80.tvl", joined(job));
  r = run_thermant(dir, {"big80"}, "");
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_NE(read_text(dir / "big80.out").find("    80   "), std::string::npos);
}

TEST(ThermantRunErrors, ResultFileThatCannotBeWrittenIsNoNormalEnd) {
  const fs::path dir = test_folder();
  write_text(dir / "job.tvl", joined(small_job()));
  // A folder with the name of the result blocks the write for any user, whereas file permissions
  // would not stop a privileged account.
  fs::create_directory(dir / "job_sol.tvl");  // the solution cannot take its name
  const Run_Result r = run_thermant(dir, {"job"}, "\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.console.find(" => Unable to write the file: job_sol.tvl"), std::string::npos) << r.console;
  EXPECT_EQ(r.console.find("Normal End"), std::string::npos);
  EXPECT_TRUE(fs::exists(dir / "job_gen.cif"));  // the others are still written
}

TEST(ThermantRunErrors, ListingThatCannotBeWrittenIsNoNormalEnd) {
  const fs::path dir = test_folder();
  write_text(dir / "job.tvl", joined(small_job()));
  fs::create_directory(dir / "job.out");  // the listing cannot take its name
  const Run_Result r = run_thermant(dir, {"job"}, "\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.console.find(" => Unable to write the file: job.out"), std::string::npos) << r.console;
  EXPECT_EQ(r.console.find("Normal End"), std::string::npos) << r.console;
  EXPECT_NE(r.console.find(" => Press <Enter> to finish ..."), std::string::npos);
  // The folder must still be there: the program reports the failure and does not remove what
  // occupies the name.
  EXPECT_TRUE(fs::is_directory(dir / "job.out"));
}

// ---------------------------------------------------------------------------
// Completed runs
// ---------------------------------------------------------------------------

TEST(ThermantRun, SmallJobEndsNormallyWithItsFiles) {
  const fs::path dir = test_folder();
  std::vector<std::string> job = small_job();
  // One keyword line holds two commands divided by ";" and a remark after "!". The viewer file
  // must show the commands on separate lines and nothing of the remark.
  set_line(job, "QVB_CMD", "QVB_CMD CONN C C 0.0 1.7;POLY C ! the rest is no command");
  write_text(dir / "small.tvl", joined(job));
  const Run_Result r = run_thermant(dir, {"small.tvl"}, "");
  ASSERT_EQ(r.status, 0) << r.console;
  EXPECT_NE(r.console.find(" Normal End of: PROGRAM FOR OPTIMIZING X-TAL STRUCTURES "), std::string::npos);
  EXPECT_NE(r.console.find(" Results in File: small.out"), std::string::npos);
  for (const char* f : {"small.out", "small_sol.tvl", "small_gen.cif", "small.vesta", "small.qvb"})
    EXPECT_TRUE(fs::exists(dir / f)) << f;
  EXPECT_FALSE(fs::exists(dir / "small.prf"));  // no profile cost
  // Results are not to be left under a temporary name. The whole path is searched, so the test
  // folder itself must not contain ".tmp".
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();

  // The viewer file: the commands as lines before "!", the atoms of the
  // best configuration (the solution file's).
  const auto qvb = lines_of(read_text(dir / "small.qvb"));
  // Guards the fixed positions read below, from the front and from the end; without it a short
  // file would be indexed out of range.
  ASSERT_GE(qvb.size(), 7u);
  EXPECT_EQ(qvb[0], "TITLE  QVB-file generated with Write_QVB by " + tavelox::program_version_text("Thermant"));
  EXPECT_EQ(qvb[1], "SPACEG P 1");
  EXPECT_EQ(qvb[qvb.size() - 3], "CONN C C 0.0 1.7");
  EXPECT_EQ(qvb[qvb.size() - 2], "POLY C");
  EXPECT_EQ(qvb.back(), "!");
  std::map<std::string, std::array<double, 3>> viewer, solution;
  for (const auto& l : qvb) {
    std::istringstream in(l);
    std::string w, lab, sp;
    std::array<double, 3> x{};
    // A line counts when it reads as keyword, label, species and three numbers and the keyword is
    // "Atom". Title, cell and command lines fail one of these tests and are passed over, so the
    // same reading serves both files.
    if (in >> w >> lab >> sp >> x[0] >> x[1] >> x[2] && w == "Atom") viewer[lab] = x;
  }
  for (const auto& l : lines_of(read_text(dir / "small_sol.tvl"))) {
    std::istringstream in(l);
    std::string w, lab, sp;
    std::array<double, 3> x{};
    if (in >> w >> lab >> sp >> x[0] >> x[1] >> x[2] && w == "Atom") solution[lab] = x;
  }
  // Checked before the loop, because viewer[lab] creates an atom at the origin when a label is
  // missing.
  ASSERT_EQ(viewer.size(), 3u);
  ASSERT_EQ(solution.size(), 3u);
  for (const auto& [lab, x] : solution)
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(viewer[lab][static_cast<std::size_t>(k)], x[static_cast<std::size_t>(k)], 1e-5) << lab;

  // VESTA: one SBOND entry, its species a polyhedron centre.
  const std::string vesta = read_text(dir / "small.vesta");
  EXPECT_NE(vesta.find("\nIMPORT_STRUCTURE\nsmall_gen.cif\n"), std::string::npos);
  // The entry carries the limits 0.0 and 1.7 of the CONN command, so the restrained distances of
  // about 1.5 count as bonds and the one of about 2.4 does not.
  EXPECT_NE(vesta.find("\n  1  C C 0.0 1.7  0  1  1  0  1\n"), std::string::npos) << vesta;
  EXPECT_NE(vesta.find("\nPOLYS  1\n"), std::string::npos);
  EXPECT_NE(vesta.find("  file generated by Thermant (Zenthrop"), std::string::npos);

  // The restraints are met by the solution.
  const std::string out = read_text(dir / "small.out");
  EXPECT_NE(out.find("Final Cost of minimized functions"), std::string::npos);
  EXPECT_NE(out.find("FINAL STATE"), std::string::npos);
}

TEST(ThermantRun, BondValenceExclusionsReachTheCost) {
  // BVS_RESTR: one integer per atom; an atom with 1 leaves the bond-valence
  // sum. Every atom left out gives a cost of 0.
  const std::vector<std::string> job = {"Title rutile",
                                        "Cell 4.5937 4.5937 2.9587 90 90 90",
                                        "Spgr P 42/m n m",
                                        "Atom Ti1 TI+4 0 0 0 0.5 1.0",
                                        "Atom O1 O-2 0.3048 0.3048 0 0.5 1.0",
                                        "OPTI bond-valence 1.0",
                                        "VARY X_O1 0.28 0.32 0.01 0",
                                        "SIM_ANN",
                                        "TEMPARM 1 0.8 2",
                                        "ALGOR_T 0 1 5 1 0.01",
                                        "SEEDVAL 5"};
  // Runs the same job with or without a BVS_RESTR line and returns its final bond-valence cost.
  // The folder name comes from the two digits of that line: characters 10 and 12 of "BVS_RESTR 1
  // 0" give "10". That keeps the three runs apart.
  auto final_bvs = [&](const char* exclusions) {
    const fs::path dir = test_folder(exclusions[0] == '\0' ? "none" : std::string(exclusions).substr(10, 1) +
                                                                         std::string(exclusions).substr(12, 1));
    std::vector<std::string> j = job;
    if (exclusions[0] != '\0') j.push_back(exclusions);
    write_text(dir / "bv.tvl", joined(j));
    const Run_Result r = run_thermant(dir, {"bv"}, "");
    // EXPECT is used because a lambda that returns a value cannot contain ASSERT.
    EXPECT_EQ(r.status, 0) << r.console;
    const std::string out = read_text(dir / "bv.out");
    for (const auto& l : lines_of(out)) {
      const std::size_t f = l.find("Final Cost:");
      // "Final Cost:" has 11 characters, so the number is read from just behind it; stod skips the
      // blanks in between.
      if (l.find("Cost(bond-valence)") != std::string::npos && f != std::string::npos) return std::stod(l.substr(f + 11));
    }
    ADD_FAILURE() << "no final bond-valence cost";
    // No bond-valence cost is negative in the checks below, so this value makes each of the three
    // callers fail on the value as well.
    return -1.0;
  };
  const double all = final_bvs("");
  const double without_ti = final_bvs("BVS_RESTR 1 0");
  const double none = final_bvs("BVS_RESTR 1 1");
  EXPECT_GT(all, 0.0);
  EXPECT_GT(without_ti, 0.0);
  // Leaving out the cation must change the cost without making it zero. That shows the integers
  // are applied atom by atom and not as one switch for the whole term.
  EXPECT_NE(without_ti, all);
  EXPECT_EQ(none, 0.0);
}

// A rock-salt cell in P 1 (four cations, four anions, a = 2 d(M-X)); the
// first anion, at (0.5 0.5 0.5), moves by a thousandth at most.
std::vector<std::string> rock_salt_job(const std::string& m, const std::string& m_species, const std::string& x,
                                       const std::string& x_species, const std::string& a) {
  // All eight atoms share the same thermal factor and occupancy, so the label, the species and the
  // place are what tells them apart. With "DMAX 3.5" and a near 5.7, a contact at a/2 is counted,
  // while the next cation-anion distance, a sqrt(3)/2 or about 4.9, is not.
  auto atom = [](const std::string& label, const std::string& species, const char* xyz) {
    return "Atom " + label + " " + species + " " + xyz + " 0.5 1.0";
  };
  return {"Title rock salt",
          "Cell " + a + " " + a + " " + a + " 90 90 90",
          "Spgr P 1",
          atom(m + "1", m_species, "0.0 0.0 0.0"),
          atom(m + "2", m_species, "0.5 0.5 0.0"),
          atom(m + "3", m_species, "0.5 0.0 0.5"),
          atom(m + "4", m_species, "0.0 0.5 0.5"),
          atom(x + "1", x_species, "0.5 0.5 0.5"),
          atom(x + "2", x_species, "0.0 0.0 0.5"),
          atom(x + "3", x_species, "0.0 0.5 0.0"),
          atom(x + "4", x_species, "0.5 0.0 0.0"),
          "OPTI bond-valence 1.0",
          "DMAX 3.5",
          "VARY xyz " + x + "1 0.499 0.501 0.001 1",
          "SIM_ANN",
          "TEMPARM 0.0001 0.5 2",
          "ALGOR_T 0 1 3 1 0.01",
          "SEEDVAL 4711"};
}

struct Contact_Case {
  // Used as the test name and as the folder name.
  const char* name;
  std::vector<std::string> job;
  int status;
  const char* console;  // a line the screen shows
  // Can be true although the status is 1: when the pair is first met during the search, the run
  // still writes the solution and then reports the failure.
  bool solution;        // the solution file is written
};
void PrintTo(const Contact_Case& c, std::ostream* os) { *os << c.name; }

// Shared by the case table and the check of the listing, so screen and listing are held to the
// same wording.
constexpr const char* kNoAgBrPair = " Bond-Valence parameters not found for pair: AG+1-BR-1";

// In the second case the bounds 0.14 and 0.16 on the diagonal of a 10 angstrom cell give Ag-Br
// distances from 2.42 to 2.77. Both are under the DMAX of 3.5, so the contact exists wherever in
// this range the search goes.
const Contact_Case kContact_Cases[] = {
    // The built-in table has no Ag+1-Br-1 cell: refused before the search.
    {"PairMissingInTheStartingStructure", rock_salt_job("Ag", "AG+1", "Br", "BR-1", "5.7745"), 1, kNoAgBrPair, false},
    // Ag and Br 8.7 angstroms apart at the start; the bounds put Br 2.6
    // angstroms from Ag, so the contact comes only with the search.
    {"PairMetOnlyDuringTheSearch",
     {"Title Ag and Br that meet during the search", "Cell 10.0 10.0 10.0 90 90 90", "Spgr P 1",
      "Atom Ag1 AG+1 0.0 0.0 0.0 0.5 1.0", "Atom Br1 BR-1 0.5 0.5 0.5 0.5 1.0", "OPTI bond-valence 1.0", "DMAX 3.5",
      "VARY xyz Br1 0.14 0.16 0.001 1", "SIM_ANN", "TEMPARM 0.0001 0.5 2", "ALGOR_T 0 1 3 1 0.01", "SEEDVAL 4711"},
     1,
     kNoAgBrPair,
     true},
    {"EveryPairKnown", rock_salt_job("Na", "NA+1", "Cl", "CL-1", "5.6402"), 0, " Normal End of: PROGRAM FOR OPTIMIZING",
     true},
};

class ThermantBondValenceContacts : public ::testing::TestWithParam<Contact_Case> {};

TEST_P(ThermantBondValenceContacts, MissingParametersStopTheRunWithTheirPair) {
  const auto& c = GetParam();
  const fs::path dir = test_folder(c.name);
  write_text(dir / "bv.tvl", joined(c.job));
  const Run_Result r = run_thermant(dir, {"bv"}, "");
  EXPECT_EQ(r.status, c.status) << r.console;
  EXPECT_NE(r.console.find(c.console), std::string::npos) << r.console;
  EXPECT_EQ(fs::exists(dir / "bv_sol.tvl"), c.solution);
  const std::string out = read_text(dir / "bv.out");
  if (c.status != 0) {
    EXPECT_EQ(r.console.find("Normal End"), std::string::npos) << r.console;
    // The line end is part of the text looked for, so the listing must hold the message with
    // nothing after the pair.
    EXPECT_NE(out.find(std::string(kNoAgBrPair) + "\n"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(dir / "summary.bvs"));
    // The failing cases end here; what follows describes the sodium chloride job, the one case
    // with status 0.
    return;
  }
  // Na1 sees the six fixed Cl at a/2 = 2.8201: 6 exp((2.150 - 2.8201)/0.37)
  // = 0.98086 (d0 2.150, B0 0.37 of Brese and O'Keeffe, 1991; numpy 1.24).
  EXPECT_NE(out.find(" => Bond-valence and coordination of atom: Na1 "), std::string::npos) << out;
  const auto summary = lines_of(read_text(dir / "summary.bvs"));
  ASSERT_EQ(summary.size(), 15u);
  // Na1 is a good atom to check to the last digit: the moving Cl1 is about 4.88 away, beyond the
  // DMAX of 3.5, so the random moves do not reach this line. The widths of the columns are part of
  // the comparison.
  EXPECT_EQ(summary[3], "    Na1       6.00  2.8201(   0)         0.000       1.000       0.981(  0)");
}

INSTANTIATE_TEST_SUITE_P(Jobs, ThermantBondValenceContacts, ::testing::ValuesIn(kContact_Cases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(ThermantRun, RestraintFileNameKeepsItsCase) {
  const fs::path dir = test_folder();
  std::vector<std::string> job = small_job();
  // With the restraints taken out of the job, the named file is their sole source. If the name
  // were changed to another case, a system that tells cases apart would not find the file.
  for (const char* k : {"DFIX 1.5 0.01 C1 C2", "DFIX 1.5 0.01 C2 C3", "DFIX 2.4 0.01 C1 C3"}) set_line(job, k, "");
  set_line(job, "RESTR_FILE", "RESTR_FILE Mixed_Case.Restr");
  write_text(dir / "job.tvl", joined(job));
  write_text(dir / "Mixed_Case.Restr", "DFIX 1.5 0.01 C1 C2\nDFIX 1.5 0.01 C2 C3\nDFIX 2.4 0.01 C1 C3\n");
  const Run_Result r = run_thermant(dir, {"job"}, "\n");
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_NE(r.console.find("Normal End"), std::string::npos);
  // The three restraints of the file are reported after the annealing.
  const std::string out = read_text(dir / "job.out");
  const std::string report = block(out, " Rest#    Atom1", "Distance Restraints Cost");
  int rows = 0;
  for (const auto& l : lines_of(report)) {
    std::istringstream in(l);
    int n;
    std::string a, b;
    double dobs, dcalc, sigma;
    // Titles and rules do not read as a number, two labels and three numbers, so the rows of the
    // table are what is counted. The count after the loop then guards against a report in which no
    // row was recognised.
    if (in >> n >> a >> b >> dobs >> dcalc >> sigma) {
      ++rows;
      // The restraints can be met together, since 1.5 + 1.5 is more than 2.4, so each distance is
      // expected close to its target.
      EXPECT_NEAR(dcalc, dobs, 0.05) << l;
    }
  }
  EXPECT_EQ(rows, 3) << report;
}

TEST(ThermantRun, FixedSeedRepeatsSeedZeroDiffers) {
  std::string out[2], sol[2], qvb[2];
  for (int k = 0; k < 2; ++k) {
    // Each run gets its own folder, so the second cannot pick up files written by the first.
    const fs::path dir = test_folder(k == 0 ? "first" : "second");
    std::vector<std::string> job = small_job();
    set_line(job, "QVB_CMD", "QVB_CMD CONN C C 0.0 1.7");
    write_text(dir / "rep.tvl", joined(job));
    const Run_Result r = run_thermant(dir, {"rep"}, "");
    ASSERT_EQ(r.status, 0) << r.console;
    // The listing contains times, which differ between equal runs; they are taken out before the
    // texts are compared.
    out[k] = without_times(read_text(dir / "rep.out"));
    sol[k] = read_text(dir / "rep_sol.tvl");
    qvb[k] = read_text(dir / "rep.qvb");
  }
  EXPECT_EQ(out[0], out[1]);
  EXPECT_EQ(sol[0], sol[1]);
  EXPECT_EQ(qvb[0], qvb[1]);
  // Two empty texts would also be equal, so the comparison above means something only if there is
  // a listing.
  EXPECT_FALSE(out[0].empty());

  std::string clock_sol[2];
  for (int k = 0; k < 2; ++k) {
    const fs::path dir = test_folder(k == 0 ? "clock_first" : "clock_second");
    std::vector<std::string> job = small_job();
    // Seed 0 asks for a seed from the system clock. The two runs start at different moments, and
    // their solutions are expected to differ.
    set_line(job, "SEEDVAL", "SEEDVAL 0");
    write_text(dir / "rep.tvl", joined(job));
    const Run_Result r = run_thermant(dir, {"rep"}, "");
    ASSERT_EQ(r.status, 0) << r.console;
    clock_sol[k] = read_text(dir / "rep_sol.tvl");
    EXPECT_NE(read_text(dir / "rep.out").find(" => Random Seed selected from system clock"), std::string::npos);
  }
  EXPECT_NE(clock_sol[0], clock_sol[1]);
}

TEST(ThermantRun, FourConfigurationsWriteFourSolutions) {
  const fs::path dir = test_folder();
  std::vector<std::string> job = small_job();
  set_line(job, "ALGOR_T", "ALGOR_T 0 4 20 2 0.01");
  // small_job has no THRESHOLD line, so this one is appended. The fraction matters: the listing
  // must show 12.500, which a value read as a whole number could not give.
  set_line(job, "THRESHO", "THRESHOLD 12.5");
  write_text(dir / "multi.tvl", joined(job));
  const Run_Result r = run_thermant(dir, {"multi"}, "");
  ASSERT_EQ(r.status, 0) << r.console;
  for (int j = 1; j <= 4; ++j) {
    const std::string name = "multi_sol0" + std::to_string(j) + ".tvl";
    ASSERT_TRUE(fs::exists(dir / name)) << name;
    const std::string text = read_text(dir / name);
    EXPECT_NE(text.find("  Configuration #0" + std::to_string(j) + " found by SimAnneal_MultiConf,  cost="),
              std::string::npos)
        << text.substr(0, 120);
  }
  // Four configurations give the names 01 to 04. The name without a number belongs to a run with
  // one configuration and must not appear here.
  EXPECT_FALSE(fs::exists(dir / "multi_sol05.tvl"));
  EXPECT_FALSE(fs::exists(dir / "multi_sol.tvl"));
  const std::string out = read_text(dir / "multi.out");
  // The threshold is read as written (not as a whole number).
  EXPECT_NE(out.find(" =>   Cost threshold for good configs:   12.500"), std::string::npos);
  EXPECT_NE(out.find("  ==> Cost Function values of the different configurations"), std::string::npos);
  // Without LOCAL_OPT no configuration is locally optimised.
  EXPECT_EQ(out.find("locally optimized"), std::string::npos);
}

TEST(ThermantRun, LocalOptRunsTheVariant) {
  const fs::path dir = test_folder();
  std::vector<std::string> job = small_job();
  set_line(job, "ALGOR_T", "ALGOR_T 0 3 20 2 0.01");
  // The limit is far above any cost this small job reaches, so each configuration qualifies for
  // local optimisation at once.
  set_line(job, "THRESHO", "THRESHOLD 1000000");
  set_line(job, "LOCAL_OPT", "LOCAL_OPT");
  write_text(dir / "lopt.tvl", joined(job));
  const Run_Result r = run_thermant(dir, {"lopt"}, "");
  ASSERT_EQ(r.status, 0) << r.console;
  // Every configuration is under the threshold at the first temperature:
  // each is optimised and retired there.
  for (int j = 1; j <= 3; ++j) {
    EXPECT_NE(r.console.find(" => Configuration #  " + std::to_string(j) +
                             " dead, because it has been locally optimized (cost < Threshold)."),
              std::string::npos)
        << r.console;
  }
  // TEMPARM allows eight temperatures, but with the three configurations retired at the first
  // there is nothing left to anneal, so a second must not be announced.
  EXPECT_EQ(r.console.find(" => NT:   2"), std::string::npos);
  for (int j = 1; j <= 3; ++j) EXPECT_TRUE(fs::exists(dir / ("lopt_sol0" + std::to_string(j) + ".tvl")));
}

TEST(ThermantRun, ViewerFileLeavesTheSearchAsItWas) {
  // The viewer file is written at each new best, also after a local
  // optimisation whose last trial is not the best: the search that follows
  // must be the same as without a viewer file.
  std::string sol[2][3];
  for (int k = 0; k < 2; ++k) {
    const fs::path dir = test_folder(k == 0 ? "without" : "with");
    std::vector<std::string> job = small_job();
    set_line(job, "ALGOR_T", "ALGOR_T 0 3 20 2 0.01");
    set_line(job, "THRESHO", "THRESHOLD 1000000");
    set_line(job, "LOCAL_OPT", "LOCAL_OPT");
    // The one difference between the two jobs. Anything the viewer output changed in the state of
    // the search would show up in the solutions compared below.
    if (k == 1) set_line(job, "QVB_CMD", "QVB_CMD CONN C C 0.0 1.7");
    write_text(dir / "view.tvl", joined(job));
    const Run_Result r = run_thermant(dir, {"view"}, "");
    ASSERT_EQ(r.status, 0) << r.console;
    // Confirms that the pair of runs differs as intended; otherwise equal solutions would prove
    // nothing.
    EXPECT_EQ(fs::exists(dir / "view.qvb"), k == 1);
    for (int j = 0; j < 3; ++j) sol[k][j] = read_text(dir / ("view_sol0" + std::to_string(j + 1) + ".tvl"));
  }
  for (int j = 0; j < 3; ++j) EXPECT_EQ(sol[0][j], sol[1][j]) << "configuration " << j + 1;
}

TEST(ThermantRun, LocalOptHasNoEffectWithOneConfiguration) {
  std::string out[2];
  for (int k = 0; k < 2; ++k) {
    const fs::path dir = test_folder(k == 0 ? "plain" : "local");
    std::vector<std::string> job = small_job();
    // The job asks for one configuration, and the option must then leave the solution identical to
    // the last character.
    if (k == 1) set_line(job, "LOCAL_OPT", "LOCAL_OPT");
    write_text(dir / "one.tvl", joined(job));
    const Run_Result r = run_thermant(dir, {"one"}, "");
    ASSERT_EQ(r.status, 0) << r.console;
    out[k] = read_text(dir / "one_sol.tvl");
  }
  EXPECT_EQ(out[0], out[1]);
}

// ---------------------------------------------------------------------------
// The console dialogue
// ---------------------------------------------------------------------------

TEST(ThermantPrompt, CodeFromPipedInputEndsAtEndOfInput) {
  const fs::path dir = test_folder();
  write_text(dir / "asked.tvl", joined(small_job()));
  const Run_Result r = run_thermant(dir, {}, "asked.tvl\n");  // no line for the closing prompt
  EXPECT_EQ(r.status, 0) << r.console;
  // rfind with start position 0 can match at the front alone, so the result 0 means that the
  // console text begins with the question.
  EXPECT_EQ(r.console.rfind(" => Code of the file xx.tvl (give xx): ", 0), 0u) << r.console.substr(0, 80);
  EXPECT_NE(r.console.find("Normal End"), std::string::npos);
  EXPECT_TRUE(fs::exists(dir / "asked_sol.tvl"));
  const auto lines = lines_of(r.console);
  ASSERT_GE(lines.size(), 2u);
  // The closing prompt comes last and follows an empty line. The input has ended by then, and the
  // run must finish instead of waiting.
  EXPECT_EQ(lines.back(), " => Press <Enter> to finish ...");
  EXPECT_EQ(lines[lines.size() - 2], "");
}

TEST(ThermantPrompt, BlankOrNoAnswerStopsAtOnce) {
  for (const char* input : {"\n", "   \n", ""}) {
    SCOPED_TRACE(std::string("input of ") + std::to_string(std::string_view(input).size()) + " characters");
    // The three inputs have 1, 4 and 0 characters, which gives the folders x1, x4 and x0.
    const fs::path dir = test_folder("x" + std::to_string(std::string_view(input).size()));
    const Run_Result r = run_thermant(dir, {}, input);
    // An empty answer is a way to leave the program, not an error, so the status is 0 and the
    // question is the whole output.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.console, " => Code of the file xx.tvl (give xx): ");
    // This would be the listing of an empty file code.
    EXPECT_FALSE(fs::exists(dir / ".out"));
  }
}

// ---------------------------------------------------------------------------
// The resolution cut of the recovery data
// ---------------------------------------------------------------------------

TEST(ThermantResolution, EveryReflectionBeyondTheLimitIsDropped) {
  // sin(theta)/lambda of every reflection of the file, from its 2theta and
  // the wavelength of its header.
  const auto lines = lines_of(read_text(example_path("recovery.int")));
  ASSERT_GT(lines.size(), 3u);
  const double lambda = std::stod(lines[2]);
  const double d_min = 1.6;
  // sin(theta)/lambda equals 1/(2d), so 1.6 gives 0.3125, and one per cent of margin raises the
  // limit to 0.315625. The test has to use the same margin as the program, or the counts differ
  // for reflections close to the limit.
  const double limit = 1.01 * 0.5 / d_min;
  int within = 0, total = 0;
  for (std::size_t i = 3; i < lines.size(); ++i) {
    std::istringstream in(lines[i]);
    int h, k, l;
    double f, s, a, b, c, tth;
    if (!(in >> h >> k >> l >> f >> s >> a >> b >> c >> tth)) continue;
    ++total;
    // The column holds 2theta in degrees; dividing by 360 both halves the angle and converts it.
    // At 2theta = 60 and a wavelength of 1.54 the result is 0.5/1.54 = 0.325, which is over the
    // limit.
    const double stl = std::sin(tth * M_PI / 360.0) / lambda;
    if (stl <= limit) ++within;
  }
  // The file must have reflections on both sides of the limit. If each one were within it, the run
  // would pass without cutting anything.
  ASSERT_GT(total, within);
  ASSERT_GT(within, 10);

  const fs::path dir = test_folder();
  copy_recovery(dir);
  std::string job = read_text(dir / "recovery.tvl");
  // One temperature and two cycles keep the run short; the number of reflections does not depend
  // on the length of the annealing.
  job = std::regex_replace(job, std::regex("TEMPARM[^\n]*"), "TEMPARM 5.0 0.85 1");
  job = std::regex_replace(job, std::regex("ALGOR_T[^\n]*"), "ALGOR_T 0 1 2 1 0.01");
  job += "MIN-DSPACING 1.6\n";
  write_text(dir / "recovery.tvl", job);
  const Run_Result r = run_thermant(dir, {"recovery"}, "");
  ASSERT_EQ(r.status, 0) << r.console;
  char expected[80];
  // The field width belongs to the expected text: 57 reflections would be printed with three
  // blanks before the number.
  std::snprintf(expected, sizeof expected, " => Number of reflections to consider: %5d", within);
  EXPECT_NE(r.console.find(expected), std::string::npos) << r.console.substr(0, 3000);
  EXPECT_NE(r.console.find("    Resolution:   1.6000"), std::string::npos);
  // The reflection list after the annealing holds those reflections only.
  const std::string out = read_text(dir / "recovery.out");
  const std::string list = block(out, "LIST OF REFLECTIONS AND STRUCTURE FACTORS", "R-Factor");
  int rows = 0;
  for (const auto& l : lines_of(list)) {
    std::istringstream in(l);
    int h, k, m, mult;
    double stl;
    // Rows are recognised by four whole numbers followed by sin(theta)/lambda; titles fail to read
    // and are not counted.
    if (in >> h >> k >> m >> mult >> stl) {
      ++rows;
      // The small allowance covers the rounding of the printed value.
      EXPECT_LE(stl, limit + 1e-5) << l;
    }
  }
  EXPECT_EQ(rows, within);
}

// ---------------------------------------------------------------------------
// The job keywords in a run: a short annealing of the recovery data
// ---------------------------------------------------------------------------

struct Keyword_Case {
  const char* name;
  std::vector<std::string> added_before_profile;  // lines put before PROFILE-OBS
  std::vector<std::string> added_at_end;
  // What the run shows: console, listing, folder.
  std::function<void(const std::string&, const std::string&, const fs::path&)> check;
};
void PrintTo(const Keyword_Case& c, std::ostream* os) { *os << c.name; }

// Slot 10 selects the powder profile and any other number selects the Fobs-Fcal line. Without such
// a line the result is -1, which the callers reject, since they ask for more than 200 or more than
// 0.
double final_cost(const std::string& listing, int slot) {
  const std::string key = slot == 10 ? "Cost(Powder_Profile)" : "Cost(Fobs-Fcal)";
  for (const auto& l : lines_of(listing)) {
    const std::size_t f = l.find("Final Cost:");
    if (l.find(key) != std::string::npos && f != std::string::npos) return std::stod(l.substr(f + 11));
  }
  return -1.0;
}

// The program prints this text when the resolution limit is applied, so its absence is taken as a
// sign that no cut was made.
bool has_cut(const std::string& console) { return console.find("Number of reflections to consider") != std::string::npos; }

// Several cases fix what does not take effect: leading blanks before MIN-DSPACING, a value of
// 0.001, a word in place of the number, and WEIGHT after PROFILE-OBS. Changing how one of these is
// read changes the result of existing job files.
const Keyword_Case kKeyword_Cases[] = {
    {"NoQvbCmdNoViewerFile", {}, {},
     [](const std::string&, const std::string&, const fs::path& d) { EXPECT_FALSE(fs::exists(d / "recovery.qvb")); }},
    {"QvbCmdWithoutTextOneBlankCommand", {}, {"QVB_CMD"},
     [](const std::string&, const std::string&, const fs::path& d) {
       const auto l = lines_of(read_text(d / "recovery.qvb"));
       ASSERT_GE(l.size(), 2u);
       EXPECT_EQ(l[l.size() - 2], "");
       EXPECT_EQ(l.back(), "!");
       EXPECT_EQ(l.size(), 4u + 4u + 2u);  // title, group, cell, box, four atoms, command, "!"
     }},
    {"QvbCmdElevenCommandsReported", {}, {"QVB_CMD a;b;c;d;e;f;g;h;i;j;k"},
     [](const std::string& console, const std::string&, const fs::path& d) {
       EXPECT_NE(console.find(" => Warning: QVB_CMD holds 11 commands; the viewer file takes the first 10"),
                 std::string::npos);
       const auto l = lines_of(read_text(d / "recovery.qvb"));
       ASSERT_GE(l.size(), 2u);
       // Ten commands are kept, so "j" stands just before the closing "!" and the eleventh, "k",
       // is dropped.
       EXPECT_EQ(l[l.size() - 2], "j");
     }},
    {"MinDSpacingCuts", {}, {"MIN-DSPACING 2.0"},
     [](const std::string& console, const std::string&, const fs::path&) { EXPECT_TRUE(has_cut(console)); }},
    {"MinDSpacingWithLeadingBlanksIgnored", {}, {"  MIN-DSPACING 2.0"},
     [](const std::string& console, const std::string&, const fs::path&) { EXPECT_FALSE(has_cut(console)); }},
    {"MinDSpacingOfOneThousandthNoCut", {}, {"MIN-DSPACING 0.001"},
     [](const std::string& console, const std::string&, const fs::path&) { EXPECT_FALSE(has_cut(console)); }},
    {"MinDSpacingUnreadableNoCut", {}, {"MIN-DSPACING two"},
     [](const std::string& console, const std::string&, const fs::path&) { EXPECT_FALSE(has_cut(console)); }},
    {"ObservationFileNameEndsAtBang", {}, {},
     [](const std::string& console, const std::string&, const fs::path&) {
       EXPECT_NE(console.find("Normal End"), std::string::npos);
     }},
    // The relative form is at most 200 (sum |Yo - Yc| <= sum Yo + sum Yc, the
    // calculated profile scaled to the observed sum); the chi-square of a
    // random structure against counts of 10^4 is far above it.
    {"WeightBeforeProfileObsWeighs", {"WEIGHT 0"}, {},
     [](const std::string&, const std::string& out, const fs::path&) { EXPECT_GT(final_cost(out, 10), 200.0); }},
    {"WeightAfterProfileObsNoEffect", {}, {"WEIGHT 0"},
     [](const std::string&, const std::string& out, const fs::path&) {
       const double c = final_cost(out, 10);
       // Excludes the -1 of a missing line as well as a cost of zero. The bound of 200 below then
       // shows that the relative form was used, so the WEIGHT line came too late.
       EXPECT_GT(c, 0.0);
       EXPECT_LE(c, 200.0);
     }},
    {"ProfileFileWritten", {}, {},
     [](const std::string&, const std::string&, const fs::path& d) {
       const auto l = lines_of(read_text(d / "recovery.prf"));
       ASSERT_GT(l.size(), 4u);
       EXPECT_EQ(l[0], " Observed and calculated profiles at the end of Therm");
     }},
};

class ThermantKeyword : public ::testing::TestWithParam<Keyword_Case> {};

TEST_P(ThermantKeyword, SeenInTheRun) {
  const auto& c = GetParam();
  const fs::path dir = test_folder(c.name);
  copy_recovery(dir);
  std::vector<std::string> job = lines_of(read_text(dir / "recovery.tvl"));
  // The shortest annealing that still goes through the whole run; the cases look at the handling
  // of keywords and not at the quality of the solution.
  set_line(job, "TEMPARM", "TEMPARM 5.0 0.85 1");
  set_line(job, "ALGOR_T", "ALGOR_T 0 1 2 1 0.01");
  // This line and the next carry a remark after "!", once with a blank before it and once without.
  // Each case therefore also depends on the file name being cut there.
  set_line(job, "HKL-OBS", "HKL-OBS recovery.int ! the Fobs list");
  set_line(job, "PROFILE-OBS", "PROFILE-OBS recovery.spr!the profile");
  for (auto it = job.begin(); it != job.end(); ++it) {
    if (it->starts_with("PROFILE-OBS")) {
      // The position decides the outcome for WEIGHT, so these lines go directly ahead of
      // PROFILE-OBS. Inserting invalidates the iterator, and the break leaves the loop before it
      // is used again.
      job.insert(it, c.added_before_profile.begin(), c.added_before_profile.end());
      break;
    }
  }
  job.insert(job.end(), c.added_at_end.begin(), c.added_at_end.end());
  write_text(dir / "recovery.tvl", joined(job));
  const Run_Result r = run_thermant(dir, {"recovery"}, "");
  ASSERT_EQ(r.status, 0) << r.console;
  c.check(r.console, read_text(dir / "recovery.out"), dir);
}

INSTANTIATE_TEST_SUITE_P(Lines, ThermantKeyword, ::testing::ValuesIn(kKeyword_Cases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(ThermantProfileFile, ReflectionPositionsFollowTheirIndices) {
  // The observation file in reverse order: its 2theta column is not in the
  // order of the sorted reflection list, yet every reflection line of the
  // profile file carries the angle of its own indices.
  const fs::path dir = test_folder();
  copy_recovery(dir);
  const auto lines = lines_of(read_text(dir / "recovery.int"));
  std::map<std::array<int, 3>, double> angle;
  // The first three lines are the header, with the wavelength in the third, and keep their order;
  // the reflections alone are reversed.
  std::string reversed = lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n";
  // The index is compared before it is lowered: with 6 lines the loop visits 5, 4 and 3. It stops
  // there without the unsigned index passing below zero.
  for (std::size_t i = lines.size(); i-- > 3;) {
    std::istringstream in(lines[i]);
    std::array<int, 3> h{};
    double f, sf, a, b, c, tth;
    if (!(in >> h[0] >> h[1] >> h[2] >> f >> sf >> a >> b >> c >> tth)) continue;
    // The map ties each angle to its indices, which makes the later check independent of the order
    // in either file.
    angle[h] = tth;
    reversed += lines[i] + "\n";
  }
  write_text(dir / "recovery.int", reversed);
  std::vector<std::string> job = lines_of(read_text(dir / "recovery.tvl"));
  set_line(job, "TEMPARM", "TEMPARM 5.0 0.85 1");
  set_line(job, "ALGOR_T", "ALGOR_T 0 1 2 1 0.01");
  write_text(dir / "recovery.tvl", joined(job));
  const Run_Result r = run_thermant(dir, {"recovery"}, "");
  ASSERT_EQ(r.status, 0) << r.console;
  int checked = 0;
  for (const auto& l : lines_of(read_text(dir / "recovery.prf"))) {
    const std::size_t open = l.find('(');
    const std::size_t close = l.find(')');
    // The indices stand behind the bracket in three fields of three characters, so "(  1  0 -2)"
    // gives 1, 0 and -2. Lines with too little between the brackets are skipped before substr and
    // stoi are applied.
    if (open == std::string::npos || close == std::string::npos || close < open + 9) continue;
    std::array<int, 3> h{};
    for (int k = 0; k < 3; ++k)
      h[static_cast<std::size_t>(k)] = std::stoi(l.substr(open + 1 + 3 * static_cast<std::size_t>(k), 3));
    if (!angle.contains(h)) continue;  // the column titles
    EXPECT_NEAR(std::stod(l.substr(0, 12)), angle[h], 2e-3) << l;
    ++checked;
  }
  // Equal numbers mean that no reflection of the observation file is missing from the profile
  // file; without this, a file with no readable reflection lines would pass.
  EXPECT_EQ(checked, static_cast<int>(angle.size()));
}

// ---------------------------------------------------------------------------
// Listing blocks against texts checked by hand
// ---------------------------------------------------------------------------

TEST(ThermantListing, ConditionsBlockAndInitialStateAsCommitted) {
  const fs::path dir = test_folder();
  // The committed texts belong to this job. A deliberate change in the layout of the listing, down
  // to a single blank, has to be made in those files too.
  fs::copy_file(data_path("golden_job.tvl"), dir / "golden_job.tvl");
  const Run_Result r = run_thermant(dir, {"golden_job"}, "\n");
  ASSERT_EQ(r.status, 0) << r.console;
  const std::string out = read_text(dir / "golden_job.out");
  // block cuts the listing between two marker texts, so a change in the wording of a marker fails
  // the comparison as much as a change in the block itself.
  EXPECT_EQ(block(out, "=  SIMULATED ANNEALING CONDITIONS  =", "SIMULATED ANNEALING STATE VECTOR"),
            read_text(data_path("golden_conditions.txt")));
  EXPECT_EQ(block(out, "=> SIMULATED ANNEALING STATE VECTOR: INITIAL STATE", "Simulated Annealing to minimize"),
            read_text(data_path("golden_initial_state.txt")));
  EXPECT_EQ(block(out, "=>   Anti-Bump relations:", "=> Refinable Parameters:"),
            read_text(data_path("golden_antibump.txt")));
}

TEST(ThermantListing, MultiStateInitialTableAsCommitted) {
  const fs::path dir = test_folder();
  std::string job = read_text(data_path("golden_job.tvl"));
  // Raises the number of configurations from 1 to 3 and leaves the rest of the committed job
  // unchanged. If the job's ALGOR_T line were written differently, nothing would be replaced and
  // the multi-state block would be missing.
  job = std::regex_replace(job, std::regex("ALGOR_T 1 1 "), "ALGOR_T 1 3 ");
  write_text(dir / "golden_multi.tvl", job);
  const Run_Result r = run_thermant(dir, {"golden_multi"}, "\n");
  ASSERT_EQ(r.status, 0) << r.console;
  const std::string out = read_text(dir / "golden_multi.out");
  EXPECT_EQ(block(out, "=> SIMULATED ANNEALING MULTI-STATE VECTOR: INITIAL STATE", "Simulated Annealing"),
            read_text(data_path("golden_multi_initial_state.txt")));
  // The spelling inside the expected text is that of the program's output and has to match it
  // exactly.
  EXPECT_NE(out.find(" => Number of paralell configurations:        3\n =>   Cost threshold for good configs:    0.250\n"),
            std::string::npos);
}

// ---------------------------------------------------------------------------
// Recovery of a known structure from simulated data
// ---------------------------------------------------------------------------

struct Site {
  std::string label;
  std::array<double, 3> x;
};

// Reads two layouts. With an empty keyword a line is "label x y z" and "#" starts a comment; with
// a keyword such as "Atom" it is "Atom label species x y z". Lines that do not fit are skipped, so
// callers check the number of atoms returned.
std::vector<Site> atoms_of(const std::string& text, const char* keyword) {
  std::vector<Site> out;
  for (const auto& l : lines_of(text)) {
    std::istringstream in(l);
    std::string w, lab, sp;
    Site s;
    if (keyword[0] == '\0') {
      if (l.empty() || l[0] == '#') continue;
      if (in >> lab >> s.x[0] >> s.x[1] >> s.x[2]) out.push_back({lab, s.x});
    } else if (in >> w >> lab >> sp >> s.x[0] >> s.x[1] >> s.x[2] && w == keyword) {
      out.push_back({lab, s.x});
    }
  }
  return out;
}

// Distance in angstrom between a and the nearest image of b under the
// operators of P 1 21/c 1, after an origin shift of the whole structure.
double nearest(const std::array<double, 3>& a, const std::array<double, 3>& b, const std::array<double, 3>& shift) {
  // The cell of the recovery job, repeated here: if the example files get another cell, these
  // numbers must follow, or the distances come out wrong.
  const double A = 5.62, B = 7.31, C = 8.23, beta = 103.5 * M_PI / 180.0;
  const std::array<std::array<double, 3>, 4> images = {{{b[0], b[1], b[2]},
                                                         {-b[0], b[1] + 0.5, -b[2] + 0.5},
                                                         {-b[0], -b[1], -b[2]},
                                                         {b[0], -b[1] + 0.5, b[2] + 0.5}}};
  double best = 1e9;
  for (const auto& im : images) {
    double d[3];
    for (int k = 0; k < 3; ++k) {
      const auto u = static_cast<std::size_t>(k);
      d[k] = a[u] - (im[u] + shift[u]);
      // Takes away whole cells, so a difference of 0.97 becomes -0.03 and atoms on opposite faces
      // of the cell count as neighbours.
      d[k] -= std::round(d[k]);
    }
    // Axes a and c enclose the angle beta, so the c component adds to x through its cosine and to
    // z through its sine; b is perpendicular to both and enters directly.
    const double x = A * d[0] + C * std::cos(beta) * d[2];
    const double z = C * std::sin(beta) * d[2];
    best = std::min(best, std::sqrt(x * x + B * d[1] * B * d[1] + z * z));
  }
  return best;
}

TEST(ThermantRecovery, KnownStructureFoundFromAFarStart) {
  const fs::path dir = test_folder();
  copy_recovery(dir);
  const Run_Result r = run_thermant(dir, {"recovery"}, "\n");
  ASSERT_EQ(r.status, 0) << r.console;
  const std::string out = read_text(dir / "recovery.out");
  // The match keeps positions inside out, so that string must live and stay unchanged as long as m
  // is used. A successful search gives two entries, the whole match and the number; a failed one
  // gives none.
  const std::smatch m = [&] {
    std::smatch mm;
    std::regex_search(out, mm, std::regex(R"(R-Factor\(%\) \(Sum \{\|Fo-Fc\|\}/Sum\{\|Fo\|\} = +([0-9.]+))"));
    return mm;
  }();
  ASSERT_EQ(m.size(), 2u) << "no R-factor line";
  const double r_factor = std::stod(m[1].str());
  EXPECT_LT(r_factor, 5.0);

  // The solution against the known structure: one origin (an inversion
  // centre of the group) for all atoms, each within 0.1 angstrom.
  const auto truth = atoms_of(read_text(example_path("recovery_true.txt")), "");
  const auto found = atoms_of(read_text(dir / "recovery_sol.tvl"), "Atom");
  ASSERT_EQ(truth.size(), 4u);
  ASSERT_EQ(found.size(), 4u);
  // Atoms of one element may trade places (O1 at the known O2 site).
  auto element = [](const std::string& label) {
    std::string e;
    for (char ch : label)
      if (std::isalpha(static_cast<unsigned char>(ch))) e += ch;
    return e;
  };
  double best_worst = 1e9;
  // The bits of o choose the origin shift: o = 5 is binary 101 and gives (0.5, 0, 0.5). One shift
  // is applied to the whole structure, because atoms that fit under different shifts would not
  // form the same arrangement.
  for (int o = 0; o < 8; ++o) {
    const std::array<double, 3> shift = {0.5 * (o & 1), 0.5 * ((o >> 1) & 1), 0.5 * ((o >> 2) & 1)};
    double worst = 0.0;
    // Collects the known sites that were matched. Two found atoms lying on one known site leave
    // the set smaller than four, and such an origin is not accepted below, however small its
    // distances are.
    std::set<std::size_t> used;
    for (const auto& f : found) {
      double d_best = 1e9;
      std::size_t t_best = 0;
      for (std::size_t t = 0; t < truth.size(); ++t) {
        if (element(truth[t].label) != element(f.label)) continue;
        const double d = nearest(f.x, truth[t].x, shift);
        if (d < d_best) {
          d_best = d;
          t_best = t;
        }
      }
      used.insert(t_best);
      // The largest distance decides for an origin, so a single misplaced atom is enough to reject
      // it. An atom whose element does not occur in the known structure keeps 1e9 and fails too.
      worst = std::max(worst, d_best);
    }
    // Among the origins with a one-to-one match the best is kept. If there is none, best_worst
    // remains 1e9 and the test fails.
    if (used.size() == truth.size()) best_worst = std::min(best_worst, worst);
  }
  EXPECT_LT(best_worst, 0.1);
  // The files of the run.
  for (const char* f : {"recovery_gen.cif", "recovery.vesta", "recovery.prf"})
    EXPECT_TRUE(fs::exists(dir / f)) << f;
  const std::string cif = read_text(dir / "recovery_gen.cif");
  EXPECT_NE(cif.find("data_CIF_file_generated_by_Thermant"), std::string::npos);
  const auto cif_atoms = lines_of(cif);
  for (const auto& s : found) {
    bool seen = false;
    for (const auto& l : cif_atoms) {
      std::istringstream in(l);
      std::string first;
      double x[3];
      // An atom line in the CIF file starts with the label, followed directly by three
      // coordinates. Other lines that begin with the same label but continue with text do not read
      // as numbers and are passed over.
      if (in >> first >> x[0] >> x[1] >> x[2] && first == s.label) {
        seen = true;
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(x[k], s.x[static_cast<std::size_t>(k)], 1e-5) << s.label;
      }
    }
    // Needed because the comparison of coordinates is skipped for a label that is not found.
    EXPECT_TRUE(seen) << s.label;
  }
}

}  // namespace
