// Structure frames of the searches: the current structure of a phase as a
// structure-viewer file (cell, group, atoms with their display texts and
// colours, the BOND/CONN/POLY records) and one frame of a magnetic phase in
// the multi-frame file (symmetry header once per phase and file, then every
// distinct image of the magnetic atoms with its Fourier components and
// phase). Positions fractional, moments along the unit cell axes, phases in
// units of 2 pi. The job data are only read.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "foundations/maths_state.h"
#include "foundations/strings_numtext.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/viewer/viewer_colours.h"
#include "refine/search/search.h"
#include "refine/search/search_internal.h"
#include "refine/viewer/viewer_vectors.h"
#include "spacegroups/symmetry_rotations.h"

namespace refine::search {

namespace tio = tavelox::textio;
using detail::ix;
using viewer::Apply_Rotation_Translation;
using viewer::Matrix3;
using viewer::Polar_To_Cell_Components;
using viewer::Spherical_To_Crystal_Moment;
using viewer::Vector3;

namespace {

// Tolerance on the sum of the three absolute coordinate differences, not on each one: images
// 0.0001 apart on two axes sum to 0.0002 and count as one.
constexpr float kSameImage = 3.0e-4f;

// One symmetry operator ready for drawing. R is stored by columns, element (i, j) at i + 3 * j,
// and T is fractional. Mag_Code and Mag_Phase hold one entry per magnetic matrix set; entries left
// at zero are read by magnetic_matrix as the first table rotation with no phase.
struct Frame_Operator {
  Matrix3 R{};
  Vector3 T{};
  std::array<int, job::kMaxOperatorMatrices> Mag_Code{};
  std::array<float, job::kMaxOperatorMatrices> Mag_Phase{};
};

// What has to survive from one frame to the next, per phase: whether the header is out, which file
// took it, and the operators built with it. Write_Magnetic_Frame fills it and
// Start_Magnetic_Frames empties it.
struct Frame_State {
  std::array<bool, job::kMaxPhases> Header_Written{};
  std::array<std::string, job::kMaxPhases> Header_File{};  // the file the header went to
  std::array<std::vector<Frame_Operator>, job::kMaxPhases> Operators{};
};
Frame_State& frames() noexcept {
  static Frame_State s;
  return s;
}

std::string F(float v, int w, int d) { return tio::fmt_f(v, w, d); }
std::string trimmed(std::string_view s) { return std::string(tio::trim(s)); }

void put(int unit, const std::string& line) { tio::write_record(unit, line); }

// Reduces x into [0, 1) (a component >= 0.99999 lowered, a negative one
// raised), counting the whole translations taken off in L.
void reduce_into_cell(Vector3& x, std::array<int, 3>& L) noexcept {
  // On return the old x equals the new x plus L. 1.3 gives 0.3 with L = 1, and -0.25 gives 0.75
  // with L = -1.
  L = {0, 0, 0};
  for (std::size_t i = 0; i < 3; ++i) {
    // A NaN or infinite component is left as it is with L = 0, since converting its floor to int
    // would be undefined.
    if (!std::isfinite(x[i])) continue;
    const float whole = std::floor(x[i]);
    x[i] -= whole;
    L[i] = static_cast<int>(whole);
    // A value just under 1 goes to just below 0, so 0.999995 becomes about -0.000005 with L = 1.
    // The duplicate test compares plain differences without wrapping round the cell, so this lets
    // such an image match one at 0.
    if (x[i] >= 0.99999f) {
      x[i] -= 1.0f;
      ++L[i];
    }
  }
}

Vector3 propagation_vector(int phase, int n) noexcept {
  // A number outside the table falls back to the first vector instead of indexing past the end.
  if (n < 1 || n > codes::kMaxVectors) n = 1;
  const auto& k = codes::Vector(phase, n).K;
  return {k[0].Value, k[1].Value, k[2].Value};
}
float dot(const Vector3& a, const std::array<int, 3>& b) noexcept {
  return a[0] * static_cast<float>(b[0]) + a[1] * static_cast<float>(b[1]) + a[2] * static_cast<float>(b[2]);
}
float dot(const Vector3& a, const Vector3& b) noexcept { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Rotates without translating, as moments need; positions go through Apply_Rotation_Translation
// with the operator's own T.
Vector3 times(const Matrix3& m, const Vector3& v) noexcept {
  Vector3 out{};
  Apply_Rotation_Translation(m, v, out, {0.0f, 0.0f, 0.0f}, 0);
  return out;
}

// The operator list of a phase: its reduced operators (with their negatives
// for a centric phase, magnetic matrices copied from their originals), or
// the identity alone for the user model or an empty group.
std::vector<Frame_Operator> build_operators(int g) {
  const job::Phase_Control& pc = job::Phase(g);
  const auto& spg = codes::Phase_Areas(g).Space_Group;
  const auto& sym = job::Job().Phase_Areas.Symmetry[ix(g)];
  // The count is held to the operators stored, so the loops below cannot run past Ops.
  const int nr = std::clamp(spg.Num_Reduced_Ops, 0, static_cast<int>(spg.Ops.size()));
  std::vector<Frame_Operator> ops;
  for (int o = 0; o < nr; ++o) {
    Frame_Operator f;
    const auto& op = spg.Ops[static_cast<std::size_t>(o)];
    for (std::size_t i = 0; i < 3; ++i) {
      for (std::size_t j = 0; j < 3; ++j) f.R[i + 3 * j] = static_cast<float>(op.Rot[i][j]);
      f.T[i] = op.Trans[i];
    }
    // An operator with no entry in the phase's symmetry list keeps zero magnetic codes and phases.
    if (static_cast<std::size_t>(o) < sym.Ops.size()) {
      f.Mag_Code = sym.Ops[static_cast<std::size_t>(o)].Mag_Rot_Index;
      f.Mag_Phase = sym.Ops[static_cast<std::size_t>(o)].Mag_Phase;
    }
    ops.push_back(f);
  }
  // The negatives follow the originals in the same order: 4 reduced operators give 8, with number
  // 5 the negative of number 1. R and T change sign but the magnetic codes do not, because a
  // moment is an axial vector and inversion leaves it unchanged.
  if (pc.Cen == 2) {
    for (int o = 0; o < nr; ++o) {
      Frame_Operator f = ops[static_cast<std::size_t>(o)];
      for (float& e : f.R) e = -e;
      for (float& e : f.T) e = -e;
      ops.push_back(f);
    }
  }
  // The whole list collapses to one identity, which still carries the first operator's magnetic
  // codes. The result therefore has at least one operator in every case.
  if (std::abs(pc.Jbt) == 5 || ops.empty()) {
    Frame_Operator id;
    id.R = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    if (!ops.empty()) {
      id.Mag_Code = ops.front().Mag_Code;
      id.Mag_Phase = ops.front().Mag_Phase;
    }
    ops.assign(1, id);
  }
  return ops;
}

// Gives the matrix that acts on the moment, and through phase the operator's added phase. The size
// of mag picks the matrix set and the sign of the stored code multiplies the rotation: code -3 is
// the third table rotation with every element negated.
Matrix3 magnetic_matrix(const Frame_Operator& op, int mag, float& phase) noexcept {
  phase = 0.0f;
  if (mag == 0) return {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const int set = std::clamp(std::abs(mag), 1, job::kMaxOperatorMatrices);
  const int code = op.Mag_Code[ix(set)];
  phase = op.Mag_Phase[ix(set)];
  int b = std::abs(code);
  // Code 0 counts as 1, which also keeps the index b - 1 below from going negative.
  if (b == 0) b = 1;
  const float s = code < 0 ? -1.0f : 1.0f;
  Matrix3 m{};
  // A code beyond the table gives plus or minus the identity instead of a read past its end.
  if (b > tavelox::symmetry::kRotationTableSize) return {s, 0, 0, 0, s, 0, 0, 0, s};
  const auto& r = tavelox::symmetry::Rotation_Table()[static_cast<std::size_t>(b - 1)];
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) m[i + 3 * j] = s * static_cast<float>(r[i][j]);
  return m;
}

std::string vec_text(const Vector3& v) { return F(v[0], 12, 5) + F(v[1], 12, 5) + F(v[2], 12, 5); }

}  // namespace

// Makes the next frame of each phase write its header again and rebuild its operators. The file
// name alone does not reveal a changed space group, so without this call a frame to the same file
// would reuse the old operators.
void Start_Magnetic_Frames() noexcept {
  frames().Header_Written.fill(false);
  for (auto& f : frames().Header_File) f.clear();
  for (auto& o : frames().Operators) o.clear();
}

// Writes nothing for a phase out of range or without atoms. The atom offset is summed here from
// the earlier phases, whereas Write_Magnetic_Frame takes it from its caller.
void Write_Current_Structure_View(int phase, int unit) {
  if (phase < 1 || phase > job::kMaxPhases) return;
  const job::Phase_Control& pc = job::Phase(phase);
  if (pc.Nat < 1) return;
  const auto& cell = codes::Phase_Areas(phase).Cell;
  std::string cell_line = "CELL ";
  for (std::size_t i = 0; i < 3; ++i) cell_line += F(cell.Cell_Lengths[i], 12, 5);
  for (std::size_t i = 0; i < 3; ++i) cell_line += F(cell.Cell_Angles[i], 12, 3);
  put(unit, "!Title: Current Structure output by Simulated Annealing");
  put(unit, "SPACEG " + std::string(pc.Spg_Symbol.trimmed()));
  put(unit, cell_line);
  put(unit, "box -0.29 1.29  -0.31 1.31 -0.25 1.25");
  // Atoms of all phases lie one after another: with 4 and 6 atoms in phases 1 and 2, phase 3
  // starts after atom 10, at number 11.
  int first = 0;
  for (int k = 1; k < phase; ++k) first += std::max(0, job::Phase(k).Nat);
  const int nat = std::clamp(pc.Nat, 0, job::kMaxAtoms - first);
  auto& jd = job::Job();
  const auto& table = jd.Phase_Areas.Vector_Modes;
  // Without an allocated table, or with no column for this phase, rows is 0 and the atoms are
  // written at their plain positions.
  const int rows = table.allocated && phase <= table.Columns ? std::clamp(pc.N_vector_modes, 0, table.Rows) : 0;
  const int nmodes = std::clamp(pc.N_amp, 0, job::kMaxModeAmplitudes);
  for (int i = 1; i <= nat; ++i) {
    const job::Atom_Record& a = job::Atom(first + i);
    std::string line = "Atom " + std::string(a.Label.view()) + " " + std::string(a.Species.view());
    // Fixed layout: 16 characters for the head, then three coordinate fields of 12 at columns 16,
    // 28 and 40, which makes 52.
    line.resize(52, ' ');
    for (std::size_t k = 0; k < 3; ++k) {
      // The drawn coordinate is the stored one plus Coeff * component * amplitude for each mode
      // record naming this atom. From 0.25, a coefficient 1, component 0.1 and amplitude 0.2 give
      // 0.27. The sum stays in a local, so the job's position is unchanged.
      float x = a.P[k];
      for (int r = 1; r <= rows; ++r) {
        const job::Vector_Mode_Record& rec = jd.Phase_Areas.Vector_Modes.Records[static_cast<std::size_t>(r - 1) +
                                                                                  static_cast<std::size_t>(table.Rows) *
                                                                                      ix(phase)];
        // Records are matched to atoms by label, and a mode number outside the phase's amplitudes
        // is passed over before it can form a slot index.
        if (rec.Nm < 1 || rec.Nm > nmodes || rec.Atm.view() != a.Label.view()) continue;
        const float amp = job::Phase_Slot(phase, 1, job::kDefaultSpRefBase + rec.Nm).Value;
        const float comp = k == 0 ? rec.Vx : (k == 1 ? rec.Vy : rec.Vz);
        x += rec.Coeff * comp * amp;
      }
      std::string text(80, ' ');
      tavelox::strings::Value_Std_Text(x, 0.0f, text);
      const std::string t = trimmed(text);
      // As many characters are replaced as are put in, at most 12, so the line keeps its length
      // and the next fields stay in their columns.
      line.replace(16 + 12 * k, std::min<std::size_t>(t.size(), 12), t.substr(0, 12));
    }
    const std::string display = trimmed(viewer::Atom_Display_Text(a.Remark.view()));
    put(unit, std::string(tio::trim_right(line)) + "  " + display);
  }
  // A second pass, so that the instruction records of all atoms come after the last Atom line.
  for (int i = 1; i <= nat; ++i)
    for (const std::string& r : viewer::Atom_Instruction_Records(job::Atom(first + i).Remark.view())) put(unit, r);
}

// Writes the header if this file lacks it, then the operator count, then for each magnetic atom
// its distinct images with their Sk_j records. Atoms whose N_t is not 1 are left out.
void Write_Magnetic_Frame(int phase, int atom_offset, int unit) {
  if (phase < 1 || phase > job::kMaxPhases) return;
  const job::Phase_Control& pc = job::Phase(phase);
  Frame_State& st = frames();
  auto& ops = st.Operators[ix(phase)];
  // A header belongs to its file: another file on the unit starts afresh.
  const std::string file = tio::unit_name(unit);
  if (st.Header_Written[ix(phase)] && file != st.Header_File[ix(phase)]) {
    st.Header_Written[ix(phase)] = false;
    ops.clear();
  }
  if (!st.Header_Written[ix(phase)] || ops.empty()) {
    ops = build_operators(phase);
    const auto& spg = codes::Phase_Areas(phase).Space_Group;
    const int nr = std::clamp(spg.Num_Reduced_Ops, 0, static_cast<int>(spg.Ops.size()));
    if (!st.Header_Written[ix(phase)]) {
      // The first number counts all the operators used, the second the SYMM lines that follow. A
      // centric phase with 4 reduced operators gives 8 and 4. A missing symbol still yields a SYMM
      // line, so the second count holds.
      put(unit, "MULT " + tio::fmt_i(static_cast<long long>(ops.size()), 3) + tio::fmt_i(nr, 3));
      for (int o = 0; o < nr; ++o)
        put(unit, "SYMM " + (static_cast<std::size_t>(o) < spg.Op_Symbols.size()
                                 ? std::string(spg.Op_Symbols[static_cast<std::size_t>(o)].view())
                                 : std::string()));
      st.Header_Written[ix(phase)] = true;
      st.Header_File[ix(phase)] = file;
    }
  }
  const int n = static_cast<int>(ops.size());
  // This is the number of operators, not of images written: an atom on a special position gives
  // fewer.
  put(unit, "   " + tio::fmt_i(n, 3));
  // Clamping the offset first keeps the upper bound for nat from falling below zero.
  const int first = std::clamp(atom_offset, 0, job::kMaxAtoms);
  const int nat = std::clamp(pc.Nat, 0, job::kMaxAtoms - first);
  const bool cone = std::abs(pc.Jbt) == 5;
  const int irf = job::Phase_Pattern(phase, 1).Irf;
  const float gamma = codes::Phase_Areas(phase).Cell.Cell_Angles[2];
  // The cone axis: the angles of the phase's first magnetic atom.
  float cone_phi = 0.0f, cone_theta = 0.0f;
  for (int i = 1; i <= nat; ++i)
    if (job::Atom(first + i).N_t == 1) {
      cone_phi = job::Atom(first + i).P[job::atom_index::kHPhi];
      cone_theta = job::Atom(first + i).P[job::atom_index::kHTheta];
      break;
    }
  const auto& cell = codes::Phase_Areas(phase).Cell;
  // Copies the cell's matrix into the column order that Matrix3 has throughout this code.
  Matrix3 to_crystal{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) to_crystal[i + 3 * j] = cell.Orth_Cr_cel[i][j];
  const Vector3 lengths = {cell.Cell_Lengths[0], cell.Cell_Lengths[1], cell.Cell_Lengths[2]};
  std::vector<Vector3> images;
  images.reserve(static_cast<std::size_t>(n));
  for (int i = 1; i <= nat; ++i) {
    const job::Atom_Record& a = job::Atom(first + i);
    if (a.N_t != 1) continue;
    const std::string atom_head = "ATOM " + std::string(a.Label.view()) + " ";
    const std::string atom_tail = "     " + std::string(a.Species.view());
    Vector3 x = {a.P[job::atom_index::kX], a.P[job::atom_index::kY], a.P[job::atom_index::kZ]};
    int nv = a.Vek;
    // A negative Vek selects a partner vector. With Nvk_Negative 'Y' and Nvk = 4, -1 gives vector
    // 3, in the second half of the list; otherwise -1 gives vector 2.
    if (nv < 0) nv = pc.Nvk_Negative == 'Y' ? -nv + pc.Nvk / 2 : -nv + 1;
    if (nv == 0) nv = 1;
    const Vector3 kv = propagation_vector(phase, nv);
    Vector3 u1{}, u2{}, u3{}, axial{}, R{}, I{};
    float magph = a.P[job::atom_index::kMagneticPhase];
    if (cone) {
      const float m = a.P[job::atom_index::kRx];
      // u1 and u2 are perpendicular to the cone axis and to each other, both of length m, and span
      // the plane in which the moment turns. u3 is the unit vector along the axis.
      Polar_To_Cell_Components(m, cone_phi + 180.0f, 90.0f - cone_theta, gamma, u1);
      Polar_To_Cell_Components(m, cone_phi - 90.0f, 90.0f, gamma, u2);
      Polar_To_Cell_Components(1.0f, cone_phi, cone_theta, gamma, u3);
      if (irf == 0) {
        // The part of the moment along the axis, with kRy as the angle from it in degrees: m = 2
        // at 60 degrees gives 1.
        const float c = m * tavelox::maths::Cos_Deg_sp(a.P[job::atom_index::kRy]);
        axial = {c * u3[0], c * u3[1], c * u3[2]};
      }
    } else {
      std::array<int, 3> L{};
      // For k = (0, 0, 0.5) and z = 1.25 the atom moves to 0.25 with L = 1, and the phase gains
      // 0.5.
      reduce_into_cell(x, L);
      // MagPh of the frame follows the translation taken off; the job's stays.
      magph += dot(kv, L);
      R = {a.P[job::atom_index::kRx], a.P[job::atom_index::kRy], a.P[job::atom_index::kRz]};
      I = {a.P[job::atom_index::kIx], a.P[job::atom_index::kIy], a.P[job::atom_index::kIz]};
      // For these job types the moment is held in spherical form, so both vectors just read are
      // overwritten by the converted ones.
      if (pc.Jbt == -1 || pc.Jbt == -10 || pc.Jbt == -15) {
        Spherical_To_Crystal_Moment(a.P[job::atom_index::kRmom], a.P[job::atom_index::kRPhi],
                                    a.P[job::atom_index::kRTheta], to_crystal, lengths, R);
        Spherical_To_Crystal_Moment(a.P[job::atom_index::kImom], a.P[job::atom_index::kIPhi],
                                    a.P[job::atom_index::kITheta], to_crystal, lengths, I);
      }
    }
    images.clear();
    for (const Frame_Operator& op : ops) {
      Vector3 pimg = x;
      std::array<int, 3> L{};
      // The cone model has the identity alone and keeps the atom where it stands, even outside the
      // cell, so L stays zero.
      if (!cone) {
        Apply_Rotation_Translation(op.R, x, pimg, op.T, 1);
        reduce_into_cell(pimg, L);
      }
      bool seen = false;
      for (const Vector3& q : images)
        if (std::fabs(q[0] - pimg[0]) + std::fabs(q[1] - pimg[1]) + std::fabs(q[2] - pimg[2]) < kSameImage) {
          seen = true;
          break;
        }
      // The first operator in the list to reach a position settles its moment and phase; later
      // ones landing there write nothing.
      if (seen) continue;
      images.push_back(pimg);
      // The translation removed from this image adds k.L, on top of the part already in magph from
      // reducing the atom itself.
      float phi = pc.Nvk != 0 ? dot(kv, L) : 0.0f;
      phi += magph;
      if (cone) {
        // The phase runs with position along k: for k = (0, 0, 0.2) an atom at z = 0.5 gets -0.1
        // added to its own phases.
        phi = a.P[job::atom_index::kIz] + phi - dot(kv, pimg);
        put(unit, atom_head + vec_text(pimg) + atom_tail);
        if (irf != 0) {
          put(unit, "Sk_j      " + vec_text(u1) + vec_text(u2) + F(phi, 9, 5));
        } else {
          // The constant axial part goes out as a separate record with zero phase, ahead of the
          // turning part.
          put(unit, "Sk_j      " + vec_text(axial) + vec_text({0.0f, 0.0f, 0.0f}) + F(0.0f, 9, 5));
          put(unit, "Sk_j      " + vec_text(u1) + vec_text(u2) + F(phi, 9, 5));
        }
        continue;
      }
      float mphase = 0.0f;
      const Matrix3 M = magnetic_matrix(op, a.Mag, mphase);
      if (a.Mag != 0) phi += mphase;
      // Real and imaginary parts turn with the same matrix; the operator's phase enters through
      // phi instead.
      const Vector3 fr = times(M, R), fi = times(M, I);
      // An atom entry with Vek of 2 or more, in either sign, writes its Fourier components without
      // an ATOM record of its own.
      if (std::abs(a.Vek) < 2) put(unit, atom_head + vec_text(pimg) + atom_tail);
      put(unit, "Sk_j      " + vec_text(fr) + vec_text(fi) + F(phi, 9, 5));
    }
  }
}

// Run between jobs through the registration below, so that headers, operators, stored solutions
// and the trial log of one job do not reach the next.
void Reset_Search() noexcept {
  Clear_Solution_Store();
  Start_Magnetic_Frames();
  Set_Trial_Log(nullptr);
}
[[maybe_unused]] const bool kRunResetSearch = job::Register_Run_Reset("search.frames", &Reset_Search);

}  // namespace refine::search
