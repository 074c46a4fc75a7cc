// Atoms module: the binary atom-list block (a 32-bit count and 599-byte entries,
// little-endian, logicals true = all bits set, texts blank-padded) assembled
// through the shared little-endian codec, and the atoms report with the principal axes of each
// displacement ellipsoid. No error state: the reader reports through ok.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "crystal/atoms.h"
#include "foundations/core_ascii.h"
#include "foundations/core_bytes.h"
#include "foundations/small_geometry_eigen3.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"

namespace tavelox::atoms {

namespace {

// ---- Byte assembly through the shared little-endian codec ------------------

template <std::size_t N>
void put_text(Byte_Writer& w, const textio::FixedText<N>& t) {
  // The width N goes along with the text, so a field takes the same number of bytes whatever its
  // content; entries of fixed length depend on this.
  w.text(t.view(), N);
}
template <typename T, std::size_t N>
void put_reals(Byte_Writer& w, const std::array<T, N>& a) {
  for (const T v : a) w.f32(v);
}
template <std::size_t N>
void put_ints(Byte_Writer& w, const std::array<int, N>& a) {
  for (const int v : a) w.i32(v);
}

template <std::size_t N>
void get_text(Byte_Reader& r, textio::FixedText<N>& t) noexcept {
  // The text passes through a plain buffer of the field's full width, and all N characters are
  // copied, so nothing of the field's former content survives.
  std::array<char, N> buf{};
  r.text(buf, N);
  for (std::size_t i = 0; i < N; ++i) t[i] = buf[i];
}
template <std::size_t N>
void get_reals(Byte_Reader& r, std::array<float, N>& a) noexcept {
  for (float& v : a) v = r.f32();
}
template <std::size_t N>
void get_ints(Byte_Reader& r, std::array<int, N>& a) noexcept {
  for (int& v : a) v = r.i32();
}

// The order of these calls is the layout of an entry. get_entry reads the same fields in the same
// order, so a field added, moved or resized here has to change there and in kAtom_Entry_Bytes too;
// otherwise later fields are read from the wrong offsets.
void put_entry(Byte_Writer& w, const Atom_Type& a) {
  put_text(w, a.Lab);
  put_text(w, a.Chem_Symb);
  put_text(w, a.Sfac_Symb);
  w.logical(a.Active);
  w.i32(a.Z);
  w.i32(a.Mult);
  put_reals(w, a.X);
  put_reals(w, a.X_Std);
  put_reals(w, a.X_Mult);
  put_ints(w, a.X_Code);
  w.f32(a.Occ);
  w.f32(a.Occ_Std);
  w.f32(a.Occ_Mult);
  w.i32(a.Occ_Code);
  w.f32(a.Biso);
  w.f32(a.Biso_Std);
  w.f32(a.Biso_Mult);
  w.i32(a.Biso_Code);
  put_text(w, a.Utype);
  put_text(w, a.ThType);
  put_reals(w, a.U);
  put_reals(w, a.U_Std);
  w.f32(a.U_Equiv);
  put_reals(w, a.U_Mult);
  put_ints(w, a.U_Code);
  w.f32(a.Charge);
  w.f32(a.Moment);
  put_ints(w, a.Ind_Aux);
  w.i32(a.NVar);
  put_reals(w, a.Var_Free);
  put_reals(w, a.Var_Free_Mult);
  put_ints(w, a.Var_Free_Code);
  put_text(w, a.Atm_Info);
}

// One entry from exactly kAtom_Entry_Bytes bytes; Wyck keeps its default.
Atom_Type get_entry(std::span<const std::uint8_t> bytes) noexcept {
  // Starting from a default record gives a defined value to what the block does not carry.
  Atom_Type a;
  Byte_Reader r(bytes);
  get_text(r, a.Lab);
  get_text(r, a.Chem_Symb);
  get_text(r, a.Sfac_Symb);
  a.Active = r.logical();
  a.Z = r.i32();
  a.Mult = r.i32();
  get_reals(r, a.X);
  get_reals(r, a.X_Std);
  get_reals(r, a.X_Mult);
  get_ints(r, a.X_Code);
  a.Occ = r.f32();
  a.Occ_Std = r.f32();
  a.Occ_Mult = r.f32();
  a.Occ_Code = r.i32();
  a.Biso = r.f32();
  a.Biso_Std = r.f32();
  a.Biso_Mult = r.f32();
  a.Biso_Code = r.i32();
  get_text(r, a.Utype);
  get_text(r, a.ThType);
  get_reals(r, a.U);
  get_reals(r, a.U_Std);
  a.U_Equiv = r.f32();
  get_reals(r, a.U_Mult);
  get_ints(r, a.U_Code);
  a.Charge = r.f32();
  a.Moment = r.f32();
  get_ints(r, a.Ind_Aux);
  a.NVar = r.i32();
  get_reals(r, a.Var_Free);
  get_reals(r, a.Var_Free_Mult);
  get_ints(r, a.Var_Free_Code);
  get_text(r, a.Atm_Info);
  return a;
}

// Number of entries that are both counted and present. A negative count becomes 0 before the cast,
// which would otherwise turn it into a huge unsigned value. With a count of 5 and an emptied array
// the result is 0.
std::size_t entries_of(const Atom_List_Type& list) noexcept {
  return std::min(list.Atom.size(), static_cast<std::size_t>(std::max(list.Num_Atoms, 0)));
}

}  // namespace

void Write_Atom_List_Binary(const Atom_List_Type& list, std::vector<std::uint8_t>& block) {
  // A count beyond the array (after Free_Atom_List) would promise entries that
  // cannot be written; the block always holds as many entries as it says.
  const std::size_t n = entries_of(list);
  // Room is asked for on top of what the block already holds: 4 bytes for the count and 599 for an
  // entry, so two atoms need 4 + 1198 = 1202 more bytes.
  block.reserve(block.size() + 4 + n * kAtom_Entry_Bytes);
  Byte_Writer w(block);
  w.i32(static_cast<int>(n));
  for (std::size_t i = 0; i < n; ++i) put_entry(w, list.Atom[i]);
}

// Decodes one list starting at position and moves position past what was consumed, so that a
// caller can go on with the data behind it. If the count itself does not fit, list and position
// stay as they were. If the entries are cut short, the complete ones are kept and ok is false.
void Read_Atom_List_Binary(Atom_List_Type& list, std::span<const std::uint8_t> block, std::size_t& position, bool& ok) {
  ok = true;
  // The first test must come first: the sizes are unsigned, so with a block of 10 bytes and
  // position 12 the difference would wrap to a huge number and pass as enough room.
  if (position > block.size() || block.size() - position < 4) {
    ok = false;
    return;
  }
  Byte_Reader r(block, position);
  const int n = r.i32();
  position = r.position();
  // An empty list is valid input and leaves ok true. The Atom array is not cleared, but a count of
  // 0 hides it from entries_of.
  if (n == 0) {
    list.Num_Atoms = 0;
    return;
  }
  // A count out of range is refused after position has moved past it; the entries behind it are
  // not skipped.
  if (n < 0 || n > kMax_Atom_List) {
    list.Num_Atoms = 0;
    ok = false;
    return;
  }
  // The count sizes nothing before the data are known to hold it.
  const std::size_t available = (block.size() - position) / kAtom_Entry_Bytes;
  // The division rounds down, so a partial entry at the end does not count. With n = 3 and 1500
  // bytes left, 1500 / 599 gives 2: two atoms are read and ok becomes false at the end.
  const std::size_t m = std::min(static_cast<std::size_t>(n), available);
  int status = 0;
  // Replaces the former atoms and sets Num_Atoms to m, the number really available, not to the n
  // announced by the block. On failure the list is left empty.
  Allocate_Atom_List(static_cast<int>(m), list, &status);
  if (status != 0) {
    ok = false;
    return;
  }
  for (std::size_t i = 0; i < m; ++i) {
    // The slice cannot run past the block, because m was derived from the bytes that remain.
    list.Atom[i] = get_entry(block.subspan(position, kAtom_Entry_Bytes));
    position += kAtom_Entry_Bytes;
  }
  if (m < static_cast<std::size_t>(n)) ok = false;
}

// Builds the whole block in memory before touching the file, so a failed allocation writes
// nothing. The exception is caught here because one leaving a noexcept function would end the
// program.
void Write_Atom_List_Binary(const Atom_List_Type& list, std::FILE* file) noexcept {
  if (file == nullptr) return;
  std::vector<std::uint8_t> block;
  try {
    Write_Atom_List_Binary(list, block);
  } catch (const std::exception&) {
    return;
  }
  std::fwrite(block.data(), 1, block.size(), file);
}

// File counterpart of the block reader, with the same limits on the count. A null file or fewer
// than four bytes gives ok = false and leaves the list unchanged.
void Read_Atom_List_Binary(Atom_List_Type& list, std::FILE* file, bool& ok) noexcept {
  ok = false;
  if (file == nullptr) return;
  // One buffer serves for the count, in its first four bytes, and then for the entries in turn.
  std::array<std::uint8_t, kAtom_Entry_Bytes> buf{};
  if (std::fread(buf.data(), 1, 4, file) != 4) return;
  ok = true;
  const int n = Byte_Reader(std::span<const std::uint8_t>(buf.data(), 4)).i32();
  if (n == 0) {
    list.Num_Atoms = 0;
    return;
  }
  if (n < 0 || n > kMax_Atom_List) {
    list.Num_Atoms = 0;
    ok = false;
    return;
  }
  // Entries are gathered as they arrive, so a count larger than the file
  // never sizes an allocation.
  try {
    std::vector<Atom_Type> got;
    for (int i = 0; i < n; ++i) {
      // A short read drops the partial entry and ends the loop. The atoms gathered before it still
      // go into the list, with ok false.
      if (std::fread(buf.data(), 1, buf.size(), file) != buf.size()) {
        ok = false;
        break;
      }
      got.push_back(get_entry(buf));
    }
    // The count is taken before the vector is moved from, since its size cannot be relied on
    // afterwards.
    list.Num_Atoms = static_cast<int>(got.size());
    list.Atom = std::move(got);
  } catch (const std::exception&) {
    // Storage ran out while gathering: the list is reset as a whole, so no count is left standing
    // without its atoms.
    list = Atom_List_Type{};
    ok = false;
  }
}

// ---- Atoms report ----------------------------------------------------------

namespace {

void line_out(int unit, std::string_view s) { textio::write_record(unit, s); }

// One row of the tensor table. The six components are in the order 11, 22, 33, 12, 13, 23, as in
// the column heading.
void tensor_line(int unit, const textio::Format& f, std::string_view name, const Tensor6& t) {
  textio::write(unit, f, {name, t[0], t[1], t[2], t[3], t[4], t[5]});
}

// Prints the principal axes of one ellipsoid and its isotropic equivalents. The input must be a
// beta tensor; atoms stored as U_ij or B_ij are converted by the caller first.
void ellipsoid_block(int unit, const Tensor6& beta, const cell::Cell_Type& cell) {
  Mat3<float> m{};
  const float k[6] = {beta[0], beta[1], beta[2], beta[3], beta[4], beta[5]};
  // Divides by 2 pi squared, about 19.7392, in three steps. A beta of 0.0197392 thus becomes
  // 0.001.
  const auto scaled = [](float b) { return ((b * 0.5f) / 3.1415927f) / 3.1415927f; };
  m[0][0] = scaled(k[0]);
  m[1][1] = scaled(k[1]);
  m[2][2] = scaled(k[2]);
  // The off-diagonal terms are mirrored to make the full symmetric matrix: component 3 is 12,
  // component 4 is 13 and component 5 is 23.
  m[0][1] = m[1][0] = scaled(k[3]);
  m[0][2] = m[2][0] = scaled(k[4]);
  m[1][2] = m[2][1] = scaled(k[5]);
  const Mat3<float>& c = cell.Cr_Orth_cel;
  Mat3<float> cm{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) cm[i][j] = c[i][0] * m[0][j] + c[i][1] * m[1][j] + c[i][2] * m[2][j];
  // Together with the product above this forms C m C-transposed, with C the cell's orthogonalising
  // matrix; the transpose shows in the swapped indices c[j][..]. The result is symmetric, as the
  // eigenvalue routine requires.
  Mat3<float> ucart{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) ucart[i][j] = cm[i][0] * c[j][0] + cm[i][1] * c[j][1] + cm[i][2] * c[j][2];
  Vec3<float> val{};
  Mat3<float> vec{};
  small_geometry::Eigen_Symmetric_3x3(ucart, val, vec);
  line_out(unit, "               U-Eigen Value(A**2) ----       Eigen vector(Orth. syst.)     R.M.S (Angstroms)");
  std::string s;
  for (int kk = 0; kk < 3; ++kk) {
    s.assign(15, ' ');
    textio::put_f(s, val[kk], 10, 5);
    // A negative eigenvalue has no real root mean square amplitude, so the row ends in a message
    // and the square root is not taken. An eigenvalue of 0.04 gives 0.2.
    s += val[kk] >= 0.0f ? "          ---(" : "          --- ";
    for (int i = 0; i < 3; ++i) {
      s += ' ';
      // Eigenvectors are the columns of vec: the second index selects the axis that belongs to
      // val[kk].
      textio::put_f(s, vec[i][kk], 10, 5);
    }
    if (val[kk] >= 0.0f) {
      s += ')';
      textio::put_f(s, std::sqrt(val[kk]), 14, 5);
    } else {
      s += "   -> Matrix U non-positive definite!";
    }
    line_out(unit, s);
  }
  // The mean of the eigenvalues is a third of the trace. Values 0.01, 0.02 and 0.03 give Uequiv
  // 0.02, and Bequiv = 8 pi squared x 0.02 = 1.5791.
  const float ueq = (val[0] + val[1] + val[2]) / 3.0f;
  s = "               Isotropic temperature factor Uequiv(A**2): ";
  textio::put_f(s, ueq, 8, 4);
  line_out(unit, s);
  s = "               Isotropic temperature factor Bequiv(A**2): ";
  textio::put_f(s, 8.0f * 9.869604f * ueq, 8, 4);
  line_out(unit, s);
  line_out(unit, "");
}

// The field alone is lowered, so kind has to be passed in lower case.
bool same_kind(std::string_view field, std::string_view kind) { return textio::equal_padded(lower_ascii(field), kind); }

}  // namespace

// Level 0 prints the short table and level 1 adds moment, charge and the active mark; another
// level prints no atom table but still goes on to the anisotropic part. Without a cell, the
// conversions that need one and the ellipsoids are left out.
void Write_Atoms_Info(const Atom_List_Type& list, std::optional<int> level, std::optional<int> unit,
                      const cell::Cell_Type* cell) {
  const int u = unit.value_or(textio::kStdOut);
  const int lev = level.value_or(0);
  const std::size_t n = entries_of(list);
  if (list.Num_Atoms == 0 || n == 0) {
    line_out(u, "");
    line_out(u, "  => No atoms provided!");
    line_out(u, "");
    return;
  }
  line_out(u, "");
  line_out(u, "        Atoms information:");
  line_out(u, "        ------------------");
  line_out(u, "");
  // Fields sit at absolute columns (T edits), so a long label is partly
  // covered by the chemical symbol and the numbers, as users know the table.
  if (lev == 0) {
    line_out(u, "    Atom      Chem        x/a       y/b       z/c       Biso     Occ       Mult");
    line_out(u, "    " + std::string(75, '='));
    const textio::Format f = textio::Format::parse("(T5,A,T16,A,T21,5F10.4,I9,2X,A)");
    for (std::size_t i = 0; i < n; ++i) {
      const Atom_Type& a = list.Atom[i];
      textio::write(
          u, f,
          {a.Lab.view(), a.Chem_Symb.view(), a.X[0], a.X[1], a.X[2], a.Biso, a.Occ, a.Mult, a.Atm_Info.trimmed()});
    }
  } else if (lev == 1) {
    line_out(u,
             "    Atom      Chem        x/a       y/b       z/c       Biso      Occ     Moment    Charge   Active   "
             "Mult");
    line_out(u, "    " + std::string(102, '='));
    // Seven fields of ten columns from column 21 end at column 90. The mark of an inactive atom
    // stands at column 96, directly before the multiplicity field.
    const textio::Format f = textio::Format::parse("(T5,A,T16,A,T21,7F10.4,T96,A,T97,I9,2X,A)");
    for (std::size_t i = 0; i < n; ++i) {
      const Atom_Type& a = list.Atom[i];
      textio::write(u, f,
                    {a.Lab.view(), a.Chem_Symb.view(), a.X[0], a.X[1], a.X[2], a.Biso, a.Occ, a.Moment, a.Charge,
                     std::string_view(a.Active ? " " : "-"), a.Mult, a.Atm_Info.trimmed()});
    }
  }

  // The search stops at n, not at the end of the array, so records beyond the count cannot bring
  // up an empty table.
  const bool any_aniso = std::any_of(list.Atom.begin(), list.Atom.begin() + static_cast<std::ptrdiff_t>(n),
                                     [](const Atom_Type& a) { return same_kind(a.ThType.view(), "aniso"); });
  if (!any_aniso) return;
  line_out(u, "");
  line_out(u, "");
  line_out(u, "    Atom       Type      T_11        T_22        T_33        T_12        T_13        T_23");
  line_out(u, "    " + std::string(85, '='));
  const textio::Format first = textio::Format::parse("(T5,A,T16,A4,6F12.6)");
  // Rows for converted tensors leave the label columns blank, since they belong to the atom named
  // above them.
  const textio::Format other = textio::Format::parse("(T16,A4,6F12.6)");
  for (std::size_t i = 0; i < n; ++i) {
    const Atom_Type& a = list.Atom[i];
    if (!same_kind(a.ThType.view(), "aniso")) continue;
    const auto atom_line = [&] {
      textio::write(u, first, {a.Lab.view(), a.Utype.view(), a.U[0], a.U[1], a.U[2], a.U[3], a.U[4], a.U[5]});
    };
    // The stored tensor is printed first, then its other two forms. Going between beta and either
    // U_ij or B_ij needs the cell, while U_ij and B_ij convert into each other without it. A Utype
    // that is none of the three prints no row.
    if (same_kind(a.Utype.view(), "beta")) {
      atom_line();
      if (cell) {
        tensor_line(u, other, "U_ij", cell::Betaij_To_Uij(a.U, *cell));
        tensor_line(u, other, "B_ij", cell::Betaij_To_Bij(a.U, *cell));
        ellipsoid_block(u, a.U, *cell);
      }
    } else if (same_kind(a.Utype.view(), "u_ij")) {
      atom_line();
      tensor_line(u, other, "B_ij", cell::Uij_To_Bij(a.U));
      if (cell) {
        const Tensor6 beta = cell::Uij_To_Betaij(a.U, *cell);
        tensor_line(u, other, "Beta", beta);
        ellipsoid_block(u, beta, *cell);
      }
    } else if (same_kind(a.Utype.view(), "b_ij")) {
      atom_line();
      tensor_line(u, other, "U_ij", cell::Bij_To_Uij(a.U));
      if (cell) {
        const Tensor6 beta = cell::Bij_To_Betaij(a.U, *cell);
        tensor_line(u, other, "Beta", beta);
        ellipsoid_block(u, beta, *cell);
      }
    }
  }
}

}  // namespace tavelox::atoms
