// The normal matrix formed over the cores: for tables of sizes (parameters,
// points, parameters without entries in some blocks) the upper triangle and
// the vector are the same bit for bit for 1, 2, 3 and 8 threads as formed
// in one thread, and agree with a plain sum over the points in long double.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "foundations/maths_threads.h"
#include "refine/pattern/pattern.h"
#include "refine/pattern/pattern_internal.h"

namespace {

namespace pat = refine::pattern;
namespace th = tavelox::maths;

struct Normal_Size {
  const char* name;
  int parameters;
  int points;
  int sparse_every;  // every this-many-th parameter has entries only in every other block (0: none)
};

std::ostream& operator<<(std::ostream& os, const Normal_Size& s) {
  return os << s.name << " (" << s.parameters << " parameters, " << s.points << " points)";
}

class Normal_Threads : public ::testing::TestWithParam<Normal_Size> {
 protected:
  void SetUp() override {
    pat::Reset_Pattern();
    th::Set_Thread_Count(0);
    pat::detail::Set_Parallel_Floor(-1.0);
  }
  void TearDown() override {
    pat::Reset_Pattern();
    th::Set_Thread_Count(0);
    pat::detail::Set_Parallel_Floor(-1.0);
  }

  struct Point {
    std::vector<float> d;
    double w, res;
  };
  std::vector<Point> points(const Normal_Size& s) const {
    std::mt19937 gen(4242u + static_cast<unsigned>(s.parameters));
    std::normal_distribution<float> g(0.0f, 1.0f);
    std::uniform_real_distribution<double> wd(0.01, 4.0);
    std::vector<Point> out(static_cast<std::size_t>(s.points));
    for (int i = 0; i < s.points; ++i) {
      Point& p = out[static_cast<std::size_t>(i)];
      p.d.resize(static_cast<std::size_t>(s.parameters));
      const bool odd_block = (i / pat::kGatherRows) % 2 == 1;
      for (int m = 0; m < s.parameters; ++m) {
        const bool off = s.sparse_every > 0 && m % s.sparse_every == 0 && odd_block;
        // Entries of very different sizes, as scale, cell and width items give.
        p.d[static_cast<std::size_t>(m)] = off ? 0.0f : g(gen) * std::pow(10.0f, static_cast<float>(m % 7 - 3));
      }
      p.w = wd(gen);
      p.res = static_cast<double>(g(gen)) * 3.0;
      if (i % 37 == 5) p.w = 0.0;  // a point of no weight is left out
    }
    return out;
  }

  // The matrix (upper triangle) and vector of the points with the given
  // thread count and floor.
  std::pair<std::vector<double>, std::vector<double>> form(const std::vector<Point>& pts, int np, int threads,
                                                           double floor) {
    pat::Reset_Pattern();
    th::Set_Thread_Count(threads);
    pat::detail::Set_Parallel_Floor(floor);
    for (const Point& p : pts) pat::detail::Add_Point_To_Normal_Equations(p.d, np, p.w, p.res);
    pat::detail::Rank_Update();
    const auto& st = pat::detail::State();
    return {st.Matrix, st.Vector};
  }
};

TEST_P(Normal_Threads, SameBitsForAnyThreadCount) {
  const Normal_Size& s = GetParam();
  const auto pts = points(s);
  const auto [m1, v1] = form(pts, s.parameters, 1, 1e300);
  ASSERT_EQ(m1.size(), static_cast<std::size_t>(s.parameters) * static_cast<std::size_t>(s.parameters));
  for (int threads : {1, 2, 3, 8}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    const auto [m, v] = form(pts, s.parameters, threads, 0.0);
    ASSERT_EQ(m.size(), m1.size());
    EXPECT_EQ(std::memcmp(m.data(), m1.data(), m.size() * sizeof(double)), 0);
    EXPECT_EQ(std::memcmp(v.data(), v1.data(), v.size() * sizeof(double)), 0);
  }
}

TEST_P(Normal_Threads, AgreesWithAPlainSum) {
  const Normal_Size& s = GetParam();
  const auto pts = points(s);
  const auto [m, v] = form(pts, s.parameters, 8, 0.0);
  const auto n = static_cast<std::size_t>(s.parameters);
  for (std::size_t a = 0; a < n; ++a) {
    long double va = 0.0L;
    for (const Point& p : pts) va += static_cast<long double>(p.w) * p.res * p.d[a];
    EXPECT_NEAR(v[a], static_cast<double>(va), 1e-11 * (1.0 + std::fabs(static_cast<double>(va)))) << "vector " << a;
    for (std::size_t b = a; b < n; ++b) {
      long double sum = 0.0L, mag = 0.0L;
      for (const Point& p : pts) {
        const long double t = static_cast<long double>(p.w) * p.d[a] * p.d[b];
        sum += t;
        mag += std::fabs(t);
      }
      ASSERT_NEAR(m[a * n + b], static_cast<double>(sum), 1e-13 * static_cast<double>(mag) + 1e-300)
          << "entry " << a << ", " << b;
    }
  }
}

// The rows of a window added at once (after some rows held one by one):
// the same bits as every row added by itself, for any thread count.
TEST_P(Normal_Threads, RowsAddedAtOnceAsOneByOne) {
  const Normal_Size& s = GetParam();
  const auto pts = points(s);
  const auto n = static_cast<std::size_t>(s.parameters);
  const auto [m1, v1] = form(pts, s.parameters, 1, 1e300);
  // A window of rows: every point but the first few (held one by one) and
  // every fifth point without a row (a point without the normal equations).
  std::vector<float> rows(pts.size() * n);
  std::vector<double> w(pts.size()), res(pts.size());
  std::vector<std::uint8_t> rec(pts.size());
  for (std::size_t q = 0; q < pts.size(); ++q) {
    std::copy(pts[q].d.begin(), pts[q].d.end(), rows.begin() + static_cast<std::ptrdiff_t>(q * n));
    w[q] = pts[q].w;
    res[q] = pts[q].res;
    rec[q] = q % 5 == 3 ? 0 : 1;
  }
  std::vector<Point> kept;
  for (std::size_t q = 0; q < pts.size(); ++q)
    if (rec[q] != 0) kept.push_back(pts[q]);
  const auto [mk, vk] = form(kept, s.parameters, 1, 1e300);
  for (int threads : {1, 2, 8}) {
    for (std::size_t held : {std::size_t{0}, std::size_t{3}, std::size_t{70}}) {
      SCOPED_TRACE("threads " + std::to_string(threads) + ", held " + std::to_string(held));
      const std::size_t h = std::min(held, pts.size());
      pat::Reset_Pattern();
      th::Set_Thread_Count(threads);
      for (std::size_t q = 0; q < h; ++q)
        if (rec[q] != 0) pat::detail::Add_Point_To_Normal_Equations(pts[q].d, s.parameters, w[q], res[q]);
      // In two windows, the second one of three rows.
      const std::size_t split = pts.size() > h + 3 ? pts.size() - 3 : pts.size();
      pat::detail::Add_Rows_To_Normal_Equations(rows.data() + h * n, n, w.data() + h, res.data() + h, rec.data() + h,
                                                split - h, s.parameters);
      pat::detail::Add_Rows_To_Normal_Equations(rows.data() + split * n, n, w.data() + split, res.data() + split,
                                                rec.data() + split, pts.size() - split, s.parameters);
      pat::detail::Rank_Update();
      const auto& st = pat::detail::State();
      ASSERT_EQ(st.Matrix.size(), mk.size());
      EXPECT_EQ(std::memcmp(st.Matrix.data(), mk.data(), mk.size() * sizeof(double)), 0);
      EXPECT_EQ(std::memcmp(st.Vector.data(), vk.data(), vk.size() * sizeof(double)), 0);
    }
  }
  // Every row recorded gives the matrix of all points.
  pat::Reset_Pattern();
  th::Set_Thread_Count(4);
  std::vector<std::uint8_t> all(pts.size(), 1);
  pat::detail::Add_Rows_To_Normal_Equations(rows.data(), n, w.data(), res.data(), all.data(), pts.size(),
                                            s.parameters);
  pat::detail::Rank_Update();
  EXPECT_EQ(std::memcmp(pat::detail::State().Matrix.data(), m1.data(), m1.size() * sizeof(double)), 0);
}

// A window's rows staged as the point loop stages them (its pieces, of the
// vector too, left pending) and the points after it added one by one, as a
// pattern of the plain loop does: the same bits as every row by itself.
TEST_P(Normal_Threads, StagedRowsThenRowsOneByOne) {
  const Normal_Size& s = GetParam();
  const auto pts = points(s);
  const auto n = static_cast<std::size_t>(s.parameters);
  const auto [m1, v1] = form(pts, s.parameters, 1, 1e300);
  const std::size_t split = pts.size() * 2 / 3;
  std::vector<float> rows(split * n);
  std::vector<double> w(split), res(split);
  std::vector<std::uint8_t> rec(split, 1);
  for (std::size_t q = 0; q < split; ++q) {
    std::copy(pts[q].d.begin(), pts[q].d.end(), rows.begin() + static_cast<std::ptrdiff_t>(q * n));
    w[q] = pts[q].w;
    res[q] = pts[q].res;
  }
  for (int threads : {1, 3, 8}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    pat::Reset_Pattern();
    th::Set_Thread_Count(threads);
    pat::Clear_Normal_Equations();
    auto& st = pat::detail::State();
    st.Pending = pat::detail::Stage_Rows_For_Normal_Equations(rows.data(), n, w.data(), res.data(), rec.data(), split,
                                                              s.parameters);
    for (std::size_t q = split; q < pts.size(); ++q)
      pat::detail::Add_Point_To_Normal_Equations(pts[q].d, s.parameters, pts[q].w, pts[q].res);
    pat::detail::Rank_Update();
    EXPECT_EQ(st.Pending.Count, 0);
    ASSERT_EQ(st.Matrix.size(), m1.size());
    EXPECT_EQ(std::memcmp(st.Matrix.data(), m1.data(), m1.size() * sizeof(double)), 0);
    EXPECT_EQ(std::memcmp(st.Vector.data(), v1.data(), v1.size() * sizeof(double)), 0);
  }
}

const Normal_Size kNormalSizes[] = {
    {"one_parameter", 1, 50, 0},       {"seven_parameters", 7, 130, 3},  {"one_block", 64, 64, 0},
    {"partial_last_block", 150, 201, 5}, {"many_parameters", 300, 129, 4}, {"wide", 470, 70, 0},
    {"several_blocks", 40, 700, 6},
};

INSTANTIATE_TEST_SUITE_P(Sizes, Normal_Threads, ::testing::ValuesIn(kNormalSizes),
                         [](const ::testing::TestParamInfo<Normal_Size>& i) { return std::string(i.param.name); });

}  // namespace
