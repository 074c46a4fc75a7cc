// Chemical-data tables of the library: elements (with neutron scattering
// data), anomalous-dispersion corrections, magnetic form-factor coefficients
// <j0>..<j6> and X-ray form-factor coefficients. Each table is module data,
// absent until its fill routine runs and absent again after its free routine;
// callers read entries directly (entry k of a table is Table[k - 1]). No
// routine sets an error state: an unknown symbol gives a default or nothing.
// Sources of the values: see the TSV files under library/scattering/data.
#ifndef TAVELOX_SCATTERING_CHEM_TABLES_H
#define TAVELOX_SCATTERING_CHEM_TABLES_H

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/textio_fixed_text.h"

namespace tavelox::chemtables {

using textio::FixedText;

// ---------------------------------------------------------------- elements
struct Element_Entry_Type {
  FixedText<2> Symbol;  // upper case, blank-padded ("H ", "CL")
  FixedText<12> Name;   // blank for KU and HA
  int Z = 0;
  float Atomic_Weight = 0.0f;    // g/mol
  float Covalent_Radius = 0.0f;  // Angstrom
  float VdW_Radius = 0.0f;       // Angstrom
  float Atomic_Volume = 0.0f;    // cm3/mol
  std::array<int, 5> Oxidation_States{};
  std::array<float, 5> Ionic_Radii{};  // Angstrom, one per state
  float Fermi_Length = 0.0f;   // coherent scattering length, 1e-12 cm
  float Incoherent_XS = 0.0f;  // barn
  float Absorption_XS = 0.0f;  // barn, 2200 m/s
};

inline constexpr int kElementTableSize = 108;
// Entries 1..105 are the elements by atomic number, 106 BS (boron-11),
// 107 ZE (zero scatterer), 108 D (deuterium). Empty = absent.
extern std::vector<Element_Entry_Type> Element_Table;

void Fill_Element_Table();
void Free_Element_Table();

// Look-ups by the first two characters of a chemical symbol, any case; they
// fill the table when it is absent. Covalent radius, Fermi length, the cross
// sections and the ionic radius treat a non-letter second character as a
// blank ("C1" is carbon); weight and volume do not ("C1" matches nothing).
float Lookup_Atomic_Weight(std::string_view symbol);     // default 0.0
float Lookup_Atomic_Volume(std::string_view symbol);     // default 0.0
float Lookup_Covalent_Radius(std::string_view symbol);   // default 1.4
float Lookup_Fermi_Length(std::string_view symbol);      // default 0.0
float Lookup_Incoherent_XS(std::string_view symbol);     // default 0.0
float Lookup_Absorption_XS(std::string_view symbol);     // default 0.0
float Lookup_Ionic_Radius(std::string_view symbol, int state);  // default 0.0

// The chemical symbol of an atom label ("FE1" -> "Fe", "o2-" -> "O "), blank-
// padded or cut to symbol.size(); with Z, also the atomic number of the first
// entry of that symbol (Z keeps its value when there is none).
void Chem_Symbol_From_Label(std::string_view label, std::string& symbol, int* Z = nullptr);

// ------------------------------------------------------ anomalous dispersion
struct Anomalous_Entry_Type {
  FixedText<2> Symb;  // lower case, "h ", "fe"
  std::array<float, 5> Dfp{};   // f', electrons, per column
  std::array<float, 5> Dfpp{};  // f'', electrons, per column
};

inline constexpr int kAnomalousTableSize = 98;
// The K-alpha1 lines of the five columns, longest first (Cr, Fe, Cu, Mo, Ag), in Angstrom.
inline constexpr std::array<double, 5> Anomalous_Wavelengths = {2.28962, 1.93597, 1.54051, 0.70926, 0.55941};
// Row k = atomic number k for k = 1..97 (hydrogen to berkelium); row 98 "ze".
extern std::vector<Anomalous_Entry_Type> Anomalous_Table;

void Fill_Anomalous_Table();
void Free_Anomalous_Table();

// ----------------------------------------------------- magnetic form factors
struct Magnetic_FF_Entry_Type {
  FixedText<4> Label;  // upper case, "MFE3", "FE3 "
  std::array<float, 7> Coeff{};  // A, a, B, b, C, c, D
};

inline constexpr int kMagneticJ0Rows = 119;
inline constexpr int kMagneticJ2Rows = 97;
inline constexpr int kMagneticJ4Rows = 97;
inline constexpr int kMagneticJ6Rows = 39;
extern std::vector<Magnetic_FF_Entry_Type> Magnetic_J0_Table;
extern std::vector<Magnetic_FF_Entry_Type> Magnetic_J2_Table;
extern std::vector<Magnetic_FF_Entry_Type> Magnetic_J4_Table;
extern std::vector<Magnetic_FF_Entry_Type> Magnetic_J6_Table;

void Fill_Magnetic_FF_Tables();
void Free_Magnetic_FF_Tables();

// The <jl> row (l = 2, 4 or 6) aligned with row j0_row (1-based) of the <j0>
// table, or nullptr where that ion has none (or the tables are absent): rows
// 1..97 carry <j2> and <j4>, rows 59..97 also <j6> (row j0_row - 58).
const Magnetic_FF_Entry_Type* Magnetic_Jl_Row(int l, int j0_row);

// <j0>(s) = A exp(-a s2) + B exp(-b s2) + C exp(-c s2) + D; for the higher
// integrals pass times_s2 = true: <jl>(s) = s2 * [the same form]. s2 = (sin(theta)/lambda)^2.
float Magnetic_Form_Integral(const Magnetic_FF_Entry_Type& entry, float s2, bool times_s2);

// ------------------------------------------------------- X-ray form factors
struct Xray_FF_Entry_Type {
  FixedText<4> Species;  // lower case, "fe+2", "o-1 "
  int Z = 0;
  std::array<float, 4> a{};  // electrons
  std::array<float, 4> b{};  // Angstrom^2
  float c = 0.0f;            // electrons
};

inline constexpr int kXrayTableSize = 214;
extern std::vector<Xray_FF_Entry_Type> Xray_FF_Table;

void Fill_Xray_FF_Table();
void Free_Xray_FF_Table();

// Frees all four tables: the state before any fill routine ran.
void Reset_Chemtables_State();

// The entry (1-based) whose Species equals the symbol lower-cased and taken
// as exactly four characters (blanks count, nothing trimmed); 0 when none or
// when the table is absent.
int Xray_FF_Index(std::string_view symbol);

// fx(s) = sum a_i exp(-b_i s^2) + c, s = sin(theta)/lambda in 1/Angstrom.
float Xray_Form_Factor(const Xray_FF_Entry_Type& entry, float s);

// Electron scattering factor (Angstrom) by the Mott-Bethe formula
// fe(s) = 0.023934 (Z - fx(s)) / s^2. The neutral part is evaluated in a form
// that stays exact as s -> 0, where it tends to 0.023934 sum a_i b_i; at s = 0
// the net-charge term of an ion (which diverges) is left out. The zero
// scatterer scatters nothing.
float Electron_Form_Factor(const Xray_FF_Entry_Type& entry, float s);
// The nuclear charge of the Mott-Bethe factor 0.023934 (Z - fx)/s^2: the
// entry's Z, but 0 for the zero scatterer "ze" (Z 1 with no electrons),
// which would otherwise scatter electrons as a bare charge.
int Electron_Nuclear_Charge(const Xray_FF_Entry_Type& entry);

}  // namespace tavelox::chemtables

#endif
