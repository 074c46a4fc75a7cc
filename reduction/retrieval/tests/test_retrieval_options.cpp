// The option parser (a table of command lines with the settings or the
// message each gives), the settings kept from one command to the next, the
// instruction-file reader and the usage text.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "reduction/retrieval/tests/retrieval_test_support.h"

namespace {

using namespace retrieval_test;
using reduction::retrieval::Read_Command_Options;
using reduction::retrieval::Retrieval_Options;
using reduction::retrieval::Retrieval_Options_Type;

// The fixture folder, quoted: a checkout path may hold a "-".
std::string dir_option() { return " -dir \"" + data_path("kp2") + "\""; }

// One row drives one run of the parameterised test: the command is expanded and parsed, then the
// failure flag, the console text and the settings are compared in that order. The message is a
// fragment to be found anywhere in the console text. The check may be null and is run only for
// rows with ok true.
struct Option_Case {
  std::string name;
  std::string command;  // "@" stands for the -ins and -dir options of a valid command
  bool ok;
  std::string message;  // expected on the console ("" : none at all when refused)
  std::function<void(const Retrieval_Options_Type&)> check;
};

// googletest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of Option_Case; otherwise a failing row would be shown as raw bytes.
void PrintTo(const Option_Case& c, std::ostream* os) { *os << c.name << ": " << c.command; }

// Replaces the first "@" only and returns a command without one unchanged, which lets rows such as
// NoInstrument leave out a required option. "@ -num 5" becomes -ins kp2, -dir with the quoted
// fixture folder, then -num 5; dir_option brings its own leading blank.
std::string expand(const std::string& command) {
  std::string s = command;
  const std::size_t at = s.find('@');
  if (at != std::string::npos) s.replace(at, 1, "-ins kp2" + dir_option());
  return s;
}

// The table is built on the first call and lives until the process ends, so the reference stays
// valid. The row names become part of the test names and must therefore be unique.
const std::vector<Option_Case>& option_cases() {
  static const std::vector<Option_Case> cases = {
      {"NegativeStepSkipsMultiples", "@ -num 100 200 -3", true, "",
       [](const Retrieval_Options_Type& o) {
         EXPECT_EQ(o.N_Blocks, 1);
         EXPECT_EQ(o.Block_Start[0], 100);
         EXPECT_EQ(o.Block_End[0], 200);
         // A negative third number does not step backwards: -3 turns skipping on with modulus 3,
         // and the step stays 1.
         EXPECT_TRUE(o.Skip);
         EXPECT_EQ(o.Skip_Modulus, 3);
         EXPECT_EQ(o.Step, 1);
       }},
      {"ReversedPairIsOrdered", "@ -num 200 100", true, "",
       [](const Retrieval_Options_Type& o) {
         // The two ends are sorted, so 200 100 is stored as the block from 100 to 200.
         EXPECT_EQ(o.Block_Start[0], 100);
         EXPECT_EQ(o.Block_End[0], 200);
         EXPECT_FALSE(o.Skip);
       }},
      {"ThreeNumbersGiveAStep", "@ -num 1 10 3", true, "",
       [](const Retrieval_Options_Type& o) {
         // Three numbers read as first, last and step, so the 3 does not open another block.
         EXPECT_EQ(o.Step, 3);
         EXPECT_EQ(o.Block_End[0], 10);
       }},
      {"FourNumbersGiveTwoBlocks", "@ -num 1 5 15 10", true, "",
       [](const Retrieval_Options_Type& o) {
         // Four numbers are two pairs, each put in order on its own: 15 10 becomes 10 to 15 in the
         // second block, index 1.
         EXPECT_EQ(o.N_Blocks, 2);
         EXPECT_EQ(o.Block_Start[1], 10);
         EXPECT_EQ(o.Block_End[1], 15);
       }},
      {"OddCountOfBlockNumbers", "@ -num 1 5 10 15 20", false, "The number of blocks for Numors are wrong!", nullptr},
      {"ThreeNumbersAreAStepNotBlocks", "@ -num 1 5 10", true, "",
       [](const Retrieval_Options_Type& o) {
         // Three numbers are accepted although five are refused in the row before: 1 5 10 is the
         // single block 1 to 5 with step 10.
         EXPECT_EQ(o.N_Blocks, 1);
         EXPECT_EQ(o.Step, 10);
       }},
      {"ZeroStepRefused", "@ -num 1 10 0", false, "-num has to be a positive number!", nullptr},
      {"NumorBelowOne", "@ -num 0 5", false, "Numors numbers are not valid!", nullptr},
      {"NumorPastSixDigits", "@ -num 999990 1000000", false, "Numors numbers are not valid!", nullptr},
      {"NumorRangeToTwoToThe31", "@ -num 100 2147483647 2", false, "Numors numbers are not valid!", nullptr},
      {"SecondBlockPastSixDigits", "@ -num 1 5 10 1000000", false, "Numors numbers are not valid!", nullptr},
      {"LastSixDigitNumor", "@ -num 999998 999999", true, "",
       [](const Retrieval_Options_Type& o) { EXPECT_EQ(o.Block_End[0], 999999); }},
      {"NegativeZeroShiftNamesTheOption", "@ -num 5 -zer -0.5", false, "A value for the zero shift should be given!",
       nullptr},
      {"QuotedNegativeZeroShift", "@ -num 5 -zer \"-0.5\"", true, "",
       [](const Retrieval_Options_Type& o) { EXPECT_FLOAT_EQ(o.Zero_Shift, -0.5f); }},
      {"UpperCaseOptionsAndInstrument", "-INS kp2 -NUM 5" + std::string(" -DIR \"") + data_path("kp2") + "\"", true, "",
       [](const Retrieval_Options_Type& o) {
         EXPECT_EQ(o.Instrument, "kp2");
         // Without -cod the code falls back to the instrument name; the CodeUnquoted row shows it
         // replaced.
         EXPECT_EQ(o.Code, "kp2");
         EXPECT_TRUE(o.Powder);
       }},
      {"AddTemperatureWord", "@ -num 5 -add temperature 2", true, "",
       [](const Retrieval_Options_Type& o) {
         EXPECT_TRUE(o.Add);
         // The long word works like the letter T, so the number goes to Delta_T. The next row
         // shows that a 0 given there is raised to 0.01.
         EXPECT_FLOAT_EQ(o.Delta_T, 2.0f);
       }},
      {"AddTZeroRaised", "@ -num 5 -add T 0", true, "",
       [](const Retrieval_Options_Type& o) { EXPECT_FLOAT_EQ(o.Delta_T, 0.01f); }},
      {"AddBlockSize", "@ -num 5 -add N 3", true, "",
       [](const Retrieval_Options_Type& o) { EXPECT_EQ(o.Add_Block, 3); }},
      {"AddOtherWord", "@ -num 5 -add X 3", false, "The correct format for 'add' is: -add T dT  or -add N n", nullptr},
      {"TextBeforeTheFirstOption", "hello world @ -num 5", true, "",
       [](const Retrieval_Options_Type& o) { EXPECT_EQ(o.Block_Start[0], 5); }},
      {"OneDetectorIsNotEnough", "@ -num 5 -dex 5", false, "", nullptr},
      {"TwoDetectorsExcluded", "@ -num 5 -dex 5 6", true, "",
       [](const Retrieval_Options_Type& o) {
         // Detectors are numbered from 1 on the command line and from 0 in the flags: 5 and 6 set
         // entries 4 and 5, and entry 6 proves that detector 7 is left alone.
         EXPECT_TRUE(o.Detector_Excluded[4]);
         EXPECT_TRUE(o.Detector_Excluded[5]);
         EXPECT_FALSE(o.Detector_Excluded[6]);
         EXPECT_EQ(o.N_Excluded_Detectors, 2);
       }},
      {"DetectorOutOfRange", "@ -num 5 -dex 5 129", false, "in the option -dex", nullptr},
      {"CellOutOfRange", "@ -num 5 -cex 6401", false, "in the option -cex", nullptr},
      {"LastCellAccepted", "@ -num 5 -cex 6400", true, "",
       [](const Retrieval_Options_Type& o) { EXPECT_TRUE(o.Cell_Excluded[6399]); }},
      {"UnknownOption", "@ -num 5 -foo 3", false, " Command line: -foo 3", nullptr},
      {"NoInstrument", "-num 5" + dir_option(), false, "Instrument name was not provided!", nullptr},
      {"NoNumors", "@", false, "No numors were written!", nullptr},
      {"NoDirectory", "-ins kp2 -num 5", false, "Directory Data for Numors for Windows System have to be written!",
       nullptr},
      {"MissingDirectory", "-ins kp2 -num 5 -dir /no/such/folder/x", false, "  The Directory /no/such/folder/x/  doesn't exist!",
       nullptr},
      {"SingleCrystalInstrument", "-ins kx5 -num 5" + dir_option(), true, "",
       [](const Retrieval_Options_Type& o) { EXPECT_FALSE(o.Powder); }},
      {"MatrixFileAbsentOnlyWarns", "@ -num 5 -mat", true, "  The UB-matrix file does not exist!",
       [](const Retrieval_Options_Type& o) { EXPECT_FALSE(o.UB_Read); }},
      {"LabelNeedsT", "@ -num 5 -lab x", false, "At the moment the only option is -label T", nullptr},
      {"ValidYearAndCycle", "@ -num 5 -yc 2014 3", true, "",
       [](const Retrieval_Options_Type& o) { EXPECT_TRUE(o.Year_Cycle_Valid); }},
      {"YearBefore1973", "@ -num 5 -yc 1972 3", true, "",
       [](const Retrieval_Options_Type& o) { EXPECT_FALSE(o.Year_Cycle_Valid); }},
      {"FormatWithoutRangeTest", "@ -num 5 -fmt 5", true, "",
       [](const Retrieval_Options_Type& o) {
         EXPECT_TRUE(o.Format_Given);
         EXPECT_EQ(o.Format, 5);
       }},
      {"TimeNormalisationIsNegative", "@ -num 5 -tor 60", true, "",
       [](const Retrieval_Options_Type& o) {
         // The value is kept twice, as given and with its sign turned: 60 gives 60 and -60, the
         // minus sign marking normalisation by time.
         EXPECT_FLOAT_EQ(o.Norm_Value, 60.0f);
         EXPECT_FLOAT_EQ(o.Signed_Norm_Value, -60.0f);
       }},
      {"MaximumAngleShown", "@ -num 5 -xmax 120", true, " => Maximum Twotheta output:  120.000 degrees",
       [](const Retrieval_Options_Type& o) { EXPECT_TRUE(o.X_Max_Given); }},
      {"FilInsideACommand", "@ -num 5 -fil run", false, " Command line: -fil run", nullptr},
      {"CodeUnquoted", "@ -num 5 -cod \"my code\"", true, "",
       [](const Retrieval_Options_Type& o) { EXPECT_EQ(o.Code, "my code"); }},
  };
  return cases;
}

// Needs no members, because the parser leaves its result in the global Retrieval_Options, which
// the test reads straight after its own parse.
class RetrievalOptionTable : public ::testing::TestWithParam<Option_Case> {};

TEST_P(RetrievalOptionTable, GivesTheSettingsOrTheMessage) {
  const Option_Case& c = GetParam();
  bool failure = false;
  std::string console;
  {
    // The text is copied out while con exists; the block then ends it, so the expectations below
    // run after the captured parse is over.
    Console con;
    Read_Command_Options(expand(c.command), failure);
    console = con.text();
  }
  // The flag reports refusal, the opposite of ok; the console text is added to the failure output
  // because it usually names the option at fault.
  EXPECT_EQ(failure, !c.ok) << console;
  if (!c.message.empty()) {
    EXPECT_TRUE(contains(console, c.message)) << console;
  } else if (!c.ok) {
    // A refused row with an empty message demands complete silence, as OneDetectorIsNotEnough
    // does. An accepted row with an empty message leaves the console unchecked.
    EXPECT_EQ(console, "") << "a refusal without a message";
  }
  if (c.ok && c.check) c.check(Retrieval_Options);
}

// The last argument names each test after its row instead of its index, so a single row can be
// picked with a filter. googletest accepts only letters, digits and underscores in these names.
INSTANTIATE_TEST_SUITE_P(Commands, RetrievalOptionTable, ::testing::ValuesIn(option_cases()),
                         [](const ::testing::TestParamInfo<Option_Case>& i) { return i.param.name; });

// Tries the limits on how much one command may hold: the number of options, and the count of
// numbers given to one option just above and exactly at its bound.
TEST(RetrievalOptions, BoundsOfPiecesAndNumbers) {
  std::string many = "@ -num 5";
  // Together with -ins, -dir and -num the 50 repeats make 53 options, which is past the limit of
  // 50.
  for (int k = 0; k < 50; ++k) many += " -ang";
  std::string numbers = "@ -num 5 -cex";
  // The values 1 to 101 are all valid cell numbers, the last one being 6400, so only their count
  // can cause the refusal.
  for (int k = 1; k <= 101; ++k) numbers += " " + std::to_string(k);
  std::string hundred = "@ -num 5 -cex";
  for (int k = 1; k <= 100; ++k) hundred += " " + std::to_string(k);
  struct Bound {
    std::string command;
    bool ok;
    std::string message;
  };
  // Bound is named in each element because a range-for over a braced list can deduce its type only
  // from elements of one stated type.
  for (const Bound& b : {Bound{many, false, "More than 50 options"}, Bound{numbers, false, "More than 100 numbers given to the option -cex"},
                         Bound{hundred, true, ""}}) {
    // The commands run to hundreds of characters, so the trace shows just the first 40.
    SCOPED_TRACE(b.command.substr(0, 40));
    bool failure = false;
    // A new console for each command keeps a message of the row before from satisfying this one.
    Console con;
    Read_Command_Options(expand(b.command), failure);
    EXPECT_EQ(failure, !b.ok);
    if (!b.message.empty()) {
      EXPECT_TRUE(contains(con.text(), b.message)) << con.text();
    }
  }
}

// A "-" outside quotes starts a new option. The unquoted path is therefore read as a -dir ending
// in "my" followed by an unknown option "-files", while the quoted path is kept whole.
TEST(RetrievalOptions, DirectoryWithADashIsCutUnlessQuoted) {
  // The part before the "-" exists, so the cut reaches the tail.
  const fs::path dir = scratch("dash") / "my-files";
  fs::create_directories(dir);
  fs::create_directories(dir.parent_path() / "my");
  bool failure = false;
  {
    // This console is closed at the end of the block, before the second one is opened for the
    // quoted command.
    Console con;
    Read_Command_Options("-ins kp2 -num 5 -dir " + dir.string(), failure);
    EXPECT_TRUE(failure);
    EXPECT_TRUE(contains(con.text(), " Command line: -files")) << con.text();
  }
  Console con;
  // The flag still holds true from the refused command, so the expectation below also shows that
  // the parser clears it.
  Read_Command_Options("-ins kp2 -num 5 -dir \"" + dir.string() + "\"", failure);
  EXPECT_FALSE(failure) << con.text();
  // The parser ends the stored directory with a slash, whether or not the command gave one.
  EXPECT_EQ(Retrieval_Options.Data_Directory, dir.string() + "/");
}

// Two commands run in a row without a reset between them, so whatever the second does not mention
// is either carried over or set back to its default.
TEST(RetrievalOptions, KeptSettingsOutliveTheCommand) {
  bool failure = false;
  Console con;
  // Gives a value to settings of both groups, so that carrying over and resetting can each be seen
  // after the next command.
  Read_Command_Options(expand("@ -num 5 -zer 0.25 -add N 4 -dex 3 4 -per 31.25 -cod first -nor 1000"), failure);
  // Stops here on a refusal, because the comparisons below would then say nothing about what is
  // kept.
  ASSERT_FALSE(failure);
  Read_Command_Options(expand("@ -num 6"), failure);
  ASSERT_FALSE(failure);
  const auto& o = Retrieval_Options;
  EXPECT_FLOAT_EQ(o.Zero_Shift, 0.25f);
  EXPECT_EQ(o.Add_Block, 4);
  // Entry 2 is detector 3, excluded by the first command only.
  EXPECT_TRUE(o.Detector_Excluded[2]);
  EXPECT_FLOAT_EQ(o.Percent, 31.25f);
  // The per-command settings start again from their defaults.
  EXPECT_FALSE(o.Add);
  // Neither "first" nor the 1000 of -nor survives: the code is the instrument name again and the
  // norm is back at -1.
  EXPECT_EQ(o.Code, "kp2");
  EXPECT_FLOAT_EQ(o.Norm_Value, -1.0f);
}

TEST(RetrievalOptions, MatrixFileGivesUBAndWavelength) {
  const fs::path dir = scratch("mat");
  // The layout is nine matrix elements in three rows, then an optional wavelength. The other two
  // files leave out the wavelength and stop after five of the nine elements.
  put(dir / "with_wave.raf", "0.1 0.2 0.3\n0.4 0.5 0.6\n0.7 0.8 0.95\n1.25\n");
  put(dir / "no_wave.raf", "0.1 0.2 0.3\n0.4 0.5 0.6\n0.7 0.8 0.95\n");
  put(dir / "short.raf", "0.1 0.2 0.3\n0.4 0.5\n");
  struct Mat_Case {
    std::string file;
    bool ub;
    bool wave;
  };
  for (const Mat_Case& m : {Mat_Case{"with_wave.raf", true, true}, Mat_Case{"no_wave.raf", true, false},
                            Mat_Case{"short.raf", false, false}}) {
    SCOPED_TRACE(m.file);
    // Settings can outlive a command, so each file starts from a reset; a flag left by the
    // previous file could otherwise pass for this one's result.
    reduction::retrieval::Reset_Retrieval();
    bool failure = false;
    Console con;
    // The path is not quoted, so the scratch folder's path must hold no "-", which would cut it.
    Read_Command_Options(expand("@ -num 5 -mat " + (dir / m.file).string()), failure);
    // An incomplete matrix does not refuse the command: it prints a message and leaves both flags
    // false.
    EXPECT_FALSE(failure);
    EXPECT_EQ(Retrieval_Options.UB_Read, m.ub);
    EXPECT_EQ(Retrieval_Options.Wave_Read, m.wave);
    if (m.ub) {
      // This is the ninth number of the file, so the eight before it must have been consumed as
      // well.
      EXPECT_FLOAT_EQ(Retrieval_Options.UB[2][2], 0.95f);
    }
    if (m.wave) {
      EXPECT_FLOAT_EQ(Retrieval_Options.UB_Wave, 1.25f);
    }
    if (!m.ub) {
      EXPECT_TRUE(contains(con.text(), "  Error reading the UB-matrix!")) << con.text();
    }
  }
}

TEST(RetrievalInstructionFile, ContinuationCommentsAndEnd) {
  using reduction::retrieval::Instruction_Read;
  using reduction::retrieval::Read_Instruction_Command;
  // The commands are those expected in order, and last is the result that ends the reading loop.
  struct File_Case {
    std::string name;
    std::string text;
    std::vector<std::string> commands;
    Instruction_Read last;
  };
  // An "&" joins the next line and drops whatever follows it on its own line, so three lines of
  // the first case give one command with single blanks at the joins. A comment, a blank line or a
  // "#" line ends the reading even when commands follow. A command still waiting for its
  // continuation at the end is discarded.
  const std::vector<File_Case> cases = {
      {"continued", "-ins kp5 -num 1 2 &\n  -dir x &  ignored\n -cod y\n-ins kp2 -num 3\n",
       {"-ins kp5 -num 1 2 -dir x -cod y", "-ins kp2 -num 3"}, Instruction_Read::End},
      {"comment_first", "! nothing\n-ins kp2 -num 3\n", {}, Instruction_Read::End},
      {"blank_line_ends", "-ins kp2 -num 3\n\n-ins kp2 -num 4\n", {"-ins kp2 -num 3"}, Instruction_Read::End},
      {"hash_ends", "-ins kp2 -num 3\n# stop\n-ins kp2 -num 4\n", {"-ins kp2 -num 3"}, Instruction_Read::End},
      {"empty_file", "", {}, Instruction_Read::Unreadable},
      {"continuation_dropped_at_end", "-ins kp2 -num 3\n-ins kp2 &\n", {"-ins kp2 -num 3"}, Instruction_Read::End},
  };
  for (const File_Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The text is attached to the instruction unit directly, so the cases need no file on disk.
    tavelox::textio::open_unit_text(reduction::retrieval::kInstructionUnit, c.text);
    Console con;
    std::vector<std::string> got;
    std::string command;
    int processed = 0;
    Instruction_Read r;
    // The second argument is true until a command has been stored. The loop leaves in r the first
    // result that is not a command, which is compared below.
    while ((r = Read_Instruction_Command(command, got.empty(), processed)) == Instruction_Read::Command)
      got.push_back(command);
    EXPECT_EQ(got, c.commands);
    EXPECT_EQ(r, c.last);
    // Only commands handed back are counted; a dropped continuation does not raise the number.
    EXPECT_EQ(processed, static_cast<int>(c.commands.size()));
    if (c.last == Instruction_Read::Unreadable) {
      EXPECT_TRUE(contains(con.text(), " Problems reading the instructions to run the program!"));
    }
    // Frees the unit number, which the next case opens again with its own text.
    tavelox::textio::close_unit(reduction::retrieval::kInstructionUnit);
  }
}

TEST(RetrievalUsage, SeventyOneLinesWithTheOptionsInOrder) {
  const auto& lines = reduction::retrieval::Usage_Lines();
  EXPECT_EQ(lines.size(), 71u);
  // Each search starts at the line found last, so an option listed earlier than its predecessor is
  // not found and the order is tested too.
  std::size_t at = 0;
  for (const char* option : {"-ins", "-num", "-dir", "-add", "-cal", "-zer", "-xmin", "-xmax", "-ang", "-prm", "-cod",
                             "-det", "-fil", "-fmt", "-inf", "-lab", "-nor", "-tor", "-dex", "-cex", "-per", "-yc",
                             "-mat"}) {
    SCOPED_TRACE(option);
    const auto it = std::find_if(lines.begin() + static_cast<long>(at), lines.end(), [&](const std::string& l) {
      // The comparison holds only at the start of a line, and the blank after the name keeps a
      // longer option with the same beginning from matching.
      return l.rfind(std::string("  ") + option + " ", 0) == 0;
    });
    // Has to stop the test, since the next check dereferences the iterator. That check looks at
    // column 29: two leading blanks plus the 27 characters.
    ASSERT_NE(it, lines.end());
    // The option and its arguments fill 27 characters before ": ".
    EXPECT_EQ(it->substr(29, 2), ": ") << *it;
    at = static_cast<std::size_t>(it - lines.begin());
  }
  EXPECT_EQ(lines[1], "  HARVOLIN PROGRAM");
  EXPECT_EQ(lines[2], "  ================");
}

}  // namespace
