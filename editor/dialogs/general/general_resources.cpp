// The resources of the patterns dialog 107 and the phases dialog 101, and
// the list of calculation kinds of a phase. Lists and radio groups are
// widgets the dialogs create when they open.
#include <array>
#include <utility>

#include "editor/dialogs/dialogs_internal.h"
#include "editor/dialogs/general/general_dialogs.h"
#include "editor/editor.h"

namespace editor::dialogs {

namespace ui = platform::ui;
using CK = ui::ControlKind;

namespace {

using detail::control;

// The navigation buttons with their small labels (numbered 20000 above).
void navigation(std::vector<ui::ControlResource>& c, const std::array<const char*, 6>& captions) {
  // Labels and captions run in parallel: index i stands for the same button in both, so captions
  // must come in the order first, previous, add, delete, next, last. For i = 2 the button is 1138
  // with the caller's caption, and its small label is 21138 with "Add".
  static constexpr std::array<const char*, 6> labels = {"Initial", "Previous", "Add", "Del", "Next", "Last"};
  for (int i = 0; i < 6; ++i) {
    c.push_back(control(1136 + i, CK::PushButton, captions[static_cast<std::size_t>(i)]));
    c.push_back(control(21136 + i, CK::Label, labels[static_cast<std::size_t>(i)]));
  }
}

// A text field with its caption as a label in front (numbered 20000 above).
void labelled_text(std::vector<ui::ControlResource>& c, int number, std::string caption) {
  // The label takes a copy of the caption before the field moves it away. With the two lines
  // exchanged, the label would be built from a moved-from string. Number 1132 gives label 21132
  // and field 1132, both captioned "Weight:".
  c.push_back(control(20000 + number, CK::Label, caption));
  c.push_back(control(number, CK::Text, std::move(caption)));
}

// A text the dialog writes while open: a read-only field.
ui::ControlResource read_only_text(int number, std::string caption, std::string text) {
  // A plain label would show the same words, but a field can be rewritten through Put_Text while
  // the dialog is open. Callers pass the visible words as text; several leave the caption empty
  // because the field itself serves as the caption of its neighbour.
  ui::ControlResource r = control(number, CK::Text, std::move(caption), std::move(text));
  // Disabled so that the user cannot type into what reads as a label.
  r.enabled = false;
  return r;
}

// A new dialog at the end of out: its controls, to be filled.
std::vector<ui::ControlResource>& add(std::vector<ui::DialogResource>& out, int id, std::string caption) {
  // The returned reference points into the last element of out. The next add may reallocate out
  // and leave that reference dangling, so a caller must finish one dialog's controls before it
  // starts the next.
  out.push_back(detail::dialog(id, std::move(caption), {}));
  return out.back().controls;
}

// Appended at the end of a dialog that is closed by its own buttons. The numbers come back as the
// value of the push button message, which is how a dialog's handler tells the three apart.
void buttons(std::vector<ui::ControlResource>& c) {
  c.push_back(control(1, CK::PushButton, "OK"));
  c.push_back(control(2, CK::PushButton, "Cancel"));
  c.push_back(control(kHelpButton, CK::PushButton, "Help"));
}

// The code at index i belongs to list entry i + 1, so the order here has to follow the order of
// Calculation_Texts. Entry 5, profile matching with constant scale factor and the external file,
// is index 4 and holds -2. A text inserted in the middle needs its code inserted at the same
// place.
constexpr std::array<int, 14> kEntryJbt = {0, 1, -1, 2, -2, 3, -3, 4, 5, 10, -10, 15, -15, 6};

}  // namespace

// Built on the first call and kept until the program ends, so callers may hold the reference. The
// position of a text is its meaning: text 0 is entry 1, which Calculation_Jbt turns into a code
// through kEntryJbt.
const std::vector<std::string>& Calculation_Texts() {
  static const std::vector<std::string> t = {
      "Structural Model (Rietveld Method)",
      "Magnetic Phase (Rietveld Method)",
      "Magnetic Phase with magnetic moments in spherical mode (Rietveld Method)",
      "Profile Matching with constant scale factor",
      "Profile Matching with constant scale factor using VEVAVUn.HKL external file",
      "Profile Matching with constant relative intensities",
      "Profile Matching with constant relative intensities using VEVAVUn.HKL external file",
      "Intensities of nuclear reflections are calculated using Rigid Body",
      "Intensities of magnetic reflections are calculated using conical magnetic structures in real space",
      "Nuclear and Magnetic phase",
      "Nuclear and Magnetic phase using spherical components",
      "Commensurate modulated crystal structure",
      "Commensurate modulated structure with spherical components for magnetic contribution"};
  return t;
}

// A linear search that answers 1-based, as list items are numbered: code 0 gives entry 1 and code
// -3, at index 6, gives entry 7. The result 0 means that the code is not in the table; it must not
// be taken for the code 0.
int Calculation_Entry(int jbt) noexcept {
  for (std::size_t i = 0; i < kEntryJbt.size(); ++i)
    if (kEntryJbt[i] == jbt) return static_cast<int>(i) + 1;
  return 0;
}

// The inverse of Calculation_Entry. Entry 9 is index 8 and gives code 5. An entry outside the
// table, including the 0 that Calculation_Entry returns for an unknown code, gives fallback;
// passing the stored code as fallback therefore leaves an unknown code as it was.
int Calculation_Jbt(int entry, int fallback) noexcept {
  if (entry < 1 || entry > static_cast<int>(kEntryJbt.size())) return fallback;
  return kEntryJbt[static_cast<std::size_t>(entry - 1)];
}

// Callers rely on the order as well as on the words: a list filled from these captions numbers its
// items from 1 in this sequence, so "X,Y,SIGMA (XYDATA)" at index 13 is item 14. Add or move a
// caption only together with the code that interprets the item number.
const std::vector<std::string>& Data_Format_Captions() {
  // Formats named by their layout or their usual extension.
  static const std::vector<std::string> t = {"KP1/KP3 (Old Format)",
                                             "KP1/KP3/NQ1/NQ2",
                                             "KP2 (Old Format)",
                                             "KP2/KP5",
                                             "KP4/KP5L",
                                             "Multidetector counts with header (Ins 8)",
                                             "Free Format (2thetaI, step, 2ThetaF)",
                                             "Two Axis Instrument, NQ3",
                                             "Multi-bank time-of-flight text (.gsa)",
                                             "Diffractometer raw text (.uxd)",
                                             "Synchrotron step scan (Ins 4)",
                                             "Synchrotron step scan, 2theta header (Ins -4)",
                                             "Variable Time X-ray Data",
                                             "X,Y,SIGMA (XYDATA)",
                                             "Detector scan XML (.xrdml)",
                                             "Multi-bank normalized time-of-flight"};
  return t;
}

// Sorted by name, with the three time-of-flight shapes kept together at the end. The sequence is
// thus not one of profile codes, and a text added in its alphabetical place shifts the item number
// of those after it.
const std::vector<std::string>& Peak_Shape_Texts() {
  static const std::vector<std::string> t = {"Cauchy (Lorentzian)",
                                             "Gaussian",
                                             "Modified 1 Lorentzian",
                                             "Modified 2 Lorentzian",
                                             "Numerical profile",
                                             "Pearson VII",
                                             "Pseudo-Voigt",
                                             "Pseudo-Voigt * Axial divergence asymmetry",
                                             "Split pseudo-Voigt",
                                             "Thompson-Cox-Hastings pseudo-Voigt * Axial divergence asymmetry",
                                             "Tripled pseudo-Voigt",
                                             "T.O.F. p-Voigt * B-t-B exponential",
                                             "T.O.F. p-Voigt * B-t-B exponential (TOF versus d-spacing)",
                                             "T.O.F. Ikeda-Carpenter * pVoigt"};
  return t;
}

// Builds a fresh set on each call, so a caller may change its copy without touching another's.
// Each dialog stands in a block of its own: the reference c ends with the block, before the next
// add can move the vector it points into.
std::vector<ui::DialogResource> General_Dialog_Resources() {
  std::vector<ui::DialogResource> out;
  {
    auto& c = add(out, kPatternsDialog, "Patterns Information");
    // The counter starts as 0/0 and is a read-only field, so the dialog can replace it once it
    // knows the current pattern and the number of patterns.
    c.push_back(read_only_text(1035, "Pattern:", "Pattern: 0/0"));
    labelled_text(c, 1132, "Weight:");
    navigation(c, {"First Pattern", "Previous Pattern", "Add Pattern", "Delete Pattern", "Next Pattern",
                   "Last Pattern"});
    c.push_back(control(1022, CK::PushButton, "Data file/Peak shape"));
    c.push_back(control(1133, CK::PushButton, "Background Type"));
    c.push_back(control(1134, CK::PushButton, "Excluded Regions"));
    c.push_back(control(1039, CK::PushButton, "Geometry/IRF"));
    c.push_back(control(1129, CK::PushButton, "User Scatt. Factors"));
    buttons(c);
  }
  {
    auto& c = add(out, kPhasesDialog, "Phases Information");
    c.push_back(read_only_text(kPhaseTitleLabel, "Phase:", "Phases Information"));
    c.push_back(control(1050, CK::Group, "General Information on Phases"));
    labelled_text(c, 1239, "Name of Phase :");
    // Only the label is here. The list it names is a widget made when the dialog opens, so the
    // resource has no control 1270.
    c.push_back(control(21270, CK::Label, "Calculation:"));
    // Label and field have different captions here, the long explanation and the short
    // "Coefficient:", so the pair is written out instead of going through labelled_text.
    c.push_back(control(21268, CK::Label, "Coefficient to calculate the weight percentage of the Phase:"));
    c.push_back(control(1268, CK::Text, "Coefficient:"));
    c.push_back(control(1283, CK::PushButton, "Contribution to Patterns"));
    c.push_back(control(21283, CK::Label, "Contribution to patterns, preferred orientation direction, reflection list, ..."));
    c.push_back(control(1232, CK::PushButton, "Symmetry"));
    c.push_back(control(21232, CK::Label, "Space Group symbol/number, symmetry operators, basis functions, etc"));
    navigation(c, {"First Phase", "Previous Phase", "Add Phase", "Delete Phase", "Next Phase", "Last Phase"});
    buttons(c);
  }
  {
    auto& c = add(out, kDataFileDialog, "Profile Data Information");
    c.push_back(control(304, CK::Group, "Data File / Format"));
    labelled_text(c, 1099, "Data File:");
    c.push_back(control(1105, CK::PushButton, "Browse..."));
    c.push_back(control(303, CK::Group, "Refinement / Simulation"));
    c.push_back(control(21159, CK::Label, "Wavelength"));
    labelled_text(c, 1159, "Lambda1:");
    labelled_text(c, 1160, "Lambda2:");
    labelled_text(c, 1161, "Ratio:");
    c.push_back(control(109, CK::Group, "Pattern Calculation/Peak Shape"));
    // 1098 and 1130 act as the captions of fields 1165 and 1166. As read-only fields they can be
    // given other words while the dialog is open, and they keep numbers of their own outside the
    // 20000 scheme.
    c.push_back(read_only_text(1098, "", "Theta_min:"));
    c.push_back(control(1165, CK::Text, "Minimum"));
    c.push_back(read_only_text(1130, "", "Theta_max:"));
    c.push_back(control(1166, CK::Text, "Maximum"));
    labelled_text(c, 1167, "Step:");
    labelled_text(c, 1168, "Range of calculation of a single reflection in units of FWHM:");
    labelled_text(c, 1169, "Incident beam angle at the sample surface:");
    buttons(c);
  }
  {
    auto& c = add(out, kGeometryDialog, "Pattern Diffraction Geometry");
    c.push_back(control(1112, CK::Group, "Diffraction Geometry"));
    c.push_back(control(121, CK::Group, "Instrumental Resolution Function"));
    labelled_text(c, 1185, "Name of IRF file:");
    // Control numbers repeat between dialogs: 1105 is the browse button here, in the data file
    // dialog and in the background dialog, while 1112 is a group here and a text field there. A
    // control is therefore addressed by dialog and number together.
    c.push_back(control(1105, CK::PushButton, "Browse..."));
    c.push_back(control(301, CK::Group, "Corrections"));
    labelled_text(c, 1183, "Correction for iluminated area exceeding the Sample surface:");
    labelled_text(c, 1096, "Monochromator Polarization Correction (cos^2ThetaMon):");
    // The words for field 1095 depend on the chosen geometry. The geometry dialog overwrites this
    // text when the synchrotron polarisation correction is selected, which is why 1184 is a field
    // and not a label.
    c.push_back(read_only_text(1184, "", "Fraction of mosaic-crystal (transmission):"));
    c.push_back(control(1095, CK::Text, "Rpolarz"));
    labelled_text(c, 1036, "Absorption Correction Coefficient (muR):");
    labelled_text(c, 1037, "Peaks below this 2Theta limit are corrected for asymmetry:");
    buttons(c);
  }
  {
    auto& c = add(out, kBackgroundTypeDialog, "Background Information");
    c.push_back(control(1170, CK::Group, "Background Mode"));
    labelled_text(c, 1180, "Origin of the polynomial:");
    labelled_text(c, 1112, "Number of points taken for Fourier Filter:");
    labelled_text(c, 1178, "Background file:");
    c.push_back(control(1105, CK::PushButton, "Browse..."));
    buttons(c);
  }
  {
    auto& c = add(out, kExcludedRegionsDialog, "Exclude Regions");
    c.push_back(control(21181, CK::Label, "Number of excluded Regions:"));
    buttons(c);
  }
  {
    auto& c = add(out, kScatteringSetsDialog, "User given Scattering Sets");
    c.push_back(control(21188, CK::Label, "Total Number of Scattering Sets:"));
    // A named copy is needed because the enabled flag has to be changed before push_back copies
    // the control into the list. Greyed, the total can be shown but not typed over.
    ui::ControlResource total = control(1188, CK::Integer, "Total Number of Scattering Sets:");
    total.enabled = false;
    c.push_back(total);
    c.push_back(control(1189, CK::CheckBox, "Analytical Function / Df',Df'' + internal exponential expansion coefficients"));
    c.push_back(control(1192, CK::CheckBox, "Tabulated Form Factors"));
    buttons(c);
  }
  {
    auto& c = add(out, kContributionDialog, "Pattern Contribution Information");
    c.push_back(control(1300, CK::CheckBox, "Current Phase contributes to the pattern"));
    c.push_back(control(1079, CK::Group, "Type of Pattern"));
    c.push_back(control(1097, CK::Group, "Peak Shape"));
    c.push_back(control(21308, CK::Label, "Reflection list:"));
    c.push_back(control(1015, CK::Group, "Intensities"));
    c.push_back(control(1568, CK::CheckBox,
                        "Use special control of parameters for peak overlap, rejected reflections for current phase"));
    labelled_text(c, 1309, "Brindley coefficient:");
    // The three weights do not use labelled_text: the fields carry the short captions Rmua, Rmub
    // and Rmuc, and their long descriptions have separate numbers. 1316 is a plain label with
    // fixed words, whereas 1317 and 1318 are read-only fields.
    c.push_back(control(1316, CK::Label, "Global weight of the integrated intensity data vs profile data:"));
    c.push_back(control(1313, CK::Text, "Rmua"));
    c.push_back(read_only_text(1317, "", "Factor for excluding reflections [  I < Factor * Sigma(I) ]:"));
    c.push_back(control(1314, CK::Text, "Rmub"));
    c.push_back(read_only_text(1318, "", "Weights are divided by reduced Chi**2 of precedent cycle:"));
    c.push_back(control(1315, CK::Text, "Rmuc"));
    buttons(c);
  }
  {
    auto& c = add(out, kSymmetryDialog, "Symmetry Information");
    c.push_back(control(1050, CK::Group, "Space Group Properties"));
    // The label number is derived from the widget's constant, so it follows if that constant
    // changes. The combo itself is created when the dialog opens.
    c.push_back(control(20000 + kSymmetryModeCombo, CK::Label, "Symmetry Operators:"));
    labelled_text(c, 1233, "Spacegroup:");
    c.push_back(control(1246, CK::PushButton, "Symm.Op. Automatic"));
    // The check boxes of the pages stand below the tabs.
    c.push_back(control(1238, CK::CheckBox, "Centrosymmetric Case"));
    c.push_back(control(1248, CK::CheckBox, "Time Reversal for Inversion operator"));
    c.push_back(control(1252, CK::CheckBox, "Complex basis functions"));
    buttons(c);
  }
  {
    // This page and the two after it belong to the tabs of the symmetry dialog. They get no OK,
    // Cancel or Help, since those stand on the dialog around them, and they hold only labels
    // because their spins, combo and grid are widgets.
    auto& c = add(out, kOperatorPage, "Symmetry operators");
    c.push_back(control(20000 + kLaueCombo, CK::Label, "Laue Class:"));
    c.push_back(control(20000 + kOperatorSpin, CK::Label, "Number of Symmetry Operators:"));
    c.push_back(control(20000 + kOperatorGrid, CK::Label,
                                 "Tick the box after an operator to combine it with the time reversal"));
  }
  {
    auto& c = add(out, kMatrixPage, "Magnetic/Displacement Operators");
    c.push_back(
        control(20000 + kMagneticSpin, CK::Label, "Number of Magnetic Rotation Matrices for each symmetry operator:"));
    c.push_back(control(20000 + kDisplacementSpin, CK::Label,
                                 "Number of Atomic Displacement rotation matrices for each symmetry operator:"));
  }
  {
    auto& c = add(out, kIrrepPage, "Irreducible representations");
    c.push_back(control(20000 + kIrrepSpin, CK::Label, "Number of Irreducible Representations:"));
    c.push_back(control(20000 + kBasisCountSpin, CK::Label, "Number of Atomic basis functions:"));
  }
  {
    auto& c = add(out, kGeneralDialog, "General Information");
    c.push_back(control(1050, CK::Group, "Title"));
    c.push_back(control(kTitleField, CK::Text, "Title"));
    c.push_back(control(kAnnealingButton, CK::PushButton, "S.A. Options"));
    c.push_back(control(kOptimiseBox, CK::CheckBox,
                        "Optimize calculations according to the particular options used in this Job"));
    buttons(c);
  }
  {
    auto& c = add(out, kAnnealingDialog, "Simulated Annealing Options");
    // Captures c by reference, so it writes into this dialog's list and must not outlive the
    // block. The two lists below get only their label from it, as the lists themselves are
    // widgets.
    auto label = [&](int number, const char* caption) { c.push_back(control(20000 + number, CK::Label, caption)); };
    label(kAlgorithmList, "Algorithm:");
    label(kInitialConfigurationList, "Initial Configuration:");
    // std::pair turns both literals into const char*, so the two elements have one type although
    // the texts differ in length; without that the braced list would not compile.
    for (const auto& [number, caption] : {std::pair{1221, "Starting Temperature:"}, std::pair{1285, "Cooling rate:"}}) {
      label(number, caption);
      c.push_back(control(number, CK::Text, caption));
    }
    // Adds the label and an integer control with inclusive limits. The value starts at the minimum
    // and so lies within the range from the beginning: the number of best solutions, limited to 1
    // to 1000, starts at 1 and not at 0.
    auto spin = [&](int number, const char* caption, int minimum, int maximum) {
      label(number, caption);
      ui::ControlResource r = control(number, CK::Integer, caption);
      r.minimum = minimum;
      r.maximum = maximum;
      r.value = minimum;
      c.push_back(r);
    };
    spin(kTemperatureCountSpin, "Max. number of tested Temperatures:", 0, 10000);
    // The label of 1225 changes with the algorithm: a read-only field.
    c.push_back(read_only_text(kConvergenceLabel, "", "Percentage of accepted configurations for convergence:"));
    // Its caption is the read-only field just above, so no label 21225 is made.
    c.push_back(control(1225, CK::Text, "Accept"));
    spin(kCyclesSpin, "Number of Montecarlo cycles per Temperature: (>10-20 times the number of free parameters)", 0,
         10000);
    spin(kExcludedCyclesSpin, "Number of Montecarlo cycles excluded from average calculations:", 0, 1000);
    spin(kSolutionsSpin, "Number of select best solutions (lower R-factor):", 1, 1000);
    spin(kReflectionsSpin, "Number of reflections to be used in the current run:", 0, 10000);
    spin(kSeedSpin, "Seed for Random number Generator (Optional):", 0, 1000000);
    c.push_back(control(1219, CK::CheckBox, "Scale factor calculated automatically"));
    // The check box and the spin after it read as one sentence: allow interchange of atoms each n
    // Montecarlo cycles. Keep them next to each other and change their words together.
    c.push_back(control(1228, CK::CheckBox, "Allow interchange of atoms in S.A. Algorithm each"));
    spin(kSwapSpin, "Montecarlo cycles", 0, 10000);
    // The job holds 12 switch flags: the count stops there.
    spin(kSwitchCountSpin, "Number of coefficients to be switched between real or pure imaginary:", 0,
         kMaxRealImagSwitches);
    buttons(c);
  }
  return out;
}

}  // namespace editor::dialogs
