// The list route after moves: Modify_SF_Tables against a full recompute for
// a table of moves, the mode and radiation codes, the preparation's codes and
// extents, and the list route refusing tables it did not prepare.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "test_sfac_support.h"

namespace test_sfac_updates {

using namespace tavelox;
using namespace tavelox::structure_factors;
namespace st = tavelox::structure_factors::sfac_testing;

void expect_same_list(const reflections::Reflection_List_Type& got, const reflections::Reflection_List_Type& want,
                      float rel) {
  ASSERT_EQ(got.NRef, want.NRef);
  float fmax = 0.0f;
  for (const auto& r : want.Ref) fmax = std::max(fmax, r.Fc);
  for (std::size_t i = 0; i < got.Ref.size(); ++i) {
    const auto& a = got.Ref[i];
    const auto& b = want.Ref[i];
    SCOPED_TRACE("reflection " + std::to_string(i + 1));
    const float tol = rel * std::max(b.Fc, 1.0e-3f * fmax);
    EXPECT_NEAR(a.A, b.A, tol);
    EXPECT_NEAR(a.B, b.B, tol);
    EXPECT_NEAR(a.Fc, b.Fc, tol);
  }
}

struct Move {
  const char* name;
  const char* mode;
  std::vector<int> atoms;  // 1-based
  std::function<void(atoms::Atom_List_Type&)> apply;
};

// Each move is applied to the atoms, the tables updated for the moved atoms
// only, and the result compared with Compute_SF_Of_List on the moved atoms
// (which rebuilds every table) and with a new preparation.
TEST(SfacModify, UpdatesEqualAFullRecompute) {
  const std::vector<Move> moves = {
      {"position",
       "CO",
       {2},
       [](atoms::Atom_List_Type& l) {
         l.Atom[1].X = {0.41f, 0.07f, 0.33f};
       }},
      {"position of an anisotropic atom", "CO", {1}, [](atoms::Atom_List_Type& l) { l.Atom[0].X[1] += 0.013f; }},
      {"occupancy", "TH", {3}, [](atoms::Atom_List_Type& l) { l.Atom[2].Occ = 0.4f; }},
      {"isotropic factor", "th", {3}, [](atoms::Atom_List_Type& l) { l.Atom[2].Biso = 2.3f; }},
      {"anisotropic factor",
       "Thermal",
       {2},
       [](atoms::Atom_List_Type& l) { l.Atom[1].U = {0.003f, 0.004f, 0.012f, 0.0005f, 0.001f, -0.0004f}; }},
      {"anisotropic factor by a position update", "co", {4}, [](atoms::Atom_List_Type& l) { l.Atom[3].U[2] = 0.02f; }},
      {"species exchange", "CO", {1, 3}, [](atoms::Atom_List_Type& l) { std::swap(l.Atom[0].X, l.Atom[2].X); }},
  };
  for (const char* rad : {"XRA", "NUC"}) {
    auto s = st::read_reference("sfac_c2c_aniso.ref");
    ASSERT_TRUE(s.ok);
    Prepare_SF_Tables(s.reflex, s.atoms, s.spg, rad, s.lambda);
    Compute_SF_Of_List(s.atoms, s.spg, s.reflex, rad);
    ASSERT_FALSE(Sfac_Error);
    auto atm = s.atoms;
    for (const auto& m : moves) {
      SCOPED_TRACE(std::string(rad) + ": " + m.name);
      m.apply(atm);
      auto updated = s.reflex;
      Modify_SF_Tables(updated, atm, s.spg, m.atoms, static_cast<int>(m.atoms.size()), m.mode, rad);
      ASSERT_FALSE(Sfac_Error) << Sfac_Error_Text.trimmed();
      auto full = s.reflex;
      Compute_SF_Of_List(atm, s.spg, full, rad);
      expect_same_list(updated, full, 1.0e-6f);
      auto fresh = s.reflex;
      Prepare_SF_Tables(fresh, atm, s.spg, rad, s.lambda);
      Compute_SF_Of_List(atm, s.spg, fresh, rad);
      expect_same_list(updated, fresh, 1.0e-6f);
    }
  }
}

// A move recorded in the tables by another mode letter pair changes no
// table, but the sums still run; N_List = 0 only sums.
TEST(SfacModify, OtherModesChangeNoTable) {
  auto s = st::read_reference("sfac_p21c.ref");
  ASSERT_TRUE(s.ok);
  Prepare_SF_Tables(s.reflex, s.atoms, s.spg, "XRA", s.lambda);
  Compute_SF_Of_List(s.atoms, s.spg, s.reflex);
  const auto before = s.reflex;
  const auto tables = Sfac_Data();
  auto atm = s.atoms;
  atm.Atom[0].X[0] += 0.05f;
  atm.Atom[0].Occ = 0.3f;
  const std::vector<int> one = {1};
  auto r = s.reflex;
  for (auto& ref : r.Ref) ref.Fc = -1.0f;
  Modify_SF_Tables(r, atm, s.spg, one, 1, "ZZ");
  EXPECT_FALSE(Sfac_Error);
  expect_same_list(r, before, 1.0e-6f);
  EXPECT_EQ(Sfac_Data().Aj, tables.Aj);
  EXPECT_EQ(Sfac_Data().Occ_DW_Table, tables.Occ_DW_Table);
  for (auto& ref : r.Ref) ref.Fc = -1.0f;
  Modify_SF_Tables(r, atm, s.spg, one, 0, "CO");
  expect_same_list(r, before, 1.0e-6f);
  // Atom numbers outside 1..N are skipped, not written past the tables.
  const std::vector<int> bad = {0, 99, -3};
  Modify_SF_Tables(r, atm, s.spg, bad, 3, "CO");
  EXPECT_EQ(Sfac_Data().Aj, tables.Aj);
}

struct Rad_Case {
  const char* code;
  bool neutron;  // else the X-ray sum
};

// The list route takes the first letter of the radiation code in either case.
TEST(SfacRadiationCodes, FirstLetterInEitherCase) {
  const Rad_Case cases[] = {{"NUC", true},  {"NEU", true}, {"nuc", true},   {"n", true},
                            {"XRA", false}, {"x", false},  {"Xray", false}, {"ele", false}};
  auto s = st::read_reference("sfac_p21c.ref");
  ASSERT_TRUE(s.ok);
  for (const bool neutron : {false, true}) {
    Prepare_SF_Tables(s.reflex, s.atoms, s.spg, neutron ? "NUC" : "XRA");
    auto want = s.reflex;
    Compute_SF_Of_List(s.atoms, s.spg, want, neutron ? "NUC" : "XRA");
    for (const auto& c : cases) {
      if (c.neutron != neutron) continue;
      SCOPED_TRACE(c.code);
      auto got = s.reflex;
      Compute_SF_Of_List(s.atoms, s.spg, got, c.code);
      EXPECT_FALSE(Sfac_Error);
      expect_same_list(got, want, 1.0e-6f);
      got = s.reflex;
      const std::vector<int> one = {2};
      Modify_SF_Tables(got, s.atoms, s.spg, one, 1, "CO", std::string_view(c.code));
      EXPECT_FALSE(Sfac_Error);
      expect_same_list(got, want, 1.0e-6f);
    }
  }
}

// An unknown code used to keep the old values silently: it is refused.
TEST(SfacRadiationCodes, UnknownCodeIsRefused) {
  auto s = st::read_reference("sfac_p21c.ref");
  ASSERT_TRUE(s.ok);
  Prepare_SF_Tables(s.reflex, s.atoms, s.spg, "XRA");
  for (const char* code : {"Q", "SYN", " XRA"}) {
    SCOPED_TRACE(code);
    auto r = s.reflex;
    for (auto& ref : r.Ref) ref.Fc = 7.0f;
    Clear_Error_Sfac();
    Compute_SF_Of_List(s.atoms, s.spg, r, code);
    EXPECT_TRUE(Sfac_Error);
    EXPECT_EQ(Sfac_Error_Text.trimmed(), "Compute_SF_Of_List: unknown radiation code " + std::string(code));
    for (const auto& ref : r.Ref) EXPECT_EQ(ref.Fc, 7.0f);
    Clear_Error_Sfac();
    const std::vector<int> one = {1};
    Modify_SF_Tables(r, s.atoms, s.spg, one, 1, "CO", std::string_view(code));
    EXPECT_TRUE(Sfac_Error);
    for (const auto& ref : r.Ref) EXPECT_EQ(ref.Fc, 7.0f);
  }
}

// The single-reflection set-up no longer makes the list route believe its
// tables exist: the list route prepares itself, and an update or a listed
// reflection on tables that were never prepared fails through Sfac_Error.
TEST(SfacRoutes, ListRouteDoesNotTrustTheSingleReflectionSetUp) {
  auto s = st::read_reference("sfac_p212121.ref");
  ASSERT_TRUE(s.ok);
  Set_Form_Factor_Tables(s.atoms, "XRA", s.lambda);
  ASSERT_TRUE(Sfac_Data().Sfac_Tables_Ready);
  ASSERT_FALSE(Sfac_Data().List_Tables_Ready);

  auto r = s.reflex;
  const std::vector<int> one = {1};
  Modify_SF_Tables(r, s.atoms, s.spg, one, 1);
  EXPECT_TRUE(Sfac_Error);
  EXPECT_EQ(r, s.reflex);
  Clear_Error_Sfac();
  float sf2 = 5.0f;
  Compute_SF_Of_Listed_Reflection("S", "X", 1, 0.01f, s.atoms, s.spg, sf2);
  EXPECT_TRUE(Sfac_Error);
  EXPECT_EQ(sf2, 0.0f);

  Compute_SF_Of_List(s.atoms, s.spg, r, "XRA", s.lambda);
  EXPECT_FALSE(Sfac_Error);
  EXPECT_TRUE(Sfac_Data().List_Tables_Ready);
  for (const auto& ref : r.Ref) {
    float single = 0.0f;
    Set_Form_Factor_Tables(s.atoms, "XRA", s.lambda);
    Compute_SF_Of_Reflection("S", "X", ref.H, ref.S * ref.S, s.atoms, s.spg, single);
    EXPECT_NEAR(ref.Fc * ref.Fc, single, 1.0e-4f * single);
  }
  // The single set-up above rewrote AFP and AFPP, which the list route
  // shares: its tables are whole no longer.
  EXPECT_FALSE(Sfac_Data().List_Tables_Ready);
  auto again = s.reflex;
  Modify_SF_Tables(again, s.atoms, s.spg, one, 1);
  EXPECT_TRUE(Sfac_Error);
}

// The reverse: the list set-up rewrites AFP and AFPP, so the single-
// reflection kernel refuses to run until Set_Form_Factor_Tables runs again.
TEST(SfacRoutes, SingleReflectionKernelNeedsItsOwnSetUp) {
  auto s = st::read_reference("sfac_p21c_neutron.ref");
  ASSERT_TRUE(s.ok);
  const auto& r = s.reflex.Ref[0];
  float sf2 = -1.0f;
  Compute_SF_Of_Reflection("S", "N", r.H, r.S * r.S, s.atoms, s.spg, sf2);  // nothing set up yet
  EXPECT_TRUE(Sfac_Error);
  EXPECT_EQ(sf2, 0.0f);
  Set_Form_Factor_Tables(s.atoms, "NUC");
  Compute_SF_Of_Reflection("S", "N", r.H, r.S * r.S, s.atoms, s.spg, sf2);
  EXPECT_FALSE(Sfac_Error);
  const float want = sf2;
  EXPECT_GT(want, 0.0f);
  Prepare_SF_Tables(s.reflex, s.atoms, s.spg, "NUC");  // AFP now holds K x b
  Compute_SF_Of_Reflection("S", "N", r.H, r.S * r.S, s.atoms, s.spg, sf2);
  EXPECT_TRUE(Sfac_Error);
  EXPECT_EQ(sf2, 0.0f);
  Set_Form_Factor_Tables(s.atoms, "NUC");
  Compute_SF_Of_Reflection("S", "N", r.H, r.S * r.S, s.atoms, s.spg, sf2);
  EXPECT_EQ(sf2, want);
}

// A list, atom count or group other than the prepared ones is refused.
TEST(SfacRoutes, MismatchedExtentsAreRefused) {
  auto s = st::read_reference("sfac_p21c.ref");
  ASSERT_TRUE(s.ok);
  Prepare_SF_Tables(s.reflex, s.atoms, s.spg, "XRA");
  auto shorter = s.reflex;
  shorter.NRef -= 1;
  shorter.Ref.pop_back();
  const auto kept = shorter;
  Compute_SF_Of_List(s.atoms, s.spg, shorter);
  EXPECT_TRUE(Sfac_Error);
  EXPECT_EQ(shorter, kept);
  Clear_Error_Sfac();
  auto fewer = s.atoms;
  fewer.Num_Atoms = 2;
  auto r = s.reflex;
  Compute_SF_Of_List(fewer, s.spg, r);
  EXPECT_TRUE(Sfac_Error);
  Clear_Error_Sfac();
  const auto p1 = st::make_group("P 1");
  Compute_SF_Of_List(s.atoms, p1, r);
  EXPECT_TRUE(Sfac_Error);
}

// Codes of the preparation: absent and "xra" give X-ray tables, "NEU"
// neutron tables, an unknown code zero form factors with no error; an I-
// centred group centric at the origin carries K = 4 in AF0.
TEST(SfacPrepare, CodesAndCentringFactor) {
  auto s = st::read_reference("sfac_c2c_aniso.ref");
  ASSERT_TRUE(s.ok);
  ASSERT_EQ(s.spg.Centric_Code, 2);
  ASSERT_EQ(s.spg.Num_Centring, 2);
  chemtables::Fill_Xray_FF_Table();
  const auto& e = chemtables::Xray_FF_Table[static_cast<std::size_t>(
      chemtables::Xray_FF_Index(s.atoms.Atom[1].Sfac_Symb.view()) - 1)];
  const float f0 = Xray_Form_Factor(s.reflex.Ref[0].S, e.a, e.b, e.c);
  const auto n = static_cast<std::size_t>(s.atoms.Num_Atoms);
  for (const std::optional<std::string_view> code :
       {std::optional<std::string_view>(), std::optional<std::string_view>("xra"),
        std::optional<std::string_view>("Xray")}) {
    Prepare_SF_Tables(s.reflex, s.atoms, s.spg, code);
    EXPECT_FALSE(Sfac_Error);
    EXPECT_NEAR(Sfac_Data().AF0[1], 4.0f * f0, 1.0e-5f * f0);
    EXPECT_EQ(Sfac_Data().AFP[1], 0.0f);
  }
  Prepare_SF_Tables(s.reflex, s.atoms, s.spg, "NEU");
  EXPECT_FALSE(Sfac_Error);
  EXPECT_NEAR(Sfac_Data().AFP[1], 4.0f * chemtables::Lookup_Fermi_Length("SI"), 1.0e-6f);
  EXPECT_EQ(Sfac_Data().AF0[1], 0.0f);
  Reset_Sfac();
  Prepare_SF_Tables(s.reflex, s.atoms, s.spg, "SYN");
  EXPECT_FALSE(Sfac_Error);
  EXPECT_TRUE(Sfac_Data().List_Tables_Ready);
  EXPECT_EQ(Sfac_Data().AF0.size(), n * s.reflex.Ref.size());
  for (const float v : Sfac_Data().AF0) EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(Sfac_Data().HR[0], reflections::Hkl_Times_Matrix_I(s.reflex.Ref[0].H, s.spg.Ops[0].Rot));
}

TEST(SfacPrepare, EmptyExtentsAndASecondPreparation) {
  auto s = st::read_reference("sfac_p21c.ref");
  ASSERT_TRUE(s.ok);
  reflections::Reflection_List_Type none;
  Prepare_SF_Tables(none, s.atoms, s.spg, "XRA");
  EXPECT_FALSE(Sfac_Error);
  Compute_SF_Of_List(s.atoms, s.spg, none);
  EXPECT_FALSE(Sfac_Error);
  auto no_ops = s.spg;
  no_ops.Num_Reduced_Ops = 0;
  Prepare_SF_Tables(s.reflex, s.atoms, no_ops, "XRA");
  EXPECT_FALSE(Sfac_Error);
  auto r = s.reflex;
  Compute_SF_Of_List(s.atoms, no_ops, r);
  for (const auto& ref : r.Ref) {
    EXPECT_EQ(ref.Fc, 0.0f);
    EXPECT_EQ(ref.Phase, 0.0f);
  }
  Prepare_SF_Tables(s.reflex, s.atoms, s.spg, "XRA");
  EXPECT_EQ(Sfac_Data().AF0.size(), s.reflex.Ref.size() * s.atoms.Atom.size());
  EXPECT_EQ(Sfac_Data().HR.size(), s.reflex.Ref.size() * 2u);
}

// A species missing from the tables: the error names it, the form-factor
// table stays zero and the list is still summed from it.
TEST(SfacPrepare, MissingSpeciesLeavesZeroFormFactors) {
  auto s = st::read_reference("sfac_p21c.ref");
  ASSERT_TRUE(s.ok);
  auto atm = s.atoms;
  atm.Atom[1].Sfac_Symb = "Xx";
  Prepare_SF_Tables(s.reflex, atm, s.spg, "XRA");
  EXPECT_TRUE(Sfac_Error);
  EXPECT_EQ(Sfac_Error_Text.trimmed(), "The Species xx   was not found");
  EXPECT_FALSE(Sfac_Data().List_Tables_Ready);
  auto r = s.reflex;
  Compute_SF_Of_List(atm, s.spg, r);
  for (const auto& ref : r.Ref) EXPECT_EQ(ref.Fc, 0.0f);
}

}  // namespace test_sfac_updates
