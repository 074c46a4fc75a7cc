// Shared by the structure-factor tests: the resets run before every case, the
// reference structures written by scripts/structure_factors/sfac_reference.py
// (cell, group, atoms and the cctbx structure factors), hand-made atoms and
// reflection lists, and the text written to a captured unit.
#ifndef TAVELOX_STRUCTURE_FACTORS_TESTS_SUPPORT_H
#define TAVELOX_STRUCTURE_FACTORS_TESTS_SUPPORT_H

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/atoms.h"
#include "crystal/cell.h"
#include "crystal/reflections.h"
#include "foundations/textio_numparse.h"
#include "foundations/textio_units.h"
#include "scattering/chemtables.h"
#include "spacegroups/symmetry.h"
#include "spacegroups/symmetry_build.h"
#include "structure_factors/sfac.h"
#include "testing/test_support_resets.h"

namespace tavelox::structure_factors::sfac_testing {

// Registers the state resets and supplies the builders and the file reader that the tests share.
// read_reference takes a data file apart line by line, makes cell, group and atoms with the small
// builders, and computes the reflection list once all lines are read. The library keeps tables and
// error flags in global state, which is why the resets are hooked in here, during static
// initialization. The registrations are chained with &&, so one that returned false would keep the
// later ones from running.
inline const bool kSfacResetRegistered = tavelox::test_support::register_reset(&Reset_Sfac) &&
                                         tavelox::test_support::register_reset(&chemtables::Reset_Chemtables_State) &&
                                         tavelox::test_support::register_reset(&symmetry::Reset_Symmetry_State) &&
                                         tavelox::test_support::register_reset(&textio::Reset_Units);

inline std::string data_path(std::string_view file) { return std::string(TAVELOX_TEST_DATA) + "/" + std::string(file); }

// A word that is not a number becomes NaN. In the s column of a reflection this makes the
// comparison in read_reference false, and with it ok.
inline float num(const std::string& word) {
  const auto v = textio::parse_float(word);
  return v ? *v : std::nanf("");
}

struct Expected {
  float F = 0.0f;
  float Phase = 0.0f;
};

struct Reference_Structure {
  cell::Cell_Type cell;
  symmetry::SpaceGroup_Type spg;
  atoms::Atom_List_Type atoms;
  reflections::Reflection_List_Type reflex;
  // Runs parallel to reflex.Ref: entry i belongs to reflection i, in file order.
  std::vector<Expected> expected;
  std::vector<float> fp, fdp;  // per atom, as the reference used them
  float lambda = 0.0f;
  std::string radiation;
  // Stays false until the file has been read and checked, so tests assert it before using the
  // rest.
  bool ok = false;
};

// Fields not set here keep what Init_Atom_Record gives them, so that call has to come first. The
// atom starts as isotropic; read_reference changes the type when it finds tensor values.
inline atoms::Atom_Type make_atom(std::string_view lab, std::string_view sfac, Vec3<float> x, float occ, float biso) {
  atoms::Atom_Type a;
  atoms::Init_Atom_Record(a);
  a.Lab = lab;
  a.Sfac_Symb = sfac;
  std::string chem(2, ' ');
  chemtables::Chem_Symbol_From_Label(sfac, chem);
  a.Chem_Symb = chem;
  a.X = x;
  a.Occ = occ;
  a.Biso = biso;
  a.ThType = "isotr";
  return a;
}

// Num_Atoms is held apart from the vector, and the two must agree.
inline atoms::Atom_List_Type make_list(const std::vector<atoms::Atom_Type>& v) {
  atoms::Atom_List_Type l;
  l.Num_Atoms = static_cast<int>(v.size());
  l.Atom = v;
  return l;
}

// S is sin(theta)/lambda computed from the cell, so callers pass S * S wherever the squared value
// is wanted.
inline reflections::Reflection_List_Type make_reflections(const std::vector<Vec3<int>>& hkl,
                                                          const cell::Cell_Type& cell) {
  reflections::Reflection_List_Type r;
  r.NRef = static_cast<int>(hkl.size());
  r.Ref.resize(hkl.size());
  for (std::size_t i = 0; i < hkl.size(); ++i) {
    r.Ref[i].H = hkl[i];
    r.Ref[i].Mult = 1;
    r.Ref[i].S = reflections::SinTheta_Over_Lambda_I(hkl[i], cell);
  }
  return r;
}

inline cell::Cell_Type make_cell(float a, float b, float c, float al, float be, float ga) {
  cell::Cell_Type cell;
  cell::Set_Unit_Cell({a, b, c}, {al, be, ga}, cell);
  return cell;
}

// A symbol that cannot be set up does not show in the returned group; read_reference looks at the
// global Symmetry_Error for that.
inline symmetry::SpaceGroup_Type make_group(std::string_view symbol) {
  symmetry::SpaceGroup_Type g;
  symmetry::Set_SpaceGroup(symbol, g);
  return g;
}

// Lines may come in any order, because the reflections are only collected in the loop and get
// their s from the cell afterwards. A line with an unknown key or the wrong number of words is
// passed over without a message. A file that cannot be opened gives no reflections and so ok =
// false.
inline Reference_Structure read_reference(std::string_view file) {
  Reference_Structure s;
  std::ifstream in(data_path(file));
  std::string line;
  std::vector<Vec3<int>> hkl;
  std::vector<float> stol;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream is(line);
    std::string key;
    is >> key;
    std::vector<std::string> w;
    std::string t;
    while (is >> t) w.push_back(t);
    if (key == "cell" && w.size() == 6) {
      s.cell = make_cell(num(w[0]), num(w[1]), num(w[2]), num(w[3]), num(w[4]), num(w[5]));
    } else if (key == "group") {
      // Group symbols contain blanks, as in "P 21 21 21", so the rest of the line is taken whole
      // after the six characters of "group ". The key must therefore start in the first column.
      s.spg = make_group(textio::trim(line.substr(6)));
    } else if (key == "lambda" && w.size() == 1) {
      s.lambda = num(w[0]);
    } else if (key == "radiation" && w.size() == 1) {
      s.radiation = w[0];
    } else if (key == "atom" && w.size() == 15) {
      // Words 0 to 6 are label, species, x, y, z, occupancy and B; 7 to 12 are the tensor U, and
      // 13 and 14 are f' and f''.
      atoms::Atom_Type a = make_atom(w[0], w[1], {num(w[2]), num(w[3]), num(w[4])}, num(w[5]), num(w[6]));
      bool aniso = false;
      for (std::size_t k = 0; k < 6; ++k) {
        a.U[k] = num(w[7 + k]);
        // One component other than zero makes the atom anisotropic; six zeros leave it "isotr".
        aniso = aniso || a.U[k] != 0.0f;
      }
      if (aniso) a.ThType = "aniso";
      s.fp.push_back(num(w[13]));
      s.fdp.push_back(num(w[14]));
      s.atoms.Atom.push_back(a);
    } else if (key == "refl" && w.size() == 6) {
      hkl.push_back({static_cast<int>(num(w[0])), static_cast<int>(num(w[1])), static_cast<int>(num(w[2]))});
      stol.push_back(num(w[3]));
      s.expected.push_back({num(w[4]), num(w[5])});
    }
  }
  s.atoms.Num_Atoms = static_cast<int>(s.atoms.Atom.size());
  s.reflex = make_reflections(hkl, s.cell);
  s.ok = !hkl.empty() && s.atoms.Num_Atoms > 0 && !symmetry::Symmetry_Error;
  // The cell's s of each reflection must be the reference's own.
  for (std::size_t i = 0; i < stol.size(); ++i) s.ok = s.ok && std::fabs(s.reflex.Ref[i].S - stol[i]) < 2.0e-5f;
  return s;
}

// Phase difference folded into [0, 180].
inline float phase_gap(float a, float b) {
  // For 350 and 10 the difference is 340, which folds to 20; for 190 and -170 it is 360, which
  // fmod turns into 0.
  float d = std::fmod(std::fabs(a - b), 360.0f);
  return d > 180.0f ? 360.0f - d : d;
}

// What a unit opened for capture received, then closed.
inline std::string captured(int unit) {
  std::string t = textio::captured_text(unit);
  textio::close_unit(unit);
  return t;
}

}  // namespace tavelox::structure_factors::sfac_testing

#endif
