// Extracted intensities: the clustering examples as a table, the _cltr.int
// header and its lines read back through the .int reader, the .pow list
// (every entry), the .cdr template and the descending order of
// time-of-flight patterns.
#include <cmath>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundations/textio_format.h"
#include "refine/codes/codes_areas.h"
#include "refine/reflections/tests/test_reflections_integrated_support.h"

namespace refine::reflections {
namespace {

namespace tio = tavelox::textio;

// One made-up reflection. Position and width become REFS items 2 and 1 of its row, value and sigma
// become FOBS and SIGM.
struct Entry {
  std::array<int, 3> h;
  float position, width, value, sigma;
};

// Fixture for the writer of extracted intensities. It fills the reflection table by hand, calls
// the writer, then looks at the arrays it changed in place and at the files it left on disk.
class Extracted_Test : public test::Int_Test {
 protected:
  void SetUp() override {
    // The base set-up must run first, since the lines after it override single settings of the job
    // it prepares.
    Int_Test::SetUp();
    job::Phase(1).Jbt = 2;
    job::Phase(1).Jvi = 11;
    // With Rmub and Rmuc both zero the writer falls back on cw = 1.00 and ci = 0.20, as the
    // listing checked in IntensityFileReadsBack shows. A test that needs another width factor sets
    // Rmub itself.
    job::Phase_Pattern(1, 1).Rmub = 0.0f;
    job::Phase_Pattern(1, 1).Rmuc = 0.0f;
    job::Pattern(1).Lambda1 = 1.5406f;
    codes::Phase_Areas(1).Phase_Name_Line = "Extracted phase";
  }
  // Rows 1..n are the reflections; entry k of the list names row k.
  static void entries(const std::vector<Entry>& list) {
    for (std::size_t k = 0; k < list.size(); ++k) {
      const int row = static_cast<int>(k) + 1;
      const Entry& e = list[k];
      arrays().IREFS(ri(row)) = Reflection_Code(1, 1, e.h[0], e.h[1], e.h[2]);
      arrays().MLT(ri(row)) = 4;
      REFS(row, 1, 1) = e.width;
      REFS(row, 2, 1) = e.position;
      // Item 4 is a plain tenth of the row number, not a value derived from the cell, so it can be
      // recognised in the last column of the .pow list: row 4 shows 0.40000.
      REFS(row, 4, 1) = 0.1f * static_cast<float>(row);
      // The order list is the identity here, so the expected values of a case stand in the same
      // order as its entries.
      arrays().FHASEN(ri(row)) = static_cast<float>(row);
      arrays().FOBS(ri(row)) = e.value;
      arrays().SIGM(ri(row)) = e.sigma;
    }
  }
  static float value(int k) { return arrays().FOBS(ri(k)); }
  static float sigma(int k) { return arrays().SIGM(ri(k)); }
  // Getline drops the line ends and gives no extra item for a final newline, so the size of the
  // result is the exact number of lines written.
  static std::vector<std::string> lines_of(const std::string& name) {
    std::vector<std::string> v;
    std::istringstream in(read_file(name));
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
  }
};

// Input and expected result of one grouping. On a 2theta pattern the last member of a group
// receives the sum and the root of the summed squared sigmas; the members before it receive -1 and
// keep their own sigma. Both result vectors need one element per entry, because the test indexes
// them by entry.
struct Cluster_Case {
  const char* name;
  float rmub;
  std::vector<Entry> in;
  std::vector<float> values, sigmas;
};
void PrintTo(const Cluster_Case& c, std::ostream* os) { *os << c.name; }
class Clustering : public Extracted_Test, public ::testing::WithParamInterface<Cluster_Case> {};
TEST_P(Clustering, GroupsAndSums) {
  const Cluster_Case& c = GetParam();
  // Replaces the zero of SetUp; a positive Rmub acts as the factor cw of condition (a).
  job::Phase_Pattern(1, 1).Rmub = c.rmub;
  entries(c.in);
  Write_Extracted_Intensities(static_cast<int>(c.in.size()), 1, 1);
  // Also fixes the expected file length: title, format, data type and correction line come before
  // the n entries, so a case of two entries gives six lines.
  const int n = static_cast<int>(c.in.size());
  for (int k = 1; k <= n; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(value(k), c.values[static_cast<std::size_t>(k - 1)], 1e-5f);
    EXPECT_NEAR(sigma(k), c.sigmas[static_cast<std::size_t>(k - 1)], 1e-5f);
  }
  // The intensity file: three header lines and one line per entry.
  EXPECT_EQ(lines_of("job1_cltr.int").size(), static_cast<std::size_t>(4 + n));
}
// With widths of 0.1 and cw = 1 the limit is (0.1+0.1)/2 = 0.1, so a gap of 0.05 groups 10 and 20
// into 30 with sigma sqrt(1+4). With cw = 0.5 the limit of (a) is 0.05 and a gap of 0.08 fails it;
// condition (b) then decides: 10 < 100*0.2 joins the group, 30 < 20 is false and stays apart. In
// FarApart the gap of 1.0 separates the first entry while 0.02 joins the other two into 25. A zero
// value with a sigma of 0.0005 leaves with sigma 1.
INSTANTIATE_TEST_SUITE_P(
    Examples, Clustering,
    ::testing::Values(
        Cluster_Case{"CloserThanTheWidths", 0.0f, {{{1, 0, 0}, 30.00f, 0.1f, 10.0f, 1.0f}, {{0, 1, 0}, 30.05f, 0.1f, 20.0f, 2.0f}},
                     {-1.0f, 30.0f}, {1.0f, std::sqrt(5.0f)}},
        Cluster_Case{"WeakBesideAStrongGroup", 0.5f,
                     {{{1, 0, 0}, 30.00f, 0.1f, 100.0f, 1.0f}, {{0, 1, 0}, 30.08f, 0.1f, 10.0f, 2.0f}}, {-1.0f, 110.0f},
                     {1.0f, std::sqrt(5.0f)}},
        Cluster_Case{"StrongBesideStrong", 0.5f,
                     {{{1, 0, 0}, 30.00f, 0.1f, 100.0f, 1.0f}, {{0, 1, 0}, 30.08f, 0.1f, 30.0f, 2.0f}}, {100.0f, 30.0f},
                     {1.0f, 2.0f}},
        Cluster_Case{"FarApart", 0.0f,
                     {{{1, 0, 0}, 30.0f, 0.1f, 10.0f, 1.0f}, {{0, 1, 0}, 31.0f, 0.1f, 20.0f, 2.0f}, {{0, 0, 1}, 31.02f, 0.1f, 5.0f, 1.0f}},
                     {10.0f, -1.0f, 25.0f}, {1.0f, 2.0f, std::sqrt(5.0f)}},
        Cluster_Case{"OneEntry", 0.0f, {{{1, 1, 0}, 20.0f, 0.1f, 7.0f, 0.5f}}, {7.0f}, {0.5f}},
        Cluster_Case{"ZeroValueGetsUnitSigma", 0.0f, {{{1, 1, 0}, 20.0f, 0.1f, 0.0f, 0.0005f}}, {0.0f}, {1.0f}}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(Extracted_Test, IntensityFileReadsBack) {
  // Three different numbers, so that the correction line of the file shows which setting went to
  // which column.
  job::Pattern(1).Cthm = 0.8f;
  job::Pattern(1).Rpolarz = 0.5f;
  job::Pattern(1).Absorption[0] = 0.3f;
  entries({{{1, 1, 0}, 20.0f, 0.1f, 50.0f, 2.0f}, {{2, 0, 0}, 20.05f, 0.1f, 30.0f, 1.0f}, {{1, 1, 1}, 25.0f, 0.1f, 40.0f, 3.0f}});
  const std::string out = listing_of([] { Write_Extracted_Intensities(3, 1, 1); });
  EXPECT_NE(out.find("\n ==> conditions (\"a\" or \"b\") to group peaks in vevavun.int:\n\n"
                     "   a) twth(i+1)-twth(i) < (fwhm(i)+fwhm(i+1))*cw/2  cw =  1.00\n"
                     "   b) twth(i+1)-twth(i) < (fwhm(i)+fwhm(i+1))/2 and io(i+1)<isum*ci  ci =  0.20\n\n"),
            std::string::npos)
      << out;
  const auto lines = lines_of("job1_cltr.int");
  ASSERT_EQ(lines.size(), 7u);
  std::string title = "  Overlapped reflections re-grouped  -> Obs = j LP F^2";
  // The title is padded to a fixed width of 76, and the 15-character phase name is filled with 15
  // blanks to 30 columns, so the comparison covers trailing blanks too.
  title.resize(76, ' ');
  EXPECT_EQ(lines[0], "! Phase No:   1 Extracted phase" + std::string(15, ' ') + title);
  EXPECT_EQ(lines[1], "(3i4,2f16.5,i4,3f14.4)");
  // Wavelength, data type 0 for squared moduli, 2 for peak clusters, and the absorption value.
  EXPECT_EQ(lines[2], "  1.54060   0   2    0.3000");
  EXPECT_EQ(lines[3], "    0.8000    0.5000    0.3000");
  // The first of the two grouped entries: -1 in place of its intensity of 50, its own sigma, and
  // the position in the last column.
  EXPECT_EQ(lines[4], "   1   1   0        -1.00000         2.00000   1        0.0000        0.0000       20.0000");
  // Read back as the run reads an .int file of peak clusters.
  std::filesystem::copy_file("job1_cltr.int", "job1.int");
  // The written file takes the place of the run's input, so the phase is switched from the
  // extraction settings of SetUp to ones suited to reading. The reader fills rows from 200
  // downwards, so file order 1, 2, 3 becomes rows 200, 199, 198.
  job::Phase(1).Jbt = 0;
  job::Phase_Pattern(1, 1).Rmub = 1.0f;
  Read_Integrated_Intensities(1, 1);
  ASSERT_FALSE(stopped()) << stop_text();
  ASSERT_EQ(Nrefl_Int(1, 1), 3);
  EXPECT_FLOAT_EQ(arrays().FOBS(ri(200)), -1.0f);
  // The sum 50 + 30 survives the round trip, with sigma sqrt(4 + 1).
  EXPECT_FLOAT_EQ(arrays().FOBS(ri(199)), 80.0f);
  EXPECT_NEAR(arrays().SIGM(ri(199)), std::sqrt(5.0f), 1e-5f);
  EXPECT_FLOAT_EQ(arrays().FOBS(ri(198)), 40.0f);
  EXPECT_EQ(hkl(198), (std::array<int, 3>{1, 1, 1}));
  EXPECT_EQ(job::Phase_Pattern(1, 1).iPow, 2);
}

TEST_F(Extracted_Test, ModuliTitleAndDataType) {
  // The negative sign of Jvi selects moduli instead of squares: the title names |F| and the data
  // type in the third line becomes 1.
  job::Phase(1).Jvi = -11;
  entries({{{1, 1, 0}, 20.0f, 0.1f, 5.0f, 0.2f}});
  Write_Extracted_Intensities(1, 1, 1);
  const auto lines = lines_of("job1_cltr.int");
  ASSERT_GE(lines.size(), 3u);
  EXPECT_NE(lines[0].find(" -> Obs = |F|"), std::string::npos);
  EXPECT_EQ(lines[2], "  1.54060   0   1    0.0000");
}

TEST_F(Extracted_Test, PowListHoldsEveryEntryAndTheTemplateItsLines) {
  // This value makes the writer produce job.pow and job.cdr, whose names carry no pattern number.
  job::Phase(1).Jvi = 12;
  test::set_phase(1, "I 2 2 2", {5.0f, 6.0f, 7.0f, 90.0f, 90.0f, 90.0f});
  // With the content given, the template ends in real CONTENT lines, one per species; without it
  // the writer puts a placeholder line, as the P -1 test shows.
  job::Phase(1).Content_Given = true;
  job::Job().Control.Content_N = 2;
  job::Job().Control.Content_Z = {6, 8};
  job::Job().Control.Content_Count = {22, 44};
  std::vector<Entry> list;
  for (int k = 0; k < 10; ++k) list.push_back({{k + 1, 0, 0}, 10.0f + static_cast<float>(k), 0.1f, 10.0f, 1.0f});
  list[4].position = 13.02f;  // beside entry 4 at 13.00: one group
  entries(list);
  Write_Extracted_Intensities(10, 1, 1);
  const auto pow = lines_of("job.pow");
  ASSERT_EQ(pow.size(), 10u);
  // Entry 4 and 5 form group 4 (2 members, the sum on both); the others groups of one.
  EXPECT_EQ(pow[3], "   4   0   0         20.0000  4  2    4      13.000    0.40000");
  EXPECT_EQ(pow[4], "   5   0   0         20.0000  4  2    4      13.020    0.50000");
  // Entry 10 is in group 9 because entries 4 and 5 share one number.
  EXPECT_EQ(pow[9], "  10   0   0         10.0000  4  1    9      19.000    1.00000");
  const auto cdr = lines_of("job.cdr");
  ASSERT_GE(cdr.size(), 8u);
  EXPECT_EQ(cdr[0], " Template of CDR-file generated by Zenthrop: integrated test");
  EXPECT_EQ(cdr[1], "CELL   5.0000  6.0000  7.0000   90.00   90.00   90.00");
  EXPECT_EQ(cdr[2], "LATTICE 6");
  EXPECT_EQ(cdr[3], "SYMMETRY");
  EXPECT_EQ(cdr[4].size(), 50u);
  EXPECT_EQ(cdr[4].substr(0, 5), "X,Y,Z");
  // Counted from the end, since the number of symmetry lines between SYMMETRY and CONTENT depends
  // on the space group.
  EXPECT_EQ(cdr[cdr.size() - 4], "CONTENT");
  EXPECT_EQ(cdr[cdr.size() - 3], "    6   22");
  EXPECT_EQ(cdr[cdr.size() - 2], "    8   44");
  EXPECT_EQ(cdr.back(), "&CONTROL  IPOW=1, RVMIN=1 /");
}

TEST_F(Extracted_Test, CentreAtTheOriginGivesANegativeLatticeAndFirstMembersAreMarked) {
  // The negative sign changes the group column: it holds 1 on the first member of a group and 0 on
  // the others, instead of the group's number.
  job::Phase(1).Jvi = -12;
  test::set_phase(1, "P -1", {5.0f, 6.0f, 7.0f, 80.0f, 90.0f, 100.0f});
  entries({{{1, 0, 0}, 10.0f, 0.1f, 10.0f, 1.0f}, {{0, 1, 0}, 10.02f, 0.1f, 20.0f, 1.0f}, {{0, 0, 1}, 15.0f, 0.1f, 5.0f, 1.0f}});
  Write_Extracted_Intensities(3, 1, 1);
  const auto cdr = lines_of("job.cdr");
  ASSERT_GE(cdr.size(), 3u);
  // The minus sign marks a centre of symmetry at the origin; I 2 2 2 in the test before has none
  // and gives a positive 6.
  EXPECT_EQ(cdr[2], "LATTICE-1");
  EXPECT_EQ(cdr[cdr.size() - 4], "  7   22     <--- Put here the correct numbers");
  const auto pow = lines_of("job.pow");
  ASSERT_EQ(pow.size(), 3u);
  // The group of entries 1 and 2: 1 on its first member.
  EXPECT_EQ(pow[0].substr(34, 5), "    1");
  // Columns 34 to 38 follow the indices (12 wide), the intensity (16), the multiplicity (3) and
  // the member count (3).
  EXPECT_EQ(pow[1].substr(34, 5), "    0");
  EXPECT_EQ(pow[2].substr(34, 5), "    1");
}

TEST_F(Extracted_Test, TimeOfFlightWritesEachGroupsMembersBeforeItsSum) {
  // Makes the pattern time of flight, for which the writer goes down the list from the longest
  // time.
  job::Pattern(1).Uni = 1;
  entries({{{1, 0, 0}, 1000.0f, 10.0f, 10.0f, 1.0f}, {{0, 1, 0}, 1005.0f, 10.0f, 20.0f, 1.0f},
           {{0, 0, 1}, 2000.0f, 10.0f, 5.0f, 1.0f}, {{1, 1, 0}, 3000.0f, 10.0f, 7.0f, 1.0f}});
  Write_Extracted_Intensities(4, 1, 1);
  const auto lines = lines_of("job1_cltr.int");
  ASSERT_EQ(lines.size(), 8u);  // title, format, data type, X-ray line and four entries
  // Cuts out the three index fields of four columns each. The offset of one makes h_of(3) the
  // fifth line, the first after the four header lines.
  auto h_of = [&](std::size_t i) { return lines[i + 1].substr(0, 12); };
  // Down the list: 110 is held until 001 is met, 001 until 010; 100, a member of 010's group, comes first.
  EXPECT_EQ(h_of(3), "   1   1   0");
  EXPECT_EQ(h_of(4), "   0   0   1");
  EXPECT_EQ(h_of(5), "   1   0   0");
  EXPECT_EQ(h_of(6), "   0   1   0");
}

}  // namespace
}  // namespace refine::reflections
