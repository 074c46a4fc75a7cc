// The parameter-slot catalogue of the refinement job: named constants of
// every phase slot (per phase and pattern, 1..1800), global slot (per
// pattern, 1..300) and atom slot (1..64) with the aliases that
// time-of-flight, energy-dispersive and integrated-intensity jobs use, and
// the rows from which refine/names builds the slot names. Generated from
// scripts/job/job_slots.tsv by scripts/job/job_slots_generate.py; do not
// edit by hand. Slot numbers are 1-based, as the accessors take them.
#ifndef REFINE_JOB_JOB_SLOTS_H
#define REFINE_JOB_JOB_SLOTS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace refine::job {

enum class Slot_Area : std::uint8_t { kPhase, kGlobal, kAtom };

// The conditions under which a stem variant replaces the stem: of the phase
// in the pattern (profile 11; profiles 5 or 12; profile 6; profiles 7 or 12;
// |ModS| >= 100) and of the magnetic description of an atom's phase
// (Isy -2; Hel 2; Jbt 1 or 10; Jbt -1 or -10; Jbt 5; |Jbt| 1 or 10; |Jbt| 4).
enum class Stem_Condition : std::uint8_t {
  kSplit, kPseudoVoigt, kPearson, kAsymmetryLengths, kShiftModes, kBasis, kHelix, kComponents, kSpherical, kConical, kAxial, kRgb,
};

struct Stem_Variant {
  Stem_Condition When = Stem_Condition::kSplit;
  std::string_view Stem;
};

inline constexpr int kMaxStemVariants = 5;
// "-" in a kind-specific stem: as the stem of the pattern kind; "." a blank
// name; "{n}" the member number, n at the row's first slot.
inline constexpr std::string_view kSameStem = "-";
inline constexpr std::string_view kBlankStem = ".";

struct Slot_Catalogue_Row {
  Slot_Area Area = Slot_Area::kPhase;
  int First = 0;
  int Last = 0;
  std::string_view Constant;        // the primary constant (k + this)
  std::string_view Stem;            // constant wavelength
  std::string_view Stem_Tof;        // time of flight
  std::string_view Stem_Energy;     // energy dispersive
  std::string_view Stem_II;         // integrated intensities
  std::string_view Stem_II_Domain;  // integrated intensities of a phase with magnetic domains
  bool Tof_First = false;           // time of flight decides before integrated intensities
  bool Plain_Cut = false;           // a long name is cut, not marked
  int Variant_Count = 0;
  std::array<Stem_Variant, kMaxStemVariants> Variants{};
  std::string_view Meaning;
};

// BEGIN GENERATED
namespace phase_slot {
inline constexpr int kScale = 1;  // scale factor (integrated intensities: the first scale factor)
inline constexpr int kScale1 = 1;  // integrated-intensity alias
inline constexpr int kBover = 2;  // overall isotropic temperature factor (integrated intensities: second scale factor or first domain fraction)
inline constexpr int kScale2 = 2;  // integrated-intensity alias
inline constexpr int kU = 3;  // half-width U (time of flight: sigma-2)
inline constexpr int kSig2 = 3;  // time-of-flight alias
inline constexpr int kScale3 = 3;  // integrated-intensity alias
inline constexpr int kV = 4;  // half-width V (time of flight: sigma-1)
inline constexpr int kSig1 = 4;  // time-of-flight alias
inline constexpr int kScale4 = 4;  // integrated-intensity alias
inline constexpr int kW = 5;  // half-width W (time of flight: sigma-0)
inline constexpr int kSig0 = 5;  // time-of-flight alias
inline constexpr int kScale5 = 5;  // integrated-intensity alias
inline constexpr int kCellA = 6;  // reciprocal metric G*11 (cell a on the control file)
inline constexpr int kCellB = 7;  // reciprocal metric G*22 (cell b)
inline constexpr int kCellC = 8;  // reciprocal metric G*33 (cell c)
inline constexpr int kCellD = 9;  // reciprocal metric 2G*23 (cell alpha)
inline constexpr int kCellE = 10;  // reciprocal metric 2G*13 (cell beta)
inline constexpr int kCellF = 11;  // reciprocal metric 2G*12 (cell gamma)
inline constexpr int kPref1 = 12;  // preferred orientation 1 (integrated intensities: sixth scale factor or fifth domain fraction)
inline constexpr int kScale6 = 12;  // integrated-intensity alias
inline constexpr int kPref2 = 13;  // preferred orientation 2 (integrated intensities: extinction 1)
inline constexpr int kExt1 = 13;  // integrated-intensity alias
inline constexpr int kAsym1 = 14;  // asymmetry 1 (time of flight: alpha0)
inline constexpr int kAlpha0 = 14;  // time-of-flight alias
inline constexpr int kExt2 = 14;  // integrated-intensity alias
inline constexpr int kX = 15;  // half-width X (Lorentzian tan theta)
inline constexpr int kXTof = 15;  // time-of-flight alias
inline constexpr int kExt3 = 15;  // integrated-intensity alias
inline constexpr int kY = 16;  // half-width Y (Lorentzian 1/cos theta)
inline constexpr int kYTof = 16;  // time-of-flight alias
inline constexpr int kExt4 = 16;  // integrated-intensity alias
inline constexpr int kShape1 = 17;  // shape parameter (eta of the pseudo-Voigt, m of the Pearson VII; time of flight: extinction)
inline constexpr int kExtinctionTof = 17;  // time-of-flight alias
inline constexpr int kExt5 = 17;  // integrated-intensity alias
inline constexpr int kStrain1 = 18;  // strain parameter 1
inline constexpr int kExt6 = 18;  // integrated-intensity alias
inline constexpr int kStrain2 = 19;  // strain parameter 2
inline constexpr int kExt7 = 19;  // integrated-intensity alias
inline constexpr int kStrain3 = 20;  // strain parameters 3 to 15 (integrated intensities: scale factors 7 to 19 or domain fractions)
inline constexpr int kStrain4 = 21;  // strain parameters 3 to 15 (integrated intensities: scale factors 7 to 19 or domain fractions)
inline constexpr int kStrain5 = 22;  // strain parameters 3 to 15 (integrated intensities: scale factors 7 to 19 or domain fractions)
inline constexpr int kStrain6 = 23;  // strain parameters 3 to 15 (integrated intensities: scale factors 7 to 19 or domain fractions)
inline constexpr int kStrain7 = 24;  // strain parameters 3 to 15 (integrated intensities: scale factors 7 to 19 or domain fractions)
inline constexpr int kStrain8 = 25;  // strain parameters 3 to 15 (integrated intensities: scale factors 7 to 19 or domain fractions)
inline constexpr int kStrain9 = 26;  // strain parameters 3 to 15 (integrated intensities: scale factors 7 to 19 or domain fractions)
inline constexpr int kStrain10 = 27;  // strain parameters 3 to 15 (integrated intensities: scale factors 7 to 19 or domain fractions)
inline constexpr int kStrain11 = 28;  // strain parameters 3 to 15 (integrated intensities: scale factors 7 to 19 or domain fractions)
inline constexpr int kStrain12 = 29;  // strain parameters 3 to 15 (integrated intensities: scale factors 7 to 19 or domain fractions)
inline constexpr int kStrain13 = 30;  // strain parameters 3 to 15 (integrated intensities: scale factors 7 to 19 or domain fractions)
inline constexpr int kStrain14 = 31;  // strain parameters 3 to 15 (integrated intensities: scale factors 7 to 19 or domain fractions)
inline constexpr int kStrain15 = 32;  // strain parameters 3 to 15 (integrated intensities: scale factors 7 to 19 or domain fractions)
inline constexpr int kScale7 = 20;  // integrated-intensity alias
inline constexpr int kScale8 = 21;  // integrated-intensity alias
inline constexpr int kScale9 = 22;  // integrated-intensity alias
inline constexpr int kScale10 = 23;  // integrated-intensity alias
inline constexpr int kScale11 = 24;  // integrated-intensity alias
inline constexpr int kScale12 = 25;  // integrated-intensity alias
inline constexpr int kScale13 = 26;  // integrated-intensity alias
inline constexpr int kScale14 = 27;  // integrated-intensity alias
inline constexpr int kScale15 = 28;  // integrated-intensity alias
inline constexpr int kScale16 = 29;  // integrated-intensity alias
inline constexpr int kScale17 = 30;  // integrated-intensity alias
inline constexpr int kScale18 = 31;  // integrated-intensity alias
inline constexpr int kScale19 = 32;  // integrated-intensity alias
inline constexpr int kLorentzStrain = 33;  // Lorentzian strain
inline constexpr int kScale20 = 33;  // integrated-intensity alias
inline constexpr int kGaussSize = 34;  // Gaussian size (time of flight: Z1)
inline constexpr int kZ1 = 34;  // time-of-flight alias
inline constexpr int kScale21 = 34;  // integrated-intensity alias
inline constexpr int kAsym2 = 35;  // asymmetry 2 (time of flight: beta0; integrated intensities: the x-Lambda/2 parameter)
inline constexpr int kBeta0 = 35;  // time-of-flight alias
inline constexpr int kXLambdaHalf = 35;  // integrated-intensity alias
inline constexpr int kAsym3 = 36;  // asymmetry 3 (time of flight: alpha1)
inline constexpr int kAlpha1 = 36;  // time-of-flight alias
inline constexpr int kScale22 = 36;  // integrated-intensity alias
inline constexpr int kAsym4 = 37;  // asymmetry 4 (time of flight: beta1)
inline constexpr int kBeta1 = 37;  // time-of-flight alias
inline constexpr int kScale23 = 37;  // integrated-intensity alias
inline constexpr int kShift1 = 38;  // reflection shift 1
inline constexpr int kScale24 = 38;  // integrated-intensity alias
inline constexpr int kShift2 = 39;  // reflection shift 2 (integrated intensities: chiral fraction)
inline constexpr int kChiralFraction = 39;  // integrated-intensity alias
inline constexpr int kShift3 = 40;  // reflection shift 3
inline constexpr int kExtraShape1 = 41;  // additional shape 1 (profiles 7 and 12: S_L; time of flight: absorption 1)
inline constexpr int kSL = 41;  // additional shape 1 (profiles 7 and 12: S_L; time of flight: absorption 1)
inline constexpr int kTofAbsorption1 = 41;  // time-of-flight alias
inline constexpr int kExtraShape2 = 42;  // additional shape 2 (profiles 7 and 12: D_L; time of flight: absorption 2)
inline constexpr int kDL = 42;  // additional shape 2 (profiles 7 and 12: D_L; time of flight: absorption 2)
inline constexpr int kTofAbsorption2 = 42;  // time-of-flight alias
inline constexpr int kULambda2 = 43;  // half-width U of the second wavelength
inline constexpr int kVLambda2 = 44;  // half-width V of the second wavelength
inline constexpr int kWLambda2 = 45;  // half-width W of the second wavelength
inline constexpr int kURight = 46;  // right half-width U of profile 11 (time of flight: gamma-2)
inline constexpr int kGam2 = 46;  // time-of-flight alias
inline constexpr int kVRight = 47;  // right half-width V (time of flight: gamma-1)
inline constexpr int kGam1 = 47;  // time-of-flight alias
inline constexpr int kWRight = 48;  // right half-width W (time of flight: gamma-0)
inline constexpr int kGam0 = 48;  // time-of-flight alias
inline constexpr int kEtaRight0 = 49;  // right shape eta0 (time of flight: Lorentzian strain)
inline constexpr int kLorentzStrainTof = 49;  // time-of-flight alias
inline constexpr int kXRight = 50;  // right half-width X (time of flight: Lorentzian size)
inline constexpr int kLorentzSizeTof = 50;  // time-of-flight alias
inline constexpr int kSize1 = 51;  // Lorentzian size, first size parameter (time of flight: Z0)
inline constexpr int kLorentzSize = 51;  // Lorentzian size, first size parameter (time of flight: Z0)
inline constexpr int kZ0 = 51;  // time-of-flight alias
inline constexpr int kSize2 = 52;  // size parameters 2 to 9
inline constexpr int kSize3 = 53;  // size parameters 2 to 9
inline constexpr int kSize4 = 54;  // size parameters 2 to 9
inline constexpr int kSize5 = 55;  // size parameters 2 to 9
inline constexpr int kSize6 = 56;  // size parameters 2 to 9
inline constexpr int kSize7 = 57;  // size parameters 2 to 9
inline constexpr int kSize8 = 58;  // size parameters 2 to 9
inline constexpr int kSize9 = 59;  // size parameters 2 to 9
inline constexpr int kAlpha0T = 60;  // time-of-flight profile 10: alpha0 of the thermal part
inline constexpr int kBeta0T = 61;  // time-of-flight profile 10: beta0 of the thermal part
inline constexpr int kAlpha1T = 62;  // time-of-flight profile 10: alpha1 of the thermal part
inline constexpr int kBeta1T = 63;  // time-of-flight profile 10: beta1 of the thermal part
inline constexpr int kShiftModel1 = 64;  // shift-model coefficients 1 to 6 (shift modes: D2 coefficients)
inline constexpr int kShiftModel2 = 65;  // shift-model coefficients 1 to 6 (shift modes: D2 coefficients)
inline constexpr int kShiftModel3 = 66;  // shift-model coefficients 1 to 6 (shift modes: D2 coefficients)
inline constexpr int kShiftModel4 = 67;  // shift-model coefficients 1 to 6 (shift modes: D2 coefficients)
inline constexpr int kShiftModel5 = 68;  // shift-model coefficients 1 to 6 (shift modes: D2 coefficients)
inline constexpr int kShiftModel6 = 69;  // shift-model coefficients 1 to 6 (shift modes: D2 coefficients)
inline constexpr int kShiftModel7 = 70;  // shift-model coefficients 7 to 21 (shift modes: D4 coefficients)
inline constexpr int kShiftModel8 = 71;  // shift-model coefficients 7 to 21 (shift modes: D4 coefficients)
inline constexpr int kShiftModel9 = 72;  // shift-model coefficients 7 to 21 (shift modes: D4 coefficients)
inline constexpr int kShiftModel10 = 73;  // shift-model coefficients 7 to 21 (shift modes: D4 coefficients)
inline constexpr int kShiftModel11 = 74;  // shift-model coefficients 7 to 21 (shift modes: D4 coefficients)
inline constexpr int kShiftModel12 = 75;  // shift-model coefficients 7 to 21 (shift modes: D4 coefficients)
inline constexpr int kShiftModel13 = 76;  // shift-model coefficients 7 to 21 (shift modes: D4 coefficients)
inline constexpr int kShiftModel14 = 77;  // shift-model coefficients 7 to 21 (shift modes: D4 coefficients)
inline constexpr int kShiftModel15 = 78;  // shift-model coefficients 7 to 21 (shift modes: D4 coefficients)
inline constexpr int kShiftModel16 = 79;  // shift-model coefficients 7 to 21 (shift modes: D4 coefficients)
inline constexpr int kShiftModel17 = 80;  // shift-model coefficients 7 to 21 (shift modes: D4 coefficients)
inline constexpr int kShiftModel18 = 81;  // shift-model coefficients 7 to 21 (shift modes: D4 coefficients)
inline constexpr int kShiftModel19 = 82;  // shift-model coefficients 7 to 21 (shift modes: D4 coefficients)
inline constexpr int kShiftModel20 = 83;  // shift-model coefficients 7 to 21 (shift modes: D4 coefficients)
inline constexpr int kShiftModel21 = 84;  // shift-model coefficients 7 to 21 (shift modes: D4 coefficients)
inline constexpr int kPrefRatio1 = 85;  // March-Dollase ratio of orientation axis 1
inline constexpr int kPrefFraction1 = 86;  // fraction of orientation axis 1
inline constexpr int kPrefRatio2 = 87;  // March-Dollase ratio of orientation axis 2
inline constexpr int kPrefFraction2 = 88;  // fraction of orientation axis 2
inline constexpr int kPrefRatio3 = 89;  // March-Dollase ratio of orientation axis 3
inline constexpr int kPrefFraction3 = 90;  // fraction of orientation axis 3
inline constexpr int kPrefRatio4 = 91;  // March-Dollase ratio of orientation axis 4
inline constexpr int kPrefFraction4 = 92;  // fraction of orientation axis 4
inline constexpr int kPrefRatio5 = 93;  // March-Dollase ratio of orientation axis 5
inline constexpr int kPrefFraction5 = 94;  // fraction of orientation axis 5
inline constexpr int kPhaseZero = 95;  // zero shift of the phase
inline constexpr int kPhaseSyCos = 96;  // sample displacement (cosine) of the phase
inline constexpr int kPhaseSySin = 97;  // sample transparency (sine) of the phase
inline constexpr int kCellFirst = 6;  // the six reciprocal-metric slots
inline constexpr int kCellLast = 11;  // the six reciprocal-metric slots
inline constexpr int kStrainTermsFirst = 18;  // the strain coefficients of the strain models
inline constexpr int kStrainTermsLast = 32;  // the strain coefficients of the strain models
inline constexpr int kScaleFactorsIIFirst = 20;  // integrated intensities: scale factors 7 to 12 (the first further line)
inline constexpr int kScaleFactorsIILast = 25;  // integrated intensities: scale factors 7 to 12 (the first further line)
inline constexpr int kSizeTermsFirst = 51;  // the size coefficients of the size models
inline constexpr int kSizeTermsLast = 59;  // the size coefficients of the size models
inline constexpr int kShiftTermsFirst = 64;  // the shift-model coefficients
inline constexpr int kShiftTermsLast = 84;  // the shift-model coefficients
inline constexpr int kPrefAxesFirst = 85;  // ratio and fraction of the five orientation axes
inline constexpr int kPrefAxesLast = 94;  // ratio and fraction of the five orientation axes
inline constexpr int kPhaseShiftFirst = 95;  // zero, sycos and sysin of the phase
inline constexpr int kPhaseShiftLast = 97;  // zero, sycos and sysin of the phase
inline constexpr int kFurtherFirst = 98;  // form-factor or mode-amplitude parameters, then five per special reflection
inline constexpr int kFurtherLast = 1800;  // form-factor or mode-amplitude parameters, then five per special reflection
}  // namespace phase_slot

namespace global_slot {
inline constexpr int kZero = 1;  // zero shift
inline constexpr int kSyCos = 2;  // sample displacement (time of flight: Dtt1; energy: first conversion constant)
inline constexpr int kDtt1 = 2;  // time-of-flight alias
inline constexpr int kStE1 = 2;  // energy-dispersive alias
inline constexpr int kSySin = 3;  // sample transparency (time of flight: Dtt2; energy: second conversion constant)
inline constexpr int kDtt2 = 3;  // time-of-flight alias
inline constexpr int kStE2 = 3;  // energy-dispersive alias
inline constexpr int kZerot = 4;  // thermal zero shift of the epithermal/thermal crossover
inline constexpr int kDtt1t = 5;  // thermal Dtt1
inline constexpr int kDtt2t = 6;  // thermal Dtt2
inline constexpr int kXCross = 7;  // crossover position
inline constexpr int kWCross = 8;  // crossover width
inline constexpr int kLambda = 9;  // wavelength (time of flight and energy: 2 sin theta of the bank)
inline constexpr int kTwoThetaBank = 9;  // time-of-flight alias
inline constexpr int kEnergyTwoTheta = 9;  // energy-dispersive alias
inline constexpr int kMicroAbsorptionP0 = 10;  // microabsorption P0
inline constexpr int kMicroAbsorptionCp = 11;  // microabsorption Cp
inline constexpr int kMicroAbsorptionTau = 12;  // microabsorption Tau
inline constexpr int kLambdaRatio = 13;  // intensity ratio of the second wavelength
inline constexpr int kBackgroundFirst = 14;  // background: model coefficients, point heights, profile coefficients
inline constexpr int kBackgroundLast = 300;  // background: model coefficients, point heights, profile coefficients
inline constexpr int kBackgroundModelFirst = 14;  // coefficients of the background models
inline constexpr int kBackgroundModelLast = 37;  // coefficients of the background models
inline constexpr int kBackgroundPointsFirst = 14;  // heights of the background points (point j in slot 13 + j)
inline constexpr int kBackgroundPointsLast = 290;  // heights of the background points (point j in slot 13 + j)
inline constexpr int kBackgroundProfilesFirst = 291;  // coefficients of the background profiles
inline constexpr int kBackgroundProfilesLast = 300;  // coefficients of the background profiles
inline constexpr int kLaueEfficiencyFirst = 1;  // Laue patterns: detector efficiency (Laue_DEff_n)
inline constexpr int kLaueEfficiencyLast = 12;  // Laue patterns: detector efficiency (Laue_DEff_n)
inline constexpr int kLaueSpectrumFirst = 41;  // Laue patterns: incident spectrum (Laue_flux_n, n = slot - 40)
inline constexpr int kLaueSpectrumLast = 300;  // Laue patterns: incident spectrum (Laue_flux_n, n = slot - 40)
}  // namespace global_slot

namespace atom_slot {
inline constexpr int kX = 1;  // fractional x
inline constexpr int kY = 2;  // fractional y
inline constexpr int kZ = 3;  // fractional z
inline constexpr int kBiso = 4;  // isotropic temperature factor
inline constexpr int kOcc = 5;  // occupancy
inline constexpr int kRx = 6;  // magnetic: real x component, moment or basis coefficient 1
inline constexpr int kRmom = 6;  // magnetic: real x component, moment or basis coefficient 1
inline constexpr int kMr = 6;  // magnetic: real x component, moment or basis coefficient 1
inline constexpr int kC1 = 6;  // magnetic: real x component, moment or basis coefficient 1
inline constexpr int kRy = 7;  // magnetic: real y component, phi or basis coefficient 2
inline constexpr int kRPhi = 7;  // magnetic: real y component, phi or basis coefficient 2
inline constexpr int kMi = 7;  // magnetic: real y component, phi or basis coefficient 2
inline constexpr int kC2 = 7;  // magnetic: real y component, phi or basis coefficient 2
inline constexpr int kRz = 8;  // magnetic: real z component, theta or basis coefficient 3
inline constexpr int kRTheta = 8;  // magnetic: real z component, theta or basis coefficient 3
inline constexpr int kHChi = 8;  // magnetic: real z component, theta or basis coefficient 3
inline constexpr int kC3 = 8;  // magnetic: real z component, theta or basis coefficient 3
inline constexpr int kIx = 9;  // magnetic: imaginary x component or basis coefficient 4
inline constexpr int kImom = 9;  // magnetic: imaginary x component or basis coefficient 4
inline constexpr int kHPhi = 9;  // magnetic: imaginary x component or basis coefficient 4
inline constexpr int kC4 = 9;  // magnetic: imaginary x component or basis coefficient 4
inline constexpr int kIy = 10;  // magnetic: imaginary y component or basis coefficient 5
inline constexpr int kIPhi = 10;  // magnetic: imaginary y component or basis coefficient 5
inline constexpr int kHTheta = 10;  // magnetic: imaginary y component or basis coefficient 5
inline constexpr int kC5 = 10;  // magnetic: imaginary y component or basis coefficient 5
inline constexpr int kIz = 11;  // magnetic: imaginary z component or basis coefficient 6
inline constexpr int kITheta = 11;  // magnetic: imaginary z component or basis coefficient 6
inline constexpr int kC6 = 11;  // magnetic: imaginary z component or basis coefficient 6
inline constexpr int kMagneticPhase = 12;  // magnetic phase
inline constexpr int kBeta11 = 13;  // anisotropic beta11 (basis coefficient 7)
inline constexpr int kC7 = 13;  // anisotropic beta11 (basis coefficient 7)
inline constexpr int kBeta22 = 14;  // anisotropic beta22 (basis coefficient 8)
inline constexpr int kC8 = 14;  // anisotropic beta22 (basis coefficient 8)
inline constexpr int kBeta33 = 15;  // anisotropic beta33 (basis coefficient 9)
inline constexpr int kC9 = 15;  // anisotropic beta33 (basis coefficient 9)
inline constexpr int kBeta12 = 16;  // anisotropic beta12
inline constexpr int kBeta13 = 17;  // anisotropic beta13
inline constexpr int kBeta23 = 18;  // anisotropic beta23
inline constexpr int kFormFactorFirst = 19;  // form-factor parameters (kind-15 atoms: the dependent contributions)
inline constexpr int kFormFactorLast = 64;  // form-factor parameters (kind-15 atoms: the dependent contributions)
inline constexpr int kMagneticFirst = 6;  // the magnetic slots
inline constexpr int kMagneticLast = 12;  // the magnetic slots
inline constexpr int kBetasFirst = 13;  // the anisotropic temperature factors
inline constexpr int kBetasLast = 18;  // the anisotropic temperature factors
}  // namespace atom_slot

// The storage indices (slot - 1) of the atom slots in the arrays P, C and N.
namespace atom_index {
inline constexpr int kX = 0;
inline constexpr int kY = 1;
inline constexpr int kZ = 2;
inline constexpr int kBiso = 3;
inline constexpr int kOcc = 4;
inline constexpr int kRx = 5;
inline constexpr int kRmom = 5;
inline constexpr int kMr = 5;
inline constexpr int kC1 = 5;
inline constexpr int kRy = 6;
inline constexpr int kRPhi = 6;
inline constexpr int kMi = 6;
inline constexpr int kC2 = 6;
inline constexpr int kRz = 7;
inline constexpr int kRTheta = 7;
inline constexpr int kHChi = 7;
inline constexpr int kC3 = 7;
inline constexpr int kIx = 8;
inline constexpr int kImom = 8;
inline constexpr int kHPhi = 8;
inline constexpr int kC4 = 8;
inline constexpr int kIy = 9;
inline constexpr int kIPhi = 9;
inline constexpr int kHTheta = 9;
inline constexpr int kC5 = 9;
inline constexpr int kIz = 10;
inline constexpr int kITheta = 10;
inline constexpr int kC6 = 10;
inline constexpr int kMagneticPhase = 11;
inline constexpr int kBeta11 = 12;
inline constexpr int kC7 = 12;
inline constexpr int kBeta22 = 13;
inline constexpr int kC8 = 13;
inline constexpr int kBeta33 = 14;
inline constexpr int kC9 = 14;
inline constexpr int kBeta12 = 15;
inline constexpr int kBeta13 = 16;
inline constexpr int kBeta23 = 17;
inline constexpr int kFormFactorFirst = 18;
inline constexpr int kFormFactorLast = 63;
inline constexpr int kMagneticFirst = 5;
inline constexpr int kMagneticLast = 11;
inline constexpr int kBetasFirst = 12;
inline constexpr int kBetasLast = 17;
}  // namespace atom_index

inline constexpr std::array<Slot_Catalogue_Row, 92> kSlotCatalogue = {{
    // 0: phase slots 1..1
    {Slot_Area::kPhase, 1, 1, "Scale", "Scale", "-", "-", "Scale1", "Scale", false, false, 0, {{}},
     "scale factor (integrated intensities: the first scale factor)"},
    // 1: phase slots 2..2
    {Slot_Area::kPhase, 2, 2, "Bover", "Bover", "-", "-", "Scale2", "Dom_x1", false, false, 0, {{}},
     "overall isotropic temperature factor (integrated intensities: second scale factor or first domain fraction)"},
    // 2: phase slots 3..3
    {Slot_Area::kPhase, 3, 3, "U", "U-Cagl", "Sig-2", "-", "Scale3", "Dom_x2", false, false, 1, {{{Stem_Condition::kSplit, "U-left"}}},
     "half-width U (time of flight: sigma-2)"},
    // 3: phase slots 4..4
    {Slot_Area::kPhase, 4, 4, "V", "V-Cagl", "Sig-1", "-", "Scale4", "Dom_x3", false, false, 1, {{{Stem_Condition::kSplit, "V-left"}}},
     "half-width V (time of flight: sigma-1)"},
    // 4: phase slots 5..5
    {Slot_Area::kPhase, 5, 5, "W", "W-Cagl", "Sig-0", "-", "Scale5", "Dom_x4", false, false, 1, {{{Stem_Condition::kSplit, "W-left"}}},
     "half-width W (time of flight: sigma-0)"},
    // 5: phase slots 6..6
    {Slot_Area::kPhase, 6, 6, "CellA", "Cell_A", "-", "-", "-", "-", false, false, 0, {{}},
     "reciprocal metric G*11 (cell a on the control file)"},
    // 6: phase slots 7..7
    {Slot_Area::kPhase, 7, 7, "CellB", "Cell_B", "-", "-", "-", "-", false, false, 0, {{}},
     "reciprocal metric G*22 (cell b)"},
    // 7: phase slots 8..8
    {Slot_Area::kPhase, 8, 8, "CellC", "Cell_C", "-", "-", "-", "-", false, false, 0, {{}},
     "reciprocal metric G*33 (cell c)"},
    // 8: phase slots 9..9
    {Slot_Area::kPhase, 9, 9, "CellD", "Cell_D", "-", "-", "-", "-", false, false, 0, {{}},
     "reciprocal metric 2G*23 (cell alpha)"},
    // 9: phase slots 10..10
    {Slot_Area::kPhase, 10, 10, "CellE", "Cell_E", "-", "-", "-", "-", false, false, 0, {{}},
     "reciprocal metric 2G*13 (cell beta)"},
    // 10: phase slots 11..11
    {Slot_Area::kPhase, 11, 11, "CellF", "Cell_F", "-", "-", "-", "-", false, false, 0, {{}},
     "reciprocal metric 2G*12 (cell gamma)"},
    // 11: phase slots 12..12
    {Slot_Area::kPhase, 12, 12, "Pref1", "Or1", "-", "-", "Scale6", "Dom_x5", false, false, 0, {{}},
     "preferred orientation 1 (integrated intensities: sixth scale factor or fifth domain fraction)"},
    // 12: phase slots 13..13
    {Slot_Area::kPhase, 13, 13, "Pref2", "Or2", "-", "-", "Ext1", "-", false, false, 0, {{}},
     "preferred orientation 2 (integrated intensities: extinction 1)"},
    // 13: phase slots 14..14
    {Slot_Area::kPhase, 14, 14, "Asym1", "Asym1", "Alpha0", "-", "Ext2", "-", false, false, 0, {{}},
     "asymmetry 1 (time of flight: alpha0)"},
    // 14: phase slots 15..15
    {Slot_Area::kPhase, 15, 15, "X", "X-tan", "XTOF", "-", "Ext3", "-", false, false, 1, {{{Stem_Condition::kSplit, "X-left"}}},
     "half-width X (Lorentzian tan theta)"},
    // 15: phase slots 16..16
    {Slot_Area::kPhase, 16, 16, "Y", "Y-cos", "YTOF", "-", "Ext4", "-", false, false, 1, {{{Stem_Condition::kSplit, "Y-left"}}},
     "half-width Y (Lorentzian 1/cos theta)"},
    // 16: phase slots 17..17
    {Slot_Area::kPhase, 17, 17, "Shape1", ".", "ExtTOF", "-", "Ext5", "-", false, false, 2, {{{Stem_Condition::kPseudoVoigt, "EtaPV"}, {Stem_Condition::kPearson, "MPears"}}},
     "shape parameter (eta of the pseudo-Voigt, m of the Pearson VII; time of flight: extinction)"},
    // 17: phase slots 18..18
    {Slot_Area::kPhase, 18, 18, "Strain1", "Strain1", "-", "-", "Ext6", "-", false, false, 0, {{}},
     "strain parameter 1"},
    // 18: phase slots 19..19
    {Slot_Area::kPhase, 19, 19, "Strain2", "Strain2", "-", "-", "Ext7", "-", false, false, 0, {{}},
     "strain parameter 2"},
    // 19: phase slots 20..32
    {Slot_Area::kPhase, 20, 32, "Strain{3}", "Strain{3}", "-", "-", "Scale{7}", "Dom_x{6}", false, false, 0, {{}},
     "strain parameters 3 to 15 (integrated intensities: scale factors 7 to 19 or domain fractions)"},
    // 20: phase slots 33..33
    {Slot_Area::kPhase, 33, 33, "LorentzStrain", "LorStr", "-", "-", "Scale20", "Dom_x19", false, false, 0, {{}},
     "Lorentzian strain"},
    // 21: phase slots 34..34
    {Slot_Area::kPhase, 34, 34, "GaussSize", "G-Size", "Z1", "-", "Scale21", "Dom_x20", false, false, 0, {{}},
     "Gaussian size (time of flight: Z1)"},
    // 22: phase slots 35..35
    {Slot_Area::kPhase, 35, 35, "Asym2", "Asym2", "Beta0", "-", "x-Lamb1_2", "-", true, false, 0, {{}},
     "asymmetry 2 (time of flight: beta0; integrated intensities: the x-Lambda/2 parameter)"},
    // 23: phase slots 36..36
    {Slot_Area::kPhase, 36, 36, "Asym3", "Asym3", "Alpha1", "-", "Scale22", "Dom_x21", false, false, 0, {{}},
     "asymmetry 3 (time of flight: alpha1)"},
    // 24: phase slots 37..37
    {Slot_Area::kPhase, 37, 37, "Asym4", "Asym4", "Beta1", "-", "Scale23", "Dom_x22", false, false, 0, {{}},
     "asymmetry 4 (time of flight: beta1)"},
    // 25: phase slots 38..38
    {Slot_Area::kPhase, 38, 38, "Shift1", "Shift1", "-", "-", "Scale24", "Dom_x23", false, false, 0, {{}},
     "reflection shift 1"},
    // 26: phase slots 39..39
    {Slot_Area::kPhase, 39, 39, "Shift2", "Shift2", "-", "-", "Chir_frac", "-", false, false, 0, {{}},
     "reflection shift 2 (integrated intensities: chiral fraction)"},
    // 27: phase slots 40..40
    {Slot_Area::kPhase, 40, 40, "Shift3", "Shift3", "-", "-", ".", "-", false, false, 0, {{}},
     "reflection shift 3"},
    // 28: phase slots 41..41
    {Slot_Area::kPhase, 41, 41, "ExtraShape1", "Shp1", "TOF_Abs1", "-", "-", "-", false, false, 1, {{{Stem_Condition::kAsymmetryLengths, "SL_asym"}}},
     "additional shape 1 (profiles 7 and 12: S_L; time of flight: absorption 1)"},
    // 29: phase slots 42..42
    {Slot_Area::kPhase, 42, 42, "ExtraShape2", "Shp2", "TOF_Abs2", "-", "-", "-", false, false, 1, {{{Stem_Condition::kAsymmetryLengths, "DL_asym"}}},
     "additional shape 2 (profiles 7 and 12: D_L; time of flight: absorption 2)"},
    // 30: phase slots 43..43
    {Slot_Area::kPhase, 43, 43, "ULambda2", "U-Lam2", "-", "-", "-", "-", false, false, 0, {{}},
     "half-width U of the second wavelength"},
    // 31: phase slots 44..44
    {Slot_Area::kPhase, 44, 44, "VLambda2", "V-Lam2", "-", "-", "-", "-", false, false, 0, {{}},
     "half-width V of the second wavelength"},
    // 32: phase slots 45..45
    {Slot_Area::kPhase, 45, 45, "WLambda2", "W-Lam2", "-", "-", "-", "-", false, false, 0, {{}},
     "half-width W of the second wavelength"},
    // 33: phase slots 46..46
    {Slot_Area::kPhase, 46, 46, "URight", "U-Rght", "Gam-2", "-", "-", "-", false, false, 0, {{}},
     "right half-width U of profile 11 (time of flight: gamma-2)"},
    // 34: phase slots 47..47
    {Slot_Area::kPhase, 47, 47, "VRight", "V-Rght", "Gam-1", "-", "-", "-", false, false, 0, {{}},
     "right half-width V (time of flight: gamma-1)"},
    // 35: phase slots 48..48
    {Slot_Area::kPhase, 48, 48, "WRight", "W-Rght", "Gam-0", "-", "-", "-", false, false, 0, {{}},
     "right half-width W (time of flight: gamma-0)"},
    // 36: phase slots 49..49
    {Slot_Area::kPhase, 49, 49, "EtaRight0", "EtaRght0", "LStr", "-", "-", "-", false, false, 0, {{}},
     "right shape eta0 (time of flight: Lorentzian strain)"},
    // 37: phase slots 50..50
    {Slot_Area::kPhase, 50, 50, "XRight", "X-Rght", "LSiz", "-", "-", "-", false, false, 0, {{}},
     "right half-width X (time of flight: Lorentzian size)"},
    // 38: phase slots 51..51
    {Slot_Area::kPhase, 51, 51, "Size1", "L-Size", "Z0", "-", "-", "-", false, false, 0, {{}},
     "Lorentzian size, first size parameter (time of flight: Z0)"},
    // 39: phase slots 52..59
    {Slot_Area::kPhase, 52, 59, "Size{2}", "Size{2}", "-", "-", "-", "-", false, false, 0, {{}},
     "size parameters 2 to 9"},
    // 40: phase slots 60..60
    {Slot_Area::kPhase, 60, 60, "Alpha0T", "Alph0t", "-", "-", "-", "-", false, false, 0, {{}},
     "time-of-flight profile 10: alpha0 of the thermal part"},
    // 41: phase slots 61..61
    {Slot_Area::kPhase, 61, 61, "Beta0T", "Beta0t", "-", "-", "-", "-", false, false, 0, {{}},
     "time-of-flight profile 10: beta0 of the thermal part"},
    // 42: phase slots 62..62
    {Slot_Area::kPhase, 62, 62, "Alpha1T", "Alph1t", "-", "-", "-", "-", false, false, 0, {{}},
     "time-of-flight profile 10: alpha1 of the thermal part"},
    // 43: phase slots 63..63
    {Slot_Area::kPhase, 63, 63, "Beta1T", "Beta1t", "-", "-", "-", "-", false, false, 0, {{}},
     "time-of-flight profile 10: beta1 of the thermal part"},
    // 44: phase slots 64..69
    {Slot_Area::kPhase, 64, 69, "ShiftModel{1}", "Shf{1}", "-", "-", "-", "-", false, false, 1, {{{Stem_Condition::kShiftModes, "D2_Shf{1}"}}},
     "shift-model coefficients 1 to 6 (shift modes: D2 coefficients)"},
    // 45: phase slots 70..84
    {Slot_Area::kPhase, 70, 84, "ShiftModel{7}", "Shf{7}", "-", "-", "-", "-", false, false, 1, {{{Stem_Condition::kShiftModes, "D4_Shf{1}"}}},
     "shift-model coefficients 7 to 21 (shift modes: D4 coefficients)"},
    // 46: phase slots 85..85
    {Slot_Area::kPhase, 85, 85, "PrefRatio1", "PO_MDol_1", "-", "-", "-", "-", false, false, 0, {{}},
     "March-Dollase ratio of orientation axis 1"},
    // 47: phase slots 86..86
    {Slot_Area::kPhase, 86, 86, "PrefFraction1", "PO_Frac_1", "-", "-", "-", "-", false, false, 0, {{}},
     "fraction of orientation axis 1"},
    // 48: phase slots 87..87
    {Slot_Area::kPhase, 87, 87, "PrefRatio2", "PO_MDol_2", "-", "-", "-", "-", false, false, 0, {{}},
     "March-Dollase ratio of orientation axis 2"},
    // 49: phase slots 88..88
    {Slot_Area::kPhase, 88, 88, "PrefFraction2", "PO_Frac_2", "-", "-", "-", "-", false, false, 0, {{}},
     "fraction of orientation axis 2"},
    // 50: phase slots 89..89
    {Slot_Area::kPhase, 89, 89, "PrefRatio3", "PO_MDol_3", "-", "-", "-", "-", false, false, 0, {{}},
     "March-Dollase ratio of orientation axis 3"},
    // 51: phase slots 90..90
    {Slot_Area::kPhase, 90, 90, "PrefFraction3", "PO_Frac_3", "-", "-", "-", "-", false, false, 0, {{}},
     "fraction of orientation axis 3"},
    // 52: phase slots 91..91
    {Slot_Area::kPhase, 91, 91, "PrefRatio4", "PO_MDol_4", "-", "-", "-", "-", false, false, 0, {{}},
     "March-Dollase ratio of orientation axis 4"},
    // 53: phase slots 92..92
    {Slot_Area::kPhase, 92, 92, "PrefFraction4", "PO_Frac_4", "-", "-", "-", "-", false, false, 0, {{}},
     "fraction of orientation axis 4"},
    // 54: phase slots 93..93
    {Slot_Area::kPhase, 93, 93, "PrefRatio5", "PO_MDol_5", "-", "-", "-", "-", false, false, 0, {{}},
     "March-Dollase ratio of orientation axis 5"},
    // 55: phase slots 94..94
    {Slot_Area::kPhase, 94, 94, "PrefFraction5", "PO_Frac_5", "-", "-", "-", "-", false, false, 0, {{}},
     "fraction of orientation axis 5"},
    // 56: phase slots 95..95
    {Slot_Area::kPhase, 95, 95, "PhaseZero", "phZero", "-", "-", "-", "-", false, true, 0, {{}},
     "zero shift of the phase"},
    // 57: phase slots 96..96
    {Slot_Area::kPhase, 96, 96, "PhaseSyCos", "phSyCos", "-", "-", "-", "-", false, true, 0, {{}},
     "sample displacement (cosine) of the phase"},
    // 58: phase slots 97..97
    {Slot_Area::kPhase, 97, 97, "PhaseSySin", "phSySin", "-", "-", "-", "-", false, true, 0, {{}},
     "sample transparency (sine) of the phase"},
    // 59: global slots 1..1
    {Slot_Area::kGlobal, 1, 1, "Zero", "Zero", "-", "-", "-", "-", false, false, 0, {{}},
     "zero shift"},
    // 60: global slots 2..2
    {Slot_Area::kGlobal, 2, 2, "SyCos", "SyCos", "Dtt1", "Dtt1", "-", "-", false, false, 0, {{}},
     "sample displacement (time of flight: Dtt1; energy: first conversion constant)"},
    // 61: global slots 3..3
    {Slot_Area::kGlobal, 3, 3, "SySin", "SySin", "Dtt2", "Dtt2", "-", "-", false, false, 0, {{}},
     "sample transparency (time of flight: Dtt2; energy: second conversion constant)"},
    // 62: global slots 4..4
    {Slot_Area::kGlobal, 4, 4, "Zerot", "Ztherm", "-", "-", "-", "-", false, false, 0, {{}},
     "thermal zero shift of the epithermal/thermal crossover"},
    // 63: global slots 5..5
    {Slot_Area::kGlobal, 5, 5, "Dtt1t", "Dtt1t", "-", "-", "-", "-", false, false, 0, {{}},
     "thermal Dtt1"},
    // 64: global slots 6..6
    {Slot_Area::kGlobal, 6, 6, "Dtt2t", "Dtt2t", "-", "-", "-", "-", false, false, 0, {{}},
     "thermal Dtt2"},
    // 65: global slots 7..7
    {Slot_Area::kGlobal, 7, 7, "XCross", "Xcross", "-", "-", "-", "-", false, false, 0, {{}},
     "crossover position"},
    // 66: global slots 8..8
    {Slot_Area::kGlobal, 8, 8, "WCross", "Wcross", "-", "-", "-", "-", false, false, 0, {{}},
     "crossover width"},
    // 67: global slots 9..9
    {Slot_Area::kGlobal, 9, 9, "Lambda", "Lambda", "TOF_2Theta", "TOF_2Theta", "-", "-", false, false, 0, {{}},
     "wavelength (time of flight and energy: 2 sin theta of the bank)"},
    // 68: global slots 10..10
    {Slot_Area::kGlobal, 10, 10, "MicroAbsorptionP0", "P0_mabs", "-", "-", "-", "-", false, false, 0, {{}},
     "microabsorption P0"},
    // 69: global slots 11..11
    {Slot_Area::kGlobal, 11, 11, "MicroAbsorptionCp", "Cp_mabs", "-", "-", "-", "-", false, false, 0, {{}},
     "microabsorption Cp"},
    // 70: global slots 12..12
    {Slot_Area::kGlobal, 12, 12, "MicroAbsorptionTau", "Tau_mabs", "-", "-", "-", "-", false, false, 0, {{}},
     "microabsorption Tau"},
    // 71: global slots 13..13
    {Slot_Area::kGlobal, 13, 13, "LambdaRatio", "Lambda_rat", "-", "-", "-", "-", false, false, 0, {{}},
     "intensity ratio of the second wavelength"},
    // 72: global slots 14..300
    {Slot_Area::kGlobal, 14, 300, "Background", "Bck_{0}", "-", "-", "-", "-", false, false, 0, {{}},
     "background: model coefficients, point heights, profile coefficients"},
    // 73: atom slots 1..1
    {Slot_Area::kAtom, 1, 1, "X", "X_", "-", "-", "-", "-", false, false, 0, {{}},
     "fractional x"},
    // 74: atom slots 2..2
    {Slot_Area::kAtom, 2, 2, "Y", "Y_", "-", "-", "-", "-", false, false, 0, {{}},
     "fractional y"},
    // 75: atom slots 3..3
    {Slot_Area::kAtom, 3, 3, "Z", "Z_", "-", "-", "-", "-", false, false, 0, {{}},
     "fractional z"},
    // 76: atom slots 4..4
    {Slot_Area::kAtom, 4, 4, "Biso", "Biso_", "-", "-", "-", "-", false, false, 0, {{}},
     "isotropic temperature factor"},
    // 77: atom slots 5..5
    {Slot_Area::kAtom, 5, 5, "Occ", "Occ_", "-", "-", "-", "-", false, false, 0, {{}},
     "occupancy"},
    // 78: atom slots 6..6
    {Slot_Area::kAtom, 6, 6, "Rx", "Rmom_", "-", "-", "-", "-", false, false, 3, {{{Stem_Condition::kBasis, "C1_"}, {Stem_Condition::kHelix, "Mr_"}, {Stem_Condition::kComponents, "Rx_"}}},
     "magnetic: real x component, moment or basis coefficient 1"},
    // 79: atom slots 7..7
    {Slot_Area::kAtom, 7, 7, "Ry", "ThRGB_", "-", "-", "-", "-", false, false, 5, {{{Stem_Condition::kBasis, "C2_"}, {Stem_Condition::kHelix, "Mi_"}, {Stem_Condition::kComponents, "Ry_"}, {Stem_Condition::kSpherical, "RPhi_"}, {Stem_Condition::kConical, "RPhi_"}}},
     "magnetic: real y component, phi or basis coefficient 2"},
    // 80: atom slots 8..8
    {Slot_Area::kAtom, 8, 8, "Rz", "PhRGB_", "-", "-", "-", "-", false, false, 5, {{{Stem_Condition::kBasis, "C3_"}, {Stem_Condition::kHelix, "HChi_"}, {Stem_Condition::kComponents, "Rz_"}, {Stem_Condition::kSpherical, "RThet_"}, {Stem_Condition::kConical, "Mphas_"}}},
     "magnetic: real z component, theta or basis coefficient 3"},
    // 81: atom slots 9..9
    {Slot_Area::kAtom, 9, 9, "Ix", "Dm_In_", "-", "-", "-", "-", false, false, 5, {{{Stem_Condition::kBasis, "C4_"}, {Stem_Condition::kHelix, "HPhi_"}, {Stem_Condition::kComponents, "Ix_"}, {Stem_Condition::kSpherical, "Imon_"}, {Stem_Condition::kConical, "PhCon_"}}},
     "magnetic: imaginary x component or basis coefficient 4"},
    // 82: atom slots 10..10
    {Slot_Area::kAtom, 10, 10, "Iy", "TheIn_", "-", "-", "-", "-", false, false, 5, {{{Stem_Condition::kBasis, "C5_"}, {Stem_Condition::kHelix, "HThet_"}, {Stem_Condition::kComponents, "Iy_"}, {Stem_Condition::kSpherical, "IPhi_"}, {Stem_Condition::kConical, "ThCon_"}}},
     "magnetic: imaginary y component or basis coefficient 5"},
    // 83: atom slots 11..11
    {Slot_Area::kAtom, 11, 11, "Iz", "PhiIn_", "-", "-", "-", "-", false, false, 3, {{{Stem_Condition::kBasis, "C6_"}, {Stem_Condition::kComponents, "Iz_"}, {Stem_Condition::kSpherical, "IThet_"}}},
     "magnetic: imaginary z component or basis coefficient 6"},
    // 84: atom slots 12..12
    {Slot_Area::kAtom, 12, 12, "MagneticPhase", "X_RGB_", "-", "-", "-", "-", false, false, 1, {{{Stem_Condition::kAxial, "Mphas_"}}},
     "magnetic phase"},
    // 85: atom slots 13..13
    {Slot_Area::kAtom, 13, 13, "Beta11", "bet11_", "-", "-", "-", "-", false, false, 2, {{{Stem_Condition::kBasis, "C7_"}, {Stem_Condition::kRgb, "Y_RGB_"}}},
     "anisotropic beta11 (basis coefficient 7)"},
    // 86: atom slots 14..14
    {Slot_Area::kAtom, 14, 14, "Beta22", "bet22_", "-", "-", "-", "-", false, false, 2, {{{Stem_Condition::kBasis, "C8_"}, {Stem_Condition::kRgb, "Z_RGB_"}}},
     "anisotropic beta22 (basis coefficient 8)"},
    // 87: atom slots 15..15
    {Slot_Area::kAtom, 15, 15, "Beta33", "bet33_", "-", "-", "-", "-", false, false, 2, {{{Stem_Condition::kBasis, "C9_"}, {Stem_Condition::kRgb, "ChRGB_"}}},
     "anisotropic beta33 (basis coefficient 9)"},
    // 88: atom slots 16..16
    {Slot_Area::kAtom, 16, 16, "Beta12", "bet12_", "-", "-", "-", "-", false, false, 0, {{}},
     "anisotropic beta12"},
    // 89: atom slots 17..17
    {Slot_Area::kAtom, 17, 17, "Beta13", "bet13_", "-", "-", "-", "-", false, false, 0, {{}},
     "anisotropic beta13"},
    // 90: atom slots 18..18
    {Slot_Area::kAtom, 18, 18, "Beta23", "bet23_", "-", "-", "-", "-", false, false, 0, {{}},
     "anisotropic beta23"},
    // 91: atom slots 19..64
    {Slot_Area::kAtom, 19, 64, "FormFactor", "FF{1}_", "-", "-", "-", "-", false, false, 0, {{}},
     "form-factor parameters (kind-15 atoms: the dependent contributions)"},
}};
// END GENERATED

// The catalogue row that holds the slot of the area, or nullptr.
constexpr const Slot_Catalogue_Row* Find_Slot_Row(Slot_Area area, int slot) noexcept {
  for (const Slot_Catalogue_Row& r : kSlotCatalogue) {
    if (r.Area == area && slot >= r.First && slot <= r.Last) return &r;
  }
  return nullptr;
}

}  // namespace refine::job

#endif
