// libFuzzer entry of the refinement-code reading: the input's lines are read as
// a structure file and again as a restraints file over a fixed atom list and
// group, the store is reported and written back into the atoms; any crash or
// undefined behaviour is a finding. The module is reset between inputs.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "optimise/refcodes/refcodes.h"
#include "spacegroups/symmetry_build.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tavelox;
  static const symmetry::SpaceGroup_Type group = [] {
    symmetry::SpaceGroup_Type g;
    symmetry::Set_SpaceGroup("P 63/m m c", g);
    return g;
  }();
  refcodes::Reset_RefCodes();
  structure_io::File_Lines_Type lines;
  std::string cur;
  for (std::size_t i = 0; i < size && lines.Line.size() < 500; ++i) {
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

  atoms::Atom_List_Type list;
  atoms::Allocate_Atom_List(4, list);
  const char* labels[] = {"Fe1", "O1", "C1", "Ball1"};
  const Vec3<float> xs[] = {{0, 0, 0}, {1.0f / 3, 2.0f / 3, 0.25f}, {0.2f, 0.4f, 0.1f}, {0.1f, 0.2f, 0.3f}};
  for (int i = 0; i < 4; ++i) {
    list.Atom[static_cast<std::size_t>(i)].Lab = labels[i];
    list.Atom[static_cast<std::size_t>(i)].X = xs[i];
  }
  refcodes::Allocate_Refinable_Vectors(11 * 4);
  refcodes::Allocate_Restraints_Lists(lines);
  refcodes::Init_Refinement_Codes(&list);
  refcodes::Read_RefCodes_Atoms(lines, 1, lines.Nlines, list, group);
  refcodes::Read_RefCodes_Atoms(lines, 1, lines.Nlines, list, group);
  std::ostringstream out;
  refcodes::Write_Refinable_Parameters(list, group, &out);
  refcodes::Write_Refinable_List(&out);
  refcodes::Update_Atoms_From_Vector(list, "V");
  refcodes::Update_Atoms_From_Vector(list);
  refcodes::Write_Restraints_Costs(list, &out);
  return 0;
}
