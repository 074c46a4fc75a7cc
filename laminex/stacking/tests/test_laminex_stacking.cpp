// Tests of the stacking calculation and its patterns. Reference values come
// from scripts/laminex/make_stacking_fixture.py (numpy, scipy, gemmi, cctbx,
// spglib), written once to data/laminex_stacking/stacking_reference.txt.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "foundations/maths_threads.h"
#include "foundations/random_continuous.h"
#include "foundations/textio_format.h"
#include "laminex/stacking/laminex_stacking.h"
#include "platform/os/os_clock.h"
#include "platform/os/os_files.h"

namespace {

using laminex::Complex;
using laminex::Laminex_State;
using laminex::Stacking_Data;
using laminex::Stacking_State;

std::string data_path(const std::string& name) { return std::string(TAVELOX_TEST_DATA) + "/" + name; }

// One model of the reference file with its points.
struct Ref_Model {
  std::string name;
  std::vector<std::string> lines;  // the model's definition lines
  int h = 0, k = 0;
  std::vector<double> l, I;
  std::vector<std::vector<Complex>> psi;
  std::vector<double> g;
};

struct Reference {
  std::map<std::string, Ref_Model> models;
  std::vector<double> nodes, weights;
  std::vector<std::string> other;  // every other line
};

const Reference& reference() {
  static const Reference ref = [] {
    Reference r;
    std::ifstream in(data_path("stacking_reference.txt"));
    EXPECT_TRUE(in.good()) << "missing stacking_reference.txt";
    std::string line;
    Ref_Model* cur = nullptr;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream ls(line);
      std::string key;
      ls >> key;
      if (key == "model") {
        std::string name;
        ls >> name;
        cur = &r.models[name];
        cur->name = name;
      } else if (key == "end") {
        cur = nullptr;
      } else if (cur != nullptr && key == "point") {
        double l = 0, I = 0;
        ls >> l >> I;
        cur->l.push_back(l);
        cur->I.push_back(I);
        std::vector<Complex> p;
        double re = 0, im = 0;
        while (ls >> re >> im) p.emplace_back(re, im);
        cur->psi.push_back(p);
      } else if (cur != nullptr && key == "row") {
        ls >> cur->h >> cur->k;
      } else if (cur != nullptr && key == "existence") {
        double v = 0;
        while (ls >> v) cur->g.push_back(v);
      } else if (cur != nullptr) {
        cur->lines.push_back(line);
      } else if (key == "leggauss" || key == "legweights") {
        double v = 0;
        auto& dst = key == "leggauss" ? r.nodes : r.weights;
        while (ls >> v) dst.push_back(v);
      } else {
        r.other.push_back(line);
      }
    }
    return r;
  }();
  return ref;
}

std::vector<std::vector<std::string>> other_lines(const std::string& key) {
  std::vector<std::vector<std::string>> out;
  for (const std::string& line : reference().other) {
    std::istringstream ls(line);
    std::vector<std::string> w;
    std::string t;
    while (ls >> t) w.push_back(t);
    if (!w.empty() && w[0] == key) out.push_back(w);
  }
  return out;
}

// Fills the calculation data from model lines (the reference file's form).
void load_lines(const std::vector<std::string>& lines, int point_group = 1) {
  Laminex_State().data = Stacking_Data{};
  Laminex_State().calc = laminex::Calculation_Settings{};
  laminex::Reset_Stacking();
  Stacking_Data& d = Laminex_State().data;
  d.Point_Group_Code = point_group;
  d.Point_Group_Symbol = laminex::Point_Group_Name(point_group);
  d.Point_Group_Symbol.resize(12, ' ');
  d.Symmetry_Tolerance = 0.01;
  for (const std::string& line : lines) {
    std::istringstream ls(line);
    std::string key;
    ls >> key;
    if (key == "radiation") {
      ls >> d.radiation_kind >> d.lambda;
    } else if (key == "cell") {
      double g = 0;
      ls >> d.cell_a >> d.cell_b >> d.cell_c >> g;
      d.cell_gamma = g * d.to_rad;
    } else if (key == "xray") {
      int t = 0;
      ls >> t;
      for (double& c : d.xray_coef[static_cast<std::size_t>(t - 1)]) ls >> c;
      d.n_atom_types = std::max(d.n_atom_types, t);
    } else if (key == "znum") {
      int t = 0;
      ls >> t >> d.atomic_number[static_cast<std::size_t>(t - 1)];
    } else if (key == "neutron") {
      int t = 0;
      ls >> t >> d.neutron_length[static_cast<std::size_t>(t - 1)];
      d.n_atom_types = std::max(d.n_atom_types, t);
    } else if (key == "layer") {
      int u = 0, c = 0;
      ls >> u >> c;
      d.layer_symmetry[static_cast<std::size_t>(u - 1)] = c;
      d.unique_layer_count = std::max(d.unique_layer_count, u);
    } else if (key == "atom") {
      int u = 0, t = 0;
      ls >> u >> t;
      const int a = ++d.layer_atom_count[static_cast<std::size_t>(u - 1)];
      const std::size_t q = Stacking_Data::at(u, a);
      d.atom_type_index[q] = t;
      ls >> d.atom_pos[q][0] >> d.atom_pos[q][1] >> d.atom_pos[q][2] >> d.atom_biso[q] >> d.atom_occ[q];
    } else if (key == "layer_of") {
      int u = 0, n = 0;
      while (ls >> u) d.unique_layer_of[static_cast<std::size_t>(n++)] = u;
      d.layer_type_count = n;
    } else if (key == "alpha") {
      int i = 0, j = 0;
      ls >> i >> j >> d.Transition_Probability[Stacking_Data::pair(i, j)];
    } else if (key == "vec") {
      int i = 0, j = 0;
      ls >> i >> j;
      for (double& v : d.Stacking_Vector[Stacking_Data::pair(i, j)]) ls >> v;
    } else if (key == "fw") {
      int i = 0, j = 0;
      ls >> i >> j;
      for (double& v : d.Uncertainty_Factors[Stacking_Data::pair(i, j)]) ls >> v;
    } else if (key == "stacking") {
      std::string kind;
      ls >> kind;
      if (kind == "infinite") {
        d.recursive = true;
        d.infinite_thickness = true;
        d.l_cnt = 0;
      } else if (kind == "finite") {
        d.recursive = true;
        ls >> d.l_cnt;
      } else {
        d.explicit_ = true;
        ls >> d.l_cnt;
        int t = 0, p = 0;
        while (ls >> t) d.Layer_Sequence[static_cast<std::size_t>(p++)] = t;
      }
    }
  }
}

// The driver's preparation of the calculation data.
bool prepare(bool run_optimz = true) {
  if (!laminex::GET_G()) return false;
  laminex::Reciprocal_Metric();
  laminex::Set_Transition_Scale();
  laminex::Scale_Atom_Positions();
  bool ok = true;
  if (run_optimz) laminex::OPTIMZ(ok);
  return ok;
}

double intensity_at(int h, int k, double l, bool& ok) {
  laminex::Set_Row_Phases(h, k);
  laminex::Set_Row_Transition_Matrix(h, k);
  laminex::Layer_Form_Factors(laminex::Inverse_D2(h, k, l), l);
  const Complex* f = Stacking_State().Row.Layer_Form_Factor.data();
  return Laminex_State().data.recursive ? laminex::INTENS(f, h, k, l, ok) : laminex::INTEN2(f, h, k, l, ok);
}

class StackingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    laminex::Reset_Laminex();
    laminex::Reset_Stacking();
    laminex::Set_Console_Capture(&console);
  }
  void TearDown() override {
    laminex::Set_Console_Capture(nullptr);
    platform::os::set_fixed_local_time(std::nullopt);
  }
  bool said(const std::string& part) const {
    for (const std::string& l : console)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  std::string all() const {
    std::string s;
    for (const std::string& l : console) s += l + "\n";
    return s;
  }
  std::vector<std::string> console;
};

// ---------------------------------------------------------------- recursion

class StackingRecursion : public StackingTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(StackingRecursion, MatchesIndependentSums) {
  const Ref_Model& m = reference().models.at(GetParam());
  ASSERT_EQ(m.l.size(), 200u);
  load_lines(m.lines);
  ASSERT_TRUE(prepare()) << all();
  for (std::size_t p = 0; p < m.l.size(); ++p) {
    SCOPED_TRACE("l = " + std::to_string(m.l[p]));
    bool ok = true;
    const double I = intensity_at(m.h, m.k, m.l[p], ok);
    ASSERT_TRUE(ok);
    EXPECT_NEAR(I, m.I[p], 1e-6 * std::fabs(m.I[p]));
    for (std::size_t i = 0; i < m.psi[p].size(); ++i)  // GET_S2's averaged wavefunctions
      EXPECT_NEAR(std::abs(Stacking_State().Row.Wave[i] - m.psi[p][i]), 0.0, 1e-6 * std::abs(m.psi[p][i]));
  }
  for (std::size_t i = 0; i < m.g.size(); ++i) EXPECT_NEAR(Stacking_State().Layer_Existence[i], m.g[i], 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Models, StackingRecursion,
                         ::testing::Values("two_types", "three_types", "finite40", "explicit30"),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });

// The hcp model: two layer types that strictly alternate (a closed cycle).
std::vector<std::string> hcp_lines(const char* stacking = "stacking infinite") {
  std::ostringstream s;
  std::vector<std::string> v = {"radiation 0 1.5406", "cell 2.5 2.5 2.06 120", "layer 1 0",
                                "atom 1 1 0 0 0 0.5 1", "layer_of 1 1", "alpha 1 2 1", "alpha 2 1 1",
                                "vec 1 2 0.3333333333333333 0.6666666666666666 1",
                                "vec 2 1 -0.3333333333333333 -0.6666666666666666 1", stacking};
  for (const auto& w : other_lines("xraycoef"))
    if (w[1] == "Si") {
      std::string line = "xray 1";
      for (std::size_t c = 3; c < w.size(); ++c) line += " " + w[c];
      v.push_back(line);
    }
  return v;
}

double hcp_F2(int h, int k, int L) {
  for (const auto& w : other_lines("hcpF"))
    if (std::stoi(w[1]) == h && std::stoi(w[2]) == k && std::stoi(w[3]) == L) return std::stod(w[4]);
  ADD_FAILURE() << "no hcpF line";
  return 0;
}

TEST_F(StackingTest, ClosedCycleIntegratesToStructureFactors) {
  load_lines(hcp_lines());
  ASSERT_TRUE(prepare()) << all();
  for (int L = 1; L <= 3; ++L) {
    SCOPED_TRACE("L = " + std::to_string(L));
    const double lc = L / 2.0;
    // fine pieces near the peak, coarser ones on the flanks
    double sum = 0.0;
    bool ok = true;
    Stacking_State().Threshold_Intensity = 0;
    laminex::Set_Row_Phases(1, 0);
    laminex::Set_Row_Transition_Matrix(1, 0);
    for (double a = lc - 0.2; a < lc + 0.2 - 1e-12;) {
      const double w = std::fabs(a - lc) < 0.004 ? 1e-5 : 2e-4;
      sum += laminex::GLQ16(1, 0, a, a + w, ok);
      a += w;
    }
    ASSERT_TRUE(ok);
    EXPECT_NEAR(sum, hcp_F2(1, 0, L) / 4.0, 1e-3 * hcp_F2(1, 0, L) / 4.0);
  }
}

TEST_F(StackingTest, FullyRandomStackingOfOneLayerKind) {
  // Three layer types of one layer: every type follows every other with 1/3,
  // the stacking vector depending on the following type only.
  std::vector<std::string> v = {"radiation 1 1.2", "cell 2.5 2.5 2.06 120", "neutron 1 0.9",
                                "layer 1 0", "atom 1 1 0.1 0.2 0.05 0.6 1", "layer_of 1 1 1", "stacking infinite"};
  const char* R[3] = {"0 0 1", "0.3333333333333333 0.6666666666666666 1", "0.6666666666666666 0.3333333333333333 1"};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      v.push_back("alpha " + std::to_string(i) + " " + std::to_string(j) + " 0.3333333333333333");
      v.push_back("vec " + std::to_string(i) + " " + std::to_string(j) + " " + R[j - 1]);
    }
  load_lines(v);
  ASSERT_TRUE(prepare()) << all();
  const Stacking_Data& d = Laminex_State().data;
  for (double l : {0.05, 0.31, 0.5, 0.77, 1.0, 1.42}) {
    SCOPED_TRACE("l = " + std::to_string(l));
    bool ok = true;
    const double I = intensity_at(1, 0, l, ok);
    const Complex f = Stacking_State().Row.Layer_Form_Factor[0];
    Complex z = 0.0;
    for (int j = 1; j <= 3; ++j) {
      const auto& r = d.Stacking_Vector[Stacking_Data::pair(1, j)];
      z += std::polar(0.999 * d.Transition_Probability[Stacking_Data::pair(1, j)], d.two_pi * (r[0] + l * r[2]));
    }
    const double expect = std::norm(f) * (1.0 - std::norm(z)) / std::norm(1.0 - z);
    EXPECT_NEAR(I, expect, 1e-6 * expect);
  }
}

// Models of scripts/laminex/make_ensemble_refs.py: two X-ray layer types
// with stacking vectors that are not lattice vectors and unequal B, and three
// electron types, two of them one centrosymmetric layer with a common B.
const std::vector<std::string> kEnsembleTwo = {"radiation 0 1.5406",
                                               "cell 2.5 2.5 6 120",
                                               "xray 1 6.2915 2.4386 3.0353 32.3337 1.9891 0.6785 1.541 81.6937 1.1407",
                                               "znum 1 14",
                                               "xray 2 3.0485 13.2771 2.2868 5.7011 1.5463 0.3239 0.867 32.9089 0.2508",
                                               "znum 2 8",
                                               "layer 1 0",
                                               "atom 1 1 0 0 0 0.6 1",
                                               "atom 1 2 0.333333333333 0.666666666667 0.2 1.1 0.8",
                                               "layer 2 0",
                                               "atom 2 1 0.1 0.3 0 0.4 0.9",
                                               "atom 2 2 0.6 0.2 -0.15 1.3 1",
                                               "atom 2 2 0.3 0.8 0.1 0.7 0.5",
                                               "layer_of 1 2",
                                               "vec 1 1 0 0 1",
                                               "vec 1 2 0.37 0.12 0.95",
                                               "vec 2 1 -0.2 0.41 1.05",
                                               "vec 2 2 0.5 0 1"};
const std::vector<std::string> kEnsembleThree = {
    "radiation 2 0.0251",
    "cell 3.1 2.7 5 100",
    "xray 1 2.31 20.8439 1.02 10.2075 1.5886 0.5687 0.865 51.6512 0.2156",
    "znum 1 6",
    "xray 2 12.2126 0.0057 3.1322 9.8933 2.0125 28.9975 1.1663 0.5826 -11.529",
    "znum 2 7",
    "xray 3 11.7695 4.7611 7.3573 0.3072 3.5222 15.3535 2.3045 76.8805 1.0369",
    "znum 3 26",
    "layer 1 1",
    "atom 1 1 0.12 0.23 0.05 0.5 1",
    "atom 1 2 0.4 0.1 0.2 0.5 0.7",
    "layer 2 0",
    "atom 2 3 0 0 0 0.3 1",
    "atom 2 2 0.55 0.45 0.1 0.9 0.6",
    "layer_of 1 2 1",
    "alpha 1 1 0.1",
    "alpha 1 2 0.6",
    "alpha 1 3 0.3",
    "alpha 2 1 0.5",
    "alpha 2 2 0.2",
    "alpha 2 3 0.3",
    "alpha 3 1 0.25",
    "alpha 3 2 0.25",
    "alpha 3 3 0.5",
    "vec 1 1 0 0 1",
    "vec 1 2 0.31 0.07 0.9",
    "vec 1 3 0.5 0.5 1.1",
    "vec 2 1 0.2 -0.3 1",
    "vec 2 2 0 0.5 0.95",
    "vec 2 3 0.13 0.71 1.02",
    "vec 3 1 -0.41 0.2 0.98",
    "vec 3 2 0.6 0.1 1",
    "vec 3 3 0.25 0.25 1"};

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(StackingTest, RecursionEqualsTheAverageOverExplicitStacks) {
  // Finite crystals: the exact average of |F|^2 / N over every sequence of N
  // layers, each weighted by its probability in the Markov chain and a layer
  // pair d apart by the transition scale 0.999^d (sigma 0). Infinite crystals:
  // a Monte Carlo average over 16 random stacks of 1e6 layers, within five
  // standard errors. Neither uses the recursion.
  struct Point {
    int h, k;
    double l, I, sigma;
  };
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::vector<Point> points;
  };
  const std::vector<std::string> mixed = {"alpha 1 1 0.7", "alpha 1 2 0.3", "alpha 2 1 0.4", "alpha 2 2 0.6"};
  const std::vector<std::string> rare = {"alpha 1 1 0.98", "alpha 1 2 0.02", "alpha 2 1 0.05", "alpha 2 2 0.95"};
  const std::vector<std::string> alternate = {"alpha 1 1 0.03", "alpha 1 2 0.97", "alpha 2 1 0.96", "alpha 2 2 0.04"};
  const std::vector<Case> cases = {
      {"two types, 8 layers",
       joined(joined(kEnsembleTwo, mixed), {"stacking finite 8"}),
       {{1, 0, 0.13, 33.0740320047, 0},
        {1, 0, 0.5, 74.5645440945, 0},
        {0, 1, 0.77, 89.89783854, 0},
        {1, 1, 1.21, 46.1608437181, 0},
        {2, -1, 0.3, 39.3595675187, 0},
        {0, 0, 0.9, 200.352166229, 0},
        {-1, 2, 2.45, 86.6883784981, 0}}},
      {"three electron types, 7 layers",
       joined(kEnsembleThree, {"stacking finite 7"}),
       {{1, 0, 0.13, 4.54612246922, 0},
        {1, 0, 0.5, 1.53773925048, 0},
        {0, 1, 0.77, 1.65190166448, 0},
        {1, 1, 1.21, 2.25635158424, 0},
        {2, -1, 0.3, 3.77761399548, 0},
        {0, 0, 0.9, 25.0854633857, 0},
        {-1, 2, 2.45, 0.622551404749, 0}}},
      {"two types, infinite",
       joined(joined(kEnsembleTwo, mixed), {"stacking infinite"}),
       {{1, 0, 0.13, 27.5199, 0.16},
        {1, 0, 0.5, 96.781, 0.96},
        {0, 1, 0.77, 69.5612, 0.5},
        {1, 1, 1.21, 41.0375, 0.31}}},
      {"rare faults, infinite",
       joined(joined(kEnsembleTwo, rare), {"stacking infinite"}),
       {{1, 0, 0.13, 3.25218, 0.026},
        {1, 0, 0.5, 404.369, 3.6},
        {0, 1, 0.77, 3.74523, 0.028},
        {1, 1, 1.21, 2.63872, 0.016}}},
      {"near alternation, infinite",
       joined(joined(kEnsembleTwo, alternate), {"stacking infinite"}),
       {{1, 0, 0.13, 1.33769, 0.0065},
        {1, 0, 0.5, 7.55716, 0.061},
        {0, 1, 0.77, 210.043, 2.4},
        {1, 1, 1.21, 26.9346, 0.16}}},
      {"three electron types, infinite",
       joined(kEnsembleThree, {"stacking infinite"}),
       {{1, 0, 0.13, 4.63, 0.032},
        {1, 0, 0.5, 1.13724, 0.011},
        {0, 1, 0.77, 1.0848, 0.0095},
        {1, 1, 1.21, 1.8053, 0.016}}},
  };
  for (const Case& c : cases) {
    load_lines(c.lines);
    ASSERT_TRUE(prepare()) << c.name << "\n" << all();
    for (const Point& p : c.points) {
      SCOPED_TRACE(std::string(c.name) + ": " + std::to_string(p.h) + " " + std::to_string(p.k) + " " +
                   std::to_string(p.l));
      bool ok = true;
      EXPECT_NEAR(intensity_at(p.h, p.k, p.l, ok), p.I, p.sigma > 0 ? 5.0 * p.sigma : 1e-9 * p.I);
      EXPECT_TRUE(ok);
    }
  }
}

TEST_F(StackingTest, PerfectStackingPeaksMatchTheStackedCellsStructureFactors) {
  // One layer repeated with an oblique shift, and two layers (one
  // centrosymmetric, partly occupied sites, unequal B) alternating with
  // stacking vectors that are not lattice vectors, in a cell with gamma = 100.
  // Each peak along its row integrates to |F(hkL)|^2 / (n Rz) of the stacked
  // cell of the n layers of one period (gemmi), less the Lorentzian tails of
  // the damped transitions beyond the window of +-0.02 in l.
  struct Peak {
    int h, k, L;
    double l, F2;  // F2 = |F|^2 / (n Rz)
  };
  struct Case {
    const char* name;
    std::vector<std::string> stacking;
    int n;
    double rz;
    std::vector<Peak> peaks;
  };
  const std::vector<std::string> layers = {"radiation 0 1.5406",
                                           "cell 3.1 2.7 5 100",
                                           "xray 1 6.2915 2.4386 3.0353 32.3337 1.9891 0.6785 1.541 81.6937 1.1407",
                                           "xray 2 3.0485 13.2771 2.2868 5.7011 1.5463 0.3239 0.867 32.9089 0.2508",
                                           "xray 3 11.7695 4.7611 7.3573 0.3072 3.5222 15.3535 2.3045 76.8805 1.0369",
                                           "layer 1 0",
                                           "atom 1 1 0 0 0 0.6 1",
                                           "atom 1 2 0.4 0.7 0.2 1.1 0.8",
                                           "atom 1 3 0.7 0.2 -0.1 0.4 0.5",
                                           "layer 2 1",
                                           "atom 2 3 0.1 0.3 0.05 0.45 0.9",
                                           "atom 2 2 0.6 0.2 0.15 0.45 1",
                                           "stacking infinite"};
  const std::vector<Case> cases = {
      {"one layer, oblique shift",
       {"layer_of 1", "alpha 1 1 1", "vec 1 1 0.333333333333 0.25 1"},
       1,
       1.0,
       {{1, 0, 1, 0.666666666667, 76.49858496},
        {0, 1, -1, -1.25, 92.69601316},
        {1, 1, 2, 1.41666666667, 72.33136895},
        {2, -1, 0, -0.416666666667, 154.7976351},
        {0, 0, 1, 1, 548.5616618},
        {0, 0, 2, 2, 128.1296712},
        {-1, 2, 3, 2.83333333333, 4.726737608}}},
      {"two alternating layers",
       {"layer_of 1 2", "alpha 1 2 1", "alpha 2 1 1", "vec 1 2 0.37 0.12 0.95", "vec 2 1 -0.2 0.41 1.05"},
       2,
       2.0,
       {{1, 0, 1, 0.415, 211.8373042},
        {0, 1, -1, -0.765, 40.77400729},
        {1, 1, 2, 0.65, 76.38208197},
        {2, -1, 0, 0.095, 93.91993344},
        {0, 0, 1, 0.5, 210.8937989},
        {0, 0, 2, 1, 1287.531822},
        {-1, 2, 3, 1.055, 50.67255046}}},
  };
  const double w = 0.99995, half = 0.02;
  for (const Case& c : cases) {
    load_lines(joined(layers, c.stacking));
    ASSERT_TRUE(prepare()) << c.name << "\n" << all();
    for (double& t : Stacking_State().Transition_Scale) t = t > 0 ? w : 0.0;
    // share of a period-n Lorentzian line of damping w^n inside the window
    const double wn = std::pow(w, c.n);
    const double pi = std::numbers::pi;
    const double inside = 2.0 / pi * std::atan((1 + wn) / (1 - wn) * std::tan(pi * c.rz * half));
    for (const Peak& p : c.peaks) {
      SCOPED_TRACE(std::string(c.name) + ": " + std::to_string(p.h) + " " + std::to_string(p.k) + " " +
                   std::to_string(p.L));
      laminex::Set_Row_Phases(p.h, p.k);
      laminex::Set_Row_Transition_Matrix(p.h, p.k);
      bool ok = true;
      double sum = 0.0;
      for (double a = p.l - half; a < p.l + half - 1e-12;) {
        const double step = std::fabs(a - p.l) < 0.004 ? 1e-5 : 2e-4;
        sum += laminex::GLQ16(p.h, p.k, a, a + step, ok);
        a += step;
      }
      EXPECT_TRUE(ok);
      EXPECT_NEAR(sum, p.F2 * inside, 2e-5 * p.F2);
    }
  }
}

TEST_F(StackingTest, UncertaintyFactorsOfEveryKindDampTheTransitions) {
  // The two-type model with its fw lines replaced: one set shared by all four
  // transitions (the common damping) and different sets on the two cross
  // transitions, each with the h-l and k-l terms. Expected values: the series
  // sum_m T^m f in numpy with T_ij = 0.999 alpha_ij exp(-q*^T C q* / 4)
  // exp(2 pi i q.R_ij), q* = (h a*, k b*, l c*), on the row (1, 2), where
  // swapping C13 and C23 moves the intensity by 2e-5 to 1e-2.
  struct Case {
    const char* name;
    std::vector<std::string> fw;
    std::vector<std::pair<double, double>> points;  // l, I
  };
  const std::string same = " 0.02 0.015 0.01 0.005 0.004 0.003";  // C11 C22 C33 C12 C23 C13
  const std::vector<Case> cases = {
      {"shared",
       {"fw 1 1" + same, "fw 1 2" + same, "fw 2 1" + same, "fw 2 2" + same},
       {{0.13, 4.83157564},
        {0.50, 6.22142710595},
        {0.77, 4.88524270138},
        {1.21, 5.95646610933},
        {1.90, 1.63155975211},
        {2.45, 0.560915163747},
        {3.10, 0.0803886153957},
        {3.66, 0.170715795978}}},
      {"per transition",
       {"fw 1 1 0 0 0 0 0 0", "fw 1 2 0.02 0.02 0.01 0.01 0.006 -0.004", "fw 2 1 0.01 0.03 0.02 0.0 -0.005 0.007",
        "fw 2 2 0 0 0 0 0 0"},
       {{0.13, 4.79553796898},
        {0.50, 6.1487845438},
        {0.77, 4.8121807546},
        {1.21, 5.80911374967},
        {1.90, 1.59284729077},
        {2.45, 0.504596595744},
        {3.10, 0.0658663706132},
        {3.66, 0.157005159069}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines;
    for (const std::string& line : reference().models.at("two_types").lines)
      if (line.rfind("fw ", 0) != 0) lines.push_back(line);
    lines.insert(lines.end(), c.fw.begin(), c.fw.end());
    load_lines(lines);
    ASSERT_TRUE(prepare()) << all();
    for (const auto& [l, expect] : c.points) {
      SCOPED_TRACE("l = " + std::to_string(l));
      bool ok = true;
      EXPECT_NEAR(intensity_at(1, 2, l, ok), expect, 1e-6 * expect);
      EXPECT_TRUE(ok);
    }
  }
}

// ---------------------------------------------------------------- probabilities

TEST_F(StackingTest, ExistenceShortcutsAndReducibleChains) {
  struct Case {
    const char* name;
    std::vector<std::vector<double>> alpha;
    std::vector<double> g;  // empty: GET_G must fail
  };
  const std::vector<Case> cases = {
      {"alternation", {{0, 1}, {1, 0}}, {0.5, 0.5}},
      {"two_absorbing", {{1, 0, 0}, {0, 1, 0}, {0.3, 0.3, 0.4}}, {0.5, 0.5, 0}},
      {"nearly_absorbing", {{0.9999999, 0.0000001}, {0.5, 0.5}}, {0.5 / (0.5 + 1e-7), 1e-7 / (0.5 + 1e-7)}},
      {"two_closed_classes", {{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 1, 0}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    console.clear();
    Stacking_Data& d = Laminex_State().data;
    d.layer_type_count = static_cast<int>(c.alpha.size());
    for (std::size_t i = 0; i < c.alpha.size(); ++i)
      for (std::size_t j = 0; j < c.alpha.size(); ++j)
        d.Transition_Probability[Stacking_Data::pair(static_cast<int>(i) + 1, static_cast<int>(j) + 1)] = c.alpha[i][j];
    const bool ok = laminex::GET_G();
    if (c.g.empty()) {
      EXPECT_FALSE(ok);
      EXPECT_TRUE(said("singular matrix in GET_G"));
      EXPECT_TRUE(said("no transitions lead from layer  1 to layer  3")) << all();
      continue;
    }
    ASSERT_TRUE(ok) << all();
    for (std::size_t i = 0; i < c.g.size(); ++i) EXPECT_NEAR(Stacking_State().Layer_Existence[i], c.g[i], 1e-12);
  }
}

TEST_F(StackingTest, LudcmpDeterminantWithRowSwap) {
  double a[9] = {0, 2, 1, 1, 1, 0, 3, 0, 1};  // det = 0*(1) - 2*(1) + 1*(0 - 3) = -5
  int indx[3];
  double det = 0;
  ASSERT_TRUE(laminex::LUDCMP(a, 3, 3, indx, det));
  EXPECT_NEAR(det, -5.0, 1e-12);
  double b[3] = {3, 2, 4};  // solution of the original system: x = (1, 1, 1)
  laminex::LU_Back_Substitute(a, b, indx, 3, 3);
  for (double x : b) EXPECT_NEAR(x, 1.0, 1e-12);
}

// ---------------------------------------------------------------- sequences

void two_type_sequence_model(float l_cnt) {
  load_lines(reference().models.at("two_types").lines);
  Stacking_Data& d = Laminex_State().data;
  d.recursive = false;
  d.infinite_thickness = false;
  d.explicit_ = true;
  d.l_cnt = l_cnt;
  ASSERT_TRUE(laminex::GET_G());
}

TEST_F(StackingTest, DrawnFrequenciesFollowExistence) {
  two_type_sequence_model(5000.0f);
  tavelox::random::put_random_seed({12345, 678});
  ASSERT_TRUE(laminex::Draw_Layer_Sequence());
  const auto& L = Laminex_State().data.Layer_Sequence;
  std::array<int, 2> count{};
  for (int p = 0; p < 5000; ++p) {
    ASSERT_TRUE(L[static_cast<std::size_t>(p)] == 1 || L[static_cast<std::size_t>(p)] == 2);
    ++count[static_cast<std::size_t>(L[static_cast<std::size_t>(p)] - 1)];
  }
  double chi2 = 0;
  for (int i = 0; i < 2; ++i) {
    const double e = 5000.0 * Stacking_State().Layer_Existence[static_cast<std::size_t>(i)];
    chi2 += (count[static_cast<std::size_t>(i)] - e) * (count[static_cast<std::size_t>(i)] - e) / e;
  }
  EXPECT_LT(chi2, 6.635);  // one degree of freedom, 1 %
  // transitions too: pairs (1 -> 2) among the layers after a 1
  int n1 = 0, n12 = 0;
  for (int p = 0; p + 1 < 5000; ++p)
    if (L[static_cast<std::size_t>(p)] == 1) {
      ++n1;
      if (L[static_cast<std::size_t>(p + 1)] == 2) ++n12;
    }
  const double e = 0.3 * n1;
  EXPECT_LT((n12 - e) * (n12 - e) / e + (n1 - n12 - 0.7 * n1) * (n1 - n12 - 0.7 * n1) / (0.7 * n1), 6.635);
}

TEST_F(StackingTest, FixedClockAndPutSeedReproduceSequences) {
  two_type_sequence_model(60.0f);
  auto draw = [&](bool from_clock) {
    auto& L = Laminex_State().data.Layer_Sequence;
    std::fill(L.begin(), L.end(), 0);
    EXPECT_TRUE(from_clock ? laminex::GETLAY() : laminex::Draw_Layer_Sequence());
    return std::vector<int>(L.begin(), L.begin() + 60);
  };
  platform::os::set_fixed_local_time(platform::os::LocalTime{2026, 3, 4, 5, 6, 7, 890});
  const auto a = draw(true), b = draw(true);
  EXPECT_EQ(a, b);
  platform::os::set_fixed_local_time(platform::os::LocalTime{2026, 3, 4, 5, 6, 7, 891});
  EXPECT_NE(draw(true), a);
  tavelox::random::put_random_seed({7, 7});
  const auto c = draw(false);
  tavelox::random::put_random_seed({7, 7});
  EXPECT_EQ(draw(false), c);
  // the same sequence gives the same spectrum
  bool ok = true;
  auto& calc = Laminex_State().calc;
  calc.th2_min = 20 * Laminex_State().data.to_rad;
  calc.th2_max = 50 * Laminex_State().data.to_rad;
  calc.d_theta = 0.05 * Laminex_State().data.to_rad;
  auto spectrum = [&] {
    platform::os::set_fixed_local_time(platform::os::LocalTime{2026, 3, 4, 5, 6, 7, 890});
    draw(true);
    laminex::Reset_Stacking();
    EXPECT_TRUE(prepare());
    EXPECT_TRUE(laminex::GETSPC(laminex::GLQ16));
    return std::vector<double>(Stacking_State().Powder_Spectrum.begin(), Stacking_State().Powder_Spectrum.begin() + 301);
  };
  const Stacking_Data saved = Laminex_State().data;
  const auto s1 = spectrum();
  Laminex_State().data = saved;
  const auto s2 = spectrum();
  EXPECT_EQ(s1, s2);
  EXPECT_TRUE(ok);
}

TEST_F(StackingTest, GivenLayersAreKeptOrReported) {
  two_type_sequence_model(6.0f);
  Stacking_Data& d = Laminex_State().data;
  // layer 2 may follow only layer 1, and only layer 1 may follow layer 2
  d.Transition_Probability[Stacking_Data::pair(2, 2)] = 0.0;
  d.Transition_Probability[Stacking_Data::pair(2, 1)] = 1.0;
  ASSERT_TRUE(laminex::GET_G());
  for (int seed = 0; seed < 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    auto& L = d.Layer_Sequence;
    std::fill(L.begin(), L.end(), 0);
    L[2] = 2;  // place 3 given: place 2 must be drawn as a layer 2 can follow
    L[5] = 2;
    tavelox::random::put_random_seed({seed, 1});
    ASSERT_TRUE(laminex::Draw_Layer_Sequence()) << all();
    EXPECT_EQ(L[2], 2);
    EXPECT_EQ(L[5], 2);
    for (int p = 1; p < 6; ++p)
      EXPECT_GT(d.Transition_Probability[Stacking_Data::pair(L[static_cast<std::size_t>(p - 1)], L[static_cast<std::size_t>(p)])], 0.0);
  }
  // two given layers that cannot follow each other: reported, nothing moved
  auto& L = d.Layer_Sequence;
  std::fill(L.begin(), L.end(), 0);
  L[2] = 2;
  L[3] = 2;
  console.clear();
  EXPECT_FALSE(laminex::Draw_Layer_Sequence());
  EXPECT_TRUE(said("layer  2 given at place    4 cannot follow layer  2 at place    3")) << all();
  EXPECT_EQ(L[2], 2);
  EXPECT_EQ(L[3], 2);
  // a row summing to 0.9: a deviate above it fails with the place number
  d.l_cnt = 2.0f;
  std::fill(L.begin(), L.end(), 0);
  L[0] = 1;
  d.Transition_Probability[Stacking_Data::pair(1, 1)] = 0.0;
  d.Transition_Probability[Stacking_Data::pair(1, 2)] = 0.0;
  EXPECT_FALSE(laminex::Draw_Layer_Sequence());
  EXPECT_TRUE(said("GETLAY could not generate layer    2."));
}

// ---------------------------------------------------------------- matrices and set-up

TEST_F(StackingTest, FiniteCrystalEdges) {
  load_lines(reference().models.at("finite40").lines);
  Stacking_Data& d = Laminex_State().data;
  // one layer: the crystal scatters like its layer
  d.l_cnt = 1.0f;
  ASSERT_TRUE(prepare()) << all();
  bool ok = true;
  laminex::Set_Row_Phases(1, 0);
  laminex::Set_Row_Transition_Matrix(1, 0);
  laminex::Layer_Form_Factors(laminex::Inverse_D2(1, 0, 0.37), 0.37);
  const auto f = Stacking_State().Row.Layer_Form_Factor;
  laminex::Set_Stacking_Matrix(1, 0, 0.37);
  std::array<Complex, 20> s{};
  ASSERT_TRUE(laminex::GET_S2(f.data(), s.data(), 1, 0, 0.37));
  for (int i = 0; i < 2; ++i) EXPECT_NEAR(std::abs(s[static_cast<std::size_t>(i)] - f[static_cast<std::size_t>(i)]), 0.0, 1e-9);
  // no layers: nothing, without a division by zero
  d.l_cnt = 0.0f;
  laminex::Set_Stacking_Matrix(1, 0, 0.37);
  s.fill(Complex(5, 5));
  ASSERT_TRUE(laminex::GET_S2(f.data(), s.data(), 1, 0, 0.37));
  for (int i = 0; i < 2; ++i) EXPECT_EQ(s[static_cast<std::size_t>(i)], Complex(0, 0));
  EXPECT_EQ(laminex::INTENS(f.data(), 1, 0, 0.37, ok), 0.0);
  EXPECT_TRUE(ok);
}

// The stacking matrix of three layer types whose transitions have three
// spacings, two of them shared by several pairs and one forbidden pair:
// each allowed entry is its transition's probability times the phase of its
// own stacking vector, the forbidden one zero, as the definition gives them.
TEST_F(StackingTest, StackingMatrixTakesEachTransitionsOwnSpacing) {
  std::vector<std::string> lines = hcp_lines();
  lines.erase(std::remove_if(lines.begin(), lines.end(),
                             [](const std::string& l) {
                               return l.rfind("alpha", 0) == 0 || l.rfind("vec", 0) == 0 || l.rfind("layer_of", 0) == 0;
                             }),
              lines.end());
  struct Pair {
    int i, j;
    double alpha, x, y, z;
  };
  const std::vector<Pair> pairs = {{1, 1, 0.2, 0.0, 0.0, 1.0},          {1, 2, 0.5, 1.0 / 3, 2.0 / 3, 1.0},
                                   {1, 3, 0.3, 2.0 / 3, 1.0 / 3, 0.75}, {2, 1, 0.6, 2.0 / 3, 1.0 / 3, 1.0},
                                   {2, 3, 0.4, 0.0, 0.0, 1.25},         {3, 1, 1.0, 1.0 / 3, 2.0 / 3, 0.75}};
  lines.push_back("layer_of 1 1 1");
  for (const Pair& p : pairs) {
    lines.push_back("alpha " + std::to_string(p.i) + " " + std::to_string(p.j) + " " + std::to_string(p.alpha));
    char v[160];
    std::snprintf(v, sizeof v, "vec %d %d %.17g %.17g %.17g", p.i, p.j, p.x, p.y, p.z);
    lines.push_back(v);
  }
  load_lines(lines, 1);
  ASSERT_TRUE(prepare()) << all();
  const int h = 2, k = -1;
  const double l = 0.37;
  laminex::Set_Row_Transition_Matrix(h, k);
  laminex::Set_Stacking_Matrix(h, k, l);
  const auto& T = Stacking_State().Row.Stacking_Matrix;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      SCOPED_TRACE(std::to_string(i) + " " + std::to_string(j));
      Complex want = 0.0;
      for (const Pair& p : pairs)
        if (p.i == i && p.j == j)
          want = 0.999 * p.alpha * std::polar(1.0, 2 * std::numbers::pi * (h * p.x + k * p.y + l * p.z));
      EXPECT_NEAR(std::abs(T[laminex::mat(i, j)] - want), 0.0, 1e-12);
    }
}

TEST_F(StackingTest, BinpowLimits) {
  struct Case {
    float l_cnt;
    bool ok;
    int top;
  };
  for (const Case c : {Case{1022.0f, true, 10}, Case{1023.0f, false, 0}, Case{0.5f, true, 1}, Case{39.0f, true, 6}}) {
    SCOPED_TRACE(c.l_cnt);
    console.clear();
    laminex::Reset_Stacking();
    EXPECT_EQ(laminex::BINPOW(1.0f + c.l_cnt), c.ok);
    if (c.ok) {
      EXPECT_EQ(Stacking_State().Power_Top_Digit, c.top);
      int value = 0;
      for (int i = 0; i < 10; ++i) value += Stacking_State().Power_Digits[static_cast<std::size_t>(i)] << i;
      EXPECT_EQ(value, static_cast<int>(1.0f + c.l_cnt));
    } else {
      EXPECT_TRUE(said("ERROR in BINPOW: Invalid exponent     1024"));
    }
  }
}

TEST_F(StackingTest, OptimzRestoresWavelengthOnEveryWayOut) {
  load_lines(hcp_lines());
  ASSERT_TRUE(laminex::GET_G());
  laminex::Reciprocal_Metric();
  laminex::Set_Transition_Scale();
  laminex::Scale_Atom_Positions();
  bool ok = true;
  laminex::OPTIMZ(ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(Laminex_State().data.lambda, 1.5406);
  Stacking_State().Redraw_Limit = 0;  // THRESH cannot place a point
  Stacking_State().first_setup_done = true;
  laminex::OPTIMZ(ok);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(said("THRESH: no allowed reciprocal point found"));
  EXPECT_EQ(Laminex_State().data.lambda, 1.5406);
}

TEST_F(StackingTest, UncertaintyFactorChecks) {
  load_lines(reference().models.at("two_types").lines);
  Stacking_Data& d = Laminex_State().data;
  d.Uncertainty_Factors[Stacking_Data::pair(1, 1)] = {0, 0, 0, 0.1, 0, 0};  // C12 without C11, C22
  bool ok = prepare();
  EXPECT_FALSE(ok);
  EXPECT_TRUE(said("ERROR: Non-physical interlayer uncertainty factor C12"));
  EXPECT_TRUE(said("       for stacking from layer  1 to  1"));
  // the same pair without a transition is not checked
  console.clear();
  d.Transition_Probability[Stacking_Data::pair(1, 1)] = 0.0;
  d.Transition_Probability[Stacking_Data::pair(1, 2)] = 1.0;
  laminex::Reset_Stacking();
  ok = true;
  laminex::OPTIMZ(ok);
  EXPECT_TRUE(ok) << all();
}


TEST_F(StackingTest, SingularSolvesAreReportedAndLeaveTheRightHandSide) {
  for (int n : {2, 3}) {
    SCOPED_TRACE(n);
    console.clear();
    laminex::Reset_Stacking();
    Laminex_State().data.layer_type_count = n;
    auto& T = Stacking_State().Row.Stacking_Matrix;
    T.fill(Complex(0, 0));
    for (int i = 1; i <= n; ++i) T[laminex::mat(i, i)] = 1.0;  // T - I = 0
    T[laminex::mat(1, 2)] = Complex(0.5, 0.25);
    std::array<Complex, 20> f{}, s{};
    for (int i = 0; i < n; ++i) f[static_cast<std::size_t>(i)] = s[static_cast<std::size_t>(i)] = Complex(i + 1.0, -0.5);
    EXPECT_FALSE(laminex::GET_S(f.data(), s.data(), 1, 2, 0.25));
    for (int i = 0; i < n; ++i) EXPECT_EQ(s[static_cast<std::size_t>(i)], f[static_cast<std::size_t>(i)]);
    EXPECT_TRUE(said(" GET_S: Solving for sequence produces a singular matrix."));
    EXPECT_TRUE(said(" h =   1 k =   2 l =      0.25000"));
    EXPECT_TRUE(said("     f( 1) = (     1.00000,    -0.50000)")) << all();
  }
}

TEST_F(StackingTest, ComplexSolvesOfBothKinds) {
  laminex::Reset_Stacking();
  const int n = 5;
  laminex::Complex_Matrix A{}, LU{};
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j)
      A[laminex::mat(i, j)] = Complex(std::sin(1.3 * i + 0.7 * j), std::cos(0.4 * i - 1.1 * j)) + (i == j ? 2.0 : 0.0);
  for (int job : {0, 1}) {
    SCOPED_TRACE(job);
    LU = A;
    std::array<int, 20> piv{};
    int info = -1;
    laminex::Complex_LU_Factor(LU.data(), n, piv.data(), info);
    ASSERT_EQ(info, 0);
    std::array<Complex, 20> b{}, x{};
    for (int i = 0; i < n; ++i) b[static_cast<std::size_t>(i)] = x[static_cast<std::size_t>(i)] = Complex(i - 2.0, 0.5 * i);
    laminex::Complex_LU_Solve(LU.data(), n, piv.data(), x.data(), job);
    for (int i = 1; i <= n; ++i) {  // A x = b, or conj(A)^T x = b
      Complex sum = 0.0;
      for (int j = 1; j <= n; ++j)
        sum += (job == 0 ? A[laminex::mat(i, j)] : std::conj(A[laminex::mat(j, i)])) * x[static_cast<std::size_t>(j - 1)];
      EXPECT_NEAR(std::abs(sum - b[static_cast<std::size_t>(i - 1)]), 0.0, 1e-12);
    }
  }
  // the strided helpers follow the level-1 convention: a negative stride
  // starts at the far end
  const std::array<Complex, 3> xv = {Complex(1, 0), Complex(2, 0), Complex(3, 0)};
  std::array<Complex, 3> yv = {Complex(0, 0), Complex(0, 0), Complex(0, 0)};
  laminex::Complex_Axpy(3, Complex(0, 1), xv.data(), -1, yv.data(), 1);
  EXPECT_EQ(yv[0], Complex(0, 3));
  EXPECT_EQ(yv[2], Complex(0, 1));
  EXPECT_EQ(laminex::Complex_Dot_Conjugate(0, xv.data(), 1, yv.data(), 1), Complex(0, 0));
  const std::array<Complex, 4> eq = {Complex(1, -2), Complex(-2, 1), Complex(0, 3), Complex(3, 0)};
  EXPECT_EQ(laminex::Complex_Max_Index(4, eq.data(), 1), 1);  // the first of equal sizes
}

TEST_F(StackingTest, PowderStepChecksAndTrimCutOff) {
  // a zero z-component around a cycle of one layer
  load_lines(hcp_lines());
  Stacking_Data& d = Laminex_State().data;
  d.Transition_Probability[Stacking_Data::pair(1, 1)] = 0.5;
  d.Transition_Probability[Stacking_Data::pair(1, 2)] = 0.5;
  d.Stacking_Vector[Stacking_Data::pair(1, 1)] = {0.0, 0.0, 0.0};
  ASSERT_TRUE(prepare(false));
  bool ok = true;
  laminex::OPTIMZ(ok);
  ASSERT_TRUE(ok);
  laminex::L_STEP(ok);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(said(" L_STEP: Non-physical z-component of stacking vector."));
  EXPECT_TRUE(said(" Rz(1,1) = 0.0")) << all();
  // TRIM from 2theta = 0: the first rise after the fall fixes the cut-off
  console.clear();
  load_lines(hcp_lines());
  ASSERT_TRUE(prepare());
  auto& c = Laminex_State().calc;
  c.th2_min = 0.0;
  c.th2_max = 20 * d.to_rad;
  c.d_theta = 0.01 * d.to_rad;
  c.n_points = 1001;
  d.trim_given = true;
  d.peak_shape_kind = 3;
  d.peak_u = 0.01;
  d.peak_w = 0.01;
  d.peak_dg = 1e9f;
  d.peak_dl = 1e9f;
  auto& P = Stacking_State().Powder_Spectrum;
  std::fill(P.begin(), P.end(), 1.0);
  for (int i = 1; i <= 5; ++i) P[static_cast<std::size_t>(i - 1)] = 100.0 - i;  // falls from point 2 to 5
  P[5] = 200.0;                                                                  // rises at point 6
  Stacking_State().structure_refined = 0;
  Stacking_State().evaluation_count = 1;  // the spectrum of the last evaluation is used again
  ok = true;
  laminex::GOSPEC(ok);
  EXPECT_TRUE(ok);
  const auto& B = Stacking_State().Broadened_Spectrum;
  EXPECT_EQ(B[0], 0.0);  // cut-off 5 d_theta: broadening from point trunc(5/2) + 1 = 3 on
  EXPECT_EQ(B[1], 0.0);
  EXPECT_GT(B[2], 0.0);
  EXPECT_FALSE(said("No peaks were found in spectrum."));
}

// ---------------------------------------------------------------- tables and factors

TEST_F(StackingTest, GaussNodesMetricAndElectronFactors) {
  ASSERT_EQ(reference().nodes.size(), 8u);
  for (std::size_t j = 0; j < 8; ++j) {
    EXPECT_NEAR(laminex::kGaussNodes[j], reference().nodes[j], 2e-16);
    EXPECT_NEAR(laminex::kGaussWeights[j], reference().weights[j], 2e-16);
  }
  const auto metric = other_lines("metric");
  ASSERT_EQ(metric.size(), 4u);
  for (const auto& w : metric) {  // (1,0,3) of the six.flts cell is 0.2047630
    SCOPED_TRACE(w[1] + " " + w[2] + " " + w[3] + " " + w[4]);
    load_lines({"cell " + w[1] + " " + w[2] + " " + w[3] + " " + w[4]});
    laminex::Reciprocal_Metric();
    EXPECT_NEAR(laminex::Inverse_D2(1, 0, 3.0), std::stod(w[8]), 1e-12);
  }
  load_lines({"radiation 2 0.0251", "cell 2.5 2.5 2.06 120"});
  // electron factors: the Mott-Bethe form of the X-ray factors against the
  // electron table
  for (const auto& w : other_lines("xraycoef")) {
    Stacking_Data& d = Laminex_State().data;
    d.n_atom_types = 1;
    d.atomic_number[0] = std::stoi(w[2]);
    for (std::size_t c = 0; c < 9; ++c) d.xray_coef[0][c] = std::stod(w[3 + c]);
    d.unique_layer_count = 1;
    d.layer_atom_count[0] = 1;
    d.atom_type_index[0] = 1;
    d.atom_occ[0] = 1.0;
    d.atom_pos[0] = {0, 0, 0};
    d.layer_type_count = 1;
    d.unique_layer_of[0] = 1;
    for (const auto& e : other_lines("electron")) {
      if (e[1] != w[1]) continue;
      SCOPED_TRACE(w[1] + " s = " + e[2]);
      const double s = std::stod(e[2]);
      laminex::Set_Row_Phases(0, 0);
      laminex::Layer_Form_Factors(4.0 * s * s, 0.0);
      const double f = Stacking_State().Row.Layer_Form_Factor[0].real();
      EXPECT_NEAR(f, std::stod(e[3]), 0.005 * std::stod(e[3]));
    }
  }
}

// A spectrum from 2 theta = from to to degrees in steps of 0.02 degrees
// (points of them) and a pseudo-Voigt broadening of u, v and w, without
// size broadening.
void set_pseudo_voigt(double from, double to, int points, double u, double v, double w) {
  Stacking_Data& d = Laminex_State().data;
  auto& c = Laminex_State().calc;
  c.th2_min = from * d.to_rad;
  c.th2_max = to * d.to_rad;
  c.d_theta = 0.01 * d.to_rad;
  c.n_points = points;
  d.peak_u = u;
  d.peak_v = v;
  d.peak_w = w;
  d.peak_dg = 1e9f;
  d.peak_dl = 1e9f;
}

TEST_F(StackingTest, PseudoVoigtWidthAndArea) {
  for (const auto& w : other_lines("voigt")) {
    SCOPED_TRACE(w[1] + " " + w[2]);
    float H = 0, eta = 0;
    laminex::TCH_Width(std::stof(w[1]), std::stof(w[2]), H, eta);
    EXPECT_NEAR(H, std::stod(w[3]), 0.005 * std::stod(w[3]));
  }
  // the broadening of one point keeps its area, with the width of that
  // point's own angle
  load_lines(hcp_lines());
  Stacking_Data& d = Laminex_State().data;
  auto& c = Laminex_State().calc;
  set_pseudo_voigt(130, 170, 2001, 0.02, -0.01, 0.01);
  d.peak_x = 0.01f;
  auto& P = Stacking_State().Powder_Spectrum;
  std::fill(P.begin(), P.end(), 0.0);
  const int i = 1001;
  P[static_cast<std::size_t>(i - 1)] = 1.0;
  double cut = 0.0;
  laminex::PV(cut);
  const auto& B = Stacking_State().Broadened_Spectrum;
  double area = 0;
  for (int m = 0; m < 2001; ++m) area += B[static_cast<std::size_t>(m)];
  const double theta = c.th2_min / 2 + (i - 1) * c.d_theta;  // the point's own angle
  const double t = std::tan(theta);
  const double hg = std::sqrt(d.peak_u * t * t + d.peak_v * t + d.peak_w);
  const double hl = d.peak_x * t;
  float H = 0, eta = 0;
  laminex::TCH_Width(static_cast<float>(hg), static_cast<float>(hl), H, eta);
  // unit area: the Gaussian part whole, the Lorentzian part inside +-20 degrees
  EXPECT_NEAR(area, (1 - eta) + eta * (2 / d.pi) * std::atan(2 * 20.0 / H), 2e-4);
  const double S = 2 * c.d_theta * d.to_deg;
  const double peak = (S / H) * (std::sqrt(4 * std::log(2.0) / d.pi) * (1 - eta) + 2 * eta / d.pi);
  EXPECT_NEAR(B[static_cast<std::size_t>(i - 1)], peak, 1e-5 * peak);
  EXPECT_EQ(B[static_cast<std::size_t>(i - 1)], *std::max_element(B.begin(), B.begin() + 2001));
}

TEST_F(StackingTest, FixedWidthKernelsAndSecondWavelength) {
  // One unit point broadened. The fixed-width kernels have their full width
  // at half maximum where it is asked for (0.28 degrees = 7 steps on either
  // side of the centre), unit area for the Gaussian and (2/pi) atan(2X/F)
  // inside +-X for the Lorentzian. A second wavelength adds a copy of weight
  // `ratio` at the 2-theta of Bragg's law for that wavelength.
  load_lines(hcp_lines());
  Stacking_Data& d = Laminex_State().data;
  auto& c = Laminex_State().calc;
  c.th2_min = 130 * d.to_rad;
  c.th2_max = 170 * d.to_rad;
  c.d_theta = 0.01 * d.to_rad;
  c.n_points = 2001;
  auto& P = Stacking_State().Powder_Spectrum;
  const auto& B = Stacking_State().Broadened_Spectrum;
  const int i0 = 1001;
  const auto unit_point = [&] {
    std::fill(P.begin(), P.end(), 0.0);
    P[static_cast<std::size_t>(i0 - 1)] = 1.0;
  };
  const auto b = [&](int m) { return B[static_cast<std::size_t>(m - 1)]; };
  const auto area = [&](int lo, int hi) {
    double s = 0;
    for (int m = lo; m <= hi; ++m) s += b(m);
    return s;
  };
  const double F = 0.28, S = 0.02;
  Stacking_State().fixed_fwhm = F;
  for (int kind : {1, 2}) {
    SCOPED_TRACE(kind == 1 ? "Gaussian" : "Lorentzian");
    unit_point();
    double cut = 0.0;
    if (kind == 1)
      laminex::GAUSSN(cut);
    else
      laminex::LORNZN(cut);
    EXPECT_NEAR(b(i0 + 7), 0.5 * b(i0), 1e-12 * b(i0));
    EXPECT_NEAR(b(i0 - 7), 0.5 * b(i0), 1e-12 * b(i0));
    if (kind == 1) {
      EXPECT_NEAR(b(i0), S * std::sqrt(4 * std::log(2.0) / d.pi) / F, 1e-9);
      EXPECT_NEAR(area(2, 2001), 1.0, 1e-9);
    } else {
      EXPECT_NEAR(b(i0), 2 * S / (d.pi * F), 1e-9);
      // the sampled Lorentzian sums to its integral over whole steps
      EXPECT_NEAR(area(i0 - 500, i0 + 500), (2 / d.pi) * std::atan(2 * 500.5 * S / F), 1e-5);
    }
  }
  // A narrow Gaussian pseudo-Voigt with a second line.
  d.peak_u = 0.0;
  d.peak_v = 0.0;
  d.peak_w = 0.01;
  d.peak_x = 0.0f;
  d.peak_dg = 1e9f;
  d.peak_dl = 1e9f;
  d.lambda = 1.5406;
  d.lambda2 = 1.5444;
  d.ratio = 0.5;
  unit_point();
  double cut = 0.0;
  laminex::PV(cut);
  EXPECT_NEAR(area(1, 2001), 1.0 + d.ratio, 1e-4);
  const double theta1 = c.th2_min / 2 + (i0 - 1) * c.d_theta;
  const double theta2 = std::asin(std::sin(theta1) * d.lambda2 / d.lambda);
  const double shift = 2 * (theta2 - theta1) * d.to_deg;  // 1.08 degrees
  int second = i0 + 20;
  for (int m = i0 + 20; m <= 2001; ++m)
    if (b(m) > b(second)) second = m;
  // The program's shift is first order in the wavelength difference, 1.7 %
  // short of Bragg's law at 150 degrees.
  EXPECT_NEAR((second - i0) * S, shift, 0.03 * shift);
  EXPECT_NEAR(b(second), d.ratio * b(i0), 0.02 * b(i0));
  EXPECT_NEAR(area(second - 25, second + 25), d.ratio, 1e-3);
}

// The pseudo-Voigt broadening as its formula reads: every point's profile
// over every point of the pattern, both exponentials always evaluated.
std::vector<double> plain_pseudo_voigt(const std::vector<double>& P, int n) {
  const Stacking_Data& d = Laminex_State().data;
  const auto& c = Laminex_State().calc;
  const float S = static_cast<float>(2.0 * c.d_theta * d.to_deg), G = 2.7725887f;
  const float A = static_cast<float>(G * d.lambda * d.lambda * d.to_deg * d.to_deg);
  const float C = static_cast<float>(2.0 * d.lambda * d.to_deg / d.pi);
  const double E = 2.0 * d.to_deg * std::fabs(d.lambda2 - d.lambda);
  const float fpi = static_cast<float>(d.pi), ratio = static_cast<float>(d.ratio);
  const float u = static_cast<float>(d.peak_u), v = static_cast<float>(d.peak_v), w = static_cast<float>(d.peak_w);
  std::vector<double> B(static_cast<std::size_t>(n), 0.0);
  float eta = d.peak_gamma;
  for (int i = 1; i <= n; ++i) {
    const double theta = c.th2_min / 2.0 + (i - 1) * c.d_theta;
    const float t = static_cast<float>(std::tan(theta)), co = static_cast<float>(std::cos(theta));
    const float hg2 = u * t * t + v * t + w + A / (fpi * d.peak_dg * d.peak_dg * co * co);
    float H = 0.0f;
    laminex::TCH_Width(std::sqrt(hg2), d.peak_x * t + C / (d.peak_dl * co), H, eta);
    const float si = static_cast<float>(P[static_cast<std::size_t>(i - 1)]);
    if (si == 0.0f) continue;
    const float k = (S / H) * (S / H), cG = std::sqrt(G / fpi) * (1.0f - eta) * S / H, cL = (2.0f * eta / fpi) * S / H;
    const float delta = static_cast<float>(E * std::tan(theta) / d.lambda);
    for (int m = 1; m <= n; ++m) {
      const float j = static_cast<float>(m - i);
      const float pj = cG * std::exp(-G * k * j * j) + cL / (1.0f + 4.0f * k * j * j);
      float term = pj;
      if (d.lambda2 != 0.0) {
        const float x2 = ((j * S - delta) / H) * ((j * S - delta) / H);
        term = pj + ratio * (cG * std::exp(-G * x2) + cL / (1.0f + 4.0f * x2));
      }
      B[static_cast<std::size_t>(m - 1)] += static_cast<double>(si * term);
    }
  }
  return B;
}

TEST_F(StackingTest, PseudoVoigtSumsAsItsFormulaReads) {
  // Far from its lines a point's Gaussian terms are exactly zero, and the
  // broadening leaves their exponentials out: the broadened spectrum must
  // be the formula's to the last bit, for one and two wavelengths, narrow
  // and broad lines, at low angles and near the back-scattering end.
  struct Case {
    const char* name;
    double from, to, w, x;
    double lambda2;
  };
  const Case cases[] = {
      {"narrow one line", 10, 100, 0.0004, 0.0, 0.0}, {"narrow two lines", 10, 100, 0.0004, 0.0, 1.5444},
      {"broad two lines", 10, 100, 0.4, 0.3, 1.5444}, {"back two lines", 130, 175, 0.002, 0.01, 1.5444},
      {"far second line", 20, 120, 0.001, 0.0, 1.6},  {"Lorentzian two lines", 10, 100, 1e-6, 0.05, 1.5444},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    load_lines(hcp_lines());
    Stacking_Data& d = Laminex_State().data;
    auto& c = Laminex_State().calc;
    c.th2_min = k.from * d.to_rad;
    c.th2_max = k.to * d.to_rad;
    c.d_theta = 0.01 * d.to_rad;
    c.n_points = static_cast<int>(std::lround((k.to - k.from) / 0.02)) + 1;
    const int n = laminex::Spectrum_Points();
    ASSERT_GT(n, 2000);
    d.peak_u = 0.0;
    d.peak_v = 0.0;
    d.peak_w = k.w;
    d.peak_x = static_cast<float>(k.x);
    d.peak_dg = 1e9f;
    d.peak_dl = 1e9f;
    d.lambda = 1.5406;
    d.lambda2 = k.lambda2;
    d.ratio = 0.5;
    d.peak_gamma = 0.5f;
    auto& P = Stacking_State().Powder_Spectrum;
    std::fill(P.begin(), P.end(), 0.0);
    // Lines of several heights, some points between them empty.
    for (int m = 0; m < n; ++m)
      if (m % 7 != 3) P[static_cast<std::size_t>(m)] = 1.0 + (m * 37 % 101) / 10.0;
    const std::vector<double> expected = plain_pseudo_voigt(P, n);
    // The broadened spectrum's points go over the cores: any thread count.
    for (int threads : {1, 3, 8}) {
      SCOPED_TRACE(std::to_string(threads) + " threads");
      double cut = 0.0;
      tavelox::maths::Set_Thread_Count(threads);
      laminex::PV(cut);
      tavelox::maths::Set_Thread_Count(0);
      const auto& B = Stacking_State().Broadened_Spectrum;
      int differing = 0, first = -1;
      for (int m = 0; m < n; ++m)
        if (B[static_cast<std::size_t>(m)] != expected[static_cast<std::size_t>(m)] && differing++ == 0) first = m;
      EXPECT_EQ(differing, 0) << "first at point " << first + 1 << ": "
                              << B[static_cast<std::size_t>(std::max(first, 0))] << " against "
                              << expected[static_cast<std::size_t>(std::max(first, 0))];
    }
  }
}

// Widths that turn complex part of the way along (u, v, w with
// u tan^2 + v tan + w < 0 from 2 theta = 43.6 degrees on): the broadening is
// not added past that point, the lines say so, and what the points before
// it gave is the same for any thread count.
TEST_F(StackingTest, PseudoVoigtWidthsTurningComplexStopTheSameOnAnyThreads) {
  const auto run = [&](int threads) {
    load_lines(hcp_lines());
    Stacking_Data& d = Laminex_State().data;
    set_pseudo_voigt(10, 100, 4501, 0.0, -0.01, 0.004);
    d.lambda = 1.5406;
    d.peak_gamma = 0.5f;
    d.peak_shape_kind = 1;
    auto& P = Stacking_State().Powder_Spectrum;
    std::fill(P.begin(), P.end(), 0.0);
    for (int m = 0; m < 4501; ++m) P[static_cast<std::size_t>(m)] = 1.0 + (m * 37 % 101) / 10.0;
    console.clear();
    double cut = 0.0;
    tavelox::maths::Set_Thread_Count(threads);
    laminex::PV(cut);
    tavelox::maths::Set_Thread_Count(0);
    const auto& B = Stacking_State().Broadened_Spectrum;
    return std::make_tuple(std::vector<double>(B.begin(), B.begin() + 4501), console, d.peak_gamma, d.peak_shape_kind);
  };
  const auto [B1, lines1, gamma1, kind1] = run(1);
  ASSERT_GE(lines1.size(), 3u);
  EXPECT_EQ(lines1[lines1.size() - 3].rfind(" ERROR: pseudo-Voigt spread function is complex at theta = ", 0), 0u);
  EXPECT_EQ(lines1.back(), "   pseudo-Voigt instrumental broadening not added");
  EXPECT_EQ(kind1, 0);
  EXPECT_GT(*std::max_element(B1.begin(), B1.end()), 0.0);
  for (int threads : {2, 8}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    const auto [B, lines, gamma, kind] = run(threads);
    EXPECT_EQ(B, B1);
    EXPECT_EQ(lines, lines1);
    EXPECT_EQ(gamma, gamma1);
    EXPECT_EQ(kind, kind1);
  }
}

// ---------------------------------------------------------------- symmetry

std::vector<std::string> ordered_model(double rx) {
  return {"radiation 0 1.5406", "cell 3 4 2.5 90", "layer 1 0", "atom 1 1 0 0 0 0.5 1",
          "atom 1 2 0.5 0.5 0.2 0.8 1", "layer_of 1", "alpha 1 1 1",
          "vec 1 1 " + std::to_string(rx) + " 0 1", "stacking infinite",
          "xray 1 6.2915 2.4386 3.0353 32.3337 1.9891 0.6785 1.541 81.6937 1.1407",
          "xray 2 3.0485 13.2771 2.2868 5.7011 1.5463 0.3239 0.867 32.9089 0.2508"};
}

std::string laue_of(const std::string& name) {
  for (const auto& w : other_lines("laue"))
    if (w[1] == name) return w[2];
  return "?";
}

TEST_F(StackingTest, DeterminedSymmetryAgreesWithLaueClasses) {
  const std::map<std::string, int> code_of = {{"6/mmm", 10}, {"mmm", 4}, {"2/m", 3}};
  struct Case {
    std::string name;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {{"hcp", hcp_lines()}, {"ortho", ordered_model(0.0)}, {"mono", ordered_model(0.3)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load_lines(c.lines, -1);
    ASSERT_TRUE(prepare()) << all();
    ASSERT_TRUE(code_of.count(laue_of(c.name))) << laue_of(c.name);
    EXPECT_EQ(Laminex_State().data.Point_Group_Code, code_of.at(laue_of(c.name))) << all();
  }
}

TEST_F(StackingTest, DeclaredSymmetryTheModelBreaksIsReported) {
  // ABC stacking: threefold, not sixfold
  std::vector<std::string> v = hcp_lines();
  v.erase(std::remove_if(v.begin(), v.end(), [](const std::string& s) { return s.rfind("vec", 0) == 0; }), v.end());
  v.push_back("vec 1 2 0.3333333333333333 0.6666666666666666 1");
  v.push_back("vec 2 1 0.3333333333333333 0.6666666666666666 1");
  load_lines(v, 10);
  ASSERT_TRUE(prepare()) << all();
  EXPECT_TRUE(said("does not fit the point group symmetry '6/MMM'")) << all();
  EXPECT_TRUE(said("Diffraction point symmetry is found to be '")) << all();
  EXPECT_NE(Laminex_State().data.Point_Group_Code, 10);
  // the hcp model fits its declared group
  console.clear();
  load_lines(hcp_lines(), 10);
  ASSERT_TRUE(prepare()) << all();
  EXPECT_TRUE(said(" => The diffraction data fits the point group symmetry '6/MMM'")) << all();
  // -1 runs no test
  console.clear();
  load_lines(hcp_lines(), 1);
  ASSERT_TRUE(prepare());
  EXPECT_TRUE(said("   with a tolerance better than one part in a million."));
}

TEST_F(StackingTest, SamplingStopsAtItsRedrawLimit) {
  load_lines(hcp_lines(), 10);
  ASSERT_TRUE(laminex::GET_G());
  laminex::Reciprocal_Metric();
  laminex::Set_Transition_Scale();
  bool ok = true;
  laminex::OPTIMZ(ok);
  ASSERT_TRUE(ok);
  Stacking_State().Sample_L_Bound = 0.0;  // no point has |l| > 0.01
  int seed = -1;
  EXPECT_FALSE(laminex::TST_ROT(2, seed, ok));
  EXPECT_FALSE(ok);
  EXPECT_TRUE(said("TST_ROT: no allowed reciprocal point found within"));
}

// ---------------------------------------------------------------- powder

void hcp_powder(int point_group) {
  load_lines(hcp_lines(), point_group);
  auto& c = Laminex_State().calc;
  const double r = Laminex_State().data.to_rad;
  c.th2_min = 35 * r;
  c.th2_max = 80 * r;
  c.d_theta = 0.01 * r;
  c.n_points = 4501;
  ASSERT_TRUE(prepare());
  // sharper peaks than the program's 0.999 so that the tails beyond the
  // windows of the area test stay below 1e-4 of a peak
  for (double& t : Stacking_State().Transition_Scale) t = t > 0 ? 0.99995 : 0.0;
  ASSERT_TRUE(laminex::GETSPC(laminex::AGLQ16));
}

TEST_F(StackingTest, PowderSpectrumSymmetryAndStructureFactors) {
  hcp_powder(1);
  const std::vector<double> low(Stacking_State().Powder_Spectrum.begin(), Stacking_State().Powder_Spectrum.begin() + 4501);
  hcp_powder(10);
  const std::vector<double> high(Stacking_State().Powder_Spectrum.begin(), Stacking_State().Powder_Spectrum.begin() + 4501);
  const double top = *std::max_element(low.begin(), low.end());
  for (std::size_t i = 0; i < low.size(); ++i) ASSERT_NEAR(low[i], high[i], 1e-6 * top) << i;
  // peak areas over the Lorentz-polarisation factor
  const auto& c = Laminex_State().calc;
  const double lam = 1.5406;
  int checked = 0;
  for (const auto& w : other_lines("hcp")) {
    const double d = std::stod(w[6]);
    const double th = std::asin(lam / (2 * d));
    if (2 * th < c.th2_min + 0.02 || 2 * th > c.th2_max - 0.02) continue;
    SCOPED_TRACE(w[1] + w[2] + w[3]);
    const int centre = static_cast<int>((th - c.th2_min / 2) / c.d_theta);
    double area = 0;
    for (int i = centre - 80; i <= centre + 80; ++i) area += high[static_cast<std::size_t>(i)];
    const double lp = (1 + std::cos(2 * th) * std::cos(2 * th)) / (std::sin(th) * std::sin(2 * th));
    const double expect = std::stod(w[4]) * std::stod(w[5]) / 4.0;
    EXPECT_NEAR(area / lp, expect, 1e-3 * expect);
    ++checked;
  }
  EXPECT_GE(checked, 4);
}

// A step too small for the spectrum is widened to 200,000 steps over the
// range, with a message; a step of 1e-38 rad gave a count of points past
// int (a crash of the plain build), and the spectrum's point count read it.
TEST_F(StackingTest, PowderStepPastTheSpectrumIsWidened) {
  load_lines(hcp_lines(), 1);
  auto& c = Laminex_State().calc;
  const double r = Laminex_State().data.to_rad;
  c.th2_min = 10 * r;
  c.th2_max = 11 * r;
  c.d_theta = 1e-38;
  c.n_points = 0;
  EXPECT_EQ(laminex::Spectrum_Points(), laminex::kMaxSpectrum);
  ASSERT_TRUE(prepare());
  ASSERT_TRUE(laminex::GETSPC(laminex::AGLQ16)) << all();
  EXPECT_TRUE(said("d_theta is too small and has been adjusted to")) << all();
  EXPECT_DOUBLE_EQ(c.d_theta, (c.th2_max - c.th2_min) / 2.0 / 200000.0);
  EXPECT_EQ(laminex::Spectrum_Points(), laminex::kMaxSpectrum);
}

// One step of a row other than 00l spread over its neighbours, against the
// sum written out step by step: profile values at m-i and m+i for every i
// with i*u < 100, the norm 1 + 2*sum of them over every such i, inside the
// pattern or not. A width of some 0.01 A (u = 2e-4) takes 500,000 steps,
// past the profile's room (a crash); one of 1e12 A (u = 1e10) overflowed
// int(i*u) (a crash); the whole step then goes into index m.
TEST_F(StackingTest, LateralSpreadOfOneStepIsTheStepwiseSum) {
  load_lines(hcp_lines(), 1);
  auto& d = Laminex_State().data;
  auto& c = Laminex_State().calc;
  const double r = d.to_rad;
  c.th2_min = 20 * r;
  c.th2_max = 100 * r;
  c.d_theta = 0.02 * r;
  c.n_points = 2001;
  d.lateral_width_given = true;
  d.width_a = d.width_b = 300.0;
  ASSERT_TRUE(prepare()) << all();
  laminex::Stacking_Calc& st = Stacking_State();
  ASSERT_GT(st.Lateral_Shape_Step, 0.0);
  struct Case {
    const char* name;
    double u;
    int m, n;
  };
  const std::vector<Case> cases = {
      {"a few steps each side", 0.37, 1000, 2001},     {"steps past both ends", 2.0e-4, 1000, 2001},
      {"steps past the first index", 2.0e-4, 1, 2001}, {"steps past the last index", 2.0e-4, 2001, 2001},
      {"a pattern of one point", 2.0e-4, 1, 1},        {"u of 1e10, all in index m", 1.0e10, 1000, 2001}};
  const double l0 = 0.4, l1 = 0.41, x = 3.0;
  const double S = laminex::Inverse_D2(1, 0, (l0 + l1) / 2.0);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    st.Lateral_Width_Constant = c.d_theta * std::sqrt(S) / (k.u * st.Lateral_Shape_Step);
    // u as the spreading forms it
    const double u = c.d_theta / (st.Lateral_Width_Constant / std::sqrt(S) * st.Lateral_Shape_Step);
    ASSERT_NEAR(u, k.u, 1e-12 * k.u);
    std::vector<double> expect(static_cast<std::size_t>(k.n), 0.0);
    double norm = 1.0;
    for (long long i = 1; static_cast<double>(i) * u < 100.0; ++i) {
      const double s = static_cast<double>(i) * u;
      const int p = static_cast<int>(s);
      const double e = s - p;
      const double v = (1.0 - e) * st.Lateral_Shape_Table[static_cast<std::size_t>(100 + p)] +
                       e * st.Lateral_Shape_Table[static_cast<std::size_t>(101 + p)];
      norm += 2.0 * v;
      if (k.m + i <= k.n) expect[static_cast<std::size_t>(k.m + i - 1)] += v;
      if (k.m - i >= 1) expect[static_cast<std::size_t>(k.m - i - 1)] += v;
    }
    expect[static_cast<std::size_t>(k.m - 1)] += 1.0;
    std::fill(st.Powder_Spectrum.begin(), st.Powder_Spectrum.end(), 0.0);
    laminex::Spread_Lateral_Width(1, 0, l0, l1, x, k.m, k.n);
    const double top = x / norm;
    for (int i = 0; i < k.n; ++i)
      ASSERT_NEAR(st.Powder_Spectrum[static_cast<std::size_t>(i)], expect[static_cast<std::size_t>(i)] * x / norm,
                  1e-12 * top)
          << i;
    for (std::size_t i = static_cast<std::size_t>(k.n); i < st.Powder_Spectrum.size(); ++i)
      ASSERT_EQ(st.Powder_Spectrum[i], 0.0) << "past the last index, at " << i;
  }
}

TEST_F(StackingTest, EveryWedgeGivesTheFullPlanesSpectrum) {
  // Rows of a wedge times its multiplicity (edges weighted) must give the
  // spectrum of every row of the plane ("-1") for a model that has the
  // declared symmetry: hcp for the trigonal and hexagonal classes, a
  // tetragonal and an orthorhombic layer stacked straight for the others, and
  // the orthorhombic layer stacked obliquely with the class it is found to have.
  const std::vector<std::string> tetragonal = {
      "radiation 0 1.5406",
      "cell 3 3 2.5 90",
      "layer 1 0",
      "atom 1 1 0 0 0 0.5 1",
      "atom 1 2 0.5 0.5 0.2 0.8 1",
      "layer_of 1",
      "alpha 1 1 1",
      "vec 1 1 0 0 1",
      "stacking infinite",
      "xray 1 6.2915 2.4386 3.0353 32.3337 1.9891 0.6785 1.541 81.6937 1.1407",
      "xray 2 3.0485 13.2771 2.2868 5.7011 1.5463 0.3239 0.867 32.9089 0.2508"};
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::vector<int> codes;  // -1: the class the program finds
  };
  const std::vector<Case> cases = {{"hcp", hcp_lines(), {5, 6, 9, 10}},
                                   {"tetragonal", tetragonal, {2, 4, 7, 8}},
                                   {"orthorhombic", ordered_model(0.0), {2, 4}},
                                   {"oblique", ordered_model(0.3), {-1}}};
  const auto spectrum = [&](const std::vector<std::string>& lines, int code) {
    load_lines(lines, code);
    auto& c = Laminex_State().calc;
    const double r = Laminex_State().data.to_rad;
    c.th2_min = 20 * r;
    c.th2_max = 100 * r;
    c.d_theta = 0.02 * r;
    c.n_points = 2001;
    EXPECT_TRUE(prepare()) << all();
    EXPECT_TRUE(laminex::GETSPC(laminex::AGLQ16)) << all();
    const auto& P = Stacking_State().Powder_Spectrum;
    return std::vector<double>(P.begin(), P.begin() + 2001);
  };
  for (const Case& c : cases) {
    const std::vector<double> full = spectrum(c.lines, 1);
    const double top = *std::max_element(full.begin(), full.end());
    ASSERT_GT(top, 0.0) << c.name;
    for (int code : c.codes) {
      const std::vector<double> wedge = spectrum(c.lines, code);
      SCOPED_TRACE(std::string(c.name) + " " + Laminex_State().data.Point_Group_Symbol);
      EXPECT_GT(Laminex_State().data.Point_Group_Code, 1);
      double worst = 0;
      for (std::size_t i = 0; i < full.size(); ++i) worst = std::max(worst, std::fabs(full[i] - wedge[i]));
      EXPECT_LE(worst, 1e-6 * top);
    }
  }
}

// The spectrum's intervals are integrated over the cores; the spectrum, the
// console lines and the count of intensities must be those of one thread
// bit for bit, with lateral widths spread and with an integral that fails
// part of the way: the lines of every interval before it, its own, then the
// failure's, and nothing of the intervals after it.
namespace spread {
int failing_row_h = 99;  // the row (h, 0) whose interval past failing_l fails
double failing_l = 0.0;
double Integrator(int h, int k, double a, double b, bool& ok) {
  const double x = laminex::GLQ16(h, k, a, b, ok);
  if (k == 0 && std::fmod(a, 0.25) < 0.002)
    laminex::Laminex_Console(" interval of row " + std::to_string(h) + " at " + std::to_string(a));
  if (h == failing_row_h && k == 0 && a > failing_l) {
    laminex::Laminex_Console(" this interval fails");
    ok = false;
  }
  return x;
}
}  // namespace spread

TEST_F(StackingTest, SpectrumOverTheCoresIsThatOfOneThread) {
  struct Outcome {
    bool ok = false;
    std::vector<double> spectrum;
    std::vector<std::string> lines;
    long long calls = 0;
  };
  struct Case {
    const char* name;
    bool lateral, faulted;  // faulted: spots that are not sharp, integrated by the integrator given
    int failing_row_h;
  };
  const std::vector<Case> cases = {{"sharp spots", false, false, 99},
                                   {"sharp spots, lateral widths", true, false, 99},
                                   {"faults", false, true, 99},
                                   {"faults, a later row fails", false, true, 1},
                                   {"faults, lateral widths, a row fails", true, true, 1}};
  // hcp with one fault in ten, whose faults' spacings are not commensurate
  // with one another (its spots not sharp)
  std::vector<std::string> faulted = hcp_lines();
  faulted.insert(faulted.end(), {"alpha 1 2 0.9", "alpha 2 1 0.9", "alpha 1 1 0.1", "alpha 2 2 0.1", "vec 1 1 0 0 1.3",
                                 "vec 2 2 0 0 0.9"});
  const auto run = [&](const Case& c, int threads) {
    load_lines(c.faulted ? faulted : hcp_lines(), 1);
    auto& d = Laminex_State().data;
    auto& cs = Laminex_State().calc;
    const double r = d.to_rad;
    cs.th2_min = 20 * r;
    cs.th2_max = 100 * r;
    cs.d_theta = 0.02 * r;
    cs.n_points = 2001;
    d.lateral_width_given = c.lateral;
    d.width_a = d.width_b = 300.0;
    EXPECT_TRUE(prepare()) << all();
    spread::failing_row_h = c.failing_row_h;
    spread::failing_l = 0.7;
    console.clear();
    tavelox::maths::Set_Thread_Count(threads);
    Outcome o;
    o.ok = laminex::GETSPC(&spread::Integrator);
    tavelox::maths::Set_Thread_Count(0);
    const auto& P = Stacking_State().Powder_Spectrum;
    o.spectrum.assign(P.begin(), P.begin() + 2001);
    o.lines = console;
    o.calls = Stacking_State().Row.intens_calls;
    return o;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome one = run(c, 1);
    EXPECT_EQ(one.ok, c.failing_row_h == 99);
    EXPECT_GT(*std::max_element(one.spectrum.begin(), one.spectrum.end()), 0.0);
    if (c.failing_row_h != 99) {
      // The failing row's lines come last, after those of the rows before it.
      ASSERT_GE(one.lines.size(), 3u);
      EXPECT_EQ(one.lines.back(), " GLQ16 returned error in GETSPC.");
      EXPECT_EQ(one.lines[one.lines.size() - 2], " this interval fails");
      // rows -2 to 2 of k = 0 in the order of the sum, row 1 failing part
      // of the way along, row 2 never begun
      const auto first_of = [&](const std::string& part) {
        for (std::size_t i = 0; i < one.lines.size(); ++i)
          if (one.lines[i].find(part) != std::string::npos) return static_cast<int>(i);
        return -1;
      };
      EXPECT_EQ(first_of(" interval of row -2 at 0.000000"), 0);
      EXPECT_LT(first_of(" interval of row -1 "), first_of(" interval of row 0 "));
      EXPECT_LT(first_of(" interval of row 0 "), first_of(" interval of row 1 at 0.000000"));
      EXPECT_EQ(first_of(" interval of row 2 "), -1);
    }
    for (int threads : {2, 5, 8}) {
      SCOPED_TRACE(std::to_string(threads) + " threads");
      const Outcome many = run(c, threads);
      EXPECT_EQ(many.ok, one.ok);
      EXPECT_EQ(many.lines, one.lines);
      EXPECT_EQ(many.calls, one.calls);
      for (std::size_t i = 0; i < one.spectrum.size(); ++i) ASSERT_EQ(many.spectrum[i], one.spectrum[i]) << i;
    }
  }
}

// ---------------------------------------------------------------- streak and image

// The streak of row (1, 0) from l = 0 to 2 in steps of dl.
void set_streak(double dl) {
  auto& c = Laminex_State().calc;
  c.h_streak = 1;
  c.k_streak = 0;
  c.l0_streak = 0;
  c.l1_streak = 2;
  c.dl_streak = dl;
}

TEST_F(StackingTest, StreakPeaksAndTwoLines) {
  load_lines(hcp_lines(), 10);
  ASSERT_TRUE(prepare());
  auto& c = Laminex_State().calc;
  Stacking_Data& d = Laminex_State().data;
  set_streak(0.01);
  c.adapt_quad = 1;
  c.n_points = 201;
  d.peak_u = 0.01;
  d.peak_w = 0.01;
  d.peak_dg = 1e9f;
  d.peak_dl = 1e9f;
  bool ok = true;
  laminex::Calculate_Streak(ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(laminex::Streak_Points(), 201);
  const auto& P = Stacking_State().Powder_Spectrum;
  std::vector<double> peaks;
  for (int i = 1; i + 1 < 201; ++i)
    if (P[static_cast<std::size_t>(i)] > P[static_cast<std::size_t>(i - 1)] &&
        P[static_cast<std::size_t>(i)] >= P[static_cast<std::size_t>(i + 1)] && P[static_cast<std::size_t>(i)] > 1.0)
      peaks.push_back(i * 0.01 + 0.005);
  ASSERT_EQ(peaks.size(), 3u);
  for (int L = 1; L <= 3; ++L) EXPECT_NEAR(peaks[static_cast<std::size_t>(L - 1)], L / 2.0, 0.0051);
  double one_line = 0, two_lines = 0;
  for (int i = 0; i < 201; ++i) one_line += Stacking_State().Broadened_Spectrum[static_cast<std::size_t>(i)];
  d.lambda2 = 1.5444;
  d.ratio = 0.5;
  c.d_theta = 0.0;  // a streak run has no powder step
  laminex::Calculate_Streak(ok);
  for (int i = 0; i < 201; ++i) two_lines += Stacking_State().Broadened_Spectrum[static_cast<std::size_t>(i)];
  EXPECT_GT(one_line, 0.0);
  EXPECT_GT(two_lines, one_line * 1.1);  // the second line adds, at half the weight
}

// The selected-area image of the hcp crystal's h0l plane up to l = 2 on a
// linear scale, its 131072 bytes as written (the file taken away after),
// with no temporary left beside it.
std::vector<unsigned char> hcp_sadp_bytes(const std::string& tag, const std::function<void()>& all_text) {
  auto& c = Laminex_State().calc;
  c.i_plane = 1;
  c.l_upper = 2.0;
  c.loglin = 1;
  c.brightness = 1.0;
  c.replace_files = false;
  const std::string root =
      (std::filesystem::temp_directory_path() / ("laminex_" + tag + "_" + std::to_string(::getpid()))).string();
  std::filesystem::remove(root + ".sadp");
  bool ok = true;
  laminex::Calculate_SADP("hcp.flts", root, ok);
  if (!ok) all_text();
  EXPECT_TRUE(ok);
  std::ifstream in(root + ".sadp", std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(platform::os::list_files(std::filesystem::path(root).parent_path().string(),
                                     std::filesystem::path(root).filename().string() + ".sadp.tmp*"),
            std::vector<std::string>{});
  std::filesystem::remove(root + ".sadp");
  return bytes;
}

TEST_F(StackingTest, SelectedAreaImageGeometry) {
  load_lines(hcp_lines(), 10);
  ASSERT_TRUE(prepare());
  const std::vector<unsigned char> bytes = hcp_sadp_bytes("sadp_test", [&] { ADD_FAILURE() << all(); });
  ASSERT_EQ(bytes.size(), 131072u);
  auto pixel = [&](int line, int column) {  // 1-based, big-endian 16 bits
    const std::size_t at = static_cast<std::size_t>((line - 1) * 256 + (column - 1)) * 2;
    return bytes[at] * 256 + bytes[at + 1];
  };
  EXPECT_GT(pixel(127, 129), 0);  // the origin spot (the step above l = 0) in the centre column
  const auto spots = other_lines("sadp");
  ASSERT_EQ(spots.size(), 3u);
  for (const auto& w : spots) {  // cctbx positions of (1, 0, L)
    SCOPED_TRACE("L = " + w[3]);
    const int col = std::stoi(w[4]), line = std::stoi(w[5]);
    int best = line;
    for (int r = line - 3; r <= line + 3; ++r)
      if (pixel(r, col) > pixel(best, col)) best = r;
    EXPECT_EQ(best, line);  // a row read from its own start: no shift of a line
    EXPECT_GT(pixel(best, col), 1000);
    EXPECT_EQ(pixel(best, col), pixel(256 - best, col));   // mirror below l = 0
    EXPECT_EQ(pixel(best, col), pixel(best, 258 - col));  // the row of -h
    EXPECT_LT(pixel(best, col - 1), pixel(best, col) / 100);  // rows lie in their own columns
  }
}

// Without the l-mirror every line is computed: l = 0 falls on line 129 and
// line n's -l on line 258 - n, so the hcp crystal, whose intensities are
// the same at l and -l, gives an image symmetric about line 129 in every
// column, the -h columns (read from the steps at -l) included.
TEST_F(StackingTest, SelectedAreaImageWithoutMirrorIsSymmetricAboutZero) {
  load_lines(hcp_lines(), 10);
  ASSERT_TRUE(prepare());
  Stacking_State().Has_L_Mirror = false;
  const std::vector<unsigned char> bytes = hcp_sadp_bytes("sadp_nm", [&] { ADD_FAILURE() << all(); });
  ASSERT_EQ(bytes.size(), 131072u);
  auto pixel = [&](int line, int column) {  // 1-based, big-endian 16 bits
    const std::size_t at = static_cast<std::size_t>((line - 1) * 256 + (column - 1)) * 2;
    return bytes[at] * 256 + bytes[at + 1];
  };
  int asymmetric = 0, bright = 0;
  for (int col = 1; col <= 256; ++col)
    for (int line = 2; line <= 256; ++line) {
      // The origin spot is marked on the step just off l = 0 (line 128), where
      // the centre column takes the step at -l.
      if (col == 129 && std::abs(line - 129) <= 2) continue;
      bright += pixel(line, col) > 1000 ? 1 : 0;
      if (std::abs(pixel(line, col) - pixel(258 - line, col)) > 1 && ++asymmetric <= 5)
        ADD_FAILURE() << "column " << col << ": line " << line << " " << pixel(line, col) << ", line " << 258 - line
                      << " " << pixel(258 - line, col);
    }
  EXPECT_EQ(asymmetric, 0);
  EXPECT_GT(bright, 4);
  // The top line's -l, -l_upper, lies outside the steps: its -h half is dark.
  for (int col = 1; col <= 129; ++col) EXPECT_EQ(pixel(1, col), 0) << "column " << col;
}

// The streak's points and the image's over the cores, as one thread gives
// them: values, lines, the count of points and the outcome, with every
// point integrated and with one failing part of the way along.
TEST_F(StackingTest, StreakAndImageOverTheCoresAreThoseOfOneThread) {
  struct Outcome {
    bool ok = false, returned = false;
    int points = 0;
    std::vector<double> values;
    std::vector<float> angles;
    std::vector<std::string> lines;
  };
  const auto streak = [&](int failing_row_h, int threads) {
    load_lines(hcp_lines(), 10);
    EXPECT_TRUE(prepare()) << all();
    set_streak(0.005);
    spread::failing_row_h = failing_row_h;
    spread::failing_l = 1.3;
    console.clear();
    tavelox::maths::Set_Thread_Count(threads);
    Outcome o;
    o.ok = true;
    laminex::Integrate_Streak(&spread::Integrator, o.ok);
    tavelox::maths::Set_Thread_Count(0);
    o.points = laminex::Streak_Points();
    const auto& st = Stacking_State();
    o.values.assign(st.Powder_Spectrum.begin(), st.Powder_Spectrum.begin() + 401);
    o.angles.assign(st.Point_Angle.begin(), st.Point_Angle.begin() + 401);
    o.lines = console;
    return o;
  };
  const auto image = [&](int failing_row_h, int threads) {
    load_lines(hcp_lines(), 1);
    EXPECT_TRUE(prepare()) << all();
    spread::failing_row_h = failing_row_h;
    spread::failing_l = 0.7;
    console.clear();
    tavelox::maths::Set_Thread_Count(threads);
    Outcome o;
    o.ok = true;
    double l_upper = 2.0;
    int row_limit = 0;
    o.returned = laminex::GETSAD(&spread::Integrator, 1, l_upper, row_limit, "hcp.flts", o.ok);
    tavelox::maths::Set_Thread_Count(0);
    const auto& st = Stacking_State();
    o.points = st.sadp_stored;
    o.values.assign(st.Powder_Spectrum.begin(), st.Powder_Spectrum.begin() + 4 * 256);
    o.lines = console;
    return o;
  };
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "a point fails" : "every point integrated");
    const Outcome s1 = streak(fails ? 1 : 99, 1), i1 = image(fails ? 1 : 99, 1);
    EXPECT_EQ(s1.ok, !fails);
    EXPECT_EQ(s1.points, fails ? 261 : 401);  // the first point past l = 1.3 fails
    EXPECT_EQ(i1.returned, !fails);
    EXPECT_EQ(i1.ok, !fails);
    if (fails) {
      EXPECT_EQ(s1.lines.back(), "  => ERROR encountered in streak integration at l =    1.30500");
      EXPECT_EQ(i1.lines.back().rfind(" ERROR in GETSAD at h =   1, k =   0, l = ", 0), 0u) << i1.lines.back();
    }
    for (int threads : {2, 5, 8}) {
      SCOPED_TRACE(std::to_string(threads) + " threads");
      const Outcome s = streak(fails ? 1 : 99, threads), i = image(fails ? 1 : 99, threads);
      EXPECT_EQ(s.ok, s1.ok);
      EXPECT_EQ(s.points, s1.points);
      EXPECT_EQ(s.lines, s1.lines);
      EXPECT_EQ(s.values, s1.values);
      EXPECT_EQ(s.angles, s1.angles);
      EXPECT_EQ(i.returned, i1.returned);
      EXPECT_EQ(i.ok, i1.ok);
      EXPECT_EQ(i.points, i1.points);
      EXPECT_EQ(i.lines, i1.lines);
      EXPECT_EQ(i.values, i1.values);
    }
  }
}

// A zero streak step: both lines, and 501 points starting from l0 to l1
// with the step a 500th of the range; the point angles those of the steps'
// middles in the hexagonal cell (1/d^2 = 4/(3a^2) (h^2 + hk + k^2) + l^2/c^2).
TEST_F(StackingTest, StreakOfZeroStepTakesAFiveHundredthOfTheRange) {
  load_lines(reference().models.at("two_types").lines);
  ASSERT_TRUE(prepare());
  auto& c = Laminex_State().calc;
  set_streak(0.0);
  c.adapt_quad = 0;
  c.n_points = 0;  // as the calculation section leaves it for a zero step
  Stacking_Data& d = Laminex_State().data;
  d.peak_u = 0.01;
  d.peak_w = 0.01;
  d.peak_dg = 1e9f;
  d.peak_dl = 1e9f;
  console.clear();
  bool ok = true;
  laminex::Calculate_Streak(ok);
  EXPECT_TRUE(ok);
  const auto at = std::find(console.begin(), console.end(), " => Illegal zero value of dl entered");
  ASSERT_NE(at, console.end()) << all();
  ASSERT_NE(at + 1, console.end());
  EXPECT_EQ(*(at + 1), "  => A value of    0.00400 is assumed");
  // the report interval is 2/(20 * 0.004) = 25 points: point 25 at l = 0.096
  EXPECT_TRUE(std::find(console.begin(), console.end(), "  => Reached l =    0.09600") != console.end()) << all();
  ASSERT_EQ(laminex::Streak_Points(), 501);
  const auto two_theta = [](double l) {
    const double q = 4.0 / (3.0 * 2.5 * 2.5) + l * l / (2.06 * 2.06);
    return 2.0 * std::asin(1.5406 / 2.0 * std::sqrt(q)) * 180.0 / std::numbers::pi;
  };
  const auto& st = Stacking_State();
  EXPECT_NEAR(st.Point_Angle[0], two_theta(0.002), 1e-4);
  EXPECT_NEAR(st.Point_Angle[250], two_theta(1.002), 1e-4);
  EXPECT_NEAR(st.Point_Angle[500], two_theta(2.002), 1e-4);  // the step from l1
  EXPECT_GT(st.Powder_Spectrum[500], 0.0);
  EXPECT_GT(st.Broadened_Spectrum[500], 0.0);  // the broadening runs over the streak's own 501 points
}

// ---------------------------------------------------------------- intervals

// The interval integral of the faulted two-layer model against the sum of
// the streak's points over the same l range (each step's integral with the
// polarisation factor at its middle): the interval's pieces of 0.01 degrees
// in theta and the streak's steps of 0.005 in l give the same integral to
// the quadratures' accuracy. Below l = 0 the interval takes the opposite
// row, (h, k, l) = (-h, -k, -l): the streak integrates the negative l
// itself, and the opposite row's streak at positive l agrees.
TEST_F(StackingTest, IntervalIntegralIsTheStreaksSum) {
  struct Case {
    const char* name;
    const char* input;  // h, k, l0, l1
    int h, l0, l1;      // the streak (k = 0)
  };
  const Case cases[] = {
      {"positive_l", "1 0 0 2", 1, 0, 2},
      {"negative_l", "1 0 -2 0", 1, -2, 0},
      {"negative_l_on_the_opposite_row", "1 0 -2 0", -1, 0, 2},
      {"across_the_origin", "1,0,-1,1", 1, -1, 1},
      {"limits_reversed", "1 0 2 0", 1, 0, 2},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    load_lines(reference().models.at("two_types").lines);
    ASSERT_TRUE(prepare());
    auto& c = Laminex_State().calc;
    c.d_theta = 0.01 * std::numbers::pi / 180.0;
    c.h_streak = t.h;
    c.k_streak = 0;
    c.l0_streak = t.l0;
    c.l1_streak = t.l1;
    c.dl_streak = 0.005;
    bool ok = true;
    laminex::Integrate_Streak(laminex::AGLQ16, ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(laminex::Streak_Points(), 401);
    double streak = 0.0;
    for (int i = 0; i < 400; ++i) streak += Stacking_State().Powder_Spectrum[static_cast<std::size_t>(i)];
    console.clear();
    std::istringstream in(std::string(t.input) + "\n");
    const double x = laminex::Integrate_Interval(laminex::AGLQ16, ok, in);
    EXPECT_TRUE(ok) << all();
    EXPECT_NEAR(x, streak, 5e-4 * streak);
    ASSERT_FALSE(console.empty());
    EXPECT_EQ(console.back(), " Integrated intensity = " + tavelox::textio::fmt_g(x, 15, 8));
  }
}

// Refused intervals are asked for again with their lines; an interval
// beyond 180 degrees is integrated with the warnings; the end of the input
// before an accepted interval fails.
TEST_F(StackingTest, IntervalRefusalsAreAskedAgain) {
  load_lines(reference().models.at("two_types").lines);
  ASSERT_TRUE(prepare());
  Stacking_Data& d = Laminex_State().data;
  d.radiation_kind = 2;  // electrons: the origin cannot be crossed
  console.clear();
  bool ok = true;
  {
    std::istringstream in("1 0 0.5 0.5\n0 0 -1 1\n0 0 0 1\nx\n1 0 0.2 0.8\n");
    const double x = laminex::Integrate_Interval(laminex::GLQ16, ok, in);
    EXPECT_TRUE(ok);
    const std::string prompt = " Enter h, k, l0, l1: ";
    const std::string origin = " Cannot integrate across the origin for electron radiation";
    const std::vector<std::string> expected = {prompt,
                                               " Illegal input: l1 equals l0",
                                               prompt,
                                               origin,
                                               " Re-enter. . . ",
                                               prompt,
                                               origin,
                                               " Re-enter. . . ",
                                               prompt,
                                               prompt,
                                               " Integrated intensity = " + tavelox::textio::fmt_g(x, 15, 8)};
    EXPECT_EQ(console, expected);
  }
  {
    d.radiation_kind = 0;
    console.clear();
    // 1/d^2 at l = 4 is 4/(3 2.5^2) + 16/2.06^2 = 3.98 > 4/1.5406^2 = 1.69
    std::istringstream in("1 0 0.5 4\n");
    laminex::Integrate_Interval(laminex::GLQ16, ok, in);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(said("   1  0  4.0000     exceeds 180 degree scattering angle!")) << all();
    EXPECT_FALSE(said("0.50000     exceeds")) << all();
  }
  {
    console.clear();
    std::istringstream in("1 0 1 1\n");
    laminex::Integrate_Interval(laminex::GLQ16, ok, in);
    EXPECT_FALSE(ok);
  }
}

// The prompt: the rule asked again after a read error, 1 for the adaptive
// rule, anything else for the fixed one, and another interval while the
// answer is 1. Without a step in theta each interval is one piece, where
// the two rules differ.
TEST_F(StackingTest, IntervalPromptChoosesTheRuleAndRepeats) {
  load_lines(reference().models.at("two_types").lines);
  ASSERT_TRUE(prepare());
  Laminex_State().calc.d_theta = 0.0;
  bool ok = true;
  std::istringstream a("1 0 0.2 1.8\n"), g("1 0 0.3 1.9\n");
  const double adaptive = laminex::Integrate_Interval(laminex::AGLQ16, ok, a);
  const double fixed = laminex::Integrate_Interval(laminex::GLQ16, ok, g);
  ASSERT_GT(std::fabs(adaptive - fixed), 1e-6 * adaptive);
  console.clear();
  std::istringstream in("x\n1\n1 0 0.2 1.8\n1\n2\n1 0 0.3 1.9\n0\n");
  ok = false;
  laminex::Interval_Integration_Prompt(ok, in);
  EXPECT_TRUE(ok);
  const std::string head = " INTEGRATING INTENSITY IN AN INTERVAL ALONG l. . .";
  const std::string rule = " Enter 1 for adaptive quadrature.";
  const std::string prompt = " Enter h, k, l0, l1: ";
  const std::string again = " Enter 1 to integrate another interval.";
  const std::vector<std::string> expected = {
      " ",   head, rule, rule, prompt, " Integrated intensity = " + tavelox::textio::fmt_g(adaptive, 15, 8),
      again, " ",  head, rule, prompt, " Integrated intensity = " + tavelox::textio::fmt_g(fixed, 15, 8),
      again};
  EXPECT_EQ(console, expected);
}

// ---------------------------------------------------------------- names and profiles

TEST(LaminexComposeFileName, Cases) {
  struct Case {
    const char* name;
    std::string root, extension, result;
  };
  const Case cases[] = {
      {"plain_root", "hcp", "dat", "hcp.dat"},
      {"root_with_a_dot", "hcp.flts", "dat", "hcp.dat"},
      {"root_with_a_blank", "hcp job", "sadp", "hcp.sadp"},
      {"dot_before_blank", "a b.c", "x", "a b.x"},
      {"root_of_30", std::string(30, 'r'), "dat", std::string(30, 'r') + ".dat"},
      {"root_of_31", std::string(31, 'r'), "dat", std::string(30, 'r') + ".dat"},
      {"root_of_40", std::string(40, 'r'), "dat", std::string(30, 'r') + ".dat"},
      {"extension_with_a_blank", "hcp", "dat old", "hcp.dat"},
      {"extension_with_trailing_blanks", "hcp", "prf   ", "hcp.prf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string result = "left over";
    laminex::Compose_File_Name(c.root, result, c.extension);
    EXPECT_EQ(result, c.result);
  }
}

// One spectrum point (2.5 at 2theta = 40) spread over 38..42 in steps of
// 0.5: the pseudo-Voigt of its widths, from numpy with
//   theta = 20 deg, K_G = 4 ln2 lam^2 (180/pi)^2 / (pi Ds^2), K_L = 2 lam (180/pi) / (pi Dl),
//   H_G = sqrt((U tan + V) tan + W + K_G / cos^2), H_L = X tan + K_L / cos,
//   H = (H_G^5 + 2.69269 H_G^4 H_L + 2.42843 H_G^3 H_L^2 + 4.47163 H_G^2 H_L^3
//        + 0.07842 H_G H_L^4 + H_L^5)^(1/5), q = H_L/H, eta = 1.36603 q - 0.47719 q^2 + 0.11116 q^3,
//   PV = (1 - eta) sqrt(4 ln2/pi)/H exp(-4 ln2 x^2/H^2) + eta 2/(pi H)/(1 + 4 x^2/H^2)
// (H_G = 0.451324, H_L = 0.217534, H = 0.576241, eta = 0.453660); with the
// second line (lam2 = 1.5444, ratio 0.5) 2.5 s (PV(x) + 0.5 PV(x - Delta)),
// s = 0.5 the step, Delta = |lam2 - lam| 2 (180/pi) tan(theta)/lam = 0.102876.
TEST_F(StackingTest, ConvolvedPointIsThePseudoVoigtOfItsAngle) {
  struct Case {
    const char* name;
    double lambda2;
    std::vector<double> expected;
  };
  const Case cases[] = {
      {"one_line",
       0.0,
       {0.0254749921, 0.0445838709, 0.0965684463, 0.588463454, 3.47971048, 0.588463454, 0.0965684463, 0.0445838709,
        0.0254749921}},
      {"two_lines",
       1.5444,
       {0.018509552, 0.03209642, 0.0683187137, 0.379241496, 2.52728028, 0.551436982, 0.078244262, 0.0350703922,
        0.0197996948}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load_lines(hcp_lines());
    Stacking_Data& d = Laminex_State().data;
    d.lambda2 = c.lambda2;
    d.ratio = 0.5;
    Laminex_State().calc.d_theta = 0.25 * std::numbers::pi / 180.0;  // a step of 0.5 degrees in 2theta
    std::vector<float> x;
    for (int i = 0; i < 9; ++i) x.push_back(38.0f + 0.5f * static_cast<float>(i));
    Stacking_State().Powder_Spectrum[4] = 2.5;
    std::vector<double> profile(9, -1.0);
    laminex::Convolve_Pseudo_Voigt(x, profile, {0.02, -0.01, 0.01, 0.05, 200.0, 300.0});
    for (std::size_t j = 0; j < 9; ++j) EXPECT_NEAR(profile[j], c.expected[j], 2e-5 * c.expected[j]) << "point " << j;
  }
}

TEST_F(StackingTest, PointListingFromScriptedInput) {
  load_lines(reference().models.at("two_types").lines);
  ASSERT_TRUE(prepare());
  std::istringstream in("9 9 9\ny\n1 0 0.5\nn\n");
  bool ok = false;
  laminex::POINT(ok, in);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(said("exceeds 180 degree scattering angle!"));
  EXPECT_TRUE(said(" Average scattered wavefunctions"));
  bool good = true;
  const double I = intensity_at(1, 0, 0.5, good);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%14.7f", I);
  EXPECT_TRUE(said(std::string(" Intensity at   1  0     0.50000 = ") + buf)) << all();
}

}  // namespace
