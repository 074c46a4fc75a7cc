// Atoms module: defaults, allocation, release and copies of the atom, magnetic-
// atom and atoms-in-cell records, and the bond pair labels. Error state:
// Atoms_Error, set only when a copy would not fit its receiving record or a
// table cannot be allocated.
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <string>

#include "crystal/atoms.h"
#include "foundations/core_intrinsics.h"

namespace tavelox::atoms {

namespace {

// Fits v in a vector of n elements, keeping a larger one (the caller clears it).
template <typename T>
void ensure_size(std::vector<T>& v, std::size_t n) {
  if (v.size() < n) v.assign(n, T{});
}

// Both dimensions are tested, and if one is too small the matrix takes exactly the shape asked
// for. A 10 x 5 matrix asked for 4 x 8 becomes 4 x 8; asked for 4 x 3 it stays 10 x 5.
template <typename T>
void ensure_shape(Matrix<T>& m, std::size_t rows, std::size_t cols) {
  if (m.rows() < rows || m.cols() < cols) m.assign(rows, cols, T{});
}

}  // namespace

void Init_Atom_Record(Atom_Type& atom) noexcept { atom = Atom_Type{}; }

void Init_Magnetic_Atom_Record(MAtom_Type& atom) noexcept { atom = MAtom_Type{}; }

// Discards the former atoms and makes n default ones. A negative n gives an empty array but is
// kept as the count, which is why readers cut the count at 0. On failure the list is empty with a
// count of 0, and status, if given, is -1.
void Allocate_Atom_List(int n, Atom_List_Type& list, int* status) {
  list.Num_Atoms = n;
  if (status) *status = 0;
  list.Atom.clear();
  // The old storage is given up before the new is requested, so that the two need not exist side
  // by side.
  list.Atom.shrink_to_fit();
  const int m = std::max(n, 0);
  bool failed = m > kMax_Atom_List;
  if (!failed) {
    try {
      list.Atom.assign(static_cast<std::size_t>(m), Atom_Type{});
    } catch (const std::exception&) {
      failed = true;
    }
  }
  if (failed) {
    list.Atom = {};
    list.Num_Atoms = 0;
    if (status) *status = -1;
  }
}

// Makes n default records and resets the field data, with the direction along the third axis
// unless one is given. There is no status argument: after a failure the caller sees a count of 0.
void Allocate_Magnetic_Atom_List(int n, MAtom_List_Type& list, std::optional<float> field,
                                 std::optional<Vec3<float>> direction) {
  list.Natoms = n;
  list.Suscept = false;
  list.MagField = 0.0f;
  list.Dir_MField = {0.0f, 0.0f, 1.0f};
  list.Atom = {};
  const int m = std::max(n, 0);
  bool failed = m > kMax_Atom_List;
  if (!failed) {
    try {
      list.Atom.assign(static_cast<std::size_t>(m), MAtom_Type{});
    } catch (const std::exception&) {
      failed = true;
    }
  }
  // The count must never promise records that are not there.
  if (failed) {
    list.Atom = {};
    list.Natoms = 0;
  }
  // The presence of the argument counts, not its value, so a field of 0 still sets Suscept. The
  // direction is stored as given, without being scaled to unit length, and is taken even when no
  // field is passed.
  if (field) {
    list.Suscept = true;
    list.MagField = *field;
  }
  if (direction) list.Dir_MField = *direction;
}

// Num_Atoms keeps its value, so code that walks the list has to take the smaller of count and
// array size.
void Free_Atom_List(Atom_List_Type& list) noexcept { list.Atom = {}; }

void Free_Magnetic_Atom_List(MAtom_List_Type& list) noexcept { list.Atom = {}; }

// The target is cleared first and must therefore be a different object from the source. If storage
// fails it is left as an empty list.
void Duplicate_Atom_List(const Atom_List_Type& source, Atom_List_Type& target) {
  target = Atom_List_Type{};
  target.Num_Atoms = source.Num_Atoms;
  const int n = std::max(source.Num_Atoms, 0);
  try {
    // The size follows the count, not the source array. With a count of 5 and 3 records, 3 are
    // copied and 2 stay default; with a count of 3 and 5 records, the last two are left behind.
    target.Atom.assign(static_cast<std::size_t>(n), Atom_Type{});
  } catch (const std::exception&) {
    target = Atom_List_Type{};
    return;
  }
  // A source whose count exceeds its array gives defaults beyond the array.
  const std::size_t k = std::min(target.Atom.size(), source.Atom.size());
  std::copy_n(source.Atom.begin(), k, target.Atom.begin());
}

void Set_Atoms_U_Equiv(const cell::Cell_Type& cell, Atom_List_Type& list) noexcept {
  const std::size_t n = std::min(list.Atom.size(), static_cast<std::size_t>(std::max(list.Num_Atoms, 0)));
  // Utype is not looked at: U is passed on as U_ij components, so tensors held in another form
  // have to be converted beforehand.
  for (std::size_t i = 0; i < n; ++i) list.Atom[i].U_Equiv = cell::Uij_To_Uequiv(cell, list.Atom[i].U);
}

// Sizes the table for nasu x mul atoms and for a number of neighbours estimated from dmax, then
// clears it. If the request is too large or storage fails, the table is left empty, with a count
// of 0 and Atoms_Error set.
void Allocate_Atoms_In_Cell(int nasu, int mul, float dmax, Atoms_In_Cell_Type& table) {
  // The product is formed in 64 bits, since two int factors can overflow an int. A negative
  // product counts as 0.
  const long long n64 = std::max(0LL, static_cast<long long>(nasu) * static_cast<long long>(mul));
  const float q = dmax / 1.1f;
  // For dmax = 11, q is 10 and the estimate 740. With nasu = 4 and mul = 8 there are 32 atoms; the
  // larger of 740 and 32 is taken, so the neighbour tables hold 32 x 740 = 23680 entries.
  const long long est = nint(0.74048f * q * q * q);
  const long long cap64 = std::max(std::max(est, n64), 0LL);
  // The total is checked by division, so n x cap is not formed before it is known to fit. The test
  // on n64 guards against dividing by zero, and the last condition limits cap when there are no
  // atoms.
  if (n64 > kMax_Atom_List || (n64 > 0 && cap64 > kMax_Neighbour_Entries / n64) || cap64 > kMax_Neighbour_Entries) {
    Free_Atoms_In_Cell(table);
    table.Num_Atoms = 0;
    set_error(Atoms_Error, Atoms_Error_Text,
              "Allocate_Atoms_In_Cell: the table asked for is too large (atoms x neighbours)");
    return;
  }
  const auto n = static_cast<std::size_t>(n64);
  const auto cap = static_cast<std::size_t>(cap64);
  try {
    ensure_size(table.Lab, n);
    ensure_size(table.XYZ, n);
    ensure_size(table.Charge, n);
    ensure_size(table.Moment, n);
    ensure_size(table.Var_Free, n);
    ensure_size(table.Neighb, n);
    ensure_shape(table.Neighb_Atom, n, cap);
    ensure_shape(table.Neighb_Dist, n, cap);
    ensure_shape(table.Neighb_Trans, n, cap);
    ensure_size(table.Dist_List, n * cap);
    ensure_size(table.Dist_Label, n * cap);
  } catch (const std::exception&) {
    // A failure part of the way leaves some arrays grown and others not, so the whole table is
    // emptied.
    Free_Atoms_In_Cell(table);
    table.Num_Atoms = 0;
    set_error(Atoms_Error, Atoms_Error_Text, "Allocate_Atoms_In_Cell: storage for the table cannot be obtained");
    return;
  }
  // At this stage the count is the number of atoms provided for; Fill_Atoms_In_Cell replaces it by
  // the number stored.
  table.Num_Atoms = static_cast<int>(n);
  // The fills cover whole arrays, not just the first n elements, because an array kept from a
  // larger earlier use still holds old values beyond n.
  std::fill(table.Lab.begin(), table.Lab.end(), textio::FixedText<20>{});
  std::fill(table.Dist_Label.begin(), table.Dist_Label.end(), textio::FixedText<20>{});
  std::fill(table.XYZ.begin(), table.XYZ.end(), Vec3<float>{});
  std::fill(table.Charge.begin(), table.Charge.end(), 0.0f);
  std::fill(table.Moment.begin(), table.Moment.end(), 0.0f);
  std::fill(table.Var_Free.begin(), table.Var_Free.end(), std::array<float, 10>{});
  std::fill(table.Neighb.begin(), table.Neighb.end(), 0);
  table.Neighb_Atom.fill(0);
  table.Neighb_Dist.fill(0.0f);
  table.Neighb_Trans.fill(Vec3<float>{});
  std::fill(table.Dist_List.begin(), table.Dist_List.end(), 0.0f);
}

// Num_Atoms is not touched, so the failure paths of Allocate_Atoms_In_Cell set it to 0 themselves.
void Free_Atoms_In_Cell(Atoms_In_Cell_Type& table) noexcept {
  table.Lab = {};
  table.XYZ = {};
  table.Charge = {};
  table.Moment = {};
  table.Var_Free = {};
  table.Neighb = {};
  table.Neighb_Atom = {};
  table.Neighb_Dist = {};
  table.Neighb_Trans = {};
  table.Dist_List = {};
  table.Dist_Label = {};
}

// May exceed what the last allocation asked for, since a wider matrix is kept.
int Neighbour_Capacity(const Atoms_In_Cell_Type& table) noexcept { return static_cast<int>(table.Neighb_Atom.cols()); }

// Copies into records the list already has; it does not enlarge the list. Fields not assigned in
// the loop, such as the displacement tensor, keep their earlier values.
void Atoms_In_Cell_To_List(const Atoms_In_Cell_Type& table, Atom_List_Type& list) noexcept {
  const std::size_t wanted = static_cast<std::size_t>(std::max(table.Num_Atoms, 0));
  const std::size_t room = std::min({list.Atom.size(), table.Lab.size(), table.XYZ.size(), table.Charge.size(),
                                     table.Moment.size(), table.Var_Free.size()});
  const std::size_t n = std::min(wanted, room);
  for (std::size_t i = 0; i < n; ++i) {
    Atom_Type& a = list.Atom[i];
    a.Lab = table.Lab[i];
    // The symbol is the first two characters of the label as they stand: "Fe1_2" gives "Fe".
    a.Chem_Symb = table.Lab[i].view().substr(0, 2);
    a.X = table.XYZ[i];
    a.Z = 0;
    a.Mult = 1;
    a.Occ = 1.0f;
    a.Biso = 0.0f;
    a.Charge = table.Charge[i];
    a.Moment = table.Moment[i];
    std::copy_n(table.Var_Free[i].begin(), 10, a.Var_Free.begin());
  }
  // The count drops to what was copied, so it stays within the array even when the error below is
  // set.
  list.Num_Atoms = static_cast<int>(n);
  if (n < wanted)
    set_error(Atoms_Error, Atoms_Error_Text,
              "Atoms_In_Cell_To_List: the atom list has no room for all the atoms of the table");
}

void Atom_List_To_Atoms_In_Cell(const Atom_List_Type& list, Atoms_In_Cell_Type& table) noexcept {
  const std::size_t wanted = static_cast<std::size_t>(std::max(list.Num_Atoms, 0));
  // Charge and Moment are not written here, so their sizes do not limit the copy and their values
  // in the table stay as they were.
  const std::size_t room = std::min({list.Atom.size(), table.Lab.size(), table.XYZ.size(), table.Var_Free.size()});
  const std::size_t n = std::min(wanted, room);
  for (std::size_t i = 0; i < n; ++i) {
    const Atom_Type& a = list.Atom[i];
    table.Lab[i] = a.Lab;
    table.XYZ[i] = a.X;
    std::copy_n(a.Var_Free.begin(), 10, table.Var_Free[i].begin());
  }
  table.Num_Atoms = static_cast<int>(n);
  if (n < wanted)
    set_error(Atoms_Error, Atoms_Error_Text,
              "Atom_List_To_Atoms_In_Cell: the table has no room for all the atoms of the list");
}

namespace {

// The part of a name before its first "_" (the whole name when there is
// none), at most four characters: a pair label has four per name.
std::string_view pair_half(std::string_view name) noexcept {
  // "Fe12_3" gives "Fe12", and so does "Fe12a" without an underscore, through the cut at four
  // characters.
  const std::size_t p = name.find('_');
  const std::string_view part = p == std::string_view::npos ? name : name.substr(0, p);
  return part.substr(0, std::min<std::size_t>(part.size(), 4));
}

// Characters [from, from+n) of s, blank beyond its end.
bool same_chars(std::string_view a, std::string_view s, std::size_t from) noexcept {
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char c = from + i < s.size() ? s[from + i] : ' ';
    if (a[i] != c) return false;
  }
  return true;
}

}  // namespace

// The second name starts at character 4 whatever the length of the first, so "Fe1_2" and "O2_1"
// give "Fe1", a blank, then "O2".
textio::FixedText<8> Bond_Pair_Label(std::string_view name1, std::string_view name2) noexcept {
  textio::FixedText<8> label;
  const std::string_view a = pair_half(name1);
  const std::string_view b = pair_half(name2);
  std::copy(a.begin(), a.end(), label.data());
  std::copy(b.begin(), b.end(), label.data() + 4);
  return label;
}

// True if the two names form the pair in either order: "O2_1" and "Fe1_2" fail the first
// comparison with the label of Fe1 and O2 but pass the second. A name without "_" matches no pair,
// although Bond_Pair_Label accepts it.
bool Same_Bond_Pair(std::string_view name1, std::string_view name2, std::string_view pair) noexcept {
  const std::size_t p = name1.find('_');
  const std::size_t q = name2.find('_');
  if (p == std::string_view::npos || q == std::string_view::npos) return false;
  const std::string_view a = name1.substr(0, p);
  const std::string_view b = name2.substr(0, q);
  return (same_chars(a, pair, 0) && same_chars(b, pair, 4)) || (same_chars(a, pair, 4) && same_chars(b, pair, 0));
}

}  // namespace tavelox::atoms
