// The whole control-file reader: fixtures of both layouts read field by
// field, the cell metric against cctbx, the probes present and absent, the
// table of broken files with their messages and line numbers, and a second
// job that sees nothing of the first.
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "foundations/textio_units.h"
#include "refine/codes/codes.h"
#include "refine/control/control_read.h"
#include "refine/control/control_write.h"
#include "refine/control/tests/test_control_support.h"
#include "spacegroups/symmetry_build.h"
#include "spacegroups/symmetry_record.h"

namespace refine::control::test {
namespace {

void Reset_Reader_State() {
  codes::Reset_Codes();
  tavelox::symmetry::Reset_Symmetry_State();
}
const bool kReaderResetRegistered = tavelox::test_support::register_reset(&Reset_Reader_State);

using job::Job;
using tavelox::Vec3;

// Reads the text as the job's control file (control code "job").
void read_text(const std::string& text, std::optional<int> plot = std::nullopt) {
  Job().Files.Control_Code = "job";
  control_text(text);
  Read_Control_File(plot);
}

job::Parameter_Slot& G(int p, int s) { return job::Global_Slot(p, s); }
job::Parameter_Slot& S(int t, int p, int s) { return Job().Phase_Parameters.slot(t, p, s); }

class Read_Files : public job::test::Temp_Dir_Test {};

TEST_F(Read_Files, SinglePatternXrayFileFieldByField) {
  const std::string text = fixture("xray_single.vmf");
  read_text(text);
  ASSERT_EQ(error_code(), 0) << joined_messages();
  const job::Job_Data& j = Job();
  const job::Pattern_Control& p = j.Patterns[0];
  EXPECT_TRUE(j.Reader.Single_Pattern_Layout);
  EXPECT_EQ(j.Sizes.NPATT, 1);
  EXPECT_FLOAT_EQ(j.Control.Global_Chi2, 12.345f);
  // The data-file question was asked and answered blank: the control code.
  EXPECT_EQ(j.Files.Data_File_Names[0].trimmed(), "job");
  EXPECT_TRUE(j.Files.Data_File_Extensions[0].blank());
  EXPECT_EQ(written().size(), 3u);
  EXPECT_FLOAT_EQ(p.W_PAT, 1.0f);
  EXPECT_EQ(p.Npr, 5);
  EXPECT_EQ(p.Nex, 1);
  // Instrument line: the negative ratio and muR become sign flags, Wdt 2 -> 3,
  // Bkpos 0 -> (Thmax - Thmin)/2.
  EXPECT_FLOAT_EQ(p.Lambda1, 1.54056f);
  EXPECT_FLOAT_EQ(p.Ratio[0], 1.0f);
  EXPECT_FLOAT_EQ(p.Ratio[1], 0.5f);
  EXPECT_EQ(p.Lambda2_UVW_Given, 1);
  EXPECT_EQ(p.Iabscor, 4);
  EXPECT_FLOAT_EQ(p.Absorption[0], 0.3f);
  EXPECT_FLOAT_EQ(p.Absorption[1], 0.3f);
  EXPECT_FLOAT_EQ(p.Wdt, 3.0f);
  EXPECT_FLOAT_EQ(p.Bkpos, 60.0f);
  EXPECT_FLOAT_EQ(p.Cthm, 0.7998f);
  // VARY ratio: slot 13 holds the ratio with code 1.
  EXPECT_FLOAT_EQ(G(1, 13).Value, 0.5f);
  EXPECT_FLOAT_EQ(G(1, 13).Code, 1.0f);
  EXPECT_TRUE(p.Background_Refined);
  // Cycle line: Eps 0 -> 0.01.
  EXPECT_EQ(j.Control.NCY, 10);
  EXPECT_FLOAT_EQ(j.Control.Eps, 0.01f);
  EXPECT_FLOAT_EQ(p.Thmin, 10.0f);
  EXPECT_FLOAT_EQ(p.Thmax, 130.0f);
  EXPECT_FLOAT_EQ(p.Excl_High[0], 10.0f);
  EXPECT_EQ(j.Control.Refined_Parameter_Count, 3);
  // Zero with a code already set: VARY zero keeps 21.
  EXPECT_FLOAT_EQ(G(1, 1).Value, 0.01f);
  EXPECT_FLOAT_EQ(G(1, 1).Code, 21.0f);
  EXPECT_FLOAT_EQ(G(1, 14).Value, 100.0f);
  EXPECT_FLOAT_EQ(G(1, 14).Code, 31.0f);
  EXPECT_FLOAT_EQ(G(1, 15).Value, 1.0f);
  // Phase: F m -3 m from its symbol; centring duplicates dropped, then the
  // proper rotations only (Cen 2): 192 / 4 / 2 operators, Sym_Factor 4 * 2.
  const job::Phase_Control& ph = job::Phase(1);
  EXPECT_EQ(codes::Phase_Areas(1).Phase_Name_Line.trimmed(), "Silicon");
  EXPECT_EQ(ph.Spg_Symbol.trimmed(), "F m -3 m");
  EXPECT_EQ(ph.Symbol_Kind, 0);
  EXPECT_EQ(ph.Laue, 14);
  EXPECT_EQ(ph.Cen, 2);
  EXPECT_EQ(ph.Nsym, 24);
  EXPECT_FLOAT_EQ(ph.Sym_Factor, 8.0f);
  EXPECT_EQ(ph.Sym_Factor2, 64);
  EXPECT_EQ(job::Atom(1).Label.trimmed(), "Si");
  // Profile: Npr 5 keeps Shape1 at least 1e-5; the cubic cell becomes A..F,
  // with the code of a copied to b and c.
  EXPECT_FLOAT_EQ(S(1, 1, 1).Code, 11.0f);
  EXPECT_FLOAT_EQ(S(1, 1, 17).Value, 1.0e-5f);
  EXPECT_FLOAT_EQ(S(1, 1, 3).Value, 0.01f);
  EXPECT_FLOAT_EQ(S(1, 1, 16).Value, 0.05f);
  EXPECT_NEAR(S(1, 1, 6).Value, 1.0 / (5.431 * 5.431), 1e-7);
  EXPECT_NEAR(S(1, 1, 8).Value, 1.0 / (5.431 * 5.431), 1e-7);
  EXPECT_NEAR(S(1, 1, 9).Value, 0.0, 1e-9);
  EXPECT_FLOAT_EQ(S(1, 1, 7).Code, 51.0f);
  EXPECT_FLOAT_EQ(S(1, 1, 8).Code, 51.0f);
  EXPECT_EQ(ph.Cell_Info.trimmed(), "#silicon cell");
  EXPECT_FLOAT_EQ(job::Microstructure(1).Phase_Cell_Table[0][0], 5.431f);
  // Default orientation direction 0 0 1 with its squared reciprocal length.
  EXPECT_FLOAT_EQ(job::Phase_Pattern(1, 1).Pr3, 1.0f);
  EXPECT_NEAR(job::Phase_Pattern(1, 1).PO_Axes[3], 1.0 / (5.431 * 5.431), 1e-7);
  // The second-wavelength half widths (the ratio was written negative).
  EXPECT_FLOAT_EQ(S(1, 1, 45).Value, 0.03f);
  EXPECT_FLOAT_EQ(S(1, 1, 45).Code, 61.0f);
  EXPECT_EQ(j.Control.Plot_Pattern, 1);
  EXPECT_FLOAT_EQ(p.Plot_Xmax, 130.0f);
  // Every line was taken.
  EXPECT_EQ(tavelox::strings::FindFMT_Line_Count, line_of(text, "Pattern to plot") + 1);
}

// The windowed program asks for the plot (plot request 1): a pattern with
// no plot gets 4; one that has it, as 4 or as -4 (the plot with the stop
// request polled each cycle), keeps its value.

// A name given to the data-file question is the data file, split at its
// first '.' into the name and the extension (a blank answer: the code).
TEST_F(Read_Files, SinglePatternDataFileAnswerIsTaken) {
  job::recording_front_end().push_answer("other.dat");
  read_text(fixture("xray_single.vmf"));
  ASSERT_EQ(error_code(), 0) << joined_messages();
  EXPECT_EQ(Job().Files.Data_File_Names[0].trimmed(), "other");
  EXPECT_EQ(Job().Files.Data_File_Extensions[0].trimmed(), ".dat");
}
TEST_F(Read_Files, PlotRequestKeepsAPlotAlreadyAskedForWithTheStopPoll) {
  const std::string text = fixture("xray_single.vmf");
  const std::string line = "   0   0   1   0   1   0   4   0   0   1   0   0   0   0   0   0   0";
  ASSERT_NE(text.find(line), std::string::npos);
  struct Case {
    const char* ls2;
    std::optional<int> request;
    int want;
  };
  const Case cases[] = {{"   0", 1, 4}, {"   4", 1, 4}, {"  -4", 1, -4}, {"  -4", std::nullopt, -4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ls2) + (c.request ? " with the request" : " without it"));
    std::string changed = line;
    changed.replace(24, 4, c.ls2);
    tavelox::test_support::run_resets();
    read_text(replaced(text, line, changed), c.request);
    ASSERT_EQ(error_code(), 0) << joined_messages();
    EXPECT_EQ(Job().Patterns[0].Ls2, c.want);
  }
}

TEST_F(Read_Files, MultiPatternNeutronAndTimeOfFlightFieldByField) {
  write_file("neutron.dat", "data\n");
  write_file("tof.int", "data\n");
  read_text(fixture("neutron_tof_multi.vmf"));
  ASSERT_EQ(error_code(), 0) << joined_messages();
  const job::Job_Data& j = Job();
  EXPECT_FALSE(j.Reader.Single_Pattern_Layout);
  EXPECT_EQ(j.Sizes.NPATT, 2);
  // Weights 2 and 1 normalised by their sum.
  EXPECT_NEAR(job::Pattern(1).W_PAT, 2.0 / 3.0, 1e-6);
  EXPECT_NEAR(job::Pattern(2).W_PAT, 1.0 / 3.0, 1e-6);
  EXPECT_TRUE(j.Arrays.WGHT(0).Refine);
  EXPECT_FLOAT_EQ(j.Arrays.WGHT(0).Values[5], 0.6f);
  EXPECT_EQ(j.Files.Data_File_Names[0].trimmed(), "neutron");
  EXPECT_EQ(j.Files.Data_File_Extensions[0].trimmed(), ".dat");
  EXPECT_EQ(j.Files.Data_File_Names[1].trimmed(), "tof");
  EXPECT_EQ(j.Files.Data_File_Extensions[1].trimmed(), ".int");
  // Nba -3: stored 3 with its sign.
  EXPECT_EQ(job::Pattern(1).Nba, 3);
  EXPECT_EQ(job::Pattern(1).Nba_Sign, -1);
  // The scattering table of three rows; its end line consumed.
  EXPECT_EQ(job::Pattern(1).Scatt[0].Name.trimmed(), "Vnn");
  EXPECT_EQ(job::Pattern(1).Scatt[0].Table_N, 3);
  EXPECT_FLOAT_EQ(job::Pattern(1).Scatt[0].Coef[2], 0.6f);
  // Time of flight: Prf 1 -> 3, Npr 10 kept, wavelengths 1.
  EXPECT_EQ(job::Pattern(2).Prf, 3);
  EXPECT_EQ(job::Pattern(2).Npr, 10);
  EXPECT_FLOAT_EQ(job::Pattern(2).Bkpos, 10000.0f);
  EXPECT_FLOAT_EQ(job::Pattern(2).Ratio[1], 1.0f);
  EXPECT_FLOAT_EQ(job::Pattern(2).Thmax, 20000.0f);
  // Background points of pattern 2, a refined one among them.
  EXPECT_FLOAT_EQ(job::Pattern(2).Bkg_Position[4], 20000.0f);
  EXPECT_FLOAT_EQ(G(2, 15).Value, 11.0f);
  EXPECT_TRUE(job::Pattern(2).Background_Refined);
  // Pattern block 1: VARY sycos; back_4 on 14..17, then FIX back_2 clears 14, 15.
  EXPECT_FLOAT_EQ(G(1, 2).Code, 1.0f);
  EXPECT_FLOAT_EQ(G(1, 14).Code, 0.0f);
  EXPECT_FLOAT_EQ(G(1, 15).Code, 0.0f);
  EXPECT_FLOAT_EQ(G(1, 16).Code, 41.0f);
  EXPECT_FLOAT_EQ(G(1, 17).Code, 1.0f);
  EXPECT_FLOAT_EQ(G(1, 18).Code, 0.0f);
  EXPECT_FLOAT_EQ(G(1, 25).Value, 11.0f);
  // Pattern block 2: the bank angle 150 becomes 2 sin 75; dtt1t and Zt are
  // switched, dtt1 (a different word) is not; FIX zero clears 31.
  EXPECT_FLOAT_EQ(job::Pattern(2).TwoThetaBank, 150.0f);
  EXPECT_NEAR(G(2, 9).Value, 2.0 * std::sin(75.0 * M_PI / 180.0), 1e-6);
  EXPECT_FLOAT_EQ(G(2, 9).Code, 0.0f);
  EXPECT_FLOAT_EQ(job::Pattern(2).Dtt1_Eff, 6000.0f);
  EXPECT_FLOAT_EQ(G(2, 1).Code, 0.0f);
  EXPECT_FLOAT_EQ(G(2, 2).Code, 0.0f);
  EXPECT_FLOAT_EQ(G(2, 4).Code, 1.0f);
  EXPECT_FLOAT_EQ(G(2, 5).Code, 1.0f);
  EXPECT_FLOAT_EQ(G(2, 6).Code, 0.0f);
  EXPECT_FLOAT_EQ(G(2, 8).Value, 5.0f);
  // Phase in both patterns.
  const job::Phase_Control& ph = job::Phase(1);
  EXPECT_EQ(ph.Nat, 2);
  EXPECT_EQ(ph.Dis, 1);
  EXPECT_EQ(ph.Laue, 5);
  EXPECT_EQ(ph.Nsym, 8);
  EXPECT_EQ(job::Phase_Pattern(1, 1).Jtyp, 1);  // the pattern's Job, whatever was written
  EXPECT_EQ(job::Phase_Pattern(1, 2).Jtyp, -1);
  EXPECT_FLOAT_EQ(job::Phase_Pattern(1, 2).Brind, 0.5f);
  EXPECT_FLOAT_EQ(job::Phase_Pattern(1, 1).Brind, 1.0f);
  EXPECT_TRUE(j.Control.Restraints_Present);
  // Profile, pattern 1 (function 7): Shape1 cleared; tetragonal cell codes.
  EXPECT_FLOAT_EQ(S(1, 1, 17).Value, 0.0f);
  EXPECT_NEAR(S(1, 1, 6).Value, 1.0 / (3.9 * 3.9), 1e-7);
  EXPECT_NEAR(S(1, 1, 8).Value, 1.0 / (5.1 * 5.1), 1e-7);
  EXPECT_FLOAT_EQ(S(1, 1, 7).Code, 61.0f);
  EXPECT_FLOAT_EQ(S(1, 1, 8).Code, 71.0f);
  EXPECT_FLOAT_EQ(S(1, 1, 42).Value, 0.2f);
  // The special reflection behind slot 97.
  EXPECT_EQ(j.Phase_Areas.Special_Reflection_Indices.Entries.at(0)[0], 1);
  EXPECT_FLOAT_EQ(S(1, 1, 98).Value, 0.01f);
  EXPECT_FLOAT_EQ(S(1, 1, 102).Value, 0.05f);
  // Pattern 2 (time of flight, function 10): the second half-width line,
  // the profile-10 line and the shape line.
  EXPECT_FLOAT_EQ(S(1, 2, 50).Value, 5.0f);
  EXPECT_FLOAT_EQ(S(1, 2, 63).Value, 0.14f);
  EXPECT_FLOAT_EQ(S(1, 2, 42).Value, 0.22f);
  EXPECT_FLOAT_EQ(S(1, 2, 14).Value, 0.03f);
  // The orientation 1 1 0 gets its squared reciprocal length 2/3.9^2.
  EXPECT_NEAR(job::Phase_Pattern(1, 2).PO_Axes[3], 2.0 / (3.9 * 3.9), 1e-6);
  // Soft distance: labels matched, sigma 0 -> 1e-5.
  const auto& d = j.Phase_Areas.Symmetry[0].Distances.at(0);
  EXPECT_EQ(d.Atoms[0], 1);
  EXPECT_EQ(d.Atoms[1], 2);
  EXPECT_FLOAT_EQ(d.SIGMA, 1.0e-5f);
  // Limit with a negative step; linear restraint.
  EXPECT_EQ(j.Arrays.ILI(0), 5);
  EXPECT_FLOAT_EQ(j.Arrays.VLIM2(4), 1.0f);
  EXPECT_FLOAT_EQ(j.Arrays.DVX(0), 0.1f);
  EXPECT_FLOAT_EQ(j.Arrays.VX(0), 1.0f);
  EXPECT_EQ(j.Arrays.NAMPAR(4).trimmed(), "Scale");
  EXPECT_EQ(j.Linear_Restraints[0].Name.trimmed(), "Rest1");
  EXPECT_EQ(j.Linear_Restraints[0].Par[1], 4);
  EXPECT_FLOAT_EQ(j.Linear_Restraints[0].Coef[1], -1.0f);
  // Plot pattern 2 with its limits, Ls2 0 -> 4.
  EXPECT_EQ(j.Control.Plot_Pattern, 2);
  EXPECT_FLOAT_EQ(job::Pattern(2).Plot_Xmin, 10.0f);
  EXPECT_EQ(job::Pattern(2).Ls2, 4);
}

TEST_F(Read_Files, SecondJobSeesNothingOfTheFirst) {
  write_file("neutron.dat", "data\n");
  write_file("tof.int", "data\n");
  read_text(fixture("neutron_tof_multi.vmf"));
  ASSERT_EQ(error_code(), 0) << joined_messages();
  std::string single = fixture("xray_single.vmf");
  single = replaced(single, "VARY ratio backgd zero\nFIX dtt1t\n", "");
  tavelox::textio::close_unit(1);
  read_text(single);
  ASSERT_EQ(error_code(), 0) << joined_messages();
  const job::Job_Data& j = Job();
  for (int p = 0; p < job::kMaxPatterns; ++p) {
    EXPECT_FALSE(j.Reader.Vary_Given[static_cast<std::size_t>(p)]);
    EXPECT_FALSE(j.Reader.Fix_Given[static_cast<std::size_t>(p)]);
  }
  EXPECT_EQ(j.Sizes.NPATT, 1);
  EXPECT_FLOAT_EQ(G(1, 13).Code, 0.0f);  // no VARY ratio this time
  EXPECT_EQ(job::Pattern(2).Nba, 0);
  EXPECT_EQ(job::Pattern(1).Scatt[0].Table_N, 0);
  EXPECT_TRUE(j.Phase_Areas.Symmetry[0].Distances.empty());
  EXPECT_FALSE(j.Phase_Areas.Special_Reflection_Indices.allocated);
  EXPECT_TRUE(j.Linear_Restraints[0].Name.blank());
  EXPECT_EQ(j.Control.Plot_Pattern, 1);
}

TEST_F(Read_Files, MagneticPhasesWithOperatorsTimeInversionAndBasisFunctions) {
  read_text(fixture("magnetic_phases.vmf"));
  ASSERT_EQ(error_code(), 0) << joined_messages();
  const job::Job_Data& j = Job();
  // Phase 1: P -1 from its symbol, "Mag" on the symbol line, Cen 2: one
  // stored operator, two time-reversal signs; the inversion's sign -1 gives
  // the negated magnetic index behind the stored operators.
  const job::Phase_Control& p1 = job::Phase(1);
  const auto& s1 = j.Phase_Areas.Symmetry[0];
  EXPECT_EQ(p1.Mag_Label, 1);
  EXPECT_EQ(p1.Cen, 2);
  EXPECT_EQ(p1.Nsym, 1);
  EXPECT_EQ(p1.MagMat, 1);
  EXPECT_FLOAT_EQ(p1.Sym_Factor, 2.0f);
  ASSERT_GE(s1.Ops.size(), 2u);
  EXPECT_EQ(s1.Ops[0].Rot_Index, 1);
  EXPECT_EQ(s1.Ops[0].Time_Rev, 1);
  EXPECT_EQ(s1.Ops[0].Mag_Rot_Index[0], 1);
  EXPECT_EQ(s1.Ops[1].Mag_Rot_Index[0], -1);
  // Phase 2: Shubnikov operators in the two-word and three-word forms, the
  // comment between them dropped; a full operator list (FIX).
  const job::Phase_Control& p2 = job::Phase(2);
  const auto& s2 = j.Phase_Areas.Symmetry[1];
  EXPECT_EQ(p2.Nsym, 2);
  EXPECT_EQ(p2.N_Sym_Lines, 2);
  EXPECT_EQ(s2.Sym_Lines.at(1), "SHUB -x,y,-z -u,v,-w");
  EXPECT_TRUE(p2.Fixed_Operator_List);
  EXPECT_EQ(codes::Phase_Areas(2).Space_Group.Multiplicity, 2);
  EXPECT_EQ(s2.Ops.at(0).Rot_Index, 1);
  EXPECT_EQ(s2.Ops.at(0).Mag_Rot_Index[0], 1);  // det(I) * (+1) * I
  EXPECT_NE(s2.Ops.at(1).Rot_Index, 0);
  EXPECT_EQ(s2.Ops.at(1).Mag_Rot_Index[0], s2.Ops.at(1).Rot_Index);  // the moment part written as R
  EXPECT_FLOAT_EQ(p2.Sym_Factor, 1.0f);
  // k = (0,0,1/3) is not equivalent to -k; Nvk written -1: the chirality
  // lines, and the constraints of the codewords add -k as vector 2.
  EXPECT_EQ(p2.Nvk, 2);
  EXPECT_FLOAT_EQ(codes::Vector(2, 2).K[2].Value, -0.333333f);
  EXPECT_EQ(p2.Nvk_Negative, 'Y');
  EXPECT_TRUE(p2.K_Not_Minus_K);
  EXPECT_FLOAT_EQ(codes::Vector(2, 1).K[2].Value, 0.333333f);
  EXPECT_FLOAT_EQ(S(2, 1, 39).Value, 0.30f);
  EXPECT_FLOAT_EQ(S(2, 1, 39).Code, 51.0f);
  EXPECT_EQ(job::Phase_Pattern(2, 1).Irf, -1);
  // Phase 3: complex basis functions of one representation, numbered after
  // the representations of phases 1 and 2 (offset 2).
  const job::Phase_Control& p3 = job::Phase(3);
  EXPECT_EQ(j.Control.Total_Ireps, 3);
  EXPECT_EQ(p3.N_Bas, 2);
  EXPECT_EQ(p3.Ci_Real_Imag[1], 1);
  const auto at = [](int f, int r, int o) {
    return static_cast<std::size_t>(f - 1) + 12 * (static_cast<std::size_t>(r - 1) + 9 * static_cast<std::size_t>(o - 1));
  };
  EXPECT_EQ(j.Phase_Areas.Bas_Real.at(at(1, 3, 1)), (std::array<float, 3>{1, 0, 0}));
  EXPECT_EQ(j.Phase_Areas.Bas_Real.at(at(2, 3, 1)), (std::array<float, 3>{0, 1, 0}));
  EXPECT_EQ(j.Phase_Areas.Bas_Imag.at(at(2, 3, 1)), (std::array<float, 3>{1, 1, 1}));
  // k = (0,0,1/2): 2k is a lattice vector, no chirality line; the moment restraint.
  EXPECT_FALSE(p3.K_Not_Minus_K);
  EXPECT_EQ(job::Phase_Pattern(3, 1).Irf, -1);
  EXPECT_EQ(p3.Mom, 1);
  EXPECT_EQ(j.Phase_Areas.Symmetry[2].Moments.at(0).Species.view(), "Fe");
  EXPECT_FLOAT_EQ(j.Phase_Areas.Symmetry[2].Moments.at(0).Sigma, 0.0f);
}

TEST_F(Read_Files, LaueSetsWithSpectrumAbsorptionAndEfficiency) {
  write_file("set_one.int", "x\n");
  write_file("set_two.int", "x\n");
  read_text(fixture("laue_sets.vmf"));
  ASSERT_EQ(error_code(), 0) << joined_messages();
  const job::Job_Data& j = Job();
  const job::Pattern_Control& p = j.Patterns[0];
  EXPECT_EQ(j.Control.Cry, 1);  // Uni 10 with Cry 0
  EXPECT_TRUE(j.Files.Int[0]);
  EXPECT_EQ(p.Laue_Sets, 2);
  EXPECT_FLOAT_EQ(p.Delta_SinL, 0.01f);
  EXPECT_EQ(j.Reader.Laue_Files.at(0).trimmed(), "set_one.int");
  EXPECT_EQ(j.Reader.Laue_Files.at(1).trimmed(), "set_two.int");
  EXPECT_FLOAT_EQ(p.Lambda_min, 0.8f);
  EXPECT_FLOAT_EQ(p.Lambda_max, 2.6f);
  EXPECT_FLOAT_EQ(G(1, 42).Value, 2.0f);
  // The absorption coefficients land in the pattern's own block (A..D in
  // 1..4, horizontal from 5, vertical from 23), not in the global slots.
  auto A = [](int s) { return codes::Laue_Absorption_Slot(1, s); };
  EXPECT_FLOAT_EQ(A(4).Value, 0.4f);
  EXPECT_FLOAT_EQ(A(codes::kLaueVerticalFirst + 11).Value, 24.0f);
  for (int s = 13; s <= 40; ++s) EXPECT_FLOAT_EQ(G(1, s).Value, 0.0f) << s;
  EXPECT_FLOAT_EQ(G(1, 12).Value, 1.1f);
  // VARY eff_12 switches all twelve efficiency codes.
  for (int s = 1; s <= 12; ++s) EXPECT_FLOAT_EQ(G(1, s).Code, 1.0f) << s;
  // flux_20 switches 41..60 where below 0.001 (42 keeps 71); FIX flux_30 clears 70..300.
  EXPECT_FLOAT_EQ(G(1, 41).Code, 1.0f);
  EXPECT_FLOAT_EQ(G(1, 42).Code, 71.0f);
  EXPECT_FLOAT_EQ(G(1, 60).Code, 1.0f);
  EXPECT_FLOAT_EQ(G(1, 61).Code, 0.0f);
  // abs_3 sets coefficients 1..3 of both variables; FIX abs_12 clears the
  // twelfth of each only.
  for (int s : {5, 6, 7, 23, 24, 25}) EXPECT_FLOAT_EQ(A(s).Code, 1.0f) << s;
  EXPECT_FLOAT_EQ(A(8).Code, 0.0f);
  EXPECT_FLOAT_EQ(A(2).Code, 81.0f);
  EXPECT_TRUE(p.Multiphase);
  // Integrated data: scale factors, extinction with its model switched on,
  // cell codes cleared, the x-Lambda/2 line.
  EXPECT_EQ(job::Phase_Pattern(1, 1).Irf, 4);
  EXPECT_EQ(j.Control.Integrated_Data_Present, 1);
  EXPECT_FLOAT_EQ(S(1, 1, 12).Value, 6.0f);
  EXPECT_FLOAT_EQ(S(1, 1, 19).Value, 0.7f);
  EXPECT_EQ(job::Phase(1).Ext_Model, 1);
  for (int s = 6; s <= 11; ++s) EXPECT_FLOAT_EQ(S(1, 1, s).Code, 0.0f) << s;
  EXPECT_NEAR(S(1, 1, 6).Value, 1.0 / 16.0, 1e-7);
  EXPECT_FLOAT_EQ(S(1, 1, 35).Value, 0.25f);
  EXPECT_FLOAT_EQ(S(1, 1, 35).Code, 41.0f);
}

TEST_F(Read_Files, SimulatedAnnealingLinesAndTheProfileIntensityFile) {
  write_file("four_points.spr", fixture("four_points.spr"));
  read_text(fixture("annealing.vmf"));
  ASSERT_EQ(error_code(), 0) << joined_messages();
  const job::Job_Data& j = Job();
  const job::Run_Control& c = j.Control;
  EXPECT_EQ(c.Cry, 3);
  EXPECT_EQ(j.Sizes.Spr_File_Name[0].trimmed(), "four_points");
  // The overrides of a global search.
  const job::Pattern_Control& p = j.Patterns[0];
  EXPECT_EQ(p.Ppl, 0);
  EXPECT_EQ(p.Ls1, 0);
  EXPECT_EQ(p.Hkl, 0);
  EXPECT_EQ(p.Ioc, 1);
  EXPECT_EQ(c.Mat, 0);
  EXPECT_EQ(c.Sho, 0);
  EXPECT_EQ(job::Phase_Pattern(1, 1).Irf, 4);
  // Limits: the refined count is the highest limited parameter.
  EXPECT_EQ(c.Refined_Parameter_Count, 12);
  EXPECT_EQ(j.Arrays.ILI(1), 12);
  EXPECT_FLOAT_EQ(j.Arrays.DVX(1), 0.2f);
  EXPECT_FLOAT_EQ(j.Arrays.VX(1), 1.0f);
  EXPECT_FLOAT_EQ(j.Arrays.VX(0), 0.0f);
  EXPECT_EQ(j.Arrays.JPOUT(2), 1);
  EXPECT_EQ(j.Arrays.NAMPAR(6).trimmed(), "Z_Si");
  // Annealing lines: Accept read negative, a missing seed, NCyclM in Nconfg.
  EXPECT_FLOAT_EQ(c.T_ini, 5.0f);
  EXPECT_TRUE(c.Chi2_Cost);
  EXPECT_FLOAT_EQ(c.Accept, 0.1f);
  EXPECT_EQ(c.Seed_Array, (std::array<int, 8>{}));
  EXPECT_EQ(c.NumTemps, 90);
  EXPECT_EQ(c.Nconfg, 60);
  EXPECT_EQ(c.Var_RealImag, 3);
  // The profile-intensity file: Num_Ref 0 takes Neff.
  EXPECT_EQ(c.Num_Ref, 250);
  EXPECT_EQ(j.Phase_Areas.Profile_Intensity.Neff, 250);
}

// The search lines of both signs of Cry: the sign chooses the data of the
// search, not its lines, so -2 reads and writes the grid search's lines as 2
// does the Monte Carlo's, and -3 the annealing lines of 3 (with its
// profile-intensity file). The expected values are the fixture's own lines;
// the written lines are those the reader takes back.
struct Search_Lines_Case {
  const char* name;
  int cry;
  int nconfg, nsolu, num_ref, nscalef;
  const char* written;  // the search lines of the written file
};
std::string PrintToString(const Search_Lines_Case& c) { return c.name; }

const char* const kMonteCarloLines = "! Nconfg   Nsolu  Num_Ref  Nscalef\n   500   3   40   1\n";
const char* const kMonteCarloWritten = "! Nconfg   Nsolu  Num_Ref  Nscalef\n     500       3      40       1\n";
const char* const kAnnealingWritten =
    "!  T_ini    Anneal   Accept  NumTemps NumThCyc InitConf\n"
    "  5.00000   0.9000 -0.10000       90        5        0\n"
    "! NCyclM   Nsolu Num_Ref Nscalef  NAlgor\n"
    "      60       1     250       1       0\n"
    "! ISwap     Var-Real/Imag\n"
    "       0       3\n";

const Search_Lines_Case kSearchLines[] = {
    {"MonteCarlo", 2, 500, 3, 40, 1, kMonteCarloWritten},
    {"GridSearch", -2, 500, 3, 40, 1, kMonteCarloWritten},
    {"Annealing", 3, 60, 1, 250, 1, kAnnealingWritten},
    {"AnnealingOfCryMinus3", -3, 60, 1, 250, 1, kAnnealingWritten},
};

class Search_Lines : public job::test::Temp_Dir_Test, public ::testing::WithParamInterface<Search_Lines_Case> {};

TEST_P(Search_Lines, AreReadAndWrittenForEitherSignOfCry) {
  const Search_Lines_Case& t = GetParam();
  write_file("four_points.spr", fixture("four_points.spr"));
  write_file("four_points.dat", "data\n");
  const std::string cry = std::to_string(t.cry);
  std::string text = replaced(fixture("annealing.vmf"), "   0   0   0   3   3   0   0   0   0\n",
                              "   0   0   0   3" + std::string(4 - cry.size(), ' ') + cry + "   0   0   0   0\n");
  if (std::abs(t.cry) == 2) text = cut_after(text, "   0.0   1.0   0.1   1    Z_Si\n") + kMonteCarloLines;
  read_text(text);
  ASSERT_EQ(error_code(), 0) << joined_messages();
  const job::Run_Control& c = Job().Control;
  EXPECT_EQ(c.Cry, t.cry);
  EXPECT_EQ(c.Refined_Parameter_Count, 12);
  EXPECT_EQ(c.Nconfg, t.nconfg);
  EXPECT_EQ(c.Nsolu, t.nsolu);
  EXPECT_EQ(c.Num_Ref, t.num_ref);
  EXPECT_EQ(c.Nscalef, t.nscalef);
  if (std::abs(t.cry) == 3) {
    EXPECT_FLOAT_EQ(c.T_ini, 5.0f);
    EXPECT_FLOAT_EQ(c.Anneal, 0.9f);
    EXPECT_FLOAT_EQ(c.Accept, 0.1f);
    EXPECT_TRUE(c.Chi2_Cost);
    EXPECT_EQ(c.NumTemps, 90);
    EXPECT_EQ(c.NumThCyc, 5);
    EXPECT_EQ(c.InitConf, 0);
    EXPECT_EQ(c.Var_RealImag, 3);
    EXPECT_EQ(Job().Phase_Areas.Profile_Intensity.Neff, 250);
  }
  Job().Files.Title = "COMM search lines";
  Job().Control.Vmf = 0;
  Write_Control_File();
  ASSERT_EQ(error_code(), 0) << joined_messages();
  const std::string written = read_file("job.new");
  EXPECT_NE(written.find(std::string("\n") + t.written), std::string::npos) << written;
}

INSTANTIATE_TEST_SUITE_P(Table, Search_Lines, ::testing::ValuesIn(kSearchLines),
                         [](const ::testing::TestParamInfo<Search_Lines_Case>& i) {
                           return std::string(i.param.name);
                         });

// Annealing settings the search cannot run with, refused as the lines are
// read: the message names the line of the offending value (the annealing
// fixture: T_ini 5.0, Anneal 0.9, NumThCyc 5, NCyclM 60).
struct Annealing_Settings_Case {
  const char* name;
  int cry;
  const char *from, *to;  // the change made to the fixture
  const char* message;
};
std::string PrintToString(const Annealing_Settings_Case& c) { return c.name; }

const Annealing_Settings_Case kAnnealingSettings[] = {
    {"CyclesEqualToThermalising", 3, "   60   1   0   1   0", "    5   1   0   1   0",
     " => Simulated annealing: NCyclM (5) must exceed NumThCyc (5)"},
    {"CyclesBelowThermalisingOfCryMinus3", -3, "   60   1   0   1   0", "    2   1   0   1   0",
     " => Simulated annealing: NCyclM (2) must exceed NumThCyc (5)"},
    {"ZeroStartTemperature", 3, "   5.0   0.9   -0.1   90   5   0", "   0.0   0.9   -0.1   90   5   0",
     " => Simulated annealing: T_ini and Anneal must be positive"},
    {"NegativeCoolingFactor", 3, "   5.0   0.9   -0.1   90   5   0", "   5.0  -0.9   -0.1   90   5   0",
     " => Simulated annealing: T_ini and Anneal must be positive"},
};

class Annealing_Settings : public job::test::Temp_Dir_Test,
                           public ::testing::WithParamInterface<Annealing_Settings_Case> {};

TEST_P(Annealing_Settings, AreRefusedAtTheirLine) {
  const Annealing_Settings_Case& t = GetParam();
  write_file("four_points.spr", fixture("four_points.spr"));
  const std::string cry = std::to_string(t.cry);
  const std::string text =
      replaced(replaced(fixture("annealing.vmf"), "   0   0   0   3   3   0   0   0   0\n",
                        "   0   0   0   3" + std::string(4 - cry.size(), ' ') + cry + "   0   0   0   0\n"),
               t.from, t.to);
  read_text(text);
  EXPECT_EQ(error_code(), 100) << joined_messages();
  const std::vector<std::string> m = messages();
  ASSERT_EQ(m.size(), 2u) << joined_messages();
  EXPECT_EQ(m[0], t.message);
  EXPECT_EQ(m[1], check_line(line_of(text, t.to)));
}

INSTANTIATE_TEST_SUITE_P(Table, Annealing_Settings, ::testing::ValuesIn(kAnnealingSettings),
                         [](const ::testing::TestParamInfo<Annealing_Settings_Case>& i) {
                           return std::string(i.param.name);
                         });

// ---------------------------------------------------------------------------
// The cell slots 6..11 against cctbx's reciprocal metric.
// ---------------------------------------------------------------------------
struct Metric_Row {
  std::string group;
  std::array<double, 6> cell{};
  std::array<double, 6> coef{};
};

std::vector<Metric_Row> metric_rows() {
  std::vector<Metric_Row> rows;
  std::istringstream in(fixture("cell_metrics.tsv"));
  std::string l;
  while (std::getline(in, l)) {
    if (l.empty() || l[0] == '#') continue;
    std::istringstream f(l);
    Metric_Row r;
    std::getline(f, r.group, '\t');
    for (double& v : r.cell) f >> v;
    for (double& v : r.coef) f >> v;
    rows.push_back(r);
  }
  return rows;
}

TEST_F(Read_Files, CellSlotsAreTheReciprocalMetricOfEveryCrystalSystem) {
  const std::vector<Metric_Row> rows = metric_rows();
  ASSERT_FALSE(rows.empty());
  for (const Metric_Row& r : rows) {
    SCOPED_TRACE(r.group);
    Reset_Control_State();
    Reset_Reader_State();
    std::string text = fixture("xray_single.vmf");
    std::string sg = r.group;
    sg.resize(25, ' ');
    text = replaced(text, "F m -3 m                 ", sg);
    char cell[160];
    std::snprintf(cell, sizeof cell, "   %.5f %.5f %.5f %.4f %.4f %.4f   #silicon cell", r.cell[0], r.cell[1],
                  r.cell[2], r.cell[3], r.cell[4], r.cell[5]);
    text = replaced(text, "   5.431000   5.431000   5.431000  90.000000  90.000000  90.000000   #silicon cell", cell);
    read_text(text);
    ASSERT_EQ(error_code(), 0) << joined_messages();
    for (int k = 0; k < 6; ++k)
      EXPECT_NEAR(S(1, 1, 6 + k).Value, r.coef[static_cast<std::size_t>(k)],
                  2e-6 * std::max(1.0, std::fabs(r.coef[0]) * 50))
          << "slot " << 6 + k;
  }
}

// The symmetry factor is the number of the group's lattice translations
// times 2 for a centre at the origin: gemmi's operators of each group over
// the order of its point group give 3, 1, 1, 4, 2 and 1 translations. A
// group on rhombohedral axes is primitive whatever its symbol's first letter.
TEST_F(Read_Files, SymmetryFactorIsTheGroupsOwnCentring) {
  struct Case {
    const char* symbol;
    const char* cell;
    float factor;
  };
  const Case cases[] = {{"R -3 c", "   4.75900 4.75900 12.99000 90.0000 90.0000 120.0000", 6.0f},
                        {"R -3 c:r", "   5.12900 5.12900 5.12900 55.2800 55.2800 55.2800", 2.0f},
                        {"R 3 m:r", "   5.12900 5.12900 5.12900 55.2800 55.2800 55.2800", 1.0f},
                        {"F m -3 m", "   5.43100 5.43100 5.43100 90.0000 90.0000 90.0000", 8.0f},
                        {"I 41/a m d:2", "   3.78500 3.78500 9.51400 90.0000 90.0000 90.0000", 4.0f},
                        {"P 63/m m c", "   3.20900 3.20900 5.21000 90.0000 90.0000 120.0000", 2.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbol);
    Reset_Control_State();
    Reset_Reader_State();
    std::string text = fixture("xray_single.vmf");
    std::string sg = c.symbol;
    sg.resize(25, ' ');
    text = replaced(text, "F m -3 m                 ", sg);
    text = replaced(text, "   5.431000   5.431000   5.431000  90.000000  90.000000  90.000000   #silicon cell",
                    std::string(c.cell) + "   #cell");
    read_text(text);
    ASSERT_EQ(error_code(), 0) << joined_messages();
    EXPECT_FLOAT_EQ(job::Phase(1).Sym_Factor, c.factor);
    EXPECT_EQ(job::Phase(1).Sym_Factor2, static_cast<int>(c.factor * c.factor));
  }
}

// ---------------------------------------------------------------------------
// Broken files: each message with the number of the faulty line.
// ---------------------------------------------------------------------------
struct Broken_Case {
  std::string name;
  std::string from, to;  // the change made to xray_single.vmf
  int code;
  std::string message;   // first message line (trimmed)
  std::string marker;    // text on the line the report names ("" : no check line)
};
void PrintTo(const Broken_Case& c, std::ostream* os) { *os << c.name; }

std::vector<Broken_Case> broken_cases() {
  const std::string global = "   0   5   1   0   1   0   0   0   0   0   0   0   0   0   0   0   0   0   0";
  const std::string output = "   0   0   1   0   1   0   4   0   0   1   0   0   0   0   0   0   0";
  const std::string phase = "   1   0   0 0.0 0.0 0.0   0   0   0   0   0         0.000   0   5   0";
  const std::string widths = "   0.010000  -0.010000   0.010000   0.000000   0.050000   0.000000   0.000000    0";
  return {
      {"npatt_zero", "!Job Npr", "NPATT  0   1\nW_PAT 1.0\n!Job Npr", 100,
       "Number of patterns out of range (1..80): NPATT =     0", "NPATT"},
      {"npatt_81", "!Job Npr", "NPATT 81   1\nW_PAT 1.0\n!Job Npr", 100,
       "Number of patterns out of range (1..80): NPATT =    81", "NPATT"},
      {"every_pattern_excluded", "!Job Npr", "NPATT   1         0\nW_PAT 1.0\n!Job Npr", 100,
       "The weights of the refined patterns add up to zero (every pattern excluded?)", "W_PAT"},
      {"nsc_17", global, "   0   5   1   0   1  17   0   0   0   0   0   0   0   0   0   0   0   0   0", 100,
       "Too many additional scattering factors (maximum 16) in pattern   1", "  17   0"},
      {"nba_278", global, "   0   5   1 278   1   0   0   0   0   0   0   0   0   0   0   0   0   0   0", 100,
       "Number of backg. points/pattern: 278", " 278 "},
      {"nex_31", global, "   0   5   1   0  31   0   0   0   0   0   0   0   0   0   0   0   0   0   0", 100,
       "Number of excl. regions/pattern:   31", "  31 "},
      {"nph_17", global, "   0   5  17   0   1   0   0   0   0   0   0   0   0   0   0   0   0   0   0", 100,
       "Number of phases out of range (1..16): Nph =    17", "  17 "},
      {"nre_above_maxparam", global, "   0   5   1   0   1   0   0   0   0   0   0   0   0 501   0   0   0   0   0",
       100, "Too many parameters with limits: Nre =   501, MaxPARAM =   500", " 501 "},
      {"refined_count_above_maxparam", "    3    !Number of refined parameters", "99999999    !Number of refined parameters",
       100, "Too many refined parameters:    99999999, MaxPARAM =   500", "99999999    !Number"},
      {"nli_31", output, "   0   0   1   0   1   0   4   0  31   1   0   0   0   0   0   0   0", 100,
       "Too many linear restraints (maximum 30): NLI =    31", "  31 "},
      {"bad_global_field", global, "   0   5   1   0   1   0   0   0   0   0   0   0   0   0   0   0   0   0   x",
       7, "FindFMT: invalid character in a numeric field !", "   0   x"},
      {"zero_half_widths", widths,
       "   0.000000   0.000000   0.000000   0.000000   0.000000   0.000000   0.000000    0", 100,
       "Zero half-width parameters for phase 1 and NO resolution-file provided!", "   0.000000   0.000000   0.000000"},
      {"profiles_11", "0.000000    0.00   0", "0.000000    0.00   2\n 11 1 2 3 4 5 6 7 8 9 10", 100,
       "Too many profiles contributing to background of pattern#   1", " 11 1 2"},
      {"back_288", "VARY ratio backgd zero", "VARY ratio backgd zero back_288", 100,
       "The count of back_ is beyond the 287 background slots -> Pattern#  1", "back_288"},
      {"naxes_6", global, "   0   5   1   0   1   0   2   0   0   0   0   0   0   0   0   0   0   0   0", -2,
       "Maximum 5 preferred orientation directions", "  6 0"},
      {"naxes_0", global, "   0   5   1   0   1   0   2   0   0   0   0   0   0   0   0   0   0   0   0", -2,
       "At least 1 preferred orientation direction", "  0  0"},
      {"command_lines_21", "Silicon\n", "Silicon\nCOMMANDS\n" + [] {
         std::string s;
         for (int k = 1; k <= 21; ++k) s += "MAG_MERGE " + std::to_string(k) + "\n";
         return s;
       }() + "END COMMANDS\n",
       100, "Too many command lines for Phase:   1 # limited to:  20", "MAG_MERGE 21"},
      {"space_group_unknown", "F m -3 m                 <--Space group symbol", "Q q q q   <--Space group symbol",
       100, "Error in the space group symbol of phase  1", "Q q q q"},
      {"nvk_above_table", phase, "   1   0   0 0.0 0.0 0.0   0   0   0   0   0         0.000  25   5   0", 100,
       "Too many propagation vectors (maximum 24) in phase  1", "  25   5"},
  };
}

class Broken_Files : public ::testing::TestWithParam<Broken_Case> {};

TEST_P(Broken_Files, GiveTheirMessageWithTheLineNumber) {
  const Broken_Case& c = GetParam();
  std::string text = fixture("xray_single.vmf");
  text = replaced(text, c.from, c.to);
  // The axis-count line of the multi-axial model is the case's marker.
  if (c.name.starts_with("naxes_"))
    text = replaced(text, "     0.00     0.00     0.00     0.00     0.00     0.00\n!  U2",
                    "     0.00     0.00     0.00     0.00     0.00     0.00\n" + c.marker + "\n!  U2");
  if (c.name == "nvk_above_table") text = replaced(text, "!  2Th1", "  0.0 0.0 0.5\n  0.0 0.0 0.0\n!  2Th1");
  read_text(text);
  EXPECT_EQ(error_code(), c.code) << joined_messages();
  ASSERT_FALSE(messages().empty());
  EXPECT_NE(joined_messages().find(c.message), std::string::npos) << joined_messages();
  if (!c.marker.empty()) {
    EXPECT_NE(joined_messages().find(check_line(line_of(text, c.marker))), std::string::npos) << joined_messages();
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Broken_Files, ::testing::ValuesIn(broken_cases()),
                         [](const ::testing::TestParamInfo<Broken_Case>& i) { return i.param.name; });

// The data-file line of pattern 2 of the multi-pattern form: the name and
// extension taken from it, the file on disk beside the job.
struct Data_Name_Case {
  std::string name;
  std::string line;
  std::string file;
  std::string code;
  std::string extension;
};

void PrintTo(const Data_Name_Case& c, std::ostream* os) { *os << c.line; }

class Data_File_Lines : public job::test::Temp_Dir_Test, public ::testing::WithParamInterface<Data_Name_Case> {};

TEST_P(Data_File_Lines, SplitAtTheFileNamesOwnPoint) {
  const Data_Name_Case& c = GetParam();
  write_file("neutron.dat", "data\n");
  std::filesystem::create_directories(std::filesystem::path(c.file).parent_path());
  write_file(c.file, "data\n");
  read_text(replaced(fixture("neutron_tof_multi.vmf"), "\n   tof\n", "\n" + c.line + "\n"));
  ASSERT_EQ(error_code(), 0) << joined_messages();
  EXPECT_EQ(Job().Files.Data_File_Names[1].trimmed(), c.code);
  EXPECT_EQ(Job().Files.Data_File_Extensions[1].trimmed(), c.extension);
}

// A point of a folder ("in.d") is no extension: a bare name in it takes
// .dat, or .int without a .dat, as a bare name anywhere does.
INSTANTIATE_TEST_SUITE_P(
    Table, Data_File_Lines,
    ::testing::Values(Data_Name_Case{"BareInADottedFolderTakesInt", "in.d/tof", "in.d/tof.int", "in.d/tof", ".int"},
                      Data_Name_Case{"BareInADottedFolderTakesDat", "in.d/tof", "in.d/tof.dat", "in.d/tof", ".dat"},
                      Data_Name_Case{"OwnExtensionInADottedFolder", "in.d/tof.int", "in.d/tof.int", "in.d/tof", ".int"},
                      Data_Name_Case{"FirstPointOfTheFileName", "in.d/tof.b.int", "in.d/tof.b.int", "in.d/tof",
                                     ".b.int"},
                      Data_Name_Case{"BareInAPlainFolder", "plain/tof", "plain/tof.int", "plain/tof", ".int"},
                      Data_Name_Case{"OwnExtensionInAPlainFolder", "plain/tof.int", "plain/tof.int", "plain/tof",
                                     ".int"}),
    [](const ::testing::TestParamInfo<Data_Name_Case>& i) { return i.param.name; });

// A centring-equivalent operator given as text is dropped with its magnetic
// matrix: the matrices stay with the operators kept.
TEST_F(Read_Files, CentringEquivalentOperatorDropsItsMagneticMatrix) {
  std::string text = fixture("magnetic_phases.vmf");
  text = replaced(text, "   0   0   0 0.0 0.0 0.0   1   0   2   0   0   0.0  -1   5   0",
                  "   0   0   0 0.0 0.0 0.0   1   0  -1   0   0   0.0  -1   5   0");
  text = replaced(text, "P 2\n!Nsym Cen Laue MagMat\n   2   1   2   1\n", "C 2\n!Nsym Cen Laue MagMat\n   3   1   2   1\n");
  text = replaced(text, "SHUB x,y,z,+1\n! a comment inside the block\nSHUB -x,y,-z -u,v,-w\n",
                  "SYMM x,y,z\nMSYM u,v,w,0.0\nSYMM x+1/2,y+1/2,z\nMSYM -u,-v,-w,0.5\n! a comment\n"
                  "SYMM -x,y,-z\nMSYM  -u,v,-w,0.25\n");
  read_text(text);
  ASSERT_EQ(error_code(), 0) << joined_messages();
  const job::Phase_Control& p2 = job::Phase(2);
  const auto& ops = Job().Phase_Areas.Symmetry[1].Ops;
  EXPECT_EQ(p2.Nsym, 2);
  EXPECT_EQ(p2.N_Sym_Lines, 6);
  EXPECT_FLOAT_EQ(p2.Sym_Factor, 2.0f);  // the C centring, MagMat not 0
  ASSERT_GE(ops.size(), 2u);
  EXPECT_EQ(ops[0].Rot_Index, 1);
  EXPECT_EQ(ops[0].Mag_Rot_Index[0], 1);
  EXPECT_FLOAT_EQ(ops[0].Mag_Phase[0], 0.0f);
  EXPECT_NE(ops[1].Rot_Index, 1);
  EXPECT_NE(ops[1].Rot_Index, 0);
  EXPECT_EQ(ops[1].Trans, (Vec3<float>{0.0f, 0.0f, 0.0f}));
  // -u,v,-w is the matrix of -x,y,-z; the dropped operator's -u,-v,-w and
  // phase 0.5 are gone.
  EXPECT_EQ(ops[1].Mag_Rot_Index[0], ops[1].Rot_Index);
  EXPECT_FLOAT_EQ(ops[1].Mag_Phase[0], 0.25f);
}

// An operator that repeats an earlier one by the C centring is dropped
// wherever it stands in the list: the group's operators are the kept ones,
// and operator q of the group goes with kept operator q's magnetic matrix or
// basis functions, so both orders give the same records.
struct Kept_Operator_Case {
  std::string name;
  int phase;
  std::vector<std::pair<std::string, std::string>> edits;
};

void PrintTo(const Kept_Operator_Case& c, std::ostream* os) { *os << c.name; }

const std::string kMomentBetween =
    "SYMM x,y,z\nMSYM u,v,w,0.0\nSYMM x+1/2,y+1/2,z\nMSYM -u,-v,-w,0.5\nSYMM -x,y,-z\nMSYM -u,v,-w,0.25\n";
const std::string kMomentLast =
    "SYMM x,y,z\nMSYM u,v,w,0.0\nSYMM -x,y,-z\nMSYM -u,v,-w,0.25\nSYMM x+1/2,y+1/2,z\nMSYM -u,-v,-w,0.5\n";
const std::string kBasisBetween =
    "SYMM x,y,z\nBASR  1 0 0  0 1 0\nBASI  0 0 0  1 1 1\nSYMM x+1/2,y+1/2,z\nBASR  9 9 9  9 9 9\n"
    "BASI  9 9 9  9 9 9\nSYMM -x,y,-z\nBASR  -1 0 0  0 0.5 -1\nBASI  0.3 0 0  0 0 -0.7\n";
const std::string kBasisLast =
    "SYMM x,y,z\nBASR  1 0 0  0 1 0\nBASI  0 0 0  1 1 1\nSYMM -x,y,-z\nBASR  -1 0 0  0 0.5 -1\n"
    "BASI  0.3 0 0  0 0 -0.7\nSYMM x+1/2,y+1/2,z\nBASR  9 9 9  9 9 9\nBASI  9 9 9  9 9 9\n";

std::vector<Kept_Operator_Case> kept_operator_cases() {
  const std::pair<std::string, std::string> moment_line{
      "   0   0   0 0.0 0.0 0.0   1   0   2   0   0   0.0  -1   5   0",
      "   0   0   0 0.0 0.0 0.0   1   0  -1   0   0   0.0  -1   5   0"};
  const std::pair<std::string, std::string> moment_counts{"P 2\n!Nsym Cen Laue MagMat\n   2   1   2   1\n",
                                                          "C 2\n!Nsym Cen Laue MagMat\n   3   1   2   1\n"};
  const std::string shub = "SHUB x,y,z,+1\n! a comment inside the block\nSHUB -x,y,-z -u,v,-w\n";
  const std::pair<std::string, std::string> basis_counts{"P 1\n! Nsym   Cen  Laue Ireps N_Bas\n   1   1   1  -1   2\n",
                                                         "C 2\n! Nsym   Cen  Laue Ireps N_Bas\n   3   1   2  -1   2\n"};
  const std::string basr = "SYMM x,y,z\nBASR  1 0 0  0 1 0\nBASI  0 0 0  1 1 1\n";
  return {
      {"MomentsRepeatBetween", 2, {moment_line, moment_counts, {shub, kMomentBetween}}},
      {"MomentsRepeatLast", 2, {moment_line, moment_counts, {shub, kMomentLast}}},
      {"BasisRepeatBetween", 3, {basis_counts, {basr, kBasisBetween}}},
      {"BasisRepeatLast", 3, {basis_counts, {basr, kBasisLast}}},
  };
}

class Kept_Operators : public Read_Files, public ::testing::WithParamInterface<Kept_Operator_Case> {};

TEST_P(Kept_Operators, PairEachRotationWithItsOwnMatrices) {
  const Kept_Operator_Case& c = GetParam();
  std::string text = fixture("magnetic_phases.vmf");
  for (const auto& [from, to] : c.edits) text = replaced(text, from, to);
  read_text(text);
  ASSERT_EQ(error_code(), 0) << joined_messages();
  const job::Phase_Control& pc = job::Phase(c.phase);
  const auto& group = codes::Phase_Areas(c.phase).Space_Group;
  const auto& ops = Job().Phase_Areas.Symmetry[static_cast<std::size_t>(c.phase - 1)].Ops;
  ASSERT_EQ(pc.Nsym, 2);
  ASSERT_EQ(group.Multiplicity, 2);
  ASSERT_EQ(group.Ops.size(), 2u);
  ASSERT_GE(ops.size(), 2u);
  // The kept operators x,y,z and -x,y,-z, in that order in either list.
  using tavelox::Mat3;
  const Mat3<int> identity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  const Mat3<int> two_fold{{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}};
  EXPECT_EQ(group.Ops[0].Rot, identity);
  EXPECT_EQ(group.Ops[1].Rot, two_fold);
  for (std::size_t q = 0; q < 2; ++q) {
    EXPECT_EQ(group.Ops[q].Trans, (Vec3<float>{0.0f, 0.0f, 0.0f})) << q;
    int index = 0;
    tavelox::symmetry::Search_Rotation_Table(group.Ops[q].Rot, 1, 24, index);
    EXPECT_EQ(ops[q].Rot_Index, index) << q;
    EXPECT_EQ(ops[q].Trans, (Vec3<float>{0.0f, 0.0f, 0.0f})) << q;
  }
  if (c.phase == 2) {
    // u,v,w with phase 0 and -u,v,-w (the matrix of the two-fold) with 0.25.
    EXPECT_EQ(ops[0].Mag_Rot_Index[0], ops[0].Rot_Index);
    EXPECT_FLOAT_EQ(ops[0].Mag_Phase[0], 0.0f);
    EXPECT_EQ(ops[1].Mag_Rot_Index[0], ops[1].Rot_Index);
    EXPECT_FLOAT_EQ(ops[1].Mag_Phase[0], 0.25f);
    return;
  }
  // Basis function b of representation 1 of this phase for kept operator q;
  // the dropped operator's 9s appear nowhere, not even past the kept list.
  int offset = 0;
  for (int t = 1; t < c.phase; ++t) offset += std::abs(job::Phase(t).MagMat);
  const auto at = [offset](std::size_t b, std::size_t q) {
    return b + 12 * (static_cast<std::size_t>(offset) + 9 * q);
  };
  const auto& br = Job().Phase_Areas.Bas_Real;
  const auto& bi = Job().Phase_Areas.Bas_Imag;
  ASSERT_GT(br.size(), at(1, 2));
  ASSERT_GT(bi.size(), at(1, 2));
  const std::vector<std::array<Vec3<float>, 2>> real = {
      {{{1, 0, 0}, {0, 1, 0}}}, {{{-1, 0, 0}, {0, 0.5f, -1}}}, {{{0, 0, 0}, {0, 0, 0}}}};
  const std::vector<std::array<Vec3<float>, 2>> imag = {
      {{{0, 0, 0}, {1, 1, 1}}}, {{{0.3f, 0, 0}, {0, 0, -0.7f}}}, {{{0, 0, 0}, {0, 0, 0}}}};
  for (std::size_t q = 0; q < 3; ++q)
    for (std::size_t b = 0; b < 2; ++b) {
      EXPECT_EQ(br[at(b, q)], real[q][b]) << "operator " << q << " function " << b;
      EXPECT_EQ(bi[at(b, q)], imag[q][b]) << "operator " << q << " function " << b;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Kept_Operators, ::testing::ValuesIn(kept_operator_cases()),
                         [](const ::testing::TestParamInfo<Kept_Operator_Case>& i) { return i.param.name; });

// A scattering table of 59 rows takes its end line, so that the next line is
// the refined-parameter count.
TEST_F(Read_Files, ScatteringTableOf59RowsTakesItsEndLine) {
  write_file("neutron.dat", "data\n");
  write_file("tof.int", "data\n");
  std::string rows;
  for (int k = 1; k <= 59; ++k) rows += "  " + std::to_string(k) + ".0 0.5\n";
  const std::string text = replaced(fixture("neutron_tof_multi.vmf"),
                                    "   0.0   1.0\n   0.5   0.8\n   1.0   0.6\n  -100.0 0.0\n", rows + "  -100.0 0.0\n");
  read_text(text);
  ASSERT_EQ(error_code(), 0) << joined_messages();
  const job::Scattering_Entry& e = job::Pattern(1).Scatt[0];
  EXPECT_EQ(e.Table_N, 59);
  EXPECT_FLOAT_EQ(e.Table_X[58], 59.0f);
  EXPECT_FLOAT_EQ(e.Coef[58], 0.5f);
  EXPECT_EQ(Job().Control.Refined_Parameter_Count, 5);
}

// ---------------------------------------------------------------------------
// A second job in the same process: after any first job, the single-pattern
// file reads to exactly what it reads in a fresh process.
// ---------------------------------------------------------------------------
std::vector<std::string> job_digest() {
  const job::Job_Data& j = Job();
  std::vector<std::string> d;
  auto put = [&d](const std::string& name, auto v) {
    std::ostringstream s;
    s << name << " = " << v;
    d.push_back(s.str());
  };
  const job::Run_Control& c = j.Control;
  put("NPATT", j.Sizes.NPATT);
  put("Nph", c.Nph);
  put("Total_Ireps", c.Total_Ireps);
  put("Refined_Parameter_Count", c.Refined_Parameter_Count);
  put("Cry", c.Cry);
  put("Nre", c.Nre);
  put("NLI", c.NLI);
  put("Plot_Pattern", c.Plot_Pattern);
  put("Integrated_Data_Present", c.Integrated_Data_Present);
  put("Restraints_Present", c.Restraints_Present);
  put("Any_Magnetic_Domains", c.Any_Magnetic_Domains);
  put("Content_N", c.Content_N);
  for (int p = 1; p <= 3; ++p) {
    const job::Pattern_Control& pc = job::Pattern(p);
    const std::string n = "pattern " + std::to_string(p) + " ";
    put(n + "Nba", pc.Nba);
    put(n + "Nsc", pc.Nsc);
    put(n + "Uni", pc.Uni);
    put(n + "W_PAT", pc.W_PAT);
    put(n + "Laue_Sets", pc.Laue_Sets);
    put(n + "Inc_Spect", pc.Inc_Spect);
    put(n + "Multiphase", pc.Multiphase);
    put(n + "N_Back_Profiles", pc.N_Back_Profiles);
    put(n + "Back_Profile_Codes", pc.Back_Profile_Codes[0].trimmed());
    put(n + "Table_N", pc.Scatt[0].Table_N);
    put(n + "TwoThetaBank", pc.TwoThetaBank);
    put(n + "Ls2", pc.Ls2);
    for (int s = 1; s <= 300; ++s) {
      put(n + "slot " + std::to_string(s), job::Global_Slot(p, s).Value);
      put(n + "code " + std::to_string(s), job::Global_Slot(p, s).Code);
    }
  }
  for (std::size_t q = 0; q < job::kMaxPatterns; ++q) {
    put("Vary " + std::to_string(q + 1), j.Reader.Vary_Given[q] ? j.Reader.Vary_Line[q].trimmed() : "-");
    put("Fix " + std::to_string(q + 1), j.Reader.Fix_Given[q] ? j.Reader.Fix_Line[q].trimmed() : "-");
  }
  put("Laue_Files", j.Reader.Laue_Files.size());
  put("Laue_Files_Per_Pattern", j.Reader.Laue_Files_Per_Pattern);
  for (int t = 1; t <= 3; ++t) {
    const job::Phase_Control& ph = job::Phase(t);
    const auto& sd = j.Phase_Areas.Symmetry[static_cast<std::size_t>(t - 1)];
    const std::string n = "phase " + std::to_string(t) + " ";
    put(n + "Nsym", ph.Nsym);
    put(n + "MagMat", ph.MagMat);
    put(n + "Nvk", ph.Nvk);
    put(n + "K_Not_Minus_K", ph.K_Not_Minus_K);
    put(n + "MagDom_Set", ph.MagDom_Set);
    put(n + "Commands", codes::Phase_Areas(t).Command_Line_Count);
    put(n + "Name", codes::Phase_Areas(t).Phase_Name_Line.trimmed());
    put(n + "Ops", sd.Ops.size());
    put(n + "Sym_Lines", sd.Sym_Lines.size());
    put(n + "Distances", sd.Distances.size());
    put(n + "Moments", sd.Moments.size());
    put(n + "Jbt", ph.Jbt);
    put(n + "Nat", ph.Nat);
    put(n + "Laue", ph.Laue);
    put(n + "Symbol", ph.Spg_Symbol.trimmed());
    put(n + "Cell_Info", ph.Cell_Info.trimmed());
    put(n + "Content_Given", ph.Content_Given);
    put(n + "Layer_Axis", ph.Layer_Axis);
    put(n + "Mag_Merge", ph.Mag_Merge);
    put(n + "NN_Grid", ph.NN_Grid[0]);
    for (int p = 1; p <= 2; ++p) put(n + "File_HKL " + std::to_string(p), job::Phase_Pattern(t, p).File_HKL.trimmed());
    for (int p = 1; p <= 2; ++p)
      for (int s = 1; s <= 130; ++s) {
        put(n + "pattern " + std::to_string(p) + " slot " + std::to_string(s), S(t, p, s).Value);
        put(n + "pattern " + std::to_string(p) + " code " + std::to_string(s), S(t, p, s).Code);
      }
  }
  put("Special reflections", j.Phase_Areas.Special_Reflection_Indices.allocated);
  put("Linear restraint 1", j.Linear_Restraints[0].Name.trimmed());
  put("Domains of set 1", j.Magnetic_Domain_Sets[0].N_Dom);
  for (int g = 1; g <= 3; ++g) put("atom " + std::to_string(g), job::Atom(g).Label.trimmed());
  return d;
}

struct First_Job {
  std::string name;
  std::string text;
};

std::vector<First_Job> first_jobs() {
  return {
      {"multi_pattern", fixture("neutron_tof_multi.vmf")},
      {"magnetic", fixture("magnetic_phases.vmf")},
      {"laue", fixture("laue_sets.vmf")},
      {"annealing", fixture("annealing.vmf")},
      {"domains_and_commands",
       replaced(fixture("xray_single.vmf"), "Silicon\n",
                "Silicon\nCOMMANDS\nMAGDOM u,v,w : 0.5 0.0\nCONTENT Si 8\nLAYER_A 2\nMAG_MERGE\nNN_GRID 4 4 4\nEND\n")},
      {"reflection_file",
       replaced(replaced(replaced(fixture("xray_single.vmf"), "Silicon\n", "Silicon\nCOMMANDS\nFILE_HKL 1 refl.hkl\nEND\n"),
                         "   1   0   0 0.0 0.0 0.0   0   0   0   0   0         0.000   0   5   0",
                         "   0   0   0 0.0 0.0 0.0   3   0   0   0   0         0.000   0   5   0"),
                "Si     SI     0.12500  0.12500  0.12500  0.50000   1.00000   0   0   0   0\n"
                "                  0.00     0.00     0.00    41.00      0.00\n",
                "")},
  };
}

TEST_F(Read_Files, SecondJobReadsAsInAFreshProcess) {
  for (const std::string f : {"neutron.dat", "tof.int", "set_one.int", "set_two.int"}) write_file(f, "data\n");
  write_file("four_points.spr", fixture("four_points.spr"));
  write_file("refl.hkl", "title\n Space group: P 21 21 21 ; CELL: 6.0 7.0 8.0 90 90 90\n");
  const std::string second = fixture("xray_single.vmf");
  read_text(second);
  ASSERT_EQ(error_code(), 0) << joined_messages();
  const std::vector<std::string> fresh = job_digest();
  for (const First_Job& first : first_jobs()) {
    SCOPED_TRACE(first.name);
    Reset_Control_State();
    Reset_Reader_State();
    read_text(first.text);
    ASSERT_EQ(error_code(), 0) << joined_messages();
    tavelox::textio::close_unit(1);
    read_text(second);
    ASSERT_EQ(error_code(), 0) << joined_messages();
    const std::vector<std::string> now = job_digest();
    ASSERT_EQ(now.size(), fresh.size());
    int differences = 0;
    for (std::size_t k = 0; k < now.size() && differences < 10; ++k)
      if (now[k] != fresh[k]) {
        ADD_FAILURE() << now[k] << " (fresh: " << fresh[k] << ")";
        ++differences;
      }
  }
}

// Four phases whose atoms are of every kind (nuclear with their N_t forms,
// moments, form-factor types, dependent moments): each phase's atoms follow
// those of the phases before it under one atom index.
TEST_F(Read_Files, AtomsOfEveryKindFollowTheEarlierPhases) {
  const std::string profile =
      "  1.0 0.0 0.0 0.0 0.0 0.0 0\n  0.0 0.0 0.0 0.0 0.0 0.0\n  0.01 -0.01 0.01 0.0 0.0 0.0 0.0 0\n"
      "  0.0 0.0 0.0 0.0 0.0 0.0 0.0\n  5.0 6.0 7.0 90.0 100.0 90.0\n  0.0 0.0 0.0 0.0 0.0 0.0\n"
      "  0.0 0.0 0.0 0.0 0.0 0.0\n  0.0 0.0 0.0 0.0 0.0 0.0\n";
  const std::string vectors = "  0.0 0.0 0.0\n  0.0 0.0 0.0\n  0.5 0.0 0.0\n  0.0 0.0 0.0\n";
  auto phase = [&](const std::string& name, int nat, int jbt, int nvk, const std::string& block) {
    char line[128];
    std::snprintf(line, sizeof line, "%4d   0   0 0.0 0.0 0.0 %3d   0   0   0   0   0.0 %3d   5   0\n", nat, jbt, nvk);
    return name + "\n" + line + "P 1\n" + block + profile + vectors.substr(0, 28 * static_cast<std::size_t>(nvk));
  };
  std::string text = fixture("magnetic_phases.vmf");
  text = text.substr(0, text.find("!  Data for PHASE number:   1"));
  text = replaced(text, "   1   5   3   0", "   1   5   4   0");
  text += phase("Nuclear atoms", 6, 0, 0, fixture("nuclear_kinds.blk"));
  text += phase("Moment atoms", 2, 1, 2, fixture("moment_atoms.blk"));
  text += phase("Form-factor types", 7, 10, 1, fixture("form_factor_type_atoms.blk"));
  text += phase("Dependent moments", 2, 15, 2, fixture("dependent_atoms.blk"));
  text += "!  2Th1/TOF1    2Th2/TOF2  Pattern to plot\n   5.0  120.0  1\n";
  read_text(text);
  ASSERT_EQ(error_code(), 0) << joined_messages();
  const std::vector<std::pair<int, std::string>> labels{{1, "Fe1"}, {6, "Ni1"}, {7, "Mn1"}, {8, "Mn2"},
                                                         {9, "Co1"}, {15, "Cr1"}, {16, "Fe1"}, {17, "O1"}};
  for (const auto& [g, label] : labels) EXPECT_EQ(job::Atom(g).Label.trimmed(), label) << g;
  // Positions as written in each block.
  EXPECT_FLOAT_EQ(P(2, 3), 0.3f);
  EXPECT_FLOAT_EQ(P(7, 1), 0.125f);
  EXPECT_FLOAT_EQ(P(8, 3), 0.875f);
  EXPECT_FLOAT_EQ(P(11, 2), 0.3f);
  EXPECT_FLOAT_EQ(P(16, 2), 0.2f);
  EXPECT_FLOAT_EQ(P(16, 6), 1.5f);
  EXPECT_FLOAT_EQ(C(1, 1), 11.0f);
  EXPECT_TRUE(job::Atom(18).Label.blank());
  EXPECT_EQ(tavelox::strings::FindFMT_Line_Count, line_of(text, "Pattern to plot") + 1);
}

// Distance and angle constraints with their labels matched to the phase's
// atoms, the sigma floors, and a label of another case that matches nothing.
TEST_F(Read_Files, SoftAngleConstraintsMatchTheirThreeLabels) {
  write_file("neutron.dat", "data\n");
  write_file("tof.int", "data\n");
  std::string text = fixture("neutron_tof_multi.vmf");
  text = replaced(text, "   2   1   0   0   0   0   0", "   2   1   1   0   0   0   0");
  text = replaced(text, "Mn1  O1    1  0.0 0.0 0.0   2.00   0.00\n",
                  "Mn1  O1    1  0.0 0.0 0.0   2.00   0.00\n! Soft angle constraints:\n"
                  "O1   Mn1  O1    1   -2  0.0 0.0 0.0  0.0 0.0 1.0  90.0  0.0\n");
  read_text(text);
  ASSERT_EQ(error_code(), 0) << joined_messages();
  const auto& sd = Job().Phase_Areas.Symmetry[0];
  ASSERT_EQ(sd.Angles.size(), 1u);
  const auto& a = sd.Angles[0];
  EXPECT_EQ(a.Atoms, (std::array<int, 3>{2, 1, 2}));
  EXPECT_EQ(a.ITnum2, -2);
  EXPECT_FLOAT_EQ(a.ANGLE, 90.0f);
  EXPECT_FLOAT_EQ(a.SIGMA, 1.0e-4f);
  EXPECT_EQ(job::Phase(1).Ang, 1);
  // Labels are compared as written: "mn1" is no atom of the phase.
  Reset_Control_State();
  Reset_Reader_State();
  write_file("neutron.dat", "data\n");
  write_file("tof.int", "data\n");
  // With a second angle line after it, the message still names its line.
  std::string other_case = replaced(text, "O1   Mn1  O1 ", "O1   mn1  O1 ");
  other_case = replaced(other_case, "   2   1   1   0   0   0   0", "   2   1   2   0   0   0   0");
  other_case = replaced(other_case, "90.0  0.0\n", "90.0  0.0\nMn1  O1   Mn1   1   1  0 0 0  0 0 0  180.0  1.0\n");
  read_text(other_case);
  EXPECT_EQ(error_code(), 100);
  ASSERT_EQ(messages().size(), 2u);
  EXPECT_EQ(messages()[0], " The soft-constraint label mn1 names no atom of phase  1");
  EXPECT_EQ(messages()[1], check_line(line_of(other_case, "O1   mn1")));
}

// Two atoms of one label before the other name: a constraint names the
// first of them, the later one taking no name that has matched.
TEST_F(Read_Files, ConstraintLabelsNameTheFirstAtomOfTheirLabel) {
  write_file("neutron.dat", "data\n");
  write_file("tof.int", "data\n");
  std::string text = fixture("neutron_tof_multi.vmf");
  text = replaced(text, "   2   1   0   0   0   0   0", "   3   1   1   0   0   0   0");
  const std::string mn1 =
      "Mn1    MN     0.00000  0.00000  0.00000  0.50000   1.00000   0   0   0   0\n"
      "                  0.00     0.00     0.00     0.00      0.00\n";
  const std::string o1 =
      "O1     O      0.50000  0.50000  0.50000  0.70000   1.00000   0   0   0   0\n"
      "                  0.00     0.00     0.00     0.00      0.00\n";
  // The atoms O1, O1, Mn1.
  text = replaced(text, mn1 + o1, o1 + replaced(o1, "0.50000  0.50000  0.50000", "0.50000  0.00000  0.00000") + mn1);
  text = replaced(text, "Mn1  O1    1  0.0 0.0 0.0   2.00   0.00\n",
                  "O1   Mn1   1  0.0 0.0 0.0   2.00   0.00\n! Soft angle constraints:\n"
                  "O1   Mn1  O1    1    1  0.0 0.0 0.0  0.0 0.0 0.0  90.0  0.5\n");
  read_text(text);
  ASSERT_EQ(error_code(), 0) << joined_messages();
  ASSERT_EQ(job::Phase(1).Nat, 3);
  ASSERT_EQ(job::Atom(2).Label.trimmed(), "O1");
  ASSERT_EQ(job::Atom(3).Label.trimmed(), "Mn1");
  const auto& sd = Job().Phase_Areas.Symmetry[0];
  ASSERT_EQ(sd.Distances.size(), 1u);
  ASSERT_EQ(sd.Angles.size(), 1u);
  EXPECT_EQ(sd.Distances[0].Atoms, (std::array<int, 2>{1, 3}));
  EXPECT_EQ(sd.Angles[0].Atoms, (std::array<int, 3>{1, 3, 1}));
}

// "print_vmf" in the title: the lines read go to debug_VMF.lst, the title
// first, without the refinement-code lines and the plot values.
TEST_F(Read_Files, ListingOfTheLinesRead) {
  write_file("debug_VMF.lst", "an older listing\n");
  const std::string text = replaced(fixture("xray_single.vmf"), "Silicon in a single-pattern file",
                                    "Silicon in a single-pattern file PRINT_VMF");
  read_text(text);
  ASSERT_EQ(error_code(), 0) << joined_messages();
  const std::string listing = read_file("debug_VMF.lst");
  EXPECT_EQ(listing.rfind("Silicon in a single-pattern file PRINT_VMF\n", 0), 0u) << listing;
  EXPECT_EQ(listing.find("an older listing"), std::string::npos);
  for (const std::string line : {"! Current global Chi2 (Bragg contrib.) =      12.345", "Silicon",
                                 "F m -3 m                 <--Space group symbol", "   5.431000   5.431000"})
    EXPECT_NE(listing.find(line), std::string::npos) << line;
  for (const std::string line : {"VARY ratio", "FIX dtt1t", "   10.000      130.000       1"})
    EXPECT_EQ(listing.find(line), std::string::npos) << line;
  EXPECT_EQ(Job().Reader.Listing_Unit, 111);
  // Without the word no listing is written.
  Reset_Control_State();
  Reset_Reader_State();
  std::filesystem::remove("debug_VMF.lst");
  read_text(fixture("xray_single.vmf"));
  ASSERT_EQ(error_code(), 0) << joined_messages();
  EXPECT_FALSE(std::filesystem::exists("debug_VMF.lst"));
  EXPECT_EQ(Job().Reader.Listing_Unit, 0);
}

// An end of file in a run of comment lines after the instrument line ends
// the read with FindFMT's end of file (the comment loop stops).
TEST_F(Read_Files, EndOfFileInsideCommentsAfterTheInstrumentLine) {
  std::string text = fixture("xray_single.vmf");
  text = text.substr(0, text.find("VARY ratio")) + "! one\n! two\n";
  read_text(text);
  EXPECT_EQ(error_code(), -1) << joined_messages();
  EXPECT_NE(joined_messages().find("End of file"), std::string::npos);
}

TEST_F(Read_Files, EmptyFileIsTheFirstLineError) {
  read_text("");
  EXPECT_EQ(error_code(), -2);
  EXPECT_EQ(messages().at(0), "  Error reading the *.VMF at the first line");
}

}  // namespace
}  // namespace refine::control::test
