// Calibration files of the four powder layouts: the fixtures of
// scripts/rawdata/make_calibrations.py (values the script computed from the
// layout rules, in calib_expected.tsv), the KP3 zones and reversed cells, the
// KP5 sort index, and the refusals of malformed files with file and line.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "foundations/strings_text.h"
#include "rawdata/rawdata_merge.h"
#include "rawdata/tests/test_rawdata_support.h"
#include "testing/test_support_fixture_table.h"

namespace tavelox::rawdata {
namespace {

const bool kMergeResetRegistered = tavelox::test_support::register_reset(&Reset_Rawdata_Merge);

using testing::data_path;
using testing::error_text;

struct Layout_Case {
  const char* file;
  const char* instrument;
  int num_det;
  int num_cells;
};

void PrintTo(const Layout_Case& c, std::ostream* os) { *os << c.file << " as " << c.instrument; }

class CalibrationLayoutTest : public ::testing::TestWithParam<Layout_Case> {};

// Every layout reads its fixture; the values are those the script wrote
// into the table for the file.
TEST_P(CalibrationLayoutTest, ReadsFixtureValues) {
  const Layout_Case& c = GetParam();
  ASSERT_TRUE(kMergeResetRegistered);
  Calibration_Type cal;
  Read_Calibration_File(data_path(c.file), c.instrument, cal);
  ASSERT_FALSE(Numor_Error) << error_text();
  EXPECT_TRUE(Calibration_Read);
  EXPECT_EQ(cal.Name.trimmed(), textio::trim_right(strings::Upper_Case_Copy(c.instrument)));
  EXPECT_EQ(cal.Num_Det, c.num_det);
  EXPECT_EQ(cal.Num_Cells, c.num_cells);
  ASSERT_EQ(cal.Det_Position.size(), static_cast<std::size_t>(c.num_det));
  ASSERT_EQ(cal.Efficiency.rows(), static_cast<std::size_t>(c.num_cells));
  ASSERT_EQ(cal.Efficiency.cols(), static_cast<std::size_t>(c.num_det));
  const test_support::Fixture_Table table(data_path("calib_expected.tsv"));
  int checked = 0;
  for (std::size_t r = 0; r < table.size(); ++r) {
    if (table.at(r, "file") != c.file) continue;
    const std::string field = table.at(r, "field");
    const auto cell = static_cast<std::size_t>(std::stoi(table.at(r, "cell")) - 1);
    const auto det = static_cast<std::size_t>(std::stoi(table.at(r, "detector")) - 1);
    const double value = std::stod(table.at(r, "value"));
    ASSERT_LT(cell, cal.Efficiency.rows());
    ASSERT_LT(det, cal.Efficiency.cols());
    SCOPED_TRACE(field + " cell " + table.at(r, "cell") + " detector " + table.at(r, "detector"));
    if (field == "Det_Position") {
      EXPECT_NEAR(cal.Det_Position[det], value, 1e-6);
    } else if (field == "Efficiency") {
      EXPECT_NEAR(cal.Efficiency(cell, det), value, 1e-6 * std::max(1.0, std::abs(value)));
    } else if (field == "Active") {
      EXPECT_EQ(static_cast<int>(cal.Active(cell, det)), value != 0.0 ? 1 : 0);
    } else if (field == "Sort_Index") {
      // By rank (the detector column) the cell number.
      ASSERT_GT(Calib_Sort_Index.size(), det);
      EXPECT_EQ(Calib_Sort_Index[det] + 1, static_cast<int>(value));
    } else {
      ADD_FAILURE() << "unknown field";
    }
    ++checked;
  }
  EXPECT_GT(checked, 0) << "the table holds no value of " << c.file;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, CalibrationLayoutTest,
                         ::testing::Values(Layout_Case{"calib_kp1.cal", "KP1", 25, 1},
                                           Layout_Case{"calib_kp3.cal", "kp3", 128, 128},
                                           Layout_Case{"calib_kp4.cal", "KP4 ", 9, 64},
                                           Layout_Case{"calib_kp5.cal", "Kp5", 40, 1}),
                         [](const ::testing::TestParamInfo<Layout_Case>& i) {
                           return std::string(i.param.instrument).substr(0, 3) + "_layout";
                         });

// The KP3 zone lines: "10 20 200 210" serves detectors 1 and 2, the second
// in mirrored cells 257 - 210 .. 257 - 200; "1 128 129 256" opens all of 3, 4.
TEST(CalibrationKP3Test, ZoneLinesOpenTheirCells) {
  Calibration_Type cal;
  Read_Calibration_KP3(data_path("calib_kp3.cal"), cal);
  ASSERT_FALSE(Numor_Error) << error_text();
  const auto active_cells = [&](std::size_t det) {
    std::vector<int> cells;
    for (std::size_t c = 0; c < 128; ++c)
      if (cal.Active(c, det)) cells.push_back(static_cast<int>(c + 1));
    return cells;
  };
  std::vector<int> d1(11), d2(11), all(128);
  std::iota(d1.begin(), d1.end(), 10);
  std::iota(d2.begin(), d2.end(), 47);
  std::iota(all.begin(), all.end(), 1);
  EXPECT_EQ(active_cells(0), d1);
  EXPECT_EQ(active_cells(1), d2);
  EXPECT_EQ(active_cells(2), all);
  EXPECT_EQ(active_cells(3), all);
}

// The sort index is a permutation that orders the cells by angle.
TEST(CalibrationKP5Test, SortIndexOrdersCellsByAngle) {
  Calibration_Type cal;
  Read_Calibration_KP5(data_path("calib_kp5.cal"), cal);
  ASSERT_FALSE(Numor_Error) << error_text();
  ASSERT_EQ(Calib_Sort_Index.size(), 40u);
  std::vector<int> sorted = Calib_Sort_Index;
  std::sort(sorted.begin(), sorted.end());
  std::vector<int> identity(40);
  std::iota(identity.begin(), identity.end(), 0);
  EXPECT_EQ(sorted, identity);
  for (std::size_t i = 1; i < 40; ++i)
    EXPECT_LE(cal.Det_Position[static_cast<std::size_t>(Calib_Sort_Index[i - 1])],
              cal.Det_Position[static_cast<std::size_t>(Calib_Sort_Index[i])]);
  // A later KP5 file replaces the order.
  const std::string dir = testing::scratch_dir("kp5_order");
  testing::write_file(dir + "/three.cal", "three cells (3)\n2.0 1.0 3.0\n1 1 1\n");
  Read_Calibration_KP5(dir + "/three.cal", cal);
  ASSERT_FALSE(Numor_Error) << error_text();
  EXPECT_EQ(Calib_Sort_Index, (std::vector<int>{1, 0, 2}));
}

// The KP5 cell count is the first item between the parentheses; positions
// and efficiencies run over as many lines as they need, the efficiencies
// from the line after the last position.
TEST(CalibrationKP5Test, CountFromFirstLineAndFreeFormat) {
  const std::string dir = testing::scratch_dir("kp5_count");
  std::string text = "Detector of KP5 (1600 cells), test\n";
  for (int c = 0; c < 1600; ++c) text += std::to_string(0.1 * c) + ((c % 13 == 12) ? "\n" : " ");
  text += "\n";
  for (int c = 0; c < 1600; ++c) text += (c == 799 ? "0.5" : "1.0") + std::string((c % 17 == 16) ? "\n" : ", ");
  text += "\n";
  testing::write_file(dir + "/kp5.cal", text);
  Calibration_Type cal;
  Read_Calibration_File(dir + "/kp5.cal", "KP5", cal);
  ASSERT_FALSE(Numor_Error) << error_text();
  EXPECT_EQ(cal.Num_Det, 1600);
  EXPECT_EQ(cal.Num_Cells, 1);
  EXPECT_NEAR(cal.Det_Position[1599], 159.9f, 1e-3f);
  EXPECT_FLOAT_EQ(cal.Efficiency(0, 799), 2.0f);
  EXPECT_FLOAT_EQ(cal.Efficiency(0, 800), 1.0f);
  EXPECT_EQ(Calib_Sort_Index.size(), 1600u);
}

// Malformed files: the message starts as the instrument's reader words it
// and names the file and, where one is at fault, the line. The record is
// left empty by the KP3 and KP4 readers.
struct Refusal_Case {
  const char* name;
  const char* instrument;
  const char* text;   // nullptr: the file does not exist
  const char* start;  // the message's beginning
  int line;           // 0: no line named
};

void PrintTo(const Refusal_Case& c, std::ostream* os) { *os << c.name; }

std::string kp3_text(const std::string& zones, const std::string& effic) {
  std::string t = "angles\n";
  for (int k = 0; k < 128; k += 8) t += "1 2 3 4 5 6 7 8\n";
  t += "zones\n" + zones + "efficiencies\n" + effic;
  return t;
}

std::string lines_of_six(int n) {
  std::string t;
  for (int k = 0; k < n; ++k) t += "1 1 1 1 1 1\n";
  return t;
}

std::string kp3_zones(int n) {
  std::string t;
  for (int k = 0; k < n; ++k) t += "10 20 200 210\n";
  return t;
}

// 64 zone lines (lines 19 to 82), the efficiency marker on line 83.
const std::string kKP3Zone = kp3_zones(64);
const std::string kKP3Overflow = kp3_text(kKP3Zone, lines_of_six(22) + "1 1\n");
const std::string kKP3BadZone = kp3_text("10 129 200 210\n", "1 1\n");
// Nine angle lines, then the efficiency marker on line 11.
const std::string kKP4Angles = "angles\n1 0\n1 0\n1 0\n1 0\n1 0\n1 0\n1 0\n1 0\n1 0\n";
const std::string kKP4Cell65 = kKP4Angles + "effic\n1 65 1.0\n";
const std::string kKP4Cell0 = kKP4Angles + "effic\n# c\n2 0 1.0\n";
const std::string kKP4Det10 = kKP4Angles + "effic\n10 3 1.0\n";
const std::string kKP4TwoNumbers = kKP4Angles + "effic\n1 2\n";
const std::string kKP3LongAngles = "angles\n" + lines_of_six(21) + "1 1 1\nzones\n10 20 200 210\nefficiencies\n1 1\n";

const Refusal_Case kRefusals[] = {
    {"kp1_missing_file", "KP1", nullptr, " Problems reading Calibration File for KP1 Instrument", 0},
    {"kp3_missing_file", "KP3", nullptr, " Problems reading Calibration File for KP3 Instrument", 0},
    {"kp4_missing_file", "KP4", nullptr, " Problems reading Calibration File for KP4 Instrument", 0},
    {"kp5_missing_file", "KP5", nullptr, " Problems reading Calibration File: ", 0},
    {"kp1_positions_short", "KP1", "text\n1 2 3\n", " Problems reading Positions of Detectors for KP1 Instrument", 2},
    {"kp1_two_lines", "KP1",
     "text\n1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25\n",
     " Problems reading Efficiency values for Detectors of KP1 Instrument", 3},
    {"kp4_cell_65", "KP4", kKP4Cell65.c_str(), " KP4 calibration: cell 65 outside 1-64", 12},
    {"kp4_cell_0", "KP4", kKP4Cell0.c_str(), " KP4 calibration: cell 0 outside 1-64", 13},
    {"kp4_detector_10", "KP4", kKP4Det10.c_str(), " KP4 calibration: detector 10 outside 1-9", 12},
    {"kp4_angles_run_into_marker", "KP4", "angles\n1 0\neffic\n",
     " Problems reading Angles positions for Detectors in KP4 Instrument", 3},
    {"kp4_angle_three_numbers", "KP4", "angles\n1 0 5\neffic\n",
     " Problems reading Angles positions for Detectors in KP4 Instrument", 2},
    {"kp4_no_effic_marker", "KP4", kKP4Angles.c_str(),
     " Problems reading Efficiencies values for Detectors in KP4 Instrument", 0},
    {"kp4_effic_two_numbers", "KP4", kKP4TwoNumbers.c_str(),
     " Problems reading Efficiencies values for Detectors in KP4 Instrument", 12},
    {"kp3_efficiency_overflow", "KP3", kKP3Overflow.c_str(),
     " KP3 calibration: more than 128 efficiencies for detector 1", 105},
    {"kp3_zone_out_of_range", "KP3", kKP3BadZone.c_str(),
     " Problems reading active zones for Detectors in KP3 Instrument", 19},
    {"kp3_angle_overflow", "KP3", kKP3LongAngles.c_str(), " KP3 calibration: more than 128 detector angles", 23},
    {"kp3_no_zones", "KP3", "angles\n1\n", " Problems reading Zones values for Detectors in KP3 Instrument", 0},
    {"kp5_no_count", "KP5", "no count here\n1 2\n",
     " Problem reading the number of points of the KP5 detector in calibration file: ", 0},
    {"kp5_positions_short", "KP5", "cells (3)\n1.0 2.0\n",
     " Problem reading cell positions of KP5 detector in calibration file: ", 0},
    {"kp5_efficiencies_bad", "KP5", "cells (3)\n1.0 2.0 3.0\n1.0 x 1.0\n",
     " Problem reading efficiencies of KP5 detector in calibration file: ", 0},
};

class CalibrationRefusalTest : public ::testing::TestWithParam<Refusal_Case> {};

TEST_P(CalibrationRefusalTest, NamesFileAndLine) {
  const Refusal_Case& c = GetParam();
  const std::string dir = testing::scratch_dir(c.name);
  const std::string file = dir + "/" + c.name + ".cal";
  if (c.text) testing::write_file(file, c.text);
  Calibration_Type cal;
  cal.Num_Det = 99;
  Read_Calibration_File(file, c.instrument, cal);
  ASSERT_TRUE(Numor_Error);
  EXPECT_FALSE(Calibration_Read);
  const std::string msg = error_text();
  EXPECT_EQ(msg.rfind(c.start, 0), 0u) << msg;
  // The file's name is in the message, unless the message is too long to
  // hold it whole; its start is there in any case.
  EXPECT_NE(msg.find(dir.substr(0, 20)), std::string::npos) << msg;
  if (c.line > 0) {
    EXPECT_NE(msg.find(" at line " + std::to_string(c.line) + " of "), std::string::npos) << msg;
  }
  if (std::string(c.instrument) == "KP3" || std::string(c.instrument) == "KP4") {
    EXPECT_TRUE(cal.Det_Position.empty());
    EXPECT_TRUE(cal.Efficiency.empty());
    EXPECT_TRUE(cal.Active.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Files, CalibrationRefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<Refusal_Case>& i) { return std::string(i.param.name); });

// An instrument without a calibration reader gives its own message and an
// empty record; the code is shown as given, not capitalised.
TEST(CalibrationEntryTest, UnknownInstrumentLeavesRecordEmpty) {
  Calibration_Type cal;
  cal.Num_Det = 5;
  Read_Calibration_File(data_path("calib_kp1.cal"), "kp2  ", cal);
  ASSERT_TRUE(Numor_Error);
  EXPECT_EQ(error_text(), " Problems reading Calibration File for kp2 Instrument");
  EXPECT_EQ(cal.Num_Det, 0);
  EXPECT_TRUE(cal.Det_Position.empty());
}

// A file of more lines than any calibration has is refused before its
// lines are kept (a few megabytes of line feeds would otherwise become
// millions of line records).
TEST(CalibrationEntryTest, FileOfTooManyLinesRefused) {
  const std::string dir = testing::scratch_dir("many_lines");
  testing::write_file(dir + "/lines.cal", std::string((std::size_t{1} << 21) + 1, '\n'));
  Calibration_Type cal;
  Read_Calibration_File(dir + "/lines.cal", "KP4", cal);
  ASSERT_TRUE(Numor_Error);
  EXPECT_EQ(error_text().rfind(" Problems reading Calibration File for KP4 Instrument", 0), 0u) << error_text();
}

// Reading again replaces everything; a failure after a success clears the
// read flag.
TEST(CalibrationEntryTest, EveryReadStartsFromScratch) {
  Calibration_Type cal;
  Read_Calibration_KP4(data_path("calib_kp4.cal"), cal);
  ASSERT_FALSE(Numor_Error) << error_text();
  ASSERT_TRUE(Calibration_Read);
  Read_Calibration_KP1(data_path("calib_kp1_short.cal"), cal);
  EXPECT_TRUE(Numor_Error);
  EXPECT_FALSE(Calibration_Read);
  EXPECT_EQ(cal.Name.trimmed(), "KP1");
  Read_Calibration_KP1(data_path("calib_kp1.cal"), cal);
  ASSERT_FALSE(Numor_Error) << error_text();
  EXPECT_EQ(cal.Num_Det, 25);
  EXPECT_EQ(cal.Num_Cells, 1);
}

}  // namespace
}  // namespace tavelox::rawdata
