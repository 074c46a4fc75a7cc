// Structure factor of one reflection: the sum over the reduced operators and
// the atoms with the centring factor K, the single-crystal |F|^2 or its
// Friedel mean, and the derivatives of that value by every refined atom
// parameter, each times its multiplier. Also the three radiations at once
// from a scatterer table. Error state: Sfac_Error / Sfac_Error_Text.
#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>

#include "crystal/reflections.h"
#include "foundations/strings_text.h"
#include "structure_factors/sfac_internal.h"

namespace tavelox::structure_factors {

namespace {

// Per-atom sums of one reflection; reused between calls so that a call
// allocates nothing once the lists have reached the size of the atom list.
struct Atom_Sums {
  // Sums over the operators of the cosine and sine of the phase, each term times the anisotropic
  // factor. Occupancy, isotropic factor and form factor are applied later, in evaluate.
  double C = 0.0, S = 0.0;
  // The same terms weighted by each component of h', for the position derivatives.
  std::array<double, 3> Dc{}, Ds{};
  // The terms weighted by h1h1, h2h2, h3h3, h1h2, h1h3 and h2h3, the order in which aniso_factor
  // reads its tensor.
  std::array<double, 6> Qc{}, Qs{};
};

// Scratch space that the two single-reflection kernels fill and evaluate reads. The lengths of hr
// and htr must equal the operator count exactly, because atom_sums loops over the whole of hr;
// sums may be longer than the atom list.
struct Kernel_Work {
  std::vector<Vec3<float>> hr;
  std::vector<float> htr;
  std::vector<Atom_Sums> sums;
  std::vector<float> f, fpp, dw;  // per atom: f_j, f''_j (K included), exp(-B s^2)
  std::vector<float> fx;          // per species form factor
};

// Each thread has its own scratch space, so concurrent calls do not overwrite each other's sums.
// The contents last only until the next kernel call on the same thread.
Kernel_Work& work() {
  thread_local Kernel_Work w;
  return w;
}

// Runs over the operators once for one atom. Without deriv the weighted sums stay zero, which
// saves most of the work when only the structure factor is wanted.
void atom_sums(const atoms::Atom_Type& a, std::span<const Vec3<float>> hr, std::span<const float> htr, int code,
               bool deriv, Atom_Sums& out) noexcept {
  out = Atom_Sums{};
  const bool aniso = detail::is_aniso(a);
  for (std::size_t s = 0; s < hr.size(); ++s) {
    const Vec3<float>& h = hr[s];
    const float phi = detail::phase_angle(h, htr[s], a.X);
    // The factor is taken inside the loop because it depends on the rotated indices h', which
    // differ from operator to operator; the isotropic factor does not and is applied once per
    // atom.
    const float t = aniso ? detail::aniso_factor(a.U, h[0], h[1], h[2]) : 1.0f;
    float cp = 0.0f, sp = 0.0f;
    detail::cos_sin(phi, cp, sp);
    const double tc = static_cast<double>(t * cp);
    const double ts = static_cast<double>(t * sp);
    out.C += tc;
    // With the centre at the origin (code 2) the inverted operator gives the opposite sine, so the
    // sine sums cancel and the doubled cosine is left to K. Dc and Qs vanish for the same reason.
    // Ds must still be summed, since the derivative of a cosine is a sine.
    if (code != 2) out.S += ts;
    if (!deriv) continue;
    const std::array<double, 6> q = {double(h[0]) * h[0], double(h[1]) * h[1], double(h[2]) * h[2],
                                     double(h[0]) * h[1], double(h[0]) * h[2], double(h[1]) * h[2]};
    for (std::size_t k = 0; k < 3; ++k) {
      out.Ds[k] += ts * h[k];
      if (code != 2) out.Dc[k] += tc * h[k];
    }
    for (std::size_t mm = 0; mm < 6; ++mm) {
      out.Qc[mm] += tc * q[mm];
      if (code != 2) out.Qs[mm] += ts * q[mm];
    }
  }
}

void add_deriv(std::span<float> deriv, int code, float mult, double value) noexcept {
  // Parameter codes count from 1: code 3 adds to element 2. Codes of zero or less mark nothing to
  // add. Parameters sharing a code accumulate in one element, and so do successive calls, so the
  // caller must clear the span when it wants a fresh derivative.
  if (code <= 0 || static_cast<std::size_t>(code) > deriv.size()) return;
  deriv[static_cast<std::size_t>(code) - 1] += static_cast<float>(static_cast<double>(mult) * value);
}

// Steps shared by both single-reflection kernels: w holds h', t, f_j, f''_j
// and exp(-B_j s^2) for the n atoms.
void evaluate(const atoms::Atom_List_Type& atm, int n, int code, bool powder, float ss, Kernel_Work& w, float& sf2,
              std::span<float> deriv, std::complex<float>* fc) {
  const bool want_deriv = !deriv.empty();
  // Grown but not shrunk: entries past n may hold sums of an earlier, longer atom list, and the
  // loops below therefore stop at n.
  if (w.sums.size() < static_cast<std::size_t>(n)) w.sums.resize(static_cast<std::size_t>(n));
  double A = 0.0, B = 0.0, A2 = 0.0, B2 = 0.0;
  for (int j = 0; j < n; ++j) {
    const auto jj = static_cast<std::size_t>(j);
    const auto& a = atm.Atom[jj];
    atom_sums(a, w.hr, w.htr, code, want_deriv, w.sums[jj]);
    const double W = static_cast<double>(a.Occ * w.dw[jj]);
    const double aj = w.f[jj] * W;
    const double bj = w.fpp[jj] * W;
    // A and B gather the real part of the scattering factor with the cosine and sine sums, A2 and
    // B2 the imaginary part f''. They are kept apart because the powder value needs them
    // separately.
    A += aj * w.sums[jj].C;
    B += aj * w.sums[jj].S;
    A2 += bj * w.sums[jj].C;
    B2 += bj * w.sums[jj].S;
  }
  // Real and imaginary parts of the sum of (f + i f'')(C + i S) W.
  const double R = A - B2;
  const double I = B + A2;
  // The Friedel mate has parts A + B2 and A2 - B, so the cross terms drop out of the mean of the
  // two squares. With A = 3, B = 1, A2 = 0.5, B2 = 0.2 the squares are 10.09 and 10.49, and the
  // sum of four squares gives their mean, 10.29.
  sf2 = static_cast<float>(powder ? A * A + B * B + A2 * A2 + B2 * B2 : R * R + I * I);
  // This is F of the given reflection in both modes, so in powder mode its squared modulus can
  // differ from sf2.
  if (fc != nullptr) *fc = {static_cast<float>(R), static_cast<float>(I)};
  if (!want_deriv) return;
  const double four_pi = 2.0 * detail::kTwoPi;
  // A second pass is needed because every derivative contains the totals A, B, A2 and B2, complete
  // only after all atoms have been summed.
  for (int j = 0; j < n; ++j) {
    const auto jj = static_cast<std::size_t>(j);
    const auto& a = atm.Atom[jj];
    const Atom_Sums& q = w.sums[jj];
    // a_j and b_j without the occupancy: the occupancy derivative needs no
    // division by Occ, which may be zero.
    const double e = w.dw[jj];
    const double a0 = w.f[jj] * e;
    const double b0 = w.fpp[jj] * e;
    const double occ = a.Occ;
    const double aj = a0 * occ;
    const double bj = b0 * occ;
    // The bracket common to Biso, Occ and the betas: d|F|^2 / d(ln of a factor
    // multiplying both a_j and b_j), for the cosine and sine sums c and s.
    auto bracket = [&](double c, double s, double x, double y) {
      return powder ? 2.0 * (x * (A * c + B * s) + y * (A2 * c + B2 * s))
                    : 2.0 * (R * (x * c - y * s) + I * (x * s + y * c));
    };
    for (std::size_t k = 0; k < 3; ++k) {
      // Moving the atom along axis k changes C by -2 pi Ds[k] and S by 2 pi Dc[k]. The other
      // factor 2 in four_pi comes from differentiating a square.
      const double v = powder ? four_pi * (aj * (B * q.Dc[k] - A * q.Ds[k]) + bj * (B2 * q.Dc[k] - A2 * q.Ds[k]))
                              : four_pi * (-R * (aj * q.Ds[k] + bj * q.Dc[k]) + I * (aj * q.Dc[k] - bj * q.Ds[k]));
      add_deriv(deriv, a.X_Code[k], a.X_Mult[k], v);
    }
    // The derivative of exp(-B s^2) by B brings down -s^2, and ss is already s^2.
    add_deriv(deriv, a.Biso_Code, a.Biso_Mult, -static_cast<double>(ss) * bracket(q.C, q.S, aj, bj));
    add_deriv(deriv, a.Occ_Code, a.Occ_Mult, bracket(q.C, q.S, a0, b0));
    for (std::size_t mm = 0; mm < 6; ++mm) {
      // The mixed terms enter the exponent of aniso_factor twice, hence the weight 2 for the last
      // three components.
      const double wm = mm < 3 ? 1.0 : 2.0;
      add_deriv(deriv, a.U_Code[mm], a.U_Mult[mm], -wm * bracket(q.Qc[mm], q.Qs[mm], aj, bj));
    }
  }
}

// Uses h.(Rx + t) = (hR).x + h.t, so the rotated indices and the translation phase are formed once
// per reflection and then shared by all atoms.
void operators_of(const Vec3<int>& h, const symmetry::SpaceGroup_Type& grp, Kernel_Work& w) {
  const int p = detail::operator_count(grp);
  w.hr.resize(static_cast<std::size_t>(p));
  w.htr.resize(static_cast<std::size_t>(p));
  for (int s = 0; s < p; ++s) {
    const auto& op = grp.Ops[static_cast<std::size_t>(s)];
    const Vec3<int> k = reflections::Hkl_Times_Matrix_I(h, op.Rot);
    w.hr[static_cast<std::size_t>(s)] = {static_cast<float>(k[0]), static_cast<float>(k[1]), static_cast<float>(k[2])};
    w.htr[static_cast<std::size_t>(s)] = static_cast<float>(h[0]) * op.Trans[0] +
                                         static_cast<float>(h[1]) * op.Trans[1] +
                                         static_cast<float>(h[2]) * op.Trans[2];
  }
}

void zero_result(float& sf2, std::complex<float>* fc) noexcept {
  sf2 = 0.0f;
  if (fc != nullptr) *fc = {0.0f, 0.0f};
}

}  // namespace

bool Lattice_Allowed_Hkl(const Vec3<float>& H, const symmetry::SpaceGroup_Type& Grp) noexcept {
  const std::size_t nc = std::min(static_cast<std::size_t>(std::max(Grp.Num_Centring, 0)), Grp.Centring_Vectors.size());
  // Entry 0 is not tested, so a group with one centring vector or none allows every reflection.
  for (std::size_t i = 1; i < nc; ++i) {
    const auto& c = Grp.Centring_Vectors[i];
    const float t = H[0] * c[0] + H[1] * c[1] + H[2] * c[2];
    // For c = (1/2, 1/2, 1/2) the indices 1 0 0 give 0.5 and are absent, while 1 1 0 give 1 and
    // pass. The tolerance absorbs the rounding of translations such as 1/3 in single precision.
    if (std::fabs(t - std::round(t)) > 1.0e-3f) return false;
  }
  return true;
}

float Centring_Factor(const symmetry::SpaceGroup_Type& Grp) noexcept {
  // Code 0 keeps the factor 1 because operator_count already includes the inverted half; doubling
  // here would count it twice. Code 2 with four centring vectors gives 8.
  float k = Grp.Centric_Code == 2 ? 2.0f : 1.0f;
  if (Grp.Num_Centring > 1) k *= static_cast<float>(Grp.Num_Centring);
  return k;
}

// The early returns zero SF2 and Fc but leave Deriv as it was, since it only ever receives
// additions.
void Compute_SF_Of_Reflection(std::string_view Mode, std::string_view Rad, const Vec3<int>& H, float SS,
                              const atoms::Atom_List_Type& Atm, const symmetry::SpaceGroup_Type& Grp, float& SF2,
                              std::span<float> Deriv, std::complex<float>* Fc) {
  const auto& d = Sfac_Data();
  const int n = detail::atom_count(Atm);
  const char mode = Mode.empty() ? ' ' : strings::Upper_Case_Copy(Mode.substr(0, 1))[0];
  const char rad = Rad.empty() ? ' ' : Rad[0];
  const auto nn = static_cast<std::size_t>(n);
  // The sizes are compared with the atom count so that a list longer than the one used in the
  // set-up cannot read past the tables. The species index is needed only for X-rays and electrons.
  if (!d.Single_Tables_Ready || d.AFP.size() < nn || d.AFPP.size() < nn ||
      ((rad == 'X' || rad == 'E') && d.Atom_Species_Index.size() < nn)) {
    detail::set_sfac_error("Compute_SF_Of_Reflection: the form-factor tables are not set for this atom list");
    zero_result(SF2, Fc);
    return;
  }
  // The electron formula divides by SS. The negated comparison also catches a NaN.
  if (rad == 'E' && !(SS > 0.0f)) {
    detail::set_sfac_error("Compute_SF_Of_Reflection: electron form factor undefined at s = 0 for reflection ", H[0],
                           " ", H[1], " ", H[2]);
    zero_result(SF2, Fc);
    return;
  }
  // A lattice absence is a valid result of zero, so no error is set.
  if (!Lattice_Allowed_Hkl({static_cast<float>(H[0]), static_cast<float>(H[1]), static_cast<float>(H[2])}, Grp)) {
    zero_result(SF2, Fc);
    return;
  }
  Kernel_Work& w = work();
  operators_of(H, Grp, w);
  const float K = Centring_Factor(Grp);
  // Form factors once per species, before the atom loop.
  std::vector<float>& fx = w.fx;
  fx.clear();
  if (rad == 'X' || rad == 'E') {
    fx.resize(static_cast<std::size_t>(std::max(0, d.Num_Species)));
    for (std::size_t s = 0; s < fx.size() && s < d.Species_A.size(); ++s) {
      float f = d.Species_C[s];
      for (std::size_t i = 0; i < 4; ++i) f += d.Species_A[s][i] * std::exp(-d.Species_B[s][i] * SS);
      // SS is s squared. For electrons with Z = 6, f = 2 and SS = 0.1 this gives 0.023934 x 4 /
      // 0.1 = 0.957.
      fx[s] = rad == 'X' ? f : 0.023934f * (d.Species_Z[s] - f) / SS;
    }
  }
  // Filled with zeros because a letter other than N, X or E writes no f below; the other two
  // arrays are written for every atom and need only the size.
  w.f.assign(nn, 0.0f);
  w.fpp.resize(nn);
  w.dw.resize(nn);
  for (std::size_t j = 0; j < nn; ++j) {
    const auto& a = Atm.Atom[j];
    if (rad == 'N') {
      w.f[j] = K * d.AFP[j];
    } else if (rad == 'X' || rad == 'E') {
      const int sp = d.Atom_Species_Index[j] - 1;
      // Species numbers count from 1, and one outside the table contributes a zero form factor.
      const float f = sp >= 0 && static_cast<std::size_t>(sp) < fx.size() ? fx[static_cast<std::size_t>(sp)] : 0.0f;
      // AFP serves two roles: the correction added to f for X-rays, and the whole real scattering
      // length for neutrons above. Electrons do not use it.
      w.f[j] = rad == 'X' ? K * (f + d.AFP[j]) : K * f;
    }
    w.fpp[j] = K * d.AFPP[j];
    w.dw[j] = std::exp(-a.Biso * SS);
  }
  evaluate(Atm, n, Grp.Centric_Code, mode == 'P', SS, w, SF2, Deriv, Fc);
}

// Takes operators, form factors and thermal factors from the list tables. SS enters only through
// the Biso derivative and the fallback for atoms of zero occupancy.
void Compute_SF_Of_Listed_Reflection(std::string_view Mode, std::string_view Rad, int N_Ref, float SS,
                                     const atoms::Atom_List_Type& Atm, const symmetry::SpaceGroup_Type& Grp, float& SF2,
                                     std::span<float> Deriv, std::complex<float>* Fc) {
  const auto& d = Sfac_Data();
  const int n = detail::atom_count(Atm);
  const int p = detail::operator_count(Grp);
  // Unprepared tables have extents of -1 and fail here, before any table is indexed.
  if (d.N != n || d.P != p || N_Ref < 1 || N_Ref > d.M) {
    detail::set_sfac_error("Compute_SF_Of_Listed_Reflection: no prepared tables for reflection ", N_Ref);
    zero_result(SF2, Fc);
    return;
  }
  const char mode = Mode.empty() ? ' ' : strings::Upper_Case_Copy(Mode.substr(0, 1))[0];
  const bool neutron = !Rad.empty() && Rad[0] == 'N';
  const int r = N_Ref - 1;
  if (static_cast<std::size_t>(r) < d.Lattice_Allowed.size() && d.Lattice_Allowed[static_cast<std::size_t>(r)] == 0) {
    zero_result(SF2, Fc);
    return;
  }
  Kernel_Work& w = work();
  w.hr.resize(static_cast<std::size_t>(p));
  w.htr.resize(static_cast<std::size_t>(p));
  for (int s = 0; s < p; ++s) {
    // With 4 operators, reflection 3 and operator index 1 the element is 2 x 4 + 1 = 9.
    const std::size_t o = static_cast<std::size_t>(r) * static_cast<std::size_t>(p) + static_cast<std::size_t>(s);
    const Vec3<int>& k = d.HR[o];
    w.hr[static_cast<std::size_t>(s)] = {static_cast<float>(k[0]), static_cast<float>(k[1]), static_cast<float>(k[2])};
    w.htr[static_cast<std::size_t>(s)] = d.HTR[o];
  }
  const auto nn = static_cast<std::size_t>(n);
  w.f.resize(nn);
  w.fpp.resize(nn);
  w.dw.resize(nn);
  for (std::size_t j = 0; j < nn; ++j) {
    const std::size_t e = static_cast<std::size_t>(r) * nn + j;
    w.f[j] = neutron ? d.AFP[j] : d.AF0[e];
    w.fpp[j] = d.AFPP[j];
    // W_j = Occ exp(-B s^2) is taken from the table; kept apart from Occ for
    // the occupancy derivative (an atom of zero occupancy falls back to the
    // isotropic factor itself).
    const float occ = Atm.Atom[j].Occ;
    // evaluate multiplies by Occ again, so W returns to the table value apart from rounding. A
    // changed Occ or Biso therefore does not alter SF2 until the table is rebuilt.
    w.dw[j] = occ != 0.0f ? d.Occ_DW_Table[e] / occ : std::exp(-Atm.Atom[j].Biso * SS);
  }
  evaluate(Atm, n, Grp.Centric_Code, mode == 'P', SS, w, SF2, Deriv, Fc);
}

// Works from its arguments alone, without the module tables or the error state, so no set-up has
// to come first.
void Compute_SF_All_Radiations(const Vec3<float>& H, float SS, const atoms::Atom_List_Type& Atm,
                               const symmetry::SpaceGroup_Type& Grp, const Scatterer_Table_Type& Scat,
                               std::complex<float>& FN, std::complex<float>& FX, std::complex<float>& FE) {
  const int n = detail::atom_count(Atm);
  const int p = detail::operator_count(Grp);
  const int code = Grp.Centric_Code;
  // The count is limited by the shortest of the five arrays, so one index check per atom covers
  // them all.
  const int ns = std::clamp(Scat.Num_Scatterers, 0,
                            static_cast<int>(std::min({Scat.Br.size(), Scat.Bi.size(), Scat.Dfp.size(),
                                                       Scat.Dfpp.size(), Scat.Xray_Coef.size()})));
  std::array<double, 2> fn{}, fxr{}, fe{};
  const bool allowed = Lattice_Allowed_Hkl(H, Grp);
  // For a lattice absence the loop does not start, and the zero sums give three zero results.
  for (int j = 0; j < n && allowed; ++j) {
    const auto& a = Atm.Atom[static_cast<std::size_t>(j)];
    const int sg = a.Ind_Aux[0] - 1;
    if (sg < 0 || sg >= ns) continue;
    const auto k = static_cast<std::size_t>(sg);
    const bool aniso = detail::is_aniso(a);
    double c = 0.0, s = 0.0;
    for (int o = 0; o < p; ++o) {
      const auto& op = Grp.Ops[static_cast<std::size_t>(o)];
      // The real-valued product is used because H need not be integral here.
      const Vec3<float> hr = reflections::Hkl_Times_Matrix_R(H, op.Rot);
      const float t = H[0] * op.Trans[0] + H[1] * op.Trans[1] + H[2] * op.Trans[2];
      const float phi = detail::phase_angle(hr, t, a.X);
      const float tf = aniso ? detail::aniso_factor(a.U, hr[0], hr[1], hr[2]) : 1.0f;
      float cp = 0.0f, sp = 0.0f;
      detail::cos_sin(phi, cp, sp);
      c += static_cast<double>(tf * cp);
      if (code != 2) s += static_cast<double>(tf * sp);
    }
    const double W = static_cast<double>(a.Occ * std::exp(-a.Biso * SS));
    const auto& xc = Scat.Xray_Coef[k];
    float f0 = xc.c;
    for (std::size_t i = 0; i < 4; ++i) f0 += xc.a[i] * std::exp(-xc.b[i] * SS);
    const double br = Scat.Br[k], bi = Scat.Bi[k];
    // Real and imaginary parts of (br + i bi)(c + i s); the X-ray sums below have the same form
    // with f0 + f' and f''.
    fn[0] += W * (br * c - bi * s);
    fn[1] += W * (bi * c + br * s);
    const double fr = static_cast<double>(f0) + Scat.Dfp[k];
    const double fi = Scat.Dfpp[k];
    fxr[0] += W * (fr * c - fi * s);
    fxr[1] += W * (fr * s + fi * c);
    const double ze = static_cast<double>(xc.Z) - f0;
    fe[0] += W * ze * c;
    fe[1] += W * ze * s;
  }
  // The atom sums above carry no K, unlike the form factors in Compute_SF_Of_Reflection, so it is
  // applied once here to all three results.
  const double K = Centring_Factor(Grp);
  FN = {static_cast<float>(K * fn[0]), static_cast<float>(K * fn[1])};
  FX = {static_cast<float>(K * fxr[0]), static_cast<float>(K * fxr[1])};
  FE = {static_cast<float>(K * fe[0]), static_cast<float>(K * fe[1])};
}

}  // namespace tavelox::structure_factors
