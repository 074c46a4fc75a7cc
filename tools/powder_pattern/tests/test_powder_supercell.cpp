// The calculation set-up on the SrTiO3 template: supercell atoms and their
// labels, the identities of an undisplaced supercell (Bragg peaks only at
// multiples of N, N1 N2 N3 times the parent's |F|), the mean intensity of
// random displacements against the product of sinc^2 factors, and the
// refusals (group not set up, wavelength, sizes, unknown scatterer).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <filesystem>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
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

class PowderSupercell : public ::testing::Test {
 protected:
  void SetUp() override {
    sf::Reset_Sfac();
    tavelox::structure_io::Reset_Structure_IO();
    tavelox::symmetry::Reset_Symmetry_State();
    tavelox::atoms::Reset_Atoms();
    tavelox::reflections::Reset_Reflections();
    // Short: the job's file name holds 80 characters.
    dir_ = std::filesystem::temp_directory_path() /
           ("pwsc" + std::to_string(std::hash<std::string>{}(
                         ::testing::UnitTest::GetInstance()->current_test_info()->name()) %
                     1000000007u));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    pw::Set_Default_Conditions(job_);
    const std::string file = (dir_ / "SrTiO3_Template.tvl").string();
    std::string msg;
    ASSERT_TRUE(pw::Write_Text_File(file, pw::Job_Template_Lines(job_.PPC, "SrTiO3_Template_powpat.dat"), msg)) << msg;
    job_.File_Name = file;
    job_.Code = "SrTiO3_Template";
    ASSERT_TRUE(pw::Read_Job_File(job_, msg)) << msg;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // |F|^2 of one reflection of a calculation whose tables are set.
  static float sf2(const pw::Powder_Calculation& calc, const Vec3<int>& h, const std::string& rad) {
    float s2 = 0.0f;
    const float s = tavelox::reflections::SinTheta_Over_Lambda_I(h, calc.Cell);
    sf::Compute_SF_Of_Reflection("P", rad, h, s * s, calc.Atoms, calc.Spg, s2);
    return s2;
  }

  std::filesystem::path dir_;
  pw::Powder_Job job_;
};

TEST_F(PowderSupercell, TemplateSupercellAtomsAndLabels) {
  job_.Supercell = true;
  job_.N = {2, 2, 2};
  job_.Box_Side = 0.3f;
  job_.PPC.Smax = 0.2f;
  pw::Powder_Calculation calc;
  std::string msg;
  ASSERT_TRUE(pw::Calculate_Structure(job_, calc, msg, 12345u)) << msg;
  EXPECT_EQ(calc.Num_Expanded, 5);
  ASSERT_EQ(calc.Atoms.Num_Atoms, 40);
  EXPECT_EQ(calc.Atoms.Atom.front().Lab.trimmed(), "Sr_000000");
  EXPECT_EQ(calc.Atoms.Atom[5].Lab.trimmed(), "Sr_000001");  // k varies fastest
  EXPECT_EQ(calc.Atoms.Atom.back().Lab.trimmed(), "O_010101");
  EXPECT_EQ(calc.Spg.HM_Symbol.trimmed(), "P 1");
  EXPECT_FLOAT_EQ(calc.Cell.Cell_Lengths[0], 7.8f);
  const float dx = 0.15f / 3.9f;
  EXPECT_FLOAT_EQ(calc.Half_Box[0], dx);
  for (const auto& at : calc.Atoms.Atom) {
    SCOPED_TRACE(std::string(at.Lab.trimmed()));
    EXPECT_EQ(at.Occ, 1.0f);
    // Each atom stays within the half-box (over N) of a lattice position
    // of the supercell grid of ideal sites.
    for (int c = 0; c < 3; ++c) {
      const float u = at.X[static_cast<std::size_t>(c)] * 2.0f;  // in parent-cell units
      const float frac = u - std::floor(u);
      const float off = std::min({std::fabs(frac), std::fabs(frac - 0.5f), std::fabs(frac - 1.0f)});
      EXPECT_LE(off, dx + 1e-6f);
    }
  }
  EXPECT_FLOAT_EQ(job_.PPC.Scale, 1.0f / (7.8f * 7.8f * 7.8f));
}

TEST_F(PowderSupercell, LabelsOfWideSupercellsShowAsterisks) {
  const std::vector<tavelox::textio::FixedText<4>> sym{"Sr"};
  const std::vector<Vec3<float>> pos{{0.0f, 0.0f, 0.0f}};
  const std::vector<float> b{0.5f};
  tavelox::atoms::Atom_List_Type list;
  ASSERT_EQ(pw::Generate_Supercell_Atoms(sym, pos, b, {101, 1, 2}, {0.0f, 0.0f, 0.0f}, list, 1u), 202);
  EXPECT_EQ(list.Atom[1].Lab.trimmed(), "Sr_000001");
  EXPECT_EQ(list.Atom.back().Lab.trimmed(), "Sr_**0001");
}

// A cell count whose atoms an atom list cannot hold gives no atoms at all,
// also when the count passes the range of an int and wraps to a small one
// (3 x 1431655767 is 2^32 + 5).
TEST_F(PowderSupercell, SupercellsTooLargeForAnAtomListGiveNoAtoms) {
  const std::vector<tavelox::textio::FixedText<4>> sym{"Sr"};
  const std::vector<Vec3<float>> pos{{0.0f, 0.0f, 0.0f}};
  const std::vector<float> b{0.5f};
  for (const std::array<int, 3>& n :
       {std::array<int, 3>{3, 1431655767, 1}, std::array<int, 3>{65536, 65536, 1}, std::array<int, 3>{2000, 2000, 2}}) {
    SCOPED_TRACE(std::to_string(n[0]) + " x " + std::to_string(n[1]) + " x " + std::to_string(n[2]));
    tavelox::atoms::Atom_List_Type list;
    EXPECT_EQ(pw::Generate_Supercell_Atoms(sym, pos, b, n, {0.0f, 0.0f, 0.0f}, list, 1u), 0);
    EXPECT_EQ(list.Num_Atoms, 0);
    EXPECT_TRUE(list.Atom.empty());
  }
}

TEST_F(PowderSupercell, UndisplacedSupercellIsTheParentTimesTheCellCount) {
  for (int job_kind : {1, 0}) {
    SCOPED_TRACE(job_kind == 1 ? "neutrons" : "X-rays");
    const std::string rad = job_kind == 1 ? "N" : "X";
    job_.PPC.Job = job_kind;
    job_.PPC.Smax = 0.35f;
    // The parent is the 1x1x1 supercell: the same P 1 atoms with Occ 1.
    job_.Supercell = true;
    job_.N = {1, 1, 1};
    job_.Box_Side = 0.0f;
    pw::Powder_Calculation parent;
    std::string msg;
    ASSERT_TRUE(pw::Calculate_Structure(job_, parent, msg)) << msg;
    std::vector<float> parent_sf2;
    const std::vector<Vec3<int>> probe{{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {2, 0, 0}, {2, 1, 0}, {2, 1, 1}, {2, 2, 1}};
    for (const auto& h : probe) parent_sf2.push_back(sf2(parent, h, rad));

    job_.Supercell = true;
    job_.N = {2, 2, 2};
    job_.Box_Side = 0.0f;
    pw::Powder_Calculation super;
    ASSERT_TRUE(pw::Calculate_Structure(job_, super, msg)) << msg;
    float biggest = 0.0f;
    for (const auto& r : super.Refl.Ref) biggest = std::max(biggest, r.Fc);
    ASSERT_GT(biggest, 0.0f);
    for (const auto& r : super.Refl.Ref) {
      const bool bragg = r.H[0] % 2 == 0 && r.H[1] % 2 == 0 && r.H[2] % 2 == 0;
      if (!bragg) {
        ASSERT_LT(r.Fc, 1e-4f * biggest) << r.H[0] << " " << r.H[1] << " " << r.H[2];
      }
    }
    for (std::size_t i = 0; i < probe.size(); ++i) {
      const Vec3<int> H2{2 * probe[i][0], 2 * probe[i][1], 2 * probe[i][2]};
      SCOPED_TRACE("parent " + std::to_string(probe[i][0]) + std::to_string(probe[i][1]) + std::to_string(probe[i][2]));
      EXPECT_NEAR(std::sqrt(sf2(super, H2, rad)), 8.0f * std::sqrt(parent_sf2[i]), 1e-4f * 8.0f * std::sqrt(parent_sf2[i]) + 1e-4f);
    }
  }
}

TEST_F(PowderSupercell, MeanIntensityFallsAsTheSincSquaredOfTheBox) {
  job_.Supercell = true;
  job_.N = {1, 1, 1};
  job_.Box_Side = 0.0f;
  job_.PPC.Smax = 0.2f;
  pw::Powder_Calculation parent;
  std::string msg;
  ASSERT_TRUE(pw::Calculate_Structure(job_, parent, msg)) << msg;
  // Strong reflections only: at a weak one (3 1 0) the diffuse scattering
  // of 64 cells is a fifth of the Bragg intensity.
  const std::vector<Vec3<int>> probe{{2, 0, 0}, {2, 2, 0}, {2, 2, 2}, {3, 1, 1}, {4, 0, 0}};
  std::vector<float> f0;
  for (const auto& h : probe) f0.push_back(sf2(parent, h, "N"));

  job_.Supercell = true;
  job_.N = {4, 4, 4};
  job_.Box_Side = 0.5f;
  job_.PPC.Smax = 0.05f;
  const double dx = 0.25 / 3.9;
  std::vector<double> mean(probe.size(), 0.0);
  const int seeds = 6;
  for (int s = 0; s < seeds; ++s) {
    pw::Powder_Calculation super;
    ASSERT_TRUE(pw::Calculate_Structure(job_, super, msg, 1000u + static_cast<unsigned>(s))) << msg;
    for (std::size_t i = 0; i < probe.size(); ++i) {
      const Vec3<int> H{4 * probe[i][0], 4 * probe[i][1], 4 * probe[i][2]};
      mean[i] += sf2(super, H, "N") / (64.0 * 64.0) / seeds;
    }
  }
  for (std::size_t i = 0; i < probe.size(); ++i) {
    double damp = 1.0;
    for (int c = 0; c < 3; ++c) {
      const double u = 2.0 * std::numbers::pi * probe[i][static_cast<std::size_t>(c)] * dx;
      damp *= u == 0.0 ? 1.0 : std::pow(std::sin(u) / u, 2);
    }
    SCOPED_TRACE("parent " + std::to_string(probe[i][0]) + std::to_string(probe[i][1]) + std::to_string(probe[i][2]) +
                 ", damping " + std::to_string(damp));
    // The diffuse share of a 64-cell supercell is under 1% of these strong
    // reflections; the scatter of six draws is smaller still.
    EXPECT_NEAR(mean[i] / f0[i], damp, 0.02 * damp + 0.01);
    EXPECT_LT(mean[i] / f0[i], 0.995) << "displacements must weaken the Bragg peaks";
  }
}

// Positions as files give them, to four or five decimals (0.3333 for 1/3,
// as the job file writes them): the images of a special site then differ by
// a few 1e-4 and are still one atom. Wurtzite ZnS, P 63 m c, a 3.82, c 6.26:
// Zn and S on 2b, two atoms each per cell. Expected |F| (neutrons, exact 1/3
// and 2/3) from a numpy sum over the four atoms with gemmi 0.5.7's neutron92
// lengths; the rounded coordinates shift them by under 1e-3.
TEST_F(PowderSupercell, ImagesOfASpecialSiteGivenToFourDecimalsAreOneAtom) {
  struct Probe {
    Vec3<int> h;
    float f;
  };
  const Probe probes[] = {{{1, 0, 0}, 0.841735f}, {{0, 0, 2}, 1.252048f}, {{1, 0, 1}, 0.711552f},
                          {{1, 0, 2}, 0.617788f}, {{1, 1, 0}, 1.640458f}, {{1, 0, 3}, 1.315870f},
                          {{2, 0, 0}, 0.809685f}, {{1, 1, 2}, 1.203282f}, {{2, 0, 1}, 0.682005f}};
  for (const char* third : {"0.3333        0.6667", "0.33333       0.66667"}) {
    SCOPED_TRACE(third);
    const std::string t(third);
    const std::vector<std::string> lines{"Title  wurtzite",
                                         "Cell     3.8200    3.8200    6.2600     90.00     90.00    120.00",
                                         "Spgr P 63 m c",
                                         "Jobtype   Neutrons",
                                         "Lambda      1.54060",
                                         "SupCel    1   1   1    N",
                                         "RandomB        0.000",
                                         "Atom Zn       Zn        " + t + "        0.0000     0.6000    0.166667",
                                         "Atom S        S         " + t + "        0.3750     0.5000    0.166667"};
    const std::string file = (dir_ / "wurtzite.tvl").string();
    std::string msg;
    ASSERT_TRUE(pw::Write_Text_File(file, lines, msg)) << msg;
    pw::Powder_Job job;
    pw::Set_Default_Conditions(job);
    job.File_Name = file;
    ASSERT_TRUE(pw::Read_Job_File(job, msg)) << msg;
    ASSERT_TRUE(job.Supercell);
    job.PPC.Smax = 0.35f;
    pw::Powder_Calculation calc;
    ASSERT_TRUE(pw::Calculate_Structure(job, calc, msg, 7u)) << msg;
    EXPECT_EQ(calc.Num_Expanded, 4);
    EXPECT_EQ(calc.Atoms.Num_Atoms, 4);
    for (const Probe& p : probes) {
      SCOPED_TRACE(std::to_string(p.h[0]) + " " + std::to_string(p.h[1]) + " " + std::to_string(p.h[2]));
      EXPECT_NEAR(std::sqrt(sf2(calc, p.h, "N")), p.f, 1e-3f * p.f + 1e-4f);
    }
  }
}

TEST_F(PowderSupercell, RefusesAGroupThatWasNotSetUp) {
  job_.Spg = tavelox::symmetry::SpaceGroup_Type{};
  job_.Spg_Symbol = "P q 7";
  pw::Powder_Calculation calc;
  std::string msg;
  EXPECT_FALSE(pw::Calculate_Structure(job_, calc, msg));
  EXPECT_NE(msg.find("P q 7"), std::string::npos) << msg;
  EXPECT_TRUE(calc.Refl.Ref.empty());
}

TEST_F(PowderSupercell, RefusesAWavelengthThatIsNotPositive) {
  for (const float lambda : {0.0f, -1.56f, std::numeric_limits<float>::quiet_NaN()}) {
    SCOPED_TRACE(lambda);
    job_.PPC.Lambda = lambda;
    job_.PPC.Smax = pw::Smax_For_Range(job_.PPC.Thmax, lambda);
    for (const bool supercell : {false, true}) {
      job_.Supercell = supercell;
      pw::Powder_Calculation calc;
      std::string msg;
      EXPECT_FALSE(pw::Calculate_Structure(job_, calc, msg));
      EXPECT_EQ(msg, "The wavelength must be a positive number: nothing calculated!");
      EXPECT_TRUE(calc.Refl.Ref.empty());
    }
  }
}

// Sizes of zero or below (or not finite) make the size widths (180/pi)
// Lambda / size infinite: refused before anything is calculated.
TEST_F(PowderSupercell, RefusesSizesThatGiveNoFiniteWidth) {
  struct Case {
    const char* name;
    float Ls, Gs;
  };
  const Case cases[] = {
      {"both zero", 0.0f, 0.0f},
      {"Lorentzian zero", 0.0f, 4900.0f},
      {"Gaussian negative", 4900.0f, -5.0f},
      {"not a number", std::numeric_limits<float>::quiet_NaN(), 4900.0f},
      {"width beyond the largest float", 4900.0f, 1e-38f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    job_.PPC.Ls = k.Ls;
    job_.PPC.Gs = k.Gs;
    for (const bool supercell : {false, true}) {
      job_.Supercell = supercell;
      pw::Powder_Calculation calc;
      std::string msg;
      EXPECT_FALSE(pw::Calculate_Structure(job_, calc, msg));
      EXPECT_EQ(msg,
                "The Lorentzian and Gaussian sizes must be positive numbers giving finite widths: nothing calculated!");
      EXPECT_TRUE(calc.Refl.Ref.empty());
      EXPECT_EQ(calc.Atoms.Num_Atoms, 0);
    }
  }
}

// A size of zero or below gave "Error allocating the atom list"; one above
// the dialog's 200 a list past what memory holds.
TEST_F(PowderSupercell, RefusesSupercellSizesOutsideOneTo200) {
  for (const std::array<int, 3>& n :
       {std::array<int, 3>{0, 2, 2}, std::array<int, 3>{-2, 2, 2}, std::array<int, 3>{2, 2, 201}}) {
    SCOPED_TRACE(::testing::PrintToString(n));
    job_.Supercell = true;
    job_.N = n;
    pw::Powder_Calculation calc;
    std::string msg;
    EXPECT_FALSE(pw::Calculate_Structure(job_, calc, msg, 5u));
    EXPECT_EQ(msg, "The SuperCell dimensions N1, N2, N3 must be 1 to 200: nothing calculated!");
    EXPECT_EQ(calc.Atoms.Num_Atoms, 0);
  }
}

TEST_F(PowderSupercell, UnknownScattererGivesTheModuleMessage) {
  job_.Atoms.Atom[0].Chem_Symb = "Qq";
  job_.Atoms.Atom[0].Sfac_Symb = "Qq";
  job_.PPC.Smax = 0.2f;
  pw::Powder_Calculation calc;
  std::string msg;
  EXPECT_FALSE(pw::Calculate_Structure(job_, calc, msg));
  EXPECT_FALSE(msg.empty());
}

}  // namespace
