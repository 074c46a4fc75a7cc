// Test support of the annealing family: the cctbx/gemmi references of
// anneal_sf.tsv, anneal_table.tsv and anneal_toy.tsv, a job with one
// integrated-intensity phase built from a reference structure (pattern 2,
// its rows from the top of the column), annealing parameters on atom items,
// and the files of a run in a temporary folder of the test's own.
#ifndef REFINE_SEARCH_TESTS_TEST_SEARCH_ANNEAL_SUPPORT_H
#define REFINE_SEARCH_TESTS_TEST_SEARCH_ANNEAL_SUPPORT_H

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "foundations/random_continuous.h"
#include "foundations/textio_units.h"
#include "refine/cycle/cycle_driver.h"
#include "refine/codes/codes.h"
#include "refine/job/job_dimensions.h"
#include "refine/job/job_front_end.h"
#include "refine/job/tests/test_job_support.h"
#include "refine/reflections/reflections.h"
#include "refine/scattering/scattering_magnetic_sf.h"
#include "refine/scattering/tests/test_scattering_crystal_support.h"
#include "refine/search/search.h"
#include "refine/search/search_anneal.h"
#include "refine/search/tests/test_search_support.h"
#include "testing/test_support_fixture_table.h"
#include "testing/test_support_resets.h"

namespace refine::search::test {

// The variable exists for its initializer, which registers the reset; being inline, it does so
// once per program however many test sources include the header. The reset drops the annealing
// state, empties the three cycle services an annealing test may have installed and closes the
// units a run writes to, so that none of these reach a later test.
inline const bool kAnnealResets = tavelox::test_support::register_reset([] {
  Reset_Annealing();
  cycle::Cycle_Services().Simulated_Annealing_Run = nullptr;
  cycle::Cycle_Services().Simulate_SX_Intensities = nullptr;
  cycle::Cycle_Services().Write_QVB_Files = nullptr;
  for (int u : {kAnlUnit, kCfgUnit, kSnlUnit, 7, 8, kViewerUnit}) tavelox::textio::close_unit(u);
});

// s2 is 1/(4 d^2): with a = 4 the reflection 1 0 0 has s2 = 1/64 = 0.015625. F(-h) is kept beside
// F(h) because anomalous scattering makes their moduli differ. Toy reflections fill only h.
struct Anneal_Reflection {
  std::array<int, 3> h{};
  double s2 = 0.0;
  std::complex<double> fp, fm;  // F(h), F(-h)
};
// The cell holds the three lengths, then the three angles. An atom's place in the list plus 1 is
// the number by which job::Atom finds it.
struct Anneal_Structure {
  std::string name, group;
  std::array<double, 6> cell{};
  std::vector<scattering::test::Ref_Atom> atoms;
  std::vector<Anneal_Reflection> refl;
};

// The reciprocal-metric coefficients of the test phase (slots 6..11).
inline std::array<float, 6> detail_metric() {
  // Valid only after set_up_structure, which writes these slots from the cell. They are read back
  // from the job so that the form-factor table gets the very floats the phase holds.
  std::array<float, 6> m{};
  for (int s = 0; s < 6; ++s)
    m[static_cast<std::size_t>(s)] = job::Job().Phase_Parameters.slot(kPhase, kPattern, 6 + s).Value;
  return m;
}

// The std::string around the macro is needed: two string literals cannot be joined with +.
inline std::string data_path(const std::string& f) { return std::string(TAVELOX_TEST_DATA) + "/" + f; }

// The tag in column 0 decides how a row is read, and rows with another tag are skipped. Order
// matters: atom and refl rows go to the structure read last, so a structure row has to come before
// them.
inline std::vector<Anneal_Structure> read_anneal_sf() {
  std::vector<Anneal_Structure> out;
  for (const auto& r : tavelox::test_support::read_fixture_rows(data_path("anneal_sf.tsv"))) {
    // Converts a column only when called, so the text columns of a row never reach std::stod,
    // which would throw on them.
    auto num = [&](std::size_t i) { return std::stod(r[i]); };
    if (r[0] == "structure") {
      Anneal_Structure s;
      s.name = r[1], s.group = r[2];
      for (std::size_t i = 0; i < 6; ++i) s.cell[i] = num(3 + i);
      out.push_back(s);
    } else if (r[0] == "atom") {
      scattering::test::Ref_Atom a;
      a.label = r[1], a.species = r[2];
      for (std::size_t i = 0; i < 5; ++i) a.p[i] = num(3 + i);
      for (std::size_t i = 0; i < 6; ++i) a.beta[i] = num(8 + i);
      for (std::size_t i = 0; i < 9; ++i) a.coef[i] = num(14 + i);
      // Element 9 is f', which the work table adds to the factor from the nine coefficients before
      // it. Columns 23 and 24 follow directly on those coefficients, which end at column 22.
      a.coef[9] = num(23), a.coef[10] = num(24);
      out.back().atoms.push_back(a);
    } else if (r[0] == "refl") {
      Anneal_Reflection f;
      for (std::size_t i = 0; i < 3; ++i) f.h[i] = std::stoi(r[1 + i]);
      f.s2 = num(4);
      f.fp = {num(5), num(6)};
      f.fm = {num(7), num(8)};
      out.back().refl.push_back(f);
    }
  }
  return out;
}
inline const std::vector<Anneal_Structure>& anneal_structures() {
  // Read on the first call and kept to the end of the program, so references to a structure stay
  // valid across tests. The parameterized suite also builds its case list from it, before any test
  // body runs.
  static const std::vector<Anneal_Structure> all = read_anneal_sf();
  return all;
}
inline const Anneal_Structure& anneal_structure(const std::string& name) {
  for (const auto& s : anneal_structures())
    if (s.name == name) return s;
  // A misspelt name ends the test with its cause instead of handing back a reference to nothing.
  throw std::runtime_error("no structure " + name);
}

// The toy of the recovery: the structure, its images and origin shifts.
struct Anneal_Toy {
  Anneal_Structure st;
  // Runs parallel to st.atoms: images[0] lists the equivalent positions of atom 1.
  std::vector<std::vector<std::array<double, 3>>> images;  // per atom
  std::vector<std::array<double, 3>> shifts;
  // Runs parallel to st.refl. The toy has no reference F(h), so f2 has to be passed as obs to
  // set_up_structure; without it every observed value would be |0|^2 = 0.
  std::vector<double> f2;
};
inline const Anneal_Toy& anneal_toy() {
  static const Anneal_Toy t = [] {
    Anneal_Toy y;
    y.st.name = "toy";
    for (const auto& r : tavelox::test_support::read_fixture_rows(data_path("anneal_toy.tsv"))) {
      auto num = [&](std::size_t i) { return std::stod(r[i]); };
      if (r[0] == "cell") {
        for (std::size_t i = 0; i < 6; ++i) y.st.cell[i] = num(1 + i);
        y.st.group = r[7];
      } else if (r[0] == "atom") {
        scattering::test::Ref_Atom a;
        a.label = r[1], a.species = r[2];
        for (std::size_t i = 0; i < 5; ++i) a.p[i] = num(3 + i);
        for (std::size_t i = 0; i < 9; ++i) a.coef[i] = num(8 + i);
        y.st.atoms.push_back(a);
        // An empty list is added with each atom so that the image rows, which must come after
        // their atom, have an entry to append to.
        y.images.emplace_back();
      } else if (r[0] == "image") {
        // Column 1 is the atom number counted from 1, hence the subtraction.
        y.images[static_cast<std::size_t>(std::stoi(r[1]) - 1)].push_back({num(2), num(3), num(4)});
      } else if (r[0] == "shift") {
        y.shifts.push_back({num(1), num(2), num(3)});
      } else if (r[0] == "refl") {
        Anneal_Reflection f;
        for (std::size_t i = 0; i < 3; ++i) f.h[i] = std::stoi(r[1 + i]);
        y.st.refl.push_back(f);
        y.f2.push_back(num(4));
      }
    }
    return y;
  }();
  return t;
}

// The largest periodic distance of x to the nearest image of any shift.
inline double distance_to_site(const std::array<double, 3>& x, const std::vector<std::array<double, 3>>& images,
                               const std::array<double, 3>& shift) {
  // With no images this value is returned, far above any possible distance, so the site counts as
  // not found.
  double best = 1e9;
  for (const auto& im : images) {
    double d = 0.0;
    for (std::size_t i = 0; i < 3; ++i) {
      double t = x[i] - im[i] - shift[i];
      // Brings the difference into [-0.5, 0.5), the shortest way round the cell: 0.95 - 0.02 =
      // 0.93 becomes -0.07, a distance of 0.07. The result is in fractions of the cell edges, not
      // in length units.
      t -= std::floor(t + 0.5);
      d = std::max(d, std::fabs(t));
    }
    best = std::min(best, d);
  }
  return best;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
inline std::string read_text_file(const std::string& name) {
  std::ifstream in(name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each test runs inside its own temporary folder, on the process-wide job that set_up_structure
// fills. The working directory belongs to the whole process too, so tests of this fixture cannot
// share a process at the same time.
class Anneal_Test : public ::testing::Test {
 public:
  void SetUp() override {
    // mkdtemp replaces the six X in place, so it needs a writable buffer and a name ending in
    // them.
    std::string tmpl = (std::filesystem::temp_directory_path() / "anneal_test_XXXXXX").string();
    const char* d = ::mkdtemp(tmpl.data());
    ASSERT_NE(d, nullptr);
    dir_ = d;
    old_dir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    // The units are closed while their folder still exists, and the working directory is restored
    // before the folder is removed. The error_code overload keeps a failed removal from throwing.
    for (int u : {kAnlUnit, kCfgUnit, kSnlUnit, 7, 8, kViewerUnit}) tavelox::textio::close_unit(u);
    std::filesystem::current_path(old_dir_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // The structure as phase 1 of pattern 2 with its reflections (observed
  // values obs, or the |F(h)|^2 of the reference when obs is empty).
  void set_up_structure(const Anneal_Structure& st, const std::vector<double>& obs = {}, int max_point = 300,
                        int params = 60) {
    job::Job_Data& j = job::Job();
    // The sizes come before the allocation because the arrays are dimensioned from them. 395
    // reflections give max(400, 405) = 405 rows, so some rows always stay unused below those of
    // the phase.
    j.Sizes.MaxREFLX = std::max(400, static_cast<int>(st.refl.size()) + 10);
    j.Sizes.NPATT = 2;
    j.Sizes.MaxPOINT = max_point;
    j.Sizes.MaxPARAM = params;
    j.Sizes.MaxOVERL = 10;
    job::Deallocate_Dynamic_Arrays();
    ASSERT_TRUE(job::Allocate_Dynamic_Arrays());
    j.Control.Nph = 1;
    j.Control.Cry = 3;
    j.Files.Control_Code = (dir_ + "/job").c_str();
    j.Files.Title = "annealing test";
    scattering::test::Ref_Structure rs;
    rs.group = st.group;
    rs.atoms = st.atoms;
    // ps_ keeps the symmetry count, the centre flag and the atom count that the tests pass on to
    // the structure-factor calls.
    ps_ = scattering::test::set_up(rs, j.Sizes.MaxREFLX);
    auto& pc = job::Phase(kPhase);
    pc.Nsym = ps_.nsym;
    pc.Cen = ps_.cen;
    pc.Jbt = 0;
    pc.Spg_Symbol = st.group.c_str();
    auto& pp = job::Phase_Pattern(kPhase, kPattern);
    pp.Irf = 4;
    pp.Rmua = 1.0f;
    pp.Rmub = 0.0f;
    pp.Lambda = 0.8f;
    job::Microstructure(kPhase).Irf[kPattern - 1] = 4;
    // Slots 6 to 11 take the metric in the order detail_metric reads it.
    const auto m = reciprocal_coefficients(st.cell);
    for (int s = 0; s < 6; ++s)
      j.Phase_Parameters.slot(kPhase, kPattern, 6 + s).Value = static_cast<float>(m[static_cast<std::size_t>(s)]);
    j.Phase_Parameters.slot(kPhase, kPattern, 1).Value = 1.0f;
    auto& cell = codes::Phase_Areas(kPhase).Cell;
    for (std::size_t i = 0; i < 3; ++i) {
      cell.Cell_Lengths[i] = static_cast<float>(st.cell[i]);
      cell.Cell_Angles[i] = static_cast<float>(st.cell[3 + i]);
    }
    codes::Phase_Areas(kPhase).Phase_Name_Line = "Toy phase for the annealing";
    reflections::Nrefl_Int(kPhase, kPattern) = static_cast<int>(st.refl.size());
    double sum = 0.0;
    for (std::size_t i = 0; i < st.refl.size(); ++i) {
      const int r = row(i);
      const std::size_t ri = reflections::Row_Index(r, kPattern);
      const auto& h = st.refl[i].h;
      j.Arrays.IREFS(ri) = reflections::Reflection_Code(kPhase, 1, h[0], h[1], h[2]);
      j.Arrays.ICOD(ri) = 1;
      j.Arrays.IHKL(ri) = 0;
      // When obs is given it needs one value per reflection, in the order of st.refl.
      const double o = obs.empty() ? std::norm(st.refl[i].fp) : obs[i];
      j.Arrays.FOBS(ri) = static_cast<float>(o);
      // The constant 1 keeps sigma above zero for an absent reflection: o = 0 gives 1, o = 100
      // gives 3.
      j.Arrays.SIGM(ri) = static_cast<float>(0.02 * o + 1.0);
      sum += o;
    }
    // The sum has to match the FOBS values just stored, so a test that changes those must renew it
    // as well.
    job::Phase_Pattern(kPhase, kPattern).SumF2_Obs = static_cast<float>(sum);
    nref_ = static_cast<int>(st.refl.size());
  }

  // Row of reflection i (0-based) of the fixture: from the top of the column down.
  static int row(std::size_t i) { return job::Job().Sizes.MaxREFLX - static_cast<int>(i); }
  int last() const { return job::Job().Sizes.MaxREFLX; }
  // With MaxREFLX = 400 and 30 reflections the rows run from 371 to 400: row(0) equals last() and
  // row(29) equals first(). Before set_up_structure nref_ is 0 and first() lies above last(), an
  // empty range.
  int first() const { return job::Job().Sizes.MaxREFLX - nref_ + 1; }

  static void add_parameters(const std::vector<Search_Parameter>& ps) {
    job::Job_Data& j = job::Job();
    auto& a = j.Arrays;
    // nre counts the parameters and npar is the highest number among them; numbers 1 and 5 give 2
    // and 5. ILI is filled by position, the other arrays by number - 1. Both start from 0, so a
    // second call overwrites the list instead of extending it.
    int nre = 0, npar = 0;
    for (const Search_Parameter& p : ps) {
      a.ILI(static_cast<std::size_t>(nre++)) = p.number;
      npar = std::max(npar, p.number);
      const auto n = static_cast<std::size_t>(p.number - 1);
      a.NUMPAR(n) = 1;
      a.VLIM1(n) = p.low;
      a.VLIM2(n) = p.high;
      std::string name = "Par_" + std::to_string(p.number);
      a.NAMPAR(n) = name.c_str();
      for (const Item& it : p.items) {
        auto& at = job::Atom(it.atom);
        // N, M and C describe the same link between atom slot and parameter, as number, multiplier
        // and combined code, and must be changed together.
        at.N[static_cast<std::size_t>(it.slot - 1)] = p.number;
        at.M[static_cast<std::size_t>(it.slot - 1)] = it.multiplier;
        at.C[static_cast<std::size_t>(it.slot - 1)] = codes::Encode_Code(p.number, it.multiplier);
      }
    }
    j.Control.Nre = nre;
    j.Control.Refined_Parameter_Count = npar;
  }

  // x, y, z of every atom as annealing parameters 1..3 nat (periodic).
  static void anneal_positions(int nat) {
    // Numbers run without gaps, three per atom: y of atom 2 is 3 * (2 - 1) + 2 = 5. That is why
    // the loop below can use i as number - 1.
    std::vector<Search_Parameter> ps;
    for (int a = 1; a <= nat; ++a)
      for (int s = 1; s <= 3; ++s) ps.push_back({3 * (a - 1) + s, 0.0f, 1.0f, {{a, s, 1.0f}}});
    add_parameters(ps);
    auto& arr = job::Job().Arrays;
    for (std::size_t i = 0; i < ps.size(); ++i) {
      arr.JPOUT(i) = 1;
      arr.DVX(i) = 0.1f;
    }
  }

  static void run_settings(int seed, float t_ini = 30.0f, int ntemps = 40, int ncycl = 40) {
    auto& c = job::Job().Control;
    c.Seed_Random = seed;
    // Cleared so that no seeds of an earlier run remain beside the new Seed_Random.
    c.Seed_Array = {};
    c.T_ini = t_ini;
    c.Anneal = 0.9f;
    c.Accept = 0.01f;
    c.NumTemps = ntemps;
    c.NumThCyc = 2;
    c.InitConf = 0;
    c.Nconfg = ncycl;
    c.Nsolu = 3;
    c.Num_Ref = 0;
    c.Nscalef = 1;
    c.NAlgor = 0;
  }

  static std::string read_file(const std::string& name) { return read_text_file(name); }
  // The same path that set_up_structure stores as Control_Code, without an extension.
  std::string code() const { return dir_ + "/job"; }

  scattering::test::Phase_Setup ps_;
  int nref_ = 0;
  std::string dir_;
  std::filesystem::path old_dir_;
};

}  // namespace refine::search::test

#endif
