// The item address and the walk's item: the refinement an item's codeword
// states, and the item at an address.
#include "refine/codes/codes_walk.h"

#include <cmath>

#include "refine/codes/codes.h"

namespace refine::codes {

// The unnamed int has no influence on the result: 41 gives number 4 whatever is passed with it.
int Parameter_Number_Of(float codeword, int) noexcept { return Decode_Code(codeword).Number; }

float Multiplier_Of(float codeword) noexcept { return Decode_Code(codeword).Multiplier; }

float Codeword_Of(float codeword, int) noexcept { return codeword; }

// Decoded afresh from the codeword on each call. It can differ from the stored number after the
// codeword has been edited and before the next decoding.
int Refinable_Item::Parameter_Number() const noexcept { return Parameter_Number_Of(*code_); }

float Refinable_Item::Multiplier() const noexcept { return Multiplier_Of(*code_); }

float Refinable_Item::Codeword() const noexcept { return *code_; }

// Builds the text from the address alone, without looking at the job data, so it also works for an
// address that Item_At rejects. An atom slot reads like "slot 3 of atom 12 of phase 1".
std::string Describe(const Item_Address& a) {
  const std::string phase = " of phase " + std::to_string(a.Phase);
  const std::string pattern = " of pattern " + std::to_string(a.Pattern);
  switch (a.Kind) {
    case Item_Kind::Global_Slot: return "global slot " + std::to_string(a.Slot) + pattern;
    case Item_Kind::Laue_Absorption_Slot: return "Laue absorption slot " + std::to_string(a.Slot) + pattern;
    case Item_Kind::Phase_Slot: return "slot " + std::to_string(a.Slot) + phase + " in pattern " + std::to_string(a.Pattern);
    case Item_Kind::Propagation_Vector:
      return "component " + std::to_string(a.Component()) + " of vector " + std::to_string(a.Vector()) + phase;
    case Item_Kind::Domain_Population:
      return "item " + std::to_string(a.Domain_Item_Index()) + " of domain " + std::to_string(a.Domain()) + phase;
    case Item_Kind::Atom_Slot: return "slot " + std::to_string(a.Slot) + " of atom " + std::to_string(a.Atom) + phase;
  }
  // Reached when Kind holds a value outside the cases above.
  return "unknown item";
}

// Checks the address against the current counts before touching storage, and gives nullopt when it
// does not fit. The item returned refers to the job's own data, so writing through it changes the
// job.
std::optional<Refinable_Item> Item_At(const Item_Address& a) {
  const bool phase_ok = a.Phase >= 1 && a.Phase <= detail::walk_phases();
  const bool pattern_ok = a.Pattern >= 1 && a.Pattern <= detail::walk_patterns();
  switch (a.Kind) {
    case Item_Kind::Global_Slot:
      if (!pattern_ok || a.Slot < 1 || a.Slot > job::kGlobalPatternSlots) return std::nullopt;
      return Refinable_Item(a, job::Global_Slot(a.Pattern, a.Slot));
    case Item_Kind::Laue_Absorption_Slot:
      if (!pattern_ok || a.Slot < 1 || a.Slot > kLaueAbsorptionSlots) return std::nullopt;
      return Refinable_Item(a, Laue_Absorption_Slot(a.Pattern, a.Slot));
    case Item_Kind::Phase_Slot:
      if (!phase_ok || !pattern_ok || a.Slot < 1 || a.Slot > job::kPhaseSlots) return std::nullopt;
      return Refinable_Item(a, job::Job().Phase_Parameters.slot(a.Phase, a.Pattern, a.Slot));
    case Item_Kind::Propagation_Vector:
      // The phase test has to stand first: the vector count is looked up for that phase, and
      // short-circuiting skips the lookup when the phase is out of range.
      if (!phase_ok || a.Slot < 1 || a.Vector() > detail::walk_vectors(a.Phase)) return std::nullopt;
      return Refinable_Item(a, Vector(a.Phase, a.Vector()).K[static_cast<std::size_t>(a.Component() - 1)]);
    case Item_Kind::Domain_Population:
      if (!phase_ok || a.Slot < 1 || a.Domain() > detail::walk_domains(a.Phase)) return std::nullopt;
      return Refinable_Item(a, Phase_Areas(a.Phase)
                                   .Domains.Pop[static_cast<std::size_t>(a.Domain() - 1)]
                                              [static_cast<std::size_t>(a.Domain_Item_Index() - 1)]);
    case Item_Kind::Atom_Slot: {
      if (!phase_ok || a.Slot < 1 || a.Slot > job::kAtomSlots) return std::nullopt;
      const auto [before, count] = detail::walk_atoms(a.Phase);
      // Atom numbers run through all phases, so the address must fall in this phase's share: with
      // 10 atoms before and 5 of its own, 11 to 15 are accepted.
      if (a.Atom <= before || a.Atom > before + count) return std::nullopt;
      job::Atom_Record& atom = job::Atom(a.Atom);
      const auto i = static_cast<std::size_t>(a.Slot - 1);
      // An atom keeps value, codeword, number and multiplier in four parallel arrays, so they are
      // passed one by one at the same index.
      return Refinable_Item(a, atom.P[i], atom.C[i], atom.N[i], atom.M[i]);
    }
  }
  return std::nullopt;
}

}  // namespace refine::codes
