// Form factors of extended objects: spheres and spheroids against scipy's
// spherical_jn closed forms, spheroids, cylinders and boxes against nquad of
// the transform of their density (on and off the axes), the small-argument
// and on-axis limits, the documented edge cases, the description lines of the
// listing (once per object and cycle), the object limit, the harmonic
// expansion ("SASH") against sph_harm with its odd-term identities, and the
// derivatives of every object item through the crystal sum against central
// differences.
#include <cmath>
#include <complex>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "refine/scattering/tests/test_scattering_crystal_support.h"

namespace refine::scattering::test {
namespace {

// Checks the form factors of extended objects at three levels: the bare shape functions, the
// object routines that read an atom's items from the job, and the crystal sums that call those
// routines. Reference rows come from a fixture table that is parsed once. Most tests write an
// object into the global job state with object_atom, open a capture of unit 7 where the object
// routine prints its description, and then compare values or derivatives. After atoms or items
// change between crystal sums the cycle number has to be raised, as slots and printed lines are
// kept per cycle.
struct Shape_Row {
  std::string keyword, source;
  std::array<double, 6> sizes{};
  double eps = 1;
  std::array<double, 3> rho{};
  double Q = 0, theta = 0, phi = 0, ff = 0;
};

// One value y of a real harmonic (l, m, parity) in the direction u, which the SASH test uses as a
// unit vector.
struct Ylm_Row {
  int l = 0, m = 0, parity = 1;
  std::array<double, 3> u{};
  double y = 0;
};

struct Object_Reference {
  std::vector<Shape_Row> shapes;
  std::vector<Ylm_Row> ylm;
};

// Parsed on the first call and kept for the whole run, so references into it stay valid. Any row
// whose tag is not "shape" is read as a harmonic row.
const Object_Reference& object_reference() {
  static const Object_Reference ref = [] {
    Object_Reference r;
    for (const auto& f : tavelox::test_support::read_fixture_rows(std::string(TAVELOX_TEST_DATA) + "/sf_objects_reference.tsv")) {
      auto num = [&](std::size_t i) { return std::stod(f[i]); };
      if (f[0] == "shape") {
        Shape_Row s;
        s.keyword = f[1];
        for (std::size_t i = 0; i < 6; ++i) s.sizes[i] = num(2 + i);
        s.eps = num(8);
        for (std::size_t i = 0; i < 3; ++i) s.rho[i] = num(9 + i);
        s.Q = num(12), s.theta = num(13), s.phi = num(14), s.ff = num(15);
        s.source = f[16];
        r.shapes.push_back(s);
      } else {
        Ylm_Row y;
        y.l = std::stoi(f[1]), y.m = std::stoi(f[2]), y.parity = std::stoi(f[3]);
        for (std::size_t i = 0; i < 3; ++i) y.u[i] = num(4 + i);
        y.y = num(7);
        r.ylm.push_back(y);
      }
    }
    return r;
  }();
  return ref;
}

// Calls the shape routine without touching the job. The angles are arguments apart from the row so
// that a test can shift them, and q is built from the same angles, which keeps the vector and its
// orientation consistent. Derivatives are requested only when d is given.
template <class T>
T shape_value(const Shape_Row& s, T theta, T phi, std::array<T, kShapeDerivatives>* d = nullptr) {
  std::array<T, kShapeDerivatives> dd{};
  std::array<T, 6> sizes{};
  for (std::size_t i = 0; i < 6; ++i) sizes[i] = static_cast<T>(s.sizes[i]);
  const std::array<T, 3> rho = {static_cast<T>(s.rho[0]), static_cast<T>(s.rho[1]), static_cast<T>(s.rho[2])};
  const T Q = static_cast<T>(s.Q);
  const std::array<T, 3> q = {Q * std::sin(theta) * std::cos(phi), Q * std::sin(theta) * std::sin(phi), Q * std::cos(theta)};
  T ff = T(1);
  Shape_Form_Factor<T>(s.keyword, {T(0), T(0), T(0)}, Q, sizes, static_cast<T>(s.eps), rho, theta, phi, d != nullptr, q,
                       ff, dd);
  if (d != nullptr) *d = dd;
  return ff;
}

// An object atom (global atom g) of phase 1 in pattern kPattern with its
// items, species row 1 of the pattern's table (a neutral iron).
void object_atom(int g, const std::string& keyword, const std::vector<std::pair<int, float>>& items) {
  // Item numbers count from 1 and P from 0, so item 19 lands in P[18]. Items not listed keep what
  // they held before. The label is two letters of the keyword and the atom number, so "PARA" as
  // atom 1 prints as PA1.
  auto& a = job::Atom(g);
  a.Label = keyword.substr(0, 2) + std::to_string(g);
  a.Species = keyword;
  for (const auto& [it, v] : items) a.P[static_cast<std::size_t>(it - 1)] = v;
  // The minus sign goes with species row 1 and matches the -1 the tests pass straight to the
  // object routines.
  job::Species_Table(kPattern).Atom_Species[static_cast<std::size_t>(g - 1)] = -1;
  auto& rec = job::Species_Table(kPattern).Species_Record[0];
  // Four pairs a, b, then the constant in place 8. At s = 0 the exponentials are 1 and the row
  // sums to 25.9904, the number the edge cases below rely on. Each call rewrites this row.
  rec = {11.7695f, 4.7611f, 7.3573f, 0.3072f, 3.5222f, 15.3535f, 2.3045f, 76.8805f, 1.0369f, 0.0f, 26.0f};
}

class Shape_Reference_Test : public ::testing::TestWithParam<std::size_t> {};

TEST_P(Shape_Reference_Test, EqualsScipy) {
  const Shape_Row& s = object_reference().shapes[GetParam()];
  SCOPED_TRACE(s.keyword + " from " + s.source + " Q=" + std::to_string(s.Q) + " theta=" + std::to_string(s.theta) +
               " phi=" + std::to_string(s.phi));
  // Spheres are evaluated by the object routine and not by the shape routine, so they take their
  // sizes from items and leave the test early.
  if (s.keyword == "SPHE") {
    // Through the object routine: items 19 R, 20 N, 21 the model.
    ASSERT_EQ(tavelox::textio::open_unit_capture(7), 0);
    object_atom(1, "SPHE", {{19, static_cast<float>(s.sizes[0])}, {20, static_cast<float>(s.sizes[1])},
                            {21, static_cast<float>(s.sizes[2])}});
    // Q = 4 pi s, hence s^2 = (Q / 4 pi)^2; the object routine gets s^2 and works out Q from it.
    const double s2 = std::pow(s.Q / (4 * M_PI), 2);
    double ffr = 0, ffi = 0;
    Object_Form_Factor<double>(kPattern, kPhase, -1, 1, s2, {1, 0, 0}, ffr, ffi, {}, {});
    EXPECT_NEAR(ffr, s.ff, 1e-8 * std::fabs(s.ff) + 1e-9);
    EXPECT_EQ(ffi, 0.0);
    float fr = 0, fi = 0;
    Object_Form_Factor<float>(kPattern, kPhase, -1, 1, static_cast<float>(s2), {1, 0, 0}, fr, fi, {}, {});
    // The single precision tolerance scales with N, the value of the sphere's form factor at Q =
    // 0.
    EXPECT_NEAR(fr, s.ff, 2e-5 * s.sizes[1]);
    return;
  }
  // Scale of the object: its form factor at Q = 0 bounds the error floor.
  double scale = 0;
  // 4.18879 is 4 pi / 3, so each shell adds its volume times its density. Absolute densities keep
  // shells of opposite sign from cancelling, which would shrink the tolerance to nothing.
  if (s.keyword == "ELLI")
    for (std::size_t i = 0; i < 3; ++i) scale += 4.18879 * s.eps * std::fabs(s.rho[i]) * std::pow(s.sizes[i], 3);
  // Two radii share the height in sizes[2]; each adds pi R^2 H times its density.
  if (s.keyword == "CYLI")
    for (std::size_t i = 0; i < 2; ++i) scale += M_PI * std::fabs(s.rho[i]) * s.sizes[i] * s.sizes[i] * s.sizes[2];
  // The sizes are half-sides, three for each of two boxes, so a box has the volume 8abc.
  if (s.keyword == "PARA")
    for (std::size_t b = 0; b < 2; ++b) scale += 8 * std::fabs(s.rho[b]) * s.sizes[3 * b] * s.sizes[3 * b + 1] * s.sizes[3 * b + 2];
  EXPECT_NEAR(shape_value<double>(s, s.theta, s.phi), s.ff, 1e-8 * scale);
  EXPECT_NEAR(shape_value<float>(s, static_cast<float>(s.theta), static_cast<float>(s.phi)), s.ff, 2e-6 * scale);
  // Continuous at the axes: a step of 1e-6 rad moves the value by a trifle.
  EXPECT_NEAR(shape_value<double>(s, s.theta + 1e-6, s.phi + 1e-6), s.ff, 1e-4 * scale);
}

// The count is written out here because the table is not read when the tests are registered. It
// has to change together with the table.
INSTANTIATE_TEST_SUITE_P(Rows, Shape_Reference_Test, ::testing::Range<std::size_t>(0, 29));

// Guards the fixed range above: with more rows the extra ones would not be run, and with fewer the
// index would pass the end.
TEST(Shape_Reference_Table_Test, HasEveryRow) { EXPECT_EQ(object_reference().shapes.size(), 29u); }

// The twelve derivatives of the shape routine by its own arguments (sizes,
// eps, densities, and theta_q, phi_q through the orientation of q) against
// central differences.
TEST(Shape_Derivative_Test, SizesEpsAndDensitiesEqualCentralDifferences) {
  for (const Shape_Row& base : object_reference().shapes) {
    // Spheres do not go through the shape routine, and their third size is a model number that
    // cannot be differenced.
    if (base.keyword == "SPHE") continue;
    SCOPED_TRACE(base.keyword + " Q=" + std::to_string(base.Q) + " theta=" + std::to_string(base.theta));
    std::array<double, kShapeDerivatives> d{};
    // The small offsets move rows that lie on an axis away from it, so the derivatives are taken
    // at a general direction.
    const double th = base.theta + 0.01, ph = base.phi + 0.02;
    shape_value<double>(base, th, ph, &d);
    const double h = 1e-6;
    // k from 0 to 5 moves a size and k of 6 or 7 a density. The derivative array holds the sizes
    // at 3 to 8 and the densities from 9 on: k = 2 is checked at d[5] and k = 7 at d[10].
    for (int k = 0; k < 8; ++k) {
      Shape_Row up = base, down = base;
      std::size_t pos;
      if (k < 6) {
        up.sizes[static_cast<std::size_t>(k)] += h, down.sizes[static_cast<std::size_t>(k)] -= h;
        pos = 3 + static_cast<std::size_t>(k);
        if (base.keyword == "ELLI" && k == 3) continue;  // eps is its own argument below
      } else {
        const std::size_t j = static_cast<std::size_t>(k - 6);
        up.rho[j] += h, down.rho[j] -= h;
        pos = 9 + j;
      }
      // A cylinder has three sizes, at places 3 to 5, so there is nothing to compare at 6 to 8.
      if (base.keyword == "CYLI" && pos >= 6 && pos <= 8) continue;
      SCOPED_TRACE("position " + std::to_string(pos + 1));
      const double fd = (shape_value<double>(up, th, ph) - shape_value<double>(down, th, ph)) / (2 * h);
      EXPECT_NEAR(d[pos], fd, 1e-6 * (std::fabs(fd) + 1.0));
    }
    // For a spheroid place 6 holds the derivative by eps, not by a fourth size, which is why k = 3
    // was skipped in the loop.
    if (base.keyword == "ELLI") {
      Shape_Row up = base, down = base;
      up.eps += 1e-6, down.eps -= 1e-6;
      const double fd = (shape_value<double>(up, th, ph) - shape_value<double>(down, th, ph)) / 2e-6;
      EXPECT_NEAR(d[6], fd, 1e-6 * (std::fabs(fd) + 1.0));
    }
  }
}

// Box_Form_Factor: the product form 8abc prod sin X / X, exact on the axes
// (B is not 1 there), a zero half-side gives 0; theta and phi derivatives.
TEST(Box_Form_Factor_Test, ProductFormOnAndOffTheAxes) {
  struct Case {
    double Q, a, b, c, theta, phi;
  };
  // In turn: along z, along x, a general direction, a zero half-side, and a Q so small that each
  // argument of sin X / X is close to 0.
  for (const Case& c : {Case{0.7, 2, 3, 1.5, 0, 0}, Case{0.7, 2, 3, 1.5, M_PI / 2, 0}, Case{0.9, 2, 3, 1.5, 0.8, 1.1},
                        Case{0.9, 0, 3, 1.5, 0.8, 1.1}, Case{1e-9, 2, 3, 1.5, 0.8, 1.1}}) {
    SCOPED_TRACE(std::to_string(c.a) + " theta=" + std::to_string(c.theta) + " phi=" + std::to_string(c.phi));
    double ff, da, db, dc, dt, dp;
    Box_Form_Factor<double>(ff, c.Q, c.a, c.b, c.c, c.theta, c.phi, da, db, dc, dt, dp, true);
    // The limit 1 at x = 0 avoids 0 / 0 on the axes: for theta = 0 both the a and the b argument
    // vanish exactly.
    auto sinc = [](double x) { return x == 0 ? 1.0 : std::sin(x) / x; };
    auto b = [&](double t, double p) {
      return 8 * c.a * c.b * c.c * sinc(c.Q * c.a * std::sin(t) * std::cos(p)) *
             sinc(c.Q * c.b * std::sin(t) * std::sin(p)) * sinc(c.Q * c.c * std::cos(t));
    };
    // The bound is relative to the full box, 8 * 2 * 3 * 1.5 = 72, also for the case with a zero
    // half-side, whose own volume would give a zero tolerance.
    EXPECT_NEAR(ff, b(c.theta, c.phi), 1e-12 * 8 * 2 * 3 * 1.5);
    if (c.a == 0) {
      EXPECT_EQ(ff, 0.0);
    }
    const double h = 1e-6;
    EXPECT_NEAR(dt, (b(c.theta + h, c.phi) - b(c.theta - h, c.phi)) / (2 * h), 1e-6 * 36);
    EXPECT_NEAR(dp, (b(c.theta, c.phi + h) - b(c.theta, c.phi - h)) / (2 * h), 1e-6 * 36);
  }
}

// Spheroid_Term: F(x) with the series at small x, and its partials.
TEST(Spheroid_Term_Test, ValueAndPartialsEqualTheSphereFunction) {
  // 1.49 and 1.51 lie close together on either side of 1.5, so a step in the value or its partials
  // around there would show against the one closed form.
  for (const double x0 : {0.0, 1e-4, 0.3, 1.49, 1.51, 4.0, 9.0}) {
    SCOPED_TRACE(x0);
    // Q is solved from x = Q R sqrt(sin^2 th + eps^2 cos^2 th) so that the term is evaluated at
    // x0. With these values the divisor is about 2.425, and x0 = 4 needs Q of about 1.650.
    const double R = 2.0, eps = 1.3, th = 0.6, Q = x0 / (R * std::sqrt(std::sin(th) * std::sin(th) + eps * eps * std::cos(th) * std::cos(th)));
    double v, dr, de, dt;
    Spheroid_Term<double>(R, eps, Q, th, v, dr, de, dt);
    // The sphere function 3 j1(x) / x tends to 1, so x = 0 is set by hand to avoid the division.
    const double expected = x0 == 0 ? 1.0 : 3.0 * std::sph_bessel(1, x0) / x0;
    EXPECT_NEAR(v, expected, 1e-13);
    // Q stays fixed while R, eps or theta moves, so x changes with them and the differences
    // include that dependence.
    auto val = [&](double r, double e, double t) {
      double a, b, c, d;
      Spheroid_Term<double>(r, e, Q, t, a, b, c, d);
      return a;
    };
    const double h = 1e-6;
    EXPECT_NEAR(dr, (val(R + h, eps, th) - val(R - h, eps, th)) / (2 * h), 1e-7);
    EXPECT_NEAR(de, (val(R, eps + h, th) - val(R, eps - h, th)) / (2 * h), 1e-7);
    EXPECT_NEAR(dt, (val(R, eps, th + h) - val(R, eps, th - h)) / (2 * h), 1e-7);
    // Single precision keeps its digits at small x (no cancellation).
    float vf, a, b, c;
    Spheroid_Term<float>(static_cast<float>(R), static_cast<float>(eps), static_cast<float>(Q), static_cast<float>(th), vf, a,
                         b, c);
    EXPECT_NEAR(vf, expected, 2e-6);
  }
}

// The documented edge cases of the object routine.
struct Edge_Case {
  // The name is more than a label: its beginning decides whether the test also expects zero
  // derivatives.
  const char* name;
  const char* keyword;
  std::vector<std::pair<int, float>> items;
  double s2;
  double ffr, ffi;
};
void PrintTo(const Edge_Case& c, std::ostream* os) { *os << c.name << " (" << c.keyword << ")"; }

class Object_Edge_Test : public ::testing::TestWithParam<Edge_Case> {};

TEST_P(Object_Edge_Test, FormFactorAndNoDerivatives) {
  const Edge_Case& c = GetParam();
  ASSERT_EQ(tavelox::textio::open_unit_capture(7), 0);
  object_atom(1, c.keyword, c.items);
  // Parameter numbers on items 19 to 31, together with the derivative switch, make the object's
  // items count as refined, so the routine has a reason to fill the derivative arrays.
  for (int it = 19; it <= 31; ++it) job::Atom(1).N[static_cast<std::size_t>(it - 1)] = it;
  auto& cycle = job::Job().Cycle;
  cycle.Derivative_Switch = true;
  std::array<double, kObjectItems> dr{}, di{};
  // Filled with 7 so that a zero found afterwards was written by the routine and is not just left
  // over from the start.
  dr.fill(7.0), di.fill(7.0);
  double ffr = 0, ffi = 0;
  Object_Form_Factor<double>(kPattern, kPhase, -1, 1, c.s2, {1, 2, 0}, ffr, ffi, dr, di);
  EXPECT_NEAR(ffr, c.ffr, 1e-6 * std::max(1.0, std::fabs(c.ffr)));  // coefficients in single precision
  EXPECT_NEAR(ffi, c.ffi, 1e-12);
  // find(...) == 0 tests for a prefix. Renaming a case so that it no longer starts this way
  // silently drops its derivative check.
  if (std::string(c.name).find("Multipole") == 0 || std::string(c.name).find("SpheModel3") == 0) {
    for (std::size_t i = 0; i < static_cast<std::size_t>(kObjectItems); ++i) {
      EXPECT_EQ(dr[i], 0.0) << i + 1;
      EXPECT_EQ(di[i], 0.0) << i + 1;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Object_Edge_Test,
    ::testing::Values(Edge_Case{"MultipoleQUAD", "QUAD", {{19, 2.0f}}, 0.1, 1.0, 0.0},
                      Edge_Case{"MultipoleMPOL", "MPOL", {}, 0.1, 1.0, 0.0},
                      Edge_Case{"SpheModel3", "SPHE", {{19, 3.0f}, {20, 2.0f}, {21, 3.0f}}, 0.1, 1.0, 0.0},
                      Edge_Case{"SpheModel1AtSmallQ", "SPHE", {{19, 3.0f}, {20, 2.5f}, {21, 1.0f}}, 1e-14, 2.5, 0.0},
                      Edge_Case{"SpheModel2AtSmallQ", "SPHE", {{19, 3.0f}, {20, 2.5f}, {21, 2.0f}}, 1e-14, 2.5, 0.0},
                      // ANOM: item 19 + c + sum a exp(-b s^2), item 20 (s = 0: f(0) = sum a + c = 25.9904).
                      Edge_Case{"AnomAtZero", "ANOM", {{19, -1.5f}, {20, 3.25f}}, 0.0, 25.9904 - 1.5, 3.25},
                      // SPHS at s = 0: f(0) N, f'' of the row (0 here).
                      Edge_Case{"SphsAtZero", "SPHS", {{19, 4.0f}, {20, 0.5f}}, 0.0, 0.5 * 25.9904, 0.0}),
    [](const auto& p) { return std::string(p.param.name); });

// The listing lines of each shape object, once per object and cycle.
TEST(Object_Description_Test, LinesOncePerObjectAndCycle) {
  ASSERT_EQ(tavelox::textio::open_unit_capture(7), 0);
  // Items 1 to 3 are the position, 26 to 28 the angles in the order phi, theta, chi, and 29 to 31
  // the densities. The listing prints theta first, so item 27 (0.2) appears before item 26 (0.1).
  const std::vector<std::pair<int, float>> common = {{1, 0.125f}, {2, 0.25f}, {3, 0.5f}, {26, 0.1f}, {27, 0.2f}, {28, 0.3f},
                                                     {29, 1.5f},  {30, 0.75f}, {31, 0.25f}};
  object_atom(1, "PARA", common);
  object_atom(2, "CYLI", common);
  object_atom(3, "ELLI", common);
  // Items 19 to 24 become 1.0, 1.5 and so on up to 3.5, all different, so a size printed in the
  // wrong place changes the text.
  for (int g = 1; g <= 3; ++g)
    for (int it = 19; it <= 24; ++it) job::Atom(g).P[static_cast<std::size_t>(it - 1)] = 1.0f + 0.5f * static_cast<float>(it - 19);
  job::Job().Cycle.Cycle_Number = 5;
  double ffr, ffi;
  // The second pass runs in the same cycle and must print nothing; otherwise the captured text
  // would hold each block twice.
  for (int pass = 0; pass < 2; ++pass)
    for (int g = 1; g <= 3; ++g) Object_Form_Factor<double>(kPattern, kPhase, -1, g, 0.01, {1, 1, 0}, ffr, ffi, {}, {});
  const std::string heading = "\nForm factor option\n====================================================\n";
  // The text is compared byte for byte, so blanks and the leading line break of each raw string
  // count.
  const std::string para = R"(
 ==> PA1        0.12500 0.25000 0.50000
         XL1= 1.000   YL1= 1.500   ZL1= 2.000
         XL2= 2.500   YL2= 3.000   ZL2= 3.500
         Th.= 0.200   Phi= 0.100   Chi= 0.300
         D.Sh1=   1.500   D.sh2=   0.750
)";
  const std::string cyli = R"(
 ==> CY2        0.12500 0.25000 0.50000
         Rint.=  1.000   Rext.=  1.500   Height=  2.000
         Th.= 0.200   Phi= 0.100   Chi= 0.300
         D.Sh1=   1.500   D.sh2=   0.750
)";
  const std::string elli = R"(
 ==> EL3        0.12500 0.25000 0.50000
       R1= 1.000   R2= 1.500   R3= 2.000   Exc.=  2.500
       Th.= 0.200   Phi= 0.100   Chi= 0.300
       D.sh1.=   1.500   D.sh2=   0.750   D.sh3=   0.250
)";
  EXPECT_EQ(tavelox::textio::captured_text(7), heading + para + heading + cyli + heading + elli);
  // A new cycle writes them again; slots stay with their objects.
  ++job::Job().Cycle.Cycle_Number;
  // Only atom 2 is evaluated in the new cycle, so just its block is added; the other objects print
  // when they are asked for.
  Object_Form_Factor<double>(kPattern, kPhase, -1, 2, 0.01, {1, 1, 0}, ffr, ffi, {}, {});
  EXPECT_EQ(tavelox::textio::captured_text(7), heading + para + heading + cyli + heading + elli + heading + cyli);
  EXPECT_EQ(Object_Tables().Object_Count, 3);
  // The index is the global atom number less 1, while the slot it holds counts from 1: atom 2 has
  // slot 2.
  EXPECT_EQ(Object_Tables().Slot_Of_Atom[1], 2);
}

// Every shape object has its own slot; the 101st stops the job with the
// documented texts before a slot is read, and returns the unit factor.
TEST(Object_Limit_Test, TheHundredAndFirstObjectStops) {
  ASSERT_EQ(tavelox::textio::open_unit_capture(7), 0);
  auto& rec = job::test::recorder();
  double ffr, ffi;
  for (int g = 1; g <= 101; ++g) {
    // A different atom each time, since an atom that already has a slot would keep it and the
    // table would not fill up.
    object_atom(g, "PARA", {{19, 1.0f}, {20, 1.0f}, {21, 1.0f}, {29, 1.0f}});
    Object_Form_Factor<double>(kPattern, kPhase, -1, g, 0.01, {1, 0, 0}, ffr, ffi, {}, {});
    // Checked inside the loop so that a stop that comes too early reports the object that caused
    // it.
    if (g <= 100) {
      ASSERT_FALSE(rec.stop_requested()) << g;
    }
  }
  EXPECT_TRUE(rec.stop_requested());
  EXPECT_EQ(rec.stop_text().substr(0, 22), " Too many form factors");
  bool screen = false;
  // The screen message is a separate text from the stop text, so it is searched among the recorded
  // calls.
  for (const auto& call : rec.calls())
    screen = screen || call.text == " => Number of objects greater than the maximum:100";
  EXPECT_TRUE(screen);
  EXPECT_EQ(ffr, 1.0);
  EXPECT_EQ(Object_Tables().Object_Count, 100);
  // Slot 0 stands for no slot: atom 101 was refused before one was assigned, and the count stays
  // at 100.
  EXPECT_EQ(Object_Tables().Slot_Of_Atom[100], 0);
}

// SASH: one term against P i^l c y(l, m, p)(u) j_l(QR), y from scipy's sph_harm.
TEST(Sash_Form_Factor_Test, SingleTermsEqualSphHarm) {
  auto& models = job::Job().Phase_Areas.Models;
  models.Sash_Count = 1;
  auto& model = models.Sash[0];
  model.Model_Type = "ylmp";
  // H is the number of terms taken from Indices, each an l, an m and a parity. The items follow
  // from it: 19 is R, 20 is P, and 21 onwards hold one coefficient per term.
  model.H = 1;
  model.Matrix = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  auto& m = job::Job().Cycle.Phase_Recip_Cart_Matrix[kPhase - 1];
  // An identity matrix makes h' its own Cartesian direction, so the rows' vectors u can be used
  // directly.
  m = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  object_atom(1, "SASH", {{19, 1.7f}, {20, 0.8f}, {21, 1.25f}});
  job::Atom(1).Spc = 1;
  // A nonzero f'' shows whether the factor f + i f'' multiplies the expansion as a complex number;
  // for odd l it then enters the real part.
  job::Species_Table(kPattern).Species_F_Double_Prime[0] = 0.5f;
  // s = 0.2 gives Q of about 2.513 and the Bessel argument x = Q R of about 4.273.
  const double s2 = 0.04, Q = 4 * M_PI * 0.2, x = Q * 1.7;
  double f = 1.0369;
  const auto& rec = job::Species_Table(kPattern).Species_Record[0];
  for (std::size_t j = 0; j < 4; ++j) f += rec[2 * j] * std::exp(-rec[2 * j + 1] * s2);
  for (const Ylm_Row& y : object_reference().ylm) {
    SCOPED_TRACE(std::to_string(y.l) + "," + std::to_string(y.m) + "," + std::to_string(y.parity));
    model.Indices[0] = {y.l, y.m, y.parity};
    double ffr, ffi;
    // The vector is twice u on purpose: the harmonics depend on its direction alone, and the
    // length of Q comes from s2.
    Sash_Form_Factor<double>(kPattern, kPhase, -1, 1, s2, {2 * y.u[0], 2 * y.u[1], 2 * y.u[2]}, ffr, ffi, {}, {});
    const std::complex<double> il = std::pow(std::complex<double>(0, 1), y.l);
    // With the factor sqrt(4 pi) a term of l = 0, whose harmonic is 1 / sqrt(4 pi), reduces to P f
    // c j0(QR).
    const std::complex<double> expected =
        std::sqrt(4 * M_PI) * 0.8 * std::complex<double>(f, 0.5) * il * 1.25 * y.y * std::sph_bessel(static_cast<unsigned>(y.l), x);
    EXPECT_NEAR(ffr, expected.real(), 1e-6 * std::abs(expected) + 1e-7);
    EXPECT_NEAR(ffi, expected.imag(), 1e-6 * std::abs(expected) + 1e-7);
    // At -h' the expansion is conjugated: P conj(S).
    double mr, mi;
    Sash_Form_Factor<double>(kPattern, kPhase, -1, 1, s2, {-2 * y.u[0], -2 * y.u[1], -2 * y.u[2]}, mr, mi, {}, {});
    // Only the expansion is conjugated, not f + i f''. The atomic factor is therefore divided out
    // first and multiplied back afterwards.
    const std::complex<double> conj_s = std::conj(expected / std::complex<double>(f, 0.5)) * std::complex<double>(f, 0.5);
    EXPECT_NEAR(mr, conj_s.real(), 1e-6 * std::abs(expected) + 1e-7);
    EXPECT_NEAR(mi, conj_s.imag(), 1e-6 * std::abs(expected) + 1e-7);
  }
  // No terms: 0. A model number outside the records stops naming the atom.
  model.H = 0;
  double ffr, ffi;
  Sash_Form_Factor<double>(kPattern, kPhase, -1, 1, s2, {1, 0, 0}, ffr, ffi, {}, {});
  EXPECT_EQ(ffr, 0.0);
  EXPECT_EQ(ffi, 0.0);
  // Spc is the model number, counted from 1. With Sash_Count 1 the number 2 is out of range, and
  // the stop text must carry the atom's label SA1.
  job::Atom(1).Spc = 2;
  Sash_Form_Factor<double>(kPattern, kPhase, -1, 1, s2, {1, 0, 0}, ffr, ffi, {}, {});
  EXPECT_TRUE(job::test::recorder().stop_requested());
  EXPECT_NE(job::test::recorder().stop_text().find("SA1"), std::string::npos);
}

// With f'' = 0, odd-l SASH objects in P1: Y = |F(h)|^2 = |F(-h)|^2, the
// explicit sums of the form factors at h and -h.
TEST(Sash_Friedel_Test, OddTermsGiveEqualFriedelIntensities) {
  const Ref_Structure& st = reference("p1_xray");
  Phase_Setup ps = set_up(st);
  auto& models = job::Job().Phase_Areas.Models;
  models.Sash_Count = 1;
  auto& model = models.Sash[0];
  model.Model_Type = "ylmp";
  model.H = 3;
  model.Indices[0] = {1, 1, 1};
  model.Indices[1] = {3, 2, -1};
  model.Indices[2] = {2, 0, 1};
  model.Matrix = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  job::Job().Cycle.Phase_Recip_Cart_Matrix[kPhase - 1] = {{{0.2f, 0.0f, 0.0f}, {0.03f, 0.17f, 0.0f}, {0.01f, 0.02f, 0.14f}}};
  // Atoms 2 and 3 become SASH objects of species row 1 (f'' = 0 for all).
  job::Species_Table(kPattern).Species_F_Double_Prime.fill(0.0f);
  for (int g : {2, 3}) {
    // The radii differ, 1.7 for atom 2 and 2.0 for atom 3, so the two objects do not share one
    // form factor. Three coefficients match the three terms of the model.
    object_atom(g, "SASH", {{19, 1.1f + 0.3f * static_cast<float>(g)}, {20, 0.9f}, {21, 0.7f}, {22, -0.4f}, {23, 0.3f}});
    job::Atom(g).Spc = 1;
  }
  // object_atom rewrites species row 1 on each call, so the constant of the reference atom has to
  // be put in after the loop.
  job::Species_Table(kPattern).Species_Record[0][8] = static_cast<float>(st.atoms[0].coef[8]);
  ++job::Job().Cycle.Cycle_Number;
  for (const Ref_Reflection& r : st.reflections) {
    SCOPED_TRACE(r.h[0] * 100 + r.h[1] * 10 + r.h[2]);
    job::Microstructure(kPhase).Irf[kPattern - 1] = 0;
    const double y = sf_double(ps, r.h, r.s2);
    // Irf 4 with a data type below 2 returns |F(h)|^2 alone, while Irf 0 gives the mean over h and
    // -h. The two agree only if the Friedel pair has equal intensities.
    job::Microstructure(kPhase).Irf[kPattern - 1] = 4;
    job::Microstructure(kPhase).Intensity_Data_Type[kPattern - 1] = 1;
    const double yh = sf_double(ps, r.h, r.s2);
    EXPECT_NEAR(y, yh, 1e-9 * y);
    // Explicit sums over the atoms of F(h) and F(-h).
    std::complex<double> fp = 0, fm = 0;
    for (int g = 1; g <= ps.nat; ++g) {
      const auto& a = job::Atom(g);
      const double phi = 2 * M_PI * (a.P[0] * r.h[0] + a.P[1] * r.h[1] + a.P[2] * r.h[2]);
      const double w = a.P[4] * std::exp(-a.P[3] * r.s2);
      const double t = std::exp(-(a.P[12] * r.h[0] * r.h[0] + a.P[13] * r.h[1] * r.h[1] + a.P[14] * r.h[2] * r.h[2] +
                                  2 * a.P[15] * r.h[0] * r.h[1] + 2 * a.P[16] * r.h[0] * r.h[2] +
                                  2 * a.P[17] * r.h[1] * r.h[2]));
      std::complex<double> ffp, ffm;
      if (g == 1) {
        const auto& c = st.atoms[0].coef;
        double f = c[8] + c[9];
        for (std::size_t j = 0; j < 4; ++j) f += c[2 * j] * std::exp(-c[2 * j + 1] * r.s2);
        // An ordinary atom with no f'' has the same real form factor at h and -h, so it is
        // computed once.
        ffp = ffm = f * t;
      } else {
        double re, im;
        Sash_Form_Factor<double>(kPattern, kPhase, -1, g, r.s2, r.h, re, im, {}, {});
        ffp = std::complex<double>(re, im) * t;
        // The object is evaluated a second time at -h, because its harmonics depend on the
        // direction; reusing the value at h would lose the sign of the odd terms.
        Sash_Form_Factor<double>(kPattern, kPhase, -1, g, r.s2, {-r.h[0], -r.h[1], -r.h[2]}, re, im, {}, {});
        ffm = std::complex<double>(re, im) * t;
      }
      fp += w * ffp * std::polar(1.0, phi);
      // The phase changes sign with h, whereas the weight w and the anisotropic factor t are even
      // in h and serve both sums.
      fm += w * ffm * std::polar(1.0, -phi);
    }
    EXPECT_NEAR(std::norm(fp), std::norm(fm), 1e-9 * std::norm(fp));
    EXPECT_NEAR(y, std::norm(fp), 1e-6 * std::norm(fp));  // coefficients held in single precision
  }
}

// Derivatives of every object item through the crystal sum (double), each
// item moved through its parameter number with multipliers 1, -1, 0.5 and a
// shared number, against central differences.
struct Object_Derivative_Case {
  const char* name;
  const char* keyword;
  std::vector<std::pair<int, float>> items;
  // Item numbers in the order in which they get their parameter numbers, starting at 1.
  std::vector<int> refined;
};
void PrintTo(const Object_Derivative_Case& c, std::ostream* os) { *os << c.name << " (" << c.keyword << ")"; }

class Object_Derivative_Test : public ::testing::TestWithParam<Object_Derivative_Case> {};

TEST_P(Object_Derivative_Test, EveryObjectItemEqualsCentralDifferences) {
  const Object_Derivative_Case& c = GetParam();
  ASSERT_EQ(tavelox::textio::open_unit_capture(7), 0);
  const Ref_Structure& st = reference("p212121_neutron");
  Phase_Setup ps = set_up(st);
  // One ordinary atom and one object are enough: the ordinary atom gives the object something to
  // interfere with.
  ps.nat = 2;
  job::Job().Cycle.Phase_Recip_Cart_Matrix[kPhase - 1] = {
      {{1.0f / 5.6f, 0.0f, 0.0f}, {0.0f, 1.0f / 7.1f, 0.0f}, {0.0f, 0.0f, 1.0f / 8.3f}}};
  auto& models = job::Job().Phase_Areas.Models;
  models.Sash_Count = 1;
  models.Sash[0].Model_Type = "ylmp";
  models.Sash[0].H = 3;
  models.Sash[0].Indices[0] = {0, 0, 1};
  models.Sash[0].Indices[1] = {1, 1, -1};
  models.Sash[0].Indices[2] = {2, 1, 1};
  models.Sash[0].Matrix = {0.8f, 0.6f, 0, -0.6f, 0.8f, 0, 0, 0, 1};
  object_atom(2, c.keyword, c.items);
  job::Atom(2).Spc = 1;
  job::Atom(2).N_t = 2;
  job::Atom(1).N_t = 0;
  // A nonzero f'' brings the imaginary part of the object's factor into the sum and its
  // derivatives.
  job::Species_Table(kPattern).Species_F_Double_Prime[0] = 0.4f;
  std::vector<Refined> items;
  const float multipliers[3] = {1.0f, -1.0f, 0.5f};
  int number = 0;
  for (const int it : c.refined) {
    Refined r;
    r.atom = 2, r.item = it, r.number = ++number;
    // The multiplier is chosen by the number of items already in the list, so the first gets 1,
    // the second -1, the third 0.5 and the fourth 1 again.
    r.multiplier = multipliers[items.size() % 3];
    // Powers of two are held exactly in single precision. Coordinates take a smaller step because
    // they enter the phase multiplied by 2 pi h.
    r.step = it <= 3 ? 1.0f / 16384 : 1.0f / 4096;
    items.push_back(r);
  }
  // Atom 1's x shares the number of the object's first refined item.
  items.push_back({1, 1, 1, 1.0f, 1.0f / 16384});
  number_items(items);
  for (const Ref_Reflection& r : st.reflections) {
    // Reflections with |h| + |k| + |l| above 7 are left out, which limits the work per case.
    if (std::fabs(r.h[0]) + std::fabs(r.h[1]) + std::fabs(r.h[2]) > 7) continue;
    SCOPED_TRACE(r.h[0] * 100 + r.h[1] * 10 + r.h[2]);
    std::vector<double> deriv(static_cast<std::size_t>(number), 0.0);
    const double y = sf_double(ps, r.h, r.s2, deriv);
    // The loop runs over parameter numbers and not over the list of items, because number 1
    // appears there twice.
    for (int k = 1; k <= number; ++k) {
      SCOPED_TRACE("item " + std::to_string(c.refined[static_cast<std::size_t>(k - 1)]));
      const double fd = central_difference(items, k, [&] { return sf_double(ps, r.h, r.s2); });
      // The floor of 1e-4 y + 1e-6 keeps the bound above zero where a derivative vanishes.
      EXPECT_NEAR(deriv[static_cast<std::size_t>(k - 1)], fd, 1e-3 * std::max(std::fabs(fd), 1e-4 * y + 1e-6));
    }
  }
}

// Besides the object's own items some cases refine ordinary ones: z for the box, betas 13 and 14
// for SPHE and ANOM, Biso and occupancy for SPHS, x and y for SASH. Item 21 of SPHE selects the
// model and is therefore not refined.
INSTANTIATE_TEST_SUITE_P(
    Kinds, Object_Derivative_Test,
    ::testing::Values(
        Object_Derivative_Case{"Para",
                               "PARA",
                               {{19, 2.0f},
                                {20, 3.0f},
                                {21, 1.5f},
                                {22, 1.0f},
                                {23, 1.25f},
                                {24, 2.5f},
                                {26, 0.3f},
                                {27, 0.7f},
                                {28, -0.4f},
                                {29, 0.05f},
                                {30, 0.08f}},
                               {19, 20, 21, 22, 23, 24, 26, 27, 28, 29, 30, 3}},
        Object_Derivative_Case{
            "Cyli",
            "CYLI",
            {{19, 1.5f}, {20, 3.0f}, {21, 2.0f}, {26, 0.3f}, {27, 0.9f}, {28, 0.2f}, {29, 0.05f}, {30, 0.07f}},
            {19, 20, 21, 26, 27, 28, 29, 30}},
        Object_Derivative_Case{"Elli",
                               "ELLI",
                               {{19, 1.5f},
                                {20, 2.5f},
                                {21, 3.0f},
                                {22, 1.4f},
                                {26, 0.3f},
                                {27, 0.9f},
                                {28, 0.2f},
                                {29, 0.05f},
                                {30, -0.02f},
                                {31, 0.03f}},
                               {19, 20, 21, 22, 26, 27, 28, 29, 30, 31}},
        Object_Derivative_Case{"Sphe", "SPHE", {{19, 2.5f}, {20, 1.5f}, {21, 1.0f}}, {19, 20, 13}},
        Object_Derivative_Case{"Sphe_model_two", "SPHE", {{19, 3.5f}, {20, 1.5f}, {21, 2.0f}}, {19, 20}},
        Object_Derivative_Case{"Sphs", "SPHS", {{19, 2.5f}, {20, 1.5f}}, {19, 20, 4, 5}},
        Object_Derivative_Case{"Anom", "ANOM", {{19, -1.0f}, {20, 2.0f}}, {19, 20, 14}},
        Object_Derivative_Case{
            "Sash", "SASH", {{19, 1.8f}, {20, 0.9f}, {21, 0.6f}, {22, -0.5f}, {23, 0.4f}}, {19, 20, 21, 22, 23, 1, 2}}),
    [](const auto& p) { return std::string(p.param.name); });

// "ELLI" with eps = 1 and one shell is a sphere through the object routine,
// whatever the orientation angles and the direction of h'.
TEST(Object_Orientation_Test, SphericalSpheroidIgnoresOrientation) {
  ASSERT_EQ(tavelox::textio::open_unit_capture(7), 0);
  job::Job().Cycle.Phase_Recip_Cart_Matrix[kPhase - 1] = {{{0.21f, 0.0f, 0.0f}, {0.04f, 0.16f, 0.0f}, {-0.02f, 0.03f, 0.12f}}};
  const float R = 3.5f, rho = 0.8f;
  for (const auto& ang : {std::array<float, 3>{0.0f, 0.0f, 0.0f}, std::array<float, 3>{0.4f, 1.3f, -2.2f},
                          std::array<float, 3>{3.0f, 2.9f, 0.7f}}) {
    // The second and third radii are 0, so one shell of radius 3.5 and density 0.8 remains, and
    // eps = 1 makes it a sphere.
    object_atom(1, "ELLI", {{19, R}, {20, 0.0f}, {21, 0.0f}, {22, 1.0f}, {26, ang[0]}, {27, ang[1]}, {28, ang[2]}, {29, rho}});
    // The angles changed, so a new cycle is needed before the object is evaluated again.
    ++job::Job().Cycle.Cycle_Number;
    for (const auto& h : {std::array<double, 3>{1, 0, 0}, std::array<double, 3>{2, -3, 1}, std::array<double, 3>{0, 0, 4}}) {
      // s^2 is fixed and not derived from h', so the three directions share Q; x is about 9.83 for
      // each of them and the expected value is the same.
      const double s2 = 0.05;
      const double x = 4 * M_PI * std::sqrt(s2) * R;
      double ffr, ffi;
      Object_Form_Factor<double>(kPattern, kPhase, -1, 1, s2, h, ffr, ffi, {}, {});
      EXPECT_NEAR(ffr, 4 * M_PI / 3 * rho * R * R * R * 3 * std::sph_bessel(1, x) / x, 1e-5);
    }
  }
}

// The crystal-phase routine of the reflection stage takes objects' form
// factors from the same routine: with a real object factor and no f'' its
// parts and F^2 are those of the crystal sum (m = 1 here).
TEST(Crystal_Phase_Object_Test, ObjectBranchAgreesWithTheCrystalSum) {
  ASSERT_EQ(tavelox::textio::open_unit_capture(7), 0);
  const Ref_Structure& st = reference("p212121_neutron");
  Phase_Setup ps = set_up(st);
  // The comparison below applies no multiplier, so it holds only while m is 1.
  ASSERT_EQ(ps.m, 1.0);
  job::Job().Cycle.Phase_Recip_Cart_Matrix[kPhase - 1] = {
      {{1.0f / 5.6f, 0.0f, 0.0f}, {0.0f, 1.0f / 7.1f, 0.0f}, {0.0f, 0.0f, 1.0f / 8.3f}}};
  object_atom(2, "PARA", {{19, 1.0f}, {20, 1.5f}, {21, 0.75f}, {26, 0.3f}, {27, 0.6f}, {28, 0.1f}, {29, 0.05f}});
  ++job::Job().Cycle.Cycle_Number;
  for (const Ref_Reflection& r : st.reflections) {
    SCOPED_TRACE(r.h[0] * 100 + r.h[1] * 10 + r.h[2]);
    const float y = sf_float(ps, r.h, r.s2);
    // The stored parts have to be read now: the second routine writes its own A and B to the same
    // place.
    const float a = stored_a(), b = stored_b();
    float f2 = 0;
    const std::array<float, 3> hf = {static_cast<float>(r.h[0]), static_cast<float>(r.h[1]), static_cast<float>(r.h[2])};
    Nuclear_SF_Crystal_Phase(kPattern, 1, kPhase, ps.nsym, ps.nat, 0, ps.cen, hf, static_cast<float>(r.s2), f2);
    EXPECT_NEAR(f2, y, 2e-5f * y + 1e-5f);
    EXPECT_NEAR(stored_a(), a, 2e-5f * std::sqrt(y) + 1e-5f);
    EXPECT_NEAR(stored_b(), b, 2e-5f * std::sqrt(y) + 1e-5f);
  }
  // Its object derivatives (items 19-64 of an atom with N_t 2) equal those of the crystal sum.
  job::Atom(2).N_t = 2;
  // Each entry gives atom, item, parameter number and multiplier: a size, another size with a
  // negative multiplier, an angle and a density.
  const std::vector<Refined> items = {{2, 19, 1, 1.0f}, {2, 20, 2, -0.5f}, {2, 27, 3, 1.0f}, {2, 29, 4, 1.0f}};
  number_items(items);
  job::Job().Control.Refined_Parameter_Count = 4;
  auto& deriv = job::Job().Arrays.DERIV;
  for (const Ref_Reflection& r : st.reflections) {
    SCOPED_TRACE(r.h[0] * 100 + r.h[1] * 10 + r.h[2]);
    std::vector<double> dd(4, 0.0);
    sf_double(ps, r.h, r.s2, dd);
    // The routine adds to DERIV, so it is cleared for each reflection; otherwise the sums of
    // earlier ones would remain in it.
    deriv.assign({4, 1, 1}, 0, 0.0f);
    float f2 = 0;
    const std::array<float, 3> hf = {static_cast<float>(r.h[0]), static_cast<float>(r.h[1]), static_cast<float>(r.h[2])};
    Nuclear_SF_Crystal_Phase(kPattern, 1, kPhase, ps.nsym, ps.nat, 0, ps.cen, hf, static_cast<float>(r.s2), f2);
    // The second part of the bound, tied to the mean intensity, covers derivatives close to zero
    // in single precision.
    for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(deriv(k), dd[k], 1e-3 * std::fabs(dd[k]) + 1e-6 * st.mean_f2) << k;
  }
}

// Cubic harmonics ("klj"): K(0) is the constant 1/sqrt(4 pi), and a term of
// l = 4 is unchanged by the fourfold rotation about z of the direction.
TEST(Sash_Form_Factor_Test, CubicHarmonicTermsKeepCubicSymmetry) {
  auto& models = job::Job().Phase_Areas.Models;
  models.Sash_Count = 1;
  auto& model = models.Sash[0];
  model.Model_Type = "klj";
  model.H = 1;
  model.Indices[0] = {0, 1, 0};
  model.Matrix = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  job::Job().Cycle.Phase_Recip_Cart_Matrix[kPhase - 1] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  object_atom(1, "SASH", {{19, 1.7f}, {20, 0.8f}, {21, 1.25f}});
  job::Atom(1).Spc = 1;
  const double s2 = 0.04, x = 4 * M_PI * 0.2 * 1.7;
  double f = 1.0369;
  const auto& rec = job::Species_Table(kPattern).Species_Record[0];
  for (std::size_t j = 0; j < 4; ++j) f += rec[2 * j] * std::exp(-rec[2 * j + 1] * s2);
  double ffr, ffi;
  Sash_Form_Factor<double>(kPattern, kPhase, -1, 1, s2, {0.3, -1.1, 1.5}, ffr, ffi, {}, {});
  // The two factors sqrt(4 pi) cancel and 0.8 * 1.25 is 1, so the expected value is f j0(x) with x
  // of about 4.273.
  EXPECT_NEAR(ffr, std::sqrt(4 * M_PI) * 0.8 * f * 1.25 / std::sqrt(4 * M_PI) * std::sph_bessel(0, x), 1e-6 * f);
  EXPECT_EQ(ffi, 0.0);
  model.Indices[0] = {4, 1, 0};
  double ar, ai, br, bi;
  Sash_Form_Factor<double>(kPattern, kPhase, -1, 1, s2, {0.3, -1.1, 1.5}, ar, ai, {}, {});
  // A quarter turn about z takes (x, y) to (-y, x), so (0.3, -1.1) becomes (1.1, 0.3) while z
  // stays 1.5.
  Sash_Form_Factor<double>(kPattern, kPhase, -1, 1, s2, {1.1, 0.3, 1.5}, br, bi, {}, {});
  // Requires a value clearly away from zero, since two vanishing terms would pass the comparison
  // below without showing any symmetry.
  EXPECT_GT(std::fabs(ar), 1e-3);
  EXPECT_NEAR(ar, br, 1e-6 * std::fabs(ar));
  EXPECT_NEAR(ai, bi, 1e-6 * std::fabs(ar));
}

// A phase whose atoms follow those of another (atom offset) sums its own atoms.
TEST(Crystal_Offset_Test, AtomsAfterAnOffsetGiveTheSameStructureFactor) {
  const Ref_Structure& st = reference("p212121_neutron");
  const Phase_Setup ps = set_up(st);
  const Ref_Reflection& r = st.reflections[7];
  const double y0 = sf_double(ps, r.h, r.s2);
  // Move the atoms to global numbers 5.. and put other atoms before them.
  for (int i = ps.nat; i >= 1; --i) {
    // Copied from the last atom down: with more than four atoms an ascending copy would overwrite
    // atoms that had not been moved yet. The species numbers move along with them.
    job::Atom(i + 4) = job::Atom(i);
    job::Species_Table(kPattern).Atom_Species[static_cast<std::size_t>(i + 3)] =
        job::Species_Table(kPattern).Atom_Species[static_cast<std::size_t>(i - 1)];
  }
  // The first four atoms get new x values, 0.37, 0.74, 1.11 and 1.48, so a sum that reads them by
  // mistake gives a different result.
  for (int i = 1; i <= 4; ++i) job::Atom(i).P[0] = 0.37f * static_cast<float>(i);
  ++job::Job().Cycle.Cycle_Number;
  double y = -1;
  // Offset 4 makes global atom 5 the first atom of the phase; the count of atoms stays that of the
  // phase alone.
  Nuclear_SF_Crystal_dp(kPattern, 1, kPhase, ps.nsym, ps.nat, 4, ps.cen, r.h, r.s2, y, {});
  EXPECT_DOUBLE_EQ(y, y0);
}

}  // namespace
}  // namespace refine::scattering::test
