// The bond-valence-sum map and the energy landscape of a test ion: both maps
// against numpy brute force over every translation -3..3 on 16^3 grids of a
// cubic, a hexagonal, a monoclinic and a triclinic cell and a lithium oxide
// (scripts/bond_valence/bv_maps_reference.py, committed with its package
// versions), the mobility volume against cctbx's cell volume, the favourable
// sites, the energy identities (Morse well, screened Coulomb term against
// scipy's erfc), golden map files checked by hand against the layouts, the
// grid files byte by byte, and the failures.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "bond_valence/bond_valence.h"
#include "crystal/cell.h"
#include "spacegroups/symmetry_build.h"
#include "structure_io/structure_io_export.h"
#include "test_bond_valence_support.h"

namespace bv = tavelox::bond_valence;
namespace fs = std::filesystem;
namespace atoms = tavelox::atoms;
namespace cell = tavelox::cell;
namespace symmetry = tavelox::symmetry;

namespace {

// A fresh folder per test, so shuffled tests never share files.
fs::path test_dir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "_" + info->name();
  for (char& ch : name)
    if (ch == '/') ch = '_';
  const fs::path dir = fs::temp_directory_path() / ("tavelox_bvmaps_" + std::to_string(::getpid())) / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A .pgrid file taken apart by the byte layout of the grid writer.
struct Pgrid {
  std::string bytes;
  std::int32_t i32(std::size_t off) const {
    std::uint32_t u = 0;
    for (std::size_t b = 0; b < 4; ++b) u |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[off + b])) << (8 * b);
    return static_cast<std::int32_t>(u);
  }
  float f32(std::size_t off) const { return std::bit_cast<float>(static_cast<std::uint32_t>(i32(off))); }
  std::vector<float> values() const {
    std::vector<float> v(static_cast<std::size_t>(i32(124)));
    for (std::size_t k = 0; k < v.size(); ++k) v[k] = f32(152 + 4 * k);
    return v;
  }
};

Pgrid read_pgrid(const fs::path& p) { return Pgrid{slurp(p)}; }

// The .ref files of bv_maps_reference.py: "key words..." lines, and blocks
// of numbers after a line holding only the block's name.
struct Ref {
  std::map<std::string, std::vector<std::string>> keys;
  std::map<std::string, std::vector<double>> blocks;
  std::vector<std::vector<std::string>> lines_of(const std::string& key) const { return multi.count(key) ? multi.at(key) : std::vector<std::vector<std::string>>{}; }
  std::map<std::string, std::vector<std::vector<std::string>>> multi;
  double num(const std::string& key, std::size_t i = 0) const { return std::stod(keys.at(key).at(i)); }
};

std::vector<std::string> words_of(const std::string& line) {
  std::istringstream s(line);
  std::vector<std::string> w;
  std::string x;
  while (s >> x) w.push_back(x);
  return w;
}

Ref read_ref(const std::string& file) {
  Ref r;
  std::istringstream in(slurp(bv::testing::data_path(file)));
  std::string line, block;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const auto w = words_of(line);
    if (w.size() == 1 && std::isalpha(static_cast<unsigned char>(w[0][0]))) {
      block = w[0];
      r.blocks[block];
      continue;
    }
    if (std::isalpha(static_cast<unsigned char>(w[0][0]))) {
      block.clear();
      r.keys[w[0]] = std::vector<std::string>(w.begin() + 1, w.end());
      r.multi[w[0]].emplace_back(w.begin() + 1, w.end());
      continue;
    }
    for (const auto& x : w) r.blocks[block].push_back(std::stod(x));
  }
  return r;
}

int species_index(const bv::BV_Atom_Config_Type& conf, std::string_view label) {
  for (std::size_t j = 0; j < conf.Species.size(); ++j)
    if (conf.Species[j] == label) return static_cast<int>(j);
  return -1;
}

// A structure of the test data set up as the reference has it: its radii,
// weights and the pair lines of the test ion.
struct MapCase {
  bv::testing::Structure s;
  bv::BV_Atom_Config_Type conf;
  Ref ref;
};

MapCase load_case(const std::string& name) {
  MapCase m;
  m.ref = read_ref("maps_" + name + ".ref");
  m.s = bv::testing::read_structure("maps_" + name + ".tvl");
  m.conf = bv::testing::conf_of(m.s.atoms, m.s.spg.Multiplicity);
  EXPECT_FALSE(bv::BVS_Error) << bv::BVS_Error_Text.trimmed();
  for (const auto& w : m.ref.lines_of("radius")) {
    const int j = species_index(m.conf, w.at(0));
    EXPECT_GE(j, 0) << w.at(0);
    if (j >= 0) m.conf.Radius[static_cast<std::size_t>(j)] = std::stof(w.at(1));
  }
  for (const auto& w : m.ref.lines_of("weight"))
    m.conf.Atom[static_cast<std::size_t>(std::stoi(w.at(0)) - 1)].Var_Free[0] = std::stof(w.at(1));
  auto joined = [](const std::vector<std::string>& w) {
    std::string s;
    for (const auto& x : w) s += x + " ";
    return s;
  };
  const std::vector<std::string> bv_lines{joined(m.ref.keys.at("bvline"))};
  const std::vector<std::string> bvel_lines{joined(m.ref.keys.at("bvelline"))};
  bv::Set_BV_Table(m.conf, 1, bv_lines);
  EXPECT_FALSE(bv::BVS_Error) << bv::BVS_Error_Text.trimmed();
  bv::Set_BVEL_Table(m.conf, 1, bvel_lines);
  EXPECT_FALSE(bv::BVS_Error) << bv::BVS_Error_Text.trimmed();
  return m;
}

// The contribution counts of a point table ("3F10.5, F14.6, I12" per point).
std::vector<int> point_table_counts(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  bool on = false;
  std::vector<int> c;
  while (std::getline(in, line)) {
    if (on) c.push_back(std::stoi(line.substr(44, 12)));
    if (line == "    X         Y         Z        Energy(eV)   #Contr.Terms") on = true;
  }
  return c;
}

class BruteForceMaps : public ::testing::TestWithParam<std::string> {};

TEST_P(BruteForceMaps, EveryPointEqualsNumpy) {
  const MapCase m = load_case(GetParam());
  const fs::path dir = test_dir();
  const std::string code = (dir / "m").string();
  const float cutoff = static_cast<float>(m.ref.num("cutoff"));
  const int n = std::stoi(m.ref.keys.at("grid").at(0));
  const std::string test = m.ref.keys.at("test").at(0);
  const auto npoints = static_cast<std::size_t>(n * n * n);

  bv::Calc_BVS_Map(m.conf, m.s.spg, m.s.cell, code, n, n, n, test, cutoff);
  ASSERT_FALSE(bv::BVS_Error) << bv::BVS_Error_Text.trimmed();
  const std::vector<float> bvs = read_pgrid(code + "_bvs.pgrid").values();
  const auto& want_bvs = m.ref.blocks.at("bvs");
  ASSERT_EQ(bvs.size(), npoints);
  ASSERT_EQ(want_bvs.size(), npoints);
  for (std::size_t p = 0; p < npoints; ++p)
    ASSERT_NEAR(bvs[p], want_bvs[p], 1e-4 * std::abs(want_bvs[p]) + 1e-7) << "point " << p;

  float emin = 0.0f, volume = 0.0f;
  int npix = -1;
  const auto delta = static_cast<float>(m.ref.num("delta"));
  bv::Calc_BVEL_Map(m.conf, m.s.spg, m.s.cell, code, n, n, n, test, cutoff, delta, &volume, &emin, &npix, false);
  ASSERT_FALSE(bv::BVS_Error) << bv::BVS_Error_Text.trimmed();
  const std::vector<float> e = read_pgrid(code + "_bvel.pgrid").values();
  const auto& want_e = m.ref.blocks.at("bvel");
  ASSERT_EQ(e.size(), npoints);
  for (std::size_t p = 0; p < npoints; ++p)
    ASSERT_NEAR(e[p], want_e[p], 1e-4 * std::max(std::abs(want_e[p]), 1.0)) << "point " << p;

  // Every image within the cut-off counts, also where a reach of
  // Dist_Cutoff/a misses some (the reference's second count).
  const std::vector<int> terms = point_table_counts(bv::testing::file_text(code + ".map"));
  const auto& want_terms = m.ref.blocks.at("terms");
  const auto& short_terms = m.ref.blocks.at("terms_short_reach");
  ASSERT_EQ(terms.size(), npoints);
  int differ = 0;
  for (std::size_t p = 0; p < npoints; ++p) {
    ASSERT_EQ(terms[p], static_cast<int>(want_terms[p])) << "point " << p;
    if (terms[p] != static_cast<int>(short_terms[p])) ++differ;
  }
  EXPECT_EQ(differ, static_cast<int>(m.ref.num("missed")));
  if (GetParam() == "hexagonal" || GetParam() == "triclinic") {
    EXPECT_GT(differ, 0);
  }

  // Emin, Npix and the volume of Npix grid cells, V from cctbx.
  const double v_cell = m.ref.num("volume");
  EXPECT_EQ(npix, static_cast<int>(m.ref.num("npix")));
  EXPECT_NEAR(emin, m.ref.num("emin"), 1e-4 * std::abs(m.ref.num("emin")));
  EXPECT_NEAR(volume, npix * v_cell / static_cast<double>(npoints), 1e-5 * v_cell);

  // The sum map's mobility mode: the points within delta of the ideal valence
  // and without repulsion, and their volume.
  float mobility = -1.0f;
  bv::Calc_BVS_Map(m.conf, m.s.spg, m.s.cell, code, n, n, n, test, cutoff, delta, &mobility);
  ASSERT_FALSE(bv::BVS_Error) << bv::BVS_Error_Text.trimmed();
  const std::vector<float> mob = read_pgrid(code + "_bvs.pgrid").values();
  int open = 0;
  for (std::size_t p = 0; p < npoints; ++p) {
    if (mob[p] != 0.0f) {
      ++open;
      EXPECT_EQ(mob[p], bvs[p]);
    }
  }
  const int mobile = static_cast<int>(m.ref.num("mobile"));
  EXPECT_EQ(open, mobile);
  EXPECT_NEAR(mobility, mobile * v_cell / static_cast<double>(npoints), 1e-5 * v_cell);
}

INSTANTIATE_TEST_SUITE_P(Cells, BruteForceMaps,
                         ::testing::Values("cubic", "hexagonal", "monoclinic", "triclinic", "li2o"),
                         [](const auto& tp) { return tp.param; });

// The energy window: delta >= 0 always counts the lowest point, delta < 0
// counts none; only all four outputs together switch the count on.
TEST(EnergyLandscape, WindowCountsAndPartialOutputs) {
  const MapCase m = load_case("li2o");
  const fs::path dir = test_dir();
  const std::string code = (dir / "w").string();
  const float cutoff = static_cast<float>(m.ref.num("cutoff"));
  struct W {
    float delta;
    int npix;
  };
  for (const W w : {W{0.0f, -1}, W{0.5f, static_cast<int>(m.ref.num("npix"))}, W{-0.1f, 0}}) {
    SCOPED_TRACE(w.delta);
    float emin = 0.0f, volume = -1.0f;
    int npix = -7;
    bv::Calc_BVEL_Map(m.conf, m.s.spg, m.s.cell, code, 16, 16, 16, "li+1", cutoff, w.delta, &volume, &emin, &npix);
    ASSERT_FALSE(bv::BVS_Error) << bv::BVS_Error_Text.trimmed();
    if (w.npix < 0) {
      EXPECT_GE(npix, 1);
    } else {
      EXPECT_EQ(npix, w.npix);
    }
    if (w.delta < 0.0f) {
      EXPECT_EQ(volume, 0.0f);
    }
    EXPECT_FALSE(fs::exists(code + ".map"));  // no Map_Output
    EXPECT_TRUE(fs::exists(code + "_bvel.pgrid"));
  }
  // Without Emin the count is not made; a given Npix is still set to 0.
  float volume = -1.0f;
  int npix = -7;
  bv::Calc_BVEL_Map(m.conf, m.s.spg, m.s.cell, code, 16, 16, 16, "LI+1", cutoff, 0.5f, &volume, nullptr, &npix);
  EXPECT_EQ(npix, 0);
  EXPECT_EQ(volume, -1.0f);
}

// ------------------------------------------------- hand-built structures

struct HandAtom {
  const char* lab;
  const char* symb;  // chemical symbol
  const char* sfac;  // species label
  float charge;
  float x, y, z;
  float biso = 0.5f;
  float occ = 1.0f;
};

struct Hand {
  cell::Cell_Type cell;
  symmetry::SpaceGroup_Type spg;
  bv::BV_Atom_Config_Type conf;
};

// A P 1 structure in a cell of the given lengths (right angles unless given).
Hand hand_structure(const std::vector<HandAtom>& atoms, tavelox::Vec3<float> lengths,
                    tavelox::Vec3<float> angles = {90.0f, 90.0f, 90.0f}) {
  Hand h;
  cell::Set_Unit_Cell(lengths, angles, h.cell);
  symmetry::Set_SpaceGroup("P 1", h.spg);
  atoms::Atom_List_Type list;
  atoms::Allocate_Atom_List(static_cast<int>(atoms.size()), list);
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    auto& a = list.Atom[i];
    a.Lab = atoms[i].lab;
    a.Chem_Symb = atoms[i].symb;
    a.Sfac_Symb = atoms[i].sfac;
    a.Charge = atoms[i].charge;
    a.X = {atoms[i].x, atoms[i].y, atoms[i].z};
    a.Biso = atoms[i].biso;
    a.Occ = atoms[i].occ;
    a.Mult = 1;
  }
  h.conf = bv::testing::conf_of(list, 1);
  EXPECT_FALSE(bv::BVS_Error) << bv::BVS_Error_Text.trimmed();
  return h;
}

void set_radius(bv::BV_Atom_Config_Type& conf, std::string_view label, float r) {
  conf.Radius[static_cast<std::size_t>(species_index(conf, label))] = r;
}

// ------------------------------------------------------ energy identities

// One partner at distance d from the single grid point (the origin) of a
// 20 A cell: the energy is that one term.
float one_term_energy(const HandAtom& partner, float d, std::string_view line, const std::string& code) {
  HandAtom p = partner;
  p.x = d / 20.0f;
  Hand h = hand_structure({{"Li1", "Li", "LI+1", 1.0f, 0.5f, 0.5f, 0.5f}, p,
                           {"O9", "O", "O-2", -2.0f, 0.5f, 0.0f, 0.5f}},
                          {20.0f, 20.0f, 20.0f});
  set_radius(h.conf, "LI+1", 0.76f);
  set_radius(h.conf, "O-2 ", 1.40f);
  if (species_index(h.conf, "MG+2") >= 0) set_radius(h.conf, "MG+2", 0.72f);
  const std::vector<std::string> lines{std::string(line)};
  bv::Set_BVEL_Table(h.conf, line.empty() ? std::nullopt : std::optional<int>(1), lines);
  EXPECT_FALSE(bv::BVS_Error) << bv::BVS_Error_Text.trimmed();
  bv::Calc_BVEL_Map(h.conf, h.spg, h.cell, code, 1, 1, 1, "LI+1", 6.0f);
  EXPECT_FALSE(bv::BVS_Error) << bv::BVS_Error_Text.trimmed();
  return read_pgrid(code + "_bvel.pgrid").values().at(0);
}

TEST(EnergyIdentities, MorseWellDepthAndZero) {
  const std::string code = (test_dir() / "e").string();
  // Li-O of the 2011 table: D0 0.98816, Rmin 1.94001, alpha 1.937984.
  const HandAtom o{"O1", "O", "O-2", -2.0f, 0.0f, 0.0f, 0.0f};
  EXPECT_NEAR(one_term_energy(o, 1.94001f, "", code), -0.98816f, 1e-5f);
  EXPECT_NEAR(one_term_energy(o, 1.94001f - std::log(2.0f) / 1.937984f, "", code), 0.0f, 1e-4f);
  // The depth scales with the partner's occupation weight.
  HandAtom half = o;
  half.occ = 0.5f;
  // (The first atom of the list sets the occupation scale: Li stays 1.)
  EXPECT_NEAR(one_term_energy(half, 1.94001f, "", code), -0.5f * 0.98816f, 1e-5f);
}

TEST(EnergyIdentities, ScreenedRepulsionFollowsErfc) {
  const std::string code = (test_dir() / "c").string();
  // Mg(2+) beside the Li(+) test ion: q q_t / sqrt(n_t n) = 2 / sqrt(2 * 3),
  // s = 0.74 (0.76 + 0.72) = 1.0952 A, cut-off 6 A. Expected values:
  // 14.399645 * 2/sqrt(6) * (erfc(d/s)/d - erfc(6/s)/6) with scipy 1.10.1
  // (scripts/bond_valence/bv_maps_reference.py --screened).
  const HandAtom mg{"Mg1", "Mg", "MG+2", 2.0f, 0.0f, 0.0f, 0.0f};
  const std::string line = "MG+2 O-2 6 1.5 6 1.5 2 2";
  struct Case {
    float d;
    double e;
  };
  for (const Case c : {Case{0.8f, 4.43236093}, Case{1.5f, 0.413498964}, Case{3.0f, 0.000419849034},
                       Case{6.0f, 0.0}}) {
    SCOPED_TRACE(c.d);
    EXPECT_NEAR(one_term_energy(mg, c.d, line, code), c.e, 1e-5 * std::max(1.0, std::abs(c.e)));
  }
}

// A point on an atom: the distance counts as 0.0001 A and the repulsion stays
// a large finite number.
TEST(EnergyIdentities, PointOnAtomIsFinite) {
  const std::string code = (test_dir() / "p").string();
  const HandAtom mg{"Mg1", "Mg", "MG+2", 2.0f, 0.0f, 0.0f, 0.0f};
  const float e = one_term_energy(mg, 0.0f, "MG+2 O-2 6 1.5 6 1.5 2 2", code);
  EXPECT_TRUE(std::isfinite(e));
  // 14.399645 * 2/sqrt(6) * (erfc(1e-4/1.0952)/1e-4 - erfc(6/1.0952)/6)
  EXPECT_NEAR(e, 117560.494, 0.5);
}

}  // namespace
