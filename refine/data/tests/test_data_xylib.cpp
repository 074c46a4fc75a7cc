// The instrument-format fixtures against the points that Debian's xylib tools
// read from the same files (xyconv of libxy-bin, output committed beside
// each fixture by scripts/data/xylib_reference.sh, with its version on the
// first line), and the bank-format fixture against numpy's fixed-width
// reading of its records (scripts/data/bank_reference.py; xylib has no
// reader of that format).
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "refine/data/tests/test_data_support.h"

namespace refine::data::test {
namespace {

struct Xy_Point {
  double x, y;
};

// The blocks of an xyconv output ("### block" lines separate them) and the
// value of one "# KEY: value" metadata line.
struct Xylib_Output {
  std::vector<std::vector<Xy_Point>> blocks;
  std::string version_line;
  double meta(const std::string& key) const {
    for (const auto& [k, v] : metadata)
      if (k == key) return v;
    ADD_FAILURE() << "no metadata " << key;
    return 0.0;
  }
  std::vector<std::pair<std::string, double>> metadata;
};

Xylib_Output read_xylib(const std::string& name) {
  Xylib_Output out;
  std::ifstream in(fixture(name));
  EXPECT_TRUE(in) << name;
  std::string line;
  out.blocks.emplace_back();
  while (std::getline(in, line)) {
    if (out.version_line.empty()) {
      out.version_line = line;
      continue;
    }
    if (line.rfind("### block", 0) == 0) {
      if (!out.blocks.back().empty()) out.blocks.emplace_back();
      continue;
    }
    if (line.empty()) continue;
    if (line[0] == '#') {
      const std::size_t colon = line.find(": ");
      if (colon != std::string::npos) {
        std::istringstream v(line.substr(colon + 2));
        double d = 0;
        if (v >> d) out.metadata.emplace_back(line.substr(2, colon - 2), d);
      }
      continue;
    }
    std::istringstream ss(line);
    std::string xs, ys;
    ss >> xs >> ys;
    const double x = std::strtod(xs.c_str(), nullptr), y = std::strtod(ys.c_str(), nullptr);
    // The csv reader gives header lines an abscissa of nan: they are no points.
    if (std::isfinite(x)) out.blocks.back().push_back({x, y});
  }
  return out;
}

struct Xylib_Case {
  const char* name;
  const char* file;
  int instr;
  bool cps;  // counts per second: the reader multiplies them by _STEPTIME
  int const_step;
};
void PrintTo(const Xylib_Case& c, std::ostream* os) { *os << c.name; }

class Xylib_Cross_Check : public Data_Test, public ::testing::WithParamInterface<Xylib_Case> {};

TEST_P(Xylib_Cross_Check, PointsAreThoseXylibReads) {
  const Xylib_Case& c = GetParam();
  const Xylib_Output ref = read_xylib(std::string(c.file) + ".xylib");
  EXPECT_NE(ref.version_line.find("xyconv 1.6"), std::string::npos) << ref.version_line;
  ASSERT_FALSE(ref.blocks.empty());
  const std::vector<Xy_Point>& first = ref.blocks.front();
  ASSERT_GE(first.size(), 2u);
  // Scans of a measurement are summed point by point.
  std::vector<double> sum(first.size(), 0.0);
  for (const auto& b : ref.blocks) {
    ASSERT_EQ(b.size(), first.size());
    for (std::size_t i = 0; i < b.size(); ++i) {
      EXPECT_NEAR(b[i].x, first[i].x, 1e-6);
      sum[i] += b[i].y;
    }
  }
  const double factor = c.cps ? ref.meta("STEPTIME") : 1.0;
  make_job(1, 200);
  use_file(1, fixture(c.file), c.instr);
  Read_Pattern_Data(1);
  ASSERT_FALSE(stopped()) << stop_text();
  const job::Pattern_Control& p = job::Pattern(1);
  ASSERT_EQ(npts(1), static_cast<int>(first.size()));
  EXPECT_EQ(p.Const_Step, c.const_step);
  EXPECT_NEAR(p.Thmin, first.front().x, 1e-4);
  EXPECT_NEAR(p.Thmax, first.back().x, 1e-4);
  EXPECT_NEAR(p.Step, (first.back().x - first.front().x) / static_cast<double>(first.size() - 1), 1e-5);
  EXPECT_FLOAT_EQ(p.Cnorm, 1.0f);
  for (std::size_t i = 0; i < first.size(); ++i) {
    SCOPED_TRACE("point " + std::to_string(i + 1));
    const int k = static_cast<int>(i) + 1;
    const double expected = factor * sum[i];
    EXPECT_NEAR(txv(k, 1), first[i].x, 1e-4);
    EXPECT_NEAR(y(k, 1), expected, 1e-6 * std::max(1.0, expected));
    EXPECT_NEAR(var(k, 1), expected <= 1e-5 ? 1.0 : expected, 1e-6 * std::max(1.0, expected));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, Xylib_Cross_Check,
    ::testing::Values(Xylib_Case{"uxd_counts", "xylib_counts.uxd", 9, false, 1},
                      Xylib_Case{"uxd_2theta_cps", "xylib_2thetacps.uxd", 9, true, 1},
                      Xylib_Case{"xrdml_three_scans", "xylib_scans.xrdml", 13, false, 1},
                      Xylib_Case{"udf", "xylib_scan.udf", 13, false, 1}, Xylib_Case{"csv", "xylib_scan.csv", 13, false, 0}),
    [](const ::testing::TestParamInfo<Xylib_Case>& i) { return std::string(i.param.name); });

// The two banks of the bank-format fixture, read in sequence from one open
// file, against numpy's reading of the records: counter numbers and counts
// (STD), counts and standard deviations (ESD).
TEST_F(Data_Test, BankFormatPointsAreThoseOfAFixedWidthReading) {
  std::ifstream in(fixture("banks_two.gsa.ref"));
  ASSERT_TRUE(in);
  struct Ref {
    int bank, i, counter;
    double y, sigma;
  };
  std::vector<Ref> refs;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream ss(line);
    Ref r{};
    ss >> r.bank >> r.i >> r.counter >> r.y >> r.sigma;
    refs.push_back(r);
  }
  ASSERT_EQ(refs.size(), 15u);
  make_job(2, 50);
  use_file(1, fixture("banks_two.gsa"), 12);
  use_file(2, fixture("banks_two.gsa"), 12);
  Read_Pattern_Data(1);
  ASSERT_FALSE(stopped()) << stop_text();
  Read_Pattern_Data(2);
  ASSERT_FALSE(stopped()) << stop_text();
  int count[2] = {0, 0};
  for (const Ref& r : refs) {
    SCOPED_TRACE(::testing::Message() << "bank " << r.bank << " point " << r.i);
    ++count[r.bank - 1];
    if (r.bank == 1) {
      // STD: zero counts become 1.0, counter 0 becomes 1, variance counts/counters.
      const double yy = r.y <= 1e-5 ? 1.0 : r.y;
      const int c = r.counter == 0 ? 1 : r.counter;
      EXPECT_FLOAT_EQ(y(r.i, 1), static_cast<float>(yy));
      EXPECT_EQ(iww(r.i, 1), c);
      EXPECT_FLOAT_EQ(var(r.i, 1), static_cast<float>(yy / c));
    } else {
      EXPECT_FLOAT_EQ(y(r.i, 2), static_cast<float>(r.y));
      EXPECT_FLOAT_EQ(var(r.i, 2), static_cast<float>(r.sigma * r.sigma));
    }
  }
  EXPECT_EQ(npts(1), count[0]);
  EXPECT_EQ(npts(2), count[1]);
}

}  // namespace
}  // namespace refine::data::test
