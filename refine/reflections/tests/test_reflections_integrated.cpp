// The .int reader: rows, codes and REFS items of F^2, F, flipping-ratio,
// peak-cluster, satellite and time-of-flight files; the observation sums
// against numpy (int_sums.tsv, scripts/reflections/int_references.py); the
// format extension and the extra text after column 73; the stacking of a
// second phase; and every refused file with its name and line.
#include <cmath>
#include <ostream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "crystal/reflections.h"
#include "foundations/maths_state.h"
#include "foundations/strings_keys.h"
#include "refine/codes/codes_areas.h"
#include "refine/reflections/tests/test_reflections_integrated_support.h"
#include "testing/test_support_fixture_table.h"

namespace refine::reflections {
namespace {

using test::Int_Test;

// Expected sin(theta)/lambda of a reflection in the cell of phase 1, computed apart from the
// reader, to compare with REFS item 4.
float stl(const std::array<int, 3>& h) {
  return tavelox::reflections::SinTheta_Over_Lambda_I({h[0], h[1], h[2]}, codes::Phase_Areas(1).Cell);
}

// Observation sums of each fixture against numpy.
struct Sum_Case {
  std::string file;
  int nobs = 0;
  double sumf2 = 0, sumf2w = 0, sumf = 0, meanvar = 0;
  std::string extra;
};
void PrintTo(const Sum_Case& c, std::ostream* os) { *os << c.file; }
// The cases are collected before a fixture's SetUp runs, so this may not depend on job state.
std::vector<Sum_Case> sum_cases() {
  std::vector<Sum_Case> v;
  for (const auto& f : test::read_tsv("int_sums.tsv")) {
    // The table mixes two kinds of lines. A blank in the second field means reflection indices,
    // and such a line belongs to row_cases; here the field is a count of observations.
    if (f.size() < 6 || f[1].find(' ') != std::string::npos) continue;
    v.push_back({f[0], std::stoi(f[1]), std::stod(f[2]), std::stod(f[3]), std::stod(f[4]), std::stod(f[5]),
                 f.size() > 6 ? f[6] : ""});
  }
  return v;
}
// Picks number index, counted from 0, out of text such as "Fund=3,10.5,2.5;Sat=1,4,2": key Fund
// with index 1 gives 10.5. The equals sign is part of the search, so SumR does not match SumRw.
// The key must be present in the text.
double extra_value(const std::string& extra, const std::string& key, int index = 0) {
  const std::size_t k = extra.find(key + "=");
  std::string rest = extra.substr(k + key.size() + 1);
  rest = rest.substr(0, rest.find(';'));
  std::stringstream ss(rest);
  std::string item;
  for (int i = 0; i <= index; ++i) std::getline(ss, item, ',');
  return std::stod(item);
}

class Int_Sums : public Int_Test, public ::testing::WithParamInterface<Sum_Case> {};
TEST_P(Int_Sums, EqualNumpy) {
  const Sum_Case& c = GetParam();
  if (c.file == "int_kvec.int") {
    // The reader compares the file's vector count with the phase's, so the vector has to be set
    // before the read.
    job::Phase(1).Nvk = 1;
    codes::Vector(1, 1).K[0].Value = 0.5f;
  }
  use_fixture(c.file);
  Read_Integrated_Intensities(1, 1);
  ASSERT_FALSE(stopped()) << stop_text();
  const auto& pp = job::Phase_Pattern(1, 1);
  // The tolerance is relative for large sums and absolute below 1: a sum of 5000 may differ by
  // 0.01, a sum of 0.1 by 2e-6.
  auto near = [](double want, float got) { EXPECT_NEAR(got, want, 2e-6 * std::max(1.0, std::fabs(want))); };
  EXPECT_EQ(pp.Nobs_Int, c.nobs);
  near(c.sumf2, pp.SumF2_Obs);
  near(c.sumf2w, pp.SumF2w_Obs);
  near(c.sumf, pp.SumF_Obs);
  near(c.meanvar, pp.Mean_Variance_Int);
  if (c.extra.find("SumR") != std::string::npos) {
    near(extra_value(c.extra, "SumR"), pp.SumR_Obs);
    near(extra_value(c.extra, "SumRw"), pp.SumRw_Obs);
  }
  // Each group holds three numbers: the count, the sum of F^2 and the sum of F. Fundamentals and
  // satellites are summed separately.
  if (c.extra.find("Fund") != std::string::npos) {
    EXPECT_EQ(pp.Nobs_Int_Fund, static_cast<int>(extra_value(c.extra, "Fund", 0)));
    near(extra_value(c.extra, "Fund", 1), pp.SumF2_Obs_Fund);
    near(extra_value(c.extra, "Fund", 2), pp.SumF_Obs_Fund);
    EXPECT_EQ(pp.Nobs_Int_Sat, static_cast<int>(extra_value(c.extra, "Sat", 0)));
    near(extra_value(c.extra, "Sat", 1), pp.SumF2_Obs_Sat);
    near(extra_value(c.extra, "Sat", 2), pp.SumF_Obs_Sat);
  }
}
// Test names should hold only letters and digits, so the extension is cut off and underscores are
// replaced: int_f2.int becomes intXf2.
INSTANTIATE_TEST_SUITE_P(Fixtures, Int_Sums, ::testing::ValuesIn(sum_cases()), [](const auto& i) {
  std::string n = i.param.file.substr(0, i.param.file.find('.'));
  for (char& ch : n)
    if (ch == '_') ch = 'X';
  return n;
});

// Per-row values of int_sums.tsv (numpy): the fixture, the row's indices, the REFS item.
struct Row_Case {
  std::string file;
  std::array<int, 3> h{};
  int item = 0;
  double value = 0;
};
void PrintTo(const Row_Case& c, std::ostream* os) {
  *os << c.file << " " << c.h[0] << c.h[1] << c.h[2] << " REFS" << c.item;
}
std::vector<Row_Case> row_cases() {
  std::vector<Row_Case> v;
  for (const auto& f : test::read_tsv("int_sums.tsv")) {
    if (f.size() != 4 || f[1].find(' ') == std::string::npos) continue;
    // The item number is the last character of the third field, so only items 0 to 9 can be named.
    Row_Case c{f[0], {}, f[2].back() - '0', std::stod(f[3])};
    // The three indices stand in one field separated by blanks, which stream extraction skips.
    std::stringstream(f[1]) >> c.h[0] >> c.h[1] >> c.h[2];
    v.push_back(c);
  }
  return v;
}
class Int_Rows : public Int_Test, public ::testing::WithParamInterface<Row_Case> {};
TEST_P(Int_Rows, EqualNumpy) {
  const Row_Case& c = GetParam();
  if (c.file == "int_tof_sx.int") {
    // Extinction items are filled only for a phase with an extinction model and its parameter, so
    // these are set before the file is read.
    job::Phase_Pattern(1, 1).Jtyp = -1;
    job::Phase(1).Ext_Model = 2;
    job::Job().Phase_Parameters.slot(1, 1, 14).Value = 0.1f;
  }
  use_fixture(c.file);
  Read_Integrated_Intensities(1, 1);
  ASSERT_FALSE(stopped()) << stop_text();
  int row = 0;
  // Rows run downwards from 200, the end of the column. The row is looked up by its indices, so
  // the fixture's line order does not matter here; if none matches, row stays 0 and the assertion
  // stops the test.
  for (int r = 200; r > 200 - Nrefl_Int(1, 1); --r)
    if (hkl(r) == c.h) row = r;
  ASSERT_GT(row, 0);
  EXPECT_NEAR(REFS(row, c.item, 1), c.value, 2e-6 * std::max(1.0, std::fabs(c.value)));
}
INSTANTIATE_TEST_SUITE_P(Fixtures, Int_Rows, ::testing::ValuesIn(row_cases()), [](const auto& i) {
  // The first four characters, int_, are common to the fixtures and are dropped. Reflection (2 0
  // 0) of int_tof_sx.int with item 5 gives tofXsxX200XREFS5.
  std::string n = i.param.file.substr(4, i.param.file.find('.') - 4) + "_" + std::to_string(i.param.h[0]) +
                  std::to_string(i.param.h[1]) + std::to_string(i.param.h[2]) + "_REFS" + std::to_string(i.param.item);
  for (char& ch : n)
    if (ch == '_') ch = 'X';
  return n;
});

TEST_F(Int_Test, SquaredStructureFactorsGoToTheEndOfTheColumnWithTheirCodes) {
  // Fixture and read are both inside the capture, because the lines checked further down are
  // printed while the file is read.
  const std::string out = listing_of([] {
    use_fixture("int_f2.int");
    Read_Integrated_Intensities(1, 1);
  });
  ASSERT_FALSE(stopped()) << stop_text();
  // The line after 000 is not read.
  ASSERT_EQ(Nrefl_Int(1, 1), 7);
  struct Row {
    int row;
    std::array<int, 3> h;
    int icod;
    float sigma;
  };
  // The first reflection of the file takes row 200 and each later one the row below. Row 199 has
  // code 0: the space group forbids (1 0 0), so it keeps its place in the table but takes no part
  // as an observation.
  for (const Row& r : {Row{200, {1, 1, 0}, 1, 5.0f}, Row{199, {1, 0, 0}, 0, 2.0f}, Row{198, {0, 2, 0}, 2, 2.0f},
                       Row{196, {2, 1, 1}, 0, 3.0f}, Row{195, {1, 2, 1}, 0, 2.5f}, Row{194, {2, 2, 1}, 3, 1.5f}}) {
    SCOPED_TRACE(r.row);
    EXPECT_EQ(hkl(r.row), r.h);
    EXPECT_EQ(arrays().ICOD(ri(r.row)), r.icod);
    EXPECT_FLOAT_EQ(arrays().SIGM(ri(r.row)), r.sigma);
    EXPECT_FLOAT_EQ(REFS(r.row, 4, 1), stl(r.h));
    EXPECT_EQ(Decode_Reflection_Code(arrays().IREFS(ri(r.row))).Phase, 1);
    EXPECT_EQ(Decode_Reflection_Code(arrays().IREFS(ri(r.row))).Wave, 1);
  }
  // The three last reals of a line go to items 1, 2 and 3, and are checked on the first and the
  // last reflection.
  EXPECT_FLOAT_EQ(REFS(200, 1, 1), 0.1f);
  EXPECT_FLOAT_EQ(REFS(200, 3, 1), 0.3f);
  EXPECT_FLOAT_EQ(REFS(194, 2, 1), 2.5f);
  EXPECT_NE(out.find(" -> Reflection: (   1   0   0)  of domain   1 is forbidden (excluded)"), std::string::npos) << out;
  EXPECT_NE(out.find(" -> Format of data: (3i4,2f8.2,i4,3f8.2)"), std::string::npos);
  const auto& pp = job::Phase_Pattern(1, 1);
  EXPECT_FLOAT_EQ(pp.Lambda, 1.5406f);
  EXPECT_EQ(pp.Itypdata, 0);
  EXPECT_EQ(pp.iPow, 0);
  EXPECT_EQ(job::Microstructure(1).Intensity_Data_Type[0], 0);  // single crystal: |F(h)|^2 with its cross term
  EXPECT_FLOAT_EQ(pp.Polarp, 0.0f);
}

TEST_F(Int_Test, AbsentReflectionOfALatticeOnlyPhaseKeepsTheNegatedCode) {
  // For a phase with lattice conditions only, a reflection forbidden by the group is not removed.
  // Its code changes sign, from 1 to -1, where the same file without this label gives 0.
  job::Phase(1).Mag_Label = 1;
  use_fixture("int_f2.int");
  Read_Integrated_Intensities(1, 1);
  ASSERT_FALSE(stopped()) << stop_text();
  EXPECT_EQ(arrays().ICOD(ri(199)), -1);
}

TEST_F(Int_Test, StructureFactorModuliBecomeSquares) {
  use_fixture("int_fobs.int");
  Read_Integrated_Intensities(1, 1);
  ASSERT_FALSE(stopped()) << stop_text();
  // The reader stores squares whatever the file holds, so F = 10 becomes 100 and the sigma is
  // carried over to the square.
  EXPECT_FLOAT_EQ(arrays().FOBS(ri(200)), 100.0f);
  EXPECT_FLOAT_EQ(arrays().SIGM(ri(200)), 10.0f);
  // A negative F is left as read.
  EXPECT_FLOAT_EQ(arrays().FOBS(ri(199)), -2.0f);
  EXPECT_FLOAT_EQ(arrays().SIGM(ri(199)), 1.0f);
  EXPECT_EQ(job::Phase_Pattern(1, 1).Itypdata, 1);
}

TEST_F(Int_Test, FlippingRatiosWithoutUbTakeTheGeometricFactorFromTheLine) {
  job::Job().Control.Polarp = 0.5f;  // the header's own value wins
  // Without an orientation matrix in the file the reader cannot work out the geometric factor and
  // takes it from the reflection line into GAM.
  use_fixture("int_flip.int");
  Read_Integrated_Intensities(1, 1);
  ASSERT_FALSE(stopped()) << stop_text();
  const auto& pp = job::Phase_Pattern(1, 1);
  EXPECT_FLOAT_EQ(pp.Polarp, 0.95f);
  EXPECT_FLOAT_EQ(pp.Polarm, 1.0f);  // 0 becomes 1 for flipping ratios
  // This file has no nuclear structure factors, so the flag handed to the scattering code must be
  // false; the next test checks the opposite case.
  EXPECT_EQ(pp.NSF_Read, 0);
  EXPECT_FLOAT_EQ(arrays().GAM(ri(200)), 0.9f);
  EXPECT_FLOAT_EQ(REFS(200, 1, 1), 0.1f);
  EXPECT_FLOAT_EQ(REFS(200, 3, 1), 0.3f);
  EXPECT_FLOAT_EQ(arrays().GAM(ri(199)), 0.5f);
  EXPECT_FALSE(scattering::Flipping_Ratio_Nuclear_From_File());
  // The control file's value is kept where the header gives none, and the job-wide value is not touched.
  EXPECT_FLOAT_EQ(job::Job().Control.Polarp, 0.5f);
}

TEST_F(Int_Test, FlippingRatiosWithNuclearFactorsAndUb) {
  use_fixture("int_flip_nsf_ub.int");
  Read_Integrated_Intensities(1, 1);
  ASSERT_FALSE(stopped()) << stop_text();
  // With the matrix read, the factor comes from the angle between the scattering vector and the
  // beam axis: 0 when they are parallel, 1 when they are perpendicular.
  EXPECT_FLOAT_EQ(arrays().GAM(ri(200)), 0.0f);  // (0 0 2) along the beam axis
  EXPECT_FLOAT_EQ(arrays().GAM(ri(199)), 1.0f);  // (2 0 0)
  // Items 5 and 6 carry the two nuclear values of the line, while items 1 and 3 keep the same
  // meaning as in the file without them.
  EXPECT_FLOAT_EQ(REFS(200, 5, 1), 1.5f);
  EXPECT_FLOAT_EQ(REFS(200, 6, 1), -0.5f);
  EXPECT_FLOAT_EQ(REFS(200, 1, 1), 0.1f);
  EXPECT_FLOAT_EQ(REFS(200, 3, 1), 0.3f);
  EXPECT_TRUE(scattering::Flipping_Ratio_Nuclear_From_File());
  EXPECT_TRUE(job::Phase(1).UB_Read);
  EXPECT_FLOAT_EQ(job::Phase(1).UB_Matrix[1][1], 1.0f);
  EXPECT_EQ(job::Phase_Pattern(1, 1).NSF_Read, 1);
}

TEST_F(Int_Test, PolarisationsAreKeptPerPhaseAndPattern) {
  job::Job().Sizes.NPATT = 1;
  use_fixture("int_flip.int", 1);
  // The two files differ in polarisation and in whether they hold nuclear factors. A value kept
  // once for the whole job would therefore show the second file's setting in phase 1.
  use_fixture("int_flip_nsf_ub.int", 2);
  job::Job().Control.Nph = 2;
  // Both reads finish before anything is checked, so the second has had its chance to overwrite
  // the first.
  Read_Integrated_Intensities(1, 1);
  Read_Integrated_Intensities(1, 2);
  ASSERT_FALSE(stopped()) << stop_text();
  EXPECT_FLOAT_EQ(job::Phase_Pattern(1, 1).Polarp, 0.95f);
  EXPECT_FLOAT_EQ(job::Phase_Pattern(2, 1).Polarp, 0.9f);
  EXPECT_EQ(job::Phase_Pattern(1, 1).NSF_Read, 0);
  EXPECT_EQ(job::Phase_Pattern(2, 1).NSF_Read, 1);
}

TEST_F(Int_Test, PeakClustersOfConstantWavelength) {
  use_fixture("int_cluster_cw.int");
  Read_Integrated_Intensities(1, 1);
  ASSERT_FALSE(stopped()) << stop_text();
  // ICOD is 1 for both rows, although their codes in the file differ; the code decides only
  // whether a cluster counts as observed.
  EXPECT_EQ(arrays().ICOD(ri(200)), 1);
  EXPECT_EQ(arrays().ICOD(ri(199)), 1);
  EXPECT_EQ(arrays().MLT(ri(200)), 4);
  EXPECT_EQ(arrays().MLT(ri(199)), 8);
  // Code 0 became 1 (observed), the negative code 0 (not observed).
  EXPECT_EQ(job::Phase_Pattern(1, 1).Nobs_Int, 1);
  EXPECT_EQ(job::Phase_Pattern(1, 1).iPow, 2);
  // The structure factors read the data type: peak clusters of a powder take
  // the Friedel mean of |F|^2 (it had stayed 0, and acentric phases with f''
  // got |F(h)|^2: 0.52 for 1.73 at (2,0,5) of a P 3 1 2 phase).
  EXPECT_EQ(job::Microstructure(1).Intensity_Data_Type[0], 2);
}

TEST_F(Int_Test, PeakClustersOfTimeOfFlightKeepTheBankFactor) {
  // Marks the data as time of flight, which here also turns the stored data type negative: -2,
  // where the constant-wavelength clusters give 2.
  job::Phase_Pattern(1, 1).Jtyp = -1;
  job::Global_Slot(1, 9).Value = 1.6f;
  use_fixture("int_cluster_tof.int");
  Read_Integrated_Intensities(1, 1);
  ASSERT_FALSE(stopped()) << stop_text();
  // Item 1 is 1 for these rows; the angle-dependent part is kept once for the bank, in
  // TwoThetaBank.
  EXPECT_FLOAT_EQ(REFS(200, 1, 1), 1.0f);
  EXPECT_FLOAT_EQ(REFS(199, 1, 1), 1.0f);
  EXPECT_FLOAT_EQ(job::Resolution(1).TwoThetaBank, 0.7071f);
  EXPECT_EQ(job::Microstructure(1).Intensity_Data_Type[0], -2);
  EXPECT_FLOAT_EQ(job::Global_Slot(1, 9).Value, 1.6f);  // derived once, by the control-file reader
}

TEST_F(Int_Test, SatellitesWithTheirVectorNumbers) {
  job::Phase(1).Nvk = 1;
  codes::Vector(1, 1).K[0].Value = 0.5f;
  use_fixture("int_kvec.int");
  Read_Integrated_Intensities(1, 1);
  ASSERT_FALSE(stopped()) << stop_text();
  // 000 + k is a reflection and does not end the list.
  ASSERT_EQ(Nrefl_Int(1, 1), 4);
  // Indices 000 end a list only when no vector number stands beside them. Here the line means the
  // satellite of the origin and takes the first row.
  EXPECT_EQ(hkl(200), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(arrays().IHKL(ri(200)), 1);
  // The length is that of h + k, here (0.5, 0, 0), not of the integer indices, which would give
  // zero.
  EXPECT_FLOAT_EQ(REFS(200, 4, 1),
                  tavelox::reflections::SinTheta_Over_Lambda_R({0.5f, 0.0f, 0.0f}, codes::Phase_Areas(1).Cell));
  // Vector number 0 marks a fundamental reflection.
  EXPECT_EQ(arrays().IHKL(ri(199)), 0);
  EXPECT_FLOAT_EQ(arrays().SIGM(ri(198)), 0.001f);
}

TEST_F(Int_Test, DifferentVectorIsReportedAndThePhasesIsUsed) {
  job::Phase(1).Nvk = 1;
  codes::Vector(1, 1).K[0].Value = 0.5f;
  // Only this component differs from the file. The reader reports the difference on the screen and
  // goes on with the phase's vector instead of stopping.
  codes::Vector(1, 1).K[2].Value = 0.01f;
  use_fixture("int_kvec.int");
  Read_Integrated_Intensities(1, 1);
  ASSERT_FALSE(stopped()) << stop_text();
  EXPECT_NE(screen().find(" Difference between read and supplied K-vectors: "), std::string::npos) << screen();
}

TEST_F(Int_Test, ShortFormatIsExtendedWithZeroFields) {
  // The file's format has two reals where five are needed, so 3f8.0 is added before the closing
  // bracket. The lines are too short to hold these fields, which therefore read as zero.
  use_fixture("int_extension.int");
  Read_Integrated_Intensities(1, 1);
  ASSERT_FALSE(stopped()) << stop_text();
  const std::string s = screen();
  EXPECT_NE(s.find(" WARNING: For integrated intensity data the program expect to read 3 final real numbers"),
            std::string::npos);
  EXPECT_NE(s.find(" WARNING: The format has been changed accordingly to: (3i4,2f8.2,i4,3f8.0)"), std::string::npos)
      << s;
  EXPECT_EQ(Nrefl_Int(1, 1), 2);
}

TEST_F(Int_Test, ExtraTextStartsAfterTheFormatsColumns) {
  EXPECT_EQ(Format_Real_Count("(3i4,2f13.4,i3,4f8.4)"), 6);
  // The width is 3*4 + 2*13 + 3 + 4*8 = 73, so free text begins in column 74. A wrong count would
  // cut off the start of the text or take digits into it.
  EXPECT_EQ(tavelox::strings::NumCol_from_NumFmt("(3i4,2f13.4,i3,4f8.4)"), 73);
  use_fixture("int_col74.int");
  Read_Integrated_Intensities(1, 1);
  ASSERT_FALSE(stopped()) << stop_text();
  EXPECT_EQ(Extra_SX_Text(200, 1).substr(0, 15), "domain-A run 17");
  // The text is kept at a fixed length of 60, so the comparison before this one looks only at its
  // first 15 characters.
  EXPECT_EQ(Extra_SX_Text(200, 1).size(), 60u);
}

TEST_F(Int_Test, TimeOfFlightSingleCrystalItems) {
  job::Phase_Pattern(1, 1).Jtyp = -1;
  // Model 2 is the Gaussian one: items 2 and 3 then hold the A and B terms, whose values at zero
  // are 0.58 and 0.02, the same numbers that Int_Terms checks directly.
  job::Phase(1).Ext_Model = 2;
  job::Job().Phase_Parameters.slot(1, 1, 14).Value = 0.1f;
  use_fixture("int_tof_sx.int");
  Read_Integrated_Intensities(1, 1);
  ASSERT_FALSE(stopped()) << stop_text();
  // Items 5 and 6 are taken unchanged from the reflection line.
  EXPECT_FLOAT_EQ(REFS(200, 5, 1), 1.2f);
  EXPECT_FLOAT_EQ(REFS(200, 6, 1), 0.8f);
  EXPECT_NEAR(REFS(200, 2, 1), 0.58f, 1e-6f);  // 2theta 90: x = 0
  EXPECT_NEAR(REFS(200, 3, 1), 0.02f, 1e-6f);
}

TEST_F(Int_Test, SecondPhaseStacksAboveTheFirst) {
  job::Job().Control.Nph = 2;
  use_fixture("int_f2.int", 1);
  use_fixture("int_fobs.int", 2);
  // The order matters: the second read starts below the rows that the first has taken.
  Read_Integrated_Intensities(1, 1);
  Read_Integrated_Intensities(1, 2);
  ASSERT_FALSE(stopped()) << stop_text();
  EXPECT_EQ(Nrefl_Int(2, 1), 3);
  // Phase 1 fills rows 200 to 194 with its seven reflections and phase 2 rows 193 to 191 with
  // three, so 200 - 7 - 3 = 190 rows lie before the second block.
  EXPECT_EQ(Integrated_Block_Offset(2, 1), 190);
  EXPECT_EQ(hkl(193), (std::array<int, 3>{1, 1, 0}));
  EXPECT_EQ(Decode_Reflection_Code(arrays().IREFS(ri(193))).Phase, 2);
  EXPECT_EQ(hkl(191), (std::array<int, 3>{2, 2, 1}));
}

TEST_F(Int_Test, ReflectionsBelowTheUsersDLimitAreSkipped) {
  job::Phase_Pattern(1, 1).DLIM = 2.3f;  // leaves out d(211) = 2.19 and d(221) = 1.85
  use_fixture("int_f2.int");
  Read_Integrated_Intensities(1, 1);
  ASSERT_FALSE(stopped()) << stop_text();
  // Item 4 is sin(theta)/lambda, from which d = 0.5 divided by the item. The bound of 2.0
  // separates the spacing of 2.19, which must be gone, from none of the kept ones; the exact
  // effect is checked by the count, 7 - 2 = 5.
  for (int r = 200; r > 200 - Nrefl_Int(1, 1); --r) EXPECT_GE(0.5f / REFS(r, 4, 1), 2.0f) << r;
  EXPECT_EQ(Nrefl_Int(1, 1), 5);
}

TEST_F(Int_Test, NoObservedReflectionGivesZeroMeanVariance) {
  // A threshold of a thousand sigmas leaves no reflection observed, so the mean variance would be
  // a division by zero. The reader sets it to 0, says so on the screen and keeps the weighted sum
  // finite.
  job::Phase_Pattern(1, 1).Rmub = 1000.0f;
  job::Pattern(1).Iwg = 1;
  use_fixture("int_f2.int");
  Read_Integrated_Intensities(1, 1);
  ASSERT_FALSE(stopped()) << stop_text();
  EXPECT_EQ(job::Phase_Pattern(1, 1).Nobs_Int, 0);
  EXPECT_EQ(job::Phase_Pattern(1, 1).Mean_Variance_Int, 0.0f);
  EXPECT_TRUE(std::isfinite(job::Phase_Pattern(1, 1).SumF2w_Obs));
  EXPECT_NE(screen().find("the mean variance is set to 0"), std::string::npos);
}

TEST_F(Int_Test, FlippingRatioFormatGetsFiveZeroFields) {
  // Data type 2 in the third line marks flipping ratios, which need five final reals instead of
  // three. The format has none after the code, so all five are added and read as zero, which is
  // why GAM is 0 at the end.
  use_text("flip\n(3i4,2f8.2,i4)\n  0.843   2   0\n   1   1   0    1.20    0.01   1\n   0   0   0\n");
  Read_Integrated_Intensities(1, 1);
  ASSERT_FALSE(stopped()) << stop_text();
  const std::string s = screen();
  EXPECT_NE(s.find(" WARNING: For flipping ratio data the program expect to read 5 final real numbers"), std::string::npos);
  EXPECT_NE(s.find(" WARNING: The format has been changed accordingly to: (3i4,2f8.2,i4,5f8.0)"), std::string::npos) << s;
  // The header's three items: the polarisations of flipping ratios become 1.
  EXPECT_FLOAT_EQ(job::Phase_Pattern(1, 1).Polarp, 1.0f);
  EXPECT_FLOAT_EQ(job::Phase_Pattern(1, 1).Polarm, 1.0f);
  EXPECT_FLOAT_EQ(arrays().GAM(ri(200)), 0.0f);
}

TEST_F(Int_Test, CodesOfPeakClustersAndUnitRatios) {
  // Code 30 stays 30 for peak clusters (ICOD 1); an extinction type 7 is no extinction item.
  use_text("clusters\n(3i4,2f8.2,i4,3f8.2)\n  1.5406   0   2   0.0   0.0   0   7\n  0.0 0.0 0.0\n"
           "   1   1   0  100.00    5.00  30    9.00\n   0   0   0\n");
  Read_Integrated_Intensities(1, 1);
  ASSERT_FALSE(stopped()) << stop_text();
  EXPECT_EQ(arrays().ICOD(ri(200)), 1);
  EXPECT_EQ(job::Phase_Pattern(1, 1).Nobs_Int, 1);  // the code 30 was kept: observed
  // A ratio of 1 is observed only when Rmub sigma <= 0.
  for (float rmub : {0.0f, 1.0f}) {
    SCOPED_TRACE(rmub);
    // With a ratio of 1.0000 and a sigma of 0.0100 the difference from 1 is 0. That passes a
    // threshold of 0 but not one of 1 * 0.01.
    job::Phase_Pattern(1, 1).Rmub = rmub;
    // Empties the block before each read; otherwise the second pass would stack its reflection
    // below the first one's.
    Nrefl_Int(1, 1) = 0;
    use_text("flip\n(3i4,2f8.4,i4,5f8.4)\n  0.843   2   0\n   1   1   0  1.0000  0.0100   1\n   0   0   0\n");
    Read_Integrated_Intensities(1, 1);
    ASSERT_FALSE(stopped()) << stop_text();
    EXPECT_EQ(job::Phase_Pattern(1, 1).Nobs_Int, rmub <= 0.0f ? 1 : 0);
  }
}

// Checks the extinction terms at arguments where the result is easy to work out by hand, and the
// format counter on formats with and without repeat counts.
TEST(Int_Terms, BeckerCoppensAndFormatCounts) {
  EXPECT_FLOAT_EQ(Becker_Coppens_A_Gauss(0.0f), 0.58f);
  EXPECT_FLOAT_EQ(Becker_Coppens_B_Gauss(0.0f), 0.02f);
  EXPECT_FLOAT_EQ(Becker_Coppens_A_Lorentz(0.0f), 0.025f);
  EXPECT_FLOAT_EQ(Becker_Coppens_B_Lorentz(0.0f), 0.0f);
  // The argument is cos(2theta), and 0.0625 is (0.75 - 0.5)^2. The same form at 0 would give 0.15
  // - 0.2*0.5625 = 0.0375, not the 0 expected above, so zero belongs to the other branch.
  EXPECT_FLOAT_EQ(Becker_Coppens_B_Lorentz(0.5f), 0.15f - 0.2f * 0.0625f);
  // Only real fields are counted, with their repeat number and in either letter case: in
  // (3i4,F8.2,2F8.2,i2) these are 1 + 2 = 3.
  const std::pair<const char*, int> formats[] = {
      {"(3i4,2f8.2,i4)", 2}, {"(3i4,2f13.4,i3,4f8.4)", 6}, {"(f8.3)", 1}, {"(3i4,F8.2,2F8.2,i2)", 3}, {"(4i4,2f8.2,i4,3f8.2)", 5}};
  for (const auto& [f, e] : formats) EXPECT_EQ(Format_Real_Count(f), e) << f;
  EXPECT_EQ(Extinction_Model_Name(3), "Becker-Coppens Lorentzian");
  // A type without a model gets a text, not a stop, in line with the reader, which accepts type 7
  // in a header.
  EXPECT_EQ(Extinction_Model_Name(7).substr(0, 7), "Unknown");
}

// The absorption of the peak-cluster factor (neutrons: no polarisation)
// against the numerical integration of a cylinder's transmission
// (cylinder_absorption.tsv), over muR 0 to 10: the two-term form up to
// kTwoTermLimit, the wide-range fit beyond it.
TEST(Int_Terms, PeakClusterAbsorptionFollowsTheCylinderTransmission) {
  const tavelox::test_support::Fixture_Table t(test::kData + "/cylinder_absorption.tsv");
  for (std::size_t i = 0; i < t.size(); ++i) {
    // The tabulated angle is theta, not 2theta, as its direct use in the sine and cosine shows.
    const float mur = static_cast<float>(t.number(i, "mur")), th = static_cast<float>(t.number(i, "theta"));
    const double exact = t.number(i, "exact");
    SCOPED_TRACE(testing::Message() << "muR " << mur << " theta " << th);
    const float s = tavelox::maths::Sin_Deg_sp(th), c = tavelox::maths::Cos_Deg_sp(th);
    // The function returns Lorentz factor and absorption together. With the polarisation argument
    // at zero, multiplying by 2 sin^2(theta) cos(theta) cancels the Lorentz part and leaves the
    // transmission, which must agree within 1.2 percent.
    EXPECT_NEAR(Cluster_Lp_Absorption(1, 0.8f, 0.0f, mur, s * s, c) * 2.0f * s * s * c, exact, 0.012 * exact);
  }
}

// Files that are refused: each stop names the file and, where a line is at fault, the line.
struct Bad_Case {
  const char* name;
  const char* text;
  const char* stop;
  const char* where = "";  // the file and line, in the stop or in the message before it
  std::function<void()> prepare = [] {};
};
void PrintTo(const Bad_Case& c, std::ostream* os) { *os << c.name; }
class Int_Refused : public Int_Test, public ::testing::WithParamInterface<Bad_Case> {};
TEST_P(Int_Refused, StopsNamingTheFileAndLine) {
  // Runs after the fixture's SetUp and before the read, so the case's settings are not overwritten
  // and are in force when the file is opened.
  GetParam().prepare();
  use_text(GetParam().text);
  Read_Integrated_Intensities(1, 1);
  ASSERT_TRUE(stopped());
  EXPECT_NE(stop_text().find(GetParam().stop), std::string::npos) << stop_text();
  // Some stops carry the file and line themselves, others print them on the screen first, so both
  // texts are searched as one.
  EXPECT_NE((stop_text() + screen()).find(GetParam().where), std::string::npos) << screen();
  // The reader must close its input on the way out of a refusal as well, or the unit would still
  // be taken when the next file is to be opened.
  EXPECT_FALSE(tavelox::textio::unit_is_open(kHklUnit));
}
const std::string kHead = "title\n(3i4,2f8.2,i4,3f8.2)\n  1.5406   0   0\n";
INSTANTIATE_TEST_SUITE_P(
    Files, Int_Refused,
    ::testing::Values(
        Bad_Case{"NoFormat", "title\n no format here\n", "Error reading the format item in the integrated intensity file"},
        Bad_Case{"BadHeader", "title\n(3i4,2f8.2,i4,3f8.2)\n  1.5406  zero\n", "job1.int at line 3: the header line"},
        Bad_Case{"UndecodableLine", "title\n(3i4,2f8.2,i4,3f8.2)\n  1.5406   0   0\n   1   1   0  abc\n",
                 "job1.int at line 4: the reflection line cannot be read"},
        Bad_Case{"IndexBeyondTheCode", "title\n(3i4,2f8.2,i4,3f8.2)\n  1.5406   0   0\n 200   1   0  100.00    1.00   1\n",
                 "at line 4: an index beyond +-127"},
        Bad_Case{"AmplitudeWhoseSquareIsBeyondTheRange",
                 "title\n(3i4,2f8.2,i4,3f8.2)\n  1.5406   1   0\n   1   1   0  4.0e12    1.00   1\n",
                 "at line 4: an amplitude whose square, or the square's sigma, is beyond 1e18"},
        Bad_Case{"AmplitudeWhoseSquaresSigmaIsBeyondTheRange",
                 "title\n(3i4,2f8.2,i4,3f8.2)\n  1.5406   1   0\n   1   1   0   1.0e8  1.0e11   1\n",
                 "at line 4: an amplitude whose square, or the square's sigma, is beyond 1e18"},
        Bad_Case{"TimeOfFlightAtZeroAngle",
                 "title\n(3i4,2f8.2,i4,4f8.4)\n  0.0   0   0\n   1   1   0  100.00    1.00   1  1.0000  0.0000  1.0000  1.0000\n",
                 "at line 4: the scattering angle", "", [] { job::Phase_Pattern(1, 1).Jtyp = -1; }},
        Bad_Case{"ExtinctionOutsideTheSphere",
                 "title\n(3i4,2f8.2,i4,3f8.2)\n 20.0   0   0   0.0   0.0   0   1\n   2   2   1  100.00    1.00   1\n",
                 "at line 4: sin(theta)"},
        Bad_Case{"WrongVectorCount", "title\n(4i4,2f8.2,i4,3f8.2)\n  1.5   0   0\n   2\n", " Wrong number of k-vectors!!", "job1.int at line 4",
                 [] { job::Phase(1).Nvk = 1; }},
        Bad_Case{"UnreadableVector", "title\n(4i4,2f8.2,i4,3f8.2)\n  1.5   0   0\n   1\n   1  x  y  z\n",
                 " Error reading the k-vectors!!", "job1.int at line 5", [] { job::Phase(1).Nvk = 1; }},
        Bad_Case{"VectorNumberOfNoVector",
                 "title\n(4i4,2f8.2,i4,3f8.2)\n  1.5   0   0\n   1\n   1 0.5 0 0\n   1   1   0   3  100.00    1.00   1\n",
                 "at line 6: k-vector number 3", "", [] { job::Phase(1).Nvk = 1; }},
        Bad_Case{"ZeroReflections", "title\n(3i4,2f8.2,i4,3f8.2)\n  1.5406   0   0\n   0   0   0\n", " Zero reflections!!", "job1.int at line 4"},
        Bad_Case{"TooMany",
                 "title\n(3i4,2f8.2,i4,3f8.2)\n  1.5406   0   0\n   1   1   0    1.00    1.00   1\n   1   1   1    1.00    1.00   1\n",
                 " Too many reflections", "job1.int at line 5", [] { job::Job().Sizes.MaxREFLX = 1; }},
        Bad_Case{"BeckerCoppensWithoutMosaicTerm", "title\n(3i4,2f8.2,i4,3f8.2)\n  1.5406   0   0\n",
                 "needs Ext2 > 0", "", [] { job::Phase(1).Ext_Model = 3; }}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace refine::reflections
