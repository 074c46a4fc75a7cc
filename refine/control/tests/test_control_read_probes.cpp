// Lines the reader looks for and may not find (NPATT, WGHT, VARY, FIX,
// COMMANDS, "Codes", "Chiral", the optional background pairs), read present
// and absent with FindFMT's line numbers right after them; then whole files
// of each background kind, an energy and a single-crystal pattern, a rigid
// phase and a phase whose cell and group come from its reflection file.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "refine/codes/codes.h"
#include "refine/control/control_read.h"
#include "refine/control/tests/test_control_support.h"
#include "spacegroups/symmetry_record.h"

namespace refine::control::test {
namespace {

// Clears the code and symmetry state, which is held outside the job. Tests that read more than one
// control file call it after Reset_Control_State, so that the next read does not start from what
// the previous one left.
void Reset_Probe_State() {
  codes::Reset_Codes();
  tavelox::symmetry::Reset_Symmetry_State();
}
// The bool exists so that the registration runs during static initialization, ahead of the tests.
// Its value is not read in this code.
const bool kProbeResetRegistered = tavelox::test_support::register_reset(&Reset_Probe_State);

using job::Job;

// Returns a reference to slot s of pattern p, both counted from 1, so a check can look at Value
// and Code of the same slot.
job::Parameter_Slot& G(int p, int s) { return job::Global_Slot(p, s); }
// The phase counterpart of G, with the phase first, then the pattern, then the slot. S(2, 1, 39)
// is slot 39 of phase 2 in pattern 1.
job::Parameter_Slot& S(int t, int p, int s) { return Job().Phase_Parameters.slot(t, p, s); }

// Sets the job's file code, hands the text to control_text and runs the reader on it. It resets
// nothing, so a second call in one test needs the two reset functions before it. Results are left
// in Job() and in the error state, which the caller has to check.
void read_control(const std::string& text) {
  Job().Files.Control_Code = "job";
  control_text(text);
  Read_Control_File();
}

const std::string kGlobal = "   0   5   1   0   1   0   0   0   0   0   0   0   0   0   0   0   0   0   0";
const std::string kPhase = "   1   0   0 0.0 0.0 0.0   0   0   0   0   0         0.000   0   5   0";
const std::string kFirstLine = "  0.01000    21.0   0.0000    0.0   0.0000    0.0 0.000000    0.00   0";
// One pair of background lines, six values and then six codes. The first value, 100.0, is the one
// that lands in slot 14.
const std::string kBackground = "   100.00     1.0     0.0     0.0     0.0     0.0\n    31.00     0.0     0.0     0.0     0.0     0.0\n";
// The data files that the multi-pattern probe cases write before reading.
const std::vector<std::string> kMultiFiles{"neutron.dat", "tof.int"};

// The global line of the single-pattern fixture with field k (1-based) set.
std::string global_with(std::initializer_list<std::pair<int, int>> fields) {
  // The defaults rebuild kGlobal: fields 2, 3 and 5 are 5, 1 and 1, the other sixteen are 0.
  // Callers count fields from 1 and the vector from 0, so {9, 3} sets f[8]. The index is not
  // checked, so k has to stay within 1 to 19.
  std::vector<int> f(19, 0);
  f[1] = 5;
  f[2] = 1;
  f[4] = 1;
  for (const auto& [k, v] : fields) f[static_cast<std::size_t>(k - 1)] = v;
  std::string s;
  for (int x : f) {
    const std::string n = std::to_string(x);
    // Pads a number to four columns, so -5 becomes two blanks and "-5". A number of four or more
    // characters gets one blank instead, which keeps neighbouring fields apart.
    s += std::string(n.size() < 4 ? 4 - n.size() : 1, ' ') + n;
  }
  return s;
}

// A data line made unreadable: its first blank-separated number becomes "x".
std::string spoiled(const std::string& line) {
  // The x's take exactly the place of the number, so columns and line count stay as they were: "
  // 10  0.00" becomes " xx  0.00". The line needs a blank somewhere after its first number,
  // because the length of the replacement is measured up to that blank.
  std::string s = line;
  const std::size_t b = s.find_first_not_of(' ');
  const std::size_t e = s.find(' ', b);
  s.replace(b, e - b, std::string(e - b, 'x'));
  return s;
}

// ---------------------------------------------------------------------------
// Probes present and absent.
// ---------------------------------------------------------------------------
struct Probe_Case {
  // Becomes part of the test's name, so it must be unique in the suite and hold only letters,
  // digits and underscores.
  std::string name;
  std::string text;
  // Names of the data files to create before each of the two reads.
  std::vector<std::string> files;
  std::function<void()> check;  // the fields read (or not) for the probe
  std::string later;            // a FindFMT line after the probe, spoiled for the line-number check
};

// Lets GoogleTest print the case name in a failure message instead of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const Probe_Case& c) { return os << c.name; }

// Builds the cases from three fixtures: one that already has the probed line serves as it is, and
// replaced() adds or removes the line for the opposite case. A non-empty later must occur in text,
// since the test spoils that line and then looks for its number.
std::vector<Probe_Case> probe_cases() {
  const std::string x = fixture("xray_single.vmf");
  const std::string m = fixture("neutron_tof_multi.vmf");
  const std::string g = fixture("magnetic_phases.vmf");
  const std::string mat_line = "   0   1   1   0   0   0";
  const std::string cycle_line = " 10  0.00  1.00  1.00  1.00  1.00     10.0000   0.020000   130.0000   0.000   0.000";
  // The second value and the second code of these two lines, 2.5 and 71.0, are what codes_present
  // expects in slot 292.
  const std::string profiles = "  2 1.5 2.5\n  0.0 71.0\n";
  const std::string codes_lines = "! Codes of files containing additional background profiles\n  bkone bktwo\n";
  const std::string chiral = "! Chiral fraction + code\n  0.30 51.0\n";
  const std::string phase3 = "   0   0   1 0.0 0.0 0.0   1   0  -2   0   0   0.0   1   5   0";
  const std::string wght = "WGHT 0.1 0.2 0.3 0.4 0.5 0.6 refine\n";
  return {
      {"npatt_absent", x, {},
       [] {
         EXPECT_TRUE(Job().Reader.Single_Pattern_Layout);
         EXPECT_EQ(Job().Sizes.NPATT, 1);
       },
       "   0   0   1   0   1   0   4"},
      {"npatt_present", m, kMultiFiles,
       [] {
         EXPECT_FALSE(Job().Reader.Single_Pattern_Layout);
         EXPECT_EQ(Job().Sizes.NPATT, 2);
         // Pattern_Flag counts from 0, so this is the flag of the second pattern.
         EXPECT_EQ(Job().Sizes.Pattern_Flag[1], 1);
       },
       mat_line},
      {"wght_present", m, kMultiFiles,
       [] {
         EXPECT_TRUE(Job().Arrays.WGHT(0).Refine);
         EXPECT_FLOAT_EQ(Job().Arrays.WGHT(0).Values[0], 0.1f);
         EXPECT_EQ(Job().Files.Data_File_Names[0].trimmed(), "neutron");
       },
       mat_line},
      {"wght_absent", replaced(m, wght, ""), kMultiFiles,
       [] {
         EXPECT_FALSE(Job().Arrays.WGHT(0).Refine);
         EXPECT_FLOAT_EQ(Job().Arrays.WGHT(0).Values[0], 0.0f);
         // The data file name must come out the same as with the WGHT line present, which shows
         // that looking for the missing line cost the reader nothing that follows.
         EXPECT_EQ(Job().Files.Data_File_Names[0].trimmed(), "neutron");
       },
       mat_line},
      {"wght_present_single", replaced(x, kGlobal, global_with({{9, 3}}) + "\n! weights\nwght 1 2 3 4 5 6 refine"), {},
       [] {
         // The ninth global field is 3 here, and the WGHT line is written in lower case behind a
         // comment line. Both the comment and the lower case have to be accepted for Refine to be
         // set.
         EXPECT_TRUE(Job().Arrays.WGHT(0).Refine);
         EXPECT_FLOAT_EQ(Job().Arrays.WGHT(0).Values[5], 6.0f);
       },
       "   0   0   1   0   1   0   4"},
      {"wght_unreadable_single", replaced(x, kGlobal, global_with({{9, 3}}) + "\nWGHT 1 2 q"), {},
       [] {
         // A failed read: a 0.1 (single-pattern pass), f 1/3, not refined.
         EXPECT_FALSE(Job().Arrays.WGHT(0).Refine);
         EXPECT_FLOAT_EQ(Job().Arrays.WGHT(0).Values[0], 0.1f);
         EXPECT_FLOAT_EQ(Job().Arrays.WGHT(0).Values[5], 1.0f / 3.0f);
       },
       "   0   0   1   0   1   0   4"},
      {"vary_fix_present", x, {},
       [] {
         EXPECT_TRUE(Job().Reader.Vary_Given[0]);
         EXPECT_TRUE(Job().Reader.Fix_Given[0]);
         EXPECT_EQ(Job().Reader.Vary_Line[0].trimmed(), "VARY ratio backgd zero");
         EXPECT_EQ(Job().Reader.Fix_Line[0].trimmed(), "FIX dtt1t");
       },
       cycle_line},
      {"vary_fix_absent", replaced(x, "VARY ratio backgd zero\nFIX dtt1t\n", ""), {},
       [] {
         EXPECT_FALSE(Job().Reader.Vary_Given[0]);
         EXPECT_FALSE(Job().Reader.Fix_Given[0]);
         EXPECT_FLOAT_EQ(G(1, 13).Code, 0.0f);
       },
       cycle_line},
      {"fix_alone_behind_comments", replaced(x, "VARY ratio backgd zero\n", "! one\n! two\n"), {},
       [] {
         // Two comment lines stand where VARY was. The reader has to pass both and still recognise
         // FIX, without taking either of them for a VARY line.
         EXPECT_FALSE(Job().Reader.Vary_Given[0]);
         EXPECT_TRUE(Job().Reader.Fix_Given[0]);
       },
       cycle_line},
      {"vary_alone", replaced(x, "FIX dtt1t\n", "! no FIX line\n"), {},
       [] {
         EXPECT_TRUE(Job().Reader.Vary_Given[0]);
         EXPECT_FALSE(Job().Reader.Fix_Given[0]);
       },
       cycle_line},
      {"commands_absent", x, {},
       [] {
         EXPECT_EQ(codes::Phase_Areas(1).Command_Line_Count, 0);
         EXPECT_FALSE(job::Phase(1).Mag_Merge);
       },
       kPhase},
      {"commands_present",
       replaced(x, "Silicon\n", "Silicon\n! before the block\ncommands\nMAG_MERGE\nNN_GRID 10 20 30\nEND\n"), {},
       [] {
         // The count covers the lines between the keyword and END, here MAG_MERGE and NN_GRID. The
         // block opens in lower case and after a comment, so neither may hide it.
         EXPECT_EQ(codes::Phase_Areas(1).Command_Line_Count, 2);
         EXPECT_TRUE(job::Phase(1).Mag_Merge);
         EXPECT_EQ(job::Phase(1).NN_Grid, (std::array<int, 3>{10, 20, 30}));
       },
       kPhase},
      {"codes_present", replaced(x, kFirstLine, kFirstLine.substr(0, kFirstLine.size() - 1) + "2\n" + profiles + codes_lines),
       {},
       [] {
         // The last digit of the first profile line was changed from 0 to 2, which makes the
         // reader expect two background profiles, their value and code lines, and possibly a line
         // of names.
         EXPECT_EQ(job::Pattern(1).N_Back_Profiles, 2);
         EXPECT_FLOAT_EQ(G(1, 292).Value, 2.5f);
         EXPECT_FLOAT_EQ(G(1, 292).Code, 71.0f);
         EXPECT_EQ(job::Pattern(1).Back_Profile_Codes[0].trimmed(), "bkone");
         EXPECT_EQ(job::Pattern(1).Back_Profile_Codes[1].trimmed(), "bktwo");
       },
       "   100.00     1.0"},
      {"codes_absent", replaced(x, kFirstLine, kFirstLine.substr(0, kFirstLine.size() - 1) + "2\n" + profiles), {},
       [] {
         EXPECT_EQ(job::Pattern(1).N_Back_Profiles, 2);
         EXPECT_TRUE(job::Pattern(1).Back_Profile_Codes[0].blank());
         // With no names line the next line read is already the background. Its 100.0 arriving in
         // slot 14 shows that the probe did not swallow it.
         EXPECT_FLOAT_EQ(G(1, 14).Value, 100.0f);
       },
       "   100.00     1.0"},
      {"chiral_present", g, {},
       [] {
         EXPECT_TRUE(job::Phase(2).K_Not_Minus_K);
         EXPECT_FLOAT_EQ(S(2, 1, 39).Value, 0.30f);
       },
       phase3},
      {"chiral_absent", replaced(g, chiral, ""), {},
       [] {
         EXPECT_FALSE(job::Phase(2).K_Not_Minus_K);
         EXPECT_FLOAT_EQ(S(2, 1, 39).Value, 0.0f);
         EXPECT_EQ(job::Phase_Pattern(2, 1).Irf, -1);
       },
       phase3},
      {"chiral_absent_at_the_end", cut_after(replaced(g, chiral, ""), "  0.0 0.0 0.333333\n  0.0 0.0 0.0"), {},
       [] { EXPECT_FALSE(job::Phase(2).K_Not_Minus_K); }, ""},
  };
}

// Temp_Dir_Test is not a parameterized fixture, so the parameter interface is added beside it.
// This gives a case both the temporary directory and GetParam().
class Probes : public job::test::Temp_Dir_Test, public ::testing::WithParamInterface<Probe_Case> {};

// Reads the case's file twice. The intact text must fill the probed fields and end at the right
// line count; then a line behind the probe is spoiled, and the message must name that line. A
// probe that counts one line too many or too few shows up in both halves. Cases without a later
// line stop after one read that is expected to fail.
TEST_P(Probes, AreReadPresentAndAbsentWithTheLineCountKept) {
  const Probe_Case& c = GetParam();
  for (const std::string& f : c.files) write_file(f, "data\n");
  if (c.later.empty()) {
    // The file ends after the probe: the next reader finds nothing.
    read_control(c.text);
    EXPECT_NE(error_code(), 0) << joined_messages();
    // The probe's fields are checked although the read failed, because the probe lies before the
    // point where the text runs out.
    c.check();
    return;
  }
  read_control(c.text);
  // ASSERT rather than EXPECT: after a failed read the field checks below would look at a
  // half-filled job.
  ASSERT_EQ(error_code(), 0) << joined_messages();
  c.check();
  // Every line of the file was taken and counted.
  EXPECT_EQ(tavelox::strings::FindFMT_Line_Count, line_of(c.text, "Pattern to plot") + 1);
  // A fault on a later line is reported at that line.
  Reset_Control_State();
  // Without both resets the second read would begin with the fields and messages of the first, and
  // an error found afterwards would prove nothing. The data files are then written again for this
  // read.
  Reset_Probe_State();
  for (const std::string& f : c.files) write_file(f, "data\n");
  const std::string broken = replaced(c.text, c.later, spoiled(c.later));
  read_control(broken);
  EXPECT_NE(error_code(), 0);
  // The expected number is looked up in the broken text by the spoiled line itself. Spoiling adds
  // and removes no line, so it is also the number of the intact line.
  EXPECT_NE(joined_messages().find(check_line(line_of(broken, spoiled(c.later)))), std::string::npos)
      << joined_messages();
}

INSTANTIATE_TEST_SUITE_P(Lines, Probes, ::testing::ValuesIn(probe_cases()),
                         [](const ::testing::TestParamInfo<Probe_Case>& i) { return i.param.name; });

// ---------------------------------------------------------------------------
// Refinement-code keywords match as whole words, a count right after its
// keyword (pattern 1 of the multi-pattern fixture; FIX back_2 stays).
// ---------------------------------------------------------------------------
struct Keyword_Case {
  // The vary text replaces the whole VARY line of pattern 1, so each case starts from the same
  // file and differs in this line alone.
  std::string name, vary;
  float sycos_code, back4_code;  // codes of slots 2 and 17 after the read
};

std::ostream& operator<<(std::ostream& os, const Keyword_Case& c) { return os << c.name; }

class Keywords : public job::test::Temp_Dir_Test, public ::testing::WithParamInterface<Keyword_Case> {};

// Shows which words of the VARY line set a code of 1. The number after back_ counts slots from 14
// upwards: back_4 reaches slot 17 (14 + 3), while back_3 stops at 16 and leaves 17 at 0. FIX
// back_2 is applied over this, so slot 14 stays at 0 even when back_4 asks for it.
TEST_P(Keywords, MatchWholeWordsWithTheirCount) {
  const Keyword_Case& c = GetParam();
  write_file("neutron.dat", "data\n");
  write_file("tof.int", "data\n");
  read_control(replaced(fixture("neutron_tof_multi.vmf"), "VARY sycos back_4", c.vary));
  ASSERT_EQ(error_code(), 0) << joined_messages();
  EXPECT_FLOAT_EQ(G(1, 2).Code, c.sycos_code);
  EXPECT_FLOAT_EQ(G(1, 17).Code, c.back4_code);
  EXPECT_FLOAT_EQ(G(1, 14).Code, 0.0f);  // FIX back_2 wins
}

// The expected codes show the matching rules. A comma separates words like a blank, extra letters
// before or after a keyword spoil the match, and the count must touch its underscore. back_0
// selects no slot but does not stop the search for sycos behind it.
INSTANTIATE_TEST_SUITE_P(Lines, Keywords,
                         ::testing::Values(Keyword_Case{"both", "VARY sycos back_4", 1.0f, 1.0f},
                                           Keyword_Case{"comma_separated", "VARY sycos,back_4", 1.0f, 1.0f},
                                           Keyword_Case{"longer_word", "VARY sycosx back_4x", 0.0f, 0.0f},
                                           Keyword_Case{"word_inside_another", "VARY my_sycos xback_4", 0.0f, 0.0f},
                                           Keyword_Case{"count_after_a_blank", "VARY back_ 4", 0.0f, 0.0f},
                                           Keyword_Case{"count_too_small", "VARY back_3", 0.0f, 0.0f},
                                           Keyword_Case{"lower_count_keeps_later", "VARY back_0 sycos", 1.0f, 0.0f}),
                         [](const ::testing::TestParamInfo<Keyword_Case>& i) { return i.param.name; });

// ---------------------------------------------------------------------------
// Background kinds: the slots of the layout table for each Nba.
// ---------------------------------------------------------------------------
struct Slot_Value {
  int slot;
  float value, code;
};

struct Background_Case {
  std::string name;
  // Signed as written in the control file. The reader keeps magnitude and sign apart, so -4 is
  // expected as Nba 4 with Nba_Sign -1, and 0 counts as positive.
  int nba;
  std::string lines;  // the background lines of the pattern block
  // Only the slots listed here are checked, so a slot that must stay empty has to be listed with
  // zeros.
  std::vector<Slot_Value> slots;
  // The default makes every case without a window of its own also check that the window stays 0.
  float fourier_window = 0.0f;
};

std::ostream& operator<<(std::ostream& os, const Background_Case& c) { return os << c.name; }

// Six values s+0.5 .. s+5.5 and six codes 10*s+1 .. for a pair at s.
std::string pair_lines(int s) {
  // For s = 14 the value line runs from 14.5 to 19.5 and the code line from 141.0 to 191.0. Values
  // and codes differ from slot to slot, so a pair stored at the wrong place cannot pass by chance.
  std::string v, c;
  for (int k = 0; k < 6; ++k) {
    v += " " + std::to_string(s + k) + ".5";
    c += " " + std::to_string(10 * (s + k) + 1) + ".0";
  }
  return v + "\n" + c + "\n";
}
// Must use the same formula as pair_lines, since one writes what the other expects: s = 14 starts
// with slot 14, value 14.5, code 141.
std::vector<Slot_Value> pair_slots(int s) {
  std::vector<Slot_Value> out;
  for (int k = 0; k < 6; ++k)
    out.push_back({s + k, static_cast<float>(s + k) + 0.5f, static_cast<float>(10 * (s + k) + 1)});
  return out;
}
std::vector<Slot_Value> joined(std::initializer_list<std::vector<Slot_Value>> parts) {
  std::vector<Slot_Value> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

std::vector<Background_Case> background_cases() {
  // Takes the place of a missing pair. The reader meets a comment where the pair would begin and
  // leaves that pair's slots at 0.
  const std::string comment = "! the next section\n";
  // The kinds place their second pair differently: -1 puts it at slot 26, while -3, -4 and -5 put
  // it at 20. In debye_like the first, third and fifth numbers of the last pair are 0.0 or
  // 0.000001 and are expected as 1, and the leading 0.0 of file_transformation becomes 1 in the
  // same way. The remaining numbers are kept as written.
  return {
      {"polynomial_6", 0, pair_lines(14), pair_slots(14)},
      {"debye_like", -1, pair_lines(14) + pair_lines(26) + " 0.0 2.0 0.0 4.0 0.000001 6.0\n 1 2 3 4 5 6\n",
       joined({pair_slots(14), pair_slots(26),
               {{32, 1.0f, 1.0f}, {33, 2.0f, 2.0f}, {34, 1.0f, 3.0f}, {35, 4.0f, 4.0f}, {36, 1.0f, 5.0f}, {37, 6.0f, 6.0f}}})},
      {"fourier_filtering", -2, "  350.0\n", {}, 350.0f},
      {"polynomial_9", -3, pair_lines(14) + pair_lines(20), joined({pair_slots(14), pair_slots(20)})},
      {"fourier_cosine_three_pairs", -4, pair_lines(14) + pair_lines(20) + pair_lines(26),
       joined({pair_slots(14), pair_slots(20), pair_slots(26)})},
      {"fourier_cosine_two_pairs", -4, pair_lines(14) + pair_lines(20) + comment,
       joined({pair_slots(14), pair_slots(20), {{26, 0.0f, 0.0f}, {31, 0.0f, 0.0f}}})},
      {"chebychev_four_pairs", -5, pair_lines(14) + pair_lines(20) + pair_lines(26) + pair_lines(32),
       joined({pair_slots(14), pair_slots(20), pair_slots(26), pair_slots(32)})},
      // The test for the fourth pair looks at the line after the consumed comment.
      {"chebychev_without_the_third_pair", -5, pair_lines(14) + pair_lines(20) + comment + pair_lines(32),
       joined({pair_slots(14), pair_slots(20), {{26, 0.0f, 0.0f}}, pair_slots(32)})},
      {"chebychev_two_pairs", -5, pair_lines(14) + pair_lines(20) + comment + comment,
       joined({pair_slots(14), pair_slots(20), {{26, 0.0f, 0.0f}, {32, 0.0f, 0.0f}}})},
      {"file_transformation", 1, " 0.0 2.0 3.0 4.0\n 11.0 21.0 31.0 41.0\n",
       {{14, 1.0f, 11.0f}, {15, 2.0f, 21.0f}, {16, 3.0f, 31.0f}, {17, 4.0f, 41.0f}}},
  };
}

class Background_Kinds : public ::testing::TestWithParam<Background_Case> {};

TEST_P(Background_Kinds, FillTheSlotsOfTheirModel) {
  const Background_Case& c = GetParam();
  std::string text = fixture("xray_single.vmf");
  // The fourth global field selects the background kind. The background lines have to be exchanged
  // together with it, because the kind decides how many lines the reader takes.
  text = replaced(text, kGlobal, global_with({{4, c.nba}}));
  text = replaced(text, kBackground, c.lines);
  read_control(text);
  ASSERT_EQ(error_code(), 0) << joined_messages();
  EXPECT_EQ(job::Pattern(1).Nba, std::abs(c.nba));
  EXPECT_EQ(job::Pattern(1).Nba_Sign, c.nba < 0 ? -1 : 1);
  for (const Slot_Value& s : c.slots) {
    // Adds the slot number to a failure message, which would otherwise not tell the slots of this
    // loop apart.
    SCOPED_TRACE(s.slot);
    EXPECT_FLOAT_EQ(G(1, s.slot).Value, s.value);
    EXPECT_FLOAT_EQ(G(1, s.slot).Code, s.code);
  }
  EXPECT_FLOAT_EQ(job::Pattern(1).Fourier_Window, c.fourier_window);
  // Catches a model that takes a line too many or too few even when its slots are right.
  EXPECT_EQ(tavelox::strings::FindFMT_Line_Count, line_of(text, "Pattern to plot") + 1);
}

INSTANTIATE_TEST_SUITE_P(Models, Background_Kinds, ::testing::ValuesIn(background_cases()),
                         [](const ::testing::TestParamInfo<Background_Case>& i) { return i.param.name; });

// Background points in the single-pattern layout, with VARY backgd skipping
// the point inside the excluded region.
TEST(Background_Points, ReadWithTheirCodesAndTheExcludedRegion) {
  std::string text = fixture("xray_single.vmf");
  // A positive 3 asks for three background points, one line each with position, value and code.
  // They go in before the excluded regions, and the polynomial lines are removed because this kind
  // has none.
  text = replaced(text, kGlobal, global_with({{4, 3}}));
  text = replaced(text, "! Excluded regions", "   5.0  10.0  0.0\n  50.0  20.0  0.0\n 120.0  30.0 41.0\n! Excluded regions");
  text = replaced(text, kBackground, "");
  read_control(text);
  ASSERT_EQ(error_code(), 0) << joined_messages();
  const job::Pattern_Control& p = job::Pattern(1);
  // Positions count from 0 and slots from 14, so the second point is Bkg_Position[1] and slot 15.
  EXPECT_FLOAT_EQ(p.Bkg_Position[1], 50.0f);
  EXPECT_FLOAT_EQ(G(1, 16).Value, 30.0f);
  EXPECT_FLOAT_EQ(G(1, 14).Code, 0.0f);  // 5.0 lies in the region 0..10
  // VARY backgd gives this point a 1 in place of its written 0.0. The third point, in slot 16,
  // keeps its own code of 41.0.
  EXPECT_FLOAT_EQ(G(1, 15).Code, 1.0f);
  EXPECT_FLOAT_EQ(G(1, 16).Code, 41.0f);
  EXPECT_TRUE(p.Background_Refined);
}

// ---------------------------------------------------------------------------
// Pattern and phase kinds of the fixture table not in the other files.
// ---------------------------------------------------------------------------
class Kinds : public job::test::Temp_Dir_Test {};

TEST_F(Kinds, EnergyPatternTakesDtt1FromTheBankAngle) {
  std::string text = fixture("xray_single.vmf");
  // Field 16 set to 2 makes this an energy pattern. The lines replaced below have to change with
  // it: the wavelength line becomes a shorter one, the first profile line ends in the bank angle,
  // and the block of the second wavelength goes away.
  text = replaced(text, kGlobal, global_with({{16, 2}}));
  text = replaced(text, " 1.540560 1.544390  -0.50000   0.000  2.0000  0.7998  -0.3000   30.00    0.0000  0.0000",
                  "  20.0   5.0   0");
  text = replaced(text, kFirstLine, "  0.01000    21.0   0.0000    0.0   0.0000    0.0  30.0");
  text = replaced(text, "!  U2        V2        W2  (second wavelength)\n  0.02000  -0.02000   0.03000\n     0.00     0.00    61.00\n",
                  "");
  read_control(text);
  ASSERT_EQ(error_code(), 0) << joined_messages();
  const job::Pattern_Control& p = job::Pattern(1);
  EXPECT_FLOAT_EQ(p.Bkpos, 20.0f);
  // The new line carries no wavelength or ratio, and the reader is expected to fill in 1 for both.
  EXPECT_FLOAT_EQ(p.Lambda1, 1.0f);
  EXPECT_FLOAT_EQ(p.Ratio[1], 1.0f);
  EXPECT_FLOAT_EQ(p.TwoThetaBank, 30.0f);
  // Half of the 30 degree bank angle gives 2 sin 15 = 0.5176, expected in slot 9. Slot 2 then
  // follows as 12.398419 / 0.5176.
  const double s15 = 2.0 * std::sin(15.0 * M_PI / 180.0);
  EXPECT_NEAR(G(1, 9).Value, s15, 1e-6);
  EXPECT_NEAR(G(1, 2).Value, 12.398419 / s15, 1e-3);  // about 23.95
  EXPECT_NEAR(p.Dtt1_Eff, 12.398419 / s15, 1e-3);
  EXPECT_FLOAT_EQ(G(1, 9).Code, 0.0f);
}

TEST_F(Kinds, TimeOfFlightBankValueBelowTwoIsTwoSinTheta) {
  write_file("neutron.dat", "data\n");
  write_file("tof.int", "data\n");
  std::string text = fixture("neutron_tof_multi.vmf");
  // Only the last number changes, from 150.0 to 1.5. Twice a sine cannot exceed 2, so a number
  // below 2 can be read as 2 sin(theta) and a larger one as the angle.
  text = replaced(text, "  -3.0000     31.0  6000.0    0.0   -2.0    0.0  150.0", "  -3.0000     31.0  6000.0    0.0   -2.0    0.0  1.5");
  read_control(text);
  ASSERT_EQ(error_code(), 0) << joined_messages();
  // 1.5 / 2 = 0.75, whose arc sine is 48.59 degrees; doubled, that is the bank angle. Slot 9 keeps
  // the 1.5 as written.
  EXPECT_NEAR(job::Pattern(2).TwoThetaBank, 2.0 * std::asin(0.75) * 180.0 / M_PI, 1e-4);  // 97.18
  EXPECT_FLOAT_EQ(G(2, 9).Value, 1.5f);
}

TEST_F(Kinds, SingleCrystalSetsReadNoSpectrumLines) {
  write_file("set_one.int", "x\n");
  write_file("set_two.int", "x\n");
  std::string text = fixture("laue_sets.vmf");
  // The second field is Inc_Spect. With 0 in it no spectrum table may follow, so the table is cut
  // out below; the last field now gives Delta_SinL.
  text = replaced(text, "   2   3   1   1   0.05   0.80   0.0", "   2   0   0   0   0.05   0.80   0.02");
  const std::size_t a = text.find("!    Wavelength");
  const std::size_t b = text.find("!NCY");
  // Drops the text from the table's heading up to, but not including, the NCY title. Both marks
  // must be present in the fixture for the two positions to mean anything.
  text.erase(a, b - a);
  read_control(text);
  ASSERT_EQ(error_code(), 0) << joined_messages();
  const job::Pattern_Control& p = job::Pattern(1);
  EXPECT_EQ(p.Laue_Sets, 2);
  EXPECT_EQ(p.Inc_Spect, 0);
  EXPECT_FLOAT_EQ(p.Delta_SinL, 0.02f);
  // Without a table there is nothing to take the wavelength limits from, so both stay 0.
  EXPECT_FLOAT_EQ(p.Lambda_min, 0.0f);
  EXPECT_FLOAT_EQ(p.Lambda_max, 0.0f);
  EXPECT_EQ(Job().Reader.Laue_Files.at(1).trimmed(), "set_two.int");
  EXPECT_FLOAT_EQ(G(1, 13).Value, 0.0f);
  EXPECT_EQ(tavelox::strings::FindFMT_Line_Count, line_of(text, "0.25 0.0 0.0 0.0 0.0") + 1);
}

// The command block read field by field: cell content, layers, flags and
// magnetic domains (chirality pairs from the first domain on, a twin, a
// domain operator with a translation).
TEST_F(Kinds, CommandBlockFieldByField) {
  std::string text = fixture("xray_single.vmf");
  text = replaced(text, "Silicon\n",
                  "Silicon\nCOMMANDS\nCONTENT Si 8 O 16\nLAYER_C 4\nSAVE_MAG_STRF\nEff_Moment\n"
                  "MAGDOM -u,v,-w,+1 : 0.6 0.4 11.0 21.0\nMAGDOM u,v,w,0 : 0.3 0.7 0.0 0.0 TWIN\n"
                  "MAGDOMT x+1/2,y,z : 0.1 0.2 31.0 0.0\nEND COMMANDS\n");
  read_control(text);
  ASSERT_EQ(error_code(), 0) << joined_messages();
  const job::Phase_Control& ph = job::Phase(1);
  const job::Run_Control& c = Job().Control;
  EXPECT_EQ(codes::Phase_Areas(1).Command_Line_Count, 7);
  EXPECT_EQ(codes::Phase_Areas(1).Phase_Command_Lines[3].trimmed(), "Eff_Moment");  // case kept
  EXPECT_TRUE(ph.Content_Given);
  EXPECT_EQ(c.Content_N, 2);
  EXPECT_EQ(c.Content_Symbol[0].trimmed(), "Si");
  EXPECT_EQ(c.Content_Symbol[1].trimmed(), "O");
  EXPECT_EQ(c.Content_Count[1], 16);
  // The atomic numbers are not in the file; they are found from the symbols, 14 for Si and 8 for
  // O.
  EXPECT_EQ(c.Content_Z[0], 14);
  EXPECT_EQ(c.Content_Z[1], 8);
  // The letter of LAYER_C gives the axis, C being the third, and the number behind it gives the
  // order.
  EXPECT_EQ(ph.Layer_Axis, 3);
  EXPECT_EQ(ph.Layer_Order, 4);
  EXPECT_TRUE(ph.Save_Mag_Strf);
  EXPECT_TRUE(ph.Eff_Moment);
  EXPECT_FALSE(ph.Mag_Merge);
  // The phase refers to its domain set by a number counted from 1, while the array of sets counts
  // from 0. Number 1 is therefore element 0.
  EXPECT_EQ(ph.MagDom_Set, 1);
  const job::Magnetic_Domain_Set& d = Job().Magnetic_Domain_Sets[0];
  EXPECT_EQ(d.N_Dom, 3);
  EXPECT_TRUE(d.Chir);
  // TWIN stands on the second MAGDOM line alone and the translation on the third, yet both flags
  // belong to the whole set.
  EXPECT_TRUE(d.Twin);
  EXPECT_TRUE(d.Dom_Trans_Given);
  using Rows = std::array<std::array<int, 3>, 3>;
  // Each row holds the factors of one component: -u gives -1 0 0, v gives 0 1 0 and -w gives 0 0
  // -1.
  EXPECT_EQ(d.Dom_Rot[0], (Rows{{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}));
  EXPECT_EQ(d.Dom_Rot[1], (Rows{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}));
  EXPECT_EQ(d.Dom_Trans[0], (std::array<float, 3>{0.0f, 0.0f, 0.0f}));
  // The 1/2 of "x+1/2" becomes 0.5 in the first component. Domains written without a translation
  // keep zeros.
  EXPECT_EQ(d.Dom_Trans[2], (std::array<float, 3>{0.5f, 0.0f, 0.0f}));
  // The four numbers after the colon are two populations followed by their two codes.
  EXPECT_EQ(d.Pop[0], (std::array<float, 2>{0.6f, 0.4f}));
  EXPECT_EQ(d.Pop_Code[0], (std::array<float, 2>{11.0f, 21.0f}));
  EXPECT_EQ(d.Pop[1], (std::array<float, 2>{0.3f, 0.7f}));
  EXPECT_EQ(d.Pop[2], (std::array<float, 2>{0.1f, 0.2f}));
  EXPECT_EQ(d.Pop_Code[2], (std::array<float, 2>{31.0f, 0.0f}));
}

// The job's date line, stamped before the control file is read, stays for
// the files written at the job's end (the microstructure file's "Date and
// Time" line).
TEST_F(Kinds, TheJobsDateLineOutlivesTheRead) {
  Job().Files.Date_Line = "    Date: 04/01/2027  Time: 06:15:37.000";
  read_control(fixture("xray_single.vmf"));
  ASSERT_EQ(error_code(), 0) << joined_messages();
  // The expected text begins with blanks, so trimmed() must leave the leading ones in place.
  EXPECT_EQ(Job().Files.Date_Line.trimmed(), "    Date: 04/01/2027  Time: 06:15:37.000");
}

// A domain operator written without the number after its last comma is the
// rotation alone, not a rotation whose last field was taken for that number.
TEST_F(Kinds, DomainOperatorWithoutItsTimeInversionNumber) {
  std::string text = fixture("xray_single.vmf");
  text = replaced(text, "Silicon\n",
                  "Silicon\nCOMMANDS\nMAGDOM u,v,w : 0.6 0.0\nMAGDOM -u,v,-w : 0.4 0.0\nEND COMMANDS\n");
  read_control(text);
  ASSERT_EQ(error_code(), 0) << joined_messages();
  const job::Magnetic_Domain_Set& d = Job().Magnetic_Domain_Sets[0];
  ASSERT_EQ(d.N_Dom, 2);
  EXPECT_FALSE(d.Chir);
  using Rows = std::array<std::array<int, 3>, 3>;
  EXPECT_EQ(d.Dom_Rot[0], (Rows{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}));
  // The third row shows that -w was still read as part of the rotation. Taken for the
  // time-inversion number, it would have been lost here.
  EXPECT_EQ(d.Dom_Rot[1], (Rows{{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}));
  EXPECT_EQ(d.Pop[1][0], 0.4f);
}

// Inc_Spect 2: the spectrum file named on the W_HISTOGRAM line, the comment
// lines before it skipped and counted.
TEST_F(Kinds, SpectrumFileOfALauePattern) {
  for (const std::string f : {"set_one.int", "set_two.int", "flux.his"}) write_file(f, "x\n");
  std::string text = fixture("laue_sets.vmf");
  text = replaced(text, "   2   3   1   1   0.05   0.80   0.0", "   2   2   1   1   0.05   0.80   0.0");
  // The table gives way to two comment lines, one opened by ! and one by #, and then the line
  // naming the file. Since no table is read, Lambda_min is expected as 0 below.
  text = replaced(text, "!    Wavelength         Flux             Code\n   0.8   1.0   0.0\n   1.2   2.0  71.0\n   2.6   3.0   0.0\n",
                  "! The incident spectrum is fixed and stored in the file below\n# another comment\n"
                  "   W_HISTOGRAM    flux.his\n");
  read_control(text);
  ASSERT_EQ(error_code(), 0) << joined_messages();
  EXPECT_EQ(job::Pattern(1).Histogram_File.trimmed(), "flux.his");
  EXPECT_FLOAT_EQ(job::Pattern(1).Lambda_min, 0.0f);
  EXPECT_FLOAT_EQ(codes::Laue_Absorption_Slot(1, 4).Value, 0.4f);  // the absorption lines after it
  EXPECT_EQ(tavelox::strings::FindFMT_Line_Count, line_of(text, "   41.0 0.0 0.0 0.0 0.0"));
}

// |Jbt| 6: "VARY xyz" blanked and "FIX xyz" placed in columns 32-38, or one
// blank after a name longer than 30 characters.
TEST_F(Kinds, RigidPhaseNameCarriesFixXyz) {
  struct Row {
    std::string name, expected;
  };
  // Five letters and 26 blanks fill columns 1 to 31, so FIX starts at column 32. The long name
  // below has 35 characters and reaches past that place, so its FIX follows after one blank. A
  // name that already holds FIX xyz is left alone.
  const std::string at_32 = "Rigid" + std::string(26, ' ') + "FIX xyz";
  const std::vector<Row> rows{
      {"Rigid", at_32},
      {"Rigid VARY xyz", at_32},
      {"A rigid phase with a long name here", "A rigid phase with a long name here FIX xyz"},
      {"Kept FIX xyz", "Kept FIX xyz"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The rows share one test body, so each must clear what the row before it read.
    Reset_Control_State();
    Reset_Probe_State();
    std::string text = fixture("xray_single.vmf");
    text = replaced(text, "Silicon\n", r.name + "\n");
    // The seventh field changes from 0 to 6, which selects the rigid kind. The mode blocks that go
    // with it are added behind the atom's lines.
    text = replaced(text, kPhase, "   1   0   0 0.0 0.0 0.0   6   0   0   0   0         0.000   0   5   0");
    text = replaced(text, "    41.00      0.00\n",
                    "    41.00      0.00\nV_MODES 1\n1 Si GM1+ 0 0 1 1\nA_MODES 1 1\nA1 0.1 0\n");
    read_control(text);
    ASSERT_EQ(error_code(), 0) << joined_messages();
    EXPECT_EQ(codes::Phase_Areas(1).Phase_Name_Line.trimmed(), r.expected);
  }
}

// |Jbt| 3: the group and the cell of the reflection file's second line
// replace those of the control file; the cell then gives slots 6 to 11.
TEST_F(Kinds, ReflectionFileGivesTheGroupAndTheCell) {
  write_file("refl.hkl", "title line\n  Space group: P 21 21 21 ; CELL: 6.0 7.0 8.0 90.0 90.0 90.0\n 1 0 0 10.0 1.0\n");
  std::string text = fixture("xray_single.vmf");
  text = replaced(text, "Silicon\n", "Silicon\nCOMMANDS\nFILE_HKL 1 refl.hkl\nEND COMMANDS\n");
  // The seventh field becomes 3 and the first, the number of atoms, becomes 0. The two lines of
  // the atom have to be removed with it, or they would be read as something else.
  text = replaced(text, kPhase, "   0   0   0 0.0 0.0 0.0   3   0   0   0   0         0.000   0   5   0");
  text = replaced(text, "Si     SI     0.12500  0.12500  0.12500  0.50000   1.00000   0   0   0   0\n"
                        "                  0.00     0.00     0.00    41.00      0.00\n",
                  "");
  read_control(text);
  ASSERT_EQ(error_code(), 0) << joined_messages();
  const job::Phase_Control& ph = job::Phase(1);
  EXPECT_EQ(job::Phase_Pattern(1, 1).File_HKL.trimmed(), "refl.hkl");
  EXPECT_EQ(ph.Spg_Symbol.trimmed(), "P 21 21 21");
  EXPECT_EQ(ph.Laue, 3);
  EXPECT_FLOAT_EQ(job::Microstructure(1).Phase_Cell_Table[0][1], 7.0f);
  // With right angles these slots hold 1/a², 1/b² and 1/c², so the lengths 6, 7 and 8 give 1/36,
  // 1/49 and 1/64.
  EXPECT_NEAR(S(1, 1, 6).Value, 1.0 / 36.0, 1e-7);
  EXPECT_NEAR(S(1, 1, 7).Value, 1.0 / 49.0, 1e-7);
  EXPECT_NEAR(S(1, 1, 8).Value, 1.0 / 64.0, 1e-7);
  // A cell within 4.0 of the file's keeps the control file's numbers.
  Reset_Control_State();
  Reset_Probe_State();
  // Only the first length differs, by 6.0 - 5.431 = 0.569. In the first file the differences were
  // 0.569, 1.569 and 2.569, together 4.707, although no single one reached 4.0.
  write_file("refl.hkl", "title line\n  Space group: F m -3 m ; CELL: 6.0 5.431 5.431 90.0 90.0 90.0\n");
  read_control(text);
  ASSERT_EQ(error_code(), 0) << joined_messages();
  // The control file's 5.431 gives about 0.0339; the reflection file's 6.0 would have given
  // 0.0278, well outside the tolerance.
  EXPECT_NEAR(S(1, 1, 6).Value, 1.0 / (5.431 * 5.431), 1e-7);
  // A file of one line gives neither group nor cell: the control file's stay.
  Reset_Control_State();
  Reset_Probe_State();
  write_file("refl.hkl", "title line only\n");
  read_control(text);
  ASSERT_EQ(error_code(), 0) << joined_messages();
  EXPECT_EQ(job::Phase(1).Spg_Symbol.trimmed(), "F m -3 m");
  EXPECT_NEAR(S(1, 1, 6).Value, 1.0 / (5.431 * 5.431), 1e-7);
}

// Cells of no volume stop the read at the cell line with the cell's message;
// cells near the edge that still enclose a volume are read.
TEST_F(Kinds, CellsOfNoVolumeAreRefusedAtTheirLine) {
  // Must match the fixture's cell line exactly, including the remark at its end, because the whole
  // line is replaced by the row's cell.
  const std::string kCell = "   5.431000   5.431000   5.431000  90.000000  90.000000  90.000000   #silicon cell";
  struct Row {
    std::string name, cell;
    bool refused;
  };
  // The accepted rows lie just inside the limits: three angles of 119 add up to 357, below 360,
  // and with 60, 60, 60 no angle reaches the sum of the other two.
  const std::vector<Row> rows{
      {"length_zero", "   0.0   5.431   5.431  90.0  90.0  90.0", true},
      {"length_negative", "   5.431   5.431  -5.431  90.0  90.0  90.0", true},
      {"angle_zero", "   5.431   5.431   5.431   0.0  90.0  90.0", true},
      {"angle_180", "   5.431   5.431   5.431  90.0  90.0 180.0", true},
      {"angle_above_180", "   5.431   5.431   5.431  90.0 200.0  90.0", true},
      // 120 + 120 + 120 = 360 and 30 + 40 = 70 < 80 close no volume.
      {"angles_flat", "   5.431   5.431   5.431 120.0 120.0 120.0", true},
      {"angle_above_the_sum_of_the_others", "   5.431   5.431   5.431  30.0  40.0  80.0", true},
      {"triclinic_119", "   5.431   5.431   5.431 119.0 119.0 119.0", false},
      {"rhombohedral_60", "   5.0   6.0   7.0  60.0  60.0  60.0", false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Reset_Control_State();
    Reset_Probe_State();
    const std::string text = replaced(fixture("xray_single.vmf"), kCell, r.cell);
    read_control(text);
    if (!r.refused) {
      EXPECT_EQ(error_code(), 0) << joined_messages();
      continue;
    }
    EXPECT_EQ(error_code(), 100) << joined_messages();
    EXPECT_NE(joined_messages().find("Bad Cell Parameters... a cell of no volume for phase  1 and pattern  1"),
              std::string::npos)
        << joined_messages();
    // The cell text is unique to its row, so looking it up gives the line that the message has to
    // name, not a later line where the cell would first be used.
    EXPECT_NE(joined_messages().find(check_line(line_of(text, r.cell))), std::string::npos) << joined_messages();
  }
}

}  // namespace
}  // namespace refine::control::test
