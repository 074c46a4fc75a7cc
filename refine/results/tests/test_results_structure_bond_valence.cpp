// The tvl file and bond-valence report of a phase: SrTiO3 (Pm-3m) read back
// to the final structure, its bond-valence sums against the sums formed
// here from the published parameters (Ti4+-O R0 1.815, Sr2+-O R0 2.118,
// b 0.37; I. D. Brown and D. Altermatt, Acta Cryst. B41 (1985) 244); Jdi 3
// with its restraints file, Jdi 4 without; a phase without the "BVS" code;
// the geometry CIF of Rpa -1 (its golden parsed by gemmi:
// scripts/results/structure_exports_reference.py); an unknown group; a
// symmetry-mode phase's own tvl file; a file that does not read back.
#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "crystal/atoms.h"
#include "crystal/cell.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/results/results_structure_files.h"
#include "refine/results/tests/test_results_structure_support.h"
#include "spacegroups/symmetry_record.h"
#include "structure_io/structure_io.h"
#include "testing/test_support_fixture_table.h"

namespace refine::results {
namespace {

namespace tx = tavelox::textio;
using structure_test::file_exists;
using structure_test::lines_of;
using structure_test::read_text;

constexpr float kA = 3.905f;

class Bond_Valence_Test : public job::test::Temp_Dir_Test {
 protected:
  void SetUp() override {
    Temp_Dir_Test::SetUp();
    job::Job().Files.Control_Code = "job";
    structure_test::set_phase(1, "SrTiO3 perovskite", "P m -3 m", {kA, kA, kA}, {90, 90, 90},
                              {{"Sr1", "SR", 0.0f, 0.0f, 0.0f, 0.6f, 1.0f / 48.0f},
                               {"Ti1", "TI", 0.5f, 0.5f, 0.5f, 0.4f, 1.0f / 48.0f},
                               {"O1", "O", 0.5f, 0.5f, 0.0f, 0.7f, 3.0f / 48.0f}});
    auto& pc = job::Phase(1);
    pc.Jdi = 3;
    pc.Max_dst = 3.0f;
    pc.Max_ang = 2.0f;
    pc.Tolerance = 20.0f;
    pc.Bvs_Request = "BVS";
    pc.N_cations = 2;
    pc.N_anions = 1;
    pc.Cation_Names[0] = "SR+2";
    pc.Cation_Names[1] = "TI+4";
    pc.Anion_Names[0] = "O-2";
    for (int i = 1; i <= 3; ++i) job::Atom(i).Spc = i;
    ASSERT_EQ(tx::open_unit_capture(7), 0);
  }
  // The bond-valence sum the report lists for an atom: the "Sums:" line of
  // its "coordination of atom:" section; -1 when there is none.
  static double listed_sum(const std::string& dis, const std::string& label) {
    bool in = false;
    for (const auto& l : lines_of(dis)) {
      const std::size_t at = l.find("coordination of atom: ");
      if (at != std::string::npos) {
        std::istringstream s(l.substr(at + 22));
        std::string first;
        s >> first;
        in = first == label;
        continue;
      }
      const std::size_t sums = l.find("Sums:");
      if (in && sums != std::string::npos) return std::stod(l.substr(sums + 5));
    }
    return -1.0;
  }
};

TEST_F(Bond_Valence_Test, TvlReadsBackAndSumsEqualTheHandCalculation) {
  Write_Bond_Valence_Report(1);
  ASSERT_TRUE(file_exists("job_1.tvl"));
  ASSERT_TRUE(file_exists("job_1.dis"));
  EXPECT_TRUE(file_exists("TVLX_Restraints_1.tvmf"));
  EXPECT_FALSE(file_exists("job_1_dis.cif"));
  // The tvl file holds the final structure.
  tavelox::cell::Cell_Type cell;
  tavelox::symmetry::SpaceGroup_Type spg;
  tavelox::atoms::Atom_List_Type atoms;
  tavelox::structure_io::Read_Structure_File("job_1.tvl", cell, spg, atoms, std::string_view("TVL"));
  ASSERT_FALSE(tavelox::structure_io::FileFormats_Error) << tavelox::structure_io::FileFormats_Error_Text.view();
  EXPECT_NEAR(cell.Cell_Lengths[0], kA, 1e-4);
  EXPECT_EQ(spg.Multiplicity, 48);
  ASSERT_EQ(atoms.Num_Atoms, 3);
  EXPECT_EQ(atoms.Atom[1].Lab.trimmed(), "Ti1");
  EXPECT_NEAR(atoms.Atom[1].X[0], 0.5f, 1e-5);
  EXPECT_NEAR(atoms.Atom[2].Occ, 3.0f / 48.0f, 1e-4);
  const std::string tvl = read_text("job_1.tvl");
  EXPECT_NE(tvl.find("\nDISTANCE \n"), std::string::npos);
  EXPECT_NE(tvl.find("\nDMAX   3.0000  2.0000\n"), std::string::npos);
  EXPECT_NE(tvl.find("Atom Ti1    TI+4"), std::string::npos);
  // Sums: Ti 6 exp((1.815 - a/2)/0.37), Sr 12 exp((2.118 - a/sqrt 2)/0.37),
  // O 2 s(Ti) + 4 s(Sr).
  const double sti = std::exp((1.815 - kA / 2.0) / 0.37), ssr = std::exp((2.118 - kA / std::sqrt(2.0)) / 0.37);
  const std::string dis = read_text("job_1.dis");
  EXPECT_NE(dis.find("====== PROGRAM KESTRAV ======"), std::string::npos);
  EXPECT_NE(dis.find(" => PARVAL (Numfile/Temperature):         1"), std::string::npos);
  EXPECT_NEAR(listed_sum(dis, "Ti1"), 6 * sti, 2e-3) << dis;
  EXPECT_NEAR(listed_sum(dis, "Sr1"), 12 * ssr, 2e-3);
  EXPECT_NEAR(listed_sum(dis, "O1"), 2 * sti + 4 * ssr, 2e-3);
}

// A partly occupied anion site: the tvl file carries the refined Occ
// (chemical occupancy 0.9 times 3/48) and each cation's sum weighs its
// oxygen bonds by 0.9; the oxygen's own sum is that of the full structure.
TEST_F(Bond_Valence_Test, PartlyOccupiedAnionWeighsTheCationSums) {
  job::Atom(3).P[4] = 0.9f * 3.0f / 48.0f;
  Write_Bond_Valence_Report(1);
  const double sti = std::exp((1.815 - kA / 2.0) / 0.37), ssr = std::exp((2.118 - kA / std::sqrt(2.0)) / 0.37);
  const std::string dis = read_text("job_1.dis");
  EXPECT_NEAR(listed_sum(dis, "Ti1"), 0.9 * 6 * sti, 2e-3) << dis;
  EXPECT_NEAR(listed_sum(dis, "Sr1"), 0.9 * 12 * ssr, 2e-3);
  EXPECT_NEAR(listed_sum(dis, "O1"), 2 * sti + 4 * ssr, 2e-3);
}

// A tetragonal structure with two bond lengths per cation: rutile TiO2
// (P 42/m n m, a 4.594, c 2.959, O at 4f x 0.3048). The sums are those of a
// brute-force neighbour search within 3 A over the images of gemmi's
// operators: Ti 4 x 1.94865 + 2 x 1.98025 A, O 2 x 1.94865 + 1.98025 A,
// each bond exp((1.815 - d)/0.37).
TEST_F(Bond_Valence_Test, RutileSumsOfTwoBondLengths) {
  structure_test::set_phase(
      1, "TiO2 rutile", "P 42/m n m", {4.594f, 4.594f, 2.959f}, {90, 90, 90},
      {{"Ti1", "TI", 0.0f, 0.0f, 0.0f, 0.4f, 2.0f / 16.0f}, {"O1", "O", 0.3048f, 0.3048f, 0.0f, 0.6f, 4.0f / 16.0f}});
  auto& pc = job::Phase(1);
  pc.N_cations = 1;
  pc.N_anions = 1;
  pc.Cation_Names[0] = "TI+4";
  pc.Anion_Names[0] = "O-2";
  job::Atom(1).Spc = 1;
  job::Atom(2).Spc = 2;
  Write_Bond_Valence_Report(1);
  const std::string dis = read_text("job_1.dis");
  EXPECT_NEAR(listed_sum(dis, "Ti1"), 4.06687, 2e-3) << dis;
  EXPECT_NEAR(listed_sum(dis, "O1"), 2.03344, 2e-3);
}

TEST_F(Bond_Valence_Test, JdiFourHasNoRestraintsButTheSums) {
  job::Phase(1).Jdi = 4;
  Write_Bond_Valence_Report(1);
  const std::string tvl = read_text("job_1.tvl");
  EXPECT_EQ(tvl.find("DISTANCE"), std::string::npos);
  EXPECT_EQ(tvl.find("RESTRAINTS"), std::string::npos);
  EXPECT_FALSE(file_exists("TVLX_Restraints_1.tvmf"));
  const double sti = std::exp((1.815 - kA / 2.0) / 0.37);
  EXPECT_NEAR(listed_sum(read_text("job_1.dis"), "Ti1"), 6 * sti, 2e-3);
}

TEST_F(Bond_Valence_Test, WithoutTheCodeNoBondValenceSection) {
  job::Phase(1).Bvs_Request = "   ";
  for (int i = 1; i <= 3; ++i) job::Atom(i).Species = i == 1 ? "SR" : i == 2 ? "TI" : "O";
  Write_Bond_Valence_Report(1);
  const std::string dis = read_text("job_1.dis");
  EXPECT_NE(dis.find("PROGRAM KESTRAV"), std::string::npos);
  EXPECT_FALSE(file_exists("job_1_sum.bvs"));
  EXPECT_EQ(listed_sum(dis, "Ti1"), -1.0);
}

TEST_F(Bond_Valence_Test, GeometryCifOfRpaMinusOne) {
  job::Job().Control.Rpa = -1;
  Write_Bond_Valence_Report(1);
  ASSERT_TRUE(file_exists("job_1_dis.cif"));
  const std::string cif = read_text("job_1_dis.cif");
  EXPECT_NE(cif.find("_geom_bond_distance"), std::string::npos) << cif;
  structure_test::expect_golden(cif, "structure_bvs_dis.cif");
  // Both CIF readers took the golden as one block with every bond and angle.
  const auto rows = tavelox::test_support::read_fixture_rows(structure_test::data_path("structure_bvs_cif_readers.tsv"));
  ASSERT_EQ(rows.size(), 2u);
  for (const auto& r : rows) {
    SCOPED_TRACE(r[0]);
    EXPECT_EQ(r[1], "job_1");
    EXPECT_GT(std::stoi(r[2]), 0);
    EXPECT_GT(std::stoi(r[3]), 0);
    EXPECT_EQ(r[2], rows[0][2]);
    EXPECT_EQ(r[3], rows[0][3]);
  }
}

TEST_F(Bond_Valence_Test, UnknownGroupWritesTheTwoLinesAndNoReport) {
  codes::Phase_Areas(1).Space_Group.HM_Symbol = "unknown";
  Write_Bond_Valence_Report(1);
  const auto l = lines_of(read_text("job_1.tvl"));
  ASSERT_EQ(l.size(), 7u);
  EXPECT_EQ(l[5], " Space group unknown! Calculation impossible!");
  EXPECT_FALSE(file_exists("job_1.dis"));
}

TEST_F(Bond_Valence_Test, ModePhaseKeepsItsOwnFileAndAFailedReadIsReported) {
  job::Phase(1).Jbt = 6;
  Temp_Dir_Test::write_file("job_1.tvl", "!\nTitle kept\n!\nCell 3.905 3.905 3.905 90 90 90\nSpGR P m -3 m\n"
                                         "Atom Ti1 TI+4 0.5 0.5 0.5 0.4 0.0208333\n");
  Write_Bond_Valence_Report(1);
  EXPECT_NE(read_text("job_1.tvl").find("Title kept"), std::string::npos);
  EXPECT_TRUE(file_exists("job_1.dis"));
  std::remove("job_1.tvl");
  std::remove("job_1.dis");
  tx::close_unit(7);
  ASSERT_EQ(tx::open_unit_capture(7), 0);
  Write_Bond_Valence_Report(1);
  EXPECT_FALSE(file_exists("job_1.dis"));
  EXPECT_NE(tx::captured_text(7).find(" => PROGRAM KESTRAV finished in error!"), std::string::npos);
}

}  // namespace
}  // namespace refine::results
