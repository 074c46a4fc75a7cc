// The input directives (fields set or exact messages), the reflection and
// atoms readers and the grid rules of fourier.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "test_densmap_support.h"

namespace test_densmap_input {

using densmap::Density_Map_Job;
using densmap::Vec3;
using densmap::Density_Map_Job_Type;
using test_densmap_support::read_input;
using test_densmap_support::read_job;

// Feeds directives, reflection lists and atom lists to the fourier reader and compares the job
// fields and listing text with expected values. The readers leave their result in one shared job,
// reached through Density_Map_Job(), and hand back the listing as a string, so a test inspects the
// job before another read replaces it. Directives and grid rules are tables of cases run by
// parameterised tests, while the file readers get small files written to a scratch folder and
// named in a job text. The grid cases skip the reader and fill the job by hand before Choose_Grid.
struct Directive_Case {
  // Becomes the name of the generated test, so it must be unique in the table and hold letters and
  // digits, without blanks or punctuation.
  const char* name;
  std::string input;
  std::string message;  // expected error line; empty: no error
  // May be nullptr when the message says enough. It also runs for rows that expect an error, so it
  // can show which fields were set before the failure.
  std::function<void(const Density_Map_Job_Type&)> check;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Directive_Case. Without it a failing row would be printed as raw bytes.
void PrintTo(const Directive_Case& c, std::ostream* os) { *os << c.name; }

// Cell and space group for the atom rows. P 21 21 21 has four general positions, which is where
// the Mult of 4 in AtomLabelCutToFour comes from.
const std::string kBase = "cell 5 6 7 90 90 90\nspgr P 21 21 21\n";

// One row is one separate read. A new directive rule is covered by adding a row here; the message
// is given without its " => Message Error: " prefix and without the line end, which the test adds.
std::vector<Directive_Case> directive_cases() {
  return {
      {"TitleKeptAsTyped", "Title  My Map ONE\n", "",
       [](const auto& j) {
         // The keyword may be in mixed case, the two blanks after it are dropped, and the case of
         // the title itself is kept.
         EXPECT_EQ(j.Map_Title, "My Map ONE");
         EXPECT_EQ(j.Title_Given, 1);
       }},
      {"TitleDefault", "titl\n", "",
       [](const auto& j) { EXPECT_EQ(j.Map_Title, " !****  Fourier Maps Calculations Program ****!"); }},
      {"CellFiveNumbers", "cell 5 6 7 90 90\n", "Cell Parameters in Input File", nullptr},
      // A negative length would turn the volume and every density over.
      {"CellNegativeLength", "cell 7.1 8.3 -7.7 90 104.5 90\n", "Cell Parameters in Input File", nullptr},
      {"F000Alone", "f000\n", "",
       [](const auto& j) {
         // With no numbers the scale has to be 1 and not 0, so that it stays neutral as a factor.
         EXPECT_EQ(j.F000, 0.0f);
         EXPECT_EQ(j.Scale, 1.0f);
       }},
      {"F000Two", "f000 120 2.5\n", "",
       [](const auto& j) {
         // The order on the line is F000 first and scale second: 120 goes to F000 and 2.5 to
         // Scale.
         EXPECT_EQ(j.F000, 120.0f);
         EXPECT_EQ(j.Scale, 2.5f);
       }},
      {"F000Three", "f000 1 2 3\n", "F000 Parameters in Input File", nullptr},
      {"HallSymbolNotCut", "spgr P 61 2 (0 0 -1)\n", "",
       [](const auto& j) {
         // The symbol holds blanks and a bracketed part. Group 178 (P 61 2 2) comes out when the
         // rest of the line is taken as the symbol, not just its first words.
         EXPECT_EQ(j.Space_Group.Group_Number, 178);
         EXPECT_EQ(j.Spg_Symbol, "P 61 2 (0 0 -1)");
       }},
      {"AtomLabelNumber", kBase + "atom 12 0.1 0.2 0.3\n", "Name of the atom not found", nullptr},
      {"AtomTwoCoordinates", kBase + "atom Fe1 0.1 0.2\n", "Coordinates of the atom are wrong", nullptr},
      {"AtomLabelCutToFour", kBase + "atom Oxygen7 0.1 0.2 0.3\n", "",
       [](const auto& j) {
         // An ASSERT, because the lines below index Atom[0] and must not run on an empty list.
         ASSERT_EQ(j.Atoms.Num_Atoms, 1);
         EXPECT_EQ(j.Atoms.Atom[0].Lab.trimmed(), "Oxyg");
         // (0.1, 0.2, 0.3) is a general position of P 21 21 21, so the multiplicity is the full 4.
         // No occupancy is typed, and it reads as 1.
         EXPECT_EQ(j.Atoms.Atom[0].Mult, 4);
         EXPECT_FLOAT_EQ(j.Atoms.Atom[0].Occ, 1.0f);
       }},
      {"FourUserIsAabb", "four user\n", "", [](const auto& j) { EXPECT_EQ(j.Fourier_Type, 6); }},
      {"FourPattersonFcsq", "Fourier patterson fcsq\n", "", [](const auto& j) { EXPECT_EQ(j.Fourier_Type, 5); }},
      {"FourPattersonAlone", "four patterson\n", "Patterson type wrong", nullptr},
      {"FourUnknown", "four phases\n", "Fourier Synthesis Type Wrong", nullptr},
      {"FourMemMissing", "four fobs sflist mem NoSuch.File\n", "File with Maximum Entropy Density doesn't exist!",
       [](const auto& j) {
         // The row fails on the file that does not exist, yet the name keeps its upper and lower
         // case and the sflist word before it has taken effect.
         EXPECT_EQ(j.MEM_File, "NoSuch.File");
         EXPECT_TRUE(j.Sflist_Flag);
       }},
      {"TranNineNumbers", "tran matr 1 2 3 4 5 6 7 8 9\n", "",
       [](const auto& j) {
         // The nine numbers fill the matrix row by row, so the fourth one lands in [1][0]. Filled
         // by columns, that element would be 2.
         EXPECT_EQ(j.U_Matrix[1][0], 4.0f);
         EXPECT_EQ(j.U_Matrix[2][2], 9.0f);
       }},
      {"TranThreeLines", "tran matr\n 1 0 0\n0 2 0\n 0 0 3\n", "",
       [](const auto& j) {
         // With nothing after "matr" the next three lines give one row apiece, leading blanks
         // allowed. The diagonal 1, 2, 3 shows that the rows keep their order.
         EXPECT_EQ(j.U_Matrix[1][1], 2.0f);
         EXPECT_EQ(j.U_Matrix[2][2], 3.0f);
       }},
      {"TranOtherWord", "tran other\n", "",
       [](const auto& j) {
         // An unknown word after "tran" is no error: the transformation counts as given while the
         // matrix stays zero.
         EXPECT_EQ(j.Transform_Given, 1);
         EXPECT_EQ(j.U_Matrix[0][0], 0.0f);
       }},
      {"TranShortRow", "tran matr 1 0 0\n0 1\n", "Invalid format for transformation U matrix", nullptr},
      {"TranFiveNumbers", "tran matr 1 2 3 4 5\n", "In U transformation matrix", nullptr},
      {"ReflSranSorted", "refl sran 0.6 0.1\n", "",
       [](const auto& j) {
         // Of 0.6 and 0.1 the larger value, typed first here, is the upper limit.
         EXPECT_EQ(j.S_Max, 0.6f);
         EXPECT_EQ(j.S_Min, 0.1f);
       }},
      {"ReflSranOne", "refl sran 0.6\n", "You must write the values for (Smax-Smin) range", nullptr},
      {"ReflOtherWord", "refl dmin 1\n", "In reflections limits", nullptr},
      {"GridWrongCount", "grid 32 32\n", "In Grid values", nullptr},
      {"FormColumns", "form h k l a b fo\n", "",
       [](const auto& j) {
         // Columns are counted from 1 and 0 stands for a column that the line does not name. In "h
         // k l a b fo" the words a, b and fo are the fourth, fifth and sixth, hence 6 for Col_Fo,
         // 4 for Col_A and 5 for Col_B.
         EXPECT_EQ((std::vector<int>{j.Col_H, j.Col_K, j.Col_L, j.Col_Fo, j.Col_Fc, j.Col_Sigma, j.Col_Phase, j.Col_A, j.Col_B}),
                   (std::vector<int>{1, 2, 3, 6, 0, 0, 0, 4, 5}));
       }},
      {"FormWordF", "form h k l f\n", "In the format instructions", nullptr},
      {"FileBinNoDot", "file bin Mymap\n", "",
       [](const auto& j) {
         // A name without a dot gets ".bin". The rows below show that dots in the folder part do
         // not count, so "../maps.v2/Mymap" still gets the ending while "Mymap.map" keeps its own.
         EXPECT_EQ(j.Binary_File, "Mymap.bin");
         EXPECT_EQ(j.Binary_Output, 1);
       }},
      {"FileBinQuotedName", "file bin \"my map.bin\"\n", "",
       [](const auto& j) { EXPECT_EQ(j.Binary_File, "my map.bin"); }},
      {"FileBinNoDotInADottedFolder", "file bin ../maps.v2/Mymap\n", "",
       [](const auto& j) { EXPECT_EQ(j.Binary_File, "../maps.v2/Mymap.bin"); }},
      {"FileBinNoDotUpAFolder", "file bin ../Mymap\n", "",
       [](const auto& j) { EXPECT_EQ(j.Binary_File, "../Mymap.bin"); }},
      {"FileBinOwnDotInADottedFolder", "file bin /home/j.doe/Mymap.map\n", "",
       [](const auto& j) { EXPECT_EQ(j.Binary_File, "/home/j.doe/Mymap.map"); }},
      {"FileBinaryWord", "file binary\n", "In File command...", nullptr},
      {"FileFouMissing", "file fou Missing.fou\n", "Opening the HKL - F's Data File: Missing.fou", nullptr},
      {"ScanNoNumber", "scan\n", "You need indicate the number of peaks to found...", nullptr},
      {"ListAtomThenDist", "list atom\nlist dist\n", "",
       [](const auto& j) {
         // The second list line must not undo the first, and 3 is the mode with both given. The
         // distances were not typed, so they read 1.0 and 2.5.
         EXPECT_EQ(j.List_Mode, 3);
         EXPECT_EQ(j.Dist_Min, 1.0f);
         EXPECT_EQ(j.Dist_Max, 2.5f);
       }},
      {"ListDistOneNumber", "list dist 3\n", "In List Dist values", nullptr},
      {"ListDistThree", "list dist 3.2 0.9 100\n", "",
       [](const auto& j) {
         // The two distances are put in order: 3.2 is typed first but becomes the maximum, and 0.9
         // the minimum. The third number is stored apart from them.
         EXPECT_FLOAT_EQ(j.Dist_Min, 0.9f);
         EXPECT_FLOAT_EQ(j.Dist_Max, 3.2f);
         EXPECT_EQ(j.Dist_Extra, 100.0f);
       }},
      {"EndsIsUnknown", "ends\n", "Unknown command name: ends", nullptr},
      {"EndStopsReading", "end\nbogus line\n", "", nullptr},
  };
}

// An empty fixture that carries the parameter type. The instantiation prefix names its suite
// Table/Directives, so the plain TEST(Directives, ...) cases below do not clash with it.
class Directives : public ::testing::TestWithParam<Directive_Case> {};

TEST_P(Directives, SetFieldsOrRefuseWithTheMessage) {
  const Directive_Case& c = GetParam();
  // The read has to come first, since it fills the shared job that the reference on the next line
  // looks at.
  const std::string listing = read_input(c.input);
  const Density_Map_Job_Type& job = Density_Map_Job();
  if (c.message.empty()) {
    EXPECT_FALSE(job.Job_Error) << listing;
  } else {
    EXPECT_TRUE(job.Job_Error);
    // The prefix in front and the line end behind make this a match of the whole line: a message
    // with extra words after the expected ones fails.
    EXPECT_NE(listing.find(" => Message Error: " + c.message + "\n"), std::string::npos) << listing;
    // An error must also tell its place in the input. The line number is left open, because rows
    // built on kBase fail further down than the others.
    EXPECT_NE(listing.find(" => In file job.inp, line "), std::string::npos) << listing;
  }
  // Calling an empty std::function would throw, so rows with nullptr are passed over here.
  if (c.check) c.check(job);
}

INSTANTIATE_TEST_SUITE_P(Table, Directives, ::testing::ValuesIn(directive_cases()),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// One atom more than the 800 that fit: the last is dropped with a notice and the job goes on
// without an error.
TEST(Directives, EightHundredAtomsThenTheCapacityMessage) {
  std::string input = kBase;
  // The labels run through C0 to C9 again and again at the same coordinates, so this also shows
  // that repeated atoms are counted and not merged.
  for (int i = 0; i < 801; ++i) input += "atom C" + std::to_string(i % 10) + " 0.1 0.2 0.3\n";
  const std::string listing = read_input(input);
  EXPECT_FALSE(Density_Map_Job().Job_Error);
  EXPECT_EQ(Density_Map_Job().Atoms.Num_Atoms, 800);
  EXPECT_NE(listing.find(" => You have exceeded the maximum number of atoms, skipping..."), std::string::npos);
}

// A reflection file alone gives state 1, as the long path test below checks, and both files
// together give 3 whichever line comes first.
TEST(Directives, FileAtomAndFouInEitherOrderGiveState3) {
  const auto dir = test_densmap_support::scratch("state3");
  // Both files are written before the read, because "file fou" with a file that does not exist is
  // refused while the line is read.
  test_densmap_support::write_text_file(dir / "a.atm", "Fe1 0.1 0.2 0.3\n");
  test_densmap_support::write_text_file(dir / "a.fou", "1 0 0 10 10 0\n");
  const std::string atm = (dir / "a.atm").string();
  const std::string fou = (dir / "a.fou").string();
  // This read says "atoms" and the next one "atom"; both spellings must work.
  read_input("file atoms " + atm + "\nfile fou " + fou + "\n");
  EXPECT_EQ(Density_Map_Job().Input_Files_State, 3);
  read_input("file fou " + fou + "\nfile atom " + atm + "\n");
  EXPECT_EQ(Density_Map_Job().Input_Files_State, 3);
  EXPECT_EQ(Density_Map_Job().Atoms_File, atm);
}

// The window program writes the reflection file's whole path on its file
// line: a path past the 80 columns of the other lines is read whole.
TEST(Directives, FileLineLongerThanTheOtherLinesKeepsItsPath) {
  const auto dir = test_densmap_support::scratch("long_path");
  const std::filesystem::path folder =
      dir / "a_rather_long_folder_name_for_the_reflections_of_a_study" / "of_one_sample";
  std::filesystem::create_directories(folder);
  test_densmap_support::write_text_file(folder / "reflections.fou", "1 0 0 10 10 0\n");
  const std::string fou = (folder / "reflections.fou").string();
  // Guards the test itself: the nine characters of "file fou " plus the path must pass 80, or a
  // reader that cuts lines at 80 columns would go unnoticed.
  ASSERT_GT(fou.size() + 9, 80u);
  const std::string listing = read_input("file fou " + fou + "\n");
  EXPECT_FALSE(Density_Map_Job().Job_Error) << listing;
  EXPECT_EQ(Density_Map_Job().Reflection_File, fou);
  EXPECT_EQ(Density_Map_Job().Input_Files_State, 1);
}

// ---------------------------------------------------------------------------
// Reflection and atoms files
// ---------------------------------------------------------------------------

std::string job_text(const std::filesystem::path& fou, const std::string& extra = "") {
  // In a 10 A cube sin(theta)/lambda of (h 0 0) is h/20, which keeps expected limits easy to work
  // out by hand. The extra directives follow the file line and must bring their own line ends.
  return "cell 10 10 10 90 90 90\nspgr P 1\nfour fobs\nfile fou " + fou.string() + "\n" + extra;
}

// Two ways to end a list early. In the first file four reflections precede "Phase 2" and (5 0 0)
// after it is not read; in the second the triple 0 0 0 stops the reading before (2 0 0).
TEST(ReflectionFile, PhaseLineAndZeroTripleEndTheList) {
  const auto dir = test_densmap_support::scratch("phase_end");
  // A "Phase" title among the first five counted lines is read over; the one after them ends the list.
  test_densmap_support::write_text_file(dir / "a.fou",
                                        "Phase 1\n h k l fo fc ph\n! comment\n1 0 0 10 10 -30\n2 0 0 5 5 360\n"
                                        "3 0 0 4 4 0\n0 1 0 3 3 0\n Phase 2\n5 0 0 1 1 0\n");
  read_job(job_text(dir / "a.fou"));
  ASSERT_FALSE(Density_Map_Job().Job_Error);
  ASSERT_EQ(Density_Map_Job().Refl_Count, 4);
  // Phases are brought into the range from 0 up to but not including 360: -30 becomes 330, and 360
  // becomes 0 in the next check.
  EXPECT_FLOAT_EQ(Density_Map_Job().Refl[0].Phase, 330.0f);
  EXPECT_FLOAT_EQ(Density_Map_Job().Refl[1].Phase, 0.0f);
  test_densmap_support::write_text_file(dir / "b.fou", "1 0 0 10 10 0\n0 0 0 0 0 0\n2 0 0 5 5 0\n");
  read_job(job_text(dir / "b.fou"));
  EXPECT_EQ(Density_Map_Job().Refl_Count, 1);
}

// With columns a and b the amplitude is sqrt(a*a + b*b) and the phase is the angle of (a, b): (0,
// 3) gives 3 and 90 degrees, (-1, 0) gives 1 and 180 degrees.
TEST(ReflectionFile, ColumnsAFromBAndMsfSigns) {
  const auto dir = test_densmap_support::scratch("ab");
  test_densmap_support::write_text_file(dir / "a.fou", "1 0 0 0 3 7\n2 0 0 -1 0 8\n");
  read_job(job_text(dir / "a.fou", "form h k l a b fo\n"));
  ASSERT_EQ(Density_Map_Job().Refl_Count, 2);
  EXPECT_FLOAT_EQ(Density_Map_Job().Refl[0].Fc, 3.0f);
  EXPECT_FLOAT_EQ(Density_Map_Job().Refl[0].Phase, 90.0f);
  EXPECT_FLOAT_EQ(Density_Map_Job().Refl[1].Fc, 1.0f);
  EXPECT_FLOAT_EQ(Density_Map_Job().Refl[1].Phase, 180.0f);
  test_densmap_support::write_text_file(dir / "b.fou", "1 0 0 -12.5 0 45\n");
  Density_Map_Job();
  // With "msf" the sign of the amplitude carries the phase: -12.5 is stored as 12.5 with phase
  // 180, and the 45 at the end of the line does not become the phase.
  read_job("cell 10 10 10 90 90 90\nspgr P 1\nfour fobs msf\nfile fou " + (dir / "b.fou").string() + "\n");
  ASSERT_EQ(Density_Map_Job().Refl_Count, 1);
  EXPECT_FLOAT_EQ(Density_Map_Job().Refl[0].Fo, 12.5f);
  EXPECT_FLOAT_EQ(Density_Map_Job().Refl[0].Phase, 180.0f);
}

TEST(ReflectionFile, FourShortLinesFailNamingFileAndLine) {
  const auto dir = test_densmap_support::scratch("short");
  test_densmap_support::write_text_file(dir / "a.fou", "title\nheads\n1 0 0 10 10 0\nmore\n1 2\n");
  const std::string listing = read_job(job_text(dir / "a.fou"));
  EXPECT_TRUE(Density_Map_Job().Job_Error);
  EXPECT_NE(listing.find(" => Message Error: In the Reflections File...\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("a.fou, line 5"), std::string::npos) << listing;
  EXPECT_EQ(Density_Map_Job().Refl_Count, 1);  // kept for the listing
}

// A reflection file that gives no reflection, empty or of headings only, is
// told by its name and its last line.
TEST(ReflectionFile, NoReflectionReadNamesTheFile) {
  const auto dir = test_densmap_support::scratch("empty");
  struct Empty_Case {
    const char* name;
    const char* text;
    // File name and number of the last line read, which is 0 for an empty file.
    const char* where;
  };
  for (const Empty_Case& c :
       {Empty_Case{"empty", "", "a.fou, line 0"}, Empty_Case{"headings only", "title\nheads\n", "a.fou, line 2"}}) {
    SCOPED_TRACE(c.name);
    // The same file is overwritten in each round, so the two cases differ in content alone and not
    // in name.
    test_densmap_support::write_text_file(dir / "a.fou", c.text);
    const std::string listing = read_job(job_text(dir / "a.fou"));
    EXPECT_TRUE(Density_Map_Job().Job_Error);
    EXPECT_NE(listing.find(" => Message Error: No reflection read from the Reflections File\n"), std::string::npos)
        << listing;
    EXPECT_NE(listing.find(c.where), std::string::npos) << listing;
  }
}

TEST(ReflectionFile, LimitNotGivenTakesTheDataBound) {
  const auto dir = test_densmap_support::scratch("window");
  test_densmap_support::write_text_file(dir / "a.fou", "1 0 0 10 10 0\n5 0 0 10 10 0\n7 0 0 10 10 0\n");
  // "refl sigm" sets no resolution limit, so both come from the data: (1 0 0) gives 1/20 = 0.05
  // and (7 0 0) gives 7/20 = 0.35.
  read_job(job_text(dir / "a.fou", "refl sigm 1\n"));
  EXPECT_FLOAT_EQ(Density_Map_Job().S_Min, 0.05f);
  EXPECT_FLOAT_EQ(Density_Map_Job().S_Max, 0.35f);
  // A typed limit inside the data range stays as it is; the 0.9 of the next read lies past the
  // data and is brought down to 0.35.
  read_job(job_text(dir / "a.fou", "refl smax 0.3\n"));
  EXPECT_FLOAT_EQ(Density_Map_Job().S_Max, 0.3f);
  read_job(job_text(dir / "a.fou", "refl smax 0.9\n"));
  EXPECT_FLOAT_EQ(Density_Map_Job().S_Max, 0.35f);
}

// Lines written (3i4, 2f30.5, f15.4) are 87 characters long: the first
// phase straddles column 80 ("1" in it) and the second starts past it. Both
// are read whole, and the map is the one of the same list in 80 columns.
TEST(ReflectionFile, LinesWiderThanEightyColumnsAreReadWhole) {
  const auto dir = test_densmap_support::scratch("wide");
  const std::string wide = std::string("   1   0   0") + std::string(22, ' ') + "10.00000" + std::string(22, ' ') +
                           "10.00000" + std::string(7, ' ') + "180.0000\n   0   1   0" + std::string(23, ' ') +
                           "5.00000" + std::string(23, ' ') + "5.00000" + std::string(8, ' ') + "90.0000\n";
  // This check and the next pin the layout, since a wrong count of blanks would quietly move the
  // phases back inside 80 columns.
  ASSERT_EQ(wide.find('\n'), 87u);
  ASSERT_EQ(wide.find("180.0000"), 79u);
  test_densmap_support::write_text_file(dir / "wide.fou", wide);
  test_densmap_support::write_text_file(dir / "narrow.fou", "1 0 0 10 10 180\n0 1 0 5 5 90\n");
  std::vector<std::vector<float>> maps;
  for (const char* name : {"wide.fou", "narrow.fou"}) {
    SCOPED_TRACE(name);
    const std::string listing = read_job(job_text(dir / name, "grid 8 8 8\n"));
    ASSERT_FALSE(Density_Map_Job().Job_Error) << listing;
    ASSERT_EQ(Density_Map_Job().Refl_Count, 2);
    EXPECT_FLOAT_EQ(Density_Map_Job().Refl[0].Phase, 180.0f);
    EXPECT_FLOAT_EQ(Density_Map_Job().Refl[1].Phase, 90.0f);
    densmap::Calc_Fourier_Map();
    ASSERT_FALSE(Density_Map_Job().Job_Error);
    // Stores a copy, because the next round reads a new job into the same place.
    maps.push_back(Density_Map_Job().Density);
  }
  // Exact comparison of floats is right here: equal input values go through the same arithmetic on
  // the same 8 x 8 x 8 grid.
  EXPECT_EQ(maps[0], maps[1]);
}

// An atom line wider than 80 columns keeps its last coordinate.
TEST(AtomsFile, LineWiderThanEightyColumnsIsReadWhole) {
  const auto dir = test_densmap_support::scratch("wide_atm");
  // Label and blanks take 63 characters and the first two coordinates 16 more, so the third begins
  // in column 80. Cut there, 0.30000 would read as 0.
  test_densmap_support::write_text_file(dir / "w.atm", "Fe1" + std::string(60, ' ') + "0.10000 0.20000 0.30000\n");
  test_densmap_support::write_text_file(dir / "a.fou", "1 0 0 10 10 0\n");
  // The reflection file plays no part in what is tested, but a job without one is refused.
  const std::string listing = read_job("cell 5 5 5 90 90 90\nspgr P 1\nfour fobs\nfile atom " +
                                       (dir / "w.atm").string() + "\nfile fou " + (dir / "a.fou").string() + "\n");
  ASSERT_FALSE(Density_Map_Job().Job_Error) << listing;
  ASSERT_EQ(Density_Map_Job().Atoms.Num_Atoms, 1);
  EXPECT_EQ(Density_Map_Job().Atoms.Atom[0].X, (Vec3<float>{0.1f, 0.2f, 0.3f}));
}

TEST(AtomsFile, TitleLineFailsAndOccupancyComesFromTheSite) {
  const auto dir = test_densmap_support::scratch("atm");
  // Unlike a reflection file, an atoms file may not open with a title: "My" is taken as the label
  // and "atoms" is no coordinate.
  test_densmap_support::write_text_file(dir / "t.atm", "My atoms\nFe1 0 0 0\n");
  test_densmap_support::write_text_file(dir / "a.fou", "1 0 0 10 10 0\n");
  std::string listing = read_job("cell 5 5 5 90 90 90\nspgr P 2\nfour fobs\nfile atom " + (dir / "t.atm").string() + "\n");
  EXPECT_NE(listing.find(" => Message Error: In coordinates of the atom\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("t.atm, line 1"), std::string::npos) << listing;
  // P 2: general multiplicity 2; (0, y, 0) lies on the twofold axis.
  test_densmap_support::write_text_file(dir / "g.atm", "Fe1 0.1 0.2 0.3 0.5\nO1 0 0.3 0\n");
  listing = read_job("cell 5 5 5 90 90 90\nspgr P 2\nfour fobs\nfile atom " + (dir / "g.atm").string() +
                     "\nfile fou " + (dir / "a.fou").string() + "\n");
  ASSERT_FALSE(Density_Map_Job().Job_Error) << listing;
  ASSERT_EQ(Density_Map_Job().Atoms.Num_Atoms, 2);
  // Occupancy is site multiplicity over general multiplicity: 2/2 = 1 for Fe1, whatever the 0.5
  // typed on its line, and 1/2 for O1 on the axis.
  EXPECT_FLOAT_EQ(Density_Map_Job().Atoms.Atom[0].Occ, 1.0f);
  EXPECT_FLOAT_EQ(Density_Map_Job().Atoms.Atom[1].Occ, 0.5f);
}

// The first three jobs also lack a reflection file, yet they are told about the earlier gap. The
// order checked is cell, space group, synthesis type, reflection file.
TEST(ReadReflectionsAndAtoms, CompletenessChecksInOrder) {
  EXPECT_NE(read_job("spgr P 1\nfour fobs\n").find("You must provide cell parameters"), std::string::npos);
  EXPECT_NE(read_job("cell 5 5 5 90 90 90\nfour fobs\n").find("You must provide the symbol of the Space Group"),
            std::string::npos);
  EXPECT_NE(read_job("cell 5 5 5 90 90 90\nspgr P 1\n").find("You need give the type of Fourier synthesis"),
            std::string::npos);
  EXPECT_NE(read_job("cell 5 5 5 90 90 90\nspgr P 1\nfour fobs\n").find("You must provide a Reflections File"),
            std::string::npos);
}

// ---------------------------------------------------------------------------
// Grid rules
// ---------------------------------------------------------------------------

struct Grid_Case {
  const char* name;
  // Edge in Angstrom, used for the three axes of a cubic cell.
  float a;
  int hmax;
  int given;  // 0: no grid line
  int expected;
};

void PrintTo(const Grid_Case& c, std::ostream* os) {
  *os << c.name << " (a " << c.a << ", hmax " << c.hmax << ", grid " << c.given << ", expected " << c.expected << ")";
}

class GridRules : public ::testing::TestWithParam<Grid_Case> {};

// Runs Choose_Grid on a job built by hand, with h the one large index so that the first axis
// decides the result.
TEST_P(GridRules, PowerOfTwoAboveTwiceTheIndex) {
  const Grid_Case& c = GetParam();
  // Must come before the fields are set, as it puts the shared job back to its starting state.
  densmap::Init_Density_Map_Job();
  tavelox::textio::open_unit_capture(densmap::kListingUnit);
  Density_Map_Job_Type& job = Density_Map_Job();
  tavelox::cell::Set_Unit_Cell({c.a, c.a, c.a}, {90, 90, 90}, job.Cell);
  tavelox::reflections::Reflection_Type r;
  r.H = {c.hmax, 1, -1};
  job.Refl = {r};
  // Reflection list and index limits have to agree, since the file reader that would normally fill
  // them is not run.
  job.Index_Limits = {Vec3<int>{c.hmax, 1, -1}, Vec3<int>{c.hmax, 1, -1}};
  job.Grid_Given = c.given > 0 ? 1 : 0;
  job.Map_Grid = {c.given, c.given, c.given};
  densmap::Choose_Grid();
  EXPECT_EQ(job.Map_Grid[0], c.expected);
  const std::string listing = tavelox::textio::captured_text(densmap::kListingUnit);
  // The notice belongs to a typed grid that is too coarse for the data, and equality counts as too
  // coarse: 16 points with h = 8 give 16 >= 16 and a notice, while 20 points with h = 2 are
  // rounded up to 32 without one.
  EXPECT_EQ(listing.find("Modifying your Grid dimensions") != std::string::npos, c.given > 0 && 2 * c.hmax >= c.given);
}

// A default grid starts from four points per Angstrom: 10 A asks for 40 and gets 64. With 3 A that
// is 12, but h = 10 needs more than 20 points, hence 32. A 1 A edge asks for 4 and gets the lower
// bound of 8.
INSTANTIATE_TEST_SUITE_P(Table, GridRules,
                         ::testing::Values(Grid_Case{"TenAngstromH7", 10.0f, 7, 0, 64},
                                           Grid_Case{"ThreeAngstromH10", 3.0f, 10, 0, 32},
                                           Grid_Case{"Given20", 10.0f, 2, 20, 32},
                                           Grid_Case{"Given16H8Modified", 10.0f, 8, 16, 64},
                                           Grid_Case{"SmallBecomes8", 1.0f, 1, 0, 8}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Dots in the folder part do not end the name. For ".inp" nothing is left, and that empty code is
// what Fourier_Main refuses as blank.
TEST(JobCode, NameUpToTheFirstDotOfTheLastComponent) {
  EXPECT_EQ(densmap::Job_Code_Of("run.2.inp"), "run");
  EXPECT_EQ(densmap::Job_Code_Of("abc"), "abc");
  EXPECT_EQ(densmap::Job_Code_Of("dir.v2/abc.inp"), "dir.v2/abc");
  EXPECT_EQ(densmap::Job_Code_Of(".inp"), "");
}

}  // namespace test_densmap_input

namespace test_densmap_input_bounds {

using densmap::Density_Map_Job;

TEST(ReflectionFile, StopsAtOneHundredThousandReflections) {
  const auto dir = test_densmap_support::scratch("many");
  std::string text;
  text.reserve(2000000);
  // Indices repeat after 63 lines, so repeated reflections count towards the limit. h starts at 1
  // because a triple 0 0 0 would end the list.
  for (int n = 0; n < 100001; ++n) text += std::to_string(1 + n % 9) + " " + std::to_string(n % 7) + " 1 10 10 0\n";
  test_densmap_support::write_text_file(dir / "a.fou", text);
  const std::string listing = test_densmap_support::read_job(
      "cell 10 10 10 90 90 90\nspgr P 1\nfour fobs\nfile fou " + (dir / "a.fou").string() + "\n");
  // Going past the limit gives a notice and drops the surplus; the job itself goes on.
  EXPECT_FALSE(Density_Map_Job().Job_Error);
  EXPECT_EQ(Density_Map_Job().Refl_Count, 100000);
  EXPECT_NE(listing.find(" => You have more than 100000 reflections\n"), std::string::npos);
}

TEST(Listing, ReflectionLinesOfTheSflistSection) {
  const auto dir = test_densmap_support::scratch("sflist");
  // The second amplitude is chosen to overflow its column: 100000000.00000 needs 15 characters
  // where 14 fit, so 14 asterisks are printed.
  test_densmap_support::write_text_file(dir / "a.fou", "-2 1 0 12.5 11.25 -30\n1 0 0 100000000 1 0\n");
  test_densmap_support::read_job("cell 5 5 5 90 90 90\nspgr P 1\nfour fobs sflist\nfile fou " + (dir / "a.fou").string() + "\n");
  densmap::Calc_Fourier_Map();
  tavelox::textio::open_unit_capture(densmap::kListingUnit);
  densmap::Write_Map_Listing(densmap::kListingUnit);
  const std::string text = tavelox::textio::captured_text(densmap::kListingUnit);
  EXPECT_NE(text.find("\n        H   K   L     Obs-SFactor   Calc-SFactor      Phase    2sinTheta/Lambda\n"),
            std::string::npos);
  // sin(theta)/lambda of (-2 1 0) in a 5 A cube: sqrt(5)/10.
  EXPECT_NE(text.find("\n       -2   1   0         12.50000      11.25000       330.000         0.22361\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("\n        1   0   0   **************       1.00000"), std::string::npos);
}

}  // namespace test_densmap_input_bounds
