// The CIF outputs of two whole jobs as outside programs read them. zt2k
// runs, as a child process in a temporary folder, the shipped corundum
// example with the CIF outputs and the geometry listing switched on and the
// shipped lead sulphate example with a partly occupied Pb site and a
// magnetic phase (peer_jobs/). The readings of the same files by gemmi,
// PyCifRW and cctbx (scripts/cif_outputs/read_cif_outputs.py, written once
// into cif_peer_readings.tsv) are checked three ways: the files written now
// still hold the texts the peers read; the peers read each text as the
// number it shows (no cut esd, no cell of zeros); and what they read is the
// job's own result as its listing (.out) gives it: cell, coordinates,
// displacements from B and from the betas, chemical occupancies (with the
// peers' site multiplicities), moments with their deviations, agreement
// factors as fractions, one row per reflection of a doublet, and distances
// and angles that cctbx computes from the structure report.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "refine/testing/testing_job_runs.h"

namespace {

namespace fs = std::filesystem;

using refine::testkit::read_file;

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> w;
  for (std::string s; in >> s;) w.push_back(s);
  return w;
}

// ---------------------------------------------------------------------------
// A small CIF reader: blocks of items, a loop's items as columns.
// ---------------------------------------------------------------------------
struct Cif_Block {
  std::map<std::string, std::vector<std::string>> items;
  const std::vector<std::string>* find(const std::string& tag) const {
    const auto it = items.find(tag);
    return it == items.end() ? nullptr : &it->second;
  }
};
using Cif_File = std::map<std::string, Cif_Block>;

std::vector<std::string> cif_tokens(const std::string& text) {
  std::vector<std::string> t;
  const auto lines = split_lines(text);
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string& l = lines[n];
    if (!l.empty() && l[0] == ';') {
      std::string field = l.substr(1);
      while (++n < lines.size() && (lines[n].empty() || lines[n][0] != ';')) field += "\n" + lines[n];
      t.push_back(field);
      continue;
    }
    std::size_t i = 0;
    while (i < l.size()) {
      if (l[i] == ' ' || l[i] == '\t') {
        ++i;
        continue;
      }
      if (l[i] == '#') break;
      if (l[i] == '\'' || l[i] == '"') {
        const char q = l[i];
        std::size_t j = i + 1;
        while (j < l.size() && !(l[j] == q && (j + 1 == l.size() || l[j + 1] == ' ' || l[j + 1] == '\t'))) ++j;
        t.push_back(l.substr(i + 1, j - i - 1));
        i = j + 1;
        continue;
      }
      std::size_t j = i;
      while (j < l.size() && l[j] != ' ' && l[j] != '\t') ++j;
      t.push_back(l.substr(i, j - i));
      i = j;
    }
  }
  return t;
}

Cif_File read_cif(const fs::path& p) {
  Cif_File f;
  const auto t = cif_tokens(read_file(p));
  Cif_Block* b = nullptr;
  for (std::size_t i = 0; i < t.size();) {
    if (t[i].rfind("data_", 0) == 0) {
      b = &f[t[i].substr(5)];
      ++i;
    } else if (t[i] == "loop_" && b) {
      std::vector<std::string> tags;
      for (++i; i < t.size() && t[i][0] == '_'; ++i) tags.push_back(t[i]);
      for (std::size_t c = 0; i < t.size() && t[i][0] != '_' && t[i] != "loop_" && t[i].rfind("data_", 0) != 0;
           ++i, ++c)
        b->items[tags[c % tags.size()]].push_back(t[i]);
    } else if (t[i][0] == '_' && b && i + 1 < t.size()) {
      b->items[t[i]] = {t[i + 1]};
      i += 2;
    } else {
      ++i;
    }
  }
  return f;
}

// ---------------------------------------------------------------------------
// value(esd) texts
// ---------------------------------------------------------------------------
struct Esd_Value {
  bool ok = false;
  double value = 0.0, esd = 0.0, unit = 0.0;  // unit: one in the last decimal
};

Esd_Value parse_esd(const std::string& s) {
  Esd_Value v;
  const std::size_t open = s.find('(');
  const std::string num = s.substr(0, open);
  if (num.empty()) return v;
  char* end = nullptr;
  v.value = std::strtod(num.c_str(), &end);
  if (end != num.c_str() + num.size()) return v;
  const std::size_t dot = num.find('.');
  const int decimals = dot == std::string::npos ? 0 : static_cast<int>(num.size() - dot - 1);
  v.unit = std::pow(10.0, -decimals);
  if (open != std::string::npos) {
    if (s.back() != ')' || s.size() < open + 3) return v;
    const std::string e = s.substr(open + 1, s.size() - open - 2);
    if (e.find_first_not_of("0123456789") != std::string::npos) return v;
    v.esd = std::stod(e) * v.unit;
  }
  v.ok = true;
  return v;
}

// ---------------------------------------------------------------------------
// The peers' readings.
// ---------------------------------------------------------------------------
struct Reading {
  std::string file, block, item, label, text, gemmi, cctbx;
};

std::vector<Reading> readings() {
  std::vector<Reading> r;
  for (const auto& l : split_lines(read_file(fs::path(TAVELOX_TEST_DATA) / "cif_peer_readings.tsv"))) {
    if (l.empty() || l[0] == '#') continue;
    std::vector<std::string> f;
    std::string cell;
    std::istringstream in(l);
    while (std::getline(in, cell, '\t')) f.push_back(cell);
    if (f.size() == 7) r.push_back({f[0], f[1], f[2], f[3], f[4], f[5], f[6]});
  }
  return r;
}

const Reading* find_reading(const std::vector<Reading>& all, const std::string& file, const std::string& block,
                            const std::string& item, const std::string& label = "-") {
  for (const auto& r : all)
    if (r.file == file && r.block == block && r.item == item && r.label == label) return &r;
  return nullptr;
}

double number(const std::string& s) { return std::strtod(s.c_str(), nullptr); }

// ---------------------------------------------------------------------------
// The two jobs, run once per test program.
// ---------------------------------------------------------------------------
int run_zt2k(const fs::path& dir, const std::string& code) {
  const fs::path here = fs::current_path();
  fs::current_path(dir);
  const int status = refine::testkit::run_program(ZT2K_PATH, code);
  fs::current_path(here);
  return status;
}

struct Jobs {
  fs::path dir;
  bool ok = false;
  fs::path corundum() const { return dir / "cif_corundum"; }
  fs::path magnetic() const { return dir / "cif_magnetic"; }
};

// Removes the jobs' folder with all the runs wrote there.
struct Folder_Owner {
  fs::path dir;
  ~Folder_Owner() {
    std::error_code ec;
    if (!dir.empty()) fs::remove_all(dir, ec);
  }
};

const Jobs& jobs() {
  static const Jobs j = [] {
    Jobs out;
    std::string tmpl = (fs::temp_directory_path() / "cif_peers.XXXXXX").string();
    if (!mkdtemp(tmpl.data())) return out;
    out.dir = tmpl;
    const fs::path examples(TAVELOX_EXAMPLES_DIR);
    const std::array<std::pair<const char*, fs::path>, 2> list = {
        std::pair{"cif_corundum", examples / "xray_hexagonal" / "xray_hexagonal.dat"},
        std::pair{"cif_magnetic", examples / "neutron_orthorhombic" / "neutron_orthorhombic.dat"}};
    out.ok = true;
    for (const auto& [code, data] : list) {
      const fs::path d = out.dir / code;
      fs::create_directories(d);
      fs::copy_file(fs::path(TAVELOX_TEST_DATA) / "peer_jobs" / (std::string(code) + ".vmf"), d / (std::string(code) + ".vmf"));
      fs::copy_file(data, d / data.filename());
      out.ok = out.ok && run_zt2k(d, code) == 0;
    }
    return out;
  }();
  // Made after j, so it goes first at the program's end while j still names
  // the folder.
  static const Folder_Owner owner{j.dir};
  return j;
}

fs::path written(const std::string& file) {
  const fs::path c = jobs().corundum() / file;
  return fs::exists(c) ? c : jobs().magnetic() / file;
}

// ---------------------------------------------------------------------------
// The listing of the last cycle: per phase its atoms, betas, moments and
// cell with their deviations, and the agreement factors of the pattern.
// ---------------------------------------------------------------------------
struct Listed {
  double value = 0.0, sigma = 0.0;
};
struct Listed_Atom {
  std::array<Listed, 5> p{};  // x, y, z, B, occ
  std::array<Listed, 6> beta{};
  std::array<Listed, 3> moment{};
  bool aniso = false;
};
struct Listed_Phase {
  std::map<std::string, Listed_Atom> atoms;
  std::array<Listed, 6> cell{};
  double bragg_r = 0.0;
};
// An agreement factor in percent with half a unit of its last listed decimal.
struct Listed_Percent {
  double value = 0.0, half_unit = 0.0;
};
Listed_Percent percent(const std::string& w) {
  const std::size_t dot = w.find('.');
  const int decimals = dot == std::string::npos ? 0 : static_cast<int>(w.size() - dot - 1);
  return {number(w), 0.5 * std::pow(10.0, -decimals)};
}
struct Listing {
  std::map<int, Listed_Phase> phases;
  Listed_Percent rp, rwp, rexp, crp, crwp, crexp;
};

Listing read_listing(const fs::path& out) {
  Listing L;
  const auto lines = split_lines(read_file(out));
  std::size_t start = 0;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].find(" => CYCLE No.:") == 0) start = i;
  int phase = 0;
  bool r_done = false;
  for (std::size_t i = start; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (l.rfind(" => Phase ", 0) == 0 && l.find("Name:") != std::string::npos) {
      phase = std::stoi(l.substr(10));
      continue;
    }
    if (l.rfind(" => Phase:", 0) == 0) phase = std::stoi(l.substr(10));
    if (l.rfind(" => Bragg R-factor:", 0) == 0) L.phases[phase].bragg_r = number(words(l)[3]);
    if (phase == 0) continue;
    auto& P = L.phases[phase];
    if (l.rfind(" Atom        x ", 0) == 0) {
      for (std::size_t j = i + 2; j < lines.size() && !words(lines[j]).empty(); ++j) {
        const auto w = words(lines[j]);
        if (w.size() < 16) break;
        auto& a = P.atoms[w[0]];
        for (std::size_t q = 0; q < 5; ++q) a.p[q] = {number(w[1 + 3 * q]), number(w[3 + 3 * q])};
      }
    } else if (l.rfind(" Atom         B11", 0) == 0) {
      // Two lines of an atom's betas, then its eigenvalue report, up to the
      // profile parameters.
      for (std::size_t j = i + 2; j + 1 < lines.size() && lines[j].rfind(" ==>", 0) != 0; ++j) {
        const auto w1 = words(lines[j]), w2 = words(lines[j + 1]);
        if (w1.size() != 10 || w2.size() != 9 || !P.atoms.count(w1[0])) continue;
        auto& a = P.atoms[w1[0]];
        for (std::size_t q = 0; q < 3; ++q) {
          a.beta[q] = {number(w1[1 + 3 * q]), number(w1[3 + 3 * q])};
          a.beta[3 + q] = {number(w2[3 * q]), number(w2[2 + 3 * q])};
        }
        // Isotropic atoms are listed with zero betas.
        for (const auto& b : a.beta) a.aniso = a.aniso || b.value != 0.0;
        ++j;
      }
    } else if (l.rfind(" Atom        Mx", 0) == 0) {
      for (std::size_t j = i + 1; j < lines.size() && !words(lines[j]).empty(); ++j) {
        const auto w = words(lines[j]);
        if (w.size() < 10) break;
        auto& a = P.atoms[w[0]];
        for (std::size_t q = 0; q < 3; ++q) a.moment[q] = {number(w[1 + 3 * q]), number(w[3 + 3 * q])};
      }
    } else if (l.rfind(" => Cell parameters:", 0) == 0) {
      for (std::size_t q = 0; q < 6; ++q) {
        const auto w = words(lines[i + 1 + q]);
        P.cell[q] = {number(w[0]), number(w[2])};
      }
    }
    if (!r_done && l.rfind(" => R-Factors:", 0) == 0) {
      const auto w = words(l);
      L.rp = percent(w[2]);
      L.rwp = percent(w[3]);
      L.rexp = percent(words(lines[i + 1])[3]);
    }
    if (!r_done && l.rfind(" => Conventional Rietveld", 0) == 0) {
      const auto w = words(l);
      L.crp = percent(w[6]);
      L.crwp = percent(w[7]);
      L.crexp = percent(w[8]);
      r_done = true;
    }
  }
  return L;
}

// The text shows the listed value (to its last decimal, the listing's own
// rounding allowed) and the listed deviation (rounded to that decimal).
void expect_shows(const std::string& text, const Listed& l, double listing_unit, const std::string& what) {
  SCOPED_TRACE(what + " " + text);
  const Esd_Value v = parse_esd(text);
  ASSERT_TRUE(v.ok);
  EXPECT_NEAR(v.value, l.value, 0.5 * v.unit + 0.5 * listing_unit + 1e-9);
  EXPECT_NEAR(v.esd, l.sigma, 0.5 * v.unit + 0.5 * listing_unit + 1e-9);
}

class Cif_Peers : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(jobs().ok) << "zt2k did not finish the peer jobs in " << jobs().dir; }
};

// Every text the peers read is in the file written now (same block, item
// and row), every text reads as one number to all three peers and cctbx's
// strict parser finds no error.
TEST_F(Cif_Peers, WrittenFilesHoldTheTextsThePeersReadAsNumbers) {
  const auto all = readings();
  ASSERT_GT(all.size(), 300u);
  std::map<std::string, Cif_File> files;
  std::map<std::string, std::size_t> next_row;
  for (const auto& r : all) {
    SCOPED_TRACE(r.file + " " + r.block + " " + r.item + " " + r.label + " " + r.text);
    if (r.item == "cctbx_errors") {
      EXPECT_EQ(r.cctbx, "0");
      continue;
    }
    if (r.item[0] != '_') continue;
    if (!files.count(r.file)) files[r.file] = read_cif(written(r.file));
    const auto& f = files[r.file];
    ASSERT_TRUE(f.count(r.block));
    const auto* column = f.at(r.block).find(r.item);
    ASSERT_NE(column, nullptr);
    const std::size_t row = next_row[r.file + "|" + r.block + "|" + r.item]++;
    ASSERT_LT(row, column->size());
    EXPECT_EQ((*column)[row], r.text);
    const Esd_Value v = parse_esd(r.text);
    const bool numeric = r.item.find("type_symbol") == std::string::npos && r.item.find("name_H-M") == std::string::npos;
    if (!numeric) continue;
    ASSERT_TRUE(v.ok) << "not a value(esd) text";
    EXPECT_NEAR(number(r.gemmi), v.value, 1e-9 + 1e-7 * std::fabs(v.value)) << "gemmi read " << r.gemmi;
    // cctbx computes distances, angles and Ueq itself and makes U obey the
    // site symmetry: those agree within the deviations.
    const bool computed = r.item == "_geom_bond_distance" || r.item == "_geom_angle" ||
                          r.item == "_atom_site_U_iso_or_equiv" || r.item.rfind("_atom_site_aniso_U_", 0) == 0;
    const double tol = computed ? std::max(0.5 * v.unit, 3.0 * v.esd) : 1e-9 + 1e-7 * std::fabs(v.value);
    EXPECT_NEAR(number(r.cctbx), v.value, tol) << "cctbx read " << r.cctbx;
  }
}

// The structure reports: cell, coordinates, Uiso, U from the betas and the
// chemical occupancy against the listing of the job.
struct Structure_Case {
  const char* name;
  const char* file;
  const char* out;
  int phase;
  const char* block;
};
void PrintTo(const Structure_Case& c, std::ostream* os) { *os << c.name; }

class Cif_Peer_Structures : public Cif_Peers, public ::testing::WithParamInterface<Structure_Case> {};

TEST_P(Cif_Peer_Structures, ReadAsTheListingGivesTheResult) {
  const auto& c = GetParam();
  const auto all = readings();
  const fs::path dir = std::string(c.out) == "cif_corundum.out" ? jobs().corundum() : jobs().magnetic();
  const Listing L = read_listing(dir / c.out);
  ASSERT_TRUE(L.phases.count(c.phase));
  const Listed_Phase& P = L.phases.at(c.phase);
  static const std::array<const char*, 6> kCell = {"_cell_length_a", "_cell_length_b", "_cell_length_c",
                                                    "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"};
  std::array<double, 6> cell{};
  for (std::size_t i = 0; i < 6; ++i) {
    const Reading* r = find_reading(all, c.file, c.block, kCell[i]);
    ASSERT_NE(r, nullptr) << kCell[i];
    expect_shows(r->text, P.cell[i], 1e-6, kCell[i]);
    cell[i] = number(r->cctbx);
  }
  // Reciprocal lengths of the peer's cell for U = beta / (2 pi^2 a*_i a*_j).
  const double d2r = M_PI / 180.0;
  const double ca = std::cos(cell[3] * d2r), cb = std::cos(cell[4] * d2r), cg = std::cos(cell[5] * d2r);
  const double sa = std::sin(cell[3] * d2r), sb = std::sin(cell[4] * d2r), sg = std::sin(cell[5] * d2r);
  const double V = cell[0] * cell[1] * cell[2] * std::sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg);
  const std::array<double, 3> rl = {cell[1] * cell[2] * sa / V, cell[0] * cell[2] * sb / V, cell[0] * cell[1] * sg / V};
  const double order = number(find_reading(all, c.file, c.block, "group_order")->cctbx);
  ASSERT_FALSE(P.atoms.empty());
  for (const auto& [label, a] : P.atoms) {
    SCOPED_TRACE(label);
    static const std::array<const char*, 3> kX = {"_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z"};
    for (std::size_t q = 0; q < 3; ++q) {
      const Reading* r = find_reading(all, c.file, c.block, kX[q], label);
      ASSERT_NE(r, nullptr);
      expect_shows(r->text, a.p[q], 1e-5, kX[q]);
    }
    const double m = number(find_reading(all, c.file, c.block, "multiplicity", label)->cctbx);
    const Reading* occ = find_reading(all, c.file, c.block, "_atom_site_occupancy", label);
    ASSERT_NE(occ, nullptr);
    // The control file's occupancy carries m/M; the peers read the fraction of the site.
    expect_shows(occ->text, {a.p[4].value * order / m, a.p[4].sigma * order / m}, 1e-5 * order / m, "occupancy");
    EXPECT_NEAR(number(occ->gemmi), a.p[4].value * order / m, 2e-5);
    const Reading* u = find_reading(all, c.file, c.block, "_atom_site_U_iso_or_equiv", label);
    ASSERT_NE(u, nullptr);
    if (!a.aniso) {
      const double k = 8 * M_PI * M_PI;
      expect_shows(u->text, {a.p[3].value / k, a.p[3].sigma / k}, 1e-5 / k, "Uiso");
      continue;
    }
    static const std::array<const char*, 6> kU = {"_atom_site_aniso_U_11", "_atom_site_aniso_U_22",
                                                  "_atom_site_aniso_U_33", "_atom_site_aniso_U_12",
                                                  "_atom_site_aniso_U_13", "_atom_site_aniso_U_23"};
    static const std::array<std::array<std::size_t, 2>, 6> kIJ = {{{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}}};
    for (std::size_t q = 0; q < 6; ++q) {
      const Reading* r = find_reading(all, c.file, c.block, kU[q], label);
      ASSERT_NE(r, nullptr);
      const double f = 2 * M_PI * M_PI * rl[kIJ[q][0]] * rl[kIJ[q][1]];
      expect_shows(r->text, {a.beta[q].value / f, a.beta[q].sigma / f}, 1e-6 / f, kU[q]);
      const Esd_Value v = parse_esd(r->text);
      EXPECT_NEAR(number(r->cctbx), a.beta[q].value / f, std::max(0.5 * v.unit, 3.0 * v.esd) + 1e-6 / f);
    }
  }
  // Agreement factors: fractions, the listing's percent over 100.
  const std::array<std::pair<const char*, Listed_Percent>, 6> kR = {
      std::pair{"_pd_proc_ls_prof_R_factor", L.rp},     std::pair{"_pd_proc_ls_prof_wR_factor", L.rwp},
      std::pair{"_pd_proc_ls_prof_wR_expected", L.rexp}, std::pair{"_pd_proc_ls_prof_cR_factor", L.crp},
      std::pair{"_pd_proc_ls_prof_cwR_factor", L.crwp},  std::pair{"_pd_proc_ls_prof_cwR_expected", L.crexp}};
  for (const auto& [item, listed] : kR) {
    const Reading* r = find_reading(all, c.file, c.block, item);
    ASSERT_NE(r, nullptr) << item;
    EXPECT_NEAR(100.0 * number(r->gemmi), listed.value, listed.half_unit + 1e-4) << item;
  }
  if (P.bragg_r > 0.0) {
    const Reading* r = find_reading(all, c.file, c.block, "_refine_ls_R_I_factor");
    ASSERT_NE(r, nullptr);
    EXPECT_NEAR(100.0 * number(r->gemmi), P.bragg_r, 0.051);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, Cif_Peer_Structures,
    ::testing::Values(Structure_Case{"CorundumAnisotropicAl", "cif_corundum.cif", "cif_corundum.out", 1, "Corundum_Al2O3"},
                      Structure_Case{"LeadSulphatePartlyOccupiedPb", "cif_magnetic.cif", "cif_magnetic.out", 1,
                                     "Lead_sulphate_PbSO4"},
                      Structure_Case{"MagneticPhaseGivenByOperators", "cif_magnetic.cif", "cif_magnetic.out", 2,
                                     "Magnetic_test_phase_MnX"}),
    [](const auto& p) { return std::string(p.param.name); });

// The magnetic phase's block: the group the control file names (with the
// inversion of Cen 2 in its operators) and the element of the MMN2 code.
TEST_F(Cif_Peers, MagneticPhaseBlockNamesItsGroupAndElement) {
  const auto all = readings();
  const Reading* hm = find_reading(all, "cif_magnetic.cif", "Magnetic_test_phase_MnX", "_symmetry_space_group_name_H-M");
  ASSERT_NE(hm, nullptr);
  EXPECT_EQ(hm->text, "P -1");
  EXPECT_EQ(hm->cctbx, "P_-1");
  EXPECT_EQ(find_reading(all, "cif_magnetic.cif", "Magnetic_test_phase_MnX", "group_order")->cctbx, "2");
  const Reading* type = find_reading(all, "cif_magnetic.cif", "Magnetic_test_phase_MnX", "_atom_site_type_symbol", "Mn1");
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->gemmi, "Mn+2");
  EXPECT_EQ(type->cctbx, "Mn2+");
}

// The magnetic CIF: the magnetic cell (2a, b, 2c for k = (1/2 0 1/2)) of the
// listed cell, Mn2+ sites of the chemical occupancy, and every moment the
// listed one (or its reverse) with the listed deviation, no "-0".
TEST_F(Cif_Peers, MagneticCifCellSitesAndMoments) {
  const auto all = readings();
  const Listing L = read_listing(jobs().magnetic() / "cif_magnetic.out");
  const Listed_Phase& P = L.phases.at(2);
  const Listed_Atom& mn = P.atoms.at("Mn1");
  static const std::array<const char*, 6> kCell = {"_cell_length_a", "_cell_length_b", "_cell_length_c",
                                                    "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"};
  const std::array<double, 6> mult = {2, 1, 2, 1, 1, 1};
  for (std::size_t i = 0; i < 6; ++i) {
    const Reading* r = find_reading(all, "cif_magnetic2.mcif", "cif_magnetic2", kCell[i]);
    ASSERT_NE(r, nullptr);
    expect_shows(r->text, {P.cell[i].value * mult[i], P.cell[i].sigma * mult[i]}, 2e-6, kCell[i]);
    EXPECT_NEAR(number(r->cctbx), P.cell[i].value * mult[i], 1e-4);
  }
  int sites = 0;
  for (const auto& r : all) {
    if (r.file != "cif_magnetic2.mcif") continue;
    SCOPED_TRACE(r.item + " " + r.label + " " + r.text);
    if (r.item == "_atom_site_type_symbol") {
      ++sites;
      EXPECT_EQ(r.text, "Mn2+");
      EXPECT_EQ(r.gemmi, "Mn+2");
      EXPECT_EQ(r.cctbx, "Mn2+");
    } else if (r.item == "_atom_site_occupancy") {
      expect_shows(r.text, mn.p[4], 1e-5, "occupancy");  // a general position of P -1: m/M = 1
    } else if (r.item.rfind("_atom_site_moment_crystalaxis_", 0) == 0) {
      const std::size_t axis = static_cast<std::size_t>(r.item.back() - 'x');
      const Esd_Value v = parse_esd(r.text);
      ASSERT_TRUE(v.ok);
      EXPECT_FALSE(r.text[0] == '-' && std::fabs(v.value) < 0.5 * v.unit) << "a signed zero";
      expect_shows(r.text[0] == '-' ? r.text.substr(1) : r.text, mn.moment[axis], 1e-3, "moment");
    }
  }
  EXPECT_EQ(sites, 8);  // two sites of P -1 in a cell of four
}

// The profile CIF of the Ka1/Ka2 corundum pattern lists each reflection once
// (none without its observed value) and the points of the pattern.
TEST_F(Cif_Peers, ProfileCifListsEachReflectionOnce) {
  const auto all = readings();
  const Reading* n = find_reading(all, "xray_hexagonal_prof.cif", "xray_hexagonal", "reflections");
  const Reading* d = find_reading(all, "xray_hexagonal_prof.cif", "xray_hexagonal", "distinct_reflections");
  const Reading* z = find_reading(all, "xray_hexagonal_prof.cif", "xray_hexagonal", "reflections_without_observed");
  ASSERT_TRUE(n && d && z);
  EXPECT_EQ(n->text, d->text);
  EXPECT_EQ(z->text, "0");
  EXPECT_EQ(n->gemmi, n->text);
  EXPECT_EQ(n->cctbx, n->text);
  const Cif_File prof = read_cif(jobs().corundum() / "xray_hexagonal_prof.cif");
  EXPECT_EQ(prof.at("xray_hexagonal").find("_refln_index_h")->size(), static_cast<std::size_t>(std::stoi(n->text)));
  const Reading* pts = find_reading(all, "xray_hexagonal_prof.cif", "xray_hexagonal", "points");
  ASSERT_NE(pts, nullptr);
  EXPECT_EQ(pts->gemmi, pts->text);
  EXPECT_EQ(pts->cctbx, pts->text);
  const Listing L = read_listing(jobs().corundum() / "cif_corundum.out");
  const Reading* rp = find_reading(all, "xray_hexagonal_prof.cif", "xray_hexagonal", "_pd_proc_ls_prof_R_factor");
  ASSERT_NE(rp, nullptr);
  EXPECT_NEAR(100.0 * number(rp->gemmi), L.rp.value, L.rp.half_unit + 1e-4);
}

// The geometry CIF: every distance and angle is a whole value(esd) text
// (never cut inside its parenthesis) that gemmi reads as a number and that
// agrees with what cctbx computes from the structure report's atoms.
TEST_F(Cif_Peers, GeometryRowsAreWholeAndAgreeWithTheStructure) {
  const auto all = readings();
  int bonds = 0, angles = 0;
  for (const auto& r : all) {
    if (r.file != "cif_corundum_1_dis.cif" || r.item[0] != '_') continue;
    SCOPED_TRACE(r.label + " " + r.text);
    const Esd_Value v = parse_esd(r.text);
    ASSERT_TRUE(v.ok);
    // Every distance carries a deviation; an angle that symmetry fixes (the
    // 60 and 90 degrees between images of one oxygen) carries none.
    if (r.item == "_geom_bond_distance" || r.text.find('(') != std::string::npos) {
      EXPECT_GT(v.esd, 0.0);
    }
    EXPECT_NE(r.gemmi, "nan");
    EXPECT_NEAR(number(r.cctbx), v.value, 0.5 * v.unit + 3.0 * v.esd);
    (r.item == "_geom_bond_distance" ? bonds : angles)++;
  }
  EXPECT_GT(bonds, 20);
  EXPECT_GT(angles, 20);
}

}  // namespace
