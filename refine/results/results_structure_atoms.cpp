// The atoms file of a phase for the density-map programs: the atoms spread
// over the cell by the operators of the group (and, for |Jdi| = 2, by the
// centre of symmetry and the centring vectors), each image brought into the
// cell; for a magnetic phase the propagation vectors and, per image, the
// moment rotated by the operator's magnetic matrix with its phase.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/cell.h"
#include "foundations/core_intrinsics.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/job/job_run_files.h"
#include "refine/results/results_structure_files.h"
#include "refine/results/results_structure_internal.h"
#include "refine/viewer/viewer_vectors.h"
#include "spacegroups/symmetry_build.h"
#include "spacegroups/symmetry_optext.h"
#include "spacegroups/symmetry_record.h"
#include "spacegroups/symmetry_rotations.h"

namespace refine::results {
namespace {

using namespace structure_detail;
namespace sym = tavelox::symmetry;

constexpr int kMaxImages = 384;
constexpr float kSame = 0.0002f;
constexpr float kFarCells = 1024.0f;

void put(int unit, std::string_view s) { tx::write_record(unit, s); }

// One step into the cell per direction; L counts the cells added. A
// coordinate many cells out (a diverged refinement) first drops its whole
// cells at once: past 2^24 a step of one would change nothing, and L would
// run past int. A coordinate that is not finite stays as it is.
float into_cell(float v, int& L) noexcept {
  if (!std::isfinite(v)) return v;
  if (std::fabs(v) > kFarCells) {
    const float cells = std::floor(v);
    v -= cells;
    L = tavelox::int_trunc(static_cast<double>(L) - static_cast<double>(cells));
  }
  while (v < 0.0f) v += 1.0f, ++L;
  while (v >= 0.99999f) v -= 1.0f, --L;
  return v + 0.0f;  // no negative zero
}
float one_step(float v) noexcept {
  if (v < 0.0f) return v + 1.0f;
  if (v >= 0.99999f) return v - 1.0f;
  return v + 0.0f;
}

bool near_kept(const std::vector<Vec3>& kept, const Vec3& x) noexcept {
  for (const Vec3& k : kept) {
    bool same = true;
    for (std::size_t c = 0; c < 3 && same; ++c) {
      const float d = x[c] - k[c];
      same = std::fabs(d - std::round(d)) < kSame;
    }
    if (same) return true;
  }
  return false;
}

// The operators of the images: the group's reduced ones (the identity for a
// Jbt 5 phase or an empty group), or for a centrosymmetric magnetic phase
// every operator of the group rebuilt from them and the centre, each with
// the number of the reduced operator whose magnetic matrix it takes.
struct Image_Operator {
  sym::Symmetry_Op_Type Op;
  int Reduced = 1;
};
std::vector<Image_Operator> image_operators(int phase, bool magnetic) {
  const auto& pc = job::Phase(phase);
  const auto& spg = codes::Phase_Areas(phase).Space_Group;
  std::vector<Image_Operator> ops;
  const int nred = std::min<int>(spg.Num_Reduced_Ops, static_cast<int>(spg.Ops.size()));
  if (pc.Jbt == 5 || nred < 1) {
    Image_Operator id;
    id.Op.Rot = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    ops.push_back(id);
    return ops;
  }
  if (magnetic && pc.Cen == 2) {
    std::vector<std::string> gen;
    for (int i = 0; i < nred; ++i)
      gen.emplace_back(trimmed(spg.Op_Symbols[static_cast<std::size_t>(i)].view()));
    gen.emplace_back("-x,-y,-z");
    sym::SpaceGroup_Type rebuilt;
    sym::Clear_Error_Symmetry();
    sym::Set_SpaceGroup("GEN", rebuilt, gen, static_cast<int>(gen.size()), std::string_view("GEN"));
    const bool failed = sym::Symmetry_Error || rebuilt.Ops.empty();
    sym::Clear_Error_Symmetry();
    if (!failed) {
      const int m = std::min<int>(rebuilt.Multiplicity, static_cast<int>(rebuilt.Ops.size()));
      for (int j = 0; j < m; ++j) {
        Image_Operator io;
        io.Op = rebuilt.Ops[static_cast<std::size_t>(j)];
        // The reduced operator of the same rotation, or of its negative.
        for (int i = 0; i < nred; ++i) {
          const auto& r = spg.Ops[static_cast<std::size_t>(i)].Rot;
          bool same = true, minus = true;
          for (std::size_t a = 0; a < 3; ++a)
            for (std::size_t b = 0; b < 3; ++b) {
              same = same && r[a][b] == io.Op.Rot[a][b];
              minus = minus && r[a][b] == -io.Op.Rot[a][b];
            }
          if (same || minus) {
            io.Reduced = i + 1;
            break;
          }
        }
        ops.push_back(io);
      }
      return ops;
    }
  }
  for (int i = 0; i < nred; ++i) {
    Image_Operator io;
    io.Op = spg.Ops[static_cast<std::size_t>(i)];
    io.Reduced = i + 1;
    ops.push_back(io);
  }
  return ops;
}

// The moment rotation of reduced operator j for magnetic set s: the table's
// matrix |v| times the sign of v (the identity for Mag 0; zero for v 0).
std::array<std::array<float, 3>, 3> moment_rotation(int phase, int j, int mag, float& extra_phase) {
  std::array<std::array<float, 3>, 3> m{};
  extra_phase = 0.0f;
  const auto& sd = job::Job().Phase_Areas.Symmetry[static_cast<std::size_t>(phase - 1)];
  int v = 1;
  if (mag != 0) {
    v = 0;
    if (j >= 1 && static_cast<std::size_t>(j) <= sd.Ops.size() && mag >= 1 && mag <= job::kMaxOperatorMatrices) {
      const auto& e = sd.Ops[static_cast<std::size_t>(j - 1)];
      v = e.Mag_Rot_Index[static_cast<std::size_t>(mag - 1)];
      extra_phase = e.Mag_Phase[static_cast<std::size_t>(mag - 1)];
    }
  }
  if (v == 0 || std::abs(v) > sym::kRotationTableSize) return m;
  const auto& r = sym::Rotation_Table()[static_cast<std::size_t>(std::abs(v) - 1)];
  const float sign = v < 0 ? -1.0f : 1.0f;
  for (std::size_t a = 0; a < 3; ++a)
    for (std::size_t b = 0; b < 3; ++b) m[a][b] = sign * static_cast<float>(r[a][b]);
  return m;
}

Vec3 times(const std::array<std::array<float, 3>, 3>& m, const Vec3& v) noexcept {
  Vec3 r{};
  for (std::size_t a = 0; a < 3; ++a)
    for (std::size_t b = 0; b < 3; ++b) r[a] += m[a][b] * v[b];
  return r;
}

std::string vector_tag(int phase, int v) {
  const auto& pc = job::Phase(phase);
  const auto uv = static_cast<std::size_t>(std::clamp(v, 0, job::kMaxPropagationVectors));
  const bool dep = pc.Nuclear_Vector_Flags[uv] != 0, mag = pc.Magnetic_Vector_Flags[uv] != 0;
  const char* t = dep && mag ? "DEP MAG" : mag ? "  MAG" : dep ? "  DEP" : " MAG";
  return padded(t, 16);
}

struct Atm_Writer {
  int unit = 0, phase = 0;
  std::string l;
  void xyz(const Vec3& x, int w, int d) {
    for (float c : x) tx::put_f(l, c, w, d);
  }
  void atom_line(const job::Atom_Record& a, const Vec3& x) {
    l = "ATOM ";
    l += a.Label.view();
    l += ' ';
    xyz(x, 9, 5);
    tx::put_f(l, a.P[job::atom_index::kBiso], 9, 5);
    tx::put_f(l, 1.0f, 9, 5);
    l += "     ";
    l += a.Species.view();
    put(unit, l);
  }
  void mk_line(int v, const Vec3& re, const Vec3& im, float ph) {
    l = "MK_P ";
    tx::put_i(l, v, 3);
    l += ' ';
    xyz(re, 9, 3);
    xyz(im, 9, 3);
    tx::put_f(l, ph, 9, 5);
    put(unit, l);
  }
  void control_lines(const job::Atom_Record& a, const Vec3& x, const Vec3& re, const Vec3& im, float ph) {
    l.assign(a.Label.view());
    l += ' ';
    l += a.Species.view();
    tx::put_i(l, a.Mag, 3);
    l += ' ';
    tx::put_i(l, a.Vek, 2);
    l += ' ';
    xyz(x, 8, 5);
    tx::put_f(l, a.P[job::atom_index::kBiso], 8, 5);
    tx::put_f(l, 1.0f, 8, 5);
    xyz(re, 8, 3);
    put(unit, l);
    l.assign(16, ' ');
    for (int s : {1, 2, 3, 4, 5, 6, 7, 8}) tx::put_f(l, a.C[static_cast<std::size_t>(s - 1)], 8, 2);
    put(unit, l);
    l.clear();
    xyz(im, 8, 3);
    for (int s : {13, 14, 15}) tx::put_f(l, a.P[static_cast<std::size_t>(s - 1)], 8, 3);
    tx::put_f(l, ph, 8, 5);
    put(unit, l);
    l.clear();
    for (int s : {9, 10, 11, 13, 14, 15, 12}) tx::put_f(l, a.C[static_cast<std::size_t>(s - 1)], 8, 2);
    put(unit, l);
  }
  void image_line(const job::Atom_Record& a, int count, const Vec3& x) {
    l.assign(trimmed(a.Label.view()));
    l += '_';
    l += tx::fmt_i(count, 0);
    l.resize(std::min<std::size_t>(l.size(), 8));
    l += ' ';
    xyz(x, 8, 5);
    put(unit, l);
  }
};

}  // namespace

namespace {

// Component v of the propagation vectors of phase p (0 outside the vectors).
Vec3 propagation_vector(int p, int v) {
  if (v < 1 || v > codes::kMaxVectors) return {};
  const auto& k = codes::Vector(p, v).K;
  return {k[0].Value, k[1].Value, k[2].Value};
}

// The head of the atoms file: title, cell, space group and, for a magnetic
// phase, the propagation vectors.
void atoms_file_head(Atm_Writer& w, int p, int nvk, bool magnetic) {
  const int unit = w.unit;
  const auto& pc = job::Phase(p);
  const auto& cell = codes::Phase_Areas(p).Cell;
  const int jbt = std::abs(pc.Jbt);
  const int irf = job::Phase_Pattern(p, 1).Irf;
  auto kvec = [p](int v) { return propagation_vector(p, v); };
  w.l = "TITLE  Atom coordinates of phase no:";
  tx::put_i(w.l, p, 3);
  put(unit, w.l);
  w.l = "CELL ";
  for (std::size_t i = 0; i < 3; ++i) tx::put_f(w.l, cell.Cell_Lengths[i], 11, 6);
  for (std::size_t i = 0; i < 3; ++i) tx::put_f(w.l, cell.Cell_Angles[i], 11, 6);
  put(unit, w.l);
  put(unit, "SPGR " + padded(pc.Spg_Symbol.view(), 20));
  if (magnetic || jbt == 15) {
    w.l = "JBTV ";
    tx::put_i(w.l, 1, 3);
    put(unit, w.l);
    if (jbt == 5 && irf == 0) {
      w.l = "VECK ";
      tx::put_i(w.l, nvk + 1, 3);
      put(unit, w.l);
      w.l = "Vk_1 ";
      w.xyz({}, 9, 5);
      put(unit, w.l);
      w.l = "Vk_2 ";
      w.xyz(kvec(1), 9, 5);
      put(unit, w.l);
    } else {
      w.l = "VECK ";
      tx::put_i(w.l, nvk, 3);
      put(unit, w.l);
      for (int v = 1; v <= nvk; ++v) {
        w.l = "Vk_" + tx::fmt_i(v, 0) + " ";
        w.xyz(kvec(v), 9, 5);
        w.l += "   " + vector_tag(p, v);
        put(unit, w.l);
      }
    }
  }
}

// The images of atom a that the centre of symmetry and the lattice centrings
// add to those kept (a phase listing every site).
void centred_images(Atm_Writer& w, const job::Atom_Record& a, const job::Phase_Control& pc,
                    const tavelox::symmetry::Lattice_Centring_Type& lc, std::vector<Vec3>& kept) {
  auto add = [&](const Vec3& y) {
    if (near_kept(kept, y) || static_cast<int>(kept.size()) >= kMaxImages) return;
    kept.push_back(y);
    w.image_line(a, static_cast<int>(kept.size()), y);
  };
  if (pc.Cen == 2) {
    const std::size_t n = kept.size();
    for (std::size_t q = 0; q < n; ++q) add({one_step(-kept[q][0]), one_step(-kept[q][1]), one_step(-kept[q][2])});
  }
  if (lc.Num_Lattice_Vectors > 1) {
    const std::size_t n = kept.size();
    for (int c = 1; c < lc.Num_Lattice_Vectors; ++c) {
      const auto& t = lc.Lattice_Vectors[static_cast<std::size_t>(c)];
      for (std::size_t q = 0; q < n; ++q)
        add({one_step(kept[q][0] + t[0]), one_step(kept[q][1] + t[1]), one_step(kept[q][2] + t[2])});
    }
  }
}

}  // namespace

void Write_Atoms_File(int p, int atoms_before_p) {
  if (p < 1 || p > job::kMaxPhases || atoms_before_p < 0 || atoms_before_p >= job::kMaxAtoms) return;
  int unit = 0;
  if (!open_run_file(18, 0, p, unit)) return;
  const auto& pc = job::Phase(p);
  const auto& areas = codes::Phase_Areas(p);
  const auto& cell = areas.Cell;
  const int jbt = std::abs(pc.Jbt);
  const bool magnetic = jbt == 1 || jbt == 5 || jbt == 10 || (jbt == 15 && pc.Jdi != 2);
  const int irf = job::Phase_Pattern(p, 1).Irf;
  const bool cone = pc.Jbt == 5;
  Atm_Writer w;
  w.unit = unit;
  w.phase = p;
  const int nvk = std::min(pc.Nvk_Negative == 'Y' ? std::abs(pc.Nvk) / 2 : std::abs(pc.Nvk), codes::kMaxVectors);
  auto kvec = [p](int v) { return propagation_vector(p, v); };
  atoms_file_head(w, p, nvk, magnetic);
  const int nat = atom_count(p, atoms_before_p);
  const std::vector<Image_Operator> ops = image_operators(p, magnetic);
  sym::Set_Lattice_Centring(pc.Spg_Symbol.view());
  const auto lc = sym::Current_Lattice_Centring;
  const bool spherical = pc.Jbt == -1 || pc.Jbt == -10 || pc.Jbt == -15;
  const viewer::Matrix3 O = orth_to_crystal(cell);
  const viewer::Vector3 lengths = {cell.Cell_Lengths[0], cell.Cell_Lengths[1], cell.Cell_Lengths[2]};
  Cone_Frame frame;
  if (cone && nat > 0) frame = cone_frame(cell, job::Atom(atoms_before_p + 1));
  std::vector<Vec3> kept;
  kept.reserve(kMaxImages);
  for (int i = 1; i <= nat; ++i) {
    const auto& a = job::Atom(atoms_before_p + i);
    if ((jbt == 10 || jbt == 15) && std::abs(pc.Jdi) == 1 && a.N_t != 1 && a.N_t != 3) continue;
    kept.clear();
    const Vec3 x0 = {a.P[job::atom_index::kX], a.P[job::atom_index::kY], a.P[job::atom_index::kZ]};
    Vec3 re0 = {a.P[job::atom_index::kRx], a.P[job::atom_index::kRy], a.P[job::atom_index::kRz]},
         im0 = {a.P[job::atom_index::kIx], a.P[job::atom_index::kIy], a.P[job::atom_index::kIz]};
    if (spherical) {
      viewer::Spherical_To_Crystal_Moment(a.P[job::atom_index::kRmom], a.P[job::atom_index::kRPhi],
                                          a.P[job::atom_index::kRTheta], O, lengths, re0);
      viewer::Spherical_To_Crystal_Moment(a.P[job::atom_index::kImom], a.P[job::atom_index::kIPhi],
                                          a.P[job::atom_index::kITheta], O, lengths, im0);
    }
    const int vek = a.Vek == 0 || a.Vek > job::kMaxPropagationVectors ? 1 : std::abs(a.Vek);
    const Vec3 k = nvk > 0 ? kvec(vek) : Vec3{};
    for (std::size_t j = 0; j < ops.size(); ++j) {
      const auto& op = ops[j].Op;
      Vec3 x{};
      std::array<int, 3> L{};
      for (std::size_t r = 0; r < 3; ++r) {
        float v = op.Trans[r];
        for (std::size_t c = 0; c < 3; ++c) v += static_cast<float>(op.Rot[r][c]) * x0[c];
        x[r] = into_cell(v, L[r]);
      }
      // Identical images are left out in every lattice, so that an atom on
      // a special position is listed once per site.
      if (j > 0 && near_kept(kept, x)) continue;
      if (static_cast<int>(kept.size()) >= kMaxImages) break;
      kept.push_back(x);
      const int count = static_cast<int>(kept.size());
      if (!magnetic) {
        if (pc.Jdi == -1) {
          if (a.Vek <= 1 && a.Vek >= -1) w.atom_line(a, x);
          w.mk_line(std::max(std::abs(a.Vek), 1), {}, {}, 0.0f);
        } else {
          w.image_line(a, count, x);
        }
        continue;
      }
      Vec3 re{}, im{};
      float ph = 0.0f;
      if (cone) {
        const Cone_Moment m = cone_moment(cell, frame, a, kvec(1));
        if (pc.Jdi == -1) {
          w.atom_line(a, x);
          if (irf != 0) {
            w.mk_line(std::max(std::abs(a.Vek), 1), m.Re, m.Im, m.Phase);
          } else {
            w.mk_line(1, m.C, {}, 0.0f);
            w.mk_line(2, m.Re, m.Im, m.Phase);
          }
        } else {
          w.control_lines(a, x, m.Re, m.Im, m.Phase);
        }
        continue;
      }
      float extra = 0.0f;
      const auto rot = moment_rotation(p, ops[j].Reduced, a.Mag, extra);
      re = times(rot, re0);
      im = times(rot, im0);
      ph = a.P[job::atom_index::kMagneticPhase] + k[0] * static_cast<float>(L[0]) + k[1] * static_cast<float>(L[1]) +
           k[2] * static_cast<float>(L[2]);
      if (a.Mag != 0) ph += extra;
      if (pc.Jdi == -1) {
        if (std::abs(a.Vek) <= 1) w.atom_line(a, x);
        w.mk_line(std::max(std::abs(a.Vek), 1), re, im, ph);
      } else {
        w.control_lines(a, x, re, im, ph);
      }
    }
    if (magnetic || std::abs(pc.Jdi) != 2) continue;
    centred_images(w, a, pc, lc, kept);
  }
  job::Close_Result_Unit(unit);
}

}  // namespace refine::results
