// The structure factors computed ahead over the worker pool: for the
// general crystal sum, the fast route's crystal sum and the symmetry-mode
// sum, every reflection of a reference structure computed in tasks of a few
// reflections at 1, 2, 3 and 8 threads gives F^2, every derivative and the
// stored parts (ASFA, BSFA, FHASEN) bit for bit as the sum on the job's
// thread writing DERIV and the job's arrays. Refined: every coordinate,
// Biso, Occ and the betas of an anisotropic atom (and the amplitudes for
// the modes), so the per-atom sums, the position gradient and the stored
// parts all take part.
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundations/maths_threads.h"
#include "refine/scattering/scattering_magnetic_sf.h"
#include "refine/scattering/scattering_modes.h"
#include "refine/scattering/tests/test_scattering_crystal_support.h"
#include "refine/scattering/tests/test_scattering_magnetic_sf_support.h"
#include "refine/scattering/tests/test_scattering_modulated_support.h"

namespace refine::scattering::test {
namespace {

inline const bool kThreadResets = tavelox::test_support::register_reset([] {
  Reset_Mode_State();
  Reset_Modulated_State();
  tavelox::maths::Set_Thread_Count(0);
});

enum class Sum_Kind { Crystal, Crystal_Fast, Symmetry_Modes, Modulated };

struct Threads_Case {
  const char* name;
  const char* structure;
  Sum_Kind kind;
};
void PrintTo(const Threads_Case& c, std::ostream* os) { *os << c.name; }

// One reflection's result.
struct Result {
  float f2 = 0.0f;
  std::vector<float> deriv;
  Crystal_Stored_Parts parts;
};

std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

// Numbers every atom's coordinates, Biso and Occ (and the betas of the
// first atom, made anisotropic) as parameters 1.., then the amplitudes of
// a mode phase; returns the parameter count.
int refine_everything(int nat, bool modes) {
  int number = 0;
  std::vector<Refined> items;
  for (int a = 1; a <= nat; ++a) {
    for (int item = 1; item <= 5; ++item) items.push_back({a, item, ++number, item == 2 ? -1.0f : 1.0f});
  }
  auto& first = job::Atom(1);
  const float betas[6] = {0.004f, 0.006f, 0.003f, 0.0005f, -0.0004f, 0.0002f};
  for (std::size_t c = 0; c < 6; ++c) first.P[12 + c] = betas[c];
  first.N_t = 2;
  for (int item = 13; item <= 18; ++item) items.push_back({1, item, ++number, 1.0f});
  number_items(items);
  if (modes) {
    for (int m = 1; m <= 3; ++m) {
      auto& s = job::Job().Phase_Parameters.slot(kPhase, 1, job::kDefaultSpRefBase + m);
      s.Number = ++number;
      s.Multiplier = m == 2 ? -1.0f : 0.5f;
    }
    // A coordinate of atom 1 moved by the modes is not refined by its own number.
    job::Atom(1).N[job::atom_index::kX] = 0;
    ++job::Job().Cycle.Cycle_Number;
  }
  auto& j = job::Job();
  j.Control.Refined_Parameter_Count = number;
  j.Sizes.MaxPARAM = number;
  j.Arrays.DERIV.assign({static_cast<std::size_t>(number), 1, 1}, 0, 0.0f);
  return number;
}

void set_modes_of(const Ref_Structure& st) {
  struct Row {
    int nm;
    std::size_t atom;
    float coeff, vx, vy, vz;
  };
  const Row rows[] = {{1, 0, 0.5f, 0.02f, -0.01f, 0.03f},
                      {1, 1, 1.0f, -0.015f, 0.02f, 0.01f},
                      {2, 1, 0.7071f, 0.01f, 0.01f, -0.02f},
                      {3, 0, -0.3f, 0.0f, 0.025f, 0.01f},
                      {3, 2, 0.25f, 0.03f, 0.0f, -0.01f}};
  auto& table = job::Job().Phase_Areas.Vector_Modes;
  table.create(5, 1);
  auto& pc = job::Phase(kPhase);
  pc.Jbt = 6;
  pc.N_vector_modes = 5;
  pc.N_amp = 3;
  for (std::size_t r = 0; r < 5; ++r) {
    auto& v = table.at(static_cast<int>(r) + 1, kPhase);
    v.Nm = rows[r].nm;
    v.Atm = st.atoms[rows[r].atom % st.atoms.size()].label;
    v.Irrep = "GM1+";
    v.Coeff = rows[r].coeff, v.Vx = rows[r].vx, v.Vy = rows[r].vy, v.Vz = rows[r].vz;
  }
  const float amps[3] = {0.8f, -0.45f, 1.2f};
  for (int m = 1; m <= 3; ++m)
    job::Job().Phase_Parameters.slot(kPhase, 1, job::kDefaultSpRefBase + m).Value = amps[m - 1];
}

// Every item of every atom of a modulated phase refined: x, y, z, Biso,
// Occ, the betas of an anisotropic atom, the amplitudes and phase of every
// wave; returns the parameter count.
int refine_modulated(int nat) {
  std::vector<Refined> items;
  int number = 0;
  for (int a = 1; a <= nat; ++a) {
    std::vector<int> list = {1, 2, 3, 4, 5};
    if (job::Atom(a).N_t == 2)
      for (int b = 13; b <= 18; ++b) list.push_back(b);
    for (int j = 0; j < job::Atom(a).Nki; ++j)
      for (int q = 0; q < 7; ++q) list.push_back(19 + 7 * j + q);
    for (int it : list) items.push_back({a, it, ++number, number % 3 == 0 ? -1.0f : 1.0f});
  }
  number_items(items);
  auto& j = job::Job();
  j.Control.Refined_Parameter_Count = number;
  j.Sizes.MaxPARAM = number;
  j.Arrays.DERIV.assign({static_cast<std::size_t>(number), 1, 1}, 0, 0.0f);
  return number;
}

// The sum on the job's thread: DERIV cleared first, as the reflection
// frame does; the stored parts read back from the job's arrays.
// The indices and (sin theta / lambda)^2 of a reflection.
struct Hkl {
  std::array<double, 3> h{};
  double s2 = 0;
};

Result on_job_thread(Sum_Kind kind, const Phase_Setup& ps, const Hkl& r, int k) {
  auto& a = job::Job().Arrays;
  std::fill(a.DERIV.data(), a.DERIV.data() + a.DERIV.size(), 0.0f);
  a.ASFA(static_cast<std::size_t>(k - 1), kPattern - 1) = -7.0f;
  a.BSFA(static_cast<std::size_t>(k - 1), kPattern - 1) = -7.0f;
  a.FHASEN(static_cast<std::size_t>(k - 1), kPattern - 1) = -7.0f;
  const std::array<float, 3> h = {static_cast<float>(r.h[0]), static_cast<float>(r.h[1]), static_cast<float>(r.h[2])};
  const float s2 = static_cast<float>(r.s2);
  Result out;
  switch (kind) {
    case Sum_Kind::Crystal: Nuclear_SF_Crystal(kPattern, k, kPhase, ps.nsym, ps.nat, 0, ps.cen, h, s2, out.f2); break;
    case Sum_Kind::Crystal_Fast:
      Nuclear_SF_Crystal_Fast(kPattern, k, kPhase, ps.nsym, ps.nat, 0, ps.cen, h, s2, out.f2, {}, nullptr);
      break;
    case Sum_Kind::Symmetry_Modes:
      Nuclear_SF_Symmetry_Modes(kPattern, k, kPhase, ps.nsym, ps.nat, 0, ps.cen, h, s2, out.f2);
      break;
    case Sum_Kind::Modulated:
      Nuclear_SF_Modulated(kPattern, k, kPhase, ps.nsym, ps.nat, 0, ps.cen, h, s2, out.f2);
      break;
  }
  out.deriv.assign(a.DERIV.data(), a.DERIV.data() + a.DERIV.size());
  out.parts = {true, true, true, stored_a(k), stored_b(k), stored_phase(k)};
  return out;
}

class Ahead_Threads_Test : public ::testing::TestWithParam<Threads_Case> {};

TEST_P(Ahead_Threads_Test, EveryThreadCountGivesTheBitsOfTheJobThread) {
  const Threads_Case& c = GetParam();
  Phase_Setup ps;
  int np = 0;
  std::vector<Hkl> refl;
  if (c.kind == Sum_Kind::Modulated) {
    const Mod_Structure& st = mod_reference(c.structure);
    ps = set_up_modulated(st);
    np = refine_modulated(ps.nat);
    for (const Mod_Reflection& r : st.reflections) refl.push_back({r.h, r.s2});
  } else {
    const Ref_Structure& st = reference(c.structure);
    ps = set_up(st);
    if (c.kind == Sum_Kind::Symmetry_Modes) set_modes_of(st);
    np = refine_everything(ps.nat, c.kind == Sum_Kind::Symmetry_Modes);
    for (const Ref_Reflection& r : st.reflections)
      if (lattice_allowed(st, r.h)) refl.push_back({r.h, r.s2});
  }
  ASSERT_GE(refl.size(), 8u);
  // Enough reflections that the tasks overlap in time on every thread count.
  for (std::size_t q = 0; refl.size() < 96; ++q) refl.push_back(refl[q]);
  // A row of stored parts for every reflection.
  const std::size_t rows = refl.size();
  auto& arrays = job::Job().Arrays;
  for (auto* a : {&arrays.ASFA, &arrays.BSFA, &arrays.FHASEN}) a->assign({rows, 3, 1}, 0, 0.0f);
  job::Job().Sizes.MaxREFLX = static_cast<int>(rows);

  std::vector<Result> expected;
  for (std::size_t q = 0; q < refl.size(); ++q)
    expected.push_back(on_job_thread(c.kind, ps, refl[q], static_cast<int>(q) + 1));
  // The derivatives are not all zero (the comparison below would be empty).
  std::size_t nonzero = 0;
  for (const Result& e : expected)
    for (float d : e.deriv) nonzero += d != 0.0f;
  ASSERT_GT(nonzero, expected.size() * 4);

  const Ahead_Kind kind =
      Structure_Factor_Ahead_Kind(kPattern, kPhase, ps.nsym, ps.nat, 0, c.kind == Sum_Kind::Crystal_Fast);
  const Ahead_Kind want[] = {Ahead_Kind::Crystal, Ahead_Kind::Crystal_Fast, Ahead_Kind::Symmetry_Modes,
                             Ahead_Kind::Modulated_Nuclear};
  ASSERT_EQ(kind, want[static_cast<int>(c.kind)]);
  for (int threads : {1, 2, 3, 8}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    tavelox::maths::Set_Thread_Count(threads);
    std::vector<Result> got(refl.size());
    constexpr std::size_t kPiece = 3;
    tavelox::maths::Parallel_For(tavelox::maths::Task_Count(refl.size(), kPiece), [&](int t) {
      for (std::size_t q = static_cast<std::size_t>(t) * kPiece; q < std::min(refl.size(), (t + 1) * kPiece); ++q) {
        const Hkl& r = refl[q];
        Result& g = got[q];
        g.deriv.assign(static_cast<std::size_t>(np), 0.0f);
        const std::array<float, 3> h = {static_cast<float>(r.h[0]), static_cast<float>(r.h[1]),
                                        static_cast<float>(r.h[2])};
        Structure_Factor_Ahead(kind, kPattern, static_cast<int>(q) + 1, kPhase, ps.nsym, ps.nat, 0, ps.cen, h,
                               static_cast<float>(r.s2), g.f2, g.deriv, g.parts);
      }
    });
    for (std::size_t q = 0; q < refl.size(); ++q) {
      SCOPED_TRACE("reflection " + std::to_string(q + 1));
      const Result &e = expected[q], &g = got[q];
      EXPECT_EQ(bits(g.f2), bits(e.f2));
      for (std::size_t d = 0; d < e.deriv.size(); ++d)
        EXPECT_EQ(bits(g.deriv[d]), bits(e.deriv[d])) << "parameter " << d + 1;
      // The parts held are those the job's thread stores, and storing them writes the same.
      EXPECT_TRUE(g.parts.Has_A && g.parts.Has_B && g.parts.Has_Phase);
      const int k = static_cast<int>(q) + 1;
      auto& a = job::Job().Arrays;
      a.ASFA(q, kPattern - 1) = a.BSFA(q, kPattern - 1) = a.FHASEN(q, kPattern - 1) = -7.0f;
      Store_Crystal_Parts(kPattern, k, g.parts);
      EXPECT_EQ(bits(stored_a(k)), bits(e.parts.A));
      EXPECT_EQ(bits(stored_b(k)), bits(e.parts.B));
      EXPECT_EQ(bits(stored_phase(k)), bits(e.parts.Phase));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, Ahead_Threads_Test,
    ::testing::Values(Threads_Case{"crystal_p21c", "p21c_xray", Sum_Kind::Crystal},
                      Threads_Case{"crystal_fd3m_neutron", "fd3m_neutron", Sum_Kind::Crystal},
                      Threads_Case{"fast_p21c", "p21c_xray", Sum_Kind::Crystal_Fast},
                      Threads_Case{"fast_p6122", "p6122_xray", Sum_Kind::Crystal_Fast},
                      Threads_Case{"fast_fd3m_neutron", "fd3m_neutron", Sum_Kind::Crystal_Fast},
                      Threads_Case{"modes_p21c", "p21c_xray", Sum_Kind::Symmetry_Modes},
                      Threads_Case{"modes_p212121_neutron", "p212121_neutron", Sum_Kind::Symmetry_Modes},
                      Threads_Case{"modulated_p21_acentric", "p21_acentric", Sum_Kind::Modulated},
                      Threads_Case{"modulated_p1bar_centric", "p1bar_centric", Sum_Kind::Modulated}),
    [](const auto& p) { return std::string(p.param.name); });

// A phase kind whose sum keeps shared work areas is not computed ahead.
TEST(Ahead_Kind_Test, OtherPhaseKindsAndBadIndicesStayOnTheJobThread) {
  const Phase_Setup ps = set_up(reference("p21c_xray"));
  for (int jbt : {1, -1, 2, -2, 3, 4, 5, 10, -10}) {
    job::Phase(kPhase).Jbt = jbt;
    EXPECT_EQ(Structure_Factor_Ahead_Kind(kPattern, kPhase, ps.nsym, ps.nat, 0, false), Ahead_Kind::None) << jbt;
    EXPECT_EQ(Structure_Factor_Ahead_Kind(kPattern, kPhase, ps.nsym, ps.nat, 0, true), Ahead_Kind::None) << jbt;
  }
  job::Phase(kPhase).Jbt = 0;
  EXPECT_EQ(Structure_Factor_Ahead_Kind(0, kPhase, ps.nsym, ps.nat, 0, true), Ahead_Kind::None);
  EXPECT_EQ(Structure_Factor_Ahead_Kind(kPattern, job::kMaxPhases + 1, ps.nsym, ps.nat, 0, false), Ahead_Kind::None);
  EXPECT_EQ(Structure_Factor_Ahead_Kind(kPattern, kPhase, ps.nsym, ps.nat, 0, true), Ahead_Kind::Crystal_Fast);
}

// The magnetic routines (moments, polar moments, a combined phase with
// time reversal, basis functions, helices) with every position, Biso, Occ
// and moment column of every atom refined: each reflection summed by
// Magnetic_SF_Of_Phase on the job's thread (DERIV cleared, Mhv stored) and,
// after Magnetic_SF_Ahead_Ready, in tasks at 1, 2, 3 and 8 threads under a
// sink scope of their own, bit for bit.
class Magnetic_Ahead_Threads_Test : public ::testing::TestWithParam<std::string> {};

TEST_P(Magnetic_Ahead_Threads_Test, EveryThreadCountGivesTheBitsOfTheJobThread) {
  const Mag_Case& c = magnetic_case(GetParam());
  build_magnetic_phase(c);
  ASSERT_FALSE(c.refl.empty());
  int n = 0;
  for (int g = 1; g <= static_cast<int>(c.atoms.size()); ++g)
    for (int col : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}) {
      ++n;
      refine_column(g, col, n, n % 2 == 0 ? 1.0f : -1.0f);
    }
  auto& j = job::Job();
  j.Cycle.Derivative_Switch = true;
  j.Cycle.No_Refined_Atoms_Flag[kMagPhase - 1] = false;
  // Every row of the reflection arrays used, each reflection of the case in turn.
  std::vector<const Mag_Refl*> refl;
  for (int r = 0; r < kMaxRefl; ++r) {
    refl.push_back(&c.refl[static_cast<std::size_t>(r) % c.refl.size()]);
    j.Arrays.IHKL(static_cast<std::size_t>(r), 0) = refl.back()->b;
  }
  auto options = [&](const Mag_Refl& x) {
    Magnetic_SF_Options o;
    o.Chirality_Flag = x.chir != 0;
    return o;
  };
  struct Mag_Result {
    float intensity = 0.0f;
    bool routine = false;
    std::vector<float> deriv;
    std::array<job::Complex_SP, 3> mhv{};
    Magnetic_Stored_Parts parts;
  };
  Clear_Moments_Prepared();
  std::vector<Mag_Result> expected(refl.size());
  for (std::size_t q = 0; q < refl.size(); ++q) {
    std::fill(j.Arrays.DERIV.span().begin(), j.Arrays.DERIV.span().end(), 0.0f);
    Mag_Result& e = expected[q];
    e.routine = Magnetic_SF_Of_Phase(kMagPattern, static_cast<int>(q) + 1, kMagPhase, refl[q]->h, refl[q]->s2,
                                     e.intensity, options(*refl[q]));
    e.deriv.assign(j.Arrays.DERIV.span().begin(), j.Arrays.DERIV.span().end());
    e.mhv = mhv_of(static_cast<int>(q) + 1);
  }
  std::size_t nonzero = 0;
  for (const Mag_Result& e : expected)
    for (float d : e.deriv) nonzero += d != 0.0f;
  ASSERT_GT(nonzero, expected.size());

  for (int threads : {1, 2, 3, 8}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    tavelox::maths::Set_Thread_Count(threads);
    Clear_Moments_Prepared();
    ASSERT_TRUE(Magnetic_SF_Ahead_Ready(kMagPattern, kMagPhase));
    j.Arrays.Mhv.assign({3, kMaxRefl, 1}, 0, job::Complex_SP{});
    std::vector<Mag_Result> got(refl.size());
    constexpr std::size_t kPiece = 3;
    tavelox::maths::Parallel_For(tavelox::maths::Task_Count(refl.size(), kPiece), [&](int t) {
      for (std::size_t q = static_cast<std::size_t>(t) * kPiece; q < std::min(refl.size(), (t + 1) * kPiece); ++q) {
        Mag_Result& g = got[q];
        g.deriv.assign(j.Arrays.DERIV.size(), 0.0f);
        Magnetic_SF_Sink_Scope scope(g.deriv, g.parts);
        g.routine = Magnetic_SF_Of_Phase(kMagPattern, static_cast<int>(q) + 1, kMagPhase, refl[q]->h, refl[q]->s2,
                                         g.intensity, options(*refl[q]));
      }
    });
    for (std::size_t q = 0; q < refl.size(); ++q) {
      SCOPED_TRACE("reflection " + std::to_string(q + 1));
      const Mag_Result &e = expected[q], &g = got[q];
      EXPECT_EQ(g.routine, e.routine);
      EXPECT_EQ(bits(g.intensity), bits(e.intensity));
      for (std::size_t d = 0; d < e.deriv.size(); ++d)
        EXPECT_EQ(bits(g.deriv[d]), bits(e.deriv[d])) << "parameter " << d + 1;
      // Nothing reached the job's Mhv from the workers; storing the parts writes what the job's thread wrote.
      EXPECT_EQ(bits(mhv_of(static_cast<int>(q) + 1)[0].Re), bits(0.0f));
      Store_Magnetic_Parts(g.parts);
      const auto m = mhv_of(static_cast<int>(q) + 1);
      for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(bits(m[k].Re), bits(e.mhv[k].Re)) << k;
        EXPECT_EQ(bits(m[k].Im), bits(e.mhv[k].Im)) << k;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Routines, Magnetic_Ahead_Threads_Test,
                         ::testing::Values("ferro_ortho", "afm_mono", "helix_hex", "helix_hex_polar", "combined_trev",
                                           "basis_mono", "basis_centric", "helical_mono", "helical_flat"),
                         [](const auto& p) { return std::string(p.param); });

// Phases without a magnetic part stay on the job's thread.
TEST(Magnetic_Ahead_Kind_Test, NonMagneticPhasesAreNotReady) {
  build_magnetic_phase(magnetic_case("ferro_ortho"));
  for (int jbt : {0, 2, 4, 6}) {
    job::Phase(kMagPhase).Jbt = jbt;
    EXPECT_FALSE(Magnetic_SF_Ahead_Ready(kMagPattern, kMagPhase)) << jbt;
  }
  job::Phase(kMagPhase).Jbt = 1;
  EXPECT_TRUE(Magnetic_SF_Ahead_Ready(kMagPattern, kMagPhase));
  EXPECT_FALSE(Magnetic_SF_Ahead_Ready(0, kMagPhase));
  EXPECT_FALSE(Magnetic_SF_Ahead_Ready(kMagPattern, job::kMaxPhases + 1));
}

}  // namespace
}  // namespace refine::scattering::test
