// The siftona program started as a child process in a folder of its own: a
// control-file run, the dialogue with three and with two reflections, failed
// runs that keep the previous output files, and links planted at the names
// the output files were once written under.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os/os_process.h"
#include "testing/test_support_temp_folder.h"

namespace test_reduce_program {

namespace fs = std::filesystem;

// Feeds input files to the siftona executable and judges each run by exit status, screen text and
// the files it leaves. A test takes an empty folder from folder(), fills it with put(), calls
// siftona() and then checks the Run_Result and, through slurp(), the outputs. While the child
// runs, siftona() changes the current folder and descriptors 0 and 1 of the whole test process, so
// two calls must not overlap in threads. A test removes its folder as its last step; a failed
// ASSERT leaves it until the run folder goes at exit.
struct Run_Result {
  // Minus two stands for a program that was not started; siftona() gives the same value, so a
  // check for 0 fails on it.
  int status = -2;
  std::string console;
};

// A file that cannot be opened gives an empty string, just like an empty file, so a missing output
// shows up as a failed comparison and not as an exception.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A fresh folder, in a folder of the run removed with all it holds when the
// program ends (also after a failed test).
fs::path folder(const std::string& name) {
  // Built at the first call and shared by the later ones; being static, it is destroyed at normal
  // program exit, not at the end of a test.
  static const tavelox::test_support::Temp_Folder run(tavelox::test_support::run_folder_name("reduce_program_"));
  const fs::path dir = run.path() / name;
  // Clears what an earlier use of the same name left, for instance when tests are repeated in one
  // process after a failed ASSERT.
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// The temporary stream is closed at the end of the statement, so the text is written out before a
// child reads it. An existing file is replaced.
void put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// Input comes from a file, so a child that reads past the text meets the end of the file and does
// not wait at a terminal. The default single newline answers one key press.
Run_Result siftona(const fs::path& dir, const std::vector<std::string>& args, const std::string& input = "\n") {
  std::vector<std::string> argv{SIFTONA_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  put(dir / "stdin.txt", input);
  const fs::path here = fs::current_path();
  // The child inherits this folder, so plain names such as data.hkl and the output code res are
  // looked up in dir.
  fs::current_path(dir);
  // Text still buffered in this process could otherwise reach descriptor 1 while that points at
  // console.txt, and mix with the child's output.
  std::fflush(stdout);
  const int saved_out = dup(1), saved_in = dup(0);
  const int out = open("console.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int in = open("stdin.txt", O_RDONLY);
  // The child takes over descriptors 0 and 1 as they are now. Descriptor 2 is left alone, so the
  // console text holds standard output only.
  dup2(out, 1);
  dup2(in, 0);
  const platform::os::StartResult r = platform::os::start_program(argv, platform::os::Wait::ForExit);
  dup2(saved_out, 1);
  dup2(saved_in, 0);
  for (int fd : {saved_out, saved_in, out, in}) close(fd);
  fs::current_path(here);
  Run_Result run;
  run.status = r.started ? r.exit_status : -2;
  run.console = slurp(dir / "console.txt");
  return run;
}

// In P 1 21/c 1 the first two lines are mates and merge to (100 + 140) / 2 = 120; the merged sigma
// 20 is the distance of each value from that mean, not the 10 of the single lines. 0 1 0 is absent
// through the 21 axis (k odd), while 0 0 2 is allowed by the c glide (l even).
const char* kFreeData =
    "1 0 0 100 10\n"
    "-1 0 0 140 10\n"
    "0 1 0 5 1\n"
    "0 0 2 400 20\n";

TEST(ReduceProgram, ControlFileRunWritesTheThreeFiles) {
  const fs::path dir = folder("control");
  put(dir / "data.hkl", kFreeData);
  put(dir / "job.red",
      "TITLE test\nINPFIL data.hkl\nOUTFIL res\ncell 5 5 5 90 90 90\nWAVE 1.0\nSPGR P 1 21/c 1\n");
  // One argument with blanks in it, not three: the run must take its first word and find job.red.
  const Run_Result r = siftona(dir, {"job extra words"});
  ASSERT_EQ(r.status, 0) << r.console;
  EXPECT_NE(r.console.find(" => Total number of reflections read:      4"), std::string::npos) << r.console;
  EXPECT_NE(r.console.find(" => Number of rejected (absences) reflections:          1"), std::string::npos)
      << r.console;
  EXPECT_NE(r.console.find(" => Program finished O.K.!, look in output files!"), std::string::npos);
  const std::string in = slurp(dir / "res.int");
  EXPECT_NE(in.find("(3i4,2F14.4,i5,4f8.2)\n  1.00000   0   0\n"), std::string::npos) << in;
  EXPECT_NE(in.find("   1   0   0      120.0000       20.0000"), std::string::npos) << in;
  EXPECT_EQ(slurp(dir / "res.rej").substr(0, 12), "   0   1   0");
  EXPECT_NE(slurp(dir / "res.out").find("DETAILED TREATMENT OF REFLECTIONS USING INDICES AS IN DATA COLLECTION"),
            std::string::npos);
  fs::remove_all(dir);
}

TEST(ReduceProgram, TransformationAndPropagationVectorInTheListing) {
  const fs::path dir = folder("trans");
  // Old indices (0 1.5 0) become (1.5 0 0) under the swap; k (0 0.5 0) becomes (0.5 0 0).
  put(dir / "data.hkl", "0 1.5 0 100 10\n0 -1.5 0 140 10\n1 0 0 20 2\n");
  put(dir / "job.red",
      "TITLE test\nINPFIL data.hkl\nOUTFIL res\nCELL 5 5 5 90 90 90\nWAVE 1.0\nSPGR P -1\n"
      "KVEC 0 0.5 0\nTRANS 0 1 0 1 0 0 0 0 1\n");
  const Run_Result r = siftona(dir, {"job"});
  ASSERT_EQ(r.status, 0) << r.console;
  const std::string out = slurp(dir / "res.out");
  EXPECT_NE(out.find(" => Input propagation vector:   0.0000  0.5000  0.0000"), std::string::npos) << out;
  EXPECT_NE(out.find("         (Hnew)     (   0.00   1.00   0.00 )   (Hold)"), std::string::npos) << out;
  EXPECT_NE(out.find(" => Transformed propagation vector:   0.5000  0.0000  0.0000"), std::string::npos) << out;
  EXPECT_NE(out.find("DETAILED TREATMENT OF REFLECTIONS USING TRANSFORMED INDICES AS GIVEN ABOVE"),
            std::string::npos);
  const std::string in = slurp(dir / "res.int");
  // 1.5 0 0 is written as 1 0 0 plus vector number 1, (0.5 0 0). Its mate -1.5 0 0 merges with it,
  // which gives 120 and sigma 20.
  EXPECT_NE(in.find("   1   0   0    1      120.0000       20.0000"), std::string::npos) << in;
  fs::remove_all(dir);
}

// The reflection lines of the .int file (from its line 3 or 4 on). Cell
// 5 5 5 with wavelength 0.71: 1 0 0 lies at 2 asin(0.071) = 8.14 degrees,
// 2 0 0 at 16.33. Powder lines: F = sqrt(<I>), sigma(F) = sigma 0.5 / F;
// the mates -1 -1 -1 (150) and 1 -1 1 (102) merge to 126 with the external
// sigma 24, and 222 without Friedel's law gives every reflection here
// multiplicity 4.
TEST(ReduceProgram, IntFileReflectionLines) {
  struct Case {
    const char* name;
    std::string control;
    std::string data;
    std::string console;  // part of the screen text
    std::size_t first;    // first reflection line of the .int file (0-based)
    std::vector<std::string> lines;
  };
  // In the first case TRANS halves h: 2 0 0 and 4 0 0 become 1 0 0 and 2 0 0, while 1 0 0 becomes
  // 0.5 0 0 and is dropped, so three are counted. In the second, NFRDL keeps 1 1 1 apart from its
  // inverse; intensity 50 gives F = 7.0711 and sigma 5 * 0.5 / 7.0711 = 0.3536.
  const std::vector<Case> cases = {
      {"TransformationOffTheIntegers",
       "TITLE t\nINPFIL data.hkl\nOUTFIL res\nHKL_T 1\nSPGR P 1\nCELL 5 5 5 90 90 90\nWAVE 0.71\n"
       "TRANS 0.5 0 0 0 1 0 0 0 1\n",
       "2 0 0 100 5\n4 0 0 200 5\n1 0 0 77 5\n0 1 0 50 5\n",
       " => Removed reflection (non-integer):    0.500   0.000   0.000\n => Total number of reflections read:      3",
       3,
       {"   1   0   0      100.0000        5.0000    1    8.14    0.00    0.00    0.00",
        "   0   1   0       50.0000        5.0000    1    8.14    0.00    0.00    0.00",
        "   2   0   0      200.0000        5.0000    1   16.33    0.00    0.00    0.00"}},
      {"PowderWithoutFriedelLaw",
       "TITLE t\nINPFIL data.hkl\nOUTFIL res\nHKL_T 1\nSPGR P 21 21 21\nCELL 5 6 7 90 90 90\nWAVE 0.71\nNFRDL\n"
       "POWDE\n",
       "1 1 1 100 5\n-1 -1 -1 150 5\n1 -1 1 102 5\n0 1 1 50 5\n",
       " => Number of valid independent   reflections:          3",
       2,
       {"   0   1   1     4        7.0711        0.3536", "   1   1   1     4       10.0000        0.2500",
        "  -1  -1  -1     4       11.2250        1.0690"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = folder(std::string("int_") + c.name);
    put(dir / "data.hkl", c.data);
    put(dir / "job.red", c.control);
    const Run_Result r = siftona(dir, {"job"});
    ASSERT_EQ(r.status, 0) << r.console;
    EXPECT_NE(r.console.find(c.console), std::string::npos) << r.console;
    std::vector<std::string> lines;
    std::istringstream in(slurp(dir / "res.int"));
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    // Keeps begin() + first within the vector when the file is shorter than its header.
    ASSERT_GE(lines.size(), c.first);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(c.first), lines.end()), c.lines);
    fs::remove_all(dir);
  }
}

TEST(ReduceProgram, FailedRunsKeepThePreviousFiles) {
  struct Case {
    const char* name;
    std::string control;
    std::string message;
  };
  // Line numbers in the messages count the TITLE line as 1. In the two cases named late the
  // unreadable line follows good ones, so the run has already taken in usable input when it stops.
  // In trans_rank_two row 3 is the sum of rows 1 and 2.
  const std::vector<Case> cases = {
      {"no_spgr", "TITLE t\nINPFIL data.hkl\nOUTFIL res\nCELL 5 5 5 90 90 90\nWAVE 1\n",
       "SPACE GROUP not GIVEN! Modify your input file. (file job.red: no SPGR line)"},
      {"bad_spgr", "TITLE t\nINPFIL data.hkl\nOUTFIL res\nCELL 5 5 5 90 90 90\nWAVE 1\nSPGR Q 7 7\n",
       "Wrong space group: Q 7 7 (file job.red, line 6)"},
      {"bad_line_late", "TITLE t\nINPFIL data.hkl\nOUTFIL res\nCELL 5 5 5 90 90 90\nSPGR P -1\nWAVE 1\nSCALE x\n",
       "scale factor (file job.red, line 7)"},
      {"bad_data_line_late", "TITLE t\nINPFIL bad.hkl\nOUTFIL res\nCELL 5 5 5 90 90 90\nSPGR P -1\nWAVE 1\n",
       " => Unreadable reflection line (file bad.hkl, line 5)"},
      {"no_cell", "TITLE t\nINPFIL data.hkl\nOUTFIL res\nSPGR P -1\n",
       " => UNIT CELL not GIVEN! Modify your input file."},
      {"trans_all_zero",
       "TITLE t\nINPFIL data.hkl\nOUTFIL res\nCELL 5 5 5 90 90 90\nSPGR P -1\nWAVE 1\n"
       "TRANS 0 0 0 0 0 0 0 0 0\n",
       " => Singular transformation matrix: its rows are dependent (file job.red, line 7)"},
      {"trans_rank_two",
       "TITLE t\nINPFIL data.hkl\nOUTFIL res\nTRANS 1 0 0 0 1 0 1 1 0\nCELL 5 5 5 90 90 90\n"
       "SPGR P -1\nWAVE 1\n",
       " => Singular transformation matrix: its rows are dependent (file job.red, line 4)"},
      {"wave_negative", "TITLE t\nINPFIL data.hkl\nOUTFIL res\nCELL 5 5 5 90 90 90\nSPGR P -1\nWAVE -1\n",
       " => The wavelength must be a positive number (file job.red, line 6)"},
      {"epsil_empty", "TITLE t\nINPFIL data.hkl\nOUTFIL res\nCELL 5 5 5 90 90 90\nSPGR P -1\nWAVE 1\nEPSIL ,\n",
       " => The tolerance must be a positive number (file job.red, line 7)"},
      {"kind3_no_wavelength", "TITLE t\nINPFIL k3.int\nOUTFIL res\nHKL_T 3\nSPGR P -1\n",
       " => Error reading the wavelength (file k3.int, line 3)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = folder(c.name);
    put(dir / "data.hkl", kFreeData);
    put(dir / "bad.hkl", std::string(kFreeData) + "0 0 x 1 1\n1 1 1 5 1\n");
    put(dir / "k3.int",
        "TITLE k3\n(3i4,2F14.4,i5,4f8.2)\n  abc\n"
        "   1   0   0      100.0000       10.0000    1   10.00    0.00    0.00    0.00\n"
        "   0   1   0      200.0000       10.0000    1   11.00    0.00    0.00    0.00\n"
        "   0   0   1      300.0000       10.0000    1   12.00    0.00    0.00    0.00\n");
    put(dir / "res.int", "previous\n");
    put(dir / "job.red", c.control);
    const Run_Result r = siftona(dir, {"job"});
    // A program that was not started (-2) would pass here too; the message looked for next tells
    // the two apart.
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.console.find(c.message), std::string::npos) << r.console;
    EXPECT_EQ(r.console.find("finished O.K."), std::string::npos);
    // The old file must survive byte for byte, and res.out, which was not there before the run,
    // must not appear.
    EXPECT_EQ(slurp(dir / "res.int"), "previous\n");
    EXPECT_FALSE(fs::exists(dir / "res.out"));
    fs::remove_all(dir);
  }
}

// Links someone planted at the names the output files were once written
// under (the file's name and ".part"), to files of theirs or to none: a run,
// finished or failed, leaves the links and the files they name as they were;
// a finished run writes the three files themselves, and nothing else stays.
TEST(ReduceProgram, LinksAtTheOldTemporaryNamesAreNotFollowed) {
  struct Case {
    const char* name;
    bool victims;  // the links name existing files
    bool finished;
  };
  const std::string good = "TITLE t\nINPFIL data.hkl\nOUTFIL res\ncell 5 5 5 90 90 90\nWAVE 1.0\nSPGR P 1 21/c 1\n";
  const std::string no_spgr = "TITLE t\nINPFIL data.hkl\nOUTFIL res\nCELL 5 5 5 90 90 90\nWAVE 1\n";
  const std::vector<Case> cases = {
      {"links_to_files", true, true},
      {"links_to_nothing", false, true},
      {"failed_run", true, false},
  };
  const std::vector<std::string> outputs = {"res.out", "res.int", "res.rej"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = folder(std::string("planted_") + c.name);
    put(dir / "data.hkl", kFreeData);
    put(dir / "job.red", c.finished ? good : no_spgr);
    for (const std::string& o : outputs) {
      if (c.victims) put(dir / ("victim_" + o), "someone else's file\n");
      // Without victims the link dangles: a plain creating open for writing through it would make
      // the victim file, which the existence check further down would see.
      fs::create_symlink(dir / ("victim_" + o), dir / (o + ".part"));
    }
    const Run_Result r = siftona(dir, {"job"});
    EXPECT_EQ(r.status == 0, c.finished) << r.console;
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir)) {
      const std::string n = e.path().filename().string();
      // A match at position 0, so victim_res.out and the inputs are left out and only names that
      // begin with "res." are collected.
      if (n.rfind("res.", 0) == 0) left.push_back(n);
    }
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected;
    for (const std::string& o : outputs) {
      const fs::path link = dir / (o + ".part");
      // is_symlink looks at the link itself, even when its target does not exist. ASSERT stops
      // here because read_symlink throws on a name that is no link.
      ASSERT_TRUE(fs::is_symlink(link)) << link;
      EXPECT_EQ(fs::read_symlink(link), dir / ("victim_" + o));
      if (c.victims) {
        EXPECT_EQ(slurp(dir / ("victim_" + o)), "someone else's file\n");
      } else {
        EXPECT_FALSE(fs::exists(dir / ("victim_" + o)));
      }
      if (c.finished) {
        // This also holds for a missing file; that the output exists is settled by comparing left
        // with expected.
        EXPECT_FALSE(fs::is_symlink(dir / o));
        expected.push_back(o);
      }
      expected.push_back(o + ".part");
    }
    std::sort(expected.begin(), expected.end());
    // A finished run leaves six names, the three outputs and the three links; a failed one leaves
    // the links alone.
    EXPECT_EQ(left, expected);
    if (c.finished) {
      EXPECT_EQ(slurp(dir / "res.rej").substr(0, 12), "   0   1   0");
      EXPECT_NE(slurp(dir / "res.int").find("   1   0   0      120.0000       20.0000"), std::string::npos);
      EXPECT_NE(slurp(dir / "res.out").find("DETAILED TREATMENT OF REFLECTIONS USING INDICES AS IN DATA COLLECTION"),
                std::string::npos);
    }
    fs::remove_all(dir);
  }
}

TEST(ReduceProgram, DialogueWithThreeAndWithTwoReflections) {
  const std::string three =
      "    12   1   0   0    100.00     10.00   10.00   20.00   30.00   40.00\n"
      "    13  -1   0   0    140.00     10.00   10.10   20.00   30.00   40.00\n"
      "    14   2   0   0     50.00      5.00   20.00   20.00   30.00   40.00\n";
  // File, code, no k, no transformation, kind 4, the group, then the key press.
  const std::string answers = "d.vld\nout\nn\nn\n4\nP -1\n\n";
  struct Case {
    const char* name;
    std::string data;
    int status;
    std::string message;
    std::string answers;
  };
  const std::vector<Case> cases = {
      {"three", three, 0, " => Program finished O.K.!", answers},
      {"two", three.substr(0, three.find("    14")), 1,
       " => The number of reflections is TOO LOW! ... there is a problem!\n => Last read line: 13  -1", answers},
      // A new indexation whose third row is the sum of the first two.
      {"singular_matrix", three, 1, " => Singular transformation matrix: its rows are dependent",
       "d.vld\nout\nn\ny\n1 0 0 0 1 0 1 1 0\n4\nP -1\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = folder(std::string("dialogue_") + c.name);
    put(dir / "d.vld", c.data);
    // With no arguments the program asks its questions and takes the answers from standard input,
    // in the order given.
    const Run_Result r = siftona(dir, {}, c.answers);
    EXPECT_EQ(r.status, c.status) << r.console;
    EXPECT_NE(r.console.find(c.message), std::string::npos) << r.console;
    // The answer "out" is the output code, so out.int must exist after a finished run and be
    // missing after a stopped one.
    EXPECT_EQ(fs::exists(dir / "out.int"), c.status == 0);
    fs::remove_all(dir);
  }
}

}  // namespace test_reduce_program
