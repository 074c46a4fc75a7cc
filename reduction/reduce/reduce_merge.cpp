// Classification of observations, equivalence, the window merge over the
// two-theta order, the run statistics and the averaging over domains.
#include <algorithm>
#include <cmath>
#include <string>

#include "crystal/reflections.h"
#include "foundations/maths_state.h"
#include "foundations/textio_format.h"
#include "reduction/reduce/reduce.h"

namespace reduction::reduce {

namespace {

namespace tx = tavelox::textio;
namespace rf = tavelox::reflections;

// lround rounds halves away from zero, so -0.5 becomes -1 and a negative index rounds as its
// positive mate does. A plain cast would cut 0.9999 down to 0.
Vec3<int> nint3(const Vec3<float>& h) {
  return {static_cast<int>(std::lround(h[0])), static_cast<int>(std::lround(h[1])),
          static_cast<int>(std::lround(h[2]))};
}
Vec3<float> minus(const Vec3<float>& a, const Vec3<float>& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
// Integral within the tolerance of the library test, not exactly, so indices read from text with
// small rounding errors still pass.
bool integral(const Vec3<float>& h) { return tavelox::maths::Is_Integer_Vec(h); }

// Whether h1 - h2 is a vector of the reciprocal lattice of the centred cell:
// integral and allowed by the centring. Plain integrality is not enough: in
// I 4/m m m with k = (0,0,1), 1 0 0 - k = 1 0 -1 is a lattice vector (1 0 0
// is a satellite) while 1 1 0 - k is not (1 1 0 is a fundamental). The star
// of k is built with the same rule.
bool lattice_equivalent(const Vec3<float>& h1, const Vec3<float>& h2, const Symmetry_Context& sym) {
  return tavelox::symmetry::K_Equiv_Lattice(h1, h2, sym.Spg.Lattice_Type.view());
}

// First arm (1-based) that h - arm is a reciprocal-lattice vector for; 0 when none.
int fitting_arm(const Vec3<float>& h, const Symmetry_Context& sym) {
  // The result is shifted by one so that 0 can mean "no arm"; callers must subtract 1 before they
  // index Star_Arms.
  for (int l = 0; l < sym.Gk.Num_Arms; ++l)
    if (lattice_equivalent(h, sym.Gk.Star_Arms[static_cast<std::size_t>(l)], sym)) return l + 1;
  return 0;
}

bool centred(const tavelox::symmetry::SpaceGroup_Type& spg) { return spg.Num_Centring > 1; }

// Q(h) = sum over the rotations R of the point group of |h R|^2 is the same
// for h, every h R and -h, so two observations whose Q differ by more than
// the equality tolerance of the indices allows cannot be equivalent: the
// window scan skips them without the full test.
struct Invariant {
  double Q = 0;
  double Tol = 0;
};

// Sums |h R|^2 over the rotations and derives how far two sums may differ while their reflections
// can still be equivalent. A match in Q is necessary but not sufficient, so the full test must
// still follow.
Invariant invariant(const Vec3<float>& h, const tavelox::symmetry::SpaceGroup_Type& spg) {
  Invariant v;
  // The smaller of the two counts keeps the loop inside Ops if Multiplicity is larger than the
  // list.
  const int n = std::min<int>(spg.Multiplicity, static_cast<int>(spg.Ops.size()));
  for (int i = 0; i < n; ++i) {
    const Vec3<float> k = rf::Hkl_Times_Matrix_R(h, spg.Ops[static_cast<std::size_t>(i)].Rot);
    v.Q += static_cast<double>(k[0]) * k[0] + static_cast<double>(k[1]) * k[1] + static_cast<double>(k[2]) * k[2];
  }
  const double norm = std::fabs(h[0]) + std::fabs(h[1]) + std::fabs(h[2]);
  // An index error e changes a square h^2 by about 2|h|e, so the allowance grows with the size of
  // the indices and with the number of terms summed. The 1.0e-3 keeps it above zero for small h,
  // and the last term covers rounding in Q itself.
  v.Tol = n * (40.0 * norm * rf::kHkl_Tolerance + 1.0e-3) + 1.0e-5 * v.Q;
  return v;
}

}  // namespace

// Decides what an observation is and which integral indices and arm number stand for it.
// Merge_Equivalents uses it to open or refuse a group, and Equivalent_Observations uses it again
// for every candidate when k is given, so both must follow the same rule.
Classification Classify_Observation(const Vec3<float>& h, const Symmetry_Context& sym) {
  Classification c;
  if (!sym.K_Given) {
    // Without k the indices are rounded first, so the extinction test sees exact integers and
    // non-integral input is treated as its nearest reflection.
    c.H = nint3(h);
    const Vec3<float> hr{static_cast<float>(c.H[0]), static_cast<float>(c.H[1]), static_cast<float>(c.H[2])};
    c.Kind = rf::Is_Extinct_Hkl_R(hr, sym.Spg) ? Class_Kind::Absent : Class_Kind::Fundamental;
    return c;
  }
  // The arm is sought before integrality is tested, because in a centred cell an integral h can be
  // a satellite.
  const int l = fitting_arm(h, sym);
  // An arm that is itself a lattice vector leaves integral reflections fundamental.
  const bool arm_is_lattice =
      l > 0 && lattice_equivalent(sym.Gk.Star_Arms[static_cast<std::size_t>(l - 1)], Vec3<float>{}, sym);
  if (l > 0 && !arm_is_lattice && !(integral(h) && !centred(sym.Spg))) {
    c.Kind = Class_Kind::Satellite;
    c.Ivk = l;
    c.H = nint3(minus(h, sym.Gk.Star_Arms[static_cast<std::size_t>(l - 1)]));
    return c;
  }
  // Reached when no arm fits or when the arm found is itself a lattice vector.
  if (integral(h)) {
    // Fundamentals are tested for absences in every group, centred or not.
    c.H = nint3(h);
    c.Kind = rf::Is_Extinct_Hkl_R(h, sym.Spg) ? Class_Kind::Absent : Class_Kind::Fundamental;
    return c;
  }
  // Neither integral nor on an arm: rounding would make a fundamental of it.
  c.Kind = Class_Kind::No_Arm;
  // The rounded indices are only an approximation here; Kind must be checked before H is used as a
  // reflection.
  c.H = nint3(h);
  return c;
}

// Tests hf against the first observation hg of a group whose arm is ivk_g, 0 meaning a group of
// fundamentals. With k, a satellite can join only a group of its own arm, so arms related by
// symmetry stay apart until Domain_Average. h_shown may be null; otherwise it is filled even when
// the answer is false.
bool Equivalent_Observations(const Vec3<float>& hg, int ivk_g, const Vec3<float>& hf, const Symmetry_Context& sym,
                             Vec3<int>* h_shown) {
  if (!sym.K_Given) {
    if (h_shown) *h_shown = nint3(hf);
    return rf::Equivalent_Hkl_R(hg, hf, sym.Spg, sym.Friedel);
  }
  const Classification c = Classify_Observation(hf, sym);
  if (h_shown) *h_shown = c.H;
  if (c.Kind == Class_Kind::Satellite) {
    if (c.Ivk != ivk_g) return false;
    return tavelox::symmetry::K_Equiv_Under_Group(hg, hf, sym.Gk, sym.Friedel);
  }
  // A fundamental never joins a satellite group, and an observation on no arm joins nothing.
  if (ivk_g != 0 || c.Kind == Class_Kind::No_Arm) return false;
  return rf::Equivalent_Hkl_R(hg, hf, sym.Spg, sym.Friedel);
}

// Each observation not yet taken opens a group, then collects its equivalents from the
// observations after it. The table must already be in ascending Two_Theta, since the scan stops at
// the first one outside the window. Sigma must not be zero, as the weights are 1/Sigma^2.
Merge_Result Merge_Equivalents(const Observation_Table& table, const Reduction_Settings& s,
                               const Symmetry_Context& sym, const std::function<void(int)>& progress) {
  Merge_Result m;
  const auto& obs = table.Obs;
  const int n = static_cast<int>(obs.size());
  // -1 means "in no group". Rejected observations keep it to the end.
  m.Member_Of.assign(obs.size(), -1);
  m.Stats.N_Read = n;
  double sum_i = 0, sum_d = 0, sum_a = 0, sum_b = 0, sum_sig = 0, sum_mean = 0;
  std::vector<int> members;
  std::vector<Invariant> inv;
  // With k given the list stays empty, which switches off the quick Q test in the scan below.
  if (!sym.K_Given) {
    inv.reserve(obs.size());
    for (const Observation& o : obs) inv.push_back(invariant(o.H, sym.Spg));
  }
  // Gives about 60 progress calls for a large table, and never more than one per 100 observations:
  // n = 12000 reports every 200.
  const int step = std::max(100, n / 60);
  for (int g = 0; g < n; ++g) {
    if (progress && (g + 1) % step == 0) progress(g + 1);
    // Already merged as an equivalent of an earlier observation, so it must not open a second
    // group.
    if (m.Member_Of[static_cast<std::size_t>(g)] >= 0) continue;
    const Observation& og = obs[static_cast<std::size_t>(g)];
    const Classification c = Classify_Observation(og.H, sym);
    if (c.Kind == Class_Kind::Absent) {
      ++m.Stats.N_Absent;
      m.Rejected.push_back({g, std::string()});
      continue;
    }
    if (c.Kind == Class_Kind::No_Arm) {
      ++m.Stats.N_No_Arm;
      m.Rejected.push_back({g, "  ! fits no arm of the star of k"});
      continue;
    }
    Merged_Group grp;
    grp.Ini = grp.Fin = g;
    grp.NEqv = 1;
    grp.Ivk = c.Ivk;
    grp.H = c.H;
    // The index the group will have after the push_back at the end of this pass. Nothing may be
    // added to or removed from Groups in between, or Member_Of would point to the wrong group.
    const int group_no = static_cast<int>(m.Groups.size());
    m.Member_Of[static_cast<std::size_t>(g)] = group_no;
    // The opening observation is itself a member, so the loops over members cover the whole group.
    members.assign(1, g);
    auto obs_line = [&](int j, const Vec3<int>& hi) {
      const Observation& o = obs[static_cast<std::size_t>(j)];
      if (sym.K_Given)
        return tx::write("(i8,3f8.4,a,2f12.3,a,3i4,i5,i12,f10.4)",
                         {j + 1, o.H[0], o.H[1], o.H[2], std::string(18, ' '), o.Intensity, o.Sigma, "   ", hi[0],
                          hi[1], hi[2], grp.Ivk, o.Numor, o.Two_Theta});
      return tx::write("(i8,3i4,a,2f12.3,i12,f10.4)", {j + 1, hi[0], hi[1], hi[2], std::string(18, ' '), o.Intensity,
                                                       o.Sigma, o.Numor, o.Two_Theta});
    };
    m.Listing.push_back(obs_line(g, c.H));
    bool full_noted = false;
    for (int f = g + 1; f < n; ++f) {
      const Observation& of = obs[static_cast<std::size_t>(f)];
      // The window is measured from the group's first observation, not from the last one added, so
      // a group cannot creep along the pattern: it spans at most 0.2 in Two_Theta.
      if (std::fabs(of.Two_Theta - og.Two_Theta) > 0.2f) break;
      // An observation already merged is counted once, in its first group.
      if (m.Member_Of[static_cast<std::size_t>(f)] >= 0) continue;
      // For kind 7, observations whose second extra value differs by more than 0.1 stay in
      // separate groups even when their indices are equivalent.
      if (s.Hkl_Type == 7 && std::fabs(of.Extra[1] - og.Extra[1]) > 0.1f) continue;
      // The larger of the two tolerances is used, so a pair is skipped only when neither allowance
      // covers the difference.
      if (!inv.empty() && std::fabs(inv[static_cast<std::size_t>(f)].Q - inv[static_cast<std::size_t>(g)].Q) >
                              std::max(inv[static_cast<std::size_t>(f)].Tol, inv[static_cast<std::size_t>(g)].Tol))
        continue;
      Vec3<int> shown{};
      if (!Equivalent_Observations(og.H, grp.Ivk, of.H, sym, &shown)) continue;
      // The surplus observation keeps Member_Of = -1 and so opens a new group when the outer loop
      // reaches it. The scan goes on, but the note is written once per group.
      if (grp.NEqv >= kMaxGroupMembers) {
        if (!full_noted)
          m.Notes.push_back(" => Reflection " + std::to_string(g + 1) + ": more than " +
                            std::to_string(kMaxGroupMembers) + " equivalents; the further ones form a new group");
        full_noted = true;
        continue;
      }
      m.Member_Of[static_cast<std::size_t>(f)] = group_no;
      ++grp.NEqv;
      // Fin is the last member's index, not a count: observations between Ini and Fin may belong
      // to other groups.
      grp.Fin = f;
      members.push_back(f);
      m.Listing.push_back(obs_line(f, shown));
    }
    double w = 0;
    // The product is formed in double, so a small float Sigma does not underflow when squared.
    for (int j : members) w += 1.0 / (static_cast<double>(obs[static_cast<std::size_t>(j)].Sigma) * obs[static_cast<std::size_t>(j)].Sigma);
    double mean = 0;
    for (int j : members) {
      const Observation& o = obs[static_cast<std::size_t>(j)];
      // Weighted mean with weights normalised by w. For 100 and 110, both with Sigma 10, w = 0.02,
      // each weight is 0.5 and the mean is 105.
      mean += (1.0 / (static_cast<double>(o.Sigma) * o.Sigma)) / w * o.Intensity;
    }
    double ext = 0, smean = 0, sprop = 0;
    int dubious = 0;
    for (int j : members) {
      const Observation& o = obs[static_cast<std::size_t>(j)];
      const double wj = (1.0 / (static_cast<double>(o.Sigma) * o.Sigma)) / w;
      // Weighted variance about the mean, the scatter between equivalents: 0.5*25 + 0.5*25 = 25 in
      // the same example.
      ext += wj * (o.Intensity - mean) * (o.Intensity - mean);
      smean += o.Sigma;
      sprop += static_cast<double>(o.Sigma) * o.Sigma;
      if (mean != 0.0 && std::fabs(mean - o.Intensity) / mean > static_cast<double>(s.Warn)) dubious = 1;
    }
    const double ne = static_cast<double>(grp.NEqv);
    // The larger of the observed scatter and the average Sigma. The example gives max(5, 10) = 10;
    // a single observation has no scatter and keeps its own Sigma.
    double sigma = std::max(std::sqrt(ext), smean / ne);
    // With Stati the scatter is ignored and the errors are propagated: sqrt(100 + 100)/2 = 7.07 in
    // the example.
    if (s.Stati) sigma = std::sqrt(sprop) / ne;
    grp.Mean = static_cast<float>(mean);
    grp.Sigma = static_cast<float>(sigma);
    grp.Dubious = dubious;
    sum_sig += sigma;
    sum_mean += mean;
    // Single observations agree with themselves exactly and would lower the R factors, so they are
    // left out here, although they do count in the averages above.
    if (grp.NEqv >= 2) {
      const double o_w = 1.0 / w;
      for (int j : members) {
        const Observation& o = obs[static_cast<std::size_t>(j)];
        const double d = mean - o.Intensity;
        sum_i += o.Intensity;
        sum_d += std::fabs(d);
        sum_a += o_w * (d / o.Sigma) * (d / o.Sigma);
        sum_b += o_w * (o.Intensity / o.Sigma) * (o.Intensity / o.Sigma);
        // Counts observations, not groups: a pair adds 2.
        ++m.Stats.N_Equiv;
      }
    }
    const std::string dub = dubious ? " <- Dubious reflection" : "";
    if (sym.K_Given)
      m.Listing.push_back(tx::write("(a,3f8.4,3i7,2f12.3,a,/)", {"   =>", og.H[0], og.H[1], og.H[2], grp.NEqv, g + 1,
                                                                grp.Fin + 1, grp.Mean, grp.Sigma, dub}));
    else
      m.Listing.push_back(tx::write("(a,3i4,i4,2i7,2f12.3,a,/)", {"   =>   ", c.H[0], c.H[1], c.H[2], grp.NEqv, g + 1,
                                                                 grp.Fin + 1, grp.Mean, grp.Sigma, dub}));
    m.Groups.push_back(grp);
  }
  const int ng = static_cast<int>(m.Groups.size());
  m.Stats.N_Groups = ng;
  // The floor of 1 avoids a division by zero when no group has equivalents; R is then 0. The pair
  // 100 and 110 alone gives 100*10/210 = 4.76.
  m.Stats.R_Int = 100.0 * sum_d / std::max(sum_i, 1.0);
  m.Stats.R_W = 100.0 * std::sqrt(sum_a / std::max(sum_b, 1.0));
  m.Stats.Average_Intensity = ng > 0 ? sum_mean / ng : 0.0;
  m.Stats.Average_Sigma = ng > 0 ? sum_sig / ng : 0.0;
  return m;
}

std::vector<std::string> Statistics_Lines(const Merge_Statistics& st) {
  return {"",
          " => Number of reflections read               : " + tx::fmt_i(st.N_Read, 10),
          " => Number of valid independent   reflections: " + tx::fmt_i(st.N_Groups, 10),
          " => Number of obs. with equival.  reflections: " + tx::fmt_i(st.N_Equiv, 10),
          " => Number of rejected (absences) reflections: " + tx::fmt_i(st.N_Absent, 10),
          " => R-internal for equivalent reflections (%): " + tx::fmt_f(st.R_Int, 10, 2),
          " => R-weighted for equivalent reflections (%): " + tx::fmt_f(st.R_W, 10, 2),
          " => Average Intensity of reflections         : " + tx::fmt_f(st.Average_Intensity, 10, 2),
          " => Average sigma for equivalent reflections : " + tx::fmt_f(st.Average_Sigma, 10, 2)};
}

// Averages merged groups with the same H over the domains of the star. Arms are first reduced to
// domain numbers, then each unused group gathers its partners within a Two_Theta window. merge
// must come from this same table, because the groups' Ini values index its observations.
Domain_Result Domain_Average(const Merge_Result& merge, const Observation_Table& table, const Symmetry_Context& sym) {
  Domain_Result d;
  const int nk = sym.Gk.Num_Arms;
  std::vector<int> ivk(merge.Groups.size(), 0);
  d.One_Vector = sym.Gk.Minus_K_Equivalent;
  // The number of arms that share one averaged vector: six arms give 6 when k and -k are
  // equivalent, else 3, as the arms then form k, -k pairs.
  d.Factor = d.One_Vector ? nk : std::max(1, nk / 2);
  // Each arm is paired with the arm equivalent to its -k; the first of a pair
  // is domain 1, its partner domain 2.
  std::vector<int> domain(static_cast<std::size_t>(std::max(nk, 0)) + 1, 1);
  if (!d.One_Vector) {
    std::vector<bool> done(domain.size(), false);
    const std::string_view letter = sym.Spg.Lattice_Type.view();
    for (int l = 1; l <= nk; ++l) {
      if (done[static_cast<std::size_t>(l)]) continue;
      done[static_cast<std::size_t>(l)] = true;
      const Vec3<float>& kl = sym.Gk.Star_Arms[static_cast<std::size_t>(l - 1)];
      for (int m2 = l + 1; m2 <= nk; ++m2) {
        if (done[static_cast<std::size_t>(m2)]) continue;
        if (tavelox::symmetry::K_Equiv_Lattice({-kl[0], -kl[1], -kl[2]},
                                               sym.Gk.Star_Arms[static_cast<std::size_t>(m2 - 1)], letter)) {
          domain[static_cast<std::size_t>(m2)] = 2;
          done[static_cast<std::size_t>(m2)] = true;
          // One partner is enough. Arms ordered a, b, -a, -b thus get domains 1, 1, 2, 2.
          break;
        }
      }
    }
  }
  for (std::size_t g = 0; g < merge.Groups.size(); ++g) {
    const int v = merge.Groups[g].Ivk;
    // From here on the arm number is replaced by the domain number, with 0 kept for fundamentals.
    ivk[g] = v <= 0 ? 0 : domain[static_cast<std::size_t>(v)];
  }
  std::vector<bool> used(merge.Groups.size(), false);
  const auto& obs = table.Obs;
  for (std::size_t g = 0; g < merge.Groups.size(); ++g) {
    if (used[g]) continue;
    const Merged_Group& gg = merge.Groups[g];
    double sum = gg.Mean, ssig = gg.Sigma, dev = 0;
    int cnt = 1;
    const float tth = obs[static_cast<std::size_t>(gg.Ini)].Two_Theta;
    for (std::size_t i = g + 1; i < merge.Groups.size(); ++i) {
      const Merged_Group& gi = merge.Groups[i];
      // Stopping early is valid because groups were created in the order of their first
      // observations, so they follow Two_Theta too.
      if (std::fabs(obs[static_cast<std::size_t>(gi.Ini)].Two_Theta - tth) > 0.4f) break;
      if (used[i] || gi.H != gg.H || ivk[i] != ivk[g]) continue;
      ++cnt;
      used[i] = true;
      // Deviations are taken from the first group's mean, not from the final average, so the first
      // group itself adds nothing.
      dev += std::fabs(gg.Mean - gi.Mean);
      ssig += gi.Sigma;
      sum += gi.Mean;
    }
    used[g] = true;
    Domain_Reflection r;
    r.H = gg.H;
    r.Ivk = ivk[g];
    const double f = d.Factor;
    // Mean over the groups found, scaled by Factor: means of 100 and 110 with a factor of 3 give
    // 315. Dividing by cnt rather than by the number of arms keeps unmeasured domains from
    // lowering the result.
    r.Intensity = static_cast<float>(f * sum / cnt);
    r.Sigma = static_cast<float>(f * ssig / cnt);
    // Factor appears in both numerator and Intensity and so cancels: 100*3*10/2/315 = 4.76 for the
    // same two groups.
    r.R = r.Intensity != 0.0f ? static_cast<float>(100.0 * f * dev / cnt / r.Intensity) : 0.0f;
    r.N = cnt;
    r.First_Obs = gg.Ini;
    r.Dubious = gg.Dubious;
    d.Reflections.push_back(r);
  }
  return d;
}

}  // namespace reduction::reduce
