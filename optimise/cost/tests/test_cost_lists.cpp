// The reflection and observation listings with their R-factors, compared with
// texts checked by hand, and their titles by radiation code.
#include <string>

#include "optimise/cost/tests/test_cost_support.h"

namespace tavelox::cost::test {
namespace {

// Builds three hand-made reflections and checks the listing writers on them. The numbers are small
// enough to sum on paper: Fo adds up to 20, Fc to 9, and the multiplicities are 2, 4 and 6. Each
// call returns a fresh list, but the scale factor and the observed sum are shared by the whole
// module, so a test that depends on one sets it before it calls the writer.
reflections::Reflection_List_Type three_reflections() {
  reflections::Reflection_List_Type reflex;
  reflex.NRef = 3;
  reflex.Ref.resize(3);
  const int h[3][3] = {{1, 0, 0}, {1, 1, 0}, {2, 0, -1}};
  const float fo[] = {10.0f, 4.0f, 6.0f}, fc[] = {4.0f, 3.0f, 2.0f}, sfo[] = {0.5f, 0.0f, 0.25f};
  for (std::size_t i = 0; i < 3; ++i) {
    auto& r = reflex.Ref[i];
    r.H = {h[i][0], h[i][1], h[i][2]};
    r.Mult = static_cast<int>(2 * i + 2);
    r.S = 0.1f * static_cast<float>(i + 1);
    r.Fo = fo[i];
    r.Fc = fc[i];
    r.SFo = sfo[i];
  }
  return reflex;
}

// Scale 2: Delta = Fo - 2 Fc = 2, -2, 2; R = 100 * 6 / 20 = 30. The middle
// reflection has sigma 0 and gets Delta / 0.0001.
TEST(CostLists, ReflectionListMatchesCommittedText) {
  Scale_Factor = 2.0f;
  std::ostringstream out;
  const std::string nuc = "NUC";
  Write_Reflection_List(out, three_reflections(), &nuc);
  EXPECT_EQ(out.str(), file_text(data_path("list_reflections.txt")));
}

// Groups {1, 2} (Gobs 12) and {3} (Gobs 4): Sum_Observed 16, sum |Fc| = 9,
// scale 16/9; the calculated sums are unscaled, the observed ones divided.
TEST(CostLists, ObservationListMatchesCommittedText) {
  Observed_Groups_Type groups;
  groups.Num_Groups = 2;
  groups.Group.resize(2);
  groups.Group[0].Num_Refl = 2;
  groups.Group[0].Refl_Index = {1, 2};
  groups.Group[0].Gobs = 12.0f;
  groups.Group[0].Sigma_Gobs = 0.5f;
  groups.Group[1].Num_Refl = 1;
  // Indices count from 1, so 3 is the last of the three reflections.
  groups.Group[1].Refl_Index = {3};
  groups.Group[1].Gobs = 4.0f;
  groups.Group[1].Sigma_Gobs = 0.0f;
  // No reader has run here to add up the observations, so 12 + 4 is stored by hand; the writer
  // takes its scale from it.
  Observation_Data.Sum_Observed = 16.0f;
  std::ostringstream out;
  Write_Observation_List(out, groups, three_reflections());
  EXPECT_EQ(out.str(), file_text(data_path("list_observations.txt")));
  // The writer leaves its scale in the global. With it the observed sums become 12 / (16/9) = 6.75
  // and 4 / (16/9) = 2.25.
  EXPECT_FLOAT_EQ(Scale_Factor, 16.0f / 9.0f);
}

TEST(CostLists, TitlesByRadiationCode) {
  struct Title {
    const char* code;
    const char* reflection_title;
    bool blank_lines;
  };
  // Only all-capital or all-small "NUC" selects neutrons; the mixed "Nuc" falls back to X-rays.
  // The two blank lines depend on a code being given at all, not on its value.
  for (const Title& t : {Title{nullptr, "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(X-RAYS)", false},
                         Title{"NUC", "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(NEUTRONS)", true},
                         Title{"nuc", "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(NEUTRONS)", true},
                         Title{"Nuc", "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(X-RAYS)", true},
                         Title{"XRA", "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(X-RAYS)", true}}) {
    SCOPED_TRACE(t.code == nullptr ? "absent" : t.code);
    std::ostringstream out;
    const std::string code = t.code == nullptr ? "" : t.code;
    Write_Reflection_List(out, three_reflections(), t.code == nullptr ? nullptr : &code);
    const std::string text = out.str();
    const std::string start = (t.blank_lines ? std::string("\n\n") : std::string()) + t.reflection_title + "\n    ";
    EXPECT_EQ(text.substr(0, start.size()), start);
    const std::size_t rule = text.find('\n', start.size());
    // Steps back over the four blanks that end the expected start, to take the whole rule line.
    // The rule is as long as the title without its indent: 49 signs for X-rays, 51 for neutrons.
    EXPECT_EQ(text.substr(start.size() - 4, rule - start.size() + 4),
              "    " + std::string(std::string_view(t.reflection_title).size() - 4, '='));
  }
}

}  // namespace
}  // namespace tavelox::cost::test
