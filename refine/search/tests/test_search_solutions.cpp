// The solution files of a search: the phase block layout (golden, checked by
// hand against the layout of the control file), read back through the
// control-file reader to SOLUC's values and the codewords, the job's numbers
// and multipliers untouched, nine files for ten solutions, the MAGDOM lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/strings_scanner.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/control/control_atoms.h"
#include "refine/control/control_read.h"
#include "refine/job/tests/test_job_support.h"
#include "refine/search/tests/test_search_support.h"

namespace refine::search::test {
namespace {

// A file that cannot be opened reads as an empty string, so a missing solution file shows up as a
// failed text search, not as an error of its own.
std::string read_file(const std::string& name) {
  std::ifstream in(name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
bool exists(const std::string& name) { return std::ifstream(name).good(); }
// The file with the trailing blanks of each line dropped.
std::string trimmed_text(const std::string& text) {
  // A last line without a newline gets one here, so expected texts can end in a newline
  // throughout.
  std::string out, line;
  std::istringstream in(text);
  while (std::getline(in, line)) out += std::string(tavelox::textio::trim_right(line)) + "\n";
  return out;
}
// The texts the control-file reader has collected, one per line, for the failure output of the
// assertions on its error code.
std::string reader_messages() {
  std::string out;
  const auto& m = tavelox::strings::FindFMT_Messages;
  for (int k = 0; k < m.count; ++k) out += std::string(m.line[static_cast<std::size_t>(k)].trimmed()) + "\n";
  return out;
}

// The state the tests start from: two search parameters on x and z of atom 1 (codewords 11 and 21)
// and two stored solutions, (0.25, 0.375) at cost 12.5 and (0.5, 0.125) at cost 31.25. No search
// is run, so the expected numbers depend on no random draw.
class SolutionFiles : public Search_Test {
 protected:
  void SetUp() override {
    Search_Test::SetUp();
    codes::Phase_Areas(kPhase).Phase_Name_Line = "Toy Fe-O phase";
    // No configurations are asked for; the call is needed for the two parameters, the codewords
    // and Nsolu = 2.
    search_heavy_xz(0, 2, 1);
    // Two kept solutions by hand.
    Clear_Solution_Store();
    // Store_Solution takes the coordinates from the atoms as they stand, so they are set before
    // the call. Afterwards the atom is left at solution 2, which lets a test see the writer move
    // it to solution 1.
    auto& at = job::Atom(1);
    at.P[0] = 0.25f, at.P[2] = 0.375f;
    Store_Solution(kPattern, 1, 1, kPhase, 0, 2, 12.5f, 0);
    at.P[0] = 0.5f, at.P[2] = 0.125f;
    Store_Solution(kPattern, 2, 2, kPhase, 0, 2, 31.25f, 0);
  }
};

TEST_F(SolutionFiles, NuclearBlockWithoutMoreAndSymmetryLines) {
  // The golden text below has no trace of this remark: the O1 line ends after its N_t column.
  job::Atom(2).Remark = "# O site";
  Write_Solution_Phase_Blocks(kPattern);
  // Solution 2 written first, solution 1 last: the atoms end at solution 1.
  EXPECT_EQ(job::Atom(1).P[0], 0.25f);
  // The raw text is kept for the title check, since the trimmed copy would lose the padding: 14
  // characters of title and 150 blanks make the 164.
  const std::string text = read_file(Solution_File_Name(1));
  // The title keeps its 164 characters.
  EXPECT_NE(text.find("\nToy Fe-O phase" + std::string(150, ' ') + "\n"), std::string::npos);
  // The codes line stands under the values it belongs to: 11.00 under x is parameter 1 with
  // multiplier 1, 21.00 under z is parameter 2 with multiplier 1. O1 carries no parameter and has
  // zeros throughout.
  EXPECT_EQ(trimmed_text(text),
            R"(!
!  Data for PHASE number:   1  ==> Current R_Bragg:    12.50
Toy Fe-O phase
!
!Nat Dis Mom Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth     ATZ   Nvk Npr More
   2   0   0 0.0 0.0 0.0   0   0   0   0   0        0.00   0   0   0
P 1 21/c 1               <--Space group symbol
!Atom   Typ       X        Y        Z     Biso      Occ     In Fin N_t  /Codes
Fe1    Fe      0.25000  0.14700  0.37500  0.80000  1.00000   0   0   0
                 11.00     0.00    21.00     0.00     0.00
O1     O       0.62000  0.41000  0.08000  1.20000  1.00000   0   0   0
                  0.00     0.00     0.00     0.00     0.00
)");
  // The cost is taken from the solution's own column, not from the one written last.
  EXPECT_NE(read_file(Solution_File_Name(2)).find("==> Current R_Bragg:    31.25"), std::string::npos);
}

// The codewords are chosen so that decoding them again would not give back what the slots hold. 22
// is parameter 1 with multiplier 12 here, but reads equally well as parameter 2 with multiplier 2;
// 30.33 has lost the third decimal of 0.333. A writer that went through the codewords would
// therefore change N or M and fail.
TEST_F(SolutionFiles, MultipliersAndNumbersStayAsTheyWere) {
  // Codewords 22 on Fe1 x (multiplier 12 beside it), -20.5 on its z (-0.5),
  // 30.33 on O1 Biso (0.333).
  job::Atom(1).C[0] = 22.0f, job::Atom(1).M[0] = 12.0f;
  job::Atom(1).C[2] = -20.5f, job::Atom(1).M[2] = -0.5f;
  job::Atom(2).N[3] = 3;
  job::Atom(2).C[3] = 30.33f, job::Atom(2).M[3] = 0.333f;
  // These are copies, not references, so they keep the values from before the writing.
  const auto before1 = job::Atom(1), before2 = job::Atom(2);
  Write_Solution_Phase_Blocks(kPattern);
  for (std::size_t s = 0; s < 64; ++s) {
    SCOPED_TRACE("slot " + std::to_string(s + 1));
    EXPECT_EQ(job::Atom(1).C[s], before1.C[s]);
    EXPECT_EQ(job::Atom(1).N[s], before1.N[s]);
    EXPECT_EQ(job::Atom(1).M[s], before1.M[s]);
    EXPECT_EQ(job::Atom(2).C[s], before2.C[s]);
    EXPECT_EQ(job::Atom(2).N[s], before2.N[s]);
    EXPECT_EQ(job::Atom(2).M[s], before2.M[s]);
  }
  // The codewords are printed as stored, with their sign, in the order x, y, z, Biso, Occ.
  const std::string text = read_file(Solution_File_Name(1));
  EXPECT_NE(text.find("                 22.00     0.00   -20.50     0.00     0.00"), std::string::npos) << text;
  EXPECT_NE(text.find("                  0.00     0.00     0.00    30.33     0.00"), std::string::npos) << text;
}

TEST_F(SolutionFiles, ReadBackThroughTheControlFileReader) {
  Write_Solution_Phase_Blocks(kPattern);
  for (int n : {1, 2}) {
    SCOPED_TRACE("solution " + std::to_string(n));
    // The expected values come from the store and not from the atoms, which hold solution 1 after
    // the writing and are overwritten by the reader below.
    const float x = soluc(1, n), z = soluc(2, n);
    std::string text = read_file(Solution_File_Name(n));
    // The text is served to the reader as unit 1, without a file being opened by it.
    ASSERT_EQ(tavelox::textio::open_unit_text(1, text), 0);
    tavelox::strings::FindFMT_Start(0);
    int nat = 0;
    // The blocks are the single-pattern layout.
    const int npatt = job::Job().Sizes.NPATT;
    // The pattern count is lowered for the header alone and put back at once, because the job
    // itself has two patterns.
    job::Job().Sizes.NPATT = 1;
    control::Read_Phase_Header(kPhase, nat);
    job::Job().Sizes.NPATT = npatt;
    ASSERT_EQ(tavelox::strings::FindFMT_Error_Code, 0) << reader_messages();
    ASSERT_EQ(nat, 2);
    // The header returns the atom count through its argument; it is stored in the phase by hand
    // before the atoms are read.
    job::Phase(kPhase).Nat = nat;
    control::Read_Atom_Block(kPhase, nat);
    ASSERT_EQ(tavelox::strings::FindFMT_Error_Code, 0) << reader_messages();
    const auto& a = job::Atom(1);
    // Exact comparison works for x and z because 0.25, 0.375, 0.5 and 0.125 are exact in binary
    // and fit the five decimals of the file. The y of 0.147 is not exact in binary and is compared
    // within float rounding.
    EXPECT_EQ(a.P[0], x);
    EXPECT_EQ(a.P[2], z);
    EXPECT_FLOAT_EQ(a.P[1], 0.147f);
    EXPECT_EQ(a.Label, "Fe1");
    EXPECT_EQ(a.C[0], 11.0f);
    EXPECT_EQ(a.C[2], 21.0f);
    EXPECT_EQ(job::Atom(2).P[3], 1.2f);
    EXPECT_EQ(codes::Phase_Areas(kPhase).Phase_Name_Line, "Toy Fe-O phase");
    // Unit 1 is opened again for the second solution, so it is released at the end of the pass.
    tavelox::textio::close_unit(1);
    // The next file starts from the searched job again.
    job::Atom(1).M[0] = 1.0f, job::Atom(1).M[2] = 1.0f;
    job::Atom(1).N[0] = 1, job::Atom(1).N[2] = 2;
  }
}

// The file number has one digit, so solution 10 stays in the store but gets no file. The write
// order matters as well: ending at solution 1 leaves the best one in the atoms.
TEST_F(SolutionFiles, TenSolutionsGiveNineFiles) {
  job::Job().Control.Nsolu = 10;
  Clear_Solution_Store();
  for (int s = 1; s <= 10; ++s) {
    // Solution s has x = 0.05 s, so the value left in atom 1 tells which solution was written
    // last; 0.05 means the first.
    job::Atom(1).P[0] = 0.05f * static_cast<float>(s);
    Store_Solution(kPattern, s, s, kPhase, 0, 2, static_cast<float>(s), 0);
  }
  Write_Solution_Phase_Blocks(kPattern);
  for (int n = 1; n <= 9; ++n) EXPECT_TRUE(exists(Solution_File_Name(n))) << n;
  EXPECT_FALSE(exists(Solution_File_Name(10)));
  // Written from 9 down to 1.
  for (int n = 9; n >= 2; --n)
    EXPECT_LE(std::filesystem::last_write_time(Solution_File_Name(n)),
              std::filesystem::last_write_time(Solution_File_Name(n - 1)))
        << n;
  EXPECT_EQ(job::Atom(1).P[0], 0.05f);
}

// A run that keeps fewer solutions than Nsolu removes the files of the
// columns it did not fill (an earlier run's), and a missing one is no error.
TEST_F(SolutionFiles, UnfilledSolutionsLeaveNoFileOfAnEarlierRun) {
  // Four columns are asked for and one is filled, so 2, 3 and 4 are the ones whose files must be
  // absent afterwards.
  job::Job().Control.Nsolu = 4;
  Clear_Solution_Store();
  job::Atom(1).P[0] = 0.25f;
  Store_Solution(kPattern, 1, 1, kPhase, 0, 2, 12.5f, 0);
  for (int n : {2, 3}) std::ofstream(Solution_File_Name(n)) << "STALE\n";
  // Number 4 has no file beforehand, which covers the removal of something that is not there.
  std::remove(Solution_File_Name(4).c_str());
  Write_Solution_Phase_Blocks(kPattern);
  EXPECT_NE(read_file(Solution_File_Name(1)).find("==> Current R_Bragg:    12.50"), std::string::npos);
  for (int n : {2, 3, 4}) EXPECT_FALSE(exists(Solution_File_Name(n))) << n;
  // Neither the removals nor the missing file may put a message with a solution file's name before
  // the user.
  for (const auto& t : job::recording_front_end().texts()) EXPECT_EQ(t.find(".so"), std::string::npos) << t;
}

TEST_F(SolutionFiles, AFileThatCannotBeOpenedIsReportedAndTheOthersWritten) {
  // Solution 2's name is taken by a directory.
  const std::string blocked = Solution_File_Name(2);
  // A plain file of that name would make mkdir fail, so it is removed first.
  std::remove(blocked.c_str());
  ASSERT_EQ(std::system(("mkdir -p '" + blocked + "'").c_str()), 0);
  Write_Solution_Phase_Blocks(kPattern);
  // Solution 2 is handled before solution 1, so the existence of this file shows that the failure
  // did not end the loop.
  EXPECT_TRUE(exists(Solution_File_Name(1)));
  bool reported = false;
  // The message has to contain the full file name, so that the user can tell which solution was
  // not written.
  for (const auto& t : job::recording_front_end().texts())
    reported = reported || t.find(blocked) != std::string::npos;
  EXPECT_TRUE(reported);
  // The directory is empty, as rmdir requires; the name is free again before the folder is
  // removed.
  std::system(("rmdir '" + blocked + "'").c_str());
}

// Lines with a colon take the domains in order, and the text after the colon is replaced by the
// population and its codeword. The first line gets domain 1 (0.6), the second has no colon and
// uses up none, so the third gets domain 2 (0.4). The lower-case keyword counts too and keeps its
// case.
TEST_F(SolutionFiles, MagdomLinesWithAndWithoutColon) {
  auto& ca = codes::Phase_Areas(kPhase);
  ca.Command_Line_Count = 3;
  ca.Phase_Command_Lines[0] = "MAGDOM  1 0 0  0 1 0  0 0 1 : 0.3 0.0";
  ca.Phase_Command_Lines[1] = "MAGDOM  -1 0 0  0 -1 0  0 0 -1";  // no colon: unchanged, no domain
  ca.Phase_Command_Lines[2] = "magdom  0 1 0  1 0 0  0 0 1 : old values";
  job::Phase(kPhase).MagDom_Set = 1;
  ca.Domains.N_Domains = 2;
  // Parameter 4 with multipliers 1 and -1: codewords 41 and -41.
  ca.Domains.Pop[0][0] = {0.6f, 41.0f, 4.0f, 1.0f};
  ca.Domains.Pop[1][0] = {0.4f, -41.0f, 4.0f, -1.0f};
  Write_Solution_Phase_Blocks(kPattern);
  const std::string text = read_file(Solution_File_Name(1));
  // Command lines keep their 132 characters.
  EXPECT_NE(text.find("\nMAGDOM  -1 0 0  0 -1 0  0 0 -1" + std::string(102, ' ') + "\n"), std::string::npos) << text;
  EXPECT_NE(trimmed_text(text).find("!\nCOMMANDS\n"
                                    "MAGDOM  1 0 0  0 1 0  0 0 1 :   0.60000   41.00\n"
                                    "MAGDOM  -1 0 0  0 -1 0  0 0 -1\n"
                                    "magdom  0 1 0  1 0 0  0 0 1 :   0.40000  -41.00\n"
                                    "END COMMANDS\n!Nat"),
            std::string::npos)
      << text;
  // The stored command lines are not rewritten.
  EXPECT_EQ(ca.Phase_Command_Lines[2], "magdom  0 1 0  1 0 0  0 0 1 : old values");
}

TEST_F(SolutionFiles, MoreLineAndOperatorBlock) {
  auto& pc = job::Phase(kPhase);
  // This flag brings in the Jvi line, and Isy = 1 below brings in the operator block; the golden
  // block with both at zero has neither.
  pc.More = 1;
  pc.Jvi = 3;
  pc.Isy = 1;
  pc.Laue = 3;
  auto& pp = job::Phase_Pattern(kPhase, kPattern);
  pp.Rmub = 3.0f;
  pp.Jtyp = -1;
  Write_Solution_Phase_Blocks(kPattern);
  const std::string text = read_file(Solution_File_Name(1));
  EXPECT_NE(text.find("!\n!Jvi Jdi Hel Sol Mom Ter  Brind   RMua    RMub    RMuc   Jtyp\n"
                      "   3   0   0   0   0   0  0.0000  1.0000  3.0000  0.0000  -1\n!\n"),
            std::string::npos)
      << text;
  // P 1 21/c 1 has four operators: the two listed here and their images under the inversion, which
  // Cen = 2 stands for.
  EXPECT_NE(text.find("P 1 21/c 1               <--Space group symbol\n!Nsym Cen Laue MagMat\n   2   2   3   0\n"
                      "!S11 S12 S13     T1        S21 S22 S23     T2    S31 S32 S33       T3\n"
                      "   1   0   0    0.000000   0   1   0    0.000000   0   0   1    0.000000\n"
                      "  -1   0   0    0.000000   0   1   0    0.500000   0   0  -1    0.500000\n!Atom"),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace refine::search::test

namespace refine::search::test {
namespace {

// One kind of phase, chosen by Jbt and Isy, and the lines its atoms must give. The lines have to
// follow one another in the file without a gap, since they are joined before the search.
struct Layout_Case {
  std::string name;
  int jbt, isy;
  std::vector<std::string> lines;  // in the file in this order, trailing blanks dropped
};
// GoogleTest finds this by argument-dependent lookup and prints the name in place of the raw bytes
// of the case.
void PrintTo(const Layout_Case& c, std::ostream* os) { *os << c.name << " (Jbt " << c.jbt << ")"; }
class AtomLayouts : public SolutionFiles, public ::testing::WithParamInterface<Layout_Case> {};

TEST_P(AtomLayouts, AtomLinesByPhaseKind) {
  const Layout_Case& c = GetParam();
  auto& pc = job::Phase(kPhase);
  pc.Jbt = c.jbt;
  pc.Isy = c.isy;
  // One atom is enough for a layout; O1 is left out of the block.
  pc.Nat = 1;
  auto& a = job::Atom(1);
  a.Mag = 1;
  a.Vek = 0;
  a.N_t = 1;
  // Slots 6 to 15 get 0.5, 1.0 and so on up to 5.0, so a number in the text identifies its slot.
  // Slot 12 would be 3.5 and is then set to 0.1, the MagPh value, which the moments layout prints
  // last, after slots 13 to 15 (4.0, 4.5, 5.0).
  for (int s = 6; s <= 15; ++s) a.P[static_cast<std::size_t>(s - 1)] = 0.5f * static_cast<float>(s - 5);
  a.P[11] = 0.1f;
  Write_Solution_Phase_Blocks(kPattern);
  const std::string text = trimmed_text(read_file(Solution_File_Name(1)));
  std::string joined;
  for (const auto& l : c.lines) joined += l + "\n";
  EXPECT_NE(text.find(joined), std::string::npos) << text;
}
// The sign of Jbt switches between Cartesian-style and polar headings, and Isy = -2 turns the
// moment columns into C1 to C9 at the same Jbt. Cases with headings only leave the number lines
// unchecked. The names become part of the test names, so they must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Kinds, AtomLayouts,
    ::testing::Values(
        Layout_Case{"form_factor_type",
                    10,
                    0,
                    {"!Atom   Typ    Mag Vek      X         Y         Z       Biso      Occ    N_type",
                     "!Line below:Codes",
                     "!       Rx       Ry        Rz        Ix        Iy        Iz      MagPh",
                     "!Line below:Codes or...",
                     "!    beta11   beta22   beta33   beta12   beta13   beta23  /Line below:Codes",
                     "Fe1    Fe        1  0    0.25000   0.14700   0.37500   0.80000   1.00000    1",
                     "                           11.00      0.00     21.00      0.00      0.00",
                     "   0.50000   1.00000   1.50000   2.00000   2.50000   3.00000   0.10000 <-MagPar",
                     "      0.00      0.00      0.00      0.00      0.00      0.00      0.00"}},
        Layout_Case{"polar_form_factor_type",
                    -10,
                    0,
                    {"!       Rm      Rphi   Rtheta        Im       Rphi     Rtheta      MagPh",
                     "!Line below:Codes or..."}},
        Layout_Case{"moments",
                    1,
                    0,
                    {"!Atom   Typ  Mag Vek    X      Y      Z       Biso   Occ      Rx      Ry      Rz",
                     "!       Ix     Iy     Iz    beta11  beta22  beta33   MagPh",
                     "Fe1    Fe    1  0  0.25000 0.14700 0.37500 0.80000 1.00000   0.500   1.000   1.500",
                     "                     11.00    0.00   21.00    0.00    0.00    0.00    0.00    0.00",
                     "     2.000   2.500   3.000   4.000   4.500   5.000 0.10000",
                     "      0.00    0.00    0.00    0.00    0.00    0.00    0.00"}},
        Layout_Case{"basis_functions",
                    1,
                    -2,
                    {"!Atom   Typ  Mag Vek    X      Y      Z       Biso   Occ      C1      C2      C3",
                     "!       C4     C5     C6      C7      C8      C9     MagPh"}},
        Layout_Case{"polar_moments",
                    -1,
                    0,
                    {"!Atom   Typ  Mag Vek    X      Y      Z       Biso   Occ      Rm      Rphi  Rtheta",
                     "!       Im   Iphi   Itheta  beta11  beta22  beta33   MagPh"}},
        Layout_Case{"user_cone",
                    5,
                    0,
                    {"!Atom   Typ  Mag Vek    X      Y      Z       Biso   Occ      Mom     Phic   Phase",
                     "!     Phi & Theta  of Cone-axis + unused params"}}),
    [](const auto& p) { return p.param.name; });

}  // namespace
}  // namespace refine::search::test

namespace refine::search::test {
namespace {

// The angles are written in degrees: 0.5 rad becomes 28.648 and 0.25 rad 14.324. Solution 2 is
// written first, so angles left in degrees after it would be converted again for file 1, to about
// 1641.
TEST_F(SolutionFiles, RigidGroupRecordsOfTheControlFileWriterLeaveTheJobInRadians) {
  auto& pc = job::Phase(kPhase);
  pc.Jbt = 4;
  pc.Nat = 1;
  auto& a = job::Atom(1);
  a.Vek = 1;  // DEG: a group whose angles are held in radians
  a.Mag = 0;  // KIND
  a.P[6] = 0.5f, a.P[7] = 0.25f, a.P[14] = 1.0f;
  // A copy of the whole parameter array, compared exactly below: the values must come back bit for
  // bit, without the rounding of a conversion there and back.
  const auto before = a.P;
  Write_Solution_Phase_Blocks(kPattern);
  std::vector<std::string> texts;
  for (int n : {1, 2}) texts.push_back(trimmed_text(read_file(Solution_File_Name(n))));
  for (const std::string& t : texts) {
    EXPECT_NE(t.find("!Atom   Typ       x        y        z         B      Occ       P6     THETA     PHI  Spc"),
              std::string::npos)
        << t;
    // 0.5 rad in degrees in both files: the conversion is made once per file.
    EXPECT_NE(t.find(" 28.648   14.324  0\n                 11.00     0.00    21.00"), std::string::npos) << t;
  }
  EXPECT_EQ(job::Atom(1).P[6], before[6]);
  EXPECT_EQ(job::Atom(1).P[7], before[7]);
  EXPECT_EQ(job::Atom(1).P[14], before[14]);
  // The atoms hold solution 1 all the same.
  EXPECT_EQ(job::Atom(1).P[0], soluc(1, 1));
}

}  // namespace
}  // namespace refine::search::test
