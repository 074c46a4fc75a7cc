// Boxes and sections against scipy's periodic linear interpolation, and the
// CONREC contours against an exact ramp, contourpy's line vertices and the
// CONREC rules for flat boxes and appending.
#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "test_maps_support.h"

namespace test_maps_sections {

using namespace tavelox::maps;
using namespace tavelox::maps::testing;
using tavelox::Matrix;

// Limits 0 to 1 on each axis make the n + 1 samples land on grid points, so the box must hold map
// values exactly. The last sample, at coordinate 1, has index n + 1, which wrapped() takes back to
// plane 1.
TEST(MapsBox, WholeCellCopiesAndRepeatsFirstPlane) {
  const Test_Map m = read_map("map_interp.txt");
  std::vector<float> box;
  Resample_Map_Box(m.view(), {0, 1, 0, 1, 0, 1}, box);
  const int px = m.nx + 1, py = m.ny + 1, pz = m.nz + 1;
  ASSERT_EQ(box.size(), static_cast<std::size_t>(px * py * pz));
  for (int k = 1; k <= pz; ++k)
    for (int j = 1; j <= py; ++j)
      for (int i = 1; i <= px; ++i) {
        // The box is a flat array with x running fastest, then y, then z. The 1-based point (i, j,
        // k) sits at (i-1) + px*((j-1) + py*(k-1)), and the strides are px and py, one more than
        // the map's nx and ny.
        const float v = box[static_cast<std::size_t>((i - 1) + px * ((j - 1) + py * (k - 1)))];
        ASSERT_EQ(v, m.view().wrapped(i, j, k)) << i << " " << j << " " << k;
      }
}

TEST(MapsBox, EqualsScipyGridWrap) {
  const Test_Map m = read_map("map_interp.txt");
  const tavelox::test_support::Fixture_Table ref(data_path("box_reference.tsv"));
  const int px = m.nx + 1, py = m.ny + 1;
  for (int b = 0; b < 3; ++b) {
    SCOPED_TRACE("box " + std::to_string(b));
    // Six numbers in the order x1, x2, y1, y2, z1, z2; at() throws if the line has fewer.
    const auto lim = numbers_of(data_lines("box_limits_" + std::to_string(b) + ".txt").at(0));
    std::array<float, 6> limits{};
    for (std::size_t a = 0; a < 6; ++a) limits[a] = static_cast<float>(lim.at(a));
    std::vector<float> box;
    Resample_Map_Box(m.view(), limits, box);
    // The reference table mixes the rows of all three boxes. Counting the rows used and comparing
    // with the box size makes a truncated table fail instead of passing on a few points.
    int checked = 0;
    for (std::size_t r = 0; r < ref.size(); ++r) {
      if (std::stoi(ref.at(r, "box")) != b) continue;
      const int i = std::stoi(ref.at(r, "i")), j = std::stoi(ref.at(r, "j")), k = std::stoi(ref.at(r, "k"));
      EXPECT_NEAR(box[static_cast<std::size_t>((i - 1) + px * ((j - 1) + py * (k - 1)))], num(ref.at(r, "value")),
                  2e-5)
          << i << " " << j << " " << k;
      ++checked;
    }
    EXPECT_EQ(checked, static_cast<int>(box.size()));
  }
}

// The cell search as a linear scan: the first l in 1..n with
// |(l-1)/n - x| <= 1e-5 or (l-1)/n < x <= l/n; the fraction is cut to 0
// when within 1e-5.
float scan_box_value(const Test_Map& m, float x, float y, float z) {
  // Returns the 1-based cell and, through f, the position inside it in grid steps. The first match
  // wins: with n = 4 and v = 0.5, cell 2 already satisfies v <= 2/4, so the result is l = 2 with f
  // = 1, not l = 3 with f = 0. A v that no cell accepts leaves l = n + 1.
  auto cell = [](float v, int n, float& f) {
    int l = 1;
    for (; l <= n; ++l) {
      const float lo = static_cast<float>(l - 1) / static_cast<float>(n);
      if (std::fabs(lo - v) <= 1e-5f || (lo < v && v <= static_cast<float>(l) / static_cast<float>(n))) break;
    }
    f = (v - static_cast<float>(l - 1) / static_cast<float>(n)) * static_cast<float>(n);
    // This tolerance is in grid steps, while the one in the search is in fractions of the axis.
    // With n = 4, v = 0.500004 is accepted by cell 3, but f is about 1.6e-5 and is kept.
    if (std::fabs(f) <= 1e-5f) f = 0.0f;
    return l;
  };
  float t = 0, u = 0, w = 0;
  const int i = cell(x, m.nx, t), j = cell(y, m.ny, u), k = cell(z, m.nz, w);
  const auto r = m.view();
  auto v = [&](int a, int b, int c) { return r.wrapped(a, b, c); };
  // The eight corners go in with z changing fastest, then y, then x, matching the weights t, u, w
  // for x, y, z. A cell at the end of an axis has its far corner at n + 1, which is why they are
  // read through wrapped().
  return Interpolate_Trilinear(t, u, w, v(i, j, k), v(i, j, k + 1), v(i, j + 1, k), v(i, j + 1, k + 1), v(i + 1, j, k),
                               v(i + 1, j, k + 1), v(i + 1, j + 1, k), v(i + 1, j + 1, k + 1));
}

TEST(MapsBox, FloorFindsTheCellsOfTheScan) {
  // boxes whose points fall on grid points, just beside them and between
  const Test_Map m = read_map("map_interp.txt");
  // The shifts of 4e-6 lie inside the 1e-5 tolerance. The last box has x1 > x2 and y1 > y2: the
  // step uses the absolute width, so y still runs upward, from 0.5 to 0.75 rather than down to
  // 0.25.
  const std::vector<std::array<float, 6>> boxes = {{0.2f, 0.6f, 0.25f, 0.75f, 0.0f, 0.5f},
                                                   {0.2f + 4e-6f, 0.6f + 4e-6f, 0.25f - 4e-6f, 0.75f, 1.0f / 3, 0.5f},
                                                   {-0.4f, 1.2f, 1.0f, 2.0f, -1.0f, 0.0f},
                                                   {0.999995f, 0.0f, 0.5f, 0.25f, 0.1f, 0.9f}};
  const int px = m.nx + 1, py = m.ny + 1;
  for (const auto& lim : boxes) {
    SCOPED_TRACE(::testing::PrintToString(lim));
    std::vector<float> box;
    Resample_Map_Box(m.view(), lim, box);
    for (int k = 1; k <= m.nz + 1; ++k)
      for (int j = 1; j <= m.ny + 1; ++j)
        for (int i = 1; i <= m.nx + 1; ++i) {
          // Snapping comes before wrapping, so -4e-6 becomes 0 and not 0.999996. A single shift by
          // 1 is applied, which is enough for coordinates from -1 to 2, the range these boxes
          // span; 2.0 becomes 1.0 and -1.0 becomes 0.
          auto coord = [](float x1, float x2, int n, int idx) {
            float x = x1 + static_cast<float>(idx - 1) * std::fabs(x2 - x1) / static_cast<float>(n);
            if (std::fabs(x) <= 1e-5f) return 0.0f;
            if (std::fabs(x - 1.0f) <= 1e-5f) return 1.0f;
            if (x < 0.0f) x += 1.0f;
            if (x > 1.0f) x -= 1.0f;
            return x;
          };
          const float x = coord(lim[0], lim[1], m.nx, i), y = coord(lim[2], lim[3], m.ny, j),
                      z = coord(lim[4], lim[5], m.nz, k);
          // The comparison is exact, so the expected value has to be built with the same float
          // operations in the same order. Moving coord or the scan to double would break it in the
          // last digits.
          ASSERT_EQ(box[static_cast<std::size_t>((i - 1) + px * ((j - 1) + py * (k - 1)))], scan_box_value(m, x, y, z))
              << i << " " << j << " " << k;
        }
  }
}

TEST(MapsSection, EqualsScipyGridWrap) {
  const Test_Map m = read_map("map_interp.txt");
  const tavelox::test_support::Fixture_Table ref(data_path("section_reference.tsv"));
  // Keeps an empty or nearly empty table from passing without checking anything.
  ASSERT_GT(ref.size(), 20u);
  Matrix<float> sec;
  std::string last;
  for (std::size_t r = 0; r < ref.size(); ++r) {
    const std::string key = ref.at(r, "axis") + "/" + ref.at(r, "plane");
    SCOPED_TRACE(key);
    // A section is computed once for each run of rows with the same axis and plane. The key leaves
    // out the limits and sample counts, so two neighbouring sections in the table must differ in
    // axis or plane, or the second would be compared with the first one's values.
    if (key != last) {
      Calc_Map_Section(m.view(), std::stoi(ref.at(r, "axis")), std::stoi(ref.at(r, "plane")),
                       {num(ref.at(r, "u1")), num(ref.at(r, "w1")), num(ref.at(r, "u2")), num(ref.at(r, "w2"))},
                       std::stoi(ref.at(r, "p1")), std::stoi(ref.at(r, "p2")), sec);
      last = key;
    }
    const auto i = static_cast<std::size_t>(std::stoi(ref.at(r, "i")) - 1);
    const auto j = static_cast<std::size_t>(std::stoi(ref.at(r, "j")) - 1);
    EXPECT_NEAR(sec(i, j), num(ref.at(r, "value")), 2e-5) << i << " " << j;
  }
}

TEST(MapsSection, GridPointsPlaneWrapAndBadArguments) {
  const Test_Map m = read_map("map_interp.txt");
  Matrix<float> sec;
  // plane n + 1 is plane 1; samples on grid points give the map values
  Calc_Map_Section(m.view(), 1, m.nz + 1, {0.0f, 0.0f, 0.8f, 0.75f}, 5, 4, sec);
  // The matrix may have more rows than samples asked for, so only the 5 by 4 leading part is
  // compared.
  ASSERT_GE(sec.rows(), 5u);
  for (int i = 1; i <= 5; ++i)
    for (int j = 1; j <= 4; ++j) EXPECT_NEAR(sec(static_cast<std::size_t>(i - 1), static_cast<std::size_t>(j - 1)),
                                             m.view()(i, j, 1), 1e-5);
  // backwards along the first axis
  Matrix<float> back;
  // Unlike a box, a section follows the direction of its limits: sample 0 lies at 0.8 and sample 4
  // at 0, hence the mirrored index 4 - i.
  Calc_Map_Section(m.view(), 1, 1, {0.8f, 0.0f, 0.0f, 0.75f}, 5, 4, back);
  for (std::size_t i = 0; i < 5; ++i)
    for (std::size_t j = 0; j < 4; ++j) EXPECT_NEAR(back(i, j), sec(4 - i, j), 1e-5);
  // Axis 4 does not exist. sec still holds the values of the first call, so the zeros show that a
  // bad argument clears the samples instead of leaving old ones.
  Calc_Map_Section(m.view(), 4, 1, {0, 0, 1, 1}, 5, 4, sec);
  for (std::size_t i = 0; i < 5; ++i)
    for (std::size_t j = 0; j < 4; ++j) EXPECT_EQ(sec(i, j), 0.0f);
}

// A grid d(i, j) with coordinates, read from a contour fixture.
struct Contour_Grid {
  int ni = 0, nj = 0;
  std::vector<float> x, y, levels;
  tavelox::Matrix<float> d;
};

// Expected lines: ni and nj, the x coordinates, the y coordinates, the levels, then nj rows of ni
// values, one row for each y. So d(2, 1) is the third number of the sixth line. Short files or
// rows throw through at(), but the lengths of x and y are not compared with ni and nj.
Contour_Grid read_grid(const std::string& file) {
  const auto lines = data_lines(file);
  const auto head = numbers_of(lines.at(0));
  Contour_Grid g;
  g.ni = static_cast<int>(head.at(0));
  g.nj = static_cast<int>(head.at(1));
  for (const double v : numbers_of(lines.at(1))) g.x.push_back(static_cast<float>(v));
  for (const double v : numbers_of(lines.at(2))) g.y.push_back(static_cast<float>(v));
  for (const double v : numbers_of(lines.at(3))) g.levels.push_back(static_cast<float>(v));
  g.d.assign(static_cast<std::size_t>(g.ni), static_cast<std::size_t>(g.nj));
  for (int j = 0; j < g.nj; ++j) {
    const auto row = numbers_of(lines.at(static_cast<std::size_t>(4 + j)));
    for (int i = 0; i < g.ni; ++i)
      g.d(static_cast<std::size_t>(i), static_cast<std::size_t>(j)) = static_cast<float>(row.at(static_cast<std::size_t>(i)));
  }
  return g;
}

TEST(MapsContours, AgreeWithContourpyOnGridLines) {
  for (int n = 0; n < 2; ++n) {
    SCOPED_TRACE("grid " + std::to_string(n));
    const Contour_Grid g = read_grid("contour_" + std::to_string(n) + ".txt");
    Matrix<float> segs(3, kMaps_Max_Points);
    int np = 0;
    Calc_Contour_Segments(g.d, 1, g.ni, 1, g.nj, g.x, g.y, g.levels, static_cast<int>(g.levels.size()), np, segs);
    ASSERT_GT(np, 0);
    // Two consecutive columns are the ends of one segment, so the count has to be even.
    ASSERT_EQ(np % 2, 0);
    // CONREC's points on the grid lines are the marching-squares crossings;
    // its others lie on the diagonals to the box centres.
    auto on_line = [](float v, const std::vector<float>& c) {
      return std::any_of(c.begin(), c.end(), [&](float q) { return std::fabs(q - v) <= 1e-6f * std::max(1.0f, std::fabs(q)); });
    };
    // Neighbouring segments share end points, and the set merges these repeats. Coordinates are
    // keyed as integers in units of 1e-5, since float copies of one point may differ slightly.
    std::set<std::tuple<int, long, long>> mine;
    for (int p = 0; p < np; ++p) {
      const float px = segs(0, static_cast<std::size_t>(p)), py = segs(1, static_cast<std::size_t>(p));
      if (on_line(px, g.x) || on_line(py, g.y))
        mine.insert({static_cast<int>(segs(2, static_cast<std::size_t>(p))), std::lround(px * 1e5), std::lround(py * 1e5)});
    }
    const tavelox::test_support::Fixture_Table ref(data_path("contour_" + std::to_string(n) + "_vertices.tsv"));
    std::set<std::tuple<int, long, long>> theirs;
    for (std::size_t r = 0; r < ref.size(); ++r) {
      const int lev = std::stoi(ref.at(r, "level"));
      const double px = std::stod(ref.at(r, "x")), py = std::stod(ref.at(r, "y"));
      theirs.insert({lev, std::lround(px * 1e5), std::lround(py * 1e5)});
      // each contourpy vertex has a CONREC point within 1e-5
      bool found = false;
      // Matched by distance and not by looking up the rounded key, because two nearly equal values
      // can round to different integers.
      for (int p = 0; p < np && !found; ++p)
        found = static_cast<int>(segs(2, static_cast<std::size_t>(p))) == lev &&
                std::fabs(segs(0, static_cast<std::size_t>(p)) - px) <= 1e-5 &&
                std::fabs(segs(1, static_cast<std::size_t>(p)) - py) <= 1e-5;
      EXPECT_TRUE(found) << "level " << lev << " (" << px << ", " << py << ")";
    }
    // Together with the search above, equal counts rule out extra crossings on the grid lines.
    EXPECT_EQ(mine.size(), theirs.size());
  }
}

TEST(MapsContours, LinearRampIsExact) {
  // d = 2x + y on x = 0..4, y = 0..3: every segment lies on 2x + y = level
  const std::vector<float> x{0, 1, 2, 3, 4}, y{0, 1, 2, 3};
  Matrix<float> d(5, 4);
  for (std::size_t i = 0; i < 5; ++i)
    for (std::size_t j = 0; j < 4; ++j) d(i, j) = 2.0f * x[i] + y[j];
  const std::vector<float> levels{2.5f, 5.25f, 8.0f};
  Matrix<float> segs(3, 2000);
  int np = 0;
  Calc_Contour_Segments(d, 1, 5, 1, 4, x, y, levels, 3, np, segs);
  ASSERT_GT(np, 0);
  for (int p = 0; p < np; ++p) {
    const auto c = static_cast<std::size_t>(p);
    // Row 2 of segs holds the level number counted from 1, so 1 is subtracted to index levels.
    const float lev = levels[static_cast<std::size_t>(segs(2, c)) - 1];
    EXPECT_NEAR(2.0f * segs(0, c) + segs(1, c), lev, 1e-5) << p;
  }
  // a ramp's level line crosses the grid once: the segments of a level sum to its length
  for (std::size_t l = 0; l < 3; ++l) {
    // The check of positions alone would also pass with missing or repeated segments; the total
    // length catches both.
    double length = 0;
    for (int p = 0; p < np; p += 2) {
      const auto c = static_cast<std::size_t>(p);
      if (static_cast<std::size_t>(segs(2, c)) != l + 1) continue;
      length += std::hypot(segs(0, c + 1) - segs(0, c), segs(1, c + 1) - segs(1, c));
    }
    // 2x + y = L inside [0,4]x[0,3]: from (L/2 - ymax/2...) computed by clipping the line
    const double lev = levels[l];
    // y0 is the upper end of the clipped line, at x = 0 or y = 3, and y1 the lower end, at x = 4
    // or y = 0. For level 5.25, y0 = 3 and y1 = 0 give x = 1.125 and 2.625, so the length is
    // hypot(1.5, 3), about 3.354.
    const double y0 = std::clamp(lev, 0.0, 3.0), y1 = std::clamp(lev - 8.0, 0.0, 3.0);
    const double expected = std::hypot((lev - y1) / 2 - (lev - y0) / 2, y1 - y0);
    EXPECT_NEAR(length, expected, 1e-4) << "level " << lev;
  }
}

TEST(MapsContours, FlatBoxGivesItsSidesAndCallsAppend) {
  const std::vector<float> x{0, 1}, y{0, 2};
  Matrix<float> d(2, 2, 1.0f);
  const std::vector<float> levels{1.0f};
  Matrix<float> segs(3, 100);
  int np = 0;
  Calc_Contour_Segments(d, 1, 2, 1, 2, x, y, levels, 1, np, segs);
  // Four sides with two ends each; the set below reduces them to the four corners.
  ASSERT_EQ(np, 8);
  std::set<std::pair<float, float>> corners;
  for (std::size_t p = 0; p < 8; ++p) corners.insert({segs(0, p), segs(1, p)});
  EXPECT_EQ(corners, (std::set<std::pair<float, float>>{{0, 0}, {1, 0}, {1, 2}, {0, 2}}));
  // np is both input and output: new points go after the first np columns, so a caller wanting a
  // fresh list must set it to 0 first.
  Calc_Contour_Segments(d, 1, 2, 1, 2, x, y, levels, 1, np, segs);
  EXPECT_EQ(np, 16);
  for (std::size_t p = 0; p < 8; ++p) {
    EXPECT_EQ(segs(0, p + 8), segs(0, p));
    EXPECT_EQ(segs(1, p + 8), segs(1, p));
  }
  // a full array drops further segments
  Matrix<float> small(3, 6);
  // Six columns hold three of the four sides. The fourth is left out and np stays at the capacity.
  np = 0;
  Calc_Contour_Segments(d, 1, 2, 1, 2, x, y, levels, 1, np, small);
  EXPECT_EQ(np, 6);
  // Heights -1 and 1 at coordinates 3 and 5 cross zero halfway, at 4.
  const std::array<float, 2> h{-1.0f, 1.0f}, c{3.0f, 5.0f};
  EXPECT_FLOAT_EQ(Level_Crossing_Coordinate(0, 1, h, c), 4.0f);
}

}  // namespace test_maps_sections
