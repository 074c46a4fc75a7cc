// Molecules and molecular crystals as atom lists (through the coordinate
// conversions of the molecules module, on work copies), chemical formulae and
// weights from the element table, and single-atom Z-matrix geometry. Errors:
// Molecules_Error / Molecules_Error_Text, never cleared here.
#include <algorithm>
#include <cmath>
#include <string>

#include "crystal/geometry.h"
#include "foundations/maths_state.h"
#include "foundations/small_geometry_vectors.h"
#include "foundations/textio_format.h"
#include "molecules/molecules_conversions.h"
#include "scattering/chemtables.h"
#include "structure_io/structure_io_molecules.h"

namespace tavelox::structure_io {

namespace {

// Flattens molecules and molecular crystals into atom lists, sums chemical formulae and places or
// measures single atoms by distance, angle and torsion. A molecule is copied, its copy converted
// in place to the wanted coordinate kind, then written out atom by atom; the Step result tells the
// caller whether a conversion ran, was not applicable or lacked a cell. Crystals reuse that path
// for each molecule after their free atoms. The formula routines share one counter class, which
// holds the global element table for its lifetime.
enum class Step { None, NeedsCell, Done };

// Runs the conversion from W's kind to the wanted one in place. Returns
// NeedsCell when it needs the cell and none was given.
Step convert(Molecule_Type& W, char wanted, const Cell_Type* cell) {
  using namespace molecules;
  // Kept in a local because a conversion may change the kind stored in W, while the tests below
  // must go on seeing the starting one.
  const char have = W.Coordinates_Type[0];
  // None covers both coordinates already of the wanted kind and letters with no conversion; the
  // caller then lists the coordinates as they stand.
  if (wanted == have) return Step::None;
  switch (wanted) {
    case 'C':
      switch (have) {
        case 'F':
          if (cell == nullptr) return Step::NeedsCell;
          Fractional_to_Cartesian(W, *cell);
          return Step::Done;
        case 'S': Spherical_to_Cartesian(W); return Step::Done;
        case 'Z': Zmatrix_to_Cartesian(W); return Step::Done;
        default: return Step::None;
      }
    case 'F':
      // An unknown starting kind is sorted out before the cell test, so it gives None rather than
      // a demand for a cell.
      if (have != 'C' && have != 'S' && have != 'Z') return Step::None;
      if (cell == nullptr) return Step::NeedsCell;
      if (have == 'C') Cartesian_to_Fractional(W, *cell);
      if (have == 'S') Spherical_to_Fractional(W, *cell);
      if (have == 'Z') Zmatrix_to_Fractional(W, *cell);
      return Step::Done;
    case 'S':
      switch (have) {
        case 'C': Cartesian_to_Spherical(W); return Step::Done;
        case 'F':
          if (cell == nullptr) return Step::NeedsCell;
          Fractional_to_Spherical(W, *cell);
          return Step::Done;
        case 'Z': Zmatrix_to_Spherical(W); return Step::Done;
        default: return Step::None;
      }
    case 'Z':
      switch (have) {
        // The cell is handed on as a pointer that may be null; only a fractional start makes it
        // compulsory here.
        case 'C': Cartesian_to_Zmatrix(W, cell); return Step::Done;
        case 'F':
          if (cell == nullptr) return Step::NeedsCell;
          Fractional_to_Zmatrix(W, *cell);
          return Step::Done;
        case 'S': Spherical_to_Zmatrix(W, cell); return Step::Done;
        default: return Step::None;
      }
    default: return Step::None;
  }
}

std::string chem_of(std::string_view label) {
  std::string s(2, ' ');
  chemtables::Chem_Symbol_From_Label(label, s);
  return s;
}

// Counts per element table entry, then the formula text and weight.
class Formula_Builder {
 public:
  // The table is global, so builders must not overlap in lifetime: the first one destroyed would
  // release it under the other. Copying is deleted for the same reason.
  Formula_Builder() { chemtables::Fill_Element_Table(); }
  ~Formula_Builder() { chemtables::Free_Element_Table(); }
  Formula_Builder(const Formula_Builder&) = delete;
  Formula_Builder& operator=(const Formula_Builder&) = delete;

  // Matches on two upper-case, blank-padded characters: "Fe" is sought as "FE" and "C" as "C" with
  // a blank. A symbol absent from the table is passed over and adds neither text nor weight.
  void add(std::string_view symbol) {
    std::array<char, 2> s{' ', ' '};
    for (std::size_t k = 0; k < 2 && k < symbol.size(); ++k) {
      const char c = symbol[k];
      s[k] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    const auto& table = chemtables::Element_Table;
    // Bounded by the table as filled and by the size of counts_, so e is valid in both.
    const std::size_t n = std::min<std::size_t>(table.size(), chemtables::kElementTableSize);
    for (std::size_t e = 0; e < n; ++e)
      if (table[e].Symbol[0] == s[0] && table[e].Symbol[1] == s[1]) {
        ++counts_[e];
        return;
      }
  }

  // Must run while the builder is alive, as it reads symbols and weights from the table. Two C and
  // one Fe give "C2Fe1" and twice the weight of C plus that of Fe.
  void finish(std::string& Formula, float* Weight) const {
    std::string text;
    float weight = 0.0f;
    const auto& table = chemtables::Element_Table;
    for (std::size_t e = 0; e < counts_.size() && e < table.size(); ++e) {
      if (counts_[e] <= 0) continue;
      std::string sym(table[e].Symbol.trimmed());
      if (sym.size() > 1 && sym[1] >= 'A' && sym[1] <= 'Z') sym[1] = static_cast<char>(sym[1] - 'A' + 'a');
      text += sym;
      text += textio::fmt_i(counts_[e], 0);
      weight += static_cast<float>(counts_[e]) * table[e].Atomic_Weight;
    }
    store(Formula, text);
    if (Weight != nullptr) *Weight = weight;
  }

  // The incoming size of Formula acts as a field width: "C2Fe1" becomes "C2F" in a string of size
  // 3. A string reused from an earlier call therefore keeps the width of the earlier text unless
  // it is emptied first.
  static void store(std::string& Formula, std::string_view text) {
    if (Formula.empty())
      Formula.assign(text);
    else
      Formula = textio::padded(text, Formula.size());
  }

 private:
  std::array<int, chemtables::kElementTableSize> counts_{};
};

// Goes through store so that a fixed-width Formula is blanked at its own size instead of being
// shortened to nothing.
void empty_formula(std::string& Formula, float* Weight) {
  Formula_Builder::store(Formula, "");
  if (Weight != nullptr) *Weight = 0.0f;
}

}  // namespace

void Molecule_To_Atom_List(const Molecule_Type& Mol, Atom_List_Type& List, std::optional<std::string_view> Type,
                           const Cell_Type* Cell) {
  // Emptied before any test, so each early return below leaves an empty list.
  List = {};
  if (Mol.N_Atoms < 1) return;
  // A record whose arrays do not hold its atoms is refused, not half listed.
  if (!molecule_record::Atom_Arrays_Consistent(Mol)) {
    set_error(Molecules_Error, Molecules_Error_Text,
              "Error in Molecule_To_Atom_List: the atom arrays do not hold N_Atoms atoms");
    return;
  }
  char wanted = 'F';
  if (Type) {
    const std::string_view t = textio::trim_left(*Type);
    // A blank Type becomes ' ', for which convert does nothing, unlike an absent Type, which means
    // fractional.
    wanted = t.empty() ? ' ' : t[0];
  }
  // The conversions work in place and Mol is const, so they run on this copy.
  Molecule_Type W = Mol;
  const Step step = convert(W, wanted, Cell);
  if (step == Step::NeedsCell) {
    set_error(Molecules_Error, Molecules_Error_Text, "You need the Cell_Type on this routine");
    return;
  }
  // The flag is consulted only after a conversion has run; without one, an error left from earlier
  // does not stop the listing.
  if (step == Step::Done && Molecules_Error) return;
  // A conversion keeps the atom count; an inconsistent result is not listed.
  if (!molecule_record::Atom_Arrays_Consistent(W) || W.N_Atoms != Mol.N_Atoms) {
    set_error(Molecules_Error, Molecules_Error_Text,
              "Error in Molecule_To_Atom_List: the conversion changed the number of atoms");
    return;
  }

  atoms::Allocate_Atom_List(W.N_Atoms, List);
  // The arrays of W are indexed without further checks here; the consistency test above is what
  // allows it.
  for (std::size_t i = 0; i < List.Atom.size(); ++i) {
    Atom_Type& a = List.Atom[i];
    a.Lab = W.Atom_Label[i].view();
    a.Sfac_Symb = W.Atom_Symbol[i].view();
    a.Chem_Symb = chem_of(W.Atom_Symbol[i].view());
    a.Active = true;
    a.Z = W.Atom_Species[i];
    // No space group is consulted, so the multiplicity is a plain 1 and not a site multiplicity.
    a.Mult = 1;
    a.X = W.Atom_Coor[i];
    a.X_Std = {};
    a.X_Mult = W.Atom_Coor_Mult[i];
    a.X_Code = W.Atom_Coor_Code[i];
    a.Occ = W.Atom_Occ[i];
    a.Occ_Std = 0.0f;
    a.Occ_Mult = W.Atom_Occ_Mult[i];
    a.Occ_Code = W.Atom_Occ_Code[i];
    a.Biso = W.Atom_Biso[i];
    a.Biso_Std = 0.0f;
    a.Biso_Mult = W.Atom_Biso_Mult[i];
    a.Biso_Code = W.Atom_Biso_Code[i];
    // Thermal motion is carried by Biso alone; the U fields below are cleared to agree with that.
    a.Utype = "none";
    a.ThType = "isotr";
    a.U = {};
    a.U_Std = {};
    a.U_Equiv = 0.0f;
    a.U_Mult = {};
    a.U_Code = {};
    a.Charge = 0.0f;
    a.Moment = 0.0f;
    a.Ind_Aux = {};
    a.NVar = 0;
    a.Var_Free = {};
    a.Var_Free_Mult = {};
    a.Var_Free_Code = {};
  }
}

void MolCrystal_To_Atom_List(const Molecular_Crystal_Type& Molcrys, Atom_List_Type& List) {
  List = {};
  // Negative counts become 0 and counts beyond the vector are cut to its size, here and for the
  // molecules.
  const std::size_t n_free =
      Molcrys.N_Free > 0 ? std::min(static_cast<std::size_t>(Molcrys.N_Free), Molcrys.Atm.size()) : 0;
  const std::size_t n_mol =
      Molcrys.N_Mol > 0 ? std::min(static_cast<std::size_t>(Molcrys.N_Mol), Molcrys.Mol.size()) : 0;
  // Sizing and filling must use this same test, or the list would have the wrong length. With 2
  // free atoms and molecules of 3 and 4 atoms, the second outside the crystal, the count is 5.
  auto listed = [](const Molecule_Type& m) { return m.N_Atoms > 0 && m.In_Crystal; };
  long long count = static_cast<long long>(n_free);
  for (std::size_t m = 0; m < n_mol; ++m)
    if (listed(Molcrys.Mol[m])) count += Molcrys.Mol[m].N_Atoms;
  if (count == 0) return;
  atoms::Allocate_Atom_List(static_cast<int>(count), List);
  // Free atoms are copied as they stand, without a coordinate conversion.
  std::copy_n(Molcrys.Atm.begin(), n_free, List.Atom.begin());
  std::size_t placed = n_free;
  Atom_List_Type work;
  for (std::size_t m = 0; m < n_mol; ++m) {
    if (!listed(Molcrys.Mol[m])) continue;
    Molecule_To_Atom_List(Molcrys.Mol[m], work, "F", &Molcrys.Cell);
    // An error set before the call also ends the loop at the first listed molecule, so callers
    // should clear the state beforehand. Entries from placed onward then stay as allocated.
    if (Molecules_Error) break;
    for (const Atom_Type& a : work.Atom)
      if (placed < List.Atom.size()) List.Atom[placed++] = a;
    work = {};
  }
}

void Get_Formula_Atom_List(const Atom_List_Type& List, std::string& Formula, float* Weight) {
  const std::size_t n = List.Num_Atoms > 0 ? std::min(static_cast<std::size_t>(List.Num_Atoms), List.Atom.size()) : 0;
  // Leaves before a builder exists, so the element table is not filled for an empty list.
  if (n == 0) return empty_formula(Formula, Weight);
  Formula_Builder b;
  // Each atom counts as one; Mult and Occ play no part in formula or weight.
  for (std::size_t k = 0; k < n; ++k) b.add(List.Atom[k].Chem_Symb.view());
  b.finish(Formula, Weight);
}

void Get_Formula_MolCrystal(const Molecular_Crystal_Type& Molcrys, std::string& Formula, float* Weight) {
  if (Molcrys.N_Free < 1 && Molcrys.N_Mol < 1) return empty_formula(Formula, Weight);
  Formula_Builder b;
  const std::size_t n_free =
      Molcrys.N_Free > 0 ? std::min(static_cast<std::size_t>(Molcrys.N_Free), Molcrys.Atm.size()) : 0;
  for (std::size_t k = 0; k < n_free; ++k) b.add(Molcrys.Atm[k].Chem_Symb.view());
  const std::size_t n_mol =
      Molcrys.N_Mol > 0 ? std::min(static_cast<std::size_t>(Molcrys.N_Mol), Molcrys.Mol.size()) : 0;
  // In_Crystal is not tested here, so the count covers molecules that MolCrystal_To_Atom_List
  // would leave out.
  for (std::size_t m = 0; m < n_mol; ++m) {
    const Molecule_Type& mol = Molcrys.Mol[m];
    const std::size_t n = mol.N_Atoms > 0 ? std::min(static_cast<std::size_t>(mol.N_Atoms), mol.Atom_Symbol.size()) : 0;
    for (std::size_t a = 0; a < n; ++a) b.add(mol.Atom_Symbol[a].view().substr(0, 2));
  }
  b.finish(Formula, Weight);
}

void Get_Formula_Molecule(const Molecule_Type& Mol, std::string& Formula, float* Weight) {
  const std::size_t n = Mol.N_Atoms > 0 ? std::min(static_cast<std::size_t>(Mol.N_Atoms), Mol.Atom_Symbol.size()) : 0;
  if (n == 0) return empty_formula(Formula, Weight);
  Formula_Builder b;
  // The stored atom symbol is first reduced to a chemical symbol, since the builder matches
  // element symbols only.
  for (std::size_t a = 0; a < n; ++a) b.add(chem_of(Mol.Atom_Symbol[a].view()));
  b.finish(Formula, Weight);
}

void Zmatrix_Atom_To_Cartesian(float Dist, float Ang, float Tor, Vec3<float>& Cn, const Vec3<float>& Ca,
                               const Vec3<float>& Cb, const Vec3<float>& Cc) {
  using small_geometry::Vector_Product_sp;
  // The sines taken directly (a root of the difference 1 - c^2 - ct^2 s^2
  // lost half the digits near torsions of 0 and 180 degrees).
  const float c = maths::Cos_Deg_sp(Ang);
  // The absolute value keeps s from going negative, so the side on which the atom falls is decided
  // by the torsion alone.
  const float s = std::abs(maths::Sin_Deg_sp(Ang));
  const float p1 = Dist * c;
  const float p2 = Dist * s * maths::Cos_Deg_sp(Tor);
  const float p3 = Dist * s * maths::Sin_Deg_sp(Tor);
  // Divides by the length unchecked: Ca, Cb and Cc must be distinct and not on one line, otherwise
  // the axes and Cn are not finite.
  auto unit = [](const Vec3<float>& v) {
    const float n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return Vec3<float>{v[0] / n, v[1] / n, v[2] / n};
  };
  const Vec3<float> ab{Cb[0] - Ca[0], Cb[1] - Ca[1], Cb[2] - Ca[2]};
  const Vec3<float> bc{Cc[0] - Cb[0], Cc[1] - Cb[1], Cc[2] - Cb[2]};
  // Axes centred on Ca: e1 points to Cb, e3 is normal to the plane of the three points and e2 lies
  // in it on the side of Cc. For Ca (0,0,0), Cb (1,0,0), Cc (1,1,0), distance 2 and angle 90,
  // torsion 0 gives (0,2,0) and torsion 90 gives (0,0,2).
  const Vec3<float> e1 = unit(ab);
  const Vec3<float> e3 = unit(Vector_Product_sp(ab, bc));
  // Needs no scaling, being the product of two perpendicular unit vectors.
  const Vec3<float> e2 = Vector_Product_sp(e3, e1);
  for (std::size_t r = 0; r < 3; ++r) Cn[r] = Ca[r] + p1 * e1[r] + p2 * e2[r] + p3 * e3[r];
}

void Cartesian_Atom_To_Zmatrix(float& Dist, float& Ang, float& Tor, const Vec3<float>& Cn, const Vec3<float>& Ca,
                               const Vec3<float>& Cb, const Vec3<float>& Cc) {
  const Vec3<float> u{Cn[0] - Ca[0], Cn[1] - Ca[1], Cn[2] - Ca[2]};
  const Vec3<float> v{Cb[0] - Ca[0], Cb[1] - Ca[1], Cb[2] - Ca[2]};
  const float nu = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  const float nv = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  Dist = nu;
  // The angle at Ca between the directions to Cn and Cb; Cn and Cb must both differ from Ca, as
  // their distances are divisors.
  Ang = maths::ArcCos_Deg_sp((u[0] * v[0] + u[1] * v[1] + u[2] * v[2]) / nu / nv);
  Tor = geometry::Torsion_Angle_4Points(Cn, Ca, Cb, Cc);
  // Both signs describe the same torsion, and rounding could yield either; -179.9995 is reported
  // as 180.
  if (std::abs(Tor + 180.0f) <= 0.001f) Tor = 180.0f;
}

}  // namespace tavelox::structure_io
