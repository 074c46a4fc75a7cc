// Size and strain along every direction: file names, the isotropic model
// against the formula worked here, anisotropic values against the broadening
// routine at each direction, the no-size placeholder with its sphere, a zero
// strain table with an empty diagram, the .bin records, a pattern that is not
// 2theta, and a file that cannot be written.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "crystal/atoms.h"
#include "crystal/cell.h"
#include "foundations/maths_state.h"
#include "refine/profiles/profiles_broadening.h"
#include "refine/results/tests/test_results_files_support.h"
#include "spacegroups/symmetry_build.h"

namespace refine::results {
namespace {

// The TCH width and mixing, written out here.
void tch(double hg, double hl, double& h, double& eta) {
  h = std::pow(std::pow(hg, 5) + 2.69269 * std::pow(hg, 4) * hl + 2.42843 * std::pow(hg, 3) * hl * hl +
                   4.47163 * hg * hg * std::pow(hl, 3) + 0.07842 * hg * std::pow(hl, 4) + std::pow(hl, 5),
               0.2);
  const double q = hl / h;
  eta = std::max(q * (1.36603 - 0.47719 * q + 0.11116 * q * q), 1e-6);
}
double size_of(double hg, double hl, double lambda) {
  double h = 0.0, eta = 0.0;
  tch(hg, hl, h, eta);
  const double w = eta / 3.1415927 + (1.0 - eta) / 2.1289341;
  return 1.0 / (h * (0.008726646 / lambda) / w);
}

// Points inside the sphere of radius 1/1.05 as VTK counts them in the .vts.
constexpr int kVtkInside = 97569;

class Size_Strain_Test : public job::test::Temp_Dir_Test {
 protected:
  void SetUp() override {
    Temp_Dir_Test::SetUp();
    files_test::allocate_arrays(4, 4);
    auto& jb = job::Job();
    jb.Control.Nph = 12;
    jb.Files.Control_Code = "ms";
    jb.Files.Title = "Size test";
    auto& p = job::Pattern(1);
    p.Uni = 0;
    p.Lambda1 = 1.54056f;
    for (int S : {1, 9, 12}) {
      auto& pa = codes::Phase_Areas(S);
      tavelox::cell::Set_Unit_Cell({4.0f, 5.0f, 6.0f}, {90.0f, 90.0f, 90.0f}, pa.Cell);
      tavelox::symmetry::Set_SpaceGroup("P m m m", pa.Space_Group);
      job::Microstructure(S).Phase_Cell_Table[0] = {4.0f, 5.0f, 6.0f, 90.0f, 90.0f, 90.0f};
      auto P = [&](int s) -> float& { return jb.Phase_Parameters.slot(S, 1, s).Value; };
      P(6) = 1.0f / 16.0f;
      P(7) = 1.0f / 25.0f;
      P(8) = 1.0f / 36.0f;
    }
  }
  static std::vector<std::string> data_lines(const std::string& file, std::size_t header) {
    auto lines = files_test::split_lines(read_file(file));
    return std::vector<std::string>(lines.begin() + static_cast<long>(std::min(header, lines.size())), lines.end());
  }
  static float& P(int S, int s) { return job::Job().Phase_Parameters.slot(S, 1, s).Value; }
};

TEST_F(Size_Strain_Test, NamesByPhaseNumber) {
  P(9, 16) = 0.05f;
  EXPECT_TRUE(Write_Size_File(9, 1));
  EXPECT_TRUE(exists("ms_size_9.siz"));
  for (const char* ext : {".bin", ".vts", ".ggrid"}) EXPECT_TRUE(exists(std::string("ms_size_9") + ext)) << ext;
  P(12, 3) = 0.01f;
  EXPECT_TRUE(Write_Size_File(12, 1));
  EXPECT_TRUE(Write_Strain_File(12, 1));
  EXPECT_TRUE(exists("ms_size_12.siz"));
  EXPECT_TRUE(exists("ms_strain_12.str"));
  EXPECT_TRUE(exists("ms_strain_12.bin"));
}

TEST_F(Size_Strain_Test, IsotropicSizeIsTheSameInEveryDirection) {
  P(1, 16) = 0.05f;    // IL
  P(1, 34) = 0.0004f;  // IG: HG = 0.02
  ASSERT_TRUE(Write_Size_File(1, 1));
  const auto lines = data_lines("ms_size_1.siz", 26);
  ASSERT_EQ(lines.size(), 32851u);
  const double want = size_of(0.02, 0.05, 1.54056);
  for (std::size_t k = 0; k < lines.size(); k += 997) {
    SCOPED_TRACE(lines[k]);
    EXPECT_NEAR(std::stod(lines[k].substr(16, 10)), want, 2e-4 * want);
    EXPECT_EQ(lines[k].substr(26, 10), "    0.0000");  // nothing refined: sigma 0
  }
  // theta = 0 occurs 361 times with u = (0, 0, 1).
  for (int ph = 0; ph <= 360; ph += 90) {
    const auto& l = lines[static_cast<std::size_t>(ph)];
    EXPECT_EQ(std::stod(l.substr(66, 9)), 0.0);
    EXPECT_EQ(std::stod(l.substr(75, 9)), 0.0);
    EXPECT_EQ(l.substr(84), "  1.00000");
  }
  // The header of a parameter that is not refined.
  const auto head = files_test::split_lines(read_file("ms_size_1.siz"));
  EXPECT_EQ(head[0], "  FILE containing size/correlation length (Angstroms) along any direction in space");
  EXPECT_EQ(head[1], "  " + std::string(80, '-'));
  EXPECT_EQ(head[4], "    4.0000    5.0000    6.0000   90.0000   90.0000   90.0000");
  EXPECT_EQ(head[6], "        Isotropic   Gaussian size parameter:   0.000400   +/-  0.000000");
  EXPECT_EQ(head[9], "             P( 1)  :     0.000000   +/-    0.000000                        ");
  EXPECT_EQ(head[25], " " + std::string(92, '-'));
  // Normalised table: 1/1.05 everywhere.
  EXPECT_NEAR(Size_Direction_Table()[45][100], 1.0f / 1.05f, 1e-6f);
}

TEST_F(Size_Strain_Test, AnisotropicSizeFollowsTheBroadeningRoutine) {
  auto& ms = job::Microstructure(1);
  ms.Str = 2;  // the quadratic form of items 51..56
  P(1, 51) = 0.02f;
  P(1, 52) = 0.005f;
  P(1, 53) = 0.04f;
  P(1, 16) = 0.01f;
  ASSERT_TRUE(Write_Size_File(1, 1));
  const auto lines = data_lines("ms_size_1.siz", 26);
  ASSERT_EQ(lines.size(), 32851u);
  const auto& cell = codes::Phase_Areas(1).Cell;
  profiles::Metric_Coefficients V{};
  V[0][0] = 1.0f / 16.0f;
  V[1][1] = 1.0f / 25.0f;
  V[2][2] = 1.0f / 36.0f;
  double lo = 1e30, hi = 0.0;
  for (int th : {0, 30, 60, 90}) {
    for (int ph : {0, 45, 90, 200}) {
      SCOPED_TRACE(testing::Message() << th << " " << ph);
      const float tf = static_cast<float>(th), pf = static_cast<float>(ph);
      const std::array<float, 3> u{tavelox::maths::Sin_Deg_sp(tf) * tavelox::maths::Cos_Deg_sp(pf),
                                   tavelox::maths::Sin_Deg_sp(tf) * tavelox::maths::Sin_Deg_sp(pf),
                                   tavelox::maths::Cos_Deg_sp(tf)};
      // q = GD Orth_Cr_cel u: for an orthogonal cell (a^2 u_x / a, ...) = (a u_x, b u_y, c u_z).
      std::array<float, 3> q{};
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
          float s = 0.0f;
          for (int k = 0; k < 3; ++k) s += cell.GD[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)] * cell.Orth_Cr_cel[static_cast<std::size_t>(k)][static_cast<std::size_t>(j)];
          q[static_cast<std::size_t>(i)] += s * u[static_cast<std::size_t>(j)];
        }
      EXPECT_NEAR(q[0], 4.0f * u[0], 1e-5f);
      float bL = 0.0f;
      profiles::Size_Broadening_Refl(1, 1, 1, q[0], q[1], q[2], 1, bL, 1.0f, V);
      const double want = size_of(0.0, bL + 0.01, 1.54056);
      const auto& l = lines[static_cast<std::size_t>(th * 361 + ph)];
      EXPECT_NEAR(std::stod(l.substr(16, 10)), want, 2e-4 * want) << l;
      EXPECT_NEAR(std::stod(l.substr(36, 8)), q[0], 6e-4);
      lo = std::min(lo, want);
      hi = std::max(hi, want);
    }
  }
  EXPECT_GT(hi, 1.5 * lo);  // the model is anisotropic
}

// The diagram of an anisotropic body: each grid point of the .bin map is
// inside when its distance from the centre is within the normalised table at
// its direction, theta and phi in degrees worked out here (theta folded into
// the upper hemisphere, phi in 0..360). A direction taken in radians would
// read the table near the pole for every point and draw a sphere.
TEST_F(Size_Strain_Test, AnisotropicDiagramFollowsTheTableByDirection) {
  job::Microstructure(1).Str = 2;
  P(1, 51) = 0.02f;
  P(1, 52) = 0.005f;
  P(1, 53) = 0.04f;
  P(1, 16) = 0.01f;
  ASSERT_TRUE(Write_Size_File(1, 1));
  const auto& table = Size_Direction_Table();
  const std::string bin = read_file("ms_size_1.bin");
  const std::size_t n = 61u * 61u * 61u;
  ASSERT_GE(bin.size(), 4 * n);
  const std::string map = bin.substr(bin.size() - 4 * n);
  const double r2d = 180.0 / 3.14159265358979323846;
  int mismatches = 0, inside = 0;
  for (int k = 0; k < 61; ++k)
    for (int j = 0; j < 61; ++j)
      for (int i = 0; i < 61; ++i) {
        const double x = -1.0 + i / 30.0, y = -1.0 + j / 30.0, z = -1.0 + k / 30.0;
        const double r = std::sqrt(x * x + y * y + z * z);
        double th = r > 0.0 ? std::acos(std::clamp(z / r, -1.0, 1.0)) * r2d : 0.0;
        double ph = (x != 0.0 || y != 0.0) ? std::atan2(y, x) * r2d : 0.0;
        if (th > 90.0) th = 180.0 - th;
        if (ph < 0.0) ph += 360.0;
        const float t = table[static_cast<std::size_t>(std::lround(th))][static_cast<std::size_t>(std::lround(ph))];
        const float want = t > 0.0f && r <= t ? 20.0f : 0.0f;
        float got = 0.0f;
        std::memcpy(&got, map.data() + 4 * static_cast<std::size_t>(i + 61 * (j + 61 * k)), 4);
        if (got != want) ++mismatches;
        if (want == 20.0f) ++inside;
      }
  // Single against double precision may round a direction at a half degree
  // the other way: a handful of points at most.
  EXPECT_LE(mismatches, 20);
  EXPECT_GT(inside, 1000);
  // The body is not a sphere: its table spans more than 10 %.
  EXPECT_GT(table[90][0], 1.1f * table[0][0]);
}

// sigma(D) from the deviations of the refined items: var(HL) from the
// routine's derivative array, var(H) and var(eta) by central differences of
// the TCH formula written here, combined as the file's formula takes them.
TEST_F(Size_Strain_Test, SizeDeviationPropagatedFromTheDerivatives) {
  auto& ms = job::Microstructure(1);
  ms.Str = 2;
  auto& jb = job::Job();
  const std::array<float, 3> coef{0.02f, 0.005f, 0.04f}, sig{0.002f, 0.001f, 0.003f};
  for (int k = 0; k < 3; ++k) {
    auto& slot = jb.Phase_Parameters.slot(1, 1, 51 + k);
    slot.Value = coef[static_cast<std::size_t>(k)];
    slot.Number = k + 1;
    jb.Arrays.SVALX(static_cast<std::size_t>(k + 1)) = sig[static_cast<std::size_t>(k)];
    jb.Arrays.NAMPAR(static_cast<std::size_t>(k)) = "Size" + std::to_string(k + 1) + "_ph1";
  }
  auto& il = jb.Phase_Parameters.slot(1, 1, 16);
  il.Value = 0.01f;
  il.Number = 4;
  jb.Arrays.SVALX(4) = 0.0015f;
  auto& ig = jb.Phase_Parameters.slot(1, 1, 34);
  ig.Value = 0.0009f;
  ig.Number = 5;
  jb.Arrays.SVALX(5) = 0.0002f;
  ASSERT_TRUE(Write_Size_File(1, 1));
  const auto head = files_test::split_lines(read_file("ms_size_1.siz"));
  EXPECT_EQ(head[9], "             P( 1)  :     0.020000   +/-    0.002000    Size1_ph1           ");
  const auto lines = data_lines("ms_size_1.siz", 26);
  const auto& cell = codes::Phase_Areas(1).Cell;
  profiles::Metric_Coefficients V{};
  const double lam = 1.54056, kappa = 0.008726646 / lam;
  const double HG = 0.03, sHG = 0.5 * 0.0002 / 0.03;
  for (int th : {10, 50, 80}) {
    for (int ph : {20, 130}) {
      SCOPED_TRACE(testing::Message() << th << " " << ph);
      const float tf = static_cast<float>(th), pf = static_cast<float>(ph);
      const std::array<float, 3> u{tavelox::maths::Sin_Deg_sp(tf) * tavelox::maths::Cos_Deg_sp(pf),
                                   tavelox::maths::Sin_Deg_sp(tf) * tavelox::maths::Sin_Deg_sp(pf),
                                   tavelox::maths::Cos_Deg_sp(tf)};
      const std::array<float, 3> q{cell.Cell_Lengths[0] * u[0], cell.Cell_Lengths[1] * u[1], cell.Cell_Lengths[2] * u[2]};
      float bL = 0.0f;
      profiles::Broadening_Derivatives der{};
      profiles::Size_Broadening_Refl(1, 1, 1, q[0], q[1], q[2], 1, bL, 1.0f, V, &der);
      double vHL = 0.0015 * 0.0015;
      for (std::size_t k = 0; k < 3; ++k) vHL += std::pow(static_cast<double>(der[k]) * sig[k], 2);
      const double HL = bL + 0.01, sHL = std::sqrt(vHL);
      double H = 0.0, eta = 0.0;
      tch(HG, HL, H, eta);
      const double e = 1e-6;
      double Hp, Hm, ep, em;
      tch(HG + e, HL, Hp, ep);
      tch(HG - e, HL, Hm, em);
      const double dH_dG = (Hp - Hm) / (2 * e), de_dG = (ep - em) / (2 * e);
      tch(HG, HL + e, Hp, ep);
      tch(HG, HL - e, Hm, em);
      const double dH_dL = (Hp - Hm) / (2 * e), de_dL = (ep - em) / (2 * e);
      const double vH = std::pow(dH_dG * sHG, 2) + std::pow(dH_dL * sHL, 2);
      const double ve = std::pow(de_dG * sHG, 2) + std::pow(de_dL * sHL, 2);
      const double w = eta / 3.1415927 + (1.0 - eta) / 2.1289341;
      const double sD = std::sqrt(vH * std::pow(w / (kappa * H * H), 2) + ve * std::pow(-0.15140873 / (kappa * H), 2));
      const auto& l = lines[static_cast<std::size_t>(th * 361 + ph)];
      EXPECT_NEAR(std::stod(l.substr(16, 10)), size_of(HG, HL, lam), 2e-4 * size_of(HG, HL, lam)) << l;
      EXPECT_NEAR(std::stod(l.substr(26, 10)), sD, 1e-3 * sD + 1e-4) << l;
    }
  }
}

TEST_F(Size_Strain_Test, NoSizeBroadeningGivesThePlaceholderAndASphere) {
  ASSERT_TRUE(Write_Size_File(1, 1));
  const auto lines = data_lines("ms_size_1.siz", 26);
  for (std::size_t k = 0; k < lines.size(); k += 1201) {
    EXPECT_EQ(lines[k].substr(16, 20), "99999.0000    0.0000");
  }
  // The .bin: fixed records around the blocks of the library's writers.
  const std::string bin = read_file("ms_size_1.bin");
  std::vector<std::uint8_t> cell_block, spg_block, atom_block;
  tavelox::cell::Cell_Type cubic;
  tavelox::cell::Set_Unit_Cell({5.0f, 5.0f, 5.0f}, {90.0f, 90.0f, 90.0f}, cubic, "A");
  tavelox::cell::Write_Cell_Binary(cubic, cell_block);
  tavelox::symmetry::Write_SpaceGroup_Binary(codes::Phase_Areas(1).Space_Group, spg_block);
  tavelox::atoms::Atom_List_Type atoms;
  tavelox::atoms::Allocate_Atom_List(1, atoms);
  atoms.Atom[0].Lab = "Fe";
  atoms.Atom[0].Chem_Symb = "Fe";
  atoms.Atom[0].Sfac_Symb = "Fe";
  tavelox::atoms::Write_Atom_List_Binary(atoms, atom_block);
  const std::size_t fixed_tail = 600 + 10 * 4 + 3 * 4 + (2 * 4 + 4 + 3 * 4 + 4) + (3 * 4 + 2 * 4 + 6 * 4 + 3 * 4) + 8;
  const std::size_t head = 80 + 5 + cell_block.size() + spg_block.size() + atom_block.size();
  ASSERT_EQ(bin.size(), head + fixed_tail + 61u * 61u * 61u * 4u);
  EXPECT_EQ(bin.substr(0, 20), "Average-Size Diagram");
  EXPECT_EQ(bin.substr(20, 60), std::string(60, ' '));
  EXPECT_EQ(bin.substr(80, 5), "04.06");
  EXPECT_EQ(bin.substr(85, cell_block.size()), std::string(cell_block.begin(), cell_block.end()));
  const auto i4 = [&](std::size_t at) {
    std::int32_t v = 0;
    std::memcpy(&v, bin.data() + at, 4);
    return v;
  };
  const auto r4 = [&](std::size_t at) {
    float v = 0.0f;
    std::memcpy(&v, bin.data() + at, 4);
    return v;
  };
  std::size_t at = head;
  EXPECT_EQ(bin.substr(at, 600), std::string(600, ' '));
  at += 600;
  for (int k = 0; k < 10; ++k, at += 4) EXPECT_EQ(i4(at), 0);
  for (float v : {2.0f, 2.0f, 0.0f, 0.0f, 0.0f}) {
    EXPECT_EQ(r4(at), v);
    at += 4;
  }
  EXPECT_EQ(i4(at), 1);
  at += 4;
  for (float v : {0.0f, 1.0f, 2.0f}) {
    EXPECT_EQ(r4(at), v);
    at += 4;
  }
  EXPECT_EQ(i4(at), 0);  // no peaks
  at += 4;
  for (int k = 0; k < 3; ++k, at += 4) EXPECT_EQ(i4(at), 61);
  for (float v : {0.0f, 20.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f}) {
    EXPECT_EQ(r4(at), v);
    at += 4;
  }
  for (int k = 0; k < 3; ++k, at += 4) EXPECT_FLOAT_EQ(r4(at), 1.0f / 60.0f);
  EXPECT_EQ(r4(at), 5.0f);
  EXPECT_EQ(r4(at + 4), 0.0f);
  at += 8;
  // The sphere of radius 1/1.05: the centre and radius 0.9 inside, 0.99 and the corner outside.
  const auto map = [&](int i, int j, int k) { return r4(at + 4u * static_cast<std::size_t>(i + 61 * (j + 61 * k))); };
  EXPECT_EQ(map(30, 30, 30), 20.0f);
  EXPECT_EQ(map(57, 30, 30), 20.0f);  // x = 0.9
  EXPECT_EQ(map(30, 30, 3), 20.0f);   // z = -0.9: the lower hemisphere mirrors the upper
  EXPECT_EQ(map(60, 30, 30), 0.0f);   // x = 1
  EXPECT_EQ(map(0, 0, 0), 0.0f);
}

// The sphere diagram as python3-vtk9 (VTK 9.1.0) reads its .vts once
// (scripts/results/size_strain_vts_check.py): 226981 points, the values 0 and
// 20, and the number of points inside the body. The test counts the same
// points in the .bin map and checks the .vts header; TAVELOX_KEEP_VTS names a
// folder that receives a copy of the file for that check.
TEST_F(Size_Strain_Test, SphereDiagramAsVtkReadsIt) {
  ASSERT_TRUE(Write_Size_File(1, 1));
  if (const char* keep = std::getenv("TAVELOX_KEEP_VTS"))
    write_file(std::string(keep) + "/ms_size_1.vts", read_file("ms_size_1.vts"));
  const std::string bin = read_file("ms_size_1.bin");
  const std::size_t n = 61u * 61u * 61u;
  const std::string map = bin.substr(bin.size() - 4 * n);
  int inside = 0;
  for (std::size_t k = 0; k < n; ++k) {
    float v = 0.0f;
    std::memcpy(&v, map.data() + 4 * k, 4);
    if (v == 20.0f) ++inside;
  }
  EXPECT_EQ(inside, kVtkInside);
  const std::string vts = read_file("ms_size_1.vts");
  EXPECT_NE(vts.find("StructuredGrid"), std::string::npos);
}

TEST_F(Size_Strain_Test, StrainOfAnEnergyPatternIsZeroWithAnEmptyDiagram) {
  job::Pattern(1).Uni = 2;
  P(1, 47) = 0.0f;
  ASSERT_TRUE(Write_Strain_File(1, 1));
  const auto lines = data_lines("ms_strain_1.str", 33);
  ASSERT_EQ(lines.size(), 32851u);
  EXPECT_EQ(lines[500].substr(16, 20), "    0.0000    0.0000");
  const std::string bin = read_file("ms_strain_1.bin");
  EXPECT_EQ(bin.substr(0, 21), " Micro-Strain Diagram");
  const std::size_t n = 61u * 61u * 61u;
  const std::string map = bin.substr(bin.size() - 4 * n);
  EXPECT_EQ(map, std::string(4 * n, '\0'));
}

TEST_F(Size_Strain_Test, IsotropicStrainAgainstTheFormula) {
  P(1, 3) = 0.0004f;  // U: HG = 0.02
  P(1, 15) = 0.03f;   // X
  ASSERT_TRUE(Write_Strain_File(1, 1));
  const auto head = files_test::split_lines(read_file("ms_strain_1.str"));
  EXPECT_EQ(head[0], "  FILE containing strain along any direction in space");
  EXPECT_EQ(head[1], "  " + std::string(51, '-'));
  EXPECT_EQ(head[5], " => Strain parameters:  ");
  EXPECT_EQ(head[6], "        Isotropic   Gaussian strain:   0.000400   +/-  0.000000");
  EXPECT_EQ(head[8], "    Anisotropic mixing parameter Xi:   0.000000   +/-  0.000000");
  EXPECT_EQ(head[31], "  Theta     Phi    Strain      Sigma     h       k       l            Hc       Kc       Lc");
  double h = 0.0, eta = 0.0;
  tch(0.02, 0.03, h, eta);
  const double want = 21.816616 * h / (eta / 3.1415927 + (1.0 - eta) / 2.1289341);
  const auto lines = data_lines("ms_strain_1.str", 33);
  for (std::size_t k = 0; k < lines.size(); k += 1499) EXPECT_NEAR(std::stod(lines[k].substr(16, 10)), want, 2e-4);
}

TEST_F(Size_Strain_Test, PatternNotTwoThetaGetsNoSizeFile) {
  ASSERT_EQ(tavelox::textio::open_unit_capture(7), 0);
  job::Pattern(1).Uni = 1;
  EXPECT_FALSE(Write_Size_File(1, 1));
  EXPECT_FALSE(exists("ms_size_1.siz"));
  EXPECT_NE(tavelox::textio::captured_text(7).find("No size file ms_size_1.siz"), std::string::npos);
}

TEST_F(Size_Strain_Test, AFileThatCannotBeWrittenIsReportedAndTheJobGoesOn) {
  job::Job().Files.Control_Code = "no_such_dir/ms";
  EXPECT_FALSE(Write_Size_File(1, 1));
  EXPECT_FALSE(Write_Strain_File(1, 1));
  bool said = false;
  for (const auto& c : job::test::recorder().calls()) said |= c.text.find("could not be") != std::string::npos;
  EXPECT_TRUE(said);
  EXPECT_FALSE(job::test::recorder().stop_requested());
}

// A purely Gaussian anisotropic strain (quartic mmm form, Xi = 0, no
// Lorentzian term) along four directions: the strain and its deviation
// against scripts/results/strain_deviation_reference.py, which propagates the
// refined deviations by differences of the strain itself. The deviation of
// the Gaussian width takes the variance of the quartic form and, in time of
// flight, the sigma-to-FWHM factor of the width.
struct Strain_Row {
  int th, ph;
  double strain, sigma;
};
struct Strain_Deviation_Case {
  const char* name;
  int uni;
  float G, sG;
  std::vector<Strain_Row> rows;
};
void PrintTo(const Strain_Deviation_Case& c, std::ostream* os) { *os << c.name; }
class Strain_Deviation_Test : public Size_Strain_Test, public ::testing::WithParamInterface<Strain_Deviation_Case> {};

TEST_P(Strain_Deviation_Test, GaussianAnisotropicStrainAndItsDeviation) {
  const auto& c = GetParam();
  auto& ms = job::Microstructure(1);
  ms.Str = 1;
  ms.Strain_Model = 3;
  auto& jb = job::Job();
  auto& pat = job::Pattern(1);
  pat.Uni = c.uni;
  pat.Dtt1_Eff = 7000.0f;
  int number = 0;
  const auto refine = [&](int s, float v, float sg) {
    auto& slot = jb.Phase_Parameters.slot(1, 1, s);
    slot.Value = v;
    slot.Number = ++number;
    jb.Arrays.SVALX(static_cast<std::size_t>(number)) = sg;
  };
  const float pv[6] = {0.05f, 0.12f, 0.03f, 0.2f, 0.08f, 0.15f}, ps[6] = {0.005f, 0.01f, 0.004f, 0.03f, 0.01f, 0.02f};
  for (int k = 0; k < 6; ++k) refine(18 + k, pv[k], ps[k]);
  refine(c.uni == 0 ? 3 : 4, c.G, c.sG);
  ASSERT_TRUE(Write_Strain_File(1, 1));
  const auto lines = data_lines("ms_strain_1.str", 33);
  ASSERT_EQ(lines.size(), 32851u);
  for (const auto& r : c.rows) {
    const auto& l = lines[static_cast<std::size_t>(r.th * 361 + r.ph)];
    SCOPED_TRACE(l);
    EXPECT_NEAR(std::stod(l.substr(16, 10)), r.strain, 2e-5 * r.strain + 1e-4);
    EXPECT_NEAR(std::stod(l.substr(26, 10)), r.sigma, 1e-4 * r.sigma + 1e-4);
  }
}

// numpy 1.24.2, scripts/results/strain_deviation_reference.py.
INSTANTIATE_TEST_SUITE_P(Patterns, Strain_Deviation_Test,
                         ::testing::Values(Strain_Deviation_Case{"TwoTheta",
                                                                 0,
                                                                 0.0004f,
                                                                 0.0001f,
                                                                 {{0, 0, 4.016348, 0.2548524},
                                                                  {35, 20, 3.667824, 0.1442056},
                                                                  {60, 130, 4.418662, 0.1309758},
                                                                  {90, 250, 5.209766, 0.1906455}}},
                                           Strain_Deviation_Case{"TimeOfFlight",
                                                                 1,
                                                                 3.0f,
                                                                 0.4f,
                                                                 {{0, 0, 17459.8, 844.0175},
                                                                  {35, 20, 16493.57, 612.0907},
                                                                  {60, 130, 18612.24, 564.019},
                                                                  {90, 250, 20969.61, 687.7227}}}),
                         [](const ::testing::TestParamInfo<Strain_Deviation_Case>& i) {
                           return std::string(i.param.name);
                         });

}  // namespace
}  // namespace refine::results
