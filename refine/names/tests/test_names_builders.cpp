// The name builders against the example names of the naming scheme: atom,
// propagation-vector, magnetic-domain, pattern and phase names, the " ..?"
// rule, concatenated names cut at the buffer, and blank names.
#include <cctype>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "refine/names/tests/test_names_support.h"

namespace refine::names::test {
namespace {

using job::Pattern;
using job::Phase;
using job::Phase_Pattern;

// Each case of the table holds two deferred steps and the text they should give: setup writes job
// fields that a builder looks at, and build calls that builder on a buffer. Small factories such
// as atom, ph and profile make these steps as lambdas, so building the table leaves the job
// untouched. The parameterised test runs setup, hands build a buffer of the case's length, and
// compares the result without its trailing blanks. The job data are the link between the two
// steps, which is why setup has to run first.
struct Builder_Case {
  const char* id;
  std::function<void()> setup;
  std::function<void(std::string&)> build;
  std::string expected;  // without trailing blanks; "" for a blank name
  // The length decides where a name is cut. "Pop_Chir_MagD_12_ph9" has 20 characters and fits the
  // default; with phase 10 it has 21, so the first 16 are kept and " ..?" fills the last four.
  std::size_t buffer = kNameLength;
};
// GoogleTest finds this function through the type of the parameter and prints the id; without it a
// failing case would be shown as the raw bytes of the struct.
void PrintTo(const Builder_Case& c, std::ostream* os) { *os << c.id; }

// The lambda copies the numbers, because it runs long after this call has returned. Slots above 18
// are form-factor numbers counted from 19: slot 19 gives FF1 and slot 65 gives FF47. An atom index
// outside the data leaves the label empty, so 9999 with slot 1 expects "X__ph1".
std::function<void(std::string&)> atom(int g, int slot, int phase) {
  return [=](std::string& b) { Atom_Parameter_Names(g, slot, phase, b); };
}
// The phase comes first here, then the vector, then the component, where 1, 2 and 3 stand for Kx,
// Ky and Kz. Component 4 expects the fallback stem with the vector number still attached:
// "PVK_unknown2_ph1".
std::function<void(std::string&)> vec(int phase, int v, int c) {
  return [=](std::string& b) { Propagation_Vector_Parameter_Names(phase, v, c, b); };
}
// Item 1 is the population and item 2 the chiral one, so dom(2, 2, 3) expects
// "Pop_Chir_MagD_3_ph2". Another item, such as 3, falls back to "PMagD_unknown".
std::function<void(std::string&)> dom(int phase, int item, int d) {
  return [=](std::string& b) { Magnetic_Domain_Parameter_Names(phase, item, d, b); };
}
// From slot 14 on, the background index is the slot minus 14 in a pattern that is not Laue: 14
// gives Bck_0 and 300 gives Bck_286. In a Laue pattern the flux terms start at slot 41, so 45
// gives Laue_flux_5. Slots 0 and -2 expect "GLB_unknown" outside Laue patterns, while Laue slot 0
// expects a blank name.
std::function<void(std::string&)> pat(int slot, int pattern) {
  return [=](std::string& b) { Pattern_Parameter_Names(slot, pattern, b); };
}
// The slot counts from 1 inside the absorption block and appears unchanged in the name: labs(23,
// 2) expects "Laue_Abs_23_pat2", and slot 0 expects a blank name.
std::function<void(std::string&)> labs(int slot, int pattern) {
  return [=](std::string& b) { Laue_Absorption_Parameter_Names(slot, pattern, b); };
}
// The order is phase, slot, pattern, unlike atom, which takes the phase last. Preferred
// orientation uses slots in pairs: 85 is PO_MDol_1, 88 is PO_Frac_2 and 89 is PO_MDol_3. Phase and
// pattern numbers outside the job are still written out, as in "U-Cagl_ph99_pat-5".
std::function<void(std::string&)> ph(int phase, int slot, int pattern) {
  return [=](std::string& b) { Phase_Parameter_Names(phase, slot, pattern, b); };
}

// Phase p described by (Jbt, Isy, Hel), with atom 1 (or its first atom g) labelled.
std::function<void()> atoms(int p, int jbt, int isy, int hel, int g, const char* label) {
  // The lambda copies the pointer and not the text, so label must outlive the table; the string
  // literals used here do.
  return [=] {
    // Jbt, Isy and Hel together choose the stem of the magnetic slots. Slot 6 is Rmom for Jbt 0,
    // Rx for Jbt 1, Mr for Jbt 1 with Hel 2, and C1 once Isy is -2, even when Hel is 2 as well.
    Phase(p).Jbt = jbt;
    Phase(p).Isy = isy;
    Phase(p).Hel = hel;
    add_atom(g, label);
  };
}
// Called in the table as fe1(), since it returns the setup function, whereas nothing is itself the
// setup and is passed without parentheses.
std::function<void()> fe1() { return atoms(1, 0, 0, 0, 1, "Fe1"); }
// With this setup the expected name rests on the arguments of the builder and on what the job
// holds when the test runs.
void nothing() {}

// Phase p in pattern q: Irf, Npr, Uni, N_Domains, ModS, Furth, Nsp_Ref.
std::function<void()> profile(int p, int q, int irf, int npr, int uni, int ndom = 0, int mods = 0, int furth = 0,
                              int nsp = 0) {
  // The fields have different owners: Irf, Npr and Nsp_Ref belong to the phase in one pattern, Uni
  // to the whole pattern, and N_Domains, ModS and Furth to the phase. The defaults are written
  // too, so a case that leaves them out sets them to 0.
  return [=] {
    Phase_Pattern(p, q).Irf = irf;
    // Npr decides what several slots mean. Slot 17 is EtaPV for 5 and 12, MPears for 6, and blank
    // for 7 and 11.
    Phase_Pattern(p, q).Npr = npr;
    // Uni 1 turns slot 3 from U-Cagl into Sig-2, while Uni 2 keeps the angle names.
    Pattern(q).Uni = uni;
    // Matters for the integrated-intensity cases with Irf 4: slot 1 is Scale1 without domains, but
    // Scale with three of them, and slot 2 is then Dom_x1.
    Phase(p).N_Domains = ndom;
    // Selects the names of the shift slots from 64 on: slot 70 is D4_Shf1 for ModS -101 and Shf7
    // for ModS 2.
    job::Microstructure(p).ModS = mods;
    Phase(p).Furth = furth;
    Phase_Pattern(p, q).Nsp_Ref = nsp;
  };
}
// Two further parameters take slots 98 and 99, so the five slots of each reflection start at 100:
// DHG2_ref1 is 100, DYG2_ref1 is 104 and DHG2_ref2 is 105. With nsp 0, slot 100 expects a blank
// name.
std::function<void()> mix_and_ratio(int nsp) {
  return [=] {
    // The second pair of parentheses runs the setup that profile returns; without it the function
    // would be made and dropped, and no field would be set.
    profile(1, 1, 0, 7, 0, 0, 0, 2, nsp)();
    // Entry 0 names slot 98 and entry 1 names slot 99.
    Phase(1).Form_Factor_Names[0] = "Mix";
    Phase(1).Form_Factor_Names[1] = "Occ_ratio";
  };
}
// Sets pattern 1 to Uni 10, the value under which the cases expect Laue names. Slot 2 is then
// Laue_DEff_2 where other patterns have SyCos or Dtt1.
std::function<void()> laue(int abs_model, int spectrum) {
  return [=] {
    Pattern(1).Uni = 10;
    Pattern(1).Abs_Model = abs_model;
    Pattern(1).Inc_Spect = spectrum;
  };
}
// Enough for pattern slots whose stem depends on Uni alone: slot 2 changes from SyCos to Dtt1 for
// Uni 1 and 2, and slot 9 from Lambda to TOF_2Theta for Uni 1.
std::function<void()> uni(int q, int u) {
  return [=] { Pattern(q).Uni = u; };
}

// The entries follow the field order of Builder_Case, and the last field may be left out for the
// default buffer. Ids must stay distinct, because the test names are made from them.
std::vector<Builder_Case> cases() {
  return {
      // Atoms.
      {"X_Fe1_ph1", fe1(), atom(1, 1, 1), "X_Fe1_ph1"},
      {"X_Fe1_ph12", atoms(12, 0, 0, 0, 1, "Fe1"), atom(1, 1, 12), "X_Fe1_ph12"},
      {"Occ_LabelWithTrailingBlanks", atoms(1, 0, 0, 0, 1, "O1    "), atom(1, 5, 1), "Occ_O1_ph1"},
      {"Biso_O2_ph3", atoms(3, 0, 0, 0, 4, "O2"), atom(4, 4, 3), "Biso_O2_ph3"},
      {"LeadingBlankOfLabelKept", atoms(1, 0, 0, 0, 1, " O1"), atom(1, 2, 1), "Y_ O1_ph1"},
      {"Conical_Slot7_RPhi", atoms(1, 5, 0, 0, 1, "Mn1"), atom(1, 7, 1), "RPhi_Mn1_ph1"},
      {"Conical_Slot8_Mphas", atoms(1, 5, 0, 0, 1, "Mn1"), atom(1, 8, 1), "Mphas_Mn1_ph1"},
      {"Conical_Slot9_PhCon", atoms(1, 5, 0, 0, 1, "Mn1"), atom(1, 9, 1), "PhCon_Mn1_ph1"},
      {"Conical_Slot12_X_RGB", atoms(1, 5, 0, 0, 1, "Mn1"), atom(1, 12, 1), "X_RGB_Mn1_ph1"},
      {"JbtMinus10_Slot12_Mphas", atoms(1, -10, 0, 0, 1, "Mn1"), atom(1, 12, 1), "Mphas_Mn1_ph1"},
      {"JbtMinus1_Slot6_Rmom", atoms(1, -1, 0, 0, 1, "Mn1"), atom(1, 6, 1), "Rmom_Mn1_ph1"},
      {"Jbt0_Slot6_Rmom", atoms(1, 0, 0, 0, 1, "Mn1"), atom(1, 6, 1), "Rmom_Mn1_ph1"},
      {"Components_Slot6_Rx", atoms(1, 1, 0, 0, 1, "Mn1"), atom(1, 6, 1), "Rx_Mn1_ph1"},
      {"Components_Slot11_Iz", atoms(1, 10, 0, 0, 1, "Mn1"), atom(1, 11, 1), "Iz_Mn1_ph1"},
      {"BasisBeforeHelix_C1", atoms(1, 1, -2, 2, 1, "Mn1"), atom(1, 6, 1), "C1_Mn1_ph1"},
      {"BasisBeforeHelix_C6", atoms(1, 1, -2, 2, 1, "Mn1"), atom(1, 11, 1), "C6_Mn1_ph1"},
      {"Basis_Slot13_C7", atoms(1, 1, -2, 0, 1, "Mn1"), atom(1, 13, 1), "C7_Mn1_ph1"},
      {"Helix_Slot6_Mr", atoms(1, 1, 0, 2, 1, "Mn1"), atom(1, 6, 1), "Mr_Mn1_ph1"},
      {"Helix_Slot10_HThet", atoms(1, 1, 0, 2, 1, "Mn1"), atom(1, 10, 1), "HThet_Mn1_ph1"},
      {"HelixSpherical_Slot11_IThet", atoms(1, -1, 0, 2, 1, "Mn1"), atom(1, 11, 1), "IThet_Mn1_ph1"},
      {"RigidBody_Slot7_ThRGB", atoms(1, 4, 0, 0, 1, "Ri1"), atom(1, 7, 1), "ThRGB_Ri1_ph1"},
      {"RigidBody_Slot13_Y_RGB", atoms(1, -4, 0, 0, 1, "Ri1"), atom(1, 13, 1), "Y_RGB_Ri1_ph1"},
      {"RigidBody_Slot15_ChRGB", atoms(1, 4, 0, 0, 1, "Ri1"), atom(1, 15, 1), "ChRGB_Ri1_ph1"},
      {"Slot18_bet23", fe1(), atom(1, 18, 1), "bet23_Fe1_ph1"},
      {"FF1", fe1(), atom(1, 19, 1), "FF1_Fe1_ph1"},
      {"FF9", fe1(), atom(1, 27, 1), "FF9_Fe1_ph1"},
      {"FF10", fe1(), atom(1, 28, 1), "FF10_Fe1_ph1"},
      {"FF12_Ni1_ph2", atoms(2, 0, 0, 0, 3, "Ni1"), atom(3, 30, 2), "FF12_Ni1_ph2"},
      {"FF46", fe1(), atom(1, 64, 1), "FF46_Fe1_ph1"},
      {"FF47_BeyondSlot64", fe1(), atom(1, 65, 1), "FF47_Fe1_ph1"},
      {"AtomSlot0_Blank", fe1(), atom(1, 0, 1), ""},
      {"AtomIndexOutsideAtomData", nothing, atom(9999, 1, 1), "X__ph1"},
      // Propagation vectors.
      {"Ky_2_ph1", nothing, vec(1, 2, 2), "Ky_2_ph1"},
      {"Kz_10_ph1", nothing, vec(1, 10, 3), "Kz_10_ph1"},
      {"Kx_1_ph16", nothing, vec(16, 1, 1), "Kx_1_ph16"},
      {"PVK_unknown", nothing, vec(1, 2, 4), "PVK_unknown2_ph1"},
      // Magnetic domains.
      {"Pop_MagD_3_ph2", nothing, dom(2, 1, 3), "Pop_MagD_3_ph2"},
      {"Pop_Chir_MagD_3_ph2", nothing, dom(2, 2, 3), "Pop_Chir_MagD_3_ph2"},
      {"Pop_Chir_MagD_12_ph9_FitsExactly", nothing, dom(9, 2, 12), "Pop_Chir_MagD_12_ph9"},
      {"Pop_Chir_MagD_12_ph10_Overflows", nothing, dom(10, 2, 12), "Pop_Chir_MagD_12 ..?"},
      {"Pop_Chir_MagD_12_ph10_FitsThirty", nothing, dom(10, 2, 12), "Pop_Chir_MagD_12_ph10", kFullNameLength},
      {"PMagD_unknown", nothing, dom(2, 3, 3), "PMagD_unknown3_ph2"},
      // Patterns.
      {"Zero_pat1", nothing, pat(1, 1), "Zero_pat1"},
      {"Zero_pat10", nothing, pat(1, 10), "Zero_pat10"},
      {"SyCos_pat1", nothing, pat(2, 1), "SyCos_pat1"},
      {"Dtt1_pat1_Uni1", uni(1, 1), pat(2, 1), "Dtt1_pat1"},
      {"Dtt1_pat12_Uni2", uni(12, 2), pat(2, 12), "Dtt1_pat12"},
      {"Lambda_pat1", nothing, pat(9, 1), "Lambda_pat1"},
      {"TOF_2Theta_pat1", uni(1, 1), pat(9, 1), "TOF_2Theta_pat1"},
      {"Lambda_rat_pat2", nothing, pat(13, 2), "Lambda_rat_pat2"},
      {"Bck_0_pat1", nothing, pat(14, 1), "Bck_0_pat1"},
      {"Bck_9_pat1", nothing, pat(23, 1), "Bck_9_pat1"},
      {"Bck_10_pat1", nothing, pat(24, 1), "Bck_10_pat1"},
      {"Bck_100_pat1", nothing, pat(114, 1), "Bck_100_pat1"},
      {"Bck_286_pat80", nothing, pat(300, 80), "Bck_286_pat80"},
      {"GLB_unknown_pat1", nothing, pat(0, 1), "GLB_unknown_pat1"},
      {"GLB_unknown_pat3", nothing, pat(-2, 3), "GLB_unknown_pat3"},
      {"Laue_DEff_2", laue(0, 0), pat(2, 1), "Laue_DEff_2_pat1"},
      {"Laue_DEff_5", laue(0, 0), pat(5, 1), "Laue_DEff_5_pat1"},
      {"Laue_DEff_12_NotAbs0", laue(0, 0), pat(12, 1), "Laue_DEff_12_pat1"},
      // The absorption coefficients have a block of their own: global slots
      // 13..40 of a Laue pattern hold nothing, 41.. are always the spectrum.
      {"LaueSlot13_Blank", laue(1, 1), pat(13, 1), ""},
      {"LaueSlot40_Blank", laue(1, 1), pat(40, 1), ""},
      {"Laue_flux_5_FixedSpectrum", laue(1, 2), pat(45, 1), "Laue_flux_5_pat1"},
      {"Laue_Abs_1", laue(1, 1), labs(1, 1), "Laue_Abs_1_pat1"},
      {"Laue_Abs_23_pat2", laue(1, 1), labs(23, 2), "Laue_Abs_23_pat2"},
      {"Laue_Abs_40", laue(1, 0), labs(40, 1), "Laue_Abs_40_pat1"},
      {"LaueAbs0_Blank", laue(1, 0), labs(0, 1), ""},
      {"Laue_flux_5_ChebychevSpectrum", laue(1, 1), pat(45, 1), "Laue_flux_5_pat1"},
      {"Laue_flux_1", laue(0, 1), pat(41, 1), "Laue_flux_1_pat1"},
      {"Laue_flux_100", laue(0, 1), pat(140, 1), "Laue_flux_100_pat1"},
      {"LaueSlot0_Blank", laue(0, 0), pat(0, 1), ""},
      // Phases, 2theta pattern, pseudo-Voigt with asymmetry (Npr 7).
      {"Scale_ph1_pat1", profile(1, 1, 0, 7, 0), ph(1, 1, 1), "Scale_ph1_pat1"},
      {"Scale_ph1_pat2", profile(1, 2, 0, 7, 0), ph(1, 1, 2), "Scale_ph1_pat2"},
      {"Npr7_U-Cagl", profile(1, 1, 0, 7, 0), ph(1, 3, 1), "U-Cagl_ph1_pat1"},
      {"Npr7_X-tan", profile(1, 1, 0, 7, 0), ph(1, 15, 1), "X-tan_ph1_pat1"},
      {"Npr7_Slot17_Blank", profile(1, 1, 0, 7, 0), ph(1, 17, 1), ""},
      {"Npr7_SL_asym", profile(1, 1, 0, 7, 0), ph(1, 41, 1), "SL_asym_ph1_pat1"},
      {"Npr7_U-Rght", profile(1, 1, 0, 7, 0), ph(1, 46, 1), "U-Rght_ph1_pat1"},
      {"Npr11_U-left", profile(1, 1, 0, 11, 0), ph(1, 3, 1), "U-left_ph1_pat1"},
      {"Npr11_U-Rght", profile(1, 1, 0, 11, 0), ph(1, 46, 1), "U-Rght_ph1_pat1"},
      {"Npr11_Slot17_Blank", profile(1, 1, 0, 11, 0), ph(1, 17, 1), ""},
      {"Npr5_EtaPV", profile(1, 1, 0, 5, 0), ph(1, 17, 1), "EtaPV_ph1_pat1"},
      {"Npr6_MPears", profile(1, 1, 0, 6, 0), ph(1, 17, 1), "MPears_ph1_pat1"},
      {"Npr12_EtaPV", profile(1, 1, 0, 12, 0), ph(1, 17, 1), "EtaPV_ph1_pat1"},
      {"Npr12_SL_asym", profile(1, 1, 0, 12, 0), ph(1, 41, 1), "SL_asym_ph1_pat1"},
      {"Npr5_Shp1", profile(1, 1, 0, 5, 0), ph(1, 41, 1), "Shp1_ph1_pat1"},
      {"Cell_D", profile(1, 1, 0, 7, 0), ph(1, 9, 1), "Cell_D_ph1_pat1"},
      {"Strain5", profile(1, 1, 0, 7, 0), ph(1, 22, 1), "Strain5_ph1_pat1"},
      {"Size9", profile(1, 1, 0, 7, 0), ph(1, 59, 1), "Size9_ph1_pat1"},
      {"Shift3", profile(1, 1, 0, 7, 0), ph(1, 40, 1), "Shift3_ph1_pat1"},
      {"PhaseSuffixTwoDigits", profile(16, 80, 0, 7, 0), ph(16, 34, 80), "G-Size_ph16_pat80"},
      // Time of flight, phase 2, pattern 3.
      {"Tof_Sig-2", profile(2, 3, 0, 9, 1), ph(2, 3, 3), "Sig-2_ph2_pat3"},
      {"Tof_Alpha0", profile(2, 3, 0, 9, 1), ph(2, 14, 3), "Alpha0_ph2_pat3"},
      {"Tof_ExtTOF", profile(2, 3, 0, 9, 1), ph(2, 17, 3), "ExtTOF_ph2_pat3"},
      {"Tof_Beta0", profile(2, 3, 0, 9, 1), ph(2, 35, 3), "Beta0_ph2_pat3"},
      {"Tof_Z0", profile(2, 3, 0, 9, 1), ph(2, 51, 3), "Z0_ph2_pat3"},
      {"Tof_Z1", profile(2, 3, 0, 9, 1), ph(2, 34, 3), "Z1_ph2_pat3"},
      // Integrated intensities.
      {"Irf4_Scale1", profile(1, 1, 4, 7, 0), ph(1, 1, 1), "Scale1_ph1_pat1"},
      {"Irf4_Scale6", profile(1, 1, 4, 7, 0), ph(1, 12, 1), "Scale6_ph1_pat1"},
      {"Irf4_Scale7", profile(1, 1, 4, 7, 0), ph(1, 20, 1), "Scale7_ph1_pat1"},
      {"Irf4_Scale19", profile(1, 1, 4, 7, 0), ph(1, 32, 1), "Scale19_ph1_pat1"},
      {"Irf4_Scale24", profile(1, 1, 4, 7, 0), ph(1, 38, 1), "Scale24_ph1_pat1"},
      {"Irf4_Ext5", profile(1, 1, 4, 7, 0), ph(1, 17, 1), "Ext5_ph1_pat1"},
      {"Irf4_Chir_frac", profile(1, 1, 4, 7, 0), ph(1, 39, 1), "Chir_frac_ph1_pat1"},
      {"Irf4_Slot40_Blank", profile(1, 1, 4, 7, 0), ph(1, 40, 1), ""},
      {"Irf4_Domains_Scale", profile(1, 1, 4, 7, 0, 3), ph(1, 1, 1), "Scale_ph1_pat1"},
      {"Irf4_Domains_Dom_x1", profile(1, 1, 4, 7, 0, 3), ph(1, 2, 1), "Dom_x1_ph1_pat1"},
      {"Irf4_Domains_Dom_x9", profile(1, 1, 4, 7, 0, 3), ph(1, 23, 1), "Dom_x9_ph1_pat1"},
      {"Irf4_Domains_Dom_x10", profile(1, 1, 4, 7, 0, 3), ph(1, 24, 1), "Dom_x10_ph1_pat1"},
      {"Irf4_Angle_x-Lamb1_2", profile(1, 1, 4, 7, 0), ph(1, 35, 1), "x-Lamb1_2_ph1_pat1"},
      {"Irf4_Tof_Beta0", profile(1, 1, 4, 7, 1), ph(1, 35, 1), "Beta0_ph1_pat1"},
      // Energy-dispersive pattern (Uni 2): the 2theta column.
      {"Uni2_Asym1", profile(1, 1, 0, 7, 2), ph(1, 14, 1), "Asym1_ph1_pat1"},
      {"Uni2_U-Rght", profile(1, 1, 0, 7, 2), ph(1, 46, 1), "U-Rght_ph1_pat1"},
      {"Uni2_U-Cagl", profile(1, 1, 0, 7, 2), ph(1, 3, 1), "U-Cagl_ph1_pat1"},
      // hkl-dependent shifts, preferred orientation, phase zero terms.
      {"ModS-101_D2_Shf1", profile(1, 1, 0, 7, 0, 0, -101), ph(1, 64, 1), "D2_Shf1_ph1_pat1"},
      {"ModS-101_D4_Shf1", profile(1, 1, 0, 7, 0, 0, -101), ph(1, 70, 1), "D4_Shf1_ph1_pat1"},
      {"ModS-101_D4_Shf15", profile(1, 1, 0, 7, 0, 0, -101), ph(1, 84, 1), "D4_Shf15_ph1_pat1"},
      {"ModS2_Shf7", profile(1, 1, 0, 7, 0, 0, 2), ph(1, 70, 1), "Shf7_ph1_pat1"},
      {"ModS2_Shf21", profile(1, 1, 0, 7, 0, 0, 2), ph(1, 84, 1), "Shf21_ph1_pat1"},
      {"PO_MDol_1", profile(1, 1, 0, 7, 0), ph(1, 85, 1), "PO_MDol_1_ph1_pat1"},
      {"PO_Frac_2", profile(1, 1, 0, 7, 0), ph(1, 88, 1), "PO_Frac_2_ph1_pat1"},
      {"PO_MDol_3", profile(1, 1, 0, 7, 0), ph(1, 89, 1), "PO_MDol_3_ph1_pat1"},
      {"PO_Frac_5", profile(1, 1, 0, 7, 0), ph(1, 94, 1), "PO_Frac_5_ph1_pat1"},
      {"phZero", profile(1, 1, 0, 7, 0), ph(1, 95, 1), "phZero_ph1_pat1"},
      {"phSySin", profile(1, 1, 0, 7, 0), ph(1, 97, 1), "phSySin_ph1_pat1"},
      {"phSyCosCutWithoutMarker", profile(1, 1, 0, 7, 0), ph(1, 96, 1), "phSyCos_ph1_p", 13},
      // Further and per-reflection parameters.
      {"Furth_Mix", mix_and_ratio(1), ph(1, 98, 1), "Mix_ph1_pat1"},
      {"Furth_Occ_ratio", mix_and_ratio(1), ph(1, 99, 1), "Occ_ratio_ph1_pat1"},
      {"Furth2_DHG2_ref1", mix_and_ratio(1), ph(1, 100, 1), "DHG2_ref1_ph1_pat1"},
      {"Furth2_Shft_ref1", mix_and_ratio(1), ph(1, 102, 1), "Shft_ref1_ph1_pat1"},
      {"Furth2_DYG2_ref1", mix_and_ratio(1), ph(1, 104, 1), "DYG2_ref1_ph1_pat1"},
      {"Furth2_DHG2_ref2", mix_and_ratio(1), ph(1, 105, 1), "DHG2_ref2_ph1_pat1"},
      {"Furth2_NoReflections_Blank", mix_and_ratio(0), ph(1, 100, 1), ""},
      {"Furth0_DHG2_ref1", profile(1, 1, 0, 7, 0, 0, 0, 0, 1), ph(1, 98, 1), "DHG2_ref1_ph1_pat1"},
      {"Furth0_DYG2_ref1", profile(1, 1, 0, 7, 0, 0, 0, 0, 1), ph(1, 102, 1), "DYG2_ref1_ph1_pat1"},
      {"Furth0_NoReflections_Blank", profile(1, 1, 0, 7, 0), ph(1, 98, 1), ""},
      {"DHG2_ref12_ph10_pat1_Fits", profile(10, 1, 0, 7, 0, 0, 0, 0, 12), ph(10, 97 + 56, 1), "DHG2_ref12_ph10_pat1"},
      {"DHG2_ref12_ph10_pat10_Overflows", profile(10, 10, 0, 7, 0, 0, 0, 0, 12), ph(10, 97 + 56, 10),
       "DHG2_ref12_ph10_ ..?"},
      {"FurtherNameCutWithoutMarker",
       [] {
         // Furth 1 makes slot 98 a further parameter, whose name comes from the phase and not from
         // a fixed stem.
         profile(1, 1, 0, 7, 0, 0, 0, 1, 0)();
         // The 14 letters and "_ph1_pat1" make 23 characters. The first 20 are kept, ending in
         // "_ph1_p", and this kind of name gets no " ..?" when it is cut.
         Phase(1).Form_Factor_Names[0] = "Abcdefghijklmn";
       },
       ph(1, 98, 1), "Abcdefghijklmn_ph1_p"},
      {"ModeAmplitudeName",
       [] {
         profile(1, 1, 0, 7, 0, 0, 0, 1, 0)();
         // With Jbt 6 the further names are expected from Mode_Amplitude_Names, so slot 98 reads
         // its entry 0 and not the form-factor name.
         Phase(1).Jbt = 6;
         Phase(1).Mode_Amplitude_Names[0] = "GM4-_1";
       },
       ph(1, 98, 1), "GM4-_1_ph1_pat1"},
      {"PAR_unknown_ph1_pat1", nothing, ph(1, 0, 1), "PAR_unknown_ph1_pat1"},
      {"PAR_unknown_ph12_Overflows", nothing, ph(12, 0, 1), "PAR_unknown_ph12 ..?"},
      {"PAR_unknown_ph12_FitsThirty", nothing, ph(12, 0, 1), "PAR_unknown_ph12_pat1", kFullNameLength},
      // Buffers shorter than the marker.
      {"BufferOfSix", nothing, pat(1, 1), "Ze ..?", 6},
      {"BufferOfThree", nothing, pat(1, 1), " ..", 3},
      {"BufferOfNone", nothing, pat(1, 1), "", 0},
      {"OutOfRangePhaseAndPattern", nothing, ph(99, 3, -5), "U-Cagl_ph99_pat-5"},
  };
}

// Adds no state or reset of its own; it gives the parameterised test its parameter type.
class Builder : public ::testing::TestWithParam<Builder_Case> {};

TEST_P(Builder, WritesTheExampleName) {
  const Builder_Case& c = GetParam();
  c.setup();
  // The buffer length is passed on its own because the builder fits the name to the length of the
  // string it gets.
  const std::string name = built(c.build, c.buffer);
  EXPECT_EQ(name.size(), c.buffer);  // the buffer keeps its length
  // Trailing blanks are padding, so a blank name compares equal to "". Leading blanks count: a
  // buffer of three expects " ..", the start of the marker.
  EXPECT_EQ(trimmed(name), c.expected);
}

// ValuesIn copies the table when the tests are registered, before a single setup has run.
INSTANTIATE_TEST_SUITE_P(Names, Builder, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Builder_Case>& param_info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names and needs them unique, but ids such as "Npr7_U-Cagl" contain a
                           // hyphen, so the id goes through case_id first.
                           return case_id(param_info.param.id);
                         });

// A builder sets the whole buffer to blanks first, whatever it held.
TEST(BuilderBuffer, OldTextIsBlankedOut) {
  // Filled with a visible letter, so a position the builder leaves alone would show up in the
  // comparison.
  std::string b(kFullNameLength, 'x');
  Pattern_Parameter_Names(1, 1, b);
  // "Zero_pat1" has 9 characters; the rest of the buffer must be blanks up to its full length.
  EXPECT_EQ(b, "Zero_pat1" + std::string(kFullNameLength - 9, ' '));
  // The same buffer still holds "Zero_pat1" here, so this also covers the case where no new name
  // replaces the old text.
  Phase_Parameter_Names(1, 17, 1, b);  // blank name
  EXPECT_EQ(b, std::string(kFullNameLength, ' '));
}

}  // namespace
}  // namespace refine::names::test
