// The .hkl, .fou and per-phase reflection files: a line per row of both
// tables and every header checked by hand against the layouts, code-2
// reflections, Hkl 10, the Fou 2 rule of a profile-matching phase, the
// floors of the per-phase file, and that file read back through the
// reflection reader with Irf 2.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "crystal/cell.h"
#include "foundations/maths_state.h"
#include "foundations/textio_units.h"
#include "refine/reflections/reflections.h"
#include "refine/results/tests/test_results_files_support.h"
#include "spacegroups/symmetry_build.h"

namespace refine::results {
namespace {

namespace tx = tavelox::textio;
using files_test::Refl;

// One pattern, phase 1 (Jbt 0) with reflection 1 of code 1 and reflection 2
// of code 2, the partition's values of reflection 1 in v.
class Reflection_Files : public ::testing::Test {
 protected:
  // Reflection 2 is a copy of reflection 1 in all but its code, so the number of lines a layout
  // gives shows whether it lists code 2. The fixture has no TearDown, and the job it fills is
  // global.
  void SetUp() override {
    files_test::allocate_arrays(8, 4);
    job::Job().Control.Nph = 1;
    job::Phase_Pattern(1, 1).Nrefl = 2;
    job::Phase_Pattern(1, 1).Contribution = 1;
    job::Job().Phase_Parameters.slot(1, 1, 1).Value = 0.5f;
    const Refl r{.h = 1, .k = 2, .l = 3, .mult = 8, .H = 0.123456f, .pos = 45.6789f, .G0 = 2.0f, .d = 2.345678f,
                 .F2 = 156.25f};
    files_test::set_reflection(1, 1, r);
    Refl r2 = r;
    r2.code = 2;
    files_test::set_reflection(1, 2, r2);
    auto& a = job::Job().Arrays;
    for (std::size_t j = 0; j < 2; ++j) {
      // ASFA and BSFA give the modulus sqrt(10.5^2 + 4.25^2) = 11.3275, the |F|AB behind most of
      // the Fou lines. FF gives another one, sqrt(156.25) = 12.5, so a printed modulus tells which
      // array it came from.
      a.ASFA(j) = 10.5f;
      a.BSFA(j) = -4.25f;
      // Held in radians: Fou 1 prints it as 0.5000, Fou 4 turns it into 28.6479 degrees.
      a.FHASEN(j) = 0.5f;
      a.ICOD(j) = 7;
    }
    v.Iobs = 1234.56f;
    v.Icalc = 1200.04f;
    v.Ic = 500.0f;
    v.Sigma = 12.5f;
    // A divisor, not a difference: Ic gives 500 / 1.25 = 400 in the per-phase file, and |F|AB
    // gives 11.3275 / 1.25 = 9.0620 in the Fou lines.
    v.dl = 1.25f;
    // A relative error: the Fou codes other than 1 print 0.03 x 11.3275 = 0.3398 as sigma, not
    // SigmaF.
    v.rel = 0.03f;
    // Fo, Fc and SigmaF differ from what the arrays give (9.0620, 11.3275 and 0.3398), so a Fou
    // line shows whether its columns were taken from here or formed from the arrays.
    v.Fo = 9.5f;
    v.Fc = 11.1111f;
    v.SigmaF = 0.3333f;
  }
  // The lines of reflections 1 and 2 on unit u.
  std::vector<std::string> lines_of(int u) {
    // The unit only chooses which output is captured; what gets written there follows from Hkl,
    // Fou, Job and Jbt, which a test must set before the call. A test may call this again for the
    // same unit and gets the lines of the latest call alone.
    EXPECT_EQ(tx::open_unit_capture(u), 0);
    Write_Reflection_File_Lines(1, 1, 1, v);
    Write_Reflection_File_Lines(1, 1, 2, v);
    return files_test::captured_lines(u);
  }
  Reflection_Values v;
};

// Shared by the Hkl and the Fou suites. The Hkl test applies job and code2_listed and ignores jbt;
// the Fou test applies jbt and ignores the other two.
struct Line_Case {
  const char* name;
  int item;  // Hkl or Fou
  int job;
  int jbt;
  std::string line;  // reflection 1
  bool code2_listed;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Line_Case; failure messages then show the name of the case.
void PrintTo(const Line_Case& c, std::ostream* os) { *os << c.name; }

class Hkl_Line_Test : public Reflection_Files, public ::testing::WithParamInterface<Line_Case> {};

TEST_P(Hkl_Line_Test, LineOfTheLayout) {
  const auto& c = GetParam();
  job::Pattern(1).Hkl = c.item;
  job::Pattern(1).Job = c.job;
  const auto got = lines_of(kHklUnit);
  // Of these layouts only Hkl 1 with Job 0 or 4 lists code 2. Its lines begin with the code, hence
  // the "  2" looked for in the second line.
  ASSERT_EQ(got.size(), c.code2_listed ? 2u : 1u);
  EXPECT_EQ(got[0], c.line);
  if (c.code2_listed) {
    EXPECT_EQ(got[1].substr(0, 3), "  2");
  }
}

// Derived columns, with d = 2.345678: sinT/lamb is 1 / (2d) = 0.21316, Q is 2 pi / d = 2.678622,
// and the last column of the Hkl 1 list is Iobs - Icalc = 1234.56 - 1200.04 = 34.5. The case names
// become test names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Layouts, Hkl_Line_Test,
    ::testing::Values(
        Line_Case{"hkl1_job0_every_code", 1, 0,  0,
                  "  1   1   2   3     8  2.345678    45.679  0.123456   1234.6   1200.0     34.5", true},
        Line_Case{"hkl1_job4_every_code", 1, 4, 0,
                  "  1   1   2   3     8  2.345678    45.679  0.123456   1234.6   1200.0     34.5", true},
        Line_Case{"hkl1_simulated", 1, 2, 0,
                  "   1   2   3    8      1200.04     12.5000     45.6789  2.345678  2.678622", false},
        Line_Case{"hkl2", 2, 0, 0, "   1   2   3       8   0.21316   45.6789   0.12346   156.250   12.5000", false},
        Line_Case{"hklm2", -2, 0, 0, "   1   2   3       0.123456       156.2500", false},
        Line_Case{"hkl3", 3, 0, 0, "   1   2   3       8     10.5000     -4.2500     45.6789       1200.0400    7", false},
        Line_Case{"hklm3", -3, 0, 0, "   1   2   3       8     10.5000     -4.2500     45.6789       1200.0400    7", false},
        Line_Case{"hkl4", 4, 0, 0, "   1   2   3      156.2500       12.5000   1", false},
        Line_Case{"hkl5", 5, 0, 0, "   1   2   3    8      12.50000       45.6789      2.345678      2.678622     156.25000",
                  false}),
    [](const auto& p) { return std::string(p.param.name); });

// The Hkl 4 file declares the format of its lines, which the single-crystal
// readers apply: each line reads back through it to the values written,
// with and without propagation vectors.
TEST_F(Reflection_Files, Hkl4LinesReadBackThroughTheirDeclaredFormat) {
  auto& p = job::Pattern(1);
  p.Hkl = 4;
  p.Lambda1 = 1.54056f;
  // A phase with propagation vectors has one more integer, ivk, after l. The declared format then
  // starts with 4i4 instead of 3i4, and the list of variables to read has to grow with it.
  for (const int nvk : {0, 1}) {
    SCOPED_TRACE(nvk);
    job::Phase(1).Nvk = nvk;
    ASSERT_EQ(tx::open_unit_capture(kHklUnit), 0);
    Write_Hkl_Phase_Header(1, 1);
    const auto header = files_test::captured_lines(kHklUnit);
    // The format is the third record, after the two phase records, with or without vectors. It is
    // taken out before lines_of captures the same unit again.
    ASSERT_GE(header.size(), 3u);
    const std::string line = lines_of(kHklUnit).at(0);
    int h = 0, k = 0, l = 0, ivk = -1, code = 0;
    float f2 = 0.0f, sigma = 0.0f;
    // The format ends in three reals that a reflection line does not carry; the read stops when
    // its list of variables is used up, so they are not asked for.
    const tx::Format f = tx::Format::parse(header[2]);
    const int status = nvk == 0 ? tx::read(f, line, {&h, &k, &l, &f2, &sigma, &code})
                                : tx::read(f, line, {&h, &k, &l, &ivk, &f2, &sigma, &code});
    ASSERT_EQ(status, 0) << header[2] << "\n" << line;
    EXPECT_EQ(h, 1);
    EXPECT_EQ(k, 2);
    EXPECT_EQ(l, 3);
    // 156.25 and 12.5 are exact both in binary and in the four decimals of the file, so the trip
    // through text costs no precision.
    EXPECT_FLOAT_EQ(f2, 156.25f) << line;
    EXPECT_FLOAT_EQ(sigma, 12.5f) << line;
    EXPECT_EQ(code, 1) << line;
  }
  // SetUp does not set Nvk, so the loop's last value is taken back here.
  job::Phase(1).Nvk = 0;
}

TEST_F(Reflection_Files, HklTenAndZeroWriteNothing) {
  for (int hkl : {0, 10}) {
    SCOPED_TRACE(hkl);
    job::Pattern(1).Hkl = hkl;
    EXPECT_TRUE(lines_of(kHklUnit).empty());
    // lines_of covers only the reflection lines. The header and trailer get their own capture, and
    // comparing with the exact text rules out even a blank line.
    ASSERT_EQ(tx::open_unit_capture(kHklUnit), 0);
    Write_Hkl_Phase_Header(1, 1);
    Write_Hkl_Phase_Trailer(1);
    EXPECT_EQ(tx::captured_text(kHklUnit), "");
  }
}

// Hkl 1 prints the indices with the vector added: (1, 2, 3) + (0.5, 0, -0.25) = 1.5, 2.0, 2.75.
// Hkl 4 and 5 keep the integers and put the number of the vector after l.
TEST_F(Reflection_Files, HklWithPropagationVectors) {
  job::Phase(1).Nvk = 1;
  codes::Vector(1, 1).K[0].Value = 0.5f;
  codes::Vector(1, 1).K[2].Value = -0.25f;
  // Ties reflection 1 to vector 1; this is the 1 after l in the Hkl 4 and 5 lines.
  job::Job().Arrays.IHKL(0) = 1;
  job::Pattern(1).Hkl = 1;
  auto got = lines_of(kHklUnit);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], "  1  1.5000  2.0000  2.7500       8  2.34568    45.679  0.123456  1234.56  1200.04");
  job::Pattern(1).Hkl = 4;
  got = lines_of(kHklUnit);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], "   1   2   3   1      156.2500       12.5000   1");
  job::Pattern(1).Hkl = 5;
  got = lines_of(kHklUnit);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], "   1   2   3   1    8      12.50000       45.6789       2.34568       2.67862     156.25000");
}

class Fou_Line_Test : public Reflection_Files, public ::testing::WithParamInterface<Line_Case> {};

TEST_P(Fou_Line_Test, LineOfTheLayout) {
  const auto& c = GetParam();
  job::Pattern(1).Fou = c.item;
  job::Phase(1).Jbt = c.jbt;
  const auto got = lines_of(kFouUnit);
  // A case with no expected line asks for no output at all; the return keeps got[0] from being
  // read on an empty vector.
  if (c.line.empty()) {
    EXPECT_TRUE(got.empty());
    return;
  }
  ASSERT_EQ(got.size(), 1u);  // code 2 never
  EXPECT_EQ(got[0], c.line);
}

// With |F|AB = 11.3275 and |F|AB/dl = 9.0620, Fou 6 splits the latter by the phase of 0.5 rad:
// 9.0620 cos 0.5 = 7.9527 and 9.0620 sin 0.5 = 4.3446. Fou -6 prints ASFA and BSFA themselves. The
// last column of Fou 3 and -3 is 1 / (2d) = 0.21316. For most codes the sign changes nothing; for
// 1 and 6 it does.
INSTANTIATE_TEST_SUITE_P(
    Layouts, Fou_Line_Test,
    // Fou 1 pairs |Fc| from Icalc with |Fo| and sigma(F) from Iobs (v.Fc,
    // v.Fo, v.SigmaF), the other codes |F|AB/dl and rel |F|AB.
    ::testing::Values(Line_Case{"fou1", 1, 0, 0, "    1    2    3   11.1111    0.5000    9.5000    0.3333", false},
                      Line_Case{"foum1", -1, 0, 0, "    1    2    3   11.3275    0.5000    9.0620    0.3398", false},
                      Line_Case{"fou2", 2, 0, 0, "   1   2   3    9.06    0.34", false},
                      // For Superflip: F^2 = 9.0620^2 and 2 F sigma(F) = 2 x 9.0620 x 0.3398.
                      Line_Case{"fou7", 7, 0, 0, "   1   2   3   82.12    6.16", false},
                      Line_Case{"foum2", -2, 0, 0, "   1   2   3    9.06    0.34", false},
                      Line_Case{"fou3", 3, 0, 0, "   1   2   3     10.5000     -4.2500      9.0620 0.21316", false},
                      Line_Case{"foum3", -3, 0, 0, "   1   2   3     10.5000     -4.2500      9.0620 0.21316", false},
                      Line_Case{"fou4", 4, 0, 0, "   1   2   3      9.0620     11.3275     28.6479", false},
                      Line_Case{"foum4", -4, 0, 0, "   1   2   3      9.0620     11.3275     28.6479", false},
                      Line_Case{"fou6", 6, 0, 0, "   1   2   3      7.9527      4.3446      0.3398", false},
                      Line_Case{"foum6", -6, 0, 0, "   1   2   3     10.5000     -4.2500      0.3398", false},
                      Line_Case{"fou5_no_lines", 5, 0, 0, "", false},
                      // A profile-matching phase: |Fo| = sqrt(F^2/dl) = sqrt(125), sigma 0.
                      Line_Case{"fou2_profile_matching", 2, 0, 2, "   1   2   3   11.18    0.00", false},
                      Line_Case{"fou2_whole_pattern", 2, 0, -3, "   1   2   3   11.18    0.00", false}),
    [](const auto& p) { return std::string(p.param.name); });

// The modulus is sqrt(1.0e-5 / 1.25) = 0.0028, which prints as 0.00. Sigma is then 1.00 instead of
// the 0.00 that a profile-matching phase gets for a normal modulus.
TEST_F(Reflection_Files, FouSigmaOneForATinyModulus) {
  job::Pattern(1).Fou = 2;
  job::Phase(1).Jbt = 2;
  job::Job().Arrays.FF(0) = 1.0e-5f;
  const auto got = lines_of(kFouUnit);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], "   1   2   3    0.00    1.00");
}

// Each header cuts the phase name to its own length: 30 characters in the .fou file, 15 in the
// .hkl file and 20 in the per-phase file. The three units are captured together because each
// writer goes to its own.
TEST_F(Reflection_Files, PhaseHeaders) {
  auto& p = job::Pattern(1);
  p.Numor = 4567;
  p.TSAMP = 295.5f;
  p.Lambda1 = 1.54056f;
  p.Job = 0;
  p.Fou = 1;
  p.Hkl = 1;
  // The headers print this counter as it stands; no rows are written here, so it need not match
  // the two in the table.
  job::Phase_Pattern(1, 1).Nrefl = 25;
  codes::Phase_Areas(1).Phase_Name_Line = "Silicon standard NIST powder sample";
  job::Phase(1).Spg_Symbol = "F d -3 m";
  job::Microstructure(1).Phase_Cell_Table[0] = {5.43102f, 5.43102f, 5.43102f, 90.0f, 90.0f, 90.0f};
  ASSERT_EQ(tx::open_unit_capture(kFouUnit), 0);
  ASSERT_EQ(tx::open_unit_capture(kHklUnit), 0);
  ASSERT_EQ(tx::open_unit_capture(kPhaseHklUnit), 0);
  Write_Fou_Phase_Header(1, 1);
  Write_Hkl_Phase_Header(1, 1);
  // Adds the closing line of eight blanks that ends the expected .hkl text.
  Write_Hkl_Phase_Trailer(1);
  Write_Phase_Reflection_Header(1, 1);
  EXPECT_EQ(tx::captured_text(kFouUnit), " Phase no.:   1 Silicon standard NIST powder s\n");
  EXPECT_EQ(tx::captured_text(kHklUnit),
            ">Phase no.:   1 Silicon standar     25 reflections, N&T:     4567  295.50    (The # of eff. reflections "
            "may be lower)\n"
            "!  SPGR: F d -3 m;  CELL:      5.43102     5.43102     5.43102    90.00000    90.00000    90.00000\n"
            " Code h   k   l  Mult     D(A)      2T         HW       Iobs    Icalc   io-ic\n"
            "        \n");
  EXPECT_EQ(tx::captured_text(kPhaseHklUnit),
            " Pattern#  1 Phase No:   1 Silicon standard NIS Lambda:  1.540560 CELL:     5.4310    5.4310    5.4310   "
            "90.0000   90.0000   90.0000\n"
            "      25    4567  295.50  SPGr: F d -3 m  <-- The number of effective reflections may be lower\n");
}

struct Header_Case {
  const char* name;
  int hkl;
  int job;
  int nvk;
  std::vector<std::string> records;  // after the two phase records
};
void PrintTo(const Header_Case& c, std::ostream* os) { *os << c.name; }
class Hkl_Header_Test : public Reflection_Files, public ::testing::WithParamInterface<Header_Case> {};

TEST_P(Hkl_Header_Test, RecordsOfTheLayout) {
  const auto& c = GetParam();
  auto& p = job::Pattern(1);
  p.Hkl = c.hkl;
  p.Job = c.job;
  p.Lambda1 = 1.54056f;
  job::Phase(1).Nvk = c.nvk;
  // The nearest single-precision value is about 1234.56775, so the expected record ends in
  // 1234.5677 and not in 1234.5678.
  job::Phase(1).ATZ = 1234.5678f;
  // Clears all components first: another test of this fixture sets K[2] of this same vector to
  // -0.25, which would show up in the vector records.
  codes::Vector(1, 1).K = {};
  codes::Vector(1, 1).K[0].Value = 0.5f;
  codes::Vector(1, 2).K[1].Value = 0.125f;
  ASSERT_EQ(tx::open_unit_capture(kHklUnit), 0);
  Write_Hkl_Phase_Header(1, 1);
  const auto got = files_test::captured_lines(kHklUnit);
  // Hkl -2 writes its title line alone, without the two phase records; every other layout here
  // starts with them.
  const std::size_t skip = c.hkl == -2 ? 0 : 2;
  ASSERT_EQ(got.size(), skip + c.records.size());
  for (std::size_t i = 0; i < c.records.size(); ++i) EXPECT_EQ(got[skip + i], c.records[i]) << "record " << i + 1;
}

// Hkl 4 follows its format with the wavelength (1.54056 prints as 1.5406). With vectors come their
// number and a record for each, so two vectors make five records. Hkl 5 puts ATZ at the end of its
// title line only when there are no vectors.
INSTANTIATE_TEST_SUITE_P(
    Layouts, Hkl_Header_Test,
    ::testing::Values(
        Header_Case{"hklm2", -2, 0, 0, {">  h   k   l          Fwhm         F2 "}},
        Header_Case{
            "hkl1_simulated", 1, 2, 0, {"   h   k   l Mult    Intensity    S.Factor      2T         D(A)    Q(A-1 )"}},
        Header_Case{"hkl2", 2, 0, 0, {"   h   k   l    Mult  sinT/lamb    2T       Fwhm         F2      sf2"}},
        Header_Case{
            "hklm3", -3, 0, 0, {"   h   k   l    Mult    Freal       Fimag        2T            Intensity  Code"}},
        Header_Case{"hkl4", 4, 0, 0, {"(3i4,2f14.4,i4,3f8.4)", "  1.5406   0   0"}},
        Header_Case{"hkl4_vectors",
                    4,
                    0,
                    2,
                    {"(4i4,2f14.4,i4,3f8.0)", "  1.5406   0   0", "   2", "  1   0.50000   0.00000   0.00000",
                     "  2   0.00000   0.12500   0.00000"}},
        Header_Case{"hkl5_vectors",
                    5,
                    0,
                    1,
                    {"   h   k   l ivk Mult     S.Factor        2T             D(A)        Q(A-1)         F^2",
                     " Number of propagation vectors:  1", "  1     0.50000   0.00000   0.00000"}},
        Header_Case{"hkl5",
                    5,
                    0,
                    0,
                    {"   h   k   l  Mult     S.Factor        2T             D(A)        Q(A-1)         F^2    ATZ:"
                     "      1234.5677"}}),
    [](const auto& p) { return std::string(p.param.name); });

// A positive Jbt writes the intensity Ic / dl = 500 / 1.25 = 400 with Sigma; a negative one writes
// the modulus sqrt(F2 / dl) = sqrt(125) = 11.180 with SigmaF. In both, a zero value is raised to
// 0.001 and a zero error to 0.002.
TEST_F(Reflection_Files, PhaseFileLinesAndFloors) {
  struct Case {
    const char* name;
    int jbt;
    float Ic, sigma, sigmaF, F2;
    const char* line;
  };
  const Case cases[] = {
      {"intensity", 2, 500.0f, 12.5f, 0.3333f, 156.25f,
       "   1   2   3    8        400.000         12.500      45.6789       0.1235"},
      {"modulus", -2, 500.0f, 12.5f, 0.3333f, 156.25f,
       "   1   2   3    8         11.180          0.333      45.6789       0.1235"},
      {"floors", 2, 0.0f, 0.0f, 0.0f, 156.25f, "   1   2   3    8          0.001          0.002      45.6789       0.1235"},
      {"modulus_floors", -2, 500.0f, 12.5f, 0.0f, 0.0f,
       "   1   2   3    8          0.001          0.002      45.6789       0.1235"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    job::Phase(1).Jbt = c.jbt;
    v.Ic = c.Ic;
    v.Sigma = c.sigma;
    v.SigmaF = c.sigmaF;
    job::Job().Arrays.FF(0) = c.F2;
    const auto got = lines_of(kPhaseHklUnit);
    ASSERT_EQ(got.size(), 1u);  // code 1 only
    EXPECT_EQ(got[0], c.line);
  }
  // A crystal phase (Jbt 0) gets no lines in this file.
  job::Phase(1).Jbt = 0;
  EXPECT_TRUE(lines_of(kPhaseHklUnit).empty());
}

}  // namespace
}  // namespace refine::results

namespace refine::results {
namespace {

// The per-phase file of a profile-matching phase read back through the
// reflection reader (Irf 2): the same rows, multiplicities and intensities.
// The per-phase file reads back through the phase-reflection reader with
// Irf 2: each record starts on a new line, so the error, position and width
// columns of a line are left (read as one stream of tokens they were taken
// for the next record: "12.500" is not an integer).
class Phase_File_Round_Trip : public job::test::Temp_Dir_Test {};

// Writes three reflections, closes the file, reallocates the table and reads the file into it, so
// header, lines and reader must agree on the layout.
TEST_F(Phase_File_Round_Trip, ReadsBackWithIrfTwo) {
  files_test::allocate_arrays(100, 50);
  auto& jb = job::Job();
  jb.Control.Nph = 1;
  jb.Files.Control_Code = "si";
  auto& pc = job::Pattern(1);
  pc.Uni = 0;
  pc.Job = 1;
  pc.Lambda1 = 1.5406f;
  pc.Thmin = 5.0f;
  pc.Thmax = 150.0f;
  pc.Step = 0.05f;
  pc.Wdt = 4.0f;
  pc.Npr = 5;
  // Positive, so the writer puts out intensities, the quantity compared at the end.
  job::Phase(1).Jbt = 2;
  auto& pp = job::Phase_Pattern(1, 1);
  pp.Npr = 5;
  pp.Irf = 2;
  pp.Contribution = 1;
  const std::array<float, 6> cell{5.431f, 5.431f, 5.431f, 90.0f, 90.0f, 90.0f};
  job::Microstructure(1).Phase_Cell_Table[0] = cell;
  auto& pa = codes::Phase_Areas(1);
  tavelox::cell::Set_Unit_Cell({cell[0], cell[1], cell[2]}, {cell[3], cell[4], cell[5]}, pa.Cell);
  tavelox::symmetry::Set_SpaceGroup("F d -3 m :1", pa.Space_Group);
  pa.Phase_Name_Line = "Si";
  job::Phase(1).Spg_Symbol = "F d -3 m";
  jb.Phase_Parameters.slot(1, 1, 1).Value = 2.0f;
  struct Row {
    int h, k, l, mult;
    float pos, value, sigma;
  };
  const Row rows[] = {{1, 1, 1, 8, 28.44f, 1523.25f, 12.5f},
                      {2, 2, 0, 12, 47.30f, 987.125f, 9.75f},
                      {3, 1, 1, 24, 56.12f, 456.5f, 4.25f}};
  pp.Nrefl = 3;
  for (int j = 1; j <= 3; ++j) {
    const Row& r = rows[j - 1];
    files_test::set_reflection(1, j, Refl{.h = r.h, .k = r.k, .l = r.l, .mult = r.mult, .H = 0.1f, .pos = r.pos});
  }
  ASSERT_TRUE(Open_Phase_Reflection_File(1, 1));
  Write_Phase_Reflection_Header(1, 1);
  for (int j = 1; j <= 3; ++j) {
    Reflection_Values v;
    // With a divisor of 1, Ic reaches the file unchanged.
    v.dl = 1.0f;
    v.Ic = rows[j - 1].value;
    v.Sigma = rows[j - 1].sigma;
    Write_Phase_Reflection_Line(1, 1, j, v);
  }
  // The file has to be complete on disk before the reader opens it by name.
  tx::close_unit(kPhaseHklUnit);
  ASSERT_TRUE(exists("si1.hkl"));

  // Read it back into a fresh table.
  files_test::allocate_arrays(100, 50);
  pp.File_HKL = "si1.hkl";
  reflections::Read_Phase_Reflections(1, 50, 1);
  auto& rec = job::test::recorder();
  // The reader's errors arrive as a stop request in the recorder; checking it first shows its
  // message rather than a row mismatch.
  ASSERT_FALSE(rec.stop_requested()) << rec.stop_text();
  ASSERT_EQ(reflections::Nrefl(1, 1), 3);
  auto& a = job::Job().Arrays;
  for (int r = 1; r <= 3; ++r) {
    SCOPED_TRACE(r);
    const std::size_t i = reflections::Row_Index(r, 1);
    const auto d = reflections::Decode_Reflection_Code(a.IREFS(i));
    const Row& w = rows[r - 1];
    EXPECT_EQ(d.H, (std::array<int, 3>{w.h, w.k, w.l}));
    EXPECT_EQ(a.MLT(i), w.mult);
    // FF = value / (mult x Lorentz factor x scale x CORR): the value comes back.
    const float th = 0.5f * reflections::REFS(r, 2, 1);
    float L = 0.0f;
    // Uses the position as read back, at half its 2theta (28.44 gives 14.22 degrees).
    reflections::Lorentz_Absorption_Factor(1, 1, 0.0f, tavelox::maths::Sin_Deg_sp(th), tavelox::maths::Cos_Deg_sp(th),
                                           reflections::REFS(r, 2, 1), L, 1);
    // The factor 2.0 is the scale set above for phase 1 and must change with it. The tolerance is
    // relative, one part in a thousand: about 1.5 for 1523.25.
    EXPECT_NEAR(a.FF(i) * static_cast<float>(w.mult) * L * 2.0f * a.CORR(i), w.value, 1e-3f * w.value);
  }
}

}  // namespace
}  // namespace refine::results
