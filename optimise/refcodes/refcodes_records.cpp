// Refinement codes of the records beside the atom list: the clearing of the
// codes of a molecular crystal, a molecule and the non-atomic parameters, and
// the parameter vector written back into them (values or shifts).
#include <algorithm>
#include <array>
#include <cmath>

#include "optimise/refcodes/refcodes_internal.h"

namespace tavelox::refcodes {

namespace {

void clear_atom(atoms::Atom_Type& a) {
  a.X_Mult = {};
  a.X_Code = {};
  a.Occ_Mult = 0.0f;
  a.Occ_Code = 0;
  a.Biso_Mult = 0.0f;
  a.Biso_Code = 0;
  a.U_Mult = {};
  a.U_Code = {};
}

std::size_t molecule_atoms(const molecule_record::Molecule_Type& m) {
  return std::min({static_cast<std::size_t>(std::max(m.N_Atoms, 0)), m.Atom_Coor.size(), m.Atom_Coor_Mult.size(),
                   m.Atom_Coor_Code.size(), m.Atom_Biso.size(), m.Atom_Biso_Mult.size(), m.Atom_Biso_Code.size(),
                   m.Atom_Occ.size(), m.Atom_Occ_Mult.size(), m.Atom_Occ_Code.size()});
}

char mode_letter(std::optional<std::string_view> mode) {
  if (!mode) return 's';
  const std::string_view m = textio::trim_left(*mode);
  return m.empty() ? ' ' : m[0];
}

// Writes one field; false (error set) for a code beyond the store.
struct Writer {
  char letter;
  int count;
  bool ok = true;
  bool value(float& field, float m, int c) {
    if (!ok || c == 0) return ok;
    if (c < 0) return true;
    if (c > count) {
      set_error(RefCodes_Error, RefCodes_Error_Text, "Number of Refinable parameters is wrong");
      ok = false;
      return false;
    }
    const auto k = static_cast<std::size_t>(c - 1);
    if (letter == 'v' || letter == 'V') field = static_cast<float>(static_cast<double>(m) * Param_Value[k]);
    else if (letter == 's' || letter == 'S')
      field = static_cast<float>(field + static_cast<double>(m) * Param_Shift[k]);
    return true;
  }
  // True when the field of code c takes a value or a shift.
  bool writes(int c) const {
    return ok && c > 0 && c <= count && (letter == 'v' || letter == 'V' || letter == 's' || letter == 'S');
  }
  bool with_std(float& field, float& sd, float m, int c) {
    if (!value(field, m, c) || c <= 0) return ok;
    sd = static_cast<float>(std::fabs(static_cast<double>(m)) * Param_Std[static_cast<std::size_t>(c - 1)]);
    return true;
  }
};

// A fractional position. A coordinate that shares its code with an earlier
// one of the atom keeps the constant its site adds to multiplier x value
// (y = x + 1/2 on the locus x, x+1/2, z): value mode finds it from the
// position before the write, where the atom stands on its site, and adds it
// back, as shift mode keeps it. The constants are multiples of 1/24 (1/8,
// 1/4, 1/3, ...) within the site test's tolerance.
bool write_position(Vec3<float>& x, const Vec3<float>& mult, const Vec3<int>& codes, Writer& w) {
  std::array<double, 3> constant{};
  if (w.letter == 'v' || w.letter == 'V')
    for (std::size_t k = 1; k < 3; ++k) {
      const int c = codes[k];
      if (c <= 0) continue;
      std::size_t j = 0;
      while (codes[j] != c) ++j;
      if (j == k || mult[j] == 0.0f) continue;
      const double d = static_cast<double>(x[k]) - static_cast<double>(mult[k]) / mult[j] * x[j];
      const double r = std::round(d * 24.0) / 24.0;
      constant[k] = std::fabs(d - r) < 1.0e-3 ? r : d;
    }
  for (std::size_t k = 0; k < 3; ++k) {
    const bool written = w.writes(codes[k]);
    if (!w.value(x[k], mult[k], codes[k])) return false;
    if (written && constant[k] != 0.0) x[k] = static_cast<float>(x[k] + constant[k]);
  }
  return true;
}

bool write_molecule(molecule_record::Molecule_Type& m, Writer& w) {
  const std::size_t n = molecule_atoms(m);
  const char kind = m.Coordinates_Type.view().empty() ? ' ' : m.Coordinates_Type.view()[0];
  const bool fractional = kind == 'F' || kind == 'f';
  for (std::size_t i = 0; i < n; ++i) {
    if (fractional) {
      if (!write_position(m.Atom_Coor[i], m.Atom_Coor_Mult[i], m.Atom_Coor_Code[i], w)) return false;
    } else {
      for (std::size_t k = 0; k < 3; ++k)
        if (!w.value(m.Atom_Coor[i][k], m.Atom_Coor_Mult[i][k], m.Atom_Coor_Code[i][k])) return false;
    }
    if (!w.value(m.Atom_Biso[i], m.Atom_Biso_Mult[i], m.Atom_Biso_Code[i])) return false;
    if (!w.value(m.Atom_Occ[i], m.Atom_Occ_Mult[i], m.Atom_Occ_Code[i])) return false;
  }
  for (std::size_t k = 0; k < 3; ++k)
    if (!w.value(m.XCentre[k], m.XCentre_Mult[k], m.XCentre_Code[k])) return false;
  // New angles leave the stored rotation behind: the conversions rebuild it
  // from the angles.
  for (std::size_t k = 0; k < 3; ++k) {
    if (w.writes(m.Orient_Code[k])) m.Euler_Matrix_Set = false;
    if (!w.value(m.Orient[k], m.Orient_Mult[k], m.Orient_Code[k])) return false;
  }
  for (std::size_t k = 0; k < 6; ++k)
    if (!w.value(m.T_TLS[k], m.T_TLS_Mult[k], m.T_TLS_Code[k])) return false;
  for (std::size_t k = 0; k < 6; ++k)
    if (!w.value(m.L_TLS[k], m.L_TLS_Mult[k], m.L_TLS_Code[k])) return false;
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j)
      if (!w.value(m.S_TLS[i][j], m.S_TLS_Mult[i][j], m.S_TLS_Code[i][j])) return false;
  return true;
}

}  // namespace

void Init_Refinement_Codes(molecule_record::Molecule_Type& m) {
  m.XCentre_Mult = {};
  m.XCentre_Code = {};
  m.Orient_Mult = {};
  m.Orient_Code = {};
  m.T_TLS_Mult = {};
  m.T_TLS_Code = {};
  m.L_TLS_Mult = {};
  m.L_TLS_Code = {};
  m.S_TLS_Mult = {};
  m.S_TLS_Code = {};
  for (auto& v : m.Atom_Coor_Mult) v = {};
  for (auto& v : m.Atom_Coor_Code) v = {};
  std::fill(m.Atom_Biso_Mult.begin(), m.Atom_Biso_Mult.end(), 0.0f);
  std::fill(m.Atom_Biso_Code.begin(), m.Atom_Biso_Code.end(), 0);
  std::fill(m.Atom_Occ_Mult.begin(), m.Atom_Occ_Mult.end(), 0.0f);
  std::fill(m.Atom_Occ_Code.begin(), m.Atom_Occ_Code.end(), 0);
}

void Init_Refinement_Codes(structure_io::Molecular_Crystal_Type& c) {
  if (c.N_Free > 0)
    for (auto& a : c.Atm) clear_atom(a);
  if (c.N_Mol > 0)
    for (auto& m : c.Mol) Init_Refinement_Codes(m);
}

void Init_Refinement_Codes(NonAtomic_Parameter_List_Type& list) {
  for (auto& p : list.Par) {
    p.Code = 0;
    p.Mult = 0.0f;
  }
}

void Update_MolCrys_From_Vector(structure_io::Molecular_Crystal_Type& c, std::optional<std::string_view> mode) {
  Clear_Error_RefCodes();
  Writer w{mode_letter(mode), std::min(Refinable_Count, Max_Refinable)};
  const std::size_t nf = std::min(c.Atm.size(), static_cast<std::size_t>(std::max(c.N_Free, 0)));
  for (std::size_t i = 0; i < nf; ++i) {
    auto& a = c.Atm[i];
    if (!write_position(a.X, a.X_Mult, a.X_Code, w)) return;
    if (!w.value(a.Biso, a.Biso_Mult, a.Biso_Code)) return;
    if (!w.value(a.Occ, a.Occ_Mult, a.Occ_Code)) return;
    for (std::size_t k = 0; k < 6; ++k)
      if (!w.value(a.U[k], a.U_Mult[k], a.U_Code[k])) return;
  }
  const std::size_t nm = std::min(c.Mol.size(), static_cast<std::size_t>(std::max(c.N_Mol, 0)));
  for (std::size_t i = 0; i < nm; ++i)
    if (!write_molecule(c.Mol[i], w)) return;
}

void Update_Molecule_From_Vector(molecule_record::Molecule_Type& m, std::optional<std::string_view> mode) {
  Clear_Error_RefCodes();
  Writer w{mode_letter(mode), std::min(Refinable_Count, Max_Refinable)};
  write_molecule(m, w);
}

void Update_NonAtomic_From_Vector(NonAtomic_Parameter_List_Type& list, std::optional<std::string_view> mode) {
  Clear_Error_RefCodes();
  Writer w{mode_letter(mode), std::min(Refinable_Count, Max_Refinable)};
  const std::size_t n = std::min(list.Par.size(), static_cast<std::size_t>(std::max(list.Npar, 0)));
  for (std::size_t i = 0; i < n; ++i) {
    auto& p = list.Par[i];
    if (!w.with_std(p.Value, p.Sigma, p.Mult, p.Code)) return;
  }
}

}  // namespace tavelox::refcodes
