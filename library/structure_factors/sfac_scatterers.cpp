// Tables of scatterers: the user's keyword lines ("B_", "DELT_", "XCOEFF_")
// and the table of the elements of an atom list with neutron lengths,
// anomalous terms and X-ray coefficients, user values replacing tabulated
// ones. Both report through their own flag and message, not Sfac_Error.
#include <cmath>
#include <string>
#include <vector>

#include "foundations/strings_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_list_directed.h"
#include "structure_factors/sfac_internal.h"

namespace tavelox::structure_factors {

namespace {

// Holds what one keyword line gave. Only the fields of that keyword are filled; the others stay
// zero, which Build_Scatterer_Table later takes as "not given".
struct User_Entry {
  textio::FixedText<4> symb;
  float br = 0.0f, bi = 0.0f, dfp = 0.0f, dfpp = 0.0f;
  std::array<float, 4> a{}, b{};
  float c = 0.0f;
};

// The entries of the last read (module storage, cleared by every read).
thread_local std::vector<User_Entry> g_user_entries;

// Characters beyond this width are neither parsed nor repeated in an error message.
constexpr std::size_t kUser_Line_Width = 132;

// Empties the table along with setting the flag, so a failed read does not hand back entries from
// the lines before the bad one.
void fail(bool& ok, std::string& mess, std::string_view text, Scatterer_Table_Type& table) {
  ok = false;
  detail::assign_message(mess, text);
  table = {};
}

}  // namespace

// Gives every column the same length, so that one index k addresses the same scatterer in all of
// them. Earlier contents are dropped first.
void Allocate_Scatterer_Table(int N, Scatterer_Table_Type& Table) {
  Table = {};
  Table.Num_Scatterers = N;
  const auto n = static_cast<std::size_t>(std::max(N, 0));
  Table.Symb.assign(n, textio::FixedText<6>{});
  Table.Br.assign(n, 0.0f);
  Table.Bi.assign(n, 0.0f);
  Table.Dfp.assign(n, 0.0f);
  Table.Dfpp.assign(n, 0.0f);
  Table.Xray_Coef.assign(n, chemtables::Xray_FF_Entry_Type{});
}

// Works in two passes: the lines are parsed into g_user_entries, and the table is sized and filled
// once all of them were accepted. Each keyword line makes its own row, so a B_FE line and a
// DELT_FE line give two rows with the symbol FE; Build_Scatterer_Table merges them. Without any
// keyword line the table stays empty and OK stays true.
void Read_User_Scattering_Factors(const structure_io::File_Lines_Type& Lines, Scatterer_Table_Type& Table, bool& OK,
                                  std::string& Mess) {
  Table = {};
  OK = true;
  detail::assign_message(Mess, "");
  g_user_entries.clear();
  // The stated line count is held within the stored lines, so a count that is too large or
  // negative cannot index outside them.
  const int nlines = std::clamp(Lines.Nlines, 0, static_cast<int>(Lines.Line.size()));
  for (int i = 0; i < nlines; ++i) {
    const std::string_view full = Lines.Line[static_cast<std::size_t>(i)];
    const std::string line(full.substr(0, std::min(full.size(), kUser_Line_Width)));
    const std::string up = strings::Upper_Case_Copy(line);
    std::size_t key = 0;
    int kind = 0;
    std::string_view message;
    // The keyword must stand in the first column, in either case; a line with a leading blank is
    // skipped like any other text. The value of key is the keyword's length, hence the position
    // where the symbol begins.
    if (up.starts_with("B_")) {
      key = 2, kind = 1, message = "Error reading scattering length on line containing: ";
    } else if (up.starts_with("DELT_")) {
      key = 5, kind = 2, message = "Error reading anomalous scattering terms on line containing: ";
    } else if (up.starts_with("XCOEFF_")) {
      key = 7, kind = 3, message = "Error reading X-ray scattering coefficients on line containing: ";
    } else {
      continue;
    }
    // Tested before parsing, so exactly kMax_User_Scatterers entries are accepted and the next
    // keyword line fails, whatever its values are.
    if (g_user_entries.size() >= static_cast<std::size_t>(kMax_User_Scatterers)) {
      const std::string text = textio::write_list(
          {"The number of additional scattering factors is limited to ", kMax_User_Scatterers, " !!!"});
      fail(OK, Mess, text, Table);
      return;
    }
    User_Entry e;
    const std::size_t blank = line.find(' ');
    // Starts as a failure, so that a line without any blank, such as "B_FE", is reported instead
    // of being stored with zeros.
    int status = 1;
    if (blank != std::string::npos) {
      // For "B_FE 0.945 0.0" key is 2 and blank is 4, which cuts out the two characters "FE". With
      // "B_ 0.945" blank equals key and the symbol is empty. The cut is made from line, not from
      // up, so the symbol keeps the case in which it was typed.
      e.symb = std::string_view(line).substr(key, blank > key ? blank - key : 0);
      const std::string_view values = std::string_view(line).substr(blank);
      if (kind == 1) {
        status = textio::read_list(values, {&e.br, &e.bi});
      } else if (kind == 2) {
        status = textio::read_list(values, {&e.dfp, &e.dfpp});
      } else {
        // The input order is the four a, then the four b, then c, unlike the listings, which
        // alternate a and b.
        status =
            textio::read_list(values, {&e.a[0], &e.a[1], &e.a[2], &e.a[3], &e.b[0], &e.b[1], &e.b[2], &e.b[3], &e.c});
      }
    }
    if (status != 0) {
      fail(OK, Mess, std::string(message) + std::string(textio::trim_right(line)), Table);
      return;
    }
    g_user_entries.push_back(e);
  }
  if (g_user_entries.empty()) return;
  Allocate_Scatterer_Table(static_cast<int>(g_user_entries.size()), Table);
  for (std::size_t i = 0; i < g_user_entries.size(); ++i) {
    const User_Entry& e = g_user_entries[i];
    Table.Symb[i] = e.symb.view();
    Table.Br[i] = e.br;
    Table.Bi[i] = e.bi;
    Table.Dfp[i] = e.dfp;
    Table.Dfpp[i] = e.dfpp;
    // Species gets the symbol too, but the atomic number of the entry keeps its default;
    // Build_Scatterer_Table takes only a, b and c from here.
    Table.Xray_Coef[i].Species = e.symb;
    Table.Xray_Coef[i].a = e.a;
    Table.Xray_Coef[i].b = e.b;
    Table.Xray_Coef[i].c = e.c;
  }
}

namespace {

// One distinct element of the atom list. Its position k in the vector is also its row in the
// scatterer table, so the order must not change once the table is allocated.
struct Element {
  std::string symbol;  // upper case, 4 characters
  std::string sfac;    // Sfac_Symb of its first atom
  float b = 0.0f;
};

// Prints the table as it stands at the call. User replacements are already in it, so they appear
// under the headings for tabulated values as well.
void scatterer_listing(int lun, const Scatterer_Table_Type& scat, std::optional<float> lambda) {
  const auto n = static_cast<std::size_t>(scat.Num_Scatterers);
  textio::write_record(lun, "");
  if (lambda) {
    std::string line = "  WAVELENGTH: ";
    textio::put_f(line, *lambda, 10, 6);
    textio::write_record(lun, line + " Angstroms");
  } else {
    textio::write_record(lun, "  WAVELENGTH NOT PROVIDED! ");
  }
  const std::string rule = "  " + std::string(51, '=');
  std::string count = "   Number of chemically different species: ";
  textio::put_i(count, static_cast<long long>(n), 3);
  textio::write_record(lun, "");
  textio::write_record(lun, "  INFORMATION FROM TABULATED NEUTRON SCATTERING FACTORS");
  textio::write_record(lun, rule);
  textio::write_record(lun, "");
  textio::write_record(lun, "  FERMI LENGTHS ");
  textio::write_record(lun, count);
  textio::write_record(lun, "");
  textio::write_record(lun, "   Atom     Fermi Length (Br,Bi)[10^(-12) cm]      Atomic Number");
  for (std::size_t k = 0; k < n; ++k) {
    std::string line = "     " + scat.Symb[k].str();
    textio::put_f(line, scat.Br[k], 10, 6);
    textio::put_f(line, scat.Bi[k], 10, 6);
    line += std::string(20, ' ');
    textio::put_i(line, scat.Xray_Coef[k].Z, 8);
    textio::write_record(lun, line);
  }
  for (int i = 0; i < 3; ++i) textio::write_record(lun, "");
  textio::write_record(lun, "");
  textio::write_record(lun, "  INFORMATION FROM TABULATED X-RAY SCATTERING FACTORS");
  textio::write_record(lun, rule);
  textio::write_record(lun, "");
  textio::write_record(lun, "");
  textio::write_record(lun, "   ATOMIC SCATTERING FACTOR COEFFICIENTS: {A(i),B(i),I=1,4},C  Dfp  Dfpp ");
  textio::write_record(lun, "");
  textio::write_record(lun, count);
  textio::write_record(lun, "");
  textio::write_record(lun,
                       " Atom(ScF)  Atom(ScFX)           a1       b1       a2       b2       a3       b3       a4"
                       "       b4        c      Dfp     Dfpp");
  for (std::size_t k = 0; k < n; ++k) {
    const auto& e = scat.Xray_Coef[k];
    // Prints two symbols side by side: the one taken from the atoms and the species of the
    // tabulated entry. For an atom written "Fe1" the second shows that the neutral entry was
    // chosen.
    std::string line = "  " + scat.Symb[k].str() + std::string(8, ' ') + e.Species.str() + std::string(8, ' ');
    for (std::size_t i = 0; i < 4; ++i) {
      textio::put_f(line, e.a[i], 9, 5);
      textio::put_f(line, e.b[i], 9, 5);
    }
    textio::put_f(line, e.c, 9, 5);
    textio::put_f(line, scat.Dfp[k], 9, 5);
    textio::put_f(line, scat.Dfpp[k], 9, 5);
    textio::write_record(lun, line);
  }
  for (int i = 0; i < 3; ++i) textio::write_record(lun, "");
}

}  // namespace

// Collects the distinct elements, fills their rows from the chemical tables, links the atoms to
// the rows and lets user values replace tabulated ones last. The atom list is changed on the way:
// Chem_Symb is normalised, and Z and Ind_Aux[0] are set. Scat may be only partly filled when Ok is
// false, so Ok must be read before the table is used.
void Build_Scatterer_Table(atoms::Atom_List_Type& Atm, Scatterer_Table_Type& Scat, bool& Ok, std::string& Mess,
                           std::optional<float> Lambda, std::optional<int> Lun, const Scatterer_Table_Type* User) {
  Scat = {};
  chemtables::Fill_Element_Table();
  Ok = true;
  const int n = detail::atom_count(Atm);
  std::vector<Element> elements;
  for (int j = 0; j < n; ++j) {
    auto& a = Atm.Atom[static_cast<std::size_t>(j)];
    const std::string label = textio::padded(strings::Upper_Case_Copy(a.Chem_Symb.view()), 4);
    std::string symbol(2, ' ');
    chemtables::Chem_Symbol_From_Label(label, symbol, &a.Z);
    a.Chem_Symb = symbol;
    const float b = chemtables::Lookup_Fermi_Length(label);
    // A length this close to zero counts as not found, so a tabulated value below 1.0e-4 would be
    // refused too.
    if (std::fabs(b) < 1.0e-4f) {
      Ok = false;
      detail::assign_message(Mess, "The Fermi Length of Species " + label + " was not found");
      return;
    }
    // Elements are told apart by the normalised symbol, so that a symbol
    // written with a digit ("O1") joins its element instead of opening a
    // second entry that no atom would point to.
    const std::string element = textio::padded(strings::Upper_Case_Copy(a.Chem_Symb.view()), 4);
    bool known = false;
    for (const auto& e : elements) known = known || e.symbol == element;
    // Only the first atom of an element adds a row. Atoms of one element with different Sfac_Symb,
    // such as Fe2+ and Fe3+, therefore share the X-ray coefficients selected by the first of them.
    if (!known) elements.push_back({element, a.Sfac_Symb.str(), b});
  }
  chemtables::Free_Element_Table();
  const auto ne = elements.size();
  Allocate_Scatterer_Table(static_cast<int>(ne), Scat);
  for (std::size_t k = 0; k < ne; ++k) Scat.Br[k] = elements[k].b;

  if (Lambda) {
    const int col = detail::anomalous_column_index(*Lambda);
    // A negative column means that no tabulated wavelength is near enough; the anomalous terms
    // then keep the zeros from the allocation.
    if (col >= 0) {
      chemtables::Fill_Anomalous_Table();
      for (std::size_t k = 0; k < ne; ++k) {
        // The stored symbol has four upper case characters, while the comparison needs two in
        // lower case: "FE  " becomes "fe" and "O   " becomes "o ".
        const std::string symb = strings::Lower_Case_Copy(elements[k].symbol.substr(0, 2));
        for (const auto& e : chemtables::Anomalous_Table) {
          if (e.Symb.view() == symb) {
            Scat.Dfp[k] = e.Dfp[static_cast<std::size_t>(col)];
            Scat.Dfpp[k] = e.Dfpp[static_cast<std::size_t>(col)];
            break;
          }
        }
      }
      chemtables::Free_Anomalous_Table();
    }
  }

  chemtables::Fill_Xray_FF_Table();
  for (std::size_t k = 0; k < ne; ++k) {
    std::string text = textio::padded(strings::Lower_Case_Copy(elements[k].sfac), 4);
    // A label that is no ion ("Fe1") names the neutral element.
    if (text.find_first_of("+-") == std::string::npos && textio::len_trim(text) > 2) {
      // "Fe1" has three characters and no sign, so it is replaced by "fe" padded to four; "Fe3+"
      // has a sign and is looked up as "fe3+".
      text = textio::padded(strings::Lower_Case_Copy(elements[k].symbol), 4);
    }
    const int entry = chemtables::Xray_FF_Index(text);
    if (entry == 0) {
      Ok = false;
      detail::assign_message(Mess, "Error: X-ray scattering form factor coefficients not found for " + text);
      return;
    }
    // Xray_FF_Index counts from 1 and returns 0 for no match, hence the subtraction. The whole
    // entry is copied, so the row stays valid after the table is freed.
    Scat.Xray_Coef[k] = chemtables::Xray_FF_Table[static_cast<std::size_t>(entry) - 1];
  }
  chemtables::Free_Xray_FF_Table();

  for (int j = 0; j < n; ++j) {
    auto& a = Atm.Atom[static_cast<std::size_t>(j)];
    const std::string up = textio::padded(strings::Upper_Case_Copy(a.Chem_Symb.view()), 4);
    for (std::size_t k = 0; k < ne; ++k) {
      if (elements[k].symbol != up) continue;
      // The link counts from 1: atoms of the first element get 1, not 0. A match is found for
      // every atom, because the symbol is formed here just as it was when the elements were
      // collected.
      a.Ind_Aux[0] = static_cast<int>(k) + 1;
      // Must follow the copy of the tabulated entry, which would otherwise overwrite this atomic
      // number with its own.
      Scat.Xray_Coef[k].Z = a.Z;
      Scat.Symb[k] = a.Sfac_Symb.view();
      break;
    }
  }

  // User rows come last so that they win over the tables, and they apply even without a
  // wavelength. They cannot stand in for a species missing from the tables, since that has already
  // ended the call.
  if (User != nullptr) {
    const auto nu = static_cast<std::size_t>(std::clamp(User->Num_Scatterers, 0, static_cast<int>(User->Symb.size())));
    for (std::size_t u = 0; u < nu; ++u) {
      for (std::size_t k = 0; k < ne; ++k) {
        // There is no break after a match, so several user rows with one symbol add up: one may
        // bring Br and another Dfp. If two give the same term, the later row wins.
        if (!(Scat.Symb[k].view() == User->Symb[u].view())) continue;
        // A value within 1.0e-5 of zero counts as not given. A user line can thus change a
        // tabulated term but not set it to zero.
        if (std::fabs(User->Br[u]) > 1.0e-5f) Scat.Br[k] = User->Br[u];
        if (std::fabs(User->Bi[u]) > 1.0e-5f) Scat.Bi[k] = User->Bi[u];
        if (std::fabs(User->Dfp[u]) > 1.0e-5f) Scat.Dfp[k] = User->Dfp[u];
        if (std::fabs(User->Dfpp[u]) > 1.0e-5f) Scat.Dfpp[k] = User->Dfpp[u];
        const auto& ux = User->Xray_Coef[u];
        // The sum of the a values decides for all nine coefficients, which are replaced together
        // so that no row mixes two sets. A row from a B_ line has the sum 0 and leaves them alone.
        if (std::fabs(ux.a[0] + ux.a[1] + ux.a[2] + ux.a[3]) > 1.0e-5f) {
          Scat.Xray_Coef[k].a = ux.a;
          Scat.Xray_Coef[k].b = ux.b;
          Scat.Xray_Coef[k].c = ux.c;
        }
      }
    }
  }

  if (Lun) scatterer_listing(*Lun, Scat, Lambda);
}

}  // namespace tavelox::structure_factors
