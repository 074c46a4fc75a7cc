// Reader faults that the writer's round trips exposed: the job title kept
// from the first line, A_MODES lines of one or two amplitudes that are all
// fixed, the first axis of the multi-axial March-Dollase model, a
// coefficient line of an additional scattering factor whose third value is
// 0, and the writer's scattering sets of a pattern with tables (analytic sets
// among them, a table closed by its own -100 point). Each is checked on a
// file read and on the writer's file read back.
#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "refine/codes/codes.h"
#include "refine/control/control_read.h"
#include "refine/control/control_write.h"
#include "refine/control/control_write_detail.h"
#include "refine/control/tests/test_control_support.h"
#include "spacegroups/symmetry_record.h"

namespace refine::control::test {
namespace {

void Reset_Mend_State() {
  codes::Reset_Codes();
  tavelox::symmetry::Reset_Symmetry_State();
}
const bool kMendResetRegistered = tavelox::test_support::register_reset(&Reset_Mend_State);

using job::Job;

void read_control(const std::string& text) {
  Job().Files.Control_Code = "job";
  control_text(text);
  Read_Control_File();
}

std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

std::string trimmed_right(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.pop_back();
  return s;
}

bool has_line_starting(const std::string& text, const std::string& start) {
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l))
    if (l.rfind(start, 0) == 0) return true;
  return false;
}

// The data files the fixtures name, in a directory of the test's own.
class Mended_Reader : public job::test::Temp_Dir_Test {
 protected:
  void SetUp() override {
    Temp_Dir_Test::SetUp();
    for (const char* f : {"job.dat", "neutron.dat", "tof.int", "set_one.int", "set_two.int"}) write_file(f, "data\n");
    write_file("four_points.spr", fixture("four_points.spr"));
  }
  // The job as it stands written to "job.new" and returned.
  std::string written_job() {
    Job().Control.Vmf = 0;
    Write_Control_File();
    EXPECT_EQ(error_code(), 0) << joined_messages();
    return read_file("job.new");
  }
  // The written file read as the next job.
  void read_back(const std::string& text) {
    tavelox::test_support::run_resets();
    read_control(text);
  }
};

// ---------------------------------------------------------------------------
// The job title is the first line of the file (its first 150 characters).
// ---------------------------------------------------------------------------
class Title_Of : public Mended_Reader, public ::testing::WithParamInterface<const char*> {};

TEST_P(Title_Of, FixtureIsItsFirstLine) {
  const std::string text = fixture(GetParam());
  read_control(text);
  ASSERT_EQ(error_code(), 0) << joined_messages();
  EXPECT_EQ(Job().Files.Title.trimmed(), trimmed_right(first_line(text)));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Title_Of,
                         ::testing::Values("xray_single.vmf", "neutron_tof_multi.vmf", "laue_sets.vmf",
                                           "magnetic_phases.vmf", "annealing.vmf"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                           std::string s(i.param);
                           return s.substr(0, s.find('.'));
                         });

TEST_F(Mended_Reader, TitleLongerThan150CharactersKeepsItsFirst150) {
  std::string title;
  for (int k = 0; title.size() < 200; ++k) title += "Title" + std::to_string(k) + " ";
  read_control(replaced(fixture("xray_single.vmf"), "Silicon in a single-pattern file", title));
  ASSERT_EQ(error_code(), 0) << joined_messages();
  EXPECT_EQ(std::string(Job().Files.Title.view()), title.substr(0, 150));
}

// A single-pattern file whose title begins "COMM" is written back in the
// single-pattern form, one beginning "Comm" in the multi-pattern form; the
// title is the written first line and reads back unchanged.
struct Layout_Case {
  const char* name;
  const char* title;
  bool npatt_line;
};

std::string PrintToString(const Layout_Case& c) { return c.name; }

const Layout_Case kLayouts[] = {
    {"CommInCapitals", "COMM Silicon, single-pattern form", false},
    {"CommMixedCase", "Comm Silicon, multi-pattern form", true},
};

class Title_Layout : public Mended_Reader, public ::testing::WithParamInterface<Layout_Case> {};

TEST_P(Title_Layout, ReadTitleChoosesTheWrittenForm) {
  const Layout_Case& c = GetParam();
  read_control(replaced(fixture("xray_single.vmf"), "Silicon in a single-pattern file", c.title));
  ASSERT_EQ(error_code(), 0) << joined_messages();
  const std::string written = written_job();
  EXPECT_EQ(trimmed_right(first_line(written)), c.title);
  EXPECT_EQ(has_line_starting(written, "NPATT"), c.npatt_line) << written;
  read_back(written);
  ASSERT_EQ(error_code(), 0) << joined_messages() << "\n" << written;
  EXPECT_EQ(Job().Files.Title.trimmed(), c.title);
  EXPECT_EQ(Job().Reader.Single_Pattern_Layout, !c.npatt_line);
}

INSTANTIATE_TEST_SUITE_P(Titles, Title_Layout, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<Layout_Case>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------
// A_MODES: every flag the line gives takes part, so that one or two fixed
// amplitudes followed by another number are not the "no flags" marker.
// ---------------------------------------------------------------------------
struct Amplitude_Case {
  const char* name;
  const char* line;
  std::vector<int> flags;
};

std::string PrintToString(const Amplitude_Case& c) { return c.name; }

const Amplitude_Case kAmplitudes[] = {
    // The writer's line for a single fixed amplitude.
    {"OneFixedThenListEntry", "A_MODES    1        0   -1", {0}},
    {"OneFixedThenNumber", "A_MODES 1 0 5", {0}},
    {"TwoFixedThenNumber", "A_MODES 2 0 0 1", {0, 0}},
    {"TwoFixedThenNegative", "A_MODES 2 0 0 -3", {0, 0}},
};

class A_Modes_Line_Flags : public ::testing::TestWithParam<Amplitude_Case> {};

TEST_P(A_Modes_Line_Flags, LineGivesTheFlags) {
  const Amplitude_Case& c = GetParam();
  phase(1, 6, 0);
  const int n = static_cast<int>(c.flags.size());
  std::string amplitudes;
  for (int k = 1; k <= n; ++k) amplitudes += "A" + std::to_string(k) + " 0.1 0\n";
  read_block(1, "V_MODES 1\n1 Fe1 GM1+ 0 0 1 1\n" + std::string(c.line) + "\n" + amplitudes);
  ASSERT_EQ(error_code(), 0) << joined_messages();
  const job::Phase_Control& p = job::Phase(1);
  EXPECT_EQ(p.N_amp, n);
  EXPECT_EQ(p.Furth, n);
  const std::vector<int> got(p.Mode_Amplitude_Flags.begin(), p.Mode_Amplitude_Flags.begin() + n);
  EXPECT_EQ(got, c.flags);
  // Past the count nothing of the line stays.
  for (std::size_t k = static_cast<std::size_t>(n); k < p.Mode_Amplitude_Flags.size(); ++k)
    ASSERT_EQ(p.Mode_Amplitude_Flags[k], 0) << "flag " << k + 1;
}

INSTANTIATE_TEST_SUITE_P(Lines, A_Modes_Line_Flags, ::testing::ValuesIn(kAmplitudes),
                         [](const ::testing::TestParamInfo<Amplitude_Case>& i) { return std::string(i.param.name); });

// The writer's atom block of a mode phase with one fixed amplitude reads back
// to that flag.
TEST(Amplitude_Round_Trip, OneFixedAmplitudeReadsBackFixed) {
  job::Phase_Control& p = phase(1, 6, 0);
  p.N_vector_modes = 1;
  p.N_amp = 1;
  p.Mode_Amplitude_Flags[0] = 0;
  p.Mode_Amplitude_Names[0] = "A1";
  job::Job().Phase_Areas.Vector_Modes.create(1, 1);
  job::Job().Phase_Areas.Vector_Modes.at(1, 1) = {1, "Fe1", "GM1+", 1.0f, 0.0f, 0.0f, 1.0f};
  detail::Line_Sink w;
  job::Job().Phase_Areas.Models.Sash_Count = 0;
  job::Job().Phase_Areas.Models.Orbital_Count = 0;
  detail::write_phase_atoms(w, 1);
  ASSERT_TRUE(w.ok()) << w.message();
  const std::string text = w.joined();
  tavelox::test_support::run_resets();
  phase(1, 6, 0);
  read_block(1, text);
  ASSERT_EQ(error_code(), 0) << joined_messages() << "\n" << text;
  EXPECT_EQ(job::Phase(1).N_amp, 1);
  EXPECT_EQ(job::Phase(1).Mode_Amplitude_Flags[0], 0) << text;
}

// ---------------------------------------------------------------------------
// Multi-axial March-Dollase: the axes read from their lines stay, the first
// in rows 1 to 3 of PO_Axes; the header's direction stays in Pr1..Pr3.
// ---------------------------------------------------------------------------
void expect_two_axes() {
  const job::Phase_Pattern_Control& pp = job::Phase_Pattern(1, 1);
  // Cubic cell a = 5.431: Q(h, k, l) = (h^2 + k^2 + l^2) / a^2.
  const float a2 = 5.431f * 5.431f;
  const float expected[8] = {1.0f, 1.0f, 0.0f, 2.0f / a2, 1.0f, 1.0f, 1.0f, 3.0f / a2};
  for (std::size_t r = 0; r < 8; ++r) EXPECT_NEAR(pp.PO_Axes[r], expected[r], 1e-5f) << "row " << r + 1;
  EXPECT_EQ(pp.naxes, 2);
  EXPECT_FLOAT_EQ(pp.Pr1, 0.0f);
  EXPECT_FLOAT_EQ(pp.Pr2, 0.0f);
  EXPECT_FLOAT_EQ(pp.Pr3, 1.0f);
  auto& slots = Job().Phase_Parameters;
  EXPECT_NEAR(slots.slot(1, 1, 85).Value, 0.8f, 1e-5f);
  EXPECT_NEAR(slots.slot(1, 1, 86).Value, 0.6f, 1e-5f);
  EXPECT_NEAR(slots.slot(1, 1, 87).Value, 1.2f, 1e-5f);
  EXPECT_NEAR(slots.slot(1, 1, 88).Value, 0.4f, 1e-5f);
}

TEST_F(Mended_Reader, MarchDollaseAxesStayAsReadAndReadBack) {
  read_control(fixture("mend_march_dollase.vmf"));
  ASSERT_EQ(error_code(), 0) << joined_messages();
  expect_two_axes();
  const std::string written = written_job();
  read_back(written);
  ASSERT_EQ(error_code(), 0) << joined_messages() << "\n" << written;
  expect_two_axes();
}

// ---------------------------------------------------------------------------
// Coefficients of an additional scattering factor (Nsc > 0): a line of all
// nine values ends the entry even when its third value is 0; a shorter line
// with a third value of 0 before it is a pair line.
// ---------------------------------------------------------------------------
constexpr const char* kCoefficientLine =
    "     4.43918      1.64167      0.00000      3.20345      1.19453      0.41653      0.46448     30.00000      "
    "0.74000\n";

struct Coefficient_Case {
  const char* name;
  const char* lines;  // in place of the fixture's coefficient line
  std::vector<float> coefficients;
  std::vector<float> pairs;  // a1, b1, a2, b2, ...
};

std::string PrintToString(const Coefficient_Case& c) { return c.name; }

const std::vector<float> kFixtureCoefficients{4.43918f, 1.64167f, 0.0f,     3.20345f, 1.19453f,
                                              0.41653f, 0.46448f, 30.0f,    0.74f};

const Coefficient_Case kCoefficients[] = {
    {"NineValuesThirdZero", kCoefficientLine, kFixtureCoefficients, {}},
    {"PairWithThirdZeroThenThirdZero", "  1.5  2.5  0.0\n     4.43918      1.64167      0.00000      3.20345      "
                                       "1.19453      0.41653      0.46448     30.00000      0.74000\n",
     kFixtureCoefficients, {1.5f, 2.5f}},
    {"PairLineThenThirdZero", "  0.5  0.3\n     4.43918      1.64167      0.00000      3.20345      1.19453      "
                              "0.41653      0.46448     30.00000      0.74000\n",
     kFixtureCoefficients, {0.5f, 0.3f}},
};

class Scattering_Coefficients : public Mended_Reader, public ::testing::WithParamInterface<Coefficient_Case> {};

TEST_P(Scattering_Coefficients, EntryEndsAtItsCoefficientLine) {
  const Coefficient_Case& c = GetParam();
  read_control(replaced(fixture("mend_scattering.vmf"), kCoefficientLine, c.lines));
  ASSERT_EQ(error_code(), 0) << joined_messages();
  const job::Pattern_Control& pc = job::Pattern(1);
  const job::Scattering_Entry& e = pc.Scatt[0];
  EXPECT_EQ(e.Name.trimmed(), "Si4+");
  EXPECT_EQ(e.Kind, 1);
  for (std::size_t k = 0; k < 9; ++k) EXPECT_FLOAT_EQ(e.Coef[k], c.coefficients[k]) << "coefficient " << k + 1;
  ASSERT_EQ(pc.Scatt_Pairs, static_cast<int>(c.pairs.size() / 2));
  for (std::size_t k = 0; 2 * k < c.pairs.size(); ++k) {
    EXPECT_FLOAT_EQ(pc.Scatt_Pair_A[k], c.pairs[2 * k]);
    EXPECT_FLOAT_EQ(pc.Scatt_Pair_B[k], c.pairs[2 * k + 1]);
  }
  // The line after the entry is the refined-parameter count.
  EXPECT_EQ(Job().Control.Refined_Parameter_Count, 3);
}

INSTANTIATE_TEST_SUITE_P(Entries, Scattering_Coefficients, ::testing::ValuesIn(kCoefficients),
                         [](const ::testing::TestParamInfo<Coefficient_Case>& i) { return std::string(i.param.name); });

TEST_F(Mended_Reader, CoefficientsWithThirdZeroReadBackFromTheWriter) {
  read_control(fixture("mend_scattering.vmf"));
  ASSERT_EQ(error_code(), 0) << joined_messages();
  const std::string written = written_job();
  read_back(written);
  ASSERT_EQ(error_code(), 0) << joined_messages() << "\n" << written;
  const job::Scattering_Entry& e = job::Pattern(1).Scatt[0];
  EXPECT_EQ(job::Pattern(1).Nsc, 1);
  EXPECT_EQ(e.Name.trimmed(), "Si4+");
  EXPECT_FLOAT_EQ(e.Value1, 0.25f);
  EXPECT_FLOAT_EQ(e.Value2, 0.5f);
  for (std::size_t k = 0; k < 9; ++k) EXPECT_FLOAT_EQ(e.Coef[k], kFixtureCoefficients[k]) << "coefficient " << k + 1;
  EXPECT_EQ(job::Pattern(1).Scatt_Pairs, 0);
  EXPECT_EQ(Job().Control.Refined_Parameter_Count, 3);
}

// ---------------------------------------------------------------------------
// Scattering sets of a pattern with tables (Nsc < 0), where the reader takes
// every set as a table ended by -100: three sets read from the fixture (a
// table, a set of kind 2, a table of kind 1) and three stored as the editor
// stores them (an analytic X-ray set of nine coefficients and one of kind 1
// with seven, both without points, and a table whose last point is the
// closing -100). Written, read back and compared set by set with the values
// put in; the written file is a fixed point of write -> read -> write.
// ---------------------------------------------------------------------------
struct Scattering_Set {
  const char* name;  // as the reader stores it (kind-0 X-ray names in lower case)
  int kind;
  float dfp, dfpp;
  std::vector<float> coefficients;             // an analytic set: its coefficients
  std::vector<std::pair<float, float>> points;  // a table: (sin(theta)/lambda, value)
};

// Cu and Zn: published four-Gaussian X-ray coefficients (a1 b1 ... a4 b4 c).
const Scattering_Set kMixedSets[] = {
    {"fe3+", 0, -1.179f, 3.197f, {}, {{0.0f, 25.0f}, {0.25f, 18.5f}, {0.5f, 11.2f}}},
    {"Ox", 2, 0.047f, 0.032f, {}, {}},
    {"Mn", 1, -0.568f, 2.808f, {}, {{0.0f, 5.0f}, {0.1f, 4.0f}}},
    {"cu", 0, 0.1f, 0.2f, {13.338f, 3.5828f, 7.1676f, 0.247f, 5.6158f, 11.3966f, 1.6735f, 64.8126f, 1.191f}, {}},
    {"Zn", 1, 0.3f, 0.6f, {14.0743f, 3.2655f, 7.0318f, 0.2333f, 5.1652f, 10.3163f, 2.41f}, {}},
    {"ga", 0, 0.0f, 0.0f, {}, {{0.0f, 31.0f}, {0.2f, 24.5f}}},
};

// The lines the writer gives the three sets the editor stored.
constexpr const char* kEditorSetLines =
    "cu      0.10000    0.20000   0\n"
    "   0.000     13.33800\n   0.000      3.58280\n   0.000      7.16760\n   0.000      0.24700\n"
    "   0.000      5.61580\n   0.000     11.39660\n   0.000      1.67350\n   0.000     64.81260\n"
    "   0.000      1.19100\n  -100.0\n"
    "Zn      0.30000    0.60000   1\n"
    "   0.000     14.07430\n   0.000      3.26550\n   0.000      7.03180\n   0.000      0.23330\n"
    "   0.000      5.16520\n   0.000     10.31630\n   0.000      2.41000\n  -100.0\n"
    "ga      0.00000    0.00000   0\n"
    "   0.000     31.00000\n   0.200     24.50000\n  -100.0\n!\n";

// Sets 4 to 6 of kMixedSets as the scattering-sets dialog stores them.
void store_editor_sets() {
  job::Pattern_Control& pc = job::Pattern(1);
  pc.Nsc = -6;
  for (std::size_t s = 3; s < 6; ++s) {
    const Scattering_Set& c = kMixedSets[s];
    job::Scattering_Entry& e = pc.Scatt[s];
    e = {};
    e.Name = c.name;
    e.Kind = c.kind;
    e.Value1 = c.dfp;
    e.Value2 = c.dfpp;
    for (std::size_t k = 0; k < c.coefficients.size(); ++k) e.Coef[k] = c.coefficients[k];
    for (std::size_t k = 0; k < c.points.size(); ++k) {
      e.Table_X[k] = c.points[k].first;
      e.Coef[k] = c.points[k].second;
    }
    if (!c.points.empty()) {
      // The dialog closes a table with a point at -100.
      e.Table_X[c.points.size()] = -100.0f;
      e.Table_N = static_cast<int>(c.points.size()) + 1;
    }
  }
}

void expect_mixed_sets() {
  const job::Pattern_Control& pc = job::Pattern(1);
  EXPECT_EQ(pc.Nsc, -6);
  for (std::size_t s = 0; s < 6; ++s) {
    const Scattering_Set& c = kMixedSets[s];
    const job::Scattering_Entry& e = pc.Scatt[s];
    SCOPED_TRACE(std::string("set ") + std::to_string(s + 1) + " " + c.name);
    EXPECT_EQ(e.Name.trimmed(), c.name);
    EXPECT_EQ(e.Kind, c.kind);
    EXPECT_NEAR(e.Value1, c.dfp, 1e-5f);
    EXPECT_NEAR(e.Value2, c.dfpp, 1e-5f);
    for (std::size_t k = 0; k < c.coefficients.size(); ++k)
      EXPECT_NEAR(e.Coef[k], c.coefficients[k], 1e-5f) << "coefficient " << k + 1;
    if (c.coefficients.empty()) {
      ASSERT_EQ(e.Table_N, static_cast<int>(c.points.size()));
      for (std::size_t k = 0; k < c.points.size(); ++k) {
        EXPECT_NEAR(e.Table_X[k], c.points[k].first, 1e-4f) << "point " << k + 1;
        EXPECT_NEAR(e.Coef[k], c.points[k].second, 1e-5f) << "point " << k + 1;
      }
    }
  }
  // The line after the last set is the refined-parameter count.
  EXPECT_EQ(Job().Control.Refined_Parameter_Count, 3);
}

// The lines of the scattering sets in a written file.
std::string scattering_block(const std::string& text) {
  const std::size_t from = text.find("! Additional scattering factors");
  const std::size_t to = text.find("!Number of refined parameters");
  EXPECT_TRUE(from != std::string::npos && to != std::string::npos) << text;
  return from == std::string::npos || to == std::string::npos ? std::string() : text.substr(from, to - from);
}

TEST_F(Mended_Reader, AnalyticSetsAmongTablesSurviveTheWriter) {
  read_control(fixture("scattering_sets_mixed.vmf"));
  ASSERT_EQ(error_code(), 0) << joined_messages();
  store_editor_sets();
  const std::string first = written_job();
  EXPECT_NE(first.find(kEditorSetLines), std::string::npos) << first;
  read_back(first);
  ASSERT_EQ(error_code(), 0) << joined_messages() << "\n" << first;
  expect_mixed_sets();
  // Written again, the sets give the same lines; read and written once more,
  // the whole file (the data-file name now as the reader derives it).
  const std::string second = written_job();
  EXPECT_EQ(scattering_block(second), scattering_block(first));
  read_back(second);
  ASSERT_EQ(error_code(), 0) << joined_messages() << "\n" << second;
  expect_mixed_sets();
  EXPECT_EQ(written_job(), second);
}

// The longest table the reader takes (59 points) stored with its closing
// point, as the editor stores it, comes back whole, and the set after it
// reads from its own line.
TEST_F(Mended_Reader, LongestClosedTableReadsBackWhole) {
  read_control(fixture("scattering_sets_mixed.vmf"));
  ASSERT_EQ(error_code(), 0) << joined_messages();
  store_editor_sets();
  job::Scattering_Entry& e = job::Pattern(1).Scatt[3];
  e = {};
  e.Name = "ge";
  for (std::size_t k = 0; k < 59; ++k) {
    e.Table_X[k] = 0.01f * static_cast<float>(k);
    e.Coef[k] = 32.0f - 0.25f * static_cast<float>(k);
  }
  e.Table_X[59] = -100.0f;
  e.Table_N = 60;
  const std::string first = written_job();
  read_back(first);
  ASSERT_EQ(error_code(), 0) << joined_messages() << "\n" << first;
  const job::Scattering_Entry& r = job::Pattern(1).Scatt[3];
  EXPECT_EQ(r.Name.trimmed(), "ge");
  ASSERT_EQ(r.Table_N, 59);
  for (std::size_t k = 0; k < 59; ++k) {
    EXPECT_NEAR(r.Table_X[k], 0.01f * static_cast<float>(k), 1e-4f) << "point " << k + 1;
    EXPECT_NEAR(r.Coef[k], 32.0f - 0.25f * static_cast<float>(k), 1e-5f) << "point " << k + 1;
  }
  EXPECT_EQ(job::Pattern(1).Scatt[4].Name.trimmed(), "Zn");
  EXPECT_EQ(job::Pattern(1).Scatt[5].Name.trimmed(), "ga");
}

// The sets of the fixture alone: each table written with its own points
// reads back to itself.
TEST_F(Mended_Reader, TablesReadFromAFileReadBackFromTheWriter) {
  read_control(fixture("scattering_sets_mixed.vmf"));
  ASSERT_EQ(error_code(), 0) << joined_messages();
  const std::string first = written_job();
  EXPECT_NE(first.find("fe3+   -1.17900    3.19700   0\n   0.000     25.00000\n   0.250     18.50000\n"
                       "   0.500     11.20000\n  -100.0\nOx      0.04700    0.03200   2\n"
                       "Mn     -0.56800    2.80800   1\n   0.000      5.00000\n   0.100      4.00000\n  -100.0\n!\n"),
            std::string::npos)
      << first;
  read_back(first);
  ASSERT_EQ(error_code(), 0) << joined_messages() << "\n" << first;
  EXPECT_EQ(job::Pattern(1).Nsc, -3);
  for (std::size_t s = 0; s < 3; ++s) {
    const job::Scattering_Entry& e = job::Pattern(1).Scatt[s];
    SCOPED_TRACE(kMixedSets[s].name);
    EXPECT_EQ(e.Name.trimmed(), kMixedSets[s].name);
    EXPECT_EQ(e.Table_N, static_cast<int>(kMixedSets[s].points.size()));
  }
  EXPECT_EQ(scattering_block(written_job()), scattering_block(first));
}

}  // namespace
}  // namespace refine::control::test
