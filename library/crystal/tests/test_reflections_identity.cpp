// The faster list generators give the lists of the build before them: for
// every space-group type (default setting) the unique lists with and without
// Friedel's law, the sorted unique list and, for a tenth of them, the full
// sphere hash to the digests that build wrote (data/reflections/refl_identity.tsv,
// scripts/crystal/speed_identity_fixtures.cpp); and each entry's multiplicity
// and s are those of the public routines.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "crystal/reflections.h"
#include "spacegroups/symmetry_build.h"
#include "test_reflections_identity.h"
#include "test_reflections_support.h"
#include "testing/test_support_fixture_table.h"

namespace {

namespace ri = tavelox::reflections::identity;
namespace tr = tavelox::reflections;

std::string hex(std::uint64_t v) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string s(16, '0');
  for (int i = 15; i >= 0; --i, v >>= 4) s[static_cast<std::size_t>(i)] = kDigits[v & 15u];
  return s;
}

ri::List_Kind kind_of(const std::string& name) {
  for (std::size_t k = 0; k < ri::kListNames.size(); ++k)
    if (name == ri::kListNames[k]) return static_cast<ri::List_Kind>(k);
  throw std::runtime_error("unknown list " + name);
}

TEST(ListIdentity, EveryGroupAsBeforeTheSpeedWork) {
  const tavelox::test_support::Fixture_Table t(std::string(TAVELOX_TEST_DATA) + "/refl_identity.tsv");
  ASSERT_EQ(t.size(), 3u * 230u + 24u);  // three unique lists per group, 24 full spheres
  std::vector<tr::Hkl_Entry_Type> out(400000);
  for (std::size_t r = 0; r < t.size(); ++r) {
    const int number = std::stoi(t.at(r, "group"));
    int count = 0;
    const std::uint64_t d = ri::list_digest(number, kind_of(t.at(r, "list")), out, count);
    EXPECT_EQ(count, std::stoi(t.at(r, "count"))) << "group " << number << " " << t.at(r, "list");
    EXPECT_EQ(hex(d), t.at(r, "digest")) << "group " << number << " " << t.at(r, "list");
  }
}

// The generators count multiplicities from the group's stabiliser of h and
// inline s; both must equal the public routines for every entry.
TEST(ListIdentity, MultiplicityAndSAreThoseOfThePublicRoutines) {
  std::vector<tr::Hkl_Entry_Type> out(400000);
  for (const int number : {1, 2, 14, 19, 62, 88, 142, 148, 155, 167, 176, 191, 194, 205, 225, 227, 230}) {
    for (const bool friedel : {true, false}) {
      SCOPED_TRACE("group " + std::to_string(number) + (friedel ? ", Friedel" : ""));
      tavelox::symmetry::SpaceGroup_Type spg;
      tavelox::symmetry::Set_SpaceGroup(std::to_string(number), spg);
      const tavelox::cell::Cell_Type c = ri::cell_for(number);
      int count = 0;
      tr::Generate_Unique_Hkl_S_Range(c, spg, friedel, 0.0f, 1.0f, count, out);
      ASSERT_FALSE(tr::Reflections_Error);
      ASSERT_GT(count, 1000);
      for (int i = 0; i < count; ++i) {
        const tr::Hkl_Entry_Type& e = out[static_cast<std::size_t>(i)];
        ASSERT_EQ(e.Mult, tr::Reflection_Multiplicity(e.H, spg, friedel)) << e.H[0] << " " << e.H[1] << " " << e.H[2];
        ASSERT_EQ(e.S, tr::SinTheta_Over_Lambda_I(e.H, c)) << e.H[0] << " " << e.H[1] << " " << e.H[2];
      }
    }
  }
}

}  // namespace
