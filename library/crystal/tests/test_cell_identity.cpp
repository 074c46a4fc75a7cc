// The faster paths of the cell module give the results of the build before
// them: the sines and cosines of the record's constructor equal the maths
// module's bit for bit, and the records and Niggli reductions of a sweep of
// 10^4 cells hash to the digests that build wrote (data/cell/cell_identity.tsv,
// scripts/crystal/speed_identity_fixtures.cpp).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "crystal/cell_internal.h"
#include "foundations/maths_state.h"
#include "foundations/small_geometry_vectors.h"
#include "test_cell_identity.h"
#include "test_cell_support.h"
#include "testing/test_support_fixture_table.h"

namespace {

namespace tc = tavelox::cell;
namespace ci = tavelox::cell::identity;
namespace tm = tavelox::maths;

// Same bits, or both NaN.
bool same_float(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b) || (std::isnan(a) && std::isnan(b));
}

void expect_library_values(float angle) {
  const tc::detail::Sin_Cos sc = tc::detail::sin_cos_deg(angle);
  const float s = tm::Sin_Deg_sp(angle), c = tm::Cos_Deg_sp(angle);
  ASSERT_TRUE(same_float(sc.s, s)) << "sin of " << angle << ": " << sc.s << " for " << s;
  ASSERT_TRUE(same_float(sc.c, c)) << "cos of " << angle << ": " << sc.c << " for " << c;
  ASSERT_TRUE(same_float(tc::detail::sin_deg(angle), s)) << angle;
  ASSERT_TRUE(same_float(tc::detail::cos_deg(angle), c)) << angle;
}

// Every float of [-180, 180] was compared once during development (2.25e9
// values, no difference); the test keeps an even sweep over two turns each
// way, the 64 floats on either side of every multiple of 15 degrees (where
// the values cross zero, one or the half), signed zeros, tiny angles, the
// edge of the reduced range and values the reduction leaves to the library.
TEST(CellTrig, EqualsTheMathsModuleBitForBit) {
  for (int i = 0; i <= 2'000'000; ++i) expect_library_values(-720.0f + 1440.0f * static_cast<float>(i) / 2.0e6f);
  for (int k = -48; k <= 48; ++k) {
    float lo = 15.0f * static_cast<float>(k), hi = lo;
    for (int u = 0; u <= 64; ++u) {
      expect_library_values(lo);
      expect_library_values(hi);
      lo = std::nextafter(lo, -1.0e30f);
      hi = std::nextafter(hi, 1.0e30f);
    }
  }
  const float inf = std::numeric_limits<float>::infinity();
  for (float x : {0.0f, -0.0f, 1.0e-30f, -1.0e-30f, 1.0e-40f, 1.0e-7f, 5.7295776e6f, 5.7295780e6f, 1.0e7f, -3.0e8f,
                  inf, -inf, std::numeric_limits<float>::quiet_NaN()})
    expect_library_values(x);
}

// The three-angle forms give, lane by lane, the values of the one-angle
// forms: triples from the same sweep with the lanes in every order (the
// third lane is evaluated in a vector of its own), and triples where one
// lane is out of the reduced range, NaN or a value the certificate leaves
// to the library while the others are plain angles.
// The forms on four doubles (AVX2) are checked as well where the processor
// has it.
#if defined(TAVELOX_CELL_WIDE_TRIG)
const bool kWideTrig = __builtin_cpu_supports("avx2");
#endif

void expect_triple_values(const tavelox::Vec3<float>& angles, const tc::detail::Sin_Cos3& sc,
                          const tavelox::Vec3<float>& c3, const char* form) {
  for (std::size_t i = 0; i < 3; ++i) {
    const float s = tm::Sin_Deg_sp(angles[i]), c = tm::Cos_Deg_sp(angles[i]);
    ASSERT_TRUE(same_float(sc.s[i], s)) << form << " sin of " << angles[i] << " in lane " << i << ": " << sc.s[i]
                                        << " for " << s;
    ASSERT_TRUE(same_float(sc.c[i], c)) << form << " cos of " << angles[i] << " in lane " << i << ": " << sc.c[i]
                                        << " for " << c;
    ASSERT_TRUE(same_float(c3[i], c)) << form << " cos alone of " << angles[i] << " in lane " << i << ": " << c3[i]
                                      << " for " << c;
  }
}

void expect_library_triple(const tavelox::Vec3<float>& angles) {
  expect_triple_values(angles, tc::detail::sin_cos_deg3(angles), tc::detail::cos_deg3(angles), "two-lane");
#if defined(TAVELOX_CELL_WIDE_TRIG)
  if (kWideTrig)
    expect_triple_values(angles, tc::detail::sin_cos_deg3_wide(angles), tc::detail::cos_deg3_wide(angles), "four-lane");
#endif
}

TEST(CellTrig, ThreeAnglesAtOnceEqualTheMathsModuleBitForBit) {
  auto sweep = [](int i) { return -720.0f + 1440.0f * static_cast<float>(i) / 6.0e5f; };
  for (int i = 0; i + 2 <= 600'000; i += 3) {
    const float a = sweep(i), b = sweep(i + 1), c = sweep(i + 2);
    expect_library_triple({a, b, c});
    expect_library_triple({c, a, b});
    expect_library_triple({b, c, a});
  }
  for (int k = -48; k <= 48; ++k) {
    float lo = 15.0f * static_cast<float>(k), hi = lo;
    for (int u = 0; u <= 64; ++u) {
      expect_library_triple({lo, hi, 15.0f * static_cast<float>(k)});
      expect_library_triple({hi, 15.0f * static_cast<float>(k), lo});
      lo = std::nextafter(lo, -1.0e30f);
      hi = std::nextafter(hi, 1.0e30f);
    }
  }
  const float inf = std::numeric_limits<float>::infinity();
  for (float x : {0.0f, -0.0f, 1.0e-30f, -1.0e-30f, 1.0e-40f, 1.0e-7f, 90.0f, 180.0f, 5.7295776e6f, 5.7295780e6f,
                  1.0e7f, -3.0e8f, inf, -inf, std::numeric_limits<float>::quiet_NaN()}) {
    expect_library_triple({x, 61.5f, 104.25f});
    expect_library_triple({73.0f, x, 118.0f});
    expect_library_triple({95.5f, 60.0f, x});
    expect_library_triple({x, x, x});
  }
}

// The in-line arc cosine gives the C library's single-precision value in
// every lane it keeps (every float of -1..1 was compared once during
// development: 4.4e8 values kept, no difference), and leaves exactly the
// lanes at |x| <= 2^-26, |x| >= 1 and NaN. The test sweeps every 1021st
// float of either sign and the 64 floats on either side of +-1/2, +-1 and
// 2^-26, where the formula or the range changes. (With a C library whose arc
// cosine is another, arccos_deg3 does not use the in-line form, and this
// test reports the difference.)
float float_of_bits(std::uint32_t b) { return std::bit_cast<float>(b); }

void expect_acos_lanes(const tc::detail::V4f& x) {
  tc::detail::V4i ok;
  const tc::detail::V4f a = tc::detail::acos_lanes(x, ok);
  for (std::size_t i = 0; i < 4; ++i) {
    const auto ix = std::bit_cast<std::uint32_t>(x[i]) & 0x7fffffffu;
    ASSERT_EQ(ok[i] != 0, ix > 0x32800000u && ix < 0x3f800000u) << x[i];
    if (ok[i] != 0) {
      ASSERT_TRUE(same_float(a[i], std::acos(x[i]))) << "acos of " << x[i] << ": " << a[i];
    }
  }
}

std::vector<float> acos_edges() {
  std::vector<float> out;
  for (const float e : {0.5f, 1.0f, 1.4901161e-8f}) {
    float lo = e, hi = e;
    for (int u = 0; u <= 64; ++u) {
      for (const float v : {lo, hi, -lo, -hi}) out.push_back(v);
      lo = std::nextafter(lo, 0.0f);
      hi = std::nextafter(hi, 2.0f);
    }
  }
  return out;
}

TEST(CellTrig, ArcCosineLanesEqualTheLibraryBitForBit) {
  // On the project's platform the constructor uses the in-line form.
  EXPECT_TRUE(tc::detail::acos_lanes_match_library());
  for (std::uint32_t b = 0; b <= 0x3f800000u; b += 4 * 1021) {
    tc::detail::V4f x;
    for (std::uint32_t i = 0; i < 4; ++i) x[i] = float_of_bits((b + 1021 * i) | (i % 2 == 0 ? 0u : 0x80000000u));
    expect_acos_lanes(x);
  }
  const std::vector<float> edges = acos_edges();
  for (std::size_t i = 0; i + 4 <= edges.size(); i += 4) expect_acos_lanes(tc::detail::V4f{edges[i], edges[i + 1], edges[i + 2], edges[i + 3]});
}

// The three reciprocal angles equal ArcCos_Deg_sp lane by lane: the sweep in
// triples, the edges, and a lane beyond +-1 (0 and 180 degrees), at +-1, zero,
// tiny or NaN beside plain cosines.
void expect_arccos_triple(float a, float b, float c) {
  const tavelox::Vec3<float> d = tc::detail::arccos_deg3(tc::detail::V4f{a, b, c, 1.0f});
  const float x[3] = {a, b, c};
  for (std::size_t i = 0; i < 3; ++i)
    ASSERT_TRUE(same_float(d[i], tm::ArcCos_Deg_sp(x[i]))) << "arc cosine of " << x[i] << " in lane " << i << ": " << d[i];
}

TEST(CellTrig, ReciprocalAnglesEqualTheMathsModuleBitForBit) {
  for (std::uint32_t b = 0; b <= 0x3f800000u; b += 3 * 4099) {
    const float a = float_of_bits(b), c = -float_of_bits(b + 4099), e = float_of_bits(b + 2 * 4099);
    expect_arccos_triple(a, c, e);
    expect_arccos_triple(e, a, c);
  }
  const std::vector<float> edges = acos_edges();
  for (std::size_t i = 0; i + 3 <= edges.size(); i += 3) expect_arccos_triple(edges[i], edges[i + 1], edges[i + 2]);
  for (const float x : {0.0f, -0.0f, 1.0f, -1.0f, 1.0000001f, -1.0000001f, 2.0f, 1.0e-30f, -1.0e-40f,
                        std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    expect_arccos_triple(x, 0.25f, -0.6f);
    expect_arccos_triple(0.7f, x, 0.1f);
    expect_arccos_triple(-0.3f, 0.9f, x);
  }
}

struct Digest_Row {
  std::string kind;
  int first;
  std::string digest;
};

std::vector<Digest_Row> digests() {
  const tavelox::test_support::Fixture_Table t(std::string(TAVELOX_TEST_DATA) + "/cell_identity.tsv");
  std::vector<Digest_Row> out;
  for (std::size_t r = 0; r < t.size(); ++r) out.push_back({t.at(r, "kind"), std::stoi(t.at(r, "first")), t.at(r, "digest")});
  return out;
}

std::string hex(std::uint64_t v) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string s(16, '0');
  for (int i = 15; i >= 0; --i, v >>= 4) s[static_cast<std::size_t>(i)] = kDigits[v & 15u];
  return s;
}

void check_digests(const std::string& kind) {
#if defined(__clang__)
  // The record digests were taken from g++ builds; clang rounds a few of the
  // record's trigonometric steps differently in the last bit, so they hold for
  // g++ only (the reductions, which read the metric alone, hold for both).
  if (kind == "record") GTEST_SKIP() << "the record digests are those of g++ builds";
#endif
  const auto cells = ci::sweep_cells();
  int blocks = 0;
  for (const Digest_Row& row : digests()) {
    if (row.kind != kind) continue;
    ++blocks;
    const std::uint64_t d = kind == "record" ? ci::record_digest(cells, row.first) : ci::niggli_digest(cells, row.first);
    EXPECT_EQ(hex(d), row.digest) << kind << " cases " << row.first << " to " << row.first + ci::kBlock - 1;
  }
  EXPECT_EQ(blocks, ci::kCases / ci::kBlock);
}

TEST(CellIdentity, RecordsAsBeforeTheSpeedWork) { check_digests("record"); }

TEST(CellIdentity, NiggliReductionsAsBeforeTheSpeedWork) { check_digests("niggli"); }

// The constructor's portable steps give the same records and reductions as
// the form the processor chose (on this machine the AVX2 one, where it has
// it).
void use_fastest_unit_cell() { tc::detail::Portable_Unit_Cell = false; }
const bool kPortableResetRegistered = tavelox::test_support::register_reset(&use_fastest_unit_cell);

TEST(CellIdentity, PortableConstructorAsBeforeTheSpeedWork) {
  ASSERT_TRUE(kPortableResetRegistered);
  tc::detail::Portable_Unit_Cell = true;
  check_digests("record");
  check_digests("niggli");
  tc::detail::Portable_Unit_Cell = false;
}

// The metric-only constructor used by the reductions leaves the cell's and
// the small-geometry error states and stores the metric that Set_Unit_Cell
// does: regular cells, the shortcut's edges (radicand 1e-3, lengths 1e-3
// and 1e10), an angle triple that cannot close a cell, singular and
// overflowing matrices, zero angles (right angles) and NaN.
TEST(CellIdentity, MetricOnlyConstructorAsTheRecord) {
  namespace sg = tavelox::small_geometry;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    tavelox::Vec3<float> lengths, angles;
  };
  const std::vector<Case> cases = {
      {{5.0f, 6.0f, 7.0f}, {90.0f, 90.0f, 90.0f}},
      {{5.1f, 7.3f, 9.9f}, {83.2f, 101.7f, 117.4f}},
      {{4.0f, 4.0f, 6.0f}, {90.0f, 90.0f, 120.0f}},
      {{3.0f, 4.0f, 5.0f}, {0.0f, 0.0f, 0.0f}},
      {{1.0e-3f, 1.0e-3f, 1.0e-3f}, {90.0f, 90.0f, 90.0f}},
      {{9.9e-4f, 1.0f, 1.0f}, {90.0f, 90.0f, 90.0f}},
      {{1.0e-8f, 1.0e-8f, 1.0e-8f}, {90.0f, 90.0f, 90.0f}},
      {{1.0e10f, 1.0e10f, 1.0e10f}, {90.0f, 90.0f, 90.0f}},
      {{2.0e10f, 1.0f, 1.0f}, {90.0f, 90.0f, 90.0f}},
      {{1.0e20f, 1.0e20f, 1.0e20f}, {90.0f, 90.0f, 90.0f}},
      {{0.0f, 5.0f, 5.0f}, {90.0f, 90.0f, 90.0f}},
      {{-5.0f, 5.0f, 5.0f}, {90.0f, 90.0f, 90.0f}},
      {{5.0f, 6.0f, 7.0f}, {60.0f, 60.0f, 119.5f}},
      {{5.0f, 6.0f, 7.0f}, {60.0f, 60.0f, 119.95f}},
      {{5.0f, 6.0f, 7.0f}, {60.0f, 60.0f, 119.96f}},
      {{5.0f, 6.0f, 7.0f}, {60.0f, 60.0f, 120.0f}},
      {{5.0f, 6.0f, 7.0f}, {60.0f, 60.0f, 130.0f}},
      {{5.0f, 6.0f, 7.0f}, {10.0f, 10.0f, 100.0f}},
      {{5.0f, 6.0f, 7.0f}, {1.8f, 1.8f, 1.8f}},
      {{5.0f, 6.0f, 7.0f}, {180.0f, 90.0f, 90.0f}},
      {{nan, 6.0f, 7.0f}, {90.0f, 90.0f, 90.0f}},
      {{5.0f, 6.0f, 7.0f}, {nan, 90.0f, 90.0f}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    const Case& c = cases[i];
    // Both start from a set small-geometry error: clearing it is part of
    // what is compared.
    sg::Geom_Error = true;
    tc::Cell_Type record;
    tc::Set_Unit_Cell(c.lengths, c.angles, record);
    const bool cell_error = tc::Cell_Error, geom_error = sg::Geom_Error;
    const std::string cell_text(tc::Cell_Error_Text.trimmed()), geom_text(sg::Geom_Error_Text.trimmed());
    sg::Geom_Error = true;
    tavelox::Mat3<float> gd{};
    const bool ok = tc::detail::unit_cell_metric(c.lengths, c.angles, gd);
    EXPECT_EQ(ok, !cell_error);
    EXPECT_EQ(tc::Cell_Error, cell_error);
    EXPECT_EQ(std::string(tc::Cell_Error_Text.trimmed()), cell_text);
    EXPECT_EQ(sg::Geom_Error, geom_error);
    EXPECT_EQ(std::string(sg::Geom_Error_Text.trimmed()), geom_text);
    if (!ok) continue;
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 3; ++k) EXPECT_TRUE(same_float(gd[r][k], record.GD[r][k])) << r << k;
  }
}

// Where the reductions skip the constructor's checks of the reduced cell
// (surely_regular_cell), the constructor finds no error: a sweep of cosine
// triples whose volume radicand runs down to the 0.01 of the shortcut and
// below, with lengths across and beyond its range.
TEST(CellIdentity, SurelyRegularCellsBuildWithoutError) {
  std::uint64_t state = 20261227;
  auto uniform = [&state](double lo, double hi) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return lo + (hi - lo) * static_cast<double>(state >> 11) * 0x1.0p-53;
  };
  int taken = 0, refused = 0;
  for (int i = 0; i < 200000; ++i) {
    const tavelox::Vec3<float> cosines = {static_cast<float>(uniform(-0.9995, 0.9995)),
                                          static_cast<float>(uniform(-0.9995, 0.9995)),
                                          static_cast<float>(uniform(-0.9995, 0.9995))};
    const float scale = i % 50 == 0 ? 2.0e-3f : i % 50 == 1 ? 5.0e9f : 1.0f;
    const tavelox::Vec3<float> lengths = {scale * static_cast<float>(uniform(0.5, 2.0)),
                                          scale * static_cast<float>(uniform(0.5, 2.0)),
                                          scale * static_cast<float>(uniform(0.5, 2.0))};
    if (!tc::detail::surely_regular_cell(lengths, cosines)) {
      ++refused;
      continue;
    }
    ++taken;
    tc::Cell_Type c;
    tc::Set_Unit_Cell(lengths,
                      {tm::ArcCos_Deg_sp(cosines[0]), tm::ArcCos_Deg_sp(cosines[1]), tm::ArcCos_Deg_sp(cosines[2])}, c);
    ASSERT_FALSE(tc::Cell_Error) << "case " << i << ": " << tc::Cell_Error_Text.trimmed();
    ASSERT_FALSE(tavelox::small_geometry::Geom_Error) << "case " << i;
  }
  EXPECT_GT(taken, 10000);
  EXPECT_GT(refused, 10000);
}

}  // namespace
