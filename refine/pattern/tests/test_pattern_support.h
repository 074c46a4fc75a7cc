// Test support of the pattern module: the resets of every state the module
// reads, and a small constant-wavelength job (one phase of fixed F^2, a
// triclinic metric, the 200 reflection with its K-alpha2 partner and the 112
// reflection over 30-40 degrees) with the cycle's point loop, so that a case
// can compute YC and the derivatives of every point and move parameters
// through their codewords.
#ifndef REFINE_PATTERN_TESTS_TEST_PATTERN_SUPPORT_H
#define REFINE_PATTERN_TESTS_TEST_PATTERN_SUPPORT_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "foundations/maths_threads.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_dimensions.h"
#include "refine/job/tests/test_job_support.h"
#include "refine/pattern/pattern.h"
#include "refine/pattern/pattern_internal.h"
#include "refine/reflections/reflections.h"
#include "refine/reflections/reflections_rigid.h"
#include "refine/scattering/scattering.h"
#include "refine/setup/setup_run.h"
#include "scattering/peaks_axial.h"
#include "spacegroups/symmetry_build.h"
#include "testing/test_support_resets.h"

namespace refine::pattern::test {

inline void Reset_Pattern_State() {
  codes::Reset_Codes();
  reflections::Reset_Reflections();
  reflections::Reset_Rigid_Body_State();
  scattering::Reset_Scattering_State();
  setup::Reset_Run_Setup();
  Reset_Pattern();
  tavelox::textio::Reset_Units();
}
inline const bool kPatternResetRegistered = tavelox::test_support::register_reset(&Reset_Pattern_State);

inline job::Parameter_Slot& phase_slot(int s) { return job::Job().Phase_Parameters.slot(1, 1, s); }
inline job::Parameter_Slot& global_slot(int s) { return job::Global_Slot(1, s); }

// The metric coefficients A..F of the fixture (a triclinic cell near 5.8, 6.1, 6.5 A).
inline constexpr std::array<float, 6> kMetric = {0.0297f, 0.0269f, 0.0237f, 0.0010f, 0.0015f, 0.0008f};

struct Small_Job {
  int npts = 500;
  int nrefl = 0;
  // The job's sizes (a long pattern takes larger ones).
  int max_points = 600, max_reflections = 40, max_overlap = 12;

  // Allocates the arrays and fills pattern 1 and phase 1 for profile function fn.
  void build(int fn, bool asymmetry) {
    job::Job_Data& j = job::Job();
    j.Sizes.MaxPOINT = max_points;
    j.Sizes.MaxREFLX = max_reflections;
    j.Sizes.MaxPARAM = 40;
    j.Sizes.MaxOVERL = max_overlap;
    j.Sizes.NPATT = 1;
    ASSERT_TRUE(job::Allocate_Dynamic_Arrays());
    j.Sizes.NPTS[0] = npts;
    j.Control.Nph = 1;
    job::Pattern_Control& pc = job::Pattern(1);
    pc.Uni = 0;
    pc.Job = 1;
    pc.Iwg = 0;
    pc.W_PAT = 1.0f;
    pc.Lambda1 = 1.5406f;
    pc.Lambda2 = 1.5444f;
    pc.Ratio = {1.0f, 0.5f};
    pc.Thmin = 30.0f;
    pc.Step = 0.02f;
    pc.Thmax = 30.0f + 0.02f * static_cast<float>(npts - 1);
    pc.Const_Step = 1;
    pc.Wdt = 100.0f;  // every window reaches past both ends: no cut inside the pattern
    pc.AsyLim = asymmetry ? 180.0f : 0.0f;
    pc.Nba = 0;
    pc.Nba_Sign = 1;
    pc.Bkpos = 35.0f;
    job::Phase(1).Jbt = 2;
    job::Phase(1).Nsym = 1;
    job::Phase(1).Cen = 1;
    job::Phase_Pattern(1, 1).Contribution = 1;
    job::Phase_Pattern(1, 1).Npr = fn;
    for (int c = 0; c < 6; ++c) phase_slot(6 + c).Value = kMetric[static_cast<std::size_t>(c)];
    phase_slot(1).Value = 0.01f;
    phase_slot(3).Value = 0.02f;
    phase_slot(4).Value = -0.01f;
    phase_slot(5).Value = 0.03f;
    phase_slot(34).Value = 0.002f;
    switch (fn) {
      case 4:
        phase_slot(15).Value = 0.1f;
        phase_slot(16).Value = 0.05f;
        phase_slot(17).Value = 0.4f;
        phase_slot(41).Value = 0.002f;
        phase_slot(42).Value = 0.05f;
        break;
      case 6:
        // M = 1.25 for every reflection: the middle of an interval of the
        // Gamma-ratio table, where the slope of the linear interpolation is
        // the tabulated derivative.
        phase_slot(17).Value = 1.25f;
        break;
      case 7:
        phase_slot(15).Value = 0.05f;
        phase_slot(16).Value = 0.03f;
        phase_slot(33).Value = 0.3f;
        phase_slot(41).Value = 0.02f;
        phase_slot(42).Value = 0.01f;
        break;
      case 11:
        phase_slot(15).Value = 0.004f;
        phase_slot(17).Value = 0.3f;
        phase_slot(33).Value = 0.2f;
        phase_slot(46).Value = 0.03f;
        phase_slot(47).Value = -0.012f;
        phase_slot(48).Value = 0.016f;
        phase_slot(49).Value = 0.45f;
        phase_slot(50).Value = 0.003f;
        phase_slot(41).Value = 0.0006f;
        phase_slot(42).Value = 0.0004f;
        break;
      case 12:
        phase_slot(15).Value = 0.004f;
        phase_slot(17).Value = 0.3f;
        phase_slot(33).Value = 0.2f;
        phase_slot(41).Value = 0.02f;
        phase_slot(42).Value = 0.01f;
        break;
      default:
        phase_slot(15).Value = 0.004f;
        phase_slot(17).Value = 0.3f;
        phase_slot(33).Value = 0.2f;
        break;
    }
    if (asymmetry) {
      phase_slot(14).Value = 0.05f;
      phase_slot(35).Value = 0.02f;
      phase_slot(36).Value = 0.03f;
      phase_slot(37).Value = 0.01f;
    }
    if (fn == 7 || fn == 12) tavelox::peaks::Init_Gauss_Legendre_Points();
    if (fn == 8) numerical_tables();
    global_slot(14).Value = 50.0f;
    global_slot(15).Value = 5.0f;
    // Reflections: (2 0 0) for both wavelengths, (1 1 2).
    add_reflection(1, {2, 0, 0}, 100.0f);
    add_reflection(2, {2, 0, 0}, 100.0f);
    add_reflection(1, {1, 1, 2}, 60.0f);
    reflections::Nrefl(1, 1) = nrefl;
    auto& a = j.Arrays;
    for (int i = 1; i <= npts; ++i) {
      a.TXV(static_cast<std::size_t>(i - 1), 0) = pc.Thmin + pc.Step * static_cast<float>(i - 1);
      a.Y(static_cast<std::size_t>(i - 1), 0) = 100.0f;
      a.VAR(static_cast<std::size_t>(i - 1), 0) = 100.0f;
      a.IWW(static_cast<std::size_t>(i - 1), 0) = 1;
    }
  }

  void add_reflection(int wave, std::array<int, 3> h, float f2) {
    ++nrefl;
    auto& a = job::Job().Arrays;
    const std::size_t r = static_cast<std::size_t>(nrefl - 1);
    a.IREFS(r, 0) = reflections::Reflection_Code(1, wave, h[0], h[1], h[2]);
    a.FF(r, 0) = f2;
    a.REFS(r, 2, 0) = 1000.0f;
  }

  // Two numerical profiles (Gaussian at 0 degrees, Lorentzian at 90) on
  // nodes one FWHM apart from -25 to 25, so that a check by differences can
  // keep away from the kinks of the linear interpolation.
  static void numerical_tables() {
    auto& t = job::Job().Profiles.Numerical_Profile_Tables;
    t.N_T = 2;
    t.T[0] = 0.0f;
    t.T[1] = 90.0f;
    t.N_X = 51;
    for (int jx = 0; jx < t.N_X; ++jx) {
      const float x = static_cast<float>(jx - 25);
      t.X[static_cast<std::size_t>(jx)] = x;
      t.P[static_cast<std::size_t>(jx)][0] = 0.93943727f * std::exp(-2.7725887f * x * x);
      t.P[static_cast<std::size_t>(jx)][1] = 0.63661975f / (1.0f + 4.0f * x * x);
    }
  }

  // One cycle of the pattern: background, reflection terms (once for the
  // positions, ordering), and the lazy point loop of the cycle driver. Fills
  // yc (YC + background) and, when given, the derivatives of every point.
  bool cycle(std::vector<double>& yc, std::vector<std::vector<float>>* deriv = nullptr, bool order = true) {
    return cycle_route(&Reflection_Terms_CW, &Profile_Sum_CW, yc, deriv, order);
  }

  // The same on any route's pair of stages.
  bool cycle_route(Reflection_Stage reflection_stage, Point_Stage point_stage, std::vector<double>& yc,
                   std::vector<std::vector<float>>* deriv = nullptr, bool order = true) {
    job::Job_Data& j = job::Job();
    auto& a = j.Arrays;
    ++j.Cycle.Cycle_Number;  // the structure-factor routines gather their tables once per cycle
    Prepare_Pattern_Cycle(1);
    const Background_Flags flags = Pattern_Background_Flags(1);
    if (flags.Analytical) Compute_Pattern_Background(1);
    bool ng = false, nl = false;
    if (order) {
      for (int k = 1; k <= nrefl; ++k) reflection_stage(k, 1, ng, nl);
      Order_Point_Reflections(1, npts);
      if (job::recording_front_end().stop_requested()) return false;
    }
    Clear_Normal_Equations();
    const int maxr = j.Sizes.MaxREFLX;
    int r = 1;
    yc.assign(static_cast<std::size_t>(npts), 0.0);
    if (deriv != nullptr) deriv->assign(static_cast<std::size_t>(npts), {});
    Pattern_Statistics_Type& st = Pattern_Statistics(1);
    for (int i = 1; i <= npts; ++i) {
      const int K = a.KR(static_cast<std::size_t>(i - 1), 0);
      if (K == maxr) continue;
      const int first = K % maxr, last = (K / maxr) % maxr;
      st.Point_First_Reflection = first;
      st.Point_Last_Reflection = last;
      const float x = a.TXV(static_cast<std::size_t>(i - 1), 0);
      if (first != 0 && last != 0) {
        for (int k = r; k <= last; ++k) reflection_stage(k, 1, ng, nl);
        r = std::max(r, last + 1);
        point_stage(i, 1, x);
      } else if (flags.Analytical) {
        point_stage(i, 1, x);
      } else {
        continue;
      }
      yc[static_cast<std::size_t>(i - 1)] =
          static_cast<double>(a.YC(static_cast<std::size_t>(i - 1), 0)) + Get_Point_Background(i, 1);
      if (deriv != nullptr) {
        const int np = j.Control.Refined_Parameter_Count;
        (*deriv)[static_cast<std::size_t>(i - 1)].assign(a.DERIV.data(), a.DERIV.data() + np);
      }
    }
    return !job::recording_front_end().stop_requested();
  }
};

// A refinable item of the fixture, moved through its codeword.
struct Item_Ref {
  enum class Where { Phase, Global, Vector } where = Where::Phase;
  int slot = 0;        // phase or global slot, or the vector component 0..2
  float multiplier = 1.0f;
  job::Parameter_Slot& get() const {
    switch (where) {
      case Where::Global: return global_slot(slot);
      case Where::Vector: return codes::Vector(1, 1).K[static_cast<std::size_t>(slot)];
      default: return phase_slot(slot);
    }
  }
};

// Two oxygen atoms (X-ray coefficients with f', f'') in the group given, on the small job.
inline void Oxygen_Phase(int jbt, const std::string& group = "P 1") {
  auto& pa = codes::Phase_Areas(1);
  tavelox::symmetry::Set_SpaceGroup(group, pa.Space_Group);
  tavelox::cell::Set_Unit_Cell({5.8f, 6.1f, 6.5f}, {90.0f, 90.0f, 90.0f}, pa.Cell, "A");
  job::Phase_Control& ph = job::Phase(1);
  ph.Jbt = jbt;
  ph.Nat = 2;
  ph.Nsym = pa.Space_Group.Num_Reduced_Ops;
  ph.Cen = pa.Space_Group.Centric_Code == 2 ? 2 : 1;
  const int lattice = pa.Space_Group.Num_Centring > 0 ? pa.Space_Group.Num_Centring : 1;
  ph.Sym_Factor = static_cast<float>(ph.Cen * lattice);
  ph.Sym_Factor2 = ph.Cen * lattice * ph.Cen * lattice;
  auto& t = job::Species_Table(1);
  const float coef[] = {3.0485f, 13.2771f, 2.2868f, 5.7011f, 1.5463f, 0.3239f, 0.867f, 32.9089f, 0.2508f};
  for (std::size_t j = 0; j < 9; ++j) t.Species_Record[0][j] = coef[j];
  t.Species_Record[0][10] = 8.0f;
  t.Species_F_Prime[0] = 0.0492f;
  t.Species_F_Double_Prime[0] = 0.0322f;
  const float xyz[2][3] = {{0.1f, 0.2f, 0.3f}, {0.6f, 0.15f, 0.75f}};
  for (int a = 1; a <= 2; ++a) {
    t.Atom_Species[static_cast<std::size_t>(a - 1)] = 1;
    job::Atom_Record& at = job::Atom(a);
    at.Label = a == 1 ? "O1" : "O2";
    at.Species = "O";
    for (std::size_t j = 0; j < 3; ++j) at.P[j] = xyz[a - 1][j];
    at.P[3] = 0.5f;
    at.P[4] = 1.0f;
  }
  job::Job().Cycle.Derivative_Switch = true;
  job::Job().Cycle.No_Refined_Atoms_Flag[0] = false;
  job::Pattern(1).Job = 0;
}

// What the point loop of pattern 1 leaves: YC and the normal equations.
struct Point_Loop_Result {
  std::vector<float> yc;
  std::vector<double> matrix, vector;
};

// The route's cycle of the job (the driver's loop, for the positions and the
// ordering), then the pattern's own point loop (Calc_Pattern_Points, which
// runs the points over the cores) with the given number of threads.
inline Point_Loop_Result Run_Point_Loop_With_Threads(Small_Job& job, Reflection_Stage reflection_stage,
                                                     Point_Stage point_stage, int threads) {
  Point_Loop_Result r;
  std::vector<double> y;
  tavelox::maths::Set_Thread_Count(1);
  EXPECT_TRUE(job.cycle_route(reflection_stage, point_stage, y)) << job::recording_front_end().stop_text();
  auto& a = job::Job().Arrays;
  for (int i = 0; i < job.npts; ++i) a.YC(static_cast<std::size_t>(i), 0) = -1.0f;
  tavelox::maths::Set_Thread_Count(threads);
  Pattern_Statistics(1) = {};
  Clear_Normal_Equations();
  bool ng = false, nl = false;
  Calc_Pattern_Points(1, reflection_stage, point_stage, ng, nl);
  detail::Rank_Update();
  tavelox::maths::Set_Thread_Count(0);
  for (int i = 0; i < job.npts; ++i) r.yc.push_back(a.YC(static_cast<std::size_t>(i), 0));
  r.matrix = detail::State().Matrix;
  r.vector = detail::State().Vector;
  return r;
}

// YC, the matrix and the vector of two runs of the point loop the same bit for bit.
inline void Expect_Same_Point_Loop_Bits(const Point_Loop_Result& r, const Point_Loop_Result& want) {
  ASSERT_EQ(r.yc.size(), want.yc.size());
  ASSERT_EQ(r.matrix.size(), want.matrix.size());
  ASSERT_EQ(r.vector.size(), want.vector.size());
  EXPECT_EQ(std::memcmp(r.yc.data(), want.yc.data(), r.yc.size() * sizeof(float)), 0) << "YC differs";
  EXPECT_EQ(std::memcmp(r.matrix.data(), want.matrix.data(), r.matrix.size() * sizeof(double)), 0)
      << "the matrix differs";
  EXPECT_EQ(std::memcmp(r.vector.data(), want.vector.data(), r.vector.size() * sizeof(double)), 0)
      << "the vector differs";
}

// A crystal phase (two oxygen atoms, Oxygen_Phase) on a route whose
// reflection stage takes the structure factors computed ahead over the
// cores: its coordinates and B refined beside the items already numbered,
// the plain loop (point stage `plain`, a stage the loop does not take over
// the cores, so every structure factor is summed on the job's thread) gives
// YC, FF and the normal equations that the loop over the cores gives bit
// for bit with 1, 2, 3 and 8 threads, and the reflections did go ahead (the
// first entry of the last window holds a crystal sum, taken). `before`
// brings the job's derived values up to date before each run.
inline void Expect_Crystal_Ahead_Gives_The_Plain_Bits(Small_Job& job, Reflection_Stage rs, Point_Stage threaded,
                                                      Point_Stage plain, const std::function<void()>& before = {}) {
  Oxygen_Phase(0);
  int m = job::Job().Control.Refined_Parameter_Count;
  for (const auto& [atom, item] : {std::pair{1, 1}, {2, 3}, {1, 4}, {2, 5}}) {
    job::Atom(atom).N[static_cast<std::size_t>(item - 1)] = ++m;
    job::Atom(atom).M[static_cast<std::size_t>(item - 1)] = 1.0f;
  }
  job::Job().Control.Refined_Parameter_Count = m;
  auto& a = job::Job().Arrays;
  auto run = [&](Point_Stage pt, int threads) {
    if (before) before();
    if (a.FF.allocated()) std::fill(a.FF.span().begin(), a.FF.span().end(), -7.0f);
    const Point_Loop_Result r = Run_Point_Loop_With_Threads(job, rs, pt, threads);
    return std::pair(r, std::vector<float>(a.FF.span().begin(), a.FF.span().end()));
  };
  const auto [want, want_ff] = run(plain, 1);
  for (int p = m - 3; p <= m; ++p)
    EXPECT_GT(want.matrix[static_cast<std::size_t>(p - 1) * static_cast<std::size_t>(m + 1)], 0.0)
        << "no derivative for atom parameter " << p;
  for (int threads : {1, 2, 3, 8}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    const auto [r, ff] = run(threaded, threads);
    Expect_Same_Point_Loop_Bits(r, want);
    EXPECT_TRUE(ff == want_ff) << "FF differs";
    const auto& ahead = detail::State().Ahead;
    ASSERT_FALSE(ahead.empty());
    EXPECT_EQ(static_cast<int>(ahead.front().Kind), static_cast<int>(scattering::Ahead_Kind::Crystal));
    EXPECT_FALSE(ahead.front().Ready);
  }
}

// The point loop with 1, 2, 3 and 8 threads: YC, the matrix and the vector
// the same bit for bit; the matrix has every refined parameter on its
// diagonal (the derivatives were formed) and YC peaks above its background.
inline void Expect_Same_Bits_For_Thread_Counts(const std::function<Point_Loop_Result(int)>& run) {
  const Point_Loop_Result one = run(1);
  const int np = job::Job().Control.Refined_Parameter_Count;
  ASSERT_EQ(one.matrix.size(), static_cast<std::size_t>(np) * static_cast<std::size_t>(np));
  for (int m = 0; m < np; ++m)
    EXPECT_GT(one.matrix[static_cast<std::size_t>(m) * static_cast<std::size_t>(np + 1)], 0.0) << "parameter " << m + 1;
  const auto [lo, hi] = std::minmax_element(one.yc.begin(), one.yc.end());
  EXPECT_GT(*hi, *lo + 1.0f) << "no peak in the pattern";
  for (int threads : {1, 2, 3, 8}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    Expect_Same_Point_Loop_Bits(run(threads), one);
  }
}

// The largest relative difference between the analytical derivative of
// column col of every point and the Richardson-extrapolated central
// difference of the computed pattern when value moves by multiplier * step
// (the pattern run by one cycle without ordering). Returns -1 when the
// analytical derivative vanishes everywhere.
using Pattern_Run = std::function<bool(std::vector<double>&, std::vector<std::vector<float>>*, bool)>;
inline double Relative_Derivative_Error(const Pattern_Run& run, float& value, float multiplier, float step,
                                        int col = 0) {
  std::vector<double> y0;
  std::vector<std::vector<float>> d;
  if (!run(y0, &d, true)) return 1.0e30;
  auto central = [&](float h, std::vector<double>& out) {
    std::vector<double> yp, ym;
    const float v0 = value;
    value = v0 + multiplier * h;
    run(yp, nullptr, false);
    value = v0 - multiplier * h;
    run(ym, nullptr, false);
    value = v0;
    out.resize(yp.size());
    for (std::size_t i = 0; i < yp.size(); ++i) out[i] = (yp[i] - ym[i]) / (2.0 * static_cast<double>(h));
  };
  std::vector<double> d1, d2;
  central(step, d1);
  central(0.5f * step, d2);
  double amax = 0.0, emax = 0.0;
  for (std::size_t i = 0; i < d.size() && i < d1.size(); ++i) {
    if (d[i].size() <= static_cast<std::size_t>(col)) continue;
    const double an = d[i][static_cast<std::size_t>(col)];
    const double fd = (4.0 * d2[i] - d1[i]) / 3.0;
    amax = std::max(amax, std::fabs(an));
    emax = std::max(emax, std::fabs(fd - an));
  }
  return amax > 0.0 ? emax / amax : -1.0;
}

}  // namespace refine::pattern::test

#endif
