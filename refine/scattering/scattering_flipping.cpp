// Flipping ratios R = I+/I- of polarised-neutron single-crystal data with
// aspherical magnetic form factors: nuclear and magnetic structure factors
// of one reflection, the two intensities with the beam polarisations and
// optional extinction (isotropic, two secondary models, anisotropic), and
// the derivatives of R by the scale factors, the extinction parameters and
// the form-factor columns 19..64, each times its multiplier. Spin density
// of an image atom under (R, t) is the atom's density turned by the
// Cartesian rotation of R: its form factor is taken at M_loc R_c^T u.
#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstddef>
#include <string_view>
#include <vector>

#include "foundations/messages.h"
#include "refine/codes/codes.h"
#include "refine/codes/codes_areas.h"
#include "refine/data/data_corrections.h"
#include "refine/scattering/scattering.h"
#include "refine/scattering/scattering_internal.h"
#include "refine/scattering/scattering_magnetic.h"

namespace refine::scattering {
namespace {

using Cplx = std::complex<double>;
constexpr double kTwoPi = 6.283185307179586;
// Local index c stands for atom column 19 + c, so c = 0..45 covers 19..64; idx(kFirstColumn + c)
// is its place in the zero-based arrays.
constexpr int kFirstColumn = 19;
constexpr int kColumns = 46;  // 19..64

// The argument must be at least 1: a 0 would wrap to a huge unsigned index.
std::size_t idx(int one_based) noexcept { return static_cast<std::size_t>(one_based - 1); }

// State that outlives a call. structure_sums fills dsum and kind, and Magnetic_SF_Multipoles reads
// them back afterwards, so calls that form derivatives must not overlap.
struct Flipping_State {
  bool nuclear_from_file = false;
  std::array<int, job::kMaxPatterns> scale_box_cycle{};
  std::array<int, job::kMaxPatterns> zero_box_cycle{};
  // Per-atom derivative sums of one call (kept allocated between calls).
  std::vector<std::array<Cplx, kColumns>> dsum;
  std::vector<int> kind;  // 0 none, 1 MPOL, 2 multipole
  Flipping_State() {
    // Starting at -1 lets a cycle numbered 0 still show its box.
    scale_box_cycle.fill(-1);
    zero_box_cycle.fill(-1);
  }
};
Flipping_State& state() noexcept {
  static Flipping_State s;
  return s;
}

// A box once per pattern and cycle.
void box_once(std::array<int, job::kMaxPatterns>& seen, int pattern, std::string_view text) {
  const int cycle = job::Job().Cycle.Cycle_Number;
  int& last = seen[idx(pattern)];
  if (last == cycle) return;
  // The cycle is noted before the message goes out. Callers go on with a fallback after it: scale
  // 0 in one case, R = 1 in the other.
  last = cycle;
  tavelox::messages::Error_Stop_Message(text);
}

// Compares the first four characters, so k must have exactly four; a longer species text that
// begins with k also matches.
bool keyword_is(const job::Atom_Record& a, std::string_view k) noexcept { return a.Species.view().substr(0, 4) == k; }

bool multipole_keyword(const job::Atom_Record& a) noexcept {
  for (const std::string_view k : {"DIPO", "QUAD", "HXAP", "OCTU", "DISP", "MULT"})
    if (keyword_is(a, k)) return true;
  return false;
}

// One-based access to a reflection-by-pattern array. An unallocated array or an index outside it
// gives a null pointer, which callers take as "skip the store" or replace through value_or.
template <class A>
float* entry2(A& a, int r, int n) noexcept {
  if (!a.allocated() || r < 1 || n < 1) return nullptr;
  const auto i = static_cast<std::size_t>(r - 1), p = static_cast<std::size_t>(n - 1);
  if (i >= a.extent(0) || p >= a.extent(1)) return nullptr;
  return &a(i, p);
}
// Same contract as entry2 with a column in the middle. The column has no lower test of its own,
// but a 0 would wrap and fail the extent test.
float* refs(int r, int column, int n) noexcept {
  auto& a = job::Job().Arrays.REFS;
  if (!a.allocated() || r < 1 || n < 1) return nullptr;
  const auto i = static_cast<std::size_t>(r - 1), c = static_cast<std::size_t>(column - 1),
             p = static_cast<std::size_t>(n - 1);
  if (i >= a.extent(0) || c >= a.extent(1) || p >= a.extent(2)) return nullptr;
  return &a(i, c, p);
}
float value_or(const float* p, float v) noexcept { return p != nullptr ? *p : v; }

// Phase of a structure factor, 0 <= phi < 2 pi; centric: 0 or pi.
float sf_phase(Cplx f, int centric) noexcept {
  // With a centre the sum is real, so its sign alone decides between 0 and pi.
  if (centric != 1) return f.real() >= 0.0 ? 0.0f : static_cast<float>(kTwoPi / 2);
  const double m2 = std::norm(f);
  double alpha = 0.0;
  // Below a squared modulus of 1e-5 the angle is taken as 0, which avoids dividing by almost
  // nothing; the clamp keeps rounding from pushing asin outside its domain. The quadrant follows
  // from the sign of the real part: -1 + i gives alpha = pi/4 and phi = 3 pi/4, while 1 - i gives
  // -pi/4 and so 7 pi/4.
  if (m2 >= 1.0e-5) alpha = std::asin(std::clamp(f.imag() / std::sqrt(m2), -1.0, 1.0));
  double phi = f.real() < 0.0 ? kTwoPi / 2 - alpha : alpha;
  if (phi < 0.0) phi += kTwoPi;
  if (phi >= kTwoPi) phi -= kTwoPi;
  return static_cast<float>(phi);
}

struct Sums {
  Cplx fn{}, fm{};
};

// The sums of steps 1..4 over the atoms: F_N (unless skipped) and F_M, and
// with derivatives the per-atom sums of the form-factor columns.
Sums structure_sums(int n, int p, int nsym, int nat, int offset, int centric, const std::array<float, 3>& h, float s2,
                    bool nuclear, bool magnetic_only, bool derivs) {
  Sums out;
  auto& st = state();
  const auto& areas = codes::Phase_Areas(p);
  const auto& ops = areas.Space_Group.Ops;
  const auto& cell = areas.Cell;
  // The counts come from the caller. Clamping them keeps the operator index inside ops and the
  // atom number offset + ia + 1 at or below kMaxAtoms.
  nsym = std::clamp(nsym, 0, static_cast<int>(ops.size()));
  offset = std::clamp(offset, 0, job::kMaxAtoms);
  nat = std::clamp(nat, 0, job::kMaxAtoms - offset);
  if (derivs) {
    // The stores grow but do not shrink, so entries past nat may belong to an earlier call;
    // readers must stop at nat.
    if (st.dsum.size() < static_cast<std::size_t>(nat)) st.dsum.resize(static_cast<std::size_t>(nat));
    if (st.kind.size() < static_cast<std::size_t>(nat)) st.kind.resize(static_cast<std::size_t>(nat));
  }
  const auto& species = job::Species_Table(n);
  // Cartesian reciprocal vector u = Orth_Cr^T h, and Cr_Orth^T u once.
  std::array<float, 3> u{}, w{};
  for (std::size_t i = 0; i < 3; ++i)
    u[i] = cell.Orth_Cr_cel[0][i] * h[0] + cell.Orth_Cr_cel[1][i] * h[1] + cell.Orth_Cr_cel[2][i] * h[2];
  for (std::size_t i = 0; i < 3; ++i)
    w[i] = cell.Cr_Orth_cel[0][i] * u[0] + cell.Cr_Orth_cel[1][i] * u[1] + cell.Cr_Orth_cel[2][i] * u[2];
  std::array<float, kFormFactorColumns> dr{}, di{};
  for (int ia = 0; ia < nat; ++ia) {
    const int g = offset + ia + 1;
    auto& a = job::Atom(g);
    // A negative species number marks an object, and its magnitude is the species row. Ordinary
    // atoms add to F_N but have no magnetic part here.
    const int sigma = species.Atom_Species[idx(g)];
    const int mu = species.Atom_Magnetic_Species[idx(g)];
    const double T = std::exp(-static_cast<double>(s2) * a.P[job::atom_index::kBiso]);
    const double occ = a.P[job::atom_index::kOcc];
    const bool object = sigma < 0;
    // This jump also skips the writes to kind and dsum. That is harmless because the one caller
    // that sets magnetic_only asks for no derivatives; combining the two would leave old entries
    // in place.
    if (magnetic_only && !object) continue;
    float bre = 0.0f, bim = 0.0f;
    // A row outside the species table gives a zero factor, and the atom then drops out of F_N.
    detail::species_factor<float>(n, p, object ? -sigma : sigma, s2, bre, bim);
    const Cplx b(bre, bim);
    int kind = 0;  // 0 no magnetic part, 1 MPOL, 2 multipole, 3 other object (f = 0)
    Cplx M(0.0, 0.0);
    std::array<Cplx, kColumns> dM{};
    if (object) {
      if (keyword_is(a, "MPOL")) {
        kind = 1;
        float mr = 0.0f, mi = 0.0f;
        // This form factor depends on s2 and not on the direction, so one evaluation serves all
        // operators and multiplies the finished phase sum after the loop. A multipole factor
        // depends on direction and is evaluated inside the loop, with M left at 1.
        Magnetic_Form_Factor_Jl(n, -mu, g, s2, mr, mi, derivs ? std::span<float>(dr) : std::span<float>{},
                                derivs ? std::span<float>(di) : std::span<float>{});
        M = Cplx(mr, mi);
        if (derivs)
          for (int c = 0; c < kColumns; ++c) dM[static_cast<std::size_t>(c)] = Cplx(dr[idx(kFirstColumn + c)], di[idx(kFirstColumn + c)]);
      } else {
        kind = multipole_keyword(a) ? 2 : 3;
        M = Cplx(1.0, 0.0);
      }
    }
    static constexpr Local_Matrix kUnit{{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};
    const int record = Multipole_Atom_Index(g);
    // An atom without a multipole record keeps the unit matrix, so its local axes are the
    // Cartesian ones.
    const Local_Matrix& loc = record == 0 ? kUnit : Multipole_Atom_Table().Rotation[idx(record)];
    Cplx sn(0.0, 0.0), sm(0.0, 0.0);
    std::array<Cplx, kColumns> ds{};
    const bool beta = a.P[job::atom_index::kBeta11] != 0.0f || a.P[job::atom_index::kBeta22] != 0.0f ||
                      a.P[job::atom_index::kBeta33] != 0.0f || a.P[job::atom_index::kBeta12] != 0.0f ||
                      a.P[job::atom_index::kBeta13] != 0.0f || a.P[job::atom_index::kBeta23] != 0.0f;
    for (int s = 0; s < nsym; ++s) {
      const auto& op = ops[static_cast<std::size_t>(s)];
      std::array<float, 3> hp{};
      // Row vector h times R. Turning the indices once per operator lets the phase and the
      // anisotropic exponent use the atom's own x and betas instead of transformed ones.
      for (std::size_t j = 0; j < 3; ++j)
        hp[j] = h[0] * static_cast<float>(op.Rot[0][j]) + h[1] * static_cast<float>(op.Rot[1][j]) +
                h[2] * static_cast<float>(op.Rot[2][j]);
      const double phi = kTwoPi * (double(hp[0]) * a.P[job::atom_index::kX] + double(hp[1]) * a.P[job::atom_index::kY] +
                                   double(hp[2]) * a.P[job::atom_index::kZ] + double(h[0]) * op.Trans[0] +
                                   double(h[1]) * op.Trans[1] + double(h[2]) * op.Trans[2]);
      // With a centre, e^(i phi) + e^(-i phi) = 2 cos phi, so the operator list covers half the
      // atoms and the cosine stands for the pair. The factor centric is left to the callers. For h
      // = (1, 0, 0), x = 0.25 and the unit operator, phi = pi/2 and the cosine term vanishes.
      const Cplx e = centric == 1 ? std::polar(1.0, phi) : Cplx(std::cos(phi), 0.0);
      double tb = 1.0;
      if (beta)
        tb = std::exp(-(double(a.P[job::atom_index::kBeta11]) * hp[0] * hp[0] +
                        double(a.P[job::atom_index::kBeta22]) * hp[1] * hp[1] +
                        double(a.P[job::atom_index::kBeta33]) * hp[2] * hp[2] +
                        2.0 * (double(a.P[job::atom_index::kBeta12]) * hp[0] * hp[1] +
                               double(a.P[job::atom_index::kBeta13]) * hp[0] * hp[2] +
                               double(a.P[job::atom_index::kBeta23]) * hp[1] * hp[2])));
      if (nuclear) {
        Cplx c(1.0, 0.0);
        if (object) {
          float cr = 1.0f, ci = 0.0f;
          // The object's factor is taken at the turned indices hp, so it has to be evaluated anew
          // for each operator.
          Object_Form_Factor<float>(n, p, sigma, g, s2, hp, cr, ci, {}, {});
          c = Cplx(cr, ci);
        }
        sn += tb * c * e;
      }
      if (kind == 1) {
        sm += tb * e;
      } else if (kind == 2) {
        // Local components of the image atom's scattering vector: M_loc R_c^T u,
        // R_c^T u = Orth_Cr^T R^T Cr_Orth^T u.
        std::array<float, 3> r1{}, r2{}, v{};
        for (std::size_t i = 0; i < 3; ++i)
          r1[i] = static_cast<float>(op.Rot[0][i]) * w[0] + static_cast<float>(op.Rot[1][i]) * w[1] +
                  static_cast<float>(op.Rot[2][i]) * w[2];
        for (std::size_t i = 0; i < 3; ++i)
          r2[i] = cell.Orth_Cr_cel[0][i] * r1[0] + cell.Orth_Cr_cel[1][i] * r1[1] + cell.Orth_Cr_cel[2][i] * r1[2];
        for (std::size_t i = 0; i < 3; ++i) v[i] = loc[i][0] * r2[0] + loc[i][1] * r2[1] + loc[i][2] * r2[2];
        float fr = 0.0f, fi = 0.0f;
        Multipole_Radial_Integrals(n, g, s2, v, fr, fi, derivs ? std::span<float>(dr) : std::span<float>{},
                                   derivs ? std::span<float>(di) : std::span<float>{});
        // A centrosymmetric phase pairs f(v) e^(i phi) with its image
        // conj(f(v)) e^(-i phi): the real part of f e^(i phi), so that the odd
        // multipoles keep their sine term there too.
        const Cplx ef = centric == 1 ? e : std::polar(1.0, phi);
        auto term = [&](float re, float im) {
          const Cplx t = Cplx(re, im) * ef;
          return centric == 1 ? t : Cplx(t.real(), 0.0);
        };
        sm += tb * term(fr, fi);
        if (derivs)
          for (int c = 0; c < kColumns; ++c)
            ds[static_cast<std::size_t>(c)] += tb * term(dr[idx(kFirstColumn + c)], di[idx(kFirstColumn + c)]);
      }
    }
    out.fn += T * occ * b * sn;
    out.fm += T * occ * M * sm;
    if (derivs) {
      // Kind 0 tells the derivative loop to pass over this atom: that holds for N_t below 4,
      // ordinary atoms and objects without a magnetic factor.
      st.kind[static_cast<std::size_t>(ia)] = a.N_t >= 4 ? (kind == 1 || kind == 2 ? kind : 0) : 0;
      auto& d = st.dsum[static_cast<std::size_t>(ia)];
      for (int c = 0; c < kColumns; ++c) {
        const auto cc = static_cast<std::size_t>(c);
        // For MPOL the phase sum does not depend on the columns, so the slope is dM times sm. For
        // multipoles each operator has its own slope, already summed in ds. The scale factor is
        // not included in either.
        d[cc] = kind == 1 ? T * occ * dM[cc] * sm : kind == 2 ? T * occ * ds[cc] : Cplx(0.0, 0.0);
      }
    }
  }
  return out;
}

}  // namespace

// Returned by reference so that a caller can set it. When true, F_N is not summed but read from
// columns 5 and 6 of REFS.
bool& Flipping_Ratio_Nuclear_From_File() noexcept { return state().nuclear_from_file; }

void Reset_Flipping_Ratios() noexcept { state() = Flipping_State{}; }
[[maybe_unused]] const bool kRunResetFlippingRatios = job::Register_Run_Reset("scattering.flipping_ratios", &Reset_Flipping_Ratios);

void Flipping_Ratio_Extinction(int pattern, int reflection, int phase, const std::array<float, 3>& h, float s2,
                               float fn_re, float fn_im, float fm_re, float fm_im, float& y_plus, float& y_minus,
                               float& y_zero, std::span<float> d_plus, std::span<float> d_minus,
                               std::span<float> d_zero, std::span<float> d_f) noexcept {
  // Neutral results come first, so each early return below means "no extinction": all three y at 1
  // and all slopes 0.
  y_plus = y_minus = y_zero = 1.0f;
  for (auto sp : {d_plus, d_minus, d_zero, d_f}) std::fill(sp.begin(), sp.end(), 0.0f);
  if (pattern < 1 || pattern > job::kMaxPatterns || phase < 1 || phase > job::kMaxPhases) return;
  // Indices whose absolute values add up to less than 0.5 count as the origin and get no
  // correction.
  if (std::lround(std::fabs(h[0]) + std::fabs(h[1]) + std::fabs(h[2])) == 0) return;
  const auto& ph = job::Phase(phase);
  // The data kind and wavelength of the phase's data set in this pattern
  // (read with its file); the single-crystal line's or the pattern's
  // wavelength only when the set gave none.
  const job::Phase_Pattern_Control& pp = job::Phase_Pattern(phase, pattern);
  if (std::abs(pp.iPow) >= 2) return;
  const auto& control = job::Job().Control;
  const float lambda = pp.Lambda > 0.0f           ? pp.Lambda
                       : control.SX_Lambda > 0.0f ? control.SX_Lambda
                                                  : job::Pattern(pattern).Lambda1;
  float* gam = entry2(job::Job().Arrays.GAM, reflection, pattern);
  const double q2 = value_or(gam, 1.0f);
  const double a2 = double(fn_re) * fn_re + double(fn_im) * fn_im, m2 = double(fm_re) * fm_re + double(fm_im) * fm_im;
  const double d = double(fn_re) * fm_re + double(fn_im) * fm_im;
  // Intensities for the two beam states and the spin-flip part. F_N = 3, F_M = 1 and q2 = 1 give 9
  // + 1 + 6 = 16, 9 + 1 - 6 = 4 and 0, that is (3 + 1)^2 and (3 - 1)^2.
  const std::array<double, 3> I = {a2 + q2 * (m2 + 2.0 * d), a2 + q2 * (m2 - 2.0 * d), q2 * (1.0 - q2) * m2};
  std::array<double, 6> E{};
  // The six extinction parameters sit in consecutive slots starting one before kAsym1. The
  // derivative loop in Magnetic_SF_Multipoles uses the same start, and the two must agree.
  for (int j = 0; j < 6; ++j)
    E[static_cast<std::size_t>(j)] = job::Phase_Slot(phase, pattern, (job::phase_slot::kAsym1 - 1) + j).Value;
  std::array<float*, 3> y = {&y_plus, &y_minus, &y_zero};
  std::array<std::span<float>, 3> dy = {d_plus, d_minus, d_zero};
  // A span shorter than the slopes of a model, or an empty one, drops the excess without notice,
  // so callers can leave out what they do not need.
  auto put = [](std::span<float> sp, std::size_t i, double v) {
    if (i < sp.size()) sp[i] = static_cast<float>(v);
  };
  // dy/dF_M of a model whose y = (1 + w x)^(-1/2) with x proportional to I:
  // dy/dI = (y^3 - y)/(2 I), dI+/dF_M = 2 q^2 (F_N + F_M), dI-/dF_M = 2 q^2 (F_M - F_N),
  // dI0/dF_M = 2 q^2 (1 - q^2) F_M.
  auto intensity_slopes = [&](const std::array<double, 3>& yv) {
    if (std::fabs(I[0]) > 1.0e-3) {
      const double f = q2 * (yv[0] * yv[0] * yv[0] - yv[0]) / I[0];
      put(d_f, 0, f * (double(fn_re) + fm_re));
      put(d_f, 1, f * (double(fn_im) + fm_im));
    }
    if (std::fabs(I[1]) > 1.0e-3) {
      const double f = q2 * (yv[1] * yv[1] * yv[1] - yv[1]) / I[1];
      put(d_f, 2, f * (double(fm_re) - fn_re));
      put(d_f, 3, f * (double(fm_im) - fn_im));
    }
    if (std::fabs(I[2]) > 1.0e-3) {
      const double f = q2 * (1.0 - q2) * (yv[2] * yv[2] * yv[2] - yv[2]) / I[2];
      put(d_f, 4, f * fm_re);
      put(d_f, 5, f * fm_im);
    }
  };
  // sl is sin^2 theta, and sin 2 theta = 2 sqrt(sl (1 - sl)): sl = 0.25 gives 0.866, the sine of
  // 60 degrees. A reflection beyond the wavelength's reach has sl > 1, is cut to 0 and leaves y at
  // 1.
  const double sl = double(s2) * lambda * lambda;
  switch (ph.Ext_Model) {
    case 1: {
      const double sin2t = 2.0 * std::sqrt(std::max(0.0, sl * (1.0 - sl)));
      if (!(sin2t > 0.0)) return;
      std::array<double, 3> yv{};
      for (std::size_t i = 0; i < 3; ++i) {
        const double x = I[i] * std::pow(double(lambda), 3) * 1.0e-3 / sin2t;
        const double base = 1.0 + E[0] * x;
        // E[0] x = 3 gives y = 1/2 and the slope -x/16 by E[0]. A base that is not positive has no
        // real root, and y stays 1.
        yv[i] = base > 0.0 ? 1.0 / std::sqrt(base) : 1.0;
        *y[i] = static_cast<float>(yv[i]);
        put(dy[i], 0, -0.5 * x * yv[i] * yv[i] * yv[i]);
      }
      intensity_slopes(yv);
      return;
    }
    case 2:
    case 3: {
      const double sin2t = 2.0 * std::sqrt(std::max(0.0, sl * (1.0 - sl)));
      if (!(sin2t > 0.0)) return;
      const std::array<float, 4> R = {value_or(refs(reflection, 1, pattern), 0.0f), static_cast<float>(lambda / sin2t),
                                      value_or(refs(reflection, 2, pattern), 0.0f),
                                      value_or(refs(reflection, 3, pattern), 0.0f)};
      const auto& s13 = job::Phase_Slot(phase, pattern, job::phase_slot::kPref2);
      const auto& s14 = job::Phase_Slot(phase, pattern, job::phase_slot::kAsym1);
      // The slopes by the two parameters are requested when at least one of them is refined;
      // otherwise zeros are stored. These two models leave d_f at 0, so the caller gets no F_M
      // slope through y from them.
      const bool want = s13.Number != 0 || s14.Number != 0;
      for (std::size_t i = 0; i < 3; ++i) {
        float yc = 0.0f, yd = 0.0f;
        data::Extinction_Y_Factor(static_cast<float>(I[i]), R, static_cast<float>(E[0]), static_cast<float>(E[1]),
                            ph.Ext_Model - 1, *y[i], want ? &yc : nullptr, want ? &yd : nullptr);
        put(dy[i], 0, yc);
        put(dy[i], 1, yd);
      }
      return;
    }
    case 4: {
      const double st = double(lambda) * std::sqrt(std::max(0.0f, s2));
      if (!(st > 0.0 && st < 1.0)) return;
      const double sin2t = std::sin(2.0 * std::asin(st));
      const std::array<double, 6> H = {double(h[0]) * h[0], double(h[1]) * h[1], double(h[2]) * h[2],
                                       double(h[0]) * h[1], double(h[0]) * h[2], double(h[1]) * h[2]};
      double wv = 0.0;
      // The cross terms enter once, without a factor 2: h = (1, 1, 0) gives wv = E[0] + E[1] +
      // E[3]. The slope by E[j] is therefore the common factor times H[j].
      for (std::size_t j = 0; j < 6; ++j) wv += E[j] * H[j];
      std::array<double, 3> yv{};
      for (std::size_t i = 0; i < 3; ++i) {
        const double x = I[i] * std::pow(double(lambda), 3) * 1.0e-3 / (4.0 * s2 * sin2t);
        const double base = 1.0 + wv * x;
        yv[i] = base > 0.0 ? 1.0 / std::sqrt(base) : 1.0;
        *y[i] = static_cast<float>(yv[i]);
        for (std::size_t j = 0; j < 6; ++j) put(dy[i], j, -0.5 * x * yv[i] * yv[i] * yv[i] * H[j]);
      }
      intensity_slopes(yv);
      return;
    }
    default:
      return;
  }
}

void Magnetic_SF_Multipoles(int pattern, int reflection, int phase, int n_sym, int n_atoms, int atom_offset,
                            int centric, const std::array<float, 3>& h, float s2, float& R) {
  R = 1.0f;
  if (pattern < 1 || pattern > job::kMaxPatterns || phase < 1 || phase > job::kMaxPhases) return;
  auto& job_data = job::Job();
  auto& arrays = job_data.Arrays;
  const auto& control = job_data.Control;
  const bool derivs = control.Refined_Parameter_Count != 0 && std::abs(control.Cry) < 2 && arrays.DERIV.allocated();
  const bool from_file = state().nuclear_from_file;
  Sums sums = structure_sums(pattern, phase, n_sym, n_atoms, atom_offset, centric, h, s2, !from_file, false, derivs);
  // structure_sums has skipped F_N in this case, so sums.fn is still 0 and is filled from the
  // file's values.
  if (from_file)
    sums.fn = Cplx(value_or(refs(reflection, 5, pattern), 0.0f), value_or(refs(reflection, 6, pattern), 0.0f));
  const Cplx fm0 = sums.fm, fn = sums.fn;

  // Scale selector: 1..5 phase parameters 1..5, 6 parameter 12.
  int k = 0;
  if (arrays.ICOD.allocated() && reflection >= 1) {
    const auto r = static_cast<std::size_t>(reflection - 1), p = static_cast<std::size_t>(pattern - 1);
    if (r < arrays.ICOD.extent(0) && p < arrays.ICOD.extent(1)) k = std::abs(arrays.ICOD(r, p));
  }
  // A selector of 0, or one above 6, leaves the slot at 0. The scale is then 0, F_M vanishes, and
  // with a non-zero F_N and no extinction the ratio becomes 1.
  int scale_slot = 0;
  if (k >= 1 && k <= 5) scale_slot = k;
  if (k == 6) scale_slot = 12;
  double s = 0.0;
  if (scale_slot == 0)
    box_once(state().scale_box_cycle, pattern,
             "  Warning!!, Integer identifying scale factor larger than 6. A zero is assumed.");
  else
    s = job_data.Phase_Parameters.slot(phase, pattern, scale_slot).Value;
  const Cplx fm = s * fm0;

  // Per-reflection values.
  const double m2 = std::norm(fm);
  // The magnetic part of F^2 goes to its own store, never into the
  // background of the pattern's last points.
  job::Store_Reflection_Magnetic(reflection, pattern, static_cast<float>(m2));
  // The four stored parts carry the factor centric; the intensities below use F without it.
  const double cen = centric;
  if (float* x = entry2(arrays.GGI, reflection, pattern)) *x = static_cast<float>(cen * fn.real());
  if (float* x = entry2(arrays.CCI, reflection, pattern)) *x = static_cast<float>(cen * fn.imag());
  if (float* x = entry2(arrays.ASFA, reflection, pattern)) *x = static_cast<float>(cen * fm.real());
  if (float* x = entry2(arrays.BSFA, reflection, pattern)) *x = static_cast<float>(cen * fm.imag());
  if (job::Pattern(pattern).Fou != 0)
    if (float* x = entry2(arrays.FHASEN, reflection, pattern)) *x = sf_phase(fm, centric);

  // Intensities.
  const double q2 = value_or(entry2(arrays.GAM, reflection, pattern), 1.0f);
  // The polarisations read with the phase's file in this pattern, else the
  // control file's.
  const job::Phase_Pattern_Control& pp_read = job::Phase_Pattern(phase, pattern);
  // A polarisation of 0 counts as not given: the search goes from the phase's file to the control
  // file and ends at full polarisation, 1.
  const double pp = pp_read.Polarp != 0.0f ? pp_read.Polarp : control.Polarp != 0.0f ? control.Polarp : 1.0;
  const double pm = pp_read.Polarm != 0.0f ? pp_read.Polarm : control.Polarm != 0.0f ? control.Polarm : 1.0;
  const double a2 = std::norm(fn);
  const double d = fn.real() * fm.real() + fn.imag() * fm.imag();
  const int model = job::Phase(phase).Ext_Model;
  float yp = 1.0f, ym = 1.0f, y0 = 1.0f;
  std::array<float, 6> dyp{}, dym{}, dy0{}, dF{};
  if (model != 0)
    Flipping_Ratio_Extinction(pattern, reflection, phase, h, s2, static_cast<float>(fn.real()),
                              static_cast<float>(fn.imag()), static_cast<float>(fm.real()),
                              static_cast<float>(fm.imag()), yp, ym, y0, dyp, dym, dy0, dF);
  // Each beam is a mixture of both spin states, weighted (1 + P)/2 and (1 - P)/2. The a factors
  // weight the terms common to both states, the b factors the interference term. Without
  // extinction ap = 1 and bp = pp, while bm = -pm.
  const double ap = 0.5 * (yp * (1 + pp) + ym * (1 - pp)), bp = 0.5 * (yp * (1 + pp) - ym * (1 - pp));
  const double am = 0.5 * (yp * (1 - pm) + ym * (1 + pm)), bm = 0.5 * (yp * (1 - pm) - ym * (1 + pm));
  const double q4 = q2 * q2, qq = q2 * (1.0 - q2);
  // q4 and qq add up to q2, so without extinction the full q2 m2 is recovered. With q2 = 1, pp =
  // pm = 1, F_N = 3 and F_M = 1, Ip = 16, Im = 4 and R = 4.
  const double Ip = (a2 + q4 * m2) * ap + 2.0 * q2 * d * bp + y0 * qq * m2;
  const double Im = (a2 + q4 * m2) * am + 2.0 * q2 * d * bm + y0 * qq * m2;
  // The negated test catches a NaN as well as 0. Returning here also keeps the slopes, which
  // divide by Im, out of DERIV.
  if (!(std::fabs(Im) > 0.0) || !std::isfinite(Ip / Im)) {
    box_once(state().zero_box_cycle, pattern, "  Warning!!, Zero intensity for the minus polarisation. R = 1 is assumed.");
    R = 1.0f;
    return;
  }
  const double ratio = Ip / Im;
  R = static_cast<float>(ratio);
  if (!derivs) return;

  // dI/dy+, dI/dy-, dI/dy0 and dI/dF_M (explicit and through the y).
  const double base = a2 + q4 * m2, dq = 2.0 * q2 * d;
  const std::array<double, 3> dIp_dy = {base * 0.5 * (1 + pp) + dq * 0.5 * (1 + pp),
                                        base * 0.5 * (1 - pp) - dq * 0.5 * (1 - pp), qq * m2};
  const std::array<double, 3> dIm_dy = {base * 0.5 * (1 - pm) + dq * 0.5 * (1 - pm),
                                        base * 0.5 * (1 + pm) - dq * 0.5 * (1 + pm), qq * m2};
  std::array<double, 3> dR_dy{};
  // Quotient rule in the form dR = (dIp - R dIm) / Im, used again for the slopes by F_M.
  for (std::size_t i = 0; i < 3; ++i) dR_dy[i] = (dIp_dy[i] - ratio * dIm_dy[i]) / Im;
  std::array<double, 2> dR_dF{};
  for (std::size_t c = 0; c < 2; ++c) {
    const double fmc = c == 0 ? fm.real() : fm.imag(), fnc = c == 0 ? fn.real() : fn.imag();
    const double dIp = 2.0 * q4 * fmc * ap + 2.0 * q2 * fnc * bp + 2.0 * y0 * qq * fmc;
    const double dIm = 2.0 * q4 * fmc * am + 2.0 * q2 * fnc * bm + 2.0 * y0 * qq * fmc;
    // Through y+, y-, y0 (d_F: y+ by Re, Im; y- by Re, Im; y0 by Re, Im).
    const double via = dR_dy[0] * dF[c] + dR_dy[1] * dF[2 + c] + dR_dy[2] * dF[4 + c];
    // Both parts are needed: F_M acts on the intensities directly and also through the extinction
    // factors that depend on them.
    dR_dF[c] = (dIp - ratio * dIm) / Im + via;
  }
  auto& deriv = arrays.DERIV;
  // number is the one-based parameter number, and one outside DERIV is ignored. The value is added
  // to what is there, since several slots or atoms can share one parameter; nothing here clears
  // the row.
  auto add = [&](int number, float mult, double value) {
    if (number < 1 || static_cast<std::size_t>(number) > deriv.size()) return;
    deriv(static_cast<std::size_t>(number - 1)) += static_cast<float>(value * mult);
  };
  // F_M is proportional to s, so dF_M/ds = F_M / s. The threshold keeps that division away from 0.
  if (scale_slot != 0 && s > 1.0e-4) {
    const auto& slot = job_data.Phase_Parameters.slot(phase, pattern, scale_slot);
    if (slot.Number != 0) add(slot.Number, slot.Multiplier, (dR_dF[0] * fm.real() + dR_dF[1] * fm.imag()) / s);
  }
  if (model != 0) {
    for (int j = 0; j < 6; ++j) {
      const auto& slot = job_data.Phase_Parameters.slot(phase, pattern, (job::phase_slot::kAsym1 - 1) + j);
      if (slot.Number == 0) continue;
      const auto jj = static_cast<std::size_t>(j);
      add(slot.Number, slot.Multiplier, dR_dy[0] * dyp[jj] + dR_dy[1] * dym[jj] + dR_dy[2] * dy0[jj]);
    }
  }
  // The same clamp as in structure_sums, so the loop stays within the entries that this call has
  // just filled.
  const int nat = std::clamp(n_atoms, 0, job::kMaxAtoms - std::clamp(atom_offset, 0, job::kMaxAtoms));
  for (int ia = 0; ia < nat; ++ia) {
    if (state().kind[static_cast<std::size_t>(ia)] == 0) continue;
    const auto& a = job::Atom(atom_offset + ia + 1);
    const auto& dsum = state().dsum[static_cast<std::size_t>(ia)];
    for (int c = 0; c < kColumns; ++c) {
      const int number = a.N[idx(kFirstColumn + c)];
      if (number == 0) continue;
      const Cplx dfm = dsum[static_cast<std::size_t>(c)];
      // dsum was formed before scaling, hence the factor s. The real and imaginary slopes of R
      // combine by the chain rule.
      add(number, a.M[idx(kFirstColumn + c)], s * (dR_dF[0] * dfm.real() + dR_dF[1] * dfm.imag()));
    }
  }
}

void Magnetic_SF_Multipoles_Map(int pattern, int phase, int n_sym, int n_atoms, int atom_offset, int centric,
                                const std::array<float, 3>& h, float s2, std::array<float, 2>& F,
                                std::array<float, 2>* AB) {
  // The outputs are zeroed before the range test, so a bad pattern or phase number gives zeros. AB
  // may be null.
  F = {0.0f, 0.0f};
  if (AB != nullptr) *AB = {0.0f, 0.0f};
  if (pattern < 1 || pattern > job::kMaxPatterns || phase < 1 || phase > job::kMaxPhases) return;
  // Only object atoms are summed, without F_N and without derivatives, so the per-atom stores of
  // the ratio routine are left alone. No scale factor is applied.
  const Sums sums = structure_sums(pattern, phase, n_sym, n_atoms, atom_offset, centric, h, s2, false, true, false);
  const int lattice = std::max(1, codes::Phase_Areas(phase).Space_Group.Num_Centring);
  // Here the centring and the centre are multiplied in, and a centring count below 1 is taken as
  // 1. A sum of -3 with both factors 2 gives -12: amplitude 12 and phase pi.
  const Cplx f = sums.fm * double(lattice) * double(centric);
  F[0] = static_cast<float>(std::abs(f));
  F[1] = sf_phase(f, centric);
  if (AB != nullptr) *AB = {static_cast<float>(f.real()), static_cast<float>(f.imag())};
}

}  // namespace refine::scattering
