// libFuzzer entry of the readers of the other record kinds: the input's lines
// are read as codes of magnetic atoms with their domains, of non-atomic
// parameters (with a crystal system), of a molecular crystal and of one
// molecule given in Z-matrix coordinates, all sharing one store with every
// record attached; the reports are written and the parameters written back.
// A crash, undefined behaviour or a code beyond the store is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "optimise/refcodes/refcodes_internal.h"
#include "spacegroups/symmetry_build.h"

namespace {

using namespace tavelox;

// Kind 'Z' fills the coordinates from the Z-matrix table, another kind from the fractional one;
// the prefix keeps atom labels distinct between molecules, as in A1..A3 and B1..B3.
molecule_record::Molecule_Type make_molecule(char kind, const char* prefix) {
  molecule_record::Molecule_Type m;
  molecule_record::Reset_Molecule(m, 3);
  const Vec3<float> z[] = {{0, 0, 0}, {1.5f, 0, 0}, {1.5f, 109.5f, 0}};
  const Vec3<float> f[] = {{0.1f, 0.1f, 0.0f}, {0.25f, 0.1f, 0.0f}, {0.25f, 0.25f, 0.12f}};
  for (std::size_t i = 0; i < 3; ++i) {
    m.Atom_Label[i] = std::string(prefix) + std::to_string(i + 1);
    m.Atom_Symbol[i] = "C";
    m.Atom_Coor[i] = kind == 'Z' ? z[i] : f[i];
    m.Atom_Occ[i] = 1.0f;
  }
  // Connectivity uses 1-based atom numbers: the second atom refers to atom 1, the third to atoms 2
  // and 1, and 0 fills a reference that does not exist.
  m.Conn[1] = {1, 0, 0};
  m.Conn[2] = {2, 1, 0};
  m.Coordinates_Type = std::string(1, kind);
  m.In_Crystal = true;
  m.TypeAngles = "E";
  m.XCentre = {0.1f, 0.1f, 0.0f};
  return m;
}

// Code 0 means not refined, so with three parameters in the store codes 0 to 3 pass and 4 aborts,
// which turns a silent numbering error into a crash that the fuzzer reports.
template <typename R>
void check(R& r) {
  refcodes::detail::for_each_code(r, [](int& c, float&) {
    if (c < 0 || c > refcodes::Refinable_Count) std::abort();
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace rc = tavelox::refcodes;
  // Built on the first call and kept, so later inputs do not pay for the group again.
  static const symmetry::SpaceGroup_Type group = [] {
    symmetry::SpaceGroup_Type g;
    symmetry::Set_SpaceGroup("P 4/m m m", g);
    return g;
  }();
  rc::Reset_RefCodes();
  structure_io::File_Lines_Type lines;
  std::string cur;
  // Characters past the line length are dropped until the next newline. Reaching 200 lines leaves
  // cur empty, so the push after the loop cannot add another.
  for (std::size_t i = 0; i < size && lines.Line.size() < 200; ++i) {
    const char c = static_cast<char>(data[i]);
    if (c == '\n') {
      lines.Line.push_back(cur);
      cur.clear();
    } else if (cur.size() < structure_io::kFileLineLength) {
      cur.push_back(c);
    }
  }
  if (!cur.empty()) lines.Line.push_back(cur);
  for (auto& l : lines.Line) l.resize(structure_io::kFileLineLength, ' ');
  lines.Nlines = static_cast<int>(lines.Line.size());

  atoms::MAtom_List_Type mag;
  mag.Natoms = 2;
  mag.Atom.resize(2);
  mag.Atom[0].Lab = "Fe1";
  mag.Atom[1].Lab = "Fe2";
  mag.Atom[0].N_Fourier = 1;
  mag.Atom[1].N_Fourier = 2;
  magnetic::Magnetic_Domain_Type dom;
  dom.Num_Domains = 2;
  dom.Chirality = true;
  dom.Lab[0] = {"dom1", "dom2"};
  dom.Lab[1] = {"dom1c", "dom2c"};
  rc::NonAtomic_Parameter_List_Type na;
  // The six cell names give the crystal system passed below something to act on, and the tag 01
  // matches object number 1.
  for (const char* n : {"Scalef_01", "Cell-a", "Cell-b", "Cell-c", "Cell-alpha", "Cell-beta", "Cell-gamma", "Up", "bkg1"}) {
    rc::NonAtomic_Parameter_Type p;
    p.Name = n;
    p.Value = 1.0f;
    na.Par.push_back(p);
  }
  na.Npar = static_cast<int>(na.Par.size());
  structure_io::Molecular_Crystal_Type crystal;
  crystal.N_Free = 1;
  crystal.Atm.resize(1);
  crystal.Atm[0].Lab = "O1";
  crystal.Atm[0].X = {0.5f, 0.5f, 0.0f};
  // In the global numbering the free atom is 1, molecule A holds 2 to 4 and molecule B 5 to 7.
  crystal.N_Mol = 2;
  crystal.Mol = {make_molecule('F', "A"), make_molecule('F', "B")};
  crystal.SpG = group;
  cell::Set_Unit_Cell({10, 10, 10}, {90, 90, 90}, crystal.Cell);
  molecule_record::Molecule_Type zmol = make_molecule('Z', "C");

  rc::Allocate_Refinable_Vectors(16);
  // Attach everything before the first reading: if a later reader removes parameter 2 of 5, codes
  // 3 to 5 must become 2 to 4 in all five records.
  rc::Attach_Codes(mag);
  rc::Attach_Codes(dom);
  rc::Attach_Codes(na);
  rc::Attach_Codes(crystal);
  rc::Attach_Codes(zmol);
  rc::Read_RefCodes_MagAtoms(lines, 1, lines.Nlines, mag, &dom);
  rc::Read_RefCodes_NonAtomic(lines, 1, lines.Nlines, na, std::string_view("Tetragonal "), 1);
  rc::Read_RefCodes_MolCrys(lines, 1, lines.Nlines, crystal);
  rc::Read_RefCodes_Molecule(lines, 1, lines.Nlines, zmol, group, &crystal.Cell);
  // Checked only after the last reader, so that a removal it made is also tested in the records
  // read earlier.
  check(mag);
  check(dom);
  check(na);
  check(crystal);
  check(zmol);
  std::ostringstream out;
  magnetic::Magnetic_Symmetry_Type sym;
  rc::Write_Refinable_MagAtoms(mag, &dom, sym, &out);
  rc::Write_Refinable_NonAtomic(na, &out);
  rc::Write_Refinable_MolCrys(crystal, &out);
  rc::Write_Refinable_Molecule(zmol, &out);
  rc::Update_MagAtoms_From_Vector(mag, "v", sym, &dom);
  rc::Update_NonAtomic_From_Vector(na, "v");
  rc::Update_MolCrys_From_Vector(crystal, "v");
  rc::Update_Molecule_From_Vector(zmol, "s");
  // The attached records are locals, so they must leave the store before this function returns.
  rc::Detach_All_Codes();
  return 0;
}
