// The magnetic CIF in P1 of a commensurate magnetic phase: every magnetic
// atom is expanded by the listed operators (with the inversion for Cen 2),
// the centring vectors and the lattice translations of the magnetic cell;
// the moment of each copy is Re(S) cos(phi) + Im(S) sin(phi) with phi the
// atom's and operator's phase plus 2 pi k.L of the atom's own propagation
// vector. Coinciding copies are found through a grid hash of cells of
// 0.002 in the magnetic cell, so 10^6 generated atoms take linear time.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "foundations/maths_matrix.h"
#include "foundations/maths_state.h"
#include "foundations/messages.h"
#include "foundations/strings_numtext.h"
#include "foundations/strings_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_front_end.h"
#include "refine/job/job_run_files.h"
#include "refine/results/results_cif.h"
#include "refine/results/results_cif_internal.h"
#include "refine/viewer/viewer_vectors.h"
#include "spacegroups/symmetry_rotations.h"

namespace refine::results {

using namespace cif_detail;

namespace {

namespace t = tavelox::textio;
using V3 = std::array<float, 3>;
constexpr double kTwoPi = 6.283185307179586;
constexpr int kMaxMultiplier = 8;
constexpr float kSameSite = 0.001f;
// The largest expansion taken (about 0.5 GB of working lists); the biggest
// regular case, 830 atoms of a 24-operator centric phase in 2048
// translations, would need 8 * 10^7.
constexpr std::size_t kMaxGenerated = 10000000;

struct Complex_Moment {
  V3 Re{}, Im{};
};

V3 moment_at(const Complex_Moment& s, double phi) noexcept {
  const auto c = static_cast<float>(std::cos(phi)), sn = static_cast<float>(std::sin(phi));
  return {s.Re[0] * c + s.Im[0] * sn, s.Re[1] * c + s.Im[1] * sn, s.Re[2] * c + s.Im[2] * sn};
}

V3 rotate(const tavelox::Mat3<int>& R, const V3& v, int sign) noexcept {
  V3 r{};
  for (std::size_t i = 0; i < 3; ++i)
    r[i] = static_cast<float>(sign) *
           (static_cast<float>(R[i][0]) * v[0] + static_cast<float>(R[i][1]) * v[1] + static_cast<float>(R[i][2]) * v[2]);
  return r;
}

std::vector<V3> centring_of(char letter) {
  switch (letter) {
    case 'A': return {{0.0f, 0.5f, 0.5f}};
    case 'B': return {{0.5f, 0.0f, 0.5f}};
    case 'C': return {{0.5f, 0.5f, 0.0f}};
    case 'I': return {{0.5f, 0.5f, 0.5f}};
    case 'R': return {{2.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f}, {1.0f / 3.0f, 2.0f / 3.0f, 2.0f / 3.0f}};
    case 'F': return {{0.5f, 0.5f, 0.0f}, {0.5f, 0.0f, 0.5f}, {0.0f, 0.5f, 0.5f}};
    default: return {};
  }
}

// The generated atom lists (structure of arrays: 10^6 entries stay compact).
struct Generated {
  std::vector<V3> x, m, sm;
  std::vector<int> atom, vector;
  std::vector<std::uint8_t> keep;
  void reserve(std::size_t n) {
    x.reserve(n), m.reserve(n), sm.reserve(n), atom.reserve(n), vector.reserve(n), keep.reserve(n);
  }
  void add(const V3& p, const V3& mom, const V3& sig, int a, int v) {
    x.push_back(p), m.push_back(mom), sm.push_back(sig), atom.push_back(a), vector.push_back(v), keep.push_back(1);
  }
};

// A refined parameter of an atom's moment: the change of the complex
// moment per unit of the parameter and the parameter's deviation.
struct Moment_Term {
  Complex_Moment D;
  float Sigma = 0.0f;
};
constexpr std::size_t kMaxMomentTerms = 12;
struct Moment_Terms {
  std::array<Moment_Term, kMaxMomentTerms> T{};
  std::size_t N = 0;
  void add(const Complex_Moment& d, float sigma) {
    if (N < kMaxMomentTerms && sigma > 0.0f) T[N++] = {d, sigma};
  }
};

// The deviation of each component of the moment at angle phi: the moment is
// linear in the terms' parameters (their correlations are not known here).
V3 moment_sigma(const Moment_Terms& t, double phi) noexcept {
  V3 v{};
  if (t.N == 0) return v;
  const auto cs = static_cast<float>(std::cos(phi)), sn = static_cast<float>(std::sin(phi));
  for (std::size_t j = 0; j < t.N; ++j) {
    const Complex_Moment& d = t.T[j].D;
    for (std::size_t c = 0; c < 3; ++c) {
      const float x = (d.Re[c] * cs + d.Im[c] * sn) * t.T[j].Sigma;
      v[c] += x * x;
    }
  }
  for (float& c : v) c = std::sqrt(c);
  return v;
}

// Open-addressing table of the occupied cells, each with the chain of
// kept atoms in it.
class Site_Hash {
 public:
  explicit Site_Hash(std::size_t n) {
    std::size_t cap = 16;
    while (cap < 2 * n + 16) cap <<= 1;
    keys_.assign(cap, kEmpty);
    heads_.assign(cap, -1);
    mask_ = cap - 1;
    next_.assign(n, -1);
  }
  static std::uint32_t key(int i, int j, int k) noexcept {
    return static_cast<std::uint32_t>(i) + 1024u * (static_cast<std::uint32_t>(j) + 1024u * static_cast<std::uint32_t>(k));
  }
  int head(std::uint32_t k) const noexcept {
    for (std::size_t s = slot(k);; s = (s + 1) & mask_) {
      if (keys_[s] == k) return heads_[s];
      if (keys_[s] == kEmpty) return -1;
    }
  }
  int next(int i) const noexcept { return next_[static_cast<std::size_t>(i)]; }
  void insert(std::uint32_t k, int i) noexcept {
    std::size_t s = slot(k);
    while (keys_[s] != kEmpty && keys_[s] != k) s = (s + 1) & mask_;
    keys_[s] = k;
    next_[static_cast<std::size_t>(i)] = heads_[s];
    heads_[s] = i;
  }

 private:
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
  std::size_t slot(std::uint32_t k) const noexcept { return (static_cast<std::size_t>(k) * 2654435761u) & mask_; }
  std::vector<std::uint32_t> keys_;
  std::vector<int> heads_, next_;
  std::size_t mask_ = 0;
};

// Cells of 0.002: a site within 0.001 of a point lies in the point's cell
// or in the neighbour on the nearer side of each axis (8 cells, not 27).
constexpr int kCells = 500;
int cell_index(float x) noexcept { return std::clamp(static_cast<int>(std::floor(x * kCells)), 0, kCells - 1); }
int near_side(float x, int c) noexcept { return x * kCells - static_cast<float>(c) < 0.5f ? -1 : 1; }

float periodic_gap(float a, float b) noexcept {
  const float d = std::fabs(a - b);
  return std::min(d, 1.0f - d);
}

// Drops later copies on an occupied site (the earliest kept atom wins); an
// entry of another atom line on another vector gives its moment to it.
void merge_sites(Generated& g) {
  const std::size_t n = g.x.size();
  Site_Hash hash(n);
  for (std::size_t i = 0; i < n; ++i) {
    const V3& p = g.x[i];
    const int ci[3] = {cell_index(p[0]), cell_index(p[1]), cell_index(p[2])};
    const int side[3] = {near_side(p[0], ci[0]), near_side(p[1], ci[1]), near_side(p[2], ci[2])};
    int best = -1;
    for (int dx = 0; dx <= 1; ++dx)
      for (int dy = 0; dy <= 1; ++dy)
        for (int dz = 0; dz <= 1; ++dz) {
          const std::uint32_t k = Site_Hash::key((ci[0] + dx * side[0] + kCells) % kCells,
                                                 (ci[1] + dy * side[1] + kCells) % kCells,
                                                 (ci[2] + dz * side[2] + kCells) % kCells);
          for (int j = hash.head(k); j >= 0; j = hash.next(j)) {
            const V3& q = g.x[static_cast<std::size_t>(j)];
            const float d = periodic_gap(p[0], q[0]) + periodic_gap(p[1], q[1]) + periodic_gap(p[2], q[2]);
            if (d <= kSameSite && (best < 0 || j < best)) best = j;
          }
        }
    if (best < 0) {
      hash.insert(Site_Hash::key(ci[0], ci[1], ci[2]), static_cast<int>(i));
      continue;
    }
    g.keep[i] = 0;
    const auto b = static_cast<std::size_t>(best);
    if (g.atom[b] != g.atom[i] && g.vector[b] != g.vector[i])
      for (std::size_t c = 0; c < 3; ++c) {
        g.m[b][c] += g.m[i][c];
        g.sm[b][c] = std::hypot(g.sm[b][c], g.sm[i][c]);
      }
  }
}

// The propagation vector number of an atom line (its Vek: 0 the first).
int vector_of(const job::Atom_Record& a, int nvk) noexcept {
  int v = a.Vek == 0 ? 1 : std::abs(a.Vek);
  return std::clamp(v, 1, std::clamp(std::max(nvk, 1), 1, codes::kMaxVectors));
}

V3 k_of(int phase, int v) noexcept {
  const auto& k = codes::Vector(phase, v).K;
  return {k[0].Value, k[1].Value, k[2].Value};
}

}  // namespace

namespace {

// The multipliers of the cell that the propagation vectors of the phase make
// periodic; false (with a message) when a vector needs more than 8.
bool cell_multipliers(int phase, std::array<int, 3>& mult) {
  const auto& pc = job::Phase(phase);
  int nk = pc.Nvk_Negative == 'Y' ? pc.Nvk / 2 : pc.Nvk;
  mult = {1, 1, 1};
  if (pc.Nvk != 0) {
    for (int i = 1; i <= std::min(nk, codes::kMaxVectors); ++i) {
      const V3 k = k_of(phase, i);
      for (std::size_t c = 0; c < 3; ++c) {
        int n = 0;
        for (int m = 1; m <= kMaxMultiplier && n == 0; ++m)
          if (tavelox::maths::Is_Integer_R(static_cast<float>(m) * k[c])) n = m;
        if (n == 0) {
          job::Write_Screen_Line(" => Magnetic CIF of phase " + std::to_string(phase) + " not written: propagation vector " +
                                 std::to_string(i) + " needs a cell multiplier above 8");
          return false;
        }
        mult[c] = std::max(mult[c], n);
      }
    }
  }
  return true;
}

// The lattice translations of the magnetic cell with the centrings of the
// symbol.
std::vector<V3> magnetic_cell_translations(int phase, const std::array<int, 3>& mult) {
  const auto& pc = job::Phase(phase);
  const auto& spg = codes::Phase_Areas(phase).Space_Group;
  std::string symbol = trim(pc.Spg_Symbol.view());
  if (symbol.empty()) symbol = trim(spg.HM_Symbol.view());
  const std::vector<V3> cv = centring_of(symbol.empty() ? ' ' : symbol[0]);
  std::vector<V3> L;
  L.reserve(static_cast<std::size_t>(mult[0] * mult[1] * mult[2]) * (1 + cv.size()));
  for (int ix = 0; ix < mult[0]; ++ix)
    for (int iy = 0; iy < mult[1]; ++iy)
      for (int iz = 0; iz < mult[2]; ++iz) {
        const V3 b{static_cast<float>(ix), static_cast<float>(iy), static_cast<float>(iz)};
        L.push_back(b);
        for (const V3& c : cv) L.push_back({b[0] + c[0], b[1] + c[1], b[2] + c[2]});
      }
  return L;
}

// The conversion of a spherical moment to crystal components.
struct Moment_Frame {
  viewer::Matrix3 to_crystal{};
  viewer::Vector3 lengths{};
};

// The moment of an atom given by its components or spherical values, and
// its refined moment parameters as changes of that moment.
void base_moment_of(const job::Phase_Control& pc, const job::Atom_Record& a, const Moment_Frame& frame,
                    Complex_Moment& base_moment, Moment_Terms& base_terms) {
  const viewer::Matrix3& to_crystal = frame.to_crystal;
  const viewer::Vector3& lengths = frame.lengths;
  if (pc.Isy != -2) {
    base_moment.Re = {a.P[job::atom_index::kRx], a.P[job::atom_index::kRy], a.P[job::atom_index::kRz]};
    base_moment.Im = {a.P[job::atom_index::kIx], a.P[job::atom_index::kIy], a.P[job::atom_index::kIz]};
    const bool spherical = pc.Jbt == -1 || pc.Jbt == -10;
    if (spherical) {
      viewer::Spherical_To_Crystal_Moment(a.P[job::atom_index::kRmom], a.P[job::atom_index::kRPhi],
                                          a.P[job::atom_index::kRTheta], to_crystal, lengths, base_moment.Re);
      viewer::Spherical_To_Crystal_Moment(a.P[job::atom_index::kImom], a.P[job::atom_index::kIPhi],
                                          a.P[job::atom_index::kITheta], to_crystal, lengths, base_moment.Im);
    }
    for (std::size_t q = 0; q < 6; ++q) {
      const std::size_t item = job::atom_index::kRx + q;
      const float sigma = item_sigma(a.N[item], a.M[item]);
      if (!(sigma > 0.0f)) continue;
      Complex_Moment d;
      V3& part = q < 3 ? d.Re : d.Im;
      if (!spherical) {
        part[q % 3] = 1.0f;
      } else {
        // Central difference of the spherical-to-crystal conversion.
        const std::size_t first = q < 3 ? job::atom_index::kRmom : job::atom_index::kImom;
        std::array<float, 3> sph = {a.P[first], a.P[first + 1], a.P[first + 2]};
        const float h = std::max(1.0e-3f * std::fabs(sph[q % 3]), 1.0e-3f);
        V3 up{}, down{};
        sph[q % 3] += h;
        viewer::Spherical_To_Crystal_Moment(sph[0], sph[1], sph[2], to_crystal, lengths, up);
        sph[q % 3] -= 2.0f * h;
        viewer::Spherical_To_Crystal_Moment(sph[0], sph[1], sph[2], to_crystal, lengths, down);
        for (std::size_t c = 0; c < 3; ++c) part[c] = (up[c] - down[c]) / (2.0f * h);
      }
      base_terms.add(d, sigma);
    }
  }
}

// The moment of an atom under operator s from its basis functions, with its
// sigma terms; phi its phase.
void basis_moment(const job::Phase_Control& pc, const job::Atom_Record& a, int s, int basis_offset,
                  Complex_Moment& S, Moment_Terms& terms, double& phi) {
  const auto& jb = job::Job();
  const auto& basr = jb.Phase_Areas.Bas_Real;
  const auto& basi = jb.Phase_Areas.Bas_Imag;
  const int nbas = std::clamp(pc.N_Bas, 0, 12);
  const int slot = a.Mag + basis_offset;
  for (int b = 0; b < nbas; ++b) {
    const float coef = b < 6 ? a.P[static_cast<std::size_t>(job::atom_index::kC1 + b)]
                             : (b < 9 ? a.P[static_cast<std::size_t>(job::atom_index::kC7 + b - 6)] : 0.0f);
    const std::size_t at = static_cast<std::size_t>(b) +
                           12 * (static_cast<std::size_t>(std::max(slot, 1) - 1) + 9 * static_cast<std::size_t>(s - 1));
    const V3 br = at < basr.size() && a.Mag >= 1 ? basr[at] : V3{};
    const V3 bi = at < basi.size() && a.Mag >= 1 ? basi[at] : V3{};
    const bool imaginary = pc.Ci_Real_Imag[static_cast<std::size_t>(b)] == 1;
    Complex_Moment unit;
    for (std::size_t c = 0; c < 3; ++c) {
      // i (BR + i BI) = -BI + i BR.
      unit.Re[c] = imaginary ? -bi[c] : br[c];
      unit.Im[c] = imaginary ? br[c] : bi[c];
      S.Re[c] += coef * unit.Re[c];
      S.Im[c] += coef * unit.Im[c];
    }
    const std::size_t item = b < 6 ? static_cast<std::size_t>(job::atom_index::kC1 + b)
                                   : static_cast<std::size_t>(job::atom_index::kC7 + b - 6);
    if (b < 9) terms.add(unit, item_sigma(a.N[item], a.M[item]));
  }
  phi = kTwoPi * static_cast<double>(a.P[job::atom_index::kMagneticPhase]);
}

// The moment of an atom under operator s by the operator's magnetic matrix
// (its base moment and terms rotated); phi its phase.
void rotated_moment(const job::Atom_Record& a, const job::Operator_Entry* e, const Complex_Moment& base_moment,
                    const Moment_Terms& base_terms, Complex_Moment& S, Moment_Terms& terms, double& phi) {
  const auto& table = tavelox::symmetry::Rotation_Table();
  int u = 1;
  float op_phase = 0.0f;
  if (a.Mag >= 1 && a.Mag <= job::kMaxOperatorMatrices && e) {
    u = e->Mag_Rot_Index[static_cast<std::size_t>(a.Mag - 1)];
    op_phase = e->Mag_Phase[static_cast<std::size_t>(a.Mag - 1)];
  }
  const int idx = std::abs(u);
  const int sign = u < 0 ? -1 : 1;
  if (idx >= 1 && idx <= tavelox::symmetry::kRotationTableSize) {
    const auto& R = table[static_cast<std::size_t>(idx - 1)];
    S.Re = rotate(R, base_moment.Re, sign);
    S.Im = rotate(R, base_moment.Im, sign);
    for (std::size_t j = 0; j < base_terms.N; ++j)
      terms.add({rotate(R, base_terms.T[j].D.Re, sign), rotate(R, base_terms.T[j].D.Im, sign)},
                base_terms.T[j].Sigma);
  }
  phi = kTwoPi * (static_cast<double>(a.P[job::atom_index::kMagneticPhase]) + op_phase);
}

// The generated sites brought into the magnetic cell, merged, and labelled
// after their atoms.
void label_sites(Generated& g, const std::array<int, 3>& mult, int atom_offset, Magnetic_P1_Structure& out) {
  out.Generated = static_cast<int>(g.x.size());
  for (V3& p : g.x) {
    const tavelox::Vec3<float> f{p[0] / static_cast<float>(mult[0]), p[1] / static_cast<float>(mult[1]),
                                 p[2] / static_cast<float>(mult[2])};
    const auto red = tavelox::maths::Reduce_To_Unit_Cell_Vec(f);
    p = {red[0], red[1], red[2]};
  }
  merge_sites(g);
  // Each row keeps its atom's whole label and its own counter: a label cut to
  // a fixed width (Mnabc1_10 -> Mnabc1_1) would name two sites alike, and
  // CIF readers would merge them or give one the other's moment.
  std::map<std::string, int> counters;
  for (std::size_t i = 0; i < g.x.size(); ++i) {
    if (!g.keep[i]) continue;
    const std::string label = trim(job::Atom(atom_offset + g.atom[i]).Label.view());
    const int counter = ++counters[label];
    std::string nl = tavelox::strings::Remove_Blanks(label + "_" + std::to_string(counter));
    nl = std::string(t::trim_right(nl));
    out.Sites.push_back({g.x[i], g.m[i], g.sm[i], g.atom[i], nl});
  }
}

}  // namespace

Magnetic_P1_Structure Magnetic_P1_Expansion(int phase, int atom_offset) {
  Magnetic_P1_Structure out;
  if (phase < 1 || phase > job::kMaxPhases || atom_offset < 0) return out;
  const Multiplier_Scope multipliers;
  const auto& jb = job::Job();
  const auto& pc = job::Phase(phase);
  const auto& spg = codes::Phase_Areas(phase).Space_Group;
  const auto& sd = jb.Phase_Areas.Symmetry[static_cast<std::size_t>(phase - 1)];
  std::array<int, 3> mult{};
  if (!cell_multipliers(phase, mult)) return out;
  out.Multipliers = mult;
  const std::vector<V3> L = magnetic_cell_translations(phase, mult);
  out.Translations = static_cast<int>(L.size());
  const int nsym = std::clamp(pc.Nsym, 0, static_cast<int>(spg.Ops.size()));
  const int nat = std::clamp(pc.Nat, 0, std::max(0, job::kMaxAtoms - atom_offset));
  const bool cen2 = pc.Cen == 2;
  const std::size_t expected =
      static_cast<std::size_t>(cen2 ? 2 : 1) * static_cast<std::size_t>(nat) * static_cast<std::size_t>(nsym) * L.size();
  if (expected > kMaxGenerated) {
    job::Write_Screen_Line(" => Magnetic CIF of phase " + std::to_string(phase) + " not written: " +
                           std::to_string(expected) + " atoms would be generated (more than " +
                           std::to_string(kMaxGenerated) + ")");
    return out;
  }
  Generated g;
  try {
    g.reserve(expected);
  } catch (const std::bad_alloc&) {
    job::Write_Screen_Line(" => Magnetic CIF of phase " + std::to_string(phase) + " not written: no memory for " +
                           std::to_string(expected) + " generated atoms");
    return out;
  }
  const auto& cell = codes::Phase_Areas(phase).Cell;
  Moment_Frame frame;
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) frame.to_crystal[i + 3 * j] = cell.Orth_Cr_cel[i][j];
  // The direct lengths (the cell slots hold the reciprocal metric).
  const auto direct = Cif_Direct_Cell(phase, 1);
  frame.lengths = {direct.Value[0], direct.Value[1], direct.Value[2]};
  auto entry = [&](int s) -> const job::Operator_Entry* {
    return s >= 1 && static_cast<std::size_t>(s) <= sd.Ops.size() ? &sd.Ops[static_cast<std::size_t>(s - 1)] : nullptr;
  };
  const bool flip_inverted = [&] {
    const auto* e1 = entry(1);
    const auto* e2 = entry(nsym + 1);
    return e1 && e2 && e1->Time_Rev == 1 && e2->Time_Rev == -1;
  }();
  int basis_offset = 0;
  for (int q = 1; q < phase; ++q) basis_offset += std::abs(job::Phase(q).MagMat);
  for (int i = 1; i <= nat; ++i) {
    const auto& a = job::Atom(atom_offset + i);
    if (pc.Isy == -2 && (a.N_t == 0 || a.N_t == 2)) continue;
    const int v = vector_of(a, pc.Nvk);
    const V3 k = k_of(phase, v);
    const V3 r{a.P[job::atom_index::kX], a.P[job::atom_index::kY], a.P[job::atom_index::kZ]};
    Complex_Moment base_moment;
    Moment_Terms base_terms;
    if (pc.Isy != -2) base_moment_of(pc, a, frame, base_moment, base_terms);
    for (int s = 1; s <= nsym; ++s) {
      const auto& op = spg.Ops[static_cast<std::size_t>(s - 1)];
      V3 rp{};
      for (std::size_t c = 0; c < 3; ++c)
        rp[c] = static_cast<float>(op.Rot[c][0]) * r[0] + static_cast<float>(op.Rot[c][1]) * r[1] +
                static_cast<float>(op.Rot[c][2]) * r[2] + op.Trans[c];
      Complex_Moment S;
      Moment_Terms terms;
      double phi = 0.0;
      if (pc.Isy == -2) {
        basis_moment(pc, a, s, basis_offset, S, terms, phi);
      } else {
        rotated_moment(a, entry(s), base_moment, base_terms, S, terms, phi);
      }
      const float inv_sign = pc.Isy != -2 && flip_inverted ? -1.0f : 1.0f;
      auto inverted = [&](const V3& m) { return V3{inv_sign * m[0], inv_sign * m[1], inv_sign * m[2]}; };
      const V3 sig = moment_sigma(terms, phi);
      g.add(rp, moment_at(S, phi), sig, i, v);
      const V3 mr{-rp[0], -rp[1], -rp[2]};
      if (cen2) g.add(mr, inverted(moment_at(S, phi)), sig, i, v);
      for (std::size_t l = 1; l < L.size(); ++l) {
        const double phl = phi + kTwoPi * (static_cast<double>(k[0]) * L[l][0] + static_cast<double>(k[1]) * L[l][1] +
                                           static_cast<double>(k[2]) * L[l][2]);
        const V3 sl = moment_sigma(terms, phl);
        g.add({rp[0] + L[l][0], rp[1] + L[l][1], rp[2] + L[l][2]}, moment_at(S, phl), sl, i, v);
        if (cen2) g.add({mr[0] + L[l][0], mr[1] + L[l][1], mr[2] + L[l][2]}, inverted(moment_at(S, phl)), sl, i, v);
      }
    }
  }
  label_sites(g, mult, atom_offset, out);
  out.Valid = true;
  return out;
}

namespace {

// The head of a magnetic CIF file: its comments, the block and the items
// the program leaves unknown, the parent space group.
void mcif_head(int unit, int phase, const std::string& stem) {
  auto o = [unit](std::string_view s) { t::write_record(unit, s); };
  const auto& pc = job::Phase(phase);
  o("#  ---------------------------------------------");
  o("#  Magnetic CIF file generated by Zenthrop in P1");
  o("#  ---------------------------------------------");
  o("# This is a simple mCIF in P1 in the magnetic unit cell");
  o("# This is valid only for simple commensurate structures");
  o("# (waiting for a more appropriate tool in the future...)");
  o("# MagCIF file for: " + trim(codes::Phase_Areas(phase).Phase_Name_Line.view()));
  std::string stamp(132, ' ');
  tavelox::messages::Date_Time_Stamp(std::nullopt, &stamp);
  o(std::string(t::trim_right(stamp)));
  o(" ");
  std::vector<std::string> used;
  // A bare "data_" is no block name: the block is named after the file.
  o("data_" + Cif_Block_Name(stem, used, "magnetic_phase"));
  o("_citation_journal_abbrev ?");
  o("_citation_journal_volume ?");
  o("_citation_page_first     ?");
  o("_citation_page_last      ?");
  o("_citation_article_id     ?");
  o("_citation_year           ?");
  o("loop_");
  o("_citation_author_name");
  o("?");
  o("");
  o("_atomic_positions_source_database_code_ICSD  ?");
  o("_atomic_positions_source_other    .  ");
  o("");
  o("_Neel_temperature  ?");
  o("_magn_diffrn_temperature  ?");
  o("_exptl_crystal_magnetic_properties_details");
  o(";");
  o(";");
  o("_active_magnetic_irreps_details");
  o(";");
  o(";");
  o(" ");
  o("_magnetic_space_group_standard_setting  'no'");
  o("_parent_space_group.name_H-M  \"" + trim(pc.Spg_Symbol.view()) + "\"");
  o("");
  o("_space_group.magn_number_BNS  ?");
  o("_space_group.magn_name_BNS    ?");
  o("_space_group.magn_number_OG   ?");
  o("_space_group.magn_name_OG     ?");
  o("");
  o("loop_");
  o("_irrep_id");
  o("_irrep_dimension");
  o("_small_irrep_dimension");
  o("_irrep_direction_type");
  o("_irrep_action");
  o("_irrep_modes_number");
  o(" ?  ?  ?  ?  ?  ?");
  o("");
}

// The cell of the magnetic unit cell (lengths times the multipliers) and the
// propagation vectors.
void mcif_cell_and_vectors(int unit, int phase, const Magnetic_P1_Structure& st) {
  auto o = [unit](std::string_view s) { t::write_record(unit, s); };
  const auto& pc = job::Phase(phase);
  static constexpr std::array<const char*, 6> kCell = {"_cell_length_a    ", "_cell_length_b    ", "_cell_length_c    ",
                                                       "_cell_angle_alpha ", "_cell_angle_beta  ", "_cell_angle_gamma "};
  // The direct cell of the first pattern (the cell slots hold the
  // reciprocal metric), lengths times the multipliers.
  const Cif_Cell_Values cell = Cif_Direct_Cell(phase, 1);
  const bool hex = pc.Laue >= 8 && pc.Laue <= 12;
  for (std::size_t i = 0; i < 6; ++i) {
    const float f = i < 3 ? static_cast<float>(st.Multipliers[i]) : 1.0f;
    const float sigma = hex && i >= 3 ? 0.0f : cell.Sigma[i];
    std::string txt(50, ' ');
    tavelox::strings::Value_Std_Text(cell.Value[i] * f, sigma * f, txt);
    o(std::string(kCell[i]) + std::string(t::trim_right(txt)));
  }
  o("");
  const int nk = pc.Nvk == 0 ? 1 : (pc.Nvk_Negative == 'Y' ? pc.Nvk / 2 : pc.Nvk);
  if (nk >= 1) {
    o("loop_");
    o("_magnetic_propagation_vector_seq_id");
    o("_magnetic_propagation_vector_kxkykz");
    for (int i = 1; i <= std::min(nk, codes::kMaxVectors); ++i) {
      const V3 k = k_of(phase, i);
      std::string txt(60, ' ');
      tavelox::strings::Fraction_Vector_Text_Wide({k[0], k[1], k[2]}, txt);
      txt = trim(txt);
      if (txt.size() >= 2) txt = txt.substr(1, txt.size() - 2);
      const std::string label = pc.Nvk == 0 ? "GM" : tavelox::strings::Remove_Blanks("Kv_" + t::fmt_i(i, 2));
      o(trim(label) + "  '" + txt + "'");
    }
  }
}

// The identity operator, the loop of the sites and the atom types.
void mcif_sites(int unit, int phase, int atom_offset, const Magnetic_P1_Structure& st) {
  auto o = [unit](std::string_view s) { t::write_record(unit, s); };
  o("");
  o("loop_");
  o("_space_group_symop.magn_id");
  o("_space_group_symop.magn_operation_xyz");
  o("_space_group_symop.magn_operation_mxmymz");
  o("1   x,y,z,+1  mx,my,mz");
  o("");
  o("loop_");
  o("_atom_site_label");
  o("_atom_site_type_symbol");
  o("_atom_site_fract_x");
  o("_atom_site_fract_y");
  o("_atom_site_fract_z");
  o("_atom_site_occupancy");
  std::string rec;
  // The type symbol is the element and charge of the form-factor code
  // (MMN2: Mn2+), which outside readers map to a scatterer; the code itself
  // is listed in the atom-type loop below. The occupancy is the chemical
  // one of the atom line the site comes from.
  std::vector<std::pair<std::string, std::string>> types;
  for (const auto& s : st.Sites) {
    const int g = atom_offset + s.Atom;
    const std::string code = trim(job::Atom(g).Species.view());
    // A blank species would leave the row a column short.
    const std::string element = code.empty() ? std::string("?") : Cif_Magnetic_Element(code);
    if (element != code &&
        std::none_of(types.begin(), types.end(), [&](const auto& e) { return e.first == element; }))
      types.emplace_back(element, code);
    rec = pad(s.Label, std::max<std::size_t>(8, s.Label.size())) + "  " + pad(element, 4);
    for (float x : s.X) t::put_f(rec, x, 14, 5);
    const auto occ = Cif_Chemical_Occupancy(phase, g);
    if (occ[1] > 0.0f)
      rec += " " + value_std(occ[0], occ[1]);
    else
      t::put_f(rec, occ[0], 8, 4);
    o(rec);
  }
  o("");
  if (!types.empty()) {
    o("loop_");
    o("_atom_type_symbol");
    o("_atom_type_description");
    for (const auto& e : types) o(pad(e.first, 6) + "  'magnetic form factor " + e.second + "'");
    o("");
  }
}

// The loop of the moments of the sites.
void mcif_moments(int unit, const Magnetic_P1_Structure& st) {
  auto o = [unit](std::string_view s) { t::write_record(unit, s); };
  std::string rec;
  o("loop_");
  o("_atom_site_moment_label");
  o("_atom_site_moment_crystalaxis_x");
  o("_atom_site_moment_crystalaxis_y");
  o("_atom_site_moment_crystalaxis_z");
  for (const auto& s : st.Sites) {
    rec = pad(s.Label, std::max<std::size_t>(8, s.Label.size()));
    for (std::size_t c = 0; c < 3; ++c) {
      // A component that rounds to zero is written 0 (never "-0.00000").
      const float m = std::fabs(s.M[c]) < 5.0e-6f ? 0.0f : s.M[c];
      std::string txt = value_std(m, s.Sigma_M[c]);
      // "-0.000(4)" or "-0(2)": a value that rounds to zero has no sign.
      const std::string value_part = txt.substr(0, txt.find('('));
      if (txt.size() >= 2 && txt[0] == '-' && value_part.find_first_not_of("0.", 1) == std::string::npos)
        txt.erase(0, 1);
      rec += " " + std::string(txt.size() < 13 ? 13 - txt.size() : 0, ' ') + txt;
    }
    o(rec);
  }
  o("");
}

}  // namespace

bool Write_Magnetic_CIF_P1(int phase, int atom_offset) {
  if (phase < 1 || phase > job::kMaxPhases) return false;
  const Magnetic_P1_Structure st = Magnetic_P1_Expansion(phase, atom_offset);
  if (!st.Valid) return false;
  const auto& jb = job::Job();
  const std::string stem =
      std::string(t::trim_right(tavelox::strings::Remove_Blanks(trim(jb.Files.Control_Code.view()) + t::fmt_i(phase, 2))));
  const int unit = open_result_file(stem + ".mcif");
  if (unit == 0) return false;
  mcif_head(unit, phase, stem);
  mcif_cell_and_vectors(unit, phase, st);
  // The recorded multipliers looked up once for the deviations of the sites.
  const Multiplier_Scope multipliers;
  mcif_sites(unit, phase, atom_offset, st);
  mcif_moments(unit, st);
  return job::Close_Result_Unit(unit);
}

}  // namespace refine::results
