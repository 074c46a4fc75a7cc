// The current instrument and orientation: keyword file, built-in
// instruments, UB acceptance, writer round trip, update with backup and the
// information block.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#include "foundations/textio_units.h"
#include "platform/os/os_files.h"
#include "rawdata/rawdata_geometry.h"
#include "rawdata/tests/test_rawdata_support.h"
#include "testing/test_support_file_size_limit.h"

namespace tavelox::rawdata {
namespace {

using testing::data_path;
using testing::error_text;
using testing::scratch_dir;
using testing::write_file;

std::string instr_read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Writes text to a scratch file and reads it as the instrument.
std::string instr_load(const std::string& text, const std::string& name = "case.ins") {
  const std::string path = scratch_dir("instr") + "/" + name;
  write_file(path, text);
  Clear_Error_Numor();
  Read_Current_Instrm(path);
  return path;
}

std::string instr_capture(bool file_form) {
  const int u = 77;
  textio::open_unit_capture(u);
  Write_Current_Instrm(u, file_form);
  std::string s = textio::captured_text(u);
  textio::close_unit(u);
  return s;
}

TEST(RawdataInstrument, FullFileFillsEveryField) {
  Clear_Error_Numor();
  Read_Current_Instrm(data_path("instruments/full.ins"));
  ASSERT_FALSE(Numor_Error) << error_text();
  const auto& i = Current_Instrm();
  EXPECT_EQ(i.Info.trimmed(), "Test four-circle with a flat detector");
  EXPECT_EQ(i.Name.trimmed(), "TestDiff");
  EXPECT_EQ(i.Geom_Code, 2);
  EXPECT_EQ(i.Geom.trimmed(), "Eulerian cra");
  EXPECT_EQ(i.Ipsd, 3);
  EXPECT_FLOAT_EQ(i.Dist_SDetr, 488.5f);
  EXPECT_EQ(i.Horiz_Pxel, 4);
  EXPECT_EQ(i.Vert_Pxel, 3);
  EXPECT_FLOAT_EQ(i.Horiz_Size, 64.0f);
  EXPECT_FLOAT_EQ(i.Vert_Size, 48.0f);
  EXPECT_FLOAT_EQ(i.Anode_Gap, 2.0f);
  EXPECT_FLOAT_EQ(i.Cathode_Gap, 1.5f);
  EXPECT_FLOAT_EQ(i.Lambda_Min, 0.8f);
  EXPECT_FLOAT_EQ(i.Lambda_Max, 3.2f);
  ASSERT_EQ(i.Number_Ang, 2);
  EXPECT_EQ(i.Ang_Names[1].trimmed(), "Omega");
  EXPECT_FLOAT_EQ(i.Ang_Limits[1][0], -10.0f);
  EXPECT_FLOAT_EQ(i.Ang_Offsets[0], 0.25f);
  ASSERT_EQ(i.Number_Disp, 2);
  EXPECT_EQ(i.Disp_Names[1].trimmed(), "Y");
  EXPECT_FLOAT_EQ(i.Disp_Limits[1][1], 6.0f);
  EXPECT_FLOAT_EQ(i.Disp_Offsets[1], 0.2f);
  EXPECT_FLOAT_EQ(i.Det_Offset[1], -0.25f);
  ASSERT_EQ(i.Det_Alphas.rows(), 4u);
  ASSERT_EQ(i.Det_Alphas.cols(), 3u);
  EXPECT_FLOAT_EQ(i.Det_Alphas(3, 1), 1.4f);
  EXPECT_FLOAT_EQ(i.Det_Alphas(1, 2), 0.6f);
  // WAVE_LIMITS after WAVE: the orientation takes the centre of the range.
  const auto& o = Current_Orient();
  ASSERT_TRUE(o.Orient_Set);
  EXPECT_FLOAT_EQ(o.Wave, 2.0f);
  // Setting with columns (0,1,0), (1,0,0), (0,0,1) times diag(0.1, 0.2, 0.25),
  // the second row continued on the next line.
  const Mat3<float> expect{{{0.0f, 0.2f, 0.0f}, {0.1f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.25f}}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(o.UB[r][c], expect[r][c], 1e-7) << r << "," << c;
  EXPECT_TRUE(Current_Instrm_Set());
}

struct InstrCase {
  const char* name;
  const char* text;
  const char* error;  // nullptr: must succeed
  float wave;         // expected orientation wavelength (0: not checked)
};
void PrintTo(const InstrCase& c, std::ostream* os) { *os << c.name; }

class RawdataInstrumentCases : public ::testing::TestWithParam<InstrCase> {};

TEST_P(RawdataInstrumentCases, ReadsOrNamesFileAndLine) {
  const InstrCase& c = GetParam();
  const std::string path = instr_load(c.text);
  if (c.error == nullptr) {
    EXPECT_FALSE(Numor_Error) << error_text();
    if (c.wave > 0.0f) {
      EXPECT_FLOAT_EQ(Current_Orient().Wave, c.wave);
    }
  } else {
    ASSERT_TRUE(Numor_Error);
    EXPECT_EQ(error_text(), "Error in file: " + path + c.error);
  }
}

const InstrCase kInstrCases[] = {
    {"WaveThenLimits", "WAVE 1.5\nWAVE_LIMITS 0.8 3.2\nUBMAT\n0.1 0 0\n0 0.1 0\n0 0 0.1\n", nullptr, 2.0f},
    {"LimitsThenWave", "WAVE_LIMITS 0.8 3.2\nwave 1.5\nUBMAT\n0.1 0 0\n0 0.1 0\n0 0 0.1\n", nullptr, 1.5f},
    {"SmallLetters", "  ! comment\nubmat\n0.1 0 0\n0 0.1 0\n0 0 0.1\nwave 1.1\n", nullptr, 1.1f},
    {"BadWave", "NAME x\nWAVE abc\n", ", reading the wavelength, line 2", 0.0f},
    {"BadDistance", "DIST_DET\n", ", reading the distance sample-detector, line 1", 0.0f},
    {"BadIpsd", "DET_TYPE flat ipsd x\n", ", reading the type of detector (ipsd), line 1", 0.0f},
    {"ShortUB", "UBMAT\n0.1 0 0\n0 0.1 0\n", ", reading the UB-matrix, line 3", 0.0f},
    {"AngLimitsWithoutCount", "ANG_LIMITS\n a 1 2 3\n", ", Number of angular motors missing!, line 1", 0.0f},
    {"BadMotorLine", "NUM_ANG 1\nANG_LIMITS\n a 1 b 3\n", ", reading the angular limits, line 3", 0.0f},
    {"DispWithoutCount", "DISP_LIMITS\n", ", Number of displacement motors missing!, line 1", 0.0f},
    {"TooManyMotors", "NUM_ANG 16\n", ", NUM_ANG 16 above 15, line 1", 0.0f},
    {"TooManyDisp", "\n\nNUM_DISP 11\n", ", NUM_DISP 11 above 10, line 3", 0.0f},
    {"BadGeom", "GEOM four-circle\n", ", reading the geometry code, line 1", 0.0f},
    {"HugeDetector", "DIM_XY 1 1 100000 100000\nDET_ALPHAS\n",
     ", reading the dimensions of the detector (too many pixels), line 1", 0.0f},
    {"ShortAlphas", "DIM_XY 1 1 2 2\nDET_ALPHAS\n1 1\n1\n", ", reading the efficiency of 2D-detector, line 4", 0.0f},
};

INSTANTIATE_TEST_SUITE_P(Table, RawdataInstrumentCases, ::testing::ValuesIn(kInstrCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(RawdataInstrument, MissingFileAndCountsOfThisFileOnly) {
  Clear_Error_Numor();
  Read_Current_Instrm("/nonexistent/dir/x.ins");
  ASSERT_TRUE(Numor_Error);
  EXPECT_EQ(error_text(), "Error opening the file: /nonexistent/dir/x.ins");
  EXPECT_FALSE(Current_Instrm_Set());
  // The motor count of an earlier file does not serve a later one.
  instr_load("NUM_ANG 2\nANG_LIMITS\n a 1 2 0\n b 3 4 0\n");
  ASSERT_FALSE(Numor_Error) << error_text();
  EXPECT_EQ(Current_Instrm().Number_Ang, 2);
  instr_load("ANG_LIMITS\n");
  EXPECT_TRUE(Numor_Error);
}

TEST(RawdataInstrument, EfficiencyMapDefaults) {
  instr_load("DET_ALPHAS\n" + [] {
    std::string s;
    for (int j = 0; j < 32; ++j) {
      for (int i = 0; i < 32; ++i) s += "2 ";
      s += "\n";
    }
    return s;
  }());
  ASSERT_FALSE(Numor_Error) << error_text();
  EXPECT_EQ(Current_Instrm().Det_Alphas.rows(), 32u);
  EXPECT_FLOAT_EQ(Current_Instrm().Det_Alphas(31, 31), 2.0f);
  // A file with only NAME: a non-Laue instrument gets a fresh 32 x 32 map of 1.
  instr_load("NAME only\n");
  EXPECT_EQ(Current_Instrm().Name.trimmed(), "only");
  EXPECT_FLOAT_EQ(Current_Instrm().Det_Alphas(31, 31), 1.0f);
  EXPECT_FLOAT_EQ(Current_Instrm().Lambda_Min, 0.5f);
  // A Laue instrument without a map keeps the map it had.
  instr_load("GEOM 3 Laue\nDIM_XY 1 1 2 2\nDET_ALPHAS\n 2 2\n 2 2\n");
  instr_load("GEOM 3 Laue\nDIM_XY 1 1 5 5\n");
  EXPECT_EQ(Current_Instrm().Det_Alphas.rows(), 2u);
  EXPECT_FLOAT_EQ(Current_Instrm().Det_Alphas(1, 1), 2.0f);
}

// The code and the description share 15 characters of the GEOM value; what
// follows the code within them is the description. The instrument before
// each case is a four-circle one with a fresh 32 x 32 map of 1.
struct GeomCase {
  const char* name;
  const char* text;
  const char* geom;    // description kept
  std::size_t nh, nv;  // map after the read
  bool laue;
};
void PrintTo(const GeomCase& c, std::ostream* os) { *os << c.name; }

class RawdataInstrumentGeom : public ::testing::TestWithParam<GeomCase> {};

TEST_P(RawdataInstrumentGeom, DescriptionIsCutWithTheCode) {
  const GeomCase& c = GetParam();
  instr_load("NAME X\n", "before.ins");
  ASSERT_EQ(Current_Instrm().Det_Alphas.rows(), 32u);
  instr_load(c.text);
  ASSERT_FALSE(Numor_Error) << error_text();
  const auto& i = Current_Instrm();
  EXPECT_EQ(i.Geom.trimmed(), c.geom);
  ASSERT_EQ(i.Det_Alphas.rows(), c.nh);
  ASSERT_EQ(i.Det_Alphas.cols(), c.nv);
  // A Laue instrument keeps the old map, another gets a fresh one of 1.
  for (std::size_t a = 0; a < c.nh; ++a)
    for (std::size_t b = 0; b < c.nv; ++b) EXPECT_FLOAT_EQ(i.Det_Alphas(a, b), 1.0f) << a << "," << b;
  EXPECT_EQ(instr_capture(true).find("UBMAT") == std::string::npos, c.laue);
}

const GeomCase kGeomCases[] = {
    {"LaueCutOffIsNotLaue", "NAME G\nGEOM 3 Fourcircle Laue\nDIM_XY 10 10 4 3\n", "Fourcircle La", 4, 3, false},
    {"LongDescriptionCut", "NAME G\nGEOM 2 4C-Diff High-Chi, Eulerian cradle\n", "4C-Diff High-", 32, 32, false},
    {"PaddedCodeTakesItsShare", "GEOM   2  Eulerian cradle high chi\nDIM_XY 10 10 4 3\n", "Eulerian cra", 4, 3, false},
    {"LaueInsideTheField", "GEOM 3 Monochr. Laue camera\nDIM_XY 10 10 4 3\n", "Monochr. Laue", 32, 32, true},
};

INSTANTIATE_TEST_SUITE_P(Table, RawdataInstrumentGeom, ::testing::ValuesIn(kGeomCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// A Laue instrument written to its keyword form reads back as Laue with its
// whole description, its map kept.
TEST(RawdataInstrument, LaueDescriptionSurvivesTheKeywordForm) {
  instr_load(
      "GEOM 3 Monochr. Laue camera\nWAVE_LIMITS 0.8 3.2\nNUM_ANG 1\nANG_LIMITS\n Gamma 2 175 0\nDIM_XY 1 1 2 2\n"
      "DET_ALPHAS\n2 2\n2 2\n");
  ASSERT_FALSE(Numor_Error) << error_text();
  const std::string w1 = instr_capture(true);
  instr_load("NAME X\nDIM_XY 1 1 3 3\nDET_ALPHAS\n4 4 4\n4 4 4\n4 4 4\n", "other.ins");
  instr_load(w1, "w1.ins");
  ASSERT_FALSE(Numor_Error) << error_text();
  EXPECT_EQ(Current_Instrm().Geom.trimmed(), "Monochr. Laue");
  EXPECT_EQ(Current_Instrm().Det_Alphas.rows(), 3u);
  EXPECT_FLOAT_EQ(Current_Instrm().Det_Alphas(2, 2), 4.0f);
  const std::string w2 = instr_capture(true);
  EXPECT_NE(w2.find("WAVE_LIMITS    0.800   3.200\n"), std::string::npos) << w2;
  EXPECT_EQ(w2.find("UBMAT"), std::string::npos) << w2;
}

// An instrument without angular motors (NUM_ANG 0) is written without an
// ANG_LIMITS block, which its reader refuses after NUM_ANG 0: the written
// file reads back as the same instrument.
TEST(RawdataInstrument, NoAngularMotorsReadsBack) {
  instr_load("NAME Fixed\nGEOM 3 Laue\nWAVE_LIMITS 0.8 3.2\nNUM_ANG 0\nDIM_XY 1 1 2 2\n");
  ASSERT_FALSE(Numor_Error) << error_text();
  const std::string w1 = instr_capture(true);
  EXPECT_EQ(w1.find("ANG_LIMITS"), std::string::npos) << w1;
  instr_load(w1, "w1.ins");
  ASSERT_FALSE(Numor_Error) << error_text() << "\n" << w1;
  EXPECT_EQ(Current_Instrm().Number_Ang, 0);
  EXPECT_EQ(Current_Instrm().Name.trimmed(), "Fixed");
}

TEST(RawdataInstrument, DefaultInstruments) {
  Set_Default_Instrm();
  const auto& i = Current_Instrm();
  EXPECT_EQ(i.Name.trimmed(), "4C-Diff");
  EXPECT_EQ(i.Geom.trimmed(), "4C-Diff High-Ch");
  EXPECT_EQ(i.Geom_Code, 2);
  EXPECT_EQ(i.Horiz_Pxel, 32);
  EXPECT_EQ(i.Ang_Names[0].trimmed(), "2Theta");
  EXPECT_FLOAT_EQ(i.Ang_Limits[0][1], 130.0f);
  EXPECT_FLOAT_EQ(i.Ang_Limits[2][1], 202.0f);
  EXPECT_FLOAT_EQ(Current_Orient().Wave, 0.71f);
  EXPECT_FLOAT_EQ(Current_Orient().UB[1][2], -0.0460609f);
  EXPECT_EQ(i.Det_Alphas.rows(), 32u);
  Set_Default_Instrm(true, std::array<float, 2>{0.9f, 4.0f});
  EXPECT_EQ(Current_Instrm().Name.trimmed(), "LaueDiff");
  EXPECT_EQ(Current_Instrm().Geom_Code, 3);
  EXPECT_FLOAT_EQ(Current_Instrm().Lambda_Min, 0.9f);
  EXPECT_FLOAT_EQ(Current_Instrm().Ang_Limits[0][1], 175.0f);
  EXPECT_EQ(Current_Instrm().Det_Alphas.rows(), 2560u);
  EXPECT_FLOAT_EQ(Current_Orient().Wave, 2.0f);
  EXPECT_TRUE(Current_Instrm_Set());
}

TEST(RawdataInstrument, SingularTestIsRelativeAndKeepsSetting) {
  // V = 2e5 A^3: det UB = 5e-6, a sound matrix.
  const float a = static_cast<float>(std::cbrt(2.0e5));
  const Mat3<float> big{{{1.0f / a, 0.0f, 0.0f}, {0.0f, 1.0f / a, 0.0f}, {0.0f, 0.0f, 1.0f / a}}};
  Clear_Error_Numor();
  Set_Current_UB_Matrix(1.0f, big);
  EXPECT_FALSE(Numor_Error) << error_text();
  EXPECT_TRUE(Current_Orient().Orient_Set);
  EXPECT_NEAR(Current_Orient().UB_Inv[0][0], a, 1e-3);
  // Two equal columns: refused, and nothing of the orientation changes.
  const Mat3<float> bad{{{0.1f, 0.1f, 0.0f}, {0.2f, 0.2f, 0.0f}, {0.0f, 0.0f, 0.1f}}};
  const Mat3<float> swap{{{0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};
  const Orientation_Type before = Current_Orient();
  Set_Current_UB_Matrix(2.0f, bad, swap);
  ASSERT_TRUE(Numor_Error);
  EXPECT_EQ(error_text(), "Singular UB or Setting Matrix");
  EXPECT_EQ(Current_Orient().Setting, before.Setting);
  EXPECT_EQ(Current_Orient().UB, before.UB);
  EXPECT_FLOAT_EQ(Current_Orient().Wave, 1.0f);
}

TEST(RawdataInstrument, KeywordFormIsAFixedPoint) {
  for (const bool laue : {false, true}) {
    SCOPED_TRACE(laue ? "laue" : "four-circle");
    if (laue) {
      Set_Default_Instrm(true);
    } else {
      Clear_Error_Numor();
      Read_Current_Instrm(data_path("instruments/full.ins"));
      ASSERT_FALSE(Numor_Error) << error_text();
    }
    const Orientation_Type o1 = Current_Orient();
    const std::string w1 = instr_capture(true);
    instr_load(w1, "w1.ins");
    ASSERT_FALSE(Numor_Error) << error_text();
    const std::string w2 = instr_capture(true);
    EXPECT_EQ(w1, w2);
    if (!laue) {
      // The setting matrix is applied once, not twice.
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(Current_Orient().UB[r][c], o1.UB[r][c], 1e-7);
      EXPECT_EQ(Current_Instrm().Geom.trimmed(), "Eulerian cra");
      EXPECT_NE(w1.find("DET_ALPHAS\n  1.0000  0.9000  0.8000  0.7000\n"), std::string::npos) << w1;
    } else {
      EXPECT_EQ(w1.find("UBMAT"), std::string::npos);
      EXPECT_EQ(w1.find("DET_ALPHAS"), std::string::npos);
      EXPECT_NE(w1.find("WAVE_LIMITS    0.700   5.500\n"), std::string::npos) << w1;
      EXPECT_FLOAT_EQ(Current_Instrm().Lambda_Max, 5.5f);
    }
  }
}

// An efficiency map read before DIM_XY has the default pixel counts (32 by
// 32); the detector's 4 by 3 pixels use its corner block, which the keyword
// form writes and reads back (the map was left out, every efficiency then 1).
TEST(RawdataInstrument, KeywordFormKeepsTheMapOfAFileThatGaveItBeforeItsPixels) {
  Reset_Rawdata_Geometry();
  std::string text = "NAME AlphFirst\nWAVE 1.0\nUBMAT\n0.1 0 0\n0 0.1 0\n0 0 0.1\nDET_ALPHAS\n";
  for (int j = 0; j < 32; ++j) {
    for (int i = 0; i < 32; ++i) text += " " + std::to_string(0.5 + 0.01 * (32 * j + i)).substr(0, 5);
    text += "\n";
  }
  instr_load(text + "DIM_XY 10 10 4 3\n");
  ASSERT_FALSE(Numor_Error) << error_text();
  const std::string w1 = instr_capture(true);
  EXPECT_NE(w1.find("DET_ALPHAS\n  0.5000  0.5100  0.5200  0.5300\n  0.8200  0.8300  0.8400  0.8500\n"
                    "  1.1400  1.1500  1.1600  1.1700\n"),
            std::string::npos)
      << w1;
  instr_load(w1, "w1.ins");
  ASSERT_FALSE(Numor_Error) << error_text();
  EXPECT_FLOAT_EQ(Current_Instrm().Det_Alphas(1, 1), 0.83f);
  EXPECT_FLOAT_EQ(Current_Instrm().Det_Alphas(3, 2), 1.17f);
}

TEST(RawdataInstrument, KeywordFormOfAWideDetectorReadsBack) {
  // 32 pixels of 8 characters make 256-character rows, longer than the
  // 120 characters that count on a keyword line.
  Reset_Rawdata_Geometry();
  Set_Default_Instrm();
  const Instrm_Definition_Type before = Current_Instrm();
  ASSERT_EQ(before.Det_Alphas.rows(), 32u);
  ASSERT_EQ(before.Det_Alphas.cols(), 32u);
  // The built-in description fills all 15 characters; what the code leaves
  // of them comes back.
  const std::string w0 = instr_capture(true);
  const std::string geom0 = "GEOM   2 4C-Diff High-Ch\n";
  ASSERT_NE(w0.find(geom0), std::string::npos) << w0;
  instr_load(w0, "default.ins");
  ASSERT_FALSE(Numor_Error) << error_text();
  EXPECT_EQ(Current_Instrm().Det_Alphas, before.Det_Alphas);
  EXPECT_EQ(Current_Instrm().Geom.trimmed(), "4C-Diff High-");
  std::string w1 = w0;
  w1.replace(w0.find(geom0), geom0.size(), "GEOM   2 4C-Diff High-  \n");
  // A map of distinct values, pixel (i, j) = 0.5 + i / 100 + j / 10000,
  // put in place of the written rows: every value lands on its pixel and is
  // written back unchanged.
  const std::string key = "DET_ALPHAS\n";
  const auto start = w1.find(key);
  ASSERT_NE(start, std::string::npos);
  std::string rows;
  for (int j = 0; j < 32; ++j) {
    for (int i = 0; i < 32; ++i) rows += "  0." + std::to_string(50 + i) + (j < 10 ? "0" : "") + std::to_string(j);
    rows += "\n";
  }
  std::size_t end = start + key.size();
  for (int j = 0; j < 32; ++j) end = w1.find('\n', end) + 1;
  const std::string distinct = w1.substr(0, start + key.size()) + rows + w1.substr(end);
  instr_load(distinct, "distinct.ins");
  ASSERT_FALSE(Numor_Error) << error_text();
  const auto& map = Current_Instrm().Det_Alphas;
  for (std::size_t i = 0; i < 32; ++i)
    for (std::size_t j = 0; j < 32; ++j)
      ASSERT_NEAR(map(i, j), (5000.0 + 100.0 * static_cast<double>(i) + static_cast<double>(j)) / 10000.0, 1e-6)
          << i << "," << j;
  EXPECT_EQ(instr_capture(true), distinct);
}

TEST(RawdataInstrument, KeywordFormKeepsAnOrientationSetWithoutSetting) {
  Clear_Error_Numor();
  Read_Current_Instrm(data_path("instruments/full.ins"));
  const Mat3<float> u{{{0.11f, 0.02f, -0.03f}, {-0.01f, 0.13f, 0.02f}, {0.03f, -0.02f, 0.09f}}};
  Set_Current_UB_Matrix(1.5f, u);
  ASSERT_FALSE(Numor_Error) << error_text();
  instr_load(instr_capture(true), "w.ins");
  ASSERT_FALSE(Numor_Error) << error_text();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(Current_Orient().UB[r][c], u[r][c], 1e-7) << r << "," << c;
}

TEST(RawdataInstrument, InformationBlockGolden) {
  Clear_Error_Numor();
  Read_Current_Instrm(data_path("instruments/full.ins"));
  ASSERT_FALSE(Numor_Error) << error_text();
  const std::string got = instr_capture(false);
  EXPECT_EQ(got, instr_read_text(data_path("instruments/full_information.txt")));
}

TEST(RawdataInstrument, InformationBlockOverflowsToAsterisks) {
  instr_load("DIST_DET 123456\nDIST_UNITS cm\n");
  ASSERT_FALSE(Numor_Error) << error_text();
  EXPECT_NE(instr_capture(false).find("\n  DIST_SDETR: ******** cm  \n"), std::string::npos);
}

TEST(RawdataInstrument, UpdateKeepsBackupAndRewritesValues) {
  const std::string dir = scratch_dir("update");
  const std::string path = dir + "/inst.ins";
  const std::string long_comment = "! " + std::string(300, 'x');
  const std::string old =
      long_comment + "\n   wave 1.0 old\nNAME n\nubmat\n1 0 0\n0 1 0\n0 0 1\nSETTING 1 0 0 0 1 0 0 0 1\n";
  write_file(path, old);
  Clear_Error_Numor();
  Update_Current_Instrm_File(path, Mat3<float>{}, 1.0f);
  ASSERT_TRUE(Numor_Error);  // no instrument read yet
  EXPECT_EQ(instr_read_text(path), old);
  Clear_Error_Numor();
  Read_Current_Instrm(path);
  ASSERT_FALSE(Numor_Error) << error_text();
  const Mat3<float> ub{{{0.1f, 0.0f, 0.0f}, {0.0f, 0.2f, 0.0f}, {0.0f, 0.0f, 0.3f}}};
  Update_Current_Instrm_File(path, ub, 1.25f);
  ASSERT_FALSE(Numor_Error) << error_text();
  EXPECT_EQ(instr_read_text(path + ".bak"), old);
  const std::string now = instr_read_text(path);
  EXPECT_EQ(now, long_comment +
                     "\n   wave    1.25000\nNAME n\nubmat\n   0.1000000   0.0000000   0.0000000\n"
                     "   0.0000000   0.2000000   0.0000000\n   0.0000000   0.0000000   0.3000000\n"
                     "SETTING 1 0 0 0 1 0 0 0 1\n");
  EXPECT_FLOAT_EQ(Current_Orient().Wave, 1.25f);
  EXPECT_FLOAT_EQ(Current_Orient().UB[2][2], 0.3f);
  // The updated file reads back to the same orientation.
  Read_Current_Instrm(path);
  EXPECT_FLOAT_EQ(Current_Orient().UB[1][1], 0.2f);
}

// A folder given as the file to update opens but cannot be read: refused
// with the message of a file that cannot be opened.
TEST(RawdataInstrument, UpdateOfAFolderIsRefused) {
  const std::string dir = scratch_dir("update_folder");
  const std::string path = dir + "/inst.ins";
  write_file(path, "WAVE 1.0\nUBMAT\n1 0 0\n0 1 0\n0 0 1\n");
  Clear_Error_Numor();
  Read_Current_Instrm(path);
  ASSERT_FALSE(Numor_Error) << error_text();
  const std::string folder = dir + "/inst.d";
  std::filesystem::create_directory(folder);
  Update_Current_Instrm_File(folder, Mat3<float>{{{0.2f, 0, 0}, {0, 0.2f, 0}, {0, 0, 0.2f}}}, 2.0f);
  ASSERT_TRUE(Numor_Error);
  EXPECT_EQ(error_text(), "Error opening the file: " + folder + " => ZERO lines found!");
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_FALSE(std::filesystem::exists(folder + ".bak"));
  Clear_Error_Numor();
}

TEST(RawdataInstrument, UpdateFailureLeavesFileUntouched) {
  const std::string dir = scratch_dir("update_fail");
  const std::string path = dir + "/inst.ins";
  const std::string old = "WAVE 1.0\nUBMAT\n1 0 0\n0 1 0\n0 0 1\n";
  write_file(path, old);
  Clear_Error_Numor();
  Read_Current_Instrm(path);
  ASSERT_FALSE(Numor_Error) << error_text();
  {
    // The new text cannot be written: files are refused past the size of
    // the old one (as a full disk would refuse them), which the backup copy
    // fits and the longer new text does not.
    const tavelox::test_support::File_Size_Limit limited(old.size());
    ASSERT_TRUE(limited.in_force());
    Update_Current_Instrm_File(path, Mat3<float>{{{0.2f, 0, 0}, {0, 0.2f, 0}, {0, 0, 0.2f}}}, 2.0f);
  }
  ASSERT_TRUE(Numor_Error);
  EXPECT_EQ(error_text(), "Error updating the file: " + path);
  EXPECT_EQ(instr_read_text(path), old);
  EXPECT_EQ(instr_read_text(path + ".bak"), old);
  EXPECT_EQ(platform::os::list_files(dir, "inst.ins.tmp*"), std::vector<std::string>{});
  EXPECT_FLOAT_EQ(Current_Orient().Wave, 1.0f);
  // A file without a UBMAT section is refused before anything is written.
  const std::string other = dir + "/no_ub.ins";
  write_file(other, "WAVE 1.0\n");
  Clear_Error_Numor();
  Update_Current_Instrm_File(other, Mat3<float>{}, 2.0f);
  EXPECT_TRUE(Numor_Error);
  EXPECT_FALSE(std::filesystem::exists(other + ".bak"));
  Clear_Error_Numor();
  Update_Current_Instrm_File(dir + "/missing.ins", Mat3<float>{}, 2.0f);
  EXPECT_EQ(error_text(), "Error opening the file: " + dir + "/missing.ins => ZERO lines found!");
}

}  // namespace
}  // namespace tavelox::rawdata
