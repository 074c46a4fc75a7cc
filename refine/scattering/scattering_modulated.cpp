// The modulated structure factor: the supercell of the propagation vectors,
// the wave tables of every atom (cos and sin of 2 pi (k.n + phi_j) per cell)
// formed once per phase and cycle, and per reflection the sum over atoms,
// operators and cells of T exp(i Phi) with Phi = 2 pi (h'.x + t.h + h.n +
// sum_j v_j.u_j), v_j = h M_j / (a, b, c). F(h) and F(-h) are summed side by
// side (objects at h' and, expanded in harmonics, at -h'), so the Friedel
// mean and its derivatives follow exactly; the end of the sum is the crystal
// structure factor's. Error state: the front end's stop box.
#include "refine/scattering/scattering_modulated.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "foundations/maths_special.h"
#include "foundations/maths_state.h"
#include "foundations/textio_format.h"
#include "refine/codes/codes.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/job/job_front_end.h"
#include "refine/scattering/scattering.h"
#include "refine/scattering/scattering_internal.h"
#include "spacegroups/symmetry_rotations.h"

namespace refine::scattering {
namespace {

constexpr int kMatrixSets = job::kMaxOperatorMatrices;  // deformation matrices per operator
constexpr int kWaveItems = 7;
constexpr int kFirstWaveItem = 19;

using detail::C2;
using detail::cmul;
using detail::re_mul;

enum class Item_Kind { Coordinate, Wave_Cos, Wave_Sin, Wave_Phase, Beta, Object, Biso, Occ };
enum class Atom_Kind { Point, Object, Sash };

struct Item {
  Item_Kind kind = Item_Kind::Coordinate;
  int number = 0;
  double multiplier = 1.0;
  int component = 0;  // x, y, z of a coordinate or amplitude; the beta; the object item (0-based)
  int wave = 0;       // index into the phase's waves
};

template <class T>
struct Wave {
  int vector = 0;  // 1-based propagation vector
  int set = 0;     // deformation matrix and phase set, 0: the operator's rotation and no phase
  T c[3] = {}, s[3] = {};
};

template <class T>
struct Atom_Entry {
  Atom_Kind kind = Atom_Kind::Point;
  int sigma = 0;
  int wave_first = 0, wave_count = 0;
  int item_first = 0, item_count = 0;
  bool betas = false;  // N_t 2 or 3: beta and object items differentiated
};

// Per phase and cycle: supercell, operators with their deformation sets, the
// waves and their per-cell tables, the refined items.
template <class T>
struct Phase_Work {
  bool ready = false;
  int cycle = 0, n = 0, nat = 0, offset = 0, nsym = 0;
  bool derivatives = false;
  const void* ops_data = nullptr;
  bool stopped = false;
  std::array<int, 3> N{1, 1, 1};
  int ncell = 1;
  std::vector<T> cells;             // 3 per cell
  std::vector<T> rot, trans;        // 9 and 3 per operator (h' = h R)
  std::vector<T> set_mat;           // 9 per operator and set 0..8 (set 0: the rotation)
  std::vector<T> set_cos, set_sin;  // cos, sin of 2 pi phi0 per operator and set
  std::vector<Atom_Entry<T>> atoms;
  std::vector<Wave<T>> waves;
  std::vector<T> wave_cos, wave_sin;  // per wave and cell: 2 pi (k.n + phi_j)
  std::vector<Item> items;
  unsigned generation = 0;  // counts the builds: a thread's scratch is sized again after each
};

// The work of one reflection, the calling thread's own (reflections of the
// phase may be summed on several threads at once).
template <class T>
struct Reflection_Scratch {
  const void* owner = nullptr;
  unsigned generation = 0;
  std::vector<T> hp, th, hh, hn, vp;  // vp: 3 per operator and set, over the cell lengths
  // Per atom during the sum.
  std::vector<C2<T>> dp, dm;
  // Per atom and operator: the phase, its sine and cosine, and theta of every wave, per cell.
  std::vector<T> cell_r, cell_s, cell_c, cell_th_c, cell_th_s;
  Object_FF_Derivs_Type<T> d_plus, d_minus;
};

// The calling thread's scratch for the phase work w, sized (and cleared)
// when w was built again since the thread last used it.
template <class T>
Reflection_Scratch<T>& scratch_for(const Phase_Work<T>& w) {
  thread_local Reflection_Scratch<T> rs;
  if (rs.owner == &w && rs.generation == w.generation) return rs;
  rs.owner = &w;
  rs.generation = w.generation;
  const auto ns = static_cast<std::size_t>(w.nsym);
  const auto nc = static_cast<std::size_t>(w.ncell);
  rs.hp.assign(3 * ns, T(0));
  rs.th.assign(ns, T(0));
  rs.hh.assign(6 * ns, T(0));
  rs.hn.assign(nc, T(0));
  rs.vp.assign(3 * ns * (kMatrixSets + 1), T(0));
  for (auto* v : {&rs.cell_r, &rs.cell_s, &rs.cell_c}) v->assign(nc, T(0));
  rs.cell_th_c.assign(static_cast<std::size_t>(kMaxModulationWaves) * nc, T(0));
  rs.cell_th_s.assign(static_cast<std::size_t>(kMaxModulationWaves) * nc, T(0));
  rs.dp.assign(w.items.size(), C2<T>{});
  rs.dm.assign(w.items.size(), C2<T>{});
  rs.d_plus = {};
  rs.d_minus = {};
  return rs;
}

template <class T>
std::array<Phase_Work<T>, job::kMaxPhases>& phase_work() {
  static std::array<Phase_Work<T>, job::kMaxPhases> w;
  return w;
}

std::array<int, 3>& supercell_size() {
  static std::array<int, 3> n{1, 1, 1};
  return n;
}

bool is_sash(const job::Atom_Record& a) noexcept {
  const auto v = a.Species.view();
  const char k[4] = {'S', 'A', 'S', 'H'};
  for (std::size_t i = 0; i < 4; ++i) {
    char c = v[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != k[i]) return false;
  }
  return true;
}

double item_multiplier(const job::Atom_Record& a, std::size_t it) { return static_cast<double>(a.M[it]); }

// The denominator of one component: 1 for an integer, else the t of the
// first o/t within the tolerance (o outer, t inner), 0 when none fits. For
// each o the fractions o/t fall with t, so the first t that fits lies at
// o/(|k| + tol) or one above; only those are tried.
int denominator_of(float k) {
  if (tavelox::maths::Is_Integer_R(k)) return 1;
  const float ak = std::fabs(k);
  for (int o = 1; o <= kMaxFractionNumerator; ++o) {
    const float of = static_cast<float>(o);
    const int t0 = static_cast<int>(std::floor(of / (ak + kFractionTolerance)));
    for (int t = std::max(2, t0 - 1); t <= std::min(kMaxFractionDenominator, t0 + 2); ++t)
      if (std::fabs(of / static_cast<float>(t) - ak) < kFractionTolerance) return t;
  }
  return 0;
}

// Rotation of deformation set `set` of operator s (0-based): the signed table
// entry, or the operator's rotation when the set is 0 or names no entry.
std::array<int, 9> set_matrix(const tavelox::symmetry::SpaceGroup_Type& spg, const job::Phase_Symmetry_Data& sd,
                              int s, int set) {
  std::array<int, 9> m{};
  const auto& rot = spg.Ops[static_cast<std::size_t>(s)].Rot;
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) m[3 * i + j] = rot[i][j];
  if (set < 1 || static_cast<std::size_t>(s) >= sd.Ops.size()) return m;
  const int idx = sd.Ops[static_cast<std::size_t>(s)].Dep_Rot_Index[static_cast<std::size_t>(set - 1)];
  const int a = std::abs(idx);
  if (a < 1 || a > tavelox::symmetry::kRotationTableSize) return m;
  const auto& r = tavelox::symmetry::Rotation_Table()[static_cast<std::size_t>(a - 1)];
  const int sign = idx < 0 ? -1 : 1;
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) m[3 * i + j] = sign * r[i][j];
  return m;
}

float set_phase(const job::Phase_Symmetry_Data& sd, int s, int set) {
  if (set < 1 || static_cast<std::size_t>(s) >= sd.Ops.size()) return 0.0f;
  return sd.Ops[static_cast<std::size_t>(s)].Dep_Phase[static_cast<std::size_t>(set - 1)];
}

// The wave's vector and set, or false for a wave whose numbers name nothing
// (the reader reports those; here they move nothing).
bool wave_numbers(const job::Atom_Record& a, int j, int nk, int& vector, int& set) {
  vector = a.Dvek[static_cast<std::size_t>(j)];
  set = a.Dep[static_cast<std::size_t>(j)];
  return vector >= 1 && vector <= nk && vector <= codes::kMaxVectors && set >= 0 && set <= kMatrixSets;
}

void stop_for_supercell(int p, const Supercell_Failure& f, const std::array<int, 3>& N) {
  static constexpr const char* kNames[3] = {"kx", "ky", "kz"};
  std::string line = " => Modulated phase";
  tavelox::textio::put_i(line, p, 3);
  if (f.Too_Large) {
    line += ": the supercell";
    tavelox::textio::put_i(line, N[0], 3);
    line += " x";
    tavelox::textio::put_i(line, N[1], 3);
    line += " x";
    tavelox::textio::put_i(line, N[2], 3);
    line += " is larger than ";
    tavelox::textio::put_i(line, kMaxSupercellCells, 0);
    line += " cells";
    job::Write_Screen_Line(line);
    job::Stop_Warning_Message(line, 1);
    return;
  }
  line += ": component ";
  line += kNames[std::clamp(f.Component, 1, 3) - 1];
  line += " of propagation vector";
  tavelox::textio::put_i(line, f.Vector, 3);
  line += " (";
  tavelox::textio::put_f(line, f.Value, 10, 6);
  line += ") is no fraction o/t within 0.001";
  job::Write_Screen_Line(line);
  job::Stop_Warning_Message(line, 1);
}

// Once per phase, pattern and cycle: the supercell, the operators, the
// reduced item 12, the waves and their tables, the refined items.
template <class T>
bool build(Phase_Work<T>& w, int n, int p, int nsym, int nat, int offset, bool derivatives, std::size_t deriv_size) {
  auto& jd = job::Job();
  const auto& spg = codes::Phase_Areas(p).Space_Group;
  if (w.ready && w.cycle == jd.Cycle.Cycle_Number && w.n == n && w.nat == nat && w.offset == offset &&
      w.nsym == nsym && w.derivatives == derivatives && w.ops_data == spg.Ops.data())
    return !w.stopped;
  w.ready = true;
  w.cycle = jd.Cycle.Cycle_Number;
  w.n = n, w.nat = nat, w.offset = offset, w.nsym = nsym, w.derivatives = derivatives, w.ops_data = spg.Ops.data();
  w.stopped = false;

  const int nk = Modulation_Vector_Count(p);
  Supercell_Failure failure;
  if (!Supercell_Multipliers(p, nk, w.N, &failure)) {
    stop_for_supercell(p, failure, w.N);
    w.stopped = true;
    return false;
  }
  w.ncell = w.N[0] * w.N[1] * w.N[2];
  w.cells.resize(3 * static_cast<std::size_t>(w.ncell));
  {
    std::size_t c = 0;
    for (int a = 0; a < w.N[0]; ++a)
      for (int b = 0; b < w.N[1]; ++b)
        for (int d = 0; d < w.N[2]; ++d, ++c) {
          w.cells[3 * c] = static_cast<T>(a);
          w.cells[3 * c + 1] = static_cast<T>(b);
          w.cells[3 * c + 2] = static_cast<T>(d);
        }
  }

  const auto& sd = jd.Phase_Areas.Symmetry[static_cast<std::size_t>(p - 1)];
  const auto ns = static_cast<std::size_t>(nsym);
  w.rot.assign(9 * ns, T(0));
  w.trans.assign(3 * ns, T(0));
  w.set_mat.assign(9 * ns * (kMatrixSets + 1), T(0));
  w.set_cos.assign(ns * (kMatrixSets + 1), T(1));
  w.set_sin.assign(ns * (kMatrixSets + 1), T(0));
  for (int s = 0; s < nsym; ++s) {
    const auto us = static_cast<std::size_t>(s);
    const auto& op = spg.Ops[us];
    for (std::size_t i = 0; i < 3; ++i) {
      for (std::size_t j = 0; j < 3; ++j) w.rot[9 * us + 3 * i + j] = static_cast<T>(op.Rot[i][j]);
      w.trans[3 * us + i] = static_cast<T>(op.Trans[i]);
    }
    for (int set = 0; set <= kMatrixSets; ++set) {
      const auto at = us * (kMatrixSets + 1) + static_cast<std::size_t>(set);
      const auto m = set_matrix(spg, sd, s, set);
      for (std::size_t e = 0; e < 9; ++e) w.set_mat[9 * at + e] = static_cast<T>(m[e]);
      detail::sin_cos_cycles(static_cast<T>(set_phase(sd, s, set)), w.set_sin[at], w.set_cos[at]);
    }
  }

  const auto& species = job::Species_Table(n);
  const int sash_count = jd.Phase_Areas.Models.Sash_Count;
  w.atoms.assign(static_cast<std::size_t>(nat), Atom_Entry<T>{});
  w.waves.clear();
  w.items.clear();
  for (int i = 0; i < nat; ++i) {
    const int g = offset + i + 1;
    auto& a = job::Atom(g);
    // The magnetic phase of item 12 is kept within one cycle.
    if (a.N[job::atom_index::kMagneticPhase] != 0)
      a.P[job::atom_index::kMagneticPhase] -= std::trunc(a.P[job::atom_index::kMagneticPhase]);
    Atom_Entry<T>& e = w.atoms[static_cast<std::size_t>(i)];
    const int sigma = species.Atom_Species[static_cast<std::size_t>(g - 1)];
    if (sigma > job::kMaxSpecies || sigma < job::kObjectWithoutSpecies) {
      detail::stop_for_atom(g, "species number ", sigma);
      w.stopped = true;
      return false;
    }
    e.sigma = sigma;
    if (sigma < 0) {
      e.kind = is_sash(a) ? Atom_Kind::Sash : Atom_Kind::Object;
      if (e.kind == Atom_Kind::Sash && (a.Spc < 1 || a.Spc > sash_count || a.Spc > job::kMaxModelRecords)) {
        detail::stop_for_atom(g, "SASH model number ", a.Spc);
        w.stopped = true;
        return false;
      }
    }
    e.betas = a.N_t == 2 || a.N_t == 3;
    e.wave_first = static_cast<int>(w.waves.size());
    const int nw = std::clamp(a.Nki, 0, kMaxModulationWaves);
    std::array<int, kMaxModulationWaves> wave_index{};
    wave_index.fill(-1);
    for (int j = 0; j < nw; ++j) {
      Wave<T> wv;
      if (!wave_numbers(a, j, nk, wv.vector, wv.set)) continue;
      const auto b = static_cast<std::size_t>(kFirstWaveItem - 1 + kWaveItems * j);
      for (std::size_t c = 0; c < 3; ++c) {
        wv.c[c] = static_cast<T>(a.P[b + c]);
        wv.s[c] = static_cast<T>(a.P[b + 3 + c]);
      }
      wave_index[static_cast<std::size_t>(j)] = static_cast<int>(w.waves.size());
      w.waves.push_back(wv);
    }
    e.wave_count = static_cast<int>(w.waves.size()) - e.wave_first;
    e.item_first = static_cast<int>(w.items.size());
    if (derivatives) {
      auto add = [&](int item, Item_Kind kind, int component, int wave) {
        const auto it = static_cast<std::size_t>(item - 1);
        const int number = a.N[it];
        if (number < 1 || static_cast<std::size_t>(number) > deriv_size) return;
        w.items.push_back({kind, number, item_multiplier(a, it), component, wave});
      };
      for (int c = 0; c < 3; ++c) add(1 + c, Item_Kind::Coordinate, c, 0);
      add(4, Item_Kind::Biso, 0, 0);
      add(5, Item_Kind::Occ, 0, 0);
      for (int j = 0; j < nw; ++j) {
        const int wi = wave_index[static_cast<std::size_t>(j)];
        if (wi < 0) continue;
        const int b = kFirstWaveItem + kWaveItems * j;
        for (int c = 0; c < 3; ++c) {
          add(b + c, Item_Kind::Wave_Cos, c, wi);
          add(b + 3 + c, Item_Kind::Wave_Sin, c, wi);
        }
        add(b + 6, Item_Kind::Wave_Phase, 0, wi);
      }
      if (e.betas) {
        for (int b = 0; b < 6; ++b) add(13 + b, Item_Kind::Beta, b, 0);
        // Object items past those of the waves.
        if (sigma < 0)
          for (int item = kFirstWaveItem + kWaveItems * nw; item <= kObjectItems; ++item)
            add(item, Item_Kind::Object, item - 1, 0);
      }
    }
    e.item_count = static_cast<int>(w.items.size()) - e.item_first;
  }
  // The wave tables: 2 pi (k.n + phi_j) of every wave and cell.
  const auto nc = static_cast<std::size_t>(w.ncell);
  w.wave_cos.assign(w.waves.size() * nc, T(1));
  w.wave_sin.assign(w.waves.size() * nc, T(0));
  {
    std::size_t wi = 0;
    for (int i = 0; i < nat; ++i) {
      const auto& a = job::Atom(offset + i + 1);
      const int nw = std::clamp(a.Nki, 0, kMaxModulationWaves);
      for (int j = 0; j < nw; ++j) {
        int vector = 0, set = 0;
        if (!wave_numbers(a, j, nk, vector, set)) continue;
        const auto& k = codes::Vector(p, vector).K;
        const T phi = static_cast<T>(a.P[static_cast<std::size_t>(kFirstWaveItem - 1 + kWaveItems * j + 6)]);
        for (std::size_t c = 0; c < nc; ++c) {
          const T arg = static_cast<T>(k[0].Value) * w.cells[3 * c] + static_cast<T>(k[1].Value) * w.cells[3 * c + 1] +
                        static_cast<T>(k[2].Value) * w.cells[3 * c + 2] + phi;
          detail::sin_cos_cycles(arg, w.wave_sin[wi * nc + c], w.wave_cos[wi * nc + c]);
        }
        ++wi;
      }
    }
  }
  ++w.generation;
  supercell_size() = w.N;
  return true;
}

// Lane-split sums (the compiler keeps the lanes in vectors).
constexpr int kLanes = 8;
template <class T>
T lane_dot(const T* __restrict__ a, const T* __restrict__ b, std::size_t n) noexcept {
  T acc[kLanes] = {};
  std::size_t o = 0;
  for (; o + kLanes <= n; o += kLanes)
    for (int l = 0; l < kLanes; ++l) acc[l] += a[o + static_cast<std::size_t>(l)] * b[o + static_cast<std::size_t>(l)];
  T s = 0;
  for (; o < n; ++o) s += a[o] * b[o];
  for (int l = 0; l < kLanes; ++l) s += acc[l];
  return s;
}
template <class T>
T lane_sum(const T* __restrict__ a, std::size_t n) noexcept {
  T acc[kLanes] = {};
  std::size_t o = 0;
  for (; o + kLanes <= n; o += kLanes)
    for (int l = 0; l < kLanes; ++l) acc[l] += a[o + static_cast<std::size_t>(l)];
  T s = 0;
  for (; o < n; ++o) s += a[o];
  for (int l = 0; l < kLanes; ++l) s += acc[l];
  return s;
}

// The cell loops of one atom and operator, element-wise over the cells so
// that they vectorise: theta of every wave (the operator's set phase added
// when it has one), the phase r = r0 + h.n + sum_j (v.C cos theta + v.S sin
// theta), its sine and cosine; then the sums of e^{i 2 pi r} and, for the
// derivatives, of cos theta_j and sin theta_j times it.
template <class T>
void cell_sums(Phase_Work<T>& w, Reflection_Scratch<T>& rs, int wave_first, int nw, T r0, const T* cph, const T* sph,
               const T* vc, const T* vs, bool want, C2<T>& esum, C2<T>* ecos, C2<T>* esin) noexcept {
  const auto nc = static_cast<std::size_t>(w.ncell);
  T* __restrict__ r = rs.cell_r.data();
  T* __restrict__ sn = rs.cell_s.data();
  T* __restrict__ cs = rs.cell_c.data();
  const T* __restrict__ hn = rs.hn.data();
  for (std::size_t c = 0; c < nc; ++c) r[c] = r0 + hn[c];
  const T* thc[kMaxModulationWaves];
  const T* ths[kMaxModulationWaves];
  for (int j = 0; j < nw; ++j) {
    const std::size_t at = static_cast<std::size_t>(wave_first + j) * nc;
    const T* __restrict__ c0 = w.wave_cos.data() + at;
    const T* __restrict__ s0 = w.wave_sin.data() + at;
    if (sph[j] == T(0) && cph[j] == T(1)) {
      thc[j] = c0, ths[j] = s0;
    } else {
      // theta = 2 pi (k.n + phi_j) + 2 pi phi0 of the operator's set.
      T* __restrict__ tc = rs.cell_th_c.data() + static_cast<std::size_t>(j) * nc;
      T* __restrict__ ts = rs.cell_th_s.data() + static_cast<std::size_t>(j) * nc;
      const T cp = cph[j], sp = sph[j];
      for (std::size_t c = 0; c < nc; ++c) {
        tc[c] = c0[c] * cp - s0[c] * sp;
        ts[c] = s0[c] * cp + c0[c] * sp;
      }
      thc[j] = tc, ths[j] = ts;
    }
    const T a = vc[j], b = vs[j];
    const T* __restrict__ tc = thc[j];
    const T* __restrict__ ts = ths[j];
    for (std::size_t c = 0; c < nc; ++c) r[c] += a * tc[c] + b * ts[c];
  }
  for (std::size_t c = 0; c < nc; ++c) detail::sin_cos_cycles(r[c], sn[c], cs[c]);
  esum = {lane_sum(cs, nc), lane_sum(sn, nc)};
  if (!want) return;
  for (int j = 0; j < nw; ++j) {
    ecos[j] = {lane_dot(thc[j], cs, nc), lane_dot(thc[j], sn, nc)};
    esin[j] = {lane_dot(ths[j], cs, nc), lane_dot(ths[j], sn, nc)};
  }
}

// The cell lengths of the phase in pattern n, else those of its cell record.
std::array<double, 3> cell_lengths(int n, int p) {
  const auto& t = job::Microstructure(p).Phase_Cell_Table[static_cast<std::size_t>(n - 1)];
  std::array<double, 3> abc{};
  const auto& cell = codes::Phase_Areas(p).Cell;
  for (std::size_t c = 0; c < 3; ++c)
    abc[c] = t[c] > 0.0f ? static_cast<double>(t[c]) : static_cast<double>(cell.Cell_Lengths[c]);
  return abc;
}

// Per reflection: h' and t.h, the beta products, h.n, and v = h M over the
// cell lengths of every operator and deformation set.
template <class T>
void operator_projections(Phase_Work<T>& w, Reflection_Scratch<T>& rs, int n, int p, std::size_t ns,
                          const std::array<T, 3>& h) {
  const auto abc = cell_lengths(n, p);
  T inv_abc[3];
  for (std::size_t c = 0; c < 3; ++c) inv_abc[c] = abc[c] > 0.0 ? static_cast<T>(1.0 / abc[c]) : T(0);
  for (std::size_t s = 0; s < ns; ++s) {
    const T* r = &w.rot[9 * s];
    const T* t = &w.trans[3 * s];
    T* hp = &rs.hp[3 * s];
    for (std::size_t j = 0; j < 3; ++j) hp[j] = h[0] * r[j] + h[1] * r[3 + j] + h[2] * r[6 + j];
    rs.th[s] = h[0] * t[0] + h[1] * t[1] + h[2] * t[2];
    T* q = &rs.hh[6 * s];
    q[0] = hp[0] * hp[0], q[1] = hp[1] * hp[1], q[2] = hp[2] * hp[2];
    q[3] = T(2) * hp[0] * hp[1], q[4] = T(2) * hp[0] * hp[2], q[5] = T(2) * hp[1] * hp[2];
    for (std::size_t set = 0; set <= kMatrixSets; ++set) {
      const auto at = s * (kMatrixSets + 1) + set;
      const T* m = &w.set_mat[9 * at];
      for (std::size_t j = 0; j < 3; ++j)
        rs.vp[3 * at + j] = (h[0] * m[j] + h[1] * m[3 + j] + h[2] * m[6 + j]) * inv_abc[j];
    }
  }
  const auto nc = static_cast<std::size_t>(w.ncell);
  for (std::size_t c = 0; c < nc; ++c)
    rs.hn[c] = h[0] * w.cells[3 * c] + h[1] * w.cells[3 * c + 1] + h[2] * w.cells[3 * c + 2];
}

// An atom's sums kept for the derivatives: Ep, Em (with the images) and the weights.
template <class T>
struct Atom_Total {
  C2<T> ep, em, wt, wt_occ;
};

template <class T>
C2<T> conjugate(C2<T> z) {
  return C2<T>{z.re, -z.im};
}
// d/dPhi of ff T e^{i Phi} is i ff T e^{i Phi}, of ff_m T e^{-i Phi} is -i ff_m T e^{-i Phi}.
template <class T>
C2<T> times_i(C2<T> z) {
  return C2<T>{-z.im, z.re};
}
template <class T>
C2<T> times_minus_i(C2<T> z) {
  return C2<T>{z.im, -z.re};
}

// The form factor of an object at one operator's h' (and -h'), its
// imaginary part included, with its parts by the object's items.
template <class T>
void operator_form_factor(Reflection_Scratch<T>& rs, const Atom_Entry<T>& e, int n, int p, int g, T s2, const T* hp,
                          bool d_obj, C2<T>& ff, C2<T>& ffm) {
  const std::array<T, 3> hpo = {hp[0], hp[1], hp[2]};
  const std::span<T> dr = d_obj ? std::span<T>(rs.d_plus.Real) : std::span<T>();
  const std::span<T> di = d_obj ? std::span<T>(rs.d_plus.Imag) : std::span<T>();
  if (e.kind == Atom_Kind::Sash) {
    Sash_Form_Factor<T>(n, p, e.sigma, g, s2, hpo, ff.re, ff.im, dr, di);
    const std::array<T, 3> hmo = {-hp[0], -hp[1], -hp[2]};
    const std::span<T> drm = d_obj ? std::span<T>(rs.d_minus.Real) : std::span<T>();
    const std::span<T> dim = d_obj ? std::span<T>(rs.d_minus.Imag) : std::span<T>();
    Sash_Form_Factor<T>(n, p, e.sigma, g, s2, hmo, ffm.re, ffm.im, drm, dim);
  } else {
    Object_Form_Factor<T>(n, p, e.sigma, g, s2, hpo, ff.re, ff.im, dr, di);
    ffm = ff;
    if (d_obj) rs.d_minus = rs.d_plus;
  }
}

// One operator's terms of an atom: the waves' projections, the cell sums,
// the atom's sums sp and sm, and the parts of every item in dp and dm.
template <class T>
struct Operator_Terms {
  const T* hp;
  const T* hh;
  T ta;         // the anisotropic temperature factor
  C2<T> ffp, ffn;  // T ff at h' and -h'
};

template <class T>
void operator_item_parts(const Reflection_Scratch<T>& rs, const Atom_Entry<T>& e, const Item* items, C2<T>* dp,
                         C2<T>* dm, const Operator_Terms<T>& op, const C2<T>& esum, const C2<T>* ecos,
                         const C2<T>* esin, const T* const* vps, const T* vc, const T* vs, const C2<T>& tp,
                         const C2<T>& tm) {
  const T kTwoPi = static_cast<T>(6.283185307179586);
  auto add_phase = [&](int it, T d, C2<T> sum_p) {
    // sum_p: the cell sum that multiplies d, on the F(h) side.
    const C2<T> a1 = times_i(cmul(op.ffp, sum_p)), a2 = times_minus_i(cmul(op.ffn, conjugate(sum_p)));
    dp[it].re += d * a1.re, dp[it].im += d * a1.im;
    dm[it].re += d * a2.re, dm[it].im += d * a2.im;
  };
  for (int it = 0; it < e.item_count; ++it) {
    const Item& item = items[it];
    switch (item.kind) {
      case Item_Kind::Coordinate:
        add_phase(it, kTwoPi * op.hp[item.component], esum);
        break;
      case Item_Kind::Wave_Cos: {
        const int j = item.wave - e.wave_first;
        add_phase(it, kTwoPi * vps[j][item.component], ecos[j]);
        break;
      }
      case Item_Kind::Wave_Sin: {
        const int j = item.wave - e.wave_first;
        add_phase(it, kTwoPi * vps[j][item.component], esin[j]);
        break;
      }
      case Item_Kind::Wave_Phase: {
        // dPhi/dphi_j = (2 pi)^2 (v.S cos theta - v.C sin theta).
        const int j = item.wave - e.wave_first;
        const T k2 = kTwoPi * kTwoPi;
        const C2<T> sum_p{vs[j] * ecos[j].re - vc[j] * esin[j].re, vs[j] * ecos[j].im - vc[j] * esin[j].im};
        add_phase(it, k2, sum_p);
        break;
      }
      case Item_Kind::Beta: {
        const T b = -op.hh[item.component];
        dp[it].re += b * tp.re, dp[it].im += b * tp.im;
        dm[it].re += b * tm.re, dm[it].im += b * tm.im;
        break;
      }
      case Item_Kind::Object: {
        const auto o = static_cast<std::size_t>(item.component);
        const C2<T> a1 = cmul(C2<T>{op.ta * rs.d_plus.Real[o], op.ta * rs.d_plus.Imag[o]}, esum);
        const C2<T> a2 = cmul(C2<T>{op.ta * rs.d_minus.Real[o], op.ta * rs.d_minus.Imag[o]}, conjugate(esum));
        dp[it].re += a1.re, dp[it].im += a1.im;
        dm[it].re += a2.re, dm[it].im += a2.im;
        break;
      }
      default:
        break;
    }
  }
}

// One atom over the operators and cells: its weights, Ep and Em (with the
// inversion images of a centric phase) and the parts of its items.
template <class T>
void modulated_atom(Phase_Work<T>& w, Reflection_Scratch<T>& rs, int i, int n, int p, int offset, std::size_t ns, T s2,
                    bool derivatives, T norm, T z2, const std::array<T, job::kMaxSpecies + 1>& f_of,
                    const std::array<T, job::kMaxSpecies + 1>& fpp_of, Atom_Total<T>& tot) {
  const int g = offset + i + 1;
  const auto& a = job::Atom(g);
  const Atom_Entry<T>& e = w.atoms[static_cast<std::size_t>(i)];
  const T x[3] = {static_cast<T>(a.P[job::atom_index::kX]), static_cast<T>(a.P[job::atom_index::kY]),
                  static_cast<T>(a.P[job::atom_index::kZ])};
  const T tiso = std::exp(-static_cast<T>(a.P[job::atom_index::kBiso]) * s2);
  const T occ = static_cast<T>(a.P[job::atom_index::kOcc]);
  T f = T(1), fpp = T(0);
  if (e.sigma >= 1) {
    f = f_of[static_cast<std::size_t>(e.sigma)];
    fpp = fpp_of[static_cast<std::size_t>(e.sigma)];
  }
  tot.wt_occ = {tiso * f, tiso * fpp};
  tot.wt = {occ * tot.wt_occ.re, occ * tot.wt_occ.im};
  const T beta[6] = {static_cast<T>(a.P[job::atom_index::kBeta11]), static_cast<T>(a.P[job::atom_index::kBeta22]),
                     static_cast<T>(a.P[job::atom_index::kBeta33]), static_cast<T>(a.P[job::atom_index::kBeta12]),
                     static_cast<T>(a.P[job::atom_index::kBeta13]), static_cast<T>(a.P[job::atom_index::kBeta23])};
  const Item* items = w.items.data() + e.item_first;
  C2<T>* dp = rs.dp.data() + e.item_first;
  C2<T>* dm = rs.dm.data() + e.item_first;
  const bool want = derivatives && e.item_count > 0;
  bool object_items = false;
  for (int it = 0; it < e.item_count; ++it) object_items = object_items || items[it].kind == Item_Kind::Object;
  C2<T> sp{}, sm{};  // sums of ff T e^{i Phi} and ff_m T e^{-i Phi}
  const Wave<T>* waves = w.waves.data() + e.wave_first;
  const int nw = e.wave_count;
  for (std::size_t s = 0; s < ns; ++s) {
    const T* hp = &rs.hp[3 * s];
    const T* hh = &rs.hh[6 * s];
    const T r0 = x[0] * hp[0] + x[1] * hp[1] + x[2] * hp[2] + rs.th[s];
    const T q = beta[0] * hh[0] + beta[1] * hh[1] + beta[2] * hh[2] + beta[3] * hh[3] + beta[4] * hh[4] +
                beta[5] * hh[5];
    const T ta = std::exp(-q);
    C2<T> ff{T(1), T(0)}, ffm{T(1), T(0)};
    if (e.kind != Atom_Kind::Point) operator_form_factor(rs, e, n, p, g, s2, hp, want && object_items, ff, ffm);
    // Per wave of this operator: the phase of its set and the projections
    // v.C and v.S (v = h M over the cell lengths), so that a cell's phase
    // takes 2 pi (v.C cos theta + v.S sin theta).
    T cph[kMaxModulationWaves], sph[kMaxModulationWaves], vc[kMaxModulationWaves], vs[kMaxModulationWaves];
    const T* vps[kMaxModulationWaves];
    for (int j = 0; j < nw; ++j) {
      const auto at = s * (kMatrixSets + 1) + static_cast<std::size_t>(waves[j].set);
      const T* v = &rs.vp[3 * at];
      vps[j] = v;
      cph[j] = w.set_cos[at];
      sph[j] = w.set_sin[at];
      vc[j] = v[0] * waves[j].c[0] + v[1] * waves[j].c[1] + v[2] * waves[j].c[2];
      vs[j] = v[0] * waves[j].s[0] + v[1] * waves[j].s[1] + v[2] * waves[j].s[2];
    }
    // Sums over the cells of e^{i Phi}, and of cos theta_j e^{i Phi} and
    // sin theta_j e^{i Phi} for the wave derivatives; the F(-h) sums are
    // their conjugates (T and the wave factors are real).
    C2<T> esum{};
    C2<T> ecos[kMaxModulationWaves] = {}, esin[kMaxModulationWaves] = {};
    cell_sums(w, rs, e.wave_first, nw, r0, cph, sph, vc, vs, want, esum, ecos, esin);
    const Operator_Terms<T> op{hp, hh, ta, {ta * ff.re, ta * ff.im}, {ta * ffm.re, ta * ffm.im}};
    const C2<T> tp = cmul(op.ffp, esum), tm = cmul(op.ffn, conjugate(esum));
    sp.re += tp.re, sp.im += tp.im;
    sm.re += tm.re, sm.im += tm.im;
    if (!want) continue;
    operator_item_parts(rs, e, items, dp, dm, op, esum, ecos, esin, vps, vc, vs, tp, tm);
  }
  // The inversion images of a centric phase: F(h) takes the F(-h) terms too.
  tot.ep = {norm * (sp.re + z2 * sm.re), norm * (sp.im + z2 * sm.im)};
  tot.em = {norm * (sm.re + z2 * sp.re), norm * (sm.im + z2 * sp.im)};
  for (int it = 0; it < e.item_count; ++it) {
    const C2<T> p1 = dp[it], m1 = dm[it];
    dp[it] = {norm * (p1.re + z2 * m1.re), norm * (p1.im + z2 * m1.im)};
    dm[it] = {norm * (m1.re + z2 * p1.re), norm * (m1.im + z2 * p1.im)};
  }
}

template <class T>
void modulated_sum(int n, int k, int p, int nsym, int nat, int offset, int cen, const std::array<T, 3>& h, T s2,
                   T& result, std::span<T> deriv_out, bool to_deriv, Crystal_Stored_Parts* deferred = nullptr) {
  result = T(0);
  if (n < 1 || n > job::kMaxPatterns || p < 1 || p > job::kMaxPhases) return;
  auto& jd = job::Job();
  const auto& ops = codes::Phase_Areas(p).Space_Group.Ops;
  nsym = std::clamp(nsym, 0, static_cast<int>(ops.size()));
  offset = std::clamp(offset, 0, job::kMaxAtoms);
  nat = std::clamp(nat, 0, job::kMaxAtoms - offset);
  auto& deriv_array = jd.Arrays.DERIV;
  const std::size_t deriv_size = to_deriv ? (deriv_array.allocated() ? deriv_array.size() : 0) : deriv_out.size();
  // The phase's No_Refined_Atoms_Flag does not enter here.
  const bool derivatives =
      jd.Cycle.Derivative_Switch && std::abs(jd.Control.Cry) < 2 && deriv_size > 0 && nat > 0;
  Phase_Work<T>& w = phase_work<T>()[static_cast<std::size_t>(p - 1)];
  if (!build(w, n, p, nsym, nat, offset, derivatives, deriv_size)) return;
  Reflection_Scratch<T>& rs = scratch_for(w);

  std::array<T, job::kMaxSpecies + 1> f_of{}, fpp_of{};
  if (!detail::pattern_species_factors<T>(n, p, k, s2, f_of, fpp_of)) return;
  const auto ns = static_cast<std::size_t>(nsym);
  operator_projections(w, rs, n, p, ns, h);

  const bool centric = cen == 2;
  const T z2 = centric ? T(1) : T(0);
  const T norm = T(1) / (static_cast<T>(w.ncell) * (centric ? T(2) : T(1)));
  C2<T> fp{}, fm{};
  for (auto& v : rs.dp) v = C2<T>{};
  for (auto& v : rs.dm) v = C2<T>{};
  static thread_local std::vector<Atom_Total<T>> totals;
  if (totals.size() < static_cast<std::size_t>(nat)) totals.resize(static_cast<std::size_t>(nat));
  for (int i = 0; i < nat; ++i) {
    Atom_Total<T>& tot = totals[static_cast<std::size_t>(i)];
    modulated_atom(w, rs, i, n, p, offset, ns, s2, derivatives, norm, z2, f_of, fpp_of, tot);
    const C2<T> ap = cmul(tot.wt, tot.ep), am = cmul(tot.wt, tot.em);
    fp.re += ap.re, fp.im += ap.im;
    fm.re += am.re, fm.im += am.im;
  }

  const detail::Reflection_Finish<T> fin = detail::finish_reflection<T>(n, k, p, fp.re, fp.im, fm.re, fm.im, T(1),
                                                                         T(1), false, deferred);
  result = fin.result;
  if (!derivatives) return;
  const C2<T> gp{fin.gp_re, fin.gp_im}, gm{fin.gm_re, fin.gm_im};
  for (int i = 0; i < nat; ++i) {
    const Atom_Entry<T>& e = w.atoms[static_cast<std::size_t>(i)];
    const Atom_Total<T>& tot = totals[static_cast<std::size_t>(i)];
    const C2<T> agp = cmul(gp, tot.wt), agm = cmul(gm, tot.wt);
    for (int it = 0; it < e.item_count; ++it) {
      const auto ix = static_cast<std::size_t>(e.item_first + it);
      const Item& item = w.items[ix];
      T d = 0;
      if (item.kind == Item_Kind::Biso) {
        d = -s2 * (re_mul(agp, tot.ep) + re_mul(agm, tot.em));
      } else if (item.kind == Item_Kind::Occ) {
        d = re_mul(cmul(gp, tot.wt_occ), tot.ep) + re_mul(cmul(gm, tot.wt_occ), tot.em);
      } else {
        d = re_mul(agp, rs.dp[ix]) + re_mul(agm, rs.dm[ix]);
      }
      const T v = static_cast<T>(item.multiplier) * d;
      const auto idx = static_cast<std::size_t>(item.number - 1);
      if (to_deriv) {
        deriv_array(idx) += static_cast<float>(v);
      } else {
        deriv_out[idx] += v;
      }
    }
  }
}

}  // namespace

const std::array<int, 3>& Supercell_Size() noexcept { return supercell_size(); }

int Modulation_Vector_Count(int p) noexcept {
  if (p < 1 || p > job::kMaxPhases) return 1;
  const auto& pc = job::Phase(p);
  int nk = std::clamp(pc.Nvk, 0, codes::kMaxVectors);
  if (pc.Nvk_Negative == 'Y') nk /= 2;
  return nk == 0 ? 1 : nk;
}

bool Supercell_Multipliers(int p, int nk, std::array<int, 3>& N, Supercell_Failure* failure) {
  N = {1, 1, 1};
  if (failure != nullptr) *failure = {};
  if (p < 1 || p > job::kMaxPhases) return true;
  nk = std::clamp(nk, 0, codes::kMaxVectors);
  bool ok = true;
  for (int v = 1; v <= nk; ++v) {
    const auto& k = codes::Vector(p, v).K;
    for (std::size_t c = 0; c < 3; ++c) {
      const int d = denominator_of(k[c].Value);
      if (d == 0) {
        if (ok && failure != nullptr) *failure = {v, static_cast<int>(c) + 1, k[c].Value};
        ok = false;
        continue;
      }
      // Kept within the cap axis by axis, so the multiple cannot overflow.
      const int l = tavelox::maths::Least_Common_Multiple(N[c], d);
      if (l < 1 || l > kMaxSupercellCells) {
        if (ok && failure != nullptr) *failure = {v, static_cast<int>(c) + 1, k[c].Value, true};
        ok = false;
        continue;
      }
      N[c] = l;
    }
  }
  if (ok && static_cast<long long>(N[0]) * N[1] * N[2] > kMaxSupercellCells) {
    if (failure != nullptr) failure->Too_Large = true;
    ok = false;
  }
  return ok;
}

bool Check_Modulated_Supercell(int p) {
  std::array<int, 3> N{};
  Supercell_Failure failure;
  if (Supercell_Multipliers(p, Modulation_Vector_Count(p), N, &failure)) {
    supercell_size() = N;
    return true;
  }
  stop_for_supercell(p, failure, N);
  return false;
}

std::array<double, 3> Modulation_Displacement(int n_pat, int p, int g, int s, const std::array<int, 3>& cell) {
  std::array<double, 3> d{};
  if (n_pat < 1 || n_pat > job::kMaxPatterns || p < 1 || p > job::kMaxPhases || g < 1 || g > job::kMaxAtoms)
    return d;
  const auto& spg = codes::Phase_Areas(p).Space_Group;
  if (s < 1 || s > static_cast<int>(spg.Ops.size())) return d;
  const auto& sd = job::Job().Phase_Areas.Symmetry[static_cast<std::size_t>(p - 1)];
  const auto& a = job::Atom(g);
  const auto abc = cell_lengths(n_pat, p);
  const int nk = Modulation_Vector_Count(p);
  for (int j = 0; j < std::clamp(a.Nki, 0, kMaxModulationWaves); ++j) {
    int vector = 0, set = 0;
    if (!wave_numbers(a, j, nk, vector, set)) continue;
    const auto& k = codes::Vector(p, vector).K;
    const auto b = static_cast<std::size_t>(kFirstWaveItem - 1 + kWaveItems * j);
    const double theta = 6.283185307179586 *
                         (static_cast<double>(k[0].Value) * cell[0] + static_cast<double>(k[1].Value) * cell[1] +
                          static_cast<double>(k[2].Value) * cell[2] + static_cast<double>(set_phase(sd, s - 1, set)) +
                          static_cast<double>(a.P[b + job::atom_index::kRy]));
    std::array<double, 3> u{};
    for (std::size_t c = 0; c < 3; ++c)
      u[c] = abc[c] > 0.0 ? (static_cast<double>(a.P[b + c]) * std::cos(theta) +
                             static_cast<double>(a.P[b + 3 + c]) * std::sin(theta)) /
                                abc[c]
                          : 0.0;
    // h.(M u) = (h M).u: the displacement of the image is M u.
    const auto m = set_matrix(spg, sd, s - 1, set);
    for (std::size_t r = 0; r < 3; ++r)
      d[r] += m[3 * r] * u[0] + m[3 * r + 1] * u[1] + m[3 * r + 2] * u[2];
  }
  return d;
}

void Nuclear_SF_Modulated(int n, int k, int p, int nsym, int nat, int offset, int cen, const std::array<float, 3>& h,
                          float s2, float& result) {
  modulated_sum<float>(n, k, p, nsym, nat, offset, cen, h, s2, result, {}, true);
}

void Nuclear_SF_Modulated_dp(int n, int k, int p, int nsym, int nat, int offset, int cen,
                             const std::array<double, 3>& h, double s2, double& result, std::span<double> deriv) {
  modulated_sum<double>(n, k, p, nsym, nat, offset, cen, h, s2, result, deriv, false);
}

namespace detail {

bool modulated_ahead_ready(int n, int p, int nsym, int nat, int offset) {
  if (n < 1 || n > job::kMaxPatterns || p < 1 || p > job::kMaxPhases) return false;
  if (std::abs(job::Phase_Pattern(p, n).Jtyp) == 4) return false;
  auto& jd = job::Job();
  const auto& ops = codes::Phase_Areas(p).Space_Group.Ops;
  nsym = std::clamp(nsym, 0, static_cast<int>(ops.size()));
  offset = std::clamp(offset, 0, job::kMaxAtoms);
  nat = std::clamp(nat, 0, job::kMaxAtoms - offset);
  const auto& deriv_array = jd.Arrays.DERIV;
  const std::size_t deriv_size = deriv_array.allocated() ? deriv_array.size() : 0;
  const bool derivatives = jd.Cycle.Derivative_Switch && std::abs(jd.Control.Cry) < 2 && deriv_size > 0 && nat > 0;
  Phase_Work<float>& w = phase_work<float>()[static_cast<std::size_t>(p - 1)];
  if (!build(w, n, p, nsym, nat, offset, derivatives, deriv_size)) return false;
  for (const Atom_Entry<float>& e : w.atoms)
    if (e.kind != Atom_Kind::Point) return false;
  return true;
}

void modulated_ahead(int n, int k, int p, int nsym, int nat, int offset, int cen, const std::array<float, 3>& h,
                     float s2, float& result, std::span<float> deriv, Crystal_Stored_Parts& parts) {
  parts = Crystal_Stored_Parts{};
  modulated_sum<float>(n, k, p, nsym, nat, offset, cen, h, s2, result, deriv, false, &parts);
}

}  // namespace detail

void Clear_Modulated_Ready_Flags() noexcept {
  for (auto& w : phase_work<float>()) w.ready = false;
  for (auto& w : phase_work<double>()) w.ready = false;
}

void Reset_Modulated_State() noexcept {
  Clear_Modulated_Ready_Flags();
  supercell_size() = {1, 1, 1};
}
[[maybe_unused]] const bool kRunResetModulated = job::Register_Run_Reset("scattering.modulated", &Reset_Modulated_State);

}  // namespace refine::scattering
