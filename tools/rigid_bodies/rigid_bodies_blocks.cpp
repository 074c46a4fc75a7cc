// The rigid-body blocks of the .tvmf file: spherical, Cartesian and Z-matrix
// internal coordinates in the control file's 86-column layout. Every code is
// written 0.00 for the user to edit after pasting; a value too wide for its
// field prints as asterisks, as the control-file reader expects of it.
#include <string>
#include <vector>

#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "tools/rigid_bodies/rigid_bodies.h"

namespace tools::rigid_bodies {

namespace {

namespace tx = tavelox::textio;

std::string codes(int indent, int count) {
  std::string l(static_cast<std::size_t>(indent), ' ');
  for (int i = 0; i < count; ++i) tx::put_f(l, 0.0f, 9, 2);
  return l;
}

// Fractional position of each atom of form: the atom of frac with the same
// label (a Z-matrix built from a Cartesian molecule may list the atoms in
// another order), else the atom of the same number.
std::vector<Vec3<float>> fractional_positions(const Molecule_Type& form, const Molecule_Type& frac) {
  std::vector<Vec3<float>> x(static_cast<std::size_t>(form.N_Atoms));
  for (std::size_t i = 0; i < x.size(); ++i) {
    std::size_t found = i;
    int matches = 0;
    for (std::size_t j = 0; j < frac.Atom_Label.size(); ++j)
      if (frac.Atom_Label[j] == form.Atom_Label[i]) {
        if (matches == 0) found = j;
        ++matches;
      }
    if (matches != 1) found = i;
    x[i] = found < frac.Atom_Coor.size() ? frac.Atom_Coor[found] : Vec3<float>{};
  }
  return x;
}

}  // namespace

std::vector<std::string> rigid_body_block_lines(const Molecule_Type& form, const Molecule_Type& frac, int kind) {
  std::vector<std::string> out;
  const bool zmatrix = kind == 3;
  out.emplace_back("!Atom Typ       x        y        z         B      Occ       P6     THETA     PHI  Spc");
  out.emplace_back(zmatrix ? "!   dist   Bond-ang  Torsion-ang  X0       Y0       Z0      CHI    Connectiv DEG  KIND"
                           : "!  r/xc/rho the/yc/phi phi/zc/z   X0       Y0       Z0      CHI    P16:SAT   DEG  KIND");
  const std::vector<Vec3<float>> x = fractional_positions(form, frac);
  for (std::size_t i = 0; i < static_cast<std::size_t>(form.N_Atoms); ++i) {
    std::string l1;
    tx::put_a(l1, form.Atom_Label[i].view(), 4);
    l1 += ' ';
    tx::put_a(l1, form.Atom_Symbol[i].view(), 4);
    l1 += "  ";
    for (float v : x[i]) tx::put_f(l1, v, 9, 5);
    tx::put_f(l1, form.Atom_Biso[i], 9, 5);
    tx::put_f(l1, form.Atom_Occ[i], 9, 5);
    const Vec3<float>& c = form.Atom_Coor[i];
    if (i == 0) {
      tx::put_f(l1, zmatrix ? 4.0f : 1.0f, 9, 5);
      tx::put_f(l1, form.Orient[1], 9, 3);
      tx::put_f(l1, form.Orient[0], 9, 3);
      tx::put_i(l1, 0, 3);
      out.push_back(l1);
      out.push_back(codes(11, 8));
      std::string l3 = "  ";
      tx::put_f(l3, c[0], 9, 5);
      tx::put_f(l3, c[1], 9, 3);
      tx::put_f(l3, c[2], 9, 3);
      for (float v : form.XCentre) tx::put_f(l3, v, 9, 5);
      tx::put_f(l3, form.Orient[2], 9, 3);
      tx::put_f(l3, 0.0f, 9, 3);
      tx::put_i(l3, 1, 6);
      tx::put_i(l3, kind, 6);
      out.push_back(l3);
      out.push_back(codes(2, 7));
      continue;
    }
    if (zmatrix) {
      l1 += std::string(8, ' ');
      for (int n : form.Conn[i]) tx::put_i(l1, n, 4);
      l1 += std::string(7, ' ');
    } else {
      l1 += std::string(20, ' ') + " 0 0 0 ";
    }
    tx::put_i(l1, 0, 3);
    out.push_back(l1);
    out.push_back(codes(11, 5));
    std::string l3 = "  ";
    tx::put_f(l3, c[0], 9, 5);
    tx::put_f(l3, c[1], 9, 3);
    tx::put_f(l3, c[2], 9, 3);
    out.push_back(l3);
    out.push_back(codes(2, 3));
  }
  return out;
}

void write_rigid_bodies(const Molecule_Forms& forms, int failed_form, const Cell_Type& /*cell*/) {
  struct Block {
    int skip_code;
    const char* title;
    const Molecule_Type* form;
    int kind;
  };
  const Block blocks[] = {
      {2, " => Spherical internal coordinates r,the,phi", &forms.mol_spher, 0},
      {3, " => Cartesian internal coordinates xc,yc,zc", &forms.mol_cart, 1},
      {4, " => Z-matrix type: distance - bond angle - torsion angle", &forms.mol_zmat, 3},
  };
  for (const Block& b : blocks) {
    if (failed_form == b.skip_code) continue;
    tx::write_record(kOutputUnit, "");
    tx::write_record(kOutputUnit, b.title);
    tx::write_record(kOutputUnit, "");
    for (const std::string& l : rigid_body_block_lines(*b.form, forms.mol_frac, b.kind)) tx::write_record(kOutputUnit, l);
  }
}

}  // namespace tools::rigid_bodies
