// Fill, free and look-up routines of the chemical-data tables. A fill keeps
// the storage a table already holds and rewrites every entry from the
// constant data; a free releases it. Look-ups scan in table order.
#include "scattering/chemtables.h"

#include <cmath>

#include "foundations/core_ascii.h"
#include "foundations/strings_text.h"
#include "scattering/chemtables_data.h"

namespace tavelox::chemtables {

// The seven tables are module-wide state that starts empty, and an empty vector is what the code
// takes as absent. Fill routines write them from the constant rows, free routines empty them, and
// pointers handed out by the look-ups point straight into them. Element look-ups fill their table
// on demand, while the magnetic and X-ray look-ups only report nothing found, so their fill has to
// run first. The form-factor functions read no table: they compute from the entry the caller
// passes in.
std::vector<Element_Entry_Type> Element_Table;
std::vector<Anomalous_Entry_Type> Anomalous_Table;
std::vector<Magnetic_FF_Entry_Type> Magnetic_J0_Table;
std::vector<Magnetic_FF_Entry_Type> Magnetic_J2_Table;
std::vector<Magnetic_FF_Entry_Type> Magnetic_J4_Table;
std::vector<Magnetic_FF_Entry_Type> Magnetic_J6_Table;
std::vector<Xray_FF_Entry_Type> Xray_FF_Table;

namespace {

// Resizing an allocated table to its own size keeps its storage.
template <typename T>
void hold(std::vector<T>& table, std::size_t n) {
  // A refill at the same size does not reallocate, so pointers into the table survive it.
  if (table.size() != n) table.resize(n);
}

template <typename T>
void release(std::vector<T>& table) {
  // Swapping with an empty temporary gives the memory back, where clear() would keep the capacity.
  // Pointers into the table end here.
  std::vector<T>().swap(table);
}

// The first two characters of a symbol, upper-cased, blank-padded.
std::string two_upper(std::string_view symbol) {
  // Padding guarantees that s[1] exists for the callers: "h" becomes "H " and an empty symbol
  // becomes two blanks.
  std::string s = textio::padded(symbol.substr(0, std::min<std::size_t>(2, symbol.size())), 2);
  strings::Upper_Case_In_Place(s);
  return s;
}

bool is_upper_letter(char c) { return c >= 'A' && c <= 'Z'; }

// The entry of a prepared two-character symbol, or nullptr.
const Element_Entry_Type* find_element(std::string_view symbol, bool blank_non_letter) {
  std::string s = two_upper(symbol);
  // Runs after upper-casing, so a lower-case letter already counts as a letter. "C1" becomes "C "
  // with the flag set and stays "C1" without it.
  if (blank_non_letter && !is_upper_letter(s[1])) s[1] = ' ';
  // Filling must come before the scan, and the returned pointer lasts only until the table is
  // freed.
  if (Element_Table.empty()) Fill_Element_Table();
  for (const auto& e : Element_Table)
    if (e.Symbol.view() == s) return &e;
  return nullptr;
}

template <typename Field>
float lookup(std::string_view symbol, bool blank_non_letter, float fallback, Field field) {
  // The fallback stands for an unknown symbol only; a zero stored in a matching entry is returned
  // as it is.
  const Element_Entry_Type* e = find_element(symbol, blank_non_letter);
  return e != nullptr ? field(*e) : fallback;
}

}  // namespace

// ---------------------------------------------------------------- elements

void Fill_Element_Table() {
  hold(Element_Table, detail::kElementRows.size());
  for (std::size_t i = 0; i < detail::kElementRows.size(); ++i) {
    const auto& r = detail::kElementRows[i];
    Element_Entry_Type& e = Element_Table[i];
    e.Symbol = r.symbol;
    e.Name = r.name;
    e.Z = r.z;
    e.Atomic_Weight = r.atomic_weight;
    e.Covalent_Radius = r.covalent_radius;
    e.VdW_Radius = r.vdw_radius;
    e.Atomic_Volume = r.atomic_volume;
    e.Oxidation_States = r.oxidation_states;
    e.Ionic_Radii = r.ionic_radii;
    e.Fermi_Length = r.fermi_length;
    e.Incoherent_XS = r.incoherent_xs;
    e.Absorption_XS = r.absorption_xs;
  }
}

void Free_Element_Table() { release(Element_Table); }

float Lookup_Atomic_Weight(std::string_view symbol) {
  return lookup(symbol, false, 0.0f, [](const Element_Entry_Type& e) { return e.Atomic_Weight; });
}
float Lookup_Atomic_Volume(std::string_view symbol) {
  return lookup(symbol, false, 0.0f, [](const Element_Entry_Type& e) { return e.Atomic_Volume; });
}
float Lookup_Covalent_Radius(std::string_view symbol) {
  // An unknown symbol gives a usable 1.4 Angstrom here, not the zero of the other look-ups.
  return lookup(symbol, true, 1.4f, [](const Element_Entry_Type& e) { return e.Covalent_Radius; });
}
float Lookup_Fermi_Length(std::string_view symbol) {
  return lookup(symbol, true, 0.0f, [](const Element_Entry_Type& e) { return e.Fermi_Length; });
}
float Lookup_Incoherent_XS(std::string_view symbol) {
  return lookup(symbol, true, 0.0f, [](const Element_Entry_Type& e) { return e.Incoherent_XS; });
}
float Lookup_Absorption_XS(std::string_view symbol) {
  return lookup(symbol, true, 0.0f, [](const Element_Entry_Type& e) { return e.Absorption_XS; });
}

float Lookup_Ionic_Radius(std::string_view symbol, int state) {
  const Element_Entry_Type* e = find_element(symbol, true);
  if (e == nullptr) return 0.0f;
  // States and radii are parallel arrays, so slot k of one belongs to slot k of the other; the
  // first slot with the requested state wins.
  for (std::size_t k = 0; k < e->Oxidation_States.size(); ++k)
    if (e->Oxidation_States[k] == state) return e->Ionic_Radii[k];
  return 0.0f;
}

void Chem_Symbol_From_Label(std::string_view label, std::string& symbol, int* Z) {
  // Leading blanks are dropped before the two characters are taken, which the property look-ups
  // above do not do.
  const std::string_view rest = textio::trim_left(label);
  std::string s = textio::padded(rest.substr(0, std::min<std::size_t>(2, rest.size())), 2);
  // Only digits, signs and the point are blanked, so "O2-" gives "O " while another character in
  // second place stays in the symbol.
  if (std::string_view("1234567890+-.").find(s[1]) != std::string_view::npos) s[1] = ' ';
  strings::Upper_Case_In_Place(s);
  s[1] = lower_ascii(s[1]);
  textio::assign_padded(symbol, s);
  // Without Z the element table is neither needed nor filled.
  if (Z == nullptr) return;
  if (Element_Table.empty()) Fill_Element_Table();
  // The search uses the symbol as the caller receives it: with a one-character string, "FE1" is
  // stored as "F" and Z is looked up for "F".
  std::string up = textio::padded(symbol.substr(0, std::min<std::size_t>(2, symbol.size())), 2);
  strings::Upper_Case_In_Place(up);
  for (const auto& e : Element_Table) {
    if (e.Symbol.view() == up) {
      *Z = e.Z;
      return;
    }
  }
}

// ------------------------------------------------------ anomalous dispersion

void Fill_Anomalous_Table() {
  hold(Anomalous_Table, detail::kAnomalousRows.size());
  for (std::size_t i = 0; i < detail::kAnomalousRows.size(); ++i) {
    const auto& r = detail::kAnomalousRows[i];
    Anomalous_Table[i].Symb = r.symb;
    Anomalous_Table[i].Dfp = r.dfp;
    Anomalous_Table[i].Dfpp = r.dfpp;
  }
}

void Free_Anomalous_Table() { release(Anomalous_Table); }

// ----------------------------------------------------- magnetic form factors

namespace {
// N is deduced from the row array, so one body serves tables of different lengths.
template <std::size_t N>
void fill_magnetic(std::vector<Magnetic_FF_Entry_Type>& table, const std::array<detail::MagneticRow, N>& rows) {
  hold(table, N);
  for (std::size_t i = 0; i < N; ++i) {
    table[i].Label = rows[i].label;
    table[i].Coeff = rows[i].coeff;
  }
}
}  // namespace

void Fill_Magnetic_FF_Tables() {
  fill_magnetic(Magnetic_J0_Table, detail::kMagneticJ0Rows);
  fill_magnetic(Magnetic_J2_Table, detail::kMagneticJ2Rows);
  fill_magnetic(Magnetic_J4_Table, detail::kMagneticJ4Rows);
  fill_magnetic(Magnetic_J6_Table, detail::kMagneticJ6Rows);
}

void Free_Magnetic_FF_Tables() {
  release(Magnetic_J0_Table);
  release(Magnetic_J2_Table);
  release(Magnetic_J4_Table);
  release(Magnetic_J6_Table);
}

const Magnetic_FF_Entry_Type* Magnetic_Jl_Row(int l, int j0_row) {
  // The higher tables line up with the first 97 rows of <j0>; <j6> starts at the rare earths (row 59).
  constexpr int kFirstJ6 = 59;
  // The <j2> count also bounds <j4>, which has the same 97 rows; later <j0> rows have no higher
  // integrals.
  if (j0_row < 1 || j0_row > kMagneticJ2Rows) return nullptr;
  const std::vector<Magnetic_FF_Entry_Type>* table = nullptr;
  int row = j0_row;
  switch (l) {
    case 2:
      table = &Magnetic_J2_Table;
      break;
    case 4:
      table = &Magnetic_J4_Table;
      break;
    case 6:
      if (j0_row < kFirstJ6) return nullptr;
      table = &Magnetic_J6_Table;
      // Row 59 maps to 1 and row 97 to 39, the last <j6> row.
      row = j0_row - (kFirstJ6 - 1);
      break;
    default:
      return nullptr;
  }
  // An unfilled table has size 0, so each row number is rejected here before indexing.
  if (row > static_cast<int>(table->size())) return nullptr;
  return &(*table)[static_cast<std::size_t>(row - 1)];
}

float Magnetic_Form_Integral(const Magnetic_FF_Entry_Type& entry, float s2, bool times_s2) {
  const auto& k = entry.Coeff;
  // The sum runs in double and is rounded once at the end. At s2 = 0 the exponentials are 1,
  // giving A + B + C + D, or 0 when times_s2 is set.
  const double v = k[0] * std::exp(-double(k[1]) * s2) + k[2] * std::exp(-double(k[3]) * s2) +
                   k[4] * std::exp(-double(k[5]) * s2) + k[6];
  return static_cast<float>(times_s2 ? v * s2 : v);
}

// ------------------------------------------------------- X-ray form factors

void Fill_Xray_FF_Table() {
  hold(Xray_FF_Table, detail::kXrayRows.size());
  for (std::size_t i = 0; i < detail::kXrayRows.size(); ++i) {
    const auto& r = detail::kXrayRows[i];
    Xray_FF_Entry_Type& e = Xray_FF_Table[i];
    e.Species = r.species;
    e.Z = r.z;
    e.a = r.a;
    e.b = r.b;
    e.c = r.c;
  }
}

void Free_Xray_FF_Table() { release(Xray_FF_Table); }

int Xray_FF_Index(std::string_view symbol) {
  std::string s = textio::padded(symbol, 4);
  strings::Lower_Case_In_Place(s);
  // The result is one-based so that 0 can mean not found; the entry itself is Xray_FF_Table[index
  // - 1].
  for (std::size_t i = 0; i < Xray_FF_Table.size(); ++i)
    if (Xray_FF_Table[i].Species.view() == s) return static_cast<int>(i) + 1;
  return 0;
}

float Xray_Form_Factor(const Xray_FF_Entry_Type& entry, float s) {
  const double s2 = double(s) * s;
  double f = entry.c;
  for (std::size_t i = 0; i < 4; ++i) f += entry.a[i] * std::exp(-double(entry.b[i]) * s2);
  return static_cast<float>(f);
}

int Electron_Nuclear_Charge(const Xray_FF_Entry_Type& entry) { return entry.Species == "ze" ? 0 : entry.Z; }

float Electron_Form_Factor(const Xray_FF_Entry_Type& entry, float s) {
  constexpr double kMottBethe = 0.023934;
  if (entry.Species == "ze") return 0.0f;
  const double s2 = double(s) * s;
  // Z - fx(s) = (Z - fx(0)) + sum a_i (1 - exp(-b_i s^2)); the second part
  // over s^2 is taken through expm1 so that it stays exact for small s.
  double neutral = 0.0;
  double fx0 = entry.c;
  for (std::size_t i = 0; i < 4; ++i) {
    const double b = entry.b[i];
    // For tiny b s^2 the plain 1 - exp(-b s^2) would lose its digits by cancellation. With b = 10
    // and s2 = 0.01 the quotient is 0.09516 / 0.01 = 9.516, close to its limit b, which is used
    // directly at s2 = 0 to avoid 0 / 0.
    neutral += entry.a[i] * (s2 > 0.0 ? -std::expm1(-b * s2) / s2 : b);
    fx0 += entry.a[i];
  }
  // Needs the complete fx0, hence after the loop. A net charge of 2 at s2 = 0.01 gives 200, or
  // about 4.79 Angstrom after the prefactor.
  const double charge = s2 > 0.0 ? (entry.Z - fx0) / s2 : 0.0;
  return static_cast<float>(kMottBethe * (neutral + charge));
}

// Pointers obtained earlier into these tables are invalid afterwards.
void Reset_Chemtables_State() {
  Free_Element_Table();
  Free_Anomalous_Table();
  Free_Magnetic_FF_Tables();
  Free_Xray_FF_Table();
}

}  // namespace tavelox::chemtables
