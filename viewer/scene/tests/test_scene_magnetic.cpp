// Magnetic atoms of the scene: images over centrings and operators, image
// coefficients and phases, moments and envelopes, the magnetic block of the
// structure-viewer file and the moment report.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/gfx/gfx_raster.h"
#include "platform/gl/gl_context.h"
#include "platform/os/os_files.h"
#include "spacegroups/symmetry_optext.h"
#include "test_scene_support.h"
#include "testing/test_support_temp_folder.h"
#include "viewer/scene/scene_objects.h"

using namespace zenthrop::viewer;
namespace gl = platform::gl;
namespace gfx = platform::gfx;
using cf = std::complex<float>;

namespace {

// Scene, recorder and objects for one magnetic description. The objects keep working on the model
// and the recorder, so they are declared after both: they are then built last and destroyed first.
struct Magnetic_Fixture {
  Scene model;
  gl::RecordingBackend rec;
  Scene_Objects objects{model, rec};
  Magnetic_Fixture(const Vec3& lengths, char lattice, std::vector<Vec3> k, std::vector<std::string> ops,
                   std::vector<std::string> mops) {
    model.Set_Scene_Cell(lengths, {90, 90, 90});
    std::vector<std::vector<std::string>> sets;
    // Each symmetry operator gets a list holding one moment operator, which makes 1 the one valid
    // set index for the terms of these tests.
    for (const auto& m : mops) sets.push_back({m});
    objects.Store_Magnetic_Symmetry(lattice, k, ops, sets, 1);
  }
  // Runs on every way out of a test, a failed ASSERT included, while the recorder still exists to
  // take the delete calls.
  ~Magnetic_Fixture() { objects.Release_All_Lists(); }
  // Adds a one-term atom and returns a reference into the list of atoms. A later add may move that
  // list, so a test that adds again must fetch the atom anew or work on a copy.
  const Magnetic_Object_Type& add(const Vec3& p, const Complex3& s, float phase = 0.0f, int k_index = 1) {
    Magnetic_Atom_Request r;
    r.Label = "Fe1";
    r.Symbol = "Fe";
    r.Position = p;
    r.Terms.push_back({k_index, 1, s, phase, {1, 0, 0, 1}});
    std::string message;
    EXPECT_TRUE(objects.Add_Magnetic_Atom(r, &message)) << message;
    return objects.Magnetic_Atoms().back();
  }
  // The image index counts from 0 and t is a whole-cell translation. The checked access turns a
  // wrong index into a failed test rather than a stray read.
  Vec3 moment(std::size_t n, std::size_t image, std::array<int, 3> t) const {
    const auto& o = objects.Magnetic_Atoms().at(n);
    return objects.Term_Moment(o.Terms.at(0), image, t);
  }
};

void expect_near(const Vec3& a, const Vec3& b, double tol, const std::string& what) {
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], tol) << what << " component " << k;
}

std::string tstr(const std::array<int, 3>& t) {
  return "(" + std::to_string(t[0]) + "," + std::to_string(t[1]) + "," + std::to_string(t[2]) + ")";
}

// Each value is a relation that the moments must obey whatever the coefficients are, so these
// cases need no reference numbers.
enum class Identity { KZero, HalfK, LatticeShift, OperatorSquare };
struct Identity_Case {
  const char* name;
  Identity kind;
};
// GoogleTest finds this by its name and prints the case name in failures instead of the raw bytes
// of the struct.
void PrintTo(const Identity_Case& c, std::ostream* os) { *os << c.name; }

class SceneMagneticIdentity : public ::testing::TestWithParam<Identity_Case> {};

TEST_P(SceneMagneticIdentity, Holds) {
  // Every component has both a real and an imaginary part, so a lost imaginary part or a wrong
  // sign of the phase changes the result.
  const Complex3 s{cf(1.5f, 0.3f), cf(-0.4f, 0.8f), cf(0.2f, -1.1f)};
  const std::vector<std::array<int, 3>> cells{{0, 0, 0}, {1, 0, 0}, {-1, 2, 1}, {3, -1, 0}};
  switch (GetParam().kind) {
    case Identity::KZero: {
      // With k = 0 the phase k.t is 0 for every translation, so the images of both operators
      // repeat unchanged. The half translation of the second operator must not bring in a phase
      // either.
      Magnetic_Fixture f({4, 5, 6}, 'P', {{0, 0, 0}}, {"x,y,z", "-x,y+1/2,-z"}, {"u,v,w,0.0", "-u,v,-w,0.0"});
      f.add({0.1, 0.2, 0.3}, s, 0.0f);
      for (std::size_t i = 0; i < 2; ++i)
        for (const auto& t : cells) expect_near(f.moment(0, i, t), f.moment(0, i, {0, 0, 0}), 1e-6, tstr(t));
      // Re(S) in every cell.
      expect_near(f.moment(0, 0, {2, 2, 2}), {1.5, -0.4, 0.2}, 1e-6, "Re(S)");
      break;
    }
    case Identity::HalfK: {
      // One step along a adds half a turn, a factor of -1, and a step along b adds nothing because
      // that component of k is 0.
      Magnetic_Fixture f({4, 5, 6}, 'P', {{0.5, 0, 0}}, {"x,y,z"}, {"u,v,w,0.0"});
      f.add({0.1, 0.2, 0.3}, s, 0.0f);
      for (const auto& t : cells) {
        const Vec3 m = f.moment(0, 0, t);
        const Vec3 next_a = f.moment(0, 0, {t[0] + 1, t[1], t[2]});
        const Vec3 next_b = f.moment(0, 0, {t[0], t[1] + 1, t[2]});
        expect_near(next_a, {-m[0], -m[1], -m[2]}, 1e-5, "along a " + tstr(t));
        expect_near(next_b, m, 1e-5, "along b " + tstr(t));
      }
      break;
    }
    case Identity::LatticeShift: {
      const Vec3 k{0.3, 0.1, 0.25};
      Magnetic_Fixture f({4, 5, 6}, 'P', {k}, {"x,y,z", "-x,-y,-z"}, {"u,v,w,0.0", "u,v,w,0.0"});
      const Vec3 p0{0.1, 0.2, 0.3};
      // For this shift k.t is 0.3 - 0.1 + 0.5 = 0.7, far from a whole number, so leaving the phase
      // out or giving it the wrong sign shows up.
      const std::array<int, 3> shift{1, -1, 2};
      f.add(p0, s, 0.1f);
      // This atom lies outside the cell and is reduced to the same position as the first. What
      // tells the two apart is the stored phase: 0.1 - 0.7 = -0.6 instead of 0.1.
      f.add({p0[0] + shift[0], p0[1] + shift[1], p0[2] + shift[2]}, s, 0.1f);
      for (std::size_t i = 0; i < 2; ++i)
        for (const auto& t : cells) {
          // The shifted atom's moment is the complex moment times e^(2 pi i k.t).
          const auto& o = f.objects.Magnetic_Atoms()[0];
          // Both angles are worked out in double from the first atom's stored phase and
          // coefficients, independently of the call under test. The cell phase enters with a minus
          // sign, the shift with a plus sign.
          const double beta = 2 * M_PI * (k[0] * t[0] + k[1] * t[1] + k[2] * t[2] + o.Terms[0].Phase);
          const double kt = 2 * M_PI * (k[0] * shift[0] + k[1] * shift[1] + k[2] * shift[2]);
          Vec3 expected{};
          for (int c = 0; c < 3; ++c)
            expected[c] = (std::complex<double>(o.Terms[0].Image_Coefficients[i][c]) *
                           std::exp(std::complex<double>(0, -beta)) * std::exp(std::complex<double>(0, kt)))
                              .real();
          expect_near(f.moment(1, i, t), expected, 1e-4, "shifted " + tstr(t));
          // The same moment seen another way: k.(t - shift) is k.t - 0.7, so the shifted atom in
          // cell t matches the first atom in the cell that lies the shift further back.
          const std::array<int, 3> back{t[0] - shift[0], t[1] - shift[1], t[2] - shift[2]};
          expect_near(f.moment(1, i, t), f.moment(0, i, back), 1e-4, "cell back " + tstr(t));
        }
      break;
    }
    case Identity::OperatorSquare: {
      const Vec3 k{0.25, 0.1, 0.3};
      const std::vector<std::string> ops{"x,y,z", "-y,x,z+1/4", "-x,-y,z+1/2"};
      // The third operator is the second applied twice, for positions and moments alike: (u, v, w)
      // goes to (-v, u, w) and then to (-u, -v, w).
      Magnetic_Fixture f({4, 4, 6}, 'P', {k}, ops, {"u,v,w,0.0", "-v,u,w,0.0", "-u,-v,w,0.0"});
      const Vec3 r{0.13, 0.37, 0.61};
      const auto& o = f.add(r, s);
      // Undo the phase of the reduction: coefficient x e^(2 pi i k.d) = R_m S.
      auto rotated = [&](std::size_t i) {
        tavelox::symmetry::Symmetry_Op_Type op;
        // The operator is read again from the text given to the fixture, so that the image can be
        // worked out here before it is brought into the cell.
        tavelox::symmetry::Read_Symmetry_Op(ops[i], op);
        Vec3 q{};
        for (int a = 0; a < 3; ++a)
          q[a] = op.Rot[a][0] * r[0] + op.Rot[a][1] * r[1] + op.Rot[a][2] * r[2] + static_cast<double>(op.Trans[a]);
        // q is the image before reduction, so its difference from the stored image is a whole-cell
        // shift d. For the second operator q is (-0.37, 0.13, 0.86) and d is (1, 0, 0), giving k.d
        // = 0.25; for the third d is (1, 1, -1), giving 0.05. These phases differ, so the
        // coefficients can be compared only after they are undone.
        const double kd = 2 * M_PI * (k[0] * (o.Images[i][0] - q[0]) + k[1] * (o.Images[i][1] - q[1]) +
                                      k[2] * (o.Images[i][2] - q[2]));
        std::array<std::complex<double>, 3> out{};
        for (int c = 0; c < 3; ++c)
          out[c] = std::complex<double>(o.Terms[0].Image_Coefficients[i][c]) * std::exp(std::complex<double>(0, kd));
        return out;
      };
      const auto once = rotated(1);
      const auto square = rotated(2);
      // The four-fold moment rotation (-v, u, w) applied to its own result.
      const std::array<std::complex<double>, 3> twice{-once[1], once[0], once[2]};
      for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(twice[c].real(), square[c].real(), 1e-5);
        EXPECT_NEAR(twice[c].imag(), square[c].imag(), 1e-5);
      }
      break;
    }
  }
}

// The case names become part of the test names, where GoogleTest accepts just letters, digits and
// underscores, and they must differ from each other.
INSTANTIATE_TEST_SUITE_P(Cases, SceneMagneticIdentity,
                         ::testing::Values(Identity_Case{"k_zero_same_in_every_cell", Identity::KZero},
                                           Identity_Case{"half_k_alternates_along_a", Identity::HalfK},
                                           Identity_Case{"lattice_shift_turns_the_phase", Identity::LatticeShift},
                                           Identity_Case{"operator_twice_is_its_square", Identity::OperatorSquare}),
                         [](const ::testing::TestParamInfo<Identity_Case>& p) { return std::string(p.param.name); });

TEST(SceneMagneticAtoms, ReductionCentringsOperatorsAndPhases) {
  Magnetic_Fixture f({4, 4, 4}, 'I', {{0.5, 0, 0}}, {"x,y,z", "-x,-y,-z"}, {"u,v,w,0.0", "-u,-v,-w,0.5"});
  const Complex3 s{cf(1, 0), cf(0, 0), cf(0, 2)};
  const auto& o = f.add({1.25, -0.5, 0.0}, s, 0.0f);
  expect_near(o.Position, {0.25, 0.5, 0.0}, 1e-12, "reduced");
  EXPECT_NEAR(o.Terms[0].Phase, -0.5, 1e-6);  // k.(r - p0) = 0.5 x (-1)
  ASSERT_EQ(o.Images.size(), 4u);             // 2 operators x 2 centrings
  // The operators run first and the centrings after them, so 0 and 1 are uncentred and 2 and 3 are
  // the same pair moved by (1/2, 1/2, 1/2). For the last one (0.75, 0.5, 0) becomes (1.25, 1,
  // 0.5), reduced to (0.25, 0, 0.5).
  expect_near(o.Images[1], {0.75, 0.5, 0.0}, 1e-6, "inverse");
  expect_near(o.Images[2], {0.75, 0.0, 0.5}, 1e-6, "centred");
  expect_near(o.Images[3], {0.25, 0.0, 0.5}, 1e-6, "centred inverse");
  // -u,-v,-w with psi 0.5: (-S)(-1) = S, times e^(-2 pi i k.d) with d = (1, 1, 0): -S.
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(o.Terms[0].Image_Coefficients[1][c].real(), -s[c].real(), 1e-5);
    EXPECT_NEAR(o.Terms[0].Image_Coefficients[1][c].imag(), -s[c].imag(), 1e-5);
  }
  // The moments in every cell are those of the atom as given.
  Magnetic_Fixture g({4, 4, 4}, 'P', {{0.5, 0, 0}}, {"x,y,z"}, {"u,v,w,0.0"});
  // At phase 0 the moment is Re(S): the component 2i along c contributes nothing and (1, 0, 0) is
  // left. The atom in f has phase -0.5, a factor of -1, hence (-1, 0, 0).
  g.add({0.25, 0.5, 0.0}, s, 0.0f);
  // Given at 1.25 (one cell further along a): opposite moment in the same cell.
  expect_near(f.moment(0, 0, {0, 0, 0}), {-1, 0, 0}, 1e-5, "given one cell along");
  expect_near(g.moment(0, 0, {0, 0, 0}), {1, 0, 0}, 1e-5, "given in the cell");
}

// The second operator's magnetic operator as written; with k = 0 its image
// coefficient is (R S) exp(-2 pi i psi): the sign of R times S times the
// phase factor (-1 for psi = 1/2, -i for psi = 1/4), or the atom is refused.
struct Magnetic_Text_Case {
  const char* name;
  const char* text;
  bool accepted;
  // The sign and the factor are read for accepted texts alone; the refused cases leave them at
  // zero.
  float sign;
  cf factor;
};
void PrintTo(const Magnetic_Text_Case& c, std::ostream* os) { *os << c.name; }

class SceneMagneticOperatorText : public ::testing::TestWithParam<Magnetic_Text_Case> {};

TEST_P(SceneMagneticOperatorText, PhaseAndComponentsAreReadOrTheAtomRefused) {
  const Magnetic_Text_Case& c = GetParam();
  // The text under test belongs to the second operator, with a well-formed one before it. Storing
  // the table reports nothing here; a bad text comes to light when an atom is added.
  Magnetic_Fixture f({5, 5, 5}, 'P', {{0, 0, 0}}, {"x,y,z", "-x,-y,-z"}, {"u,v,w,0.0", c.text});
  const Complex3 s{cf(1, 0.5f), cf(0, 0), cf(-0.5f, 2)};
  Magnetic_Atom_Request r;
  r.Label = "Fe1";
  r.Symbol = "Fe";
  r.Position = {0.1, 0.2, 0.3};
  r.Terms.push_back({1, 1, s, 0.0f, {1, 0, 0, 1}});
  std::string message;
  // This must stop the test on a mismatch, because the code below indexes the stored atom.
  ASSERT_EQ(f.objects.Add_Magnetic_Atom(r, &message), c.accepted) << message;
  if (!c.accepted) {
    // A refusal has to quote the text as written, so the user can find it, and must not leave a
    // half-made atom behind.
    EXPECT_NE(message.find(c.text), std::string::npos) << message;
    EXPECT_TRUE(f.objects.Magnetic_Atoms().empty());
    return;
  }
  // Lattice P adds no centred images, so index 1 is the second operator. With k = 0 the move back
  // into the cell adds no phase, and the factor seen is that of the text alone.
  const auto& image = f.objects.Magnetic_Atoms().at(0).Terms.at(0).Image_Coefficients.at(1);
  for (std::size_t a = 0; a < 3; ++a) {
    // For the quarter phase the first component is (1 + 0.5i) times -i, which is 0.5 - i.
    const cf want = c.sign * s[a] * c.factor;
    EXPECT_NEAR(image[a].real(), want.real(), 1e-5) << a;
    EXPECT_NEAR(image[a].imag(), want.imag(), 1e-5) << a;
  }
}

// A fraction and a decimal of the same value must give the same factor, a blank before the phase
// is allowed, and a missing phase counts as 0. Too few or too many items, a word, or a division by
// zero refuse the atom.
INSTANTIATE_TEST_SUITE_P(
    Texts, SceneMagneticOperatorText,
    ::testing::Values(Magnetic_Text_Case{"phase_as_a_fraction", "-u,-v,-w,1/2", true, -1, cf(-1, 0)},
                      Magnetic_Text_Case{"phase_as_a_decimal", "-u,-v,-w,0.5", true, -1, cf(-1, 0)},
                      Magnetic_Text_Case{"quarter_phase_as_a_fraction", "u,v,w, 1/4", true, 1, cf(0, -1)},
                      Magnetic_Text_Case{"no_phase", "-u,-v,-w", true, -1, cf(1, 0)},
                      Magnetic_Text_Case{"two_components", "u,v", false, 0, {}},
                      Magnetic_Text_Case{"five_items", "u,v,w,0,1", false, 0, {}},
                      Magnetic_Text_Case{"phase_that_is_no_number", "u,v,w,half", false, 0, {}},
                      Magnetic_Text_Case{"fraction_over_zero", "u,v,w,1/0", false, 0, {}}),
    [](const ::testing::TestParamInfo<Magnetic_Text_Case>& p) { return std::string(p.param.name); });

TEST(SceneMagneticAtoms, TermIndicesOutsideTheTablesMakeNothing) {
  Magnetic_Fixture f({4, 4, 4}, 'P', {{0, 0, 0}}, {"x,y,z"}, {"u,v,w,0.0"});
  Magnetic_Atom_Request r;
  r.Label = "Fe1";
  r.Symbol = "Fe";
  // Vector and set indices count from 1, so 2 is just past a table of one vector. The message
  // names the index as it was given.
  r.Terms.push_back({2, 1, {}, 0.0f, {1, 1, 1, 1}});
  std::string message;
  EXPECT_FALSE(f.objects.Add_Magnetic_Atom(r, &message));
  EXPECT_NE(message.find("propagation vector 2"), std::string::npos) << message;
  // The vector index is valid again here, so the refusal can come from the set alone.
  r.Terms[0] = {1, 3, {}, 0.0f, {1, 1, 1, 1}};
  EXPECT_FALSE(f.objects.Add_Magnetic_Atom(r, &message));
  EXPECT_NE(message.find("set 3"), std::string::npos) << message;
  EXPECT_TRUE(f.objects.Magnetic_Atoms().empty());
  // Replacing a vector that is not there is refused and adds nothing: after the one stored vector
  // is removed, the table is empty.
  EXPECT_FALSE(f.objects.Replace_Propagation_Vector(3, {1, 1, 1}));
  EXPECT_TRUE(f.objects.Remove_Propagation_Vector(1));
  EXPECT_TRUE(f.objects.Magnetic_Symmetry().Propagation_Vectors.empty());
}

// The moments of the viewer's description (k = (1/2, 0, 0) on the parent
// cell) equal the orbit under spglib's magnetic space group in the cell
// doubled along a.
TEST(SceneMagneticAtoms, MomentSetEqualsSpglibMagneticGroupOrbit) {
  Magnetic_Fixture f({4, 4, 6}, 'P', {{0.5, 0, 0}}, {"x,y,z", "-x,-y,-z"}, {"u,v,w,0.0", "u,v,w,0.0"});
  f.add({0.1, 0.2, 0.3}, {cf(2, 0), cf(0, 0), cf(1, 0)});
  const auto rows = viewer_scene_test::fixture_rows("magnetic_set.txt");
  // Two images in each of the two halves of the doubled cell make four sites.
  ASSERT_EQ(rows.size(), 4u);
  const auto& o = f.objects.Magnetic_Atoms()[0];
  int matched = 0;
  for (std::size_t i = 0; i < o.Images.size(); ++i)
    for (int t = 0; t < 2; ++t) {
      // In the doubled cell the coordinate along a is halved: the image at 0.1 lands on 0.05 and
      // 0.55, its inverse at 0.9 on 0.45 and 0.95. The other two coordinates stay as they are.
      const Vec3 p{(o.Images[i][0] + t) / 2.0, o.Images[i][1], o.Images[i][2]};
      // The factor -1 per cell along a makes (2, 0, 1) at t = 0 into (-2, 0, -1) at t = 1, so a
      // wrong sign in either half is caught.
      const Vec3 m = f.moment(0, i, {t, 0, 0});
      for (const auto& row : rows) {
        const auto x = viewer_scene_test::numbers(row[0]);
        const auto e = viewer_scene_test::numbers(row[1]);
        if (std::fabs(x[0] - p[0]) + std::fabs(x[1] - p[1]) + std::fabs(x[2] - p[2]) > 1e-5) continue;
        ++matched;
        expect_near(m, {e[0], e[1], e[2]}, 1e-5, "site " + row[0]);
      }
    }
  // A site without a row is passed over silently in the loop, so the count is what proves that all
  // four were compared.
  EXPECT_EQ(matched, 4);
}

TEST(SceneMagneticEnvelope, HelixIsACircleAndSineAnEllipse) {
  {
    Magnetic_Fixture f({3, 4, 5}, 'P', {{0.1, 0, 0}}, {"x,y,z"}, {"u,v,w,0.0"});
    // Re S and Im S are equally long and at right angles, so the moment's tip runs on a circle.
    // The phase of 0.13 moves the starting point along it and must not change the shape.
    const auto& o = f.add({0.2, 0.2, 0.2}, {cf(1.7f, 0), cf(0, 1.7f), cf(0, 0)}, 0.13f);
    const auto pts = f.objects.Envelope_Points(o, 0);
    // A full turn in 200 equal steps, with the first point repeated at the end to close the curve.
    ASSERT_EQ(pts.size(), 201u);
    for (const Vec3& p : pts) {
      EXPECT_NEAR(std::hypot(p[0], p[1]), 1.7 * 1.0 / 2.0, 1e-6);
      EXPECT_NEAR(p[2], 0.0, 1e-9);
    }
    expect_near(pts.front(), pts.back(), 1e-6, "closed");
  }
  {
    Magnetic_Fixture f({3, 4, 5}, 'P', {{0.1, 0, 0}}, {"x,y,z"}, {"u,v,w,0.0"});
    Magnetic_Atom_Request r;
    r.Label = "Fe1";
    r.Symbol = "Fe";
    r.Position = {0.5, 0.5, 0.5};
    r.Scale = 3.0f;
    r.Terms.push_back({1, 1, {cf(2.0f, 0), cf(0, 0.5f), cf(0, 0)}, 0.0f, {0, 0, 1, 1}});
    ASSERT_TRUE(f.objects.Add_Magnetic_Atom(r));
    const auto pts = f.objects.Envelope_Points(f.objects.Magnetic_Atoms()[0], 0);
    double xmax = 0, ymax = 0;
    for (const Vec3& p : pts) {
      // The divisors are the half axes, not the scale: 2.0 x 3 / 2 = 3 along a and 0.5 x 3 / 2 =
      // 0.75 along b.
      EXPECT_NEAR(std::pow(p[0] / 3.0, 2) + std::pow(p[1] / 0.75, 2), 1.0, 1e-5);
      xmax = std::max(xmax, std::fabs(p[0]));
      ymax = std::max(ymax, std::fabs(p[1]));
    }
    EXPECT_NEAR(xmax, 2.0 * 3.0 / 2.0, 1e-5);  // the axes: |Re S| and |Im S| times scale / 2
    EXPECT_NEAR(ymax, 0.5 * 3.0 / 2.0, 1e-3);
  }
}

// Moments given along a, b, c in an oblique cell: the Cartesian arrow of each
// image is the physical moment, det(R) R m with R the operator's rotation in
// Cartesian axes. References from gemmi 0.5.7's orthogonalisation (its
// columns divided by the cell lengths), the rotations taken from gemmi's Op.
struct Oblique_Image {
  const char* op;
  // The moment operator already contains the determinant. For -x,-y,-z it stays u,v,w, because
  // inversion leaves a moment unchanged, while the two-fold axis -x,y+1/2,-z turns it into
  // -u,v,-w.
  const char* moment_op;
  Vec3 cartesian;
};
struct Oblique_Case {
  const char* name;
  Vec3 lengths, angles;
  Complex3 moment;
  std::vector<Oblique_Image> images;
  // Rotations and inversions keep the length of a moment, so one value serves all images of the
  // case.
  double length;
};
void PrintTo(const Oblique_Case& c, std::ostream* os) { *os << c.name; }

class SceneMagneticOblique : public ::testing::TestWithParam<Oblique_Case> {};

TEST_P(SceneMagneticOblique, ArrowsAreThePhysicalMomentsInCartesianAxes) {
  const Oblique_Case& c = GetParam();
  std::vector<std::string> ops, mops;
  for (const auto& i : c.images) {
    ops.push_back(i.op);
    // The cases give the three components only; the zero phase is appended here.
    mops.push_back(std::string(i.moment_op) + ",0.0");
  }
  Magnetic_Fixture f(c.lengths, 'P', {{0, 0, 0}}, ops, mops);
  // The fixture sets right angles, so the cell is set again with the angles of the case before the
  // atom is added.
  f.model.Set_Scene_Cell(c.lengths, c.angles);
  Magnetic_Atom_Request r;
  r.Label = "Fe1";
  r.Symbol = "Fe";
  r.Position = {0.13, 0.27, 0.41};
  r.Scale = 2.0f;  // envelope points are then the Cartesian moment times cos(theta)
  r.Terms.push_back({1, 1, c.moment, 0.0f, {1, 0, 0, 1}});
  ASSERT_TRUE(f.objects.Add_Magnetic_Atom(r));
  const auto& o = f.objects.Magnetic_Atoms()[0];
  ASSERT_EQ(o.Images.size(), c.images.size());
  for (std::size_t i = 0; i < c.images.size(); ++i) {
    // The coefficients are real, so the envelope shrinks to a line through the atom: point 0 is
    // the moment itself and point 100, half a turn on, its opposite.
    const auto pts = f.objects.Envelope_Points(o, i);
    ASSERT_EQ(pts.size(), 201u);
    const Vec3& e = c.images[i].cartesian;
    // In the hexagonal case 1.3 along a and 0.4 along b give x = 1.3 - 0.4 / 2 = 1.1 and y = 0.4 x
    // 0.866025 = 0.34641, with z = 0.7. Taking the components as Cartesian would give (1.3, 0.4,
    // 0.7) instead.
    expect_near(pts[0], e, 2e-6, std::string(c.images[i].op) + " at theta 0");
    expect_near(pts[100], {-e[0], -e[1], -e[2]}, 2e-6, std::string(c.images[i].op) + " at theta -pi");
    EXPECT_NEAR(Vector_Length(pts[0]), c.length, 2e-6) << c.images[i].op;
  }
  // The report's total in Bohr magnetons, the same for every image.
  std::ostringstream report;
  f.objects.Write_Moment_List(report);
  char total[16];
  // The total closes its line in the report, so the newline is part of the text looked for. It
  // ties the match to the last column and not to an equal number elsewhere.
  std::snprintf(total, sizeof total, "%9.3f\n", c.length);
  EXPECT_NE(report.str().find(total), std::string::npos) << report.str();
}

// The expected arrows can be followed by hand: the six-fold operator turns (1.3, 0.4, 0.7) into
// (0.9, 1.3, 0.7), which is x = 0.9 - 0.65 = 0.25 and y = 1.3 x 0.866025 = 1.12583.
INSTANTIATE_TEST_SUITE_P(Cells, SceneMagneticOblique,
                         ::testing::Values(Oblique_Case{"hexagonal",
                                                        {5.2, 5.2, 8.1},
                                                        {90, 90, 120},
                                                        {cf(1.3f, 0), cf(0.4f, 0), cf(0.7f, 0)},
                                                        {{"x,y,z", "u,v,w", {1.1, 0.3464101615, 0.7}},
                                                         {"x-y,x,z", "u-v,u,w", {0.25, 1.1258330249, 0.7}},
                                                         {"-x,-y,-z", "u,v,w", {1.1, 0.3464101615, 0.7}},
                                                         {"y,x,-z", "v,u,-w", {-0.25, 1.1258330249, -0.7}}},
                                                        1.3490737563},
                                           Oblique_Case{"monoclinic",
                                                        {5.1, 6.3, 7.2},
                                                        {90, 103.4, 90},
                                                        {cf(0.8f, 0), cf(1.1f, 0), cf(-0.6f, 0)},
                                                        {{"x,y,z", "u,v,w", {0.9390487421, 1.1, -0.5836655269}},
                                                         {"-x,y+1/2,-z", "-u,v,-w", {-0.9390487421, 1.1, 0.5836655269}},
                                                         {"-x,-y,-z", "u,v,w", {0.9390487421, 1.1, -0.5836655269}}},
                                                        1.5596403391},
                                           Oblique_Case{
                                               "triclinic",
                                               {4.3, 5.7, 6.1},
                                               {78.2, 95.5, 111.3},
                                               {cf(1.2f, 0), cf(-0.5f, 0), cf(0.9f, 0)},
                                               {{"x,y,z", "u,v,w", {1.2953644380, -0.3019372680, 0.8807343887}},
                                                {"-x,-y,-z", "u,v,w", {1.2953644380, -0.3019372680, 0.8807343887}}},
                                               1.5952517684}),
                         [](const ::testing::TestParamInfo<Oblique_Case>& p) { return std::string(p.param.name); });

// Callers pass the line with its newline, so a call of list 1 is not counted in a call of list 12.
// Text that does not occur gives 0.
std::size_t count_of(const std::string& text, const std::string& line) {
  std::size_t n = 0;
  for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
  return n;
}

// Takes the latest compile, since adding, hiding or a change of box can compile a list again. A
// list that was not compiled gives an empty string, in which no call is counted.
std::string compiled(const std::string& text, unsigned list) {
  const std::string open = "glNewList " + std::to_string(list) + " COMPILE\n";
  const std::size_t b = text.rfind(open);
  if (b == std::string::npos) return {};
  return text.substr(b, text.find("glEndList\n", b) - b);
}

TEST(SceneMagneticLists, ArrowsPerTranslationEnvelopeAndRimCalls) {
  Magnetic_Fixture f({4, 4, 4}, 'P', {{0, 0, 0}}, {"x,y,z"}, {"u,v,w,0.0"});
  // Not grouped, three terms: three arrows at every position in the box.
  Magnetic_Atom_Request r;
  r.Label = "Fe1";
  r.Symbol = "Fe";
  r.Position = {0.05, 0.5, 0.5};
  r.Envelope = true;
  for (int t = 0; t < 3; ++t) r.Terms.push_back({1, 1, {cf(1, 0), cf(0, 0), cf(0, 0)}, 0.0f, {1, 0, 0, 1}});
  ASSERT_TRUE(f.objects.Add_Magnetic_Atom(r));
  const Magnetic_Object_Type a = f.objects.Magnetic_Atoms()[0];  // a copy: the list grows below
  EXPECT_EQ(a.List_Count, 2);  // N + 1, the envelope never called
  const std::string arrow = "glCallList " + std::to_string(f.objects.Arrow_List()) + "\n";
  const std::string base = compiled(f.rec.text(), a.List_Base);
  // Two positions with three terms each. In the default box of -0.15 to 1.15 the atom at 0.05
  // appears again at 1.05, and the one at -0.95 is outside.
  EXPECT_EQ(count_of(base, arrow), 6u);  // at 0.05 and 1.05 along a
  EXPECT_EQ(count_of(base, "glCallList " + std::to_string(a.List_Base + 1) + "\n"), 0u);
  // Grouped with envelope and rim: one arrow, the envelope and the rim per position.
  r.Terms.resize(2);
  r.Terms[1].Coefficient = {cf(-1, 0), cf(0, 0), cf(0, 0)};  // cancels: no arrow
  r.Grouped = true;
  r.Rim = true;
  ASSERT_TRUE(f.objects.Add_Magnetic_Atom(r));
  const Magnetic_Object_Type g = f.objects.Magnetic_Atoms()[1];
  // One list for the single image, then one for the envelope and one for the rim.
  EXPECT_EQ(g.List_Count, 3);
  // No envelope colour or rim width was requested. The envelope then takes the colour of the first
  // term at half opacity, and the rim gets a width of 2.
  EXPECT_EQ(g.Envelope_Colour, (Colour{1, 0, 0, 0.5f}));
  EXPECT_EQ(g.Rim_Width, 2.0f);
  const std::string grouped = compiled(f.rec.text(), g.List_Base);
  // Grouping adds the terms before drawing, and 1 - 1 leaves no moment to draw. The envelope and
  // the rim are still called at both positions.
  EXPECT_EQ(count_of(grouped, arrow), 0u);
  EXPECT_EQ(count_of(grouped, "glCallList " + std::to_string(g.List_Base + 1) + "\n"), 2u);
  EXPECT_EQ(count_of(grouped, "glCallList " + std::to_string(g.List_Base + 2) + "\n"), 2u);
  // The group list calls both; hidden ones drop out; a box change rebuilds.
  const std::string group = compiled(f.rec.text(), *f.objects.Magnetic_Group_List());
  EXPECT_EQ(count_of(group, "glCallList " + std::to_string(a.List_Base) + "\n"), 1u);
  f.objects.Set_Magnetic_Atoms_Hidden(true);
  EXPECT_EQ(compiled(f.rec.text(), *f.objects.Magnetic_Group_List()).find("glCallList"), std::string::npos);
  // All flags are cleared before one is set, so a compile recorded below could be caused by that
  // flag alone.
  f.model.Clear_Change_Flags();
  f.rec.clear_calls();
  f.model.Symmetry_Changed = true;  // not watched by the magnetic atoms
  f.objects.Draw_Magnetic_Atoms();
  EXPECT_EQ(f.rec.text().find("glNewList"), std::string::npos);
  ASSERT_TRUE(f.model.Set_Scene_Box(0, 1, 0, 1, 0, 1));
  f.objects.Draw_Magnetic_Atoms();
  // The number comes from the copy taken at the start, so this also shows that the rebuild
  // compiles into the lists the atom already has.
  EXPECT_NE(f.rec.text().find("glNewList " + std::to_string(a.List_Base) + " "), std::string::npos);
  f.rec.clear_calls();
  f.objects.Free_Magnetic_Atoms();
  // The lists of an atom are deleted as one range, here three starting at its base, so the base
  // and the count must stay together.
  EXPECT_NE(f.rec.text().find("glDeleteLists " + std::to_string(g.List_Base) + " 3"), std::string::npos)
      << f.rec.text();
  EXPECT_TRUE(f.objects.Magnetic_Atoms().empty());
}

// Arrows on the faces of the default box (-0.15 to 1.15) are drawn: the
// images 0.15 and 0.85 along a give arrows at x = -0.15, 0.15, 0.85 and 1.15.
TEST(SceneMagneticLists, ArrowsOnTheBoxFacesAreDrawn) {
  Magnetic_Fixture f({5, 6, 7}, 'P', {{0, 0, 0}}, {"x,y,z", "-x,-y,-z"}, {"u,v,w,0.0", "u,v,w,0.0"});
  const auto& o = f.add({0.15, 0.5, 0.5}, {cf(1, 0), cf(0, 0), cf(0, 0)});
  ASSERT_EQ(o.Images.size(), 2u);
  const std::string arrow = "glCallList " + std::to_string(f.objects.Arrow_List()) + "\n";
  // One term gives one arrow per position. Two of the four positions are reached by adding or
  // taking away a cell, as 0.85 - 1, which in floating point need not equal the limit -0.15
  // exactly; a strict comparison could lose them.
  EXPECT_EQ(count_of(compiled(f.rec.text(), o.List_Base), arrow), 4u);
}

// Read as binary so that line ends are compared as they were written. A file that cannot be opened
// gives an empty string.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Two atoms of a helix along a (k = (1/4, 0, 0)), a box of one cell along a:
// the report and the file block equal texts checked by hand.
TEST(SceneMagneticReport, HelixReportAndBlockEqualTheCommittedTexts) {
  Magnetic_Fixture f({5, 5, 5}, 'P', {{0.25, 0, 0}}, {"x,y,z"}, {"u,v,w,0.0"});
  // Limits are included, so the atom at the origin also appears at x = 1, one cell along, while
  // along b and c the box takes in one position of each atom.
  ASSERT_TRUE(f.model.Set_Scene_Box(0, 1, 0, 0.5, 0, 0.5));
  Magnetic_Atom_Request r;
  r.Label = "Mn1";
  r.Symbol = "Mn";
  r.Position = {0.0, 0.0, 0.0};
  r.Grouped = true;
  // One cell along a is a quarter turn: (2, 0, 0) in the first cell becomes (0, 2, 0) in the next.
  r.Terms.push_back({1, 1, {cf(2, 0), cf(0, 2), cf(0, 0)}, 0.0f, {1, 0, 0, 1}});
  ASSERT_TRUE(f.objects.Add_Magnetic_Atom(r));
  r.Label = "Mn2";
  r.Position = {0.5, 0.25, 0.25};
  r.Grouped = false;
  // The request is used again with its term, so this atom differs from the first in the settings
  // changed here. Between them the two cover grouped and ungrouped, shown and hidden, with and
  // without envelope and rim.
  r.Hidden = true;
  r.Envelope = true;
  r.Rim = true;
  // An eighth of a turn gives 2 cos 45 = 1.414 along both a and b, so the two atoms have different
  // components but the same length.
  r.Terms[0].Phase = 0.125f;
  ASSERT_TRUE(f.objects.Add_Magnetic_Atom(r));
  // A folder of the test's own, removed with what the test wrote there.
  const tavelox::test_support::Temp_Folder scratch(tavelox::test_support::run_folder_name("scene_magnetic_"));
  const std::string dir = scratch.path().string();
  const std::string path = dir + "/temp.dat";
  std::string message;
  ASSERT_TRUE(f.objects.Write_Moment_File(path, message)) << message;
  // The report must be the one file in the folder; a working file left beside it would fail here.
  EXPECT_EQ(platform::os::list_files(dir), std::vector<std::string>{"temp.dat"});
  EXPECT_EQ(read_file(path), read_file(std::string(TAVELOX_TEST_DATA) + "/helix_temp.dat"));
  std::ostringstream block;
  f.objects.Write_Magnetic_Block(block);
  EXPECT_EQ(block.str(), read_file(std::string(TAVELOX_TEST_DATA) + "/helix_block.txt"));
  // With this variable set, the texts just made are also written to the named folder, where they
  // can be looked at or taken as new references. An earlier helix_temp.dat there is replaced.
  if (const char* out = std::getenv("MAGNETIC_TEXT_DIR")) {
    std::ofstream(std::string(out) + "/helix_block.txt") << block.str();
    std::filesystem::copy_file(path, std::string(out) + "/helix_temp.dat",
                               std::filesystem::copy_options::overwrite_existing);
  }
  // A directory that cannot be written names the file and leaves nothing.
  EXPECT_FALSE(f.objects.Write_Moment_File(dir + "/no/such/dir/temp.dat", message));
  EXPECT_NE(message.find("temp.dat"), std::string::npos);
}

TEST(SceneMagneticReport, EmptySceneBlockAndReport) {
  Scene model;
  gl::RecordingBackend rec;
  Scene_Objects o(model, rec);
  std::ostringstream block, report;
  o.Write_Magnetic_Block(block);
  // The braces are written even when there is nothing to put between them.
  EXPECT_EQ(block.str(), "{\n}\n");
  o.Write_Moment_List(report);
  EXPECT_EQ(report.str(), "No moments found\n");
}

// Arrows that turn over from cell to cell along a (k = (1/2, 0, 0)) and a
// helix with its envelope and rim, drawn off screen against their golden.
TEST(SceneMagneticFrame, ArrowsAndEnvelopeMatchTheirGolden) {
  gl::OffscreenContext ctx(160, 160);
  // Where no off-screen context can be made the test is skipped with the reason, not failed.
  if (!ctx.valid()) GTEST_SKIP() << ctx.error();
  // OpenGL calls go to the current context, so this has to come before the graphics are set up and
  // any list is compiled.
  ASSERT_TRUE(ctx.make_current());
  Scene model;
  model.Set_Scene_Cell({4, 4, 4}, {90, 90, 90});
  model.Set_Axes_Hidden(true);
  // Two cells along a, so that the first atom shows both of its directions: up at x = 0.25 and
  // down at 1.25.
  ASSERT_TRUE(model.Set_Scene_Box(0, 2, 0, 1, 0, 1));
  Scene_Objects objects(model, ctx.backend());
  objects.Init_Graphics();
  objects.View.Area_Width = objects.View.Area_Height = 160;
  objects.View.Orientation = Normalised_Quaternion(Quaternion_From_Axis(-55.0, {1, 0.6, 0}));
  // The matrix is a separate field and must be set whenever the orientation is. The quaternion was
  // normalised before this, since the matrix is a pure rotation just for unit length.
  objects.View.View_Matrix = Quaternion_To_Matrix(objects.View.Orientation);
  std::vector<std::vector<std::string>> sets{{"u,v,w,0.0"}};
  // The first atom uses vector 1 and the helix vector 2, so the frame also depends on each term
  // finding its own vector.
  const std::vector<Vec3> k{{0.5, 0, 0}, {0.25, 0, 0}};
  const std::vector<std::string> ops{"x,y,z"};
  objects.Store_Magnetic_Symmetry('P', k, ops, sets, 1);
  Magnetic_Atom_Request up;
  up.Label = "Fe1";
  up.Symbol = "Fe";
  up.Position = {0.25, 0.5, 0.5};
  up.Scale = 0.8f;
  up.Terms.push_back({1, 1, {cf(0, 0), cf(0, 0), cf(3, 0)}, 0.0f, {1, 0, 0, 1}});
  ASSERT_TRUE(objects.Add_Magnetic_Atom(up));
  Magnetic_Atom_Request helix;
  helix.Label = "Fe2";
  helix.Symbol = "Fe";
  helix.Position = {0.75, 0.5, 0.5};
  helix.Scale = 0.8f;
  helix.Grouped = true;
  helix.Envelope = true;
  helix.Rim = true;
  // The real part lies along b and the imaginary part along c, both of length 2, so the envelope
  // is a circle standing across a.
  helix.Terms.push_back({2, 1, {cf(0, 0), cf(2, 0), cf(0, 2)}, 0.0f, {0, 0, 1, 1}});
  ASSERT_TRUE(objects.Add_Magnetic_Atom(helix));
  objects.Draw_Scene();
  const gfx::Raster frame = ctx.read_back();
  // Written before the golden is read, so the frame can be had even when the golden is missing or
  // does not match.
  if (const char* dir = std::getenv("GL_GOLDEN_DIR")) gfx::write_png(frame, std::string(dir) + "/moments.png");
  std::string error;
  const auto golden = gfx::read_png(std::string(TAVELOX_TEST_DATA) + "/moments.png", &error);
  ASSERT_TRUE(golden.has_value()) << error;
  // Small differences in colour are let through, and a few larger ones at the edges, because
  // renderers round differently. The frame has 160 x 160 = 25600 pixels.
  const gfx::RasterDifference d = gfx::compare_rasters(frame, *golden, 8);
  EXPECT_LE(d.differing, 50) << "largest channel difference " << d.largest;
  // Hiding the moments leaves the cell only.
  objects.Set_Magnetic_Atoms_Hidden(true);
  objects.Draw_Scene();
  // Shows that the comparison above is worth something: the moments cover enough of the frame that
  // one drawn without them could not pass.
  EXPECT_GT(gfx::compare_rasters(ctx.read_back(), *golden, 8).differing, 300);
  // The lists live in the context, so they are released while it still exists and is current.
  objects.Release_All_Lists();
}

}  // namespace
