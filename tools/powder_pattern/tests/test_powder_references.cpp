// SrTiO3 against independent programs: |F| and phase of every reflection
// against cctbx's direct summation (neutrons, and X-rays with f' and f''),
// X-ray |F| without anomalous terms against gemmi, and the 2theta of every
// reflection against pymatgen's diffraction calculator
// (scripts/powder_pattern/make_srtio3_references.py); a monoclinic and a
// trigonal structure's reflections, multiplicities and whole pattern against
// an explicit sum of our own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <filesystem>
#include <functional>
#include <numbers>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "crystal/atoms.h"
#include "crystal/reflections.h"
#include "patterns/patterns.h"
#include "powder_pattern/powder_core.h"
#include "powder_pattern/powder_supercell.h"
#include "spacegroups/symmetry_record.h"
#include "structure_factors/sfac.h"
#include "structure_io/structure_io.h"

namespace {

namespace pw = tavelox::powder_pattern;
namespace sf = tavelox::structure_factors;
using tavelox::Vec3;

struct SrTiO3Reference {
  std::array<int, 3> h;
  double fn, phase_n, fx, phase_x, fx_gemmi;
};

struct SrTiO3Peak {
  std::array<int, 3> h;
  double two_theta;
};

#include "powder_srtio3_reference.inc"

double phase_gap(double a, double b) {
  double d = std::fmod(std::fabs(a - b), 360.0);
  return std::min(d, 360.0 - d);
}

class PowderReference : public ::testing::Test {
 protected:
  void SetUp() override {
    sf::Reset_Sfac();
    tavelox::structure_io::Reset_Structure_IO();
    tavelox::symmetry::Reset_Symmetry_State();
    tavelox::atoms::Reset_Atoms();
    tavelox::reflections::Reset_Reflections();
    dir_ = std::filesystem::temp_directory_path() /
           ("pwref" + std::to_string(std::hash<std::string>{}(
                          ::testing::UnitTest::GetInstance()->current_test_info()->name()) %
                      1000000007u));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    pw::Set_Default_Conditions(job_);
    const std::string file = (dir_ / "SrTiO3_Template.tvl").string();
    std::string msg;
    ASSERT_TRUE(pw::Write_Text_File(file, pw::Job_Template_Lines(job_.PPC, "x.dat"), msg)) << msg;
    job_.File_Name = file;
    ASSERT_TRUE(pw::Read_Job_File(job_, msg)) << msg;
    // The structure of the references: every site fully occupied, which is
    // what the undisplaced 1x1x1 supercell (P 1, Occ 1) holds.
    job_.Supercell = true;
    job_.N = {1, 1, 1};
    job_.Box_Side = 0.0f;
    job_.PPC.Smax = 0.2f;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::complex<float> structure_factor(const pw::Powder_Calculation& calc, const std::array<int, 3>& h,
                                       const char* rad) {
    float s2 = 0.0f;
    std::complex<float> F{};
    const Vec3<int> H{h[0], h[1], h[2]};
    const float s = tavelox::reflections::SinTheta_Over_Lambda_I(H, calc.Cell);
    sf::Compute_SF_Of_Reflection("P", rad, H, s * s, calc.Atoms, calc.Spg, s2, {}, &F);
    EXPECT_NEAR(std::abs(F), std::sqrt(s2), 1e-5f * std::sqrt(s2) + 1e-6f);
    return F;
  }

  std::filesystem::path dir_;
  pw::Powder_Job job_;
};

TEST_F(PowderReference, NeutronStructureFactorsAgreeWithCctbx) {
  job_.PPC.Job = 1;
  pw::Powder_Calculation calc;
  std::string msg;
  ASSERT_TRUE(pw::Calculate_Structure(job_, calc, msg)) << msg;
  for (const SrTiO3Reference& r : kSrTiO3Reference) {
    SCOPED_TRACE(std::to_string(r.h[0]) + " " + std::to_string(r.h[1]) + " " + std::to_string(r.h[2]));
    const std::complex<float> F = structure_factor(calc, r.h, "N");
    EXPECT_NEAR(std::abs(F), r.fn, 1e-4 * r.fn + 1e-6);
    EXPECT_LT(phase_gap(std::arg(F) * 180.0 / std::numbers::pi, r.phase_n), 0.01);
  }
}

TEST_F(PowderReference, XrayStructureFactorsAtLambdaAgreeWithCctbx) {
  job_.PPC.Job = 0;
  job_.PPC.Lambda = 1.56f;
  pw::Powder_Calculation calc;
  std::string msg;
  ASSERT_TRUE(pw::Calculate_Structure(job_, calc, msg)) << msg;
  for (const SrTiO3Reference& r : kSrTiO3Reference) {
    SCOPED_TRACE(std::to_string(r.h[0]) + " " + std::to_string(r.h[1]) + " " + std::to_string(r.h[2]));
    const std::complex<float> F = structure_factor(calc, r.h, "X");
    EXPECT_NEAR(std::abs(F), r.fx, 1e-4 * r.fx);
    EXPECT_LT(phase_gap(std::arg(F) * 180.0 / std::numbers::pi, r.phase_x), 0.01);
  }
}

TEST_F(PowderReference, XrayStructureFactorsWithoutAnomalousTermsAgreeWithGemmi) {
  job_.PPC.Job = 0;
  pw::Powder_Calculation calc;
  std::string msg;
  ASSERT_TRUE(pw::Calculate_Structure(job_, calc, msg)) << msg;
  sf::Set_Form_Factor_Tables(calc.Atoms, "XRA");  // no wavelength: no f', f''
  ASSERT_FALSE(sf::Sfac_Error) << sf::Sfac_Error_Text.trimmed();
  for (const SrTiO3Reference& r : kSrTiO3Reference) {
    SCOPED_TRACE(std::to_string(r.h[0]) + " " + std::to_string(r.h[1]) + " " + std::to_string(r.h[2]));
    EXPECT_NEAR(std::abs(structure_factor(calc, r.h, "X")), r.fx_gemmi, 1e-4 * r.fx_gemmi);
  }
}

// The template as it stands, in P m -3 m without the supercell: its
// occupancies (the library's occupation x Mult/M) give the structure factors
// of the fully occupied structure, for either radiation.
TEST_F(PowderReference, TemplateWithoutSupercellAgreesWithCctbx) {
  struct Radiation {
    int job;
    const char* letter;
  };
  for (const Radiation rad : {Radiation{1, "N"}, Radiation{0, "X"}}) {
    SCOPED_TRACE(rad.letter);
    job_.Supercell = false;
    job_.PPC.Job = rad.job;
    job_.PPC.Lambda = 1.56f;
    pw::Powder_Calculation calc;
    std::string msg;
    ASSERT_TRUE(pw::Calculate_Structure(job_, calc, msg)) << msg;
    ASSERT_EQ(calc.Spg.Multiplicity, 48);
    for (const SrTiO3Reference& r : kSrTiO3Reference) {
      SCOPED_TRACE(std::to_string(r.h[0]) + " " + std::to_string(r.h[1]) + " " + std::to_string(r.h[2]));
      const double f = rad.job == 1 ? r.fn : r.fx;
      const double phase = rad.job == 1 ? r.phase_n : r.phase_x;
      const std::complex<float> F = structure_factor(calc, r.h, rad.letter);
      EXPECT_NEAR(std::abs(F), f, 1e-4 * f + 1e-6);
      EXPECT_LT(phase_gap(std::arg(F) * 180.0 / std::numbers::pi, phase), 0.01);
    }
  }
}

TEST_F(PowderReference, PeakPositionsAgreeWithPymatgen) {
  job_.Supercell = false;
  job_.PPC.Lambda = 1.56f;
  job_.PPC.Smax = pw::Smax_For_Range(140.0f, 1.56f);
  pw::Powder_Calculation calc;
  std::string msg;
  ASSERT_TRUE(pw::Calculate_Structure(job_, calc, msg)) << msg;
  auto family = [](std::array<int, 3> h) {
    for (int& v : h) v = std::abs(v);
    std::sort(h.begin(), h.end());
    return h;
  };
  std::vector<std::pair<std::array<int, 3>, double>> ours;
  for (const auto& rf : calc.Refl.Ref) {
    const double tth = 2.0 * std::asin(static_cast<double>(rf.S) * 1.56) * 180.0 / std::numbers::pi;
    if (tth <= 140.0) ours.emplace_back(family({rf.H[0], rf.H[1], rf.H[2]}), tth);
  }
  // Every reflection lies at one of pymatgen's peaks (which lists one peak
  // per angle: 3 0 0 and 2 2 1 share theirs) ...
  for (const auto& [f, tth] : ours) {
    SCOPED_TRACE(std::to_string(f[0]) + " " + std::to_string(f[1]) + " " + std::to_string(f[2]));
    double gap = 1e9;
    for (const SrTiO3Peak& p : kSrTiO3Peaks) gap = std::min(gap, std::fabs(p.two_theta - tth));
    EXPECT_LT(gap, 2e-3);
  }
  // ... and every peak of pymatgen's has a reflection of its family there.
  for (const SrTiO3Peak& p : kSrTiO3Peaks) {
    SCOPED_TRACE(std::to_string(p.h[0]) + " " + std::to_string(p.h[1]) + " " + std::to_string(p.h[2]));
    const bool found = std::any_of(ours.begin(), ours.end(), [&](const auto& o) {
      return o.first == family(p.h) && std::fabs(o.second - p.two_theta) < 2e-3;
    });
    EXPECT_TRUE(found);
  }
}

// Two structures beyond the cubic template, each job read from its file and
// calculated as the program does:
// - a monoclinic P 1 21/c 1 cell (a 5.1, b 7.3, c 8.2 A, beta 105.3) with Zn
//   and O on general positions (O occupied 0.7) and S on 2a, neutrons at
//   1.8 A;
// - corundum, R -3 c in hexagonal axes (a 4.7602, c 12.9933 A), X-rays at
//   1.5406 A with the f', f'' of the Cu K-alpha1 column.
// The expected values were computed once by a numpy script of our own, with
// gemmi 0.5.7 for the operators and its neutron92 lengths and it92 form
// factors: |F| as the explicit sum over every atom of the cell (Friedel mean),
// multiplicities by brute force over the Laue group and Friedel pairs, and
// the pattern from the reference reflections as the written profile sum
// (Lorentz factor 0.5/(cos theta sin^2 theta), TCH pseudo-Voigt, Scale =
// 1/V, windows of 25 to 90 FWHM).
struct ListedReflection {
  std::array<int, 3> h;
  int mult;
  double s, f;
};

struct PatternPoint {
  double two_theta, y;
};

struct StructureCase {
  const char* name;
  std::vector<std::string> lines;
  int mult_sum;  // every non-absent hkl of the sphere to Smax
  std::vector<ListedReflection> reflections;
  double y_max;
  std::vector<PatternPoint> points;
};
void PrintTo(const StructureCase& c, std::ostream* os) { *os << c.name; }

std::vector<StructureCase> structure_cases() {
  return {
      {"monoclinic_neutrons",
       {"Title  monoclinic", "Cell     5.1000    7.3000    8.2000     90.00    105.30     90.00", "Spgr P 1 21/c 1",
        "Jobtype   Neutrons", "Lambda      1.80000",
        "UVWX         0.05000       -0.03000        0.10000        0.02000",
        "Pattern         5.00        0.02      130.00", "Backgd       20.000", "Size_LG    1500.00   2500.00",
        "Atom Zn       Zn        0.23000       0.11000        0.37000     0.6000    1.000000",
        "Atom O1       O         0.61000       0.42000        0.13000     0.8000    0.700000",
        "Atom S        S         0.00000       0.00000        0.00000     0.5000    0.500000"},
       1344,
       {{{1, 0, 0}, 2, 0.101642, 0.39219},
        {{0, 1, 1}, 4, 0.093207, 1.59316},
        {{-1, 1, 1}, 4, 0.125011, 3.06551},
        {{0, 2, 0}, 2, 0.136986, 1.84271},
        {{-1, 0, 2}, 2, 0.139765, 2.61748},
        {{1, 0, 2}, 2, 0.181929, 3.83114},
        {{2, 1, 0}, 4, 0.214512, 1.09147},
        {{-2, 1, 3}, 4, 0.248266, 1.09245},
        {{0, 4, 0}, 2, 0.273973, 2.12250},
        {{3, 2, -1}, 4, 0.324912, 3.09450},
        {{0, 0, 6}, 2, 0.379297, 1.19177}},
       3.146991,
       {{20.62, 0.007466695},
        {25.86, 1.938402},
        {26.00, 3.146991},
        {26.06, 2.955584},
        {36.24, 0.501092},
        {51.86, 0.01999108},
        {67.50, 0.1399956},
        {83.12, 0.2551199},
        {98.74, 0.2661569},
        {114.36, 0.08202459}}},
      {"corundum_xrays",
       {"Title  corundum", "Cell     4.7602    4.7602   12.9933     90.00     90.00    120.00", "Spgr R -3 c",
        "Jobtype   X-rays", "Lambda      1.54060", "UVWX         0.02000       -0.02000        0.12000        0.00150",
        "Pattern        10.00        0.02      120.00", "Backgd       20.000", "Size_LG    2000.00   3000.00",
        "Atom Al       Al        0.0000        0.0000        0.35216     0.3000    0.333333",
        "Atom O        O         0.30624       0.0000        0.25000     0.3500    0.500000"},
       466,
       {{{0, 1, 2}, 6, 0.143645, 47.24254},
        {{1, 0, 4}, 6, 0.195968, 83.50260},
        {{1, 1, 0}, 6, 0.210075, 61.98744},
        {{0, 0, 6}, 2, 0.230888, 11.29160},
        {{1, 1, 3}, 12, 0.239706, 74.50445},
        {{2, 0, 2}, 6, 0.254490, 14.10961},
        {{2, 1, 4}, 12, 0.355903, 76.95950},
        {{3, 0, 0}, 6, 0.363861, 138.24381},
        {{0, 3, 6}, 6, 0.430934, 13.85263},
        {{3, 0, 6}, 6, 0.430934, 13.85263},
        {{0, 0, 12}, 2, 0.461776, 54.12561}},
       2992.744,
       {{23.74, 1.542368},
        {37.50, 269.0433},
        {51.24, 4.071476},
        {57.34, 1890.059},
        {57.48, 2992.744},
        {57.54, 2837.079},
        {65.00, 4.009238},
        {78.74, 2.137096},
        {92.50, 2.17024},
        {106.24, 0.3950711}}},
  };
}

class PowderReferenceStructure : public ::testing::TestWithParam<StructureCase> {
 protected:
  void SetUp() override {
    sf::Reset_Sfac();
    tavelox::structure_io::Reset_Structure_IO();
    tavelox::symmetry::Reset_Symmetry_State();
    tavelox::atoms::Reset_Atoms();
    tavelox::reflections::Reset_Reflections();
    dir_ = std::filesystem::temp_directory_path() /
           ("pwrs" + std::to_string(std::hash<std::string>{}(GetParam().name) % 1000000007u));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_P(PowderReferenceStructure, ReflectionsAndPatternAgreeWithAnExplicitSum) {
  const StructureCase& c = GetParam();
  pw::Powder_Job job;
  pw::Set_Default_Conditions(job);
  const std::string file = (dir_ / "job.tvl").string();
  std::string msg;
  ASSERT_TRUE(pw::Write_Text_File(file, c.lines, msg)) << msg;
  job.File_Name = file;
  ASSERT_TRUE(pw::Read_Job_File(job, msg)) << msg;
  pw::Powder_Calculation calc;
  ASSERT_TRUE(pw::Calculate_Structure(job, calc, msg)) << msg;

  // The listed reflections cover the sphere once: their multiplicities add
  // up to the count of non-absent reciprocal-lattice points.
  int mult_sum = 0;
  for (int r = 0; r < calc.Refl.NRef; ++r) mult_sum += calc.Refl.Ref[static_cast<std::size_t>(r)].Mult;
  EXPECT_EQ(mult_sum, c.mult_sum);
  for (const ListedReflection& e : c.reflections) {
    SCOPED_TRACE(std::to_string(e.h[0]) + " " + std::to_string(e.h[1]) + " " + std::to_string(e.h[2]));
    const bool found = std::any_of(calc.Refl.Ref.begin(), calc.Refl.Ref.end(), [&](const auto& rf) {
      return std::fabs(rf.S - e.s) < 2e-6 && rf.Mult == e.mult && std::fabs(rf.Fc - e.f) < 2e-5 * e.f + 2e-5;
    });
    EXPECT_TRUE(found) << "no listed reflection with multiplicity " << e.mult << ", S " << e.s << ", |F| " << e.f;
  }

  tavelox::patterns::Diffraction_Pattern_Type pat;
  ASSERT_TRUE(pw::Sum_Powder_Profile(pat, calc.Refl, job.PPC, msg)) << msg;
  const auto top = std::max_element(pat.Ycalc.begin(), pat.Ycalc.begin() + pat.Npts);
  EXPECT_NEAR(*top, c.y_max, 1.5e-4 * c.y_max);
  for (const PatternPoint& p : c.points) {
    SCOPED_TRACE("2theta " + std::to_string(p.two_theta));
    const auto i = static_cast<std::size_t>(std::lround((p.two_theta - job.PPC.Thmin) / job.PPC.Step));
    ASSERT_LT(i, static_cast<std::size_t>(pat.Npts));
    ASSERT_NEAR(pat.X[i], p.two_theta, 1e-3);
    EXPECT_NEAR(pat.Ycalc[i], p.y, 1.5e-4 * c.y_max);
  }
}

INSTANTIATE_TEST_SUITE_P(Structures, PowderReferenceStructure, ::testing::ValuesIn(structure_cases()),
                         [](const ::testing::TestParamInfo<StructureCase>& i) { return std::string(i.param.name); });

}  // namespace
