// Scattering factors of an atom list by radiation: X-ray species and their
// anomalous terms, electron form factors (Mott-Bethe) and neutron Fermi
// lengths, taken from the library's chemical tables, with their listings.
// Failures set Sfac_Error; tables: International Tables for Crystallography
// Vol. C (1992) Table 6.1.1.4, and the anomalous and element tables of
// library/scattering.
#include <cmath>
#include <string>
#include <vector>

#include "foundations/strings_text.h"
#include "foundations/textio_format.h"
#include "structure_factors/sfac_internal.h"

namespace tavelox::structure_factors {

namespace {

using chemtables::Xray_FF_Entry_Type;

// For every atom the 0-based entry of Xray_FF_Table (-1 = none), and the
// distinct entries in order of first occurrence with their first atom.
struct Species_Lookup {
  std::vector<int> entry;
  // Runs parallel to species_first_atom: position k in both describes the same species.
  std::vector<int> species_entry;
  std::vector<int> species_first_atom;
  // Index of the first atom without a table entry, or -1 if all were found. Callers test it before
  // using entry as an index, because a -1 there would turn into a huge unsigned position.
  int first_missing = -1;
};

// Needs Xray_FF_Table to be filled. Species are told apart by table entry, not by the text of the
// symbol, so two spellings that lead to one entry count once. Atoms with the entries 7, 3, 7 give
// species_entry {7, 3} and species_first_atom {0, 1}.
Species_Lookup look_up_species(const atoms::Atom_List_Type& atm) {
  Species_Lookup s;
  const int n = detail::atom_count(atm);
  s.entry.assign(static_cast<std::size_t>(n), -1);
  for (int j = 0; j < n; ++j) {
    // The index counts from 1 with 0 for no match; subtracting 1 gives the 0-based position and
    // turns no match into -1.
    const int k = chemtables::Xray_FF_Index(atm.Atom[static_cast<std::size_t>(j)].Sfac_Symb.view()) - 1;
    s.entry[static_cast<std::size_t>(j)] = k;
    if (k < 0) {
      if (s.first_missing < 0) s.first_missing = j;
      // The search goes on after a missing species, so that the listing can still show those that
      // were found.
      continue;
    }
    bool known = false;
    for (const int e : s.species_entry) known = known || e == k;
    if (!known) {
      s.species_entry.push_back(k);
      s.species_first_atom.push_back(j);
    }
  }
  return s;
}

// Only records the error; the caller decides whether to go on.
void species_not_found(const atoms::Atom_List_Type& atm, int j) {
  const std::string symbol = strings::Lower_Case_Copy(atm.Atom[static_cast<std::size_t>(j)].Sfac_Symb.view());
  detail::set_sfac_error("The Species ", symbol, " was not found");
}

// Anomalous terms of every atom at the column nearest to lambda.
void anomalous_terms(const atoms::Atom_List_Type& atm, float lambda, std::vector<float>& afp,
                     std::vector<float>& afpp) {
  const int col = detail::anomalous_column_index(lambda);
  if (col < 0) return;  // no line within 1000 A: no anomalous terms
  chemtables::Fill_Anomalous_Table();
  const int n = detail::atom_count(atm);
  // The length of afp bounds the writes to both vectors, so afpp must be at least as long. An atom
  // whose element is not in the table keeps the values its places held before the call.
  for (int j = 0; j < n && static_cast<std::size_t>(j) < afp.size(); ++j) {
    const std::string symb = strings::Lower_Case_Copy(atm.Atom[static_cast<std::size_t>(j)].Chem_Symb.view());
    for (const auto& e : chemtables::Anomalous_Table) {
      if (e.Symb.view() == symb) {
        afp[static_cast<std::size_t>(j)] = e.Dfp[static_cast<std::size_t>(col)];
        afpp[static_cast<std::size_t>(j)] = e.Dfpp[static_cast<std::size_t>(col)];
        break;
      }
    }
  }
  chemtables::Free_Anomalous_Table();
}

std::string rule(std::size_t n) { return "  " + std::string(n, '='); }

void number_of_species(std::optional<int> lun, std::size_t n) {
  std::string line = "   Number of chemically different species: ";
  textio::put_i(line, static_cast<long long>(n), 3);
  detail::put_line(lun, line);
}

void xray_listing_head(std::optional<int> lun) {
  detail::put_line(lun, "");
  detail::put_line(lun, "  INFORMATION FROM TABULATED X-RAY SCATTERING FACTORS");
  detail::put_line(lun, rule(51));
  detail::put_line(lun, "");
}

void xray_listing_notes(std::optional<int> lun) {
  detail::put_line(lun, "  Missed lambda, anomalous dipersion corrections not applied   ");
  detail::put_line(lun, "  The default wavelength is that of Cu-Kalpha1 spectral line  ");
}

// Appends a1, b1 to a4, b4 in turn and then c, matching the column headings of both listings.
void coefficient_fields(std::string& line, const Xray_FF_Entry_Type& e) {
  for (int i = 0; i < 4; ++i) {
    textio::put_f(line, e.a[static_cast<std::size_t>(i)], 9, 5);
    textio::put_f(line, e.b[static_cast<std::size_t>(i)], 9, 5);
  }
  textio::put_f(line, e.c, 9, 5);
}

std::string symbol_field(const atoms::Atom_List_Type& atm, int j) {
  return "     " + std::string(atm.Atom[static_cast<std::size_t>(j)].Chem_Symb.view());
}

// Reads Xray_FF_Table, so it must run before the table is freed. The anomalous terms are stored
// per atom, and each species shows those of its first atom, or zero where the vectors are too
// short.
void xray_listing_rest(std::optional<int> lun, const atoms::Atom_List_Type& atm, const Species_Lookup& s,
                       const std::vector<float>& afp, const std::vector<float>& afpp) {
  if (!lun) return;
  detail::put_line(lun, "");
  detail::put_line(lun, "   ATOMIC SCATTERING FACTOR COEFFICIENTS: {A(i),B(i),I=1,4},C  Dfp  Dfpp ");
  detail::put_line(lun, "");
  number_of_species(lun, s.species_entry.size());
  detail::put_line(lun, "");
  detail::put_line(
      lun, "   Atom     a1       b1       a2       b2       a3       b3       a4       b4        c      Dfp     Dfpp");
  for (std::size_t k = 0; k < s.species_entry.size(); ++k) {
    const int j = s.species_first_atom[k];
    std::string line = symbol_field(atm, j);
    coefficient_fields(line, chemtables::Xray_FF_Table[static_cast<std::size_t>(s.species_entry[k])]);
    const auto jj = static_cast<std::size_t>(j);
    textio::put_f(line, jj < afp.size() ? afp[jj] : 0.0f, 9, 5);
    textio::put_f(line, jj < afpp.size() ? afpp[jj] : 0.0f, 9, 5);
    detail::put_line(lun, line);
  }
  for (int i = 0; i < 3; ++i) detail::put_line(lun, "");
}

// Called twice for one listing: with head true it writes only the title, with head false only the
// coefficients. This lets Fill_AF0_Electron do its calculation between the two.
void electron_listing(std::optional<int> lun, const atoms::Atom_List_Type& atm, const Species_Lookup& s, bool head) {
  if (!lun) return;
  if (head) {
    detail::put_line(lun, "");
    detail::put_line(lun, "  INFORMATION FROM TABULATED X-RAY SCATTERING FACTORS (For Electron Diffraction)");
    detail::put_line(lun, rule(78));
    detail::put_line(lun, "");
    return;
  }
  detail::put_line(lun, "");
  detail::put_line(lun, "   ATOMIC SCATTERING FACTOR COEFFICIENTS: {A(i),B(i),I=1,4},C  and Atomic Number ");
  detail::put_line(lun, "");
  number_of_species(lun, s.species_entry.size());
  detail::put_line(lun, "");
  detail::put_line(lun,
                   "   Atom     a1       b1       a2       b2       a3       b3       a4       b4        c       Z");
  for (std::size_t k = 0; k < s.species_entry.size(); ++k) {
    std::string line = symbol_field(atm, s.species_first_atom[k]);
    const auto& e = chemtables::Xray_FF_Table[static_cast<std::size_t>(s.species_entry[k])];
    coefficient_fields(line, e);
    // Prints the Z of the table entry, whereas the calculation takes its charge from
    // Electron_Nuclear_Charge.
    textio::put_i(line, e.Z, 7);
    detail::put_line(lun, line);
  }
  for (int i = 0; i < 3; ++i) detail::put_line(lun, "");
}

float form_factor(const Xray_FF_Entry_Type& e, float s) noexcept { return Xray_Form_Factor(s, e.a, e.b, e.c); }

}  // namespace

// Evaluates C plus the sum of A[i] exp(-B[i] S²), where S is sin(theta)/lambda as the tabulated
// coefficients require. At S = 0 the result is C plus the four A. At S = 0.5 a term with A = 2 and
// B = 4 adds 2 exp(-1), about 0.736.
float Xray_Form_Factor(float S, const std::array<float, 4>& A, const std::array<float, 4>& B, float C) noexcept {
  const float s2 = S * S;
  float f = C;
  for (std::size_t i = 0; i < 4; ++i) f += A[i] * std::exp(-B[i] * s2);
  return f;
}

// Stores the real part of the scattering factor, f0 plus the anomalous term in AFP, for each
// reflection and atom; the imaginary terms stay apart in AFPP. The arrays of Sfac_Data must have
// been sized before the call. Without Lambda, AFP is added with whatever it already holds, so it
// has to be zero if no correction is wanted.
void Fill_AF0_Xray(const reflections::Reflection_List_Type& Reflex, const atoms::Atom_List_Type& Atm,
                   std::optional<float> Lambda, std::optional<int> Lun) {
  Clear_Error_Sfac();
  auto& d = Sfac_Data();
  chemtables::Fill_Xray_FF_Table();
  const Species_Lookup s = look_up_species(Atm);
  xray_listing_head(Lun);
  if (Lambda) {
    // Must come before the loop over the reflections, which adds AFP to every form factor.
    anomalous_terms(Atm, *Lambda, d.AFP, d.AFPP);
  } else if (Lun) {
    xray_listing_notes(Lun);
  }
  const int n = detail::atom_count(Atm);
  const int m = detail::reflection_count(Reflex);
  if (s.first_missing >= 0) {
    // This branch is reached only when every atom has an entry, so the indexing below never meets
    // a -1. If the arrays are too small for the two lists, no form factor is written.
    species_not_found(Atm, s.first_missing);
  } else if (d.AF0.size() >= static_cast<std::size_t>(n) * static_cast<std::size_t>(m) &&
             d.AFP.size() >= static_cast<std::size_t>(n)) {
    for (int r = 0; r < m; ++r) {
      const float sr = Reflex.Ref[static_cast<std::size_t>(r)].S;
      for (int j = 0; j < n; ++j) {
        const auto& e = chemtables::Xray_FF_Table[static_cast<std::size_t>(s.entry[static_cast<std::size_t>(j)])];
        // AF0 is a flat array with the atoms running fastest: with 3 atoms, reflection 2 and atom
        // 1, both counted from 0, use place 2 * 3 + 1 = 7. Readers must use the same atom count as
        // stride.
        d.AF0[static_cast<std::size_t>(r) * static_cast<std::size_t>(n) + static_cast<std::size_t>(j)] =
            form_factor(e, sr) + d.AFP[static_cast<std::size_t>(j)];
      }
    }
  }
  xray_listing_rest(Lun, Atm, s, d.AFP, d.AFPP);
  // Freed only after the listing, which still reads the coefficients from the table.
  chemtables::Free_Xray_FF_Table();
}

// Turns X-ray form factors into electron ones by the Mott-Bethe formula, with the same layout of
// AF0 as Fill_AF0_Xray. It looks up no anomalous terms itself, but adds what AFP holds to the
// X-ray value before the conversion.
void Fill_AF0_Electron(const reflections::Reflection_List_Type& Reflex, const atoms::Atom_List_Type& Atm,
                       std::optional<int> Lun) {
  Clear_Error_Sfac();
  auto& d = Sfac_Data();
  chemtables::Fill_Xray_FF_Table();
  const Species_Lookup s = look_up_species(Atm);
  electron_listing(Lun, Atm, s, true);
  const int n = detail::atom_count(Atm);
  const int m = detail::reflection_count(Reflex);
  if (s.first_missing >= 0) {
    species_not_found(Atm, s.first_missing);
  } else if (d.AF0.size() >= static_cast<std::size_t>(n) * static_cast<std::size_t>(m) &&
             d.AFP.size() >= static_cast<std::size_t>(n)) {
    for (int r = 0; r < m; ++r) {
      const float sr = Reflex.Ref[static_cast<std::size_t>(r)].S;
      const float s2 = sr * sr;
      // The negated comparison also catches a NaN, which a test for s2 <= 0 would let through to
      // the division.
      if (!(s2 > 0.0f)) {
        // The Mott-Bethe quotient has no value at s = 0 (the 000 reflection):
        // that reflection keeps zero form factors and the caller is told.
        const auto& h = Reflex.Ref[static_cast<std::size_t>(r)].H;
        // The reflection is reported by its position counted from 1, together with its indices.
        detail::set_sfac_error("Fill_AF0_Electron: electron form factor undefined at s = 0 for reflection ", r + 1,
                               " (", h[0], " ", h[1], " ", h[2], ")");
        // The other reflections are still calculated, so an error set here does not mean that AF0
        // is unusable as a whole.
        continue;
      }
      for (int j = 0; j < n; ++j) {
        const auto& e = chemtables::Xray_FF_Table[static_cast<std::size_t>(s.entry[static_cast<std::size_t>(j)])];
        const float fx = form_factor(e, sr) + d.AFP[static_cast<std::size_t>(j)];
        // With a charge of 26, fx = 18 and s = 0.5, s2 is 0.25 and the result is 0.023934 * 8 /
        // 0.25, about 0.766.
        d.AF0[static_cast<std::size_t>(r) * static_cast<std::size_t>(n) + static_cast<std::size_t>(j)] =
            0.023934f * (static_cast<float>(chemtables::Electron_Nuclear_Charge(e)) - fx) / s2;
      }
    }
  }
  electron_listing(Lun, Atm, s, false);
  chemtables::Free_Xray_FF_Table();
}

// Prepares coefficients per species instead of form factors per reflection: each atom gets the
// number of its species, and each species its a, b, c and charge. The values are copied into
// Sfac_Data, so they outlast the chemical table.
void Set_Xray_Coefficients(const atoms::Atom_List_Type& Atm, std::optional<float> Lambda, bool Electron,
                           std::optional<int> Lun) {
  Clear_Error_Sfac();
  auto& d = Sfac_Data();
  chemtables::Fill_Xray_FF_Table();
  const int n = detail::atom_count(Atm);
  // Set to 0 for all atoms before the lookup, so that after a missing species no atom points to a
  // species of an earlier call.
  d.Atom_Species_Index.assign(static_cast<std::size_t>(n), 0);
  const Species_Lookup s = look_up_species(Atm);
  if (s.first_missing >= 0) {
    species_not_found(Atm, s.first_missing);
    return;
  }
  const std::size_t ns = s.species_entry.size();
  for (int j = 0; j < n; ++j) {
    for (std::size_t k = 0; k < ns; ++k) {
      if (s.species_entry[k] == s.entry[static_cast<std::size_t>(j)]) {
        // Species are numbered from 1, leaving 0 for none: the entries 7, 3, 7 give the indices 1,
        // 2, 1.
        d.Atom_Species_Index[static_cast<std::size_t>(j)] = static_cast<int>(k) + 1;
        break;
      }
    }
  }
  // The count and the four arrays are set together, so that any index from 1 to Num_Species, less
  // one, is valid in each of them.
  d.Num_Species = static_cast<int>(ns);
  d.Species_A.assign(ns, {});
  d.Species_B.assign(ns, {});
  d.Species_C.assign(ns, 0.0f);
  d.Species_Z.assign(ns, 0.0f);
  for (std::size_t k = 0; k < ns; ++k) {
    const auto& e = chemtables::Xray_FF_Table[static_cast<std::size_t>(s.species_entry[k])];
    d.Species_A[k] = e.a;
    d.Species_B[k] = e.b;
    d.Species_C[k] = e.c;
    d.Species_Z[k] = static_cast<float>(chemtables::Electron_Nuclear_Charge(e));
  }
  // For electrons Lambda is ignored and AFP and AFPP are left as they are. Title and coefficients
  // follow each other directly, as there is nothing to calculate between them.
  if (Electron) {
    electron_listing(Lun, Atm, s, true);
    electron_listing(Lun, Atm, s, false);
    chemtables::Free_Xray_FF_Table();
    return;
  }
  xray_listing_head(Lun);
  if (Lambda) {
    anomalous_terms(Atm, *Lambda, d.AFP, d.AFPP);
  } else if (Lun) {
    xray_listing_notes(Lun);
  }
  xray_listing_rest(Lun, Atm, s, d.AFP, d.AFPP);
  chemtables::Free_Xray_FF_Table();
}

// Writes the Fermi length of each atom into AFP, the vector that holds the real anomalous terms
// for X-rays. A neutron setup and an X-ray setup therefore replace each other's values and cannot
// be in force together.
void Set_Fermi_Lengths(const atoms::Atom_List_Type& Atm, std::optional<int> Lun) {
  Clear_Error_Sfac();
  auto& d = Sfac_Data();
  chemtables::Fill_Element_Table();
  const int n = detail::atom_count(Atm);
  std::vector<std::string> symbols;
  std::vector<float> lengths;
  for (int j = 0; j < n; ++j) {
    const std::string symbol =
        textio::padded(strings::Upper_Case_Copy(Atm.Atom[static_cast<std::size_t>(j)].Chem_Symb.view()), 4);
    const float b = chemtables::Lookup_Fermi_Length(symbol);
    // Same limit as in Build_Scatterer_Table: a length below 1.0e-4 means not found. Atoms before
    // the failing one already have their lengths in AFP, so the error must be checked before the
    // vector is used.
    if (std::fabs(b) < 1.0e-4f) {
      detail::set_sfac_error("The Fermi Length of Species ", symbol, " was not found");
      return;
    }
    // The length check skips atoms beyond the end of AFP; their elements still enter the listing.
    if (static_cast<std::size_t>(j) < d.AFP.size()) d.AFP[static_cast<std::size_t>(j)] = b;
    bool known = false;
    for (const auto& t : symbols) known = known || t == symbol;
    if (!known) {
      // The two vectors grow together, which keeps symbol k and length k belonging to the same
      // element in the listing.
      symbols.push_back(symbol);
      lengths.push_back(b);
    }
  }
  if (Lun) {
    detail::put_line(Lun, "");
    detail::put_line(Lun, "  INFORMATION FROM TABULATED NEUTRON SCATTERING FACTORS");
    detail::put_line(Lun, rule(51));
    detail::put_line(Lun, "");
    detail::put_line(Lun, "  FERMI LENGTHS ");
    number_of_species(Lun, symbols.size());
    detail::put_line(Lun, "");
    detail::put_line(Lun, "   Atom     Fermi Length [10^(-12) cm]");
    for (std::size_t k = 0; k < symbols.size(); ++k) {
      std::string line = "     " + symbols[k];
      textio::put_f(line, lengths[k], 15, 6);
      detail::put_line(Lun, line);
    }
    for (int i = 0; i < 3; ++i) detail::put_line(Lun, "");
  }
  chemtables::Free_Element_Table();
}

}  // namespace tavelox::structure_factors
