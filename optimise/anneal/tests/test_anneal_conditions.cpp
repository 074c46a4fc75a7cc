// Annealing conditions and state vectors: the SIM_ANN reader with its
// keyword and error texts, the validation limits and defaults, the filling
// of state vectors, their listings, the boundary rule and the seed.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "optimise/anneal/tests/test_anneal_support.h"

namespace tavelox::anneal::test {
namespace {

// ----- reader: one table of keywords, values and error texts -----

struct Reader_Case {
  const char* name;
  // Input lines in order, without line breaks; job_lines turns them into what the reader takes.
  // The order matters, because a later line can replace an earlier one and an error text can name
  // a line by its number.
  std::vector<std::string> lines;
  std::string error;  // empty: no error expected
  // The values from here on are what a case expects where it gives none itself. They are filled by
  // position, so a case that checks nm_cycl has to spell out everything before it. Cases with an
  // error text leave them out, since the test returns before it compares them.
  float threshold = 0.0f;
  int initconfig = 0;
  int seed = 0;
  // The leading blank counts: the test trims both names on the right only.
  std::string cost_name = " Unnamed Cost Function";
  float t_ini = 5.0f;
  int nm_cycl = 0;
};
// GoogleTest finds this by the type's namespace and prints the case name in messages instead of
// the raw bytes of the struct.
void PrintTo(const Reader_Case& c, std::ostream* os) { *os << c.name; }

// The blank at the end has no effect on the result, as both sides of the comparison are trimmed on
// the right; the one at the start does.
const std::string kNoSimAnn = " => No Simulated Annealing conditions in input file ";
const std::string kTemparmError =
    " => Unable to set Simulated Annealing conditions (Error in line: TemParM T_ini anneal num_temps num_therm)";
const std::string kAlgorError =
    " => Unable to set Simulated Annealing conditions (Error in line: Algor_T  nalgor  num_conf  nm_cycl   num_therm)";
// Smallest input accepted without an error: 3.0 is read as T_ini and 20 as nm_cycl. It must stay
// above kReader_Cases, which copies it while the globals are initialised in order of definition;
// below the table it would still be empty at that point.
const std::vector<std::string> kBlock = {"SIM_ANN", "TEMPARM 3.0 0.85 40", "ALGOR_T 0 1 20 2 0.05"};

std::vector<std::string> block_with(std::initializer_list<std::string> extra) {
  std::vector<std::string> v = kBlock;
  v.insert(v.end(), extra);
  return v;
}

// The last two cases belong together. A good second TEMPARM line replaces the first, so T_ini goes
// from 3.0 to 7.0. With "7.0 bad 10" and then a good "9.0 0.8 10", T_ini is expected to stay at
// 3.0 with no error raised: neither the 7.0 of the failing line nor the 9.0 after it is taken.
// SIM_ANN itself must be in capitals, while the keywords after it may be in lower case.
const Reader_Case kReader_Cases[] = {
    {"no_sim_ann_line", {"TEMPARM 3.0 0.85 40", "ALGOR_T 0 1 20 2 0.05"}, kNoSimAnn},
    {"lower_case_sim_ann_not_recognised", {"sim_ann", "TEMPARM 3.0 0.85 40", "ALGOR_T 0 1 20 2 0.05"}, kNoSimAnn},
    {"lower_case_keyword_recognised", {"SIM_ANN", "temparm 3.0 0.85 40", "algor_t 0 1 20 2 0.05"}, "", 0.0f, 0, 0,
     " Unnamed Cost Function", 3.0f, 20},
    {"only_algor_line", {"SIM_ANN", "ALGOR_T 0 1 20 2 0.05"}, kTemparmError},
    {"temparm_with_two_numbers", {"SIM_ANN", "TEMPARM 3.0 0.85", "ALGOR_T 0 1 20 2 0.05"}, kTemparmError},
    {"only_temparm_line", {"SIM_ANN", "TEMPARM 3.0 0.85 40"}, kAlgorError},
    {"complete_block", kBlock, "", 0.0f, 0, 0, " Unnamed Cost Function", 3.0f, 20},
    {"threshold_after_short_keyword", block_with({"THRESHO 12.5"}), "", 12.5f, 0, 0, " Unnamed Cost Function",
     3.0f, 20},
    {"threshold_after_full_keyword", block_with({"THRESHOLD 12.5"}), "", 12.5f, 0, 0, " Unnamed Cost Function",
     3.0f, 20},
    {"threshold_without_number", block_with({"THRESHOLD"}),
     " => Unable to read the cost threshold (Error in line 4: THRESHOLD value)"},
    {"threshold_not_a_number", block_with({"THRESHOLD abc"}),
     " => Unable to read the cost threshold (Error in line 4: THRESHOLD value)"},
    {"seed_read", block_with({"SEEDVAL 1234"}), "", 0.0f, 0, 1234, " Unnamed Cost Function", 3.0f, 20},
    {"seed_unreadable_becomes_zero", block_with({"SEEDVAL 1234", "SEEDVAL xyz"}), "", 0.0f, 0, 0,
     " Unnamed Cost Function", 3.0f, 20},
    {"initcon_random_any_case", block_with({"INITCON Random"}), "", 0.0f, 0, 0, " Unnamed Cost Function", 3.0f, 20},
    {"initcon_other_word", block_with({"INITCON given"}), "", 0.0f, 1, 0, " Unnamed Cost Function", 3.0f, 20},
    {"initcon_empty", block_with({"INITCON"}), "", 0.0f, 1, 0, " Unnamed Cost Function", 3.0f, 20},
    {"costnam_without_comment", block_with({"COSTNAM  Fobs-Fcal ! the comment"}), "", 0.0f, 0, 0, "Fobs-Fcal ",
     3.0f, 20},
    {"later_line_replaces_earlier", block_with({"TEMPARM 7.0 0.8 10"}), "", 0.0f, 0, 0, " Unnamed Cost Function",
     7.0f, 20},
    {"failing_line_after_complete_block", block_with({"TEMPARM 7.0 bad 10", "TEMPARM 9.0 0.8 10"}), "", 0.0f, 0, 0,
     " Unnamed Cost Function", 3.0f, 20},
};

class AnnealReader : public ::testing::TestWithParam<Reader_Case> {};

TEST_P(AnnealReader, FieldsAndErrorText) {
  const Reader_Case& rc = GetParam();
  SimAnn_Conditions_Type c;
  Read_SimAnn_Conditions(job_lines(rc.lines), c);
  // A refused input is judged by the error flag and the text alone; what the conditions hold after
  // an error is not checked here.
  if (!rc.error.empty()) {
    EXPECT_TRUE(SAnn_Error);
    EXPECT_EQ(std::string(textio::trim_right(SAnn_Error_Text.view())), textio::trim_right(rc.error));
    return;
  }
  EXPECT_FALSE(SAnn_Error) << SAnn_Error_Text.view();
  EXPECT_FLOAT_EQ(c.threshold, rc.threshold);
  EXPECT_EQ(c.initconfig, rc.initconfig);
  EXPECT_EQ(c.seed, rc.seed);
  EXPECT_EQ(std::string(textio::trim_right(c.cost_function_name)), textio::trim_right(rc.cost_name));
  // The name is kept at a fixed width of 60 characters, padded with blanks, which is why the line
  // above trims it before comparing.
  EXPECT_EQ(c.cost_function_name.size(), 60u);
  EXPECT_FLOAT_EQ(c.T_ini, rc.t_ini);
  EXPECT_EQ(c.nm_cycl, rc.nm_cycl);
}

// The case name becomes part of the test name, so it has to be unique in the table and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Keywords, AnnealReader, ::testing::ValuesIn(kReader_Cases),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

// The line a failing TEMPARM or ALGOR_T line stands on, for the program to
// name (0 where a line is missing rather than unreadable).
TEST(AnnealReaderLines, FailingLineIsKept) {
  // Lines are counted from the top of the input, not from SIM_ANN: with a TITLE line in front, the
  // short TEMPARM line is number 3. In the second case COSTNAM stands between the two keywords and
  // is counted as well, which gives 4.
  const struct {
    std::vector<std::string> lines;
    int line;
  } cases[] = {
      {{"TITLE t", "SIM_ANN", "TEMPARM 3.0 0.85", "ALGOR_T 0 1 20 2 0.05"}, 3},
      {{"SIM_ANN", "TEMPARM 3.0 0.85 40", "COSTNAM x", "ALGOR_T 0 x 20 2 0.05"}, 4},
      {{"SIM_ANN", "ALGOR_T 0 1 20 2 0.05"}, 0},
      {{"SIM_ANN", "TEMPARM 3.0 0.85 40"}, 0},
  };
  // The error is not cleared between passes. The third case expects 0 straight after a case that
  // left 4, so the reader itself has to replace the line number of the previous call.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines.back());
    SimAnn_Conditions_Type conditions;
    Read_SimAnn_Conditions(job_lines(c.lines), conditions);
    EXPECT_TRUE(SAnn_Error);
    EXPECT_EQ(SAnn_Error_Line, c.line);
  }
  Clear_Error_SAnn();
  EXPECT_EQ(SAnn_Error_Line, 0);
}

TEST(AnnealReaderDefaults, MissingBlockKeepsDefaults) {
  SimAnn_Conditions_Type c;
  // A value that is not the default, set before the call: the check for 5.0 below then shows that
  // the reader restores the defaults even when it finds no block.
  c.T_ini = 99.0f;
  Read_SimAnn_Conditions(job_lines({"TITLE nothing here"}), c);
  EXPECT_TRUE(SAnn_Error);
  EXPECT_FLOAT_EQ(c.T_ini, 5.0f);
  EXPECT_FLOAT_EQ(c.anneal, 0.9f);
  EXPECT_FLOAT_EQ(c.accept, 0.01f);
  EXPECT_EQ(c.num_temps, 1);
  EXPECT_EQ(c.num_conf, 1);
}

// ----- listing of the conditions (text checked by hand) -----

TEST(AnnealListing, ConditionsBlock) {
  SimAnn_Conditions_Type c;
  // The extra lines come in the order seed, cost name, initial configuration, but the listing
  // prints them in its own fixed order, with the name first.
  Read_SimAnn_Conditions(job_lines(block_with({"SEEDVAL 1234", "COSTNAM Fobs-Fcal", "INITCON given"})), c);
  ASSERT_FALSE(SAnn_Error);
  std::ostringstream out;
  Write_SimAnn_Conditions(out, c);
  // Compared character by character, so column widths and the blanks at the ends of some lines are
  // part of the expected text.
  const std::string expected =
      "\n"
      "     ====================================\n"
      "     =  SIMULATED ANNEALING CONDITIONS  =\n"
      "     ====================================\n"
      "\n"
      " =>               Cost Function name: Fobs-Fcal\n"
      " =>              Initial Temperature:    3.000\n"
      " =>                 Annealing Factor:    0.850\n"
      " =>   Maximum number of Temperatures:   40\n"
      " => Corana's variable step algorithm  \n"
      " =>  Number of Montecarlo cycles/Temp:   20\n"
      " =>   Number of thermalization cycles:    2\n"
      " => Conventional SAnn single configuration \n"
      " =>     Initial Seed selected by user:     1234\n"
      " =>    Initial configuration as given  \n";
  EXPECT_EQ(out.str(), expected);
}

TEST(AnnealListing, ConditionsBlockMultiConfigurationAndClockSeed) {
  SimAnn_Conditions_Type c;
  // ALGOR_T starts with 2 and 4 here: the constant step algorithm and four configurations. There
  // is no SEEDVAL and no INITCON line, so the seed stays 0 and is listed as taken from the clock,
  // and the initial configuration is listed as random.
  Read_SimAnn_Conditions(job_lines({"SIM_ANN", "TEMPARM 3.0 0.85 40", "ALGOR_T 2 4 20 2 0.05", "THRESHOLD 1.5"}), c);
  ASSERT_FALSE(SAnn_Error);
  std::ostringstream out;
  Write_SimAnn_Conditions(out, c);
  const std::string s = out.str();
  EXPECT_NE(s.find(" => Const. step conventional algorithm \n"), std::string::npos);
  // The two literals join into one string, so the threshold line must follow the configuration
  // count directly.
  EXPECT_NE(s.find(" => Number of paralell configurations:        4\n"
                   " =>   Cost threshold for good configs:    1.500\n"),
            std::string::npos);
  EXPECT_NE(s.find(" => Random Seed selected from system clock \n"), std::string::npos);
  EXPECT_NE(s.find(" =>    Initial random configuration \n"), std::string::npos);
}

TEST(AnnealListing, InitialStateTable) {
  State_Vector_Type vs;
  const std::vector<int> bc = {0, 1};
  // Each triple is lower limit, upper limit and step, as the Low_lim, High_Lim and Step columns of
  // the table show.
  const std::vector<std::array<float, 3>> bounds = {{0.0f, 1.0f, 0.1f}, {-0.5f, 0.5f, 0.25f}};
  const std::vector<std::string> names = {"x_Fe1", "Occupancy_O2_long"};
  const std::vector<float> values = {0.125f, -0.25f};
  Set_State_Vector(2, bc, bounds, names, values, vs);
  std::ostringstream out;
  Write_State_Vector(out, vs, "INITIAL STATE");
  // The table prints the first eight characters of a name, so Occupancy_O2_long appears as
  // Occupanc. BestConf repeats the initial values, because no annealing has run on this vector.
  const std::string expected =
      "\n"
      "     =================================================\n"
      "     => SIMULATED ANNEALING STATE VECTOR: INITIAL STATE\n"
      "     =================================================\n"
      "\n"
      "   Num    Name       Value     Low_lim    High_Lim    BCond      Step    Code   BestConf\n"
      "     1   x_Fe1        0.12500     0.00000     1.00000      0     0.10000      1     0.12500\n"
      "     2   Occupanc    -0.25000    -0.50000     0.50000      1     0.25000      1    -0.25000\n";
  EXPECT_EQ(out.str(), expected);
}

TEST(AnnealListing, MultiStateTableWithCosts) {
  MultiState_Vector_Type vs;
  const std::vector<int> bc = {0};
  const std::vector<std::array<float, 3>> bounds = {{0.0f, 1.0f, 0.1f}};
  const std::vector<std::string> names = {"x_Fe1"};
  const std::vector<float> values = {0.5f};
  Set_MultiState_Vector(1, 2, bc, bounds, names, values, vs);
  // Filling the vector takes no cost function, so the costs are set by hand; 1.5 and 2.25 come
  // back with four decimals in the last line of the listing.
  vs.cost = {1.5f, 2.25f};
  std::ostringstream out;
  Write_MultiState_Vector(out, vs, "INITIAL STATE", true);
  const std::string expected =
      "\n"
      "     =========================================================\n"
      "     => SIMULATED ANNEALING MULTI-STATE VECTOR: INITIAL STATE\n"
      "     =========================================================\n"
      "\n"
      "   Num           Name     Low_lim    High_Lim  BCond Code    BestConf      Value&Step Conf# 1"
      "      Value&Step Conf# 2\n"
      "     1   x_Fe1            0.00000     1.00000     0     1     0.50000     0.50000     0.10000     0.50000"
      "     0.10000\n"
      "\n"
      "  ==> Cost Function values of the different configurations\n"
      "\n"
      "      Cost# 1:    1.5000      Cost# 2:    2.2500\n";
  EXPECT_EQ(out.str(), expected);
}

// ----- filling and validation -----

TEST(AnnealStateVector, EightyParametersAcceptedEightyOneRefused) {
  // 80 is the largest number of parameters accepted, and 81 the first refused. A refused fill
  // leaves npar at 0 instead of cutting the vector to 80.
  State_Vector_Type vs = box_vector(80, 0.0f, 1.0f);
  EXPECT_FALSE(SAnn_Error);
  EXPECT_EQ(vs.npar, 80);
  State_Vector_Type big = box_vector(81, 0.0f, 1.0f);
  EXPECT_TRUE(SAnn_Error);
  EXPECT_EQ(std::string(textio::trim_right(SAnn_Error_Text.view())),
            " => Too many parameters! Simulated Anneling module limited to   80 parameters");
  EXPECT_EQ(big.npar, 0);  // untouched
  MultiState_Vector_Type mv;
  // The four inputs all have 81 entries, so they agree with the count passed and the limit is what
  // the call is refused for.
  std::vector<int> bc(81, 0);
  std::vector<std::array<float, 3>> bounds(81, {0.0f, 1.0f, 0.1f});
  std::vector<std::string> names(81);
  std::vector<float> values(81, 0.5f);
  // The refusal above left SAnn_Error set. Without this reset the next check of the flag would
  // pass whatever Set_MultiState_Vector did.
  Reset_Anneal_State();
  Set_MultiState_Vector(81, 2, bc, bounds, names, values, mv);
  EXPECT_TRUE(SAnn_Error);
  EXPECT_EQ(mv.npar, 0);
}

TEST(AnnealStateVector, NamesRightAlignedAndMultiConfigurationsEqual) {
  MultiState_Vector_Type mv;
  const std::vector<int> bc = {1, 0};
  const std::vector<std::array<float, 3>> bounds = {{0.0f, 1.0f, 0.1f}, {2.0f, 3.0f, 0.2f}};
  // Names are held in 15 characters: abc gets twelve blanks in front, and the longer name is cut
  // after its fifteenth character, which leaves a_name_longer_t.
  const std::vector<std::string> names = {"abc", "a_name_longer_than_15"};
  const std::vector<float> values = {0.3f, 2.5f};
  Set_MultiState_Vector(2, 3, bc, bounds, names, values, mv);
  ASSERT_FALSE(SAnn_Error);
  EXPECT_EQ(mv.names[0], "            abc");
  EXPECT_EQ(mv.names[1], "a_name_longer_t");
  // State and step are indexed by configuration first, then by parameter. The three configurations
  // start from the same values and steps.
  for (int j = 0; j < 3; ++j) {
    SCOPED_TRACE(j);
    EXPECT_FLOAT_EQ(mv.state[static_cast<std::size_t>(j)][1], 2.5f);
    EXPECT_FLOAT_EQ(mv.step[static_cast<std::size_t>(j)][1], 0.2f);
  }
  EXPECT_EQ(mv.code[2], 1);  // reset beyond npar
}

struct Validation_Case {
  const char* name;
  // Written into the vector after it has been filled with a valid count, so that zero and negative
  // counts reach the validation.
  int npar;
  int nm_cycl;
  int num_therm;
  int nconf;  // 0: single vector
  std::string error;  // start of the expected text; empty = success
};
void PrintTo(const Validation_Case& c, std::ostream* os) { *os << c.name; }

// Cases sit on both sides of each limit. One cycle per temperature is refused and two are
// accepted; thermalisation cycles must stay below the cycles, so with 10 cycles 9 pass and 10 do
// not. Thirty configurations are the most accepted.
const Validation_Case kValidation_Cases[] = {
    {"zero_parameters", 0, 10, 0, 0, " Zero parameters for the vector state"},
    {"negative_parameters", -3, 10, 0, 0, " Zero parameters for the vector state"},
    {"one_cycle", 2, 1, 0, 0, " Too small value for the number of MCcycles/Temp"},
    {"two_cycles", 2, 2, 0, 0, ""},
    {"thermalisation_equal_to_cycles", 2, 10, 10, 0, " Too many thermalization cycles"},
    {"thermalisation_above_cycles", 2, 10, 12, 0, " Too many thermalization cycles"},
    {"thermalisation_one_below", 2, 10, 9, 0, ""},
    {"thirty_configurations", 2, 10, 0, 30, ""},
    {"multi_zero_parameters", 0, 10, 0, 4, " Zero parameters for the vector state"},
    {"multi_one_cycle", 3, 1, 0, 4, " Too small value for the number of MCcycles/Temp"},
};

class AnnealValidation : public ::testing::TestWithParam<Validation_Case> {};

TEST_P(AnnealValidation, RefusesOrAccepts) {
  const Validation_Case& vc = GetParam();
  SimAnn_Conditions_Type c;
  c.nm_cycl = vc.nm_cycl;
  c.num_therm = vc.num_therm;
  if (vc.nconf == 0) {
    State_Vector_Type vs = box_vector(2, 0.0f, 1.0f);
    // The vector is built with two good parameters and its count is then overwritten, so an error
    // found below comes from the validation and not from the filling.
    vs.npar = vc.npar;
    Validate_State_Vector(c, vs);
  } else {
    MultiState_Vector_Type mv;
    std::vector<int> bc(3, 0);
    std::vector<std::array<float, 3>> bounds(3, {0.0f, 1.0f, 0.1f});
    std::vector<std::string> names(3);
    std::vector<float> values(3, 0.5f);
    Set_MultiState_Vector(3, vc.nconf, bc, bounds, names, values, mv);
    // Stops the case if the filling itself failed; otherwise its error could be taken for one
    // raised by the validation.
    ASSERT_FALSE(SAnn_Error);
    mv.npar = vc.npar;
    c.num_conf = vc.nconf;
    Validate_MultiState_Vector(c, mv);
  }
  if (vc.error.empty()) {
    EXPECT_FALSE(SAnn_Error) << SAnn_Error_Text.view();
  } else {
    EXPECT_TRUE(SAnn_Error);
    // Only the start of the text is compared, over the length of the expected string, so whatever
    // follows it does not matter.
    EXPECT_EQ(std::string(SAnn_Error_Text.view().substr(0, vc.error.size())), vc.error);
  }
}

INSTANTIATE_TEST_SUITE_P(Limits, AnnealValidation, ::testing::ValuesIn(kValidation_Cases),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(AnnealValidationConfigurations, ThirtyOneRefused) {
  MultiState_Vector_Type mv;
  std::vector<int> bc(2, 0);
  std::vector<std::array<float, 3>> bounds(2, {0.0f, 1.0f, 0.1f});
  std::vector<std::string> names(2);
  std::vector<float> values(2, 0.5f);
  Set_MultiState_Vector(2, 31, bc, bounds, names, values, mv);
  EXPECT_TRUE(SAnn_Error);
  EXPECT_EQ(mv.nconf, 0);
  // A vector forced past the limit is refused by the validation too.
  Reset_Anneal_State();
  Set_MultiState_Vector(2, 30, bc, bounds, names, values, mv);
  // The count is raised after a fill with the accepted 30, because the fill refuses 31 itself and
  // leaves nconf at 0.
  mv.nconf = 31;
  SimAnn_Conditions_Type c;
  // A cycle count the validation accepts. With fewer than two cycles the call would be refused for
  // that reason and would show nothing about the configurations.
  c.nm_cycl = 10;
  Validate_MultiState_Vector(c, mv);
  EXPECT_TRUE(SAnn_Error);
}

TEST(AnnealValidationDefaults, DefaultsNamesAndFixedParameters) {
  SimAnn_Conditions_Type c;
  c.nm_cycl = 10;
  // From here to the cost name each condition gets a value that the validation replaces by a
  // default without raising an error, unlike the cycle counts that are refused in
  // kValidation_Cases.
  c.num_temps = 0;
  c.num_therm = -2;
  c.nalgor = -1;
  c.T_ini = -1.0f;
  c.accept = 0.0f;
  c.anneal = 0.001f;
  c.cost_function_name = std::string(60, ' ');
  State_Vector_Type vs = box_vector(12, 0.0f, 1.0f);
  // Blank names are filled in from the position counted from one: index 6 gives Par_7 and index 11
  // gives Par_12, which covers one and two digits.
  vs.names[6] = std::string(15, ' ');
  vs.names[11] = std::string(15, ' ');
  // Equal limits mark a parameter as fixed: its code becomes 0, while its neighbour at index 4
  // keeps 1.
  vs.high[3] = vs.low[3];
  Validate_State_Vector(c, vs);
  ASSERT_FALSE(SAnn_Error);
  EXPECT_EQ(c.num_temps, 1);
  EXPECT_EQ(c.num_therm, 0);
  EXPECT_EQ(c.nalgor, 0);
  EXPECT_FLOAT_EQ(c.T_ini, 5.0f);
  EXPECT_FLOAT_EQ(c.accept, 0.01f);
  EXPECT_FLOAT_EQ(c.anneal, 0.9f);
  // This default is not the one the reader sets, which starts with a blank and is spelt " Unnamed
  // Cost Function".
  EXPECT_EQ(std::string(textio::trim_right(c.cost_function_name)), "Unnamed Cost_function");
  EXPECT_EQ(std::string(textio::trim_left(vs.names[6])), "Par_7");
  EXPECT_EQ(std::string(textio::trim_left(vs.names[11])), "Par_12");
  EXPECT_EQ(vs.code[3], 0);
  EXPECT_EQ(vs.code[4], 1);
  // Just above the limit: 0.001 was replaced by 0.9, whereas 0.0011 must come through unchanged.
  c.anneal = 0.0011f;
  Validate_State_Vector(c, vs);
  EXPECT_FLOAT_EQ(c.anneal, 0.0011f);
}

// ----- boundary rule and seed -----

struct Boundary_Case {
  const char* name;
  int bcond;
  float value;
  float expected;
};
void PrintTo(const Boundary_Case& c, std::ostream* os) { *os << c.name; }

// The limits are 0 and 1 in each case. A periodic value is moved by one range at most: 1.3 becomes
// 0.3 and -0.2 becomes 0.8, but 2.5 becomes 1.5 and is still outside. With code 0 the value is set
// to the limit it has passed.
const Boundary_Case kBoundary_Cases[] = {
    {"periodic_above", 1, 1.3f, 0.3f},       {"periodic_below", 1, -0.2f, 0.8f},
    {"periodic_one_wrap_only", 1, 2.5f, 1.5f}, {"periodic_inside", 7, 0.4f, 0.4f},
    {"clamp_above", 0, 1.3f, 1.0f},          {"clamp_below", 0, -0.2f, 0.0f},
    {"clamp_inside", 0, 0.75f, 0.75f},
};

class AnnealBoundary : public ::testing::TestWithParam<Boundary_Case> {};

TEST_P(AnnealBoundary, OneValue) {
  const Boundary_Case& bc = GetParam();
  float v[1] = {bc.value};
  const float lo[1] = {0.0f}, hi[1] = {1.0f};
  const int code[1] = {bc.bcond};
  Apply_Boundary_Conditions(1, v, lo, hi, code);
  // Compared to within a few units in the last place, since 1.3f - 1.0f is not exactly 0.3f.
  EXPECT_FLOAT_EQ(v[0], bc.expected);
}

INSTANTIATE_TEST_SUITE_P(Rules, AnnealBoundary, ::testing::ValuesIn(kBoundary_Cases),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

// Limits that coincide leave no turn to wrap by: a periodic parameter is
// held at them, as a clamped one is, in the boundary rule of the local
// optimisation and in the annealers' trial moves.
TEST(AnnealBoundary, CoincidingLimitsHoldTheParameter) {
  // One value on the limits, one near them and two far away on either side. Moving by a range of
  // zero would leave 0.7 at 0.7, so the periodic rule needs this case handled apart.
  for (const float value : {0.7f, 0.4f, -3.0f, 12.5f}) {
    SCOPED_TRACE(value);
    float v[2] = {value, value};
    const float lo[2] = {0.4f, 0.4f}, hi[2] = {0.4f, 0.4f};
    const int code[2] = {1, 0};
    Apply_Boundary_Conditions(2, v, lo, hi, code);
    // Exact comparison: the parameter must be given the limit itself, not a value computed close
    // to it.
    EXPECT_EQ(v[0], 0.4f);
    EXPECT_EQ(v[1], 0.4f);
    EXPECT_EQ(detail::periodic_trial(value, 0.4f, 0.4f), 0.4f);
  }
}

TEST(AnnealSeed, FixedSeedRepeatsClockSeedDiffers) {
  // Each call seeds the generator again and then takes sixteen numbers, so two lists can be
  // compared from their first draw on.
  auto draws = [](int seed) {
    const int s[1] = {seed};
    Set_Random_Seed(s);
    std::vector<float> v(16);
    for (auto& x : v) x = random::uniform_deviate();
    return v;
  };
  EXPECT_EQ(draws(77), draws(77));
  EXPECT_NE(draws(77), draws(78));
  // Seed 0 stands for the clock, so its numbers cannot be known in advance; the test can only ask
  // that they differ from those of a fixed seed.
  EXPECT_NE(draws(0), draws(77));
}

}  // namespace
}  // namespace tavelox::anneal::test
