// The propamon program started as a child process in a folder of its own:
// the name rules, the golden listing of a commensurate search, the prompts,
// and a bad input that leaves no listing behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os/os_process.h"
#include "testing/test_support_temp_folder.h"

namespace test_propagation_vectors_program {

namespace fs = std::filesystem;

// Runs the built program on small inputs and judges it by its exit status, its console text and
// the files it leaves. Each test takes a folder from folder(), puts an input there, calls
// propamon() and compares what slurp() reads back. While the child runs, propamon() replaces
// descriptors 0 and 1 and the working directory, which belong to the whole test process, so calls
// must not overlap in several threads.
const fs::path kFixtures = fs::path(TAVELOX_TEST_DATA);

struct Propamon_Result {
  // -2 means the program was not started, which keeps that case apart from the 0 and 1 the tests
  // expect.
  int status = -2;
  std::string console;
};

// Binary mode keeps line ends exactly as written. A file that cannot be opened gives an empty
// string, not an exception.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A fresh folder, in a folder of the run removed with all it holds when the
// program ends.
fs::path folder(const std::string& name) {
  // Made at the first call and shared by the later ones, so every test needs a name of its own: a
  // repeated name empties the earlier folder.
  static const tavelox::test_support::Temp_Folder run(
      tavelox::test_support::run_folder_name("propagation_vectors_program_"));
  const fs::path dir = run.path() / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Blocks until the child exits. The default input is a single newline, which answers the closing
// prompt when the file name is given as an argument.
Propamon_Result propamon(const fs::path& dir, const std::vector<std::string>& args, const std::string& input = "\n") {
  std::vector<std::string> argv{PROPAMON_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  { std::ofstream(dir / "stdin.txt") << input; }
  const fs::path here = fs::current_path();
  // From here the relative names below, and those in args, refer to dir.
  fs::current_path(dir);
  // Buffered text must go out while descriptor 1 is still the old output; otherwise a later flush
  // could put it into console.txt.
  std::fflush(stdout);
  // dup2 below closes what 0 and 1 refer to, so these duplicates are the only way back.
  const int saved_out = dup(1), saved_in = dup(0);
  const int out = open("console.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The stream that wrote this file was closed at the end of its block, so the whole text is there
  // to read.
  const int in = open("stdin.txt", O_RDONLY);
  dup2(out, 1);
  dup2(in, 0);
  const platform::os::StartResult r = platform::os::start_program(argv, platform::os::Wait::ForExit);
  // Restored before any check runs, so that the messages of the test framework do not land in
  // console.txt.
  dup2(saved_out, 1);
  dup2(saved_in, 0);
  // 0 and 1 are copies by now and stay open; without this each call would leak four descriptors.
  for (int fd : {saved_out, saved_in, out, in}) close(fd);
  fs::current_path(here);
  Propamon_Result run;
  run.status = r.started ? r.exit_status : -2;
  run.console = slurp(dir / "console.txt");
  return run;
}

// The listing of hexagonal.sat (k = (1/3, 1/3, 0), satellites from numpy),
// checked by hand against the listing's layout; the processor times that end
// it vary and are left out.
std::string golden_hexagonal() {
  // The title field is 132 wide: 15 characters of text and 117 blanks. Trailing blanks inside the
  // raw string count too, so an editor that strips them breaks the comparison. First satellite by
  // hand: a* = 1/(6 cos 30) = 0.19245, and (0,1,0) - k = (-1/3, 2/3, 0) has length sqrt(1/9 - 2/9
  // + 4/9) a* = 0.1111.
  return std::string(
             "\n\n"
             "   *********************************************\n"
             "   *            PROGRAM PROPAMON               *\n"
             "   *********************************************\n"
             "     (propamon (Zenthrop 1.0))                    \n"
             "\n"
             " => Title: ") +
         std::string(" HEXAGONAL TEST") + std::string(132 - 15, ' ') + "\n" + R"( => NO. of observations:    6
 => Angular tolerance (degrees 2theta):  0.0500
 => Cell parameters
              a=    6.0000    b=    6.0000      c=    4.0000
          alpha=   90.0000 beta=   90.0000  gamma=  120.0000
     Wavelength= 1.00000

 => Number of solutions to be retained: 10
 => Input superstructure reflections:

     2*Theta      Dstar      Error(Dstar)
       6.369     0.1111     0.0009    1
      15.724     0.2736     0.0009    2
      16.905     0.2940     0.0009    3
      19.255     0.3345     0.0009    4
      23.110     0.4006     0.0009    5
      29.543     0.5099     0.0008    6

 => The R_factor used below is defined as:
    R_factor= Sum[abs{Sobs-Scal(closest)}/Sobs]    S=2sin(Theta)/Lambda=1/d
    (where the sum is extended to  6 terms)
 => The expected maximum R-factor for a solution is:     2.0299

 => Lattice =  1 => Harmonic index =  0
 => Primitive lattice

 => Writing partial results ...


 => Calculated H,K,L(MAX) =  3  3  2
 => Total number of generated parent reflections:      245
     Solution:        1   k =( 0.3333 0.3333 0.0000)    R-Factor:   0.0012
 => Special k-vector solutions found! 

 => List of the best 10 solutions for  6 satellites

       Kx          Ky          Kz         R-factor 
    0.333330    0.333330    0.000000      0.001231

 => A probable solution is the special kvector ks =(  0.3333  0.3333  0.0000)
 => The corresponding R-factor is:       0.0012


 => List of satellites (hkl)+(Kx,Ky,Kz) for the best solution:

           Kx= 0.3333    Ky= 0.3333    Kz= 0.0000

     H  K  L   n     D*(cal)     D*(obs)    2Th(cal)    2Th(obs)  2Th(obs-cal) 
     ------------------------------------------------------------------------- 
     0  1  0   1      0.1111      0.1111      6.3695      6.3695     -0.0000
     0  0 -1   1      0.2736      0.2736     15.7242     15.7242      0.0000
    -1  2  0   1      0.2940      0.2940     16.9046     16.9046     -0.0000
     1  1 -1   1      0.3345      0.3345     19.2553     19.2553     -0.0000
    -2  2  0   1      0.4006      0.4006     23.1100     23.1100      0.0000
    -1 -1 -1   1      0.5099      0.5099     29.5431     29.5431      0.0000

 =>  Best R-factor:  0.0012 %  for propagation vector: 
                                   k  = (  0.3333  0.3333  0.0000) 

                  Total CPU-Time 
)";
}

TEST(PropagationVectorsProgram, WritesTheGoldenListing) {
  const fs::path dir = folder("golden");
  // Two dots in the name: only the last extension is exchanged, which gives run.a.kup.
  fs::copy_file(kFixtures / "hexagonal.sat", dir / "run.a.sat");
  const Propamon_Result r = propamon(dir, {"run.a.sat"});
  EXPECT_EQ(r.status, 0) << r.console;
  const std::string kup = slurp(dir / "run.a.kup");
  const std::string golden = golden_hexagonal();
  // substr stops at the end of a shorter listing, so a truncated one fails as a mismatch.
  EXPECT_EQ(kup.substr(0, golden.size()), golden);
  EXPECT_NE(kup.find("\n             CPU-seconds: "), std::string::npos);
  EXPECT_NE(r.console.find("   *            PROGRAM PROPAMON             *\n"
                           "   *******************************************\n"
                           "           (propamon (Zenthrop 1.0))\n"),
            std::string::npos);
  // 30 is the length of the expected ending, both newlines included.
  EXPECT_EQ(r.console.substr(r.console.size() - 30), "\n => Press <enter> to finish \n");
}

TEST(PropagationVectorsProgram, NamesComeFromTheArgumentOrThePrompts) {
  const fs::path dir = folder("names");
  fs::copy_file(kFixtures / "hexagonal.sat", dir / "run.sat");
  // Without an extension, run is read as run.sat and written as run.kup.
  const Propamon_Result bare = propamon(dir, {"run"});
  EXPECT_EQ(bare.status, 0);
  EXPECT_TRUE(fs::exists(dir / "run.kup"));
  // At the prompts the name is used as typed; a blank output is propamon.kup.
  const Propamon_Result asked = propamon(dir, {}, "run.sat\n\n\n");
  // The three input lines answer the input name, the output name and the closing prompt.
  EXPECT_EQ(asked.status, 0) << asked.console;
  // Both prompts stand on one line because input from a file echoes no newline.
  EXPECT_NE(asked.console.find(" => Name of the  input file:  => Name of the output file: "), std::string::npos);
  EXPECT_TRUE(fs::exists(dir / "propamon.kup"));
}

TEST(PropagationVectorsProgram, ABadLineLeavesNoListing) {
  const fs::path dir = folder("bad");
  { std::ofstream(dir / "bad.sat") << "CELL 5 5 5 90 90 90\nCWTOL 1.5 0.1\nD*_LIST 2\n0.2\nnot-a-number\n"; }
  const Propamon_Result r = propamon(dir, {"bad"}, "");  // end of input answers the last prompt
  EXPECT_EQ(r.status, 1);
  // The first observation is valid, so this also shows that a partly read list leaves no output.
  EXPECT_FALSE(fs::exists(dir / "bad.kup"));
  const std::string tail = " => Error reading observation 2 of D*_LIST: a positive number is needed\n"
                           " => Line 5 of bad.sat: not-a-number\n"
                           " => Some errors have been found \n\n => Press <enter> to finish \n";
  // Must stop the test: with a shorter console the subtraction below would wrap around and substr
  // would throw.
  ASSERT_GE(r.console.size(), tail.size());
  EXPECT_EQ(r.console.substr(r.console.size() - tail.size()), tail) << r.console;
  // Expected here are bad.sat, stdin.txt and console.txt; another extension would reveal a
  // leftover under some other name.
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_TRUE(e.path().extension() == ".txt" || e.path().extension() == ".sat") << e.path();
}

}  // namespace test_propagation_vectors_program
