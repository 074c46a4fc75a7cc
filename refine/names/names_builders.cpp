// The five name builders. A name is a stem, a label or a member number, and
// the "_ph"/"_pat" suffix; numbers have no leading zeros or blanks. The stems
// of atom slots 6..15 follow the phase's magnetic description (Isy, Hel,
// Jbt), those of phase slots the phase's treatment in the pattern (Irf, Npr,
// Uni, N_Domains, ModS, Furth, Nsp_Ref).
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

// Stem of atom slots 1..18: decision lists on Isy, Hel and Jbt.
std::string_view atom_stem(int slot, int jbt, int isy, int hel) {
  const bool basis = isy == -2;
  const bool helix = hel == 2;
  const bool components = jbt == 1 || jbt == 10;
  const bool spherical = jbt == -1 || jbt == -10;
  const bool conical = jbt == 5;
  const int ajbt = std::abs(jbt);
  switch (slot) {
    case 1: return "X_";
    case 2: return "Y_";
    case 3: return "Z_";
    case 4: return "Biso_";
    case 5: return "Occ_";
    case 6: return basis ? "C1_" : helix ? "Mr_" : components ? "Rx_" : "Rmom_";
    case 7: return basis ? "C2_" : helix ? "Mi_" : components ? "Ry_" : (spherical || conical) ? "RPhi_" : "ThRGB_";
    case 8:
      return basis        ? "C3_"
             : helix      ? "HChi_"
             : components ? "Rz_"
             : spherical  ? "RThet_"
             : conical    ? "Mphas_"
                          : "PhRGB_";
    case 9:
      return basis ? "C4_" : helix ? "HPhi_" : components ? "Ix_" : spherical ? "Imon_" : conical ? "PhCon_" : "Dm_In_";
    case 10:
      return basis        ? "C5_"
             : helix      ? "HThet_"
             : components ? "Iy_"
             : spherical  ? "IPhi_"
             : conical    ? "ThCon_"
                          : "TheIn_";
    case 11: return basis ? "C6_" : components ? "Iz_" : spherical ? "IThet_" : "PhiIn_";  // Hel not tested
    case 12: return (ajbt == 1 || ajbt == 10) ? "Mphas_" : "X_RGB_";
    case 13: return basis ? "C7_" : ajbt == 4 ? "Y_RGB_" : "bet11_";
    case 14: return basis ? "C8_" : ajbt == 4 ? "Z_RGB_" : "bet22_";
    case 15: return basis ? "C9_" : ajbt == 4 ? "ChRGB_" : "bet33_";
    case 16: return "bet12_";
    case 17: return "bet13_";
    default: return "bet23_";
  }
}

// Global slots 1..13 of a pattern in angle (Uni 0) and of the others.
constexpr std::array<std::string_view, 13> kPatternStemsAngle = {
    "Zero",   "SyCos",  "SySin",   "Ztherm",  "Dtt1t",    "Dtt2t",     "Xcross",
    "Wcross", "Lambda", "P0_mabs", "Cp_mabs", "Tau_mabs", "Lambda_rat"};
constexpr std::array<std::string_view, 13> kPatternStemsOther = {
    "Zero",   "Dtt1",       "Dtt2",    "Ztherm",  "Dtt1t",    "Dtt2t",     "Xcross",
    "Wcross", "TOF_2Theta", "P0_mabs", "Cp_mabs", "Tau_mabs", "Lambda_rat"};

// The per-reflection stems as the builder writes them.
constexpr std::array<std::string_view, 5> kReflectionStems = {"DHG2_ref", "DHLo_ref", "Shft_ref", "DUS1_ref",
                                                              "DYG2_ref"};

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

// Stem and member number of phase slots 1..63 ("" for a blank name; member
// 0 for none).
struct Stem {
  std::string_view text;
  int member = 0;
};

Stem profile_stem(int slot, const Phase_Items& it) {
  const bool ii = it.Irf == 4;
  const bool dom = it.N_Domains != 0;
  const bool tof = it.Uni == 1;
  // The scale-factor or domain-fraction column of integrated intensities.
  auto scale_or_domain = [&](int scale_n, int domain_n) -> Stem {
    return dom ? Stem{"Dom_x", domain_n} : Stem{"Scale", scale_n};
  };
  if (slot >= 6 && slot <= 11) {
    static constexpr std::array<std::string_view, 6> cell = {"Cell_A", "Cell_B", "Cell_C",
                                                             "Cell_D", "Cell_E", "Cell_F"};
    return {cell[static_cast<std::size_t>(slot - 6)]};
  }
  if (slot >= 20 && slot <= 32) {
    if (ii) return scale_or_domain(slot - 13, slot - 14);
    return {"Strain", slot - 17};
  }
  if (slot >= 43 && slot <= 45) {
    static constexpr std::array<std::string_view, 3> lam2 = {"U-Lam2", "V-Lam2", "W-Lam2"};
    return {lam2[static_cast<std::size_t>(slot - 43)]};
  }
  if (slot >= 52 && slot <= 59) return {"Size", slot - 50};
  if (slot >= 60 && slot <= 63) {
    static constexpr std::array<std::string_view, 4> t = {"Alph0t", "Beta0t", "Alph1t", "Beta1t"};
    return {t[static_cast<std::size_t>(slot - 60)]};
  }
  const bool left = it.Npr == 11;
  switch (slot) {
    case 1: return ii ? (dom ? Stem{"Scale"} : Stem{"Scale", 1}) : Stem{"Scale"};
    case 2: return ii ? (dom ? Stem{"Dom_x", 1} : Stem{"Scale", 2}) : Stem{"Bover"};
    case 3: return ii ? scale_or_domain(3, 2) : tof ? Stem{"Sig-2"} : Stem{left ? "U-left" : "U-Cagl"};
    case 4: return ii ? scale_or_domain(4, 3) : tof ? Stem{"Sig-1"} : Stem{left ? "V-left" : "V-Cagl"};
    case 5: return ii ? scale_or_domain(5, 4) : tof ? Stem{"Sig-0"} : Stem{left ? "W-left" : "W-Cagl"};
    case 12: return ii ? scale_or_domain(6, 5) : Stem{"Or1"};
    case 13: return ii ? Stem{"Ext", 1} : Stem{"Or2"};
    case 14: return ii ? Stem{"Ext", 2} : tof ? Stem{"Alpha0"} : Stem{"Asym1"};
    case 15: return ii ? Stem{"Ext", 3} : tof ? Stem{"XTOF"} : Stem{left ? "X-left" : "X-tan"};
    case 16: return ii ? Stem{"Ext", 4} : tof ? Stem{"YTOF"} : Stem{left ? "Y-left" : "Y-cos"};
    case 17:
      if (ii) return {"Ext", 5};
      if (tof) return {"ExtTOF"};
      if (it.Npr == 5 || it.Npr == 12) return {"EtaPV"};
      if (it.Npr == 6) return {"MPears"};
      return {};
    case 18: return ii ? Stem{"Ext", 6} : Stem{"Strain", 1};
    case 19: return ii ? Stem{"Ext", 7} : Stem{"Strain", 2};
    case 33: return ii ? scale_or_domain(20, 19) : Stem{"LorStr"};
    case 34: return ii ? scale_or_domain(21, 20) : tof ? Stem{"Z1"} : Stem{"G-Size"};
    case 35:  // the time-of-flight test comes first here
      return tof ? Stem{"Beta0"} : ii ? Stem{"x-Lamb1_2"} : Stem{"Asym2"};
    case 36: return ii ? scale_or_domain(22, 21) : tof ? Stem{"Alpha1"} : Stem{"Asym3"};
    case 37: return ii ? scale_or_domain(23, 22) : tof ? Stem{"Beta1"} : Stem{"Asym4"};
    case 38: return ii ? scale_or_domain(24, 23) : Stem{"Shift", 1};
    case 39: return ii ? Stem{"Chir_frac"} : Stem{"Shift", 2};
    case 40: return ii ? Stem{} : Stem{"Shift", 3};
    case 41: return tof ? Stem{"TOF_Abs1"} : (it.Npr == 7 || it.Npr == 12) ? Stem{"SL_asym"} : Stem{"Shp1"};
    case 42: return tof ? Stem{"TOF_Abs2"} : (it.Npr == 7 || it.Npr == 12) ? Stem{"DL_asym"} : Stem{"Shp2"};
    case 46: return tof ? Stem{"Gam-2"} : Stem{"U-Rght"};
    case 47: return tof ? Stem{"Gam-1"} : Stem{"V-Rght"};
    case 48: return tof ? Stem{"Gam-0"} : Stem{"W-Rght"};
    case 49: return tof ? Stem{"LStr"} : Stem{"EtaRght0"};
    case 50: return tof ? Stem{"LSiz"} : Stem{"X-Rght"};
    case 51: return tof ? Stem{"Z0"} : Stem{"L-Size"};
    default: return {};
  }
}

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
  std::string text;
  if (slot <= 18) {
    text = std::string(atom_stem(slot, jbt, isy, hel));
  } else {
    text = "FF" + num(slot - 18) + "_";
  }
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
    // Slots 13..40 hold nothing: the absorption coefficients have a block of
    // their own (Laue_Absorption_Parameter_Names).
    if (slot <= 0 || (slot > 12 && slot <= 40)) return;
    const std::string text = slot <= 12 ? "Laue_DEff_" + num(slot) : "Laue_flux_" + num(slot - 40);
    store_formatted(name, text + pat);
    return;
  }
  if (slot <= 0) {
    store_formatted(name, "GLB_unknown" + pat);
    return;
  }
  if (slot <= 13) {
    const auto& stems = uni == 0 ? kPatternStemsAngle : kPatternStemsOther;
    store_formatted(name, std::string(stems[static_cast<std::size_t>(slot - 1)]) + pat);
    return;
  }
  store_formatted(name, "Bck_" + num(slot - 14) + pat);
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
  if (slot <= 63) {
    const Stem s = profile_stem(slot, it);
    if (s.text.empty()) return;
    std::string text(s.text);
    if (s.member != 0) text += num(s.member);
    store_formatted(name, text + suffix);
    return;
  }
  if (slot <= 84) {
    if (std::abs(it.ModS) >= 100) {
      store_formatted(name, (slot <= 69 ? "D2_Shf" + num(slot - 63) : "D4_Shf" + num(slot - 69)) + suffix);
    } else {
      store_formatted(name, "Shf" + num(slot - 63) + suffix);
    }
    return;
  }
  if (slot <= 94) {
    const int m = slot - 84;
    store_formatted(name, (m % 2 == 1 ? "PO_MDol_" + num((m + 1) / 2) : "PO_Frac_" + num(m / 2)) + suffix);
    return;
  }
  if (slot <= 97) {
    static constexpr std::array<std::string_view, 3> zero = {"phZero", "phSyCos", "phSySin"};
    store_concatenated(name, std::string(zero[static_cast<std::size_t>(slot - 95)]) + suffix);
    return;
  }
  const int furth = std::clamp(it.Furth, 0, 1 << 24);
  if (slot <= 97 + furth) {
    store_concatenated(name, std::string(detail::further_name(phase, slot - 97)) + suffix);
    return;
  }
  const int k = slot - (97 + furth);
  if (it.Nsp_Ref >= 1 && k >= 1) {
    const int r = (k - 1) / 5 + 1;
    const int position = k - 5 * (r - 1);
    store_formatted(name, std::string(kReflectionStems[static_cast<std::size_t>(position - 1)]) + num(r) + suffix);
  }
}

}  // namespace refine::names
