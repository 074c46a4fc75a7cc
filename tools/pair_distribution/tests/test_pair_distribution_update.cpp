// Pairolin's routines beside the main run: the observed G(r) readers and the
// column reader on small files, Gaussians and pair displacement tensors
// (numpy GD N U N GD), the update of G(r) from the pair codes against the
// full calculation, the sine transform of F(Q) against a numpy rectangle sum
// (scripts/pair_distribution/make_transform_reference.py), the number
// conversions and pair codes, and the updated input file read back.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/atoms.h"
#include "crystal/cell.h"
#include "foundations/textio_units.h"
#include "spacegroups/symmetry.h"
#include "structure_io/structure_io.h"
#include "testing/test_support_resets.h"
#include "testing/test_support_temp_folder.h"
#include "tools/pair_distribution/pair_distribution.h"
#include "tools/pair_distribution/tests/test_pair_distribution_support.h"

namespace test_pair_distribution_update {

namespace fs = std::filesystem;
namespace pd = tools::pair_distribution;
namespace tx = tavelox::textio;
namespace sio = tavelox::structure_io;

// Drives the G(r) routines through their shared state: PDF_Job_Data holds the job read from an
// input file, Work_Pattern the grid and curves of the transform, the Gaussians and the update.
// Tests that fill either one begin with this reset. Readers get small files from a temporary
// folder, and their messages are read back from captured units. A job runs in a fixed order,
// Read_PDF_Input, Set_PDF_Scattering, Set_PDF_Range, Compute_Phase_PDF, before its G(r) is
// compared with the updated one or with that of the rewritten input file.
void reset_all() { test_pair_distribution::reset_job_and_library(); }
const bool kUpdateReset = tavelox::test_support::register_reset(&reset_all);

// Listing and console are captured under separate numbers, so a search of the console text cannot
// hit a line of the listing.
constexpr int kListing = 61;
constexpr int kConsole = 62;
const std::string kData = TAVELOX_TEST_DATA;

// Made at the first call, removed with all it holds when the program ends.
fs::path folder() {
  static const tavelox::test_support::Temp_Folder dir(tavelox::test_support::run_folder_name("pairolin_update_"));
  return dir.path();
}

// Binary mode keeps each "\n" as one byte on every platform. The stream is a temporary, so the
// file is flushed and closed before its path is returned; an existing file of that name is
// replaced.
std::string write_file(const std::string& name, const std::string& text) {
  const fs::path p = folder() / name;
  std::ofstream(p, std::ios::binary) << text;
  return p.string();
}

// A file that cannot be opened gives an empty string and no failure of its own.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Call it after reset_all: the reset puts both the job's console unit and the open units back to
// their start.
void capture_console() {
  pd::PDF_Job_Data.Console_Unit = kConsole;
  tx::open_unit_capture(kConsole);
}

// ---------------------------------------------------------------------------
// Observed files

struct Observed_Case {
  // Serves as file name and as test name, so it may hold letters, digits and underscores only.
  const char* name;
  std::string text;
  float r_from, r_to;
  // The points expected after the cut to r_from .. r_to; the length of r is also the expected
  // Npts.
  std::vector<float> r, g, sigma;
  const char* console;  // a line the console must hold ("" none)
};

// Without this operator GoogleTest would print the parameter of a failing case as raw bytes.
std::ostream& operator<<(std::ostream& o, const Observed_Case& c) { return o << c.name; }

class ObservedFiles : public ::testing::TestWithParam<Observed_Case> {};

// Two-column sigmas: 0.05 (G - (gmin - 0.01 (gmax - gmin))).
float five_percent(float g, float gmin, float gmax) { return 0.05f * (g - (gmin - 0.01f * (gmax - gmin))); }

TEST_P(ObservedFiles, PointsSigmasAndExtremes) {
  const Observed_Case& c = GetParam();
  reset_all();
  capture_console();
  pd::PDF_Pattern p;
  p.Pdf_File = write_file(std::string(c.name) + ".gr", c.text);
  bool ok = false;
  pd::Read_PDF_File(p, c.r_from, c.r_to, ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(p.Npts, static_cast<int>(c.r.size()));
  double abs_sum = 0;
  for (std::size_t k = 0; k < c.r.size(); ++k) {
    EXPECT_FLOAT_EQ(p.R_Values[k], c.r[k]);
    EXPECT_FLOAT_EQ(p.G_Obs[k], c.g[k]);
    EXPECT_NEAR(p.Sigma[k], c.sigma[k], 1e-6f);
    abs_sum += std::fabs(c.g[k]);
  }
  // The extremes cover the points kept, while the sigmas may rest on a wider range: in "limits"
  // G_Min and G_Max are 2 and 3, but the sigmas use 0 and 4.
  EXPECT_FLOAT_EQ(p.G_Min, *std::min_element(c.g.begin(), c.g.end()));
  EXPECT_FLOAT_EQ(p.G_Max, *std::max_element(c.g.begin(), c.g.end()));
  EXPECT_NEAR(p.G_Abs_Sum, abs_sum, 1e-5);
  // Tests the first character, so an empty string skips the console check.
  if (*c.console) {
    EXPECT_NE(tx::captured_text(kConsole).find(c.console), std::string::npos) << tx::captured_text(kConsole);
  }
}

// The header formula expects four lines after the data (six with the
// four-column form): the fixtures end so.
const std::string kTail4 = "# end\n# end\n# end\n# end\n";

// The reader announces as data what remains of the line count after the header and the tail.
// "two_columns" has 14 lines, 3 of header and 4 of tail, so 7 are data: the comment lines are
// passed over and the four "0 0" lines fill the count. Its sigma at G = 2 is 0.05 (2 + 1.05) =
// 0.1525. "short_file" has 9 lines, so 9 - 1 - 4 = 4 are announced but 2 are found.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ObservedFiles,
    ::testing::Values(
        Observed_Case{"two_columns", "title\nsome header\nstart data\n1.0 2.0\n1.5 -1.0\n2.0 4.0\n" + kTail4 + "0 0\n0 0\n0 0\n0 0\n",
                      0.0f, 100.0f, {1.0f, 1.5f, 2.0f, 0.0f, 0.0f, 0.0f, 0.0f}, {2.0f, -1.0f, 4.0f, 0.0f, 0.0f, 0.0f, 0.0f},
                      {five_percent(2, -1, 4), five_percent(-1, -1, 4), five_percent(4, -1, 4), five_percent(0, -1, 4),
                       five_percent(0, -1, 4), five_percent(0, -1, 4), five_percent(0, -1, 4)},
                      ""},
        Observed_Case{"four_columns", "# from a program\n##### start data\n#L r G dr dG\n1.0 2.0 0.01 0.2\n1.1 3.0 0.01 0.3\n"
                                      "1.2 -1.0 0.01 0.1\n1.3 5.0 0.01 0.4\n1.4 6.0 0.01 0.5\n1.5 7.0 0.01 0.6\n" + kTail4 + "x\nx\n",
                      0.0f, 100.0f, {1.0f, 1.1f, 1.2f, 1.3f, 1.4f, 1.5f}, {2, 3, -1, 5, 6, 7}, {0.2f, 0.3f, 0.1f, 0.4f, 0.5f, 0.6f}, ""},
        Observed_Case{"no_header", "1.0 1.0\n2.0 3.0\n3.0 2.0\n", 0.0f, 100.0f, {1, 2, 3}, {1, 3, 2},
                      {five_percent(1, 1, 3), five_percent(3, 1, 3), five_percent(2, 1, 3)},
                      "    Warning: There is no end in the header!!!\n    Will try to read 2 colomns format from file beginning!!!\n"},
        // The point beyond r to is read (it ends the data) and counts for gmax.
        Observed_Case{"commas", "start data\n1.0, 2.0\n2.0, 3.0\n" + kTail4 + "9,9\n9,9\n9,9\n9,9\n", 0.0f, 2.5f, {1, 2}, {2, 3},
                      {five_percent(2, 0, 9), five_percent(3, 0, 9)}, ""},
        Observed_Case{"limits", "start data\n1.0 1.0\n# a comment in the data\n2.0 2.0\n3.0 3.0\n4.0 4.0\n" + kTail4 +
                                    "5 5\n6 6\n7 7\n8 8\n",
                      2.0f, 3.0f, {2, 3}, {2, 3}, {five_percent(2, 0, 4), five_percent(3, 0, 4)}, ""},
        // Comment lines are not data: the file ends before the lines its header promised.
        Observed_Case{"short_file", "start data\n1.0 1.0\n2.0 2.0\n" + kTail4 + "# c\n# c\n", 0.0f, 100.0f, {1, 2}, {1, 2},
                      {five_percent(1, 0, 2), five_percent(2, 0, 2)}, " => Only 2 of the 4 data lines announced in"}),
    [](const ::testing::TestParamInfo<Observed_Case>& p) { return std::string(p.param.name); });

// The parameter cases run as Layouts/ObservedFiles, so this plain test can share their suite name
// without a clash.
TEST(ObservedFiles, MissingFileIsReportedNotFatal) {
  reset_all();
  capture_console();
  pd::PDF_Pattern p;
  p.Pdf_File = (folder() / "none.gr").string();
  // Starts true, so the false checked next must have been set by the reader.
  bool ok = true;
  pd::Read_PDF_File(p, 0.0f, 10.0f, ok);
  EXPECT_FALSE(ok);
  pd::Read_PDF_Columns(p, ok);
  EXPECT_FALSE(ok);
  EXPECT_NE(tx::captured_text(kConsole).find("none.gr' cannot be read"), std::string::npos);
}

TEST(ObservedColumns, ThreeTwoAndTooShort) {
  reset_all();
  capture_console();
  std::string three = "! r G s\n", two = "# r G\n";
  // G runs through 0 to 6 again and again, which fixes gmin 0 and gmax 6 for the sigma formula;
  // row 3 has G = 3.
  for (int i = 0; i < 40; ++i) {
    three += std::to_string(1.0 + 0.1 * i) + " " + std::to_string(i % 7) + " 0.5\n";
    two += std::to_string(1.0 + 0.1 * i) + " " + std::to_string(i % 7) + "\n";
  }
  pd::PDF_Pattern p;
  bool ok = false;
  p.Pdf_File = write_file("three.dat", three);
  pd::Read_PDF_Columns(p, ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(p.Npts, 40);
  // With a third column the sigma is taken from the file and not derived from G.
  EXPECT_FLOAT_EQ(p.Sigma[3], 0.5f);
  EXPECT_FLOAT_EQ(p.G_Max, 6.0f);
  p.Pdf_File = write_file("two.dat", two);
  pd::Read_PDF_Columns(p, ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(p.Npts, 40);
  // sigma = sqrt(G - (gmin - 0.01 (gmax - gmin))), gmin 0, gmax 6.
  EXPECT_NEAR(p.Sigma[3], std::sqrt(3.0f + 0.06f), 1e-6f);
  EXPECT_NEAR(p.Sigma[0], std::sqrt(0.06f), 1e-6f);
  // The message counts file lines, the heading included: 40 rows and 1 comment make 41.
  EXPECT_NE(tx::captured_text(kConsole).find(" => Numer of lines read in the file '" + std::string(p.Pdf_File.trimmed()) + "' :    41\n"),
            std::string::npos);
  // 24 rows are refused where 40 were accepted. The pattern still holds the 40 points of the file
  // before, so Npts = 0 shows that a refusal clears the count.
  std::string short_file = "# r G\n";
  for (int i = 0; i < 24; ++i) short_file += "1 2\n";
  p.Pdf_File = write_file("short.dat", short_file);
  pd::Read_PDF_Columns(p, ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(p.Npts, 0);
}

TEST(ColumnFile, HeaderBlankLinesControlsAndShortRows) {
  reset_all();
  capture_console();
  // The word heading, the comment, the empty line and the line of blank and tab are all passed
  // over, which leaves four rows. Forms such as .5 and +6 are valid numbers.
  const std::string file = write_file("table.dat", "Q  F(Q)  extra\n# comment\n\n \t \n1.0 2.0 3.0\n-1.5 .5 +6\n2.0\x01 4.0 5.0\n7.0 8.0\n\n");
  pd::Column_Table t;
  std::array<int, 2> dims{};
  bool ok = false;
  pd::Read_Column_File(file, t, "", "", dims, &ok);
  EXPECT_TRUE(ok);
  // The first dimension counts the rows, the second the columns.
  EXPECT_EQ(dims[0], 4);
  EXPECT_EQ(dims[1], 3);
  ASSERT_EQ(t.rows.size(), 4u);
  EXPECT_EQ(t.rows[1], (std::vector<float>{-1.5f, 0.5f, 6.0f}));
  EXPECT_EQ(t.rows[2], (std::vector<float>{2.0f, 4.0f, 5.0f}));  // the control character is dropped
  EXPECT_EQ(t.rows[3], (std::vector<float>{7.0f, 8.0f, 8.0f}));  // a short row repeats its last value
  EXPECT_NE(tx::captured_text(kConsole).find(" => Finished reading the file '" + file + "'\n"), std::string::npos);

  // A comma at the line end opens no further column: the second file has 2 columns, while here the
  // full row sets 3 and the line ending in a comma is the short one.
  pd::Read_Column_File(write_file("commas.dat", "1.0,2.0,3.0\n4,5,\n"), t, ",", "", dims, &ok);
  EXPECT_EQ(dims[1], 3);
  pd::Read_Column_File(write_file("commas2.dat", "1.0,2.0,\n4,5,\n"), t, ",", "", dims, &ok);
  EXPECT_EQ(dims[1], 2);

  // A file without data rows counts as a failure, told by a warning; the doubled apostrophe is
  // part of the text written.
  pd::Read_Column_File(write_file("empty.dat", "# only a header\n\n"), t, "", "", dims, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(dims[0], 0);
  EXPECT_NE(tx::captured_text(kConsole).find("\n  Warning: didn''t read everything!!!\n\n"), std::string::npos);
  pd::Read_Column_File((folder() / "none.dat").string(), t, "", "", dims, &ok);
  EXPECT_FALSE(ok);
  EXPECT_NE(tx::captured_text(kConsole).find("none.dat' cannot be opened"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Gaussians, tensors and the update

TEST(PdfPeaks, GaussianOfUnitAreaAndWidth) {
  // h is the full width at half height. The grid reaches two widths to each side, where the tails
  // cut off hold about 2.5e-6 of the area, within the tolerance of 1e-5.
  const float h = 0.3f;
  std::vector<float> x;
  for (int i = -600; i <= 600; ++i) x.push_back(0.001f * static_cast<float>(i));
  const std::vector<float> g = pd::Gauss_Array(x, h);
  // The routine also leaves the length of its last array in a module variable.
  EXPECT_EQ(pd::Last_Gauss_Size, static_cast<int>(x.size()));
  double area = 0;
  for (float v : g) area += v * 0.001;
  EXPECT_NEAR(area, 1.0, 1e-5);
  // The height of a unit-area Gaussian of width 1 is 2 sqrt(ln 2 / pi) = 0.939437.
  EXPECT_FLOAT_EQ(pd::Gauss_Array(std::vector<float>{0.0f}, 1.0f)[0], 0.93943727f);
  const std::vector<float> half = pd::Gauss_Array(std::vector<float>{-h / 2, 0.0f, h / 2}, h);
  EXPECT_NEAR(half[0] / half[1], 0.5f, 1e-6f);
  EXPECT_NEAR(half[2] / half[1], 0.5f, 1e-6f);
}

TEST(PdfPeaks, PairTensorsEqualTheMetricProduct) {
  struct Case {
    std::array<float, 6> cell;
    std::array<float, 6> ui, uj;
    std::array<double, 6> t;  // numpy GD N (Ui + Uj) N GD with cctbx's metric
  };
  // For the cube the product reduces to a^2 (Ui + Uj) = 16 x 0.02 = 0.32. In the monoclinic cell b
  // is perpendicular to a and c, so the second value is likewise 36 x (0.020 + 0.011) = 1.116; the
  // other values need the full metric.
  for (const Case& c :
       {Case{{4, 4, 4, 90, 90, 90}, {0.01f, 0.01f, 0.01f, 0, 0, 0}, {0.01f, 0.01f, 0.01f, 0, 0, 0}, {0.32, 0.32, 0.32, 0, 0, 0}},
        Case{{5, 6, 7, 90, 100, 90},
             {0.01f, 0.02f, 0.015f, 0.001f, 0.002f, 0.003f},
             {0.012f, 0.011f, 0.018f, -0.002f, 0.001f, 0.0f},
             {0.5658933393821987, 1.1160000000000003, 1.6481509451891094, -0.046332226620334115, -0.23313653119790603,
              0.1353494862873596}}}) {
    pd::Cell_Type cell;
    tavelox::cell::Set_Unit_Cell({c.cell[0], c.cell[1], c.cell[2]}, {c.cell[3], c.cell[4], c.cell[5]}, cell);
    pd::Atom_List_Type atoms;
    atoms.Atom.resize(2);
    atoms.Num_Atoms = 2;
    atoms.Atom[0].U = c.ui;
    atoms.Atom[1].U = c.uj;
    pd::Phase_Scattering_Type sc;
    // A symmetric table of pair numbers that count from 1: atoms 1-1 have number 1, 1-2 number 2
    // and 2-2 number 3. The mixed pair is therefore found in Pair_Work[1].
    sc.Pair_Index = {{1, 2}, {2, 3}};
    sc.Pair_Work.assign(3, {});
    pd::Set_Pair_Displacement_Tensors(atoms, cell, sc);
    // The tolerance is absolute for values below 1 and relative above.
    for (std::size_t e = 0; e < 6; ++e) EXPECT_NEAR(sc.Pair_Work[1][e], c.t[e], 1e-5 * std::max(1.0, std::fabs(c.t[e])));
  }
}

TEST(PdfPeaks, AllGaussiansAddTheirPeaks) {
  reset_all();
  // Calc_All_Gaussians takes its grid from Work_Pattern, so the points, step and arrays must be
  // set before the call. The grid runs from 1.0 to 2.0.
  pd::Work_Pattern.Npts = 101;
  pd::Work_Pattern.Rmin = 1.0f;
  pd::Work_Pattern.Dr = 0.01f;
  pd::Allocate_PDF_Pattern(pd::Work_Pattern, 101);
  for (int i = 0; i < 101; ++i) pd::Work_Pattern.R_Values[static_cast<std::size_t>(i)] = 1.0f + 0.01f * static_cast<float>(i);
  // One peak at 1.5 of width 0.05, ten widths from either end of the grid, so its whole area is
  // counted: 3 x 2 = 6. The second group has count 0 and empty lists, which must be left unread.
  const std::vector<std::vector<float>> d{{1.5f}, {}}, w{{0.05f}, {}};
  const std::vector<std::vector<int>> m{{3}, {}};
  const std::vector<float> weights{2.0f, 1.0f};
  const std::vector<int> counts{1, 0};
  pd::Calc_All_Gaussians(d, w, weights, m, counts);
  double area = 0;
  for (float v : pd::Work_Pattern.G_Calc) area += v * 0.01;
  EXPECT_NEAR(area, 6.0, 1e-3);  // multiplicity times weight
  const float once = pd::Work_Pattern.G_Calc[50];
  // The routine adds to G_Calc and does not clear it: the same call again doubles the value at the
  // peak, point 50 at r = 1.5.
  pd::Calc_All_Gaussians(d, w, weights, m, counts);
  EXPECT_FLOAT_EQ(pd::Work_Pattern.G_Calc[50], 2.0f * once);
}

class PdfUpdate : public ::testing::TestWithParam<const char*> {};

// The update from one pair per distance group reproduces the full sum.
TEST_P(PdfUpdate, ReproducesTheCalculation) {
  reset_all();
  pd::PDF_Job_Data.Pdf_Out_Unit = kListing;
  tx::open_unit_capture(kListing);
  capture_console();
  bool ok = false;
  // The path is given without its extension; the suffix .tvl belongs to the reader.
  pd::Read_PDF_Input(kData + "/" + GetParam(), "TVL", ok);
  ASSERT_TRUE(ok) << sio::FileFormats_Error_Text.trimmed();
  pd::Set_PDF_Scattering(ok);
  ASSERT_TRUE(ok);
  ASSERT_GE(pd::Set_PDF_Range(pd::PDF_Job_Data.Pdf_Patterns[0]), 1);
  pd::PDF_Job_Data.Pdf_Phases[0].Pair_File_Given = true;
  pd::Compute_Phase_PDF(1, 1, pd::PDF_Job_Data.Pdf_Patterns[0], ok);
  ASSERT_TRUE(ok);
  // A copy, so the update that follows cannot change the curve it is compared with.
  const std::vector<float> full = pd::PDF_Job_Data.Pdf_Patterns[0].G_Calc;
  // Update_PDF works on the work records and not on the job's lists, so pattern 1 and phase 1 must
  // be selected before it. The result is then read from Work_Pattern.
  pd::Set_Work_Records(1, 1);
  pd::Update_PDF();
  const std::vector<float>& g = pd::Work_Pattern.G_Calc;
  ASSERT_EQ(g.size(), full.size());
  // The largest difference is set against the largest |G|. A relative test at each point would
  // fail where G(r) passes through zero.
  double d = 0, m = 0;
  for (std::size_t i = 0; i < g.size(); ++i) {
    d = std::max(d, static_cast<double>(std::fabs(g[i] - full[i])));
    m = std::max(m, static_cast<double>(std::fabs(full[i])));
  }
  EXPECT_LE(d, 1e-5 * m);
  // The time is exactly 0.00 because the reset installs a clock that stands at 0.
  EXPECT_NE(tx::captured_text(kConsole).find(" => CPU-time used to update PDF:       0.00 seconds\n"), std::string::npos);
}

// The file names double as test names, for which letters, digits and underscores are allowed.
INSTANTIATE_TEST_SUITE_P(Structures, PdfUpdate, ::testing::Values("pdf_ni", "pdf_catio3_diagonal", "pdf_zincite_iso"),
                         [](const ::testing::TestParamInfo<const char*>& p) { return std::string(p.param); });

// ---------------------------------------------------------------------------
// Fourier transform

void r_grid(float r0, float dr, int n) {
  pd::Work_Pattern.Npts = n;
  pd::Work_Pattern.Rmin = r0;
  pd::Work_Pattern.Dr = dr;
  // The arrays must have their length before the loop writes the r values. With r0 = 1, dr = 0.75
  // and n = 8 the last point is 6.25.
  pd::Allocate_PDF_Pattern(pd::Work_Pattern, n);
  for (int i = 0; i < n; ++i) pd::Work_Pattern.R_Values[static_cast<std::size_t>(i)] = r0 + dr * static_cast<float>(i);
}

TEST(PdfTransform, TwoPointsGiveTheSine) {
  reset_all();
  capture_console();
  r_grid(0.5f, 0.1f, 50);
  // The Q step is 1 and the second point has F = 0, so the sum has a single term: 2/pi x 1 x sin(1
  // r).
  pd::Column_Table t{{{1.0f, 1.0f}, {2.0f, 0.0f}}};
  ASSERT_TRUE(pd::Fourier_Transform_Data(t));
  for (int i = 0; i < 50; ++i) {
    const float r = pd::Work_Pattern.R_Values[static_cast<std::size_t>(i)];
    EXPECT_NEAR(pd::Work_Pattern.G_Obs[static_cast<std::size_t>(i)], 2.0 / M_PI * std::sin(r), 1e-6);
  }
  const std::string c = tx::captured_text(kConsole);
  EXPECT_NE(c.find(" => Fourier transforming the data... please be patient!\n"), std::string::npos);
  EXPECT_NE(c.find(" => CPU-time used to calculate FT:       0.00 seconds\n"), std::string::npos);
  // A single row has no Q step to integrate with, so the transform returns false.
  pd::Column_Table one{{{1.0f, 1.0f}}};
  EXPECT_FALSE(pd::Fourier_Transform_Data(one));
}

TEST(PdfTransform, ModificationFunctionOfBothForms) {
  // F(Q) = sin(2.5 Q) exp(-0.01 Q^2) on Q = 0.1 .. 20; the window of radius
  // Delta(r) = (2 pi / Qmax)(1 - A exp(-4 ln 2 (r - r0)^2 / W)) as 3 j1(x) / x
  // with scipy.special.spherical_jn, the sum in numpy (scipy 1.10, numpy
  // 1.24). Without the window the peak at 2.5 A is 15.65.
  struct Case {
    // A, W and r0, in that order.
    std::array<float, 3> modif;
    std::array<double, 8> g;  // at r = 1, 1.75, ..., 6.25
  };
  // With Qmax = 20 the factor 2 pi / Qmax is 0.314. At the peak, r = 2.5, the first form gives
  // 0.314 (1 - 0.95 x 0.177) = 0.261, the second 0.314 (1 - 0.5 x 0.841) = 0.182. The larger
  // radius lowers the peak more: 8.86 against 11.68.
  const Case cases[] = {
      {{0.95f, 10.0f, 0.0f},
       {-0.192757091, -0.642531109, 8.85991856, -0.752052766, -0.137534089, -0.0604962367, -0.0301608789,
        -0.0184035399}},
      {{0.5f, 4.0f, 3.0f},
       {-0.114816937, -0.714817443, 11.6798647, -0.631484339, -0.137977383, -0.060805397, -0.0301343215,
        -0.0184035252}},
  };
  reset_all();
  capture_console();
  pd::Column_Table t;
  for (int i = 1; i <= 200; ++i) {
    const float q = 0.1f * static_cast<float>(i);
    t.rows.push_back({q, static_cast<float>(std::sin(2.5 * q) * std::exp(-0.01 * q * q))});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE("A W r0 = " + std::to_string(c.modif[0]) + " " + std::to_string(c.modif[1]) + " " +
                 std::to_string(c.modif[2]));
    r_grid(1.0f, 0.75f, 8);
    pd::Work_Pattern.Modif = c.modif;
    // The three values take effect through this flag, which the nickel test below switches on its
    // own.
    pd::Work_Pattern.Modif_Given = true;
    // Both forms run on the same grid and must meet the same numbers. The second run would show
    // double values if the transform added to G_Obs instead of setting it.
    for (bool matrices : {false, true}) {
      SCOPED_TRACE(matrices ? "matrices" : "streamed");
      ASSERT_TRUE(matrices ? pd::Fourier_Transform_Data_Mat(t) : pd::Fourier_Transform_Data(t));
      for (std::size_t k = 0; k < 8; ++k) EXPECT_NEAR(pd::Work_Pattern.G_Obs[k], c.g[k], 2e-4) << "r point " << k;
    }
  }
}

TEST(PdfTransform, NickelStructureFunctionMatchesTheNumpySum) {
  reset_all();
  capture_console();
  pd::Column_Table t;
  std::array<int, 2> dims{};
  bool ok = false;
  pd::Read_Column_File(kData + "/ft_ni_fq.dat", t, "", "", dims, &ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(dims[0], 800);
  // 701 points from 1.00 to 8.00, one for each line of the reference file.
  r_grid(1.0f, 0.01f, 701);
  pd::Work_Pattern.Qmax_Cut = true;
  pd::Work_Pattern.Qmax = 0.05f;
  ASSERT_TRUE(pd::Fourier_Transform_Data(t));
  // The value used is written back to the pattern, so the transforms further down start from 40
  // and not from 0.05.
  EXPECT_FLOAT_EQ(pd::Work_Pattern.Qmax, 40.0f);  // below 0.1 with the cut: the last Q
  std::ifstream in(kData + "/ft_ni_gr_reference.tsv");
  std::string line;
  std::vector<double> ref;
  while (std::getline(in, line))
    if (!line.empty() && line[0] != '#') ref.push_back(std::stod(line.substr(line.find('\t') + 1)));
  // Must hold before the loop below, which pairs the two curves by index alone.
  ASSERT_EQ(ref.size(), 701u);
  // Judged against the largest |G| of the reference, since a relative error has no meaning at the
  // zero crossings. m also scales the tolerance of the comparison at the end.
  double d = 0, m = 0;
  for (std::size_t i = 0; i < ref.size(); ++i) {
    d = std::max(d, std::fabs(pd::Work_Pattern.G_Obs[i] - ref[i]));
    m = std::max(m, std::fabs(ref[i]));
  }
  EXPECT_LE(d, 1e-5 * m);
  // On this grid index 100 is r = 2.00 and index 200 is r = 3.00, so the search covers the first
  // shell alone.
  std::size_t peak = 100;  // the first shell, between 2 and 3 A
  for (std::size_t i = 100; i <= 200; ++i)
    if (pd::Work_Pattern.G_Obs[i] > pd::Work_Pattern.G_Obs[peak]) peak = i;
  // Neighbours in nickel are 3.524 / sqrt(2) = 2.492 apart. The tolerance is a little over half
  // the grid step of 0.01, so the nearest grid point passes.
  EXPECT_NEAR(pd::Work_Pattern.R_Values[peak], 2.492f, 0.006f);
  // The matrix form gives the same numbers, with and without the modification.
  for (bool modif : {false, true}) {
    SCOPED_TRACE(modif);
    pd::Work_Pattern.Modif_Given = modif;
    ASSERT_TRUE(pd::Fourier_Transform_Data(t));
    // Copied because the matrix form writes its result into the same array.
    const std::vector<float> streamed = pd::Work_Pattern.G_Obs;
    ASSERT_TRUE(pd::Fourier_Transform_Data_Mat(t));
    for (std::size_t i = 0; i < streamed.size(); ++i) EXPECT_NEAR(pd::Work_Pattern.G_Obs[i], streamed[i], 1e-5 * m);
  }
}

TEST(PdfTransform, OuterProduct) {
  // One row per element of the first vector: the last value of row two is 2 x 5 = 10.
  const auto m = pd::Outer_Product(std::vector<float>{1, 2}, std::vector<float>{3, 4, 5});
  EXPECT_EQ(m, (std::vector<std::vector<float>>{{3, 4, 5}, {6, 8, 10}}));
}

// ---------------------------------------------------------------------------
// Numbers and codes

struct Number_Case {
  const char* name;
  const char* text;
  // The expected status for double, float and 4-byte integer. In these cases 0 is success, -1
  // blank text, 1 no number at all, 3 a broken exponent and 15 a value outside the type's range.
  int status_dp, status_sp, status_i4;
  double value;
  int int_value;
};

std::ostream& operator<<(std::ostream& o, const Number_Case& c) { return o << c.name; }

class PdfNumbers : public ::testing::TestWithParam<Number_Case> {};

TEST_P(PdfNumbers, StatusAndValue) {
  const Number_Case& c = GetParam();
  double d = -1;
  float f = -1;
  // A start value that no case expects, so a status left unset is noticed.
  int i = -1, st = -9;
  long long l = -1;
  pd::Text_To_Real_dp(c.text, d, st);
  EXPECT_EQ(st, c.status_dp);
  if (st == 0) {
    EXPECT_DOUBLE_EQ(d, c.value);
  } else {
    // On failure the variable is set to 0; it does not keep the -1 it came in with.
    EXPECT_EQ(d, 0.0);
  }
  pd::Text_To_Real_sp(c.text, f, st);
  EXPECT_EQ(st, c.status_sp);
  if (st != 0) {
    EXPECT_EQ(f, 0.0f);
  }
  pd::Text_To_Integer_i4(c.text, i, st);
  EXPECT_EQ(st, c.status_i4);
  if (st == 0) {
    EXPECT_EQ(i, c.int_value);
  }
  // The 8-byte form takes 3000000000, which the 4-byte form refuses with 15.
  pd::Text_To_Integer_i8(c.text, l, st);
  if (st == 0) {
    // Halves round away from zero, as llround does: 2.5 gives 3 and -2.5 gives -3.
    EXPECT_EQ(l, std::llround(c.value));
  }
}

// In "1.5, 7" the value ends at the comma, so 1.5 is read and rounds to 2. "1.5e" and "2 eV" both
// start an exponent without digits. 1e39 fits a double but exceeds the float range of about
// 3.4e38. A d exponent is read like an e, so 1.25d2 is 125.
INSTANTIATE_TEST_SUITE_P(
    Texts, PdfNumbers,
    ::testing::Values(Number_Case{"plain", "2.5", 0, 0, 0, 2.5, 3}, Number_Case{"negative_half", "-2.5", 0, 0, 0, -2.5, -3},
                      Number_Case{"list", "1.5, 7", 0, 0, 0, 1.5, 2}, Number_Case{"exponent_cut", "1.5e", 3, 3, 3, 0, 0},
                      Number_Case{"unit_word", "2 eV", 3, 3, 3, 0, 0}, Number_Case{"blank", "   ", -1, -1, -1, 0, 0},
                      Number_Case{"word", "abc", 1, 1, 1, 0, 0}, Number_Case{"beyond_float", "1e39", 0, 15, 15, 1e39, 0},
                      Number_Case{"beyond_int", "3000000000", 0, 0, 15, 3e9, 0},
                      Number_Case{"d_exponent", "1.25d2", 0, 0, 0, 125.0, 125}),
    [](const ::testing::TestParamInfo<Number_Case>& p) { return std::string(p.param.name); });

TEST(PdfNumbers, TextsOfNumbers) {
  // One digit stays behind the decimal point, as in "12.000" to "12.0". Before an exponent the
  // zeros go and the exponent stays. Text without a point is left alone, since its zeros are part
  // of the value.
  for (const auto& [in, outv] : {std::pair{"1.2500", "1.25"}, std::pair{"12.000", "12.0"}, std::pair{"1.5000E+03", "1.5E+03"},
                                 std::pair{"1.000E+02", "1.0E+02"}, std::pair{"0.000", "0.0"}, std::pair{"000", "000"}}) {
    std::string t = in;
    pd::Trim_Trailing_Zeros(t);
    EXPECT_EQ(std::string(tx::trim(t)), outv);
  }
  std::string t(32, ' ');
  pd::Value_To_Text_dp(3.14159, t, "F8.3");
  EXPECT_EQ(std::string(tx::trim(t)), "3.142");
  tx::open_unit_capture(70);
  // The number is formatted first and then stripped of leading blanks: i5 gives "  100" and the
  // text shows 100. F10.4 gives 0.0050, which also loses its trailing zero.
  pd::Write_Name_Value_i4(70, "count", 100, "i5");
  pd::Write_Name_Value_dp(70, "Dr", 0.005, "F10.4");
  EXPECT_EQ(tx::captured_text(70), " count = 100\n Dr = 0.005\n");
  // The comment line and the empty line are passed over, and the first data line loses both its
  // leading blanks and the note behind the exclamation mark. The third read meets the end and
  // gives a nonzero status.
  tx::open_unit_text(71, "! a comment\n\n  value 3 ! note\nlast\n");
  std::string line;
  int st = 0;
  pd::Read_Next_Data_Line(71, line, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(std::string(tx::trim_right(line)), "value 3");
  pd::Read_Next_Data_Line(71, line, st);
  EXPECT_EQ(std::string(tx::trim_right(line)), "last");
  pd::Read_Next_Data_Line(71, line, st);
  EXPECT_NE(st, 0);
}

TEST(PdfCodes, UnpackInvertsPack) {
  // The second set holds the largest value of each field: 10, 10, 20 and 14 bits, 54 in all. The
  // last set alternates small and full fields, so a bit carried into a neighbour would show.
  for (const std::array<int, 4>& f : {std::array<int, 4>{5, 2, 17, 3}, std::array<int, 4>{1023, 1023, 1048575, 16383},
                                      std::array<int, 4>{0, 0, 0, 0}, std::array<int, 4>{1, 1023, 1, 16383}}) {
    long long code = 0;
    // Pack_Pair_Codes works on whole arrays; spans of length 1 pass it a single pair.
    pd::Pack_Pair_Codes(std::span<long long>(&code, 1), std::span<const int>(&f[0], 1), std::span<const int>(&f[1], 1),
                        std::span<const int>(&f[2], 1), std::span<const int>(&f[3], 1));
    int st = -1;
    EXPECT_EQ(pd::Unpack_Pair_Code(code, &st), f);
    EXPECT_EQ(st, 0);
  }
  // The factors are 2^10, 2^20 and 2^40, the start of each field: 5 + 2048 + 17825792 +
  // 3298534883328 = 3298552711173. Written out, the layout is checked without the packing routine.
  EXPECT_EQ(pd::Unpack_Pair_Code(5LL + 2LL * 1024 + 17LL * 1048576 + 3LL * 1099511627776LL), (std::array<int, 4>{5, 2, 17, 3}));
  int st = 0;
  // Bit 54 is the first above the four fields. Such a code, like a negative one, gives status 15,
  // and here four zeros.
  EXPECT_EQ(pd::Unpack_Pair_Code(1LL << 54, &st), (std::array<int, 4>{0, 0, 0, 0}));
  EXPECT_EQ(st, 15);
  pd::Unpack_Pair_Code(-1, &st);
  EXPECT_EQ(st, 15);
  // A bad code does not spoil its neighbours: the first is still decoded, while the status tells
  // of the second.
  const std::vector<long long> codes{5, 1LL << 60};
  const auto fields = pd::Unpack_Pair_Codes(codes, &st);
  EXPECT_EQ(fields[0], (std::array<int, 4>{5, 0, 0, 0}));
  EXPECT_EQ(st, 15);
}

// ---------------------------------------------------------------------------
// Updated input file

const char* const kTwoByTwo =
    "! a neutron job of two patterns and two phases\n"
    "PATTERN_1 2.0\n"
    "TITLE first pattern\n"
    "RADIATION neutrons\n"
    "PDF_RANGE 1.0 0.005 8.0\n"
    "scale_factor 1.2\n"
    "MODIF 0.9 12.5 1.5\n"
    "GVARY scalef xfract cell\n"
    "PATTERN_2 1.0\n"
    "TITLE second pattern\n"
    "JOBTYPE Neutrons\n"
    "PDF_RANGE 0.5 0.01 6.0\n"
    "QMAX 25.5\n"
    "DAMP 0.0125\n"
    "PHASE_1 0.3\n"
    "TITLE Nickel\n"
    "Cell 3.524 3.524 3.524 90 90 90\n"
    "Spgr F m -3 m\n"
    "Atom Ni1 NI 0 0 0 0.5 1.0\n"
    "DELTAS 0.25 0.5\n"
    "VARY xyz Ni1\n"
    "GFIX qdamp delta1\n"
    "PHASE_2 0.7\n"
    "TITLE Salt\n"
    "Cell 5.6402 5.6402 5.6402 90 90 90\n"
    "Spgr F m -3 m\n"
    "Atom Cl1 CL 0.5 0.5 0.5 0.9 0.0208333333\n"
    "Atom Na1 NA 0 0 0 0.7 0.01875\n"
    "SUPCEL 2 1 1 n\n"
    "EQUAL biso Na1 Cl1\n"
    "MYKEY 3 4 my own keyword\n";

// A failed ASSERT in here leaves this function but not the calling test, which then goes on to its
// next statement.
void read_job(const std::string& code) {
  pd::PDF_Job_Data.Pdf_Out_Unit = kListing;
  tx::open_unit_capture(kListing);
  capture_console();
  bool ok = false;
  pd::Read_PDF_Input(code, "TVL", ok);
  ASSERT_TRUE(ok) << sio::FileFormats_Error_Text.trimmed();
}

TEST(PdfUpdatedInput, GoldenFileReadsBackToTheSameJob) {
  reset_all();
  // The empty file is written just to obtain a path without extension; the job itself goes into
  // the file beside it that ends in .tvl.
  const std::string code = write_file("twobytwo", "");
  std::ofstream(code + ".tvl") << kTwoByTwo;
  read_job(code);
  // A full copy, because the reset further down clears the global job.
  const pd::PDF_Job_Data_Type before = pd::PDF_Job_Data;
  const std::string updated = (folder() / "updated.tvl").string();
  ASSERT_TRUE(pd::Write_Updated_Input_File(updated));
  const std::string text = read_file(updated);
  EXPECT_EQ(text, read_file(kData + "/updated_input_golden.tvl"));
  // A user's keyword stands in the fit block only.
  EXPECT_EQ(text.find("MYKEY"), text.find("! Fit info block") + std::string("! Fit info block\n\n").size());

  // The second job must come from the rewritten file alone, with nothing left over from the first.
  reset_all();
  read_job((folder() / "updated").string());
  // A reference to the global job: another reset or read would change what it shows.
  const pd::PDF_Job_Data_Type& after = pd::PDF_Job_Data;
  ASSERT_EQ(after.Num_Patterns, 2);
  ASSERT_EQ(after.Num_Phases, 2);
  for (std::size_t k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const pd::PDF_Pattern &a = before.Pdf_Patterns[k], &b = after.Pdf_Patterns[k];
    // The first pattern names neutrons by RADIATION and the second by JOBTYPE; both must come back
    // as type 1.
    EXPECT_EQ(b.Job_Type, 1);
    EXPECT_EQ(a.Modif, b.Modif);
    EXPECT_EQ(a.Modif_Given, b.Modif_Given);
    EXPECT_FLOAT_EQ(a.Rmin, b.Rmin);
    EXPECT_FLOAT_EQ(a.Dr, b.Dr);
    EXPECT_FLOAT_EQ(a.Rmax, b.Rmax);
    EXPECT_FLOAT_EQ(a.Weight, b.Weight);
    EXPECT_FLOAT_EQ(a.Scale_Factor, b.Scale_Factor);
    EXPECT_FLOAT_EQ(a.Qmax, b.Qmax);
    EXPECT_FLOAT_EQ(a.Damp, b.Damp);
    EXPECT_FLOAT_EQ(before.Pdf_Phases[k].Concentration, after.Pdf_Phases[k].Concentration);
    EXPECT_EQ(before.Pdf_Phases[k].Supercell, after.Pdf_Phases[k].Supercell);
    EXPECT_EQ(before.Cell_Atoms[k].Num_Atoms, after.Cell_Atoms[k].Num_Atoms);
    EXPECT_FLOAT_EQ(before.Phase_Cells[k].Cell_Lengths[0], after.Phase_Cells[k].Cell_Lengths[0]);
    // The sizes must agree before the loop takes atoms of both jobs by the same index.
    ASSERT_EQ(before.Phase_Atoms[k].Atom.size(), after.Phase_Atoms[k].Atom.size());
    for (std::size_t i = 0; i < after.Phase_Atoms[k].Atom.size(); ++i)
      EXPECT_FLOAT_EQ(before.Phase_Atoms[k].Atom[i].Occ, after.Phase_Atoms[k].Atom[i].Occ);
  }
  EXPECT_FLOAT_EQ(before.Pdf_Phases[0].Delta2, after.Pdf_Phases[0].Delta2);
  // Writing the job that was read back must give the same text byte for byte, so no digits are
  // lost in further rounds.
  const std::string again = (folder() / "again.tvl").string();
  ASSERT_TRUE(pd::Write_Updated_Input_File(again));
  EXPECT_EQ(read_file(again), text);
}

// G(r) of the job read last, set up as the program does.
std::vector<float> computed_g() {
  bool ok = false;
  pd::Set_PDF_Scattering(ok);
  // EXPECT is used because an ASSERT cannot stand in a function that returns a value. A failure is
  // recorded and the calculation goes on.
  EXPECT_TRUE(ok);
  pd::PDF_Pattern& p = pd::PDF_Job_Data.Pdf_Patterns[0];
  EXPECT_GE(pd::Set_PDF_Range(p), 1);
  pd::PDF_Job_Data.Pdf_Phases[0].Pair_File_Given = true;
  pd::Compute_Phase_PDF(1, 1, p, ok);
  EXPECT_TRUE(ok);
  return p.G_Calc;
}

// SrTiO3 in Pm-3m, sites of multiplicity 1, 1 and 3 (occupancies 1/48, 1/48
// and 3/48): the updated input file reads back to the same cell atoms, every
// one a full site, and the same G(r), also from a super-cell. Written as site
// fractions (1, 1, 1) the file read back with O a third occupied.
TEST(PdfUpdatedInput, SitesOfDifferentMultiplicitiesReadBackTheSame) {
  struct Case {
    std::string name;
    std::string extra;  // lines after those of pdf_srtio3.tvl
    int cell_atoms;
  };
  const std::string srtio3 = read_file(kData + "/pdf_srtio3.tvl");
  // The cubic cell holds 1 + 1 + 3 = 5 atoms, and doubling it along a gives 10. The reading and
  // the checks are the same for both.
  for (const Case& c : {Case{"cell", "", 5}, Case{"supercell", "SUPCEL 2 1 1 n\n", 10}}) {
    SCOPED_TRACE(c.name);
    const std::string code = write_file("srtio3_" + c.name, "");
    // The extra line is appended to the stored input; for the plain cell it is empty.
    std::ofstream(code + ".tvl") << srtio3 << c.extra;
    reset_all();
    read_job(code);
    const std::vector<float> g = computed_g();
    // Taken after computed_g, so the copy also holds the formula and density set during the
    // calculation.
    const pd::PDF_Job_Data_Type before = pd::PDF_Job_Data;
    ASSERT_TRUE(pd::Write_Updated_Input_File(code + "_updated.tvl"));

    reset_all();
    read_job(code + "_updated");
    const std::vector<float> g_again = computed_g();
    const pd::PDF_Job_Data_Type& after = pd::PDF_Job_Data;
    // The formula is per formula unit, so it reads the same for 5 and for 10 atoms. The density
    // agrees as well, since atoms and volume double together.
    EXPECT_EQ(after.Pdf_Phases[0].Chem_Formula.trimmed(), "Sr1.000Ti1.000O3.000");
    // The file's occupancies have seven decimals: full to some 1e-6.
    EXPECT_NEAR(after.Pdf_Phases[0].Number_Density, 5.0 / (3.9 * 3.9 * 3.9), 1e-6);
    EXPECT_FLOAT_EQ(after.Pdf_Phases[0].Number_Density, before.Pdf_Phases[0].Number_Density);
    const pd::Atom_List_Type &a = before.Cell_Atoms[0], &b = after.Cell_Atoms[0];
    ASSERT_EQ(a.Num_Atoms, c.cell_atoms);
    ASSERT_EQ(b.Num_Atoms, c.cell_atoms);
    for (std::size_t k = 0; k < b.Atom.size(); ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(b.Atom[k].Lab.trimmed(), a.Atom[k].Lab.trimmed());
      for (std::size_t j = 0; j < 3; ++j) EXPECT_FLOAT_EQ(b.Atom[k].X[j], a.Atom[k].X[j]);
      // The atoms of the cell carry 1 for a full site, not the 1/48 or 3/48 of the input file.
      EXPECT_NEAR(b.Atom[k].Occ, 1.0, 1e-5);
      EXPECT_FLOAT_EQ(b.Atom[k].Occ, a.Atom[k].Occ);
    }
    ASSERT_EQ(g_again.size(), g.size());
    ASSERT_FALSE(g.empty());
    // ASSERT stops at the first point that differs, whose r is printed, instead of listing the
    // whole curve.
    for (std::size_t i = 0; i < g.size(); ++i) ASSERT_NEAR(g_again[i], g[i], 1e-5) << after.Pdf_Patterns[0].R_Values[i];
  }
}

// Anisotropic atoms of a monoclinic phase (U13 and U12 not zero, a super-cell
// along b): the updated input file reads back to the same U values and the
// same G(r). Written as betas holding the U values, U11 of Si1 read back
// 4.4 times larger.
TEST(PdfUpdatedInput, AnisotropicAtomsReadBackTheSame) {
  const std::string code = write_file("c2c_aniso", "");
  std::ofstream(code + ".tvl") << "TITLE c2c\n"
                                  "radiation xrays\n"
                                  "Cell 9.7000 8.9000 5.2500 90.0000 105.8000 90.0000\n"
                                  "Spgr C 2/c\n"
                                  "Atom Si1 SI 0.286200 0.093300 0.229600 0.4000 1.0000000000\n"
                                  "U_ij 0.00500 0.00600 0.00700 0.00050 0.00110 -0.00040\n"
                                  "Atom Mg1 MG 0.000000 0.908200 0.250000 0.6000 0.5000000000\n"
                                  "U_ij 0.00800 0.00600 0.00900 0.00000 0.00200 0.00000\n"
                                  "Atom O1 O 0.116300 0.086100 0.142000 0.5000 0.9000000000\n"
                                  "PDF_RANGE 0.50 0.010 9.00\n"
                                  "SUPCEL 1 2 1 N\n";
  reset_all();
  read_job(code);
  const std::vector<float> g = computed_g();
  const pd::PDF_Job_Data_Type before = pd::PDF_Job_Data;
  // Checks the value against the input text itself: comparing the two jobs alone would miss an
  // error that both readings share.
  EXPECT_FLOAT_EQ(before.Phase_Atoms[0].Atom[0].U[0], 0.005f);
  ASSERT_TRUE(pd::Write_Updated_Input_File(code + "_updated.tvl"));
  // The anisotropic values must be written under this keyword; otherwise the comparison below
  // would not exercise them.
  EXPECT_NE(read_file(code + "_updated.tvl").find("U_ij"), std::string::npos);
  reset_all();
  read_job(code + "_updated");
  const std::vector<float> g_again = computed_g();
  const pd::PDF_Job_Data_Type& after = pd::PDF_Job_Data;
  // Only the first two atoms, Si1 and Mg1, have a U_ij line; O1 is given by its isotropic value
  // alone.
  for (std::size_t k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    for (std::size_t j = 0; j < 6; ++j)
      EXPECT_NEAR(after.Phase_Atoms[0].Atom[k].U[j], before.Phase_Atoms[0].Atom[k].U[j], 1e-6) << j;
  }
  ASSERT_EQ(g_again.size(), g.size());
  // With two empty curves the loop below would pass without comparing anything.
  ASSERT_FALSE(g.empty());
  for (std::size_t i = 0; i < g.size(); ++i) ASSERT_NEAR(g_again[i], g[i], 1e-5) << after.Pdf_Patterns[0].R_Values[i];
}

}  // namespace test_pair_distribution_update
