// Points whose file gives a sigma <= 0 among points that carry one: they get
// weight zero (a variance no counted point comes near), stay out of Cnorm
// and of the interpolation, and one note gives their count and the line of
// the first. A file without any sigma keeps counting statistics.
#include <ostream>
#include <string>
#include <vector>

#include "refine/data/data_detail.h"
#include "refine/data/tests/test_data_support.h"

namespace refine::data::test {
namespace test_data_sigma {

bool holds(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& l : lines)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

struct Sigma_Case {
  const char* name;
  const char* file;
  int npts;
  float cnorm;
  std::vector<float> var;  // the variances of the first points, in order
  std::vector<float> y;
  const char* note;  // "" when no note is written
};
void PrintTo(const Sigma_Case& c, std::ostream* os) { *os << c.name; }

constexpr float kZero = detail::kLeftOutVariance;

std::vector<Sigma_Case> sigma_cases() {
  return {
      // Lines 8 (sigma 0) and 9 (sigma -1) of the file; sigma 10 and 40 elsewhere.
      {"weight_zero_in_place",
       "xys_sigma_zero.xy",
       4,
       (100.0f / 100 + 1600.0f / 400) / 2,
       {100, kZero, kZero, 1600},
       {100, 200, 300, 400},
       " => 2 points with sigma <= 0 get weight 0 (the first at line 8) in data file "},
      // The point of line 8 leaves the spline: at 10.25 the straight line and sigma 10 of its neighbours.
      {"left_out_of_the_interpolation",
       "xys_sigma_zero_inter.xy",
       7,
       (1.0f + 0.5f + 1.0f / 3 + 0.25f) / 4,
       {100, 100, 100, 100, 100, 100, 100},
       {100, 150, 200, 250, 300, 350, 400},
       " => 1 points with sigma <= 0 get weight 0 (the first at line 8) in data file "},
      // Triplets (five a line): point 4 on line 2 has sigma 0; variance sigma^2/2.
      {"triplet_with_sigma_zero",
       "triplets.dat",
       7,
       (8.0f / 100 + 8.0f / 110 + 8.0f / 120 + 8.0f / 140 + 8.0f / 150 + 8.0f / 160) / 6,
       {8, 8, 8, kZero, 8, 8, 8},
       {100, 110, 120, 130, 140, 150, 160},
       " => 1 points with sigma <= 0 get weight 0 (the first at line 2) in data file "},
      // Ten intensities a line, then their ten sigmas: point 5's sigma 0 on line 5.
      {"sigma_line_with_sigma_zero",
       "sigma_lines.dat",
       25,
       -1.0f,
       {4, 9, 16, 4, kZero, 16, 4},
       {100, 101, 102, 103, 104, 105, 105},
       " => 1 points with sigma <= 0 get weight 0 (the first at line 5) in data file "},
      // No sigma at all: counting statistics, no note.
      {"no_sigmas_counting_statistics", "xys_plain.xy", 3, 1.0f, {100, 200, 300}, {100, 200, 300}, ""},
  };
}

class Sigma_Points : public Data_Test, public ::testing::WithParamInterface<Sigma_Case> {};

TEST_P(Sigma_Points, GetWeightZeroWithOneNote) {
  const Sigma_Case& c = GetParam();
  make_job(1, 500);
  const std::string file = c.file;
  use_file(1, fixture(c.file), file.ends_with(".xy") ? 10 : file.starts_with("triplets") ? 7 : 4);
  Read_Pattern_Data(1);
  ASSERT_FALSE(stopped()) << stop_text();
  ASSERT_EQ(npts(1), c.npts);
  if (c.cnorm > 0.0f) {
    EXPECT_NEAR(job::Pattern(1).Cnorm, c.cnorm, 1e-5f * c.cnorm);
  }
  for (int i = 1; i <= static_cast<int>(c.var.size()); ++i) {
    SCOPED_TRACE("point " + std::to_string(i));
    const float v = c.var[static_cast<std::size_t>(i - 1)];
    EXPECT_NEAR(var(i, 1), v, 1e-4f * v);
    EXPECT_NEAR(y(i, 1), c.y[static_cast<std::size_t>(i - 1)], 1e-3f);
  }
  const std::string note = c.note;
  int notes = 0;
  for (const std::string& l : screen())
    if (l.find("sigma <= 0") != std::string::npos) ++notes;
  EXPECT_EQ(notes, note.empty() ? 0 : 1);
  if (!note.empty()) {
    EXPECT_TRUE(holds(screen(), note + fixture(c.file))) << note;
    EXPECT_NE(listing().find(note), std::string::npos) << listing();
  }
}

INSTANTIATE_TEST_SUITE_P(Files, Sigma_Points, ::testing::ValuesIn(sigma_cases()),
                         [](const ::testing::TestParamInfo<Sigma_Case>& i) { return std::string(i.param.name); });

}  // namespace test_data_sigma
}  // namespace refine::data::test
