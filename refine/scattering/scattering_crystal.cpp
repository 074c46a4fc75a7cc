// The crystal structure factor of one reflection of a phase with its
// derivatives, as a template over the scalar (float in the run, double for
// checks by finite differences). F(h) and F(-h) are summed side by side, each
// object's form factor taken at h' and at -h' where it is not even, so the
// Friedel mean and |F(h)|^2 both follow exactly. Operators as reals and the
// refined atom items are gathered once per phase and cycle into per-phase
// storage; per reflection each species' f is formed once, and per operator
// h' and t.h. Where the processor has AVX-512 or AVX2 (asked at run time),
// the point atoms' sums run across atoms, one atom in each lane of a vector
// taking the operations of the baseline's atom-by-atom sums in their order:
// every form gives the same bits (this file is compiled without contraction
// into fused multiply-adds, which AVX-512 has). Error handling:
// a species or model number outside its table stops the job through the
// front end's stop box, naming the atom.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/job/job_front_end.h"
#include "refine/scattering/scattering.h"
#include "refine/scattering/scattering_internal.h"
#include "refine/scattering/scattering_objects.h"

namespace refine::scattering {
namespace detail {

void stop_for_atom(int g, std::string_view what, int number) {
  std::string label = "?";
  if (g >= 1 && g <= job::kMaxAtoms) label = std::string(job::Atom(g).Label.trimmed());
  std::string line = " => ";
  line += what;
  tavelox::textio::put_i(line, number, 0);
  line += " of atom ";
  line += label;
  line += " is outside its table";
  job::Write_Screen_Line(line);
  while (!what.empty() && what.back() == ' ') what.remove_suffix(1);
  job::Stop_Warning_Message(" Wrong " + std::string(what) + " of atom " + label, 1);
}

}  // namespace detail

namespace {

using detail::C2;
using detail::cmul;
using detail::kLanes;
using detail::lane_sum;
using detail::re_mul;
using detail::Sum_Kernel;
constexpr double kMottBethe = 0.023934;

enum class Atom_Kind { Point, Object, Sash };

// The operators an atom's sums take, [first, last): In..Fin of the atom
// line when both are given, else all nsym.
std::pair<int, int> operator_range(const job::Atom_Record& a, int nsym) noexcept {
  if (a.In == 0 || a.Fin == 0) return {0, nsym};
  const int first = std::clamp(a.In, 1, nsym + 1) - 1;
  return {first, std::clamp(a.Fin, first, nsym)};
}

// Sums of one atom over its operators: S (amplitude), X (by x, y, z over
// 2 pi), B (by the betas without the minus sign), for F(h) (p) and F(-h) (m).
template <class T>
struct Atom_Sums {
  C2<T> sp, sm;
  std::array<C2<T>, 3> xp{}, xm{};
  std::array<C2<T>, 6> bp{}, bm{};
  C2<T> w, w_occ;  // Occ T_iso (f + i f''), and its derivative by Occ
};

struct Refined_Item {
  int atom = 0;    // 0-based within the phase
  int item = 0;    // 1..64
  int number = 0;  // parameter number
  double multiplier = 1.0;
  int object_slot = -1;  // index into the object derivative sums
};

struct Atom_Info {
  Atom_Kind kind = Atom_Kind::Point;
  int sigma = 0;
  int object_first = 0, object_count = 0;  // refined object items in object_items
};

template <class T>
struct Phase_Work {
  bool valid = false;
  int cycle = 0, n = 0, nat = 0, offset = 0, nsym = 0;
  bool derivatives = false;
  const void* ops_data = nullptr;
  bool stopped = false;
  std::uint32_t species_rows = 0;  // bit s: species row s (1..16) is some atom's
  int padded = 0;                  // nsym up to a multiple of kLanes
  // Operators: rotation (row-major, h' = h R), translation.
  std::vector<T> rot, trans;
  std::vector<Atom_Info> atoms;
  std::vector<Refined_Item> items;
  std::vector<int> object_items;          // item index 0..63 of each refined object item
};

// The per-reflection work of one thread: h' (3 rows), t.h and the six beta
// index products of every operator (lanes past the operators zero), the
// terms of one atom (the baseline form), each atom's position, betas,
// operator range and sums, the point atoms with operators (in order of
// their ranges) and the object derivatives. Every call writes what it
// reads; the vectors only grow.
template <class T>
struct Reflection_Work {
  std::vector<T> hp0, hp1, hp2, th, hh[6];
  std::vector<T> tc, ts;
  std::vector<T> x, y, z, beta[6];              // by atom of the phase
  std::vector<int> first, last;                 // the atom's operators [first, last)
  std::vector<int> aniso, beta_items;          // a beta not 0; the betas refined (N_t > 1)
  std::vector<int> points;
  std::vector<Atom_Sums<T>> sums;
  std::vector<C2<T>> object_dp, object_dm;  // the object items' sums for F(h), F(-h)
  Object_FF_Derivs_Type<T> d_plus, d_minus;  // the form factor's derivatives at h' and -h'
  void size_for(const Phase_Work<T>& w) {
    const auto np = static_cast<std::size_t>(w.padded), na = static_cast<std::size_t>(w.nat);
    if (hp0.size() < np)
      for (auto* v : {&hp0, &hp1, &hp2, &th, &hh[0], &hh[1], &hh[2], &hh[3], &hh[4], &hh[5], &tc, &ts}) v->resize(np);
    if (sums.size() < na) {
      sums.resize(na);
      for (auto* v : {&x, &y, &z, &beta[0], &beta[1], &beta[2], &beta[3], &beta[4], &beta[5]}) v->resize(na);
      for (auto* v : {&first, &last}) v->resize(na);
      for (auto* v : {&aniso, &beta_items}) v->resize(na);
      points.reserve(na);
    }
    object_dp.assign(w.object_items.size(), C2<T>{});
    object_dm.assign(w.object_items.size(), C2<T>{});
  }
};

template <class T>
std::array<Phase_Work<T>, job::kMaxPhases>& phase_work() {
  static std::array<Phase_Work<T>, job::kMaxPhases> w;
  return w;
}

template <class T>
Reflection_Work<T>& reflection_work() {
  thread_local Reflection_Work<T> rw;
  return rw;
}

bool is_keyword(const job::Atom_Record& a, std::string_view k) noexcept {
  const auto v = a.Species.view();
  for (std::size_t i = 0; i < 4; ++i) {
    char c = v[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != k[i]) return false;
  }
  return true;
}

double item_multiplier(const job::Atom_Record& a, std::size_t it) { return static_cast<double>(a.M[it]); }

// The per-phase gathering: operators as reals, atom kinds and ranges, the
// refined items. False when the job was stopped for an atom.
template <class T>
bool gather(Phase_Work<T>& w, int n, int p, int nsym, int nat, int offset, bool derivatives,
            std::size_t deriv_size) {
  const auto& job_data = job::Job();
  const auto& ops = codes::Phase_Areas(p).Space_Group.Ops;
  if (w.valid && w.cycle == job_data.Cycle.Cycle_Number && w.n == n && w.nat == nat && w.offset == offset &&
      w.nsym == nsym && w.derivatives == derivatives && w.ops_data == ops.data())
    return !w.stopped;
  w.valid = true;
  w.cycle = job_data.Cycle.Cycle_Number;
  w.n = n, w.nat = nat, w.offset = offset, w.nsym = nsym, w.derivatives = derivatives, w.ops_data = ops.data();
  w.stopped = false;
  w.species_rows = 0;
  w.padded = (nsym + kLanes - 1) / kLanes * kLanes;
  w.rot.assign(9 * static_cast<std::size_t>(nsym), T(0));
  w.trans.assign(3 * static_cast<std::size_t>(nsym), T(0));
  for (int s = 0; s < nsym; ++s) {
    const auto& op = ops[static_cast<std::size_t>(s)];
    for (std::size_t i = 0; i < 3; ++i) {
      for (std::size_t j = 0; j < 3; ++j) w.rot[9 * static_cast<std::size_t>(s) + 3 * i + j] = static_cast<T>(op.Rot[i][j]);
      w.trans[3 * static_cast<std::size_t>(s) + i] = static_cast<T>(op.Trans[i]);
    }
  }
  w.atoms.assign(static_cast<std::size_t>(nat), Atom_Info{});
  w.items.clear();
  w.object_items.clear();
  const auto& species = job::Species_Table(n);
  const int sash_count = job_data.Phase_Areas.Models.Sash_Count;
  for (int i = 0; i < nat; ++i) {
    const int g = offset + i + 1;
    const auto& a = job::Atom(g);
    Atom_Info& info = w.atoms[static_cast<std::size_t>(i)];
    const int sigma = species.Atom_Species[static_cast<std::size_t>(g - 1)];
    if (sigma > job::kMaxSpecies || sigma < job::kObjectWithoutSpecies) {
      detail::stop_for_atom(g, "species number ", sigma);
      w.stopped = true;
      return false;
    }
    info.sigma = sigma;
    if (sigma >= 1) w.species_rows |= std::uint32_t{1} << sigma;
    if (sigma < 0) {
      info.kind = is_keyword(a, "SASH") ? Atom_Kind::Sash : Atom_Kind::Object;
      if (info.kind == Atom_Kind::Sash && (a.Spc < 1 || a.Spc > sash_count || a.Spc > job::kMaxModelRecords)) {
        detail::stop_for_atom(g, "SASH model number ", a.Spc);
        w.stopped = true;
        return false;
      }
    }
    info.object_first = static_cast<int>(w.object_items.size());
    if (!derivatives) continue;
    for (int item = 1; item <= kObjectItems; ++item) {
      const auto it = static_cast<std::size_t>(item - 1);
      const int number = a.N[it];
      if (number < 1 || static_cast<std::size_t>(number) > deriv_size) continue;
      if (item >= 6 && item <= 12) continue;
      if (item >= 13 && a.N_t <= 1) continue;
      if (item >= 19 && sigma >= 0) continue;  // only objects depend on items 19..64
      Refined_Item r{i, item, number, item_multiplier(a, it), -1};
      if (item >= 19) {
        r.object_slot = static_cast<int>(w.object_items.size());
        w.object_items.push_back(item - 1);
      }
      w.items.push_back(r);
    }
    info.object_count = static_cast<int>(w.object_items.size()) - info.object_first;
  }
  return true;
}

// The element-wise operator loops of a point atom: T cos(2 pi r), T sin(2 pi r)
// with r = x.h' + t.h and T = exp(-h'.beta.h'). Restrict-qualified, so the
// compiler vectorises them without alias checks.
template <class T>
void phase_terms(int n, T x, T y, T z, const T (&beta)[6], const T* __restrict__ h0, const T* __restrict__ h1,
                 const T* __restrict__ h2, const T* __restrict__ th, const T* __restrict__ q0,
                 const T* __restrict__ q1, const T* __restrict__ q2, const T* __restrict__ q3,
                 const T* __restrict__ q4, const T* __restrict__ q5, T* __restrict__ tc, T* __restrict__ ts) noexcept {
  const T b0 = beta[0], b1 = beta[1], b2 = beta[2], b3 = beta[3], b4 = beta[4], b5 = beta[5];
  for (int o = 0; o < n; ++o) {
    const T r = x * h0[o] + y * h1[o] + z * h2[o] + th[o];
    const T q = b0 * q0[o] + b1 * q1[o] + b2 * q2[o] + b3 * q3[o] + b4 * q4[o] + b5 * q5[o];
    T sn, cs;
    detail::sin_cos_cycles(r, sn, cs);
    const T t = detail::exp_fast(-q);
    tc[o] = t * cs;
    ts[o] = t * sn;
  }
}
template <class T>
void phase_terms(int n, T x, T y, T z, const T* __restrict__ h0, const T* __restrict__ h1, const T* __restrict__ h2,
                 const T* __restrict__ th, T* __restrict__ tc, T* __restrict__ ts) noexcept {
  for (int o = 0; o < n; ++o) {
    const T r = x * h0[o] + y * h1[o] + z * h2[o] + th[o];
    T sn, cs;
    detail::sin_cos_cycles(r, sn, cs);
    tc[o] = cs;
    ts[o] = sn;
  }
}

}  // namespace

namespace {

// The listing line of an ion's electron factor at s = 0 for reflection k.
void electron_at_zero_line(int k) {
  std::string line = " => Electron structure factor not calculated at s = 0, reflection: ";
  tavelox::textio::put_i(line, k, 6);
  tavelox::textio::write_record(7, line);
}

// The species factors of pattern_species_factors; with deferred, an ion's
// electron factor at s = 0 marks the parts instead of writing its line (the
// sum runs on a thread that must not write the listing). Only the rows of
// rows (bit s for row s) are formed; every row's electron factor is checked.
template <class T>
bool species_factors_of(int n, int p, int k, T s2, std::array<T, job::kMaxSpecies + 1>& f_of,
                        std::array<T, job::kMaxSpecies + 1>& fpp_of, Crystal_Stored_Parts* deferred,
                        std::uint32_t rows = ~std::uint32_t{0}) {
  const auto& species = job::Species_Table(n);
  const auto& pattern = job::Pattern(n);
  const bool electron = std::abs(job::Phase_Pattern(p, n).Jtyp) == 4;
  const int nsc = pattern.Nsc;
  const T stheta = std::sqrt(s2 > T(0) ? s2 : T(0));
  for (int sg = 1; sg <= job::kMaxSpecies; ++sg) {
    const auto si = static_cast<std::size_t>(sg - 1);
    const bool wanted = ((rows >> sg) & 1u) != 0;
    T f;
    if (nsc < 0 && sg <= -nsc && species.Species_Table_Points[si] > 0) {
      if (!wanted) continue;
      float y = 1.0f;
      Interpolate_Species_Table(n, static_cast<float>(2000.0 * static_cast<double>(stheta)), sg, y);
      f = static_cast<T>(y) + static_cast<T>(species.Species_F_Prime[si]);
    } else {
      const auto& rec = species.Species_Record[si];
      if (electron && !(s2 > T(0)) && std::fabs(static_cast<double>(rec[10]) - static_cast<double>(rec[8]) -
                                                 static_cast<double>(rec[0] + rec[2] + rec[4] + rec[6]) -
                                                 static_cast<double>(species.Species_F_Prime[si])) > 1e-3) {
        // An ion's electron factor has no value at s = 0 (it diverges as 1/s^2).
        if (deferred != nullptr)
          deferred->Electron_At_Zero = true;
        else
          electron_at_zero_line(k);
        return false;
      }
      if (!wanted) continue;
      if (electron) {
        // 0.023934 (Z - f)/s^2 with the Gaussians as 1 - exp(-b s^2) over
        // s^2: no cancellation at small s, the limit sum a b at s = 0.
        const T z_minus_f0 = static_cast<T>(rec[10]) - static_cast<T>(rec[8]) - static_cast<T>(species.Species_F_Prime[si]) -
                             (static_cast<T>(rec[0]) + static_cast<T>(rec[2]) + static_cast<T>(rec[4]) + static_cast<T>(rec[6]));
        T g = 0;
        for (std::size_t j = 0; j < 4; ++j) {
          const T a = static_cast<T>(rec[2 * j]), b = static_cast<T>(rec[2 * j + 1]);
          g += s2 > T(0) ? a * (-std::expm1(-b * s2)) / s2 : a * b;
        }
        f = static_cast<T>(kMottBethe) * (g + (s2 > T(0) ? z_minus_f0 / s2 : T(0)));
      } else {
        f = static_cast<T>(rec[8]);
        for (std::size_t j = 0; j < 4; ++j) {
          // A Gaussian of no weight (every one of a neutron's) adds a times a
          // finite exponential, a itself: the exponential is not needed.
          const T a = static_cast<T>(rec[2 * j]), v = -static_cast<T>(rec[2 * j + 1]) * s2;
          f += a == T(0) && v <= T(80) ? a : a * std::exp(v);
        }
        f += static_cast<T>(species.Species_F_Prime[si]);
      }
    }
    f_of[static_cast<std::size_t>(sg)] = f;
    fpp_of[static_cast<std::size_t>(sg)] = static_cast<T>(species.Species_F_Double_Prime[si]);
  }
  return true;
}

}  // namespace

namespace detail {

template <class T>
bool pattern_species_factors(int n, int p, int k, T s2, std::array<T, job::kMaxSpecies + 1>& f_of,
                             std::array<T, job::kMaxSpecies + 1>& fpp_of) {
  return species_factors_of<T>(n, p, k, s2, f_of, fpp_of, nullptr);
}
template bool pattern_species_factors<float>(int, int, int, float, std::array<float, job::kMaxSpecies + 1>&,
                                             std::array<float, job::kMaxSpecies + 1>&);
template bool pattern_species_factors<double>(int, int, int, double, std::array<double, job::kMaxSpecies + 1>&,
                                              std::array<double, job::kMaxSpecies + 1>&);

// The end of every structure-factor sum: the stored parts of Irf 3 or -4
// (over m) enter F(h) and F(-h) alike and are kept, other Irf values store
// m A and m B; the Friedel mean, or |F(h)|^2 for |Irf| 4 with a data kind
// below 2 in absolute value, times m2; the phase of A + iB when the pattern's
// Fou (or, with rpa_asks, Rpa = -1) wants it.
template <class T>
Reflection_Finish<T> finish_reflection(int n, int k, int p, T fp_re, T fp_im, T fm_re, T fm_im, T m, T m2,
                                       bool rpa_asks, Crystal_Stored_Parts* deferred) {
  auto& job_data = job::Job();
  const auto& ms = job::Microstructure(p);
  const int irf = ms.Irf[static_cast<std::size_t>(n - 1)];
  const T kTwoPi = static_cast<T>(6.283185307179586);
  float* asfa = reflection_entry(job_data.Arrays.ASFA, k, n);
  float* bsfa = reflection_entry(job_data.Arrays.BSFA, k, n);
  if (irf == 3 || irf == -4) {
    const T mm = m != T(0) ? m : T(1);
    const T sa = asfa != nullptr ? static_cast<T>(*asfa) / mm : T(0);
    const T sb = bsfa != nullptr ? static_cast<T>(*bsfa) / mm : T(0);
    fp_re += sa, fp_im += sb;
    fm_re += sa, fm_im += sb;
  } else if (deferred != nullptr) {
    deferred->Has_A = asfa != nullptr;
    deferred->Has_B = bsfa != nullptr;
    deferred->A = static_cast<float>(m * fp_re);
    deferred->B = static_cast<float>(m * fp_im);
  } else {
    if (asfa != nullptr) *asfa = static_cast<float>(m * fp_re);
    if (bsfa != nullptr) *bsfa = static_cast<float>(m * fp_im);
  }
  const bool single = std::abs(irf) == 4 && std::abs(ms.Intensity_Data_Type[static_cast<std::size_t>(n - 1)]) < 2;
  const T yp = fp_re * fp_re + fp_im * fp_im, ym = fm_re * fm_re + fm_im * fm_im;
  const T yv = single ? yp : T(0.5) * (yp + ym);
  Reflection_Finish<T> out;
  out.result = yv * m2;
  if (job::Pattern(n).Fou != 0 || rpa_asks) {
    // The phase of A + iB in [0, 2 pi); atan2 keeps full precision near
    // +-pi/2, where the arcsine of B/|F| does not.
    T alpha = T(0);
    if (yp >= T(1e-5)) {
      alpha = std::atan2(fp_im, fp_re);
    } else if (fp_re < T(0)) {
      alpha = static_cast<T>(3.141592653589793);
    }
    if (alpha < T(0)) {
      alpha += kTwoPi;
      if (alpha >= kTwoPi) alpha = T(0);
    }
    if (float* fh = reflection_entry(job_data.Arrays.FHASEN, k, n)) {
      if (deferred != nullptr) {
        deferred->Has_Phase = true;
        deferred->Phase = static_cast<float>(alpha);
      } else {
        *fh = static_cast<float>(alpha);
      }
    }
  }
  const T kp = single ? T(2) : T(1), km = single ? T(0) : T(1);
  out.gp_re = kp * fp_re, out.gp_im = -kp * fp_im;
  out.gm_re = km * fm_re, out.gm_im = -km * fm_im;
  return out;
}
template Reflection_Finish<float> finish_reflection<float>(int, int, int, float, float, float, float, float, float,
                                                           bool, Crystal_Stored_Parts*);
template Reflection_Finish<double> finish_reflection<double>(int, int, int, double, double, double, double, double,
                                                             double, bool, Crystal_Stored_Parts*);

}  // namespace detail

namespace {

// Per reflection: h' = h R and t.h of every operator, the beta products.
template <class T>
void operator_indices(const Phase_Work<T>& w, Reflection_Work<T>& rw, int nsym, const std::array<T, 3>& h) {
  for (int s = 0; s < nsym; ++s) {
    const T* r = &w.rot[9 * static_cast<std::size_t>(s)];
    const T* t = &w.trans[3 * static_cast<std::size_t>(s)];
    const auto o = static_cast<std::size_t>(s);
    const T a = h[0] * r[0] + h[1] * r[3] + h[2] * r[6];
    const T b = h[0] * r[1] + h[1] * r[4] + h[2] * r[7];
    const T c = h[0] * r[2] + h[1] * r[5] + h[2] * r[8];
    rw.hp0[o] = a, rw.hp1[o] = b, rw.hp2[o] = c;
    rw.th[o] = h[0] * t[0] + h[1] * t[1] + h[2] * t[2];
    rw.hh[0][o] = a * a, rw.hh[1][o] = b * b, rw.hh[2][o] = c * c;
    rw.hh[3][o] = T(2) * a * b, rw.hh[4][o] = T(2) * a * c, rw.hh[5][o] = T(2) * b * c;
  }
  for (auto o = static_cast<std::size_t>(nsym); o < static_cast<std::size_t>(w.padded); ++o) {
    rw.hp0[o] = rw.hp1[o] = rw.hp2[o] = rw.th[o] = T(0);
    for (auto& v : rw.hh) v[o] = T(0);
  }
}

// What the sums of one atom need: its position, betas, operator range
// [first, last) and whether its betas are refined (N_t > 1).
template <class T>
struct Atom_Place {
  T x, y, z;
  const T (&beta)[6];
  int first, last;
  bool beta_items;
};

// A point atom in the baseline form (and the double instantiation):
// element-wise over the atom's operators, the other lanes zero, then
// lane-split reductions over the padded lanes. Every sum it reads is written
// here (xp, xm with derivatives, bp, bm with beta items), so the caller need
// not clear them.
template <class T>
void point_atom_sums(const Phase_Work<T>& w, Reflection_Work<T>& rw, const Atom_Place<T>& at, bool acentric, bool derivatives, Atom_Sums<T>& sm) {
  const int padded = w.padded;
  const T(&beta)[6] = at.beta;
  T* tc = rw.tc.data();
  T* ts = rw.ts.data();
  const T* h0 = rw.hp0.data();
  const T* h1 = rw.hp1.data();
  const T* h2 = rw.hp2.data();
  const T* th = rw.th.data();
  const bool anisotropic = beta[0] != T(0) || beta[1] != T(0) || beta[2] != T(0) || beta[3] != T(0) ||
                           beta[4] != T(0) || beta[5] != T(0);
  // Only the atom's operators: the lanes outside them are zero.
  const int o0 = at.first, used = at.last - at.first;
  if (anisotropic) {
    phase_terms(used, at.x, at.y, at.z, beta, h0 + o0, h1 + o0, h2 + o0, th + o0, rw.hh[0].data() + o0,
                rw.hh[1].data() + o0, rw.hh[2].data() + o0, rw.hh[3].data() + o0, rw.hh[4].data() + o0,
                rw.hh[5].data() + o0, tc + o0, ts + o0);
  } else {
    phase_terms(used, at.x, at.y, at.z, h0 + o0, h1 + o0, h2 + o0, th + o0, tc + o0, ts + o0);
  }
  for (int o = 0; o < at.first; ++o) tc[o] = ts[o] = T(0);
  for (int o = at.last; o < padded; ++o) tc[o] = ts[o] = T(0);
  // Centric code other than 1: cosine terms only (the sines still give
  // the position derivatives).
  const T c = lane_sum(tc, padded), s = acentric ? lane_sum(ts, padded) : T(0);
  sm.sp = {c, s};
  sm.sm = {c, -s};
  if (!derivatives) return;
  const T* hs[3] = {h0, h1, h2};
  for (std::size_t j = 0; j < 3; ++j) {
    const T sx = lane_sum(ts, hs[j], padded);
    const T cx = acentric ? lane_sum(tc, hs[j], padded) : T(0);
    // d/dphi of T (cos + i sin) and of T (cos - i sin).
    sm.xp[j] = {-sx, cx};
    sm.xm[j] = {-sx, -cx};
  }
  if (at.beta_items) {
    for (std::size_t b = 0; b < 6; ++b) {
      const T cb = lane_sum(tc, rw.hh[b].data(), padded);
      const T sb = acentric ? lane_sum(ts, rw.hh[b].data(), padded) : T(0);
      sm.bp[b] = {cb, sb};
      sm.bm[b] = {cb, -sb};
    }
  }
}

// The lanes of the point-atom kernel across atoms: L floats in a vector of
// GCC's vector extension.
template <int L>
struct Float_Vectors {
  typedef float F __attribute__((vector_size(sizeof(float) * L)));
  typedef std::int32_t I __attribute__((vector_size(sizeof(float) * L)));
  typedef std::uint32_t U __attribute__((vector_size(sizeof(float) * L)));
};
// (The vector types come from outside: within the template that declares
// them, g++ passes them on as plain floats.)
template <int L>
struct Float_Lanes {
  using F = typename Float_Vectors<L>::F;
  using I = typename Float_Vectors<L>::I;
  using U = typename Float_Vectors<L>::U;
  static constexpr int kWidth = L;
  [[gnu::always_inline]] static void sin_cos(const F& r, F& s, F& c) noexcept { detail::sin_cos_cycles_of<F>(r, s, c); }
  [[gnu::always_inline]] static void exp(const F& x, F& e) noexcept { detail::exp_fast_of<F, I, U>(x, e); }
};

// What the point-atom kernel reads and where its sums go.
template <class T>
struct Point_Sums_Args {
  const Reflection_Work<T>* rw = nullptr;
  Atom_Sums<T>* sums = nullptr;
  bool acentric = false, derivatives = false;
};

// The sums of count (at most the width) point atoms of one operator range
// [first, last), one atom a lane: the terms T cos(2 pi r), T sin(2 pi r)
// with r = x.h' + t.h and T = exp(-h'.beta.h') (not formed when no atom of
// them has a beta: T is then 1 exactly), alone and times h'_j and the beta
// index products. Every sum is the one of point_atom_sums: kLanes partial
// sums, partial sum l over the operators o = l mod kLanes in their order,
// added in the order of l, each from zero (the lanes outside the range,
// zeros there, change nothing). Every sum it reads is written (xp, xm with
// derivatives, bp, bm with beta items), so the caller need not clear them;
// the lanes past count sum an atom at the origin, and are dropped.
template <class K, class T>
[[gnu::always_inline]] inline void point_batch(const Point_Sums_Args<T>& a, const int* atoms, int count, int first,
                                               int last) noexcept {
  using F = typename K::F;
  constexpr int L = K::kWidth;
  const Reflection_Work<T>& rw = *a.rw;
  alignas(64) T in[9][L];  // x, y, z, beta
  // Only a batch short of the width has lanes that no atom fills.
  if (count < L) std::memset(in, 0, sizeof in);
  bool aniso = false, beta_sums = false;
  for (int j = 0; j < count; ++j) {
    const auto i = static_cast<std::size_t>(atoms[j]);
    in[0][j] = rw.x[i], in[1][j] = rw.y[i], in[2][j] = rw.z[i];
    for (std::size_t b = 0; b < 6; ++b) in[3 + b][j] = rw.beta[b][i];
    aniso = aniso || rw.aniso[i] != 0;
    beta_sums = beta_sums || rw.beta_items[i] != 0;
  }
  F v[9];
  for (std::size_t q = 0; q < 9; ++q) std::memcpy(&v[q], in[q], sizeof(F));
  const bool acentric = a.acentric, derivatives = a.derivatives;
  beta_sums = beta_sums && derivatives;
  const T* const h[3] = {rw.hp0.data(), rw.hp1.data(), rw.hp2.data()};
  const T* const th = rw.th.data();
  const T* const hh[6] = {rw.hh[0].data(), rw.hh[1].data(), rw.hh[2].data(),
                          rw.hh[3].data(), rw.hh[4].data(), rw.hh[5].data()};
  // Centric code other than 1: cosine terms only (the sines still give the
  // position derivatives).
  // The sums the batch takes cleared from a zero vector the compiler does
  // not see as one: a block of vectors cleared as memory (a string store)
  // costs more than the batch's other work on several processors.
  alignas(64) static constexpr T kZeros[L] = {};
  const T* zeros = kZeros;
  asm("" : "+r"(zeros));
  F zero;
  std::memcpy(&zero, zeros, sizeof(F));
  F c = zero, s = zero, sx[3], cx[3], cb[6], sb[6];
  for (std::size_t j = 0; j < 3; ++j) sx[j] = zero, cx[j] = zero;
  for (std::size_t b = 0; b < 6; ++b) cb[b] = zero, sb[b] = zero;
  for (int l = 0; l < kLanes; ++l) {
    int o = first + ((l - first % kLanes) + kLanes) % kLanes;  // the first operator of the partial sum
    if (o >= last) continue;
    F lc = zero, ls = zero, lsx[3], lcx[3], lcb[6], lsb[6];
    if (derivatives)
      for (std::size_t j = 0; j < 3; ++j) lsx[j] = zero, lcx[j] = zero;
    if (beta_sums)
      for (std::size_t b = 0; b < 6; ++b) lcb[b] = zero, lsb[b] = zero;
    // The terms of operator u, then their part of the partial sums.
    const auto terms = [&](std::size_t u, F& tc, F& ts) __attribute__((always_inline)) {
      const F r = v[0] * h[0][u] + v[1] * h[1][u] + v[2] * h[2][u] + th[u];
      F sn, cs;
      K::sin_cos(r, sn, cs);
      tc = cs, ts = sn;
      if (aniso) {
        const F q = v[3] * hh[0][u] + v[4] * hh[1][u] + v[5] * hh[2][u] + v[6] * hh[3][u] + v[7] * hh[4][u] +
                    v[8] * hh[5][u];
        F t;
        K::exp(-q, t);
        tc = t * cs;
        ts = t * sn;
      }
    };
    const auto add = [&](std::size_t u, const F& tc, const F& ts) __attribute__((always_inline)) {
      lc += tc;
      if (acentric) ls += ts;
      if (derivatives) {
        for (std::size_t j = 0; j < 3; ++j) {
          lsx[j] += ts * h[j][u];
          if (acentric) lcx[j] += tc * h[j][u];
        }
      }
      if (beta_sums) {
        for (std::size_t b = 0; b < 6; ++b) {
          lcb[b] += tc * hh[b][u];
          if (acentric) lsb[b] += ts * hh[b][u];
        }
      }
    };
    // Two operators' terms at once (independent), added in their order.
    for (; o + kLanes < last; o += 2 * kLanes) {
      const auto u = static_cast<std::size_t>(o), u2 = u + kLanes;
      F tc, ts, tc2, ts2;
      terms(u, tc, ts);
      terms(u2, tc2, ts2);
      add(u, tc, ts);
      add(u2, tc2, ts2);
    }
    if (o < last) {
      const auto u = static_cast<std::size_t>(o);
      F tc, ts;
      terms(u, tc, ts);
      add(u, tc, ts);
    }
    c += lc;
    if (acentric) s += ls;
    if (derivatives) {
      for (std::size_t j = 0; j < 3; ++j) {
        sx[j] += lsx[j];
        if (acentric) cx[j] += lcx[j];
      }
    }
    if (beta_sums) {
      for (std::size_t b = 0; b < 6; ++b) {
        cb[b] += lcb[b];
        if (acentric) sb[b] += lsb[b];
      }
    }
  }
  alignas(64) T out[20][L];  // c, s, sx, cx, cb, sb
  std::memcpy(out[0], &c, sizeof(F));
  std::memcpy(out[1], &s, sizeof(F));
  for (std::size_t j = 0; j < 3; ++j) {
    std::memcpy(out[2 + j], &sx[j], sizeof(F));
    std::memcpy(out[5 + j], &cx[j], sizeof(F));
  }
  for (std::size_t b = 0; b < 6; ++b) {
    std::memcpy(out[8 + b], &cb[b], sizeof(F));
    std::memcpy(out[14 + b], &sb[b], sizeof(F));
  }
  for (int j = 0; j < count; ++j) {
    Atom_Sums<T>& sm = a.sums[atoms[j]];
    sm.sp = {out[0][j], out[1][j]};
    sm.sm = {out[0][j], -out[1][j]};
    if (!derivatives) continue;
    // d/dphi of T (cos + i sin) and of T (cos - i sin).
    for (std::size_t q = 0; q < 3; ++q) {
      sm.xp[q] = {-out[2 + q][j], out[5 + q][j]};
      sm.xm[q] = {-out[2 + q][j], -out[5 + q][j]};
    }
    if (!beta_sums) continue;
    for (std::size_t b = 0; b < 6; ++b) {
      sm.bp[b] = {out[8 + b][j], out[14 + b][j]};
      sm.bm[b] = {out[8 + b][j], -out[14 + b][j]};
    }
  }
}

// The point atoms of the reflection (rw.points, in runs of one operator
// range) in batches of the width.
template <class K, class T>
[[gnu::always_inline]] inline void point_sums(const Point_Sums_Args<T>& a) noexcept {
  const Reflection_Work<T>& rw = *a.rw;
  const int* const pts = rw.points.data();
  const int np = static_cast<int>(rw.points.size());
  for (int b = 0; b < np;) {
    const auto i0 = static_cast<std::size_t>(pts[b]);
    const int first = rw.first[i0], last = rw.last[i0];
    int e = b + 1;
    while (e < np && rw.first[static_cast<std::size_t>(pts[e])] == first &&
           rw.last[static_cast<std::size_t>(pts[e])] == last)
      ++e;
    for (int c = b; c < e; c += K::kWidth) point_batch<K>(a, pts + c, std::min(K::kWidth, e - c), first, last);
    b = e;
  }
}

[[gnu::target("avx512f")]] void point_sums_avx512(const Point_Sums_Args<float>& a) noexcept {
  point_sums<Float_Lanes<16>>(a);
}
[[gnu::target("avx2")]] void point_sums_avx2(const Point_Sums_Args<float>& a) noexcept { point_sums<Float_Lanes<8>>(a); }

// The point atoms one by one: the baseline form (its vectors of four gain
// nothing across atoms, and lose where the atoms have many operators).
template <class T>
void point_sums_by_atom(const Phase_Work<T>& w, Reflection_Work<T>& rw, bool acentric, bool derivatives) {
  for (const int i : rw.points) {
    const auto ui = static_cast<std::size_t>(i);
    const T beta[6] = {rw.beta[0][ui], rw.beta[1][ui], rw.beta[2][ui], rw.beta[3][ui], rw.beta[4][ui], rw.beta[5][ui]};
    const Atom_Place<T> at{rw.x[ui], rw.y[ui], rw.z[ui], beta, rw.first[ui], rw.last[ui], rw.beta_items[ui] != 0};
    point_atom_sums(w, rw, at, acentric, derivatives, rw.sums[ui]);
  }
}

void point_sums_of(const Phase_Work<float>& w, Reflection_Work<float>& rw, bool acentric, bool derivatives,
                   Sum_Kernel kernel) {
  const Point_Sums_Args<float> a{&rw, rw.sums.data(), acentric, derivatives};
  switch (detail::Sum_Kernel_Width(kernel)) {
    case 16: point_sums_avx512(a); break;
    case 8: point_sums_avx2(a); break;
    default: point_sums_by_atom(w, rw, acentric, derivatives); break;
  }
}
void point_sums_of(const Phase_Work<double>& w, Reflection_Work<double>& rw, bool acentric, bool derivatives,
                   Sum_Kernel) {
  point_sums_by_atom(w, rw, acentric, derivatives);
}

// Objects: the form factor at h' (and at -h' for a density expanded in
// harmonics, whose odd terms change sign) for every operator.
template <class T>
void object_atom_sums(const Phase_Work<T>& w, Reflection_Work<T>& rw, const Atom_Info& info, int n, int p, int g, T s2, const Atom_Place<T>& at,
                      bool acentric, bool derivatives, Atom_Sums<T>& sm) {
  const T(&beta)[6] = at.beta;
  const T x = at.x, y = at.y, z = at.z;
  const bool want = derivatives && info.object_count > 0;
  const std::span<T> dr = want ? std::span<T>(rw.d_plus.Real) : std::span<T>();
  const std::span<T> di = want ? std::span<T>(rw.d_plus.Imag) : std::span<T>();
  const std::span<T> drm = want ? std::span<T>(rw.d_minus.Real) : std::span<T>();
  const std::span<T> dim = want ? std::span<T>(rw.d_minus.Imag) : std::span<T>();
  for (int o = at.first; o < at.last; ++o) {
    const auto uo = static_cast<std::size_t>(o);
    const std::array<T, 3> hpo = {rw.hp0[uo], rw.hp1[uo], rw.hp2[uo]};
    T ffr = T(1), ffi = T(0), ffr_m, ffi_m;
    if (info.kind == Atom_Kind::Sash) {
      Sash_Form_Factor<T>(n, p, info.sigma, g, s2, hpo, ffr, ffi, dr, di);
      const std::array<T, 3> hmo = {-hpo[0], -hpo[1], -hpo[2]};
      Sash_Form_Factor<T>(n, p, info.sigma, g, s2, hmo, ffr_m, ffi_m, drm, dim);
    } else {
      Object_Form_Factor<T>(n, p, info.sigma, g, s2, hpo, ffr, ffi, dr, di);
      ffr_m = ffr, ffi_m = ffi;
    }
    const T r = x * hpo[0] + y * hpo[1] + z * hpo[2] + rw.th[uo];
    const T q = beta[0] * rw.hh[0][uo] + beta[1] * rw.hh[1][uo] + beta[2] * rw.hh[2][uo] + beta[3] * rw.hh[3][uo] +
                beta[4] * rw.hh[4][uo] + beta[5] * rw.hh[5][uo];
    T sn, cs;
    detail::sin_cos_cycles(r, sn, cs);
    const T t = std::exp(-q);
    const T sa = acentric ? sn : T(0), ca = acentric ? cs : T(0);
    const C2<T> ep{t * cs, t * sa}, em{t * cs, -t * sa};
    const C2<T> e_p = cmul(ep, C2<T>{ffr, ffi}), e_m = cmul(em, C2<T>{ffr_m, ffi_m});
    // d/dphi of the phase factors (cosine alone for centric codes).
    const C2<T> dphi_p = cmul(C2<T>{-t * sn, t * ca}, C2<T>{ffr, ffi});
    const C2<T> dphi_m = cmul(C2<T>{-t * sn, -t * ca}, C2<T>{ffr_m, ffi_m});
    sm.sp.re += e_p.re, sm.sp.im += e_p.im;
    sm.sm.re += e_m.re, sm.sm.im += e_m.im;
    if (!derivatives) continue;
    for (std::size_t j = 0; j < 3; ++j) {
      sm.xp[j].re += hpo[j] * dphi_p.re, sm.xp[j].im += hpo[j] * dphi_p.im;
      sm.xm[j].re += hpo[j] * dphi_m.re, sm.xm[j].im += hpo[j] * dphi_m.im;
    }
    if (at.beta_items) {
      for (std::size_t b = 0; b < 6; ++b) {
        const T hb = rw.hh[b][uo];
        sm.bp[b].re += hb * e_p.re, sm.bp[b].im += hb * e_p.im;
        sm.bm[b].re += hb * e_m.re, sm.bm[b].im += hb * e_m.im;
      }
    }
    for (int j = 0; j < info.object_count; ++j) {
      const auto slot = static_cast<std::size_t>(info.object_first + j);
      const auto it = static_cast<std::size_t>(w.object_items[slot]);
      const bool sash = info.kind == Atom_Kind::Sash;
      const C2<T> dp = cmul(ep, C2<T>{rw.d_plus.Real[it], rw.d_plus.Imag[it]});
      const C2<T> dm = cmul(em, sash ? C2<T>{rw.d_minus.Real[it], rw.d_minus.Imag[it]} : C2<T>{rw.d_plus.Real[it], rw.d_plus.Imag[it]});
      rw.object_dp[slot].re += dp.re, rw.object_dp[slot].im += dp.im;
      rw.object_dm[slot].re += dm.re, rw.object_dm[slot].im += dm.im;
    }
  }
}

// F(h) and F(-h) over the atoms (without the multiplier), each atom's sums
// kept for the derivatives: each atom's weight and inputs, then the point
// atoms' sums in batches, then the objects' and the sums over the atoms in
// their order.
template <class T>
void atom_sums(const Phase_Work<T>& w, Reflection_Work<T>& rw, int n, int p, int nsym, int nat, int offset, T s2, bool acentric, bool derivatives,
               const std::array<T, job::kMaxSpecies + 1>& f_of, const std::array<T, job::kMaxSpecies + 1>& fpp_of,
               const detail::Crystal_Sum_Hooks<T>& hooks, C2<T>& fp, C2<T>& fm) {
  T last_biso = T(0), last_tiso = T(1);
  rw.points.clear();
  for (int i = 0; i < nat; ++i) {
    const auto ui = static_cast<std::size_t>(i);
    const int g = offset + i + 1;
    const auto& a = job::Atom(g);
    const Atom_Info& info = w.atoms[ui];
    const auto [first, last] = operator_range(a, nsym);
    Atom_Sums<T>& sm = rw.sums[ui];
    // A point atom with operators writes every sum it is read by; the
    // others start from zero.
    if (info.kind != Atom_Kind::Point || last <= first) sm = Atom_Sums<T>{};
    // Positions from the caller (symmetry-mode phases), else items 1-3.
    const bool own = ui < hooks.positions.size();
    const auto& pos = own ? hooks.positions[ui] : std::array<double, 3>{};
    rw.x[ui] = own ? static_cast<T>(pos[0]) : static_cast<T>(a.P[job::atom_index::kX]);
    rw.y[ui] = own ? static_cast<T>(pos[1]) : static_cast<T>(a.P[job::atom_index::kY]);
    rw.z[ui] = own ? static_cast<T>(pos[2]) : static_cast<T>(a.P[job::atom_index::kZ]);
    const T biso = static_cast<T>(a.P[job::atom_index::kBiso]), occ = static_cast<T>(a.P[job::atom_index::kOcc]);
    // The isotropic factor once for a run of atoms of the same Biso (every
    // anisotropic atom has 0).
    if (!(biso == last_biso) || i == 0) {
      last_biso = biso;
      last_tiso = std::exp(-biso * s2);
    }
    const T tiso = last_tiso;
    T f = T(1), fpp = T(0);
    if (info.sigma >= 1) {
      f = f_of[static_cast<std::size_t>(info.sigma)];
      fpp = fpp_of[static_cast<std::size_t>(info.sigma)];
    }
    sm.w_occ = {tiso * f, tiso * fpp};
    sm.w = {occ * sm.w_occ.re, occ * sm.w_occ.im};
    constexpr std::size_t kBeta[6] = {job::atom_index::kBeta11, job::atom_index::kBeta22, job::atom_index::kBeta33,
                                      job::atom_index::kBeta12, job::atom_index::kBeta13, job::atom_index::kBeta23};
    int aniso = 0;
    for (std::size_t b = 0; b < 6; ++b) {
      const T v = static_cast<T>(a.P[kBeta[b]]);
      rw.beta[b][ui] = v;
      aniso |= v != T(0) ? 1 : 0;
    }
    rw.aniso[ui] = aniso;
    rw.beta_items[ui] = a.N_t > 1 ? 1 : 0;
    rw.first[ui] = first, rw.last[ui] = last;
    if (info.kind == Atom_Kind::Point && last > first) rw.points.push_back(i);
  }
  // The point atoms in runs of one operator range, in order within each
  // (insertion, stable: one pass when they share one range).
  for (std::size_t j = 1; j < rw.points.size(); ++j) {
    const int v = rw.points[j];
    const auto key = [&rw](int i) {
      return std::pair{rw.first[static_cast<std::size_t>(i)], rw.last[static_cast<std::size_t>(i)]};
    };
    std::size_t q = j;
    for (; q > 0 && key(v) < key(rw.points[q - 1]); --q) rw.points[q] = rw.points[q - 1];
    rw.points[q] = v;
  }
  point_sums_of(w, rw, acentric, derivatives, hooks.kernel);
  for (int i = 0; i < nat; ++i) {
    const auto ui = static_cast<std::size_t>(i);
    if (rw.last[ui] <= rw.first[ui]) continue;  // an empty operator range adds nothing
    const Atom_Info& info = w.atoms[ui];
    Atom_Sums<T>& sm = rw.sums[ui];
    if (info.kind != Atom_Kind::Point) {
      const int g = offset + i + 1;
      const T beta[6] = {rw.beta[0][ui], rw.beta[1][ui], rw.beta[2][ui], rw.beta[3][ui], rw.beta[4][ui], rw.beta[5][ui]};
      const Atom_Place<T> at{rw.x[ui], rw.y[ui], rw.z[ui], beta, rw.first[ui], rw.last[ui], rw.beta_items[ui] != 0};
      object_atom_sums(w, rw, info, n, p, g, s2, at, acentric, derivatives, sm);
    }
    const C2<T> ap = cmul(sm.w, sm.sp), am = cmul(sm.w, sm.sm);
    fp.re += ap.re, fp.im += ap.im;
    fm.re += am.re, fm.im += am.im;
  }
}

// dY/dx of every atom's position, with m^2, for the callers that refine the
// positions through parameters of their own.
template <class T>
void position_gradient(const Reflection_Work<T>& rw, int nat, const C2<T>& gp, const C2<T>& gm, T m2,
                       const detail::Crystal_Sum_Hooks<T>& hooks) {
  const T kTwoPi = static_cast<T>(6.283185307179586);
  for (int i = 0; i < nat && 3 * static_cast<std::size_t>(i) + 2 < hooks.position_gradient.size(); ++i) {
    const Atom_Sums<T>& sm = rw.sums[static_cast<std::size_t>(i)];
    const C2<T> agp = cmul(gp, sm.w), agm = cmul(gm, sm.w);
    for (std::size_t j = 0; j < 3; ++j)
      hooks.position_gradient[3 * static_cast<std::size_t>(i) + j] =
          m2 * kTwoPi * (re_mul(agp, sm.xp[j]) + re_mul(agm, sm.xm[j]));
  }
}

// The derivative of Y by one refined item (without m^2 and the multiplier);
// agp, agm: G+ and G- times the atom's weight.
template <class T>
T item_derivative(const Reflection_Work<T>& rw, const Refined_Item& r, T s2, const C2<T>& gp, const C2<T>& gm,
                  const C2<T>& agp, const C2<T>& agm) {
  const T kTwoPi = static_cast<T>(6.283185307179586);
  const Atom_Sums<T>& sm = rw.sums[static_cast<std::size_t>(r.atom)];
  T d = 0;
  const int item = r.item;
  if (item <= 3) {
    const auto j = static_cast<std::size_t>(item - 1);
    // dF = 2 pi W X (X the phase derivatives summed with h'_j).
    d = kTwoPi * (re_mul(agp, sm.xp[j]) + re_mul(agm, sm.xm[j]));
  } else if (item == 4) {
    d = -s2 * (re_mul(agp, sm.sp) + re_mul(agm, sm.sm));
  } else if (item == 5) {
    d = re_mul(cmul(gp, sm.w_occ), sm.sp) + re_mul(cmul(gm, sm.w_occ), sm.sm);
  } else if (item <= 18) {
    const auto b = static_cast<std::size_t>(item - 13);
    d = -(re_mul(agp, sm.bp[b]) + re_mul(agm, sm.bm[b]));
  } else if (r.object_slot >= 0) {
    const auto s = static_cast<std::size_t>(r.object_slot);
    d = re_mul(agp, rw.object_dp[s]) + re_mul(agm, rw.object_dm[s]);
  }
  return d;
}

template <class T>
void crystal_sum(int n, int k, int p, int nsym, int nat, int offset, int cen, const std::array<T, 3>& h, T s2,
                 T& result, std::span<T> deriv_out, bool to_deriv, const detail::Crystal_Sum_Hooks<T>& hooks) {
  result = T(0);
  if (n < 1 || n > job::kMaxPatterns || p < 1 || p > job::kMaxPhases) return;
  auto& job_data = job::Job();
  const auto& ops = codes::Phase_Areas(p).Space_Group.Ops;
  nsym = std::clamp(nsym, 0, static_cast<int>(ops.size()));
  offset = std::clamp(offset, 0, job::kMaxAtoms);
  nat = std::clamp(nat, 0, job::kMaxAtoms - offset);
  const bool acentric = cen == 1;
  const auto& phase = job::Phase(p);
  const T m = static_cast<T>(phase.Sym_Factor);
  const T m2 = static_cast<T>(phase.Sym_Factor2);

  auto& deriv_array = job_data.Arrays.DERIV;
  const std::size_t deriv_size = to_deriv ? (deriv_array.allocated() ? deriv_array.size() : 0) : deriv_out.size();
  const bool derivatives = detail::derivatives_wanted(p) && deriv_size > 0 && nat > 0;

  Phase_Work<T>& w = phase_work<T>()[static_cast<std::size_t>(p - 1)];
  if (!gather(w, n, p, nsym, nat, offset, derivatives, deriv_size)) return;
  Reflection_Work<T>& rw = reflection_work<T>();
  rw.size_for(w);
  operator_indices(w, rw, nsym, h);

  // Each species' f and f'' once.
  std::array<T, job::kMaxSpecies + 1> f_of{}, fpp_of{};
  if (!species_factors_of<T>(n, p, k, s2, f_of, fpp_of, hooks.deferred, w.species_rows)) return;

  C2<T> fp{}, fm{};  // F(h), F(-h) without the multiplier
  atom_sums(w, rw, n, p, nsym, nat, offset, s2, acentric, derivatives, f_of, fpp_of, hooks, fp, fm);
  const detail::Reflection_Finish<T> fin = detail::finish_reflection<T>(n, k, p, fp.re, fp.im, fm.re, fm.im, m, m2,
                                                                        job_data.Control.Rpa == -1, hooks.deferred);
  result = fin.result;

  if (!derivatives) return;
  // dY = Re(G+ dF(h) + G- dF(-h)), G = conj(F) (twice that of F(h) alone for |F(h)|^2).
  const C2<T> gp{fin.gp_re, fin.gp_im}, gm{fin.gm_re, fin.gm_im};
  if (!hooks.position_gradient.empty()) position_gradient(rw, nat, gp, gm, m2, hooks);
  float* const out_run = to_deriv ? deriv_array.data() : nullptr;
  T* const out_own = deriv_out.data();
  int atom = -1;  // the items come atom by atom
  C2<T> agp{}, agm{};
  for (const Refined_Item& r : w.items) {
    if (r.atom != atom) {
      atom = r.atom;
      const C2<T>& wa = rw.sums[static_cast<std::size_t>(atom)].w;
      agp = cmul(gp, wa), agm = cmul(gm, wa);
    }
    const T v = m2 * static_cast<T>(r.multiplier) * item_derivative(rw, r, s2, gp, gm, agp, agm);
    const auto idx = static_cast<std::size_t>(r.number - 1);
    if (out_run != nullptr) {
      out_run[idx] += static_cast<float>(v);
    } else {
      out_own[idx] += v;
    }
  }
}

}  // namespace

void Nuclear_SF_Crystal(int n, int k, int p, int nsym, int nat, int offset, int cen, const std::array<float, 3>& h,
                        float s2, float& result) {
  crystal_sum<float>(n, k, p, nsym, nat, offset, cen, h, s2, result, {}, true, detail::Crystal_Sum_Hooks<float>{});
}

void Nuclear_SF_Crystal_dp(int n, int k, int p, int nsym, int nat, int offset, int cen,
                           const std::array<double, 3>& h, double s2, double& result, std::span<double> deriv) {
  crystal_sum<double>(n, k, p, nsym, nat, offset, cen, h, s2, result, deriv, false, detail::Crystal_Sum_Hooks<double>{});
}

bool Nuclear_SF_Crystal_Ahead_Ready(int n, int p, int nsym, int nat, int offset) {
  if (n < 1 || n > job::kMaxPatterns || p < 1 || p > job::kMaxPhases) return false;
  // (An ion's electron factor at s = 0 leaves its listing line to
  // Store_Crystal_Parts, which writes it in the reflections' order.)
  const auto& ops = codes::Phase_Areas(p).Space_Group.Ops;
  nsym = std::clamp(nsym, 0, static_cast<int>(ops.size()));
  offset = std::clamp(offset, 0, job::kMaxAtoms);
  nat = std::clamp(nat, 0, job::kMaxAtoms - offset);
  const auto& deriv_array = job::Job().Arrays.DERIV;
  const std::size_t deriv_size = deriv_array.allocated() ? deriv_array.size() : 0;
  const bool derivatives = detail::derivatives_wanted(p) && deriv_size > 0 && nat > 0;
  Phase_Work<float>& w = phase_work<float>()[static_cast<std::size_t>(p - 1)];
  if (!gather(w, n, p, nsym, nat, offset, derivatives, deriv_size)) return false;
  // The atoms whose form factors the sum forms: objects with operators.
  auto summed_object = [&](int i) {
    if (w.atoms[static_cast<std::size_t>(i)].kind == Atom_Kind::Point) return false;
    const auto [first, last] = operator_range(job::Atom(offset + i + 1), nsym);
    return last > first;
  };
  bool shapes = false;
  for (int i = 0; i < nat; ++i) {
    if (!summed_object(i)) continue;
    const int g = offset + i + 1;
    // A sash whose model is unknown stops the run from its sum: on the job's thread.
    if (w.atoms[static_cast<std::size_t>(i)].kind == Atom_Kind::Sash) {
      if (!Sash_Form_Factor_Ready(g)) return false;
    } else {
      shapes = true;
    }
  }
  if (!shapes) return true;
  // A combined phase sums its nuclear part on main reflections alone: the
  // set-up of its objects (other than sash densities) waits for the first
  // of them, on the job's thread, in its place among the reflections; once
  // every one is set up in the cycle, the sums go.
  if (std::abs(job::Phase(p).Jbt) == 10) {
    for (int i = 0; i < nat; ++i)
      if (summed_object(i) && w.atoms[static_cast<std::size_t>(i)].kind == Atom_Kind::Object &&
          !Object_Form_Factor_Ready(offset + i + 1))
        return false;
    return true;
  }
  // The objects' set-up of the cycle (slot, "Form factor option" lines,
  // shape table, orientation) here, in the order of the first sum; the form
  // factors then only read the tables for the rest of the cycle.
  for (int i = 0; i < nat; ++i) {
    if (!summed_object(i) || w.atoms[static_cast<std::size_t>(i)].kind != Atom_Kind::Object) continue;
    if (!Object_Form_Factor_Prepare(offset + i + 1)) return false;
  }
  return true;
}

void Nuclear_SF_Crystal_Ahead(int n, int k, int p, int nsym, int nat, int offset, int cen,
                              const std::array<float, 3>& h, float s2, float& result, std::span<float> deriv,
                              Crystal_Stored_Parts& parts) {
  parts = Crystal_Stored_Parts{};
  detail::Crystal_Sum_Hooks<float> hooks;
  hooks.deferred = &parts;
  crystal_sum<float>(n, k, p, nsym, nat, offset, cen, h, s2, result, deriv, false, hooks);
}

void Store_Crystal_Parts(int n, int k, const Crystal_Stored_Parts& parts) {
  if (parts.Electron_At_Zero) electron_at_zero_line(k);
  auto& a = job::Job().Arrays;
  if (parts.Has_A)
    if (float* e = detail::reflection_entry(a.ASFA, k, n)) *e = parts.A;
  if (parts.Has_B)
    if (float* e = detail::reflection_entry(a.BSFA, k, n)) *e = parts.B;
  if (parts.Has_Phase)
    if (float* e = detail::reflection_entry(a.FHASEN, k, n)) *e = parts.Phase;
}

namespace detail {
template <class T>
void crystal_sum_hooked(int n, int k, int p, int nsym, int nat, int offset, int cen, const std::array<T, 3>& h, T s2,
                        T& result, std::span<T> deriv, bool to_deriv, const Crystal_Sum_Hooks<T>& hooks) {
  crystal_sum<T>(n, k, p, nsym, nat, offset, cen, h, s2, result, deriv, to_deriv, hooks);
}
template void crystal_sum_hooked<float>(int, int, int, int, int, int, int, const std::array<float, 3>&, float, float&,
                                        std::span<float>, bool, const Crystal_Sum_Hooks<float>&);
template void crystal_sum_hooked<double>(int, int, int, int, int, int, int, const std::array<double, 3>&, double,
                                         double&, std::span<double>, bool, const Crystal_Sum_Hooks<double>&);
}  // namespace detail

namespace detail {
int Sum_Kernel_Width(Sum_Kernel kernel) noexcept {
  static const int widest = __builtin_cpu_supports("avx512f") ? 16 : __builtin_cpu_supports("avx2") ? 8 : 4;
  switch (kernel) {
    case Sum_Kernel::Sse2: return 4;
    case Sum_Kernel::Avx2: return std::min(widest, 8);
    case Sum_Kernel::Avx512:
    case Sum_Kernel::Best: return widest;
  }
  return 4;
}

void reset_crystal_work() noexcept {
  for (auto& w : phase_work<float>()) w.valid = false;
  for (auto& w : phase_work<double>()) w.valid = false;
}
}  // namespace detail

}  // namespace refine::scattering
