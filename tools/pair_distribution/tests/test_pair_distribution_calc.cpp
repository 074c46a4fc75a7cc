// Pairolin's calculation: G(r) against an independent computation (python3-
// cctbx for the cell atoms, python3-ase neighbour lists for the pairs; see
// scripts/pair_distribution/make_pdf_reference.py; for the trigonal and
// triclinic cells with the width, damping and scale options a brute-force sum
// over a box of cells, scripts/pair_distribution/make_pdf_options_reference.py),
// the Ni and NaCl values that follow from coordination numbers and scattering
// powers, the Qmax cut against numpy.fft, damping, the Rcut edge, ranges cut
// at both ends, pairs without width, the pair codes and histogram groups, and
// the time units.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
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
#include "tools/pair_distribution/pair_distribution.h"
#include "tools/pair_distribution/tests/test_pair_distribution_support.h"

namespace test_pair_distribution_calc {

namespace pd = tools::pair_distribution;
namespace tx = tavelox::textio;
namespace sio = tavelox::structure_io;

double g_fixed_cpu = 0.0;
double fixed_cpu() { return g_fixed_cpu; }

void reset_all() {
  test_pair_distribution::reset_job_and_library();
  pd::Set_CPU_Clock(&fixed_cpu);
  g_fixed_cpu = 0.0;
}
const bool kCalcReset = tavelox::test_support::register_reset(&reset_all);

constexpr int kListing = 61;
constexpr int kConsole = 62;
const std::string kData = TAVELOX_TEST_DATA;

// Reads data/<name>.tvl and sets up its scattering and range as the program does.
void load(const std::string& name) {
  reset_all();
  pd::PDF_Job_Data.Pdf_Out_Unit = kListing;
  pd::PDF_Job_Data.Console_Unit = kConsole;
  tx::open_unit_capture(kListing);
  tx::open_unit_capture(kConsole);
  bool ok = false;
  pd::Read_PDF_Input(kData + "/" + name, "TVL", ok);
  ASSERT_TRUE(ok) << sio::FileFormats_Error_Text.trimmed();
  pd::Set_PDF_Scattering(ok);
  ASSERT_TRUE(ok) << sio::FileFormats_Error_Text.trimmed();
  ASSERT_GE(pd::Set_PDF_Range(pd::PDF_Job_Data.Pdf_Patterns[0]), 1);
  pd::PDF_Job_Data.Pdf_Phases[0].Pair_File_Given = true;
}

pd::PDF_Pattern& pattern() { return pd::PDF_Job_Data.Pdf_Patterns[0]; }

const std::vector<float>& compute() {
  bool ok = false;
  pd::Compute_Phase_PDF(1, 1, pattern(), ok);
  EXPECT_TRUE(ok) << sio::FileFormats_Error_Text.trimmed();
  return pattern().G_Calc;
}

struct Curve {
  std::vector<double> r, g;
};

Curve reference(const std::string& file) {
  Curve c;
  std::ifstream in(kData + "/" + file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    double r = 0, g = 0;
    s >> r >> g;
    c.r.push_back(r);
    c.g.push_back(g);
  }
  return c;
}

double max_abs(const std::vector<double>& v) {
  double m = 0;
  for (double x : v) m = std::max(m, std::fabs(x));
  return m;
}

// Largest |G - reference| relative to the largest |reference|.
double relative_difference(const std::vector<float>& g, const Curve& ref) {
  EXPECT_EQ(g.size(), ref.g.size());
  double d = 0;
  for (std::size_t i = 0; i < std::min(g.size(), ref.g.size()); ++i)
    d = std::max(d, std::fabs(static_cast<double>(g[i]) - ref.g[i]));
  return d / max_abs(ref.g);
}

// The integral of r (G + 4 pi rho0 r) over [a, b]: the weighted number of
// neighbours of a shell.
double shell_area(const std::vector<float>& g, double a, double b) {
  const pd::PDF_Pattern& p = pattern();
  const double rho = pd::PDF_Job_Data.Pdf_Phases[0].Number_Density;
  double s = 0;
  for (std::size_t i = 0; i < g.size(); ++i) {
    const double r = p.R_Values[i];
    if (r >= a && r <= b) s += r * (g[i] + 4.0 * M_PI * rho * r) * p.Dr;
  }
  return s;
}

// ---------------------------------------------------------------------------

struct Reference_Case {
  const char* name;
  const char* file;
};

std::ostream& operator<<(std::ostream& o, const Reference_Case& c) { return o << c.name; }

class PdfReference : public ::testing::TestWithParam<Reference_Case> {};

TEST_P(PdfReference, EqualsTheIndependentComputation) {
  load(std::string("pdf_") + GetParam().name);
  const std::vector<float>& g = compute();
  EXPECT_LE(relative_difference(g, reference(GetParam().file)), 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Structures, PdfReference,
                         ::testing::Values(Reference_Case{"ni", "pdf_ni_reference.tsv"},
                                           Reference_Case{"ni_super", "pdf_ni_reference.tsv"},
                                           Reference_Case{"nacl_x", "pdf_nacl_x_reference.tsv"},
                                           Reference_Case{"nacl_n", "pdf_nacl_n_reference.tsv"},
                                           Reference_Case{"nacl_partial", "pdf_nacl_partial_reference.tsv"},
                                           Reference_Case{"catio3", "pdf_catio3_reference.tsv"},
                                           Reference_Case{"trigonal_aniso", "pdf_trigonal_aniso_reference.tsv"},
                                           Reference_Case{"triclinic_widths", "pdf_triclinic_widths_reference.tsv"}),
                         [](const ::testing::TestParamInfo<Reference_Case>& p) { return std::string(p.param.name); });

TEST(PdfValues, NickelShellSlopeAndWidth) {
  load("pdf_ni");
  const std::vector<float>& g = compute();
  // Twelve neighbours at a / sqrt(2) = 2.4918 A.
  EXPECT_NEAR(shell_area(g, 1.9, 3.0), 12.0, 2e-3);
  std::size_t peak = 0;
  for (std::size_t i = 0; i < g.size() && pattern().R_Values[i] < 3.0f; ++i)
    if (g[i] > g[peak]) peak = i;
  EXPECT_NEAR(pattern().R_Values[peak], 2.4918f, 0.005f);
  // Below the first shell G is the density line -4 pi rho0 r, rho0 = 4 / a^3.
  const std::size_t below = 100;  // r = 1.1
  EXPECT_NEAR(g[below] / pattern().R_Values[below], -1.14861, 1e-4);
  // B = 0.5 for both atoms: sigma^2 = 1 / (8 pi^2), FWHM 0.2650 A.
  ASSERT_GE(pd::Pairs_PDF.Kinds.size(), 1u);
  EXPECT_NEAR(pd::Pairs_PDF.Kinds[0].Fwhm[0], 0.2650f, 1e-4f);
  EXPECT_NEAR(pd::Pairs_PDF.Kinds[0].Rij[0], 2.4918f, 1e-4f);
  EXPECT_EQ(pd::Pairs_PDF.Kinds[0].Mult_Sum[0], 48);  // 12 neighbours of each of the 4 sites
}

TEST(PdfValues, RockSaltFirstShellByScatteringPower) {
  load("pdf_nacl_x");
  const std::vector<float>& g = compute();
  // Six unlike neighbours weighted Z_Na Z_Cl / <Z>^2 = 187 / 196.
  EXPECT_NEAR(shell_area(g, 2.1, 3.45), 6.0 * 187.0 / 196.0, 2e-3);
}

// SrTiO3 (neutrons) with the occupancies of the library's structure files,
// 1/48, 1/48 and 3/48 in Pm-3m. The values are an independent sum, computed
// once with numpy over the cell atoms of python3-cctbx 2022.9's expansion and a
// box of cells: each pair a Gaussian of FWHM 2.35482 sqrt(e.(U_i + U_j).e) and
// weight b_i b_j / <b>^2 (b of 0.702, -0.3438 and 0.5803), over N r, minus
// 4 pi rho0 r with rho0 = 5 / a^3. Read as site fractions the occupancies gave
// Sr0.021Ti0.021O0.188 and G(3.00) = -0.053.
TEST(PdfValues, StrontiumTitanateSitesMultOverM) {
  load("pdf_srtio3");
  EXPECT_EQ(pd::PDF_Job_Data.Pdf_Phases[0].Chem_Formula.trimmed(), "Sr1.000Ti1.000O3.000");
  const std::vector<float>& g = compute();
  struct Point {
    double r, g;
  };
  for (const Point& p : {Point{1.95, -7.3603}, Point{2.76, 22.9804}, Point{3.00, -0.7788}, Point{3.90, 6.0790},
                         Point{5.52, 8.5019}, Point{8.00, -15.6463}}) {
    SCOPED_TRACE(p.r);
    const auto i = static_cast<std::size_t>(std::lround((p.r - 1.0) / 0.01));
    ASSERT_LT(i, g.size());
    EXPECT_NEAR(pattern().R_Values[i], p.r, 1e-4);
    EXPECT_NEAR(g[i], p.g, 5e-4);
  }
}

// The standard G of a partly occupied crystal swings about zero at large r.
TEST(PdfValues, PartialOccupancyOscillatesAboutZero) {
  load("pdf_nacl_partial");
  const std::vector<float>& g = compute();
  double mean = 0;
  int n = 0;
  for (std::size_t i = 0; i < g.size(); ++i)
    if (pattern().R_Values[i] >= 10.0f) {
      mean += g[i];
      ++n;
    }
  ASSERT_GT(n, 0);
  EXPECT_LT(std::fabs(mean / n), 0.1);
}

TEST(PdfValues, SupercellGivesTheCellsCurve) {
  load("pdf_ni");
  const std::vector<float> small = compute();
  load("pdf_ni_super");
  const std::vector<float>& big = compute();
  ASSERT_EQ(small.size(), big.size());
  double d = 0, m = 0;
  for (std::size_t i = 0; i < small.size(); ++i) {
    d = std::max(d, static_cast<double>(std::fabs(small[i] - big[i])));
    m = std::max(m, static_cast<double>(std::fabs(small[i])));
  }
  EXPECT_LE(d, 1e-5 * m);
}

// Positions given to four decimals (0.3333 0.6667 for 1/3 2/3, as files
// write them): the images of a special site are still one atom, and the
// curve is that of the exact positions.
TEST(PdfValues, SpecialSitesGivenToFourDecimalsAreOneAtomEach) {
  load("pdf_zincite_iso");
  const std::vector<float> exact = compute();
  load("pdf_zincite_four_decimals");
  const std::vector<float>& four = compute();
  ASSERT_EQ(exact.size(), four.size());
  double d = 0, m = 0;
  for (std::size_t i = 0; i < exact.size(); ++i) {
    d = std::max(d, static_cast<double>(std::fabs(exact[i] - four[i])));
    m = std::max(m, static_cast<double>(std::fabs(exact[i])));
  }
  EXPECT_LE(d, 2e-3 * m);
}

TEST(PdfTermination, QmaxCutEqualsTheOrthonormalTransform) {
  load("pdf_ni");
  pattern().Qmax = 25.0f;
  pattern().Qmax_Cut = true;
  const std::vector<float>& g = compute();
  EXPECT_LE(relative_difference(g, reference("pdf_ni_qmax_reference.tsv")), 1e-4);
}

TEST(PdfTermination, QmaxBeyondTheGridChangesNothing) {
  load("pdf_ni");
  const std::vector<float> plain = compute();
  // m >= Npts + 1: no component is cleared.
  pattern().Qmax = 1000.0f;
  pattern().Qmax_Cut = true;
  const std::vector<float>& cut = compute();
  for (std::size_t i = 0; i < plain.size(); i += 50) EXPECT_NEAR(cut[i], plain[i], 1e-4f) << "point " << i;
}

TEST(PdfShape, DampingAtTwentyAngstrom) {
  load("pdf_ni");
  const std::vector<float> plain = compute();
  pattern().Damp = 0.05f;
  const std::vector<float>& damped = compute();
  const std::size_t last = plain.size() - 1;  // r = 20
  ASSERT_FLOAT_EQ(pattern().R_Values[last], 20.0f);
  EXPECT_NEAR(damped[last] / plain[last], 0.6065, 1e-4);
}

TEST(PdfShape, RcutScalesWidthsBelowItOnly) {
  load("pdf_ni");
  pd::PDF_Phase_Type& ph = pd::PDF_Job_Data.Pdf_Phases[0];
  compute();
  const float first = pd::Pairs_PDF.Kinds[0].Rij[0];
  const float w = pd::Pairs_PDF.Kinds[0].Fwhm[0];
  ph.Sratio = 0.5f;
  ph.Rcut = first + 0.01f;  // the first shell lies below Rcut
  compute();
  EXPECT_NEAR(pd::Pairs_PDF.Kinds[0].Fwhm[0], 0.5f * w, 1e-6f);
  EXPECT_NEAR(pd::Pairs_PDF.Kinds[0].Fwhm[1], w, 1e-6f);
  ph.Rcut = first - 0.01f;
  compute();
  EXPECT_NEAR(pd::Pairs_PDF.Kinds[0].Fwhm[0], w, 1e-6f);
}

// A range that starts or ends inside a peak gives the full range's values
// there: pairs between r_lo and Rmin still add their tails.
TEST(PdfShape, RangesCutInsidePeaksKeepTheirValues) {
  load("pdf_ni");
  const std::vector<float> full = compute();
  const std::vector<float> r_full = pattern().R_Values;
  for (const auto& [rmin, rmax] : {std::pair{2.45f, 6.0f}, std::pair{1.0f, 2.52f}}) {
    SCOPED_TRACE(rmin);
    load("pdf_ni");
    pattern().Rmin = rmin;
    pattern().Rmax = rmax;
    ASSERT_GE(pd::Set_PDF_Range(pattern()), 1);
    const std::vector<float>& part = compute();
    for (std::size_t q : {std::size_t{0}, part.size() - 1}) {
      const auto k = static_cast<std::size_t>(std::lround((pattern().R_Values[q] - r_full[0]) / 0.01f));
      EXPECT_NEAR(part[q], full[k], 1e-4f * 20.0f) << "point " << q;
    }
  }
}

// A pair without width puts its whole weight at the nearest point.
TEST(PdfShape, PairOfZeroWidthIsOnePoint) {
  load("pdf_ni");
  for (auto* list : {&pd::PDF_Job_Data.Phase_Atoms[0], &pd::PDF_Job_Data.Cell_Atoms[0]})
    for (auto& a : list->Atom) {
      a.ThType = "aniso";
      a.U = {};
    }
  const std::vector<float>& g = compute();
  for (float v : g) ASSERT_TRUE(std::isfinite(v));
  const std::size_t q = 239;  // r = 2.49, nearest to 2.4918
  const double r = pattern().R_Values[q];
  const double rho = pd::PDF_Job_Data.Pdf_Phases[0].Number_Density;
  // 4 sites x 12 neighbours, weight 1, over 4 atoms.
  EXPECT_NEAR(g[q], 48.0 / 0.01 / 4.0 / r - 4.0 * M_PI * rho * r, 1e-2);
  EXPECT_NEAR(g[q + 1], -4.0 * M_PI * rho * pattern().R_Values[q + 1], 1e-4);
}

TEST(PdfCodes, PackedFieldsAndTheirLimits) {
  const std::vector<int> a{5, 1023, 1024}, b{2, 1023, 0}, c{17, (1 << 20) - 1, 0}, d{3, (1 << 14) - 1, 0};
  std::vector<long long> codes(3);
  pd::Pack_Pair_Codes(codes, a, b, c, d);
  EXPECT_EQ(codes[0], 5LL + 2LL * 1024 + 17LL * 1048576 + 3LL * 1099511627776LL);
  EXPECT_EQ(codes[1], (1LL << 54) - 1);  // every field full, nothing above bit 53
  EXPECT_EQ(codes[2], 0LL);              // 1024 keeps its low 10 bits only: why lists that long are refused
}

TEST(PdfCodes, LongAtomListsAreRefusedBeforeTheSum) {
  load("pdf_ni");
  auto& cell_atoms = pd::PDF_Job_Data.Cell_Atoms[0];
  const auto one = cell_atoms.Atom[0];
  cell_atoms.Atom.assign(1024, one);
  cell_atoms.Num_Atoms = 1024;
  bool ok = true;
  pd::Compute_Phase_PDF(1, 1, pattern(), ok);
  EXPECT_FALSE(ok);
  EXPECT_NE(std::string(sio::FileFormats_Error_Text.trimmed()).find("pair codes hold at most 1023"), std::string::npos);
}

struct Group_Case {
  const char* name;
  std::vector<float> distances;  // all of kind 1
  std::vector<float> rij;
  std::vector<int> mult;
};

std::ostream& operator<<(std::ostream& o, const Group_Case& c) { return o << c.name; }

class PdfGroups : public ::testing::TestWithParam<Group_Case> {};

TEST_P(PdfGroups, DistancesGroupFromTheirFirstPair) {
  pd::Pairs_PDF = {};
  pd::PDF_Pair_List pairs;
  int j = 0;
  for (float d : GetParam().distances) pairs.add(1, d, 2, 1, ++j, 0.1f, 1);
  bool ok = false;
  pd::Build_Pairs_Histogram(pairs, 2, 0.01f, true, ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(pd::Pairs_PDF.N_Kinds, 2);
  const pd::Pair_Kind_Type& k1 = pd::Pairs_PDF.Kinds[0];
  EXPECT_EQ(k1.Num_Dist, static_cast<int>(GetParam().rij.size()));
  ASSERT_EQ(k1.Rij.size(), GetParam().rij.size());
  for (std::size_t g = 0; g < k1.Rij.size(); ++g) {
    EXPECT_FLOAT_EQ(k1.Rij[g], GetParam().rij[g]);
    EXPECT_EQ(k1.Mult_Sum[g], GetParam().mult[g]);
  }
  // The second kind has no pair: no group and empty arrays.
  EXPECT_EQ(pd::Pairs_PDF.Kinds[1].Num_Dist, 0);
  EXPECT_TRUE(pd::Pairs_PDF.Kinds[1].Rij.empty());
  EXPECT_EQ(pd::Pairs_PDF.Pair_Codes.size(), GetParam().distances.size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PdfGroups,
    ::testing::Values(Group_Case{"within_half_a_step", {2.00004f, 2.00012f}, {2.0f}, {4}},
                      Group_Case{"measured_from_the_first_pair", {2.0f, 2.0049f, 2.0098f}, {2.0f, 2.0098f}, {4, 2}},
                      Group_Case{"sorted_first", {3.0f, 1.5f, 3.00001f}, {1.5f, 3.0f}, {2, 4}},
                      Group_Case{"no_pair", {}, {}, {}}),
    [](const ::testing::TestParamInfo<Group_Case>& p) { return std::string(p.param.name); });

// The pairs of many kinds come interleaved, as the loops over the atoms
// form them (pair j of kind j mod (K + 2), of distance 1 + j mod 3 A);
// kinds out of range (0 and K + 1) belong to no group. Every kind
// gets its own three groups, in order, with the multiplicities of its own
// pairs, and the list of 16,383 kinds of 1,048,640 pairs is grouped at
// once (each kind had read the whole list again: some ten seconds).
TEST(PdfGroups, ManyKindsEachTakeTheirOwnPairs) {
  pd::Pairs_PDF = {};
  constexpr int kKinds = 16383, kRounds = 64;
  pd::PDF_Pair_List pairs;
  int j = 0;
  for (int round = 0; round < kRounds; ++round)
    for (int k = 0; k <= kKinds + 1; ++k, ++j)
      pairs.add(k, 1.0f + static_cast<float>(j % 3), 1 + round % 2, 1, 1, 0.1f, 1);
  bool ok = false;
  const auto from = std::chrono::steady_clock::now();
  pd::Build_Pairs_Histogram(pairs, kKinds, 0.01f, true, ok);
  EXPECT_LT(std::chrono::steady_clock::now() - from, std::chrono::seconds(5));
  ASSERT_TRUE(ok);
  ASSERT_EQ(pd::Pairs_PDF.Kinds.size(), static_cast<std::size_t>(kKinds));
  for (int k = 1; k <= kKinds; ++k) {
    const pd::Pair_Kind_Type& rec = pd::Pairs_PDF.Kinds[static_cast<std::size_t>(k - 1)];
    // Pair j of kind k has j = round * (K + 2) + k, distance 1 + j mod 3.
    std::array<int, 3> mult{};
    for (int round = 0; round < kRounds; ++round)
      mult[static_cast<std::size_t>((round * (kKinds + 2) + k) % 3)] += 1 + round % 2;
    std::vector<float> rij;
    std::vector<int> sums;
    for (int d = 0; d < 3; ++d)
      if (mult[static_cast<std::size_t>(d)] > 0) {
        rij.push_back(1.0f + static_cast<float>(d));
        sums.push_back(mult[static_cast<std::size_t>(d)]);
      }
    ASSERT_EQ(rec.Rij, rij) << "kind " << k;
    ASSERT_EQ(rec.Mult_Sum, sums) << "kind " << k;
  }
}

TEST(PdfCodes, EqualDistancesKeepTheOrderFound) {
  pd::PDF_Pair_List pairs;
  for (int j = 1; j <= 40; ++j) pairs.add(1, 2.5f, 1, 1, j, 0.1f, 1);
  bool ok = false;
  pd::Build_Pairs_Histogram(pairs, 1, 0.01f, false, ok);
  ASSERT_EQ(pd::Pairs_PDF.Pair_Codes.size(), 40u);
  for (int j = 1; j <= 40; ++j) EXPECT_EQ(pd::Pairs_PDF.Pair_Codes[static_cast<std::size_t>(j - 1)] & 1023, j);
}

TEST(PdfTime, UnitsByTheRoundedTime) {
  struct Case {
    float t;
    float shown;
    const char* unit;
  };
  for (const Case& c : {Case{59.4f, 59.4f, " seconds"}, Case{59.6f, 0.9933f, " minutes"},
                        Case{3600.4f, 60.0067f, " minutes"}, Case{3600.6f, 1.0002f, " hours  "}}) {
    SCOPED_TRACE(c.t);
    float factor = 0;
    std::string unit;
    pd::Set_Time_Units(c.t, factor, unit);
    EXPECT_NEAR(c.t * factor, c.shown, 1e-4f);
    EXPECT_EQ(unit, c.unit);
  }
}

TEST(PdfRange, DefaultsAndPointCounts) {
  struct Case {
    float rmin, rmax, dr;
    int n;
    float rmin_after, rmax_after, dr_after;
  };
  for (const Case& c : {Case{0.0f, 20.0f, 0.01f, 1991, 0.1f, 20.0f, 0.01f}, Case{0.5f, 1.0f, 0.01f, 1951, 0.5f, 20.0f, 0.01f},
                        Case{1.0f, 5.0f, 0.001f, 401, 1.0f, 5.0f, 0.01f}, Case{6.0f, 5.0f, 0.01f, -99, 6.0f, 5.0f, 0.01f}}) {
    SCOPED_TRACE(c.n);
    pd::PDF_Pattern p;
    p.Rmin = c.rmin;
    p.Rmax = c.rmax;
    p.Dr = c.dr;
    EXPECT_EQ(pd::Set_PDF_Range(p), c.n);
    EXPECT_FLOAT_EQ(p.Rmin, c.rmin_after);
    EXPECT_FLOAT_EQ(p.Rmax, c.rmax_after);
    EXPECT_FLOAT_EQ(p.Dr, c.dr_after);
    if (c.n >= 1) {
      ASSERT_EQ(p.R_Values.size(), static_cast<std::size_t>(c.n));
      EXPECT_NEAR(p.R_Values.back(), c.rmax_after, 1e-4f);
    } else {
      EXPECT_TRUE(p.R_Values.empty());
    }
  }
}

}  // namespace test_pair_distribution_calc
