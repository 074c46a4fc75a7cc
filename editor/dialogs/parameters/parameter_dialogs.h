// tesmo's parameter dialogs, opened from the pattern and phase pages of the
// refinement information dialog 104: the further parameters 172 (button
// "Further Parameters"), the integrated-intensity parameters 194 (button
// "Intensities" of a phase with |Irf| 4 in the pattern), the propagation
// vectors 170 (button "Prop. Vectors"), the instrumental parameters 131
// ("Instrumental"), the micro-absorption 132 ("Micro-Absorption"), the
// hkl-dependent shifts 199, the profile parameters 200 ("Profile") and the
// size and strain 198 ("Micro-Structure").
//
// Each runs its own loop on the kit's messages until OK or Cancel (a close
// request counts as Cancel) and writes the job data only on OK. A cell
// without a valid number at OK is never stored: the message is shown and
// the dialog stays open, with what was read before it written.
#ifndef EDITOR_DIALOGS_PARAMETERS_PARAMETER_DIALOGS_H
#define EDITOR_DIALOGS_PARAMETERS_PARAMETER_DIALOGS_H

#include <string>
#include <vector>

#include "platform/ui/ui_resources.h"

namespace editor::dialogs {

inline constexpr int kFurtherParametersDialog = 172;
inline constexpr int kIntegratedIntensityDialog = 194;
inline constexpr int kPropagationVectorsDialog = 170;
inline constexpr int kInstrumentalDialog = 131;
inline constexpr int kMicroAbsorptionDialog = 132;

// Dialog 172: count spin 1274, grid 1350 (name, value, box).
inline constexpr int kFurtherCountSpin = 1274;
inline constexpr int kFurtherGrid = 1350;
inline constexpr int kMaxFurtherParameters = 100;
// Dialog 194: cell 1267, scale factors 1359, extinction 1369.
inline constexpr int kCellGrid = 1267;
inline constexpr int kScaleGrid = 1359;
inline constexpr int kExtinctionGrid = 1369;
// Dialog 170: count spin 1347, box 1348 "-k is added to the list", grid 1349.
inline constexpr int kVectorCount = 1347;
inline constexpr int kMinusKBox = 1348;
inline constexpr int kPropagationGrid = 1349;

// Dialog 131: grid 1415 (four value/box pairs), thermal grid 1416.
inline constexpr int kInstrumentGrid = 1415;
inline constexpr int kThermalGrid = 1416;
// Dialog 132: box 1344 "Active Microabsorption option", grid 1103.
inline constexpr int kMicroAbsorptionBox = 1344;
inline constexpr int kMicroAbsorptionGrid = 1103;

// Dialog 199: box 1386 "Shift Parameters in use", shift grid 1259, tab
// control 1204 with pages 130 (axis grid 1260), 207 (rules grid 1277) and
// 261 (class combo 1284, terms grid 1412).
inline constexpr int kShiftDialog = 199;
inline constexpr int kShiftAxisPage = 130;
inline constexpr int kShiftRulesPage = 207;
inline constexpr int kShiftTermsPage = 261;
inline constexpr int kShiftInUseBox = 1386;
inline constexpr int kShiftGrid = 1259;
inline constexpr int kShiftTabs = 1204;
inline constexpr int kShiftAxisGrid = 1260;
inline constexpr int kShiftRulesGrid = 1277;
inline constexpr int kShiftClassCombo = 1284;
inline constexpr int kShiftTermGrid = 1412;

// The Laue classes of the general shift formulation, in the order of the
// class list: the class, its ModS and the names of its second- and
// fourth-order terms (the i-th second-order term in phase slot 63 + i, the
// j-th fourth-order term in slot 69 + j).
struct Shift_Laue_Class {
  std::string Name;
  int Model = 0;
  std::vector<std::string> Second_Order, Fourth_Order;
};
const std::vector<Shift_Laue_Class>& Shift_Laue_Classes();
// The class of a ModS; nullptr for another model.
const Shift_Laue_Class* Shift_Laue_Class_Of(int model);
// Lays out grid 1412 for a Laue-class model (value/box pairs captioned with
// its terms; m3 and m3m with a fourth, blank and read-only pair); the cells
// keep what they show. Other models change nothing.
void Shift_Grid_Columns(int model);

// Dialog 200: factors 1266, cell 1378, tab control 1441 with pages 143
// (width 1381, shape 1380, box 1104 and grid 1222 of the second
// wavelength), 266 (asymmetry 1382, S_L and D_L 1383, thermal decay 1384)
// and 287 (orientation 1068, axes 1069, spins 1511 and 1512).
inline constexpr int kProfileDialog = 200;
inline constexpr int kWidthPage = 143;
inline constexpr int kAsymmetryPage = 266;
inline constexpr int kOrientationPage = 287;
inline constexpr int kFactorGrid = 1266;
inline constexpr int kProfileCellGrid = 1378;
inline constexpr int kProfileTabs = 1441;
inline constexpr int kWidthGrid = 1381;
inline constexpr int kShapeGrid = 1380;
inline constexpr int kSecondWavelengthBox = 1104;
inline constexpr int kSecondWavelengthGrid = 1222;
inline constexpr int kAsymmetryGrid = 1382;
inline constexpr int kSizeLengthGrid = 1383;
inline constexpr int kThermalDecayGrid = 1384;
inline constexpr int kOrientationGrid = 1068;
inline constexpr int kAxisGrid = 1069;
inline constexpr int kAxisCountSpin = 1511;
inline constexpr int kIntegrationSpin = 1512;

// The harmonics pages of the size and strain dialog: quartic strain grid
// 1402 with class combo 1392 on page 269, spherical-harmonics size grid 1391
// with class combo 1393 on page 280.
inline constexpr int kStrainHarmonicsPage = 269;
inline constexpr int kSizeHarmonicsPage = 280;
inline constexpr int kStrainHarmonicsGrid = 1402;
inline constexpr int kStrainClassCombo = 1392;
inline constexpr int kSizeHarmonicsGrid = 1391;
inline constexpr int kSizeClassCombo = 1393;
// A Laue-class model of the strain (Strain-Model with Str 1; parameters in
// phase slots 18..) or size harmonics (Size-Model; slots 51..): its combo
// entry, the class shown and the parameter names in slot order.
struct Harmonics_Model {
  int Model = 0;
  int Entry = 0;
  std::string Class;
  std::vector<std::string> Names;
};
const std::vector<Harmonics_Model>& Strain_Harmonics_Models();
const std::vector<Harmonics_Model>& Size_Harmonics_Models();
// Select the class entry and lay out the grid as value/box pairs captioned
// with the model's names (strain: at least four pairs, the spare ones blank
// and read-only); the cells keep what they show; another model changes
// nothing.
void Strain_Grid_Columns(int model);
void Size_Harmonics_Grid_Columns(int model);

// Dialog 198, the size and strain of a phase in a pattern: formulation
// combo 1413 and tab control 1208 with the pages 210 "Strain" and 134
// "Size". Page 210: Str1..Str3 grid 1385, XI grid 1414, model combo 1310
// and tab control 1410 with the pages 169 (axial vector 1247), 244
// (additional or general strain parameters 1398) and 269 (quartic form).
// Page 134: model combo 1255 and tab control 1290 with the pages 205
// (platelet vector 1294), 265 (size rules 1387), 280 (size harmonics) and
// 286 (generalised size parameters 1394).
inline constexpr int kMicrostructureDialog = 198;
inline constexpr int kStrainPage = 210;
inline constexpr int kSizePage = 134;
inline constexpr int kAxialVectorPage = 169;
inline constexpr int kAdditionalStrainPage = 244;
inline constexpr int kPlateletPage = 205;
inline constexpr int kSizeRulesPage = 265;
inline constexpr int kGeneralSizePage = 286;
inline constexpr int kFormulationCombo = 1413;
inline constexpr int kMicrostructureTabs = 1208;
inline constexpr int kStrainCoefficientGrid = 1385;
inline constexpr int kLorentzStrainGrid = 1414;
inline constexpr int kStrainModelCombo = 1310;
inline constexpr int kStrainTabs = 1410;
inline constexpr int kAxialVectorGrid = 1247;
inline constexpr int kAdditionalStrainGrid = 1398;
inline constexpr int kSizeModelCombo = 1255;
inline constexpr int kSizeTabs = 1290;
inline constexpr int kPlateletGrid = 1294;
inline constexpr int kSizeRulesGrid = 1387;
inline constexpr int kGeneralSizeGrid = 1394;

// Runs dialog 198 for phase k and pattern q. OK stores Str, both models
// and the values and codes of the pages chosen; a cell without a valid
// number is never stored (message, the dialog stays open). A box that
// stays ticked keeps a code that already refines; a stored Strain-Model of
// 9 or more keeps its number, a needle model (Size-Model -1) stays -1; with
// Str -1 the generalised size values go only to the slots 51..56 the size
// model chosen has not taken.
void Microstructure_Dialog(int phase, int pattern);
// The opening fills of the strain page 210 with its pages and of the size
// pages, for a Str and model given; dialog 198 and its widgets must be up.
void Fill_Strain_Tabs(int phase, int pattern, int str, int strain_model);
void Fill_Size_Tabs(int phase, int pattern, int str, int size_model);
// Whether a tab page of dialog 198 is enabled while the dialog is open (a
// disabled page greys every widget on it).
bool Microstructure_Page_Enabled(int page);

// The ten-character tags of the titles: "Phase nn  " and "Pattern n ".
std::string Phase_Tag(int phase);
std::string Pattern_Tag(int pattern);

void Further_Parameters_Dialog(int phase, int pattern);
void Integrated_Intensity_Dialog(int phase, int pattern);
// The pattern is not used: the vectors belong to the phase.
void Propagation_Vectors_Dialog(int phase, int pattern = 0);

void Shift_Parameters_Dialog(int phase, int pattern);
void Profile_Parameters_Dialog(int phase, int pattern);

// Of a pattern, from the pattern pages' "Instrumental" and
// "Micro-Absorption" buttons.
void Instrumental_Parameters_Dialog(int pattern);
void Micro_Absorption_Dialog(int pattern);

// The resources of the dialogs here.
std::vector<platform::ui::DialogResource> Parameter_Dialog_Resources();

// Adds the dialogs here to the page-button registry of dialog 104
// (Page_Dialogs): 1396, 1383, 1346, 1271, 1271 + 100000 and 1273 of the phase pages, 1127 and
// 1126 of the pattern pages.
void Register_Parameter_Dialogs();

}  // namespace editor::dialogs

#endif
