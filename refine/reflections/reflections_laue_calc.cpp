// Calculated Laue (and multi-domain monochromatic) intensities in the
// least-squares cycle: F^2 of a reflection by the phase's kind (nuclear,
// rigid body, symmetry modes, magnetic with domains and chiralities), once
// per generated reflection with its derivatives cached, the correction and
// scale of every observation, observation groups (a negative F2 adds its
// calculated intensity to the next observed one) and the weighted group rows
// gathered into blocks of one symmetric rank-k update of the normal matrix.
// Per-reflection outputs (ASFA, BSFA, FHASEN, the magnetic part) are kept by
// observation row, never by generated number (which MaxREFLX does not bound).
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "refine/codes/codes_areas.h"
#include "refine/job/job_front_end.h"
#include "refine/reflections/reflections.h"
#include "refine/reflections/reflections_integrated.h"
#include "refine/reflections/reflections_laue.h"
#include "refine/reflections/reflections_laue_detail.h"
#include "refine/reflections/reflections_rigid.h"
#include "refine/scattering/scattering.h"
#include "refine/scattering/scattering_magnetic_sf.h"
#include "refine/scattering/scattering_modes.h"

namespace refine::reflections {

// ---------------------------------------------------------------------------
// The blocked rank-k update.
// ---------------------------------------------------------------------------
void Normal_Block::start(int np) {
  // Every call starts a new accumulation: the gathered rows, the matrix and the vector are resized
  // and set to zero, so sums of an earlier pattern or cycle cannot leak in. A negative np counts
  // as 0, which turns later add calls into no-ops.
  np_ = std::max(np, 0);
  held_ = 0;
  const std::size_t n = static_cast<std::size_t>(np_);
  rows_.assign(n * kBlock, 0.0);
  c_.assign(n * n, 0.0);
  v_.assign(n, 0.0);
}

// Takes one weighted observation in two ways. The vector is updated at once, while the row is only
// stored as sqrt(w) A until flush forms the products. Until a flush has run, matrix() lacks the
// rows still held. A must have at least np values.
void Normal_Block::add(std::span<const double> A, double w, double delta) {
  // The negated comparison also rejects a NaN weight, which w <= 0 would let through. One
  // non-finite weight or difference would otherwise spoil every sum it touches.
  if (np_ == 0 || !(w > 0.0) || !std::isfinite(w) || !std::isfinite(delta)) return;
  const double root = std::sqrt(w);
  double* u = &rows_[static_cast<std::size_t>(held_) * static_cast<std::size_t>(np_)];
  const double wd = w * delta;
  for (int j = 0; j < np_; ++j) {
    const double aj = A[static_cast<std::size_t>(j)];
    v_[static_cast<std::size_t>(j)] += wd * aj;
    // With the root of the weight folded into the row, the plain product of the row with itself
    // carries w once. For w = 4, A = (1, 3) and delta = 5 the row is (2, 6), the matrix gains 4,
    // 12, 36 and the vector gains 20, 60.
    u[j] = root * aj;
  }
  // The flush at kBlock rows keeps held_ below the number of rows allocated, so the next add has a
  // free row to write to.
  if (++held_ == kBlock) flush();
}

// Adds the held rows' products to the upper triangle; a partly filled block is handled the same
// way. It must be called once more after the last add, as add_to_normal_equations does before
// reading the sums.
void Normal_Block::flush() {
  const std::size_t n = static_cast<std::size_t>(np_);
  const int rows = held_;
  // Four rows of C at a time stay in cache while the gathered rows pass over
  // them, each loaded value of a gathered row serving four products. The
  // few entries left of the diagonal that the 4-row tiles touch lie in the
  // lower triangle, which nobody reads.
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    double* __restrict c0 = &c_[i * n];
    double* __restrict c1 = c0 + n;
    double* __restrict c2 = c1 + n;
    double* __restrict c3 = c2 + n;
    for (int r = 0; r < rows; ++r) {
      const double* __restrict ur = &rows_[static_cast<std::size_t>(r) * n];
      const double u0 = ur[i], u1 = ur[i + 1], u2 = ur[i + 2], u3 = ur[i + 3];
      // A gathered row whose four values are all zero adds nothing to these four rows of C, so the
      // inner loop is skipped. This pays when an observation does not depend on the parameters of
      // the tile.
      if (u0 == 0.0 && u1 == 0.0 && u2 == 0.0 && u3 == 0.0) continue;
      for (std::size_t j = i; j < n; ++j) {
        const double x = ur[j];
        c0[j] += u0 * x;
        c1[j] += u1 * x;
        c2[j] += u2 * x;
        c3[j] += u3 * x;
      }
    }
  }
  // The up to three rows of C that do not fill a tile are done singly: with np = 10 the tiles
  // cover rows 0-7 and this loop rows 8 and 9.
  for (; i < n; ++i) {
    double* __restrict ci = &c_[i * n];
    for (int r = 0; r < rows; ++r) {
      const double* __restrict ur = &rows_[static_cast<std::size_t>(r) * n];
      const double ui = ur[i];
      if (ui == 0.0) continue;
      for (std::size_t j = i; j < n; ++j) ci[j] += ui * ur[j];
    }
  }
  // Only the count is reset. Old values stay in rows_ but are overwritten by add before they count
  // again, and a second flush in a row adds nothing twice.
  held_ = 0;
}

namespace {

using Options = scattering::Magnetic_SF_Options;

// Number of atoms in the phases before p, which is where the atoms of p begin in the common list.
// With 4 and 7 atoms in phases 1 and 2, phase 3 has offset 11. Negative atom counts are taken as
// 0.
int atom_offset(int p) {
  int o = 0;
  for (int q = 1; q < p; ++q) o += std::max(job::Phase(q).Nat, 0);
  return std::min(o, job::kMaxAtoms);
}

// Number of derivative entries in use, limited by the length of DERIV; 0 when DERIV is not
// allocated, so that loops over this count never touch it.
std::size_t deriv_size(int npar) {
  const auto& D = job::Job().Arrays.DERIV;
  return D.allocated() ? std::min<std::size_t>(D.size(), static_cast<std::size_t>(std::max(npar, 0))) : 0;
}

void clear_deriv(std::size_t n) {
  auto& D = job::Job().Arrays.DERIV;
  for (std::size_t j = 0; j < n; ++j) D(j) = 0.0f;
}

void add_deriv(int number, float value) {
  auto& D = job::Job().Arrays.DERIV;
  // Parameter numbers are 1-based, and a number below 1 has no derivative entry. Numbers past the
  // end of DERIV are dropped rather than written.
  if (number < 1 || !D.allocated() || static_cast<std::size_t>(number) > D.size()) return;
  D(static_cast<std::size_t>(number - 1)) += value;
}

// R(options) of the magnetic calculation, its intensity returned and its
// derivatives, times `weight`, added to acc (DERIV itself is left as it was).
struct Magnetic_Call {
  int n, b, ph, nsym, nat, offset, cen;
  const std::array<float, 3>* H;
  float s2;
  bool helical_allowed;
  std::vector<double>* acc;
  std::size_t nd;
  std::vector<float>* save;

  float operator()(const Options& o, double weight) const {
    auto& D = job::Job().Arrays.DERIV;
    // The structure-factor routines add to DERIV, so it is emptied for this one call and put back
    // afterwards. Without that, the entries already there (the nuclear part, for example) would be
    // multiplied by the weight and counted again.
    for (std::size_t j = 0; j < nd; ++j) {
      (*save)[j] = D(j);
      D(j) = 0.0f;
    }
    const job::Phase_Control& pc = job::Phase(ph);
    float I = 0.0f;
    // The helical routine is used only for a full calculation. With helical_allowed false, a phase
    // with Hel = 2 goes on to the basis-function or moment routine.
    if (helical_allowed && pc.Hel == 2)
      scattering::Magnetic_SF_Helical(n, b, ph, nsym, nat, offset, cen, *H, s2, I, o);
    else if (pc.Isy == -2)
      scattering::Magnetic_SF_Basis(n, b, ph, nsym, nat, offset, cen, *H, s2, I, o);
    else
      scattering::Magnetic_SF_Moments(n, b, ph, nsym, nat, offset, cen, *H, s2, I, o);
    for (std::size_t j = 0; j < nd; ++j) {
      (*acc)[j] += weight * D(j);
      D(j) = (*save)[j];
    }
    return I;
  }
};

struct Domain_Values {
  std::array<float, job::kMaxDomainsPerSet> plus{}, minus{};
};

// Magnetic calculation M (full) or M0 (fundamental of a +-10 phase): the
// magnetic intensity with its derivatives added to DERIV.
float magnetic_intensity(int n, int b, int ph, int nsym, int nat, int offset, int cen, const std::array<float, 3>& H,
                         float s2, int kv, bool full, std::size_t nd, Domain_Values& dv, int& domains, bool& chiral) {
  detail::Laue_State& st = detail::laue_state();
  // The accumulator belongs to the module state and save is shared by the thread's calls, so this
  // function must not be entered again while it runs. Both only grow, and the first nd entries of
  // acc are cleared on each entry.
  std::vector<double>& acc = st.D;
  static thread_local std::vector<float> save;
  if (acc.size() < nd) acc.resize(nd);
  if (save.size() < nd) save.resize(nd);
  std::fill(acc.begin(), acc.begin() + static_cast<std::ptrdiff_t>(nd), 0.0);
  const job::Phase_Control& pc = job::Phase(ph);
  const Magnetic_Call R{n, b, ph, nsym, nat, offset, cen, &H, s2, full, &acc, nd, &save};
  Options base;
  base.Kvec_Index = kv;
  float F2 = 0.0f;
  domains = 0;
  chiral = false;
  const int set = pc.MagDom_Set;
  // A set number outside the table means no domain set. The intensity is then a single
  // calculation, or a mix of the two chiralities if the phase distinguishes k from -k.
  if (set < 1 || set > job::kMaxDomainSets) {
    const auto& chi = job::Phase_Slot(ph, n, job::phase_slot::kChiralFraction);
    if (full && pc.K_Not_Minus_K) {
      Options o2 = base;
      o2.Chirality_Flag = true;
      const double x = chi.Value;
      const float I1 = R(base, 1.0 - x);
      const float I2 = R(o2, x);
      // The fraction x weights the second chirality and 1 - x the first, so the derivative by x is
      // I2 - I1. With x = 0.25, I1 = 100 and I2 = 140 the intensity is 110 and the derivative 40.
      F2 = static_cast<float>((1.0 - x) * I1 + x * I2);
      if (chi.Number >= 1 && static_cast<std::size_t>(chi.Number) <= nd) acc[static_cast<std::size_t>(chi.Number - 1)] += I2 - I1;
    } else {
      F2 = R(base, 1.0);
    }
  } else {
    const job::Magnetic_Domain_Set& ds = job::Job().Magnetic_Domain_Sets[static_cast<std::size_t>(set - 1)];
    const auto& rec = codes::Phase_Areas(ph).Domains;
    const int N = std::clamp(ds.N_Dom, 0, job::kMaxDomainsPerSet);
    domains = N;
    chiral = full && ds.Chir;
    // Tells whether Magnetic_Call will end in the moment routine; its conditions must match the
    // selection made there. Only then is the domain's translation passed on as an origin shift.
    const bool moments = !(full && pc.Hel == 2) && pc.Isy != -2;
    for (int d = 0; d < N; ++d) {
      const auto q = static_cast<std::size_t>(d);
      Options o = base;
      o.Transform = ds.Dom_Rot[q];
      o.Transform_Mode = ds.Twin ? 'T' : 'N';
      if (moments && ds.Dom_Trans_Given) o.Origin_Shift = ds.Dom_Trans[q];
      // dv keeps the intensity of each domain without its population. The population derivatives
      // below and the domain listing both need these unweighted values.
      dv.plus[q] = R(o, ds.Pop[q][0]);
      F2 += ds.Pop[q][0] * dv.plus[q];
      if (chiral) {
        o.Chirality_Flag = true;
        dv.minus[q] = R(o, ds.Pop[q][1]);
        F2 += ds.Pop[q][1] * dv.minus[q];
      }
    }
    if (full && N > 0) {
      // The parameter numbers of the populations are stored as real values, so they are rounded to
      // the nearest integer before they serve as an index.
      auto number = [&](int d, int c) { return static_cast<int>(std::lround(rec.Pop[static_cast<std::size_t>(d)][static_cast<std::size_t>(c)].Number)); };
      auto put = [&](int num, double v) {
        if (num >= 1 && static_cast<std::size_t>(num) <= nd) acc[static_cast<std::size_t>(num - 1)] += v;
      };
      const auto last = static_cast<std::size_t>(N - 1);
      // The populations add up to 1, so the last one is not free: raising another lowers it by the
      // same amount. Each derivative is therefore the domain's own intensity less that of the
      // last. With 80 for domain d and 50 for the last one the entry is 30. In a chiral set the
      // last population is the second chirality of domain N.
      if (chiral) {
        for (int d = 0; d < N; ++d) {
          put(number(d, 0), dv.plus[static_cast<std::size_t>(d)] - dv.minus[last]);
          put(number(d, 1), dv.minus[static_cast<std::size_t>(d)] - dv.minus[last]);
        }
      } else {
        for (int d = 0; d + 1 < N; ++d) put(number(d, 0), dv.plus[static_cast<std::size_t>(d)] - dv.plus[last]);
      }
    }
  }
  // The sums are added to DERIV, not assigned, because for a fundamental reflection of a +-10
  // phase it already holds the nuclear derivatives.
  auto& D = job::Job().Arrays.DERIV;
  for (std::size_t j = 0; j < nd; ++j) D(j) += static_cast<float>(acc[j]);
  return F2;
}

// The domain line of the first cycle on the _mdom.hkl unit.
void domain_line(int n, const std::array<float, 3>& H, float mag, const Domain_Values& dv, int N, bool chiral) {
  constexpr int kDomainUnit = 30;
  if (N == 0 || job::Pattern(n).Hkl != 10 || job::Job().Cycle.Cycle_Number != 1) return;
  std::vector<float> values{mag};
  for (int d = 0; d < N; ++d) values.push_back(dv.plus[static_cast<std::size_t>(d)]);
  if (chiral)
    for (int d = 0; d < N; ++d) values.push_back(dv.minus[static_cast<std::size_t>(d)]);
  std::size_t k = 0;
  // Each record repeats the indices and takes at most 48 values, so 49 values would give a second
  // record holding one. The list always has at least the total, so at least one record is written.
  do {
    std::string line;
    for (float h : H) tavelox::textio::put_f(line, h, 7, 2);
    for (int m = 0; m < 48 && k < values.size(); ++m, ++k) tavelox::textio::put_f(line, values[k], 10, 4);
    tavelox::textio::write_record(kDomainUnit, line);
  } while (k < values.size());
}

// F^2 with the magnetic part (has_mag false when the entry is left as it is).
float reflection_intensity(int n, int b, int ph, int nsym, int nat, int offset, int cen, const std::array<int, 3>& hkl,
                           const std::array<float, 3>& H, float s2, int kv, std::size_t nd, float& mag, bool& has_mag) {
  const job::Phase_Control& pc = job::Phase(ph);
  float F2 = 0.0f;
  mag = 0.0f;
  has_mag = false;
  Domain_Values dv;
  int N = 0;
  bool chiral = false;
  switch (pc.Jbt) {
    case 0: scattering::Nuclear_SF_Crystal(n, b, ph, nsym, nat, offset, cen, H, s2, F2); break;
    case 4: Nuclear_SF_Rigid_Body(n, b, ph, nsym, nat, offset, cen, H, s2, F2); break;
    case 6:
    case -6: scattering::Nuclear_SF_Symmetry_Modes(n, b, ph, nsym, nat, offset, cen, H, s2, F2); break;
    case 5:
    case -5:
      scattering::Magnetic_SF_User(n, b, ph, nsym, nat, offset, cen, hkl, H, s2, F2, kv);
      mag = F2;
      has_mag = true;
      break;
    case 1:
    case -1:
      F2 = magnetic_intensity(n, b, ph, nsym, nat, offset, cen, H, s2, kv, true, nd, dv, N, chiral);
      mag = F2;
      has_mag = true;
      break;
    // In these phases a satellite (kv not 0) is purely magnetic, while a fundamental reflection
    // gets the nuclear intensity first and the magnetic one on top, if the phase has one. The
    // derivatives of both parts add up in DERIV in the same way.
    case 10:
    case -10:
      if (kv != 0) {
        F2 = magnetic_intensity(n, b, ph, nsym, nat, offset, cen, H, s2, kv, true, nd, dv, N, chiral);
        mag = F2;
        has_mag = true;
      } else {
        scattering::Nuclear_SF_Crystal(n, b, ph, nsym, nat, offset, cen, H, s2, F2);
        if ((pc.MagMat > 0 && pc.Nvk == 0) || pc.Mag_Label != 0) {
          mag = magnetic_intensity(n, b, ph, nsym, nat, offset, cen, H, s2, kv, false, nd, dv, N, chiral);
          has_mag = true;
          F2 += mag;
        }
      }
      break;
    default: F2 = 0.0f; break;  // no structure factor for this kind (profile matching): nothing calculated
  }
  domain_line(n, H, mag, dv, N, chiral);
  return F2;
}

// The least-squares step of a position with the group state.
struct Group {
  double G = 0.0;
  std::vector<double>* A = nullptr;
  std::size_t nd = 0;
  void clear() {
    G = 0.0;
    std::fill(A->begin(), A->begin() + static_cast<std::ptrdiff_t>(nd), 0.0);
  }
};

// Closes an observation group or carries it on. The caller has already added the row's calculated
// intensity to G and its derivatives to A. Rows must come in file order, since a group is made of
// consecutive rows.
void least_squares_step(int n, int i, int ph, Group& g, Normal_Block& block) {
  auto& a = job::Job().Arrays;
  const job::Pattern_Control& pc = job::Pattern(n);
  const job::Phase_Pattern_Control& pp = job::Phase_Pattern(ph, n);
  const std::size_t ri = Row_Index(i, n);
  const double Y = a.FOBS(ri), sig = a.SIGM(ri);
  if (Y < pp.Rmub * sig) {
    // A negative observation leaves G and A standing, so they pass into the next row. A weak but
    // non-negative one ends the group unused. If calculated values 30 and 60 belong to
    // observations -1 and 100, the second row is compared with G = 90, giving a difference of 10.
    if (Y >= 0.0) g.clear();
    return;
  }
  const double delta = Y - g.G;
  double v = sig * sig, f = 1.0;
  if (pc.Iwg == 1) {
    v = pp.Mean_Variance_Int;
  } else if (pc.Iwg == 2) {
    // The mean takes the calculated value twice and the observed once, which makes the weight less
    // sensitive to errors of the observation. For G = 90 and Y = 120 it is 100, and the variance
    // grows by 0.01 x 100^2 = 100.
    const double Gm = (2.0 * g.G + Y) / 3.0;
    v = sig * sig + 0.01 * Gm * Gm;
  } else if (pc.Iwg == 3) {
    const auto& w = a.WGHT.allocated() && a.WGHT.size() >= static_cast<std::size_t>(n)
                        ? a.WGHT(static_cast<std::size_t>(n - 1)).Values
                        : job::Weight_Record{}.Values;
    const double s = REFS(i, 4, n);
    // Near zero the factor must stay 1: the first formula at w[2] = 0 would give f = 0 and remove
    // every observation. With s = 0.5, w[2] = -2 gives 1 - exp(-0.5) = 0.39 and w[2] = 2 gives
    // exp(0.5) = 1.65.
    if (w[2] < -1.0e-4f) f = 1.0 - std::exp(w[2] * s * s);
    else if (w[2] > 1.0e-4f) f = std::exp(w[2] * s * s);
    // w[5] sets the share of the observed value in the mean: 1 uses Y alone, 0 the calculated sum
    // alone.
    const double Gm = w[5] * Y + (1.0 - w[5]) * g.G;
    v = sig * sig + w[3] + w[4] * s + (w[0] * Gm) * (w[0] * Gm) + w[1] * Gm;
  }
  // Scaled by the last chi2 only once one is defined (an undefined chi2 is held as 0).
  if (pp.Rmuc > 0.9f && pp.Chi2_Intens > 0.0f) v *= pp.Chi2_Intens;
  // The floor keeps the division below finite when sigma is zero or the weighting terms cancel or
  // turn negative.
  v = std::max(v, 1.0e-10);
  const double w = f * pp.Rmua * pc.W_PAT / v;
  block.add(std::span<const double>(g.A->data(), g.nd), w, delta);
  // The next row starts a new group; without this its sum would still contain the intensities just
  // used.
  g.clear();
}

// RJAC (upper triangle) and VX get the block's sums.
void add_to_normal_equations(Normal_Block& block) {
  // Rows still held in an unfilled block must enter the matrix before it is read.
  block.flush();
  auto& a = job::Job().Arrays;
  const int np = block.size();
  if (np == 0 || !a.RJAC.allocated() || !a.VX.allocated()) return;
  // The block may be larger than the job's arrays, so the copied range is cut to what they hold.
  // The rows of C are still np apart, which is why the stride is kept separately from n.
  const std::size_t n = static_cast<std::size_t>(std::min<int>(np, static_cast<int>(std::min(a.RJAC.extent(0), a.VX.size()))));
  const std::size_t stride = static_cast<std::size_t>(np);
  const auto& C = block.matrix();
  const auto& V = block.vector();
  for (std::size_t r = 0; r < n; ++r) {
    a.VX(r) += static_cast<float>(V[r]);
    // Only entries with column >= row are passed on, since the block's lower triangle holds
    // incomplete sums. Adding instead of assigning keeps what is already in the normal equations.
    for (std::size_t c = r; c < n; ++c) a.RJAC(r, c) += static_cast<float>(C[r * stride + c]);
  }
}

void copy_row_outputs(int n, int from, int to, bool magnetic) {
  // Nothing is copied when the row is itself the one that was calculated, or when the reflection
  // has no such row (0).
  if (from == to || from < 1) return;
  auto& a = job::Job().Arrays;
  const std::size_t f = Row_Index(from, n), t = Row_Index(to, n);
  a.ASFA(t) = a.ASFA(f);
  a.BSFA(t) = a.BSFA(f);
  a.FHASEN(t) = a.FHASEN(f);
  if (magnetic) job::Store_Reflection_Magnetic(to, n, job::Reflection_Magnetic(from, n));
}

bool any_contribution(int ph, int n) {
  return std::abs(job::Phase_Pattern(ph, n).Irf) == 4 || job::Job().Control.Cry == 4;
}

}  // namespace

void Laue_Reflection_Intensity(int n, int b, int ph, int nsym, int nat, int offset, int cen,
                               const std::array<int, 3>& hkl, const std::array<float, 3>& H, float s2, float& F2,
                               int kv) {
  float mag = 0.0f;
  bool has = false;
  const auto& D = job::Job().Arrays.DERIV;
  // The derivatives are added to DERIV, so the caller has to clear it for each reflection. Row b
  // receives the magnetic part only when the phase's kind produced one; otherwise its stored value
  // stays as it was.
  F2 = reflection_intensity(n, b, ph, nsym, nat, offset, cen, hkl, H, s2, kv, D.allocated() ? D.size() : 0, mag, has);
  if (has) job::Store_Reflection_Magnetic(b, n, mag);
}

// Works in two stages per phase: F^2 and its derivatives once for each measured generated
// reflection, then every observation from these stored results. Equivalent observations, or the
// same reflection at several wavelengths, thus share one structure-factor calculation and differ
// only in correction and scale.
void Laue_Intensities_Calc(int n, int npar) {
  job::Job_Data& j = job::Job();
  auto& a = j.Arrays;
  if (n < 1 || n > job::kMaxPatterns || !a.FF.allocated() || a.FF.extent(1) < static_cast<std::size_t>(n)) return;
  const int max_refl = j.Sizes.MaxREFLX;
  // 1.
  for (int i = 1; i <= max_refl; ++i) a.FF(Row_Index(i, n)) = 0.0f;
  detail::Laue_State& st = detail::laue_state();
  Laue_Tables_Type& t = st.Tables;
  const std::size_t nd = deriv_size(npar);
  Normal_Block& block = st.Block;
  // One block serves all phases of the pattern and is added to the normal equations once, after
  // the phase loop.
  block.start(static_cast<int>(nd));
  st.A.assign(nd, 0.0);
  std::vector<float> cache;
  std::vector<int> rep, slot;
  const int nph = std::clamp(j.Control.Nph, 0, job::kMaxPhases);
  for (int ph = 1; ph <= nph; ++ph) {
    const int Ngen = t.Laue_Ref_Count[static_cast<std::size_t>(ph - 1)];
    const int k = detail::laue_column(ph);
    if (job::Phase_Pattern(ph, n).Contribution != 1 || Ngen <= 0 || k == 0) continue;
    const job::Phase_Control& pc = job::Phase(ph);
    const int b0 = Integrated_Block_Offset(ph, n);
    const int first = b0 + 1, last = b0 + std::max(0, Nrefl_Int(ph, n));
    const int off = atom_offset(ph);
    // The first observation row of each generated reflection holds its outputs.
    rep.assign(static_cast<std::size_t>(Ngen) + 1, 0);
    // The rows of a block run backwards: the highest number is the first observation of the file.
    // Going down from last and keeping the first hit gives each reflection its earliest
    // observation.
    for (int i = last; i >= first; --i) {
      const int g = Laue_Observation_Link(i, n);
      if (g >= 1 && g <= Ngen && rep[static_cast<std::size_t>(g)] == 0) rep[static_cast<std::size_t>(g)] = i;
    }
    // The derivative cache holds the measured reflections only.
    slot.assign(static_cast<std::size_t>(Ngen) + 1, -1);
    // Measured reflections get consecutive slots, so the cache needs used x nd values, not Ngen x
    // nd. Flags 1, 0, 1 give slots 0, -1, 1, and -1 marks a reflection that is not calculated.
    int used = 0;
    for (int b = 1; b <= Ngen; ++b)
      if (t.Laue_Ref_Flag[t.at(b, k)] != 0) slot[static_cast<std::size_t>(b)] = used++;
    cache.assign(static_cast<std::size_t>(used) * nd, 0.0f);
    // 2.3 Reflections without a row here first (their outputs go to a row that is rewritten afterwards).
    for (int pass = 0; pass < 2; ++pass) {
      for (int b = 1; b <= Ngen; ++b) {
        const int sl = slot[static_cast<std::size_t>(b)];
        const int r = rep[static_cast<std::size_t>(b)];
        // Pass 0 takes the reflections without a row, pass 1 those with one. In the reverse order
        // a reflection without a row would overwrite the finished outputs of the row it borrows.
        if (sl < 0 || (pass == 0) != (r == 0)) continue;
        const auto& h = t.Laue_Hkl[t.at(b, k)];
        const int kv = std::clamp(t.Laue_Ref_Link[t.at(b, k)], 0, codes::kMaxVectors);
        std::array<float, 3> H{static_cast<float>(h[0]), static_cast<float>(h[1]), static_cast<float>(h[2])};
        // A satellite lies at the integer indices plus its propagation vector. The vector's
        // current value is read on each call, so a changed vector is followed.
        if (kv != 0)
          for (std::size_t m = 0; m < 3; ++m) H[m] += codes::Vector(ph, kv).K[m].Value;
        const float s = t.Laue_S[t.at(b, k)];
        clear_deriv(nd);
        float F2 = 0.0f, mag = 0.0f;
        bool has = false;
        F2 = reflection_intensity(n, r != 0 ? r : first, ph, pc.Nsym, pc.Nat, off, pc.Cen, h, H, s * s, kv, nd, mag, has);
        if (has && r != 0) job::Store_Reflection_Magnetic(r, n, mag);
        // DERIV is cleared before each reflection, so the slot holds the plain derivatives of F^2
        // of this reflection alone, before any correction or scale.
        std::copy(a.DERIV.data(), a.DERIV.data() + nd, cache.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(sl) * nd));
        t.Laue_Ref_Work[t.at(b, k)] = F2;
      }
    }
    // 2.4 Observations in file order.
    Group grp{0.0, &st.A, nd};
    grp.clear();
    int c = 0;
    Laue_Correction_Lists_Type& lists = st.Lists;
    lists.ensure(static_cast<std::size_t>(std::max(0, last - first + 1)));
    for (int i = last; i >= first; --i) {
      clear_deriv(nd);
      const int g = Laue_Observation_Link(i, n);
      if (g < 1 || g > Ngen || slot[static_cast<std::size_t>(g)] < 0) continue;
      const std::size_t ri = Row_Index(i, n);
      double Ical = 0.0;
      // A row with code 0 is not calculated. It still goes through the least-squares step, where a
      // row that stands alone has A = 0 and so adds only zeros to the sums.
      if (a.ICOD(ri) == 0) {
        a.FF(ri) = 0.0f;
        a.CORR(ri) = 1.0f;
      } else {
        ++c;
        const int sslot = Laue_Scale_Index_Table(std::abs(a.ICOD(ri)));
        const auto& sc = j.Phase_Parameters.slot(ph, n, sslot);
        const float lam = REFS(i, 5, n);
        lists.Wavelength[static_cast<std::size_t>(c - 1)] = lam;
        const auto& h = t.Laue_Hkl[t.at(g, k)];
        const int kv = std::clamp(t.Laue_Ref_Link[t.at(g, k)], 0, codes::kMaxVectors);
        std::array<float, 3> H{static_cast<float>(h[0]), static_cast<float>(h[1]), static_cast<float>(h[2])};
        if (kv != 0)
          for (std::size_t m = 0; m < 3; ++m) H[m] += codes::Vector(ph, kv).K[m].Value;
        const float s = t.Laue_S[t.at(g, k)];
        const float F2 = t.Laue_Ref_Work[t.at(g, k)];
        const float* row = cache.data() + static_cast<std::size_t>(slot[static_cast<std::size_t>(g)]) * nd;
        // From here DERIV holds logarithmic derivatives, so those of the correction factors and
        // the scale can simply be added. For a tiny F^2 the division is left out and the entries
        // remain zero.
        if (F2 >= 1.0e-10f) {
          const float inv = 1.0f / F2;
          for (std::size_t m = 0; m < nd; ++m) a.DERIV(m) = row[m] * inv;
        }
        Laue_Corrections(n, i, ph, H, s, lam, F2, c);
        Ical = static_cast<double>(a.CORR(ri)) * sc.Value * F2;
        // The logarithmic derivative of a scale is 1 over its value, times the multiplier of its
        // code. The guard avoids dividing by a scale of zero.
        if (sc.Number != 0) add_deriv(sc.Number, sc.Value < 1.0e-15f ? 0.0f : sc.Multiplier / sc.Value);
        // Multiplying by the calculated intensity turns the logarithmic derivatives back into
        // ordinary ones. With F^2 = 50 and dF^2/dp = 5 the entry is 0.1; at an intensity of 200
        // this gives 20.
        for (std::size_t m = 0; m < nd; ++m) st.A[m] += static_cast<double>(a.DERIV(m)) * Ical;
        a.FF(ri) = F2;
        // Only the first observation's row received the amplitudes and phase during the
        // calculation; the other observations of the reflection take them from it.
        copy_row_outputs(n, rep[static_cast<std::size_t>(g)], i, pc.Jbt != 0 && pc.Jbt != 4 && std::abs(pc.Jbt) != 6);
      }
      grp.G += Ical;
      least_squares_step(n, i, ph, grp, block);
    }
    // The count is replaced for every phase treated, and the entries restart at 1, so the lists
    // describe one phase at a time.
    lists.Count = c;
  }
  add_to_normal_equations(block);
  Write_Extinction_Warning();
}

namespace {

// Population of domain d (1..24) of phase ph in pattern n with its number
// and the multiplier of its code (the derivative entry is the multiplier
// times the derivative by the population).
struct Population {
  float value = 1.0f;
  int number = 0;
  float multiplier = 0.0f;
};
Population population(int ph, int n, int d) {
  const int N = job::Phase(ph).N_Domains;
  if (N <= 0) return {};  // a phase without domains: one population of 1
  auto& P = job::Job().Phase_Parameters;
  // The last population is what the others leave: 0.5 and 0.3 give 0.2 for the third of three
  // domains. It has no parameter number, so the caller must pass its derivative on to the others.
  if (d == N) {
    float s = 0.0f;
    for (int q = 1; q < N; ++q) s += P.slot(ph, n, Laue_Scale_Index_Table(q + 1)).Value;
    return {1.0f - s, 0, 0.0f};
  }
  if (d < 1 || d > 23) return {};
  // Domain d is kept in scale slot d + 1, because the first slot holds the overall scale.
  const auto& sl = P.slot(ph, n, Laue_Scale_Index_Table(d + 1));
  return {sl.Value, sl.Number, sl.Multiplier};
}

struct Row_Geometry {
  std::array<int, 3> hkl{};
  std::array<float, 3> H{};
  float s2 = 0.0f;
  int kv = 0;
};

Row_Geometry row_geometry(int n, int i, int ph) {
  auto& a = job::Job().Arrays;
  const std::size_t ri = Row_Index(i, n);
  Row_Geometry r;
  // Indices and vector number are taken from the row's own codes, so this path needs neither the
  // generated tables nor the observation links.
  r.kv = std::clamp(a.IHKL(ri), 0, codes::kMaxVectors);
  r.hkl = Decode_Reflection_Code(a.IREFS(ri)).H;
  for (std::size_t m = 0; m < 3; ++m) {
    r.H[m] = static_cast<float>(r.hkl[m]);
    if (r.kv != 0) r.H[m] += codes::Vector(ph, r.kv).K[m].Value;
  }
  auto& P = job::Job().Phase_Parameters;
  std::array<float, 6> c{};
  for (int m = 0; m < 6; ++m) c[static_cast<std::size_t>(m)] = P.slot(ph, n, 6 + m).Value;
  const auto& H = r.H;
  // The six cell slots are the coefficients of 1/d^2, and (sin theta/lambda)^2 is a quarter of
  // that. The mixed terms appear once each, so their coefficients include the factor 2. With the
  // first coefficient 0.01, reflection (2 0 0) gives 0.25 x 0.04 = 0.01, that is s = 0.1.
  r.s2 = 0.25f * (c[0] * H[0] * H[0] + c[1] * H[1] * H[1] + c[2] * H[2] * H[2] + c[3] * H[1] * H[2] + c[4] * H[0] * H[2] +
                  c[5] * H[0] * H[1]);
  return r;
}

}  // namespace

// Calculates F^2 anew for each observation, without the cache of Laue_Intensities_Calc. The code
// of a row selects a domain here, and its intensity is overall scale x population x F^2 x CORR.
// DERIV holds ordinary derivatives, not logarithmic ones.
void Laue_Intensities_Calc_Domains(int n, int npar) {
  job::Job_Data& j = job::Job();
  auto& a = j.Arrays;
  if (n < 1 || n > job::kMaxPatterns || !a.FF.allocated() || a.FF.extent(1) < static_cast<std::size_t>(n)) return;
  detail::Laue_State& st = detail::laue_state();
  const std::size_t nd = deriv_size(npar);
  Normal_Block& block = st.Block;
  block.start(static_cast<int>(nd));
  st.A.assign(nd, 0.0);
  const int nph = std::clamp(j.Control.Nph, 0, job::kMaxPhases);
  for (int ph = 1; ph <= nph; ++ph) {
    if (!any_contribution(ph, n)) continue;
    const job::Phase_Control& pc = job::Phase(ph);
    const int b0 = Integrated_Block_Offset(ph, n);
    const int first = b0 + 1, last = b0 + std::max(0, Nrefl_Int(ph, n));
    const int off = atom_offset(ph);
    const auto& sc1 = j.Phase_Parameters.slot(ph, n, job::phase_slot::kScale1);
    const int N = pc.N_Domains;
    Group grp{0.0, &st.A, nd};
    grp.clear();
    for (int i = last; i >= first; --i) {
      const std::size_t ri = Row_Index(i, n);
      const Row_Geometry r = row_geometry(n, i, ph);
      clear_deriv(nd);
      double Ical = 0.0;
      if (a.ICOD(ri) == 0) {
        a.FF(ri) = 0.0f;
        a.CORR(ri) = 1.0f;
      } else {
        float F2 = 0.0f;
        Laue_Reflection_Intensity(n, i, ph, pc.Nsym, pc.Nat, off, pc.Cen, r.hkl, r.H, r.s2, F2, r.kv);
        a.FF(ri) = F2;
        const int d = std::abs(a.ICOD(ri));
        const Population pop = population(ph, n, d);
        const float p = pop.value;
        const float sp = sc1.Value * p;
        // The observation's own wavelength (no Laue reader sets the phase's).
        Extinction_Correction(n, i, ph, r.H, r.s2, REFS(i, 5, n));
        // Scaling comes before the scale and population entries are added, because those already
        // are complete derivatives apart from CORR. Added earlier, they would be multiplied by sp
        // as well.
        for (std::size_t m = 0; m < nd; ++m) a.DERIV(m) *= sp;
        if (sc1.Number >= 1 && static_cast<std::size_t>(sc1.Number) <= nd)
          a.DERIV(static_cast<std::size_t>(sc1.Number - 1)) += sc1.Multiplier * p * F2;
        if (N > 0) {
          // For the last domain the population is 1 minus the others, so each of the others gets
          // the negative derivative. For the remaining domains only their own population counts.
          if (d == N) {
            for (int q = 1; q < N; ++q) {
              const Population other = population(ph, n, q);
              add_deriv(other.number, -other.multiplier * F2 * sc1.Value);
            }
          } else {
            add_deriv(pop.number, pop.multiplier * F2 * sc1.Value);
          }
        }
        const float corr = a.CORR(ri);
        // CORR is applied last, to all entries alike. The extinction entries were stored divided
        // by it, so this product completes them.
        for (std::size_t m = 0; m < nd; ++m) st.A[m] += static_cast<double>(a.DERIV(m)) * corr;
        Ical = static_cast<double>(sp) * F2 * corr;
      }
      grp.G += Ical;
      least_squares_step(n, i, ph, grp, block);
    }
  }
  add_to_normal_equations(block);
  Write_Extinction_Warning();
}

// Sums observed and calculated intensities with the same grouping as the least-squares step, but
// without weights. It overwrites FF and CORR of the calculated rows and uses DERIV as scratch
// space.
void Laue_Scale_Estimate(int n, std::span<float> ratio) {
  job::Job_Data& j = job::Job();
  auto& a = j.Arrays;
  if (n < 1 || n > job::kMaxPatterns || !a.FF.allocated() || a.FF.extent(1) < static_cast<std::size_t>(n)) return;
  const std::size_t nd = a.DERIV.allocated() ? a.DERIV.size() : 0;
  const int nph = std::clamp(j.Control.Nph, 0, job::kMaxPhases);
  for (int ph = 1; ph <= nph; ++ph) {
    if (!any_contribution(ph, n)) continue;
    const job::Phase_Control& pc = job::Phase(ph);
    const job::Phase_Pattern_Control& pp = job::Phase_Pattern(ph, n);
    const int b0 = Integrated_Block_Offset(ph, n);
    const int first = b0 + 1, last = b0 + std::max(0, Nrefl_Int(ph, n));
    const int off = atom_offset(ph);
    double G = 0.0, O = 0.0, E = 0.0;
    for (int i = last; i >= first; --i) {
      const std::size_t ri = Row_Index(i, n);
      double Ical = 0.0;
      if (a.ICOD(ri) != 0) {
        const Row_Geometry r = row_geometry(n, i, ph);
        clear_deriv(nd);
        float F2 = 0.0f;
        Laue_Reflection_Intensity(n, i, ph, pc.Nsym, pc.Nat, off, pc.Cen, r.hkl, r.H, r.s2, F2, r.kv);
        a.FF(ri) = F2;
        const float scale = j.Phase_Parameters.slot(ph, n, Laue_Scale_Index_Table(std::abs(a.ICOD(ri)))).Value;
        Extinction_Correction(n, i, ph, r.H, r.s2, REFS(i, 5, n));
        Ical = static_cast<double>(scale) * F2 * a.CORR(ri);
      }
      G += Ical;
      const double Y = a.FOBS(ri);
      if (Y < pp.Rmub * a.SIGM(ri)) {
        // Same rule as in the least-squares step: a negative value carries G to the next row, a
        // weak non-negative one discards it. Neither enters the totals, so O and E cover the same
        // groups.
        if (Y >= 0.0) G = 0.0;
        continue;
      }
      O += Y;
      E += G;
      G = 0.0;
    }
    // With observed 300 and calculated 150 the ratio is 2. A calculated total that is not positive
    // gives 0. Entries of phases that were skipped are not written.
    if (static_cast<std::size_t>(ph) <= ratio.size())
      ratio[static_cast<std::size_t>(ph - 1)] = E > 0.0 ? static_cast<float>(O / E) : 0.0f;
  }
  // The structure-factor and extinction calls leave derivatives behind that no one uses here; they
  // are cleared so that later additions start from zero.
  clear_deriv(nd);
  Write_Extinction_Warning();
}

}  // namespace refine::reflections
