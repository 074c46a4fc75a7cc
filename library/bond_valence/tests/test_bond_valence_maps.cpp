// The bond-valence-sum map and the energy landscape of a test ion: both maps
// against numpy brute force over every translation -3..3 on 16^3 grids of a
// cubic, a hexagonal, a monoclinic and a triclinic cell and a lithium oxide
// (scripts/bond_valence/bv_maps_reference.py, committed with its package
// versions), the mobility volume against cctbx's cell volume, the favourable
// sites, the energy identities (Morse well, screened Coulomb term against
// scipy's erfc), golden map files checked by hand against the layouts, the
// grid files byte by byte, and the failures.
#include <gtest/gtest.h>

#include <algorithm>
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
#include <vector>

#include "bond_valence/bond_valence.h"
#include "crystal/cell.h"
#include "spacegroups/symmetry_build.h"
#include "structure_io/structure_io_export.h"
#include "test_bond_valence_support.h"
#include "testing/test_support_temp_folder.h"

namespace bv = tavelox::bond_valence;
namespace fs = std::filesystem;
namespace atoms = tavelox::atoms;
namespace cell = tavelox::cell;
namespace symmetry = tavelox::symmetry;

namespace {

// A fresh folder per test, so shuffled tests never share files, in a folder
// of the run removed with all it holds when the program ends. The names are
// kept short: the messages checked name the files in full, in 150 characters.
fs::path test_dir() {
  static const tavelox::test_support::Temp_Folder run(tavelox::test_support::run_folder_name("bvmaps_"));
  std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  for (char& ch : name)
    if (ch == '/') ch = '_';
  const fs::path dir = run.path() / name;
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
    for (std::size_t b = 0; b < 4; ++b)
      u |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[off + b])) << (8 * b);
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
  std::vector<std::vector<std::string>> lines_of(const std::string& key) const {
    return multi.count(key) ? multi.at(key) : std::vector<std::vector<std::string>>{};
  }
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
  Hand h =
      hand_structure({{"Li1", "Li", "LI+1", 1.0f, 0.5f, 0.5f, 0.5f}, p, {"O9", "O", "O-2", -2.0f, 0.5f, 0.0f, 0.5f}},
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
  // (Each weight is the atom's own occupation as a fraction of its site: Li stays 1.)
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
  for (const Case c : {Case{0.8f, 4.43236093}, Case{1.5f, 0.413498964}, Case{3.0f, 0.000419849034}, Case{6.0f, 0.0}}) {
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

// ------------------------------------------------------ favourable sites

// Points on a line along a of a 10 A cell (ndimx 20, ndimy = ndimz = 1, so
// x = 0.5 i A) and one O at x = 0.2 A, cut-off 3 A, Li-O d0 and B0 from the
// pair line. With B0 2 the points at d = 1.3 (x 1.5), 1.8 (x 2.0) and 1.7 A
// (x 8.5, the image at 10.2 A) lie within 0.15 of V = 1; the first two are
// 0.5 A apart and make one site.
struct SiteCase {
  const char* name;
  const char* line;
  std::vector<std::string> sites;
};

void PrintTo(const SiteCase& c, std::ostream* os) { *os << c.name; }

class FavourableSites : public ::testing::TestWithParam<SiteCase> {};

std::vector<std::string> site_lines(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  std::vector<std::string> out;
  bool on = false;
  while (std::getline(in, line)) {
    if (line.rfind("! Grid values", 0) == 0) break;
    if (on) out.push_back(line);
    if (line.rfind("! List ot favourable positions for inserting the species ", 0) == 0) on = true;
  }
  return out;
}

TEST_P(FavourableSites, MergedCappedAndOrdered) {
  const SiteCase& c = GetParam();
  Hand h = hand_structure({{"Li1", "Li", "LI+1", 1.0f, 0.5f, 0.5f, 0.5f}, {"O1", "O", "O-2", -2.0f, 0.02f, 0.0f, 0.0f}},
                          {10.0f, 10.0f, 10.0f});
  const std::vector<std::string> lines{c.line};
  bv::Set_BV_Table(h.conf, 1, lines);
  ASSERT_FALSE(bv::BVS_Error) << bv::BVS_Error_Text.trimmed();
  const std::string code = (test_dir() / "s").string();
  bv::Calc_BVS_Map(h.conf, h.spg, h.cell, code, 20, 1, 1, "LI+1", 3.0f);
  ASSERT_FALSE(bv::BVS_Error) << bv::BVS_Error_Text.trimmed();
  EXPECT_EQ(site_lines(bv::testing::file_text(code + ".map")), c.sites);
}

const std::vector<SiteCase> kSiteCases = {
    // d0 1.5: x 1.5 (BVS e^0.1 = 1.105, dev 0.105) is kept against x 2.0
    // (e^-0.15 = 0.861, dev 0.139); x 8.5 (e^-0.1 = 0.905, dev 0.095) comes
    // first in the listing.
    {"EarlierPointNearerVStays",
     "LI+1 O-2 1.5 2.0",
     {"#   1  Position: (   0.85000   0.00000   0.00000)  Valence:    0.905",
      "#   2  Position: (   0.15000   0.00000   0.00000)  Valence:    1.105"}},
    // d0 1.55: x 2.0 (e^-0.125 = 0.882, dev 0.118) replaces x 1.5
    // (e^0.125 = 1.133, dev 0.133); x 8.5 (e^-0.075 = 0.928) first.
    {"LaterPointNearerVReplaces",
     "LI+1 O-2 1.55 2.0",
     {"#   1  Position: (   0.85000   0.00000   0.00000)  Valence:    0.928",
      "#   2  Position: (   0.20000   0.00000   0.00000)  Valence:    0.882"}},
    // d0 5: no point within 0.15 of V; the heading stays.
    {"NoSite", "LI+1 O-2 5.0 0.37", {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, FavourableSites, ::testing::ValuesIn(kSiteCases),
                         [](const auto& tp) { return std::string(tp.param.name); });

// A 4 x 4 x 1 grid of a 10 A cell (steps of 2.5 A), O at (1, 1.2) and
// (6.1, 6.2) A, B0 100 so that a point with one O within the 3 A cut-off has
// a sum within 0.02 of 1: eight points qualify, 2.5 A or more apart, and the
// list keeps the first ndimx = 4 of the walk (y outer, x inner), ordered by
// deviation: d = 1.562 (0,0), 1.640 (0,2.5), 1.921 (2.5,0), 1.985 (2.5,2.5).
TEST(FavourableSitesCap, AtMostNdimxSites) {
  Hand h = hand_structure({{"Li1", "Li", "LI+1", 1.0f, 0.5f, 0.5f, 0.5f},
                           {"O1", "O", "O-2", -2.0f, 0.1f, 0.12f, 0.0f},
                           {"O2", "O", "O-2", -2.0f, 0.61f, 0.62f, 0.0f}},
                          {10.0f, 10.0f, 10.0f});
  const std::vector<std::string> lines{"LI+1 O-2 1.5 100"};
  bv::Set_BV_Table(h.conf, 1, lines);
  ASSERT_FALSE(bv::BVS_Error) << bv::BVS_Error_Text.trimmed();
  const std::string code = (test_dir() / "cap").string();
  bv::Calc_BVS_Map(h.conf, h.spg, h.cell, code, 4, 4, 1, "LI+1", 3.0f);
  ASSERT_FALSE(bv::BVS_Error) << bv::BVS_Error_Text.trimmed();
  // exp((1.5 - d)/100): 0.99938, 0.99860, 0.99581, 0.99516.
  EXPECT_EQ(site_lines(bv::testing::file_text(code + ".map")),
            (std::vector<std::string>{"#   1  Position: (   0.00000   0.00000   0.00000)  Valence:    0.999",
                                      "#   2  Position: (   0.00000   0.25000   0.00000)  Valence:    0.999",
                                      "#   3  Position: (   0.25000   0.00000   0.00000)  Valence:    0.996",
                                      "#   4  Position: (   0.25000   0.25000   0.00000)  Valence:    0.995"}));
}

// ---------------------------------------------------- failures and files

Hand small_structure() {
  Hand h = hand_structure({{"Li_long_label_1", "Li", "LI+1", 1.0f, 0.25f, 0.25f, 0.25f, 1.0f, 1.0f},
                           {"Mg1", "Mg", "MG+2", 2.0f, 0.5f, 0.5f, 0.5f, 0.8f, 1.0f},
                           {"O1", "O", "O-2", -2.0f, 0.0f, 0.0f, 0.0f, 0.6f, 1.0f},
                           {"O2", "O", "O-2", -2.0f, 0.48f, 0.0f, 0.0f, 0.7f, 1.0f}},
                          {10.0f, 10.0f, 10.0f});
  set_radius(h.conf, "LI+1", 0.76f);
  set_radius(h.conf, "MG+2", 0.72f);
  set_radius(h.conf, "O-2 ", 1.40f);
  bv::Set_BV_Table(h.conf);
  bv::Set_BVEL_Table(h.conf);
  EXPECT_FALSE(bv::BVS_Error) << bv::BVS_Error_Text.trimmed();
  return h;
}

std::vector<std::string> files_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(MapFiles, WrittenCompleteUnderTheirNamesAndReplaced) {
  const Hand h = small_structure();
  const fs::path dir = test_dir();
  const std::string code = (dir / "small").string();
  {
    std::ofstream old(code + ".map");
    old << "an old map\n";
  }
  bv::Calc_BVS_Map(h.conf, h.spg, h.cell, code + "   ", 3, 2, 2, "LI+1", 3.0f);
  ASSERT_FALSE(bv::BVS_Error) << bv::BVS_Error_Text.trimmed();
  bv::Calc_BVEL_Map(h.conf, h.spg, h.cell, code, 3, 2, 2, "LI+1", 3.0f, std::nullopt, nullptr, nullptr, nullptr, true);
  ASSERT_FALSE(bv::BVS_Error) << bv::BVS_Error_Text.trimmed();
  // No temporary file is left beside them; the old map is replaced.
  EXPECT_EQ(files_in(dir), (std::vector<std::string>{"small.map", "small_bvel.pgrid", "small_bvs.pgrid"}));
  EXPECT_EQ(bv::testing::file_text(code + ".map").rfind("BVEL Map Calculations using KesTRAV Program\n", 0), 0u);
}

TEST(MapFiles, GridHeaderAndValuesReadBack) {
  const Hand h = small_structure();
  const std::string code = (test_dir() / "g").string();
  bv::Calc_BVS_Map(h.conf, h.spg, h.cell, code, 3, 2, 2, "LI+1", 3.0f);
  bv::Calc_BVEL_Map(h.conf, h.spg, h.cell, code, 3, 2, 2, "LI+1", 3.0f);
  ASSERT_FALSE(bv::BVS_Error) << bv::BVS_Error_Text.trimmed();
  struct G {
    const char* file;
    const char* title;
  };
  for (const G g : {G{"_bvs.pgrid", "Bond Valence Map"}, G{"_bvel.pgrid", "Bond Valence Energy Landscape"}}) {
    SCOPED_TRACE(g.file);
    const Pgrid p = read_pgrid(code + g.file);
    ASSERT_EQ(p.bytes.size(), 152u + 4u * 12u);
    EXPECT_EQ(p.i32(0), 3);
    for (std::size_t off : {4u, 8u, 12u, 100u}) EXPECT_EQ(p.i32(off), 0) << off;
    EXPECT_EQ(p.bytes.substr(16, 80), tavelox::textio::padded(g.title, 79) + "\n");
    EXPECT_EQ(p.i32(96), 1);
    EXPECT_EQ(p.i32(104), 1);
    EXPECT_EQ(p.i32(108), 3);
    EXPECT_EQ(p.i32(112), 3);
    EXPECT_EQ(p.i32(116), 2);
    EXPECT_EQ(p.i32(120), 2);
    EXPECT_EQ(p.i32(124), 12);
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_EQ(p.f32(128 + 4 * k), 10.0f);
      EXPECT_EQ(p.f32(140 + 4 * k), 90.0f);
    }
  }
  // The sum map's values, x fastest: the origin on O1 (d = 0.0001 A), O2 at
  // 1.46667 and 1.86667 A from (1/3,0,0) and (2/3,0,0), zeros elsewhere
  // (Li-O d0 1.466, B0 0.37). The expansion reduces positions to the cell in
  // single precision (x + 10 less its integer part), which moves O2 by 5e-7
  // of the edge, 5e-6 A here: hence 3e-5.
  const std::vector<float> v = read_pgrid(code + "_bvs.pgrid").values();
  const std::vector<double> want = {std::exp((1.466 - 0.0001) / 0.37),
                                    std::exp((1.466 - 1.4666667) / 0.37),
                                    std::exp((1.466 - 1.8666667) / 0.37),
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0};
  for (std::size_t k = 0; k < want.size(); ++k) EXPECT_NEAR(v[k], want[k], 3e-5 * std::max(1.0, want[k])) << k;
}

TEST(MapFailures, FilesThatCannotBeWrittenAreNamed) {
  const Hand h = small_structure();
  const std::string code = (test_dir() / "no_such_folder" / "m").string();
  bv::Calc_BVS_Map(h.conf, h.spg, h.cell, code, 3, 2, 2, "LI+1", 3.0f);
  EXPECT_TRUE(bv::BVS_Error);
  EXPECT_EQ(bv::BVS_Error_Text.trimmed(), " Calc_BVS_Map: the map file cannot be written: " + code + ".map");
  EXPECT_TRUE(tavelox::structure_io::Export_Error);
  bv::Clear_Error_BVS();
  // Without a map file, the grid writer's failure is the one reported.
  bv::Calc_BVEL_Map(h.conf, h.spg, h.cell, code, 3, 2, 2, "LI+1", 3.0f);
  EXPECT_TRUE(bv::BVS_Error);
  EXPECT_EQ(bv::BVS_Error_Text.trimmed(), " Calc_BVEL_Map: the grid file cannot be written: " + code + "_bvel.pgrid");
  EXPECT_EQ(tavelox::structure_io::Export_Error_Text.trimmed(), "Error opening the file: " + code + "_bvel.pgrid");
}

// Failures before the grid: the message, no file, outputs untouched.
struct FailCase {
  const char* name;
  int map;  // 0 the sum map, 1 the energy landscape
  std::string test;
  int bad_index_atom = -1;  // atom whose species number is set to bad_index
  int bad_index = 0;
  std::string error;
};

void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

class MapFailureCases : public ::testing::TestWithParam<FailCase> {};

TEST_P(MapFailureCases, MessageAndNoFile) {
  const FailCase& c = GetParam();
  Hand h = small_structure();
  if (c.bad_index_atom >= 0) h.conf.Atom[static_cast<std::size_t>(c.bad_index_atom)].Ind_Aux[0] = c.bad_index;
  const fs::path dir = test_dir();
  const std::string code = (dir / "f").string();
  float volume = -3.0f, emin = -3.0f;
  int npix = -3;
  if (c.map == 0) {
    bv::Calc_BVS_Map(h.conf, h.spg, h.cell, code, 3, 2, 2, c.test, 3.0f, 0.2f, &volume);
  } else {
    bv::Calc_BVEL_Map(h.conf, h.spg, h.cell, code, 3, 2, 2, c.test, 3.0f, 0.2f, &volume, &emin, &npix, true);
  }
  EXPECT_TRUE(bv::BVS_Error);
  EXPECT_EQ(bv::BVS_Error_Text.trimmed(), c.error);
  EXPECT_TRUE(files_in(dir).empty());
  EXPECT_EQ(volume, -3.0f);
  EXPECT_EQ(emin, -3.0f);
  EXPECT_EQ(npix, -3);
}

const std::vector<FailCase> kFailCases = {
    {"SumTestSpeciesAbsent", 0, "NA+1  ", -1, 0, "The point atom NA+1   is not in the Species Table"},
    {"EnergyTestSpeciesAbsent", 1, "na+1", -1, 0, "The point atom na+1 is not in the Species Table"},
    {"SumCellAtomWithoutSpecies", 0, "LI+1", 2, 0, "The atom O1 is not in the Species Table"},
    {"EnergyCellAtomWithoutSpecies", 1, "LI+1", 3, 0, "The atom O2 is not in the Species Table"},
    {"SumSpeciesNumberPastTable", 0, "LI+1", 1, 4, " Calc_BVS_Map: the atom Mg1 has species number 4 outside 1..3"},
    {"EnergySpeciesNumberNegative", 1, "LI+1", 2, -1, " Calc_BVEL_Map: the atom O1 has species number -1 outside 1..3"},
};

INSTANTIATE_TEST_SUITE_P(Cases, MapFailureCases, ::testing::ValuesIn(kFailCases),
                         [](const auto& tp) { return std::string(tp.param.name); });

// A species without a principal quantum number (P-3 has no ion species
// record) is refused before the grid: as the test ion, and as a like-charged
// partner of an O-2 test ion. Cr(2+) is not in the 2011 table, so its pairs
// come from pair lines.
TEST(MapFailures, SpeciesWithoutQuantumNumber) {
  Hand h = hand_structure({{"Cr1", "Cr", "CR+2", 2.0f, 0.0f, 0.0f, 0.0f},
                           {"O1", "O", "O-2", -2.0f, 0.5f, 0.0f, 0.0f},
                           {"P1", "P", "P-3", -3.0f, 0.5f, 0.5f, 0.5f}},
                          {8.0f, 8.0f, 8.0f});
  const std::vector<std::string> lines{"CR+2 O-2 6 1.7 5 1.2 2.0 2.0", "CR+2 P-3 6 2.1 5 1.0 2.4 2.0"};
  bv::Set_BVEL_Table(h.conf, 2, lines);
  ASSERT_FALSE(bv::BVS_Error) << bv::BVS_Error_Text.trimmed();
  const fs::path dir = test_dir();
  for (const char* test : {"O-2", "P-3"}) {
    SCOPED_TRACE(test);
    bv::Clear_Error_BVS();
    int npix = -3;
    bv::Calc_BVEL_Map(h.conf, h.spg, h.cell, (dir / "q").string(), 4, 4, 4, test, 4.0f, 0.1f, nullptr, nullptr, &npix,
                      true);
    EXPECT_TRUE(bv::BVS_Error);
    EXPECT_EQ(bv::BVS_Error_Text.trimmed(),
              " Calc_BVEL_Map: the species P-3 has no principal quantum number (no ion species record)");
    EXPECT_EQ(npix, -3);
    EXPECT_TRUE(files_in(dir).empty());
  }
  // The cation as the test ion meets P-3 as an unlike partner: no quantum
  // number is needed.
  bv::Clear_Error_BVS();
  bv::Calc_BVEL_Map(h.conf, h.spg, h.cell, (dir / "q").string(), 4, 4, 4, "CR+2", 4.0f);
  EXPECT_FALSE(bv::BVS_Error) << bv::BVS_Error_Text.trimmed();
}

// No ion within a cut-off of 0 (or below): every energy and count is 0; with
// every active ion of the test species the cell list is empty and both files
// are still written; mobility mode without Mobility_Volume writes no volume
// block.
TEST(MapCalls, EmptySumsStillWriteTheFiles) {
  Hand h = small_structure();
  const fs::path dir = test_dir();
  const std::string code = (dir / "z").string();
  for (const float cutoff : {0.0f, -1.0f}) {
    bv::Calc_BVEL_Map(h.conf, h.spg, h.cell, code, 3, 2, 2, "LI+1", cutoff, std::nullopt, nullptr, nullptr, nullptr,
                      false);
    ASSERT_FALSE(bv::BVS_Error) << bv::BVS_Error_Text.trimmed();
    for (const float e : read_pgrid(code + "_bvel.pgrid").values()) EXPECT_EQ(e, 0.0f);
    for (const int c : point_table_counts(bv::testing::file_text(code + ".map"))) EXPECT_EQ(c, 0);
  }
  // Only Li active: nothing to sum.
  for (std::size_t i = 1; i < h.conf.Atom.size(); ++i) h.conf.Atom[i].Active = false;
  fs::remove_all(dir);
  fs::create_directories(dir);
  bv::Calc_BVEL_Map(h.conf, h.spg, h.cell, code, 3, 2, 2, "LI+1", 3.0f, std::nullopt, nullptr, nullptr, nullptr, true);
  bv::Calc_BVS_Map(h.conf, h.spg, h.cell, code, 3, 2, 2, "LI+1", 3.0f, 0.2f);
  ASSERT_FALSE(bv::BVS_Error) << bv::BVS_Error_Text.trimmed();
  EXPECT_EQ(files_in(dir), (std::vector<std::string>{"z.map", "z_bvel.pgrid", "z_bvs.pgrid"}));
  for (const float e : read_pgrid(code + "_bvel.pgrid").values()) EXPECT_EQ(e, 0.0f);
  const std::string text = bv::testing::file_text(code + ".map");
  EXPECT_EQ(text.find("Value of delta"), std::string::npos);
  EXPECT_EQ(text.find("! List ot favourable"), std::string::npos);
  EXPECT_NE(text.find("DENSITY_MAP\n    0.0000        0.0000    "), std::string::npos);
}

// Requests that would exhaust memory are refused with their reason.
TEST(MapFailures, GridOrReachTooLarge) {
  const Hand h = small_structure();
  const fs::path dir = test_dir();
  bv::Calc_BVS_Map(h.conf, h.spg, h.cell, (dir / "big").string(), 1024, 1024, 512, "LI+1", 3.0f);
  EXPECT_EQ(bv::BVS_Error_Text.trimmed(), " Calc_BVS_Map: a grid of 1024 x 1024 x 512 points is too large");
  bv::Clear_Error_BVS();
  bv::Calc_BVEL_Map(h.conf, h.spg, h.cell, (dir / "big").string(), 2, 2, 2, "LI+1", 1.0e4f);
  EXPECT_EQ(bv::BVS_Error_Text.trimmed(),
            " Calc_BVEL_Map: the cut-off of 10000.000 A reaches too many lattice images of the cell");
  EXPECT_TRUE(files_in(dir).empty());
}

// The count of terms is not held to 16 bits: O on the lattice of a 3 A cube
// and a 60 A cut-off give, at the origin, one term per lattice vector n with
// |n|^2 <= 400, more than 32767.
TEST(MapCalls, CountOfTermsPast16Bits) {
  Hand h = hand_structure({{"Li1", "Li", "LI+1", 1.0f, 0.5f, 0.5f, 0.5f}, {"O1", "O", "O-2", -2.0f, 0.0f, 0.0f, 0.0f}},
                          {3.0f, 3.0f, 3.0f});
  bv::Set_BVEL_Table(h.conf);
  ASSERT_FALSE(bv::BVS_Error) << bv::BVS_Error_Text.trimmed();
  const std::string code = (test_dir() / "many").string();
  bv::Calc_BVEL_Map(h.conf, h.spg, h.cell, code, 1, 1, 1, "LI+1", 60.0f, std::nullopt, nullptr, nullptr, nullptr,
                    false);
  ASSERT_FALSE(bv::BVS_Error) << bv::BVS_Error_Text.trimmed();
  int lattice = 0;
  for (int i = -20; i <= 20; ++i)
    for (int j = -20; j <= 20; ++j)
      for (int k = -20; k <= 20; ++k)
        if (i * i + j * j + k * k <= 400) ++lattice;
  ASSERT_GT(lattice, 32767);
  EXPECT_EQ(point_table_counts(bv::testing::file_text(code + ".map")), std::vector<int>{lattice});
}

// A cation-anion pair the sum map needs but whose d0 is 0 is refused before
// the grid, naming the pair.
TEST(MapFailures, PairWithoutParameters) {
  const Hand h = small_structure();
  bv::BV_Pair_Tables.BV_d0(0, 2) = 0.0f;
  bv::BV_Pair_Tables.BV_d0(2, 0) = 0.0f;
  const fs::path dir = test_dir();
  bv::Calc_BVS_Map(h.conf, h.spg, h.cell, (dir / "m").string(), 3, 2, 2, "LI+1", 3.0f);
  EXPECT_TRUE(bv::BVS_Error);
  EXPECT_EQ(bv::BVS_Error_Text.trimmed(), " Bond-Valence parameters not found for pair: LI+1-O-2");
  EXPECT_TRUE(files_in(dir).empty());
}

// Nothing at all for an empty configuration or a grid size below 1; the
// configuration is never changed; the test label counts in capitals on its
// first four characters.
TEST(MapCalls, SilentReturnsUnchangedConfAndLabels) {
  Hand h = small_structure();
  const fs::path dir = test_dir();
  const std::string code = (dir / "n").string();
  float volume = -3.0f;
  bv::Calc_BVS_Map(h.conf, h.spg, h.cell, code, 0, 2, 2, "LI+1", 3.0f, 0.1f, &volume);
  bv::Calc_BVEL_Map(h.conf, h.spg, h.cell, code, 3, 2, -1, "LI+1", 3.0f, 0.1f, &volume);
  bv::BV_Atom_Config_Type empty = h.conf;
  empty.Natoms = 0;
  bv::Calc_BVS_Map(empty, h.spg, h.cell, code, 3, 2, 2, "LI+1", 3.0f);
  EXPECT_FALSE(bv::BVS_Error);
  EXPECT_TRUE(files_in(dir).empty());
  EXPECT_EQ(volume, -3.0f);

  const bv::BV_Atom_Config_Type before = h.conf;
  bv::Calc_BVS_Map(h.conf, h.spg, h.cell, code, 3, 2, 2, "li+1xyz", 3.0f);
  ASSERT_FALSE(bv::BVS_Error) << bv::BVS_Error_Text.trimmed();
  const std::string lower = slurp(code + "_bvs.pgrid");
  bv::Calc_BVS_Map(h.conf, h.spg, h.cell, code, 3, 2, 2, "LI+1", 3.0f);
  EXPECT_EQ(slurp(code + "_bvs.pgrid"), lower);
  for (std::size_t i = 0; i < before.Atom.size(); ++i) {
    EXPECT_EQ(h.conf.Atom[i].Active, before.Atom[i].Active);
    EXPECT_EQ(h.conf.Atom[i].Lab, before.Atom[i].Lab);
  }
  // Pair tables of another configuration are refused.
  bv::BV_Atom_Config_Type other = h.conf;
  bv::Set_BV_Table(bv::testing::make_conf({{"Na1", "Na", 1.0f}, {"Cl1", "Cl", -1.0f}}));
  bv::Clear_Error_BVS();
  bv::Calc_BVS_Map(other, h.spg, h.cell, code, 3, 2, 2, "LI+1", 3.0f);
  EXPECT_TRUE(bv::BVS_Error);
  EXPECT_EQ(bv::BVS_Error_Text.trimmed(),
            " Calc_BVS_Map: the pair tables hold 2 species, the configuration 3: set them up for it first");
}

}  // namespace

namespace {

// ------------------------------------------------------------ golden files

struct GoldenCase {
  const char* name;
  int map;  // 0 sum map, 1 energy landscape
  std::optional<float> delta;
  bool volume;
  std::optional<bool> map_output;
  const char* text;
};

void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

class GoldenMaps : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenMaps, TextAsLaidOut) {
  const GoldenCase& c = GetParam();
  const Hand h = small_structure();
  const std::string code = (test_dir() / "gold").string();
  float volume = 0.0f, emin = 0.0f;
  int npix = 0;
  if (c.map == 0) {
    bv::Calc_BVS_Map(h.conf, h.spg, h.cell, code, 3, 2, 2, "LI+1", 3.0f, c.delta, c.volume ? &volume : nullptr);
  } else {
    bv::Calc_BVEL_Map(h.conf, h.spg, h.cell, code, 3, 2, 2, "Li+1", 3.0f, c.delta, c.volume ? &volume : nullptr,
                      c.volume ? &emin : nullptr, c.volume ? &npix : nullptr, c.map_output);
  }
  ASSERT_FALSE(bv::BVS_Error) << bv::BVS_Error_Text.trimmed();
  EXPECT_EQ(bv::testing::file_text(code + ".map"), c.text);
}

// Checked by hand against the layouts. Sums: 52.557 = exp((1.466 - 0.0001)/0.37)
// on O1, 0.99821 and 0.33861 from O2 at 1.46667 and 1.86667 A, the only
// favourable point (1/3,0,0), 1000/12 A^3 for it in mobility mode. Energies:
// the Li-O Morse terms 1736.1, 1.2430, -0.96511 at the same distances and the
// screened Mg term 0.22099 at 1.66667 A (14.399645 * 2/sqrt(6) * (erfc(d/s)/d -
// erfc(3/s)/3), s = 1.0952). "Atom Li_long_label_1  LI+1" is overwritten from
// column 20, the species field of the expanded list from column 23.
const std::vector<GoldenCase> kGoldenCases = {
    {"SumFavourableSites", 0, std::nullopt, false, std::nullopt, R"(BVS Map Calculations using KesTRAV Program
BVS Map for species LI+1
CELL      10.0000     10.0000     10.0000     90.000  90.000  90.000
SPGR  P 1
 => Global distance cutoff:    3.0000 angstroms

 Bond-Valence parameters (d0,B0) for Zachariasen formula:  s= exp{(d0-d)/B0}
   (data read from internal table or provided by the user)

   Type  1: LI+1 with type  3: O-2  d0= 1.466    B0= 0.370   => Reference: Brown and Altermatt, (1985), Acta Cryst. B41, 244-247 (empirical)
   Cation (Eff. radius): LI+1( 0.760)      Anion  (Eff. radius): O-2 ( 1.400)

   Type  2: MG+2 with type  3: O-2  d0= 1.693    B0= 0.370   => Reference: Brown and Altermatt, (1985), Acta Cryst. B41, 244-247 (empirical)
   Cation (Eff. radius): MG+2( 0.720)      Anion  (Eff. radius): O-2 ( 1.400)

! List ot atoms  
Atom Li_long_label_     0.25000     0.25000     0.25000     1.00000     1.00000
Atom Mg1  MG+2          0.50000     0.50000     0.50000     0.80000     1.00000
Atom O1  O-2            0.00000     0.00000     0.00000     0.60000     1.00000
Atom O2  O-2            0.48000     0.00000     0.00000     0.70000     1.00000
! List ot favourable positions for inserting the species LI+1
#   1  Position: (   0.33333   0.00000   0.00000)  Valence:    0.998
! Grid values: ndimx,ndimy,ndimz [0,ndimx-1] [0,ndimy-1] [0,ndimz-1]  
GRID      3     2     2     0     2     0     1     0     1
DENSITY_MAP
    52.557       0.99821       0.33861        0.0000        0.0000        0.0000        0.0000        0.0000        0.0000        0.0000    
    0.0000        0.0000    
)"},
    {"SumMobility", 0, 0.3f, true, std::nullopt, R"(BVS Map Calculations using KesTRAV Program
BVS Map for species LI+1
CELL      10.0000     10.0000     10.0000     90.000  90.000  90.000
SPGR  P 1
 => Global distance cutoff:    3.0000 angstroms

 Bond-Valence parameters (d0,B0) for Zachariasen formula:  s= exp{(d0-d)/B0}
   (data read from internal table or provided by the user)

   Type  1: LI+1 with type  3: O-2  d0= 1.466    B0= 0.370   => Reference: Brown and Altermatt, (1985), Acta Cryst. B41, 244-247 (empirical)
   Cation (Eff. radius): LI+1( 0.760)      Anion  (Eff. radius): O-2 ( 1.400)

   Type  2: MG+2 with type  3: O-2  d0= 1.693    B0= 0.370   => Reference: Brown and Altermatt, (1985), Acta Cryst. B41, 244-247 (empirical)
   Cation (Eff. radius): MG+2( 0.720)      Anion  (Eff. radius): O-2 ( 1.400)

! List ot atoms  
Atom Li_long_label_     0.25000     0.25000     0.25000     1.00000     1.00000
Atom Mg1  MG+2          0.50000     0.50000     0.50000     0.80000     1.00000
Atom O1  O-2            0.00000     0.00000     0.00000     0.60000     1.00000
Atom O2  O-2            0.48000     0.00000     0.00000     0.70000     1.00000

Value of delta for volumen calculation:    0.3000 eV
Available volume for ion mobility in the unit cell:   83.3333 angstroms^3
Volume  fraction for ion mobility in the unit cell:    8.3333%
! Grid values: ndimx,ndimy,ndimz [0,ndimx-1] [0,ndimy-1] [0,ndimz-1]  
GRID      3     2     2     0     2     0     1     0     1
DENSITY_MAP
    0.0000       0.99821        0.0000        0.0000        0.0000        0.0000        0.0000        0.0000        0.0000        0.0000    
    0.0000        0.0000    
)"},
    {"EnergyDensityMap", 1, 0.5f, true, true, R"(BVEL Map Calculations using KesTRAV Program
BVEL Map for species LI+1
CELL      10.0000     10.0000     10.0000     90.000  90.000  90.000
SPGR  P 1
 => Global distance cutoff:    3.0000 angstroms
 Bond-Valence Energy parameters (D0,Rmin,alpha) for Morse Potential:  D0*[{exp(alpha(dmin-d))-1}^2-1]
   (data read from internal table or provided by the user)

   Type  1: LI+1 with type  3: O-2 
    D0  =  0.98816       Rmin =  1.94001  Alpha =  1.93798
  Av. Coord.=  5.02100    R0  =  1.17096   R-cutoff =  5.50000   => Reference: S. Adams and R. Prasada Rao (2011) Phys. Status Solidi A 208, 1746-1753
   Cation (Eff. radius): LI+1( 0.760)      Anion  (Eff. radius): O-2 ( 1.400)

   Type  2: MG+2 with type  3: O-2 
    D0  =  1.57554       Rmin =  1.95627  Alpha =  1.95312
  Av. Coord.=  5.89700    R0  =  1.48398   R-cutoff =  5.50000   => Reference: S. Adams and R. Prasada Rao (2011) Phys. Status Solidi A 208, 1746-1753
   Cation (Eff. radius): MG+2( 0.720)      Anion  (Eff. radius): O-2 ( 1.400)

   Principal Quantum Number (test ion):   2 for species: Li+1
   Principal Quantum Number:   2 for species: LI+1
   Principal Quantum Number:   3 for species: MG+2
   Principal Quantum Number:   2 for species: O-2 
 List of atoms  
      Label  Species       X           Y           Z         Biso     OccFactor    Occupancy 
Atom    Mg1  MG+2       0.50000     0.50000     0.50000     0.80000     1.00000     1.00000
Atom     O1  O-2        0.00000     0.00000     0.00000     0.60000     1.00000     1.00000
Atom     O2  O-2        0.48000     0.00000     0.00000     0.70000     1.00000     1.00000

 Expanded List of atoms  
    #      Label  Species     X           Y           Z         Biso     OccFactor    Occupancy 
    1 Atom    Mg1  MG+     0.50000     0.50000     0.50000     0.80000     1.00000     1.00000
    2 Atom     O1  O-2     0.00000     0.00000     0.00000     0.60000     1.00000     1.00000
    3 Atom     O2  O-2     0.48000     0.00000     0.00000     0.70000     1.00000     1.00000

Value of delta for volumen calculation:    0.5000 eV
Available volume for ion mobility in the unit cell:   83.3333 angstroms^3
Volume  fraction for ion mobility in the unit cell:    8.3333%
Minum Energy (in eV):   -0.9651  Number of pixels with Emin < Energy < Emin+Delta:        1
! Grid values: ndimx,ndimy,ndimz [0,ndimx-1] [0,ndimy-1] [0,ndimz-1]  
GRID      3     2     2     0     2     0     1     0     1
DENSITY_MAP
    1736.1        1.2430      -0.96511        0.0000        0.0000        0.0000        0.0000        0.0000        0.0000        0.0000    
   0.22099       0.22099    
)"},
    {"EnergyPointTable", 1, std::nullopt, false, false, R"(BVEL Map Calculations using KesTRAV Program
BVEL Map for species LI+1
CELL      10.0000     10.0000     10.0000     90.000  90.000  90.000
SPGR  P 1
 => Global distance cutoff:    3.0000 angstroms
 Bond-Valence Energy parameters (D0,Rmin,alpha) for Morse Potential:  D0*[{exp(alpha(dmin-d))-1}^2-1]
   (data read from internal table or provided by the user)

   Type  1: LI+1 with type  3: O-2 
    D0  =  0.98816       Rmin =  1.94001  Alpha =  1.93798
  Av. Coord.=  5.02100    R0  =  1.17096   R-cutoff =  5.50000   => Reference: S. Adams and R. Prasada Rao (2011) Phys. Status Solidi A 208, 1746-1753
   Cation (Eff. radius): LI+1( 0.760)      Anion  (Eff. radius): O-2 ( 1.400)

   Type  2: MG+2 with type  3: O-2 
    D0  =  1.57554       Rmin =  1.95627  Alpha =  1.95312
  Av. Coord.=  5.89700    R0  =  1.48398   R-cutoff =  5.50000   => Reference: S. Adams and R. Prasada Rao (2011) Phys. Status Solidi A 208, 1746-1753
   Cation (Eff. radius): MG+2( 0.720)      Anion  (Eff. radius): O-2 ( 1.400)

   Principal Quantum Number (test ion):   2 for species: Li+1
   Principal Quantum Number:   2 for species: LI+1
   Principal Quantum Number:   3 for species: MG+2
   Principal Quantum Number:   2 for species: O-2 
 List of atoms  
      Label  Species       X           Y           Z         Biso     OccFactor    Occupancy 
Atom    Mg1  MG+2       0.50000     0.50000     0.50000     0.80000     1.00000     1.00000
Atom     O1  O-2        0.00000     0.00000     0.00000     0.60000     1.00000     1.00000
Atom     O2  O-2        0.48000     0.00000     0.00000     0.70000     1.00000     1.00000

 Expanded List of atoms  
    #      Label  Species     X           Y           Z         Biso     OccFactor    Occupancy 
    1 Atom    Mg1  MG+     0.50000     0.50000     0.50000     0.80000     1.00000     1.00000
    2 Atom     O1  O-2     0.00000     0.00000     0.00000     0.60000     1.00000     1.00000
    3 Atom     O2  O-2     0.48000     0.00000     0.00000     0.70000     1.00000     1.00000
! Grid values: ndimx,ndimy,ndimz [0,ndimx-1] [0,ndimy-1] [0,ndimz-1]  
GRID      3     2     2     0     2     0     1     0     1
    X         Y         Z        Energy(eV)   #Contr.Terms
   0.00000   0.00000   0.00000   1736.119751           1
   0.33333   0.00000   0.00000      1.242993           1
   0.66667   0.00000   0.00000     -0.965111           1
   0.00000   0.50000   0.00000      0.000000           0
   0.33333   0.50000   0.00000      0.000000           0
   0.66667   0.50000   0.00000      0.000000           0
   0.00000   0.00000   0.50000      0.000000           0
   0.33333   0.00000   0.50000      0.000000           0
   0.66667   0.00000   0.50000      0.000000           0
   0.00000   0.50000   0.50000      0.000000           0
   0.33333   0.50000   0.50000      0.220991           1
   0.66667   0.50000   0.50000      0.220991           1
)"},
};

INSTANTIATE_TEST_SUITE_P(Cases, GoldenMaps, ::testing::ValuesIn(kGoldenCases),
                         [](const auto& tp) { return std::string(tp.param.name); });

}  // namespace
