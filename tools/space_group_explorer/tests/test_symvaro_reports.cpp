// The reports: operator symbols by the radio group, special Wyckoff
// positions (none in P 1, continuation lines, the whole F m -3 m report in
// the field with CR LF line ends), extinctions, the orbit of a point and
// its error, and the metrics of a cubic and a triclinic cell against cctbx
// and the identities of the metric and orthogonalisation matrices.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "tools/space_group_explorer/tests/test_symvaro_support.h"

namespace symvaro::testing {
namespace {

std::vector<std::string> split_crlf(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at <= text.size()) {
    const std::size_t e = text.find("\r\n", at);
    out.push_back(text.substr(at, e == std::string::npos ? std::string::npos : e - at));
    if (e == std::string::npos) break;
    at = e + 2;
  }
  return out;
}

class Symvaro_Reports : public Symvaro_Test {
 protected:
  void group(const char* symbol) {
    type(kSymbolField, symbol);
    Group_From_Symbol();
  }
};

TEST_F(Symvaro_Reports, OperatorSymbolsFollowTheRadioGroupAndTheirColumns) {
  group("P 21/c");
  std::vector<std::string> lines = Operator_Symbols_Report();
  ASSERT_EQ(lines.size(), 4u);
  for (const std::string& l : lines) {
    EXPECT_EQ(l.substr(0, 6), "SymmOp");
    EXPECT_EQ(l[10], ':');
    EXPECT_NE(l[13], ' ') << l;  // the operator from column 14
    EXPECT_EQ(l.substr(44, 8), "Symbol: ") << l;
  }
  EXPECT_EQ(lines[0].substr(0, 14), "SymmOp   1:  x");
  platform::ui::WListSelect(kOperatorChoice, 3);  // "No centring" of an acentric group: the reduced set
  group("P 21");
  EXPECT_EQ(Operator_Symbols_Report().size(), 2u);
  group("C 2/c");
  EXPECT_EQ(Operator_Symbols_Report().size(), 4u);  // centric: twice the reduced set
}

// Symbols longer than the check's rough name ("-4  [undet. loc.]") stay
// whole; the elements' axes and inversion points as cctbx's rt_mx gives them.
TEST_F(Symvaro_Reports, LongElementSymbolsAreNotCut) {
  struct Case {
    const char* group;
    int op;
    const char* symbol;
  };
  const Case cases[] = {
      {"P 42/m", 6, "-4+ 0,0,z; 0,0,1/4"},
      {"F d -3 m", 0, "-4- 1/8,1/8,z; 1/8,1/8,1/8"},
      {"I 41 m d", 0, "d (1/4,1/4,1/4) x,x+1/4,z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group);
    group(c.group);
    const std::vector<std::string> lines = Operator_Symbols_Report();
    ASSERT_FALSE(lines.empty());
    bool found = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string symbol = lines[i].size() > 52 ? lines[i].substr(52) : "";
      if (c.op > 0 && static_cast<int>(i) + 1 != c.op) continue;
      if (symbol == c.symbol) found = true;
    }
    EXPECT_TRUE(found) << c.symbol;
  }
}

TEST_F(Symvaro_Reports, WyckoffPositionsWithTheirContinuationLines) {
  group("P 1");
  EXPECT_TRUE(Wyckoff_Report().empty());
  group("P 21/c");
  const std::vector<std::string> lines = Wyckoff_Report();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "Special Wyckoff Positions for " + std::string(Symvaro_State().group.HM_Symbol.trimmed()));
  EXPECT_EQ(lines[1], "    Multp    Site           Representative Coordinates (centring translations excluded)");
  // Listed from the last orbit to the first: d before a, each of two points on one line.
  EXPECT_EQ(lines[2].substr(0, 15), "      2       d");
  EXPECT_EQ(lines[5].substr(0, 15), "      2       a");
  EXPECT_EQ(lines[5].substr(29, 5), "0,0,0");
  // An orbit of four points takes two lines, the second without multiplicity and site.
  group("P 4/m m m");
  bool continuation = false;
  const std::vector<std::string> tetragonal = Wyckoff_Report();
  for (std::size_t i = 3; i < tetragonal.size(); ++i)
    if (tetragonal[i].substr(0, 29) == std::string(29, ' ')) continuation = true;
  EXPECT_TRUE(continuation);
}

TEST_F(Symvaro_Reports, TheLargestReportReachesTheFieldWhole) {
  group("F m -3 m");
  const std::vector<std::string> lines = Wyckoff_Report();
  ASSERT_GT(lines.size(), 20u);
  const std::string joined = Join_Report(lines);
  platform::ui::WTextPut(kInformationField, joined);
  const std::string field_text = information();
  EXPECT_EQ(field_text, joined);
  const std::vector<std::string> back = split_crlf(field_text);
  ASSERT_EQ(back.size(), lines.size());
  for (std::size_t i = 0; i < back.size(); ++i) {
    EXPECT_EQ(back[i], lines[i]);
    EXPECT_TRUE(back[i].empty() || back[i].back() != ' ') << i;
  }
  EXPECT_EQ(field_text.find('\n'), field_text.find("\r\n") + 1);
}

TEST_F(Symvaro_Reports, ExtinctionsAreTheLibraryConditions) {
  group("P 21/c");
  const std::vector<std::string> lines = Extinctions_Report();
  ASSERT_FALSE(lines.empty());
  std::string all;
  for (const std::string& l : lines) all += l + "\n";
  EXPECT_NE(all.find("(0 k 0)      k=2n"), std::string::npos) << all;
  EXPECT_NE(all.find("(  h  0  l)     l=2n"), std::string::npos) << all;
}

TEST_F(Symvaro_Reports, TheOrbitOfAPointAndItsError) {
  group("P -1");
  std::vector<std::string> lines;
  ASSERT_FALSE(Orbit_Report(lines));  // the initial text of the field
  EXPECT_EQ(transcript_with("The coordinates in (x,y,z)-field are not correct!").size(), 1u);
  type(kCoordinatesField, "0 0 0");
  ASSERT_TRUE(Orbit_Report(lines));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "  Equivalent positions of the atom provided in Orbit of an Atom");
  EXPECT_EQ(lines[3], "  1:   0.000000  0.000000  0.000000");
  type(kCoordinatesField, "0.1, 0.2, 0.3");
  ASSERT_TRUE(Orbit_Report(lines));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[3], "  1:   0.100000  0.200000  0.300000");
  EXPECT_EQ(lines[4], "  2:   0.900000  0.800000  0.700000");
}

// A point of 2b in P 63 m c typed to four decimals has the two positions of
// its site (cctbx), not six images 1e-4 apart.
TEST_F(Symvaro_Reports, FourDecimalPointHasTheOrbitOfItsSite) {
  group("P 63 m c");
  std::vector<std::string> lines;
  type(kCoordinatesField, "0.3333 0.6667 0.25");
  ASSERT_TRUE(Orbit_Report(lines));
  EXPECT_EQ(lines.size(), 5u);
}

TEST_F(Symvaro_Reports, CubicMetricsAsTheLayoutGivesThem) {
  type(kCellAxesField, "10 10 10");
  type(kCellAnglesField, "90 90 90");
  Metrics_Data();
  const std::vector<std::string> lines = split_crlf(information());
  ASSERT_GE(lines.size(), 24u);
  EXPECT_EQ(lines[1], "         a =      10.0000      b =      10.0000      c =      10.0000");
  EXPECT_EQ(lines[3], "                        Direct Cell Volume =    1000.0000");
  EXPECT_EQ(lines[6], "         a*=     0.100000      b*=     0.100000      c*=     0.100000");
  EXPECT_EQ(lines[8], "                    Reciprocal Cell Volume =   0.00100000");
}

TEST_F(Symvaro_Reports, MetricsFieldsAndTheirMessages) {
  Metrics_Data();  // blank axes: nothing happens
  EXPECT_TRUE(information().empty());
  type(kCellAxesField, "10 10");
  Metrics_Data();
  EXPECT_EQ(transcript_with("Bad unit cell parameters!").size(), 1u);
  type(kCellAxesField, "10 10 10");
  type(kCellAnglesField, "90 90 x");
  Metrics_Data();
  EXPECT_EQ(transcript_with("Bad unit cell angles!").size(), 1u);
  EXPECT_TRUE(information().empty());
}

// A cell edge of zero or below is no cell: the box, and the field keeps the
// report of the cell before (no report of a negative volume).
TEST_F(Symvaro_Reports, EdgesOfZeroOrBelowAreRefused) {
  type(kCellAxesField, "10 10 10");
  type(kCellAnglesField, "90 90 90");
  Metrics_Data();
  const std::string good = information();
  ASSERT_NE(good.find("Direct Cell Volume =    1000.0000"), std::string::npos);
  for (const char* axes : {"-5 5 5", "5 -0.1 5", "5 5 0"}) {
    SCOPED_TRACE(axes);
    h_.clear_transcript();
    type(kCellAxesField, axes);
    Metrics_Data();
    EXPECT_EQ(transcript_with("box \"Error Message\"").size(), 1u) << h_.transcript_text();
    EXPECT_EQ(information(), good);
    EXPECT_FLOAT_EQ(Symvaro_State().cell.Cell_Volume, 1000.0f);
  }
  h_.clear_transcript();
  type(kCellAxesField, "-5 5 5");
  Metrics_Data();
  EXPECT_EQ(transcript_with("Bad unit cell parameters!").size(), 1u);
}

// A triclinic cell: reciprocal parameters, volumes and metric tensors as
// cctbx computes them (to 1e-6 relative), and the identities
// Cr_Orth^T.Cr_Orth = GD and BL_M^T.BL_M = GR.
TEST_F(Symvaro_Reports, TriclinicMetricsAgreeWithCctbxAndTheIdentities) {
  std::istringstream in(read_text(data_dir() / "group_reference.txt"));
  std::vector<double> recip, volume, gd, gr;
  for (std::string line; std::getline(in, line);) {
    std::istringstream w(line);
    std::string key;
    w >> key;
    std::vector<double>* into = key == "reciprocal" ? &recip : key == "volume" ? &volume : key == "gd" ? &gd
                                : key == "gr"       ? &gr
                                                    : nullptr;
    if (into != nullptr)
      for (double v; w >> v;) into->push_back(v);
  }
  ASSERT_EQ(gd.size(), 6u);
  type(kCellAxesField, "5.1 6.2 7.3");
  type(kCellAnglesField, "81 82 83");
  Metrics_Data();
  const tavelox::cell::Cell_Type& c = Symvaro_State().cell;
  auto near = [](double got, double want) { EXPECT_NEAR(got, want, 1e-6 * std::max(1.0, std::fabs(want))); };
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(c.Recip_Lengths[i], recip[i], 1e-6 * recip[i]);
    EXPECT_NEAR(c.Recip_Angles[i], recip[3 + i], 1e-4);
  }
  EXPECT_NEAR(c.Cell_Volume, volume[0], 1e-6 * volume[0]);
  EXPECT_NEAR(c.Recip_Volume, volume[1], 1e-6 * volume[1]);
  const std::size_t pairs[6][2] = {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}};
  for (std::size_t k = 0; k < 6; ++k) {
    EXPECT_NEAR(c.GD[pairs[k][0]][pairs[k][1]], gd[k], 2e-6 * std::max(1.0, std::fabs(gd[k])));
    EXPECT_NEAR(c.GR[pairs[k][0]][pairs[k][1]], gr[k], 1e-6 * std::max(0.01, std::fabs(gr[k])));
  }
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) {
      double gd_ij = 0.0, gr_ij = 0.0;
      for (std::size_t k = 0; k < 3; ++k) {
        gd_ij += static_cast<double>(c.Cr_Orth_cel[k][i]) * c.Cr_Orth_cel[k][j];
        gr_ij += static_cast<double>(c.BL_M[k][i]) * c.BL_M[k][j];
      }
      EXPECT_NEAR(gd_ij, c.GD[i][j], 2e-5 * std::max(1.0, std::fabs(gd_ij)));
      EXPECT_NEAR(gr_ij, c.GR[i][j], 1e-7);
    }
  (void)near;
}

}  // namespace
}  // namespace symvaro::testing
