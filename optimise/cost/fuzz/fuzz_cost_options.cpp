// libFuzzer entry of the cost options: the input's lines are read as job lines
// for a fixed charged structure; when the options are accepted the cost is tied
// to the structure and evaluated, and both reports are written; any crash or
// undefined behaviour is a finding. The modules are reset per input.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "bond_valence/bond_valence.h"
#include "crystal/geometry.h"
#include "optimise/cost/cost.h"
#include "optimise/refcodes/refcodes.h"
#include "spacegroups/symmetry_build.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tavelox;
  static const symmetry::SpaceGroup_Type group = [] {
    symmetry::SpaceGroup_Type g;
    symmetry::Set_SpaceGroup("P n m a", g);
    return g;
  }();
  static const cell::Cell_Type cell = [] {
    cell::Cell_Type c;
    cell::Set_Unit_Cell({10.19f, 5.978f, 4.756f}, {90.0f, 90.0f, 90.0f}, c);
    return c;
  }();
  cost::Reset_Cost();
  refcodes::Reset_RefCodes();
  bond_valence::Reset_Bond_Valence();
  geometry::Reset_Geometry();
  structure_io::File_Lines_Type lines;
  std::string cur;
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

  atoms::Atom_List_Type list;
  atoms::Allocate_Atom_List(3, list);
  const char* labels[] = {"Mg1", "Si1", "O1"};
  const char* symbols[] = {"Mg", "Si", "O"};
  const float charges[] = {2.0f, 4.0f, -2.0f};
  const Vec3<float> xs[] = {{0, 0, 0}, {0.094f, 0.25f, 0.4265f}, {0.0917f, 0.25f, 0.7661f}};
  for (int i = 0; i < 3; ++i) {
    auto& a = list.Atom[static_cast<std::size_t>(i)];
    a.Lab = labels[i];
    a.Chem_Symb = symbols[i];
    a.Sfac_Symb = symbols[i];
    a.Charge = charges[i];
    a.X = xs[i];
    a.Occ = 0.5f;
    a.Biso = 0.5f;
    a.Mult = 4;
  }
  cost::Readn_Set_CostFunctPar(lines, list, group);
  std::ostringstream sink;
  cost::Write_CostFunctPar(sink);
  if (!cost::Cost_Settings.Cost_Error) {
    reflections::Reflection_List_Type reflex;
    reflex.NRef = 1;
    reflex.Ref.resize(1);
    reflex.Ref[0].H = {1, 1, 1};
    reflex.Ref[0].S = reflections::SinTheta_Over_Lambda_I(reflex.Ref[0].H, cell);
    reflex.Ref[0].Fo = 1.0f;
    cost::Observation_Data.Sum_Observed = 1.0f;
    if (cost::Set_Cost_Structure(cell, group, list, reflex)) {
      float c = 0.0f;
      cost::Combined_Cost({}, c);
    }
  }
  cost::Write_Final_Costs(sink);
  return 0;
}
