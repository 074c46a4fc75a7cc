// Phase reflection files: the header with "ATZ:", propagation vectors and
// their checks, records spanning lines, the values of each Irf, the start
// intensity of a profile-matching phase, and every refused record with the
// file's name and line.
#include <cmath>
#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "crystal/cell.h"
#include "crystal/reflections.h"
#include "foundations/maths_state.h"
#include "foundations/textio_units.h"
#include "refine/reflections/reflections.h"
#include "refine/reflections/tests/test_reflections_support.h"
#include "spacegroups/symmetry_build.h"

namespace refine::reflections {
namespace {

using test::kData;

// Fixture for one phase in one pattern. The reader takes its settings from the job's global
// records and leaves its results in the job's arrays, so SetUp fills in a complete working case
// and each test changes what it needs before the call of Read_Phase_Reflections.
class Read_Test : public job::test::Temp_Dir_Test {
 protected:
  void SetUp() override {
    Temp_Dir_Test::SetUp();
    // 200 is also the row limit that most tests pass to Read_Phase_Reflections;
    // TwoComponentsFillTheTableExactly passes 4 to reach the limit with a short file.
    test::allocate_table(200, 1, 100);
    job::Job().Control.Nph = 1;
    job::Pattern_Control& pc = job::Pattern(1);
    pc.Uni = 0;
    pc.Job = 1;
    pc.Lambda1 = 1.5406f;
    pc.Thmin = 5.0f;
    pc.Thmax = 150.0f;
    pc.Step = 0.05f;
    pc.Wdt = 4.0f;
    pc.Npr = 5;
    job::Phase_Pattern(1, 1).Npr = 5;
    // Irf settles what a record holds. With 2 it is h k l, multiplicity and F, as in "1 1 1 8
    // 1.0"; with 1 the F is absent, and with 3 two values follow, stored in ASFA and BSFA.
    job::Phase_Pattern(1, 1).Irf = 2;
    // The cell is stored twice, in the phase's cell table and as the unit cell of its phase areas.
    // Both come from this one array so that they cannot disagree.
    const std::array<float, 6> cell{5.431f, 5.431f, 5.431f, 90.0f, 90.0f, 90.0f};
    job::Microstructure(1).Phase_Cell_Table[0] = cell;
    auto& pa = codes::Phase_Areas(1);
    tavelox::cell::Set_Unit_Cell({cell[0], cell[1], cell[2]}, {cell[3], cell[4], cell[5]}, pa.Cell);
    tavelox::symmetry::Set_SpaceGroup("F d -3 m :1", pa.Space_Group);
    // This 2 is the Scale in the start intensity expected by
    // ProfileMatchingStartsFromTheObservedPattern; change both together.
    job::Job().Phase_Parameters.slot(1, 1, 1).Value = 2.0f;
  }
  // The reader finds the name in File_HKL, not among its arguments, so this must run before
  // Read_Phase_Reflections.
  static void use_file(const std::string& name) { job::Phase_Pattern(1, 1).File_HKL = name; }
  static void use_fixture(const std::string& name) { use_file(kData + "/hkl/" + name); }
  // Recomputes the factor expected in a row from the 2 theta the reader stored there (REFS item
  // 2), halved to theta. It is meaningful only after a read, and the position itself is checked
  // separately in the satellite test.
  static float factor_of(int row) {
    const float th = 0.5f * REFS(row, 2, 1);
    float f = 0.0f;
    Lorentz_Absorption_Factor(1, 1, 0.0f, tavelox::maths::Sin_Deg_sp(th), tavelox::maths::Cos_Deg_sp(th),
                              REFS(row, 2, 1), f, 1);
    return f;
  }
};

TEST_F(Read_Test, AtzFromTheLineAfterACommentAndStructureFactors) {
  use_fixture("si_irf2.hkl");
  Read_Phase_Reflections(1, 200, 1);
  ASSERT_FALSE(job::test::recorder().stop_requested()) << job::test::recorder().stop_text();
  EXPECT_FLOAT_EQ(job::Phase(1).ATZ, 123.4f);
  ASSERT_EQ(Nrefl(1, 1), 4);
  // A crystal phase with Irf 2: REFS item 3 is the factor times F; rows ascend.
  const std::array<std::pair<std::array<int, 3>, float>, 4> want{
      {{{1, 1, 1}, 59.87f}, {{2, 2, 0}, 67.32f}, {{3, 1, 1}, 44.10f}, {{4, 0, 0}, 54.77f}}};
  for (int r = 1; r <= 4; ++r) {
    SCOPED_TRACE(r);
    // Row and pattern count from 1. REFS takes them directly, while the arrays need the offset
    // from Row_Index; IREFS holds the three indices packed in one code.
    const auto d = Decode_Reflection_Code(job::Job().Arrays.IREFS(Row_Index(r, 1)));
    EXPECT_EQ(d.H, want[static_cast<std::size_t>(r - 1)].first);
    EXPECT_NEAR(REFS(r, 3, 1), factor_of(r) * want[static_cast<std::size_t>(r - 1)].second, 1e-4f * REFS(r, 3, 1));
  }
}

TEST_F(Read_Test, AtzOnTheTitleIsNeverSeen) {
  write_file("t.hkl", "title ATZ: 99\nheader\n 1 1 1 8 1.0\n");
  use_file("t.hkl");
  // A value unlike the 99 of the title: if the first line were searched, ATZ would become 99. With
  // no "ATZ:" after the title, the phase keeps the value it had.
  job::Phase(1).ATZ = 7.0f;
  Read_Phase_Reflections(1, 200, 1);
  EXPECT_FLOAT_EQ(job::Phase(1).ATZ, 7.0f);
  EXPECT_EQ(Nrefl(1, 1), 1);
}

// As list-directed input reads them, each record starts on a new line: the
// columns a line holds past the record's items are left (a reflection file
// of our own carries the error, position and widths after F).
TEST_F(Read_Test, ColumnsPastTheRecordAreLeft) {
  write_file("t.hkl", "title\nheader\n 1 1 1 8 1.0 0.5 28.44 0.12\n 2 2 0 12 2.0 0.7 47.30 0.13\n");
  use_file("t.hkl");
  Read_Phase_Reflections(1, 200, 1);
  ASSERT_FALSE(job::test::recorder().stop_requested()) << job::test::recorder().stop_text();
  ASSERT_EQ(Nrefl(1, 1), 2);
  // If 0.5 28.44 0.12 were taken as the start of the next record, row 2 could not come out as 2 2
  // 0 with F = 2.0.
  EXPECT_EQ(Decode_Reflection_Code(job::Job().Arrays.IREFS(Row_Index(2, 1))).H, (std::array<int, 3>{2, 2, 0}));
  EXPECT_NEAR(REFS(2, 3, 1), factor_of(2) * 2.0f, 1e-4f * REFS(2, 3, 1));
}

TEST_F(Read_Test, SatellitesUseTheControlFileVectorAndRecordsSpanLines) {
  use_fixture("kvec_irf3.hkl");
  job::Phase(1).Nvk = 1;
  job::Phase(1).Jbt = 0;
  job::Phase_Pattern(1, 1).Irf = 3;
  tavelox::symmetry::Set_SpaceGroup("P 1", codes::Phase_Areas(1).Space_Group);
  // This vector differs from the one in the fixture. The difference must give a warning and not a
  // stop, and the positions must follow this one: (1 0 1) + k = (1.5, 0, 1.002).
  const std::array<float, 3> k{0.5f, 0.0f, 0.002f};
  for (int c = 0; c < 3; ++c) codes::Vector(1, 1).K[static_cast<std::size_t>(c)].Value = k[static_cast<std::size_t>(c)];
  Read_Phase_Reflections(1, 200, 1);
  auto& rec = job::test::recorder();
  ASSERT_FALSE(rec.stop_requested()) << rec.stop_text();
  bool warned = false;
  for (const auto& c : rec.calls())
    warned |= c.text == " Warning! difference between read and supplied K-vectors:" && c.iv == 1;
  EXPECT_TRUE(warned);
  ASSERT_EQ(Nrefl(1, 1), 3);
  auto& a = job::Job().Arrays;
  // The row of 1 0 1 is looked up by its indices, not assumed. Without the count, a table lacking
  // that reflection would pass with none of the checks in the loop made.
  int found = 0;
  for (int r = 1; r <= 3; ++r) {
    const std::size_t i = Row_Index(r, 1);
    const auto d = Decode_Reflection_Code(a.IREFS(i));
    if (d.H == std::array<int, 3>{1, 0, 1}) {
      ++found;
      EXPECT_EQ(a.IHKL(i), 1);
      EXPECT_EQ(a.MLT(i), 4);
      EXPECT_FLOAT_EQ(a.ASFA(i), 2.0f);
      EXPECT_FLOAT_EQ(a.BSFA(i), 0.25f);
      // The position of (1 0 1) + k with the control file's k.
      const auto& cell = codes::Phase_Areas(1).Cell;
      const float s = tavelox::reflections::SinTheta_Over_Lambda_R({1.5f, 0.0f, 1.002f}, cell);
      // Bragg's law: s is sin(theta) / lambda, so s times the Lambda1 of SetUp is sin(theta), and
      // twice its arcsine is the 2 theta of REFS item 2.
      EXPECT_NEAR(REFS(r, 2, 1), 2.0f * tavelox::maths::ArcSin_Deg_sp(s * 1.5406f), 1e-4f);
    }
  }
  EXPECT_EQ(found, 1);
}

TEST_F(Read_Test, WrongNumberOfVectorsStops) {
  use_fixture("kvec_irf3.hkl");
  job::Phase(1).Nvk = 2;
  job::Phase_Pattern(1, 1).Irf = 3;
  Read_Phase_Reflections(1, 200, 1);
  auto& rec = job::test::recorder();
  EXPECT_EQ(rec.stop_text(), " Wrong number of k-vectors!!");
  // The stop text does not give the number found, so the header's count, 1 against the 2 in Nvk,
  // must be among the recorded texts too.
  const auto texts = rec.texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), " => Header:  Number of propagation vectors:  1"), texts.end());
}

TEST_F(Read_Test, EmptyListGivesNoRowsAndTheCount) {
  // The capture has to be open before the read, or the listing line would not be there to search
  // afterwards.
  ASSERT_EQ(tavelox::textio::open_unit_capture(kListingUnit), 0);
  // Two header lines with no record make a valid empty list; the no_header case below, with a
  // single line, is refused.
  write_file("e.hkl", "title\nheader\n");
  use_file("e.hkl");
  Read_Phase_Reflections(1, 200, 1);
  EXPECT_EQ(Nrefl(1, 1), 0);
  EXPECT_NE(tavelox::textio::captured_text(kListingUnit)
                .find(" => The Number of Reflections read for phase   1 and pattern#   1 is:      0"),
            std::string::npos);
}

TEST_F(Read_Test, ProfileMatchingStartsFromTheObservedPattern) {
  use_fixture("irf1_plain.hkl");
  job::Phase(1).Jbt = 2;
  job::Phase_Pattern(1, 1).Irf = 1;
  job::Job().Sizes.NPTS[0] = 100;
  // Y equal to the background: FF starts from 0.001 / (m f Scale CORR).
  Read_Phase_Reflections(1, 200, 1);
  ASSERT_EQ(Nrefl(1, 1), 2);
  auto& a = job::Job().Arrays;
  for (int r = 1; r <= 2; ++r) {
    const std::size_t i = Row_Index(r, 1);
    SCOPED_TRACE(r);
    // m is the row's multiplicity, f comes from factor_of and 2 is the Scale. For m = 8 the
    // expected start is 0.001 / (16 f CORR). The tolerance is relative, since the values are
    // small.
    EXPECT_NEAR(a.FF(i), 0.001f / (static_cast<float>(a.MLT(i)) * factor_of(r) * 2.0f * a.CORR(i)), 1e-6f * a.FF(i));
  }
}

TEST_F(Read_Test, MissingFileStopsWithItsName) {
  use_file("nowhere.hkl");
  Read_Phase_Reflections(1, 200, 1);
  EXPECT_EQ(job::test::recorder().stop_text(), " => Error opening the file nowhere.hkl");
}

TEST_F(Read_Test, WithoutANameTheRunFileOpenerFindsTheFile) {
  // File_HKL is left unset here, so the file has to be found from the run's code, "job".
  job::Job().Files.Control_Code = "job";
  Read_Phase_Reflections(1, 200, 1);
  const std::string text = job::test::recorder().stop_text();
  // rfind from position 0 tests for a prefix; the rest of the message is left open.
  EXPECT_EQ(text.rfind(" => Error opening a (hkl)-file: ", 0), 0u) << text;
  // The first read leaves its stop in the recorder, which would fail the check after the second
  // read.
  job::test::recorder().clear();
  // Each candidate name gets the same single record, so the count is 1 whichever of them is
  // opened.
  for (const char* name : {"job.hkl", "job1.hkl", "job_1.hkl"}) write_file(name, "title\nheader\n 1 1 1 8 1.0\n");
  Read_Phase_Reflections(1, 200, 1);
  EXPECT_FALSE(job::test::recorder().stop_requested()) << job::test::recorder().stop_text();
  EXPECT_EQ(Nrefl(1, 1), 1);
}

TEST_F(Read_Test, TwoComponentsFillTheTableExactly) {
  write_file("d.hkl", "title\nheader\n 1 1 1 8 1\n 2 2 0 12 1\n 3 1 1 24 1\n");
  use_file("d.hkl");
  // A second wavelength unlike the first gives each record two rows. Three records need 6 rows and
  // overflow the limit of 4; two records need exactly 4 and must still fit.
  job::Pattern(1).Lambda2 = 1.5406f * 1.0025f;
  Read_Phase_Reflections(1, 4, 1);
  EXPECT_EQ(job::test::recorder().stop_text(), " Too many reflections");
  EXPECT_EQ(Nrefl(1, 1), 0);  // the stop leaves the count unset; the rows 1-4 hold two records
  job::test::recorder().clear();
  write_file("d2.hkl", "title\nheader\n 1 1 1 8 1\n 2 2 0 12 1\n");
  use_file("d2.hkl");
  Read_Phase_Reflections(1, 4, 1);
  EXPECT_FALSE(job::test::recorder().stop_requested());
  // The count is of rows, not records: 2 records times 2 wavelengths.
  EXPECT_EQ(Nrefl(1, 1), 4);
}

struct Bad_File {
  std::string name, text;
  int nvk, irf;
  std::string message;
};
// GoogleTest finds this by argument-dependent lookup and shows the case's name in place of the raw
// bytes of the struct.
void PrintTo(const Bad_File& c, std::ostream* os) { *os << c.name; }

class Bad_Record_Test : public Read_Test, public ::testing::WithParamInterface<Bad_File> {};

TEST_P(Bad_Record_Test, StopsNamingFileAndLine) {
  const Bad_File& b = GetParam();
  write_file("bad.hkl", b.text);
  use_file("bad.hkl");
  job::Phase(1).Nvk = b.nvk;
  job::Phase_Pattern(1, 1).Irf = b.irf;
  Read_Phase_Reflections(1, 200, 1);
  EXPECT_EQ(job::test::recorder().stop_text(), " => Error reading the reflection file bad.hkl at line " + b.message);
  EXPECT_EQ(Nrefl(1, 1), 0);
}

// A cut record is reported at the last line read, with the line it starts on in the text:
// cut_across_lines gives 5 and 4. With vectors, the fourth item of a record is the vector's
// number, so 3 is refused when Nvk is 1. The vector count sits in fixed columns: in "vectors:  1"
// the 1 falls in column 34. The names become test names, so they must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Records, Bad_Record_Test,
    ::testing::Values(
        Bad_File{"letter_index", "T\nH\n 1 1 1 8 2.0\n 1 1 x 8 2.0\n", 0, 2, "4: \"x\" is not an integer"},
        Bad_File{"cut_record", "T\nH\n 1 1 1 8\n 2 0 0\n", 0, 1,
                 "4: the record that starts on line 4 is cut by the end of the file"},
        Bad_File{"cut_across_lines", "T\nH\n 2 0 0 6 1.5\n 1 1 1\n 8\n", 0, 2,
                 "5: the record that starts on line 4 is cut by the end of the file"},
        Bad_File{"bad_real", "T\nH\n 1 1 1 8 abc\n", 0, 2, "3: \"abc\" is not a number"},
        Bad_File{"index_range", "T\nH\n 200 0 0 2 1.0\n", 0, 2, "3: an index beyond +-127"},
        Bad_File{"multiplicity", "T\nH\n 1 1 1 0 1.0\n", 0, 2, "3: multiplicity 0 is below 1"},
        Bad_File{"kvector_number", "T\nH\n Number of propagation vectors:  1\n 1 0.5 0 0\n 1 0 0 3 2 1.0\n", 1, 2,
                 "5: k-vector number 3 is not one of the phase's"},
        Bad_File{"kvector_count", "T\nH\n Number of propagation vectors: x\n", 1, 2,
                 "3: columns 32-34 do not hold the number of propagation vectors"},
        Bad_File{"kvector_cut", "T\nH\n Number of propagation vectors:  1\n 1 0.5\n", 1, 2,
                 "4: a propagation vector is cut by the end of the file"},
        Bad_File{"no_header", "T\n", 0, 2, "2: the header lines are missing"}),
    [](const auto& tp) { return tp.param.name; });

TEST_F(Read_Test, QPatternWithAnotherGeometryStops) {
  use_fixture("irf1_plain.hkl");
  job::Pattern(1).Uni = 3;
  // With Uni 3 the reader demands Ilo = -1, so 0 must stop the run, in a message that ends with
  // the pattern's number.
  job::Pattern(1).Ilo = 0;
  Read_Phase_Reflections(1, 200, 1);
  EXPECT_EQ(job::test::recorder().stop_text(),
            " Q and S patterns need Ilo = -1 (their intensity factor is not defined otherwise): pattern# 1");
}

}  // namespace
}  // namespace refine::reflections
