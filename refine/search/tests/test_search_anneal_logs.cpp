// The annealing's texts: the listing and summary lines of a run (initial
// configuration, temperature lines, averages, best configurations), the
// blocks of 7, 8 and 9 parameters, the .anl and .cfg columns past 46
// parameters, the .snl header with NFRAMES, the cost label of each kind of
// phase and the profile listing of a profile-point job. Golden texts were
// checked by hand against the record layouts of the run.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "foundations/textio_units.h"
#include "refine/search/tests/test_search_anneal_support.h"

namespace refine::search::test {
namespace {

float constant_cost(int, int, int, float) { return 12.5f; }

std::vector<std::string> lines_of(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> v;
  std::string l;
  while (std::getline(in, l)) v.push_back(l);
  return v;
}

// n parameters on atom items (atom 1 slots 1..5, atom 2 slots 1..5, ...),
// each fixed by limits equal to its value, so that every move is a null move.
void frozen_parameters(int n) {
  std::vector<Search_Parameter> ps;
  for (int i = 0; i < n; ++i) {
    const int atom = 1 + (i / 24) % 2, slot = 1 + i % 24;
    const float v = job::Atom(atom).P[static_cast<std::size_t>(slot - 1)];
    ps.push_back({i + 1, v, v, {{atom, slot, 1.0f}}});
  }
  Anneal_Test::add_parameters(ps);
  auto& a = job::Job().Arrays;
  for (int i = 0; i < n; ++i) a.DVX(static_cast<std::size_t>(i)) = 0.1f;
}

void frozen_run(Anneal_Test& t, int n) {
  t.set_up_structure(anneal_toy().st, anneal_toy().f2);
  frozen_parameters(n);
  Anneal_Test::run_settings(3, 2.0f, 1, 2);
  auto& c = job::Job().Control;
  c.InitConf = 1;
  c.NumThCyc = 1;
  c.NAlgor = 2;
  c.Nsolu = 1;
  c.Accept = 0.0f;
  Set_Cost_Override(&constant_cost);
}

TEST_F(Anneal_Test, ListingOfARunWithNineParameters) {
  frozen_run(*this, 9);
  ASSERT_EQ(tavelox::textio::open_unit_capture(7), 0);
  Simulated_Annealing_Run(kPattern, 9);
  const std::string out = tavelox::textio::captured_text(7);
  const std::string golden = R"( **** SIMULATED ANNEALING SEARCH FOR STARTING CONFIGURATION ****
 => Initial configuration cost:    12.50
 => Initial configuration state vector: 
   Par_1    Par_2    Par_3    Par_4    Par_5    Par_6    Par_7    Par_8   
          1        2        3        4        5        6        7        8
     0.2130   0.1470   0.3710   0.8000   1.0000   0.0000   0.0000   0.0000
   Par_9   
          9
     0.0000
 => NT:   1 Temp:  2.0000 (%Acc):100.0000  <Step>:  0.1000  <R-factor(F2)>  : 12.5000
   Abs|R-F|:    0.0000     Cp:    0.0000         Num-RF-Evaluations:         19
 
 => Average value of parameters, sigmas and steps:
   Par_1    Par_2    Par_3    Par_4    Par_5    Par_6    Par_7    Par_8   
          1        2        3        4        5        6        7        8
     0.2130   0.1470   0.3710   0.8000   1.0000   0.0000   0.0000   0.0000
     0.0000   0.0000   0.0000   0.0000   0.0000   0.0000   0.0000   0.0000
     0.1000   0.1000   0.1000   0.1000   0.1000   0.1000   0.1000   0.1000
   Par_9   
          9
     0.0000
     0.0000
     0.1000
 
     BEST CONFIGURATIONS FOUND BY Simulated Annealing FOR PHASE:  1
 
 -> Configuration parameters (   315 reflections):
 
 
 Sol#: 1 <R-factor(F2)>:   12.500 :: 
   Par_1    Par_2    Par_3    Par_4    Par_5    Par_6    Par_7    Par_8   
          1        2        3        4        5        6        7        8
     0.2130   0.1470   0.3710   0.8000   1.0000   0.0000   0.0000   0.0000
   Par_9   
          9
     0.0000
)";
  EXPECT_EQ(out, golden);
}

// Blocks of 7 and 8 parameters are one block, 9 make two; the initial state
// vector block on the screen as in the listing.
TEST_F(Anneal_Test, BlocksOfSevenEightAndNine) {
  for (int n : {7, 8, 9}) {
    SCOPED_TRACE(n);
    Reset_Annealing();
    job::recording_front_end().clear();
    frozen_run(*this, n);
    Simulated_Annealing_Run(kPattern, n);
    const auto texts = job::recording_front_end().texts();
    std::size_t at = 0;
    while (at < texts.size() && texts[at] != " => Initial configuration state vector: ") ++at;
    ASSERT_LT(at + 6, texts.size());
    const int first_block = std::min(n, 8);
    EXPECT_EQ(texts[at + 1].size(), 2u + 9u * static_cast<std::size_t>(first_block));
    EXPECT_EQ(texts[at + 2].size(), 2u + 9u * static_cast<std::size_t>(first_block));
    if (n == 9) {
      EXPECT_EQ(texts[at + 4], "   Par_9   ");
      EXPECT_EQ(texts[at + 5], "          9");
    } else {
      EXPECT_EQ(texts[at + 4].rfind(" => NT:", 0), 0u) << texts[at + 4];
    }
  }
}

// Past 46 parameters the .anl and .cfg carry the first 46; the listing all.
TEST_F(Anneal_Test, LogsCarryTheFirstFortySixParameters) {
  frozen_run(*this, 48);
  ASSERT_EQ(tavelox::textio::open_unit_capture(7), 0);
  Simulated_Annealing_Run(kPattern, 48);
  const auto anl = lines_of(read_text_file(code() + ".anl"));
  const auto cfg = lines_of(read_text_file(code() + ".cfg"));
  ASSERT_EQ(anl.size(), 4u);
  EXPECT_EQ(anl[0], "! Simulated Anneling Run from Zenthrop 2000");
  EXPECT_EQ(anl[1], "! Toy phase for the annealing   ");
  const std::string head = "! NT    Temp  <R-Factor>   %Accpt     <Step>     Cp   ";
  EXPECT_EQ(anl[2].substr(0, head.size()), head);
  EXPECT_EQ(anl[2].size(), head.size() + 46u * 10u);
  EXPECT_EQ(anl[2].substr(head.size(), 20), "  Par_1     Par_2   ");
  EXPECT_EQ(anl[2].substr(anl[2].size() - 10), "  Par_46  ");
  EXPECT_EQ(anl[3].size(), 4u + 5u * 10u + 46u * 10u);
  EXPECT_EQ(anl[3].substr(0, 54), "   1    2.0000   12.5000  100.0000    0.1000    0.0000");
  ASSERT_EQ(cfg.size(), 4u);  // title, header, one line per cycle
  EXPECT_EQ(cfg[1].substr(0, 24), "! NT    Temp   R-optimum");
  EXPECT_EQ(cfg[1].size(), 24u + 46u * 10u);
  EXPECT_EQ(cfg[2].size(), 4u + 20u + 46u * 10u);
  EXPECT_EQ(cfg[2].substr(0, 34), "   1    2.0000   12.5000    0.2130");
  const std::string out = tavelox::textio::captured_text(7);
  EXPECT_NE(out.find("   Par_41   Par_42   Par_43   Par_44   Par_45   Par_46   Par_47   Par_48  \n"), std::string::npos);
}

// The .snl header (Ls2 = 6): title, NFRAMES min(NumTemps x NCyclM, 9999),
// cell, lattice, kind; then a frame per cycle, labelled in the first only.
struct Frames_Case {
  int temps, cycles;
  const char* nframes;
};
void PrintTo(const Frames_Case& c, std::ostream* os) { *os << c.temps << "x" << c.cycles; }
class AnnealFrames : public Anneal_Test, public ::testing::WithParamInterface<Frames_Case> {};
TEST_P(AnnealFrames, HeaderAndFrames) {
  frozen_run(*this, 2);
  job::Job().Control.NumTemps = GetParam().temps;
  job::Job().Control.Nconfg = GetParam().cycles;
  job::Job().Control.Accept = 200.0f;  // one temperature: %Acc 100 <= 200 stops
  job::Pattern(kPattern).Ls2 = 6;
  Simulated_Annealing_Run(kPattern, 2);
  const auto snl = lines_of(read_text_file(code() + ".snl"));
  ASSERT_GE(snl.size(), 5u + 9u);
  EXPECT_EQ(snl[0], "   Zenthrop Simulated Annealing for: annealing test");
  EXPECT_EQ(snl[1], std::string("NFRAMES ") + GetParam().nframes);
  // The cell as the phase holds it, in single precision.
  EXPECT_EQ(snl[2], "CELL    6.0999999   5.4000001   9.1999998  90.0000000 106.0000000  90.0000000");
  EXPECT_EQ(snl[3], "LATT P");
  EXPECT_EQ(snl[4], "Crystal Structure ");
  // One temperature: NCyclM frames of 1 + 8 lines.
  ASSERT_EQ(snl.size(), 5u + 9u * static_cast<std::size_t>(GetParam().cycles));
  EXPECT_EQ(snl[5], "   ");
  EXPECT_EQ(snl[6].substr(52), "Fe    Fe1       ");
  EXPECT_EQ(snl[15].substr(52), std::string(16, ' '));
}
INSTANTIATE_TEST_SUITE_P(Snl, AnnealFrames,
                         ::testing::Values(Frames_Case{3, 2, "   6"}, Frames_Case{200, 60, "9999"},
                                           Frames_Case{1, 3, "   3"}),
                         [](const auto& tp) {
                           return std::to_string(tp.param.temps) + "x" + std::to_string(tp.param.cycles);
                         });

// The .snl header of magnetic phases: the propagation vectors (halved with
// the k-vector flag "Y"); a mode phase writes no structure line and no frame.
TEST_F(Anneal_Test, MagneticSnlHeaderListsThePropagationVectors) {
  struct Case {
    int jbt, nvk;
    char negative;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {-1, 2, 'N', {"Magnetic Structure ", "VECK   2", "Vk_1   0.50000  0.00000  0.25000", "Vk_2  -0.12500  0.33333  0.00000"}},
      {1, 2, 'Y', {"Magnetic Structure ", "VECK   1", "Vk_1   0.50000  0.00000  0.25000"}},
      {5, 1, 'N', {"Magnetic Structure ", "VECK   1", "Vk_1   0.50000  0.00000  0.25000"}},
      {6, 0, 'N', {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.jbt);
    Reset_Annealing();
    frozen_run(*this, 2);
    job::Pattern(kPattern).Ls2 = 6;
    auto& pc = job::Phase(kPhase);
    pc.Jbt = c.jbt, pc.Nvk = c.nvk, pc.Nvk_Negative = c.negative;
    const float v[2][3] = {{0.5f, 0.0f, 0.25f}, {-0.125f, 0.333333f, 0.0f}};
    for (int n = 1; n <= 2; ++n)
      for (std::size_t q = 0; q < 3; ++q) codes::Vector(kPhase, n).K[q].Value = v[n - 1][q];
    Simulated_Annealing_Run(kPattern, 2);
    const auto snl = lines_of(read_text_file(code() + ".snl"));
    ASSERT_GE(snl.size(), 4u + c.lines.size());
    for (std::size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(snl[4 + i], c.lines[i]);
    if (c.lines.empty()) {
      EXPECT_EQ(snl.size(), 4u);
    }
  }
}

// The cost label by the kind of cost, chi-square winning.
TEST(AnnealCostLabel, ByPhaseAndPattern) {
  struct Case {
    bool chi2;
    int ipr, itypdata;
    const char* label;
  };
  const Case cases[] = {{false, 0, 0, "<R-factor(F2)>  "}, {false, -1, 0, "<Rp-Factor(y)>  "},
                        {false, -2, 0, "<Rp-Factor(y)>  "}, {false, 0, 2, "<R-factor(Flip)>"},
                        {true, -1, 2, "<Chi-squared>   "}, {true, 0, 0, "<Chi-squared>   "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    job::Job().Control.Chi2_Cost = c.chi2;
    job::Pattern(kPattern).Ipr = c.ipr;
    job::Phase_Pattern(kPhase, kPattern).Itypdata = c.itypdata;
    const std::string l = Cost_Label(kPattern, kPhase);
    EXPECT_EQ(l, c.label);
    EXPECT_EQ(l.size(), 16u);
  }
  job::Job().Control.Chi2_Cost = false;
  job::Pattern(kPattern).Ipr = 0;
  job::Phase_Pattern(kPhase, kPattern).Itypdata = 0;
}

// Ipr = -1: the profile listing of the best configuration after the run.
TEST_F(Anneal_Test, ProfileListingOfTheBestConfiguration) {
  frozen_run(*this, 2);
  Set_Cost_Override(nullptr);
  job::Pattern(kPattern).Ipr = -1;
  auto& list = job::Job().Phase_Areas.Profile_Intensity;
  list.Points.assign(2, job::Profile_Point_Type{});
  for (int i = 0; i < 2; ++i) {
    auto& pt = list.Points[static_cast<std::size_t>(i)];
    pt.N_Contrib = 1;
    pt.Ref_Index_High = pt.Ref_Index_Low = row(static_cast<std::size_t>(i));
    pt.Contrib = {1.0f};
    pt.Yobs = static_cast<float>(anneal_toy().f2[static_cast<std::size_t>(i)]);
    pt.Backg = 10.0f * static_cast<float>(i + 1);
    pt.Sigma2 = 1.0f;
    pt.X_Value = 12.5f + static_cast<float>(i);
  }
  list.Npoi = list.Npoi_Used = 2;
  list.Sum_Yobs = list.Points[0].Yobs + list.Points[1].Yobs;
  ASSERT_EQ(tavelox::textio::open_unit_capture(7), 0);
  Simulated_Annealing_Run(kPattern, 2);
  const auto out = lines_of(tavelox::textio::captured_text(7));
  std::size_t at = 0;
  while (at < out.size() && out[at] != std::string(92, '-')) ++at;
  ASSERT_LT(at + 6, out.size());
  EXPECT_EQ(out[at - 1], " ");
  EXPECT_EQ(out[at - 2], " ");
  EXPECT_EQ(out[at + 1], "--- OBSERVED AND CALCULATED PROFILE FOR THE BEST CONFIGURATION USING SIMULATED ANNEALING ---");
  EXPECT_EQ(out[at + 2], std::string(92, '-'));
  EXPECT_EQ(out[at + 3], " ");
  EXPECT_EQ(out[at + 4], " ");
  ASSERT_EQ(out.size(), at + 7);
  // The scattering variable, observed + background, calculated + background, background.
  // The atoms sit at their sites, so with automatic scaling y_c = y_o to rounding.
  for (int i = 0; i < 2; ++i) {
    const std::string& l = out[at + 5 + static_cast<std::size_t>(i)];
    ASSERT_EQ(l.size(), 56u);
    const double yo = anneal_toy().f2[static_cast<std::size_t>(i)], b = 10.0 * (i + 1);
    EXPECT_NEAR(std::stod(l.substr(0, 14)), 12.5 + i, 1e-5);
    EXPECT_NEAR(std::stod(l.substr(14, 14)), yo + b, 1e-5 * (yo + b) + 1e-5);
    EXPECT_NEAR(std::stod(l.substr(28, 14)), yo + b, 1e-3 * (yo + b));
    EXPECT_NEAR(std::stod(l.substr(42, 14)), b, 1e-5);
  }
}

// Ls2 = 4: after every cycle the viewer file simann.qvb through the
// Write_QVB_Files hook (phase, 0, unit 30, mode by Jbt), and after every
// temperature the plot evaluation and the on-line plot; no hook: no file.
std::vector<std::array<int, 4>> g_qvb_calls;
TEST_F(Anneal_Test, ViewerFileAndOnlinePlotOfEveryCycle) {
  struct Case {
    int jbt, mode;
  };
  for (const Case c : {Case{0, 0}, Case{-1, -1}, Case{10, -10}}) {
    SCOPED_TRACE(c.jbt);
    Reset_Annealing();
    job::recording_front_end().clear();
    g_qvb_calls.clear();
    frozen_run(*this, 2);
    job::Pattern(kPattern).Ls2 = 4;
    job::Job().Control.NumTemps = 2;
    job::Job().Control.Nconfg = 3;
    job::Phase(kPhase).Jbt = c.jbt;
    cycle::Cycle_Services().Write_QVB_Files = [](int phase, int before, int unit, int mode) {
      g_qvb_calls.push_back({phase, before, unit, mode});
      tavelox::textio::write_record(unit, "QVB");
    };
    std::filesystem::remove(dir_ + "/simann.qvb");
    Simulated_Annealing_Run(kPattern, 2);
    ASSERT_EQ(g_qvb_calls.size(), 6u);  // two temperatures of three cycles
    for (const auto& call : g_qvb_calls) EXPECT_EQ(call, (std::array<int, 4>{kPhase, 0, kViewerUnit, c.mode}));
    EXPECT_EQ(read_text_file(dir_ + "/simann.qvb"), "QVB\n");
    int plots = 0;
    for (const auto& call : job::recording_front_end().calls())
      if (call.kind == job::Front_End_Call_Kind::Online_Plot) ++plots;
    EXPECT_EQ(plots, 2);
    // Every closed group, as many as the plot arrays (MaxPOINT = 300) hold.
    EXPECT_EQ(job::Job().Sizes.NPTS[kPattern - 1], std::min(315, job::Job().Sizes.MaxPOINT));
  }
  cycle::Cycle_Services().Write_QVB_Files = nullptr;
  std::filesystem::remove(dir_ + "/simann.qvb");
  Reset_Annealing();
  frozen_run(*this, 2);
  job::Pattern(kPattern).Ls2 = 4;
  Simulated_Annealing_Run(kPattern, 2);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/simann.qvb"));
}

}  // namespace
}  // namespace refine::search::test
