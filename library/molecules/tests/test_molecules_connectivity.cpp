// Connectivity: the worked cases (water, limits, hydrogen pairs, equal
// distances, N2 above N1, reorderings, two fragments, atoms without any
// partner, third references off the line of the first two), and over the
// reference molecules the partner pairs of scipy's cKDTree with every
// reference an earlier atom.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "crystal/geometry.h"
#include "molecules/tests/test_molecules_support.h"

namespace tavelox::molecules {
namespace {

using test::Atom;
using test::error_text;
using test::molecule_of;

std::vector<std::string> labels(const Molecule_Type& m) {
  std::vector<std::string> out;
  for (const auto& l : m.Atom_Label) out.emplace_back(l.trimmed());
  return out;
}

TEST(Connectivity, WaterTakesItsSecondReferenceFromTheFallback) {
  const float t = 104.5f / 2.0f * 0.017453292f;
  Molecule_Type m = molecule_of(std::vector<Atom>{{"O1", "O", {0, 0, 0}},
                                                  {"H1", "H", {0.96f * std::sin(t), 0, 0.96f * std::cos(t)}},
                                                  {"H2", " H", {-0.96f * std::sin(t), 0, 0.96f * std::cos(t)}}});
  Connectivity(m);
  ASSERT_FALSE(Molecules_Error) << error_text();
  EXPECT_EQ(m.Conn, (std::vector<Vec3<int>>{{0, 0, 0}, {1, 0, 0}, {1, 2, 0}}));
  EXPECT_FALSE(m.Connectivity_Set);  // Connectivity itself does not mark it
}

TEST(Connectivity, LimitsBelongToTheRangeAndHydrogenPairsAreNoPartners) {
  struct Case {
    const char* s1;
    const char* s2;
    float d;
    bool partners;
  };
  const Case cases[] = {{"C", "C", 1.5f, true},  {"C", "C", 0.6f, true},  {"C", "C", 3.0f, true},
                        {"C", "C", 0.59f, false}, {"C", "C", 3.01f, false}, {"H", "H", 0.74f, false},
                        {" H", "H  ", 0.74f, false}, {"h", "H", 0.74f, true}, {"D", "H", 0.74f, true},
                        {"H1", "H", 0.74f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.s1) + "-" + c.s2 + " " + std::to_string(c.d));
    // A third atom that is a partner of atom 1 only: without the pair 1-2,
    // atom 2 has no partner and is kept at the end.
    Molecule_Type m = molecule_of(std::vector<Atom>{{"X1", c.s1, {0, 0, 0}}, {"X2", c.s2, {c.d, 0, 0}}, {"X3", "O", {0, -1.2f, 0}}});
    Connectivity(m);
    ASSERT_FALSE(Molecules_Error) << error_text();
    EXPECT_EQ(labels(m), c.partners ? (std::vector<std::string>{"X1", "X2", "X3"})
                                    : (std::vector<std::string>{"X1", "X3", "X2"}));
    EXPECT_EQ(m.Conn[1], (Vec3<int>{1, 0, 0}));
  }
}

TEST(Connectivity, NearestPartnersEqualDistancesAndSecondReferenceAboveFirst) {
  // Atom 6 is 1.2 from atoms 2 and 5 and farther from the rest: N1 is 2.
  Molecule_Type eq = molecule_of({{0, 0, 0}, {1.2f, 0, 0}, {1.2f, 1.4f, 0}, {0, 1.4f, 0}, {2.4f, 1.2f, 0}, {2.4f, 0, 0}});
  Connectivity(eq);
  EXPECT_EQ(eq.Conn[5][0], 2);
  // Pairs 1-2 (1.6), 2-3 (1.4), 2-4 only: atom 3 gets (2, 1, 0), atom 4 (2, 3, 1).
  Molecule_Type m = molecule_of({{0, 0, 0}, {1.6f, 0, 0}, {1.6f, 1.4f, 0}, {2.9f, -0.5f, 0.6f}});
  Connectivity(m, 0.6f, 2.0f);
  EXPECT_EQ(m.Conn, (std::vector<Vec3<int>>{{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {2, 3, 1}}));
}

TEST(Connectivity, Reorderings) {
  struct Case {
    const char* name;
    std::vector<Vec3<float>> xyz;
    std::vector<std::string> order;
    std::vector<Vec3<int>> conn;
  };
  const Case cases[] = {
      // Pairs 1-3, 2-3 and 1-4: order 1, 3, 4, 2.
      {"three pairs", {{0, 0, 0}, {4.2f, 0, 0}, {1.5f, 0, 0}, {-1.6f, 0, 0}}, {"A1", "A3", "A4", "A2"},
       {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {2, 1, 3}}},
      // Two fragments, pairs 1-2 and 3-4: order 1, 2, 4, 3.
      {"two fragments", {{0, 0, 0}, {1.5f, 0, 0}, {10, 0, 0}, {10, 1.5f, 0}}, {"A1", "A2", "A4", "A3"},
       {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {3, 1, 2}}},
      // Atoms 2 and 4 far from every other: kept at the end in their old order.
      {"lone atoms", {{0, 0, 0}, {20, 0, 0}, {1.5f, 0, 0}, {0, 30, 0}, {0, 1.4f, 0}}, {"A1", "A3", "A5", "A2", "A4"},
       {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {1, 2, 3}, {1, 2, 3}}},
      // Two hydrogen atoms: no partner at all, nothing moves.
      {"hydrogen pair", {{0, 0, 0}, {0.74f, 0, 0}}, {"A1", "A2"}, {{0, 0, 0}, {1, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Molecule_Type m = molecule_of(c.xyz);
    if (std::string(c.name) == "hydrogen pair")
      for (auto& s : m.Atom_Symbol) s = "H";
    const Molecule_Type before = m;
    Connectivity(m);
    ASSERT_FALSE(Molecules_Error) << error_text();
    EXPECT_EQ(labels(m), c.order);
    EXPECT_EQ(m.Conn, c.conn);
    // Every per-atom value travelled with its atom.
    for (std::size_t k = 0; k < c.order.size(); ++k) {
      const auto old = static_cast<std::size_t>(std::stoi(c.order[k].substr(1)) - 1);
      EXPECT_EQ(m.Atom_Coor[k], before.Atom_Coor[old]);
      EXPECT_EQ(m.Atom_Biso[k], before.Atom_Biso[old]);
      EXPECT_EQ(m.Aux_Index[k], before.Aux_Index[old]);
    }
  }
}

TEST(Connectivity, ThirdReferencePassesOverAtomsInLineWithTheFirstTwo) {
  // Methyl groups beside straight chains on the x axis (C-H 1.09, H-C-C
  // 109.47 degrees). For a hydrogen on C1 the rules name C3 (and C4) first,
  // in line with C1-C2; the next atom by the same rules is the first
  // hydrogen. The first hydrogen itself, and a chain with nothing off its
  // line, keep the rules' first choice: nothing fixes a plane there yet.
  const test::Atom c1{"C1", "C", {0.0f, 0.0f, 0.0f}}, c2{"C2", "C", {1.46f, 0.0f, 0.0f}};
  const test::Atom h1{"H1", "H", {-0.36331144f, 1.02766955f, 0.0f}},
      h2{"H2", "H", {-0.36331144f, -0.513834774f, 0.889988005f}},
      h3{"H3", "H", {-0.36331144f, -0.513834774f, -0.889988005f}};
  struct Case {
    const char* name;
    std::vector<test::Atom> atoms;
    std::vector<Vec3<int>> conn;
  };
  const Case cases[] = {
      {"acetonitrile",
       {c1, c2, {"N1", "N", {2.62f, 0.0f, 0.0f}}, h1, h2, h3},
       {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {1, 2, 3}, {1, 2, 4}, {1, 2, 4}}},
      // At C4 the rules first name C2 and C1, then H1 by the last rule.
      {"2-butyne",
       {c1,
        c2,
        {"C3", "C", {2.66f, 0.0f, 0.0f}},
        {"C4", "C", {4.12f, 0.0f, 0.0f}},
        h1,
        h2,
        h3,
        {"H4", "H", {4.48331165f, 0.889988005f, 0.513834774f}},
        {"H5", "H", {4.48331165f, -0.889988005f, 0.513834774f}},
        {"H6", "H", {4.48331165f, 0.0f, -1.02766955f}}},
       {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 2, 1}, {1, 2, 3}, {1, 2, 5}, {1, 2, 5}, {4, 3, 5}, {4, 8, 3}, {4, 8, 3}}},
      {"carbon chain",
       {c1, c2, {"C3", "C", {2.66f, 0.0f, 0.0f}}, {"C4", "C", {4.04f, 0.0f, 0.0f}}, {"C5", "C", {5.24f, 0.0f, 0.0f}}},
       {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 2, 1}, {4, 3, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Molecule_Type m = molecule_of(c.atoms);
    Connectivity(m);
    ASSERT_FALSE(Molecules_Error) << error_text();
    EXPECT_EQ(m.Conn, c.conn);
  }
}

TEST(Connectivity, EdgeCasesOfCountAndLetter) {
  Molecule_Type empty;
  empty.Coordinates_Type = "C";
  Connectivity(empty);
  EXPECT_FALSE(Molecules_Error);
  Molecule_Type one = molecule_of({{1, 2, 3}});
  one.Conn[0] = {5, 5, 5};
  Connectivity(one);
  EXPECT_EQ(one.Conn[0], (Vec3<int>{0, 0, 0}));
  for (const char l : {'c', 'F', 'Z'}) {
    Clear_Error_Molecules();
    Molecule_Type m = molecule_of({{0, 0, 0}, {1, 0, 0}}, l);
    const Molecule_Type before = m;
    Connectivity(m);
    EXPECT_EQ(error_text(), "Error in Connectivity: the input molecule is not in Cartesian coordinates");
    EXPECT_EQ(m, before);
  }
  // A flag set before stays after a successful call.
  test::set_earlier_failure();
  Molecule_Type m = molecule_of({{0, 0, 0}, {1, 0, 0}});
  Connectivity(m);
  EXPECT_EQ(error_text(), "an earlier failure");
}

TEST(Connectivity, PartnerPairsOfTheReferenceMolecules) {
  for (const test::Reference_Molecule& ref : test::reference_molecules()) {
    SCOPED_TRACE(ref.name);
    Molecule_Type m = molecule_of(ref.atoms);
    Connectivity(m);
    ASSERT_FALSE(Molecules_Error) << error_text();
    // Partner pairs as the connectivity sees them, in its own order.
    std::set<std::pair<std::string, std::string>> got, want;
    const auto key = [](std::string a, std::string b) { return a < b ? std::make_pair(a, b) : std::make_pair(b, a); };
    for (std::size_t i = 0; i < m.Atom_Coor.size(); ++i)
      for (std::size_t j = i + 1; j < m.Atom_Coor.size(); ++j) {
        const float d = geometry::Distance_Cart_Or_Spherical(m.Atom_Coor[i], m.Atom_Coor[j]);
        const bool hh = m.Atom_Symbol[i].trimmed() == "H" && m.Atom_Symbol[j].trimmed() == "H";
        if (d >= 0.6f && d <= 3.0f && !hh) got.insert(key(std::string(m.Atom_Label[i].trimmed()), std::string(m.Atom_Label[j].trimmed())));
      }
    for (const auto& p : ref.pairs) want.insert(key(p.first, p.second));
    EXPECT_EQ(got, want);
    // Every reference names an earlier atom, and the three are distinct.
    for (int r = 1; r <= m.N_Atoms; ++r) {
      const Vec3<int>& c = m.Conn[static_cast<std::size_t>(r - 1)];
      const int present = std::min(r - 1, 3);
      for (int k = 0; k < 3; ++k) {
        if (k < present) {
          EXPECT_GE(c[static_cast<std::size_t>(k)], 1) << "atom " << r;
          EXPECT_LT(c[static_cast<std::size_t>(k)], r) << "atom " << r;
        } else {
          EXPECT_EQ(c[static_cast<std::size_t>(k)], 0) << "atom " << r;
        }
      }
      if (r >= 3) {
        EXPECT_NE(c[0], c[1]);
      }
      if (r >= 4) {
        EXPECT_TRUE(c[2] != c[0] && c[2] != c[1]);
      }
      // N1 is a partner whenever the atom has a partner before it.
      bool partner_before = false;
      for (int q = 1; q < r; ++q) {
        const float d = geometry::Distance_Cart_Or_Spherical(m.Atom_Coor[static_cast<std::size_t>(q - 1)],
                                                             m.Atom_Coor[static_cast<std::size_t>(r - 1)]);
        const bool hh = m.Atom_Symbol[static_cast<std::size_t>(q - 1)].trimmed() == "H" &&
                        m.Atom_Symbol[static_cast<std::size_t>(r - 1)].trimmed() == "H";
        if (d >= 0.6f && d <= 3.0f && !hh) partner_before = true;
      }
      if (partner_before && r >= 2) {
        const float d1 = geometry::Distance_Cart_Or_Spherical(m.Atom_Coor[static_cast<std::size_t>(c[0] - 1)],
                                                              m.Atom_Coor[static_cast<std::size_t>(r - 1)]);
        EXPECT_LE(d1, 3.0f) << "atom " << r;
      }
    }
  }
}

}  // namespace
}  // namespace tavelox::molecules
