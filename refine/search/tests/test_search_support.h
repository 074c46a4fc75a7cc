// Test support of the search module: the toy structure of toy_search.tsv
// (cctbx |F|^2 of Fe and O in P2_1/c) as an integrated-intensity phase in
// pattern 2 with its rows at the top of the column, search parameters on
// items of its atoms, and the replay of the generator's draws.
#ifndef REFINE_SEARCH_TESTS_TEST_SEARCH_SUPPORT_H
#define REFINE_SEARCH_TESTS_TEST_SEARCH_SUPPORT_H

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "foundations/random_continuous.h"
#include "refine/codes/codes.h"
#include "refine/job/job_dimensions.h"
#include "refine/job/job_front_end.h"
#include "refine/reflections/reflections.h"
#include "refine/scattering/scattering_magnetic_sf.h"
#include "refine/scattering/tests/test_scattering_crystal_support.h"
#include "refine/search/search.h"
#include "testing/test_support_fixture_table.h"
#include "testing/test_support_resets.h"

namespace refine::search::test {

using scattering::test::kPattern;
using scattering::test::kPhase;

// As an inline variable this is one object for the whole program, however many test sources
// include the header, so the reset is registered once. It clears the state that the search, the
// reflections, the magnetic structure factors and the generator keep outside the job.
inline const bool kSearchResets = tavelox::test_support::register_reset([] {
  Reset_Search();
  reflections::Reset_Reflections();
  scattering::Reset_Magnetic_SF();
  tavelox::random::Reset_Random_State();
});

// The fixture in memory. h and f2 run in parallel: f2[i] is the squared amplitude of reflection
// h[i].
struct Toy_Data {
  std::array<double, 6> cell{};
  std::string group;
  std::vector<scattering::test::Ref_Atom> atoms;
  std::vector<std::array<double, 3>> images;  // the heavy atom's site under the group
  std::vector<std::array<int, 3>> h;
  std::vector<double> f2;
};

// The table is read at the first call and shared from then on, so tests must treat it as constant,
// which the return type enforces.
inline const Toy_Data& toy() {
  static const Toy_Data d = [] {
    Toy_Data t;
    for (const auto& r : tavelox::test_support::read_fixture_rows(std::string(TAVELOX_TEST_DATA) + "/toy_search.tsv")) {
      // The first column names the kind of row. A cell row has six numbers and then the group
      // symbol in column 7.
      if (r[0] == "cell") {
        for (std::size_t i = 0; i < 6; ++i) t.cell[i] = std::stod(r[1 + i]);
        t.group = r[7];
      } else if (r[0] == "atom") {
        scattering::test::Ref_Atom a;
        a.label = r[1], a.species = r[2];
        // Columns 3 to 7 hold the five atom parameters and columns 8 to 16 the nine scattering
        // coefficients; a field that is not a number makes std::stod throw.
        for (std::size_t i = 0; i < 5; ++i) a.p[i] = std::stod(r[3 + i]);
        for (std::size_t i = 0; i < 9; ++i) a.coef[i] = std::stod(r[8 + i]);
        t.atoms.push_back(a);
      } else if (r[0] == "image") {
        t.images.push_back({std::stod(r[1]), std::stod(r[2]), std::stod(r[3])});
      } else if (r[0] == "refl") {
        t.h.push_back({std::stoi(r[1]), std::stoi(r[2]), std::stoi(r[3])});
        t.f2.push_back(std::stod(r[4]));
      }
    }
    return t;
  }();
  return d;
}

// The reciprocal-metric coefficients A..F of a cell.
inline std::array<double, 6> reciprocal_coefficients(const std::array<double, 6>& cell) {
  const double d = 3.14159265358979323846 / 180.0;
  const double a = cell[0], b = cell[1], c = cell[2];
  const double ca = std::cos(cell[3] * d), cb = std::cos(cell[4] * d), cg = std::cos(cell[5] * d);
  // The metric tensor of the direct cell; its inverse is the reciprocal metric. The cell must have
  // a volume, because the inverse divides by the determinant.
  const double G[3][3] = {{a * a, a * b * cg, a * c * cb}, {a * b * cg, b * b, b * c * ca}, {a * c * cb, b * c * ca, c * c}};
  const double det = G[0][0] * (G[1][1] * G[2][2] - G[1][2] * G[2][1]) - G[0][1] * (G[1][0] * G[2][2] - G[1][2] * G[2][0]) +
                     G[0][2] * (G[1][0] * G[2][1] - G[1][1] * G[2][0]);
  const double i00 = (G[1][1] * G[2][2] - G[1][2] * G[2][1]) / det, i11 = (G[0][0] * G[2][2] - G[0][2] * G[2][0]) / det,
               i22 = (G[0][0] * G[1][1] - G[0][1] * G[1][0]) / det, i12 = -(G[0][0] * G[1][2] - G[0][2] * G[1][0]) / det,
               i02 = (G[0][1] * G[1][2] - G[0][2] * G[1][1]) / det, i01 = -(G[0][1] * G[2][2] - G[0][2] * G[2][1]) / det;
  // The off-diagonal terms are doubled and come in the order kl, hl, hk, so that 1/d^2 = A h^2 + B
  // k^2 + C l^2 + D kl + E hl + F hk. A cubic cell of 4 A gives A = B = C = 1/16 = 0.0625 and
  // zeros for the rest.
  return {i00, i11, i22, 2 * i12, 2 * i02, 2 * i01};
}

// A search parameter: its number, limits and the atom items carrying it.
struct Item {
  // Both numbers count from 1; slot 1 is x, 3 is z and 4 is Biso.
  int atom = 1, slot = 1;
  float multiplier = 1.0f;
};
// Several items under one number move together, each by its own multiplier.
struct Search_Parameter {
  int number = 1;
  float low = 0.0f, high = 1.0f;
  std::vector<Item> items;
};

class Search_Test : public ::testing::Test {
 protected:
  void SetUp() override { set_up_toy(); }
  // The files the search writes next to the control file (its .so files)
  // go with the test's folder.
  void TearDown() override {
    // The error code overload keeps a folder that is already gone or cannot be removed from
    // throwing out of the tear-down.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  void set_up_toy(int params = 12) {
    job::Job_Data& j = job::Job();
    const Toy_Data& t = toy();
    // The sizes come before the allocation, which works from them; params is the highest parameter
    // number a test may use. The ASSERT below needs a function returning void.
    j.Sizes.MaxREFLX = 200;
    j.Sizes.NPATT = 2;
    j.Sizes.MaxPOINT = 300;
    j.Sizes.MaxPARAM = params;
    j.Sizes.MaxOVERL = 10;
    ASSERT_TRUE(job::Allocate_Dynamic_Arrays());
    j.Control.Nph = 1;
    j.Control.Cry = 2;
    // The process number separates test programs running at the same time, the counter the tests
    // within one program.
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("search_" + std::to_string(::getpid()) + "_" + std::to_string(++file_count()));
    std::filesystem::create_directories(dir_);
    j.Files.Control_Code = (dir_ / "toy").string().c_str();
    scattering::test::Ref_Structure st;
    st.group = t.group;
    st.atoms = t.atoms;
    ps_ = scattering::test::set_up(st, j.Sizes.MaxREFLX);
    auto& pc = job::Phase(kPhase);
    pc.Nsym = ps_.nsym;
    pc.Cen = ps_.cen;
    pc.Jbt = 0;
    pc.Spg_Symbol = t.group.c_str();
    auto& pp = job::Phase_Pattern(kPhase, kPattern);
    pp.Irf = 4;
    pp.Rmua = 1.0f;
    pp.Rmub = 0.0f;
    pp.Lambda = 0.8f;
    job::Microstructure(kPhase).Irf[kPattern - 1] = 4;
    const auto m = reciprocal_coefficients(t.cell);
    // Slots 6 to 11 take the six reciprocal coefficients in the order A to F.
    for (int s = 0; s < 6; ++s) slot(6 + s).Value = static_cast<float>(m[static_cast<std::size_t>(s)]);
    slot(1).Value = 1.0f;
    set_rows();
  }

  static job::Parameter_Slot& slot(int s) { return job::Job().Phase_Parameters.slot(kPhase, kPattern, s); }

  // The fixture's reflections in processing order from the top row; the
  // observed sum goes where the integrated-intensity reader keeps it.
  static void set_rows() {
    job::Job_Data& j = job::Job();
    const Toy_Data& t = toy();
    reflections::Nrefl_Int(kPhase, kPattern) = static_cast<int>(t.h.size());
    double sum = 0.0;
    for (std::size_t i = 0; i < t.h.size(); ++i) {
      // The first reflection goes to row MaxREFLX (200), the second to 199 and so on downwards, so
      // the fixture may not have more reflections than MaxREFLX.
      const int r = j.Sizes.MaxREFLX - static_cast<int>(i);
      const std::size_t ri = reflections::Row_Index(r, kPattern);
      j.Arrays.IREFS(ri) = reflections::Reflection_Code(kPhase, 1, t.h[i][0], t.h[i][1], t.h[i][2]);
      j.Arrays.ICOD(ri) = 1;
      j.Arrays.IHKL(ri) = 0;
      j.Arrays.FOBS(ri) = static_cast<float>(t.f2[i]);
      j.Arrays.SIGM(ri) = 1.0f;
      sum += t.f2[i];
    }
    job::Phase_Pattern(kPhase, kPattern).SumF2_Obs = static_cast<float>(sum);
  }

  // Needs the arrays allocated, so it is called after set_up_toy. The limits are indexed by
  // parameter number, while ILI lists the numbers in the order given.
  static void add_parameters(const std::vector<Search_Parameter>& ps) {
    job::Job_Data& j = job::Job();
    auto& a = j.Arrays;
    int nre = 0, npar = 0;
    for (const Search_Parameter& p : ps) {
      a.ILI(static_cast<std::size_t>(nre++)) = p.number;
      // The highest number, not the count: parameters 1 and 4 would give Nre = 2 and a refined
      // count of 4.
      npar = std::max(npar, p.number);
      const auto n = static_cast<std::size_t>(p.number - 1);
      a.NUMPAR(n) = 1;
      a.VLIM1(n) = p.low;
      a.VLIM2(n) = p.high;
      for (const Item& it : p.items) {
        auto& at = job::Atom(it.atom);
        // Number, multiplier and codeword are set together so that they agree; parameter 2 with
        // multiplier 1 gets the codeword 21.
        at.N[static_cast<std::size_t>(it.slot - 1)] = p.number;
        at.M[static_cast<std::size_t>(it.slot - 1)] = it.multiplier;
        at.C[static_cast<std::size_t>(it.slot - 1)] = codes::Encode_Code(p.number, it.multiplier);
      }
    }
    j.Control.Nre = nre;
    j.Control.Refined_Parameter_Count = npar;
  }

  // The search of the heavy atom's x and z.
  static void search_heavy_xz(int nconfg, int nsolu, int seed) {
    add_parameters({{1, 0.0f, 1.0f, {{1, 1, 1.0f}}}, {2, 0.0f, 1.0f, {{1, 3, 1.0f}}}});
    auto& c = job::Job().Control;
    c.Nconfg = nconfg;
    c.Nsolu = nsolu;
    c.Seed_Random = seed;
    c.Nscalef = 1;
  }

  // Row n is the parameter and column s the solution, both counted from 1 as in the job.
  static float soluc(int n, int s) {
    return job::Job().Arrays.SOLUC(static_cast<std::size_t>(n - 1), static_cast<std::size_t>(s - 1));
  }
  // A static inside an inline function is shared by the test sources of a program, so two of them
  // cannot get the same folder number.
  static int& file_count() {
    static int n = 0;
    return n;
  }
  std::string code() const { return std::string(job::Job().Files.Control_Code.trimmed()); }

  scattering::test::Phase_Setup ps_;
  std::filesystem::path dir_;  // the test's folder, where the control file would be
};

// The deviates that seed `seed` gives, as the search draws them.
inline std::vector<float> replay_draws(int seed, int n) {
  // The span needs an object to point at, hence the named copy of the seed.
  const std::int32_t s = seed;
  // This reseeds the generator the search itself uses, and the draws below advance it; a test that
  // replays first must seed again before it searches.
  job::Init_Random_Seed(std::span<const std::int32_t>(&s, 1));
  std::vector<float> u(static_cast<std::size_t>(n));
  for (float& x : u) x = tavelox::random::uniform_deviate();
  return u;
}

}  // namespace refine::search::test

#endif
