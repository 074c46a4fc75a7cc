// One address of a refinable item of the job and one walk over every
// refinable item: the global and Laue-absorption slots of each pattern, the
// slots of each phase in each pattern, the propagation vectors, the magnetic
// domain populations and the atoms' slots. A later program (the control-file
// editor, the plotting program, the optimiser) reaches an item by its
// Item_Address and visits the items with For_Each_Refinable_Item; the
// refinement core's own walks (numbering, names, limits, listings, list
// editing, the writer's cell limits) are this one. Phases, patterns, atoms
// and slots are numbered from 1.
//
//   For_Each_Refinable_Item([](const Refinable_Item& item) {
//     if (item.Parameter_Number() > 0) use(item.Address, item.Value(), item.Codeword());
//   });
//
// Each item holds its codeword (what the control file states) and, beside
// it, the parameter number and multiplier that decoding fills. Decoding never
// loses a codeword: a routine that changes an item's number or multiplier
// (renumbering, list editing, a halved multiplier) writes the codeword with
// them, so the writers always write the codeword the item has and the
// calculating routines always read the stored multiplier.
#ifndef REFINE_CODES_CODES_WALK_H
#define REFINE_CODES_CODES_WALK_H

#include <algorithm>
#include <cmath>
#include <optional>
#include <ostream>
#include <string>

#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"

namespace refine::codes {

enum class Item_Kind : int {
  Global_Slot,           // Pattern, Slot 1..300
  Laue_Absorption_Slot,  // Pattern, Slot 1..40
  Phase_Slot,            // Phase, Pattern, Slot 1..1800
  Propagation_Vector,    // Phase, Slot 3 (v - 1) + c: component c (1..3) of vector v
  Domain_Population,     // Phase, Slot 2 (d - 1) + i: item i (1..2) of domain d
  Atom_Slot,             // Phase, Atom (the job's atom number), Slot 1..64
};

// Where a refinable item lives. Fields a kind does not use are 0.
struct Item_Address {
  Item_Kind Kind = Item_Kind::Global_Slot;
  int Phase = 0;
  int Pattern = 0;
  int Atom = 0;
  int Slot = 0;
  friend bool operator==(const Item_Address&, const Item_Address&) = default;

  static Item_Address Global(int pattern, int slot) { return {Item_Kind::Global_Slot, 0, pattern, 0, slot}; }
  static Item_Address Laue_Absorption(int pattern, int slot) {
    return {Item_Kind::Laue_Absorption_Slot, 0, pattern, 0, slot};
  }
  static Item_Address Of_Phase(int phase, int pattern, int slot) {
    return {Item_Kind::Phase_Slot, phase, pattern, 0, slot};
  }
  static Item_Address Vector_Component(int phase, int vector, int component) {
    return {Item_Kind::Propagation_Vector, phase, 0, 0, 3 * (vector - 1) + component};
  }
  static Item_Address Domain_Item(int phase, int domain, int item) {
    return {Item_Kind::Domain_Population, phase, 0, 0, 2 * (domain - 1) + item};
  }
  static Item_Address Of_Atom(int phase, int atom, int slot) { return {Item_Kind::Atom_Slot, phase, 0, atom, slot}; }
  // The vector and component of a Propagation_Vector address, the domain and
  // item of a Domain_Population address.
  int Vector() const noexcept { return (Slot - 1) / 3 + 1; }
  int Component() const noexcept { return (Slot - 1) % 3 + 1; }
  int Domain() const noexcept { return (Slot - 1) / 2 + 1; }
  int Domain_Item_Index() const noexcept { return (Slot - 1) % 2 + 1; }
};

// The refinement a codeword states, for a routine that holds only the code
// field (an atom's C[i], a slot's Code): its parameter number and multiplier
// (those of Decode_Code) and the codeword itself. The stored number is not
// needed any more (the codeword always agrees with it) and is ignored.
int Parameter_Number_Of(float codeword, int stored_number = 0) noexcept;
float Multiplier_Of(float codeword) noexcept;
float Codeword_Of(float codeword, int stored_number = 0) noexcept;

// "atom 3 slot 1 of phase 1" and the like, for messages and failing tests.
std::string Describe(const Item_Address& a);
inline void PrintTo(const Item_Address& a, std::ostream* os) { *os << Describe(a); }

// One item of the job: its address, its value and its refinement.
class Refinable_Item {
 public:
  Item_Address Address;

  float& Value() const noexcept { return *value_; }
  // The parameter number (0: not refined), the multiplier and the codeword
  // sign(m) (10 n + |m|) of the item as the control file gives them (read
  // from the codeword, so the same before and after decoding).
  int Parameter_Number() const noexcept;
  float Multiplier() const noexcept;
  float Codeword() const noexcept;

  // The storage itself, for the routines that decode and renumber: the
  // codeword, and the number and multiplier that decoding fills.
  float& Stored_Code() const noexcept { return *code_; }
  float& Stored_Multiplier() const noexcept { return *multiplier_; }
  int Stored_Number() const noexcept {
    if (int_number_ != nullptr) return *int_number_;
    // A number held as a real (the domain populations); beyond int it counts as 0.
    return std::fabs(*real_number_) < 2.0e9f ? static_cast<int>(*real_number_) : 0;
  }
  void Set_Stored_Number(int n) const noexcept {
    if (int_number_ != nullptr)
      *int_number_ = n;
    else
      *real_number_ = static_cast<float>(n);
  }

  Refinable_Item(const Item_Address& a, job::Parameter_Slot& s) noexcept
      : Address(a), value_(&s.Value), code_(&s.Code), multiplier_(&s.Multiplier), int_number_(&s.Number) {}
  Refinable_Item(const Item_Address& a, Domain_Population& d) noexcept
      : Address(a), value_(&d.Value), code_(&d.Code), multiplier_(&d.Multiplier), real_number_(&d.Number) {}
  Refinable_Item(const Item_Address& a, float& value, float& code, int& number, float& multiplier) noexcept
      : Address(a), value_(&value), code_(&code), multiplier_(&multiplier), int_number_(&number) {}

 private:
  float* value_;
  float* code_;
  float* multiplier_;
  int* int_number_ = nullptr;
  float* real_number_ = nullptr;
};

// The orders of the walk. Numbering: the order in which automatic numbers
// are given - per pattern its global and Laue-absorption slots, then per
// phase its slots in every pattern, its vectors, its domain items and its
// atoms. Naming: the order of the full list of names - per phase its atoms,
// vectors and domain items, then per pattern every phase's slots, the global
// and the Laue-absorption slots.
enum class Walk_Order { Numbering, Naming };

namespace detail {
inline int walk_phases() { return std::clamp(job::Job().Control.Nph, 0, job::kMaxPhases); }
inline int walk_patterns() { return std::clamp(job::Job().Sizes.NPATT, 0, job::kMaxPatterns); }
inline int walk_vectors(int p) { return std::clamp(job::Phase(p).Nvk, 0, kMaxVectors); }
inline int walk_domains(int p) { return std::clamp(Phase_Areas(p).Domains.N_Domains, 0, kMaxDomains); }
// The atoms of phase p: the number of those before it and its own count.
inline std::pair<int, int> walk_atoms(int p) {
  int before = 0;
  for (int q = 1; q < p; ++q) before += std::max(job::Phase(q).Nat, 0);
  before = std::min(before, job::kMaxAtoms);
  return {before, std::clamp(job::Phase(p).Nat, 0, job::kMaxAtoms - before)};
}

template <class F>
void walk_pattern_slots(int q, F& f) {
  for (int s = 1; s <= job::kGlobalPatternSlots; ++s) f(Refinable_Item(Item_Address::Global(q, s), job::Global_Slot(q, s)));
  for (int s = 1; s <= kLaueAbsorptionSlots; ++s)
    f(Refinable_Item(Item_Address::Laue_Absorption(q, s), Laue_Absorption_Slot(q, s)));
}
template <class F>
void walk_phase_slots(int p, int q, F& f, int first = 1, int last = job::kPhaseSlots) {
  job::Phase_Parameter_Table& t = job::Job().Phase_Parameters;
  first = std::max(first, 1);
  last = std::min(last, job::kPhaseSlots);
  for (int s = first; s <= last; ++s) f(Refinable_Item(Item_Address::Of_Phase(p, q, s), t.slot(p, q, s)));
}
template <class F>
void walk_vectors_and_domains(int p, F& f) {
  for (int v = 1; v <= walk_vectors(p); ++v)
    for (int c = 1; c <= 3; ++c)
      f(Refinable_Item(Item_Address::Vector_Component(p, v, c), Vector(p, v).K[static_cast<std::size_t>(c - 1)]));
  Magnetic_Domain_Record& dom = Phase_Areas(p).Domains;
  for (int d = 1; d <= walk_domains(p); ++d)
    for (int i = 1; i <= 2; ++i)
      f(Refinable_Item(Item_Address::Domain_Item(p, d, i),
                       dom.Pop[static_cast<std::size_t>(d - 1)][static_cast<std::size_t>(i - 1)]));
}
template <class F>
void walk_atoms_of(int p, F& f) {
  const auto [before, count] = walk_atoms(p);
  for (int a = before + 1; a <= before + count; ++a) {
    job::Atom_Record& atom = job::Atom(a);
    for (int s = 1; s <= job::kAtomSlots; ++s) {
      const auto i = static_cast<std::size_t>(s - 1);
      f(Refinable_Item(Item_Address::Of_Atom(p, a, s), atom.P[i], atom.C[i], atom.N[i], atom.M[i]));
    }
  }
}
}  // namespace detail

// f(const Refinable_Item&) for every refinable item of the job (Nph phases,
// NPATT patterns, Nat atoms and Nvk vectors of each phase, the phase's
// domains) in the given order.
template <class F>
void For_Each_Refinable_Item(F&& f, Walk_Order order = Walk_Order::Numbering) {
  const int nph = detail::walk_phases();
  const int npatt = detail::walk_patterns();
  if (order == Walk_Order::Numbering) {
    for (int q = 1; q <= npatt; ++q) detail::walk_pattern_slots(q, f);
    for (int p = 1; p <= nph; ++p) {
      for (int q = 1; q <= npatt; ++q) detail::walk_phase_slots(p, q, f);
      detail::walk_vectors_and_domains(p, f);
      detail::walk_atoms_of(p, f);
    }
    return;
  }
  for (int p = 1; p <= nph; ++p) {
    detail::walk_atoms_of(p, f);
    detail::walk_vectors_and_domains(p, f);
  }
  for (int q = 1; q <= npatt; ++q) {
    for (int p = 1; p <= nph; ++p) detail::walk_phase_slots(p, q, f);
    detail::walk_pattern_slots(q, f);
  }
}

// Parts of the walk, for a routine that visits the items of one pattern or
// one phase, or the items in an order of its own (a copied phase or pattern
// renumbered, the search for unused parameter numbers, the classes of the
// refined parameters). Each visits what For_Each_Refinable_Item visits for
// that part, in the same order, and takes the phase or pattern as given (it
// need not be one of the job's Nph phases or NPATT patterns yet: a copy is
// walked before the count grows).
//   the global and Laue-absorption slots of pattern q:
template <class F>
void For_Each_Pattern_Slot_Item(int q, F&& f) {
  detail::walk_pattern_slots(q, f);
}
//   the slots of phase p in pattern q:
template <class F>
void For_Each_Phase_Slot_Item(int p, int q, F&& f) {
  detail::walk_phase_slots(p, q, f);
}
//   the slots first..last of phase p in pattern q (kept inside 1..kPhaseSlots),
//   in the order of the slots; the cell constants in particular:
template <class F>
void For_Each_Phase_Slot_Item(int p, int q, int first, int last, F&& f) {
  detail::walk_phase_slots(p, q, f, first, last);
}
//   the six cell constants of phase p in pattern q (slots a, b, c, alpha,
//   beta, gamma, which carry the reciprocal metric):
template <class F>
void For_Each_Cell_Item(int p, int q, F&& f) {
  detail::walk_phase_slots(p, q, f, job::phase_slot::kCellFirst, job::phase_slot::kCellLast);
}
//   the components of the Nvk propagation vectors of phase p:
template <class F>
void For_Each_Vector_Item(int p, F&& f) {
  for (int v = 1; v <= detail::walk_vectors(p); ++v)
    for (int c = 1; c <= 3; ++c)
      f(Refinable_Item(Item_Address::Vector_Component(p, v, c), Vector(p, v).K[static_cast<std::size_t>(c - 1)]));
}
//   the populations of the magnetic domains of phase p:
template <class F>
void For_Each_Domain_Item(int p, F&& f) {
  Magnetic_Domain_Record& dom = Phase_Areas(p).Domains;
  for (int d = 1; d <= detail::walk_domains(p); ++d)
    for (int i = 1; i <= 2; ++i)
      f(Refinable_Item(Item_Address::Domain_Item(p, d, i),
                       dom.Pop[static_cast<std::size_t>(d - 1)][static_cast<std::size_t>(i - 1)]));
}
//   the slots of the atoms of phase p:
template <class F>
void For_Each_Atom_Item(int p, F&& f) {
  detail::walk_atoms_of(p, f);
}

// The item at an address, when the address lies inside the job's areas
// (phase, pattern, atom and slot in range; the atom one of the phase's).
std::optional<Refinable_Item> Item_At(const Item_Address& a);

}  // namespace refine::codes

#endif
