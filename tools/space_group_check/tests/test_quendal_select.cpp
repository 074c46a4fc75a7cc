// The selection: synthetic files of six space groups (single crystal in the
// SHELX columns and in free format, and powder) give the candidates, good
// reflections and intensity limits that cctbx's absence test gives on the
// same values (scripts/space_group_check/make_selection_reference.py); two
// reports equal their golden copies; and the edge cases of the selection
// rules as a table of small files.
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os/os_files.h"
#include "tools/space_group_check/tests/test_quendal_support.h"

namespace quendal::testing {
namespace {

struct Reference_Candidate {
  int number = 0;
  int absences = 0;
  int positions = 0;
};

struct Reference_File {
  std::string file;
  bool powder = false;
  char system = 'M';
  int n = 0, good = 0, tested = 0;
  double i_max = 0.0, i_min = 0.0;
  std::map<int, Reference_Candidate> candidates;  // by table entry
};

std::ostream& operator<<(std::ostream& os, const Reference_File& r) { return os << r.file; }

std::vector<Reference_File> reference_files() {
  std::vector<Reference_File> out;
  std::istringstream in(read_text(data_dir() / "selection_reference.txt"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream w(line);
    if (line.rfind("file", 0) == 0) {
      Reference_File r;
      std::string word, mode;
      int count = 0;
      w >> word >> r.file >> mode >> r.system >> r.n >> r.good >> r.i_max >> r.i_min >> r.tested >> count;
      r.powder = mode == "powder";
      out.push_back(r);
    } else {
      int entry = 0;
      Reference_Candidate c;
      w >> entry >> c.number >> c.absences >> c.positions;
      out.back().candidates[entry] = c;
    }
  }
  return out;
}

// The cell of a powder file from its first line ("... CELL: a b c al be ga").
void cell_from_title(const fs::path& file, Selection_Settings_Type& s) {
  std::istringstream in(read_text(file));
  std::string first;
  std::getline(in, first);
  std::istringstream w(first.substr(first.find("CELL:") + 5));
  w >> s.cell_lengths[0] >> s.cell_lengths[1] >> s.cell_lengths[2] >> s.cell_angles[0] >> s.cell_angles[1] >>
      s.cell_angles[2];
}

void settings_for(const Reference_File& r) {
  Selection_Settings_Type& s = Selection_Settings();
  s.code = "job";
  s.reflection_file = (data_dir() / r.file).string();
  s.crystal_system = r.system;
  s.powder = r.powder;
  s.format_code = r.file.find("_free") != std::string::npos ? 1 : 0;
  s.wavelength = 1.5406f;
  s.max_angle = 50.0f;
  s.n_fwhm = 1.5f;
  s.threshold_percent = 3.0f;
  s.n_sigma = 3.0f;
  if (r.powder) cell_from_title(data_dir() / r.file, s);
}

class Quendal_Reference : public Quendal_Test, public ::testing::WithParamInterface<Reference_File> {};

TEST_P(Quendal_Reference, CandidatesAreThoseOfTheIndependentAbsenceTest) {
  const Reference_File& r = GetParam();
  settings_for(r);
  const Selection_Result got = Select_Space_Groups();
  ASSERT_EQ(got.outcome, Selection_Result::Outcome::Reported);
  EXPECT_EQ(got.n, r.n);
  EXPECT_EQ(got.good, r.good);
  EXPECT_NEAR(got.i_max, r.i_max, 1e-3 * r.i_max);
  EXPECT_NEAR(got.i_min_obs, r.i_min, 1e-3 * r.i_min);
  EXPECT_EQ(got.tested, r.tested);
  std::map<int, const Candidate*> by_entry;
  for (const Candidate& c : got.candidates) by_entry[c.entry] = &c;
  for (const auto& [entry, want] : r.candidates) {
    SCOPED_TRACE("table entry " + std::to_string(entry));
    ASSERT_TRUE(by_entry.count(entry)) << "number " << want.number << " is missing";
    EXPECT_EQ(by_entry[entry]->number, want.number);
    EXPECT_EQ(by_entry[entry]->absences, want.absences);
    if (r.powder) {
      EXPECT_EQ(by_entry[entry]->positions, want.positions);
    }
  }
  EXPECT_EQ(got.candidates.size(), r.candidates.size());
  // The report file is written whole, and nothing is left under a temporary name.
  EXPECT_EQ(read_text("job.spg").size(), [&] {
    std::size_t n = 0;
    for (const std::string& l : got.report) n += l.size() + 1;
    return n;
  }());
  EXPECT_EQ(platform::os::list_files(".", "job.spg.tmp*"), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Synthetic, Quendal_Reference, ::testing::ValuesIn(reference_files()),
                         [](const ::testing::TestParamInfo<Reference_File>& i) {
                           std::string n = i.param.file;
                           for (char& c : n)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

// The true group is among the candidates of every file; the single-crystal
// list leads with the groups that explain most absences, the powder list
// with the largest merit, and the group with the most positions has 1.00.
TEST_F(Quendal_Test, TheTrueGroupIsFoundAndTheOrderFollowsTheRanking) {
  const std::map<std::string, int> truth = {{"p21c", 14}, {"pnma", 62}, {"i41a", 88},
                                            {"fd3m", 227}, {"r3c", 167}, {"c2c", 15}};
  for (const Reference_File& r : reference_files()) {
    SCOPED_TRACE(r.file);
    Reset_Quendal();
    settings_for(r);
    const Selection_Result got = Select_Space_Groups();
    const int number = truth.at(r.file.substr(0, r.file.find_first_of("._")));
    bool found = false;
    for (const Candidate& c : got.candidates) found = found || c.number == number;
    EXPECT_TRUE(found);
    for (std::size_t k = 1; k < got.candidates.size(); ++k) {
      if (r.powder) {
        EXPECT_GE(got.candidates[k - 1].merit, got.candidates[k].merit);
      } else {
        EXPECT_GE(got.candidates[k - 1].absences, got.candidates[k].absences);
      }
    }
    if (r.powder) {
      float lowest = 1e9f;
      for (const Candidate& c : got.candidates) lowest = std::min(lowest, c.merit);
      EXPECT_FLOAT_EQ(lowest, 1.0f);
    }
  }
}

// Two reports as golden copies (their layout checked against the program's
// description by hand): a powder list with merits and a single-crystal list.
TEST_F(Quendal_Test, ReportsEqualTheirGoldenCopies) {
  for (const char* name : {"p21c.pow", "pnma.hkl"}) {
    SCOPED_TRACE(name);
    Reset_Quendal();
    for (const Reference_File& r : reference_files())
      if (r.file == name) settings_for(r);
    Selection_Settings().reflection_file = (data_dir() / name).string();
    Selection_Settings().title = "golden report";
    const Selection_Result got = Select_Space_Groups();
    ASSERT_EQ(got.outcome, Selection_Result::Outcome::Reported);
    std::string text = read_text("job.spg");
    // The input file is named by its full path: keep the name only.
    const std::string full = (data_dir() / name).string();
    for (std::size_t at; (at = text.find(full)) != std::string::npos;) text.replace(at, full.size(), name);
    std::string golden = std::string(name);
    golden.replace(golden.find('.'), 1, "_");
    EXPECT_EQ(text, read_text(data_dir() / (golden + ".spg")));
  }
}

// Small files for the edge cases of the rules.
std::string powder_file(int count, const std::vector<std::string>& rows) {
  std::string t = "Pattern of a test\n" + std::to_string(count) + " reflections\n";
  for (const std::string& r : rows) t += r + "\n";
  return t;
}

// Powder rows h k l I sigma 2theta FWHM.
std::string row(int h, int k, int l, double i, double tt, double fwhm = 0.05) {
  std::ostringstream o;
  o << h << ' ' << k << ' ' << l << ' ' << i << " 1.0 " << tt << ' ' << fwhm;
  return o.str();
}

void powder_settings(const std::string& file) {
  Selection_Settings_Type& s = Selection_Settings();
  s.code = "edge";
  s.reflection_file = file;
  s.powder = true;
  s.crystal_system = 'C';
  s.wavelength = 1.5406f;
  s.cell_lengths = {5.0f, 5.0f, 5.0f};
  s.cell_angles = {90.0f, 90.0f, 90.0f};
  s.max_angle = 40.0f;
  s.n_fwhm = 1.5f;
}

TEST_F(Quendal_Test, AReflectionBeyondTheAngleLimitEndsTheListButCountsForTheMaximum) {
  std::vector<std::string> rows;
  for (int i = 1; i <= 11; ++i) rows.push_back(row(i, 0, 0, 100.0 * i, 2.0 * i));
  rows.push_back(row(12, 0, 0, 5000.0, 45.0));  // 45 > 40 + 1.5 * 0.05
  rows.push_back(row(13, 0, 0, 100.0, 46.0));
  write_text("p.dat", powder_file(13, rows));
  powder_settings("p.dat");
  const Selection_Result got = Select_Space_Groups();
  EXPECT_EQ(got.n, 11);
  EXPECT_FLOAT_EQ(got.i_max, 5000.0f);
  EXPECT_EQ(got.good, 10);  // the first, and 2..10 between neighbours; the last is never tested
}

// A run that stops at too few good reflections replaces the report of an
// earlier run by its own lines so far: banner, conditions, title and the
// reflections read, without the summary (the file ends after the list).
struct Too_Few_Case {
  const char* name;
  bool powder;
  const char* text;
  const char* tail;  // the report from its title line on
  const char* alert;
};

std::ostream& operator<<(std::ostream& os, const Too_Few_Case& c) { return os << c.name; }

class Quendal_Too_Few : public Quendal_Test, public ::testing::WithParamInterface<Too_Few_Case> {};

TEST_P(Quendal_Too_Few, ShowsTheAlertAndWritesTheReportSoFar) {
  const Too_Few_Case& c = GetParam();
  write_text("few.dat", c.text);
  write_text("edge.spg", "the report of an earlier run\n");
  if (c.powder) {
    powder_settings("few.dat");
  } else {
    Selection_Settings().code = "edge";
    Selection_Settings().reflection_file = "few.dat";
    Selection_Settings().crystal_system = 'O';
  }
  Selection_Settings().title = "few";
  const Selection_Result got = Select_Space_Groups();
  EXPECT_EQ(got.outcome, Selection_Result::Outcome::Too_Few_Good);
  const std::vector<std::string> boxes = transcript_with("Too few GOOD reflections!");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find(c.alert), std::string::npos) << boxes[0];
  const std::string spg = read_text("edge.spg");
  EXPECT_EQ(spg.find("earlier run"), std::string::npos) << spg;
  EXPECT_EQ(spg.rfind("   ---", 0), 0u) << spg;  // the banner leads
  EXPECT_NE(spg.find("                Input hkl-file      : few.dat\n"), std::string::npos) << spg;
  const std::size_t title = spg.find(" => Title of the hkl file: ");
  ASSERT_NE(title, std::string::npos) << spg;
  EXPECT_EQ(spg.substr(title), c.tail);
  std::size_t size = 0;
  for (const std::string& l : got.report) size += l.size() + 1;
  EXPECT_EQ(spg.size(), size);
  EXPECT_EQ(platform::os::list_files(".", "edge.spg.tmp*"), std::vector<std::string>{});
}

// The tails written by hand from the report's layout: the powder list shows
// reflections 1 to n - 1 with 3I4, 4F12.4, I4 (5, 7 and 9 degrees are good:
// the first always, the others 2 degrees from both neighbours; only four
// reflections can be, under the five needed); the single-crystal list all
// n with 3I4, 2F12.4, I4 (good when I > 3 sigma).
const Too_Few_Case kTooFew[] = {
    {"Powder", true,
     "Pattern of a test\n5 reflections\n1 0 0 10 1.0 5 0.05\n1 1 0 10 1.0 7 0.05\n1 1 1 10 1.0 9 0.05\n"
     "2 0 0 10 1.0 11 0.05\n2 1 0 10 1.0 13 0.05\n",
     " => Title of the hkl file: Pattern of a test\n"
     "\n"
     " => List of read reflections:\n"
     "\n"
     "       h   k   l   Intensity       Sigma      2theta       FWHM  Good?\n"
     "       1   0   0     10.0000      1.0000      5.0000      0.0500   1\n"
     "       1   1   0     10.0000      1.0000      7.0000      0.0500   1\n"
     "       1   1   1     10.0000      1.0000      9.0000      0.0500   1\n"
     "       2   0   0     10.0000      1.0000     11.0000      0.0500   1\n",
     "... diminish de value of DFW, now DFW=   1.5000"},
    {"SingleCrystal", false,
     "  -6  -1   0  327.74    6.43\n  -6  -1   1  801.89    9.50\n  -6  -1   2   14.82    5.16\n",
     " => Title of the hkl file: few\n"
     "\n"
     " => List of read reflections:\n"
     "\n"
     "       h   k   l   Intensity       Sigma    Goodness(1: good) \n"
     "      -6  -1   0    327.7400      6.4300   1\n"
     "      -6  -1   1    801.8900      9.5000   1\n"
     "      -6  -1   2     14.8200      5.1600   0\n",
     "Humm..., re-measure your crystal!"},
    {"SingleCrystalNothingRead", false, "",
     " => Title of the hkl file: few\n"
     "\n"
     " => List of read reflections:\n"
     "\n"
     "       h   k   l   Intensity       Sigma    Goodness(1: good) \n",
     "Humm..., re-measure your crystal!"},
};
INSTANTIATE_TEST_SUITE_P(Table, Quendal_Too_Few, ::testing::ValuesIn(kTooFew),
                         [](const ::testing::TestParamInfo<Too_Few_Case>& i) { return std::string(i.param.name); });

TEST_F(Quendal_Test, AfterTooFewGoodReflectionsTheNextRunReports) {
  const std::vector<std::string> rows = {row(1, 0, 0, 10, 5), row(1, 1, 0, 10, 7), row(1, 1, 1, 10, 9),
                                         row(2, 0, 0, 10, 11), row(2, 1, 0, 10, 13)};
  write_text("few.dat", powder_file(5, rows));
  powder_settings("few.dat");
  EXPECT_EQ(Select_Space_Groups().outcome, Selection_Result::Outcome::Too_Few_Good);
  // The dialog goes on: a later run with enough reflections reports.
  std::vector<std::string> more;
  for (int i = 1; i <= 9; ++i) more.push_back(row(i, 0, 0, 100, 2.0 * i));
  write_text("more.dat", powder_file(9, more));
  Selection_Settings().reflection_file = "more.dat";
  Selection_Settings().threshold_percent = 3.0f;
  EXPECT_EQ(Select_Space_Groups().outcome, Selection_Result::Outcome::Reported);
  EXPECT_NE(read_text("edge.spg").find("a total of"), std::string::npos);
}

TEST_F(Quendal_Test, AClosePairMakesBothNeighboursNotGoodButTheFirstStaysGood) {
  std::vector<std::string> rows = {row(1, 0, 0, 100, 10.0), row(1, 1, 0, 100, 10.02), row(1, 1, 1, 100, 15),
                                   row(2, 0, 0, 100, 20), row(2, 1, 0, 100, 25), row(2, 1, 1, 100, 25.03),
                                   row(2, 2, 0, 100, 30), row(2, 2, 1, 100, 35), row(3, 1, 0, 100, 38)};
  write_text("pair.dat", powder_file(9, rows));
  powder_settings("pair.dat");
  const Selection_Result got = Select_Space_Groups();
  // Good: 1 (always), 3, 4 (not 2: its neighbour is too close), not 5 or 6, 7, 8; the 9th untested.
  EXPECT_EQ(got.good, 5);
  const std::string spg = read_text("edge.spg");
  EXPECT_NE(spg.find("       1   1   0    100.0000      1.0000     10.0200      0.0500   0"), std::string::npos);
  EXPECT_NE(spg.find("       1   0   0    100.0000      1.0000     10.0000      0.0500   1"), std::string::npos);
}

std::string shelx(int h, int k, int l, double i, double s) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%4d%4d%4d%8.2f%8.2f", h, k, l, i, s);
  return buf;
}

void single_settings(const std::string& file, char system) {
  Selection_Settings_Type& s = Selection_Settings();
  s.code = "edge";
  s.reflection_file = file;
  s.powder = false;
  s.format_code = 0;
  s.crystal_system = system;
}

// A monoclinic list with the 0k0 absences of a 21 axis along b and strong
// general reflections: P 21 (number 4) explains the absences; the trailing
// 0 0 0 line is a reflection that is never good and never forbidden.
std::string monoclinic_list(double weak_0k0) {
  std::string t;
  for (int k = 1; k <= 6; ++k) t += shelx(0, k, 0, k % 2 == 1 ? weak_0k0 : 800.0, 10.0) + "\n";
  // General reflections with h + k even: a C-centred setting survives too.
  for (const auto& [h, k] : {std::pair{1, 1}, std::pair{3, 1}, std::pair{1, 3}})
    for (int l = 1; l <= 3; ++l) t += shelx(h, k, l, 500.0 + 10 * h + l, 10.0) + "\n";
  t += shelx(0, 0, 0, 0.0, 0.0) + "\n";
  return t;
}

TEST_F(Quendal_Test, SingleCrystalRulesOfAbsencesGoodnessAndSettings) {
  // The 0 0 0 line is kept as a reflection: 6 + 9 + 1.
  write_text("m.hkl", monoclinic_list(1.0));
  single_settings("m.hkl", 'M');
  Selection_Result got = Select_Space_Groups();
  ASSERT_EQ(got.outcome, Selection_Result::Outcome::Reported);
  EXPECT_EQ(got.n, 16);
  EXPECT_EQ(got.good, 12);  // 0 0 0 and the three weak 0k0 are not good
  auto find = [&](int number) -> const Candidate* {
    for (const Candidate& c : got.candidates)
      if (c.number == number) return &c;
    return nullptr;
  };
  ASSERT_NE(find(4), nullptr);
  EXPECT_EQ(find(4)->absences, 3);
  EXPECT_EQ(find(4)->entry, 19);  // the first setting, P 1 21 1; its later settings are skipped
  EXPECT_EQ(got.candidates.front().absences, 3);
  // A weak 0k0 above the observed minimum but below n_sigma * sigma counts as
  // an absence and rejects nothing: 0 1 0 at 25 with sigma 10 (minimum 24 = 3 % of 800).
  write_text("m2.hkl", monoclinic_list(25.0));
  single_settings("m2.hkl", 'M');
  Selection_Settings().threshold_percent = 3.0f;
  got = Select_Space_Groups();
  ASSERT_NE(find(4), nullptr);
  EXPECT_EQ(find(4)->absences, 3);
  // Centred settings are skipped when check_centred is false.
  Selection_Settings().check_centred = false;
  Selection_Settings().threshold_percent = 3.0f;
  got = Select_Space_Groups();
  for (const Candidate& c : got.candidates) EXPECT_EQ(c.hm[0], 'P') << c.hm;
  Selection_Settings().check_centred = true;
  Selection_Settings().threshold_percent = 3.0f;
  got = Select_Space_Groups();
  bool centred = false;
  for (const Candidate& c : got.candidates) centred = centred || c.hm[0] != 'P';
  EXPECT_TRUE(centred);
}

TEST_F(Quendal_Test, ARejectedFirstSettingLetsTheNextSettingOfItsNumberBeTested) {
  // 0k0 with k odd strong, 00l with l odd absent: P 1 21 1 (21 along b) is
  // rejected, P 1 1 21 (21 along c, a later setting of number 4) accepted.
  std::string t;
  for (int k = 1; k <= 4; ++k) t += shelx(0, k, 0, 700.0, 10.0) + "\n";
  for (int l = 1; l <= 4; ++l) t += shelx(0, 0, l, l % 2 == 1 ? 0.5 : 700.0, 10.0) + "\n";
  for (int h = 1; h <= 3; ++h) t += shelx(h, 1, 1, 600.0, 10.0) + "\n";
  write_text("c.hkl", t);
  single_settings("c.hkl", 'M');
  const Selection_Result got = Select_Space_Groups();
  int entries_of_4 = 0;
  for (const Candidate& c : got.candidates) {
    if (c.number != 4) continue;
    ++entries_of_4;
    EXPECT_EQ(c.hall, "P 2c");
  }
  EXPECT_EQ(entries_of_4, 1);
}

TEST_F(Quendal_Test, TheCubicSystemTestsItsFiftyNineEntries) {
  std::vector<std::string> rows;
  for (int i = 1; i <= 9; ++i) rows.push_back(row(i, 0, 0, 100, 3.0 * i));
  write_text("cub.dat", powder_file(9, rows));
  powder_settings("cub.dat");
  const Selection_Result got = Select_Space_Groups();
  EXPECT_EQ(got.tested, 59);
  EXPECT_NE(read_text("edge.spg").find("    Number of Space Group tested:  59"), std::string::npos);
}

TEST_F(Quendal_Test, ABareReflectionFileNameTakesHklWhateverItsFolderHolds) {
  struct Case {
    const char* written;  // the list on disk
    const char* given;    // the reflection file of the settings
  };
  // A point of a folder ("in.d", "in.dat") is no extension of the file in it.
  const Case cases[] = {
      {"in.d/list.hkl", "in.d/list"},
      {"in.dat/list.hkl", "in.dat/list"},
      {"in.d/list.int", "in.d/list.int"},
      {"plain/list.hkl", "plain/list"},
      {"plain/list.int", "plain/list.int"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    fs::create_directories(fs::path(c.written).parent_path());
    write_text(c.written, monoclinic_list(1.0));
    single_settings(c.given, 'M');
    Selection_Settings().threshold_percent = 3.0f;
    const Selection_Result got = Select_Space_Groups();
    EXPECT_EQ(got.outcome, Selection_Result::Outcome::Reported) << h_.transcript_text();
    EXPECT_EQ(got.n, 16);
    EXPECT_EQ(Selection_Settings().reflection_file, c.written);
    fs::remove_all(fs::path(c.written).parent_path());
  }
  EXPECT_TRUE(transcript_with("Sorry, not found the reflection file").empty()) << h_.transcript_text();
}

// Failures of the reading: each a message box, no report, the dialog going on.
struct Read_Failure {
  const char* name;
  const char* text;  // the file (nullptr: none)
  const char* message;
};

std::ostream& operator<<(std::ostream& os, const Read_Failure& f) { return os << f.name; }

class Quendal_Read_Failure : public Quendal_Test, public ::testing::WithParamInterface<Read_Failure> {};

TEST_P(Quendal_Read_Failure, GivesItsMessageAndNoReport) {
  const Read_Failure& f = GetParam();
  if (f.text != nullptr) write_text("bad.dat", f.text);
  powder_settings("bad.dat");
  const Selection_Result got = Select_Space_Groups();
  EXPECT_EQ(got.outcome, Selection_Result::Outcome::Refused);
  EXPECT_EQ(transcript_with(f.message).size(), 1u) << h_.transcript_text();
  EXPECT_FALSE(fs::exists("edge.spg"));
}

const Read_Failure kReadFailures[] = {
    {"Missing", nullptr, "Sorry, not found the reflection file bad.dat"},
    {"CountUnreadable", "title\nmany reflections\n", "Error reading the number of reflections in file bad.dat"},
    {"CountLow", "title\n4\n1 0 0 1 1 1 0.1\n", "The number of reflections read  4 is too low!"},
    {"NoLine2", "title\n", "Error reading the number of reflections in file bad.dat"},
};
INSTANTIATE_TEST_SUITE_P(Table, Quendal_Read_Failure, ::testing::ValuesIn(kReadFailures),
                         [](const ::testing::TestParamInfo<Read_Failure>& i) { return std::string(i.param.name); });

// A reflection line that does not read stops the run with a message naming
// the file and the line, and nothing is selected from the part before it;
// the same file with that line repaired reads to its real end (the end of
// the file, the text after a 0 0 0 end mark, the item that closes a CIF
// loop), which is no error.
struct Bad_Line_Case {
  const char* name;
  int layout;        // 0 SHELX columns, 1 free format, 2 CIF, 3 powder
  const char* text;  // "@" stands for the line under test
  const char* bad;
  const char* repaired;
  int line;  // 1-based line of "@"
  int n;     // reflections read from the repaired file
};

std::ostream& operator<<(std::ostream& os, const Bad_Line_Case& c) { return os << c.name; }

class Quendal_Bad_Line : public Quendal_Test, public ::testing::WithParamInterface<Bad_Line_Case> {};

TEST_P(Quendal_Bad_Line, StopsWithFileAndLineAndTheRepairedFileReads) {
  const Bad_Line_Case& c = GetParam();
  const char* file = c.layout == 2 ? "bad.cif" : "bad.hkl";
  for (const bool repaired : {false, true}) {
    SCOPED_TRACE(repaired ? "repaired" : "bad");
    Reset_Quendal();
    h_.clear_transcript();
    std::string text = c.text;
    text.replace(text.find('@'), 1, repaired ? c.repaired : c.bad);
    write_text(file, text);
    if (c.layout == 3) {
      powder_settings(file);
    } else {
      single_settings(file, 'M');
      Selection_Settings().format_code = c.layout;
      Selection_Settings().cif_file = c.layout == 2;
    }
    const Selection_Result got = Select_Space_Groups();
    // The message shows the line without its leading blanks.
    const std::string bad = std::string(c.bad).substr(std::string(c.bad).find_first_not_of(' '));
    const std::string message =
        "Error reading the reflection in line " + std::to_string(c.line) + " of file " + file + ": ";
    if (!repaired) {
      EXPECT_EQ(got.outcome, Selection_Result::Outcome::Refused);
      const std::vector<std::string> boxes = transcript_with(message);
      ASSERT_EQ(boxes.size(), 1u) << h_.transcript_text();
      EXPECT_NE(boxes[0].find(bad), std::string::npos) << boxes[0];
      EXPECT_FALSE(fs::exists("edge.spg"));
    } else {
      EXPECT_NE(got.outcome, Selection_Result::Outcome::Refused);
      EXPECT_EQ(got.n, c.n);
      EXPECT_TRUE(transcript_with("Error reading").empty()) << h_.transcript_text();
    }
    fs::remove("edge.spg");
  }
}

const Bad_Line_Case kBadLines[] = {
    {"ShelxLetterInANumber", 0,
     "   1   1   1  500.00   10.00\n   1   1   2  510.00   10.00\n@\n   1   1   3  520.00   10.00\n"
     "   0   0   0    0.00    0.00\nTITL instructions after the end mark\n",
     "   1   2   3  1x0.00   10.00", "   1   2   3  100.00   10.00", 3, 5},
    {"ShelxInfiniteIntensity", 0, "   1   1   1  500.00   10.00\n@\n", "   1   1   2     inf   10.00",
     "   1   1   2  400.00   10.00", 2, 2},
    {"FreeBadNumber", 1, "1 1 1 500 10\n1 1 2 510 10\n@\n1 1 3 520 10\n", "2 0 0 1o0 5", "2 0 0 100 5", 3, 4},
    {"FreeFractionalIndex", 1, "1 1 1 500 10\n@\n1 1 3 520 10\n", "1.5 0 0 100 5", "1 0 0 100 5", 2, 3},
    {"FreeCutShortAtTheEnd", 1, "1 1 1 500 10\n1 1 2 510 10\n@\n", "1 1 3", "1 1 3 520 10", 3, 3},
    // A reflection is one line: a cut line neither takes its sigma from the
    // next line nor loses that one. Blank lines, numbers beyond the five and
    // a short line after the 0 0 0 end mark are no errors.
    {"FreeLineWithoutSigma", 1, "1 1 1 500 10 0.5\n\n@\n  \n1 1 3 520 10\n0 0 0 0 0\n1 2\n", "1 1 2 4325.23",
     "1 1 2 4325.23 10", 3, 4},
    {"FreeFractionalIndexOnAShortLine", 1, "1 1 1 500 10\n@\n2 0 0 100 5\n", "1.5 0 0", "1 0 0 90 5", 2, 3},
    {"CifDataLine", 2,
     "data_x\nloop_\n_refln_index_h\n_refln_index_k\n_refln_index_l\n_refln_F_squared_meas\n"
     "_refln_F_squared_sigma\n   1    1    1   500.00    10.00\n@\n   1    1    3   520.00    10.00\n"
     "loop_\n_other_item\n",
     "   1    1    2   5x0.00    10.00", "   1    1    2   510.00    10.00", 9, 3},
    {"PowderBadNumber", 3,
     "Pattern of a test\n6 reflections\n1 0 0 100 1 2 0.05\n2 0 0 100 1 4 0.05\n@\n4 0 0 100 1 8 0.05\n"
     "5 0 0 100 1 10 0.05\n6 0 0 100 1 12 0.05\n",
     "3 0 0 1oo 1 6 0.05", "3 0 0 100 1 6 0.05", 5, 6},
    {"PowderLineWithoutFwhm", 3,
     "Pattern of a test\n6 reflections\n1 0 0 100 1 2 0.05\n2 0 0 100 1 4 0.05\n@\n\n4 0 0 100 1 8 0.05\n"
     "5 0 0 100 1 10 0.05\n6 0 0 100 1 12 0.05\n",
     "3 0 0 100 1 6", "3 0 0 100 1 6 0.05", 5, 6},
};
INSTANTIATE_TEST_SUITE_P(Table, Quendal_Bad_Line, ::testing::ValuesIn(kBadLines),
                         [](const ::testing::TestParamInfo<Bad_Line_Case>& i) { return std::string(i.param.name); });

TEST_F(Quendal_Test, PowderRankingNeedsAWavelengthAndACell) {
  std::vector<std::string> rows;
  for (int i = 1; i <= 9; ++i) rows.push_back(row(i, 0, 0, 100, 3.0 * i));
  write_text("cub.dat", powder_file(9, rows));
  powder_settings("cub.dat");
  Selection_Settings().wavelength = 0.0f;
  EXPECT_EQ(Select_Space_Groups().outcome, Selection_Result::Outcome::Refused);
  powder_settings("cub.dat");
  Selection_Settings().cell_lengths = {0.0f, 0.0f, 0.0f};
  EXPECT_EQ(Select_Space_Groups().outcome, Selection_Result::Outcome::Refused);
  EXPECT_EQ(transcript_with("Powder data need a positive wavelength").size(), 2u);
  EXPECT_FALSE(fs::exists("edge.spg"));
}

TEST_F(Quendal_Test, CifReflectionLoopsWithAndWithoutTheNoniusItems) {
  const std::string header =
      "data_x\nloop_\n_refln_index_h\n_refln_index_k\n_refln_index_l\n_refln_F_squared_meas\n"
      "_refln_F_squared_sigma\n";
  std::string plain = header;
  std::string nonius = header + "_refln_nonius_diffracted_cos_cstar\n";
  char buf[80];
  for (int k = 1; k <= 6; ++k) {
    std::snprintf(buf, sizeof buf, "%4d%5d%5d%9.2f%9.2f\n", 0, k, 0, k % 2 ? 0.5 : 800.0, 10.0);
    plain += buf;
    std::snprintf(buf, sizeof buf, "%4d%5d%5d%9.5f%9.5f\n", 0, k, 0, k % 2 ? 0.5 : 800.0, 10.0);
    nonius += std::string(buf) + "   0.123 further line\n";
  }
  plain += "   0    0    0     0.00     0.00\n   1    1    1   900.00    10.00\n";
  nonius += "   0    0    0  0.00000  0.00000\n";
  for (const auto& [name, text, is_nonius] :
       {std::tuple{"plain.cif", plain, false}, std::tuple{"nonius.cif", nonius, true}}) {
    SCOPED_TRACE(name);
    write_text(name, text);
    std::istringstream in(text);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    bool flag = false;
    const std::size_t at = Position_Cif_Reflections(lines, flag);
    EXPECT_EQ(flag, is_nonius);
    EXPECT_EQ(lines[at].substr(0, 9), "   0    1");
    single_settings(name, 'M');
    Selection_Settings().format_code = 2;
    Selection_Settings().cif_file = true;
    Selection_Settings().threshold_percent = 3.0f;
    const Selection_Result got = Select_Space_Groups();
    EXPECT_EQ(got.n, 6);  // the 0 0 0 line ends the list
    EXPECT_FLOAT_EQ(got.i_max, 800.0f);
  }
  bool flag = true;
  EXPECT_EQ(Position_Cif_Reflections({"data_x", "_cell_length_a 5"}, flag), 2u);
  EXPECT_FALSE(flag);
}

}  // namespace
}  // namespace quendal::testing
