// Structure factor of a crystal phase: F^2, ASFA/BSFA and the phase angle
// against cctbx's direct summation (fixture: centric and acentric X-ray
// structures with f' and f'', anisotropic, partially occupied and centred
// ones), every atom derivative against central differences (with the
// items' multipliers), and the rules of Irf 3 and 4, operator ranges,
// species 0 and electron reflections at s = 0.
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/job/tests/test_job_support.h"
#include "refine/scattering/scattering.h"
#include "spacegroups/symmetry_build.h"
#include "testing/test_support_fixture_table.h"
#include "testing/test_support_resets.h"

namespace refine::scattering {
namespace {

// Checks a crystal sum by running it on job tables filled from a fixture and comparing its outputs
// with reference values, finite differences or sums written out in the tests. A test first calls
// set_up, which writes the space group, species and atoms into the shared job state, then changes
// single fields, then calls f2_of. That call returns F^2, while the amplitudes and phase come back
// through the job's arrays. Since the next call at the same reflection index can overwrite them,
// they are copied out between calls.
const std::string kData = TAVELOX_TEST_DATA;
// The reset is registered while the static is initialised. It closes unit 7, which the electron
// test opens for capture.
const bool kResets = tavelox::test_support::register_reset([] {
  codes::Reset_Codes();
  tavelox::textio::close_unit(7);
});

// Pattern and phase count from 1, so the stored arrays are read at column kPattern - 1.
constexpr int kPattern = 2;
constexpr int kPhase = 1;

struct Atom_Row {
  std::string label, species;
  std::array<float, 5> p{};  // x, y, z, Biso, Occ
  std::array<float, 6> beta{};
  std::array<float, 11> coef{};  // a1, b1, ..., a4, b4, c, f', f''
};

struct Reflection_Row {
  std::array<float, 3> h{};
  float s2 = 0;
  double re = 0, im = 0, friedel = 0, phase = 0;
};

// The two vectors keep file order, and tests pick structures and reflections by position, so
// reordering the fixture changes what they exercise.
struct Structure {
  std::string name, group, radiation;
  std::vector<Atom_Row> atoms;
  std::vector<Reflection_Row> reflections;
};

// The first column selects the row kind, and anything but "structure" or "atom" is read as a
// reflection. Atom and reflection rows go to the last structure opened, so a structure row has to
// come first: back() on an empty vector is undefined.
std::vector<Structure> read_structures() {
  const auto rows = tavelox::test_support::read_fixture_rows(kData + "/sf_reference.tsv");
  std::vector<Structure> out;
  for (const auto& r : rows) {
    auto num = [&](std::size_t i) { return std::stod(r[i]); };
    if (r[0] == "structure") {
      out.push_back({r[1], r[2], r[3], {}, {}});
    } else if (r[0] == "atom") {
      Atom_Row a;
      a.label = r[2], a.species = r[3];
      // Columns 4-8 hold the five parameters, 9-14 the betas and 15-25 the scattering
      // coefficients, so an atom row needs at least 26 columns.
      for (std::size_t i = 0; i < 5; ++i) a.p[i] = static_cast<float>(num(4 + i));
      for (std::size_t i = 0; i < 6; ++i) a.beta[i] = static_cast<float>(num(9 + i));
      for (std::size_t i = 0; i < 11; ++i) a.coef[i] = static_cast<float>(num(15 + i));
      out.back().atoms.push_back(a);
    } else {
      Reflection_Row f;
      for (std::size_t i = 0; i < 3; ++i) f.h[i] = static_cast<float>(num(2 + i));
      f.s2 = static_cast<float>(num(5));
      f.re = num(6), f.im = num(7), f.friedel = num(8), f.phase = num(9);
      out.back().reflections.push_back(f);
    }
  }
  return out;
}

// Read once, at the first call. Callers get const references, so a test that trims the atom list
// works on a copy.
const std::vector<Structure>& structures() {
  static const std::vector<Structure> all = read_structures();
  return all;
}

struct Phase_Setup {
  int nsym = 0, cen = 0;
  // The computed sum leaves this factor out, so amplitudes are multiplied by m and F^2 by m * m
  // before comparison. With cen = 2 and four centring vectors m is 8 and F^2 grows by 64.
  double m = 1;  // amplitude factor Cen * N_lat
};

// The species table, atoms, operators and arrays of the structure.
Phase_Setup set_up(const Structure& st) {
  // Irf, Intensity_Data_Type, the parameter numbers and the operator ranges are not written by
  // this function, so values set earlier in the same test stay in force.
  auto& spg = codes::Phase_Areas(kPhase).Space_Group;
  tavelox::symmetry::Set_SpaceGroup(st.group, spg);
  Phase_Setup ps;
  ps.nsym = spg.Num_Reduced_Ops;
  ps.cen = spg.Centric_Code == 1 ? 1 : 2;
  ps.m = ps.cen * spg.Num_Centring;
  auto& t = job::Species_Table(kPattern);
  std::map<std::string, int> species;
  for (std::size_t i = 0; i < st.atoms.size(); ++i) {
    const Atom_Row& a = st.atoms[i];
    // Species are numbered from 1 in order of first appearance: labels A, B, A give 1, 2, 1. The
    // coefficients come from the first atom of a species, and those of later atoms with the same
    // label are not used.
    if (!species.count(a.species)) {
      // The number is taken before the map is indexed, because operator[] inserts the key and
      // would raise size() by one.
      const int s = static_cast<int>(species.size()) + 1;
      species[a.species] = s;
      auto& rec = t.Species_Record[static_cast<std::size_t>(s - 1)];
      // Slots 0-8 take a1 to c. Slot 10, which the electron test needs, is not filled here.
      for (std::size_t j = 0; j < 9; ++j) rec[j] = a.coef[j];
      t.Species_F_Prime[static_cast<std::size_t>(s - 1)] = a.coef[9];
      t.Species_F_Double_Prime[static_cast<std::size_t>(s - 1)] = a.coef[10];
    }
    t.Atom_Species[i] = species[a.species];
    auto& atom = job::Atom(static_cast<int>(i) + 1);
    for (std::size_t j = 0; j < 5; ++j) atom.P[j] = a.p[j];
    // One non-zero beta is enough to make the atom anisotropic. The betas sit in P[12] to P[17],
    // which are items 13-18 in the derivative test.
    bool aniso = false;
    for (std::size_t j = 0; j < 6; ++j) {
      atom.P[12 + j] = a.beta[j];
      aniso = aniso || a.beta[j] != 0.0f;
    }
    atom.N_t = aniso ? 2 : 0;
  }
  job::Phase(kPhase).Nat = static_cast<int>(st.atoms.size());
  auto& arrays = job::Job().Arrays;
  // The arrays have 40 rows, one per reflection index, so the k passed to f2_of must stay within 1
  // to 40.
  arrays.ASFA.assign({40, 3, 1}, 0, 0.0f);
  arrays.BSFA.assign({40, 3, 1}, 0, 0.0f);
  arrays.FHASEN.assign({40, 3, 1}, 0, 0.0f);
  job::Pattern(kPattern).Fou = 1;
  return ps;
}

// The atom count comes from st and not from the job, so a shortened copy of the structure
// restricts the sum to its first atoms while the others stay in the job's table.
float f2_of(const Structure& st, const Phase_Setup& ps, const Reflection_Row& r, int k = 1) {
  // F^2 cannot be negative, so a result the routine never wrote shows up as -1.
  float f2 = -1.0f;
  Nuclear_SF_Crystal_Phase(kPattern, k, kPhase, ps.nsym, static_cast<int>(st.atoms.size()), 0, ps.cen, r.h, r.s2, f2);
  return f2;
}

TEST(Nuclear_SF_Crystal_Phase_Test, EqualsCctbxDirectSummation) {
  // An empty or shortened fixture would otherwise let the loops pass without comparing anything.
  ASSERT_EQ(structures().size(), 5u);
  for (const Structure& st : structures()) {
    const Phase_Setup ps = set_up(st);
    for (const Reflection_Row& r : st.reflections) {
      SCOPED_TRACE(st.name + " " + std::to_string(r.h[0]) + " " + std::to_string(r.h[1]) + " " + std::to_string(r.h[2]));
      // The added 1 keeps the tolerance finite for absent reflections: friedel = 0 allows 2e-5,
      // friedel = 9999 allows 0.2. Amplitudes go with the square root of F^2, hence sqrt(scale)
      // below.
      const double scale = r.friedel + 1.0;
      // Friedel mean without the cross term.
      job::Microstructure(kPhase).Irf[kPattern - 1] = 0;
      const float f2 = f2_of(st, ps, r);
      EXPECT_NEAR(f2 * ps.m * ps.m, r.friedel, 2e-5 * scale);
      const float asfa = job::Job().Arrays.ASFA(0, kPattern - 1), bsfa = job::Job().Arrays.BSFA(0, kPattern - 1);
      EXPECT_NEAR(asfa * ps.m, r.re, 1e-4 * std::sqrt(scale));
      EXPECT_NEAR(bsfa * ps.m, r.im, 1e-4 * std::sqrt(scale));
      // The phase of A_r + i B_r (no f''), in [0, 2 pi).
      const double phase = job::Job().Arrays.FHASEN(0, kPattern - 1);
      EXPECT_GE(phase, 0.0);
      EXPECT_LT(phase, 2.0 * M_PI);
      // (An absent reflection has no phase to compare.)
      if (r.friedel > 1e-4) {
        // remainder folds the difference into -pi to pi, so 6.28 against 0.01 counts as about
        // -0.013 and not 6.27. The tolerance widens for weak reflections, whose phase is poorly
        // determined: friedel = 0.01 allows about 0.01.
        EXPECT_NEAR(std::remainder(phase - r.phase, 2.0 * M_PI), 0.0, 1e-4 * scale / r.friedel);
      }
      // |Irf| 4 with a data type below 2: the cross term gives |F(h)|^2; 2 or
      // more: the Friedel mean again.
      job::Microstructure(kPhase).Irf[kPattern - 1] = -4;
      job::Microstructure(kPhase).Intensity_Data_Type[kPattern - 1] = 1;
      EXPECT_NEAR(f2_of(st, ps, r) * ps.m * ps.m, r.re * r.re + r.im * r.im, 2e-5 * scale);
      // The type counts by its magnitude here. Taken with its sign, -2 would lie below 2 and bring
      // in the cross term.
      job::Microstructure(kPhase).Intensity_Data_Type[kPattern - 1] = -2;
      EXPECT_NEAR(f2_of(st, ps, r) * ps.m * ps.m, r.friedel, 2e-5 * scale);
    }
  }
}

// Items 1-5 of every atom and, for anisotropic atoms, 13-18, each its own
// parameter; one with multiplier 0.5. The entries against central
// differences of F^2 (with the cross term where it enters).
TEST(Nuclear_SF_Crystal_Phase_Test, AtomDerivativesEqualCentralDifferences) {
  // Both passes use data type 0, so Irf alone decides whether the cross term enters F^2 and its
  // derivatives.
  for (const bool cross : {false, true}) {
    for (const Structure& st : structures()) {
      const Phase_Setup ps = set_up(st);
      job::Microstructure(kPhase).Irf[kPattern - 1] = cross ? 4 : 0;
      job::Microstructure(kPhase).Intensity_Data_Type[kPattern - 1] = 0;
      auto& control = job::Job().Control;
      struct Item {
        int atom, item;
        float multiplier;
      };
      std::vector<Item> items;
      for (int a = 1; a <= static_cast<int>(st.atoms.size()); ++a) {
        std::vector<int> list = {1, 2, 3, 4, 5};
        if (job::Atom(a).N_t >= 2)
          for (int b = 13; b <= 18; ++b) list.push_back(b);
        for (const int it : list) {
          // Two items already listed means this is the third one, z of the first atom, so a single
          // parameter tests the multiplier.
          const float mult = items.size() == 2 ? 0.5f : 1.0f;
          items.push_back({a, it, mult});
          // The number is the list size after the push, so parameter n is items[n - 1] and its
          // derivative is deriv(n - 1).
          job::Atom(a).N[static_cast<std::size_t>(it - 1)] = static_cast<int>(items.size());
          job::Atom(a).M[static_cast<std::size_t>(it - 1)] = mult;
        }
      }
      control.Refined_Parameter_Count = static_cast<int>(items.size());
      auto& deriv = job::Job().Arrays.DERIV;
      for (const Reflection_Row& r : st.reflections) {
        // The sum is signed: 5 -4 3 gives 4 and is kept, while 3 2 2 gives 7 and is skipped.
        if (r.h[0] + r.h[1] + r.h[2] > 6.0f) continue;
        SCOPED_TRACE(st.name + (cross ? " cross " : " ") + std::to_string(r.h[0]) + " " + std::to_string(r.h[1]) +
                     " " + std::to_string(r.h[2]));
        // Cleared for each reflection so that nothing from the one before remains in the entries
        // compared below.
        deriv.assign({items.size(), 1, 1}, 0, 0.0f);
        const float f2 = f2_of(st, ps, r);
        for (std::size_t i = 0; i < items.size(); ++i) {
          const Item& it = items[i];
          SCOPED_TRACE("atom " + std::to_string(it.atom) + " item " + std::to_string(it.item));
          // A reference into the job's atom, so the shifted value is what the next f2_of call
          // reads. It must be restored before the next item is tried.
          float& value = job::Atom(it.atom).P[static_cast<std::size_t>(it.item - 1)];
          const float v0 = value;
          // The steps follow the scale of each item: coordinates 1e-3, Biso 2e-2, Occ 2e-3, betas
          // 1e-4. A much smaller step would drown the difference in single-precision rounding.
          const float e = it.item <= 3 ? 1e-3f : it.item == 4 ? 2e-2f : it.item == 5 ? 2e-3f : 1e-4f;
          const int np = control.Refined_Parameter_Count;
          control.Refined_Parameter_Count = 0;  // no derivatives while differencing
          value = v0 + e;
          const float up = f2_of(st, ps, r);
          value = v0 - e;
          const float down = f2_of(st, ps, r);
          value = v0;
          control.Refined_Parameter_Count = np;
          // DERIV holds the slope times the item's multiplier. F^2 of 10.2 and 10.0 at e = 1e-3
          // gives a slope of 100, or 50 with multiplier 0.5.
          const double num = it.multiplier * (up - down) / (2.0 * e);
          // The first term covers the truncation of the difference, the second the rounding of F^2
          // divided by the step: F^2 = 100 and e = 1e-3 allow 0.2. The last is a floor for zero
          // slopes.
          EXPECT_NEAR(deriv(i), num, 5e-3 * std::fabs(num) + 2e-6 * f2 / e + 1e-6);
        }
      }
    }
  }
}

TEST(Nuclear_SF_Crystal_Phase_Test, StoredPartsOfIrfThreeAreAddedAndKept) {
  const Structure& st = structures()[1];
  const Phase_Setup ps = set_up(st);
  const Reflection_Row& r = st.reflections[3];
  f2_of(st, ps, r);
  // Kept from a run with f'' still in place, for the inequality checks at the end.
  const float ar_bi = job::Job().Arrays.ASFA(0, kPattern - 1), br_ai = job::Job().Arrays.BSFA(0, kPattern - 1);
  // Without f'': ASFA = A_r, BSFA = B_r; zero f'' of every species.
  for (auto& fpp : job::Species_Table(kPattern).Species_F_Double_Prime) fpp = 0.0f;
  const float f2_plain = f2_of(st, ps, r);
  const float ar = job::Job().Arrays.ASFA(0, kPattern - 1), br = job::Job().Arrays.BSFA(0, kPattern - 1);
  EXPECT_NEAR(f2_plain, ar * ar + br * br, 1e-4f * f2_plain);
  job::Microstructure(kPhase).Irf[kPattern - 1] = 3;
  // With Irf 3 these entries are input, so they are set after the last plain call, which stored
  // its own amplitudes there. With ar = 10 and br = 4 the expected F^2 is 11.5^2 + 2^2 = 136.25.
  job::Job().Arrays.ASFA(0, kPattern - 1) = 1.5f;
  job::Job().Arrays.BSFA(0, kPattern - 1) = -2.0f;
  const float f2 = f2_of(st, ps, r);
  EXPECT_NEAR(f2, (ar + 1.5f) * (ar + 1.5f) + (br - 2.0f) * (br - 2.0f), 1e-4f * f2);
  EXPECT_EQ(job::Job().Arrays.ASFA(0, kPattern - 1), 1.5f);
  EXPECT_EQ(job::Job().Arrays.BSFA(0, kPattern - 1), -2.0f);
  // Shows that f'' did contribute at this reflection; without that, clearing it would have tested
  // nothing.
  EXPECT_NE(ar_bi, ar);
  EXPECT_NE(br_ai, br);
}

// An atom with In > 1 sums In..Fin only: the amplitudes of the ranges 1..1
// and 2..Nsym add up to that of all operators; Fin < In gives nothing.
TEST(Nuclear_SF_Crystal_Phase_Test, OperatorRangesOfAnAtom) {
  Structure st = structures()[1];
  st.atoms.resize(1);
  const Phase_Setup ps = set_up(st);
  job::Species_Table(kPattern).Species_F_Double_Prime.fill(0.0f);
  // The ranges below are written out for four operators.
  ASSERT_EQ(ps.nsym, 4);
  const Reflection_Row& r = st.reflections[4];
  auto amplitude = [&](int in, int fin) {
    job::Atom(1).In = in;
    job::Atom(1).Fin = fin;
    f2_of(st, ps, r);
    return std::array<float, 2>{job::Job().Arrays.ASFA(0, kPattern - 1), job::Job().Arrays.BSFA(0, kPattern - 1)};
  };
  // In = Fin = 0 stands for all operators. The ranges 2..3 and 4..4 split 2..4 again, which tests
  // a start above 1 on both sides.
  const auto all = amplitude(0, 0), first = amplitude(1, 1), rest = amplitude(2, 4), two = amplitude(2, 3),
             four = amplitude(4, 4);
  EXPECT_NEAR(first[0] + rest[0], all[0], 1e-5f);
  EXPECT_NEAR(first[1] + rest[1], all[1], 1e-5f);
  EXPECT_NEAR(two[0] + four[0], rest[0], 1e-5f);
  const auto none = amplitude(3, 2);
  EXPECT_EQ(none[0], 0.0f);
  EXPECT_EQ(none[1], 0.0f);
}

// Species 0 scatters with f = 1 and no f'', whatever the atom before it had.
TEST(Nuclear_SF_Crystal_Phase_Test, SpeciesZeroHasNoAnomalousPart) {
  Structure st = structures()[1];
  st.atoms.resize(2);
  const Phase_Setup ps = set_up(st);
  // Done after set_up, which gives every atom a species number of 1 or more. Index 1 is the second
  // atom.
  job::Species_Table(kPattern).Atom_Species[1] = 0;
  const Reflection_Row& r = st.reflections[2];
  f2_of(st, ps, r);
  const float a_both = job::Job().Arrays.ASFA(0, kPattern - 1), b_both = job::Job().Arrays.BSFA(0, kPattern - 1);
  // The first atom alone, then a unit point scatterer at the second site.
  st.atoms.resize(1);
  // Only the count passed on is smaller; atom 2 is still in the job's table and is read from there
  // below.
  f2_of(st, ps, r);
  const float a1 = job::Job().Arrays.ASFA(0, kPattern - 1), b1 = job::Job().Arrays.BSFA(0, kPattern - 1);
  double a2 = 0, b2 = 0;
  const auto& ops = codes::Phase_Areas(kPhase).Space_Group.Ops;
  const auto& atom = job::Atom(2);
  for (int u = 0; u < ps.nsym; ++u) {
    const auto& op = ops[static_cast<std::size_t>(u)];
    // The phase is in turns: the index row times the rotation, applied to x, plus h times the
    // translation. The factor 2 pi comes in at the cosine and sine.
    double phi = 0;
    for (int i = 0; i < 3; ++i) {
      double hp = 0;
      for (int j = 0; j < 3; ++j)
        hp += static_cast<double>(r.h[static_cast<std::size_t>(j)]) * op.Rot[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)];
      phi += hp * atom.P[static_cast<std::size_t>(i)] + r.h[static_cast<std::size_t>(i)] * op.Trans[static_cast<std::size_t>(i)];
    }
    a2 += std::cos(2 * M_PI * phi);
    b2 += std::sin(2 * M_PI * phi);
  }
  // Occ times the isotropic damping: Occ 0.5, Biso 1 and s2 = 0.25 give 0.5 * exp(-0.25) = 0.389.
  // Betas do not enter this reference.
  const double w = atom.P[4] * std::exp(-atom.P[3] * r.s2);
  EXPECT_NEAR(a_both, a1 + w * a2, 1e-4);
  EXPECT_NEAR(b_both, b1 + w * b2, 1e-4);
}

TEST(Nuclear_SF_Crystal_Phase_Test, ElectronReflectionAtZeroIsSkipped) {
  const Structure& st = structures()[0];
  const Phase_Setup ps = set_up(st);
  ASSERT_EQ(tavelox::textio::open_unit_capture(7), 0);
  job::Phase_Pattern(kPhase, kPattern).Jtyp = 4;
  Reflection_Row r;
  r.s2 = 0.0f;
  // Exactly zero, not the -1 set before the call, so the skipped reflection still has its F^2
  // written. The index 5 is passed to be found again in the message.
  EXPECT_EQ(f2_of(st, ps, r, 5), 0.0f);
  EXPECT_EQ(tavelox::textio::captured_text(7),
            " => Electron structure factor not calculated at s = 0, reflection:      5\n");
  // Away from s = 0: the Mott-Bethe factor of the species, 0.023934 (Z - fx)/s^2.
  auto& t = job::Species_Table(kPattern);
  // Slot 10 serves as Z in the expected factor, which uses the same 26.
  t.Species_Record[0][10] = 26.0f;
  Structure one = st;
  one.atoms.resize(1);
  // Without Biso the damping factor is 1. Neither Occ nor betas appear in the expected value, so
  // it holds for a fully occupied first atom with zero betas.
  job::Atom(1).P[3] = 0.0f;
  const Reflection_Row& q = st.reflections[2];
  f2_of(one, ps, q);
  const auto& rec = t.Species_Record[0];
  float fx = rec[8];
  for (std::size_t j = 0; j < 4; ++j) fx += rec[2 * j] * std::exp(-rec[2 * j + 1] * q.s2);
  fx += t.Species_F_Prime[0];
  // The division by s2 is what has no value at s = 0, so the reflection chosen here needs s2 above
  // zero.
  const double fe = (26.0 - fx) * 0.023934 / q.s2;
  const double phi = 2 * M_PI * (q.h[0] * one.atoms[0].p[0] + q.h[1] * one.atoms[0].p[1] + q.h[2] * one.atoms[0].p[2]);
  // P -1: one reduced operator, the identity.
  EXPECT_NEAR(job::Job().Arrays.ASFA(0, kPattern - 1), fe * std::cos(phi) - 0.0, 1e-3 * std::fabs(fe));
}

}  // namespace
}  // namespace refine::scattering
