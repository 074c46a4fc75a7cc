// The run start and the input files: Split_Path, the data-file search by
// its candidates, Load with the kind of job of the chosen control file, the
// question before a ".new" file replaces the control file, and cancels.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "refine/windowed/tests/test_windowed_support.h"

namespace refine::windowed::testing {
namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;

// The directory keeps its trailing separator, so directory followed by name gives the path again,
// apart from trailing blanks: "/a/b/c.vmf" splits into "/a/b/" and "c.vmf".
struct Split_Case {
  const char* path;
  const char* name;
  const char* directory;
};
// GoogleTest finds this overload by argument lookup and uses it to show the parameter of a failing
// case; without it the struct would be printed as raw bytes.
void PrintTo(const Split_Case& c, std::ostream* os) { *os << c.path; }
class Split : public ::testing::TestWithParam<Split_Case> {};
TEST_P(Split, NameAfterTheLastSeparator) {
  // Neither output starts empty, so a case that expects "" fails if Split_Path leaves that output
  // untouched.
  std::string name = "?", directory = "?";
  Split_Path(GetParam().path, name, directory);
  EXPECT_EQ(name, GetParam().name);
  EXPECT_EQ(directory, GetParam().directory);
}
// Paths cannot serve as test names, which take only letters, digits and underscores, so these
// cases are numbered and PrintTo tells them apart. They cover trailing blanks being dropped, a
// path that ends in a separator (empty name), a file in the root, and an empty path.
INSTANTIATE_TEST_SUITE_P(Cases, Split,
                         ::testing::Values(Split_Case{"/a/b/c.vmf", "c.vmf", "/a/b/"},
                                           Split_Case{"c.vmf   ", "c.vmf", ""}, Split_Case{"/a/b/", "", "/a/b/"},
                                           Split_Case{"/x", "x", "/"}, Split_Case{"", "", ""}));

// The dot is a zero-based index into the whole path, not into the file name, and npos if the file
// name has none. In "../data/run.xy" the folder takes 8 characters and "run" 3, hence 11.
struct Dot_Case {
  const char* path;
  std::size_t dot;
};
void PrintTo(const Dot_Case& c, std::ostream* os) { *os << c.path; }
class Extension : public ::testing::TestWithParam<Dot_Case> {};
TEST_P(Extension, LastDotOfTheFileName) { EXPECT_EQ(Extension_Dot(GetParam().path), GetParam().dot); }
// A dot before the last separator does not count, and a backslash is a separator here as well:
// "d.x\run" has no extension although its folder has a dot.
INSTANTIATE_TEST_SUITE_P(Cases, Extension,
                         ::testing::Values(Dot_Case{"run.xy", 3}, Dot_Case{"a.b.c", 3}, Dot_Case{"run", std::string::npos},
                                           Dot_Case{"../data/run", std::string::npos}, Dot_Case{"../data/run.xy", 11},
                                           Dot_Case{"d.x\\run", std::string::npos}));

struct Search_Case {
  const char* file;
  const char* extension;
};
void PrintTo(const Search_Case& c, std::ostream* os) { *os << c.file; }
// Windowed_Test is already a GoogleTest fixture, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class Data_Search : public Windowed_Test, public ::testing::WithParamInterface<Search_Case> {};
// Each case creates a single file. The stored name stays the control code even where the file
// found is called otherwise: job1.int gives "job" and ".int".
TEST_P(Data_Search, FirstCandidateThatExists) {
  touch(GetParam().file);
  job::Job().Files.Control_Code = "job";
  EXPECT_TRUE(Search_Data_File());
  EXPECT_EQ(std::string(job::Job().Files.Data_File_Names[0].trimmed()), "job");
  EXPECT_EQ(std::string(job::Job().Files.Data_File_Extensions[0].trimmed()), GetParam().extension);
  // A candidate that exists is taken without opening the file selector.
  EXPECT_EQ(backend_.transcript_text().find("selector"), std::string::npos);
}
INSTANTIATE_TEST_SUITE_P(Cases, Data_Search,
                         ::testing::Values(Search_Case{"job.dat", ".dat"}, Search_Case{"job.uxd", ".uxd"},
                                           Search_Case{"job.int", ".int"}, Search_Case{"job1.int", ".int"},
                                           Search_Case{"job.udf", ".udf"}, Search_Case{"job.csv", ".csv"},
                                           Search_Case{"job.xrdml", ".xrdml"}, Search_Case{"job.xys", ".xys"}));

// With no job.* file to find, the search falls back to the selector and splits the answer into
// folder, name and extension. The working directory then becomes the data file's folder, with its
// trailing slash.
TEST_F(Windowed_Test, DataSearchAsksWhenNoCandidateExists) {
  job::Job().Files.Control_Code = "job";
  fs::create_directories("data");
  touch("data/scan.xy");
  backend_.push_file_answer(dir() + "/data/scan.xy");
  EXPECT_TRUE(Search_Data_File());
  EXPECT_EQ(std::string(job::Job().Files.Data_File_Names[0].trimmed()), "scan");
  EXPECT_EQ(std::string(job::Job().Files.Data_File_Extensions[0].trimmed()), ".xy");
  EXPECT_EQ(std::string(job::Job().Front_End.Working_Directory.trimmed()), dir() + "/data/");
  EXPECT_NE(backend_.transcript_text().find("Data files|*.dat; *.xys; *.uxd; *.int; *.acq; *.udf; *.csv; *.xrdml|"),
            std::string::npos)
      << backend_.transcript_text();
  // An empty answer is a cancelled selector. The name "scan" left by the first search must be
  // cleared, not kept as if it had been chosen again.
  backend_.push_file_answer(std::nullopt);
  EXPECT_FALSE(Search_Data_File());
  EXPECT_TRUE(job::Job().Files.Data_File_Names[0].blank());
}

struct Load_Case {
  const char* name;
  const char* content;
  const char* data;  // the data file present ("" none)
  std::string expected_data, expected_extension;
  bool multi;
};
void PrintTo(const Load_Case& c, std::ostream* os) { *os << c.name; }
class Load : public Windowed_Test, public ::testing::WithParamInterface<Load_Case> {};

// One menu event takes the whole path from Main_Program through the selector to the job, whose
// arguments are recorded in jobs_. Only the control file's answer is queued, so no case may depend
// on a second one for the data file.
TEST_P(Load, TheJobKindDecidesTheDataFile) {
  const Load_Case& c = GetParam();
  touch("job.vmf", c.content);
  if (*c.data != '\0') touch(c.data);
  backend_.push_file_answer(dir() + "/job.vmf");
  backend_.push_event(ui::Message::menu(kCommandLoad));
  Main_Program();
  ASSERT_EQ(jobs_.size(), 1u) << backend_.transcript_text();
  EXPECT_EQ(jobs_[0].Control, "job");
  EXPECT_EQ(jobs_[0].Data, c.expected_data);
  EXPECT_EQ(jobs_[0].Extension, c.expected_extension);
  EXPECT_EQ(jobs_[0].Multi, c.multi);
  EXPECT_NE(backend_.transcript_text().find("VMF files|*.vmf;*.new|"), std::string::npos);
}

// The first number below the "!Job" line decides: 0 needs a data file and finds job.dat, while 2
// and -3 run with the control file's name and an empty extension. A NPATT line makes the job a
// multi-pattern one, again without a data file.
INSTANTIATE_TEST_SUITE_P(
    Cases, Load,
    ::testing::Values(
        Load_Case{"SinglePattern", "title\n!Job Npr\n   0   5\n", "job.dat", "job", ".dat", false},
        Load_Case{"KindTwo", "title\n!Job Npr\n   2   5\n", "", "job", "", false},
        Load_Case{"KindMinusThree", "title\n!Job Npr\n  -3   5\n", "", "job", "", false},
        Load_Case{"Npatt", "title\n! comment\nNPATT 2 1 1\nW_PAT 1 1\n!Nph\n   1   0\n", "", "job", "", true}),
    [](const auto& i) { return std::string(i.param.name); });

// A control file of one folder and its data file chosen in another (the
// selector moves the current directory there): the job still runs in the
// control file's folder, so that it reads the control file the user chose
// and not one of the same name beside the data, and finds the data file by
// its folder. Both starts ask for the data file: Load and the command line.
struct Other_Folder_Case {
  const char* name;
  bool from_command_line;
};
void PrintTo(const Other_Folder_Case& c, std::ostream* os) { *os << c.name; }
class Data_In_Other_Folder : public Windowed_Test, public ::testing::WithParamInterface<Other_Folder_Case> {};

TEST_P(Data_In_Other_Folder, TheJobStaysWithItsControlFile) {
  // The dot in one folder name and the blank in the other must survive the splitting of the paths.
  fs::create_directories("a.run");
  fs::create_directories("b data");
  touch("a.run/job.vmf", "title\n!Job Npr\n   0   5\n");
  touch("b data/job.vmf", "another job's control file\n");
  touch("b data/scan.xy");
  std::string folder_at_job;
  // The folder is noted while the job runs, since the current directory after Main_Program returns
  // would not prove where the job ran.
  job_action_ = [&folder_at_job] { folder_at_job = fs::current_path().string(); };
  // Answers are used in the order they are queued: Load asks for the control file first and the
  // data file second, whereas the command line already names the control file and leaves only the
  // data question.
  if (GetParam().from_command_line) {
    arguments({"a.run/job.vmf"});
  } else {
    backend_.push_file_answer(dir() + "/a.run/job.vmf");
    backend_.push_event(ui::Message::menu(kCommandLoad));
  }
  backend_.push_file_answer(dir() + "/b data/scan.xy");
  Main_Program();
  ASSERT_EQ(jobs_.size(), 1u) << backend_.transcript_text();
  EXPECT_EQ(folder_at_job, dir() + "/a.run");
  EXPECT_EQ(jobs_[0].Control, "job");
  // The data name carries its full folder because the job runs elsewhere; the extension is still
  // kept apart.
  EXPECT_EQ(jobs_[0].Data, dir() + "/b data/scan");
  EXPECT_EQ(jobs_[0].Extension, ".xy");
  // Search_Data_File on its own ends with the data file's folder here, so both starts have to end
  // with the control file's folder again.
  EXPECT_EQ(std::string(job::Job().Front_End.Working_Directory.trimmed()), dir() + "/a.run/");
}

INSTANTIATE_TEST_SUITE_P(Cases, Data_In_Other_Folder,
                         ::testing::Values(Other_Folder_Case{"Load", false}, Other_Folder_Case{"CommandLine", true}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(Windowed_Test, LoadCancelledRunsNothing) {
  backend_.push_file_answer(std::nullopt);
  backend_.push_event(ui::Message::menu(kCommandLoad));
  Main_Program();
  EXPECT_TRUE(jobs_.empty());
  EXPECT_FALSE(job::Job().Front_End.Job_Loaded);
}

struct New_Case {
  const char* name;
  bool vmf_present;
  int answer;
  bool runs;
  const char* vmf_after;
};
void PrintTo(const New_Case& c, std::ostream* os) { *os << c.name; }
class Load_New : public Windowed_Test, public ::testing::WithParamInterface<New_Case> {};

TEST_P(Load_New, AsksBeforeTheControlFileIsReplaced) {
  const New_Case& c = GetParam();
  // The NPATT line keeps the data-file search out of this test, so the one file answer is enough.
  touch("job.new", "title\nNPATT 1 1\nnew\n");
  if (c.vmf_present) touch("job.vmf", "title\nNPATT 1 1\nold\n");
  backend_.push_file_answer(dir() + "/job.new");
  // Without a job.vmf this answer stays unused. That case queues No and still expects a run, which
  // shows that the question did not decide it.
  backend_.push_box_answer(c.answer);
  backend_.push_event(ui::Message::menu(kCommandLoad));
  Main_Program();
  EXPECT_EQ(jobs_.size(), c.runs ? 1u : 0u);
  // The whole content is compared: after Yes, or with nothing to replace, job.vmf holds the text
  // of job.new; after No it is unchanged.
  EXPECT_EQ(file("job.vmf"), c.vmf_after);
  const bool asked = backend_.transcript_text().find(
                         "box \"Load VMF File\" icon question buttons 3: \"The file job.vmf will be replaced by "
                         "job.new. Go on?\"") != std::string::npos;
  EXPECT_EQ(asked, c.vmf_present) << backend_.transcript_text();
  if (c.runs) {
    EXPECT_EQ(jobs_[0].Control, "job");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Load_New,
    ::testing::Values(New_Case{"Yes", true, ui::kAnswerYes, true, "title\nNPATT 1 1\nnew\n"},
                      New_Case{"No", true, ui::kAnswerNo, false, "title\nNPATT 1 1\nold\n"},
                      New_Case{"NothingToReplace", false, ui::kAnswerNo, true, "title\nNPATT 1 1\nnew\n"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(Windowed_Test, BannerOfANormalRun) {
  touch("abc.vmf", "title\nNPATT 1 1\n");
  // The name is given without its extension, and abc.vmf is found from it.
  arguments({"abc"});
  Main_Program();
  const std::vector<std::string> p = pane();
  ASSERT_GE(p.size(), 9u);
  // Lines are compared whole, with their leading blanks and the empty first and ninth lines, so a
  // change of the banner's wording or spacing has to be repeated here.
  const std::vector<std::string> expected{"",
                                          " =>  **********************************************************",
                                          " =>  **             PROGRAM wzt2k (Zenthrop 1.0)             **",
                                          " =>  **********************************************************",
                                          " =>                  M U L T I -- P A T T E R N",
                                          " =>       Rietveld, Profile Matching & Integrated Intensity",
                                          " =>           Refinement of X-ray and/or Neutron Data",
                                          " =>              (Multi_Pattern:  Linux-version)",
                                          ""};
  EXPECT_EQ(std::vector<std::string>(p.begin(), p.begin() + 9), expected);
  EXPECT_EQ(p[9], " => Job of abc on");
}

}  // namespace
}  // namespace refine::windowed::testing
