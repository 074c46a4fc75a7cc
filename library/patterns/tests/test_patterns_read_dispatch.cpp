// The reader dispatch by keyword and the multi-bank entry: which reader a
// keyword reaches and the texts it leaves, the bank text of the GSAS
// time-of-flight keyword, ".gr" detection, the scattering-variable guess, the
// standard-deviation request, names and folders of either separator, and the
// mended faults (an unknown PANALYTICAL extension, a folder's point taken for
// one, square roots after an error, "nan" or "inf" taken for a number and a
// zero step, both now refused at their line by every reader).
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundations/textio_format.h"
#include "patterns/tests/test_patterns_support.h"

namespace tavelox::patterns {
namespace test_patterns_read_dispatch {

// A constant-step file of n points of value y from x0 with step.
std::string dat_text(float x0, float step, int n, float y) {
  // The title comes first, then start, step and end in fields of ten characters. The step has four
  // decimals, so 0.05 is written exactly as given, and the end follows from the count: 21 points
  // from 10 by 0.05 end at 10 + 20 * 0.05 = 11.
  std::string s = "Dispatch fixture\n" + textio::fmt_f(x0, 10, 3) + textio::fmt_f(step, 10, 4) +
                  textio::fmt_f(x0 + static_cast<float>(n - 1) * step, 10, 3) + "\n";
  // A line ends after every tenth value and after the last one, so no empty line follows the data.
  for (int i = 0; i < n; ++i) s += textio::fmt_f(y, 8, 1) + ((i % 10 == 9 || i == n - 1) ? "\n" : "");
  return s;
}

// Three time-of-flight banks of four points; bank b starts at b * 1000.
std::string three_bank_gsas() {
  // Each bank has a start and intensities of its own, so X_Min tells which bank was read: bank 3
  // starts at 3000 and holds 30, 31, 32 and 33. Read with the plain GSAS keyword, the start of
  // 1000 counts as hundredths of a degree and gives 10.
  std::string s = "Three-bank fixture\n";
  for (int b = 1; b <= 3; ++b) {
    s += "BANK " + std::to_string(b) + " 4 1 CONST " + std::to_string(b * 1000) + ".0 10.0 0 0 STD\n";
    for (int i = 0; i < 4; ++i) s += textio::fmt_f(static_cast<float>(10 * b + i), 8, 1);
    s += "\n";
  }
  return s;
}

// Writes the text under the scratch path for this name and returns that path for the reader. The
// name matters beyond being unique, since some tests depend on its extension and others on the
// name appearing in a message.
std::string file_with(const std::string& name, const std::string& text) {
  const std::string path = testing::scratch(name);
  testing::write_file(path, text);
  return path;
}

// One row of the keyword table. The file is given as a function, so that it is written when the
// test runs and not while the table is being built at program start. The remaining strings are the
// texts expected in the record after the read.
struct Dispatch_Case {
  const char* name;
  const char* keyword;  // nullptr: no keyword
  std::string (*file)();
  const char* instrument;
  const char* kind;
  const char* variable;
  const char* legend_x;
  float x_min;  // NaN: not checked
};
// GoogleTest finds this overload through the namespace of the type and prints the row by its name
// instead of as raw bytes.
void PrintTo(const Dispatch_Case& c, std::ostream* os) { *os << c.name; }

std::string free_file() { return file_with("dispatch_free.dat", dat_text(10.0f, 0.05f, 21, 100.0f)); }
std::string gsas_file() { return file_with("dispatch_gsas.gsa", three_bank_gsas()); }
// A pair-distribution file with lower-case extension: two heading lines and twelve rows, with r
// running from 0.1 to 1.2.
std::string gr_file() {
  std::string s = "title=pair distribution\n#L r(A) G(r) dr dG(r)\n";
  for (int i = 1; i <= 12; ++i) s += std::to_string(0.1 * i) + " " + std::to_string(i) + " 0.0 0.5\n";
  return file_with("pdf.gr", s);
}
// The upper-case extension must not switch on the pair-distribution reading. The content is
// therefore an ordinary XYDATA file with six heading lines and x from 1 to 12, which the XYSIGMA
// reader can take.
std::string gr_upper_file() {
  std::string s = "XYDATA\nTITLE columns\nA\nB\nC\nD\n";
  for (int i = 1; i <= 12; ++i) s += std::to_string(1.0 * i) + " " + std::to_string(10 * i) + " 2.0\n";
  return file_with("pdf.GR", s);
}

class Dispatch : public ::testing::TestWithParam<Dispatch_Case> {};

// Reads the row's file with its keyword and compares the four texts. These are checked even where
// the read itself fails, because the dispatch sets them regardless of the reader's result.
TEST_P(Dispatch, KeywordChoosesRowAndTexts) {
  const Dispatch_Case& c = GetParam();
  Diffraction_Pattern_Type pat;
  const std::string path = c.file();
  // Without a keyword the argument is left out altogether, which exercises the default of the
  // entry.
  if (c.keyword == nullptr) {
    Read_Diffraction_Pattern(path, pat);
  } else {
    Read_Diffraction_Pattern(path, pat, std::string_view(c.keyword));
  }
  // The brackets in the failure output make leading blanks visible; the expected codes begin with
  // blanks too.
  EXPECT_EQ(pat.Instrument, c.instrument) << "[" << pat.Instrument.trimmed() << "] " << testing::error_text();
  EXPECT_EQ(pat.Kind, c.kind) << "[" << pat.Kind.trimmed() << "]";
  EXPECT_EQ(pat.Scattering_Variable, c.variable) << "[" << pat.Scattering_Variable.trimmed() << "]";
  EXPECT_EQ(pat.Legend_X, c.legend_x) << "[" << pat.Legend_X.trimmed() << "]";
  // NaN has to be tested for explicitly, since it equals nothing, itself included. Rows that carry
  // it check neither the error flag nor the data.
  if (!std::isnan(c.x_min)) {
    EXPECT_FALSE(DiffPatt_Error) << testing::error_text();
    EXPECT_FLOAT_EQ(pat.X_Min, c.x_min);
  }
}

// Marks a row whose file its reader cannot take, so that only the texts are compared.
constexpr float kAny = std::numeric_limits<float>::quiet_NaN();

// A keyword matches in either letter case, but Instrument repeats it as typed. KP2X and KP are not
// taken for KP2 and fall to the free format. A digit after GSASTOF chooses the bank, as GSASTOF3
// shows with its start of 3000, while GSASTOF12 stays with bank 1. The last two rows use the same
// keyword, so the difference in their texts comes from the file name alone.
INSTANTIATE_TEST_SUITE_P(
    Keywords, Dispatch,
    ::testing::Values(
        // The KP2 reader fails on a constant-step file; its texts are set all the same.
        Dispatch_Case{"kp2_lower", "kp2", &free_file, "  3  - kp2", "neutrons_cw", "2theta", "2theta(degrees)", kAny},
        Dispatch_Case{"KP2_upper", "KP2", &free_file, "  3  - KP2", "neutrons_cw", "2theta", "2theta(degrees)", kAny},
        Dispatch_Case{"KP2X_free", "KP2X", &free_file, "  0  - Free format", "unknown", "2theta", "2theta(degrees)",
                      10.0f},
        Dispatch_Case{"KP_free", "KP", &free_file, "  0  - Free format", "unknown", "2theta", "2theta(degrees)", 10.0f},
        Dispatch_Case{"no_keyword", nullptr, &free_file, "  0  - Free format", "unknown", "2theta", "2theta(degrees)",
                      10.0f},
        Dispatch_Case{"GSASTOF_bank1", "GSASTOF", &gsas_file, " 12  - GSASTOF", "neutrons_tof", "TOF",
                      "TOF(micro-seconds)", 1000.0f},
        Dispatch_Case{"GSASTOF3_bank3", "GSASTOF3", &gsas_file, " 12  - GSASTOF3", "neutrons_tof", "TOF",
                      "TOF(micro-seconds)", 3000.0f},
        Dispatch_Case{"GSASTOF12_bank1", "GSASTOF12", &gsas_file, " 12  - GSASTOF12", "neutrons_tof", "TOF",
                      "TOF(micro-seconds)", 1000.0f},
        // 14 characters: the code and the first 13 in Instrument, 12 matched.
        Dispatch_Case{"keyword_of_14", "gsastof3abcdef", &gsas_file, " 12  - gsastof3abcde", "neutrons_tof", "TOF",
                      "TOF(micro-seconds)", 3000.0f},
        Dispatch_Case{"GSAS_centidegrees", "GSAS", &gsas_file, " 12  - GSAS", "constant_wavelength", "2theta",
                      "2theta(degrees)", 10.0f},
        Dispatch_Case{"gr_mode", "XYSIGMA", &gr_file, "", "", "Distance", "Distance R(Angstroms)", 0.1f},
        Dispatch_Case{"GR_ordinary", "XYSIGMA", &gr_upper_file, " 10  - XYSIGMA", "unknown", "2theta", "", 1.0f}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(ReadDiffractionPattern, ScatteringVariableFromTheLastX) {
  struct Case {
    float x0;
    float step;
    const char* variable;
    const char* legend;
  };
  // No keyword is given and the file names no variable, so the range of x has to decide: a scan
  // ending at 120 is still an angle, one ending at 2000 is a time of flight.
  for (const Case c : {Case{1000.0f, 100.0f, "TOF", "TOF(micro-seconds)"}, Case{10.0f, 11.0f, "2theta", "2theta(degrees)"}}) {
    SCOPED_TRACE(c.variable);
    // Eleven points: the last x is 2000 or 120.
    const std::string path = file_with("guess.dat", dat_text(c.x0, c.step, 11, 50.0f));
    Diffraction_Pattern_Type pat;
    Read_Diffraction_Pattern(path, pat);
    ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
    EXPECT_EQ(pat.Scattering_Variable, c.variable);
    EXPECT_EQ(pat.Legend_X, c.legend);
    EXPECT_EQ(pat.Legend_Y, "Intensity (arb. units)");
    EXPECT_TRUE(pat.Constant_Step);
  }
}

TEST(ReadDiffractionPattern, StandardDeviationsOnlyOnRequest) {
  // All intensities are 4, so the variance is 4 and the standard deviation 2; a value of 1 could
  // not tell the two apart.
  const std::string path = file_with("variances.dat", dat_text(10.0f, 0.1f, 12, 4.0f));
  Diffraction_Pattern_Type kept;
  Read_Diffraction_Pattern(path, kept);
  ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
  EXPECT_FLOAT_EQ(kept.Sigma[3], 4.0f);
  EXPECT_TRUE(kept.Sigma_Is_Variance);
  Diffraction_Pattern_Type asked;
  // The keyword and the fourth argument are left empty to reach the fifth. The flag in the record
  // must change together with the values, or a later user would take a root twice or not at all.
  Read_Diffraction_Pattern(path, asked, std::nullopt, nullptr, false);
  ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
  EXPECT_FLOAT_EQ(asked.Sigma[3], 2.0f);
  EXPECT_FALSE(asked.Sigma_Is_Variance);
}

TEST(ReadDiffractionPattern, NoSquareRootsAfterAReaderError) {
  // A GSAS bank cut inside its data: the partial variances stay variances.
  const std::string path =
      file_with("cut.gsa", "Cut\nBANK 1 30 3 CONST 1000 5 0 0 STD\n 1   4.0 1   9.0 1  16.0 1  25.0\n");
  // The BANK line promises 30 points in three records, but the file ends after one record of four
  // value pairs. The read therefore fails with part of the data already taken.
  Diffraction_Pattern_Type pat;
  Read_Diffraction_Pattern(path, pat, std::string_view("GSAS"), nullptr, true);
  ASSERT_TRUE(DiffPatt_Error);
  // The flag has to go on describing the values, even in a record left behind by a failed read.
  EXPECT_TRUE(pat.Sigma_Is_Variance);
  for (const float s : pat.Sigma) EXPECT_FALSE(std::isnan(s));
}

// The file is looked for before the record is touched. This differs from a file that exists but
// cannot be read, where the dispatch leaves the name and the texts of the keyword.
TEST(ReadDiffractionPattern, MissingFileLeavesTheRecord) {
  Diffraction_Pattern_Type pat;
  pat.File_Name = "before.dat";
  pat.Title = "kept";
  const std::string missing = testing::scratch("no_such_file.dat");
  Read_Diffraction_Pattern(missing, pat, std::string_view("KP2"));
  ASSERT_TRUE(DiffPatt_Error);
  EXPECT_EQ(testing::error_text(), " The file " + missing + " doesn't exist");
  EXPECT_EQ(pat.File_Name, "before.dat");
  EXPECT_EQ(pat.Title, "kept");
}

TEST(ReadDiffractionPattern, NameAndFolderSplitAtEitherSeparator) {
  const std::string path = file_with("run1.dat", dat_text(10.0f, 0.05f, 21, 10.0f));
  // The name run1.dat has eight characters; cutting just those keeps the separator at the end of
  // the folder, as File_Path is expected to hold it.
  const std::string folder = path.substr(0, path.size() - 8);
  Diffraction_Pattern_Type pat;
  Read_Diffraction_Pattern(path, pat);
  ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
  EXPECT_EQ(pat.File_Name, "run1.dat");
  EXPECT_EQ(pat.File_Path, folder);

  // data/run1.dat relative to the working directory, and a name alone.
  const std::string dir = "patterns_dispatch_" + std::to_string(static_cast<long>(::getpid()));
  // These two files lie in the working directory itself, because a relative path is the point of
  // the check. The process number in the name keeps test programs running side by side apart.
  std::filesystem::create_directories(dir + "/data");
  testing::write_file(dir + "/data/run1.dat", dat_text(10.0f, 0.05f, 21, 10.0f));
  Read_Diffraction_Pattern(dir + "/data/run1.dat", pat);
  EXPECT_EQ(pat.File_Name, "run1.dat");
  EXPECT_EQ(pat.File_Path, dir + "/data/");
  const std::string alone = dir + ".dat";
  testing::write_file(alone, dat_text(10.0f, 0.05f, 21, 10.0f));
  // A name without any folder gets "./" as its path, so that joining File_Path and File_Name still
  // names the file.
  Read_Diffraction_Pattern(alone, pat);
  EXPECT_EQ(pat.File_Name, alone);
  EXPECT_EQ(pat.File_Path, "./");
  // Only EXPECT checks stand between the creation of the files and this point, so a failed
  // comparison still reaches the removal.
  std::filesystem::remove_all(dir);
  std::filesystem::remove(alone);
}

// The content is a readable constant-step file, so the refusal can come only from the extension.
// It happens before the record changes: the old name and point count stay and Instrument remains
// blank. The message shows the extension in upper case.
TEST(ReadDiffractionPattern, PanalyticalNeedsAKnownExtension) {
  const std::string path = file_with("scan.txt", dat_text(10.0f, 0.05f, 21, 10.0f));
  Diffraction_Pattern_Type pat;
  pat.File_Name = "old.xrdml";
  pat.Npts = 3;
  Read_Diffraction_Pattern(path, pat, std::string_view("PANALYTICAL"));
  ASSERT_TRUE(DiffPatt_Error);
  EXPECT_EQ(testing::error_text(), " Unknown extension for this format: .TXT");
  EXPECT_EQ(pat.File_Name, "old.xrdml");
  EXPECT_TRUE(pat.Instrument.blank());
  EXPECT_EQ(pat.Npts, 3);
}

// Compares names with and without an extension, each in a folder with and without a point. If the
// extension were searched for in the whole path, in.d/scan would be reported with one made from
// the folder's name.
TEST(ReadDiffractionPattern, PanalyticalNamesOnlyTheFileNamesOwnExtension) {
  struct Case {
    const char* file;
    const char* told;  // the message after "format:"
  };
  // A point of a folder ("in.d") is no extension of the file in it.
  const Case cases[] = {
      {"in.d/scan", ""},
      {"in.d/scan.txt", " .TXT"},
      {"plain/scan", ""},
      {"plain/scan.txt", " .TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::filesystem::path path = testing::scratch(c.file);
    // The folder is part of the case, so it is made here and removed at the end of each round; two
    // rows share each folder name.
    std::filesystem::create_directories(path.parent_path());
    testing::write_file(path.string(), dat_text(10.0f, 0.05f, 21, 10.0f));
    Diffraction_Pattern_Type pat;
    Read_Diffraction_Pattern(path.string(), pat, std::string_view("PANALYTICAL"));
    EXPECT_TRUE(DiffPatt_Error);
    // With no extension the message ends right after the colon, without a trailing blank.
    EXPECT_EQ(testing::error_text(), std::string(" Unknown extension for this format:") + c.told);
    std::filesystem::remove_all(path.parent_path());
  }
}

// ---- Numbers no pattern can hold

struct Refusal_Case {
  const char* name;
  const char* file;  // its extension chooses the PANALYTICAL reader
  const char* keyword;
  std::string text;
  const char* message;
  int line;
};
void PrintTo(const Refusal_Case& c, std::ostream* os) { *os << c.name; }

class Refused : public ::testing::TestWithParam<Refusal_Case> {};

// The message is compared in full, so the reader's text, the bare file name and the line all have
// to be right. If the read wrongly succeeds, the pattern is printed to show what was made of the
// input.
TEST_P(Refused, WithTheFileAndLine) {
  const Refusal_Case& c = GetParam();
  Diffraction_Pattern_Type pat;
  Read_Diffraction_Pattern(file_with(c.file, c.text), pat, std::string_view(c.keyword));
  ASSERT_TRUE(DiffPatt_Error) << "read as " << ::testing::PrintToString(pat);
  EXPECT_EQ(testing::error_text(),
            std::string(c.message) + " (file " + c.file + ", line " + std::to_string(c.line) + ")");
}

std::string xrdml_scan(const char* start, const char* end, const char* counts) {
  return std::string("<xrdMeasurement>\n<kAlpha1 unit=\"Angstrom\">1.5405980</kAlpha1>\n") +
         "<kAlpha2 unit=\"Angstrom\">1.5444260</kAlpha2>\n<kBeta unit=\"Angstrom\">1.392250</kBeta>\n" +
         "<ratioKAlpha2KAlpha1>0.5000</ratioKAlpha2KAlpha1>\n<positions axis=\"2Theta\" unit=\"deg\">\n" +
         "<startPosition>" + start + "</startPosition>\n<endPosition>" + end + "</endPosition>\n" +
         "<intensities unit=\"counts\">" + counts + "</intensities>\n</xrdMeasurement>\n";
}

constexpr const char* kGsasData = " Error in the input GSAS-file: unreadable data record";
constexpr const char* kUxdInstr = " Error on Socabim UXD Intensity file, check your instr parameter!";
// This text and the one for the XRDML counts speak of the end of the file, yet they are also what
// a nan in the middle of the data is expected to give.
constexpr const char* kJcpEnd = " Error reading a profile JCP-DATA file: end of file";
constexpr const char* kXrdmlCounts =
    " Error reading a profile XRDML-DATA file: end of file while trying to read \"counts\"";
// The same text as the constant-step reader gives for a zero step; the GSAS, UXD and XRDML cases
// share it.
constexpr const char* kZeroStep = " Error in Intensity file, Step value was zero!";

// A value that reads as "nan" or "inf" is refused with the reader's message
// for a value it cannot read; where other text only ends the data (the CSV
// table, UXD counts), such a value is an error rather than a silent end.
INSTANTIATE_TEST_SUITE_P(
    NotFinite, Refused,
    ::testing::Values(
        Refusal_Case{"gsas_count", "nan.gsa", "GSAS", "t\nBANK 1 3 1 CONST 1000 5 0 0 STD\n 1   100 1   nan 1   102\n",
                     kGsasData, 3},
        Refusal_Case{"gsas_start", "nanstart.gsa", "GSAS", "t\nBANK 1 3 1 CONST nan 5 0 0 STD\n 1   100\n",
                     " => Error in the input GSAS-file: unreadable BANK line!", 2},
        Refusal_Case{"csv_intensity", "nan.csv", "PANALYTICAL",
                     "Title 1,t\nData angle range,10,10.2\nScan step size,0.1\nNo. of points,3\n[Scan points]\n"
                     "Angle,Intensity\n10,5\n10.1,nan\n10.2,7\n",
                     " Error reading a profile CSV-DATA file: a point is not a finite number", 8},
        Refusal_Case{"udf_intensity", "nan.udf", "PANALYTICAL",
                     "title\nDataAngleRange,10.0,10.2,/\nScanStepSize,0.1,/\nRawScan\n       1,     nan,       3/\n",
                     " Error reading a profile UDF-DATA file: unreadable intensity", 5},
        Refusal_Case{"xrdml_count", "nan.xrdml", "PANALYTICAL", xrdml_scan("10", "80", "5 nan 7"), kXrdmlCounts, 9},
        Refusal_Case{"xrdml_start", "nanstart.xrdml", "PANALYTICAL", xrdml_scan("nan", "80", "5 6 7"),
                     " Error reading a profile XRDML-DATA file: <startPosition> is not a number", 7},
        Refusal_Case{"uxd_count_second_line", "nan.uxd", "SOCABIM",
                     "_START=10\n_STEPSIZE=0.5\n_STEPCOUNT=4\n_COUNTS\n5 6\n7 nan\n", kUxdInstr, 6},
        Refusal_Case{"uxd_separated_inf", "inf.uxd", "SOCABIM",
                     "_START=10\n_STEPSIZE=0.5\n_STEPCOUNT=4\n_COUNTS\n5;6\n7;inf\n", kUxdInstr, 6},
        Refusal_Case{"uxd_start", "nanstart.uxd", "SOCABIM",
                     "_START=nan\n_STEPSIZE=0.5\n_STEPCOUNT=3\n_COUNTS\n5 6 7\n",
                     " Error on Socabim UXD Intensity file, check your mode parameter!", 1},
        Refusal_Case{"jcp_intensity", "nan.jcp", "PANALYTICAL",
                     "t\n## FIRSTX=10\n## DELTAX=0.1\n## NPOINTS=5\n## XYDATA= X++<Y..Y>\n"
                     "   10.000        nan      2.000      3.000      4.000      5.000\n## END=\n",
                     kJcpEnd, 6},
        Refusal_Case{
            "jcp_start", "nanstart.jcp", "PANALYTICAL",
            "t\n## FIRSTX=-inf\n## DELTAX=0.1\n## NPOINTS=1\n## XYDATA= X++<Y..Y>\n   10.000      1.000\n## END=\n",
            kJcpEnd, 2},
        Refusal_Case{"time_variable_time", "nan.tv", "TIMEVARIABLE",
                     "t\na\nb\nc\n10 0.1 10.1\n   1.0         5   nan         5\n",
                     " Error in  Intensity file, check your instr parameter!", 6}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// A zero step would put every point at the start; the line is the one that
// gives the step (for XRDML the end position, equal to the start).
INSTANTIATE_TEST_SUITE_P(
    ZeroStep, Refused,
    ::testing::Values(Refusal_Case{"gsas", "zerostep.gsa", "GSAS",
                                   "t\nBANK 1 3 1 CONST 1000 0 0 0 STD\n 1   100 1   101 1   102\n", kZeroStep, 2},
                      Refusal_Case{"uxd_with_stepcount", "zerostep.uxd", "SOCABIM",
                                   "_START=10\n_STEPCOUNT=3\n_STEPSIZE=0\n_COUNTS\n5 6 7\n", kZeroStep, 3},
                      Refusal_Case{"xrdml_end_at_start", "zerostep.xrdml", "PANALYTICAL",
                                   xrdml_scan("10.0", "10.0", "5 6 7"), kZeroStep, 8}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// Guards the limit of the zero-step refusal: a scan from 80 down to 10 has a negative step and is
// valid. Eight counts make seven intervals, so the last point is 80 - 7 * 10 = 10.
TEST(ReadDiffractionPattern, XrdmlScanDownwardsKeepsItsNegativeStep) {
  Diffraction_Pattern_Type pat;
  Read_Diffraction_Pattern(file_with("down.xrdml", xrdml_scan("80", "10", "5 6 7 8 9 10 11 12")), pat,
                           std::string_view("PANALYTICAL"));
  ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
  EXPECT_FLOAT_EQ(pat.Step, -10.0f);  // (10 - 80) / 7
  EXPECT_FLOAT_EQ(pat.X[7], 10.0f);
}

// ---- Multi-bank files

std::string isis_text(bool indented) {
  // Bank b holds 3 + b points starting at 1000 * b in steps of 10, with intensities 5, 10, 15 and
  // so on and a deviation of 2. The differing lengths show whether the banks are kept apart.
  std::string s = "Three banks\nfac_y 1\n";
  for (int b = 1; b <= 3; ++b) {
    // Only the second and third BANK lines are ever indented; the first always starts at column 1.
    s += std::string(indented && b > 1 ? "   " : "") + "BANK " + std::to_string(b) + " time of flight\n";
    for (int i = 0; i < 3 + b; ++i)
      s += std::to_string(1000 * b + 10 * i) + ".0 " + std::to_string(5 * (i + 1)) + ".0 2.0\n";
  }
  return s;
}

TEST(ReadMultiDiffractionPatterns, ThreeBanksIntoSeven) {
  for (const bool indented : {false, true}) {
    SCOPED_TRACE(indented ? "indented BANK lines" : "BANK at column 1");
    const std::string path = file_with("three.isis", isis_text(indented));
    std::vector<Diffraction_Pattern_Type> pats(7);
    pats[5].Title = "untouched";
    // The count goes in as the number of records available and comes back as the number of banks
    // found.
    int count = 7;
    Read_Multi_Diffraction_Patterns(path, pats, count, std::string_view("isis"));
    ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
    EXPECT_EQ(count, 3);
    for (int b = 0; b < 3; ++b) {
      const auto& p = pats[static_cast<std::size_t>(b)];
      // Here b starts at 0, so the first bank has four points. The deviation of 2 in the file is
      // expected as a variance of 4.
      EXPECT_EQ(p.Npts, 4 + b);
      EXPECT_FLOAT_EQ(p.X_Min, 1000.0f * static_cast<float>(b + 1));
      EXPECT_FLOAT_EQ(p.Step, 10.0f);
      EXPECT_FLOAT_EQ(p.Y[1], 10.0f);
      EXPECT_FLOAT_EQ(p.Sigma[1], 4.0f);
      EXPECT_EQ(p.Title, "Three banks");
    }
    // The file name and the keyword's texts go into all seven records, including the four that
    // receive no data.
    for (const auto& p : pats) {
      EXPECT_EQ(p.File_Name, "three.isis");
      EXPECT_EQ(p.Instrument, " 14  - isis");
      EXPECT_EQ(p.Kind, "neutrons_tof");
      EXPECT_EQ(p.Legend_X, "TOF (micro-seconds)");
    }
    // Record 5 lies beyond the last bank: its title survives and it still has no points.
    EXPECT_EQ(pats[5].Title, "untouched");
    EXPECT_EQ(pats[5].Npts, 0);
  }
}

// Three banks do not fit into two records, and the call must refuse the file as a whole instead of
// filling the first two. The count keeps its input value and neither record has been allocated.
TEST(ReadMultiDiffractionPatterns, TooFewRecordsReadNothing) {
  const std::string path = file_with("three.isis", isis_text(true));
  std::vector<Diffraction_Pattern_Type> pats(2);
  int count = 2;
  Read_Multi_Diffraction_Patterns(path, pats, count, std::string_view("ISIS"));
  ASSERT_TRUE(DiffPatt_Error);
  EXPECT_EQ(testing::error_text().rfind(" Error in Intensity file, wrong number of patterns !", 0), 0u)
      << testing::error_text();
  // The message must name the file and a line, but the line number itself is left open.
  EXPECT_NE(testing::error_text().find("three.isis, line "), std::string::npos);
  EXPECT_EQ(count, 2);
  EXPECT_FALSE(pats[0].Y_Allocated);
  EXPECT_FALSE(pats[1].Y_Allocated);
}

TEST(ReadMultiDiffractionPatterns, ModesThatReadNothing) {
  const std::string path = file_with("three.isis", isis_text(false));
  std::vector<Diffraction_Pattern_Type> pats(2);
  int count = 2;
  // XYSIGMA is a known keyword with no multi-bank reading: no error is raised and the count stays,
  // yet the file name is still entered in the records.
  Read_Multi_Diffraction_Patterns(path, pats, count, std::string_view("XYSIGMA"));
  EXPECT_FALSE(DiffPatt_Error);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(pats[1].File_Name, "three.isis");
  // A keyword that is not known at all is an error, unlike the one above. The error state is
  // shared by all calls, so each result is checked before the next call.
  Read_Multi_Diffraction_Patterns(path, pats, count, std::string_view("other"));
  EXPECT_EQ(testing::error_text(), "Invalid Mode");
}

}  // namespace test_patterns_read_dispatch
}  // namespace tavelox::patterns
