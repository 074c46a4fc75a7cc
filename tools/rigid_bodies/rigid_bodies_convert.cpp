// Lindrath's conversion stage: each molecule with an xyz_frame is placed in
// the crystal (origin P3, z towards P1, x in the plane of P2) and produced in
// the four descriptions of the molecules module; a molecule whose frame
// cannot be built (no cell, coincident or collinear points) gets its error
// lines and no blocks; a conversion that fails (a Z-matrix needs three atoms)
// leaves out only its own report and block.
#include <array>
#include <string>
#include <utility>

#include "crystal/geometry.h"
#include "foundations/textio_format.h"
#include "foundations/textio_list_directed.h"
#include "foundations/textio_units.h"
#include "molecules/molecules.h"
#include "structure_io/structure_io_molecules.h"
#include "tools/rigid_bodies/rigid_bodies.h"

namespace tools::rigid_bodies {

namespace {

namespace tx = tavelox::textio;
namespace mo = tavelox::molecules;
namespace sio = tavelox::structure_io;

void file(std::string_view l) { tx::write_record(kOutputUnit, l); }

std::string number2(std::size_t i) { return tx::fmt_i(static_cast<long long>(i + 1), 2); }

// The error lines of a molecule, in the file and on the console.
void error_lines(std::size_t i, std::string_view text) {
  const std::string t(tx::trim_right(text));
  for (int unit : {kOutputUnit, tx::kStdOut}) {
    tx::write_record(unit, "");
    tx::write_record(unit, " => ERROR for Molecule #" + number2(i));
    tx::write_record(unit, (unit == kOutputUnit ? "   " : "    ") + t);
    tx::write_record(unit, "");
  }
}

std::string name_of(const Molecule_Type& m) { return std::string(m.Molecule_Name.trimmed()); }

// What the conversions of a placed molecule left: the code of the last one
// that failed (1 fractional, 2 spherical, 3 Cartesian, 4 Z-matrix, 0 none),
// every form that failed, and the message when the last conversion failed.
struct Conversions {
  int failed_form = 0;
  std::array<bool, 5> failed{};
  std::string last_error;
};

// The conversions of a placed molecule, in the order of its description.
Conversions convert_placed(const Molecule_Type& mol, const Cell_Type& cell, Molecule_Forms& f) {
  Conversions r;
  const auto step = [&r](int code, auto&& conversion) {
    mo::Clear_Error_Molecules();
    conversion();
    r.last_error.clear();
    if (!mo::Molecules_Error) return;
    r.failed_form = code;
    r.failed[static_cast<std::size_t>(code)] = true;
    r.last_error = std::string(mo::Molecules_Error_Text.trimmed());
  };
  const char kind = mol.Coordinates_Type.view()[0];
  if (kind == 'F') {
    f.mol_frac = mol;
    step(2, [&] { mo::Fractional_to_Spherical(mol, cell, f.mol_spher); });
    step(3, [&] { mo::Spherical_to_Cartesian(f.mol_spher, f.mol_cart); });
    step(4, [&] { mo::Fractional_to_Zmatrix(mol, cell, f.mol_zmat); });
  } else if (kind == 'C') {
    f.mol_cart = mol;
    step(2, [&] { mo::Cartesian_to_Spherical(mol, f.mol_spher); });
    step(1, [&] { mo::Cartesian_to_Fractional(mol, cell, f.mol_frac); });
    step(4, [&] { mo::Cartesian_to_Zmatrix(mol, f.mol_zmat); });
  } else if (kind == 'S') {
    f.mol_spher = mol;
    step(1, [&] { mo::Spherical_to_Fractional(mol, cell, f.mol_frac); });
    step(3, [&] { mo::Spherical_to_Cartesian(mol, f.mol_cart); });
    step(4, [&] { mo::Spherical_to_Zmatrix(mol, f.mol_zmat); });
  } else {
    f.mol_zmat = mol;
    step(2, [&] { mo::Zmatrix_to_Spherical(mol, f.mol_spher); });
    step(1, [&] { mo::Zmatrix_to_Fractional(mol, cell, f.mol_frac); });
    step(3, [&] { mo::Zmatrix_to_Cartesian(mol, f.mol_cart); });
  }
  return r;
}

void placed_molecule(Lindrath_Run& run, std::size_t i, Molecule_Forms& f) {
  Molecule_Type& mol = run.Molecules[i];
  const auto& p = run.Frame_Points[i];
  file("");
  file(" => INPUT MOLECULE #" + number2(i));
  if (!run.Cell_Given) {
    error_lines(i, "The frame of molecule " + name_of(mol) + " needs a cell: no rigid bodies are written");
    return;
  }
  tavelox::geometry::Clear_Error_Geometry();
  float phi = 0.0f, theta = 0.0f, chi = 0.0f;
  Mat3<float> frame{};
  tavelox::geometry::Frame_Angles_From_3Points(p[0], p[1], p[2], run.Cell.Cr_Orth_cel, phi, theta, chi, "D", &frame);
  if (tavelox::geometry::Geometry_Error) {
    error_lines(i, "The xyz_frame points of molecule " + name_of(mol) +
                       " coincide or lie on a line: no rigid bodies are written");
    return;
  }
  f.frame_matrix = frame;
  file("  Conversion of Fractional coordinates to internal coordinates given P1,P2,P3");
  file("  z//P1-P3, x within the plane (P1-P3,P2-P3), y completes the direct frame ");
  file("");
  file(" => Euler Matrix (get_euler_from_fract)                      Input Points                      Fractional to Cartesian");
  for (std::size_t k = 0; k < 3; ++k) {
    std::string l;
    for (const Vec3<float>* row : std::array<const Vec3<float>*, 3>{&frame[k], &p[k], &run.Cell.Cr_Orth_cel[k]}) {
      l += std::string(10, ' ');
      for (float v : *row) tx::put_f(l, v, 10, 5);
    }
    file(l);
  }
  // The frame matrix itself is the orientation: rebuilding it from the
  // angles would lose a turn about z when the frame's z is the crystal's,
  // and the angles are polar whatever convention the molecule was read with.
  mol.XCentre = p[2];
  mol.Orient = {phi, theta, chi};
  mol.TypeAngles = "P";
  mol.Euler_Matrix = frame;
  mol.Euler_Matrix_Set = true;
  mol.In_Crystal = true;
  sio::Write_Molecule_Report(mol, kOutputUnit);

  // A failed form loses its report and block, not the molecule: one or two
  // atoms have no Z-matrix but still make spherical and Cartesian blocks.
  const Conversions c = convert_placed(mol, run.Cell, f);
  if (!c.last_error.empty()) error_lines(i, c.last_error);
  file("");
  file(" => OUTPUT MOLECULE #" + number2(i));
  const std::pair<int, const Molecule_Type*> reports[] = {
      {2, &f.mol_spher}, {1, &f.mol_frac}, {3, &f.mol_cart}, {4, &f.mol_zmat}};
  for (const auto& [code, m] : reports)
    if (!c.failed[static_cast<std::size_t>(code)]) sio::Write_Molecule_Report(*m, kOutputUnit);
  write_rigid_bodies(f, c.failed_form, run.Cell);
}

void free_molecule(Lindrath_Run& run, std::size_t i, Molecule_Forms& f) {
  const Molecule_Type& mol = run.Molecules[i];
  const auto n = static_cast<int>(i + 1);
  tx::write_list(tx::kStdOut, {std::string_view(" => No XYZ_Frame instruction has been given for molecule #"), n});
  // Without a frame only a fractional molecule (with the cell) or a Z-matrix
  // (without it) can be converted; any other is reported as read, never as
  // the empty record of a refused conversion.
  const char kind = mol.Coordinates_Type.view()[0];
  if (kind != (run.Cell_Given ? 'F' : 'Z')) {
    tx::write_record(tx::kStdOut, " => Molecule #" + number2(i) + " (" + name_of(mol) + ") is not " +
                                      (run.Cell_Given ? "fractional" : "a Z-matrix") +
                                      ": give it an xyz_frame to convert it");
    sio::Write_Molecule_Report(mol, kOutputUnit);
    return;
  }
  if (run.Cell_Given) {
    tx::write_list(tx::kStdOut, {std::string_view(" => Transformation to Z-matrix of molecule #"), n});
    mo::Fractional_to_Cartesian(mol, run.Cell, f.mol_cart);
    mo::Fractional_to_Zmatrix(mol, run.Cell, f.mol_zmat);
    f.mol_frac = mol;
    for (const Molecule_Type* m : {&f.mol_frac, &f.mol_cart, &f.mol_zmat}) sio::Write_Molecule_Report(*m, kOutputUnit);
  } else {
    tx::write_list(tx::kStdOut, {std::string_view(" => Transformation from Z-matrix to cartesian of molecule #"), n});
    f.mol_zmat = mol;
    mo::Zmatrix_to_Spherical(mol, f.mol_spher);
    mo::Zmatrix_to_Cartesian(mol, f.mol_cart);
    for (const Molecule_Type* m : std::array<const Molecule_Type*, 3>{&mol, &f.mol_spher, &f.mol_cart}) sio::Write_Molecule_Report(*m, kOutputUnit);
  }
}

}  // namespace

void convert_molecules(Lindrath_Run& run, Molecule_Forms& forms) {
  if (run.Cell_Given) tavelox::cell::Write_Cell_Metrics(run.Cell, kOutputUnit);
  for (std::size_t i = 0; i < run.Molecules.size(); ++i) {
    if (run.Frame_Given[i])
      placed_molecule(run, i, forms);
    else
      free_molecule(run, i, forms);
  }
}

}  // namespace tools::rigid_bodies
