// The species tables of the patterns: one entry per chemical species in use,
// created from the library's tables on first sight and listed on unit 7.
#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "refine/job/job_data.h"
#include "refine/job/job_front_end.h"
#include "refine/scattering/scattering.h"
#include "refine/scattering/scattering_internal.h"
#include "refine/scattering/scattering_magnetic.h"
#include "scattering/chemtables.h"

namespace refine::scattering {
namespace {

namespace ct = tavelox::chemtables;
namespace tio = tavelox::textio;
using Name = tio::FixedText<4>;

constexpr int kListingUnit = 7;

void listing(std::string_view line) { tio::write_record(kListingUnit, line); }

// A line for the listing and the screen.
void listing_and_screen(const std::string& line) {
  listing(line);
  job::Write_Screen_Line(line);
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The text left-adjusted in four characters.
Name left_adjusted(std::string_view s) {
  const std::size_t first = s.find_first_not_of(' ');
  return first == std::string_view::npos ? Name{} : Name{s.substr(first)};
}

// The species name of a magnetic-label atom of a phase of |Jbt| 10 or 15:
// the species from its second character on, with a digit in (new) second
// place blanked ("MFE3" -> "FE3 ", "MO2" -> "O   ").
Name magnetic_label_name(const Name& species) {
  Name out{species.view().substr(1)};
  if (is_digit(out[1])) out[1] = ' ';
  return out;
}

// The keyword's entry 1..15 in the object table, 0 when none.
int object_keyword(const Name& species) {
  for (std::size_t i = 0; i < kObjectKeywords.size(); ++i)
    if (species == kObjectKeywords[i]) return static_cast<int>(i) + 1;
  return 0;
}

void ensure_tables() {
  if (ct::Element_Table.empty()) ct::Fill_Element_Table();
  if (ct::Xray_FF_Table.empty()) ct::Fill_Xray_FF_Table();
  if (ct::Anomalous_Table.empty()) ct::Fill_Anomalous_Table();
  if (ct::Magnetic_J0_Table.empty()) ct::Fill_Magnetic_FF_Tables();
}

// The element entry (1-based) whose symbol is the first two characters of
// the name upper-cased, 0 when none.
int element_index(const Name& name) {
  const std::string sym = upper(name.view().substr(0, 2));
  for (std::size_t i = 0; i < ct::Element_Table.size(); ++i)
    if (ct::Element_Table[i].Symbol == sym) return static_cast<int>(i) + 1;
  return 0;
}

int magnetic_j0_index(const Name& name) {
  for (std::size_t i = 0; i < ct::Magnetic_J0_Table.size(); ++i)
    if (ct::Magnetic_J0_Table[i].Label == name.view()) return static_cast<int>(i) + 1;
  return 0;
}

// The species number of the name in the table's first count entries, 0 when none.
int find_species(const job::Species_Table_Type& t, int count, const Name& name) {
  for (int s = 1; s <= count; ++s)
    if (t.Species_Name[static_cast<std::size_t>(s - 1)] == name.view()) return s;
  return 0;
}

// The next species number, or 0 after the stop for a 17th species.
int new_species(int& count) {
  if (count >= job::kMaxSpecies) {
    std::string line = " => Maximum number of chemical species: ";
    tio::put_i(line, job::kMaxSpecies, 2);
    line.resize(80, ' ');
    job::Write_Screen_Line(line);
    job::Stop_Warning_Message(" Too many chemical species", 1);
    return 0;
  }
  return ++count;
}

void not_found(const char* lead, const Name& name, const char* stop) {
  listing_and_screen(std::string(lead) + std::string(name.view()) + " *");
  job::Stop_Warning_Message(stop, 1);
}

void put_values(std::string& line, std::span<const float> values, int w, int d) {
  for (const float v : values) tio::put_f(line, v, w, d);
}

std::size_t idx(int s) { return static_cast<std::size_t>(s - 1); }

// Items 1..11 of an X-ray record from table entry e.
void fill_xray_record(std::array<float, job::kSpeciesRecordLength>& rec, const ct::Xray_FF_Entry_Type& e) {
  float f0 = e.c;
  for (std::size_t i = 0; i < 4; ++i) {
    rec[2 * i] = e.a[i];
    rec[2 * i + 1] = e.b[i];
    f0 += e.a[i];
  }
  rec[8] = e.c;
  rec[9] = f0;
  // The charge of the electron (Mott-Bethe) factor: none for "ze".
  rec[10] = static_cast<float>(ct::Electron_Nuclear_Charge(e));
}

// A new X-ray species from table entry xi (1-based) with its listing line;
// 0 after the stop for a 17th species.
int make_xray_species(job::Species_Table_Type& t, int& count, int xi, int column, bool electron, bool eleven_items) {
  const int s = new_species(count);
  if (s == 0) return 0;
  const auto& e = ct::Xray_FF_Table[idx(xi)];
  auto& rec = t.Species_Record[idx(s)];
  rec.fill(0.0f);
  fill_xray_record(rec, e);
  t.Species_Name[idx(s)] = e.Species.view();
  float fp = 0.0f, fpp = 0.0f;
  if (!electron && e.Z >= 1 && e.Z <= static_cast<int>(ct::Anomalous_Table.size()) && column >= 1 && column <= 5) {
    const auto& an = ct::Anomalous_Table[idx(e.Z)];
    fp = an.Dfp[idx(column)];
    fpp = an.Dfpp[idx(column)];
  }
  t.Species_F_Prime[idx(s)] = fp;
  t.Species_F_Double_Prime[idx(s)] = fpp;
  std::string line = " " + upper(e.Species.view()) + " ";
  put_values(line, std::span<const float>(rec.data(), 11), 9, 4);
  if (!eleven_items) {
    tio::put_f(line, fp, 9, 4);
    tio::put_f(line, fpp, 9, 4);
  }
  listing(line);
  return s;
}

// The name of atom a, with the magnetic-label rule of |Jbt| 10 and 15.
Name atom_name(const job::Atom_Record& a, int jbt, bool lower_case) {
  Name name = left_adjusted(a.Species.view());
  if (lower_case) name = lower(name.view());
  if ((jbt == 10 || jbt == 15) && (a.N_t == 1 || a.N_t == 3)) name = magnetic_label_name(name);
  return name;
}

// An "MPOL" atom weighs the <jl> of its ion; a "DIPO", "QUAD" or "HXAP"
// atom reads them only with its tabulated radial model (code 0..l in its
// model record, l = 1, 2, 3). The other models need no magnetic species.
bool needs_jl_record(int atom, int kw) {
  if (kw == 9) return true;
  if (kw < 10 || kw > 12) return false;
  const int model = Multipole_Atom_Integers(atom)[1];
  return model >= 0 && model <= kw - 9;
}

// The <j0>..<j6> species of the ion named by the label of an atom with a
// <jl> form factor: "M" and the label's first three characters, or its first
// two and a blank when the second is a digit ("Ni1" -> "MNI1", "O1" ->
// "MO1 "). slot gets minus its number. False after a stop (the ion found
// nowhere, a 17th species).
bool make_jl_species(job::Species_Table_Type& t, int& count, const job::Atom_Record& atom, const Name& name,
                     int& slot) {
  const std::string_view label = atom.Label.view();
  const Name ion{upper("M" + std::string(is_digit(label[1]) ? std::string(label.substr(0, 2)) + " "
                                                            : std::string(label.substr(0, 3))))};
  if (const int s = find_species(t, count, ion)) {
    slot = -s;
    std::string line = " => Spin component of the magnetic moment <j0> : " + std::string(ion.view()) + " ";
    put_values(line, std::span<const float>(t.Species_Record[idx(s)].data(), 7), 9, 4);
    listing(line);
    return true;
  }
  const int r = magnetic_j0_index(ion);
  if (r == 0) {
    not_found(" => Scattering coefficients NOT FOUND for * ", ion, " Some scattering coefficients NOT FOUND");
    return false;
  }
  const int s = new_species(count);
  if (s == 0) return false;
  t.Magnetic_Ion_Index[idx(s)] = r;
  slot = -s;
  auto& rec = t.Species_Record[idx(s)];
  rec.fill(0.0f);
  const auto& j0 = ct::Magnetic_J0_Table[idx(r)];
  t.Species_Name[idx(s)] = j0.Label.view();
  t.Species_F_Prime[idx(s)] = t.Species_F_Double_Prime[idx(s)] = 0.0f;
  listing(" " + std::string(atom.Label.view()) + "   " + std::string(name.view()) + " " +
          "  Magnetic Form-factor of an user-supplied object");
  const ct::Magnetic_FF_Entry_Type* rows[4] = {&j0, ct::Magnetic_Jl_Row(2, r), ct::Magnetic_Jl_Row(4, r),
                                               ct::Magnetic_Jl_Row(6, r)};
  constexpr const char* kHeads[4] = {"<j0>: ", "<j2>: ", "<j4>: ", "<j6>: "};
  for (std::size_t l = 0; l < 4; ++l) {
    if (rows[l] == nullptr) continue;
    for (std::size_t c = 0; c < 7; ++c) rec[7 * l + c] = rows[l]->Coeff[c];
    std::string line = std::string(" ") + kHeads[l] + " " + std::string(j0.Label.view());
    put_values(line, rows[l]->Coeff, 9, 4);
    listing(line);
  }
  return true;
}

void magnetic_section(int g, int p, int nat, int nsc, int first_atom, int& count) {
  auto& t = job::Species_Table(g);
  auto& ms = job::Microstructure(p);
  listing("");
  listing(" => Magnetic form-factor coeff. (A,a,B,b,C,c,D)");
  listing("");
  for (int i = 1; i <= nat; ++i) {
    if (count < nsc) count = nsc;
    const int ga = first_atom + i - 1;
    const auto& atom = job::Atom(ga);
    int& slot = t.Atom_Magnetic_Species[idx(ga)];
    const Name name{atom.Species.view()};
    if (const int s = find_species(t, count, name)) {
      slot = s;
      continue;
    }
    if (const int r = magnetic_j0_index(name)) {
      const int s = new_species(count);
      if (s == 0) return;
      t.Magnetic_Ion_Index[idx(s)] = r;
      const auto& row = ct::Magnetic_J0_Table[idx(r)];
      auto& rec = t.Species_Record[idx(s)];
      rec.fill(0.0f);
      for (std::size_t c = 0; c < 7; ++c) rec[c] = row.Coeff[c];
      t.Species_Name[idx(s)] = row.Label.view();
      t.Species_F_Prime[idx(s)] = t.Species_F_Double_Prime[idx(s)] = 0.0f;
      slot = s;
      std::string line = " " + std::string(row.Label.view()) + " ";
      put_values(line, row.Coeff, 9, 4);
      listing(line);
      continue;
    }
    const int kw = object_keyword(name);
    if (kw < 9) {
      not_found(" => Scattering coefficients NOT FOUND for * ", name, " Some scattering coefficients NOT FOUND");
      return;
    }
    ++ms.Object_Atom_Count;
    if (!needs_jl_record(ga, kw)) continue;
    if (!make_jl_species(t, count, atom, name, slot)) return;
  }
  t.Species_Count = count;
}

}  // namespace

void Set_Scattering_Tables(int g, int p, int nat, int nsc, int anomalous_column, int jtyp) {
  if (g < 1 || g > job::kMaxPatterns || p < 1 || p > job::kMaxPhases) return;
  ensure_tables();
  // The atoms' species change: structure factors gathered before (the
  // set-up's, within one cycle number) are gathered again.
  detail::reset_crystal_work();
  auto& t = job::Species_Table(g);
  auto& ms = job::Microstructure(p);
  const int jbt = std::abs(job::Phase(p).Jbt);
  jtyp = std::abs(jtyp);
  nsc = std::abs(nsc);
  if (nsc > job::kMaxSpecies) nsc = job::kMaxSpecies;
  if (nat > job::kMaxAtoms) nat = job::kMaxAtoms;
  int first_atom = 1;
  for (int q = 1; q < p; ++q) first_atom += job::Phase(q).Nat;
  if (first_atom + nat - 1 > job::kMaxAtoms) nat = job::kMaxAtoms - first_atom + 1;
  int count = p == 1 ? 0 : t.Species_Count;
  listing(" => Scattering coefficients from internal table");
  listing("");

  if (jtyp == 1 || jtyp == 3) {
    if (jbt == 1 || jbt == 5) {
      magnetic_section(g, p, nat, nsc, first_atom, count);
      return;
    }
    listing(" => Scattering lengths:");
    listing("");
    for (int i = 1; i <= nat; ++i) {
      if (count < nsc) count = nsc;
      const int ga = first_atom + i - 1;
      const auto& atom = job::Atom(ga);
      int& slot = t.Atom_Species[idx(ga)];
      const Name name = atom_name(atom, jbt, false);
      if (const int s = find_species(t, count, name)) {
        slot = s;
        continue;
      }
      // The element match reads the name's first two letters, so an object
      // keyword is tried first: "PARA" is a parallelepiped, not Pa.
      const int kw = object_keyword(Name{atom.Species.view()});
      if (const int e = kw == 0 ? element_index(name) : 0) {
        const int s = new_species(count);
        if (s == 0) return;
        slot = s;
        t.Species_F_Prime[idx(s)] = ct::Element_Table[idx(e)].Fermi_Length;
        t.Species_Name[idx(s)] = name.view();
        std::string line = " " + std::string(name.view()) + " ";
        tio::put_f(line, t.Species_F_Prime[idx(s)], 8, 4);
        listing(line);
        continue;
      }
      if (kw == 0) {
        not_found(" => Scattering length NOT FOUND for *", name, " Some scattering length NOT FOUND");
        return;
      }
      ++ms.Object_Atom_Count;
      Name chem{upper(atom.Label.view().substr(0, 2))};
      if (is_digit(chem[1])) chem[1] = ' ';
      int s = find_species(t, count, chem);
      bool known = s != 0;
      if (s == 0) {
        s = new_species(count);
        if (s == 0) return;
        t.Species_Record[idx(s)].fill(0.0f);
        t.Species_Name[idx(s)] = chem.view();
        const int e = element_index(chem);
        t.Species_F_Prime[idx(s)] = e != 0 ? ct::Element_Table[idx(e)].Fermi_Length : 0.0f;
        known = e != 0;
      }
      slot = -s;
      listing(" " + std::string(atom.Label.view()) + "   " + std::string(atom.Species.view()) + " " +
              (kw <= 8 ? "  Form-factor of an user-supplied object" : "  User-supplied Refinable Magnetic Form-factor  "));
      if (known) {
        std::string line = std::string(kw <= 8 ? " => Fermi length of the Chemical Species of the object: "
                                               : " => Associated Fermi length: ") +
                           std::string(chem.view()) + " ";
        tio::put_f(line, t.Species_F_Prime[idx(s)], 9, 4);
        listing(line);
      }
    }
    t.Species_Count = count;
    if (jbt == 10 || jbt == 15) magnetic_section(g, p, nat, nsc, first_atom, count);
    return;
  }

  const bool electron = jtyp == 4;
  listing("");
  listing(" => X-ray scattering coeff. (A1, B1, A2,...C, f(0), Z, Dfp,Dfpp)");
  listing("");
  if (electron) {
    listing("    These coefficients are used together with the Mott-Bethe formula { fe(s) = 0.023934 * (Z-fx(s))/s^2 } ");
    listing("    for calculating Electron Diffraction Scattering Factors.");
    listing("    The coefficients {a(i), b(i)} below correspond to the calculation of fx(s)= Sum{a(i)exp(-b(i)*s^2)}+c  ");
    listing("");
  }
  for (int i = 1; i <= nat; ++i) {
    if (count < nsc) count = nsc;
    const int ga = first_atom + i - 1;
    const auto& atom = job::Atom(ga);
    int& slot = t.Atom_Species[idx(ga)];
    const Name name = atom_name(atom, jbt, true);
    if (const int s = find_species(t, count, name)) {
      slot = s;
      continue;
    }
    if (const int xi = ct::Xray_FF_Index(name.view())) {
      const int s = make_xray_species(t, count, xi, anomalous_column, electron, false);
      if (s == 0) return;
      slot = s;
      continue;
    }
    const int kw = object_keyword(Name{atom.Species.view()});
    if (kw == 0 || kw > 8) {
      not_found(" => Scattering coefficients NOT FOUND for * ", name, " Some scattering coefficients NOT FOUND");
      return;
    }
    ++ms.Object_Atom_Count;
    listing(" " + std::string(atom.Species.view()) + " " + "  Form-factor of an user-supplied object");
    const Name chem{lower(atom.Label.view().substr(0, 2))};
    if (const int s = find_species(t, count, chem)) {
      slot = -s;
      listing(" => X-ray chemical Species form-factor associated to the object:");
      std::string line = " " + upper(t.Species_Name[idx(s)].view()) + " ";
      put_values(line, std::span<const float>(t.Species_Record[idx(s)].data(), 11), 9, 4);
      listing(line);
      continue;
    }
    if (const int xi = ct::Xray_FF_Index(chem.view())) {
      listing(" => X-ray chemical Species form-factor associated to the object:");
      const int s = make_xray_species(t, count, xi, anomalous_column, electron, true);
      if (s == 0) return;
      slot = -s;
      continue;
    }
    // No species behind the object: a marker the structure-factor routines
    // test, never a number that names another species.
    slot = job::kObjectWithoutSpecies;
    listing(" => WARNING! No X-ray chemical species for the object of atom: " + std::string(atom.Label.trimmed()));
  }
  t.Species_Count = count;
}

void Lookup_Xray_Coefficients(int s, int g) {
  if (s < 1 || s > job::kMaxSpecies || g < 1 || g > job::kMaxPatterns) return;
  ensure_tables();
  auto& t = job::Species_Table(g);
  const Name before = t.Species_Name[idx(s)];
  const Name name{lower(before.view())};
  const int xi = ct::Xray_FF_Index(name.view());
  if (xi == 0) {
    not_found(" => Scattering coefficients NOT FOUND for * ", before, " Some scattering coefficients NOT FOUND");
    return;
  }
  fill_xray_record(t.Species_Record[idx(s)], ct::Xray_FF_Table[idx(xi)]);
  t.Species_Name[idx(s)] = name;
}

void Store_User_Species(int g, int s, const job::Scattering_Entry& e, int nsc) {
  if (s < 1 || s > job::kMaxSpecies || g < 1 || g > job::kMaxPatterns) return;
  auto& t = job::Species_Table(g);
  const std::size_t i = idx(s);
  t.Species_F_Prime[i] = e.Value1;
  t.Species_F_Double_Prime[i] = e.Value2;
  t.Species_Name[i] = e.Name.view();
  t.Species_Abscissa[i].fill(0.0f);
  t.Species_Table_Points[i] = 0;
  if (e.Kind == 2) return;  // the record is the look-up's
  auto& rec = t.Species_Record[i];
  rec.fill(0.0f);
  if (nsc < 0) {
    const int n = std::clamp(e.Table_N, 0, static_cast<int>(rec.size()));
    for (std::size_t k = 0; k < static_cast<std::size_t>(n); ++k) {
      rec[k] = e.Coef[k];
      t.Species_Abscissa[i][k] = e.Table_X[k];
    }
    t.Species_Table_Points[i] = n;
    return;
  }
  float f0 = e.Coef[8];
  for (std::size_t k = 0; k < 9; ++k) rec[k] = e.Coef[k];
  for (std::size_t k = 0; k < 4; ++k) f0 += e.Coef[2 * k];
  rec[9] = f0;
  // Z for the Mott-Bethe factor of electron patterns: the element of the
  // name's first two characters, or of its first alone ("o1", "c+").
  ensure_tables();
  int z = element_index(e.Name);
  if (z == 0) z = element_index(Name{e.Name.view().substr(0, 1)});
  rec[10] = z > 0 ? static_cast<float>(ct::Element_Table[idx(z)].Z) : 0.0f;
}

void Interpolate_Species_Table(int g, float x, int s, float& y) noexcept {
  if (s < 1 || s > job::kMaxSpecies || g < 1 || g > job::kMaxPatterns) return;
  const auto& t = job::Species_Table(g);
  int n = t.Species_Table_Points[idx(s)];
  if (n > job::kSpeciesRecordLength) n = job::kSpeciesRecordLength;
  if (n < 1) return;
  const auto& xs = t.Species_Abscissa[idx(s)];
  const auto& ys = t.Species_Record[idx(s)];
  if (x <= xs[0]) {
    y = ys[0];
    return;
  }
  if (x >= xs[idx(n)]) {
    y = ys[idx(n)];
    return;
  }
  for (std::size_t i = 0; i + 1 < static_cast<std::size_t>(n); ++i) {
    if (xs[i] <= x && x < xs[i + 1]) {
      y = ys[i] + (x - xs[i]) * (ys[i + 1] - ys[i]) / (xs[i + 1] - xs[i]);
      return;
    }
  }
}

}  // namespace refine::scattering
