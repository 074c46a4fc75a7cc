// The annealing family's structure factors against cctbx xray.structure
// (direct summation with f' and f'', betas from adptbx.u_star_as_beta):
// |F(h)|^2 for |iPow| < 2, the Friedel mean otherwise, ASFA/BSFA against
// F(h); the work table against gemmi's it92 factors plus f' and the electron
// constant of scipy.constants; the kept atom sums against the full sums; the
// symmetry-mode twin against the cycle's mode structure factor; the table
// kept apart from VAR and its allocation failure; the simulation (Cry = 4).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "foundations/maths_threads.h"
#include "refine/integrated/integrated.h"
#include "refine/scattering/scattering.h"
#include "refine/scattering/scattering_modes.h"
#include "refine/search/tests/test_search_anneal_support.h"

namespace refine::search::test {
namespace {

struct Sf_Case {
  std::string structure;
  int ipow = 0;
};
void PrintTo(const Sf_Case& c, std::ostream* os) { *os << c.structure << " iPow=" << c.ipow; }

class AnnealStructureFactor : public Anneal_Test, public ::testing::WithParamInterface<Sf_Case> {};

TEST_P(AnnealStructureFactor, EqualsCctbxDirectSummation) {
  const Sf_Case& c = GetParam();
  const Anneal_Structure& st = anneal_structure(c.structure);
  set_up_structure(st);
  job::Phase_Pattern(kPhase, kPattern).iPow = c.ipow;
  ASSERT_TRUE(Form_Factor_Tables(kPattern, kPhase, 0, last(), first(), detail_metric()));
  for (std::size_t i = 0; i < st.refl.size(); ++i) {
    const auto& f = st.refl[i];
    SCOPED_TRACE(std::to_string(f.h[0]) + " " + std::to_string(f.h[1]) + " " + std::to_string(f.h[2]));
    const std::array<float, 3> h = {static_cast<float>(f.h[0]), static_cast<float>(f.h[1]),
                                    static_cast<float>(f.h[2])};
    float r = -1.0f;
    Nuclear_SF_Squared_SA(kPattern, last(), row(i), kPhase, ps_.nsym, ps_.nat, 0, ps_.cen, h,
                          static_cast<float>(f.s2), r);
    const double want = std::abs(c.ipow) < 2 ? std::norm(f.fp) : 0.5 * (std::norm(f.fp) + std::norm(f.fm));
    EXPECT_NEAR(r, want, 1e-4 * want + 1e-4);
    const std::size_t ri = reflections::Row_Index(row(i), kPattern);
    const double scale = std::sqrt(std::max(std::norm(f.fp), 1.0));
    EXPECT_NEAR(job::Job().Arrays.ASFA(ri), f.fp.real(), 2e-4 * scale);
    EXPECT_NEAR(job::Job().Arrays.BSFA(ri), f.fp.imag(), 2e-4 * scale);
  }
}

// The stored parts are added instead of written when Irf is 3 or -4.
TEST_F(Anneal_Test, StoredPartsAreAddedForIrfMinusFour) {
  const Anneal_Structure& st = anneal_structure("p1_anom");
  set_up_structure(st);
  ASSERT_TRUE(Form_Factor_Tables(kPattern, kPhase, 0, last(), first(), detail_metric()));
  const auto& f = st.refl[0];
  const std::array<float, 3> h = {static_cast<float>(f.h[0]), static_cast<float>(f.h[1]), static_cast<float>(f.h[2])};
  const std::size_t ri = reflections::Row_Index(row(0), kPattern);
  job::Phase_Pattern(kPhase, kPattern).Irf = -4;
  auto& a = job::Job().Arrays;
  a.ASFA(ri) = 3.0f;
  a.BSFA(ri) = -2.0f;
  float r = 0.0f;
  Nuclear_SF_Squared_SA(kPattern, last(), row(0), kPhase, ps_.nsym, ps_.nat, 0, ps_.cen, h, static_cast<float>(f.s2), r);
  // |F(h) + (3 - 2i)|^2 with the parts of the Friedel pair kept apart.
  const std::complex<double> fh = f.fp + std::complex<double>(3.0, -2.0);
  EXPECT_NEAR(r, std::norm(fh), 2e-4 * std::norm(fh));
  EXPECT_EQ(a.ASFA(ri), 3.0f);
}

std::vector<Sf_Case> sf_cases() {
  std::vector<Sf_Case> v;
  for (const auto& s : anneal_structures())
    for (int ipow : {0, 1, 2, -3}) v.push_back({s.name, ipow});
  return v;
}
INSTANTIATE_TEST_SUITE_P(Cctbx, AnnealStructureFactor, ::testing::ValuesIn(sf_cases()),
                         [](const auto& tp) {
                           return tp.param.structure + "_ipow" + (tp.param.ipow < 0 ? "m" : "") +
                                  std::to_string(std::abs(tp.param.ipow));
                         });

// ---------------------------------------------------------------------------
// The work table.
// ---------------------------------------------------------------------------
struct Table_Ref {
  double electron = 0.0;
  struct Element {
    std::string symbol;
    int z = 0;
    std::array<double, 9> coef{};
    std::vector<std::pair<double, double>> f;  // s2, f
  };
  std::vector<Element> elements;
};
const Table_Ref& table_ref() {
  static const Table_Ref t = [] {
    Table_Ref r;
    for (const auto& row : tavelox::test_support::read_fixture_rows(data_path("anneal_table.tsv"))) {
      if (row[0] == "electron") {
        r.electron = std::stod(row[1]);
      } else if (row[0] == "element") {
        Table_Ref::Element e;
        e.symbol = row[1];
        e.z = std::stoi(row[2]);
        for (std::size_t i = 0; i < 9; ++i) e.coef[i] = std::stod(row[3 + i]);
        r.elements.push_back(e);
      } else if (row[0] == "f") {
        for (auto& e : r.elements)
          if (e.symbol == row[1]) e.f.emplace_back(std::stod(row[2]), std::stod(row[3]));
      }
    }
    return r;
  }();
  return t;
}

TEST(AnnealTableConstants, ElectronConstantFollowsFromScipyConstants) {
  EXPECT_NEAR(kElectronConstant, table_ref().electron, 5e-7);
}

// Per element and s2: the table's f against gemmi it92 + f' (X-rays), and
// 0.023934 (Z - f) / s2 for electrons; every row in the order of the rows.
TEST_F(Anneal_Test, TableFactorsEqualGemmiIt92) {
  for (bool electron : {false, true}) {
    SCOPED_TRACE(electron ? "electrons" : "x-rays");
    Anneal_Structure st;
    st.name = "table";
    st.group = "P 1";
    st.cell = {4.0, 5.0, 6.0, 90.0, 90.0, 90.0};
    for (const auto& e : table_ref().elements) {
      scattering::test::Ref_Atom a;
      a.label = e.symbol + "1", a.species = e.symbol;
      a.p = {0.1, 0.2, 0.3, 0.0, 1.0};
      for (std::size_t i = 0; i < 9; ++i) a.coef[i] = e.coef[i];
      a.coef[9] = 0.25 * static_cast<double>(st.atoms.size() + 1);  // f'
      a.coef[11] = e.z;
      st.atoms.push_back(a);
    }
    // One reflection per tabulated s2 beyond 0: h 0 0 with s2 = h^2 / (4 a^2).
    const auto& f0 = table_ref().elements[0].f;
    std::vector<double> s2s;
    for (const auto& [s2, f] : f0)
      if (s2 > 0.0) s2s.push_back(s2);
    for (double s2 : s2s) {
      Anneal_Reflection r;
      r.h = {1, 0, 0};
      r.s2 = s2;
      st.refl.push_back(r);
    }
    set_up_structure(st);
    if (electron) job::Phase_Pattern(kPhase, kPattern).Jtyp = 4;
    // The metric of each row's s2: A = 4 s2 for the row's (1 0 0).
    for (std::size_t i = 0; i < s2s.size(); ++i) {
      std::array<float, 6> m{static_cast<float>(4.0 * s2s[i]), 0, 0, 0, 0, 0};
      ASSERT_TRUE(Form_Factor_Tables(kPattern, kPhase, 0, row(i), row(i), m));
      const auto& t = Work_Table();
      for (std::size_t a = 0; a < table_ref().elements.size(); ++a) {
        const auto& e = table_ref().elements[a];
        const double fx = e.f[i + 1].second + 0.25 * static_cast<double>(a + 1);
        const double want = electron ? table_ref().electron * (e.z - fx) / s2s[i] : fx;
        EXPECT_NEAR(t.Columns(a, 0), want, 2e-5 * std::fabs(want) + 1e-5) << e.symbol << " s2=" << s2s[i];
      }
    }
  }
}

// The table is its own array: VAR keeps its variances and NATM x NREF may
// pass MaxPOINT.
TEST_F(Anneal_Test, TableLeavesVarAloneAndIsNotBoundByMaxPoint) {
  const Anneal_Structure& st = anneal_structure("p212121_anom");
  set_up_structure(st, {}, /*max_point=*/20);
  auto& var = job::Job().Arrays.VAR;
  ASSERT_TRUE(var.allocated());
  for (std::size_t i = 0; i < var.size(); ++i) var(i) = 7.0f + static_cast<float>(i);
  ASSERT_GT(ps_.nat * nref_, job::Job().Sizes.MaxPOINT);
  ASSERT_TRUE(Form_Factor_Tables(kPattern, kPhase, 0, last(), first(), detail_metric()));
  EXPECT_EQ(Work_Table().Columns.extent(0), static_cast<std::size_t>(ps_.nat * nref_));
  float c = 0.0f;
  Annealing_Cost(kPattern, kPhase, 0, last(), first(), 1.0, c);
  for (std::size_t i = 0; i < var.size(); ++i) ASSERT_EQ(var(i), 7.0f + static_cast<float>(i)) << i;
  EXPECT_FALSE(job::recording_front_end().stop_requested());
}

TEST_F(Anneal_Test, FailedTableAllocationStopsNamingTheProduct) {
  const Anneal_Structure& st = anneal_structure("p212121_anom");
  set_up_structure(st);
  job::Job().Allocation_Limit = job::Job().Allocated_Memory + 16;
  EXPECT_FALSE(Form_Factor_Tables(kPattern, kPhase, 0, last(), first(), detail_metric()));
  job::Job().Allocation_Limit.reset();
  EXPECT_TRUE(job::recording_front_end().stop_requested());
  bool named = false;
  for (const auto& call : job::recording_front_end().calls())
    if (call.text.find("NATM x NREF =") != std::string::npos && call.iv == ps_.nat * nref_) named = true;
  EXPECT_TRUE(named);
}

// Moving atoms one at a time (the counter raised, as before every
// evaluation), the kept sums give the full sums to rounding.
TEST_F(Anneal_Test, MovedAtomUpdateEqualsTheFullSum) {
  const Anneal_Structure& st = anneal_structure("p212121_anom");
  set_up_structure(st);
  ASSERT_TRUE(Form_Factor_Tables(kPattern, kPhase, 0, last(), first(), detail_metric()));
  auto all_f2 = [&] {
    std::vector<float> v;
    for (std::size_t i = 0; i < st.refl.size(); ++i) {
      const auto& f = st.refl[i];
      const std::array<float, 3> h = {static_cast<float>(f.h[0]), static_cast<float>(f.h[1]),
                                      static_cast<float>(f.h[2])};
      float r = 0.0f;
      Nuclear_SF_Squared_SA(kPattern, last(), row(i), kPhase, ps_.nsym, ps_.nat, 0, ps_.cen, h,
                            static_cast<float>(f.s2), r);
      v.push_back(r);
    }
    return v;
  };
  const struct { int atom, slot; float delta; } moves[] = {{1, 1, 0.013f}, {2, 3, -0.2f}, {3, 4, 0.5f}, {1, 14, 0.001f},
                                                          {2, 5, -0.1f}, {3, 2, 0.31f}};
  Annealing_Options().Moved_Atom_Update = true;
  (void)all_f2();
  for (const auto& mv : moves) {
    SCOPED_TRACE("atom " + std::to_string(mv.atom) + " slot " + std::to_string(mv.slot));
    job::Atom(mv.atom).P[static_cast<std::size_t>(mv.slot - 1)] += mv.delta;
    ++job::Job().Cycle.Cycle_Number;  // the atoms are read once per value of the counter
    Annealing_Options().Moved_Atom_Update = true;
    const auto kept = all_f2();
    Annealing_Options().Moved_Atom_Update = false;
    const auto full = all_f2();
    for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i], full[i]) << i;
  }
}

// The reflections of a crystal phase over the cores: after every move
// (one atom at a time, the counter raised, with the kept atom sums and
// without), the cost and every reflection's squared structure factor, A
// and B are those of one thread, bit for bit.
TEST_F(Anneal_Test, CostOverTheCoresIsThatOfOneThread) {
  for (const char* name : {"p212121_anom", "p21c_beta", "p1_anom"}) {
    SCOPED_TRACE(name);
    const Anneal_Structure& st = anneal_structure(name);
    const auto run = [&](int threads, bool kept) {
      Reset_Annealing();
      set_up_structure(st);
      EXPECT_TRUE(Form_Factor_Tables(kPattern, kPhase, 0, last(), first(), detail_metric()));
      Annealing_Options().Moved_Atom_Update = kept;
      tavelox::maths::Set_Thread_Count(threads);
      std::vector<std::uint32_t> bits;
      const auto& a = job::Job().Arrays;
      for (int move = 0; move < 8; ++move) {
        if (move > 0) {
          const int atom = 1 + move % ps_.nat;
          job::Atom(atom).P[static_cast<std::size_t>(move % 3)] += 0.037f * static_cast<float>(move);
        }
        ++job::Job().Cycle.Cycle_Number;
        float c = 0.0f;
        Annealing_Cost(kPattern, kPhase, 0, last(), first(), 1.0, c);
        bits.push_back(std::bit_cast<std::uint32_t>(c));
        for (int r = first(); r <= last(); ++r) {
          const std::size_t ri = reflections::Row_Index(r, kPattern);
          for (const float v : {a.FF(ri), a.ASFA(ri), a.BSFA(ri)}) bits.push_back(std::bit_cast<std::uint32_t>(v));
        }
      }
      tavelox::maths::Set_Thread_Count(0);
      return bits;
    };
    for (const bool kept : {true, false}) {
      SCOPED_TRACE(kept ? "kept atom sums" : "full sums");
      const std::vector<std::uint32_t> one = run(1, kept);
      for (const int threads : {2, 8}) EXPECT_EQ(run(threads, kept), one) << threads << " threads";
    }
  }
}

// The symmetry-mode twin against the cycle's mode structure factor.
TEST_F(Anneal_Test, SymmetryModeTwinEqualsTheModeStructureFactor) {
  const Anneal_Structure& st = anneal_structure("p212121_anom");
  set_up_structure(st);
  auto& j = job::Job();
  auto& pc = job::Phase(kPhase);
  pc.Jbt = 6;
  pc.N_vector_modes = 3;
  pc.N_amp = 2;
  j.Phase_Areas.Vector_Modes.create(3, 1);
  auto rec = [&](int r, int nm, const char* atm, float coeff, float vx, float vy, float vz) {
    auto& v = j.Phase_Areas.Vector_Modes.at(r, kPhase);
    v.Nm = nm, v.Atm = atm, v.Coeff = coeff, v.Vx = vx, v.Vy = vy, v.Vz = vz;
  };
  rec(1, 1, "Cu1", 0.7f, 0.01f, -0.02f, 0.03f);
  rec(2, 2, "N1", 1.3f, -0.04f, 0.0f, 0.02f);
  rec(3, 1, "C1", -0.5f, 0.0f, 0.05f, 0.01f);
  j.Phase_Parameters.slot(kPhase, 1, job::kDefaultSpRefBase + 1).Value = 1.7f;
  j.Phase_Parameters.slot(kPhase, 1, job::kDefaultSpRefBase + 2).Value = -0.9f;
  j.Phase_Areas.Symmetry_Modes_Used = true;
  ASSERT_TRUE(Form_Factor_Tables(kPattern, kPhase, 0, last(), first(), detail_metric()));
  ++j.Cycle.Cycle_Number;
  scattering::Clear_Mode_Ready_Flags();
  for (std::size_t i = 0; i < st.refl.size(); ++i) {
    const auto& f = st.refl[i];
    SCOPED_TRACE(i);
    const std::array<float, 3> h = {static_cast<float>(f.h[0]), static_cast<float>(f.h[1]), static_cast<float>(f.h[2])};
    float twin = 0.0f, cycle = 0.0f;
    Nuclear_SF_Symmetry_Modes_SA(kPattern, last(), row(i), kPhase, ps_.nsym, ps_.nat, 0, ps_.cen, h,
                                 static_cast<float>(f.s2), twin);
    scattering::Nuclear_SF_Symmetry_Modes(kPattern, row(i), kPhase, ps_.nsym, ps_.nat, 0, ps_.cen, h,
                                          static_cast<float>(f.s2), cycle);
    EXPECT_NEAR(twin, cycle, 1e-4 * cycle + 1e-4);
  }
}

// A simulation job (Cry = 4): FF of every reflection, CORR 1 without
// extinction, and the reflection list's R-factors 0.
TEST_F(Anneal_Test, SingleCrystalSimulationFillsFFAndCorr) {
  const Anneal_Structure& st = anneal_structure("p21c_beta");
  set_up_structure(st);
  auto& j = job::Job();
  j.Control.Cry = 4;
  auto& a = j.Arrays;
  for (std::size_t i = 0; i < st.refl.size(); ++i) {
    a.FF(reflections::Row_Index(row(i), kPattern)) = -1.0f;
    a.CORR(reflections::Row_Index(row(i), kPattern)) = -1.0f;
  }
  Install_Annealing_Services();
  ASSERT_TRUE(static_cast<bool>(cycle::Cycle_Services().Simulate_SX_Intensities));
  cycle::Cycle_Services().Simulate_SX_Intensities(kPattern);
  for (std::size_t i = 0; i < st.refl.size(); ++i) {
    const std::size_t ri = reflections::Row_Index(row(i), kPattern);
    const double want = std::norm(st.refl[i].fp);
    EXPECT_NEAR(a.FF(ri), want, 1e-4 * want + 1e-4) << i;
    EXPECT_FLOAT_EQ(a.CORR(ri), 1.0f) << i;
  }
  integrated::SX_Reflection_List(kPattern, kPhase, 2, 0);
  const auto& af = integrated::Last_Agreement_Factors(kPhase, kPattern);
  EXPECT_NEAR(af.RF2, 0.0f, 1e-6f);
  EXPECT_NEAR(af.RF, 0.0f, 1e-6f);
}

}  // namespace
}  // namespace refine::search::test
