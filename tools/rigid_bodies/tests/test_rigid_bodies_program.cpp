// The Lindrath program started as a child process in a folder of its own:
// the name rules, the messages that stop it, the molecule and frame scans,
// the golden blocks of two placed molecules, and the molecules it refuses.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/os_process.h"
#include "testing/test_support_temp_folder.h"

namespace test_rigid_bodies_program {

namespace fs = std::filesystem;

// Runs the built program at LINDRATH_PATH as a child process and checks its exit status, its
// console text and the .tvmf file it writes. Each test takes a folder of its own from folder(),
// passes it to lindrath() once or several times, and reads the results back with slurp().
// lindrath() moves the working directory and descriptors 0 and 1 of this whole process for the
// length of a call, so calls must not overlap in threads. Expected texts are compared character by
// character, down to column widths, the sign of a zero and trailing spaces.
const fs::path kFixtures = fs::path(TAVELOX_TEST_DATA);

// What one run left behind. The console holds standard output only, since descriptor 2 is not
// redirected.
struct Lindrath_Result {
  // -2 means the program was not started; the tests expect 0 or 1, so a failed start cannot pass
  // for a result.
  int status = -2;
  std::string console;
};

// Binary mode keeps the bytes as written. A file that cannot be opened gives an empty string, so a
// check that some text is absent also holds for a missing file; pair it with a check that
// something is present.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A fresh folder holding the named fixtures, in a folder of the run removed
// with all it holds when the program ends.
fs::path folder(const std::string& name, const std::vector<std::string>& fixtures) {
  // Built on the first call and shared by all later ones, so the tests' folders are siblings and
  // need different names.
  static const tavelox::test_support::Temp_Folder run(tavelox::test_support::run_folder_name("rigid_bodies_program_"));
  const fs::path dir = run.path() / name;
  // Removing a path that does not exist is no error, so the first use passes. When a test is
  // repeated in the same process this clears the old files, on which copy_file would otherwise
  // throw.
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const std::string& f : fixtures) fs::copy_file(kFixtures / f, dir / f);
  return dir;
}

// Lindrath with the arguments, in dir, with input as its standard input.
Lindrath_Result lindrath(const fs::path& dir, const std::vector<std::string>& args, const std::string& input = "") {
  // The program path goes first as argv[0], the test's arguments after it.
  std::vector<std::string> argv{LINDRATH_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  { std::ofstream(dir / "stdin.txt") << input; }
  // The input text is already on disk here: the braces around its stream close and flush it before
  // stdin.txt is opened for reading. The old directory is kept because the program gets relative
  // names and must run inside dir.
  const fs::path here = fs::current_path();
  fs::current_path(dir);
  // Text still buffered in this process would otherwise be flushed after descriptor 1 has been
  // redirected, and end up in console.txt ahead of the program's own output.
  std::fflush(stdout);
  // Copies of the real descriptors, the only way back once dup2 has replaced 1 and 0.
  const int saved_out = dup(1), saved_in = dup(0);
  // Truncation matters because tests call this several times in one folder: each run must see only
  // its own output. The name is relative, so the change of directory has to come first.
  const int out = open("console.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int in = open("stdin.txt", O_RDONLY);
  dup2(out, 1);
  dup2(in, 0);
  // Waiting for the exit is needed because console.txt and the output file are read straight
  // afterwards.
  const platform::os::StartResult r = platform::os::start_program(argv, platform::os::Wait::ForExit);
  // Put back before returning, so that the test framework's own reports reach the real output
  // again.
  dup2(saved_out, 1);
  dup2(saved_in, 0);
  for (int fd : {saved_out, saved_in, out, in}) close(fd);
  fs::current_path(here);
  Lindrath_Result run;
  run.status = r.started ? r.exit_status : -2;
  run.console = slurp(dir / "console.txt");
  return run;
}

// The text from the first line starting with `from` up to (not including)
// the first later line starting with `to` (or the end).
std::string section(const std::string& text, const std::string& from, const std::string& to) {
  // The search includes the preceding newline, so a heading is matched only at the start of a line
  // and never on the very first line of the text. A heading that is not found gives an empty
  // string, which then fails against a golden block.
  const std::size_t a = text.find("\n" + from);
  if (a == std::string::npos) return "";
  // Starting at a + 1 skips the line just found, so `to` may share its beginning. The length b - a
  // keeps the closing newline: in "x\nAB\nCD" from "A" to "C", a is 1 and b is 4, which gives
  // "AB\n".
  const std::size_t b = to.empty() ? std::string::npos : text.find("\n" + to, a + 1);
  return text.substr(a + 1, b == std::string::npos ? std::string::npos : b - a);
}

// The numbers can be checked by hand with a cubic cell of 10: O1 at 0.1, 0.2, 0.3 lies at 1, 2, 3,
// so r is the root of 14, 3.74166, theta is acos(3 / 3.74166) = 36.699 and phi is atan2(2, 1) =
// 63.435. In the Z-matrix the hydrogens sit 0.9 from O1 at a right angle. The blank line at the
// end belongs to the text, as section() cuts just before the next heading.
const char* const kWaterBlocks = R"( => Spherical internal coordinates r,the,phi

!Atom Typ       x        y        z         B      Occ       P6     THETA     PHI  Spc
!  r/xc/rho the/yc/phi phi/zc/z   X0       Y0       Z0      CHI    P16:SAT   DEG  KIND
O1   O       0.10000  0.20000  0.30000  1.00000  1.00000  1.00000    0.000    0.000  0
                0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00
    3.74166   36.699   63.435  0.00000  0.00000  0.00000   -0.000    0.000     1     0
       0.00     0.00     0.00     0.00     0.00     0.00     0.00
H1   H       0.19000  0.20000  0.30000  1.50000  1.00000                     0 0 0   0
                0.00     0.00     0.00     0.00     0.00
    4.07554   42.600   46.469
       0.00     0.00     0.00
H2   H       0.10000  0.29000  0.30000  1.50000  1.00000                     0 0 0   0
                0.00     0.00     0.00     0.00     0.00
    4.29069   45.638   70.974
       0.00     0.00     0.00

 => Cartesian internal coordinates xc,yc,zc

!Atom Typ       x        y        z         B      Occ       P6     THETA     PHI  Spc
!  r/xc/rho the/yc/phi phi/zc/z   X0       Y0       Z0      CHI    P16:SAT   DEG  KIND
O1   O       0.10000  0.20000  0.30000  1.00000  1.00000  1.00000    0.000    0.000  0
                0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00
    1.00000    2.000    3.000  0.00000  0.00000  0.00000   -0.000    0.000     1     1
       0.00     0.00     0.00     0.00     0.00     0.00     0.00
H1   H       0.19000  0.20000  0.30000  1.50000  1.00000                     0 0 0   0
                0.00     0.00     0.00     0.00     0.00
    1.90000    2.000    3.000
       0.00     0.00     0.00
H2   H       0.10000  0.29000  0.30000  1.50000  1.00000                     0 0 0   0
                0.00     0.00     0.00     0.00     0.00
    1.00000    2.900    3.000
       0.00     0.00     0.00

 => Z-matrix type: distance - bond angle - torsion angle

!Atom Typ       x        y        z         B      Occ       P6     THETA     PHI  Spc
!   dist   Bond-ang  Torsion-ang  X0       Y0       Z0      CHI    Connectiv DEG  KIND
O1   O       0.10000  0.20000  0.30000  1.00000  1.00000  4.00000    0.000    0.000  0
                0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00
    0.00000    0.000    0.000  0.10000  0.20000  0.30000   -0.000    0.000     1     3
       0.00     0.00     0.00     0.00     0.00     0.00     0.00
H1   H       0.19000  0.20000  0.30000  1.50000  1.00000           1   0   0         0
                0.00     0.00     0.00     0.00     0.00
    0.90000    0.000    0.000
       0.00     0.00     0.00
H2   H       0.10000  0.29000  0.30000  1.50000  1.00000           1   2   0         0
                0.00     0.00     0.00     0.00     0.00
    0.90000   90.000    0.000
       0.00     0.00     0.00

)";

// The second molecule, a Cartesian one placed by the frame with the rows
// (1,0,0), (0,0,1), (0,-1,0): its atoms along y go to -z in the crystal.
const char* const kAmmoniaZmatrix = R"( => Z-matrix type: distance - bond angle - torsion angle

!Atom Typ       x        y        z         B      Occ       P6     THETA     PHI  Spc
!   dist   Bond-ang  Torsion-ang  X0       Y0       Z0      CHI    Connectiv DEG  KIND
N1xy N       0.00000  0.00000  0.00000  2.00000  0.50000  4.00000   90.000   90.000  0
                0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00
    0.00000    0.000    0.000  0.00000  0.00000  0.00000  -90.000    0.000     1     3
       0.00     0.00     0.00     0.00     0.00     0.00     0.00
Ha   H       0.10000 -0.00000  0.00000  2.50000  0.50000           1   0   0         0
                0.00     0.00     0.00     0.00     0.00
    1.00000    0.000    0.000
       0.00     0.00     0.00
Hb   H       0.00000  0.00000 -0.10000  2.50000  0.50000           1   2   0         0
                0.00     0.00     0.00     0.00     0.00
    1.00000   90.000    0.000
       0.00     0.00     0.00
)";

// Covers a fractional molecule and a Cartesian one in a single run, from the console report
// through the file banner to the complete blocks.
TEST(RigidBodiesProgram, WritesTheGoldenBlocksOfTwoMolecules) {
  const fs::path dir = folder("golden", {"two_molecules.tvl"});
  // With the plain name mol, the argument below also shows that .tvl is added to a name without an
  // extension.
  fs::rename(dir / "two_molecules.tvl", dir / "mol.tvl");
  const Lindrath_Result r = lindrath(dir, {"mol"});
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_NE(r.console.find(" => Number of molecules read:  2\n"
                           "        Name of molecule # 1: Water\n"
                           "        Type of coordinates : F\n"
                           "        Name of molecule # 2: Ammonia_long_name\n"
                           "        Type of coordinates : C\n"),
            std::string::npos)
      << r.console;
  EXPECT_NE(r.console.find(" => Program finished ... see output file: mol.tvmf\n"), std::string::npos);
  const std::string file = slurp(dir / "mol.tvmf");
  // A result of 0 means that the file begins with this banner. The expected text has to fit within
  // the 400 characters searched, or it is never found.
  EXPECT_EQ(file.substr(0, 400).find("  ----------------------------------------------------------------------\n"
                                     "  PROGRAM LINDRATH: Conversion of molecules to rigid bodies for Zenthrop\n"
                                     "  ----------------------------------------------------------------------\n"
                                     "                  (Lindrath (Zenthrop 1.0))\n"
                                     "                  \n"
                                     "  Information about the unit cell and reference frames: \n"),
            0u);
  // The first frame is the unit matrix with angles 0, 0, 0; each row beside
  // its point and the row of the Cartesian matrix.
  EXPECT_NE(file.find(" => INPUT MOLECULE # 1\n"
                      "  Conversion of Fractional coordinates to internal coordinates given P1,P2,P3\n"
                      "  z//P1-P3, x within the plane (P1-P3,P2-P3), y completes the direct frame \n\n"
                      " => Euler Matrix (get_euler_from_fract)                      Input Points                      "
                      "Fractional to Cartesian\n"
                      "             1.00000   0.00000   0.00000             0.00000   0.00000   0.50000            "
                      "10.00000   0.00000   0.00000\n"),
            std::string::npos);
  // Compares all three forms in one piece, so anything extra between them fails too.
  EXPECT_EQ(section(file, " => Spherical internal", " => INPUT MOLECULE # 2"), kWaterBlocks);
  // The text is first cut at the second molecule because the first has a Z-matrix heading as well.
  // The empty end mark takes everything to the end of the file, so nothing may follow this block.
  // If the second heading is missing, substr throws and the test fails.
  EXPECT_EQ(section(file.substr(file.find(" => INPUT MOLECULE # 2")), " => Z-matrix type", ""), kAmmoniaZmatrix);
  // The second frame: rows (1,0,0), (0,0,1), (0,-1,0), angles 90, 90, -90.
  const std::string second = file.substr(file.find(" => INPUT MOLECULE # 2"));
  // The leading newline ties the row to the start of its line. Applied to a column vector, the
  // matrix sends (0,1,0) to (0,0,-1); that is why Hb, 1.0 from the nitrogen, is expected at z =
  // -0.10000 in a cell of 10.
  EXPECT_NE(second.find("\n            -0.00000   0.00000   1.00000"), std::string::npos) << second.substr(0, 900);
  EXPECT_NE(second.find("\n             0.00000  -1.00000   0.00000"), std::string::npos);
  EXPECT_NE(second.find("   Orientation POLAR angles (PHI,THE,CHI):    90.00000   90.00000  -90.00000"),
            std::string::npos);
  EXPECT_NE(second.find("         Fractional coordinates of centre:     0.00000    0.00000    0.00000"),
            std::string::npos);
}

// An input name with an extension is opened as given, while the output name is cut at its first
// dot before .tvmf is added: run.a.b is read under its full name and gives run.tvmf.
TEST(RigidBodiesProgram, NamesComeFromArgumentsOrTheConsole) {
  const fs::path dir = folder("names", {"two_molecules.tvl"});
  fs::copy_file(dir / "two_molecules.tvl", dir / "mol.txt");
  fs::copy_file(dir / "two_molecules.tvl", dir / "run.a.b");
  struct Case {
    std::vector<std::string> args;
    std::string input;
    // The file that must exist after the run.
    std::string written;
  };
  const std::vector<Case> cases = {
      {{"mol.txt", "out"}, "", "out.tvmf"},
      {{"run.a.b"}, "", "run.tvmf"},
      {{}, "mol.txt\nasked.b.c\n", "asked.tvmf"},
      {{}, "run.a.b\n", "run.tvmf"},  // an empty answer: the output follows the input
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    // Two cases write run.tvmf; without the removal the later one could pass on the file left by
    // the earlier.
    fs::remove(dir / c.written);
    const Lindrath_Result r = lindrath(dir, c.args, c.input);
    EXPECT_EQ(r.status, 0) << r.console;
    EXPECT_TRUE(fs::exists(dir / c.written)) << r.console;
    // Only a run without arguments asks for names. Both prompts stand on one line because answers
    // read from a file are not echoed.
    if (c.args.empty()) {
      EXPECT_EQ(r.console.find(" =>  Input Data File (.tvl ):  => Output Data File (.tvmf): "), 0u) << r.console;
    }
  }
}

// Each refusal must end with status 1, print exactly the expected text and leave no output file
// behind.
TEST(RigidBodiesProgram, StopsWithoutAnOutputFile) {
  const fs::path dir = folder("stops", {"two_molecules.tvl"});
  { std::ofstream(dir / "empty.tvl") << "Title nothing here\nCell 10 10 10 90 90 90\n"; }
  // An input that already carries the output extension, so the name derived from it is its own.
  fs::copy_file(dir / "two_molecules.tvl", dir / "same.tvmf");
  const std::string interrupted = "  => No molecule is loaded!... program interrupted!\n";
  struct Case {
    std::vector<std::string> args;
    std::string console;
    std::string not_written;
  };
  // In order: more than two arguments, a file with a cell but no molecule, and a name that gets
  // .tvl added but does not exist.
  const std::vector<Case> cases = {
      {{"a", "b", "c"}, interrupted, "a.tvmf"},
      {{"empty"}, "  Error in read_molecule: Molecule not found in file!\n" + interrupted, "empty.tvmf"},
      {{"missing"}, " => The input file missing.tvl cannot be opened\n", "missing.tvmf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const Lindrath_Result r = lindrath(dir, c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.console, c.console);
    EXPECT_FALSE(fs::exists(dir / c.not_written));
  }
  // An output name equal to the input is refused and the input kept.
  const Lindrath_Result same = lindrath(dir, {"same.tvmf"});
  EXPECT_EQ(same.status, 1);
  EXPECT_EQ(same.console, " => The output file same.tvmf would replace the input file: give another name\n");
  // Comparing with the fixture shows that the input was not truncated or rewritten before the
  // refusal.
  EXPECT_EQ(slurp(dir / "same.tvmf"), slurp(kFixtures / "two_molecules.tvl"));
  // The output name becomes ./same.tvmf, which differs from the input name as text but is the same
  // file, so comparing the two strings would not be enough to refuse it.
  const Lindrath_Result aliased = lindrath(dir, {"same.tvmf", "./same.x"});  // ./same.tvmf
  EXPECT_EQ(aliased.status, 1);
  EXPECT_EQ(slurp(dir / "same.tvmf"), slurp(kFixtures / "two_molecules.tvl"));
}

// Covers the limit of ten molecules and the matching of frames and cells to the molecules around
// them.
TEST(RigidBodiesProgram, ScansMoleculesFramesAndCells) {
  const fs::path dir = folder("scans", {"frames.tvl", "twelve.tvl"});
  const Lindrath_Result twelve = lindrath(dir, {"twelve"});
  EXPECT_EQ(twelve.status, 0);
  // Reading stops at ten: M10 is listed, and M11 must not appear anywhere on the console.
  EXPECT_NE(twelve.console.find(" => Number of molecules read: 10\n"), std::string::npos);
  EXPECT_NE(twelve.console.find("        Name of molecule #10: M10\n"), std::string::npos);
  EXPECT_EQ(twelve.console.find("M11"), std::string::npos);
  EXPECT_NE(twelve.console.find(" => Molecule # 3 (M3) is not fractional: give it an xyz_frame to convert it\n"),
            std::string::npos)
      << twelve.console;
  EXPECT_EQ(slurp(dir / "twelve.tvmf").find("Number of atoms:   0"), std::string::npos);

  // The frame before the first molecule is nobody's, the eight-number one
  // gives none, the one after C's header is C's; the last cell line wins.
  const Lindrath_Result frames = lindrath(dir, {"frames"});
  EXPECT_EQ(frames.status, 0);
  // The molecule number is right-aligned in a wide field, hence the long run of spaces in the
  // expected text.
  for (const char* n : {"1", "2"})
    EXPECT_NE(frames.console.find("  => No XYZ_Frame instruction has been given for molecule #           " +
                                  std::string(n) + "\n"),
              std::string::npos)
        << frames.console;
  EXPECT_EQ(frames.console.find("molecule #           3"), std::string::npos);
  const std::string file = slurp(dir / "frames.tvmf");
  // Molecules without a frame get no section, yet the third keeps its number from the input and
  // does not move up to 1.
  EXPECT_EQ(file.find(" => INPUT MOLECULE # 1"), std::string::npos);
  EXPECT_EQ(file.find(" => INPUT MOLECULE # 2"), std::string::npos);
  EXPECT_NE(file.find(" => INPUT MOLECULE # 3"), std::string::npos);
  // One output line holds a frame point on the left and a row of the cell matrix on the right; the
  // 20.00000 comes from the last cell line.
  EXPECT_NE(file.find("0.00000   0.50000   0.00000            20.00000   0.00000   0.00000\n"), std::string::npos);
  EXPECT_NE(file.find(" => Z-matrix type"), std::string::npos);
}

TEST(RigidBodiesProgram, RefusedFramesGetNoBlocksAndFailedFormsLoseTheirOwn) {
  const fs::path dir = folder("refused", {"failures.tvl", "no_cell.tvl"});
  const Lindrath_Result r = lindrath(dir, {"failures"});
  // A failure in one molecule is reported on the console but does not change the exit status, and
  // the molecules after it are still converted.
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.console.find("\n => ERROR for Molecule # 1\n"
                           "    Error in Cartesian_to_Zmatrix: First atom not at the origin => a cell has to be "
                           "provided\n"),
            std::string::npos)
      << r.console;
  EXPECT_NE(r.console.find("\n => ERROR for Molecule # 2\n"
                           "    The xyz_frame points of molecule Line coincide or lie on a line: no rigid bodies are "
                           "written\n"),
            std::string::npos)
      << r.console;
  const std::string file = slurp(dir / "failures.tvmf");
  EXPECT_EQ(file.find("NaN"), std::string::npos);
  // The first molecule loses only its Z-matrix (report and block), the
  // second, whose frame cannot be built, gets no blocks, the third all three.
  const std::size_t first = file.find(" => OUTPUT MOLECULE # 1"), third = file.find(" => OUTPUT MOLECULE # 3");
  // These must be assertions that stop the test, because both offsets are passed to substr below.
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(third, std::string::npos);
  EXPECT_EQ(file.find(" => OUTPUT MOLECULE # 2"), std::string::npos);
  // Counts occurrences by moving one character past each hit; the headings cannot overlap
  // themselves, so each counts once.
  const auto count = [](std::string_view text, std::string_view what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  // The slice ends at the second molecule's input heading, so the counts cover the first molecule
  // alone. The views point into `file`, which has to outlive them.
  const std::string_view one = std::string_view(file).substr(first, file.find(" => INPUT MOLECULE # 2") - first);
  // Runs to the end of the file, so the counts of one below hold only while the third molecule is
  // the last one written.
  const std::string_view three = std::string_view(file).substr(third);
  EXPECT_EQ(count(one, " => Spherical internal coordinates r,the,phi\n"), 1);
  EXPECT_EQ(count(one, " => Cartesian internal coordinates xc,yc,zc\n"), 1);
  // Searches for the short form of the heading, so a Z-matrix block is noticed whatever follows on
  // that line.
  EXPECT_EQ(count(one, " => Z-matrix type"), 0);
  EXPECT_EQ(count(one, "Type of Molecular description:"), 3);
  EXPECT_EQ(count(three, " => Spherical internal coordinates r,the,phi\n"), 1);
  EXPECT_EQ(count(three, " => Cartesian internal coordinates xc,yc,zc\n"), 1);
  EXPECT_EQ(count(three, " => Z-matrix type: distance - bond angle - torsion angle\n"), 1);

  // A missing cell still ends with status 0, although the message speaks of an interruption; the
  // console lines are what tell this case apart.
  const Lindrath_Result nc = lindrath(dir, {"no_cell"});
  EXPECT_EQ(nc.status, 0);
  EXPECT_NE(nc.console.find(" => No cell given! ... program interrupted!\n"), std::string::npos);
  EXPECT_NE(nc.console.find("    The frame of molecule Placed needs a cell: no rigid bodies are written\n"),
            std::string::npos);
  const std::string ncf = slurp(dir / "no_cell.tvmf");
  EXPECT_EQ(ncf.find("NaN"), std::string::npos);
  // This fragment is part of the Cartesian heading, so its absence shows that this block was not
  // written.
  EXPECT_EQ(ncf.find("internal coordinates xc"), std::string::npos);
}

}  // namespace test_rigid_bodies_program
