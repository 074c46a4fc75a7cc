// Naming the parameters of a job: the walk over every refinable item in its
// fixed order (first item wins a shared number) into NAMPAR, and the full
// list of the names of every slot the job holds, refined or not.
#include <cmath>
#include <initializer_list>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundations/strings_scanner.h"
#include "foundations/textio_format.h"
#include "refine/codes/codes.h"
#include "refine/codes/codes_walk.h"
#include "refine/names/names_detail.h"

namespace refine::names {

namespace {

using detail::atom_range;
using detail::domain_count;
using detail::pattern_count;
using detail::phase_count;
using detail::vector_count;

std::vector<FixedText<kFullNameLength>>& full_list() noexcept {
  static std::vector<FixedText<kFullNameLength>> list;
  return list;
}

// The background coefficients of a pattern's model, for the full list.
int background_coefficients(const job::Pattern_Control& pc) noexcept {
  const int nba = pc.Nba_Sign < 0 ? -pc.Nba : pc.Nba;
  if (nba >= 2) return std::min(nba, job::kGlobalPatternSlots - 13);
  switch (nba) {
    case 0: return 6;
    case 1: return 4;  // a, b, c, d of a background read from a file
    case -1: return 18;
    case -3: return 12;
    case -4: return 18;
    case -5: return 24;  // Chebychev polynomials
    default: return 0;
  }
}

// The number of atom slots listed for an atom of the kind N_t; -1 keeps the
// count of the atom before.
int atom_slots_listed(int n_t, int jbt) noexcept {
  switch (n_t) {
    case 0: return std::abs(jbt) == 4 ? 15 : 5;
    case 1: return 12;
    case 2:
    case 3: return 18;
    case 4:
    case 5: return 32;
    default: return -1;
  }
}

}  // namespace

const std::vector<FixedText<kFullNameLength>>& All_Parameter_Names() noexcept { return full_list(); }

void Reset_Names() noexcept { std::vector<FixedText<kFullNameLength>>().swap(full_list()); }
[[maybe_unused]] const bool kRunResetNames = job::Register_Run_Reset("names.list", &Reset_Names);

namespace {

// Every refinable item of the job in the fixed order of the naming walk
// (the public walk's Naming order): f(n, code, build) with the item's
// parameter number n, its codeword and its name builder.
template <class F>
void for_each_named_item(F&& f) {
  codes::For_Each_Refinable_Item(
      [&](const codes::Refinable_Item& item) {
        f(item.Parameter_Number(), item.Codeword(), [&](std::string& b) { Build_Item_Name(item.Address, b); });
      },
      codes::Walk_Order::Naming);
}

}  // namespace

void Build_Item_Name(const codes::Item_Address& a, std::string& buffer) {
  using codes::Item_Kind;
  switch (a.Kind) {
    case Item_Kind::Atom_Slot: return Atom_Parameter_Names(a.Atom, a.Slot, a.Phase, buffer);
    case Item_Kind::Propagation_Vector:
      return Propagation_Vector_Parameter_Names(a.Phase, a.Vector(), a.Component(), buffer);
    case Item_Kind::Domain_Population:
      return Magnetic_Domain_Parameter_Names(a.Phase, a.Domain_Item_Index(), a.Domain(), buffer);
    case Item_Kind::Phase_Slot: return Phase_Parameter_Names(a.Phase, a.Slot, a.Pattern, buffer);
    case Item_Kind::Global_Slot: return Pattern_Parameter_Names(a.Slot, a.Pattern, buffer);
    case Item_Kind::Laue_Absorption_Slot: return Laue_Absorption_Parameter_Names(a.Slot, a.Pattern, buffer);
  }
}

void Build_Parameter_Names(int npar) {
  job::Job_Data& j = job::Job();
  auto& nampar = j.Arrays.NAMPAR;
  if (!nampar.allocated() || npar <= 0) return;
  const int last = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(npar), nampar.size()));
  if (last <= 0) return;
  std::vector<char> named(static_cast<std::size_t>(last) + 1, 0);
  std::string buffer(kNameLength, ' ');
  // Names entry n through the builder when n is a fresh number of the list.
  for_each_named_item([&](int n, float, auto&& build) {
    if (n < 1 || n > last || named[static_cast<std::size_t>(n)] != 0) return;
    build(buffer);
    nampar(static_cast<std::size_t>(n - 1)) = buffer;
    named[static_cast<std::size_t>(n)] = 1;
  });
}

bool First_Number_Above(int npar, Number_Above& found) {
  found = {};
  bool met = false;
  for_each_named_item([&](int n, float code, auto&& build) {
    if (met || n <= npar) return;
    std::string buffer(kFullNameLength, ' ');
    build(buffer);
    found.Name = std::string(tavelox::textio::trim(buffer));
    found.Number = n;
    found.Code = code;
    met = true;
  });
  return met;
}

namespace {

std::string code_text(float code) { return std::string(tavelox::textio::trim(tavelox::textio::fmt_f(code, 14, 2))); }

void code_error(std::initializer_list<std::string> lines) {
  namespace str = tavelox::strings;
  str::FindFMT_Error_Code = 100;
  str::FindFMT_Messages = {};
  for (const std::string& l : lines) str::append_findfmt_message(l);
}

}  // namespace

bool Translate_Codewords_Named() {
  namespace str = tavelox::strings;
  // Named before the translation, which leaves the codes half decoded when it fails.
  Number_Above bad;
  const bool named = First_Number_Above(job::Job().Sizes.MaxPARAM, bad);
  codes::Codewords_To_Parameters();
  if (str::FindFMT_Error_Code <= 0) return true;
  if (named) str::append_findfmt_message(" => The code " + code_text(bad.Code) + " is that of " + bad.Name);
  return false;
}

bool Check_Codes_Within_Count() {
  const job::Run_Control& c = job::Job().Control;
  const int npar = c.Refined_Parameter_Count;
  if (c.Aut || npar <= 0) return true;
  Number_Above bad;
  if (!First_Number_Above(npar, bad)) return true;
  code_error({" => The code " + code_text(bad.Code) + " of " + bad.Name + " names parameter " +
                  tavelox::textio::fmt_i(bad.Number, 0),
              " => above the number of refined parameters: " + tavelox::textio::fmt_i(npar, 0)});
  return false;
}

void Build_All_Parameter_Names(int& count) {
  count = 0;
  Reset_Names();
  const job::Job_Data& j = job::Job();
  const int nph = phase_count();
  const int npatt = pattern_count();
  const bool profile = j.Control.Cry <= 0;

  // The capacity: every name the fill below can write.
  long long capacity = 0;
  for (int p = 1; p <= nph; ++p) {
    capacity += 32LL * atom_range(p).count + std::clamp(job::Phase(p).Furth, 0, job::kPhaseSlots);
  }
  if (profile) {
    for (int q = 1; q <= npatt; ++q) capacity += 13 + background_coefficients(job::Pattern(q));
    // Every stored vector is listed, so every one is counted (also when the
    // list was augmented with -K).
    for (int p = 1; p <= nph; ++p) capacity += 3LL * vector_count(p);
    capacity += static_cast<long long>(job::kPhaseSlots) * npatt * nph;
  } else {
    capacity += 20LL * nph;
  }
  if (capacity <= 0) return;
  std::vector<FixedText<kFullNameLength>>& list = full_list();
  try {
    list.reserve(static_cast<std::size_t>(capacity));
  } catch (const std::bad_alloc&) {
    Reset_Names();
    return;
  } catch (const std::length_error&) {
    Reset_Names();
    return;
  }

  std::string buffer(kFullNameLength, ' ');
  auto add = [&](auto&& build) {
    if (static_cast<long long>(list.size()) >= capacity) return false;
    build(buffer);
    list.emplace_back(buffer);
    return true;
  };

  // The fill, in its order, over the parts of the walk; it stops when the
  // list is full.
  bool full = false;
  auto add_item = [&](const codes::Refinable_Item& item) {
    if (!full && !add([&](std::string& b) { Build_Item_Name(item.Address, b); })) full = true;
  };
  if (profile) {
    for (int q = 1; q <= npatt; ++q) {
      const int last = 13 + background_coefficients(job::Pattern(q));
      codes::For_Each_Pattern_Slot_Item(q, [&](const codes::Refinable_Item& item) {
        if (item.Address.Kind == codes::Item_Kind::Global_Slot && item.Address.Slot <= last) add_item(item);
      });
    }
  }
  int slots = 0;  // an atom of another kind lists as many as the atom named before it
  for (int p = 1; p <= nph; ++p) {
    codes::For_Each_Atom_Item(p, [&](const codes::Refinable_Item& item) {
      if (item.Address.Slot == 1) {
        const int listed = atom_slots_listed(job::Atom(item.Address.Atom).N_t, job::Phase(p).Jbt);
        if (listed >= 0) slots = listed;
      }
      if (item.Address.Slot <= slots) add_item(item);
    });
    if (profile) codes::For_Each_Vector_Item(p, add_item);
  }
  if (profile) {
    for (int q = 1; q <= npatt; ++q)
      for (int p = 1; p <= nph; ++p) codes::For_Each_Phase_Slot_Item(p, q, add_item);
  } else {
    // A job of integrated data: its slots from the scale to the last extinction parameter.
    for (int p = 1; p <= nph; ++p) codes::For_Each_Phase_Slot_Item(p, 1, job::phase_slot::kScale, job::phase_slot::kExt7, add_item);
  }
  count = static_cast<int>(list.size());
}

}  // namespace refine::names
