// Fixed-layout reports of free atoms, molecules and molecular crystals. Every
// line goes through the formatted-text layer; reals in F edit descriptors, so
// a value too wide for its field prints asterisks. No error state is touched.
#include <algorithm>
#include <cstddef>
#include <numbers>
#include <string_view>

#include "crystal/cell.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "spacegroups/symmetry_build.h"
#include "structure_io/structure_io_molecules.h"

namespace tavelox::structure_io {

namespace {

using textio::Format;

// A caller that names no unit gets the report on standard output.
int unit_of(std::optional<int> Unit) noexcept { return Unit.value_or(textio::kStdOut); }

void line(int unit, std::string_view text) { textio::write_record(unit, text); }

// Folds ASCII letters only and passes other characters through, so the result does not depend on
// the locale.
char upper(char c) noexcept { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Number of atoms the report can index in all nine per-atom vectors it prints from: the smallest
// of N_Atoms and their sizes. With N_Atoms 5 and an Atom_Biso of 3 entries it gives 3. A vector
// newly printed by Write_Molecule_Report must join this list, or its index may run past the end.
std::size_t atoms_held(const Molecule_Type& m) noexcept {
  // Tested before the cast, since a negative count turned into size_t would become a huge one.
  if (m.N_Atoms <= 0) return 0;
  std::size_t n = static_cast<std::size_t>(m.N_Atoms);
  for (std::size_t s :
       {m.Atom_Label.size(), m.Atom_Symbol.size(), m.Atom_Coor.size(), m.Conn.size(), m.Atom_Biso.size(),
        m.Atom_Occ.size(), m.Atom_Coor_Mult.size(), m.Atom_Biso_Mult.size(), m.Atom_Occ_Mult.size()})
    n = std::min(n, s);
  return n;
}

// Either case of the letter is accepted; a kind outside C, F, S and Z is reported as unknown
// rather than refused.
std::string_view description_of(char kind) noexcept {
  switch (upper(kind)) {
    case 'C': return "            Type of Molecular description: CARTESIAN COORDINATES";
    case 'F': return "            Type of Molecular description: FRACTIONAL COORDINATES";
    case 'S': return "            Type of Molecular description: SPHERICAL COORDINATES";
    case 'Z': return "            Type of Molecular description: Z-MATRIX";
    default: return "            Type of Molecular description: UNKNOWN ";
  }
}

// Column heading for the atom table. The crystal form adds Biso and Occ, so in_crystal must be the
// same flag that later picks between the two row formats.
std::string_view head_of(char kind, bool in_crystal) noexcept {
  switch (upper(kind)) {
    case 'C':
      return in_crystal ? "Atom    Type        XC          YC          ZC    N1  N2  N3      Biso        Occ "
                        : "Atom    Type        XC          YC          ZC    N1  N2  N3 ";
    case 'F':
      return in_crystal ? "Atom    Type        X           Y           Z     N1  N2  N3      Biso        Occ "
                        : "Atom    Type        X           Y           Z     N1  N2  N3 ";
    case 'S':
      return in_crystal ? "Atom    Type    distance      Theta       Phi     N1  N2  N3      Biso        Occ "
                        : "Atom    Type    distance      Theta       Phi     N1  N2  N3 ";
    case 'Z':
      return in_crystal ? "Atom    Type    distance  Bond-Angle Torsion-Ang  N1  N2  N3      Biso        Occ "
                        : "Atom    Type    distance  Bond-Angle Torsion-Ang  N1  N2  N3 ";
    default:
      return in_crystal ? "Atom    Type      Coor1       Coor2       Coor3   N1  N2  N3      Biso        Occ "
                        : "Atom    Type      Coor1       Coor2       Coor3   N1  N2  N3 ";
  }
}

// Prints one symmetric tensor, or its codes, in stored order, which the callers' lead texts give
// as 11, 22, 33, 12, 13, 23.
void write_six(int unit, const Format& f, std::string_view lead, const std::array<float, 6>& v) {
  textio::write(unit, f, {lead, v[0], v[1], v[2], v[3], v[4], v[5]});
}

}  // namespace

// The count line shows N as the caller gave it, while the table stops at the atoms really held: N
// = 10 with 4 atoms in Atm prints 10 and then four rows.
void Write_Free_Atoms(std::span<const Atom_Type> Atm, int N, std::optional<int> Unit) {
  // Static formats are parsed once, on the first call, and reused by later ones.
  static const Format kCount = Format::parse("(a,i4)");
  static const Format kAtom = Format::parse("(t5,a,t16,a,t21,5f11.4)");
  const int unit = unit_of(Unit);
  line(unit, " ");
  textio::write(unit, kCount, {" => Number of Free Atoms: ", N});
  line(unit, " ");
  line(unit,
       "    "
       " Atom      Chem        x/a        y/b        z/c       Occ     Biso");
  line(unit,
       "    "
       "====================================================================");
  const std::size_t n = N > 0 ? std::min(static_cast<std::size_t>(N), Atm.size()) : 0;
  for (std::size_t k = 0; k < n; ++k) {
    const Atom_Type& a = Atm[k];
    // Occ comes before Biso here, as in the heading above; the molecule table uses the opposite
    // order.
    textio::write(unit, kAtom, {a.Lab.view(), a.Chem_Symb.view(), a.X[0], a.X[1], a.X[2], a.Occ, a.Biso});
  }
}

// Prints the name, kind and count, then the placement in the crystal if there is one, the atom
// table, the centre for kinds where it has a meaning, and last the Euler matrix. The molecule is
// only read, and nothing is recomputed from its angles.
void Write_Molecule_Report(const Molecule_Type& Mol, std::optional<int> Unit) {
  static const Format kName = Format::parse("(a,a)");
  static const Format kCount = Format::parse("(a,i3)");
  static const Format kThree = Format::parse("(a,3f11.5)");
  static const Format kSix = Format::parse("(a,6f11.5)");
  static const Format kAngles = Format::parse("(a,3f11.5,a,3f9.5,a)");
  static const Format kScrew = Format::parse("(a,3f11.5,5x,3f11.5)");
  static const Format kHead = Format::parse("(t29,a)");
  static const Format kAtomFree = Format::parse("(t29,a,2x,a,3f12.5,3i4)");
  static const Format kAtomCrystal = Format::parse("(t29,a,2x,a,3f12.5,3i4,2f12.5)");
  // The 12x spans the three i4 connectivity fields of an atom row, so the last two codes keep the
  // same distance from the coordinate codes as Biso and Occ have from the coordinates.
  static const Format kCodes = Format::parse("(t41,3f12.5,12x,2f12.5)");
  static const Format kCentre = Format::parse("(a,a,a,3f10.5)");
  static const Format kMatrix = Format::parse("(t29,3f10.5)");
  constexpr std::string_view kCodesLead = "                         Refinement codes: ";

  const int unit = unit_of(Unit);
  const char kind = Mol.Coordinates_Type[0];
  const std::string_view name = Mol.Molecule_Name.trimmed();
  line(unit, "");
  line(unit, "");
  textio::write(unit, kName, {" =>  MOLECULE of name :  ", name});
  line(unit, description_of(kind));
  textio::write(unit, kCount, {"                          Number of atoms: ", Mol.N_Atoms});

  // Centre, orientation and TLS tensors describe a molecule placed in a cell, so a free molecule
  // goes straight to its atom table.
  if (Mol.In_Crystal) {
    textio::write(unit, kThree,
                  {"         Fractional coordinates of centre: ", Mol.XCentre[0], Mol.XCentre[1], Mol.XCentre[2]});
    textio::write(unit, kThree, {kCodesLead, Mol.XCentre_Mult[0], Mol.XCentre_Mult[1], Mol.XCentre_Mult[2]});
    // Every type but 'E' is labelled polar, in line with read_extended, which turns any other
    // letter into "P".
    const std::string_view lead = Mol.TypeAngles[0] == 'E' ? "   Orientation EULER angles (alp,bet,gam): "
                                                           : "   Orientation POLAR angles (PHI,THE,CHI): ";
    constexpr double kRad = std::numbers::pi / 180.0;
    // Orient is held in degrees; the radians are worked out for printing only, so 90 shows as
    // 1.57080.
    textio::write(unit, kAngles,
                  {lead, Mol.Orient[0], Mol.Orient[1], Mol.Orient[2], " (radians:", Mol.Orient[0] * kRad,
                   Mol.Orient[1] * kRad, Mol.Orient[2] * kRad, ")"});
    textio::write(unit, kThree, {kCodesLead, Mol.Orient_Mult[0], Mol.Orient_Mult[1], Mol.Orient_Mult[2]});
    // Each tensor letter counts only in its own place of TypeThermal: "TL" prints T and L, whereas
    // "LS" prints no tensor, as its letters stand one place too early.
    if (Mol.TypeThermal[0] == 'T') {
      write_six(unit, kSix, "       T-tensor (T11,T22,T33,T12,T13,T23): ", Mol.T_TLS);
      write_six(unit, kSix, kCodesLead, Mol.T_TLS_Mult);
    }
    if (Mol.TypeThermal[1] == 'L') {
      write_six(unit, kSix, "       L-tensor (L11,L22,L33,L12,L13,L23): ", Mol.L_TLS);
      write_six(unit, kSix, kCodesLead, Mol.L_TLS_Mult);
    }
    // S is a full 3 by 3 matrix, so it goes out by rows, with the three values on the left and
    // their codes on the right of the same line. The codes label in the second lead applies to the
    // right half of all three lines.
    if (Mol.TypeThermal[2] == 'S') {
      constexpr std::array<std::string_view, 3> kLeads = {
          "       S-tensor             (S11,S12,S13): ", "     + Refinement codes     (S21,S22,S23): ",
          "                            (S31,S32,S33): "};
      for (std::size_t i = 0; i < 3; ++i) {
        const auto& s = Mol.S_TLS[i];
        const auto& m = Mol.S_TLS_Mult[i];
        textio::write(unit, kScrew, {kLeads[i], s[0], s[1], s[2], m[0], m[1], m[2]});
      }
    }
  }
  textio::write(unit, kHead, {head_of(kind, Mol.In_Crystal)});

  // The centre leaves out dummy atoms (DU) of a free molecule and zero
  // scatterers (ZE) of one in a crystal, yet divides by every atom.
  const std::string_view skipped = Mol.In_Crystal ? "ZE" : "DU";
  Vec3<float> sum{};
  const std::size_t n = atoms_held(Mol);
  for (std::size_t a = 0; a < n; ++a) {
    const auto& x = Mol.Atom_Coor[a];
    const auto& c = Mol.Conn[a];
    if (Mol.In_Crystal) {
      textio::write(unit, kAtomCrystal,
                    {Mol.Atom_Label[a].view(), Mol.Atom_Symbol[a].view(), x[0], x[1], x[2], c[0], c[1], c[2],
                     Mol.Atom_Biso[a], Mol.Atom_Occ[a]});
      const auto& xm = Mol.Atom_Coor_Mult[a];
      const float bm = Mol.Atom_Biso_Mult[a];
      const float om = Mol.Atom_Occ_Mult[a];
      // A codes line follows an atom only if one of its five codes differs from zero by more than
      // 1.0e-5. Atoms read without VARY have all codes at zero and so take a single line.
      const bool coded = std::abs(xm[0]) > 1.0e-5f || std::abs(xm[1]) > 1.0e-5f || std::abs(xm[2]) > 1.0e-5f ||
                         std::abs(bm) > 1.0e-5f || std::abs(om) > 1.0e-5f;
      if (coded) textio::write(unit, kCodes, {xm[0], xm[1], xm[2], bm, om});
    } else {
      textio::write(unit, kAtomFree,
                    {Mol.Atom_Label[a].view(), Mol.Atom_Symbol[a].view(), x[0], x[1], x[2], c[0], c[1], c[2]});
    }
    if (!(Mol.Atom_Symbol[a] == skipped))
      for (std::size_t r = 0; r < 3; ++r) sum[r] += x[r];
  }

  const char k = kind;
  // Averaging is meaningful for Cartesian or fractional coordinates only; distances and angles of
  // the S and Z kinds do not add up to a point, so no centre is printed for them.
  if (k == 'C' || k == 'c' || k == 'F' || k == 'f') {
    // A molecule without atoms has no centre to divide out: it shows zeros.
    Vec3<float> centre{};
    // Example for a free molecule with x at 0 and 3 and a DU atom at 9: the sum is 3, N_Atoms is
    // 3, and the centre shows 1.
    if (Mol.N_Atoms > 0)
      for (std::size_t r = 0; r < 3; ++r) centre[r] = sum[r] / static_cast<float>(Mol.N_Atoms);
    line(unit, "");
    line(unit, "");
    textio::write(unit, kCentre,
                  {"  => Geometrical centre of molecule ( ", name, " ):", centre[0], centre[1], centre[2]});
  }
  line(unit, "");
  // The format has just two text fields, so the closing bracket is joined to the name.
  textio::write(unit, kName, {"  => Euler Matrix of molecule ( ", std::string(name) + " ):"});
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& e = Mol.Euler_Matrix[i];
    textio::write(unit, kMatrix, {e[0], e[1], e[2]});
  }
}

// The unit is resolved once and handed on to each part, so the cell, space group, free atoms and
// molecules land in the same place and in that order.
void Write_MolCrystal_Report(const Molecular_Crystal_Type& Molcrys, std::optional<int> Unit) {
  const int unit = unit_of(Unit);
  line(unit, "");
  line(unit, "");
  line(unit, "      Molecular Crystal Information  ");
  line(unit, "      ----------------------------- ");
  line(unit, " ");
  cell::Write_Cell_Metrics(Molcrys.Cell, unit);
  line(unit, " ");
  line(unit, " ");
  symmetry::Write_SpaceGroup_Info(Molcrys.SpG, unit);
  line(unit, " ");
  // Without free atoms the whole section is left out, heading included. N_Free is passed on
  // unclamped because Write_Free_Atoms limits it to the atoms present.
  if (Molcrys.N_Free > 0) {
    line(unit, " ");
    Write_Free_Atoms(Molcrys.Atm, Molcrys.N_Free, unit);
    line(unit, " ");
  }
  // Limits the loop to molecules really stored; a zero or negative N_Mol prints none.
  const std::size_t n_mol =
      Molcrys.N_Mol > 0 ? std::min(static_cast<std::size_t>(Molcrys.N_Mol), Molcrys.Mol.size()) : 0;
  for (std::size_t m = 0; m < n_mol; ++m) {
    line(unit, " ");
    Write_Molecule_Report(Molcrys.Mol[m], unit);
    line(unit, " ");
  }
}

}  // namespace tavelox::structure_io
