// The structure-viewer records of a phase: header, cell and box, the user's
// view and background instructions, the atoms with their display texts and
// BOND/CONN/POLY instructions, and the magnetic block (lattice, propagation
// vectors, spatial and moment operators, magnetic atoms with the Fourier
// components of their moments); the viewer files of the magnetic domains.
// Records are built in one reused line, so a file rewritten after every
// cycle costs no allocation per record once the line has grown.
#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/cell.h"
#include "foundations/core_ascii.h"
#include "foundations/small_geometry_vectors.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/viewer/viewer.h"
#include "refine/viewer/viewer_colours.h"
#include "refine/viewer/viewer_structure.h"
#include "refine/viewer/viewer_vectors.h"
#include "spacegroups/symmetry_optext.h"
#include "spacegroups/symmetry_record.h"

namespace refine::viewer {
namespace {

namespace sym = tavelox::symmetry;
namespace tx = tavelox::textio;

constexpr std::string_view kHeadLine = "!   FILE for Zenthrop Studio: generated automatically by Zenthrop ";
// Limits run a little past the unit cell, from -0.15 to 1.15 along the three axes, so atoms on a
// cell face or corner also appear at their opposite positions.
constexpr std::string_view kFixedBox = "BOX   -0.15  1.15   -0.15  1.15    -0.15  1.15 ";
constexpr std::string_view kZeroK = "K     0.00000   0.00000   0.00000";
// Bounds both the part of the phase name searched for keywords and the view text taken from it.
constexpr std::size_t kViewLength = 132;

// Combined holds the nuclear atoms and the magnetic block in one file, Magnetic is a file with the
// block alone, Appended is the block written without header records, and Domain is the content of
// one magnetic domain file. The form decides the atom selection, the operators and the display
// terminators.
enum class Form { Combined, Magnetic, Appended, Domain };

// The transformation of a magnetic domain (identity outside the domain files).
struct Domain_Map {
  // With the default values both mappings return their argument unchanged, which lets
  // magnetic_atoms call them in all forms without a test.
  bool active = false;
  bool translate = false;
  std::array<std::array<int, 3>, 3> R{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  Vec3 t{};
  // Coordinates move only if the domain set gives translations; otherwise they stay as refined,
  // and the rotation acts on the moments alone.
  Vec3 position(const Vec3& x) const noexcept {
    if (!active || !translate) return x;
    return apply(x);
  }
  // A moment is a direction and not a point, so the rotation is applied without t, and without
  // regard to the translate flag.
  Vec3 moment(const Vec3& m) const noexcept {
    if (!active) return m;
    Vec3 r{};
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) r[i] += static_cast<float>(R[i][j]) * m[j];
    return r;
  }

 private:
  // Computes t + R x with R stored row by row: R[i][j] multiplies coordinate j and adds to
  // component i.
  Vec3 apply(const Vec3& x) const noexcept {
    Vec3 r = t;
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) r[i] += static_cast<float>(R[i][j]) * x[j];
    return r;
  }
};

// The display texts and instruction records of an atom, kept with the
// trailing text they were made from (one entry per terminator set), so that
// a file rewritten after every cycle forms them again only when the text
// changed.
struct Atom_Texts {
  // Index 0 belongs to the terminator set with POLY and index 1 to the set without it. A combined
  // file can ask for both texts of the same atom, and separate entries keep one request from
  // displacing the other.
  std::array<std::array<char, 80>, 2> remark{};
  std::array<bool, 2> valid{};
  std::array<std::string, 2> display;
  std::array<char, 80> instruction_remark{};
  bool instruction_valid = false;
  std::vector<std::string> instructions;
};

// The working texts of one call, kept between calls for their capacity.
struct Work {
  // A record is built in line and then written, so a helper that assigns line destroys a record
  // still being assembled there. Text needed while line is in use goes to label, moment or
  // envelope.
  std::string line, view, bkg, envelope, upper_name, label, moment;
  // Points into an entry of atoms or to the static blank text; it owns nothing. magnetic_texts has
  // to set it before skp_record is called with a display text.
  const std::string* display = nullptr;
  std::vector<Atom_Texts> atoms;
  // The output unit of the running call. It has to be set before the first put, since the object
  // outlives the call and still holds the previous unit.
  int unit = 0;
  void put() const { tx::write_record(unit, line); }
  void put(std::string_view s) const { tx::write_record(unit, s); }
};
// One object per thread, so threads do not share a half-built line. The atom table gets its full
// size once and is not resized later, which keeps the references and the display pointer into it
// valid.
Work& work() {
  static thread_local Work w;
  if (w.atoms.empty()) w.atoms.resize(static_cast<std::size_t>(job::kMaxAtoms));
  return w;
}
// Static storage is needed because w.display keeps the address after the call that stored it.
const std::string& blank_text() {
  static const std::string b;
  return b;
}

// Positions beyond the end of r count as blanks, matching the padding that keep_remark stores, so
// a text and its blank-padded form compare equal.
bool same_remark(const std::array<char, 80>& kept, std::string_view r) noexcept {
  for (std::size_t i = 0; i < kept.size(); ++i)
    if (kept[i] != (i < r.size() ? r[i] : ' ')) return false;
  return true;
}
void keep_remark(std::array<char, 80>& kept, std::string_view r) noexcept {
  for (std::size_t i = 0; i < kept.size(); ++i) kept[i] = i < r.size() ? r[i] : ' ';
}

// The display text of atom g (1-based) with the given terminators.
const std::string& display_of(int g, const job::Atom_Record& a, Display_Terminators t, Work& w) {
  // g counts over the atoms of all phases. atom_count limits a phase to the places left after its
  // offset, so g stays at or below kMaxAtoms and the index fits the table.
  Atom_Texts& e = w.atoms[static_cast<std::size_t>(g - 1)];
  const std::size_t k = t.Poly ? 0 : 1;  // BOND, CONN, POLY or BOND, CONN
  const std::string_view r = a.Remark.view();
  // The valid flag is needed besides the comparison: a fresh entry holds null characters, not a
  // formed text, and says nothing about display.
  if (!e.valid[k] || !same_remark(e.remark[k], r)) {
    e.display[k] = Atom_Display_Text(r, t);
    keep_remark(e.remark[k], r);
    e.valid[k] = true;
  }
  return e.display[k];
}
const std::vector<std::string>& instructions_of(int g, const job::Atom_Record& a, Work& w) {
  Atom_Texts& e = w.atoms[static_cast<std::size_t>(g - 1)];
  const std::string_view r = a.Remark.view();
  if (!e.instruction_valid || !same_remark(e.instruction_remark, r)) {
    e.instructions = Atom_Instruction_Records(r);
    keep_remark(e.instruction_remark, r);
    e.instruction_valid = true;
  }
  return e.instructions;
}

// Position of key (upper case) in text compared in upper case; npos if none.
std::size_t find_upper(std::string_view text, std::string_view key) noexcept {
  // Guards the empty and short cases before the scan; within the loop i + key.size() stays inside
  // text, so text[i + j] is in range.
  if (key.size() > text.size()) return std::string_view::npos;
  for (std::size_t i = 0; i + key.size() <= text.size(); ++i) {
    std::size_t j = 0;
    while (j < key.size() && tavelox::upper_ascii(text[i + j]) == key[j]) ++j;
    if (j == key.size()) return i;
  }
  return std::string_view::npos;
}

// Takes the first non-blank character of the space group symbol, for example F from "F m -3 m". A
// blank symbol gives P, a primitive lattice.
char lattice_letter(std::string_view symbol) noexcept {
  for (char c : symbol)
    if (c != ' ') return c;
  return 'P';
}

// Two characters of a species from position first (0-based): upper, lower,
// a digit as the second written as a blank.
void species_text(std::string_view species, std::size_t first, std::string& out) {
  char a = first < species.size() ? species[first] : ' ';
  char b = first + 1 < species.size() ? species[first + 1] : ' ';
  a = tavelox::upper_ascii(a);
  b = tavelox::lower_ascii(b);
  if (b >= '0' && b <= '9') b = ' ';
  out += a;
  out += b;
  out += "  ";
}

// The species text of a magnetic atom: characters 2 and 3, the second
// dropped when it is a digit.
void magnetic_species_text(std::string_view species, std::string& out) {
  const std::size_t start = out.size();
  species_text(species, 1, out);
  out.resize(start + 4, ' ');
}

Vec3 position_of(const job::Atom_Record& a) noexcept {
  return {a.P[job::atom_index::kX], a.P[job::atom_index::kY], a.P[job::atom_index::kZ]};
}

// The view and background texts from the phase name.
void view_and_background(std::string_view name, Work& w) {
  w.view.clear();
  w.bkg.clear();
  const std::string_view n132 = name.substr(0, std::min(name.size(), kViewLength));
  // Upper-casing character by character keeps the positions, so an index found in this copy is
  // valid in name as well, and the view text can be taken with its original case.
  w.upper_name.assign(n132);
  for (char& ch : w.upper_name) ch = tavelox::upper_ascii(ch);
  // A later match replaces an earlier one, so the order of the keys matters. "SVIEW 1 0 0" also
  // contains VIEW at position 1; the later SVIEW key finds position 0 and restores the whole
  // keyword.
  for (const char* key : {"ROTAX", "VIEW", "SVIEW", "ROTXYZ"}) {
    const std::size_t p = w.upper_name.find(key);
    if (p != std::string::npos) w.view.assign(name.substr(p, std::min(name.size() - p, kViewLength)));
  }
  if (!is_blank(w.view)) {
    const std::size_t q = w.view.find("BKG");
    if (q != std::string::npos) {
      // The background is copied before the view is cut at the same place; in the reverse order
      // its text would be gone.
      w.bkg.assign(w.view, q + 3);
      w.view.resize(q);
    }
  } else {
    const std::size_t q = w.upper_name.find("BKG");
    if (q != std::string::npos) w.bkg.assign(w.upper_name, q + 3);
  }
}

// The CELL record and the box record (fixed or the user's) of a phase.
void cell_and_box(int phase, Work& w) {
  const auto& cell = codes::Phase_Areas(phase).Cell;
  const std::string_view c = job::Phase(phase).Cell_Info.view();
  w.line.assign("CELL ");
  for (std::size_t i = 0; i < 3; ++i) tx::put_f(w.line, cell.Cell_Lengths[i], 12, 6);
  for (std::size_t i = 0; i < 3; ++i) tx::put_f(w.line, cell.Cell_Angles[i], 9, 4);
  w.line += "  ";
  const std::size_t box = find_upper(c, "BOX");
  const std::size_t hash = c.find('#');
  const std::size_t from = hash == std::string::npos ? 0 : hash + 1;
  if (box == std::string::npos) {
    if (hash == std::string::npos) w.line += " DISPLAY MULTIPLE";
    else w.line += trimmed(c.substr(from));
    w.put();
    w.put(kFixedBox);
  } else {
    // The test also covers a BOX placed before the '#': the length box - from would then wrap
    // around as an unsigned number, so no options are added.
    if (box > from) w.line += trimmed(c.substr(from, box - from));
    w.put();
    w.put(trimmed(c.substr(box)));
  }
}

// The moment text of operator op (spatial rotation) with time reversal tr,
// appended to out.
void append_moment_text(const tavelox::Mat3<int>& rot, int tr, std::string& scratch, std::string& out) {
  const int n = Magnetic_Rotation_Text(rot, tr, scratch);
  out.append(scratch, 0, static_cast<std::size_t>(n));
}

// The spatial and moment operator records of the block.
void symmetry_records(int phase, Form form, Work& w) {
  const auto& pc = job::Phase(phase);
  const auto& sd = job::Job().Phase_Areas.Symmetry[static_cast<std::size_t>(phase - 1)];
  const auto& spg = codes::Phase_Areas(phase).Space_Group;
  // The count stored with the phase is limited to the lines held, so the loops below cannot index
  // past the end.
  const int lines = std::min<int>(pc.N_Sym_Lines, static_cast<int>(sd.Sym_Lines.size()));
  // A domain file gets the user's operator lines as they stand, without the extra set for a centre
  // of symmetry. Without such lines, or for basis functions (Isy -2), the identity pair is
  // written.
  if (form == Form::Domain) {
    if (pc.Isy == -2 || lines <= 0) {
      w.put("SYMM  x,y,z");
      w.put("MSYM  u,v,w,0.0");
    } else {
      for (int i = 0; i < lines; ++i) w.put(trimmed(sd.Sym_Lines[static_cast<std::size_t>(i)]));
    }
    return;
  }
  if (lines > 0 && pc.Isy != -2) {
    for (int i = 0; i < lines; ++i) w.put(trimmed(sd.Sym_Lines[static_cast<std::size_t>(i)]));
    // With a centre of symmetry the list is written a second time with the rotations negated. The
    // other lines, such as MSYM, are repeated unchanged: a magnetic moment is an axial vector,
    // which inversion does not reverse.
    if (pc.Cen == 2) {
      for (int i = 0; i < lines; ++i) {
        const std::string_view l = left_trimmed(sd.Sym_Lines[static_cast<std::size_t>(i)]);
        if (l.size() >= 4 && upper_copy(l.substr(0, 4)) == "SYMM") {
          tavelox::Mat3<int> R{};
          tavelox::Vec3<float> T{};
          sym::Read_Symmetry_Op(l, 5, R, &T, false);
          sym::Clear_Error_Symmetry();
          for (auto& row : R)
            for (int& e : row) e = -e;
          w.line.assign("SYMM ");
          w.line += trimmed(sym::Symmetry_Op_Text_I(R, T));
          w.put();
        } else {
          w.put(trimmed(l));
        }
      }
    }
    return;
  }
  // Operators of the space group with a time reversal sign are used in the combined form alone,
  // and only if the first stored sign is +1, as it has to be for the identity.
  const bool shubnikov = form == Form::Combined && !sd.Ops.empty() && sd.Ops[0].Time_Rev == 1;
  if (shubnikov) {
    const int n = std::min<int>(spg.Num_Reduced_Ops, static_cast<int>(std::min(spg.Ops.size(), spg.Op_Symbols.size())));
    // Operators are numbered from 1. One without a stored sign counts as +1, that is, without time
    // reversal.
    auto tr = [&](int i) { return i >= 1 && static_cast<std::size_t>(i) <= sd.Ops.size() ? sd.Ops[static_cast<std::size_t>(i - 1)].Time_Rev : 1; };
    // Writes a SYMM record and directly after it the MSYM record of the same operator; the pairing
    // depends on this order.
    auto pair = [&](int op, int t) {
      const auto uop = static_cast<std::size_t>(op - 1);
      w.line.assign("SYMM ");
      w.line += spg.Op_Symbols[uop].view();
      w.put();
      w.line.assign("MSYM ");
      append_moment_text(spg.Ops[uop].Rot, t, w.moment, w.line);
      w.line += ",0.0";
      w.put();
    };
    for (int i = 1; i <= n; ++i) pair(i, tr(i));
    const int both = static_cast<int>(std::min(spg.Ops.size(), spg.Op_Symbols.size()));
    // The operators n+1 to 2n are the first n combined with the inversion. Their sign is the
    // product of the inversion's own sign, held at n+1, and that of operator i: with -1 for both,
    // operator n+i gets +1.
    if (spg.Centric_Code == 2)
      for (int i = 1; i <= n && n + i <= both; ++i) pair(n + i, tr(n + 1) * tr(i));
    return;
  }
  w.put("SYMM  x,y,z");
  w.put("MSYM  u,v,w,0.0");
}

// The propagation-vector records of the block.
void vector_records(int phase, Work& w) {
  const auto& pc = job::Phase(phase);
  if (pc.Nvk == 0) {
    w.put(kZeroK);
    return;
  }
  // With the negative vectors included in the count, half of the list is written: Nvk 4 with 'Y'
  // gives two records. The order of the records matters, since SKP lines refer to the vectors by
  // number.
  const int n = std::min(pc.Nvk_Negative == 'Y' ? pc.Nvk / 2 : pc.Nvk, codes::kMaxVectors);
  for (int j = 1; j <= n; ++j) {
    const auto& k = codes::Vector(phase, j).K;
    w.line.assign("K  ");
    for (const auto& s : k) tx::put_f(w.line, s.Value, 10, 5);
    w.put();
  }
}

// The display text (blank for an enveloped atom) and the envelope text of a
// magnetic atom.
void magnetic_texts(int g, const job::Atom_Record& a, Display_Terminators term, Work& w) {
  const std::string_view t = a.Remark.view();
  const std::size_t e = find_upper(t, "ENVELOP");
  if (e != std::string_view::npos) {
    w.envelope.assign(t.substr(e));
    w.display = &blank_text();
  } else {
    w.display = &display_of(g, a, term, w);
  }
}

// The atom's SKP records have to follow directly, as they carry no label of their own. The
// position is passed separately from the record because it may have been moved by an operator or a
// domain.
void matom_record(std::string_view label, const job::Atom_Record& a, const Vec3& x, Work& w) {
  w.line.assign("MATOM ");
  w.line += label;
  w.line += "  ";
  magnetic_species_text(a.Species.view(), w.line);
  w.line += "  ";
  for (float c : x) tx::put_f(w.line, c, 9, 5);
  w.line += "  SCALE 1.0 GROUP ";
  w.line += trimmed(w.envelope);
  w.line.resize(trimmed(w.line).size());
  w.put();
}

// The vector number loses its sign, and 0 is written as 1: an atom with Vek -2 refers to K record
// 2, one with Vek 0 to the first. The moment components come before the phase, and without
// with_display the pointer w.display is not touched.
void skp_record(int vek, int mag, const Vec3& re, const Vec3& im, float phase, bool with_display, Work& w) {
  w.line.assign("SKP         ");
  tx::put_i(w.line, vek == 0 ? 1 : std::abs(vek), 3);
  tx::put_i(w.line, mag, 3);
  for (float c : re) tx::put_f(w.line, c, 9, 5);
  w.line += "  ";
  for (float c : im) tx::put_f(w.line, c, 9, 5);
  w.line += "  ";
  tx::put_f(w.line, phase, 9, 5);
  if (with_display) {
    w.line += "  ";
    w.line += trimmed(*w.display);
  }
  w.line.resize(trimmed(w.line).size());
  w.put();
}

// s o (O v): the cell lengths applied after the matrix product.
Vec3 crystal_of(const tavelox::cell::Cell_Type& cell, const Vec3& v) noexcept {
  Vec3 r{};
  for (std::size_t i = 0; i < 3; ++i) {
    float s = 0.0f;
    for (std::size_t j = 0; j < 3; ++j) s += cell.Orth_Cr_cel[i][j] * v[j];
    r[i] = s * cell.Cell_Lengths[i];
  }
  return r;
}

// The real and imaginary Fourier vectors of an atom described by its helix,
// its spherical moment or its components.
void atom_moment(int phase, const job::Atom_Record& a, bool spherical, Vec3& re, Vec3& im) {
  const auto& pc = job::Phase(phase);
  const auto& cell = codes::Phase_Areas(phase).Cell;
  const auto& P = a.P;
  // For a helix, u and v are the x and y axes turned by chi about z, then theta about y, then phi
  // about z, so they stay perpendicular unit vectors. P[5] scales the real part along u and P[6]
  // the imaginary part along v. With all three angles zero, u is (1,0,0) and v is (0,1,0).
  if (pc.Hel == 2) {
    const float chi = P[7], phi = P[8], theta = P[9];
    const float cp = cosd(phi), sp = sind(phi), ct = cosd(theta), st = sind(theta), cc = cosd(chi), sc = sind(chi);
    const Vec3 u = {cp * ct * cc - sp * sc, sp * ct * cc + cp * sc, -st * cc};
    const Vec3 v = {-cp * ct * sc - sp * cc, cp * cc - sp * ct * sc, st * sc};
    re = crystal_of(cell, {P[5] * u[0], P[5] * u[1], P[5] * u[2]});
    im = crystal_of(cell, {P[6] * v[0], P[6] * v[1], P[6] * v[2]});
  } else if (spherical) {
    const Matrix3 O = orth_to_crystal(cell);
    const Vector3 s = {cell.Cell_Lengths[0], cell.Cell_Lengths[1], cell.Cell_Lengths[2]};
    // The real vector comes from P[5] to P[7] and the imaginary one from P[8] to P[10], each as a
    // spherical triple turned into crystal components.
    Spherical_To_Crystal_Moment(P[5], P[6], P[7], O, s, re);
    Spherical_To_Crystal_Moment(P[8], P[9], P[10], O, s, im);
  } else {
    re = {P[5], P[6], P[7]};
    im = {P[8], P[9], P[10]};
  }
}

// The basis-function coefficients C1..C9 of an atom.
float basis_coefficient(const job::Atom_Record& a, int k) noexcept {
  return k <= 6 ? a.P[static_cast<std::size_t>(4 + k)] : a.P[static_cast<std::size_t>(5 + k)];
}

// S = sum_k c_k C_k B_k,j for the atom's set and operator j.
void basis_vector(int phase, const job::Atom_Record& a, int j, Vec3& re, Vec3& im) {
  const auto& jd = job::Job();
  const auto& pc = job::Phase(phase);
  int set = a.Mag;
  // Basis sets are numbered through all phases, while Mag counts within its own phase. If phase 1
  // has MagMat -2, Mag 1 in phase 2 means set 3.
  for (int t = 1; t < phase; ++t) set += std::abs(job::Phase(t).MagMat);
  re = {};
  im = {};
  const auto& br = jd.Phase_Areas.Bas_Real;
  const auto& bi = jd.Phase_Areas.Bas_Imag;
  // The vectors are zeroed before this test, so a set or operator outside the tables yields a zero
  // moment instead of leftover values.
  if (set < 1 || set > 9 || j < 1 || j > job::kMaxOperators) return;
  const int nb = std::clamp(pc.N_Bas, 0, 9);
  for (int k = 1; k <= nb; ++k) {
    // The table runs fastest over the function, then the set, then the operator, with 12 places
    // per set and 9 sets per operator. Function 2 of set 3 for operator 2 is at 1 + 12 * (2 + 9) =
    // 133.
    const std::size_t at = static_cast<std::size_t>(k - 1) +
                           12 * (static_cast<std::size_t>(set - 1) + 9 * static_cast<std::size_t>(j - 1));
    if (at >= br.size() || at >= bi.size()) continue;
    const float c = basis_coefficient(a, k);
    const bool imaginary = pc.Ci_Real_Imag[static_cast<std::size_t>(k - 1)] == 1;
    for (std::size_t x = 0; x < 3; ++x) {
      const std::complex<float> b(br[at][x], bi[at][x]);
      // A coefficient flagged as imaginary is multiplied by i, which moves its contribution
      // between the two parts: c = 2 with b = (1, 0) adds nothing to re and 2 to im.
      const std::complex<float> s = (imaginary ? std::complex<float>(0.0f, c) : std::complex<float>(c, 0.0f)) * b;
      re[x] += s.real();
      im[x] += s.imag();
    }
  }
}

// The magnetic atom records of a block (not the cone).
void magnetic_atoms(int phase, int offset, Form form, const Domain_Map& dom, Work& w) {
  const auto& pc = job::Phase(phase);
  const auto& spg = codes::Phase_Areas(phase).Space_Group;
  const int nat = atom_count(phase, offset);
  const bool basis = pc.Isy == -2;
  Display_Terminators term;
  term.Poly = form == Form::Appended || (form == Form::Combined && basis);
  // The marker for spherical moment components depends on the form: Jbt -10 in a combined file, -1
  // in the others.
  const bool spherical = form == Form::Combined ? pc.Jbt == -10 : pc.Jbt == -1;
  w.envelope.clear();
  int last_matom = 0;  // the atom whose MATOM line was written last (0: none)
  for (int i = 1; i <= nat; ++i) {
    const auto& a = job::Atom(offset + i);
    // Basis functions exclude atoms with N_t 0 or 2. Otherwise the combined form takes N_t 1 and
    // 3, since its list also holds non-magnetic atoms, and the remaining forms take all atoms of
    // the phase.
    const bool selected = basis ? (a.N_t != 0 && a.N_t != 2)
                                : (form == Form::Combined ? (a.N_t == 1 || a.N_t == 3) : true);
    if (!selected) continue;
    magnetic_texts(offset + i, a, term, w);
    const Vec3 x = dom.position(position_of(a));
    if (basis) {
      const int nsym = std::min<int>(pc.Nsym, static_cast<int>(spg.Ops.size()));
      // With basis functions the moment differs from operator to operator, so the operators are
      // applied here and each image of the atom is written as a magnetic atom with its own moment.
      for (int j = 1; j <= nsym; ++j) {
        const auto& op = spg.Ops[static_cast<std::size_t>(j - 1)];
        Vec3 y{};
        for (std::size_t r = 0; r < 3; ++r) {
          // Forms y = R x + t; the result is not brought back into the cell.
          y[r] = op.Trans[r];
          for (std::size_t c = 0; c < 3; ++c) y[r] += static_cast<float>(op.Rot[r][c]) * x[c];
        }
        w.label.assign(trimmed(a.Label.view()));
        w.label += '_';
        tx::put_i(w.label, j, 3);
        // put_i fills a field of three places, so operator 2 of Fe1 first gives "Fe1_  2".
        // Removing the blanks leaves "Fe1_2", and the resize restores a fixed column width of ten.
        w.label.erase(std::remove(w.label.begin(), w.label.end(), ' '), w.label.end());
        w.label.resize(10, ' ');
        Vec3 re{}, im{};
        basis_vector(phase, a, j, re, im);
        matom_record(w.label, a, y, w);
        // The second number is 1 and not a.Mag, because Mag selects the basis set in this case.
        skp_record(a.Vek, 1, dom.moment(re), dom.moment(im), a.P[job::atom_index::kMagneticPhase], true, w);
      }
      continue;
    }
    Vec3 re{}, im{};
    atom_moment(phase, a, spherical, re, im);
    // A moment joins the magnetic atom written last when it stands on that
    // atom's site (one MATOM, several SKP lines): the reader gives an SKP
    // line to the pending magnetic atom. A site shared with an earlier atom
    // that got no MATOM line (a non-magnetic one of the combined form), or
    // with one written before another site, gets its own MATOM line, or
    // its moment would be dropped or given to another atom.
    bool duplicate = false;
    if (form != Form::Domain && last_matom >= 1) {
      const auto& b = job::Atom(offset + last_matom);
      // The refined positions are compared, not the mapped ones. The sum of the three differences
      // has to be below 0.001, so differences of 0.0004 in two coordinates still count as the same
      // site. Coordinates one lattice translation apart do not match.
      duplicate = std::fabs(b.P[job::atom_index::kX] - a.P[job::atom_index::kX]) +
                      std::fabs(b.P[job::atom_index::kY] - a.P[job::atom_index::kY]) +
                      std::fabs(b.P[job::atom_index::kZ] - a.P[job::atom_index::kZ]) <
                  0.001f;
    }
    if (!duplicate) {
      matom_record(a.Label.view(), a, x, w);
      last_matom = i;
    }
    skp_record(a.Vek, a.Mag, dom.moment(re), dom.moment(im), a.P[job::atom_index::kMagneticPhase], true, w);
  }
}

// The cone block of a phase with Jbt 5 (magnetic and appended forms).
void cone_block(int phase, int offset, Form form, Work& w) {
  const auto& pc = job::Phase(phase);
  const auto& cell = codes::Phase_Areas(phase).Cell;
  const int irf = job::Phase_Pattern(phase, 1).Irf;
  w.put(" ");
  w.put("{");
  w.line.assign("LATTICE ");
  w.line += lattice_letter(pc.Spg_Symbol.view());
  w.put();
  const auto& k1 = codes::Vector(phase, 1).K;
  // With Irf 0 the zero vector becomes K record 1 and the phase's own vector record 2. The SKP
  // numbers below depend on this order: the constant part C goes to 1 and the rotating part to 2.
  // For other values the phase's vector is record 1 and C is not written.
  if (irf == 0) w.put(kZeroK);
  w.line.assign("K  ");
  for (const auto& s : k1) tx::put_f(w.line, s.Value, 10, 5);
  w.put();
  w.put("SYMM  x,y,z");
  w.put("MSYM  u,v,w,0.0");
  w.envelope.clear();
  Display_Terminators term;
  term.Poly = form == Form::Appended;
  const int nat = atom_count(phase, offset);
  Cone_Frame frame;
  // Without atoms the place after offset does not belong to this phase, so the frame keeps its
  // zero vectors.
  if (nat > 0) frame = cone_frame(cell, job::Atom(offset + 1));
  for (int i = 1; i <= nat; ++i) {
    const auto& a = job::Atom(offset + i);
    magnetic_texts(offset + i, a, term, w);
    const Cone_Moment m = cone_moment(cell, frame, a, {k1[0].Value, k1[1].Value, k1[2].Value});
    matom_record(a.Label.view(), a, position_of(a), w);
    if (irf == 0) {
      skp_record(1, 1, m.C, {}, 0.0f, true, w);
      skp_record(2, 1, m.Re, m.Im, m.Phase, form == Form::Appended, w);
    } else {
      skp_record(1, 1, m.Re, m.Im, m.Phase, true, w);
    }
  }
  w.put("}");
}

// The magnetic block in one of its forms.
void magnetic_block(int phase, int offset, Form form, Work& w) {
  const auto& pc = job::Phase(phase);
  // In the combined form a phase with Jbt 5 does not get the cone block and goes through the
  // general path below.
  if (pc.Jbt == 5 && (form == Form::Magnetic || form == Form::Appended)) {
    cone_block(phase, offset, form, w);
    return;
  }
  w.put(" ");
  w.put("{");
  w.line.assign("LATTICE ");
  w.line += lattice_letter(pc.Spg_Symbol.view());
  w.put();
  vector_records(phase, w);
  symmetry_records(phase, form, w);
  // The default map leaves positions and moments unchanged, as this block describes the refined
  // structure itself.
  magnetic_atoms(phase, offset, form, Domain_Map{}, w);
  w.put("}");
}

// GENR records of a combined file with explicit operators.
void generator_records(int phase, Work& w) {
  const auto& pc = job::Phase(phase);
  const auto& sd = job::Job().Phase_Areas.Symmetry[static_cast<std::size_t>(phase - 1)];
  const int lines = std::min<int>(pc.N_Sym_Lines, static_cast<int>(sd.Sym_Lines.size()));
  for (int i = 0; i < lines; ++i) {
    const std::string& l = sd.Sym_Lines[static_cast<std::size_t>(i)];
    if (l.find("MSYM") != std::string::npos) continue;
    std::string_view rest = left_trimmed(l);
    const std::size_t b = rest.find(' ');
    rest = b == std::string_view::npos ? std::string_view{} : left_trimmed(rest.substr(b));
    const std::size_t e = rest.find(' ');
    w.line.assign("GENR ");
    w.line += rest.substr(0, e);
    w.put();
  }
  if (pc.Cen == 2) w.put("GENR -x,-y,-z");
  // Generators are enough, since the remaining centring vectors follow from them. For F the sum of
  // the two is (1, 1/2, 1/2), equivalent to the third vector (0, 1/2, 1/2). For R the second
  // vector is twice the first: (4/3, 2/3, 2/3) reduces to (1/3, 2/3, 2/3).
  switch (lattice_letter(pc.Spg_Symbol.view())) {
    case 'A': w.put("GENR x,y+1/2,z+1/2"); break;
    case 'B': w.put("GENR x+1/2,y,z+1/2"); break;
    case 'C': w.put("GENR x+1/2,y+1/2,z"); break;
    case 'I': w.put("GENR x+1/2,y+1/2,z+1/2"); break;
    case 'R':
      w.put("GENR x+2/3,y+1/3,z+1/3");
      w.put("GENR x+1/3 ,y+2/3,z+2/3");
      break;
    case 'F':
      w.put("GENR x+1/2,y+1/2,z");
      w.put("GENR x+1/2,y,z+1/2");
      break;
    default: break;
  }
}

// The space group information has three cases: generators for a combined file with explicit
// operators, the bare lattice with symmetry 1 for a magnetic file without a centre, and the full
// symbol otherwise.
void header_records(int phase, int layout, Work& w) {
  const auto& pc = job::Phase(phase);
  const std::string_view name = codes::Phase_Areas(phase).Phase_Name_Line.view();
  w.put(kHeadLine);
  w.line.assign("!Title: ");
  w.line += layout == kQvbCombined ? trimmed(name) : name;
  w.put();
  const std::string_view symbol = pc.Spg_Symbol.view();
  if (layout == kQvbCombined && (pc.Isy == -1 || pc.Isy == 2)) {
    generator_records(phase, w);
  } else if (layout == kQvbMagnetic && pc.Cen != 2) {
    w.line.assign("SPACEG ");
    w.line += lattice_letter(symbol);
    w.line += " 1";
    w.put();
  } else {
    w.line.assign("SPACEG ");
    w.line += symbol;
    w.put();
  }
  cell_and_box(phase, w);
  if (!is_blank(w.view)) w.put(trimmed(w.view));
  if (!is_blank(w.bkg)) {
    std::size_t at = 0;
    // A recognised colour name is replaced by its numerical fractions; row 0 means that no name
    // was found, and the user's text is written as it stands.
    const int row = Find_Colour(w.bkg, at);
    if (row != 0) w.bkg = Colour_Fractions_Text(row);
    w.line.assign("BKG ");
    w.line += trimmed(w.bkg);
    w.put();
  }
}

// Two passes keep the ATOM records together: the bond, connection and polyhedron instructions
// follow after the last atom of the phase.
void atom_records(int phase, int offset, int layout, Work& w) {
  const int nat = atom_count(phase, offset);
  for (int i = 1; i <= nat; ++i) {
    const auto& a = job::Atom(offset + i);
    const std::string& display = display_of(offset + i, a, Display_Terminators{}, w);
    w.line.assign("ATOM ");
    w.line += a.Label.view();
    w.line += "  ";
    // In a combined file a magnetic atom has its element symbol from the second character of the
    // species on, so "MFE3" is written as "Fe". Reading from the first would give "Mf".
    const bool second = layout == kQvbCombined && (a.N_t == 1 || a.N_t == 3);
    species_text(a.Species.view(), second ? 1 : 0, w.line);
    w.line += "  ";
    for (float c : position_of(a)) tx::put_f(w.line, c, 9, 5);
    w.line += "  ";
    w.line += trimmed(display);
    w.put();
  }
  for (int i = 1; i <= nat; ++i) {
    const auto& a = job::Atom(offset + i);
    if (is_blank(a.Remark.view())) continue;
    for (const std::string& r : instructions_of(offset + i, a, w)) w.put(r);
  }
}

}  // namespace

// A moment transforms as an axial vector, with the factor det(R) times the time reversal sign. For
// the mirror x,-y,z with sign +1 the determinant is -1, which gives -u,v,-w; the inversion gives
// u,v,w. The text is replaced and padded to at least 20 characters, and the length without padding
// is returned.
int Magnetic_Rotation_Text(const tavelox::Mat3<int>& rot, int time_reversal, std::string& text) {
  const int d = tavelox::small_geometry::Determinant_3x3_I(rot);
  const int f = d < 0 ? -time_reversal : time_reversal;
  tavelox::Mat3<int> m = rot;
  for (auto& row : m)
    for (int& e : row) e *= f;
  text = sym::Symmetry_Op_Text_I(m, tavelox::Vec3<float>{});
  const std::size_t n = trimmed(text).size();
  for (std::size_t i = 0; i < n; ++i) {
    // The symmetry text uses x, y, z; the moment components are named u, v, w, and replacing
    // single letters keeps the length n valid.
    if (text[i] == 'x') text[i] = 'u';
    else if (text[i] == 'y') text[i] = 'v';
    else if (text[i] == 'z') text[i] = 'w';
  }
  text.resize(std::max<std::size_t>(20, n), ' ');
  return static_cast<int>(n);
}

// The caller supplies the open unit, which is neither opened nor closed here. An invalid phase or
// offset returns before anything is written. A layout other than the three named ones adds the
// magnetic block without header or atom records, so it continues a file that already has them.
void Write_QVB_Files(int phase, int atom_offset, int unit, int layout) {
  if (phase < 1 || phase > job::kMaxPhases || atom_offset < 0 || atom_offset >= job::kMaxAtoms) return;
  Work& w = work();
  w.unit = unit;
  view_and_background(codes::Phase_Areas(phase).Phase_Name_Line.view(), w);
  if (layout == kQvbCombined || layout == kQvbNuclear || layout == kQvbMagnetic) header_records(phase, layout, w);
  if (layout == kQvbCombined || layout == kQvbNuclear) atom_records(phase, atom_offset, layout, w);
  if (layout == kQvbNuclear) return;
  const Form form = layout == kQvbCombined ? Form::Combined : layout == kQvbMagnetic ? Form::Magnetic : Form::Appended;
  magnetic_block(phase, atom_offset, form, w);
}

// For control code "run", phase 1 and domain 2 the name is "run_ph1_dom2.qvb". Phase and domain in
// the name keep the files of one job apart.
std::string Magnetic_Domain_File_Name(int phase, int domain) {
  return std::string(trimmed(job::Job().Files.Control_Code.view())) + "_ph" + std::to_string(phase) + "_dom" +
         std::to_string(domain) + ".qvb";
}

void Write_Magnetic_Domain_Files(int phase) {
  if (phase < 1 || phase > job::kMaxPhases) return;
  const auto& pc = job::Phase(phase);
  if (pc.MagDom_Set < 1 || pc.MagDom_Set > job::kMaxDomainSets) return;
  const auto& set = job::Job().Magnetic_Domain_Sets[static_cast<std::size_t>(pc.MagDom_Set - 1)];
  // Sets marked as twins get no domain files.
  if (set.Twin) return;
  int offset = 0;
  // The atoms of all phases lie in one list, so this phase starts after those of the phases before
  // it; a negative count is taken as zero.
  for (int t = 1; t < phase; ++t) offset += std::max(0, job::Phase(t).Nat);
  if (offset >= job::kMaxAtoms) return;
  const int nd = std::clamp(set.N_Dom, 0, job::kMaxDomainsPerSet);
  Work& w = work();
  for (int d = 1; d <= nd; ++d) {
    const std::string name = Magnetic_Domain_File_Name(phase, d);
    // The file belongs to this pass of the loop and is closed by the destructor at its end, before
    // the next domain is opened. If opening fails, the message has already been written and the
    // remaining domains are given up.
    const Open_File f(name);
    if (!f.ok()) return;
    w.unit = f.unit();
    Domain_Map dom;
    dom.active = true;
    // Without given translations the atoms keep their positions in all the domain files, which
    // then differ in their moments.
    dom.translate = set.Dom_Trans_Given;
    dom.R = set.Dom_Rot[static_cast<std::size_t>(d - 1)];
    const auto& t = set.Dom_Trans[static_cast<std::size_t>(d - 1)];
    dom.t = {t[0], t[1], t[2]};
    w.line.assign("!   FILE for Zenthrop Studio: Magnetic Domain #");
    tx::put_i(w.line, d, 2);
    w.put();
    w.line.assign("!Title: ");
    w.line += codes::Phase_Areas(phase).Phase_Name_Line.view();
    w.put();
    w.line.assign("SPACEG ");
    w.line += pc.Spg_Symbol.view();
    w.put();
    cell_and_box(phase, w);
    w.put(" ");
    w.put("{");
    w.line.assign("LATTICE ");
    w.line += lattice_letter(pc.Spg_Symbol.view());
    w.put();
    vector_records(phase, w);
    // The operators and vectors are those of the phase itself; the domain enters through the
    // mapped positions and moments of the atoms.
    symmetry_records(phase, Form::Domain, w);
    magnetic_atoms(phase, offset, Form::Domain, dom, w);
    w.put("}");
  }
}

}  // namespace refine::viewer
