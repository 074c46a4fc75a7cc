// SrTiO3 against independent programs: |F| and phase of every reflection
// against cctbx's direct summation (neutrons, and X-rays with f' and f''),
// X-ray |F| without anomalous terms against gemmi, and the 2theta of every
// reflection against pymatgen's diffraction calculator
// (scripts/powder_pattern/make_srtio3_references.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "crystal/atoms.h"
#include "crystal/reflections.h"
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

}  // namespace
