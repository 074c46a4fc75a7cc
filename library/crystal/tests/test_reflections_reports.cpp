// Reflection reports: the reciprocal asymmetric unit and the reflection
// listing, against golden texts checked by hand against their layouts.
#include <gtest/gtest.h>

#include <string>

#include "crystal/reflections.h"
#include "foundations/textio_fixed_text.h"
#include "test_reflections_support.h"

namespace {

using namespace tavelox::reflections;
using tavelox::symmetry::SpaceGroup_Type;

// The unit number given to capture and the one given to the report must agree, because capture
// returns what is written to that unit.
std::string asu_report(const SpaceGroup_Type& g) {
  return refltest::capture(43, [&] { Write_Asym_Unit_Reciprocal(g, 43); });
}

// Builds the expected second line, filled with blanks to 123 characters, so trailing blanks count
// in the comparison.
std::string line2(std::string_view laue, std::string_view text) {
  return tavelox::textio::padded("    [" + std::string(laue) + "]  " + std::string(text), 123);
}

// The first group is compared with a line spelled out by hand: its visible part is 37 characters
// long, so 86 blanks follow. The table of cases then relies on line2.
TEST(ReflectionReports, ReciprocalAsymmetricUnit) {
  // The error state is shared by the module and the report leaves an earlier failure standing, so
  // a flag left by another test would fail the check after the loop.
  Clear_Error_Reflections();
  SpaceGroup_Type g;
  g.Group_Number = 62;
  g.Laue_Class = "mmm";
  EXPECT_EQ(asu_report(g),
            " => Reciprocal Asymmetric Unit \n"
            "    [mmm  ]  hkl: h >=0, k >=0, l >=0" +
                std::string(123 - 37, ' ') + "\n");
  struct Case {
    int number;
    std::string laue, choice, text;
  };
  // Rows with number 0 have no table number to go by, so the class text decides. The 2/m rows
  // differ in the zone that splits the ties: hk0 with h, h0l with h, or hk0 with k.
  const std::vector<Case> cases = {
      {0, "-31m", "", "hkl: h >=0, h >=k >0   and  h0l: h >=0, l >=0"},
      {0, "2/m", "", "hkl: k >=0, l >=0   hk0: h >=0"},
      {14, "2/m", "c1", "hkl: k >=0, l >=0   h0l: h >=0"},
      {14, "2/m", "-a1", "hkl: h >=0, l >=0   hk0: k >=0"},
      {2, "-1", "", "hkl: l >=0    hk0: h >=0    0k0: k >=0"},
      {164, "-3m1", "", "hkl: h >=0  h >=k  and   hhl: h >=0, l >=0 "},
      // The builder's text of the class -3m on hexagonal axes, off the table.
      {0, "-3m1", "", "hkl: h >=0  h >=k  and   hhl: h >=0, l >=0 "},
      {148, "-3 R", "R", "hkl: the greatest in (h,k,l) order of hkl, lhk, klh and -h-k-l, -l-h-k, -k-l-h"},
      {167, "-3m R", "R", "hkl: h >=k >=l, h+l >=0, with k >=0 if h+l =0"},
      {230, "m-3m", "", "hkl: h >=0, k >=0, l >=0 with h >=k  and k >=l"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.laue);
    g.Group_Number = c.number;
    g.Laue_Class = c.laue;
    g.Setting_Choice = c.choice;
    // The expected bracket takes the stored class text, not c.laue, because the report prints the
    // field with its filling blanks: "mmm" appears as "[mmm  ]".
    EXPECT_EQ(asu_report(g), " => Reciprocal Asymmetric Unit \n" + line2(g.Laue_Class.view(), c.text) + "\n");
  }
  EXPECT_FALSE(Reflections_Error);
  // A text of no class writes nothing.
  g.Group_Number = 0;
  g.Laue_Class = "3m x";
  EXPECT_EQ(asu_report(g), "");
  EXPECT_TRUE(Reflections_Error);
  EXPECT_EQ(Reflections_Error_Text.trimmed(), " SpaceGroup Laue Wrong");
  // The report does not clear the state of an earlier failure.
  g.Laue_Class = "mmm";
  asu_report(g);
  EXPECT_TRUE(Reflections_Error);
}

// The indices have mixed signs so that maxima and minima differ on every axis: h runs from -2 to
// 1, k from 0 to 3, l from -4 to 0.
Reflection_List_Type two_reflections() {
  Reflection_List_Type list;
  // The list must be sized first, since the lines below write to Ref[0] and Ref[1] directly.
  Reset_Reflection_List(list, 2);
  list.Ref[0].H = {1, 0, 0};
  list.Ref[0].Mult = 2;
  list.Ref[0].S = 0.1f;
  list.Ref[0].Fo = 12.5f;
  list.Ref[0].SFo = 0.3f;
  list.Ref[0].Fc = 11.25f;
  list.Ref[1].H = {-2, 3, -4};
  list.Ref[1].Mult = 4;
  list.Ref[1].S = 0.45678f;
  list.Ref[1].Fo = 3.0f;
  list.Ref[1].SFo = 0.1f;
  list.Ref[1].Fc = 4.5f;
  return list;
}

constexpr std::string_view kBody = R"(
   H   K   L   Mult  SinTh/Lda    |Fobs|      SFobs        |Fc|       Delta

   1   0   0    2     0.10000    12.50000     0.30000    11.25000     1.25000
  -2   3  -4    4     0.45678     3.00000     0.10000     4.50000    -1.50000
 
 
 => Number of Reflections:      2
 => H_max:    1    K_max:    3    L_max:    0
 => H_min:   -2    K_min:    0    L_min:   -4
 
)";

// The two leading line breaks are left out here, because they appear only when a radiation
// argument is passed.
constexpr std::string_view kXray =
    "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(X-RAYS)\n"
    "    =================================================\n";

TEST(ReflectionReports, ReflectionListing) {
  const Reflection_List_Type list = two_reflections();
  EXPECT_EQ(refltest::capture(44, [&] { Write_Reflection_List(list, 44); }), std::string(kXray) + std::string(kBody));
  EXPECT_EQ(refltest::capture(44, [&] { Write_Reflection_List(list, 44, "NUC"); }),
            "\n\n    LIST OF REFLECTIONS AND STRUCTURE FACTORS(NEUTRONS)\n"
            "    ===================================================\n" +
                std::string(kBody));
  EXPECT_NE(refltest::capture(44, [&] { Write_Reflection_List(list, 44, "nuc"); }).find("NEUTRONS"), std::string::npos);
  // "NUC" and "nuc" select the neutron title, but mixed case does not: "Nuc" gets the X-ray title,
  // as blanks do.
  for (const std::string_view radiation : {"Nuc", "XRA", "   "}) {
    SCOPED_TRACE(std::string(radiation));
    EXPECT_EQ(refltest::capture(44, [&] { Write_Reflection_List(list, 44, radiation); }),
              "\n\n" + std::string(kXray) + std::string(kBody));
  }
  // Standard output when no unit is given.
  EXPECT_EQ(refltest::capture(6, [&] { Write_Reflection_List(list); }), std::string(kXray) + std::string(kBody));
}

// With no reflection to set them, the limits must print as 0 and not as the extreme start values
// of a search.
TEST(ReflectionReports, EmptyListingShowsZeroLimits) {
  const Reflection_List_Type list;
  const std::string text = refltest::capture(44, [&] { Write_Reflection_List(list, 44); });
  EXPECT_NE(text.find(" => Number of Reflections:      0\n"
                      " => H_max:    0    K_max:    0    L_max:    0\n"
                      " => H_min:    0    K_min:    0    L_min:    0\n"),
            std::string::npos);
}

}  // namespace
