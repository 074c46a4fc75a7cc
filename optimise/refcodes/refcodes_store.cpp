// Refinement codes: the store of refinable parameters and the restraint lists,
// their allocation, the clearing of atom codes and the deletion of a parameter
// (every vector moves, Param_Std and Param_Shift with the others).
#include <algorithm>
#include <cctype>
#include <functional>

#include "foundations/strings_text.h"
#include "foundations/strings_words.h"
#include "foundations/textio_numparse.h"
#include "optimise/refcodes/refcodes_internal.h"

namespace tavelox::refcodes {

namespace {

// The attached records, one list per kind.
struct Holders {
  std::vector<atoms::Atom_List_Type*> atoms;
  std::vector<atoms::MAtom_List_Type*> magnetic;
  std::vector<magnetic::Magnetic_Domain_Type*> domains;
  std::vector<NonAtomic_Parameter_List_Type*> nonatomic;
  std::vector<molecule_record::Molecule_Type*> molecules;
  std::vector<structure_io::Molecular_Crystal_Type*> crystals;
};

// Holds bare pointers, so a record has to stay at its address until it is detached; a copy of an
// attached record counts as a different record. Being thread_local, the lists show each thread
// only the records attached on that thread.
thread_local Holders holders;

template <typename R>
void attach(std::vector<R*>& v, R& r) {
  // A duplicate entry would be visited twice by for_each_holder, and a deletion would then lower
  // its codes twice: with parameter 2 deleted, code 5 would become 3 instead of 4.
  if (std::find(v.begin(), v.end(), &r) == v.end()) v.push_back(&r);
}

template <typename R>
void detach(std::vector<R*>& v, R& r) {
  // Detaching a record that isn't in the list changes nothing.
  v.erase(std::remove(v.begin(), v.end(), &r), v.end());
}

template <typename R>
bool attached(const std::vector<R*>& v, const R& r) {
  return std::find(v.begin(), v.end(), &r) != v.end();
}

bool inside_crystal(const void* m, const structure_io::Molecular_Crystal_Type& c) {
  if (c.Mol.empty()) return false;
  // std::less gives a total order even for pointers into unrelated arrays, where the built-in <
  // promises none. The range is half-open, so the address one past the last molecule counts as
  // outside.
  const std::less<const void*> less;
  return !less(m, c.Mol.data()) && less(m, c.Mol.data() + c.Mol.size());
}

// Every attached record but self, each code pair once: a molecule that lies in
// an attached crystal is renumbered with the crystal (or by the crystal's own
// deleter when the crystal is self), and a crystal's molecule that is self is
// left to its own deleter.
template <typename F>
void for_each_holder(const void* self, F&& f) {
  // The holders have different record types, so f must be a generic callable. A null self matches
  // no holder, and no record is then left out as the caller's own.
  for (auto* p : holders.atoms)
    if (p != self) f(*p);
  for (auto* p : holders.magnetic)
    if (p != self) f(*p);
  for (auto* p : holders.domains)
    if (p != self) f(*p);
  for (auto* p : holders.nonatomic)
    if (p != self) f(*p);
  for (auto* p : holders.molecules) {
    if (p == self) continue;
    bool covered = false;
    for (auto* c : holders.crystals) covered = covered || inside_crystal(p, *c);
    if (!covered) f(*p);
  }
  for (auto* c : holders.crystals) {
    if (c == self) continue;
    // A crystal that contains self can't be passed whole, since that would also reach self's
    // codes; its free atoms and its other molecules are visited one by one instead.
    if (!inside_crystal(self, *c)) {
      f(*c);
      continue;
    }
    // A negative N_Free is raised to 0 before the cast, which would otherwise turn it into a huge
    // size; the vector's size bounds a count that is too large. N_Mol is treated alike.
    const std::size_t nf = std::min(c->Atm.size(), static_cast<std::size_t>(std::max(c->N_Free, 0)));
    for (std::size_t i = 0; i < nf; ++i) f(c->Atm[i]);
    const std::size_t nm = std::min(c->Mol.size(), static_cast<std::size_t>(std::max(c->N_Mol, 0)));
    for (std::size_t i = 0; i < nm; ++i)
      if (&c->Mol[i] != self) f(c->Mol[i]);
  }
}

// Parameter n lives in slot n - 1. Removing 2 of 4 copies slots 2 and 3 down to 1 and 2, blanks
// slot 3 and leaves a count of 3. The vectors keep their length, so Max_Refinable still holds.
void shift_store(int n) {
  const int c = Refinable_Count;
  if (n < 1 || n > c) return;
  const auto last = static_cast<std::size_t>(c - 1);
  for (auto i = static_cast<std::size_t>(n - 1); i < last; ++i) {
    Param_Value[i] = Param_Value[i + 1];
    Param_Std[i] = Param_Std[i + 1];
    Param_Shift[i] = Param_Shift[i + 1];
    Param_Name[i] = Param_Name[i + 1];
    Param_Bounds[i] = Param_Bounds[i + 1];
    Param_Condition[i] = Param_Condition[i + 1];
    Param_Owner[i] = Param_Owner[i + 1];
  }
  // The freed slot is blanked because register_parameter later reuses it without writing Param_Std
  // or Param_Shift.
  Param_Value[last] = 0.0f;
  Param_Std[last] = 0.0f;
  Param_Shift[last] = 0.0f;
  Param_Name[last] = "";
  Param_Bounds[last] = {};
  Param_Condition[last] = 0;
  Param_Owner[last] = 0;
  Refinable_Count = c - 1;
}

}  // namespace

void Attach_Codes(atoms::Atom_List_Type& r) { attach(holders.atoms, r); }
void Attach_Codes(atoms::MAtom_List_Type& r) { attach(holders.magnetic, r); }
void Attach_Codes(magnetic::Magnetic_Domain_Type& r) { attach(holders.domains, r); }
void Attach_Codes(NonAtomic_Parameter_List_Type& r) { attach(holders.nonatomic, r); }
void Attach_Codes(molecule_record::Molecule_Type& r) { attach(holders.molecules, r); }
void Attach_Codes(structure_io::Molecular_Crystal_Type& r) { attach(holders.crystals, r); }
void Detach_Codes(atoms::Atom_List_Type& r) { detach(holders.atoms, r); }
void Detach_Codes(atoms::MAtom_List_Type& r) { detach(holders.magnetic, r); }
void Detach_Codes(magnetic::Magnetic_Domain_Type& r) { detach(holders.domains, r); }
void Detach_Codes(NonAtomic_Parameter_List_Type& r) { detach(holders.nonatomic, r); }
void Detach_Codes(molecule_record::Molecule_Type& r) { detach(holders.molecules, r); }
void Detach_Codes(structure_io::Molecular_Crystal_Type& r) { detach(holders.crystals, r); }
bool Is_Attached(const atoms::Atom_List_Type& r) noexcept { return attached(holders.atoms, r); }
bool Is_Attached(const atoms::MAtom_List_Type& r) noexcept { return attached(holders.magnetic, r); }
bool Is_Attached(const magnetic::Magnetic_Domain_Type& r) noexcept { return attached(holders.domains, r); }
bool Is_Attached(const NonAtomic_Parameter_List_Type& r) noexcept { return attached(holders.nonatomic, r); }
bool Is_Attached(const molecule_record::Molecule_Type& r) noexcept { return attached(holders.molecules, r); }
bool Is_Attached(const structure_io::Molecular_Crystal_Type& r) noexcept { return attached(holders.crystals, r); }
// Only the lists are emptied; the codes and multipliers inside the records keep their values.
void Detach_All_Codes() noexcept { holders = Holders{}; }

namespace detail {

// Closes the gap in the store, then makes the attached records follow. With 3 deleted out of 5,
// codes 4 and 5 become 3 and 4, and every visited code equal to 3 is cleared with its multiplier,
// including codes that several places share. The record self is skipped, so its caller has to
// renumber it.
void remove_parameter(int n, const void* self) {
  if (n < 1 || n > Refinable_Count) return;
  shift_store(n);
  for_each_holder(self, [n](auto& record) {
    for_each_code(record, [n](int& c, float& m) {
      if (c == n) {
        c = 0;
        m = 0.0f;
      } else if (c > n) {
        --c;
      }
    });
  });
}

// The table is indexed by the old code and gives the new one, 0 meaning removed; entry 0 is not
// used. With {0, 1, 0, 2}, code 2 is cleared with its multiplier and code 3 becomes 2. Codes
// outside the table stay as they are, and an empty table changes nothing. The store itself is not
// touched here.
void renumber_attached(const std::vector<int>& renumber, const void* self) {
  const int count = static_cast<int>(renumber.size()) - 1;
  for_each_holder(self, [&](auto& record) {
    for_each_code(record, [&](int& c, float& m) {
      if (c < 1 || c > count) return;
      c = renumber[static_cast<std::size_t>(c)];
      if (c == 0) m = 0.0f;
    });
  });
}

std::string work_line(std::string_view line) {
  // Leading blanks go before the cut, so they don't use up any of the 132 characters.
  std::string_view s = textio::trim_left(line);
  if (s.size() > 132) s = s.substr(0, 132);
  return std::string(textio::trim_right(s));
}

bool equal_nocase(std::string_view a, std::string_view b) noexcept {
  a = textio::trim(a);
  b = textio::trim(b);
  if (a.size() != b.size()) return false;
  // The casts matter: std::toupper is undefined for a negative char value other than EOF.
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Returns a 1-based position, leaving 0 for "not found". The first match wins when labels repeat.
int find_atom(std::string_view label, const atoms::Atom_List_Type& atoms) noexcept {
  const std::size_t n = std::min(atoms.Atom.size(), static_cast<std::size_t>(std::max(atoms.Num_Atoms, 0)));
  // Without this test a blank label would match the first atom whose own label is blank, since
  // equal_nocase trims both sides.
  if (textio::is_blank(label)) return 0;
  for (std::size_t i = 0; i < n; ++i)
    if (equal_nocase(atoms.Atom[i].Lab.view(), label)) return static_cast<int>(i) + 1;
  return 0;
}

// Compares the text up to and including the first underscore with Atom_Code_Names and returns the
// 1-based index of the match. A word without an underscore gives 0, as does an unknown prefix.
int code_name_number(std::string_view word) noexcept {
  const std::size_t p = word.find('_');
  if (p == std::string_view::npos) return 0;
  const std::string_view prefix = word.substr(0, p + 1);
  for (std::size_t k = 0; k < Atom_Code_Names.size(); ++k)
    if (equal_nocase(prefix, Atom_Code_Names[k])) return static_cast<int>(k) + 1;
  return 0;
}

// Succeeds only if GETNUM reports exactly one number; otherwise v and iv keep what the caller had
// in them.
bool one_number(std::string_view word, float& v, int& iv) {
  std::array<float, 5> vals{};
  std::array<int, 5> ivals{};
  int n = 0;
  strings::GETNUM(word, vals, ivals, n);
  if (n != 1) return false;
  v = vals[0];
  iv = ivals[0];
  return true;
}

// Grows the parameter vectors together and keeps their contents. Capacity at least doubles up to
// the limit: with room for 100, asking for 101 gives 200. Past the limit it sets the error and
// leaves the store unchanged.
bool ensure_capacity(int n) {
  if (n <= Max_Refinable) return true;
  if (n > kMax_Refinable_Limit) {
    set_error(RefCodes_Error, RefCodes_Error_Text, "Too many refinable parameters: more than ", kMax_Refinable_Limit);
    return false;
  }
  const int m = std::min(kMax_Refinable_Limit, std::max(n, 2 * Max_Refinable));
  const auto size = static_cast<std::size_t>(m);
  Param_Value.resize(size, 0.0f);
  Param_Std.resize(size, 0.0f);
  Param_Shift.resize(size, 0.0f);
  Param_Name.resize(size);
  Param_Bounds.resize(size, std::array<float, 3>{});
  Param_Condition.resize(size, 0);
  Param_Owner.resize(size, 0);
  // Updated after the last resize, so an allocation that throws can't leave Max_Refinable larger
  // than some vector.
  Max_Refinable = m;
  return true;
}

bool register_parameter(float value, std::string_view code_name, std::string_view label, float low, float high,
                        float step, int cond, int owner) {
  if (!ensure_capacity(Refinable_Count + 1)) return false;
  // The old count is the zero-based slot and the raised count is the new parameter's number: the
  // first parameter sits in slot 0 and has code 1.
  const auto k = static_cast<std::size_t>(Refinable_Count);
  ++Refinable_Count;
  Param_Value[k] = value;
  Param_Name[k] = std::string(textio::trim(code_name)) + std::string(textio::trim(label));
  Param_Bounds[k] = {low, high, step};
  Param_Condition[k] = cond;
  Param_Owner[k] = owner;
  return true;
}

}  // namespace detail

void Reset_RefCodes() {
  Clear_Error_RefCodes();
  Detach_All_Codes();
  Max_Refinable = 0;
  Refinable_Count = 0;
  Constraint_Count = 0;
  Param_Value.clear();
  Param_Std.clear();
  Param_Shift.clear();
  Param_Name.clear();
  Param_Bounds.clear();
  Param_Condition.clear();
  Param_Owner.clear();
  Distance_Restraints.clear();
  Angle_Restraints.clear();
  Torsion_Restraints.clear();
  Distance_Restraint_Count = 0;
  Angle_Restraint_Count = 0;
  Torsion_Restraint_Count = 0;
  detail::restraint_capacity = {};
  detail::locus_offsets.clear();
}

// Drops the stored values and rebuilds zeroed vectors, while Refinable_Count is left alone. With
// Max_Refinable at 0 the doubling has no effect, so the capacity is exactly the size requested
// here.
void Allocate_Refinable_Vectors(int n) {
  Param_Value.clear();
  Param_Std.clear();
  Param_Shift.clear();
  Param_Name.clear();
  Param_Bounds.clear();
  Param_Condition.clear();
  Param_Owner.clear();
  Max_Refinable = 0;
  if (n <= 0) return;
  // A count the store already holds must stay addressable.
  if (!detail::ensure_capacity(std::min(std::max(n, Refinable_Count), kMax_Refinable_Limit))) return;
}

namespace {

// Kind of a restraint line (0 distances, 1 angles, 2 torsions, -1 none) and the
// number of restraints its items can make.
int count_restraint_line(std::string_view raw, int& kind) {
  std::string line = detail::work_line(raw);
  // Only the first four characters decide the kind, in either case; a blank line gives an empty
  // key and kind -1.
  const std::string key = strings::Upper_Case_Copy(line.substr(0, std::min<std::size_t>(4, line.size())));
  kind = -1;
  if (key == "DFIX") kind = 0;
  else if (key == "AFIX") kind = 1;
  else if (key == "TFIX") kind = 2;
  if (kind < 0) return 0;
  strings::Cut_First_Word(line);
  std::array<std::string, 40> words;
  for (auto& w : words) w.assign(15, ' ');
  int m = 0;
  strings::Split_Words(line, words, m);
  m = std::min(m, 40);
  // Integer division drops the leading items that don't fill a group: 5 words make one angle (5 /
  // 3), and 6 words make one torsion (6 / 4).
  if (kind == 1) return m / 3;
  if (kind == 2) return m / 4;
  if (m == 0) return 0;
  // An even count leaves room for two items ahead of the atom pairs, an odd count for one: 3 or 4
  // words give 1 distance, 5 or 6 give 2. The zero case is returned earlier because this formula
  // would make it -1.
  return m % 2 == 0 ? m / 2 - 1 : m / 2;
}

void reserve_lists() {
  Distance_Restraints.clear();
  Angle_Restraints.clear();
  Torsion_Restraints.clear();
  Distance_Restraint_Count = 0;
  Angle_Restraint_Count = 0;
  Torsion_Restraint_Count = 0;
  // A reservation only: the lists grow past it (a restraints file read after
  // the structure file was counted, or lines the count missed).
  Distance_Restraints.reserve(static_cast<std::size_t>(std::min(detail::restraint_capacity[0], 100000)));
  Angle_Restraints.reserve(static_cast<std::size_t>(std::min(detail::restraint_capacity[1], 100000)));
  Torsion_Restraints.reserve(static_cast<std::size_t>(std::min(detail::restraint_capacity[2], 100000)));
}

}  // namespace

// Discards the restraints already in the lists, then reserves room for what the lines could
// produce.
void Allocate_Restraints_Lists(const structure_io::File_Lines_Type& lines) {
  detail::restraint_capacity = {};
  const std::size_t n = std::min(lines.Line.size(), static_cast<std::size_t>(std::max(lines.Nlines, 0)));
  for (std::size_t i = 0; i < n; ++i) {
    int kind = -1;
    const int c = count_restraint_line(lines.Line[i], kind);
    if (kind >= 0) detail::restraint_capacity[static_cast<std::size_t>(kind)] += c;
  }
  reserve_lists();
}

void Allocate_Restraints_Lists_Files(std::span<const structure_io::File_Lines_Type> files, std::span<int> n_dfix,
                                     std::span<int> n_afix, std::span<int> n_tfix) {
  std::fill(n_dfix.begin(), n_dfix.end(), 0);
  std::fill(n_afix.begin(), n_afix.end(), 0);
  std::fill(n_tfix.begin(), n_tfix.end(), 0);
  detail::restraint_capacity = {};
  // The shortest span sets how many files are counted, so [k] stays inside each of the three
  // outputs.
  const std::size_t nf = std::min({n_dfix.size(), n_afix.size(), n_tfix.size(), files.size()});
  for (std::size_t k = 0; k < nf; ++k) {
    const auto& lines = files[k];
    const std::size_t n = std::min(lines.Line.size(), static_cast<std::size_t>(std::max(lines.Nlines, 0)));
    for (std::size_t i = 0; i < n; ++i) {
      int kind = -1;
      const int c = count_restraint_line(lines.Line[i], kind);
      if (kind < 0) continue;
      // Capacity adds up restraints over the files, while the n_ spans count lines per file: two
      // DFIX lines with 3 and 5 words add 3 to the capacity but 2 to n_dfix.
      detail::restraint_capacity[static_cast<std::size_t>(kind)] += c;
      (kind == 0 ? n_dfix : kind == 1 ? n_afix : n_tfix)[k] += 1;
    }
  }
  reserve_lists();
}

// Ordered distances, angles, torsions. These are the counted totals, without the 100000 ceiling
// that reserve_lists applies.
std::array<int, 3> Restraint_Capacities() noexcept { return detail::restraint_capacity; }

void Init_Refinement_Codes(atoms::Atom_List_Type* atoms) {
  if (atoms == nullptr) return;
  // Covers the whole vector, including entries beyond Num_Atoms. The parameter store keeps its
  // entries.
  for (auto& a : atoms->Atom) {
    a.X_Mult = {};
    a.X_Code = {};
    a.Occ_Mult = 0.0f;
    a.Occ_Code = 0;
    a.Biso_Mult = 0.0f;
    a.Biso_Code = 0;
    a.U_Mult = {};
    a.U_Code = {};
  }
}

// A null self means no record renumbers itself, so the attached ones are handled here.
void Delete_Refinable_Parameter(int n) { detail::remove_parameter(n, nullptr); }

}  // namespace tavelox::refcodes
