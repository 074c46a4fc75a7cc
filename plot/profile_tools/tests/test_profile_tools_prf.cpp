// Read_PRF_File: the fixtures written in the refinement program's layouts by
// scripts/profile_tools/write_profile_fixtures.py against the values that
// script computed, the refinement program's own column files (fixtures of
// its writer) against the columns parsed from them, the entry's rules for
// names, titles and kinds, and every message of the readers, exact, each
// from a small file that shows it.
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/reflections.h"
#include "profile_tools/tests/test_profile_tools_support.h"

namespace plot::profile_tools {
namespace {

// The flag starts as true, so a reader that returned without setting it would fail the
// ASSERT_FALSE that follows a good load.
struct Loaded {
  Diffraction_Pattern_Type mono;
  PRF_Profile_Type prf;
  bool error = true;
  std::string message;
};

// Each call starts from fresh patterns and an empty message, so nothing carries over from an
// earlier load. The empty message matters: a message that already has a length is kept at that
// length by the reader (see CallerMessageKeepsItsLengthAndSurvivesSuccess), and the comparisons of
// whole messages would then see a cut text.
Loaded load(const std::string& path) {
  Loaded l;
  Read_PRF_File(path, l.mono, l.prf, l.error, l.message);
  return l;
}

// Empty fields between two tabs are kept, but getline yields nothing after a final tab: "a\t\tb"
// gives three fields, "a\t" only one. An empty string gives an empty vector, so f[0] may be read
// only for a line that holds something.
std::vector<std::string> split_tabs(const std::string& s) {
  std::vector<std::string> out;
  std::string cur;
  std::istringstream in(s);
  while (std::getline(in, cur, '\t')) out.push_back(cur);
  return out;
}

// std::stof throws when no number starts the text, so a damaged expectation ends the test instead
// of comparing as 0. It gives single precision, the type the loaded arrays are compared in.
float num(const std::string& s) { return std::stof(s); }

// ---- Fixtures of the committed writer, with its expected values

class PythonWrittenProfile : public ::testing::TestWithParam<const char*> {};

// The expected file drives the test: the first field of each row says what the row describes
// (head, point, refl or excl) and the remaining fields hold an index or key and the values. Rows
// may come in any order, since each names its own index.
TEST_P(PythonWrittenProfile, LoadsAsTheWriterComputed) {
  const std::string name = GetParam();
  const Loaded l = load(test::kData + "/" + name);
  ASSERT_FALSE(l.error) << l.message;
  std::ifstream in(test::kData + "/" + name + ".expected.tsv");
  // Without this check a missing expectation file would look like one without rows, and only the
  // two counts at the end would hint at it.
  ASSERT_TRUE(in) << name;
  std::string line;
  int points = 0, refls = 0;
  while (std::getline(in, line)) {
    // Skipping empty lines is also what makes f[0] valid below, because split_tabs returns no
    // fields for them.
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> f = split_tabs(line);
    SCOPED_TRACE(line);
    if (f[0] == "head") {
      const std::string& k = f[1];
      const std::string& v = f[2];
      // Head rows are key and value. A key that is not in this chain fails the test, so a quantity
      // newly written by the script cannot pass unchecked; add its comparison here together with
      // the script's change.
      if (k == "kind") EXPECT_EQ(l.prf.Kind, v);
      else if (k == "scat") EXPECT_EQ(l.mono.Scattering_Variable, v);
      else if (k == "npts") EXPECT_EQ(l.mono.Npts, std::stoi(v));
      else if (k == "nphases") EXPECT_EQ(l.prf.Nphases, std::stoi(v));
      else if (k == "nref") EXPECT_EQ(l.prf.Nref, std::stoi(v));
      else if (k == "nexcl") EXPECT_EQ(l.prf.Nexcl, std::stoi(v));
      else if (k == "tsamp") EXPECT_FLOAT_EQ(l.mono.T_Sample, num(v));
      else if (k == "lambda1") EXPECT_FLOAT_EQ(l.mono.Conversion[0], num(v));
      else if (k == "lambda2") EXPECT_FLOAT_EQ(l.mono.Conversion[1], num(v));
      else if (k == "xmin") EXPECT_NEAR(l.mono.X_Min, num(v), 2e-5);
      else if (k == "xmax") EXPECT_NEAR(l.mono.X_Max, num(v), 2e-5);
      else if (k == "ymin") EXPECT_FLOAT_EQ(l.mono.Y_Min, num(v));
      else if (k == "ymax") EXPECT_FLOAT_EQ(l.mono.Y_Max, num(v));
      else ADD_FAILURE() << "unknown key " << k;
    } else if (f[0] == "point") {
      const auto i = static_cast<std::size_t>(std::stoi(f[1]));
      ASSERT_LT(i, l.mono.X.size());
      // The tolerance grows with the position but does not shrink below 2e-5: 0.5 is compared
      // within 2e-5, 20 within 4e-4 and a time of flight of 10000 within 0.2. A fixed 2e-5 would
      // be finer than single precision can hold at 10000.
      EXPECT_NEAR(l.mono.X[i], num(f[2]), 2e-5 * std::max(1.0f, std::fabs(num(f[2]))));
      EXPECT_FLOAT_EQ(l.mono.Y[i], num(f[3]));
      EXPECT_FLOAT_EQ(l.mono.Ycalc[i], num(f[4]));
      // Field 5 of a point row is the standard deviation when the kind of file has one and the
      // background otherwise. For a pattern that has neither, the array is empty and the field is
      // not compared.
      const std::vector<float>& fourth = l.mono.Sigma_Allocated ? l.mono.Sigma : l.mono.Bgr;
      if (!fourth.empty()) {
        EXPECT_FLOAT_EQ(fourth[i], num(f[5]));
      }
      ++points;
    } else if (f[0] == "refl") {
      const auto j = static_cast<std::size_t>(std::stoi(f[1]));
      // This is an ASSERT, not an EXPECT, because the next lines index the arrays with j.
      ASSERT_LT(j, l.prf.Refl_Pos.size());
      EXPECT_NEAR(l.prf.Refl_Pos[j], num(f[2]), 2e-5 * std::max(1.0f, std::fabs(num(f[2]))));
      EXPECT_EQ(l.prf.Refl_Phase[j], std::stoi(f[3]));
      EXPECT_EQ(l.prf.Refl_Code[j], std::stoi(f[4]));
      EXPECT_EQ(l.prf.Refl_Kindex[j], std::stoi(f[5]));
      // A reflection without a label ends its row in an empty field, which split_tabs drops; the
      // row then has six fields and the label is expected to be blank.
      EXPECT_EQ(l.prf.Refl_Label[j].trimmed(), f.size() > 6 ? f[6] : "");
      ++refls;
    } else if (f[0] == "excl") {
      // Region rows are not counted at the end as points and reflections are; their number is
      // compared through the head key nexcl.
      const auto k = static_cast<std::size_t>(std::stoi(f[1]));
      EXPECT_NEAR(l.prf.Excl_Min[k], num(f[2]), 2e-5f * std::max(1.0f, std::fabs(num(f[2]))));
      EXPECT_NEAR(l.prf.Excl_Max[k], num(f[3]), 2e-5f * std::max(1.0f, std::fabs(num(f[3]))));
    }
  }
  // These counts close the gap the row loop leaves: a row missing from the expected file, or a
  // surplus point or reflection in the loaded pattern, shows up only here.
  EXPECT_EQ(points, l.mono.Npts);
  EXPECT_EQ(refls, l.prf.Nref);
}

// Each name needs a second file beside it in the data folder, the same name with ".expected.tsv"
// appended, or the test stops at its ASSERT on the stream.
const char* const kPythonFixtures[] = {"py_columns_p3.prf", "py_columns_m3.prf", "py_columns_tof.prf",
                                       "py_columns_nine_tof.prf", "py_blocks_17.prf", "py_pdf.prf",
                                       "py_peaks.pln", "py_sin.prf"};
INSTANTIATE_TEST_SUITE_P(Fixtures, PythonWrittenProfile, ::testing::ValuesIn(kPythonFixtures),
                         [](const auto& p) {
                           // GoogleTest accepts only letters, digits and underscores in parameter
                           // names, so "py_peaks.pln" becomes "py_peaks_pln". The cast is needed
                           // because isalnum is undefined for negative char values.
                           std::string n = p.param;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

TEST(PrfFile, FixedLayoutOfSeventeenPointsTakesBlocksOfEightEightOne) {
  // The block ends where the next begins: the last observed line holds one
  // value and the calculated block starts on the following line.
  const Loaded l = load(test::kData + "/py_blocks_17.prf");
  ASSERT_FALSE(l.error) << l.message;
  ASSERT_EQ(l.mono.Npts, 17);
  // Index 16 is the seventeenth value, alone on the third observed line. Ycalc[0] is then the
  // first value of the fourth line; a reader that tried to fill that third line up to eight would
  // take calculated values as observed ones.
  EXPECT_FLOAT_EQ(l.mono.Y[16], 152.0f);
  EXPECT_FLOAT_EQ(l.mono.Ycalc[0], 99.5f);
  EXPECT_FLOAT_EQ(l.mono.Ycalc[16], 147.5f);
  // Phases 9 and 10 come from negative codes.
  EXPECT_LT(l.prf.Refl_Code[4], 0);
  EXPECT_EQ(l.prf.Refl_Phase[4], 9);
  EXPECT_EQ(l.prf.Refl_Phase[5], 10);
  // Nvk is indexed from 0 while phases are numbered from 1, so Nvk[8] and vector_of(8, 0) speak of
  // phase 9, the same phase that Refl_Phase[4] names. The last index, [2], picks the third
  // component of that phase's first vector.
  ASSERT_EQ(l.prf.Nvk.size(), 10u);
  EXPECT_EQ(l.prf.Nvk[8], 1);
  EXPECT_FLOAT_EQ(l.prf.vector_of(8, 0)[2], 0.125f);
}

// ---- The refinement program's column files

struct Parsed {
  // Whole-number columns such as the tick offset and the indices are held as floats too and cast
  // back in the test. This loses nothing for values of this size, since a float holds integers
  // exactly up to 16777216.
  std::vector<std::array<float, 5>> points;  // x, yobs, ycal, diff, bgr
  std::vector<std::array<float, 7>> refl;    // pos, tick, h, k, l, kindex, wave
};

// The rows are kept in file order, and the test compares them by position with the loaded arrays.
// A file that cannot be opened gives no rows, which the size comparisons after the load then
// catch.
Parsed parsed_columns(const std::string& path) {
  Parsed p;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    const std::vector<std::string> f = split_tabs(line);
    // Field 1 is passed over, so the values start at f[2]. A point row needs at least seven fields
    // and a reflection row at least nine, because the fields are indexed without a check of their
    // number.
    if (f[0] == "point") p.points.push_back({num(f[2]), num(f[3]), num(f[4]), num(f[5]), num(f[6])});
    if (f[0] == "reflection")
      p.refl.push_back({num(f[2]), num(f[3]), num(f[4]), num(f[5]), num(f[6]), num(f[7]), num(f[8])});
  }
  return p;
}

class RefinementColumnFile : public ::testing::TestWithParam<const char*> {};

// One set of expectations serves both forms of the column file, the one with reflections listed
// below the points and the one with reflections beside them. A change that makes the forms differ
// in any loaded value fails one of the two instances.
TEST_P(RefinementColumnFile, LoadsCorrectedWithTwoPhasesAndTheRegion) {
  const std::string base = std::string(REFINE_ANALYSIS_DATA) + "/" + GetParam();
  const Loaded l = load(base + ".prf");
  ASSERT_FALSE(l.error) << l.message;
  // The parsed columns hold positions as they stand in the file, before the zero and the two angle
  // terms are taken off. The test applies that correction itself, so it checks the reader's
  // formula and not only its parsing.
  const Parsed p = parsed_columns(base + "_parsed.tsv");
  // Both sizes are asserted before the loops, which run over the parsed rows and index the loaded
  // arrays with the same number.
  ASSERT_EQ(static_cast<std::size_t>(l.mono.Npts), p.points.size());
  ASSERT_EQ(static_cast<std::size_t>(l.prf.Nref), p.refl.size());
  // Line 2: zero 0.01, c1 0.02, c2 -0.01 (c1 below 10: 2theta).
  auto corrected = [](double x) {
    // The two terms take half the scattering angle, in radians. For x = 20, h is 10 degrees, and
    // 0.01 + 0.02 * 0.98481 - 0.01 * 0.17365 = 0.02796 is subtracted, giving 19.97204.
    const double h = x / 2.0 * 3.14159265358979323846 / 180.0;
    return x - (0.01 + 0.02 * std::cos(h) - 0.01 * std::sin(h));
  };
  EXPECT_EQ(l.mono.Scattering_Variable, "2theta");
  EXPECT_FLOAT_EQ(l.mono.Conversion[0], 1.54056f);
  EXPECT_FLOAT_EQ(l.mono.T_Sample, 295.0f);
  float top = 0.0f;
  for (std::size_t i = 0; i < p.points.size(); ++i) {
    EXPECT_NEAR(l.mono.X[i], corrected(p.points[i][0]), 2e-5) << i;
    EXPECT_FLOAT_EQ(l.mono.Y[i], p.points[i][1]) << i;
    EXPECT_FLOAT_EQ(l.mono.Ycalc[i], p.points[i][2]) << i;
    EXPECT_FLOAT_EQ(l.mono.Bgr[i], p.points[i][4]) << i;
    // The maximum runs over observed and calculated values of every point, also those in the
    // excluded region. It must not be taken from Y_Max, which leaves the hidden points out.
    top = std::max({top, p.points[i][1], p.points[i][2]});
  }
  // The file stores a reflection's phase only as a downward offset of its tick, in steps of one
  // sixteenth of the highest intensity, cut to a whole number. A top of 100, for example, gives a
  // step of 6.
  const int tick = static_cast<int>(top / 16.0f);
  // The phase below is found by dividing by this step. A step of 0, which a profile with
  // intensities below 16 has, is covered by WeakProfilesPutEveryTickOnPhaseOne.
  ASSERT_GT(tick, 0);
  for (std::size_t j = 0; j < p.refl.size(); ++j) {
    const auto& r = p.refl[j];
    // Offsets are zero or negative, so the quotient is subtracted. With a step of 6, offset 0
    // gives phase 1 and offset -6 gives 1 - (-1) = 2.
    const int phase = 1 - static_cast<int>(r[1]) / tick;
    const int h = static_cast<int>(r[2]), k = static_cast<int>(r[3]), ll = static_cast<int>(r[4]);
    EXPECT_NEAR(l.prf.Refl_Pos[j], corrected(r[0]), 2e-5) << j;
    EXPECT_EQ(l.prf.Refl_Phase[j], phase) << j;
    EXPECT_EQ(l.prf.Refl_Kindex[j], static_cast<int>(r[5])) << j;
    // Taking the packed code apart again with the reflections library proves that the reader packs
    // phase and indices in the layout other users of the code expect.
    const auto d = tavelox::reflections::Decode_Reflection_Code(l.prf.Refl_Code[j]);
    EXPECT_EQ(d.Phase, phase);
    EXPECT_EQ(d.Wave, 1);  // the code carries wavelength 1, the label the one read
    EXPECT_EQ(d.H, (std::array<int, 3>{h, k, ll}));
  }
  // Reflection 3 belongs to phase 2's vector (0.5, 0, 0) with wavelength 2.
  EXPECT_EQ(l.prf.Refl_Label[2].trimmed(), " (  1  0  0) ph: 2, nvk[ 0.5000 0.0000 0.0000]  Lambda:  2");
  // A phase 1 reflection without a propagation vector has no nvk part in its label. The leading
  // blank belongs to the label: trimmed() removes blanks at the end only.
  EXPECT_EQ(l.prf.Refl_Label[0].trimmed(), " (  1  1  1) ph: 1  Lambda:  1");
  // The excluded region 20.0 .. 20.1 (corrected) hides the first three points.
  ASSERT_EQ(l.prf.Nexcl, 1);
  EXPECT_NEAR(l.prf.Excl_Min[0], corrected(20.0), 2e-5);
  EXPECT_NEAR(l.prf.Excl_Max[0], corrected(20.1), 2e-5);
  EXPECT_FLOAT_EQ(l.mono.Y_Max, 80.0f);
  EXPECT_FLOAT_EQ(l.mono.Y_Min, 10.0f);
  // The excluded region limits the highest intensity but not the X range: X_Min is the first point
  // although that point is hidden.
  EXPECT_FLOAT_EQ(l.mono.X_Min, l.mono.X[0]);
  EXPECT_FLOAT_EQ(l.mono.X_Max, l.mono.X[4]);
  EXPECT_EQ(l.prf.Filename, std::string(GetParam()) + ".prf");
  EXPECT_EQ(l.prf.Directory, REFINE_ANALYSIS_DATA);
}

INSTANTIATE_TEST_SUITE_P(Forms, RefinementColumnFile, ::testing::Values("profile_columns_3", "profile_columns_m3"),
                         [](const auto& p) { return std::string(p.param); });

// ---- Entry: name, title, temperature, kind

class PrfEntry : public test::Temp_Folder_Test {};

// A small column file of two points without reflections.
std::string small_columns(std::string_view title) {
  // The heading line chooses the form: without the Bragg column the reader takes the points alone
  // and looks for reflections below them. The three zeros on the line before announce no
  // reflections and no vectors, so the file may end after its two points.
  return std::string(title) +
         "\n  1      2     1.54056     1.54439     0.00000     0.00000     0.00000    0\n"
         "     0     0     0\n"
         " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK\n"
         "     20.0000\t  10.000\t  12.000\t  -2.000\t   6.000\n"
         "     20.0500\t  50.000\t  45.000\t   5.000\t   6.000\n";
}

TEST_F(PrfEntry, TitleRulesAndTemperature) {
  struct Case {
    const char* line1;
    const char* title;
    float tsamp;
  };
  // A leading "Title:" is removed but the blanks behind it stay, whereas blanks at the start of an
  // ordinary title go. The temperature is the number after "TEMP:", and text there leaves 0
  // without an error. The last case shows that IGOR after blanks is a title, not the file type the
  // reader refuses.
  const Case cases[] = {
      {"Title:  word", "  word", 0.0f},
      {"   Si standard   TEMP:  295.5", "Si standard   TEMP:  295.5", 295.5f},
      {"Run TEMP: high", "Run TEMP: high", 0.0f},
      {"  IGOR lookalike", "IGOR lookalike", 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line1);
    const Loaded l = load(write("t.prf", small_columns(c.line1)));
    ASSERT_FALSE(l.error) << l.message;
    EXPECT_EQ(l.mono.Title.trimmed(), c.title);
    EXPECT_FLOAT_EQ(l.mono.T_Sample, c.tsamp);
    EXPECT_EQ(l.prf.Nref, 0);
    EXPECT_TRUE(l.prf.Refl_Label.empty());
  }
}

TEST_F(PrfEntry, PeakExtensionIsExactCase) {
  // Line 2 "plnt"-less: ".pln" makes a peak file, ".PLN" a column file.
  const std::string peak = "peaks\nanything\nScattering Variable:   Distance\nnpts: 2\nnpeaks: 0\nheadings\n"
                           "1 2 3 4 5\n2 3 4 5 6\n";
  const Loaded a = load(write("a.pln", peak));
  ASSERT_FALSE(a.error) << a.message;
  EXPECT_EQ(a.mono.Scattering_Variable, "Distance");
  EXPECT_EQ(a.mono.Legend_X, "Distance (Pixels)");
  EXPECT_EQ(a.prf.Nref, 0);
  const Loaded b = load(write("b.PLN", peak));
  EXPECT_TRUE(b.error);
  EXPECT_EQ(b.message, "Error in number of columns");
}

TEST_F(PrfEntry, PeakExtensionIsTheFilesOwn) {
  // A folder named *.pln does not make its files peak files.
  const std::string peak =
      "peaks\nanything\nScattering Variable:   Distance\nnpts: 2\nnpeaks: 0\nheadings\n"
      "1 2 3 4 5\n2 3 4 5 6\n";
  std::filesystem::create_directories(path("set.pln"));
  std::filesystem::create_directories(path("plain"));
  struct Case {
    const char* name;
    bool peak_file;
  };
  // "set.pln/peaks" is the telling case: the last dot of the whole path belongs to the folder, so
  // a search for the extension that does not stop at the folder separator would find ".pln" there.
  // The cases in "plain" show that the file's own extension still decides.
  for (const Case& c : {Case{"set.pln/peaks", false}, Case{"set.pln/peaks.prf", false}, Case{"set.pln/a.pln", true},
                        Case{"plain/a.pln", true}, Case{"plain/peaks", false}}) {
    SCOPED_TRACE(c.name);
    const Loaded l = load(write(c.name, peak));
    EXPECT_EQ(l.error, !c.peak_file) << l.message;
    if (c.peak_file) {
      EXPECT_EQ(l.mono.Scattering_Variable, "Distance");
    } else {
      EXPECT_EQ(l.message, "Error in number of columns");
    }
  }
}

TEST_F(PrfEntry, AFolderCannotBeOpened) {
  std::filesystem::create_directories(path("folder.prf"));
  // A folder exists, so the answer has to differ from "ERROR 00: File not found", the message for
  // a name that is not there. The raw-data reader is held to the same text below.
  const Loaded l = load(path("folder.prf"));
  EXPECT_TRUE(l.error);
  EXPECT_EQ(l.message, "Error open file");
  bool error = false;
  std::string message;
  int nper = 0;
  Read_NBZ_Raw_Data(path("folder.prf"), 3, nper, error, message);
  EXPECT_TRUE(error);
  EXPECT_EQ(message, "Error open file");
  // The count of loaded profiles is passed in and out, and a failed opening must leave it as it
  // was.
  EXPECT_EQ(nper, 0);
}

TEST_F(PrfEntry, CallerMessageKeepsItsLengthAndSurvivesSuccess) {
  Loaded l;
  // A message that comes in with a length acts like a text buffer of fixed size. The full text
  // "ERROR 00: File not found" has 24 characters, and the first 20 of them end in the "f" of
  // "found".
  l.message = std::string(20, '#');
  Read_PRF_File(path("missing.prf"), l.mono, l.prf, l.error, l.message);
  EXPECT_TRUE(l.error);
  EXPECT_EQ(l.message, "ERROR 00: File not f");
  l.message.resize(20, '#');
  // The marks are put back before the second load, since the text left by the failure would hide
  // whether success writes to the message.
  l.message.assign(20, '#');
  Read_PRF_File(write("ok.prf", small_columns("ok")), l.mono, l.prf, l.error, l.message);
  EXPECT_FALSE(l.error);
  // Success does not clear the message, so callers must go by the error flag and not by an empty
  // text.
  EXPECT_EQ(l.message, std::string(20, '#'));
}

// Line 2 of the column form: eight fields (time of flight when c1 > 10) or
// nine (the switch decides).
TEST_F(PrfEntry, LineTwoDecidesTheScatteringVariable) {
  struct Case {
    const char* name;
    const char* line2;
    const char* scat;
    float lambda1;
  };
  // In eight fields the limit is strict: c1 = 10.000 is still 2theta and 10.001 is time of flight.
  // The last field, 1 in the first case, is no switch there. In nine fields the eighth decides
  // alone, so c1 = 7000 stays 2theta and c1 = 1 becomes TOF. For TOF, Conversion[0] takes c1 in
  // place of the wavelength.
  const Case cases[] = {
      {"c1_exactly_10_is_2theta", "  1      2     1.54056     1.54439     0.00000    10.00000     0.00000    1",
       "2theta", 1.54056f},
      {"c1_above_10_is_tof", "  1      2     1.54056     1.54439     0.00000    10.00100     0.20000    0", "TOF",
       10.001f},
      {"nine_fields_switch_0", "  1      2     1.54056     1.54439     0.00000  7000.00000     0.20000    0    0",
       "2theta", 1.54056f},
      {"nine_fields_switch_1", "  1      2     1.54056     1.54439     0.00000     1.00000     0.20000    1    0",
       "TOF", 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = small_columns("t");
    // Only the text between the first and the second newline is replaced, and both newlines stay.
    // With the title "t" the first newline is at 1, so the replacement starts at 2.
    text.replace(text.find('\n') + 1, text.find('\n', text.find('\n') + 1) - text.find('\n') - 1, c.line2);
    const Loaded l = load(write("h.prf", text));
    ASSERT_FALSE(l.error) << l.message;
    EXPECT_EQ(l.mono.Scattering_Variable, c.scat);
    EXPECT_FLOAT_EQ(l.mono.Conversion[0], c.lambda1);
  }
}

TEST_F(PrfEntry, MillionPointCountTouchingThePhaseCountIsStillTwoFields) {
  // "  21000000": I3 and I7 without a blank between them.
  const std::string p = write("big.prf",
                              "t\n  21000000     1.54056     1.54439     0.00000     0.00000     0.00000    0\n");
  // Split at blanks alone, the line has seven fields and would give "Error in number of columns".
  // Cut at the fixed widths, it has eight: 2 phases and 1000000 points.
  const Loaded l = load(p);
  EXPECT_TRUE(l.error);
  EXPECT_EQ(l.message, "ERROR: 1000000 points exceed the 2 allowed by the file's lines (line 2 of " + p + ")");
}

// A block file of three points from thmin with one region, no reflections.
std::string small_block(std::string_view thmin, std::string_view region) {
  return "t\n3111   1.0000\n  10.800" + std::string(thmin) +
         " 0.05000       8       0\n  1      3   1.54056   1.54439   0.00000   0.00000   0.00000\n"
         "    0    0\n  5.000   7.000   6.000 \n  4.000   8.000   5.000 \n\n\n" +
         (region.empty() ? std::string("       0\n") : "       1\n" + std::string(region) + "\n");
}

TEST_F(PrfEntry, BlockFileScatteringVariableAndRegionsOverEveryPoint) {
  struct Case {
    const char* name;
    const char* thmin;
    const char* region;
    const char* scat;
    float ymax;
  };
  // The observed values are 5, 7, 6 and the calculated ones 4, 8, 5, so the maximum without a
  // region is 8. A region from 9.00 to 10.07 hides the first two points and leaves max(6, 5) = 6;
  // one over every point leaves 0. The limit of 180 is strict, as 180.000 itself is still 2theta.
  const Case cases[] = {
      {"first_x_180_is_2theta", " 180.000", "", "2theta", 8.0f},
      {"first_x_above_180_is_tof", " 180.010", "", "TOF", 8.0f},
      {"region_over_every_point", "  10.000", "   10.00   10.20", "2theta", 0.0f},
      {"region_over_the_first_two", "  10.000", "    9.00   10.07", "2theta", 6.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Loaded l = load(write("b.prf", small_block(c.thmin, c.region)));
    ASSERT_FALSE(l.error) << l.message;
    EXPECT_EQ(l.mono.Scattering_Variable, c.scat);
    EXPECT_FLOAT_EQ(l.mono.Y_Max, c.ymax);
    // The minimum ignores regions: 4 is the calculated value of the first point, which the last
    // two cases hide.
    EXPECT_FLOAT_EQ(l.mono.Y_Min, 4.0f);
    EXPECT_EQ(l.prf.Nref, 0);
    EXPECT_FLOAT_EQ(l.mono.X_Max, 10.8f);
  }
}

TEST_F(PrfEntry, WeakProfilesPutEveryTickOnPhaseOne) {
  // All intensities below 16: the tick step is 0 and any offset is phase 1.
  // Nref = Npts in the form with reflections beside the points.
  const Loaded l = load(write("weak.prf",
                              "t\n  2      2     1.54056     1.54439     0.00000     0.00000     0.00000    0\n"
                              "     1     1     0     0     0\n"
                              " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tBragg\tPosr\t(hkl)\tK\n"
                              "     20.0000\t  10.000\t  12.000\t  -2.000\t   6.000\t     28.4665\t       0\t(  1  1  1)\t  0  1\n"
                              "     20.0500\t  15.000\t  14.000\t   1.000\t   6.000\t     30.0000\t      -5\t(  2  0  0)\t  0  1\n"));
  ASSERT_FALSE(l.error) << l.message;
  ASSERT_EQ(l.prf.Nref, 2);
  EXPECT_EQ(l.prf.Refl_Phase[0], 1);
  EXPECT_EQ(l.prf.Refl_Phase[1], 1);
  EXPECT_FLOAT_EQ(l.prf.Refl_Pos[1], 30.0f);
  EXPECT_EQ(l.prf.Refl_Label[1].trimmed(), " (  2  0  0) ph: 1  Lambda:  1");
}

// ---- Pair files of a pair-distribution file

class PairFiles : public test::Temp_Folder_Test {};

// A pair file of two kinds: Ni-Ni with two distances (lines 9 and 10), Ni-O
// with one (line 14).
std::string pair_file_lines(int bad_line, std::string_view replacement) {
  const char* const lines[] = {"# List of generated pairs for given compound of formula: Ni",
                               "# Number of different kind of pairs: 2",
                               "# Number of distances for each kind: ",
                               "       2",
                               "       1",
                               "#",
                               "   Ni-Ni   some words here",
                               "#   Num   Rij         fwhm        mult",
                               "     1      2.49000     0.1000     12",
                               "     2      3.52000     0.1000      6",
                               "#",
                               "   Ni-O   some words here",
                               "#   Num   Rij         fwhm        mult",
                               "     1      2.08000     0.1000      6"};
  std::string text;
  int number = 0;
  for (const char* l : lines) {
    ++number;
    // Lines count from 1, so bad_line 0 replaces nothing. The replacement "<end>" cuts the file
    // before the given line instead of changing it.
    if (number == bad_line && replacement == "<end>") break;
    text += number == bad_line ? std::string(replacement) : std::string(l);
    text += '\n';
  }
  return text;
}

// A pair-distribution file of three points naming the given pair files.
std::string pair_distribution(const std::vector<std::string_view>& names) {
  std::string text =
      "Title: Observed-Calculated PDF(r) for nickel\n# R           Gobs(R)       Sigma(Gobs)    Gcalc(R)\n";
  for (std::string_view n : names) text += "Pairs file for phase 'Ni' : " + std::string(n) + "\n";
  return text +
         "NPOINTS: 3\nLegend_X    Distance(Angstroms)\nLegend_Y      G(R)\n"
         "    0.5000       0.997495       0.010000       0.947620\n"
         "    0.5100       0.999168       0.010000       0.949210\n"
         "    0.5200       0.999942       0.010000       0.949945\n";
}

TEST_F(PairFiles, ThoseThatCannotBeOpenedAreSkipped) {
  // The markers of the pair file that opens keep its number in the list of
  // names; Nphases counts the names when there are markers.
  write("a.pairs", pair_file_lines(0, ""));
  std::filesystem::create_directories(path("folder.pairs"));
  struct Case {
    const char* name;
    std::vector<std::string_view> names;
    int phase;  // of every marker; 0: no markers
    int nphases;
  };
  // The phase is the position of the file's name in the list, not its position among the files
  // that open: with gone.pairs first, the markers of a.pairs carry phase 2. Skipping a file must
  // therefore not close up the numbering.
  const Case cases[] = {
      {"pdf_missing_pair_file", {"a.pairs", "gone.pairs"}, 1, 2},
      {"missing_before_the_one_that_opens", {"gone.pairs", "a.pairs"}, 2, 2},
      {"folder_named_as_pair_file", {"a.pairs", "folder.pairs"}, 1, 2},
      {"blank_name", {"a.pairs", ""}, 1, 2},
      {"only_a_missing_one", {"gone.pairs"}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Loaded l = load(write("g.prf", pair_distribution(c.names)));
    ASSERT_FALSE(l.error) << l.message;
    EXPECT_EQ(l.mono.Npts, 3);
    // The file holds 0.999942; the reader multiplies the distribution by 1000.
    EXPECT_FLOAT_EQ(l.mono.Y[2], 999.942f);
    EXPECT_EQ(l.mono.Scattering_Variable, "Distance");
    EXPECT_EQ(l.prf.Nphases, c.nphases);
    if (c.phase == 0) {
      EXPECT_EQ(l.prf.Nref, 0);
      continue;
    }
    ASSERT_EQ(l.prf.Nref, 3);
    // Markers follow the order of the pair file, kind by kind, and are not sorted by distance:
    // 2.08 comes last because Ni-O is the second kind. The code of a marker is the number of its
    // kind.
    const float pos[] = {2.49f, 3.52f, 2.08f};
    const int kind[] = {1, 1, 2};
    for (std::size_t j = 0; j < 3; ++j) {
      EXPECT_FLOAT_EQ(l.prf.Refl_Pos[j], pos[j]);
      EXPECT_EQ(l.prf.Refl_Phase[j], c.phase);
      EXPECT_EQ(l.prf.Refl_Code[j], kind[j]);
    }
    EXPECT_EQ(l.prf.Refl_Label[0].trimmed(), " d=  2.4900 Ni-Ni mult=  12");
    EXPECT_EQ(l.prf.Refl_Label[2].trimmed(), " d=  2.0800 Ni-O mult=   6");
  }
}

TEST_F(PairFiles, DamagedOneIsRefusedAtItsLine) {
  struct Case {
    const char* name;
    int line;  // 1-based line of the pair file replaced
    const char* text;
    int reported;
  };
  const Case cases[] = {
      {"kind_count_is_text", 2, "# Number of different kind of pairs: two", 2},
      {"distance_count_of_second_kind", 5, "      x", 5},
      {"fwhm_of_first_distance", 9, "     1  2.49 x 12", 9},
      {"multiplicity_of_last_distance_of_a_kind", 10, "     2  3.52 0.1 x", 10},
      {"distance_of_second_kind", 14, "     1      2.O8000     0.1000      6", 14},
      {"file_ends_before_a_distance", 10, "<end>", 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string pairs = write("p.pairs", pair_file_lines(c.line, c.text));
    // The profile names only "p.pairs", yet the message is expected to carry the path that write
    // returned, so the reader looks for pair files in the folder of the profile.
    const std::string prf = write("g.prf", pair_distribution({"p.pairs"}));
    const Loaded l = load(prf);
    EXPECT_TRUE(l.error);
    EXPECT_EQ(l.message, "ERROR: Reading pair file " + pairs + " at line " + std::to_string(c.reported) +
                             " (line 3 of " + prf + ")");
  }
}

// ---- Every message, exact

struct Message_Case {
  // The name goes unchanged into the test's name, so it may hold only letters, digits and
  // underscores, and no two cases may share one.
  const char* name;
  const char* file;  // text of the file "m.prf"; nullptr: no file
  const char* message;
};
// Without this function GoogleTest would print the struct as raw bytes when it lists or reports a
// case.
void PrintTo(const Message_Case& c, std::ostream* os) { *os << c.name; }

class PrfMessages : public test::Temp_Folder_Test, public ::testing::WithParamInterface<Message_Case> {};

TEST_P(PrfMessages, FailsWithTheMessage) {
  const Message_Case& c = GetParam();
  const std::string p = c.file ? write("m.prf", c.file) : path("m.prf");
  const Loaded l = load(p);
  EXPECT_TRUE(l.error);
  std::string expected = c.message;
  // The path of the temporary folder is known only at run time, so the table holds a mark for it.
  // A single find replaces the first mark only; a message may hold each mark once.
  const std::size_t at = expected.find("%F");
  if (at != std::string::npos) expected.replace(at, 2, p);
  const std::size_t dir = expected.find("%D");
  if (dir != std::string::npos) expected.replace(dir, 2, dir_.string());
  EXPECT_EQ(l.message, expected);
}

#define L2 "  2      3     1.54056     1.54439     0.00000     0.00000     0.00000    0\n"
#define H3 " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK\n"
#define P3 "     20.0000\t  10.000\t  12.000\t  -2.000\t   6.000\n"
#define B3 "3111   1.0000\n  10.800  10.000 0.05000       8       0\n"
#define B4 "  1      3   1.54056   1.54439   0.00000   0.00000   0.00000\n"
#define IL1 "  0.1  10  11  1  0.5  1 0 0  0\n"

const Message_Case kMessageCases[] = {
    {"missing_file", nullptr, "ERROR 00: File not found"},
    {"empty_file", "", "ERROR: Reading line 1"},
    {"igor_waves", "IGOR\nWAVES/D x\n", "ERROR: file type IGOR"},
    {"one_line", "title only\n", "ERROR: Reading line 2"},
    {"seven_fields", "t\n  2      3     1.54056     1.54439     0.00000     0.00000     0.00000\n",
     "Error in number of columns"},
    {"bad_eight_fields", "t\n  2      3     1.54x56     1.54439     0.00000     0.00000     0.00000    0\n",
     "Error reading (col=7): nphases,npts,lambda1,lambda2, glb1, ..."},
    {"bad_nine_fields", "t\n  2      3     1.54056     1.54439     0.00000     0.00000     0.00000    x    1\n",
     "Error reading (col=8): nphases,npts,lambda1,lambda2, glb1, ..."},
    {"no_points", "t\n  2      0     1.54056     1.54439     0.00000     0.00000     0.00000    0\n",
     "ERROR Format Special: npts <= 0"},
    {"seventeen_phases", "t\n 17      3     1.54056     1.54439     0.00000     0.00000     0.00000    0\n",
     "ERROR: 17 phases exceed the 16 allowed (line 2 of %F)"},
    {"bad_counts", "t\n" L2 "  1 x\n", "Error reading: ic, nvk"},
    {"too_many_regions", "t\n" L2 "0 0 0 0 101\n", "ERROR: 101 excluded regions exceed the 100 allowed (line 3 of %F)"},
    {"bad_vector", "t\n" L2 "0 0 1 0 0\n   0.5000x\n", "Error reading propagation vectors (line 4 of %F)"},
    {"bad_region", "t\n" L2 "0 0 0 0 1\n   20.0   a\n", "Error reading excluded regions (line 4 of %F)"},
    {"no_heading", "t\n" L2 "0 0 0 0 0\n", "Error reading headings of columns"},
    {"heading_of_other_length", "t\n" L2 "0 0 0 0 0\n 2Theta\tYobs\tYcal\n",
     "Error! Prf is not => Prf=+3 or Prf=-3!\rLine read:  2Theta\tYobs\tYcal"},
    {"short_profile_p3", "t\n" L2 "0 0 0 0 0\n" H3 P3, "Error reading profile for Prf=+3"},
    {"letter_in_point_p3", "t\n" L2 "0 0 0 0 0\n" H3 P3 "     20.0500\t  1O.000\t  12.000\t  -2.000\t   6.000\n" P3,
     "Error reading profile for Prf=+3 (line 6 of %F)"},
    {"bad_reflection_p3",
     "t\n" L2 "1 0 0 0 0\n" H3 P3 P3 P3 "     28.4665\t        \t        \t        \t        \t   x\n",
     "Error reading reflections for Prf=+3 (line 8 of %F)"},
    {"short_profile_m3", "t\n" L2 "0 0 0 0 0\n 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tBragg\tPosr\t(hkl)\tK\n" P3,
     "Error reading profile for Prf=-3"},
    {"letter_in_point_m3",
     "t\n" L2 "0 0 0 0 0\n 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tBragg\tPosr\t(hkl)\tK\n" P3 P3
     "     2O.1000\t  10.000\t  12.000\t  -2.000\t   6.000\n",
     "Error reading profile for Prf=-3 (line 7 of %F)"},
    {"block_range", "t\n3111\n  10.800  1a.000\n", "ERROR: thmax,thmin,ste,ivers"},
    {"block_counts", "t\n" B3 "  1      3   1.5x056\n", "ERROR: nphases,npts,lambda1,lambda2,glb1,glb8,glb9"},
    {"block_no_points", "t\n" B3 "  1      0   1.54056\n", "ERROR: npts <= 0"},
    {"block_seventeen_phases", "t\n" B3 " 17      3   1.54056\n",
     "ERROR: 17 phases exceed the 16 allowed (line 4 of %F)"},
    {"block_phases_up_to_8", "t\n" B3 B4 "    x\n", "ERROR: reading nphases <= 8"},
    {"block_phases_part_1", "t\n" B3 "  9      3\n    x\n", "ERROR: reading nphases > 8 (Part 1)"},
    {"block_phases_part_2", "t\n" B3 "  9      3\n\n   x\n", "ERROR: reading nphases > 8 (Part 2)"},
    {"block_yobs", "t\n" B3 B4 "    0    0\n  1.0 x\n", "ERROR: reading Yobs values"},
    {"block_ycalc", "t\n" B3 B4 "    0    0\n  1.000   2.000   3.000 \n", "ERROR: reading Ycalc values"},
    {"block_codes", "t\n" B3 B4 "    1    0\n  1.000   2.000   3.000 \n  1.000   2.000   3.000 \n  12x\n",
     "ERROR: loading reflection codes"},
    {"block_positions", "t\n" B3 B4 "    1    0\n  1.000 \n  1.000 \n 159482241\n",
     "ERROR: loading angular positions of reflections"},
    {"block_region_count", "t\n" B3 B4 "    0    0\n  1.000 \n  1.000 \n\n\n    x\n",
     "ERROR: reading number of excluded regions"},
    {"block_too_many_regions", "t\n" B3 B4 "    0    0\n  1.000 \n  1.000 \n\n\n     101\n",
     "ERROR: 101 excluded regions exceed the 100 allowed (line 10 of %F)"},
    {"block_regions", "t\n" B3 B4 "    0    0\n  1.000 \n  1.000 \n\n\n       1\n  10.00 x\n",
     "ERROR: reading excluded regions"},
    {"block_vectors", "t\n" B3 B4 "    0    1\n  1.000 \n  1.000 \n\n\n       0\n   0.5 x\n",
     "ERROR: reading propagation vectors"},
    {"block_vector_indices",
     "t\n" B3 B4 "    1    1\n  1.000 \n  1.000 \n 159482241\n  28.442\n       0\n   0.50000\n  x\n",
     "ERROR: reading indices of propagation vectors"},
    {"peak_line_3", "t\nplnt\n", "ERROR: Reading line 3 in PLN file"},
    {"peak_line_4", "t\nplnt\nx\n", "ERROR: Reading line 4 in PLN file containing npts"},
    {"peak_npts_colon", "t\nplnt\nx\nnpts 3\n", "ERROR: Reading npts in PLN file, ':' is missing!"},
    {"peak_npts", "t\nplnt\nx\nnpts: three\n", "ERROR: Reading npts in PLN file"},
    {"peak_npeaks_colon", "t\nplnt\nx\nnpts: 1\nnpeaks 0\n", "ERROR: Reading npeaks in PLN file, ':' is missing!"},
    {"peak_npeaks", "t\nplnt\nx\nnpts: 1\nnpeaks: ?\n", "ERROR: Reading npeaks in PLN file"},
    {"peak_no_points", "t\nplnt\nx\nnpts: 0\nnpeaks: 0\nh\n", "ERROR: npts of PLN file outside 1..6 (line 4 of %F)"},
    {"pdf_no_colon", "t\n# R \nNPOINTS 3\n", "ERROR: Reading npoints in PDF file, ':' is missing! (line 3 of %F)"},
    {"pdf_no_points", "t\n# R \nNPOINTS: 0\n", "ERROR: no points in PDF file (line 3 of %F)"},
    {"intensity_letter_in_gobs", "t\n Sin\n" IL1 "  0.2  x0  19  2  0.5 -1 2 3\n" IL1,
     "ERROR: Reading reflection in intensity list (line 4 of %F)"},
    {"intensity_overflowed_gobs", "t\n Sin\n" IL1 IL1 "  0.2************  2  0.5 -1 2 3\n",
     "ERROR: Reading reflection in intensity list (line 5 of %F)"},
    {"intensity_nan_position", "t\n Sin\n  NaN  20  19  2  0.5 -1 2 3\n" IL1,
     "ERROR: Reading reflection in intensity list (line 3 of %F)"},
    {"intensity_three_values", "t\n Sin\n" IL1 "   0.5 1 2\n" IL1,
     "ERROR: Reading reflection in intensity list (line 4 of %F)"},
    {"intensity_text_after_a_blank_line", "t\n Sin\n" IL1 "\n Total  n/a\n" IL1 "\n",
     "ERROR: Reading reflection in intensity list (line 5 of %F)"},
};
INSTANTIATE_TEST_SUITE_P(Cases, PrfMessages, ::testing::ValuesIn(kMessageCases),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace plot::profile_tools
