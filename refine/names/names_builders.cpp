// The five name builders. A name is a stem, a label or a member number, and
// the "_ph"/"_pat" suffix; numbers have no leading zeros or blanks. The stems
// come from the slot catalogue (refine/job/job_slots.h): those of atom slots
// 6..15 follow the phase's magnetic description (Isy, Hel, Jbt), those of
// phase slots the phase's treatment in the pattern (Irf, Npr, Uni,
// N_Domains, ModS, Furth, Nsp_Ref).
#include <cstdlib>
#include <string>

#include "refine/names/names_detail.h"

namespace refine::names {

namespace {

using detail::store_concatenated;
using detail::store_formatted;
using detail::valid_pattern;
using detail::valid_phase;

std::string num(int n) { return std::to_string(n); }

std::string phase_suffix(int phase) { return "_ph" + num(phase); }
std::string phase_pattern_suffix(int phase, int pattern) { return "_ph" + num(phase) + "_pat" + num(pattern); }

using job::Slot_Area;
using job::Slot_Catalogue_Row;
using job::Stem_Condition;
namespace phase_slot = job::phase_slot;
namespace global_slot = job::global_slot;

// The catalogue row of the slot; past the area's last row, that row (its
// numbering goes on: form-factor parameters of atoms, background of patterns).
const Slot_Catalogue_Row* row_of(Slot_Area area, int slot) {
  if (const Slot_Catalogue_Row* r = job::Find_Slot_Row(area, slot)) return r;
  const Slot_Catalogue_Row* last = nullptr;
  for (const Slot_Catalogue_Row& r : job::kSlotCatalogue) {
    if (r.Area == area) last = &r;
  }
  return last != nullptr && slot > last->Last ? last : nullptr;
}

// A stem with its member number written: "{n}" becomes n + (slot - first).
std::string expand(std::string_view stem, int first, int slot) {
  const std::size_t open = stem.find('{');
  const std::size_t close = stem.find('}', open);
  if (open == std::string_view::npos || close == std::string_view::npos) return std::string(stem);
  int base = 0;
  for (char c : stem.substr(open + 1, close - open - 1)) base = 10 * base + (c - '0');
  return std::string(stem.substr(0, open)) + num(base + slot - first) + std::string(stem.substr(close + 1));
}

// The conditions of the stem variants that hold for a phase in a pattern or
// for the magnetic description of an atom's phase.
struct Stem_Context {
  int Npr = 0, ModS = 0, Jbt = 0, Isy = 0, Hel = 0;
};

bool holds(Stem_Condition c, const Stem_Context& x) {
  const int ajbt = std::abs(x.Jbt);
  switch (c) {
    case Stem_Condition::kSplit: return x.Npr == 11;
    case Stem_Condition::kPseudoVoigt: return x.Npr == 5 || x.Npr == 12;
    case Stem_Condition::kPearson: return x.Npr == 6;
    case Stem_Condition::kAsymmetryLengths: return x.Npr == 7 || x.Npr == 12;
    case Stem_Condition::kShiftModes: return std::abs(x.ModS) >= 100;
    case Stem_Condition::kBasis: return x.Isy == -2;
    case Stem_Condition::kHelix: return x.Hel == 2;
    case Stem_Condition::kComponents: return x.Jbt == 1 || x.Jbt == 10;
    case Stem_Condition::kSpherical: return x.Jbt == -1 || x.Jbt == -10;
    case Stem_Condition::kConical: return x.Jbt == 5;
    case Stem_Condition::kAxial: return ajbt == 1 || ajbt == 10;
    case Stem_Condition::kRgb: return ajbt == 4;
  }
  return false;
}

// The row's stem for its pattern kind: the first variant that holds, else the stem.
std::string_view plain_stem(const Slot_Catalogue_Row& r, const Stem_Context& x) {
  for (int i = 0; i < r.Variant_Count; ++i) {
    const job::Stem_Variant& v = r.Variants[static_cast<std::size_t>(i)];
    if (holds(v.When, x)) return v.Stem;
  }
  return r.Stem;
}

// The items of a phase in a pattern that choose the stems of its slots.
struct Phase_Items {
  int Irf = 0, Npr = 0, Nsp_Ref = 0, Uni = 0, N_Domains = 0, ModS = 0, Furth = 0;
};

Phase_Items phase_items(int phase, int pattern) {
  Phase_Items it;
  if (valid_pattern(pattern)) it.Uni = job::Pattern(pattern).Uni;
  if (valid_phase(phase)) {
    it.N_Domains = job::Phase(phase).N_Domains;
    it.Furth = job::Phase(phase).Furth;
    it.ModS = job::Microstructure(phase).ModS;
    if (valid_pattern(pattern)) {
      const job::Phase_Pattern_Control& pp = job::Phase_Pattern(phase, pattern);
      it.Irf = pp.Irf;
      it.Npr = pp.Npr;
      it.Nsp_Ref = pp.Nsp_Ref;
    }
  }
  return it;
}

// The stem of a phase slot of the catalogue: integrated intensities (Irf 4,
// with magnetic domains their own column) and time of flight (Uni 1) take
// their column where it differs, in the row's order, then the variants.
std::string_view phase_stem(const Slot_Catalogue_Row& r, const Phase_Items& it) {
  const bool ii = it.Irf == 4 && r.Stem_II != job::kSameStem;
  const bool tof = it.Uni == 1 && r.Stem_Tof != job::kSameStem;
  const bool energy = it.Uni == 2 && r.Stem_Energy != job::kSameStem;
  const std::string_view ii_stem =
      it.N_Domains != 0 && r.Stem_II_Domain != job::kSameStem ? r.Stem_II_Domain : r.Stem_II;
  if (tof && (r.Tof_First || !ii)) return r.Stem_Tof;
  if (ii) return ii_stem;
  if (energy) return r.Stem_Energy;
  return plain_stem(r, Stem_Context{it.Npr, it.ModS, 0, 0, 0});
}

// The stem of a global slot: Uni 0 the stem, Uni 2 the energy column, any
// other kind the time-of-flight column (where they differ).
std::string_view global_stem(const Slot_Catalogue_Row& r, int uni) {
  if (uni == 2 && r.Stem_Energy != job::kSameStem) return r.Stem_Energy;
  if (uni != 0 && uni != 2 && r.Stem_Tof != job::kSameStem) return r.Stem_Tof;
  return r.Stem;
}

// The per-reflection stems as the builder writes them.
constexpr std::array<std::string_view, 5> kReflectionStems = {"DHG2_ref", "DHLo_ref", "Shft_ref", "DUS1_ref",
                                                              "DYG2_ref"};

}  // namespace

void Atom_Parameter_Names(int atom, int slot, int phase, std::string& name) {
  std::fill(name.begin(), name.end(), ' ');
  if (slot <= 0) return;
  std::string_view label;
  if (detail::valid_atom(atom)) label = job::Atom(atom).Label.trimmed();
  int jbt = 0, isy = 0, hel = 0;
  if (valid_phase(phase)) {
    const job::Phase_Control& pc = job::Phase(phase);
    jbt = pc.Jbt;
    isy = pc.Isy;
    hel = pc.Hel;
  }
  const Slot_Catalogue_Row* r = row_of(Slot_Area::kAtom, slot);
  std::string text = r != nullptr ? expand(plain_stem(*r, Stem_Context{0, 0, jbt, isy, hel}), r->First, slot) : "";
  text += label;
  text += phase_suffix(phase);
  store_formatted(name, text);
}

void Propagation_Vector_Parameter_Names(int phase, int vector, int component, std::string& name) {
  static constexpr std::array<std::string_view, 3> stems = {"Kx_", "Ky_", "Kz_"};
  const std::string_view stem =
      component >= 1 && component <= 3 ? stems[static_cast<std::size_t>(component - 1)] : "PVK_unknown";
  store_formatted(name, std::string(stem) + num(vector) + phase_suffix(phase));
}

void Magnetic_Domain_Parameter_Names(int phase, int item, int domain, std::string& name) {
  const std::string_view stem = item == 1 ? "Pop_MagD_" : item == 2 ? "Pop_Chir_MagD_" : "PMagD_unknown";
  store_formatted(name, std::string(stem) + num(domain) + phase_suffix(phase));
}

void Pattern_Parameter_Names(int slot, int pattern, std::string& name) {
  std::fill(name.begin(), name.end(), ' ');
  const std::string pat = "_pat" + num(pattern);
  const job::Pattern_Control* pc = valid_pattern(pattern) ? &job::Pattern(pattern) : nullptr;
  const int uni = pc != nullptr ? pc->Uni : 0;
  if (uni == 10) {
    // The slots between efficiency and spectrum hold nothing: the absorption
    // coefficients have a block of their own (Laue_Absorption_Parameter_Names).
    if (slot <= 0 || (slot > global_slot::kLaueEfficiencyLast && slot < global_slot::kLaueSpectrumFirst)) return;
    const std::string text = slot <= global_slot::kLaueEfficiencyLast
                                 ? "Laue_DEff_" + num(slot)
                                 : "Laue_flux_" + num(slot - global_slot::kLaueSpectrumFirst + 1);
    store_formatted(name, text + pat);
    return;
  }
  const Slot_Catalogue_Row* r = slot > 0 ? row_of(Slot_Area::kGlobal, slot) : nullptr;
  if (r == nullptr) {
    store_formatted(name, "GLB_unknown" + pat);
    return;
  }
  store_formatted(name, expand(global_stem(*r, uni), r->First, slot) + pat);
}

void Laue_Absorption_Parameter_Names(int slot, int pattern, std::string& name) {
  std::fill(name.begin(), name.end(), ' ');
  if (slot <= 0) return;
  store_formatted(name, "Laue_Abs_" + num(slot) + "_pat" + num(pattern));
}

void Phase_Parameter_Names(int phase, int slot, int pattern, std::string& name) {
  std::fill(name.begin(), name.end(), ' ');
  const std::string suffix = phase_pattern_suffix(phase, pattern);
  if (slot <= 0) {
    store_formatted(name, "PAR_unknown" + suffix);
    return;
  }
  const Phase_Items it = phase_items(phase, pattern);
  if (slot < phase_slot::kFurtherFirst) {
    const Slot_Catalogue_Row* r = job::Find_Slot_Row(Slot_Area::kPhase, slot);
    if (r == nullptr) return;
    const std::string_view stem = phase_stem(*r, it);
    if (stem == job::kBlankStem) return;
    const std::string text = expand(stem, r->First, slot) + suffix;
    if (r->Plain_Cut) {
      store_concatenated(name, text);
    } else {
      store_formatted(name, text);
    }
    return;
  }
  const int furth = std::clamp(it.Furth, 0, 1 << 24);
  const int before_further = phase_slot::kFurtherFirst - 1;
  if (slot <= before_further + furth) {
    store_concatenated(name, std::string(detail::further_name(phase, slot - before_further)) + suffix);
    return;
  }
  const int k = slot - (before_further + furth);
  if (it.Nsp_Ref >= 1 && k >= 1) {
    const int r = (k - 1) / 5 + 1;
    const int position = k - 5 * (r - 1);
    store_formatted(name, std::string(kReflectionStems[static_cast<std::size_t>(position - 1)]) + num(r) + suffix);
  }
}

}  // namespace refine::names
