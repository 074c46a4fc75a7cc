// The readers of generic data files and sequential-refinement results: the
// fixtures' blocks, curves, flags and labels; every refusal in its order;
// a failed read keeps the curves already loaded; the .seq quantities with
// the values of their own lines wherever the chi-square line stands.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plot/views/generic/tests/test_generic_support.h"

namespace {

using namespace plot::views::generic;
using plot::views::generic::test::fixture;

// A refused file: the message it must open with and, where given, the text
// naming the line that must follow.
struct Bad_File {
  const char* name;
  std::vector<std::string> lines;
  const char* message;
  const char* where = nullptr;
};
void PrintTo(const Bad_File& b, std::ostream* os) { *os << b.name; }

std::vector<std::string> pie_of(int n) {
  std::vector<std::string> l{"N_PLOTS 1", "PLOT_TYPE piechart", "{/ p", "N_POINTS " + std::to_string(n)};
  for (int i = 1; i <= n; ++i) l.push_back(std::to_string(i) + " 1 s" + std::to_string(i));
  l.push_back("/}");
  return l;
}

TEST(GenericGdf, CurvesFlagsAndLegendsOfFixture) {
  std::string message;
  ASSERT_EQ(Read_Generic_Data_File(fixture("xy_errbars.gdf"), message), 0) << message;
  const Generic_Graphics_State& g = Generic_State();
  EXPECT_EQ(g.Plot_Type, "polyl");
  EXPECT_EQ(g.Plot_Title, "Lattice parameter against temperature");
  EXPECT_EQ(g.Legend_X, "Temperature (K)");
  EXPECT_EQ(g.Legend_Y, "a (A)");
  ASSERT_EQ(g.N_Plots, 2);
  EXPECT_EQ(g.Rows, 4);
  EXPECT_EQ(g.N_Points[0], 3);
  EXPECT_EQ(g.N_Points[1], 4);
  EXPECT_EQ(g.Legend_Text[0], "Sample A");
  EXPECT_EQ(g.Legend_Text[1], "");  // "{/" with no blank before the word
  EXPECT_FLOAT_EQ(g.y(1, 0), 12.0f);
  EXPECT_FLOAT_EQ(g.sigma(0, 0), 2.0f);
  // A single number: x only; four numbers: x, y, sigma.
  EXPECT_FLOAT_EQ(g.x(2, 1), 20.0f);
  EXPECT_FLOAT_EQ(g.y(2, 1), 0.0f);
  EXPECT_FLOAT_EQ(g.sigma(2, 1), 0.0f);
  EXPECT_FLOAT_EQ(g.x(3, 1), 1.0f);
  EXPECT_FLOAT_EQ(g.y(3, 1), 2.0f);
  EXPECT_FLOAT_EQ(g.sigma(3, 1), 3.0f);
  EXPECT_TRUE(g.Show_Errbar[0]);
  EXPECT_TRUE(g.Show_Marker[0]);  // "Marker" in another case
  EXPECT_TRUE(g.Show_Legend[0]);
  EXPECT_FALSE(g.Show_Marker[1]);  // "markers" is not the word
  EXPECT_EQ(g.Data_File_Name, fixture("xy_errbars.gdf"));
}

// A pie of two curves draws the first one's slices only, so its key holds
// their labels: the second curve's legend and labels overwrite none of them.
TEST(GenericGdf, PieLabelsComeFromFirstCurveOnly) {
  const std::vector<std::string> lines{
      "TITLE Pie", "N_PLOTS 2", "PLOT_TYPE Piechart", "{/ first",   "N_POINTS 3", "1 10 A", "2 20 B", "3 30 C",
      "legend",    "/}",        "{/ second",          "N_POINTS 2", "1 5 X",      "2 6 Y",  "/}"};
  std::string message;
  ASSERT_EQ(Read_Generic_Data_Lines(lines, "pie_two.gdf", message), 0) << message;
  const Generic_Graphics_State& g = Generic_State();
  EXPECT_EQ((std::vector<std::string>(g.Legend_Text.begin(), g.Legend_Text.begin() + 3)),
            (std::vector<std::string>{"A", "B", "C"}));
  // The second curve's points are still read.
  ASSERT_EQ(g.N_Points[1], 2);
  EXPECT_FLOAT_EQ(g.y(1, 1), 6.0f);
}

// Only the drawn first curve of a pie is bound to 40 slices.
TEST(GenericGdf, PieSecondCurveOfFiftyPointsIsTaken) {
  std::vector<std::string> lines = pie_of(2);
  lines[0] = "N_PLOTS 2";
  lines.insert(lines.end(), {"{/ q", "N_POINTS 50"});
  for (int i = 1; i <= 50; ++i) lines.push_back(std::to_string(i) + " 1 t" + std::to_string(i));
  lines.push_back("/}");
  std::string message;
  ASSERT_EQ(Read_Generic_Data_Lines(lines, "pie_fifty.gdf", message), 0) << message;
  const Generic_Graphics_State& g = Generic_State();
  EXPECT_EQ(g.N_Points[1], 50);
  EXPECT_EQ(g.Legend_Text[0], "s1");
  EXPECT_EQ(g.Legend_Text[1], "s2");
  EXPECT_EQ(g.Legend_Text[2], "");
}

TEST(GenericGdf, PieSliceLabelsAndHistogramKind) {
  std::string message;
  ASSERT_EQ(Read_Generic_Data_File(fixture("pie_five.gdf"), message), 0) << message;
  const Generic_Graphics_State& g = Generic_State();
  EXPECT_EQ(g.Plot_Type, "piech");
  ASSERT_EQ(g.N_Points[0], 5);
  EXPECT_EQ((std::vector<std::string>(g.Legend_Text.begin(), g.Legend_Text.begin() + 5)),
            (std::vector<std::string>{"Quartz", "Calcite", "Iron oxide", "Gypsum", ""}));
  EXPECT_FLOAT_EQ(g.y(2, 0), 15.0f);
  ASSERT_EQ(Read_Generic_Data_File(fixture("histogram.gdf"), message), 0) << message;
  EXPECT_EQ(Generic_State().Plot_Type, "histo");
}

// A file without a PLOT_TYPE line keeps the kind of the one before.
TEST(GenericGdf, KindKeptWhenFileNamesNone) {
  std::string message;
  const std::vector<std::string> polar{"N_PLOTS 1", "PLOT_TYPE polar", "{/ a", "N_POINTS 1", "1 2", "/}"};
  const std::vector<std::string> plain{"N_PLOTS 1", "{/ a", "N_POINTS 1", "1 2", "/}"};
  ASSERT_EQ(Read_Generic_Data_Lines(polar, "a.gdf", message), 0) << message;
  ASSERT_EQ(Read_Generic_Data_Lines(plain, "b.gdf", message), 0) << message;
  EXPECT_EQ(Generic_State().Plot_Type, "polar");
}

// A block's count is the one between its brace lines: "N_POINTS" written in
// a block's heading line neither sizes the rows nor is read as its count.
TEST(GenericGdf, CountInHeadingLineIsNotTheBlocksCount) {
  std::string message;
  const std::vector<std::string> lines{"N_PLOTS 2", "{/ first N_POINTS 1", "N_POINTS 3", "1 10", "2 20", "3 30",
                                       "/}",        "{/ second",           "N_POINTS 1", "4 40", "/}"};
  ASSERT_EQ(Read_Generic_Data_Lines(lines, "heading.gdf", message), 0) << message;
  const Generic_Graphics_State& g = Generic_State();
  EXPECT_EQ(g.Rows, 3);
  EXPECT_EQ(g.N_Points[0], 3);
  EXPECT_EQ(g.N_Points[1], 1);
  EXPECT_FLOAT_EQ(g.y(2, 0), 30.0f);
  EXPECT_FLOAT_EQ(g.x(0, 1), 4.0f);
  EXPECT_FLOAT_EQ(g.y(0, 1), 40.0f);
}

// Data lines as programs and hands write them: E and D exponents in either
// case, a leading "+", "7." and ".5", blanks and tabs between the numbers;
// a tab after "{/" separates the legend as a blank does.
TEST(GenericGdf, NumbersInFortranFormsPointByPoint) {
  const std::vector<std::string> lines{
      "N_PLOTS 1",         "{/\tRun 7 (tabs)",       "N_POINTS 5", "1.5E+01\t2.5e-1  0.1", "  -3.0D0 4.0d-1 5", "7. .5",
      "+2 -1.25E2 1.0D+1", "\t0.0\t1E-3\t2.5E0 9 9", "/}"};
  std::string message;
  ASSERT_EQ(Read_Generic_Data_Lines(lines, "forms.gdf", message), 0) << message;
  const Generic_Graphics_State& g = Generic_State();
  EXPECT_EQ(g.Legend_Text[0], "Run 7 (tabs)");
  ASSERT_EQ(g.N_Points[0], 5);
  const float want[5][3] = {
      {15.0f, 0.25f, 0.1f}, {-3.0f, 0.4f, 5.0f}, {7.0f, 0.5f, 0.0f}, {2.0f, -125.0f, 10.0f}, {0.0f, 0.001f, 2.5f}};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(lines[static_cast<std::size_t>(3 + i)]);
    EXPECT_FLOAT_EQ(g.x(i, 0), want[i][0]);
    EXPECT_FLOAT_EQ(g.y(i, 0), want[i][1]);
    EXPECT_FLOAT_EQ(g.sigma(i, 0), want[i][2]);
  }
}

// Numbers separated by commas, with or without blanks, in the counts and
// the data lines alike.
TEST(GenericGdf, CommasSeparateNumbersAsBlanksDo) {
  const std::vector<std::string> lines{"N_PLOTS 1,",     "{/ commas", "N_POINTS 3", "1.0,2.0,0.5",
                                       "2.0, 4.0, 0.25", "3.0,6.0",   "/}"};
  std::string message;
  ASSERT_EQ(Read_Generic_Data_Lines(lines, "comma.gdf", message), 0) << message;
  const Generic_Graphics_State& g = Generic_State();
  ASSERT_EQ(g.N_Points[0], 3);
  const float want[3][3] = {{1.0f, 2.0f, 0.5f}, {2.0f, 4.0f, 0.25f}, {3.0f, 6.0f, 0.0f}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(lines[static_cast<std::size_t>(3 + i)]);
    EXPECT_FLOAT_EQ(g.x(i, 0), want[i][0]);
    EXPECT_FLOAT_EQ(g.y(i, 0), want[i][1]);
    EXPECT_FLOAT_EQ(g.sigma(i, 0), want[i][2]);
  }
}

const Bad_File kBadFiles[] = {
    {"Empty", {}, "No lines could be read"},
    {"NoNPlots", {"TITLE x", "{/ a", "N_POINTS 1", "1 2", "/}"}, "Error reading the number of Plots!"},
    {"TwoNumbersOfPlots", {"N_PLOTS 1 2", "{/ a", "N_POINTS 1", "1 2", "/}"}, "Error reading the number of Plots!"},
    {"ZeroPlots", {"N_PLOTS 0"}, "Number of plots to draw is zero!"},
    {"ThreeBlocksForTwo",
     {"N_PLOTS 2", "{/ a", "N_POINTS 1", "1 2", "/}", "{/ b", "N_POINTS 1", "1 2", "/}", "{/ c", "N_POINTS 1", "1 2",
      "/}"},
     "Plot information incompatible with the number of curves!"},
    {"UnclosedBlockNotCounted",
     {"N_PLOTS 2", "{/ a", "N_POINTS 1", "1 2", "/}", "{/ b", "N_POINTS 1", "1 2"},
     "Plot information incompatible with the number of curves!"},
    {"NoUsablePointCount",
     {"N_PLOTS 1", "{/ a", "N_POINTS many", "1 2", "/}"},
     "Error reading the maximum points for curves!"},
    {"SecondBlockWithoutCount",
     {"N_PLOTS 2", "{/ a", "N_POINTS 1", "1 2", "/}", "{/ b", "1 2", "/}"},
     "Error in the number of points for this data set"},
    {"DataLineWithoutNumber", {"N_PLOTS 1", "{/ a", "N_POINTS 2", "1 2", "x y", "/}"}, "Error reading data!"},
    {"PieSliceNotNumber",
     {"N_PLOTS 1", "PLOT_TYPE piechart", "{/ a", "N_POINTS 1", "1 big", "/}"},
     "Error reading data!"},
    {"DataBeyondLastLine", {"N_PLOTS 1", "{/ a", "N_POINTS 3", "1 2", "/}"}, "Error reading data!"},
    {"PieOf41Slices", pie_of(41), "A pie chart has at most 40 slices", "(bad.gdf, line 4)"},
    {"HexadecimalIsNoNumber", {"N_PLOTS 1", "{/ a", "N_POINTS 1", "0x10 2", "/}"}, "Error reading data!"},
    // A mistyped y (a letter O) or sigma is a damaged point, not a y of 0.
    {"MistypedY",
     {"N_PLOTS 1", "{/ a", "N_POINTS 2", "10.0 120.5", "10.5 1O0.5", "/}"},
     "Error reading data!",
     "(bad.gdf, line 5)"},
    {"MistypedSigma",
     {"N_PLOTS 1", "{/ a", "N_POINTS 1", "1.0 2.0 x", "/}"},
     "Error reading data!",
     "(bad.gdf, line 4)"},
    // Counts beyond any integer, or not numbers at all, are refused.
    {"HugeNumberOfPlots",
     {"N_PLOTS 1e30", "{/ a", "N_POINTS 1", "1 2", "/}"},
     "Plot information incompatible with the number of curves!"},
    {"HugePointCount",
     {"N_PLOTS 1", "{/ a", "N_POINTS 1e30", "1 2", "/}"},
     "Error reading data!",
     "(bad.gdf, line 3: the points run past the end of the file at line 5)"},
    // The longest count is the second block's, on line 9 of 12.
    {"SecondCountBeyondTheFile",
     {"TITLE t", "N_PLOTS 2", "{/ a", "N_POINTS 2", "1 2", "3 4", "/}", "{/ b", "N_POINTS 30", "1 2", "3 4", "/}"},
     "Error reading data!",
     "(bad.gdf, line 9: the points run past the end of the file at line 12)"},
    {"NanPointCount",
     {"N_PLOTS 1", "{/ a", "N_POINTS nan", "1 2", "/}"},
     "Error reading the maximum points for curves!"},
    {"ClosedBeforeOpened",
     {"N_PLOTS 1", "/}", "{/ a", "N_POINTS 1", "1 2", "/}"},
     "Curve block closed before it was opened"},
};

class GenericGdfRefusal : public ::testing::TestWithParam<Bad_File> {};

TEST_P(GenericGdfRefusal, MessageAndPreviousCurvesKept) {
  std::string message;
  ASSERT_EQ(Read_Generic_Data_File(fixture("xy_errbars.gdf"), message), 0) << message;
  const Generic_Graphics_State before = Generic_State();
  EXPECT_EQ(Read_Generic_Data_Lines(GetParam().lines, "bad.gdf", message), 1);
  EXPECT_EQ(message.substr(0, std::string(GetParam().message).size()), GetParam().message);
  EXPECT_NE(message.find("bad.gdf"), std::string::npos) << message;
  if (GetParam().where != nullptr) {
    EXPECT_NE(message.find(GetParam().where), std::string::npos) << message;
  }
  const Generic_Graphics_State& g = Generic_State();
  EXPECT_EQ(g.N_Plots, before.N_Plots);
  EXPECT_EQ(g.N_Points, before.N_Points);
  EXPECT_EQ(g.Curve_Y, before.Curve_Y);
  EXPECT_EQ(g.Legend_Text, before.Legend_Text);
  EXPECT_EQ(g.Plot_Title, before.Plot_Title);
}

INSTANTIATE_TEST_SUITE_P(Cases, GenericGdfRefusal, ::testing::ValuesIn(kBadFiles),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(GenericGdf, FortySlicesAreAPie) {
  std::string message;
  ASSERT_EQ(Read_Generic_Data_Lines(pie_of(40), "forty.gdf", message), 0) << message;
  EXPECT_EQ(Generic_State().Legend_Text[39], "s40");
}

TEST(GenericGdf, MissingFileIsRefused) {
  std::string message;
  EXPECT_EQ(Read_Generic_Data_File(fixture("no_such_file.gdf"), message), 1);
  EXPECT_NE(message.find("No lines could be read"), std::string::npos);
}

TEST(GenericFiles, ExtensionOfTheNameOnly) {
  EXPECT_EQ(Generic_File_Extension("/data/run.GDF"), ".gdf");
  EXPECT_EQ(Generic_File_Extension("results.seq"), ".seq");
  EXPECT_EQ(Generic_File_Extension("/data/my.dir/plot"), "");
  EXPECT_EQ(Generic_File_Extension("notes.txt"), ".txt");
}

// The dialog of the tests: x = Temperature, y = every quantity, the phase
// quantities with error bars.
bool choose_all(Generic_Graphics_State& g) {
  std::string m;
  Seq_Set_X(g, 0, true);
  for (std::size_t k = 1; k < g.Seq_Selection.size(); ++k) {
    Seq_Set_Y(g, static_cast<int>(k), true, m);
    g.Seq_Selection[k].errbar = k >= 2 ? 1 : 0;
    g.Seq_Selection[k].legend = 1;
  }
  return true;
}
bool cancel(Generic_Graphics_State&) { return false; }

// A file in the refinement program's own layout (index in six columns, name
// right-adjusted in twenty) whose third name fills its twenty columns and so
// meets the index: it is read by its columns, not refused.
TEST(GenericSeq, NameOfTwentyCharactersMeetsItsIndex) {
  Set_Seq_Selection_Dialog(&choose_all);
  std::string message;
  ASSERT_EQ(Read_Sequential_File(fixture("sequential_long_name.seq"), true, message), 0) << message;
  const Generic_Graphics_State& g = Generic_State();
  ASSERT_GE(g.Seq_Names.size(), 8u);
  EXPECT_EQ(g.Seq_Names[5], "Scale_ph1_pat1");
  EXPECT_EQ(g.Seq_Names[7], std::string("Occ_ratio_ph12_pat10").substr(0, kSeqNameLength));
  // Its curve (the sixth after the chi-square) holds the first block's value.
  EXPECT_FLOAT_EQ(g.y(0, 6), 1.4721812f);
}

TEST(GenericSeq, NamesAndValuesOfTheirOwnLines) {
  Set_Seq_Selection_Dialog(&choose_all);
  std::string message;
  ASSERT_EQ(Read_Sequential_File(fixture("sequential.seq"), true, message), 0) << message;
  const Generic_Graphics_State& g = Generic_State();
  EXPECT_EQ(g.Seq_Names, (std::vector<std::string>{"Temperature", "Global Chi**2", "R_Bragg(%)", "R_F(%)", "Scale",
                                                   "Cell_a", "Cell_c"}));
  EXPECT_EQ(g.Plot_Title, "Heating run of sample X");
  ASSERT_EQ(g.Seq_Blocks.size(), 3u);
  ASSERT_EQ(g.N_Plots, 6);
  EXPECT_EQ(g.N_Points[0], 3);
  for (int b = 0; b < 3; ++b) EXPECT_FLOAT_EQ(g.x(b, 3), 10.0f * static_cast<float>(b + 1));
  // The chi-square line is the 7th of blocks 1 and 3, the 6th of block 2.
  const float chi[] = {3.45f, 2.10f, 1.95f};
  const float bragg[] = {5.20f, 4.80f, 4.60f}, bragg_s[] = {0.30f, 0.25f, 0.20f};
  const float cell_c[] = {7.1000f, 7.1030f, 7.1060f};
  for (int b = 0; b < 3; ++b) {
    SCOPED_TRACE(b);
    EXPECT_FLOAT_EQ(g.y(b, 0), chi[b]);
    EXPECT_FLOAT_EQ(g.sigma(b, 0), 0.0f);
    EXPECT_FLOAT_EQ(g.y(b, 1), bragg[b]);
    EXPECT_FLOAT_EQ(g.sigma(b, 1), bragg_s[b]);
    EXPECT_FLOAT_EQ(g.y(b, 5), cell_c[b]);
  }
  EXPECT_EQ(g.Legend_Text[1], "R_Bragg(%)");
  EXPECT_TRUE(g.Show_Errbar[1]);
  EXPECT_FALSE(g.Show_Errbar[0]);
}

// Thirty patterns a block, as the refinement writes them: the PARVAL pairs
// run over two lines, so the line before GLOBAL_CHI_2 holds those of
// patterns 26 to 30. The temperature is that of the first pattern, on the
// PARVAL line (values of scripts/plot_generic/gen_seq_thirty_patterns.py).
TEST(GenericSeq, TemperatureOfFirstPatternPastTwentyFive) {
  Set_Seq_Selection_Dialog(&choose_all);
  std::string message;
  ASSERT_EQ(Read_Sequential_File(fixture("thirty_patterns.seq"), true, message), 0) << message;
  const Generic_Graphics_State& g = Generic_State();
  EXPECT_EQ(g.Seq_Names, (std::vector<std::string>{"Temperature", "Global Chi**2", "R_Bragg(%)", "Unit_Cell_Volume",
                                                   "Weight_Fraction", "Scale_ph1_pat1"}));
  ASSERT_EQ(g.N_Plots, 5);
  ASSERT_EQ(g.Rows, 2);
  const struct {
    float t, chi, bragg, rf, volume, volume_s, scale, scale_s;
  } want[] = {{1.0f, 1.2345f, 5.5f, 3.25f, 160.25f, 0.5f, 1.5f, 0.0625f},
              {41.0f, 2.5f, 6.0f, 4.0f, 161.0f, 0.25f, 1.75f, 0.125f}};
  for (int b = 0; b < 2; ++b) {
    SCOPED_TRACE(b);
    const auto& w = want[b];
    for (int j = 0; j < 5; ++j) EXPECT_FLOAT_EQ(g.x(b, j), w.t);
    EXPECT_FLOAT_EQ(g.y(b, 0), w.chi);
    EXPECT_FLOAT_EQ(g.y(b, 1), w.bragg);
    EXPECT_FLOAT_EQ(g.sigma(b, 1), w.rf);
    EXPECT_FLOAT_EQ(g.y(b, 2), w.volume);
    EXPECT_FLOAT_EQ(g.sigma(b, 2), w.volume_s);
    EXPECT_FLOAT_EQ(g.y(b, 3), 100.0f);
    EXPECT_FLOAT_EQ(g.y(b, 4), w.scale);
    EXPECT_FLOAT_EQ(g.sigma(b, 4), w.scale_s);
  }
  // Temperature as a y quantity too.
  Set_Seq_Selection_Dialog([](Generic_Graphics_State& s) {
    std::string m;
    Seq_Set_X(s, 1, true);
    Seq_Set_Y(s, 0, true, m);
    return true;
  });
  ASSERT_EQ(Read_Sequential_File(fixture("thirty_patterns.seq"), false, message), 0) << message;
  ASSERT_EQ(Generic_State().N_Plots, 6);
  EXPECT_FLOAT_EQ(Generic_State().y(0, 0), 1.0f);
  EXPECT_FLOAT_EQ(Generic_State().y(1, 0), 41.0f);
  EXPECT_FLOAT_EQ(Generic_State().x(1, 0), 2.5f);
}

TEST(GenericSeq, FortyFirstYCurveIsRefused) {
  std::vector<std::string> lines{"NEW_REFINEMENT many", "NUMPAR 45", "N_PATT 1", "NPHASE 1", "T_SAMPLE = 5",
                                 "GLOBAL_CHI_2 1.0", "P R_Bragg(%): 1 0", "P R_F(%): 1 0", "P Scale: 1 0"};
  for (int k = 1; k <= 45; ++k) lines.push_back(std::to_string(k) + " p" + std::to_string(k) + " 1.0 0.1");
  std::string message;
  ASSERT_EQ(Read_Sequential_Lines(lines, true, "many.seq", message), 0) << message;
  Generic_Graphics_State& g = Generic_State();
  ASSERT_EQ(g.Seq_Names.size(), 50u);
  int refused = 0;
  for (int k = 0; k < 50; ++k)
    if (!Seq_Set_Y(g, k, true, message)) {
      ++refused;
      EXPECT_EQ(message, "Maximum number of curves attained!");
    }
  EXPECT_EQ(refused, 10);
  EXPECT_EQ(g.Seq_Selection[40].y, 0);
  EXPECT_EQ(g.Seq_Selection[39].y, 1);
  // Reload with the 40 ticked: 40 curves.
  ASSERT_EQ(Read_Sequential_Lines(lines, false, "many.seq", message), 0) << message;
  EXPECT_EQ(Generic_State().N_Plots, 40);
}

TEST(GenericSeq, OnlyXTickedIsTheOne) {
  Generic_Graphics_State g;
  g.Seq_Selection.assign(4, Seq_Flags{});
  g.Seq_Selection[0].x = 1;
  Seq_Set_X(g, 2, true);
  EXPECT_EQ(g.Seq_Selection[0].x, 0);
  EXPECT_EQ(g.Seq_Selection[2].x, 1);
  Seq_Set_X(g, 2, false);
  EXPECT_EQ(g.Seq_Selection[2].x, 0);
}

TEST(GenericSeq, ReloadKeepsBlocksOfFirstLoad) {
  Set_Seq_Selection_Dialog(&choose_all);
  std::string message;
  const std::vector<std::string> one{"NEW_REFINEMENT a", "NUMPAR 0", "N_PATT 1", "NPHASE 1", "T_SAMPLE = 5",
                                     "GLOBAL_CHI_2 1.5", "P R_Bragg(%): 1 0", "P R_F(%): 1 0", "P Scale: 1 0"};
  std::vector<std::string> two = one;
  two.insert(two.end(), one.begin(), one.end());
  ASSERT_EQ(Read_Sequential_Lines(one, true, "g.seq", message), 0) << message;
  ASSERT_EQ(Read_Sequential_Lines(two, false, "g.seq", message), 0) << message;
  EXPECT_EQ(Generic_State().Seq_Blocks.size(), 1u);
  EXPECT_EQ(Generic_State().N_Points[0], 1);
}

const Bad_File kBadSeq[] = {
    {"NoBlocks", {"NUMPAR 1"}, "No Sequential Blocks was found!"},
    {"NoParameterCount", {"NEW_REFINEMENT a", "N_PATT 1", "NPHASE 1"}, "Error reading the number of Parameters!"},
    {"NoPatternCount", {"NEW_REFINEMENT a", "NUMPAR 1", "NPHASE 1"}, "Error reading the number of Patterns!"},
    {"TwoPhaseCounts", {"NEW_REFINEMENT a", "NUMPAR 1", "N_PATT 1", "NPHASE 1 2"},
     "Error reading the number of Phases!"},
    {"PhaseLineOfThreeWords",
     {"NEW_REFINEMENT a", "NUMPAR 1", "N_PATT 1", "NPHASE 1", "T = 5", "GLOBAL_CHI_2 1", "P R_Bragg(%): 1",
      "P R_F(%): 1 0", "P Scale: 1 0", "1 a 1 0"},
     "Error reading the Phase Parameters!"},
    {"ParameterLineOfFiveWords",
     {"NEW_REFINEMENT a", "NUMPAR 1", "N_PATT 1", "NPHASE 1", "T = 5", "GLOBAL_CHI_2 1", "P R_Bragg(%): 1 0",
      "P R_F(%): 1 0", "P Scale: 1 0", "1 a 1 0 extra"},
     "Error reading the Plot Parameters!"},
    {"ParameterLinesMissing",
     {"NEW_REFINEMENT a", "NUMPAR 2", "N_PATT 1", "NPHASE 1", "T = 5", "GLOBAL_CHI_2 1", "P R_Bragg(%): 1 0",
      "P R_F(%): 1 0", "P Scale: 1 0", "1 a 1 0"},
     "Error reading the Plot Parameters!",
     "(bad.seq, line 11: the file ends at line 10)"},
    // The first nine lines of sequential.seq: the third phase line is gone.
    {"CutBeforeThirdPhaseLine",
     {"NEW_REFINEMENT Heating run of sample X", "NUMPAR 2", "N_PATT 1", "NPHASE 1",
      "DATE 2026-12-28 (an extra line: the chi-square line comes seventh)", "T_SAMPLE = 10.0", "GLOBAL_CHI_2 3.45",
      "PHASE_1 R_Bragg(%): 5.20 0.30", "PHASE_1 R_F(%): 4.10 0.20"},
     "Error reading the Phase Parameters!",
     "(bad.seq, line 10: the file ends at line 9)"},
    // The second block lacks its last line, the Scale value of line 18.
    {"SecondBlockCutShort",
     {"NEW_REFINEMENT a", "NUMPAR 0", "N_PATT 1", "NPHASE 1", "T_SAMPLE = 5", "GLOBAL_CHI_2 1.5", "P R_Bragg(%): 1 0",
      "P R_F(%): 1 0", "P Scale: 1 0", "NEW_REFINEMENT a", "NUMPAR 0", "N_PATT 1", "NPHASE 1", "T_SAMPLE = 6",
      "GLOBAL_CHI_2 1.4", "P R_Bragg(%): 1 0", "P R_F(%): 1 0"},
     "A value of the chosen quantity could not be read",
     "(bad.seq, line 18: the file ends at line 17)"},
};

class GenericSeqRefusal : public ::testing::TestWithParam<Bad_File> {};

TEST_P(GenericSeqRefusal, MessageAndPreviousCurvesKept) {
  Set_Seq_Selection_Dialog(&choose_all);
  std::string message;
  ASSERT_EQ(Read_Sequential_File(fixture("sequential.seq"), true, message), 0) << message;
  const Generic_Graphics_State before = Generic_State();
  EXPECT_EQ(Read_Sequential_Lines(GetParam().lines, true, "bad.seq", message), 1);
  EXPECT_EQ(message.substr(0, std::string(GetParam().message).size()), GetParam().message);
  if (GetParam().where != nullptr) {
    EXPECT_NE(message.find(GetParam().where), std::string::npos) << message;
  }
  EXPECT_EQ(Generic_State().N_Plots, before.N_Plots);
  EXPECT_EQ(Generic_State().Curve_Y, before.Curve_Y);
  EXPECT_EQ(Generic_State().Seq_Names, before.Seq_Names);
}

INSTANTIATE_TEST_SUITE_P(Cases, GenericSeqRefusal, ::testing::ValuesIn(kBadSeq),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(GenericSeq, CancelChangesNothing) {
  Set_Seq_Selection_Dialog(&cancel);
  std::string message;
  EXPECT_EQ(Read_Sequential_File(fixture("sequential.seq"), true, message), 1);
  EXPECT_TRUE(message.empty());
  EXPECT_EQ(Generic_State().N_Plots, 0);
  EXPECT_TRUE(Generic_State().Seq_Names.empty());
}

}  // namespace
