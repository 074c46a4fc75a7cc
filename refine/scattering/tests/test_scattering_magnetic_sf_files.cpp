// The listing of moment components and the magnetic files of a phase:
// goldens checked by hand against their layouts (the components of a polar
// moment along a, a phase without atoms, the .mstf file of a run whose code
// holds a directory with blanks, the .hkl list with merged and unmerged
// position groups, a reflection below Thmin marked and left out of RF2, a
// weak one listed only in the .mstf), the listed components reproducing the
// polar intensity in an oblique cell, and the reports of files that cannot
// be opened.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "foundations/textio_units.h"
#include "refine/scattering/tests/test_scattering_magnetic_sf_support.h"

namespace refine::scattering::test {
namespace {

namespace tio = tavelox::textio;

TEST(Magnetic_Listing, ComponentsOfPolarMoments) {
  Mag_Case c = magnetic_case("helix_hex_polar");
  c.cell = {4.0f, 5.0f, 6.0f, 90.0f, 90.0f, 90.0f};
  c.atoms[0].label = "Mn1";
  c.atoms[0].m = {3.0f, 0.0f, 90.0f, 1.5f, 90.0f, 90.0f, 0.25f};
  build_magnetic_phase(c);
  tio::open_unit_capture(7);
  Write_Moment_Components(kMagPattern, kMagPhase, 0);
  EXPECT_EQ(tio::captured_text(7), R"(
 => Crystallographic components of Fourier Coefficients of Magnetic Moments

    Atom        Rx        Ry        Rz        Ix        Iy        Iz    Phase(mod 2pi)

     Mn1       3.0000    0.0000    0.0000    0.0000    1.5000    0.0000    0.2500
)");
  tio::close_unit(7);
  job::Phase(kMagPhase).Nat = 0;
  tio::open_unit_capture(7);
  Write_Moment_Components(kMagPattern, kMagPhase, 0);
  EXPECT_EQ(tio::captured_text(7), R"(
 => Crystallographic components of Fourier Coefficients of Magnetic Moments

    Atom        Rx        Ry        Rz        Ix        Iy        Iz    Phase(mod 2pi)

)");
  tio::close_unit(7);
}

// In an oblique cell the listed components, given as Rx, Ry, Rz with Jbt = 1,
// give the intensity of the polar moment.
TEST(Magnetic_Listing, ListedComponentsReproduceThePolarMoment) {
  Mag_Case c = magnetic_case("helix_hex_polar");
  build_magnetic_phase(c);
  const auto& x = c.refl[2];
  const float polar = magnetic_intensity(c, 1, x.h, x.s2, x.b);
  tio::open_unit_capture(7);
  Write_Moment_Components(kMagPattern, kMagPhase, 0);
  const std::string text = tio::captured_text(7);
  tio::close_unit(7);
  const std::string line = text.substr(text.rfind("Mn1") + 3);
  std::istringstream in(line);
  Mag_Case comp = c;
  comp.jbt = 1;
  for (std::size_t k = 0; k < 7; ++k) in >> comp.atoms[0].m[k];
  build_magnetic_phase(comp);
  EXPECT_NEAR(magnetic_intensity(comp, 1, x.h, x.s2, x.b), polar, 2e-3f * polar);
}

// A run in a directory with blanks: the phase afm_mono with five
// reflections of vector 1 and one main reflection.
class Magnetic_Files : public job::test::Temp_Dir_Test {
 protected:
  void build() {
    const Mag_Case& c = magnetic_case("afm_mono");
    build_magnetic_phase(c);
    std::filesystem::create_directories("run dir");
    auto& j = job::Job();
    j.Files.Control_Code = "run dir/abc";
    j.Sizes.NPATT = 1;
    auto& pc = job::Phase(kMagPhase);
    pc.Save_Mag_Strf = true;
    codes::Phase_Areas(kMagPhase).Phase_Name_Line = "Antiferro test phase with a rather long name";
    auto& pat = job::Pattern(kMagPattern);
    pat.Thmin = 5.0f, pat.Thmax = 120.0f, pat.Numor = 4711, pat.TSAMP = 1.5f;
    pat.Nex = 1, pat.Excl_Low[0] = 60.0f, pat.Excl_High[0] = 62.0f;
    job::Global_Slot(kMagPattern, 1).Value = 0.1f;  // zero shift
    auto& a = j.Arrays;
    a.IREFS.assign({kMaxRefl, 1, 1}, 0, 0);
    a.REFS.assign({kMaxRefl, 6, 1}, 0, 0.0f);
    a.FF.assign({kMaxRefl, 1, 1}, 0, 0.0f);
    a.BSFA.assign({kMaxRefl, 1, 1}, 0, 0.0f);
    a.MLT.assign({kMaxRefl, 1, 1}, 0, 0);
    struct Row {
      int h, k, l, nk;
      float pos, ff, fo;
      int mlt;
    };
    // Row 1 is below Thmin after the zero shift; rows 3 and 4 share a
    // position and merge (0.05 %); 5 lies within 0.001 of them but 0.2 %
    // away; 6 is too weak for the list; 7 falls in the excluded region.
    const Row rows[] = {{-1, 2, 1, 1, 4.85f, 7.0f, 9.0f, 2},      {0, 0, 0, 1, 10.0f, 50.0f, 48.0f, 2},
                        {1, 0, 0, 1, 20.0f, 100.0f, 90.0f, 2},    {0, 1, -1, 1, 20.0f, 100.05f, 80.0f, 2},
                        {1, 1, 0, 1, 20.0005f, 100.2f, 95.0f, 4}, {2, 0, -2, 1, 30.0f, 0.0004f, 0.0f, 2},
                        {1, 1, 1, 1, 61.0f, 3.0f, 1.0f, 4}};
    int r = 0;
    for (const Row& row : rows) {
      ++r;
      const auto i = static_cast<std::size_t>(r - 1);
      a.IREFS(i, 0) = kMagPhase * (1 << 27) + (row.h + 128) * 65536 + (row.k + 128) * 256 + (row.l + 128);
      a.IHKL(i, 0) = row.nk;
      a.REFS(i, 1, 0) = row.pos;
      const float hx = static_cast<float>(row.h) + 0.5f, hy = static_cast<float>(row.k) + 0.5f,
                  hz = static_cast<float>(row.l) + 0.5f;
      const auto& g = codes::Phase_Areas(kMagPhase).Cell.GR;
      const float q2 = hx * (g[0][0] * hx + g[0][1] * hy + g[0][2] * hz) +
                       hy * (g[1][0] * hx + g[1][1] * hy + g[1][2] * hz) +
                       hz * (g[2][0] * hx + g[2][1] * hy + g[2][2] * hz);
      a.REFS(i, 3, 0) = 1.0f / std::sqrt(q2);
      a.FF(i, 0) = row.ff, a.BSFA(i, 0) = row.fo, a.MLT(i, 0) = row.mlt;
    }
    nref = r;
  }
  int nref = 0;
};

TEST_F(Magnetic_Files, StructureFactorFileAndReflectionList) {
  build();
  // Mhv holds something else (another pattern's vectors): the file computes its own.
  for (auto& v : job::Job().Arrays.Mhv.span()) v = {99.0f, 99.0f};
  Write_Magnetic_SF_File(kMagPattern, nref, kMagPhase);
  ASSERT_TRUE(std::filesystem::exists("run dir/abc_ph1.mstf"));
  const std::string mstf = read_file("run dir/abc_ph1.mstf");
  std::size_t header_end = 0;
  for (int line = 0; line < 5; ++line) header_end = mstf.find('\n', header_end) + 1;
  EXPECT_EQ(mstf.substr(0, header_end),
            "   Magnetic structure factor and Magnetic Interaction vector from Zenthrop  \n"
            "   They are calculated per a volume corresponding to the conventional crystallographic cell\n"
            "\n"
            "                                                  Real-Magnetic Structure Factor      Imag-Magnetic "
            "Structure Factor       Real-Magnetic Interaction Vector    Imag-Magnetic Interaction Vector\n"
            "   h   k   l   n      Qx       Qy       Qz        MRx         MRy         MRz         MIx         "
            "MIy         MIz           MpRx        MpRy        MpRz        MpIx        MpIy        MpIz        "
            "d-spacing\n");
  EXPECT_EQ(std::count(mstf.begin(), mstf.end(), '\n'), 5 + nref);  // weak reflections too
  EXPECT_EQ(mstf.find("99.0"), std::string::npos);
  // The first reflection's vectors against the reference (Mhv of afm_mono, row 1).
  const auto& ref = magnetic_case("afm_mono").refl[0];
  std::istringstream first(mstf.substr(mstf.find("\n   0   0   0   1") + 1));
  int h, k, l, n;
  float q[3], mr[3], mi[3], pr[3], pi[3], d;
  first >> h >> k >> l >> n >> q[0] >> q[1] >> q[2] >> mr[0] >> mr[1] >> mr[2] >> mi[0] >> mi[1] >> mi[2] >> pr[0] >>
      pr[1] >> pr[2] >> pi[0] >> pi[1] >> pi[2] >> d;
  for (std::size_t j = 0; j < 3; ++j) {
    EXPECT_NEAR(mr[j], ref.mr[j], 2e-5);
    EXPECT_NEAR(mi[j], ref.mi[j], 2e-5);
  }
  // The interaction vector is perpendicular to Q: its component along Q is 0.
  const auto& cell = codes::Phase_Areas(kMagPhase).Cell;
  double dot = 0.0;
  for (std::size_t j = 0; j < 3; ++j) dot += q[j] * pr[j] / cell.Cell_Lengths[j];
  EXPECT_NEAR(dot, 0.0, 2e-4);

  const std::string hkl = read_file("run dir/abc1.hkl");
  // RF2 = 100 (2 + 5.2 + 30.05) / (48 + 95 + 170): rows 1 and 7 are excluded.
  EXPECT_EQ(hkl, R"(! Phase No:   1 Antiferro test phase with a ra
       5    4711    1.50 RF2 = Sum{|F2obs-F2cal|}/Sum{F2obs} =  11.90
 Number of propagation vectors:  1
          Kx        Ky        Kz 
  1     0.50000   0.50000   0.50000
   h   k   l   n  Mult      F2(obs)       F2(calc)      Qx     Qy      Qz     d-spacing
  -1   2   1   1    2         9.000         7.000   -0.5000  2.5000  1.5000     2.16990   Excluded from RF2
   0   0   0   1    2        48.000        50.000    0.5000  0.5000  0.5000     6.32129                    
   1   1   0   1    4        95.000       100.200    1.5000  1.5000  0.5000     2.46576                    
   1   0   0   1    4       170.000       200.050    1.5000  0.5000  0.5000     3.00522                    
   1   1   1   1    4         1.000         3.000    1.5000  1.5000  1.5000     2.10710   Excluded from RF2
)");
}

TEST_F(Magnetic_Files, FilesThatCannotBeOpenedAreReported) {
  build();
  job::Job().Files.Control_Code = "no such dir/abc";
  Write_Magnetic_SF_File(kMagPattern, nref, kMagPhase);
  const auto lines = job::test::recorder().lines();
  bool mstf = false;
  for (const auto& l : lines) mstf = mstf || l.find("no such dir/abc_ph1.mstf") != std::string::npos;
  EXPECT_TRUE(mstf);
  EXPECT_TRUE(job::test::recorder().stop_requested());
  EXPECT_NE(job::test::recorder().stop_text().find("no such dir/abc1.hkl"), std::string::npos);
}

TEST_F(Magnetic_Files, OnlyTheFirstPatternGetsTheStructureFactorFile) {
  build();
  job::Job().Files.Control_Code = "abc";
  job::Job().Front_End.Per_Pattern_Naming = true;
  Write_Magnetic_SF_File(2, 0, kMagPhase);
  EXPECT_FALSE(std::filesystem::exists("abc_ph1.mstf"));
  EXPECT_EQ(read_file("abc1_2.hkl"), R"(! Phase No:   1 Antiferro test phase with a ra
       0       0    0.00 RF2 = Sum{|F2obs-F2cal|}/Sum{F2obs} =   0.00
 Number of propagation vectors:  1
          Kx        Ky        Kz 
  1     0.50000   0.50000   0.50000
   h   k   l   n  Mult      F2(obs)       F2(calc)      Qx     Qy      Qz     d-spacing
)");
}

}  // namespace
}  // namespace refine::scattering::test
