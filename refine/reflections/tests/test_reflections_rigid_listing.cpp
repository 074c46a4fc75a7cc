// The set-up's listings on the screen and unit 7 (banner, phase header,
// standard, satellite and TLS groups with their atom lines, the T/L
// diagonalisation, a listed free atom with its converted betas), checked by
// hand against the layouts, and the orientation file of a phase numbered
// above 9 with its ATOM and BETA lines.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "foundations/textio_units.h"
#include "refine/job/job_front_end.h"
#include "refine/reflections/tests/test_reflections_rigid_support.h"

namespace refine::reflections::test {
namespace {

namespace tio = tavelox::textio;

// Builds one small phase and compares, character by character or by fragments, the text that the
// set-up and the structure-factor call write from it to captured units, the recorded screen and a
// file on disk. listed_phase fills P 1 in a 10 A cube with a free atom, a two-atom group, a
// satellite and a TLS group, then the 21 tensor slots; the last test builds a smaller phase of its
// own. The tests share the global job tables, so the atoms must be in place, and a capture open,
// before the call whose text is checked. Where two calls are compared, the unit is closed and
// reopened between them.
void listed_phase(int phase) {
  auto& pa = codes::Phase_Areas(phase);
  tavelox::symmetry::Set_SpaceGroup("P 1", pa.Space_Group);
  tavelox::cell::Set_Unit_Cell({10, 10, 10}, {90, 90, 90}, pa.Cell, "A");
  job::Phase(phase).Jbt = 4;
  // The pairs number their slots from 1 while the array counts from 0, hence k - 1: {6, -1.0f}
  // lands in P[5]. The record is emptied first, so a slot that is not listed holds its default and
  // nothing left by an earlier phase.
  auto set = [](int g, const char* label, const char* sp, std::initializer_list<std::pair<int, float>> p) {
    auto& a = job::Atom(g);
    a = job::Atom_Record{};
    a.Label = label;
    a.Species = sp;
    for (const auto& [k, v] : p) a.P[static_cast<std::size_t>(k - 1)] = v;
  };
  set(1, "Fe", "Fe", {{1, 0.1f}, {2, 0.2f}, {3, 0.3f}, {4, 0.5f}, {5, 1.0f}, {6, -1.0f}, {7, 1.0f}, {8, -1.0f},
                      {13, 0.01f}, {14, 0.02f}, {15, 0.03f}});
  set(2, "RB1", "C", {{4, 0.6f}, {5, 1.0f}, {6, -1.0f}, {7, 0.5f}, {8, 1.0f}, {12, 0.4f}, {13, 0.5f}, {14, 0.6f},
                      {15, 0.25f}});
  set(3, "RB2", "O", {{4, 0.7f}, {5, 1.0f}, {9, 1.2f}, {10, 1.0f}, {11, 0.5f}});
  set(4, "SA1", "N", {{4, 0.8f}, {5, 1.0f}, {6, -2.01f}, {16, 3.02f}, {9, 1.1f}, {10, 0.6f}, {11, 0.2f}});
  set(5, "TL1", "C", {{4, 0.0f}, {5, 1.0f}, {6, -5.0f}, {7, 0.3f}, {8, 0.2f}, {12, 0.7f}, {13, 0.1f}, {14, 0.2f},
                      {9, 0.5f}, {10, 0.4f}, {11, 0.3f}});
  auto& pp = job::Job().Phase_Parameters;
  // Six T values, six L values, then nine S values, with the three diagonal elements first in each
  // tensor. S22, the fourteenth, is entered as 0 but listed as -.1719, because the set-up replaces
  // it by -(0.001 + 0.002) = -0.003 and the listing multiplies S by 57.29578.
  const float tls[21] = {0.02f, 0.01f, 0.03f, 0, 0, 0, 0.0004f, 0.0002f, 0.0003f, 0, 0, 0,
                         0.001f, 0, 0.002f, 0, 0, 0, 0, 0, 0};
  // Slots are numbered from kTlsSlotBase + 1, so q = 0 is T11, q = 6 is L11 and q = 12 is S11.
  for (int q = 0; q < 21; ++q) pp.slot(phase, kRigidPattern, kTlsSlotBase + 1 + q).Value = tls[q];
}

TEST(Rigid_Listings, GroupsAndFreeAtomsOnScreenAndListing) {
  listed_phase(1);
  // The banner belongs to the first cycle; with another counter value the opening lines of both
  // expected texts would be missing.
  job::Job().Cycle.Cycle_Number = 1;
  tio::open_unit_capture(kListingUnit);
  job::recording_front_end().clear();
  // The last two arguments are the number of atoms of the phase and the number of atoms that stand
  // before it in the table.
  ASSERT_TRUE(Set_Rigid_Body_Groups(kRigidPattern, 1, 5, 0));
  // Member 2 lies 1.2 A from the origin of RB; turned by the group angles, its offset is (-0.061,
  // 1.179, 0.215) A, which in a 10 A cell moves 0.400 0.500 0.600 to 0.394 0.618 0.621. P16 = 3.02
  // names atoms 3 and 2 as the satellite's references. Its axis runs from RB1 to RB2, so Theta =
  // acos(0.215 / 1.2) = 1.391, and the listed bond angle is the supplement of P10: 180 - 0.6 x
  // 57.296 = 145.623.
  const std::string listing = R"(
        Rigid-body-constraints / TLS option  Version 2.0 (January 2005)

    Rigid groups, satellites, Z-matrix molecules and TLS tensors of the refinement
    ========================================================================


 ==========> Phase  1
 Fe     0.100 0.200 0.300  Biso: 0.500
==> Converting Uij factors into Betaij factors
 Betaij:    0.00197   0.00395   0.00592  -0.00000  -0.00000  -0.00000

 ==> Standard option : rigid-body group RB Nr  1
 RB : 0.400 0.500 0.600    Theta : 0.500  Phi : 1.000  Chi : 0.250
 Nr   X     Y     Z     Biso      D     Alpha     Rz
  1 0.400 0.500 0.600   0.600   0.000   0.000   0.000
  2 0.394 0.618 0.621   0.700   1.200   1.000   0.500
 ==> Satellite group SA Nr  2  -> reference atoms : (RB2,RB1) of group Nr  1
 SA : 0.394 0.618 0.621    Theta : 1.391  Phi : 1.622  Chi : 0.000
  1 0.376 0.717 0.578   0.800 D( 1- 2) : 1.100 ( 1- 2- 1) : 145.623 RZ: 0.200

 ==> Standard option : rigid-body group TL Nr  3
 TL : 0.700 0.100 0.200    Theta : 0.300  Phi : 0.200  Chi : 0.000
 ==> TLS option: coord. of centre of mass: 0.700 0.100 0.200
    |0.0200 0.0000 0.0000 |    |  1.31   0.00   0.00 |    |0.0573 0.0000 0.0000 |
 T= |       0.0100 0.0000 | L= |         0.66   0.00 | S= |0.0000 -.1719 0.0000 |
    |              0.0300 |    |                0.98 |    |0.0000 0.0000 0.1146 |
 => Diagonalization of T-tensor(100xAngstroms**2) of RBG no. 3(TL)
    Eigen Value ---->    Eigen vector(Orth. syst.)
       2.0000   ----    1.00000    0.00000    0.00000
       1.0000   ----    0.00000    1.00000    0.00000
       3.0000   ----    0.00000    0.00000    1.00000
 => Diagonalization of L-tensor(degrees**2) of RBG no. 3(TL)
    Eigen Value ---->    Eigen vector(Orth. syst.)
       1.3131   ----    1.00000    0.00000    0.00000
       0.6566   ----    0.00000    1.00000    0.00000
       0.9848   ----    0.00000    0.00000    1.00000
 Nr   X     Y     Z     Biso      D     Alpha     Rz
  1 0.730 0.112 0.238   0.000   0.500   0.400   0.300
)";
  // The screen repeats the listing with its own prefixes and spacing, but without the two
  // diagonalisation blocks, which go to the listing unit. A change of layout therefore has to be
  // made in both expected texts.
  const std::vector<std::string> screen = {
      "  ",
      " =>        Rigid-body-constraints / TLS option  Version 2.0 (January 2005)",
      "  ",
      " =>    Rigid groups, satellites, Z-matrix molecules and TLS tensors of the refinement",
      " =>    ========================================================================",
      "  ",
      "==========> Phase  1",
      " => Fe     0.100 0.200 0.300  Biso: 0.500",
      "==> Converting Uij factors into Betaij factors",
      " => Betaij:    0.00197   0.00395   0.00592  -0.00000  -0.00000  -0.00000",
      "  ",
      " ==> Standard option : rigid-body group RB Nr  1",
      " => RB : 0.400 0.500 0.600    Theta : 0.500  Phi : 1.000  Chi : 0.250",
      " => Nr   X     Y     Z     Biso      D     Alpha     Rz",
      " =>  1 0.400 0.500 0.600   0.600   0.000   0.000   0.000",
      " =>  2 0.394 0.618 0.621   0.700   1.200   1.000   0.500",
      " ==> Satellite group SA Nr  2  -> reference atoms : (RB2,RB1) of group Nr  1",
      " => SA : 0.394 0.618 0.621    Theta : 1.391  Phi : 1.622  Chi : 0.000",
      " =>  1 0.376 0.717 0.578   0.800 D( 1- 2) : 1.100 ( 1- 2- 1) : 145.623 RZ: 0.200",
      "  ",
      " ==> Standard option : rigid-body group TL Nr  3",
      " => TL : 0.700 0.100 0.200    Theta : 0.300  Phi : 0.200  Chi : 0.000",
      " ==> TLS option: coord. of centre of mass:  0.700  0.100  0.200",
      " =>   |0.0200 0.0000 0.0000 |   |  1.31   0.00   0.00 |   |0.0573 0.0000 0.0000 |",
      " => T=|       0.0100 0.0000 | L=|         0.66   0.00 | S=|0.0000 -.1719 0.0000 |",
      " =>   |              0.0300 |   |                0.98 |   |0.0000 0.0000 0.1146 |",
      " => Nr   X     Y     Z     Biso      D     Alpha     Rz",
      " =>  1 0.730 0.112 0.238   0.000   0.500   0.400   0.300",
  };
  EXPECT_EQ(tio::captured_text(kListingUnit), listing);
  EXPECT_EQ(job::recording_front_end().lines(), screen);
  // A second set-up writes no banner and converts no Uij again.
  tio::close_unit(kListingUnit);
  // Reopening starts an empty capture, so the searches below see the text of the second call
  // alone; otherwise the banner of the first would still be found.
  tio::open_unit_capture(kListingUnit);
  ++job::Job().Cycle.Cycle_Number;
  ASSERT_TRUE(Set_Rigid_Body_Groups(kRigidPattern, 1, 5, 0));
  const std::string again = tio::captured_text(kListingUnit);
  EXPECT_EQ(again.find("Rigid-body-constraints"), std::string::npos);
  EXPECT_NE(again.find("==> Converting Uij factors into Betaij factors"), std::string::npos);  // said once a run converted
  // The same betas as before show that the values were left alone: a second conversion would
  // multiply 0.00197 by 0.197 again and list 0.00039.
  EXPECT_NE(again.find(" Betaij:    0.00197   0.00395   0.00592"), std::string::npos);
}

// In the last cycle the summary gets the TL tensors of the listed TLS groups.
TEST(Rigid_Listings, SummaryOfTheLastCycle) {
  listed_phase(1);
  // The summary is written when the cycle counter equals NCY, so both are set to 4 here; further
  // down the counter moves on to 5 and unit 8 has to stay empty.
  job::Job().Control.NCY = 4;
  job::Job().Cycle.Cycle_Number = 4;
  tio::open_unit_capture(8);
  ASSERT_TRUE(Set_Rigid_Body_Groups(kRigidPattern, 1, 5, 0));
  const std::string summary = tio::captured_text(8);
  // rfind with position 0 can match at the very start only, so this is a starts-with test: nothing
  // may come before the heading.
  EXPECT_EQ(summary.rfind("\n => TL-tensors of RBG defined for the refined phase(s) below:\n\n"
                          " => Diagonalization of T-tensor(100xAngstroms**2) of RBG no. 3(TL)\n", 0),
            0u);
  EXPECT_NE(summary.find(" => Diagonalization of L-tensor(degrees**2) of RBG no. 3(TL)\n"), std::string::npos);
  EXPECT_EQ(summary.substr(summary.size() - 2), "\n\n");  // the blank line after the blocks
  tio::close_unit(8);
  tio::open_unit_capture(8);
  ++job::Job().Cycle.Cycle_Number;  // past the last cycle: nothing
  ASSERT_TRUE(Set_Rigid_Body_Groups(kRigidPattern, 1, 5, 0));
  EXPECT_EQ(tio::captured_text(8), "");
}

// Phase 12: the file name carries the whole phase number; one ATOM and one
// BETA line per free atom and per TLS atom, written once per program run.
TEST(Rigid_Listings, OrientationFileOfPhaseTwelve) {
  // The process number in the name keeps test processes that run at the same time out of each
  // other's directory.
  const auto dir = std::filesystem::temp_directory_path() / ("rigid_ort_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The routine appends the phase number and .ort to this path, which gives job12.ort for phase
  // 12.
  job::Job().Files.Control_Code = (dir / "job").string();
  // This mark holds the file back once it is set, so it has to be cleared in case an earlier call
  // in the same process wrote one.
  Rigid_Group_Data().Orientation_Written = false;
  const int p = 12;
  listed_phase(p);
  job::Phase(p).Sym_Factor = 1.0f;
  job::Phase(p).Sym_Factor2 = 1;
  float i2 = 0.0f;
  // No set-up call comes before this one, yet the betas of Fe and the third group's tensors are
  // read below. The test therefore relies on the routine doing the set-up itself before it writes
  // the file.
  Nuclear_SF_Rigid_Body(kRigidPattern, 1, p, 1, 5, 0, 1, {1.0f, 2.0f, 3.0f}, 0.05f, i2);
  EXPECT_TRUE(Rigid_Group_Data().Orientation_Written);
  std::ifstream in(dir / "job12.ort");
  ASSERT_TRUE(in.good());
  std::stringstream ss;
  ss << in.rdbuf();
  // Both are references into the live atom table and are read after the call. P13 to P18 of Fe
  // then hold betas, no longer the Uij that listed_phase entered.
  const auto& fe = job::Atom(1);
  const auto& tl = job::Atom(5);
  // Groups counts from 0 and the groups are RB, SA and TL in that order, so index 2 is the TLS
  // group.
  const auto& grp = Rigid_Group_Data().Groups[2];
  std::array<double, 6> t{}, l{};
  std::array<double, 9> s{};
  // The table's tensors are widened to the double arrays that TLS_U_Cartesian takes. They come
  // from the table and not from the entered values, so that the replaced S22 is included.
  for (std::size_t k = 0; k < 6; ++k) t[k] = grp.T[k], l[k] = grp.L[k];
  for (std::size_t k = 0; k < 9; ++k) s[k] = grp.S[k];
  const auto& c = Rigid_Group_Data().Atoms[4].Cartesian;
  const auto u = TLS_U_Cartesian(t, l, s, Vec3<double>{c[0], c[1], c[2]});
  const double f = 19.739208802178716 / 100.0;  // cubic a = 10: beta = 2 pi^2 U / a^2
  // One format writes both lines of an atom, the slash in it giving the line break between ATOM
  // and BETA. Atoms 2 to 4, in the plain group and the satellite, have no lines.
  const std::string want =
      tio::write("(a,a2,i2,3f8.5,/,a,a2,i2,1x,6f8.5)", {"ATOM      ", "Fe", 1, fe.P[0], fe.P[1], fe.P[2], "BETA      ",
                                                        "Fe", 1, fe.P[12], fe.P[13], fe.P[14], fe.P[15], fe.P[16],
                                                        fe.P[17]}) +
      "\n" +
      tio::write("(a,a2,i2,3f8.5,/,a,a2,i2,1x,6f8.5)", {"ATOM      ", "C ", 5, tl.P[0], tl.P[1], tl.P[2], "BETA      ",
                                                        "C ", 5, f * u[0], f * u[1], f * u[2], f * u[3], f * u[4],
                                                        f * u[5]}) +
      "\n";
  EXPECT_EQ(ss.str(), want);
  // Not written again in the same program run.
  std::filesystem::remove(dir / "job12.ort");
  // A new cycle alone must not bring the file back: the mark is still set, and since the file was
  // just removed, finding it again would mean a second writing.
  ++job::Job().Cycle.Cycle_Number;
  Nuclear_SF_Rigid_Body(kRigidPattern, 1, p, 1, 5, 0, 1, {1.0f, 2.0f, 3.0f}, 0.05f, i2);
  EXPECT_FALSE(std::filesystem::exists(dir / "job12.ort"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace refine::reflections::test

namespace refine::reflections::test {
namespace {

// A listed kind-3 group with its centre of mass (P6 = -3.01) and a listed
// satellite without a second reference atom.
TEST(Rigid_Listings, ThreePointGroupWithItsMassAndASatelliteOnOneAtom) {
  auto& pa = codes::Phase_Areas(1);
  tavelox::symmetry::Set_SpaceGroup("P 1", pa.Space_Group);
  tavelox::cell::Set_Unit_Cell({10, 10, 10}, {90, 90, 90}, pa.Cell, "A");
  // For the kind-3 group, P12 to P14 give the origin (0.2, 0.4, 0.4) and P9 to P11 a further
  // point, (0.3, 0.3, 0.4). GP1 lies 1 A from the origin along -y and defines the group's z axis,
  // hence Theta 1.571 and Phi -1.571. GP2 sits on the further point, at 1.414 A and 0.785 rad,
  // with Rz 0.
  auto set = [](int g, const char* label, const char* sp, std::initializer_list<std::pair<int, float>> p) {
    auto& a = job::Atom(g);
    a = job::Atom_Record{};
    a.Label = label;
    a.Species = sp;
    for (const auto& [k, v] : p) a.P[static_cast<std::size_t>(k - 1)] = v;
  };
  set(1, "GP1", "C", {{1, 0.2f}, {2, 0.3f}, {3, 0.4f}, {4, 0.5f}, {6, -3.01f}, {9, 0.3f}, {10, 0.3f}, {11, 0.4f},
                      {12, 0.2f}, {13, 0.4f}, {14, 0.4f}});
  set(2, "GP2", "O", {{1, 0.3f}, {2, 0.3f}, {3, 0.4f}, {4, 0.6f}});
  set(3, "SA1", "N", {{4, 0.7f}, {6, -2.01f}, {16, 2.0f}, {9, 1.2f}, {10, 0.5f}, {11, 0.25f}});
  tio::open_unit_capture(kListingUnit);
  ASSERT_TRUE(Set_Rigid_Body_Groups(kRigidPattern, 1, 3, 0));
  const std::string text = tio::captured_text(kListingUnit);
  // The satellite's atom joins its reference group's centre: C 12.01 + O 16.00 + N 14.01.
  const char* const lines[] = {
      "\n => Mass of RBG no.:  1 is     42.0 atomic units\n",
      " => Fractional coordinates of the Center of Mass:   0.2762   0.2649   0.3814\n\n",
      "\n ==> Standard option : rigid-body group GP Nr  1\n ==> Generating spherical coordinates\n",
      " GP : 0.200 0.400 0.400    Theta : 1.571  Phi :-1.571  Chi : 1.571\n",
      "  1 0.200 0.300 0.400   0.500   1.000   0.000   0.000\n",
      "  2 0.300 0.300 0.400   0.600   1.414   0.785   0.000\n",
      " ==> Satellite group SA Nr  2  -> reference atoms : (GP2,GP2) of group Nr  1\n",
      " SA : 0.300 0.300 0.400    Theta : 1.571  Phi :-1.571  Chi : 0.000\n",
      "  1 0.314 0.195 0.344   0.700 D( 1- 2) : 1.200                      RZ: 0.250\n"};
  // The fragments are looked for one by one, so their order in the listing is not checked; on a
  // miss the message shows the fragment and the whole text.
  for (const char* l : lines) EXPECT_NE(text.find(l), std::string::npos) << l << "\nin\n" << text;
}

}  // namespace
}  // namespace refine::reflections::test
