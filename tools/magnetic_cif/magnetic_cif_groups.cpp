// Operations on magnetic groups outside the reading of a magnetic CIF: the
// set-up of a group record from a designation or generators, the orbit of a
// point, the transfer of a magnetic-symmetry record into a group record and
// back (magnetic cell or crystal cell), the moments induced by an applied
// field through the local susceptibility, and the image of a complex
// Fourier coefficient under one magnetic operator.
#include <cmath>
#include <complex>
#include <numbers>
#include <string>

#include "crystal/atoms.h"
#include "foundations/maths_matrix.h"
#include "foundations/maths_state.h"
#include "foundations/small_geometry_vectors.h"
#include "foundations/strings_matrices.h"
#include "foundations/strings_text.h"
#include "spacegroups/symmetry_primitives.h"
#include "spacegroups/symmetry_record.h"
#include "spacegroups/symmetry_sites.h"
#include "tools/magnetic_cif/magnetic_cif.h"

namespace tools::magnetic_cif {

namespace sym = tavelox::symmetry;

namespace {

std::string trimmed(std::string_view t) {
  std::size_t b = 0, e = t.size();
  while (b < e && t[b] == ' ') ++b;
  while (e > b && t[e - 1] == ' ') --e;
  return std::string(t.substr(b, e - b));
}

void set_module_error(std::string_view text) {
  Magnetic_Error = true;
  Magnetic_Error_Text = text;
}

}  // namespace

Magnetic_Group_Designation& Last_Magnetic_Designation() noexcept {
  static Magnetic_Group_Designation d;
  return d;
}

void Build_Magnetic_Group(std::string_view designation, std::string_view mode, Magnetic_Space_Group_Type& g,
                          const std::vector<std::string>* generators, std::optional<int> num_generators) {
  g = Magnetic_Space_Group_Type{};
  g.MCif_Moment_Texts = false;
  Clear_Error_Magnetic();
  sym::Clear_Error_Symmetry();
  Magnetic_Group_Designation& last = Last_Magnetic_Designation();
  last.designation = tavelox::strings::Upper_Case_Copy(trimmed(designation)).substr(0, 20);
  last.mode = tavelox::strings::Upper_Case_Copy(trimmed(mode)).substr(0, 8);
  const std::string& m = last.mode;
  if (m == "NUMBER" || m == "BNSS" || m == "BNSN" || m == "OGS" || m == "OGN") {
    // These designations need a database of the magnetic space groups, which
    // this module does not hold: an error naming the mode, never an empty
    // group taken for a result.
    sym::detail::set_symmetry_error(" The designation mode ", m,
                                    " needs the database of magnetic space groups, which is not available");
    return;
  }
  if (m == "GEN" || m == "FIX") {
    if (generators == nullptr || !num_generators) {
      sym::detail::set_symmetry_error(m == "GEN" ? " Generators should be provided in GEN calling Set_SpaceGroup"
                                                 : " Generators should be provided if FIX option is Used");
    }
    // With both given the record keeps its reset values: the operators of a
    // magnetic group are not derived from generators here.
    return;
  }
  sym::detail::set_symmetry_error(" Problems in MSpG");
}

void Get_Magnetic_Orbit(const Vec3<float>& x, const Magnetic_Space_Group_Type& g, int& multiplicity,
                        std::vector<Vec3<float>>& orbit, std::vector<int>* pointer) {
  orbit.clear();
  if (pointer != nullptr) pointer->clear();
  orbit.push_back(x);
  if (pointer != nullptr) pointer->push_back(1);
  const int n = std::min<int>(g.Multiplicity, static_cast<int>(g.Sym_Op.size()));
  // At the site tolerance, as the site multiplicities: a point given to four
  // decimals (0.3333 0.6667) meets its images only to about 1e-4.
  const tavelox::maths::Tolerance_Scope scope(sym::kSiteTolerance);
  for (int k = 2; k <= n; ++k) {
    const Vec3<float> y =
        tavelox::maths::Reduce_To_Unit_Cell_Vec(sym::Apply_Symmetry_Op(g.Sym_Op[static_cast<std::size_t>(k - 1)], x));
    bool known = false;
    for (const Vec3<float>& p : orbit) {
      if (sym::Test_Lattice_Translation({p[0] - y[0], p[1] - y[1], p[2] - y[2]}, "P")) {
        known = true;
        break;
      }
    }
    if (known) continue;
    orbit.push_back(y);
    if (pointer != nullptr) pointer->push_back(k);
  }
  multiplicity = static_cast<int>(orbit.size());
}

void Magnetic_Group_From_Symmetry(const Magnetic_Symmetry_Type& s, Magnetic_Space_Group_Type& g) {
  Reset_Magnetic_Space_Group(g);
  // The operators, their magnetic parts and time inversions, the centrings
  // and the counts of the symmetry record (the first magnetic index).
  g.BNS_Number = s.BNS_Number.view();
  g.OG_Number = s.OG_Number.view();
  g.BNS_Symbol = s.BNS_Symbol.view();
  g.OG_Symbol = s.OG_Symbol.view();
  g.Parent_Number = s.Parent_Number;
  g.Parent_Symbol = s.Parent_Symbol.view();
  const int n = std::min<int>(s.Multiplicity, static_cast<int>(s.Sym_Op.size()));
  g.Multiplicity = n;
  g.Num_Ops = s.Num_Ops;
  g.Centre_Type = s.Centre_Type;
  g.Num_Kv = s.Num_Kv;
  g.Kv.assign(s.Kv.begin(), s.Kv.begin() + std::clamp(s.Num_Kv, 0, kMaxKv));
  g.Num_Lat = s.Num_Lat;
  g.Latt_Trans.assign(s.Latt_Trans.begin(), s.Latt_Trans.begin() + std::clamp(s.Num_Lat, 0, kMaxCentrings));
  g.Sym_Op.assign(s.Sym_Op.begin(), s.Sym_Op.begin() + n);
  g.Sym_Op_Text.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n && i < static_cast<int>(s.Sym_Op_Text.size()); ++i)
    g.Sym_Op_Text[static_cast<std::size_t>(i)] = s.Sym_Op_Text[static_cast<std::size_t>(i)].view();
  g.MSym_Op.resize(static_cast<std::size_t>(n));
  g.MSym_Op_Text.resize(static_cast<std::size_t>(n));
  // The group's moment operators are Rot = t.det(R).R with the time
  // inversion t in Phas, and their texts in the mx,my,mz notation: t comes
  // from the moment rotation against the operator's own rotation (the
  // symmetry record's real value is a phase when it was read from a
  // magnetic block, and t when it came from a group).
  g.MCif_Moment_Texts = true;
  for (int i = 0; i < n; ++i) {
    MRur_Ivaz_Odav m;
    if (static_cast<std::size_t>(i) < s.MSym_Op.size() && !s.MSym_Op[static_cast<std::size_t>(i)].empty())
      m = s.MSym_Op[static_cast<std::size_t>(i)][0];
    const Mat3<int>& r = g.Sym_Op[static_cast<std::size_t>(i)].Rot;
    const int det = r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) - r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
                    r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
    bool plus = true, minus = true;
    for (std::size_t a = 0; a < 3; ++a)
      for (std::size_t b = 0; b < 3; ++b) {
        plus = plus && m.Rot[a][b] == det * r[a][b];
        minus = minus && m.Rot[a][b] == -det * r[a][b];
      }
    if (plus) m.Phas = 1.0f;
    else if (minus) m.Phas = -1.0f;
    g.MSym_Op[static_cast<std::size_t>(i)] = m;
    g.MSym_Op_Text[static_cast<std::size_t>(i)] = Moment_Text(m.Rot);
  }
}

void Magnetic_Symmetry_From_Group(const Magnetic_Space_Group_Type& g, std::string_view mode, Magnetic_Symmetry_Type& s) {
  Reset_Magnetic_Symmetry(s);
  Clear_Error_Magnetic();
  const bool parent_known = g.Parent_Number > 0 || !trimmed(g.Parent_Symbol.view()).empty();
  bool crystal_cell = false;
  if (parent_known && !trimmed(g.Trn_From_Parent.view()).empty()) {
    Mat3<float> m{};
    Vec3<float> o{};
    tavelox::strings::Read_Transformation_Text(trimmed(g.Trn_From_Parent.view()), m, o, "abc;");
    crystal_cell = !tavelox::strings::Strings_Error;
  }
  const std::string md = tavelox::strings::Lower_Case_Copy(trimmed(mode));
  if (md == "mc") {
    if (!g.Cell_Given) {
      set_module_error(" The magnetic cell in the Magnetic_Space_Group_Type is not provided! Use mode CC!");
      return;
    }
    s.Model_Name = "Using the magnetic cell";
    s.Lattice_Letter = "P";
  } else if (md == "cc") {
    if (!crystal_cell) {
      // Mode CC without a defined transformation to the crystal cell is an
      // error: an untransformed result is never labelled as the crystal cell.
      set_module_error(
          " This option is available only if the parent group and the transformation has ben provided! Use mode MC!");
      return;
    }
    s.Model_Name = std::string("Using the crystal cell and k-vectors ").substr(0, 31);
    const std::string parent = trimmed(g.Parent_Symbol.view());
    s.Lattice_Letter = parent.empty() ? std::string("P") : parent.substr(0, 1);
  } else {
    return;
  }
  s.Coeff_Frame = "Crystal_Frame";
  s.BNS_Number = g.BNS_Number.view();
  s.OG_Number = g.OG_Number.view();
  s.BNS_Symbol = g.BNS_Symbol.view();
  s.OG_Symbol = g.OG_Symbol.view();
  s.Parent_Number = g.Parent_Number;
  s.Parent_Symbol = g.Parent_Symbol.view();
  const int n = g.Multiplicity;
  s.Num_Ops = n;
  s.Multiplicity = n;
  s.Num_Irreps = 0;
  s.Kv = {};
  s.Latt_Trans = {};
  s.Num_MagOps = 1;
  s.Centre_Type = 1;
  s.MCentre_Type = 1;
  s.Num_Kv = 1;
  s.Num_Lat = 1;
  if (!g.Sym_Op.empty()) {
    s.Sym_Op.assign(g.Sym_Op.begin(), g.Sym_Op.begin() + std::min<int>(n, static_cast<int>(g.Sym_Op.size())));
  } else {
    s.Sym_Op.clear();
  }
  // The operator texts of the group, so that the record reads whole.
  s.Sym_Op_Text.assign(static_cast<std::size_t>(n), FixedText<40>{});
  for (int i = 0; i < n && i < static_cast<int>(g.Sym_Op_Text.size()); ++i)
    s.Sym_Op_Text[static_cast<std::size_t>(i)] = g.Sym_Op_Text[static_cast<std::size_t>(i)].view();
  s.MSym_Op.assign(static_cast<std::size_t>(n), std::vector<MRur_Ivaz_Odav>(1));
  s.MSym_Op_Text.assign(static_cast<std::size_t>(n), std::vector<FixedText<40>>(1));
  for (int i = 0; i < n; ++i) {
    if (static_cast<std::size_t>(i) < g.MSym_Op.size())
      s.MSym_Op[static_cast<std::size_t>(i)][0] = g.MSym_Op[static_cast<std::size_t>(i)];
    if (static_cast<std::size_t>(i) >= g.MSym_Op_Text.size()) continue;
    std::string text(g.MSym_Op_Text[static_cast<std::size_t>(i)].view());
    if (g.MCif_Moment_Texts) {
      // "mx,-my,mz" -> "u,-v,w" + the blanks removed + ", 0.0".
      const std::size_t len = tavelox::textio::len_trim(text);
      std::string work = text.substr(0, len);
      for (char& c : work) {
        if (c == 'm') c = ' ';
      }
      for (char& c : work) {
        if (c == 'x') c = 'u';
        else if (c == 'y') c = 'v';
        else if (c == 'z') c = 'w';
      }
      std::string field = tavelox::strings::Remove_Blanks(work);  // keeps the field's length
      field += ", 0.0";
      text = std::string(tavelox::textio::trim_right(field)).substr(0, 40);
    }
    s.MSym_Op_Text[static_cast<std::size_t>(i)][0] = text;
  }
}

Induced_Moment_State& Induced_Moments_State() noexcept {
  static Induced_Moment_State state;
  return state;
}

void Calc_Induced_Moments(const tavelox::cell::Cell_Type& cell, const tavelox::symmetry::SpaceGroup_Type& spg,
                          float field, const Vec3<float>& direction, tavelox::atoms::MAtom_List_Type& atoms,
                          std::ostream* out) {
  Induced_Moment_State& st = Induced_Moments_State();
  const float norm = tavelox::small_geometry::Matrix_Vector_Norm(cell.Cr_Orth_cel, direction);
  // A null direction gives no field (and no moments) instead of a division by zero.
  for (std::size_t i = 0; i < 3; ++i) st.field[i] = norm > 0.0f ? field * direction[i] / norm : 0.0f;
  if (out != nullptr) {
    *out << " => Applied Magnetic Field: ";
    for (float v : st.field) *out << tavelox::textio::fmt_f(v, 8, 4);
    *out << '\n';
  }
  int counter = 1;
  const int n = std::min<int>(atoms.Natoms, static_cast<int>(atoms.Atom.size()));
  for (int i = 0; i < n; ++i) {
    tavelox::atoms::MAtom_Type& a = atoms.Atom[static_cast<std::size_t>(i)];
    // Every atom starts from its own codes and multipliers.
    st.codes = {1, 2, 3, 4, 5, 6};
    st.multipliers = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    tavelox::atoms::Get_Aniso_Symmetry_Codes(a.X, a.Chi, spg, counter, st.codes, st.multipliers);
    const auto& c = a.Chi;
    st.tensor = {{{c[0], c[3], c[4]}, {c[3], c[1], c[5]}, {c[4], c[5], c[2]}}};
    for (std::size_t r = 0; r < 3; ++r) {
      float m = 0.0f;
      for (std::size_t k = 0; k < 3; ++k) m += st.tensor[r][k] * st.field[k];
      // Components per unit axis, as the magnetic block reader stores moments.
      a.SkR[r][0] = m * cell.Cell_Lengths[r];
      a.SkI[r][0] = 0.0f;
    }
    if (out != nullptr) {
      *out << " Atom # " << tavelox::textio::fmt_i(i + 1, 3) << " Chi      values: ";
      for (float v : c) *out << tavelox::textio::fmt_f(v, 8, 4);
      *out << "\n            Chi constraints: ";
      for (int v : st.codes) *out << tavelox::textio::fmt_i(v, 4);
      for (float v : st.multipliers) *out << tavelox::textio::fmt_f(v, 6, 2);
      *out << "\n            Induced  Moment: ";
      for (std::size_t r = 0; r < 3; ++r) *out << tavelox::textio::fmt_f(a.SkR[r][0], 8, 4);
      *out << '\n';
    }
  }
}

std::array<std::complex<float>, 3> Apply_Magnetic_Operator_Complex(const MRur_Ivaz_Odav& op,
                                                                    const std::array<std::complex<float>, 3>& v) {
  const std::complex<double> phase = std::exp(std::complex<double>(0.0, 2.0 * std::numbers::pi * op.Phas));
  std::array<std::complex<float>, 3> w{};
  for (std::size_t i = 0; i < 3; ++i) {
    std::complex<double> s = 0.0;
    for (std::size_t j = 0; j < 3; ++j) s += static_cast<double>(op.Rot[i][j]) * std::complex<double>(v[j]);
    w[i] = std::complex<float>(s * phase);
  }
  return w;
}

}  // namespace tools::magnetic_cif
