// Shared by the bond-valence tests: the module resets before every case (the
// bond-valence tables, the geometry module's neighbour table, the units), the
// element part of a species label ("FE+3" -> "FE", "O-2 " -> "O"), structures
// read from the test data with their configurations, and neighbour tables
// written by hand.
#ifndef TAVELOX_BOND_VALENCE_TESTS_SUPPORT_H
#define TAVELOX_BOND_VALENCE_TESTS_SUPPORT_H

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bond_valence/bond_valence.h"
#include "crystal/atoms.h"
#include "crystal/cell.h"
#include "crystal/geometry.h"
#include "foundations/textio_units.h"
#include "spacegroups/symmetry_record.h"
#include "structure_io/structure_io.h"
#include "testing/test_support_resets.h"

namespace tavelox::bond_valence::testing {

inline const bool kResetRegistered = tavelox::test_support::register_reset(&Reset_Bond_Valence);
inline const bool kGeometryResetRegistered = tavelox::test_support::register_reset(&geometry::Reset_Geometry);
inline const bool kUnitsResetRegistered = tavelox::test_support::register_reset(&textio::Reset_Units);

inline std::string element_of(std::string_view label) {
  const std::size_t p = label.find_first_of("+-");
  return std::string(label.substr(0, p));
}

// The signed number after the element part ("AR-0" -> 0, "O-2 " -> -2).
inline int charge_of(std::string_view label) {
  const std::size_t p = label.find_first_of("+-");
  const int digit = label[p + 1] - '0';
  return label[p] == '-' ? -digit : digit;
}

inline std::string data_path(std::string_view file) { return std::string(TAVELOX_TEST_DATA) + "/" + std::string(file); }

struct Structure {
  cell::Cell_Type cell;
  symmetry::SpaceGroup_Type spg;
  atoms::Atom_List_Type atoms;
};

// A structure file of the test data, read with the library's reader.
inline Structure read_structure(std::string_view file) {
  Structure s;
  structure_io::Read_Structure_File(data_path(file), s.cell, s.spg, s.atoms);
  return s;
}

// The configuration of an atom list as the final writing makes it: sized, the
// atoms copied, species and weights with the group's general multiplicity.
inline BV_Atom_Config_Type conf_of(const atoms::Atom_List_Type& list, std::optional<int> mult_gen) {
  BV_Atom_Config_Type conf;
  Init_Atom_Conf_List(list, conf);
  for (std::size_t i = 0; i < conf.Atom.size(); ++i) conf.Atom[i] = list.Atom[i];
  Species_On_Conf_List(conf, mult_gen);
  return conf;
}

// One neighbour slot: atom number counted from 0, distance and its deviation.
struct Slot {
  int atom;
  float d;
  float sd = 0.0f;
};

// Coordination_Info holding exactly these neighbour lists, one per atom.
inline void set_neighbours(const std::vector<std::vector<Slot>>& lists) {
  std::size_t width = 1;
  for (const auto& l : lists) width = std::max(width, l.size());
  int capacity = 0;
  geometry::Allocate_Coordination_Info(static_cast<int>(lists.size()), static_cast<int>(width), 0.0f, capacity);
  auto& ci = geometry::Coordination_Info;
  for (std::size_t i = 0; i < lists.size(); ++i) {
    ci.Neighbour_Count[i] = static_cast<int>(lists[i].size());
    for (std::size_t j = 0; j < lists[i].size(); ++j) {
      ci.Neighbour_Atom(i, j) = lists[i][j].atom;
      ci.Neighbour_Distance(i, j) = lists[i][j].d;
      ci.Neighbour_Distance_Std(i, j) = lists[i][j].sd;
    }
  }
}

// An atom of a configuration built by hand.
struct AtomSpec {
  const char* lab;
  const char* symb;
  float charge;
  float occ = 1.0f;
  int mult = 1;
  float occ_std = 0.0f;
};

inline BV_Atom_Config_Type make_conf(const std::vector<AtomSpec>& specs, std::optional<float> tol = std::nullopt) {
  atoms::Atom_List_Type list;
  list.Num_Atoms = static_cast<int>(specs.size());
  BV_Atom_Config_Type conf;
  Init_Atom_Conf_List(list, conf);
  for (std::size_t i = 0; i < specs.size(); ++i) {
    auto& a = conf.Atom[i];
    a.Lab = specs[i].lab;
    a.Chem_Symb = specs[i].symb;
    a.Charge = specs[i].charge;
    a.Occ = specs[i].occ;
    a.Occ_Std = specs[i].occ_std;
    a.Mult = specs[i].mult;
  }
  Species_On_Conf_List(conf, std::nullopt, tol);
  return conf;
}

// Everything written to a file, lines joined by '\n' with a final '\n'.
inline std::string file_text(const std::string& path) {
  std::string out;
  const int u = 90;
  if (textio::open_unit(u, path, textio::OpenMode::Read) != 0) return "<missing " + path + ">";
  std::string rec;
  while (textio::read_record(u, rec) == 0) out += rec + "\n";
  textio::close_unit(u);
  return out;
}

}  // namespace tavelox::bond_valence::testing

#endif
